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
#include "postingeffects.h"
#include "support.h"

#include <QSet>

#include <algorithm>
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

// The euro paid on the item by effective payments, by the day the money moved (a statement's movement), else by the
// payment's date. An item in a currency is settled on the day its currency is paid in full: what revaluations leave
// of its euro amount then goes with that day's payments, so no interest runs on it after.
std::map<QDate, Money> paymentsByDate(const Database &db, const OpenItem &item)
{
    std::map<QDate, Money> paid;
    const bool invoice = item.key.startsWith(QStringLiteral("doc:"));
    const qint64 id = item.key.mid(item.key.indexOf(QLatin1Char(':')) + 1).toLongLong();
    const bool inCurrency = !item.currency.isEmpty() && item.fxAmount.cents > 0;
    Money euro;
    Money fx;
    bool settled = false;
    db.each(QStringLiteral("SELECT COALESCE(s.paid_on, d.doc_date) AS day, SUM(s.amount_cents), "
                           "SUM(COALESCE(s.fx_amount_cents, 0)) FROM settlements s JOIN documents d ON d.id = "
                           "s.payment_doc_id WHERE s.%1 = ? AND d.status = ? AND %2 GROUP BY day ORDER BY day")
                .arg(invoice ? QStringLiteral("invoice_doc_id") : QStringLiteral("open_item_id"),
                     reversal::notReversed(QStringLiteral("d.id"))),
            {id, docstatus::Posted}, [&](const SqlRow &q) {
                Money &day = paid[fromIsoDate(q.text(0))];
                day += Money{q.integer(1)};
                if (!inCurrency || settled)
                    return;
                euro += Money{q.integer(1)};
                fx += Money{q.integer(2)};
                if (fx >= item.fxAmount) {
                    day += item.amount - euro;
                    settled = true;
                }
            });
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

// The days charged by interest notes that stand, one span a charge's days, with the sum charged on them, what of
// it is posted and whether the latest posted note on them gave back, by their last day.
struct ChargedSpan {
    QDate from;
    QDate to;
    Money charged;
    Money posted;
    bool givenBack = false;
};

std::vector<ChargedSpan> chargedSpans(const Database &db, const QString &key)
{
    std::vector<ChargedSpan> spans;
    db.each(QStringLiteral("SELECT n.from_date, n.to_date, SUM(n.amount_cents), SUM(CASE WHEN d.status = ?1 THEN "
                           "n.amount_cents ELSE 0 END), (SELECT m.amount_cents < 0 FROM interest_notes m JOIN "
                           "documents md ON md.id = m.document_id WHERE m.item_key = ?2 AND m.from_date = n.from_date "
                           "AND m.to_date = n.to_date AND md.status = ?1 AND %2 ORDER BY md.doc_date DESC, md.id "
                           "DESC, m.id DESC LIMIT 1) FROM interest_notes n JOIN documents d ON d.id = n.document_id "
                           "WHERE n.item_key = ?2 AND %1 GROUP BY n.from_date, n.to_date ORDER BY n.to_date, "
                           "n.from_date")
                .arg(reversal::notReversed(QStringLiteral("n.document_id")),
                     reversal::notReversed(QStringLiteral("md.id"))),
            {docstatus::Posted, key}, [&](const SqlRow &q) {
                const QDate from = fromIsoDate(q.text(0));
                const QDate to = fromIsoDate(q.text(1));
                if (from.isValid() && to.isValid())
                    spans.push_back(
                        ChargedSpan{from, to, Money{q.integer(2)}, Money{q.integer(3)}, q.integer(4) != 0});
            });
    return spans;
}

// The days from `first` through `asOf` that no span covers, those ahead of each span (none where its from is invalid).
std::vector<InterestPart> unchargedBefore(const std::vector<ChargedSpan> &spans, const QDate &first, const QDate &asOf)
{
    std::vector<InterestPart> days;
    QDate uncharged = first;
    for (const ChargedSpan &span : spans) {
        const QDate to = std::min(span.from.addDays(-1), asOf);
        days.push_back(uncharged <= to ? InterestPart{uncharged, to, {}} : InterestPart{});
        uncharged = std::max(uncharged, span.to.addDays(1));
    }
    return days;
}

// The last day any interest note of the item charged, whether or not its memorial order stands; invalid when none.
QDate lastChargedDay(const Database &db, const QString &key)
{
    return fromIsoDate(
        db.scalar(QStringLiteral("SELECT MAX(to_date) FROM interest_notes WHERE item_key = ?"), {key}).toString());
}

// What posted interest notes that stand hold on the item's span, by the income account their memorial order booked
// them to, the latest order first. A note names its account; one of an older file that names none takes that of the
// order's line of the item (its partner, naming the item, on the side of the note's sign), the one of the note's
// amount first; where none is found, of the order's first line on 411.
struct BookedCharge {
    QString account;
    Money amount;
};

QList<BookedCharge> bookedCharges(const Database &db, const QString &key, const QString &reference,
                                  const InterestPart &span)
{
    QList<BookedCharge> charges;
    // The order's lines of the item on the side of the note's sign.
    const QString itemLine = QStringLiteral(
        "(SELECT CASE WHEN e.debit_code = '411' THEN e.credit_code ELSE e.debit_code END FROM entries e WHERE "
        "e.document_id = n.document_id AND e.partner_id = n.partner_id AND (e.debit_code = '411') = "
        "(n.amount_cents > 0) AND (e.credit_code = '411') = (n.amount_cents < 0) AND instr(e.note, ?1) > 0%1 ORDER BY "
        "e.line_no LIMIT 1)");
    db.each(QStringLiteral("SELECT COALESCE(n.account, %2, %3, (SELECT CASE WHEN e.debit_code = '411' THEN "
                           "e.credit_code ELSE e.debit_code END FROM entries e WHERE e.document_id = n.document_id AND "
                           "(e.debit_code = '411') <> (e.credit_code = '411') ORDER BY e.line_no LIMIT 1)) AS booked, "
                           "SUM(n.amount_cents) FROM interest_notes n JOIN documents d ON d.id = n.document_id WHERE "
                           "n.item_key = ?2 AND n.from_date = ?3 AND n.to_date = ?4 AND d.status = ?5 AND %1 GROUP BY "
                           "booked ORDER BY MAX(n.document_id) DESC")
                .arg(reversal::notReversed(QStringLiteral("n.document_id")),
                     itemLine.arg(QStringLiteral(" AND e.amount_cents = abs(n.amount_cents)")), itemLine.arg(QString())),
            {QStringLiteral("по %1 за ").arg(reference), key, isoDate(span.from), isoDate(span.to), docstatus::Posted},
            [&](const SqlRow &q) {
                if (!q.text(0).isEmpty())
                    charges.append(BookedCharge{q.text(0), Money{q.integer(1)}});
            });
    return charges;
}

// The date of the earliest posted payment on the item that a reversal took back; invalid when none did.
QDate reversedPaymentFrom(const Database &db, const QString &key)
{
    const bool invoice = key.startsWith(QStringLiteral("doc:"));
    const qint64 id = key.mid(key.indexOf(QLatin1Char(':')) + 1).toLongLong();
    return fromIsoDate(db.scalar(QStringLiteral("SELECT MIN(COALESCE(s.paid_on, d.doc_date)) FROM settlements s JOIN "
                                                "documents d ON d.id = s.payment_doc_id WHERE s.%1 = ? AND "
                                                "d.status = ? AND %2")
                                     .arg(invoice ? QStringLiteral("invoice_doc_id") : QStringLiteral("open_item_id"),
                                          reversal::reversed(QStringLiteral("d.id"))),
                                 {id, docstatus::Posted})
                           .toString());
}

// The storno of a memorial order of interest while a later one that stands gave back some of what it charged on its
// days: the give-back would stay, taking back interest that nothing charges any more. Likewise of one that gave back
// on an item in a currency while a later one charged those days again: such an item gives nothing back, so the days
// would stay charged twice.
QString interestReversal(const PostingContext &context, const Document &source)
{
    if (source.typeCode != doctype::Memorial)
        return {};
    const Database &db = context.database;
    QSqlQuery q = db.exec(QStringLiteral("SELECT g.document_id, c.item_key, d.type_code, COALESCE(d.number, ''), "
                                         "c.amount_cents > 0 FROM interest_notes c JOIN interest_notes g ON g.item_key "
                                         "= c.item_key AND g.document_id > c.document_id AND (g.amount_cents < 0) = "
                                         "(c.amount_cents > 0) AND g.amount_cents <> 0 AND g.from_date <= c.to_date "
                                         "AND g.to_date >= c.from_date JOIN documents d ON d.id = g.document_id WHERE "
                                         "c.document_id = ? AND c.amount_cents <> 0 AND ")
                              + reversal::notReversed(QStringLiteral("d.id"))
                              + QStringLiteral(" ORDER BY g.document_id DESC"),
                          {source.id});
    while (q.next()) {
        const bool charge = q.value(4).toBool();
        const std::optional<OpenItem> item = SettlementService{db}.item(q.value(1).toString());
        if (!charge && (!item || item->currency.isEmpty()))
            continue;
        const QString reference = item ? item->reference() : q.value(1).toString();
        Document later;
        later.typeCode = q.value(2).toString();
        later.number = q.value(3).toString();
        if (!charge && later.number.isEmpty())
            return QStringLiteral("Черновата %1 начислява отново лихвата за забава по %2 за дните, върнати с %3. "
                                  "Изтрийте първо черновата, после сторнирайте %3.")
                .arg(later.reference(), reference, source.reference());
        if (!charge)
            return QStringLiteral("%1 начисли отново лихвата за забава по %2 за дните, върнати с %3. Сторнирайте "
                                  "първо %1, после %3.")
                .arg(later.reference(), reference, source.reference());
        if (later.number.isEmpty())
            return QStringLiteral("Черновата %1 връща начислената в повече лихва за забава по %2 за дните, начислени с "
                                  "%3. Изтрийте първо черновата, после сторнирайте %3.")
                .arg(later.reference(), reference, source.reference());
        return QStringLiteral("%1 върна начислената в повече лихва за забава по %2 за дните, начислени с %3. "
                              "Сторнирайте първо %1, после %3.")
            .arg(later.reference(), reference, source.reference());
    }
    return {};
}

// A stored draft of interest saved again. Each line its notes were booked on (the item's partner, 411 on the side of
// their sign, their income account and their sum) keeps its partner, side and sum, and the notes take the income
// account it names now, which a give-back of their days goes off. A line changed otherwise is refused: its notes
// would count days as charged by what it no longer books. A line deleted and typed in again keeps them; one typed in
// again beside the line that keeps them, or naming an item the draft does not charge, is refused: no notes would
// count what it books. A line left out takes its notes with it, so its days stay uncharged for a later run.
QString interestRewrite(const PostingContext &context, const Document &draft, const QList<int> &lineSources)
{
    const Database &db = context.database;
    struct Booked {
        QString key;
        qint64 partnerId = 0;
        QString account; // none in notes of an older file
        Money amount;
        QList<qint64> notes;
    };
    std::vector<Booked> booked;
    db.each(QStringLiteral("SELECT item_key, partner_id, account, SUM(amount_cents), group_concat(id) FROM "
                           "interest_notes WHERE document_id = ? GROUP BY item_key, partner_id, account HAVING "
                           "SUM(amount_cents) <> 0 ORDER BY MIN(id)"),
            {draft.id}, [&](const SqlRow &q) {
                Booked b{q.text(0), q.integer(1), q.text(2), Money{q.integer(3)}, {}};
                for (const QString &id : q.text(4).split(QLatin1Char(',')))
                    b.notes.append(id.toLongLong());
                booked.push_back(std::move(b));
            });
    if (booked.empty())
        return {};
    struct StoredLine {
        qint32 lineNo = 0;
        QString debit;
        QString credit;
        qint64 cents = 0;
        qint64 partnerId = 0;
        QString note;
        bool taken = false;
    };
    std::vector<StoredLine> stored;
    db.each(QStringLiteral("SELECT line_no, debit_code, credit_code, amount_cents, COALESCE(partner_id, 0), note FROM "
                           "entries WHERE document_id = ? ORDER BY line_no"),
            {draft.id}, [&](const SqlRow &q) {
                stored.push_back(StoredLine{static_cast<qint32>(q.integer(0)), q.text(1), q.text(2), q.integer(3),
                                            q.integer(4), q.text(5)});
            });
    const QString receivable = QStringLiteral("411");
    const SettlementService settlements{db};
    // The notes of a stored line, and the line of the save that stands for it (0: left out).
    struct Kept {
        const Booked *booked = nullptr;
        const StoredLine *line = nullptr;
        QString reference;
        QString named; // how a line's text names the item
        bool charge = false;
        qint64 cents = 0;
        qint32 now = 0;
    };
    std::vector<Kept> kept;
    // The items with notes on this draft, also those no stored line books as their notes sum (in an older file the
    // notes name no account: a charge and a give-back of one item are one sum there).
    QSet<QString> charged;
    for (const Booked &b : booked) {
        const bool charge = b.amount.cents > 0;
        const qint64 cents = charge ? b.amount.cents : -b.amount.cents;
        const std::optional<OpenItem> item = settlements.item(b.key);
        const QString reference = item ? item->reference() : b.key;
        charged.insert(reference);
        // The line of the notes, the one naming the item first.
        const QString named = QStringLiteral("по %1 за ").arg(reference);
        StoredLine *line = nullptr;
        for (StoredLine &s : stored) {
            const QString &other = charge ? s.credit : s.debit;
            if (s.taken || s.partnerId != b.partnerId || s.cents != cents || (charge ? s.debit : s.credit) != receivable
                || other == receivable || (!b.account.isEmpty() && other != b.account))
                continue;
            if (!line || (!line->note.contains(named) && s.note.contains(named)))
                line = &s;
        }
        if (!line)
            continue;
        line->taken = true;
        kept.push_back(Kept{&b, line, reference, named, charge, cents, 0});
    }
    const auto partnerOf = [&](const EntryLine &e) { return e.partnerId >= 1 ? e.partnerId : draft.partnerId; };
    const auto onSide = [&](const Kept &k, const EntryLine &e) {
        return (k.charge ? e.debit : e.credit) == receivable && (k.charge ? e.credit : e.debit) != receivable;
    };
    // A save naming the stored lines keeps the notes of each line it names on that line.
    const bool sourced = !lineSources.isEmpty();
    if (sourced) {
        for (Kept &k : kept)
            k.now = followedLine(lineSources, k.line->lineNo);
    }
    // The item of the line's partner its text names, the draft's or another (none: empty).
    std::optional<QList<OpenItem>> items;
    const auto namedItem = [&](const EntryLine &e) {
        for (const Kept &k : kept) {
            if (e.note.contains(k.named))
                return k.reference;
        }
        if (!e.note.contains(QStringLiteral("по ")))
            return QString();
        if (!items)
            items = settlements.items(SettlementSide::Receivable, false);
        for (const OpenItem &item : std::as_const(*items)) {
            if (item.partnerId == partnerOf(e) && e.note.contains(QStringLiteral("по %1 за ").arg(item.reference())))
                return item.reference();
        }
        return QString();
    };
    // The notes of a stored line not named go to a line without a stored one, typed in again in its place: a line
    // whose text names an item is that item's, the one booking it as stored first, and is refused if it books
    // otherwise; one naming an item the draft does not charge takes none. A line naming none is known by its
    // partner, side of 411 and sum, the one with the stored text first. Saved without any stored line named, one on
    // its side for its partner, or on its side in its place, is the line changed. With none the line was left out.
    std::vector<bool> claimed(static_cast<std::size_t>(draft.lines.size()), false);
    std::vector<bool> naming(static_cast<std::size_t>(draft.lines.size()), false);
    for (qsizetype i = 0; i < draft.lines.size(); ++i) {
        claimed[static_cast<std::size_t>(i)] = sourced && lineSources.value(i) != 0;
        naming[static_cast<std::size_t>(i)] = !namedItem(draft.lines.at(i)).isEmpty();
    }
    const auto claim = [&](const auto &fits) {
        for (Kept &k : kept) {
            for (qsizetype i = 0; k.now == 0 && i < draft.lines.size(); ++i) {
                if (claimed[static_cast<std::size_t>(i)] || !fits(k, draft.lines.at(i), i))
                    continue;
                claimed[static_cast<std::size_t>(i)] = true;
                k.now = static_cast<qint32>(i + 1);
            }
        }
    };
    const auto books = [&](const Kept &k, const EntryLine &e) {
        return onSide(k, e) && partnerOf(e) == k.booked->partnerId && e.amount.cents == k.cents;
    };
    const auto names = [&](const Kept &k, const EntryLine &e) { return e.note.contains(k.named); };
    const auto bare = [&](qsizetype i) { return !naming[static_cast<std::size_t>(i)]; };
    claim([&](const Kept &k, const EntryLine &e, qsizetype) {
        return names(k, e) && books(k, e) && e.note == k.line->note;
    });
    claim([&](const Kept &k, const EntryLine &e, qsizetype) { return names(k, e) && books(k, e); });
    claim([&](const Kept &k, const EntryLine &e, qsizetype) { return names(k, e); });
    claim([&](const Kept &k, const EntryLine &e, qsizetype i) {
        return bare(i) && books(k, e) && e.note == k.line->note;
    });
    claim([&](const Kept &k, const EntryLine &e, qsizetype i) { return bare(i) && books(k, e); });
    if (!sourced) {
        claim([&](const Kept &k, const EntryLine &e, qsizetype i) {
            return bare(i) && onSide(k, e) && partnerOf(e) == k.booked->partnerId;
        });
        claim([&](const Kept &k, const EntryLine &e, qsizetype i) {
            return bare(i) && i + 1 == k.line->lineNo && (k.charge ? e.debit : e.credit) == receivable;
        });
    }
    std::vector<std::pair<const Booked *, QString>> accounts;
    QList<qint64> dropped;
    for (const Kept &k : kept) {
        if (k.now < 1 || k.now > draft.lines.size()) {
            dropped.append(k.booked->notes);
            continue;
        }
        const EntryLine &e = draft.lines.at(k.now - 1);
        if (partnerOf(e) != k.booked->partnerId || e.amount.cents != k.cents
            || (k.charge ? e.debit : e.credit) != receivable)
            return QStringLiteral("Ред %1 е лихвата за забава по %2: на него може да се смени само сметката на "
                                  "прихода. За друга сума или друг партньор изтрийте черновата и начислете лихвата "
                                  "отново.")
                .arg(k.now)
                .arg(QStringLiteral("%1 (%2)").arg(k.reference, Money{k.cents}.toString()));
        accounts.emplace_back(k.booked, k.charge ? e.credit : e.debit);
    }
    // A line on 411 that carries no notes and names an item, or books an item's partner, side and sum while the
    // item's line is kept, would book interest the notes do not count: a later run would charge its days again.
    // Only a stored line without notes, saved as it was, stays.
    for (qsizetype i = 0; i < draft.lines.size(); ++i) {
        const EntryLine &e = draft.lines.at(i);
        const qint32 no = static_cast<qint32>(i + 1);
        if ((e.debit == receivable) == (e.credit == receivable) || e.amount.cents == 0
            || std::any_of(kept.cbegin(), kept.cend(), [&](const Kept &k) { return k.now == no; })
            || std::any_of(stored.cbegin(), stored.cend(), [&](const StoredLine &s) {
                   return !s.taken && s.note == e.note && s.debit == e.debit && s.credit == e.credit
                       && s.cents == e.amount.cents && (s.partnerId >= 1 ? s.partnerId : draft.partnerId) == partnerOf(e);
               }))
            continue;
        for (const Kept &k : kept) {
            if (k.now >= 1 && (names(k, e) || (!naming[static_cast<std::size_t>(i)] && books(k, e))))
                return QStringLiteral("Ред %1 начислява отново лихвата за забава по %2, която е на ред %3. Изтрийте "
                                      "единия от двата реда.")
                    .arg(no)
                    .arg(QStringLiteral("%1 (%2)").arg(k.reference, Money{k.cents}.toString()))
                    .arg(k.now);
        }
        // An item with notes that no stored line books as their sum (an older file's) keeps its stored lines,
        // changed in text or account: a line of another partner, side or sum names it anew.
        const bool restated = std::any_of(stored.cbegin(), stored.cend(), [&](const StoredLine &s) {
            return !s.taken && s.cents == e.amount.cents && (s.debit == receivable) == (e.debit == receivable)
                && (s.partnerId >= 1 ? s.partnerId : draft.partnerId) == partnerOf(e)
                && (!sourced || followedLine(lineSources, s.lineNo) == no);
        });
        if (naming[static_cast<std::size_t>(i)] && !(restated && charged.contains(namedItem(e))))
            return QStringLiteral("Ред %1 е лихва за забава по %2, която тази чернова не начислява. Изтрийте реда и "
                                  "начислете лихвата по %2 с изчислението на лихвите.")
                .arg(no)
                .arg(namedItem(e));
    }
    for (const auto &[b, account] : accounts) {
        if (account == b->account)
            continue;
        for (const qint64 id : b->notes)
            db.exec(QStringLiteral("UPDATE interest_notes SET account = ? WHERE id = ?"), {account, id});
    }
    for (const qint64 id : dropped)
        db.exec(QStringLiteral("DELETE FROM interest_notes WHERE id = ?"), {id});
    return {};
}

} // namespace

extern const PostingEffect interestEffect;
const PostingEffect interestEffect{.rewrite = &interestRewrite, .reversalCheck = &interestReversal};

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
        if (!item.dueDate.isValid() || item.dueDate >= asOf)
            continue;
        // Days not yet charged accrue only on an item left to pay; an overpaid item holds the partner's credit. An
        // item in a currency that stands is counted again only upwards, from a payment reversed since or from days
        // given back while a reversal that no longer stands took it back, as its revaluations change its euro
        // amount; one a reversal took back owes nothing in any currency, as neither does one credited whole after a
        // payment (the paid sum is left as the partner's credit).
        const bool owing = item.unpaid();
        const bool takenBack = item.reversed || item.creditedWhole;
        const bool inCurrency = !item.currency.isEmpty() && !takenBack;
        if (!owing && !chargedKeys.contains(item.key))
            continue;
        const std::vector<ChargedSpan> spans = chargedSpans(db, item.key);
        const bool givenBack =
            std::any_of(spans.begin(), spans.end(), [](const ChargedSpan &span) { return span.givenBack; });
        const std::map<QDate, Money> payments = takenBack ? std::map<QDate, Money>{} : paymentsByDate(db, item);
        const Money amount = takenBack ? Money{} : item.amount;
        const auto interestOf = [&](const ChargedSpan &span) {
            // Each span at the day basis it was charged with.
            const qint32 spanBasis = dayBasis(db, span.to);
            return Money{roundedDivide(interestMicros(rates, payments, amount, span.from, span.to,
                                                      spanBasis > 0 ? spanBasis : basis),
                                       1'000'000)};
        };
        InterestLine line;
        line.from = item.dueDate.addDays(1);
        // Charged through the last day of a memorial order that stands; a reversed one charged nothing.
        if (!spans.empty() && line.from <= spans.back().to)
            line.from = spans.back().to.addDays(1);
        // New days run to the date on an item left to pay; on one paid since, only over the days charges that no
        // longer stand had charged, as they were owed while it was open.
        const QDate newTo = owing ? asOf : std::min(asOf, lastChargedDay(db, item.key));
        const QDate newFrom = newTo.isValid() && line.from <= newTo ? line.from : QDate();
        // A paid item in a currency is counted again only where it was given back or left uncharged.
        const bool recounts = owing || givenBack;
        // Days between charges that stand, left by one reversed since, owe again what they owe: on an item in a
        // currency, on its euro amount as new days do.
        const std::vector<InterestPart> uncharged = unchargedBefore(spans, item.dueDate.addDays(1), asOf);
        std::vector<InterestPart> gaps;
        for (const InterestPart &days : uncharged) {
            if (!inCurrency || !days.from.isValid())
                continue;
            const Money owed = interestOf(ChargedSpan{days.from, days.to, {}, {}});
            if (owed.cents != 0)
                gaps.push_back(InterestPart{days.from, days.to, owed});
        }
        if (inCurrency && !recounts && !newFrom.isValid() && gaps.empty())
            continue;
        // The spans from this one on are charged again whole; whether the line charges again days between charges that
        // stand.
        std::size_t recountedFrom = spans.size();
        bool regapped = !gaps.empty();
        if (inCurrency) {
            // A payment reversed since took back what charged spans were worked out on, and a reversal of the item
            // gave back what spans last given back owe again now that it no longer stands: from the first of them
            // that owes more now, the spans are charged again at what they owe less what was charged on them.
            const QDate reversedFrom = reversedPaymentFrom(db, item.key);
            if (recounts && (reversedFrom.isValid() || givenBack)) {
                std::vector<Money> due;
                for (const ChargedSpan &span : spans)
                    due.push_back(interestOf(span) - span.charged);
                for (std::size_t first = 0; first < spans.size(); ++first) {
                    Money owed;
                    for (std::size_t i = first; i < spans.size(); ++i)
                        owed += due[i];
                    const bool changed =
                        spans[first].givenBack || (reversedFrom.isValid() && spans[first].to >= reversedFrom);
                    if (!changed || due[first].cents <= 0 || owed.cents <= 0)
                        continue;
                    for (std::size_t i = first; i < spans.size(); ++i) {
                        if (due[i].cents != 0)
                            line.parts.append(InterestPart{spans[i].from, spans[i].to, due[i]});
                        line.charged += spans[i].charged;
                    }
                    line.from = spans[first].from;
                    recountedFrom = first;
                    break;
                }
            }
            if (!gaps.empty()) {
                line.from = std::min(line.from, gaps.front().from);
                for (const InterestPart &gap : gaps)
                    line.parts.append(gap);
                std::sort(line.parts.begin(), line.parts.end(),
                          [](const InterestPart &a, const InterestPart &b) { return a.from < b.from; });
            }
            if (line.from > asOf || (line.parts.isEmpty() && !newFrom.isValid()))
                continue;
        } else {
            // A payment keyed or reversed since, or a reversal of the item, changed what charged spans were worked
            // out on: from the first span that owes another sum now, each is charged again at what it owes less what
            // was charged on it, which may give back what was charged too much. A draft's charge counts as charged,
            // but only what is posted is given back. Days between charges that stand, left by one reversed since,
            // are charged again at what they owe.
            bool recounted = false;
            for (std::size_t i = 0; i < spans.size(); ++i) {
                const ChargedSpan &span = spans[i];
                const InterestPart &days = uncharged[i];
                if (days.from.isValid()) {
                    const Money owed = interestOf(ChargedSpan{days.from, days.to, {}, {}});
                    if (owed.cents != 0) {
                        if (!recounted) {
                            line.from = days.from;
                            recountedFrom = i;
                        }
                        recounted = true;
                        regapped = true;
                        line.parts.append(InterestPart{days.from, days.to, owed});
                    }
                }
                if (span.to > asOf)
                    continue;
                Money due = interestOf(span) - span.charged;
                if (due.cents < 0)
                    due.cents = std::max(due.cents, -std::max<qint64>(span.posted.cents, 0));
                if (due.cents == 0 && !recounted)
                    continue;
                if (!recounted) {
                    line.from = span.from;
                    recountedFrom = i;
                }
                recounted = true;
                if (due.cents != 0)
                    line.parts.append(InterestPart{span.from, span.to, due});
                line.charged += span.charged;
            }
            if (line.parts.isEmpty() && !newFrom.isValid())
                continue;
        }

        line.key = item.key;
        line.reference = item.reference();
        line.partnerId = item.partnerId;
        line.partnerName = item.partnerName;
        line.to = asOf;
        line.days = static_cast<qint32>(line.from.daysTo(asOf) + 1);
        line.base = amount;
        for (auto p = payments.begin(); p != payments.end() && p->first <= asOf; ++p)
            line.base -= p->second;
        if (line.base.cents < 0)
            line.base = Money{};
        // Whether charged spans are charged again: a paid item's line then reads their days, as one of new days does.
        const bool recharged = recountedFrom < spans.size();
        if (!owing && (newFrom.isValid() || regapped || recharged)) {
            // A paid item owes the days up to the one it was paid in full, on what was unpaid when they began.
            Money unpaid = amount;
            Money before = amount;
            for (auto p = payments.begin(); p != payments.end(); ++p) {
                if (p->first < line.from)
                    before -= p->second;
                unpaid -= p->second;
                if (unpaid.cents <= 0) {
                    line.to = std::max(line.from, std::min(newTo, p->first.addDays(-1)));
                    break;
                }
            }
            line.to = std::min(line.to, newTo);
            line.days = static_cast<qint32>(line.from.daysTo(line.to) + 1);
            line.base = before.cents > 0 ? before : Money{};
        }
        if (regapped || (!owing && recharged)) {
            // Charges that stand on the line's days count as charged, as those charged again do, and the line of a
            // paid item runs to their end.
            for (std::size_t i = 0; i < spans.size(); ++i) {
                if (spans[i].to > asOf)
                    continue;
                if (i < recountedFrom) {
                    if (spans[i].from < line.from || spans[i].from > line.to)
                        continue;
                    line.charged += spans[i].charged;
                }
                line.to = std::max(line.to, spans[i].to);
            }
            line.days = static_cast<qint32>(line.from.daysTo(line.to) + 1);
        }
        if (newFrom.isValid())
            line.parts.append(InterestPart{newFrom, newTo, interestOf(ChargedSpan{newFrom, newTo, {}, {}})});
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
        // The notes of each line's parts, one an account a part was booked to.
        struct Note {
            InterestPart part;
            QString account;
        };
        QList<QList<Note>> notes;
        for (const InterestLine &l : lines) {
            QList<Note> &lineNotes = notes.emplace_back();
            // Charged now on the run's account; given back off the accounts the charges of its days were booked to.
            QList<BookedCharge> byAccount{BookedCharge{incomeAccount, {}}};
            const auto add = [&](const QString &account, Money amount) {
                for (BookedCharge &booked : byAccount) {
                    if (booked.account == account) {
                        booked.amount += amount;
                        return;
                    }
                }
                byAccount.append(BookedCharge{account, amount});
            };
            for (const InterestPart &part : l.parts) {
                Money left = part.amount;
                if (left.cents < 0) {
                    for (const BookedCharge &booked : bookedCharges(db, l.key, l.reference, part)) {
                        const qint64 taken = std::min(-left.cents, booked.amount.cents);
                        if (taken > 0) {
                            add(booked.account, Money{-taken});
                            lineNotes.append(Note{InterestPart{part.from, part.to, Money{-taken}}, booked.account});
                            left.cents += taken;
                        }
                    }
                }
                add(incomeAccount, left);
                if (left.cents != 0 || part.amount.cents == 0)
                    lineNotes.append(Note{InterestPart{part.from, part.to, left}, incomeAccount});
            }
            const QString days = countOf(l.days, QStringLiteral("ден"), QStringLiteral("дни"));
            for (const BookedCharge &booked : std::as_const(byAccount)) {
                if (booked.amount.cents == 0)
                    continue;
                EntryLine e;
                if (booked.amount.cents > 0) {
                    e.debit = QStringLiteral("411");
                    e.credit = booked.account;
                    e.amount = booked.amount;
                    e.note = QStringLiteral("Лихва за забава по %1 за %2 върху %3")
                                 .arg(l.reference, days, l.base.toString());
                    if (l.charged.cents != 0)
                        e.note += QStringLiteral(", без начислените досега %1").arg(l.charged.toString());
                } else {
                    // Charged too much: what payments keyed or restored since, or a reversal, leave owing is less.
                    e.debit = booked.account;
                    e.credit = QStringLiteral("411");
                    e.amount = -booked.amount;
                    e.note = QStringLiteral("Начислена в повече лихва за забава по %1 за %2: начислени %3, дължими %4")
                                 .arg(l.reference, days, l.charged.toString(), (l.charged + l.amount).toString());
                }
                e.partnerId = l.partnerId;
                entries.append(e);
            }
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
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const InterestLine &l = lines[i];
            for (const Note &note : std::as_const(notes[i])) {
                db.exec(QStringLiteral("INSERT INTO interest_notes (item_key, partner_id, from_date, to_date, "
                                       "base_cents, amount_cents, document_id, account) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                        {l.key, l.partnerId, isoDate(note.part.from), isoDate(note.part.to), l.base.cents,
                         note.part.amount.cents, saved.id, note.account});
            }
        }
        return saved;
    }, {Transaction::Begin::Immediate, QStringLiteral("Сумата е твърде голяма.")});
}

} // namespace tuvel
