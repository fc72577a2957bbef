#pragma once

// The company's receivables rules: payment terms, the partners' terms and credit limits,
// and the credit-limit check before posting.

#include "core/database.h"
#include "core/money.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace tuvel {

struct Document;

// A row of payment_terms.
struct PaymentTerm {
    qint64 id = 0; // 0 or less for a new term
    QString name;
    qint32 days = 0; // from the document date to the due date, 0 to 3650
    bool active = true;
};

// The credit position of a partner.
struct PartnerCredit {
    bool limited = false;
    Money limit;
    // What the partner owes on its open receivables; drafts of payments do not lower it.
    Money owed;
};

struct ReceivablesService {
    const Database &db;
    QString user;

    // By days, then name.
    QList<PaymentTerm> terms(bool activeOnly) const;
    // Adds (id 0 or less) or changes a term; the result's id is the term's.
    OpResult saveTerm(const PaymentTerm &term) const;
    // The partner's term id; 0 when it has none or there is no such partner.
    qint64 partnerTerm(qint64 partnerId) const;
    // Sets the partner's term (0 or less: none) and credit limit (none: no limit).
    OpResult setPartnerTerms(qint64 partnerId, qint64 termId, std::optional<Money> limit) const;
    // The document date plus the days of the partner's term (active or not), else 30 days.
    QDate dueDate(qint64 partnerId, const QDate &docDate) const;

    // Whether a sales invoice over the customer's limit is refused.
    bool blocksCredit() const;
    OpResult setBlocksCredit(bool on) const;
    PartnerCredit credit(qint64 partnerId) const;
    // Opens account 422 of accountable persons (analytics by employee) when the chart lacks it.
    OpResult ensureAccountableAccount() const;
    // Empty when the document may be posted, else the refusal; the document is not yet posted.
    QString creditProblem(const Document &doc) const;
};

} // namespace tuvel
