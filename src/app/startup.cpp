#include "app/startup.h"

#include "app/appcontroller.h"
#include "core/tempfiles.h"
#include "services/attachmentstore.h"
#include "services/companyfiles.h"
#include "services/companyregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLibraryInfo>
#include <QMap>
#include <QMetaProperty>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRawFont>
#include <QSet>
#include <QSettings>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <memory>

namespace tuvel {

void clearInterruptedRuns(const QString &companiesFolder)
{
    if (!companiesFolder.isEmpty())
        CompanyRegistry(companiesFolder).recoverInterrupted();
    // The letters, prints and plain copies of a killed run do not stay in the temporary folder.
    removeStaleTempFolders();
    // Nor its parts beside the user's files, whose names it kept in the companies folder, also after a reboot.
    removeStaleRunFiles(companiesFolder);
}

QString demoCompanyPath(const QString &companiesFolder)
{
    const QString stem = QFileInfo(DemoCompanyFile).completeBaseName();
    QString path = companyfiles::numberedName(companiesFolder, stem, 1);
    // A file with content is a demo made before (or another instance's just made); attached files beside an empty or
    // missing one are a leftover the new demo would read as its own.
    for (int number = 2; number < 1000; ++number) {
        const QFileInfo file(path);
        if ((file.isFile() && file.size() > 0) || !companyfiles::occupied(AttachmentStore::pathFor(path)))
            break;
        path = companyfiles::numberedName(companiesFolder, stem, number);
    }
    return path;
}

OpenedCompany openStartCompanyFile(const QString &companiesFolder, QThread *receiver)
{
    clearInterruptedRuns(companiesFolder);
    OpenedCompany opened;
    const QString last = AppController::lastCompanyFile(companiesFolder);
    // The check of the file's pages reads the whole file: it starts a while after the counts, once the window has
    // drawn its view and the start has settled.
    const auto check = Database::DamageCheck::Later;
    // Off the window's thread, the prepared files named as out of reach are asked again.
    const auto named = NamedFiles::Asked;
    if (!last.isEmpty())
        opened = AppController::openCompanyFile(last, false, check, named);
    if (!opened.db)
        opened = AppController::openCompanyFile(demoCompanyPath(companiesFolder), true, check, named);
    if (opened.db)
        opened.db->moveToThread(receiver);
    return opened;
}

namespace {

bool hasItem(const QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.cbegin(), children.cend(), [&](const QQuickItem *child) { return hasItem(child, name); });
}

const QString startFontsKey = QStringLiteral("ui/startFonts");

// The indexes of a type's properties that its text is laid out by, -1 for one it lacks or has of another type.
struct TextProperties {
    int font = -1;
    int text = -1;
    int alignment = -1;
    int wrapMode = -1;
    int renderType = -1;
    int textFormat = -1;
    int leftPadding = -1;
    int rightPadding = -1;
    int maximumLineCount = -1;
};

int propertyOfType(const QMetaObject *meta, const char *name, QMetaType type)
{
    const int index = meta->indexOfProperty(name);
    return index >= 0 && meta->property(index).metaType() == type ? index : -1;
}

// An enumeration's or a number's property as an int, `fallback` when the type lacks it.
int intProperty(const QObject *object, int index, int fallback)
{
    return index < 0 ? fallback : object->metaObject()->property(index).read(object).toInt();
}

qreal realProperty(const QObject *object, int index)
{
    return index < 0 ? 0 : object->metaObject()->property(index).read(object).toReal();
}

// The glyphs drawn in one font engine (one script of a font), each with the quarter-pixel positions it is drawn at
// (0 to 3, and 4 for a position a 64th short of the next pixel, as the engine rounds them).
struct Drawn {
    QRawFont engine;
    // A character laid out alone in the font that takes this engine.
    QString sample;
    QMap<quint32, QSet<int>> quarters;
};

// What a font shows at the first frame: the characters of its text that is measured or not drawn, and the
// glyphs of its drawn text by engine.
struct Shown {
    QString characters;
    QList<Drawn> drawn;
};

// The quarter of a pixel that a glyph at x is drawn at, as the engine works it out in 64ths.
int quarterOf(qreal x)
{
    const qint64 sixtyFourths = qRound64(x * 64);
    const int fraction = int(((sixtyFourths % 64) + 64) % 64);
    return fraction == 0 ? 0 : (fraction + 1) * 4 / 64;
}

// Lays the text out as Text and text fields do, at the item's place in the window, and notes each glyph it draws
// with the quarter-pixel position it falls on, under the font of the span of the text that draws it.
void collectDrawn(const ShownText::Text &shownText, QMap<QString, Shown> &shown)
{
    const QString &text = shownText.text;
    QTextLayout layout(text, shownText.font);
    layout.setTextOption(shownText.option);
    layout.setFormats(shownText.formats);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    for (int lines = 0; lines < shownText.maximumLines; ++lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        if (shownText.width > 0)
            line.setLineWidth(shownText.width);
    }
    layout.endLayout();

    QList<QTextLayout::FormatRange> spans = shownText.formats;
    if (spans.isEmpty())
        spans.append({0, int(text.size()), {}});
    const auto isLetter = [](QStringView character) {
        return !character.isEmpty() && QChar::script(character.toUcs4().value(0)) > QChar::Script_Common;
    };
    for (const QTextLayout::FormatRange &span : std::as_const(spans)) {
        Shown &font = shown[span.format.font().resolve(shownText.font).toString()];
        const qsizetype end = std::min<qsizetype>(text.size(), qsizetype(span.start) + span.length);
        // A character of the span that the engine draws: a letter of its script where there is one, as a digit or
        // a sign takes the script of the letters beside it and alone would take an engine of its own.
        const auto sampleOf = [&](const QRawFont &engine, bool letter) {
            for (qsizetype i = span.start; i < end; ++i) {
                const qsizetype length = text.at(i).isHighSurrogate() ? 2 : 1;
                const QString character = text.mid(i, length);
                if (text.at(i).isSpace() || text.at(i).isLowSurrogate() || (letter && !isLetter(character)))
                    continue;
                const QList<QGlyphRun> runs = layout.glyphRuns(int(i), int(length));
                if (std::any_of(runs.cbegin(), runs.cend(), [&](const QGlyphRun &r) { return r.rawFont() == engine; }))
                    return character;
            }
            return QString();
        };
        const QList<QGlyphRun> runs = layout.glyphRuns(span.start, int(end - span.start));
        for (const QGlyphRun &run : runs) {
            const QRawFont engine = run.rawFont();
            auto drawn = std::find_if(font.drawn.begin(), font.drawn.end(),
                                      [&](const Drawn &d) { return d.engine == engine; });
            if (drawn == font.drawn.end()) {
                font.drawn.append({engine, {}, {}});
                drawn = font.drawn.end() - 1;
            }
            if (!isLetter(drawn->sample)) {
                const QString letter = sampleOf(engine, true);
                if (!letter.isEmpty())
                    drawn->sample = letter;
                else if (drawn->sample.isEmpty())
                    drawn->sample = sampleOf(engine, false);
            }
            // A space draws nothing.
            const quint32 space = engine.glyphIndexesForString(QStringLiteral(" ")).value(0);
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g) {
                if (glyphs.at(g) != space)
                    drawn->quarters[glyphs.at(g)].insert(quarterOf(shownText.origin + positions.at(g).x()));
            }
        }
    }
}

// Styled text as its item shows it: the text without its markup, and the spans of it whose font the markup changes.
void takeStyled(ShownText::Text &shown)
{
    QTextDocument document;
    document.setHtml(shown.text);
    QString text;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            text += QChar::LineSeparator;
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            QTextCharFormat format;
            format.setFont(fragment.fragment().charFormat().font(), QTextCharFormat::FontPropertiesSpecifiedOnly);
            shown.formats.append({int(text.size()), fragment.fragment().length(), format});
            text += fragment.fragment().text();
        }
    }
    shown.text = text;
}

// The font of an object's text and the text, when it has both: an item's laid out at half-point steps, as Text
// and text fields lay theirs out, another's (a text's metrics) as it is. A visible item's text is taken with what
// it is laid out by and where it stands, to note its glyphs where they are drawn.
void collectFont(const QObject *object, bool item, QHash<const QMetaObject *, TextProperties> &properties,
                 QList<ShownText::Text> &texts)
{
    const QMetaObject *meta = object->metaObject();
    auto known = properties.constFind(meta);
    if (known == properties.cend()) {
        const QMetaType real = QMetaType::fromType<qreal>();
        const QMetaType number = QMetaType::fromType<int>();
        const auto enumeration = [&](const char *name) {
            const int index = meta->indexOfProperty(name);
            return index >= 0 && meta->property(index).isEnumType() ? index : -1;
        };
        known = properties.insert(meta, {propertyOfType(meta, "font", QMetaType::fromType<QFont>()),
                                         propertyOfType(meta, "text", QMetaType::fromType<QString>()),
                                         enumeration("effectiveHorizontalAlignment"), enumeration("wrapMode"),
                                         enumeration("renderType"), enumeration("textFormat"),
                                         propertyOfType(meta, "leftPadding", real),
                                         propertyOfType(meta, "rightPadding", real),
                                         propertyOfType(meta, "maximumLineCount", number)});
    }
    if (known->font < 0)
        return;
    ShownText::Text shown;
    shown.font = meta->property(known->font).read(object).value<QFont>();
    if (item && shown.font.pointSizeF() > 0)
        shown.font.setPointSizeF(qRound(shown.font.pointSizeF() * 2) / 2.0);
    if (known->text >= 0)
        shown.text = meta->property(known->text).read(object).toString();
    if (known->textFormat >= 0) {
        const QMetaProperty format = meta->property(known->textFormat);
        const QByteArray key = format.enumerator().valueToKey(format.read(object).toInt());
        if (key == "StyledText" || key == "RichText" || (key == "AutoText" && Qt::mightBeRichText(shown.text)))
            takeStyled(shown);
    }
    const auto *quickItem = item ? static_cast<const QQuickItem *>(object) : nullptr;
    shown.drawn = quickItem && quickItem->isVisible() && quickItem->window() && !shown.text.isEmpty();
    if (shown.drawn) {
        shown.option.setAlignment(Qt::Alignment(intProperty(object, known->alignment, Qt::AlignLeft)));
        shown.option.setWrapMode(QTextOption::WrapMode(intProperty(object, known->wrapMode, QTextOption::NoWrap)));
        // Qt's own rendering lays out by the font's design metrics; the native one does not.
        shown.option.setUseDesignMetrics(intProperty(object, known->renderType, 0) == 0);
        const qreal left = realProperty(object, known->leftPadding);
        shown.width = quickItem->width() - left - realProperty(object, known->rightPadding);
        shown.maximumLines = intProperty(object, known->maximumLineCount, INT_MAX);
        shown.origin = quickItem->mapToScene(QPointF(left, 0)).x();
    }
    texts.append(shown);
}

// The fonts of the text of the item, of what it holds and of the items under it.
void collectFonts(const QQuickItem *item, QHash<const QMetaObject *, TextProperties> &properties,
                  QList<ShownText::Text> &texts)
{
    if (const auto *drawer = qobject_cast<const TextDrawer *>(item))
        texts += drawer->drawnTexts();
    collectFont(item, true, properties, texts);
    const QObjectList held = item->children();
    for (const QObject *object : held) {
        if (!object->isQuickItemType())
            collectFont(object, false, properties, texts);
    }
    const QList<QQuickItem *> children = item->childItems();
    for (const QQuickItem *child : children)
        collectFonts(child, properties, texts);
}

// Each character once, in order, without spaces and line breaks.
QString distinctCharacters(const QString &text)
{
    QList<uint> characters = text.toUcs4();
    characters.removeIf([](uint c) { return QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control; });
    std::sort(characters.begin(), characters.end());
    characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), characters.size());
}

// The number of glyphs the font has, from its "maxp" table; 0 without one.
quint32 glyphCount(const QRawFont &font)
{
    const QByteArray maxp = font.fontTable("maxp");
    return maxp.size() < 6 ? 0 : quint32(quint8(maxp.at(4))) << 8 | quint8(maxp.at(5));
}

// A font as the settings keep it: its description; the characters to measure; then, a line for each of its
// engines, a character that takes the engine, the number of glyphs its font has after a "#" (another version of
// the font numbers its glyphs otherwise), and each glyph drawn in it, by number, with the quarters other than the
// first that it is drawn at after a colon ("Д #678 412 87:13").
QString entryOf(const QString &description, const Shown &shown)
{
    QString entry = description + QLatin1Char('\n') + distinctCharacters(shown.characters);
    for (const Drawn &drawn : shown.drawn) {
        if (drawn.sample.isEmpty() || drawn.quarters.isEmpty())
            continue;
        entry += QLatin1Char('\n') + drawn.sample + QStringLiteral(" #") + QString::number(glyphCount(drawn.engine));
        for (auto glyph = drawn.quarters.cbegin(); glyph != drawn.quarters.cend(); ++glyph) {
            entry += QLatin1Char(' ') + QString::number(glyph.key());
            QList<int> quarters(glyph->cbegin(), glyph->cend());
            quarters.removeAll(0);
            std::sort(quarters.begin(), quarters.end());
            if (!quarters.isEmpty())
                entry += QLatin1Char(':');
            for (int quarter : quarters)
                entry += QChar(u'0' + quarter);
        }
    }
    return entry;
}

// One kept font's engine and the glyphs it draws: each glyph's number and the quarters other than the first it is
// drawn at.
struct Kept {
    QRawFont engine;
    QList<std::pair<quint32, QString>> glyphs;
};

// Lays the text out in the font, which makes the engine of each script among its characters and its shaper.
QList<QGlyphRun> laidOut(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return layout.glyphRuns();
}

} // namespace

QFont interfaceFont(bool fontsLoaded)
{
    // Fully hinted: Qt draws such glyphs on whole pixels, each glyph once, where unhinted or lightly hinted ones are
    // drawn at up to four quarter-pixel positions each; that drawing was most of the work of the start's text.
    QFont font = fontsLoaded ? QFont(QStringLiteral("Golos Text")) : QGuiApplication::font();
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

QStringList lastStartFonts()
{
    return QSettings().value(startFontsKey).toStringList();
}

void prepareFonts(const QStringList &fonts, const std::function<bool()> &enough)
{
    int drawnSinceEvents = 0;
    bool stopped = false;
    // Handles the thread's events and tells whether to stop.
    const auto handledEnough = [&] {
        QCoreApplication::processEvents();
        stopped = stopped || (enough && enough());
        return stopped;
    };
    // Counts a glyph drawn; handles the events every eight glyphs.
    const auto drawnEnough = [&] { return ++drawnSinceEvents % 8 == 0 ? handledEnough() : stopped; };

    // Every Text reads the weight of the application's font at its first layout, from the font information it
    // starts with, which makes that font's engine: it is made here first.
    QFontInfo(QGuiApplication::font()).weight();

    // Then the engines, and each glyph drawn on a whole pixel, put in its engine's cache directly, where the
    // window's text finds the size of what it draws. The text measured or not drawn is only laid out, which reads
    // its glyphs' advances; a space alone makes the engine of the script common to all, which the text's metrics
    // ask for.
    QList<Kept> kept;
    for (const QString &entry : fonts) {
        const QStringList lines = entry.split(QLatin1Char('\n'));
        QFont font;
        if (!font.fromString(lines.at(0)))
            continue;
        laidOut(QStringLiteral(" "), font);
        if (!lines.value(1).isEmpty())
            laidOut(lines.at(1), font);
        // The glyphs the window draws, each in the engine that the line's character takes.
        for (qsizetype l = 2; l < lines.size(); ++l) {
            const QStringList parts = lines.at(l).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QList<QGlyphRun> runs = parts.size() < 3 ? QList<QGlyphRun>() : laidOut(parts.at(0), font);
            if (runs.isEmpty())
                continue;
            Kept engine{runs.constFirst().rawFont(), {}};
            // Glyphs numbered by another version of the font are passed over.
            const quint32 count = glyphCount(engine.engine);
            if (parts.at(1) != QLatin1Char('#') + QString::number(count))
                continue;
            QList<quint32> glyphs;
            for (qsizetype p = 2; p < parts.size(); ++p) {
                const qsizetype colon = parts.at(p).indexOf(QLatin1Char(':'));
                bool valid = false;
                const quint32 glyph = QStringView(parts.at(p)).left(colon).toUInt(&valid);
                if (!valid || glyph >= count)
                    continue;
                glyphs.append(glyph);
                if (colon >= 0)
                    engine.glyphs.append({glyph, parts.at(p).mid(colon + 1)});
            }
            // The window's layouts read the advances in the font's design metrics, which a glyph drawn into the
            // cache does not give them.
            engine.engine.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
            for (quint32 glyph : std::as_const(glyphs)) {
                engine.engine.alphaMapForGlyph(glyph, QRawFont::PixelAntialiasing);
                if (drawnEnough())
                    return;
            }
            kept.append(engine);
        }
        if (handledEnough())
            return;
    }

    // Then those drawn at a quarter of a pixel, as the window will draw them, on a scratch image, until the window
    // can be made: what is left the window's first frame draws.
    QImage scratch(32, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    for (const Kept &engine : std::as_const(kept)) {
        for (const auto &[glyph, quarters] : engine.glyphs) {
            for (const QChar quarter : quarters) {
                const int q = quarter.unicode() - u'0';
                if (q < 1 || q > 4)
                    continue;
                QGlyphRun run;
                run.setRawFont(engine.engine);
                run.setGlyphIndexes({glyph});
                // A 64th short of the quarter: the engine adds one before rounding down.
                run.setPositions({QPointF(8 + (16 * q - 1) / 64.0, 40)});
                painter.drawGlyphRun(QPointF(), run);
                if (drawnEnough())
                    return;
            }
        }
    }
}

ShownText shownText(const QQuickWindow *window)
{
    QHash<const QMetaObject *, TextProperties> properties;
    ShownText shown;
    collectFonts(window->contentItem(), properties, shown.texts);
    return shown;
}

void keepStartFonts(const ShownText &first, const ShownText &later, const QStringList &kept)
{
    // Each font as the engines are asked for it, with what is shown in it.
    const auto fontsOf = [](const ShownText &shownText) {
        QMap<QString, Shown> shown;
        for (const ShownText::Text &text : shownText.texts) {
            if (text.drawn)
                collectDrawn(text, shown);
            else
                shown[text.font.toString()].characters += text.text;
        }
        return shown;
    };
    const QMap<QString, Shown> atFirst = fontsOf(first);
    QStringList fonts;
    for (auto font = atFirst.cbegin(); font != atFirst.cend(); ++font)
        fonts << entryOf(font.key(), font.value());
    // Then what the window shows later and did not at its first frame: its characters, and its glyphs at the
    // quarters they were not drawn at then.
    QMap<QString, Shown> atLater = fontsOf(later);
    for (auto font = atLater.begin(); font != atLater.end(); ++font) {
        const auto before = atFirst.constFind(font.key());
        if (before == atFirst.cend())
            continue;
        font->characters.removeIf([&](QChar c) { return before->characters.contains(c); });
        for (Drawn &drawn : font->drawn) {
            const auto earlier = std::find_if(before->drawn.cbegin(), before->drawn.cend(),
                                              [&](const Drawn &d) { return d.engine == drawn.engine; });
            if (earlier == before->drawn.cend())
                continue;
            for (auto glyph = drawn.quarters.begin(); glyph != drawn.quarters.end();) {
                *glyph -= earlier->quarters.value(glyph.key());
                glyph = glyph->isEmpty() ? drawn.quarters.erase(glyph) : std::next(glyph);
            }
        }
    }
    for (auto font = atLater.cbegin(); font != atLater.cend(); ++font) {
        const bool drawsMore = std::any_of(font->drawn.cbegin(), font->drawn.cend(),
                                           [](const Drawn &d) { return !d.quarters.isEmpty(); });
        if (drawsMore || !distinctCharacters(font->characters).isEmpty())
            fonts << entryOf(font.key(), font.value());
    }
    if (fonts != kept)
        QSettings().setValue(startFontsKey, fonts);
}

void reportFirstFrame(QQuickWindow *window)
{
    // A frame drew every item there is when it was swapped: the items are made on this thread, between frames.
    const auto journalShown = std::make_shared<QMetaObject::Connection>();
    *journalShown = QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, journalShown] {
        if (!hasItem(window->contentItem(), QStringLiteral("journalList")))
            return;
        std::printf("journal shown\n");
        std::fflush(stdout);
        QObject::disconnect(*journalShown);
    });
    // A run under a tool that slows the program down (scripts/startup-order) idles longer, so that the work done
    // after the first frame is done in it too.
    const int idleMs =
        qEnvironmentVariableIsSet("TUVEL_IDLE_MS") ? qEnvironmentVariableIntValue("TUVEL_IDLE_MS") : 1500;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [idleMs] {
            std::printf("first frame\n");
            std::fflush(stdout);
            QTimer::singleShot(idleMs, [] {
                QFile status(QStringLiteral("/proc/self/status"));
                qint64 rss = 0;
                if (status.open(QIODevice::ReadOnly)) {
                    for (const QByteArray &line : status.readAll().split('\n')) {
                        if (line.startsWith("VmRSS:"))
                            rss = line.mid(6).trimmed().split(' ').value(0).toLongLong();
                    }
                }
                std::printf("idle memory %lld kB\n", qlonglong(rss));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        },
        Qt::SingleShotConnection);
}

namespace {

// The labels of Qt Quick's own file dialog that Qt's Bulgarian catalogue does not have.
class DialogTexts final : public QTranslator
{
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char * /*disambiguation*/,
                      int /*n*/) const override
    {
        if (qstrcmp(context, "FileDialog") != 0)
            return {};
        if (qstrcmp(sourceText, "File name") == 0)
            return QStringLiteral("Име на файла");
        if (qstrcmp(sourceText, "Filter") == 0)
            return QStringLiteral("Филтър");
        return {};
    }
};

} // namespace

int installQtTranslations(QCoreApplication &app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Installed first, so that Qt's catalogues, searched from the last installed, win once they have these texts.
    QCoreApplication::installTranslator(new DialogTexts(&app));
    int installed = 0;
    // "qt_bg" gathers the base catalogue; the Qt Quick dialogs have theirs in "qtdeclarative_bg".
    for (const QString &name : {QStringLiteral("qt_bg"), QStringLiteral("qtdeclarative_bg")}) {
        auto *translator = new QTranslator(&app);
        if (translator->load(name, folder) && QCoreApplication::installTranslator(translator))
            ++installed;
        else
            delete translator;
    }
    if (installed == 0)
        qWarning("Qt's Bulgarian translations are missing from %s", qUtf8Printable(folder));
    return installed;
}

} // namespace tuvel
