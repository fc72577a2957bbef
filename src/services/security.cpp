#include "security.h"

#include "attachmentstore.h"
#include "company.h"
#include "companycopy.h"
#include "companyfiles.h"
#include "companyregistry.h"
#include "core/access.h"
#include "core/audit.h"
#include "core/cryptobox.h"
#include "core/tempfiles.h"
#include "core/wholefile.h"
#include "settingvalues.h"
#include "support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

namespace tuvel {

namespace {

constexpr qint64 HeadSize = 4096;
constexpr qint64 ReadChunk = 1048576;

const QString EnvironmentKey = QStringLiteral("TUVEL_DISK_ENCRYPTION");
const QString NoticeKey = QStringLiteral("security.disk_notice");

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString writeFailed(const QString &path)
{
    return QStringLiteral("Файлът „%1“ не може да бъде записан.").arg(native(path));
}

// The company name as a file name.
QString archiveBaseName(const QString &companyName)
{
    QString name = companyName.simplified();
    for (const QChar c : QStringLiteral("\\/:*?\"<>|"))
        name.replace(c, QLatin1Char('-'));
    return name.isEmpty() ? QStringLiteral("firma") : name;
}

// Reads the written archive back and opens it: false when it differs or does not open to the head.
bool readsBack(const QString &path, const QByteArray &archive, const QString &password, const QByteArray &head)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != archive.size())
        return false;
    qint64 offset = 0;
    while (offset < archive.size()) {
        const QByteArray chunk = file.read(ReadChunk);
        if (chunk.isEmpty() || chunk != archive.mid(offset, chunk.size()))
            return false;
        offset += chunk.size();
    }
    const auto opened = cryptobox::open(archive, password, nullptr, head.size());
    return opened && *opened == head;
}

// Runs a query program; its standard output, or empty when it does not start or finish in time.
[[maybe_unused]] QString queryOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments, QIODevice::ReadWrite);
    if (process.waitForStarted(2000) && process.waitForFinished(4000))
        return QString::fromLocal8Bit(process.readAllStandardOutput());
    process.kill();
    process.waitForFinished(3000);
    return {};
}

// The largest archive in MB, for the refusals.
qint64 maxArchiveMb()
{
    return SecurityService::MaxArchiveBytes >> 20;
}

// The later names tried for an archive of the same minute before the writing gives up.
constexpr int NameAttempts = 1000;

// "<base>.orx-enc" in the folder, or "<base>-2.orx-enc" and on when that name or its side file's is taken.
QString archiveName(const QString &base, int attempt)
{
    return attempt == 1 ? base + QStringLiteral(".orx-enc") : QStringLiteral("%1-%2.orx-enc").arg(base, QString::number(attempt));
}

// The run's own parts removed, and named as its leftovers no more.
void dropParts(const QStringList &parts)
{
    for (const QString &part : parts) {
        if (part.isEmpty())
            continue;
        QFile::remove(part);
        releaseLeftover(part);
    }
}

// Seals the file's bytes into a new part of the folder ("archive-<piece>-<n>.orx-part", named with the placing before
// it is made) and reads them back; its path goes to *part. The plain file is removed once its bytes are read. Empty
// on success, else the refusal (`tooLarge` for a file the archive's bound does not take); nothing stays of a part that
// fails.
QString sealPart(RecordedFiles &files, const QString &plainPath, const QString &password, const QString &folder,
                 const QString &tooLarge, QString *part)
{
    QByteArray archive;
    QByteArray head;
    {
        QFile copy(plainPath);
        if (!copy.open(QIODevice::ReadOnly))
            return QStringLiteral("Копието на фирмения файл не може да бъде прочетено.");
        // Sealed in memory at once: what the opening of archives takes is bounded.
        if (copy.size() + cryptobox::HeaderSize + cryptobox::TagSize > SecurityService::MaxArchiveBytes) {
            copy.remove();
            return tooLarge;
        }
        const QByteArray plain = copy.readAll();
        copy.remove();
        archive = cryptobox::seal(plain, password, int(cryptobox::SealIterations));
        head = plain.left(HeadSize);
    }
    // Written whole into a part of its own and read back; it takes its name with its record.
    const QString temp = files.newPart(QDir(folder).filePath(QStringLiteral("archive")), QStringLiteral(".orx-part"),
                                       QDir(folder).filePath(QStringLiteral("archive.orx-enc")));
    if (temp.isEmpty())
        return files.failure();
    const auto dropped = [&](const QString &refusal) {
        dropParts({temp});
        return refusal;
    };
    QFile out(temp);
    const bool written = out.open(QIODevice::WriteOnly) && writeAllTo(out, archive);
    out.close();
    if (!written || out.error() != QFileDevice::NoError)
        return dropped(writeFailed(temp));
    fileStep("part written");
    if (!readsBack(temp, archive, password, head))
        return dropped(QStringLiteral("Записаният архив не се отваря обратно; файлът е изтрит. Опитайте в друга папка."));
    *part = temp;
    return {};
}

// The first of the archive's names in the folder ("<base>.orx-enc", "<base>-2.orx-enc", …) that is free with its side
// file's; empty when none is.
QString freeArchivePath(const QString &folder, const QString &base)
{
    for (int attempt = 1; attempt <= NameAttempts; ++attempt) {
        const QString candidate = QDir(folder).filePath(archiveName(base, attempt));
        if (!companyfiles::occupied(candidate) && !companyfiles::occupied(AttachmentStore::pathFor(candidate)))
            return candidate;
    }
    return {};
}

// The archive's bytes when the file has at most `MaxArchiveBytes`; otherwise nothing, with the refusal in *error.
std::optional<QByteArray> readArchive(const QString &archivePath, QString *error)
{
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Файлът „%1“ не може да бъде прочетен.").arg(native(archivePath));
        return std::nullopt;
    }
    const QString refusal = QStringLiteral("Файлът „%1“ е по-голям от %2 MB: шифрован архив се отваря до %2 MB.")
                                .arg(native(archivePath), QString::number(maxArchiveMb()));
    if (!file.isSequential() && file.size() > SecurityService::MaxArchiveBytes) {
        *error = refusal;
        return std::nullopt;
    }
    QByteArray bytes;
    for (;;) {
        const QByteArray chunk = file.read(std::min<qint64>(ReadChunk, SecurityService::MaxArchiveBytes + 1 - bytes.size()));
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        if (bytes.size() > SecurityService::MaxArchiveBytes) {
            *error = refusal;
            return std::nullopt;
        }
    }
    return bytes;
}

QString takenRefusal(const QString &path)
{
    return QStringLiteral("Вече има файл „%1“.").arg(native(path));
}

// The sealed file opened with the password into `part`, a new file beside the target named with the placing of
// `files`, or as the run's leftover without one (`part` empty: one is made and named there); empty on success, else
// the refusal, and no part stays. *unreadable tells a refusal of the sealed file itself (it cannot be read, does not
// open or holds no SQLite file) from one of the target or the writing.
QString openInto(const QString &archivePath, const QString &password, const QString &target, QString &part,
                 RecordedFiles *files, bool *unreadable = nullptr)
{
    QString error;
    const auto refused = [&](const QString &refusal) {
        if (unreadable)
            *unreadable = true;
        return refusal;
    };
    std::optional<QByteArray> archive = readArchive(archivePath, &error);
    if (!archive)
        return refused(error);
    const auto contents = cryptobox::open(*archive, password, &error);
    if (!contents)
        return refused(error);
    archive.reset();
    if (!contents->startsWith(QByteArrayView("SQLite format 3")))
        return refused(QStringLiteral("Архивът не съдържа фирмен файл."));
    if (companyfiles::occupied(target))
        return takenRefusal(target);

    // The part is this run's own new file, named as its leftover before it is made: written in place, it replaces
    // nothing.
    // A name given that some file has is left as it is.
    const bool made = part.isEmpty();
    const QString stem = QFileInfo(target).absoluteDir().filePath(QStringLiteral("opened"));
    if (made && files) {
        part = files->newPart(stem, QStringLiteral(".orx-part"), target);
        if (part.isEmpty())
            return files->failure();
    } else if (made) {
        part = newLeftover(stem, QStringLiteral(".orx-part"));
    } else if (QFileInfo::exists(part) || QFileInfo(part).isSymLink()) {
        part.clear();
        return writeFailed(target);
    } else if (!files) {
        holdLeftover(part);
    }
    QFile out(part);
    const bool ours = !part.isEmpty() && out.open(QIODevice::WriteOnly | (made ? QIODevice::Truncate : QIODevice::NewOnly));
    if (!ours || !writeAllTo(out, *contents)) {
        out.close();
        if (ours || made)
            dropParts({part});
        else
            releaseLeftover(part);
        part.clear();
        return writeFailed(target);
    }
    return {};
}

// The archive and the sealed copy of its attached files beside it opened into parts beside the target, the
// attached files' part beside the company file's where the store looks for it; on a refusal no part stays.
OpResult openParts(const QString &archivePath, const QString &password, const QString &target, bool withoutContent,
                   QString *part, QString *sidePart, RecordedFiles *files = nullptr)
{
    part->clear();
    sidePart->clear();
    // Nothing opens onto a name some file has, nor beside a file under the name of the target's attached files,
    // which the new company would read as its own.
    const QString targetSide = AttachmentStore::pathFor(target);
    for (const QString &path : {target, targetSide}) {
        if (companyfiles::occupied(path))
            return fail(takenRefusal(path));
    }
    const QString opened = openInto(archivePath, password, target, *part, files);
    if (!opened.isEmpty())
        return fail(opened);
    // The attached files from the sealed copy beside the archive; one that does not open is as none, but a target
    // taken meanwhile or a failed writing is told as it is.
    const QString side = AttachmentStore::pathFor(*part);
    const QString sealedSide = AttachmentStore::pathFor(archivePath);
    if (QFileInfo::exists(sealedSide)) {
        QString opening = side;
        bool unreadable = false;
        const QString refusal = openInto(sealedSide, password, targetSide, opening, files, &unreadable);
        if (!refusal.isEmpty() && !unreadable) {
            dropParts({*part});
            part->clear();
            return fail(refusal);
        }
        if (!refusal.isEmpty() || !AttachmentStore::verifyCopy(opening, {}).isEmpty())
            dropParts({opening});
        else
            *sidePart = opening;
    }
    // A file beside the part that this call did not write would be read as its attached files: nothing opens.
    if (sidePart->isEmpty() && (QFileInfo::exists(side) || QFileInfo(side).isSymLink())) {
        dropParts({*part});
        part->clear();
        return fail(writeFailed(AttachmentStore::pathFor(target)));
    }
    companyfiles::step("archive opened");
    const QStringList lacking = CompanyRegistry::filesWithoutContent(*part);
    if (lacking.isEmpty() || withoutContent)
        return {};
    dropParts({*part, *sidePart});
    part->clear();
    sidePart->clear();
    return fail(QStringLiteral("До архива няма годно шифровано копие на съдържанието на %1. За да отворите "
                               "фирмата без тях, отворете архива отново и отметнете „%2“.")
                    .arg(CompanyRegistry::namedFiles(lacking), SecurityService::WithoutContentLabel));
}

} // namespace

const QString SecurityService::WithoutContentLabel =
    QStringLiteral("Отвори и без прикачените файлове, които архивът не носи");

OpResult SecurityService::copyTo(const QString &path, DataCopy *copy) const
{
    try {
        if (const QString refusal = access::denied(db, user, rights::AdminBackup); !refusal.isEmpty())
            return fail(refusal);
        const QString side = AttachmentStore::pathFor(path);
        // Never onto the open company's files, another company's or a backup: the copy and its side file both.
        for (const QString &target : {path, side}) {
            if (const QString refusal = targetRefusal(target); !refusal.isEmpty())
                return fail(refusal);
        }
        // The copy goes into a part beside it named with the placing before it is made, and so does a folder made
        // for it, which goes again unless the copy stays.
        const QString folder = QFileInfo(path).absolutePath();
        RecordedFiles files(db);
        if (!files.makeFolder(folder))
            return fail(files.failure());
        const QString temp = files.newPart(QDir(folder).filePath(QStringLiteral("copy")), companycopy::TempSuffix, path);
        if (temp.isEmpty())
            return fail(files.failure());
        const OpResult written = companycopy::writeInto(db, temp, folder);
        if (!written.ok())
            return written;
        if (const OpResult dropped = companycopy::dropPlacings(temp, folder); !dropped.ok())
            return dropped;
        companyfiles::step("data copy written");
        if (!files.take(temp, path))
            return fail(files.failure());
        // The attached files' contents go beside the copy, under the name the copy's side file has, which carries
        // the placing's piece, and are checked there as the backups of the backups folder are.
        const AttachmentStore store(db);
        const QString tempSide = AttachmentStore::pathFor(temp);
        QString filesProblem;
        if (store.exists() && store.copyTo(tempSide, &filesProblem) && QFileInfo::exists(tempSide)) {
            companyfiles::step("data files named");
            const QSet<QString> stored = store.keys();
            filesProblem = CompanyRegistry::verifyBackupFiles(temp, &stored);
            if (!filesProblem.isEmpty())
                QFile::remove(tempSide);
        }
        const bool withFiles = QFileInfo::exists(tempSide);
        if (!(withFiles ? files.take(tempSide, side) : files.drop(side)))
            return fail(files.failure());
        // What the copy does not carry is said plainly, by the files' names.
        const QStringList lacking = CompanyRegistry::filesWithoutContent(temp);
        const OpResult recorded = transactPlacing(db, files, [&] {
            writeAudit(db, user,
                       QStringLiteral("Архив на данните: ") + native(path)
                           + (withFiles ? QStringLiteral(" и на прикачените файлове") : QString()));
            return OpResult{};
        });
        if (!recorded.ok())
            return recorded;
        if (copy)
            *copy = {withFiles, lacking, filesProblem};
        return {};
    } catch (const DbError &e) {
        return fail(e.message);
    }
}

OpResult SecurityService::sealedBackup(const QString &folder, const QString &password, QString *writtenPath,
                                       QString *filesError, QStringList *withoutContent) const
{
    try {
        if (withoutContent)
            withoutContent->clear();
        if (const QString refusal = sealingRefusal(folder, password); !refusal.isEmpty())
            return fail(refusal);

        // The plain copies live in this run's own folder, which the user alone may read, only until they are
        // sealed; after a kill the next start removes the folder of the run that is gone.
        const QString runFolder = privateTempFolder();
        if (runFolder.isEmpty())
            return fail(QStringLiteral("Копието на фирмения файл не може да бъде прочетено."));
        QTemporaryDir temp(QDir(runFolder).filePath(QStringLiteral("sealed-XXXXXX")));
        if (!temp.isValid())
            return fail(QStringLiteral("Копието на фирмения файл не може да бъде прочетено."));
        const QString copyPath = temp.filePath(QStringLiteral("copy.orx"));
        const OpResult copied = companycopy::write(db, copyPath);
        if (!copied.ok())
            return copied;
        companyfiles::step("plain copy written");
        const OpResult checked = companycopy::verify(copyPath, &db);
        if (!checked.ok())
            return fail(QStringLiteral("Копието на фирмения файл не е годно: %1.").arg(checked.error));

        // The attached files go beside it, checked before either is sealed with the password.
        const AttachmentStore store(db);
        const QString sideCopy = AttachmentStore::pathFor(copyPath);
        QString filesProblem;
        bool sideCopied = false;
        if (store.exists() && store.copyTo(sideCopy, &filesProblem) && QFileInfo::exists(sideCopy)) {
            const QSet<QString> stored = store.keys();
            filesProblem = CompanyRegistry::verifyBackupFiles(copyPath, &stored);
            sideCopied = filesProblem.isEmpty();
        }
        // What the archive does not carry, by the attachment records of the company file: with its attached files,
        // or without them when their sealing fails.
        const QStringList lacking = CompanyRegistry::filesWithoutContent(
            copyPath, sideCopied ? AttachmentStore::ofFile(copyPath).keys() : QSet<QString>());
        const QStringList lackingAll = sideCopied ? CompanyRegistry::filesWithoutContent(copyPath, {}) : lacking;
        companyfiles::step("plain files copied");

        RecordedFiles files(db);
        QString part;
        const QString sealed = sealPart(
            files, copyPath, password, folder,
            QStringLiteral("Фирменият файл е по-голям от %1 MB: шифрован архив е най-много %1 MB.").arg(maxArchiveMb()),
            &part);
        if (!sealed.isEmpty())
            return fail(sealed);
        companyfiles::step("copy sealed");
        QString sidePart;
        if (sideCopied) {
            filesProblem = sealPart(
                files, sideCopy, password, folder,
                QStringLiteral("прикачените файлове заемат повече от %1 MB, а шифрован архив е най-много %1 MB")
                    .arg(maxArchiveMb()),
                &sidePart);
        }
        QFile::remove(sideCopy);
        const bool sideSealed = !sidePart.isEmpty();
        companyfiles::step("files sealed");

        // Named with the record: an archive of the same minute keeps its name, this one takes the next free one
        // with its side file's; a record that fails leaves neither.
        const QString base = QStringLiteral("%1-%2").arg(archiveBaseName(CompanyService(db).info().name),
                                                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm")));
        const QString path = freeArchivePath(folder, base);
        const bool taken = !path.isEmpty() && (!sideSealed || files.takeNew(sidePart, AttachmentStore::pathFor(path)))
                           && files.takeNew(part, path);
        if (!taken) {
            dropParts({part, sidePart});
            return fail(path.isEmpty() ? writeFailed(QDir(folder).filePath(archiveName(base, 1))) : files.failure());
        }
        const OpResult recorded = transactPlacing(db, files, [&] {
            writeAudit(db, user, QStringLiteral("Създаден шифрован архив: %1").arg(QFileInfo(path).fileName()));
            return OpResult{};
        });
        if (!recorded.ok())
            return recorded;
        if (filesError)
            *filesError = filesProblem;
        if (withoutContent)
            *withoutContent = sideSealed ? lacking : lackingAll;
        if (writtenPath)
            *writtenPath = path;
        return {};
    } catch (const DbError &e) {
        return fail(e.message);
    }
}

QString SecurityService::sealingRefusal(const QString &folder, const QString &password) const
{
    if (const QString refusal = access::denied(db, user, rights::AdminBackup); !refusal.isEmpty())
        return refusal;
    if (password.size() < 8)
        return QStringLiteral("Паролата за архива е поне 8 знака.");
    if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir())
        return QStringLiteral("Папката „%1“ не съществува.").arg(native(folder));
    return {};
}

QString SecurityService::openingRefusal(const QString &archivePath, const QString &target) const
{
    if (const QString refusal = access::denied(db, user, rights::AdminBackup); !refusal.isEmpty())
        return refusal;
    if (!QFileInfo::exists(archivePath) || QFileInfo(archivePath).isDir())
        return QStringLiteral("Файлът „%1“ не може да бъде прочетен.").arg(native(archivePath));
    // The attached files' name too: a company file takes no side file it did not make.
    for (const QString &path : {target, AttachmentStore::pathFor(target)}) {
        if (companyfiles::occupied(path))
            return takenRefusal(path);
    }
    return {};
}

OpResult SecurityService::openBackup(const QString &archivePath, const QString &password, const QString &target,
                                     bool withoutContent)
{
    QString part;
    QString sidePart;
    const OpResult opened = openParts(archivePath, password, target, withoutContent, &part, &sidePart);
    if (!opened.ok())
        return opened;
    // Renamed only onto names no file has.
    const QString side = AttachmentStore::pathFor(target);
    if (!QFile::rename(part, target)) {
        dropParts({part, sidePart});
        return fail(writeFailed(target));
    }
    releaseLeftover(part);
    if (!sidePart.isEmpty()) {
        if (QFile::rename(sidePart, side))
            releaseLeftover(sidePart);
        else
            dropParts({sidePart});
    }
    return {};
}

OpResult SecurityService::openAsCompany(const QString &archivePath, const QString &password, const QString &target,
                                        bool withoutContent, QStringList *erased) const
{
    try {
        if (const QString refusal = openingRefusal(archivePath, target); !refusal.isEmpty())
            return fail(refusal);
        // Both files take their names with the record, or neither does, also after a kill: their parts are named
        // with the placing before they are made.
        RecordedFiles files(db);
        QString part;
        QString sidePart;
        OpResult r = openParts(archivePath, password, target, withoutContent, &part, &sidePart, &files);
        if (!r.ok())
            return r;
        r = CompanyRegistry::verifyBackup(part);
        if (r.ok())
            r = companycopy::dropPlacings(part, QFileInfo(target).absolutePath());
        if (!r.ok()) {
            dropParts({part, sidePart});
            return r;
        }
        // The archive comes without the persons its company erased since, in the open file or in another of the
        // folder, before the file has a name; another company's files hold none of its persons.
        r = CompanyRegistry(QFileInfo(target).absolutePath()).carrySameCompanyErasures(db, part, user, erased);
        if (!r.ok()) {
            dropParts({part, sidePart});
            return r;
        }
        companyfiles::step("erasures carried");
        if (!(sidePart.isEmpty() || files.takeNew(sidePart, AttachmentStore::pathFor(target)))
            || !files.takeNew(part, target)) {
            dropParts({part, sidePart});
            return fail(files.failure());
        }
        return transactPlacing(db, files, [&] {
            writeAudit(db, user,
                       QStringLiteral("Отворен шифрован архив като фирмен файл: %1").arg(QFileInfo(target).fileName()));
            return OpResult{};
        });
    } catch (const DbError &e) {
        return fail(e.message);
    }
}

DiskEncryptionState DiskEncryptionCache::get(int maxAgeSeconds, const QDateTime &now,
                                             const std::function<DiskEncryptionState()> &ask)
{
    if (!asked.isValid() || (maxAgeSeconds >= 0 && asked.secsTo(now) > maxAgeSeconds)) {
        last = ask();
        asked = now;
    }
    return last;
}

DiskEncryptionState SecurityService::diskEncryption()
{
    const QString forced = qEnvironmentVariable(qPrintable(EnvironmentKey));
    if (!forced.isEmpty()) {
        if (forced == QLatin1String("on"))
            return {QStringLiteral("on"), QStringLiteral("дискът е шифрован")};
        if (forced == QLatin1String("off"))
            return {QStringLiteral("off"), QStringLiteral("дискът не е шифрован")};
        return {QStringLiteral("unknown"), QStringLiteral("състоянието не е известно")};
    }
#if defined(Q_OS_WIN)
    const QString root = QDir::rootPath();
    const QString drive = root.size() > 2 ? root.left(2) : root;
    return parseBitLocker(queryOutput(
        QStringLiteral("powershell"),
        {QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-Command"),
         QStringLiteral("(New-Object -ComObject Shell.Application).NameSpace('%1').Self.ExtendedProperty("
                        "'System.Volume.BitLockerProtection')")
             .arg(drive)}));
#elif defined(Q_OS_MACOS)
    return parseFileVault(queryOutput(QStringLiteral("/usr/bin/fdesetup"), {QStringLiteral("status")}));
#else
    return {QStringLiteral("unknown"), QStringLiteral("състоянието не е известно")};
#endif
}

DiskEncryptionState SecurityService::diskEncryptionCached(int maxAgeSeconds)
{
    if (!qEnvironmentVariable(qPrintable(EnvironmentKey)).isEmpty())
        return diskEncryption();
    static DiskEncryptionCache cache;
    return cache.get(maxAgeSeconds, QDateTime::currentDateTime(), &SecurityService::diskEncryption);
}

DiskEncryptionState SecurityService::parseBitLocker(const QString &output)
{
    const QString code = output.trimmed();
    if (code == QLatin1String("1"))
        return {QStringLiteral("on"), QStringLiteral("BitLocker е включен")};
    if (code == QLatin1String("2"))
        return {QStringLiteral("off"), QStringLiteral("BitLocker е изключен")};
    if (code.isEmpty())
        return {QStringLiteral("unknown"), QStringLiteral("състоянието на BitLocker не е известно")};
    return {QStringLiteral("unknown"), QStringLiteral("състоянието на BitLocker не е известно (код %1)").arg(code)};
}

DiskEncryptionState SecurityService::parseFileVault(const QString &text)
{
    if (text.contains(QLatin1String("FileVault is On")))
        return {QStringLiteral("on"), QStringLiteral("FileVault е включен")};
    if (text.contains(QLatin1String("FileVault is Off")))
        return {QStringLiteral("off"), QStringLiteral("FileVault е изключен")};
    return {QStringLiteral("unknown"), QStringLiteral("състоянието на FileVault не е известно")};
}

QString SecurityService::encryptionAdvice()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("включете BitLocker за диска с фирмените файлове");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("включете FileVault за диска с фирмените файлове");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("шифровайте с LUKS диска с фирмените файлове (обикновено при инсталиране на системата)");
#else
    return QStringLiteral("шифровайте диска с фирмените файлове със средствата на системата");
#endif
}

bool SecurityService::diskNotice() const
{
    return setting(db, NoticeKey) != QLatin1String("0");
}

OpResult SecurityService::setDiskNotice(bool on) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::AdminSettings);
        if (!refusal.isEmpty())
            return fail(refusal);
        setSetting(db, NoticeKey, on ? QStringLiteral("1") : QStringLiteral("0"));
        writeAudit(db, user,
                   on ? QStringLiteral("Напомнянето за шифрован диск е включено")
                      : QStringLiteral("Напомнянето за шифрован диск е изключено"));
        return {};
    });
}

// ---- Reads of the sign-ins and the audit trail pages

QList<SignInLine> recentSignIns(const Database &db, int limit)
{
    QList<SignInLine> lines;
    QSqlQuery q = db.exec(QStringLiteral("SELECT ts, login, ok, reason FROM signin_log ORDER BY id DESC LIMIT ?"), {limit});
    while (q.next())
        lines.append(SignInLine{q.value(0).toString(), q.value(1).toString(), q.value(2).toInt() != 0, q.value(3).toString()});
    return lines;
}

qint64 failedSignInsOfMonth(const Database &db)
{
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM signin_log WHERE ok = 0 AND ts >= "
                               "strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime', '-30 days')"))
        .toLongLong();
}

qint64 auditLineCount(const Database &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toLongLong();
}

QList<AuditLine> recentAuditLines(const Database &db, int limit)
{
    QList<AuditLine> lines;
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT id, ts, user_name, action, COALESCE(details, '') FROM audit_log ORDER BY id DESC LIMIT ?"), {limit});
    while (q.next())
        lines.append(AuditLine{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                               q.value(4).toString()});
    return lines;
}

std::optional<AuditLine> auditLine(const Database &db, qint64 id)
{
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT id, ts, user_name, action, COALESCE(details, '') FROM audit_log WHERE id = ?"), {id});
    if (!q.next())
        return std::nullopt;
    return AuditLine{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toString()};
}

} // namespace tuvel
