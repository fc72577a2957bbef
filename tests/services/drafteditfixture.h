#pragma once

// A draft edited in „Операции“: saved again through the document service with its journal lines changed, and its
// date when one is given, as the document form saves it.

#include "core/documentrepository.h"
#include "services/documents.h"

namespace tuvel::test {

template <typename Change>
OpResult editedDraft(const Database &db, qint64 id, const QString &user, Change change, const QDate &date = {})
{
    const Document doc = *DocumentRepository(db).load(id);
    DocumentInput input;
    input.id = id;
    input.typeCode = doc.typeCode;
    input.date = date.isValid() ? date : doc.date;
    input.partnerId = doc.partnerId;
    input.partnerLabel = doc.partnerName;
    input.basis = doc.basis;
    QList<EntryLine> lines = doc.lines;
    change(lines);
    return DocumentService(db, user, PostingAccounts{}).saveLines(input, lines, false);
}

} // namespace tuvel::test
