/*
 * Prepares a company whose master data is filled in for a SAF-T file, then can post a fixed set of
 * documents around March 2026. The constructor does the setup in order: company, accounts, cash
 * accounts, partners and goods, settings, and last the mapping of accounts. month() is separate,
 * so a test may post its own documents instead through save() and lines(). Both of these post at
 * once and report an error only as a warning.
 */
#pragma once

// A company ready for its monthly SAF-T file, and one month of every kind of document.

#include "postfixture.h"

#include "services/company.h"
#include "services/saft.h"

namespace tuvel::test {

// A company with a bank account and a till, mapped, reviewed and with its town: only the month decides.
struct SaftBooks : PostBooks {
    // A new service is made for each call, so settings and mappings carry over between calls
    // through the database and not through the object.
    SaftService saft() const { return SaftService(d(), QStringLiteral("Иван Петров")); }

    SaftBooks()
    {
        CompanyInfo c;
        c.name = QStringLiteral("Тест Трейд ООД");
        // The number is entered with a space on each side, so it equals its bare form only after
        // trimming.
        c.eik = QStringLiteral(" 175074752 ");
        c.vatNumber = QStringLiteral("BG175074752");
        c.address = QStringLiteral("ул. Шипка 6");
        c.iban = QStringLiteral("BG80 BNBG 9661 1020 3456 78");
        CompanyService(d()).insertCompany(c);
        // An UPDATE of a code that has no row changes nothing and raises no error, so these three
        // accounts must already come from the base books.
        for (const char *code : {"602", "611", "613"})
            db->exec(QStringLiteral("UPDATE accounts SET name = ? WHERE code = ?"),
                     {QStringLiteral("Разходи %1").arg(QLatin1String(code)), QString::fromLatin1(code)});
        account(QStringLiteral("5031"), QStringLiteral("active_passive"));
        account(QStringLiteral("604"), QStringLiteral("expense"));
        account(QStringLiteral("421"), QStringLiteral("active_passive"));
        account(QStringLiteral("203"), QStringLiteral("active"));
        account(QStringLiteral("241"), QStringLiteral("passive"));
        account(QStringLiteral("603"), QStringLiteral("expense"));
        account(QStringLiteral("624"), QStringLiteral("expense"));
        account(QStringLiteral("724"), QStringLiteral("income"));
        // One default is set for each kind: the bank account on 503, with the same IBAN as the
        // company, and the till on 501. The second bank account, on 5031, has no IBAN.
        db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, iban, is_default) VALUES "
                                "('bank', 'Банка', '503', 'BG80 BNBG 9661 1020 3456 78', 1), "
                                "('bank', 'Валутна', '5031', NULL, 0), ('cash', 'Каса', '501', NULL, 1)"));
        db->exec(QStringLiteral("UPDATE partners SET city = 'София', eik = '175074752' WHERE id = ?"), {bgWithVat});
        db->exec(QStringLiteral("UPDATE partners SET city = 'Пловдив', eik = '8001011234567' WHERE id = ?"), {bgPlain});
        db->exec(QStringLiteral("UPDATE partners SET city = 'Берлин', vat_number = 'DE123456789' WHERE id = ?"), {german});
        // There is no WHERE, so every item present now gets the code and the unit, while items a
        // test adds later do not.
        db->exec(QStringLiteral("UPDATE stock_items SET cn_code = '0901 2100', unit = 'кг'"));
        // The upsert leaves '0' whether or not the key already has a row.
        db->exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('stock.sale_issue', '0') "
                                "ON CONFLICT (key) DO UPDATE SET value = '0'"));
        SaftSettings s;
        s.city = QStringLiteral("София");
        s.street = QStringLiteral("ул. Шипка");
        s.number = QStringLiteral("6");
        s.postcode = QStringLiteral("1000");
        s.region = QStringLiteral("BG-22");
        s.contactFirst = QStringLiteral("Иван");
        s.contactLast = QStringLiteral("Петров");
        // Inside this constructor the local name hides the inherited service() method, which
        // save() and lines() use for documents.
        const SaftService service = saft();
        if (const QString error = service.saveSettings(s).error; !error.isEmpty())
            qWarning("%s", qPrintable(error));
        // This runs after all the accounts above are opened, because only accounts listed at this
        // moment get a mapping. Codes that already have one are kept; 602 gets 60201 and the rest
        // 709.
        for (const SaftAccountRow &row : service.accounts()) {
            if (row.saftCode.isEmpty())
                service.mapAccount(row.code, row.code == QLatin1String("602") ? QStringLiteral("60201")
                                                                               : QStringLiteral("709"));
        }
        service.setAccountsReviewed(true);
    }

    // The id is returned even when the save reports an error, so a test that depends on it should
    // look for the warning.
    qint64 save(const DocumentInput &in)
    {
        const OpResult r = service().save(in, true);
        if (!r.error.isEmpty())
            qWarning("%s: %s", qPrintable(in.typeCode), qPrintable(r.error));
        return r.id;
    }

    // This hides PostBooks::lines(), the reader of journal lines, which on these books needs the
    // qualified name. With basis false the document is saved with an empty basis.
    qint64 lines(const QString &type, const QDate &date, const QList<EntryLine> &entries, qint64 partnerId = 0,
                 bool basis = true)
    {
        DocumentInput in;
        in.typeCode = type;
        in.date = date;
        in.partnerId = partnerId;
        in.basis = basis ? QStringLiteral("Основание %1").arg(type) : QString();
        const OpResult r = service().saveLines(in, entries, true);
        if (!r.error.isEmpty())
            qWarning("%s: %s", qPrintable(type), qPrintable(r.error));
        return r.id;
    }

    // One posted document of each kind in March 2026, and one in February for the opening balances.
    void month()
    {
        // The openings balance: 500000 + 12000 - 30000 - 482000 = 0.
        db->exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, partner_id, amount_cents) "
                                "VALUES ('503', 2026, NULL, 500000), ('411', 2026, ?, 12000), "
                                "('401', 2026, ?, -30000), ('241', 2026, NULL, -482000)"),
                 {bgPlain, bgWithVat});
        // February's 4000 brings 503 down from 500000 to 496000 before March begins.
        lines(QStringLiteral("МО"), QDate(2026, 2, 10), {posted(QStringLiteral("602"), QStringLiteral("503"), 4000, {})});

        // The line is 2.5 × 12.345 = 30.8625, which is not a whole number of cents, so its amount
        // has to be rounded.
        DocumentInput sale = invoice(bgWithVat, {goodsLine(QStringLiteral("Кафе"), 2'500'000, 12'345'000)},
                                     QDate(2026, 3, 2));
        // Only this sale's line is tied to a stock item; the other invoice lines in this method
        // carry a text alone.
        sale.lines[0].itemId = goods;
        sale.typeCode = QStringLiteral("ФА");
        saleId = save(sale);
        DocumentInput serviceSale = invoice(german, {goodsLine(QStringLiteral("Консултация"), 1'000'000, 80'000'000, 0,
                                                               QStringLiteral("У21"))},
                                            QDate(2026, 3, 3));
        serviceSale.typeCode = QStringLiteral("ФА");
        save(serviceSale);
        // The credit note refers to the sale by saleId, so the sale must be saved first.
        noteId = service()
                     .creditNoteLines(saleId, QDate(2026, 3, 4),
                                      {goodsLine(QStringLiteral("Отстъпка"), 1'000'000, 5'000'000)},
                                      QStringLiteral("отстъпка"))
                     .id;
        DocumentInput purchase = invoice(bgWithVat, {goodsLine(QStringLiteral("Канцелария"), 1'000'000, 150'000'000)},
                                         QDate(2026, 3, 5));
        purchase.typeCode = QStringLiteral("ФП");
        purchase.number = QStringLiteral("0000000123");
        save(purchase);
        DocumentInput acquisition = invoice(german, {goodsLine(QStringLiteral("Материали"), 1'000'000, 400'000'000)},
                                            QDate(2026, 3, 6));
        acquisition.typeCode = QStringLiteral("ПР");
        save(acquisition);

        // The three currency figures agree to the cent: 511.30 × 1.0757 = 550.00541, or 550.00
        // dollars. The rate is therefore dollars for one unit of the books' currency.
        EntryLine dollars = posted(QStringLiteral("5031"), QStringLiteral("724"), 51130, QStringLiteral("Валута"));
        dollars.currency = QStringLiteral("USD");
        dollars.fxAmount = Money{55000};
        dollars.fxRate = Decimal{1'075'700};
        lines(QStringLiteral("БИ"), QDate(2026, 3, 10),
              {posted(QStringLiteral("503"), QStringLiteral("411"), 14814, QStringLiteral("Плащане")),
               posted(QStringLiteral("624"), QStringLiteral("503"), 250, QStringLiteral("Такса")), dollars},
              bgWithVat);
        // Counting the documents made by lines(), 503 now stands at 496000 + 14814 - 250 - 10000 =
        // 500564.
        lines(QStringLiteral("ПКО"), QDate(2026, 3, 11),
              {posted(QStringLiteral("501"), QStringLiteral("503"), 10000, QStringLiteral("Теглене"))});
        lines(QStringLiteral("МО"), QDate(2026, 3, 12), {posted(QStringLiteral("603"), QStringLiteral("241"), 1500, {})});
        // The partner is set on the entry itself, and the document is saved without one.
        EntryLine stock = posted(QStringLiteral("304"), QStringLiteral("401"), 3000, QStringLiteral("Приход"));
        stock.partnerId = bgWithVat;
        lines(QStringLiteral("СР"), QDate(2026, 3, 13), {stock});
        lines(QStringLiteral("ВЗ"), QDate(2026, 3, 31), {posted(QStringLiteral("604"), QStringLiteral("421"), 200000, {})});
        // Dated the day after March ends, so its 7000 belongs to no March figure.
        lines(QStringLiteral("МО"), QDate(2026, 4, 1), {posted(QStringLiteral("602"), QStringLiteral("503"), 7000, {})});
    }

    // Both ids stay 0 until month() has run.
    qint64 saleId = 0;
    qint64 noteId = 0;

    // A NULL or non-numeric result converts to 0, so it cannot be told from a real zero.
    qint64 sql(const QString &text, const QVariantList &values = {}) const { return db->scalar(text, values).toLongLong(); }
};

} // namespace tuvel::test
