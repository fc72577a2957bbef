#pragma once

// The books of the open-item tests.

#include "postfixture.h"

#include "core/dockinds.h"
#include "core/document.h"
#include "services/assetlife.h"
#include "services/assets.h"
#include "services/currencies.h"
#include "services/production.h"

#include <QSet>

namespace tuvel::test {

inline const QString Wip = QStringLiteral("309");

// Books with goods, a cash register, a product made of the goods, fixed assets on 204 and builders of the
// documents that move open items, stock, production and the register.
struct OpenBooks : PostBooks {
    qint64 product = 0; // Смес on 303, made of 2 кг of coffee
    qint64 recipe = 0;

    OpenBooks()
    {
        db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code) VALUES ('cash', 'Каса', '501')"));
        for (const char *code : {"204", "303", "309", "504"})
            account(QString::fromLatin1(code), QStringLiteral("active"));
        db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, currency) "
                                "VALUES ('bank', 'Банка USD', '504', 'USD')"));
        account(QStringLiteral("241"), QStringLiteral("passive"));
        account(QStringLiteral("112"), QStringLiteral("passive"));
        account(QStringLiteral("603"), QStringLiteral("expense"));
        account(QStringLiteral("624"), QStringLiteral("expense"));
        account(QStringLiteral("724"), QStringLiteral("income"));
        product = item(QStringLiteral("П1"), QStringLiteral("Смес"), QStringLiteral("goods"), 40'000'000, 0);
        db->exec(QStringLiteral("UPDATE stock_items SET account_code = '303' WHERE id = ?"), {product});
        Recipe r;
        r.itemId = product;
        r.name = QStringLiteral("Смес");
        r.outputQtyMilli = 1000;
        recipe = production().saveRecipe(r).id;
        production().saveLine(recipe, goods, 2000, Decimal{0});
    }
    ProductionService production() const { return ProductionService{d(), QStringLiteral("Иван Петров")}; }
    AssetService assets() const { return AssetService{d(), QStringLiteral("Иван Петров")}; }
    AssetLife assetLife() const { return AssetLife{d(), QStringLiteral("Иван Петров")}; }
    CurrencyService currencies() const { return CurrencyService{d(), QStringLiteral("Иван Петров")}; }
    VatService vat() const { return VatService{d(), QStringLiteral("Иван Петров")}; }

    // A posted sale to Бета of a base in cents of USD at the rate in millionths.
    OpResult fxSale(qint64 base, qint64 rate, const QDate &date)
    {
        DocumentInput in = single(QStringLiteral("ФА"), bgPlain, QStringLiteral("702"), base);
        in.date = date;
        in.extras.currency = QStringLiteral("USD");
        in.extras.fxRate = Decimal{rate};
        return service().save(in, true);
    }
    // A posted purchase from Алфа of a base in cents of USD at the rate in millionths.
    OpResult fxPurchase(qint64 base, qint64 rate, const QDate &date)
    {
        DocumentInput in = single(QStringLiteral("ФП"), bgWithVat, QStringLiteral("602"), base, QStringLiteral("F-1"));
        in.date = date;
        in.extras.currency = QStringLiteral("USD");
        in.extras.fxRate = Decimal{rate};
        return service().save(in, true);
    }
    // A revaluation of the currency positions at the rate of the day, posted or saved as a draft.
    OpResult revalue(const QDate &date, qint64 rate, bool post = true)
    {
        const OpResult set = currencies().setRate(QStringLiteral("USD"), date, Decimal{rate});
        return set.ok() ? currencies().revalue(date, post) : set;
    }
    // A purchase of a fixed asset on 204 for the base in cents, and the asset registered from it at 50 % a year.
    OpResult assetPurchase(qint64 base, const QString &number, const QDate &date)
    {
        DocumentInput in = single(QStringLiteral("ФП"), bgWithVat, QStringLiteral("204"), base, number);
        in.date = date;
        const OpResult bought = service().save(in, true);
        if (!bought.ok())
            return bought;
        FixedAsset a;
        a.inventoryNo = QStringLiteral("ДА-") + number;
        a.name = QStringLiteral("Машина");
        a.commissionedOn = date;
        a.cost = Money{base};
        a.rate = Decimal{50'000'000};
        const OpResult registered = assets().save(a);
        return registered.ok() ? bought : registered;
    }

    static DocLine coffee(qint64 item, qint64 units, qint64 priceCents)
    {
        DocLine l = goodsLine({}, units * 1'000'000, priceCents * 10'000);
        l.itemId = item;
        return l;
    }
    // A posted single-amount sales invoice of the base in cents to Бета.
    qint64 sale(qint64 base, qint64 partnerId = 0)
    {
        return service().save(single(QStringLiteral("ФА"), partnerId > 0 ? partnerId : bgPlain, QStringLiteral("702"), base),
                              true)
            .id;
    }
    OpResult goodsSale(qint64 units, const QDate &date = Day)
    {
        DocumentInput in = invoice(bgPlain, {coffee(goods, units, 1250)}, date);
        in.typeCode = QStringLiteral("ФА");
        return service().save(in, true);
    }
    OpResult purchase(qint64 units, qint64 priceCents, const QString &number, const QDate &date = Day)
    {
        DocumentInput in = invoice(bgWithVat, {coffee(goods, units, priceCents)}, date);
        in.typeCode = QStringLiteral("ФП");
        in.number = number;
        return service().save(in, true);
    }
    OpResult bank(const QList<EntryLine> &lines, const QList<SettlementInput> &paid, bool post = true,
                  const QDate &date = Day)
    {
        DocumentInput in;
        in.typeCode = QStringLiteral("БИ");
        in.date = date;
        in.settlements = paid;
        return service().saveLines(in, lines, post);
    }
    static EntryLine line(const QString &debit, const QString &credit, qint64 cents)
    {
        return posted(debit, credit, cents, QStringLiteral("Плащане"));
    }
    SettlementService settlements() const { return SettlementService{d()}; }

    // Debit less credit of the posted lines on the account, by the partner of the line or its document.
    QHash<qint64, qint64> partnerLedger(const QString &account) const
    {
        QHash<qint64, qint64> result;
        QSqlQuery q = db->exec(QStringLiteral("SELECT COALESCE(e.partner_id, d.partner_id, 0), "
                                              "SUM(CASE WHEN e.debit_code = ? THEN e.amount_cents ELSE 0 END) - "
                                              "SUM(CASE WHEN e.credit_code = ? THEN e.amount_cents ELSE 0 END) "
                                              "FROM entries e JOIN documents d ON d.id = e.document_id "
                                              "WHERE d.status = 'posted' AND (e.debit_code = ? OR e.credit_code = ?) "
                                              "GROUP BY 1"),
                               {account, account, account, account});
        while (q.next()) {
            if (q.value(1).toLongLong() != 0)
                result.insert(q.value(0).toLongLong(), q.value(1).toLongLong());
        }
        return result;
    }

    // Debit less credit of each account in the document's lines.
    QHash<QString, qint64> net(qint64 documentId) const
    {
        QHash<QString, qint64> result;
        QSqlQuery q = db->exec(QStringLiteral("SELECT debit_code, credit_code, amount_cents FROM entries WHERE document_id = ?"),
                               {documentId});
        while (q.next()) {
            result[q.value(0).toString()] += q.value(2).toLongLong();
            result[q.value(1).toString()] -= q.value(2).toLongLong();
        }
        return result;
    }

    // The first broken rule of the books, or an empty text.
    QString broken() const
    {
        // Open items agree with the partners' accounts.
        QHash<qint64, qint64> owed;     // 411, debit-positive
        QHash<qint64, qint64> owing;    // 401, credit-positive
        for (const OpenItem &item : settlements().load(std::nullopt, QString())) {
            if (item.reversed) {
                if (item.paid.cents != 0)
                    return QStringLiteral("%1 е сторнирана и има плащания %2").arg(item.key, item.paid.toString());
                continue;
            }
            // An item in a currency is paid at the euro value it is carried at, revaluations included.
            const qint64 gross = count(QStringLiteral("SELECT vat_base_cents + COALESCE(vat_amount_cents, 0) "
                                                      "FROM documents WHERE id = ?"),
                                       {item.docId});
            if (item.currency.isEmpty() && item.paid.cents > gross)
                return QStringLiteral("%1 е платена %2 над %3").arg(item.key, item.paid.toString()).arg(gross);
            QHash<qint64, qint64> &side = item.side == SettlementSide::Receivable ? owed : owing;
            side[item.partnerId] += (item.amount - item.paid).cents;
            if (side[item.partnerId] == 0)
                side.remove(item.partnerId);
        }
        QHash<qint64, qint64> payables;
        const QHash<qint64, qint64> ledger401 = partnerLedger(QStringLiteral("401"));
        for (auto it = ledger401.cbegin(); it != ledger401.cend(); ++it)
            payables.insert(it.key(), -it.value());
        if (owed != partnerLedger(QStringLiteral("411")))
            return QStringLiteral("вземанията не съвпадат с 411");
        if (owing != payables)
            return QStringLiteral("задълженията не съвпадат с 401");

        // No item below zero on any day, none with a value and no quantity, and each stock account holds the value
        // of its items. Goods may come in at no value (a completion before the order's costs are charged).
        QSqlQuery q = db->exec(QStringLiteral(
            "SELECT item, day, SUM(qty), SUM(value) FROM (SELECT m.item_id AS item, m.move_date AS day, "
            "m.qty_milli AS qty, m.value_cents AS value FROM stock_moves m LEFT JOIN documents d ON d.id = m.document_id "
            "WHERE m.document_id IS NULL OR d.status = 'posted' UNION ALL SELECT a.item_id, a.adj_date, 0, a.value_cents "
            "FROM stock_adjustments a LEFT JOIN documents d ON d.id = a.document_id "
            "WHERE a.document_id IS NULL OR d.status = 'posted') GROUP BY item, day ORDER BY item, day"));
        QHash<qint64, std::pair<qint64, qint64>> stock;
        while (q.next()) {
            auto &[quantity, value] = stock[q.value(0).toLongLong()];
            quantity += q.value(2).toLongLong();
            value += q.value(3).toLongLong();
            if (quantity < 0 || value < 0)
                return QStringLiteral("наличност %1 и стойност %2 към %3").arg(quantity).arg(value).arg(q.value(1).toString());
        }
        QHash<QString, qint64> stockAccounts{{QStringLiteral("304"), 0}, {QStringLiteral("303"), 0}};
        for (auto it = stock.cbegin(); it != stock.cend(); ++it) {
            if (it->first == 0 && it->second != 0)
                return QStringLiteral("стока %1: наличност %2 и стойност %3")
                    .arg(it.key())
                    .arg(it->first)
                    .arg(it->second);
            stockAccounts[it.key() == product ? QStringLiteral("303") : QStringLiteral("304")] += it->second;
        }
        for (auto it = stockAccounts.cbegin(); it != stockAccounts.cend(); ++it) {
            if (ledger(it.key()) != it.value())
                return QStringLiteral("%1 е %2, а стоката струва %3").arg(it.key()).arg(ledger(it.key())).arg(it.value());
        }

        // The work in progress of the orders is on their account, and a closed order holds none.
        const qint64 wip = count(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN kind = 'output' THEN -amount_cents "
                                                "ELSE amount_cents END), 0) FROM production_entries"));
        if (wip != ledger(Wip))
            return QStringLiteral("незавършеното производство е %1, а %2 е %3").arg(wip).arg(Wip).arg(ledger(Wip));
        for (const ProductionOrder &o : production().orders(false)) {
            if (o.done && o.materialsCents + o.costsCents != o.outputCents)
                return QStringLiteral("приключената %1 държи %2")
                    .arg(o.orderNo)
                    .arg(o.materialsCents + o.costsCents - o.outputCents);
        }

        // The register agrees with the asset and depreciation accounts.
        Money gross;
        Money accumulated;
        for (const AssetState &a : assets().register_(2099, 12)) {
            gross += a.cost;
            accumulated += a.accumulated;
        }
        if (gross.cents != ledger(QStringLiteral("204")) || accumulated.cents != -ledger(QStringLiteral("241")))
            return QStringLiteral("регистърът е %1 и %2, а 204 и 241 са %3 и %4")
                .arg(gross.cents)
                .arg(accumulated.cents)
                .arg(ledger(QStringLiteral("204")))
                .arg(-ledger(QStringLiteral("241")));

        // The ledgers agree with the VAT accounts in every month that has either.
        q = db->exec(QStringLiteral("SELECT period FROM vat_entries UNION SELECT substr(d.doc_date, 1, 7) FROM documents d "
                                    "JOIN entries e ON e.document_id = d.id WHERE e.debit_code IN ('4531', '4532') "
                                    "OR e.credit_code IN ('4531', '4532')"));
        while (q.next()) {
            const QDate month = QDate::fromString(q.value(0).toString() + QStringLiteral("-01"), Qt::ISODate);
            const VatCheck check = vat().check(month.year(), month.month());
            if (!check.agrees())
                return QStringLiteral("%1: %2").arg(q.value(0).toString(), check.message());
        }

        // Every posted invoice owes its total on the partner account, a protocol its base alone; a reversal undoes
        // its source on every account.
        q = db->exec(QStringLiteral(
            "SELECT d.id, d.kind, d.vat_base_cents + CASE WHEN %1 THEN 0 ELSE COALESCE(d.vat_amount_cents, 0) END, "
            "(SELECT COALESCE(SUM(CASE WHEN e.debit_code = '411' THEN e.amount_cents WHEN e.credit_code = '411' "
            "THEN -e.amount_cents ELSE 0 END), 0) FROM entries e WHERE e.document_id = d.id), "
            "(SELECT COALESCE(SUM(CASE WHEN e.credit_code = '401' THEN e.amount_cents WHEN e.debit_code = '401' "
            "THEN -e.amount_cents ELSE 0 END), 0) FROM entries e WHERE e.document_id = d.id), "
            "(SELECT COUNT(*) FROM entries e WHERE e.document_id = d.id) "
            "FROM documents d WHERE d.status = 'posted' AND d.vat_base_cents IS NOT NULL AND d.storno_of IS NULL")
                         .arg(kindsIn(QStringLiteral("d.kind"), docKindKeys(&DocumentKind::selfCharged))),
                     docKindKeys(&DocumentKind::selfCharged));
        while (q.next()) {
            const qint64 partnerSide = q.value(1).toString() == QLatin1String("sell") ? q.value(3).toLongLong()
                                                                                      : q.value(4).toLongLong();
            if (partnerSide != q.value(2).toLongLong() || q.value(5).toLongLong() == 0)
                return QStringLiteral("документ %1 не се равнява").arg(q.value(0).toLongLong());
        }
        // A reversal undoes its source on every account, and with it the value booked since on the source's stock
        // moves by documents of their own (an order's cost reaching goods already sold): the goods come back at the
        // value they went out at, the difference on the item's account against an account those documents paired
        // with it.
        q = db->exec(QStringLiteral("SELECT id, storno_of FROM documents WHERE status = 'posted' AND storno_of IS NOT NULL"));
        while (q.next()) {
            const qint64 reversal = q.value(0).toLongLong();
            const qint64 source = q.value(1).toLongLong();
            QHash<QString, qint64> rest = net(reversal);
            const QHash<QString, qint64> taken = net(source);
            for (auto it = taken.cbegin(); it != taken.cend(); ++it)
                rest[it.key()] += it.value();
            QSet<QString> counters;
            qint64 later = 0;
            QSqlQuery a = db->exec(
                QStringLiteral("SELECT a.item_id, i.account_code, SUM(a.value_cents) FROM stock_adjustments a "
                               "JOIN stock_moves m ON m.id = a.move_id JOIN stock_items i ON i.id = a.item_id "
                               "LEFT JOIN documents d ON d.id = a.document_id WHERE m.document_id = ?1 "
                               "AND COALESCE(a.document_id, 0) NOT IN (?1, ?2) "
                               "AND (a.document_id IS NULL OR d.status = 'posted') GROUP BY 1, 2"),
                {source, reversal});
            while (a.next()) {
                const QString account = a.value(1).toString();
                rest[account] += a.value(2).toLongLong();
                later += a.value(2).toLongLong();
                QSqlQuery p = db->exec(
                    QStringLiteral("SELECT DISTINCT CASE WHEN e.debit_code = ?1 THEN e.credit_code ELSE e.debit_code END "
                                   "FROM entries e JOIN stock_adjustments a ON a.document_id = e.document_id "
                                   "JOIN stock_moves m ON m.id = a.move_id WHERE m.document_id = ?2 AND a.item_id = ?3 "
                                   "AND e.item_id = ?3 AND ?1 IN (e.debit_code, e.credit_code)"),
                    {account, source, a.value(0)});
                while (p.next())
                    counters.insert(p.value(0).toString());
            }
            qint64 countered = 0;
            for (auto it = rest.cbegin(); it != rest.cend(); ++it) {
                if (it.value() == 0)
                    continue;
                if (!counters.contains(it.key()))
                    return QStringLiteral("сторно, което не обръща източника си");
                countered += it.value();
            }
            if (countered != later)
                return QStringLiteral("сторно, което не обръща източника си");
        }
        return {};
    }
};

// Posted debits less credits of an account up to the day.
inline qint64 ledgerOn(const OpenBooks &b, const QString &account, const QDate &day)
{
    return b.count(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN e.debit_code = ?1 THEN e.amount_cents ELSE 0 END) - "
                                  "SUM(CASE WHEN e.credit_code = ?1 THEN e.amount_cents ELSE 0 END), 0) FROM entries e "
                                  "JOIN documents d ON d.id = e.document_id WHERE d.status = 'posted' "
                                  "AND d.doc_date <= ?2"),
                   {account, isoDate(day)});
}

} // namespace tuvel::test
