#include "statementfixture.h"

using namespace tuvel;
using tuvel::test::March2026;
using tuvel::test::StatementBooks;

namespace {

QList<qint64> centsOf(const QList<Money> &values)
{
    QList<qint64> list;
    for (const Money &m : values)
        list << m.cents;
    return list;
}

// The values of an equity row in cents: the columns 1, 7, 10 and the total.
QList<qint64> equityOf(const EquityStatement &st, const QString &code)
{
    for (const EquityRow &r : st.rows) {
        if (r.code == code)
            return {r.values.at(0).cents, r.values.at(6).cents, r.values.at(9).cents, r.values.at(10).cents};
    }
    return {};
}

QList<qint64> scheduleOf(const QList<AssetScheduleRow> &rows, const QString &code)
{
    for (const AssetScheduleRow &r : rows) {
        if (r.code == code)
            return centsOf(r.values);
    }
    return {};
}

} // namespace

class TestStatementEquity : public QObject {
    Q_OBJECT

private slots:
    // March 2026: capital 101 of 500000 at the start, a result of 60000 in the month (classes 6 and 7).
    void equityOfTheFixture()
    {
        StatementBooks b;
        b.account(QStringLiteral("113"), QStringLiteral("active_passive"), QStringLiteral("1"));
        // A capital increase of 5000.00 and a debit of 10.00 on other reserves.
        b.document(QDate(2026, 3, 15), {b.line(QStringLiteral("503"), QStringLiteral("101"), 500000)});
        b.document(QDate(2026, 3, 15), {b.line(QStringLiteral("113"), QStringLiteral("503"), 1000)});
        const EquityStatement st = b.forms().equity(March2026);
        QCOMPARE(st.columns.size(), 11);
        QCOMPARE(st.columns.last(), QStringLiteral("Общо собствен капитал"));
        QCOMPARE(st.rows.size(), 18);
        QCOMPARE(equityOf(st, QStringLiteral("61610")), (QList<qint64>{500000, 0, 0, 500000}));
        QCOMPARE(equityOf(st, QStringLiteral("61640")), (QList<qint64>{500000, 0, 0, 500000}));
        QCOMPARE(equityOf(st, QStringLiteral("61651")), (QList<qint64>{500000, 0, 0, 500000}));
        QCOMPARE(equityOf(st, QStringLiteral("61652")), (QList<qint64>{0, 0, 0, 0}));
        QCOMPARE(equityOf(st, QStringLiteral("61650")), (QList<qint64>{500000, 0, 0, 500000}));
        QCOMPARE(equityOf(st, QStringLiteral("61660")), (QList<qint64>{0, 0, 60000, 60000}));
        QCOMPARE(equityOf(st, QStringLiteral("61710")), (QList<qint64>{0, -1000, 0, -1000}));
        QCOMPARE(equityOf(st, QStringLiteral("61720")), (QList<qint64>{1000000, -1000, 60000, 1059000}));
        QCOMPARE(equityOf(st, QStringLiteral("61740")), (QList<qint64>{1000000, -1000, 60000, 1059000}));
        for (const char *zero : {"61620", "61630", "61670", "61671", "61680", "61690", "61691", "61692", "61730"})
            QCOMPARE(equityOf(st, QString::fromLatin1(zero)), (QList<qint64>{0, 0, 0, 0}));
        QVERIFY(st.rows.at(0).emphasised);
        QVERIFY(st.rows.at(5).indented);
        // The closing equity is the balance sheet's.
        QCOMPARE(b.forms().balanceSheet(March2026).amount(QStringLiteral("05000")).cents, 1059000);
    }

    void equityColumnsOfTheMapping()
    {
        StatementBooks b;
        // Rows to no column count nowhere; a prefix mapped to two columns counts in both.
        b.db->exec(QStringLiteral("INSERT INTO form_map (form, prefix, measure, line_code) VALUES "
                                  "('EQ', '10', 'credit_minus', '0'), ('EQ', '10', 'credit_minus', '11'), "
                                  "('EQ', '10', 'credit_minus', '1a'), ('EQ', '10', 'credit_minus', ''), "
                                  "('EQ', '10', 'result', '2')"));
        const EquityStatement st = b.forms().equity(March2026);
        for (const EquityRow &r : st.rows) {
            if (r.code == QLatin1String("61610")) {
                QCOMPARE(r.values.at(0).cents, 500000);
                QCOMPARE(r.values.at(1).cents, 500000);
                QCOMPARE(r.values.at(10).cents, 1000000);
            }
        }
    }

    // 2041 at 300000 with 20000 bought in March; 2413 at −60000 at the start.
    void scheduleOfTheFixture()
    {
        StatementBooks b;
        b.document(QDate(2026, 3, 16), {b.line(QStringLiteral("2041"), QStringLiteral("401"), 20000)}, b.supplier);
        const QList<AssetScheduleRow> rows = b.forms().nonCurrentAssets(March2026);
        QCOMPARE(rows.size(), 25);
        // Without register weights the depreciation goes to the line of the only depreciable asset account, 2041.
        QCOMPARE(scheduleOf(rows, QStringLiteral("6220")),
                 (QList<qint64>{300000, 20000, 0, 320000, 0, 0, 320000, 60000, 0, 0, 60000, 0, 0, 60000, 260000}));
        QCOMPARE(scheduleOf(rows, QStringLiteral("6230")), QList<qint64>(15, 0));
        QCOMPARE(scheduleOf(rows, QStringLiteral("6200")),
                 (QList<qint64>{300000, 20000, 0, 320000, 0, 0, 320000, 60000, 0, 0, 60000, 0, 0, 60000, 260000}));
        QCOMPARE(scheduleOf(rows, QStringLiteral("6000")), scheduleOf(rows, QStringLiteral("6200")));
        QCOMPARE(scheduleOf(rows, QStringLiteral("6210")), QList<qint64>(15, 0));
        QCOMPARE(centsOf(rows.first().values), QList<qint64>(15, 0));
        // The carrying amount is the balance sheet's.
        QCOMPARE(b.forms().balanceSheet(March2026).amount(QStringLiteral("02000")).cents, 260000);
    }

    void scheduleSpreadsDepreciationByTheRegister()
    {
        StatementBooks b;
        b.account(QStringLiteral("603"), QStringLiteral("expense"), QStringLiteral("6"));
        b.db->exec(QStringLiteral(
            "INSERT INTO fixed_assets (inventory_no, name, account_code, depreciation_code, expense_code, tax_category, "
            "commissioned_on, cost_cents, rate_micros, tax_rate_micros, opening_accumulated_cents, opening_until) "
            "VALUES ('M1', 'Машина', '2041', '2413', '603', 'III', '2025-01-01', 300000, 10000000, 10000000, 60000, "
            "'2025-12-01')"));
        b.document(QDate(2026, 3, 31), {b.line(QStringLiteral("603"), QStringLiteral("2413"), 2500)});
        const QList<AssetScheduleRow> rows = b.forms().nonCurrentAssets(March2026);
        QCOMPARE(scheduleOf(rows, QStringLiteral("6220")),
                 (QList<qint64>{300000, 0, 0, 300000, 0, 0, 300000, 60000, 2500, 0, 62500, 0, 0, 62500, 237500}));
        QCOMPARE(scheduleOf(rows, QStringLiteral("6230")), QList<qint64>(15, 0));
        QCOMPARE(b.forms().balanceSheet(March2026).amount(QStringLiteral("02220")).cents, 237500);
    }

    void ifrsRowsOfTheSchedule()
    {
        StatementBooks b;
        b.db->exec(QStringLiteral("UPDATE form_map SET line_code = '02250' WHERE form = 'BS' AND prefix = '204'"));
        QCOMPARE(b.forms().nonCurrentAssets(March2026).size(), 25);
        QCOMPARE(scheduleOf(b.forms().nonCurrentAssets(March2026), QStringLiteral("6200")).first(), 0);
        b.db->exec(QStringLiteral("UPDATE company SET accounting_basis = 'МСС'"));
        const QList<AssetScheduleRow> rows = b.forms().nonCurrentAssets(March2026);
        QCOMPARE(rows.size(), 27);
        QCOMPARE(scheduleOf(rows, QStringLiteral("6201")).first(), 300000);
        QCOMPARE(scheduleOf(rows, QStringLiteral("6200")).first(), 300000);
    }
};

QTEST_GUILESS_MAIN(TestStatementEquity)
#include "tst_statementequity.moc"
