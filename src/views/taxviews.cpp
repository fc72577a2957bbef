/*
 * Builds the corporate tax tables from what ProfitTaxService returns and runs the verbs behind
 * their row buttons. A view key of the "fs" group reaches its builder through taxView and the
 * table in taxBuilders, while a button's key reaches its handler through the prefixes in Taxes;
 * taxDomain hands out both. The builders leave the tax rules to the service and choose labels,
 * signs and styles, adding up a few totals themselves. They work on the year of ctx.period and do
 * not read the context's date range. Every builder and handler makes its own service from the
 * context, so they share no changing state.
 */
#include "views/taxviews.h"

#include "core/database.h"
#include "core/taxsets.h"
#include "services/assets.h"
#include "services/profittax.h"
#include "views/viewrows.h"

#include <QHash>

namespace tuvel::views {

namespace {

const QString Right = QStringLiteral("right");
const QString Bold = QStringLiteral("bold");
const QString Muted = QStringLiteral("muted");

// A worksheet line: label, note, three empty cells and the amount.
Row figure(const QString &label, Money amount, const QString &style, const QString &note = {})
{
    // The style is split into tokens to find "bold" as a whole word: "right bold" makes the label
    // bold too, "right muted" leaves it plain. The amount must stay the sixth cell, since the
    // sixth column of profitTaxView is the one headed as the sum.
    return row({cell(label, style.split(QLatin1Char(' ')).contains(Bold) ? Bold : QString()), cell(note, Muted), cell({}),
                cell({}), cell({}), cell(amount.toString(), style)});
}

QString adjustmentKind(const TaxAdjustment &a)
{
    // This test comes first, so an automatic row shows the title of its source even when its kind
    // is a loss.
    if (a.automatic)
        return taxSourceTitle(a.source);
    // A loss carried forward is named short, with the year it arose.
    if (a.kind == taxadjust::Loss)
        return a.lossYear > 0 ? QStringLiteral("пренесена загуба от %1 г.").arg(a.lossYear)
                              : QStringLiteral("пренесена загуба");
    // Lower case keeps these titles in line with the loss texts above, as they stand in the middle
    // of a row.
    return taxadjust::title(a.kind).toLower();
}

// The amount is stored without a side, so a.increase picks the column: it goes in the fourth cell
// for an increase and in the fifth for a decrease, and the other one stays empty. The sixth cell
// is left to the net total of the adjustments and the figures.
Row adjustmentRow(const TaxAdjustment &a, int year)
{
    const QString amount = a.amount.toString();
    const QString kind = adjustmentKind(a);
    Row r = row({cell(a.title), cell(a.basis, Muted), cell(kind, Muted),
                 cell(a.increase ? amount : QString(), Right), cell(a.increase ? QString() : amount, Right), cell({})});
    // Automatic rows are derived by the service, so only the others can be deleted here. The key
    // ends in the id, as in "taxadj:delete:7", and deleteAdjustment reads it back from there.
    if (!a.automatic) {
        // The three texts go into one arg call on purpose: they are put in together, so a title
        // that itself holds "%2" is shown as typed. Chained calls would replace that part of the
        // title.
        setButton(r, QStringLiteral("Изтрий"), QStringLiteral("taxadj:delete:%1").arg(a.id),
                  Confirm{QStringLiteral("Изтриване на преобразуване"),
                          QStringLiteral("„%1“ за %2 ще бъде изтрито от преобразуването за %3 г.")
                              .arg(a.title, amount, QString::number(year)),
                          QStringLiteral("Изтрий")});
    }
    return r;
}

// Appends the rows from the result before losses down to the advance payments. Results and
// differences come signed, but the rows show them without a minus and let the label tell the side.
void taxRows(Table &t, const ProfitTaxComputation &c, const AdvancePlan &plan)
{
    t.rows << section(QStringLiteral("Данъчен финансов резултат и данък"));
    t.rows << figure(QStringLiteral("Данъчен резултат преди пренесени загуби"), c.resultBeforeLoss, Right);
    // The deducted loss has a row only when there is one, so a year without it goes straight to
    // the tax result.
    if (c.lossDeducted.cents != 0)
        t.rows << figure(QStringLiteral("Приспадната загуба от минали години"), c.lossDeducted, Right,
                         QStringLiteral("ЗКПО, чл. 70 и 71"));
    // A result of -1 500,00 is shown as a tax loss of 1 500,00. Zero counts as a profit.
    const bool loss = c.taxResult.cents < 0;
    t.rows << figure(loss ? QStringLiteral("Данъчна загуба") : QStringLiteral("Данъчна печалба"),
                     loss ? -c.taxResult : c.taxResult, QStringLiteral("right bold"), QStringLiteral("ЗКПО, чл. 18–20"));
    t.rows << figure(QStringLiteral("Корпоративен данък, %1 %").arg(c.rate.toString()), c.tax, QStringLiteral("right bold"),
                     QStringLiteral("ЗКПО, чл. 20"));
    t.rows << figure(QStringLiteral("Начислен до момента"), c.posted, QStringLiteral("right muted"));
    // What is still to be posted. With a tax of 1 000,00 and 1 200,00 posted it is -200,00, shown
    // as 200,00 posted in excess; with 600,00 posted, 400,00 remain and are marked as a warning;
    // with equal amounts the row shows zero in the "ok" style.
    const Money d = c.tax - c.posted;
    const QString until = QStringLiteral("до 30.06.%1 г.").arg(c.year + 1);
    if (d.cents < 0)
        t.rows << figure(QStringLiteral("Начислен в повече"), -d, QStringLiteral("right warn"), until);
    else
        t.rows << figure(QStringLiteral("Остава за начисляване"), d,
                         d.cents > 0 ? QStringLiteral("right warn") : QStringLiteral("right ok"), until);
    // A plan without payments adds nothing here; taxAdvancesView explains why there are none.
    if (!plan.payments.isEmpty()) {
        t.rows << figure(QStringLiteral("Определени авансови вноски за годината"), plan.total(),
                         QStringLiteral("right muted"));
        // The base is worked out from the computed tax, not from the posted one, so it moves with
        // each adjustment even before anything is posted.
        const Money base = plan.interestBase(c.tax);
        if (base.cents > 0)
            t.rows << figure(QStringLiteral("Основа за лихва по авансовите вноски"), base, QStringLiteral("right warn"),
                             QStringLiteral("ЗКПО, чл. 89, ал. 2"));
    }
}

} // namespace

Table profitTaxView(const Context &ctx)
{
    // Only the year of the period counts: the worksheet is the same from any month of that year.
    const int year = ctx.period.year();
    const ProfitTaxService service(ctx.db, ctx.user);
    const ProfitTaxComputation c = service.compute(year);
    const AdvancePlan plan = service.advances(year);
    Table t;
    t.title = QStringLiteral("Корпоративен данък за %1 г.").arg(year);
    t.subtitle = QStringLiteral("годишна декларация от 1 март до 30 юни %1 г.").arg(year + 1);
    // The posting button is the primary one while the computed tax differs from the posted one,
    // which covers too much posted as well as too little. The year travels in the form keys, so
    // the forms do not depend on the month in view.
    t.buttons = {{QStringLiteral("Преобразуване"), QStringLiteral("form:taxadj:%1").arg(year), false},
                 {QStringLiteral("Начисли данъка"), QStringLiteral("form:taxaccrue:%1").arg(year), c.tax != c.posted},
                 {QStringLiteral("Авансови вноски"), QStringLiteral("go:fs.ta"), false}};
    // Months without posted depreciation make the accounting result too high, so the chip names
    // them next to the figures they affect.
    const QStringList undepreciated = AssetService{ctx.db, ctx.user}.monthsWithoutDepreciation(year);
    if (!undepreciated.isEmpty())
        t.chips << Chip{QStringLiteral("Без начислени амортизации за %1: резултатът е без тях")
                            .arg(undepreciated.join(QStringLiteral(", "))),
                        true};
    // What the user keyed beside a derived row is told in full under the title, long beside the buttons.
    if (!c.repeated.isEmpty()) {
        t.chips << Chip{QStringLiteral("Възможно двойно преобразуване"), true};
        t.subtitle += QStringLiteral(" · ") + c.repeated.join(QLatin1Char(' '));
    }
    // Split as above: the chip carries a short warning and the subtitle the full texts.
    if (!c.unsettledStock.isEmpty()) {
        t.chips << Chip{QStringLiteral("Неизчислена обезценка на изписани запаси"), true};
        t.subtitle += QStringLiteral(" · ") + c.unsettledStock.join(QLatin1Char(' '));
    }
    // These taxes are reported but need no action, so the chip is no warning. The subtitle lists
    // each account with its amount in brackets and takes the singular or plural word from the
    // number of accounts.
    if (!c.taxRowAccounts.isEmpty()) {
        QStringList accounts;
        for (const auto &[code, amount] : c.taxRowAccounts)
            accounts << QStringLiteral("%1 (%2)").arg(code, amount.toString());
        t.chips << Chip{QStringLiteral("Данъци извън резултата преди данъка"), false};
        t.subtitle += QStringLiteral(" · Извън резултата преди данъка са данъците на ред 14200 на отчета за приходите "
                                     "и разходите: %1 %2")
                          .arg(accounts.size() == 1 ? QStringLiteral("сметка") : QStringLiteral("сметки"),
                               accounts.join(QStringLiteral(", ")));
    }
    // Only the first column has width 0, so it takes all the free width. The rows below fill six
    // cells; the seventh column, without a title, is not given a cell by any of them.
    t.columns = {column(QStringLiteral("Показател"), 0, 1),         column(QStringLiteral("Основание"), 160, 1),
                 column(QStringLiteral("Вид"), 175, 1),             column(QStringLiteral("Увеличение"), 115, 0, true),
                 column(QStringLiteral("Намаление"), 115, 0, true), column(QStringLiteral("Сума, EUR"), 130, 0, true),
                 column(QString(), 90, 1)};

    // Unlike the tax result in taxRows, this amount keeps its minus, and the note beside it says
    // whether it is a loss or a profit.
    t.rows << figure(QStringLiteral("Счетоводен финансов резултат преди данъка"), c.accountingResult,
                     QStringLiteral("right bold"),
                     c.accountingResult.cents < 0 ? QStringLiteral("загуба") : QStringLiteral("печалба"));
    t.rows << section(QStringLiteral("Преобразуване на счетоводния резултат"));
    for (const TaxAdjustment &a : c.adjustments)
        t.rows << adjustmentRow(a, year);
    // Without adjustments a hint takes their place, so the section is not left bare. The totals
    // row follows in both cases.
    if (c.adjustments.isEmpty())
        t.rows << row({cell(QStringLiteral("Няма увеличения и намаления. Добавете ги с „Преобразуване“."), Muted), cell({}),
                       cell({}), cell({}), cell({}), cell({})});
    // The totals come from the service and are not summed from the rows above: a loss carried
    // forward can be listed there, while the label leaves it out, and taxRows shows the deducted
    // loss on its own line. The last cell is the net effect: increases of 500,00 and decreases of
    // 200,00 give 300,00.
    t.rows << totalRow({cell(QStringLiteral("Общо, без пренесените загуби")), cell({}), cell({}),
                     cell(c.increases.toString(), Right), cell(c.decreases.toString(), Right),
                     cell((c.increases - c.decreases).toString(), Right)});
    taxRows(t, c, plan);
    t.rows << section(QStringLiteral("Временни разлики и отсрочен данък"));
    t.rows << figure(QStringLiteral("Временни разлики за годината, нето"), c.temporaryNet, Right);
    // The sign picks the label and is then dropped: -50,00 reads as a liability of 50,00. Zero is
    // labelled as an asset.
    const bool liability = c.deferredTax.cents < 0;
    t.rows << figure((liability ? QStringLiteral("Отсрочен данъчен пасив за годината, %1 %")
                                : QStringLiteral("Отсрочен данъчен актив за годината, %1 %"))
                         .arg(c.rate.toString()),
                     liability ? -c.deferredTax : c.deferredTax, QStringLiteral("right bold"),
                     QStringLiteral("не се осчетоводява"));
    return t;
}

Table taxAdvancesView(const Context &ctx)
{
    const int year = ctx.period.year();
    const AdvancePlan plan = ProfitTaxService(ctx.db, ctx.user).advances(year);
    const bool none = plan.kind == taxadvance::None;
    const bool monthly = plan.kind == taxadvance::Monthly;
    Table t;
    t.title = QStringLiteral("Авансови вноски за корпоративен данък за %1 г.").arg(year);
    t.subtitle = QStringLiteral("%1%2 · декларират се от 1 март до 15 април")
                     .arg(taxadvance::title(plan.kind).toLower(), plan.chosen ? QStringLiteral(" (по избор на фирмата)") : QString());
    // The forecast button is primary only while the forecast is zero and the plan is of a kind
    // that calls for payments.
    t.buttons = {{QStringLiteral("Прогнозна печалба"), QStringLiteral("form:taxforecast:%1").arg(year),
                  plan.forecast.cents == 0 && !none},
                 {QStringLiteral("Корпоративен данък"), QStringLiteral("go:fs.tx"), false}};
    t.columns = {column(QStringLiteral("Вноска"), 0, 1), column(QStringLiteral("Срок за внасяне"), 160, 1),
                 column(QStringLiteral("Сума, EUR"), 150, 1, true)};

    t.rows << section(QStringLiteral("Как са определени"));
    // The sales that decide the kind of payments are those of two years before: for 2025 the row
    // shows 2023. priorSales may be unset, which is not the same as zero sales, so the label then
    // says that data is lacking and the amount is a dash.
    t.rows << row({cell(QStringLiteral("Нетни приходи от продажби за %1 г.%2")
                            .arg(QString::number(year - 2),
                                 plan.priorSales ? QString()
                                                 : QStringLiteral(" (няма данни: въведете ги с „Прогнозна печалба“)"))),
                   cell({}), cell(plan.priorSales ? plan.priorSales->toString() : Dash, Right)});
    t.rows << row({cell(QStringLiteral("До тази сума не се правят авансови вноски (ЗКПО, чл. 83, ал. 2)")), cell({}),
                   cell(plan.noneThreshold.toString(), QStringLiteral("right muted"))});
    t.rows << row({cell(QStringLiteral("Над тази сума вноските са месечни (ЗКПО, чл. 84)")), cell({}),
                   cell(plan.monthlyThreshold.toString(), QStringLiteral("right muted"))});
    t.rows << row({cell(QStringLiteral("Прогнозна данъчна печалба за %1 г.").arg(year)), cell({}),
                   cell(plan.forecast.toString(), QStringLiteral("right bold"))});
    // No payments can mean two things: none are due, and the table ends with the figures above, or
    // the forecast is still lacking, and a warning asks for it. Returning here also avoids a
    // heading and a total with nothing between them.
    if (plan.payments.isEmpty()) {
        if (!none)
            t.rows << row({cell(QStringLiteral("Въведете прогнозната данъчна печалба, за да се изчислят вноските."),
                                QStringLiteral("warn")),
                           cell({}), cell({})});
        return t;
    }
    t.rows << section(monthly ? QStringLiteral("Месечни вноски: една дванадесета от данъка върху прогнозната печалба")
                              : QStringLiteral("Тримесечни вноски: една четвърт от данъка върху прогнозната печалба"));
    for (const AdvancePayment &p : plan.payments) {
        // Quarterly labels start with "Q": "Q2" becomes "2 тримесечие". Any other label is taken
        // as a month and gets the year, so "03" becomes "03.2025".
        const QString name = p.label.startsWith(QLatin1Char('Q'))
                                 ? QStringLiteral("%1 тримесечие").arg(p.label.mid(1))
                                 : QStringLiteral("%1.%2").arg(p.label).arg(year);
        t.rows << row({cell(name, Bold), cell(date(p.due), QStringLiteral("mono")), cell(p.amount.toString(), Right)});
    }
    t.rows << totalRow({cell(QStringLiteral("Общо за годината")), cell({}), cell(plan.total().toString(), Right)});
    // The closing note depends on plan.voluntary: payments made by choice bear no interest, the
    // others can be changed by a declaration.
    t.rows << row({cell(plan.voluntary
                            ? QStringLiteral("Вноските са по избор (чл. 83, ал. 3): лихва по чл. 89 не се дължи.")
                            : QStringLiteral("Промяна на вноските се декларира до 15 ноември (чл. 88). За четвъртото "
                                             "тримесечие вноска не се прави."),
                        Muted),
                   cell({}), cell({})});
    return t;
}

Table expenseTaxView(const Context &ctx)
{
    const int year = ctx.period.year();
    const ProfitTaxService service(ctx.db, ctx.user);
    Table t;
    t.title = QStringLiteral("Данък върху разходите за %1 г.").arg(year);
    t.subtitle = QStringLiteral("по отбелязаните сметки · внася се до 30 юни %1 г.").arg(year + 1);
    t.emptyText = QStringLiteral("Няма сметки, отбелязани за данък върху разходите. Добавете ги със „Сметка“.");
    t.buttons = {{QStringLiteral("Сметка"), QStringLiteral("form:taxexp:new"), false},
                 {QStringLiteral("Начисли данъка"), QStringLiteral("form:taxexpaccrue:%1").arg(year), false}};
    t.columns = {column(QStringLiteral("Разходи"), 0, 1),
                 column(QStringLiteral("Сметка"), 110, 1),
                 column(QStringLiteral("Разходи за годината"), 170, 1, true),
                 column(QStringLiteral("Ставка, %"), 100, 1, true),
                 column(QStringLiteral("Данък, EUR"), 140, 1, true),
                 column(QString(), 90, 1)};
    // With no marked accounts the rows stay empty and emptyText is there to say so. Title, buttons
    // and columns are set before this return, so the button that adds an account is still offered.
    const QList<QPair<QString, QString>> accounts = service.expenseAccounts();
    if (accounts.isEmpty())
        return t;
    Money sum;
    for (const ExpenseTaxLine &line : service.expenseTax(year)) {
        // NotAmount keeps the rate from being converted as if it were euro when the report has a
        // second currency. The amounts beside it must not carry the token.
        t.rows << row({cell(taxexpense::title(line.kind), Bold), cell({}), cell(line.expenses.toString(), Right),
                       cell(line.rate.toString(), QStringLiteral("right mono ") + NotAmount),
                       cell(line.tax.toString(), QStringLiteral("right bold"))});
        sum += line.tax;
    }
    t.rows << totalRow({cell(QStringLiteral("Данък върху разходите")), cell({}), cell({}), cell({}), cell(sum.toString(), Right)});
    t.rows << section(QStringLiteral("Сметки, отбелязани за облагане"));
    // One row for each marked account. The button's key ends in the account code, which
    // removeExpenseAccount reads back.
    for (const auto &[code, kind] : accounts) {
        Row r = row({cell(taxexpense::title(kind)), cell(code, QStringLiteral("mono bold")), cell({}), cell({}), cell({})});
        setButton(r, QStringLiteral("Махни"), QStringLiteral("taxexp:remove:%1").arg(code));
        t.rows << r;
    }
    // Built by hand because the remark is a muted cell in a row of kind "section", not a plain
    // heading text.
    Row note;
    note.kind = QStringLiteral("section");
    note.cells = {cell(QStringLiteral("Без необлагаемите размери по чл. 208 и 209а"), Muted)};
    t.rows << note;
    return t;
}

Table withholdingView(const Context &ctx)
{
    const int year = ctx.period.year();
    const ProfitTaxService service(ctx.db, ctx.user);
    Table t;
    t.title = QStringLiteral("Данък при източника за %1 г.").arg(year);
    t.subtitle = QStringLiteral("дивиденти и доходи на чуждестранни лица, по тримесечия");
    t.emptyText = QStringLiteral("През %1 г. няма начислени доходи с данък при източника.").arg(year);
    t.buttons = {{QStringLiteral("Начисли доход"), QStringLiteral("form:withhold:new"), true}};
    t.columns = {column(QStringLiteral("Дата"), 92, 1),
                 column(QStringLiteral("Получател"), 0, 1),
                 column(QStringLiteral("Доход"), 330, 1),
                 column(QStringLiteral("Брутна сума"), 130, 1, true),
                 column(QStringLiteral("Ставка, %"), 90, 1, true),
                 column(QStringLiteral("Данък"), 120, 1, true),
                 column(QStringLiteral("За получаване"), 130, 1, true)};
    // A quarter without income is skipped whole, heading and total included. If all four are
    // empty, the table has no rows and emptyText applies.
    for (int q = 1; q <= 4; ++q) {
        const QList<Withholding> incomes = service.withholdings(year, q);
        if (incomes.isEmpty())
            continue;
        // The first cell is left empty so that the heading falls under the wide recipient column
        // and not in the narrow one for the date.
        Row heading;
        heading.kind = QStringLiteral("section");
        heading.cells = {cell({}), cell(QStringLiteral("%1 трим. · срок %2")
                                            .arg(QString::number(q), date(service.withholdingDue(year, q))),
                                        Bold)};
        t.rows << heading;
        // The sums start again in each quarter, because the tax is due by quarter; no total for
        // the year is shown.
        Money gross;
        Money tax;
        for (const Withholding &w : incomes) {
            QString income = withholdkind::title(w.kind);
            if (!w.description.isEmpty())
                income += QStringLiteral(" · ") + w.description;
            Row r = row({cell(date(w.payDate), QStringLiteral("mono")),
                         cell(w.partnerName.isEmpty() ? Dash : w.partnerName, Bold), cell(income, Muted),
                         cell(w.gross.toString(), Right),
                         cell(w.rate.toString(), QStringLiteral("right mono ") + NotAmount),
                         cell(w.tax.toString(), QStringLiteral("right bold")), cell((w.gross - w.tax).toString(), Right)});
            // Ties the row to its document, which the heading and total rows do not have.
            r.docId = w.documentId;
            t.rows << r;
            gross += w.gross;
            tax += w.tax;
        }
        // The net is taken from the two sums: 1 000,00 gross with 50,00 tax leaves 950,00, the
        // same as adding up the last column.
        t.rows << totalRow({cell({}), cell(QStringLiteral("За тримесечието")), cell({}), cell(gross.toString(), Right),
                         cell({}), cell(tax.toString(), Right), cell((gross - tax).toString(), Right)});
    }
    return t;
}

namespace {

// The id is what follows the second colon of the key: "taxadj:delete:7" removes adjustment 7.
QString deleteAdjustment(const Context &c, const QString &key, bool *ok)
{
    return finish(ProfitTaxService(c.db, c.user).removeAdjustment(integer(keys::rest(key, 2))),
                  QStringLiteral("Преобразуването е изтрито."), ok);
}

QString removeExpenseAccount(const Context &c, const QString &key, bool *ok)
{
    const QString code = keys::rest(key, 2);
    // An account is unmarked by setting it with no kind; the account itself is not deleted.
    return finish(ProfitTaxService(c.db, c.user).setExpenseAccount(code, QString()),
                  QStringLiteral("Сметка %1 вече не се облага с данък върху разходите.").arg(code), ok);
}

// Matched by prefix, since an id or an account code follows. The texts must agree with the keys
// built in adjustmentRow and expenseTaxView, or the buttons find no handler.
const Verb Taxes[] = {
    {"taxadj:delete:", Verb::Prefix, deleteAdjustment},
    {"taxexp:remove:", Verb::Prefix, removeExpenseAccount},
};

const QHash<QString, Table (*)(const Context &)> &taxBuilders()
{
    // Built on the first call and kept, so returning a reference is sound. A new view needs an
    // entry here only: both taxView and taxNames read this table.
    static const QHash<QString, Table (*)(const Context &)> builders = {
        {QStringLiteral("tx"), profitTaxView},
        {QStringLiteral("ta"), taxAdvancesView},
        {QStringLiteral("te"), expenseTaxView},
        {QStringLiteral("wh"), withholdingView},
    };
    return builders;
}

Builder taxView(const keys::ViewKey &key)
{
    // For an unknown code value() gives a null pointer, and the caller gets an empty Builder,
    // which has to be tested before it is called.
    const auto builder = taxBuilders().value(key.code);
    return builder ? Builder(builder) : Builder();
}

QStringList taxNames()
{
    // QHash keeps no order, so the names are sorted to come out the same each time: ta, te, tx,
    // wh.
    QStringList names = taxBuilders().keys();
    names.sort();
    return names;
}

} // namespace

Domain taxDomain()
{
    return {"tax", {{"fs", taxView, nullptr, taxNames}}, Taxes};
}

} // namespace tuvel::views
