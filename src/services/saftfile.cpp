// SaftService: the monthly audit file as XML: header, master files, general ledger entries and source documents.

#include "services/saft.h"

#include "core/access.h"
#include "core/document.h"
#include "core/ledgersets.h"
#include "services/vat.h"

#include <QXmlStreamWriter>

namespace tuvel {

namespace {

using Data = SaftService::Data;

// Amount, balance and total elements get their text here, so the sums and the lines they are made
// of share one format.
QString money(Money m)
{
    return m.toPlainString();
}

// Millionths with at most `n` decimals, cut, not rounded, without trailing zeros.
QString decimal(qint64 micros, int n)
{
    const bool negative = micros < 0;
    // The negation is done in unsigned arithmetic, because the lowest qint64 has no positive
    // counterpart and negating it as signed would overflow.
    const quint64 m = negative ? quint64(0) - quint64(micros) : quint64(micros);
    // The padding to six digits keeps the place of the decimals: 1050000 gives "050000", cut to
    // "05" for n = 2, so the result is 1.05 and not 1.5.
    QString frac = QStringLiteral("%1").arg(m % 1000000, 6, 10, QLatin1Char('0')).left(n);
    // 20000000 with n = 2 leaves "00", which is trimmed to nothing, so the result is "20" without
    // a point.
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    QString out = negative ? QStringLiteral("-") : QString();
    out += QString::number(m / 1000000);
    if (!frac.isEmpty())
        out += QLatin1Char('.') + frac;
    return out;
}

// Euros for one unit of a currency, to 4 decimals, from a rate in units of the currency for one euro (in
// millionths), so that the currency amount times it gives the euro amount; empty when it rounds to nothing.
QString exchangeRate(qint64 unitsPerEuro)
{
    // One over the rate, scaled to ten-thousandths: 1.95583 units for a euro is 1955830, and
    // 10000000000 / 1955830 is 5112.92, rounded to 5113. A zero or negative rate gives 0 and is
    // never divided by.
    const qint64 tenThousandths = unitsPerEuro > 0 ? roundedDivide(10'000'000'000, unitsPerEuro) : 0;
    // Times 100 turns ten-thousandths into the millionths `decimal` takes: 5113 becomes 511300 and
    // is written as 0.5113.
    return tenThousandths > 0 ? decimal(tenThousandths * 100, 4) : QString();
}

// A missing currency code counts as euro, so lines without one need no special treatment by the
// caller.
bool inCurrency(const QString &currency)
{
    return !currency.isEmpty() && currency != QLatin1String("EUR");
}

// An invalid date becomes empty text, so a caller that wants another date in its place has to test
// validity first.
QString day(const QDate &date)
{
    return date.isValid() ? isoDate(date) : QString();
}

bool isSale(const Data::Doc &d)
{
    return d.section == SaftSection::SalesInvoices;
}

bool isPurchase(const Data::Doc &d)
{
    return d.section == SaftSection::PurchaseInvoices;
}

// The side on which a partner stands in the file; None means that neither the account nor the
// document kind decides it.
enum class Role { None, Customer, Supplier };

// Goes by the first two characters of the code, so 411 and anything else under 41 is a customer's
// account, and 401 and the rest of 40 a supplier's.
Role accountRole(const QString &account)
{
    if (account.startsWith(QLatin1String("41")))
        return Role::Customer;
    if (account.startsWith(QLatin1String("40")))
        return Role::Supplier;
    return Role::None;
}

// The account wins over the kind of document: a 401 line on a sales document makes its partner a
// supplier, while a 701 line there falls through to Customer.
Role roleOf(const Data::Doc &d, const QString &account)
{
    if (const Role role = accountRole(account); role != Role::None)
        return role;
    if (isSale(d))
        return Role::Customer;
    if (isPurchase(d))
        return Role::Supplier;
    return Role::None;
}

// Every partner named on a 40x/41x line or on a sales or purchase document is listed, at zero when it has no
// balance of its own; a partner listed under any account keeps only its own entries.
void addParty(Data &d, qint64 partnerId, Role role, const QString &code, const QString &receivable,
              const QString &payable)
{
    QMap<Data::PartyKey, Data::Balance> &list = role == Role::Customer ? d.customerBalances : d.supplierBalances;
    // Keys sort by partner and then by account, and the empty string sorts before any account
    // code, so this lands on the partner's first entry if there is one.
    const auto from = list.lowerBound(Data::PartyKey{partnerId, QString()});
    if (from != list.end() && from.key().first == partnerId)
        return;
    // A caller that has no account of the partner's own passes an empty code; the entry then goes
    // under the general receivable or payable account, with a zero balance.
    list.insert(Data::PartyKey{partnerId, code.isEmpty() ? (role == Role::Customer ? receivable : payable) : code},
                Data::Balance{});
}

// Whether the document names its partner by the ID it was issued to, one its card no longer gives.
bool keptId(const Data &d, const Data::Doc &doc)
{
    // A document that kept no ID, or whose partner has no card, is not treated as kept; such a
    // partner is named by its card or by the company's own ID.
    const auto card = d.partners.constFind(doc.partnerId);
    return doc.partnerId > 0 && card != d.partners.cend() && !doc.party.saftId.isEmpty()
        && doc.party.saftId != card->saftId;
}

// The ID as issued beside the card, as `addParty` lists the card: once under the first account it is met on.
void addKept(Data &d, const Data::Doc &doc, Role role, const QString &code, const QString &receivable,
             const QString &payable)
{
    // Keyed by the issued ID rather than by the partner, so one partner with two former IDs gets
    // an entry for both.
    QMap<Data::KeptKey, Data::KeptParty> &list = role == Role::Customer ? d.keptCustomers : d.keptSuppliers;
    const auto from = list.lowerBound(Data::KeptKey{doc.party.saftId, QString()});
    if (from != list.end() && from.key().first == doc.party.saftId)
        return;
    // The first document met with this ID supplies the data; `keptPartner` later lays it over the
    // card.
    list.insert(Data::KeptKey{doc.party.saftId, code.isEmpty() ? (role == Role::Customer ? receivable : payable) : code},
                Data::KeptParty{doc.partnerId, doc.party});
}

// Fills the customer and supplier lists that `Writer::parties` turns into master file entries, so
// it has to run before they are written. Running it again with the same data adds nothing, since
// the add functions return when the partner or ID is already listed.
void completeParties(Data &d, const QString &receivable, const QString &payable)
{
    for (const Data::Doc &doc : std::as_const(d.documents)) {
        const bool kept = keptId(d, doc);
        for (const Data::Line &line : doc.lines) {
            // Lines without a partner, or with one that has no card, are left out; `partyIds`
            // writes the company's own ID for them.
            if (line.partnerId <= 0 || !d.partners.contains(line.partnerId))
                continue;
            // Both sides are looked at, debit first, and the first side that gives a role settles
            // the account the partner is listed under.
            for (const QString *account : {&line.debit, &line.credit}) {
                const Role role = roleOf(doc, *account);
                if (role == Role::None)
                    continue;
                // The role may come from the document rather than from the account, so the code is
                // passed on only for a 40x/41x account. On a sale booked 501/701 the role is
                // Customer but the code stays empty, and `addParty` uses the receivable account.
                const bool partnerAccount =
                    account->startsWith(QLatin1String("40")) || account->startsWith(QLatin1String("41"));
                const QString code = partnerAccount ? d.accountMap.value(*account) : QString();
                addParty(d, line.partnerId, role, code, receivable, payable);
                // The document keeps an issued ID for its own partner alone; other partners on its
                // lines go by their cards.
                if (kept && line.partnerId == doc.partnerId)
                    addKept(d, doc, role, code, receivable, payable);
            }
        }
        // A sales or purchase document names its partner in the invoice itself, so the partner
        // must be listed even when none of the lines mentions it.
        if (doc.partnerId > 0 && (isSale(doc) || isPurchase(doc))) {
            const Role role = isSale(doc) ? Role::Customer : Role::Supplier;
            addParty(d, doc.partnerId, role, {}, receivable, payable);
            if (kept)
                addKept(d, doc, role, {}, receivable, payable);
        }
    }
}

// One side of an entry line as it counts that moves money on a bank or cash account: a storno's, by reverse entry
// too, on the side of what it takes back, negated (a receipt's storno is no payment out).
struct PayLine {
    // Points into the document's own line list, so the documents must not be changed while pay
    // lines are in use.
    const Data::Line *line;
    bool debit;
};

// Writes one file and is then done: the output buffer and the XML stream are filled from start to
// end and never reset. The service, data, statistics and both lookup functions are held by
// reference and must outlive it.
class Writer {
public:
    Writer(const SaftService &service, Data &data, int year, int month, SaftStats &stats,
           const std::function<QString(const QString &)> &unitOf,
           const std::function<QString(const QString &, qint64)> &taxCodeOf)
        : s_(service)
        , d_(data)
        , year_(year)
        , month_(month)
        , stats_(stats)
        , unitOf_(unitOf)
        , taxCodeOf_(taxCodeOf)
        , x_(&bytes_)
    {
    }

    // Takes the mapped codes of the general receivable and payable accounts, the fallbacks
    // wherever a partner or invoice line has no mapped account of its own.
    QByteArray run(const QString &receivable, const QString &payable)
    {
        receivable_ = receivable;
        payable_ = payable;
        // The party lists must be complete before `masterFiles` reads them, or transactions could
        // refer to IDs without an entry.
        completeParties(d_, receivable_, payable_);
        x_.setAutoFormatting(true);
        x_.setAutoFormattingIndent(1);
        x_.writeStartDocument();
        // Declared before any element is open, so the stream puts the namespace on the next one
        // started, the root.
        x_.writeDefaultNamespace(QStringLiteral("mf:nra:dgti:dxxxx:declaration:v1"));
        x_.writeStartElement(QStringLiteral("AuditFile"));
        header();
        masterFiles();
        // Progress stands at 10 after the master files, climbs towards 80 through the ledger
        // entries and goes on to 85, 90 and 100 in the source documents.
        report(10);
        ledgerEntries();
        sourceDocuments();
        x_.writeEndElement();
        x_.writeEndDocument();
        return bytes_;
    }

private:
    // Progress is optional; without a callback set on the service the reports do nothing.
    void report(int percent)
    {
        if (s_.progress)
            s_.progress(percent);
    }

    // An empty value still produces an empty element, so an element that may be left out needs its
    // test at the caller. The stream escapes markup characters.
    void text(const QString &name, const QString &value) { x_.writeTextElement(name, value); }
    void start(const QString &name) { x_.writeStartElement(name); }
    // Closes the innermost open element, whatever its name, so a missed or extra call shifts the
    // nesting of all that follows.
    void end() { x_.writeEndElement(); }

    // The agency's unit of an invoice line; a piece when the line has none (a unit without a code stops the file).
    QString invoiceUnit(const Data::InvoiceLine &line) const
    {
        const QString unit = unitOf_(line.unit);
        return unit.isEmpty() ? QStringLiteral("H87") : unit;
    }

    // ---- shared groups

    void address(const QString &name, const QString &street, const QString &number, const QString &city,
                 const QString &postcode, const QString &country)
    {
        start(name);
        // Street, number and postcode are dropped when empty; City and Country are written in any
        // case.
        if (!street.isEmpty())
            text(QStringLiteral("StreetName"), street.left(70));
        if (!number.isEmpty())
            text(QStringLiteral("Number"), number.left(18));
        text(QStringLiteral("City"), city.left(35));
        if (!postcode.isEmpty())
            text(QStringLiteral("PostalCode"), postcode.left(18));
        text(QStringLiteral("Country"), country);
        end();
    }

    // `Amount` is the euro value in both branches; the currency elements beside it show either the
    // original currency or the euro value once more.
    void amount(const QString &name, Money value, const QString &currency = {}, Money fxAmount = {}, qint64 rate = 0)
    {
        start(name);
        text(QStringLiteral("Amount"), money(value));
        // A foreign line without a currency amount is shown in euro, so a foreign code never
        // stands next to a zero amount.
        if (inCurrency(currency) && fxAmount.cents != 0) {
            text(QStringLiteral("CurrencyCode"), currency);
            text(QStringLiteral("CurrencyAmount"), money(fxAmount));
            // The rate is left out when it is missing or too small to show in four decimals, while
            // the currency and its amount stay.
            if (const QString perUnit = exchangeRate(rate); !perUnit.isEmpty())
                text(QStringLiteral("ExchangeRate"), perUnit);
        } else {
            text(QStringLiteral("CurrencyCode"), QStringLiteral("EUR"));
            text(QStringLiteral("CurrencyAmount"), money(value));
        }
        end();
    }

    // Still writes a tax amount, zero by default; an invoice line passes its own so that the tax
    // in its total is not lost.
    void noTax(Money tax = {})
    {
        start(QStringLiteral("TaxInformation"));
        text(QStringLiteral("TaxType"), SaftService::NoTaxType);
        text(QStringLiteral("TaxCode"), SaftService::NoTaxCode);
        amount(QStringLiteral("TaxAmount"), tax);
        end();
    }

    void vatTax(const QString &code, qint64 rate, Money base, Money tax)
    {
        start(QStringLiteral("TaxInformation"));
        text(QStringLiteral("TaxType"), SaftService::VatType);
        text(QStringLiteral("TaxCode"), code);
        // A negative rate leaves out percentage and base, and the code and amount stand alone. The
        // rate is in millionths of a percent: 20000000 is written as 20.
        if (rate >= 0) {
            text(QStringLiteral("TaxPercentage"), decimal(rate, 2));
            text(QStringLiteral("TaxBase"), money(base));
        }
        amount(QStringLiteral("TaxAmount"), tax);
        end();
    }

    // The sign picks the element and the amount is written positive: an opening of -150.00 becomes
    // an OpeningCreditBalance of 150.00. Zero goes to the debit side.
    void balance(Money opening, Money closing)
    {
        if (opening.cents >= 0)
            text(QStringLiteral("OpeningDebitBalance"), money(opening));
        else
            text(QStringLiteral("OpeningCreditBalance"), money(-opening));
        if (closing.cents >= 0)
            text(QStringLiteral("ClosingDebitBalance"), money(closing));
        else
            text(QStringLiteral("ClosingCreditBalance"), money(-closing));
    }

    // The partner's card as its kept ID names it: the data the document was issued with (the town of the card where
    // it kept none).
    Data::Partner keptPartner(const Data::KeptParty &kept) const
    {
        // Starting from the card keeps the fields a document does not carry over, such as the
        // internal id, the related-party mark and its start date.
        Data::Partner p = d_.partners.value(kept.partnerId);
        p.eik = kept.party.eik;
        p.vatNumber = kept.party.vatNumber;
        p.name = kept.party.name;
        p.address = kept.party.address;
        p.city = kept.party.city;
        p.country = kept.party.country;
        return p;
    }

    void companyStructure(const Data::Partner &p)
    {
        start(QStringLiteral("CompanyStructure"));
        // The first identifier at hand is used: the partner's `eik`, else its VAT number, else the
        // internal id, so the element is not left empty.
        text(QStringLiteral("RegistrationNumber"),
             (!p.eik.isEmpty() ? p.eik : !p.vatNumber.isEmpty() ? p.vatNumber : QString::number(p.id)).left(35));
        text(QStringLiteral("Name"), p.name.left(70));
        address(QStringLiteral("Address"), p.address, {}, p.city, {}, p.country);
        // A partner without a VAT number gets no TaxRegistration group at all, rather than an
        // empty one.
        if (!p.vatNumber.isEmpty()) {
            start(QStringLiteral("TaxRegistration"));
            text(QStringLiteral("TaxRegistrationNumber"), p.vatNumber.left(35));
            text(QStringLiteral("TaxType"), QStringLiteral("100010"));
            end();
        }
        text(QStringLiteral("RelatedParty"), p.related ? QStringLiteral("Y") : QStringLiteral("N"));
        // The start date goes with the mark, so one left on a card that is no longer related is
        // not written.
        if (p.related && p.relatedFrom.isValid())
            text(QStringLiteral("RelatedPartyStartDate"), day(p.relatedFrom));
        end();
    }

    // Both elements are written every time; callers put "0" in the role the partner does not have.
    void ids(const QString &customer, const QString &supplier)
    {
        text(QStringLiteral("CustomerID"), customer);
        text(QStringLiteral("SupplierID"), supplier);
    }

    // CustomerID and SupplierID of one side of a line: its partner in the role of the side's account, else of the
    // other side's (a bank line 503/411 is the customer's on both sides), else of the document's kind; the company's
    // own ID in both without a partner or a role.
    // The ID a document names a partner by: its own partner as the document was issued, any other by the card.
    QString idOf(const Data::Doc &doc, qint64 partnerId) const
    {
        // Cut to 35 characters just as in `parties`, so that the reference here and the master
        // file entry stay equal.
        if (partnerId == doc.partnerId && keptId(d_, doc))
            return doc.party.saftId.left(35);
        return d_.partners.value(partnerId).saftId.left(35);
    }

    // `account` is the side being written and `counter` the other one; the account's own role is
    // asked first.
    void partyIds(const Data::Doc &doc, const QString &account, const QString &counter, qint64 partnerId)
    {
        const Role own = accountRole(account);
        // For the 503 side of 503/411 the account gives no role, so `roleOf` finds Customer from
        // 411. The document kind is reached only when neither account decides.
        const Role role = own != Role::None ? own : roleOf(doc, counter);
        const auto p = d_.partners.constFind(partnerId);
        // The card must exist as well as the partner number, because `idOf` would otherwise return
        // the empty ID of a default partner.
        if (partnerId > 0 && p != d_.partners.cend() && role != Role::None) {
            const QString id = idOf(doc, partnerId);
            ids(role == Role::Customer ? id : QStringLiteral("0"), role == Role::Supplier ? id : QStringLiteral("0"));
            return;
        }
        ids(d_.companySaftId, d_.companySaftId);
    }

    // CustomerID and SupplierID of a transaction: a sale's customer, a purchase's supplier; for any other document
    // the partner its 40x/41x lines name, in each role they give it; the company's own ID when they name none, or
    // more than one partner.
    void transactionParty(const Data::Doc &doc)
    {
        if (isSale(doc) || isPurchase(doc)) {
            // Empty accounts give no role of their own, so the role comes from the document's
            // section.
            partyIds(doc, {}, {}, doc.partnerId);
            return;
        }
        // The roles are collected over all lines and written after the loop, since a second
        // partner on a later line changes the answer. One partner with both a 401 and a 411 line
        // gets its ID in both elements.
        qint64 partner = 0;
        bool customer = false;
        bool supplier = false;
        bool several = false;
        for (const Data::Line &line : doc.lines) {
            if (line.partnerId <= 0 || !d_.partners.contains(line.partnerId))
                continue;
            for (const QString *account : {&line.debit, &line.credit}) {
                const Role role = accountRole(*account);
                if (role == Role::None)
                    continue;
                // Once two different partners have been seen this stays true, even if later lines
                // return to the first one.
                several = several || (partner > 0 && partner != line.partnerId);
                partner = line.partnerId;
                (role == Role::Customer ? customer : supplier) = true;
            }
        }
        if (partner == 0 || several) {
            ids(d_.companySaftId, d_.companySaftId);
            return;
        }
        const QString id = idOf(doc, partner);
        ids(customer ? id : QStringLiteral("0"), supplier ? id : QStringLiteral("0"));
    }

    // ---- header

    void header()
    {
        const SaftSettings &st = d_.settings;
        const CompanyInfo &c = d_.company;
        start(QStringLiteral("Header"));
        text(QStringLiteral("AuditFileVersion"), QStringLiteral("1.0.3"));
        text(QStringLiteral("AuditFileCountry"), QStringLiteral("BG"));
        if (!st.region.isEmpty())
            text(QStringLiteral("AuditFileRegion"), st.region);
        // `monthly` sets the date before writing; the clock serves a caller of `write` that left
        // it empty.
        text(QStringLiteral("AuditFileDateCreated"), day(d_.created.isValid() ? d_.created : saftClock()));
        // Without a company name in the settings the software's ID stands in for it.
        text(QStringLiteral("SoftwareCompanyName"),
             (st.softwareCompany.isEmpty() ? s_.softwareId : st.softwareCompany).left(70));
        text(QStringLiteral("SoftwareID"), s_.softwareId);
        text(QStringLiteral("SoftwareVersion"), s_.softwareVersion.left(18));

        start(QStringLiteral("Company"));
        text(QStringLiteral("RegistrationNumber"), c.eik.trimmed());
        text(QStringLiteral("Name"), c.name.left(70));
        // When the settings hold no separate street, the company's whole address goes into
        // StreetName, cut to 70 characters by `address`.
        address(QStringLiteral("Address"), st.street.isEmpty() ? c.address : st.street, st.number, st.city, st.postcode,
                QStringLiteral("BG"));
        start(QStringLiteral("Contact"));
        // Schema 1.0.1 asks for a contact person: without one of its own the file names the representative.
        QString first = st.contactFirst;
        QString last = st.contactLast;
        // If either name is missing both are replaced, so the file never joins one person's first
        // name to another's last name.
        if (first.isEmpty() || last.isEmpty()) {
            // Collapsing the spaces first keeps `section` from returning an empty part: "A  B C"
            // gives A and C, and a single word serves as both names.
            const QString representative = c.representative.simplified();
            first = representative.section(QLatin1Char(' '), 0, 0);
            last = representative.section(QLatin1Char(' '), -1, -1);
        }
        {
            start(QStringLiteral("ContactPerson"));
            text(QStringLiteral("FirstName"), first.left(35));
            text(QStringLiteral("LastName"), last.left(70));
            // Schema 1.0.1 asks for at least one further title; the person has none.
            text(QStringLiteral("OtherTitles"), QString());
            end();
        }
        if (!d_.phone.isEmpty())
            text(QStringLiteral("Telephone"), d_.phone.left(18));
        if (!d_.email.isEmpty())
            text(QStringLiteral("Email"), d_.email.left(70));
        end();
        // The group depends on the VAT number, but its registration number is the company's `eik`;
        // the VAT number goes into TaxNumber.
        if (!c.vatNumber.trimmed().isEmpty()) {
            start(QStringLiteral("TaxRegistration"));
            text(QStringLiteral("TaxRegistrationNumber"), c.eik.trimmed());
            text(QStringLiteral("TaxType"), QStringLiteral("100010"));
            text(QStringLiteral("TaxNumber"), c.vatNumber.trimmed());
            end();
        }
        start(QStringLiteral("BankAccount"));
        text(QStringLiteral("IBANNumber"), d_.iban.left(35));
        end();
        end();

        start(QStringLiteral("Ownership"));
        text(QStringLiteral("IsPartOfGroup"), QString::number(st.group));
        for (const char *name : {"UltimateOwnerNameCyrillicBG", "UltimateOwnerUICBG", "UltimateOwnerNameCyrillicForeign",
                                 "UltimateOwnerNameLatinForeign", "CountryForeign"})
            text(QLatin1String(name), QStringLiteral("00"));
        end();

        text(QStringLiteral("DefaultCurrencyCode"), QStringLiteral("EUR"));
        start(QStringLiteral("SelectionCriteria"));
        // A monthly file covers one month, so the start and the end of the period repeat the same
        // values.
        text(QStringLiteral("PeriodStart"), QString::number(month_));
        text(QStringLiteral("PeriodStartYear"), QString::number(year_));
        text(QStringLiteral("PeriodEnd"), QString::number(month_));
        text(QStringLiteral("PeriodEndYear"), QString::number(year_));
        end();
        text(QStringLiteral("HeaderComment"), QStringLiteral("M"));
        text(QStringLiteral("TaxAccountingBasis"), st.basis);
        end();
    }

    // ---- master files

    void masterFiles()
    {
        // Accounts come first, then the parties, the tax and unit tables and the products. The two
        // tables are gathered from the documents and products, so they list codes the rest of the
        // file uses.
        start(QStringLiteral("MasterFilesMonthly"));
        start(QStringLiteral("GeneralLedgerAccounts"));
        for (const Data::Account &a : std::as_const(d_.accounts)) {
            start(QStringLiteral("Account"));
            // The mapped code goes into AccountID and the company's own code into
            // TaxpayerAccountID; transaction lines write the same pair.
            text(QStringLiteral("AccountID"), a.saftCode);
            text(QStringLiteral("AccountDescription"), a.name.left(256));
            text(QStringLiteral("TaxpayerAccountID"), a.code.left(70));
            // Expense accounts count as active and income accounts as passive; any other kind is
            // written as bifunctional.
            const bool active = a.kind == acckind::Active || a.kind == acckind::Expense;
            const bool passive = a.kind == acckind::Passive || a.kind == acckind::Income;
            text(QStringLiteral("AccountType"), active    ? QStringLiteral("Active")
                                                : passive ? QStringLiteral("Passive")
                                                          : QStringLiteral("Bifunctional"));
            balance(a.opening, a.closing);
            end();
        }
        end();
        // The statistic counts entries written, not partners: a partner with balances on two
        // accounts counts twice.
        stats_.customers = parties(QStringLiteral("Customers"), QStringLiteral("Customer"), QStringLiteral("CustomerID"),
                                   d_.customerBalances, d_.keptCustomers, receivable_);
        stats_.suppliers = parties(QStringLiteral("Suppliers"), QStringLiteral("Supplier"), QStringLiteral("SupplierID"),
                                   d_.supplierBalances, d_.keptSuppliers, payable_);
        taxTable();
        uomTable();
        start(QStringLiteral("Products"));
        for (const Data::Product &p : std::as_const(d_.products)) {
            start(QStringLiteral("Product"));
            text(QStringLiteral("ProductCode"), p.code.left(70));
            text(QStringLiteral("GoodsServicesID"), p.service ? QStringLiteral("02") : QStringLiteral("01"));
            text(QStringLiteral("Description"), p.name.left(256));
            // A code that `digits` refuses is written as "0", so the element is present for
            // services and uncoded goods as well.
            text(QStringLiteral("ProductCommodityCode"),
                 SaftService::digits(p.cnCode, 8, 8) ? p.cnCode : QStringLiteral("0"));
            // The product's unit is taken as mapped, without the fallback to a piece that
            // `invoiceUnit` gives invoice lines.
            const QString unit = unitOf_(p.unit);
            text(QStringLiteral("UOMBase"), unit);
            text(QStringLiteral("UOMStandard"), unit);
            // Base and standard unit are the same code here, so the factor between them is 1.
            text(QStringLiteral("UOMToUOMBaseConversionFactor"), QStringLiteral("1"));
            end();
        }
        end();
        end();
    }

    // The customers or suppliers of the master files; how many entries they take.
    qint32 parties(const QString &listName, const QString &name, const QString &idName,
                 const QMap<Data::PartyKey, Data::Balance> &list, const QMap<Data::KeptKey, Data::KeptParty> &kept,
                 const QString &fallback)
    {
        // One entry per ID and account: cards that share an ID add their balances under the first of them, and an ID
        // as issued that a card now holds is that card's entry (an ЕИК passed from one partner to another). An ID
        // keeps the data of its first entry under every account.
        struct Entry {
            Data::Partner partner;
            // The ID to write, which for an entry kept from a document differs from the one on the
            // partner's card.
            QString id;
            QString account;
            Data::Balance balance;
        };
        // The list keeps the order of writing, `at` finds the position of an ID and account in it,
        // and `byId` holds the partner data first seen for an ID.
        QList<Entry> entries;
        QHash<std::pair<QString, QString>, qsizetype> at;
        QHash<QString, Data::Partner> byId;
        const auto add = [&](const Data::Partner &p, const QString &id, const QString &account, Data::Balance b) {
            // Cards are added before kept IDs, so when a card now holds an ID its data wins over
            // that of an old document.
            if (!byId.contains(id))
                byId.insert(id, p);
            const auto found = at.constFind({id, account});
            if (found != at.cend()) {
                // Two cards with one ID and account, opening at 100.00 and -30.00, become a single
                // entry that opens at 70.00.
                entries[*found].balance.opening += b.opening;
                entries[*found].balance.closing += b.closing;
                return;
            }
            // The size before the append is the index the new entry is about to get, so these two
            // statements must keep their order.
            at.insert({id, account}, entries.size());
            entries.append(Entry{byId.value(id), id, account, b});
        };
        for (auto it = list.cbegin(); it != list.cend(); ++it) {
            const Data::Partner p = d_.partners.value(it.key().first);
            // The ID is cut before the entries are compared, so IDs that agree in their first 35
            // characters are merged rather than written twice.
            add(p, p.saftId.left(35), it.key().second.isEmpty() ? fallback : it.key().second, *it);
        }
        // Must follow the loop over the cards. The balance added is zero, so a kept ID that meets
        // an existing entry leaves its amounts alone, and one that meets none gets an entry at
        // zero.
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            add(keptPartner(*it), it.key().first.left(35), it.key().second, {});
        start(listName);
        for (const Entry &e : std::as_const(entries)) {
            start(name);
            companyStructure(e.partner);
            text(idName, e.id);
            text(QStringLiteral("AccountID"), e.account);
            balance(e.balance.opening, e.balance.closing);
            end();
        }
        end();
        return qint32(entries.size());
    }

    // Collects the codes from both places that write VAT, the tax entries behind the ledger lines
    // and the invoice lines, so that codes used there have their entry here.
    void taxTable()
    {
        QSet<QString> set;
        for (const Data::Doc &doc : std::as_const(d_.documents)) {
            for (const Data::TaxEntry &t : doc.taxes)
                set.insert(taxCodeOf_(t.dealCode, t.rate));
            for (const Data::InvoiceLine &line : doc.invoiceLines) {
                // A line without a deal code is written as untaxed, so it adds no code.
                if (!line.dealCode.isEmpty())
                    set.insert(taxCodeOf_(line.dealCode, line.vatRate));
            }
        }
        // The no-tax code belongs to another tax type and must not appear among the VAT codes.
        set.remove(SaftService::NoTaxCode);
        // A QSet has no stable order; sorting makes the same data give the same table on each run.
        QStringList codes(set.cbegin(), set.cend());
        std::sort(codes.begin(), codes.end());
        start(QStringLiteral("TaxTable"));
        start(QStringLiteral("TaxTableEntry"));
        // A month without any VAT code still gets one entry, for the no-tax type, so the table is
        // never empty.
        if (codes.isEmpty()) {
            text(QStringLiteral("TaxType"), SaftService::NoTaxType);
            text(QStringLiteral("Description"), QStringLiteral("Няма приложим данък"));
            start(QStringLiteral("TaxCodeDetails"));
            text(QStringLiteral("TaxCode"), SaftService::NoTaxCode);
            text(QStringLiteral("Country"), QStringLiteral("BG"));
            end();
        } else {
            text(QStringLiteral("TaxType"), SaftService::VatType);
            text(QStringLiteral("Description"), QStringLiteral("Данък върху добавената стойност"));
            for (const QString &code : std::as_const(codes)) {
                start(QStringLiteral("TaxCodeDetails"));
                text(QStringLiteral("TaxCode"), code);
                text(QStringLiteral("Description"), SaftService::nomenclatureTaxCodes().value(code).left(256));
                text(QStringLiteral("Country"), QStringLiteral("BG"));
                end();
            }
        }
        end();
        end();
    }

    void uomTable()
    {
        QSet<QString> set;
        for (const Data::Product &p : std::as_const(d_.products))
            set.insert(unitOf_(p.unit));
        for (const Data::Doc &doc : std::as_const(d_.documents)) {
            // Goes through the same function as the invoice lines, so the piece code they fall
            // back on gets its entry here too.
            for (const Data::InvoiceLine &line : doc.invoiceLines)
                set.insert(invoiceUnit(line));
        }
        QStringList codes(set.cbegin(), set.cend());
        // Sorted for the same reason as the tax codes: the set's order may change from run to run.
        std::sort(codes.begin(), codes.end());
        start(QStringLiteral("UOMTable"));
        for (const QString &code : std::as_const(codes)) {
            start(QStringLiteral("UOMTableEntry"));
            text(QStringLiteral("UnitOfMeasure"), code);
            text(QStringLiteral("Description"), SaftService::nomenclatureUnits().value(code).left(256));
            end();
        }
        end();
    }

    // ---- general ledger entries

    void ledgerEntries()
    {
        // The totals stand before the transactions in the file, so they are summed in a pass of
        // their own. One line debits and credits the same amount, which is why a single sum serves
        // as both.
        Money total;
        for (const Data::Doc &doc : std::as_const(d_.documents)) {
            for (const Data::Line &line : doc.lines)
                total += line.amount;
        }
        start(QStringLiteral("GeneralLedgerEntries"));
        // Counts documents, each of which becomes one Transaction, and not their lines.
        text(QStringLiteral("NumberOfEntries"), QString::number(d_.documents.size()));
        text(QStringLiteral("TotalDebit"), money(total));
        text(QStringLiteral("TotalCredit"), money(total));
        stats_.totalDebit = total;
        stats_.totalCredit = total;
        start(QStringLiteral("Journal"));
        text(QStringLiteral("JournalID"), QStringLiteral("GL"));
        text(QStringLiteral("Description"), QStringLiteral("Счетоводни записи"));
        text(QStringLiteral("Type"), QStringLiteral("GLEntry"));
        const qsizetype count = d_.documents.size();
        for (qsizetype i = 0; i < count; ++i) {
            transaction(d_.documents.at(i));
            // Reporting once in 512 documents keeps the callback from slowing the loop. Document
            // 1024 of 2048 reports 10 + 70 * 1024 / 2048 = 45.
            if (i % 512 == 0)
                report(10 + int(70 * i / std::max<qsizetype>(count, 1)));
        }
        end();
        end();
    }

    void transaction(const Data::Doc &doc)
    {
        // Also the description of the lines that have no note of their own.
        const QString description = (doc.basis.isEmpty() ? doc.typeCode : doc.basis).left(256);
        // Trimmed before the cut, so a document without a number leaves its bare type code and no
        // trailing space.
        const QString source = (doc.typeCode + QLatin1Char(' ') + doc.number).trimmed().left(35);
        const QString date = day(doc.date);
        start(QStringLiteral("Transaction"));
        text(QStringLiteral("TransactionID"), QString::number(doc.id));
        text(QStringLiteral("Period"), QString::number(month_));
        text(QStringLiteral("PeriodYear"), QString::number(year_));
        text(QStringLiteral("TransactionDate"), date);
        text(QStringLiteral("TransactionType"), doc.typeCode.left(18));
        text(QStringLiteral("Description"), description);
        // Entry and posting dates fall back to the document's date, so neither element is left
        // empty while that date is valid.
        text(QStringLiteral("SystemEntryDate"), doc.entered.isValid() ? day(doc.entered) : date);
        text(QStringLiteral("GLPostingDate"), doc.posted.isValid() ? day(doc.posted) : date);
        transactionParty(doc);
        ++stats_.documents;
        // Worked out for the whole document at once, since a line's tax can depend on the others;
        // the result has one item per line, in the same order.
        const QList<LineTax> taxes = lineTaxes(doc);
        for (qsizetype i = 0; i < doc.lines.size(); ++i) {
            // One journal line becomes two transaction lines, debit first, both with the same
            // amount and tax information to draw on.
            transactionLine(doc, doc.lines.at(i), taxes.at(i), true, description, source);
            transactionLine(doc, doc.lines.at(i), taxes.at(i), false, description, source);
        }
        end();
    }

    // The VAT entry a journal line shows on its sides on a VAT account (none: no tax), and the tax it shows.
    struct LineTax {
        // Points into the document's tax list and is valid as long as that list is not changed.
        const Data::TaxEntry *entry = nullptr;
        // The line's own counted amount, which can differ from the VAT of the entry when the entry
        // was not found by its amount.
        Money tax;
    };

    // The entry of the line's tax as the line counts, so a storno by reverse entry reads as a red one, else the first.
    // A change of the base alone is booked as a line and the same line in red, netting to nothing: the first of them
    // shows the entry with its tax of nothing, the others no tax, so that the base stands once.
    static QList<LineTax> lineTaxes(const Data::Doc &doc)
    {
        // All items start without tax, and lines that do not touch a VAT account stay that way.
        QList<LineTax> out(doc.lines.size());
        QList<qsizetype> unmatched;
        Money net;
        // The test for an empty tax list ends the loop at once and is what makes `first()` below
        // valid.
        for (qsizetype i = 0; i < doc.lines.size() && !doc.taxes.isEmpty(); ++i) {
            const Data::Line &line = doc.lines.at(i);
            if (!line.debit.startsWith(QLatin1String("453")) && !line.credit.startsWith(QLatin1String("453")))
                continue;
            // The first entry is the default; the search below replaces it when an entry has
            // exactly this amount of VAT.
            out[i] = LineTax{&doc.taxes.first(), line.counted};
            // Searches from the end, so of several entries with the same VAT the last one is
            // taken.
            const auto match = std::find_if(doc.taxes.crbegin(), doc.taxes.crend(),
                                            [&](const Data::TaxEntry &t) { return t.vat == line.counted; });
            if (match != doc.taxes.crend()) {
                out[i].entry = &*match;
            } else {
                // These lines keep the first entry for now; their sum shows below whether they
                // cancel each other out.
                unmatched.append(i);
                net += line.counted;
            }
        }
        // Looks for an entry that has a base but no VAT, the mark of a change of the base alone.
        const auto baseAlone = std::find_if(doc.taxes.cbegin(), doc.taxes.cend(), [](const Data::TaxEntry &t) {
            return t.vat.cents == 0 && t.base.cents != 0;
        });
        // All three conditions are needed: such an entry, lines without a match, and a sum of
        // zero. With entry 50.00/0.00 and lines of 10.00 and -10.00, the first line shows base
        // 50.00 with tax 0.00 and the second no tax.
        if (baseAlone == doc.taxes.cend() || unmatched.isEmpty() || net.cents != 0)
            return out;
        for (const qsizetype i : std::as_const(unmatched))
            out[i] = LineTax{};
        // Comes after the clearing loop, which would otherwise wipe this item as well.
        out[unmatched.first()] = LineTax{&*baseAlone, baseAlone->vat};
        return out;
    }

    void transactionLine(const Data::Doc &doc, const Data::Line &line, const LineTax &tax, bool debit,
                         const QString &description, const QString &source)
    {
        const QString &account = debit ? line.debit : line.credit;
        const QString &counter = debit ? line.credit : line.debit;
        start(QStringLiteral("TransactionLine"));
        text(QStringLiteral("RecordID"),
             QStringLiteral("%1-%2").arg(line.id).arg(debit ? QLatin1Char('D') : QLatin1Char('C')));
        text(QStringLiteral("AccountID"), d_.accountMap.value(account));
        text(QStringLiteral("TaxpayerAccountID"), account.left(70));
        text(QStringLiteral("SourceDocumentID"), source);
        partyIds(doc, account, counter, line.partnerId);
        text(QStringLiteral("Description"), (line.note.isEmpty() ? description : line.note).left(256));
        // Uses the amount and currency amount as booked, while the tax below is based on the
        // amount as counted.
        amount(debit ? QStringLiteral("DebitAmount") : QStringLiteral("CreditAmount"), line.amount, line.currency,
               line.fxAmount, line.fxRate);
        if (!account.startsWith(QLatin1String("453")) || !tax.entry) {
            noTax();
        } else {
            const QString code = taxCodeOf_(tax.entry->dealCode, tax.entry->rate);
            // A tax entry can itself map to the no-tax code, which needs the other tax type and
            // not `vatTax`.
            if (code == SaftService::NoTaxCode)
                noTax();
            else
                vatTax(code, tax.entry->rate, tax.entry->base, tax.tax);
        }
        end();
        ++stats_.entryLines;
    }

    // ---- source documents

    void sourceDocuments()
    {
        start(QStringLiteral("SourceDocumentsMonthly"));
        invoices(true);
        report(85);
        payments();
        report(90);
        invoices(false);
        end();
        report(100);
    }

    // A sale's positive base is a credit and a purchase's a debit; a negative base changes sides.
    // Zero stays on the usual side. The group totals and the line indicators both ask here, so
    // they cannot disagree.
    static bool debitSide(bool sale, Money base) { return sale ? base.cents < 0 : base.cents >= 0; }

    void invoices(bool sale)
    {
        // Count and totals are written before the invoices, so the documents are gathered first.
        // The pointers hold because nothing changes the document list meanwhile.
        QList<const Data::Doc *> docs;
        Money debit;
        Money credit;
        for (const Data::Doc &doc : std::as_const(d_.documents)) {
            if (sale ? !isSale(doc) : !isPurchase(doc))
                continue;
            docs.append(&doc);
            for (const Data::InvoiceLine &line : doc.invoiceLines) {
                // Totals add magnitudes by side: sale lines of 100.00 and -20.00 give a credit of
                // 100.00 and a debit of 20.00, not a net 80.00.
                const Money magnitude{line.base.cents < 0 ? -line.base.cents : line.base.cents};
                (debitSide(sale, line.base) ? debit : credit) += magnitude;
            }
        }
        start(sale ? QStringLiteral("SalesInvoices") : QStringLiteral("PurchaseInvoices"));
        text(QStringLiteral("NumberOfEntries"), QString::number(docs.size()));
        text(QStringLiteral("TotalDebit"), money(debit));
        text(QStringLiteral("TotalCredit"), money(credit));
        for (const Data::Doc *doc : std::as_const(docs))
            invoice(*doc, sale);
        end();
    }

    void invoice(const Data::Doc &doc, bool sale)
    {
        const QString fallback = sale ? receivable_ : payable_;
        start(QStringLiteral("Invoice"));
        // A document without a number is named by its internal id, so InvoiceNo is not empty.
        text(QStringLiteral("InvoiceNo"), (doc.number.isEmpty() ? QString::number(doc.id) : doc.number).left(70));
        start(sale ? QStringLiteral("CustomerInfo") : QStringLiteral("SupplierInfo"));
        // Without a partner the company itself stands as the customer or supplier, with its own
        // ID, name and town.
        if (doc.partnerId > 0) {
            // As the invoice was issued.
            text(sale ? QStringLiteral("CustomerID") : QStringLiteral("SupplierID"), doc.party.saftId.left(35));
            text(QStringLiteral("Name"), doc.party.name.left(70));
            address(QStringLiteral("BillingAddress"), {}, {}, doc.party.city, {}, doc.party.country);
        } else {
            text(sale ? QStringLiteral("CustomerID") : QStringLiteral("SupplierID"), d_.companySaftId);
            text(QStringLiteral("Name"), d_.company.name.left(70));
            address(QStringLiteral("BillingAddress"), {}, {}, d_.settings.city, {}, QStringLiteral("BG"));
        }
        end();
        text(QStringLiteral("AccountID"), fallback);
        text(QStringLiteral("Period"), QString::number(month_));
        text(QStringLiteral("PeriodYear"), QString::number(year_));
        text(QStringLiteral("InvoiceDate"), day(doc.invoiceDate));
        // The type the VAT ledgers give the document: a storno is a credit note there, a protocol "09", and a code an
        // entry carries (cash accounting, a customs declaration) wins.
        QString entryCode;
        // The first tax entry with a code of its own decides; if none has one, `ledgerDocCode` is
        // given an empty code and works from kind, type and storno mark.
        for (const Data::TaxEntry &t : doc.taxes) {
            if (!t.docCode.isEmpty()) {
                entryCode = t.docCode;
                break;
            }
        }
        text(QStringLiteral("InvoiceType"), VatService::ledgerDocCode(doc.kind, doc.typeCode, doc.storno, entryCode));
        text(QStringLiteral("SelfBillingIndicator"), QStringLiteral("N"));
        text(QStringLiteral("GLPostingDate"), doc.posted.isValid() ? day(doc.posted) : day(doc.date));
        text(QStringLiteral("TransactionID"), QString::number(doc.id));
        Money net;
        Money vat;
        for (const Data::InvoiceLine &line : doc.invoiceLines) {
            net += line.base;
            vat += line.vat;
            invoiceLine(doc, line, sale, fallback);
        }
        start(QStringLiteral("InvoiceDocumentTotals"));
        text(QStringLiteral("NetTotal"), money(net));
        text(QStringLiteral("GrossTotal"), money(net + vat));
        end();
        end();
        ++(sale ? stats_.salesInvoices : stats_.purchaseInvoices);
    }

    void invoiceLine(const Data::Doc &doc, const Data::InvoiceLine &line, bool sale, const QString &fallback)
    {
        // Amounts of a line are written without sign; the debit or credit indicator carries it
        // instead.
        const auto abs = [](Money m) { return Money{m.cents < 0 ? -m.cents : m.cents}; };
        start(QStringLiteral("InvoiceLine"));
        text(QStringLiteral("LineNumber"), QString::number(line.lineNo));
        // An account without a mapping gives an empty value here, and the line then takes the
        // general receivable or payable code.
        const QString mapped = d_.accountMap.value(line.account);
        text(QStringLiteral("AccountID"), mapped.isEmpty() ? fallback : mapped);
        text(QStringLiteral("GoodsServicesID"), line.service ? QStringLiteral("02") : QStringLiteral("01"));
        text(QStringLiteral("ProductCode"), line.productCode.left(70));
        text(QStringLiteral("ProductDescription"),
             (line.description.isEmpty() ? doc.basis : line.description).left(256));
        // Quantities are kept in millionths, so all six decimals are exact: 2500000 is written as
        // 2.5.
        text(QStringLiteral("Quantity"), decimal(line.quantity < 0 ? -line.quantity : line.quantity, 6));
        text(QStringLiteral("InvoiceUOM"), invoiceUnit(line));
        // The price is of one unit whatever the line's sign, which its indicator carries.
        const qint64 price = line.price < 0 ? -line.price : line.price;
        // `decimal` cuts, so the price is rounded to cents beforehand: 12345678 becomes 1235 and
        // then 12350000, written as 12.35. Cutting alone would give 12.34.
        text(QStringLiteral("UnitPrice"), decimal(roundedDivide(price, 10000) * 10000, 2));
        text(QStringLiteral("TaxPointDate"), doc.taxPointDate.isValid() ? day(doc.taxPointDate) : day(doc.date));
        text(QStringLiteral("Description"), (!line.description.isEmpty() ? line.description
                                             : !doc.basis.isEmpty()       ? doc.basis
                                                                          : doc.typeCode)
                                                .left(256));
        amount(QStringLiteral("InvoiceLineAmount"), abs(line.base), doc.currency, abs(line.fxBase), doc.fxRate);
        text(QStringLiteral("DebitCreditIndicator"), debitSide(sale, line.base) ? QStringLiteral("D")
                                                                                 : QStringLiteral("C"));
        // Without a deal code the lookup is not asked at all and the line counts as untaxed.
        const QString code =
            line.dealCode.isEmpty() ? SaftService::NoTaxCode : taxCodeOf_(line.dealCode, line.vatRate);
        // The tax written is the line's, so that NetTotal and the lines' tax make GrossTotal.
        if (code == SaftService::NoTaxCode)
            noTax(abs(line.vat));
        else
            vatTax(code, line.vatRate, abs(line.base), abs(line.vat));
        end();
    }

    void payments()
    {
        QList<std::pair<const Data::Doc *, QList<PayLine>>> docs;
        Money debit;
        Money credit;
        qsizetype count = 0;
        for (const Data::Doc &doc : std::as_const(d_.documents)) {
            if (doc.section != SaftSection::Payments)
                continue;
            QList<PayLine> lines;
            for (const Data::Line &line : doc.lines) {
                // Both sides are tested on their own, so a transfer between two cash or bank
                // accounts gives two pay lines and adds to both totals.
                if (d_.cashAccountCodes.contains(line.countedDebit)) {
                    lines.append(PayLine{&line, true});
                    debit += line.counted;
                }
                if (d_.cashAccountCodes.contains(line.countedCredit)) {
                    lines.append(PayLine{&line, false});
                    credit += line.counted;
                }
            }
            // A document of this section that moves no money on those accounts is left out of the
            // group altogether.
            if (lines.isEmpty())
                continue;
            // The entry count is of pay lines, not of payments: one document with three such lines
            // adds three.
            count += lines.size();
            docs.append({&doc, lines});
        }
        start(QStringLiteral("Payments"));
        text(QStringLiteral("NumberOfEntries"), QString::number(count));
        text(QStringLiteral("TotalDebit"), money(debit));
        text(QStringLiteral("TotalCredit"), money(credit));
        for (const auto &[doc, lines] : std::as_const(docs))
            payment(*doc, lines);
        end();
    }

    void payment(const Data::Doc &doc, const QList<PayLine> &lines)
    {
        start(QStringLiteral("Payment"));
        // With a number, the type code goes in front of it; without one, the internal id stands
        // alone.
        text(QStringLiteral("PaymentRefNo"),
             (doc.number.isEmpty() ? QString::number(doc.id) : doc.typeCode + QLatin1Char(' ') + doc.number).left(35));
        text(QStringLiteral("Period"), QString::number(month_));
        text(QStringLiteral("PeriodYear"), QString::number(year_));
        text(QStringLiteral("TransactionID"), QString::number(doc.id));
        // The agency asks the day the payment was entered in the books: its posting, else its date.
        text(QStringLiteral("TransactionDate"), doc.posted.isValid() ? day(doc.posted) : day(doc.date));
        // A single line on a till account makes the whole payment "01", even if its other lines
        // are on bank accounts.
        bool till = false;
        for (const PayLine &p : lines)
            till = till || d_.tillCodes.contains(p.debit ? p.line->countedDebit : p.line->countedCredit);
        text(QStringLiteral("PaymentMethod"), till ? QStringLiteral("01") : QStringLiteral("03"));
        text(QStringLiteral("Description"), (doc.basis.isEmpty() ? doc.typeCode : doc.basis).left(256));
        Money gross;
        int number = 0;
        for (const PayLine &p : lines) {
            const Data::Line &line = *p.line;
            const QString &cashAccount = p.debit ? line.countedDebit : line.countedCredit;
            const QString &counter = p.debit ? line.countedCredit : line.countedDebit;
            start(QStringLiteral("PaymentLine"));
            text(QStringLiteral("LineNumber"), QString::number(++number));
            text(QStringLiteral("AccountID"), d_.accountMap.value(cashAccount));
            // The accounts are handed over with the counter account first, because it is the one
            // that tells the partner's role: for 503/411 that is 411, a customer.
            partyIds(doc, counter, cashAccount, line.partnerId);
            text(QStringLiteral("Description"), (line.note.isEmpty() ? doc.basis : line.note).left(256));
            text(QStringLiteral("DebitCreditIndicator"), p.debit ? QStringLiteral("D") : QStringLiteral("C"));
            amount(QStringLiteral("PaymentLineAmount"), line.counted, line.currency, line.countedFx, line.fxRate);
            end();
            // Adds the amounts as counted, with their sign, so a storno's line lowers the total.
            gross += line.counted;
        }
        start(QStringLiteral("PaymentDocumentTotals"));
        text(QStringLiteral("GrossTotal"), money(gross));
        end();
        end();
        ++stats_.payments;
    }

    const SaftService &s_;
    // Not const, because `run` completes the party lists in the caller's data.
    Data &d_;
    int year_;
    int month_;
    SaftStats &stats_;
    // References to the function objects themselves, so the caller has to keep them as named
    // variables; a temporary made from a lambda would be gone after construction.
    const std::function<QString(const QString &)> &unitOf_;
    const std::function<QString(const QString &, qint64)> &taxCodeOf_;
    // Empty until `run` sets them, and read by the party lists and the invoices.
    QString receivable_;
    QString payable_;
    // Must stay declared before the stream, which is constructed on its address: members are built
    // in order of declaration.
    QByteArray bytes_;
    QXmlStreamWriter x_;
};

} // namespace

void SaftService::completeParties(Data &data, const QString &receivable, const QString &payable)
{
    // The qualifier is needed: inside the class the plain name finds this member first, and the
    // call would recurse without end.
    tuvel::completeParties(data, receivable, payable);
}

// Writes without checking anything; `monthly` does the checks beforehand. The party lists in
// `data` are extended on the way.
QByteArray SaftService::write(Data &data, const Lookups &maps, int year, int month, SaftStats &stats) const
{
    // The units and tax codes met while writing are looked up once each.
    QHash<QString, QString> units;
    // The rate is part of the key, since the lookup takes both values and one deal code may come
    // with several rates.
    QHash<std::pair<QString, qint64>, QString> taxes;
    // Kept as a std::function variable because the writer stores a reference to it; the caches it
    // captures live just as long.
    const std::function<QString(const QString &)> unit = [&](const QString &u) {
        auto it = units.constFind(u);
        if (it == units.cend())
            it = units.insert(u, unitOf(maps, u));
        return *it;
    };
    const std::function<QString(const QString &, qint64)> tax = [&](const QString &deal, qint64 rate) {
        auto it = taxes.constFind({deal, rate});
        if (it == taxes.cend())
            it = taxes.insert({deal, rate}, taxCodeOf(maps, deal, rate));
        return *it;
    };
    Writer writer(*this, data, year, month, stats, unit, tax);
    // The codes mapped to 411 and 401 serve as the general customer and supplier accounts.
    const QByteArray bytes = writer.run(accountOf(maps, QStringLiteral("411")), accountOf(maps, QStringLiteral("401")));
    // These two are plain sizes, set after the run; the writer counts the others while it writes.
    stats.accounts = qint32(data.accounts.size());
    stats.products = qint32(data.products.size());
    return bytes;
}

// Passes four gates in order: the right to see the data, the gathering, the check for blocking
// problems and the writing. A refusal at any of the first three returns an empty array, sets
// `error` if given and leaves `stats` untouched.
QByteArray SaftService::monthly(int year, int month, QString *error, SaftStats *stats, const QDate &created) const
{
    // The file holds the whole of the month's books: only for those who may see the SAF-T page.
    if (const QString no = access::denied(db_, user_, rights::AdminView); !no.isEmpty()) {
        if (error)
            *error = no;
        return {};
    }
    // One gathering serves both the check and the file: nothing changes the books in between.
    Data data;
    QString refusal;
    if (!collect(year, month, data, &refusal)) {
        if (error)
            *error = refusal;
        return {};
    }
    // Set before writing, so the header and the statistics show the same date even if the clock
    // moves on during the run.
    data.created = created.isValid() ? created : saftClock();
    // The same maps serve the check and the writing, so what was checked is what is written.
    const Lookups maps = lookups();
    for (const SaftProblem &p : problemsOf(data, maps, year, month)) {
        // Problems that do not block are passed over here; the first blocking one ends the call.
        if (!p.blocking)
            continue;
        // The full stop is added only where the text lacks one, so the message does not end in
        // two.
        if (error)
            *error = p.text.endsWith(QLatin1Char('.')) ? p.text : p.text + QLatin1Char('.');
        return {};
    }
    SaftStats counted;
    const QByteArray bytes = write(data, maps, year, month, counted);
    counted.partners = namedPartners(data);
    counted.created = data.created;
    if (stats)
        *stats = counted;
    return bytes;
}

QString SaftService::monthlyFileName(int year, int month) const
{
    // The month is padded to two digits, so March 2030 ends in _03_2030.xml. The three values are
    // filled in by one call, so a percent sign in one of them is not taken for a placeholder.
    return QStringLiteral("%1_%2_%3.xml")
        .arg(CompanyService(db_).info().eik.trimmed(), QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')),
             QString::number(year));
}

} // namespace tuvel
