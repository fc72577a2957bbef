#pragma once

// Files attached to documents, journal entries, partners and fixed assets: one record per file in the company
// file, its links to the things it belongs to, and its versions. The bytes and their search text live in the
// attachment store beside the company file (attachmentstore.h).

#include "core/database.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <utility>

namespace tuvel {

struct AttachmentLink {
    QString entity; // "document", "entry", "partner" or "asset"
    qint64 entityId = 0;
    QString label;
};

struct Attachment {
    qint64 id = 0;
    QString sha256;
    QString fileName;
    qint64 size = 0;
    QString note;
    QString category;
    QString categoryName;
    QDate keepFrom;
    QDate keepUntil; // the file may be destroyed only after this day; invalid without a keeping period
    qint64 versionOf = 0;
    int version = 1;
    bool latest = true; // no record is a newer version of this one
    QString source;     // empty when a user attached it, "е-фактура", "наблюдавана папка"
    QString addedBy;
    QDateTime addedAt;
    QDateTime destroyedAt; // invalid while the content exists
    QString destroyedBy;
    QList<AttachmentLink> links;
};

// A kind of documents or files and how many years it is kept, as the company enters it.
struct RetentionCategory {
    QString code;
    QString name;
    int years = 0;
    QString basis;
};

class AttachmentService {
public:
    AttachmentService(const Database &db, QString user);

    // The kinds of things a file can be attached to, and their names ("Документ" …).
    static QStringList entities();
    static QString entityName(const QString &entity);

    // The records matching an SQL condition over the alias a, newest added first.
    QList<Attachment> load(const QString &condition, const QVariantList &values = {}) const;
    std::optional<Attachment> attachment(qint64 id) const;
    // The records of a thing (entity kind and id), of the inbox ("inbox") or all (empty kind), found by the
    // words of the search in their content or in their name, note, category and links.
    QList<Attachment> list(const QString &entity, qint64 id, const QString &search = {},
                           bool allVersions = false) const;
    // The live newest versions linked to the thing.
    int count(const QString &entity, qint64 id) const;
    // The version chain of the record, oldest first.
    QList<Attachment> versions(qint64 id) const;
    // Empty when the user may see a record the file belongs to (a file of the inbox: the view of all files), else
    // the refusal naming the right lacking, journalled. A file opens, leaves or goes by mail only then.
    QString readRefusal(const Attachment &attachment) const;
    // The bytes of the record; none when it does not exist, its content was destroyed, the store lacks it or the
    // user may not see it.
    std::optional<QByteArray> content(qint64 id) const;

    // The number of live contents that the store beside the company file lacks.
    qint64 missingContent() const;
    // When the first file was attached, destroyed ones included (local time); invalid while none was.
    QDateTime firstAdded() const;
    // The contents still in the store whose every record is destroyed: what a destruction broken off after it was
    // recorded leaves behind.
    QStringList leftoverContents() const;
    // Removes those contents from the store while holding the company file's write lock; the number removed as the
    // result's id. Run when the company is opened and by the integrity repair, it needs no right of its own.
    OpResult removeLeftovers() const;

    // Stores a file (a name or a path; only the last part is kept) and its record, linked to the thing when a
    // kind is given, or as the newest version of the record `replaces`; right "ops.enter". From the watched folder
    // (`source` `WatchedSource`), a file whose record `replaces` is attached to something is a record of its own.
    OpResult add(const QString &fileName, const QByteArray &bytes, const QString &entity, qint64 entityId,
                 qint64 replaces, const QString &source) const;

    // Links the record to a thing, and takes a link away; right "ops.enter".
    OpResult link(qint64 id, const QString &entity, qint64 entityId) const;
    OpResult unlink(qint64 id, const QString &entity, qint64 entityId) const;
    // The note, keeping-period category (empty: none) and the day the period runs from; right "ops.enter". A
    // destroyed file's are not changed (`DestroyedUnchanged`).
    OpResult update(qint64 id, const QString &note, const QString &category, const QDate &keepFrom) const;
    static const QString DestroyedUnchanged;

    // Keeping periods; right "admin.settings" for the changes.
    OpResult saveCategory(const RetentionCategory &category, bool isNew) const;
    QList<RetentionCategory> categories() const;
    // The live files with a category whose keeping period ended before the day.
    QList<Attachment> expired(const QDate &day) const;
    // Removes the content of a file whose keeping period is over; its record stays as the evidence. The record is
    // marked destroyed with its audit record first, the content goes after that is committed.
    OpResult destroy(qint64 id, const QDate &today) const;

    // The files attached to the thing go with the personal data of the person it is: each record linked to nothing
    // else, its older versions too, is marked destroyed (one destroyed before keeps its day), and its name and note
    // are overwritten (`erasedFileName`); one linked to anything else as well is only unlinked from the thing and
    // stays whole. Joins the caller's erasure, which writes the record; the contents leave the store with
    // `removeLeftovers` once it is committed. A record of `keptLive`, one that the company file an erasure is
    // carried from still holds live, is only unlinked too, whatever else it is linked to here. The destroyed records' ids with the
    // names they had.
    QList<std::pair<qint64, QString>> eraseAttached(const QString &entity, qint64 entityId,
                                                    const QSet<qint64> &keptLive = {}) const;
    // The records linked to the thing here that the company file `company` still holds live: the same record (its id,
    // content and time of adding), not destroyed there. Throws DbError.
    QSet<qint64> keptLiveIn(const Database &company, const QString &entity, qint64 entityId) const;
    // Of the files that `eraseAttached` would destroy, the one whose keeping period runs on the day and ends last;
    // none when no such file's period runs. An erasure waits for it: the law keeps the file until then.
    std::optional<Attachment> keptFromErasure(const QString &entity, qint64 entityId, const QDate &day) const;
    // The destructions that the company file `company` holds and this file (a backup's copy being restored over it)
    // lacks, made here too: a record of the same file (its id, content and time of adding) still live here is marked
    // destroyed on the company's day by its user, keeps the name and note the company's record keeps, and gets a
    // record of the trail; the contents no live record here keeps leave this file's store. The number destroyed here
    // as the result's id.
    OpResult takeDestructionsFrom(const Database &company) const;
    // "Заличен файл 12": the name an erased file's record keeps.
    static QString erasedFileName(qint64 id);
    // Where this run writes a file's content for the system's viewer: "orx-files/<company>/<id>-<name>" in its private
    // temporary folder (core/tempfiles.h), which goes when the run ends; empty without the folder. <company> is a hash
    // of the company file's path, so that two companies' files of one id never share a copy (each version of a file
    // has an id of its own). The name is taken as it is shown (hidden characters replaced), the same for a stored name
    // and a shown one.
    static QString viewedCopyPath(const QString &companyPath, qint64 id, const QString &fileName);
    // This run's viewed copies of the files, by their ids and the names they had, removed from the folders of every
    // company it opened: an erasure carried into a copy of the company leaves none of the person's files in the
    // run's folder until it ends. No other run's folder is touched.
    static void removeViewedCopies(const QList<std::pair<qint64, QString>> &files);

    // The watched import folder: its files enter the inbox and move to its sub-folder "Обработени".
    QString watchFolder() const;
    OpResult setWatchFolder(const QString &folder) const;
    // What one scan of the watched folder did.
    struct FolderScan {
        QString error;        // why the folder could not be scanned
        int taken = 0;        // files that entered the inbox as new records
        int versions = 0;     // files that grew after they were taken, kept as newer versions of their records
        QStringList reasons;  // why a file stays in the folder, each file's reason once (see scanWatchFolder)
        QStringList waiting;  // files still being written, taken by a later scan
        QStringList same;     // files whose content is attached already, each named with the attached file
        QStringList unmoved;  // taken files that could not move to "Обработени", each with the reason, once
        bool ok() const { return error.isEmpty(); }
    };
    // Takes the folder's files into the inbox. Only regular files of the folder itself are taken, and only once
    // they have stood still for `StillMs` before `now` as the scans of this process saw them: two looks that far
    // apart found the same size, time and bytes (a file seen first is taken by the next look, whatever its time
    // says); links, devices, pipes, files over 50 MB and files still being written stay. A file whose reason to
    // stay was given, and whose size and time have not changed since, is neither read nor named again.
    // A taken file stays in the folder until it has stood still for `SettleMs`, then moves to "Обработени"; when
    // it grows meanwhile, or comes again under its name, beginning with the bytes of the live newest record the
    // folder gave under the name, the whole file becomes that record's newest version instead of a second record
    // while the record is in the inbox; once the record is attached to something (before the scan or while it
    // reads the file), the file is a record of its own. A file whose
    // content is attached already is not attached again: it is named with the attached one (`same`) and moves to
    // "Обработени" as a taken one. A taken file that cannot move is named with the reason once (`unmoved`) and
    // tried again by each scan while it looks the same, without being read. What the scans saw is kept for each
    // company file: a record remembered counts only while this company file holds it with the content taken
    // (destroyed since or not), else the file is taken anew.
    FolderScan scanWatchFolder() const;
    FolderScan scanWatchFolder(const QDateTime &now) const;
    static constexpr qint64 StillMs = 5'000;
    static constexpr qint64 SettleMs = 600'000;
    // The source of the records the watched folder makes: `add` refuses one whose content is attached already.
    static const QString WatchedSource;

    // ---- What a file can be attached to

    // A document a file can be attached to.
    struct TargetDocument {
        qint64 id = 0;
        QString label; // the type and the number without its leading zeros, or "(чернова)"
        QDate date;
        QString partner; // the partner's name, else the document's partner text, else empty
    };
    // The latest 300 documents dated from `from` on, the latest first.
    QList<TargetDocument> documentsFrom(const QDate &from) const;

private:
    OpResult changeLink(qint64 id, const QString &entity, qint64 entityId, bool add) const;
    // The newest live record with the content of the key (0: none), and the note naming it for the file shown:
    // "„…“ е същият като вече прикачения „…“ и не е прикачен отново".
    std::pair<qint64, QString> attachedAlready(const QString &key, const QString &shown) const;

    const Database &db_;
    QString user_;
};

} // namespace tuvel
