// The balance sheet and the income statement of a range with their comparison columns, and the ratios built on
// their lines.

#include "statementparts.h"

#include "loans.h"
#include "profittax.h"
#include "reports.h"

#include "core/assetsets.h"
#include "core/cashsets.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/ledgersets.h"
#include "core/postingorder.h"
#include "core/reversals.h"
#include "core/statementcache.h"
#include "core/stocksets.h"

#include <QMap>
#include <QSqlQuery>

#include <algorithm>
#include <cstdlib>

namespace tuvel {

using namespace statements;

namespace {

// The profit tax's notes and the pattern of its documents' basis.
QVariantList taxMarks()
{
    return {ProfitTaxService::accruedNote(), ProfitTaxService::reducedNote(),
            ProfitTaxService::basisStart() + QLatin1Char('%')};
}

QString iso(const QDate &day)
{
    return day.toString(Qt::ISODate);
}

// The income statement's lines of the impairments: of the assets held for long, and of the current ones.
const QString FixedImpairmentLine = QStringLiteral("10412");
const QString CurrentImpairmentLine = QStringLiteral("10420");
// The balance sheet's lines of the intangible and tangible assets under construction.
const QString IntangibleBuildingLine = QStringLiteral("02140");
const QString TangibleBuildingLine = QStringLiteral("02240");

// Of the ledger line `l`, the impairment its entry books or, of a reversal, takes back, by the documents that made
// it (1 an asset's, 2 a receivable's or goods' write-down, 0 none): the line of the cost account against the asset,
// the allowance or the goods. Its three parameters: the kinds of the asset event, the receivable's record and the
// stock change, bound in that order.
QString impairmentKind()
{
    const QString entry = QStringLiteral("COALESCE(%1, l.entry_id)").arg(reversal::takenBackEntry(QStringLiteral("l")));
    return QStringLiteral(
               "CASE WHEN l.debit_code NOT LIKE '6%' AND l.credit_code NOT LIKE '6%' THEN 0 "
               "WHEN %1 IN (SELECT ie.id FROM entries ie JOIN asset_events ae ON ae.document_id = ie.document_id "
               "WHERE ae.kind = ? AND ie.debit_code LIKE '6%') THEN 1 "
               "WHEN %1 IN (SELECT ie.id FROM entries ie JOIN receivable_impairments ri ON ri.document_id = "
               "ie.document_id AND ri.allowance_code = ie.credit_code WHERE ri.kind = ? AND ie.debit_code LIKE '6%' "
               "UNION SELECT ie.id FROM entries ie JOIN stock_adjustments sa ON sa.document_id = ie.document_id "
               "WHERE sa.kind = ? AND ie.debit_code LIKE '6%' AND ie.credit_code LIKE '3%') THEN 2 ELSE 0 END")
        .arg(entry);
}

// The debit and credit balances of the partners of each partner-kept account.
struct PartnerSides {
    Money debit;
    Money credit;
};

QHash<QString, PartnerSides> partnerSides(const QHash<QString, Amounts> &byPartner, bool opening)
{
    QHash<QString, PartnerSides> sides;
    for (auto it = byPartner.cbegin(); it != byPartner.cend(); ++it) {
        const Amounts &a = it.value();
        const Money balance = opening ? a.opening : a.closing();
        PartnerSides &s = sides[it.key().section(QLatin1Char('|'), 0, 0)];
        if (balance.cents > 0)
            s.debit += balance;
        else
            s.credit -= balance;
    }
    return sides;
}

// What an account's special rows need beside its balance.
struct AccountParts {
    Money closed;                 // brought by the year's closing entries, debit positive
    std::optional<Money> later;   // its loans' principal due after more than a year; none without a loan
    std::optional<Money> claimed; // the same of the loans given on it, read for its claim rows
    QHash<QString, Money> weights; // of a depreciation row, by asset account
};

// One account's share of the balance sheet, row by row.
void addBalanceRows(Values &values, const QList<MapRow> &rows, const QList<MapRow> &found, const QString &account,
                    const Amounts &amounts, Money balance, const PartnerSides *partner, const AccountParts &parts)
{
    for (const MapRow &row : found) {
        // An account of loans given stands by their term on its claim rows, on none of its balance rows.
        if (parts.claimed && row.measure == stmtmeasure::Balance)
            continue;
        if (row.measure == stmtmeasure::Depreciation) {
            const QHash<QString, Money> spreadParts = spread(balance, parts.weights, rows, row.lineCode);
            for (auto it = spreadParts.cbegin(); it != spreadParts.cend(); ++it)
                values.add(it.key(), it.value(), account);
        } else if (const std::optional<Money> result = resultPart(row.measure, balance, parts.closed)) {
            values.add(row.lineCode, *result, account);
        } else if (const std::optional<Money> term = termPart(row.measure, balance, parts.later)) {
            values.add(row.lineCode, *term, account);
        } else if (const std::optional<Money> claim = claimPart(row.measure, balance, parts.claimed)) {
            values.add(row.lineCode, *claim, account);
        } else if (partner && row.measure == stmtmeasure::DebitBalance) {
            values.add(row.lineCode, partner->debit, account);
        } else if (partner && row.measure == stmtmeasure::CreditBalance) {
            values.add(row.lineCode, partner->credit, account);
        } else {
            values.add(row.lineCode, measured(row.measure, balance, amounts), account);
        }
    }
}

// The notes of an account whose result of earlier years is still on it, not distributed.
void noteEarlierResult(Values &values, const QList<MapRow> &found, const QString &account, Money balance,
                       Money closed)
{
    const bool shown = std::any_of(found.cbegin(), found.cend(), [](const MapRow &r) {
        return r.measure == stmtmeasure::EarlierProfit || r.measure == stmtmeasure::EarlierLoss;
    });
    const Money earlier = closed - balance;
    if (!shown || earlier.cents == 0)
        return;
    values.notes.append(
        earlier.cents > 0
            ? QStringLiteral("Печалбата от минали години по сметка %1, %2, не е разпределена: разпределението ѝ не е "
                             "осчетоводено.")
                  .arg(account, earlier.toString())
            : QStringLiteral("Загубата от минали години по сметка %1, %2, не е отнесена: отнасянето ѝ не е "
                             "осчетоводено.")
                  .arg(account, (-earlier).toString()));
}

// What a line books of the book value of an asset sold: the disposal's (or its storno's) lines against the asset's
// account, or a line of a supplier's note to the asset's purchase (or the protocol of a note to a protocol) on the
// result account of a disposal dated in the range that stands at its end, which corrects that book value; a note that
// changed that asset's cost while in use is not one, whatever it did to another asset.
enum class SoldPart { None = 0, Disposal = 1, Note = 2 };

// The turnovers of the range by account and what the income statement's own rows read beside them.
struct IncomeTurnovers {
    const QList<MapRow> &rows;
    // The balance sheet's rows, which tell an asset under construction by its line.
    const QList<MapRow> &balanceRows;
    QMap<QString, Amounts> accounts; // opening stays 0
    // What each account gave the products and work in progress, less what it took back from them.
    QHash<QString, Money> consumed;
    // An income account's revenue by the sales documents (invoices, their notes and stornos).
    QHash<QString, Money> invoiced;
    // A cost account's debit against an asset account in the disposal of an asset sold, with what the supplier's
    // notes to its purchase put on it since.
    QHash<QString, Money> soldAssets;
    // What each asset account the company makes took from the products and work in progress, from a cost account
    // or from the materials, less what it gave back to the products and work in progress.
    QHash<QString, Money> madeAssets;
    // The lines between an asset the company makes and a cost account, the materials or the products and work in
    // progress, by the pair (asset, other account): what went onto the asset and what came off it back.
    struct Moves {
        Money onto;
        Money off;
    };
    QMap<QPair<QString, QString>, Moves> movedCosts;
    QMap<QPair<QString, QString>, Moves> movedMaterials;
    QMap<QPair<QString, QString>, Moves> movedStocks;
    // An account of products or work in progress, whose rows take the change of its balance, an asset the company
    // makes, whose rows take what it was made of, and an account whose rows show what it gave them as a cost of its
    // nature; by account, as its rows say.
    struct Role {
        bool stock = false;
        bool made = false;
        bool shown = false;
        bool building = false;
    };
    QHash<QString, Role> roles;
    const Role &roleOf(const QString &code)
    {
        const auto known = roles.constFind(code);
        if (known != roles.constEnd())
            return *known;
        Role role;
        for (const MapRow &r : rowsFor(rows, code)) {
            role.stock = role.stock || r.measure == stmtmeasure::StockGrowth || r.measure == stmtmeasure::StockFall;
            role.made = role.made || r.measure == stmtmeasure::MadeAssets;
            role.shown = role.shown || r.measure == stmtmeasure::Consumed;
        }
        const QList<MapRow> balance = rowsFor(balanceRows, code, balanceRow);
        role.building = std::any_of(balance.cbegin(), balance.cend(), [](const MapRow &r) {
            return r.lineCode == IntangibleBuildingLine || r.lineCode == TangibleBuildingLine;
        });
        return *roles.insert(code, role);
    }
    bool isStock(const QString &code) { return roleOf(code).stock; }

    // Adds a line to the turnovers of its accounts. Products and work in progress stand by the change of their
    // balances: a line between them and a cost or income account is inside that change (a cost moved into them, a
    // product's cost when sold), what an asset made of them takes from them, less what it gives back as far as that put
    // on it, is made by the company's own means, and what they take from any other account is consumed for them. The
    // change counts what that account gave only where a row shows it as a cost of its nature: what no row shows, as a
    // supplier's service or depreciation put straight into them, is no cost in the books either. An asset the company
    // makes takes alike, by its own means, the materials (not goods) it consumes where a row shows their consumption,
    // less those it gives back as far as their issues put them on, and what a cost account moves into it net of what it
    // gives back, once in use (its balance sheet's line tells one under construction) only of the costs by their
    // elements but depreciation and the other costs. Its
    // other lines (a purchase, a depreciation or a supplier's note cleared, its use, a revaluation, its disposal) are
    // none of the statement's. A write-down of products or work in progress (`impaired`) stays on its cost account, out
    // of the change. An income account's (class 7) debit against another asset or stock account (classes 2 and 3) is
    // the book value of what it sold and the rest of its lines its revenue, each side read net: its credit against
    // those accounts takes back from that cost (a supplier's note on goods sold, a landed cost coming back with the
    // goods), its debit against any other takes back from the revenue (a sale reversed by the opposite entry). The book
    // value of an asset sold is what its disposal put on a cost account against the asset, changed by the supplier's
    // notes to its purchase that went to that cost account after it.
    void add(const QString &debit, const QString &credit, Money amount, bool sale, SoldPart sold,
             bool impaired = false)
    {
        const bool debitStock = isStock(debit);
        const bool creditStock = isStock(credit);
        if (impaired && (debitStock || creditStock)) {
            if (!debitStock)
                accounts[debit].debit += amount;
            if (!creditStock)
                accounts[credit].credit += amount;
            return;
        }
        if (debitStock || creditStock) {
            // What the other account gave them, negative when it took from them; whether the change counts it.
            // What an asset the company makes took from them is netted by pair in `settle`.
            const auto gave = [&](const QString &code, const QString &stock, Money given) {
                if (accclass::result(code))
                    return true;
                const Role &role = roleOf(code);
                if (role.made) {
                    movedStocks[{code, stock}].onto -= given;
                    return false;
                }
                consumed[code] += given;
                return role.shown;
            };
            if (debitStock && (creditStock || gave(credit, debit, amount)))
                accounts[debit].debit += amount;
            if (creditStock && (debitStock || gave(debit, credit, -amount)))
                accounts[credit].credit += amount;
            return;
        }
        const Role debitRole = roleOf(debit);
        const Role creditRole = roleOf(credit);
        // A cost an asset takes by the company's own means: any while under construction, once in use only of the
        // costs by their elements (group 60) but depreciation (603), where it corrects an accrual, and the other costs
        // (609), where a revaluation makes good a write-down. Its lines both ways are netted by pair in `settle`, but
        // a disposal's or an impairment's, which take the cost off the asset on their own. Materials (not goods)
        // issued to an asset the company makes, whose consumption a row shows, and those taken back from it, netted
        // alike.
        const auto movable = [](const QString &code, const Role &asset) {
            return accclass::result(code) && code.startsWith(QLatin1Char('6'))
                   && (asset.building
                       || (code.startsWith(QLatin1String("60")) && !code.startsWith(QLatin1String("603"))
                           && !code.startsWith(QLatin1String("609"))));
        };
        if (debitRole.made && !creditRole.made && movable(credit, debitRole)) {
            movedCosts[{debit, credit}].onto += amount;
            return;
        }
        if (creditRole.made && !debitRole.made && movable(debit, creditRole) && sold == SoldPart::None
            && !impaired) {
            movedCosts[{credit, debit}].off += amount;
            return;
        }
        const auto materials = [](const QString &code, const Role &role) {
            return role.shown && code.startsWith(QLatin1Char('3')) && !code.startsWith(QLatin1String("304"));
        };
        if (debitRole.made && !creditRole.made && materials(credit, creditRole)) {
            movedMaterials[{debit, credit}].onto += amount;
            return;
        }
        if (creditRole.made && !debitRole.made && materials(debit, debitRole) && sold == SoldPart::None
            && !impaired) {
            movedMaterials[{credit, debit}].off += amount;
            return;
        }
        const auto income = [](const QString &code) { return code.startsWith(QLatin1Char('7')); };
        const auto asset = [](const QString &code) { return code.startsWith(QLatin1Char('2')); };
        const auto held = [&](const QString &code) { return asset(code) || code.startsWith(QLatin1Char('3')); };
        // A supplier's note to an asset sold stands on its disposal's result account as the disposal did, against
        // the asset: it changes the book value sold, whatever the account's class.
        const bool note = sold == SoldPart::Note;
        const auto against = [&](const QString &code) { return note || held(code); };
        if (income(credit) && against(debit))
            accounts[credit].debit -= amount;
        else
            accounts[credit].credit += amount;
        if (income(debit) && !against(credit))
            accounts[debit].credit -= amount;
        else
            accounts[debit].debit += amount;
        if (sale && income(credit) && !held(debit))
            invoiced[credit] += amount;
        if (sale && income(debit) && !held(credit))
            invoiced[debit] -= amount;
        const auto cost = [](const QString &code) { return code.startsWith(QLatin1Char('6')); };
        const bool disposal = sold == SoldPart::Disposal;
        if ((disposal && cost(debit) && asset(credit)) || (note && cost(debit)))
            soldAssets[debit] += amount;
        else if ((disposal && cost(credit) && asset(debit)) || (note && cost(credit)))
            soldAssets[credit] -= amount;
    }

    // Once all lines are in, by the pair of an asset and the other account: what a cost account moved onto the asset,
    // less what it gave back to it, is made by the company's own means and stays on the cost; what it gave back more
    // is a cost. The materials it took, less those it gave back, are consumed and made into it, and so are the
    // products and work in progress, within the change of their stocks; what it gave back more came from no issue of
    // the range (a surplus found on the site, a return, a note or a storno after the year of the issue) and is on
    // neither line. An asset carried to another account (put into use) is a pair of its own there: what one
    // account of them gives back is not told from what the other took.
    void settle()
    {
        for (auto it = movedCosts.cbegin(); it != movedCosts.cend(); ++it) {
            const Money net = it->onto - it->off;
            if (net.cents > 0) {
                madeAssets[it.key().first] += net;
            } else if (net.cents < 0) {
                accounts[it.key().second].debit -= net;
                accounts[it.key().first].credit -= net;
            }
        }
        for (auto it = movedMaterials.cbegin(); it != movedMaterials.cend(); ++it) {
            const Money net = it->onto - it->off;
            if (net.cents <= 0)
                continue;
            madeAssets[it.key().first] += net;
            consumed[it.key().second] += net;
        }
        for (auto it = movedStocks.cbegin(); it != movedStocks.cend(); ++it) {
            const Money net = it->onto - it->off;
            if (net.cents <= 0)
                continue;
            madeAssets[it.key().first] += net;
            accounts[it.key().second].credit += net;
        }
    }
};

// The change of the balance of each account of the stocks' rows, by the rows' measure and line.
using StockParts = QMap<QPair<QString, QString>, QList<QPair<QString, Money>>>;

// The change of the stocks on each of its lines: the growth of the balances of the line's accounts when they grew in
// all, their fall when they fell.
void addStockChanges(Values &values, const StockParts &parts)
{
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        const bool growth = it.key().first == stmtmeasure::StockGrowth;
        Money total;
        for (const auto &part : it.value())
            total += part.second;
        if (growth ? total.cents <= 0 : total.cents >= 0)
            continue;
        for (const auto &part : it.value())
            values.add(it.key().second, growth ? part.second : -part.second, part.first);
    }
}

// The turnovers of the range by account, without the year's closing entries and with the profit tax moved to its
// own line.
Values incomeValues(const Database &db, const QList<MapRow> &rows, const ReportRange &range, bool secondBook)
{
    const QList<MapRow> balanceRows = mapRows(db, stmtform::BalanceSheet);
    IncomeTurnovers turnovers{rows, balanceRows, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    const QVariantList dates{iso(range.from), iso(range.to)};
    Values values;
    const QString taxLine = QStringLiteral("14200");
    // One pass over the range's lines: their sums by debit and credit, apart for the closing entries, the sales
    // documents and the disposals of assets sold, and each profit-tax line on its own: its entry's id, negative when
    // the tax's account is on its credit. A storno's line is a tax line when the entry it takes back is one. The
    // turnovers take each line as it counts: a storno by reverse entry on the sides of what it takes back, negated.
    struct TaxLine {
        qint64 entry;
        QString debit;
        QString credit;
        Money amount;
        QString countedDebit;
        Money counted;
    };
    QList<TaxLine> taxLines;
    // The impairments by cost account and line, on the sides the account stands on in their lines.
    QMap<QPair<QString, QString>, Amounts> impaired;
    const QVariantList sales = docKindKeys(&DocumentKind::isSale);
    const reversal::CountedLine counted = reversal::countedLine(QStringLiteral("l"));
    db.each(QStringLiteral("SELECT debit_code, credit_code, ") + doctype::notClosing() + QStringLiteral(", "
                           "CASE WHEN note = ?3 AND basis LIKE ?5 THEN entry_id "
                           "WHEN note = ?4 AND basis LIKE ?5 THEN -entry_id "
                           "WHEN type_code = ?6 THEN COALESCE((SELECT CASE WHEN l.debit_code = CASE s.note WHEN ?3 "
                           "THEN s.debit_code ELSE s.credit_code END THEN l.entry_id ELSE -l.entry_id END "
                           "FROM ledger_lines s WHERE s.entry_id = ")
                + reversal::takenBackEntry(QStringLiteral("l"))
                + QStringLiteral(" AND s.note IN (?3, ?4) AND s.basis LIKE ?5), 0) ELSE 0 END, SUM(amount_cents), ")
                + kindsIn(QStringLiteral("kind"), sales)
                + QStringLiteral(", CASE WHEN document_id IN (SELECT d.id FROM documents d JOIN asset_events e "
                                 "ON e.document_id = COALESCE(d.storno_of, d.id) WHERE e.kind = ? "
                                 "AND e.disposal_kind = ?) THEN 1 WHEN EXISTS (SELECT 1 FROM documents d JOIN "
                                 "documents n ON n.id = COALESCE(d.storno_of, d.id) JOIN asset_purchases p ON "
                                 "p.document_id = n.related_doc_id JOIN asset_events v ON v.asset_id = p.asset_id "
                                 "AND v.kind = ? AND v.disposal_kind = ? JOIN documents dv ON dv.id = v.document_id AND "
                                 "dv.doc_date BETWEEN ?1 AND ?2 JOIN fixed_assets a ON a.id = v.asset_id "
                                 "JOIN entries e ON e.document_id = v.document_id AND e.credit_code = "
                                 "a.account_code AND e.debit_code <> a.depreciation_code WHERE d.id = l.document_id "
                                 "AND n.type_code IN (?, ?, ?) AND e.debit_code IN (l.debit_code, l.credit_code) AND ")
                + reversal::notReversedBy(QStringLiteral("v.document_id"), QStringLiteral("?2"))
                + QStringLiteral(" AND ")
                + postingorder::postedAfter(QStringLiteral("n"), QStringLiteral("v.document_id"))
                + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM asset_events x WHERE x.document_id = n.id AND "
                                 "x.asset_id = v.asset_id)) THEN 2 ELSE 0 END, ")
                + impairmentKind()
                + QStringLiteral(", %1, %2, SUM(%3)").arg(counted.debit, counted.credit, counted.amount)
                + QStringLiteral(" FROM ledger_lines l WHERE doc_date BETWEEN ?1 AND ?2 "
                                 "GROUP BY 1, 2, 3, 4, 6, 7, 8, 9, 10"),
            dates + taxMarks() + QVariantList{doctype::Storno} + sales
                + QVariantList{assetevent::Disposal, assetdisposal::Sale, assetevent::Disposal, assetdisposal::Sale,
                               doctype::ReceivedCreditNote, doctype::ReceivedDebitNote, doctype::ReverseCharge,
                               assetevent::Impairment, impairkind::Impairment, stockadjust::Impairment},
            [&](const SqlRow &q) {
                const QString countedDebit = q.text(8);
                const QString countedCredit = q.text(9);
                const Money countedAmount{q.integer(10)};
                if (q.integer(2) != 0) {
                    const qint64 impairment = q.integer(7);
                    turnovers.add(countedDebit, countedCredit, countedAmount, q.integer(5) != 0,
                                  static_cast<SoldPart>(q.integer(6)), impairment != 0);
                    if (impairment != 0) {
                        const bool onDebit = accclass::result(countedDebit);
                        const QString &account = onDebit ? countedDebit : countedCredit;
                        if (accclass::result(account)) {
                            Amounts &a = impaired[{account, impairment == 1 ? FixedImpairmentLine
                                                                            : CurrentImpairmentLine}];
                            (onDebit ? a.debit : a.credit) += countedAmount;
                        }
                    }
                }
                if (q.integer(3) != 0)
                    taxLines.append({q.integer(3), q.text(0), q.text(1), Money{q.integer(4)}, countedDebit,
                                     countedAmount});
            });
    if (secondBook) {
        db.each(QStringLiteral("SELECT debit_code, credit_code, SUM(amount_cents) FROM book_adjustments WHERE ")
                    + bookadjust::kindIs(bookadjust::Adjust)
                    + QStringLiteral(" AND doc_date BETWEEN ? AND ? GROUP BY debit_code, credit_code"),
                dates,
                [&](const SqlRow &q) { turnovers.add(q.text(0), q.text(1), Money{q.integer(2)}, false, SoldPart::None); });
    }
    turnovers.settle();
    // The tax lines in the order of their entries.
    std::sort(taxLines.begin(), taxLines.end(),
              [](const TaxLine &a, const TaxLine &b) { return std::abs(a.entry) < std::abs(b.entry); });
    for (const TaxLine &line : std::as_const(taxLines)) {
        const bool onDebit = line.entry > 0;
        const QString &account = onDebit ? line.debit : line.credit;
        values.add(taxLine, onDebit ? line.amount : -line.amount, account);
        if (accclass::result(account)) {
            Amounts &a = turnovers.accounts[account];
            (line.countedDebit == account ? a.debit : a.credit) -= line.counted;
        }
    }

    const QSet<QString> ignored = ignoredAccounts(db);
    QStringList codes = turnovers.accounts.keys();
    for (const QHash<QString, Money> *parts : {&turnovers.consumed, &turnovers.madeAssets}) {
        for (auto it = parts->cbegin(); it != parts->cend(); ++it) {
            if (!turnovers.accounts.contains(it.key()))
                codes.append(it.key());
        }
    }
    std::sort(codes.begin(), codes.end());
    StockParts stock;
    for (const QString &code : std::as_const(codes)) {
        Amounts a = turnovers.accounts.value(code);
        const Money consumed = turnovers.consumed.value(code);
        const Money made = turnovers.madeAssets.value(code);
        if ((a.debit.cents == 0 && a.credit.cents == 0 && consumed.cents == 0 && made.cents == 0)
            || ignored.contains(code))
            continue;
        const QList<MapRow> found = rowsFor(rows, code);
        // An income or cost account reaches no line when its rows take only parts of its turnover; what went into the
        // products or work in progress from an account no row takes it of is a cost on no line.
        const auto partOnly = [](const MapRow &r) {
            return r.measure == stmtmeasure::Consumed || r.measure == stmtmeasure::Invoiced
                   || r.measure == stmtmeasure::SoldAssets || r.measure == stmtmeasure::MadeAssets;
        };
        const bool whole = !std::all_of(found.cbegin(), found.cend(), partOnly);
        const bool consumedShown = std::any_of(found.cbegin(), found.cend(),
                                               [](const MapRow &r) { return r.measure == stmtmeasure::Consumed; });
        if ((!whole && accclass::result(code))
            || (consumed.cents != 0 && !consumedShown))
            values.unmapped.append(code);
        // The impairments booked on a cost account that reaches the statement move from its lines onto their own.
        if (whole) {
            for (auto it = impaired.lowerBound({code, QString()}); it != impaired.cend() && it.key().first == code;
                 ++it) {
                a.debit -= it->debit;
                a.credit -= it->credit;
                values.add(it.key().second, it->debit - it->credit, code);
            }
        }
        for (const MapRow &row : found) {
            if (row.measure == stmtmeasure::StockGrowth || row.measure == stmtmeasure::StockFall)
                stock[{row.measure, row.lineCode}].append({code, a.debit - a.credit});
            else if (row.measure == stmtmeasure::Consumed)
                values.add(row.lineCode, consumed, code);
            else if (row.measure == stmtmeasure::Invoiced)
                values.add(row.lineCode, turnovers.invoiced.value(code), code);
            else if (row.measure == stmtmeasure::SoldAssets)
                values.add(row.lineCode, turnovers.soldAssets.value(code), code);
            else if (row.measure == stmtmeasure::MadeAssets)
                values.add(row.lineCode, made, code);
            else
                values.add(row.lineCode, measured(row.measure, a.debit - a.credit, a), code);
        }
    }
    addStockChanges(values, stock);
    return values;
}

// An „of which“ line (a detail) is a part of the line above it: never below nothing nor above that line. What takes
// it below, a note or a return after the year of the sale, is a correction of that year's figure: it stays on the
// line above alone. The accounts' parts of a bounded detail are its accounts' positive parts cut in proportion.
void boundDetails(const Def &def, Values &values)
{
    const QHash<QString, Money> finished = finish(def, values.amounts);
    QString above;
    // The details since the line, as bound: one is part of an earlier whose code, without its last noughts, begins
    // its own („от тях“ 15411 of 15410), else of the line.
    QList<QPair<QString, qint64>> details;
    for (const FormLine &line : def.lines) {
        if (line.kind != QLatin1String("detail")) {
            above = line.kind == QLatin1String("line") ? line.code : QString();
            details.clear();
            continue;
        }
        if (above.isEmpty())
            continue;
        qint64 limit = finished.value(above).cents;
        for (const auto &[code, bound] : std::as_const(details)) {
            QString stem = code;
            while (stem.endsWith(QLatin1Char('0')))
                stem.chop(1);
            if (stem != line.code && line.code.startsWith(stem))
                limit = bound;
        }
        const Money amount = values.amounts.value(line.code);
        const Money bound{std::clamp(amount.cents, qint64(0), std::max(limit, qint64(0)))};
        details.append({line.code, bound.cents});
        if (!values.amounts.contains(line.code))
            continue;
        if (bound == amount)
            continue;
        values.amounts[line.code] = bound;
        QList<QPair<QString, Money>> &parts = values.parts[line.code];
        qint64 positive = 0;
        qsizetype last = -1;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (parts[i].second.cents > 0) {
                positive += parts[i].second.cents;
                last = i;
            }
        }
        QList<QPair<QString, Money>> cut;
        QStringList accounts;
        qint64 rest = bound.cents;
        for (qsizetype i = 0; i <= last; ++i) {
            if (parts[i].second.cents <= 0)
                continue;
            const qint64 share = i == last ? rest : mulDivRound(parts[i].second.cents, bound.cents, positive);
            rest -= share;
            if (share == 0)
                continue;
            cut.append({parts[i].first, Money{share}});
            accounts.append(parts[i].first);
        }
        parts = cut;
        values.accounts[line.code] = accounts;
    }
}

} // namespace

Values statements::balanceValues(const Database &db, const QList<MapRow> &rows, const ReportRange &range,
                                 bool opening, bool secondBook, const QSet<QString> &leftOut)
{
    const Reports reports{db, secondBook};
    const QList<QString> partnerAccounts = reports.partnerAccounts();
    QHash<QString, Amounts> amounts;
    QHash<QString, PartnerSides> sides;
    if (!partnerAccounts.isEmpty()) {
        const QHash<QString, Amounts> byPartner = reports.partnerAmounts(range);
        amounts = Reports::byAccount(byPartner);
        sides = partnerSides(byPartner, opening);
    } else {
        amounts = reports.accountAmounts(range);
    }
    const QSet<QString> ignored = ignoredAccounts(db);
    QStringList codes = amounts.keys();
    std::sort(codes.begin(), codes.end());

    Values values;
    const QDate date = opening ? range.from.addDays(-1) : range.to;
    QHash<QString, Money> balances;
    for (const QString &code : codes) {
        if (!ignored.contains(code) && !leftOut.contains(code))
            balances.insert(code, opening ? amounts[code].opening : amounts[code].closing());
    }
    // Opening balances stand for the close of the year before: what its result account holds is that year's result.
    const QHash<QString, Money> closed =
        opening ? QHash<QString, Money>{}
                : closedAmounts(db, ReportRange{QDate(range.from.year(), 1, 1), range.to}, secondBook);
    const LoanService loans{db, QString()};
    for (const QString &code : codes) {
        const Amounts &a = amounts[code];
        const Money balance = opening ? a.opening : a.closing();
        const bool partner = partnerAccounts.contains(code);
        if (ignored.contains(code) || leftOut.contains(code))
            continue;
        const QList<MapRow> found = rowsFor(rows, code, balanceRow);
        // An account at nothing may still part its result: last year's loss beside this year's profit.
        const bool parted = closed.value(code).cents != 0
            && std::any_of(found.cbegin(), found.cend(), [](const MapRow &r) { return resultMeasure(r.measure); });
        if (!partner && balance.cents == 0 && !parted)
            continue;
        const PartnerSides side = sides.value(code);
        if (partner && side.debit.cents == 0 && side.credit.cents == 0)
            continue;
        if (found.isEmpty()) {
            values.unmapped.append(code);
            continue;
        }
        AccountParts parts;
        parts.closed = opening ? balance : closed.value(code);
        if (std::any_of(found.cbegin(), found.cend(), [](const MapRow &r) { return termMeasure(r.measure); }))
            parts.later = loans.principalDueAfter(code, date, date.addYears(1));
        if (std::any_of(found.cbegin(), found.cend(), [](const MapRow &r) { return claimMeasure(r.measure); }))
            parts.claimed = loans.principalDueAfter(code, date, date.addYears(1), LoanSide::Claims);
        for (const MapRow &row : found) {
            if (row.measure == stmtmeasure::Depreciation && parts.weights.isEmpty())
                parts.weights = assetWeights(db, rows, code, row.lineCode, date, balances);
        }
        addBalanceRows(values, rows, found, code, a, balance, partner ? &side : nullptr, parts);
        if (!opening)
            noteEarlierResult(values, found, code, balance, parts.closed);
    }
    return values;
}

bool statements::hasBooks(const Database &db, int year)
{
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM opening_balances WHERE fiscal_year = ?) "
                                    "OR EXISTS (SELECT 1 FROM ledger_lines WHERE doc_date BETWEEN ? AND ?)"),
                     {year, iso(QDate(year, 1, 1)), iso(QDate(year, 12, 31))})
        .toBool();
}

QSet<QString> statements::taxAccounts(const Database &db)
{
    QSet<QString> codes;
    db.each(QStringLiteral("SELECT DISTINCT CASE WHEN note = ?1 THEN credit_code ELSE debit_code END FROM ledger_lines "
                           "WHERE note IN (?1, ?2) AND basis LIKE ?3"),
            taxMarks(),
            [&](const SqlRow &q) { codes.insert(q.text(0)); });
    return codes;
}

FormStatement StatementForms::balanceSheet(const ReportRange &range) const
{
    const ReportRange previousRange = previousOf(range, true);
    const QString &form = stmtform::BalanceSheet;
    const Def def = load(db, form, ifrs());
    const QList<MapRow> rows = mapRows(db, form);
    const Values current = balanceValues(db, rows, range, false, secondBook);
    const int year = range.from.year();
    const QDate first(year, 1, 1);
    const Values previous = hasBooks(db, year - 1)
                                ? balanceValues(db, rows, previousRange, false, secondBook)
                                : balanceValues(db, rows, ReportRange{first, first}, true, secondBook);
    return statementOf(form, range, previousRange, def, current, previous);
}

FormStatement StatementForms::incomeStatement(const ReportRange &range) const
{
    const ReportRange previousRange = previousOf(range, false);
    const QString &form = stmtform::IncomeStatement;
    const Def def = load(db, form, ifrs());
    const QList<MapRow> rows = mapRows(db, form);
    const auto column = [&](const ReportRange &r) {
        Values values = incomeValues(db, rows, r, secondBook);
        boundDetails(def, values);
        return values;
    };
    return statementOf(form, range, previousRange, def, column(range), column(previousRange));
}

QList<Ratio> StatementForms::ratios(const ReportRange &range) const
{
    const FormStatement bs = balanceSheet(range);
    const FormStatement pl = incomeStatement(range);
    const qint64 days = range.from.daysTo(range.to) + 1;

    const auto sum = [](const FormStatement &st, const QStringList &codes, bool previous) {
        Money total;
        for (const QString &code : codes)
            total += previous ? st.previous(code) : st.amount(code);
        return total;
    };
    // A ratio of the current column and of the comparison column.
    const auto both = [&](const char *group, const char *title, const char *formula, const char *unit, qint64 k,
                          const std::function<Money(bool)> &dividend, const std::function<Money(bool)> &divisor) {
        Ratio r;
        r.group = QString::fromUtf8(group);
        r.title = QString::fromUtf8(title);
        r.formula = QString::fromUtf8(formula);
        r.unit = QString::fromUtf8(unit);
        r.value = ratio(dividend(false), divisor(false), k);
        r.previous = ratio(dividend(true), divisor(true), k);
        return r;
    };
    const auto bsLines = [&](QStringList codes) { return [&bs, codes, sum](bool p) { return sum(bs, codes, p); }; };
    const auto plLines = [&](QStringList codes) { return [&pl, codes, sum](bool p) { return sum(pl, codes, p); }; };
    const auto result = [&](bool p) { return netResult(pl, p); };
    const QStringList shortDebts{QStringLiteral("07001")};
    const QStringList equity{QStringLiteral("05000")};
    const QStringList debts{QStringLiteral("06000"), QStringLiteral("07000")};
    const QStringList sales{QStringLiteral("15100")};

    const char *liquidity = "Ликвидност";
    const char *profitability = "Рентабилност";
    const char *autonomy = "Финансова автономност";
    const char *turnover = "Обращаемост";
    return {
        both(liquidity, "Обща ликвидност", "текущи активи / задължения до 1 година", "", 1,
             bsLines({QStringLiteral("03000")}), bsLines(shortDebts)),
        both(liquidity, "Бърза ликвидност", "(вземания + инвестиции + парични средства) / задължения до 1 година", "",
             1, bsLines({QStringLiteral("03200"), QStringLiteral("03300"), QStringLiteral("03400")}),
             bsLines(shortDebts)),
        both(liquidity, "Незабавна ликвидност", "(инвестиции + парични средства) / задължения до 1 година", "", 1,
             bsLines({QStringLiteral("03300"), QStringLiteral("03400")}), bsLines(shortDebts)),
        both(liquidity, "Абсолютна ликвидност", "парични средства / задължения до 1 година", "", 1,
             bsLines({QStringLiteral("03400")}), bsLines(shortDebts)),
        both(profitability, "Рентабилност на приходите от продажби", "печалба (загуба) / нетни приходи от продажби",
             "%", 100, result, plLines(sales)),
        both(profitability, "Рентабилност на собствения капитал", "печалба (загуба) / собствен капитал", "%", 100,
             result, bsLines(equity)),
        both(profitability, "Рентабилност на активите", "печалба (загуба) / сума на актива", "%", 100, result,
             bsLines({QStringLiteral("04500")})),
        both(autonomy, "Финансова автономност", "собствен капитал / (провизии + задължения)", "", 1, bsLines(equity),
             bsLines(debts)),
        both(autonomy, "Задлъжнялост", "(провизии + задължения) / собствен капитал", "", 1, bsLines(debts),
             bsLines(equity)),
        both(turnover, "Събиране на вземанията от клиенти",
             "вземания от клиенти × дни в периода / нетни приходи от продажби", "дни", days,
             bsLines({QStringLiteral("03210")}), plLines(sales)),
        both(turnover, "Плащане на задълженията към доставчици",
             "задължения към доставчици × дни в периода / разходи за материали, услуги и продадени активи", "дни", days,
             bsLines({QStringLiteral("07400")}), plLines({QStringLiteral("10200"), QStringLiteral("10510")})),
        both(turnover, "Задържане на материалните запаси",
             "материални запаси × дни в периода / разходи за материали и продадени активи", "дни", days,
             bsLines({QStringLiteral("03100")}), plLines({QStringLiteral("10210"), QStringLiteral("10510")})),
    };
}

QStringList StatementForms::onProfitTaxRow(const Database &db, const QStringList &accounts)
{
    const QList<statements::MapRow> rows = statements::mapRows(db, stmtform::IncomeStatement);
    QStringList on;
    for (const QString &account : accounts) {
        const QList<statements::MapRow> found = statements::rowsFor(rows, account);
        if (std::any_of(found.cbegin(), found.cend(),
                        [](const statements::MapRow &r) { return r.lineCode == ProfitTaxRow; }))
            on << account;
    }
    return on;
}

} // namespace tuvel
