#include "preparedfiles.h"

#include "attachmentstore.h"
#include "core/access.h"
#include "core/audit.h"
#include "core/statementcache.h"
#include "core/tempfiles.h"
#include "core/wholefile.h"
#include "gdpr.h"
#include "support.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tuvel {

namespace {

// What is due of a record's file: nothing, its removal for an erasure that took it, or that removal once a record
// has named the file as one that cannot go.
enum class Removal { None = 0, Due = 1, Named = 2 };

int code(Removal removal)
{
    return static_cast<int>(removal);
}

// Whether the person ("partner-7") has its data erased in this file.
bool erasedHere(const Database &db, const QString &person)
{
    const qsizetype dash = person.lastIndexOf(QLatin1Char('-'));
    bool number = false;
    const qint64 id = dash > 0 ? QStringView(person).mid(dash + 1).toLongLong(&number) : 0;
    if (!number)
        return false;
    const QStringView kind = QStringView(person).left(dash);
    if (kind == u"partner")
        return !erasedRefusal(db, PersonTable::Partners, id).isEmpty();
    if (kind == u"employee")
        return !erasedRefusal(db, PersonTable::Employees, id).isEmpty();
    return false;
}

// Whether an erasure of the person here stood at `at` or since: a file painted then, or recorded then in another
// file of the company, may hold the data it took. An erasure carried in from another file at an opening keeps the
// time it was made there; it stood here from the carry, which this file's record of it („… от друг файл на фирмата
// в папката (контрагент № 7, …)“) dates. The times have whole seconds, and the clock may step back by one.
bool erasedSince(const Database &db, const QString &person, const QDateTime &at)
{
    if (!at.isValid())
        return false;
    const QString from = at.addSecs(-1).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM erasures WHERE kind || '-' || person_id = ? AND "
                                 "erased_at >= ?)"),
                  {person, from})
            .toBool())
        return true;
    const qsizetype dash = person.lastIndexOf(QLatin1Char('-'));
    const QStringView kind = QStringView(person).left(dash);
    const QString title = kind == u"partner"    ? QStringLiteral("контрагент")
                          : kind == u"employee" ? QStringLiteral("служител")
                                                : QString();
    if (dash <= 0 || title.isEmpty())
        return false;
    const QString label = QStringLiteral("%1 № %2").arg(title, QStringView(person).mid(dash + 1));
    return db
        .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM audit_log WHERE ts >= ?1 AND instr(action, ?2) = 1 AND "
                               "(instr(action, '(' || ?3 || ')') > 0 OR instr(action, '(' || ?3 || ', ') > 0 OR "
                               "instr(action, ', ' || ?3 || ', ') > 0 OR instr(action, ', ' || ?3 || ')') > 0))"),
                {from, QStringLiteral("Заличени лични данни от друг файл на фирмата в папката ("), label})
        .toBool();
}

// What stands at a recorded path: the PDF the program wrote with those bytes; another file (a link, one whose bytes
// changed, the company's own file) or none, which is not the program's; or a file that cannot be read now, or whose
// folder cannot be reached (a share offline, a drive taken out), which may still be and waits for a later try.
enum class Held { Ours, NotOurs, Unread };

// What a folder is in one call's checks; one that can be listed may be known to hold entries or none.
enum class Reach { Listed = 1, Closed = 2, Missing = 3, Filled = 4, Empty = 5 };

Reach reachOf(PreparedFileChecks &checks, const QString &folder)
{
    const auto known = checks.folders.constFind(folder);
    if (known != checks.folders.cend())
        return static_cast<Reach>(known.value());
    // Below a folder found missing nothing is there: not asked again.
    QString up = folder;
    for (int depth = 0; depth < 64; ++depth) {
        const QString parent = QFileInfo(up).absolutePath();
        if (parent == up)
            break;
        up = parent;
        if (checks.folders.value(up) == int(Reach::Missing))
            return Reach::Missing;
    }
    const QFileInfo info(folder);
    const Reach reach = info.isDir() ? (info.isReadable() && info.isExecutable() ? Reach::Listed : Reach::Closed)
                                     : (info.exists() || info.isSymLink() ? Reach::Closed : Reach::Missing);
    checks.folders.insert(folder, int(reach));
    return reach;
}

// Whether a folder can be listed and holds an entry: an empty one may be where a drive or share is mounted.
bool filled(PreparedFileChecks &checks, const QString &folder)
{
    const Reach reach = reachOf(checks, folder);
    if (reach == Reach::Listed) {
        const bool any = !QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        checks.folders.insert(folder, int(any ? Reach::Filled : Reach::Empty));
        return any;
    }
    return reach == Reach::Filled;
}

// A file missing is gone where its folder can be listed, or where only its own last folder is missing (the user
// deleted it) from a parent that can be listed and holds other entries. Where that parent is empty (a drive or share
// taken out of the folder it was mounted on), a deeper chain is missing, no folder of the path is there (a drive,
// share or mount that is not there), or the path is not one of this system (a record carried from another
// computer), it is out of reach: the folders are asked once in the call, before the file, so that files on one
// share out of reach wait once.
Held heldAt(const Database &db, const QString &path, const QString &sha256, PreparedFileChecks &checks)
{
    if (QDir::isRelativePath(path))
        return Held::Unread;
    const QString key = path + QLatin1Char('\n') + sha256;
    const auto known = checks.files.constFind(key);
    if (known != checks.files.cend())
        return static_cast<Held>(known.value());
    const auto told = [&](Held held) {
        checks.files.insert(key, int(held));
        return held;
    };
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QString parent = QFileInfo(folder).absolutePath();
    const bool root = parent == folder;
    if (!root && reachOf(checks, parent) == Reach::Missing)
        return told(Held::Unread);
    const Reach own = reachOf(checks, folder);
    if (own == Reach::Missing)
        return told(!root && filled(checks, parent) ? Held::NotOurs : Held::Unread);
    if (!info.exists() && !info.isSymLink())
        return told(own == Reach::Closed ? Held::Unread : Held::NotOurs);
    if (!info.isFile() || info.isSymLink() || info.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0
        || info.absoluteFilePath() == QFileInfo(db.path()).absoluteFilePath())
        return told(Held::NotOurs);
    // Read as a stream: the user may have put a large file in its place.
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return told(Held::Unread);
    return told(QString::fromLatin1(hash.result().toHex()) == sha256 ? Held::Ours : Held::NotOurs);
}

Held heldAt(const Database &db, const QString &path, const QString &sha256)
{
    PreparedFileChecks checks;
    return heldAt(db, path, sha256, checks);
}

bool recordedAs(const Database &db, const PreparedFile &file, Removal removal)
{
    return db
        .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM prepared_files WHERE path = ? AND sha256 = ? AND "
                               "removal = ?)"),
                {file.path, file.sha256, code(removal)})
        .toBool();
}

enum class Removing { ForErasure, AtOpening };

QStringList removeFiles(const Database &db, const QString &user, const QList<PreparedFile> &files, Removing removing)
{
    QList<PreparedFile> gone;
    QList<PreparedFile> notOurs;
    QList<PreparedFile> left;
    // Asked before the write, each folder once.
    PreparedFileChecks checks;
    QList<PreparedFile> asked;
    for (const PreparedFile &file : files) {
        // A file recorded for two persons erased together is removed once: asked again by its path alone, after its
        // removal, it would stand as one that cannot go, or take another file placed there since.
        if (asked.contains(file))
            continue;
        asked << file;
        // The bytes are read again: the user may have written into the file since the erasure took it. One that
        // cannot be read stays, as one that cannot be removed.
        const Held held = heldAt(db, file.path, file.sha256, checks);
        if (held == Held::NotOurs)
            notOurs << file;
        else if (held == Held::Ours && QFile::remove(file.path))
            gone << file;
        else
            left << file;
    }
    QStringList paths;
    for (const PreparedFile &file : std::as_const(left))
        paths << file.path;
    const OpResult recorded = transact(db, [&]() -> OpResult {
        qsizetype broken = 0;
        if (removing == Removing::AtOpening) {
            for (const PreparedFile &file : std::as_const(asked))
                broken += recordedAs(db, file, Removal::Due) ? 1 : 0;
        }
        // Another person's record of a shared file stays for that person's own erasure.
        for (const QList<PreparedFile> *done : {&gone, &notOurs}) {
            for (const PreparedFile &file : *done)
                db.exec(QStringLiteral("DELETE FROM prepared_files WHERE path = ? AND sha256 = ? AND removal <> ?"),
                        {file.path, file.sha256, code(Removal::None)});
        }
        // A file that cannot go is named once; later openings try it again without a record.
        QStringList named;
        for (const PreparedFile &file : std::as_const(left)) {
            if (!recordedAs(db, file, Removal::Due))
                continue;
            named << file.path;
            db.exec(QStringLiteral("UPDATE prepared_files SET removal = ? WHERE path = ? AND sha256 = ? AND removal = ?"),
                    {code(Removal::Named), file.path, file.sha256, code(Removal::Due)});
        }
        if (broken > 0)
            writeAudit(db, user,
                       QStringLiteral("Файлове, подготвени за лица със заличени данни, останали от прекъснато "
                                      "заличаване: %1")
                           .arg(broken));
        if (!gone.isEmpty())
            writeAudit(db, user,
                       QStringLiteral("Изтрити файлове, подготвени за лице със заличени данни: %1").arg(gone.size()));
        if (!named.isEmpty())
            writeAudit(db, user, QStringLiteral("Файлове на лице със заличени данни остават"), QString(), 0,
                       preparedFilesLeft(named));
        return {};
    });
    if (!recorded.ok())
        qWarning("Records of removed files stay: %s", qUtf8Printable(recorded.error));
    return paths;
}

// `recordPreparedFile`; `removed` tells whether a refusal came with the file's removal for an erasure, which leaves
// nothing for the caller to remove.
OpResult recordFile(const Database &db, const QString &path, const QByteArray &bytes, const QStringList &persons,
                    const QDateTime &paintedAt, bool &removed)
{
    removed = false;
    if (persons.isEmpty() || path.isEmpty())
        return {};
    const QString file = QFileInfo(path).absoluteFilePath();
    const QString hash = AttachmentStore::sha256(bytes);
    bool erasedMeanwhile = false;
    const OpResult recorded = transact(db, [&]() -> OpResult {
        for (const QString &person : persons) {
            if (!erasedHere(db, person)) {
                db.exec(QStringLiteral("INSERT INTO prepared_files (path, sha256, person) VALUES (?, ?, ?)"),
                        {file, hash, person});
                continue;
            }
            // Painted before the erasure stood, the file may hold the person's data: it is the erasure's to remove.
            if (erasedSince(db, person, paintedAt)) {
                db.exec(QStringLiteral("INSERT INTO prepared_files (path, sha256, person, removal) VALUES (?, ?, ?, ?)"),
                        {file, hash, person, code(Removal::Due)});
                erasedMeanwhile = true;
            }
        }
        return {};
    });
    if (!recorded.ok() || !erasedMeanwhile)
        return recorded;
    removed = true;
    const QStringList left = removePreparedFiles(db, access::System, {{file, hash}});
    return fail(left.isEmpty()
                    ? QStringLiteral("личните данни на лицето бяха заличени, докато файлът се подготвяше, и той е "
                                     "изтрит")
                    : QStringLiteral("личните данни на лицето бяха заличени, докато файлът се подготвяше. %1")
                          .arg(preparedFilesLeft(left).chopped(1)));
}

} // namespace

OpResult recordPreparedFile(const Database &db, const QString &path, const QByteArray &bytes,
                            const QStringList &persons, const QDateTime &paintedAt)
{
    bool removed = false;
    return recordFile(db, path, bytes, persons, paintedAt, removed);
}

QString keepPreparedFile(const Database &db, const QString &folder, const QString &name, const QByteArray &bytes,
                         const QStringList &persons, const QDateTime &paintedAt, QString *error)
{
    const QString path = placeNewFile(folder, name, bytes, error);
    if (path.isEmpty())
        return {};
    const QString placed = fileIdentity(path);
    bool removed = false;
    const OpResult recorded = recordFile(db, path, bytes, persons, paintedAt, removed);
    if (recorded.ok())
        return path;
    // Removed once: a file that took its name since, another window's or the user's, stays.
    if (!removed
        && (placed.isEmpty() ? heldAt(db, path, AttachmentStore::sha256(bytes)) == Held::Ours
                             : fileIdentity(path) == placed))
        QFile::remove(path);
    if (error)
        *error = recorded.error;
    return {};
}

QList<PreparedFile> takePreparedFiles(const Database &db, const QString &person)
{
    struct Prepared {
        qint64 id = 0;
        PreparedFile file;
    };
    QList<Prepared> records;
    db.each(QStringLiteral("SELECT id, path, sha256 FROM prepared_files WHERE person = ? AND removal = ? ORDER BY id"),
            {person, code(Removal::None)},
            [&](const SqlRow &r) { records.append({r.integer(0), {r.text(1), r.text(2)}}); });
    QList<PreparedFile> taken;
    // No file is asked here, in the erasure's write: a folder on a share out of reach may keep it waiting. The removal
    // asks them and drops the records of those that are not ours.
    for (const Prepared &prepared : std::as_const(records)) {
        db.exec(QStringLiteral("UPDATE prepared_files SET removal = ? WHERE id = ?"), {code(Removal::Due), prepared.id});
        if (!taken.contains(prepared.file))
            taken << prepared.file;
    }
    return taken;
}

void askCarriedPreparedFile(const Database &db, const PreparedFile &file, const QString &person,
                            const QString &madeAt, PreparedFileChecks &checks)
{
    if (erasedHere(db, person) && erasedSince(db, person, QDateTime::fromString(madeAt, Qt::ISODate)))
        heldAt(db, file.path, file.sha256, checks);
}

bool recordCarriedPreparedFile(const Database &db, const PreparedFile &file, const QString &person,
                               const QString &madeAt, PreparedFileChecks &checks)
{
    // The erasure is asked inside the write, so that one committed here since the caller read the other file counts;
    // its file was asked before the write, or is asked now.
    const bool due = erasedHere(db, person) && erasedSince(db, person, QDateTime::fromString(madeAt, Qt::ISODate))
                     && heldAt(db, file.path, file.sha256, checks) != Held::NotOurs;
    db.exec(QStringLiteral("INSERT INTO prepared_files (path, sha256, person, made_at, removal) VALUES (?, ?, ?, ?, ?)"),
            {file.path, file.sha256, person, madeAt, code(due ? Removal::Due : Removal::None)});
    return due;
}

QStringList removePreparedFiles(const Database &db, const QString &user, const QList<PreparedFile> &files)
{
    return removeFiles(db, user, files, Removing::ForErasure);
}

QStringList removeErasedPreparedFiles(const Database &db, NamedFiles named)
{
    QList<PreparedFile> taken;
    try {
        // Left, a named file is still asked where another erasure killed before its removal took it since.
        const bool asked = named == NamedFiles::Asked;
        db.each(QStringLiteral("SELECT DISTINCT path, sha256 FROM prepared_files WHERE removal IN (?, ?) ORDER BY "
                               "path, sha256"),
                {code(Removal::Due), code(asked ? Removal::Named : Removal::Due)},
                [&](const SqlRow &r) { taken.append({r.text(0), r.text(1)}); });
    } catch (const DbError &e) {
        qWarning("Cannot read the files prepared for erased persons: %s", qUtf8Printable(e.message));
        return {};
    }
    if (taken.isEmpty())
        return {};
    return removeFiles(db, access::System, taken, Removing::AtOpening);
}

QString preparedFilesLeft(const QStringList &paths)
{
    if (paths.isEmpty())
        return {};
    QStringList named;
    for (const QString &path : paths)
        named << QStringLiteral("„%1“").arg(QDir::toNativeSeparators(path));
    return QStringLiteral("Файловете, подготвени за лицето за изпращане, не могат да бъдат изтрити и остават: %1.")
        .arg(named.join(QStringLiteral(", ")));
}

} // namespace tuvel
