/*
 * Builds the ordered list of identities a company's documents may be stored under, then looks for
 * one document under each in turn. The order decides which earlier copy wins and which key a
 * document not found gets. Both functions only read the database.
 */
#include "exchangekeys.h"

#include "core/identifiers.h"
#include "core/reversals.h"
#include "core/statementcache.h"

namespace tuvel::exchangekeys {

QStringList identitiesOf(const Database &db, const QJsonObject &company)
{
    const QString vat = ids::normalizeVat(company.value(QLatin1String("vat")).toString());
    QStringList found;
    for (const QString &value : {company.value(QLatin1String("eik")).toString().trimmed(), vat,
                                 company.value(QLatin1String("name")).toString().simplified()}) {
        if (!value.isEmpty() && !found.contains(value))
            found << value;
    }
    // Past this point the number is in the list, so the indexOf below cannot return -1.
    if (vat.isEmpty())
        return found;
    // Older spellings go in right after the number and push the name back: in [EIK, VAT, name] the
    // number is at 1, so the first spelling lands at 2 and the name moves to 3.
    qsizetype at = found.indexOf(vat) + 1;
    db.each(QStringLiteral("SELECT DISTINCT source_company FROM exchange_documents WHERE source_company IS NOT NULL "
                           "ORDER BY source_company"),
            {}, [&](const SqlRow &r) {
                const QString spelled = r.text(0);
                if (!found.contains(spelled) && ids::normalizeVat(spelled) == vat)
                    found.insert(at++, spelled);
            });
    return found;
}

Taken takenUnder(const Database &db, const QStringList &identities, const QString &of)
{
    const QString sql = QStringLiteral("SELECT x.document_id, x.digest, d.type_code, COALESCE(d.number, ''), ")
                        + reversal::live(QStringLiteral("d"))
                        + QStringLiteral(", COALESCE(x.source_label, '') FROM exchange_documents x "
                                         "JOIN documents d ON d.id = x.document_id WHERE x.source = ?");
    // A file that names no company keeps its documents under their tails alone.
    const QStringList sources = identities.isEmpty() ? QStringList{QString()} : identities;
    for (const QString &source : sources) {
        Taken taken;
        taken.key = source + of;
        db.each(sql, {taken.key}, [&](const SqlRow &r) {
            taken.before = true;
            taken.copy = r.integer(0);
            // A NULL digest stays an invalid QVariant, distinct from an empty text.
            taken.digest = r.isNull(1) ? QVariant() : QVariant(r.text(1));
            taken.type = r.text(2);
            taken.number = r.text(3);
            taken.standing = r.integer(4) != 0;
            taken.label = r.text(5);
        });
        // The first identity with a row ends the search, and the key returned is the one that
        // matched, not the source's.
        if (taken.before)
            return taken;
    }
    Taken none;
    none.key = sources.first() + of;
    return none;
}

} // namespace tuvel::exchangekeys
