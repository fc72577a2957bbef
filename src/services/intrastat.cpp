#include "intrastat.h"

#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/issuedparties.h"
#include "core/reversals.h"
#include "core/stocksets.h"
#include "services/vat.h"

#include <QDate>

#include <algorithm>

namespace tuvel {

QList<IntrastatLine> IntrastatService::month(int year, int monthNo, bool arrivals) const
{
    const QDate first(year, monthNo, 1);
    if (!first.isValid())
        return {};
    const QDate last = first.addMonths(1).addDays(-1);
    // Arrivals are bought, dispatches sold.
    const QVariantList keys = docKindKeys(arrivals ? &DocumentKind::isPurchase : &DocumentKind::isSale);
    const QVariantList values = QVariantList{docstatus::Posted, itemkind::Service, first.toString(Qt::ISODate),
                                             last.toString(Qt::ISODate)}
        + keys;
    // The partner's country as the document was issued, not as its card says now.
    const QString issuedCountry = QStringLiteral("upper(%1)").arg(issuedparty::column("country"));
    QSqlQuery q = db.exec(
        (QStringLiteral("SELECT COALESCE(i.cn_code, ''), i.name, %3, upper(COALESCE(i.origin_country, '')), "
                        "l.base_cents, l.quantity_micros, COALESCE(i.net_mass_micros, 0), i.unit FROM document_lines l "
                        "JOIN documents d ON d.id = l.document_id JOIN stock_items i ON i.id = l.item_id "
                        "JOIN partners p ON p.id = d.partner_id")
         + issuedparty::join()
         + QStringLiteral("WHERE d.status = ? AND d.storno_of IS NULL AND %2 AND i.kind <> ? "
                          "AND d.doc_date BETWEEN ? AND ? AND %1 AND %3 NOT IN ('', 'BG') ORDER BY 1, 3, 4"))
            .arg(kindsIn(QStringLiteral("d.kind"), keys), reversal::notReversed(QStringLiteral("d.id")), issuedCountry),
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
