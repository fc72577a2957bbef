// E-invoice export: a posted sales invoice, debit or credit note filled into a UBL record, checked and written.

#include "einvoice.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "core/referencerepository.h"
#include "core/taxsets.h"
#include "core/wholefile.h"
#include "services/cashvat.h"
#include "services/goodslines.h"
#include "services/mail.h"
#include "services/saft.h"
#include "services/vat.h"
#include "support.h"

#include <QDir>
#include <QFileInfo>

namespace tuvel {

namespace {

// The lines to export and whether their signs are turned.
struct ExportLines {
    QList<DocLine> lines;
    bool negate = false;
};

QString reasonLabel(const QString &category)
{
    if (category == QLatin1String("AE"))
        return QStringLiteral("Reverse charge");
    if (category == QLatin1String("K"))
        return QStringLiteral("Intra-community supply");
    if (category == QLatin1String("G"))
        return QStringLiteral("Export outside the EU");
    return QStringLiteral("Exempt from VAT");
}

// The parties as the document was issued to them (older documents: as they are now).
void fillParties(const DocParties &parties, UblInvoice &inv)
{
    UblParty &s = inv.seller;
    s.name = parties.company.name;
    s.vatId = vatId(parties.company.vatNumber, QStringLiteral("BG"));
    s.companyId = parties.company.eik;
    s.street = parties.company.address;
    s.country = QStringLiteral("BG");
    s.endpoint = s.vatId;
    s.endpointScheme = s.vatId.isEmpty() ? QString() : ublVatScheme(QStringLiteral("BG"));

    const DocParty &partner = parties.partner;
    const QString country = partner.country.isEmpty() ? QStringLiteral("BG") : partner.country.toUpper();
    UblParty &b = inv.buyer;
    b.name = partner.name;
    b.vatId = vatId(partner.vatNumber, country);
    b.companyId = partner.eik;
    b.street = partner.address;
    b.city = partner.city;
    b.country = country;
    b.endpoint = b.vatId;
    b.email = partner.email.trimmed();
    if (!b.vatId.isEmpty()) {
        QString prefix = b.vatId.left(2);
        if (prefix == QLatin1String("EL"))
            prefix = QStringLiteral("GR");
        b.endpointScheme = ublVatScheme(prefix);
    }
    // A buyer without a VAT number of a listed scheme is reached at its (first) e-mail address, a scheme of EN 16931's
    // list that Peppol's lacks: such a file declares EN 16931 alone.
    if (b.endpointScheme.isEmpty()) {
        const QStringList addresses = mailAddresses(b.email);
        if (!addresses.isEmpty()) {
            b.endpoint = addresses.constFirst();
            b.endpointScheme = UblEmailScheme;
        }
    }
    const auto inPeppol = [](const UblParty &p) {
        return p.endpointScheme.isEmpty() || ublPeppolScheme(p.endpointScheme);
    };
    inv.peppol = inPeppol(s) && inPeppol(b);
}

// The account is the one the document was issued with (older documents: the company's now).
void fillPayment(const Document &doc, const DocParty &company, UblInvoice &inv)
{
    const QString method = doc.extras.paymentMethod;
    inv.paymentMeansCode = method == QStringLiteral("в брой")        ? QStringLiteral("10")
                           : method == QStringLiteral("с карта")     ? QStringLiteral("48")
                           : method == QStringLiteral("с прихващане") ? QStringLiteral("97")
                                                                      : QStringLiteral("30");
    if (inv.paymentMeansCode == QLatin1String("30")) {
        inv.payeeIban = QString(company.iban).remove(QLatin1Char(' '));
        inv.paymentId = doc.number;
    }
    if (!inv.dueDate.isValid())
        inv.paymentTerms = method.isEmpty() ? QStringLiteral("по банков път") : method;
}

// The document's own lines, those a credit note of the whole invoice takes back, or one line made from the header.
ExportLines exportLines(const Database &db, const Document &doc, qint64 referenceId)
{
    ExportLines out;
    out.negate = doc.typeCode == doctype::CreditNote;
    out.lines = goodslines::of(db, doc);
    if (!out.lines.isEmpty())
        return out;
    DocLine l;
    l.description = doc.basis.isEmpty() ? QStringLiteral("Доставка") : doc.basis;
    l.quantity = Decimal{out.negate ? -1'000'000 : 1'000'000};
    const Money base = doc.extras.inCurrency() ? doc.extras.fxBase : doc.vatBase.value_or(Money{});
    l.price = Decimal{(base.cents < 0 ? -base.cents : base.cents) * 10'000};
    l.base = doc.vatBase.value_or(Money{});
    l.vat = doc.vatAmount.value_or(Money{});
    l.fxBase = doc.extras.fxBase;
    l.fxVat = doc.extras.fxVat;
    l.vatRate = doc.vatRate.value_or(Decimal{});
    const VatService vat{db, {}};
    const qint64 entriesOf = out.negate && doc.isWholeCreditNote() && referenceId > 0 ? referenceId : doc.id;
    const QList<VatEntry> entries = vat.entries(entriesOf);
    l.dealCode = entries.isEmpty() ? QString() : entries.first().dealCode;
    // A deal of one rate gives it; a deal without one charges no tax, save OSS, which charges the rate of the member
    // state of consumption that the document keeps.
    if (const auto deal = vat.deal(l.dealCode); deal && deal->side == dealside::Sale)
        l.vatRate = deal->rate ? *deal->rate : l.vat.cents != 0 ? l.vatRate : Decimal{};
    out.lines = {l};
    return out;
}

// The lines into the record; the units the list of units has no code for. A zero-rated group carries no
// exemption reason, so the basis of the zero rate its deals apply goes into the document's one note.
QStringList fillLines(const Database &db, const Document &doc, const ExportLines &src, bool english, UblInvoice &inv)
{
    QStringList problems;
    const VatService vat{db, {}};
    const SaftService units(db, {});
    const bool fx = doc.extras.inCurrency();
    QList<QStringList> groupDeals; // the deals of each VAT group's lines
    QStringList zeroDeals;         // the deals of the lines at 0 %
    int no = 0;
    for (const DocLine &d : src.lines) {
        const auto deal = vat.deal(d.dealCode);
        const QString vies = deal ? deal->vies : QString();
        Money base = fx ? d.fxBase : d.base;
        Money tax = fx ? d.fxVat : d.vat;
        Decimal quantity = d.quantity;
        if (src.negate) {
            base = -base;
            tax = -tax;
            quantity = Decimal{-quantity.micros};
        }
        UblLine l;
        l.id = QString::number(++no);
        l.name = d.description.simplified();
        if (l.name.isEmpty())
            l.name = QStringLiteral("Доставка");
        if (d.itemId > 0)
            l.sellerItemId =
                db.scalar(QStringLiteral("SELECT code FROM stock_items WHERE id = ?"), {d.itemId}).toString();
        l.quantity = quantity;
        // The unit's code from the one table of units the SAF-T file reads too; "C62" (one) for a line without a
        // unit. A unit the table cannot read is named, not sent as something else.
        if (const QString code = units.unitOf(d.unit); !code.isEmpty()) {
            l.unitCode = code;
        } else if (const QString unit = d.unit.simplified(); !unit.isEmpty()) {
            const QString problem = QStringLiteral("Мерната единица „%1“ няма код в номенклатурата. Задайте кода ѝ от "
                                                  "проверката на файла SAF-T за месеца на документа.")
                                       .arg(unit);
            if (!problems.contains(problem))
                problems << problem;
        }
        l.price = d.price;
        l.discountPercent = d.discount;
        l.amount = base;
        l.allowance = Money{mulDivRound(quantity.micros, d.price.micros, 10'000'000'000)} - base;
        l.vatCategory = EInvoiceService::vatCategory(d.dealCode, vies, d.vatRate, inv.buyer.country);
        l.vatPercent = d.vatRate;
        inv.lines.append(l);
        inv.lineTotal += base;

        qsizetype at = 0;
        while (at < inv.vatGroups.size()
               && !(inv.vatGroups[at].category == l.vatCategory && inv.vatGroups[at].percent == l.vatPercent))
            ++at;
        if (at == inv.vatGroups.size()) {
            UblVatGroup g;
            g.category = l.vatCategory;
            g.percent = l.vatPercent;
            inv.vatGroups.append(g);
            groupDeals.append(QStringList());
        }
        if (!groupDeals[at].contains(d.dealCode))
            groupDeals[at] << d.dealCode;
        if (d.vatRate.micros == 0 && !zeroDeals.contains(d.dealCode))
            zeroDeals << d.dealCode;
        inv.vatGroups[at].taxable += base;
        inv.vatGroups[at].tax += tax;
        inv.taxTotal += tax;
    }
    // Each group without VAT states the basis of its own deals (the document's where the user gave one for all).
    QStringList zeroBases;
    for (qsizetype at = 0; at < inv.vatGroups.size(); ++at) {
        UblVatGroup &g = inv.vatGroups[at];
        if (g.category == QLatin1String("S"))
            continue;
        const bool zeroRated = g.category == QLatin1String("Z");
        QStringList bases;
        for (const QString &code : std::as_const(groupDeals[at])) {
            const QString basis = vat.groupBasis(doc.extras.vatBasis, code, zeroDeals);
            if (!basis.isEmpty() && !bases.contains(basis) && !(zeroRated && zeroBases.contains(basis)))
                bases << basis;
        }
        if (zeroRated) {
            zeroBases << bases;
            continue;
        }
        g.exemptionReason = reasonLabel(g.category);
        if (!bases.isEmpty())
            g.exemptionReason += QStringLiteral(" · ") + bases.join(QStringLiteral("; "));
    }
    if (!zeroBases.isEmpty()) {
        const QString label = english ? QStringLiteral("Основание за нулева ставка / Legal basis for the zero rate")
                                      : QStringLiteral("Основание за нулева ставка");
        const QString basis = label + QStringLiteral(": ") + zeroBases.join(QStringLiteral("; "));
        inv.note = inv.note.isEmpty() ? basis : inv.note + QStringLiteral(" · ") + basis;
    }
    return problems;
}

// Kind, header and references of the document.
void fillHeader(const Database &db, const Document &doc, bool english, std::optional<Document> &reference,
                qint64 &referenceId, UblInvoice &inv)
{
    if (doc.typeCode == doctype::CreditNote) {
        inv.creditNote = true;
        inv.typeCode = QStringLiteral("381");
    } else {
        inv.typeCode = doc.typeCode == doctype::DebitNote ? QStringLiteral("383") : QStringLiteral("380");
    }
    inv.number = doc.number;
    inv.issueDate = doc.date;
    inv.dueDate = doc.dueDate;
    inv.taxPointDate = doc.extras.taxEventDate;
    // One note, as Peppol allows: a note states its reason beside its basis.
    inv.note = doc.extras.noteReason.isEmpty()
        ? doc.basis
        : QStringLiteral("%1. Основание за известието: %2").arg(doc.basis, doc.extras.noteReason);
    inv.currency = doc.extras.inCurrency() ? doc.extras.currency : QStringLiteral("EUR");
    referenceId = doc.noteOf();
    if (referenceId >= 1) {
        reference = DocumentRepository(db).load(referenceId);
        if (reference) {
            inv.billingReference = reference->number;
            inv.billingReferenceDate = reference->date;
        }
    }
    // Issued under cash VAT, in the language it was issued in.
    if (issuedUnderCashVat(DocumentRepository(db), doc)) {
        const QString mention = cashAccountingMention(english);
        inv.note = inv.note.isEmpty() ? mention : inv.note + QStringLiteral(" · ") + mention;
    }
    QSqlQuery order = db.exec(QStringLiteral("SELECT t.number FROM trade_invoices i JOIN trade_docs t ON t.id = "
                                             "i.trade_doc_id WHERE i.document_id = ? AND t.kind = ? "
                                             "ORDER BY t.id LIMIT 1"),
                              {doc.id, tradekind::SalesOrder});
    if (order.next())
        inv.orderReference = order.value(0).toString();
}

} // namespace

QString vatId(const QString &number, const QString &country)
{
    const QString text = number.simplified().remove(QLatin1Char(' ')).toUpper();
    if (text.isEmpty())
        return {};
    if (text.size() > 2 && text.at(0).isLetter() && text.at(1).isLetter())
        return text;
    return country.toUpper() + text;
}

EInvoiceService::EInvoiceService(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

QString EInvoiceService::vatCategory(const QString &dealCode, const QString &viesKind, Decimal rate,
                                     const QString &country)
{
    const QString c = country.toUpper();
    const bool otherEu = VatService::isEuCountry(c) && c != QLatin1String("BG");
    if (rate > Decimal{})
        return QStringLiteral("S");
    if (dealCode == vatdeal::IntraSupply || viesKind == vieskind::Goods)
        return QStringLiteral("K");
    if (dealCode == vatdeal::ServiceAbroad || dealCode == vatdeal::Triangular)
        return QStringLiteral("AE");
    if (viesKind == vieskind::Services || viesKind == vieskind::Triangular)
        return QStringLiteral("AE");
    if (dealCode == vatdeal::Exempt)
        return QStringLiteral("E");
    if (dealCode == QStringLiteral("Д69"))
        return otherEu ? QStringLiteral("AE") : QStringLiteral("G");
    if (dealCode == vatdeal::Export)
        return otherEu || c == QLatin1String("BG") ? QStringLiteral("Z") : QStringLiteral("G");
    return QStringLiteral("Z");
}

QString EInvoiceService::documentRefusal(const Document &doc) const
{
    if (!kindHas(doc.kind, &DocumentKind::isSale) || !doc.vatBase)
        return QStringLiteral("Електронна фактура се прави от издадена фактура, дебитно или кредитно известие.");
    // The storno has already taken the document back in the books: a new invoice, debit or credit note issued
    // towards the recipient would book it a second time, or is refused to a stornoed invoice.
    if (doc.isStorno())
        return QStringLiteral("Сторното не се изпраща като електронна фактура: то носи номера на документа, който "
                              "отменя, и вече го отменя в книгите. Уведомете получателя за отмяната с отпечатаното "
                              "сторно.");
    // What a standing storno cancelled is no longer issued; an invoice credited whole, and its note, still are.
    if (!doc.hasStorno || DocumentRepository(db_).reversalType(doc.id) != doctype::Storno)
        return {};
    if (doc.typeCode == doctype::CreditNote || doc.typeCode == doctype::DebitNote)
        return QStringLiteral("Известието е сторнирано: не се изпраща като електронна фактура, сторното вече го "
                              "отменя в книгите. Уведомете получателя за отмяната с отпечатаното сторно.");
    return QStringLiteral("Фактурата е сторнирана: не се изпраща като електронна фактура, сторното вече я отменя "
                          "в книгите. Уведомете получателя за отмяната с отпечатаното сторно.");
}

EInvoiceBuild EInvoiceService::build(qint64 documentId) const
{
    EInvoiceBuild out;
    const std::optional<Document> doc = DocumentRepository(db_).load(documentId);
    if (!doc) {
        out.problems << documentRefusal(Document{});
        return out;
    }
    if (const QString refusal = documentRefusal(*doc); !refusal.isEmpty()) {
        out.problems << refusal;
        return out;
    }
    if (!doc->posted) {
        out.problems << QStringLiteral("Документът е чернова: електронна фактура се прави от осчетоводен документ с номер.");
        return out;
    }
    if (doc->partnerId < 1 || !ReferenceRepository(db_).partner(doc->partnerId)) {
        out.problems << QStringLiteral("Документът няма контрагент.");
        return out;
    }
    const DocParties parties = DocumentRepository(db_).parties(documentId);
    UblInvoice &inv = out.invoice;
    std::optional<Document> reference;
    qint64 referenceId = 0;
    const bool english = parties.language == doclanguage::English;
    fillHeader(db_, *doc, english, reference, referenceId, inv);
    inv.buyerReference = !parties.partner.eik.isEmpty()         ? parties.partner.eik
                         : !parties.partner.vatNumber.isEmpty() ? parties.partner.vatNumber
                                                                : QStringLiteral("NA");
    fillParties(parties, inv);
    fillPayment(*doc, parties.company, inv);
    const QStringList units = fillLines(db_, *doc, exportLines(db_, *doc, referenceId), english, inv);
    inv.taxExclusive = inv.lineTotal;
    inv.taxInclusive = inv.payable = inv.lineTotal + inv.taxTotal;
    if (doc->extras.inCurrency()) {
        inv.taxCurrency = QStringLiteral("EUR");
        const Money vat = doc->vatAmount.value_or(Money{});
        inv.taxCurrencyAmount = inv.creditNote ? -vat : vat;
    }
    for (const UblVatGroup &g : std::as_const(inv.vatGroups)) {
        if (g.category == QLatin1String("K")) {
            inv.deliveryDate = doc->extras.taxEventDate.isValid() ? doc->extras.taxEventDate : doc->date;
            inv.deliveryCountry = inv.buyer.country;
        }
    }
    out.problems = units + ublProblems(inv);
    return out;
}

QByteArray EInvoiceService::xml(qint64 documentId, QString *problems) const
{
    const EInvoiceBuild b = build(documentId);
    if (!b.problems.isEmpty()) {
        if (problems)
            *problems = b.problems.join(QLatin1Char(' '));
        return {};
    }
    return writeUbl(b.invoice);
}

QString EInvoiceService::fileName(qint64 documentId) const
{
    const QString number =
        db_.scalar(QStringLiteral("SELECT COALESCE(number, '') FROM documents WHERE id = ?"), {documentId}).toString();
    return number.isEmpty() ? QStringLiteral("faktura.xml") : number + QStringLiteral(".xml");
}

OpResult EInvoiceService::exportTo(qint64 documentId, const QString &path) const
{
    try {
        const QString denial = access::denied(db_, user_, rights::SalesView);
        if (!denial.isEmpty())
            return fail(denial);
        QString problems;
        const QByteArray bytes = xml(documentId, &problems);
        if (bytes.isEmpty())
            return fail(problems);
        // The file takes its name with its record, and an earlier file of that name stays when either fails.
        RecordedFiles file(db_);
        // The file named with the reason; the company file's own refusal as it is.
        if (!file.write(path, bytes))
            return fail(file.namingFailed() ? file.failure()
                                            : QStringLiteral("Файлът не може да бъде записан: „%1“ (%2).")
                                                  .arg(QDir::toNativeSeparators(path), file.reason()));
        return transactPlacing(db_, file, [&] {
            writeAudit(db_, user_, QStringLiteral("Записана електронна фактура (UBL) %1").arg(fileName(documentId)),
                       QStringLiteral("document"), documentId);
            return OpResult{documentId, {}};
        });
    } catch (const DbError &e) {
        return fail(e.message);
    } catch (const std::overflow_error &) {
        return fail(QStringLiteral("Сумите на документа са извън допустимия обхват."));
    }
}

} // namespace tuvel
