#include "cashvatrates.h"

#include "core/doctypes.h"
#include "core/reversals.h"
#include "core/statementcache.h"

#include <algorithm>

namespace tuvel {

qint64 ChargedShare::next(qint64 amount)
{
    done += amount;
    const qint64 share = charged == whole ? done : whole == 0 ? 0 : mulDivRound(done, charged, whole);
    const qint64 result = share - doneShare;
    doneShare = share;
    return result;
}

QList<qint64> splitBy(qint64 amount, const QList<qint64> &weights)
{
    qint64 whole = 0;
    for (const qint64 weight : weights)
        whole += weight;
    QList<qint64> parts(weights.size(), 0);
    if (whole == 0) {
        if (!parts.isEmpty())
            parts[0] = amount;
        return parts;
    }
    ChargedShare share{amount, whole};
    for (qsizetype i = 0; i < weights.size(); ++i)
        parts[i] = share.next(weights[i]);
    return parts;
}

QList<VatEntry> protocolEntries(const Database &db, qint64 invoiceId, const QList<VatEntry> &invoiceEntries,
                                const std::function<std::pair<qint64, qint64>()> &declared, Money baseNow,
                                Money vatNow)
{
    struct Rate {
        VatEntry entry;
        qint64 declaredBase = 0;
        qint64 declaredVat = 0;
    };
    QList<Rate> rates;
    for (const VatEntry &e : invoiceEntries) {
        const auto known =
            std::find_if(rates.begin(), rates.end(), [&](const Rate &r) { return r.entry.rate == e.rate; });
        if (known == rates.end()) {
            rates << Rate{e, 0, 0};
            continue;
        }
        known->entry.base += e.base;
        known->entry.vat += e.vat;
    }
    const auto whole = [&](const VatEntry &e) {
        VatEntry entry = e;
        entry.base = baseNow;
        entry.vat = vatNow;
        return QList<VatEntry>{entry};
    };
    if (rates.size() <= 1)
        return whole(invoiceEntries.value(0));
    const auto [standingBase, standingVat] = declared();
    qint64 restBase = standingBase;
    qint64 restVat = standingVat;
    db.each(QStringLiteral("SELECT v.rate_micros, COALESCE(SUM(v.base_cents), 0), COALESCE(SUM(v.vat_cents), 0) FROM "
                           "vat_entries v JOIN cash_vat_protocols c ON c.document_id = v.document_id JOIN documents k "
                           "ON k.id = c.document_id WHERE c.invoice_doc_id = ? AND k.status = ? AND %1 GROUP BY "
                           "v.rate_micros")
                .arg(reversal::notReversed(QStringLiteral("k.id"))),
            {invoiceId, docstatus::Posted}, [&](const SqlRow &row) {
                for (Rate &r : rates) {
                    if (r.entry.rate.micros != row.integer(0))
                        continue;
                    r.declaredBase = row.integer(1);
                    r.declaredVat = row.integer(2);
                    restBase -= r.declaredBase;
                    restVat -= r.declaredVat;
                }
            });
    QList<qint64> bases;
    QList<qint64> vats;
    for (const Rate &r : std::as_const(rates)) {
        bases << r.entry.base.cents;
        vats << r.entry.vat.cents;
    }
    const QList<qint64> restBases = splitBy(restBase, bases);
    const QList<qint64> restVats = splitBy(restVat, vats);
    const QList<qint64> dueBases = splitBy(standingBase + baseNow.cents, bases);
    const QList<qint64> dueVats = splitBy(standingVat + vatNow.cents, vats);
    QList<VatEntry> result;
    for (qsizetype i = 0; i < rates.size(); ++i) {
        VatEntry entry = rates[i].entry;
        entry.base = Money{dueBases[i] - rates[i].declaredBase - restBases[i]};
        entry.vat = Money{dueVats[i] - rates[i].declaredVat - restVats[i]};
        if (entry.base.cents != 0 || entry.vat.cents != 0)
            result << entry;
    }
    return result.isEmpty() ? whole(rates.first().entry) : result;
}

} // namespace tuvel
