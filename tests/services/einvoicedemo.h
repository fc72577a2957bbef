/*
 * Builds, in a temporary company, the partners and sales that a test can turn into e-invoices. The
 * constructor of `Demo` fills the company and keeps the ids the tests pass on, such as
 * `sale(office, mixedLines(chair))`. Sales go through the real document and OSS services under one
 * user, and each helper hands back the id from the service's result.
 */
#pragma once

// The demo company for the e-invoice tests: its customers at home, in Germany and in the United States, and sales
// of the office chair.

#include "testsupport.h"

#include "services/company.h"
#include "services/documents.h"
#include "services/einvoice.h"
#include "services/oss.h"

#include <functional>

namespace tuvel::test {

inline const QString Chief = QStringLiteral("Димитър Петров");

// Micros are millionths: 2'000'000 is 2 pieces, 15'500'000 a price of 15.50 and 9'000'000 a rate
// of 9 %.
inline Decimal dec(qint64 micros)
{
    return Decimal{micros};
}

// Quantity, price, rate and discount are all in micros, the discount as a percentage, so
// 10'000'000 takes off 10 %. The income account is fixed at 702; a stock item has to be set on the
// returned line.
inline DocLine line(const QString &description, qint64 quantity, qint64 price, qint64 rate,
                    const QString &deal = {}, qint64 discount = 0, const QString &unit = QStringLiteral("бр"))
{
    DocLine l;
    l.description = description;
    l.quantity = dec(quantity);
    l.price = dec(price);
    l.vatRate = dec(rate);
    l.dealCode = deal;
    l.discount = dec(discount);
    l.unit = unit;
    l.account = QStringLiteral("702");
    return l;
}

struct Demo : TempCompany {
    qint64 office = 0;   // Bulgarian customer
    qint64 schmidt = 0;  // German company
    qint64 acme = 0;     // customer in the United States
    qint64 chair = 0;

    Demo()
    {
        // The lookups below need the partners and the item this creates, so a refusal aborts the
        // whole test run here.
        const OpResult made = CompanyService(*db).createDemo();
        if (!made.ok())
            qFatal("%s", qPrintable(made.error));
        office = id("SELECT id FROM partners WHERE name = 'Офис Плюс ЕООД'");
        schmidt = id("SELECT id FROM partners WHERE name = 'Bürotechnik Schmidt GmbH'");
        chair = id("SELECT id FROM stock_items WHERE code = 'С001'");
        db->exec(QStringLiteral("UPDATE partners SET email = 'office@plus.bg', address = 'бул. Руски 5' WHERE id = ?"),
                 {office});
        acme = db->exec(QStringLiteral("INSERT INTO partners (name, country, vat_number, city) "
                                       "VALUES ('Acme Corp', 'US', '', 'Boston')"))
                   .lastInsertId()
                   .toLongLong();
    }
    // A query that finds nothing gives 0, not an error. The text is read as UTF-8 because the
    // names searched for hold Cyrillic letters and an umlaut.
    qint64 id(const char *sql) const { return db->scalar(QString::fromUtf8(sql)).toLongLong(); }
    DocumentService documents() const { return DocumentService(*db, Chief, PostingAccounts{}); }
    EInvoiceService einvoices() const { return EInvoiceService(*db, Chief); }

    // An OSS distance sale of 150,00 to a consumer in Germany at the German 19 %, reached at her e-mail.
    qint64 ossSale()
    {
        // Each call inserts another consumer, so two calls leave two partners of the same name.
        const qint64 consumer = db->exec(QStringLiteral("INSERT INTO partners (name, country, email, city, address) "
                                                        "VALUES ('Anna Schmidt', 'DE', 'anna@example.de', 'Berlin', "
                                                        "'Hauptstr. 1')"))
                                    .lastInsertId()
                                    .toLongLong();
        OssSale sale;
        sale.date = QDate(2026, 11, 20);
        sale.partnerId = consumer;
        sale.country = QStringLiteral("DE");
        sale.kind = QStringLiteral("goods");
        // Money counts cents while the rate below counts micros: 15000 is 150,00 and 19'000'000 is
        // 19 %.
        sale.base = Money{15000};
        sale.rate = dec(19'000'000);
        sale.incomeAccount = QStringLiteral("702");
        const OpResult r = OssService{*db, Chief}.sell(sale, true);
        // A refusal is only logged and the test runs on, so the caller has to check the id.
        if (!r.ok())
            qWarning() << r.error;
        return r.id;
    }

    // A posted sales invoice of 2026-11-20, due 2026-12-04.
    qint64 sale(qint64 partner, const QList<DocLine> &lines, bool post = true,
                const std::function<void(DocumentInput &)> &tweak = {})
    {
        DocumentInput in;
        in.typeCode = QStringLiteral("ФА");
        in.date = QDate(2026, 11, 20);
        in.dueDate = QDate(2026, 12, 4);
        in.partnerId = partner;
        in.basis = QStringLiteral("Продажба");
        // `tweak` runs after all the fields are set and just before saving, so it can override any
        // of them, the dates and lines included. With `post` false the invoice is saved without
        // asking for posting.
        in.lines = lines;
        if (tweak)
            tweak(in);
        const OpResult r = documents().save(in, post);
        if (!r.ok())
            qWarning() << r.error;
        return r.id;
    }
    QString number(qint64 doc) const
    {
        return db->scalar(QStringLiteral("SELECT number FROM documents WHERE id = ?"), {doc}).toString();
    }
};

// The A invoice: 3 chairs at 10.00 less 10 %, a 9 % service of 2 × 15.50 and 1 × 12.34 at 20 %.
inline QList<DocLine> mixedLines(qint64 chair)
{
    // Net amounts by line: 3 × 10.00 less 10 % is 27.00, then 31.00 and 12.34, together 70.34.
    // Only the chairs are tied to a stock item.
    DocLine chairs = line(QStringLiteral("Офис стол „Ергон“"), 3'000'000, 10'000'000, 20'000'000, {}, 10'000'000);
    chairs.itemId = chair;
    return {chairs, line(QStringLiteral("Нощувка"), 2'000'000, 15'500'000, 9'000'000, QStringLiteral("09")),
            line(QStringLiteral("Доставка до офиса"), 1'000'000, 12'340'000, 20'000'000, {}, 0, QStringLiteral("ч"))};
}

} // namespace tuvel::test
