// SaftService: the gathering of one month of the books, and the problems and figures of the month.

#include "services/saft.h"

#include "core/cashsets.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/identifiers.h"
#include "core/issuedparties.h"
#include "core/ledgersets.h"
#include "core/reversals.h"
#include "core/statementcache.h"
#include "core/stocksets.h"
#include "services/cashaccounts.h"
#include "services/closing.h"
#include "services/declarations.h"
#include "services/goodslines.h"
#include "services/settingvalues.h"
#include "services/vat.h"


namespace tuvel {

namespace {

// Reads one month of the books into a single `Data` record and derives from it the month's
// findings and figures. `collect` works in a fixed order: company, accounts, partners, partner
// balances, documents, and then the journal lines, VAT entries and goods lines, which are attached
// to the documents already read; later steps use the account map, the partner cards and the
// document index built by earlier ones. `problems` and `stats` each run `collect` afresh and share
// no state between calls. A refusal by `collect` becomes one blocking finding in `problems` and
// all-zero figures in `stats`.
QDate isoDay(const QString &text)
{
    return QDate::fromString(text, Qt::ISODate);
}

// A partner's country as the file writes it: its two-letter code, else "BG".
QString countryOf(const QString &stored)
{
    // Only the length is tested after trimming and upper-casing: " de " gives "DE", while an empty
    // text or a written-out name gives "BG". Partner IDs worked out in `collect` therefore start
    // from a two-character country.
    const QString country = stored.trimmed().toUpper();
    return country.size() == 2 ? country : QStringLiteral("BG");
}

// Decides which documents receive `invoiceLines` in `collect`; documents of the other sections
// keep that list empty.
bool isInvoice(const SaftService::Data::Doc &doc)
{
    return doc.section == SaftSection::SalesInvoices || doc.section == SaftSection::PurchaseInvoices;
}

// The account on the other side of the partner's account in a sales or purchase document's lines.
QString counterAccount(const SaftService::Data::Doc &doc)
{
    if (doc.lines.isEmpty())
        return {};
    const bool sale = doc.section == SaftSection::SalesInvoices;
    const QLatin1String partnerPrefix = sale ? QLatin1String("41") : QLatin1String("40");
    for (const SaftService::Data::Line &line : doc.lines) {
        const QString &partnerSide = sale ? line.countedDebit : line.countedCredit;
        const QString &other = sale ? line.countedCredit : line.countedDebit;
        if (!other.startsWith(QLatin1String("453")) && partnerSide.startsWith(partnerPrefix))
            return other;
    }
    return sale ? doc.lines.first().countedCredit : doc.lines.first().countedDebit;
}

// Whether the agency's account of a line is one of goods: tangible fixed assets, materials, products and goods, the
// materials spent and the sales of products, goods, fixed assets and materials.
bool goodsAccount(const QString &saftCode)
{
    // The prefixes are compared with the agency's code, not with the company's own, so callers
    // translate through `accountMap` first. An unmapped account arrives as an empty text, matches
    // no prefix and so does not count as goods.
    static const QStringList prefixes{QStringLiteral("20"),  QStringLiteral("30"),  QStringLiteral("601"),
                                      QStringLiteral("701"), QStringLiteral("702"), QStringLiteral("705"),
                                      QStringLiteral("706")};
    return std::any_of(prefixes.cbegin(), prefixes.cend(),
                       [&](const QString &prefix) { return saftCode.startsWith(prefix); });
}

QString monthLabel(int year, int month)
{
    // March 2024 reads "03.2024": the month is padded to two places and the year is written as it
    // stands.
    return QStringLiteral("%1.%2").arg(month, 2, 10, QLatin1Char('0')).arg(year);
}

} // namespace

bool SaftService::digits(const QString &text, int min, int max)
{
    return DeclarationService::digits(text, min, max);
}

QString SaftService::partnerId(const QString &eikIn, const QString &vatIn, const QString &countryIn, qint64 id)
{
    // The first two digits of the result tell which kind of number follows. For a Bulgarian
    // partner "123456789" gives "10123456789" and a number of ten digits gets "13" in front.
    // `problemsOf` recognises the partners without a usable number by the beginnings "14" and
    // "15", so a change of these codes has to be made there too.
    const QString eik = eikIn.trimmed();
    const QString vat = vatIn.trimmed().toUpper().remove(QLatin1Char(' '));
    const QString country = countryIn.trimmed().toUpper();
    if (country.isEmpty() || country == QLatin1String("BG")) {
        if (digits(eik, 9, 9) || digits(eik, 13, 13))
            return QStringLiteral("10") + eik;
        if (digits(eik, 10, 10))
            return QStringLiteral("13") + eik;
        // Reached when the EIK field holds no number of a known length. The size includes the two
        // letters: "BG" with nine digits is 11 characters and takes "10", with ten digits 12
        // characters and takes "13".
        if (vat.startsWith(QLatin1String("BG")) && digits(vat.mid(2), 9, 10))
            return (vat.size() == 11 ? QStringLiteral("10") : QStringLiteral("13")) + vat.mid(2);
        // The partner's own id in the program keeps two partners without numbers apart. A
        // Bulgarian partner ends here at the latest and does not reach the foreign rules below.
        return QStringLiteral("15") + QString::number(id);
    }
    if (!vat.isEmpty()) {
        // The prefix is added only where the stored number lacks it, so for a country whose prefix
        // is DE both "123456789" and "DE123456789" end as "11DE123456789". It comes from
        // `ids::vatPrefix` and not from the country code directly.
        const QString prefix = ids::vatPrefix(country);
        return (VatService::isEuCountry(country) ? QStringLiteral("11") : QStringLiteral("12")) +
               (vat.startsWith(prefix) ? vat : prefix + vat);
    }
    // The agency keeps 12 for states outside the EU: an EU partner with no VAT number has this file's own code.
    if (!eik.isEmpty())
        return VatService::isEuCountry(country) ? QStringLiteral("14") + country + QString::number(id)
                                                : QStringLiteral("12") + country + eik;
    return QStringLiteral("15") + QString::number(id);
}

bool SaftService::collect(int year, int month, Data &data, QString *error) const
{
    // The month's end is the day before the first of the next month, which settles month lengths
    // and leap years: for February 2024 it is 1 March less a day, 29 February. The year's start is
    // needed as well, since opening balances are held per fiscal year and the moves since 1
    // January are added to them.
    const QDate first(year, month, 1);
    const QDate last = first.addMonths(1).addDays(-1);
    const QDate yearStart(year, 1, 1);
    const QString f = isoDate(first);
    const QString l = isoDate(last);
    const QString y = isoDate(yearStart);

    // The company's number is checked before the books are read, so this refusal costs little. The
    // company must have 9 or 13 digits; the ten digits that `partnerId` accepts for a partner are
    // refused here. On a refusal `data` is left partly filled and is not to be used.
    data.company = CompanyService(db_).info();
    data.settings = settings();
    const QString eik = data.company.eik.trimmed();
    if (!digits(eik, 9, 9) && !digits(eik, 13, 13)) {
        if (error)
            *error = QStringLiteral("Фирмата няма ЕИК от 9 или 13 цифри: „Файл › Данни за фирмата“.");
        return false;
    }
    data.companySaftId = QStringLiteral("10") + eik;

    // The default bank account's IBAN comes first and the one in the company's data stands in when
    // that is empty or there is no such account. If both are empty the gathering goes on, and
    // `problemsOf` reports it as blocking.
    if (const std::optional<CashAccount> bank = CashAccountService{db_, QString()}.defaultOf(cashkind::Bank))
        data.iban = bank->iban.trimmed().remove(QLatin1Char(' '));
    if (data.iban.isEmpty())
        data.iban = data.company.iban.trimmed().remove(QLatin1Char(' '));
    data.phone = setting(db_, QStringLiteral("company.phone"));
    data.email = setting(db_, QStringLiteral("company.email"));

    // `cashAccountCodes` takes the accounts of every kind and `tillCodes` those of the cash kind
    // alone. The kind is compared as UTF-8 bytes, so the constant is converted once, ahead of the
    // loop.
    const QByteArray till = cashkind::Cash.toUtf8();
    db_.each(QStringLiteral("SELECT account_code, kind FROM cash_accounts"), {}, [&](const SqlRow &r) {
        data.cashAccountCodes.insert(r.text(0));
        if (r.utf8(1) == till)
            data.tillCodes.insert(r.text(0));
    });

    // The same lookups serve the account map and the goods-or-services choice below, so the whole
    // month is translated by one reading of the mapping tables.
    const Lookups maps = lookups();

    // Every account of the chart with its balance before the month and at its end, from one pass over the
    // year's lines (each line's debit adds, its credit takes away).
    QHash<QString, std::pair<qint64, qint64>> moves; // account → before the month, in the month
    // Each journal line enters twice, once under its debit and once with a minus under its credit.
    // `UNION ALL` is required: a plain `UNION` would merge two lines of equal account, amount and
    // day into one. The bound values follow the question marks: the month's start twice, then the
    // span from 1 January to the month's end for each half.
    db_.each(QStringLiteral("SELECT code, SUM(CASE WHEN doc_date < ? THEN amount ELSE 0 END), "
                            "SUM(CASE WHEN doc_date >= ? THEN amount ELSE 0 END) FROM ("
                            "SELECT debit_code AS code, amount_cents AS amount, doc_date FROM ledger_lines "
                            "WHERE doc_date >= ? AND doc_date <= ? UNION ALL "
                            "SELECT credit_code, -amount_cents, doc_date FROM ledger_lines "
                            "WHERE doc_date >= ? AND doc_date <= ?) GROUP BY code"),
             {f, f, y, l, y, l}, [&](const SqlRow &r) { moves.insert(r.text(0), {r.integer(1), r.integer(2)}); });
    // The opening balances of an account may lie in several rows, as they are also kept by
    // partner, so they are summed; an account without any gets 0. The kind condition is joined in
    // as a piece of SQL and must keep the alias `a`.
    db_.each(QStringLiteral("SELECT a.code, a.name, a.kind, COALESCE((SELECT SUM(o.amount_cents) FROM opening_balances o "
                            "WHERE o.account_code = a.code AND o.fiscal_year = ?), 0) FROM accounts a "
                            "WHERE ") + acckind::notGroup(QStringLiteral("a")) + QStringLiteral(" ORDER BY a.code"),
             {year}, [&](const SqlRow &r) {
                 Data::Account a;
                 a.code = r.text(0);
                 a.name = r.text(1);
                 a.kind = r.text(2);
                 // An account without moves this year yields a pair of zeros. With 100.00 carried
                 // into the year, 20.00 moved before the month and -5.00 within it, the month
                 // opens at 120.00 and closes at 115.00.
                 const auto [before, during] = moves.value(a.code);
                 a.opening = Money{r.integer(3) + before};
                 a.closing = a.opening + Money{during};
                 a.saftCode = accountOf(maps, a.code);
                 // An account without a counterpart is entered with an empty code and not left
                 // out, so that `problemsOf` can name it.
                 data.accountMap.insert(a.code, a.saftCode);
                 data.accounts.append(a);
             });

    // All partner cards are read, whether the month names them or not; `namedPartners` narrows
    // them down later. They must be in place before the balances and the documents, which look
    // partners up by id.
    db_.each(QStringLiteral("SELECT id, name, COALESCE(eik, ''), COALESCE(vat_number, ''), COALESCE(city, ''), "
                            "COALESCE(country, ''), COALESCE(address, ''), related_party, COALESCE(related_from, ''), "
                            "anonymised FROM partners"),
             {}, [&](const SqlRow &r) {
                 Data::Partner p;
                 p.id = r.integer(0);
                 p.name = r.text(1);
                 p.eik = r.text(2).trimmed();
                 p.vatNumber = r.text(3).trimmed();
                 p.city = r.text(4).trimmed();
                 p.country = countryOf(r.text(5));
                 p.address = r.text(6).trimmed();
                 p.related = r.integer(7) != 0;
                 // An empty date text gives an invalid date, which stands for a relation from the
                 // start.
                 p.relatedFrom = isoDay(r.text(8));
                 p.erased = r.integer(9) != 0;
                 // The ID is worked out from the card as it is now; a document gets its own from
                 // the details it was issued with.
                 p.saftId = partnerId(p.eik, p.vatNumber, p.country, p.id);
                 data.partners.insert(p.id, p);
             });

    db_.each(
        QStringLiteral(
            "SELECT partner_id, account, SUM(opening), SUM(movement), SUM(n) FROM ("
            "SELECT partner_id, account_code AS account, amount_cents AS opening, 0 AS movement, 0 AS n "
            "FROM opening_balances WHERE fiscal_year = ? AND partner_id IS NOT NULL UNION ALL "
            "SELECT partner_id, debit_code, CASE WHEN doc_date < ? THEN amount_cents ELSE 0 END, "
            "CASE WHEN doc_date >= ? THEN amount_cents ELSE 0 END, CASE WHEN doc_date >= ? THEN 1 ELSE 0 END "
            "FROM ledger_lines WHERE partner_id IS NOT NULL AND doc_date >= ? AND doc_date <= ? UNION ALL "
            "SELECT partner_id, credit_code, CASE WHEN doc_date < ? THEN -amount_cents ELSE 0 END, "
            "CASE WHEN doc_date >= ? THEN -amount_cents ELSE 0 END, CASE WHEN doc_date >= ? THEN 1 ELSE 0 END "
            "FROM ledger_lines WHERE partner_id IS NOT NULL AND doc_date >= ? AND doc_date <= ?) "
            "WHERE account LIKE '40%' OR account LIKE '41%' GROUP BY partner_id, account"),
        {year, f, f, f, y, l, f, f, f, y, l}, [&](const SqlRow &r) {
            // The last column counts the month's lines, because a zero movement does not mean that
            // nothing happened. An invoice of 120.00 paid within the month leaves opening 0 and
            // movement 0, but two lines, so the partner stays listed at zero. Skipped are those
            // with neither an opening balance nor a line in the month.
            const qint64 opening = r.integer(2);
            if (opening == 0 && r.integer(4) == 0)
                return;
            const qint64 partner = r.integer(0);
            if (!data.partners.contains(partner))
                return;
            const QString account = r.text(1);
            // The key holds the agency's account, so the company's accounts 4011 and 4012, if both
            // are mapped to one code, fall under one key. That is why the amounts below are added
            // and not assigned.
            const Data::PartyKey key{partner, data.accountMap.value(account)};
            // The company's own account code decides between customer and supplier, whatever it is
            // mapped to. The query lets through only codes beginning 40 or 41, so everything that
            // is not 41 is a supplier's. Debit is positive on both sides, so a sum owed to a
            // supplier is negative.
            Data::Balance &b = (account.startsWith(QLatin1String("41")) ? data.customerBalances
                                                                         : data.supplierBalances)[key];
            b.opening += Money{opening};
            b.closing += Money{opening + r.integer(3)};
        });

    // The month's posted documents with their partners as issued, then their lines, VAT entries and goods lines,
    // each read in one pass. A storno, which has no currency of its own, is in that of the document it takes back,
    // its amount in the currency negated.
    QHash<qint64, qsizetype> at;
    // Keeps the message for the first document whose kind has no row in the table of kinds. The
    // row callback cannot leave `collect`, so the refusal waits until the query has finished.
    QString unplaced;
    db_.each(QStringLiteral("SELECT d.id, d.type_code, d.kind, COALESCE(d.number, ''), d.basis, d.doc_date, "
                            "substr(d.created_at, 1, 10), substr(COALESCE(d.posted_at, d.created_at), 1, 10), "
                            "COALESCE(d.partner_id, 0), COALESCE(d.tax_event_date, ''), COALESCE(d.cash_vat, 0), "
                            "COALESCE(d.vat_base_cents, 0), COALESCE(d.vat_amount_cents, 0), d.type_code = ?, "
                            "CASE WHEN COALESCE(d.currency, '') = '' THEN COALESCE(o.currency, '') ELSE d.currency END, "
                            "CASE WHEN COALESCE(d.currency, '') = '' THEN COALESCE(o.fx_rate_micros, 0) "
                            "ELSE COALESCE(d.fx_rate_micros, 0) END, "
                            "CASE WHEN COALESCE(d.currency, '') = '' THEN -COALESCE(o.fx_base_cents, 0) "
                            "ELSE COALESCE(d.fx_base_cents, 0) END, ")
                 + issuedparty::name() + QStringLiteral(", ") + issuedparty::column("city") + QStringLiteral(", ")
                 + issuedparty::column("country") + QStringLiteral(", ") + issuedparty::column("eik")
                 + QStringLiteral(", ") + issuedparty::column("vat_number") + QStringLiteral(", ")
                 + issuedparty::column("address") + QStringLiteral(", ") + VatService::ledgerDate(QStringLiteral("d"))
                 + QStringLiteral(" FROM documents d LEFT JOIN partners p ON p.id = d.partner_id "
                                  "LEFT JOIN documents o ON o.id = d.storno_of")
                 + issuedparty::join()
                 + QStringLiteral("WHERE d.status = ? AND d.doc_date BETWEEN ? AND ? ORDER BY d.doc_date, d.id"),
             {doctype::Storno, docstatus::Posted, f, l}, [&](const SqlRow &r) {
                 // The fields are taken by column position, up to 23 for the ledger date that
                 // closes the select list. A column added in the middle of the query shifts all
                 // the numbers after it.
                 Data::Doc d;
                 d.id = r.integer(0);
                 d.typeCode = r.text(1);
                 d.kind = r.text(2);
                 const DocumentKind *row = documentKind(d.kind);
                 if (!row && unplaced.isEmpty())
                     unplaced = (d.typeCode + QLatin1Char(' ') + r.text(3)).trimmed() + QStringLiteral(": ")
                         + unplacedKind(d.kind);
                 d.section = row ? row->saft : SaftSection::None;
                 d.number = r.text(3);
                 d.basis = r.text(4).simplified();
                 d.date = isoDay(r.text(5));
                 d.invoiceDate = isoDay(r.text(23));
                 d.entered = isoDay(r.text(6));
                 d.posted = isoDay(r.text(7));
                 d.partnerId = r.integer(8);
                 d.taxPointDate = isoDay(r.text(9));
                 d.cashVat = r.integer(10) != 0;
                 d.vatBase = Money{r.integer(11)};
                 d.vatAmount = Money{r.integer(12)};
                 d.storno = r.integer(13) != 0;
                 d.currency = r.text(14);
                 d.fxRate = r.integer(15);
                 d.fxBase = Money{r.integer(16)};
                 d.party.name = r.text(17);
                 // A town the document was issued without is the card's, as in the partner's own entry.
                 d.party.city = r.text(18).trimmed();
                 if (d.party.city.isEmpty())
                     d.party.city = data.partners.value(d.partnerId).city;
                 d.party.country = countryOf(r.text(19));
                 d.party.eik = r.text(20).trimmed();
                 d.party.vatNumber = r.text(21).trimmed();
                 d.party.address = r.text(22).trimmed();
                 // The same rule as for the card, applied to the details on the document. If the
                 // partner's number has changed since, this ID differs from the one in `partners`.
                 d.party.saftId = partnerId(d.party.eik, d.party.vatNumber, d.party.country, d.partnerId);
                 // The index is noted before the append, when the list's size is still the
                 // position the document will take. The list may move in memory as it grows, so
                 // positions are kept and not pointers. They hold as long as nothing is removed,
                 // which is why the documents without journal lines are dropped only after the
                 // last use of `at`.
                 at.insert(d.id, data.documents.size());
                 data.documents.append(d);
             });
    // A document the file could list nowhere stops it.
    if (!unplaced.isEmpty()) {
        if (error)
            *error = unplaced;
        return false;
    }
    // The same status and dates as the query of the documents, so that a VAT entry read under it
    // finds its document in `at`.
    const QString ofMonth = QStringLiteral("document_id IN (SELECT id FROM documents WHERE status = ? AND "
                                           "doc_date BETWEEN ? AND ?)");
    // The three pieces of SQL give the sides and the amount as they count, for the table alias
    // `l`. They may not bring question marks of their own, since only the two dates are bound.
    const reversal::CountedLine counted = reversal::countedLine(QStringLiteral("l"));
    db_.each(QStringLiteral("SELECT l.document_id, l.entry_id, l.debit_code, l.credit_code, l.amount_cents, "
                            "COALESCE(l.note, ''), COALESCE(l.partner_id, 0), COALESCE(l.currency, ''), "
                            "COALESCE(l.fx_amount_cents, 0), COALESCE(l.fx_rate_micros, 0), %1, %2, %3 "
                            "FROM ledger_lines l WHERE l.doc_date BETWEEN ? AND ? "
                            "ORDER BY l.document_id, l.line_no, l.entry_id")
                 .arg(counted.debit, counted.credit, counted.amount),
             {f, l}, [&](const SqlRow &r) {
                 Data::Doc &d = data.documents[at.value(r.integer(0))];
                 Data::Line line;
                 line.id = r.integer(1);
                 line.debit = r.text(2);
                 line.credit = r.text(3);
                 line.amount = Money{r.integer(4)};
                 line.note = r.text(5).simplified();
                 // A line without a partner takes the document's, so `namedPartners` can go by the
                 // lines alone. It stays 0 where the document has none either.
                 line.partnerId = r.integer(6) > 0 ? r.integer(6) : d.partnerId;
                 line.currency = r.text(7);
                 line.fxAmount = Money{r.integer(8)};
                 line.fxRate = r.integer(9);
                 line.countedDebit = r.text(10);
                 line.countedCredit = r.text(11);
                 line.counted = Money{r.integer(12)};
                 // An unchanged debit side means the line counts as booked. A reverse entry booked
                 // 701/411 for 100.00 in a currency counts as 411/701, so its currency amount
                 // becomes -100.00, in step with `counted`.
                 line.countedFx = line.countedDebit == line.debit ? line.fxAmount : Money{-line.fxAmount.cents};
                 d.lines.append(line);
             });
    db_.each(QStringLiteral("SELECT document_id, deal_code, base_cents, vat_cents, rate_micros, COALESCE(doc_code, '') "
                            "FROM vat_entries WHERE ") +
                 ofMonth + QStringLiteral(" ORDER BY document_id, id"),
             {docstatus::Posted, f, l}, [&](const SqlRow &r) {
                 // The entries keep the order of their ids within a document; the first one
                 // supplies the deal where nothing better is found below.
                 data.documents[at.value(r.integer(0))].taxes.append(
                     Data::TaxEntry{r.text(1), Money{r.integer(2)}, Money{r.integer(3)}, r.integer(4), r.text(5)});
             });
    // Goods or services: as the deal says where it does, else as the item, else as the line's account.
    const auto service = [&](const QString &dealCode, QByteArrayView itemKind, const QString &account) {
        // The order of the three tests is the rule: a deal that states goods or services wins even
        // over the kind of the stock item. Lines without an item arrive with an empty kind and are
        // judged by the account, where an unmapped one comes out as a service.
        if (const auto deal = maps.dealServices.constFind(dealCode); deal != maps.dealServices.cend())
            return *deal;
        if (!itemKind.isEmpty())
            return QLatin1String(itemKind.data(), itemKind.size()) != itemkind::Goods;
        return !goodsAccount(data.accountMap.value(account));
    };
    // The counter accounts are worked out once the journal lines are in and ahead of the goods
    // lines, which fall back on them when they name no account. The lines built from VAT entries
    // take theirs from here too.
    QHash<qint64, QString> counters;
    for (const Data::Doc &d : std::as_const(data.documents)) {
        if (isInvoice(d))
            counters.insert(d.id, counterAccount(d));
    }
    // The goods lines of each invoice: its own, or those a storno or a note of the whole invoice takes back.
    db_.each(QStringLiteral("WITH RECURSIVE ")
                 + goodslines::sources(QStringLiteral("SELECT id FROM documents WHERE status = ? AND doc_date "
                                                      "BETWEEN ? AND ?"))
                 + QStringLiteral(" SELECT s.document_id, l.line_no, COALESCE(i.code, ''), COALESCE(i.kind, ''), "
                                  "l.description, l.quantity_micros, COALESCE(l.unit, ''), l.price_micros, "
                                  "s.sign * l.base_cents, COALESCE(l.vat_rate_micros, 0), s.sign * l.vat_cents, "
                                  "COALESCE(l.deal_code, ''), COALESCE(l.account_code, ''), "
                                  "s.sign * COALESCE(l.fx_base_cents, 0), COALESCE(o.currency, ''), "
                                  "COALESCE(o.fx_rate_micros, 0) FROM source s "
                                  "JOIN document_lines l ON l.document_id = s.source_id "
                                  "JOIN documents o ON o.id = s.source_id "
                                  "LEFT JOIN stock_items i ON i.id = l.item_id ORDER BY s.document_id, l.line_no, l.id"),
             {docstatus::Posted, f, l}, [&](const SqlRow &r) {
                 Data::Doc &d = data.documents[at.value(r.integer(0))];
                 if (!isInvoice(d))
                     return;
                 Data::InvoiceLine line;
                 line.lineNo = qint32(r.integer(1));
                 line.productCode = r.text(2).isEmpty() ? GenericProduct : r.text(2);
                 line.description = r.text(4).simplified();
                 // The quantity and the price stay as written on the source line, while the base,
                 // the VAT and the currency amount come already multiplied by the source's sign.
                 // In a line taken back, the minus is in the amounts.
                 line.quantity = r.integer(5);
                 line.unit = r.text(6);
                 // A line is priced in the currency of the document it is of, in euro here: also where a storno,
                 // which has no currency of its own, takes it back.
                 const QString currency = r.text(14);
                 const qint64 rate = r.integer(15);
                 const bool foreign = !currency.isEmpty() && currency != QLatin1String("EUR") && rate > 0;
                 // The rate is units of the currency for one euro, so the price is divided by it.
                 // All three values are in millionths: a price of 110000000 at a rate of 1100000
                 // gives 100000000, which is 100.00 euro. The test for a rate above 0 also guards
                 // the division.
                 line.price = foreign ? mulDivRound(r.integer(7), 1'000'000, rate) : r.integer(7);
                 line.base = Money{r.integer(8)};
                 line.vatRate = r.integer(9);
                 line.vat = Money{r.integer(10)};
                 // The line keeps the deal it was posted with; the file follows the one its entry declares now.
                 QList<VatEntry> entries;
                 for (const Data::TaxEntry &t : std::as_const(d.taxes)) {
                     VatEntry e;
                     e.dealCode = t.dealCode;
                     e.base = t.base;
                     e.rate = Decimal{t.rate};
                     entries << e;
                 }
                 // The VAT entries, the line's own deal and its rate go in together, since a
                 // document can carry entries of several deals. If no deal comes back, the
                 // document's first entry gives one.
                 line.dealCode = VatService::declaredDeal(entries, r.text(11), Decimal{line.vatRate});
                 if (line.dealCode.isEmpty() && !d.taxes.isEmpty())
                     line.dealCode = d.taxes.first().dealCode;
                 line.account = r.text(12).isEmpty() ? counters.value(d.id) : r.text(12);
                 line.fxBase = Money{r.integer(13)};
                 // Must follow the two assignments above, as the choice between goods and services
                 // reads the final deal and the final account.
                 line.service = service(line.dealCode, r.utf8(3), line.account);
                 d.invoiceLines.append(line);
             });
    for (Data::Doc &d : data.documents) {
        if (!isInvoice(d))
            continue;
        if (d.invoiceLines.isEmpty()) {
            // A document without lines of its own nor a source with lines: a line of each VAT entry where the
            // entries make its base and VAT, else one line of the whole under its first entry.
            Money base;
            Money vat;
            for (const Data::TaxEntry &t : std::as_const(d.taxes)) {
                base += t.base;
                vat += t.vat;
            }
            // Two entries of 100.00 and 50.00 make two lines when the document's base is 150.00
            // and the VAT agrees as well. If the document says 160.00, one line of 160.00 is
            // written under the first entry's deal and rate, so the lines add up to the document
            // in either case. Without entries the deal is empty and the rate 0.
            QList<Data::TaxEntry> parts = d.taxes;
            if (parts.size() < 2 || base != d.vatBase || vat != d.vatAmount)
                parts = {Data::TaxEntry{d.taxes.isEmpty() ? QString() : d.taxes.first().dealCode, d.vatBase,
                                        d.vatAmount, d.taxes.isEmpty() ? 0 : d.taxes.first().rate, {}}};
            // The amount in the currency shared as the bases, the last line taking what is left.
            Money fxLeft = d.fxBase;
            for (qsizetype i = 0; i < parts.size(); ++i) {
                const Data::TaxEntry &part = parts.at(i);
                Data::InvoiceLine line;
                line.lineNo = qint32(i + 1);
                line.account = counters.value(d.id);
                line.productCode = GenericProduct;
                line.description = d.basis;
                // The quantity stays at its default of one, so the price is the base itself,
                // turned from cents into millionths: 12.34 is 1234 cents and becomes 12340000.
                line.price = part.base.cents * 10000;
                line.vatRate = part.rate;
                line.base = part.base;
                line.vat = part.vat;
                line.dealCode = part.dealCode;
                const bool last = i + 1 == parts.size();
                // With 100.00 in the currency over three equal bases of 30.00, the first two lines
                // get 33.33 and the last 33.34, so rounding loses nothing. Where the document's
                // base is 0 there is nothing to share by: the earlier lines get 0 and the last the
                // whole amount, and the division by zero is avoided.
                line.fxBase = last ? fxLeft
                                   : Money{d.vatBase.cents == 0
                                               ? 0
                                               : mulDivRound(d.fxBase.cents, part.base.cents, d.vatBase.cents)};
                fxLeft -= line.fxBase;
                line.service = service(line.dealCode, {}, line.account);
                d.invoiceLines.append(line);
            }
        }
    }
    // A document without journal lines (a count, a scrapping or a return of goods of no value, its storno) is no
    // transaction.
    data.documents.removeIf([](const Data::Doc &d) { return d.lines.isEmpty(); });

    // The active items and every item a line of the file names, inactive since or not.
    bool generic = false;
    // Gathered after the documents without journal lines are gone, so an item that only they
    // mention does not bring an inactive product into the list.
    QSet<QString> named;
    for (const Data::Doc &d : std::as_const(data.documents)) {
        for (const Data::InvoiceLine &line : d.invoiceLines) {
            generic = generic || line.productCode == GenericProduct;
            named.insert(line.productCode);
        }
    }
    db_.each(QStringLiteral("SELECT code, name, kind, COALESCE(unit, ''), COALESCE(cn_code, ''), id, active "
                            "FROM stock_items ORDER BY code"),
             {}, [&](const SqlRow &r) {
                 if (r.integer(6) != 1 && !named.contains(r.text(0)))
                     return;
                 // Spaces are taken out of the code here, so "1234 56 78" passes the test for
                 // eight digits in `problemsOf`.
                 data.products.append(Data::Product{r.text(0), r.text(1), r.text(4).remove(QLatin1Char(' ')),
                                                    r.text(3), QLatin1String(r.utf8(2).data(), r.utf8(2).size()) != itemkind::Goods, r.integer(5)});
             });
    // The generic product joins when a line uses it, and also when there is no other product, so
    // the list is not empty after a successful gathering. It counts as a service and therefore
    // needs no commodity code.
    if (generic || data.products.isEmpty())
        data.products.append(Data::Product{GenericProduct,
                                           QStringLiteral("Доставка без код в номенклатурата на стоките и услугите"),
                                           QString(), QStringLiteral("бр"), true, 0});
    return true;
}

QSet<qint64> SaftService::namedPartners(const Data &data)
{
    // The balances are keyed by partner and agency account, so one partner can come up several
    // times, and the set keeps it once. A partner id of 0 on a line means no partner and is left
    // out.
    QSet<qint64> named;
    for (auto it = data.customerBalances.keyBegin(); it != data.customerBalances.keyEnd(); ++it)
        named.insert(it->first);
    for (auto it = data.supplierBalances.keyBegin(); it != data.supplierBalances.keyEnd(); ++it)
        named.insert(it->first);
    for (const Data::Doc &d : data.documents) {
        for (const Data::Line &line : d.lines) {
            if (line.partnerId > 0)
                named.insert(line.partnerId);
        }
    }
    return named;
}

QList<SaftProblem> SaftService::problemsOf(const Data &data, const Lookups &maps, int year, int month) const
{
    // The findings come in the order of the checks, and the last field of each tells whether it
    // stops the file. The caller supplies the lookups, so the units are checked against the
    // mapping it has read.
    QList<SaftProblem> out;
    if (data.settings.city.isEmpty())
        out.append({QStringLiteral("Не е въведено населеното място на фирмата"), QStringLiteral("form:saftset:0"), true});
    if (data.iban.isEmpty())
        out.append({QStringLiteral("Фирмата няма банкова сметка с IBAN"), QStringLiteral("go:bank.a"), true});
    for (const Data::Account &a : data.accounts) {
        if (a.saftCode.isEmpty())
            out.append({QStringLiteral("Сметка %1 „%2“ няма съответна сметка в номенклатурата на НАП").arg(a.code, a.name),
                        QStringLiteral("form:saftacc:%1").arg(a.code), true});
    }
    if (!accountsReviewed())
        out.append({QStringLiteral("Сметките не са сверени с номенклатурата на НАП: същият код може да значи друго там"),
                    QStringLiteral("go:file.sfa"), false});
    // The file opens the month from the year's openings: while they wait to be carried again, or were never carried,
    // it gives them as they stand now.
    if (const QString reason = ClosingService{db_, user_}.provisionalReason(year); !reason.isEmpty())
        out.append({QStringLiteral("Началните салда за %1 г. са предварителни: %2").arg(year).arg(reason),
                    QStringLiteral("go:fs.c"), false});
    else if (const QString missing = ClosingService{db_, user_}.uncarriedReason(year); !missing.isEmpty())
        out.append({QStringLiteral("Началните салда за %1 г. липсват: %2").arg(year).arg(missing),
                    QStringLiteral("go:fs.c"), false});

    // Partners in the order of their ids, so that the list reads the same on every build.
    const QSet<qint64> named = namedPartners(data);
    QList<qint64> ids(named.cbegin(), named.cend());
    // A `QSet` has no dependable order, so the ids are sorted before the findings are written.
    std::sort(ids.begin(), ids.end());
    for (const qint64 id : std::as_const(ids)) {
        const Data::Partner p = data.partners.value(id);
        const QString link = QStringLiteral("form:partner:%1").arg(id);
        // An erased person has neither a town nor a number any more, and gets neither back.
        if (p.erased) {
            out.append({QStringLiteral("Контрагентът „%1“ е с заличени лични данни: подава се с номера си в програмата, "
                                       "без населено място")
                            .arg(p.name),
                        link, false});
            // Leaving here keeps the missing town of an erased partner from becoming a blocking
            // finding, which nobody could clear.
            continue;
        }
        if (p.city.isEmpty())
            out.append({QStringLiteral("Контрагентът „%1“ няма населено място").arg(p.name), link, true});
        // The beginnings "14" and "15" are those `partnerId` gives when it falls back on the
        // partner's id in the program. The file can still be made with such an ID, so both
        // findings are notices.
        if (p.saftId.startsWith(QLatin1String("14")))
            out.append({QStringLiteral("Контрагентът „%1“ от ЕС няма номер по ДДС: подава се с номера си в програмата")
                            .arg(p.name),
                        link, false});
        if (p.saftId.startsWith(QLatin1String("15")))
            out.append({QStringLiteral("Контрагентът „%1“ няма ЕИК или номер по ДДС: подава се с номера си в програмата")
                            .arg(p.name),
                        link, false});
    }

    // The units of the goods and of the invoices' lines; a line without a unit is a piece.
    QSet<QString> units;
    const auto unit = [&](const QString &written) {
        // `units` holds the units already reported, so one without a code that stands on fifty
        // lines gives one finding. Units that do have a code are not remembered and are looked up
        // again each time.
        if (!units.contains(written) && unitOf(maps, written).isEmpty()) {
            units.insert(written);
            out.append({QStringLiteral("Мерната единица „%1“ няма код в номенклатурата").arg(written),
                        QStringLiteral("form:saftunit:%1").arg(written), true});
        }
    };
    for (const Data::Product &p : data.products)
        unit(p.unit);
    for (const Data::Doc &d : data.documents) {
        for (const Data::InvoiceLine &line : d.invoiceLines) {
            // Whitespace is tidied before the lookup, so that "кв.  м" and "кв. м" are not
            // reported as two different units.
            if (const QString written = line.unit.simplified(); !written.isEmpty())
                unit(written);
        }
    }
    for (const Data::Product &p : data.products) {
        // Exactly eight digits are asked for, and of goods alone. The finding does not block, as
        // the file then gives 0 in place of the code.
        if (!p.service && !digits(p.cnCode, 8, 8))
            out.append({QStringLiteral("Стока %1 няма код по Комбинираната номенклатура: подава се с 0 („%2“)")
                            .arg(p.code, p.name),
                        QStringLiteral("form:item:%1").arg(p.itemId), false});
    }

    int sales = 0;
    int purchases = 0;
    int payments = 0;
    for (const Data::Doc &d : data.documents) {
        sales += d.section == SaftSection::SalesInvoices;
        purchases += d.section == SaftSection::PurchaseInvoices;
        // Only a bank or cash document that moves money on one of the company's accounts is a payment of the file.
        if (d.section == SaftSection::Payments)
            payments += std::any_of(d.lines.cbegin(), d.lines.cend(), [&](const Data::Line &line) {
                // Either side will do, as money can come in or go out. `any_of` gives one truth
                // value for the document, so a transfer between two of the company's accounts adds
                // 1 and not 2.
                return data.cashAccountCodes.contains(line.debit) || data.cashAccountCodes.contains(line.credit);
            });
    }
    const QString label = monthLabel(year, month);
    // An empty month gets this one finding and returns, since the checks for missing sales,
    // purchases, payments and parties would merely repeat it.
    if (data.documents.isEmpty()) {
        out.append({QStringLiteral("През %1 няма осчетоводени документи").arg(label), {}, true});
        return out;
    }
    if (sales == 0)
        out.append({QStringLiteral("През %1 няма фактури за продажби, а схемата на файла иска поне една").arg(label), {},
                    true});
    if (purchases == 0)
        out.append({QStringLiteral("През %1 няма фактури за покупки, а схемата на файла иска поне една").arg(label), {},
                    true});
    if (payments == 0)
        out.append({QStringLiteral("През %1 няма плащания, а схемата на файла иска поне едно").arg(label), {}, true});
    // The schema asks for at least one customer and one supplier as well.
    Data listed;
    // `completeParties` adds to the data it is given and `data` is constant here, so it works on a
    // second record with the balances, partners and documents copied in. Qt's containers share
    // their contents until one is changed, which keeps the copy cheap. The account names are left
    // empty because only the presence of a customer and a supplier is tested.
    listed.customerBalances = data.customerBalances;
    listed.supplierBalances = data.supplierBalances;
    listed.partners = data.partners;
    listed.documents = data.documents;
    completeParties(listed, QString(), QString());
    if (listed.customerBalances.isEmpty())
        out.append({QStringLiteral("През %1 във файла няма нито един клиент, а схемата на файла иска поне един").arg(label),
                    {}, true});
    if (listed.supplierBalances.isEmpty())
        out.append(
            {QStringLiteral("През %1 във файла няма нито един доставчик, а схемата на файла иска поне един").arg(label), {},
             true});
    return out;
}

QList<SaftProblem> SaftService::problems(int year, int month) const
{
    Data data;
    QString error;
    // The refusal is returned as a single blocking finding; the other checks are not run on data
    // that was only partly gathered.
    if (!collect(year, month, data, &error))
        return {SaftProblem{error, QStringLiteral("go:file.co"), true}};
    return problemsOf(data, lookups(), year, month);
}

SaftStats SaftService::stats(int year, int month) const
{
    Data data;
    SaftStats s;
    // The figures all stay at zero when the month is refused, and the reason is not passed on;
    // `problems` gives it.
    if (!collect(year, month, data))
        return s;
    s.accounts = qint32(data.accounts.size());
    // These sizes count pairs of partner and agency account, so a customer with balances on two
    // agency accounts counts as two.
    s.customers = qint32(data.customerBalances.size());
    s.suppliers = qint32(data.supplierBalances.size());
    s.products = qint32(data.products.size());
    s.documents = qint32(data.documents.size());
    for (const Data::Doc &d : std::as_const(data.documents)) {
        // A journal line has one debit and one credit side, and each becomes an entry line of its
        // own: three journal lines make six. For the same reason both totals grow by the same
        // amount and come out equal.
        s.entryLines += 2 * qint32(d.lines.size());
        for (const Data::Line &line : d.lines) {
            s.totalDebit += line.amount;
            s.totalCredit += line.amount;
        }
        // The sections are listed without a default, so a compiler that checks switches over
        // enumerations can point here when a section is added.
        switch (d.section) {
        case SaftSection::None:
            break;
        case SaftSection::SalesInvoices:
            ++s.salesInvoices;
            break;
        case SaftSection::PurchaseInvoices:
            ++s.purchaseInvoices;
            break;
        case SaftSection::Payments:
            ++s.payments;
            break;
        }
    }
    return s;
}

} // namespace tuvel
