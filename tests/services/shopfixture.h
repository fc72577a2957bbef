#pragma once

// A shop for the stock tests worked out by hand: goods A on 304 and a product P on 303 valued by the test's method,
// a material M on 302 by the average, and a client.

#include "productionfixture.h"

#include "core/doctypes.h"
#include "services/documents.h"
#include "services/settingvalues.h"
#include "services/statementforms.h"
#include "services/warehousing.h"

namespace tuvel::test::shop {

using namespace tuvel;
using namespace tuvel::test::production;
using tuvel::test::snapshot;

inline const QDate Far(2025, 12, 31);

// Goods A on 304 (unless left out) and the product P on 303, valued by the row's method; the material M on 302, by
// the average.
struct Shop : Plant {
    qint64 a = 0;
    qint64 m = 0;
    qint64 p = 0;
    qint64 order = 0;
    QList<qint64> deliveries;
    qint64 client = 0;

    explicit Shop(const QString &method, bool goodsOn304 = true)
    {
        account(QStringLiteral("609"), QStringLiteral("expense"), QStringLiteral("60"));
        if (goodsOn304)
            a = goods(QStringLiteral("A"), method);
        m = goods(QStringLiteral("M"), QStringLiteral("average"), {}, QStringLiteral("302"));
        p = goods(QStringLiteral("P"), method, {}, QStringLiteral("303"));
        client = partner(QStringLiteral("Клиент"));
    }
    qint64 item(const QString &letter) const { return letter == QLatin1String("A") ? a : letter == QLatin1String("M") ? m : p; }
    Warehousing wh() const { return Warehousing{d(), User}; }

    // A posted purchase of transport on the stock account, without goods.
    qint64 freight(qint64 cents, const QDate &date)
    {
        const qint64 doc = db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) VALUES ('ФП', 'buy', ?)"),
                                    {isoDate(date)})
                               .lastInsertId()
                               .toLongLong();
        db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                                "VALUES (?, 1, '304', '401', ?)"),
                 {doc, cents});
        db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = 'Т1' WHERE id = ?"), {doc});
        return doc;
    }
    // A sale of goods lines through the document service.
    OpResult invoice(qint64 itemId, qint64 quantityMicros, const QDate &date)
    {
        DocumentInput in;
        in.typeCode = QStringLiteral("ФА");
        in.date = date;
        in.partnerId = client;
        DocLine line;
        line.itemId = itemId;
        line.quantity = Decimal{quantityMicros};
        line.price = Decimal{1'000'000'000};
        in.lines = {line};
        return DocumentService(d(), User, PostingAccounts{}).save(in, true);
    }
    // A purchase of goods lines through the document service, under the supplier's number.
    qint64 purchase(qint64 itemId, qint64 quantityMicros, qint64 priceMicros, const QDate &date)
    {
        DocumentInput in;
        in.typeCode = QStringLiteral("ФП");
        in.number = QStringLiteral("Д-%1").arg(deliveries.size() + 1);
        in.date = date;
        in.partnerId = client;
        DocLine line;
        line.itemId = itemId;
        line.quantity = Decimal{quantityMicros};
        line.price = Decimal{priceMicros};
        in.lines = {line};
        const OpResult r = DocumentService(d(), User, PostingAccounts{}).save(in, true);
        if (!r.ok())
            qFatal("purchase: %s", qPrintable(r.error));
        return r.id;
    }
    // What went from the stock accounts to the cost of the goods sold, less what came back from it.
    qint64 costOfSales() const
    {
        return count(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN e.debit_code = '702' THEN e.amount_cents ELSE "
                                    "-e.amount_cents END), 0) FROM entries e JOIN documents d ON d.id = e.document_id "
                                    "WHERE d.status = 'posted' AND ((e.debit_code = '702' AND e.credit_code IN ('302', "
                                    "'303', '304')) OR (e.credit_code = '702' AND e.debit_code IN ('302', '303', "
                                    "'304')))"));
    }
    // The result of the books: what the income accounts took less what the expense accounts did.
    qint64 profit() const
    {
        return count(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN substr(e.credit_code, 1, 1) IN ('6', '7') THEN "
                                    "e.amount_cents ELSE 0 END) - SUM(CASE WHEN substr(e.debit_code, 1, 1) IN ('6', "
                                    "'7') THEN e.amount_cents ELSE 0 END), 0) FROM entries e JOIN documents d ON d.id "
                                    "= e.document_id WHERE d.status = 'posted'"));
    }
    // The value per unit of every receipt of the product: its own value with what was added to it, over its quantity.
    QList<qint64> unitValues() const
    {
        QList<qint64> values;
        QSqlQuery q = db->exec(QStringLiteral("SELECT m.qty_milli, m.value_cents + (SELECT COALESCE(SUM(x.value_cents), 0) "
                                              "FROM stock_adjustments x WHERE x.move_id = m.id) FROM stock_moves m "
                                              "WHERE m.item_id = ? AND m.qty_milli > 0 ORDER BY m.id"),
                               {p});
        while (q.next())
            values << roundedDivide(q.value(1).toLongLong() * 1000, q.value(0).toLongLong());
        return values;
    }
};

inline qint64 milli(const QString &text)
{
    return *StockService::parseQty(text);
}

inline qint64 cents(const QString &text)
{
    return Money::parse(text)->cents;
}

inline QList<qint64> numbers(const QString &text)
{
    QList<qint64> list;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        list << part.trimmed().toLongLong();
    return list;
}

} // namespace tuvel::test::shop
