#pragma once

// The second book by the other accounting basis: every posted entry of the main book plus corrections kept apart
// from documents and entries, so that the main book never changes because of them.

#include "core/database.h"
#include "core/ledgersets.h"
#include "core/money.h"
#include "services/reportrange.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace tuvel {

// One correction; never changed or deleted, a wrong one is reversed by another.
struct BookAdjustment {
    qint64 id = 0;
    QDate date;
    QString debit;
    QString credit;
    Money amount;
    QString note;
    QString kind = bookadjust::Adjust; // or bookadjust::Closing
    qint64 reverses = 0;
    qint64 reversedBy = 0; // derived when reading
    QString createdBy;
};

// One account of the second book's trial balance; its second-book balance is main + debit − credit.
struct BookRow {
    QString code;
    QString name;
    Money main;
    Money debit;
    Money credit;
};

struct BookService {
    const Database &db;
    QString user;

    // accountingbasis::
    QString mainBasis() const;
    QString secondBasis() const;
    bool kept() const;
    OpResult setKept(bool on) const;
    bool yearClosed(int year) const;

    std::optional<BookAdjustment> adjustment(qint64 id) const;
    // The year's corrections of every kind, by date and id.
    QList<BookAdjustment> adjustments(int year) const;
    // The result (income minus expenses) of the main book without its closing documents, and of the corrections.
    std::pair<Money, Money> result(const ReportRange &range) const;

    OpResult add(const BookAdjustment &adjustment) const;
    OpResult reverse(qint64 id) const;

    // Earlier years with income or expense corrections not closed in the second book, ascending.
    QList<int> openYearsBefore(int year) const;
    // Why the year cannot be closed in the second book; empty when it can.
    QString closingObstacle(int year) const;
    // Closes the year's income and expense corrections into 123; id = the closing rows written.
    OpResult closeYear(int year) const;

    // The main book's balances at the range's end beside every correction up to it, by code.
    QList<BookRow> trialBalance(const ReportRange &range) const;
};

} // namespace tuvel
