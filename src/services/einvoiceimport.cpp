// E-invoice import: a supplier's UBL invoice taken in as a draft purchase, the supplier found or added and the
// file attached to the draft, all in one transaction.

#include "einvoice.h"

#include "core/audit.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "core/identifiers.h"
#include "core/invoicelines.h"
#include "core/taxsets.h"
#include "core/textbound.h"
#include "services/attachments.h"
#include "services/company.h"
#include "services/currencies.h"
#include "services/documents.h"
#include "services/gdpr.h"
#include "services/partners.h"
#include "services/postingrules.h"
#include "services/receivables.h"
#include "services/vat.h"
#include "support.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>

namespace tuvel {

namespace {

constexpr qsizetype TextCut = 200;

// An amount as a price in millionths; throws std::overflow_error beyond the range.
Decimal priceOf(Money amount)
{
    return Decimal{mulDivRound(amount.cents, 10'000, 1)};
}

QString compact(const QString &text)
{
    return text.simplified().remove(QLatin1Char(' ')).toUpper();
}

bool otherEu(const QString &country)
{
    return VatService::isEuCountry(country) && country != QLatin1String("BG");
}

// Goods come from another member state also from a trader of Northern Ireland, by its XI number.
bool goodsFromOtherEu(const QString &country, const QString &vat)
{
    return otherEu(country) || VatService::isNorthernIreland(vat);
}

// The supplier among the live partners by VAT number, EIK or, with `byName`, name; 0 when none.
qint64 findSupplier(const Database &db, const UblParty &supplier, const QString &vat, bool byName)
{
    if (!vat.isEmpty()) {
        const QString bare = vat.size() > 2 ? vat.mid(2) : vat;
        QSqlQuery q = db.exec(QStringLiteral("SELECT id FROM partners WHERE REPLACE(UPPER(COALESCE(vat_number, '')), "
                                             "' ', '') IN (?, ?) AND anonymised = 0 ORDER BY id LIMIT 1"),
                              {vat, bare});
        if (q.next())
            return q.value(0).toLongLong();
    }
    if (!supplier.companyId.isEmpty()) {
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT id FROM partners WHERE eik = ? AND anonymised = 0 ORDER BY id LIMIT 1"),
            {supplier.companyId});
        if (q.next())
            return q.value(0).toLongLong();
    }
    if (!byName)
        return 0;
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT id FROM partners WHERE name = ? COLLATE NOCASE AND anonymised = 0 ORDER BY id LIMIT 1"),
        {supplier.name});
    return q.next() ? q.value(0).toLongLong() : 0;
}

// The supplier's ЕИК or ЕГН: its company id, else the ten digits of a Bulgarian VAT number, a natural person's ЕГН.
QString supplierCode(const UblParty &supplier, const QString &vat)
{
    if (!supplier.companyId.trimmed().isEmpty())
        return supplier.companyId;
    static const QRegularExpression personal(QStringLiteral("\\ABG(\\d{10})\\z"));
    return personal.match(vat).captured(1);
}

// A Bulgarian ЕИК or ЕГН as a partner's card keeps it, its digits alone, also where the file writes it with the
// prefix of a VAT number ("BG123456789"); another company id as the file gives it.
QString cardCode(const QString &companyId)
{
    static const QRegularExpression prefixed(QStringLiteral("\\ABG(\\d{9}|\\d{10}|\\d{13})\\z"));
    const QRegularExpressionMatch m = prefixed.match(compact(companyId));
    return m.hasMatch() ? m.captured(1) : companyId;
}

// A Bulgarian supplier's VAT number as a partner's card keeps it, with its prefix, also where the file gives the
// digits alone.
QString cardVat(const QString &vat, const QString &country)
{
    static const QRegularExpression bare(QStringLiteral("\\A\\d{9,10}\\z"));
    return country == QLatin1String("BG") && bare.match(vat).hasMatch() ? QStringLiteral("BG") + vat : vat;
}

// Adds the supplier, once more without EIK, IBAN and e-mail when refused; the refusal of the second try in *error.
qint64 addSupplier(const Database &db, const QString &user, const UblInvoice &inv, const UblParty &s,
                   const QString &vat, const QString &country, QString *error)
{
    PartnerInput p;
    p.name = s.name;
    p.role = otherEu(country) ? QStringLiteral("Доставчик от ЕС") : QStringLiteral("Доставчик");
    p.eik = country == QLatin1String("BG") ? s.companyId : QString();
    p.vatNumber = vat;
    p.city = s.city;
    p.country = country;
    p.iban = inv.payeeIban;
    p.email = s.email;
    p.address = s.street;
    const PartnerService partners{db, user};
    OpResult r = partners.save(p);
    if (!r.ok()) {
        p.eik.clear();
        p.iban.clear();
        p.email.clear();
        r = partners.save(p);
    }
    *error = r.error;
    return r.ok() ? r.id : 0;
}

Decimal lineRate(bool reverse, bool foreignVat, const QString &category, Decimal percent)
{
    if (reverse)
        return Decimal{20'000'000};
    if (foreignVat)
        return Decimal{};
    return category == QLatin1String("S") ? percent : Decimal{};
}

// The deal of a line the buyer charges, by the category a foreign supplier gives it: an intra-Community acquisition of
// goods for K from an EU supplier (what a supply of goods to another member state carries), a service charged by the
// recipient for AE; empty (the kind's default) for any other line or document.
QString reverseDeal(bool reverse, bool eu, const QString &category)
{
    if (!reverse)
        return {};
    if (category == QLatin1String("K") && eu)
        return vatdeal::SelfCharged;
    if (category == QLatin1String("AE"))
        return vatdeal::ReverseCharge;
    return {};
}

// A Bulgarian supplier under cash VAT says so in the file's note: its buyer, under the regime or not, deducts the VAT
// of the taxed lines only once paid (чл. 151г ЗДДС), under the cash deal; empty for another file.
QString cashDeal(bool cashSupplier, const QString &category)
{
    return cashSupplier && category == QLatin1String("S") ? vatdeal::CashCredit : QString();
}

bool cashSupplierOf(const UblInvoice &inv, const QString &taxCountry)
{
    const QString note = inv.note.simplified().toLower();
    return taxCountry == QLatin1String("BG")
        && (note.contains(QStringLiteral("касова отчетност")) || note.contains(QStringLiteral("cash accounting")));
}

// A line the file gives with quantity 0 and amount 0,00: a text on the invoice, no supply; a draft's line needs a
// quantity. A missing or unreadable figure, read as 0, makes no text line.
bool textLine(const UblLine &u)
{
    return u.quantityRead && u.amountRead && u.quantity.micros == 0 && u.amount == Money{};
}

// A document's lines are all under cash VAT or none are: a file with lines without VAT beside the taxed ones keeps
// its deals, and the user chooses. A text line stays out of the draft and counts for neither.
bool allTaxed(const UblInvoice &inv)
{
    const auto taxed = [](const QString &category) { return category == QLatin1String("S"); };
    return std::all_of(inv.lines.cbegin(), inv.lines.cend(),
                       [&](const UblLine &u) { return textLine(u) || taxed(u.vatCategory); })
        && std::all_of(inv.allowances.cbegin(), inv.allowances.cend(),
                       [&](const UblAllowance &a) { return taxed(a.vatCategory); });
}

DocLine goodsLine(const UblLine &u, Decimal rate, const QString &deal)
{
    DocLine l;
    l.dealCode = deal;
    l.description = u.name.simplified().left(TextCut);
    l.unit = unitFromUblCode(u.unitCode);
    l.quantity = u.quantity;
    l.price = u.price;
    l.discount = u.discountPercent;
    l.vatRate = rate;
    bool ok = true;
    if (lineBase(l.quantity, l.price, l.discount, &ok) == u.amount && ok)
        return l;
    l.discount = Decimal{};
    if (l.quantity.micros == 0) {
        l.price = Decimal{};
    } else {
        const bool negative = l.quantity.micros < 0;
        const qint64 price =
            mulDivRound(u.amount.cents, 10'000'000'000, negative ? -l.quantity.micros : l.quantity.micros);
        l.price = Decimal{negative ? -price : price};
    }
    if (l.price >= Decimal{} && lineBase(l.quantity, l.price, l.discount, &ok) == u.amount && ok)
        return l;
    const bool negativeAmount = u.amount < Money{};
    l.quantity = Decimal{negativeAmount ? -1'000'000 : 1'000'000};
    l.price = priceOf(negativeAmount ? -u.amount : u.amount);
    l.unit.clear();
    l.description = QStringLiteral("%1 (%2 × %3)")
                        .arg(u.name.simplified().left(TextCut), u.quantity.toString(), u.price.toString())
                        .left(TextCut);
    return l;
}

// Every VAT group of the file is a service the buyer charges.
bool chargedOnly(const UblInvoice &inv)
{
    return std::all_of(inv.vatGroups.cbegin(), inv.vatGroups.cend(),
                       [](const UblVatGroup &g) { return g.category == QLatin1String("AE"); });
}

// The tax event of the file: its tax point, else its delivery; invalid when the file gives neither.
QDate taxEventOf(const UblInvoice &inv)
{
    return inv.taxPointDate.isValid() ? inv.taxPointDate : inv.deliveryDate;
}

// The day whose rate converts a file in a currency, the day its tax becomes chargeable: the tax event's, or for an
// intra-Community acquisition the 15th of the month after the event, or the invoice's date when that is earlier
// (чл. 63, ал. 1-2 ЗДДС).
QDate rateDayOf(const UblInvoice &inv, bool acquisition)
{
    const QDate event = taxEventOf(inv);
    if (!event.isValid())
        return inv.issueDate;
    if (!acquisition)
        return event;
    const QDate chargeable = QDate(event.year(), event.month(), 15).addMonths(1);
    return inv.issueDate.isValid() && inv.issueDate < chargeable ? inv.issueDate : chargeable;
}

// How a protocol's basis names the supplier's invoice it is issued for, at the basis' end.
QString invoiceNamed(const UblInvoice &inv)
{
    return QStringLiteral("Фактура № %1 от %2").arg(inv.number.trimmed(), dateText(inv.issueDate));
}

// The header of the draft; an error text when the currency has no rate.
QString fillInput(const Database &db, const QString &user, const UblInvoice &inv, qint64 partnerId, bool acquisition,
                  DocumentInput &in, QStringList &notes)
{
    in.date = inv.issueDate;
    in.number = inv.number;
    in.partnerId = partnerId;
    const QString note = inv.note.simplified().left(TextCut);
    if (in.typeCode == doctype::ReverseCharge) {
        // The protocol has a number of its own: the invoice it is issued for is named in its basis, after the note,
        // which the ledgers' short column of what was supplied shows.
        in.basis = note.isEmpty() ? invoiceNamed(inv) : note + QStringLiteral(" · ") + invoiceNamed(inv);
    } else {
        in.basis = note.isEmpty() ? QStringLiteral("Електронна фактура %1").arg(inv.number) : note;
    }
    in.dueDate = inv.dueDate.isValid() ? inv.dueDate : ReceivablesService{db, user}.dueDate(partnerId, inv.issueDate);
    in.extras.taxEventDate = taxEventOf(inv);
    if (in.extras.taxEventDate == in.date)
        in.extras.taxEventDate = QDate();
    if (const auto rule = PostingRuleService(db, user).forPartner(partnerId); rule && !rule->debit.isEmpty())
        in.posting.account = rule->debit;
    if (inv.currency != QLatin1String("EUR")) {
        const QDate rateDay = rateDayOf(inv, acquisition);
        const auto rate = CurrencyService(db, user).rate(inv.currency, rateDay);
        if (!rate)
            return QStringLiteral("Фактурата е в %1, а няма курс към %2. Изтеглете курсовете или въведете курса и "
                                  "внесете файла отново.")
                .arg(inv.currency, dateText(rateDay));
        in.extras.currency = inv.currency;
        in.extras.fxRate = rate->rate;
        notes << QStringLiteral("Курс %1 %2 за 1 EUR от %3: сменете го в черновата, ако е друг.")
                     .arg(rate->rate.toString(), inv.currency, dateText(rate->date));
    }
    return {};
}

// A line the supplier gives as exempt, at 0 % or outside VAT: no taxable supply the buyer charges (чл. 82, ал. 2
// ЗДДС). Every line of a protocol counts in its self-charged base, so a protocol leaves such a line out.
bool untaxedCategory(const QString &category)
{
    return category == QLatin1String("E") || category == QLatin1String("Z") || category == QLatin1String("O");
}

QString leftOutNote(const QString &name, Money amount, const QString &currency, const QString &category)
{
    return QStringLiteral("Редът „%1“ (%2 %3) е без ДДС по файла (категория %4) и не е в протокола: ДДС за него не се "
                          "самоначислява. Въведете го отделно като фактура за покупка от доставчика със сделка „%5“.")
        .arg(name, amount.toString(), currency, category, vatdeal::NoCredit);
}

// The text line's name, with its description where it has one.
QString textLineNote(const UblLine &u)
{
    const QString name = u.name.simplified().left(TextCut);
    const QString description = u.description.simplified().left(TextCut);
    const QString named = description.isEmpty() || description == name
        ? QStringLiteral("„%1“").arg(name)
        : QStringLiteral("„%1“ (%2)").arg(name, description);
    return QStringLiteral("Редът %1 е с количество 0 и сума 0,00: не е внесен в черновата.").arg(named);
}

// The goods lines of the file's lines, document allowances and foreign VAT; what a protocol leaves out of them.
Money fillLines(const UblInvoice &inv, bool reverse, bool foreignVat, const QString &country, bool euGoods,
                bool cashSupplier, DocumentInput &in, QStringList &notes)
{
    Money leftOut;
    // The lines left out are named, the first few each and the rest counted, so the answer stays readable.
    constexpr qsizetype NamedLeftOut = 5;
    qsizetype leftOutLines = 0;
    const auto leaveOut = [&](const QString &name, Money amount, const QString &category) {
        leftOut += amount;
        if (++leftOutLines <= NamedLeftOut)
            notes << leftOutNote(name, amount, inv.currency, category);
    };
    qsizetype textLines = 0;
    for (const UblLine &u : inv.lines) {
        if (textLine(u)) {
            if (++textLines <= NamedLeftOut)
                notes << textLineNote(u);
            continue;
        }
        if (reverse && untaxedCategory(u.vatCategory)) {
            leaveOut(u.name.simplified().left(TextCut), u.amount, u.vatCategory);
            continue;
        }
        in.lines.append(goodsLine(u, lineRate(reverse, foreignVat, u.vatCategory, u.vatPercent),
                                  reverse ? reverseDeal(reverse, euGoods, u.vatCategory)
                                          : cashDeal(cashSupplier, u.vatCategory)));
    }
    for (const UblAllowance &a : inv.allowances) {
        if (reverse && untaxedCategory(a.vatCategory)) {
            const QString name = a.reason.left(TextCut);
            leaveOut(!name.isEmpty() ? name : a.charge ? QStringLiteral("Надбавка") : QStringLiteral("Отстъпка"),
                     a.charge ? a.amount : -a.amount, a.vatCategory);
            continue;
        }
        DocLine l;
        l.description = a.reason.left(TextCut);
        if (l.description.isEmpty())
            l.description = a.charge ? QStringLiteral("Надбавка") : QStringLiteral("Отстъпка");
        l.quantity = Decimal{a.charge ? 1'000'000 : -1'000'000};
        l.price = priceOf(a.amount);
        l.vatRate = lineRate(reverse, foreignVat, a.vatCategory, a.vatPercent);
        l.dealCode = reverse ? reverseDeal(reverse, euGoods, a.vatCategory) : cashDeal(cashSupplier, a.vatCategory);
        in.lines.append(l);
    }
    if (textLines > NamedLeftOut)
        notes << QStringLiteral("Още %1 реда с количество 0 и сума 0,00 не са внесени в черновата.")
                     .arg(textLines - NamedLeftOut);
    if (leftOutLines > NamedLeftOut)
        notes << QStringLiteral("Още %1 реда без ДДС по файла (общо %2 %3 с изброените) не са в протокола: въведете ги "
                                "отделно по същия начин.")
                     .arg(leftOutLines - NamedLeftOut)
                     .arg(leftOut.toString(), inv.currency);
    if (foreignVat) {
        DocLine l;
        l.description = QStringLiteral("ДДС на държавата на доставчика (%1)").arg(country);
        l.vatRate = Decimal{};
        l.price = priceOf(inv.taxTotal);
        in.lines.append(l);
        notes << QStringLiteral("Във фактурата има %1 %2 ДДС на %3: записан е като част от разхода, без данъчен кредит.")
                     .arg(inv.taxTotal.toString(), inv.currency, country);
    }
    return leftOut;
}

// A supplier outside Bulgaria whose purchase keeps lines outside the scope of VAT: a service of it is self-charged
// by the buyer (чл. 21, ал. 2 и чл. 82, ал. 2, т. 3 ЗДДС), which the file cannot tell from goods imported through
// customs, so the user is told; empty for any other file.
QString outOfScopeNote(const UblInvoice &inv, const QString &country)
{
    if (country == QLatin1String("BG"))
        return {};
    const auto outOfScope = [](const QString &category) { return category == QLatin1String("O"); };
    // The lines' amounts with the document's allowances and charges of the category, as the draft takes them in.
    Money amount;
    bool any = false;
    for (const UblLine &u : inv.lines) {
        if (outOfScope(u.vatCategory) && !textLine(u)) {
            amount += u.amount;
            any = true;
        }
    }
    for (const UblAllowance &a : inv.allowances) {
        if (outOfScope(a.vatCategory)) {
            amount += a.charge ? a.amount : -a.amount;
            any = any || a.charge;
        }
    }
    if (!any)
        return {};
    return QStringLiteral("Редовете извън обхвата на ДДС (категория O, общо %1 %2) са от доставчик извън България "
                          "(%3): ако са услуга, ДДС за тях се самоначислява (чл. 21, ал. 2 и чл. 82, ал. 2, т. 3 "
                          "ЗДДС) — въведете протокол.")
        .arg(amount.toString(), inv.currency, country);
}

// The country a supplier's remark names: its address' country, else the prefix of its VAT number of another state
// (an address without a country reads as Bulgaria).
QString supplierCountry(const QString &country, const QString &vat)
{
    if (country != QLatin1String("BG") || vat.startsWith(QLatin1String("BG")) || !ids::isValidVatNumber(vat))
        return country;
    const QString prefix = vat.left(2);
    return prefix == QLatin1String("EL") ? QStringLiteral("GR") : prefix;
}

// Whether a party of the file is this company: by VAT number (with or without the country prefix), else by EIK (with
// or without the prefix too).
bool isThisCompany(const Database &db, const UblParty &party)
{
    const CompanyInfo info = CompanyService(db).info();
    const QString own = QString(info.vatNumber).remove(QLatin1Char(' ')).toUpper();
    const QString theirs = compact(party.vatId);
    if (!own.isEmpty() && !theirs.isEmpty())
        return theirs == own || theirs == own.mid(2) || theirs.mid(2) == own;
    const QString eik = info.eik.trimmed();
    return !eik.isEmpty() && cardCode(party.companyId.trimmed()) == eik;
}

// Step 8: a remark when the file's buyer is not this company.
void checkBuyer(const Database &db, const UblParty &buyer, QStringList &notes)
{
    if (compact(buyer.vatId).isEmpty() || CompanyService(db).info().vatNumber.trimmed().isEmpty())
        return;
    if (!isThisCompany(db, buyer))
        notes << QStringLiteral("Получателят във файла е %1 (%2), а не тази фирма.").arg(buyer.name, buyer.vatId);
}

// The name the file is kept under: the given one, else the invoice number (its slashes made dashes, so that
// it stays one name) followed by ".xml".
QString attachmentName(const QString &fileName, const QString &number)
{
    if (!fileName.trimmed().isEmpty())
        return fileName;
    return QString(number).replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-')) +
           QStringLiteral(".xml");
}

// A text of the file: the element it stands in, by its parent and its own name, and whether it is a name of the
// seller's party or of its contact person, or of the buyer's party.
struct FileText {
    QString element;
    QString text;
    bool sellerName = false;
    bool buyerName = false;
};

// Every text of the file, each element's on its own, but those of the binary objects it embeds. The reader has
// taken the file already.
QList<FileText> fileTexts(const QByteArray &bytes)
{
    QList<FileText> texts;
    QStringList path; // qualified names
    QStringList local;
    QString pending;
    qsizetype binaryAt = -1; // the depth of the embedded object read through
    const auto flush = [&]() {
        if (!pending.trimmed().isEmpty() && !path.isEmpty()) {
            FileText t;
            t.element = path.size() > 1 ? path.at(path.size() - 2) + QLatin1Char('/') + path.last() : path.last();
            t.text = pending;
            const QString &own = local.last();
            const bool partyName =
                local.size() > 1
                && ((own == QLatin1String("Name") && local.at(local.size() - 2) == QLatin1String("PartyName"))
                    || (own == QLatin1String("RegistrationName")
                        && local.at(local.size() - 2) == QLatin1String("PartyLegalEntity")));
            const bool contactName = local.size() > 1 && own == QLatin1String("Name")
                                     && local.at(local.size() - 2) == QLatin1String("Contact");
            const auto partyOf = [&](QLatin1String party) {
                return local.size() >= 4 && local.at(local.size() - 4) == party;
            };
            // The seller's contact is a live person of the seller's; the buyer's party only by its own name.
            t.sellerName = (partyName || contactName) && partyOf(QLatin1String("AccountingSupplierParty"));
            t.buyerName = partyName && partyOf(QLatin1String("AccountingCustomerParty"));
            texts.append(t);
        }
        pending.clear();
    };
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            flush();
            path.append(xml.qualifiedName().toString());
            local.append(xml.name().toString());
            if (binaryAt < 0 && local.last() == QLatin1String("EmbeddedDocumentBinaryObject"))
                binaryAt = local.size();
            break;
        case QXmlStreamReader::EndElement:
            flush();
            if (binaryAt == local.size())
                binaryAt = -1;
            path.removeLast();
            local.removeLast();
            break;
        case QXmlStreamReader::Characters:
            if (binaryAt < 0)
                pending += xml.text();
            break;
        default:
            break;
        }
    }
    return texts;
}

// The refusal of a file whose note, line, allowance or any other text names a person erased here, as the other
// imports refuse such texts; empty when none does. The file stays whole with the draft, so a name in it cannot be
// left out. The seller's names in it, and its contact person's, are of a live party, its card found or made; the
// buyer's, where the buyer is this company, are the company's.
QString erasedNamedIn(const Database &db, const UblInvoice &inv, const QByteArray &bytes)
{
    ErasedNames erasedNames(db);
    const QList<FileText> texts = fileTexts(bytes);
    const bool buyerHere = isThisCompany(db, inv.buyer);
    for (const FileText &t : texts) {
        if (t.sellerName || (t.buyerName && buyerHere))
            erasedNames.alsoLive(t.text);
    }
    const QString tail =
        QStringLiteral(" назовава лице с данни, заличени в тази фирма: фактурата не може да бъде внесена.");
    if (erasedNames.namedIn(inv.note))
        return QStringLiteral("Бележката на фактурата") + tail;
    for (qsizetype i = 0; i < inv.lines.size(); ++i) {
        const UblLine &u = inv.lines.at(i);
        if (erasedNames.namedIn(u.name))
            return QStringLiteral("Ред %1: наименованието").arg(i + 1) + tail;
        if (erasedNames.namedIn(u.description))
            return QStringLiteral("Ред %1: описанието").arg(i + 1) + tail;
    }
    for (qsizetype i = 0; i < inv.allowances.size(); ++i) {
        const UblAllowance &a = inv.allowances.at(i);
        if (erasedNames.namedIn(a.reason))
            return QStringLiteral("%1 %2: основанието")
                       .arg(a.charge ? QStringLiteral("Надбавка") : QStringLiteral("Отстъпка"))
                       .arg(i + 1)
                   + tail;
    }
    for (const FileText &t : texts) {
        if (erasedNames.namedIn(t.text))
            return QStringLiteral("Текстът на елемента %1 във файла").arg(t.element) + tail;
    }
    return {};
}

} // namespace

EInvoiceImport EInvoiceService::import(const QByteArray &bytes, const QString &fileName) const
{
    EInvoiceImport out;
    const OpResult done = transact(db_, [&]() -> OpResult {
        const UblReadResult read = readUbl(bytes);
        if (!read.error.isEmpty()) {
            out.error = read.error;
            return fail(out.error);
        }
        const UblInvoice &inv = read.invoice;
        // The supplier's name goes to a partner's card and into the messages below: one past that bound is refused
        // before any of them quotes it.
        out.error = textBoundRefusal(QStringLiteral("Името на доставчика във файла"), inv.seller.name, textbound::Name);
        if (!out.error.isEmpty())
            return fail(out.error);
        if (inv.creditNote) {
            out.error = QStringLiteral("Файлът е кредитно известие. Получените известия се въвеждат на ръка като "
                                       "фактура за покупка.");
            return fail(out.error);
        }
        // A debit note adds to an invoice already taken in: as a purchase invoice of its own it would count twice.
        if (inv.typeCode.trimmed() == QLatin1String("383")) {
            out.error = QStringLiteral("Файлът е дебитно известие. Получените известия се въвеждат на ръка като "
                                       "фактура за покупка.");
            return fail(out.error);
        }
        // A corrected invoice replaces one already taken in: as a purchase invoice of its own it would count twice.
        if (inv.typeCode.trimmed() == QLatin1String("384")) {
            out.error = QStringLiteral("Файлът е коригирана фактура: тя заменя фактура, издадена по-рано. "
                                       "Първоначалната фактура се коригира с получено кредитно или дебитно известие "
                                       "или в черновата ѝ.");
            return fail(out.error);
        }
        if (isThisCompany(db_, inv.seller)) {
            out.error = QStringLiteral("Продавачът във файла е тази фирма (%1): фактурата е издадена от нея и не се "
                                       "внася като покупка.")
                            .arg(inv.seller.name);
            return fail(out.error);
        }
        // A name an erasure gives names no one; the erased card it may be is no supplier's.
        if (isErasedPartnerName(inv.seller.name)) {
            out.error = QStringLiteral("„%1“ е име на контрагент със заличени данни: фактурата не може да бъде "
                                       "внесена.")
                            .arg(inv.seller.name.simplified());
            return fail(out.error);
        }
        const QString country = inv.seller.country.isEmpty() ? QStringLiteral("BG") : inv.seller.country.toUpper();
        // The supplier's ids as the partners' cards keep them, with or without the country prefix the file gives.
        UblParty seller = inv.seller;
        seller.companyId = cardCode(seller.companyId);
        const QString vat = cardVat(compact(seller.vatId), country);
        // A person erased here does not come back with her invoice. Named by her identifiers she is refused unless a
        // live card bears them, never taken for a namesake's card by her name; named alone, unless a card bears it.
        const QString code = supplierCode(seller, vat);
        const bool erased = namesErasedPartner(db_, code, vat, seller.name);
        qint64 partnerId = findSupplier(db_, seller, vat, !erased || (code.isEmpty() && vat.isEmpty()));
        if (partnerId == 0 && erased) {
            out.error = QStringLiteral("Доставчикът е с данни, заличени в тази фирма: фактурата не може да бъде "
                                       "внесена.");
            return fail(out.error);
        }
        // VAT a supplier under a Bulgarian VAT number charges is Bulgarian, wherever its address is; whether the
        // buyer charges it is decided by where the supplier is.
        const QString taxCountry = vat.startsWith(QLatin1String("BG")) ? QStringLiteral("BG") : country;
        QStringList notes;

        if (partnerId == 0) {
            QString refusal;
            partnerId = addSupplier(db_, user_, inv, seller, vat, country, &refusal);
            if (partnerId == 0) {
                out.error = QStringLiteral("Доставчикът „%1“ не е в контрагентите и не може да бъде добавен: %2 Добавете "
                                           "го и внесете файла отново.")
                                .arg(inv.seller.name, refusal);
                return fail(out.error);
            }
            notes << QStringLiteral("Добавен е нов контрагент „%1“: проверете данните му.").arg(inv.seller.name);
        }
        // Held once the supplier's card is made, whose name a text may give; a refusal takes the card back.
        out.error = erasedNamedIn(db_, inv, bytes);
        if (!out.error.isEmpty())
            return fail(out.error);
        checkBuyer(db_, inv.buyer, notes);

        // The buyer charges the VAT of goods an EU supplier sends under K and of a service a foreign supplier, in the
        // EU or outside it, sends under AE (чл. 82, ал. 2 ЗДДС).
        bool taxed = false;
        bool acquired = false;
        bool charged = false;
        for (const UblVatGroup &g : inv.vatGroups) {
            taxed = taxed || g.tax != Money{};
            acquired = acquired || g.category == QLatin1String("K");
            charged = charged || g.category == QLatin1String("AE");
        }
        const bool euGoods = goodsFromOtherEu(country, vat);
        acquired = acquired && euGoods;
        // Outside the EU only a file all of services the buyer charges is his protocol: its other lines are imports.
        charged = charged && country != QLatin1String("BG") && (otherEu(country) || chargedOnly(inv));
        const bool reverse = !taxed && (acquired || charged);
        const bool foreignVat = taxed && taxCountry != QLatin1String("BG");

        DocumentInput in;
        in.typeCode = reverse ? doctype::ReverseCharge : doctype::PurchaseInvoice;
        out.error = fillInput(db_, user_, inv, partnerId, reverse && acquired && !charged, in, notes);
        if (!out.error.isEmpty())
            return fail(out.error);
        const bool cashMarked = !reverse && !foreignVat && cashSupplierOf(inv, taxCountry);
        const bool cashSupplier = cashMarked && allTaxed(inv);
        const Money leftOut = fillLines(inv, reverse, foreignVat, country, euGoods, cashSupplier, in, notes);
        // A protocol names the lines it leaves out itself.
        if (const QString note = outOfScopeNote(inv, supplierCountry(country, vat)); !reverse && !note.isEmpty())
            notes << note;
        if (cashSupplier)
            notes << QStringLiteral("Доставчикът прилага касова отчетност на ДДС: данъчният кредит се ползва в "
                                    "периода, в който фактурата е платена (чл. 151г ЗДДС).");
        else if (cashMarked)
            notes << QStringLiteral("Доставчикът прилага касова отчетност на ДДС, а във файла има и редове без ДДС: "
                                    "проверете сделките; кредитът за облагаемите редове се ползва при плащането "
                                    "(чл. 151г ЗДДС).");

        DocumentService documents(db_, user_, PostingAccounts{});
        // A purchase invoice's number is checked by the save; a protocol numbers itself, so its invoice is sought.
        if (reverse) {
            out.error = documents.protocolRepeat(partnerId, invoiceNamed(inv));
            if (!out.error.isEmpty())
                return fail(out.error);
        }
        const OpResult saved = documents.save(in, false);
        if (!saved.ok()) {
            out.documentId = saved.id;
            out.error = saved.error;
            return fail(out.error);
        }
        const std::optional<Document> draft = DocumentRepository(db_).load(saved.id);
        if (draft) {
            const bool fx = draft->extras.inCurrency();
            Money total = (fx ? draft->extras.fxBase : draft->vatBase.value_or(Money{})) + leftOut;
            if (!reverse)
                total += fx ? draft->extras.fxVat : draft->vatAmount.value_or(Money{});
            if (total != inv.taxInclusive)
                notes << QStringLiteral("Сумата по файла е %1 %3, а черновата е за %2 %3: проверете редовете и ставките.")
                             .arg(inv.taxInclusive.toString(), total.toString(), inv.currency);
            // The VAT in euro the file states (BT-111) against the draft's, where the draft charges the file's VAT.
            const Money vatEur = draft->vatAmount.value_or(Money{});
            const qint64 apart = inv.taxCurrencyAmount.cents - vatEur.cents;
            if (fx && !reverse && !foreignVat && inv.taxCurrency == QLatin1String("EUR") && (apart > 1 || apart < -1))
                notes << QStringLiteral("ДДС в евро по файла е %1 EUR, а в черновата е %2 EUR: проверете курса.")
                             .arg(inv.taxCurrencyAmount.toString(), vatEur.toString());
        }
        if (inv.prepaid != Money{})
            notes << QStringLiteral("По файла вече са платени %1 %2.").arg(inv.prepaid.toString(), inv.currency);
        // The file stays with the draft; a file that cannot be kept undoes the whole import.
        const OpResult kept = AttachmentService(db_, user_).add(attachmentName(fileName, inv.number), bytes,
                                                                QStringLiteral("document"), saved.id, 0,
                                                                QStringLiteral("е-фактура"));
        if (!kept.ok()) {
            out.error = kept.error;
            return fail(out.error);
        }
        writeAudit(db_, user_, QStringLiteral("Внесена електронна фактура %1 от %2").arg(inv.number, inv.seller.name),
                   QStringLiteral("document"), saved.id);
        out.documentId = saved.id;
        out.notes = notes.join(QLatin1Char(' '));
        return OpResult{saved.id, {}};
    }, {Transaction::Begin::Immediate, QStringLiteral("Сумите във файла са извън допустимия обхват.")});
    // A refusal of the import itself comes with what it had found; a failure on the way with nothing.
    if (done.ok() || !out.error.isEmpty())
        return out;
    return EInvoiceImport{0, done.error, {}};
}

} // namespace tuvel
