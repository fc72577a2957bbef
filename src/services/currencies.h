#pragma once

// Foreign currencies: the nomenclature, the rates by date, the fixed rate of the lev, the second currency of the
// reports, the accounts of exchange differences, payments of open items in a currency and the revaluation of
// currency positions. The books are in euro; a rate is how many units of the currency make 1 EUR.

#include "core/database.h"
#include "core/money.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace tuvel {

struct CashAccount;
struct Document;

// One currency of the nomenclature; never the euro.
struct Currency {
    QString code;
    QString name;
    bool active = true;
};

// The rate in force on a day: units of the currency for 1 EUR in millionths, the date of the stored rate that
// was found (the day asked for, for the euro and the lev) and where it came from (ratesource::).
struct CurrencyRate {
    Decimal rate;
    QDate date;
    QString source;
};

// One currency position at a date: an open receivable or payable in a currency, or a bank account or cash
// register in a currency.
struct FxPosition {
    QString kind;      // "receivable", "payable" or "cash"
    QString key;       // the open item's key; empty for an account
    qint64 partnerId = 0;
    QString account;   // the account the item stands on (411, 401 or a sub-account), or the cash position's own
    QString label;
    QString currency;
    Money fxAmount;    // cents of the currency
    Money bookEur;     // euro value in the books
    std::optional<CurrencyRate> rate;
    Money currentEur;  // euro value at the rate; 0 without a rate
    // Why the position is not revalued, empty when it is: an account whose opening was typed in euro holds an
    // amount in the currency nobody knows. Its current value is then its book value, so that no difference is
    // worked out.
    QString unrevalued;
};

class CurrencyService {
public:
    explicit CurrencyService(const Database &db, QString user = {});

    // The lev's fixed rate: 1.95583 leva for 1 EUR.
    static constexpr qint64 LevMicros = 1'955'830;

    // All currencies, or the active ones, by code.
    QList<Currency> currencies(bool activeOnly) const;
    // Adds a currency or changes the name and active flag of an existing one.
    OpResult saveCurrency(const Currency &currency) const;

    // The rate in force on the date: the euro 1 and the lev 1.95583 on any day; any other currency the stored
    // rate of the latest day on or before the date (a day without its own rate keeps the last earlier one);
    // empty when the currency has no rate on or before the date. The code is compared exactly.
    std::optional<CurrencyRate> rate(const QString &currency, const QDate &date) const;
    // Stores a rate entered by hand, replacing any rate of that currency and day.
    OpResult setRate(const QString &currency, const QDate &date, Decimal rate) const;

    // The setting "report.currency2"; "BGN" when it is empty or missing.
    QString reportCurrency() const;
    OpResult setReportCurrency(const QString &code) const;

    // The accounts of positive and of negative exchange differences ("724" and "624" when unset).
    QString gainAccount() const;
    QString lossAccount() const;
    OpResult setAccounts(const QString &gain, const QString &loss) const;
    // Adds the two difference accounts to the chart when no account has their code; no transaction of its own.
    OpResult ensureDifferenceAccounts() const;

    // The posted balance of a ledger account in a currency up to the date, in cents of the currency (debit
    // positive).
    Money fxBalance(const QString &account, const QString &currency, const QDate &date) const;

    // Pays part or all of an open item in a currency through a bank account or cash register: one document at the
    // payment's euro value, the settlement in euro and in the currency, and the exchange difference against the
    // euro value at which the paid part was carried. A given euro amount (as the statement shows it) fixes the rate.
    OpResult pay(const QString &itemKey, const QDate &date, qint64 accountId, Money amount, Decimal rate, bool post,
                 std::optional<Money> euroAmount) const;

    // Open items in a currency dated on or before the date as they stood at its end (a payment reversed after it
    // still took its part, an item reversed by a storno after it stood open; one credited whole since, or closed
    // since with a difference of the day, is left out), then the bank accounts and cash registers in a currency,
    // inactive ones too, each with its euro value in the books and at the latest rate on or before the date.
    QList<FxPosition> positions(const QDate &date) const;
    // Books the differences of every position at the date in one internal document and records, per open item,
    // the change of its euro value; the result carries the document's id. A position that is not revalued is left
    // out; with nothing else to book the refusal names it. Refused, before anything is written, when a position
    // revalued has no rate on or before the date, or on a month's last day no closing rate (see rateRefusal), while
    // a bank or cash position misses its balance of the year before (see uncarriedRefusal), and while an item is
    // changed after the date (see changedAfter). Posted, the difference of an item reversed by a storno after the
    // date is taken back on the storno's day by a document of its own.
    OpResult revalue(const QDate &date, bool post) const;
    // Why no revaluation can be made as of the date: a payment, set-off, write-off or note dated after it, of an item
    // in a currency that stood open on the day away from the day's rate, whose difference of the day it would leave
    // out. Empty when none is: an item at the day's rate on the day wants nothing of the revaluation.
    QString changedAfter(const QDate &date) const;
    // The day of the closing rate as of the date: the latest day on or before it that the central bank publishes
    // rates (its rate stands for the weekends and holidays after it).
    static QDate closingRateDay(const QDate &date);
    // Whether the position has the rate a revaluation as of the date takes: on a month's last day, a rate of the
    // closing rate's day or later; on another day, any rate.
    static bool hasClosingRate(const FxPosition &position, const QDate &date);
    // On a month's last day, the currencies of the positions revalued whose latest rate is older than the closing
    // rate's day, as "USD: последният курс е от 20.03.2026", and beside them those without any rate, as "GBP: няма
    // курс", in the order of their codes joined by "; ". Empty when no rate is older than the closing rate's day.
    static QString staleClosingRates(const QList<FxPosition> &positions, const QDate &date);
    // Why the positions cannot be revalued as of the date for a rate: the currencies without their closing rate
    // (see staleClosingRates), or else the first currency without any rate on or before it; empty when every
    // position revalued has its rate.
    static QString rateRefusal(const QList<FxPosition> &positions, const QDate &date);
    // Why the positions cannot be revalued as of the date for the year's openings: a bank account or cash register
    // revalued whose euro value is read from the date's year while its balance of the year before was never carried
    // into it (ClosingService::uncarriedBalance), against its amount in the currency over all years. Empty when none.
    QString uncarriedRefusal(const QList<FxPosition> &positions, const QDate &date) const;
    // The same for one position: empty but for a bank account or cash register revalued whose balance of the year
    // before the date's was never carried.
    QString uncarried(const FxPosition &position, const QDate &date) const;
    // A memorial order the revaluation made, or a take-back of one: by its record, never by its basis.
    bool isRevaluation(const Document &doc) const;
    // The basis of the revaluation's order as of the date.
    static QString revaluationBasis(const QDate &date);
    // The basis's words before the day: a revaluation of bank and cash alone is known by them.
    static QString revaluationBasisPrefix();
    // The basis's words of the document that takes back, on a storno's day, what a revaluation as of an earlier day
    // gave the item the storno reverses; it is posted with the revaluation, and no revaluation of its own day.
    static QString takeBackPrefix();

    // The first document that moves the cash account without an amount in its currency by the date and stands, other
    // than a revaluation and an exchange difference, as "type № number от date"; empty when none does.
    QString euroLineOn(const CashAccount &account, const QDate &date) const;

private:
    const Database &db_;
    QString user_;
};

} // namespace tuvel
