#pragma once

#include "core/database.h"
#include "core/money.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace tuvel {

// One opening balance of a year: debit positive, credit negative.
struct OpeningBalance {
    qint64 id = 0; // the row id
    QString account;
    QString accountName;
    qint64 partnerId = 0;
    QString partnerName;
    Money amount;
};

// The balance of one account and partner as an import adds it up.
struct OpeningSum {
    QString account;
    qint64 partnerId = 0;
    Money balance;
};

// An opening-balance table as read from the text, before anything is written.
struct OpeningTable {
    QList<OpeningSum> sums;
    qint64 count = 0; // lines read
    QString error;    // the first refusal; then there are no sums and the count is 0
};

// Reads a table of opening balances (columns: account; partner; debit; credit) without the database:
// `postable` tells whether an account takes a balance, `partnerOf` finds a partner's id by name or EIK
// (0 when the line may take none, with the reason in `refusal`), `partnerRequired` whether an account's line must
// name a partner.
OpeningTable readOpeningTable(const QString &text, bool amountsInLeva,
                              const std::function<bool(const QString &)> &postable,
                              const std::function<qint64(const QString &, QString &refusal)> &partnerOf,
                              const std::function<bool(const QString &)> &partnerRequired);

// The earliest year whose openings are to be carried again, once its previous year is closed; 0 for none.
int provisionalOpeningsYear(const Database &db);
void setProvisionalOpeningsYear(const Database &db, int year);
// In the caller's transaction: the year's openings are to be carried again. The earliest such year stays marked:
// the years carried after it rest on its openings.
void markOpeningsProvisional(const Database &db, int year);
// In the caller's transaction: openings already carried from the year into the next are to be carried again.
void carriedFromProvisional(const Database &db, int year);
// The year's openings as they stand, to tell afterwards whether a write changed them.
QString openingsState(const Database &db, int year);
// In the caller's transaction, after a write that may have changed the openings of a closed year from `before`:
// openings already carried from the year into the next are to be carried again. Only a closed year's closing
// balances are carried final: the openings after a year still open were carried provisional, or typed.
void openingsWritten(const Database &db, int year, const QString &before);
// The openings of one account, partner (0 for none) to amount: as stored for the year, or as in `rows`, where a
// row of zero is none.
QMap<qint64, qint64> accountOpenings(const Database &db, int year, const QString &code);
QMap<qint64, qint64> accountOpenings(const QList<OpeningSum> &rows, const QString &code);
// The first old account, in code order, whose balance a standing transfer of balances dated in the year moved with
// the year's openings as they stand, and whose openings `rows` would change, with the transfer's date: a write of
// those rows would leave the difference on it. Nothing when the rows keep them all.
std::optional<std::pair<QString, QDate>> transferredOpeningChanged(const Database &db, int year,
                                                                   const QList<OpeningSum> &rows);

// The opening balances of each fiscal year, by account and partner.
struct OpeningBalanceService {
    const Database &db;
    QString user;

    // The sum of the year's signed balances: 0 when debits equal credits.
    Money difference(int year) const;
    // Whether a month of the year is closed, which freezes its opening balances.
    bool locked(int year) const;
    // The refusal of a change to the year's balances, or empty.
    QString checkYear(int year) const;
    // Replaces one balance (partnerId 0 for none); a zero amount deletes it. A balance without a partner on an
    // account whose partner is required is refused. The id is always 0.
    OpResult set(int year, const QString &account, qint64 partnerId, Money amount) const;
    // Deletes one row through set, with all its checks.
    OpResult remove(qint64 id) const;
    // Gives one row, of its own year, the account, partner and amount: all of it through set, or nothing. Moving it
    // onto an account and partner that already have a balance is refused. The id is always 0.
    OpResult move(qint64 id, const QString &account, qint64 partnerId, Money amount) const;
    // A new row through set; one for an account and partner that already have a balance is refused, as a move onto
    // it is. The id is always 0.
    OpResult add(int year, const QString &account, qint64 partnerId, Money amount) const;
    // The year's balances by account code, then partner name (the one without a partner first).
    QList<OpeningBalance> balances(int year) const;
    // Replaces all balances of the year from a table file; the id is the number of lines read.
    OpResult importCsv(int year, const QString &text, bool amountsInLeva) const;

private:
    // The refusal of a new balance for an account and partner that already have one, or empty.
    QString takenRefusal(int year, const QString &account, qint64 partner) const;
};

} // namespace tuvel
