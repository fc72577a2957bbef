/*
 * Tests the .xlsx writer and reader against hand-made and generated workbooks. The helpers wrap
 * XML fragments into zip parts, so the reader also gets layouts that the writer does not produce,
 * while damaged or oversized archives come from the ziptest and hostile helpers. The writer tests
 * compare exact XML and bytes, roundTrip() joins both sides, and the reader tests compare rows of
 * strings together with the error text. A full read that succeeds leaves the error empty, and one
 * that is refused gives no rows. No state passes from one test to another, so they can run in any
 * order.
 */
#include "core/xlsxreader.h"
#include "core/xlsxwriter.h"
#include "core/zip.h"
#include "hostilebooks.h"
#include "zipfixture.h"

#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace tuvel;
using Rows = QList<QStringList>;
using Cell = XlsxWriter::Cell;

namespace {

// These texts repeat the reader's messages word for word, so a changed wording or limit in the
// reader has to be changed here too. readFailures() compares them as a prefix, while readCut() and
// sharedStringsPastTheBound() compare them whole.
const QString NotXlsx = QStringLiteral("Файлът не е .xlsx работна книга.");
const QString NoSheet = QStringLiteral("Работната книга няма четим лист.");
const QString TooManyCells = QStringLiteral("Листът е твърде голям: над 2 000 000 клетки.");
const QString TooMuchText = QStringLiteral("Листът е твърде голям: клетките му имат над 20 000 000 знака текст.");
const QString UnreadableStrings = QStringLiteral("Текстовете на работната книга не могат да бъдат прочетени.");

// Wraps row markup in a complete worksheet. The root's closing tag comes last, which the test of a
// sheet cut inside its root relies on when it chops bytes off the end.
QByteArray sheet(const QByteArray &sheetData)
{
    return "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>"
           + sheetData + "</sheetData></worksheet>";
}

// A workbook of the given parts, without workbook.xml unless one is given.
QByteArray book(const QList<QPair<QString, QByteArray>> &parts)
{
    ZipWriter w;
    for (const auto &[name, bytes] : parts)
        w.add(name, bytes);
    return w.finish();
}

// Builds a workbook with one sheet at the default part name and no workbook.xml, so the reader has
// to fall back to that name. Shared strings and styles are given without their root element, which
// is added here.
QByteArray book(const QByteArray &sheetData, const QByteArray &shared = {}, const QByteArray &styles = {})
{
    QList<QPair<QString, QByteArray>> parts{{QStringLiteral("xl/worksheets/sheet1.xml"), sheet(sheetData)}};
    // An empty argument leaves the part out altogether instead of writing an empty one. The two
    // cases differ for shared strings: a missing part fails only when a cell names a string, and
    // an empty part is refused as unreadable.
    if (!shared.isEmpty())
        parts.append({QStringLiteral("xl/sharedStrings.xml"), "<sst>" + shared + "</sst>"});
    if (!styles.isEmpty())
        parts.append({QStringLiteral("xl/styles.xml"), "<styleSheet>" + styles + "</styleSheet>"});
    return book(parts);
}

// A workbook whose workbook part has the given properties, its sheet read from the default part.
QByteArray bookWith(const QByteArray &workbookPr, const QByteArray &sheetData, const QByteArray &styles)
{
    // The sheets element is empty, so no relationship names a sheet and only the workbook
    // properties, such as date1904, have an effect.
    return book({{QStringLiteral("xl/workbook.xml"), "<workbook>" + workbookPr + "<sheets/></workbook>"},
                 {QStringLiteral("xl/worksheets/sheet1.xml"), sheet(sheetData)},
                 {QStringLiteral("xl/styles.xml"), "<styleSheet>" + styles + "</styleSheet>"}});
}

// Styles whose cell format 1 has the number format `id`, with `code` as its custom code if given.
QByteArray numberFormat(int id, const QByteArray &code = {})
{
    QByteArray s;
    if (!code.isEmpty())
        s += "<numFmts><numFmt numFmtId=\"" + QByteArray::number(id) + "\" formatCode=\"" + code + "\"/></numFmts>";
    // The format under cellStyleXfs is a decoy: cells index cellXfs only. A reader that counted
    // both lists would shift every index by one, and a cell with s="0" would take date format 14
    // instead of the plain format 0.
    s += "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\""
         + QByteArray::number(id) + "\"/></cellXfs>";
    return s;
}

// Returns the name exactly as it stands in the XML, entities included, which is why the expected
// names in sheetName_data() hold &amp; and &quot;.
QString workbookSheetName(const QByteArray &xlsx)
{
    const QByteArray workbook = ZipReader(xlsx).file(QStringLiteral("xl/workbook.xml"));
    // The 6 is the length of name=" so that start is the first character of the value. The first
    // match in the part is taken, which relies on no earlier attribute ending in the same letters.
    const int start = workbook.indexOf("name=\"") + 6;
    return QString::fromUtf8(workbook.mid(start, workbook.indexOf('"', start) - start));
}

bool wellFormed(const QByteArray &xml)
{
    // The loop ends on broken XML too, because a parse error also makes atEnd() true; hasError()
    // then tells the two endings apart.
    QXmlStreamReader x(xml);
    while (!x.atEnd())
        x.readNext();
    return !x.hasError();
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name without the ending, which then runs once for each row and gets its
// columns through QFETCH.
class TestXlsx : public QObject {
    Q_OBJECT

private slots:
    void columnName_data()
    {
        // Indexes count from 0, and the letters are not plain base 26, since there is no zero
        // digit: Z is followed by AA. The rows sit on both sides of each change of length: 25 and
        // 26, then 701 and 702, where 702 = 26 + 26 * 26 is the first name of three letters.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0 << "A";
        QTest::newRow("25") << 25 << "Z";
        QTest::newRow("26") << 26 << "AA";
        QTest::newRow("51") << 51 << "AZ";
        QTest::newRow("52") << 52 << "BA";
        QTest::newRow("701") << 701 << "ZZ";
        QTest::newRow("702") << 702 << "AAA";
        // The last column that a sheet can have, 16384 in all. The reader test with XFD and XFE
        // uses the same edge.
        QTest::newRow("16383") << 16383 << "XFD";
        QTest::newRow("negative") << -1 << "";
    }
    void columnName()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QCOMPARE(XlsxWriter::columnName(index), name);
    }

    void sheetName_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("written");
        // Each forbidden character becomes one space and the ends are trimmed. The colon, the
        // space after it and the bracket give the three spaces in the middle, and the closing
        // bracket leaves a space that is trimmed away.
        QTest::newRow("forbidden characters") << "Q1/2026: [plan]" << "Q1 2026   plan";
        // Names are cut to 31 characters, counted in letters and not in UTF-8 bytes: a Cyrillic
        // letter takes two bytes, and 31 of them are still kept.
        QTest::newRow("40 letters") << QString(40, u'Я') << QString(31, u'Я');
        // Replacing and trimming leave nothing here, so the default name has to be chosen after
        // the cleaning and not only for a name that was empty from the start.
        QTest::newRow("only ? and *") << "?*?" << "Sheet1";
        QTest::newRow("empty") << "" << "Sheet1";
        QTest::newRow("ampersand") << "R&D" << "R&amp;D";
        QTest::newRow("backslash and quote") << "a\\b\"c" << "a b&quot;c";
    }
    void sheetName()
    {
        QFETCH(QString, given);
        QFETCH(QString, written);
        XlsxWriter w;
        w.sheetName = given;
        QCOMPARE(workbookSheetName(w.toBytes()), written);
    }

    void sheetLayout()
    {
        XlsxWriter w;
        // A writer with nothing set leaves out the optional elements instead of writing them
        // empty, yet it still writes sheetData.
        QVERIFY(!w.sheetXml().contains("sheetViews"));
        QVERIFY(!w.sheetXml().contains("<cols>"));
        QVERIFY(w.sheetXml().endsWith("<sheetData></sheetData></worksheet>"));

        // Four frozen rows put the first scrolling cell at A5, one row below the split.
        w.frozenRows = 4;
        w.columnWidths = {42.0, 8};
        // The rows cover the ways a cell can be left out or written: an empty text and a default
        // cell give no element, an empty row still gives its row element, and a number may come as
        // text with the third value set or as a numeric value.
        w.rows = {
            {Cell{QStringLiteral("a")}, Cell{QString()}, Cell{QStringLiteral("c")}},
            {},
            {Cell{QStringLiteral("<x & \"y\" 'z'\r\n\tend\x01")}, Cell{}, Cell{QStringLiteral("Б"), true}},
            {Cell{QStringLiteral("-1234.56"), false, true}, Cell{QStringLiteral("7"), true, true}, Cell{0.5},
             Cell{1234.5, true}, Cell{42}},
        };
        const QByteArray xml = w.sheetXml();
        QVERIFY(wellFormed(xml));
        QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><worksheet "));
        QVERIFY(xml.contains("<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"4\" topLeftCell=\"A5\" "
                             "activePane=\"bottomLeft\" state=\"frozen\"/></sheetView></sheetViews>"
                             "<cols><col min=\"1\" max=\"1\" width=\"42.0\" customWidth=\"1\"/>"
                             "<col min=\"2\" max=\"2\" width=\"8.0\" customWidth=\"1\"/></cols><sheetData>"));
        // B1 is missing because its text is empty, and c still gets the reference C1: references
        // come from the position in the row, not from the count of cells written.
        QVERIFY(xml.contains("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">a</t></is></c>"
                             "<c r=\"C1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">c</t></is></c></row>"
                             "<row r=\"2\"></row>"));
        // The carriage return and the \x01 are dropped, as XML 1.0 does not allow the latter and a
        // parser would turn the former into a newline. Newline and tab stay, and the single quote
        // needs no escaping in element text.
        QVERIFY(xml.contains("<c r=\"A3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                             "&lt;x &amp; &quot;y&quot; 'z'\n\tend</t></is></c>"
                             "<c r=\"C3\" t=\"inlineStr\" s=\"1\"><is><t xml:space=\"preserve\">Б</t></is></c>"));
        // The style index adds up from the two flags: 1 for the second value, 2 for the third, 3
        // for both, and no s attribute for neither. The third flag also turns a text into a
        // numeric v element. Fractional values get two decimals, so 0.5 is written as 0.50, while
        // the integer 42 has none.
        QVERIFY(xml.contains("<row r=\"4\"><c r=\"A4\" s=\"2\"><v>-1234.56</v></c><c r=\"B4\" s=\"3\"><v>7</v></c>"
                             "<c r=\"C4\"><v>0.50</v></c><c r=\"D4\" s=\"1\"><v>1234.50</v></c>"
                             "<c r=\"E4\"><v>42</v></c></row>"));
    }

    // The package holds six stored entries in order, each well-formed XML, and opens in Python.
    void package()
    {
        XlsxWriter w;
        w.sheetName = QStringLiteral("Оборотна ведомост");
        w.rows = {{Cell{QStringLiteral("Сметка"), true}}, {Cell{QStringLiteral("411")}, Cell{12.3, false, true}}};
        const QByteArray bytes = w.toBytes();
        // Writing the same workbook twice gives the same bytes, which the later comparison with
        // the saved file depends on.
        QCOMPARE(w.toBytes(), bytes);
        const QStringList names{"[Content_Types].xml", "_rels/.rels",          "xl/workbook.xml",
                                "xl/_rels/workbook.xml.rels", "xl/styles.xml", "xl/worksheets/sheet1.xml"};
        ZipReader zip(bytes);
        QVERIFY(zip.isValid());
        // Offsets follow the fixed layout of a zip local header: the method is at byte 8, and the
        // name begins at byte 30 with the data right after it.
        qsizetype at = 0; // walking the local headers in order
        for (const QString &name : names) {
            bool ok = false;
            const QByteArray part = zip.file(name, &ok);
            QVERIFY2(ok, qPrintable(name));
            QVERIFY2(wellFormed(part), qPrintable(name));
            QCOMPARE(bytes.mid(at + 8, 2), QByteArray(2, '\0')); // stored
            QCOMPARE(bytes.mid(at + 30, name.size()), name.toUtf8());
            // This step holds only while entries are stored, without an extra field or a trailing
            // descriptor, because only then does the part's size equal its size in the archive.
            // The names are ASCII, so their length in characters is their length in bytes.
            at += 30 + name.size() + part.size();
        }
        QCOMPARE(zip.file(names.last()), w.sheetXml());

        QTemporaryDir dir;
        // The Cyrillic file name checks that saving works with a path outside ASCII.
        const QString path = dir.filePath(QStringLiteral("изход.xlsx"));
        QVERIFY(w.save(path));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), bytes);
        // An empty result means that Python could not be run, which differs from Python refusing
        // the archive. It comes last because QSKIP leaves the test, and the checks above should
        // run on every machine.
        const std::optional<bool> python = ziptest::pythonAccepts(bytes);
        if (!python)
            QSKIP("python3 is not installed");
        QVERIFY(*python);
    }

    void saveFailsWithoutFolder()
    {
        QTemporaryDir dir;
        XlsxWriter w;
        // The folder няма does not exist inside the temporary one. save() does not create it and
        // reports the failure through its return value.
        QVERIFY(!w.save(dir.filePath(QStringLiteral("няма/файл.xlsx"))));
    }

    // What the writer writes, the reader reads back.
    void roundTrip()
    {
        XlsxWriter w;
        w.sheetName = QStringLiteral("Салда");
        w.frozenRows = 1;
        w.columnWidths = {12, 40, 14};
        w.rows = {
            {Cell{QStringLiteral("Дата"), true}, Cell{QStringLiteral("Текст"), true}, Cell{QStringLiteral("Сума"), true}},
            {Cell{QStringLiteral("31.12.2026")}, Cell{QStringLiteral("ООД „Изток“ — \"кавички\" и 'апостроф'")},
             Cell{QStringLiteral("-1234.56"), false, true}},
            {Cell{QStringLiteral("01.01.2027")}, Cell{}, Cell{1234.5, false, true}, Cell{QString()},
             Cell{QStringLiteral("a;b\tc\nd <&>")}},
            {},
            {Cell{}, Cell{0.5}, Cell{QStringLiteral("0")}, Cell{42}, Cell{QStringLiteral("  отстъп  ")}},
        };
        // Differences from the input are deliberate: cells left out come back as empty strings
        // where a later cell follows, the empty fourth row keeps its place, and 1234.50 in the
        // file reads as 1234.5. Spaces at the ends, tabs and newlines inside a text survive.
        const Rows expected{
            {"Дата", "Текст", "Сума"},
            {"31.12.2026", "ООД „Изток“ — \"кавички\" и 'апостроф'", "-1234.56"},
            {"01.01.2027", "", "1234.5", "", "a;b\tc\nd <&>"},
            {},
            {"", "0.5", "0", "42", "  отстъп  "},
        };
        QString error;
        QCOMPARE(XlsxReader::read(w.toBytes(), &error), expected);
        QVERIFY(error.isEmpty());
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("xlsx");
        QTest::addColumn<Rows>("rows");
        // Row numbers are kept by padding: two empty rows stand before row 3, so a row's index in
        // the result is its sheet number less one.
        QTest::newRow("first row is 3") << book("<row r=\"3\"><c r=\"A3\" t=\"str\"><v>x</v></c></row>")
                                        << Rows{{}, {}, {"x"}};
        QTest::newRow("gaps in a row") << book("<row r=\"1\"><c r=\"B1\" t=\"str\"><v>x</v></c>"
                                               "<c r=\"D1\" t=\"str\"><v>y</v></c></row>")
                                       << Rows{{"", "x", "", "y"}};
        // Cells may come out of column order. E2 first widens the row to five cells, and C2 then
        // fills the third one instead of being appended.
        QTest::newRow("earlier column later") << book("<row r=\"1\"/><row r=\"2\"><c r=\"E2\"><v>5</v></c>"
                                                      "<c r=\"C2\"><v>3</v></c></row>")
                                              << Rows{{}, {"", "", "3", "", "5"}};
        // Without r attributes, rows and cells take the next position in document order.
        QTest::newRow("no references") << book("<row><c><v>1</v></c><c><v>2</v></c></row><row><c><v>3</v></c></row>")
                                       << Rows{{"1", "2"}, {"3"}};
        // XFD is column 16384, index 16383. The cell one column further is dropped without an
        // error, and the row must not grow to hold it.
        QStringList wide(16384);
        wide[16383] = QStringLiteral("far");
        QTest::newRow("XFD kept, XFE dropped") << book("<row r=\"1\"><c r=\"XFD1\" t=\"str\"><v>far</v></c>"
                                                       "<c r=\"XFE1\" t=\"str\"><v>too far</v></c></row>")
                                               << Rows{wide};
        QTest::newRow("lower-case reference") << book("<row r=\"1\"><c r=\"b1\"><v>1</v></c></row>")
                                              << Rows{{"", "1"}};
        // The index is trimmed before it is converted, while the spaces inside a string marked as
        // preserved are kept. A string cell with no v element gives an empty text and is not an
        // error.
        QTest::newRow("shared strings") << book("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c>"
                                                "<c r=\"B1\" t=\"s\"><v> 2 </v></c><c r=\"C1\" t=\"s\"><v>0</v></c>"
                                                "<c r=\"D1\" t=\"s\"/></row>",
                                                "<si><t>нула</t></si><si><t xml:space=\"preserve\"> едно </t></si>"
                                                "<si><t>две</t></si>")
                                        << Rows{{" едно ", "две", "нула", ""}};
        // The runs of a rich text are joined, here Gro and ss to Gross. The t inside rPh is a
        // reading aid and not part of the text, so it has to be skipped although it has the same
        // element name.
        QTest::newRow("rich and phonetic runs")
            << book("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><r><t>In</t></r>"
                    "<r><t>line</t></r></is></c></row>",
                    "<si><r><t>Gro</t></r><r><rPr><b/></rPr><t>ss</t></r><rPh sb=\"0\" eb=\"1\"><t>ぐ</t></rPh></si>")
            << Rows{{"Gross", "Inline"}};
        // Formula cells give the stored result from v, not the formula. F1 has no value but still
        // counts as a cell, so the row ends with an empty string.
        QTest::newRow("booleans, texts, errors, formulas")
            << book("<row r=\"1\"><c r=\"A1\" t=\"b\"><v>1</v></c><c r=\"B1\" t=\"b\"><v>true</v></c>"
                    "<c r=\"C1\" t=\"e\"><v>#N/A</v></c><c r=\"D1\" t=\"str\"><f>A1&amp;\"x\"</f><v>1x</v></c>"
                    "<c r=\"E1\"><f>1+1</f><v>2</v></c><c r=\"F1\"/></row>")
            << Rows{{"1", "0", "#N/A", "1x", "2", ""}};
        // Numbers are written out in plain decimal form without an exponent or trailing zeros,
        // 1E+16 as all its 17 digits. A value that is no number, such as abc, passes through as it
        // stands.
        QTest::newRow("numbers")
            << book("<row r=\"1\"><c r=\"A1\"><v>1234.5000</v></c><c r=\"B1\"><v>1e3</v></c><c r=\"C1\"><v>-7</v></c>"
                    "<c r=\"D1\"><v>1E+16</v></c><c r=\"E1\"><v>abc</v></c><c r=\"F1\" t=\"n\"><v> 0.1 </v></c>"
                    "<c r=\"G1\"><v>-0.0000001</v></c><c r=\"H1\"><v>2.675</v></c></row>")
            << Rows{{"1234.5", "1000", "-7", "10000000000000000", "abc", "0.1", "-0", "2.675"}};
        // Day 0 is 30.12.1899, so 61 is 01.03.1900, and the time in 45292.75 is dropped. Values
        // that cannot be shown as a date stay numbers: 0.5 lies before day 1 and 1e300 is far past
        // the calendar. E1 names format 7 of a list of two and is read as unformatted.
        QTest::newRow("built-in date format")
            << book("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45292</v></c><c r=\"B1\" s=\"1\"><v>45292.75</v></c>"
                    "<c r=\"C1\" s=\"1\"><v>0.5</v></c><c r=\"D1\" s=\"0\"><v>45292</v></c>"
                    "<c r=\"E1\" s=\"7\"><v>45292</v></c><c r=\"F1\" s=\"1\"><v>61</v></c>"
                    "<c r=\"G1\" s=\"1\"><v>1e300</v></c></row>",
                    {}, numberFormat(14))
            << Rows{{"01.01.2024", "01.01.2024", "0.5", "45292", "45292", "01.03.1900", QString::number(1e300, 'f', 0)}};
        QTest::newRow("custom [h]:mm is a date")
            << book("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45292</v></c></row>", {}, numberFormat(164, "[h]:mm"))
            << Rows{{"01.01.2024"}};
        QTest::newRow("custom dd.mm.yyyy is a date")
            << book("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>46387</v></c></row>", {}, numberFormat(165, "dd.mm.yyyy"))
            << Rows{{"31.12.2026"}};
        // The percent sign multiplies by 100, so 45292 becomes 4529200.
        QTest::newRow("percent is no date")
            << book("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45292</v></c></row>", {}, numberFormat(164, "0.00%"))
            << Rows{{"4529200"}};
        // A spreadsheet's CSV holds what the cell shows, "20%"; the imports take a rate as the number 20.
        QTest::newRow("percentages as they show")
            << book("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0.2</v></c><c r=\"B1\" s=\"2\"><v>0.075</v></c>"
                    "<c r=\"C1\" s=\"3\"><v>0.07</v></c><c r=\"D1\" s=\"4\"><v>-0.09</v></c>"
                    "<c r=\"E1\" s=\"5\"><v>20</v></c><c r=\"F1\" s=\"6\"><v>20</v></c>"
                    "<c r=\"G1\" s=\"1\"><v>1.5</v></c><c r=\"H1\" s=\"1\" t=\"str\"><v>0.2</v></c>"
                    "<c r=\"I1\" s=\"0\"><v>0.2</v></c></row>",
                    {},
                    "<numFmts><numFmt numFmtId=\"164\" formatCode=\"0.0%\"/>"
                    "<numFmt numFmtId=\"165\" formatCode=\"[Red]0%;\\-0%\"/>"
                    "<numFmt numFmtId=\"166\" formatCode=\"0&quot;%&quot;\"/>"
                    "<numFmt numFmtId=\"167\" formatCode=\"0\\%\"/></numFmts>"
                    "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"9\"/><xf numFmtId=\"10\"/><xf numFmtId=\"164\"/>"
                    "<xf numFmtId=\"165\"/><xf numFmtId=\"166\"/><xf numFmtId=\"167\"/></cellXfs>")
            << Rows{{"20", "7.5", "7", "-9", "20", "20", "150", "0.2", "0.2"}};
        // Serial 44998 is 13.03.2023 counted from 1900 and 14.03.2027 from 1904.
        const QByteArray serials = "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>44998</v></c><c r=\"B1\" s=\"1\"><v>1</v></c>"
                                   "<c r=\"C1\" s=\"1\"><v>2957003</v></c><c r=\"D1\" s=\"1\"><v>2957004</v></c>"
                                   "<c r=\"E1\"><v>44998</v></c></row>";
        // Day 0 is 01.01.1904 here, 1462 days after that of the 1900 system. This moves the last
        // valid serial down to 2957003, which is 31.12.9999; the next one has no four-digit year
        // and stays a number. E1 has no date format, so the date system does not touch it.
        QTest::newRow("1904 date system")
            << bookWith("<workbookPr date1904=\"1\"/>", serials, numberFormat(14))
            << Rows{{"14.03.2027", "02.01.1904", "31.12.9999", "2957004", "44998"}};
        QTest::newRow("1904 date system, true")
            << bookWith("<workbookPr date1904=\"true\" defaultThemeVersion=\"124226\"/>", serials,
                        numberFormat(165, "dd.mm.yyyy"))
            << Rows{{"14.03.2027", "02.01.1904", "31.12.9999", "2957004", "44998"}};
        QTest::newRow("1900 date system")
            << bookWith("<workbookPr date1904=\"0\"/>", serials, numberFormat(14))
            << Rows{{"13.03.2023", "31.12.1899", "30.12.9995", "31.12.9995", "44998"}};
        // Letters inside quotes are literal text, so this m does not count as a month or minute.
        QTest::newRow("quoted m is no date")
            << book("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45292</v></c></row>", {},
                    numberFormat(164, "#,##0 &quot;m&quot;"))
            << Rows{{"45292"}};
        // One long custom code named by 20,000 cell formats (a fuzz input of a few hundred bytes named it so):
        // read once, not once for each format.
        QByteArray manyFormats = "<numFmts><numFmt numFmtId=\"200\" formatCode=\"dd.mm.yyyy"
                                 + QByteArray("&quot;x&quot;").repeated(20'000) + "\"/></numFmts><cellXfs>";
        // Formats 0 to 19999 share the long code and format 20000 is plain. The two cells name
        // 19999 and 20000, so the test also shows that the list is kept to its end. Scanning the
        // 60,000 characters again for each format would mean over a billion steps.
        manyFormats += QByteArray("<xf numFmtId=\"200\"/>").repeated(20'000) + "<xf numFmtId=\"0\"/></cellXfs>";
        QTest::newRow("one long date code named by many formats")
            << book("<row r=\"1\"><c r=\"A1\" s=\"19999\"><v>46387</v></c><c r=\"B1\" s=\"20000\"><v>46387</v></c>"
                    "</row>",
                    {}, manyFormats)
            << Rows{{"31.12.2026", "46387"}};
        QTest::newRow("empty sheet") << book("") << Rows{};
        // Column ALL is 1 * 676 + 12 * 26 + 12 = 1000, so 2000 rows make exactly 2,000,000 cells.
        // The limit itself is allowed, and ALL2001 in readFailures_data() is refused.
        QTest::newRow("dimension of just the largest sheet")
            << book({{"xl/worksheets/sheet1.xml", "<worksheet><dimension ref=\"A1:ALL2000\"/><sheetData><row r=\"1\">"
                                                  "<c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>"}})
            << Rows{{"1"}};
    }
    void read()
    {
        QFETCH(QByteArray, xlsx);
        QFETCH(Rows, rows);
        QString error;
        QCOMPARE(XlsxReader::read(xlsx, &error), rows);
        // Checked apart from the rows, since an empty sheet and a refused one both give no rows.
        QCOMPARE(error, QString());
    }

    void sheetPart_data()
    {
        QTest::addColumn<QByteArray>("xlsx");
        // The first sheet carries a plain id next to r:id, and only the latter names the
        // relationship. Taking rId9, or the second sheet's rId1, would lead to sheet1.xml, whose
        // cell says wrong where both sheets are present.
        const QByteArray workbook =
            "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
            "<sheet name=\"Data\" sheetId=\"2\" id=\"rId9\" r:id=\"rId7\"/><sheet name=\"Other\" r:id=\"rId1\"/>"
            "</sheets></workbook>";
        const auto rels = [](const QByteArray &target) {
            return "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
                   "<Relationship Id=\"rId7\" Target=\""
                   + target + "\"/></Relationships>";
        };
        const QByteArray right = sheet("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>right</v></c></row>");
        const QByteArray wrong = sheet("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>wrong</v></c></row>");
        QTest::newRow("relative target") << book({{"xl/workbook.xml", workbook},
                                                  {"xl/_rels/workbook.xml.rels", rels("worksheets/data.xml")},
                                                  {"xl/worksheets/data.xml", right},
                                                  {"xl/worksheets/sheet1.xml", wrong}});
        // A target with a leading slash counts from the root of the package, one without it from
        // the xl folder of the workbook part. Both must reach the same sheet.
        QTest::newRow("absolute target") << book({{"xl/workbook.xml", workbook},
                                                  {"xl/_rels/workbook.xml.rels", rels("/xl/worksheets/data.xml")},
                                                  {"xl/worksheets/data.xml", right},
                                                  {"xl/worksheets/sheet1.xml", wrong}});
        QTest::newRow("no workbook part") << book({{"xl/worksheets/sheet1.xml", right}});
        // With no relationship for rId7 the reader falls back to the default part. A relationship
        // that exists but points to a missing part does not fall back; see readFailures_data().
        QTest::newRow("no matching relationship")
            << book({{"xl/workbook.xml", workbook},
                     {"xl/_rels/workbook.xml.rels", "<Relationships/>"},
                     {"xl/worksheets/sheet1.xml", right}});
        QTest::newRow("deflated parts") << ziptest::archive(
            {ziptest::deflatedEntry("xl/workbook.xml", workbook),
             ziptest::deflatedEntry("xl/_rels/workbook.xml.rels", rels("worksheets/data.xml")),
             ziptest::deflatedEntry("xl/worksheets/data.xml", right)});
    }
    void sheetPart()
    {
        QFETCH(QByteArray, xlsx);
        QCOMPARE(XlsxReader::read(xlsx), (Rows{{"right"}}));
    }

    void readFailures_data()
    {
        QTest::addColumn<QByteArray>("xlsx");
        QTest::addColumn<QString>("error");
        const QByteArray good = book("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
        QTest::newRow("text file") << QByteArray("Сметка;Име\n411;Клиенти\n") << NotXlsx;
        QByteArray damaged = good;
        // PK\x01\x02 opens a central directory record. Changing its third byte breaks the
        // directory while the local headers and the data stay whole.
        damaged[good.indexOf("PK\x01\x02") + 2] = 'X';
        QTest::newRow("damaged directory") << damaged << NotXlsx;
        // One entry name that climbs out with .. makes the reader refuse the whole archive, even
        // though a part with the default sheet name is there.
        QTest::newRow("path out of the folder")
            << ziptest::archive({ziptest::stored("../x", "1"), ziptest::stored("xl/worksheets/sheet1.xml", good)})
            << NotXlsx;
        QTest::newRow("no sheet") << book({{"xl/styles.xml", "<styleSheet/>"}}) << NoSheet;
        // sheet1.xml is present, but the relationship was found and leads elsewhere, so the reader
        // must report no sheet instead of quietly reading another one.
        QTest::newRow("relationship to a missing part")
            << book({{"xl/workbook.xml", "<workbook><sheets><sheet r:id=\"rId1\" xmlns:r=\"urn:r\"/></sheets></workbook>"},
                     {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Target=\"x.xml\"/></Relationships>"},
                     {"xl/worksheets/sheet1.xml", sheet("")}})
            << NoSheet;
        const QByteArray bomb = ziptest::runOf(' ', 4000);
        // The same compressed bytes are used with two false sizes: 0xF0000000 claims about 4 GB,
        // and 100 is less than the data expands to. Both have to end as an unreadable sheet,
        // without the claim deciding how much memory is taken.
        QTest::newRow("sheet claims gigabytes")
            << ziptest::archive({{"xl/worksheets/sheet1.xml", bomb, 8, 0, quint32(bomb.size()), 0xF0000000u}}) << NoSheet;
        QTest::newRow("sheet expands past its claim")
            << ziptest::archive({{"xl/worksheets/sheet1.xml", bomb, 8, 0, quint32(bomb.size()), 100}}) << NoSheet;
        // The 12 bytes chopped off are exactly the closing worksheet tag, so all the rows are
        // complete and only the end is missing. The expected text stops at the colon because the
        // parser's own words follow it.
        QTest::newRow("sheet cut inside its root")
            << book({{"xl/worksheets/sheet1.xml", sheet("<row r=\"1\"></row>").chopped(12)}})
            << QStringLiteral("Листът не може да бъде прочетен: ");
        QTest::newRow("t holding elements")
            << book("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a<b/></t></is></c></row>")
            << QStringLiteral("Листът не може да бъде прочетен: ");
        // Each row has a single cell, but at column XFD it is padded to 16,384. So 306 elements
        // make 5,013,504 cells, and the limit has to count padded cells, not elements.
        QByteArray far;
        for (int r = 1; r <= 306; ++r)
            far += "<row><c r=\"XFD1\"/></row>";
        QTest::newRow("too many cells") << book(far) << TooManyCells;
        QTest::newRow("dimension past the limit")
            << book({{"xl/worksheets/sheet1.xml", "<worksheet><dimension ref=\"A1:ALL2001\"/><sheetData><row r=\"1\">"
                                                  "<c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>"}})
            << TooManyCells;
        QTest::newRow("5,000,000 empty cells") << hostile::emptyCellsBook() << TooManyCells;
        // One cell more than the limit. The prefix x is not declared, yet the expected answer is
        // the size limit and not a parse error.
        QTest::newRow("prefixed cells") << book("<x:row>" + QByteArray("<x:c/>").repeated(2'000'001) + "</x:row>")
                                        << TooManyCells;
        // The text is counted for each cell that names the string, not once for the string, so a
        // small file can still pass 20,000,000 characters.
        QTest::newRow("one string named by 16,000 cells") << hostile::sharedStringBook() << TooMuchText;

        // A journal row 13.03.2023;ПЛ;Иван Петров;0.2 whose strings are gone would read as 13.03.2023;;;0.2.
        const QByteArray journalRow = sheet("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>44998</v></c>"
                                            "<c r=\"B1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>1</v></c>"
                                            "<c r=\"D1\"><v>0.2</v></c></row>");
        const QByteArray strings = "<sst><si><t>ПЛ</t></si><si><t>Иван Петров</t></si></sst>";
        const QByteArray styles = "<styleSheet>" + numberFormat(14) + "</styleSheet>";
        // Takes the shared strings as a raw entry so that a row can damage that part alone; the
        // sheet and the styles stay good, and any refusal comes from the strings.
        const auto journal = [&](const ziptest::RawEntry &shared) {
            return ziptest::archive({ziptest::stored("xl/worksheets/sheet1.xml", journalRow),
                                     ziptest::stored("xl/styles.xml", styles), shared});
        };
        // The message gives the reference in upper case although the file has b1. A1 is readable,
        // but one cell with a missing string refuses the whole sheet.
        QTest::newRow("no shared strings part")
            << book("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"b1\" t=\"s\"><v>0</v></c></row>")
            << QStringLiteral("Клетка B1 сочи текст, който работната книга няма.");
        QTest::newRow("string past the list")
            << book("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>1</v></c></row>",
                    "<si><t>един</t></si>")
            << QStringLiteral("Клетка C1 сочи текст, който работната книга няма.");
        // The cell has no reference, so the message speaks of a cell of the sheet in general.
        QTest::newRow("string index not a number")
            << book("<row><c t=\"s\"><v>x</v></c></row>", "<si><t>един</t></si>")
            << QStringLiteral("Клетка на листа сочи текст, който работната книга няма.");
        QTest::newRow("negative string index")
            << book("<row><c r=\"A1\" t=\"s\"><v>-1</v></c></row>", "<si><t>един</t></si>")
            << QStringLiteral("Клетка A1 сочи текст, който работната книга няма.");
        // Flipping one bit of the checksum leaves the strings themselves readable. They are
        // refused all the same, since data that fails its checksum may hold altered text.
        ziptest::RawEntry badCrc = ziptest::stored("xl/sharedStrings.xml", strings);
        badCrc.crc ^= 1;
        QTest::newRow("shared strings fail their checksum") << journal(badCrc) << UnreadableStrings;
        ziptest::RawEntry bzip2 = ziptest::stored("xl/sharedStrings.xml", strings);
        // Method 12 is bzip2 in the zip format; the data itself stays stored and only the label
        // changes.
        bzip2.method = 12;
        QTest::newRow("shared strings of another method") << journal(bzip2) << UnreadableStrings;
        QTest::newRow("shared strings claim gigabytes")
            << journal({"xl/sharedStrings.xml", bomb, 8, 0, quint32(bomb.size()), 0xF0000000u}) << UnreadableStrings;
        // Chopping 6 bytes removes the closing sst tag, and a third string with an element inside
        // its t follows. Strings 0 and 1, the only ones the sheet names, come before the damage,
        // yet the part is refused as a whole.
        QTest::newRow("shared strings damaged after the named ones")
            << journal(ziptest::stored("xl/sharedStrings.xml", strings.chopped(6) + "<si><t>три<x/></t></si></sst>"))
            << UnreadableStrings;
        QTest::newRow("shared strings part empty") << journal(ziptest::stored("xl/sharedStrings.xml", {}))
                                                   << UnreadableStrings;
    }
    void readFailures()
    {
        QFETCH(QByteArray, xlsx);
        QFETCH(QString, error);
        QString got;
        // A failure gives no rows at all, so a caller cannot take part of a sheet for the whole.
        QCOMPARE(XlsxReader::read(xlsx, &got), Rows{});
        QVERIFY2(got.startsWith(error) && got.size() >= error.size(), qPrintable(got));
    }

    // Taking the text only to a bound cuts the cell that passes it and stops there; a sheet of too many cells
    // gives nothing, and both say so.
    void readCut()
    {
        bool cut = false;
        QString error;
        // The first two cells take 1,000,000 characters each, which leaves 97,152 of the 2,097,152
        // for the third. The row ends there, with no empty cells for those that follow. A cut for
        // text sets the flag and is not an error.
        const Rows rows = XlsxReader::readCut(hostile::sharedStringBook(), 2'097'152, &cut, &error);
        QVERIFY(cut);
        QCOMPARE(error, QString());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().size(), 3);
        QCOMPARE(rows.first().at(0), QString(1'000'000, QLatin1Char('a')));
        QCOMPARE(rows.first().at(2), QString(97'152, QLatin1Char('a')));

        // The flag is reset before the call so that a true value can only come from that call.
        cut = false;
        QCOMPARE(XlsxReader::readCut(hostile::emptyCellsBook(), 2'097'152, &cut, &error), Rows{});
        QVERIFY(cut);
        QCOMPARE(error, TooManyCells);

        cut = false;
        const QByteArray small = book("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>abc</v></c></row>");
        // A text that fits the bound exactly is not cut: abc with 3 keeps all of it, and with 2 it
        // becomes ab and sets the flag.
        QCOMPARE(XlsxReader::readCut(small, 3, &cut), (Rows{{"abc"}}));
        QVERIFY(!cut);
        QCOMPARE(XlsxReader::readCut(small, 2, &cut), (Rows{{"ab"}}));
        QVERIFY(cut);

        // Shared strings taken only in part end inside their markup, which is no damage.
        const QByteArray strings = "<sst>" + QByteArray("<si><t>b</t></si>").repeated(300'000) + "</sst>";
        const QByteArray firstString = sheet("<row><c t=\"s\"><v>0</v></c></row>");
        const QByteArray manyStrings = ziptest::archive({ziptest::deflatedEntry("xl/worksheets/sheet1.xml", firstString),
                                                         ziptest::deflatedEntry("xl/sharedStrings.xml", strings)});
        cut = false;
        error.clear();
        QCOMPARE(XlsxReader::readCut(manyStrings, 100'000, &cut, &error), (Rows{{"b"}}));
        QCOMPARE(error, QString());
    }

    // Shared strings past the text bound are not kept: a cell naming one is refused, one naming a kept one is not.
    void sharedStringsPastTheBound_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("error");
        QTest::newRow("first, whole") << 0 << QString();
        // The list holds 21 strings of 1,000,000 characters, so index 20 is the one that passes
        // the limit of 20,000,000.
        QTest::newRow("last, past the bound") << 20 << TooMuchText;
    }
    void sharedStringsPastTheBound()
    {
        QFETCH(int, index);
        QFETCH(QString, error);
        const QByteArray shared = "<sst>" + ("<si><t>" + QByteArray(1'000'000, 'b') + "</t></si>").repeated(21) + "</sst>";
        const QByteArray xlsx = ziptest::archive(
            {ziptest::deflatedEntry("xl/worksheets/sheet1.xml",
                                    sheet("<row><c t=\"s\"><v>" + QByteArray::number(index) + "</v></c></row>")),
             ziptest::deflatedEntry("xl/sharedStrings.xml", shared)});
        QString got;
        // The sheet has a single cell, so what decides is how much text the shared list holds. The
        // refusal must say that there is too much text, not that the string is missing from the
        // workbook.
        const Rows rows = XlsxReader::read(xlsx, &got);
        QCOMPARE(got, error);
        QCOMPARE(rows.size(), error.isEmpty() ? 1 : 0);
    }

    // Broken styles are passed over quietly.
    void brokenSideParts()
    {
        // The second xf is not closed, which breaks the XML at the end tag of cellXfs. The formats
        // read up to there stay in use, so s="1" is still a date, while s="2" finds no format and
        // leaves 45292 as a number.
        const QByteArray xlsx = book("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                                     "<c r=\"C1\" s=\"1\"><v>45292</v></c><c r=\"D1\" s=\"2\"><v>45292</v></c></row>",
                                     "<si><t>един</t></si><si><t>два</t></si>",
                                     "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"></cellXfs><xf numFmtId=\"14\"/>");
        QString error;
        QCOMPARE(XlsxReader::read(xlsx, &error), (Rows{{"един", "два", "01.01.2024", "45292"}}));
        QVERIFY(error.isEmpty());
    }

    void toCsv()
    {
        // Rows are joined by a newline with none after the last, so the newline at the end here
        // comes from the empty second row. A line break inside a cell becomes a space, which keeps
        // one row on one line.
        QCOMPARE(XlsxReader::toCsv({{"a;b", "c\nd"}, {}}), QStringLiteral("\"a;b\";c d\n"));
        // A field with a separator or a quote is put in quotes and its inner quotes are doubled,
        // so 5" becomes "5""".
        QCOMPARE(XlsxReader::toCsv({{"\"Алфа\" ООД", "5\""}}), QStringLiteral("\"\"\"Алфа\"\" ООД\";\"5\"\"\""));
        // The pair \r\n becomes one space, not two, and the empty middle cell keeps its
        // separators.
        QCOMPARE(XlsxReader::toCsv({{"411", "", "Клиенти\r\n"}, {"x"}}), QStringLiteral("411;;Клиенти \nx"));
        QCOMPARE(XlsxReader::toCsv({}), QString());
    }
};

// Starts the tests without a GUI application, so no display is needed. The moc file is included
// below because a class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestXlsx)
#include "tst_xlsx.moc"
