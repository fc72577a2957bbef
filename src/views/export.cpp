/*
 * Turns one view table into CSV, JSON, XLSX or an A4 PDF. The data formats walk the rows cell by
 * cell and share amountOf, so they agree on which cells are plain amounts; XLSX goes further and
 * also recognises sided balances and dates. The PDF goes through HTML: tableHtml builds the page
 * and chooses the orientation, printHtml lays it out and paints it on a writer supplied by the
 * whole-file helpers. The table is only read, and what one call works out is not kept for the
 * next.
 */
#include "views/export.h"

#include "core/datetext.h"
#include "core/money.h"
#include "core/safetext.h"
#include "core/wholefile.h"
#include "core/xlsxwriter.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>

#include <optional>

namespace tuvel::views {

namespace {

// Subtitles are split and joined on this exact text, spaces included, so a subtitle built with a
// bare dot would count as one part.
const QString kDot = QStringLiteral(" \u00B7 ");

// The subtitle without the on-screen hints.
QString printedSubtitle(const Table &table)
{
    // Works on whole parts: "A · щракнете ред · B" comes out as "A · B", with no doubled separator
    // where the hint stood.
    QStringList kept;
    for (const QString &part : table.subtitle.split(kDot)) {
        if (part.startsWith(QStringLiteral("щракнете")) || part.startsWith(QStringLiteral("друга сметка")))
            continue;
        kept << part;
    }
    return kept.join(kDot);
}

bool alignedRight(const Table &table, const Cell &c, qsizetype column)
{
    // Either the column or the cell's own style can ask for right alignment. The size check
    // matters because a row may hold more cells than the table has columns.
    return (column < table.columns.size() && table.columns.at(column).right) || c.style.contains(QStringLiteral("right"));
}

std::optional<Money> amountOf(const Table &table, const Cell &c, qsizetype column)
{
    // Right alignment is what marks a figure here: a left-aligned "2024" stays text. The empty
    // check has to come before front(), which needs at least one character.
    if (!alignedRight(table, c, column) || c.text.isEmpty())
        return std::nullopt;
    const QChar first = c.text.front();
    // Both the ASCII hyphen and the minus sign U+2212 may open a negative amount. A dash standing
    // for "no value", or any word, is turned away before parsing.
    if (!(first.isDigit() || first == u'-' || first == QChar(0x2212)))
        return std::nullopt;
    return Money::parse(c.text);
}

// A balance shown with its side, "5 000,00 Кт": the amount with the debit side positive and the credit side
// negative, so that a spreadsheet can sum it.
std::optional<Money> sidedAmountOf(const Table &table, const Cell &c, qsizetype column)
{
    if (!alignedRight(table, c, column))
        return std::nullopt;
    // The last two letters decide the side; a cell without one of them is no sided balance.
    const QString text = c.text.trimmed();
    const bool debit = text.endsWith(QStringLiteral("Дт"));
    if (!debit && !text.endsWith(QStringLiteral("Кт")))
        return std::nullopt;
    const QString figure = text.chopped(2);
    // A space must stand between the figure and its side, so "5 000,00Кт" is refused. The empty
    // check covers a cell that holds the side alone, where back() would have nothing to read.
    if (figure.isEmpty() || !figure.back().isSpace())
        return std::nullopt;
    // The copy keeps the cell's style, so amountOf passes its alignment test again while it sees
    // just the figure.
    Cell plain = c;
    plain.text = figure.trimmed();
    const std::optional<Money> amount = amountOf(table, plain, column);
    if (!amount)
        return std::nullopt;
    // "5 000,00 Кт" becomes -5000.00 and "5 000,00 Дт" stays 5000.00. A negative figure on the
    // credit side turns positive.
    return debit ? *amount : Money{-amount->cents};
}

QString csvField(QString text)
{
    // Em spaces and no-break spaces are display spacing: the first are dropped, the second become
    // plain spaces. Quoting comes last so that it covers whatever spreadsheetText returned.
    text.remove(QChar(0x2003));
    text.replace(QChar(0x00A0), u' ');
    text = safetext::spreadsheetText(text);
    if (text.contains(u';') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r')) {
        // Inner quotes are doubled before the outer pair is added, otherwise the outer pair would
        // be doubled too. The field a;"b" is written as "a;""b""".
        text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        text = u'"' + text + u'"';
    }
    return text;
}

QString subtitleLine(const Table &table, const QString &company)
{
    // CSV and XLSX use this joined line; JSON keeps the company and the subtitle as separate
    // values.
    return company + kDot + printedSubtitle(table);
}

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// A cell that holds a date alone, as `dateText` writes it, as that date; any other text gives an invalid date.
QDate dateOf(const QString &text)
{
    // The length test also makes positions 2 and 5 valid to read.
    if (text.size() != 10 || text.at(2) != QLatin1Char('.') || text.at(5) != QLatin1Char('.'))
        return {};
    const QDate day = fromDateText(text);
    // Writing the parsed date back must give the same text, so a string the parser reads more
    // loosely than dateText writes stays text.
    return dateText(day) == text ? day : QDate();
}

} // namespace

QString exportFileName(const Table &table, const QString &extension)
{
    // Matches "01.01–31.03.2025" as well as "01.01.2025–31.03.2025": the first year is optional,
    // the dash is an en dash. The first match in the subtitle is the one used.
    static const QRegularExpression range(QStringLiteral("\\d{2}\\.\\d{2}(\\.\\d{4})?\u2013\\d{2}\\.\\d{2}\\.\\d{4}"));
    QString name = table.title;
    const QRegularExpressionMatch m = range.match(table.subtitle);
    if (m.hasMatch())
        name += u' ' + m.captured(0);
    // Characters that Windows refuses in file names, and the middle dot, turn into spaces rather
    // than vanish, so "A/B" becomes "A B" and not "AB". simplified() then closes up runs of
    // spaces.
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|\u00B7");
    for (QChar &ch : name) {
        if (forbidden.contains(ch))
            ch = u' ';
    }
    return name.simplified() + u'.' + extension;
}

QByteArray toCsv(const Table &table, const QString &company)
{
    QStringList lines;
    // Title, subtitle and an empty line come before the header, which is therefore the fourth
    // line.
    lines << csvField(table.title) << csvField(subtitleLine(table, company)) << QString();
    QStringList header;
    for (const Column &col : table.columns)
        header << csvField(col.title);
    lines << header.join(u';');
    for (const Row &row : table.rows) {
        QStringList fields;
        for (qsizetype i = 0; i < row.cells.size(); ++i) {
            const Cell &c = row.cells.at(i);
            // An amount skips csvField: its plain form has digits, a sign and a decimal mark, so
            // after the point becomes a comma there is nothing to quote.
            if (const auto amount = amountOf(table, c, i))
                fields << amount->toPlainString().replace(u'.', u',');
            else
                fields << csvField(c.text);
        }
        lines << fields.join(u';');
    }
    // join() puts the line ending between lines only, so the last line gets its own.
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // The three bytes are the UTF-8 byte-order mark, by which spreadsheet programs recognise the
    // encoding and show Cyrillic correctly.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QByteArray toJson(const Table &table, const QString &company)
{
    QJsonArray columns;
    for (const Column &col : table.columns)
        columns.append(col.title);
    QJsonArray rows;
    for (const Row &row : table.rows) {
        QJsonArray cells;
        for (qsizetype i = 0; i < row.cells.size(); ++i) {
            const Cell &c = row.cells.at(i);
            const auto amount = amountOf(table, c, i);
            // Amounts stay strings, so a reader that holds JSON numbers as doubles cannot round
            // them.
            cells.append(amount ? amount->toPlainString() : c.text);
        }
        rows.append(QJsonObject{{QStringLiteral("kind"), row.kind}, {QStringLiteral("cells"), cells}});
    }
    // QJsonObject sorts its keys, so the file starts with "columns" and ends with "title" whatever
    // the order here.
    const QJsonObject root{
        {QStringLiteral("title"), table.title},
        {QStringLiteral("subtitle"), printedSubtitle(table)},
        {QStringLiteral("company"), company},
        {QStringLiteral("columns"), columns},
        {QStringLiteral("rows"), rows},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QByteArray toXlsx(const Table &table, const QString &company)
{
    XlsxWriter w;
    w.sheetName = table.title;
    // View widths are divided by 7 to get sheet widths, with 8 as the least: 120 gives about 17.1,
    // 40 gives 8. A column without a fixed width gets 42.
    for (const Column &col : table.columns)
        w.columnWidths << (col.width <= 0 ? 42.0 : qMax(8.0, col.width / 7.0));
    auto text = [](const QString &t, bool bold) { return XlsxWriter::Cell{t, bold, false}; };
    w.rows << QList<XlsxWriter::Cell>{text(table.title, true)};
    w.rows << QList<XlsxWriter::Cell>{text(subtitleLine(table, company), false)};
    w.rows << QList<XlsxWriter::Cell>{};
    QList<XlsxWriter::Cell> header;
    for (const Column &col : table.columns)
        header << text(col.title, true);
    w.rows << header;
    for (const Row &row : table.rows) {
        QList<XlsxWriter::Cell> cells;
        // Sections, totals and other special rows are bold throughout; in an ordinary row the
        // cell's own style decides.
        const bool boldRow = row.kind != QStringLiteral("row");
        for (qsizetype i = 0; i < row.cells.size(); ++i) {
            const Cell &c = row.cells.at(i);
            const bool bold = boldRow || c.style.contains(QStringLiteral("bold"));
            // The first test that succeeds fixes the cell type: amount, then sided balance, then
            // date, with text as the fallback. The date test ignores alignment, so left-aligned
            // dates become date cells too.
            if (const auto amount = amountOf(table, c, i))
                cells << XlsxWriter::Cell{amount->toPlainString(), bold, true};
            else if (const auto sided = sidedAmountOf(table, c, i))
                cells << XlsxWriter::Cell{sided->toPlainString(), bold, true};
            else if (const QDate day = dateOf(c.text); day.isValid())
                cells << XlsxWriter::Cell{day, bold, false};
            else
                cells << text(QString(c.text).remove(QChar(0x2003)), bold);
        }
        w.rows << cells;
    }
    // Four rows are title, subtitle, blank and header; adding a row above the header means raising
    // this number.
    w.frozenRows = 4;
    return w.toBytes();
}

namespace {

// The table as the HTML of its printed page; *landscape when its columns need the width.
QString tableHtml(const Table &table, const QString &company, bool *landscape)
{
    // A column without a fixed width counts as 160. Widths 0, 120, 150, 110, 90 and 120 make 750,
    // above 640 with six columns, so the page turns; a table of four columns stays upright however
    // wide.
    qint64 width = 0;
    for (const Column &col : table.columns)
        width += col.width <= 0 ? 160 : col.width;
    *landscape = width > 640 && table.columns.size() > 4;

    // The three texts go into one arg() call, which fills the markers in a single pass, so a title
    // containing "%2" is not filled in again.
    QString html = QStringLiteral("<html><body style=\"font-family:'Golos Text'; font-size:8pt; color:#18241f\">"
                                  "<p style=\"font-size:14pt; font-weight:700; margin:0\">%1</p>"
                                  "<p style=\"color:#5d6b64; margin:2px 0 10px 0\">%2 \u00B7 %3</p>"
                                  "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" "
                                  "style=\"border-collapse:collapse\"><tr>")
                       .arg(escaped(table.title), escaped(company), escaped(printedSubtitle(table)));
    for (const Column &col : table.columns) {
        // Upper case comes before escaping; the other way round, "&amp;" would turn into "&AMP;".
        html += QStringLiteral("<th align=\"%1\" style=\"background:#f4f7f5; color:#5d6b64; font-size:7pt; "
                               "border-bottom:1px solid #cfd8d3\">%2</th>")
                    .arg(col.right ? QStringLiteral("right") : QStringLiteral("left"), escaped(col.title.toUpper()));
    }
    html += QStringLiteral("</tr>");
    for (const Row &row : table.rows) {
        QString rowStyle;
        if (row.kind == QStringLiteral("total"))
            rowStyle = QStringLiteral(" style=\"background:#f4f7f5; font-weight:700\"");
        else if (row.kind == QStringLiteral("section"))
            rowStyle = QStringLiteral(" style=\"background:#e8f0eb; color:#1d5c45; font-weight:600\"");
        html += QStringLiteral("<tr%1>").arg(rowStyle);
        // Goes by columns, not by cells: a short row such as a section heading is padded with
        // empty cells to keep the grid, and cells beyond the last column are not printed.
        for (qsizetype i = 0; i < table.columns.size(); ++i) {
            const Cell c = i < row.cells.size() ? row.cells.at(i) : Cell{};
            // A style is a list of words in one string, tested by substring. When several match,
            // "warn" wins over "ok" and "ok" over "muted".
            QString colour;
            if (c.style.contains(QStringLiteral("warn")))
                colour = QStringLiteral("color:#8a5d0c;");
            else if (c.style.contains(QStringLiteral("ok")))
                colour = QStringLiteral("color:#2f7a55;");
            else if (c.style.contains(QStringLiteral("muted")))
                colour = QStringLiteral("color:#5d6b64;");
            // The text is escaped before the bold tags go round it, or the tags themselves would
            // be printed.
            QString content = escaped(c.text);
            if (c.style.contains(QStringLiteral("bold")))
                content = QStringLiteral("<b>") + content + QStringLiteral("</b>");
            html += QStringLiteral("<td align=\"%1\" style=\"%2 border-bottom:1px solid #edf1ee\">%3</td>")
                        .arg(alignedRight(table, c, i) ? QStringLiteral("right") : QStringLiteral("left"), colour,
                             content);
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table></body></html>");
    return html;
}

// The HTML printed on A4 pages of the writer.
bool printHtml(QPdfWriter &writer, const QString &html, const QString &title, bool landscape)
{
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0)));
    // Portrait A4 less two margins of 12 mm leaves 186 mm, about 2197 pixels at 300 dpi. The page
    // size below is read from the writer, so layout and resolution must be set before it.
    writer.setResolution(300);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Orvexa"));

    QTextDocument doc;
    // The layout gets the writer as its device before font and HTML arrive, so point sizes are
    // measured at the writer's resolution and not the screen's.
    doc.documentLayout()->setPaintDevice(&writer);
    doc.setDefaultFont(printFont());
    doc.setHtml(html);
    // A document with a page height is printed as it is. Without one, QTextDocument::print would
    // lay out a copy with margins and page numbers of its own.
    doc.setPageSize(writer.pageLayout().paintRectPixels(writer.resolution()).size());
    doc.print(&writer);
    // QTextDocument::print returns nothing, so there is no result of its own to pass on.
    return true;
}

} // namespace

bool writePdf(const Table &table, const QString &company, const QString &path)
{
    bool landscape = false;
    // A statement of its own, because tableHtml sets landscape: inside the argument list the flag
    // could be read before it was set.
    const QString html = tableHtml(table, company, &landscape);
    return writeHtmlPdf(html, table.title, path, landscape);
}

QByteArray tablePdf(const Table &table, const QString &company)
{
    bool landscape = false;
    const QString html = tableHtml(table, company, &landscape);
    return htmlPdf(html, table.title, landscape);
}

bool writeHtmlPdf(const QString &html, const QString &title, const QString &path, bool landscape)
{
    // Whole or not at all: an earlier file of that name keeps its bytes when the writing fails.
    return writeWholePdf(path, [&](QPdfWriter &writer) { return printHtml(writer, html, title, landscape); });
}

QByteArray htmlPdf(const QString &html, const QString &title, bool landscape)
{
    return wholePdf([&](QPdfWriter &writer) { return printHtml(writer, html, title, landscape); });
}

QFont printFont()
{
    // The HTML of the table names the same family in its body style, so a change of font has to be
    // made in both places.
    QFont font(QStringLiteral("Golos Text"));
    font.setItalic(false);
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    // Plain shapes: no localised forms, contextual alternates or ligatures.
    font.setFeature(QFont::Tag("locl"), 0);
    font.setFeature(QFont::Tag("calt"), 0);
    font.setFeature(QFont::Tag("liga"), 0);
    font.setFeature(QFont::Tag("clig"), 0);
    font.setFeature(QFont::Tag("dlig"), 0);
#endif
    return font;
}

} // namespace tuvel::views
