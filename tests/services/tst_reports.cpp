/*
 * Checks the opening balances and turnovers that Reports computes for a date range against sums
 * worked out by hand from a small set of books. Tests that use the books build their own copy, so
 * a draft posted in one does not reach another. Balances are signed cents, debit positive and
 * credit negative, while turnovers keep the two sides apart. The account totals, their split by
 * partner and the second book all rest on the same figures, so changing one fixture amount moves
 * expected values in several tests.
 */
#include "ledgerfixture.h"

#include "services/reports.h"

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

// A year's openings and posted lines around March 2026, with a draft and lines outside the year and the range.
struct ReportBooks : LedgerBooks {
    qint64 p1 = 0;
    qint64 p2 = 0;

    ReportBooks()
    {
        p1 = partner(QStringLiteral("Първи ООД"));
        p2 = partner(QStringLiteral("Втори ЕООД"));
        opening(QStringLiteral("411"), 2026, p1, 50000);
        // Partner 0 means none; the reports list such amounts under partner -1. The 2026 openings
        // cancel out: 50000 + 10000 − 60000 = 0.
        opening(QStringLiteral("411"), 2026, 0, 10000);
        opening(QStringLiteral("401"), 2026, 0, -60000);
        // Belongs to 2025 alone: a March 2026 range must not show 501, while a range starting in
        // December 2025 must open with it.
        opening(QStringLiteral("501"), 2025, 0, 99999);
        document(QDate(2026, 1, 15), {line(QStringLiteral("411"), QStringLiteral("702"), 12000)}, p1);
        // The document has no partner of its own, so its first line counts for p2 and its second
        // for nobody.
        document(QDate(2026, 2, 10),
                 {line(QStringLiteral("503"), QStringLiteral("411"), 5000, p2),
                  line(QStringLiteral("503"), QStringLiteral("411"), 3000)});
        document(QDate(2026, 3, 1), {line(QStringLiteral("602"), QStringLiteral("401"), 2000)});
        // The document's partner and the line's partner differ here, so the result shows which of
        // them wins.
        document(QDate(2026, 3, 31), {line(QStringLiteral("411"), QStringLiteral("702"), 1000, p2)}, p1);
        document(QDate(2026, 4, 1), {line(QStringLiteral("411"), QStringLiteral("702"), 7000)}, p1);
        // The last argument leaves this a draft; if it were counted, 411 would have a March debit
        // of 10999 instead of 1000.
        document(QDate(2026, 3, 10), {line(QStringLiteral("411"), QStringLiteral("702"), 9999)}, p1, false);
        document(QDate(2025, 12, 31), {line(QStringLiteral("501"), QStringLiteral("411"), 4444)});
    }

    // Writes straight to the adjustments table, without a document or partner. Only a Reports
    // built with secondBook set counts these rows, and by partner they come out under -1.
    void correction(const QString &date, const QString &debit, const QString &credit, qint64 cents)
    {
        db->exec(QStringLiteral("INSERT INTO book_adjustments (doc_date, debit_code, credit_code, amount_cents) "
                                "VALUES (?, ?, ?, ?)"),
                 {date, debit, credit, cents});
    }

    Reports reports(bool secondBook = false) const { return Reports{*db, secondBook}; }
};

using Row = std::tuple<qint64, qint64, qint64>;

// A missing key gives a default Amounts, not an error, so the row alone does not prove that an
// account is present; the size checks in the tests cover that.
Row row(const QHash<QString, Amounts> &amounts, const QString &key)
{
    const Amounts a = amounts.value(key);
    return {a.opening.cents, a.debit.cents, a.credit.cents};
}

// Both ends count: the documents of 1 and 31 March belong to the turnover.
const ReportRange March{QDate(2026, 3, 1), QDate(2026, 3, 31)};

} // namespace

class TestReports : public QObject {
    Q_OBJECT

private slots:
    void rangesAndLabels()
    {
        // The range runs to the end of the given month, not to the given day.
        const ReportRange ytd = ReportRange::yearToDate(QDate(2025, 3, 15));
        QCOMPARE(ytd.from, QDate(2025, 1, 1));
        QCOMPARE(ytd.to, QDate(2025, 3, 31));
        const ReportRange month = ReportRange::month(QDate(2024, 2, 10));
        QCOMPARE(month.from, QDate(2024, 2, 1));
        QCOMPARE(month.to, QDate(2024, 2, 29));
        QCOMPARE(ReportRange::month(QDate(2025, 3, 9)).label(), QStringLiteral("01.03–31.03.2025"));
        // Both dates show their year once the range crosses one. The extra parentheses stop the
        // preprocessor from reading the comma between the braces as a macro argument separator.
        QCOMPARE((ReportRange{QDate(2024, 12, 15), QDate(2025, 1, 15)}.label()),
                 QStringLiteral("15.12.2024–15.01.2025"));
    }

    // The amounts of March 2026, computed by hand from the fixture.
    void accountAmountsOfARange()
    {
        ReportBooks b;
        const QHash<QString, Amounts> a = b.reports().accountAmounts(March);
        QCOMPARE(row(a, "411"), Row(64000, 1000, 0)); // 60000 opening + 12000 − 5000 − 3000 before March
        QCOMPARE(row(a, "702"), Row(-12000, 0, 1000));
        QCOMPARE(row(a, "503"), Row(8000, 0, 0));
        QCOMPARE(row(a, "401"), Row(-60000, 0, 2000));
        QCOMPARE(row(a, "602"), Row(0, 2000, 0));
        QCOMPARE(a.size(), 5); // nothing of 2025, of April or of the draft
    }

    void partnerAmountsOfARange()
    {
        ReportBooks b;
        const QHash<QString, Amounts> a = b.reports().partnerAmounts(March);
        const auto key = [](const char *code, qint64 partner) { return QStringLiteral("%1|%2").arg(code).arg(partner); };
        QCOMPARE(row(a, key("411", b.p1)), Row(62000, 0, 0));  // opening and the document's partner
        QCOMPARE(row(a, key("411", -1)), Row(7000, 0, 0));     // opening and a line without any partner
        QCOMPARE(row(a, key("411", b.p2)), Row(-5000, 1000, 0)); // the line's partner beats the document's
        QCOMPARE(row(a, key("702", b.p1)), Row(-12000, 0, 0));
        QCOMPARE(row(a, key("702", b.p2)), Row(0, 0, 1000));
        QCOMPARE(row(a, key("503", b.p2)), Row(5000, 0, 0));
        QCOMPARE(row(a, key("503", -1)), Row(3000, 0, 0));
        QCOMPARE(row(a, key("401", -1)), Row(-60000, 0, 2000));
        QCOMPARE(row(a, key("602", -1)), Row(0, 2000, 0));
        QCOMPARE(a.size(), 9);
        // Dropping the partners must give back the account totals: for 411, 62000 + 7000 − 5000 =
        // 64000.
        QCOMPARE(Reports::byAccount(a), b.reports().accountAmounts(March));
    }

    void rangeStartsAndEnds_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("account");
        // Qt Test checks a value's type against its column, hence the ll suffix in the rows: a
        // plain int is not a qint64.
        QTest::addColumn<qint64>("opening");
        QTest::addColumn<qint64>("debit");
        QTest::addColumn<qint64>("credit");
        QTest::newRow("from 1 January") << QDate(2026, 1, 1) << QDate(2026, 1, 31) << "411" << 60000ll << 12000ll << 0ll;
        // The opening gathers the year so far: 60000 + 12000 − 8000 + 1000 = 65000.
        QTest::newRow("from 1 April") << QDate(2026, 4, 1) << QDate(2026, 4, 30) << "411" << 65000ll << 7000ll << 0ll;
        QTest::newRow("one day") << QDate(2026, 3, 31) << QDate(2026, 3, 31) << "702" << -12000ll << 0ll << 1000ll;
        QTest::newRow("across the year end")
            << QDate(2025, 12, 1) << QDate(2026, 1, 31) << "501" << 99999ll << 4444ll << 0ll;
        // The opening is that of the year in which the range starts. 2025 has none for 411, and
        // the 60000 of 2026 must not slip in halfway through the range.
        QTest::newRow("across the year end, other side")
            << QDate(2025, 12, 1) << QDate(2026, 1, 31) << "411" << 0ll << 12000ll << 4444ll;
    }
    void rangeStartsAndEnds()
    {
        ReportBooks b;
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, account);
        QFETCH(qint64, opening);
        QFETCH(qint64, debit);
        QFETCH(qint64, credit);
        QCOMPARE(row(b.reports().accountAmounts(ReportRange{from, to}), account), Row(opening, debit, credit));
    }

    void postingADraftChangesTheAmounts()
    {
        ReportBooks b;
        const qint64 draft =
            b.document(QDate(2026, 3, 20), {b.line(QStringLiteral("602"), QStringLiteral("503"), 700)}, 0, false);
        QCOMPARE(row(b.reports().accountAmounts(March), "503"), Row(8000, 0, 0));
        b.post(draft);
        QCOMPARE(row(b.reports().accountAmounts(March), "503"), Row(8000, 0, 700));
    }

    // The corrections before March count in the opening, a cost of an earlier year (2025's 1,00) in the result of
    // the earlier years (123), as that year's closing moves it; March's own on its turnover.
    void secondBook()
    {
        ReportBooks b;
        b.correction(QStringLiteral("2025-06-01"), QStringLiteral("602"), QStringLiteral("401"), 100);
        b.correction(QStringLiteral("2026-03-15"), QStringLiteral("602"), QStringLiteral("401"), 200);
        // Dated after March, so these 400 must not appear in any amount below.
        b.correction(QStringLiteral("2026-04-05"), QStringLiteral("602"), QStringLiteral("401"), 400);
        QCOMPARE(row(b.reports().accountAmounts(March), "602"), Row(0, 2000, 0));
        const QHash<QString, Amounts> a = b.reports(true).accountAmounts(March);
        QCOMPARE(row(a, "602"), Row(0, 2200, 0));
        QCOMPARE(row(a, "123"), Row(100, 0, 0));
        // Only the cost moves to 123; the other side of the 2025 correction stays on its own
        // account: −60000 − 100 in the opening, 2000 + 200 in the credit.
        QCOMPARE(row(a, "401"), Row(-60100, 0, 2200));
        const QHash<QString, Amounts> p = b.reports(true).partnerAmounts(March);
        QCOMPARE(row(p, "602|-1"), Row(0, 2200, 0));
        QCOMPARE(row(p, "123|-1"), Row(100, 0, 0));
        QCOMPARE(Reports::byAccount(p), a);
    }

    void byAccountFoldsPartners()
    {
        // A key without a partner part keeps its account as it is. For 411 the openings add up
        // with their signs: 100 − 20 = 80.
        const QHash<QString, Amounts> folded = Reports::byAccount(
            {{"411|1", Amounts{Money{100}, Money{50}, Money{0}}},
             {"411|-1", Amounts{Money{-20}, Money{0}, Money{30}}},
             {"501", Amounts{Money{5}, Money{0}, Money{0}}}});
        QCOMPARE(folded.size(), 2);
        QCOMPARE(row(folded, "411"), Row(80, 50, 30));
        QCOMPARE(row(folded, "501"), Row(5, 0, 0));
    }

    void partnerAccountsAndAnEmptyFile()
    {
        LedgerBooks b;
        const Reports reports{*b.db, false};
        QVERIFY(reports.accountAmounts(March).isEmpty());
        // Inserted in descending order, so the expected list also shows that the result is sorted
        // by code.
        for (const char *code : {"411", "401"})
            b.db->exec(QStringLiteral("INSERT INTO account_features (account_code, feature) VALUES (?, 'partner')"),
                       {QString::fromLatin1(code)});
        b.db->exec(QStringLiteral("INSERT INTO account_features (account_code, feature) VALUES ('503', 'currency')"));
        QCOMPARE(reports.partnerAccounts(), (QList<QString>{"401", "411"}));
    }
};

QTEST_GUILESS_MAIN(TestReports)
#include "tst_reports.moc"
