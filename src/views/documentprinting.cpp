#include "views/documentprinting.h"

#include "core/access.h"
#include "core/database.h"
#include "core/datetext.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "core/referencerepository.h"
#include "core/safetext.h"
#include "core/wholefile.h"
#include "services/cashvat.h"
#include "services/goodslines.h"
#include "services/logo.h"
#include "services/vat.h"
#include "views/export.h"
#include "views/printpages.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QImage>
#include <QPdfWriter>
#include <QTextDocument>

#include <algorithm>

namespace tuvel::views {

namespace {

QString esc(const QVariant &value)
{
    return value.toString().toHtmlEscaped();
}

// The Bulgarian label, or both labels on a bilingual document.
QString both(bool english, const char *bulgarian, const char *englishLabel)
{
    const QString bg = QString::fromUtf8(bulgarian);
    return english ? bg + QStringLiteral(" / ") + QString::fromUtf8(englishLabel) : bg;
}

QVariantMap box(const QString &label, const QString &name, const QString &l1, const QString &l2)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("name"), name}, {QStringLiteral("l1"), l1},
            {QStringLiteral("l2"), l2}};
}

QVariantMap pair(const QString &label, const QString &value, bool strong)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}, {QStringLiteral("strong"), strong}};
}

// How a document is laid out on its page.
struct Layout {
    bool invoice = false;  // a VAT document: parties, goods and VAT sums
    bool foreign = false;  // an invoice in a currency other than the euro
    bool english = false;  // a sales invoice to a partner who reads English
    bool detailed = false; // with goods lines
    QString currency;
};

// A sales invoice is in the language of its partner's documents as it was issued.
Layout layoutOf(const Document &doc, const DocParties &parties)
{
    Layout layout;
    layout.invoice = doc.vatBase.has_value();
    layout.foreign =
        layout.invoice && !doc.extras.currency.isEmpty() && doc.extras.currency != QStringLiteral("EUR");
    layout.currency = layout.foreign ? doc.extras.currency : QStringLiteral("EUR");
    if (layout.invoice && kindHas(doc.kind, &DocumentKind::isSale) && doc.partnerId > 0)
        layout.english = parties.language == doclanguage::English;
    layout.detailed = !doc.docLines.isEmpty();
    return layout;
}

// The English name of an invoice or a note, as a bilingual print names the document a storno reverses.
QString englishName(const Document &doc)
{
    if (doc.typeCode == doctype::CreditNote)
        return QStringLiteral("credit note");
    if (doc.typeCode == doctype::DebitNote)
        return QStringLiteral("debit note");
    return QStringLiteral("invoice");
}

// Who issued the document: the issuer recorded with it, else the user who entered it, else the representative.
QString issuerOf(const Document &doc, const DocParty &company)
{
    if (!doc.extras.composer.isEmpty())
        return doc.extras.composer;
    if (!doc.createdBy.isEmpty() && doc.createdBy != access::System)
        return doc.createdBy;
    return company.representative;
}

// The requisites line at the foot of an invoice.
QString invoiceFoot(const Document &doc, const QString &issuer, const DocumentRepository &repository, bool english)
{
    const DocExtras &x = doc.extras;
    QStringList items;
    const bool protocol = kindHas(doc.kind, &DocumentKind::selfCharged);
    // A note names the invoice it corrects, a credit note of the whole invoice as well.
    if (const qint64 corrected = doc.noteOf(); corrected > 0) {
        if (const std::optional<Document> related = repository.load(corrected))
            items << (protocol ? QStringLiteral("Към протокол") : both(english, "Към фактура", "To invoice"))
                         + QStringLiteral(" № %1 / %2").arg(related->number, dateText(related->date));
    }
    // A storno names the document it reverses.
    if (doc.isStorno()) {
        if (const std::optional<Document> related = repository.load(doc.stornoOf)) {
            const QString what = documentTitle(related->typeCode).toLower();
            items << (english ? QStringLiteral("Сторно на %1 / Reversal of %2").arg(what, englishName(*related))
                              : QStringLiteral("Сторно на ") + what)
                         + QStringLiteral(" № %1 / %2").arg(related->number, dateText(related->date));
        }
    }
    // A protocol names the supplier's invoice or note it is drawn up for; its basis holds it.
    if (protocol && !doc.basis.isEmpty())
        items << QStringLiteral("Документ на доставчика: ") + doc.basis;
    if (!x.noteReason.isEmpty())
        items << both(english, "Основание за известието", "Reason") + QStringLiteral(": ") + x.noteReason;
    items << both(english, "Дата на данъчното събитие", "Date of supply") + QStringLiteral(": ")
                 + dateText(x.taxEventDate.isValid() ? x.taxEventDate : doc.date);
    if (issuedUnderCashVat(repository, doc))
        items << cashAccountingMention(english);
    QString payment = x.paymentMethod;
    if (payment.isEmpty())
        payment = both(english, "по банков път", "bank transfer");
    else if (payment == QStringLiteral("в брой"))
        payment = both(english, "в брой", "cash");
    else if (payment == QStringLiteral("с карта"))
        payment = both(english, "с карта", "card");
    else if (payment == QStringLiteral("с прихващане"))
        payment = both(english, "с прихващане", "set-off");
    items << both(english, "Плащане", "Payment") + QStringLiteral(": ") + payment;
    if (doc.dueDate.isValid())
        items << both(english, "Срок", "Due date") + QStringLiteral(": ") + dateText(doc.dueDate);
    if (!x.place.isEmpty())
        items << both(english, "Място на издаване", "Place of issue") + QStringLiteral(": ") + x.place;
    items << both(english, "Съставил", "Issued by") + QStringLiteral(": ") + issuer;
    if (!x.recipient.isEmpty())
        items << both(english, "Получил", "Received by") + QStringLiteral(": ") + x.recipient;
    return items.join(QStringLiteral(" · "));
}


// The two boxes under the title: the parties of an invoice, else the company and the basis.
QVariantList boxesOf(const Document &doc, const DocParties &parties, const Layout &layout)
{
    const bool english = layout.english;
    const DocParty &company = parties.company;
    const QVariantMap companyBox =
        box(QString(), company.name,
            QStringLiteral("%1 %2 · %3 %4")
                .arg(both(english, "ЕИК", "UIC"), company.eik, both(english, "ИН по ДДС", "VAT ID"), company.vatNumber),
            company.address + QStringLiteral(" · МОЛ ") + company.representative);
    QVariantMap partnerBox = box(QString(), doc.partnerName, QString(), QString());
    if (doc.partnerId > 0) {
        const DocParty &p = parties.partner;
        QStringList ids;
        if (!p.eik.isEmpty())
            ids << both(english, "ЕИК", "UIC") + QLatin1Char(' ') + p.eik;
        if (!p.vatNumber.isEmpty())
            ids << both(english, "ИН по ДДС", "VAT ID") + QLatin1Char(' ') + p.vatNumber;
        QString where = p.city;
        if (!p.city.isEmpty() && !p.address.isEmpty())
            where = p.city + QStringLiteral(", ") + p.address;
        else if (p.city.isEmpty())
            where = p.address;
        partnerBox = box(QString(), p.name, ids.join(QStringLiteral(" · ")), where);
    }
    const auto captioned = [](QVariantMap b, const QString &caption) {
        b.insert(QStringLiteral("label"), caption);
        return b;
    };
    if (!layout.invoice)
        return {captioned(companyBox, QStringLiteral("ПРЕДПРИЯТИЕ")),
                box(QStringLiteral("ОСНОВАНИЕ"), doc.basis, doc.partnerName, QString())};
    if (kindHas(doc.kind, &DocumentKind::isSale))
        return {captioned(companyBox, both(english, "ДОСТАВЧИК", "SUPPLIER")),
                captioned(partnerBox, both(english, "ПОЛУЧАТЕЛ", "CUSTOMER"))};
    return {captioned(partnerBox, QStringLiteral("ДОСТАВЧИК")), captioned(companyBox, QStringLiteral("ПОЛУЧАТЕЛ"))};
}

// The rate of an invoice entered as one amount: its own, else the one rate of its VAT entries; none when they
// are at several rates.
std::optional<Decimal> singleRate(const Document &doc, const QList<VatEntry> &entries)
{
    if (doc.vatRate)
        return doc.vatRate;
    if (entries.isEmpty())
        return std::nullopt;
    const Decimal rate = entries.constFirst().rate;
    for (const VatEntry &e : entries) {
        if (e.rate != rate)
            return std::nullopt;
    }
    return rate;
}

QString rateText(const std::optional<Decimal> &rate)
{
    return rate ? rate->toString() + QStringLiteral(" %") : QString();
}

// The label of the one line of an invoice entered as one amount: its basis; a credit note of the whole invoice or a
// storno names what it takes back in both languages on a bilingual print.
QString oneLineLabel(const Document &doc, const Layout &layout, const DocumentRepository &repository)
{
    if (!layout.english || (!doc.isWholeCreditNote() && !doc.isStorno()))
        return doc.basis;
    const std::optional<Document> invoice = repository.load(doc.stornoOf);
    if (!invoice)
        return doc.basis;
    if (doc.isStorno())
        return doc.basis
            + QStringLiteral(" / Reversal of %1 %2 of %3")
                  .arg(englishName(*invoice), invoice->number, dateText(invoice->date));
    return doc.basis
        + QStringLiteral(" / Credit note to invoice %1 of %2").arg(invoice->number, dateText(invoice->date));
}

// The goods lines; an invoice entered as one amount shows it as one line: its basis, once, at its base.
QVariantList linesOf(const Document &doc, const Layout &layout, const QList<VatEntry> &entries,
                     const DocumentRepository &repository)
{
    const auto line = [](int no, const QString &label, const QString &qty, const QString &unit, const QString &price,
                         const QString &discount, const QString &rate, const QString &value) {
        return QVariantMap{{QStringLiteral("no"), no},         {QStringLiteral("label"), label},
                           {QStringLiteral("qty"), qty},       {QStringLiteral("unit"), unit},
                           {QStringLiteral("price"), price},   {QStringLiteral("discount"), discount},
                           {QStringLiteral("rate"), rate},     {QStringLiteral("value"), value}};
    };
    if (!layout.detailed && layout.invoice) {
        const Money base = layout.foreign ? doc.extras.fxBase : *doc.vatBase;
        // A credit note of the whole invoice or a storno takes its one line back: −1 at the invoice's price.
        const bool back = (doc.isWholeCreditNote() || doc.isStorno()) && base.cents < 0;
        return {line(1, oneLineLabel(doc, layout, repository), Decimal{back ? -1'000'000 : 1'000'000}.toString(),
                     QString(), (back ? -base : base).toString(), QString(), rateText(singleRate(doc, entries)),
                     base.toString())};
    }
    QVariantList lines;
    int no = 0;
    for (const DocLine &l : doc.docLines) {
        lines << line(++no, l.description, l.quantity.toString(), l.unit, priceText(l.price),
                      l.discount.micros == 0 ? QString() : l.discount.toString() + QStringLiteral(" %"),
                      l.vatRate.toString() + QStringLiteral(" %"), (layout.foreign ? l.fxBase : l.base).toString());
    }
    return lines;
}

// The label of the VAT line at the rate, given as text; no rate is named when it is empty.
QString vatLabel(const Document &doc, bool english, const QString &rate)
{
    if (kindHas(doc.kind, &DocumentKind::selfCharged))
        return rate.isEmpty() ? QStringLiteral("ДДС, самоначислен с протокол")
                              : QStringLiteral("ДДС %1 %, самоначислен с протокол").arg(rate);
    return both(english, "ДДС", "VAT") + (rate.isEmpty() ? QString() : QStringLiteral(" %1 %").arg(rate));
}

// The deal of the catalogue whose basis is the text, of the side and rate of the entry's deal: the entry's own
// when it is one; empty when none is.
QString dealOfBasis(const VatService &vat, const QString &basis, const VatEntry &entry)
{
    const QString given = basis.simplified();
    const std::optional<VatDeal> current = vat.deal(entry.dealCode);
    if (given.isEmpty() || !current || current->basis.simplified() == given)
        return current ? entry.dealCode : QString();
    for (const VatDeal &d : vat.deals(QString(), false)) {
        if (d.side == current->side && d.basis.simplified() == given && (!d.rate || *d.rate == entry.rate))
            return d.code;
    }
    return {};
}

// The entries of a posted document under the deals it was issued with, which a later change of an entry's deal
// leaves its page naming: a base at 0 % (and a protocol's) by the one deal its own goods lines under the entry
// carry; an invoice entered as one amount by the deal whose basis it stated. A draft names the entries' deals as
// they are, and so does what takes another back whole: the lines it shows are the other's, its entries its own.
QList<VatEntry> issuedEntries(const VatService &vat, const Document &doc, const Layout &layout,
                              const QList<VatEntry> &entries)
{
    QList<VatEntry> issued = entries;
    if (!doc.posted || doc.isWholeCreditNote() || doc.isStorno())
        return issued;
    for (VatEntry &e : issued) {
        if (e.rate.micros != 0 && !kindHas(doc.kind, &DocumentKind::selfCharged))
            continue;
        QString code;
        if (layout.detailed) {
            for (const DocLine &l : doc.docLines) {
                if (l.vatRate != e.rate || VatService::declaredDeal(entries, l.dealCode, l.vatRate) != e.dealCode)
                    continue;
                if (l.dealCode.isEmpty() || (!code.isEmpty() && code != l.dealCode)) {
                    code.clear();
                    break;
                }
                code = l.dealCode;
            }
            if (!code.isEmpty() && !vat.deal(code))
                code.clear();
        } else if (entries.size() == 1) {
            code = dealOfBasis(vat, doc.extras.vatBasis, e);
        }
        if (!code.isEmpty())
            e.dealCode = code;
    }
    return issued;
}

// The basis a posted note states: the one it took from its invoice, unless that is the basis of a deal of the
// catalogue and of none of those the note was issued under (the invoice's deal was changed before the note):
// then that of the note's own deal at 0 %.
QString noteBasis(const VatService &vat, const Document &doc, const QList<VatEntry> &issued)
{
    const QString given = doc.extras.vatBasis.simplified();
    if (!doc.posted || doc.noteOf() <= 0 || given.isEmpty())
        return doc.extras.vatBasis;
    for (const VatEntry &e : issued) {
        const std::optional<VatDeal> d = e.rate.micros == 0 ? vat.deal(e.dealCode) : std::nullopt;
        if (d && d->basis.simplified() == given)
            return doc.extras.vatBasis;
    }
    const QList<VatDeal> catalogue = vat.deals(QString(), false);
    const bool dealsBasis = std::any_of(catalogue.cbegin(), catalogue.cend(),
                                        [&](const VatDeal &d) { return d.basis.simplified() == given; });
    const QString own = vat.zeroRateBasis(issued);
    return dealsBasis && !own.isEmpty() ? own : doc.extras.vatBasis;
}

QStringList zeroRateDeals(const QList<VatEntry> &entries)
{
    QStringList codes;
    for (const VatEntry &e : entries) {
        if (e.rate.micros == 0 && !codes.contains(e.dealCode))
            codes << e.dealCode;
    }
    return codes;
}

// Whether the entries at 0 % state bases of their own, as the e-invoice's groups do: the document's one basis was
// taken from one of its deals, and their deals' bases differ.
bool basisPerEntry(const VatService &vat, const Document &doc, const QList<VatEntry> &entries)
{
    if (doc.extras.vatBasis.isEmpty())
        return false;
    const QStringList codes = zeroRateDeals(entries);
    QStringList bases;
    for (const QString &code : codes) {
        if (const QString basis = vat.groupBasis(doc.extras.vatBasis, code, codes); !bases.contains(basis))
            bases << basis;
    }
    return bases.size() > 1;
}

// The base and VAT of every VAT entry, in the invoice's currency: summed from the goods lines, or the
// document's own of an invoice entered as one amount (which has one entry then). A zero rate states its deal
// and its VAT of 0; a protocol states the ground of each of its deals.
QVariantList vatEntrySums(const VatService &vat, const Document &doc, const Layout &layout,
                          const QList<VatEntry> &entries, const QList<VatEntry> &issued)
{
    const bool english = layout.english;
    const bool perEntry = basisPerEntry(vat, doc, issued);
    const QStringList zeroDeals = zeroRateDeals(issued);
    const bool ownBasis = !doc.extras.vatBasis.isEmpty();
    QVariantList sums;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const VatEntry &e = entries.at(i);
        const QString dealCode = issued.at(i).dealCode;
        const std::optional<VatDeal> deal = vat.deal(dealCode);
        Money base = e.base;
        Money tax = e.vat;
        if (layout.foreign && !layout.detailed) {
            base = doc.extras.fxBase;
            tax = doc.extras.fxVat;
        } else if (layout.foreign) {
            base = Money{};
            tax = Money{};
            // A line keeps the deal it was posted with; a change of the entry's deal leaves it so.
            for (const DocLine &l : doc.docLines) {
                if (l.vatRate == e.rate && VatService::declaredDeal(entries, l.dealCode, l.vatRate) == e.dealCode) {
                    base += l.fxBase;
                    tax += l.fxVat;
                }
            }
        }
        const QString rate = e.rate.toString();
        const bool dealBasis = deal && !deal->basis.isEmpty() && !ownBasis;
        if (e.rate.micros == 0) {
            sums << pair(both(english, "Данъчна основа", "Taxable amount") + QStringLiteral(" · ")
                             + (deal ? deal->name.toLower() : dealCode),
                         base.toString(), false);
            // A deal at the zero rate names it; an exempt one has no rate to name.
            sums << pair(vatLabel(doc, english, deal && deal->rate ? rate : QString()), tax.toString(), false);
        } else {
            sums << pair(both(english, "Данъчна основа", "Taxable amount") + QStringLiteral(" %1 %").arg(rate),
                         base.toString(), false);
            sums << pair(vatLabel(doc, english, rate), tax.toString(), false);
        }
        if (perEntry && e.rate.micros == 0) {
            if (const QString basis = vat.groupBasis(doc.extras.vatBasis, dealCode, zeroDeals); !basis.isEmpty())
                sums << pair(both(english, "Основание", "Legal basis") + QStringLiteral(": ") + basis, QString(),
                             false);
        } else if (dealBasis && (e.rate.micros == 0 || kindHas(doc.kind, &DocumentKind::selfCharged)))
            sums << pair(both(english, "Основание", "Legal basis") + QStringLiteral(": ") + deal->basis, QString(),
                         false);
    }
    return sums;
}

// The sums under the lines, the total due in bold.
QVariantList sumsOf(const VatService &vat, const Document &doc, const Layout &layout, const QList<VatEntry> &entries,
                    const QList<VatEntry> &issued)
{
    const bool english = layout.english;
    const bool foreign = layout.foreign;
    const Money vatAmount = doc.vatAmount.value_or(Money{});
    const QString totalLabel = both(english, "Сума за плащане", "Total due") + QStringLiteral(", ") + layout.currency;
    const Money totalDue = foreign ? doc.fxTotal() : doc.total();
    const auto basisLine = [&](const QString &basis) {
        return pair(both(english, "Основание", "Legal basis") + QStringLiteral(": ") + basis, QString(), false);
    };
    QVariantList sums;
    if (layout.detailed || layout.invoice) {
        // One amount in a foreign currency is not split over several entries: it is shown as a whole.
        if (layout.detailed || (!entries.isEmpty() && (!foreign || entries.size() == 1))) {
            sums = vatEntrySums(vat, doc, layout, entries, issued);
            if (!doc.extras.vatBasis.isEmpty() && !basisPerEntry(vat, doc, issued))
                sums << basisLine(doc.extras.vatBasis);
        } else {
            const std::optional<Decimal> rate = singleRate(doc, entries);
            sums << pair(both(english, "Данъчна основа", "Taxable amount")
                             + (rate ? QStringLiteral(" %1 %").arg(rate->toString()) : QString()),
                         (foreign ? doc.extras.fxBase : *doc.vatBase).toString(), false);
            sums << pair(vatLabel(doc, english, rate ? rate->toString() : QString()),
                         (foreign ? doc.extras.fxVat : vatAmount).toString(), false);
            // An invoice without VAT states why: the basis given with it, else its deal's.
            QString basis = doc.extras.vatBasis;
            if (basis.isEmpty() && vatAmount.cents == 0)
                basis = vat.zeroRateBasis(issued);
            if (!basis.isEmpty())
                sums << basisLine(basis);
        }
        sums << pair(totalLabel, totalDue.toString(), true);
    } else {
        sums << pair(QStringLiteral("Сума на статиите, EUR"), doc.linesTotal().toString(), true);
    }
    if (foreign) {
        sums << pair(both(english, "Курс", "Exchange rate")
                         + QStringLiteral(": 1 EUR = %1 %2").arg(doc.extras.fxRate.toString(), doc.extras.currency),
                     QString(), false);
        sums << pair(both(english, "Данъчна основа в евро", "Taxable amount in EUR"), doc.vatBase->toString(), false);
        sums << pair(both(english, "ДДС в евро", "VAT in EUR"), vatAmount.toString(), false);
    }
    return sums;
}

// Whether an entry line of a sales document books the cost of the goods sold: it has the stock account of the item
// it carries on one side (credited by the sale, debited by a reverse-entry storno or a credit note that takes the
// goods back). The cost stays in the preview but is left out of the copy handed to the customer.
bool isStockCost(const Database &database, const Document &doc, const EntryLine &line)
{
    if (!kindHas(doc.kind, &DocumentKind::isSale) || line.itemId <= 0)
        return false;
    const QString stock =
        database.scalar(QStringLiteral("SELECT account_code FROM stock_items WHERE id = ?"), {line.itemId}).toString();
    return !stock.isEmpty() && (stock == line.credit || stock == line.debit);
}

QVariantList entriesOf(const Database &database, const Document &doc, const QHash<QString, QString> &names)
{
    QVariantList entries;
    for (const EntryLine &l : doc.lines) {
        entries << QVariantMap{
            {QStringLiteral("debit"), l.debit + QLatin1Char(' ') + names.value(l.debit)},
            {QStringLiteral("credit"), l.credit + QLatin1Char(' ') + names.value(l.credit)},
            {QStringLiteral("amount"), l.amount.toString()},
            {QStringLiteral("stockCost"), isStockCost(database, doc, l)},
        };
    }
    return entries;
}

QString titleOf(const Document &doc, bool english)
{
    QString title = documentTitle(doc.typeCode).toUpper();
    if (english) {
        if (doc.typeCode == doctype::CreditNote)
            title += QStringLiteral(" / CREDIT NOTE");
        else if (doc.isStorno())
            title += QStringLiteral(" / REVERSAL");
        else if (doc.typeCode == doctype::DebitNote)
            title += QStringLiteral(" / DEBIT NOTE");
        else
            title += QStringLiteral(" / INVOICE");
    }
    return title;
}

QString tagOf(const Document &doc, const Layout &layout)
{
    if (!doc.posted)
        return both(layout.english, "ЧЕРНОВА", "DRAFT");
    if (layout.invoice)
        return both(layout.english, "ОРИГИНАЛ", "ORIGINAL");
    return QStringLiteral("ОСЧЕТОВОДЕН");
}

} // namespace

void inStatedCurrency(const Database &db, Document &doc)
{
    if (!doc.isStorno() || !doc.vatBase || doc.extras.inCurrency())
        return;
    if (const std::optional<Document> reversed = DocumentRepository(db).load(doc.stornoOf);
        reversed && reversed->extras.inCurrency()) {
        doc.extras.currency = reversed->extras.currency;
        doc.extras.fxRate = reversed->extras.fxRate;
        doc.extras.fxBase = -reversed->extras.fxBase;
        doc.extras.fxVat = -reversed->extras.fxVat;
    }
}

namespace {

QVariantMap buildPreview(const Database &database, const QString &user, qint64 id)
{
    const DocumentRepository repository(database);
    std::optional<Document> loaded = repository.load(id);
    if (!loaded)
        return {};
    // A credit note of the whole invoice states the goods it takes back, as a note of all its lines does, and so
    // does the storno of an invoice or a note, in the currency that one was issued in.
    if (loaded->isWholeCreditNote() || (loaded->isStorno() && loaded->vatBase))
        loaded->docLines = goodslines::of(database, *loaded);
    inStatedCurrency(database, *loaded);
    const Document &doc = *loaded;
    const QHash<QString, QString> names = ReferenceRepository(database).accountNames();
    const DocParties parties = repository.parties(id);
    const Layout layout = layoutOf(doc, parties);
    const VatService vat{database, user};
    const QList<VatEntry> entries = layout.invoice || layout.detailed ? vat.entries(doc.id) : QList<VatEntry>{};
    // Its VAT texts as issued: the deals and the basis it was issued with.
    const QList<VatEntry> issued = issuedEntries(vat, doc, layout, entries);
    loaded->extras.vatBasis = noteBasis(vat, doc, issued);

    return {
        {QStringLiteral("id"), doc.id},
        {QStringLiteral("title"), titleOf(doc, layout.english)},
        {QStringLiteral("tag"), tagOf(doc, layout)},
        {QStringLiteral("currency"), layout.currency},
        {QStringLiteral("english"), layout.english},
        {QStringLiteral("number"), doc.number.isEmpty() ? QStringLiteral("без номер") : QStringLiteral("№ ") + doc.number},
        {QStringLiteral("date"), dateText(doc.date)},
        {QStringLiteral("boxes"), boxesOf(doc, parties, layout)},
        {QStringLiteral("hasLines"), layout.invoice},
        {QStringLiteral("lines"), linesOf(doc, layout, entries, repository)},
        // An invoice entered as one amount is printed as one goods line.
        {QStringLiteral("detailed"), layout.detailed || layout.invoice},
        {QStringLiteral("sums"), sumsOf(vat, doc, layout, entries, issued)},
        {QStringLiteral("entries"), entriesOf(database, doc, names)},
        {QStringLiteral("foot"), layout.invoice
                                     ? invoiceFoot(doc, issuerOf(doc, parties.company), repository, layout.english)
                                     : QStringLiteral("Съставил: ") + issuerOf(doc, parties.company)},
    };
}

} // namespace

DocumentPrinting::DocumentPrinting(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

QString DocumentPrinting::rightToSee(qint64 id) const
{
    const QString kind = DocumentRepository(db_).kindOf(id);
    return kind.isEmpty() ? QString() : rights::forDocument(kind, rights::DocumentOp::View);
}

QString DocumentPrinting::refusal(qint64 id) const
{
    const QString right = rightToSee(id);
    return right.isEmpty() ? QString() : access::denied(db_, user_, right);
}

QVariantMap DocumentPrinting::preview(qint64 id) const
{
    try {
        const QString right = rightToSee(id);
        if (!right.isEmpty() && !access::can(db_, user_, right))
            return {};
        return buildPreview(db_, user_, id);
    } catch (const DbError &e) {
        qWarning("Preview failed: %s", e.message.toLocal8Bit().constData());
        return {};
    }
}

QString DocumentPrinting::safeFileName(QString name)
{
    return safetext::fileName(std::move(name));
}

QString DocumentPrinting::pdfFileName(qint64 id) const
{
    // Its type and number are the document's, shown only to who may see it.
    std::optional<Document> doc;
    try {
        if (refusal(id).isEmpty())
            doc = DocumentRepository(db_).load(id);
    } catch (const DbError &) {
    }
    if (!doc)
        return QStringLiteral("document.pdf");
    return safeFileName(QStringLiteral("%1 %2.pdf").arg(doc->typeCode, doc->number.isEmpty() ? QStringLiteral("чернова")
                                                                                              : doc->number));
}

QString DocumentPrinting::pageHtml(const QVariantMap &pv, int logoHeight)
{
    const bool english = pv.value(QStringLiteral("english")).toBool();
    const bool detailed = pv.value(QStringLiteral("detailed")).toBool();
    const bool hasLines = pv.value(QStringLiteral("hasLines")).toBool();
    const QString currency = pv.value(QStringLiteral("currency")).toString();
    const auto heading = [english](const char *bulgarian, const char *englishLabel, const char *joint) {
        const QString bg = QString::fromUtf8(bulgarian);
        return english ? bg + QString::fromUtf8(joint) + QString::fromUtf8(englishLabel) : bg;
    };
    const auto field = [](const QVariant &map, const char *key) { return esc(map.toMap().value(QLatin1String(key))); };
    // A title in two languages breaks, when it must, between them: "CREDIT NOTE" stays on one line.
    const auto twoLanguages = [english](const QVariant &value) {
        QString text = esc(value);
        if (english) {
            text.replace(QLatin1Char(' '), QChar(0x00A0));
            text.replace(QStringLiteral("\u00A0/\u00A0"), QStringLiteral(" / "));
        }
        return text;
    };

    const QString logo = logoHeight > 0
                             ? QStringLiteral("<img src=\"tuvel-logo\" height=\"%1\"/><br/><br/>").arg(qMin(logoHeight, 56))
                             : QString();
    QString html = QStringLiteral(
                       "<html><body style=\"font-family:'Golos Text'; font-size:10pt; color:#18241f\">%5"
                       "<table width=\"100%\"><tr><td><span style=\"font-size:18pt; font-weight:700\">%1</span><br/>"
                       "<span style=\"font-family:'JetBrains Mono'; color:#5d6b64\">%2 · %3</span></td>"
                       "<td align=\"right\" style=\"color:#1d5c45; font-weight:600\">%4</td></tr></table><br/>")
                       .arg(twoLanguages(pv.value(QStringLiteral("title"))), esc(pv.value(QStringLiteral("number"))),
                            esc(pv.value(QStringLiteral("date"))), twoLanguages(pv.value(QStringLiteral("tag"))), logo);
    html += QStringLiteral("<table width=\"100%\" cellspacing=\"6\"><tr>");
    for (const QVariant &b : pv.value(QStringLiteral("boxes")).toList())
        html += QStringLiteral("<td width=\"50%\" style=\"border:1px solid #e3e9e5; padding:8px\">"
                               "<span style=\"font-size:8pt; color:#66736c; font-weight:600\">%1</span><br/><b>%2</b><br/>"
                               "<span style=\"color:#5d6b64\">%3<br/>%4</span></td>")
                    .arg(field(b, "label"), field(b, "name"), field(b, "l1"), field(b, "l2"));
    html += QStringLiteral("</tr></table><br/>");
    const QVariantList lines = pv.value(QStringLiteral("lines")).toList();
    if (detailed) {
        // The columns' widths are fixed: the headings of two languages do not take the description's room.
        html += QStringLiteral("<table width=\"100%\" cellpadding=\"5\" style=\"border:1px solid #e3e9e5\">"
                               "<thead><tr style=\"background:#f4f7f5; color:#5d6b64; font-size:8pt\">"
                               "<td width=\"5%\">№</td><td width=\"32%\">%1</td><td align=\"right\" width=\"8%\">%2</td>"
                               "<td width=\"8%\">%3</td><td align=\"right\" width=\"12%\">%4</td>"
                               "<td align=\"right\" width=\"11%\">%5</td><td align=\"right\" width=\"7%\">%6</td>"
                               "<td align=\"right\" width=\"17%\">%7, %8</td></tr></thead>")
                    .arg(heading("СТОКА / УСЛУГА", "DESCRIPTION", "<br/>"), heading("К-ВО", "QTY", "<br/>"),
                         heading("МЯРКА", "UNIT", "<br/>"), heading("ЕД. ЦЕНА", "UNIT PRICE", "<br/>"),
                         heading("ОТСТЪПКА", "DISCOUNT", "<br/>"), heading("ДДС", "VAT", "<br/>"),
                         heading("ДАНЪЧНА ОСНОВА", "AMOUNT", "<br/>"), currency);
        for (const QVariant &l : lines)
            html += QStringLiteral("<tr><td>%1</td><td>%2</td><td align=\"right\">%3</td><td>%4</td>"
                                   "<td align=\"right\">%5</td><td align=\"right\">%6</td><td align=\"right\">%7</td>"
                                   "<td align=\"right\">%8</td></tr>")
                        .arg(l.toMap().value(QStringLiteral("no")).toString(), field(l, "label"), field(l, "qty"),
                             field(l, "unit"), field(l, "price"), field(l, "discount"), field(l, "rate"),
                             field(l, "value"));
        html += QStringLiteral("</table><br/>");
    } else if (hasLines) {
        html += QStringLiteral("<table width=\"100%\" cellpadding=\"6\" style=\"border:1px solid #e3e9e5\">"
                               "<thead><tr style=\"background:#f4f7f5; color:#5d6b64; font-size:8pt\"><td>%1</td>"
                               "<td align=\"right\">%2, %3</td></tr></thead>")
                    .arg(heading("ОПИСАНИЕ НА ДОСТАВКАТА", "DESCRIPTION", " / "),
                         heading("ДАНЪЧНА ОСНОВА", "AMOUNT", " / "), currency);
        for (const QVariant &l : lines)
            html += QStringLiteral("<tr><td>%1</td><td align=\"right\">%2</td></tr>")
                        .arg(field(l, "label"), field(l, "value"));
        html += QStringLiteral("</table><br/>");
    }
    QString sums = QStringLiteral("<table align=\"right\" width=\"45%\" cellpadding=\"3\">");
    for (const QVariant &s : pv.value(QStringLiteral("sums")).toList())
        sums += QStringLiteral("<tr%3><td>%1</td><td align=\"right\">%2</td></tr>")
                    .arg(field(s, "label"), field(s, "value"),
                         s.toMap().value(QStringLiteral("strong")).toBool()
                             ? QStringLiteral(" style=\"font-weight:700; color:#1d5c45\"")
                             : QString());
    sums += QStringLiteral("</table><br clear=\"all\"/><br/>");
    const QString foot =
        QStringLiteral("<hr/><p style=\"color:#5d6b64\">%1</p>").arg(esc(pv.value(QStringLiteral("foot"))));
    // What one table row holds is never divided between two pages.
    const auto together = [](const QString &inner) {
        return QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td>%1</td></tr></table>")
            .arg(inner);
    };
    QVariantList entries;
    if (!english) {
        for (const QVariant &e : pv.value(QStringLiteral("entries")).toList()) {
            if (!e.toMap().value(QStringLiteral("stockCost")).toBool())
                entries << e;
        }
    }
    QString entryRows;
    for (const QVariant &e : entries)
        entryRows += QStringLiteral("<tr><td><b style=\"color:#1d5c45\">Дт</b> %1</td><td><b style=\"color:#1d5c45\">Кт</b> %2</td>"
                                    "<td align=\"right\"><b>%3</b></td></tr>")
                         .arg(field(e, "debit"), field(e, "credit"), field(e, "amount"));
    const QString entrySection =
        entries.isEmpty() ? QString()
                          : QStringLiteral("<p style=\"font-size:8pt; color:#66736c; font-weight:600\">СЧЕТОВОДНА СТАТИЯ</p>"
                                           "<table width=\"100%\" cellpadding=\"4\">%1</table>")
                                .arg(entryRows);
    // An invoice's requisites stay with its sums, the accounting entry after them; a plain document ends with
    // who drew it up.
    if (hasLines)
        html += together(sums + foot) + entrySection;
    else
        html += together(sums) + entrySection + foot;
    return html + QStringLiteral("</body></html>");
}

std::function<bool(QPdfWriter &)> DocumentPrinting::documentPainting(qint64 id) const
{
    const QVariantMap pv = preview(id);
    if (pv.isEmpty())
        return {};
    const QImage logo = companyLogo();
    return painting(pv.value(QStringLiteral("title")).toString() + QLatin1Char(' ')
                        + pv.value(QStringLiteral("number")).toString(),
                    pageHtml(pv, logo.isNull() ? 0 : logo.height()), logo, pv.value(QStringLiteral("number")).toString());
}

bool DocumentPrinting::writePdf(qint64 id, const QString &path) const
{
    // Whole or not at all: an earlier file of that name keeps its bytes when the writing fails.
    const std::function<bool(QPdfWriter &)> paint = documentPainting(id);
    return paint && writeWholePdf(path, paint);
}

QImage DocumentPrinting::companyLogo() const
{
    try {
        const CompanyLogo stored = LogoService(db_, user_).logo();
        if (!stored.data.isEmpty())
            return QImage::fromData(stored.data);
    } catch (const DbError &) {
        // An unreadable logo is left out like a missing one.
    }
    return {};
}

std::function<bool(QPdfWriter &)> DocumentPrinting::painting(const QString &title, const QString &html,
                                                             const QImage &logo, const QString &pageMark)
{
    return [=](QPdfWriter &writer) {
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18),
                                         QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0)));
        writer.setResolution(300);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Orvexa"));

        QTextDocument document;
        document.documentLayout()->setPaintDevice(&writer);
        if (!logo.isNull())
            document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("tuvel-logo")), logo);
        document.setDefaultFont(printFont());
        document.setHtml(html);
        return printPages(document, writer, pageMark);
    };
}

QByteArray DocumentPrinting::pdfBytes(qint64 id) const
{
    // Painted in memory: no file or folder of it is left anywhere when the run is killed meanwhile.
    const std::function<bool(QPdfWriter &)> paint = documentPainting(id);
    return paint ? wholePdf(paint) : QByteArray();
}

} // namespace tuvel::views
