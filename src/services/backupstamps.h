#pragma once

// The stamps that end the names of a company's backups ("<base>-yyyyMMdd-HHmmss.orx"): when each was made, by the
// clock of its making, which may have stood ahead of the clock now.

#include <QDateTime>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <functional>

namespace tuvel {

struct BackupEntry;

// The clock backups are named, pruned and read by; tests set it.
extern std::function<QDateTime()> backupClock;

namespace backupstamps {

// The stamp's format: local date and time.
extern const QString Format;

// When the backup was made, by the stamp that ends its name, whatever the clock; invalid for a name without one.
QDateTime stamped(const QFileInfo &file);

// The same, invalid also past `now` by more than a clock's drift, which no backup made so far bears.
QDateTime accepted(const QFileInfo &file, const QDateTime &now);

// Newest first by their stamps: those the clock accepts, then those stamped past it (made while the clock stood
// ahead), then names without a stamp, each kind in the order given.
void newestFirst(QFileInfoList &files, const QDateTime &now);
void newestFirst(QList<BackupEntry> &backups, const QDateTime &now);

} // namespace backupstamps

} // namespace tuvel
