#pragma once

// Journal lines from a table (CSV text, or a workbook's first sheet already turned into such text) into draft
// memorial, bank and cash documents: consecutive lines of one date, type, number and basis make one document.
// All or nothing.

#include "core/database.h"
#include "core/document.h"
#include "services/documents.h"

#include <QList>
#include <QString>

namespace tuvel {

// One document collected from consecutive lines of the table.
struct EntryImportDocument {
    DocumentInput input;
    QList<EntryLine> lines;
    qint32 firstLine = 0; // the line of the table it starts on
};

// A partner the table names, as the line first naming it reads it, and the card it was found to be.
struct EntryImportPartner {
    QString text;
    qint64 id = 0;
    qint32 line = 0;
};

// A free text of the table (a basis or a line's note), as the line first giving it reads it: held against the names
// of the persons erased here when the lines are read and again when they are saved.
struct EntryImportText {
    QString text;
    qint32 line = 0;
    bool note = false; // a line's note, else a basis
};

// The documents of a table checked line by line, or the reason of its first bad line.
struct EntryImportRead {
    QList<EntryImportDocument> documents;
    QList<EntryImportPartner> partners; // in the order of the table
    QList<EntryImportText> texts;       // each once, in the order of the table
    QString erasures; // the erased names' stamp as the texts were checked (erasedNamesStamp)
    QString error;
};

struct EntryImportResult {
    qint32 documents = 0;
    qint32 entries = 0;
    QList<qint64> ids; // the drafts, in the order of the file
    QString error;     // empty on success; otherwise nothing was saved
};

class EntryImport {
public:
    // The most journal lines one table holds, and the longest basis or note of a line; its number is a document's,
    // up to textbound::Code.
    static constexpr qsizetype MaxLines = 100'000;
    static constexpr qsizetype MaxText = 500;

    EntryImport(const Database &db, QString user) : db_(db), user_(std::move(user)) {}

    // Amounts in leva are converted to euro at the fixed rate when `leva` is set.
    EntryImportResult importCsv(const QString &text, bool leva) const;
    // Reads and checks the table without writing anything.
    EntryImportRead read(const QString &text, bool leva) const;
    // Saves what `read` found, checking again inside the write what may have changed since: the right, the months,
    // the types, the accounts, the partners and, when a partner was erased or a live card added, renamed or deleted
    // since, the texts (one naming a person erased meanwhile, or no longer within a live card's name, is refused as
    // the reading refuses it).
    EntryImportResult save(const EntryImportRead &read, bool leva) const;
    // Why a line whose basis or note names a person whose data are erased here is refused.
    static QString erasedNamed(bool note);

private:
    const Database &db_;
    QString user_;
};

} // namespace tuvel
