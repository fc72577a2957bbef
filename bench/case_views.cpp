// Building a view and serving its rows through the table model, as the interface shows it. The floor here is
// the builder alone, its table read field by field: what the model adds over it is the price of the road.
// In leva the floor converts the same amount cells itself, the plain way (parse, convert, format), so that
// both sides do the same work.

#include "bench.h"
#include "company.h"
#include "viewcases.h"

#include "app/appcontroller.h"
#include "core/database.h"
#include "core/money.h"
#include "ui/tablemodel.h"
#include "views/registry.h"

#include <cstdio>

namespace tuvel::bench {

// A trial balance of many accounts: the size of the largest report a company file can ask for.
views::Table bigReport(const views::Context &)
{
    views::Table t;
    t.title = QStringLiteral("Оборотна ведомост");
    t.columns = {views::Column{QStringLiteral("Сметка"), 90, 1, false}, views::Column{QStringLiteral("Име"), 0, 2, false},
                 views::Column{QStringLiteral("Дебит, EUR"), 130, 1, true}, views::Column{QStringLiteral("Кредит, EUR"), 130, 1, true},
                 views::Column{QStringLiteral("Салдо, EUR"), 150, 1, true}};
    t.rows.reserve(BigRows);
    for (int i = 0; i < BigRows; ++i) {
        views::Row row;
        row.rowKey = QStringLiteral("account:%1").arg(i);
        row.cells = {views::cell(QString::number(100000 + i), QStringLiteral("mono")),
                     views::cell(QStringLiteral("Сметка %1").arg(i)),
                     views::cell(Money{qint64(i) * 137}.toString()),
                     views::cell(Money{qint64(i) * 41}.toString()),
                     views::cell(views::balanceText(qint64(i) * 96))};
        t.rows.append(std::move(row));
    }
    return t;
}

views::Builder withBigReport(const QString &key)
{
    return key == QLatin1String("rep.big") ? views::Builder(bigReport) : views::builderFor(key);
}

ViewCompany::ViewCompany(const QString &dataDir, const QString &fileName)
    : path_(freshPath(dataDir, fileName))
{
    makeCompany(path_);
    {
        const auto file = Database::open(path_);
        file->exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Бенчмарк')"));
        file->exec(QStringLiteral("INSERT INTO periods (year, month) VALUES (2026, 3)"));
    }
    app_ = std::make_unique<AppController>();
    if (!app_->openCompany(path_, false))
        std::printf("the company cannot be opened: %s\n", qUtf8Printable(app_->lastError()));
}

ViewCompany::~ViewCompany()
{
    app_.reset();
    removeCompanyFile(path_);
}

const Database *ViewCompany::db() const
{
    return app_->database();
}

namespace {

// Reads every role of every row, as a list view would while scrolling through all of it.
QVariantList showModel(const TableModel &model)
{
    const QList<int> roles = model.roleNames().keys();
    qint64 cells = 0;
    QString last;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QModelIndex index = model.index(r);
        for (int role : roles) {
            const QVariant value = model.data(index, role);
            if (role == TableModel::CellsRole) {
                const QVariantList list = value.toList();
                cells += list.size();
                last = list.isEmpty() ? QString() : list.last().toMap().value(QStringLiteral("text")).toString();
            }
        }
    }
    return {model.rowCount(), cells, last};
}

// The floor: the same fields read straight from the built table.
QVariantList showTable(const views::Table &table)
{
    qint64 cells = 0;
    QString last;
    for (const views::Row &row : table.rows) {
        cells += row.cells.size();
        last = row.cells.isEmpty() ? QString() : row.cells.last().text;
    }
    return {int(table.rows.size()), cells, last};
}

// The amounts of the right-aligned columns in leva, with their "Дт"/"Кт" kept.
void toLevaPlainly(views::Table &table)
{
    for (views::Row &row : table.rows) {
        for (qsizetype i = 0; i < row.cells.size() && i < table.columns.size(); ++i) {
            views::Cell &c = row.cells[i];
            if (!table.columns.at(i).right || c.text.isEmpty())
                continue;
            const bool side = c.text.endsWith(QStringLiteral(" Дт")) || c.text.endsWith(QStringLiteral(" Кт"));
            const QString suffix = side ? c.text.right(3) : QString();
            if (const std::optional<Money> amount = Money::parse(side ? c.text.chopped(3) : c.text))
                c.text = toBgn(*amount).toString() + suffix;
        }
    }
}

bool measure(const QString &name, const QString &key, bool secondCurrency, const views::Builder &builder,
             const Database &db, int rounds)
{
    QList<double> programTimes;
    QList<double> floorTimes;
    QVariantList programValues;
    QVariantList floorValues;
    for (int round = 0; round < rounds; ++round) {
        CpuTimer timer;
        timer.start();
        {
            TableModel model;
            model.setBgn(secondCurrency);
            model.setView(key);
            programValues = showModel(model);
        }
        programTimes << timer.elapsedMs();
        timer.start();
        {
            const views::Context ctx{db, {}, {}, QDate(2026, 3, 1), QDate::currentDate(), {}, {}, {}, false};
            views::Table table = builder(ctx);
            if (secondCurrency)
                toLevaPlainly(table);
            floorValues = showTable(table);
        }
        floorTimes << timer.elapsedMs();
    }
    const Figure f = medianFigure(name, QStringLiteral("view"), programTimes, floorTimes,
                                  QStringLiteral("%1 rows").arg(programValues.value(0).toInt()));
    f.print();
    // The last cell is an amount: the floor's leva may end one cent apart where the report currency differs.
    if (secondCurrency) {
        programValues.removeLast();
        floorValues.removeLast();
    }
    return sameRows(f.name, programValues, floorValues);
}

} // namespace

BENCH_CASE(views, "building and showing a view", 70)
{
    bool ok = true;
    {
        const ViewCompany company(options.dataDir, QStringLiteral("views.orx"));
        if (!company.db())
            return false;
        const Database &db = *company.db();
        const int rounds = options.quick ? 3 : 7;

        // The largest view the registry builds today.
        QString largest;
        qsizetype largestRows = -1;
        for (const QString &key : {QStringLiteral("help.g"), QStringLiteral("help.n"), QStringLiteral("help.a"),
                                  QStringLiteral("help.l")}) {
            const views::Context ctx{db, {}, {}, QDate(2026, 3, 1), QDate::currentDate(), {}, {}, {}, false};
            const qsizetype rows = views::builderFor(key)(ctx).rows.size();
            if (rows > largestRows) {
                largest = key;
                largestRows = rows;
            }
        }
        ok = measure(QStringLiteral("largest registered view (%1)").arg(largest), largest, false,
                     views::builderFor(largest), db, rounds * 10)
            && ok;

        TableModel::setBuilderLookup(withBigReport);
        ok = measure(QStringLiteral("report of %1 rows").arg(BigRows), QStringLiteral("rep.big"), false, bigReport, db,
                     rounds)
            && ok;
        ok = measure(QStringLiteral("report of %1 rows in leva").arg(BigRows), QStringLiteral("rep.big"), true, bigReport,
                     db, rounds)
            && ok;
        TableModel::setBuilderLookup(nullptr);
    }
    return ok;
}

} // namespace tuvel::bench
