/*
 * Finds the lines a document stands on by following `storno_of` until a document with lines of its
 * own is met, the sign flipping at each step. `of` runs that recursive table for one document,
 * then loads and, if need be, negates the lines found.
 */
#include "services/goodslines.h"

#include "core/database.h"
#include "core/documentrepository.h"
#include "core/statementcache.h"

namespace tuvel::goodslines {

QString sources(const QString &documents)
{
    return QStringLiteral("source (document_id, source_id, sign) AS (SELECT x.id, x.id, 1 FROM (%1) x "
                          "UNION ALL SELECT s.document_id, d.storno_of, -s.sign FROM source s "
                          "JOIN documents d ON d.id = s.source_id WHERE d.storno_of IS NOT NULL "
                          "AND NOT EXISTS (SELECT 1 FROM document_lines y WHERE y.document_id = d.id))")
        .arg(documents);
}

QList<DocLine> of(const Database &db, const Document &doc)
{
    if (!doc.docLines.isEmpty() || doc.stornoOf <= 0)
        return doc.docLines;
    qint64 source = 0;
    qint64 sign = 1;
    // The walk stops at the first document with lines, so at most one row comes back. If storno 12
    // takes back note 11 and that takes back invoice 10, which alone has lines, the row is (10,
    // 1).
    db.each(QStringLiteral("WITH RECURSIVE ") + sources(QStringLiteral("SELECT ? AS id"))
                + QStringLiteral(" SELECT s.source_id, s.sign FROM source s WHERE s.source_id <> s.document_id AND "
                                 "EXISTS (SELECT 1 FROM document_lines l WHERE l.document_id = s.source_id)"),
            {doc.id}, [&](const SqlRow &r) {
                source = r.integer(0);
                sign = r.integer(1);
            });
    if (source == 0)
        return {};
    QList<DocLine> lines = DocumentRepository(db).loadDocLines(source);
    if (sign < 0) {
        for (DocLine &l : lines) {
            l.quantity = Decimal{-l.quantity.micros};
            l.base = -l.base;
            l.vat = -l.vat;
            l.fxBase = -l.fxBase;
            l.fxVat = -l.fxVat;
        }
    }
    return lines;
}

} // namespace tuvel::goodslines
