#include "wholefile.h"

#include "database.h"
#include "statementcache.h"
#include "tempfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QSaveFile>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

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

// A file written beside its path that keeps the count and the last bytes written, for the check of a PDF's end.
class CountedSaveFile : public QSaveFile {
public:
    using QSaveFile::QSaveFile;

    qint64 written() const { return written_; }
    const QByteArray &tail() const { return tail_; }

protected:
    qint64 writeData(const char *data, qint64 length) override
    {
        const qint64 done = QSaveFile::writeData(data, length);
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

// The system's reasons of a failed write that the user can act on, told in Bulgarian.
QString reasonOf(int code)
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
            return reasonOf(code);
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
    const QString reason = reasonOf(error.value());
    return reason.isEmpty() ? QStringLiteral("файлът не може да заеме мястото на предишния") : reason;
}

std::filesystem::path native(const QString &path)
{
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
}

// A name beside the target, "<name>-XXXXXX<suffix>", that no file has yet.
QString freeBeside(const QString &target, const QString &suffix)
{
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral("%1-%2%3")
                                 .arg(info.fileName())
                                 .arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0'))
                                 .arg(suffix);
        const QString path = info.dir().filePath(name);
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return path;
    }
    return {};
}

QMutex &keptLock()
{
    static QMutex lock;
    return lock;
}

// The tokens of this run's placings that are settled, by company file: the next placing into the file deletes them.
QHash<QString, QStringList> &keptTokens()
{
    static QHash<QString, QStringList> kept;
    return kept;
}

int commitStep(void *)
{
    fileStep("commit");
    return 0;
}

} // namespace

bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    if (const QString refusal = targetRefusal(path); !refusal.isEmpty()) {
        setError(error, refusal);
        return false;
    }
    // Qt 6.4's commit() takes the file for whole when the write of its buffer fails (a full disk): the buffer is
    // written out first, and a failure there keeps the earlier file.
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.flush() && out.commit())
        return true;
    setError(error, reasonOf(out));
    return false;
}

bool writeWholeFiles(const QList<std::pair<QString, QByteArray>> &files, QString *error, QString *failedPath)
{
    const auto failed = [&](const QString &path, const QString &reason) {
        setError(error, reason);
        if (failedPath)
            *failedPath = path;
        return false;
    };
    for (const auto &file : files) {
        if (const QString refusal = targetRefusal(file.first); !refusal.isEmpty())
            return failed(file.first, refusal);
    }
    // Every file written and its buffer written out before the first takes its name; those not committed go.
    std::vector<std::unique_ptr<QSaveFile>> outs;
    for (const auto &[path, bytes] : files) {
        outs.push_back(std::make_unique<QSaveFile>(path));
        QSaveFile &out = *outs.back();
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
            return failed(path, reasonOf(out));
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (!outs[size_t(i)]->commit())
            return failed(files.at(i).first, reasonOf(*outs[size_t(i)]));
    }
    return true;
}

bool writeWholePdf(const QString &path, const std::function<bool(QPdfWriter &)> &paint, QString *error)
{
    if (const QString refusal = targetRefusal(path); !refusal.isEmpty()) {
        setError(error, refusal);
        return false;
    }
    CountedSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        setError(error, reasonOf(out));
        return false;
    }
    bool ended = false;
    {
        QPdfWriter writer(&out);
        ended = paint(writer);
    }
    // The writer's trailer ends with "%%EOF" and a line break: a file cut short lacks it.
    const bool whole = ended && out.written() > 0 && out.tail().trimmed().endsWith("%%EOF");
    if (whole && out.flush() && out.commit())
        return true;
    const QString reason = out.error() != QFileDevice::NoError ? reasonOf(out)
                           : !ended                            ? QStringLiteral("страниците не бяха довършени")
                                                               : QStringLiteral("записаният PDF файл не е цял");
    out.cancelWriting();
    setError(error, reason);
    return false;
}

RecordedFiles::~RecordedFiles()
{
    giveBack();
}

bool RecordedFiles::failed(const QString &path, const QString &reason)
{
    failedPath_ = path;
    reason_ = reason;
    failure_ = QStringLiteral("Файлът „%1“ не може да бъде записан: %2.").arg(QDir::toNativeSeparators(path), reason);
    return false;
}

std::optional<RecordedFiles::Entry> RecordedFiles::entryFor(const QString &path)
{
    if (const QString refusal = targetRefusal(path); !refusal.isEmpty()) {
        failedPath_ = path;
        failure_ = reason_ = refusal;
        return std::nullopt;
    }
    Entry entry;
    entry.path = path;
    // A link is written through, as a file saved whole writes it.
    const QFileInfo given(path);
    entry.target = given.isSymLink() ? given.symLinkTarget() : given.absoluteFilePath();
    if (QFileInfo(entry.target).isDir()) {
        failed(path, reasonOf(EISDIR));
        return std::nullopt;
    }
    return entry;
}

bool RecordedFiles::write(const QString &path, const QByteArray &bytes)
{
    std::optional<Entry> entry = entryFor(path);
    if (!entry)
        return false;
    // Named as the run's leftover before it is made.
    entry->part = newLeftover(entry->target, QStringLiteral(".orx-part"));
    if (entry->part.isEmpty())
        return failed(path, QFileInfo(entry->target).dir().exists() ? reasonOf(EACCES) : reasonOf(ENOENT));
    QFile out(entry->part);
    const bool written = out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.flush();
    QString reason = written ? QString() : reasonOf(out);
    out.close();
    if (reason.isEmpty() && out.error() != QFileDevice::NoError)
        reason = reasonOf(out);
    if (!reason.isEmpty()) {
        QFile::remove(entry->part);
        releaseLeftover(entry->part);
        return failed(path, reason);
    }
    // An earlier file keeps its permissions, as a file saved whole keeps them.
    if (QFileInfo::exists(entry->target))
        QFile::setPermissions(entry->part, QFile::permissions(entry->target));
    entries_.append(*entry);
    return true;
}

bool RecordedFiles::take(const QString &written, const QString &path)
{
    std::optional<Entry> entry = entryFor(path);
    if (!entry) {
        QFile::remove(written);
        return false;
    }
    entry->part = written;
    holdLeftover(written);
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
    if (QFileInfo::exists(entry->target))
        entries_.append(*entry);
    return true;
}

void RecordedFiles::hold() const
{
    QList<PlacedFile> files;
    for (const Entry &entry : entries_)
        files.append({entry.target, entry.part, entry.aside, entry.fresh, entry.identity});
    holdPlacing(token_, company_, files);
}

void RecordedFiles::unhook()
{
    if (hooked_)
        sqlite3_commit_hook(static_cast<sqlite3 *>(hooked_), nullptr, nullptr);
    hooked_ = nullptr;
}

bool RecordedFiles::place(const Database &db)
{
    if (token_.isEmpty()) {
        // The token of this placing goes into the company file with the record; the settled ones of this run go.
        token_ = QStringLiteral("%1%2")
                     .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
                     .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
        company_ = db.path();
        {
            const QMutexLocker locker(&keptLock());
            cleared_ = keptTokens().value(QFileInfo(company_).absoluteFilePath());
        }
        for (const QString &kept : std::as_const(cleared_))
            db.exec(QStringLiteral("DELETE FROM placed_files WHERE token = ?"), {kept});
        db.exec(QStringLiteral("INSERT INTO placed_files (token) VALUES (?)"), {token_});
    }
    // Every earlier file's second name is chosen, and the placing named in the run's folder, before any file moves.
    for (Entry &entry : entries_) {
        if (!entry.placed && !entry.fresh && entry.aside.isEmpty() && QFileInfo::exists(entry.target))
            entry.aside = freeBeside(entry.target, QStringLiteral(".orx-old"));
        if (!entry.placed && entry.identity.isEmpty())
            entry.identity = fileIdentity(entry.part);
    }
    hold();
    if (fileStepDone && !hooked_) {
        hooked_ = sqliteHandle(db.handle());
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
                return refused(error == std::errc::file_exists ? reasonOf(EEXIST) : reasonOf(error));
            QFile::remove(entry.part);
            releaseLeftover(entry.part);
            entry.placed = true;
            fileStep("file placed");
            continue;
        }
        if (!entry.setAside && QFileInfo::exists(entry.target) != !entry.aside.isEmpty()) {
            // An earlier file without a second name cannot be set aside; one gone meanwhile needs none.
            if (entry.aside.isEmpty())
                return refused(reasonOf(EACCES));
            entry.aside.clear();
            hold();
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
                    // Taken meanwhile: another name, named in the placing before it is made.
                    entry.aside = freeBeside(entry.target, QStringLiteral(".orx-old"));
                    hold();
                } else {
                    break;
                }
            }
            if (!entry.setAside)
                return refused(error ? reasonOf(error) : reasonOf(EACCES));
        }
        if (!entry.part.isEmpty()) {
            std::filesystem::rename(native(entry.part), native(entry.target), error);
            if (error)
                return refused(reasonOf(error));
            releaseLeftover(entry.part);
        }
        entry.placed = true;
        fileStep("file placed");
    }
    return true;
}

void RecordedFiles::keep()
{
    if (!token_.isEmpty())
        fileStep("committed");
    unhook();
    for (const Entry &entry : std::as_const(entries_)) {
        if (entry.setAside)
            QFile::remove(entry.aside);
    }
    if (!token_.isEmpty()) {
        releasePlacing(token_);
        const QMutexLocker locker(&keptLock());
        QStringList &kept = keptTokens()[QFileInfo(company_).absoluteFilePath()];
        kept.removeIf([&](const QString &token) { return cleared_.contains(token); });
        kept.append(token_);
    }
    entries_.clear();
    token_.clear();
    cleared_.clear();
}

void RecordedFiles::giveBack()
{
    unhook();
    for (auto entry = entries_.crbegin(); entry != entries_.crend(); ++entry) {
        if (!entry->placed && !entry->part.isEmpty()) {
            QFile::remove(entry->part);
            releaseLeftover(entry->part);
        }
        if (entry->setAside) {
            std::error_code error;
            if (entry->placed || !QFileInfo::exists(entry->target))
                std::filesystem::rename(native(entry->aside), native(entry->target), error);
            else
                QFile::remove(entry->aside);
        } else if (entry->placed && !entry->part.isEmpty()) {
            QFile::remove(entry->target);
        }
    }
    if (!token_.isEmpty())
        releasePlacing(token_);
    entries_.clear();
    token_.clear();
    cleared_.clear();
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
