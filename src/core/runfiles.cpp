// The run's files outside its folder: the tag their names carry, the list of its leftovers and its groups placed
// without a record, kept where a reboot does not empty them, and what the start removes of a run that is gone.

#include "core/tempfiles.h"
#include "core/tempfiles_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

namespace tuvel {

namespace {

// The kept folder of a run: ".orvexa-<letters>" in the folder the program keeps them in.
const QString KeptPrefix = QStringLiteral(".orvexa-");

// The letters of a run's folder, as mkdtemp makes them.
bool runLetters(const QString &letters)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]{6}$"));
    return pattern.match(letters).hasMatch();
}

const QRegularExpression &tagPattern()
{
    static const QRegularExpression pattern(QStringLiteral("@([A-Za-z0-9]{6})(?=\\.orx-|-|$)"));
    return pattern;
}

QMutex &leftoversLock()
{
    static QMutex lock;
    return lock;
}

QStringList &leftovers()
{
    static QStringList held;
    return held;
}

// The folder that this run keeps its files in (empty: its own folder only), and the kept folder once made. The kept
// folder goes when the run ends, once it is empty.
struct Kept {
    QMutex lock;
    QString in;
    QString made;
    ~Kept()
    {
        if (!made.isEmpty())
            QDir().rmdir(made);
    }
};

Kept &kept()
{
    static Kept folder;
    return folder;
}

// Where the run keeps its leftovers' names and its groups: its kept folder, made when first needed, else its own
// folder; empty without either.
QString runFilesFolder()
{
    Kept &k = kept();
    const QMutexLocker locker(&k.lock);
    if (!k.made.isEmpty() && QFileInfo(k.made).isDir())
        return k.made;
    const QString tag = runTag();
    if (!k.in.isEmpty() && !tag.isEmpty()) {
        const QString folder = QDir(k.in).filePath(KeptPrefix + tag.mid(1));
        // Made inside a folder that stands, never through a link; the user's alone.
        if (QFileInfo(k.in).isDir() && (QDir().mkdir(folder) || QFileInfo(folder).isDir())
            && !QFileInfo(folder).isSymLink()) {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            k.made = folder;
            return folder;
        }
    }
    return privateTempFolder();
}

// The list written whole where the run keeps it, removed once empty; a run that cannot write it leaves what a kill
// leaves.
void writeLeftovers()
{
    const QString folder = runFilesFolder();
    if (folder.isEmpty())
        return;
    const QString path = QDir(folder).filePath(runfiles::leftoversName());
    if (leftovers().isEmpty()) {
        QFile::remove(path);
        return;
    }
    QByteArray text;
    for (const QString &each : std::as_const(leftovers()))
        text += (each + QLatin1Char('\n')).toUtf8();
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly) && out.write(text) == text.size())
        out.commit();
}

bool takenAsLeftover(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isAbsolute() && isLeftoverName(QFileInfo(path).fileName())
        && !path.contains(QLatin1Char('\n')) && !path.contains(QLatin1Char('\t'));
}

} // namespace

QString runTag()
{
    static const QString tag = [] {
        const QString folder = privateTempFolder();
        const QString letters = QFileInfo(folder).fileName().mid(runfiles::folderPrefix().size());
        return !folder.isEmpty() && runLetters(letters) ? QLatin1Char('@') + letters : QString();
    }();
    return tag;
}

QString runTagOf(const QString &name)
{
    QString tag;
    for (QRegularExpressionMatchIterator it = tagPattern().globalMatch(name); it.hasNext();)
        tag = QLatin1Char('@') + it.next().captured(1);
    return tag;
}

bool madeByRunBeside(const QString &name)
{
    const QString tag = runTagOf(name);
    return !tag.isEmpty() && tag != runTag() && runLives(runfiles::runFolderOf(tag.mid(1)));
}

bool isLeftoverName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("-[0-9a-f]{6}(@[A-Za-z0-9]{6})?\\.orx-part(-files)?$"));
    return pattern.match(name).hasMatch();
}

void keepRunFilesIn(const QString &folder)
{
    Kept &k = kept();
    const QMutexLocker locker(&k.lock);
    k.in = folder.isEmpty() ? QString() : QFileInfo(folder).absoluteFilePath();
}

void runfiles::removeLeftoversOf(const QString &folder)
{
    const QString path = QDir(folder).filePath(leftoversName());
    const std::optional<QByteArray> bytes = ownBytes(path, 4 * 1024 * 1024);
    if (!bytes)
        return;
    for (const QByteArray &line : bytes->split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        const QString each = QString::fromUtf8(tab < 0 ? line : line.left(tab));
        const QString keptBy = tab < 0 ? QString() : QString::fromUtf8(line.mid(tab + 1));
        // Only a part of the program's own, under its name: a list never removes a file of the user's.
        if (!takenAsLeftover(each) || QDir::cleanPath(each) != each)
            continue;
        if (!keptBy.isEmpty() && QFileInfo::exists(keptBy))
            continue;
        removeOwn(each, true);
    }
    QFile::remove(path);
}

void removeStaleRunFiles(const QString &folder)
{
    if (folder.isEmpty())
        return;
    const QFileInfoList folders = entriesNamed(folder, KeptPrefix, {}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &each : folders) {
        const QString letters = each.fileName().mid(KeptPrefix.size());
        if (each.isSymLink() || !runfiles::ours(each) || !runLetters(letters)
            || QLatin1Char('@') + letters == runTag() || runLives(runfiles::runFolderOf(letters)))
            continue;
        const QString path = each.absoluteFilePath();
        if (!runfiles::settlePlacingsOf(path))
            continue;
        runfiles::removeLeftoversOf(path);
        QDir().rmdir(path);
    }
}

void holdLeftover(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!takenAsLeftover(absolute))
        return;
    const QMutexLocker locker(&leftoversLock());
    leftovers().append(absolute);
    writeLeftovers();
}

void releaseLeftover(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QMutexLocker locker(&leftoversLock());
    const qsizetype before = leftovers().size();
    leftovers().removeIf([&](const QString &held) { return held == absolute; });
    if (leftovers().size() != before)
        writeLeftovers();
}

QString newLeftover(const QString &stem, const QString &suffix)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = QStringLiteral("%1-%2%3%4")
                                 .arg(stem)
                                 .arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0'))
                                 .arg(runTag(), suffix);
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            continue;
        holdLeftover(path);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.close();
            fileStep("leftover made");
            return path;
        }
        releaseLeftover(path);
        if (!file.exists())
            return {};
    }
    return {};
}

bool nameGroup(const QString &token, const PlacingPlaces &places, bool recorded)
{
    const QString folder = runFilesFolder();
    if (folder.isEmpty() || token.isEmpty() || token.contains(QLatin1Char('/')))
        return false;
    QJsonObject object = QJsonDocument::fromJson(placesText(places)).object();
    object.insert(QStringLiteral("recorded"), recorded);
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    QSaveFile out(QDir(folder).filePath(runfiles::placingPrefix() + token));
    return out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.commit();
}

void releaseGroup(const QString &token)
{
    const QString folder = runFilesFolder();
    if (!folder.isEmpty() && !token.isEmpty() && !token.contains(QLatin1Char('/')))
        QFile::remove(QDir(folder).filePath(runfiles::placingPrefix() + token));
}

} // namespace tuvel
