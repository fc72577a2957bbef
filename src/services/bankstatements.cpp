/*
 * Keeps track of which document stands for an imported bank statement and works out balances from
 * that. record and copied tie documents to a statement, and leaving passes the statement's row on
 * when its document goes; the effect at the end calls leaving on a reversal and on the discarding
 * of a draft. The balance functions rest on these ties: heldAt finds the file's reversed documents
 * through them, and draftMoves finds the drafts that the statement rows name. closingWithout adds
 * the two up with the movements when the file gives no opening.
 */
#include "services/bankstatements.h"

#include "core/document.h"
#include "core/doctypes.h"
#include "core/ledger.h"
#include "core/reversals.h"
#include "services/closing.h"
#include "services/postingeffects.h"

namespace tuvel::bankstatement {

void record(const Database &db, const QString &iban, const QString &reference, qint64 documentId)
{
    // The SELECT supplies the statement's id, so nothing is inserted when no statement has this
    // IBAN and reference. OR IGNORE lets a pair already recorded pass without an error.
    db.exec(QStringLiteral("INSERT OR IGNORE INTO bank_statement_documents (document_id, statement_id) "
                           "SELECT ?, id FROM bank_statements WHERE iban = ? AND statement_ref = ?"),
            {documentId, iban, reference});
}

void copied(const Database &db, qint64 sourceId, qint64 copyId)
{
    // A row that names the source is its statement also where the source was never recorded (a file of before).
    db.exec(QStringLiteral("INSERT OR IGNORE INTO bank_statement_documents (document_id, statement_id) "
                           "SELECT document_id, id FROM bank_statements WHERE document_id = ?"),
            {sourceId});
    // Read after the insert above, so a source known only from the statement's row is found too. A
    // document that belongs to no statement gives an invalid value, and its copy is left alone.
    const QVariant statement =
        db.scalar(QStringLiteral("SELECT statement_id FROM bank_statement_documents WHERE document_id = ?"), {sourceId});
    if (!statement.isValid())
        return;
    db.exec(QStringLiteral("INSERT OR IGNORE INTO bank_statement_documents (document_id, statement_id) VALUES (?, ?)"),
            {copyId, statement});
    // The row moves to the copy only if it names no document or a reversed one. Otherwise the copy
    // is merely recorded, and leaving can choose it later.
    db.exec(QStringLiteral("UPDATE bank_statements SET document_id = ?1 WHERE id = ?2 AND (document_id IS NULL OR ")
                + reversal::reversed(QStringLiteral("bank_statements.document_id")) + QLatin1Char(')'),
            {copyId, statement});
}

void leaving(const Database &db, qint64 documentId)
{
    // The choice is repeated under EXISTS because the subquery alone would give NULL and clear the
    // row when no other document stands; this way the row keeps the document it has. The leaving
    // document is excluded by its id, so it need not be marked reversed or be gone yet. Posted
    // documents come first, then the highest id: when 7 leaves, posted 5 is taken before draft 8.
    db.exec(QStringLiteral("UPDATE bank_statements SET document_id = (SELECT sd.document_id FROM "
                           "bank_statement_documents sd JOIN documents d ON d.id = sd.document_id WHERE "
                           "sd.statement_id = bank_statements.id AND d.id <> ?1 AND ")
                + reversal::notReversed(QStringLiteral("d.id"))
                + QStringLiteral(" ORDER BY d.status = ?2 DESC, d.id DESC LIMIT 1) WHERE document_id = ?1 AND "
                                 "EXISTS (SELECT 1 FROM bank_statement_documents sd JOIN documents d ON d.id = "
                                 "sd.document_id WHERE sd.statement_id = bank_statements.id AND d.id <> ?1 AND ")
                + reversal::notReversed(QStringLiteral("d.id")) + QLatin1Char(')'),
            {documentId, docstatus::Posted});
}

Money heldAt(const Database &db, const QString &account, const QDate &day, const QString &iban,
             const QString &reference)
{
    // The lines of the day's year, as the balance reads them: the years before count by their opening balances.
    // Only the file's own documents: another statement reversed is no movement the file books again.
    const qint64 reversedMoves =
        db.scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN e.debit_code = ?1 THEN e.amount_cents ELSE 0 END) - "
                                 "SUM(CASE WHEN e.credit_code = ?1 THEN e.amount_cents ELSE 0 END), 0) FROM entries e "
                                 "JOIN documents d ON d.id = e.document_id JOIN documents b ON b.id IN (d.id, "
                                 "d.storno_of) WHERE d.status = ?4 AND d.doc_date BETWEEN ?2 AND ?3 AND "
                                 "(e.debit_code = ?1 OR e.credit_code = ?1) AND b.type_code = ?5 AND b.id IN (SELECT "
                                 "sd.document_id FROM bank_statement_documents sd JOIN bank_statements s ON s.id = "
                                 "sd.statement_id WHERE s.iban = ?6 AND s.statement_ref = ?7) AND ")
                      + reversal::reversed(QStringLiteral("b.id")),
                  {account, isoDate(QDate(day.year(), 1, 1)), isoDate(day), docstatus::Posted,
                   doctype::BankStatement, iban, reference})
            .toLongLong();
    return Ledger(db).balance(account, day) - Money{reversedMoves};
}

Money draftMoves(const Database &db, const QString &account, const QDate &day)
{
    // Goes through the document each statement row names, so a draft that is recorded for a
    // statement but does not hold its row adds nothing. The day is compared with the statement's
    // date, not the document's.
    return Money{db.scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN e.debit_code = ?1 THEN e.amount_cents ELSE 0 "
                                          "END) - SUM(CASE WHEN e.credit_code = ?1 THEN e.amount_cents ELSE 0 END), 0) "
                                          "FROM bank_statements s JOIN documents d ON d.id = s.document_id JOIN entries e "
                                          "ON e.document_id = d.id WHERE s.account_code = ?1 AND s.statement_date <= ?2 "
                                          "AND d.status = ?3 AND (e.debit_code = ?1 OR e.credit_code = ?1)"),
                           {account, isoDate(day), docstatus::Draft})
                     .toLongLong()};
}

Money closingWithout(const Database &db, const QString &account, const BankStatement &statement, Money movements)
{
    // An opening in the file settles the matter without the books: 100.00 with movements of -20.00
    // closes at 80.00.
    if (statement.hasOpening)
        return statement.opening + movements;
    Money held = heldAt(db, account, statement.date, statement.iban, statement.reference);
    // Before the year's openings are carried its lines alone leave out what the year before ended with, which the
    // carry will open the account with.
    if (!ClosingService{db, {}}.uncarriedBalance(account, account, statement.date).isEmpty())
        held += Ledger(db).balance(account, QDate(statement.date.year() - 1, 12, 31));
    // With 1000.00 held in the books, 200.00 in drafts and movements of -50.00, the closing is
    // 1150.00.
    return held + draftMoves(db, account, statement.date) + movements;
}

namespace {

void handOnReversed(const PostingContext &context, qint64 sourceId, qint64, const QDate &)
{
    leaving(context.database, sourceId);
}

void handOnDeleted(const PostingContext &context, const Document &draft)
{
    leaving(context.database, draft.id);
}

} // namespace

} // namespace tuvel::bankstatement

namespace tuvel {

// A const object at namespace scope is private to its source file by default; this declaration
// before the definition gives it external linkage, so code elsewhere can refer to it.
extern const PostingEffect bankStatementEffect;
const PostingEffect bankStatementEffect{.reverse = &bankstatement::handOnReversed,
                                        .discard = &bankstatement::handOnDeleted};

} // namespace tuvel
