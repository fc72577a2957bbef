#pragma once

// Deferred expenses and income spread month by month, and accruals with their reversal.

#include "core/database.h"
#include "core/loansets.h"
#include "core/money.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace tuvel {

struct Deferral {
    qint64 id = 0;
    QString kind = deferralkind::Expense;
    QString name;
    qint64 partnerId = 0;
    qint64 sourceDocId = 0;
    Money total;
    QDate start;
    QDate end;
    QString method = deferralmethod::Months;
    QString balanceAccount;
    QString resultAccount;
    bool active = true;
};

// One month of a deferral's plan with the state of its run.
struct DeferralMonth {
    QString period; // "yyyy-MM"
    QDate date;     // the last day of the deferral inside the month
    // "yyyy-MM" of the month whose run recognises the part: its own, or the month of the storno that took back its
    // recognition when that storno is of a later month, or the first open month after either when that is closed;
    // with a live run, the month of the run's document.
    QString due;
    Money amount;
    qint64 documentId = 0; // 0 while no live run
    bool posted = false;
};

struct Accrual {
    qint64 id = 0;
    qint64 documentId = 0;
    QDate date;
    QString basis;
    Money amount;
    QString debit;
    QString credit;
    bool posted = false;
    qint64 reversalId = 0;
    QDate reversalDate;
    bool reversalPosted = false;
    bool reversed = false;         // the accrual
    bool reversalReversed = false; // its reverse entry
};

class DeferralService {
public:
    DeferralService(const Database &db, QString user);

    std::optional<Deferral> load(qint64 id) const;
    QList<Deferral> list(bool activeOnly) const;
    OpResult save(const Deferral &deferral) const;
    OpResult remove(qint64 id) const;
    QList<DeferralMonth> months(const Deferral &deferral) const;
    // Month parts still waiting, due up to and including the month.
    int pending(int year, int month) const;
    // The month's recognition document while it is a draft, else 0.
    qint64 draftOf(int year, int month) const;
    // Recognises the parts of all active deferrals due in the month with one internal document dated at the month's
    // end: the month's own parts, those of earlier months whose recognition a storno of this month took back, and
    // those left waiting in closed months before it. The month's draft, when there is
    // one, is made again, so that a posted run after a run as drafts posts the month. When nothing is left to
    // recognise, the draft is deleted and the answer is success with id 0.
    OpResult run(int year, int month, bool post) const;
    // What posted, not reversed documents recognised.
    Money recognised(qint64 id) const;

    // The accrual document and its reversal, a draft dated reverseOn, in one go.
    OpResult accrue(const QDate &date, const QString &debit, const QString &credit, Money amount,
                    const QString &note, qint64 partnerId, const QDate &reverseOn, bool post) const;
    QList<Accrual> accruals(int year) const;

private:
    const Database &db_;
    QString user_;
};

} // namespace tuvel
