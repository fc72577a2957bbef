#pragma once

// Corrections of past periods: a memorial order in an open month that makes up for an error of an earlier one,
// marked with the month it corrects and the reason. The earlier month itself is never changed.

#include "core/database.h"
#include "core/money.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tuvel {

struct CorrectionInput {
    QDate date;
    qint32 periodYear = 0;
    qint32 periodMonth = 0;
    QString reason;
    QString debit;
    QString credit;
    Money amount;
    qint64 partnerId = 0;
};

struct Correction {
    qint64 documentId = 0;
    QString reference; // "МО 0000000012", or "МО (чернова)"
    QDate date;
    QString period; // "MM.yyyy"
    QString reason;
    QString accounts; // "602 / 503, …"
    Money amount;
    bool posted = false;
    bool reversed = false; // by a storno dated on or before the range's last day
};

class CorrectionService {
public:
    CorrectionService(const Database &db, QString user) : db_(db), user_(std::move(user)) {}

    // The correcting document as a draft; right "ops.enter".
    OpResult create(const CorrectionInput &input) const;
    // The corrections dated within the days, newest first; one a storno reversed by the last day is told as reversed.
    QList<Correction> corrections(const QDate &from, const QDate &to) const;
    // "yyyy-MM" of the month the document corrects; empty when it is no correction.
    QString periodOf(qint64 documentId) const;

private:
    const Database &db_;
    QString user_;
};

} // namespace tuvel
