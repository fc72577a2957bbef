/*
 * Turns the results of the VAT service into tables for the VAT tab and handles three commands on
 * VAT data. vatDomain hands out both halves: vatView looks up a view's builder by name, and
 * VatVerbList ties command keys to handlers. The ledgers, the deals review, the return and VIES
 * take their month from the context's period, while the tax calendar starts from today. Buttons
 * carry text keys such as "vat:filed:2025-3:1", which the handlers split into fields again, so a
 * key's format must change on both sides at once.
 */
#include "views/vatviews.h"

#include "core/database.h"
#include "core/document.h"
#include "core/plural.h"
#include "core/taxsets.h"
#include "services/cashvat.h"
#include "services/oss.h"
#include "services/vat.h"
#include "views/viewrows.h"

#include <QHash>

namespace tuvel::views {

namespace {

// Styles are plain words, and one string may hold several separated by a space, as "right bold" in
// cellRow.
const QString Right = QStringLiteral("right");
const QString Mono = QStringLiteral("mono");
const QString Muted = QStringLiteral("muted");

// "данъчен период MM.yyyy" of the context's period.
QString periodText(const Context &ctx)
{
    // Only month and year are printed, so any day of March 2025 gives "данъчен период 03.2025".
    return QStringLiteral("данъчен период %1").arg(ctx.period.toString(QStringLiteral("MM.yyyy")));
}

// Keeps ledger rows readable by leaving zero amounts empty. The test is on the final sum, so 100
// and -100 added together also give a blank. Totals call toString() directly and therefore do show
// a zero.
QString amountOrBlank(Money value)
{
    return value.cents == 0 ? QString() : value.toString();
}

VatService service(const Context &ctx)
{
    return VatService{ctx.db, ctx.user};
}

// The six cells that start a row of either ledger.
QList<Cell> ledgerHead(const VatLedgerRow &r)
{
    // These cells must stay in step with the first six columns of both purchases and sales, and
    // with the six leading cells that totalRow builds.
    return {cell(QString::number(r.no), Muted), cell(r.docCode, Mono), cell(r.number, Mono), cell(date(r.date), Mono),
            cell(r.partnerTaxId, Mono), cell(r.partnerName, QStringLiteral("bold"))};
}

// The amounts follow the six head cells, so the caller must pass one cell for each remaining
// column: four in purchases, where the first is the basis text, and five in sales. The document id
// ties the row to its source document; total rows set none.
Row ledgerRow(const VatLedgerRow &r, const QList<Cell> &amounts)
{
    Row row;
    row.cells = ledgerHead(r) + amounts;
    row.docId = r.documentId;
    return row;
}

// Puts "Общо" under the partner column, after five empty cells, then skips the given number of
// columns before the amounts. Purchases pass 1 for the subject column, which makes 5 + 1 + 1 + 3 =
// 10 cells for 10 columns; sales pass 0, which makes 5 + 1 + 0 + 5 = 11.
Row totalRow(int blanks, const QList<Cell> &amounts)
{
    Row row;
    row.kind = QStringLiteral("total");
    for (int i = 0; i < 5; ++i)
        row.cells.append(cell(QString()));
    row.cells.append(cell(QStringLiteral("Общо")));
    for (int i = 0; i < blanks; ++i)
        row.cells.append(cell(QString()));
    row.cells += amounts;
    return row;
}

// The frame shared by both ledgers; the caller still has to set the columns. The button's
// "go:vat.r" leads to the view registered as "r" in vatBuilders, which is dealsReview.
Table ledgerTable(const Context &ctx, const QString &title)
{
    Table t;
    t.title = title;
    t.subtitle = periodText(ctx);
    t.emptyText = QStringLiteral("Няма документи в дневника за периода.");
    t.buttons = {HeaderButton{QStringLiteral("Видове сделки"), QStringLiteral("go:vat.r"), false}};
    return t;
}

Table purchases(const Context &ctx)
{
    const VatLedger ledger = service(ctx).purchaseLedger(ctx.period.year(), ctx.period.month());
    Table t = ledgerTable(ctx, QStringLiteral("Дневник за покупките"));
    t.columns = {column(QStringLiteral("№"), 36),          column(QStringLiteral("Вид"), 40),
                 column(QStringLiteral("Документ"), 108),  column(QStringLiteral("Дата"), 92),
                 column(QStringLiteral("ИН по ДДС"), 124), column(QStringLiteral("Контрагент"), 0),
                 column(QStringLiteral("Предмет"), 0),     column(QStringLiteral("Без ДК · к. 9"), 140, 0, true),
                 column(QStringLiteral("ДО · к. 10, 12"), 150, 0, true),
                 column(QStringLiteral("ДДС · к. 11, 13"), 130, 0, true)};
    for (const VatLedgerRow &r : ledger.rows) {
        // A ledger column the row has no entry for reads as a default Money, so the sums below
        // need no check for presence.
        const auto c = [&](qint32 n) { return r.amounts.value(n); };
        Row row = ledgerRow(r, {cell(r.basis, Muted), cell(amountOrBlank(c(9) + c(15)), Right),
                                cell((c(10) + c(12)).toString(), Right), cell((c(11) + c(13)).toString(), Right)});
        t.rows.append(row);
    }
    // The total is added only under real rows. A total row on its own would make the table
    // non-empty, and the text for an empty ledger would have no place.
    if (!t.rows.isEmpty()) {
        // Totals come from the ledger itself and are not added up from the rows above, but they
        // must combine the same column numbers as the row cells do.
        const auto T = [&](qint32 n) { return ledger.total(n); };
        t.rows.append(totalRow(1, {cell((T(9) + T(15)).toString(), Right), cell((T(10) + T(12)).toString(), Right),
                                   cell((T(11) + T(13)).toString(), Right)}));
    }
    return t;
}

Table sales(const Context &ctx)
{
    const VatLedger ledger = service(ctx).salesLedger(ctx.period.year(), ctx.period.month());
    Table t = ledgerTable(ctx, QStringLiteral("Дневник за продажбите"));
    t.columns = {column(QStringLiteral("№"), 36),
                 column(QStringLiteral("Вид"), 40),
                 column(QStringLiteral("Документ"), 108),
                 column(QStringLiteral("Дата"), 92),
                 column(QStringLiteral("ИН по ДДС"), 112),
                 column(QStringLiteral("Контрагент"), 0),
                 column(QStringLiteral("ДО 20 % · к. 11"), 112, 0, true),
                 column(QStringLiteral("ДДС · к. 12"), 100, 0, true),
                 column(QStringLiteral("ДО · к. 13, 14"), 112, 0, true),
                 column(QStringLiteral("ДДС · к. 15"), 100, 0, true),
                 column(QStringLiteral("Други · к. 17–25"), 130, 0, true)};
    // Running sum of the last column. It is built from the same per-row figure that the cell
    // shows, so the total always agrees with the rows, unlike the other totals, which are asked of
    // the ledger.
    Money others;
    for (const VatLedgerRow &r : ledger.rows) {
        const auto c = [&](qint32 n) { return r.amounts.value(n); };
        Money other;
        for (const qint32 n : {17, 19, 20, 21, 22, 23, 24, 25})
            other += c(n);
        others += other;
        t.rows.append(ledgerRow(r, {cell(amountOrBlank(c(11)), Right), cell(amountOrBlank(c(12)), Right),
                                    cell(amountOrBlank(c(13) + c(14)), Right), cell(amountOrBlank(c(15)), Right),
                                    cell(amountOrBlank(other), Right)}));
    }
    if (!t.rows.isEmpty()) {
        const auto T = [&](qint32 n) { return ledger.total(n); };
        t.rows.append(totalRow(0, {cell(T(11).toString(), Right), cell(T(12).toString(), Right),
                                   cell((T(13) + T(14)).toString(), Right), cell(T(15).toString(), Right),
                                   cell(others.toString(), Right)}));
    }
    return t;
}

// The cells of the return in the order the view shows them.
struct ReturnLine {
    // Decides when declaration shows a line. Section is a heading without code or amount; Plain
    // and Strong appear even at zero, Strong in bold; Optional appears only if the return holds
    // the cell and its amount is not zero.
    enum Shape { Section, Plain, Optional, Strong };
    Shape shape;
    // Codes are ASCII and are read as Latin-1. Labels are Cyrillic in UTF-8 and must go through
    // QString::fromUtf8, or they come out garbled.
    const char *code;
    const char *label;
};

// The order here is the order on screen. The last section has no lines of its own because
// declaration appends the result row and the SplitLines after the loop, so a line added at the end
// would land above the result.
constexpr ReturnLine ReturnLines[] = {
    {ReturnLine::Section, "", "Раздел А · Данни за начисления ДДС"},
    {ReturnLine::Plain, "01", "Общ размер на данъчните основи за облагане с ДДС"},
    {ReturnLine::Plain, "11", "Данъчна основа на облагаемите доставки със ставка 20 %"},
    {ReturnLine::Plain, "21", "Начислен ДДС 20 %"},
    {ReturnLine::Plain, "12", "Данъчна основа на ВОП и на получени доставки по чл. 82, ал. 2–6"},
    {ReturnLine::Plain, "22", "Начислен ДДС за ВОП и за получени доставки по чл. 82, ал. 2–6"},
    {ReturnLine::Plain, "13", "Данъчна основа на облагаемите доставки със ставка 9 %"},
    {ReturnLine::Plain, "24", "Начислен ДДС 9 %"},
    {ReturnLine::Plain, "14", "Данъчна основа на доставките със ставка 0 % по глава трета"},
    {ReturnLine::Plain, "15", "Данъчна основа на ВОД"},
    {ReturnLine::Optional, "16", "Данъчна основа на доставки по чл. 140, 146 и 173"},
    {ReturnLine::Optional, "17", "Данъчна основа на услуги по чл. 21, ал. 2 в друга държава членка"},
    {ReturnLine::Optional, "18", "Данъчна основа на доставки по чл. 69, ал. 2"},
    {ReturnLine::Optional, "19", "Данъчна основа на освободени доставки и освободени ВОП"},
    {ReturnLine::Strong, "20", "Всичко начислен ДДС"},
    {ReturnLine::Section, "", "Раздел Б · Данни за упражненото право на данъчен кредит"},
    {ReturnLine::Plain, "30", "Данъчна основа на получените доставки без право на данъчен кредит"},
    {ReturnLine::Plain, "31", "Данъчна основа на получените доставки с право на пълен данъчен кредит"},
    {ReturnLine::Plain, "41", "ДДС с право на пълен данъчен кредит"},
    {ReturnLine::Optional, "32", "Данъчна основа на получените доставки с право на частичен данъчен кредит"},
    {ReturnLine::Optional, "42", "ДДС с право на частичен данъчен кредит"},
    {ReturnLine::Strong, "40", "Общо данъчен кредит"},
    {ReturnLine::Section, "", "Раздел В · Резултат за периода"},
};

// How the result is split: the tax to pay set off or paid, the tax to refund by the way it comes back.
const ReturnLine SplitLines[] = {
    {ReturnLine::Plain, "70", "Данък за внасяне, приспаднат по чл. 92, ал. 1 ЗДДС"},
    {ReturnLine::Plain, "71", "Данък за внасяне, внесен ефективно"},
    {ReturnLine::Plain, "80", "Данък за възстановяване по чл. 92, ал. 1 ЗДДС"},
    {ReturnLine::Plain, "81", "Данък за възстановяване по чл. 92, ал. 3 ЗДДС"},
    {ReturnLine::Plain, "82", "Данък за възстановяване по чл. 92, ал. 4 ЗДДС"},
};

// The code is bold in every row; strong also makes the label and the amount bold.
Row cellRow(const QString &code, const QString &label, Money value, bool strong)
{
    Row r;
    r.cells = {cell(code, QStringLiteral("mono bold")), cell(label, strong ? QStringLiteral("bold") : QString()),
               cell(value.toString(), strong ? QStringLiteral("right bold") : Right)};
    return r;
}

// Asks for the return once and derives everything else from it: the subtitle, the buttons, the
// rows and the chips. Whether the month is filed changes the subtitle and the buttons, while the
// amounts are shown the same way in both cases.
Table declaration(const Context &ctx)
{
    const int year = ctx.period.year();
    const int month = ctx.period.month();
    const VatService vat = service(ctx);
    const VatReturn r = vat.vatReturn(year, month);
    // The deadlines are looked up from the first day of the following month, and the first one
    // returned is shown as the filing date. addMonths carries the year over, so December 2025
    // gives 1 January 2026.
    const QDate next = QDate(year, month, 1).addMonths(1);
    const QList<TaxDeadline> deadlines = vat.calendar(next, 3);
    const bool filed = vat.isFiled(year, month);
    const QString monthText = ctx.period.toString(QStringLiteral("MM.yyyy"));
    // Tells a cell that is absent from the return from one that is there with a zero amount, which
    // the amount alone does not show.
    const auto present = [&](const char *code) { return r.cells.contains(QLatin1String(code)); };
    const Money pay = r.cell(QStringLiteral("50"));
    const Money refund = r.cell(QStringLiteral("60"));

    Table t;
    t.title = QStringLiteral("Справка-декларация по ЗДДС");
    t.subtitle = periodText(ctx);
    if (filed)
        t.subtitle += QStringLiteral(" · ") + vat.filedNote(year, month);
    else if (!deadlines.isEmpty())
        t.subtitle += QStringLiteral(" · подаване до %1").arg(date(deadlines.first().date));
    // What the chip's tax to pay leaves out: the whole of cell 50 and what earlier refunds set off of it.
    if (const QString setOff = r.setOffText(); !setOff.isEmpty())
        t.subtitle += QStringLiteral(" · ") + setOff;
    // What is paid is the tax to pay less what is set off against tax to refund of earlier months (cell 70).
    const Money paid = r.cell(QStringLiteral("71"));
    // The payment form opens with cell 71 and not cell 50. With 500 to pay and 200 of it set off,
    // the button carries 300; if everything is set off, there is no button.
    if (present("71") && paid.cents > 0)
        t.buttons.append(HeaderButton{QStringLiteral("Нареди плащането"),
                                      QStringLiteral("form:budgetpay:new:tax:%1:ДДС за %2").arg(paid.toString(), monthText),
                                      false});
    t.buttons.append(HeaderButton{QStringLiteral("Видове сделки"), QStringLiteral("go:vat.r"), false});
    // Splitting makes sense only while the month is open and there is an amount to divide, whether
    // to pay or to refund.
    if (!filed && (pay.cents > 0 || refund.cents > 0))
        t.buttons.append(HeaderButton{QStringLiteral("Разпредели резултата"),
                                      QStringLiteral("form:vatsplit:%1-%2").arg(year).arg(month), false});
    // The first two arg calls fill year and month and leave %3 for the flag. For March 2025 the
    // key becomes "vat:filed:2025-3:1" to mark the month and "vat:filed:2025-3:0" to withdraw the
    // mark; fileMonth reads these fields back.
    const QString filingKey = QStringLiteral("vat:filed:%1-%2:%3").arg(year).arg(month);
    t.buttons.append(filed ? HeaderButton{QStringLiteral("Отмени подаването"), filingKey.arg(0), false}
                           : HeaderButton{QStringLiteral("Отбележи като подадена"), filingKey.arg(1), true});
    t.columns = {column(QStringLiteral("Клетка"), 70), column(QStringLiteral("Показател"), 0),
                 column(QStringLiteral("Сума, EUR"), 170, 0, true)};
    for (const ReturnLine &line : ReturnLines) {
        const QString code = QLatin1String(line.code);
        const QString label = QString::fromUtf8(line.label);
        if (line.shape == ReturnLine::Section) {
            Row s;
            s.kind = QStringLiteral("section");
            // Three cells, so that the heading stands in the middle column, above the labels.
            s.cells = {cell(QString()), cell(label), cell(QString())};
            t.rows.append(s);
        } else if (line.shape != ReturnLine::Optional || (present(line.code) && r.cell(code).cents != 0)) {
            t.rows.append(cellRow(code, label, r.cell(code), line.shape == ReturnLine::Strong));
        }
    }
    // Exactly one result row is added. Tax to pay comes first, then a refund; a month with neither
    // still shows cell 50, so the section is not left without a result.
    if (present("50") && pay.cents > 0)
        t.rows.append(cellRow(QStringLiteral("50"), QStringLiteral("ДДС за внасяне"), pay, true));
    else if (present("60") && refund.cents != 0)
        t.rows.append(cellRow(QStringLiteral("60"), QStringLiteral("ДДС за възстановяване"), refund, true));
    else
        t.rows.append(cellRow(QStringLiteral("50"), QStringLiteral("ДДС за внасяне"), pay, true));
    for (const ReturnLine &line : SplitLines) {
        // The first digit tells the side: codes 70 and 71 divide the tax to pay, the others the
        // refund. Lines of a side without a positive amount are left out, so with 300 to pay and
        // no refund only 70 and 71 appear, even where one of them is zero.
        const bool ofPay = line.code[0] == '7';
        if ((ofPay ? pay : refund).cents > 0)
            t.rows.append(cellRow(QLatin1String(line.code), QString::fromUtf8(line.label),
                                  r.cell(QLatin1String(line.code)), false));
    }
    // Warnings go before the result chip and are flagged true, the result false. An empty string
    // means there is nothing to warn about and adds no chip.
    for (const QString &warning : {r.staleSplit, r.unkeptSplit}) {
        if (!warning.isEmpty())
            t.chips.append(Chip{warning, true});
    }
    t.chips.append(Chip{r.resultText(), false});
    return t;
}

// Kinds of supply without an amount stay blank, but the sum of the three is always printed: goods
// of 100 and services of 50 leave the triangular cell empty and total 150. There is no total row,
// so a month without supplies shows the empty text.
Table viesView(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("VIES декларация");
    t.subtitle = periodText(ctx);
    t.emptyText = QStringLiteral("Няма вътреобщностни доставки за периода. VIES декларация не се подава.");
    t.columns = {column(QStringLiteral("Получател"), 0),          column(QStringLiteral("ИН по ДДС"), 150),
                 column(QStringLiteral("ВОД на стоки"), 130, 0, true), column(QStringLiteral("Тристранни"), 120, 0, true),
                 column(QStringLiteral("Услуги чл. 21"), 130, 0, true), column(QStringLiteral("Общо"), 130, 0, true)};
    for (const ViesRow &v : service(ctx).vies(ctx.period.year(), ctx.period.month()))
        t.rows.append(row({cell(v.partnerName, QStringLiteral("bold")), cell(v.partnerTaxId, Mono),
                           cell(amountOrBlank(v.goods), Right), cell(amountOrBlank(v.triangular), Right),
                           cell(amountOrBlank(v.services), Right),
                           cell((v.goods + v.triangular + v.services).toString(), QStringLiteral("right bold"))}));
    return t;
}

// Counts from today and ignores the period chosen in the context, so changing the month does not
// change this view.
Table calendar(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Данъчен календар");
    t.subtitle = QStringLiteral("предстоящи срокове · събота и неделя се отместват към следващия работен ден");
    t.columns = {column(QStringLiteral("Срок"), 120), column(QStringLiteral("Задължение"), 0),
                 column(QStringLiteral("За период"), 150), column(QStringLiteral("Остават"), 150)};
    for (const TaxDeadline &d : service(ctx).calendar(ctx.today, 3)) {
        // Whole days left: 0 reads "днес", and up to 7 the cell is styled as a warning. On the 7th
        // a deadline on the 14th is highlighted and one on the 15th is muted.
        const qint64 days = ctx.today.daysTo(d.date);
        t.rows.append(row({cell(date(d.date), QStringLiteral("mono bold")), cell(d.title), cell(d.period, Muted),
                           cell(days == 0 ? QStringLiteral("днес")
                                          : QStringLiteral("след %1").arg(
                                              countOf(days, QStringLiteral("ден"), QStringLiteral("дни"))),
                                days <= 7 ? QStringLiteral("warn") : Muted)}));
    }
    return t;
}

// The names are the part after "vat." in a view key, so renaming one also breaks the buttons that
// lead to it, such as "go:vat.r". The hash is built on the first call and shared afterwards.
const QHash<QString, Builder> &vatBuilders()
{
    static const QHash<QString, Builder> builders = {
        {QStringLiteral("r"), dealsReview}, {QStringLiteral("p"), purchases}, {QStringLiteral("s"), sales},
        {QStringLiteral("d"), declaration}, {QStringLiteral("v"), viesView},  {QStringLiteral("k"), calendar},
        {QStringLiteral("pc"), partialCreditView}, {QStringLiteral("ca"), cashVatView},
        {QStringLiteral("oss"), ossView}, {QStringLiteral("is"), intrastatView},
    };
    return builders;
}

Builder vatView(const keys::ViewKey &key)
{
    return vatBuilder(key.name);
}

QStringList vatNames()
{
    QStringList names = vatBuilders().keys();
    // A QHash returns its keys in no defined order; sorting gives callers a stable list.
    names.sort();
    return names;
}

// "vat:filed:year-month:flag": "1" marks the month filed, anything else withdraws the mark.
QString fileMonth(const Context &c, const QString &key, bool *ok)
{
    // Fields are counted from 0 between the colons: in "vat:filed:2025-3:1" field 2 is "2025-3"
    // and field 3 is "1". The month comes from the key, not from the context, so the button acts
    // on the month it was drawn for.
    const Period p = yearMonth(keys::field(key, 2));
    const bool filed = flag(keys::field(key, 3));
    return finish(VatService{c.db, c.user}.setFiled(p.year, p.month, filed, c.user),
                  filed ? QStringLiteral("Периодът е отбелязан като подаден. Записите му по ДДС вече не се променят.")
                        : QStringLiteral("Отбелязването е отменено."),
                  ok);
}

// "cashvat:protocols": the protocols of the payments up to the end of the current month.
QString cashProtocols(const Context &c, const QString &, bool *ok)
{
    // The key holds no month, so the context's period decides how far the run goes.
    const ProtocolRun r = CashVatService{c.db, c.user}.issueProtocols(c.period.year(), c.period.month());
    // The answer starts with the number of protocols issued, and what the run reports in left
    // follows it, joined with spaces.
    QStringList told{QStringLiteral("Издадени са %1 по касова отчетност.")
                         .arg(countOf(r.id, QStringLiteral("протокол"), QStringLiteral("протокола")))};
    told << r.left;
    return finish(r, told.join(QLatin1Char(' ')), ok);
}

// "ossrate:delete:country:micros": deletes a member state's rate.
QString deleteOssRate(const Context &c, const QString &key, bool *ok)
{
    // Field 3 is the rate as a whole number of micros, handed to Decimal unchanged. Together with
    // the country in field 2 it names the rate to delete.
    return finish(OssService{c.db, c.user}.removeRate(keys::field(key, 2), Decimal{wholeNumber(keys::field(key, 3))}),
                  QStringLiteral("Ставката е изтрита."), ok);
}

// Prefix verbs have more fields after the text given here, which their handlers read by position;
// the Whole verb has none, and its handler ignores the key.
const Verb VatVerbList[] = {
    {"vat:filed:", Verb::Prefix, fileMonth},
    {"cashvat:protocols", Verb::Whole, cashProtocols},
    {"ossrate:delete:", Verb::Prefix, deleteOssRate},
};

} // namespace

Builder vatBuilder(const QString &name)
{
    // An unknown name yields an empty Builder, which buildView tests for before calling.
    return vatBuilders().value(name);
}

Table dealsReview(const Context &ctx)
{
    const int year = ctx.period.year();
    const int month = ctx.period.month();
    const VatService vat = service(ctx);
    const bool filed = vat.isFiled(year, month);
    // Indexed by code so that each entry finds its deal without another query. An entry whose code
    // is not in the list gets a default VatDeal.
    QHash<QString, VatDeal> deals;
    for (const VatDeal &d : vat.deals(QString(), false))
        deals.insert(d.code, d);

    Table t;
    t.title = QStringLiteral("Видове сделки по ЗДДС");
    t.subtitle = periodText(ctx) + (filed ? QStringLiteral(" · периодът е подаден, сделките не се променят")
                                          : QStringLiteral(" · видът определя колоните в дневниците"));
    t.emptyText = QStringLiteral("Няма документи с ДДС за периода.");
    t.columns = {column(QStringLiteral("Дата"), 92),         column(QStringLiteral("Документ"), 120),
                 column(QStringLiteral("Контрагент"), 0),   column(QStringLiteral("Основа"), 110, 0, true),
                 column(QStringLiteral("ДДС"), 100, 0, true), column(QStringLiteral("Вид сделка"), 0, 3),
                 column(QStringLiteral("Определен"), 120),  column(QString(), 90)};
    // Remembers the answer for each document, so a document with several entries is checked once.
    // It stays empty in a filed month, where no row gets a button anyway.
    QHash<qint64, bool> fixedDeal; // whether the document's deal is its invoice's or its pair's
    const QList<VatService::PostedEntry> posted = vat.postedEntries(year, month);
    // The deal form changes a document of one VAT entry only.
    QHash<qint64, int> entriesOf;
    // Counted over the whole month before the search filter below. Otherwise a document with two
    // entries, one of them filtered out, would look like a document with one and get a button.
    for (const VatService::PostedEntry &e : posted)
        ++entriesOf[e.documentId];
    for (const VatService::PostedEntry &e : posted) {
        const VatDeal deal = deals.value(e.dealCode);
        // The search text is compared with the partner, the document number, and the deal's name
        // and code; entries that do not match are skipped before any check of their deal.
        if (!matches(ctx, {e.partner, e.number, deal.name, deal.code}))
            continue;
        const bool chosen = e.source == vatsource::User;
        Row r;
        r.docId = e.documentId;
        r.cells = {cell(date(e.date), Mono),
                   cell(e.typeCode + QLatin1Char(' ') + e.number, QStringLiteral("mono bold")),
                   cell(e.partner),
                   cell(e.base.toString(), Right),
                   cell(amountOrBlank(e.vat), Right),
                   cell(deal.name + QStringLiteral(" · ") + deal.reporting),
                   chosen ? cell(QStringLiteral("избран"), QStringLiteral("ok")) : cell(QStringLiteral("автоматично"), Muted)};
        // The deal form of a reversal, of what it reverses or of a note only says why the deal does not change.
        if (!filed && !fixedDeal.contains(e.documentId))
            fixedDeal.insert(e.documentId, !vat.fixedDealRefusal(e.documentId).isEmpty());
        // The button needs an open month, a deal that is not fixed and a single entry in the
        // document. In the other cases an empty cell keeps the row as long as its eight columns.
        if (filed || fixedDeal.value(e.documentId) || entriesOf.value(e.documentId) > 1)
            r.cells.append(cell(QString()));
        else
            setButton(r, QStringLiteral("Смени"), QStringLiteral("form:vatdeal:%1").arg(r.docId));
        t.rows.append(r);
    }
    return t;
}

Domain vatDomain()
{
    return {"vat", {ViewGroup{"vat", vatView, nullptr, vatNames}}, VatVerbList};
}

} // namespace tuvel::views
