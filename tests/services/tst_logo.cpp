/*
 * Runs the logo service against temporary admin books and checks what it stores, what it refuses
 * and what it writes to the audit log. The table-driven tests take their rows from the function
 * with the same name plus "_data", and each row builds its own books, so audit counts start from
 * zero. One further test covers the plain key and value settings, including missing and NULL
 * values.
 */
#include "adminfixture.h"

#include "services/logo.h"
#include "services/settingvalues.h"

#include <QBuffer>
#include <QImage>

using namespace tuvel;

namespace {

const QString User = QStringLiteral("Иван Петров");
// The explicit length makes this exactly the eight-byte PNG signature, which the tests pad or cut
// to probe the type and size checks.
const QByteArray Png("\x89PNG\r\n\x1a\n", 8);

// Pads head with 'x' up to size bytes in total, so sized(Png, 1025) is 8 signature bytes plus 1017
// fillers. The result is no decodable image, so rows using it pass only while the service judges
// by the leading bytes.
QByteArray sized(const QByteArray &head, qsizetype size)
{
    QByteArray data = head;
    data.append(QByteArray(size - head.size(), 'x'));
    return data;
}

QByteArray realImage(const char *format)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

class TestLogo : public QObject {
    Q_OBJECT

private slots:
    void accepted_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("action");

        QTest::newRow("png") << realImage("PNG") << "image/png" << "Зададено лого на фирмата (1 KB)";
        QTest::newRow("jpeg") << realImage("JPG") << "image/jpeg" << "Зададено лого на фирмата (1 KB)";
        // The size in the audit text is rounded up to whole KB: 1024 bytes give 1, 1025 give 2,
        // and 524288 (512 * 1024) give exactly 512, the largest size accepted.
        QTest::newRow("1024 bytes") << sized(Png, 1024) << "image/png" << "Зададено лого на фирмата (1 KB)";
        QTest::newRow("1025 bytes") << sized(Png, 1025) << "image/png" << "Зададено лого на фирмата (2 KB)";
        QTest::newRow("largest") << sized(Png, 524288) << "image/png" << "Зададено лого на фирмата (512 KB)";
    }

    void accepted()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, mime);
        QFETCH(QString, action);

        test::AdminBooks b;
        LogoService service(*b.db, User);
        // QCOMPARE treats null and empty values as equal, so this holds for either when no logo is
        // stored.
        QCOMPARE(service.logo().data, QByteArray());
        QCOMPARE(service.logo().mime, QString());
        const OpResult r = service.set(data);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(service.logo().data, data);
        QCOMPARE(service.logo().mime, mime);
        QCOMPARE(b.audits(), 1);
        const auto record = b.lastRecord();
        QCOMPARE(record.action, action);
        QCOMPARE(record.entity, QStringLiteral("company"));
        QCOMPARE(record.entityId, 1);
        QCOMPARE(record.user, User);
    }

    void refusedKeepOldLogo_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("error");

        const QString type = QStringLiteral("Логото трябва да е PNG или JPEG файл.");
        // The length is passed because the data contains zero bytes, where a plain C string would
        // end.
        QTest::newRow("gif") << QByteArray("GIF89a\x01\x00\x01\x00", 10) << type;
        QTest::newRow("bmp") << QByteArray("BM\x36\x00\x00\x00", 6) << type;
        QTest::newRow("text") << QByteArray("Това е текст") << type;
        QTest::newRow("jpeg start with a broken marker") << QByteArray("\xFF\xD8\x00\xE0", 4) << type;
        QTest::newRow("cut png signature") << Png.left(7) << type;
        // This breaks both rules, being over 524288 bytes and of the wrong type, and pins down
        // that the type error is the one reported.
        QTest::newRow("large text: type first") << sized("text", 600000) << type;
        QTest::newRow("one byte too large") << sized(Png, 524289)
                                            << "Логото е по-голямо от 512 KB. Намалете изображението.";
    }

    void refusedKeepOldLogo()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, error);

        test::AdminBooks b;
        LogoService service(*b.db, User);
        const QByteArray old = realImage("PNG");
        QVERIFY(service.set(old).ok());
        // Counted after the first logo is stored, so the later comparison shows that a refusal
        // adds no audit record.
        const int audits = b.audits();
        const OpResult r = service.set(data);
        QCOMPARE(r.error, error);
        QCOMPARE(r.id, 0);
        QCOMPARE(service.logo().data, old);
        QCOMPARE(service.logo().mime, QStringLiteral("image/png"));
        QCOMPARE(b.audits(), audits);
    }

    void replaceAndRemove()
    {
        test::AdminBooks b;
        LogoService service(*b.db, User);
        QVERIFY(service.set(realImage("PNG")).ok());
        // Backdating the row lets the later check see a new timestamp without waiting for the
        // clock to move. ISO text sorts in time order, so a string comparison is enough.
        b.db->exec(QStringLiteral("UPDATE company_files SET updated_at = '2020-01-01T00:00:00' WHERE key = 'logo'"));
        const QByteArray jpeg = realImage("JPG");
        QVERIFY(service.set(jpeg).ok());
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM company_files")), 1);
        QCOMPARE(service.logo().mime, QStringLiteral("image/jpeg"));
        QCOMPARE(service.logo().data, jpeg);
        QVERIFY(b.db->scalar(QStringLiteral("SELECT updated_at FROM company_files")).toString()
                > QStringLiteral("2020-01-01T00:00:00"));

        // Empty data means removal and is not refused as a wrong type.
        QVERIFY(service.set({}).ok());
        QCOMPARE(b.lastRecord().action, QStringLiteral("Премахнато лого на фирмата"));
        QCOMPARE(service.logo().data, QByteArray());
        QCOMPARE(service.logo().mime, QString());
        QVERIFY(service.set({}).ok()); // removing nothing is still recorded
        // Two uploads and two removals make four; the direct UPDATE above adds none.
        QCOMPARE(b.audits(), 4);
    }

    void settingValues()
    {
        test::AdminBooks b;
        QCOMPARE(setting(*b.db, QStringLiteral("no.such.key")), QString());
        setSetting(*b.db, QStringLiteral("x.key"), QStringLiteral("1"));
        setSetting(*b.db, QStringLiteral("x.key"), QString());
        // Matching on value = '' also proves that a null QString is stored as empty text, since
        // SQL NULL would not match.
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM settings WHERE key = 'x.key' AND value = ''")), 1);
        b.db->exec(QStringLiteral("UPDATE settings SET value = NULL WHERE key = 'x.key'"));
        QCOMPARE(setting(*b.db, QStringLiteral("x.key")), QString());
    }

    void refusedWithoutRight()
    {
        test::AdminBooks b;
        const QString actor = b.accountant();
        const QString refusal = b.refusal(actor, QStringLiteral("admin.company"));
        // Without this check, an empty refusal would equal the empty error of a successful call
        // and the test would prove nothing.
        QVERIFY(!refusal.isEmpty());
        QCOMPARE(LogoService(*b.db, actor).set(realImage("PNG")).error, refusal);
        QCOMPARE(LogoService(*b.db, actor).logo().data, QByteArray());
        QCOMPARE(b.audits(), 0);
    }
};

QTEST_MAIN(TestLogo)
#include "tst_logo.moc"
