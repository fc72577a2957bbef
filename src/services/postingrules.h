#pragma once

// Automatic posting rules: supplier rules and bank-text rules.

#include "core/database.h"
#include "core/money.h"

#include <QList>
#include <QString>

#include <optional>

namespace tuvel {

struct PostingRule {
    qint64 id = 0;
    QString kind; // one of rulekind::all()
    QString match;
    QString debit;
    QString credit;
    std::optional<Decimal> vatRate;
    QString note;
    bool active = true;

    // The rule's condition as a sentence.
    QString condition() const;
};

class PostingRuleService {
public:
    PostingRuleService(const Database &db, QString user);

    // All rules or the active ones: supplier rules first, then bank-text rules, oldest first.
    QList<PostingRule> rules(bool activeOnly) const;
    std::optional<PostingRule> rule(qint64 id) const;
    // Adds (id 0 or less) or changes a rule; result id the rule's id.
    OpResult save(const PostingRule &rule) const;
    OpResult remove(qint64 id) const;
    // The first active supplier rule for the partner's current name.
    std::optional<PostingRule> forPartner(qint64 partnerId) const;
    // The first active bank-text rule whose text occurs in the given text, ignoring case.
    std::optional<PostingRule> forBankText(const QString &text) const;

    // Seeds the default bank-fee rules of a new company; inside the caller's transaction, no audit record.
    static void insertDefaults(const Database &db);

private:
    const Database &db_;
    QString user_;
};

} // namespace tuvel
