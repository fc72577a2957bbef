// Starting the program with the demo company, from the start of the process to its first frame and to the first
// frame that has the journal, and its memory once idle. The floor is a bare Qt Quick window started the same way:
// this bench run with --bare-window, a fresh process linked against the same Qt libraries, on the same platform
// plugin and environment, a window of the same 1280×800, timed by the same clock from its start to the line it
// prints at its first frame. It loads no Qt Quick Controls style and opens no file: the program's own work is what
// the ratio shows. The first run of the program makes the demo company; the measured runs open it. The start with
// a busy company, a year of 100,000 documents, is measured in the same rounds: it shows how far the first frame
// and the journal shown grow with the documents the company holds, the journal against the demo company's.

#include "bench.h"
#include "company.h"

#include "app/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <cstdio>

namespace tuvel::bench {

namespace {

struct Start {
    double firstFrameMs = -1;
    double journalMs = -1;
    double idleKb = -1;
};

Start runOnce(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    Start start;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    QByteArray output;
    while (process.waitForReadyRead(60000)) {
        output += process.readAllStandardOutput();
        if (start.firstFrameMs < 0 && output.contains("first frame\n"))
            start.firstFrameMs = elapsedMs(clock);
        if (start.journalMs < 0 && output.contains("journal shown\n"))
            start.journalMs = elapsedMs(clock);
        if (output.contains(" kB\n"))
            break;
    }
    process.waitForFinished(60000);
    output += process.readAllStandardOutput();
    const qsizetype at = output.indexOf("idle memory ");
    if (at >= 0)
        start.idleKb = output.mid(at + 12).split(' ').value(0).toDouble();
    if (start.firstFrameMs < 0 || start.idleKb < 0)
        std::printf("%s did not report its first frame: %s\n", qPrintable(program),
                    process.readAllStandardError().left(400).constData());
    return start;
}

// A home of its own for the program's runs: its settings, runtime and company folders.
QProcessEnvironment homeEnvironment(const QTemporaryDir &home)
{
    QDir(home.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("TUVEL_DATA_DIR"), home.filePath(QStringLiteral("data")));
    return environment;
}

} // namespace

int runBareWindow()
{
    QQmlApplicationEngine engine;
    engine.loadData(QByteArrayLiteral("import QtQuick\nWindow { width: 1280; height: 800; visible: true }\n"));
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    reportFirstFrame(window);
    return QCoreApplication::exec();
}

BENCH_CASE(startup, "start to first frame", 36)
{
    QTemporaryDir home;
    QTemporaryDir busyHome;
    if (!home.isValid() || !busyHome.isValid())
        return false;
    const QProcessEnvironment environment = homeEnvironment(home);
    const QProcessEnvironment busyEnvironment = homeEnvironment(busyHome);
    // The busy company is the one the program opened last.
    const int documents = options.quick ? 20000 : 100000;
    QDir(busyHome.path()).mkpath(QStringLiteral("data/companies"));
    const QString busyFile = busyHome.filePath(QStringLiteral("data/companies/busy.orx"));
    makeCompany(busyFile);
    fillJournal(busyFile, documents);
    QSettings(busyHome.filePath(QStringLiteral("config/OV/Orvexa.conf")), QSettings::IniFormat)
        .setValue(QStringLiteral("lastCompany"), busyFile);
    const QString program = QStringLiteral(TUVEL_PROGRAM);
    const QString bare = QCoreApplication::applicationFilePath();
    const QStringList programArguments{QStringLiteral("--first-frame")};
    const QStringList bareArguments{QStringLiteral("--bare-window")};

    if (runOnce(program, programArguments, environment).firstFrameMs < 0
        || runOnce(program, programArguments, busyEnvironment).firstFrameMs < 0)
        return false;
    const int rounds = options.quick ? 3 : 9;
    QList<double> programMs;
    QList<double> journalMs;
    QList<double> busyMs;
    QList<double> busyJournalMs;
    QList<double> bareMs;
    QList<double> programKb;
    QList<double> busyKb;
    QList<double> bareKb;
    for (int round = 0; round < rounds; ++round) {
        const Start a = runOnce(program, programArguments, environment);
        const Start b = runOnce(bare, bareArguments, environment);
        const Start c = runOnce(program, programArguments, busyEnvironment);
        if (a.firstFrameMs < 0 || a.journalMs < 0 || b.firstFrameMs < 0 || c.firstFrameMs < 0 || c.journalMs < 0)
            return false;
        programMs << a.firstFrameMs;
        journalMs << a.journalMs;
        bareMs << b.firstFrameMs;
        busyMs << c.firstFrameMs;
        busyJournalMs << c.journalMs;
        programKb << a.idleKb;
        busyKb << c.idleKb;
        bareKb << b.idleKb;
    }
    medianFigure(QStringLiteral("start to first frame, demo company"), QStringLiteral("start"), programMs, bareMs,
                 QStringLiteral("floor: a bare Qt Quick window; aim ratio at most 2"))
        .print();
    medianFigure(QStringLiteral("start to first frame, %1 documents").arg(documents), QStringLiteral("start"), busyMs,
                 bareMs, QStringLiteral("floor: a bare Qt Quick window; aim: as the demo company's"))
        .print();
    // The journal's rows come in the frames after the first.
    medianFigure(QStringLiteral("start to the journal shown, demo company"), QStringLiteral("start"), journalMs, bareMs,
                 QStringLiteral("floor: a bare Qt Quick window's first frame"))
        .print();
    // The journal a busy company starts on shows its first rows as soon as the demo company's.
    medianFigure(QStringLiteral("start to the journal shown, %1 documents").arg(documents), QStringLiteral("start"),
                 busyJournalMs, journalMs, QStringLiteral("floor: the demo company's; aim ratio at most 1.10"))
        .print();
    const double memory = median(programKb) / 1024;
    const double floor = median(bareKb) / 1024;
    std::printf("%s  program %7.1f MB  floor %7.1f MB  ratio %.2f  idle, floor: a bare Qt Quick window; aim at most "
                "60 MB\n",
                qPrintable(QStringLiteral("idle memory, demo company").leftJustified(44)), memory, floor,
                floor > 0 ? memory / floor : 0.0);
    // A busy company's idle memory, against the demo company's: what its documents keep beyond the window's own.
    const double busyMemory = median(busyKb) / 1024;
    std::printf("%s  program %7.1f MB  floor %7.1f MB  ratio %.2f  idle, floor: the demo company's\n",
                qPrintable(QStringLiteral("idle memory, %1 documents").arg(documents).leftJustified(44)), busyMemory,
                memory, memory > 0 ? busyMemory / memory : 0.0);
    std::fflush(stdout);
    return true;
}

} // namespace tuvel::bench
