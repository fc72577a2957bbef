// Late-payment interest of overdue receivables and its charging with a memorial order.

#include "receivables.h"

#include "core/access.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "chart.h"
#include "core/plural.h"
#include "core/reversals.h"
#include "core/statementcache.h"
#include "documents.h"
#include "legalparams.h"
#include "support.h"

#include <QSet>

#include <map>
#include <vector>
#include <stdexcept>

namespace tuvel {

namespace {

const QString MissingParameters =
    QStringLiteral("Въведете годишната лихва за забава и дните в годината във „Файл › Настройки › Законови параметри › "
                   "Вземания“. Програмата не носи вградени стойности за тях.");

// The annual rates by the day they apply from; rows that do not parse are skipped.
std::map<QDate, Decimal> lateRates(const Database &db)
{
    std::map<QDate, Decimal> rates;
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT valid_from, value FROM legal_params WHERE key = 'interest.late_rate' ORDER BY valid_from"));
    while (q.next()) {
        const QDate from = fromIsoDate(q.value(0).toString());
        const std::optional<Decimal> rate = Decimal::parse(q.value(1).toString());
        if (from.isValid() && rate)
            rates[from] = *rate;
    }
    return rates;
}

qint32 dayBasis(const Database &db, const QDate &asOf)
{
    const std::optional<QString> text = legal::value(db, QStringLiteral("interest.day_basis"), asOf);
    if (!text)
        return 0;
    bool ok = false;
    const qint32 days = text->trimmed().toInt(&ok, 10);
    return ok ? days : 0;
}

// The euro paid on the item by effective payments, by payment date.
std::map<QDate, Money> paymentsByDate(const Database &db, const QString &key)
{
    std::map<QDate, Money> paid;
    const bool invoice = key.startsWith(QStringLiteral("doc:"));
    const qint64 id = key.mid(key.indexOf(QLatin1Char(':')) + 1).toLongLong();
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT d.doc_date, SUM(s.amount_cents) FROM settlements s "
                       "JOIN documents d ON d.id = s.payment_doc_id WHERE s.%1 = ? AND d.status = ? AND %2 "
                       "GROUP BY d.doc_date")
            .arg(invoice ? QStringLiteral("invoice_doc_id") : QStringLiteral("open_item_id"),
                 reversal::notReversed(QStringLiteral("d.id"))),
        {id, docstatus::Posted});
    while (q.next())
        paid[fromIsoDate(q.value(0).toString())] += Money{q.value(1).toLongLong()};
    return paid;
}

// The interest in millionths of a cent from `from` to `to`, split where the rate or the unpaid base changes.
// The base of a day is the amount less the payments dated on or before that day.
qint64 interestMicros(const std::map<QDate, Decimal> &rates, const std::map<QDate, Money> &payments, Money amount,
                      const QDate &from, const QDate &to, qint32 basis)
{
    qint64 sum = 0;
    QDate cursor = from;
    while (cursor <= to) {
        QDate end = to;
        const auto nextRate = rates.upper_bound(cursor);
        if (nextRate != rates.end() && nextRate->first <= to)
            end = std::min(end, nextRate->first.addDays(-1));
        const auto nextPayment = payments.upper_bound(cursor);
        if (nextPayment != payments.end() && nextPayment->first <= to)
            end = std::min(end, nextPayment->first.addDays(-1));

        Money base = amount;
        for (auto p = payments.begin(); p != payments.end() && p->first <= cursor; ++p)
            base -= p->second;
        const auto rate = rates.upper_bound(cursor);
        if (rate != rates.begin() && base.cents > 0) {
            const qint64 days = cursor.daysTo(end) + 1;
            sum += mulDivRound(days * base.cents, std::prev(rate)->second.micros, qint64{basis} * 100);
        }
        cursor = end.addDays(1);
    }
    return sum;
}

// The days charged by interest notes that stand, one span a charge's days, with the sum charged on them, by their
// last day.
struct ChargedSpan {
    QDate from;
    QDate to;
    Money charged;
};

std::vector<ChargedSpan> chargedSpans(const Database &db, const QString &key)
{
    std::vector<ChargedSpan> spans;
    db.each(QStringLiteral("SELECT n.from_date, n.to_date, SUM(n.amount_cents) FROM interest_notes n "
                           "WHERE n.item_key = ? AND %1 GROUP BY n.from_date, n.to_date ORDER BY n.to_date, n.from_date")
                .arg(reversal::notReversed(QStringLiteral("n.document_id"))),
            {key}, [&](const SqlRow &q) {
                const QDate from = fromIsoDate(q.text(0));
                const QDate to = fromIsoDate(q.text(1));
                if (from.isValid() && to.isValid())
                    spans.push_back(ChargedSpan{from, to, Money{q.integer(2)}});
            });
    return spans;
}

// The date of the earliest posted payment on the item that a reversal took back; invalid when none did.
QDate reversedPaymentFrom(const Database &db, const QString &key)
{
    const bool invoice = key.startsWith(QStringLiteral("doc:"));
    const qint64 id = key.mid(key.indexOf(QLatin1Char(':')) + 1).toLongLong();
    return fromIsoDate(db.scalar(QStringLiteral("SELECT MIN(d.doc_date) FROM settlements s JOIN documents d ON d.id = "
                                                "s.payment_doc_id WHERE s.%1 = ? AND d.status = ? AND %2")
                                     .arg(invoice ? QStringLiteral("invoice_doc_id") : QStringLiteral("open_item_id"),
                                          reversal::reversed(QStringLiteral("d.id"))),
                                 {id, docstatus::Posted})
                           .toString());
}

} // namespace

QList<InterestLine> ReceivablesService::interest(const QDate &asOf, qint64 partnerId, QString *problem) const
{
    const std::map<QDate, Decimal> rates = lateRates(db);
    const qint32 basis = dayBasis(db, asOf);
    if (rates.empty() || basis <= 0) {
        if (problem)
            *problem = MissingParameters;
        return {};
    }

    // The items interest was charged on: a settled one may have been charged too much.
    QSet<QString> chargedKeys;
    db.each(QStringLiteral("SELECT DISTINCT item_key FROM interest_notes"), {},
            [&](const SqlRow &q) { chargedKeys.insert(q.text(0)); });
    QList<InterestLine> result;
    for (const OpenItem &item : SettlementService{db}.items(SettlementSide::Receivable, false)) {
        if (partnerId > 0 && item.partnerId != partnerId)
            continue;
        if (!item.dueDate.isValid() || item.dueDate >= asOf || item.reversed)
            continue;
        // Days not yet charged accrue only on an item left to pay; an overpaid item holds the partner's credit.
        const bool owing = item.unpaid();
        if (!owing && !chargedKeys.contains(item.key))
            continue;
        const std::vector<ChargedSpan> spans = chargedSpans(db, item.key);
        const std::map<QDate, Money> payments = paymentsByDate(db, item.key);
        const auto interestOf = [&](const QDate &from, const QDate &to, qint32 days) {
            return Money{roundedDivide(interestMicros(rates, payments, item.amount, from, to, days), 1'000'000)};
        };
        InterestLine line;
        line.from = item.dueDate.addDays(1);
        // Charged through the last day of a memorial order that stands; a reversed one charged nothing.
        if (!spans.empty() && line.from <= spans.back().to)
            line.from = spans.back().to.addDays(1);
        const QDate newFrom = owing ? line.from : QDate();
        // A payment keyed or reversed since changed what charged spans were worked out on: from the first span that
        // owes another sum now, each is charged again at what it owes less what was charged on it, which may give
        // back what was charged too much. An item in a currency is counted again only from a payment reversed
        // since, as its revaluations change its euro amount.
        const QDate countFrom = item.currency.isEmpty() ? QDate(1, 1, 1) : reversedPaymentFrom(db, item.key);
        bool recounted = false;
        for (const ChargedSpan &span : spans) {
            if (!countFrom.isValid() || span.to < countFrom || span.to > asOf)
                continue;
            // Each span at the day basis it was charged with.
            const qint32 spanBasis = dayBasis(db, span.to);
            const Money due = interestOf(span.from, span.to, spanBasis > 0 ? spanBasis : basis) - span.charged;
            if (due.cents == 0 && !recounted)
                continue;
            if (!recounted)
                line.from = span.from;
            recounted = true;
            if (due.cents != 0)
                line.parts.append(InterestPart{span.from, span.to, due});
            line.charged += span.charged;
        }
        if (line.parts.isEmpty() && (!newFrom.isValid() || newFrom > asOf))
            continue;

        line.key = item.key;
        line.reference = item.reference();
        line.partnerId = item.partnerId;
        line.partnerName = item.partnerName;
        line.to = asOf;
        line.days = static_cast<qint32>(line.from.daysTo(asOf) + 1);
        line.base = item.amount;
        for (auto p = payments.begin(); p != payments.end() && p->first <= asOf; ++p)
            line.base -= p->second;
        if (line.base.cents < 0)
            line.base = Money{};
        if (newFrom.isValid() && newFrom <= asOf)
            line.parts.append(InterestPart{newFrom, asOf, interestOf(newFrom, asOf, basis)});
        for (const InterestPart &part : std::as_const(line.parts))
            line.amount += part.amount;
        if (line.amount.cents != 0)
            result.append(line);
    }
    return result;
}

OpResult ReceivablesService::chargeInterest(qint64 partnerId, const QDate &asOf, const QString &incomeAccount,
                                            bool post) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::SalesEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (!accountExists(db, incomeAccount, AccountScope::Postable))
            return fail(QStringLiteral("Изберете сметка за прихода от лихви."));
        QString problem;
        const QList<InterestLine> lines = interest(asOf, partnerId, &problem);
        if (!problem.isEmpty())
            return fail(problem);
        if (lines.isEmpty())
            return fail(QStringLiteral("Няма просрочени вземания с неначислена лихва към %1.")
                            .arg(dateText(asOf)));

        QList<EntryLine> entries;
        for (const InterestLine &l : lines) {
            EntryLine e;
            const QString days = countOf(l.days, QStringLiteral("ден"), QStringLiteral("дни"));
            if (l.amount.cents > 0) {
                e.debit = QStringLiteral("411");
                e.credit = incomeAccount;
                e.amount = l.amount;
                e.note = QStringLiteral("Лихва за забава по %1 за %2 върху %3").arg(l.reference, days, l.base.toString());
                if (l.charged.cents != 0)
                    e.note += QStringLiteral(", без начислените досега %1").arg(l.charged.toString());
            } else {
                // Charged too much: what payments keyed or restored since leave owing is less.
                e.debit = incomeAccount;
                e.credit = QStringLiteral("411");
                e.amount = -l.amount;
                e.note = QStringLiteral("Начислена в повече лихва за забава по %1 за %2: начислени %3, дължими %4")
                             .arg(l.reference, days, l.charged.toString(), (l.charged + l.amount).toString());
            }
            e.partnerId = l.partnerId;
            entries.append(e);
        }
        DocumentInput input;
        input.typeCode = doctype::Memorial;
        input.date = asOf;
        input.partnerId = partnerId > 0 ? partnerId : 0;
        input.basis = QStringLiteral("Лихва за забава към %1 · %2")
                          .arg(dateText(asOf), lines.first().partnerName);

        DocumentService documents(db, user, PostingAccounts{});
        documents.guard = rights::entry::Sales;
        const OpResult saved = documents.saveLines(input, entries, post);
        if (!saved.ok())
            return saved;
        for (const InterestLine &l : lines) {
            for (const InterestPart &part : l.parts) {
                db.exec(QStringLiteral("INSERT INTO interest_notes (item_key, partner_id, from_date, to_date, "
                                       "base_cents, amount_cents, document_id) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                        {l.key, l.partnerId, isoDate(part.from), isoDate(part.to), l.base.cents, part.amount.cents,
                         saved.id});
            }
        }
        return saved;
    }, {Transaction::Begin::Immediate, QStringLiteral("Сумата е твърде голяма.")});
}

} // namespace tuvel
