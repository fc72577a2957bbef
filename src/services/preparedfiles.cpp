#include "preparedfiles.h"

#include "attachmentstore.h"
#include "core/access.h"
#include "core/audit.h"
#include "core/statementcache.h"
#include "support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tuvel {

OpResult recordPreparedFile(const Database &db, const QString &path, const QByteArray &bytes,
                            const QStringList &persons)
{
    if (persons.isEmpty() || path.isEmpty())
        return {};
    const QString file = QFileInfo(path).absoluteFilePath();
    const QString hash = AttachmentStore::sha256(bytes);
    return transact(db, [&]() -> OpResult {
        for (const QString &person : persons)
            db.exec(QStringLiteral("INSERT INTO prepared_files (path, sha256, person) VALUES (?, ?, ?)"),
                    {file, hash, person});
        return {};
    });
}

QStringList takePreparedFiles(const Database &db, const QString &person)
{
    struct Prepared {
        qint64 id = 0;
        QString path;
        QString sha256;
    };
    QList<Prepared> files;
    db.each(QStringLiteral("SELECT id, path, sha256 FROM prepared_files WHERE person = ? ORDER BY id"), {person},
            [&](const SqlRow &r) { files.append({r.integer(0), r.text(1), r.text(2)}); });
    QStringList ours;
    for (const Prepared &prepared : std::as_const(files)) {
        const QFileInfo info(prepared.path);
        // Only a PDF the program wrote, never a link, nor one whose bytes changed, nor the company's own file.
        bool held = false;
        if (info.isFile() && !info.isSymLink() && info.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0
            && info.absoluteFilePath() != QFileInfo(db.path()).absoluteFilePath()) {
            QFile file(prepared.path);
            held = file.open(QIODevice::ReadOnly) && AttachmentStore::sha256(file.readAll()) == prepared.sha256;
        }
        // The record of one that is not ours goes now; of ours once it is removed.
        if (held)
            ours << prepared.path;
        else
            db.exec(QStringLiteral("DELETE FROM prepared_files WHERE id = ?"), {prepared.id});
    }
    ours.removeDuplicates();
    return ours;
}

QStringList removePreparedFiles(const Database &db, const QString &user, const QStringList &paths)
{
    QStringList left;
    QStringList gone;
    for (const QString &path : paths) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            left << path;
        else
            gone << path;
    }
    if (!gone.isEmpty()) {
        const OpResult forgotten = transact(db, [&]() -> OpResult {
            // Another person's record of a shared file stays for that person's own erasure.
            for (const QString &path : std::as_const(gone))
                db.exec(QStringLiteral("DELETE FROM prepared_files WHERE path = ? AND person IN (SELECT kind || '-' "
                                       "|| person_id FROM erasures)"),
                        {path});
            writeAudit(db, user,
                       QStringLiteral("Изтрити файлове, подготвени за лице със заличени данни: %1").arg(gone.size()));
            return {};
        });
        if (!forgotten.ok())
            qWarning("Records of removed files stay: %s", qUtf8Printable(forgotten.error));
    }
    return left;
}

QStringList removeErasedPreparedFiles(const Database &db)
{
    QStringList taken;
    const OpResult read = transact(db, [&]() -> OpResult {
        QStringList persons;
        db.each(QStringLiteral("SELECT DISTINCT p.person FROM prepared_files p JOIN erasures e ON p.person = e.kind "
                               "|| '-' || e.person_id ORDER BY 1"),
                {}, [&](const SqlRow &r) { persons << r.text(0); });
        for (const QString &person : std::as_const(persons))
            taken << takePreparedFiles(db, person);
        if (!persons.isEmpty())
            writeAudit(db, access::System,
                       QStringLiteral("Файлове, подготвени за лица със заличени данни, останали от прекъснато "
                                      "заличаване: %1").arg(taken.size()));
        return {};
    });
    if (!read.ok())
        return {};
    taken.removeDuplicates();
    return removePreparedFiles(db, access::System, taken);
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
