/*
 * Sets up the one company a database holds and reads its record back. create() validates the
 * input, loads the chart of accounts from JSON, and writes the company, its accounts, settings,
 * periods, posting rules and first user inside a single transact() call. isInitialized() guards
 * it, so a second company is refused. info() and holdings() only read, and return defaults or
 * counts for display. Bad JSON or a bad amount is raised as DbError, while refusals the user can
 * correct come back as an OpResult.
 */
#include "company.h"

#include "analytics.h"
#include "cashaccounts.h"
#include "core/audit.h"
#include "core/document.h"
#include "core/identifiers.h"
#include "core/ledgersets.h"
#include "core/periods.h"
#include "core/sqlvalues.h"
#include "postingrules.h"
#include "saft.h"
#include "settingvalues.h"
#include "statementforms.h"
#include "support.h"
#include "users.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace tuvel {

namespace {

// The login of the creating user: the slug with points between its words.
// The first user's login, made from the full name and held to the logins' 32 letters.
QString loginOf(const QString &user)
{
    // The cut at 32 characters can land right after a separator, so points left at the end are
    // removed afterwards. Validation and insertion both call this function, which guarantees that
    // the login that was checked is the one stored.
    QString login = ids::slug(user).replace(QLatin1Char('-'), QLatin1Char('.')).left(32);
    while (login.endsWith(QLatin1Char('.')))
        login.chop(1);
    return login;
}

} // namespace

// Throws when the file cannot be opened or parsed. Valid JSON whose root is not an object gives an
// empty object instead, and lookups in it then find nothing.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Липсва ресурс %1").arg(path));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        throw DbError(QStringLiteral("Грешка в %1: %2").arg(path, error.errorString()));
    return doc.object();
}

// Amounts must be written as JSON strings: toString() returns an empty text for a JSON number, so
// its value would be lost before parsing.
Money money(const QJsonValue &value)
{
    const QString text = value.toString();
    const std::optional<Money> amount = Money::parse(text);
    if (!amount)
        throw DbError(QStringLiteral("Невалидна сума в демо данните: %1").arg(text));
    return *amount;
}

bool CompanyService::isInitialized() const
{
    return db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM company)")).toBool();
}

CompanyHoldings CompanyService::holdings(int year) const
{
    CompanyHoldings h;
    // Five subqueries return a single row, read below by position, so the order of the columns and
    // of the assignments must stay the same. Only the opening balances are limited to the given
    // year; group accounts are left out of the account count.
    QSqlQuery q = db_.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM accounts WHERE ") + acckind::notGroup()
                               + QStringLiteral("), (SELECT COUNT(*) FROM partners), "
                               "(SELECT COUNT(*) FROM stock_items), "
                               "(SELECT COUNT(*) FROM opening_balances WHERE fiscal_year = ?), "
                               "(SELECT COUNT(*) FROM documents)"),
                           {year});
    if (q.next()) {
        h.accounts = q.value(0).toLongLong();
        h.partners = q.value(1).toLongLong();
        h.items = q.value(2).toLongLong();
        h.openingLines = q.value(3).toLongLong();
        h.documents = q.value(4).toLongLong();
    }
    return h;
}

CompanyInfo CompanyService::info() const
{
    QSqlQuery q = db_.exec(QStringLiteral("SELECT name, eik, vat_number, address, representative, accounting_basis, "
                                          "currency, vat_period, vat_registered_on, COALESCE(iban, '') "
                                          "FROM company WHERE id = 1"));
    // Before a company exists the record is returned with its defaults, so callers get a usable
    // value and not an error.
    CompanyInfo c;
    if (!q.next())
        return c;
    c.name = q.value(0).toString();
    c.eik = q.value(1).toString();
    c.vatNumber = q.value(2).toString();
    c.address = q.value(3).toString();
    c.representative = q.value(4).toString();
    // An empty basis, currency or VAT period keeps the record's default.
    const auto textOr = [](const QVariant &value, const QString &fallback) {
        const QString text = value.toString();
        return text.isEmpty() ? fallback : text;
    };
    c.accountingBasis = textOr(q.value(5), c.accountingBasis);
    c.currency = textOr(q.value(6), c.currency);
    c.vatPeriod = textOr(q.value(7), c.vatPeriod);
    c.vatRegisteredOn = fromIsoDate(q.value(8).toString());
    c.iban = q.value(9).toString();
    return c;
}

// The id is fixed at 1, the row info() looks for. Optional fields that are empty are stored as
// NULL; basis, currency and VAT period are stored as given, and info() replaces empty ones with
// defaults when reading.
void CompanyService::insertCompany(const CompanyInfo &company) const
{
    db_.exec(QStringLiteral("INSERT INTO company (id, name, eik, vat_number, address, representative, accounting_basis, "
                            "currency, vat_period, vat_registered_on, iban) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {company.name, textOrNull(company.eik), textOrNull(company.vatNumber), textOrNull(company.address),
              textOrNull(company.representative), company.accountingBasis, company.currency, company.vatPeriod,
              dateOrNull(company.vatRegisteredOn), textOrNull(company.iban)});
}

void CompanyService::insertChart(const QList<AccountTemplate> &chart) const
{
    // The account row goes in before its analytics and audit-file code, as both refer to it by its
    // code. An account without an audit-file code simply gets no row in that table.
    for (const AccountTemplate &account : chart) {
        db_.exec(QStringLiteral("INSERT INTO accounts (code, parent_code, name, kind, analytics) VALUES (?, ?, ?, ?, ?)"),
                 {account.code, textOrNull(account.parent), account.name, account.kind, textOrNull(account.analytics)});
        AnalyticsService::seedFromDescription(db_, account.code, account.analytics);
        if (!account.saft.isEmpty())
            db_.exec(QStringLiteral("INSERT INTO saft_accounts (account_code, saft_code) VALUES (?, ?)"),
                     {account.code, account.saft});
    }
}

QList<AccountTemplate> CompanyService::loadChart(const QString &path)
{
    const QJsonArray accounts = readJson(path).value(QLatin1String("accounts")).toArray();
    QList<AccountTemplate> chart;
    chart.reserve(accounts.size());
    for (const QJsonValue &value : accounts) {
        const QJsonObject o = value.toObject();
        AccountTemplate account{o.value(QLatin1String("code")).toString(), o.value(QLatin1String("name")).toString(),
                                o.value(QLatin1String("kind")).toString(), o.value(QLatin1String("parent")).toString(),
                                o.value(QLatin1String("analytics")).toString(),
                                o.value(QLatin1String("saft")).toString()};
        // An account without a stated parent is placed under its first digit: "304" goes under
        // "3", and "4531" under "4" unless the file names a closer parent. A one-character code is
        // itself a top level and keeps an empty parent.
        if (account.parent.isEmpty() && account.code.size() > 1)
            account.parent = account.code.left(1);
        chart.append(account);
    }
    return chart;
}

QString CompanyService::firstUserRefusal(const QString &user)
{
    const QString fullName = user.trimmed();
    // An empty name is accepted, because create() then adds no user at all. Otherwise the login is
    // derived first and judged together with the full name.
    return fullName.isEmpty() ? QString() : UserService::nameRefusal(loginOf(fullName), fullName);
}

OpResult CompanyService::create(const CompanyInfo &company, const QString &chartPath, int year,
                                const QString &user) const
{
    return transact(db_, [&]() -> OpResult {
        if (isInitialized())
            return fail(QStringLiteral("Файлът вече съдържа фирма."));
        if (company.name.trimmed().isEmpty())
            return fail(QStringLiteral("Въведете наименование на фирмата."));
        if (const QString refusal = firstUserRefusal(user); !refusal.isEmpty())
            return fail(refusal);
        // The chart is read before the first insert, so a missing or damaged file stops the
        // creation while nothing has been written yet.
        const QList<AccountTemplate> chart = loadChart(chartPath);

        insertCompany(company);
        insertChart(chart);
        // A separate pass, so that the whole chart is already in the table when the first account
        // is mapped.
        for (const AccountTemplate &account : chart)
            StatementForms::mapDeferredTax(db_, user, account.code);
        // The audit file's address of the company, from the address given for it.
        const SaftSettings place = SaftService::addressParts(company.address);
        // Only the address parts that were recognised are saved; an empty one leaves its setting
        // absent instead of storing a blank.
        for (const auto &[key, value] : {std::pair{QStringLiteral("saft.city"), place.city},
                                         std::pair{QStringLiteral("saft.postcode"), place.postcode},
                                         std::pair{QStringLiteral("saft.street"), place.street},
                                         std::pair{QStringLiteral("saft.number"), place.number}}) {
            if (!value.isEmpty())
                setSetting(db_, key, value);
        }
        CashAccountService::seedDefaults(db_, company.iban);
        PeriodService(db_, user).ensureYear(year);
        PostingRuleService::insertDefaults(db_);
        // The name is trimmed as in firstUserRefusal(), so the login inserted here is the one it
        // examined. The first user becomes chief accountant; with an empty name the company is
        // created without a user.
        const QString fullName = user.trimmed();
        if (!fullName.isEmpty())
            db_.exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES (?, ?, 'chief_accountant')"),
                     {loginOf(fullName), fullName});
        writeAudit(db_, user, QStringLiteral("Създадена фирма %1").arg(company.name), QStringLiteral("company"));
        return {};
    });
}

} // namespace tuvel
