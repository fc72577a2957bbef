/*
 * Lists one folder for a view and turns typed text into paths. Changing the folder, the name
 * filter or the folders-only switch stores the new value, calls reload() and then signals the
 * change, so a handler already finds the new rows. The rows keep bare names, and their URLs are
 * built from the current folder when asked for, so the folder and the rows have to change
 * together. The path helpers at the end only answer questions and leave the list alone.
 */
#include "ui/filebrowser.h"

#include "core/datetext.h"
#include "core/wholefile.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

FileBrowser::FileBrowser(QObject *parent)
    : QAbstractListModel(parent)
    , folder_(QDir::homePath())
{
    // Fills the list at once, so a view has the home folder's rows before any property is set.
    reload();
}

void FileBrowser::setFolder(const QUrl &folder)
{
    // A plain path given as a URL without a scheme is not a local file URL, so its text is taken
    // as the path.
    const QString path = folder.isLocalFile() ? folder.toLocalFile() : folder.toString();
    const QFileInfo info(path);
    // A folder that is gone leaves the one shown as it is.
    if (path.isEmpty() || !info.isDir())
        return;
    // Made absolute and cleaned, so two spellings of one folder compare equal: "/home/a/../b"
    // becomes "/home/b".
    const QString clean = QDir::cleanPath(info.absoluteFilePath());
    // The same folder again is not read anew; reload() does that.
    if (clean == folder_)
        return;
    folder_ = clean;
    reload();
    emit folderChanged();
}

QString FileBrowser::folderText() const
{
    return QDir::toNativeSeparators(folder_);
}

bool FileBrowser::canGoUp() const
{
    return !QDir(folder_).isRoot();
}

void FileBrowser::setNameFilter(const QString &filter)
{
    if (filter == nameFilter_)
        return;
    nameFilter_ = filter;
    reload();
    emit nameFilterChanged();
}

void FileBrowser::setFoldersOnly(bool only)
{
    if (only == foldersOnly_)
        return;
    foldersOnly_ = only;
    reload();
    emit foldersOnlyChanged();
}

int FileBrowser::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant FileBrowser::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= entries_.size())
        return {};
    const Entry &e = entries_.at(index.row());
    switch (role) {
    case NameRole:
        return e.name;
    case UrlRole:
        return QUrl::fromLocalFile(QDir(folder_).filePath(e.name));
    case IsFolderRole:
        return e.folder;
    case SizeRole:
        return e.folder ? QString() : sizeText(e.size);
    case ModifiedRole:
        return timeText(e.modified);
    default:
        return {};
    }
}

QHash<int, QByteArray> FileBrowser::roleNames() const
{
    return {{NameRole, "name"}, {UrlRole, "url"}, {IsFolderRole, "isFolder"}, {SizeRole, "size"},
            {ModifiedRole, "modified"}};
}

void FileBrowser::up()
{
    QDir dir(folder_);
    // cdUp() fails at the root, and the folder shown then stays.
    if (dir.cdUp())
        setFolder(QUrl::fromLocalFile(dir.absolutePath()));
}

QStringList FileBrowser::patternsOf(const QString &filter)
{
    // Takes the last pair of brackets, at the end of the text; a filter without one is read whole
    // as a pattern list, so a bare "*.pdf" works too.
    static const QRegularExpression inBrackets(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch m = inBrackets.match(filter);
    const QString list = m.hasMatch() ? m.captured(1) : filter;
    QStringList patterns = list.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // "*.*" means all files here; matched as a wildcard it would miss names without a dot, such as
    // "README".
    if (patterns.contains(QStringLiteral("*")) || patterns.contains(QStringLiteral("*.*")))
        return {};
    return patterns;
}

void FileBrowser::reload()
{
    beginResetModel();
    entries_.clear();
    QDir dir(folder_);
    QDir::Filters filters = QDir::AllDirs | QDir::NoDotAndDotDot;
    // Subfolders are listed whatever the name filter, so the user can always walk on to another
    // folder.
    if (!foldersOnly_)
        filters |= QDir::Files;
    const QStringList patterns = foldersOnly_ ? QStringList() : patternsOf(nameFilter_);
    QList<Entry> folders;
    QList<Entry> files;
    for (const QFileInfo &info : dir.entryInfoList(filters, QDir::NoSort)) {
        if (info.isDir()) {
            folders.append({info.fileName(), true, 0, info.lastModified()});
        } else if (patterns.isEmpty() || QDir::match(patterns, info.fileName())) {
            // QDir::match ignores case, so "REPORT.XLSX" passes "*.xlsx".
            files.append({info.fileName(), false, info.size(), info.lastModified()});
        }
    }
    // Names in the Bulgarian alphabet's order, numbers by their value.
    QCollator collator{QLocale(QLocale::Bulgarian, QLocale::Bulgaria)};
    // Puts "file 2" before "file 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto byName = [&collator](const Entry &a, const Entry &b) { return collator.compare(a.name, b.name) < 0; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    // The two lists are sorted apart and joined, which keeps folders first.
    entries_ = folders + files;
    endResetModel();
    emit countChanged();
}

QVariant FileBrowser::resolve(const QString &typed) const
{
    QString text = typed.trimmed();
    if (text.startsWith(QLatin1String("file:")))
        text = QUrl(text).toLocalFile();
    if (text == QLatin1String("~"))
        text = QDir::homePath();
    else if (text.startsWith(QLatin1String("~/")))
        text = QDir::homePath() + text.mid(1);
    text = QDir::fromNativeSeparators(text);
    // Empty text means the folder shown. With "/home/a" shown, "../b.csv" gives "/home/b.csv".
    const QString path = text.isEmpty() ? folder_
                         : QDir::isAbsolutePath(text) ? QDir::cleanPath(text)
                                                      : QDir::cleanPath(QDir(folder_).filePath(text));
    const QFileInfo info(path);
    // "folderExists" is about the parent of the path: a new name in an existing folder gives
    // "exists" false and "folderExists" true, which is a file that can be created.
    return QVariantMap{{QStringLiteral("url"), QUrl::fromLocalFile(path)},
                       {QStringLiteral("path"), QDir::toNativeSeparators(path)},
                       {QStringLiteral("exists"), info.exists()},
                       {QStringLiteral("isFolder"), info.isDir()},
                       {QStringLiteral("folderExists"), QFileInfo(info.absolutePath()).isDir()}};
}

QString FileBrowser::saveRefusal(const QString &path) const
{
    // resolve() hands out paths with the system's separators, so they are turned back first.
    return tuvel::targetRefusal(QDir::fromNativeSeparators(path));
}

QString FileBrowser::withSuffix(const QString &path, const QString &suffix) const
{
    // Any suffix counts, not just the one given: "report" with "csv" becomes "report.csv", but
    // "report.txt" stays.
    if (suffix.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + suffix;
}

QString FileBrowser::sizeText(qint64 bytes)
{
    const QLocale bg(QLocale::Bulgarian, QLocale::Bulgaria);
    if (bytes < 1024)
        return QStringLiteral("%1 %2").arg(bytes).arg(bytes == 1 ? QStringLiteral("байт") : QStringLiteral("байта"));
    static const char *const units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024;
    int unit = 0;
    // 1572864 bytes are 1536 KB, then 1.5 MB, shown as "1,5 MB". The limit of 3 keeps the index
    // inside the table, so larger sizes stay in TB.
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    // One decimal below ten, whole numbers above.
    const QString number = bg.toString(value, 'f', value < 10 ? 1 : 0).replace(bg.groupSeparator(), QStringLiteral(" "));
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString FileBrowser::timeText(const QDateTime &time)
{
    // A time the system could not give is shown as empty text.
    return time.isValid() ? tuvel::dateTimeText(time) : QString();
}
