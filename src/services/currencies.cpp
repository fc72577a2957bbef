/*
 * Keeps the list of currencies, their rates by day and the settings for the second report currency
 * and the exchange difference accounts, and sums ledger balances in a currency. Each change a user
 * makes here runs inside transact in the same order: right, input checks, write, audit entry.
 * Lookups check no right. The euro and the lev get their rates from code and other currencies from
 * the exchange_rates table, which is why the checks on input treat those two apart.
 */
#include "services/currencies.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/cashsets.h"
#include "core/datetext.h"
#include "core/document.h"
#include "core/ledgersets.h"
#include "core/textbound.h"
#include "services/chart.h"
#include "services/settingvalues.h"
#include "services/support.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace tuvel {

namespace {

const QString NomRight = rights::NomManage;
const QString SettingsRight = rights::AdminSettings;
// These keys name stored settings. Under a changed key the saved choice would no longer be found
// and the default would apply.
const QString GainKey = QStringLiteral("fx.gain_account");
const QString LossKey = QStringLiteral("fx.loss_account");
const QString ReportKey = QStringLiteral("report.currency2");

// An empty stored value counts as missing, so a setting read through here cannot be used to mean
// "none".
QString settingOr(const Database &db, const QString &key, const QString &fallback)
{
    const QString value = setting(db, key);
    return value.isEmpty() ? fallback : value;
}

bool postable(const Database &db, const QString &code)
{
    return accountExists(db, code, AccountScope::Postable);
}

} // namespace

CurrencyService::CurrencyService(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

QList<Currency> CurrencyService::currencies(bool activeOnly) const
{
    // One statement serves both cases: a bound 0 makes the condition true for every row, a bound 1
    // leaves only the active ones.
    QSqlQuery q = db_.exec(QStringLiteral("SELECT code, name, active FROM currencies WHERE ? = 0 OR active = 1 "
                                          "ORDER BY code"),
                           {activeOnly ? 1 : 0});
    QList<Currency> list;
    while (q.next())
        list << Currency{q.value(0).toString(), q.value(1).toString(), q.value(2).toInt() == 1};
    return list;
}

// The code is the key, so saving under a different code adds another currency rather than renaming
// the old one. Input is normalised first: " usd " is saved as "USD".
OpResult CurrencyService::saveCurrency(const Currency &currency) const
{
    static const QRegularExpression codeRx(QStringLiteral("^[A-Z]{3}$"));
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, NomRight);
        if (!denial.isEmpty())
            return fail(denial);
        const QString code = currency.code.trimmed().toUpper();
        if (!codeRx.match(code).hasMatch())
            return fail(QStringLiteral("Кодът на валутата е от три латински букви, например USD."));
        // The lev is not refused here: it may stand in the list, though its rate stays the fixed
        // one.
        if (code == QLatin1String("EUR"))
            return fail(QStringLiteral("Еврото е валутата на счетоводството и не се добавя."));
        const QString name = currency.name.simplified();
        const QString tooLong = textBoundRefusal(QStringLiteral("Наименованието на валутата"), name, textbound::Short);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (name.isEmpty())
            return fail(QStringLiteral("Въведете наименование на валутата."));

        // Read before the write, since afterwards the row exists either way and the audit text
        // could not tell an addition from a change.
        const bool exists =
            db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM currencies WHERE code = ?)"), {code}).toBool();
        db_.exec(QStringLiteral("INSERT INTO currencies (code, name, active) VALUES (?, ?, ?) "
                                "ON CONFLICT (code) DO UPDATE SET name = excluded.name, active = excluded.active"),
                 {code, name, currency.active ? 1 : 0});
        writeAudit(db_, user_,
                   (exists ? QStringLiteral("Променена валута %1") : QStringLiteral("Добавена валута %1")).arg(code),
                   QStringLiteral("currency"));
        return {};
    });
}

// Looks backwards only. With rates stored for 10.03 and 20.03, the 15th gets the rate of the 10th,
// the 20th its own, and the 5th none. The active flag is not consulted, so documents in a currency
// since switched off still find their rate.
std::optional<CurrencyRate> CurrencyService::rate(const QString &currency, const QDate &date) const
{
    // An empty code is taken as the euro. Rates are in millionths, so 1'000'000 is exactly 1.
    if (currency.isEmpty() || currency == QLatin1String("EUR"))
        return CurrencyRate{Decimal{1'000'000}, date, ratesource::Euro};
    if (currency == QLatin1String("BGN"))
        return CurrencyRate{Decimal{LevMicros}, date, ratesource::Fixed};
    // The comparison and the order rely on ISO dates, which sort as text in the order of the
    // calendar.
    QSqlQuery q = db_.exec(QStringLiteral("SELECT rate_micros, rate_date, source FROM exchange_rates "
                                          "WHERE currency = ? AND rate_date <= ? ORDER BY rate_date DESC LIMIT 1"),
                           {currency, isoDate(date)});
    // No rate is reported as empty rather than as zero, so a caller has to handle it before
    // dividing.
    if (!q.next())
        return std::nullopt;
    return CurrencyRate{Decimal{q.value(0).toLongLong()}, fromIsoDate(q.value(1).toString()), q.value(2).toString()};
}

OpResult CurrencyService::setRate(const QString &currency, const QDate &date, Decimal rate) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, NomRight);
        if (!denial.isEmpty())
            return fail(denial);
        // This also turns away the euro, which saveCurrency never adds. An inactive currency is
        // accepted, because only its presence in the list is asked.
        if (!db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM currencies WHERE code = ?)"), {currency}).toBool())
            return fail(QStringLiteral("Изберете валута от номенклатурата."));
        // The lev is at its fixed rate; a rate typed for it would be kept and never read.
        if (currency == QLatin1String("BGN"))
            return fail(QStringLiteral("Левът е по фиксирания курс 1,95583 за 1 EUR; курс за него не се въвежда."));
        if (!date.isValid())
            return fail(QStringLiteral("Въведете датата на курса."));
        // Converting to euro divides by this number, so zero cannot be stored.
        if (rate.micros <= 0)
            return fail(QStringLiteral("Курсът е колко единици от валутата са 1 EUR и е по-голям от нула."));
        // A rate already held for the same day and currency is overwritten whatever its source,
        // and the new row is marked as entered by hand.
        db_.exec(QStringLiteral("INSERT OR REPLACE INTO exchange_rates (rate_date, currency, rate_micros, source) "
                                "VALUES (?, ?, ?, ?)"),
                 {isoDate(date), currency, rate.micros, ratesource::Manual});
        writeAudit(db_, user_,
                   QStringLiteral("Въведен курс на %1 за %2: %3")
                       .arg(currency, dateText(date), rate.toString()),
                   QStringLiteral("exchange_rates"));
        return {};
    });
}

QString CurrencyService::reportCurrency() const
{
    return settingOr(db_, ReportKey, QStringLiteral("BGN"));
}

OpResult CurrencyService::setReportCurrency(const QString &code) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, SettingsRight);
        if (!denial.isEmpty())
            return fail(denial);
        // The lev needs no row in the list because rate() knows its fixed rate. Any other currency
        // must be active at the moment it is chosen; the reader does not check that again.
        if (code != QLatin1String("BGN")
            && !db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM currencies WHERE code = ? AND active = 1)"),
                           {code})
                    .toBool())
            return fail(QStringLiteral("Изберете лев или валута от номенклатурата."));
        setSetting(db_, ReportKey, code);
        writeAudit(db_, user_, QStringLiteral("Втора валута на справките: %1").arg(code), QStringLiteral("settings"));
        return {};
    });
}

// Returns a code only. The default may not be in the chart yet; ensureDifferenceAccounts() adds
// it.
QString CurrencyService::gainAccount() const
{
    return settingOr(db_, GainKey, QStringLiteral("724"));
}

QString CurrencyService::lossAccount() const
{
    return settingOr(db_, LossKey, QStringLiteral("624"));
}

OpResult CurrencyService::setAccounts(const QString &gain, const QString &loss) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, SettingsRight);
        if (!denial.isEmpty())
            return fail(denial);
        // Both codes are checked before either is written, so a refusal leaves the earlier pair
        // whole. The accounts must already be in the chart, even when they are the default ones.
        if (gain == loss || !postable(db_, gain) || !postable(db_, loss))
            return fail(QStringLiteral("Изберете две различни сметки, по които се осчетоводява: за положителните и "
                                       "за отрицателните курсови разлики."));
        setSetting(db_, GainKey, gain);
        setSetting(db_, LossKey, loss);
        writeAudit(db_, user_, QStringLiteral("Сметки за курсови разлики: %1 и %2").arg(gain, loss),
                   QStringLiteral("settings"));
        return {};
    });
}

// Takes the codes from the settings at the moment of the call, while names and kinds are fixed
// here. When the second account fails, the first has already been saved, so a caller that wants
// both or neither must hold the transaction.
OpResult CurrencyService::ensureDifferenceAccounts() const
{
    const struct {
        QString code;
        QString name;
        QString kind;
    } wanted[] = {
        {gainAccount(), QStringLiteral("Приходи от валутни операции"), acckind::Income},
        {lossAccount(), QStringLiteral("Разходи по валутни операции"), acckind::Expense},
    };
    for (const auto &account : wanted) {
        // Any account with the code is enough, even one that cannot be posted to. It is left as it
        // stands, so a changed name survives and a repeated call adds nothing.
        if (accountExists(db_, account.code, AccountScope::Any))
            continue;
        AccountInput input;
        input.code = account.code;
        input.name = account.name;
        input.kind = account.kind;
        const OpResult r = ChartService{db_, access::System}.save(input, true);
        if (!r.ok())
            return r;
    }
    return {};
}

Money CurrencyService::fxBalance(const QString &account, const QString &currency, const QDate &date) const
{
    // The values are bound by position, and the account of the CASE comes first, ahead of the date
    // and the currency.
    return Money{db_.scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN debit_code = ? THEN fx_amount_cents "
                                           "ELSE -fx_amount_cents END), 0) FROM ledger_lines "
                                           "WHERE doc_date <= ? AND currency = ? AND (debit_code = ? OR credit_code = ?)"),
                            {account, isoDate(date), currency, account, account})
                     .toLongLong()};
}

} // namespace tuvel
