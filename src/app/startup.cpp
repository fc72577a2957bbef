#include "app/startup.h"

#include "app/appcontroller.h"
#include "services/companyregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>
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

// The fonts of the item's text and of the text under it, by the engines they use: family, pixel size, weight and
// slant.
void collectFonts(const QQuickItem *item, QHash<const QMetaObject *, int> &fontProperty, QStringList &fonts)
{
    const QMetaObject *meta = item->metaObject();
    auto known = fontProperty.constFind(meta);
    if (known == fontProperty.cend()) {
        const int index = meta->indexOfProperty("font");
        known = fontProperty.insert(
            meta, index >= 0 && meta->property(index).metaType() == QMetaType::fromType<QFont>() ? index : -1);
    }
    if (*known >= 0) {
        QFont shown = meta->property(*known).read(item).value<QFont>();
        // Text and text fields lay out at half-point steps.
        if (shown.pointSizeF() > 0)
            shown.setPointSizeF(qRound(shown.pointSizeF() * 2) / 2.0);
        const QFontInfo info(shown);
        QFont font(info.family());
        font.setPixelSize(info.pixelSize());
        font.setWeight(QFont::Weight(info.weight()));
        font.setItalic(info.italic());
        fonts << font.toString();
    }
    const QList<QQuickItem *> children = item->childItems();
    for (const QQuickItem *child : children)
        collectFonts(child, fontProperty, fonts);
}

} // namespace

QStringList lastStartFonts()
{
    return QSettings().value(startFontsKey).toStringList();
}

void prepareFonts(const QStringList &fonts)
{
    for (const QString &description : fonts) {
        QFont font;
        if (!font.fromString(description))
            continue;
        // Laying out a space makes the engine and its shaper.
        QTextLayout layout(QStringLiteral(" "), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QCoreApplication::processEvents();
    }
}

void keepStartFonts(const QQuickWindow *window, const QStringList &kept)
{
    QHash<const QMetaObject *, int> fontProperty;
    QStringList fonts;
    collectFonts(window->contentItem(), fontProperty, fonts);
    fonts.sort();
    fonts.removeDuplicates();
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
