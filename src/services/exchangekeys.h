#pragma once

// The keys under which the documents taken from an exchange file are kept: the company the file comes from, by each
// identity it carries, and the document's id there.

#include "core/database.h"

#include <QJsonObject>
#include <QStringList>
#include <QVariant>

namespace tuvel::exchangekeys {

// Who the file comes from, by each identity it carries: the company's EIK, its VAT number (upper case, without
// blanks) and its name, in that order. The first is the file's source. An earlier build kept a VAT number as the
// file spelled it ("BG 131234568"): those spellings taken before follow the number. Empty when the file names none.
QStringList identitiesOf(const Database &db, const QJsonObject &company);

// What an earlier file brought of a document: its copy here, whether the copy stands (a draft, or posted and not
// reversed), what the document stood for then (NULL when taken before that was kept), and the key it is kept under.
struct Taken {
    bool before = false;
    bool standing = false;
    qint64 copy = 0;
    QVariant digest;
    QString type;
    QString number;
    QString label;
    QString key;
};

// The document a key's tail names (`of`, "\nid 5"), sought under the file's source, then under the company's other
// identities: a company that has since added its EIK or VAT number kept its earlier documents under another. The
// key is the source's when none has it.
Taken takenUnder(const Database &db, const QStringList &identities, const QString &of);

} // namespace tuvel::exchangekeys
