// The text of an attached file for search. Plain text is decoded and simplified, markup loses its tags, PDF files
// are read by the small reader of services/pdfreader.h, Word documents and workbooks through the ZIP and XLSX readers.

#include "pdftext.h"

#include "core/xlsxreader.h"
#include "core/zip.h"
#include "services/bankfiles.h"
#include "services/pdfreader.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <new>

namespace tuvel {

namespace {

using namespace pdf;

// Lower case and without the dot, as textOf prepares the extension. The list is built once and
// handed out by reference.
const QStringList &plain()
{
    static const QStringList list = {QStringLiteral("txt"), QStringLiteral("csv"), QStringLiteral("json"),
                                     QStringLiteral("md"),  QStringLiteral("sta"), QStringLiteral("log"),
                                     QStringLiteral("tsv")};
    return list;
}

const QStringList &markup()
{
    static const QStringList list = {QStringLiteral("xml"), QStringLiteral("html"), QStringLiteral("htm"),
                                     QStringLiteral("xhtml")};
    return list;
}

// Every tag becomes a space, six named entities their characters ("&amp;" first), and white space is simplified.
QString stripTags(const QString &text)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString out = text;
    // A space rather than nothing, so that neighbours stay apart: "<td>5</td><td>7</td>" gives "5
    // 7" after simplifying.
    out.replace(tag, QStringLiteral(" "));
    // Entities are resolved after the tags are gone, so an escaped "&lt;b&gt;" stays in the text
    // as "<b>" instead of being removed as a tag.
    out.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    out.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    out.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    out.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    out.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    out.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    return out.simplified();
}

QString wordText(const QByteArray &content, qsizetype limit, bool *cut)
{
    const ZipReader zip(content);
    // Content that is no archive, or has no main document part, gives empty text and leaves *cut
    // alone.
    if (!zip.isValid())
        return {};
    bool ok = false;
    QByteArray xml = zip.file(QStringLiteral("word/document.xml"), &ok);
    if (!ok)
        return {};
    // The markup of more text than is taken is not decoded whole.
    const qsizetype markup = limit > std::numeric_limits<qsizetype>::max() / 16 ? xml.size() : limit * 16;
    // Sixteen bytes of markup are kept for each character wanted: a limit of 1,000 keeps 16,000.
    // The division in the line above avoids an overflow when the limit is the largest qsizetype,
    // as the overload without a limit passes.
    if (xml.size() > markup) {
        xml.truncate(markup);
        *cut = true;
    }
    QString text = QString::fromUtf8(xml);
    text.replace(QStringLiteral("</w:p>"), QStringLiteral(" </w:p>"));
    text.replace(QStringLiteral("<w:tab/>"), QStringLiteral(" "));
    return stripTags(text);
}

QString workbookText(const QByteArray &content, qsizetype limit, bool *cut)
{
    // Blank cells are left out and rows are not marked: the whole workbook becomes one line of
    // values with single spaces between them.
    QStringList cells;
    for (const QStringList &row : XlsxReader::readCut(content, limit, cut)) {
        for (const QString &cell : row) {
            const QString value = cell.trimmed();
            if (!value.isEmpty())
                cells.append(value);
        }
    }
    return cells.join(QLatin1Char(' '));
}

// The text of the pages up to the one that passes `limit` characters, or to where the file's bound on work stops;
// *cut set when anything was left.
QString pagesText(const QByteArray &file, qsizetype limit, bool *cut, PdfWork *done)
{
    // The signature has to be at the very first byte. A refused file returns before *cut or *done
    // is written.
    if (file.size() > MaxPdfSize || !file.startsWith("%PDF"))
        return {};
    Reader reader(file);
    const Objects &objects = reader.objects();
    // Hash order is arbitrary; ascending numbers give the same page order on every run.
    QList<int> numbers = objects.keys();
    std::sort(numbers.begin(), numbers.end());

    // One set serves all catalogs, so the page trees they name share the record of visited nodes.
    QSet<int> visited;
    QList<Page> pages;
    for (const int number : std::as_const(numbers)) {
        // The reference is bound to a member of a temporary, which keeps that temporary alive to
        // the end of the loop body.
        const QByteArray &dict = objects.value(number).dict;
        if (!hasName(dict, "/Type", "/Catalog"))
            continue;
        if (const int root = refOf(dict, "/Pages"))
            collectPages(objects, root, {}, 0, visited, pages);
    }
    // When no catalog leads to a page, every page object is taken in the order of its number, with
    // only its own resources, since nothing is inherited without the tree. hasName matches whole
    // names, so "/Pages" nodes stay out.
    if (pages.isEmpty()) {
        for (const int number : std::as_const(numbers)) {
            const QByteArray &dict = objects.value(number).dict;
            if (hasName(dict, "/Type", "/Page"))
                pages.append({number, subDict(objects, dict, "/Resources")});
        }
    }

    // The fonts, the count of mapped codes and the work are shared by all pages, which makes their
    // bounds hold for the file and not for each page.
    QHash<int, Font> fontCache;
    qsizetype mapped = 0;
    Work work;
    QString text;
    for (const Page &page : std::as_const(pages)) {
        // Tested before a page is read, so the remaining limit passed on is never negative. With a
        // limit of 10, a page of 10 characters makes 12 with its two line breaks; a further page
        // then sets *cut, but a last page does not.
        if (text.size() > limit || work.cut) {
            *cut = true;
            break;
        }
        const QString one = pageText(reader, page, fontCache, &mapped, limit - text.size(), &work);
        if (!one.isEmpty())
            text += one + QStringLiteral("\n\n");
    }
    // Needed after the loop too: a bound met on the last page is not seen by the test at the top.
    if (work.cut || reader.budgetSpent())
        *cut = true;
    if (done) {
        done->decoded = reader.decodedBytes();
        done->content = work.content;
        done->tokens = work.tokens;
    }
    return text.trimmed();
}

// The text of the file by its extension.
QString textOf(const QString &fileName, const QByteArray &content, qsizetype limit, bool *cut)
{
    // The part after the last dot, so "a.b.PDF" gives "pdf". A name without a dot is taken whole.
    const QString extension = fileName.section(QLatin1Char('.'), -1).toLower();
    // Plain text and markup ignore the limit here; fileText shortens them afterwards.
    if (plain().contains(extension))
        return decodeBankText(content).simplified();
    if (markup().contains(extension))
        return stripTags(decodeBankText(content));
    if (extension == QLatin1String("pdf"))
        return pagesText(content, limit, cut, nullptr);
    if (extension == QLatin1String("docx"))
        return wordText(content, limit, cut);
    if (extension == QLatin1String("xlsx"))
        return workbookText(content, limit, cut);
    // An unknown extension gives empty text and is not reported as cut.
    return {};
}

} // namespace

QString pdfText(const QByteArray &file)
{
    bool cut = false;
    return pdfText(file, std::numeric_limits<qsizetype>::max(), &cut);
}

// *cut is only ever set to true here, so the caller starts it at false. Running out of memory
// gives empty text with *cut set, which tells it from a file without text; *work is then left
// unwritten, as it is filled last.
QString pdfText(const QByteArray &file, qsizetype limit, bool *cut, PdfWork *work)
{
    try {
        return pagesText(file, limit, cut, work);
    } catch (const std::bad_alloc &) {
        *cut = true;
        return {};
    }
}

QString fileText(const QString &fileName, const QByteArray &content)
{
    bool cut = false;
    return fileText(fileName, content, std::numeric_limits<qsizetype>::max(), &cut);
}

QString fileText(const QString &fileName, const QByteArray &content, qsizetype limit, bool *cut)
{
    try {
        QString text = textOf(fileName, content, limit, cut);
        // The final bound for every format, counted in UTF-16 units. The readers above may return
        // more than the limit, such as the line breaks between PDF pages.
        if (text.size() > limit) {
            text.truncate(limit);
            *cut = true;
        }
        return text;
    } catch (const std::bad_alloc &) {
        *cut = true;
        return {};
    }
}

} // namespace tuvel
