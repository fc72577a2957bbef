#include "views/stateviews.h"

#include "core/plural.h"
#include "services/company.h"
#include "services/declarations.h"
#include "services/exchange.h"
#include "services/saft.h"
#include "views/viewrows.h"

namespace tuvel::views {

namespace {

Row dataRow(const QString &label, const QString &value)
{
    return row({cell(label), cell(value, QStringLiteral("bold")), cell(QString())});
}

} // namespace

Table saftView(const Context &ctx)
{
    const SaftService saft(ctx.db, ctx.user);
    const int year = ctx.period.year();
    const int month = ctx.period.month();
    const QList<SaftProblem> problems = saft.problems(year, month);
    const auto blocking = std::count_if(problems.cbegin(), problems.cend(), [](const SaftProblem &p) { return p.blocking; });

    Table t;
    t.title = QStringLiteral("SAF-T за %1.%2").arg(month, 2, 10, QLatin1Char('0')).arg(year);
    t.subtitle = QStringLiteral("стандартен одитен файл · месечен · схема 1.0.3");
    t.buttons = {HeaderButton{QStringLiteral("Данни за файла"), QStringLiteral("form:saftset:0"), false},
                 HeaderButton{QStringLiteral("Сметки"), QStringLiteral("go:file.sfa"), false}};
    if (blocking == 0) {
        t.buttons.append(HeaderButton{QStringLiteral("Файл за НАП"),
                                      QStringLiteral("ui:declFile:saft:%1-%2").arg(year).arg(month), true});
        t.chips = {Chip{QStringLiteral("Готов за създаване ✓"), false}};
    } else {
        t.chips = {Chip{countOf(blocking, QStringLiteral("пречка"), QStringLiteral("пречки")), true}};
    }
    t.columns = {column(QStringLiteral("Какво"), 0, 5), column(QStringLiteral("Стойност"), 0, 3),
                 column(QStringLiteral("Състояние"), 130), column(QString(), 100)};

    t.rows.append(section(QStringLiteral("Съдържание")));
    const SaftStats s = saft.stats(year, month);
    t.rows.append(dataRow(QStringLiteral("Счетоводни сметки"), QString::number(s.accounts)));
    t.rows.append(dataRow(QStringLiteral("Клиенти и доставчици със салдо или движение"),
                          QStringLiteral("%1 и %2").arg(s.customers).arg(s.suppliers)));
    t.rows.append(dataRow(QStringLiteral("Стоки и услуги"), QString::number(s.products)));
    t.rows.append(dataRow(QStringLiteral("Счетоводни записи"),
                          QStringLiteral("%1 · %2 · оборот %3 EUR")
                              .arg(countOf(s.documents, QStringLiteral("документ"), QStringLiteral("документа")),
                                   countOf(s.entryLines, QStringLiteral("ред"), QStringLiteral("реда")),
                                   s.totalDebit.toString())));
    t.rows.append(dataRow(QStringLiteral("Фактури за продажби и за покупки"),
                          QStringLiteral("%1 и %2").arg(s.salesInvoices).arg(s.purchaseInvoices)));
    t.rows.append(dataRow(QStringLiteral("Плащания"), QString::number(s.payments)));
    if (const auto last = DeclarationService(ctx.db, ctx.user).lastFile(QStringLiteral("SAFTM"), year, month))
        t.rows.append(dataRow(QStringLiteral("Последен създаден файл"),
                              QStringLiteral("%1 · %2").arg(last->file_name,
                                                            last->created_at.toString(QStringLiteral("dd.MM.yyyy HH:mm")))));

    if (!problems.isEmpty()) {
        t.rows.append(section(QStringLiteral("За оправяне")));
        for (const SaftProblem &p : problems) {
            Row r = row({cell(p.text, p.blocking ? QStringLiteral("bold") : QString()), cell(QString()),
                         p.blocking ? cell(QStringLiteral("Спира файла"), QStringLiteral("danger"))
                                    : cell(QStringLiteral("За преглед"), QStringLiteral("warn"))});
            if (!p.link.isEmpty())
                setButton(r, QStringLiteral("Оправи"), p.link);
            t.rows.append(r);
        }
    }
    return t;
}

Table saftAccountsView(const Context &ctx)
{
    const SaftService saft(ctx.db, ctx.user);
    Table t;
    t.title = QStringLiteral("Сметки за SAF-T");
    t.subtitle = QStringLiteral("номенклатурата на НАП е отделен сметкоплан · двоен клик: избор на сметка");
    t.buttons = {HeaderButton{QStringLiteral("Към файла"), QStringLiteral("go:file.sf"), false}};
    if (saft.accountsReviewed())
        t.chips = {Chip{QStringLiteral("Прегледано ✓"), false}};
    else
        t.buttons.append(HeaderButton{QStringLiteral("Прегледано е"), QStringLiteral("saft:reviewed"), true});
    t.columns = {column(QStringLiteral("Сметка"), 90), column(QStringLiteral("Наименование във фирмата"), 0, 2),
                 column(QStringLiteral("В номенклатурата"), 120), column(QStringLiteral("Наименование в номенклатурата"), 0, 3),
                 column(QStringLiteral("Състояние"), 150)};
    for (const SaftAccountRow &a : saft.accounts()) {
        const Cell state = a.saftCode.isEmpty() ? cell(QStringLiteral("Няма съответствие"), QStringLiteral("danger"))
                           : a.chosen           ? cell(QStringLiteral("Избрана"), QStringLiteral("ok"))
                                                : cell(QStringLiteral("По кода"), QStringLiteral("muted"));
        t.rows.append(row({cell(a.code, QStringLiteral("mono bold")), cell(a.name),
                           cell(a.saftCode, QStringLiteral("mono green")), cell(a.saftName, QStringLiteral("muted")), state},
                          QStringLiteral("saftacc:%1").arg(a.code)));
    }
    return t;
}

Table biView(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Изгледи за BI инструменти");
    t.subtitle = QStringLiteral("за Excel Power Query и Power BI · от фирмения файл (SQLite) или като CSV");
    t.buttons = {HeaderButton{QStringLiteral("Миграция и обмен"), QStringLiteral("go:file.mig"), false},
                 HeaderButton{QStringLiteral("Запиши като CSV"), QStringLiteral("ui:declFile:bi:0"), true}};
    t.columns = {column(QStringLiteral("Изглед"), 190, 1), column(QStringLiteral("Съдържание"), 0, 1),
                 column(QStringLiteral("Редове"), 100, 0, true)};
    for (const BiView &v : ExchangeService{ctx.db, ctx.user}.biViews())
        t.rows.append(row({cell(v.name, QStringLiteral("mono bold")), cell(v.description),
                           cell(QString::number(v.rows), QStringLiteral("right"))}));
    return t;
}

Table migrationView(const Context &ctx)
{
    const int year = ctx.period.year();
    const CompanyHoldings held = CompanyService(ctx.db).holdings(year);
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
                 HeaderButton{QStringLiteral("Образци и описание"), QStringLiteral("ui:declFile:templates:0"), true}};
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
    t.rows.append(step(QStringLiteral("Запис на данните за %1 г.").arg(year),
                       QStringLiteral("сметки, контрагенти, стоки и услуги, документи със статиите им"), QString(),
                       QStringLiteral("Запиши"), QStringLiteral("ui:declFile:exchange:%1").arg(year)));
    t.rows.append(step(QStringLiteral("Четене на файл за обмен"),
                       QStringLiteral("липсващото се добавя; документите влизат като чернови"), QString(),
                       QStringLiteral("Импорт"), QStringLiteral("ui:importFile:exchange")));
    return t;
}

} // namespace tuvel::views
