// What a storno leaves told of the declaration files already made for the periods it changes.

#include "core/doctypes.h"
#include "core/payrollsets.h"
#include "core/reversals.h"
#include "core/document.h"
#include "services/declarations.h"

#include <QSqlQuery>

#include <utility>

namespace tuvel {

namespace {

QString monthText(const QDate &day)
{
    return day.toString(QStringLiteral("MM.yyyy"));
}

// The files of each period in the order they were named: "07.2026 (Декларация обр. 1, …)".
struct Named {
    QList<std::pair<QString, QStringList>> periods;

    void add(const QString &period, const QString &file)
    {
        for (auto &[named, files] : periods) {
            if (named == period) {
                if (!files.contains(file))
                    files << file;
                return;
            }
        }
        periods.append({period, {file}});
    }

    QString text() const
    {
        QStringList parts;
        for (const auto &[period, files] : periods)
            parts << QStringLiteral("%1 (%2)").arg(period, files.join(QStringLiteral(", ")));
        if (parts.isEmpty())
            return {};
        const QString last = parts.takeLast();
        const QString all = parts.isEmpty() ? last : parts.join(QStringLiteral(", ")) + QStringLiteral(" и ") + last;
        return QStringLiteral("Вече са създадени декларации за %1: подайте коригиращи в портала на НАП.").arg(all);
    }
};

} // namespace

QString DeclarationService::filesBeforeStorno(qint64 documentId) const
{
    try {
        QSqlQuery doc = db_.exec(QStringLiteral("SELECT d.type_code, d.doc_date FROM documents d WHERE d.id = ? AND "
                                                "d.status = ? AND d.storno_of IS NULL AND ")
                                     + reversal::notReversed(QStringLiteral("d.id")),
                                 {documentId, docstatus::Posted});
        if (!doc.next())
            return {};
        const QString type = doc.value(0).toString();
        const QDate date = fromIsoDate(doc.value(1).toString());
        doc.finish();
        const QString taxFile = QStringLiteral("Декларация обр. 6 за данъка");
        const QString report = QStringLiteral("Справка по чл. 73");
        Named named;
        const auto ifMade = [&](const QString &kind, int year, int month, const QString &period, const QString &file) {
            if (lastFile(kind, year, month))
                named.add(period, file);
        };
        if (type == doctype::Payroll) {
            // The month's contributions; the tax in the month it was paid in, the income in the year of that day.
            const QString month = monthText(date);
            ifMade(QStringLiteral("D1"), date.year(), date.month(), month, QStringLiteral("Декларация обр. 1"));
            ifMade(QStringLiteral("D6"), date.year(), date.month(), month, QStringLiteral("Декларация обр. 6 за вноските"));
            const QDate paid = paidOn(date.year(), date.month());
            const qint64 tax = db_.scalar(QStringLiteral("SELECT COALESCE(SUM(tax_cents), 0) FROM payroll_lines WHERE "
                                                         "document_id = ? AND profile <> ?"),
                                          {documentId, insprofile::Civil})
                                   .toLongLong();
            if (paid.isValid() && tax > 0)
                ifMade(QStringLiteral("D6TAX"), paid.year(), paid.month(), monthText(paid), taxFile);
            const int counted = paid.isValid() ? paid.year() : date.year();
            ifMade(QStringLiteral("SPR73"), counted, 0, QStringLiteral("%1 г.").arg(counted), report);
            return named.text();
        }
        // The annual equalisation's order: the tax withheld with it in the month it was settled, and the year's report.
        QSqlQuery equalised = db_.exec(QStringLiteral("SELECT year, MAX(settled_on), SUM(MAX(diff_cents, 0)) FROM "
                                                      "annual_tax WHERE document_id = ? GROUP BY year"),
                                       {documentId});
        while (equalised.next()) {
            const int year = equalised.value(0).toInt();
            const QDate settled = fromIsoDate(equalised.value(1).toString());
            if (settled.isValid() && equalised.value(2).toLongLong() > 0)
                ifMade(QStringLiteral("D6TAX"), settled.year(), settled.month(), monthText(settled), taxFile);
            ifMade(QStringLiteral("SPR73"), year, 0, QStringLiteral("%1 г.").arg(year), report);
        }
        return named.text();
    } catch (const DbError &) {
        // A note that cannot be read leaves the storno as it is.
        return {};
    }
}

} // namespace tuvel
