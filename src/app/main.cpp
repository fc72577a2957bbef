#include "app/appcontroller.h"
#include "app/quitsignals.h"
#include "app/startup.h"
#include "app/windowagent.h"
#include "core/tempfiles.h"

#include <QAtomicInteger>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlExtensionPlugin>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QResource>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(TUVEL_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

Q_IMPORT_QML_PLUGIN(TuvelPlugin)

namespace {

// Warnings seen during a smoke test; Qt may log from any thread.
QAtomicInteger<qint32> warningCount(0);
QtMessageHandler previousMessageHandler = nullptr;

void smokeMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warningCount.ref();
    if (previousMessageHandler)
        previousMessageHandler(type, context, text);
}

// The user's zoom becomes Qt's scale factor, read before the application object exists.
// Unattended runs keep the natural scale so their screenshots are comparable.
void applyZoom(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke-test") == 0 || std::strcmp(argv[i], "--screenshot") == 0)
            return;
    }
    if (!qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        return;
    const QSettings settings(QStringLiteral("OV"), QStringLiteral("Orvexa"));
    const int zoom = settings.value(QStringLiteral("ui/zoom"), 100).toInt();
    if (zoom == 115 || zoom == 130 || zoom == 150)
        qputenv("QT_SCALE_FACTOR", QByteArray::number(zoom / 100.0, 'f', 2));
}

// The controls take their basic style only: Qt's own "-style" argument, which would name another for them, is taken
// off the command line as Qt takes it, and changes nothing.
void dropStyleArgument(int &argc, char *argv[])
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i][0] == '-' && argv[i][1] == '-' ? argv[i] + 1 : argv[i];
        if (std::strcmp(argument, "-style") == 0)
            ++i;
        else if (std::strncmp(argument, "-style=", 7) != 0)
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
}

// The fonts are stored uncompressed in the program: each is handed to the font database as the bytes the program
// already maps, without reading a copy of it into memory. Any thread may load them (the font database locks
// itself); true when all are loaded.
bool loadFonts()
{
    // Picked by suffix here: a name filter would compile a regular expression.
    QStringList fonts = QDir(QStringLiteral(":/fonts")).entryList(QDir::NoFilter, QDir::NoSort);
    fonts.removeIf([](const QString &name) { return !name.endsWith(QLatin1String(".ttf"), Qt::CaseInsensitive); });
    bool failed = fonts.isEmpty();
    for (const QString &name : fonts) {
        const QResource resource(QStringLiteral(":/fonts/") + name);
        const QByteArray data = resource.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size()))
            : resource.uncompressedData();
        if (data.isEmpty() || QFontDatabase::addApplicationFontFromData(data) < 0) {
            qWarning("Cannot load font %s", qUtf8Printable(name));
            failed = true;
        }
    }
    if (failed)
        qWarning("Application fonts are missing from the resources");
    return !failed;
}

// The fonts loaded, and those of the text that the window showed at its last start.
struct StartFonts {
    bool loaded = false;
    QStringList lastShown;
};

// Hands the heap pages that the start-up used and let go back to the system (glibc keeps them otherwise).
void releaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// The folder that holds the company files.
QString companiesFolder(const QString &dataDirOption)
{
    QString base = dataDirOption;
    if (base.isEmpty())
        base = qEnvironmentVariable("TUVEL_DATA_DIR");
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(base).filePath(QStringLiteral("companies"));
}

void saveScreenshot(QQuickWindow *window, const QString &file)
{
    if (window && window->grabWindow().save(file)) {
        std::printf("%s %s\n", "Screenshot saved to", qUtf8Printable(file));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    } else {
        std::fprintf(stderr, "%s %s\n", "Cannot save screenshot to", qUtf8Printable(file));
        QCoreApplication::exit(2);
    }
}

void finishSmokeTest()
{
    const int warnings = warningCount.loadAcquire();
    if (warnings == 0) {
        std::printf("Smoke test: %d warning(s)\n", warnings);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    } else {
        std::fprintf(stderr, "Smoke test: %d warning(s)\n", warnings);
        QCoreApplication::exit(3);
    }
}


// The program's name and version, as the help and version texts show them.
void setIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("OV"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvexa"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.1"));
}

// The command-line parser's own texts in Bulgarian: the help's headings, the standard options and its refusals.
class ParserTexts : public QTranslator {
public:
    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        static const QHash<QByteArray, QString> texts{
            {"Usage: %1", QStringLiteral("Употреба: %1")},
            {"[options]", QStringLiteral("[опции]")},
            {"Options:", QStringLiteral("Опции:")},
            {"Arguments:", QStringLiteral("Аргументи:")},
            {"Displays help on commandline options.", QStringLiteral("Показва тази помощ.")},
            {"Displays help including Qt specific options.", QStringLiteral("Показва помощта заедно с опциите на Qt.")},
            {"Displays version information.", QStringLiteral("Показва версията.")},
            {"Unknown option '%1'.", QStringLiteral("Непозната опция „%1“.")},
            {"Unknown options: %1.", QStringLiteral("Непознати опции: %1.")},
            {"Missing value after '%1'.", QStringLiteral("Липсва стойност след „%1“.")},
            {"Unexpected value after '%1'.", QStringLiteral("Неочаквана стойност след „%1“.")},
        };
        if (qstrcmp(context, "QCommandLineParser") != 0)
            return {};
        return texts.value(QByteArray(sourceText));
    }
};

// The command-line options, added to the parser in their order after the standard help and version options.
struct Options {
    explicit Options(QCommandLineParser &parser)
    {
        parser.setApplicationDescription(QStringLiteral("Orvexa — счетоводен софтуер"));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(smokeTest);
        parser.addOption(screenshot);
        parser.addOption(tab);
        parser.addOption(dataDir);
        parser.addOption(action);
        parser.addOption(firstFrame);
    }

    const QCommandLineOption smokeTest{QStringLiteral("smoke-test"),
                                       QStringLiteral("Зарежда интерфейса, спира с грешка при всяко предупреждение на QML и излиза.")};
    const QCommandLineOption screenshot{QStringLiteral("screenshot"), QStringLiteral("Записва изображение на прозореца в <файл> и излиза."),
                                        QStringLiteral("файл")};
    const QCommandLineOption tab{QStringLiteral("tab"), QStringLiteral("Отваря с избран <раздел> (например ops, vat, file)."),
                                 QStringLiteral("раздел")};
    const QCommandLineOption dataDir{QStringLiteral("data-dir"),
                                     QStringLiteral("Папка с файловете на фирмите (по подразбиране папката с данни на "
                                                    "програмата за потребителя; задава се и с TUVEL_DATA_DIR)."),
                                     QStringLiteral("папка")};
    const QCommandLineOption action{QStringLiteral("action"),
                                    QStringLiteral("Отваря в дадено състояние за снимки на екрана: new:<вид>, preview, taccount, "
                                                   "storno."),
                                    QStringLiteral("състояние")};
    const QCommandLineOption firstFrame{
        QStringLiteral("first-frame"),
        QStringLiteral("Извежда кога е показан първият кадър и паметта след успокояване, после излиза "
                       "(за измервания).")};
};

// True when the command line asks for the help or version text: the parser then answers over a plain core
// application, which needs no display, and ends the program as it always does. Any other line, one with Qt's own
// options such as "-platform" or "-qwindowgeometry" among them, is read once the GUI application has taken those.
bool answeredWithoutDisplay(int &argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const QStringList answered{QStringLiteral("-h"), QStringLiteral("--help"), QStringLiteral("-?"),
                               QStringLiteral("--help-all"), QStringLiteral("-v"), QStringLiteral("--version")};
    if (std::none_of(arguments.cbegin() + 1, arguments.cend(),
                     [&](const QString &a) { return answered.contains(a); }))
        return false;
    QCoreApplication core(argc, argv);
    setIdentity();
    ParserTexts texts;
    core.installTranslator(&texts);
    QCommandLineParser parser;
    const Options answering(parser);
    parser.process(core);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Help, version and a bad command line need no display: they are answered before the GUI application exists.
    if (answeredWithoutDisplay(argc, argv))
        return 0;
#if defined(__GLIBC__)
    // A fixed trim threshold: glibc raises it after a large block is freed, and then the start's threads' heaps
    // keep their freed tops (some 5 MB of an idle busy company), which the trim below does not reach.
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
#if defined(TUVEL_FONTCONFIG)
    // Fontconfig reads the system's configuration and font lists the first time a font is added, a good part of the
    // start: it reads them on a thread of its own from the first moment, before the application object exists, and
    // the fonts are added once it is done.
    std::thread fontconfig([] { FcInit(); });
#else
    std::thread fontconfig;
#endif
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    applyZoom(argc, argv);
    dropStyleArgument(argc, argv);

    QGuiApplication app(argc, argv);
    // A request to end from outside (a shutdown, a service manager, Ctrl+C) ends as closing the window does.
    const tuvel::QuitOnSignals quitOnSignals;
    setIdentity();
    ParserTexts parserTexts;
    app.installTranslator(&parserTexts);

    QCommandLineParser parser;
    const Options options(parser);
    parser.process(app);

    const bool smokeTest = parser.isSet(options.smokeTest);
    if (smokeTest)
        previousMessageHandler = qInstallMessageHandler(smokeMessageHandler);

    // The controls' style is named before their module first loads, which reads it there: the program does not
    // link their libraries, which it would load at every start only to name it.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    AppController controller;
    // The company opens on a thread of its own while this one and the engine's loader make the interface; the
    // controller has it before the interface first reads it.
    controller.companiesFolder = companiesFolder(parser.value(options.dataDir));
    // The names of this run's parts beside the user's files are kept where a reboot does not empty them.
    tuvel::keepRunFilesIn(controller.companiesFolder);
    tuvel::Background<OpenedCompany> startCompany([folder = controller.companiesFolder, thread = app.thread()] {
        return tuvel::openStartCompanyFile(folder, thread);
    });
    // The fonts load on another while the engine imports the modules.
    tuvel::Background<StartFonts> fonts([&fontconfig] {
        if (fontconfig.joinable())
            fontconfig.join();
        return StartFonts{loadFonts(), tuvel::lastStartFonts()};
    });
    QQmlApplicationEngine engine;
    QWK::registerTypes(&engine);
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    // Qt 6.5 searches the standard resource prefix by itself.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
#endif
    // The engine's loader imports the modules and reads the interface's types on its thread; loading the window
    // below waits for what is left of that. Meanwhile this thread makes the font engines of the text the window
    // showed last time and draws its glyphs, until the loader and the company are done, and handles its events
    // whenever it waits: the loader has it set up each module's plugin.
    // Qt Quick Controls, Qt Quick Layouts and the file dialogs are not among the modules: the files that import them
    // are made once the window has shown a frame, or when first needed.
    const QUrl mainUrl(QStringLiteral("qrc:/qt/qml/Tuvel/Main.qml"));
    QQmlComponent preload(&engine);
    preload.loadUrl(mainUrl, QQmlComponent::Asynchronous);

    // Qt's own texts are read while the fonts still load.
    tuvel::installQtTranslations(app);
    const StartFonts startFonts = fonts.take();
    QGuiApplication::setFont(tuvel::interfaceFont(startFonts.loaded));
    tuvel::prepareFonts(startFonts.lastShown, [&] { return !preload.isLoading() && startCompany.ready(); });

    // Its drafts and turnover, which grow with its documents, are counted once the window has drawn the view it
    // starts on, and its file's pages are checked once the start has settled after that.
    controller.adoptCompany(startCompany.take(), AppController::Counting::Later);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &controller, &AppController::closing);

    engine.setInitialProperties({
        {QStringLiteral("initialTab"), parser.value(options.tab)},
        {QStringLiteral("initialAction"), parser.value(options.action)},
    });
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    // What is left of the loader's work is waited for with this thread's events handled, as it has this thread
    // set up the modules' plugins: loading the window at once would wait for it without handling them.
    while (preload.isLoading()) {
        QEventLoop waiting;
        QObject::connect(&preload, &QQmlComponent::statusChanged, &waiting, &QEventLoop::quit);
        waiting.exec();
    }
    // The journal, which the window starts on unless told another tab, is made once the window has shown its first
    // frame: the loader reads its types while this thread makes the window.
    QQmlComponent journalTypes(&engine);
    const QString startTab = parser.value(options.tab).section(QLatin1Char('.'), 0, 0);
    if (startTab.isEmpty() || startTab == QLatin1String("ops"))
        journalTypes.loadUrl(mainUrl.resolved(QUrl(QStringLiteral("views/JournalSlot.qml"))),
                             QQmlComponent::Asynchronous);
    engine.load(mainUrl);
    if (engine.rootObjects().isEmpty())
        return 1;
    const QPointer<QQuickWindow> window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());

    if (parser.isSet(options.screenshot)) {
        const QString file = parser.value(options.screenshot);
        QTimer::singleShot(1200, &app, [window, file] { saveScreenshot(window, file); });
    } else if (smokeTest) {
        QTimer::singleShot(800, &app, finishSmokeTest);
    } else if (parser.isSet(options.firstFrame) && window) {
        tuvel::reportFirstFrame(window);
    }
    if (window) {
        // The status bar's counts are read once the view the window starts on has been drawn.
        QQmlProperty(window, QStringLiteral("startDrawn"))
            .connectNotifySignal(&controller, AppController::staticMetaObject.indexOfMethod("refresh()"));
        // At the first frame, before the journal is made after it, its text is taken. Once the window has settled,
        // with the view it starts on, its text is taken again; the fonts of both are worked out and kept for the
        // next start, the first frame's first, and the heap pages that the start let go go back to the system.
        QObject::connect(
            window, &QQuickWindow::frameSwapped, &app,
            [window, kept = startFonts.lastShown, &engine, &controller] {
                QTimer::singleShot(1000, [window, first = tuvel::shownText(window), kept, &engine, &controller] {
                    tuvel::keepStartFonts(first, window ? tuvel::shownText(window) : tuvel::ShownText(), kept);
                    // Once settled, the script engine's garbage and the pages the company's connection cached
                    // while the window read it go back to the heap before the heap's free pages go to the system.
                    engine.collectGarbage();
                    if (controller.database())
                        controller.database()->releaseCache();
                    releaseFreeMemory();
                });
            },
            Qt::SingleShotConnection);
    }
    // A signal handled while the start waited had no loop to end yet.
    if (quitOnSignals.requested())
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
