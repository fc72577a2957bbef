// A day's text as the program shows it and reads it back.

#include "core/datetext.h"

#include <QtTest>

using namespace tuvel;

// Checks the conversions between dates and their text in both directions, mostly against fixed
// tables and partly against Qt's own parser. Qt Test runs each slot ending in _data first and then
// calls the slot of the same name once per row, where QFETCH picks the columns up by name and
// type, so both must agree with addColumn. The remaining slots loop over their inputs themselves,
// and a failed QCOMPARE leaves the slot at the first mismatch.
class TestDateText : public QObject {
    Q_OBJECT

private slots:
    void shown_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("text");
        QTest::newRow("two-digit day and month") << QDate(2026, 11, 28) << "28.11.2026";
        QTest::newRow("leading zeros") << QDate(2026, 3, 5) << "05.03.2026";
        QTest::newRow("leap day") << QDate(2024, 2, 29) << "29.02.2024";
        QTest::newRow("first day of the years") << QDate(1000, 1, 1) << "01.01.1000";
        QTest::newRow("last day of the years") << QDate(9999, 12, 31) << "31.12.9999";
        // The year is padded to four digits, so 999 becomes 0999, while a longer year such as
        // 12345 is written whole rather than cut.
        QTest::newRow("a three-digit year") << QDate(999, 3, 5) << "05.03.0999";
        QTest::newRow("a five-digit year") << QDate(12345, 3, 5) << "05.03.12345";
        // An invalid day gives an empty text, not a placeholder or zeros.
        QTest::newRow("invalid") << QDate() << QString();
    }
    void shown()
    {
        QFETCH(QDate, day);
        QFETCH(QString, text);
        QCOMPARE(dateText(day), text);
    }

    void read_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("day"); // invalid: refused
        QTest::newRow("as shown") << "05.03.2026" << QDate(2026, 3, 5);
        QTest::newRow("one-digit day and month") << "5.3.2026" << QDate(2026, 3, 5);
        QTest::newRow("one-digit month") << "28.2.2026" << QDate(2026, 2, 28);
        QTest::newRow("spaces around") << "  31.12.2025 " << QDate(2025, 12, 31);
        QTest::newRow("leap day") << "29.02.2024" << QDate(2024, 2, 29);
        QTest::newRow("no leap day") << "29.02.2026" << QDate();
        QTest::newRow("no such day") << "31.04.2026" << QDate();
        QTest::newRow("month 13") << "01.13.2026" << QDate();
        // A short year is refused, not completed to a century: 26 is never taken as 2026.
        QTest::newRow("two-digit year") << "05.03.26" << QDate();
        QTest::newRow("ISO") << "2026-03-05" << QDate();
        QTest::newRow("slashes") << "05/03/2026" << QDate();
        QTest::newRow("three-digit day") << "005.03.2026" << QDate();
        // Spaces are accepted around the text but not between its parts.
        QTest::newRow("space inside") << "05. 03.2026" << QDate();
        QTest::newRow("letters") << "пети март" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void read()
    {
        QFETCH(QString, text);
        QFETCH(QDate, day);
        QCOMPARE(fromDateText(text), day);
    }

    // Days, months and years of one to five digits, with and without leading zeros, each in range or not, with
    // spaces around or not: the text read as Qt reads "d.M.yyyy".
    void readAsQtReadsTheFormat()
    {
        // The lists multiply to 11 * 10 * 12 = 1320 texts, which mix valid days with near misses:
        // 29.2.2024 exists, 29.2.1900 does not, and 001 has a digit too many.
        const QStringList days = {"0", "1", "01", "001", "9", "28", "29", "30", "31", "32", "99"};
        const QStringList months = {"0", "00", "1", "01", "2", "02", "4", "12", "13", "012"};
        const QStringList years = {"0", "26", "999", "0000", "0001", "0026", "0999", "1900", "2024", "2026", "9999",
                                   "12345"};
        for (const QString &d : days) {
            for (const QString &m : months) {
                for (const QString &y : years) {
                    const QString text = d + QLatin1Char('.') + m + QLatin1Char('.') + y;
                    const QDate qt = QDate::fromString(text, QStringLiteral("d.M.yyyy"));
                    QCOMPARE(fromExactDateText(text), qt);
                    // The tolerant reader must give the same day despite a blank in front and a
                    // tab behind.
                    QCOMPARE(fromDateText(QLatin1Char(' ') + text + QLatin1Char('\t')), qt);
                    // The exact reader refuses the leading space even where the bare text is a
                    // valid day, so trimming is left to fromDateText.
                    QCOMPARE(fromExactDateText(QLatin1Char(' ') + text), QDate());
                }
            }
        }
        // Misplaced or absent dots, signs and non-Latin digits; Qt's answer is the expected value
        // here too, whether it accepts the text or not.
        for (const QString &text : {QStringLiteral("1.2.2026."), QStringLiteral("1..2026"), QStringLiteral("1.2..2026"),
                                    QStringLiteral("12345678"), QStringLiteral("1234567890"), QStringLiteral("+1.2.2026"),
                                    QStringLiteral("1.2.-026"), QStringLiteral("١.٢.٢٠٢٦")})
            QCOMPARE(fromExactDateText(text), QDate::fromString(text, QStringLiteral("d.M.yyyy")));
    }

    // Every day of a leap year and of the years around it reads back as the day it was shown for.
    void readsWhatItShows()
    {
        // Covers 365 + 366 + 365 days, with 29.02.2024 among them.
        for (QDate day(2023, 1, 1); day <= QDate(2025, 12, 31); day = day.addDays(1))
            QCOMPARE(fromDateText(dateText(day)), day);
    }

    void momentShown_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("text");
        // Seconds are dropped, not rounded: 14:07:59 shows as 14:07.
        QTest::newRow("afternoon") << QDateTime(QDate(2026, 3, 5), QTime(14, 7, 59)) << "05.03.2026 14:07";
        // Midnight is a valid time and is shown as 00:00, unlike the invalid moment below, which
        // gives an empty text.
        QTest::newRow("midnight") << QDateTime(QDate(2025, 12, 31), QTime(0, 0)) << "31.12.2025 00:00";
        QTest::newRow("invalid") << QDateTime() << QString();
    }
    void momentShown()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, text);
        QCOMPARE(dateTimeText(moment), text);
    }
};

// The guiless main needs no display. The moc include after it is required because the Q_OBJECT
// class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestDateText)
#include "tst_datetext.moc"
