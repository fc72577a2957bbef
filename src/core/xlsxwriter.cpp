/*
 * Builds a one-sheet XLSX workbook in memory as XML text and packs it with ZipWriter. The workbook
 * part, which carries the sheet name, and the worksheet part are made from the data; the rest are
 * constant strings. The parts refer to each other by path, by relationship id and by the position
 * of a cell format, so the constants, sheetXml() and toBytes() must agree. Control runs from
 * save() to toBytes() to sheetXml(), and none of them changes the writer.
 */
#include "xlsxwriter.h"

#include "zip.h"
#include "wholefile.h"

#include <QDate>

namespace tuvel {

namespace {

#define XML_DECL "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
#define NS_MAIN "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
#define NS_PKG_RELS "http://schemas.openxmlformats.org/package/2006/relationships"
#define NS_DOC_RELS "http://schemas.openxmlformats.org/officeDocument/2006/relationships"

// The Override paths repeat the entry names given in toBytes(), with a leading slash, so renaming
// a part means changing both places.
const char ContentTypes[] =
    XML_DECL "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";

const char PackageRels[] =
    XML_DECL "<Relationships xmlns=\"" NS_PKG_RELS "\">"
    "<Relationship Id=\"rId1\" Type=\"" NS_DOC_RELS "/officeDocument\" Target=\"xl/workbook.xml\"/>"
    "</Relationships>";

// Targets are relative to xl/, the folder of the workbook part. rId1 is the id that the sheet
// element in toBytes() refers to.
const char WorkbookRels[] =
    XML_DECL "<Relationships xmlns=\"" NS_PKG_RELS "\">"
    "<Relationship Id=\"rId1\" Type=\"" NS_DOC_RELS "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"" NS_DOC_RELS "/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";

// sheetXml() selects a format by its position in cellXfs, counted from 0: plain, bold, amount,
// bold amount, date, bold date. Inserting or reordering an xf shifts the meaning of the numbers
// written there. Number format 4 is the built-in #,##0.00, while 164 is declared here in numFmts.
const char Styles[] =
    XML_DECL "<styleSheet xmlns=\"" NS_MAIN "\">"
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"dd.mm.yyyy\"/></numFmts>"
    "<fonts count=\"2\">"
    "<font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font>"
    "</fonts>"
    "<fills count=\"2\">"
    "<fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill>"
    "</fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"6\">"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
    "<xf numFmtId=\"4\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"4\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" applyFont=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" applyFont=\"1\"/>"
    "</cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

// Drops the characters XML cannot hold (controls other than TAB and LF, U+FFFE, U+FFFF) and
// escapes the markup characters; the apostrophe stays.
QString xmlEscape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u < 32 && u != 9 && u != 10) || u == 0xFFFE || u == 0xFFFF)
            continue;
        switch (u) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString cleanSheetName(QString name)
{
    // Blanks go in before the cut and the trim, so a name made only of forbidden characters ends
    // up empty and becomes "Sheet1", while "1/2026" becomes "1 2026".
    for (const QChar c : QStringLiteral("[]:*?/\\"))
        name.replace(c, QLatin1Char(' '));
    name = name.left(31).trimmed();
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

} // namespace

QString XlsxWriter::columnName(int index)
{
    QString name;
    // Letters count from 1 with no zero digit, hence the n - 1 in both places. Index 27 starts
    // with n = 28: 27 % 26 = 1 gives B, then n = 27 / 26 = 1 puts A in front, so "AB".
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

QByteArray XlsxWriter::sheetXml() const
{
    QString x = QStringLiteral(XML_DECL "<worksheet xmlns=\"" NS_MAIN "\">");
    // The schema fixes the order sheetViews, cols, sheetData. With frozenRows 1 the split lies
    // after row 1 and the lower pane starts at A2.
    if (frozenRows > 0) {
        x += QStringLiteral("<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"%1\" topLeftCell=\"A%2\" "
                            "activePane=\"bottomLeft\" state=\"frozen\"/></sheetView></sheetViews>")
                 .arg(frozenRows)
                 .arg(frozenRows + 1);
    }
    if (!columnWidths.isEmpty()) {
        x += QLatin1String("<cols>");
        for (int i = 0; i < columnWidths.size(); ++i)
            x += QStringLiteral("<col min=\"%1\" max=\"%1\" width=\"%2\" customWidth=\"1\"/>")
                     .arg(i + 1)
                     .arg(QString::number(columnWidths.at(i), 'f', 1));
        x += QLatin1String("</cols>");
    }
    x += QLatin1String("<sheetData>");
    for (int r = 0; r < rows.size(); ++r) {
        const QString rowNumber = QString::number(r + 1);
        x += QStringLiteral("<row r=\"%1\">").arg(rowNumber);
        const QList<Cell> &row = rows.at(r);
        for (int i = 0; i < row.size(); ++i) {
            const Cell &cell = row.at(i);
            const bool isText = cell.value.typeId() == QMetaType::QString;
            // A skipped cell still uses up its index, so the cells after it keep their columns;
            // the r attribute carries the position.
            if (!cell.value.isValid() || (isText && cell.value.toString().isEmpty()))
                continue;
            const QString ref = columnName(i) + rowNumber;
            const bool isDate = cell.value.typeId() == QMetaType::QDate;
            // A date takes 4 or 5 whatever cell.number says. Otherwise bold and number together
            // give 3, bold alone 1, number alone 2, and neither 0, the default, which needs no s
            // attribute.
            const int format = isDate ? (cell.bold ? 5 : 4)
                               : cell.bold && cell.number ? 3 : cell.bold ? 1 : cell.number ? 2 : 0;
            const QString style = format ? QStringLiteral(" s=\"%1\"").arg(format) : QString();
            if (isDate) {
                // A date is its serial day number (days since 30.12.1899) in the date format.
                const QDate day = cell.value.toDate();
                // A variant can hold a QDate that is itself invalid; such a cell is left out like
                // a null one.
                if (!day.isValid())
                    continue;
                // For 1 January 2026 the serial is 46023.
                x += QStringLiteral("<c r=\"%1\"%2><v>%3</v></c>")
                         .arg(ref, style, QString::number(QDate(1899, 12, 30).daysTo(day)));
            } else if (isText && !cell.number) {
                // The three-argument arg() fills all places in one pass, so a cell text holding %1
                // is not taken for a place marker. xml:space keeps blanks at the ends of the text.
                x += QStringLiteral("<c r=\"%1\" t=\"inlineStr\"%2><is><t xml:space=\"preserve\">%3</t></is></c>")
                         .arg(ref, style, xmlEscape(cell.value.toString()));
            } else {
                // A double is fixed to two decimals with a point in any locale, so 1234.5 is
                // written as 1234.50; an int keeps its own text.
                const QString value = cell.value.typeId() == QMetaType::Double
                                          ? QString::number(cell.value.toDouble(), 'f', 2)
                                          : cell.value.toString();
                // Escaped all the same: a number text holds nothing to escape, anything else stays well-formed.
                x += QStringLiteral("<c r=\"%1\"%2><v>%3</v></c>").arg(ref, style, xmlEscape(value));
            }
        }
        x += QLatin1String("</row>");
    }
    x += QLatin1String("</sheetData></worksheet>");
    return x.toUtf8();
}

QByteArray XlsxWriter::toBytes() const
{
    // The name is cleaned before it is escaped, because a cut to 31 characters afterwards could
    // split an escaped character.
    const QString workbook = QStringLiteral(XML_DECL "<workbook xmlns=\"" NS_MAIN "\" xmlns:r=\"" NS_DOC_RELS "\">"
                                            "<sheets><sheet name=\"%1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                                            "</workbook>")
                                 .arg(xmlEscape(cleanSheetName(sheetName)));
    ZipWriter zip;
    zip.add(QStringLiteral("[Content_Types].xml"), QByteArray(ContentTypes));
    zip.add(QStringLiteral("_rels/.rels"), QByteArray(PackageRels));
    zip.add(QStringLiteral("xl/workbook.xml"), workbook.toUtf8());
    zip.add(QStringLiteral("xl/_rels/workbook.xml.rels"), QByteArray(WorkbookRels));
    zip.add(QStringLiteral("xl/styles.xml"), QByteArray(Styles));
    zip.add(QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml());
    return zip.finish();
}

bool XlsxWriter::save(const QString &path) const
{
    return writeWholeFile(path, toBytes());
}

} // namespace tuvel
