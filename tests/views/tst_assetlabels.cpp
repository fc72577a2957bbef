/*
 * Checks the PDF sheet of inventory labels: which assets get a label, how many pages come out and
 * whether the printed bars can be read. Labels sets up a temporary company and saves assets
 * through AssetService; writeAssetLabels makes the sheet, and poppler's tools turn it back into
 * text and an image. The widths that runs measures in one row of pixels are compared with those
 * interleaved2of5 gives for the label number.
 */
#include "testsupport.h"

#include "core/barcode.h"
#include "services/assets.h"
#include "views/assetlabels.h"
#include "toolrun.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace tuvel;
using tuvel::test::run;

namespace {

const QString Keeper = QStringLiteral("Иван Петров");

struct Labels : test::TempCompany {
    Labels()
    {
        for (const char *code : {"204", "241", "603"})
            db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES (?, 'Сметка', 'active')"),
                     {QString::fromLatin1(code)});
    }
    // A valid `disposed` puts the asset out of use. A refused save ends the program, since the
    // label counts would mean nothing after it.
    void asset(const QString &no, const QDate &disposed = {})
    {
        FixedAsset a;
        a.inventoryNo = no;
        a.name = QStringLiteral("Стелаж ") + no;
        a.taxCategory = QStringLiteral("VII");
        a.commissionedOn = QDate(2025, 1, 1);
        a.cost = Money{100000};
        a.rate = Decimal{15000000};
        a.disposedOn = disposed;
        if (!AssetService{*db, Keeper}.save(a).ok())
            qFatal("asset not saved");
    }
};

// The widths in modules of the dark and light runs of one pixel row, from its first dark pixel to the last.
QList<int> runs(const QImage &page, int y, double module)
{
    QList<int> widths;
    int x = 0;
    // Skips the light margin. A row without a dark pixel takes x to the full width and the result
    // stays empty.
    while (x < page.width() && qGray(page.pixel(x, y)) >= 128)
        ++x;
    while (x < page.width()) {
        const bool dark = qGray(page.pixel(x, y)) < 128;
        int end = x;
        while (end < page.width() && (qGray(page.pixel(end, y)) < 128) == dark)
            ++end;
        // A light run this wide is the blank space after the code, not a gap between bars, so what
        // follows it is left out.
        if (!dark && end - x > 6 * module)
            break;
        // Rounding absorbs the pixel grid: with 4.72 pixels to a module, a run of 14 is 2.96 and
        // counts as 3.
        widths << qRound((end - x) / module);
        x = end;
    }
    return widths;
}

} // namespace

class TestAssetLabels : public QObject {
    Q_OBJECT

private slots:
    void noAssetInUse();
    void sheet();
};

void TestAssetLabels::noAssetInUse()
{
    Labels c;
    c.asset(QStringLiteral("A-1"), QDate(2025, 3, 1));
    const QString path = c.dir.filePath(QStringLiteral("labels.pdf"));
    QString error;
    QCOMPARE(views::writeAssetLabels(*c.db, Keeper, path, &error), 0);
    QCOMPARE(error, QStringLiteral("Няма активи в употреба, за които да се отпечатат етикети."));
    QVERIFY(!QFile::exists(path));
}

void TestAssetLabels::sheet()
{
    Labels c;
    c.asset(QStringLiteral("A-1"));
    c.asset(QStringLiteral("A-2"), QDate(2025, 3, 1));
    for (int i = 3; i <= 26; ++i)
        c.asset(QStringLiteral("B-%1").arg(i, 2, 10, QLatin1Char('0')));
    const QString path = c.dir.filePath(QStringLiteral("labels.pdf"));
    QString error;
    // Of 26 assets one is disposed of, and the 25 labels left need a second page. 000026 is still
    // printed, because a label bears the asset's number and not its place on the sheet.
    QCOMPARE(views::writeAssetLabels(*c.db, Keeper, path, &error), 25);
    QVERIFY(error.isEmpty());

    // This look-up stands for pdftotext and pdfinfo too, which belong to the same package.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QSKIP("pdftoppm (poppler-utils) is not installed");
    const QString text = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    QVERIFY2(text.contains(QStringLiteral("Инв. № A-1")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("A-2")));
    QVERIFY(text.contains(QStringLiteral("000026")));
    QVERIFY(run(QStringLiteral("pdfinfo"), {path}).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));

    // The first label's bars, read from the rendered page, are those of its label number.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-f"), QStringLiteral("1"),
                                     QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), path,
                                     c.dir.filePath(QStringLiteral("page"))});
    // pdftoppm adds the page number to the name, with one digit for a file of two pages.
    const QString png = c.dir.filePath(QStringLiteral("page-1.png"));
    const QImage page(png);
    QVERIFY(!page.isNull());
    const double dotsPerMm = 300 / 25.4;
    // Across the middle of the bars: 13 mm + 5.5 mm below the label's top at 4.5 mm.
    const QImage strip = page.copy(0, qRound(23 * dotsPerMm), qRound(70 * dotsPerMm), 1);
    QCOMPARE(runs(strip, 0, 0.4 * dotsPerMm), interleaved2of5(QStringLiteral("000001")));

    // A barcode reader decodes it too, where one is installed.
    if (!QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) {
        const QString decoded = run(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), png});
        QVERIFY2(decoded.contains(QStringLiteral("I2/5:000001")), qPrintable(decoded));
    }
}

QTEST_MAIN(TestAssetLabels)
#include "tst_assetlabels.moc"
