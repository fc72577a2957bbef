// Attached files over their life: keeping-period categories and the destruction of contents whose period is over,
// and the watched folder whose files enter the inbox by themselves.

#include "attachments.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/document.h"
#include "core/ledgersets.h"
#include "core/plural.h"
#include "core/safetext.h"
#include "core/statementcache.h"
#include "core/tempfiles.h"
#include "core/wholefile.h"
#include "services/attachmentstore.h"
#include "support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <tuple>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tuvel {

namespace {

const QString SettingsRight = rights::AdminSettings;
const QString WatchKey = QStringLiteral("attachments.watch_folder");
const QString Processed = QStringLiteral("Обработени");
constexpr qint64 MaxWatchedBytes = 52'428'800;

const QString &WatchedSource = AttachmentService::WatchedSource;

// A file of the watched folder as a scan saw it, and since when it has looked so; the key of its content as a scan
// read it; what became of it while it looks so: the record taken from it (which it leaves only once it has
// settled), or the reason it stays or could not leave, given once.
struct Sighting {
    qint64 size = 0;
    qint64 modified = 0; // ms since the epoch
    qint64 since = 0;    // ms since the epoch, by the scan's clock
    qint64 record = 0;
    QString key;
    QString refusal;
};

// The files of each watched folder as the last scan for each company file saw them, by the company file's path and
// the folder's.
QHash<QString, QHash<QString, Sighting>> &sightings()
{
    static QHash<QString, QHash<QString, Sighting>> seen;
    return seen;
}

QMutex &sightingsLock()
{
    static QMutex lock;
    return lock;
}

// The bytes of a regular file of the folder itself, opened without following a link; nothing when it cannot be
// opened, is not a regular file, or is no longer the size and time that the listing showed.
std::optional<QByteArray> readRegular(const QFileInfo &file)
{
#if defined(Q_OS_UNIX)
    const int fd = ::open(QFile::encodeName(file.absoluteFilePath()).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || qint64(st.st_size) != file.size()) {
        ::close(fd);
        return std::nullopt;
    }
    QFile in;
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
#else
    QFile in(file.absoluteFilePath());
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
#endif
    QByteArray bytes = in.read(MaxWatchedBytes + 1);
    if (bytes.size() != file.size() || !in.atEnd())
        return std::nullopt;
    return bytes;
}

bool liveContent(const Database &db, const QString &key)
{
    return db
        .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM attachments WHERE sha256 = ? AND destroyed_at IS NULL)"),
                {key})
        .toBool();
}

// The contents of which every record is destroyed.
QStringList destroyedOnly(const Database &db)
{
    QStringList keys;
    db.each(QStringLiteral("SELECT DISTINCT a.sha256 FROM attachments a WHERE a.destroyed_at IS NOT NULL AND NOT EXISTS "
                           "(SELECT 1 FROM attachments b WHERE b.sha256 = a.sha256 AND b.destroyed_at IS NULL)"),
            {}, [&](const SqlRow &r) { keys.append(r.text(0)); });
    return keys;
}

// Those of the keys that the store holds.
QStringList stored(const AttachmentStore &store, const QStringList &keys)
{
    if (keys.isEmpty())
        return {};
    const QSet<QString> present = store.keys();
    QStringList out;
    for (const QString &key : keys) {
        if (present.contains(key))
            out.append(key);
    }
    return out;
}

// Where a taken file goes: "Обработени/name", or "Обработени/base (N).suffix" while that name is taken.
QString processedTarget(const QDir &folder, const QFileInfo &file)
{
    QString target = folder.filePath(Processed + QLatin1Char('/') + file.fileName());
    for (int n = 2; n <= 999 && QFileInfo::exists(target); ++n)
        target = folder.filePath(Processed + QLatin1Char('/') + numberedName(file.fileName(), n));
    return target;
}

// The record the file grew from: the live newest record the folder gave under the name whose content the bytes
// begin with, while it is in the inbox. A record attached to something keeps its file as it was, and what comes
// under the name is a record of its own. 0 when there is none.
qint64 grownFrom(const Database &db, const QString &name, const QByteArray &bytes)
{
    qint64 found = 0;
    bool seen = false;
    db.each(QStringLiteral("SELECT a.id, a.sha256, a.size, EXISTS (SELECT 1 FROM attachment_links l WHERE "
                           "l.attachment_id = a.id) FROM attachments a WHERE a.source = ? AND a.file_name = ? "
                           "AND a.destroyed_at IS NULL AND a.size < ? AND NOT EXISTS (SELECT 1 FROM attachments n "
                           "WHERE n.version_of = a.id) ORDER BY a.id DESC LIMIT 5"),
            {WatchedSource, name, qint64(bytes.size())}, [&](const SqlRow &r) {
                if (seen || AttachmentStore::sha256(bytes.left(qsizetype(r.integer(2)))) != r.text(1))
                    return;
                seen = true;
                found = r.integer(3) != 0 ? 0 : r.integer(0);
            });
    return found;
}

// Moves a taken file into "Обработени": empty when it moved, else why it could not, naming the file as shown.
QString moveToProcessed(const QDir &folder, const QFileInfo &file, const QString &shown)
{
    QString reason;
    std::error_code made;
    std::filesystem::create_directory(
        std::filesystem::path(QDir::toNativeSeparators(folder.filePath(Processed)).toStdU16String()), made);
    if (made) {
        const std::error_condition code = made.default_error_condition();
        reason = systemFailure(code.category() == std::generic_category() ? code.value() : made.value());
    } else {
        const QString target = processedTarget(folder, file);
        int error = 0;
#if defined(Q_OS_LINUX)
        // The system's own reason: Qt's rename falls back to a copy, whose failure tells another one.
        if (::renameat2(AT_FDCWD, QFile::encodeName(file.absoluteFilePath()).constData(), AT_FDCWD,
                        QFile::encodeName(target).constData(), RENAME_NOREPLACE)
            == 0)
            return {};
        error = errno;
#endif
        // Where the system cannot move without replacing, or across disks, Qt's rename does it another way; its
        // failure tells no number of its own (and its text is the system's English), so the system's first one is
        // told.
        QFile moved(file.absoluteFilePath());
        if (moved.rename(target))
            return {};
        reason = error != 0 ? systemFailure(error) : QStringLiteral("преместването не успя");
    }
    return QStringLiteral("„%1“ е във „Входящи“, но не може да бъде преместен в „Обработени“: %2").arg(shown, reason);
}

// Whether the company file holds the record with the content: a record remembered from a scan of another company
// file on the same folder, or of this one before it was restored from a copy, is none of its own. One the user has
// destroyed since still counts, so that the file only moves and does not come back into the inbox.
bool holdsRecord(const Database &db, qint64 id, const QString &key)
{
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM attachments WHERE id = ? AND sha256 = ?)"), {id, key})
        .toBool();
}

} // namespace

OpResult AttachmentService::saveCategory(const RetentionCategory &category, bool isNew) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, SettingsRight);
        if (!denial.isEmpty())
            return fail(denial);
        const QString code = category.code.simplified();
        const QString name = category.name.simplified();
        static const QRegularExpression codeRx(QStringLiteral("^[\\p{L}\\p{N}_-]{1,12}$"));
        if (!codeRx.match(code).hasMatch())
            return fail(QStringLiteral("Кодът е до 12 букви и цифри."));
        if (name.isEmpty())
            return fail(QStringLiteral("Въведете наименование на вида документи."));
        if (category.years < 1 || category.years > 200)
            return fail(QStringLiteral("Срокът е в години, от 1 до 200."));
        const bool exists =
            db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM retention_categories WHERE code = ?)"), {code})
                .toBool();
        if (isNew && exists)
            return fail(QStringLiteral("Вече има срок с код %1.").arg(code));
        if (!isNew && !exists)
            return fail(QStringLiteral("Няма такъв срок."));
        const QString basis = textNotNull(category.basis.simplified());
        if (isNew)
            db_.exec(QStringLiteral("INSERT INTO retention_categories (code, name, years, basis, sort) VALUES "
                                    "(?, ?, ?, ?, (SELECT COALESCE(MAX(sort), 0) + 10 FROM retention_categories))"),
                     {code, name, category.years, basis});
        else
            db_.exec(QStringLiteral("UPDATE retention_categories SET name = ?, years = ?, basis = ? WHERE code = ?"),
                     {name, category.years, basis, code});
        writeAudit(db_, user_,
                   QStringLiteral("Срок за съхранение „%1“: %2")
                       .arg(name, countOf(category.years, QStringLiteral("година"), QStringLiteral("години"))),
                   QStringLiteral("retention"), 0);
        return OpResult{0, {}};
    });
}

QList<RetentionCategory> AttachmentService::categories() const
{
    QList<RetentionCategory> out;
    db_.each(QStringLiteral("SELECT code, name, years, basis FROM retention_categories ORDER BY sort, name"), {},
             [&](const SqlRow &r) { out.append({r.text(0), r.text(1), int(r.integer(2)), r.text(3)}); });
    return out;
}

QList<Attachment> AttachmentService::expired(const QDate &day) const
{
    QList<Attachment> out = load(QStringLiteral("a.destroyed_at IS NULL AND a.category IS NOT NULL"));
    out.removeIf([&](const Attachment &a) { return !a.keepUntil.isValid() || a.keepUntil >= day; });
    return out;
}

OpResult AttachmentService::destroy(qint64 id, const QDate &today) const
{
    std::optional<Attachment> a;
    const OpResult marked = transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, SettingsRight);
        if (!denial.isEmpty())
            return fail(denial);
        a = attachment(id);
        if (!a)
            return fail(QStringLiteral("Няма такъв прикачен файл."));
        if (a->destroyedAt.isValid())
            return fail(QStringLiteral("Файлът вече е унищожен."));
        const QString until = dateText(a->keepUntil);
        if (a->keepUntil.isValid() && a->keepUntil >= today)
            return fail(QStringLiteral("Срокът за съхранение на „%1“ изтича на %2. Дотогава файлът не се унищожава.")
                            .arg(a->fileName, until));
        // A file of a document whose month is not closed yet is still the evidence of books that can change.
        const QString open =
            db_.scalar(QStringLiteral(
                           "SELECT MIN(d.doc_date) FROM attachment_links l JOIN documents d ON d.id = CASE l.entity "
                           "WHEN 'document' THEN l.entity_id ELSE (SELECT e.document_id FROM entries e WHERE e.id = "
                           "l.entity_id) END WHERE l.attachment_id = ? AND l.entity IN ('document', 'entry') AND NOT "
                           "EXISTS (SELECT 1 FROM periods p WHERE p.year = CAST(substr(d.doc_date, 1, 4) AS INTEGER) "
                           "AND p.month = CAST(substr(d.doc_date, 6, 2) AS INTEGER) AND p.status = ?)"),
                       {id, periodstatus::Closed})
                .toString();
        if (!open.isEmpty())
            return fail(QStringLiteral("„%1“ е прикачен към документ от неприключения период %2. Файлът се унищожава "
                                       "след приключването на периода.")
                            .arg(a->fileName, fromIsoDate(open).toString(QStringLiteral("MM.yyyy"))));
        db_.exec(QStringLiteral("UPDATE attachments SET destroyed_at = strftime('%Y-%m-%dT%H:%M:%S', 'now', "
                                "'localtime'), destroyed_by = ? WHERE id = ?"),
                 {user_, id});
        const QString end = a->keepUntil.isValid() ? QStringLiteral(", срокът изтече на %1").arg(until)
                                                   : QStringLiteral(", без срок за съхранение");
        writeAudit(db_, user_,
                   QStringLiteral("Унищожен прикачен файл „%1“ (%2, SHA-256 %3)%4")
                       .arg(a->fileName, countOf(a->size, QStringLiteral("байт"), QStringLiteral("байта")), a->sha256,
                            end),
                   QStringLiteral("attachment"), id);
        attachmentsteps::step("marked");
        return OpResult{id, {}};
    });
    if (!marked.ok())
        return marked;
    attachmentsteps::step("recorded");
    // Inside a caller's transaction the destruction is not committed yet: its content waits for the next start.
    if (db_.depth > 0)
        return marked;
    // Under the write lock, so that no record of the same content can be added meanwhile by another program.
    return transact(db_, [&]() -> OpResult {
        QString error;
        if (!liveContent(db_, a->sha256) && !AttachmentStore(db_).remove(a->sha256, &error))
            return fail(QStringLiteral("„%1“ е отбелязан като унищожен, но съдържанието му не може да бъде изтрито от "
                                       "хранилището: %2. То ще бъде изтрито при следващото отваряне на фирмата.")
                            .arg(a->fileName, error));
        return marked;
    });
}

QList<std::pair<qint64, QString>> AttachmentService::eraseAttached(const QString &entity, qint64 entityId,
                                                                   const QSet<qint64> &keptLive) const
{
    QList<std::pair<qint64, QString>> named;
    QList<qint64> kept;
    // A file linked to anything else as well is that thing's too, a document's evidence kept by law: it stays
    // whole and only leaves the card; so does one that the company still keeps live.
    db_.each(QStringLiteral("SELECT a.id, a.file_name, EXISTS (SELECT 1 FROM attachment_links o WHERE "
                            "o.attachment_id = a.id AND (o.entity <> ?1 OR o.entity_id <> ?2)) FROM attachments a "
                            "WHERE a.id IN (SELECT l.attachment_id FROM attachment_links l WHERE l.entity = ?1 AND "
                            "l.entity_id = ?2) ORDER BY a.id"),
             {entity, entityId}, [&](const SqlRow &r) {
                 if (r.integer(2) != 0 || keptLive.contains(r.integer(0)))
                     kept.append(r.integer(0));
                 else
                     named.append({r.integer(0), r.text(1)});
             });
    for (const qint64 id : std::as_const(kept))
        db_.exec(QStringLiteral("DELETE FROM attachment_links WHERE attachment_id = ? AND entity = ? AND entity_id = ?"),
                 {id, entity, entityId});
    for (const auto &[id, name] : std::as_const(named)) {
        // One destroyed before keeps its day and who destroyed it.
        db_.exec(QStringLiteral("UPDATE attachments SET file_name = ?, note = '', destroyed_at = COALESCE(destroyed_at, "
                                "strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')), destroyed_by = "
                                "COALESCE(destroyed_by, ?) WHERE id = ?"),
                 {erasedFileName(id), user_, id});
        // The change would carry the name the file had.
        audit::dropPending(db_, QStringLiteral("attachments"), id);
    }
    return named;
}

QSet<qint64> AttachmentService::keptLiveIn(const Database &company, const QString &entity, qint64 entityId) const
{
    QSet<qint64> live;
    db_.each(QStringLiteral("SELECT a.id, a.sha256, a.added_at FROM attachments a WHERE a.id IN (SELECT l.attachment_id "
                            "FROM attachment_links l WHERE l.entity = ? AND l.entity_id = ?)"),
             {entity, entityId}, [&](const SqlRow &r) {
                 if (company
                         .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM attachments WHERE id = ? AND sha256 = ? "
                                                "AND added_at = ? AND destroyed_at IS NULL)"),
                                 {r.integer(0), r.text(1), r.text(2)})
                         .toBool())
                     live.insert(r.integer(0));
             });
    return live;
}

std::optional<Attachment> AttachmentService::keptFromErasure(const QString &entity, qint64 entityId,
                                                            const QDate &day) const
{
    // The records `eraseAttached` marks destroyed: linked to the thing and to nothing else.
    std::optional<Attachment> kept;
    const QList<Attachment> files =
        load(QStringLiteral("a.destroyed_at IS NULL AND a.category IS NOT NULL AND a.id IN (SELECT l.attachment_id "
                            "FROM attachment_links l WHERE l.entity = ? AND l.entity_id = ?) AND NOT EXISTS (SELECT 1 "
                            "FROM attachment_links o WHERE o.attachment_id = a.id AND (o.entity <> ? OR o.entity_id "
                            "<> ?))"),
             {entity, entityId, entity, entityId});
    for (const Attachment &a : files) {
        if (a.keepUntil.isValid() && a.keepUntil >= day && (!kept || a.keepUntil > kept->keepUntil))
            kept = a;
    }
    return kept;
}

OpResult AttachmentService::takeDestructionsFrom(const Database &company) const
{
    struct Destroyed {
        qint64 id;
        QString sha256;
        QString addedAt;
        QString fileName;
        QString note;
        QString at;
        QString by;
        QString action; // the company's record of the destruction; empty when its trail has none
    };
    QList<Destroyed> there;
    try {
        company.each(QStringLiteral("SELECT a.id, a.sha256, a.added_at, a.file_name, a.note, a.destroyed_at, "
                                    "COALESCE(a.destroyed_by, ''), COALESCE((SELECT l.action FROM audit_log l WHERE "
                                    "l.entity = 'attachment' AND l.entity_id = a.id AND l.action LIKE 'Унищожен "
                                    "прикачен файл%' ORDER BY l.id DESC LIMIT 1), '') FROM attachments a WHERE "
                                    "a.destroyed_at IS NOT NULL ORDER BY a.id"),
                     {}, [&](const SqlRow &r) {
                         there.append({r.integer(0), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5), r.text(6),
                                       r.text(7)});
                     });
    } catch (const DbError &e) {
        return fail(e.message);
    }
    if (there.isEmpty())
        return {};
    const OpResult taken = transact(db_, [&]() -> OpResult {
        qint64 made = 0;
        for (const Destroyed &d : std::as_const(there)) {
            if (!db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM attachments WHERE id = ? AND sha256 = ? AND "
                                           "added_at = ? AND destroyed_at IS NULL)"),
                            {d.id, d.sha256, d.addedAt})
                     .toBool())
                continue;
            db_.exec(QStringLiteral("UPDATE attachments SET file_name = ?, note = ?, destroyed_at = ?, destroyed_by = "
                                    "NULLIF(?, '') WHERE id = ?"),
                     {d.fileName, d.note, d.at, d.by, d.id});
            // The change would carry the name the file had here, which the company's record may have erased.
            audit::dropPending(db_, QStringLiteral("attachments"), d.id);
            const QDateTime at = QDateTime::fromString(d.at, Qt::ISODate);
            const QString note = QStringLiteral("Файлът е унищожен във фирмата на %1%2 след създаването на архива и не "
                                                "се връща с него.%3")
                                     .arg(at.toString(QStringLiteral("dd.MM.yyyy HH:mm")),
                                          d.by.isEmpty() ? QString() : QStringLiteral(" от %1").arg(d.by),
                                          d.action.isEmpty() ? QString()
                                                             : QStringLiteral(" Записът там: %1.").arg(d.action));
            writeAudit(db_, user_,
                       QStringLiteral("Унищожен прикачен файл „%1“ при възстановяване от архив").arg(d.fileName),
                       QStringLiteral("attachment"), d.id, note);
            ++made;
        }
        return OpResult{made, {}};
    });
    if (!taken.ok() || taken.id == 0)
        return taken;
    const OpResult removed = removeLeftovers();
    return removed.ok() ? taken : removed;
}

QString AttachmentService::erasedFileName(qint64 id)
{
    return QStringLiteral("Заличен файл %1").arg(id);
}

namespace {

// The name of a viewed copy in its company's folder.
QString viewedCopyName(qint64 id, const QString &fileName)
{
    // The name as the file is shown (a record kept from before hidden characters were replaced on adding holds them),
    // so that the copy is named alike from the stored name and the shown one; a separator left in an old record
    // cannot lead out of the folder.
    const QString name = safetext::replaceHidden(fileName, QLatin1Char('_'))
                             .replace(QLatin1Char('/'), QLatin1Char('_'))
                             .replace(QLatin1Char('\\'), QLatin1Char('_'));
    return QStringLiteral("%1-%2").arg(id).arg(name);
}

QString viewedCopiesFolder()
{
    const QString folder = privateTempFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("orx-files"));
}

} // namespace

QString AttachmentService::viewedCopyPath(const QString &companyPath, qint64 id, const QString &fileName)
{
    const QString folder = viewedCopiesFolder();
    if (folder.isEmpty())
        return {};
    const QFileInfo company(companyPath);
    const QString canonical = company.canonicalFilePath();
    const QString path = canonical.isEmpty() ? QDir::cleanPath(company.absoluteFilePath()) : canonical;
    const QString key =
        QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    return QDir(folder).filePath(key + QLatin1Char('/') + viewedCopyName(id, fileName));
}

void AttachmentService::removeViewedCopies(const QList<std::pair<qint64, QString>> &files)
{
    const QString folder = viewedCopiesFolder();
    if (folder.isEmpty() || files.isEmpty())
        return;
    for (const QString &company : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)) {
        const QDir dir(QDir(folder).filePath(company));
        for (const auto &[id, name] : files)
            QFile::remove(dir.filePath(viewedCopyName(id, name)));
    }
}

QStringList AttachmentService::leftoverContents() const
{
    return stored(AttachmentStore(db_), destroyedOnly(db_));
}

OpResult AttachmentService::removeLeftovers() const
{
    // Most companies have destroyed nothing: neither their store is opened nor the write lock taken.
    try {
        if (destroyedOnly(db_).isEmpty())
            return {};
    } catch (const DbError &e) {
        return fail(e.message);
    }
    // Under the write lock, so that no record of the same content can be added meanwhile by another program.
    return transact(db_, [&]() -> OpResult {
        const AttachmentStore store(db_);
        QString error;
        // A store that cannot be opened lists no keys, though it may still hold the contents.
        if (!store.readable(&error))
            return fail(QStringLiteral("Съдържанието на унищожените файлове не може да бъде изтрито от хранилището: %1")
                            .arg(error));
        const QStringList keys = stored(store, destroyedOnly(db_));
        if (!store.remove(keys, &error))
            return fail(QStringLiteral("Съдържанието на унищожените файлове не може да бъде изтрито от хранилището: %1")
                            .arg(error));
        return OpResult{keys.size(), {}};
    });
}

QString AttachmentService::watchFolder() const
{
    return db_.scalar(QStringLiteral("SELECT value FROM settings WHERE key = ?"), {WatchKey}).toString();
}

OpResult AttachmentService::setWatchFolder(const QString &folder) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, SettingsRight);
        if (!denial.isEmpty())
            return fail(denial);
        const QString path = folder.trimmed();
        if (!path.isEmpty() && !QFileInfo(path).isDir())
            return fail(QStringLiteral("Папката „%1“ не съществува.").arg(path));
        db_.exec(QStringLiteral("INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET "
                                "value = excluded.value"),
                 {WatchKey, textNotNull(path)});
        writeAudit(db_, user_,
                   path.isEmpty() ? QStringLiteral("Наблюдаваната папка е изключена")
                                  : QStringLiteral("Наблюдавана папка: %1").arg(QDir::toNativeSeparators(path)),
                   QStringLiteral("settings"), 0);
        return OpResult{0, {}};
    });
}

const QString AttachmentService::WatchedSource = QStringLiteral("наблюдавана папка");

std::pair<qint64, QString> AttachmentService::attachedAlready(const QString &key, const QString &shown) const
{
    std::pair<qint64, QString> found{0, {}};
    db_.each(QStringLiteral("SELECT id, file_name FROM attachments WHERE sha256 = ? AND destroyed_at IS NULL "
                            "ORDER BY id DESC LIMIT 1"),
             {key}, [&](const SqlRow &r) {
                 found = {r.integer(0), QStringLiteral("„%1“ е същият като вече прикачения „%2“ и не е прикачен отново")
                                            .arg(shown, safetext::replaceHidden(r.text(1), QLatin1Char('_')))};
             });
    return found;
}

AttachmentService::FolderScan AttachmentService::scanWatchFolder() const
{
    return scanWatchFolder(QDateTime::currentDateTime());
}

AttachmentService::FolderScan AttachmentService::scanWatchFolder(const QDateTime &now) const
{
    FolderScan scan;
    const QString path = watchFolder();
    if (path.isEmpty()) {
        scan.error = QStringLiteral("Не е зададена наблюдавана папка.");
        return scan;
    }
    const QDir folder(path);
    if (!folder.exists()) {
        scan.error = QStringLiteral("Наблюдаваната папка „%1“ не съществува.").arg(QDir::toNativeSeparators(path));
        return scan;
    }
    // Links, devices and pipes are listed too, to be named and left where they are.
    QFileInfoList files = folder.entryInfoList(
        QDir::Files | QDir::Dirs | QDir::System | QDir::Readable | QDir::NoDotAndDotDot, QDir::Time);
    std::reverse(files.begin(), files.end()); // oldest first
    const qint64 clock = now.toMSecsSinceEpoch();
    const QString seenKey = db_.path() + QLatin1Char('\n') + folder.absolutePath();
    QHash<QString, Sighting> seen;
    {
        const QMutexLocker locker(&sightingsLock());
        seen = sightings().take(seenKey);
    }
    QHash<QString, Sighting> seenNow;
    try {
        for (const QFileInfo &file : std::as_const(files)) {
            if (file.fileName().startsWith(QLatin1Char('.')) || (file.isDir() && !file.isSymLink()))
                continue;
            const QString shown = safetext::replaceHidden(file.fileName(), QLatin1Char('_'));
            const qint64 modified = file.lastModified().toMSecsSinceEpoch();
            Sighting sighting{file.size(), modified, clock, 0, {}, {}};
            const auto before = seen.constFind(file.fileName());
            const bool unchanged =
                before != seen.cend() && before->size == sighting.size && before->modified == modified;
            if (unchanged) {
                sighting.since = before->since;
                sighting.record = before->record;
                sighting.key = before->key;
                sighting.refusal = before->refusal;
            }
            // A reason given once stands while the file looks the same.
            const auto hold = [&](QStringList &told, const QString &reason) {
                if (sighting.refusal != reason)
                    told.append(reason);
                sighting.refusal = reason;
                seenNow.insert(file.fileName(), sighting);
            };
            const auto refuse = [&](const QString &reason) { hold(scan.reasons, reason); };
            // A taken file that cannot leave the folder is tried again by every scan, without being read again.
            const auto settle = [&] {
                if (const QString failed = moveToProcessed(folder, file, shown); !failed.isEmpty())
                    hold(scan.unmoved, failed);
                else
                    seenNow.remove(file.fileName());
            };
            if (file.isSymLink()) {
                refuse(QStringLiteral("„%1“ е връзка към друго място и остава в папката").arg(shown));
                continue;
            }
            if (!file.isFile()) {
                refuse(QStringLiteral("„%1“ не е обикновен файл и остава в папката").arg(shown));
                continue;
            }
            if (file.size() == 0)
                continue;
            if (file.size() > MaxWatchedBytes) {
                refuse(QStringLiteral("„%1“ е по-голям от 50 MB").arg(shown));
                continue;
            }
            // The content read stays known: the file has looked so since.
            if (sighting.record > 0 && !holdsRecord(db_, sighting.record, sighting.key)) {
                sighting.record = 0;
                sighting.refusal.clear();
            }
            seenNow.insert(file.fileName(), sighting);
            // A taken file leaves the folder once it has settled, and is not read again while it looks the same.
            const auto stillFor = [&](qint64 ms) { return clock - modified >= ms || clock - sighting.since >= ms; };
            if (sighting.record > 0) {
                if (stillFor(SettleMs))
                    settle();
                continue;
            }
            if (!sighting.refusal.isEmpty())
                continue;
            // A file is taken only once two looks some seconds apart found it the same: a copier may give it its
            // full size, and an old time, before it writes the bytes. So a waiting file is read at every look and
            // its bytes are compared too, whatever its size.
            const auto wait = [&] {
                scan.waiting.append(
                    QStringLiteral("„%1“ още се записва и ще бъде взет, когато спре да се променя").arg(shown));
            };
            const std::optional<QByteArray> bytes = readRegular(file);
            if (!bytes) {
                seenNow.remove(file.fileName());
                continue;
            }
            const QString key = AttachmentStore::sha256(*bytes);
            if (!sighting.key.isEmpty() && key != sighting.key)
                sighting.since = clock;
            sighting.key = key;
            seenNow.insert(file.fileName(), sighting);
            if (clock - sighting.since < StillMs) {
                wait();
                continue;
            }
            auto [record, same] = attachedAlready(key, shown);
            if (record == 0) {
                const qint64 older = grownFrom(db_, shown.trimmed(), *bytes);
                const OpResult r = add(file.fileName(), *bytes, {}, 0, older, WatchedSource);
                if (r.ok()) {
                    record = r.id;
                    // A version, unless its record was attached meanwhile and the file became a record of its own.
                    const bool version =
                        older > 0
                        && db_.scalar(QStringLiteral("SELECT version_of IS NOT NULL FROM attachments WHERE id = ?"),
                                      {record})
                               .toBool();
                    ++(version ? scan.versions : scan.taken);
                } else if (isBusyError(r.error)) {
                    // A file the company file was too busy to take is tried again.
                    scan.waiting.append(r.error);
                    continue;
                } else if (std::tie(record, same) = attachedAlready(key, shown); record == 0) {
                    refuse(r.error);
                    continue;
                }
            }
            // The content attached before, or by another window meanwhile (which add refused).
            if (!same.isEmpty())
                scan.same.append(same);
            sighting.record = record;
            sighting.key = key;
            seenNow.insert(file.fileName(), sighting);
            if (stillFor(SettleMs))
                settle();
        }
    } catch (const DbError &e) {
        scan.error = e.message;
    }
    {
        const QMutexLocker locker(&sightingsLock());
        sightings().insert(seenKey, seenNow);
    }
    return scan;
}

} // namespace tuvel
