/*
 * Checks the one-time codes, Base32 secrets and provisioning link of totp against published
 * vectors and edge cases. The fixed key goes through base32Encode before code takes it, and
 * matchingStep is fed what code gave, so an error in the encoding shows in the vectors too. The
 * test slots share only that key and keep no state, so they can run in any order. matchingStep
 * answers with the number of a 30-second step, or with -1 where none fits.
 */
#include "core/totp.h"

#include <QtTest>

using namespace tuvel;

class TestTotp : public QObject {
    Q_OBJECT

private:
    // The ASCII key "12345678901234567890" of the published SHA-1 vectors.
    static QString rfcKey() { return totp::base32Encode(QByteArrayLiteral("12345678901234567890")); }

private slots:
    void rfcVectors_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("eight");
        QTest::newRow("59") << qint64(59) << QStringLiteral("94287082");
        QTest::newRow("1111111109") << qint64(1111111109) << QStringLiteral("07081804");
        QTest::newRow("1111111111") << qint64(1111111111) << QStringLiteral("14050471");
        QTest::newRow("1234567890") << qint64(1234567890) << QStringLiteral("89005924");
        QTest::newRow("2000000000") << qint64(2000000000) << QStringLiteral("69279037");
        // 20000000000 does not fit in 32 bits, so the seconds have to stay qint64 all the way.
        QTest::newRow("20000000000") << qint64(20000000000) << QStringLiteral("65353130");
    }
    void rfcVectors()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, eight);
        QCOMPARE(totp::code(rfcKey(), seconds, 8), eight);
        // Both lengths are the last digits of the same number: 94287082 at second 59 gives 287082.
        // With a window of 0 only the step 59 / 30 = 1 can match.
        QCOMPARE(totp::code(rfcKey(), seconds, 6), eight.right(6));
        QCOMPARE(totp::matchingStep(rfcKey(), eight.right(6), seconds, 0), seconds / 30);
    }

    void codeEdges()
    {
        // 1 is not in the Base32 alphabet, so there is no key and the code is empty.
        QCOMPARE(totp::code(QStringLiteral("ABC1"), 59, 6), QString());
        QCOMPARE(totp::code(rfcKey(), 59, 0), QStringLiteral("0"));
        // The truncated number has 31 bits, at most 2147483647, so ten digits show it whole.
        const QString ten = totp::code(rfcKey(), 59, 10);
        QCOMPARE(ten.size(), 10);
        QVERIFY(ten.endsWith(QStringLiteral("94287082")));
    }

    void base32()
    {
        QCOMPARE(totp::base32Encode(QByteArray()), QString());
        // The 8 bits of f, 01100110, part into 01100 (M) and 110, filled with zeros to 11000 (Y);
        // no = is written.
        QCOMPARE(totp::base32Encode(QByteArrayLiteral("f")), QStringLiteral("MY"));
        QCOMPARE(totp::base32Encode(QByteArrayLiteral("foobar")), QStringLiteral("MZXW6YTBOI"));
        QCOMPARE(totp::base32Encode(QByteArray(20, '\x5a')).size(), 32);
        QCOMPARE(totp::base32Decode(QStringLiteral("MZXW6YTBOI")), QByteArrayLiteral("foobar"));
        QCOMPARE(totp::base32Decode(QStringLiteral("mzxw 6ytb-oi==\t")), QByteArrayLiteral("foobar"));
        QCOMPARE(totp::base32Decode(QStringLiteral("MZXW\u00A06YTBOI")), QByteArrayLiteral("foobar"));
        QVERIFY(totp::base32Decode(QStringLiteral("MZXW1YTBOI")).isEmpty());
        QVERIFY(totp::base32Decode(QStringLiteral("MZXW0YTBOI")).isEmpty());
        QVERIFY(totp::base32Decode(QStringLiteral("MZXWЖYTBOI")).isEmpty());
    }

    void secretAndGrouping()
    {
        const QString a = totp::generateSecret();
        const QString b = totp::generateSecret();
        QCOMPARE(a.size(), 32);
        QVERIFY(a != b);
        QCOMPARE(totp::base32Decode(a).size(), 20);
        const QString g = totp::grouped(a);
        QCOMPARE(g.size(), 39);
        QCOMPARE(g.split(QLatin1Char(' ')).size(), 8);
        QCOMPARE(totp::grouped(QStringLiteral("ABCDEFGHI")), QStringLiteral("ABCD EFGH I"));
    }

    void provisioningUri()
    {
        // The colon inside the issuer becomes %3A, so the bare one before ivan still parts issuer
        // from account.
        QCOMPARE(totp::uri(QStringLiteral("JBFHX9CSUMMI2IFV"), QStringLiteral("ivan petrov@x"), QStringLiteral("Orvexa: Фирма")),
                 QStringLiteral("otpauth://totp/Orvexa%3A%20%D0%A4%D0%B8%D1%80%D0%BC%D0%B0:ivan%20petrov%40x"
                                "?secret=JBFHX9CSUMMI2IFV&issuer=Orvexa%3A%20%D0%A4%D0%B8%D1%80%D0%BC%D0%B0"
                                "&algorithm=SHA1&digits=6&period=30"));
    }

    void window()
    {
        const QString key = rfcKey();
        const qint64 t = 1111111111; // step 37037037
        const qint64 step = t / 30;
        // t is second 1 of its step, so 30 seconds either way land in the neighbouring step and 60
        // land outside a window of 1.
        const QString prev = totp::code(key, t - 30);
        const QString next = totp::code(key, t + 30);
        const QString far = totp::code(key, t + 60);
        QCOMPARE(totp::matchingStep(key, prev, t, 1), step - 1);
        QCOMPARE(totp::matchingStep(key, next, t, 1), step + 1);
        QCOMPARE(totp::matchingStep(key, far, t, 1), qint64(-1));
        QCOMPARE(totp::matchingStep(key, prev, t, 0), qint64(-1));
        QCOMPARE(totp::matchingStep(key, totp::code(key, t), t, -1), qint64(-1));
        const QString now = totp::code(key, t);
        QCOMPARE(totp::matchingStep(key, now.left(3) + QLatin1Char(' ') + now.mid(3), t, 1), step);
        QCOMPARE(totp::matchingStep(key, now.left(5), t, 1), qint64(-1));
        QCOMPARE(totp::matchingStep(key, now + QLatin1Char('0'), t, 1), qint64(-1));
        QCOMPARE(totp::matchingStep(QStringLiteral("0000"), now, t, 1), qint64(-1));
    }
};

QTEST_GUILESS_MAIN(TestTotp)
#include "tst_totp.moc"
