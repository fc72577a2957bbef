// The icon font that the program takes in is cut down to the icons its sources name: every icon name of the
// sources still shapes into the same single glyph as with the whole font.

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextLayout>
#include <QtTest>

namespace {

const QString family = QStringLiteral("Material Symbols Outlined");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The glyphs the text is laid out in, with the icon font as an Icon item sets it.
QList<QGlyphRun> shape(const QString &text)
{
    QFont font(family);
    font.setPixelSize(20);
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return layout.glyphRuns();
}

struct Glyph {
    QPainterPath path;
    qreal advance = 0;
};

// The one glyph of the icon font that the text shapes into, or nothing when it is not one icon.
std::optional<Glyph> iconGlyph(const QString &text)
{
    const QList<QGlyphRun> runs = shape(text);
    if (runs.size() != 1 || runs.constFirst().glyphIndexes().size() != 1)
        return std::nullopt;
    const QGlyphRun &run = runs.constFirst();
    const quint32 index = run.glyphIndexes().constFirst();
    if (index == 0 || run.rawFont().familyName() != family)
        return std::nullopt;
    return Glyph{run.rawFont().pathForGlyph(index), run.rawFont().advancesForGlyphIndexes({index}).constFirst().x()};
}

} // namespace

class TestIconFont : public QObject {
    Q_OBJECT

    QMap<QString, Glyph> icons; // name -> its glyph in the whole font
    QStringList others;         // icons of the whole font that no source names

private slots:
    void initTestCase()
    {
#if !defined(TUVEL_ICON_FONT)
        QSKIP("The fonts are not in resources/fonts");
#else
        // Every quoted lowercase token of the sources, the way an icon name is written there.
        QSet<QString> tokens;
        static const QRegularExpression quoted(QStringLiteral("[\"']([a-z0-9_]+)[\"']"));
        for (const char *folder : {"qml", "src"}) {
            QDirIterator it(QStringLiteral(TUVEL_SOURCE_DIR "/") + QLatin1String(folder),
                            {QStringLiteral("*.qml"), QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString text = QString::fromUtf8(readAll(it.next()));
                for (const QRegularExpressionMatch &m : quoted.globalMatch(text))
                    tokens.insert(m.captured(1));
            }
        }

        const int full = QFontDatabase::addApplicationFontFromData(readAll(QStringLiteral(TUVEL_FULL_ICON_FONT)));
        QVERIFY(full >= 0);
        for (const QString &token : std::as_const(tokens)) {
            if (token.size() < 2) // a letter or digit: the glyph of its own
                continue;
            if (const std::optional<Glyph> glyph = iconGlyph(token))
                icons.insert(token, *glyph);
        }
        for (const QString &name : {QStringLiteral("zoom_in"), QStringLiteral("rocket_launch"),
                                    QStringLiteral("pets")}) {
            if (!tokens.contains(name) && iconGlyph(name))
                others.append(name);
        }
        QVERIFY(QFontDatabase::removeApplicationFont(full));

        // Shown by the ribbon, the window buttons and the dialogs: the scan finds them.
        for (const char *name : {"close", "receipt_long", "chevron_right", "task_alt"})
            QVERIFY2(icons.contains(QLatin1String(name)), name);
        QVERIFY(!others.isEmpty());

        // As the program loads it from its resources.
        const int cut = QFontDatabase::addApplicationFontFromData(readAll(QStringLiteral(TUVEL_ICON_FONT)));
        QVERIFY(cut >= 0);
        QCOMPARE(QFontDatabase::applicationFontFamilies(cut), QStringList{family});
#endif
    }

    void usedIconKeepsItsGlyph_data()
    {
        QTest::addColumn<QString>("name");
        for (auto it = icons.cbegin(); it != icons.cend(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key();
    }
    void usedIconKeepsItsGlyph()
    {
        QFETCH(QString, name);
        const std::optional<Glyph> glyph = iconGlyph(name);
        QVERIFY(glyph);
        QCOMPARE(glyph->advance, icons.value(name).advance);
        QCOMPARE(glyph->path, icons.value(name).path);
    }

    // An icon no source names is left out: its name is just letters.
    void unusedIconIsLeftOut()
    {
        for (const QString &name : std::as_const(others)) {
            QVERIFY2(!iconGlyph(name), qPrintable(name));
            int glyphs = 0;
            for (const QGlyphRun &run : shape(name))
                glyphs += int(run.glyphIndexes().size());
            QCOMPARE(glyphs, int(name.size()));
        }
    }
};

QTEST_MAIN(TestIconFont)
#include "tst_iconfont.moc"
