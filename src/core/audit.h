#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace tuvel {

class Database;

namespace audit {

// Installs or renews the capture triggers of the audited tables; sets `captureActive`, then files the changes
// captured before (by the triggers of an earlier opening while the file was migrated) under the system actor.
void ensureCapture(const Database &db);
// The audited tables, in list order: master data, settings and rights, whose field changes the trail shows, and the
// updates and deletions of what the books hold (documents, VAT entries, periods, trade documents, attachments).
QStringList capturedTables();
// The fields that the captured changes of each audited table carry: its columns but those left out, and for a
// deleted document its journal lines ("entries").
QHash<QString, QStringList> capturedFields(const Database &db);
// The tables whose field changes are not captured: rows that an operation appends and that its own audit record
// names (journal lines, stock moves, payroll lines, …), the records of the domains kept by one service each, whose
// every write leaves a record of its own (projects, loans, production, SAF-T mappings, …), and the program's logs.
// Every table of the file is in one of the two lists.
QStringList uncapturedTables();
// Takes (and removes) the pending captured changes as a details text; empty when none.
QString takePending(const Database &db, int limit);
// Forgets the captured changes of one row, so that the next record does not repeat values that were just erased.
void dropPending(const Database &db, const QString &table, qint64 id);
// Files the captured changes that no audit record took, as made by the system actor.
void recordUnclaimed(const Database &db);
// Files a refused attempt of the actor as a record of its own that holds only the note (no captured change).
// Inside a transaction it is kept aside until the outermost one ends, so that a rollback does not remove it.
void recordRefusal(const Database &db, const QString &actor, const QString &action, const QString &note);
// Writes the records kept aside; the outermost transaction calls it when it ends. Never throws.
void writeDeferred(const Database &db);

} // namespace audit

// Writes one audit record inside the caller's transaction.
void writeAudit(const Database &db, const QString &user, const QString &action, const QString &entity = {},
                qint64 entityId = 0, const QString &note = {});

} // namespace tuvel
