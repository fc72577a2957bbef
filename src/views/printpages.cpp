#include "views/printpages.h"

#include "views/export.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <limits>
#include <utility>

namespace tuvel::views {

namespace {

// A table whose heading rows go above every page it continues on.
struct Headed {
    qreal top = 0;
    qreal headBottom = 0;
    qreal bottom = 0;
};

// Where the pages of a document may be cut, and what is to be repeated.
struct Cuts {
    QList<qreal> at;
    QList<Headed> headed;
    qreal end = 0; // the foot of the last thing printed; empty paragraphs after it make no page
};

// The rows of a table between which a page may end, as the middle of the room between two rows; the cells'
// paragraphs tell where the rows are. Qt 6.4 places a table's rectangle where its first cell's content starts,
// though its size is right: the table is taken to have as much room above its first row as below its last.
void tableCuts(const QTextDocument &document, QTextTable *table, Cuts &cuts)
{
    const QAbstractTextDocumentLayout *layout = document.documentLayout();
    QRectF frame = layout->frameBoundingRect(table);
    const int rows = table->rows();
    constexpr qreal None = std::numeric_limits<qreal>::max();
    QList<qreal> tops(rows, None);
    QList<qreal> bottoms(rows, -None);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (!cell.isValid() || cell.row() != r || cell.column() != c)
                continue;
            const int bottomRow = r + cell.rowSpan() - 1;
            const int last = cell.lastPosition();
            for (QTextBlock b = document.findBlock(cell.firstPosition()); b.isValid() && b.position() <= last;
                 b = b.next()) {
                const QRectF rect = layout->blockBoundingRect(b);
                tops[r] = std::min(tops[r], rect.top());
                bottoms[bottomRow] = std::max(bottoms[bottomRow], rect.bottom());
            }
        }
    }
    const auto first = std::find_if(tops.cbegin(), tops.cend(), [&](qreal top) { return top != None; });
    const auto last = std::find_if(bottoms.crbegin(), bottoms.crend(), [&](qreal bottom) { return bottom != -None; });
    if (first != tops.cend() && last != bottoms.crend()) {
        const qreal room = std::max<qreal>(0, (frame.height() - (*last - *first)) / 2);
        frame.moveTop(*first - room);
    }
    cuts.at << frame.top() << frame.bottom();
    cuts.end = std::max(cuts.end, frame.bottom());
    QList<qreal> between;
    QList<bool> open;
    for (int r = 0; r + 1 < rows; ++r) {
        const qreal above = bottoms[r] == -None ? tops[r] : bottoms[r];
        between << (tops[r + 1] == None || above == None ? frame.top() : (above + tops[r + 1]) / 2);
        open << true;
    }
    // A cell spanning several rows keeps them together.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            for (int k = cell.row(); k < cell.row() + cell.rowSpan() - 1 && k < between.size(); ++k)
                open[k] = false;
        }
    }
    const int heads = std::clamp(table->format().headerRowCount(), 0, rows);
    for (int r = heads; r < between.size(); ++r) {
        if (open[r])
            cuts.at << between[r];
    }
    if (heads > 0 && heads < rows)
        cuts.headed << Headed{frame.top(), between[heads - 1], frame.bottom()};
}

Cuts cutsOf(const QTextDocument &document)
{
    Cuts cuts;
    const QAbstractTextDocumentLayout *layout = document.documentLayout();
    // The paragraph that closes a frame is placed where the frame ends, which Qt 6.4 does not tell rightly: no
    // page is cut by it, the frame's end is.
    bool closesFrame = false;
    for (QTextFrame::iterator it = document.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (QTextFrame *frame = it.currentFrame()) {
            if (auto *table = qobject_cast<QTextTable *>(frame)) {
                tableCuts(document, table, cuts);
            } else {
                const QRectF rect = layout->frameBoundingRect(frame);
                cuts.at << rect.top() << rect.bottom();
                cuts.end = std::max(cuts.end, rect.bottom());
            }
            closesFrame = true;
            continue;
        }
        const QTextBlock block = it.currentBlock();
        if (std::exchange(closesFrame, false))
            continue;
        const QRectF rect = layout->blockBoundingRect(block);
        cuts.at << rect.top() << rect.bottom();
        if (const QTextLayout *lines = block.layout()) {
            for (int i = 1; i < lines->lineCount(); ++i)
                cuts.at << rect.top() + lines->lineAt(i).y() - lines->lineAt(0).y();
        }
        if (!block.text().trimmed().isEmpty()
            || block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            cuts.end = std::max(cuts.end, rect.bottom());
    }
    std::sort(cuts.at.begin(), cuts.at.end());
    return cuts;
}

} // namespace

QList<PageSlice> pageSlices(const QTextDocument &document, qreal pageHeight)
{
    const Cuts cuts = cutsOf(document);
    const qreal end = cuts.end > 0 ? cuts.end : document.size().height();
    constexpr qreal Close = 0.5;
    QList<PageSlice> pages;
    qreal top = 0;
    do {
        PageSlice page;
        page.top = top;
        qreal room = pageHeight;
        for (const Headed &h : cuts.headed) {
            const qreal head = h.headBottom - h.top;
            if (top > h.headBottom - Close && top < h.bottom - Close && head < pageHeight / 4) {
                page.headTop = h.top;
                page.headBottom = h.headBottom;
                room -= head;
                break;
            }
        }
        const qreal limit = top + room;
        if (limit >= end) {
            page.bottom = std::max(end, top);
            pages << page;
            break;
        }
        // The last cut that fits; without one, what is taller than a page is cut where the page ends.
        const auto past = std::upper_bound(cuts.at.cbegin(), cuts.at.cend(), limit);
        page.bottom = past != cuts.at.cbegin() && *(past - 1) > top + Close ? *(past - 1) : limit;
        pages << page;
        top = page.bottom;
    } while (top < end - Close);
    return pages;
}

bool printPages(QTextDocument &document, QPagedPaintDevice &device, const QString &pageMark)
{
    const int dpi = device.logicalDpiY();
    const QRectF body = device.pageLayout().paintRectPixels(dpi);
    const qreal band = pageMark.isEmpty() ? 0 : dpi * 7 / 25.4;
    document.setTextWidth(body.width());
    const QList<PageSlice> pages = pageSlices(document, body.height() - band);

    QPainter painter(&device);
    if (!painter.isActive())
        return false;
    const auto paint = [&](qreal top, qreal bottom, qreal at) {
        painter.save();
        painter.translate(0, at - top);
        document.drawContents(&painter, QRectF(0, top, body.width(), bottom - top));
        painter.restore();
    };
    QFont markFont = printFont();
    markFont.setPointSizeF(7.5);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            device.newPage();
        const PageSlice &page = pages.at(i);
        qreal at = 0;
        if (page.headBottom > page.headTop) {
            paint(page.headTop, page.headBottom, 0);
            at = page.headBottom - page.headTop;
        }
        paint(page.top, page.bottom, at);
        if (!pageMark.isEmpty()) {
            painter.setFont(markFont);
            painter.setPen(QColor(0x66, 0x73, 0x6c));
            painter.drawText(QRectF(0, body.height() - band, body.width(), band), Qt::AlignRight | Qt::AlignBottom,
                             QStringLiteral("%1 · стр. %2 от %3")
                                 .arg(pageMark, QString::number(i + 1), QString::number(pages.size())));
        }
    }
    return painter.end();
}

} // namespace tuvel::views
