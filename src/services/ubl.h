#pragma once

// Electronic invoices in OASIS UBL 2.1 (EN 16931, Peppol BIS Billing 3.0): the record of one invoice or
// credit note, its writer and reader, the rule checks run before writing and the small code maps.
// Pure values and functions: nothing here touches a company file. The members live in ubl.cpp (maps,
// checks, writer) and ublreader.cpp (the reader).

#include "core/money.h"
#include "services/xmlinput.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace tuvel {

struct UblParty {
    QString name;
    QString vatId; // with its country prefix
    QString companyId; // the Bulgarian EIK or another registration number
    QString street;
    QString city;
    QString postalZone;
    QString country = QStringLiteral("BG");
    QString endpoint;
    QString endpointScheme; // Peppol EAS code
    QString email;

    friend bool operator==(const UblParty &, const UblParty &) = default;
};

struct UblLine {
    QString id;
    QString name;
    QString description;
    QString sellerItemId;
    Decimal quantity;
    QString unitCode = QStringLiteral("C62");
    Decimal price; // net price of one unit
    Money allowance; // gross minus net: a discount when positive, a charge when negative
    Decimal discountPercent;
    Money amount; // the line's net amount
    QString vatCategory = QStringLiteral("S");
    Decimal vatPercent;
    // Whether the file gives the quantity and the net amount as numbers the reader takes (a missing or unreadable one
    // reads as 0); a line made here has both.
    bool quantityRead = true;
    bool amountRead = true;

    friend bool operator==(const UblLine &, const UblLine &) = default;
};

struct UblVatGroup {
    QString category;
    Decimal percent;
    Money taxable;
    Money tax;
    QString exemptionReason;

    friend bool operator==(const UblVatGroup &, const UblVatGroup &) = default;
};

// A document-level allowance or charge.
struct UblAllowance {
    bool charge = false;
    QString reason;
    Money amount; // positive
    QString vatCategory;
    Decimal vatPercent;

    friend bool operator==(const UblAllowance &, const UblAllowance &) = default;
};

struct UblInvoice {
    // Declared as Peppol BIS Billing 3.0 (every electronic address in a scheme of Peppol's list), else as EN 16931
    // alone (BT-24).
    bool peppol = true;
    // Written under a CreditNote root; read from that root, or from a credit note's type code under an Invoice.
    bool creditNote = false;
    QString typeCode = QStringLiteral("380");
    QString number;
    QDate issueDate;
    QDate dueDate;
    QDate taxPointDate;
    QDate deliveryDate;
    QString deliveryCountry;
    QString note;
    QString currency = QStringLiteral("EUR");
    QString taxCurrency;
    Money taxCurrencyAmount;
    QString buyerReference;
    QString orderReference;
    QString billingReference;
    QDate billingReferenceDate;
    UblParty seller;
    UblParty buyer;
    QString paymentMeansCode;
    QString paymentId;
    QString payeeIban;
    QString payeeBic;
    QString paymentTerms;
    QList<UblAllowance> allowances;
    QList<UblVatGroup> vatGroups;
    QList<UblLine> lines;
    Money lineTotal;
    Money allowanceTotal;
    Money chargeTotal;
    Money taxExclusive;
    Money taxTotal; // in the document currency
    Money taxInclusive;
    Money prepaid;
    Money payable;

    friend bool operator==(const UblInvoice &, const UblInvoice &) = default;
};

struct UblReadResult {
    UblInvoice invoice;
    QString error; // empty when the file was read; else `invoice` is not to be used
};

// The namespaces of the two documents and of their aggregate and basic components, as the UBL 2.1 schemas
// fix them: one common root, written as two literals the compiler joins.
inline const QString NsUblRoot = QStringLiteral("urn:oasis:names:speci" "fication:ubl:schema:xsd:");
inline const QString NsInvoice = NsUblRoot + QStringLiteral("Invoice-2");
inline const QString NsCreditNote = NsUblRoot + QStringLiteral("CreditNote-2");
inline const QString NsCac = NsUblRoot + QStringLiteral("CommonAggregateComponents-2");
inline const QString NsCbc = NsUblRoot + QStringLiteral("CommonBasicComponents-2");

// The electronic address scheme of an e-mail address (EAS "EM"): in EN 16931's list, not in Peppol's.
inline const QString UblEmailScheme = QStringLiteral("EM");

// The rules a file declares it follows (its customization, BT-24) and Peppol's business process (BT-23).
inline const QString UblEn16931 = QStringLiteral("urn:cen.eu:en16931:2017");
inline const QString UblPeppolBilling =
    UblEn16931 + QStringLiteral("#compliant#urn:fdc:peppol.eu:2017:poacc:billing:3.0");
inline const QString UblPeppolProfile = QStringLiteral("urn:fdc:peppol.eu:2017:poacc:billing:01:1.0");

// Limits of a received file: larger, deeper or longer is refused before anything is used.
inline constexpr qsizetype UblMaxBytes = 20 * 1024 * 1024;
inline constexpr int UblMaxDepth = xmlinput::MaxDepth;
inline constexpr qsizetype UblMaxText = 10'000; // characters of one value the reader keeps

// The UTF-8 XML of the record, written as it stands; callers check it with ublProblems first.
// Throws std::overflow_error only for amounts beyond the 64-bit range.
QByteArray writeUbl(const UblInvoice &invoice);

// Reads an Invoice or CreditNote document; every refusal is a text in `error`. A document type
// declaration, entity, nesting over UblMaxDepth, a file over UblMaxBytes or a kept value over
// UblMaxText characters is refused. Throws std::overflow_error only when a unit price leaves the
// 64-bit range of millionths.
UblReadResult readUbl(const QByteArray &bytes);

// The EN 16931 and Peppol rules the export can break, as Bulgarian sentences naming the rule.
QStringList ublProblems(const UblInvoice &invoice);

// Whether a VAT category needs an exemption reason in the VAT breakdown: E, K, G, AE and O.
bool needsReason(const QString &category);
// The Bulgarian unit name of a UN/ECE code; empty when unknown.
QString unitFromUblCode(const QString &code);
// The Peppol electronic address scheme of a country's VAT numbers; empty when none.
QString ublVatScheme(const QString &country);
// Whether an electronic address scheme is one of Peppol's list (PEPPOL-EN16931-CL008).
bool ublPeppolScheme(const QString &scheme);

} // namespace tuvel
