// The annual tax equalisation: one row per person with income in the year, the totals and the declared reliefs.

#include "views/annualtaxview.h"

#include "core/database.h"
#include "services/declarations.h"
#include "views/viewrows.h"

namespace tuvel::views {

namespace {

// Builds the table of yearly income tax per person: one row for each record of the declaration
// service, a totals row, then the reliefs requested for that year. The view picks its year from
// the parameter or the context's period, and the same pass that adds the rows gathers the sums and
// the flags that decide on the settle button and the settled chip. All rows share one layout of
// nine columns, so a cell added or dropped in one place must be matched in the others. The domain
// at the end publishes the view under the name "at".
QString amount(const Money &m)
{
    return m.toString();
}

// Leaves a zero blank, where amount() prints it; used for reliefs and differences, so that only
// rows with something to show stand out.
QString amountOrEmpty(const Money &m)
{
    return m.cents == 0 ? QString() : m.toString();
}

// Both branches must end with nine cells: three common ones, then either five amounts and a state,
// or blanks around the withheld tax and a note.
Row personRow(const AnnualTaxRow &r)
{
    QList<Cell> cells{cell(r.name, QStringLiteral("bold")), cell(amount(r.income_cents), QStringLiteral("right")),
                      cell(amount(r.insurance_cents), QStringLiteral("right"))};
    if (r.main_employer) {
        // A positive difference is still to be withheld from the person, a negative one is to be
        // refunded; zero gives a blank cell.
        const qint64 diff = r.diff_cents.cents;
        cells << cell(amountOrEmpty(r.reliefTotal()), QStringLiteral("right"))
              << cell(amount(r.tax_base_cents), QStringLiteral("right"))
              << cell(amount(r.tax_cents), QStringLiteral("right bold"))
              << cell(amount(r.withheld_cents), QStringLiteral("right"))
              << cell(amountOrEmpty(r.diff_cents), diff > 0 ? QStringLiteral("right warn") : QStringLiteral("right ok"));
        // A settlement date alone is not enough for the settled state: until the row is posted, it
        // is shown as a draft with a warning style.
        if (r.settled_on.isValid() && r.posted)
            cells << cell(QStringLiteral("Изравнен на %1").arg(date(r.settled_on)), QStringLiteral("ok"));
        else if (r.settled_on.isValid())
            cells << cell(QStringLiteral("Изравнен с чернова от %1").arg(date(r.settled_on)), QStringLiteral("warn"));
        else
            cells << cell(diff > 0   ? QStringLiteral("За удържане")
                          : diff < 0 ? QStringLiteral("За възстановяване")
                                     : QStringLiteral("Без разлика"),
                          QStringLiteral("muted"));
    } else {
        // Without a main employer there is no base, annual tax or difference to show, but the
        // withheld tax stays visible because it enters the total.
        cells << cell({}) << cell({}) << cell({}) << cell(amount(r.withheld_cents), QStringLiteral("right")) << cell({})
              << cell(QStringLiteral("Не е основен работодател към 31.12."), QStringLiteral("muted"));
    }
    Row out = row(cells);
    out.docId = r.document_id;
    out.link = QStringLiteral("hr.f:%1").arg(r.employee_id);
    return out;
}

// Accepts a parameter from 2001 to 9999; anything else, such as 2000, falls back to the year of
// the context's period.
int yearOf(const Context &ctx)
{
    const qint64 year = wholeNumber(ctx.param);
    return year > 2000 && year <= 9999 ? int(year) : ctx.period.year();
}

Builder builder(const keys::ViewKey &key)
{
    if (key.name == QLatin1String("at"))
        return annualTaxView;
    return {};
}

// Must list the same names that builder() answers to.
QStringList names()
{
    return {QStringLiteral("at")};
}

} // namespace

Table annualTaxView(const Context &ctx)
{
    const int year = yearOf(ctx);
    const DeclarationService service{ctx.db, ctx.user};
    const QList<AnnualTaxRow> rows = service.annualTax(year);
    Table t;
    t.title = QStringLiteral("Годишен данък за %1 г.").arg(year);
    // Both deadlines fall in the following year: for 2024 they read 31.01.2025 and 28.02.2025.
    t.subtitle = QStringLiteral("изравняване до 31.01.%1 · справка до 28.02.%1").arg(year + 1);
    t.emptyText = QStringLiteral("През %1 г. няма изплатени доходи по трудови правоотношения.").arg(year);
    t.columns = {column(QStringLiteral("Служител"), 0, 2),
                 column(QStringLiteral("Доход"), 110, 0, true),
                 column(QStringLiteral("Осигуровки"), 110, 0, true),
                 column(QStringLiteral("Облекчения"), 110, 0, true),
                 column(QStringLiteral("Основа"), 110, 0, true),
                 column(QStringLiteral("Годишен данък"), 120, 0, true),
                 column(QStringLiteral("Удържан"), 110, 0, true),
                 column(QStringLiteral("Разлика"), 100, 0, true),
                 column(QStringLiteral("Състояние"), 210, 1)};
    // Every button carries the year shown, which can differ from the context's period.
    const QString y = QString::number(year);
    t.buttons = {{QStringLiteral("Облекчение"), QStringLiteral("form:taxrelief:") + y, false},
                 {QStringLiteral("Служебни бележки"), QStringLiteral("ui:declFile:cert:") + y, false},
                 {QStringLiteral("Справка по чл. 73"), QStringLiteral("ui:declFile:spr73:") + y, false}};
    bool toSettle = false;
    bool settled = false;
    bool ordered = false;
    Money income;
    Money insurance;
    Money withheld;
    Money tax;
    Money diff;
    for (const AnnualTaxRow &r : rows) {
        t.rows << personRow(r);
        // One main-employer row without a settlement date is enough to offer the settle button.
        toSettle = toSettle || (r.main_employer && !r.settled_on.isValid());
        settled = settled || (r.settled_on.isValid() && r.posted);
        ordered = ordered || r.document_id != 0;
        income += r.income_cents;
        insurance += r.insurance_cents;
        withheld += r.withheld_cents;
        // Tax and difference are summed for main-employer rows only, while withheld tax covers
        // every row. With a main row of tax 500, withheld 480, difference 20 and another row with
        // 50 withheld, the totals are 500, 530 and 20, so they need not balance across.
        if (r.main_employer) {
            tax += r.tax_cents;
            diff += r.diff_cents;
        }
    }
    if (toSettle)
        t.buttons << HeaderButton{QStringLiteral("Изравни"), QStringLiteral("form:annualtax:") + y, true};
    // A year settled without any difference is settled anew while a main employee's row is unsettled.
    if (settled && (ordered || !toSettle))
        t.chips << Chip{QStringLiteral("Изравнен ✓"), false};
    if (!rows.isEmpty())
        t.rows << totalRow({cell(QStringLiteral("Общо")), cell(amount(income), QStringLiteral("right")),
                            cell(amount(insurance), QStringLiteral("right")), cell({}), cell({}),
                            cell(amount(tax), QStringLiteral("right")), cell(amount(withheld), QStringLiteral("right")),
                            cell(amountOrEmpty(diff), QStringLiteral("right")), cell({})});
    // Reliefs are added independently of the income rows, so the table can hold this section
    // alone, without a totals row.
    const QList<TaxRelief> reliefs = service.reliefs(year);
    if (!reliefs.isEmpty())
        t.rows << section(QStringLiteral("Облекчения, поискани от лицата"));
    for (const TaxRelief &r : reliefs)
        t.rows << row({cell(r.employee_name), cell({}), cell({}), cell(amount(r.amount_cents), QStringLiteral("right")),
                       cell({}), cell({}), cell({}), cell({}),
                       cell(DeclarationService::reliefTitle(r.kind), QStringLiteral("muted"))});
    return t;
}

Domain annualTaxDomain()
{
    return {"annualTax", {{"hr", builder, nullptr, names}}, {}};
}

} // namespace tuvel::views
