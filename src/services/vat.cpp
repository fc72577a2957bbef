/*
 * Keeps the VAT side of documents: which kind of deal a document falls under, the entries that
 * record its base and tax, whether a month is filed, and when the tax deadlines fall. Deals come
 * from vat_deals through one column list and one reader, and the rules look them up by code. A
 * document's VAT is a set of vat_entries rows, derived from the document when there are none and
 * replaced as a whole by setEntries. Changing a deal and filing a month each run in one
 * transaction: the right is checked first, then the rules, and the writes and the audit record
 * come last. Refusals travel as text, where an empty string means there is no objection.
 */
#include "vat.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/issuedparties.h"
#include "core/holidays.h"
#include "core/identifiers.h"
#include "core/plural.h"
#include "core/reversals.h"
#include "core/statementcache.h"
#include "core/taxsets.h"
#include "legalparams.h"
#include "support.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <cstdlib>

namespace tuvel {

namespace {

// The order of these columns is a contract with readDeal, which takes them by position: a column
// added or moved here must be moved there too. The text stops after the table name so that callers
// can append their own WHERE or ORDER BY.
const QString DealColumns = QStringLiteral(
    "SELECT code, name, rate_micros, side, COALESCE(sale_base, 0), COALESCE(sale_vat, 0), COALESCE(purchase_base, 0), "
    "COALESCE(purchase_vat, 0), in_total, no_credit, vies, basis, reporting, active, cash FROM vat_deals");

// Turns the current row of a DealColumns query into a deal; the caller must have stepped onto a
// row with next().
VatDeal readDeal(const QSqlQuery &q)
{
    VatDeal d;
    d.code = q.value(0).toString();
    d.name = q.value(1).toString();
    // A null rate stays unset, which is not the same as a rate of zero: saleRate and reclassify
    // both branch on whether the deal fixes a rate at all. A stored 20000000 is 20 %.
    if (!q.value(2).isNull())
        d.rate = Decimal{q.value(2).toLongLong()};
    d.side = q.value(3).toString();
    d.saleBase = q.value(4).toInt();
    d.saleVat = q.value(5).toInt();
    d.purchaseBase = q.value(6).toInt();
    d.purchaseVat = q.value(7).toInt();
    d.inTotal = q.value(8).toLongLong() != 0;
    d.noCredit = q.value(9).toLongLong() != 0;
    d.vies = q.value(10).toString();
    d.basis = q.value(11).toString();
    d.reporting = q.value(12).toString();
    d.active = q.value(13).toLongLong() != 0;
    d.cash = q.value(14).toLongLong() != 0;
    return d;
}

// The side of the deals a document kind may use; empty for a kind that has none or the table does not place.
QString sideOfKind(const QString &kind)
{
    const DocumentKind *row = documentKind(kind);
    return row ? row->dealSide : QString();
}

// Asks whether the month, written as ym gives it, is in vat_filed_months. The answer goes through
// db.remembered under a key of its own prefix and the period, so that it can't meet the key of a
// deal with the same text.
bool filedPeriod(const Database &db, const QString &period)
{
    return db.remembered<bool>(QStringLiteral("VAT filed\n") + period, [&] {
        return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM vat_filed_months WHERE ym = ?)"), {period})
            .toBool();
    });
}

} // namespace

// Builds the period key, "2024-03" for 2024 and 3. The zero padding matters beyond looks: setFiled
// compares periods as text, which gives calendar order only while each part has its full width.
QString ym(int year, int month)
{
    // The digit arithmetic below holds for four-digit years and two-digit months alone; anything
    // else goes through arg, which pads but does not cut. The month is not checked to be 1 to 12
    // here.
    if (year < 0 || year > 9999 || month < 0 || month > 99)
        return QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
    // Written from its digits, as isoDate: the general formatting goes through the locale at every call.
    const char16_t text[7] = {char16_t(u'0' + year / 1000),    char16_t(u'0' + year / 100 % 10),
                              char16_t(u'0' + year / 10 % 10), char16_t(u'0' + year % 10),
                              u'-',                            char16_t(u'0' + month / 10),
                              char16_t(u'0' + month % 10)};
    // The length is passed because the array has no terminating zero. The cast relies on QChar
    // being a plain 16-bit unit, and the QString copies the characters, so the local array may go.
    return QString(reinterpret_cast<const QChar *>(text), 7);
}

bool VatService::isEuCountry(const QString &country)
{
    // Greece is listed under both EL, its VAT prefix, and GR, its ISO code. BG is a member too, so
    // a caller that means another member state has to exclude it itself, as defaultDeal does.
    static const QSet<QString> members = {
        QStringLiteral("AT"), QStringLiteral("BE"), QStringLiteral("BG"), QStringLiteral("CY"), QStringLiteral("CZ"),
        QStringLiteral("DE"), QStringLiteral("DK"), QStringLiteral("EE"), QStringLiteral("EL"), QStringLiteral("GR"),
        QStringLiteral("ES"), QStringLiteral("FI"), QStringLiteral("FR"), QStringLiteral("HR"), QStringLiteral("HU"),
        QStringLiteral("IE"), QStringLiteral("IT"), QStringLiteral("LT"), QStringLiteral("LU"), QStringLiteral("LV"),
        QStringLiteral("MT"), QStringLiteral("NL"), QStringLiteral("PL"), QStringLiteral("PT"), QStringLiteral("RO"),
        QStringLiteral("SE"), QStringLiteral("SI"), QStringLiteral("SK")};
    return members.contains(country.toUpper());
}

bool VatService::isOtherMemberVat(const QString &vatNumber)
{
    // The prefix is compared on the normalized number, so that the way it was typed doesn't decide
    // whether it counts as Bulgarian.
    return ids::isEuVatNumber(vatNumber) && !ids::normalizeVat(vatNumber).startsWith(QLatin1String("BG"));
}

bool VatService::isNorthernIreland(const QString &vatNumber)
{
    return ids::normalizeVat(vatNumber).startsWith(QLatin1String("XI"));
}

// Decides whether a buyer's number fits a deal reported in VIES. A number with the XI prefix can
// pass for goods but not for services, so the caller has to say which of the two the deal is.
bool VatService::isViesBuyer(const QString &vatNumber, bool services)
{
    return isOtherMemberVat(vatNumber) && !(services && isNorthernIreland(vatNumber));
}

QString VatService::wrongFormText(const QString &vatNumber)
{
    const QString n = ids::normalizeVat(vatNumber);
    const QString state = ids::vatStateName(n.left(2));
    // There is something to say only when the first two characters name a state, that state is not
    // Bulgaria and the number still fails the EU form. An empty result therefore doesn't mean the
    // number is good: an empty number and an unknown prefix also end here.
    if (state.isEmpty() || n.startsWith(QLatin1String("BG")) || ids::isEuVatNumber(n))
        return {};
    return QStringLiteral("%1 не е във формата на ДДС номерата на %2.").arg(n, state);
}

QString VatService::servicesToNorthernIrelandText()
{
    return QStringLiteral("Услугите за Северна Ирландия са извън VIES: за тях е сделката „%1“ (доставка с място на "
                          "изпълнение извън страната, клетка 23).")
        .arg(vatdeal::Outside);
}

// A rate fixed by the deal wins over the given one. Of the deals without a rate only the OSS one
// takes the given rate; with any other, a given 20 comes back as 0.
Decimal VatService::saleRate(const VatDeal &deal, const Decimal &given)
{
    if (deal.rate)
        return *deal.rate;
    return deal.code == vatdeal::Oss ? given : Decimal{0};
}

// Chooses a deal from what the document itself tells. Purchases depend only on whether there is
// VAT, sales on the rate and then on the buyer's country. An unknown kind is treated like a
// journal and gets an empty code.
QString VatService::defaultDeal(const QString &kind, qint64 rateMicros, bool hasVat, const QString &country)
{
    const DocumentKind *row = documentKind(kind);
    switch (row ? row->posting : KindPosting::Journal) {
    case KindPosting::Journal:
        return {};
    case KindPosting::SelfCharged:
        return vatdeal::SelfCharged;
    case KindPosting::Purchase:
        return hasVat ? vatdeal::Credit : vatdeal::NoCredit;
    case KindPosting::Sale:
        break;
    }
    // Rates are in millionths of a percent point, so 20'000'000 is 20 % and 9'000'000 is 9 %. The
    // comparison is exact, which is why ensureEntries rounds a rate it has to work out to a whole
    // percent.
    if (rateMicros == 20'000'000)
        return vatdeal::Standard;
    if (rateMicros == 9'000'000)
        return vatdeal::Reduced;
    // Reached by sales at any other rate, zero among them. DE leads to the intra-Community supply
    // and CH to the export; an empty country counts as BG and so doesn't take the member state
    // branch.
    const QString c = country.isEmpty() ? QStringLiteral("BG") : country.toUpper();
    if (c != QLatin1String("BG") && isEuCountry(c))
        return vatdeal::IntraSupply;
    return vatdeal::Export;
}

// Finds the deal under which an invoice declared the supply that a note's line corrects. Only
// entries of the same rate count: the line's own deal wins if one of them has it, otherwise the
// entry with the largest base decides. With A at -500.00 and B at 300.00, both at 20 %, a line
// under C gets A. When no entry has the rate, the line keeps its deal.
QString VatService::declaredDeal(const QList<VatEntry> &entries, const QString &lineDeal, const Decimal &rate)
{
    const VatEntry *largest = nullptr;
    for (const VatEntry &entry : entries) {
        if (entry.rate != rate)
            continue;
        if (entry.dealCode == lineDeal)
            return lineDeal;
        // Bases are weighed without their sign, so negative ones count by size. The strict
        // comparison keeps the earlier entry when two are equal.
        if (!largest || std::abs(entry.base.cents) > std::abs(largest->base.cents))
            largest = &entry;
    }
    return largest ? largest->dealCode : lineDeal;
}

// The tests run from the most specific to the most general: a code set on the entry itself, then
// the self-charge protocol, then the type of the note. Debit notes are tested before the storno
// flag, so the reversal of a debit note keeps the debit note's code.
QString VatService::ledgerDocCode(const QString &kind, const QString &typeCode, bool storno, const QString &entryCode)
{
    if (!entryCode.isEmpty())
        return entryCode;
    // The protocol of self-charged VAT.
    if (kindHas(kind, &DocumentKind::selfCharged))
        return vatdoc::Protocol;
    if (typeCode == doctype::DebitNote || typeCode == doctype::ReceivedDebitNote)
        return vatdoc::DebitNote;
    if (storno || typeCode == doctype::CreditNote || typeCode == doctype::ReceivedCreditNote)
        return vatdoc::CreditNote;
    return vatdoc::Invoice;
}

// Returns an SQL expression, not a date. The alias goes into the text as it is and not as a bound
// value, so it must be a table alias written in the code. Received notes take the date of the tax
// event where they have one; other types keep the document date.
QString VatService::ledgerDate(const QString &alias)
{
    return QStringLiteral("CASE WHEN %1.type_code IN ('%2', '%3') THEN COALESCE(%1.tax_event_date, %1.doc_date) "
                          "ELSE %1.doc_date END")
        .arg(alias, doctype::ReceivedCreditNote, doctype::ReceivedDebitNote);
}

// Looks a deal up by code, giving nullopt for an unknown one. Inactive deals are returned as well,
// since older entries may still carry them; a caller offering a choice has to look at `active`
// itself, as reclassify does.
std::optional<VatDeal> VatService::deal(const QString &code) const
{
    return db.remembered<std::optional<VatDeal>>(QStringLiteral("VAT deal\n") + code, [&]() -> std::optional<VatDeal> {
        QSqlQuery q = db.exec(DealColumns + QStringLiteral(" WHERE code = ?"), {code});
        if (!q.next())
            return std::nullopt;
        return readDeal(q);
    });
}

// Gives the legal basis for the zero-rated part of a document: the first zero-rate entry whose
// deal has a basis decides. Zero-rate entries with an unknown deal or a blank basis are passed
// over and don't end the search.
QString VatService::zeroRateBasis(const QList<VatEntry> &entries) const
{
    for (const VatEntry &e : entries) {
        if (e.rate.micros != 0)
            continue;
        if (const std::optional<VatDeal> d = deal(e.dealCode); d && !d->basis.trimmed().isEmpty())
            return d->basis.trimmed();
    }
    return {};
}

// Chooses the basis printed for one deal's group of lines. If only one of the document's text and
// the deal's own text exists, that one is used. If the document's text equals the basis of one of
// `dealCodes`, it is taken as belonging to that deal, and each group shows its own. With bases x
// for A and y for B, a document text x gives y for group B, while a text z is shown for both.
QString VatService::groupBasis(const QString &documentBasis, const QString &dealCode,
                               const QStringList &dealCodes) const
{
    // simplified() on both sides of the comparison keeps line breaks and double spaces from making
    // the same basis look like a different one.
    const QString given = documentBasis.simplified();
    const std::optional<VatDeal> own = deal(dealCode);
    const QString ownBasis = own ? own->basis.simplified() : QString();
    if (given.isEmpty() || ownBasis.isEmpty())
        return given.isEmpty() ? ownBasis : given;
    for (const QString &code : dealCodes) {
        if (const std::optional<VatDeal> d = deal(code); d && d->basis.simplified() == given)
            return ownBasis;
    }
    return given;
}

QList<VatDeal> VatService::deals(const QString &kind, bool activeOnly) const
{
    QList<VatDeal> result;
    const QString side = sideOfKind(kind);
    // An empty kind asks for the deals of both sides, but a kind without a side may use none.
    // Without this exit its empty side would switch off the filter below and let through every
    // deal.
    if (!kind.isEmpty() && side.isEmpty())
        return result;
    QSqlQuery q = db.exec(DealColumns + QStringLiteral(" ORDER BY sort, code"));
    while (q.next()) {
        VatDeal d = readDeal(q);
        if ((activeOnly && !d.active) || (!side.isEmpty() && d.side != side))
            continue;
        result.append(std::move(d));
    }
    return result;
}

// Reads a document's entries in the order of their ids, so that callers which take the first
// entry, or the first of equal ones, get the same answer each time.
QList<VatEntry> VatService::entries(qint64 documentId) const
{
    QList<VatEntry> result;
    QSqlQuery q = db.exec(QStringLiteral("SELECT deal_code, base_cents, vat_cents, rate_micros, period, source, "
                                         "deductible_cents, COALESCE(doc_code, ''), in_return FROM vat_entries "
                                         "WHERE document_id = ? ORDER BY id"),
                          {documentId});
    while (q.next()) {
        VatEntry e;
        e.dealCode = q.value(0).toString();
        e.base = Money{q.value(1).toLongLong()};
        e.vat = Money{q.value(2).toLongLong()};
        e.rate = Decimal{q.value(3).toLongLong()};
        e.period = q.value(4).toString();
        e.userChosen = q.value(5).toString() == vatsource::User;
        // A null deductible share stays unset, apart from a stored zero, and addEntries writes it
        // back as null, so the difference survives a read and a write.
        if (!q.value(6).isNull())
            e.deductible = Money{q.value(6).toLongLong()};
        e.docCode = q.value(7).toString();
        e.inReturn = q.value(8).toLongLong() != 0;
        result.append(std::move(e));
    }
    return result;
}

// Replaces the whole set; an empty list just clears it. The delete and the insert are two steps
// and no transaction is opened here, so a caller that must not be left with a document without
// entries has to hold one around the call.
void VatService::setEntries(qint64 documentId, const QList<VatEntry> &entries) const
{
    db.exec(QStringLiteral("DELETE FROM vat_entries WHERE document_id = ?"), {documentId});
    addEntries(documentId, entries);
}

// Adds to the entries already there without looking at them: calling it twice with the same list
// stores them twice. setEntries is the way to replace.
void VatService::addEntries(qint64 documentId, const QList<VatEntry> &entries) const
{
    if (entries.isEmpty())
        return;
    // One statement bound value by value for all the entries.
    RowWriter writer = db.writer(QStringLiteral("INSERT INTO vat_entries (document_id, deal_code, base_cents, vat_cents, "
                                                "rate_micros, period, source, deductible_cents, doc_code, in_return) "
                                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const VatEntry &e : entries) {
        // Values are bound in the order of the columns in the INSERT, ten for each row. A null is
        // bound explicitly for an unset deductible share, since skipping it would shift the values
        // after it by one column.
        RowValues values(writer, 1);
        values.integer(documentId).text(e.dealCode).integer(e.base.cents).integer(e.vat.cents);
        values.integer(e.rate.micros).text(e.period).notNullText(e.userChosen ? vatsource::User : vatsource::Auto);
        e.deductible ? values.integer(e.deductible->cents) : values.null();
        values.textOrNull(e.docCode.trimmed()).integer(e.inReturn ? 1 : 0);
        writer.run();
    }
}

// Derives a single entry for an invoice that has none, from the totals on the document. It returns
// true only when it wrote one: existing entries, chosen by hand or not, are left alone, and a
// document that is no invoice or has no VAT base gets nothing.
bool VatService::ensureEntries(qint64 documentId) const
{
    if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM vat_entries WHERE document_id = ?)"), {documentId})
            .toBool())
        return false;
    const QVariantList invoices = docKindKeys(&DocumentKind::isInvoice);
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT d.kind, d.vat_base_cents, COALESCE(d.vat_amount_cents, 0), COALESCE(d.vat_rate_micros, -1), "
                       "d.doc_date, COALESCE(NULLIF(p.country, ''), 'BG') FROM documents d "
                       "LEFT JOIN partners p ON p.id = d.partner_id "
                       "WHERE d.id = ? AND d.vat_base_cents IS NOT NULL AND %1")
            .arg(kindsIn(QStringLiteral("d.kind"), invoices)),
        QVariantList{documentId} + invoices);
    if (!q.next())
        return false;
    const QString kind = q.value(0).toString();
    const Money base{q.value(1).toLongLong()};
    const Money vat{q.value(2).toLongLong()};
    qint64 rate = q.value(3).toLongLong();
    // The query gives -1 where the document has no rate, and the rate then comes from the amounts
    // as a whole percent. A base of 33.33 with VAT of 6.67 gives 667 * 100 / 3333, so 20, stored
    // as 20'000'000. The signs are dropped so that negative documents get a positive rate, and a
    // zero base is kept out of the division.
    if (rate < 0)
        rate = base.cents == 0 ? 0 : roundedDivide(qAbs(vat.cents) * 100, qAbs(base.cents)) * 1'000'000;
    VatEntry e;
    e.dealCode = defaultDeal(kind, rate, vat.cents != 0, q.value(5).toString());
    e.base = base;
    e.vat = vat;
    e.rate = Decimal{rate};
    // The first seven characters of an ISO date are its period: "2024-03-15" falls in "2024-03".
    // This is the same form as ym gives.
    e.period = q.value(4).toString().left(7);
    // Ends the read before setEntries writes, so that no statement is left open on the database
    // across the delete and the insert.
    q.finish();
    setEntries(documentId, {e});
    return true;
}

// Gives entries to the invoices that have a VAT base and none so far. Running it again finds
// nothing more to do for those already served.
void VatService::ensureAllEntries() const
{
    // The ids are gathered first and the query goes out of scope with its block. Writing entries
    // inside the loop would change vat_entries, the very table the running query tests.
    QList<qint64> ids;
    {
        const QVariantList invoices = docKindKeys(&DocumentKind::isInvoice);
        QSqlQuery q = db.exec(QStringLiteral("SELECT d.id FROM documents d WHERE d.vat_base_cents IS NOT NULL "
                                             "AND %1 AND NOT EXISTS "
                                             "(SELECT 1 FROM vat_entries v WHERE v.document_id = d.id)")
                                  .arg(kindsIn(QStringLiteral("d.kind"), invoices)),
                              invoices);
        while (q.next())
            ids.append(q.value(0).toLongLong());
    }
    for (qint64 id : ids)
        ensureEntries(id);
}

// Says why the buyer doesn't fit the deals reported in VIES, or nothing when no entry has such a
// deal or the buyer passes. It takes the entries as an argument, not from the table, so that
// reclassify can try a deal before storing it.
QString VatService::viesBuyerRefusal(qint64 documentId, const QList<VatEntry> &entries) const
{
    std::optional<VatDeal> declared;
    bool services = false;
    for (const VatEntry &e : entries) {
        const std::optional<VatDeal> d = deal(e.dealCode);
        if (!d || d->vies.isEmpty())
            continue;
        // `declared` is the deal the message will name. The first VIES deal takes the place, and
        // the first services deal replaces a goods one because services have the stricter test.
        // `services` must be updated after this line: otherwise a services deal following a goods
        // one would not be recognized as the first.
        if (!declared || (d->vies == vieskind::Services && !services))
            declared = d;
        services = services || d->vies == vieskind::Services;
    }
    if (!declared)
        return {};
    // Shared by the query for the document and the one for its invoice. It ends in the WHERE
    // clause, which is why the second query can go on with AND.
    const QString issued = QStringLiteral(" FROM documents d LEFT JOIN partners p ON p.id = d.partner_id")
        + issuedparty::join() + QStringLiteral("WHERE d.id = ?");
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + issuedparty::name() + QStringLiteral(", ")
                              + issuedparty::column("vat_number")
                              + QStringLiteral(", CASE WHEN d.type_code = ? THEN COALESCE(d.related_doc_id, "
                                               "d.storno_of) END")
                              + issued,
                          {doctype::CreditNote, documentId});
    if (!q.next())
        return {};
    const QString name = q.value(0).toString();
    const QString vatNumber = ids::normalizeVat(q.value(1).toString());
    if (isViesBuyer(vatNumber, services))
        return {};
    // A credit note may follow its invoice: if the posted invoice's buyer doesn't pass the test
    // either, the note is let through, as it only corrects what was already declared. Other
    // documents have null in this column, which reads as 0 and skips the step.
    if (const qint64 invoiceId = q.value(2).toLongLong(); invoiceId > 0) {
        QSqlQuery invoice = db.exec(QStringLiteral("SELECT ") + issuedparty::column("vat_number") + issued
                                        + QStringLiteral(" AND d.status = ?"),
                                    {invoiceId, docstatus::Posted});
        if (invoice.next() && !isViesBuyer(invoice.value(0).toString(), services))
            return {};
    }
    // A number that is from another member state and yet failed isViesBuyer can only be a Northern
    // Irish one under a services deal, so the message can be that precise.
    if (services && isOtherMemberVat(vatNumber))
        return QStringLiteral("Сделката „%1“ не е за клиента „%2“ с ДДС номер %3 от Северна Ирландия. %4")
            .arg(declared->code, name, vatNumber, servicesToNorthernIrelandText());
    const QString lead = QStringLiteral("Сделката „%1“ изисква ДДС номер на клиента от друга държава членка. ")
                             .arg(declared->code);
    if (const QString form = wrongFormText(vatNumber); !form.isEmpty())
        return lead
            + QStringLiteral("Номерът на контрагента „%1“ %2 Въведете верния в „Номенклатури › Контрагенти“ или "
                             "изберете друг вид сделка.")
                  .arg(name, form);
    const QString has = vatNumber.isEmpty()
        ? QStringLiteral("няма ДДС номер")
        : QStringLiteral("е с ДДС номер %1, който не е от друга държава членка").arg(vatNumber);
    return lead
        + QStringLiteral("Контрагентът „%1“ %2: въведете номера му в „Номенклатури › Контрагенти“ или изберете друг "
                         "вид сделка.")
              .arg(name, has);
}

// Tells whether the document's deal is tied to another document. With a deal code it judges a
// change to that deal; with an empty one it answers whether the deal can be changed at all.
// Reversals and fully reversed documents are refused outright, and notes may only go to the deal
// of their invoice.
QString VatService::fixedDealRefusal(qint64 documentId, const QString &dealCode) const
{
    // A reversal carries its document's deal: a change of either side alone leaves the pair apart.
    QSqlQuery pair = db.exec(QStringLiteral("SELECT d.storno_of IS NOT NULL, COALESCE(")
                                 + reversal::standingType(QStringLiteral("d.id"))
                                 + QStringLiteral(", ''), CASE WHEN d.type_code IN (?, ?, ?, ?) THEN "
                                                  "i.type_code || ' ' || COALESCE(NULLIF(ltrim(i.number, '0'), "
                                                  "''), i.number) END, d.related_doc_id FROM documents d LEFT "
                                                  "JOIN documents i ON i.id = d.related_doc_id WHERE d.id = ?"),
                             {doctype::CreditNote, doctype::DebitNote, doctype::ReceivedCreditNote,
                              doctype::ReceivedDebitNote, documentId});
    if (!pair.next())
        return {};
    if (pair.value(0).toBool())
        return QStringLiteral("Документът сторнира друг документ и носи неговия вид сделка. Въведете сторнирания "
                              "документ наново с новия вид.");
    if (const QString reversedBy = pair.value(1).toString(); !reversedBy.isEmpty())
        return QStringLiteral("Документът е %1: видът на сделката му не се сменя. Въведете го наново с новия вид.")
            .arg(reversedBy == doctype::Storno ? QStringLiteral("сторниран") : QStringLiteral("кредитиран изцяло"));
    // A note corrects the supply its invoice declared, under the invoice's deal; one an older build left under
    // another may take the invoice's.
    const QString invoice = pair.value(2).toString();
    // Empty for a document that is not one of the four kinds of note, or for a note not linked to
    // an invoice: no other document holds its deal.
    if (invoice.isEmpty())
        return {};
    const QList<VatEntry> own = entries(documentId);
    // declaredDeal works on one deal and one rate, so a note with several entries or none gets an
    // empty answer and is refused by the next test.
    const QString declared = own.size() == 1
        ? declaredDeal(entries(pair.value(3).toLongLong()), own.first().dealCode, own.first().rate)
        : QString();
    // With the invoice under A and the note under B, a change to A passes and one to C is refused.
    // Asked without a code, the note is refused only if it is already under A, since there is then
    // no deal left for it to move to.
    if (declared.isEmpty() || (dealCode.isEmpty() ? declared == own.first().dealCode : dealCode != declared))
        return QStringLiteral("Известието носи вида сделка на фактурата, към която е издадено (%1). Сторнирайте "
                              "известието, сменете вида на фактурата и издайте известието наново.")
            .arg(invoice);
    return {};
}

// Moves a posted or draft document's single VAT entry to another deal without touching its amounts
// or its posting. That is why each check below refuses a deal that would need a different tax,
// side, credit right or regime. Nothing is written until all of them have passed.
OpResult VatService::reclassify(qint64 documentId, const QString &dealCode, const QString &login) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, login, rights::VatPost);
        if (!refusal.isEmpty())
            return fail(refusal);
        const std::optional<VatDeal> next = deal(dealCode);
        if (!next || !next->active)
            return fail(QStringLiteral("Изберете вид сделка."));
        const QList<VatEntry> current = entries(documentId);
        // The update at the end goes by document and sets every entry of it, so with more than one
        // entry it would merge different deals into one.
        if (current.size() != 1)
            return fail(QStringLiteral("Документът няма един запис по ДДС, чийто вид да се смени."));
        const VatEntry &entry = current.first();
        if (const QString fixed = fixedDealRefusal(documentId, next->code); !fixed.isEmpty())
            return fail(fixed);
        // A note of lines or a protocol to the document keeps the deal it was made with; a note an older build
        // left under another deal than the document's holds the document to that one.
        if (next->code != entry.dealCode) {
            // Looks for a posted, unreversed related document that stands in the way. Moving from
            // A to B, anything related under A blocks, and so does a credit or debit note of the
            // same rate under a third deal C; a note already under B doesn't. The sort puts those
            // under A first, because the comparison gives 0 for them, and so picks the message.
            // Leading zeros are cut from the number shown, unless it has nothing but zeros.
            QSqlQuery related = db.exec(
                QStringLiteral("SELECT n.type_code || ' ' || COALESCE(NULLIF(ltrim(n.number, '0'), ''), n.number), "
                               "v.deal_code FROM documents n JOIN vat_entries v ON v.document_id = n.id WHERE "
                               "n.related_doc_id = ?1 AND n.status = ?2 AND ")
                    + reversal::notReversed(QStringLiteral("n.id"))
                    + QStringLiteral(" AND (v.deal_code = ?3 OR (n.type_code IN (?5, ?6, ?7, ?8) AND v.deal_code <> "
                                     "?4 AND v.rate_micros = ?9)) ORDER BY v.deal_code <> ?3, n.id LIMIT 1"),
                {documentId, docstatus::Posted, entry.dealCode, next->code, doctype::CreditNote, doctype::DebitNote,
                 doctype::ReceivedCreditNote, doctype::ReceivedDebitNote, entry.rate.micros});
            if (related.next()) {
                const QString note = related.value(0).toString();
                const QString held = related.value(1).toString();
                if (held == entry.dealCode)
                    return fail(QStringLiteral("%1 към документа е със същия вид сделка и остава с него. Сторнирайте "
                                               "първо %1, сменете вида и го въведете наново.")
                                    .arg(note));
                const std::optional<VatDeal> own = deal(held);
                return fail(QStringLiteral("%1 към документа е с друг вид сделка („%2“) и остава с него. Изберете "
                                           "него или сторнирайте първо %1, сменете вида и го въведете наново.")
                                .arg(note, own ? own->name : held));
            }
        }
        // Unset when the entry's code is no longer in the table. The comparisons of side and
        // credit right are then skipped, and the audit text falls back to the bare code.
        const std::optional<VatDeal> old = deal(entry.dealCode);
        if (old && old->side != next->side)
            return fail(QStringLiteral("Продажба не може да стане покупка и обратно: изберете вид от същия дневник."));
        // A deal entered from its own form asks what the document does not hold (the OSS member state).
        for (const QString &code : {next->code, entry.dealCode}) {
            // Both directions are closed: a deal with its own form can be neither chosen here nor
            // left. Choosing the deal the document already has gets past this test.
            if (vatdeal::hasOwnForm(code) && next->code != entry.dealCode)
                return fail(QStringLiteral("„%1“ се въвежда от собствената си форма. Сторнирайте документа и го "
                                           "въведете наново.")
                                .arg(deal(code) ? deal(code)->name : code));
        }
        // The tax was worked out with the entry's rate and stays as it is: a 9 % deal on an entry
        // at 20 % would contradict its own amounts.
        if (next->rate && *next->rate != entry.rate)
            return fail(QStringLiteral("„%1“ е със ставка %2 %, а документът е с %3 %. Сторнирайте документа и го "
                                       "въведете наново.")
                            .arg(next->name, next->rate->toString(), entry.rate.toString()));
        // A deal without a fixed rate normally carries no tax. The exception is one without tax
        // credit, where the VAT on the document is real but not deducted.
        if (!next->rate && entry.vat.cents != 0 && !next->noCredit)
            return fail(QStringLiteral("„%1“ е без ДДС, а документът има начислен данък.").arg(next->name));
        // The posting booked the deductible share of the VAT on 4531 and the rest as cost.
        if (old && entry.vat.cents != 0
            && (old->noCredit != next->noCredit || old->partialCredit() != next->partialCredit()))
            return fail(QStringLiteral("Правото на данъчен кредит променя контировката. Сторнирайте документа и го "
                                       "въведете наново."));
        // Under cash accounting the tax is due on payment and booked on its own accounts until then: the deal
        // keeps the regime the document was posted under, whatever deal an older build moved it to.
        if (next->cash
            != (db.scalar(QStringLiteral("SELECT cash_vat FROM documents WHERE id = ?"), {documentId}).toLongLong() != 0))
            return fail(QStringLiteral("Касовата отчетност променя кога се дължи данъкът и контировката. Сторнирайте "
                                       "документа и го въведете наново."));
        if (filedPeriod(db, entry.period))
            return fail(QStringLiteral("Данъчният период %1 е подаден в НАП.")
                            .arg(entry.period.mid(5) + QLatin1Char('.') + entry.period.left(4)));
        // A copy with the new code, so that the buyer is judged by the deal about to be stored
        // while the table still has the old one.
        QList<VatEntry> chosen = current;
        chosen.first().dealCode = next->code;
        if (const QString buyer = viesBuyerRefusal(documentId, chosen); !buyer.isEmpty())
            return fail(buyer);

        // Runs even when the deal stays the same: the source then becomes the user's, which turns
        // an automatic choice into a confirmed one.
        db.exec(QStringLiteral("UPDATE vat_entries SET deal_code = ?, source = ? WHERE document_id = ?"),
                {next->code, vatsource::User, documentId});
        writeAudit(db, login,
                   QStringLiteral("Вид сделка по ЗДДС: „%1“ вместо „%2“").arg(next->name, old ? old->name : entry.dealCode),
                   QStringLiteral("document"), documentId);
        return OpResult{documentId, QString()};
    });
}

bool VatService::isFiled(int year, int month) const
{
    return filedPeriod(db, ym(year, month));
}

// Gives the period a document of this date is declared in. If its month is filed, the answer is
// empty unless `moveToOpen` allows a later one: with March and April 2024 filed, a date in March
// gives "2024-05". An invalid date gives an empty text as well.
QString VatService::reportingPeriod(const QDate &date, bool moveToOpen) const
{
    if (!date.isValid())
        return {};
    QDate month(date.year(), date.month(), 1);
    if (!isFiled(month.year(), month.month()))
        return ym(month.year(), month.month());
    if (!moveToOpen)
        return {};
    // The search covers the twelve months after the date's own. If all of them are filed the
    // result is empty, so callers must be ready for that even with `moveToOpen`.
    for (int step = 0; step < 12; ++step) {
        month = month.addMonths(1);
        if (!isFiled(month.year(), month.month()))
            return ym(month.year(), month.month());
    }
    return {};
}

// Marks a month as filed or takes the mark back. Filing asks that no draft with VAT is left in the
// month and freezes the split of the return; unmarking asks that no later month is filed. Both
// changes and their audit records stand or fall with the transaction.
OpResult VatService::setFiled(int year, int month, bool filed, const QString &login) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, login, rights::VatPost);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (!QDate(year, month, 1).isValid())
            return fail(QStringLiteral("Невалиден период."));
        // A repeated mark is refused and not passed over, so the time and the name of the first
        // filing can't be overwritten by a second.
        if (isFiled(year, month) == filed)
            return fail(filed ? QStringLiteral("Периодът вече е отбелязан като подаден.")
                              : QStringLiteral("Периодът не е отбелязан като подаден."));
        const QString label = QStringLiteral("%1.%2").arg(month, 2, 10, QLatin1Char('0')).arg(year);
        const QString period = ym(year, month);
        if (filed) {
            // Documents are counted, not entries: a draft with two deals has two rows in the
            // period but is one document to post or delete.
            const qint64 drafts =
                db.scalar(QStringLiteral("SELECT COUNT(DISTINCT v.document_id) FROM vat_entries v JOIN documents d "
                                         "ON d.id = v.document_id WHERE d.status = ? AND v.period = ?"),
                          {docstatus::Draft, period})
                    .toLongLong();
            if (drafts > 0)
                return fail(QStringLiteral("В периода има %1 с ДДС. Осчетоводете %2 или %3 изтрийте.")
                                .arg(countOf(drafts, QStringLiteral("чернова"), QStringLiteral("чернови")),
                                     nounFor(drafts, QStringLiteral("я"), QStringLiteral("ги")),
                                     nounFor(drafts, QStringLiteral("я"), QStringLiteral("ги"))));
        } else if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM vat_filed_months WHERE ym > ?)"), {period})
                       .toBool()) {
            // Months are unmarked from the last one backwards. The comparison in the query is by
            // text, which works because "2024-04" sorts after "2024-03".
            return fail(QStringLiteral("Има по-късен подаден период. Отменете първо него."));
        }
        if (filed) {
            // The split the return shows is the one filed: unless it is the one made by hand, it is kept as it is
            // now, so that what the books learn later of the months before changes neither it nor what it carries.
            // A split by hand that no longer fits is not filed, nor replaced: the files refuse it too.
            const VatReturn shown = vatReturn(year, month);
            if (const QString stale = shown.staleSplitRefusal(); !stale.isEmpty())
                return fail(stale);
            // A split made by hand is already stored and stays marked as such. Only a computed one
            // is written, with split_at_filing set to 1, and that flag is what later lets
            // unmarking remove it without touching a manual split.
            if (!shown.splitByHand) {
                const auto cell = [&](const char *code) { return shown.cell(QLatin1String(code)).cents; };
                db.exec(QStringLiteral("INSERT INTO vat_periods (year, month, cell70_cents, cell71_cents, "
                                       "cell80_cents, cell81_cents, cell82_cents, split_at_filing) VALUES (?, ?, ?, ?, "
                                       "?, ?, ?, 1) ON CONFLICT (year, month) DO UPDATE SET cell70_cents = "
                                       "excluded.cell70_cents, cell71_cents = excluded.cell71_cents, cell80_cents = "
                                       "excluded.cell80_cents, cell81_cents = excluded.cell81_cents, cell82_cents = "
                                       "excluded.cell82_cents, split_at_filing = 1"),
                        {year, month, cell("70"), cell("71"), cell("80"), cell("81"), cell("82")});
            }
            // The month may already have a row, from the step above or from a manual split, so
            // this is an upsert that changes only the two filing columns and leaves the cells. The
            // time is local and in ISO form, as filedNote reads it.
            db.exec(QStringLiteral("INSERT INTO vat_periods (year, month, filed_at, filed_by) VALUES (?, ?, "
                                   "strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime'), ?) ON CONFLICT (year, month) "
                                   "DO UPDATE SET filed_at = excluded.filed_at, filed_by = excluded.filed_by"),
                    {year, month, login});
            writeAudit(db, login, QStringLiteral("ДДС за %1 е отбелязан като подаден в НАП").arg(label),
                       QStringLiteral("vat_period"), 0);
        } else {
            // The row itself stays, since it may hold a split made by hand. An empty filed_at is
            // what makes filedNote silent for the month.
            db.exec(QStringLiteral("UPDATE vat_periods SET filed_at = NULL, filed_by = NULL WHERE year = ? AND month = ?"),
                    {year, month});
            // The split kept at filing goes with it: the month's split is worked out again.
            db.exec(QStringLiteral("UPDATE vat_periods SET cell70_cents = NULL, cell71_cents = NULL, cell80_cents = "
                                   "NULL, cell81_cents = NULL, cell82_cents = NULL, split_at_filing = 0 WHERE year = ? "
                                   "AND month = ? AND split_at_filing = 1"),
                    {year, month});
            writeAudit(db, login, QStringLiteral("Отменено е отбелязването на ДДС за %1 като подаден").arg(label),
                       QStringLiteral("vat_period"), 0);
        }
        return OpResult{0, QString()};
    });
}

QString VatService::filedNote(int year, int month) const
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT filed_at, COALESCE(filed_by, '') FROM vat_periods "
                                         "WHERE year = ? AND month = ? AND filed_at IS NOT NULL"),
                          {year, month});
    if (!q.next())
        return {};
    const QDateTime at = QDateTime::fromString(q.value(0).toString(), Qt::ISODate);
    return QStringLiteral("подадена на %1 от %2").arg(dateText(at.date()), q.value(1).toString());
}

namespace {

// A day of the month from a legal parameter; the fallback when it is missing or not 1 to 31; capped at the month.
int dayOf(const Database &db, const QString &key, const QDate &month, int fallback)
{
    bool ok = false;
    // An absent parameter becomes an empty text, which toInt rejects through `ok`, so it takes the
    // same way to the fallback as a text that is no number.
    int day = legal::value(db, key, month).value_or(QString()).toInt(&ok);
    if (!ok || day < 1 || day > 31)
        day = fallback;
    // A day of 31 gives 30 in April and 28 in February 2025, so the QDate built from it in the
    // calendar is valid.
    return std::min(day, month.daysInMonth());
}

// A month and day "MM-DD" from a legal parameter valid at the start of the year, or the fallback of that year.
QDate yearlyDate(const Database &db, const QString &key, int year, int fallbackMonth, int fallbackDay)
{
    const QString value = legal::value(db, key, QDate(year, 1, 1)).value_or(QString());
    // From "06-30" the first two characters give the month and those after the dash the day. A
    // text that is absent or not numeric gives zeros and so an invalid date; 02-29 outside a leap
    // year is invalid too and also takes the fallback.
    const QDate date(year, value.left(2).toInt(), value.mid(3).toInt());
    return date.isValid() ? date : QDate(year, fallbackMonth, fallbackDay);
}

} // namespace

// Lists the tax deadlines from the given day on, sorted by date. Monthly and quarterly ones are
// generated for each period, yearly ones for two years; those out of range are cut at the end, so
// the loops may produce more than is wanted.
QList<TaxDeadline> VatService::calendar(const QDate &from, int months) const
{
    QList<TaxDeadline> result;
    if (!from.isValid())
        return result;
    const QSet<QDate> extra = LegalParamService{db, QString()}.extraNonWorking(from);
    const QDate start(from.year(), from.month(), 1);
    // Each date passes through holidays::deadline together with the extra non-working days before
    // it is stored, so the range check and the sort further down work on the resulting date, not
    // on the nominal one.
    const auto add = [&](const QDate &date, const QString &title, const QString &period) {
        result.append(TaxDeadline{holidays::deadline(date, extra), title, period});
    };
    // Starts one month back because a period falls due in the month after it: from 10 January
    // 2025, the VAT for December 2024, due on the 14th by default, is still ahead.
    for (int i = -1; i < months; ++i) {
        const QDate period = start.addMonths(i);
        const QDate due = period.addMonths(1);
        const QString label = period.toString(QStringLiteral("MM.yyyy"));
        add(QDate(due.year(), due.month(), dayOf(db, QStringLiteral("calendar.vat_day"), due, 14)),
            QStringLiteral("Справка-декларация по ЗДДС, дневници и VIES"), label);
        add(QDate(due.year(), due.month(), dayOf(db, QStringLiteral("calendar.contributions_day"), due, 25)),
            QStringLiteral("Осигурителни вноски, данък по чл. 42 ЗДДФЛ и декларации обр. 1 и 6"), label);
        // A quarter's by the end of the month after it (ЗДДФЛ, чл. 55, ал. 1 and чл. 65, ал. 10).
        static const char *const quarters[] = {"I", "II", "III", "IV"};
        // Only March, June, September and December close a quarter; 3 / 3 - 1 gives index 0, "I".
        // The label takes the year of the period and not of the due date, as the fourth quarter of
        // 2024 falls due in January 2025.
        if (period.month() % 3 == 0)
            add(QDate(due.year(), due.month(), due.daysInMonth()),
                QStringLiteral("Декларация по чл. 55, ал. 1 ЗДДФЛ и авансов данък по граждански договори"),
                QStringLiteral("%1 тр. %2")
                    .arg(QString::fromLatin1(quarters[period.month() / 3 - 1]))
                    .arg(period.year()));
    }
    // The obligations concern the year before, hence the label: the date in 2025 carries 2024. The
    // second year is needed when this year's date has already passed but next year's lies within
    // the range.
    for (const int year : {from.year(), from.year() + 1}) {
        const QString label = QString::number(year - 1);
        add(yearlyDate(db, QStringLiteral("calendar.corporate_return"), year, 6, 30),
            QStringLiteral("Годишна данъчна декларация по чл. 92 ЗКПО и внасяне на корпоративния данък"), label);
        add(yearlyDate(db, QStringLiteral("calendar.statements_publish"), year, 9, 30),
            QStringLiteral("Обявяване на годишния финансов отчет в Търговския регистър"), label);
    }
    // At least a year is covered, so the yearly deadlines show even when only a few months are
    // asked for. From 10 January 2025 with 3 months the range ends on 1 January 2026: 30 June 2025
    // stays and 30 June 2026 goes.
    const QDate end = start.addMonths(std::max(months, 12));
    result.erase(std::remove_if(result.begin(), result.end(),
                                [&](const TaxDeadline &d) { return d.date < from || d.date > end; }),
                 result.end());
    // Deadlines on the same date keep the order in which they were added, so the list doesn't
    // change from one call to the next.
    std::stable_sort(result.begin(), result.end(), [](const TaxDeadline &a, const TaxDeadline &b) { return a.date < b.date; });
    return result;
}


// Unlike deals(), it applies no filter and no sort column: inactive deals and both sides come in
// rowid order.
QList<VatDeal> VatService::dealsAsStored() const
{
    QList<VatDeal> result;
    QSqlQuery q = db.exec(DealColumns + QStringLiteral(" ORDER BY rowid"));
    while (q.next())
        result.append(readDeal(q));
    return result;
}

// Lists the entries of posted documents by the period they are declared in, which need not be the
// month of the document date. There is one row for each entry, so a document with two deals
// appears twice.
QList<VatService::PostedEntry> VatService::postedEntries(int year, int month) const
{
    QList<PostedEntry> result;
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT d.id, d.doc_date, d.type_code, COALESCE(d.number, ''), ") + issuedparty::name()
            + QStringLiteral(", v.deal_code,\nv.base_cents, v.vat_cents, v.source\n"
                             "FROM vat_entries v JOIN documents d ON d.id = v.document_id LEFT JOIN partners p ON p.id = "
                             "d.partner_id") + issuedparty::join()
            + QStringLiteral("\nWHERE d.status = ? AND v.period = ? ORDER BY d.doc_date, d.id"),
        {docstatus::Posted, ym(year, month)});
    // The values fill PostedEntry by position, so the column list above and the struct's fields
    // have to keep the same order.
    while (q.next())
        result.append(PostedEntry{q.value(0).toLongLong(), fromIsoDate(q.value(1).toString()), q.value(2).toString(),
                                  q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                                  Money{q.value(6).toLongLong()}, Money{q.value(7).toLongLong()},
                                  q.value(8).toString()});
    return result;
}

} // namespace tuvel
