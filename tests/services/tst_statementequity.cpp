#include "statementfixture.h"

#include "services/closing.h"
#include "services/corrections.h"
#include "services/documents.h"
#include "services/settingvalues.h"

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

// Eleven values in cents from "column:cents …" (column 11 the total); the columns not named are 0.
QList<qint64> columnsOf(const QString &spec)
{
    QList<qint64> values(11, 0);
    for (const QString &part : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        values[part.section(QLatin1Char(':'), 0, 0).toInt() - 1] = part.section(QLatin1Char(':'), 1).toLongLong();
    return values;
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

    // A year's movements of equity, each on its row of the form by its counter-account. Openings (credit positive):
    // 111 500,00, 122 3 000,00, 121 a loss of 600,00 beside the fixture's capital of 5 000,00. In March: a dividend
    // 122/425 1 000,00, an allocation to reserves 122/111 200,00, the loss covered from reserves 111/121 300,00, a
    // building revalued up 203/112 4 000,00 and down 112/203 500,00, and a receipt on the reserves 503/111 10,00,
    // none of these; the month's result is 600,00.
    void equityRowsByTheirMovements()
    {
        StatementBooks b;
        for (const char *code : {"111", "112", "121", "122", "203", "425"})
            b.account(QString::fromLatin1(code), QStringLiteral("active_passive"), QString::fromLatin1(code).left(1));
        b.opening(QStringLiteral("111"), 2026, 0, -50000);
        b.opening(QStringLiteral("122"), 2026, 0, -300000);
        b.opening(QStringLiteral("121"), 2026, 0, 60000);
        b.opening(QStringLiteral("203"), 2026, 0, 290000);
        const QDate day(2026, 3, 20);
        b.document(day, {b.line(QStringLiteral("122"), QStringLiteral("425"), 100000),
                         b.line(QStringLiteral("122"), QStringLiteral("111"), 20000),
                         b.line(QStringLiteral("111"), QStringLiteral("121"), 30000)});
        b.document(day, {b.line(QStringLiteral("203"), QStringLiteral("112"), 400000)});
        b.document(day, {b.line(QStringLiteral("112"), QStringLiteral("203"), 50000)});
        b.document(day, {b.line(QStringLiteral("503"), QStringLiteral("111"), 1000)});
        const EquityStatement st = b.forms().equity(March2026);

        // Columns 1 to 10 and the total. 111 is column 7, 112 column 3, 122 column 8, 121 column 9.
        using Values = QList<qint64>;
        const Values none(11, 0);
        // 500 000 + 50 000 + 300 000 − 60 000 = 790 000
        const Values opening{500000, 0, 0, 0, 0, 0, 50000, 300000, -60000, 0, 790000};
        // 111: 50 000 + 20 000 − 30 000 + 1 000; 122: 300 000 − 100 000 − 20 000; 121: −60 000 + 30 000;
        // 112: 400 000 − 50 000. The total: 790 000 + 350 000 − 100 000 + 60 000 + 1 000 = 1 101 000.
        const Values closing{500000, 0, 350000, 0, 0, 0, 41000, 180000, -30000, 60000, 1101000};
        const QHash<QString, Values> expected{
            {QStringLiteral("61610"), opening},
            {QStringLiteral("61620"), none},
            {QStringLiteral("61630"), none},
            {QStringLiteral("61640"), opening},
            {QStringLiteral("61650"), none},
            {QStringLiteral("61651"), none},
            {QStringLiteral("61652"), none},
            {QStringLiteral("61660"), {0, 0, 0, 0, 0, 0, 0, 0, 0, 60000, 60000}},
            // The reserves gain 200,00, the profit gives 200,00 and the dividend of 1 000,00, which leaves equity.
            {QStringLiteral("61670"), {0, 0, 0, 0, 0, 0, 20000, -120000, 0, 0, -100000}},
            {QStringLiteral("61671"), {0, 0, 0, 0, 0, 0, 0, -100000, 0, 0, -100000}},
            {QStringLiteral("61680"), {0, 0, 0, 0, 0, 0, -30000, 0, 30000, 0, 0}},
            {QStringLiteral("61690"), {0, 0, 350000, 0, 0, 0, 0, 0, 0, 0, 350000}},
            {QStringLiteral("61691"), {0, 0, 400000, 0, 0, 0, 0, 0, 0, 0, 400000}},
            {QStringLiteral("61692"), {0, 0, 50000, 0, 0, 0, 0, 0, 0, 0, 50000}},
            {QStringLiteral("61710"), {0, 0, 0, 0, 0, 0, 1000, 0, 0, 0, 1000}},
            {QStringLiteral("61720"), closing},
            {QStringLiteral("61730"), none},
            {QStringLiteral("61740"), closing},
        };
        QCOMPARE(st.rows.size(), 18);
        for (const EquityRow &r : st.rows)
            QCOMPARE(centsOf(r.values), expected.value(r.code));
        // The balance sheet: the revaluation reserve on its own line, the other reserves of group 11 on theirs.
        const FormStatement bs = b.forms().balanceSheet(March2026);
        QCOMPARE(bs.amount(QStringLiteral("05300")).cents, 350000);
        QCOMPARE(bs.amount(QStringLiteral("05440")).cents, 41000);
        QCOMPARE(bs.amount(QStringLiteral("05400")).cents, 41000);
        QCOMPARE(bs.amount(QStringLiteral("05000")).cents, 1101000);
    }

    // Last year's result still on 123: its profit paid out as a dividend, its loss covered from reserves, each from
    // the column of the earlier years' result; moving it to 122 or 121 changes no row but the balances.
    void earlierResultOnTheCurrentYearsAccount_data()
    {
        QTest::addColumn<qint64>("earlier"); // on 123 at the start, credit positive
        QTest::addColumn<QString>("debit");
        QTest::addColumn<QString>("credit");
        QTest::addColumn<QString>("rows"); // 61670, 61671, 61680 and 61710: columns 7, 8, 9 and the total
        QTest::newRow("a dividend") << qint64(80000) << "123" << "425"
                                    << "0 -80000 0 -80000 | 0 -80000 0 -80000 | 0 0 0 0 | 0 0 0 0";
        QTest::newRow("a loss covered") << qint64(-80000) << "111" << "123"
                                        << "0 0 0 0 | 0 0 0 0 | -80000 0 80000 0 | 0 0 0 0";
        QTest::newRow("profit to 122") << qint64(80000) << "123" << "122"
                                       << "0 0 0 0 | 0 0 0 0 | 0 0 0 0 | 0 0 0 0";
        QTest::newRow("loss to 121") << qint64(-80000) << "121" << "123" << "0 0 0 0 | 0 0 0 0 | 0 0 0 0 | 0 0 0 0";
    }
    void earlierResultOnTheCurrentYearsAccount()
    {
        QFETCH(qint64, earlier);
        QFETCH(QString, debit);
        QFETCH(QString, credit);
        QFETCH(QString, rows);
        StatementBooks b;
        for (const char *code : {"111", "121", "122", "425"})
            b.account(QString::fromLatin1(code), QStringLiteral("active_passive"), QString::fromLatin1(code).left(1));
        b.opening(QStringLiteral("123"), 2026, 0, -earlier);
        b.opening(QStringLiteral("111"), 2026, 0, -100000);
        b.document(QDate(2026, 3, 20), {b.line(debit, credit, 80000)});
        const EquityStatement st = b.forms().equity(March2026);
        QStringList seen;
        for (const char *code : {"61670", "61671", "61680", "61710"}) {
            for (const EquityRow &r : st.rows) {
                if (r.code == QLatin1String(code))
                    seen << QStringLiteral("%1 %2 %3 %4")
                                .arg(r.values.at(6).cents)
                                .arg(r.values.at(7).cents)
                                .arg(r.values.at(8).cents)
                                .arg(r.values.at(10).cents);
            }
        }
        QCOMPARE(seen.join(QStringLiteral(" | ")), rows);
    }

    // The year 2026 of the fixture (capital 5 000,00, a result of 600,00) with 122 at 3 000,00 at the start, and
    // 123 at its own opening. On 10.02.2026 the correction service books an error of 12.2025, Дт <account> Кт 401
    // 600,00: an error of an earlier period corrects the opening (61630, 61640), never the year's other changes.
    // A building revalued up 203/112 4 000,00 with its deferred tax 112/4571 400,00, and land down 112/201
    // 1 500,00 with 4571/112 150,00: the reserve moves by the revaluation net of its tax (61691 3 600,00, 61692
    // 1 350,00, 61690 2 250,00). The same before and after the year's close.
    void errorsAndRevaluations_data()
    {
        QTest::addColumn<QString>("account");     // of the correction's debit
        QTest::addColumn<qint64>("earlier");      // on 123 at the start, credit positive
        QTest::addColumn<QString>("kind");        // "" an error of 12.2025, "storno" and reversed on 20.04.2026,
                                                  // "year" an error of 01.2026 booked on 10.03.2026
        QTest::addColumn<bool>("closed");         // the year closed by the closing service
        QTest::addColumn<QString>("opening");     // 61610
        QTest::addColumn<QString>("errors");      // 61630
        QTest::addColumn<QString>("corrected");   // 61640
        QTest::addColumn<QString>("other");       // 61710
        QTest::addColumn<QString>("closing");     // 61720 and 61740
        for (const bool closed : {false, true}) {
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(QString::fromLatin1(name) + (closed ? QStringLiteral(", closed")
                                                                                     : QString())));
            };
            // 124 and 122 are the earlier years' profit, column 8: 3 000,00 − 600,00 = 2 400,00; the total
            // 5 000,00 + 2 400,00 = 7 400,00 after it, and at the end 7 400,00 + 2 250,00 + 600,00 = 10 250,00.
            for (const char *account : {"124", "122"}) {
                row(account) << account << qint64(0) << "" << closed << "1:500000 8:300000 11:800000"
                             << "8:-60000 11:-60000" << "1:500000 8:240000 11:740000" << ""
                             << "1:500000 3:225000 8:240000 10:60000 11:1025000";
            }
            // On 123, which held nothing of earlier years, the error makes a loss of earlier years, column 9.
            row("123") << "123" << qint64(0) << "" << closed << "1:500000 8:300000 11:800000"
                       << "9:-60000 11:-60000" << "1:500000 8:300000 9:-60000 11:740000" << ""
                       << "1:500000 3:225000 8:300000 9:-60000 10:60000 11:1025000";
            // 123 held a profit of 200,00 of 2025: the 600,00 take it, 8: −200,00, and make a loss of 400,00, 9.
            row("123, a profit turned a loss")
                << "123" << qint64(20000) << "" << closed << "1:500000 8:320000 11:820000"
                << "8:-20000 9:-40000 11:-60000" << "1:500000 8:300000 9:-40000 11:760000" << ""
                << "1:500000 3:225000 8:300000 9:-40000 10:60000 11:1045000";
            // An error on the capital is no change by the owners (61650 stays 0).
            row("101") << "101" << qint64(0) << "" << closed << "1:500000 8:300000 11:800000" << "1:-60000 11:-60000"
                       << "1:440000 8:300000 11:740000" << ""
                       << "1:440000 3:225000 8:300000 10:60000 11:1025000";
            // The correction and its storno: nothing of either is left.
            row("124, reversed") << "124" << qint64(0) << "storno" << closed << "1:500000 8:300000 11:800000" << ""
                                 << "1:500000 8:300000 11:800000" << ""
                                 << "1:500000 3:225000 8:300000 10:60000 11:1085000";
            // An error of January found in March is the year's own: among its other changes.
            row("124, an error of the year") << "124" << qint64(0) << "year" << closed
                                             << "1:500000 8:300000 11:800000" << "" << "1:500000 8:300000 11:800000"
                                             << "8:-60000 11:-60000"
                                             << "1:500000 3:225000 8:240000 10:60000 11:1025000";
        }
    }
    void errorsAndRevaluations()
    {
        QFETCH(QString, account);
        QFETCH(qint64, earlier);
        QFETCH(QString, kind);
        QFETCH(bool, closed);
        QFETCH(QString, opening);
        QFETCH(QString, errors);
        QFETCH(QString, corrected);
        QFETCH(QString, other);
        QFETCH(QString, closing);
        StatementBooks b;
        for (const char *code : {"112", "122", "124", "201", "203", "4571"})
            b.account(QString::fromLatin1(code), QStringLiteral("active_passive"), QString::fromLatin1(code).left(1));
        b.opening(QStringLiteral("122"), 2026, 0, -300000);
        if (earlier != 0)
            b.opening(QStringLiteral("123"), 2026, 0, -earlier);
        b.opening(QStringLiteral("201"), 2026, 0, 500000);
        b.opening(QStringLiteral("203"), 2026, 0, 1000000);
        const QString user = QStringLiteral("Счетоводител");
        DocumentService documents(*b.db, user, PostingAccounts{});
        CorrectionInput in;
        in.date = kind == QLatin1String("year") ? QDate(2026, 3, 10) : QDate(2026, 2, 10);
        in.periodYear = kind == QLatin1String("year") ? 2026 : 2025;
        in.periodMonth = kind == QLatin1String("year") ? 1 : 12;
        in.reason = QStringLiteral("неотразено задължение");
        in.debit = account;
        in.credit = QStringLiteral("401");
        in.amount = Money{60000};
        in.partnerId = b.supplier;
        const OpResult made = CorrectionService(*b.db, user).create(in);
        QVERIFY2(made.ok(), qPrintable(made.error));
        const OpResult posted = documents.post(made.id);
        QVERIFY2(posted.ok(), qPrintable(posted.error));
        if (kind == QLatin1String("storno")) {
            const OpResult back = documents.storno(made.id, QDate(2026, 4, 20));
            QVERIFY2(back.ok(), qPrintable(back.error));
        }
        const QDate day(2026, 6, 30);
        b.document(day, {b.line(QStringLiteral("203"), QStringLiteral("112"), 400000),
                         b.line(QStringLiteral("112"), QStringLiteral("4571"), 40000)});
        b.document(day, {b.line(QStringLiteral("112"), QStringLiteral("201"), 150000),
                         b.line(QStringLiteral("4571"), QStringLiteral("112"), 15000)});
        if (closed) {
            const OpResult close = ClosingService{*b.db, user}.closeYear(2026);
            QVERIFY2(close.ok(), qPrintable(close.error));
        }

        const ReportRange year{QDate(2026, 1, 1), QDate(2026, 12, 31)};
        const EquityStatement st = b.forms().equity(year);
        const QHash<QString, QString> expected{
            {QStringLiteral("61610"), opening},
            {QStringLiteral("61630"), errors},
            {QStringLiteral("61640"), corrected},
            {QStringLiteral("61660"), QStringLiteral("10:60000 11:60000")},
            // 4 000,00 − 400,00 and 1 500,00 − 150,00
            {QStringLiteral("61690"), QStringLiteral("3:225000 11:225000")},
            {QStringLiteral("61691"), QStringLiteral("3:360000 11:360000")},
            {QStringLiteral("61692"), QStringLiteral("3:135000 11:135000")},
            {QStringLiteral("61710"), other},
            {QStringLiteral("61720"), closing},
            {QStringLiteral("61740"), closing},
        };
        QCOMPARE(st.rows.size(), 18);
        QHash<QString, QList<qint64>> seen;
        for (const EquityRow &r : st.rows) {
            QCOMPARE(centsOf(r.values), columnsOf(expected.value(r.code)));
            seen.insert(r.code, centsOf(r.values));
        }
        // Column by column the opening and the rows under it make the closing.
        for (int n = 0; n < 11; ++n) {
            const auto at = [&](const char *code) { return seen.value(QString::fromLatin1(code)).at(n); };
            QCOMPARE(at("61610") + at("61620") + at("61630"), at("61640"));
            QCOMPARE(at("61640") + at("61650") + at("61660") + at("61670") + at("61680") + at("61690") + at("61710"),
                     at("61720"));
        }
        // The closing is the balance sheet's: capital, revaluation reserve, profit and loss of earlier years, the
        // year's result, the total.
        const FormStatement bs = b.forms().balanceSheet(year);
        const QList<qint64> end = seen.value(QStringLiteral("61720"));
        const std::pair<int, const char *> lines[] = {{0, "05100"}, {2, "05300"}, {7, "05510"},
                                                     {8, "05520"}, {9, "05600"}, {10, "05000"}};
        for (const auto &[column, line] : lines)
            QCOMPARE(bs.amount(QString::fromLatin1(line)).cents, end.at(column));
    }

    // A movement of 20.02.2026 stornoed on 20.03.2026, red or by reverse entry. Openings (credit positive): 123 a
    // profit of earlier years 10 000,00 (column 8), 117 6 000,00 (column 7), 121 a loss of 2 000,00 (column 9). In
    // March the storno takes back the original's row, in its columns, negated; over the quarter nothing is left.
    void equityOfAStorno_data()
    {
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<QString>("debit");
        QTest::addColumn<QString>("credit");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("march"); // "row=columns;…", the rows not named 0
        const auto add = [](const char *name, const char *debit, const char *credit, qint64 cents,
                            const char *march) {
            for (const bool reverse : {false, true})
                QTest::newRow(qPrintable(QString::fromLatin1(name)
                                         + (reverse ? QStringLiteral(", reverse entry") : QStringLiteral(", red"))))
                    << reverse << QString::fromLatin1(debit) << QString::fromLatin1(credit) << cents
                    << QString::fromLatin1(march);
        };
        add("a dividend", "123", "425", 400000, "61670=8:400000 11:400000;61671=8:400000 11:400000");
        add("to reserves", "123", "117", 550000, "61670=7:-550000 8:550000");
        add("capital paid in", "503", "101", 500000, "61650=1:-500000 11:-500000;61651=1:-500000 11:-500000");
        add("a revaluation", "203", "112", 400000,
            "61690=3:-400000 11:-400000;61691=3:-400000 11:-400000");
        add("a loss covered", "117", "121", 200000, "61680=7:200000 9:-200000");
    }
    void equityOfAStorno()
    {
        QFETCH(bool, reverse);
        QFETCH(QString, debit);
        QFETCH(QString, credit);
        QFETCH(qint64, cents);
        QFETCH(QString, march);
        StatementBooks b;
        for (const char *code : {"112", "117", "121", "203", "425"})
            b.account(QString::fromLatin1(code), QStringLiteral("active_passive"), QString::fromLatin1(code).left(1));
        b.opening(QStringLiteral("123"), 2026, 0, -1000000);
        b.opening(QStringLiteral("117"), 2026, 0, -600000);
        b.opening(QStringLiteral("121"), 2026, 0, 200000);
        setSetting(*b.db, QStringLiteral("storno_reverse"), reverse ? QStringLiteral("1") : QStringLiteral("0"));
        const qint64 id = b.document(QDate(2026, 2, 20), {b.line(debit, credit, cents)});
        const OpResult storno = DocumentService{*b.db, QStringLiteral("Иван Петров"), PostingAccounts{}}.storno(
            id, QDate(2026, 3, 20));
        QVERIFY2(storno.ok(), qPrintable(storno.error));

        QHash<QString, QString> expected;
        for (const QString &part : march.split(QLatin1Char(';')))
            expected.insert(part.section(QLatin1Char('='), 0, 0), part.section(QLatin1Char('='), 1));
        const QStringList moving{QStringLiteral("61650"), QStringLiteral("61651"), QStringLiteral("61652"),
                                 QStringLiteral("61670"), QStringLiteral("61671"), QStringLiteral("61680"),
                                 QStringLiteral("61690"), QStringLiteral("61691"), QStringLiteral("61692"),
                                 QStringLiteral("61710")};
        for (const EquityRow &r : b.forms().equity(March2026).rows) {
            if (moving.contains(r.code))
                QCOMPARE(centsOf(r.values), columnsOf(expected.value(r.code)));
        }
        const EquityStatement quarter = b.forms().equity(ReportRange{QDate(2026, 1, 1), QDate(2026, 3, 31)});
        for (const EquityRow &r : quarter.rows) {
            if (moving.contains(r.code))
                QCOMPARE(centsOf(r.values), QList<qint64>(11, 0));
        }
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

    void scheduleOfAStorno_data()
    {
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<QString>("debit");
        QTest::addColumn<QString>("credit");
        QTest::addColumn<qint64>("cents");
        const auto add = [](const char *name, bool reverse, const char *debit, const char *credit, qint64 cents) {
            QTest::newRow(name) << reverse << QString::fromLatin1(debit) << QString::fromLatin1(credit) << cents;
        };
        add("depreciation, red storno", false, "603", "2413", 10000);
        add("depreciation, reverse entry", true, "603", "2413", 10000);
        add("purchase, red storno", false, "2041", "401", 1000000);
        add("purchase, reverse entry", true, "2041", "401", 1000000);
    }

    // A depreciation of 100,00 or a purchase of 10 000,00 the register does not hold, stornoed in March: nothing came
    // in or left, nothing was charged or written off, whichever way the storno is booked. 2041 stays at 3 000,00 and
    // 2413 at 600,00, 2 400,00 carried.
    void scheduleOfAStorno()
    {
        QFETCH(bool, reverse);
        QFETCH(QString, debit);
        QFETCH(QString, credit);
        QFETCH(qint64, cents);
        StatementBooks b;
        b.account(QStringLiteral("603"), QStringLiteral("expense"), QStringLiteral("6"));
        setSetting(*b.db, QStringLiteral("storno_reverse"), reverse ? QStringLiteral("1") : QStringLiteral("0"));
        const qint64 id = b.document(QDate(2026, 3, 16), {b.line(debit, credit, cents)}, b.supplier);
        const OpResult storno = DocumentService{*b.db, QStringLiteral("Иван Петров"), PostingAccounts{}}.storno(
            id, QDate(2026, 3, 31));
        QVERIFY2(storno.ok(), qPrintable(storno.error));
        const QList<qint64> untouched{300000, 0, 0, 300000, 0, 0, 300000, 60000, 0, 0, 60000, 0, 0, 60000, 240000};
        const QList<AssetScheduleRow> rows = b.forms().nonCurrentAssets(March2026);
        QCOMPARE(scheduleOf(rows, QStringLiteral("6220")), untouched);
        QCOMPARE(scheduleOf(rows, QStringLiteral("6200")), untouched);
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
