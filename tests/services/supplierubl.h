/*
 * Builds the XML of an invoice by joining strings, so a test can vary one piece and leave the rest
 * fixed. The results of party(), group() and invoiceLine() go into supplierFile() as its supplier,
 * groups and lines. Nothing is escaped, calculated or checked: arguments must be UTF-8 text ready
 * for XML, and amounts agree only if the caller makes them agree.
 */
#pragma once

// Pieces of a supplier's UBL invoice, written by hand after the public EN 16931 examples, for the import tests.

#include "testsupport.h"

#include <QByteArray>

namespace tuvel::test {

// The supplier piece lands inside the Party element, so it must not bring its own. The extra piece
// goes between the type code and the supplier, the place for header elements such as a currency or
// a reference. Several lines are passed joined into one array.
inline QByteArray supplierFile(const QByteArray &supplier, const QByteArray &groups, const QByteArray &lines,
                               const QByteArray &extra = {}, const QByteArray &buyerVat = "BG206183471")
{
    // The root macro has to be a plain string literal, since it is merged with its neighbours at
    // compile time to form the three namespace names.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Invoice xmlns=\"" TUVEL_TEST_UBL_ROOT "Invoice-2\" "
           "xmlns:cac=\"" TUVEL_TEST_UBL_ROOT "CommonAggregateComponents-2\" "
           "xmlns:cbc=\"" TUVEL_TEST_UBL_ROOT "CommonBasicComponents-2\">"
           "<cbc:CustomizationID>urn:cen.eu:en16931:2017</cbc:CustomizationID><cbc:ID>INV-77</cbc:ID>"
           "<cbc:IssueDate>2026-11-12</cbc:IssueDate><cbc:DueDate>2026-12-12</cbc:DueDate>"
           "<cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>"
           + extra + "<cac:AccountingSupplierParty><cac:Party>" + supplier
           + "</cac:Party></cac:AccountingSupplierParty><cac:AccountingCustomerParty><cac:Party><cac:PartyTaxScheme>"
             "<cbc:CompanyID>"
           + buyerVat
           + "</cbc:CompanyID></cac:PartyTaxScheme><cac:PartyLegalEntity><cbc:RegistrationName>Купувач"
             "</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party></cac:AccountingCustomerParty>"
           + groups + lines + "</Invoice>";
}

// An empty VAT number or company id leaves out its whole element instead of writing an empty one,
// so a test can present a supplier that lacks it. The name and country are written even when
// empty.
inline QByteArray party(const QByteArray &name, const QByteArray &vat, const QByteArray &country,
                        const QByteArray &companyId = {})
{
    return "<cac:PartyName><cbc:Name>" + name + "</cbc:Name></cac:PartyName><cac:PostalAddress><cbc:CityName>Град"
           "</cbc:CityName><cac:Country><cbc:IdentificationCode>" + country
           + "</cbc:IdentificationCode></cac:Country></cac:PostalAddress>"
           + (vat.isEmpty() ? QByteArray()
                            : "<cac:PartyTaxScheme><cbc:CompanyID>" + vat
                                  + "</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>")
           + (companyId.isEmpty() ? QByteArray()
                                  : "<cac:PartyLegalEntity><cbc:CompanyID>" + companyId
                                        + "</cbc:CompanyID></cac:PartyLegalEntity>");
}

// One call makes both the tax total and the document total, so joining two calls would repeat
// both. The tax is written twice, as the total and as the subtotal of its single category. For
// 100.00 at 20 percent pass tax 20.00 and inclusive 120.00.
inline QByteArray group(const QByteArray &category, const QByteArray &percent, const QByteArray &taxable,
                        const QByteArray &tax, const QByteArray &inclusive)
{
    return "<cac:TaxTotal><cbc:TaxAmount currencyID=\"EUR\">" + tax + "</cbc:TaxAmount><cac:TaxSubtotal>"
           "<cbc:TaxableAmount currencyID=\"EUR\">" + taxable + "</cbc:TaxableAmount><cbc:TaxAmount currencyID=\"EUR\">"
           + tax + "</cbc:TaxAmount><cac:TaxCategory><cbc:ID>" + category + "</cbc:ID><cbc:Percent>" + percent
           + "</cbc:Percent></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal><cac:LegalMonetaryTotal>"
             "<cbc:TaxInclusiveAmount currencyID=\"EUR\">" + inclusive + "</cbc:TaxInclusiveAmount>"
             "</cac:LegalMonetaryTotal>";
}

inline QByteArray invoiceLine(const QByteArray &id, const QByteArray &name, const QByteArray &quantity,
                              const QByteArray &amount, const QByteArray &price, const QByteArray &category = "S",
                              const QByteArray &percent = "20")
{
    return "<cac:InvoiceLine><cbc:ID>" + id + "</cbc:ID><cbc:InvoicedQuantity unitCode=\"H87\">" + quantity
           + "</cbc:InvoicedQuantity><cbc:LineExtensionAmount currencyID=\"EUR\">" + amount
           + "</cbc:LineExtensionAmount><cac:Item><cbc:Name>" + name + "</cbc:Name><cac:ClassifiedTaxCategory><cbc:ID>"
           + category + "</cbc:ID><cbc:Percent>" + percent
           + "</cbc:Percent></cac:ClassifiedTaxCategory></cac:Item><cac:Price><cbc:PriceAmount currencyID=\"EUR\">"
           + price + "</cbc:PriceAmount></cac:Price></cac:InvoiceLine>";
}

} // namespace tuvel::test
