#include "preparedfiles.h"

#include "attachmentstore.h"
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
        // A link is never the program's file, nor is one whose bytes changed.
        if (info.isFile() && !info.isSymLink()) {
            QFile file(prepared.path);
            if (file.open(QIODevice::ReadOnly) && AttachmentStore::sha256(file.readAll()) == prepared.sha256)
                ours << prepared.path;
        }
        db.exec(QStringLiteral("DELETE FROM prepared_files WHERE id = ?"), {prepared.id});
    }
    ours.removeDuplicates();
    return ours;
}

QStringList removePreparedFiles(const QStringList &paths)
{
    QStringList left;
    for (const QString &path : paths) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            left << path;
    }
    return left;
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
