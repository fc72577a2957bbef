/*
 * Fills a company file with accounts, partners and two items on construction, and offers free
 * functions that build document inputs, entry lines and VAT entries in memory. A test usually
 * joins goodsLine and invoice into an input, hands it to the service, and may then reshape the
 * stored draft by direct SQL. The default date of invoice and the fixed period of vatEntry both
 * lie in March 2026, so they agree unless a test changes one of them. Money is given in cents,
 * while rates, prices and quantities are in millionths.
 */
#pragma once

// A company file with the accounts, partners and items that documents need, and small builders of inputs.

#include "adminfixture.h"

#include "services/documents.h"
#include "services/support.h"

namespace tuvel::test {

// Percent in millionths: 20'000'000 is 20 %, the form that Decimal takes in goodsLine and
// vatEntry.
inline constexpr qint64 Rate20 = 20'000'000;
inline constexpr qint64 Rate9 = 9'000'000;

// The ids below are filled by the constructor from the inserted rows, so tests refer to partners
// and items by member and not by a fixed number.
struct DocBooks : AdminBooks {
    qint64 bgWithVat = 0;
    qint64 bgPlain = 0;
    qint64 german = 0;
    qint64 goods = 0;   // sale 12,50, purchase 6,00
    qint64 serviceItem = 0; // no accounts of its own

    DocBooks()
    {
        // These accounts are written without a parent, so the chart is flat: 7021 is not tied to
        // 702 by its row, nor are 702 to 704 tied to group 70.
        for (const char *code : {"304", "411", "4531", "4532", "401"})
            account(QString::fromLatin1(code), QStringLiteral("active_passive"));
        for (const char *code : {"602", "611", "613"})
            account(QString::fromLatin1(code), QStringLiteral("expense"));
        for (const char *code : {"702", "703", "704", "7021"})
            account(QString::fromLatin1(code), QStringLiteral("income"));
        // The last argument makes 709 the one inactive account of this chart.
        account(QStringLiteral("709"), QStringLiteral("income"), {}, {}, {}, false);
        account(QStringLiteral("70"), QStringLiteral("group"));
        // Three partners for three VAT cases: one with a VAT number, one without, and one in
        // Germany, also without a number. The first two leave the country to the table's default.
        bgWithVat = partner(QStringLiteral("Алфа"));
        db->exec(QStringLiteral("UPDATE partners SET vat_number = 'BG175074752' WHERE id = ?"), {bgWithVat});
        bgPlain = partner(QStringLiteral("Бета"));
        german = partner(QStringLiteral("Гама"));
        db->exec(QStringLiteral("UPDATE partners SET country = 'DE' WHERE id = ?"), {german});
        goods = item(QStringLiteral("С1"), QStringLiteral("Кафе на зърна"), QStringLiteral("goods"), 12'500'000, 6'000'000);
        serviceItem = item(QStringLiteral("У1"), QStringLiteral("Монтаж"), QStringLiteral("service"), 0, 0);
    }
    // Prices are in millionths, so 12'500'000 is 12,50. The row is inserted directly, past any
    // checks of a service, and the income and expense accounts go through textOrNull, since an
    // item may have none.
    qint64 item(const QString &code, const QString &name, const QString &kind, qint64 sale, qint64 purchase,
                const QString &income = {}, const QString &expense = {})
    {
        return db
            ->exec(QStringLiteral("INSERT INTO stock_items (code, name, unit, kind, sale_price_micros, "
                                  "purchase_price_micros, income_account, expense_account) VALUES (?, ?, 'кг', ?, ?, ?, ?, ?)"),
                   {code, name, kind, sale, purchase, textOrNull(income), textOrNull(expense)})
            .lastInsertId()
            .toLongLong();
    }
    DocumentService service(const QString &user = QStringLiteral("Иван Петров")) const
    {
        return DocumentService(d(), user, PostingAccounts{});
    }
    // A debit note's draft made a credit note's as older builds stored it, which no save now writes: its type КИ (or
    // a supplier's, ПКИ) and, `red`, its quantities, amounts and VAT below nought, as a note issued from its invoice
    // holds them.
    void asOlderCreditNoteDraft(qint64 draft, bool red = true, const QString &type = QStringLiteral("КИ")) const
    {
        // Direct updates, because the aim is a stored state that saving does not produce. The
        // draft must already be saved, and its status is left as it is.
        db->exec(QStringLiteral("UPDATE documents SET type_code = ? WHERE id = ?"), {type, draft});
        if (!red)
            return;
        // The signs are flipped in all four tables that hold the draft's figures, so header,
        // lines, entries and VAT records still agree. A base of 10000 cents with VAT of 2000
        // becomes -10000 and -2000 in each. Flipping is relative: a second red call on the same
        // draft would turn the figures positive again.
        db->exec(QStringLiteral("UPDATE documents SET vat_base_cents = -vat_base_cents, vat_amount_cents = "
                                "-vat_amount_cents, fx_base_cents = -fx_base_cents, fx_vat_cents = -fx_vat_cents "
                                "WHERE id = ?"),
                 {draft});
        // Only the quantity changes sign and the unit price stays, so quantity times price still
        // gives the negative base.
        db->exec(QStringLiteral("UPDATE document_lines SET quantity_micros = -quantity_micros, base_cents = "
                                "-base_cents, vat_cents = -vat_cents, fx_base_cents = -fx_base_cents, fx_vat_cents = "
                                "-fx_vat_cents WHERE document_id = ?"),
                 {draft});
        db->exec(QStringLiteral("UPDATE entries SET amount_cents = -amount_cents, quantity_micros = -quantity_micros "
                                "WHERE document_id = ?"),
                 {draft});
        db->exec(QStringLiteral("UPDATE vat_entries SET base_cents = -base_cents, vat_cents = -vat_cents, "
                                "deductible_cents = -deductible_cents WHERE document_id = ?"),
                 {draft});
    }
};

// Two pieces at 12,50 are passed as 2'000'000 and 12'500'000. The line is described by text alone
// and names no stock item or account.
inline DocLine goodsLine(const QString &description, qint64 quantity, qint64 price, qint64 rate = Rate20,
                  const QString &deal = {})
{
    DocLine l;
    l.description = description;
    l.quantity = Decimal{quantity};
    l.price = Decimal{price};
    l.vatRate = Decimal{rate};
    l.dealCode = deal;
    return l;
}

// The document type is left at the default of DocumentInput; a test that needs another type sets
// typeCode on the result before saving.
inline DocumentInput invoice(qint64 partnerId, const QList<DocLine> &lines, const QDate &date = QDate(2026, 3, 10))
{
    DocumentInput in;
    in.date = date;
    in.partnerId = partnerId;
    in.lines = lines;
    return in;
}

// Builds the line in memory and posts nothing; 12000 cents stand for 120,00.
inline EntryLine posted(const QString &debit, const QString &credit, qint64 cents, const QString &note)
{
    EntryLine l;
    l.debit = debit;
    l.credit = credit;
    l.amount = Money{cents};
    l.note = note;
    return l;
}

// For a base of 100,00 at 20 % the arguments are 10000, 2000 and Rate20; the VAT is taken as
// given, not worked out from the base and rate.
inline VatEntry vatEntry(const QString &deal, qint64 base, qint64 vat, qint64 rate, bool userChosen = false)
{
    VatEntry e;
    e.dealCode = deal;
    e.base = Money{base};
    e.vat = Money{vat};
    e.rate = Decimal{rate};
    // Fixed to the month of invoice's default date; for a document of another month the caller has
    // to replace it.
    e.period = QStringLiteral("2026-03");
    e.userChosen = userChosen;
    return e;
}

} // namespace tuvel::test
