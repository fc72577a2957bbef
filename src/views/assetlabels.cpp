/*
 * Prints one label for each asset without a disposal date into an A4 PDF, 24 to a page. The public
 * function gathers the assets first and gives up early if there are none, then draws inside a
 * callback that writeWholePdf runs with the writer. Positions are kept in millimetres throughout
 * and turned into device dots only at the moment of drawing. That works only while the writer's
 * resolution equals the constant used in the conversion.
 */
#include "views/assetlabels.h"

#include "core/barcode.h"
#include "core/wholefile.h"
#include "services/assetlife.h"
#include "services/assets.h"
#include "services/company.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace tuvel::views {

namespace {

// Used both by mm() and as the writer's resolution. If the two differed, each position and size
// would be scaled wrongly; with 600, mm(25.4) is one inch, 600 dots.
constexpr int Dpi = 600;
// With the 4 mm inset at the left this leaves 4 mm at the right of a 70 mm label.
constexpr double Width = 62; // usable text width, mm

double mm(double value)
{
    return value * Dpi / 25.4;
}

QFont font(double points, int weight)
{
    QFont f(QStringLiteral("Helvetica"));
    f.setPointSizeF(points);
    f.setWeight(QFont::Weight(weight));
    return f;
}

// The text is measured against the painter's own device, as metrics for the screen would cut it at
// the wrong place at this resolution. A text that is too wide ends in an ellipsis instead of
// running into the next label.
void line(QPainter &painter, const QFont &f, double x, double y, double height, const QString &text)
{
    painter.setFont(f);
    const QRectF box(mm(x), mm(y), mm(Width), mm(height));
    const QString shown = QFontMetricsF(f, painter.device()).elidedText(text, Qt::ElideRight, box.width());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

// Bars at the even positions, spaces between them, 0.4 mm a module.
void barcode(QPainter &painter, const QString &digits, double x, double y)
{
    double left = x;
    const QList<int> widths = interleaved2of5(digits);
    for (qsizetype i = 0; i < widths.size(); ++i) {
        const double width = 0.4 * widths.at(i);
        if (i % 2 == 0)
            painter.fillRect(QRectF(mm(left), mm(y), mm(width), mm(11)), Qt::black);
        // Spaces advance the position as well, though nothing is drawn for them. Widths 1 and 3
        // give a 0.4 mm bar and a 1.2 mm gap, so the next bar starts 1.6 mm from x.
        left += width;
    }
}

} // namespace

int writeAssetLabels(const Database &db, const QString &user, const QString &path, QString *error)
{
    // Cleared first, so text left from an earlier call can't be read as a failure of this one.
    error->clear();
    QList<FixedAsset> inUse;
    for (const FixedAsset &a : AssetService{db, user}.assets()) {
        if (!a.disposedOn.isValid())
            inUse << a;
    }
    if (inUse.isEmpty()) {
        *error = QStringLiteral("Няма активи в употреба, за които да се отпечатат етикети.");
        return 0;
    }
    const QString company = CompanyService(db).info().name;

    const bool written = writeWholePdf(path, [&](QPdfWriter &writer) {
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0)));
        writer.setResolution(Dpi);
        writer.setTitle(QStringLiteral("Етикети на дълготрайните активи"));
        writer.setCreator(QStringLiteral("Orvexa"));
        QPainter painter;
        if (!painter.begin(&writer))
            return false;
        painter.setPen(Qt::black);
        const QFont small = font(6.5, 400);
        const QFont bold = font(8.5, 700);
        const QFont medium = font(8, 400);
        for (qsizetype i = 0; i < inUse.size(); ++i) {
            const int cell = int(i % 24);
            // The writer already starts on a page, so the first label must not ask for one. The
            // 25th label has i = 24 and cell 0, and opens the second page.
            if (i > 0 && cell == 0)
                writer.newPage();
            // Cells run left to right, then down. Cell 23 is column 2 and row 7, so x0 = 2 * 70 +
            // 4 = 144 and y0 = 7 * 37 + 4.5 = 263.5. The 0.5 is half of what eight rows of 37 mm
            // leave of the 297 mm page.
            const double x0 = (cell % 3) * 70 + 4;
            const double y0 = (cell / 3) * 37 + 0.5 + 4;
            const FixedAsset &a = inUse.at(i);
            const QString number = AssetLife::labelNumber(a.id);
            line(painter, small, x0, y0, 3.2, company);
            line(painter, bold, x0, y0 + 3.6, 4.4, a.name);
            line(painter, medium, x0, y0 + 8.2, 4.0, QStringLiteral("Инв. № %1").arg(a.inventoryNo));
            barcode(painter, number, x0 + 4, y0 + 13);
            line(painter, small, x0, y0 + 24.4, 3.2, QStringLiteral("    ") + number);
        }
        // Ending the painter here makes a failure at the finish count as a failed write, as a
        // failed begin does.
        return painter.end();
    });
    // Whole or not at all: an earlier file of that name keeps its bytes when the writing fails.
    if (!written) {
        *error = QStringLiteral("Файлът с етикетите не може да бъде записан.");
        return 0;
    }
    return int(inUse.size());
}

} // namespace tuvel::views
