// The reader of received UBL invoices and credit notes: one streaming pass that takes the elements it knows
// by their local names and ignores the rest. Hostile input (a document type declaration or entities,
// deep nesting, a huge file or value) is refused before anything read is used.

#include "ubl.h"

#include "core/document.h"
#include "services/xmlinput.h"

#include <QXmlStreamReader>

#include <optional>

namespace tuvel {

namespace {

// The type codes Peppol BIS gives a credit note (UNTDID 1001): a supplier may send one under an Invoice root.
bool creditNoteCode(const QString &code)
{
    // The code is compared as text after trimming: " 381 " counts as a credit note, while "0381"
    // or an empty code does not.
    static const QStringList codes{QStringLiteral("381"), QStringLiteral("396"), QStringLiteral("81"),
                                   QStringLiteral("83"), QStringLiteral("532")};
    return codes.contains(code.trimmed());
}

// Amounts beyond ten billion are not read, so that no sum of a file's amounts can overflow.
constexpr qint64 MaxCents = 1'000'000'000'000;

// An amount in cents; none when the text is no number or beyond the bound.
std::optional<Money> readMoney(const QString &text)
{
    // Text that is no number gives nullopt, not zero, so a caller can tell a missing amount from a
    // real 0.00.
    const auto d = Decimal::parse(text);
    if (!d)
        return std::nullopt;
    // A Decimal counts millionths and a cent is 10,000 of them: "12.34" is 12,340,000, which gives
    // 1,234 cents.
    const qint64 cents = roundedDivide(d->micros, 10'000);
    // Both ends of the bound are still taken. A 64-bit sum has room for some nine million amounts
    // of this size, more than a file within UblMaxBytes can hold.
    if (cents > MaxCents || cents < -MaxCents)
        return std::nullopt;
    return Money{cents};
}

// For fields with no flag of their own: an unreadable or oversized amount becomes 0.00. A line's
// net amount goes through readMoney instead, so that amountRead can record the failure.
Money moneyOf(const QString &text)
{
    return readMoney(text).value_or(Money{});
}

// An unreadable number becomes 0; for a base quantity finishLine then leaves the price undivided.
Decimal decimalOf(const QString &text)
{
    return Decimal::parse(text).value_or(Decimal{});
}

QDate dateOf(const QString &text)
{
    // Only the first ten characters count, so a time zone or time after the day is dropped:
    // "2024-05-01+02:00" is read as "2024-05-01".
    return fromIsoDate(text.trimmed().left(10));
}

bool isLine(const QString &name)
{
    return name == QLatin1String("InvoiceLine") || name == QLatin1String("CreditNoteLine");
}

// Holds the state of one pass over one file. `path` says where the parser stands, `pending`
// gathers text, and flush hands that text to the field which text() picks from the path. Lines,
// VAT groups and allowances are built in `line`, `group` and `allowance`, reset by start and
// appended by end. The rest is never reset, so each file needs a new Reader.
class Reader {
public:
    // Partly filled even when the file is refused, so `error` must be looked at first.
    UblReadResult result;

    void read(const QByteArray &bytes);

private:
    // Refers into `result`, which is why it is declared after it. A Reader must not be copied: the
    // copy's reference would still name the first one's invoice.
    UblInvoice &inv = result.invoice;
    // Local names of the open elements, the root first and the innermost last; a direct child of
    // the root has a path of two.
    QStringList path;
    bool root = false;
    UblLine line;
    UblVatGroup group;
    // Shared by the allowances of the document and of a line; end decides by the path where the
    // values go.
    UblAllowance allowance;
    Money discountSum;
    Money chargeSum;
    // Counts discounts only, not charges; finishLine keeps a percentage when there was exactly
    // one.
    int discountCount = 0;
    // The last multiplier read within the line's allowances and charges.
    Decimal factor;
    // How many units the price is for, in millionths: one unit unless the line says otherwise.
    Decimal baseQuantity{1'000'000};
    // The charge flag of a line's allowance; a document's goes to allowance.charge.
    bool lineCharge = false;
    QString pending; // text of the open element not yet given to its field
    bool skipping = false; // the open element's text is too long and kept nowhere
    // Kept from the opening tag, because flush needs it at the closing tag, when the attributes
    // are gone.
    QString taxAmountCurrency;
    QStringList amountCurrencies; // the currencyID of the amounts, each once; three show a stranger already

    // Looks at the whole path, the open element included, so it holds at any depth below the name.
    bool inside(const QString &name) const { return path.contains(name); }
    bool insideLine() const { return inside(QStringLiteral("InvoiceLine")) || inside(QStringLiteral("CreditNoteLine")); }
    bool parentIs(const QString &name) const { return path.size() >= 2 && path.at(path.size() - 2) == name; }
    // The open element is within the document's own tax total, not a line's or a charge's; a child of it.
    bool underDocumentTaxTotal() const { return path.size() >= 3 && path.at(1) == QLatin1String("TaxTotal"); }
    // Exactly root, TaxTotal and one child. The TaxAmount of a TaxSubtotal lies one level deeper
    // and does not match.
    bool inDocumentTaxTotal() const { return path.size() == 3 && underDocumentTaxTotal(); }

    bool start(const QXmlStreamReader &xml);
    void end(const QString &name);
    // `atEnd` tells the element's closing tag from the opening tag of a child, which also cuts its
    // text.
    void flush(bool atEnd);
    bool passOver();
    void text(const QString &e, const QString &t);
    void lineText(const QString &e, const QString &t);
    void partyText(UblParty &p, const QString &e, const QString &t);
    bool sectionText(const QString &e, const QString &t);
    void headerText(const QString &e, const QString &t);
    void finishLine();
};

// Runs the parser to the end and only then judges the whole: the currency and number may stand
// anywhere in the file, and an XML error near the end refuses all that came before it.
void Reader::read(const QByteArray &bytes)
{
    if (bytes.size() > UblMaxBytes) {
        result.error = QStringLiteral("Файлът е твърде голям за електронна фактура (най-много %1 MB).")
                           .arg(UblMaxBytes / (1024 * 1024));
        return;
    }
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd() && result.error.isEmpty()) {
        switch (xml.readNext()) {
        // Built-in entities such as &amp; and character references arrive resolved, as Characters,
        // and are not refused here.
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            result.error = xmlinput::dtdRefusal();
            return;
        case QXmlStreamReader::StartElement:
            // Must come before start: the gathered text belongs to the parent, which is the last
            // name on the path only until the child is appended.
            flush(false);
            if (!start(xml))
                return;
            break;
        case QXmlStreamReader::EndElement:
            // Must come before end, which takes the element's name off the path.
            flush(true);
            end(xml.name().toString());
            break;
        case QXmlStreamReader::Characters:
            // One text can come in several pieces, so they are joined and given to the field only
            // at the next tag. Nothing is gathered outside the root.
            if (!path.isEmpty() && !skipping) {
                pending += xml.text();
                // Checked after each piece, so a huge value is caught while it arrives and not
                // once it has been gathered whole.
                if (pending.size() > UblMaxText && !passOver())
                    return;
            }
            break;
        default:
            break;
        }
    }
    if (!result.error.isEmpty())
        return;
    // Text that is no XML, or breaks off early, ends the loop and is reported here with the
    // parser's line.
    if (xml.hasError()) {
        result.error = QStringLiteral("XML файлът не може да бъде прочетен: %1 (ред %2).")
                           .arg(xmlinput::errorText(xml), QString::number(xml.lineNumber()));
        return;
    }
    // The least an invoice must have. A date that could not be read counts as missing.
    if (!root || inv.number.isEmpty() || !inv.issueDate.isValid() || inv.lines.isEmpty()) {
        result.error = QStringLiteral("Във файла липсва номер, дата или редове на фактурата.");
        return;
    }
    // Amounts are read as the document's currency: one in another (but the VAT currency's) is refused.
    for (const QString &currency : std::as_const(amountCurrencies)) {
        // With EUR as the document currency and BGN as the VAT currency, amounts in both pass and
        // one in USD is refused. An amount without a currencyID was never listed, so it counts as
        // the document's.
        if (currency != inv.currency && currency != inv.taxCurrency) {
            result.error = QStringLiteral("Във файла има суми във валута %1, а фактурата е във валута %2.")
                               .arg(currency, inv.currency);
            return;
        }
    }
}

bool Reader::start(const QXmlStreamReader &xml)
{
    // The local name, without its prefix: cbc:ID and ID are the same here.
    const QString name = xml.name().toString();
    if (path.isEmpty()) {
        // 381 stands until the file gives a type code of its own; `creditNote` is never lowered
        // again.
        if (name == QLatin1String("CreditNote")) {
            inv.creditNote = true;
            inv.typeCode = QStringLiteral("381");
        } else if (name != QLatin1String("Invoice")) {
            result.error = QStringLiteral("Файлът не е UBL фактура или кредитно известие (коренът е „%1“).").arg(name);
            return false;
        }
        root = true;
    }
    // Tested before the name is appended, so the path never holds more than MaxDepth names, the
    // root included.
    if (path.size() >= xmlinput::MaxDepth) {
        result.error = xmlinput::depthRefusal();
        return false;
    }
    path.append(name);
    const QStringView currencyId = xml.attributes().value(QStringLiteral("currencyID"));
    // Taken from any element that carries the attribute, kept or not. Only two currencies can be
    // accepted, so a third already ensures the refusal in read.
    if (!currencyId.isEmpty() && amountCurrencies.size() < 3 && !amountCurrencies.contains(currencyId))
        amountCurrencies << currencyId.toString();
    if (isLine(name)) {
        line = UblLine{};
        // Raised only when a readable value arrives. A missing or empty element never reaches
        // lineText and leaves them false.
        line.quantityRead = line.amountRead = false;
        // These sums, the factor and the base quantity live outside `line`; without the reset, a
        // price per 100 on one line would also divide the next line's price.
        discountSum = chargeSum = Money{};
        discountCount = 0;
        factor = Decimal{};
        baseQuantity = Decimal{1'000'000};
    } else if (name == QLatin1String("TaxSubtotal") && inDocumentTaxTotal()) {
        group = UblVatGroup{};
    } else if (name == QLatin1String("AllowanceCharge")) {
        allowance = UblAllowance{};
        // An allowance without a ChargeIndicator thus counts as a discount.
        lineCharge = false;
    } else if ((name == QLatin1String("InvoicedQuantity") || name == QLatin1String("CreditedQuantity")) && insideLine()
               && !xml.attributes().isEmpty()) {
        // An element without attributes keeps the default C62.
        line.unitCode = xml.attributes().value(QStringLiteral("unitCode")).toString();
    } else if (name == QLatin1String("EndpointID")) {
        UblParty &p = inside(QStringLiteral("AccountingSupplierParty")) ? inv.seller : inv.buyer;
        // Attributes are at hand only at the opening tag; the address itself follows as text and
        // is set by partyText.
        p.endpointScheme = xml.attributes().value(QStringLiteral("schemeID")).toString();
    } else if (name == QLatin1String("TaxAmount") && inDocumentTaxTotal()) {
        taxAmountCurrency = xml.attributes().value(QStringLiteral("currencyID")).toString();
    }
    return true;
}

void Reader::end(const QString &name)
{
    // Asked before the name is removed: at a closing TaxSubtotal the path has three names,
    // afterwards two, and the test would fail.
    const bool documentTax = inDocumentTaxTotal();
    if (!path.isEmpty())
        path.removeLast();
    if (isLine(name)) {
        // The line's name is already off the path here, but its sums are still those gathered
        // since its opening tag.
        finishLine();
    } else if (name == QLatin1String("AllowanceCharge")) {
        if (insideLine()) {
            // An allowance within Price is left out of the line's sums, and lineText reads none of
            // its values either.
            if (!inside(QStringLiteral("Price"))) {
                if (lineCharge) {
                    chargeSum += allowance.amount;
                } else {
                    discountSum += allowance.amount;
                    ++discountCount;
                }
            }
        } else {
            inv.allowances.append(allowance);
        }
    } else if (name == QLatin1String("TaxSubtotal") && documentTax) {
        inv.vatGroups.append(group);
    }
}

void Reader::finishLine()
{
    // Turns a price for several units into the price of one: 250 per 100 is 250,000,000 ×
    // 1,000,000 / 100,000,000 = 2,500,000 millionths, or 2.50. A base of 0 would divide by zero
    // and leaves the price as read.
    if (baseQuantity.micros != 0 && baseQuantity.micros != 1'000'000) {
        // The division is done with a positive divisor and the sign is given to the result, so a
        // base of -1 just negates the price.
        const bool negative = baseQuantity.micros < 0;
        const qint64 divisor = negative ? -baseQuantity.micros : baseQuantity.micros;
        // A base quantity far below one enlarges the price, which is how it can leave the 64-bit
        // range.
        const qint64 price = mulDivRound(line.price.micros, 1'000'000, divisor);
        line.price = Decimal{negative ? -price : price};
    }
    // Discounts of 5.00 and a charge of 2.00 give 3.00; a charge of 2.00 alone gives -2.00.
    line.allowance = discountSum - chargeSum;
    // One percentage can describe the line only when it has a single discount and its charges come
    // to zero; otherwise it is 0 and the amount alone tells the difference.
    line.discountPercent = chargeSum == Money{} && discountCount == 1 ? factor : Decimal{};
    inv.lines.append(line);
}

// Gives the text gathered for the open element to its field; a tax total's amount is taken even when empty.
void Reader::flush(bool atEnd)
{
    // Indentation between tags trims to nothing and so never reaches a field.
    const QString t = pending.trimmed();
    pending.clear();
    // The mark lasts until the next tag; text after it is gathered afresh.
    skipping = false;
    if (path.isEmpty())
        return;
    const QString &e = path.last();
    // Handled here and not in text(), because the choice of field depends on the currency kept
    // from the opening tag.
    if (atEnd && e == QLatin1String("TaxAmount") && inDocumentTaxTotal()) {
        const Money amount = moneyOf(t);
        // A file may carry two tax totals. With BGN as the VAT currency, the total in BGN goes to
        // taxCurrencyAmount and the one in EUR to taxTotal. The TaxCurrencyCode must have been
        // read before them.
        if (!inv.taxCurrency.isEmpty() && inv.taxCurrency == taxAmountCurrency)
            inv.taxCurrencyAmount = amount;
        else
            inv.taxTotal = amount;
        return;
    }
    // An empty element changes nothing, so its field keeps its default, such as EUR for the
    // currency.
    if (!t.isEmpty())
        text(e, t);
}

// Text longer than any kept value: refused when its element would be kept, else passed over unread (an
// embedded attachment). False with the error when refused.
bool Reader::passOver()
{
    const QString probe = pending.trimmed();
    if (probe.size() <= UblMaxText)
        return true; // white space around a shorter value
    // Finds out by trial whether the element is kept: the state is copied, the long text is given
    // to text(), and any difference means that a field took it. A new member that text() can set
    // must be copied and compared here too, or its long values would pass unnoticed.
    const UblInvoice invBefore = inv;
    const UblLine lineBefore = line;
    const UblVatGroup groupBefore = group;
    const UblAllowance allowanceBefore = allowance;
    const Money discountBefore = discountSum;
    const Money chargeBefore = chargeSum;
    const Decimal factorBefore = factor;
    const Decimal baseBefore = baseQuantity;
    const bool chargeFlagBefore = lineCharge;
    const QString &e = path.last();
    // text() does not set this amount, flush does, so the trial alone would not show that it is
    // kept.
    const bool taxTotal = e == QLatin1String("TaxAmount") && inDocumentTaxTotal();
    text(e, probe);
    // A long second Note shows the rule: headerText does not append it, nothing changes, and it is
    // passed over, while a long first Note is refused.
    const bool kept = taxTotal || !(inv == invBefore) || !(line == lineBefore) || !(group == groupBefore)
                      || !(allowance == allowanceBefore) || discountSum != discountBefore || chargeSum != chargeBefore
                      || factor != factorBefore || baseQuantity != baseBefore || lineCharge != chargeFlagBefore;
    if (kept) {
        result.error = QStringLiteral("Във файла има твърде дълъг текст (елемент „%1“, над %2 знака).")
                           .arg(e, QString::number(UblMaxText));
        return false;
    }
    // Drops what was gathered; read then ignores the rest of this text, so a large attachment
    // costs no more memory here than its first pieces.
    pending.clear();
    skipping = true;
    return true;
}

// The first match takes the element, whether it keeps it or not. Lines come first, then the
// parties, so that the names they share with the header, such as ID or Name, stay within their own
// part.
void Reader::text(const QString &e, const QString &t)
{
    if (insideLine()) {
        lineText(e, t);
        return;
    }
    if (inside(QStringLiteral("AccountingSupplierParty"))) {
        partyText(inv.seller, e, t);
        return;
    }
    if (inside(QStringLiteral("AccountingCustomerParty"))) {
        partyText(inv.buyer, e, t);
        return;
    }
    if (sectionText(e, t))
        return;
    headerText(e, t);
}

void Reader::lineText(const QString &e, const QString &t)
{
    // Asked before AllowanceCharge, since a price can hold one: its Amount would otherwise pass
    // for a discount of the line.
    if (inside(QStringLiteral("Price"))) {
        if (e == QLatin1String("PriceAmount"))
            line.price = decimalOf(t);
        else if (e == QLatin1String("BaseQuantity"))
            baseQuantity = decimalOf(t);
    } else if (inside(QStringLiteral("AllowanceCharge"))) {
        if (e == QLatin1String("ChargeIndicator"))
            lineCharge = xmlinput::isTrue(t);
        else if (e == QLatin1String("Amount"))
            allowance.amount = moneyOf(t);
        else if (e == QLatin1String("MultiplierFactorNumeric"))
            factor = decimalOf(t);
    } else if (inside(QStringLiteral("ClassifiedTaxCategory"))) {
        // The tax scheme within the category has an ID too, usually VAT; without the test of the
        // parent it would replace a category such as S.
        if (e == QLatin1String("ID") && parentIs(QStringLiteral("ClassifiedTaxCategory")))
            line.vatCategory = t;
        else if (e == QLatin1String("Percent"))
            line.vatPercent = decimalOf(t);
    } else if (inside(QStringLiteral("Item"))) {
        // Item properties also have a Name, so only a direct child of Item is taken. The category
        // above is asked for first because it lies within Item as well.
        if (e == QLatin1String("Name") && parentIs(QStringLiteral("Item")))
            line.name = t;
        else if (e == QLatin1String("Description") && parentIs(QStringLiteral("Item")))
            line.description = t;
        else if (e == QLatin1String("ID") && parentIs(QStringLiteral("SellersItemIdentification")))
            line.sellerItemId = t;
    } else if (e == QLatin1String("ID") && (parentIs(QStringLiteral("InvoiceLine")) || parentIs(QStringLiteral("CreditNoteLine")))) {
        // Documents and orders named in the line have IDs of their own; only the line's direct
        // child is its number.
        line.id = t;
    } else if (e == QLatin1String("InvoicedQuantity") || e == QLatin1String("CreditedQuantity")) {
        // Parsed here and not through decimalOf, to keep a given 0 (read) apart from an unreadable
        // value (0, not read).
        const std::optional<Decimal> quantity = Decimal::parse(t);
        line.quantity = quantity.value_or(Decimal{});
        line.quantityRead = quantity.has_value();
    } else if (e == QLatin1String("LineExtensionAmount")) {
        // An amount beyond MaxCents also counts as not read.
        const std::optional<Money> amount = readMoney(t);
        line.amount = amount.value_or(Money{});
        line.amountRead = amount.has_value();
    }
}

void Reader::partyText(UblParty &p, const QString &e, const QString &t)
{
    if (e == QLatin1String("EndpointID"))
        p.endpoint = t;
    else if (e == QLatin1String("RegistrationName"))
        p.name = t;
    else if (e == QLatin1String("Name") && parentIs(QStringLiteral("PartyName"))) {
        // The trade name only fills a gap, while RegistrationName overwrites, so the registered
        // name wins in either order.
        if (p.name.isEmpty())
            p.name = t;
    } else if (e == QLatin1String("CompanyID") && parentIs(QStringLiteral("PartyTaxScheme"))) {
        // The first tax registration stays; later ones are ignored.
        if (p.vatId.isEmpty())
            p.vatId = t;
    } else if (e == QLatin1String("CompanyID") && parentIs(QStringLiteral("PartyLegalEntity")))
        p.companyId = t;
    else if (e == QLatin1String("ID") && parentIs(QStringLiteral("PartyIdentification"))) {
        // Used only until the legal entity gives its number, which overwrites this one wherever it
        // stands.
        if (p.companyId.isEmpty())
            p.companyId = t;
    } else if (e == QLatin1String("StreetName"))
        p.street = t;
    else if (e == QLatin1String("CityName"))
        p.city = t;
    else if (e == QLatin1String("PostalZone"))
        p.postalZone = t;
    else if (e == QLatin1String("IdentificationCode") && inside(QStringLiteral("PostalAddress")))
        p.country = t;
    else if (e == QLatin1String("ElectronicMail"))
        p.email = t;
}

// The VAT breakdown, document allowances, totals, payment, delivery and billing reference; false outside them.
bool Reader::sectionText(const QString &e, const QString &t)
{
    if (inside(QStringLiteral("TaxSubtotal"))) {
        // A subtotal elsewhere is claimed but not read, so its values do not end up in the
        // document's VAT breakdown.
        if (!underDocumentTaxTotal())
            return true;
        if (e == QLatin1String("TaxableAmount"))
            group.taxable = moneyOf(t);
        else if (e == QLatin1String("TaxAmount"))
            group.tax = moneyOf(t);
        else if (e == QLatin1String("ID") && parentIs(QStringLiteral("TaxCategory")))
            group.category = t;
        else if (e == QLatin1String("Percent"))
            group.percent = decimalOf(t);
        else if (e == QLatin1String("TaxExemptionReason"))
            group.exemptionReason = t;
    } else if (inside(QStringLiteral("AllowanceCharge"))) {
        if (e == QLatin1String("ChargeIndicator"))
            allowance.charge = xmlinput::isTrue(t);
        else if (e == QLatin1String("AllowanceChargeReason"))
            allowance.reason = t;
        else if (e == QLatin1String("Amount"))
            allowance.amount = moneyOf(t);
        else if (e == QLatin1String("ID") && parentIs(QStringLiteral("TaxCategory")))
            allowance.vatCategory = t;
        else if (e == QLatin1String("Percent"))
            allowance.vatPercent = decimalOf(t);
    } else if (inside(QStringLiteral("LegalMonetaryTotal"))) {
        // The names and the fields below are paired by position: ChargeTotalAmount is at 4 and so
        // is chargeTotal. A total must be added to both lists at the same place.
        static const QStringList names = {
            QStringLiteral("LineExtensionAmount"), QStringLiteral("TaxExclusiveAmount"),
            QStringLiteral("TaxInclusiveAmount"),  QStringLiteral("AllowanceTotalAmount"),
            QStringLiteral("ChargeTotalAmount"),   QStringLiteral("PrepaidAmount"),
            QStringLiteral("PayableAmount")};
        Money *const fields[] = {&inv.lineTotal,      &inv.taxExclusive, &inv.taxInclusive, &inv.allowanceTotal,
                                 &inv.chargeTotal,    &inv.prepaid,      &inv.payable};
        const qsizetype at = names.indexOf(e);
        // Other elements of the totals give -1 and are ignored.
        if (at >= 0)
            *fields[at] = moneyOf(t);
    } else if (inside(QStringLiteral("PaymentMeans"))) {
        // When the file repeats PaymentMeans, the last value of each field stays. PaymentDueDate
        // sets the same field as the header's DueDate; a UBL credit note has no DueDate in its
        // header.
        if (e == QLatin1String("PaymentMeansCode"))
            inv.paymentMeansCode = t;
        else if (e == QLatin1String("PaymentID"))
            inv.paymentId = t;
        else if (e == QLatin1String("PaymentDueDate"))
            inv.dueDate = dateOf(t);
        else if (e == QLatin1String("ID") && parentIs(QStringLiteral("PayeeFinancialAccount")))
            inv.payeeIban = t;
        else if (e == QLatin1String("ID") && parentIs(QStringLiteral("FinancialInstitutionBranch")))
            inv.payeeBic = t;
    } else if (inside(QStringLiteral("Delivery"))) {
        if (e == QLatin1String("ActualDeliveryDate"))
            inv.deliveryDate = dateOf(t);
        else if (e == QLatin1String("IdentificationCode"))
            inv.deliveryCountry = t;
    } else if (inside(QStringLiteral("BillingReference"))) {
        // Several references overwrite one another, so the last one stays.
        if (e == QLatin1String("ID"))
            inv.billingReference = t;
        else if (e == QLatin1String("IssueDate"))
            inv.billingReferenceDate = dateOf(t);
    } else {
        return false;
    }
    // True even for an element that is not kept, so the header does not look at it.
    return true;
}

void Reader::headerText(const QString &e, const QString &t)
{
    // This ID and the note of the payment terms lie three deep, so they must be asked for before
    // the test of the depth.
    if (e == QLatin1String("ID") && parentIs(QStringLiteral("OrderReference"))) {
        inv.orderReference = t;
        return;
    }
    if (e == QLatin1String("Note") && parentIs(QStringLiteral("PaymentTerms"))) {
        inv.paymentTerms = t;
        return;
    }
    // From here on only direct children of the root count; the ID of an attached document must not
    // replace the invoice number.
    if (path.size() != 2)
        return;
    if (e == QLatin1String("ID"))
        inv.number = t;
    else if (e == QLatin1String("CustomizationID"))
        inv.peppol = t == UblPeppolBilling;
    else if (e == QLatin1String("IssueDate"))
        inv.issueDate = dateOf(t);
    else if (e == QLatin1String("DueDate"))
        inv.dueDate = dateOf(t);
    else if (e == QLatin1String("InvoiceTypeCode") || e == QLatin1String("CreditNoteTypeCode")) {
        inv.typeCode = t;
        // Only ever raised: 381 under an Invoice root makes a credit note, and 380 under a
        // CreditNote root does not undo one.
        inv.creditNote = inv.creditNote || creditNoteCode(t);
    }
    else if (e == QLatin1String("Note")) {
        // Notes may repeat: each is kept (a legal mention need not come last), up to one kept value's length.
        if (inv.note.isEmpty())
            inv.note = t;
        else if (inv.note.size() + t.size() + 3 <= UblMaxText)
            inv.note += QStringLiteral(" · ") + t;
    }
    else if (e == QLatin1String("TaxPointDate"))
        inv.taxPointDate = dateOf(t);
    else if (e == QLatin1String("DocumentCurrencyCode"))
        inv.currency = t;
    else if (e == QLatin1String("TaxCurrencyCode"))
        inv.taxCurrency = t;
    else if (e == QLatin1String("BuyerReference"))
        inv.buyerReference = t;
}

} // namespace

UblReadResult readUbl(const QByteArray &bytes)
{
    // A new Reader for each call, so nothing of one file reaches the next.
    Reader reader;
    reader.read(bytes);
    return reader.result;
}

} // namespace tuvel
