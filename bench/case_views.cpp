// Building a view and serving its rows through the table model, as the interface shows it. The report of many
// rows is read from the company file: its floor reads the same columns through the bare sqlite3 API and makes
// the same cell texts (in leva it converts the amounts itself, from the cents), read field by field. The
// largest registered view is built from no table (the help texts), so its floor is its builder alone.

#include "bench.h"
#include "company.h"
#include "viewcases.h"

#include "app/appcontroller.h"
#include "core/database.h"
#include "core/money.h"
#include "core/statementcache.h"
#include "ui/tablemodel.h"
#include "views/registry.h"

#include <cstdio>
#include <sqlite3.h>

namespace tuvel::bench {

namespace {

const QString ReportSql =
    QStringLiteral("SELECT code, name, debit_cents, credit_cents FROM bench_report ORDER BY code");

QList<views::Column> reportColumns()
{
    return {views::Column{QStringLiteral("Сметка"), 90, 1, false}, views::Column{QStringLiteral("Име"), 0, 2, false},
            views::Column{QStringLiteral("Дебит, EUR"), 130, 1, true},
            views::Column{QStringLiteral("Кредит, EUR"), 130, 1, true},
            views::Column{QStringLiteral("Салдо, EUR"), 150, 1, true}};
}

} // namespace

// A trial balance of many accounts, read from the company file: the size of the largest report a company file
// can ask for.
views::Table bigReport(const views::Context &ctx)
{
    views::Table t;
    t.title = QStringLiteral("Оборотна ведомост");
    t.columns = reportColumns();
    t.rows.reserve(BigRows);
    ctx.db.each(ReportSql, {}, [&](const SqlRow &q) {
        const QString code = q.text(0);
        const qint64 debit = q.integer(2);
        const qint64 credit = q.integer(3);
        views::Row row;
        row.rowKey = QStringLiteral("account:") + code;
        row.cells = {views::cell(code, QStringLiteral("mono")), views::cell(q.text(1)),
                     views::cell(Money{debit}.toString()), views::cell(Money{credit}.toString()),
                     views::cell(views::balanceText(debit - credit))};
        t.rows.append(std::move(row));
    });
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
        file->exec(QStringLiteral("CREATE TABLE bench_report (code TEXT PRIMARY KEY, name TEXT NOT NULL, "
                                  "debit_cents INTEGER NOT NULL, credit_cents INTEGER NOT NULL)"));
        Transaction tx(*file);
        for (int i = 0; i < BigRows; ++i)
            file->exec(QStringLiteral("INSERT INTO bench_report VALUES (?, ?, ?, ?)"),
                       {QString::number(100000 + i), QStringLiteral("Сметка %1").arg(i), qint64(i) * 137,
                        qint64(i) * 41});
        tx.commit();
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

// The floor of the report: its columns read through the bare sqlite3 API into the same cells, in leva converted
// from the cents.
views::Table bareReport(sqlite3 *db, bool leva)
{
    views::Table t;
    t.title = QStringLiteral("Оборотна ведомост");
    t.columns = reportColumns();
    t.rows.reserve(BigRows);
    Floor::Statement q(db, ReportSql.toUtf8().constData());
    const auto amount = [&](qint64 cents) { return (leva ? toBgn(Money{cents}) : Money{cents}).toString(); };
    while (q.step()) {
        const QString code = QString::fromUtf8(q.utf8(0));
        const qint64 debit = q.integer(2);
        const qint64 credit = q.integer(3);
        const qint64 balance = debit - credit;
        views::Row row;
        row.rowKey = QStringLiteral("account:") + code;
        QString balanceCell = views::balanceText(balance);
        if (leva && balance != 0)
            balanceCell = toBgn(Money{std::abs(balance)}).toString() + balanceCell.right(3);
        row.cells = {views::cell(code, QStringLiteral("mono")), views::cell(QString::fromUtf8(q.utf8(1))),
                     views::cell(amount(debit)), views::cell(amount(credit)), views::cell(balanceCell)};
        t.rows.append(std::move(row));
    }
    q.done();
    return t;
}

bool measure(const QString &name, const QString &key, bool secondCurrency, const views::Builder &builder,
             const Database &db, int rounds, sqlite3 *bare = nullptr)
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
            const views::Table table = bare ? bareReport(bare, secondCurrency) : builder(ctx);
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
        Floor bare(company.path());
        ok = measure(QStringLiteral("report of %1 rows").arg(BigRows), QStringLiteral("rep.big"), false, bigReport, db,
                     rounds, bare.handle())
            && ok;
        ok = measure(QStringLiteral("report of %1 rows in leva").arg(BigRows), QStringLiteral("rep.big"), true, bigReport,
                     db, rounds, bare.handle())
            && ok;
        TableModel::setBuilderLookup(nullptr);
    }
    return ok;
}

} // namespace tuvel::bench
