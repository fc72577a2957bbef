/*
 * Builds two pages of the "file" tab group: the list of BI views with their row counts, and the
 * step-by-step migration page with what the company already holds. Both builders take the context,
 * read through services and return a finished table whose buttons carry only action keys, so
 * nothing is imported or written here. The functions at the end connect the pages to the registry:
 * one picks the builder from the view name, the others give the right, the names and the cost of a
 * view, and the descriptor bundles them. A page added here needs its name in both the builder
 * choice and the list of names.
 */
#include "views/exchangeviews.h"

#include "core/access.h"
#include "core/plural.h"
#include "services/company.h"
#include "services/exchange.h"
#include "views/viewrows.h"

namespace tuvel::views {

Table biView(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Изгледи за BI инструменти");
    t.subtitle = QStringLiteral("за Excel Power Query и Power BI · от фирмения файл (SQLite) или като CSV");
    t.buttons = {HeaderButton{QStringLiteral("Миграция и обмен"), QStringLiteral("go:file.mig"), false},
                 HeaderButton{QStringLiteral("Запиши като CSV"), QStringLiteral("ui:biFile"), true}};
    // The cells of each row below follow this column order; the row count is right-aligned in its
    // cells as well.
    t.columns = {column(QStringLiteral("Изглед"), 190, 1), column(QStringLiteral("Съдържание"), 0, 1),
                 column(QStringLiteral("Редове"), 100, 0, true)};
    for (const BiView &v : ExchangeService{ctx.db, ctx.user}.biViews())
        t.rows.append(row({cell(v.name, QStringLiteral("mono bold")), cell(v.description),
                           cell(QString::number(v.rows), QStringLiteral("right"))}));
    return t;
}

Table migrationView(const Context &ctx)
{
    // Only the year of the period matters on this page: it selects the holdings, labels the
    // opening balances and goes into the export key.
    const int year = ctx.period.year();
    const CompanyHoldings held = CompanyService(ctx.db).holdings(year);
    // Makes one step row: three text cells, then a button that sends `key`. An empty `holding`
    // still fills its cell, so the row keeps its place under the column headings.
    const auto step = [](const QString &title, const QString &file, const QString &holding, const QString &label,
                         const QString &key) {
        Row r = row({cell(title, QStringLiteral("bold")), cell(file, QStringLiteral("muted")), cell(holding)});
        setButton(r, label, key);
        return r;
    };

    Table t;
    t.title = QStringLiteral("Миграция и обмен на данни");
    t.subtitle = QStringLiteral("от друга програма към „Orvexa“ и обратно · стъпка по стъпка");
    t.buttons = {HeaderButton{QStringLiteral("Изгледи за BI"), QStringLiteral("go:file.bi"), false},
                 HeaderButton{QStringLiteral("Образци и описание"), QStringLiteral("ui:exchangeTemplates"), true}};
    // The last column has no heading because it is for the steps' buttons.
    t.columns = {column(QStringLiteral("Стъпка"), 0, 2), column(QStringLiteral("Файл"), 0, 3),
                 column(QStringLiteral("Сега във фирмата"), 170, 1), column(QString(), 100, 1)};

    t.rows.append(section(QStringLiteral("От таблици (CSV или Excel)")));
    t.rows.append(step(QStringLiteral("1. Сметкоплан"), QStringLiteral("сметка; наименование; вид; аналитичност"),
                       countOf(held.accounts, QStringLiteral("сметка"), QStringLiteral("сметки")),
                       QStringLiteral("Импорт"), QStringLiteral("ui:importChart")));
    t.rows.append(step(QStringLiteral("2. Контрагенти"),
                       QStringLiteral("име; роля; ЕИК; ДДС номер; град; държава; адрес; имейл; IBAN"),
                       countOf(held.partners, QStringLiteral("контрагент"), QStringLiteral("контрагента")),
                       QStringLiteral("Импорт"), QStringLiteral("ui:importFile:partners")));
    t.rows.append(step(QStringLiteral("3. Стоки и услуги"),
                       QStringLiteral("код; наименование; вид; мярка; продажна цена; покупна цена; ДДС %"),
                       QStringLiteral("%1 в каталога").arg(held.items),
                       QStringLiteral("Импорт"), QStringLiteral("ui:importFile:items")));
    // The first arg() fills %1 with the counted lines and the second fills %2 with the year, so
    // the two calls must keep this order. This step opens a view with a "go:" key, while the other
    // steps send "ui:" keys.
    t.rows.append(step(QStringLiteral("4. Начални салда"), QStringLiteral("сметка; контрагент; дебит; кредит"),
                       QStringLiteral("%1 за %2 г.")
                           .arg(countOf(held.openingLines, QStringLiteral("ред"), QStringLiteral("реда")))
                           .arg(year),
                       QStringLiteral("Отвори"), QStringLiteral("go:nom.o")));
    t.rows.append(step(QStringLiteral("5. Счетоводни статии"),
                       QStringLiteral("дата; вид; номер; основание; дебит; кредит; сума; контрагент; бележка"),
                       countOf(held.documents, QStringLiteral("документ"), QStringLiteral("документа")),
                       QStringLiteral("Импорт"), QStringLiteral("ui:importEntries")));
    t.rows.append(section(QStringLiteral("Файл за обмен (JSON)")));
    // The year stands in both the title and the key: for 2026 the button sends
    // "ui:exchangeFile:2026", so the year offered is the year requested.
    t.rows.append(step(QStringLiteral("Запис на данните за %1 г.").arg(year),
                       QStringLiteral("сметки, контрагенти, стоки и услуги, документи със статиите им"), QString(),
                       QStringLiteral("Запиши"), QStringLiteral("ui:exchangeFile:%1").arg(year)));
    t.rows.append(step(QStringLiteral("Четене на файл за обмен"),
                       QStringLiteral("липсващото се добавя; документите влизат като чернови"), QString(),
                       QStringLiteral("Импорт"), QStringLiteral("ui:importFile:exchange")));
    return t;
}

namespace {

// The exchange pages of the "Файл" backstage, by the whole name after "file.".
Builder exchangePage(const keys::ViewKey &key)
{
    // The whole name must match, so a longer name that merely begins with "bi" gets no page.
    if (key.name == QLatin1String("bi"))
        return biView;
    if (key.name == QLatin1String("mig"))
        return migrationView;
    // An empty builder tells the registry that this group entry does not have the view.
    return {};
}

// The key is ignored, so both pages need the same right. Giving a function here replaces the
// default, the view right of the group's module.
QString exchangeRight(const keys::ViewKey &)
{
    return rights::AdminView;
}

// Kept sorted, as ViewGroup asks, and in step with the names exchangePage accepts.
QStringList exchangeNames()
{
    return {QStringLiteral("bi"), QStringLiteral("mig")};
}

// The BI page counts the rows of every BI view, the journal's among them.
bool exchangeHeavy(const keys::ViewKey &key)
{
    return key.name == QLatin1String("bi");
}

} // namespace

Domain exchangeDomain()
{
    // The values are positional and follow the field order of ViewGroup: group, builder, right,
    // names, heavy. Verbs are left out, so this domain takes no action keys itself.
    return {"exchange", {{"file", exchangePage, exchangeRight, exchangeNames, exchangeHeavy}}};
}

} // namespace tuvel::views
