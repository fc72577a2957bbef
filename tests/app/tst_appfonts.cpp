#include "appfixture.h"

using namespace tuvel;
using namespace tuvel::test;

// The fonts the interface is drawn with.
class TestAppFonts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void startFonts();
    void interfaceFont();

private:
    QTemporaryDir settingsDir_;
};

void TestAppFonts::initTestCase()
{
    ownSettings(settingsDir_);
}

void TestAppFonts::init()
{
    QSettings().clear();
}

void TestAppFonts::startFonts()
{
    QVERIFY(lastStartFonts().isEmpty());
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // Text lays 9.75 and 10.125 pt out at 10 pt: one font. A text's metrics take theirs as they are. The drawn
    // letters stand where the quarter of a pixel they fall on is plain: 10.5 is the second, 30.25 the first,
    // 40.99 a 64th short of the next pixel, the engine's fifth position.
    component.setData(QByteArrayLiteral(R"(import QtQuick
Window {
    Text { x: 10.5; text: "б"; font.family: "DejaVu Sans"; font.pointSize: 9.75 }
    Text { x: 20; y: 20; text: "б "; font.family: "DejaVu Sans"; font.pointSize: 10.125 }
    Text { x: 30.25; y: 40; text: "а"; font.family: "DejaVu Sans"; font.pointSize: 10 }
    Text { x: 40.99; y: 60; text: "а"; font.family: "DejaVu Sans"; font.pointSize: 10 }
    Item {
        visible: false
        Text { text: "в\nв😀"; font.family: "DejaVu Sans"; font.pixelSize: 20; font.bold: true }
    }
    TextInput { font.family: "DejaVu Sans"; font.pixelSize: 15 }
    Text { y: 80; textFormat: Text.StyledText; text: "<b>в</b>"; font.family: "DejaVu Sans"; font.pointSize: 12 }
    Item {
        TextMetrics { text: "гг"; font.family: "DejaVu Sans"; font.pointSize: 9.75 }
    }
}
)"),
                      QUrl());
    const std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    QVERIFY2(window, qPrintable(component.errorString()));
    keepStartFonts(shownText(window), {}, {});
    const auto font = [](qreal points, int pixels, int weight) {
        QFont f(QStringLiteral("DejaVu Sans"));
        if (points > 0)
            f.setPointSizeF(points);
        else
            f.setPixelSize(pixels);
        f.setWeight(QFont::Weight(weight));
        return f;
    };
    // The glyph numbers of а, б and a bold в, and the numbers of glyphs, from the fonts' own tables.
    const auto countOf = [](const QRawFont &raw) {
        const QByteArray maxp = raw.fontTable("maxp");
        return maxp.size() < 6 ? QString()
                               : QStringLiteral("#") + QString::number(quint8(maxp.at(4)) * 256 + quint8(maxp.at(5)));
    };
    QFont ten = font(10, 0, 400);
    const QRawFont raw = QRawFont::fromFont(ten);
    const QList<quint32> glyphs = raw.glyphIndexesForString(QStringLiteral("аб"));
    const QString count = countOf(raw);
    QVERIFY(!count.isEmpty());
    QCOMPARE(glyphs.size(), 2);
    QVERIFY(glyphs.at(0) != glyphs.at(1));
    const QRawFont bold = QRawFont::fromFont(font(12, 0, 700));
    const QString boldCount = countOf(bold);
    QVERIFY(!boldCount.isEmpty());
    // Drawn text: no characters to measure, then the engine's line, its sample the first letter drawn in it, the
    // font's number of glyphs, and each glyph by number with the quarters past the first it falls on (б on a whole
    // pixel and a half, а a quarter and a 64th short of one past). Styled text is taken without its markup, a span
    // in the font its markup makes. Text that is not shown, or measured, keeps its characters, once each, without
    // spaces and line breaks. The fonts come in the order of their descriptions.
    QStringList drawnGlyphs{QString::number(glyphs.at(0)) + QStringLiteral(":14"),
                            QString::number(glyphs.at(1)) + QStringLiteral(":2")};
    if (glyphs.at(1) < glyphs.at(0))
        std::swap(drawnGlyphs[0], drawnGlyphs[1]);
    const QStringList expected{font(0, 15, 400).toString() + QStringLiteral("\n"),
                               font(0, 20, 700).toString() + QStringLiteral("\nв\U0001F600"),
                               ten.toString() + QStringLiteral("\n\nб ") + count + QLatin1Char(' ')
                                   + drawnGlyphs.join(QLatin1Char(' ')),
                               font(12, 0, 700).toString() + QStringLiteral("\n\nв ") + boldCount + QLatin1Char(' ')
                                   + QString::number(bold.glyphIndexesForString(QStringLiteral("в")).value(0)),
                               font(9.75, 0, 400).toString() + QStringLiteral("\nг")};
    QCOMPARE(lastStartFonts(), expected);

    // What the window shows later comes after: the glyphs and quarters that the first frame did not draw, in a font
    // it had and in one of its own; what both show is not kept twice, and a font with nothing new later goes.
    QQmlComponent laterComponent(&engine);
    laterComponent.setData(QByteArrayLiteral(R"(import QtQuick
Window {
    property bool later: false
    Text { x: 10; text: "а"; font.family: "DejaVu Sans"; font.pointSize: 10 }
    Text { x: 30; text: "б"; font.family: "DejaVu Sans"; font.pointSize: 10 }
    Text { y: 20; text: "д"; font.family: "DejaVu Sans"; font.pointSize: 11 }
    Repeater {
        model: later ? [{ x: 40, y: 40, text: "б", size: 10 }, { x: 30, y: 60, text: "в", size: 10 },
                        { x: 10.5, y: 80, text: "а", size: 10 }, { x: 0, y: 100, text: "г", size: 12 }] : []
        Text {
            required property var modelData
            x: modelData.x
            y: modelData.y
            text: modelData.text
            font.family: "DejaVu Sans"
            font.pointSize: modelData.size
        }
    }
}
)"),
                           QUrl());
    const std::unique_ptr<QObject> laterRoot(laterComponent.create());
    auto *laterWindow = qobject_cast<QQuickWindow *>(laterRoot.get());
    QVERIFY2(laterWindow, qPrintable(laterComponent.errorString()));
    const ShownText first = shownText(laterWindow);
    laterWindow->setProperty("later", true);
    keepStartFonts(first, shownText(laterWindow), {});
    const QList<quint32> abv = raw.glyphIndexesForString(QStringLiteral("абв"));
    QCOMPARE(abv.size(), 3);
    // Glyphs by number, each with the quarters it adds to the whole pixel.
    const auto glyphList = [](QList<std::pair<quint32, QString>> glyphs) {
        std::sort(glyphs.begin(), glyphs.end());
        QStringList listed;
        for (const auto &[glyph, quarters] : glyphs)
            listed << QString::number(glyph) + quarters;
        return listed.join(QLatin1Char(' '));
    };
    const QRawFont eleven = QRawFont::fromFont(font(11, 0, 400));
    const QRawFont twelve = QRawFont::fromFont(font(12, 0, 400));
    QCOMPARE(lastStartFonts(),
             (QStringList{ten.toString() + QStringLiteral("\n\nа ") + count + QLatin1Char(' ')
                              + glyphList({{abv.at(0), QString()}, {abv.at(1), QString()}}),
                          font(11, 0, 400).toString() + QStringLiteral("\n\nд ") + countOf(eleven) + QLatin1Char(' ')
                              + QString::number(eleven.glyphIndexesForString(QStringLiteral("д")).value(0)),
                          ten.toString() + QStringLiteral("\n\nа ") + count + QLatin1Char(' ')
                              + glyphList({{abv.at(0), QStringLiteral(":2")}, {abv.at(2), QString()}}),
                          font(12, 0, 400).toString() + QStringLiteral("\n\nг ") + countOf(twelve) + QLatin1Char(' ')
                              + QString::number(twelve.glyphIndexesForString(QStringLiteral("г")).value(0))}));

    // Descriptions that are no fonts are passed over, as are characters that no font has, glyphs that are no
    // numbers or no glyphs, and glyphs numbered for a font of another number of glyphs; a description alone, or
    // with its characters only, as earlier starts kept them, is still a font. Events queued meanwhile are handled.
    bool handled = false;
    QTimer::singleShot(0, [&] { handled = true; });
    int asked = 0;
    prepareFonts({QString(), QStringLiteral("no font"), QStringLiteral("no font\nабв"), expected.at(2),
                  expected.at(1) + QStringLiteral("\U0010FFFD\u0301"), font(0, 13, 400).toString(),
                  ten.toString() + QStringLiteral("\nабв\nб ") + count + QStringLiteral(" x 1: 99999:1234 7:x9\n\n"),
                  ten.toString() + QStringLiteral("\n\nб"), ten.toString() + QStringLiteral("\n\nб #1 5:123")},
                 [&] { return ++asked > 1000; });
    QVERIFY(handled);
    QVERIFY(asked > 0);

    // Told that it has done enough, it stops at once: asked once, after the first eight glyphs or the first font.
    asked = 0;
    prepareFonts({ten.toString() + QStringLiteral("\n\nб ") + count + QStringLiteral(" 1 2 3 4 5 6 7 8 9 10"),
                  ten.toString() + QStringLiteral("\nабв")},
                 [&] {
                     ++asked;
                     return true;
                 });
    QCOMPARE(asked, 1);
    asked = 0;
    prepareFonts({ten.toString() + QStringLiteral("\nабв"), ten.toString() + QStringLiteral("\nгде")}, [&] {
        ++asked;
        return true;
    });
    QCOMPARE(asked, 1);
}

void TestAppFonts::interfaceFont()
{
    // The interface's text, its measures and the fonts it makes in QML all take the application's font fully
    // hinted, whether or not the interface's own fonts were loaded.
    const QFont before = QGuiApplication::font();
    for (const bool loaded : {false, true}) {
        QGuiApplication::setFont(tuvel::interfaceFont(loaded));
        QCOMPARE(QGuiApplication::font().family() == QStringLiteral("Golos Text"), loaded);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(QByteArrayLiteral(R"(import QtQuick
Item {
    property font made: Qt.font({ family: "DejaVu Sans", pixelSize: 13, weight: Font.DemiBold })
    property alias text: text
    property alias metrics: metrics
    Text { id: text; text: "1.1"; font.family: "DejaVu Sans Mono"; font.pointSize: 9.5; font.weight: Font.Medium }
    TextMetrics { id: metrics; text: "411"; font.pixelSize: 12 }
}
)"),
                          QUrl());
        const std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        const QFont text = root->property("text").value<QObject *>()->property("font").value<QFont>();
        const QFont metrics = root->property("metrics").value<QObject *>()->property("font").value<QFont>();
        for (const QFont &font : {root->property("made").value<QFont>(), text, metrics})
            QCOMPARE(font.hintingPreference(), QFont::PreferFullHinting);
        QCOMPARE(text.weight(), QFont::Medium);
    }
    QGuiApplication::setFont(before);
}

QTEST_MAIN(TestAppFonts)
#include "tst_appfonts.moc"
