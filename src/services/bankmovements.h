#pragma once

// The movements an imported bank statement brought, kept to tell a movement that a later file of the same account
// brings again: the same day, side, amount, counterparty and details, and the same count of such movements in
// its file. A movement counts while its statement stands (its document neither reversed nor deleted as a draft).
// One whose texts an erasure rewrote is told by the texts around the values taken out, by the kind of each and, but
// for an ЕГН, a short tag of it, and by its counterparty or, when that was the person's, a short tag of it.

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
// What begins the mark that stands in the erased details of a movement for each value an erasure took out of them.
inline constexpr QChar ErasedValue{u'\x1e'};
// The kinds of value an erasure takes out of details. A later text stands for a value taken out only when it is
// of the value's kind and, but for an ЕГН, gives the value's tag: of the some thousand ЕГН of one birth date a
// short tag would tell hers.
enum class ValueKind : char { Egn = 'e', Iban = 'i', Phone = 'p', Email = 'm', Name = 'n', Other = 'o' };
// The mark of a value taken out: ErasedValue, the kind's letter and, but for an ЕГН, the value's tag under the
// salt in hex.
QString erasedMark(ValueKind kind, const QByteArray &salt, const QString &value);
// A movement (its row's id) whose texts held personal data, as an erasure leaves it.
struct Rewrite {
    qint64 id = 0;
    QString was; // its counterparty as kept before
    QString counterparty;
    QString details;
    QString erasedDetails; // its details as imported, each value taken out so far marked under `salt`
    QByteArray salt;       // of its tags
    bool persons = false;  // its counterparty was the person's
    QString erasedCounterparty; // as an earlier erasure left it, empty before any
};
// The salt of a movement's tags: the one an earlier erasure left in its erased counterparty, else the erasure's.
QByteArray saltOf(const QString &erasedCounterparty, const QByteArray &erasure);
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
