/*
 * Checks the sealed archive format and the parts it is built from: PBKDF2 key derivation, the HMAC
 * keystream, and seal and open. By byte offset an archive is a marker at 0 to 8, the salt at 9 to
 * 24, a big-endian iteration count at 25 to 28, the nonce at 29 to 44, then the ciphertext and a
 * 32-byte tag, so 77 bytes besides the contents. A fixed password, salt and nonce make the output
 * of seal repeatable, which lets it be compared with stored bytes. The tests write these offsets
 * as plain numbers, so a change of the format has to be carried through them.
 */
#include "core/crypto.h"
#include "core/cryptobox.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QtEndian>
#include <QtTest>

using namespace tuvel;

namespace {

const QString Password = QStringLiteral("Тайна парола 1");
// 33 bytes are one more than an HMAC-SHA-256 block, so the keystream needs a second block and uses
// a single byte of it.
const QByteArray Contents33 = QByteArrayLiteral("0123456789abcdefghijklmnopqrstuvw");

QByteArray fixedSalt()
{
    QByteArray b;
    for (int i = 0; i < 16; ++i)
        b.append(char(i));
    return b;
}

QByteArray fixedNonce()
{
    QByteArray b;
    for (int i = 0xf0; i <= 0xff; ++i)
        b.append(char(i));
    return b;
}

// Computed apart with python3 (hashlib.pbkdf2_hmac and hmac) from the fixed password, salt, nonce and count 1000.
const QByteArray Expected33 = QByteArray::fromHex(
    "4f52564558454e4331000102030405060708090a0b0c0d0e0f000003e8f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff0db5f46e0bac7665cb"
    "cd7fe3de9f242d5c04251761b9ca8b2ea4ac0eaa8d9292aa27588efea6b8327dee84893d5a985859449406aef294451f64c737aadb73"
    "18c4");
// With empty contents the archive is just the 45 bytes before the ciphertext and the 32-byte tag.
const QByteArray ExpectedEmpty = QByteArray::fromHex(
    "4f52564558454e4331000102030405060708090a0b0c0d0e0f000003e8f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff43b3986a19cbca94e5"
    "20e9727e6f8f08144f761d74b38f016457c1f9301fd4ee");

// HMAC-SHA-256 as RFC 2104 defines it, over the plain hash: the reference for the keystream.
QByteArray referenceHmac(QByteArray key, const QByteArray &message)
{
    // HMAC pads the key to the 64-byte block of SHA-256. A longer key has to be hashed to 32 bytes
    // first, or the padding count below would be negative.
    if (key.size() > 64)
        key = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
    key.append(64 - key.size(), '\0');
    QByteArray inner(64, '\0');
    QByteArray outer(64, '\0');
    for (int i = 0; i < 64; ++i) {
        inner[i] = char(key.at(i) ^ 0x36);
        outer[i] = char(key.at(i) ^ 0x5c);
    }
    const QByteArray innerHash = QCryptographicHash::hash(inner + message, QCryptographicHash::Sha256);
    return QCryptographicHash::hash(outer + innerHash, QCryptographicHash::Sha256);
}

// Block i is the HMAC of the nonce followed by i as eight big-endian bytes. For a length of 33 the
// loop makes blocks 0 and 1, 64 bytes, and left() cuts them to 33; for 0 it makes none.
QByteArray referenceKeystream(const QByteArray &key, const QByteArray &nonce, qint64 length)
{
    QByteArray out;
    for (quint64 i = 0; qint64(out.size()) < length; ++i) {
        uchar counter[8];
        qToBigEndian(i, counter);
        out += referenceHmac(key, nonce + QByteArray(reinterpret_cast<const char *>(counter), 8));
    }
    return out.left(length);
}

// Folds both outcomes of open into one string, so a test that expects a refusal also fails with a
// readable value when the archive opens.
QString openError(const QByteArray &archive, const QString &password = Password)
{
    QString error;
    const auto contents = cryptobox::open(archive, password, &error);
    if (contents)
        return QStringLiteral("opened");
    return error;
}

// The expected text tells which check refused the archive: a wrong marker or fewer than 77 bytes,
// an iteration count out of range, or a tag that does not match. A wrong password and changed
// contents share the last text.
const QString NotArchive = QStringLiteral("Файлът не е шифрован архив на „Orvexa“.");
const QString Damaged = QStringLiteral("Файлът е повреден.");
const QString WrongOrDamaged = QStringLiteral("Паролата е грешна или файлът е повреден.");

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name and the ending _data; a
// slot without such a partner runs once.
class TestCryptobox : public QObject {
    Q_OBJECT

private slots:
    void keyDerivation_data();
    void keyDerivation();
    void matchesIndependentComputation();
    void keystreamMatchesReference_data();
    void keystreamMatchesReference();
    void everyChangedBitIsRefused();
    void cutOrWrongPasswordIsRefused();
    void iterationBounds_data();
    void iterationBounds();
    void decryptsOnlyThePrefixAskedFor();
    void freshSaltAndNonce();
};

void TestCryptobox::keyDerivation_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<int>("iterations");
    QTest::addColumn<QByteArray>("expected");
    // The published PBKDF2-HMAC-SHA-256 vectors of RFC 7914, section 11.
    QTest::newRow("RFC 7914, one round") << QByteArray("passwd") << QByteArray("salt") << 1
        << QByteArray::fromHex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b3"
                               "9d77ef317c71b845b1e30bd509112041d3a19783");
    QTest::newRow("RFC 7914, 80000 rounds") << QByteArray("Password") << QByteArray("NaCl") << 80000
        << QByteArray::fromHex("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b"
                               "51c9b3176a272bdebba1d078478f62b397f33c8d");
}

void TestCryptobox::keyDerivation()
{
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, salt);
    QFETCH(int, iterations);
    QFETCH(QByteArray, expected);
    // 64 bytes are two SHA-256 blocks, so the second PBKDF2 block is checked along with the first.
    QCOMPARE(pbkdf2Sha256(password, salt, iterations, 64).toHex(), expected.toHex());
    // A key shorter than one block, of a password past ASCII, as Qt's digestor gives it.
    const QByteArray cyrillic = QStringLiteral("Дълга парола 1").toUtf8();
    QCOMPARE(pbkdf2Sha256(cyrillic, salt, iterations, 20).toHex(),
             QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, cyrillic, salt, iterations, 20).toHex());
}

void TestCryptobox::matchesIndependentComputation()
{
    const QByteArray archive = cryptobox::seal(Contents33, Password, 1000, fixedSalt(), fixedNonce());
    QCOMPARE(archive.toHex(), Expected33.toHex());
    QCOMPARE(archive.size(), 77 + 33);
    QCOMPARE(cryptobox::open(archive, Password).value_or(QByteArray("none")), Contents33);

    const QByteArray empty = cryptobox::seal(QByteArray(), Password, 1000, fixedSalt(), fixedNonce());
    QCOMPARE(empty.toHex(), ExpectedEmpty.toHex());
    QVERIFY(cryptobox::isSealed(empty));
    // An archive of nothing opens to a present but empty value. A refusal is a missing value, so
    // has_value and isEmpty are checked apart.
    const auto opened = cryptobox::open(empty, Password);
    QVERIFY(opened.has_value());
    QVERIFY(opened->isEmpty());
    // 76 bytes are one short of the smallest archive. The marker is intact here, so the refusal
    // comes from the length alone.
    QVERIFY(!cryptobox::isSealed(empty.left(76)));
    QCOMPARE(openError(empty.left(76)), NotArchive);

    // Salt and nonce of the wrong size give no archive.
    QVERIFY(cryptobox::seal(Contents33, Password, 1000, fixedSalt().left(15), fixedNonce()).isEmpty());
    QVERIFY(cryptobox::seal(Contents33, Password, 1000, fixedSalt(), fixedNonce() + "x").isEmpty());
}

void TestCryptobox::keystreamMatchesReference_data()
{
    QTest::addColumn<qint64>("length");
    QTest::newRow("empty") << qint64(0);
    QTest::newRow("one byte") << qint64(1);
    QTest::newRow("one block") << qint64(32);
    QTest::newRow("block and a byte") << qint64(33);
    // 524256 bytes, one 32-byte block short of 2 * 262144.
    QTest::newRow("just under two workers") << qint64(2 * 262144 - 32);
    // 5 MiB is a whole number of 32-byte blocks, so the 7 extra bytes end the stream inside a
    // block.
    QTest::newRow("several MiB on many threads") << qint64(5 * 1048576 + 7);
}

void TestCryptobox::keystreamMatchesReference()
{
    // The reference HMAC first passes the published vector (RFC 4231, case 2).
    QCOMPARE(referenceHmac("Jefe", "what do ya want for nothing?").toHex(),
             QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));

    QFETCH(qint64, length);
    const QByteArray key = QCryptographicHash::hash("key", QCryptographicHash::Sha256);
    const QByteArray nonce = fixedNonce();
    QByteArray data(length, '\0');
    // The bytes run 3, 10, 17 and so on modulo 256 and repeat after 256 bytes, so data shifted by
    // one block would not compare equal.
    for (qint64 i = 0; i < length; ++i)
        data[i] = char(i * 7 + 3);
    const QByteArray plain = data;
    cryptobox::stream(data.data(), data.size(), key, nonce);

    const QByteArray keystream = referenceKeystream(key, nonce, length);
    QByteArray expected = plain;
    for (qint64 i = 0; i < length; ++i)
        expected[i] = char(expected.at(i) ^ keystream.at(i));
    QVERIFY(data == expected);

    // The same XOR decrypts.
    cryptobox::stream(data.data(), data.size(), key, nonce);
    QVERIFY(data == plain);
}

// Flips each of the 880 bits of the 110-byte archive in turn and expects a refusal whose text
// depends on the field hit. Changes to the salt, the nonce, the ciphertext and the tag end in the
// same text.
void TestCryptobox::everyChangedBitIsRefused()
{
    const QByteArray archive = cryptobox::seal(Contents33, Password, 1000, fixedSalt(), fixedNonce());
    for (int i = 0; i < archive.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            QByteArray changed = archive;
            changed[i] = char(changed.at(i) ^ (1 << bit));
            QString expected = WrongOrDamaged;
            if (i < 9) {
                expected = NotArchive;
            } else if (i >= 25 && i < 29) {
                // The stored count is 1000. Clearing bit 3 gives 992, below the range, so Damaged;
                // setting bit 16 gives 66536, which derives another key and fails at the tag;
                // setting bit 17 gives 132072 and is skipped; setting bit 24 gives 16778216, again
                // Damaged.
                const quint32 count = qFromBigEndian<quint32>(changed.constData() + 25);
                if (count < 1000 || count > 10000000)
                    expected = Damaged;
                else if (count > 100000)
                    continue; // refused by the tag like the rest, only slower to derive
            }
            QCOMPARE(openError(changed), expected);
        }
    }
}

void TestCryptobox::cutOrWrongPasswordIsRefused()
{
    const QByteArray archive = cryptobox::seal(Contents33, Password, 1000, fixedSalt(), fixedNonce());
    QCOMPARE(openError(archive), QStringLiteral("opened"));
    QCOMPARE(openError(archive, QStringLiteral("Тайна парола 2")), WrongOrDamaged);
    QCOMPARE(openError(archive, QString()), WrongOrDamaged);
    // A cut archive of 77 to 109 bytes still has its marker and a possible length, but its last 32
    // bytes are no longer the tag that was written.
    for (int size = 77; size < archive.size(); ++size)
        QCOMPARE(openError(archive.left(size)), WrongOrDamaged);
    QCOMPARE(openError(archive.left(76)), NotArchive);
    QCOMPARE(openError(QByteArray()), NotArchive);
    QCOMPARE(openError(archive + '\0'), WrongOrDamaged);
    // A null error pointer is allowed.
    QVERIFY(!cryptobox::open(archive.left(80), Password, nullptr));
}

void TestCryptobox::iterationBounds_data()
{
    QTest::addColumn<quint32>("count");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("999") << quint32(999) << false;
    QTest::newRow("1000") << quint32(1000) << true;
    QTest::newRow("the count written") << quint32(200000) << true;
    QTest::newRow("four times it") << quint32(800000) << true;
    QTest::newRow("just above") << quint32(800001) << false;
    QTest::newRow("10000000") << quint32(10000000) << false;
    QTest::newRow("0") << quint32(0) << false;
    QTest::newRow("all bits") << quint32(0xFFFFFFFFu) << false;
    QTest::newRow("sign bit") << quint32(0x80000000u) << false;
}

// Tests a count in three places: validIterations, a count patched into a finished archive, and
// seal itself. Accepted counts other than 1000 and MaxIterations stop after the first, without
// deriving a key.
void TestCryptobox::iterationBounds()
{
    QFETCH(quint32, count);
    QFETCH(bool, accepted);
    QCOMPARE(cryptobox::validIterations(count), accepted);

    // A stored count out of range is damage, found before any key is derived.
    QByteArray archive = cryptobox::seal(Contents33, Password, 1000, fixedSalt(), fixedNonce());
    qToBigEndian(count, reinterpret_cast<uchar *>(archive.data()) + 25);
    if (!accepted) {
        QCOMPARE(openError(archive), Damaged);
        // seal takes the count as an int, so larger counts can reach open only through the four
        // stored bytes.
        if (count <= 0x7FFFFFFFu)
            QVERIFY(cryptobox::seal(Contents33, Password, int(count)).isEmpty());
    } else if (count == 1000 || count == cryptobox::MaxIterations) {
        QCOMPARE(openError(cryptobox::seal(Contents33, Password, int(count))), QStringLiteral("opened"));
    }
}

void TestCryptobox::decryptsOnlyThePrefixAskedFor()
{
    const QByteArray archive = cryptobox::seal(Contents33, Password, 1000, fixedSalt(), fixedNonce());
    // A limit of 0 checks the password and the tag without giving contents: the result is present
    // but empty. A limit past the end, such as 1000 for 33 bytes, gives the whole contents.
    const auto none = cryptobox::open(archive, Password, nullptr, 0);
    QVERIFY(none.has_value());
    QVERIFY(none->isEmpty());
    QCOMPARE(cryptobox::open(archive, Password, nullptr, 5).value_or(QByteArray()), Contents33.left(5));
    QCOMPARE(cryptobox::open(archive, Password, nullptr, 1000).value_or(QByteArray()), Contents33);

    // The whole archive is authenticated even for a prefix.
    QByteArray changed = archive;
    // Offset 70 of 110 lies in the ciphertext, which spans 45 to 77, so the change is outside the
    // prefix of 0 bytes asked for below.
    changed[archive.size() - 40] = char(changed.at(archive.size() - 40) ^ 1);
    QString error;
    QVERIFY(!cryptobox::open(changed, Password, &error, 0));
    QCOMPARE(error, WrongOrDamaged);
}

void TestCryptobox::freshSaltAndNonce()
{
    const QByteArray a = cryptobox::seal(Contents33, Password, 1000);
    const QByteArray b = cryptobox::seal(Contents33, Password, 1000);
    QVERIFY(a != b);
    // Salt and nonce are compared one by one, because the archives would already differ if just
    // one of them were new.
    QVERIFY(a.mid(9, 16) != b.mid(9, 16));
    QVERIFY(a.mid(29, 16) != b.mid(29, 16));
    QCOMPARE(cryptobox::open(a, Password).value_or(QByteArray()), Contents33);
    QCOMPARE(cryptobox::open(b, Password).value_or(QByteArray()), Contents33);
    QVERIFY(cryptobox::isSealed(a));
    // 109 bytes are long enough for an archive, so the different last byte of the marker is what
    // refuses it.
    QVERIFY(!cryptobox::isSealed(QByteArray("ORVEXENC2") + QByteArray(100, 'x')));
}

QTEST_GUILESS_MAIN(TestCryptobox)
#include "tst_cryptobox.moc"
