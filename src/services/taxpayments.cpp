// The profit tax service's advance payments, tax on expenses and tax withheld at source.

#include "profittax.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/holidays.h"
#include "core/reversals.h"
#include "core/taxsets.h"
#include "services/legalparams.h"
#include "services/profittaxparts.h"
#include "services/statementforms.h"
#include "support.h"

#include <tuple>

namespace tuvel {

using namespace profittax;

namespace {

// The line "Нетни приходи от продажби" of the income statement.
const QString NetSalesLine = QStringLiteral("15100");

// The text has to begin with ExpenseBasisStart: accrueExpenseTax() hands that same start to
// taxLines() to find the tax already accrued for the year. With another beginning, the next run
// would no longer find its own earlier entries.
const QString ExpenseBasis = ExpenseBasisStart + QStringLiteral("%1 г. (ЗКПО, чл. 204)");

// An amount parameter (millionths of a euro) in cents.
Money amountParam(const Database &db, const QString &key, const QDate &date)
{
    // One euro is 1,000,000 micros and 100 cents, hence the divisor 10,000: 1,500,000 micros
    // become 150 cents.
    return Money{roundedDivide(legal::decimal(db, key, date).micros, 10000)};
}

// Both limits are exclusive: sales exactly equal to the lower one still mean no advance payments,
// and sales exactly equal to the upper one still mean quarterly ones. Unknown sales count as below
// both.
QString thresholdKind(const std::optional<Money> &sales, Money none, Money monthly)
{
    if (!sales || !(none < *sales))
        return taxadvance::None;
    return monthly < *sales ? taxadvance::Monthly : taxadvance::Quarterly;
}

// The instalments of a plan with payments, their due dates moved to the next working day.
QList<AdvancePayment> instalments(const Database &db, int year, bool monthly, Money annual)
{
    // One set of additional non-working days, read for 1 January, serves the due dates of the
    // whole year.
    const QSet<QDate> extra = LegalParamService{db, QString()}.extraNonWorking(QDate(year, 1, 1));
    QList<AdvancePayment> list;
    if (monthly) {
        // Each instalment is rounded by itself and no remainder is carried to the last, so the
        // plan's sum may differ from the annual tax by some cents: 1000.00 gives twelve times
        // 83.33, which is 999.96.
        const Money each{roundedDivide(annual.cents, 12)};
        for (int m = 1; m <= 12; ++m) {
            // January, February and March share the due date 15 April, December falls due on the
            // 1st, and the other months on their own 15th.
            const QDate due = m <= 3 ? QDate(year, 4, 15) : m == 12 ? QDate(year, 12, 1) : QDate(year, m, 15);
            // The period is "01" to "12", with a leading zero, where the quarterly plan below has
            // "Q1" to "Q3".
            list << AdvancePayment{QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')), holidays::deadline(due, extra),
                                   each};
        }
        return list;
    }
    // Only three instalments of a quarter each are made, so a quarterly plan adds up to three
    // quarters of the annual tax. AdvancePlan::interestBase() relies on this when it compares the
    // plan with three quarters of the actual tax.
    const Money each{roundedDivide(annual.cents, 4)};
    const QDate dues[] = {QDate(year, 4, 15), QDate(year, 7, 15), QDate(year, 12, 1)};
    for (int q = 0; q < 3; ++q)
        list << AdvancePayment{QStringLiteral("Q%1").arg(q + 1), holidays::deadline(dues[q], extra), each};
    return list;
}

// The gross income and the tax withheld of a memorial order as its lines stand. The income is credited to the
// recipient's payable and the tax taken from that payable to the budget: the payable is the account both credited
// and debited there that keeps the most, else (no tax withheld) the account credited the most; the tax is what goes
// from it to the account of the first line that takes it to an account other than cash or a bank (class 5), not what
// is paid out of it.
std::pair<Money, Money> withheldBy(const Database &db, qint64 documentId)
{
    struct Line {
        QString debit;
        QString credit;
        qint64 cents = 0;
    };
    QList<Line> lines;
    // The order by line number matters: the first suitable line decides the budget account below,
    // and an equal balance leaves the earlier account as the payable.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT debit_code, credit_code, amount_cents FROM entries WHERE document_id = ? ORDER BY line_no"),
        {documentId});
    while (q.next())
        lines << Line{q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong()};
    const auto credited = [&](const QString &code) {
        qint64 sum = 0;
        for (const Line &l : lines)
            sum += l.credit == code ? l.cents : 0;
        return sum;
    };
    const auto debited = [&](const QString &code) {
        qint64 sum = 0;
        for (const Line &l : lines)
            sum += l.debit == code ? l.cents : 0;
        return sum;
    };
    QString payable;
    bool takenFrom = false;
    qint64 kept = 0;
    for (const Line &l : lines) {
        const qint64 out = debited(l.credit);
        const qint64 left = credited(l.credit) - out;
        // An account that is also debited displaces one that is not, whatever their amounts;
        // between two of the same standing the larger remainder wins. Take a line debiting E and
        // crediting P with 1000.00, and one debiting P and crediting T with 50.00. P is credited
        // 1000.00 and debited 50.00, so it is taken with 950.00 left; T is never debited and
        // cannot replace it.
        if (payable.isEmpty() || (out != 0 && !takenFrom) || ((out != 0) == takenFrom && left > kept)) {
            payable = l.credit;
            takenFrom = out != 0;
            kept = left;
        }
    }
    QString budget;
    qint64 tax = 0;
    for (const Line &l : lines) {
        if (l.debit != payable)
            continue;
        // The budget account is fixed once, by the first debit of the payable whose credit is
        // outside class 5. Later lines add to the tax only if they credit that same account, so a
        // payment from the bank to the recipient is left out wherever it stands.
        if (budget.isEmpty() && !l.credit.startsWith(QLatin1Char('5')))
            budget = l.credit;
        tax += l.credit == budget ? l.cents : 0;
    }
    // The gross is everything credited to the payable, before the tax or any payment is taken from
    // it. A document without lines gives zero for both amounts.
    return {Money{credited(payable)}, Money{tax}};
}

} // namespace

Money AdvancePlan::total() const
{
    Money sum;
    for (const AdvancePayment &p : payments)
        sum += p.amount;
    return sum;
}

// Raises the planned instalments by a quarter and returns what the tax due still exceeds them by.
// For a quarterly plan of 500.00 and an actual tax of 1000.00, the raised plan is 625.00, the part
// due in advance is 750.00 and the base is 125.00. With 600.00 planned, both sides are 750.00 and
// the base is zero.
Money AdvancePlan::interestBase(const Money &tax) const
{
    // A plan without advance payments, or one kept voluntarily, has no base however low its
    // forecast was.
    if (kind == taxadvance::None || voluntary)
        return {};
    const Money planned = total();
    const Money raised = planned + Money{roundedDivide(planned.cents, 4)};
    // The twelve monthly instalments cover the whole tax, the three quarterly ones three quarters
    // of it, so the tax is cut to the same share before the comparison.
    const Money due = kind == taxadvance::Monthly ? tax : Money{roundedDivide(3 * tax.cents, 4)};
    return raised < due ? due - raised : Money{};
}

// Builds the plan from the saved row of the year, if there is one, and fills the gaps itself:
// prior sales from the income statement, the kind from the thresholds. Without a row the forecast
// stays zero, so there are no payments, but the thresholds and the kind are still set for the
// caller.
AdvancePlan ProfitTaxService::advances(int year) const
{
    AdvancePlan plan;
    plan.year = year;
    QString stored = taxadvance::Auto;
    QSqlQuery q = db_.exec(
        QStringLiteral("SELECT forecast_cents, prior_sales_cents, kind FROM tax_advances WHERE year = ?"), {year});
    if (q.next()) {
        plan.forecast = Money{q.value(0).toLongLong()};
        // NULL means the sales were not entered and lets the income statement supply them below; a
        // stored zero is an entered figure and is kept.
        if (!q.isNull(1))
            plan.priorSales = Money{q.value(1).toLongLong()};
        stored = q.value(2).toString();
    }
    if (!plan.priorSales) {
        // The net sales of the income statement: the cost of what was sold is no less revenue there.
        const int prior = year - 2;
        const Money sales = StatementForms{db_, QString()}
                                .incomeStatement(ReportRange{QDate(prior, 1, 1), QDate(prior, 12, 31)})
                                .amount(NetSalesLine);
        // A statement without net sales leaves the figure unset rather than zero; thresholdKind()
        // gives no advance payments in both cases.
        if (sales.cents != 0)
            plan.priorSales = sales;
    }
    const QDate january(year, 1, 1);
    plan.noneThreshold = amountParam(db_, QStringLiteral("corp.advance_none"), january);
    plan.monthlyThreshold = amountParam(db_, QStringLiteral("corp.advance_monthly"), january);
    const QString byThresholds = thresholdKind(plan.priorSales, plan.noneThreshold, plan.monthlyThreshold);
    // Any stored kind other than Auto overrides the thresholds, and the plan counts as chosen even
    // where both agree.
    plan.chosen = stored != taxadvance::Auto;
    plan.kind = plan.chosen ? stored : byThresholds;
    // Quarterly payments where the thresholds ask for none are voluntary, and interestBase() then
    // returns zero.
    plan.voluntary = plan.kind == taxadvance::Quarterly && byThresholds == taxadvance::None;
    if (plan.kind == taxadvance::None || plan.forecast.cents == 0)
        return plan;
    // The rate, like the thresholds, is the one in force on 1 January of the year.
    const Money annual = plan.forecast.percent(legal::decimal(db_, QStringLiteral("corp.rate"), january));
    plan.payments = instalments(db_, year, plan.kind == taxadvance::Monthly, annual);
    return plan;
}

OpResult ProfitTaxService::setForecast(int year, const Money &forecast, std::optional<Money> priorSales,
                                       const QString &kind) const
{
    return transact(db_, [&]() -> OpResult {
        const QString refusal = access::denied(db_, user_, CloseRight);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (forecast.cents < 0 || (priorSales && priorSales->cents < 0) || !taxadvance::all().contains(kind))
            return fail(QStringLiteral("Въведете прогнозната данъчна печалба и нетните приходи като неотрицателни суми."));
        // There is one row per year, and saving again replaces all three values. Sales left out
        // are written as NULL, so they clear a figure entered earlier and advances() goes back to
        // the income statement.
        db_.exec(QStringLiteral("INSERT INTO tax_advances (year, forecast_cents, prior_sales_cents, kind) VALUES (?, ?, ?, ?) "
                                "ON CONFLICT (year) DO UPDATE SET forecast_cents = excluded.forecast_cents, "
                                "prior_sales_cents = excluded.prior_sales_cents, kind = excluded.kind"),
                 {year, forecast.cents, priorSales ? QVariant(priorSales->cents) : QVariant(QMetaType(QMetaType::LongLong)),
                  kind});
        writeAudit(db_, user_, QStringLiteral("Прогнозна данъчна печалба за %1 г.: %2").arg(year).arg(forecast.toString()),
                   QStringLiteral("tax_advances"));
        return {};
    });
}

QList<QPair<QString, QString>> ProfitTaxService::expenseAccounts() const
{
    QList<QPair<QString, QString>> list;
    QSqlQuery q = db_.exec(QStringLiteral("SELECT account_code, kind FROM tax_expense_accounts ORDER BY account_code"));
    while (q.next())
        list << qMakePair(q.value(0).toString(), q.value(1).toString());
    return list;
}

// An empty kind takes the mark off the account. The account is checked for posting only when it is
// being marked, so one that no longer takes entries can still be unmarked.
OpResult ProfitTaxService::setExpenseAccount(const QString &code, const QString &kind) const
{
    return transact(db_, [&]() -> OpResult {
        const QString refusal = access::denied(db_, user_, CloseRight);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (!kind.isEmpty() && (!taxexpense::all().contains(kind) || !postable(db_, code)))
            return fail(QStringLiteral("Изберете сметка, по която се осчетоводява, и вида на разходите по нея."));
        // Deleting first keeps an account to a single kind: choosing another replaces the old one
        // instead of adding a second row, which would tax the same turnover twice.
        db_.exec(QStringLiteral("DELETE FROM tax_expense_accounts WHERE account_code = ?"), {code});
        if (!kind.isEmpty())
            db_.exec(QStringLiteral("INSERT INTO tax_expense_accounts (account_code, kind) VALUES (?, ?)"), {code, kind});
        writeAudit(db_, user_,
                   (kind.isEmpty() ? QStringLiteral("Сметка %1 вече не е с данък върху разходите")
                                   : QStringLiteral("Сметка %1 е с данък върху разходите"))
                       .arg(code),
                   QStringLiteral("tax_expense_account"));
        return {};
    });
}

QList<ExpenseTaxLine> ProfitTaxService::expenseTax(int year) const
{
    QList<ExpenseTaxLine> lines;
    for (const QString &kind : taxexpense::all()) {
        Money expenses;
        for (const auto &[code, marked] : expenseAccounts()) {
            // The turnover of one side less that of the other, so entries on the opposite side
            // lower the expenses of the kind. All accounts marked with the kind are summed before
            // the rate is applied.
            if (marked == kind)
                expenses += turnover(db_, year, code, true) - turnover(db_, year, code, false);
        }
        if (expenses.cents == 0)
            continue;
        const QString key = kind == taxexpense::PersonalUse ? QStringLiteral("corp.expense_tax_personal")
                                                             : QStringLiteral("corp.expense_tax");
        // The rate is the one in force on the last day of the year, the same date the accrual
        // entry bears.
        const Decimal rate = legal::decimal(db_, key, QDate(year, 12, 31));
        // A kind whose net is negative keeps its line, so that the amount can be seen, but carries
        // zero tax and does not reduce the tax of the other kinds.
        lines << ExpenseTaxLine{kind, expenses, rate, expenses.cents > 0 ? expenses.percent(rate) : Money{}};
    }
    return lines;
}

// Accrues only what is missing, so it can be run again after more expenses are entered: with
// 500.00 due and 300.00 found accrued, the new entry is for 200.00.
OpResult ProfitTaxService::accrueExpenseTax(int year, const QString &expenseAccount, const QString &payableAccount,
                                            bool post) const
{
    // One transaction: the tax found not yet accrued stays so until its entry is written.
    return transact(db_, [&]() -> OpResult {
        const QString refusal = access::denied(db_, user_, CloseRight);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (!postable(db_, expenseAccount) || !postable(db_, payableAccount) || expenseAccount == payableAccount)
            return fail(QStringLiteral("Изберете сметка за разхода за данък и различна сметка за задължението към бюджета."));
        Money due;
        for (const ExpenseTaxLine &line : expenseTax(year))
            due += line.tax;
        Money accrued;
        for (const TaxLine &line : taxLines(db_, year, ExpenseBasisStart))
            accrued += line.amount;
        const Money difference = due - accrued;
        // No entry is made for a zero or negative difference, so tax accrued above what is due is
        // not taken back here. The refusal depends on whether any tax is due at all.
        if (difference.cents <= 0) {
            return fail(due.cents != 0
                            ? QStringLiteral("Данъкът върху разходите за %1 г. вече е начислен.").arg(year)
                            : QStringLiteral("За %1 г. няма разходи по сметките, отбелязани за данък върху разходите.")
                                  .arg(year));
        }
        DocumentInput input;
        input.typeCode = doctype::Memorial;
        // Dated the last day of the taxed year, whenever it is run, so that the tax falls in the
        // year of its expenses.
        input.date = QDate(year, 12, 31);
        input.partnerLabel = Internal;
        input.basis = ExpenseBasis.arg(year);
        EntryLine line;
        line.debit = expenseAccount;
        line.credit = payableAccount;
        line.amount = difference;
        line.note = input.basis;
        DocumentService service = documents(db_, user_);
        return service.saveLines(input, {line}, post);
    });
}

QDate ProfitTaxService::withholdingDue(int year, int quarter) const
{
    // The last day of the month after the quarter. Quarter 1 starts from 1 March, goes to 1 May
    // and back a day to 30 April; quarter 4 goes from 1 December to 1 February and ends on 31
    // January of the next year.
    const QDate last = QDate(year, 3 * quarter, 1).addMonths(2).addDays(-1);
    // The non-working days are asked for by the due date and not by the year passed in, because
    // the fourth quarter's date lies in the next year.
    return holidays::deadline(last, LegalParamService{db_, QString()}.extraNonWorking(last));
}

QList<Withholding> ProfitTaxService::withholdings(int year, int quarter) const
{
    QDate from(year, 1, 1);
    QDate to(year, 12, 31);
    // A quarter of zero or less means the whole year. Quarter 2 runs from month 3 * 2 - 2 = 4,
    // that is 1 April, to 30 June.
    if (quarter > 0) {
        from = QDate(year, 3 * quarter - 2, 1);
        to = from.addMonths(3).addDays(-1);
    }
    // The memorial order as it stood at the end of the period decides: a draft withholds nothing yet, a draft
    // corrected before posting withholds what it posted on its own date, and one reversed by then withheld nothing.
    // A storno dated in a later period leaves the order in its own and counts in the storno's, on its date, as the
    // gross and the tax taken back. The register row keeps what the memorial order cannot tell: the kind, the
    // description and the rate.
    QList<Withholding> list;
    // Two groups are joined: orders dated in the period and not reversed by its end, and earlier
    // orders still standing on the day before it but reversed by its end. An order of February
    // with a storno in May is thus listed in the first quarter as withheld and in the second as
    // taken back, while the list of the whole year shows neither. The numbered placeholders let
    // each date be bound once and used in several places.
    QSqlQuery q = db_.exec(
        QStringLiteral("SELECT w.id, d.doc_date, COALESCE(d.partner_id, 0), COALESCE(p.name, ''), w.kind, w.description, "
                       "w.rate_micros, d.id, rv.id, rv.doc_date FROM withholding w JOIN documents d ON d.id = "
                       "w.document_id LEFT JOIN partners p ON p.id = d.partner_id LEFT JOIN documents rv ON rv.id = %2 "
                       "WHERE d.status = '%1' AND ((d.doc_date BETWEEN ?1 AND ?2 AND %3) OR (d.doc_date < ?1 AND %4 "
                       "AND rv.id IS NOT NULL)) ORDER BY COALESCE(rv.doc_date, d.doc_date), w.id")
            .arg(docstatus::Posted, reversal::standingId(QStringLiteral("d.id"), QStringLiteral("?2")),
                 reversal::notReversedBy(QStringLiteral("d.id"), QStringLiteral("?2")),
                 reversal::notReversedBy(QStringLiteral("d.id"), QStringLiteral("?3"))),
        {isoDate(from), isoDate(to), isoDate(from.addDays(-1))});
    while (q.next()) {
        Withholding w;
        w.id = q.value(0).toLongLong();
        w.payDate = fromIsoDate(q.value(1).toString());
        w.partnerId = q.value(2).toLongLong();
        w.partnerName = q.value(3).toString();
        w.kind = q.value(4).toString();
        w.description = q.value(5).toString();
        w.rate = Decimal{q.value(6).toLongLong()};
        w.documentId = q.value(7).toLongLong();
        // The amounts are read from the entry lines and not from the register row. This has to
        // come before the document id is replaced below, since it is the lines of the order itself
        // that are read.
        std::tie(w.gross, w.tax) = withheldBy(db_, w.documentId);
        // A reversal is joined only for the second group, so its id marks the row as tax taken
        // back: the row gets the storno's date and document, and the order's amounts with the
        // opposite sign.
        if (!q.value(8).isNull()) {
            w.payDate = fromIsoDate(q.value(9).toString());
            w.documentId = q.value(8).toLongLong();
            w.gross = -w.gross;
            w.tax = -w.tax;
        }
        list << w;
    }
    return list;
}

OpResult ProfitTaxService::withhold(const Withholding &income, const QString &expenseAccount,
                                    const QString &payableAccount, const QString &taxAccount, bool post) const
{
    return transact(db_, [&]() -> OpResult {
        const QString refusal = access::denied(db_, user_, CloseRight);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (!income.payDate.isValid() || income.gross.cents <= 0)
            return fail(QStringLiteral("Въведете датата на начисляване и брутната сума на дохода."));
        const bool dividend = income.kind == withholdkind::Dividend;
        if (!dividend && income.kind != withholdkind::Other)
            return fail(QStringLiteral("Изберете дивидент или друг доход."));
        // The payable must differ from both other accounts, because withheldBy() later recognises
        // it by its being credited with the income and debited with the tax.
        if (!postable(db_, expenseAccount) || !postable(db_, payableAccount) || !postable(db_, taxAccount)
            || payableAccount == taxAccount || expenseAccount == payableAccount)
            return fail(QStringLiteral("Изберете сметка за дохода, сметка за задължението към получателя и сметка за "
                                       "данъка към бюджета."));
        // A rate of zero or less counts as not given and is replaced by the legal one for this
        // kind of income on the accrual date.
        const Decimal rate = income.rate.micros > 0
                                 ? income.rate
                                 : legal::decimal(db_,
                                                  dividend ? QStringLiteral("corp.withholding_dividend")
                                                           : QStringLiteral("corp.withholding_other"),
                                                  income.payDate);
        const Money tax = income.gross.percent(rate);
        const QString description = text(income.description);

        DocumentInput input;
        input.typeCode = doctype::Memorial;
        input.date = income.payDate;
        input.partnerId = income.partnerId;
        input.partnerLabel = Internal;
        input.basis = QStringLiteral("%1 с данък при източника %2 %: %3")
                          .arg(dividend ? QStringLiteral("Дивидент") : QStringLiteral("Доход на чуждестранно лице"),
                               rate.toString(), description.isEmpty() ? QStringLiteral("начисляване") : description);
        EntryLine gross;
        gross.debit = expenseAccount;
        gross.credit = payableAccount;
        gross.amount = income.gross;
        gross.note = QStringLiteral("Начислен доход");
        gross.partnerId = income.partnerId;
        QList<EntryLine> lines{gross};
        // Without tax the order has the income line alone, and withheldBy() then falls back to the
        // account credited the most.
        if (tax.cents != 0) {
            EntryLine withheld = gross;
            withheld.debit = payableAccount;
            withheld.credit = taxAccount;
            withheld.amount = tax;
            withheld.note = QStringLiteral("Удържан данък при източника");
            lines << withheld;
        }

        DocumentService service = documents(db_, user_);
        // The document is saved first because the register row needs its id; if it is refused, no
        // row is written.
        const OpResult saved = service.saveLines(input, lines, post);
        if (!saved.ok())
            return saved;
        // The row is written for a draft as well, but withholdings() lists it only once the
        // document is posted. The gross and tax stored here are those at entry; that list takes
        // its amounts from the document's lines.
        db_.exec(QStringLiteral("INSERT INTO withholding (pay_date, partner_id, kind, description, gross_cents, "
                                "rate_micros, tax_cents, document_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                 {isoDate(income.payDate),
                  income.partnerId > 0 ? QVariant(income.partnerId) : QVariant(QMetaType(QMetaType::LongLong)),
                  income.kind, description, income.gross.cents, rate.micros, tax.cents, saved.id});
        // The id returned is that of the memorial order, not of the register row.
        return saved;
    });
}

} // namespace tuvel
