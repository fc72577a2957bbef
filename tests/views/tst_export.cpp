/*
 * Checks the export of a views::Table to CSV, JSON, XLSX and PDF, mostly by reading the output
 * back. sample() supplies a table full of awkward cells and sampleCells() the texts expected from
 * it, with switches for the differences between formats; parseCsv(), QJsonDocument and XlsxReader
 * turn the bytes back into string lists. Tests of narrower rules build small tables of their own
 * with col() and row(). run() starts outside programs: pdfTexts and pdfOrientation are skipped
 * when the tool they look for is missing, while the XLSX test just leaves out its openpyxl or
 * xmllint part.
 */
#include "testsupport.h"

#include "core/zipfixture.h"

#include "core/xlsxreader.h"
#include "core/zip.h"
#include "views/export.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace tuvel;

namespace {

// Characters that are invisible or easily mistaken in a literal: the no-break space that groups
// thousands, the true minus sign, which is not the ASCII hyphen, and the em space that indents a
// name.
const QString kNbsp = QString(QChar(0x00A0));
const QString kMinus = QString(QChar(0x2212));
const QString kEm = QString(QChar(0x2003));

views::Column col(const QString &title, bool right, qint32 width = 0)
{
    return views::Column{title, width, 1, right};
}

// The kind matters to the exports: "total" makes the XLSX cells of the row bold, while under "row"
// only a cell's own style does.
views::Row row(const QList<views::Cell> &cells, const QString &kind = QStringLiteral("row"))
{
    views::Row r;
    r.cells = cells;
    r.kind = kind;
    return r;
}

// A ledger-like table: amounts in several display forms, texts that need quoting, a balance
// that is no amount, a total row, a row longer and one shorter than the header.
views::Table sample()
{
    views::Table t;
    t.title = QStringLiteral("Оборотна ведомост");
    t.subtitle = QStringLiteral("01.01–31.03.2026 · всички сметки · щракнете сметка за главна книга");
    t.columns = {col(QStringLiteral("Сметка"), false, 90), col(QStringLiteral("Име"), false),
                 col(QStringLiteral("Сума, EUR"), true, 120)};
    // The name holds both a quote and the CSV separator, so its field must be quoted and the inner
    // quotes doubled. 401 stands in a column that is not right-aligned and has to stay text.
    t.rows << row({views::cell(QStringLiteral("401")), views::cell(QStringLiteral("Доставчик \"Алфа\"; ООД")),
                   views::cell(QStringLiteral("1") + kNbsp + QStringLiteral("234,50"))});
    // The amount starts with the true minus sign; the exports have to give a plain hyphen, as in
    // "-1234.50".
    t.rows << row({views::cell(QStringLiteral("411")), views::cell(QStringLiteral("ред 1\nред 2")),
                   views::cell(kMinus + QStringLiteral("1") + kNbsp + QStringLiteral("234,50"))});
    // Two ways for "20" to count as an amount: the first cell by its own "right" style in a
    // left-aligned column, the last by its right-aligned column. Both are expected as 20.00.
    t.rows << row({views::cell(QStringLiteral("20"), QStringLiteral("right")), views::cell(QStringLiteral("a\rb")),
                   views::cell(QStringLiteral("20"))});
    // CSV and JSON keep this balance as text because of its side, while XLSX makes it the number
    // 1234.50.
    t.rows << row({views::cell(QStringLiteral("503")), views::cell(kEm + QStringLiteral("Каса")),
                   views::cell(QStringLiteral("1") + kNbsp + QStringLiteral("234,50 Дт"))});
    // "Сто" is no number, so it stays text even in the amount column. "5,00" lies past the three
    // columns and has no "right" style, so it stays text as well and does not become an amount.
    t.rows << row({views::cell(QString()), views::cell(QStringLiteral("Общо"), QStringLiteral("bold")),
                   views::cell(QStringLiteral("Сто")), views::cell(QStringLiteral("5,00"))},
                  QStringLiteral("total"));
    // The row stops after one cell and must not be padded to three. Its text is a date alone,
    // which XLSX stores as a date cell.
    t.rows << row({views::cell(QStringLiteral("12.03.2026"), QStringLiteral("bold muted"))});
    return t;
}

// Cells of the sample as every export reads them back: amounts in plain form.
QList<QStringList> sampleCells(QChar point, bool csvText)
{
    // Takes its argument by value, so replace() works on a copy. With a comma "1234.50" becomes
    // "1234,50"; with a point it is unchanged.
    auto amount = [point](QString plain) { return plain.replace(u'.', point); };
    // CSV turns no-break spaces into ordinary ones and drops the leading em space. JSON keeps
    // both, and the XLSX test starts from that form and overwrites the cells that differ.
    const QString space = csvText ? QStringLiteral(" ") : kNbsp;
    return {
        {QStringLiteral("401"), QStringLiteral("Доставчик \"Алфа\"; ООД"), amount(QStringLiteral("1234.50"))},
        {QStringLiteral("411"), QStringLiteral("ред 1\nред 2"), amount(QStringLiteral("-1234.50"))},
        {amount(QStringLiteral("20.00")), QStringLiteral("a\rb"), amount(QStringLiteral("20.00"))},
        {QStringLiteral("503"), csvText ? QStringLiteral("Каса") : kEm + QStringLiteral("Каса"),
         QStringLiteral("1") + space + QStringLiteral("234,50 Дт")},
        {QString(), QStringLiteral("Общо"), QStringLiteral("Сто"), QStringLiteral("5,00")},
        {QStringLiteral("12.03.2026")},
    };
}

// RFC 4180 reading with ";" as the separator and CR LF line ends; a lone CR stays in the field.
QList<QStringList> parseCsv(const QString &text)
{
    QList<QStringList> lines;
    QStringList fields;
    QString field;
    // Set from an opening quote to its closing one; meanwhile separators and line ends are part of
    // the field.
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // The doubled quote has to be tested before the single one, or the field would close
            // too early. In "Доставчик ""Алфа""; ООД" each inner pair yields one quote, and the
            // semicolon is still inside the field.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            fields << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            // The pending field is stored even when empty, so a blank line yields a list with one
            // empty string, not an empty list. csvParsesBack relies on that for its third line.
            fields << field;
            lines << fields;
            fields.clear();
            field.clear();
            // Steps over the LF, which would otherwise become the first character of the next
            // line.
            ++i;
        } else {
            field += c;
        }
    }
    // A line is added only at its CR LF, so text after the last line end is dropped. That is why
    // csvParsesBack first checks that the bytes end with one.
    return lines;
}

// Returns what the program wrote to standard output, decoded as UTF-8; its error output is not
// returned. If code is given, it receives the exit code, or -1 when the process crashed.
QString run(const QString &program, const QStringList &args, int *code = nullptr)
{
    QProcess p;
    p.start(program, args);
    // Output and exit code are read only after this wait, which lasts 60 seconds at most.
    p.waitForFinished(60000);
    if (code)
        *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestExport : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests in the order of their declaration. A slot ending in
    // _data is not a test itself: it fills the rows for the slot of the same name without the
    // suffix.
    void fileName_data();
    void fileName();
    void csvParsesBack();
    void csvEmptyTable();
    void csvNeutralisesFormulas_data();
    void csvNeutralisesFormulas();
    void jsonParsesBack();
    void xlsxReadsBack();
    void xlsxSidedBalances();
    void pdfTexts();
    void pdfOrientation_data();
    void pdfOrientation();
    void pdfUnwritablePath();
};

void TestExport::fileName_data()
{
    // The column names and types must match the QFETCH lines of fileName(), which look the values
    // up by name.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("name");
    // Only the date range is taken from the subtitle; the company before it and the text after it
    // are left out.
    QTest::newRow("range") << QStringLiteral("Дневник") << QStringLiteral("Фирма · 01.01–31.03.2026 · x")
                           << QStringLiteral("Дневник 01.01–31.03.2026.csv");
    QTest::newRow("full dates") << QStringLiteral("Дневник") << QStringLiteral("01.01.2025–31.12.2025")
                                << QStringLiteral("Дневник 01.01.2025–31.12.2025.csv");
    // A year alone is not a range, so nothing is added to the title.
    QTest::newRow("no range") << QStringLiteral("Сметки") << QStringLiteral("всички · 2026")
                              << QStringLiteral("Сметки.csv");
    // Removing the slash and the colon leaves two spaces at each place, and a run of spaces has to
    // come out as one.
    QTest::newRow("slash and colon") << QStringLiteral("ДДС / покупки:  март") << QString()
                                     << QStringLiteral("ДДС покупки март.csv");
    // When no character of the title survives, the name is just the extension, without a space or
    // a substitute word.
    QTest::newRow("only forbidden") << QStringLiteral("\\/:*?\"<>|·") << QString() << QStringLiteral(".csv");
}

void TestExport::fileName()
{
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QString, name);
    views::Table t;
    t.title = title;
    t.subtitle = subtitle;
    QCOMPARE(views::exportFileName(t, QStringLiteral("csv")), name);
}

void TestExport::csvParsesBack()
{
    const QByteArray bytes = views::toCsv(sample(), QStringLiteral("Фирма ЕООД"));
    // The UTF-8 byte order mark takes three bytes. mid(3) removes it before decoding, as it would
    // otherwise end up in front of the title.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.endsWith("\r\n"));
    const QString text = QString::fromUtf8(bytes.mid(3));
    QVERIFY(text.contains(QStringLiteral(";\"a\rb\";"))); // a bare CR is quoted, as a line break is
    const QList<QStringList> lines = parseCsv(text);
    // Four lines come before the data: title, company with subtitle, a blank line and the column
    // titles. The six rows of the sample follow, and its quoted line break must not add a line.
    QCOMPARE(lines.size(), 4 + 6);
    QCOMPARE(lines.at(0), QStringList{QStringLiteral("Оборотна ведомост")});
    // The hint at the end of the subtitle is not printed.
    QCOMPARE(lines.at(1), QStringList{QStringLiteral("Фирма ЕООД · 01.01–31.03.2026 · всички сметки")});
    QCOMPARE(lines.at(2), QStringList{QString()});
    QCOMPARE(lines.at(3), (QStringList{QStringLiteral("Сметка"), QStringLiteral("Име"), QStringLiteral("Сума, EUR")}));
    QCOMPARE(lines.mid(4), sampleCells(u',', true));
}

void TestExport::csvEmptyTable()
{
    views::Table t;
    t.title = QStringLiteral("Празна");
    // Here the hint opens the subtitle. Its first two parts disappear, and with an empty company
    // name the second line is " · 2026", with the separator still in front.
    t.subtitle = QStringLiteral("щракнете ред · друга сметка · 2026");
    t.columns = {col(QStringLiteral("А"), false), col(QStringLiteral("Б"), true)};
    QCOMPARE(views::toCsv(t, QString()), QByteArray("\xEF\xBB\xBF") + QStringLiteral("Празна\r\n · 2026\r\n\r\nА;Б\r\n").toUtf8());
}

void TestExport::csvNeutralisesFormulas_data()
{
    // A spreadsheet may run a field as a formula because of its first character, so such a field
    // gets an apostrophe in front. The second column holds the raw field, quoting included.
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("field");
    // The apostrophe goes inside the quotes: the text is prefixed first, then quoted with its
    // inner quotes doubled.
    QTest::newRow("equals") << QStringLiteral("=HYPERLINK(\"http://x\")") << QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\")\"");
    QTest::newRow("plus") << QStringLiteral("+1+cmd|' /C calc'!A0") << QStringLiteral("'+1+cmd|' /C calc'!A0");
    // A leading minus alone does not decide: "-2+3" is no number and gets the apostrophe, while
    // "-5" and "-12,50" below are numbers and stay as they are.
    QTest::newRow("minus with a formula") << QStringLiteral("-2+3") << QStringLiteral("'-2+3");
    QTest::newRow("at") << QStringLiteral("@SUM(A1)") << QStringLiteral("'@SUM(A1)");
    QTest::newRow("tab") << QStringLiteral("\t=1") << QStringLiteral("'\t=1");
    // The CR asks for both the apostrophe and the quotes; the tab above asks for the apostrophe
    // only.
    QTest::newRow("carriage return") << QStringLiteral("\r=1") << QStringLiteral("\"'\r=1\"");
    QTest::newRow("negative number") << QStringLiteral("-5") << QStringLiteral("-5");
    QTest::newRow("negative decimal") << QStringLiteral("-12,50") << QStringLiteral("-12,50");
    QTest::newRow("plain text") << QStringLiteral("Каса") << QStringLiteral("Каса");
}

void TestExport::csvNeutralisesFormulas()
{
    QFETCH(QString, cell);
    QFETCH(QString, field);
    views::Table t;
    t.title = QStringLiteral("Контрагенти");
    // Neither column is right-aligned, so "-5" is handled as text and not expanded to an amount
    // such as "-5,00".
    t.columns = {col(QStringLiteral("Име"), false), col(QStringLiteral("Бележка"), false)};
    t.rows << row({views::cell(QStringLiteral("А")), views::cell(cell)});
    const QString text = QString::fromUtf8(views::toCsv(t, QStringLiteral("Фирма")).mid(3));
    // The raw text is compared, not the result of parseCsv(), because that would hide the quoting.
    // The line end and "А;" in front fix where the field begins.
    QVERIFY2(text.endsWith(QStringLiteral("\r\nА;") + field + QStringLiteral("\r\n")), qPrintable(text));
}

void TestExport::jsonParsesBack()
{
    const QByteArray bytes = views::toJson(sample(), QStringLiteral("Фирма"));
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    // The output is indented, one level being four spaces, and not written on a single line.
    QVERIFY(bytes.contains("\n    \"columns\": ["));
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(bytes, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(root.value(QStringLiteral("title")).toString(), QStringLiteral("Оборотна ведомост"));
    // The company has a key of its own, so unlike in CSV it is not joined to the subtitle.
    QCOMPARE(root.value(QStringLiteral("subtitle")).toString(), QStringLiteral("01.01–31.03.2026 · всички сметки"));
    QCOMPARE(root.value(QStringLiteral("company")).toString(), QStringLiteral("Фирма"));
    QCOMPARE(root.value(QStringLiteral("columns")).toVariant().toStringList(),
             (QStringList{QStringLiteral("Сметка"), QStringLiteral("Име"), QStringLiteral("Сума, EUR")}));
    const QJsonArray rows = root.value(QStringLiteral("rows")).toArray();
    QList<QStringList> cells;
    QStringList kinds;
    for (const QJsonValue &r : rows) {
        // Cells are JSON strings, amounts included. A JSON number would come back here as "1234.5"
        // and fail against the expected "1234.50".
        cells << r.toObject().value(QStringLiteral("cells")).toVariant().toStringList();
        kinds << r.toObject().value(QStringLiteral("kind")).toString();
    }
    QCOMPARE(cells, sampleCells(u'.', false));
    QCOMPARE(kinds.at(4), QStringLiteral("total"));
    QCOMPARE(kinds.at(0), QStringLiteral("row"));
}

void TestExport::xlsxReadsBack()
{
    const QByteArray bytes = views::toXlsx(sample(), QStringLiteral("Фирма"));
    QString error;
    const QList<QStringList> rows = XlsxReader::read(bytes, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(rows.size(), 4 + 6);
    QCOMPARE(rows.at(0).value(0), QStringLiteral("Оборотна ведомост"));
    QCOMPARE(rows.at(1).value(0), QStringLiteral("Фирма · 01.01–31.03.2026 · всички сметки"));
    // Joined before the check, so the blank row passes whether the reader gives no cells or empty
    // ones.
    QVERIFY(rows.at(2).join(QString()).isEmpty());
    // Numbers come back in the reader's shortest form; em spaces are gone, no-break spaces stay.
    QList<QStringList> expected = sampleCells(u'.', false);
    expected[0][2] = QStringLiteral("1234.5");
    expected[1][2] = QStringLiteral("-1234.5");
    expected[2][0] = expected[2][2] = QStringLiteral("20");
    expected[2][1] = QStringLiteral("ab"); // XML cannot hold a CR
    expected[3][1] = QStringLiteral("Каса");
    expected[3][2] = QStringLiteral("1234.5"); // a debit balance: a positive number
    QCOMPARE(rows.mid(4), expected);

    // The reader returns texts only, so styles, cell types and column widths are checked in the
    // sheet's XML.
    const ZipReader zip(bytes);
    QVERIFY(zip.isValid());
    const QString sheet = QString::fromUtf8(zip.file(QStringLiteral("xl/worksheets/sheet1.xml")));
    // Four rows come first, so row 0 of the sample is sheet row 5. Style 2 is the amount format,
    // and the value keeps its two decimals in the XML though the reader shortens it to 1234.5.
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"C5\" s=\"2\"><v>1234.50</v></c>")));
    // The split keeps the four rows above the data in view while the rest scrolls.
    QVERIFY(sheet.contains(QStringLiteral("ySplit=\"4\"")));
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"C8\" s=\"2\"><v>1234.50</v></c>")));
    // Widths: a fixed width over 7, at least 8; 42 for a shared one.
    QVERIFY(sheet.contains(QStringLiteral("<col min=\"1\" max=\"1\" width=\"12.9\"")));
    QVERIFY(sheet.contains(QStringLiteral("<col min=\"2\" max=\"2\" width=\"42.0\"")));
    // Every cell of a total row is bold (the amount too); in a plain row only the "bold" style is.
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"C7\" s=\"2\"><v>20.00</v></c>")));
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"C9\" t=\"inlineStr\" s=\"1\">")));
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"D9\" t=\"inlineStr\" s=\"1\">")));
    // A cell that is a date alone is a date cell: its serial day number in the date format, bold in a bold row.
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"A10\" s=\"5\"><v>%1</v></c>").arg(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 12)))));
    // The account number has no style and is an inline string, so a spreadsheet does not turn 401
    // into a number.
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"A5\" t=\"inlineStr\"><is>")));

    // Other programs' readers: the ZIP test of Python, openpyxl on the cells and xmllint on the sheet.
    if (const std::optional<bool> accepted = ziptest::pythonAccepts(bytes))
        QVERIFY(*accepted);
    // The directory and its files are deleted when dir goes out of scope, so both outside readers
    // have to finish within this test.
    QTemporaryDir dir;
    const QString bookPath = dir.filePath(QStringLiteral("book.xlsx"));
    QFile book(bookPath);
    QVERIFY(book.open(QIODevice::WriteOnly) && book.write(bytes) == bytes.size());
    // Closing writes out what is still buffered; Python opens the file by its path and would
    // otherwise find it incomplete.
    book.close();
    int hasOpenpyxl = -1;
    // Only tries the import: without the module Python exits with a code other than 0, and the
    // cell checks below are left out.
    run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import openpyxl")}, &hasOpenpyxl);
    if (hasOpenpyxl == 0) {
        int read = -1;
        const QString cells = run(QStringLiteral("/usr/bin/python3"),
                                  {QStringLiteral("-c"),
                                   QStringLiteral("import sys, openpyxl\n"
                                                  "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                                  "for ref in ('A10', 'C5'):\n"
                                                  "    c = ws[ref]\n"
                                                  "    print(ref, type(c.value).__name__, c.value, c.number_format)\n"),
                                   bookPath},
                                  &read);
        QCOMPARE(read, 0);
        // The date cell holds just a day number; openpyxl reports a datetime because of the cell's
        // number format, so this line checks value and format together.
        QCOMPARE(cells, QStringLiteral("A10 datetime 2026-03-12 00:00:00 dd.mm.yyyy\nC5 float 1234.5 #,##0.00\n"));
    }
    // xmllint reads a plain XML file, not a ZIP, so the sheet is written out by itself.
    const QString sheetPath = dir.filePath(QStringLiteral("sheet.xml"));
    QFile f(sheetPath);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(sheet.toUtf8()) > 0);
    f.close();
    int code = -1;
    if (!QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()) {
        // With --noout nothing is printed, so the exit code carries the result: 0 means the XML is
        // well formed.
        run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), sheetPath}, &code);
        QCOMPARE(code, 0);
    }
}

// Balances with their side are number cells signed by the side; text that only ends like a side stays text.
void TestExport::xlsxSidedBalances()
{
    views::Table t;
    t.title = QStringLiteral("Сметкоплан");
    t.columns = {col(QStringLiteral("Сметка"), false), col(QStringLiteral("Салдо"), true)};
    // "Кт" turns the sign and "Дт" keeps it: 5 000,00 Кт becomes -5000.00 and 12,30 Дт becomes
    // 12.30. With a minus as well, −7,00 Кт turns twice and gives 7.00.
    t.rows << row({views::cell(QStringLiteral("411")), views::cell(QStringLiteral("5") + kNbsp + QStringLiteral("000,00 Кт"))});
    t.rows << row({views::cell(QStringLiteral("501")), views::cell(QStringLiteral("12,30 Дт"))});
    t.rows << row({views::cell(QStringLiteral("503")), views::cell(kMinus + QStringLiteral("7,00 Кт"))});
    // A side without a number in front is no balance, not even in the right-aligned column.
    t.rows << row({views::cell(QStringLiteral("Кт")), views::cell(QStringLiteral("Кт"))});
    // Two near misses: "5 Кт" has the right form but stands in a left-aligned column, and "3Кт"
    // lacks the space before the side.
    t.rows << row({views::cell(QStringLiteral("5 Кт")), views::cell(QStringLiteral("3Кт"))});
    const QString sheet = QString::fromUtf8(
        ZipReader(views::toXlsx(t, QString())).file(QStringLiteral("xl/worksheets/sheet1.xml")));
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"B5\" s=\"2\"><v>-5000.00</v></c>")));
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"B6\" s=\"2\"><v>12.30</v></c>")));
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"B7\" s=\"2\"><v>7.00</v></c>")));
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"B8\" t=\"inlineStr\">")));
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"A9\" t=\"inlineStr\">")));
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"B9\" t=\"inlineStr\">")));
    // CSV keeps the balance as shown.
    QVERIFY(QString::fromUtf8(views::toCsv(t, QString())).contains(QStringLiteral("5 000,00 Кт")));
}

void TestExport::pdfTexts()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ведомост.pdf"));
    views::Table t = sample();
    // Angle brackets and the ampersand must be printed as typed and not taken for markup. This
    // replaces the sample's name with quotes.
    t.rows[0].cells[1].text = QStringLiteral("Доставчик <Алфа> & син");
    QVERIFY(views::writePdf(t, QStringLiteral("Фирма ЕООД"), path));
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
    // pdfinfo prints the document's properties, so the table title has to be set there and not
    // just drawn on the page.
    QVERIFY(info.contains(QStringLiteral("Оборотна ведомост")));
    QVERIFY(info.contains(QStringLiteral("Orvexa")));
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // The column title is expected in capitals: "Сума, EUR" in the table is printed as "СУМА,
    // EUR".
    for (const QString &expected : {QStringLiteral("Оборотна ведомост"), QStringLiteral("Фирма ЕООД"),
                                    QStringLiteral("СУМА, EUR"), QStringLiteral("Доставчик <Алфа> & син"),
                                    QStringLiteral("Общо"), QStringLiteral("12.03.2026")})
        QVERIFY2(text.contains(expected), qPrintable(expected + u'\n' + text));
    // The cell beyond the last column is not printed; the hint of the subtitle neither.
    QVERIFY(!text.contains(QStringLiteral("5,00")));
    QVERIFY(!text.contains(QStringLiteral("щракнете")));
}

void TestExport::pdfOrientation_data()
{
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<bool>("landscape");
    // Widths of 0 are not summed as 0: five shared columns must count for more than 640 together
    // to turn the page.
    QTest::newRow("five shared") << QList<int>{0, 0, 0, 0, 0} << true;
    // Four columns stay upright even at 1600 in total, so width alone does not turn the page.
    QTest::newRow("four wide") << QList<int>{400, 400, 400, 400} << false;
    // The limit itself is still upright: 5 × 128 = 640. One more, 4 × 128 + 129 = 641, turns the
    // page.
    QTest::newRow("exactly 640") << QList<int>{128, 128, 128, 128, 128} << false;
    QTest::newRow("641 in five") << QList<int>{128, 128, 128, 128, 129} << true;
}

void TestExport::pdfOrientation()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        QSKIP("pdfinfo is not installed");
    QFETCH(QList<int>, widths);
    QFETCH(bool, landscape);
    views::Table t;
    t.title = QStringLiteral("Т");
    // The table gets columns but no rows, so the orientation follows from the columns alone, and a
    // PDF must be written for an empty table too.
    for (int w : widths)
        t.columns << col(QStringLiteral("к"), false, w);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.pdf"));
    QVERIFY(views::writePdf(t, QString(), path));
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    // pdfinfo gives the width first, so the order of the two A4 sides, in points, tells the
    // orientation.
    QVERIFY2(info.contains(landscape ? QStringLiteral("842 x 595 pts (A4)") : QStringLiteral("595 x 842 pts (A4)")),
             qPrintable(info));
}

void TestExport::pdfUnwritablePath()
{
    QTemporaryDir dir;
    // The folder "няма" does not exist in the new directory, and writePdf must not create it: it
    // has to return false and leave no file.
    const QString path = dir.filePath(QStringLiteral("няма/t.pdf"));
    QVERIFY(!views::writePdf(sample(), QString(), path));
    QVERIFY(!QFileInfo::exists(path));
}

// Unlike a guiless main, this one provides the GUI application that Qt needs for fonts, which
// drawing text into a PDF uses.
QTEST_MAIN(TestExport)
#include "tst_export.moc"
