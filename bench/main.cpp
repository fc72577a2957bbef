// `make bench`: runs every case (or those named with --only) and prints one line per measured figure.

#include "bench.h"

#include "core/database.h"
#include "core/statementcache.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace tuvel::bench {

namespace {

// One registered case. `order` places it in the run, `name` is what --only searches and what the
// result lines print, and `run` returns false when the case fails.
struct Case {
    int order;
    QString name;
    CaseFunction run;
};

// The list is a static inside the function, built on the first call, so registerCase can be called
// from another file's static initializer whatever order the files are initialised in.
QList<Case> &cases()
{
    static QList<Case> list;
    return list;
}

} // namespace

// Appends without sorting or looking for duplicates; main sorts a copy by `order` later. Returns
// the number of cases registered so far.
int registerCase(int order, const char *name, CaseFunction run)
{
    cases().append(Case{order, QString::fromUtf8(name), std::move(run)});
    return int(cases().size());
}

} // namespace tuvel::bench

// Sets up SQLite and Qt, reads the options, runs the chosen cases in order and removes the working
// folders. The exit code is 0 when no case failed, which includes a run where --only matched
// nothing, and 1 otherwise.
int main(int argc, char **argv)
{
    using namespace tuvel::bench;
    // SQLite set up as the program sets it up, before any floor opens a file: both sides run on the same setup.
    tuvel::configureSqlite();
    // The data view's case draws in a window of its own: offscreen unless a platform is asked for.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin in this constructor, so QT_QPA_PLATFORM has to be set before
    // it.
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Speed of the storage layer against bare SQLite."));
    parser.addHelpOption();
    const QCommandLineOption dirOption(QStringLiteral("dir"), QStringLiteral("Folder of the bulk cases' files."),
                                       QStringLiteral("dir"));
    const QCommandLineOption diskOption(QStringLiteral("disk-dir"),
                                        QStringLiteral("Folder of the opening and creating cases' files."),
                                        QStringLiteral("dir"));
    const QCommandLineOption onlyOption(QStringLiteral("only"), QStringLiteral("Run only the cases whose name "
                                                                               "contains this text (repeatable)."),
                                        QStringLiteral("text"));
    const QCommandLineOption quickOption(QStringLiteral("quick"), QStringLiteral("Smaller sizes."));
    const QCommandLineOption bareOption(QStringLiteral("bare-window"),
                                        QStringLiteral("Show a bare Qt Quick window and report its first frame "
                                                       "(the floor of the start case)."));
    parser.addOptions({dirOption, diskOption, onlyOption, quickOption, bareOption});
    // Ends the process itself on --help or an unknown option, so nothing below runs then.
    parser.process(app);
    // Returns before any folder is chosen, so this mode neither runs cases nor removes files.
    if (parser.isSet(bareOption))
        return runBareWindow();

    const QString exeDir = QCoreApplication::applicationDirPath();
    Options options;
    options.quick = parser.isSet(quickOption);
    options.only = parser.values(onlyOption);
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    // An explicit --dir wins. Otherwise the memory-backed /dev/shm is taken when it is a writable
    // folder, with the process id in the name so that simultaneous runs don't share files; failing
    // that, a folder beside the executable.
    options.dataDir = parser.isSet(dirOption) ? parser.value(dirOption)
        : shm.isDir() && shm.isWritable()
        ? QStringLiteral("/dev/shm/orvexa-bench-%1").arg(QCoreApplication::applicationPid())
        : QDir(exeDir).filePath(QStringLiteral("bench-data"));
    // The default stays beside the executable and never in /dev/shm, because the opening and
    // creating cases are meant to work with files on disk.
    options.diskDir = parser.isSet(diskOption) ? parser.value(diskOption) : QDir(exeDir).filePath(QStringLiteral("bench-files"));
    // Remembers whether the bulk folder was picked here, which decides at the end if it may be
    // deleted.
    const bool ownDataDir = !parser.isSet(dirOption);

    std::printf("SQLite %s; bulk files in %s, files on disk in %s\n", sqlite3_libversion(),
                qPrintable(options.dataDir), qPrintable(options.diskDir));
    std::printf("Each line: the time per unit through the program, through bare SQLite on the same schema, "
                "and their ratio.\n\n");

    QList<Case> list = cases();
    // A stable sort keeps cases of equal `order` in the sequence they were registered.
    std::stable_sort(list.begin(), list.end(), [](const Case &a, const Case &b) { return a.order < b.order; });
    int failed = 0;
    for (const Case &c : std::as_const(list)) {
        // Without --only every case runs. Several texts widen the choice, as one match is enough:
        // "open" and "view" together select names containing either, in upper or lower case.
        const bool chosen = options.only.isEmpty()
            || std::any_of(options.only.cbegin(), options.only.cend(),
                           [&](const QString &text) { return c.name.contains(text, Qt::CaseInsensitive); });
        if (!chosen)
            continue;
        // The counter runs on through the whole process, so a case's share is a difference: 12
        // before and 15 after is reported as 3.
        const qint64 reprepared = tuvel::repreparedStatements();
        const bool passed = c.run(options);
        // Statements SQLite prepared again in the whole case, its setup included (a new schema re-prepares).
        std::printf("%s: %lld statements prepared again\n", qPrintable(c.name),
                    static_cast<long long>(tuvel::repreparedStatements() - reprepared));
        // A failed case is counted and the loop goes on, so one run reports all failures.
        if (!passed) {
            std::printf("FAILED: %s\n", qPrintable(c.name));
            ++failed;
        }
    }
    // A folder named with --dir belongs to the caller and is left in place with its files.
    if (ownDataDir)
        QDir(options.dataDir).removeRecursively();
    QDir(options.diskDir).removeRecursively();
    return failed == 0 ? 0 : 1;
}
