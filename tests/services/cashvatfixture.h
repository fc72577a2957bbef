#pragma once

// Books under cash VAT, shared by the tests of the regime.

#include "postfixture.h"

#include "core/taxsets.h"
#include "services/settingvalues.h"
#include "services/vat.h"

namespace tuvel::test {

// Books under cash VAT from the start of 2026, on books for posting or on others built on them.
template <class Books = PostBooks>
struct CashBooksOf : Books {
    using Books::account;
    using Books::bgWithVat;
    using Books::d;
    using Books::db;
    using Books::oneLineDocument;
    using Books::service;

    CashBooksOf()
    {
        account(QStringLiteral("4"), QStringLiteral("group"));
        setSetting(d(), QStringLiteral("vat.cash_from"), QStringLiteral("2026-01-01"));
    }
    VatService vat() const { return VatService{d(), {}}; }
    // A posted sale of the base to a registered partner in the country, with 20 % VAT on 702.
    OpResult sale(qint64 base)
    {
        return service().save(PostBooks::single(QStringLiteral("ФА"), bgWithVat, QStringLiteral("702"), base), true);
    }
    // A posted sale on 702 or a purchase on 602 under the cash deal of the base, with 20 % VAT.
    OpResult invoice(bool sale, qint64 base)
    {
        DocumentInput in = PostBooks::single(sale ? QStringLiteral("ФА") : QStringLiteral("ФП"), bgWithVat,
                                             sale ? QStringLiteral("702") : QStringLiteral("602"), base,
                                             sale ? QString() : QStringLiteral("Д-1"));
        if (!sale)
            in.deal = vatdeal::CashCredit;
        return service().save(in, true);
    }
    // A posted bank document settling the amount of the invoice on the day.
    qint64 payment(qint64 invoiceId, qint64 cents, const QString &day)
    {
        const qint64 id = oneLineDocument(QStringLiteral("БИ"), QStringLiteral("bank"), day, QStringLiteral("503"),
                                          QStringLiteral("411"), false);
        db->exec(QStringLiteral("INSERT INTO settlements (payment_doc_id, line_no, invoice_doc_id, amount_cents) "
                                "VALUES (?, 1, ?, ?)"),
                 {id, invoiceId, cents});
        db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = ? WHERE id = ?"), {QString::number(id), id});
        return id;
    }
};

using CashBooks = CashBooksOf<>;

} // namespace tuvel::test
