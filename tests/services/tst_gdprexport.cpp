// The file of one person's data: a payroll line tells what its payroll is, and the file of one person never takes
// the place of another's, nor of a file the program did not write for her.

#include "payrollfixture.h"

#include "core/access.h"
#include "services/documents.h"
#include "services/gdpr.h"
#include "services/payroll.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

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
    QString employee(const QString &name) const
    {
        return QStringLiteral("employee-%1")
            .arg(db->exec(QStringLiteral("INSERT INTO employees (name, egn, hired_on, salary_cents) "
                                         "VALUES (?, '7001010000', '2015-02-01', 150000)"),
                          {name})
                     .lastInsertId()
                     .toLongLong());
    }
    QString partner(const QString &name) const
    {
        return QStringLiteral("partner-%1")
            .arg(db->exec(QStringLiteral("INSERT INTO partners (name, eik) VALUES (?, '7501010010')"), {name})
                     .lastInsertId()
                     .toLongLong());
    }
    // The file the export of the person wrote into the folder, by its name alone.
    QString exported(const QString &key, const QTemporaryDir &folder) const
    {
        QString path;
        const OpResult r = gdpr().exportSubject(key, folder.path(), &path);
        [&] { QCOMPARE(r.error, QString()); }();
        return QFileInfo(path).fileName();
    }
};

QStringList files(const QTemporaryDir &folder)
{
    return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QJsonObject jsonOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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

    void namesakesTakeTheirKeys_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("keyed");

        QTest::newRow("same name") << "Иван Петров" << true;
        // A file system that ignores case would give both one file.
        QTest::newRow("other case and spacing") << " иван   ПЕТРОВ " << true;
        QTest::newRow("another name") << "Иван Петрова" << false;
    }

    // An employee and a natural person partner: two of one name each get a file of their own, both kept.
    void namesakesTakeTheirKeys()
    {
        QFETCH(QString, other);
        QFETCH(bool, keyed);
        People b;
        const QString ivan = b.employee(QStringLiteral("Иван Петров"));
        const QString namesake = b.partner(other);
        const QTemporaryDir folder;

        const QString first = b.exported(ivan, folder);
        const QString second = b.exported(namesake, folder);
        const QString name = QStringLiteral("Лични данни - %1.json");
        const QString keyedName = QStringLiteral("Лични данни - %1 (%2).json");
        QCOMPARE(first, keyed ? keyedName.arg(QStringLiteral("Иван Петров"), ivan) : name.arg(QStringLiteral("Иван Петров")));
        QCOMPARE(second, keyed ? keyedName.arg(other.simplified(), namesake) : name.arg(other.simplified()));
        QCOMPARE(files(folder).size(), 2);
        QCOMPARE(jsonOf(folder.filePath(first)).value(QLatin1String("kind")).toString(), QStringLiteral("employee"));
        QCOMPARE(jsonOf(folder.filePath(second)).value(QLatin1String("kind")).toString(), QStringLiteral("partner"));
    }

    // A file the program did not write for the person keeps its bytes, whatever its name; her own earlier export is
    // written over.
    void foreignFilesStay()
    {
        People b;
        const QString maria = b.employee(QStringLiteral("Мария Колева"));
        const QString namesake = b.employee(QStringLiteral("Мария Колева"));
        const QString petya = b.employee(QStringLiteral("Петя Димова"));
        const QString geo = b.employee(QStringLiteral("Гео Милев"));
        const QTemporaryDir folder;
        const QString users = folder.filePath(QStringLiteral("Лични данни - Мария Колева.json"));
        const QString otherCompany = folder.filePath(QStringLiteral("Лични данни - Мария Колева (%1).json").arg(maria));
        const QString geoUsers = folder.filePath(QStringLiteral("Лични данни - Гео Милев.json"));
        // The user's own notes, and the export of a person of the same key in another company.
        write(users, "бележките на потребителя");
        write(otherCompany, QStringLiteral("{\"company\": \"Бета ООД\", \"kind\": \"employee\", \"person\": "
                                           "{\"id\": %1}}")
                                .arg(maria.section(QLatin1Char('-'), 1))
                                .toUtf8());
        write(geoUsers, "{}");
        const QByteArray otherBytes = bytesOf(otherCompany);

        const QString numbered = QStringLiteral("Лични данни - Мария Колева (%1) (2).json").arg(maria);
        QCOMPARE(b.exported(maria, folder), numbered);
        QCOMPARE(b.exported(maria, folder), numbered);
        QCOMPARE(b.exported(namesake, folder), QStringLiteral("Лични данни - Мария Колева (%1).json").arg(namesake));
        QCOMPARE(b.exported(petya, folder), QStringLiteral("Лични данни - Петя Димова.json"));
        QCOMPARE(b.exported(petya, folder), QStringLiteral("Лични данни - Петя Димова.json"));
        QCOMPARE(b.exported(geo, folder), QStringLiteral("Лични данни - Гео Милев (%1).json").arg(geo));
        QCOMPARE(files(folder).size(), 7);
        QCOMPARE(bytesOf(users), QByteArray("бележките на потребителя"));
        QCOMPARE(bytesOf(otherCompany), otherBytes);
        QCOMPARE(bytesOf(geoUsers), QByteArray("{}"));
        QCOMPARE(jsonOf(folder.filePath(numbered)).value(QLatin1String("company")).toString(), QStringLiteral("Алфа ООД"));
    }
};

QTEST_GUILESS_MAIN(TestGdprExport)
#include "tst_gdprexport.moc"
