// The cash-flow statement: cash movements classified by their counter-account (direct method), and the indirect
// method that starts from the result before tax and the changes of the working-capital lines.

#include "statementparts.h"

#include "core/ledgersets.h"
#include "core/reversals.h"
#include "loans.h"
#include "reports.h"

#include <QSqlQuery>

#include <algorithm>

namespace tuvel {

using namespace statements;

namespace {

// "Плащания на задължения по лизингови договори".
const QString LeaseLine = QStringLiteral("61555");
// "Парични потоци, свързани с получени или предоставени заеми": an overdraft taken or paid back.
const QString LoanLine = QStringLiteral("61553");

// The cash movements of one range under one mapping.
struct Flows {
    QHash<QString, Money> receipts;
    QHash<QString, Money> payments; // positive
    Money openingCash;
    Money closingCash;
    QStringList unmapped;
};

bool isCash(const QStringList &prefixes, const QString &account)
{
    return std::any_of(prefixes.cbegin(), prefixes.cend(),
                       [&](const QString &p) { return !p.isEmpty() && account.startsWith(p); });
}

// Whether the balance sheet parts the account by side: its debit balance is cash, its credit balance an overdraft.
bool partedBySide(const QList<MapRow> &balanceRows, const QString &account)
{
    const QList<MapRow> found = rowsFor(balanceRows, account, balanceRow);
    return std::any_of(found.cbegin(), found.cend(), [](const MapRow &r) {
        return r.measure == stmtmeasure::DebitBalance || r.measure == stmtmeasure::CreditBalance;
    });
}

Flows flows(const Database &db, const QList<MapRow> &rows, const QList<MapRow> &balanceRows,
            const ReportRange &range)
{
    QStringList cashPrefixes;
    QList<MapRow> flowRows;
    for (const MapRow &r : rows) {
        if (r.measure == stmtmeasure::Cash)
            cashPrefixes.append(r.prefix);
        else
            flowRows.append(r);
    }
    Flows f;
    // A lease's principal is paid on a line of its own: the lines the loans' service tells for it are taken out of
    // their pair of accounts.
    QHash<QPair<QString, QString>, LoanMoves> leases;
    for (const LoanMoves &m : LoanService{db, QString()}.leasePrincipalMoves(range.from, range.to))
        leases.insert({m.debit, m.credit}, m);
    // A storno stands on the side of what it takes back, as a negative there: a receipt cancelled is neither
    // received nor paid.
    const reversal::CountedLine line = reversal::countedLine(QStringLiteral("l"));
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1, %2, SUM(%3), COUNT(*) FROM ledger_lines l "
                                         "WHERE l.doc_date BETWEEN ?1 AND ?2 GROUP BY 1, 2")
                              .arg(line.debit, line.credit, line.amount),
                          {range.from.toString(Qt::ISODate), range.to.toString(Qt::ISODate)});
    while (q.next()) {
        const QString debit = q.value(0).toString();
        const QString credit = q.value(1).toString();
        const bool debitCash = isCash(cashPrefixes, debit);
        if (debitCash == isCash(cashPrefixes, credit))
            continue;
        const LoanMoves lease = leases.value({debit, credit});
        if (lease.lines > 0)
            (debitCash ? f.receipts : f.payments)[LeaseLine] += lease.amount;
        if (q.value(3).toLongLong() == lease.lines)
            continue;
        const Money amount = Money{q.value(2).toLongLong()} - lease.amount;
        const QString counter = debitCash ? credit : debit;
        const QList<MapRow> found = rowsFor(flowRows, counter);
        if (found.isEmpty())
            continue;
        const MapRow &row = found.first();
        if (row.prefix.isEmpty() && !f.unmapped.contains(counter))
            f.unmapped.append(counter);
        (debitCash ? f.receipts : f.payments)[row.lineCode] += amount;
    }
    const QHash<QString, Amounts> amounts = Reports{db, false}.accountAmounts(range);
    // Cash is each account as the balance sheet shows it: one parted by side counts in debit only, and the change of
    // its credit balance is an overdraft taken (a receipt) or paid back (a payment).
    for (auto it = amounts.cbegin(); it != amounts.cend(); ++it) {
        if (!isCash(cashPrefixes, it.key()))
            continue;
        const Money opening = it.value().opening;
        const Money closing = it.value().closing();
        if (!partedBySide(balanceRows, it.key())) {
            f.openingCash += opening;
            f.closingCash += closing;
            continue;
        }
        f.openingCash += measured(stmtmeasure::DebitBalance, opening, {});
        f.closingCash += measured(stmtmeasure::DebitBalance, closing, {});
        const Money taken = measured(stmtmeasure::CreditBalance, closing, {})
                            - measured(stmtmeasure::CreditBalance, opening, {});
        if (taken.cents > 0)
            f.receipts[LoanLine] += taken;
        else if (taken.cents < 0)
            f.payments[LoanLine] += -taken;
    }
    std::sort(f.unmapped.begin(), f.unmapped.end());
    return f;
}

Money net(const CashFlowLine *line, bool previous)
{
    if (!line)
        return {};
    return previous ? line->inflowPrevious - line->outflowPrevious : line->inflow - line->outflow;
}

} // namespace

const CashFlowLine *CashFlow::line(const QString &code) const
{
    for (const CashFlowLine &l : lines) {
        if (l.code == code)
            return &l;
    }
    return nullptr;
}

CashFlow StatementForms::cashFlow(const ReportRange &range) const
{
    CashFlow cf;
    cf.range = range;
    cf.previousRange = previousOf(range, false);
    const QString &form = stmtform::CashFlow;
    const Def def = load(db, form, ifrs());
    const QList<MapRow> rows = mapRows(db, form);
    const QList<MapRow> balanceRows = mapRows(db, stmtform::BalanceSheet);
    const Flows now = flows(db, rows, balanceRows, range);
    Flows before = flows(db, rows, balanceRows, cf.previousRange);
    // Last year's end in a file whose books begin this year is what this year opened with, as in the balance sheet.
    const QDate first(range.from.year(), 1, 1);
    if (cf.previousRange.to == first.addDays(-1) && !hasBooks(db, first.year() - 1))
        before.closingCash = flows(db, rows, balanceRows, ReportRange{first, first}).openingCash;
    const QHash<QString, Money> inflow = finish(def, now.receipts);
    const QHash<QString, Money> outflow = finish(def, now.payments);
    const QHash<QString, Money> inflowPrevious = finish(def, before.receipts);
    const QHash<QString, Money> outflowPrevious = finish(def, before.payments);
    for (const FormLine &l : def.lines) {
        CashFlowLine line{l.code,
                          l.label,
                          l.kind,
                          l.level,
                          inflow.value(l.code),
                          outflow.value(l.code),
                          inflowPrevious.value(l.code),
                          outflowPrevious.value(l.code)};
        if (l.code == QLatin1String("61570")) {
            line.inflow = now.openingCash;
            line.inflowPrevious = before.openingCash;
        } else if (l.code == QLatin1String("61580")) {
            line.inflow = now.closingCash;
            line.inflowPrevious = before.closingCash;
        }
        cf.lines.append(line);
    }
    cf.unmapped = now.unmapped;
    return cf;
}

FormStatement StatementForms::cashFlowIndirect(const ReportRange &range) const
{
    const CashFlow direct = cashFlow(range);
    const FormStatement income = incomeStatement(range);
    const Def bs = load(db, stmtform::BalanceSheet, ifrs());
    const QList<MapRow> bsRows = mapRows(db, stmtform::BalanceSheet);
    // The corporate tax owed is no working capital: what of it is paid is left to the other corrections.
    const QSet<QString> tax = taxAccounts(db);

    // The values of the 13 lines in one column.
    const auto column = [&](const ReportRange &r, bool previous) {
        const QHash<QString, Money> closing = finish(bs, balanceValues(db, bsRows, r, false, secondBook, tax).amounts);
        const QHash<QString, Money> opening = finish(bs, balanceValues(db, bsRows, r, true, secondBook, tax).amounts);
        const auto delta = [&](const char *code) {
            const QString c = QString::fromLatin1(code);
            return closing.value(c) - opening.value(c);
        };
        const auto pl = [&](const char *code) {
            const QString c = QString::fromLatin1(code);
            return previous ? income.previous(c) : income.amount(c);
        };
        QHash<QString, Money> v;
        v[QStringLiteral("I01")] = pl("14100") - pl("19100");
        v[QStringLiteral("I02")] = pl("10410");
        v[QStringLiteral("I03")] = -delta("03100");
        v[QStringLiteral("I04")] = -delta("04000") - delta("03200");
        v[QStringLiteral("I05")] = delta("07000") - delta("07100") - delta("07200") + delta("06000") + delta("08000");
        const Money operating = net(direct.line(QStringLiteral("61530")), previous);
        v[QStringLiteral("I06")] = operating - v.value(QStringLiteral("I02")) - v.value(QStringLiteral("I01"))
                                   - v.value(QStringLiteral("I03")) - v.value(QStringLiteral("I04"))
                                   - v.value(QStringLiteral("I05"));
        v[QStringLiteral("I0T")] = operating;
        v[QStringLiteral("I10")] = net(direct.line(QStringLiteral("61540")), previous);
        v[QStringLiteral("I20")] = net(direct.line(QStringLiteral("61550")), previous);
        v[QStringLiteral("I30")] = net(direct.line(QStringLiteral("61560")), previous);
        const CashFlowLine *start = direct.line(QStringLiteral("61570"));
        const CashFlowLine *end = direct.line(QStringLiteral("61580"));
        v[QStringLiteral("I40")] = start ? (previous ? start->inflowPrevious : start->inflow) : Money{};
        v[QStringLiteral("I50")] = end ? (previous ? end->inflowPrevious : end->inflow) : Money{};
        return v;
    };
    const QHash<QString, Money> now = column(direct.range, false);
    const QHash<QString, Money> before = column(direct.previousRange, true);

    struct Spec {
        const char *code;
        const char *label;
        const char *kind;
        int level;
    };
    static const Spec specs[] = {
        {"IA", "А. Парични потоци от основна дейност", "header", 0},
        {"I01", "Счетоводна печалба (загуба) преди данъци", "line", 1},
        {"I02", "Амортизация и обезценка на дълготрайни активи", "line", 1},
        {"I03", "Намаление (увеличение) на материалните запаси", "line", 1},
        {"I04", "Намаление (увеличение) на вземанията и на разходите за бъдещи периоди", "line", 1},
        {"I05", "Увеличение (намаление) на задълженията, провизиите и приходите за бъдещи периоди", "line", 1},
        {"I06", "Други корекции: платени данъци, лихви и непарични операции", "line", 1},
        {"I0T", "Общо за раздел А", "total", 0},
        {"I10", "Б. Парични потоци от инвестиционна дейност", "line", 0},
        {"I20", "В. Парични потоци от финансова дейност", "line", 0},
        {"I30", "Г. Изменение на паричните средства през периода (А+Б+В)", "total", 0},
        {"I40", "Д. Парични средства в началото на периода", "line", 0},
        {"I50", "Е. Парични средства в края на периода", "line", 0},
    };
    FormStatement st;
    st.form = stmtform::CashFlowIndirect;
    st.range = direct.range;
    st.previousRange = direct.previousRange;
    for (const Spec &s : specs) {
        FormLine l;
        l.code = QString::fromLatin1(s.code);
        l.label = QString::fromUtf8(s.label);
        l.kind = QString::fromLatin1(s.kind);
        l.level = s.level;
        l.current = now.value(l.code);
        l.previous = before.value(l.code);
        st.lines.append(l);
    }
    st.unmapped = direct.unmapped;
    return st;
}

} // namespace tuvel
