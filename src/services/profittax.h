#pragma once

// Corporate profit tax: the tax result of a year and its accrual, the advance payments, the tax on expenses and the
// tax withheld at source.

#include "core/database.h"
#include "core/money.h"
#include "core/taxsets.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace tuvel {

// What a derived row of the tax result comes from.
enum class TaxSource { Stored, Plan, Receivables, AssetImpairment, AssetRevaluation, Stock };
// As the worksheet names it ("амортизационен план"); empty for a stored row.
QString taxSourceTitle(TaxSource source);

// What turns the accounting result into the tax result: stored by the user, or derived from the fixed assets.
struct TaxAdjustment {
    qint64 id = 0;
    int year = 0;
    bool increase = true;
    QString kind = taxadjust::Permanent; // one of taxadjust::all()
    QString title;
    QString basis;
    Money amount;
    int lossYear = 0;             // of a loss carried forward: the year it arose
    bool automatic = false;             // derived from the books; never stored
    TaxSource source = TaxSource::Stored; // of a derived row: what it comes from
};

struct ProfitTaxComputation {
    int year = 0;
    Money accountingResult;
    QList<TaxAdjustment> adjustments; // derived rows first (assets, receivables), then the stored ones
    Money increases;                  // loss rows excluded
    Money decreases;
    Money resultBeforeLoss;
    Money lossDeducted;
    Money taxResult; // profit above zero, loss at or below
    Decimal rate;    // valid on 31 December
    Money tax;
    // Net tax already posted for the year, by the accruals and by hand on their expense account against their payable
    // (on 691, or on another but one named as of deferred taxes alone).
    Money posted;
    Money outside;      // net on 691 beside that, the tax on expenses and a close into 12x: read by no figure
    // The accounts but 691 that the income statement puts on its profit-tax row, each with its net debit of the
    // year beside the accruals and the tax by hand against their payable, by code: left out of the accounting result,
    // as a deferred tax is.
    QList<QPair<QString, Money>> taxRowAccounts;
    Money temporaryNet; // increases positive, decreases negative
    Money deferredTax;
    // A stored row that looks like a derived row of the assets' impairments and revaluations keyed by hand, each
    // told in Bulgarian: both count, and the user removes one.
    QStringList repeated;
    // The write-downs of stock whose part of the goods gone the year could not take off, each told in Bulgarian.
    QStringList unsettledStock;
};

struct AdvancePayment {
    QString label; // "01" to "12", or "Q1" to "Q3"
    QDate due;     // moved to the next working day
    Money amount;
};

struct AdvancePlan {
    int year = 0;
    QString kind = taxadvance::None; // taxadvance::None, Quarterly or Monthly
    bool chosen = false;             // the company chose the kind
    std::optional<Money> priorSales;       // net sales of the year two before
    Money forecast;
    Money noneThreshold;
    Money monthlyThreshold;
    bool voluntary = false; // quarterly although the thresholds give none
    QList<AdvancePayment> payments;

    Money total() const;
    // The base for interest on advances planned too low; never negative.
    Money interestBase(const Money &tax) const;
};

// One kind's tax on expenses for a year.
struct ExpenseTaxLine {
    QString kind; // one of taxexpense::all()
    Money expenses;
    Decimal rate;
    Money tax;
};

// One income with tax withheld at source.
struct Withholding {
    qint64 id = 0;
    QDate payDate;
    qint64 partnerId = 0;
    QString partnerName;
    QString kind = withholdkind::Other; // withholdkind
    QString description;
    Money gross;
    Decimal rate; // percent; 0 or less in an input: the legal rate
    Money tax;
    qint64 documentId = 0;
};

class ProfitTaxService {
public:
    ProfitTaxService(const Database &db, QString user);

    // Throws DbError (a missing rate, a storage failure).
    // `payable` and `expense`: the accounts of an accrual about to be booked, counted beside those of the year's
    // accruals.
    ProfitTaxComputation compute(int year, const QString &payable = {}, const QString &expense = {}) const;
    Money accountingResult(int year) const;
    // The stored rows of the year: increases first, each direction in the order entered.
    QList<TaxAdjustment> adjustments(int year) const;
    // Adds (id below 1) or changes an adjustment; result id the row's.
    OpResult saveAdjustment(const TaxAdjustment &adjustment) const;
    OpResult removeAdjustment(qint64 id) const;
    // Saves a memorial order bringing the posted tax of the year to the computed one.
    OpResult accrue(int year, const QString &expenseAccount, const QString &payableAccount, bool post) const;

    // Throws DbError when a threshold or the rate is missing.
    AdvancePlan advances(int year) const;
    // Absent prior sales: the ledger decides.
    OpResult setForecast(int year, const Money &forecast, std::optional<Money> priorSales, const QString &kind) const;

    // (account code, kind), by code.
    QList<QPair<QString, QString>> expenseAccounts() const;
    // An empty kind clears the mark.
    OpResult setExpenseAccount(const QString &code, const QString &kind) const;
    // At most one line per kind, in kind order; throws DbError when a needed rate is missing.
    QList<ExpenseTaxLine> expenseTax(int year) const;
    OpResult accrueExpenseTax(int year, const QString &expenseAccount, const QString &payableAccount, bool post) const;

    // The incomes of a quarter (1 to 4), or of the whole year for 0 or less, whose memorial orders are posted in it
    // and not reversed by its end: their date, partner, gross and tax as those orders stand. An order of an earlier
    // period stornoed in this one is a row of its storno: the storno's date and id, the gross and the tax negated.
    QList<Withholding> withholdings(int year, int quarter) const;
    OpResult withhold(const Withholding &income, const QString &expenseAccount, const QString &payableAccount,
                      const QString &taxAccount, bool post) const;
    // The last day of the month after the quarter, moved to the next working day.
    QDate withholdingDue(int year, int quarter) const;

    // How a corporate tax document is known: its basis begins with `basisStart`, each of its lines carries the note
    // of an accrual or of a reduction. The income statement puts the tax on its own line by them.
    static const QString &basisStart();
    static const QString &accruedNote();
    static const QString &reducedNote();

    // ---- The accounts the accrual forms offer

    // The payable the profit tax is accrued to when no accrual chose one.
    static const QString &payableAccount();

    // The accounts (debit, credit) of the latest accrual line, by date and then entry, of a posted document that
    // stands, whose basis is LIKE the pattern, dated no later than the end of `year` (the year's own or an earlier
    // year's): a line of the profit tax's accrual note or debiting a cost (class 6) against a settlement (class 4),
    // reductions and payments left out; empty texts without one.
    std::pair<QString, QString> lastAccrualAccounts(const QString &basisPattern, int year) const;

private:
    const Database &db_;
    QString user_;
};

} // namespace tuvel
