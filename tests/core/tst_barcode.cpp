/*
 * Checks interleaved2of5, which turns a digit string into a list of element widths, 1 for narrow
 * and 3 for wide, with bars at even and spaces at odd positions. The table behind encode compares
 * whole lists, while allDigits counts the wide elements pair by pair. A list is the start 1,1,1,1,
 * then ten widths for a pair of digits, then the stop 3,1,1; refused input gives an empty list.
 */
#include "core/barcode.h"

#include <QtTest>

using namespace tuvel;

class TestBarcode : public QObject {
    Q_OBJECT

private slots:
    void encode_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("12") << QStringLiteral("12")
                            << QList<int>{1, 1, 1, 1, 3, 1, 1, 3, 1, 1, 1, 1, 3, 3, 3, 1, 1};
        // An odd count gets a leading zero, so 5 is coded as 05: the bars of 0 are 1,1,3,3,1 and
        // the spaces of 5 are 3,1,3,1,1, woven to 1,3,1,1,3,3,3,1,1,1.
        QTest::newRow("odd length") << QStringLiteral("5")
                                    << QList<int>{1, 1, 1, 1, 1, 3, 1, 1, 3, 3, 3, 1, 1, 1, 3, 1, 1};
        QTest::newRow("90") << QStringLiteral("90")
                            << QList<int>{1, 1, 1, 1, 1, 1, 3, 1, 1, 3, 3, 3, 1, 1, 3, 1, 1};
        QTest::newRow("digits 3, 4, 6, 7, 8") << QStringLiteral("34678")
                                              << QList<int>{1, 1, 1, 1, 1, 3, 1, 3, 3, 1, 3, 1, 1, 1, 1, 1, 1, 3, 3,
                                                            3, 1, 1, 3, 1, 1, 3, 1, 1, 1, 1, 3, 3, 3, 1, 3, 1, 1};
        QTest::newRow("non-digit") << QStringLiteral("12a4") << QList<int>();
        // A digit by Unicode but outside 0 to 9, so it has to be refused like a letter.
        QTest::newRow("arabic-indic digit") << QStringLiteral("1\u0662") << QList<int>();
        QTest::newRow("blank") << QStringLiteral("12 34") << QList<int>();
        QTest::newRow("empty") << QString() << QList<int>();
    }
    void encode()
    {
        QFETCH(QString, digits);
        QFETCH(QList<int>, expected);
        QCOMPARE(interleaved2of5(digits), expected);
    }

    // Every digit pattern has exactly two wide elements, and pairs interleave bars and spaces.
    void allDigits()
    {
        const QList<int> w = interleaved2of5(QStringLiteral("0123456789"));
        QCOMPARE(w.size(), 4 + 10 * 5 + 3);
        QCOMPARE(w.mid(0, 4), (QList<int>{1, 1, 1, 1}));
        QCOMPARE(w.mid(w.size() - 3), (QList<int>{3, 1, 1}));
        for (int pair = 0; pair < 5; ++pair) {
            int wideBars = 0;
            int wideSpaces = 0;
            for (int k = 0; k < 10; ++k) {
                const int v = w.at(4 + pair * 10 + k);
                QVERIFY(v == 1 || v == 3);
                if (v == 3)
                    ++(k % 2 ? wideSpaces : wideBars);
            }
            QCOMPARE(wideBars, 2);
            QCOMPARE(wideSpaces, 2);
        }
        // With the same digit as bars and spaces, the widths 1,1,3,3,1 of 0 each appear twice in a
        // row.
        QCOMPARE(interleaved2of5(QStringLiteral("00")).mid(4, 10), (QList<int>{1, 1, 1, 1, 3, 3, 3, 3, 1, 1}));
    }
};

QTEST_GUILESS_MAIN(TestBarcode)
#include "tst_barcode.moc"
