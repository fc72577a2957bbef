#pragma once

// The month's routine procedures: depreciation, deferrals, recurring documents and the revaluation of currency
// positions. Each belongs to its own service; this one only asks them what is left and runs them in order.

#include "core/database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace tuvel {

struct MonthStep {
    QString key; // "depreciation", "deferrals", "recurring", "revaluation"
    QString title;
    QString detail;
    QString state; // "pending", "done", "none", "blocked"
    qint64 documentId = 0;
    QString link; // the view where the procedure is handled by hand
};

class MonthEndService {
public:
    MonthEndService(const Database &db, QString user) : db_(db), user_(std::move(user)) {}

    // The four procedures of the month, in their fixed order.
    QList<MonthStep> steps(int year, int month) const;
    int pending(int year, int month) const;
    // The rights the pending procedures ask of the user, each once: a run without one of them is refused whole.
    QStringList rights(int year, int month, bool post) const;
    // Why the month's revaluation waits for the year's openings to be carried (see CurrencyService::uncarriedRefusal)
    // or for a rate (see CurrencyService::rateRefusal); empty when it does not or the period is closed.
    QString revaluationRefusal(int year, int month) const;
    // Runs the pending procedures, posted or as drafts; the id is the number that succeeded, and `lines` gets
    // one line per procedure run, and one for a revaluation waiting for a rate or the openings, which counts as not
    // made.
    OpResult run(int year, int month, bool post, QStringList *lines = nullptr) const;

private:
    // The draft revaluation of the month's last day, made by an earlier run as drafts; 0 when there is none.
    qint64 revaluationDraftOf(const QDate &last) const;
    // The revaluation as of the last day, in place of that draft; the refusal, or empty.
    QString revalueReplacingDraft(const QDate &last, bool post) const;

    const Database &db_;
    QString user_;
};

} // namespace tuvel
