#pragma once

// Hand-made view tables for the Qt Quick tests of the data view, under the view keys "kit.*"; every other key
// goes to the view registry.

#include "views/registry.h"
#include "views/table.h"

namespace kittables {

using namespace tuvel::views;

inline Table rows(const Context &)
{
    Table t;
    t.title = QStringLiteral("Партньори");
    t.subtitle = QStringLiteral("март 2026");
    t.emptyText = QStringLiteral("Няма партньори.");
    t.columns = {{QStringLiteral("Дата"), 120, 0, false},
                 {QStringLiteral("Име"), 0, 2, false},
                 {QStringLiteral("Бележка"), 0, 1, false},
                 {QStringLiteral("Сума"), 100, 0, true}};
    t.chips = {{QStringLiteral("3 записа"), false}, {QStringLiteral("2 чернови"), true}};
    t.buttons = {{QStringLiteral("Нов"), QStringLiteral("ui:new"), true},
                 {QStringLiteral("Износ"), QStringLiteral("ui:export"), false}};
    auto row = [](QList<Cell> cells, const QString &kind = QStringLiteral("row")) {
        Row r;
        r.cells = std::move(cells);
        r.kind = kind;
        return r;
    };
    // 0: a document with a link and a row key: a click selects, a double click previews.
    Row doc = row({cell(QStringLiteral("01.03.2026")), cell(QStringLiteral("411")), cell(QString()),
                   cell(QStringLiteral("120,00"), QStringLiteral("right mono"))});
    doc.docId = 7;
    doc.link = QStringLiteral("rep.x");
    doc.rowKey = QStringLiteral("partner:7");
    // 1: a link without a document: a click opens it.
    Row link = row({cell(QStringLiteral("Клиенти"), QStringLiteral("green"))});
    link.link = QStringLiteral("rep.clients");
    // 2: a row key without a document: a double click opens its form; three cells and a button without question.
    Row keyed = row({cell(QStringLiteral("02.03.2026")), cell(QStringLiteral("Алфа ООД"), QStringLiteral("danger warn")),
                     cell(QStringLiteral("плащане"), QStringLiteral("warn"))});
    keyed.rowKey = QStringLiteral("partner:9");
    keyed.action = QStringLiteral("Плати");
    keyed.actionKey = QStringLiteral("ui:pay");
    // 3: a button that asks first.
    Row asks = row({cell(QStringLiteral("03.03.2026")), cell(QStringLiteral("Бета АД"))});
    asks.action = QStringLiteral("Изтрий");
    asks.actionKey = QStringLiteral("ui:delete");
    asks.confirm = {QStringLiteral("Изтриване"), QStringLiteral("Записът ще бъде изтрит."), QStringLiteral("Изтрий")};
    // 4: a button whose question has no title, in a row with as many cells as columns (no button shown).
    Row full = row({cell(QStringLiteral("04.03.2026")), cell(QStringLiteral("Гама")), cell(QStringLiteral("x")),
                    cell(QStringLiteral("1,00"), QStringLiteral("right"))});
    full.action = QStringLiteral("Скрит");
    full.actionKey = QStringLiteral("ui:hidden");
    // 5: a button with a question without a title: runs at once.
    Row untitled = row({cell(QStringLiteral("05.03.2026")), cell(QStringLiteral("Делта"))});
    untitled.action = QStringLiteral("Отвори");
    untitled.actionKey = QStringLiteral("ui:untitled");
    untitled.confirm = {QString(), QStringLiteral("само текст"), QStringLiteral("Да")};
    t.rows = {doc, link, keyed, asks, full, untitled,
              row({cell(QStringLiteral("Раздел")), cell(QStringLiteral("бележка"), QStringLiteral("muted")),
                   cell(QStringLiteral("грешка"), QStringLiteral("danger"))},
                  QStringLiteral("section")),
              row({cell(QStringLiteral("Общо")), cell(QString()), cell(QStringLiteral("дял"), QStringLiteral("right green bar:150")),
                   cell(QStringLiteral("0"), QStringLiteral("bar:0 muted"))},
                  QStringLiteral("total")),
              row({cell(QStringLiteral("без")), cell(QStringLiteral("лента"), QStringLiteral("bar: ok"))})};
    return t;
}

inline Table empty(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Празно");
    t.columns = {{QStringLiteral("Дата"), 120, 0, false}, {QStringLiteral("Име"), 0, 1, false}};
    t.emptyText = ctx.param;
    return t;
}

// "kit.many:N": N plain rows.
inline Table many(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Много редове");
    t.columns = {{QStringLiteral("№"), 80, 0, true}, {QStringLiteral("Текст"), 0, 1, false}};
    const int n = ctx.param.toInt();
    t.rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        Row r;
        r.cells = {cell(QString::number(i + 1), QStringLiteral("right mono")), cell(QStringLiteral("ред %1").arg(i + 1))};
        r.rowKey = QString::number(i + 1);
        t.rows.append(std::move(r));
    }
    return t;
}

// "kit.wide:N": a name, a code and N columns of amounts, as a statement's schedule lays them out.
inline Table wide(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Широка справка");
    t.columns = {{QStringLiteral("Показатели"), 0, 1, false}, {QStringLiteral("Код"), 52, 0, false}};
    const int n = ctx.param.toInt();
    for (int i = 0; i < n; ++i)
        t.columns.append({QStringLiteral("%1. Ам. край").arg(i + 1), 62, 1, true});
    for (const QString &name : {QStringLiteral("Продукти от развойна дейност"),
                                QStringLiteral("Машини, производствено оборудване и апаратура")}) {
        Row r;
        r.cells = {cell(name), cell(QStringLiteral("6220"), QStringLiteral("mono muted"))};
        for (int i = 0; i < n; ++i)
            r.cells.append(cell(QStringLiteral("24 000,00"), QStringLiteral("right")));
        t.rows.append(r);
    }
    return t;
}

inline Builder lookup(const QString &key)
{
    if (key == QLatin1String("kit.rows"))
        return rows;
    if (key.startsWith(QLatin1String("kit.empty")))
        return empty;
    if (key.startsWith(QLatin1String("kit.many:")))
        return many;
    if (key.startsWith(QLatin1String("kit.wide:")))
        return wide;
    return builderFor(key);
}

} // namespace kittables
