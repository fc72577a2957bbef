/*
 * Lays out ledger figures as tables for the "rep" views. Each builder here takes the context,
 * settles its dates with reportRange, asks Reports or AnalyticsService for rows and turns them
 * into cells, with a totals row when there is something to total. The cells of a row must follow
 * the order of the table's columns, so the shared row helpers and the column lists change
 * together. The registry reaches the builders through reportDomain, whose reportView looks a name
 * up in reportBuilder.
 */
#include "views/reportviews.h"

#include "core/plural.h"
#include "services/analytics.h"
#include "services/reports.h"
#include "views/statementviews.h"
#include "views/viewrows.h"

#include <QHash>

namespace tuvel::views {

QString amountText(Money amount)
{
    return amount.cents != 0 ? amount.toString() : QString();
}

namespace {

// Counterpart of amountText for quantities: a value of zero micros leaves the cell blank, so a row
// that moved money but no stock shows no zeros.
QString decimalText(Decimal value)
{
    return value.micros != 0 ? value.toString() : QString();
}

const QString Right = QStringLiteral("right");

// ---- Trial balance

Row trialBalanceRow(const TrialBalanceRow &r)
{
    // Three kinds return from inside the switch. PartnerRow alone breaks out and is built after
    // it, so a new kind without its own return would be drawn as a partner.
    switch (r.kind) {
    case TrialBalanceRow::ClassHeading: {
        // Eight cells match the columns of trialBalance: code, name and six amounts. The first two
        // are overwritten and the amounts stay empty.
        Row section = sectionRow({}, 8);
        section.cells[0] = cell(r.code, QStringLiteral("mono"));
        section.cells[1] = cell(QStringLiteral("Раздел %1 · %2").arg(r.code, r.name));
        return section;
    }
    // A group total gets no link, since the general ledger is opened for an account: only account
    // rows carry "rep.gl:".
    case TrialBalanceRow::GroupTotal:
        return row(QList<Cell>{cell(r.code, QStringLiteral("mono bold")), cell(r.name, QStringLiteral("bold"))}
                   + amountCells(r.opening, r.debit, r.credit, QStringLiteral("right bold")));
    case TrialBalanceRow::AccountRow: {
        // The link carries the account code as the view's parameter: code 411 gives "rep.gl:411".
        Row account = row(QList<Cell>{cell(r.code, QStringLiteral("mono bold")), cell(r.name)}
                          + amountCells(r.opening, r.debit, r.credit, Right));
        account.link = QStringLiteral("rep.gl:") + r.code;
        return account;
    }
    case TrialBalanceRow::PartnerRow:
        break;
    }
    // The code cell stays empty and an em space indents the name, so the partner reads as a detail
    // of the account above.
    Row partner = row(QList<Cell>{cell({}), cell(QChar(0x2003) + r.name, QStringLiteral("muted"))}
                      + amountCells(r.opening, r.debit, r.credit, QStringLiteral("right muted")));
    // Without a partner id there is no card to open, so the row gets no link.
    if (r.partnerId > 0)
        partner.link = QStringLiteral("rep.pc:%1").arg(r.partnerId);
    return partner;
}

} // namespace

Table trialBalance(const Context &ctx)
{
    const TrialBalance tb = Reports{ctx.db, false}.trialBalance(reportRange(ctx), ctx.analytic);
    Table t;
    t.title = QStringLiteral("Оборотна ведомост");
    t.subtitle = (ctx.analytic ? QStringLiteral("аналитична") : QStringLiteral("синтетична")) + QStringLiteral(" · ")
                 + tb.range.label() + QStringLiteral(" · щракнете сметка за главна книга");
    t.emptyText = QStringLiteral("Няма движения за периода.");
    t.buttons = {HeaderButton{QStringLiteral("По признаци"), QStringLiteral("go:rep.an"), false}};
    t.columns = {column(QStringLiteral("Сметка"), 64), column(QStringLiteral("Наименование"), 0)};
    for (const char *title : {"Начално Дт", "Начално Кт", "Оборот Дт", "Оборот Кт", "Крайно Дт", "Крайно Кт"})
        t.columns.append(column(QString::fromUtf8(title), 112, 0, true));

    // A filter of spaces alone counts as no filter, which keeps the class headings and the totals
    // row.
    const bool filtered = !ctx.filter.trimmed().isEmpty();
    for (const TrialBalanceRow &r : tb.rows) {
        // Headings are not searched, they simply go while a filter is on. Any other row is tested
        // by its own code and name, so a partner row may stay when its account row does not.
        if (r.kind == TrialBalanceRow::ClassHeading ? filtered : !matches(ctx, {r.code, r.name}))
            continue;
        t.rows.append(trialBalanceRow(r));
    }
    // The totals come from the service for the whole period, not from the rows added here. Under a
    // filter they would not be the sum of what is shown, so the row is left out.
    if (!filtered && !tb.rows.isEmpty()) {
        t.rows.append(totalRow({cell({}), cell(QStringLiteral("Общо")), cell(tb.openingDebit.toString(), Right),
                                cell(tb.openingCredit.toString(), Right), cell(tb.debit.toString(), Right),
                                cell(tb.credit.toString(), Right), cell(tb.closingDebit.toString(), Right),
                                cell(tb.closingCredit.toString(), Right)}));
    }
    // Openings, turnovers and closings must each agree. Turnovers of 100 and 100 with closings of
    // 50 and 40 still give the warning chip. The test uses the period's totals, so a filter does
    // not change it.
    const bool balanced = tb.openingDebit == tb.openingCredit && tb.debit == tb.credit
                          && tb.closingDebit == tb.closingCredit;
    t.chips.append(balanced ? Chip{QStringLiteral("Дт = Кт ✓"), false} : Chip{QStringLiteral("Дт ≠ Кт"), true});
    warnOpenings(t, ctx.db, tb.range.from.year());
    return t;
}

// ---- Chess board

Table chessBoard(const Context &ctx)
{
    // ctx.filter plays no part here: the accounts, amounts and totals are shown as the service
    // returns them.
    const ReportRange range = reportRange(ctx);
    const ChessBoard board = Reports{ctx.db, false}.chessBoard(range);
    Table t;
    t.title = QStringLiteral("Шахматна ведомост");
    t.subtitle = range.label() + QStringLiteral(" · редове: дебит, колони: кредит");
    t.emptyText = QStringLiteral("Няма осчетоводени статии за периода.");
    t.columns = {column(QStringLiteral("Дт \\ Кт"), 70)};
    // One column for each credit account, between the debit account and the row total. Every row
    // below must therefore have two cells more than there are credit accounts, in this same
    // account order.
    for (const QString &credit : board.creditAccounts)
        t.columns.append(column(credit, 0, 1, true));
    t.columns.append(column(QStringLiteral("Общо Дт"), 104, 0, true));

    for (const QString &debit : board.debitAccounts) {
        QList<Cell> cells{cell(debit, QStringLiteral("mono bold"))};
        for (const QString &credit : board.creditAccounts) {
            // A lookup that does not insert tells a pair without entries from a stored amount: the
            // first leaves an empty cell, the second is printed even if it is zero.
            const auto amount = board.cells.constFind(qMakePair(debit, credit));
            cells.append(cell(amount != board.cells.constEnd() ? amount->toString() : QString(), Right));
        }
        cells.append(cell(board.debitTotals.value(debit).toString(), QStringLiteral("right bold")));
        Row r = row(cells);
        r.link = QStringLiteral("rep.gl:") + debit;
        t.rows.append(r);
    }
    // The totals row walks the credit accounts in column order once more and ends with the grand
    // total under the row totals.
    if (!t.rows.isEmpty()) {
        QList<Cell> cells{cell(QStringLiteral("Общо Кт"))};
        for (const QString &credit : board.creditAccounts)
            cells.append(cell(board.creditTotals.value(credit).toString(), Right));
        cells.append(cell(board.total.toString(), Right));
        t.rows.append(totalRow(cells));
    }
    return t;
}

// ---- Chronological journal

Table chronological(const Context &ctx)
{
    const ReportRange range = reportRange(ctx);
    Table t;
    t.title = QStringLiteral("Хронологичен регистър");
    t.emptyText = QStringLiteral("Няма осчетоводени статии за периода.");
    t.columns = {column(QStringLiteral("№"), 44),          column(QStringLiteral("Дата"), 92),
                 column(QStringLiteral("Документ"), 104),  column(QStringLiteral("Контрагент"), 0),
                 column(QStringLiteral("Основание"), 0),   column(QStringLiteral("Дебит"), 70),
                 column(QStringLiteral("Кредит"), 70),     column(QStringLiteral("Сума, EUR"), 120, 0, true)};
    // Sums only the lines that pass the filter, so unlike the trial balance the totals row can
    // stay while searching.
    Money sum;
    for (const JournalLine &l : Reports{ctx.db, false}.chronological(range)) {
        if (!matches(ctx, {l.reference, l.partner, l.basis, l.note, l.debitAccount, l.creditAccount}))
            continue;
        // The line's own note is shown before the basis, which appears only when the note is
        // empty. The filter searches both, so a line can match on a basis that its row does not
        // show.
        Row r = row({cell(QString::number(l.number), QStringLiteral("muted")), cell(date(l.date), QStringLiteral("mono")),
                     cell(l.reference, QStringLiteral("mono")), cell(l.partner),
                     cell(l.note.isEmpty() ? l.basis : l.note, QStringLiteral("muted")),
                     cell(l.debitAccount, QStringLiteral("mono bold")), cell(l.creditAccount, QStringLiteral("mono bold")),
                     cell(l.amount.toString(), Right)});
        r.docId = l.documentId;
        t.rows.append(r);
        sum += l.amount;
    }
    // Counted before the totals row is appended: with 12 entries a later count would say 13.
    const qsizetype shown = t.rows.size();
    t.subtitle = QStringLiteral("всички осчетоводени статии · %1 · %2")
                     .arg(range.label())
                     .arg(countOf(shown, QStringLiteral("запис"), QStringLiteral("записа")));
    if (shown > 0) {
        t.rows.append(totalRow({cell({}), cell({}), cell({}), cell(QStringLiteral("Общо")), cell({}), cell({}), cell({}),
                                cell(sum.toString(), Right)}));
    }
    return t;
}

// ---- Turnovers by analytic feature

Table featureTurnovers(const Context &ctx)
{
    const QString feature = ctx.param.isEmpty() ? QStringLiteral("partner") : ctx.param;
    const bool quantities = feature == QLatin1String("item") || feature == QLatin1String("quantity");
    const bool currency = feature == QLatin1String("currency");
    // Cells in every row: four, or six when a pair of quantity or currency columns is added. The
    // feature is a single key, so both pairs never appear together.
    const qsizetype n = quantities || currency ? 6 : 4;
    const ReportRange range = reportRange(ctx);
    const AnalyticsService analytics{ctx.db, ctx.user};
    const QString name = analytics.featureName(feature);

    Table t;
    t.title = QStringLiteral("Обороти по признак „%1“").arg(name);
    t.subtitle = range.label()
                 + QStringLiteral(" · само сметките, които водят признака · без приключвателните статии");
    t.emptyText = QStringLiteral("Няма движения по сметки, които водят този признак. Признаците се включват в "
                                 "„Номенклатури › Сметкоплан“.");
    t.buttons = {HeaderButton{QStringLiteral("Друг признак"), QStringLiteral("form:anfeature"), true}};
    t.columns = {column(QStringLiteral("Сметка"), 90),
                 column(feature == QLatin1String("quantity") ? QStringLiteral("Мярка") : name, 0),
                 column(QStringLiteral("Оборот Дт"), 130, 0, true), column(QStringLiteral("Оборот Кт"), 130, 0, true)};
    if (quantities) {
        t.columns << column(QStringLiteral("Количество Дт"), 130, 0, true)
                  << column(QStringLiteral("Количество Кт"), 130, 0, true);
    }
    if (currency) {
        t.columns << column(QStringLiteral("Във валута Дт"), 130, 0, true)
                  << column(QStringLiteral("Във валута Кт"), 130, 0, true);
    }

    // Quantities and amounts in the currency are no amounts in euro.
    const QString figure = Right + QLatin1Char(' ') + NotAmount;
    // The account is matched by its beginning and the value's name anywhere in it, ignoring case.
    // Typing "41" keeps account 411 and drops 541, unless the value's name contains "41".
    const QString filter = ctx.filter.trimmed();
    QString lastAccount;
    bool any = false;
    Money debit;
    Money credit;
    for (const FeatureTurnover &f : analytics.turnovers(feature, range.from, range.to)) {
        if (!filter.isEmpty() && !f.account.startsWith(filter, Qt::CaseSensitive)
            && !f.valueName.contains(filter, Qt::CaseInsensitive))
            continue;
        // A heading starts when the account differs from the last row shown, so the rows of one
        // account must arrive together or its heading repeats. The flag gives the first row a
        // heading even if its account is empty, equal to the initial lastAccount.
        if (!any || f.account != lastAccount) {
            Row heading = sectionRow({}, int(n));
            heading.cells[0] = cell(f.account, QStringLiteral("mono"));
            heading.cells[1] = cell(f.account + QLatin1Char(' ') + f.accountName);
            t.rows.append(heading);
            lastAccount = f.account;
            any = true;
        }
        // A movement with no value for the feature is still listed, with its name muted.
        QList<Cell> cells{cell(f.account, QStringLiteral("mono muted")),
                          cell(f.valueName, f.value.isEmpty() ? QStringLiteral("muted") : QString()),
                          cell(amountText(f.debit), Right), cell(amountText(f.credit), Right)};
        if (quantities)
            cells << cell(decimalText(f.debitQuantity), figure) << cell(decimalText(f.creditQuantity), figure);
        if (currency)
            cells << cell(amountText(Money{f.debitCurrency}), figure)
                  << cell(amountText(Money{f.creditCurrency}), figure);
        Row r = row(cells);
        r.link = QStringLiteral("rep.gl:") + f.account;
        t.rows.append(r);
        debit += f.debit;
        credit += f.credit;
    }
    if (!t.rows.isEmpty()) {
        QList<Cell> cells{cell({}), cell(QStringLiteral("Общо")), cell(debit.toString(), Right),
                          cell(credit.toString(), Right)};
        // Quantities and currency amounts get no total, as rows may differ in unit or currency.
        // Empty cells fill the row up to the column count.
        while (cells.size() < n)
            cells.append(cell({}));
        t.rows.append(totalRow(cells));
    }
    return t;
}

// ---- Shared pieces and the group

ReportRange reportRange(const Context &ctx)
{
    // A period of 15 March still starts on 1 March, while a chosen start is taken as it stands.
    return ReportRange{ctx.from.isValid() ? ctx.from : QDate(ctx.period.year(), ctx.period.month(), 1), ctx.rangeEnd()};
}

QList<Column> ledgerColumns()
{
    return {column(QStringLiteral("Дата"), 92),        column(QStringLiteral("Документ"), 104),
            column(QStringLiteral("Контрагент"), 0),   column(QStringLiteral("Текст"), 0),
            column(QStringLiteral("Кор. сметка"), 92), column(QStringLiteral("Дебит"), 112, 0, true),
            column(QStringLiteral("Кредит"), 112, 0, true), column(QStringLiteral("Салдо"), 130, 0, true)};
}

// The cells exist before the caller touches them, so one that wants the title elsewhere passes an
// empty title and assigns by index. Index 1 needs a cellCount of at least 2.
Row sectionRow(const QString &title, int cellCount)
{
    Row r;
    r.kind = QStringLiteral("section");
    r.cells = {cell(title)};
    while (r.cells.size() < cellCount)
        r.cells.append(cell({}));
    return r;
}

// Balances are signed, debit above zero and credit below, and a credit balance is printed without
// its sign. Opening 100, debit 50 and credit 200 close at -50, which fills the cells as 100,
// empty, 50, 200, empty, 50.
QList<Cell> amountCells(Money opening, Money debit, Money credit, const QString &style)
{
    const Money closing = opening + debit - credit;
    return {cell(opening.cents > 0 ? opening.toString() : QString(), style),
            cell(opening.cents < 0 ? (-opening).toString() : QString(), style),
            cell(amountText(debit), style),
            cell(amountText(credit), style),
            cell(closing.cents > 0 ? closing.toString() : QString(), style),
            cell(closing.cents < 0 ? (-closing).toString() : QString(), style)};
}

// The table is built once, on the first call. An unknown name yields an empty Builder, which the
// registry reads as a view this group does not make.
Builder reportBuilder(const QString &name)
{
    static const QHash<QString, Builder> builders = {
        {QStringLiteral("an"), featureTurnovers}, {QStringLiteral("tb"), trialBalance},
        {QStringLiteral("gl"), generalLedger},    {QStringLiteral("ch"), chronological},
        {QStringLiteral("cb"), chessBoard},       {QStringLiteral("pc"), partnerCard},
    };
    return builders.value(name);
}

namespace {

Builder reportView(const keys::ViewKey &key)
{
    return reportBuilder(key.name);
}

// Must hold the same names as the table in reportBuilder: viewKeys publishes these, and a name
// without a builder would be a key that opens nothing.
QStringList reportNames()
{
    return {QStringLiteral("an"), QStringLiteral("cb"), QStringLiteral("ch"),
            QStringLiteral("gl"), QStringLiteral("pc"), QStringLiteral("tb")};
}

// Every report of the tab sums the journal of the range.
bool reportHeavy(const keys::ViewKey &)
{
    return true;
}

} // namespace

Domain reportDomain()
{
    // With no right function the registry falls back on the right of the "rep" module. The last
    // list is empty because the reports have no verbs.
    return {"report", {{"rep", reportView, nullptr, reportNames, reportHeavy}}, {}};
}

} // namespace tuvel::views
