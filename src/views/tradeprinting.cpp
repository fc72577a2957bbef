// The printable page of a quote, proforma or order: not a tax document, so no preview map, only its HTML and PDF.

#include "views/documentprinting.h"

#include "core/access.h"
#include "core/database.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/referencerepository.h"
#include "core/wholefile.h"
#include "services/company.h"
#include "services/trade.h"

namespace tuvel::views {

namespace {

// Free text such as partner names, descriptions and notes passes through here on its way into the
// page, so that "A & B <C>" prints as typed instead of being read as markup.
QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// The name is the one kept in the document, while the identifiers and the place come from the
// partner's record as it stands now. If that record isn't found, the name stands above two empty
// lines.
QString partnerBlock(const Database &db, const TradeDoc &doc)
{
    QStringList ids;
    QString place;
    if (const std::optional<Partner> p = ReferenceRepository(db).partner(doc.partnerId)) {
        if (!p->eik.isEmpty())
            ids << QStringLiteral("ЕИК ") + p->eik;
        if (!p->vatNumber.isEmpty())
            ids << QStringLiteral("ИН по ДДС ") + p->vatNumber;
        place = p->city + (p->address.isEmpty() ? QString() : QStringLiteral(", ") + p->address);
    }
    // The three texts go in with one arg() call, which replaces all markers in a single pass.
    // Chained calls would also replace a "%2" that happens to stand inside a partner name.
    return QStringLiteral("<b>%1</b><br/><span style=\"color:#5d6b64\">%2<br/>%3</span>")
        .arg(esc(doc.partnerName), esc(ids.join(QStringLiteral(" · "))), esc(place));
}

// Builds the table of lines and, under it, the totals. The totals are the document's own base and
// VAT and aren't added up from the lines here.
QString linesHtml(const TradeDoc &doc)
{
    QString html = QStringLiteral(
        "<table width=\"100%\" cellpadding=\"5\" style=\"border:1px solid #e3e9e5\"><tr style=\"background:#f4f7f5; "
        "color:#5d6b64; font-size:8pt\"><td>№</td><td>СТОКА / УСЛУГА</td><td align=\"right\">К-ВО</td><td>МЯРКА</td>"
        "<td align=\"right\">ЕД. ЦЕНА</td><td align=\"right\">ОТСТЪПКА</td><td align=\"right\">ДДС</td>"
        "<td align=\"right\">СТОЙНОСТ БЕЗ ДДС, EUR</td></tr>");
    int n = 0;
    for (const DocLine &l : doc.lines) {
        // arg(++n) takes the lowest marker, %1, so the seven texts after it fall on %2 to %8 in
        // their order. A new column has to keep the markers and the arguments in step. A zero
        // discount leaves its cell empty.
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td align=\"right\">%3</td><td>%4</td><td align=\"right\">%5</td>"
                               "<td align=\"right\">%6</td><td align=\"right\">%7 %</td><td align=\"right\">%8</td></tr>")
                    .arg(++n)
                    .arg(esc(l.description), esc(l.quantity.toString()), esc(l.unit), esc(priceText(l.price)),
                         l.discount.micros == 0 ? QString() : esc(l.discount.toString() + QStringLiteral(" %")),
                         esc(l.vatRate.toString()), esc(l.base.toString()));
    }
    // The last figure is computed here: a base of 100.00 and VAT of 20.00 print 120.00.
    html += QStringLiteral("</table><br/><table align=\"right\" width=\"45%\" cellpadding=\"3\"><tr><td>Без ДДС</td>"
                           "<td align=\"right\">%1</td></tr><tr><td>ДДС</td><td align=\"right\">%2</td></tr>"
                           "<tr style=\"font-weight:700; color:#1d5c45\"><td>Общо, EUR</td><td align=\"right\">%3</td></tr>"
                           "</table><br clear=\"all\"/><hr/>")
                .arg(esc(doc.base.toString()), esc(doc.vat.toString()), esc((doc.base + doc.vat).toString()));
    return html;
}

// Joins plain text and leaves the escaping to tradePage(), which escapes the whole line once.
// Escaping a part here as well would print "&amp;" for "&".
QString footText(const TradeDoc &doc, const CompanyInfo &company)
{
    QStringList parts;
    // One date field has three readings: the last day of a quote, the day a proforma is to be paid
    // by, and the delivery term of either kind of order. Without a valid date the part is left
    // out.
    if (doc.validUntil.isValid()) {
        const QString day = dateText(doc.validUntil);
        if (doc.kind == tradekind::Quote)
            parts << QStringLiteral("Офертата е валидна до %1").arg(day);
        else if (doc.kind == tradekind::Proforma)
            parts << QStringLiteral("Плащане до %1").arg(day);
        else
            parts << QStringLiteral("Срок за доставка: %1").arg(day);
    }
    if (doc.kind == tradekind::Proforma && !company.iban.isEmpty())
        parts << QStringLiteral("Плащане по сметка IBAN ") + company.iban;
    if (!doc.note.isEmpty())
        parts << doc.note;
    // This part is added in any case, so the foot line isn't empty even for a document without
    // date and note. The company's representative stands in when the document names no author.
    parts << QStringLiteral("Съставил: ") + (doc.createdBy.isEmpty() ? company.representative : doc.createdBy);
    return parts.join(QStringLiteral(" · "));
}

// The HTML refers to the logo by the name "tuvel-logo" and doesn't contain the picture, so whoever
// paints the page has to supply it. A logoHeight of 0 leaves the image tag out.
QString tradePage(const Database &db, const TradeDoc &doc, int logoHeight)
{
    const CompanyInfo company = CompanyService(db).info();
    const QString companyBlock =
        QStringLiteral("<b>%1</b><br/><span style=\"color:#5d6b64\">ЕИК %2 · ИН по ДДС %3<br/>%4</span>")
            .arg(esc(company.name), esc(company.eik), esc(company.vatNumber), esc(company.address));
    // The height is capped, not stretched: a logo 120 high is shown at 56, one 40 high stays at
    // 40.
    const QString logo =
        logoHeight > 0 ? QStringLiteral("<img src=\"tuvel-logo\" height=\"%1\"/><br/><br/>").arg(qMin(logoHeight, 56))
                       : QString();
    // The company's block stays on the left for every kind. On a purchase order the company is the
    // one ordering and the partner the supplier, so the two headings change instead of the blocks.
    const bool purchase = doc.kind == tradekind::PurchaseOrder;
    // Markers are filled by number, not by place: %4, the logo, comes first in the text although
    // it is the last argument.
    QString html =
        QStringLiteral("<html><body style=\"font-family:'Golos Text'; font-size:10pt; color:#18241f\">%4<table "
                       "width=\"100%\"><tr><td><span style=\"font-size:18pt; font-weight:700\">%1</span><br/><span "
                       "style=\"font-family:'JetBrains Mono'; color:#5d6b64\">№ %2 · %3</span></td><td align=\"right\" "
                       "style=\"color:#8a5d0c; font-weight:600\">НЕ Е ДАНЪЧЕН ДОКУМЕНТ</td></tr></table><br/>")
            .arg(esc(TradeService::kindName(doc.kind).toUpper()), QString::number(doc.number),
                 dateText(doc.docDate), logo);
    // Both blocks are finished HTML with their texts already escaped, so they go in as they are.
    html += QStringLiteral("<table width=\"100%\" cellspacing=\"6\"><tr><td width=\"50%\" style=\"border:1px solid "
                           "#e3e9e5; padding:8px\"><span style=\"font-size:8pt; color:#66736c; font-weight:600\">%1"
                           "</span><br/>%2</td><td width=\"50%\" style=\"border:1px solid #e3e9e5; padding:8px\"><span "
                           "style=\"font-size:8pt; color:#66736c; font-weight:600\">%3</span><br/>%4</td></tr></table><br/>")
                .arg(purchase ? QStringLiteral("ВЪЗЛОЖИТЕЛ") : QStringLiteral("ДОСТАВЧИК"), companyBlock,
                     purchase ? QStringLiteral("ДОСТАВЧИК") : QStringLiteral("ПОЛУЧАТЕЛ"), partnerBlock(db, doc));
    html += linesHtml(doc);
    html += QStringLiteral("<p style=\"color:#5d6b64\">%1</p></body></html>").arg(esc(footText(doc, company)));
    return html;
}

} // namespace

// A purchase order needs the right to view purchases, the other kinds the right to view sales. The
// result is empty when the document doesn't load, which callers have to tell apart from a right.
QString DocumentPrinting::rightToSeeTrade(qint64 tradeId) const
{
    const std::optional<TradeDoc> doc = TradeService(db_, user_).load(tradeId);
    if (!doc)
        return {};
    return doc->kind == tradekind::PurchaseOrder ? QLatin1String(rights::BuyView) : QLatin1String(rights::SalesView);
}

// An empty answer means no refusal, and it is also what a document that doesn't load gives, so it
// doesn't prove that the document exists.
QString DocumentPrinting::tradeRefusal(qint64 tradeId) const
{
    const QString right = rightToSeeTrade(tradeId);
    return right.isEmpty() ? QString() : access::denied(db_, user_, right);
}

QString DocumentPrinting::tradeHtml(qint64 tradeId) const
{
    const std::optional<TradeDoc> doc = TradeService(db_, user_).load(tradeId);
    // The document is tested first, so for a missing one the right isn't looked up at all. Both
    // cases give the same empty page.
    if (!doc || !access::can(db_, user_, rightToSeeTrade(tradeId)))
        return {};
    const QImage logo = companyLogo();
    return tradePage(db_, *doc, logo.isNull() ? 0 : logo.height());
}

QString DocumentPrinting::tradePdfFileName(qint64 tradeId) const
{
    if (!access::can(db_, user_, rightToSeeTrade(tradeId)))
        return {};
    const std::optional<TradeDoc> doc = TradeService(db_, user_).load(tradeId);
    return doc ? safeFileName(doc->reference()) + QStringLiteral(".pdf") : QString();
}

// False stands for three cases alike: no such document, no right to see it, or a failed write. In
// the first two the path isn't touched.
bool DocumentPrinting::writeTradePdf(qint64 tradeId, const QString &path) const
{
    const std::optional<TradeDoc> doc = TradeService(db_, user_).load(tradeId);
    if (!doc || !access::can(db_, user_, rightToSeeTrade(tradeId)))
        return false;
    // The logo is used twice below: its height goes into the page's image tag, and the picture
    // itself goes to painting().
    const QImage logo = companyLogo();
    // Whole or not at all: an earlier file of that name keeps its bytes when the writing fails.
    return writeWholePdf(path, painting(doc->reference(), tradePage(db_, *doc, logo.isNull() ? 0 : logo.height()), logo));
}

} // namespace tuvel::views
