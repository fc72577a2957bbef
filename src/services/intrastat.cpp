#include "intrastat.h"

#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/issuedparties.h"
#include "core/reversals.h"
#include "core/stocksets.h"
#include "services/goodslines.h"
#include "services/vat.h"

#include <QDate>

#include <algorithm>

namespace tuvel {

namespace {

// Whether the document `d` counts in its month. A credit or debit note does, and so does its storno, against it: each
// month stays as it was filed. An invoice a storno reverses and that storno are left out. The values: the credit
// note's type, the storno's, and both again.
QString counted()
{
    const QString note = QStringLiteral("(%1.related_doc_id IS NOT NULL OR %1.type_code = ?)");
    return QStringLiteral("(%1 OR (d.type_code = ? AND EXISTS (SELECT 1 FROM documents t WHERE t.id = d.storno_of "
                          "AND %2)) OR (d.storno_of IS NULL AND COALESCE(%3, '') <> ?))")
        .arg(note.arg(QStringLiteral("d")), note.arg(QStringLiteral("t")),
             reversal::standingType(QStringLiteral("d.id")));
}

} // namespace

QList<IntrastatLine> IntrastatService::month(int year, int monthNo, bool arrivals) const
{
    const QDate first(year, monthNo, 1);
    if (!first.isValid())
        return {};
    const QDate last = first.addMonths(1).addDays(-1);
    // Arrivals are bought, dispatches sold.
    const QVariantList keys = docKindKeys(arrivals ? &DocumentKind::isPurchase : &DocumentKind::isSale);
    const QVariantList values = QVariantList{docstatus::Posted,   first.toString(Qt::ISODate),
                                             last.toString(Qt::ISODate), doctype::CreditNote,
                                             doctype::Storno,     doctype::CreditNote,
                                             doctype::Storno,     itemkind::Service}
        + keys;
    // The partner's country as the document was issued, not as its card says now.
    const QString issuedCountry = QStringLiteral("upper(%1)").arg(issuedparty::column("country"));
    // The lines of each document of the month: its own, or those a note of the whole invoice or a storno takes back.
    QSqlQuery q = db.exec(
        QStringLiteral("WITH RECURSIVE ")
            + goodslines::sources(
                QStringLiteral("SELECT id FROM documents WHERE status = ? AND doc_date BETWEEN ? AND ?"))
            + QStringLiteral(" SELECT COALESCE(i.cn_code, ''), i.name, %1, upper(COALESCE(i.origin_country, '')), "
                             "s.sign * l.base_cents, s.sign * l.quantity_micros, COALESCE(i.net_mass_micros, 0), "
                             "i.unit FROM source s JOIN document_lines l ON l.document_id = s.source_id "
                             "JOIN documents d ON d.id = s.document_id JOIN stock_items i ON i.id = l.item_id "
                             "JOIN partners p ON p.id = d.partner_id")
                  .arg(issuedCountry)
            + issuedparty::join()
            + QStringLiteral("WHERE %2 AND i.kind <> ? AND %1 AND %3 NOT IN ('', 'BG') ORDER BY 1, 3, 4")
                  .arg(kindsIn(QStringLiteral("d.kind"), keys), counted(), issuedCountry),
        values);
    QList<IntrastatLine> result;
    while (q.next()) {
        const QString country = q.value(2).toString();
        if (!VatService::isEuCountry(country))
            continue;
        const QString cn = q.value(0).toString();
        const QString name = q.value(1).toString();
        const QString origin = q.value(3).toString();
        auto it = std::find_if(result.begin(), result.end(), [&](const IntrastatLine &l) {
            return l.cnCode == cn && l.country == country && l.origin == origin && (!cn.isEmpty() || l.name == name);
        });
        if (it == result.end()) {
            IntrastatLine line;
            line.cnCode = cn;
            line.name = name;
            line.country = country;
            line.origin = origin;
            line.unit = q.value(7).toString();
            result.append(line);
            it = result.end() - 1;
        }
        const qint64 quantity = q.value(5).toLongLong();
        const qint64 unitMass = q.value(6).toLongLong();
        it->value += Money{q.value(4).toLongLong()};
        it->quantity.micros += quantity;
        it->netMass.micros += mulDivRound(quantity, unitMass, 1000000);
        it->lines += 1;
        if (cn.isEmpty() || unitMass == 0)
            it->complete = false;
    }
    // A note and what it takes back in one month leave nothing to declare.
    result.removeIf([](const IntrastatLine &l) {
        return l.value.cents == 0 && l.quantity.micros == 0 && l.netMass.micros == 0;
    });
    return result;
}

Money IntrastatService::yearToDate(int year, int monthNo, bool arrivals) const
{
    Money total;
    for (int m = 1; m <= monthNo && m <= 12; ++m) {
        for (const IntrastatLine &l : month(year, m, arrivals))
            total += l.value;
    }
    return total;
}

} // namespace tuvel
