#pragma once

// The end of a month and of a year: the checklist before a month is locked, the closing of the income and expense
// accounts into 123 and the carrying of the balance-sheet accounts into the next year's openings.

#include "core/database.h"
#include "services/openings.h"

#include <QList>
#include <QString>

namespace tuvel {

// One line of the month-end checklist.
struct ClosingCheck {
    enum State { Ok = 0, Warn = 1, Info = 2 };

    QString title; // the desired state
    State state = Ok;
    QString detail;
    QString actionLabel; // empty: no button
    QString action;      // "go:<view>", "post:<id>", "close" or "reopen"
};

struct ClosingChecklist {
    qint32 year = 0;
    qint32 month = 0;
    bool closed = false;
    QList<ClosingCheck> checks; // the lock line last
};

struct ClosingService {
    const Database &db;
    QString user;

    // Reads only; lets the storage layer's errors pass.
    ClosingChecklist checklist(int year, int month) const;
    // The earliest year whose opening balances were carried before its previous year was closed; 0 for none.
    int provisionalYear() const;
    // Whether the year's openings are to be carried again: those of that earliest year and of each later year
    // that has openings.
    bool provisionalOpenings(int year) const;
    // Why the year's openings are provisional, as the checks before a month's lock or file say it ("2026 г. не е
    // приключена"); empty when they are final.
    QString provisionalReason(int year) const;
    // Why the year has no openings where the previous year ends with balances not carried ("2026 г. е приключена, а
    // салдата ѝ не са прехвърлени"); empty when the year has openings or there is nothing to carry.
    QString uncarriedReason(int year) const;
    // Where the missing openings of the year are carried: "Отчети › Начални салда при период от 2026 г.".
    static QString carryPlace(int year);
    // The refusal of a step that reads the balance of the account `name` on the date while the date's year has no
    // openings and the account ends the year before with a balance the carry would open it with: the year's lines
    // alone leave that balance out. Empty when the year has openings or the account ended the year before at zero.
    QString uncarriedBalance(const QString &account, const QString &name, const QDate &date) const;

    // Whether the year has a posted, unreversed closing document "ПС".
    bool yearClosed(int year) const;
    // Posts one "ПС" on 31 December that brings every class 6 and 7 account to zero against 123.
    OpResult closeYear(int year) const;
    // The openings the carry of the year writes into the next, the running result of classes 6 and 7 on 123 as a
    // provisional carry puts it there; no row of zero.
    QList<OpeningSum> carriedOpenings(int year) const;
    // Rewrites the next year's openings from the closing balances of classes 1 to 5; id = the rows written.
    // Provisional: the running result of classes 6 and 7 goes to 123 and the year is remembered.
    OpResult carryForward(int year, bool provisional) const;
    // In the caller's transaction, once the year's close is reversed: openings already carried into the next year
    // are remembered as provisional, to be carried again after the year is closed again.
    void closeReversed(int year) const;

    // ---- Reads of the annual statements

    // Whether a posted document is dated in the year.
    bool hasBooks(int year) const;
    // The years closed by a posted closing document "ПС" that no document reverses, the latest first.
    QList<int> closedYears() const;
};

// ---- Reads of the periods page

// One month of the file with who closed it and when, and the count of documents dated in it.
struct PeriodLine {
    qint32 year = 0;
    qint32 month = 0;
    bool closed = false;
    QString closedBy;
    QString closedAt;
    qint64 documents = 0;
};

// Every month of the file, the years newest first and the months of a year in order.
QList<PeriodLine> periodLines(const Database &db);
// "year-month" of the latest closed month; empty while none is closed.
QString latestClosedMonth(const Database &db);

} // namespace tuvel
