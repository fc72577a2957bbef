#pragma once

// What the source files of DocumentForm share: the text of its date fields (core/datetext.h) and the document service
// it saves through. The form's members live in documentform.cpp (kinds, starting a document, choice lists),
// documentformrules.cpp (field rules, picks and modes), documentformpreview.cpp (the input, the journal preview,
// analytics and settlements) and documentformsave.cpp (saving and loading, trade documents included).

#include "core/database.h"
#include "core/datetext.h"
#include "services/documents.h"
#include "ui/session.h"

#include <QDate>
#include <QString>

namespace tuvel::documentformparts {

inline qint64 idOf(const QString &text)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok ? id : 0;
}

inline DocumentService documentService(const Database &db)
{
    return DocumentService(db, formsession::userName(),
                           PostingAccounts{QStringLiteral("411"), QStringLiteral("401"), QStringLiteral("4531"),
                                           QStringLiteral("4532")});
}

} // namespace tuvel::documentformparts
