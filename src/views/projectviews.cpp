/*
 * Builds the project list, the card of a single project and the list of rules that share out
 * common costs, and handles the deletion of budget lines and rules. The views read projects and
 * rules through services opened on the context's database and user, and format them into rows.
 * projectsView chooses between card and list by the id in ctx.param, and both take their figures
 * up to ctx.rangeEnd(). Delete buttons put an id behind a fixed prefix, and the verb table sends
 * such a key to the handler that cuts the id out again. projectDomain offers all of this under the
 * "nom" group.
 */
#include "views/projectviews.h"

#include "core/costsets.h"
#include "core/database.h"
#include "services/analytics.h"
#include "services/projects.h"
#include "views/viewrows.h"

#include <QHash>

namespace tuvel::views {

namespace {

const QString Right = QStringLiteral("right");
const QString RightBold = QStringLiteral("right bold");
const QString RightWarn = QStringLiteral("right warn");

// The cell style of a bar of |amount| against |scale|, behind the cell's text.
QString bar(Money amount, Money scale, const QString &style)
{
    // A zero scale keeps the share at 0 and avoids dividing by it. Otherwise the share is a whole
    // percent between 0 and 100: 5000 against 20000 gives "right bar:25", and 30000 against 20000
    // would be 150 but is held at 100. Signs are dropped, so negative amounts draw by their size.
    qint64 share = 0;
    if (scale.cents != 0)
        share = std::clamp<qint64>(mulDivRound(std::abs(amount.cents), 100, std::abs(scale.cents)), 0, 100);
    return QStringLiteral("right bar:%1 %2").arg(share).arg(style);
}

// Formats a completion that is already in percent; without one the cell shows a dash.
QString percent(const std::optional<Decimal> &completion)
{
    if (!completion)
        return Dash;
    // Borrows Money to print hundredths. With micros as millionths, 45.5 percent is 45500000,
    // which divided by 10000 gives 4550 hundredths; anything finer is rounded away.
    return Money{roundedDivide(completion->micros, 10'000)}.toString() + QStringLiteral(" %");
}

// Empty when neither date is set, which lets the caller put a dash; a single open end is drawn as
// an ellipsis.
QString period(const Project &p)
{
    if (!p.startDate.isValid() && !p.endDate.isValid())
        return {};
    const QString ellipsis = QStringLiteral("\u2026");
    return QStringLiteral("%1 \u2013 %2")
        .arg(p.startDate.isValid() ? date(p.startDate) : ellipsis, p.endDate.isValid() ? date(p.endDate) : ellipsis);
}

// Only a loss is a warning; a result of exactly zero keeps the plain bold style.
QString resultStyle(Money result)
{
    return result.cents < 0 ? RightWarn : RightBold;
}

// A row of label, content and amount. The two empty cells stand under the spent and remaining
// columns, which only the budget lines fill.
Row figure(const QString &label, const QString &content, const QString &amount, const QString &style)
{
    return row({cell(label), cell(content, QStringLiteral("bold")), cell(amount, style), cell(QString()),
                cell(QString())});
}

// Shows the agreement first, then performance up to the end of the viewed range, then the budget
// if it has lines. State and budget are read with the same date, so the two sections can be
// compared.
Table projectCard(const Context &ctx, const Project &p)
{
    const ProjectService service(ctx.db, ctx.user);
    const QDate asOf = ctx.rangeEnd();
    const ProjectState s = service.state(p, asOf);
    const QList<BudgetLine> lines = service.budget(p.id, asOf);
    // Only these two kinds are offered revenue recognition, and only they show the target rows
    // further down.
    const bool contract = p.kind == projectkind::Construction || p.kind == projectkind::Contract;
    const QString closed = p.closed ? QStringLiteral(" · приключен") : QString();
    const QString id = QString::number(p.id);

    Table t;
    t.title = QStringLiteral("%1 %2").arg(p.code, p.name);
    t.subtitle = ProjectService::kindTitle(p.kind).toLower() + closed;
    // The flag falls on adding a budget line only for a grant that has none yet.
    t.buttons = {HeaderButton{QStringLiteral("Промени"), QStringLiteral("form:project:") + id, false},
                 HeaderButton{QStringLiteral("Бюджетно перо"), QStringLiteral("form:budgetline:") + id,
                              p.kind == projectkind::Grant && lines.isEmpty()}};
    if (contract)
        t.buttons.append(HeaderButton{QStringLiteral("Признай прихода"), QStringLiteral("form:recognise:") + id,
                                      s.completion && s.target != s.revenue});
    t.columns = {column(QStringLiteral("Показател"), 0),          column(QStringLiteral("Съдържание"), 260),
                 column(QStringLiteral("Сума, EUR"), 140, 0, true), column(QStringLiteral("Изразходвано"), 140, 0, true),
                 column(QStringLiteral("Остатък"), 170, 0, true),   column(QString(), 90)};

    t.rows.append(section(QStringLiteral("Договор")));
    t.rows.append(figure(QStringLiteral("Възложител или финансиращ"),
                         p.partnerName.isEmpty() ? Dash : p.partnerName, QString(), Right));
    // The contract date is shown only behind a contract number; a date alone leaves the dash.
    QString agreement = Dash;
    if (!p.contractNo.isEmpty())
        agreement = p.contractNo + (p.contractDate.isValid() ? QStringLiteral(" от ") + date(p.contractDate) : QString());
    t.rows.append(figure(QStringLiteral("Договор"), agreement, QString(), Right));
    const QString term = period(p);
    t.rows.append(figure(QStringLiteral("Срок"), term.isEmpty() ? Dash : term, QString(), Right));
    t.rows.append(figure(p.kind == projectkind::Grant ? QStringLiteral("Размер на финансирането")
                                                       : QStringLiteral("Договорена сума"),
                         QString(), p.contractAmount.toString(), RightBold));
    // A planned cost of zero is treated as not set and shown as a dash.
    t.rows.append(figure(QStringLiteral("Планирани разходи"), QString(),
                         p.plannedCost.cents == 0 ? Dash : p.plannedCost.toString(), Right));
    if (!p.note.isEmpty())
        t.rows.append(figure(QStringLiteral("Бележка"), p.note, QString(), Right));

    t.rows.append(section(QStringLiteral("Изпълнение към %1").arg(date(asOf))));
    t.rows.append(figure(QStringLiteral("Приходи от началото"), QString(), s.revenue.toString(), Right));
    t.rows.append(figure(QStringLiteral("Разходи от началото"), QString(), s.cost.toString(), Right));
    const Money result = s.revenue - s.cost;
    t.rows.append(figure(QStringLiteral("Резултат"), QString(), result.toString(), resultStyle(result)));
    // Names the source of the percentage. A completion entered on the project comes first, then
    // costs measured against a positive planned cost; with neither, the text says there is no
    // plan. The percentage itself comes from the state.
    t.rows.append(figure(QStringLiteral("Степен на завършеност"),
                         p.completion                ? QStringLiteral("въведена")
                         : p.plannedCost.cents > 0 ? QStringLiteral("разходи към планирани разходи")
                                                   : QStringLiteral("няма планирани разходи"),
                         percent(s.completion), RightBold));
    // Without a completion there is no basis for a target, so both rows are left out.
    if (contract && s.completion) {
        t.rows.append(figure(QStringLiteral("Приход според степента на завършеност"), QString(), s.target.toString(),
                             Right));
        // The label carries the direction and the amount is printed without a sign. A target of
        // 80000 cents against revenue of 50000 reads as 30000 still to recognise; with the two
        // swapped, the same 30000 reads as recognised in excess. Equal figures give zero in the ok
        // style.
        const Money gap = s.target - s.revenue;
        t.rows.append(figure(s.target < s.revenue ? QStringLiteral("Признат в повече") : QStringLiteral("За признаване"),
                             QString(), Money{std::abs(gap.cents)}.toString(),
                             gap.cents == 0 ? QStringLiteral("right ok") : RightWarn));
    }

    if (!lines.isEmpty()) {
        t.rows.append(section(QStringLiteral("Бюджет по пера")));
        Money budgeted;
        Money actual;
        for (const BudgetLine &l : lines) {
            // What is left of the line. With 100000 budgeted and 25000 spent it is 75000, drawn
            // over a bar of 25; once spending passes the budget the cell turns to the danger style
            // and has no bar.
            const Money rest = l.amount - l.actual;
            Row r = row({cell(l.code + QLatin1Char(' ') + l.name, QStringLiteral("bold")),
                         cell(QStringLiteral("сметки ") + l.accounts, QStringLiteral("muted")),
                         cell(l.amount.toString(), Right), cell(l.actual.toString(), Right),
                         cell(rest.toString(), rest.cents < 0 ? QStringLiteral("right danger")
                                                              : bar(l.actual, l.amount, QStringLiteral("ok")))});
            // Deletion asks for confirmation first, and the text names the line. The key's prefix
            // has to match the one in Projects below.
            setButton(r, QStringLiteral("Махни"), QStringLiteral("budgetline:delete:%1").arg(l.id),
                      Confirm{QStringLiteral("Изтриване на бюджетно перо"),
                              QStringLiteral("Перо „%1“ ще бъде изтрито от бюджета на проекта. Счетоводните "
                                             "записвания не се променят.")
                                  .arg(l.name),
                              QStringLiteral("Изтрий")});
            t.rows.append(r);
            budgeted += l.amount;
            actual += l.actual;
        }
        // Summed over the same lines as shown above, so the remainder equals the sum of the
        // remainders, with overspent lines reducing it.
        t.rows.append(totalRow({cell(QStringLiteral("Общо по перата")), cell(QString()), cell(budgeted.toString(), Right),
                                cell(actual.toString(), Right), cell((budgeted - actual).toString(), Right)}));
    }
    return t;
}

// Turns the name in a view key into its builder, or an empty Builder for names it does not know.
// Keep it in step with projectNames.
Builder nomenclatureProjects(const keys::ViewKey &key)
{
    if (key.name == QLatin1String("prj"))
        return projectsView;
    if (key.name == QLatin1String("alc"))
        return allocationRulesView;
    return {};
}

QStringList projectNames()
{
    return {QStringLiteral("alc"), QStringLiteral("prj")};
}

// The section from index 2 onward is all that follows the second colon, so "budgetline:delete:7"
// yields "7".
QString removeBudgetLine(const Context &c, const QString &key, bool *ok)
{
    return finish(ProjectService(c.db, c.user).removeBudgetLine(integer(key.section(QLatin1Char(':'), 2))),
                  QStringLiteral("Бюджетното перо е изтрито."), ok);
}

// Takes the id from the key the same way as removeBudgetLine, but the deletion goes to the
// allocation service.
QString removeRule(const Context &c, const QString &key, bool *ok)
{
    return finish(AllocationService(c.db, c.user).remove(integer(key.section(QLatin1Char(':'), 2))),
                  QStringLiteral("Правилото е изтрито."), ok);
}

// Matched by prefix because the id at the end varies; each entry belongs to a delete button built
// in this code.
const Verb Projects[] = {
    {"budgetline:delete:", Verb::Prefix, removeBudgetLine},
    {"allocrule:delete:", Verb::Prefix, removeRule},
};

} // namespace

Table projectsView(const Context &ctx)
{
    const ProjectService service(ctx.db, ctx.user);
    const qint64 id = wholeNumber(ctx.param);
    // Only a positive id is looked up. Any other value, or an id that loads no project, shows the
    // list.
    if (id > 0) {
        if (const std::optional<Project> p = service.load(id))
            return projectCard(ctx, *p);
    }
    const QDate asOf = ctx.rangeEnd();
    Table t;
    t.title = QStringLiteral("Проекти и договори");
    t.subtitle = QStringLiteral("приходи, разходи и резултат от началото до %1").arg(date(asOf));
    t.emptyText = QStringLiteral("Няма проекти. „Нов проект“ създава първия; след това го избирате в редовете на "
                                 "документите.");
    t.buttons = {HeaderButton{QStringLiteral("Нов проект"), QStringLiteral("form:project:new"), true},
                 HeaderButton{QStringLiteral("Резултат по проекти"), QStringLiteral("go:rep.seg:prj"), false}};
    t.columns = {column(QStringLiteral("Код"), 110),
                 column(QStringLiteral("Проект"), 0),
                 column(QStringLiteral("Вид"), 150),
                 column(QStringLiteral("Възложител"), 190),
                 column(QStringLiteral("Договорено"), 120, 0, true),
                 column(QStringLiteral("Приходи"), 120, 0, true),
                 column(QStringLiteral("Разходи"), 120, 0, true),
                 column(QStringLiteral("Резултат"), 120, 0, true),
                 column(QStringLiteral("Завършен"), 100, 0, true)};
    for (const Project &p : service.list(false)) {
        // State is worked out for each project separately and counts from the project's start up
        // to asOf, as the subtitle says, not just for the viewed period.
        const ProjectState s = service.state(p, asOf);
        const Money result = s.revenue - s.cost;
        const QString closed = p.closed ? QStringLiteral(" · приключен") : QString();
        // Closed projects stay recognisable by muted text and a note after their kind. An agreed
        // amount of zero is left blank, while zero revenue and cost are still printed.
        Row r = row({cell(p.code, QStringLiteral("mono bold")),
                     cell(p.name, p.closed ? QStringLiteral("muted") : QStringLiteral("bold")),
                     cell(ProjectService::kindTitle(p.kind) + closed, QStringLiteral("muted")),
                     cell(p.partnerName, p.closed ? QStringLiteral("muted") : QString()),
                     cell(p.contractAmount.cents == 0 ? QString() : p.contractAmount.toString(), Right),
                     cell(s.revenue.toString(), Right), cell(s.cost.toString(), Right),
                     cell(result.toString(), resultStyle(result)),
                     cell(percent(s.completion), QStringLiteral("right muted"))},
                    QStringLiteral("project:%1").arg(p.id));
        // The number after the colon comes back as ctx.param and opens the card.
        r.link = QStringLiteral("nom.prj:%1").arg(p.id);
        t.rows.append(r);
    }
    return t;
}

// Lists the rules for sharing out common costs, each with its source, accounts, key and targets.
// It only describes the rules; no amounts are computed here.
Table allocationRulesView(const Context &ctx)
{
    // Names are collected once so that each rule finds its dimension by id without another query.
    // An id not in the map gives an empty cell.
    QHash<qint64, QString> dimensions;
    for (const Dimension &d : AnalyticsService{ctx.db, ctx.user}.dimensions(false))
        dimensions.insert(d.id, d.name);
    Table t;
    t.title = QStringLiteral("Разпределение на общи разходи");
    t.subtitle = QStringLiteral("за справките по центрове и проекти; не създава счетоводни записвания");
    t.emptyText = QStringLiteral("Няма правила. „Ново правило“ избира чии разходи се делят, между кои центрове и по "
                                 "какъв ключ.");
    t.buttons = {HeaderButton{QStringLiteral("Ново правило"), QStringLiteral("form:allocrule:new"), true},
                 HeaderButton{QStringLiteral("Резултат по центрове"), QStringLiteral("go:rep.seg"), false}};
    t.columns = {column(QStringLiteral("Правило"), 0), column(QStringLiteral("Признак"), 140),
                 column(QStringLiteral("От"), 150),     column(QStringLiteral("Сметки"), 90),
                 column(QStringLiteral("Ключ"), 220),   column(QStringLiteral("Към"), 190),
                 column(QString(), 90)};
    const AllocationService service(ctx.db, ctx.user);
    for (const AllocationRule &r : service.rules(false)) {
        // The key text grows in steps: the title of its kind, then the label if there is one, then
        // a note when the rule is stopped, which also turns the cell's style to a warning.
        QString key = AllocationService::keyTitle(r.keyKind);
        if (!r.keyLabel.isEmpty())
            key += QStringLiteral(" · ") + r.keyLabel;
        if (!r.active)
            key += QStringLiteral(" · спряно");
        Row line = row({cell(r.name, r.active ? QStringLiteral("bold") : QStringLiteral("muted")),
                        cell(dimensions.value(r.dimensionId), QStringLiteral("muted")),
                        cell(r.sourceValueId > 0 ? r.sourceName : QStringLiteral("разходите без стойност")),
                        cell(r.accounts, QStringLiteral("mono")),
                        cell(key, r.active ? QStringLiteral("muted") : QStringLiteral("warn")),
                        cell(service.targetsText(r), QStringLiteral("mono"))},
                       QStringLiteral("allocrule:%1").arg(r.id));
        // The key ends in the rule's id, which removeRule reads back once the deletion is
        // confirmed.
        setButton(line, QStringLiteral("Изтрий"), QStringLiteral("allocrule:delete:%1").arg(r.id),
                  Confirm{QStringLiteral("Изтриване на правило"),
                          QStringLiteral("Правилото „%1“ ще бъде изтрито. Справките ще показват разходите там, където "
                                         "са осчетоводени.")
                              .arg(r.name),
                          QStringLiteral("Изтрий")});
        t.rows.append(line);
    }
    return t;
}

// Joins the "nom" views, their names and the delete verbs; a builder or verb not reachable from
// here is not part of the domain.
Domain projectDomain()
{
    return {"project", {{"nom", nomenclatureProjects, nullptr, projectNames}}, Projects};
}

} // namespace tuvel::views
