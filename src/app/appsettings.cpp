// AppController: messages to the main window, the screen, accessibility settings and the licence texts.

#include "app/appcontroller.h"
#include "app/desktoplinks.h"
#include "core/tempfiles.h"
#include "core/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QSettings>
#include <QUrl>

namespace {

// 100 is left out on purpose of this list: zoom() and setAccessibility() both fall back to it, so
// a refused value and the natural size end the same. applyZoom() in main.cpp tests the same three
// values at start, so a new step has to be added in both places.
bool allowedZoom(int percent)
{
    return percent == 115 || percent == 130 || percent == 150;
}

} // namespace

void AppController::notify(const QString &text)
{
    emit toastRequested(text, false);
}

void AppController::notifyError(const QString &text)
{
    emit toastRequested(text, true);
}

void AppController::notifyNotice(const QString &text)
{
    emit noticeRequested(text);
}

// Sets the text that outranks the claimed lines; an empty one uncovers them again.
void AppController::setJobText(const QString &text)
{
    directJobText_ = text;
    showJobText();
}

// Queues a line behind those already claimed and returns the token that updateJobLine() needs to
// change or end it. Empty text claims nothing and gives 0.
quint64 AppController::claimJobLine(const QString &text)
{
    if (text.isEmpty())
        return 0;
    jobLines_.append({++jobLineTokens_, text});
    showJobText();
    return jobLineTokens_;
}

void AppController::updateJobLine(quint64 token, const QString &text)
{
    for (qsizetype i = 0; i < jobLines_.size(); ++i) {
        if (jobLines_.at(i).first != token)
            continue;
        // Empty text ends the line, and the next in the queue moves up. A token that matches no
        // line changes nothing.
        if (text.isEmpty())
            jobLines_.removeAt(i);
        else
            jobLines_[i].second = text;
        showJobText();
        return;
    }
}

// The direct text wins, then the oldest claimed line. With "A" and "B" claimed, "A" shows until
// its owner empties it, then "B". The signal goes out only when the shown text differs, so a
// change to a waiting line stays silent.
void AppController::showJobText()
{
    const QString text = !directJobText_.isEmpty() ? directJobText_
                         : jobLines_.isEmpty()      ? QString()
                                                    : jobLines_.constFirst().second;
    if (text == jobText_)
        return;
    jobText_ = text;
    emit jobTextChanged();
}

bool AppController::isMac() const
{
#ifdef Q_OS_MACOS
    return true;
#else
    return false;
#endif
}

// A point is 1/72 inch: at 96 dots per inch this gives 72 / 96 = 0.75, which is also the answer
// without a screen or a usable density.
double AppController::pointsPerPixel() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 0.0;
    return dpi > 0 ? 72.0 / dpi : 0.75;
}

bool AppController::highContrast() const
{
    return QSettings().value(QStringLiteral("ui/highContrast"), false).toBool();
}

// A stored value outside the list, such as 120 or text that is no number, reads as 100.
int AppController::zoom() const
{
    const int stored = QSettings().value(QStringLiteral("ui/zoom"), 100).toInt();
    return allowedZoom(stored) ? stored : 100;
}

void AppController::setAccessibility(bool highContrast, int zoomPercent)
{
    QSettings settings;
    settings.setValue(QStringLiteral("ui/highContrast"), highContrast);
    settings.setValue(QStringLiteral("ui/zoom"), allowedZoom(zoomPercent) ? zoomPercent : 100);
    // Sent after both values are stored, so a listener that reads them back gets the new ones. The
    // scale itself is read before the application object exists and changes at the next start.
    emit accessibilityChanged();
}

QString AppController::shortcutLabel(const QString &sequence) const
{
    return QKeySequence::fromString(sequence, QKeySequence::NativeText)
        .toString(QKeySequence::NativeText)
        .replace(QLatin1Char('+'), QLatin1Char(' '));
}

QUrl AppController::fileFolder() const
{
    const QString last = QSettings().value(QStringLiteral("ui/fileFolder")).toString();
    // A remembered folder that has since gone gives way to the home folder.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return QUrl::fromLocalFile(last);
    return QUrl::fromLocalFile(QDir::homePath());
}

void AppController::rememberFile(const QUrl &file)
{
    if (!file.isLocalFile())
        return;
    const QFileInfo chosen(file.toLocalFile());
    // A chosen folder is kept itself, a file by its parent. The file need not exist yet, but the
    // folder must.
    const QString folder = chosen.isDir() ? chosen.absoluteFilePath() : chosen.absolutePath();
    if (!QFileInfo(folder).isDir())
        return;
    QSettings().setValue(QStringLiteral("ui/fileFolder"), folder);
    emit fileFolderChanged();
}

QUrl AppController::fileInFolder(const QString &name) const
{
    // Only the last part of the name is used: "a/b.csv" lands as "b.csv" directly in the folder.
    return QUrl::fromLocalFile(QDir(fileFolder().toLocalFile()).filePath(QFileInfo(name).fileName()));
}

bool AppController::openLicense(const QString &file)
{
    // Only the file name counts: a path cannot reach outside the licence texts.
    const QString name = QFileInfo(file).fileName();
    QFile source(QStringLiteral(":/licenses/") + name);
    if (name.isEmpty() || !source.open(QIODevice::ReadOnly)) {
        notifyError(QStringLiteral("Лицензът не е намерен."));
        return false;
    }
    const QByteArray text = source.readAll();
    const QDir folder(QDir::temp().filePath(QStringLiteral("Orvexa-licenses")));
    QString targetName = name;
    // "MIT.md" is written as "MIT.txt"; the three characters cut are the suffix with its dot. A
    // name ending in ".MD" stays as it is.
    if (targetName.endsWith(QLatin1String(".md"), Qt::CaseSensitive))
        targetName = targetName.chopped(3) + QStringLiteral(".txt");
    const QString target = folder.filePath(targetName);
    // Whole or not at all, in a folder of the user's own: no other user of the temporary folder can have put a file
    // or a link at its name, or change the text before it is opened.
    QString reason;
    if (!tuvel::makeOwnFolder(folder.path()) || !tuvel::writeWholeFile(target, text, &reason)) {
        // The reason is empty when the folder could not be made, as the write is then not tried.
        const QString why = reason.isEmpty() ? QString() : QStringLiteral(": ") + reason;
        notifyError(QStringLiteral("Лицензът не може да бъде записан в %1%2.").arg(QDir::toNativeSeparators(target), why));
        return false;
    }
    // The written copy stays when no program opens it, and the message tells the user where it is.
    if (!tuvel::openQuietly(QUrl::fromLocalFile(target))) {
        notifyError(QStringLiteral("Файлът е записан в %1.").arg(QDir::toNativeSeparators(target)));
        return false;
    }
    return true;
}
