/*
 * Builds the ledger card of one account, the cards of one partner across several accounts, and the
 * list of partner balances. The general ledger and the partner cards both lay out their rows
 * through addCard, which writes an opening row, the lines and a total row, and partnerCards relies
 * on exactly that order when it fills in a column afterwards. Amounts are summed as signed Money
 * and turned into text only when a cell is made. Each view ends by passing its table to
 * warnOpenings with the year in which its range starts.
 */
#include "views/reportviews.h"

#include "core/cashsets.h"
#include "core/database.h"
#include "core/ledgersets.h"
#include "core/referencerepository.h"
#include "services/cashaccounts.h"
#include "services/chart.h"
#include "services/reports.h"
#include "views/statementviews.h"
#include "views/viewrows.h"

namespace tuvel::views {

namespace {

const QString Right = QStringLiteral("right");

// The account of the card: a posting account typed into the search field, else the parameter, else the default
// bank account's, else the first posting account.
QString cardAccount(const Context &ctx)
{
    // The search field wins over the parameter, but only when it holds an existing ledger account.
    // The emptiness test must precede at(0), and the digit test spares the database lookup for
    // ordinary words, which then leave the choice of account to the steps below.
    const QString typed = ctx.filter.trimmed();
    if (!typed.isEmpty() && typed.at(0).isDigit() && accountExists(ctx.db, typed, AccountScope::Ledger))
        return typed;
    // The parameter is taken as it stands, without the existence check made for typed text.
    if (!ctx.param.isEmpty())
        return ctx.param;
    if (const auto bank = CashAccountService{ctx.db, ctx.user}.defaultOf(cashkind::Bank))
        return bank->accountCode;
    return ctx.db.scalar(QStringLiteral("SELECT code FROM accounts WHERE ") + acckind::notGroup()
                         + QStringLiteral(" ORDER BY code LIMIT 1"))
        .toString();
}

// Puts the cards of all the partner's accounts into one table, each under its own heading row,
// with a chip for the overall balance.
Table partnerCards(const Context &ctx, qint64 partnerId)
{
    const ReportRange range = reportRange(ctx);
    const std::optional<Partner> partner = ReferenceRepository(ctx.db).partner(partnerId);
    Table t;
    t.title = QStringLiteral("Картон на контрагент · ") + (partner ? partner->name : QString::number(partnerId));
    t.subtitle = range.label();
    if (partner && !partner->vatNumber.isEmpty())
        t.subtitle += QStringLiteral(" · ИН по ДДС ") + partner->vatNumber;
    t.emptyText = QStringLiteral("Няма движения по сметките за разчети с този контрагент.");
    t.columns = ledgerColumns();
    // The partner is the same on every row, so the third column shows the account instead. The
    // cells under it are filled after addCard has run.
    t.columns[2] = column(QStringLiteral("Сметка"), 72);
    Money sum;
    for (const LedgerCard &card : Reports{ctx.db, false}.partnerCard(partnerId, range)) {
        // The heading is made with eight cells, as wide as the rows of addCard, so that indexes 0
        // and 3 exist when they are assigned below.
        Row heading = sectionRow({}, 8);
        heading.cells[0] = cell(card.account, QStringLiteral("mono"));
        heading.cells[3] = cell(card.account + QLatin1Char(' ') + card.name);
        t.rows.append(heading);
        // Counted after the heading is added and before addCard runs. With the heading at index 0
        // the size is 1, so first is 2: the opening row takes 1 and three lines take 2 to 4. The
        // total is at 5, and the loop's bound of size - 1 stops before it. A card without lines
        // gives an empty loop.
        const qsizetype first = t.rows.size() + 1; // after the opening row
        addCard(t, card, false);
        for (qsizetype i = first; i < t.rows.size() - 1; ++i)
            t.rows[i].cells[2] = cell(card.account, QStringLiteral("mono muted"));
        // Closing balances keep their signs, so 300.00 on one account and -100.00 on another make
        // an overall balance of 200.00.
        sum += card.closing();
    }
    t.chips.append(Chip{QStringLiteral("Салдо ") + balanceText(sum.cents), false});
    warnOpenings(t, ctx.db, range.from.year());
    return t;
}

// One row for each partner and one column for each partner account. The columns, the cells of a
// row and the sums all follow the order of kept, so they have to be built from the same list.
Table partnerBalances(const Context &ctx)
{
    const ReportRange range = reportRange(ctx);
    const Reports reports{ctx.db, false};
    const QList<QString> kept = reports.partnerAccounts();
    const QHash<QString, QString> names = ReferenceRepository(ctx.db).accountNames();
    Table t;
    t.title = QStringLiteral("Салда по контрагенти");
    t.subtitle = QStringLiteral("към %1 · щракнете контрагент за картона му").arg(date(range.to));
    t.emptyText = QStringLiteral("Няма салда по контрагенти.");
    t.columns = {column(QStringLiteral("Контрагент"), 0), column(QStringLiteral("Вид"), 170)};
    for (const QString &code : kept)
        t.columns.append(column(code + QLatin1Char(' ') + names.value(code), 170, 0, true));
    t.columns.append(column(QStringLiteral("Салдо"), 140, 0, true));

    // One running sum for each account column, addressed by the same index as kept.
    QList<Money> sums(kept.size());
    for (const PartnerBalance &b : reports.partnerBalances(range)) {
        // Partners filtered out are skipped before anything is added, so the total row covers the
        // rows shown and not all partners.
        if (!matches(ctx, {b.name, b.role}))
            continue;
        QList<Cell> cells{cell(b.name, QStringLiteral("bold")), cell(b.role, QStringLiteral("muted"))};
        for (qsizetype i = 0; i < kept.size(); ++i) {
            // An account missing from the partner's balances yields a default Money of 0, which
            // shows as a blank cell and leaves the sum unchanged.
            const Money balance = b.balances.value(kept.at(i));
            cells.append(cell(balance.cents != 0 ? balanceText(balance.cents) : QString(), Right));
            sums[i] += balance;
        }
        cells.append(cell(balanceText(b.total().cents), QStringLiteral("right bold")));
        Row r = row(cells);
        // A row without a positive partner id has no card to open, so it gets no link.
        if (b.partnerId > 0)
            r.link = QStringLiteral("rep.pc:%1").arg(b.partnerId);
        t.rows.append(r);
    }
    if (!t.rows.isEmpty()) {
        QList<Cell> cells{cell(QStringLiteral("Общо")), cell({})};
        Money all;
        for (const Money &sum : sums) {
            cells.append(cell(balanceText(sum.cents), Right));
            all += sum;
        }
        cells.append(cell(balanceText(all.cents), Right));
        t.rows.append(totalRow(cells));
    }
    warnOpenings(t, ctx.db, range.from.year());
    return t;
}

} // namespace

// Appends exactly one opening row, one row for each line and one total row, all of eight cells.
// Callers that index the rows afterwards depend on this count and order.
void addCard(Table &table, const LedgerCard &card, bool showPartner)
{
    table.rows.append(row({cell(date(card.range.from), QStringLiteral("mono muted")), cell({}), cell({}),
                           cell(QStringLiteral("Начално салдо"), QStringLiteral("muted")), cell({}), cell({}), cell({}),
                           cell(balanceText(card.opening.cents), QStringLiteral("right muted"))}));
    // The opening row is already in place, so the room still needed is the lines plus the total
    // row.
    table.rows.reserve(table.rows.size() + card.lines.size() + 1);
    // The lines of one day share the text of their date; the cells are moved into place.
    QDate day;
    // The day starts as a null date, so the first dated line always builds its text. Lines that
    // follow on the same day reuse it, which pays off when the lines come ordered by date.
    QString dayText;
    for (const LedgerCardLine &l : card.lines) {
        if (l.date != day) {
            day = l.date;
            dayText = date(day);
        }
        Row r;
        r.cells.reserve(8);
        r.cells.append(Cell{dayText, QStringLiteral("mono")});
        r.cells.append(Cell{l.reference, QStringLiteral("mono")});
        r.cells.append(Cell{showPartner ? l.partner : QString(), QString()});
        r.cells.append(Cell{l.text, QStringLiteral("muted")});
        r.cells.append(Cell{l.counterAccount, QStringLiteral("mono bold")});
        r.cells.append(Cell{amountText(l.debit), Right});
        r.cells.append(Cell{amountText(l.credit), Right});
        r.cells.append(Cell{balanceText(l.balance.cents), Right});
        // Ties the row to the document behind the entry; the opening and total rows have none.
        r.docId = l.documentId;
        table.rows.append(std::move(r));
    }
    table.rows.append(totalRow({cell({}), cell({}), cell({}), cell(QStringLiteral("Оборот и крайно салдо")), cell({}),
                                cell(card.debit.toString(), Right), cell(card.credit.toString(), Right),
                                cell(balanceText(card.closing().cents), Right)}));
}

Table generalLedger(const Context &ctx)
{
    const QString account = cardAccount(ctx);
    // The account is settled once, so the title and the card speak of the same one. The subtitle
    // and the opening warning then take their dates from the card's own range.
    const LedgerCard card = Reports{ctx.db, false}.generalLedger(account, reportRange(ctx));
    Table t;
    t.title = QStringLiteral("Главна книга · %1 %2").arg(account, card.name);
    t.subtitle = card.range.label()
                 + QStringLiteral(" · друга сметка: въведете я в търсенето или я изберете в оборотната ведомост");
    t.columns = ledgerColumns();
    addCard(t, card, true);
    t.chips.append(Chip{QStringLiteral("Крайно салдо ") + balanceText(card.closing().cents), false});
    warnOpenings(t, ctx.db, card.range.from.year());
    return t;
}

// A parameter that yields an id of at least 1 opens that partner's cards. Anything else leads to
// the list of balances, from which a partner can be picked.
Table partnerCard(const Context &ctx)
{
    const qint64 id = wholeNumber(ctx.param);
    return id >= 1 ? partnerCards(ctx, id) : partnerBalances(ctx);
}

} // namespace tuvel::views
