#include "wholefile.h"

#include "database.h"
#include "statementcache.h"
#include "tempfiles.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <cstdio>
#include <fcntl.h>
#endif

namespace tuvel {

namespace {

QMutex &guardLock()
{
    static QMutex lock;
    return lock;
}

std::function<QString(const QString &)> &guardRule()
{
    static std::function<QString(const QString &)> rule;
    return rule;
}

// A part being written that keeps the count and the last bytes written, for the check of a PDF's end.
class CountedFile : public QFile {
public:
    using QFile::QFile;

    qint64 written() const { return written_; }
    const QByteArray &tail() const { return tail_; }

protected:
    qint64 writeData(const char *data, qint64 length) override
    {
        const qint64 done = QFile::writeData(data, length);
        if (done > 0) {
            written_ += done;
            const qint64 kept = std::min<qint64>(done, TailSize);
            tail_.append(data + done - kept, kept);
            tail_ = tail_.right(TailSize);
        }
        return done;
    }

private:
    static constexpr qint64 TailSize = 32;
    qint64 written_ = 0;
    QByteArray tail_;
};

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

QString systemReason(int code)
{
    switch (code) {
    case ENOSPC:
        return QStringLiteral("дискът е пълен");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("квотата на диска е изчерпана");
#endif
    case EFBIG:
        return QStringLiteral("файлът е по-голям, отколкото дискът допуска");
    case EACCES:
    case EPERM:
        return QStringLiteral("няма права за запис в папката");
    case EROFS:
        return QStringLiteral("дискът е само за четене");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("папката не съществува");
    case EISDIR:
        return QStringLiteral("на това място има папка");
    case ENAMETOOLONG:
        return QStringLiteral("името на файла е твърде дълго");
    case EIO:
        return QStringLiteral("грешка на диска");
    case EEXIST:
        return QStringLiteral("вече има файл с това име");
    default:
        return {};
    }
}

namespace {

// Why the file failed, by the system's text that Qt keeps: Qt tells no error number.
QString reasonOf(const QFileDevice &file)
{
    const QString text = file.errorString();
    for (const int code : {ENOSPC,
#ifdef EDQUOT
                           EDQUOT,
#endif
                           EFBIG, EACCES, EPERM, EROFS, ENOENT, ENOTDIR, EISDIR, ENAMETOOLONG, EIO}) {
        if (text.contains(QString::fromStdString(std::generic_category().message(code))))
            return systemReason(code);
    }
    switch (file.error()) {
    case QFileDevice::OpenError:
        return QStringLiteral("файлът не може да бъде създаден");
    case QFileDevice::RenameError:
        return QStringLiteral("файлът не може да заеме мястото на предишния");
    default:
        return QStringLiteral("записът на диска не успя");
    }
}

QString reasonOf(const std::error_code &error)
{
    const QString reason = systemReason(error.value());
    return reason.isEmpty() ? QStringLiteral("файлът не може да заеме мястото на предишния") : reason;
}

std::filesystem::path native(const QString &path)
{
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
}

// The file a path names, through a link, as a file saved whole writes it.
QString throughLink(const QString &path)
{
    const QFileInfo given(path);
    return QDir::cleanPath(given.isSymLink() ? given.symLinkTarget() : given.absoluteFilePath());
}

// Why no file can be made beside the target: its folder is missing or takes no file.
QString noPartReason(const QString &target)
{
    return QFileInfo(target).dir().exists() ? systemReason(EACCES) : systemReason(ENOENT);
}

// All the bytes written into the file. A write that the disk cuts short tells no error of its own: the rest is
// written again, and that write's failure keeps the system's reason (a full disk, a quota) in the file's error.
bool writeAll(QFileDevice &file, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// What was written to the file handed to the disk, so that a reboot finds it whole under the name it takes next.
bool onDisk(QFile &file)
{
#ifdef Q_OS_UNIX
    return file.flush() && ::fsync(file.handle()) == 0;
#else
    return file.flush();
#endif
}

// A part of a file written whole: made beside the target under a name listed as the run's leftover, filled by the
// caller, then checked (`finish`) and renamed over the target (`commit`), whose earlier permissions it keeps; removed
// unless it took the target's place.
class WholePart {
public:
    explicit WholePart(const QString &path)
        : target_(throughLink(path))
    {
    }
    ~WholePart()
    {
        if (!path_.isEmpty()) {
            file_.close();
            QFile::remove(path_);
            releaseLeftover(path_);
        }
    }
    WholePart(const WholePart &) = delete;
    WholePart &operator=(const WholePart &) = delete;

    const QString &target() const { return target_; }
    CountedFile &file() { return file_; }

    bool open(QString *reason)
    {
        if (QFileInfo(target_).isDir()) {
            *reason = systemReason(EISDIR);
            return false;
        }
        path_ = newLeftover(target_, QStringLiteral(".orx-part"));
        if (path_.isEmpty()) {
            *reason = noPartReason(target_);
            return false;
        }
        file_.setFileName(path_);
        if (!file_.open(QIODevice::WriteOnly)) {
            *reason = reasonOf(file_);
            return false;
        }
        return true;
    }

    // The part written out and closed; false, with the reason, when any write failed.
    bool finish(QString *reason)
    {
        const bool written = onDisk(file_);
        file_.close();
        if (!written || file_.error() != QFileDevice::NoError) {
            *reason = reasonOf(file_);
            return false;
        }
        fileStep("part written");
        return true;
    }

    bool commit(QString *reason)
    {
        if (QFileInfo::exists(target_))
            QFile::setPermissions(path_, QFile::permissions(target_));
        std::error_code error;
        std::filesystem::rename(native(path_), native(target_), error);
        if (error) {
            *reason = reasonOf(error);
            return false;
        }
        releaseLeftover(path_);
        path_.clear();
        return true;
    }

private:
    QString target_;
    QString path_;
    CountedFile file_;
};

int commitStep(void *)
{
    fileStep("commit");
    return 0;
}

} // namespace

int takeFreeName(const QString &part, const QString &name, bool step)
{
#ifdef Q_OS_LINUX
    if (::renameat2(AT_FDCWD, QFile::encodeName(part).constData(), AT_FDCWD, QFile::encodeName(name).constData(),
                    RENAME_NOREPLACE)
        == 0) {
        if (step)
            fileStep("file placed");
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
#endif
    std::error_code error;
    std::filesystem::create_hard_link(native(part), native(name), error);
    if (error)
        return error.value();
    if (step)
        fileStep("file placed");
    QFile::remove(part);
    return 0;
}

bool writeAllTo(QFile &file, const QByteArray &bytes, QString *error)
{
    if (writeAll(file, bytes) && onDisk(file))
        return true;
    setError(error, reasonOf(file));
    return false;
}

bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    if (const QString refusal = targetRefusal(path); !refusal.isEmpty()) {
        setError(error, refusal);
        return false;
    }
    WholePart part(path);
    QString reason;
    if (part.open(&reason) && writeAll(part.file(), bytes) && part.finish(&reason) && part.commit(&reason))
        return true;
    setError(error, reason.isEmpty() ? reasonOf(part.file()) : reason);
    return false;
}

QString placeNewFile(const QString &folder, const QString &name, const QByteArray &bytes, QString *error)
{
    const QDir dir(folder);
    const QString first = dir.filePath(numberedName(name, 1));
    RecordedFiles group;
    if (!group.makeFolder(folder)) {
        setError(error, QStringLiteral("папката не може да бъде създадена"));
        return {};
    }
    const QString part = group.newPart(first, QStringLiteral(".orx-part"));
    QString reason = part.isEmpty() ? group.reason() : QString();
    if (!part.isEmpty()) {
        QFile out(part);
        if (!out.open(QIODevice::WriteOnly))
            reason = reasonOf(out);
        else if (writeAllTo(out, bytes, &reason))
            fileStep("part written");
    }
    for (int n = 1; reason.isEmpty() && n <= 1000; ++n) {
        const QString path = dir.filePath(numberedName(name, n));
        if (const QString refusal = targetRefusal(path); !refusal.isEmpty()) {
            reason = refusal;
            break;
        }
        const int code = takeFreeName(part, path);
        if (code == 0) {
            // The folder stays with the file; a part that kept its own name beside the link goes with the group,
            // one renamed into the file is no longer the group's to remove.
            if (!QFileInfo::exists(part))
                group.parts_.removeAll(part);
            group.keep();
            return path;
        }
        if (code != EEXIST) {
            reason = systemReason(code);
            if (reason.isEmpty())
                reason = QStringLiteral("файлът не може да бъде създаден");
        }
    }
    if (reason.isEmpty())
        reason = systemReason(EEXIST);
    // The group takes the part and the folders it made away.
    setError(error, reason);
    return {};
}

struct WholeFileWriter::Part {
    explicit Part(const QString &path)
        : part(path)
    {
    }
    WholePart part;
};

WholeFileWriter::WholeFileWriter(const QString &path)
    : path_(path)
{
}

WholeFileWriter::~WholeFileWriter() = default;

bool WholeFileWriter::open()
{
    part_.reset();
    error_.clear();
    if (const QString refusal = targetRefusal(path_); !refusal.isEmpty()) {
        error_ = refusal;
        return false;
    }
    part_ = std::make_unique<Part>(path_);
    if (part_->part.open(&error_))
        return true;
    part_.reset();
    return false;
}

bool WholeFileWriter::write(const QByteArray &bytes)
{
    if (!part_ || !error_.isEmpty())
        return false;
    if (writeAll(part_->part.file(), bytes))
        return true;
    error_ = reasonOf(part_->part.file());
    return false;
}

bool WholeFileWriter::commit()
{
    if (!part_ || !error_.isEmpty())
        return false;
    const bool placed = part_->part.finish(&error_) && part_->part.commit(&error_);
    part_.reset();
    return placed;
}

bool WholeFiles::makeFolder(const QString &folder)
{
    return files_.makeFolder(folder);
}

bool WholeFiles::add(const QString &path, const QByteArray &bytes)
{
    return files_.write(path, bytes);
}

bool WholeFiles::commit()
{
    if (!files_.place())
        return false;
    // Every file has its name: the group is kept from here on, after a kill too.
    fileStep("commit");
    if (!files_.recordGroup()) {
        const QString path = files_.entries_.isEmpty() ? QString() : files_.entries_.first().path;
        files_.giveBack();
        return files_.failed(path, QStringLiteral("записът на диска не успя"));
    }
    files_.keep();
    return true;
}

bool writeWholeFiles(const QList<std::pair<QString, QByteArray>> &files, QString *error, QString *failedPath)
{
    WholeFiles whole;
    for (const auto &file : files) {
        if (const QString refusal = targetRefusal(file.first); !refusal.isEmpty()) {
            setError(error, refusal);
            setError(failedPath, file.first);
            return false;
        }
    }
    bool written = true;
    for (const auto &[path, bytes] : files) {
        if (!whole.add(path, bytes)) {
            written = false;
            break;
        }
    }
    if (written && whole.commit())
        return true;
    setError(error, whole.error());
    setError(failedPath, whole.failedPath());
    return false;
}

bool writeWholePdf(const QString &path, const std::function<bool(QPdfWriter &)> &paint, QString *error)
{
    if (const QString refusal = targetRefusal(path); !refusal.isEmpty()) {
        setError(error, refusal);
        return false;
    }
    WholePart part(path);
    QString reason;
    if (!part.open(&reason)) {
        setError(error, reason);
        return false;
    }
    bool ended = false;
    {
        QPdfWriter writer(&part.file());
        ended = paint(writer);
    }
    CountedFile &out = part.file();
    // The writer's trailer ends with "%%EOF" and a line break: a file cut short lacks it.
    const bool whole = ended && out.written() > 0 && out.tail().trimmed().endsWith("%%EOF");
    if (whole && out.error() == QFileDevice::NoError && part.finish(&reason) && part.commit(&reason))
        return true;
    if (reason.isEmpty())
        reason = out.error() != QFileDevice::NoError ? reasonOf(out)
                 : !ended                            ? QStringLiteral("страниците не бяха довършени")
                                                     : QStringLiteral("записаният PDF файл не е цял");
    setError(error, reason);
    return false;
}

QByteArray wholePdf(const std::function<bool(QPdfWriter &)> &paint, QString *error)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    bool ended = false;
    {
        QPdfWriter writer(&buffer);
        ended = paint(writer);
    }
    if (ended && buffer.data().trimmed().endsWith("%%EOF"))
        return buffer.data();
    setError(error, !ended ? QStringLiteral("страниците не бяха довършени") : QStringLiteral("PDF файлът не е цял"));
    return {};
}

RecordedFiles::RecordedFiles(const Database &db)
    : db_(&db)
    , company_(db.path())
{
}

RecordedFiles::RecordedFiles()
    : db_(nullptr)
{
}

bool RecordedFiles::recordGroup()
{
    return db_ || !groupNamed_ || nameGroup(token_, {folders_, made_}, true);
}

RecordedFiles::~RecordedFiles()
{
    giveBack();
    // A row kept inside a transaction is a leftover from here on.
    if (db_ && rowWritten_)
        placingEnded(token_);
}

bool RecordedFiles::failed(const QString &path, const QString &reason)
{
    namingFailed_ = false;
    failedPath_ = path;
    reason_ = reason;
    failure_ = QStringLiteral("Файлът „%1“ не може да бъде записан: %2.").arg(QDir::toNativeSeparators(path), reason);
    return false;
}

std::optional<RecordedFiles::Entry> RecordedFiles::entryFor(const QString &path)
{
    if (const QString refusal = targetRefusal(path); !refusal.isEmpty()) {
        namingFailed_ = false;
        failedPath_ = path;
        failure_ = reason_ = refusal;
        return std::nullopt;
    }
    Entry entry;
    entry.path = path;
    // A link is written through, as a file saved whole writes it.
    entry.target = throughLink(path);
    if (QFileInfo(entry.target).isDir()) {
        failed(path, systemReason(EISDIR));
        return std::nullopt;
    }
    return entry;
}

bool RecordedFiles::list(const QString &folder, const QString &path, const QStringList &made)
{
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QStringList folders = folders_;
    const QStringList madeBefore = made_;
    if (!folders_.contains(clean))
        folders_.append(clean);
    for (const QString &each : made) {
        if (!made_.contains(each))
            made_.append(each);
    }
    if (folders_ == folders && made_ == madeBefore)
        return true;
    const auto undone = [&](const QString &reason) {
        folders_ = folders;
        made_ = madeBefore;
        return failed(path, reason);
    };
    if (token_.isEmpty()) {
        token_ = QStringLiteral("%1%2")
                     .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
                     .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    }
    if (!db_) {
        // A group without a record is named in the run's kept folder; one that cannot be is left as a kill leaves it.
        groupNamed_ = nameGroup(token_, {folders_, made_}, false);
        rowWritten_ = true;
        return true;
    }
    // Committed on its own before the file is made: inside a transaction it would go with a rollback or a kill.
    sqlite3 *handle = sqliteHandle(db_->handle());
    if (!handle || sqlite3_get_autocommit(handle) == 0)
        return undone(QStringLiteral("файлът не може да бъде създаден"));
    try {
        const QString places = QString::fromUtf8(placesText({folders_, made_}));
        if (rowWritten_) {
            db_->exec(QStringLiteral("UPDATE placed_files SET places = ? WHERE token = ?"), {places, token_});
        } else {
            const QString run = privateTempFolder();
            // A start beside knows the run lives by its mark where it reads the row, and that the placing goes on
            // by its name in the run's folder, made first.
            markRunIn(QFileInfo(company_).absolutePath());
            placingBegun(token_);
            if (!namePlacing(token_, company_)) {
                placingEnded(token_);
                return undone(QStringLiteral("файлът не може да бъде създаден"));
            }
            try {
                db_->exec(QStringLiteral("INSERT INTO placed_files (token, run, places, recorded) VALUES (?, ?, ?, 0)"),
                         {token_, run.isNull() ? QStringLiteral("") : run, places});
            } catch (const DbError &) {
                releasePlacing(token_, {});
                placingEnded(token_);
                throw;
            }
            rowWritten_ = true;
            // The start asks the company files of its folder with this mark beside them.
            QFile mark(placingsMark(company_));
            if (!mark.exists())
                mark.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        }
    } catch (const DbError &e) {
        folders_ = folders;
        made_ = madeBefore;
        failedPath_ = path;
        failure_ = reason_ = e.message;
        namingFailed_ = true;
        return false;
    }
    return true;
}

QString RecordedFiles::freeName(const QString &stem, const QString &suffix) const
{
    for (int n = 1; n <= 100; ++n) {
        const QString name = QStringLiteral("%1-%2-%3%4%5")
                                 .arg(stem, placingPiece(token_), QString::number(n), runTag(), suffix);
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return name;
    }
    return {};
}

QString RecordedFiles::newPart(const QString &stem, const QString &suffix, const QString &forPath)
{
    const QString absolute = QDir::cleanPath(QFileInfo(stem).absoluteFilePath());
    const QString named = forPath.isEmpty() ? absolute : forPath;
    if (!list(QFileInfo(absolute).absolutePath(), named))
        return {};
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QString part = freeName(absolute, suffix);
        if (part.isEmpty())
            break;
        QFile file(part);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.close();
            parts_.append(part);
            fileStep("leftover made");
            return part;
        }
        if (!QFileInfo::exists(part)) {
            failed(named, QFileInfo(absolute).dir().exists() ? reasonOf(file) : systemReason(ENOENT));
            return {};
        }
    }
    failed(named, systemReason(EEXIST));
    return {};
}

bool RecordedFiles::expect(const QString &path)
{
    const std::optional<Entry> entry = entryFor(path);
    return entry && list(QFileInfo(entry->target).absolutePath(), path);
}

bool RecordedFiles::makeFolder(const QString &folder)
{
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList missing;
    for (QString at = clean; !QFileInfo::exists(at) && !QFileInfo(at).isSymLink();) {
        missing.prepend(at);
        const QString up = QFileInfo(at).absolutePath();
        if (up == at)
            break;
        at = up;
    }
    if (!list(clean, clean, missing))
        return false;
    if (!QDir().mkpath(clean) || !QFileInfo(clean).isDir()) {
        namingFailed_ = false;
        failedPath_ = clean;
        reason_.clear();
        failure_ = QStringLiteral("Папката „%1“ не може да бъде създадена.").arg(QDir::toNativeSeparators(clean));
        return false;
    }
    return true;
}

bool RecordedFiles::write(const QString &path, const QByteArray &bytes)
{
    std::optional<Entry> entry = entryFor(path);
    if (!entry)
        return false;
    if (!list(QFileInfo(entry->target).absolutePath(), path))
        return false;
    entry->part = freeName(entry->target, QStringLiteral(".orx-part"));
    QFile out(entry->part);
    if (entry->part.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return failed(path, entry->part.isEmpty() ? systemReason(EEXIST) : noPartReason(entry->target));
    fileStep("leftover made");
    QString reason;
    writeAllTo(out, bytes, &reason);
    out.close();
    if (reason.isEmpty() && out.error() != QFileDevice::NoError)
        reason = reasonOf(out);
    if (!reason.isEmpty()) {
        QFile::remove(entry->part);
        return failed(path, reason);
    }
    // An earlier file keeps its permissions, as a file saved whole keeps them.
    if (QFileInfo::exists(entry->target))
        QFile::setPermissions(entry->part, QFile::permissions(entry->target));
    entries_.append(*entry);
    fileStep("part written");
    return true;
}

bool RecordedFiles::writeNew(const QString &path, const QByteArray &bytes)
{
    if (!write(path, bytes))
        return false;
    entries_.last().fresh = true;
    return true;
}

bool RecordedFiles::take(const QString &written, const QString &path)
{
    std::optional<Entry> entry = entryFor(path);
    if (!entry || !list(QFileInfo(entry->target).absolutePath(), path)
        || !list(QFileInfo(written).absolutePath(), path)) {
        QFile::remove(written);
        parts_.removeAll(written);
        return false;
    }
    entry->part = written;
    parts_.removeAll(written);
    entries_.append(*entry);
    return true;
}

bool RecordedFiles::takeNew(const QString &written, const QString &path)
{
    if (!take(written, path))
        return false;
    entries_.last().fresh = true;
    return true;
}

bool RecordedFiles::drop(const QString &path)
{
    std::optional<Entry> entry = entryFor(path);
    if (!entry)
        return false;
    if (QFileInfo::exists(entry->target)) {
        if (!list(QFileInfo(entry->target).absolutePath(), path))
            return false;
        entries_.append(*entry);
    }
    return true;
}

bool RecordedFiles::hold() const
{
    QList<PlacedFile> files;
    for (const Entry &entry : entries_)
        files.append({entry.target, entry.part, entry.aside, entry.fresh, entry.identity});
    return holdPlacing(token_, company_, files);
}

void RecordedFiles::unhook()
{
    if (hooked_)
        sqlite3_commit_hook(static_cast<sqlite3 *>(hooked_), nullptr, nullptr);
    hooked_ = nullptr;
}

bool RecordedFiles::place()
{
    if (entries_.isEmpty())
        return true;
    if (!rowWritten_)
        return failed(entries_.first().path, QStringLiteral("файлът не може да бъде създаден"));
    // Recorded with the record; a row settled meanwhile (a start that took this run for gone) names nothing.
    if (db_
        && db_->exec(QStringLiteral("UPDATE placed_files SET recorded = 1 WHERE token = ? AND recorded = 0"), {token_})
                   .numRowsAffected()
               != 1)
        return failed(entries_.first().path, QStringLiteral("записът на диска не успя"));
    // Every earlier file's second name is chosen, and the placing noted beside the files, before any file moves.
    for (Entry &entry : entries_) {
        if (!entry.placed && !entry.fresh && entry.aside.isEmpty() && QFileInfo::exists(entry.target))
            entry.aside = freeName(entry.target, QStringLiteral(".orx-old"));
        if (!entry.placed && entry.identity.isEmpty())
            entry.identity = fileIdentity(entry.part);
    }
    if (!hold()) {
        const QString path = entries_.first().path;
        giveBack();
        return failed(path, QStringLiteral("файлът не може да бъде създаден"));
    }
    if (db_ && fileStepDone && !hooked_) {
        hooked_ = sqliteHandle(db_->handle());
        if (hooked_)
            sqlite3_commit_hook(static_cast<sqlite3 *>(hooked_), commitStep, nullptr);
    }
    for (Entry &entry : entries_) {
        if (entry.placed)
            continue;
        const QString path = entry.path;
        const auto refused = [&](const QString &reason) {
            giveBack();
            return failed(path, reason);
        };
        std::error_code error;
        if (entry.fresh) {
            // A hard link is made only where nothing has the name, a dangling link included, and never follows one;
            // a file system without hard links takes the name that was free a moment ago.
            std::filesystem::create_hard_link(native(entry.part), native(entry.target), error);
            if (error && error != std::errc::file_exists && !QFileInfo::exists(entry.target)
                && !QFileInfo(entry.target).isSymLink()) {
                error.clear();
                std::filesystem::rename(native(entry.part), native(entry.target), error);
            }
            if (error)
                return refused(error == std::errc::file_exists ? systemReason(EEXIST) : reasonOf(error));
            QFile::remove(entry.part);
            entry.placed = true;
            fileStep("file placed");
            continue;
        }
        if (!entry.setAside && QFileInfo::exists(entry.target) != !entry.aside.isEmpty()) {
            // An earlier file without a second name cannot be set aside; one gone meanwhile needs none.
            if (entry.aside.isEmpty())
                return refused(systemReason(EACCES));
            entry.aside.clear();
            if (!hold())
                return refused(QStringLiteral("файлът не може да бъде създаден"));
        }
        if (!entry.aside.isEmpty() && !entry.setAside) {
            // A second name for the earlier file, which takes it back when the record fails; while the new file
            // takes the path, the path never lacks a file.
            for (int attempt = 0; !entry.setAside && attempt < 10; ++attempt) {
                error.clear();
                if (!entry.part.isEmpty())
                    std::filesystem::create_hard_link(native(entry.target), native(entry.aside), error);
                if (entry.part.isEmpty() || (error && error != std::errc::file_exists)) {
                    error.clear();
                    if (!QFileInfo::exists(entry.aside))
                        std::filesystem::rename(native(entry.target), native(entry.aside), error);
                    else
                        error = std::make_error_code(std::errc::file_exists);
                }
                if (!error) {
                    entry.setAside = true;
                } else if (error == std::errc::file_exists) {
                    // Taken meanwhile: another name, noted with the placing before it is made.
                    entry.aside = freeName(entry.target, QStringLiteral(".orx-old"));
                    if (entry.aside.isEmpty() || !hold())
                        return refused(systemReason(EEXIST));
                } else {
                    break;
                }
            }
            if (!entry.setAside)
                return refused(error ? reasonOf(error) : systemReason(EACCES));
        }
        if (!entry.part.isEmpty()) {
            std::filesystem::rename(native(entry.part), native(entry.target), error);
            if (error)
                return refused(reasonOf(error));
        }
        entry.placed = true;
        fileStep("file placed");
    }
    return true;
}

void RecordedFiles::forget()
{
    if (!rowWritten_)
        return;
    if (!db_) {
        releaseGroup(token_);
        rowWritten_ = false;
        token_.clear();
        return;
    }
    sqlite3 *handle = sqliteHandle(db_->handle());
    if (!handle || sqlite3_get_autocommit(handle) == 0)
        return;
    try {
        db_->exec(QStringLiteral("DELETE FROM placed_files WHERE token = ?"), {token_});
        if (!db_->scalar(QStringLiteral("SELECT 1 FROM placed_files WHERE run IS NOT NULL LIMIT 1")).isValid())
            QFile::remove(placingsMark(company_));
    } catch (const DbError &e) {
        // The start settles it: nothing of it is left.
        qWarning("The placing %s stays named: %s", qPrintable(token_), qPrintable(e.message));
    }
    placingEnded(token_);
    rowWritten_ = false;
    token_.clear();
}

void RecordedFiles::keep()
{
    if (!rowWritten_)
        return;
    fileStep("committed");
    unhook();
    QList<PlacedFile> files;
    for (const Entry &entry : std::as_const(entries_)) {
        if (entry.setAside)
            QFile::remove(entry.aside);
        files.append({entry.target, entry.part, entry.aside, entry.fresh, entry.identity});
    }
    releasePlacing(token_, files);
    for (const QString &part : std::as_const(parts_))
        QFile::remove(part);
    entries_.clear();
    parts_.clear();
    made_.clear();
    forget();
}

void RecordedFiles::giveBack()
{
    unhook();
    QList<PlacedFile> files;
    for (auto entry = entries_.crbegin(); entry != entries_.crend(); ++entry) {
        files.append({entry->target, entry->part, entry->aside, entry->fresh, entry->identity});
        if (!entry->placed && !entry->part.isEmpty())
            QFile::remove(entry->part);
        // Only the file this call placed is replaced or removed: one that took the name since (another window's
        // recorded file, the user's) stays, and so does an earlier file set aside, under its second name. A file
        // that had no identity to tell it by is taken for the one placed.
        const bool ours = entry->placed && !entry->part.isEmpty() && !QFileInfo(entry->target).isSymLink()
                          && (entry->identity.isEmpty() || fileIdentity(entry->target) == entry->identity);
        if (entry->setAside) {
            std::error_code error;
            bool back = true;
            if (ours) {
                std::filesystem::rename(native(entry->aside), native(entry->target), error);
                back = !error;
            } else if (!entry->placed && QFileInfo::exists(entry->target)
                       && std::filesystem::equivalent(native(entry->aside), native(entry->target), error)) {
                QFile::remove(entry->aside); // a second name of the file that still has the path
            } else {
                // Back where nothing has the name; a file system that cannot rename without replacing asks first.
                int code = takeFreeName(entry->aside, entry->target, false);
                if (code != 0 && code != EEXIST && !QFileInfo::exists(entry->target)
                    && !QFileInfo(entry->target).isSymLink()) {
                    error.clear();
                    std::filesystem::rename(native(entry->aside), native(entry->target), error);
                    code = error.value();
                }
                back = code == 0;
            }
            if (!back)
                qWarning("The earlier file of %s stays as %s: it cannot take its name back",
                         qPrintable(entry->target), qPrintable(entry->aside));
        } else if (ours) {
            QFile::remove(entry->target);
        }
    }
    for (const QString &part : std::as_const(parts_))
        QFile::remove(part);
    if (!token_.isEmpty())
        releasePlacing(token_, files);
    // The folders it made, the innermost first, as long as they are empty.
    for (auto made = made_.crbegin(); made != made_.crend(); ++made)
        QDir().rmdir(*made);
    entries_.clear();
    parts_.clear();
    made_.clear();
    forget();
}

QString targetRefusal(const QString &path)
{
    std::function<QString(const QString &)> rule;
    {
        const QMutexLocker locker(&guardLock());
        rule = guardRule();
    }
    return rule ? rule(path) : QString();
}

void setTargetGuard(std::function<QString(const QString &)> guard)
{
    const QMutexLocker locker(&guardLock());
    guardRule() = std::move(guard);
}

} // namespace tuvel
