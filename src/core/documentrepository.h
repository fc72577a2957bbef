#pragma once

// Storage of documents, their lines and requisites, document types and number series.
// Opens no transaction and checks no right: callers run the writes inside their own transaction.

#include "core/document.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tuvel {

class Database;

// What a new draft may carry besides its header and lines, written by the same INSERT rather than by
// updates of the row just made (each of which would fire the documents' update triggers).
struct DraftStamp {
    QString createdBy;          // empty: no creator recorded
    const DocExtras *extras = nullptr; // null: the columns keep their defaults
    qint64 rangeId = 0;         // 0 or less: the type's default series
};


class DocumentRepository {
public:
    explicit DocumentRepository(const Database &db)
        : db_(db)
    {
    }

    // Drafts and their parts.
    qint64 insertDraft(const Document &doc, std::optional<qint64> numberSeq = std::nullopt,
                       const DraftStamp &stamp = {}) const;
    // The lines are written anew: a file on a stored line goes with the line that `lineSources` says stands for it
    // (see followedLine), without them with the line of its number, and loses its link when no line does.
    void updateDraft(const Document &doc, const QList<int> &lineSources = {}) const;
    // The document's lines, numbered on from `after` (the last number the document already has).
    void insertLines(qint64 documentId, const Document &doc, int after = 0) const;
    // Drafts of journal lines alone (no number, goods lines, extras or range) written as saving them one by one
    // writes them, a file of them at once: staged first on this connection, outside any transaction (with the
    // text of each one's audit record), then written inside the caller's transaction in a few statements, so
    // that the write lock is held a moment, as made and recorded by `user`. The written drafts take the ids after
    // the largest, in order; a refused one throws, with its index in `failed`.
    void stageLineDrafts(const QList<Document> &docs, const QStringList &records) const;
    QList<qint64> writeStagedDrafts(const QString &user, qsizetype *failed = nullptr) const;
    void clearStagedDrafts() const;
    // A new draft (`fresh`) has no goods lines to take away first.
    void replaceDocLines(qint64 documentId, const QList<DocLine> &lines, bool fresh = false) const;
    void saveExtras(qint64 documentId, const DocExtras &extras) const;
    void setPaid(qint64 documentId, bool paid) const;
    // Posts the draft `doc` (its id, and the document it reverses as it was written) under the number; nothing
    // when it is no draft. Every posted document keeps its parties as they are now (a storno those of the document
    // it reverses, as that was issued; a credit note of a whole invoice is a document of its own and keeps its own).
    void markPosted(const Document &doc, const QString &number, std::optional<qint64> numberSeq,
                    const QString &user) const;
    // Whether another document of the type and partner bears the number and no reversal takes it back: a storno
    // of one keyed wrong gives its number back to be keyed right; the storno of that storno takes it again.
    bool isDuplicate(const QString &typeCode, qint64 partnerId, const QString &number, qint64 excludeId) const;
    // Whether a protocol of the partner for a supplier's invoice (not one for a note) has a basis that ends with
    // `named` and no reversal takes it back, draft or posted: the protocol's counterpart of isDuplicate.
    bool protocolNames(qint64 partnerId, const QString &named) const;
    int draftCount(const QDate &first, const QDate &last) const;
    void deleteDraft(qint64 documentId) const;

    // Readers.
    QList<Document> list(const QDate &first, const QDate &last) const;
    std::optional<Document> load(qint64 documentId) const;
    QList<EntryLine> loadLines(qint64 documentId) const;
    QList<DocLine> loadDocLines(qint64 documentId) const;
    DocExtras loadExtras(qint64 documentId) const;
    // The parties of the document as issued, else as they are now; empty ones when there is no such document.
    DocParties parties(qint64 documentId) const;
    // The kind key (dockind::) of the document; empty when there is no such document.
    QString kindOf(qint64 documentId) const;
    // The type of the reversal of this document that stands: a storno, or the credit note of a whole invoice that
    // no storno took back; empty when none does.
    QString reversalType(qint64 documentId) const;
    // The document's reference ("ФА 45"), a draft's its type with "(чернова)"; empty when there is no such document.
    QString reference(qint64 documentId) const;
    std::optional<DocType> docType(const QString &code) const;
    QList<DocType> docTypes() const;

    // Numbering series and ranges.
    qint64 peekNextNumber(const QString &typeCode) const;
    qint64 takeNextNumber(const QString &typeCode, qint64 rangeId) const;
    // The number of a note to the document: from the document's range while it has numbers, else as a new document
    // of the type takes one, from the main series or, once that has reached a range, from the first active range
    // with numbers left. With none of these it refuses as the document's own series does. The note, still a draft,
    // records the range its number came from.
    qint64 takeNoteNumber(const QString &typeCode, qint64 noteId, qint64 documentId) const;
    void setNextNumber(const QString &seriesKey, qint64 next) const;
    void setRange(qint64 documentId, qint64 rangeId) const;
    qint64 rangeOf(qint64 documentId) const;

private:
    const Database &db_;
};

} // namespace tuvel
