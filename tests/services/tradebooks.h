#pragma once

// A company that quotes, orders and invoices through trade documents, with its customer and supplier.

#include "docfixture.h"

#include "core/documentrepository.h"

#include "services/pricing.h"
#include "services/trade.h"

namespace tuvel::test::trade {

const QString User = QStringLiteral("Иван Петров");
const QDate Day(2026, 3, 10);
constexpr qint64 One = 1'000'000;

inline DocLine tradeLine(const QString &description, qint64 quantity, qint64 price, qint64 discount = 0, qint64 item = 0)
{
    DocLine l;
    l.itemId = item;
    l.description = description;
    l.quantity = Decimal{quantity};
    l.price = Decimal{price};
    l.discount = Decimal{discount};
    return l;
}

// The wall clock the posting stamps are written by, as the documents of a test are all posted within one second: a
// minute on at each posting. Turned before a posting, it stamps that one in the same second as the one before, or an
// hour before it, as a clock does that goes back at the end of summer time or is set right.
struct PostingClock {
    enum class Turn { On, SameSecond, Back };
    const Database &db;
    QTime at{9, 0};

    void stamp(qint64 id)
    {
        db.exec(QStringLiteral("UPDATE documents SET posted_at = ? WHERE id = ?"),
                {QStringLiteral("2026-03-10T") + at.toString(QStringLiteral("HH:mm:ss")), id});
        at = at.addSecs(60);
    }
    void turn(Turn how)
    {
        if (how != Turn::On)
            at = at.addSecs(how == Turn::SameSecond ? -60 : -3660);
    }
};

struct TradeBooks : DocBooks {
    qint64 customer = 0;

    TradeBooks()
    {
        customer = partner(QStringLiteral("Клиент ООД"));
        account(QStringLiteral("4"), QStringLiteral("group"));
        account(QStringLiteral("40"), QStringLiteral("group"), QStringLiteral("4"));
        account(QStringLiteral("41"), QStringLiteral("group"), QStringLiteral("4"));
    }
    TradeService trade(const QString &user = User) const { return TradeService(d(), user); }

    TradeDoc doc(const QString &kind, const QList<DocLine> &lines, const QDate &date = Day) const
    {
        TradeDoc t;
        t.kind = kind;
        t.docDate = date;
        t.partnerId = customer;
        t.lines = lines;
        return t;
    }
    qint64 saved(const QString &kind, const QList<DocLine> &lines, const QDate &date = Day) const
    {
        const OpResult r = trade().save(doc(kind, lines, date));
        if (!r.ok())
            qWarning("save: %s", qPrintable(r.error));
        return r.id;
    }
    qint64 nextNo(const QString &kind) const
    {
        return db->scalar(QStringLiteral("SELECT next_no FROM trade_series WHERE kind = ?"), {kind}).toLongLong();
    }
    QString state(qint64 id, int line = 0) const { return trade().state(id).at(line).note; }
    qint64 count(const QString &table) const
    {
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
    }
    // The balance of the account in the posted entries, debit positive.
    qint64 balance(const QString &code) const
    {
        return db
            ->scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN debit_code = ?1 THEN amount_cents "
                                    "ELSE -amount_cents END), 0) FROM entries WHERE debit_code = ?1 OR credit_code = ?1"),
                     {code})
            .toLongLong();
    }
    // Posts the draft invoice with its deduction lines taken out, as a user who edits the draft does.
    // How a final invoice's draft is posted: its deduction lines taken out, or their text keyed anew (and their price
    // too, when one is given).
    enum class Deduction { Out, Retold };
    OpResult postWithoutDeductions(qint64 draft) const { return postEdited(draft, Deduction::Out); }
    // A quantity given bills it on every line of goods, a goods price sells them at it; `extra` lines are added after
    // the draft's.
    OpResult postEdited(qint64 draft, Deduction deduction, Decimal price = {}, Decimal quantity = {},
                        const QList<DocLine> &extra = {}, Decimal goodsPrice = {}) const
    {
        DocumentInput in;
        in.id = draft;
        QSqlQuery q = db->exec(QStringLiteral("SELECT type_code, doc_date, partner_id, basis, due_date, "
                                              "COALESCE(number, '') FROM documents WHERE id = ?"),
                               {draft});
        if (!q.next())
            return OpResult{0, QStringLiteral("no draft")};
        in.typeCode = q.value(0).toString();
        in.date = QDate::fromString(q.value(1).toString(), Qt::ISODate);
        in.partnerId = q.value(2).toLongLong();
        in.basis = q.value(3).toString();
        in.dueDate = QDate::fromString(q.value(4).toString(), Qt::ISODate);
        in.number = q.value(5).toString();
        for (DocLine line : DocumentRepository(*db).loadDocLines(draft)) {
            if (line.quantity.micros < 0) {
                if (deduction == Deduction::Out)
                    continue;
                line.description = QStringLiteral("Приспадане на аванс");
                if (price.micros != 0)
                    line.price = price;
            } else {
                if (quantity.micros != 0)
                    line.quantity = quantity;
                if (goodsPrice.micros != 0)
                    line.price = goodsPrice;
            }
            in.lines << line;
        }
        in.lines << extra;
        const SavedDocument saved =
            DocumentService(d(), User, PostingAccounts{QStringLiteral("411"), QStringLiteral("401"),
                                                       QStringLiteral("4531"), QStringLiteral("4532")})
                .save(in, true);
        return OpResult{saved.id, saved.error};
    }
    // An order of 10 × 50,00 at 20 %, its advance of 200,00 posted on Day and its final invoice five days on, posted or
    // left a draft.
    struct Billed {
        qint64 order = 0;
        qint64 advance = 0;
        qint64 final = 0;
    };
    Billed billedAfterAdvance(bool postFinal = true) const
    {
        Billed billed;
        billed.order = saved(QStringLiteral("sales_order"), {tradeLine(QStringLiteral("Стол"), 10 * One, 50 * One)});
        const OpResult advance = trade().invoiceAdvance(billed.order, Day, Money{20'000}, QString());
        if (!advance.ok() || !service().post(advance.id).ok())
            qWarning("advance: %s", qPrintable(advance.error));
        const OpResult final = trade().invoice(billed.order, Day.addDays(5), QString());
        if (!final.ok() || (postFinal && !service().post(final.id).ok()))
            qWarning("final invoice: %s", qPrintable(final.error));
        billed.advance = advance.id;
        billed.final = final.id;
        return billed;
    }
};

} // namespace tuvel::test::trade

Q_DECLARE_METATYPE(tuvel::test::trade::PostingClock::Turn)
