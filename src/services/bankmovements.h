#pragma once

// The movements an imported bank statement brought, kept to tell a movement that a later file of the same account
// brings again: the same day, side, amount, counterparty and details, and the same count of such movements in
// its file. A movement counts while its statement stands (its document neither reversed nor deleted as a draft).
// One whose texts an erasure rewrote is told by the texts around the values taken out and, when its counterparty
// was the person's, by a short tag of it.

#include "core/database.h"
#include "services/bankfiles.h"

#include <QString>

namespace tuvel::bankmovement {

// The refusal of a statement of the account (its IBAN, as its row keeps it) that holds movements of a statement
// standing: the movements, a few of them named, and the statements that hold them. Empty when it holds none.
QString alreadyImported(const Database &db, const QString &iban, const BankStatement &statement);
// Keeps the statement's movements as those of its row (its IBAN and reference), in place of any it kept before.
void keep(const Database &db, const BankStatement &statement);
// A text as the movements keep their counterparty's name and their details: spaces collapsed, case folded.
QString folded(const QString &text);
// What stands in the erased details of a movement for each value an erasure took out of them.
inline constexpr QChar ErasedValue{u'\x1e'};
// A movement (its row's id) whose texts held personal data, as an erasure leaves it.
struct Rewrite {
    qint64 id = 0;
    QString was; // its counterparty as kept before
    QString counterparty;
    QString details;
    QString erasedDetails; // its details as imported, each value taken out so far as ErasedValue
    QByteArray salt;       // of the erasure, when the counterparty was the person's; empty otherwise
};
// The salt of one erasure's tags: the same for all the person's movements, so that they tell no more of her
// IBAN or name than one of them does.
QByteArray erasureSalt();
// Tests fix the salt so that a tag's rare clash does not decide their outcome; empty: a random one each erasure.
void fixErasureSalt(const QByteArray &salt);
void rewrite(const Database &db, const Rewrite &rewrite);
// Counts again the movements of each key in the statement's file (its row's id), as `keep` does, after their
// counterparties or details were rewritten.
void recount(const Database &db, qint64 statementId);

} // namespace tuvel::bankmovement
