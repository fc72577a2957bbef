/*
 * Works out what a document's fields imply: its totals, its reference, the document it corrects,
 * and the text forms of its kind, number and dates. What depends on the kind is asked of the table
 * in core/dockinds.h, and a kind without a row there gets a neutral answer instead of an
 * exception. The functions work from their arguments and the record's own fields, and change
 * neither.
 */
#include "document.h"

#include "core/dockinds.h"
#include "core/doctypes.h"

#include <QHash>

namespace tuvel {

namespace {

const QString Eur = QStringLiteral("EUR");

// An empty currency counts as the euro, so a document that names none has no total in currency.
// The comparison is case-sensitive.
bool foreignCurrency(const QString &currency)
{
    return !currency.isEmpty() && currency != Eur;
}

} // namespace

QString docKindKey(DocKind kind)
{
    const DocumentKind *row = documentKind(kind);
    return row ? row->code : QString();
}

std::optional<DocKind> docKindFromKey(const QString &key)
{
    const DocumentKind *row = documentKind(key);
    return row ? std::optional<DocKind>(row->value) : std::nullopt;
}

// Unlike `docKindFromKey` it always gives a value to store in a record. `UnplacedKind` lies
// outside the enumeration, so later lookups by it find no row either and the unknown kind stays
// recognisable.
DocKind storedDocKind(const QString &key)
{
    const DocumentKind *row = documentKind(key);
    return row ? row->value : UnplacedKind;
}

bool isInvoiceKind(DocKind kind)
{
    return kindHas(kind, &DocumentKind::isInvoice);
}

bool DocExtras::inCurrency() const
{
    return foreignCurrency(currency);
}

Money Document::linesTotal() const
{
    Money sum;
    for (const EntryLine &line : lines)
        sum += line.amount;
    return sum;
}

// With a base of 100 and VAT of 20, a sale or a purchase totals 120, a self-charged protocol 100.
// A base without a VAT amount counts the VAT as zero. Without a base, or for a kind the table does
// not place, the journal lines are summed instead.
Money Document::total() const
{
    const DocumentKind *row = documentKind(kind);
    if (!vatBase || !row)
        return linesTotal();
    if (row->selfCharged())
        return *vatBase;
    return *vatBase + vatAmount.value_or(Money{});
}

Money Document::fxTotal() const
{
    if (!foreignCurrency(extras.currency))
        return Money{};
    if (kindHas(kind, &DocumentKind::selfCharged))
        return extras.fxBase;
    return extras.fxBase + extras.fxVat;
}

qint32 followedLine(const QList<int> &sources, qint64 storedNo)
{
    const qsizetype at = storedNo >= 1 ? sources.indexOf(int(storedNo)) : -1;
    return at < 0 ? 0 : qint32(at + 1);
}

QString Document::reference() const
{
    if (number.isEmpty())
        return typeCode;
    qsizetype zeros = 0;
    // Stops before the last character, so "0000000042" gives "42" and "000" still gives "0".
    while (number.size() - zeros > 1 && number.at(zeros) == QLatin1Char('0'))
        ++zeros;
    // One text made at once: reports write a reference on every line.
    QString text;
    text.reserve(typeCode.size() + 1 + number.size() - zeros);
    text.append(typeCode).append(QLatin1Char(' ')).append(QStringView(number).mid(zeros));
    return text;
}

bool Document::isStorno() const
{
    // Both tests are needed: a credit note of a whole invoice fills `stornoOf` too, and only the
    // type tells the two apart.
    return stornoOf > 0 && typeCode == doctype::Storno;
}

bool Document::isWholeCreditNote() const
{
    return stornoOf > 0 && typeCode == doctype::CreditNote;
}

qint64 Document::noteOf() const
{
    // The related document goes first; `stornoOf` counts only for a whole credit note, so a plain
    // storno gives 0 although it names the document it reverses.
    return extras.relatedDocId > 0 ? extras.relatedDocId : isWholeCreditNote() ? stornoOf : 0;
}

bool DocType::isAuto() const
{
    return numbering == docnumbering::Auto;
}

QString referenceOrDraft(const QString &typeCode, const QString &number)
{
    if (number.isEmpty())
        return typeCode + QStringLiteral(" (чернова)");
    // A temporary document lends its `reference`, so that the zeros are dropped by the same rule
    // everywhere.
    Document doc;
    doc.typeCode = typeCode;
    doc.number = number;
    return doc.reference();
}

QString documentTitle(const QString &typeCode)
{
    // Made at the first call, because the doctype constants belong to another source file and
    // might not be initialised before a table of namespace scope. A type without a row, such as
    // `doctype::Closing`, prints as its code.
    static const QHash<QString, QString> titles{
        {doctype::SalesInvoice, QStringLiteral("Фактура")},
        {doctype::PurchaseInvoice, QStringLiteral("Фактура")},
        {doctype::ReverseCharge, QStringLiteral("Протокол по чл. 117")},
        {doctype::BankStatement, QStringLiteral("Банково извлечение")},
        {doctype::CashReceipt, QStringLiteral("Приходен касов ордер")},
        {doctype::CashPayment, QStringLiteral("Разходен касов ордер")},
        {doctype::Memorial, QStringLiteral("Мемориален ордер")},
        {doctype::Payroll, QStringLiteral("Ведомост за заплати")},
        {doctype::StockReceipt, QStringLiteral("Складова разписка")},
        {doctype::Storno, QStringLiteral("Сторно")},
        {doctype::CreditNote, QStringLiteral("Кредитно известие")},
        {doctype::DebitNote, QStringLiteral("Дебитно известие")},
        {doctype::ReceivedCreditNote, QStringLiteral("Кредитно известие")},
        {doctype::ReceivedDebitNote, QStringLiteral("Дебитно известие")},
    };
    return titles.value(typeCode, typeCode);
}

QString paddedNumber(qint64 number, qint32 padWidth)
{
    // Number 42 with width 10 gives "0000000042"; a negative width is treated as 0.
    return QString::number(number).rightJustified(qMax(padWidth, 0), QLatin1Char('0'));
}

QString isoDate(const QDate &date)
{
    if (!date.isValid())
        return {};
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    // The digits below fill exactly four places for the year, so any other year takes the general
    // formatting.
    if (year < 1 || year > 9999)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    // Written from its digits: the general formatting goes through the locale and the calendar at every call.
    const char16_t text[10] = {char16_t(u'0' + year / 1000),     char16_t(u'0' + year / 100 % 10),
                               char16_t(u'0' + year / 10 % 10),  char16_t(u'0' + year % 10),
                               u'-',                             char16_t(u'0' + month / 10),
                               char16_t(u'0' + month % 10),      u'-',
                               char16_t(u'0' + day / 10),        char16_t(u'0' + day % 10)};
    // The constructor copies the ten characters, so nothing points to the local array after the
    // return.
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

QDate fromIsoDate(const QString &text)
{
    // No date at all; the stored form read from its digits; anything else through the slower general reading.
    if (text.isEmpty())
        return {};
    // Gives -1 at the first character that is not an ASCII digit, which no real value can be; the
    // caller then falls through to the general reading.
    const auto digits = [&](qsizetype from, qsizetype count) {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    if (text.size() == 10 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-')) {
        const int year = digits(0, 4);
        const int month = digits(5, 2);
        const int day = digits(8, 2);
        // Digits alone do not make a date: "2024-02-30" gets this far and QDate makes it the
        // invalid date.
        if (year >= 0 && month >= 0 && day >= 0)
            return QDate(year, month, day);
    }
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

} // namespace tuvel
