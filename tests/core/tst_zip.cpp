/*
 * Checks the CRC-32, the raw deflate decoder and the archives that ZipWriter builds and ZipReader
 * opens. The inflate tests feed the decoder both zlib streams and streams written bit by bit, so
 * that refusals can be tied to one broken rule. The reader tests start from well-formed entries or
 * archives and damage one field, separating faults that make the whole archive invalid from those
 * that show only when an entry is read. Data-driven tests take their rows from the slot of the
 * same name ending in _data, and each row gets its own reader or output buffer.
 */
#include "core/zip.h"
#include "zipfixture.h"

#include <QtTest>

using namespace tuvel;
using namespace ziptest;

// Qt Test finds the private slots through the meta-object and pairs a test with its rows by name,
// so renaming a test means renaming its _data slot too. Because Q_OBJECT stands in a .cpp file,
// the generated .moc has to be included after the class.
class TestZip : public QObject {
    Q_OBJECT

private slots:
    void crc32()
    {
        // With no bytes the initial and the final inversion of CRC-32 cancel out, which gives 0.
        QCOMPARE(ZipWriter::crc32(QByteArray()), 0u);
        QCOMPARE(ZipWriter::crc32("123456789"), 0xCBF43926u);
        QCOMPARE(ZipWriter::crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
    }

    // zlib's own output of each block type decodes to the original bytes.
    void inflateZlib_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("blockType");
        QByteArray text;
        for (int i = 0; i < 400; ++i)
            text += QStringLiteral("Ред %1: сметка 411, сума %2.%3\n").arg(i).arg(i * 37 % 1000).arg(i % 100).toUtf8();
        QByteArray noise;
        quint32 seed = 7;
        for (int i = 0; i < 70000; ++i) {
            // Unsigned arithmetic wraps, so the fixed seed yields the same bytes on every run and
            // a failure can be repeated.
            seed = seed * 1103515245u + 12345u;
            noise.append(char(seed >> 16));
        }
        QTest::newRow("stored") << text << 0 << 0;
        // A stored block holds its length in 16 bits, at most 65535, so 70000 bytes need more than
        // one block and the decoder must go on after a block that isn't final.
        QTest::newRow("stored, several blocks") << noise << 0 << 0;
        QTest::newRow("fixed") << QByteArray("abcabcabcabc") << 9 << 1;
        QTest::newRow("dynamic") << text << 9 << 2;
        QTest::newRow("dynamic, long distances") << text + noise.left(40000) + text << 6 << 2;
    }
    void inflateZlib()
    {
        QFETCH(QByteArray, plain);
        QFETCH(int, level);
        QFETCH(int, blockType);
        const QByteArray raw = deflated(plain, level);
        // zlib picks the block type itself. This check makes sure the row really exercises the
        // type it is named after.
        QCOMPARE(firstBlockType(raw), blockType);
        QByteArray out;
        QVERIFY(ZipReader::inflate(raw, &out, plain.size()));
        // Compared before the refusals below, because they reuse the same buffer.
        QCOMPARE(out, plain);
        // One byte short of the output is refused; a cut stream is refused.
        QVERIFY(!ZipReader::inflate(raw, &out, plain.size() - 1));
        // Half the stream loses data, while dropping one byte cuts only the very end. Both must
        // fail, even if nearly all of the output could already be decoded.
        QVERIFY(!ZipReader::inflate(raw.left(raw.size() / 2), &out, plain.size()));
        QVERIFY(!ZipReader::inflate(raw.left(raw.size() - 1), &out, plain.size()));
    }

    void inflateHandMade_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("out");
        // 1 MiB is far above what these rows produce, so a row using it can't be refused because
        // of the limit.
        const qint64 big = 1 << 20;
        QTest::newRow("empty input") << QByteArray() << big << false << QByteArray();
        // Byte 01 sets the final bit with block type 0; then come LEN 0000 and its complement NLEN
        // ffff. Success with no output is a valid result, unlike the empty input above.
        QTest::newRow("final empty stored") << QByteArray::fromHex("010000ffff") << big << true << QByteArray();
        QTest::newRow("bytes after the final block") << QByteArray::fromHex("010000ffff42") << big << true << QByteArray();
        QTest::newRow("last block not final") << QByteArray::fromHex("000000ffff") << big << false << QByteArray();
        // LEN is 1, so NLEN would have to be fffe, not ffff.
        QTest::newRow("stored, bad NLEN") << QByteArray::fromHex("010100ffff41") << big << false << QByteArray();
        // LEN promises 5 bytes and only 2 follow.
        QTest::newRow("stored, cut") << QByteArray::fromHex("010500faff4142") << big << false << QByteArray();
        // 07 is binary 111: the final bit, then the reserved block type 3.
        QTest::newRow("block type 3") << QByteArray::fromHex("07") << big << false << QByteArray();
        // One literal and one match of 258 give 259 bytes. At distance 1 the match reads bytes it
        // has just written itself, so it must be copied byte by byte from the front.
        QTest::newRow("distance 1, length 258") << runOf('x', 1) << big << true << QByteArray(259, 'x');
        QTest::newRow("limit 11 of 11") << QByteArray::fromHex("010b00f4ff") + "hello world" << qint64(11) << true
                                        << QByteArray("hello world");
        QTest::newRow("limit 10 of 11") << QByteArray::fromHex("010b00f4ff") + "hello world" << qint64(10) << false
                                        << QByteArray();
        // The literal fits, but the match would end at byte 259, so the limit has to hold inside
        // matches as well as for literals and stored data.
        QTest::newRow("match limit") << runOf('x', 1) << qint64(258) << false << QByteArray();

        BitWriter farBack; // a match before any output
        farBack.header(true, 1);
        // Symbol 257 is a match of length 3 and distance code 0 means distance 1, one byte further
        // back than the empty output reaches.
        farBack.fixed(257);
        farBack.code(0, 5);
        farBack.fixed(256);
        QTest::newRow("distance beyond the output") << farBack.bytes << big << false << QByteArray();

        BitWriter badLength; // length symbol 286 exists only in the fixed code
        badLength.header(true, 1);
        badLength.fixed('a');
        badLength.fixed(286);
        QTest::newRow("length symbol 286") << badLength.bytes << big << false << QByteArray();

        BitWriter badDistance; // distance symbol 30
        badDistance.header(true, 1);
        badDistance.fixed('a');
        badDistance.fixed(257);
        // Five bits can express 30 and 31, but deflate defines distances only for codes 0 to 29.
        badDistance.code(30, 5);
        QTest::newRow("distance symbol 30") << badDistance.bytes << big << false << QByteArray();

        // Dynamic headers: HLIT 30 means 287 literal codes, more than exist.
        BitWriter tooMany;
        tooMany.header(true, 2);
        tooMany.bits(30, 5);
        tooMany.bits(0, 5);
        tooMany.bits(0, 4);
        tooMany.bits(0, 12);
        QTest::newRow("HLIT too large") << tooMany.bytes << big << false << QByteArray();

        // A dynamic block of the literal "A" with a code-length code of 0 and 1 (and 18, which makes it
        // over-subscribed): "A" and the end of the block get 1-bit codes, the one distance none.
        const auto literalA = [](bool withEighteen) {
            BitWriter w;
            w.header(true, 2);
            // HLIT 0 and HDIST 0 declare 257 literal codes and 1 distance code, the 258 lengths
            // written by the loop below.
            w.bits(0, 5);
            w.bits(0, 5);
            w.bits(14, 4); // 18 code-length code lengths, the last for symbol 1
            for (const int symbol : {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1})
                w.bits(symbol == 0 || symbol == 1 || (withEighteen && symbol == 18) ? 1 : 0, 3);
            for (int i = 0; i < 258; ++i)
                w.code(i == 'A' || i == 256 ? 1 : 0, 1);
            w.code(0, 1); // "A"
            w.code(1, 1); // end of block
            return w.bytes;
        };
        QTest::newRow("dynamic, hand-made") << literalA(false) << big << true << QByteArray("A");
        QTest::newRow("over-subscribed code") << literalA(true) << big << false << QByteArray();

        // Code-length code: 16 and 0 of length 1; the first symbol repeats a length before any.
        BitWriter repeatFirst;
        repeatFirst.dynamicHeader(1, 0, 0, 1);
        repeatFirst.code(1, 1); // symbol 16 (0 is code 0, 16 code 1)
        // Padding supplies the repeat count and further input, so the refusal doesn't come from
        // running out of bits.
        repeatFirst.bits(0, 32);
        QTest::newRow("repeat with no length before") << repeatFirst.bytes << big << false << QByteArray();

        // Code-length code: 18 and 0; 258 zero lengths, then 18 with 138 runs past 258.
        BitWriter pastEnd;
        pastEnd.dynamicHeader(0, 0, 1, 1);
        pastEnd.code(1, 1);
        // Symbol 18 stands for 11 plus its 7-bit value: 11 + 127 = 138. Two such runs make 276
        // lengths.
        pastEnd.bits(127, 7); // 138 zeros
        pastEnd.code(1, 1);
        pastEnd.bits(127, 7); // 138 more: past 258
        pastEnd.bits(0, 32);
        QTest::newRow("repeat past the lengths") << pastEnd.bytes << big << false << QByteArray();

        // All 258 lengths zero: the end-of-block symbol has no code.
        BitWriter noEnd;
        noEnd.dynamicHeader(0, 0, 1, 1);
        noEnd.code(1, 1);
        noEnd.bits(127, 7);
        noEnd.code(1, 1);
        // 11 + 109 = 120, and 138 + 120 = 258, so the lengths fit exactly and only the missing
        // end-of-block code is wrong.
        noEnd.bits(109, 7); // 120 zeros: 258 in all
        noEnd.bits(0, 32);
        QTest::newRow("no end-of-block code") << noEnd.bytes << big << false << QByteArray();
    }
    void inflateHandMade()
    {
        QFETCH(QByteArray, in);
        QFETCH(qint64, limit);
        QFETCH(bool, ok);
        QFETCH(QByteArray, out);
        // Starts with old content, so success has to replace the buffer and not append to it.
        // After a refusal the content is not checked here.
        QByteArray result("left over");
        QCOMPARE(ZipReader::inflate(in, &result, limit), ok);
        if (ok)
            QCOMPARE(result, out);
    }

    // A stream that would expand far beyond the limit stops there.
    void inflateStopsAtLimit()
    {
        // 1 + 65536 × 258 = 16908289 bytes of output against a limit of 1048576.
        const QByteArray bomb = runOf(0, 1 << 16); // 17 MB from 106 kB
        QByteArray out;
        QVERIFY(!ZipReader::inflate(bomb, &out, 1 << 20));
        // A refused call may leave partial output behind, but no more than the limit.
        QVERIFY(out.size() <= 1 << 20);
    }

    void writerReadBack()
    {
        ZipWriter w;
        const QByteArray big(100000, 'z');
        w.add(QStringLiteral("a.txt"), "first");
        w.add(QStringLiteral("папка/б.xml"), "<x>второ</x>");
        w.add(QStringLiteral("empty"), QByteArray());
        w.add(QStringLiteral("big"), big);
        const QByteArray bytes = w.finish();
        // finish() can be called again and gives the same bytes, with no second directory
        // appended.
        QCOMPARE(w.finish(), bytes);

        ZipReader r(bytes);
        QVERIFY(r.isValid());
        QVERIFY(r.error().isEmpty());
        bool ok = false;
        QCOMPARE(r.file(QStringLiteral("a.txt"), &ok), QByteArray("first"));
        QVERIFY(ok);
        QCOMPARE(r.file(QStringLiteral("папка/б.xml"), &ok), QByteArray("<x>второ</x>"));
        QVERIFY(ok);
        // An empty entry and a missing one both return an empty array; only the flag tells them
        // apart.
        QCOMPARE(r.file(QStringLiteral("empty"), &ok), QByteArray());
        QVERIFY(ok);
        QCOMPARE(r.file(QStringLiteral("big"), &ok), big);
        QVERIFY(ok);
        // Exact names only.
        QCOMPARE(r.file(QStringLiteral("A.txt"), &ok), QByteArray());
        QVERIFY(!ok);
        QCOMPARE(r.file(QStringLiteral("./a.txt"), &ok), QByteArray());
        QVERIFY(!ok);

        // Fixed header fields: stored, UTF-8 names, 1 January 2026 at midnight.
        QCOMPARE(bytes.left(4), QByteArray("PK\x03\x04", 4));
        // Little-endian fields: version 20, flags 0x0800 for UTF-8 names, method 0, time 0 and
        // date 0x5C21. The date splits into 46 years after 1980, month 1 and day 1.
        QCOMPARE(bytes.mid(4, 10), QByteArray::fromHex("1400" "0008" "0000" "0000" "215c"));
        // Without an archive comment the end record is exactly the last 22 bytes.
        QCOMPARE(bytes.right(22).left(4), QByteArray("PK\x05\x06", 4));

        // The archive opens in another reader.
        const std::optional<bool> python = pythonAccepts(bytes);
        if (!python)
            QSKIP("python3 is not installed");
        QVERIFY(*python);
    }

    void readerEntries_data()
    {
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("content");
        const QByteArray text("Сметкоплан; 411 Клиенти\n");
        // Qt Test turns a plain string literal in a row into a QString, which suits the name
        // column; content needs an explicit QByteArray.
        QTest::newRow("deflated") << archive({deflatedEntry("d", text)}) << "d" << true << text;
        QTest::newRow("stored") << archive({stored("s", text)}) << "s" << true << text;
        QTest::newRow("later of two names") << archive({stored("s", "first"), stored("s", "second")}) << "s" << true
                                            << QByteArray("second");
        QTest::newRow("not in the archive") << archive({stored("s", text)}) << "t" << false << QByteArray();

        RawEntry sizes = stored("s", "12345");
        // Stored data is not compressed, so 5 bytes in the archive can't give an entry of 4.
        sizes.size = 4;
        QTest::newRow("stored sizes differ") << archive({sizes}) << "s" << false << QByteArray();

        RawEntry crc = deflatedEntry("d", text);
        // The data still decodes to the right text; only the comparison with the recorded CRC can
        // fail.
        crc.crc ^= 1;
        QTest::newRow("wrong CRC") << archive({crc}) << "d" << false << QByteArray();

        RawEntry method = stored("m", text);
        method.method = 12;
        QTest::newRow("unknown method") << archive({method}) << "m" << false << QByteArray();

        RawEntry corrupt = deflatedEntry("d", text);
        // The first byte now announces the reserved block type 3, so decoding fails at once.
        corrupt.data[0] = char(0x07);
        QTest::newRow("corrupt deflate data") << archive({corrupt}) << "d" << false << QByteArray();

        RawEntry beyond = stored("s", text);
        beyond.compressedSize = 100000;
        QTest::newRow("data past the end") << archive({beyond}) << "s" << false << QByteArray();

        // A tiny entry claiming gigabytes is refused before decoding; one claiming little stops there.
        const QByteArray bomb = runOf('\0', 4000); // 1 MB
        QTest::newRow("claims 4 GiB") << archive({{"b", bomb, 8, 0, quint32(bomb.size()), 0xFFFFFFFFu}}) << "b"
                                      << false << QByteArray();
        QTest::newRow("claims 256 MiB + 1") << archive({{"b", bomb, 8, 0, quint32(bomb.size()), (1u << 28) + 1}})
                                            << "b" << false << QByteArray();
        // The 4000 matches expand to 1032001 bytes, while the entry declares 1000.
        QTest::newRow("expands past its claim") << archive({{"b", bomb, 8, 0, quint32(bomb.size()), 1000}}) << "b"
                                                << false << QByteArray();
    }
    void readerEntries()
    {
        QFETCH(QByteArray, zip);
        QFETCH(QString, name);
        QFETCH(bool, ok);
        QFETCH(QByteArray, content);
        ZipReader r(zip);
        // Damage to a single entry does not make the archive invalid; it shows only when that
        // entry is read.
        QVERIFY(r.isValid());
        // Starts as the opposite of the expected value, so the test fails if file() leaves the
        // flag untouched.
        bool got = !ok;
        QCOMPARE(r.file(name, &got), content);
        QCOMPARE(got, ok);
    }

    void readerDirectory_data()
    {
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("error");
        const QString broken = QStringLiteral("Файлът не е ZIP архив или е повреден.");
        const QByteArray good = archive({stored("a", "1"), stored("b", "2")});
        QTest::newRow("empty end record only") << archive({}) << true << QString();
        QTest::newRow("empty array") << QByteArray() << false << broken;
        QTest::newRow("not a zip") << QByteArray("hello, world; this is text\n") << false << broken;
        QTest::newRow("end record cut") << good.left(good.size() - 1) << false << broken;
        QByteArray badSignature = good;
        // Changes the last signature byte of the first directory record from 2 to 9.
        badSignature[good.indexOf("PK\x01\x02") + 3] = 9;
        QTest::newRow("directory without signature") << badSignature << false << broken;
        QByteArray moreEntries = good;
        // The end record starts 22 bytes before the end, so this is its offset 10, the low byte of
        // the total entry count, raised from 2 to 3.
        moreEntries[moreEntries.size() - 12] = 3;
        QTest::newRow("more entries than the directory") << moreEntries << false << broken;
        QByteArray longName = good;
        // Offset 28 of a directory record is the low byte of the name length. In the last record,
        // 255 bytes of name would run beyond the end of the archive.
        longName[good.lastIndexOf("PK\x01\x02") + 28] = char(0xFF);
        QTest::newRow("name past the end") << longName << false << broken;
        const QString path = QStringLiteral("Архивът съдържа недопустим път „%1“ и не се приема.");
        // One bad path refuses the whole archive, and the message quotes the name as stored,
        // backslashes included.
        QTest::newRow("parent folder") << archive({stored("../x", "1")}) << false << path.arg("../x");
        QTest::newRow("deeper parent") << archive({stored("xl/../../x", "1")}) << false << path.arg("xl/../../x");
        QTest::newRow("backslashes") << archive({stored("a\\..\\..\\x", "1")}) << false << path.arg("a\\..\\..\\x");
        QTest::newRow("root") << archive({stored("/etc/x", "1")}) << false << path.arg("/etc/x");
        QTest::newRow("drive") << archive({stored("C:x", "1")}) << false << path.arg("C:x");
        // Only a path part that is exactly two dots is refused; dots within a longer part are
        // allowed.
        QTest::newRow("dots in a name") << archive({stored("a..b/..c", "1")}) << true << QString();
    }
    void readerDirectory()
    {
        QFETCH(QByteArray, zip);
        QFETCH(bool, valid);
        QFETCH(QString, error);
        ZipReader r(zip);
        QCOMPARE(r.isValid(), valid);
        QCOMPARE(r.error(), error);
        // Of these rows only the bare end record is 22 bytes long. It is a valid archive without
        // entries, so a lookup must clear the flag even though nothing is damaged.
        if (zip.size() == 22) {
            bool ok = true;
            QCOMPARE(r.file(QStringLiteral("a"), &ok), QByteArray());
            QVERIFY(!ok);
        }
    }
};

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestZip)
#include "tst_zip.moc"
