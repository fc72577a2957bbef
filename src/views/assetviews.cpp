/*
 * Builds the tables of the fixed-assets tab and carries out the verbs its buttons send. A view key
 * such as "fa.r" goes through assetView to a builder, which takes the period and parameter from
 * the context, asks AssetService or AssetLife for the data and returns a finished Table. A verb
 * key goes to accrue or markLine, which pass the change to the services. Links and buttons are
 * plain strings that come back as such keys, so the text put together in one function must agree
 * with what another one registers or splits.
 */
#include "views/assetviews.h"

#include "core/assetsets.h"
#include "core/database.h"
#include "core/money.h"
#include "services/assetlife.h"
#include "services/assets.h"
#include "services/reportrange.h"
#include "views/viewrows.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace tuvel::views {

namespace {

const QString Right = QStringLiteral("right");

QString pct(const Decimal &rate)
{
    return rate.toString() + QStringLiteral(" %");
}

// The month is padded to two digits, so March 2025 reads "03.2025", the same form as monthYear
// gives.
QString periodLabel(const Context &ctx)
{
    return QStringLiteral("%1.%2").arg(ctx.period.month(), 2, 10, QLatin1Char('0')).arg(ctx.period.year());
}

QString monthYear(const QDate &day)
{
    return day.isValid() ? day.toString(QStringLiteral("MM.yyyy")) : QString();
}

} // namespace

QString placeText(const FixedAsset &asset)
{
    QStringList parts;
    // Empty parts are dropped before joining, so an asset with only a location shows no stray
    // separator.
    for (const QString &part : {asset.objectName, asset.location}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.isEmpty() ? Dash : parts.join(QStringLiteral(" · "));
}

// Reads only the year of the period; the month has no effect on the plan. Each row sets the yearly
// accounting depreciation beside the tax one.
Table assetPlan(const Context &ctx)
{
    const int year = ctx.period.year();
    Table t;
    t.title = QStringLiteral("Амортизационен план");
    t.subtitle = QStringLiteral("счетоводен (САП) и данъчен (ДАП) за %1 г.").arg(year);
    t.columns = {column(QStringLiteral("Актив"), 0),       column(QStringLiteral("Категория по ЗКПО"), 170),
                 column(QStringLiteral("САП"), 80, 0, true), column(QStringLiteral("САП годишно"), 130, 0, true),
                 column(QStringLiteral("ДАП"), 80, 0, true), column(QStringLiteral("ДАП годишно"), 130, 0, true),
                 column(QStringLiteral("Разлика"), 110, 0, true)};
    Money accounting;
    Money tax;
    for (const AssetPlanRow &p : AssetService{ctx.db, ctx.user}.plan(year)) {
        // Tax less accounting: 300 against 200 gives 100, and a negative figure means the
        // accounting depreciation is the larger. The total row subtracts in the same direction, so
        // it equals the sum of this column.
        const Money difference = p.tax - p.accounting;
        t.rows << row({cell(p.asset.name, QStringLiteral("bold")),
                       cell(QStringLiteral("Категория ") + p.asset.taxCategory, QStringLiteral("muted")),
                       cell(pct(p.asset.rate), Right), cell(p.accounting.toString(), Right),
                       cell(pct(p.asset.taxRate), Right), cell(p.tax.toString(), Right),
                       cell(difference.toString(), difference.cents == 0 ? QStringLiteral("right muted") : Right)},
                      QStringLiteral("asset:%1").arg(p.asset.id));
        accounting += p.accounting;
        tax += p.tax;
    }
    // The cells must match the seven columns in number and order. Those under the two rates stay
    // blank, since percentages of different assets have no meaningful sum. An empty plan gets no
    // total row.
    if (!t.rows.isEmpty())
        t.rows << totalRow({cell(QStringLiteral("Общо")), cell({}), cell({}), cell(accounting.toString(), Right), cell({}),
                         cell(tax.toString(), Right), cell((tax - accounting).toString(), Right)});
    return t;
}

// Lists the assets as of the end of the month and sums them in the same pass. Which rows are
// shown, which suffix they get and which ones count in the totals are three separate decisions, so
// a change to one of them doesn't carry over to the others.
Table assetRegister(const Context &ctx)
{
    const int year = ctx.period.year();
    const int month = ctx.period.month();
    Table t;
    t.title = QStringLiteral("Регистър на дълготрайните активи");
    t.subtitle = QStringLiteral("към %1 · амортизация от месеца след въвеждането").arg(date(periodEnd(ctx)));
    t.emptyText = QStringLiteral("Няма дълготрайни активи. Добавете с „Нов актив“.");
    t.columns = {column(QStringLiteral("Инв. №"), 96),
                 column(QStringLiteral("Наименование"), 0),
                 column(QStringLiteral("Сметка"), 70),
                 column(QStringLiteral("Въведен"), 90),
                 column(QStringLiteral("Отчетна стойност"), 130, 0, true),
                 column(QStringLiteral("Норма"), 80, 0, true),
                 column(QStringLiteral("Месечна"), 110, 0, true),
                 column(QStringLiteral("Натрупана"), 120, 0, true),
                 column(QStringLiteral("Балансова"), 120, 0, true)};
    const AssetService assets{ctx.db, ctx.user};
    Money cost;
    Money monthly;
    Money accumulated;
    // Fetched once before the loop, as stageOn needs it for each asset.
    const QHash<qint64, AssetService::Carried> built = assets.carriedOff();
    for (const AssetState &s : assets.register_(year, month)) {
        const FixedAsset &a = s.asset;
        // Put in use after the month: not yet in its register. Under construction at its end: on the account it was
        // built on.
        const AssetService::Stage stage = AssetService::stageOn(a, periodEnd(ctx), built);
        // Skipping here keeps the asset out of the totals too, as they are added up further down
        // in the same pass.
        if (!stage.listed)
            continue;
        // Written off by the end of the month, or since by a disposal that stands.
        const std::optional<FixedAsset::Disposal> gone = a.disposalOn(periodEnd(ctx));
        // True only for a disposal in force at the end of the month. The suffix below also looks
        // at the disposal date stored now, so an asset disposed of in May is marked in the March
        // register, yet still counts in full in the March totals.
        const bool disposed = gone.has_value();
        const QString suffix = disposed || a.disposedOn.isValid() ? QStringLiteral(" (отписан)")
                               : stage.building                   ? QStringLiteral(" (в изграждане)")
                                                                  : QString();
        Row r = row({cell(a.inventoryNo, QStringLiteral("mono")), cell(a.name + suffix, QStringLiteral("bold")),
                     cell(stage.account, QStringLiteral("mono")),
                     cell(monthYear(a.commissionedOn), QStringLiteral("mono")),
                     cell(s.cost.toString(), Right), cell(pct(a.rate), Right), cell(s.monthly.toString(), Right),
                     cell(s.accumulated.toString(), Right),
                     cell((s.cost - s.accumulated).toString(), QStringLiteral("right bold"))},
                    QStringLiteral("asset:%1").arg(a.id));
        // The link opens the card: assetCardView reads the id after the colon as its parameter.
        r.link = QStringLiteral("fa.card:%1").arg(a.id);
        t.rows << r;
        // A written-off asset is listed, but counts in the register's totals only with the depreciation on the books
        // that its disposal did not write off: an accrual posted after a later storno undid the disposal.
        if (disposed) {
            // Cost less the book value at disposal is the depreciation the disposal wrote off.
            // With cost 1000 and book value 400 that is 600; if 650 is accumulated, 50 is left on
            // the books.
            const Money left = s.accumulated - (s.cost - gone->book);
            if (left.cents > 0) {
                // The month can't add more than is left: with 50 left and a monthly amount of 60,
                // only 50 is counted. Without the limit the monthly total could exceed the
                // accumulated amount taken in for the same asset.
                monthly += std::min(left, s.monthly);
                accumulated += left;
            }
            // Leaves before the cost is added, so a written-off asset never raises the cost total.
            continue;
        }
        cost += s.cost;
        monthly += s.monthly;
        accumulated += s.accumulated;
    }
    // The book value total is taken from the two sums, not from the rows. The row of a written-off
    // asset still prints its own cost less depreciation, so adding up that column by hand can give
    // another figure.
    if (!t.rows.isEmpty())
        t.rows << totalRow({cell({}), cell(QStringLiteral("Общо")), cell({}), cell({}), cell(cost.toString(), Right),
                         cell({}), cell(monthly.toString(), Right), cell(accumulated.toString(), Right),
                         cell((cost - accumulated).toString(), Right)});
    // A month with nothing to accrue has nothing to warn of.
    if (assets.accrualPosted(year, month))
        t.chips << Chip{QStringLiteral("Амортизациите за %1 са начислени ✓").arg(periodLabel(ctx)), false};
    else if (assets.accrualDue(year, month))
        t.chips << Chip{QStringLiteral("Амортизациите за %1 не са начислени").arg(periodLabel(ctx)), true};
    else
        t.chips << Chip{QStringLiteral("Няма амортизации за начисляване през %1").arg(periodLabel(ctx)), false};
    return t;
}

Table assetMovesView(const Context &ctx)
{
    ReportRange range;
    // Each bound falls back by itself: with only a start date given, the range runs from it to the
    // end of the period's month. The month end comes out right only if ctx.period is the first day
    // of a month, as 1 March gives 31 March.
    range.from = ctx.from.isValid() ? ctx.from : ctx.period;
    range.to = ctx.to.isValid() ? ctx.to : ctx.period.addMonths(1).addDays(-1);
    Table t;
    t.title = QStringLiteral("Движение на активите");
    t.subtitle = range.label();
    t.emptyText = QStringLiteral("През периода няма подобрения, оценки, премествания и отписвания.");
    t.buttons = {HeaderButton{QStringLiteral("Регистър"), QStringLiteral("go:fa.r"), false},
                 HeaderButton{QStringLiteral("Инвентаризации"), QStringLiteral("go:fa.cnt"), false}};
    t.columns = {column(QStringLiteral("Дата"), 92),          column(QStringLiteral("Инв. №"), 100),
                 column(QStringLiteral("Актив"), 0),          column(QStringLiteral("Събитие"), 200),
                 column(QStringLiteral("Подробности"), 360), column(QStringLiteral("Изменение, EUR"), 140, 1, true)};
    // Passes 0 where the card passes the id of its asset. The rows therefore carry the inventory
    // number and name, which the card's history doesn't need.
    for (const AssetEvent &e : AssetLife{ctx.db, ctx.user}.events(0, range.from, range.to)) {
        // Unlike the history on the card, a transfer or suspension shows only its texts here, and
        // its note is left out.
        const QString details = e.kind == assetevent::Transfer     ? e.fromText + QStringLiteral(" → ") + e.toText
                                : e.kind == assetevent::Suspension ? e.toText
                                                                        : e.note;
        Row r = row({cell(date(e.date), QStringLiteral("mono")), cell(e.inventoryNo, QStringLiteral("mono")),
                     cell(e.name, QStringLiteral("bold")), cell(AssetLife::eventTitle(e)),
                     cell(details, QStringLiteral("muted")),
                     cell(e.amount.cents != 0 ? e.amount.toString() : QString(),
                          e.amount.cents < 0 ? QStringLiteral("right warn") : Right)});
        // The row leads to the card of the asset, not to the document of the event as in the
        // card's history.
        r.link = QStringLiteral("fa.card:%1").arg(e.assetId);
        t.rows << r;
    }
    return t;
}

Table fullyDepreciatedView(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Напълно амортизирани активи");
    t.subtitle = QStringLiteral("в употреба към %1").arg(date(periodEnd(ctx)));
    t.emptyText = QStringLiteral("Няма напълно амортизирани активи в употреба.");
    t.buttons = {HeaderButton{QStringLiteral("Регистър"), QStringLiteral("go:fa.r"), false}};
    t.columns = {column(QStringLiteral("Инв. №"), 100),
                 column(QStringLiteral("Актив"), 0),
                 column(QStringLiteral("Обект и място"), 240),
                 column(QStringLiteral("Отговорно лице"), 200),
                 column(QStringLiteral("Въведен"), 90),
                 column(QStringLiteral("Отчетна стойност"), 140, 0, true),
                 column(QStringLiteral("Остатъчна"), 120, 0, true)};
    Money cost;
    for (const AssetState &s : AssetLife{ctx.db, ctx.user}.fullyDepreciated(ctx.period.year(), ctx.period.month())) {
        const FixedAsset &a = s.asset;
        Row r = row({cell(a.inventoryNo, QStringLiteral("mono")), cell(a.name, QStringLiteral("bold")),
                     cell(placeText(a), QStringLiteral("muted")), cell(a.custodianName, QStringLiteral("muted")),
                     cell(monthYear(a.commissionedOn), QStringLiteral("mono")), cell(s.cost.toString(), Right),
                     cell(a.salvage.cents != 0 ? a.salvage.toString() : QString(), Right)});
        r.link = QStringLiteral("fa.card:%1").arg(a.id);
        t.rows << r;
        // Only the cost is summed, so the total row leaves the salvage column blank.
        cost += s.cost;
    }
    if (!t.rows.isEmpty())
        t.rows << totalRow({cell({}), cell(QStringLiteral("Общо")), cell({}), cell({}), cell({}),
                         cell(cost.toString(), Right), cell({})});
    return t;
}

namespace {

// The object is tested first, so a count that has both an object and a custodian is named after
// the object. Without either id it covers all assets.
QString scopeOf(const AssetCount &c)
{
    if (c.objectId > 0)
        return c.objectName;
    if (c.custodianId > 0)
        return c.custodianName;
    return QStringLiteral("всички активи");
}

Table countList(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Инвентаризации на активите");
    t.subtitle = QStringLiteral("сравнителни ведомости: по регистър срещу намерено");
    t.emptyText = QStringLiteral("Няма инвентаризации. „Нова инвентаризация“ взима активите на обект, на отговорно "
                                 "лице или всички.");
    t.buttons = {HeaderButton{QStringLiteral("Нова инвентаризация"), QStringLiteral("form:assetcount:new"), true},
                 HeaderButton{QStringLiteral("Етикети с баркод"), QStringLiteral("ui:assetLabels"), false}};
    t.columns = {column(QStringLiteral("Дата"), 100),
                 column(QStringLiteral("Обхват"), 0),
                 column(QStringLiteral("Бележка"), 300),
                 column(QStringLiteral("По регистър"), 120, 0, true),
                 column(QStringLiteral("Намерени"), 110, 0, true),
                 column(QStringLiteral("Състояние"), 130)};
    for (const AssetCount &c : AssetLife{ctx.db, ctx.user}.counts()) {
        // The expected and found numbers come ready with the count; the lines are read only when a
        // sheet is opened.
        Row r = row({cell(date(c.date), QStringLiteral("mono")), cell(scopeOf(c), QStringLiteral("bold")),
                     cell(c.note, QStringLiteral("muted")), cell(QString::number(c.expected), Right),
                     cell(QString::number(c.found), Right),
                     c.closed ? cell(QStringLiteral("приключена"), QStringLiteral("ok"))
                              : cell(QStringLiteral("в ход"), QStringLiteral("warn"))});
        // The same view code with an id after it: assetCountsView sees the parameter and opens the
        // sheet instead of the list.
        r.link = QStringLiteral("fa.cnt:%1").arg(c.id);
        t.rows << r;
    }
    return t;
}

// Shows one stocktake line by line and counts the differences on the way for the chips at the end.
// Whether the count is closed decides if it can still be changed from here: both the header
// buttons for entry and closing and the button on each row depend on it.
Table countSheet(const Context &ctx, const AssetCount &c)
{
    Table t;
    t.title = QStringLiteral("Сравнителна ведомост · %1").arg(scopeOf(c));
    t.subtitle = QStringLiteral("към %1%2").arg(date(c.date), c.closed ? QStringLiteral(" · приключена") : QString());
    // A closed count loses the entry and closing buttons. The link back to the list is appended
    // after this test, so it is there in both states.
    if (!c.closed)
        t.buttons = {HeaderButton{QStringLiteral("Въведи номер"), QStringLiteral("form:assetscan:%1").arg(c.id), true},
                     HeaderButton{QStringLiteral("Приключи"), QStringLiteral("form:assetcountclose:%1").arg(c.id), false}};
    t.buttons << HeaderButton{QStringLiteral("Всички инвентаризации"), QStringLiteral("go:fa.cnt"), false};
    t.columns = {column(QStringLiteral("Инв. №"), 100),
                 column(QStringLiteral("Актив"), 0),
                 column(QStringLiteral("Място по регистър"), 220),
                 column(QStringLiteral("Отговорно лице"), 180),
                 column(QStringLiteral("Балансова"), 120, 0, true),
                 column(QStringLiteral("Резултат"), 150),
                 column(QString(), 120)};
    int shortages = 0;
    int surpluses = 0;
    Money missing;
    for (const AssetCountLine &line : AssetLife{ctx.db, ctx.user}.countLines(c.id)) {
        // Starts as found and is changed in two cases. Expected but not found is a shortage; not
        // expected is a surplus, whatever the found flag says. An expected line that was found
        // keeps this text.
        QString result = QStringLiteral("намерен");
        QString style = QStringLiteral("ok");
        if (line.expected && !line.found) {
            result = QStringLiteral("липсва");
            style = QStringLiteral("warn");
            ++shortages;
            // Only shortages add their book value. Two missing assets of 100 and 250 give a chip
            // with 2 and 350, while a surplus is only counted.
            missing += line.bookValue;
        } else if (!line.expected) {
            result = QStringLiteral("излишък тук");
            style = QStringLiteral("warn");
            ++surpluses;
        }
        // Added after the result is chosen, so a note extends the text but never changes the style
        // or the counts.
        if (!line.note.isEmpty())
            result += QStringLiteral(" · ") + line.note;
        Row r = row({cell(line.inventoryNo, QStringLiteral("mono")), cell(line.name, QStringLiteral("bold")),
                     cell(line.place, QStringLiteral("muted")), cell(line.custodian, QStringLiteral("muted")),
                     cell(line.bookValue.toString(), Right), cell(result, style), cell({})});
        // The button offers the opposite of the present state. For asset 12 not yet found in count
        // 5 the key is "assetcount:mark:5:12:1", and once it is found the last part becomes 0.
        // markLine reads these parts by position, so their order must stay the same in both
        // places.
        if (!c.closed)
            setButton(r, line.found ? QStringLiteral("Не е намерен") : QStringLiteral("Намерен"),
                      QStringLiteral("assetcount:mark:%1:%2:%3").arg(c.id).arg(line.assetId).arg(line.found ? 0 : 1));
        t.rows << r;
    }
    // These two numbers are those stored with the count, while the shortages and surpluses below
    // are counted from the lines in the loop above.
    t.chips << Chip{QStringLiteral("По регистър %1 · намерени %2").arg(c.expected).arg(c.found), false};
    if (shortages > 0)
        t.chips << Chip{QStringLiteral("Липсват %1 с балансова стойност %2").arg(shortages).arg(missing.toString()), true};
    if (surpluses > 0)
        t.chips << Chip{QStringLiteral("Излишък %1").arg(surpluses), true};
    return t;
}

} // namespace

// A parameter that matches no count falls through to the list, so an outdated link still shows
// something useful.
Table assetCountsView(const Context &ctx)
{
    if (!ctx.param.isEmpty()) {
        const std::optional<AssetCount> c = AssetLife{ctx.db, ctx.user}.count(wholeNumber(ctx.param));
        if (c)
            return countSheet(ctx, *c);
    }
    return countList(ctx);
}

namespace {

// The key carries no details, so its parameter is unnamed; the month comes from the context alone.
// The same period is used for the accrual and the message, so the text names the month that was
// passed on.
QString accrue(const Context &c, const QString &, bool *ok)
{
    const Period p = periodOf(c);
    return finish(AssetService{c.db, c.user}.accrue(p.year, p.month, true),
                  QStringLiteral("Амортизациите за %1 са начислени.").arg(p.label()), ok);
}

// Parts 0 and 1 of the key are the verb itself, so the count id is part 2, the asset id part 3 and
// the flag part 4. Only exactly "1" marks the line as found; any other text, or none, marks it as
// not found.
QString markLine(const Context &c, const QString &key, bool *ok)
{
    return finish(AssetLife{c.db, c.user}.mark(integer(keys::field(key, 2)), integer(keys::field(key, 3)),
                                               keys::field(key, 4) == QLatin1String("1"), {}),
                  QStringLiteral("Отбелязано."), ok);
}

// The accrual has nothing after its name and is matched whole. The marking is matched by its
// start, because the ids and the flag follow; its closing colon separates it from them.
const Verb Assets[] = {
    {"assets:accrue", Verb::Whole, accrue},
    {"assetcount:mark:", Verb::Prefix, markLine},
};

// The map is built on the first call and shared afterwards. Its codes are written out again in
// links such as "fa.card:7" and "go:fa.cnt", so renaming one here breaks those buttons and rows.
const QHash<QString, Table (*)(const Context &)> &assetBuilders()
{
    static const QHash<QString, Table (*)(const Context &)> builders = {
        {QStringLiteral("r"), assetRegister},         {QStringLiteral("p"), assetPlan},
        {QStringLiteral("card"), assetCardView},      {QStringLiteral("mv"), assetMovesView},
        {QStringLiteral("fd"), fullyDepreciatedView}, {QStringLiteral("cnt"), assetCountsView},
    };
    return builders;
}

// The view is the text after "fa." up to a further ".": "fa.r.x" is the register.
Builder assetView(const keys::ViewKey &key)
{
    // For an unknown code QHash::value returns a null function pointer, and the test below turns
    // it into an empty Builder instead of wrapping the null.
    const auto builder = assetBuilders().value(key.code);
    return builder ? Builder(builder) : Builder();
}

QStringList assetNames()
{
    QStringList names = assetBuilders().keys();
    // QHash gives its keys in no fixed order, so sorting is what keeps the list the same from run
    // to run.
    names.sort();
    return names;
}

} // namespace

// Ties the parts together: the "fa" group gets its lookup and its list of names from the same map,
// so a view added to the map appears in both. A new verb goes into the Assets array instead.
Domain assetDomain()
{
    return {"asset", {{"fa", assetView, nullptr, assetNames}}, Assets};
}

} // namespace tuvel::views
