// The ledger and the document list read a bounded date range through indexes: no statement they run scans
// the documents, their lines or the lines' dimensions from end to end.

#include "core/documentrepository.h"
#include "core/ledger.h"

#include "testsupport.h"

#include <QRegularExpression>
#include <QSqlDriver>

#include <functional>
#include <sqlite3.h>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// The driver's variant holds a sqlite3 *, so data() points at that pointer and is dereferenced
// once. The connection stays the driver's and must not be closed here.
sqlite3 *rawHandle(const Database &db)
{
    QVariant handle = db.handle().driver()->handle();
    return *static_cast<sqlite3 **>(handle.data());
}

// Called by SQLite as each statement starts. sqlite3_sql gives the text with its placeholders, not
// the bound values, so the same query run for two periods is kept once.
int recordStatement(unsigned type, void *context, void *statement, void *text)
{
    // Statements of triggers come as comments; only the statements the program runs are kept.
    if (type == SQLITE_TRACE_STMT && text && qstrncmp(static_cast<const char *>(text), "--", 2) != 0) {
        auto *list = static_cast<QStringList *>(context);
        const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
        if (!list->contains(sql))
            list->append(sql);
    }
    return 0;
}

// The statements that `work` runs, each once.
QStringList statementsOf(const Database &db, const std::function<void()> &work)
{
    QStringList list;
    // SQLite keeps the address of the local list, so tracing is switched off again before the list
    // is returned.
    sqlite3_trace_v2(rawHandle(db), SQLITE_TRACE_STMT, recordStatement, &list);
    work();
    sqlite3_trace_v2(rawHandle(db), 0, nullptr, nullptr);
    return list;
}

// The lines of the query plan of a statement; the plan does not depend on the values bound.
QStringList planOf(const Database &db, const QString &sql)
{
    QStringList plan;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = "EXPLAIN QUERY PLAN " + sql.toUtf8();
    if (sqlite3_prepare_v2(rawHandle(db), text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
        return {QStringLiteral("cannot plan: ") + QString::fromUtf8(sqlite3_errmsg(rawHandle(db)))};
    // Column 3 of the plan holds the readable detail, such as "SEARCH ..." or "SCAN ...". Its text
    // lives only until the next step, so it is copied into a QString at once.
    while (sqlite3_step(stmt) == SQLITE_ROW)
        plan << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3)));
    sqlite3_finalize(stmt);
    return plan;
}

QDate d(const char *iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

using Work = std::function<void(const tuvel::Database &)>;

} // namespace

// Needed to carry a std::function in a test column. The macro specialises a Qt template, so it
// stands outside the anonymous namespace.
Q_DECLARE_METATYPE(Work)

class TestQueryPlans : public QObject {
    Q_OBJECT

private slots:
    void boundedRangesUseIndexes_data();
    void boundedRangesUseIndexes();
    void duplicateCheckUsesItsIndex();

private:
    // One database serves all rows and both tests.
    TempCompany company_;
};

void TestQueryPlans::boundedRangesUseIndexes_data()
{
    QTest::addColumn<Work>("work");

    const QString account = QStringLiteral("411");
    QTest::newRow("period turnover") << Work([](const Database &db) {
        Ledger(db).periodTurnover(d("2025-03-01"), d("2025-03-31"));
    });
    // The account is captured by value, because the row runs after this function has returned.
    // Both values of the flag are tried, so the statements of either case get checked.
    QTest::newRow("movement") << Work([account](const Database &db) {
        Ledger(db).movement(account, d("2025-03-01"), d("2025-03-31"), true);
        Ledger(db).movement(account, d("2025-03-01"), d("2025-03-31"), false);
    });
    QTest::newRow("turnover and balance") << Work([account](const Database &db) {
        Ledger(db).turnover(account, d("2025-03-15"), d("2025-03-31"));
        Ledger(db).balance(account, d("2025-06-30"));
    });
    QTest::newRow("account lines") << Work([account](const Database &db) {
        Ledger(db).lines(account, d("2025-03-01"), d("2025-03-31"));
    });
    QTest::newRow("trial balance") << Work([](const Database &db) {
        Ledger(db).turnovers(d("2025-01-01"), d("2025-12-31"));
        Ledger(db).turnovers(d("2025-04-01"), d("2025-06-30"));
    });
    // A null date at one end must not bring back a full scan either, so each end is left out once.
    QTest::newRow("document list") << Work([](const Database &db) {
        DocumentRepository(db).list(d("2025-03-01"), d("2025-03-31"));
        DocumentRepository(db).list(d("2025-03-01"), QDate());
        DocumentRepository(db).list(QDate(), d("2025-03-31"));
    });
    QTest::newRow("draft count") << Work([](const Database &db) {
        DocumentRepository(db).draftCount(d("2025-03-01"), d("2025-03-31"));
        DocumentRepository(db).draftCount(d("2025-03-01"), QDate());
    });
}

void TestQueryPlans::boundedRangesUseIndexes()
{
    QFETCH(Work, work);
    const Database &db = *company_.db;
    const QStringList statements = statementsOf(db, [&] { work(db); });
    // Without a recorded statement the loop below would pass with nothing checked.
    QVERIFY(!statements.isEmpty());
    // Matches the table names and the aliases used for them, as whole words at the start of a plan
    // line. "SCAN d USING INDEX ..." matches too, as it still walks the whole index; "SEARCH d
    // ..." does not.
    static const QRegularExpression fullScan(
        QStringLiteral("^SCAN (d|e|x|s|documents|entries|entry_dims)\\b"));
    for (const QString &sql : statements) {
        const QStringList plan = planOf(db, sql);
        QVERIFY2(!plan.isEmpty(), qPrintable(sql));
        for (const QString &line : plan)
            QVERIFY2(!fullScan.match(line).hasMatch(), qPrintable(line + QStringLiteral("\n") + sql));
    }
}

// Requires one named index with equality on all three columns; a search on the type code alone
// would pass the test above but fail here.
void TestQueryPlans::duplicateCheckUsesItsIndex()
{
    const Database &db = *company_.db;
    const QStringList statements = statementsOf(db, [&] {
        DocumentRepository(db).isDuplicate(QStringLiteral("ФА"), 1, QStringLiteral("0000000001"), 0);
        DocumentRepository(db).isDuplicate(QStringLiteral("ФА"), 0, QStringLiteral("0000000001"), 5);
    });
    // Two calls give one text: neither partner 0 nor the differing last argument may lead to
    // another statement.
    QCOMPARE(statements.size(), 1);
    const QString plan = planOf(db, statements.first()).join(QLatin1Char('\n'));
    QVERIFY2(plan.contains(QLatin1String("INDEX documents_duplicate (type_code=? AND number=? AND partner_id=?)")),
             qPrintable(plan));
}

// Creates a QCoreApplication without a GUI, which Qt's SQL drivers need.
QTEST_GUILESS_MAIN(TestQueryPlans)
#include "tst_queryplans.moc"
