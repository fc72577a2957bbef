/*
 * Sets up books in which goods can be bought, sold and reversed, and reads the outcome from both
 * the accounts and the warehouse. Stock arrives in two ways: lot(), move() and adjust() insert
 * rows straight into the stock tables, while post() takes a whole document through the repository
 * and the stock service. Items have to exist first, because a purchase line takes its stock
 * account from its item. ledger() and stockSide() then give the same account from its two sides,
 * and issued() and costLines() do so for one sale.
 */
#pragma once

// A company with a small chart for the stock tests: items, lots, moves written directly, and purchases and sales
// posted the way the document service posts them.

#include "adminfixture.h"

#include "core/documentrepository.h"
#include "core/ledger.h"
#include "core/posting.h"
#include "services/settingvalues.h"
#include "services/stock.h"

namespace tuvel::test::stock {

using namespace tuvel;

inline const QString User = QStringLiteral("Иван Петров");
// The default date of the helpers; draft() has no other. Readers also default to it, so a test
// that posts later must pass the later date to see those rows.
inline const QDate Day(2025, 3, 10);

// One goods line of an invoice: item, quantity in millionths, base and VAT in cents, deal.
struct Goods {
    qint64 item = 0;
    // Two units are 2'000'000 here but 2'000 in move(), which writes thousandths.
    qint64 quantityMicros = 0;
    qint64 base = 0;
    qint64 vat = 0;
    // Read for purchases only: post() puts "20" on a sale's lines whatever stands here.
    QString deal = QStringLiteral("ПДК");
};

struct Stock : AdminBooks {
    Stock()
    {
        // The parents 3, 4, 40, 41, 60 and 70 named below are not created in this constructor, so
        // the small chart goes in first. Group 30 likewise precedes its accounts 302 and 304.
        smallChart();
        account(QStringLiteral("30"), QStringLiteral("group"), QStringLiteral("3"));
        account(QStringLiteral("302"), QStringLiteral("active"), QStringLiteral("30"));
        account(QStringLiteral("304"), QStringLiteral("active"), QStringLiteral("30"));
        account(QStringLiteral("401"), QStringLiteral("passive"), QStringLiteral("40"));
        account(QStringLiteral("411"), QStringLiteral("active"), QStringLiteral("41"));
        account(QStringLiteral("4531"), QStringLiteral("active"), QStringLiteral("4"));
        account(QStringLiteral("4532"), QStringLiteral("passive"), QStringLiteral("4"));
        account(QStringLiteral("602"), QStringLiteral("expense"), QStringLiteral("60"));
        account(QStringLiteral("702"), QStringLiteral("income"), QStringLiteral("70"));
        account(QStringLiteral("703"), QStringLiteral("income"), QStringLiteral("70"));
    }

    StockService service() const { return StockService{d(), User}; }

    // The name doubles as the code. The default tracking is a null QString, which Qt would bind as
    // SQL NULL, so the update swaps it for an empty string. A refused item aborts the test run.
    qint64 goods(const QString &name, const QString &valuation = QStringLiteral("average"),
                 const QString &tracking = {}, const QString &account = QStringLiteral("304"))
    {
        StockItem i;
        i.code = name;
        i.name = name;
        i.accountCode = account;
        const OpResult r = service().saveItem(i);
        if (!r.ok())
            qFatal("item: %s", qPrintable(r.error));
        // Valuation and tracking belong to the warehouse details.
        db->exec(QStringLiteral("UPDATE stock_items SET valuation = ?, tracking = ? WHERE id = ?"),
                 {valuation, tracking.isNull() ? QStringLiteral("") : tracking, r.id});
        return r.id;
    }
    // An empty expiry is stored as NULL, not as an empty date. The returned row id is what move()
    // takes as its lot.
    qint64 lot(qint64 item, const QString &no, const QString &expiry = {})
    {
        return db->exec(QStringLiteral("INSERT INTO stock_lots (item_id, lot_no, expiry_date) VALUES (?, ?, ?)"),
                        {item, no, expiry.isEmpty() ? QVariant() : QVariant(expiry)})
            .lastInsertId()
            .toLongLong();
    }
    // A move written directly: no document unless one is given.
    qint64 move(qint64 item, qint64 qty, qint64 value, const QDate &date = Day, qint64 warehouse = 1, qint64 lot = 0,
                qint64 doc = 0, const QString &kind = QStringLiteral("receipt"))
    {
        // Zero for the document or the lot means none and is bound as NULL; the warehouse is
        // written as given. Only this one row is inserted, with no entry beside it.
        return db
            ->exec(QStringLiteral("INSERT INTO stock_moves (item_id, document_id, move_date, qty_milli, value_cents, "
                                  "warehouse_id, lot_id, kind) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {item, doc > 0 ? QVariant(doc) : QVariant(), isoDate(date), qty, value, warehouse,
                    lot > 0 ? QVariant(lot) : QVariant(), kind})
            .lastInsertId()
            .toLongLong();
    }
    // Changes value without quantity: the row has cents but no quantity. A move or document of 0
    // becomes NULL.
    void adjust(qint64 item, qint64 value, const QString &kind, qint64 moveId = 0, qint64 doc = 0,
                const QDate &date = Day)
    {
        db->exec(QStringLiteral("INSERT INTO stock_adjustments (item_id, move_id, document_id, adj_date, value_cents, "
                                "kind) VALUES (?, ?, ?, ?, ?, ?)"),
                 {item, moveId > 0 ? QVariant(moveId) : QVariant(), doc > 0 ? QVariant(doc) : QVariant(),
                  isoDate(date), value, kind});
    }
    // A bare row with type, kind and date but no lines, giving moves and adjustments a document id
    // to point at.
    qint64 draft(const QString &type = QStringLiteral("МО"), const QString &kind = QStringLiteral("order"))
    {
        return db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) VALUES (?, ?, ?)"),
                        {type, kind, isoDate(Day)})
            .lastInsertId()
            .toLongLong();
    }

    static EntryLine entry(const QString &debit, const QString &credit, Money amount)
    {
        EntryLine line;
        line.debit = debit;
        line.credit = credit;
        line.amount = amount;
        return line;
    }

    // Saves and posts an invoice the way posting does: draft, stock moves, posted status, in one transaction.
    OpResult post(DocKind kind, const QString &type, const QDate &date, const QList<Goods> &goods)
    {
        Document doc;
        doc.typeCode = type;
        doc.kind = kind;
        doc.date = date;
        for (const Goods &g : goods) {
            DocLine line;
            line.itemId = g.item;
            line.quantity = Decimal{g.quantityMicros};
            line.base = Money{g.base};
            line.vat = Money{g.vat};
            line.dealCode = kind == DocKind::Sell ? QStringLiteral("20") : g.deal;
            // An unknown item falls back to account 304, so the line can still be built and the
            // later steps decide its fate.
            const std::optional<StockItem> item = service().item(g.item);
            const QString stock = item ? item->accountCode : QStringLiteral("304");
            line.account = kind == DocKind::Sell ? QStringLiteral("702") : stock;
            doc.docLines << line;
            // VAT joins the cost only for a Buy with deal БДК. With base 10000 and VAT 2000 that
            // gives one entry 304/401 of 12000; with ПДК it gives 304/401 of 10000 and 4531/401 of
            // 2000. A Vop purchase keeps the two apart whatever its deal.
            const bool fullCost = kind == DocKind::Buy && g.deal == QStringLiteral("БДК");
            // A sale gets its income entry for the base alone; its VAT stays on the document line.
            if (kind == DocKind::Sell) {
                doc.lines << entry(QStringLiteral("411"), QStringLiteral("702"), Money{g.base});
            } else {
                doc.lines << entry(stock, QStringLiteral("401"), Money{g.base + (fullCost ? g.vat : 0)});
                if (g.vat != 0 && !fullCost)
                    doc.lines << entry(QStringLiteral("4531"), QStringLiteral("401"), Money{g.vat});
            }
        }
        // A DbError at any step skips the commit and returns id 0 with the message, so a test can
        // compare the refusal of a sale.
        try {
            DocumentRepository repo(*db);
            Transaction tx(*db);
            // The draft comes first because its id keys the goods lines and the stock moves, and
            // also serves as the document number.
            doc.id = repo.insertDraft(doc);
            repo.replaceDocLines(doc.id, doc.docLines);
            service().applyStock(doc);
            repo.markPosted(doc, QString::number(doc.id), std::nullopt, User);
            tx.commit();
            return OpResult{doc.id, {}};
        } catch (const DbError &e) {
            return OpResult{0, e.message};
        }
    }
    // For purchases that must succeed: a refusal aborts the run, whereas sell() hands its result
    // back.
    qint64 buy(const QList<Goods> &goods, const QDate &date = Day, DocKind kind = DocKind::Buy)
    {
        const OpResult r = post(kind, kind == DocKind::Vop ? QStringLiteral("ПР") : QStringLiteral("ФП"), date, goods);
        if (!r.ok())
            qFatal("purchase: %s", qPrintable(r.error));
        return r.id;
    }
    OpResult sell(const QList<Goods> &goods, const QDate &date = Day)
    {
        return post(DocKind::Sell, QStringLiteral("ФА"), date, goods);
    }
    // The red storno of a posted invoice with its stock counter-moves.
    qint64 storno(qint64 source, const QDate &date)
    {
        DocumentRepository repo(*db);
        // The source must exist, as the loaded value is dereferenced at once. Clearing id and
        // number makes the copy a new document, linked back through stornoOf.
        Document doc = *repo.load(source);
        doc.id = 0;
        doc.number.clear();
        doc.stornoOf = source;
        doc.date = date;
        doc.lines = stornoLines(doc.lines);
        Transaction tx(*db);
        doc.id = repo.insertDraft(doc);
        // The stock comes back by the source's id, not from the copied goods lines, and needs the
        // new id for its counter-moves. Unlike post(), a DbError here goes on to the caller.
        service().reverseStock(source, doc.id, date);
        repo.markPosted(doc, QStringLiteral("С%1").arg(doc.id), std::nullopt, User);
        tx.commit();
        return doc.id;
    }

    qint64 ledger(const QString &account, const QDate &date = Day) const
    {
        return Ledger(*db).balance(account, date).cents;
    }
    // The book value of every item on the stock account, from the stock side.
    qint64 stockSide(const QString &account, const QDate &date = Day) const
    {
        // Items without a balance on the date add nothing, so an account with no goods gives 0.
        qint64 sum = 0;
        for (const StockBalance &b : service().balances(date)) {
            if (b.item.accountCode == account)
                sum += b.value.cents;
        }
        return sum;
    }
    // What a posted sale took out of the stock, in cents, from its moves and from its cost lines.
    qint64 issued(qint64 doc) const
    {
        // Issues carry negative values, so moves summing to -700 give 700. A document without
        // moves, such as id 0 of a refused sale, gives 0.
        return -count(QStringLiteral("SELECT COALESCE(SUM(value_cents), 0) FROM stock_moves WHERE document_id = ?"),
                      {doc});
    }
    qint64 costLines(qint64 doc) const
    {
        // Cost entries are told from the income entry by the start of their note, so changing that
        // wording would make this sum 0.
        return count(QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM entries WHERE document_id = ? "
                                    "AND note LIKE 'Отчетна стойност:%'"),
                     {doc});
    }
};

} // namespace tuvel::test::stock
