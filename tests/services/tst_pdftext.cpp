/*
 * Writes small PDF files as byte strings and checks the text that the reader in namespace tuvel
 * draws from them. The helpers at the top assemble objects and streams with no cross-reference
 * table, so the reader has to find objects by their headers. Most tests compare with an exact
 * string. Those on files from real PDF writers compare sets of words with the output of pdftotext,
 * which must therefore be installed. The last tests feed inputs that are cheap to store and costly
 * to read, and check that the work stops at its bounds.
 */
#include "services/pdftext.h"
#include "services/pdfreader.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

namespace {

// A zlib stream, as PDF writers store Flate data.
QByteArray flate(const QByteArray &bytes)
{
    // qCompress() puts a four-byte length before the zlib stream. A Flate stream in a PDF begins
    // with the zlib header itself, so those four bytes are dropped.
    return qCompress(bytes).mid(4);
}

QByteArray object(int number, const QByteArray &body)
{
    // The header stands at the start of a line as long as the text before it ends in a line feed.
    // Each helper's result does, so results can be joined with plus signs.
    return QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
}

QByteArray stream(int number, const QByteArray &dict, const QByteArray &data)
{
    // No /Length is added: a caller that wants one writes it into `dict`. Many rows leave it out,
    // and the reader must then find the end of the data by the word endstream.
    return QByteArray::number(number) + " 0 obj\n" + dict + "\nstream\n" + data + "\nendstream\nendobj\n";
}

// One page whose content is `content`, with the simple font F1 (object 4) and any further objects.
QByteArray onePage(const QByteArray &content, const QByteArray &more = {}, const QByteArray &font = {})
{
    // Numbers 1 to 5 are taken here, so objects in `more` should start at 6. A second object with
    // a number already used would replace the first, as the row "a later definition wins" shows.
    // The /Length of the content is exact.
    return "%PDF-1.4\n" + object(1, "<< /Type /Catalog /Pages 2 0 R >>")
           + object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
           + object(3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>")
           + object(4, font.isEmpty() ? QByteArray("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>") : font)
           + stream(5, "<< /Length " + QByteArray::number(content.size()) + " >>", content) + more;
}

QByteArray toUnicodeFont(bool type0)
{
    // Either font names object 6 as its map, and the caller has to supply that object through
    // `more`. The subtype decides how shown bytes are split: two bytes to a code for Type0, one
    // for TrueType.
    return QByteArray(type0 ? "<< /Type /Font /Subtype /Type0 /ToUnicode 6 0 R >>"
                            : "<< /Type /Font /Subtype /TrueType /ToUnicode 6 0 R >>");
}

// The runs of letters and digits: the reader places a space where a run of glyphs moves on the line, so a
// punctuation mark shown apart from its word may stand apart from it, as poppler, which looks at the glyphs'
// positions, does not.
QSet<QString> words(const QString &text)
{
    // Letters of any script count, Cyrillic included, and punctuation splits: "540,00 EUR" gives
    // 540, 00 and EUR. The set forgets order and repetition, so a comparison of two sets says
    // nothing about either.
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]+"));
    QSet<QString> out;
    for (auto it = word.globalMatch(text); it.hasNext();)
        out.insert(it.next().captured());
    return out;
}

QByteArray readFile(const QString &path)
{
    // A file that can't be opened and an empty one both give an empty array, so a caller that
    // depends on the content must check for that. Paths that begin with ":/" are read from the Qt
    // resources built into the test.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// What poppler's reader finds in the file.
QString popplerText(const QString &path)
{
    QProcess p;
    // The last argument, a lone hyphen, sends the text to standard output instead of a file beside
    // the input.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // A failure returns a marker and not an empty string, which could match a reader that found
    // nothing. The marker holds two words, fewer than the five producers() asks for.
    if (!p.waitForFinished(60'000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Qt Test finds the slots through the meta-object and pairs them by name: content_data() fills the
// table, then content() runs once for each row. ownWriter() and officeFiles() have no table and
// run once.
class TestPdfText : public QObject {
    Q_OBJECT

private slots:
    void content_data();
    void content();
    void toUnicode_data();
    void toUnicode();
    void objects_data();
    void objects();
    void pages_data();
    void pages();
    void producers_data();
    void producers();
    void ownWriter();
    void officeFiles();
    void hostile_data();
    void hostile();
    void workBound_data();
    void workBound();
};

void TestPdfText::content_data()
{
    // The name and type of a column must match those in the QFETCH of the test slot, or the fetch
    // fails at run time.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");
    QTest::newRow("two lines") << QByteArray("BT /F1 12 Tf 72 700 Td (Hello) Tj 0 -14 Td (World) Tj ET")
                               << "Hello\nWorld";
    // Numbers in a TJ array are thousandths of the font size, and a negative one widens the gap.
    // Here 50 leaves "Hel" and "lo" joined, while 250 counts as a space between words.
    QTest::newRow("TJ word breaks") << QByteArray("BT /F1 12 Tf [(Hel) -50 (lo) -250 (World)] TJ ET")
                                    << "Hello World";
    // This row and the two after it set a sideways move against the font size, 12. A move of 20
    // gives a space, 5 gives none, and a move back by 30 gives one again.
    QTest::newRow("Td beyond the font size") << QByteArray("BT /F1 12 Tf (A) Tj 20 0 Td (B) Tj ET") << "A B";
    QTest::newRow("Td within the font size") << QByteArray("BT /F1 12 Tf (A) Tj 5 0 Td (B) Tj ET") << "AB";
    QTest::newRow("Td backwards") << QByteArray("BT /F1 12 Tf (A) Tj -30 0 Td (B) Tj ET") << "A B";
    QTest::newRow("Tm") << QByteArray("BT /F1 12 Tf (A) Tj 1 0 0 1 100 700 Tm (B) Tj ET") << "A B";
    // Two line moves in a row leave a single line feed, and the Tm after them adds no space at the
    // start of the new line.
    QTest::newRow("one line feed, no space after it")
        << QByteArray("BT /F1 12 Tf (A) Tj T* T* 1 0 0 1 0 0 Tm (B) Tj ET") << "A\nB";
    // Three escapes in one string: a parenthesis that does not close it, the octal code 351, which
    // is 0xE9 or é, and a backslash before a line end, which joins the two lines.
    QTest::newRow("escapes") << QByteArray("BT /F1 12 Tf (a\\) \\351t\\\nb) Tj ET")
                             << QStringLiteral("a) \u00e9tb");
    QTest::newRow("nested parentheses") << QByteArray("BT (f(x)) Tj ET") << "f(x)";
    // White space between the digits is ignored, leaving 48 69 4. The missing last digit counts as
    // 0, so the codes are 0x48, 0x69 and 0x40: "Hi@".
    QTest::newRow("hex string, odd digits") << QByteArray("BT /F1 9 Tf <48 6 9 4> Tj ET") << "Hi@";
    // This operator moves to the next line before it shows its string, hence the line feed ahead
    // of "two".
    QTest::newRow("apostrophe operator") << QByteArray("BT /F1 9 Tf (one) Tj (two) ' ET") << "one\ntwo";
    // What lies between ID and EI is image data, even where it looks like operators, so "x" must
    // not appear. The line feed separates the two text objects.
    QTest::newRow("inline image skipped")
        << QByteArray("BT /F1 9 Tf (a) Tj ET BI /W 1 ID (x) Tj EI BT (b) Tj ET") << "a\nb";
    QTest::newRow("comment") << QByteArray("BT % (hidden) Tj\n(shown) Tj ET") << "shown";
    QTest::newRow("tabs become spaces") << QByteArray("BT (a\tb) Tj ET") << "a b";
    // F9 is not among the page's resources. Byte 0x80 then becomes U+0080, not the euro sign it
    // stands for in Windows code page 1252.
    QTest::newRow("unknown font reads Latin-1") << QByteArray("BT /F9 9 Tf (\x80z) Tj ET")
                                                << QStringLiteral("\u0080z");
    // The content ends inside the hex string and no operator follows to show it, so only "a" comes
    // out.
    QTest::newRow("unclosed hex string ends") << QByteArray("BT (a) Tj <41") << "a";
    QTest::newRow("stray closing parenthesis") << QByteArray("BT (a) Tj ) (b) Tj ET") << "ab";
}

void TestPdfText::content()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    QCOMPARE(tuvel::pdfText(onePage(content)), text);
}

void TestPdfText::toUnicode_data()
{
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<bool>("type0");
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<QString>("text");
    // Declares codes of two bytes. The rows for Type0 fonts start with it; "simple font keeps one
    // byte per code" writes the same range out to show that a simple font is not changed by it.
    const QByteArray space = "begincodespacerange <0000> <FFFF> endcodespacerange\n";
    QTest::newRow("two-byte code to Cyrillic")
        << space + "1 beginbfchar <0041> <0410> endbfchar" << true << QByteArray("<00410041>") << "АА";
    // The destination rises with the code: 0x20 gives 0x41, 0x21 gives 0x42 and 0x22 gives 0x43,
    // which is "ABC".
    QTest::newRow("range to consecutive letters")
        << space + "1 beginbfrange <0020> <0022> <0041> endbfrange" << true << QByteArray("<002000210022>") << "ABC";
    // An array names one destination for each code in turn. 0x20 takes X and 0x21 takes Y; nothing
    // is left for 0x22, which then shows nothing rather than its raw code.
    QTest::newRow("range to an array, shorter than the range")
        << space + "1 beginbfrange <0020> <0022> [<0058> <0059>] endbfrange" << true
        << QByteArray("<002000210022>") << "XY";
    // Destinations are UTF-16, so a single character needs four hex digits. Two digits make half a
    // unit, and the entry is dropped.
    QTest::newRow("destination of two digits maps to nothing")
        << space + "1 beginbfchar <0041> <41> endbfchar" << true << QByteArray("<0041>") << "";
    // The bytes 00 41 form one code, which maps to B. The last 00 has no partner and is left out.
    QTest::newRow("odd byte of a two-byte font ignored")
        << space + "1 beginbfchar <0041> <0042> endbfchar" << true << QByteArray("<004100>") << "B";
    QTest::newRow("range overrides a single mapping")
        << QByteArray("1 beginbfchar <41> <0058> endbfchar 1 beginbfrange <41> <41> <0059> endbfrange") << false
        << QByteArray("(A)") << "Y";
    // Read as a two-byte code, "AA" would be 0x4141, which has no mapping. Read byte by byte it is
    // 0x41 twice, so the letter appears twice.
    QTest::newRow("simple font keeps one byte per code")
        << QByteArray("begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfchar <41> <0416> endbfchar") << false
        << QByteArray("(AA)") << "ЖЖ";
    // The array has no closing bracket before endbfrange. The entry is discarded whole, so 0x0041
    // does not take the first destination either.
    QTest::newRow("unclosed array is no entry")
        << space + "2 beginbfrange <0041> <0041> [<0042> <0043> <0044> <0045> <0046> endbfrange" << true
        << QByteArray("<0041>") << "";
}

void TestPdfText::toUnicode()
{
    QFETCH(QByteArray, map);
    QFETCH(bool, type0);
    QFETCH(QByteArray, shown);
    QFETCH(QString, text);
    // The map is stored compressed, so these rows also depend on Flate decoding being applied to
    // font maps, not just to page content.
    const QByteArray file =
        onePage("BT /F1 10 Tf " + shown + " Tj ET", stream(6, "<< /Filter /FlateDecode >>", flate(map)),
                toUnicodeFont(type0));
    QCOMPARE(tuvel::pdfText(file), text);
}

void TestPdfText::objects_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    // Each row appends its own object 5, the page's content. The page has no resources and the
    // content selects no font, so these rows test only how objects and streams are found.
    const QByteArray catalog = "%PDF-1.7\n" + object(1, "<< /Type /Catalog /Pages 2 0 R >>")
                               + object(2, "<< /Type /Pages /Kids [3 0 R] >>")
                               + object(3, "<< /Type /Page /Contents 5 0 R >>");
    const QByteArray text = "BT (Seen) Tj ET";

    // A length of 999 runs past the end of the file, so it can't be used and the data is taken up
    // to endstream instead.
    QTest::newRow("wrong length: delimited by endstream")
        << catalog + "5 0 obj\n<< /Length 999 >>\nstream\r\n" + text + "\r\n\r\nendstream\nendobj\n" << "Seen";
    // Object 8 is not defined in this file, so the length can't be looked up and endstream has to
    // mark the end.
    QTest::newRow("indirect length") << catalog + "5 0 obj\n<< /Length 8 0 R >>\nstream\n" + text
                                            + "\nendstream\nendobj\n"
                                     << "Seen";
    // Cutting at the first endstream would give "Se" alone. The exact length carries the reader
    // past it, and inside the content the word is an unknown operator with no effect.
    const QByteArray inside = "BT (Se) Tj\nendstream (en) Tj ET";
    QTest::newRow("exact direct length with endstream inside the data")
        << catalog + "5 0 obj\n<< /Length " + QByteArray::number(inside.size()) + " >>\nstream\n" + inside
               + "\nendstream\nendobj\n"
        << "Seen";
    QTest::newRow("leading zeros in the number") << "%PDF-1.4\n" + object(1, "<< /Type /Catalog /Pages 2 0 R >>")
                                                        + object(2, "<< /Type /Pages /Kids [3 0 R] >>")
                                                        + object(3, "<< /Type /Page /Contents 0005 0 R >>")
                                                        + "0005 0 obj\n<< >>\nstream\n" + text + "\nendstream\nendobj\n"
                                                 << "Seen";
    QTest::newRow("two spaces before obj is no header")
        << catalog + "5 0  obj\n<< >>\nstream\n" + text + "\nendstream\nendobj\n" << "";
    QTest::newRow("no space before the number is no header")
        << catalog + "x5 0 obj\n<< >>\nstream\n" + text + "\nendstream\nendobj\n" << "";
    // A PDF is updated by appending new versions of objects, so the last definition in the file
    // has to be the one used.
    QTest::newRow("a later definition wins")
        << catalog + stream(5, "<< >>", "BT (Old) Tj ET") + stream(5, "<< >>", "BT (New) Tj ET") << "New";
    QTest::newRow("FlateDecode in an array") << catalog + stream(5, "<< /Filter [/FlateDecode] >>", flate(text))
                                             << "Seen";
    // With this predictor the inflated bytes would still be in filtered rows and not be readable
    // content. The reader gives no text for such a stream rather than noise.
    QTest::newRow("predictor not decoded")
        << catalog + stream(5, "<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 5 >> >>", flate(text))
        << "";
    // The data is compressed but not really in ASCII85. A reader that skipped the first filter
    // would find "Seen", so the empty result shows that the whole chain is refused.
    QTest::newRow("ASCII85 chain not decoded")
        << catalog + stream(5, "<< /Filter [/ASCII85Decode /FlateDecode] >>", flate(text)) << "";
    QTest::newRow("two-byte Flate stream not decoded") << catalog + stream(5, "<< /Filter /FlateDecode >>", "xy")
                                                       << "";
    // The text is complete, but endstream never comes, so the stream is not used.
    QTest::newRow("cut inside a stream") << catalog + "5 0 obj\n<< >>\nstream\n" + text << "";
    // The object stream comes later and defines object 5 as an empty dictionary. An object stream
    // can't hold streams, so the "later wins" rule does not apply here and the content stays. The
    // four bytes "5 0 " are its header, hence /First 4.
    QTest::newRow("object stream replaces no stream")
        << catalog + stream(5, "<< >>", text)
               + stream(9, "<< /Type /ObjStm /First 4 /Filter /FlateDecode >>", flate("5 0 <<>>"))
        << "Seen";
    // Object 3 is cut from the ordinary objects, so the page exists only inside the object stream.
    // A /First of 0 leaves no room for the header of number and offset pairs, and no page is
    // found.
    QTest::newRow("object stream with First 0 adds nothing")
        << catalog.left(catalog.indexOf("3 0 obj"))
               + stream(9, "<< /Type /ObjStm /First 0 /Filter /FlateDecode >>",
                        flate("3 0 << /Type /Page /Contents 5 0 R >>"))
               + stream(5, "<< >>", text)
        << "";
    // The page itself is inside the object stream and replaces the page defined outside it.
    QTest::newRow("page of an object stream")
        << QByteArray(catalog).replace("/Contents 5 0 R", "/Contents 7 0 R")
               + stream(9, "<< /Type /ObjStm /First 5 /Filter /FlateDecode >>",
                        flate("3 0  << /Type /Page /Contents 5 0 R >>"))
               + stream(5, "<< >>", text)
        << "Seen";
}

void TestPdfText::objects()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QCOMPARE(tuvel::pdfText(file), text);
}

void TestPdfText::pages_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    const auto content = [](int number, const QByteArray &text) {
        return stream(number, "<< >>", "BT /F1 9 Tf (" + text + ") Tj ET");
    };

    // The order comes from /Kids, so page 7 is read before page 3. Page 8 shows only spaces and
    // adds neither text nor a trailing blank line.
    QTest::newRow("pages in tree order, a blank line between")
        << "%PDF-1.4\n" + object(1, "<< /Type /Catalog /Pages 2 0 R >>")
               + object(2, "<< /Type /Pages /Kids [7 0 R 3 0 R 8 0 R] >>")
               + object(3, "<< /Type /Page /Contents 5 0 R >>") + object(7, "<< /Type /Page /Contents 6 0 R >>")
               + object(8, "<< /Type /Page /Contents 9 0 R >>") + content(5, "second") + content(6, "first")
               + stream(9, "<< >>", "BT (   ) Tj ET")
        << "first\n\nsecond";
    // The walk must end although node 2 is its own child, and must still reach page 3 exactly
    // once.
    QTest::newRow("a node that lists itself")
        << "%PDF-1.4\n" + object(1, "<< /Type /Catalog /Pages 2 0 R >>")
               + object(2, "<< /Type /Pages /Kids [2 0 R 3 0 R] >>") + object(3, "<< /Type /Page /Contents 5 0 R >>")
               + content(5, "once")
        << "once";
    // With no tree to follow, the object number sets the order: page 3 comes before page 8, though
    // 8 stands first in the file.
    QTest::newRow("no catalog: pages by number")
        << "%PDF-1.4\n" + object(8, "<< /Type /Page /Contents 5 0 R >>")
               + object(3, "<< /Type /Page /Contents 6 0 R >>") + content(5, "eight") + content(6, "three")
        << "three\n\neight";
    // The type has to match as a whole name. Comparing only its beginning would take the /Pages
    // node for a page and read its content.
    QTest::newRow("/Pages is no /Page") << "%PDF-1.4\n" + object(2, "<< /Type /Pages /Contents 5 0 R >>")
                                               + content(5, "none")
                                        << "";
    // Stream 6 uses a filter that is not decoded. It is passed over, and the streams on both sides
    // of it are still read.
    QTest::newRow("contents array, one stream does not decode")
        << "%PDF-1.4\n" + object(1, "<< /Type /Catalog /Pages 2 0 R >>") + object(2, "<< /Type /Pages /Kids [3 0 R] >>")
               + object(3, "<< /Type /Page /Contents [5 0 R 6 0 R 7 0 R] >>") + content(5, "a")
               + stream(6, "<< /Filter /LZWDecode >>", "zzzz") + content(7, "c")
        << "a\nc";
    QTest::newRow("contents naming an array object")
        << "%PDF-1.4\n" + object(1, "<< /Type /Catalog /Pages 2 0 R >>") + object(2, "<< /Type /Pages /Kids [3 0 R] >>")
               + object(3, "<< /Type /Page /Contents 6 0 R >>") + object(6, "[5 0 R]") + content(5, "a")
        << "";
    // The signature has to be the very first bytes; a single line feed before it makes the result
    // empty.
    QTest::newRow("bytes before %PDF") << "\n%PDF-1.4\n" + object(3, "<< /Type /Page /Contents 5 0 R >>")
                                              + content(5, "a")
                                       << "";
    // A Cyrillic font inherited from the parent node, and shared by two pages under other names.
    const QByteArray map = "begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <41> <0416> endbfchar";
    // Page 3 has no resources and takes /A from its parent node, while page 7 names the same font
    // object /B in resources of its own. Code 0x41 must give Ж through either name.
    QTest::newRow("inherited and shared fonts")
        << "%PDF-1.4\n" + object(1, "<< /Type /Catalog /Pages 2 0 R >>")
               + object(2, "<< /Type /Pages /Kids [3 0 R 7 0 R] /Resources << /Font << /A 4 0 R >> >> >>")
               + object(3, "<< /Type /Page /Contents 5 0 R >>")
               + object(7, "<< /Type /Page /Resources << /Font << /B 4 0 R >> >> /Contents 8 0 R >>")
               + object(4, "<< /Type /Font /Subtype /TrueType /ToUnicode 6 0 R >>") + stream(6, "<< >>", map)
               + stream(5, "<< >>", "BT /A 9 Tf (A) Tj ET") + stream(8, "<< >>", "BT /B 9 Tf (AA) Tj ET")
        << "Ж\n\nЖЖ";
}

void TestPdfText::pages()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QCOMPARE(tuvel::pdfText(file), text);
}

void TestPdfText::producers_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("read");
    for (const char *name : {"cairo.pdf", "gs.pdf", "qpdf-objstm.pdf", "reportlab-plain.pdf", "incremental.pdf",
                             "libreoffice.pdf"})
        QTest::newRow(name) << QStringLiteral(":/testdata/pdf/") + QLatin1String(name) << true;
    // Its page streams are ASCII85 over Flate, a chain the reader does not decode.
    QTest::newRow("reportlab.pdf") << QStringLiteral(":/testdata/pdf/reportlab.pdf") << false;
}

// The words of files made by other programs are the words poppler reads in them.
void TestPdfText::producers()
{
    QFETCH(QString, file);
    QFETCH(bool, read);
    const QByteArray bytes = readFile(file);
    QVERIFY(!bytes.isEmpty());
    // pdftotext is a separate process and can't open a Qt resource path, so the bytes are copied
    // to a real file. The directory is deleted with `dir`, which therefore has to outlive the call
    // to popplerText().
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("f.pdf"));
    QFile out(copy);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    const QSet<QString> expected = words(popplerText(copy));
    const QSet<QString> got = words(tuvel::fileText(QStringLiteral("f.pdf"), bytes));
    // Without this floor, two empty sets would compare equal and the row would pass with nothing
    // tested. It holds for the unread file too: poppler finds words there and the reader finds
    // none.
    QVERIFY(expected.size() >= 5);
    QCOMPARE(got, read ? expected : QSet<QString>());
}

// A document written as the program writes its PDFs: Qt's text document on a PDF writer.
void TestPdfText::ownWriter()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("own.pdf"));
    {
        // The inner block ends the life of the document and then the writer before the file is
        // read back, so nothing is left open or unwritten.
        QPdfWriter writer(path);
        QTextDocument doc;
        // Makes the layout use the metrics of the PDF writer and not those of the screen.
        doc.documentLayout()->setPaintDevice(&writer);
        doc.setHtml(QStringLiteral("<p>Фактура 0000001205 Мебелна къща Родопи</p><p>Total due 540,00 EUR</p>"));
        doc.print(&writer);
    }
    const QByteArray bytes = readFile(path);
    QCOMPARE(words(tuvel::pdfText(bytes)), words(popplerText(path)));
    // The comparison above would also pass if both readers missed the same words. This makes sure
    // that Cyrillic text really comes through.
    QVERIFY(words(tuvel::pdfText(bytes)).contains(QStringLiteral("Родопи")));
}

void TestPdfText::officeFiles()
{
    // The suffix is in capitals, and the document is read all the same. Its paragraphs are joined
    // by single spaces into one line.
    QCOMPARE(tuvel::fileText(QStringLiteral("Договор.DOCX"), readFile(QStringLiteral(":/testdata/pdf/libreoffice.docx"))),
             QStringLiteral("Протокол за приемане на дълготраен актив Asset acceptance protocol, warehouse Plovdiv "
                            "Подпис на материално отговорното лице"));
    QCOMPARE(tuvel::fileText(QStringLiteral("list.xlsx"), readFile(QStringLiteral(":/testdata/pdf/libreoffice.xlsx"))),
             QStringLiteral("Код Наименование Количество С001 Стол офис Комфорт 12 M-17 Desk lamp 3"));
    // Bytes that are no archive give an empty string. The second case begins with PK, the letters
    // a zip file starts with, so those two letters alone must not be enough.
    QCOMPARE(tuvel::fileText(QStringLiteral("fake.docx"), QByteArray("not a zip")), QString());
    QCOMPARE(tuvel::fileText(QStringLiteral("fake.xlsx"), QByteArray("PK not a zip")), QString());
}

void TestPdfText::hostile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");

    // 200 MB of zeros behind each of forty references: each stream stops at its limit, all together at theirs.
    const QByteArray bomb = flate(QByteArray(200 * 1024 * 1024, ' '));
    QByteArray refs;
    for (int i = 0; i < 40; ++i)
        refs += "6 0 R ";
    QTest::newRow("deflate bomb")
        << "%PDF-1.4\n" + object(1, "<< /Type /Catalog /Pages 2 0 R >>") + object(2, "<< /Type /Pages /Kids [3 0 R] >>")
               + object(3, "<< /Type /Page /Contents [" + refs + "5 0 R] >>")
               + stream(6, "<< /Filter /FlateDecode >>", bomb) + stream(5, "<< >>", "BT (after) Tj ET")
        << "after";

    // Finding the objects has to stay roughly linear in their number. The only page carries an
    // empty stream, so no text is expected.
    QByteArray many = "%PDF-1.4\n";
    for (int i = 1; i <= 1'000'000; ++i)
        many += QByteArray::number(i) + " 0 obj <<>> endobj\n";
    QTest::newRow("a million objects") << many + stream(2'000'000, "<< /Type /Page >>", "") << "";

    QTest::newRow("a stream that never ends")
        << "%PDF-1.4\n" + object(3, "<< /Type /Page /Contents 5 0 R >>") + "5 0 obj << >> stream\n"
               + QByteArray(5'000'000, 'x')
        << "";

    // Object 1 is the catalog and its own page tree, 1 and 2 are children of each other, and the
    // resources of 2 point back to 2. Every one of these loops has to end.
    QTest::newRow("objects that refer to themselves")
        << "%PDF-1.4\n" + object(1, "<< /Type /Catalog /Pages 1 0 R /Kids [1 0 R 2 0 R] >>")
               + object(2, "<< /Type /Pages /Kids [2 0 R 1 0 R] /Resources 2 0 R >>")
        << "";

    // A page 40 levels below the node the catalog names is read, one 41 levels below is not.
    const auto tree = [](int levels) {
        // Objects 101 to 99 + levels form a chain with one child each, ending in the page 100 +
        // levels. For 40 levels the chain is 101 to 139 and the page is 140. `levels` must stay
        // below 100, since object 200 is the page directly under the root.
        QByteArray f = "%PDF-1.4\n" + object(1, "<< /Type /Catalog /Pages 100 0 R >>")
                       + object(100, "<< /Type /Pages /Kids [101 0 R 200 0 R] >>");
        for (int d = 1; d < levels; ++d)
            f += object(100 + d, "<< /Type /Pages /Kids [" + QByteArray::number(101 + d) + " 0 R] >>");
        return f + object(100 + levels, "<< /Type /Page /Contents 5 0 R >>")
               + object(200, "<< /Type /Page /Contents 6 0 R >>") + stream(5, "<< >>", "BT (deep) Tj ET")
               + stream(6, "<< >>", "BT (top) Tj ET");
    };
    QTest::newRow("page 40 levels down") << tree(40) << "deep\n\ntop";
    QTest::newRow("page 41 levels down") << tree(41) << "top";

    // Ranges over the same codes again and again cost no more than the bound of mapped codes.
    QByteArray ranges = "begincodespacerange <0000> <FFFF> endcodespacerange\n";
    // Each range covers 65,536 codes, so 5,000 of them would make 327,680,000 mappings. The first
    // range already settles the row: code 1 gives 0x41 + 1, which is "B".
    for (int i = 0; i < 5000; ++i)
        ranges += "1 beginbfrange <0000> <FFFF> <0041> endbfrange\n";
    QTest::newRow("a map of a billion codes")
        << onePage("BT /F1 10 Tf <0001> Tj ET", stream(6, "<< /Filter /FlateDecode >>", flate(ranges)),
                   "<< /Type /Font /Subtype /Type0 /ToUnicode 6 0 R >>")
        << "B";

    QByteArray unclosed = "begincodespacerange <0000> <FFFF> endcodespacerange\n";
    // Each turn opens two blocks and an array, and the closing words come only after the last
    // turn. A search from every opening to the end of the map would take time that grows with the
    // square of the count.
    for (int i = 0; i < 200'000; ++i)
        unclosed += "beginbfchar beginbfrange <0000> <0001> [";
    unclosed += " endbfrange endbfchar";
    QTest::newRow("blocks and arrays that never close")
        << onePage("BT /F1 10 Tf (x) Tj ET", stream(6, "<< >>", unclosed),
                   "<< /Type /Font /Subtype /TrueType /ToUnicode 6 0 R >>")
        << "";
    // The page alone would give "a", so the empty result comes from the size: the padding by
    // itself is 60 MiB.
    QTest::newRow("too large") << onePage("BT (a) Tj ET") + QByteArray(62'914'560, ' ') << "";
}

void TestPdfText::hostile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QCOMPARE(tuvel::pdfText(file), text);
}

// Pages whose content draws paths by the million, with a word before them.
void TestPdfText::workBound_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("cut");
    const QByteArray word = "BT /F1 12 Tf (Start) Tj ET\n";
    const QByteArray dict = "<< /Filter /FlateDecode >>";
    // All pages share the content object 5, and their own numbers start at 10 to stay clear of the
    // fixed ones. The shared data is stored once and compressed, which keeps the file small while
    // the work grows with each use.
    const auto pages = [&](int count, const QByteArray &contents, const QByteArray &data) {
        QByteArray kids;
        QByteArray objects;
        for (int i = 0; i < count; ++i) {
            kids += QByteArray::number(10 + i) + " 0 R ";
            objects += object(10 + i, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R >> >> "
                                      "/Contents " + contents + " >>");
        }
        return "%PDF-1.4\n" + object(1, "<< /Type /Catalog /Pages 2 0 R >>")
               + object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>")
               + object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>") + objects
               + stream(5, dict, flate(data));
    };
    // Four readings of the stream make 18,000,000 operators. Work has to be counted each time a
    // stream is used, not once for each object.
    QTest::newRow("one stream of 4,500,000 operators named four times")
        << pages(1, "[5 0 R 5 0 R 5 0 R 5 0 R]", word + QByteArray("h\n").repeated(4'500'000)) << true;
    // The comment holds 41,943,040 bytes and next to no operators, so counting operators alone
    // would not limit it.
    QTest::newRow("a comment of 40 MB") << pages(1, "5 0 R", word + '%' + QByteArray(40 << 20, 'x') + '\n') << true;
    // Each line is two numbers and an operator, so a page has 3,000,000 tokens and all eight have
    // 24,000,000. The count must run on from page to page.
    QTest::newRow("eight pages of a million lines each")
        << pages(8, "5 0 R", word + QByteArray("1 1 l\n").repeated(1'000'000)) << true;
    // Numbers by the million and no operator after them (a fuzz input of 9 KB): the bound on content stops them.
    QTest::newRow("a run of 9,000,000 numbers")
        << pages(1, "5 0 R", word + QByteArray("h\n").repeated(1'000'000) + QByteArray("1 ").repeated(9'000'000)) << true;
    // The counterpart to the rows above: ordinary content must not be reported as cut.
    QTest::newRow("two pages of a word") << pages(2, "5 0 R", word) << false;
}

// The reading stops at the bound of one file's work, counted in what it read, and keeps the text found up to
// there; the text counts as cut then.
void TestPdfText::workBound()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, cut);
    // Keeps the rows honest: the cost has to come from what the file unpacks to, not from its size
    // on disk.
    QVERIFY(file.size() < 200'000);
    bool wasCut = false;
    tuvel::PdfWork work;
    const QString text = tuvel::pdfText(file, 2'097'152, &wasCut, &work);
    QVERIFY(text.startsWith(QStringLiteral("Start")));
    QCOMPARE(wasCut, cut);
    QVERIFY2(work.tokens <= tuvel::pdf::MaxTokens, qPrintable(QString::number(work.tokens)));
    QVERIFY2(work.content <= tuvel::pdf::MaxContentBytes, qPrintable(QString::number(work.content)));
    QVERIFY(work.decoded <= tuvel::pdf::MaxContentBytes + 1024);
    // A cut is accepted only if a bound was really reached: the token count exactly at its
    // maximum, or the content within 65,536 bytes of its own. A reader that gave up early would
    // fail here.
    if (cut)
        QVERIFY(work.tokens == tuvel::pdf::MaxTokens || work.content > tuvel::pdf::MaxContentBytes - 65'536);
}

// Provides main() with the application object that the text document and PDF writer need. The
// include after it brings in the meta-object code, which is required because a Q_OBJECT class is
// declared in a .cpp file.
QTEST_MAIN(TestPdfText)

#include "tst_pdftext.moc"
