#include "views/fileviews.h"

#include "core/access.h"
#include "core/database.h"
#include "core/document.h"
#include "core/identifiers.h"
#include "core/money.h"
#include "core/plural.h"
#include "services/attachmentstore.h"
#include "services/company.h"
#include "services/companyadmin.h"
#include "services/companyregistry.h"
#include "services/legalparams.h"
#include "services/logo.h"
#include "services/policy.h"
#include "services/settings.h"
#include "services/users.h"
#include "views/integrityviews.h"
#include "views/registry.h"
#include "views/securityviews.h"
#include "views/stateviews.h"
#include "views/viewrows.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>

#include <cmath>
#include <limits>

namespace tuvel::views {

namespace {

QString &folderSetting()
{
    static QString folder;
    return folder;
}

QString basisTitle(const QString &basis)
{
    return basis == QStringLiteral("МСС") ? QStringLiteral("Международни счетоводни стандарти")
                                          : QStringLiteral("Национални счетоводни стандарти");
}

// Size in whole kilobytes, rounded up.
QString kilobytes(qint64 bytes)
{
    return QString::number((bytes + 1023) / 1024);
}

// ---- Audit trail

// A stored local time stamp as "dd.MM.yyyy HH:mm"; any other text unchanged.
QString isoDateTime(const QString &text)
{
    const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    return time.isValid() ? time.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : text;
}

QString auditTableLabel(const QString &table)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("partners"), QStringLiteral("Контрагент")},
        {QStringLiteral("accounts"), QStringLiteral("Сметка")},
        {QStringLiteral("users"), QStringLiteral("Потребител")},
        {QStringLiteral("company"), QStringLiteral("Фирма")},
        {QStringLiteral("settings"), QStringLiteral("Настройка")},
        {QStringLiteral("legal_params"), QStringLiteral("Законов параметър")},
        {QStringLiteral("posting_rules"), QStringLiteral("Правило за контиране")},
        {QStringLiteral("doc_series"), QStringLiteral("Номерация")},
        {QStringLiteral("opening_balances"), QStringLiteral("Начално салдо")},
        {QStringLiteral("periods"), QStringLiteral("Период")},
        {QStringLiteral("employees"), QStringLiteral("Служител")},
        {QStringLiteral("fixed_assets"), QStringLiteral("Актив")},
        {QStringLiteral("stock_items"), QStringLiteral("Стока")},
        {QStringLiteral("doc_templates"), QStringLiteral("Шаблон")},
        {QStringLiteral("documents"), QStringLiteral("Документ")},
        {QStringLiteral("roles"), QStringLiteral("Роля")},
        {QStringLiteral("role_rights"), QStringLiteral("Право на роля")},
    };
    return labels.value(table, table);
}

QString auditFieldLabel(const QString &field)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("name"), QStringLiteral("Наименование")},
        {QStringLiteral("full_name"), QStringLiteral("Име")},
        {QStringLiteral("login"), QStringLiteral("Име за вход")},
        {QStringLiteral("role"), QStringLiteral("Роля")},
        {QStringLiteral("active"), QStringLiteral("Активен")},
        {QStringLiteral("eik"), QStringLiteral("ЕИК")},
        {QStringLiteral("egn"), QStringLiteral("ЕГН")},
        {QStringLiteral("vat_number"), QStringLiteral("ИН по ДДС")},
        {QStringLiteral("city"), QStringLiteral("Населено място")},
        {QStringLiteral("country"), QStringLiteral("Държава")},
        {QStringLiteral("iban"), QStringLiteral("IBAN")},
        {QStringLiteral("email"), QStringLiteral("Имейл")},
        {QStringLiteral("address"), QStringLiteral("Адрес")},
        {QStringLiteral("representative"), QStringLiteral("Представляващ")},
        {QStringLiteral("value"), QStringLiteral("Стойност")},
        {QStringLiteral("key"), QStringLiteral("Ключ")},
        {QStringLiteral("status"), QStringLiteral("Състояние")},
        {QStringLiteral("number"), QStringLiteral("Номер")},
        {QStringLiteral("doc_date"), QStringLiteral("Дата")},
        {QStringLiteral("basis"), QStringLiteral("Основание")},
        {QStringLiteral("due_date"), QStringLiteral("Падеж")},
        {QStringLiteral("paid"), QStringLiteral("Платен")},
        {QStringLiteral("next_no"), QStringLiteral("Следващ номер")},
        {QStringLiteral("note"), QStringLiteral("Бележка")},
        {QStringLiteral("code"), QStringLiteral("Код")},
        {QStringLiteral("kind"), QStringLiteral("Вид")},
        {QStringLiteral("analytics"), QStringLiteral("Аналитичност")},
        {QStringLiteral("position"), QStringLiteral("Длъжност")},
        {QStringLiteral("password_hash"), QStringLiteral("Парола")},
        {QStringLiteral("totp_secret"), QStringLiteral("Ключ за кодове")},
        {QStringLiteral("totp_enabled"), QStringLiteral("Код от приложение")},
        {QStringLiteral("entries"), QStringLiteral("Статии")},
        {QStringLiteral("posted_by"), QStringLiteral("Осчетоводил")},
        {QStringLiteral("posted_at"), QStringLiteral("Осчетоводен на")},
        {QStringLiteral("created_by"), QStringLiteral("Въвел")},
        {QStringLiteral("type_code"), QStringLiteral("Вид документ")},
        {QStringLiteral("accounting_basis"), QStringLiteral("Счетоводна база")},
        {QStringLiteral("right_key"), QStringLiteral("Право")},
        {QStringLiteral("role_code"), QStringLiteral("Роля")},
        {QStringLiteral("closed_by"), QStringLiteral("Приключил")},
    };
    const auto found = labels.constFind(field);
    if (found != labels.constEnd())
        return *found;
    const QLatin1String cents("_cents");
    if (field.endsWith(cents))
        return field.chopped(cents.size()) + QStringLiteral(", EUR");
    return field;
}

// A JSON number truncated toward zero; out-of-range values stop at the ends of the range.
qint64 truncated(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(value));
}

QString auditValue(const QString &field, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return Dash;
    case QJsonValue::String:
        return value.toString() == QLatin1String("***") ? QStringLiteral("(скрито)") : value.toString();
    case QJsonValue::Double: {
        const qint64 n = truncated(value.toDouble());
        return field.endsWith(QLatin1String("_cents")) ? Money{n}.toString() : QString::number(n);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

QJsonObject detailsObject(const QString &details)
{
    const QJsonDocument doc = QJsonDocument::fromJson(details.toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject();
}

QString auditSummary(const QString &details)
{
    const QJsonObject o = detailsObject(details);
    const QJsonArray changes = o.value(QStringLiteral("changes")).toArray();
    if (changes.isEmpty())
        return o.value(QStringLiteral("note")).toString();
    const QJsonObject first = changes.first().toObject();
    const QJsonObject fields = first.value(QStringLiteral("fields")).toObject();
    const QString op = first.value(QStringLiteral("op")).toString();
    qint64 total = 0;
    for (const QJsonValue &change : changes)
        total += change.toObject().value(QStringLiteral("fields")).toObject().size();
    const qint64 more = truncated(o.value(QStringLiteral("more")).toDouble());

    QString text = auditTableLabel(first.value(QStringLiteral("table")).toString()) + QLatin1Char(' ')
        + first.value(QStringLiteral("key")).toString();
    bool described = false;
    if (op == QLatin1String("insert")) {
        text += QStringLiteral(": нов запис");
    } else if (op == QLatin1String("delete")) {
        text += QStringLiteral(": изтрит");
    } else if (!fields.isEmpty()) {
        const QString name = fields.keys().first(); // keys() is sorted
        const QJsonArray pair = fields.value(name).toArray();
        text += QStringLiteral(": %1 %2 → %3")
                    .arg(auditFieldLabel(name), auditValue(name, pair.at(0)), auditValue(name, pair.at(1)));
        described = true;
    }
    qint64 count = 0;
    if (op == QLatin1String("update"))
        count = more + total - (described ? 1 : 0);
    else
        count = qint64(changes.size()) - 1 + more;
    if (count > 0)
        text += QStringLiteral(" (+%1)").arg(count);
    return text;
}

Table auditList(const Context &ctx)
{
    Table t;
    const qint64 total = ctx.db.scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toLongLong();
    t.title = QStringLiteral("Одитна следа");
    t.subtitle = QStringLiteral("кой, кога и какво е направил, със стара и нова стойност · %1%2")
                     .arg(countOf(total, QStringLiteral("запис"), QStringLiteral("записа")),
                          total > 500 ? QStringLiteral(", последните 500") : QString());
    t.buttons = {HeaderButton{QStringLiteral("Журнал на входовете"), QStringLiteral("go:file.signins"), false}};
    t.columns = {column(QStringLiteral("Дата и час"), 160), column(QStringLiteral("Потребител"), 170),
                 column(QStringLiteral("Действие"), 0), column(QStringLiteral("Промяна"), 0), column(QString(), 110)};
    const QString filter = ctx.filter.trimmed();
    QSqlQuery q = ctx.db.exec(QStringLiteral(
        "SELECT ts, user_name, action, COALESCE(details, ''), id FROM audit_log ORDER BY id DESC LIMIT 500"));
    while (q.next()) {
        const QString user = q.value(1).toString();
        const QString action = q.value(2).toString();
        const QString details = q.value(3).toString();
        if (!filter.isEmpty()
            && !(user + QLatin1Char(' ') + action + QLatin1Char(' ') + details).contains(filter, Qt::CaseInsensitive))
            continue;
        Row r = row({cell(isoDateTime(q.value(0).toString()), QStringLiteral("mono")), cell(user, QStringLiteral("bold")),
                     cell(action), cell(auditSummary(details), QStringLiteral("muted"))});
        if (details.isEmpty())
            r.cells.append(cell(QString()));
        else
            setButton(r, QStringLiteral("Подробно"), QStringLiteral("go:file.audit:%1").arg(q.value(4).toLongLong()));
        t.rows.append(r);
    }
    return t;
}

Table auditRecord(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Запис в одитната следа");
    t.emptyText = QStringLiteral("Записът няма отбелязани промени на данни.");
    t.buttons = {HeaderButton{QStringLiteral("Одитна следа"), QStringLiteral("go:file.audit"), false}};
    QSqlQuery q = ctx.db.exec(
        QStringLiteral("SELECT ts, user_name, action, COALESCE(details, '') FROM audit_log WHERE id = ?"),
        {wholeNumber(ctx.param)});
    if (!q.next())
        return t;
    t.title = QStringLiteral("%1 · %2").arg(isoDateTime(q.value(0).toString()), q.value(1).toString());
    t.subtitle = q.value(2).toString();
    t.columns = {column(QStringLiteral("Обект"), 190), column(QStringLiteral("Запис"), 150),
                 column(QStringLiteral("Поле"), 200), column(QStringLiteral("Стара стойност"), 0),
                 column(QStringLiteral("Нова стойност"), 0)};
    const QJsonObject o = detailsObject(q.value(3).toString());
    for (const QJsonValue &value : o.value(QStringLiteral("changes")).toArray()) {
        const QJsonObject change = value.toObject();
        const QJsonObject fields = change.value(QStringLiteral("fields")).toObject();
        const QString op = change.value(QStringLiteral("op")).toString();
        QString object = auditTableLabel(change.value(QStringLiteral("table")).toString());
        if (op == QLatin1String("insert"))
            object += QStringLiteral(" · нов");
        else if (op == QLatin1String("delete"))
            object += QStringLiteral(" · изтрит");
        bool firstRow = true;
        for (const QString &name : fields.keys()) {
            const QJsonArray pair = fields.value(name).toArray();
            t.rows.append(row({cell(firstRow ? object : QString(), QStringLiteral("bold")),
                               cell(firstRow ? change.value(QStringLiteral("key")).toString() : QString(),
                                    QStringLiteral("mono")),
                               cell(auditFieldLabel(name)), cell(auditValue(name, pair.at(0)), QStringLiteral("muted")),
                               cell(auditValue(name, pair.at(1)))}));
            firstRow = false;
        }
    }
    const qint64 more = truncated(o.value(QStringLiteral("more")).toDouble());
    if (more > 0)
        t.rows.append(
            row({cell(QStringLiteral("и още %1")
                          .arg(countOf(more, QStringLiteral("променен запис"), QStringLiteral("променени записа"))),
                      QStringLiteral("muted")),
                 cell({}), cell({}), cell({}), cell({})}));
    return t;
}

Table audit(const Context &ctx)
{
    return ctx.param.isEmpty() ? auditList(ctx) : auditRecord(ctx);
}

// ---- Users and sign-ins

Table users(const Context &ctx)
{
    const UserService service(ctx.db, ctx.user);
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
        const bool locked = user.lockedUntil.isValid();
        const QString muted = user.active ? QString() : QStringLiteral(" muted");
        Cell state;
        if (locked)
            state = cell(QStringLiteral("заключен до %1").arg(user.lockedUntil.toString(QStringLiteral("HH:mm"))),
                         QStringLiteral("danger"));
        else if (user.hasPassword && user.totpEnabled)
            state = cell(QStringLiteral("парола и код ✓"), QStringLiteral("ok"));
        else if (user.hasPassword)
            state = cell(QStringLiteral("парола ✓"), QStringLiteral("ok"));
        else
            state = cell(QStringLiteral("без парола"), QStringLiteral("muted"));
        Row r = row({cell(user.active ? user.fullName : user.fullName + QStringLiteral(" (неактивен)"),
                          QStringLiteral("bold") + muted),
                     cell(user.login, QStringLiteral("mono") + muted), cell(access::roleName(ctx.db, user.role)), state,
                     cell(isoDateTime(user.lastLogin), QStringLiteral("mono muted"))},
                    QStringLiteral("user:%1").arg(user.id));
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
    const qint64 failed = ctx.db
                              .scalar(QStringLiteral("SELECT COUNT(*) FROM signin_log WHERE ok = 0 AND ts >= "
                                                     "strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime', '-30 days')"))
                              .toLongLong();
    Table t;
    t.title = QStringLiteral("Журнал на входовете");
    t.subtitle = QStringLiteral("всички опити за вход · %1 за последните 30 дни")
                     .arg(countOf(failed, QStringLiteral("неуспешен"), QStringLiteral("неуспешни")));
    t.emptyText = QStringLiteral("Още няма опити за вход с парола.");
    t.buttons = {HeaderButton{QStringLiteral("Одитна следа"), QStringLiteral("go:file.audit"), false}};
    t.columns = {column(QStringLiteral("Дата и час"), 170), column(QStringLiteral("Име за вход"), 200),
                 column(QStringLiteral("Резултат"), 140), column(QStringLiteral("Подробности"), 0)};
    QSqlQuery q = ctx.db.exec(QStringLiteral("SELECT ts, login, ok, reason FROM signin_log ORDER BY id DESC LIMIT 500"));
    while (q.next()) {
        const QString login = q.value(1).toString();
        if (!matches(ctx, {login}))
            continue;
        const bool ok = q.value(2).toInt() != 0;
        t.rows.append(row({cell(isoDateTime(q.value(0).toString()), QStringLiteral("mono")), cell(login, QStringLiteral("bold")),
                           ok ? cell(QStringLiteral("успешен"), QStringLiteral("ok"))
                              : cell(QStringLiteral("неуспешен"), QStringLiteral("danger")),
                           cell(q.value(3).toString(), QStringLiteral("muted"))}));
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
    const QString catalogueSize = QString::number(access::catalogue().size());
    for (const access::Role &role : access::roles(ctx.db)) {
        Row r = row({cell(role.name, QStringLiteral("bold")), cell(role.note, QStringLiteral("muted")),
                     role.builtin ? cell(QStringLiteral("вградена"), QStringLiteral("muted")) : cell(QStringLiteral("собствена")),
                     cell(QString::number(role.userCount), QStringLiteral("mono")),
                     cell(QStringLiteral("%1 от %2").arg(QString::number(role.rightCount), catalogueSize), QStringLiteral("mono"))},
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
    const auto found = std::find_if(roles.cbegin(), roles.cend(), [&](const access::Role &r) { return r.code == ctx.param; });
    if (ctx.param.isEmpty() || found == roles.cend())
        return t;
    const access::Role &role = *found;
    t.title = QStringLiteral("Права на роля „%1“").arg(role.name);
    t.subtitle = role.builtin             ? QStringLiteral("вградена роля, не се променя")
                 : !role.note.isEmpty()   ? role.note
                                          : QStringLiteral("собствена роля");
    t.buttons.append(HeaderButton{QStringLiteral("Копирай като нова"), QStringLiteral("form:role:new:") + role.code, false});
    if (!role.builtin) {
        t.buttons.append(HeaderButton{QStringLiteral("Преименувай"), QStringLiteral("form:role:") + role.code, false});
        t.buttons.append(HeaderButton{QStringLiteral("Изтрий ролята"), QStringLiteral("delete:role:") + role.code, false});
    }
    t.columns = {column(QStringLiteral("Модул"), 220), column(QStringLiteral("Операция"), 0),
                 column(QStringLiteral("Състояние"), 150), column(QString(), 120)};
    const QStringList keys = access::rightsOf(ctx.db, role.code);
    const QSet<QString> granted(keys.cbegin(), keys.cend());
    QString module;
    bool first = true;
    for (const access::Right &right : access::catalogue()) {
        const bool allowed = granted.contains(right.key);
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

// ---- Accounting policy

void ruleRow(Table &t, const QString &rule, const QString &choice)
{
    t.rows.append(row({cell(rule, QStringLiteral("muted")), cell(choice, QStringLiteral("bold"))}));
}

Table policyView(const Context &ctx)
{
    const CompanyInfo company = CompanyService(ctx.db).info();
    const AccountingPolicy policy = PolicyService(ctx.db, ctx.user).policy();
    Table t;
    t.title = QStringLiteral("Счетоводна политика");
    t.subtitle = QStringLiteral("изборите на предприятието, които програмата прилага");
    t.buttons = {HeaderButton{QStringLiteral("Настройки"), QStringLiteral("go:file.set"), false},
                 HeaderButton{QStringLiteral("Промени"), QStringLiteral("form:policy:edit"), true}};
    t.columns = {column(QStringLiteral("Правило"), 0, 2), column(QStringLiteral("Избор"), 0, 3)};
    QStringList rates;
    for (auto it = policy.depreciationRates.cbegin(); it != policy.depreciationRates.cend(); ++it)
        rates.append(QStringLiteral("%1: %2 %").arg(it.key(), it.value().toString()));

    t.rows.append(section(QStringLiteral("Обща рамка")));
    ruleRow(t, QStringLiteral("Счетоводна база"), basisTitle(company.accountingBasis));
    ruleRow(t, QStringLiteral("Функционална валута и валута на представяне"), company.currency);
    ruleRow(t, QStringLiteral("Отчетен период"), QStringLiteral("календарна година; приключване по месеци"));
    t.rows.append(section(QStringLiteral("Дълготрайни активи")));
    ruleRow(t, QStringLiteral("Праг на същественост"),
            policy.assetThreshold.cents > 0 ? policy.assetThreshold.toString() + QStringLiteral(" EUR")
                                            : QStringLiteral("няма: всеки актив се завежда"));
    ruleRow(t, QStringLiteral("Метод на амортизация"), QStringLiteral("линеен, от месеца след въвеждането в експлоатация"));
    ruleRow(t, QStringLiteral("Счетоводни норми по категории, годишно"), rates.join(QStringLiteral(" · ")));
    t.rows.append(section(QStringLiteral("Материални запаси")));
    ruleRow(t, QStringLiteral("Оценка при изписване"), PolicyService::stockMethodTitle(policy.stockMethod));
    t.rows.append(section(QStringLiteral("Документи и контрол")));
    ruleRow(t, QStringLiteral("Сторниране"),
            policy.stornoReverse ? QStringLiteral("с обратна статия") : QStringLiteral("червено сторно (отрицателни суми)"));
    ruleRow(t, QStringLiteral("Въвеждане и одобрение"),
            policy.fourEyes ? QStringLiteral("документ се осчетоводява от друг потребител")
                            : QStringLiteral("въвеждащият може и да осчетоводява"));
    return t;
}

// ---- Companies and company data

Table companies(const Context &ctx)
{
    const QString folder = companiesFolder(ctx);
    const QList<CompanyEntry> entries = folder.isEmpty() ? QList<CompanyEntry>() : CompanyRegistry(folder).companies();
    const QString open = ctx.db.path().isEmpty() ? QString() : QFileInfo(ctx.db.path()).absoluteFilePath();
    Table t;
    t.title = QStringLiteral("Фирми");
    t.subtitle = QStringLiteral("%1 · %2")
                     .arg(countOf(entries.size(), QStringLiteral("фирма"), QStringLiteral("фирми")),
                          QDir::toNativeSeparators(folder));
    t.columns = {column(QStringLiteral("Фирма"), 0), column(QStringLiteral("ЕИК"), 120),
                 column(QStringLiteral("Счетоводна база"), 150), column(QStringLiteral("Период"), 110),
                 column(QStringLiteral("Чернови"), 90), column(QString(), 120)};
    t.buttons = {HeaderButton{QStringLiteral("Нова фирма"), QStringLiteral("form:company:new"), true}};
    for (const CompanyEntry &entry : entries) {
        Row r = row({cell(entry.name, QStringLiteral("bold")), cell(entry.eik, QStringLiteral("mono")), cell(entry.basis),
                     cell(entry.period, QStringLiteral("mono")),
                     cell(entry.error.isEmpty() ? QString::number(entry.drafts) : QString())});
        if (entry.older) {
            r.cells[3] = cell(QStringLiteral("от по-стара версия"), QStringLiteral("muted"));
            r.cells[4] = cell(QString());
        }
        if (!entry.error.isEmpty()) {
            r.cells[1] = cell(entry.error, QStringLiteral("danger"));
            r.cells.append(cell(QStringLiteral("Грешка"), QStringLiteral("danger")));
        } else if (!open.isEmpty() && QFileInfo(entry.path).absoluteFilePath() == open) {
            r.cells.append(cell(QStringLiteral("Отворена"), QStringLiteral("ok")));
        } else {
            setButton(r, QStringLiteral("Отвори"), QStringLiteral("company:open:") + entry.path);
        }
        t.rows.append(r);
    }
    return t;
}

Table companyData(const Context &ctx)
{
    const CompanyInfo company = CompanyService(ctx.db).info();
    const CompanyLogo logo = LogoService(ctx.db, ctx.user).logo();
    const NapSubmitter submitter = CompanyAdmin(ctx.db, ctx.user).submitter();
    Table t;
    t.title = QStringLiteral("Данни за фирмата");
    t.subtitle = QStringLiteral("реквизити за документи и декларации");
    t.columns = {column(QStringLiteral("Реквизит"), 280), column(QStringLiteral("Стойност"), 0)};
    const bool hasLogo = !logo.data.isEmpty();
    t.buttons = {HeaderButton{QStringLiteral("Обекти"), QStringLiteral("go:nom.ob"), false},
                 HeaderButton{hasLogo ? QStringLiteral("Смени логото") : QStringLiteral("Лого"), QStringLiteral("ui:logo"), false},
                 HeaderButton{QStringLiteral("Подаващ декларациите"), QStringLiteral("form:napsubmitter:edit"), false},
                 HeaderButton{QStringLiteral("Промени"), QStringLiteral("form:company:edit"), true}};
    const bool submitterComplete = !submitter.name.isEmpty() && !submitter.personalId.isEmpty()
        && !submitter.city.isEmpty() && !submitter.postCode.isEmpty() && !submitter.address.isEmpty();
    const QList<QPair<QString, QString>> pairs = {
        {QStringLiteral("Наименование"), company.name},
        {QStringLiteral("ЕИК"), company.eik},
        {QStringLiteral("ИН по ДДС"),
         company.vatNumber.isEmpty() ? QStringLiteral("не е регистрирана по ЗДДС") : company.vatNumber},
        {QStringLiteral("Седалище и адрес"), company.address},
        {QStringLiteral("Представляващ"), company.representative},
        {QStringLiteral("Счетоводна база"), basisTitle(company.accountingBasis)},
        {QStringLiteral("Подаващ декларациите"),
         submitterComplete ? QStringLiteral("%1, %2 %3").arg(submitter.name, submitter.postCode, submitter.city)
                           : QStringLiteral("%1 · за VIES декларация липсват ЕГН и адрес").arg(submitter.name)},
        {QStringLiteral("Лого за документите"),
         hasLogo ? QStringLiteral("зададено · %1 · %2 KB")
                       .arg(logo.mime == QLatin1String("image/png") ? QStringLiteral("PNG") : QStringLiteral("JPEG"),
                            kilobytes(logo.data.size()))
                 : QStringLiteral("няма")},
        {QStringLiteral("Функционална валута"), company.currency},
        {QStringLiteral("Данъчен период по ЗДДС"),
         company.vatPeriod == QLatin1String("monthly") ? QStringLiteral("месечен") : company.vatPeriod},
        {QStringLiteral("Регистрация по ЗДДС"),
         company.vatRegisteredOn.isValid() ? QStringLiteral("от ") + date(company.vatRegisteredOn) : Dash},
        {QStringLiteral("Банкова сметка"), company.iban.isEmpty() ? Dash : QStringLiteral("IBAN ") + iban::format(company.iban)},
        {QStringLiteral("Файл с данните"), QDir::toNativeSeparators(ctx.db.path())},
    };
    for (const auto &[label, value] : pairs)
        t.rows.append(row({cell(label, QStringLiteral("muted")), cell(value, QStringLiteral("bold"))}));
    return t;
}

// ---- Periods

Table periods(const Context &ctx)
{
    QString latestClosed;
    {
        QSqlQuery q = ctx.db.exec(QStringLiteral(
            "SELECT year, month FROM periods WHERE status = 'closed' ORDER BY year DESC, month DESC LIMIT 1"));
        if (q.next())
            latestClosed = QStringLiteral("%1-%2").arg(q.value(0).toInt()).arg(q.value(1).toInt());
    }
    Table t;
    t.title = QStringLiteral("Отчетни периоди");
    t.subtitle = QStringLiteral("месеците се приключват и отключват поред");
    t.columns = {column(QStringLiteral("Период"), 120), column(QStringLiteral("Статус"), 170),
                 column(QStringLiteral("Документи"), 120, 1, true), column(QStringLiteral("Приключен от"), 0),
                 column(QStringLiteral("Приключен на"), 170), column(QString(), 130)};
    const QDate current = QDate(ctx.period.year(), ctx.period.month(), 1);
    QSqlQuery q = ctx.db.exec(QStringLiteral(
        "SELECT p.year, p.month, p.status, COALESCE(p.closed_by, ''), COALESCE(p.closed_at, ''), "
        "(SELECT COUNT(*) FROM documents d WHERE substr(d.doc_date, 1, 7) = printf('%04d-%02d', p.year, p.month)) "
        "FROM periods p ORDER BY p.year DESC, p.month"));
    int previousYear = 0;
    bool first = true;
    while (q.next()) {
        const int year = q.value(0).toInt();
        const int month = q.value(1).toInt();
        if (first || year != previousYear) {
            Row heading = row({cell(QStringLiteral("%1 г.").arg(year)), cell(QStringLiteral("финансова година")), cell({}),
                               cell({}), cell({})});
            heading.kind = QStringLiteral("section");
            t.rows.append(heading);
        }
        first = false;
        previousYear = year;
        const bool closed = q.value(2).toString() == QLatin1String("closed");
        const QDate day(year, month, 1);
        const QString label = day.toString(QStringLiteral("MM.yyyy"));
        const qint64 count = q.value(5).toLongLong();
        Cell status = closed                 ? cell(QStringLiteral("Приключен"), QStringLiteral("ok"))
                      : day > current        ? cell(QStringLiteral("Бъдещ"), QStringLiteral("muted"))
                                             : cell(QStringLiteral("Отворен"), QStringLiteral("warn"));
        Row r = row({cell(label, QStringLiteral("mono bold")), status,
                     cell(count != 0 ? QString::number(count) : Dash, QStringLiteral("right")),
                     cell(q.value(3).toString(), QStringLiteral("muted")),
                     cell(isoDateTime(q.value(4).toString()), QStringLiteral("mono muted"))});
        const QString key = QStringLiteral("%1-%2").arg(year).arg(month);
        if (closed && key == latestClosed)
            setButton(r, QStringLiteral("Отключи"), QStringLiteral("reopen:") + key,
                      Confirm{QStringLiteral("Отключване на период ") + label,
                              QStringLiteral("Документите от периода отново ще могат да се променят. Записва се в одитната следа."),
                              QStringLiteral("Отключи")});
        else if (!closed && day == current)
            setButton(r, QStringLiteral("Приключване"), QStringLiteral("go:fs.c"));
        t.rows.append(r);
    }
    return t;
}

// ---- Exports, settings, backups

Table exports(const Context &)
{
    Table t;
    t.title = QStringLiteral("Експорт и интеграции");
    t.subtitle = QStringLiteral("файлове за НАП, банки и архив");
    t.columns = {column(QStringLiteral("Експорт"), 0), column(QStringLiteral("Формат"), 300), column(QStringLiteral("Към"), 90),
                 column(QStringLiteral("Състояние"), 150), column(QString(), 120)};
    struct Line {
        const char *what, *format, *to, *button, *key;
        bool command = false; // a command of the main window that is part of the program
    };
    static const Line lines[] = {
        {"Дневници и справка-декларация по ЗДДС", "POKUPKI.TXT · PRODAGBI.TXT · DEKLAR.TXT", "НАП", "Създай", "ui:napFiles", true},
        {"VIES декларация", "VIES.TXT", "НАП", "Преглед", "go:vat.v"},
        {"Масови плащания към доставчици", "SEPA XML (pain.001)", "Банка", "Създай", "ui:sepa"},
        {"Оборотна ведомост и главна книга", "XLSX · CSV · PDF", "Excel", "Отвори", "go:rep.tb"},
        {"Копие на всички данни на фирмата", "файл .orx (SQLite, отворен формат)", "Архив", "Запиши", "ui:backup", true},
        {"Автоматични архиви и възстановяване", "папка backups, последните 10", "Архив", "Отвори", "go:file.bak"},
        {"Декларации образец № 1 и № 6", "EMPL2021.TXT · NRA62007.TXT", "НАП", "Отвори", "go:hr.d"},
        {"Стандартен одитен файл SAF-T", "XML, месечен файл", "НАП", "Отвори", "go:file.sf"},
        {"Миграция и обмен на данни", "CSV · XLSX · JSON", "Други програми", "Отвори", "go:file.mig"},
        {"Изгледи за BI инструменти", "SQLite · CSV", "Power BI, Excel", "Отвори", "go:file.bi"},
    };
    for (const Line &line : lines) {
        const QString key = QString::fromUtf8(line.key);
        // Only what the program does is ready: a page it builds or a command it has.
        const bool ready = key.startsWith(QLatin1String("go:")) ? bool(builderFor(key.mid(3))) : line.command;
        Row r = row({cell(QString::fromUtf8(line.what), QStringLiteral("bold")), cell(QString::fromUtf8(line.format), QStringLiteral("mono")),
                     cell(QString::fromUtf8(line.to), QStringLiteral("muted")),
                     ready ? cell(QStringLiteral("Готово"), QStringLiteral("ok"))
                           : cell(QStringLiteral("Предстои"), QStringLiteral("muted"))});
        if (ready)
            setButton(r, QString::fromUtf8(line.button), key);
        t.rows.append(r);
    }
    return t;
}

Table settings(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Настройки");
    t.subtitle = QStringLiteral("промените се записват в одитната следа");
    t.buttons = {HeaderButton{QStringLiteral("Достъпност"), QStringLiteral("form:access:0"), false},
                 HeaderButton{QStringLiteral("Изходяща поща"), QStringLiteral("form:mailcfg"), false},
                 HeaderButton{QStringLiteral("Счетоводна политика"), QStringLiteral("go:file.pol"), false},
                 HeaderButton{QStringLiteral("Законови параметри"), QStringLiteral("go:file.lp"), false},
                 HeaderButton{QStringLiteral("Проверка на базата"), QStringLiteral("go:file.chk"), false}};
    t.columns = {column(QStringLiteral("Настройка"), 0), column(QStringLiteral("Състояние"), 160), column(QString(), 120)};
    for (const Setting &setting : SettingsService(ctx.db, ctx.user).settings()) {
        Row r = row({cell(setting.caption, QStringLiteral("bold")),
                     setting.on ? cell(QStringLiteral("Включено"), QStringLiteral("ok"))
                                : cell(QStringLiteral("Изключено"), QStringLiteral("muted"))});
        setButton(r, setting.on ? QStringLiteral("Изключи") : QStringLiteral("Включи"),
                  QStringLiteral("setting:%1:%2").arg(setting.key, setting.on ? QStringLiteral("0") : QStringLiteral("1")));
        t.rows.append(r);
    }
    return t;
}

Table backupsView(const Context &ctx)
{
    const QString folder = companiesFolder(ctx);
    const CompanyRegistry registry(folder);
    const QList<BackupEntry> backups = companyBackups(ctx);
    const bool onClose = SettingsService(ctx.db, ctx.user).isOn(QStringLiteral("backup_on_close"), false);
    const int hours = CompanyRegistry::backupIntervalHours(ctx.db);
    Table t;
    t.title = QStringLiteral("Архиви");
    t.emptyText = QStringLiteral("Още няма архиви на тази фирма.");
    QStringList schedule;
    if (onClose)
        schedule.append(QStringLiteral("при затваряне"));
    if (hours > 0)
        schedule.append(
            QStringLiteral("на всеки %1 работа").arg(countOf(hours, QStringLiteral("час"), QStringLiteral("часа"))));
    t.subtitle = QStringLiteral("%1 · всеки архив се проверява · %2")
                     .arg(schedule.isEmpty() ? QStringLiteral("автоматичният архив е изключен")
                                             : QStringLiteral("автоматично ") + schedule.join(QStringLiteral(" и ")),
                          folder.isEmpty() ? QString() : QDir::toNativeSeparators(registry.backupsFolder()));
    t.buttons = {HeaderButton{QStringLiteral("График"), QStringLiteral("form:backup:schedule"), false},
                 HeaderButton{QStringLiteral("Провери архивите"), QStringLiteral("company:verifyBackups"), false},
                 HeaderButton{QStringLiteral("Архивирай сега"), QStringLiteral("company:backupNow"), true}};
    t.columns = {column(QStringLiteral("Създаден"), 170), column(QStringLiteral("Файл"), 0), column(QStringLiteral("Вид"), 230),
                 column(QStringLiteral("Размер"), 110, 1, true), column(QStringLiteral("Прикачени файлове"), 170),
                 column(QString(), 130)};
    const bool attached = AttachmentStore(ctx.db).exists();
    // Without a signed-in user (a file without passwords) every right is held.
    const bool mayRestore = access::can(ctx.db, ctx.user, rights::AdminBackup);
    for (const BackupEntry &backup : backups) {
        Row r = row({cell(backup.created.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")), QStringLiteral("mono bold")),
                     cell(QFileInfo(backup.path).fileName(), QStringLiteral("mono")),
                     backup.schema > 0 ? cell(QStringLiteral("преди обновяване на версията"), QStringLiteral("warn"))
                                       : cell(QStringLiteral("редовен"), QStringLiteral("muted")),
                     cell(kilobytes(backup.size) + QStringLiteral(" KB"), QStringLiteral("mono")),
                     backup.withFiles ? cell(QStringLiteral("копирани до архива"), QStringLiteral("ok"))
                     : attached       ? cell(QStringLiteral("не са копирани"), QStringLiteral("warn"))
                                      : cell(QStringLiteral("няма"), QStringLiteral("muted"))});
        if (mayRestore)
            setButton(r, QStringLiteral("Възстанови"), QStringLiteral("company:restore:") + backup.path,
                      Confirm{QStringLiteral("Възстановяване от архив"),
                              QStringLiteral("Данните на фирмата ще бъдат заменени със състоянието от %1. Сегашното "
                                             "състояние се запазва като нов архив.")
                                  .arg(backup.created.toString(QStringLiteral("dd.MM.yyyy HH:mm"))),
                              QStringLiteral("Възстанови")});
        t.rows.append(r);
    }
    return t;
}

// ---- Legal parameters

LegalParamDef definition(const QHash<QString, LegalParamDef> &defs, const QString &key)
{
    const auto found = defs.constFind(key);
    if (found != defs.constEnd())
        return *found;
    return LegalParamDef{key, key, QString(), QStringLiteral("text"), QString()};
}

QHash<QString, LegalParamDef> definitions(const LegalParamService &service)
{
    QHash<QString, LegalParamDef> defs;
    for (const LegalParamDef &def : service.defs())
        defs.insert(def.key, def);
    return defs;
}

QString sourceStyle(const QString &source)
{
    return source == QStringLiteral("потребител") ? QStringLiteral("warn") : QStringLiteral("muted");
}

Table legalHistory(const Context &ctx, const LegalParamService &service, const LegalParamDef &def)
{
    Table t;
    t.emptyText = QStringLiteral("Няма стойности.");
    t.title = def.title;
    t.subtitle = def.basis.isEmpty() ? QStringLiteral("история на стойностите") : def.basis;
    t.buttons = {HeaderButton{QStringLiteral("Всички параметри"), QStringLiteral("go:file.lp"), false},
                 HeaderButton{QStringLiteral("Нова стойност"), QStringLiteral("form:legal:") + def.key, true}};
    t.columns = {column(QStringLiteral("В сила от"), 130), column(QStringLiteral("Стойност"), 200),
                 column(QStringLiteral("Източник"), 170), column(QStringLiteral("Бележка"), 0), column(QString(), 100)};
    for (const LegalParam &value : service.history(ctx.param)) {
        Row r = row({cell(date(value.validFrom), QStringLiteral("mono bold")),
                     cell(LegalParamService::display(def.kind, value.value), QStringLiteral("mono")),
                     cell(value.source, sourceStyle(value.source)), cell(value.note, QStringLiteral("muted"))});
        if (value.source == QStringLiteral("потребител"))
            setButton(r, QStringLiteral("Изтрий"), QStringLiteral("delete:legal:%1@%2").arg(value.key, isoDate(value.validFrom)),
                      Confirm{QStringLiteral("Изтриване на стойност"),
                              QStringLiteral("Стойността от %1 ще бъде изтрита и ще важи предишната.").arg(date(value.validFrom)),
                              QStringLiteral("Изтрий")});
        t.rows.append(r);
    }
    return t;
}

Table legalParams(const Context &ctx)
{
    const LegalParamService service{ctx.db, ctx.user};
    const QHash<QString, LegalParamDef> defs = definitions(service);
    if (!ctx.param.isEmpty())
        return legalHistory(ctx, service, definition(defs, ctx.param));

    Table t;
    t.emptyText = QStringLiteral("Няма стойности.");
    t.title = QStringLiteral("Законови параметри");
    const LegalPackage package = service.preview(LegalParamService::bundledPackage());
    const int pending = package.error.isEmpty() ? package.pending() : 0;
    t.subtitle = pending > 0 ? QStringLiteral("програмата носи обновление с %1: прегледайте го")
                                   .arg(countOf(pending, QStringLiteral("стойност"), QStringLiteral("стойности")))
                             : QStringLiteral("в сила към %1").arg(date(ctx.today));
    t.buttons = {HeaderButton{QStringLiteral("Обновление"), QStringLiteral("go:file.lpk"), false},
                 HeaderButton{QStringLiteral("Внеси пакет"), QStringLiteral("ui:importLegal"), false},
                 HeaderButton{QStringLiteral("Нова стойност"), QStringLiteral("form:legal:new"), true}};
    t.columns = {column(QStringLiteral("Параметър"), 0, 3), column(QStringLiteral("Стойност"), 120),
                 column(QStringLiteral("В сила от"), 150), column(QStringLiteral("Основание"), 0, 2),
                 column(QStringLiteral("Източник"), 100), column(QString(), 100)};
    QSet<QString> inForce;
    QString previousSection;
    for (const LegalParam &value : service.all()) {
        const bool upcoming = value.validFrom > ctx.today;
        if (!upcoming) {
            if (inForce.contains(value.key))
                continue;
            inForce.insert(value.key);
        }
        const LegalParamDef def = definition(defs, value.key);
        if (def.section != previousSection)
            t.rows.append(section(def.section.isEmpty() ? QStringLiteral("Други") : def.section));
        previousSection = def.section;
        Row r = row({cell(def.title, QStringLiteral("bold")),
                     cell(LegalParamService::display(def.kind, value.value), QStringLiteral("mono")),
                     upcoming ? cell(date(value.validFrom) + QStringLiteral(" · предстои"), QStringLiteral("mono warn"))
                              : cell(date(value.validFrom), QStringLiteral("mono")),
                     cell(def.basis, QStringLiteral("muted")), cell(value.source, sourceStyle(value.source))});
        setButton(r, QStringLiteral("История"), QStringLiteral("go:file.lp:") + value.key);
        t.rows.append(r);
    }
    return t;
}

Table legalPackage(const Context &ctx)
{
    const LegalParamService service{ctx.db, ctx.user};
    const LegalPackage package = service.preview(LegalParamService::bundledPackage());
    Table t;
    t.title = QStringLiteral("Обновление на законовите параметри");
    t.emptyText = package.error.isEmpty() ? QStringLiteral("Пакетът е празен.") : package.error;
    t.buttons = {HeaderButton{QStringLiteral("Законови параметри"), QStringLiteral("go:file.lp"), false}};
    if (!package.error.isEmpty())
        return t;
    const int pending = package.pending();
    t.subtitle =
        QStringLiteral("пакет %1 от %2 · %3")
            .arg(package.version, date(package.issuedOn),
                 pending > 0 ? QStringLiteral("%1 за прилагане")
                                   .arg(countOf(pending, QStringLiteral("стойност"), QStringLiteral("стойности")))
                             : QStringLiteral("няма разлики с данните на фирмата"));
    if (pending > 0)
        t.buttons.append(HeaderButton{QStringLiteral("Приложи"), QStringLiteral("legal:applyBundled"), true});
    t.columns = {column(QStringLiteral("Параметър"), 0), column(QStringLiteral("В сила от"), 110),
                 column(QStringLiteral("В пакета"), 130), column(QStringLiteral("Във фирмата"), 130),
                 column(QStringLiteral("Какво ще стане"), 230), column(QStringLiteral("Основание"), 0)};
    const QHash<QString, LegalParamDef> defs = definitions(service);
    for (const LegalPackageRow &line : package.rows) {
        const LegalParamDef def = definition(defs, line.key);
        Cell outcome;
        if (line.status == QLatin1String("new"))
            outcome = cell(QStringLiteral("нова стойност"), QStringLiteral("ok"));
        else if (line.status == QLatin1String("changed"))
            outcome = cell(QStringLiteral("ще се замени"), QStringLiteral("ok"));
        else if (line.status == QLatin1String("same"))
            outcome = cell(QStringLiteral("същата"), QStringLiteral("muted"));
        else
            outcome = cell(QStringLiteral("остава въведената на ръка"), QStringLiteral("warn"));
        t.rows.append(row({cell(def.title, QStringLiteral("bold")), cell(date(line.validFrom), QStringLiteral("mono")),
                           cell(LegalParamService::display(def.kind, line.value), QStringLiteral("mono")),
                           cell(line.current.isEmpty() ? Dash : LegalParamService::display(def.kind, line.current),
                                QStringLiteral("mono muted")),
                           outcome, cell(line.basis, QStringLiteral("muted"))}));
    }
    return t;
}

} // namespace

void setCompaniesFolder(const QString &folder)
{
    folderSetting() = folder;
}

QString companiesFolder(const Context &ctx)
{
    if (!folderSetting().isEmpty())
        return folderSetting();
    return ctx.db.path().isEmpty() ? QString() : QFileInfo(ctx.db.path()).absolutePath();
}

QList<BackupEntry> companyBackups(const Context &ctx)
{
    const QString folder = companiesFolder(ctx);
    if (folder.isEmpty() || ctx.db.path().isEmpty())
        return {};
    return CompanyRegistry(folder).backups(ctx.db.path());
}

namespace {

const QHash<QString, Builder> &filePages()
{
    static const QHash<QString, Builder> builders = {
        {QStringLiteral("open"), companies},
        {QStringLiteral("co"), companyData},
        {QStringLiteral("per"), periods},
        {QStringLiteral("users"), users},
        {QStringLiteral("audit"), audit},
        {QStringLiteral("exp"), exports},
        {QStringLiteral("set"), settings},
        {QStringLiteral("sec"), securityView},
        {QStringLiteral("gdpr"), personalDataView},
        {QStringLiteral("gdr"), processingRegisterView},
        {QStringLiteral("bak"), backupsView},
        {QStringLiteral("roles"), rolesView},
        {QStringLiteral("signins"), signInsView},
        {QStringLiteral("pol"), policyView},
        {QStringLiteral("lp"), legalParams},
        {QStringLiteral("lpk"), legalPackage},
        {QStringLiteral("role"), roleView},
        {QStringLiteral("chk"), integrityView},
        {QStringLiteral("sf"), saftView},
        {QStringLiteral("sfa"), saftAccountsView},
        {QStringLiteral("bi"), biView},
        {QStringLiteral("mig"), migrationView},
    };
    return builders;
}

// The whole name after "file." names the page: "file.users.x" is no page.
Builder filePage(const keys::ViewKey &key)
{
    return fileBuilder(key.name);
}

QStringList filePageNames()
{
    QStringList names = filePages().keys();
    names.sort();
    return names;
}

// The companies page is open to everyone; the audit trail and the sign-ins need the audit right.
QString filePageRight(const keys::ViewKey &key)
{
    if (key.code == QLatin1String("open"))
        return {};
    if (key.code == QLatin1String("audit") || key.code == QLatin1String("signins"))
        return rights::AdminAudit;
    return rights::AdminView;
}

// The BI page counts the rows of every BI view, the journal's among them.
bool fileHeavy(const keys::ViewKey &key)
{
    return key.name == QLatin1String("bi");
}

} // namespace

Builder fileBuilder(const QString &name)
{
    return filePages().value(name);
}

Domain fileDomain()
{
    return {"file", {{"file", filePage, filePageRight, filePageNames, fileHeavy}}, fileVerbs()};
}

} // namespace tuvel::views
