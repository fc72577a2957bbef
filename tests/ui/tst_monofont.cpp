// The monospaced fonts that the program takes in lack their contextual alternates: figures, codes and document
// numbers set in them show as typed, a glyph for each character, where the published fonts join some sequences.
// Everything else of the fonts stays: the glyphs, their advances and the other features.

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QtTest>

namespace {

const QString family = QStringLiteral("JetBrains Mono");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Shaped {
    QList<quint32> glyphs;     // as laid out
    QList<quint32> characters; // of each character alone, from the font's map
    QList<qreal> advances;     // of the laid-out glyphs
    int fontGlyphs = 0;        // in the whole font
};

// The text laid out in the font file given, loaded alone under its family name.
Shaped shape(const QString &path, const QString &text)
{
    Shaped shaped;
    const int id = QFontDatabase::addApplicationFontFromData(readAll(path));
    if (id < 0)
        return shaped;
    QFont font(family);
    font.setPixelSize(13);
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun &run : layout.glyphRuns()) {
        shaped.glyphs += run.glyphIndexes();
        for (const QPointF &advance : run.rawFont().advancesForGlyphIndexes(run.glyphIndexes()))
            shaped.advances.append(advance.x());
        shaped.characters = run.rawFont().glyphIndexesForString(text);
        const QByteArray maxp = run.rawFont().fontTable("maxp");
        if (maxp.size() >= 6)
            shaped.fontGlyphs = quint8(maxp.at(4)) * 256 + quint8(maxp.at(5));
    }
    QFontDatabase::removeApplicationFont(id);
    return shaped;
}

} // namespace

class TestMonoFont : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
#if !defined(TUVEL_MONO_FONT_DIR)
        QSKIP("The fonts are not in resources/fonts");
#else
        QVERIFY(!QDir(QStringLiteral(TUVEL_MONO_FONT_DIR)).entryList({QStringLiteral("*.ttf")}).isEmpty());
#endif
    }

    void showsAsTyped_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("publishedJoins");
#if defined(TUVEL_MONO_FONT_DIR)
        for (const QString &file : QDir(QStringLiteral(TUVEL_MONO_FONT_DIR)).entryList({QStringLiteral("*.ttf")})) {
            // The published font draws these joined.
            for (const char *text : {"->", "--", "!=", "<=", "=="})
                QTest::newRow(qPrintable(file + QLatin1Char(' ') + QLatin1String(text)))
                    << file << QString::fromLatin1(text) << true;
            for (const char *text : {"27.12.2026", "0000004817", "1 234,56", "BG80 BNBG 9661 1020 3456 78", "0x1F"})
                QTest::newRow(qPrintable(file + QLatin1Char(' ') + QLatin1String(text)))
                    << file << QString::fromLatin1(text) << false;
        }
#endif
    }
    void showsAsTyped()
    {
#if defined(TUVEL_MONO_FONT_DIR)
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(bool, publishedJoins);
        const Shaped published = shape(QStringLiteral(TUVEL_FULL_MONO_DIR "/") + file, text);
        const Shaped taken = shape(QStringLiteral(TUVEL_MONO_FONT_DIR "/") + file, text);
        QCOMPARE(published.glyphs.size(), text.size());
        QCOMPARE(published.glyphs != published.characters, publishedJoins);
        QCOMPARE(taken.glyphs, taken.characters);
        QCOMPARE(taken.characters, published.characters);
        QCOMPARE(taken.advances, published.advances);
        QVERIFY(taken.fontGlyphs > 0);
        QCOMPARE(taken.fontGlyphs, published.fontGlyphs);
#endif
    }
};

QTEST_MAIN(TestMonoFont)
#include "tst_monofont.moc"
