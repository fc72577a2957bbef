#pragma once

// Partial tax credit: the coefficient of a year by which the deductible part of mixed-use purchases is booked,
// the coefficient the year's turnovers give, and the annual adjustment protocol.

#include "core/database.h"
#include "core/document.h"
#include "core/money.h"

#include <QList>
#include <QString>

#include <optional>

namespace tuvel {

// The partial-credit purchases of one month.
struct PartialCreditMonth {
    int month = 0;
    Money base;
    Money vat;
    Money deductible;
};

// The turnovers of a year that form the coefficient.
struct PartialCreditBasis {
    Money creditable;
    Money total;
    Decimal coefficient;
};

// The state of a year's annual adjustment.
struct AnnualAdjustment {
    int year = 0;
    Money vat;
    std::optional<Decimal> coefficient;
    Money credit;   // claimed with the entered coefficient, month by month
    Money deducted; // booked in the accounts
    qint64 documentId = 0;
    bool posted = false;

    // The "ГКР" amount an adjustment with the final coefficient reports.
    Money adjustmentFor(const Decimal &finalCoefficient) const;
};

struct PartialCreditService {
    const Database &db;
    QString user;

    // The coefficient entered for the year; empty when the year has none.
    std::optional<Decimal> coefficient(int year) const;
    OpResult setCoefficient(int year, const Decimal &coefficient, const QString &note) const;
    PartialCreditBasis basis(int year) const;
    // Twelve months, January first.
    QList<PartialCreditMonth> months(int year) const;
    AnnualAdjustment annual(int year) const;
    // The refusal of partial credit entering the year once its adjustment protocol is made, a draft or posted and not
    // reversed, as the protocol would leave it out; empty when it may.
    QString closedYearRefusal(int year) const;
    // The refusal of posting a draft of the year's adjustment protocol that `adjust` would not make so now: the year's
    // figures moved since it was made, or it was changed in the journal. Empty for any other document.
    QString draftProtocolRefusal(const Document &draft) const;
    // Makes the year's adjustment protocol, the difference going to the account; posts it when asked. It writes the
    // next year's coefficient, unless the user entered one.
    OpResult adjust(int year, const Decimal &finalCoefficient, const QString &account, bool post) const;
    // The refusal of taking the adjustment protocol back (its draft deleted, or the posted one reversed) while the
    // next year's coefficient it wrote has purchases booked with it; empty when it may, and for any other document.
    QString protocolRemovalRefusal(qint64 documentId, bool posted) const;
    // Takes the next year's coefficient the protocol wrote away with it, inside the caller's transaction; throws
    // DbError with the refusal above.
    void takeBackCoefficient(qint64 documentId, bool posted) const;

    // The share of the part in the whole, rounded up to whole hundredths.
    static Decimal roundedUp(const Money &part, const Money &whole);
};

} // namespace tuvel
