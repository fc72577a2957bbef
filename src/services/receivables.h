#pragma once

// The company's receivables rules: payment terms, the partners' terms and credit limits,
// and the credit-limit check before posting.

#include "core/database.h"
#include "core/money.h"
#include "services/chart.h"
#include "services/settlements.h"

#include <QDate>
#include <QHash>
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

// A span of days an interest line charges, with what it charges on them; a span charged before comes again with
// what it owes more.
struct InterestPart {
    QDate from;
    QDate to;
    Money amount;
};

// The interest of one overdue item for the days not yet charged, and what days charged before owe more or less now;
// below zero it gives back what was charged too much.
struct InterestLine {
    QString key;
    QString reference;
    qint64 partnerId = 0;
    QString partnerName;
    QDate from; // first day charged
    QDate to;   // last day charged: the as-of date
    qint32 days = 0;
    Money base; // what is still unpaid at the as-of date
    Money amount;
    // Charged before on days from `from`, which a payment keyed, reversed or restored since changed: `amount` is
    // the interest of the days less this.
    Money charged;
    QList<InterestPart> parts;
};

// One employee's posted turnovers on account 422.
struct AccountableRow {
    qint64 employeeId = 0;
    QString employeeName;
    Money debit;  // received
    Money credit; // accounted for
};

// One partner's open items by days past due.
struct AgeingRow {
    qint64 partnerId = 0;
    QString partnerName;
    qint32 count = 0;
    Money notDue;
    Money upTo30;
    Money upTo60;
    Money upTo90;
    Money over90;

    Money total() const { return notDue + upTo30 + upTo60 + upTo90 + over90; }
};

// What the impairments of receivables, their reversals and the write-offs booked in a year, for the profit tax.
struct ImpairmentYear {
    Money impaired;        // impairments booked
    Money reversed;        // impairments reversed when their receivables were paid
    Money writtenOff;      // impairments taken out by write-offs on the conditions of ЗКПО, чл. 37
    Money expensedWithout; // the rest of write-offs, written to expense without those conditions before the year
                           // the limitation of their receivables runs out
    Money lapsed;          // write-offs without them, whose receivables' limitation ran out in the year
    Money barred;          // impairments still held at the end of the year their receivables' limitation ran out
};

// The impairment a receivable still holds on one allowance account, and the income account that takes it back.
struct HeldImpairment {
    QString allowance;
    QString income;
    Money amount;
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
    // The credit position of every partner, in one read of the open items; a partner missing has no limit and
    // owes nothing.
    QHash<qint64, PartnerCredit> credits() const;
    // Opens account 422 of accountable persons (analytics by employee, required) when the chart lacks it, as the
    // user's: called in the transaction of the first document saved with it, whose right decides.
    OpResult ensureAccountableAccount() const;
    // Account 422 as `ensureAccountableAccount` opens it, and the feature it requires on every line.
    static AccountInput accountableAccount();
    static QString accountableFeature();
    // Empty when the document may be posted, else the refusal; the document is not yet posted.
    QString creditProblem(const Document &doc) const;

    // Late interest of the overdue open receivables up to the date (partner 0 or less: all); writes nothing.
    // Missing rate or day basis: an empty list and the message in problem when it is given.
    QList<InterestLine> interest(const QDate &asOf, qint64 partnerId, QString *problem) const;
    // Charges the interest with one memorial order debiting 411 and crediting the income account; a line charged
    // too much is given back the other way.
    OpResult chargeInterest(qint64 partnerId, const QDate &asOf, const QString &incomeAccount, bool post) const;

    // Posted turnovers of account 422 per employee up to the date. The openings typed by hand name no employee and
    // stand on the row without one (employee 0): a person's own row holds only what the lines name.
    QList<AccountableRow> accountable(const QDate &asOf) const;
    // The open items of the side per partner in five buckets of days past due at the date.
    QList<AgeingRow> ageing(SettlementSide side, const QDate &asOf) const;

    // Impairs an unpaid receivable by at most its remainder; the item stays open. When the receivable is paid, the
    // impairment of what is paid goes back from the allowance account to the income account.
    OpResult impair(const QString &key, Money amount, const QDate &date, const QString &expenseAccount,
                    const QString &allowanceAccount, const QString &incomeAccount, bool post) const;
    // Writes off the whole unpaid remainder of a receivable or a payable, settling the item. Of a receivable, what
    // is impaired comes off its allowance accounts and the rest goes to the account; `taxConditions`: the write-off
    // meets the conditions of ЗКПО, чл. 37, and its expense counts for tax, refused before the shortest limitation
    // has run (`limitationRefusal`); so is the posting of its draft on such a date.
    OpResult writeOff(const QString &key, const QDate &date, const QString &account, bool post,
                      bool taxConditions) const;
    // The impairment the receivable still holds, by allowance and income account: of posted impairments, less what
    // payments reversed and write-offs took out.
    QList<HeldImpairment> heldImpairments(const QString &key) const;
    // The days the debtor paid on the receivable, earliest first: of its posted payments that no reversal took back,
    // write-offs, set-offs and money sent back left out. Each is an acknowledgement of the debt.
    static QList<QDate> paidDays(const Database &db, const OpenItem &item);
    // The first day the receivable's limitation of five years has run, counted from its due date (or its date), or
    // from the latest of `paidDays` made while it ran, which began it anew: the day after the fifth anniversary;
    // invalid when it has neither. What the form proposes for the tax conditions.
    static QDate limitationFrom(const OpenItem &item, const QList<QDate> &paidDays);
    // Whether the date is on or after `limitationFrom`, as the payments up to the date give it.
    static bool limitationRun(const OpenItem &item, const QList<QDate> &paidDays, const QDate &date);
    // The first day the shortest limitation of the law (three years, of periodic payments and of damages) may have
    // run, counted as `limitationFrom` from the payments up to `by` (all when invalid): the program knows neither
    // the claim's kind nor any interruption but a payment, so from then on the tax conditions are the user's to judge.
    static QDate shortestLimitationFrom(const OpenItem &item, const QList<QDate> &paidDays, const QDate &by = {});
    // Why a write-off on the date cannot meet the tax conditions: before `shortestLimitationFrom`, the day the
    // limitation ends at the earliest and the day it has run from; empty from then on.
    static QString limitationRefusal(const OpenItem &item, const QList<QDate> &paidDays, const QDate &date);
    // What the year booked, by the date of the documents; a reversal dated in the year takes its document back.
    // After the year a receivable's limitation runs out, nothing of it counts any more.
    ImpairmentYear impairmentYear(int year) const;

    // Sets off what the partner overpaid on an item (its credit) against another of the partner's items of that
    // side, by as much as both allow: the payments that overpaid the first pay the second instead. Of an impaired
    // receivable the impairment of what is set off goes back, as a payment takes it, by a memorial order dated
    // `date`; the storno of a payment set off takes it back again.
    OpResult setOff(const QString &creditKey, const QString &itemKey, const QDate &date) const;
    // The refusal of a set-off onto the receivable while its write-off waits as a draft and it holds an impairment,
    // which the set-off would take back; empty otherwise.
    QString setOffWaits(const OpenItem &item) const;
    // The memorial order of what a set-off of these parts onto the receivable (as it was before) takes back of its
    // impairments, posted in the caller's transaction; nothing without an impairment.
    OpResult takeBackWithSetOff(const OpenItem &item, const QList<SetOffPart> &parts, const QDate &date) const;

    // Approval of payment orders: 0, 1 or 2 levels, the second one from an optional amount upwards.
    qint32 approvalLevels() const;
    std::optional<Money> secondLevelFrom() const;
    OpResult setApproval(qint32 levels, std::optional<Money> threshold) const;
    bool isApproved(qint64 orderId) const;
    OpResult approve(qint64 orderId) const;
    QString approvalState(qint64 orderId) const;

    // ---- The expense reports of the accountable persons

    // An expense report "АО" with the sum of its lines and the employee of its first line that names one.
    struct ExpenseReport {
        qint64 id = 0;
        QString number; // empty when it has none
        QDate date;
        QString basis;
        bool posted = false;
        Money amount;
        QString employee; // empty when no line names one
        bool reversed = false; // its storno stands
    };
    // The expense reports dated in the month of `month` (its first day), by date and id.
    QList<ExpenseReport> expenseReports(const QDate &month) const;
};

} // namespace tuvel
