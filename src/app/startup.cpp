#include "app/startup.h"

#include "app/appcontroller.h"
#include "services/companyregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QLibraryInfo>
#include <QMap>
#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRawFont>
#include <QSettings>
#include <QTextLayout>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace tuvel {

OpenedCompany openStartCompanyFile(const QString &companiesFolder, QThread *receiver)
{
    if (!companiesFolder.isEmpty())
        CompanyRegistry(companiesFolder).recoverInterrupted();
    OpenedCompany opened;
    const QString last = AppController::lastCompanyFile(companiesFolder);
    if (!last.isEmpty())
        opened = AppController::openCompanyFile(last, false);
    if (!opened.db)
        opened = AppController::openCompanyFile(QDir(companiesFolder).filePath(DemoCompanyFile), true);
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

// The indexes of a type's "font" and "text" properties, -1 for one it lacks or has of another type.
struct TextProperties {
    int font = -1;
    int text = -1;
};

int propertyOfType(const QMetaObject *meta, const char *name, QMetaType type)
{
    const int index = meta->indexOfProperty(name);
    return index >= 0 && meta->property(index).metaType() == type ? index : -1;
}

// The font of an object's text and the text, when it has both: an item's laid out at half-point steps, as Text
// and text fields lay theirs out, another's (a text's metrics) as it is.
void collectFont(const QObject *object, bool item, QHash<const QMetaObject *, TextProperties> &properties,
                 QMap<QString, QString> &fonts)
{
    const QMetaObject *meta = object->metaObject();
    auto known = properties.constFind(meta);
    if (known == properties.cend()) {
        known = properties.insert(meta, {propertyOfType(meta, "font", QMetaType::fromType<QFont>()),
                                         propertyOfType(meta, "text", QMetaType::fromType<QString>())});
    }
    if (known->font < 0)
        return;
    QFont font = meta->property(known->font).read(object).value<QFont>();
    if (item && font.pointSizeF() > 0)
        font.setPointSizeF(qRound(font.pointSizeF() * 2) / 2.0);
    QString &characters = fonts[font.toString()];
    if (known->text >= 0)
        characters += meta->property(known->text).read(object).toString();
}

// The fonts of the text of the item, of what it holds and of the items under it, each as the engines are asked
// for it, with the characters shown in it.
void collectFonts(const QQuickItem *item, QHash<const QMetaObject *, TextProperties> &properties,
                  QMap<QString, QString> &fonts)
{
    collectFont(item, true, properties, fonts);
    const QObjectList held = item->children();
    for (const QObject *object : held) {
        if (!object->isQuickItemType())
            collectFont(object, false, properties, fonts);
    }
    const QList<QQuickItem *> children = item->childItems();
    for (const QQuickItem *child : children)
        collectFonts(child, properties, fonts);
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

} // namespace

QStringList lastStartFonts()
{
    return QSettings().value(startFontsKey).toStringList();
}

void prepareFonts(const QStringList &fonts)
{
    for (const QString &entry : fonts) {
        const qsizetype cut = entry.indexOf(QLatin1Char('\n'));
        QFont font;
        if (!font.fromString(entry.left(cut)))
            continue;
        // A space alone makes the engine of the script common to all, which the text's metrics ask for. Laying the
        // characters out makes the engine of each script among them and its shaper; drawing each glyph once puts
        // it in the engine's cache, which the window's layouts then read their advances from and its first frame
        // draws from.
        for (const QString &text : {QStringLiteral(" "), cut < 0 ? QString() : entry.mid(cut + 1)}) {
            if (text.isEmpty())
                continue;
            QTextLayout layout(text, font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            for (const QGlyphRun &run : runs) {
                const QRawFont raw = run.rawFont();
                const QList<quint32> glyphs = run.glyphIndexes();
                for (qsizetype i = 0; i < glyphs.size(); ++i) {
                    raw.alphaMapForGlyph(glyphs.at(i), QRawFont::PixelAntialiasing);
                    if (i % 8 == 7)
                        QCoreApplication::processEvents();
                }
            }
        }
        QCoreApplication::processEvents();
    }
}

void keepStartFonts(const QQuickWindow *window, const QStringList &kept)
{
    QHash<const QMetaObject *, TextProperties> properties;
    QMap<QString, QString> shown;
    collectFonts(window->contentItem(), properties, shown);
    QStringList fonts;
    for (auto font = shown.cbegin(); font != shown.cend(); ++font)
        fonts << font.key() + QLatin1Char('\n') + distinctCharacters(font.value());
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
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            std::printf("first frame\n");
            std::fflush(stdout);
            QTimer::singleShot(1500, [] {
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
