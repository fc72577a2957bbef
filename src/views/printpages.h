#pragma once

// A rich-text page laid out onto the pages of a PDF: cut only where nothing is split.

#include <QList>
#include <QString>

class QPagedPaintDevice;
class QTextDocument;

namespace tuvel::views {

// One page's share of a document laid out as one long page, in the document's coordinates.
struct PageSlice {
    qreal top = 0;
    qreal bottom = 0;
    // The heading rows repeated above the slice, when it continues a table with headings; empty when top == bottom.
    qreal headTop = 0;
    qreal headBottom = 0;
};

// Where a document laid out at its text width is cut into pages of `pageHeight`: between the lines of a paragraph
// or the rows of a table, never through a row, nor between a table's heading rows (`<thead>`) and its first row;
// a page that continues such a table repeats its headings. Only what is taller than a page is cut through.
QList<PageSlice> pageSlices(const QTextDocument &document, qreal pageHeight);

// Prints the document onto the device's pages (its layout painting on the device), cut by `pageSlices`; a
// non-empty `pageMark` is printed at the foot of every page as "%1 · стр. N от M". Answers whether the painting
// ended.
bool printPages(QTextDocument &document, QPagedPaintDevice &device, const QString &pageMark);

} // namespace tuvel::views
