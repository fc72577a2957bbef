/*
 * Turns a filled `UblInvoice` into the XML of a UBL invoice or credit note, and lists in Bulgarian
 * what such a document lacks. `ublProblems` only reads the invoice and `writeUbl` does not call
 * it, so a caller who wants the checks runs them before writing. `writeUbl` sets up one `Writer`
 * and passes it through header, body, totals and lines, in the fixed order the UBL schemas demand.
 * Amounts are taken from the invoice as given, not added up again here. The remaining functions
 * look up unit codes, VAT address schemes and VAT categories.
 */
#include "ubl.h"

#include <QHash>
#include <QSet>
#include <QXmlStreamWriter>

namespace tuvel {

namespace {

// Several codes may share one label, as H87, C62 and EA do, so the map cannot be turned round to
// find a code from a label.
const QHash<QString, QString> &units()
{
    static const QHash<QString, QString> map = {
        {QStringLiteral("H87"), QStringLiteral("бр")},   {QStringLiteral("C62"), QStringLiteral("бр")},
        {QStringLiteral("EA"), QStringLiteral("бр")},    {QStringLiteral("KGM"), QStringLiteral("кг")},
        {QStringLiteral("GRM"), QStringLiteral("г")},    {QStringLiteral("TNE"), QStringLiteral("т")},
        {QStringLiteral("LTR"), QStringLiteral("л")},    {QStringLiteral("MTR"), QStringLiteral("м")},
        {QStringLiteral("MTK"), QStringLiteral("м2")},   {QStringLiteral("MTQ"), QStringLiteral("м3")},
        {QStringLiteral("HUR"), QStringLiteral("ч")},    {QStringLiteral("DAY"), QStringLiteral("ден")},
        {QStringLiteral("MON"), QStringLiteral("мес")},  {QStringLiteral("KMT"), QStringLiteral("км")},
        {QStringLiteral("SET"), QStringLiteral("компл")}, {QStringLiteral("XPK"), QStringLiteral("оп")},
        {QStringLiteral("KWH"), QStringLiteral("кВтч")},
    };
    return map;
}

// The keys are ISO country codes, not VAT prefixes: Greece is found as "GR", while "EL" finds
// nothing. Each scheme listed here is also in `peppolSchemes`, and a new one needs an entry there
// to pass the Peppol check.
const QHash<QString, QString> &schemes()
{
    static const QHash<QString, QString> map = [] {
        const char *pairs[][2] = {
            {"HU", "9910"}, {"AT", "9914"}, {"AD", "9922"}, {"AL", "9923"}, {"BA", "9924"}, {"BE", "9925"},
            {"BG", "9926"}, {"CH", "9927"}, {"CY", "9928"}, {"CZ", "9929"}, {"DE", "9930"}, {"EE", "9931"},
            {"GB", "9932"}, {"GR", "9933"}, {"HR", "9934"}, {"IE", "9935"}, {"LI", "9936"}, {"LT", "9937"},
            {"LU", "9938"}, {"LV", "9939"}, {"MC", "9940"}, {"ME", "9941"}, {"MK", "9942"}, {"MT", "9943"},
            {"NL", "9944"}, {"PL", "9945"}, {"PT", "9946"}, {"RO", "9947"}, {"RS", "9948"}, {"SI", "9949"},
            {"SK", "9950"}, {"SM", "9951"}, {"TR", "9952"}, {"VA", "9953"}, {"FR", "9957"},
        };
        QHash<QString, QString> m;
        for (const auto &p : pairs)
            m.insert(QString::fromLatin1(p[0]), QString::fromLatin1(p[1]));
        return m;
    }();
    return map;
}

// The electronic address schemes of Peppol BIS Billing 3.0 (its EAS list, rule PEPPOL-EN16931-CL008).
const QSet<QString> &peppolSchemes()
{
    // Built once, on the first call, and only read after that.
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const QString &code :
             QStringLiteral("0002 0007 0009 0037 0060 0088 0096 0097 0106 0130 0135 0142 0151 0177 0183 0184 0188 0190 "
                            "0191 0192 0193 0195 0196 0198 0199 0200 0201 0202 0204 0208 0209 0210 0211 0212 0213 0215 "
                            "0216 0218 0221 0230 0235 9910 9913 9914 9915 9918 9919 9920 9922 9923 9924 9925 9926 9927 "
                            "9928 9929 9930 9931 9932 9933 9934 9935 9936 9937 9938 9939 9940 9941 9942 9943 9944 9945 "
                            "9946 9947 9948 9949 9950 9951 9952 9953 9957 9959 0147 0154 0158 0170 0194 0203 0205 0217 "
                            "0225 0240")
                 .split(QLatin1Char(' ')))
            s.insert(code);
        return s;
    }();
    return set;
}

// Money as "-1234.50": no grouping, a point and two digits.
QString moneyText(Money amount)
{
    // The magnitude is taken in unsigned arithmetic because negating the lowest qint64 would
    // overflow. The sign is written apart from the digits: -5 cents has 0 whole units, and
    // dividing the signed value would lose the minus that "-0.05" needs.
    const quint64 mag = amount.cents < 0 ? quint64(0) - quint64(amount.cents) : quint64(amount.cents);
    return QStringLiteral("%1%2.%3")
        .arg(amount.cents < 0 ? QStringLiteral("-") : QString())
        .arg(mag / 100)
        .arg(mag % 100, 2, 10, QLatin1Char('0'));
}

// A decimal with a point and no trailing zeros: 20, 1.5, 0.000001, -2.5.
QString number(Decimal value)
{
    const quint64 mag = value.micros < 0 ? quint64(0) - quint64(value.micros) : quint64(value.micros);
    QString text = QString::number(mag / 1'000'000);
    // The fraction is padded to six digits so that its leading zeros count: 1 500 000 micros give
    // "1" and "500000", which is cut to "1.5", while 1 micro gives "0.000001".
    QString fraction = QStringLiteral("%1").arg(mag % 1'000'000, 6, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    // A whole number has lost its entire fraction by now, so no point is written. The zeros of the
    // whole part were never touched, and 20 stays "20".
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    return value.micros < 0 ? QLatin1Char('-') + text : text;
}

// A thin layer over the XML stream that knows the two UBL namespaces and the currency of the
// document. `close` ends the innermost open element whatever its name, so each `open` needs its
// own `close` in the right place. The byte array is written through a pointer and must outlive the
// writer.
class Writer {
public:
    Writer(QByteArray *out, QString currency)
        : xml_(out)
        , currency_(std::move(currency))
    {
        xml_.setAutoFormatting(true);
        xml_.setAutoFormattingIndent(2);
    }

    // Lets `writeUbl` write the document start, the namespaces and the root, which lie outside the
    // two child namespaces.
    QXmlStreamWriter &xml() { return xml_; }

    // Writes the element even when the value is empty; optional values go through `cbcIf`, which
    // also trims them.
    void cbc(const QString &name, const QString &value) { xml_.writeTextElement(NsCbc, name, value); }
    void cbcIf(const QString &name, const QString &value)
    {
        const QString v = value.trimmed();
        if (!v.isEmpty())
            cbc(name, v);
    }
    // An invalid date gives an empty element, so callers test optional dates first. The issue date
    // is written untested, and `ublProblems` reports it when it is invalid.
    void date(const QString &name, const QDate &d) { cbc(name, d.isValid() ? d.toString(Qt::ISODate) : QString()); }
    void open(const QString &name) { xml_.writeStartElement(NsCac, name); }
    void close() { xml_.writeEndElement(); }
    // Without a currency of its own the amount carries that of the document; only the VAT total in
    // the tax currency passes another.
    void money(const QString &name, Money amount, const QString &currency = {})
    {
        xml_.writeStartElement(NsCbc, name);
        xml_.writeAttribute(QStringLiteral("currencyID"), currency.isEmpty() ? currency_ : currency);
        xml_.writeCharacters(moneyText(amount));
        xml_.writeEndElement();
    }
    // Shared by lines, document allowances and the VAT breakdown, which differ in the element
    // name. Category O, outside the scope of VAT, has no rate, so its Percent is left out rather
    // than written as 0.
    void taxCategory(const QString &element, const QString &category, Decimal percent, const QString &reason = {})
    {
        open(element);
        cbc(QStringLiteral("ID"), category);
        if (category != QLatin1String("O"))
            cbc(QStringLiteral("Percent"), number(percent));
        cbcIf(QStringLiteral("TaxExemptionReason"), reason);
        open(QStringLiteral("TaxScheme"));
        cbc(QStringLiteral("ID"), QStringLiteral("VAT"));
        close();
        close();
    }
    // Writes the seller and the buyer alike. The endpoint, name and country are written even when
    // empty, and `ublProblems` is what reports them missing; the other parts are left out when
    // there is no value.
    void party(const UblParty &p)
    {
        open(QStringLiteral("Party"));
        xml_.writeStartElement(NsCbc, QStringLiteral("EndpointID"));
        xml_.writeAttribute(QStringLiteral("schemeID"), p.endpointScheme);
        xml_.writeCharacters(p.endpoint);
        xml_.writeEndElement();
        if (!p.companyId.isEmpty()) {
            open(QStringLiteral("PartyIdentification"));
            cbc(QStringLiteral("ID"), p.companyId);
            close();
        }
        open(QStringLiteral("PartyName"));
        cbc(QStringLiteral("Name"), p.name);
        close();
        open(QStringLiteral("PostalAddress"));
        cbcIf(QStringLiteral("StreetName"), p.street);
        cbcIf(QStringLiteral("CityName"), p.city);
        cbcIf(QStringLiteral("PostalZone"), p.postalZone);
        open(QStringLiteral("Country"));
        cbc(QStringLiteral("IdentificationCode"), p.country);
        close();
        close();
        // The presence of a VAT number alone decides this block; a party without one is still
        // identified by its company number, when it has one, here above and in the legal entity
        // below.
        if (!p.vatId.isEmpty()) {
            open(QStringLiteral("PartyTaxScheme"));
            cbc(QStringLiteral("CompanyID"), p.vatId);
            open(QStringLiteral("TaxScheme"));
            cbc(QStringLiteral("ID"), QStringLiteral("VAT"));
            close();
            close();
        }
        open(QStringLiteral("PartyLegalEntity"));
        cbc(QStringLiteral("RegistrationName"), p.name);
        cbcIf(QStringLiteral("CompanyID"), p.companyId);
        close();
        if (!p.email.isEmpty()) {
            open(QStringLiteral("Contact"));
            cbc(QStringLiteral("ElectronicMail"), p.email);
            close();
        }
        close();
    }
    void line(const UblLine &l, bool creditNote);

private:
    QXmlStreamWriter xml_;
    QString currency_;
};

// Invoice and credit note lines differ only in the names of the line and quantity elements. The
// amount is the net one, with the line's own allowance already taken off.
void Writer::line(const UblLine &l, bool creditNote)
{
    open(creditNote ? QStringLiteral("CreditNoteLine") : QStringLiteral("InvoiceLine"));
    cbc(QStringLiteral("ID"), l.id);
    xml_.writeStartElement(NsCbc, creditNote ? QStringLiteral("CreditedQuantity") : QStringLiteral("InvoicedQuantity"));
    xml_.writeAttribute(QStringLiteral("unitCode"), l.unitCode);
    xml_.writeCharacters(number(l.quantity));
    xml_.writeEndElement();
    money(QStringLiteral("LineExtensionAmount"), l.amount);
    // The sign of the allowance picks the kind: 5.00 is a discount, -5.00 is written as a charge
    // with the amount turned to 5.00. Zero writes no element at all.
    if (l.allowance != Money{}) {
        const bool charge = l.allowance < Money{};
        open(QStringLiteral("AllowanceCharge"));
        cbc(QStringLiteral("ChargeIndicator"), charge ? QStringLiteral("true") : QStringLiteral("false"));
        QString reason = QStringLiteral("Charge");
        if (!charge) {
            reason = l.discountPercent != Decimal{} ? QStringLiteral("Discount %1 %").arg(number(l.discountPercent))
                                                    : QStringLiteral("Discount");
        }
        cbc(QStringLiteral("AllowanceChargeReason"), reason);
        // The net amount plus the allowance gives back the amount before the discount: 90.00 and
        // 10.00 make 100.00.
        const Money base = l.allowance + l.amount;
        bool factor = false;
        if (!charge && l.discountPercent != Decimal{}) {
            // The percentage is stated only when it reproduces the allowance within 2 cents, which
            // leaves room for rounding. At 10 % of 100.00 an allowance of 10.02 passes, while
            // 10.03 differs by 3 cents and goes out as a bare amount, though the reason text still
            // names the percentage.
            const qint64 diff = (base.percent(l.discountPercent) - l.allowance).cents;
            factor = diff >= -2 && diff <= 2;
        }
        if (factor)
            cbc(QStringLiteral("MultiplierFactorNumeric"), number(l.discountPercent));
        money(QStringLiteral("Amount"), charge ? -l.allowance : l.allowance);
        // The schema puts BaseAmount after Amount and the factor before it, hence the second test.
        // The two are written together or not at all.
        if (factor)
            money(QStringLiteral("BaseAmount"), base);
        close();
    }
    open(QStringLiteral("Item"));
    cbcIf(QStringLiteral("Description"), l.description);
    cbc(QStringLiteral("Name"), l.name);
    if (!l.sellerItemId.isEmpty()) {
        open(QStringLiteral("SellersItemIdentification"));
        cbc(QStringLiteral("ID"), l.sellerItemId);
        close();
    }
    // No exemption reason is passed for a line; the VAT breakdown in `writeBody` carries it.
    taxCategory(QStringLiteral("ClassifiedTaxCategory"), l.vatCategory, l.vatPercent);
    close();
    open(QStringLiteral("Price"));
    // The price is a Decimal with up to six places, so it is written by hand; `money` would allow
    // it only two.
    xml_.writeStartElement(NsCbc, QStringLiteral("PriceAmount"));
    xml_.writeAttribute(QStringLiteral("currencyID"), currency_);
    xml_.writeCharacters(number(l.price));
    xml_.writeEndElement();
    close();
    close();
}

// The root's children from the customization to the billing reference.
void writeHeader(Writer &w, const UblInvoice &inv)
{
    // A tax point equal to the issue date adds nothing and is left out.
    const bool taxPoint = inv.taxPointDate.isValid() && inv.taxPointDate != inv.issueDate;
    w.cbc(QStringLiteral("CustomizationID"), inv.peppol ? UblPeppolBilling : UblEn16931);
    if (inv.peppol)
        w.cbc(QStringLiteral("ProfileID"), UblPeppolProfile);
    w.cbc(QStringLiteral("ID"), inv.number);
    w.date(QStringLiteral("IssueDate"), inv.issueDate);
    // The two schemas differ here. An invoice has DueDate before its type code and TaxPointDate
    // after the note; a credit note has TaxPointDate before the type code and no DueDate, so
    // `writeBody` puts its due date into the payment means.
    if (!inv.creditNote) {
        if (inv.dueDate.isValid())
            w.date(QStringLiteral("DueDate"), inv.dueDate);
        w.cbc(QStringLiteral("InvoiceTypeCode"), inv.typeCode);
    } else {
        if (taxPoint)
            w.date(QStringLiteral("TaxPointDate"), inv.taxPointDate);
        w.cbc(QStringLiteral("CreditNoteTypeCode"), inv.typeCode);
    }
    w.cbcIf(QStringLiteral("Note"), inv.note);
    if (!inv.creditNote && taxPoint)
        w.date(QStringLiteral("TaxPointDate"), inv.taxPointDate);
    w.cbc(QStringLiteral("DocumentCurrencyCode"), inv.currency);
    // Goes with the second TaxTotal in `writeBody`; both depend on the tax currency being set.
    w.cbcIf(QStringLiteral("TaxCurrencyCode"), inv.taxCurrency);
    w.cbcIf(QStringLiteral("BuyerReference"), inv.buyerReference);
    if (!inv.orderReference.isEmpty()) {
        w.open(QStringLiteral("OrderReference"));
        w.cbc(QStringLiteral("ID"), inv.orderReference);
        w.close();
    }
    // The document that this one refers to, such as the invoice a credit note corrects; its date
    // is added only when known.
    if (!inv.billingReference.isEmpty()) {
        w.open(QStringLiteral("BillingReference"));
        w.open(QStringLiteral("InvoiceDocumentReference"));
        w.cbc(QStringLiteral("ID"), inv.billingReference);
        if (inv.billingReferenceDate.isValid())
            w.date(QStringLiteral("IssueDate"), inv.billingReferenceDate);
        w.close();
        w.close();
    }
}

// The parties, delivery, payment, allowances and VAT breakdown.
void writeBody(Writer &w, const UblInvoice &inv)
{
    w.open(QStringLiteral("AccountingSupplierParty"));
    w.party(inv.seller);
    w.close();
    w.open(QStringLiteral("AccountingCustomerParty"));
    w.party(inv.buyer);
    w.close();
    // Opened when either part is known, so that no empty Delivery is written.
    if (inv.deliveryDate.isValid() || !inv.deliveryCountry.isEmpty()) {
        w.open(QStringLiteral("Delivery"));
        if (inv.deliveryDate.isValid())
            w.date(QStringLiteral("ActualDeliveryDate"), inv.deliveryDate);
        if (!inv.deliveryCountry.isEmpty()) {
            w.open(QStringLiteral("DeliveryLocation"));
            w.open(QStringLiteral("Address"));
            w.open(QStringLiteral("Country"));
            w.cbc(QStringLiteral("IdentificationCode"), inv.deliveryCountry);
            w.close();
            w.close();
            w.close();
        }
        w.close();
    }
    // The payment reference, the IBAN and a credit note's due date live inside this element, so
    // without a payment means code none of them reaches the file.
    if (!inv.paymentMeansCode.isEmpty()) {
        w.open(QStringLiteral("PaymentMeans"));
        w.cbc(QStringLiteral("PaymentMeansCode"), inv.paymentMeansCode);
        if (inv.creditNote && inv.dueDate.isValid())
            w.date(QStringLiteral("PaymentDueDate"), inv.dueDate);
        w.cbcIf(QStringLiteral("PaymentID"), inv.paymentId);
        if (!inv.payeeIban.isEmpty()) {
            w.open(QStringLiteral("PayeeFinancialAccount"));
            w.cbc(QStringLiteral("ID"), inv.payeeIban);
            // The bank code is nested in the account and is written only along with an IBAN.
            if (!inv.payeeBic.isEmpty()) {
                w.open(QStringLiteral("FinancialInstitutionBranch"));
                w.cbc(QStringLiteral("ID"), inv.payeeBic);
                w.close();
            }
            w.close();
        }
        w.close();
    }
    if (!inv.paymentTerms.isEmpty()) {
        w.open(QStringLiteral("PaymentTerms"));
        w.cbc(QStringLiteral("Note"), inv.paymentTerms);
        w.close();
    }
    // Here the `charge` flag gives the direction and the amount is written as it stands, unlike a
    // line's allowance, where the sign decides.
    for (const UblAllowance &a : inv.allowances) {
        w.open(QStringLiteral("AllowanceCharge"));
        w.cbc(QStringLiteral("ChargeIndicator"), a.charge ? QStringLiteral("true") : QStringLiteral("false"));
        // A given reason wins; otherwise the text follows the flag.
        w.cbc(QStringLiteral("AllowanceChargeReason"),
              !a.reason.isEmpty() ? a.reason : a.charge ? QStringLiteral("Charge") : QStringLiteral("Discount"));
        w.money(QStringLiteral("Amount"), a.amount);
        w.taxCategory(QStringLiteral("TaxCategory"), a.vatCategory, a.vatPercent);
        w.close();
    }
    w.open(QStringLiteral("TaxTotal"));
    w.money(QStringLiteral("TaxAmount"), inv.taxTotal);
    for (const UblVatGroup &g : inv.vatGroups) {
        w.open(QStringLiteral("TaxSubtotal"));
        w.money(QStringLiteral("TaxableAmount"), g.taxable);
        w.money(QStringLiteral("TaxAmount"), g.tax);
        // For a category that needs no reason an empty text is passed, which `taxCategory` leaves
        // out, even if the group has a reason filled in.
        w.taxCategory(QStringLiteral("TaxCategory"), g.category, g.percent,
                      needsReason(g.category) ? g.exemptionReason : QString());
        w.close();
    }
    w.close();
    // The VAT total once more in the tax currency, as a single amount without subtotals.
    if (!inv.taxCurrency.isEmpty()) {
        w.open(QStringLiteral("TaxTotal"));
        w.money(QStringLiteral("TaxAmount"), inv.taxCurrencyAmount, inv.taxCurrency);
        w.close();
    }
}

// Zero allowances, charges and prepayments are left out, while the line, tax and payable totals
// are written even when they are zero.
void writeTotals(Writer &w, const UblInvoice &inv)
{
    w.open(QStringLiteral("LegalMonetaryTotal"));
    w.money(QStringLiteral("LineExtensionAmount"), inv.lineTotal);
    w.money(QStringLiteral("TaxExclusiveAmount"), inv.taxExclusive);
    w.money(QStringLiteral("TaxInclusiveAmount"), inv.taxInclusive);
    if (inv.allowanceTotal != Money{})
        w.money(QStringLiteral("AllowanceTotalAmount"), inv.allowanceTotal);
    if (inv.chargeTotal != Money{})
        w.money(QStringLiteral("ChargeTotalAmount"), inv.chargeTotal);
    if (inv.prepaid != Money{})
        w.money(QStringLiteral("PrepaidAmount"), inv.prepaid);
    w.money(QStringLiteral("PayableAmount"), inv.payable);
    w.close();
}

// Checks of the VAT breakdown (13 to 16 of the list).
void groupProblems(const UblInvoice &inv, QStringList &out)
{
    // The flags gather what occurs in any group, because the checks after the loop concern the
    // document as a whole and should report once, not per group.
    bool taxed = false;
    bool intraOrReverse = false;
    bool outside = false;
    for (const UblVatGroup &g : inv.vatGroups) {
        if (needsReason(g.category) && g.exemptionReason.trimmed().isEmpty())
            out << QStringLiteral("За категория %1 е нужно основание за неначисляване на ДДС (BR-%1-10).").arg(g.category);
        if (g.category == QLatin1String("K") && (!inv.deliveryDate.isValid() || inv.deliveryCountry.isEmpty()))
            out << QStringLiteral("За вътреобщностна доставка са нужни дата на доставката и държава на получаване "
                                  "(BR-IC-11, BR-IC-12).");
        // Every category but O counts as taxed here, exempt ones included. Groups S and O together
        // therefore set both flags and give the message about mixing.
        if (g.category == QLatin1String("O"))
            outside = true;
        else
            taxed = true;
        if (g.category == QLatin1String("K") || g.category == QLatin1String("AE"))
            intraOrReverse = true;
    }
    if (taxed && inv.seller.vatId.isEmpty())
        out << QStringLiteral("Доставчикът няма ИН по ДДС, а документът е с доставки по ДДС (BR-S-02 и сродните).");
    if (intraOrReverse && inv.buyer.vatId.isEmpty())
        out << QStringLiteral("Получателят няма ИН по ДДС, а доставката е вътреобщностна или с обратно начисляване "
                              "(BR-IC-02, BR-AE-02).");
    if (outside && taxed)
        out << QStringLiteral("Доставки извън обхвата на ДДС не се смесват с други в един документ (BR-O-11).");
}

} // namespace

// Used both by the check that asks for a reason and by the writer that prints it, so a category
// added here changes both at once.
bool needsReason(const QString &category)
{
    return category == QLatin1String("E") || category == QLatin1String("K") || category == QLatin1String("G")
        || category == QLatin1String("AE") || category == QLatin1String("O");
}

// Spaces and case do not matter: " kgm " gives "кг". An unknown code gives an empty string, which
// the caller has to handle.
QString unitFromUblCode(const QString &code)
{
    return units().value(code.trimmed().toUpper());
}

// Takes a country code in any case, so "bg" gives "9926"; a country not in the table gives an
// empty string.
QString ublVatScheme(const QString &country)
{
    return schemes().value(country.trimmed().toUpper());
}

bool ublPeppolScheme(const QString &scheme)
{
    return peppolSchemes().contains(scheme.trimmed());
}

// Runs all the checks without stopping at the first failure, so the user sees every problem found
// at once. An empty list means that none of these checks failed.
QStringList ublProblems(const UblInvoice &inv)
{
    QStringList out;
    if (inv.number.trimmed().isEmpty() || !inv.issueDate.isValid())
        out << QStringLiteral("Документът няма номер или дата (BR-02, BR-03).");
    if (inv.seller.name.isEmpty() || inv.buyer.name.isEmpty())
        out << QStringLiteral("Липсва име на доставчика или на получателя (BR-06, BR-07).");
    // Only the length of the code is tested, not whether such a country exists.
    if (inv.seller.country.size() != 2 || inv.buyer.country.size() != 2)
        out << QStringLiteral("Липсва държава в адреса на доставчика или на получателя (BR-09, BR-11).");
    if (inv.seller.endpoint.isEmpty() || inv.seller.endpointScheme.isEmpty())
        out << QStringLiteral("Доставчикът няма електронен адрес: нужен е ИН по ДДС на фирмата (PEPPOL-EN16931-R020).");
    if (inv.buyer.endpoint.isEmpty() || inv.buyer.endpointScheme.isEmpty())
        out << QStringLiteral("Получателят няма електронен адрес: нужен е ИН по ДДС на контрагента от държава в списъка "
                              "на схемите или е-поща на контрагента (PEPPOL-EN16931-R010).");
    if (inv.peppol) {
        for (const UblParty *p : {&inv.seller, &inv.buyer}) {
            // An empty scheme is skipped because the endpoint checks above have already reported
            // it. For a file outside Peppol the list is not consulted.
            if (!p->endpointScheme.isEmpty() && !ublPeppolScheme(p->endpointScheme))
                out << QStringLiteral("Файлът по Peppol BIS 3.0 посочва електронния адрес на %1 само по схема от "
                                      "списъка на Peppol, а схемата „%2“ не е в него (PEPPOL-EN16931-CL008).")
                           .arg(p == &inv.seller ? QStringLiteral("доставчика") : QStringLiteral("получателя"),
                                p->endpointScheme);
        }
    }
    // Either of the two is enough.
    if (inv.buyerReference.isEmpty() && inv.orderReference.isEmpty())
        out << QStringLiteral("Липсва референция на купувача или номер на поръчка (PEPPOL-EN16931-R003).");
    if (inv.lines.isEmpty())
        out << QStringLiteral("Документът няма редове (BR-16).");
    if (inv.vatGroups.isEmpty())
        out << QStringLiteral("Липсва разбивка по ДДС (BR-CO-18).");
    // These codes stand for payment by bank transfer, which needs an account to pay into.
    if ((inv.paymentMeansCode == QLatin1String("30") || inv.paymentMeansCode == QLatin1String("58"))
        && inv.payeeIban.isEmpty())
        out << QStringLiteral("За плащане по банков път е нужен IBAN на фирмата (BR-61).");
    // With nothing left to pay, or a negative amount, no due date or terms are asked for.
    if (inv.payable > Money{} && !inv.dueDate.isValid() && inv.paymentTerms.isEmpty())
        out << QStringLiteral("Липсва падеж или условия на плащане.");
    if (!inv.taxCurrency.isEmpty() && inv.taxCurrency == inv.currency)
        out << QStringLiteral("Валутата за ДДС съвпада с валутата на документа (PEPPOL-EN16931-R005).");
    // The line's own id goes into the message so that the user can find the row. A price of zero
    // passes; only a negative one is reported.
    for (const UblLine &l : inv.lines) {
        if (l.name.trimmed().isEmpty())
            out << QStringLiteral("Ред %1 няма наименование (BR-25).").arg(l.id);
        if (l.price < Decimal{})
            out << QStringLiteral("Ред %1 е с отрицателна цена (BR-27).").arg(l.id);
    }
    groupProblems(inv, out);
    // Two VAT groups can raise the same message, as two of category K without a delivery date do.
    // The first stays and the order is kept.
    out.removeDuplicates();
    return out;
}

// Writes whatever the invoice holds, complete or not, and returns the finished bytes.
QByteArray writeUbl(const UblInvoice &inv)
{
    QByteArray out;
    Writer w(&out, inv.currency);
    QXmlStreamWriter &xml = w.xml();
    xml.writeStartDocument();
    const QString rootNs = inv.creditNote ? NsCreditNote : NsInvoice;
    // Declared before the root starts, the namespaces apply to the root element, so everything
    // below it shares the cac and cbc prefixes. Otherwise the stream would have to make up
    // prefixes where the namespaces are first used.
    xml.writeDefaultNamespace(rootNs);
    xml.writeNamespace(NsCac, QStringLiteral("cac"));
    xml.writeNamespace(NsCbc, QStringLiteral("cbc"));
    xml.writeStartElement(rootNs, inv.creditNote ? QStringLiteral("CreditNote") : QStringLiteral("Invoice"));
    // The order of these calls is the order of the elements in the schema: the lines come last,
    // after the totals, and moving a call would make the file invalid.
    writeHeader(w, inv);
    writeBody(w, inv);
    writeTotals(w, inv);
    for (const UblLine &l : inv.lines)
        w.line(l, inv.creditNote);
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

} // namespace tuvel
