/*
 * Pins the holiday calendar to fixed dates: Orthodox Easter, the full list of official days of a
 * year, the question whether one day is non-working, and the deadline that moves off such days.
 * The checks build on one another, since the official days depend on Easter and a deadline has to
 * pass weekends, official days and extra days alike. Qt Test runs a slot once for each row of its
 * _data partner, so a new case is a new row.
 */
#include "core/holidays.h"

#include <QtTest>

#include <algorithm>

using namespace tuvel;

namespace {

// A QSet has no fixed order, so without the sort two equal sets could differ by position in the
// comparison.
QList<QDate> sorted(const QSet<QDate> &set)
{
    QList<QDate> list(set.begin(), set.end());
    std::sort(list.begin(), list.end());
    return list;
}

// Keeps the pairs in the order given and does not sort them, so a row must list its days ascending
// to match sorted().
QList<QDate> dates(int year, std::initializer_list<std::pair<int, int>> monthDays)
{
    QList<QDate> list;
    for (const auto &[m, d] : monthDays)
        list.append(QDate(year, m, d));
    return list;
}

} // namespace

class TestHolidays : public QObject {
    Q_OBJECT

private slots:
    void easter_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("2000") << 2000 << QDate(2000, 4, 30);
        QTest::newRow("2010") << 2010 << QDate(2010, 4, 4);
        QTest::newRow("2021") << 2021 << QDate(2021, 5, 2);
        QTest::newRow("2022") << 2022 << QDate(2022, 4, 24);
        QTest::newRow("2023") << 2023 << QDate(2023, 4, 16);
        QTest::newRow("2024") << 2024 << QDate(2024, 5, 5);
        QTest::newRow("2025") << 2025 << QDate(2025, 4, 20);
        QTest::newRow("2026") << 2026 << QDate(2026, 4, 12);
        QTest::newRow("2027") << 2027 << QDate(2027, 5, 2);
        QTest::newRow("2029") << 2029 << QDate(2029, 4, 8);
        QTest::newRow("2030") << 2030 << QDate(2030, 4, 28);
    }
    void easter()
    {
        QFETCH(int, year);
        QFETCH(QDate, expected);
        QCOMPARE(holidays::orthodoxEaster(year), expected);
    }

    // Rows hold whole lists, so a day too many fails just as a missing one does. In 2024, 6 May
    // falls on Easter Monday and earns no further day: 7 May is not in the list.
    void officialHolidays_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QList<QDate>>("expected");
        // Sundays on 24 May and 6 September, a Saturday on 26 December.
        QTest::newRow("2026") << 2026
                              << dates(2026, {{1, 1}, {3, 3}, {4, 10}, {4, 11}, {4, 12}, {4, 13}, {5, 1}, {5, 6},
                                              {5, 24}, {5, 25}, {9, 6}, {9, 7}, {9, 22}, {12, 24}, {12, 25},
                                              {12, 26}, {12, 28}});
        // Easter Monday on 6 May; Sundays on 3 March and 22 September.
        QTest::newRow("2024") << 2024
                              << dates(2024, {{1, 1}, {3, 3}, {3, 4}, {5, 1}, {5, 3}, {5, 4}, {5, 5}, {5, 6},
                                              {5, 24}, {9, 6}, {9, 22}, {9, 23}, {12, 24}, {12, 25}, {12, 26}});
        // 1 May is Holy Saturday: the Easter days push it to Tuesday 4 May; 25 and 26 December chain.
        QTest::newRow("2027") << 2027
                              << dates(2027, {{1, 1}, {3, 3}, {4, 30}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 6},
                                              {5, 24}, {9, 6}, {9, 22}, {12, 24}, {12, 25}, {12, 26}, {12, 27},
                                              {12, 28}});
        // 1 May on a Sunday; Easter on 24 April; 24 and 25 December on the weekend.
        QTest::newRow("2022") << 2022
                              << dates(2022, {{1, 1}, {1, 3}, {3, 3}, {4, 22}, {4, 23}, {4, 24}, {4, 25}, {5, 1},
                                              {5, 2}, {5, 6}, {5, 24}, {9, 6}, {9, 22}, {12, 24}, {12, 25},
                                              {12, 26}, {12, 27}, {12, 28}});
    }
    void officialHolidays()
    {
        QFETCH(int, year);
        QFETCH(QList<QDate>, expected);
        QCOMPARE(sorted(holidays::officialHolidays(year)), expected);
    }

    void nonWorking()
    {
        const QSet<QDate> none;
        QVERIFY(holidays::isNonWorking(QDate(2025, 1, 4), none));  // Saturday
        QVERIFY(holidays::isNonWorking(QDate(2025, 1, 5), none));  // Sunday
        QVERIFY(holidays::isNonWorking(QDate(2025, 4, 18), none)); // Good Friday
        QVERIFY(holidays::isNonWorking(QDate(2026, 12, 28), none)); // moved 26 December
        QVERIFY(!holidays::isNonWorking(QDate(2025, 1, 2), none));
        QVERIFY(!holidays::isNonWorking(QDate(2025, 1, 8), none));
        // The same Wednesday is a working day two lines above; only the extra set passed by the
        // caller turns it into a free one.
        QVERIFY(holidays::isNonWorking(QDate(2025, 1, 8), {QDate(2025, 1, 8)}));
    }

    void deadline_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QList<QDate>>("extra");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("working day unchanged") << QDate(2025, 1, 14) << QList<QDate>() << QDate(2025, 1, 14);
        // Saturday 24 and Sunday 25 December, the holiday on Monday 26 and the two moved days 27
        // and 28 are passed one after another, which leaves Thursday 29.
        QTest::newRow("christmas 2022") << QDate(2022, 12, 24) << QList<QDate>() << QDate(2022, 12, 29);
        QTest::newRow("easter 2025") << QDate(2025, 4, 18) << QList<QDate>() << QDate(2025, 4, 22);
        QTest::newRow("weekend") << QDate(2025, 2, 15) << QList<QDate>() << QDate(2025, 2, 17);
        QTest::newRow("new year") << QDate(2022, 1, 1) << QList<QDate>() << QDate(2022, 1, 4);
        QTest::newRow("extra weekday") << QDate(2025, 1, 8) << QList<QDate>{QDate(2025, 1, 8)} << QDate(2025, 1, 9);
        // The extra day counts in the middle of the search too: Saturday 11, Sunday 12 and the
        // extra Monday 13 lead to Tuesday 14.
        QTest::newRow("extra after weekend") << QDate(2025, 1, 11) << QList<QDate>{QDate(2025, 1, 13)}
                                             << QDate(2025, 1, 14);
    }
    void deadline()
    {
        QFETCH(QDate, date);
        QFETCH(QList<QDate>, extra);
        QFETCH(QDate, expected);
        QCOMPARE(holidays::deadline(date, QSet<QDate>(extra.begin(), extra.end())), expected);
    }

    // Adding days to an invalid QDate gives an invalid one again, so a search for the next working
    // day would never arrive. The call has to return, and with an invalid date.
    void invalidDateEnds()
    {
        QVERIFY(!holidays::deadline(QDate(), {}).isValid());
    }
};

QTEST_GUILESS_MAIN(TestHolidays)
#include "tst_holidays.moc"
