// The anomalies among the documents of a range: equal numbers of one supplier, equal totals of one partner within
// a week, totals far above the partner's usual one, dates after today and postings long after the date.

#include "services/assistant.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/plural.h"
#include "core/sqltext.h"
#include "core/statementcache.h"
#include "services/settlementsql.h"
#include "services/support.h"

#include <QHash>
#include <QSet>

#include <utility>

#include <algorithm>

namespace tuvel {

namespace {

// The total of a document aliased d: its VAT base and VAT, else the sum of its journal lines.
const QString DocTotal = QStringLiteral(
    "COALESCE(d.vat_base_cents + COALESCE(d.vat_amount_cents, 0), (SELECT COALESCE(SUM(e.amount_cents), 0) FROM "
    "entries e WHERE e.document_id = d.id))");

// A note's total, over the note aliased c.
const QString NoteTotal = QStringLiteral("COALESCE(c.vat_base_cents, 0) + COALESCE(c.vat_amount_cents, 0)");

// The row `alias` is a debit note its invoice counts, issued or received (and the protocol of a supplier's debit
// note to a protocol): posted and standing; the constants written in.
QString countedDebitNote(const QString &alias)
{
    return withLiterals(settlementsql::debitNoteIn(alias) + QStringLiteral(" AND %1.status = ? AND ").arg(alias)
                            + reversal::notReversed(alias + QStringLiteral(".id")),
                        {docstatus::Posted});
}

// The debit notes of the invoice d that count, as NoteTotal.
QString debitNotes()
{
    return QStringLiteral("COALESCE((SELECT SUM(%1) FROM documents c WHERE c.related_doc_id = d.id AND %2), 0)")
        .arg(NoteTotal, countedDebitNote(QStringLiteral("c")));
}

// The invoice d judged as it stands: its total with the credit and debit notes that stand, and live while a storno,
// a credit note of the whole or notes that take its whole total back do not reverse it. Drafts count as written.
QString netTotal()
{
    return QLatin1Char('(') + DocTotal + QStringLiteral(" + ") + settlementsql::creditNotesOf(NoteTotal)
        + QStringLiteral(" + ") + debitNotes() + QLatin1Char(')');
}
QString standing()
{
    return NotReversed + QStringLiteral(" AND NOT (") + DocTotal + QStringLiteral(" > 0 AND ") + netTotal()
        + QStringLiteral(" <= 0)");
}

// A fragment written against the alias d, for another alias.
QString onAlias(QString fragment, const QString &alias)
{
    return fragment.replace(QStringLiteral("d."), alias + QLatin1Char('.'));
}

// A document number without case, blanks, hyphens, slashes and leading zeros.
QString normalised(const QString &alias)
{
    return QStringLiteral("ltrim(replace(replace(replace(upper(%1.number), ' ', ''), '-', ''), '/', ''), '0')")
        .arg(alias);
}

// Admits a finding once: a reviewed key and a key already found in this run are dropped.
struct Findings {
    QSet<QString> seen;
    QList<Anomaly> list;

    void add(Anomaly a)
    {
        const QString key = a.kind + QLatin1Char(':') + a.ref;
        if (seen.contains(key))
            return;
        seen.insert(key);
        a.title = AnomalyService::kindTitle(a.kind);
        list.append(std::move(a));
    }
};

// What a review remembers of the documents of a finding ("17-42" or "42"): when any of them changes, the
// finding is shown again.
QString reviewedData(const Database &db, const QString &ref)
{
    QStringList parts;
    for (const QString &id : ref.split(QLatin1Char('-'))) {
        db.each(QStringLiteral("SELECT d.id, d.doc_date, COALESCE(d.number, ''), COALESCE(d.partner_id, 0), d.kind, "
                               "d.status, COALESCE(d.posted_at, ''), %1 FROM documents d WHERE d.id = ?")
                    .arg(DocTotal),
                {id.toLongLong()}, [&](const SqlRow &r) {
                    QStringList f;
                    for (int i = 0; i < 8; ++i)
                        f << r.text(i);
                    parts << f.join(QLatin1Char('|'));
                });
    }
    return parts.join(QLatin1Char(';'));
}

} // namespace

QString AnomalyService::kindTitle(const QString &kind)
{
    if (kind == QLatin1String("duplicate"))
        return QStringLiteral("Дубликат");
    if (kind == QLatin1String("similar"))
        return QStringLiteral("Вероятен дубликат");
    if (kind == QLatin1String("amount"))
        return QStringLiteral("Необичайна сума");
    if (kind == QLatin1String("future"))
        return QStringLiteral("Бъдеща дата");
    if (kind == QLatin1String("late"))
        return QStringLiteral("Късно осчетоводяване");
    return kind;
}

QList<Anomaly> AnomalyService::find(const QDate &from, const QDate &to, const QDate &today) const
{
    Findings found;
    // A review holds while the documents it saw are as they were.
    db_.each(QStringLiteral("SELECT kind, ref, data FROM anomaly_ack"), {}, [&](const SqlRow &r) {
        const QString data = r.text(2);
        if (data.isEmpty() || data == reviewedData(db_, r.text(1)))
            found.seen.insert(r.text(0) + QLatin1Char(':') + r.text(1));
    });
    const QVariantList range{isoDate(from), isoDate(to)};
    const QVariantList purchases = docKindKeys(&DocumentKind::isPurchase);
    const QVariantList invoices = docKindKeys(&DocumentKind::isInvoice);
    const QString purchasesIn = kindsIn(QStringLiteral("d.kind"), purchases);
    const QString invoicesIn = kindsIn(QStringLiteral("d.kind"), invoices);
    const QString totalD = netTotal();
    const QString liveD = standing();
    const QString liveO = onAlias(liveD, QStringLiteral("o"));
    const QString totalO = onAlias(totalD, QStringLiteral("o"));

    // Same number of one supplier: the purchases that are no reversal and not reversed, grouped by supplier and
    // normalised number, each paired with the earlier ones of its group. A note of lines reverses none, even one
    // that takes the whole total back: the supplier issues a number once.
    struct Purchase {
        qint64 id;
        QDate date;
    };
    QHash<QString, QList<Purchase>> groups;
    struct Candidate {
        qint64 id;
        QString group;
        QString label;
        QDate date;
        qint64 total;
        QString partner;
    };
    QList<Candidate> numbered;
    db_.each(QStringLiteral("SELECT d.id, d.partner_id, %1, d.type_code, d.number, d.doc_date, %2, COALESCE(p.name, "
                            "''), d.doc_date BETWEEN ? AND ? FROM documents d LEFT JOIN partners p ON p.id = "
                            "d.partner_id WHERE %4 AND d.partner_id IS NOT NULL AND %3 ORDER BY "
                            "d.doc_date, d.id")
                 .arg(normalised(QStringLiteral("d")), totalD, NotReversed, purchasesIn),
             range + purchases, [&](const SqlRow &r) {
                 if (r.isNull(2))
                     return;
                 const QString group = QString::number(r.integer(1)) + QLatin1Char('\n') + r.text(2);
                 const qint64 id = r.integer(0);
                 groups[group].append({id, fromIsoDate(r.text(5))});
                 if (r.integer(8) != 0 && !r.text(4).isEmpty())
                     numbered.append({id, group, QStringLiteral("%1 %2").arg(r.text(3), r.text(4)),
                                      fromIsoDate(r.text(5)), r.integer(6), r.text(7)});
             });
    for (auto &group : groups)
        std::sort(group.begin(), group.end(), [](const Purchase &x, const Purchase &y) { return x.id < y.id; });
    for (const Candidate &c : numbered) {
        for (const Purchase &o : std::as_const(groups[c.group])) {
            if (o.id >= c.id)
                break;
            Anomaly a;
            a.kind = QStringLiteral("duplicate");
            a.documentId = c.id;
            a.ref = QStringLiteral("%1-%2").arg(o.id).arg(c.id);
            a.label = c.label;
            a.date = c.date;
            a.amount = Money{c.total};
            a.duplicate = true;
            a.text = QStringLiteral("%1: същият номер вече е въведен с дата %2").arg(c.partner, dateText(o.date));
            found.add(a);
        }
    }

    // Same total of one partner within a week; a note is not paired with its own invoice.
    db_.each(QStringLiteral("SELECT d.id, o.id, d.type_code, COALESCE(d.number, ''), d.doc_date, %1 AS total, "
                            "COALESCE(p.name, ''), o.type_code, COALESCE(o.number, ''), o.doc_date FROM documents d "
                            "JOIN documents o ON o.partner_id = d.partner_id AND o.kind = d.kind AND o.id < d.id AND "
                            "d.related_doc_id IS NOT o.id AND "
                            "COALESCE(o.number, '') <> COALESCE(d.number, '') AND %2 AND o.doc_date BETWEEN "
                            "date(d.doc_date, '-7 days') AND date(d.doc_date, '+7 days') LEFT JOIN partners p ON p.id = d.partner_id WHERE %5 "
                            "AND d.partner_id IS NOT NULL AND %3 AND d.doc_date BETWEEN ? AND ? "
                            "AND %1 > 0 AND %4 = %1 ORDER BY d.doc_date, d.id, o.id")
                 .arg(totalD, liveO, liveD, totalO, invoicesIn),
             invoices + range, [&](const SqlRow &r) {
                 Anomaly a;
                 a.kind = QStringLiteral("similar");
                 a.documentId = r.integer(0);
                 a.ref = QStringLiteral("%1-%2").arg(r.integer(1)).arg(r.integer(0));
                 a.label = QStringLiteral("%1 %2").arg(r.text(2), r.text(3));
                 a.date = fromIsoDate(r.text(4));
                 a.amount = Money{r.integer(5)};
                 a.text = QStringLiteral("%1: същата сума като %2 %3 от %4")
                              .arg(r.text(6), r.text(7), r.text(8), dateText(fromIsoDate(r.text(9))));
                 found.add(a);
             });

    // A total far above the partner's usual one.
    struct Judged {
        qint64 id;
        QString label;
        QString partner;
        QString kind;
        QDate date;
        qint64 total;
        qint64 partnerId;
    };
    QList<Judged> candidates;
    // A debit note counts inside its invoice, never as a candidate or a total of its own.
    const QString ownTotalD =
        QStringLiteral("NOT (d.related_doc_id IS NOT NULL AND %1)").arg(countedDebitNote(QStringLiteral("d")));
    db_.each(QStringLiteral("SELECT d.id, d.type_code, COALESCE(d.number, ''), COALESCE(p.name, ''), d.kind, "
                            "d.doc_date, %1, d.partner_id FROM documents d LEFT JOIN partners p ON p.id = d.partner_id "
                            "WHERE %3 AND d.partner_id IS NOT NULL AND %2 AND %4 AND d.doc_date "
                            "BETWEEN ? AND ? ORDER BY d.doc_date, d.id")
                 .arg(totalD, liveD, invoicesIn, ownTotalD),
             invoices + range, [&](const SqlRow &r) {
                 candidates.append({r.integer(0), QStringLiteral("%1 %2").arg(r.text(1), r.text(2)), r.text(3),
                                    r.text(4), fromIsoDate(r.text(5)), r.integer(6), r.integer(7)});
             });
    // Each partner's totals of one kind, read and sorted once: its positive totals and each document's own.
    struct History {
        QList<qint64> sorted;
        QHash<qint64, qint64> totalOf;
    };
    QHash<QString, History> histories;
    const QString historySql = QStringLiteral("SELECT d.id, %1 FROM documents d WHERE d.partner_id = ? AND d.kind = ? "
                                              "AND %2 AND %3")
                                   .arg(totalD, liveD, ownTotalD);
    for (const Judged &c : candidates) {
        const QString key = QStringLiteral("%1:%2").arg(c.partnerId).arg(c.kind);
        auto it = histories.find(key);
        if (it == histories.end()) {
            History history;
            db_.each(historySql, {c.partnerId, c.kind}, [&](const SqlRow &r) {
                const qint64 total = r.integer(1);
                history.totalOf.insert(r.integer(0), total);
                if (total >= 1)
                    history.sorted.append(total);
            });
            std::sort(history.sorted.begin(), history.sorted.end());
            it = histories.insert(key, history);
        }
        // The median of the others' totals: the sorted totals without one of the document's own.
        const QList<qint64> &sorted = it->sorted;
        const auto own = it->totalOf.constFind(c.id);
        const bool counted = own != it->totalOf.constEnd() && *own >= 1;
        const qsizetype others = sorted.size() - (counted ? 1 : 0);
        if (others <= 3)
            continue;
        const qsizetype middle = others / 2;
        qsizetype at = middle;
        if (counted && middle >= std::lower_bound(sorted.begin(), sorted.end(), *own) - sorted.begin())
            ++at;
        const qint64 usual = sorted.at(at);
        // The comparison in 128 bits: five times a huge total does not wrap.
        if (usual <= 0 || __int128(c.total) <= __int128(usual) * 5)
            continue;
        Anomaly a;
        a.kind = QStringLiteral("amount");
        a.documentId = c.id;
        a.ref = QString::number(c.id);
        a.label = c.label;
        a.date = c.date;
        a.amount = Money{c.total};
        a.text = QStringLiteral("%1: обичайната сума е около %2 EUR").arg(c.partner, Money{usual}.toString());
        found.add(a);
    }

    // Dates after today, and postings more than 60 days after the date.
    db_.each(QStringLiteral("SELECT d.id, d.type_code, COALESCE(d.number, ''), d.doc_date, %1, COALESCE(p.name, "
                            "d.partner_label, ''), substr(COALESCE(d.posted_at, ''), 1, 10) FROM documents d LEFT JOIN "
                            "partners p ON p.id = d.partner_id WHERE %2 AND d.doc_date BETWEEN ? AND ? AND (d.doc_date "
                            "> ? OR (d.status = ? AND %3 AND "
                            "julianday(substr(d.posted_at, 1, 10)) - julianday(d.doc_date) > 60)) ORDER BY d.doc_date, "
                            "d.id")
                 .arg(totalD, liveD, invoicesIn),
             QVariantList{isoDate(from), isoDate(to), isoDate(today), docstatus::Posted} + invoices,
             [&](const SqlRow &r) {
                 Anomaly a;
                 a.documentId = r.integer(0);
                 a.ref = QString::number(a.documentId);
                 a.label = QStringLiteral("%1 %2").arg(r.text(1), r.text(2)).trimmed();
                 a.date = fromIsoDate(r.text(3));
                 a.amount = Money{r.integer(4)};
                 if (today < a.date) {
                     a.kind = QStringLiteral("future");
                     a.text = QStringLiteral("%1: датата е след днешната").arg(r.text(5));
                 } else {
                     a.kind = QStringLiteral("late");
                     a.text = QStringLiteral("%1: осчетоводен на %2").arg(r.text(5), dateText(fromIsoDate(r.text(6))));
                 }
                 found.add(a);
             });
    return found.list;
}

int AnomalyService::acknowledged() const
{
    return db_.scalar(QStringLiteral("SELECT COUNT(*) FROM anomaly_ack")).toInt();
}

OpResult AnomalyService::acknowledge(const QString &kind, const QString &ref) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, rights::OpsEnter);
        if (!denial.isEmpty())
            return fail(denial);
        if (kind.isEmpty() || ref.isEmpty())
            return fail(QStringLiteral("Няма такава аномалия."));
        db_.exec(QStringLiteral("INSERT INTO anomaly_ack (kind, ref, acked_by, data) VALUES (?, ?, ?, ?) ON CONFLICT "
                                "(kind, ref) DO UPDATE SET acked_by = excluded.acked_by, acked_at = strftime('%Y-%m-%dT"
                                "%H:%M:%S', 'now', 'localtime'), data = excluded.data WHERE data <> excluded.data"),
                 {kind, ref, user_, textNotNull(reviewedData(db_, ref))});
        writeAudit(db_, user_, QStringLiteral("Прегледана аномалия: %1 (%2)").arg(kindTitle(kind).toLower(), ref));
        return {};
    });
}

OpResult AnomalyService::forgetAcknowledged() const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, rights::OpsEnter);
        if (!denial.isEmpty())
            return fail(denial);
        const int forgotten = db_.exec(QStringLiteral("DELETE FROM anomaly_ack")).numRowsAffected();
        if (forgotten > 0)
            writeAudit(db_, user_,
                       QStringLiteral("Прегледаните аномалии отново се показват (%1)")
                           .arg(countOf(forgotten, QStringLiteral("аномалия"), QStringLiteral("аномалии"))));
        return {};
    });
}

} // namespace tuvel
