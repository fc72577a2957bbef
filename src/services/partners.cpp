/*
 * Reads, validates and saves partner records and handles the VIES check of their VAT numbers. A
 * check goes in steps: viesRequest() builds the body, the caller does the sending,
 * parseViesReply() turns the answer into a result and recordVies() stores it. save() and
 * recordVies() share the stored VIES result: saving a changed number clears it, and a result for a
 * number the partner no longer has is refused. The writing methods check one common right first
 * and work inside a transaction.
 */
#include "partners.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/identifiers.h"
#include "core/safetext.h"
#include "core/statementcache.h"
#include "core/textbound.h"
#include "gdpr.h"
#include "support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlQuery>

namespace tuvel {

namespace {

const QString Entity = QStringLiteral("partner");
const QString PartnersRight = rights::NomPartners;

// Shared by parseViesReply() and by recordVies(), which falls back to it when a failed result
// brings no text of its own.
QString unreadableReply()
{
    return QStringLiteral("Неразбираем отговор от VIES.");
}

} // namespace

std::optional<PartnerInput> PartnerService::record(qint64 id) const
{
    // The column order is the field order of PartnerInput, which is filled by position below;
    // moving a column here without moving its value there would mix up the fields. Missing texts
    // are read as empty ones.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT id, name, COALESCE(role, ''), COALESCE(eik, ''), COALESCE(vat_number, ''), COALESCE(city, ''), "
                       "country, COALESCE(iban, ''), active, COALESCE(email, ''), COALESCE(address, '') "
                       "FROM partners WHERE id = ?"),
        {id});
    if (!q.next())
        return std::nullopt;
    return PartnerInput{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                        q.value(4).toString(),   q.value(5).toString(), q.value(6).toString(), q.value(7).toString(),
                        q.value(8).toBool(),     q.value(9).toString(), q.value(10).toString()};
}

// An unknown id gives a contact with its default values rather than an error. An empty currency
// means that the partner has none of its own.
PartnerContact PartnerService::contact(qint64 id) const
{
    PartnerContact contact;
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT COALESCE(email, ''), COALESCE(currency, ''), language FROM partners WHERE id = ?"), {id});
    if (q.next()) {
        contact.email = q.value(0).toString();
        contact.currency = q.value(1).toString();
        contact.language = q.value(2).toString();
    }
    return contact;
}

// An id of 0 or less adds a partner, any other changes that one. The checks run from the right
// through lengths and formats to the queries for duplicates, and the first failure is the one
// reported; nothing is written before all of them pass.
OpResult PartnerService::save(const PartnerInput &input) const
{
    // Unicode white space (a no-break space included) counts as white space.
    static const QRegularExpression mail(QStringLiteral("^[^@\\s,;]+@[^@\\s,;]+\\.[^@\\s,;.]+$"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, PartnersRight);
        if (!refusal.isEmpty())
            return fail(refusal);

        // Inner runs of white space shrink to one space, so two names that differ only in spacing
        // are the same name for the duplicate check below.
        const QString name = input.name.simplified();
        // Past their bounds before any check names them.
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Наименованието на контрагента"), name, textbound::Name},
            {QStringLiteral("Ролята"), input.role.trimmed(), textbound::Short},
            {QStringLiteral("ЕИК"), input.eik.trimmed(), textbound::Code},
            {QStringLiteral("ИН по ДДС"), input.vatNumber.trimmed(), textbound::Code},
            {QStringLiteral("Градът"), input.city.trimmed(), textbound::Short},
            {QStringLiteral("IBAN"), input.iban.trimmed(), textbound::Code},
            {QStringLiteral("Имейлът"), input.email.trimmed(), textbound::Name},
            {QStringLiteral("Адресът"), input.address.simplified(), textbound::Name},
        });
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (name.isEmpty())
            return fail(QStringLiteral("Въведете наименование на контрагента."));
        static const QRegularExpression countryRx(QStringLiteral("^[A-Z]{2}$"));
        // Lower case is accepted, so "bg" becomes BG. Only the shape is tested: two Latin letters,
        // not whether such a country exists.
        const QString country = input.country.trimmed().toUpper();
        if (!countryRx.match(country).hasMatch())
            return fail(QStringLiteral("Държавата е двубуквен код, напр. BG, DE."));
        if (country == QLatin1String("BG")) {
            const QString eikProblem = ids::eikError(input.eik);
            // A Bulgarian partner may be a natural person, so a valid personal number is accepted
            // where a company number fails. For other countries the field is held only to its
            // length and to being unique.
            if (!eikProblem.isEmpty() && !ids::isValidEgn(input.eik))
                return fail(eikProblem);
        }
        // The normalized number is what gets checked, compared and stored, so spacing or case in
        // the input can't make the same number look changed.
        const QString vat = ids::normalizeVat(input.vatNumber);
        const QString vatProblem = ids::vatError(vat);
        if (!vatProblem.isEmpty())
            return fail(vatProblem);
        if (!vat.isEmpty()) {
            // The prefix is asked for because it isn't always the country code: Greece is GR, but
            // its VAT numbers begin with EL. A number such as DE123456789 is refused for a partner
            // in BG.
            const QString prefix = ids::vatPrefix(country);
            // A trader in goods of Northern Ireland, under the United Kingdom, has an XI number.
            const bool northernIreland = country == QLatin1String("GB") && vat.startsWith(QLatin1String("XI"));
            if (!vat.startsWith(prefix) && !northernIreland)
                return fail(QStringLiteral("ИН по ДДС %1 не е от държава %2.").arg(vat, country));
        }
        const QString ibanText = input.iban.trimmed();
        if (!ibanText.isEmpty() && !iban::isValid(ibanText))
            return fail(QStringLiteral("IBAN %1 е невалиден.").arg(ibanText));
        const QString email = input.email.trimmed();
        if (!email.isEmpty() && !mail.match(email).hasMatch())
            return fail(QStringLiteral("Имейлът „%1“ е невалиден.").arg(email));

        const bool isNew = input.id <= 0;
        // Without this an update of a missing id would change no row and still be reported and
        // audited as a success.
        if (!isNew
            && !db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM partners WHERE id = ?)"), {input.id}).toBool())
            return fail(QStringLiteral("Няма такъв контрагент."));
        // Keeps a form filled before the partner's personal data was erased from writing that data
        // back.
        if (const QString erased = erasedRefusal(db, PersonTable::Partners, input.id); !erased.isEmpty())
            return fail(erased);
        // Leaving out the partner's own id lets it be saved again under its present name.
        if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM partners WHERE name = ? AND id <> ?)"),
                      {name, input.id})
                .toBool())
            return fail(QStringLiteral("Вече има контрагент „%1“.").arg(name));
        const QString eik = input.eik.trimmed();
        // The number is unique within a country, so partners in BG and DE may share the same
        // digits. An empty number is not compared, so many partners can go without one.
        if (!eik.isEmpty()
            && db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM partners WHERE eik = ? AND country = ? AND id <> ?)"),
                         {eik, country, input.id})
                   .toBool())
            return fail(QStringLiteral("Вече има контрагент с ЕИК %1.").arg(eik));

        // An empty city is stored as an empty text, not as NULL.
        const QString city = textNotNull(input.city.trimmed());
        // The order serves both the INSERT and the UPDATE below, whose columns must follow it. The
        // IBAN is stored in its normalized form, while the messages above show it as typed.
        QVariantList values = {name,
                               textOrNull(input.role),
                               textOrNull(eik),
                               textOrNull(vat),
                               city,
                               country,
                               textOrNull(iban::normalize(ibanText)),
                               input.active ? 1 : 0,
                               textOrNull(email),
                               textOrNull(input.address.simplified())};

        qint64 id = input.id;
        if (isNew) {
            QSqlQuery q = db.exec(QStringLiteral("INSERT INTO partners (name, role, eik, vat_number, city, country, "
                                                 "iban, active, email, address) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                  values);
            id = q.lastInsertId().toLongLong();
        } else {
            // A changed VAT number forgets the last VIES result.
            db.exec(QStringLiteral("UPDATE partners SET vies_status = NULL, vies_name = NULL, vies_checked_at = NULL "
                                   "WHERE id = ? AND COALESCE(vat_number, '') <> ?"),
                    {id, textNotNull(vat)});
            // The id is added last, for the WHERE of the update. The clearing of the VIES result
            // has to run before this update, because it compares the stored number with the new
            // one; afterwards the two would be equal and the old result would stay with a new
            // number.
            values << id;
            db.exec(QStringLiteral("UPDATE partners SET name = ?, role = ?, eik = ?, vat_number = ?, city = ?, "
                                   "country = ?, iban = ?, active = ?, email = ?, address = ? WHERE id = ?"),
                    values);
        }
        writeAudit(db, user,
                   QStringLiteral("%1 контрагент %2").arg(isNew ? QStringLiteral("Добавен") : QStringLiteral("Променен"),
                                                          name),
                   Entity, id);
        return OpResult{id, QString()};
    });
}

// Changes only the currency and language of the partner's documents, apart from save(), which
// leaves both columns alone.
OpResult PartnerService::setDocumentTerms(qint64 partnerId, const QString &currency, const QString &language) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, PartnersRight);
        if (!refusal.isEmpty())
            return fail(refusal);
        // An empty name doubles as the sign that there is no such partner, since save() refuses to
        // store one.
        const QString name = db.scalar(QStringLiteral("SELECT name FROM partners WHERE id = ?"), {partnerId}).toString();
        if (name.isEmpty())
            return fail(QStringLiteral("Контрагентът не съществува."));
        // The comparison in the WHERE makes unchanged terms touch no row. A missing currency is
        // compared as an empty text, because NULL would never count as different and a first
        // currency would not be stored.
        const QSqlQuery q = db.exec(QStringLiteral("UPDATE partners SET currency = ?, language = ? WHERE id = ? AND "
                                                   "(COALESCE(currency, '') <> ? OR language <> ?)"),
                                    {textOrNull(currency), language, partnerId, textNotNull(currency), language});
        // No changed row means no audit record, yet the call still succeeds. An empty currency is
        // stored as NULL and shown in the audit as EUR.
        if (q.numRowsAffected() > 0) {
            writeAudit(db, user,
                       QStringLiteral("Документите за %1: валута %2, език %3")
                           .arg(name, currency.isEmpty() ? QStringLiteral("EUR") : currency, language),
                       QStringLiteral("partner"), partnerId, QString());
        }
        return OpResult{partnerId, {}};
    });
}

// The first two characters of the normalized number are sent as the country and the rest as the
// number: BG123456789 becomes BG and 123456789. The number must therefore carry its prefix.
QByteArray PartnerService::viesRequest(const QString &vatNumber)
{
    const QString n = ids::normalizeVat(vatNumber);
    QJsonObject body;
    body.insert(QStringLiteral("countryCode"), n.left(2));
    body.insert(QStringLiteral("vatNumber"), n.mid(2));
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QString PartnerService::viesNameCleaned()
{
    return QStringLiteral("Управляващите знаци в името от VIES са заменени с интервали.");
}

// Gives one of three statuses: "valid", "invalid" or "error". An error carries a text for the user
// and no name, and recordVies() does not store it.
ViesResult PartnerService::parseViesReply(const QByteArray &reply)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(reply, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return {QStringLiteral("error"), QString(), unreadableReply()};
    const QJsonObject object = doc.object();
    // Failures are looked for before the answer itself. Either a list of errors or an explicit
    // false for success is enough.
    if (object.contains(QStringLiteral("errorWrappers"))
        || (object.contains(QStringLiteral("actionSucceed")) && !object.value(QStringLiteral("actionSucceed")).toBool())) {
        // A missing or oddly shaped list reads as empty and leads to the general message. With a
        // first error of MS_UNAVAILABLE, that code is shown in brackets.
        const QJsonArray wrappers = object.value(QStringLiteral("errorWrappers")).toArray();
        const QString code =
            wrappers.isEmpty() ? QString() : wrappers.first().toObject().value(QStringLiteral("error")).toString();
        return {QStringLiteral("error"), QString(),
                code.isEmpty() ? QStringLiteral("Услугата VIES върна грешка.")
                               : QStringLiteral("Услугата VIES не е достъпна (%1).").arg(code)};
    }
    // A missing field would read as false, and a reply of an unexpected shape would be recorded as
    // an invalid number.
    if (!object.contains(QStringLiteral("valid")))
        return {QStringLiteral("error"), QString(), unreadableReply()};
    int hidden = 0;
    // Hidden characters become spaces rather than vanish, so the words on both sides don't run
    // together; simplified() then removes the extra spaces. The count of replacements is passed on
    // as a flag, which adds a note to the audit record.
    QString name =
        safetext::replaceHidden(object.value(QStringLiteral("name")).toString(), QLatin1Char(' '), &hidden).simplified();
    // VIES sends dashes when a member state does not disclose the name; they must not be stored as
    // one.
    if (name == QLatin1String("---"))
        name.clear();
    return {object.value(QStringLiteral("valid")).toBool() ? QStringLiteral("valid") : QStringLiteral("invalid"), name,
            QString(), hidden > 0};
}

QString PartnerService::viesRefusal() const
{
    // The result changes the partner, so it takes the right that editing partners takes.
    return access::denied(db, user, PartnersRight);
}

// Takes the number that was sent along with its result, because the partner may have been edited
// while the answer was on its way.
OpResult PartnerService::recordVies(qint64 partnerId, const QString &vatNumber, const ViesResult &result) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = viesRefusal();
        if (!refusal.isEmpty())
            return fail(refusal);
        // A failed check stores nothing, so the previous result and its time remain.
        if (result.status != QLatin1String("valid") && result.status != QLatin1String("invalid"))
            return fail(result.error.isEmpty() ? unreadableReply() : result.error);
        QSqlQuery q = db.exec(QStringLiteral("SELECT name, COALESCE(vat_number, '') FROM partners WHERE id = ?"),
                              {partnerId});
        if (!q.next())
            return fail(QStringLiteral("Няма такъв контрагент."));
        // A check asked before the erasure brings back no name.
        if (const QString erased = erasedRefusal(db, PersonTable::Partners, partnerId); !erased.isEmpty())
            return fail(erased);
        // The answer is about the number that was sent: a partner whose number changed meanwhile has not been checked.
        const QString checked = ids::normalizeVat(vatNumber);
        // Both sides are normalized, so a difference in writing alone does not reject the result.
        // If BG123456789 was asked and the partner now has another number, the answer is dropped
        // with a message.
        if (ids::normalizeVat(q.value(1).toString()) != checked)
            return fail(QStringLiteral("Номерът на контрагента е променен по време на проверката. Резултатът за %1 не е "
                                       "записан.")
                            .arg(checked));
        const QString name = q.value(0).toString();
        // A result without a name overwrites an earlier name with NULL, so the status and the name
        // come from the same check.
        db.exec(QStringLiteral("UPDATE partners SET vies_status = ?, vies_name = ?, "
                               "vies_checked_at = strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime') WHERE id = ?"),
                {result.status, textOrNull(result.name), partnerId});
        writeAudit(db, user,
                   QStringLiteral("Проверка във VIES на %1: %2")
                       .arg(name, result.status == QLatin1String("valid") ? QStringLiteral("валиден")
                                                                          : QStringLiteral("невалиден")),
                   Entity, partnerId, result.nameCleaned ? viesNameCleaned() : QString());
        return OpResult{partnerId, QString()};
    });
}

// Hands the partners to the callback one by one, active ones first and then by name, without
// building a list. The count takes in documents of any status, and a partner without documents
// gets 0 from the left join.
void PartnerService::list(const std::function<void(const Listed &)> &partner) const
{
    // The document counts come from one grouped pass over the documents, joined to the partners.
    db.each(QStringLiteral("SELECT p.id, p.name, COALESCE(p.role, ''), COALESCE(p.vat_number, ''), COALESCE(p.eik, ''), "
                           "COALESCE(p.city, ''), COALESCE(p.vies_status, ''), COALESCE(p.vies_checked_at, ''), "
                           "p.active, COALESCE(c.n, 0) "
                           "FROM partners p LEFT JOIN (SELECT partner_id, COUNT(*) AS n FROM documents "
                           "WHERE partner_id IS NOT NULL GROUP BY partner_id) c ON c.partner_id = p.id "
                           "ORDER BY p.active DESC, p.name"),
            {}, [&](const SqlRow &q) {
                // Filled by position, so the order must follow both the selected columns and the
                // fields of Listed.
                partner(Listed{q.integer(0), q.utf8(1), q.utf8(2), q.utf8(3), q.utf8(4), q.utf8(5), q.utf8(6),
                               q.utf8(7), q.integer(8) != 0, q.integer(9)});
            });
}


QList<std::pair<qint64, QString>> PartnerService::activeByName() const
{
    QList<std::pair<qint64, QString>> result;
    db.each(QStringLiteral("SELECT id, name FROM partners WHERE active = 1 ORDER BY name"), {},
            [&](const SqlRow &q) { result.append({q.integer(0), q.text(1)}); });
    return result;
}

} // namespace tuvel
