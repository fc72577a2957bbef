// The file of one person's data: a payroll line and a document tell what the document is.

#include "payrollfixture.h"

#include "core/access.h"
#include "services/documents.h"
#include "services/gdpr.h"
#include "services/payroll.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tuvel;
using tuvel::test::PayrollBooks;

namespace {

const QString &User = access::System;

struct People : PayrollBooks {
    People() { db->exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Алфа ООД')")); }

    GdprService gdpr() const { return GdprService{d(), User}; }
    PayrollService payroll() const { return PayrollService{d(), User}; }
    DocumentService documents() const
    {
        DocumentService service(d(), User, PostingAccounts{});
        service.guard = rights::entry::Hr;
        return service;
    }
    // The payroll of the month worked out; posted when asked. Its document's id.
    qint64 payrollOf(int month, bool post)
    {
        const OpResult made = payroll().prepare(2026, month);
        [&] { QCOMPARE(made.error, QString()); }();
        if (post)
            [&] { QCOMPARE(documents().post(made.id).error, QString()); }();
        return made.id;
    }
    QString partner(const QString &name) const
    {
        return QStringLiteral("partner-%1")
            .arg(db->exec(QStringLiteral("INSERT INTO partners (name, eik) VALUES (?, '7501010010')"), {name})
                     .lastInsertId()
                     .toLongLong());
    }
};

} // namespace

class TestGdprExport : public QObject {
    Q_OBJECT

private slots:
    // March 2026 posted at 2 000,00, stornoed on 10.04 and posted again at 2 100,00, April a draft at 2 100,00 (a
    // month's salary under a year of service: the gross is the salary): every line is kept, each as what it is.
    void payrollLinesTellTheirPayroll()
    {
        People b;
        const qint64 id = b.hire(QStringLiteral("2026-01-01"), 200000);
        const qint64 march = b.payrollOf(3, true);
        QCOMPARE(b.documents().storno(march, QDate(2026, 4, 10)).error, QString());
        b.db->exec(QStringLiteral("UPDATE employees SET salary_cents = 210000 WHERE id = ?"), {id});
        b.payrollOf(3, true);
        b.payrollOf(4, false);

        const QJsonObject data =
            QJsonDocument::fromJson(b.gdpr().subjectData(QStringLiteral("employee-%1").arg(id))).object();
        QStringList lines;
        for (const QJsonValue &line : data.value(QLatin1String("payroll")).toArray()) {
            const QJsonObject o = line.toObject();
            lines << QStringLiteral("%1 %2 %3")
                         .arg(o.value(QLatin1String("month_end")).toString(),
                              o.value(QLatin1String("status")).toString())
                         .arg(o.value(QLatin1String("gross")).toDouble(), 0, 'f', 2);
        }
        QCOMPARE(lines, (QStringList{QStringLiteral("2026-03-31 reversed 2000.00"),
                                     QStringLiteral("2026-03-31 posted 2100.00"),
                                     QStringLiteral("2026-04-30 draft 2100.00")}));
    }

    // A partner's invoice taken back by its storno reads as reversed; the storno itself, and a draft, as they are.
    void partnerDocumentsTellWhatTheyAre()
    {
        People b;
        const QString key = b.partner(QStringLiteral("Петър Иванов"));
        const qint64 partner = key.section(QLatin1Char('-'), 1).toLongLong();
        // Written as they are stored.
        int number = 0;
        const auto document = [&](const QString &type, const QString &status, qint64 stornoOf) {
            return b.db
                ->exec(QStringLiteral("INSERT INTO documents (type_code, kind, number, doc_date, partner_id, status, "
                                      "posted_at, storno_of) VALUES (?, 'sell', ?, '2026-03-10', ?, ?, ?, ?)"),
                       {type, QString::number(++number), partner, status,
                        status == QLatin1String("posted") ? QVariant(QStringLiteral("2026-03-10T10:00:00"))
                                                          : QVariant(QMetaType(QMetaType::QString)),
                        stornoOf > 0 ? QVariant(stornoOf) : QVariant(QMetaType(QMetaType::LongLong))})
                .lastInsertId()
                .toLongLong();
        };
        const qint64 invoice = document(QStringLiteral("ФА"), QStringLiteral("posted"), 0);
        document(QStringLiteral("СТ"), QStringLiteral("posted"), invoice);
        document(QStringLiteral("ФА"), QStringLiteral("draft"), 0);
        QStringList marks;
        for (const QJsonValue &row :
             QJsonDocument::fromJson(b.gdpr().subjectData(key)).object().value(QLatin1String("documents")).toArray())
            marks << row.toObject().value(QLatin1String("type")).toString() + QLatin1Char(' ')
                    + row.toObject().value(QLatin1String("status")).toString();
        QCOMPARE(marks, (QStringList{QStringLiteral("ФА reversed"), QStringLiteral("СТ posted"),
                                     QStringLiteral("ФА draft")}));
    }
};

QTEST_GUILESS_MAIN(TestGdprExport)
#include "tst_gdprexport.moc"
