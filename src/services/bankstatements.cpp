#include "services/bankstatements.h"

#include "core/document.h"
#include "core/doctypes.h"
#include "core/ledger.h"
#include "core/reversals.h"

namespace tuvel::bankstatement {

Money heldAt(const Database &db, const QString &account, const QDate &day)
{
    // The lines of the day's year, as the balance reads them: the years before count by their opening balances.
    const qint64 reversedMoves =
        db.scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN e.debit_code = ?1 THEN e.amount_cents ELSE 0 END) - "
                                 "SUM(CASE WHEN e.credit_code = ?1 THEN e.amount_cents ELSE 0 END), 0) FROM entries e "
                                 "JOIN documents d ON d.id = e.document_id JOIN documents b ON b.id IN (d.id, "
                                 "d.storno_of) WHERE d.status = ?4 AND d.doc_date BETWEEN ?2 AND ?3 AND "
                                 "(e.debit_code = ?1 OR e.credit_code = ?1) AND b.type_code = ?5 AND ")
                      + reversal::reversed(QStringLiteral("b.id")),
                  {account, isoDate(QDate(day.year(), 1, 1)), isoDate(day), docstatus::Posted,
                   doctype::BankStatement})
            .toLongLong();
    return Ledger(db).balance(account, day) - Money{reversedMoves};
}

} // namespace tuvel::bankstatement
