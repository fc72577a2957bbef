#pragma once

#include <QString>

// Checks of Bulgarian company and personal numbers, VAT numbers and IBANs.
// Validators return an empty text for valid input and a Bulgarian sentence otherwise; nothing throws.

namespace tuvel::ids {

// 9 or 13 ASCII digits with correct check digits (the text is trimmed first).
bool isValidEik(const QString &text);
// Empty for an empty or valid ЕИК, else the reason.
QString eikError(const QString &text);
// 10 ASCII digits with a correct check digit (the text is trimmed first).
bool isValidEgn(const QString &text);

// Upper case, without white space, points and hyphens.
QString normalizeVat(const QString &text);
bool isValidVatNumber(const QString &text);
// A VAT number of a member state in the form of that state's numbers ("EL" for Greece; a Bulgarian one with a
// correct check digit), as VIES takes it.
bool isEuVatNumber(const QString &text);
// The Bulgarian name of the member state whose VAT numbers start with the prefix ("Германия" for "DE", "Гърция"
// for "EL", "Северна Ирландия" for "XI"); empty for any other prefix.
QString vatStateName(const QString &prefix);
// Empty for an empty or valid VAT number, else the reason.
QString vatError(const QString &text);
// The prefix a VAT number of the (upper-case) country starts with: "EL" for Greece ("GR"), else the country code.
QString vatPrefix(const QString &country);

// A Latin slug (lower-case letters, digits, hyphens) of a name, for file names and codes; never empty.
QString slug(const QString &text);

} // namespace tuvel::ids

namespace tuvel::iban {

// Letters and digits only, in upper case.
QString normalize(const QString &text);
// The normalised IBAN in groups of four.
QString format(const QString &text);
// The ISO 13616 check (MOD 97-10) of the normalised IBAN.
bool isValid(const QString &text);

} // namespace tuvel::iban

namespace tuvel::bic {

// A BIC of 8 or 11 characters as a SEPA file takes it ("UNCRBGSF", "UNCRBGSFXXX"): upper-case Latin letters and
// digits, with no blank.
bool isValid(const QString &text);

} // namespace tuvel::bic
