// The users and rights pages of the "Файл" backstage: the users, the sign-ins, the roles with their rights and
// the audit trail.

#include "views/securityviews.h"

#include "core/access.h"
#include "core/database.h"
#include "core/document.h"
#include "core/documentrepository.h"
#include "core/money.h"
#include "core/payrollsets.h"
#include "core/plural.h"
#include "services/analytics.h"
#include "services/attachments.h"
#include "services/hr.h"
#include "services/legalparams.h"
#include "services/partners.h"
#include "services/security.h"
#include "services/users.h"
#include "views/auditlabels.h"
#include "views/viewrows.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>


namespace tuvel::views {

namespace {

// ---- Audit trail

QJsonObject detailsObject(const QString &details)
{
    // Malformed or empty text parses to a null document, and JSON that is not an object is turned
    // away too, so either gives an empty object. The callers then find no "changes" and no "more"
    // and need no error path of their own.
    const QJsonDocument doc = QJsonDocument::fromJson(details.toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject();
}

// The document a row or a field names, by its reference; one no longer there by the type and number the change
// held of it, else by its id.
QString documentNamed(const Context &ctx, qint64 id, const QJsonObject &fields = {})
{
    // The live reference wins, so an old line of the trail shows the document under the reference
    // it has today, not the one it had when the change was made.
    const QString reference = DocumentRepository(ctx.db).reference(id);
    if (!reference.isEmpty())
        return reference;
    // Each entry of `fields` is a pair, the old value at 0 and the new at 1. Only the old side is
    // read here, which is the side a deleted row has. A missing field gives an empty array, whose
    // at(0) is undefined and reads as empty text, so the code falls through to the id.
    const QString type = fields.value(QStringLiteral("type_code")).toArray().at(0).toString();
    if (!type.isEmpty())
        return referenceOrDraft(type, fields.value(QStringLiteral("number")).toArray().at(0).toString());
    return QStringLiteral("ид. № %1").arg(id);
}

// A partner by its name, as its lists show it; one no longer there by the name the change held of it, else by its
// id.
QString partnerNamed(const Context &ctx, qint64 id, const QJsonObject &fields = {})
{
    if (const std::optional<PartnerInput> partner = PartnerService{ctx.db, QString()}.record(id))
        return partner->name;
    // Reached only when no partner has this id any more. With no "name" among the fields the pair
    // is empty, both reads give empty text and the id is shown.
    const QJsonArray name = fields.value(QStringLiteral("name")).toArray();
    // The new name is taken before the old: a rename from "А" to "Б" gives "Б". A deletion has no
    // text on the new side, so the old name is used.
    const QString held = name.at(1).isString() ? name.at(1).toString() : name.at(0).toString();
    return held.isEmpty() ? QStringLiteral("ид. № %1").arg(id) : held;
}

// The row's key as the trail shows it: a document by its reference, a partner by its name, a month as "10.2026", an
// account's analytic feature by its name ("601 · Обект"), a setting by its label.
QString auditKey(const Context &ctx, const QString &table, const QString &key, const QJsonObject &fields)
{
    // Each table with a key of its own form is tried in turn. A branch that can't read its key
    // doesn't fail but falls through to the general keyText at the end, so a new table's branch
    // belongs above that.
    if (table == QLatin1String("settings"))
        return auditlabels::settingLabel(key);
    bool numbered = false;
    if (table == QLatin1String("documents")) {
        // toLongLong clears `numbered` when the key is not a whole number; such a key is left for
        // the general label instead of being looked up as id 0.
        const qint64 id = key.toLongLong(&numbered);
        if (numbered)
            return documentNamed(ctx, id, fields);
    }
    if (table == QLatin1String("partners")) {
        const qint64 id = key.toLongLong(&numbered);
        if (numbered)
            return partnerNamed(ctx, id, fields);
    }
    // A VAT entry is the document's: 'документ ' and its id.
    const QString entryOf = QStringLiteral("документ ");
    if (table == QLatin1String("vat_entries") && key.startsWith(entryOf)) {
        const qint64 id = key.mid(entryOf.size()).toLongLong(&numbered);
        // The fields are not handed on here: they are those of the VAT entry, not of the document,
        // so a type or number among them must not name it. A document that is gone is shown by its
        // id.
        if (numbered)
            return documentNamed(ctx, id);
    }
    // A legal parameter's value: the parameter by its title, from its day.
    const QString from = QStringLiteral(" от ");
    if (table == QLatin1String("legal_params") && key.contains(from)) {
        // The key splits at the first " от ": "X от 2026-01-01" gives the parameter "X" and the
        // day "2026-01-01", which is then written as a valid_from value. A parameter with no
        // definition falls through to the general label.
        const std::optional<LegalParamDef> def = LegalParamService{ctx.db, QString()}.def(key.section(from, 0, 0));
        if (def)
            return def->title + from + auditlabels::valueText(table, QStringLiteral("valid_from"),
                                                              key.section(from, 1));
    }
    // A file's link: the file's id, the kind of record and its id ("12 · document 24").
    static const QRegularExpression link(QStringLiteral("^(\\d+) · ([a-z]+) (\\d+)$"));
    // The match is made for whichever table comes, but counts only for attachment links. For "12 ·
    // document 24" the captures are "12", "document" and "24"; the anchors turn away a key with
    // anything before or after.
    if (const QRegularExpressionMatch m = link.match(key); table == QLatin1String("attachment_links") && m.hasMatch()) {
        const QString entity = m.captured(2);
        const qint64 id = m.captured(3).toLongLong();
        // The file's id stays in front, then the name of the kind of record. Only documents and
        // partners are looked up by id; another kind keeps its number as the key has it.
        return m.captured(1) + QStringLiteral(" · ") + AttachmentService::entityName(entity) + QLatin1Char(' ')
            + (entity == QLatin1String("document")  ? documentNamed(ctx, id)
               : entity == QLatin1String("partner") ? partnerNamed(ctx, id)
                                                    : m.captured(3));
    }
    const QString separator = QStringLiteral(" · ");
    // All the keys not dealt with above end here, as does an account feature whose key lacks the
    // separator.
    if (table != QLatin1String("account_features") || !key.contains(separator))
        return auditlabels::keyText(table, key);
    // Section 1 without an end takes all after the first separator, so a feature that itself holds
    // " · " stays whole.
    const QString feature = key.section(separator, 1);
    const QString name = AnalyticsService{ctx.db, QString()}.featureName(feature);
    // A feature without a name is shown by its code, so the row still tells which feature it was.
    return key.section(separator, 0, 0) + separator + (name.isEmpty() ? feature : name);
}

// A field's value as the trail shows it: an analytic feature, an insurance profile, a role, a right and a document
// by their names, a setting's value as its setting reads, the rest as the labels show them.
QString auditValue(const Context &ctx, const QString &table, const QString &key, const QString &field,
                   const QJsonValue &value)
{
    // Only text is looked up. A null side, as of an inserted or deleted row, passes this and the
    // following tests and reaches valueText at the end.
    if (table == QLatin1String("account_features") && field == QLatin1String("feature") && value.isString()) {
        const QString name = AnalyticsService{ctx.db, QString()}.featureName(value.toString());
        if (!name.isEmpty())
            return name;
    }
    if (table == QLatin1String("employees") && field == QLatin1String("insurance_profile") && value.isString()) {
        const QString name = HrService{ctx.db, QString()}.profileName(value.toString());
        if (!name.isEmpty())
            return name;
    }
    // How a setting's value reads depends on which setting it is, so the row's key is passed and
    // not the field's name.
    if (table == QLatin1String("settings") && field == QLatin1String("value"))
        return auditlabels::settingValueText(key, value);
    if (table == QLatin1String("settings") && field == QLatin1String("key") && value.isString())
        return auditlabels::settingLabel(value.toString());
    if (table == QLatin1String("legal_params") && field == QLatin1String("key") && value.isString()) {
        if (const std::optional<LegalParamDef> def = LegalParamService{ctx.db, QString()}.def(value.toString()))
            return def->title;
    }
    // JSON numbers are doubles, so an id is recognised by isDouble and brought back to a whole
    // number before the lookup. The entity_id of a link doesn't tell what it points to; the row's
    // key does, as in "12 · document 24".
    if (value.isDouble()
        && (field == QLatin1String("document_id") || field == QLatin1String("related_doc_id")
            || field == QLatin1String("storno_of")
            || (table == QLatin1String("attachment_links") && field == QLatin1String("entity_id")
                && key.contains(QStringLiteral(" · document ")))))
        return documentNamed(ctx, auditlabels::truncated(value.toDouble()));
    // The same for partners: a link's entity_id is a partner's id only when the key says " ·
    // partner ". For another kind of record the number goes on to valueText.
    if (value.isDouble()
        && (field == QLatin1String("partner_id")
            || (table == QLatin1String("attachment_links") && field == QLatin1String("entity_id")
                && key.contains(QStringLiteral(" · partner ")))))
        return partnerNamed(ctx, auditlabels::truncated(value.toDouble()));
    // A user's role and a right of a role by their names, as the users' and roles' pages show them.
    if (value.isString() && !value.toString().isEmpty()) {
        // Empty text is kept from the role and right lookups and is left to valueText, which shows
        // it like other empty values.
        if ((table == QLatin1String("users") && field == QLatin1String("role"))
            || (table == QLatin1String("role_rights") && field == QLatin1String("role_code")))
            return access::roleName(ctx.db, value.toString());
        if (table == QLatin1String("role_rights") && field == QLatin1String("right_key"))
            return access::rightTitle(value.toString());
    }
    return auditlabels::valueText(table, field, value);
}

// A value of a row the change keeps: none there is a value emptied.
QString changedValue(const Context &ctx, const QString &table, const QString &key, const QString &field,
                     const QJsonValue &value)
{
    // Undefined counts like null because at() past the end of a pair gives undefined. Only rows
    // that stay come through here; for an inserted or deleted row auditRecord calls auditValue
    // directly, so its absent side isn't shown as emptied.
    return value.isNull() || value.isUndefined() ? auditlabels::emptied() : auditValue(ctx, table, key, field, value);
}

// The contract of the employee a change of `employees` is of: as the change leaves it, else as the row has it now;
// empty for another table.
QString contractOf(const Context &ctx, const QString &table, const QString &key, const QJsonObject &fields)
{
    // The empty answer has a meaning for the callers: contractHas then lets every field through
    // and auditFieldLabel keeps the ordinary labels.
    if (table != QLatin1String("employees"))
        return {};
    const QJsonArray pair = fields.value(QStringLiteral("contract_kind")).toArray();
    const QString changed = pair.at(1).isString() ? pair.at(1).toString() : pair.at(0).toString();
    // When the change doesn't touch contract_kind, the pair is empty and the employee's present
    // contract decides. An older change is thus told by today's contract, not by the one in force
    // when it was made.
    return changed.isEmpty() ? HrService{ctx.db, QString()}.contractKind(key.toLongLong()) : changed;
}

// An employee's record is told by the fields of the contract: a civil contract has no paid leave, working day,
// service before it, qualification group or main place of work, and its pay is a fee.
bool contractHas(const QString &contract, const QString &field)
{
    static const QStringList labourOnly = {QStringLiteral("hours_per_day"), QStringLiteral("leave_days"),
                                           QStringLiteral("qual_group"), QStringLiteral("seniority_micros"),
                                           QStringLiteral("main_job")};
    // Only a civil contract hides fields. An empty contract, which is what other tables have,
    // passes, so their fields of the same names are kept.
    return contract != contractkind::Civil || !labourOnly.contains(field);
}

// The pay title replaces the label only when a contract is known, so a salary_cents field of
// another table keeps its own label.
QString auditFieldLabel(const QString &table, const QString &contract, const QString &field)
{
    if (!contract.isEmpty() && field == QLatin1String("salary_cents"))
        return contractkind::payTitle(contract);
    return auditlabels::fieldLabel(table, field);
}

// Puts a whole audit line into one phrase: the first change is described and the others are only
// counted, as " (+N)". For an update the count is of fields, for an insert or delete it is of
// rows. auditRecord shows the same details in full.
QString auditSummary(const Context &ctx, const QString &details)
{
    const QJsonObject o = detailsObject(details);
    const QJsonArray changes = o.value(QStringLiteral("changes")).toArray();
    // A line without recorded changes may still carry a note, which then is the summary; without
    // one the text is empty.
    if (changes.isEmpty())
        return o.value(QStringLiteral("note")).toString();
    const QJsonObject first = changes.first().toObject();
    const QJsonObject fields = first.value(QStringLiteral("fields")).toObject();
    const QString op = first.value(QStringLiteral("op")).toString();
    const QString table = first.value(QStringLiteral("table")).toString();
    const QString key = first.value(QStringLiteral("key")).toString();
    const QString contract = contractOf(ctx, table, key, fields);
    QStringList shown;
    // Fields the contract doesn't have are dropped before one is picked, so the field described is
    // the first by name among those that auditRecord would show too.
    for (const QString &name : fields.keys()) { // keys() is sorted
        if (contractHas(contract, name))
            shown << name;
    }
    // Starts from the shown fields of the first change and adds the number of fields of each later
    // one. Two changes with 3 and 2 fields give 5.
    qint64 total = shown.size();
    for (qsizetype i = 1; i < changes.size(); ++i)
        total += changes.at(i).toObject().value(QStringLiteral("fields")).toObject().size();
    // The number of changed rows that the details count without listing; auditRecord shows it as
    // "и още N". It is added to the count below so that they aren't lost from the summary.
    const qint64 more = auditlabels::truncated(o.value(QStringLiteral("more")).toDouble());

    QString text = auditlabels::tableLabel(table) + QLatin1Char(' ') + auditKey(ctx, table, key, fields);
    bool described = false;
    if (op == QLatin1String("insert")) {
        // An insert names no field, since all its values are new; the count then tells only of
        // other rows.
        text += QStringLiteral(": нов запис");
    } else if (op == QLatin1String("delete")) {
        text += QStringLiteral(": изтрит");
    } else if (!shown.isEmpty()) {
        // Only the first shown field is written out with its old and new value; the others go into
        // the count.
        const QString &name = shown.first();
        const QJsonArray pair = fields.value(name).toArray();
        text += QStringLiteral(": %1 %2 → %3")
                    .arg(auditFieldLabel(table, contract, name), changedValue(ctx, table, key, name, pair.at(0)),
                         changedValue(ctx, table, key, name, pair.at(1)));
        // Kept because an update may have all its fields hidden by the contract. Nothing is then
        // written out, and nothing may be taken off the count.
        described = true;
    }
    qint64 count = 0;
    // For an update with 5 fields in all, one described and `more` 0, this gives 4. For three
    // inserted rows with `more` 2 the other branch gives 3 - 1 + 2 = 4, the described row being
    // taken off.
    if (op == QLatin1String("update"))
        count = more + total - (described ? 1 : 0);
    else
        count = qint64(changes.size()) - 1 + more;
    // A single change fully told has a count of 0 and gets no suffix.
    if (count > 0)
        text += QStringLiteral(" (+%1)").arg(count);
    return text;
}

// Lists at most 500 lines, each with its summary and, where there are details, a button that opens
// the same page with the line's id, which audit() sends to auditRecord.
Table auditList(const Context &ctx)
{
    Table t;
    // Counted over the whole trail and not changed by the filter. The 500 compared with it below
    // must stay the same as the limit given to recentAuditLines, or the subtitle would state a
    // wrong number.
    const qint64 total = auditLineCount(ctx.db);
    t.title = QStringLiteral("Одитна следа");
    t.subtitle = QStringLiteral("кой, кога и какво е направил, със стара и нова стойност · %1%2")
                     .arg(countOf(total, QStringLiteral("запис"), QStringLiteral("записа")),
                          total > 500 ? QStringLiteral(", последните 500") : QString());
    t.buttons = {HeaderButton{QStringLiteral("Журнал на входовете"), QStringLiteral("go:file.signins"), false}};
    t.columns = {column(QStringLiteral("Дата и час"), 160), column(QStringLiteral("Потребител"), 170),
                 column(QStringLiteral("Действие"), 0), column(QStringLiteral("Промяна"), 0), column(QString(), 110)};
    const QString filter = ctx.filter.trimmed();
    for (const AuditLine &line : recentAuditLines(ctx.db, 500)) {
        const QString &user = line.user;
        const QString &action = line.action;
        const QString &details = line.details;
        // The filter works on the lines already read, so it doesn't reach past those 500. It
        // searches the stored details, not the summary on screen: a field's name as stored
        // matches, while a label that only the summary has doesn't.
        if (!filter.isEmpty()
            && !(user + QLatin1Char(' ') + action + QLatin1Char(' ') + details).contains(filter, Qt::CaseInsensitive))
            continue;
        // The summary may look up names in the database, so it is made only for the lines that
        // pass the filter.
        Row r = row({cell(isoDateTime(line.ts), QStringLiteral("mono")), cell(user, QStringLiteral("bold")),
                     cell(action), cell(auditSummary(ctx, details), QStringLiteral("muted"))});
        // With no details there is nothing to open, and an empty cell fills the button's column.
        if (details.isEmpty())
            r.cells.append(cell(QString()));
        else
            setButton(r, QStringLiteral("Подробно"), QStringLiteral("go:file.audit:%1").arg(line.id));
        t.rows.append(r);
    }
    return t;
}

// Spreads one audit line into a row per changed field, with the old and the new value side by
// side.
Table auditRecord(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Запис в одитната следа");
    t.emptyText = QStringLiteral("Записът няма отбелязани промени на данни.");
    t.buttons = {HeaderButton{QStringLiteral("Одитна следа"), QStringLiteral("go:file.audit"), false}};
    const std::optional<AuditLine> line = auditLine(ctx.db, wholeNumber(ctx.param));
    // The title and empty text set above serve this case: an unknown id gives a page without
    // columns or rows, but with the button back to the trail.
    if (!line)
        return t;
    t.title = QStringLiteral("%1 · %2").arg(isoDateTime(line->ts), line->user);
    t.subtitle = line->action;
    t.columns = {column(QStringLiteral("Обект"), 190), column(QStringLiteral("Запис"), 150),
                 column(QStringLiteral("Поле"), 200), column(QStringLiteral("Стара стойност"), 0),
                 column(QStringLiteral("Нова стойност"), 0)};
    const QJsonObject o = detailsObject(line->details);
    // A change whose fields are all hidden, or that has none, adds no row at all, not even its
    // object and key.
    for (const QJsonValue &value : o.value(QStringLiteral("changes")).toArray()) {
        const QJsonObject change = value.toObject();
        const QJsonObject fields = change.value(QStringLiteral("fields")).toObject();
        const QString op = change.value(QStringLiteral("op")).toString();
        const QString table = change.value(QStringLiteral("table")).toString();
        const QString key = change.value(QStringLiteral("key")).toString();
        QString object = auditlabels::tableLabel(table);
        if (op == QLatin1String("insert"))
            object += QStringLiteral(" · нов");
        else if (op == QLatin1String("delete"))
            object += QStringLiteral(" · изтрит");
        // A row made or taken away has an empty value as "(празно)" and the side it has not as "—". In a row that
        // stays, a value none is one emptied.
        const bool whole = op == QLatin1String("insert") || op == QLatin1String("delete");
        // The lambda holds `table`, `key` and `whole` by reference, which is sound because it is
        // called only within this pass of the loop.
        const auto shown = [&](const QString &name, const QJsonValue &value) {
            return whole ? auditValue(ctx, table, key, name, value) : changedValue(ctx, table, key, name, value);
        };
        const QString contract = contractOf(ctx, table, key, fields);
        bool firstRow = true;
        for (const QString &name : fields.keys()) {
            if (!contractHas(contract, name))
                continue;
            const QJsonArray pair = fields.value(name).toArray();
            // The object and the key stand only on the change's first row, so the rows below read
            // as one group. The flag is cleared only after a row is added, so a hidden first field
            // doesn't use up the heading.
            t.rows.append(row({cell(firstRow ? object : QString(), QStringLiteral("bold")),
                               cell(firstRow ? auditKey(ctx, table, key, fields) : QString(), QStringLiteral("mono")),
                               cell(auditFieldLabel(table, contract, name)),
                               cell(shown(name, pair.at(0)), QStringLiteral("muted")),
                               cell(shown(name, pair.at(1)))}));
            firstRow = false;
        }
    }
    const qint64 more = auditlabels::truncated(o.value(QStringLiteral("more")).toDouble());
    // Changed rows that are counted but not listed get one closing row, with empty cells for the
    // other four columns.
    if (more > 0)
        t.rows.append(
            row({cell(QStringLiteral("и още %1")
                          .arg(countOf(more, QStringLiteral("променен запис"), QStringLiteral("променени записа"))),
                      QStringLiteral("muted")),
                 cell({}), cell({}), cell({}), cell({})}));
    return t;
}

// One page key serves both views: without a parameter it is the list, with one it is that single
// line.
Table audit(const Context &ctx)
{
    return ctx.param.isEmpty() ? auditList(ctx) : auditRecord(ctx);
}

// ---- Users and sign-ins

Table users(const Context &ctx)
{
    const UserService service(ctx.db, ctx.user);
    // Decides both the subtitle and whether the sign-out button is offered.
    const bool passwords = service.passwordsRequired();
    Table t;
    t.title = QStringLiteral("Потребители и права");
    t.subtitle = passwords ? QStringLiteral("вход с парола") : QStringLiteral("без пароли");
    t.columns = {column(QStringLiteral("Потребител"), 0), column(QStringLiteral("Име за вход"), 120),
                 column(QStringLiteral("Роля"), 220), column(QStringLiteral("Вход"), 160),
                 column(QStringLiteral("Последен вход"), 140), column(QString(), 90)};
    t.buttons = {HeaderButton{QStringLiteral("Роли"), QStringLiteral("go:file.roles"), false},
                 HeaderButton{QStringLiteral("Политика за вход"), QStringLiteral("form:security:edit"), false},
                 HeaderButton{QStringLiteral("Нов потребител"), QStringLiteral("form:user:new"), true}};
    if (passwords)
        t.buttons.append(HeaderButton{QStringLiteral("Изход"), QStringLiteral("session:signOut"), false});
    for (const User &user : service.users()) {
        // A valid time alone marks the user as locked; an unset QDateTime is not valid.
        const bool locked = user.lockedUntil.isValid();
        const QString muted = user.active ? QString() : QStringLiteral(" muted");
        Cell state;
        // The order matters: a lock hides the state of the password, and the code counts only
        // together with a password. A user with a code but no password is shown as "без парола".
        if (locked)
            state = cell(QStringLiteral("заключен до %1").arg(user.lockedUntil.toString(QStringLiteral("HH:mm"))),
                         QStringLiteral("danger"));
        else if (user.hasPassword && user.totpEnabled)
            state = cell(QStringLiteral("парола и код ✓"), QStringLiteral("ok"));
        else if (user.hasPassword)
            state = cell(QStringLiteral("парола ✓"), QStringLiteral("ok"));
        else
            state = cell(QStringLiteral("без парола"), QStringLiteral("muted"));
        // The leading space in `muted` joins it to the first style, as in "bold muted"; for an
        // active user it is empty and leaves the style alone.
        Row r = row({cell(user.active ? user.fullName : user.fullName + QStringLiteral(" (неактивен)"),
                          QStringLiteral("bold") + muted),
                     cell(user.login, QStringLiteral("mono") + muted), cell(access::roleName(ctx.db, user.role)), state,
                     cell(isoDateTime(user.lastLogin), QStringLiteral("mono muted"))},
                    QStringLiteral("user:%1").arg(user.id));
        // The column holds one action. Unlocking comes first, even for an inactive user; an
        // inactive user who isn't locked gets an empty cell, and the rest get the button for the
        // code.
        if (locked)
            setButton(r, QStringLiteral("Отключи"), QStringLiteral("user:unlock:%1").arg(user.id));
        else if (!user.active)
            r.cells.append(cell(QString()));
        else
            setButton(r, user.totpEnabled ? QStringLiteral("Код ✓") : QStringLiteral("Код"),
                      QStringLiteral("form:totp:%1").arg(user.id));
        t.rows.append(r);
    }
    return t;
}

Table signInsView(const Context &ctx)
{
    // Counted apart from the rows below, so neither the filter nor the limit of 500 changes it.
    const qint64 failed = failedSignInsOfMonth(ctx.db);
    Table t;
    t.title = QStringLiteral("Журнал на входовете");
    t.subtitle = QStringLiteral("всички опити за вход · %1 за последните 30 дни")
                     .arg(countOf(failed, QStringLiteral("неуспешен"), QStringLiteral("неуспешни")));
    t.emptyText = QStringLiteral("Още няма опити за вход с парола.");
    t.buttons = {HeaderButton{QStringLiteral("Одитна следа"), QStringLiteral("go:file.audit"), false}};
    t.columns = {column(QStringLiteral("Дата и час"), 170), column(QStringLiteral("Име за вход"), 200),
                 column(QStringLiteral("Резултат"), 140), column(QStringLiteral("Подробности"), 0)};
    for (const SignInLine &line : recentSignIns(ctx.db, 500)) {
        const QString &login = line.login;
        // The filter looks only at the sign-in name, not at the result or the reason, and only
        // among the lines read.
        if (!matches(ctx, {login}))
            continue;
        const bool ok = line.ok;
        t.rows.append(row({cell(isoDateTime(line.ts), QStringLiteral("mono")), cell(login, QStringLiteral("bold")),
                           ok ? cell(QStringLiteral("успешен"), QStringLiteral("ok"))
                              : cell(QStringLiteral("неуспешен"), QStringLiteral("danger")),
                           cell(line.reason, QStringLiteral("muted"))}));
    }
    return t;
}

// ---- Roles

Table rolesView(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Роли");
    t.subtitle = QStringLiteral("права по модул и операция; своя роля се прави като копие на съществуваща");
    t.buttons = {HeaderButton{QStringLiteral("Потребители"), QStringLiteral("go:file.users"), false},
                 HeaderButton{QStringLiteral("Нова роля"), QStringLiteral("form:role:new"), true}};
    t.columns = {column(QStringLiteral("Роля"), 260), column(QStringLiteral("Описание"), 0),
                 column(QStringLiteral("Вид"), 110), column(QStringLiteral("Потребители"), 120, 1, true),
                 column(QStringLiteral("Права"), 120, 1, true), column(QString(), 110)};
    // The size of the catalogue is the same for all roles, so it is taken once; a role with 12
    // rights of 40 reads "12 от 40".
    const QString catalogueSize = QString::number(access::catalogue().size());
    for (const access::Role &role : access::roles(ctx.db)) {
        // The row carries the key "role:" and the code, while the button goes to the page of the
        // role's rights, "file.role:" and the code, which roleView receives as its parameter.
        Row r = row({cell(role.name, QStringLiteral("bold")), cell(role.note, QStringLiteral("muted")),
                     role.builtin ? cell(QStringLiteral("вградена"), QStringLiteral("muted")) : cell(QStringLiteral("собствена")),
                     cell(QString::number(role.userCount), QStringLiteral("mono right")),
                     cell(QStringLiteral("%1 от %2").arg(QString::number(role.rightCount), catalogueSize),
                          QStringLiteral("mono right"))},
                    QStringLiteral("role:") + role.code);
        setButton(r, QStringLiteral("Права"), QStringLiteral("go:file.role:") + role.code);
        t.rows.append(r);
    }
    return t;
}

Table roleView(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Права на роля");
    t.emptyText = QStringLiteral("Няма такава роля.");
    t.buttons = {HeaderButton{QStringLiteral("Всички роли"), QStringLiteral("go:file.roles"), false}};
    const QList<access::Role> roles = access::roles(ctx.db);
    // `found` and the reference taken from it point into `roles`, so that list has to live until
    // the end of the function.
    const auto found = std::find_if(roles.cbegin(), roles.cend(), [&](const access::Role &r) { return r.code == ctx.param; });
    // A missing or unknown code leaves the general title, the empty text and the button to all
    // roles, before anything reads `found`.
    if (ctx.param.isEmpty() || found == roles.cend())
        return t;
    const access::Role &role = *found;
    t.title = QStringLiteral("Права на роля „%1“").arg(role.name);
    // Being built in takes precedence over a note, so the note of a built-in role isn't shown
    // here.
    t.subtitle = role.builtin             ? QStringLiteral("вградена роля, не се променя")
                 : !role.note.isEmpty()   ? role.note
                                          : QStringLiteral("собствена роля");
    t.buttons.append(HeaderButton{QStringLiteral("Копирай като нова"), QStringLiteral("form:role:new:") + role.code, false});
    // Copying is offered for every role, but renaming and deleting only for the user's own, in
    // keeping with the subtitle above.
    if (!role.builtin) {
        t.buttons.append(HeaderButton{QStringLiteral("Преименувай"), QStringLiteral("form:role:") + role.code, false});
        t.buttons.append(HeaderButton{QStringLiteral("Изтрий ролята"), QStringLiteral("delete:role:") + role.code, false});
    }
    t.columns = {column(QStringLiteral("Модул"), 220), column(QStringLiteral("Операция"), 0),
                 column(QStringLiteral("Състояние"), 150), column(QString(), 120)};
    const QStringList keys = access::rightsOf(ctx.db, role.code);
    // A set, because each right of the catalogue is looked up in it once.
    const QSet<QString> granted(keys.cbegin(), keys.cend());
    QString module;
    bool first = true;
    // The catalogue leads, not the role, so rights not granted are listed too and can be allowed.
    // A key the role holds but the catalogue lacks has no row.
    for (const access::Right &right : access::catalogue()) {
        const bool allowed = granted.contains(right.key);
        // The module's title is written only where the module changes, which relies on the
        // catalogue keeping a module's rights together. `first` makes sure of the title on the
        // first row, when `module` is still empty.
        Row r = row({cell(first || right.module != module ? right.moduleTitle : QString(), QStringLiteral("bold")),
                     cell(right.title),
                     allowed ? cell(QStringLiteral("Разрешено"), QStringLiteral("ok"))
                             : cell(QStringLiteral("Забранено"), QStringLiteral("muted"))});
        first = false;
        module = right.module;
        if (role.builtin)
            r.cells.append(cell(QString()));
        else
            setButton(r, allowed ? QStringLiteral("Забрани") : QStringLiteral("Разреши"),
                      QStringLiteral("right:%1:%2:%3").arg(role.code, right.key, allowed ? QStringLiteral("0") : QStringLiteral("1")));
        t.rows.append(r);
    }
    return t;
}

// The one table of this group's pages: both securityPage and securityPageNames read it, so an
// entry added here can be opened and is listed too. It is built on the first call and kept.
const QHash<QString, Builder> &pages()
{
    static const QHash<QString, Builder> builders = {
        {QStringLiteral("users"), users},
        {QStringLiteral("audit"), audit},
        {QStringLiteral("sec"), securityView},
        {QStringLiteral("gdpr"), personalDataView},
        {QStringLiteral("gdr"), processingRegisterView},
        {QStringLiteral("roles"), rolesView},
        {QStringLiteral("signins"), signInsView},
        {QStringLiteral("role"), roleView},
    };
    return builders;
}

} // namespace

Builder securityPage(const keys::ViewKey &key)
{
    // value() gives a default-made Builder for a name not in the table, so the caller must test
    // the result before calling it.
    return pages().value(key.name);
}

QStringList securityPageNames()
{
    QStringList names = pages().keys();
    // QHash keeps its keys in no set order; sorting makes the list the same on each run.
    names.sort();
    return names;
}

// The audit trail and the sign-ins need the audit right.
QString securityPageRight(const keys::ViewKey &key)
{
    if (key.code == QLatin1String("audit") || key.code == QLatin1String("signins"))
        return rights::AdminAudit;
    // Every key not tested above gets the view right, so a page that needs another right must have
    // its test before this line.
    return rights::AdminView;
}

} // namespace tuvel::views
