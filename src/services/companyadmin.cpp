/*
 * Checks and stores two sets of data: the company row with id 1, and the submitter of the
 * declarations, kept as settings under one key prefix. Both writes take the same path inside
 * `transact`: the user's right first, then the checks of the data, then the write, and last an
 * audit entry, so a refusal returns before anything is written. The checks of the company data
 * need no database and can run on their own. Reading the submitter asks for no right and falls
 * back to the company's representative for a missing name.
 */
#include "companyadmin.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/document.h"
#include "core/identifiers.h"
#include "core/ledgersets.h"
#include "core/sqlvalues.h"
#include "core/textbound.h"
#include "settingvalues.h"
#include "support.h"

#include <QRegularExpression>

namespace tuvel {

namespace {

const QString Right = rights::AdminCompany;
// The query in `submitter` spells this prefix out in its LIKE pattern, so the two have to change
// together.
const QString SubmitterPrefix = QStringLiteral("nap.submitter.");

// Tells the shape only, 1 to 15 Latin letters or digits, with no checksum: "AB12" passes, "AB-12"
// does not. The pattern is compiled once, on first use.
const QRegularExpression &idRule()
{
    static const QRegularExpression rule(QStringLiteral("^[0-9A-Za-z]{1,15}$"));
    return rule;
}

const QRegularExpression &zipRule()
{
    static const QRegularExpression rule(QStringLiteral("^[0-9]{4}$"));
    return rule;
}

} // namespace

// The database is held by reference and must outlive this object.
CompanyAdmin::CompanyAdmin(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

// The order of the checks decides which sentence the user sees when several things are wrong:
// lengths, then required fields, then the form of the numbers, then how the fields agree with each
// other.
QString CompanyAdmin::validate(const CompanyInfo &company)
{
    // Measured without outer spaces, so that padding alone does not make a value too long.
    const QString tooLong = textBoundRefusal({
        {QStringLiteral("Наименованието на фирмата"), company.name.trimmed(), textbound::Name},
        {QStringLiteral("ЕИК"), company.eik.trimmed(), textbound::Code},
        {QStringLiteral("ИН по ДДС"), company.vatNumber.trimmed(), textbound::Code},
        {QStringLiteral("Адресът"), company.address.trimmed(), textbound::Name},
        {QStringLiteral("Представляващият"), company.representative.trimmed(), textbound::Name},
        {QStringLiteral("IBAN"), company.iban.trimmed(), textbound::Code},
    });
    if (!tooLong.isEmpty())
        return tooLong;
    if (company.name.trimmed().isEmpty())
        return QStringLiteral("Въведете наименование на фирмата.");
    if (company.eik.trimmed().isEmpty())
        return QStringLiteral("Въведете ЕИК на фирмата.");
    if (const QString error = ids::eikError(company.eik); !error.isEmpty())
        return error;
    if (const QString error = ids::vatError(company.vatNumber); !error.isEmpty())
        return error;
    // A Bulgarian VAT number of the company is "BG" and its own EIK (of a branch: the company's nine digits).
    const QString vat = ids::normalizeVat(company.vatNumber);
    const QString eik = company.eik.trimmed();
    // With EIK 1234567890123, BG123456789 passes through the nine-digit comparison and
    // BG1234567890123 through the full one. A number without the BG prefix, or none at all, skips
    // this check.
    if (vat.startsWith(QLatin1String("BG")) && vat.mid(2) != eik && vat.mid(2) != eik.left(9))
        return QStringLiteral("ИН по ДДС %1 не съответства на ЕИК %2: очаква се BG%3.").arg(vat, eik, eik.left(9));
    const QString iban = company.iban.trimmed();
    if (!iban.isEmpty() && !iban::isValid(company.iban))
        return QStringLiteral("IBAN %1 е невалиден.").arg(iban);
    if (!accountingbasis::all().contains(company.accountingBasis))
        return QStringLiteral("Счетоводната база е НСС или МСС.");
    // The rule works one way: a number needs a date, while a date without a number is accepted
    // here and dropped by `update`.
    if (!company.vatNumber.trimmed().isEmpty() && !company.vatRegisteredOn.isValid())
        return QStringLiteral("Въведете датата на регистрация по ЗДДС.");
    return {};
}

OpResult CompanyAdmin::update(const CompanyInfo &company) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, Right);
        if (!denial.isEmpty())
            return fail(denial);
        if (const QString error = validate(company); !error.isEmpty())
            return fail(error);
        // An UPDATE that matches no row is no error in SQL; without this check a file with no
        // company would report success and get an audit entry.
        if (!db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM company WHERE id = 1)")).toBool())
            return fail(QStringLiteral("Файлът не съдържа фирма."));

        // The date is stored only together with a VAT number: when the number is cleared but a
        // date is still filled in, the column becomes NULL.
        const bool vatRegistered = !company.vatNumber.trimmed().isEmpty();
        const QVariant registeredOn = vatRegistered ? dateOrNull(company.vatRegisteredOn) : QVariant();
        // The values are bound by position, so their order has to follow the column list. The
        // currency is left out and keeps its stored value.
        db_.exec(QStringLiteral("UPDATE company SET name = ?, eik = ?, vat_number = ?, address = ?, representative = ?, "
                                "accounting_basis = ?, vat_period = ?, vat_registered_on = ?, iban = ? WHERE id = 1"),
                 {company.name.trimmed(), company.eik.trimmed(), textOrNull(ids::normalizeVat(company.vatNumber)),
                  textOrNull(company.address), textOrNull(company.representative), company.accountingBasis,
                  company.vatPeriod, registeredOn, textOrNull(iban::normalize(company.iban))});
        writeAudit(db_, user_, QStringLiteral("Променени данни на фирмата"), QStringLiteral("company"), 1);
        return {};
    });
}

NapSubmitter CompanyAdmin::submitter() const
{
    NapSubmitter s;
    QSqlQuery q = db_.exec(
        QStringLiteral("SELECT key, COALESCE(value, '') FROM settings WHERE key LIKE 'nap.submitter.%'"));
    while (q.next()) {
        // The key "nap.submitter.city" gives "city"; a field name not listed below is ignored.
        const QString field = q.value(0).toString().mid(SubmitterPrefix.size());
        const QString value = q.value(1).toString();
        if (field == QLatin1String("name"))
            s.name = value;
        else if (field == QLatin1String("id"))
            s.personalId = value;
        else if (field == QLatin1String("city"))
            s.city = value;
        else if (field == QLatin1String("post_code"))
            s.postCode = value;
        else if (field == QLatin1String("address"))
            s.address = value;
        else if (field == QLatin1String("role") && !value.isEmpty())
            s.role = value;
    }
    // Only the name is borrowed from the company row; the other fields stay as stored. With no
    // company row the name stays empty.
    if (s.name.isEmpty())
        s.name = db_.scalar(QStringLiteral("SELECT COALESCE(representative, '') FROM company WHERE id = 1")).toString();
    return s;
}

OpResult CompanyAdmin::setSubmitter(const NapSubmitter &submitter) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, Right);
        if (!denial.isEmpty())
            return fail(denial);
        // The checks and the storing both use this tidied copy. Names, city and address also have
        // inner runs of spaces reduced to one; the number and the post code are only trimmed, so a
        // space inside them fails their patterns.
        NapSubmitter s = submitter;
        s.name = s.name.simplified();
        s.city = s.city.simplified();
        s.address = s.address.simplified();
        s.personalId = s.personalId.trimmed();
        s.postCode = s.postCode.trimmed();
        // The personal number and the post code are missing here because their patterns already
        // limit the length.
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Имената"), s.name, textbound::Name},
            {QStringLiteral("Градът"), s.city, textbound::Short},
            {QStringLiteral("Адресът"), s.address, textbound::Name},
        });
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (s.name.isEmpty())
            return fail(QStringLiteral("Въведете трите имена на лицето, което подава декларациите."));
        if (!s.personalId.isEmpty() && !idRule().match(s.personalId).hasMatch())
            return fail(QStringLiteral("ЕГН, ЛНЧ или служебният номер е до 15 цифри и букви."));
        if (!s.postCode.isEmpty() && !zipRule().match(s.postCode).hasMatch())
            return fail(QStringLiteral("Пощенският код е от 4 цифри."));
        // An empty role is refused as well, so one of the two letters is what gets stored.
        if (s.role != QLatin1String("R") && s.role != QLatin1String("A"))
            return fail(QStringLiteral("Изберете качеството на лицето: представляващ или пълномощник."));

        // These field names have to match the ones `submitter` compares against; a name changed
        // only here would be stored but not read back.
        const QList<QPair<QString, QString>> values = {
            {QStringLiteral("name"), s.name},         {QStringLiteral("id"), s.personalId},
            {QStringLiteral("city"), s.city},         {QStringLiteral("post_code"), s.postCode},
            {QStringLiteral("address"), s.address},   {QStringLiteral("role"), s.role},
        };
        // Empty values are handed over too; skipping them would leave a cleared city or address
        // with its earlier value.
        for (const auto &[field, value] : values)
            setSetting(db_, SubmitterPrefix + field, value);
        writeAudit(db_, user_, QStringLiteral("Променени данни на лицето, подаващо декларациите: %1").arg(s.name),
                   QStringLiteral("company"), 1);
        return {};
    });
}

} // namespace tuvel
