// Each file for the user whose writing the company file records, while the disk takes the file but not the record:
// the call fails with its reason in Bulgarian and every earlier file stays as it was; with room it is written and
// recorded.

#include "testsupport.h"
#include "ui/forms/formfixture.h"
#include "ui/userfilesfixture.h"

#include "core/access.h"
#include "core/statementcache.h"
#include "core/tempfiles.h"
#include "services/bank.h"
#include "services/declarations.h"
#include "services/documents.h"
#include "services/einvoice.h"
#include "services/exchange.h"
#include "services/gdpr.h"
#include "services/payroll.h"
#include "services/saft.h"
#include "services/security.h"
#include "ui/declarationactions.h"
#include "ui/saftactions.h"
#include "ui/vatactions.h"
#include "views/letters.h"
#include "views/statementviews.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString Password = QStringLiteral("дълга парола 1");

// The company's log grown past twice the file and then some, and left to grow: the next write goes past it.
qint64 logPastTheFiles(const Demo &c)
{
    c.db().exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    const qint64 wanted = 2 * QFileInfo(c.path).size() + (4 << 20);
    c.db().exec(QStringLiteral("CREATE TABLE padding (bytes BLOB)"));
    c.db().exec(QStringLiteral("INSERT INTO padding VALUES (randomblob(?))"), {wanted});
    c.db().exec(QStringLiteral("DROP TABLE padding"));
    return QFileInfo(c.path + QStringLiteral("-wal")).size();
}

// Every file under the folder with its bytes.
QMap<QString, QByteArray> filesOf(const QString &folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(QDir(folder).relativeFilePath(path), bytesOf(path));
    }
    return out;
}

void writeEarlier(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes.isEmpty() ? QByteArray("the user's earlier file") : bytes);
}

// The month of the demo's payroll, posted here, whose salaries a file pays.
QDate paidMonth(const Demo &c)
{
    const qint64 id = c.first("SELECT id FROM documents WHERE type_code = 'ВЗ' ORDER BY doc_date DESC LIMIT 1");
    const OpResult posted = DocumentService(c.db(), c.user(), PostingAccounts{}).post(id);
    if (!posted.ok())
        qWarning("The payroll is not posted: %s", qPrintable(posted.error));
    const QDate month =
        QDate::fromString(c.db().scalar(QStringLiteral("SELECT doc_date FROM documents WHERE id = ?"), {id}).toString(),
                          Qt::ISODate);
    if (const QString missing = PayrollService{c.db(), c.user()}.salaryFileMissing(month.year(), month.month());
        !missing.isEmpty())
        qWarning("No salary file: %s", qPrintable(missing));
    return month;
}

struct Writer {
    QStringList earlier;                           // the files it writes over, in the folder
    std::function<QString(const QString &)> write; // into the folder: empty, or the refusal
    QStringList made = {};                         // the new files it writes there
    QByteArray earlierBytes = {};                  // what the earlier files hold; empty: a text of the user's
};

Writer writerOf(Demo &c, const QString &kind)
{
    const auto toldError = [&c](bool ok) { return ok ? QString() : lastToast(c.toasts); };
    const auto error = [](const OpResult &r) { return r.ok() ? QString() : r.error; };
    if (kind == QLatin1String("ubl")) {
        const qint64 id = c.first("SELECT MIN(id) FROM documents WHERE kind = 'sell' AND status = 'posted'");
        const QString name = EInvoiceService(c.db(), c.user()).fileName(id);
        return {{name}, [&c, id, name, error](const QString &folder) {
                    return error(EInvoiceService(c.db(), c.user()).exportTo(id, QDir(folder).filePath(name)));
                }};
    }
    if (kind == QLatin1String("sepa")) {
        bool ordered = false;
        c.db().each(QStringLiteral("SELECT id FROM documents WHERE kind = 'buy' AND status = 'posted' ORDER BY id"), {},
                    [&](const SqlRow &r) {
                        if (!ordered)
                            ordered = BankService{c.db(), c.user()}.orderPayment(QStringLiteral("doc:%1").arg(r.integer(0))).ok();
                    });
        return {{QStringLiteral("плащания.xml")}, [&c, error](const QString &folder) {
                    return error(BankService{c.db(), c.user()}.exportSepa(QDir(folder).filePath(QStringLiteral("плащания.xml")),
                                                                         c.app.workingDate(), 0));
                }};
    }
    if (kind == QLatin1String("nap")) {
        return {{QStringLiteral("DEKLAR.TXT"), QStringLiteral("PRODAGBI.TXT"), QStringLiteral("POKUPKI.TXT")},
                [toldError](const QString &folder) {
                    VatActions actions;
                    return toldError(actions.exportNapFiles(QUrl::fromLocalFile(folder)));
                }};
    }
    if (kind == QLatin1String("saft")) {
        // Written beside the window, named with its log row once the writing is done.
        const QDate month = c.app.periodStart();
        return {{SaftService(c.db(), c.user()).monthlyFileName(month.year(), month.month())},
                [&c, month](const QString &folder) {
                    const qsizetype shown = c.toasts.size();
                    SaftActions actions;
                    if (!actions.exportSaft(QStringLiteral("%1-%2").arg(month.year()).arg(month.month()),
                                            QUrl::fromLocalFile(folder)))
                        return lastToast(c.toasts);
                    QDeadlineTimer limit(120000);
                    while (c.toasts.size() == shown && !limit.hasExpired())
                        c.toasts.wait(1000);
                    const QString told = lastToast(c.toasts);
                    return told.startsWith(QLatin1String("! ")) ? told : QString();
                }};
    }
    if (kind == QLatin1String("salary")) {
        const QDate month = paidMonth(c);
        return {{QStringLiteral("заплати.xml")}, [&c, month, error](const QString &folder) {
                    return error(PayrollService{c.db(), c.user()}.salaryFile(
                        month.year(), month.month(), QDir(folder).filePath(QStringLiteral("заплати.xml"))));
                }};
    }
    if (kind == QLatin1String("payslips")) {
        const QDate month = c.app.periodStart();
        return {{QStringLiteral("фишове.pdf")}, [&c, month](const QString &folder) {
                    QString refused;
                    views::writePayslips(c.db(), c.user(), month.year(), month.month(),
                                         QDir(folder).filePath(QStringLiteral("фишове.pdf")), &refused);
                    return refused;
                }};
    }
    if (kind == QLatin1String("exchange")) {
        const int year = c.app.periodStart().year();
        const QString name = QStringLiteral("orx-obmen-%1.json").arg(year);
        return {{name}, [&c, year, name, error](const QString &folder) {
                    return error(ExchangeService{c.db(), c.user()}.exportTo(year, QDir(folder).filePath(name)));
                }};
    }
    if (kind == QLatin1String("declaration")) {
        const QDate month = paidMonth(c);
        return {{QStringLiteral("Декларация 1 за %1/EMPL2021.TXT").arg(month.toString(QStringLiteral("MM-yyyy")))},
                [&c, month](const QString &folder) {
                    return DeclarationService(c.db(), c.user())
                        .exportTo(QStringLiteral("d1"), QStringLiteral("%1-%2").arg(month.year()).arg(month.month()),
                                  folder, c.app.workingDate())
                        .error;
                }};
    }
    if (kind == QLatin1String("personal data")) {
        const qint64 id = c.first("SELECT MIN(id) FROM employees");
        const QString name = c.db().scalar(QStringLiteral("SELECT name FROM employees WHERE id = ?"), {id}).toString();
        // Only an earlier export of the person is written over: one made on another day.
        QJsonObject earlier =
            QJsonDocument::fromJson(GdprService{c.db(), c.user()}.subjectData(QStringLiteral("employee-%1").arg(id)))
                .object();
        earlier.insert(QStringLiteral("made"), QStringLiteral("2020-01-01"));
        return {{QStringLiteral("Лични данни - %1.json").arg(name)},
                [id, toldError](const QString &folder) {
                    DeclarationActions actions;
                    return toldError(actions.exportDeclaration(QStringLiteral("subject:employee-%1").arg(id),
                                                               QUrl::fromLocalFile(folder)));
                },
                {},
                QJsonDocument(earlier).toJson()};
    }
    if (kind == QLatin1String("statements")) {
        // The annual package of the working period's year, five PDFs that go together.
        const QString year = QString::number(c.app.periodStart().year());
        QStringList names;
        for (const views::PackageItem &item : views::annualPackageItems()) {
            if (!item.viewKey.isEmpty())
                names << QStringLiteral("ГФО %1/%2 %3 %1.pdf").arg(year).arg(names.size() + 1).arg(item.title);
        }
        return {names, [year, toldError](const QString &folder) {
                    DeclarationActions actions;
                    return toldError(actions.exportDeclaration(QStringLiteral("gfo:") + year, QUrl::fromLocalFile(folder)));
                }};
    }
    if (kind == QLatin1String("copy")) {
        return {{QStringLiteral("копие.orx"), QStringLiteral("копие.orx-files")}, [&c, toldError](const QString &folder) {
                    return toldError(c.forms.backupTo(QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("копие.orx"))).toString()));
                }};
    }
    if (kind == QLatin1String("opened archive")) {
        // Opened as a new company of the companies folder, which is the test's folder here.
        static QTemporaryDir sealedIn;
        QString archive;
        if (!SecurityService(c.db(), c.user()).sealedBackup(sealedIn.path(), Password, &archive).ok())
            qWarning("No sealed archive");
        return {{}, [&c, archive](const QString &folder) {
                    c.app.companiesFolder = folder;
                    const QVariantMap r = besideAnswer(
                        c.forms, c.toasts, QStringLiteral("decbackup:") + QUrl::fromLocalFile(archive).toString(),
                        {{QStringLiteral("file"), archive}, {QStringLiteral("password"), Password},
                         {QStringLiteral("name"), QStringLiteral("Отворен")}});
                    return r.value(QStringLiteral("ok")).toBool() ? QString() : r.value(QStringLiteral("error")).toString();
                },
                {QStringLiteral("Отворен.orx")}};
    }
    // A sealed archive takes a name of its own: nothing of it may stay.
    return {{}, [&c, error](const QString &folder) {
                return error(SecurityService(c.db(), c.user()).sealedBackup(folder, Password));
            }};
}

} // namespace

class TestRecordedFiles : public QObject {
    Q_OBJECT

private slots:
    void recordRefused_data();
    void recordRefused();
    void targetFull_data();
    void targetFull();
};

void TestRecordedFiles::recordRefused_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"ubl", "sepa", "nap", "saft", "salary", "payslips", "exchange", "declaration",
                             "personal data", "statements", "copy", "sealed", "opened archive"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TestRecordedFiles::recordRefused()
{
    QFETCH(QString, kind);
    Demo c;
    const Writer writer = writerOf(c, kind);
    QTemporaryDir out;
    for (const QString &name : writer.earlier)
        writeEarlier(out.filePath(name), writer.earlierBytes);
    const QMap<QString, QByteArray> before = filesOf(out.path());
    const qint64 pending = BankService(c.db(), c.user()).pendingOrderCount();
    const qint64 records = c.first("SELECT COUNT(*) FROM audit_log");

    QString refused;
    {
        const FileSizeLimit limit(rlim_t(logPastTheFiles(c)));
        refused = writer.write(out.path());
    }
    // Refused for the company file's write, in Bulgarian, and nothing of the files is left or changed.
    QVERIFY2(refused.contains(QStringLiteral("%1 не може да бъде прочетен или записан: грешка на диска").arg(c.path))
                 || refused.contains(QStringLiteral("%1 не може да бъде записан: дискът е пълен").arg(c.path)),
             qPrintable(refused));
    QCOMPARE(filesOf(out.path()), before);
    QCOMPARE(BankService(c.db(), c.user()).pendingOrderCount(), pending);
    QCOMPARE(c.first("SELECT COUNT(*) FROM audit_log"), records);

    c.db().exec(QStringLiteral("PRAGMA wal_autocheckpoint = 1000"));
    QCOMPARE(writer.write(out.path()), QString());
    // Each earlier file replaced (the side file of an earlier copy goes when the company has no attached files).
    const QMap<QString, QByteArray> after = filesOf(out.path());
    for (const QString &name : writer.earlier)
        QVERIFY2(after.value(name) != before.value(name), qPrintable(name));
    for (const QString &name : writer.made)
        QVERIFY2(after.contains(name), qPrintable(name));
    QVERIFY(c.first("SELECT COUNT(*) FROM audit_log") > records);
    if (kind == QLatin1String("sepa"))
        QCOMPARE(BankService(c.db(), c.user()).pendingOrderCount(), 0);
}

void TestRecordedFiles::targetFull_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("into"); // the folder of the copy in the chosen one, made for it
    QTest::newRow("copy") << "copy" << QString();
    QTest::newRow("copy, a new folder") << "copy" << QStringLiteral("нова/папка");
    QTest::newRow("sealed") << "sealed" << QString();
}

// The copy of the company takes more than the disk under its folder holds (a chosen folder, or the run's temporary
// folder of a sealed archive), while the company file has room: the refusal names that folder, not the company file,
// and nothing of the copy stays, nor a folder made for it.
void TestRecordedFiles::targetFull()
{
    QFETCH(QString, kind);
    QFETCH(QString, into);
    Demo c;
    QTemporaryDir chosen;
    const QDir out(into.isEmpty() ? chosen.path() : chosen.filePath(into));
    const bool sealed = kind == QLatin1String("sealed");
    const qint64 records = c.first("SELECT COUNT(*) FROM audit_log");
    // The copy alone is written while it is made, and it is larger than this.
    const qint64 room = 64 * 1024;
    QVERIFY(QFileInfo(c.path).size() > room);
    OpResult r;
    {
        const FileSizeLimit limit{rlim_t(room)};
        r = sealed ? SecurityService(c.db(), c.user()).sealedBackup(out.path(), Password)
                   : SecurityService(c.db(), c.user()).copyTo(out.filePath(QStringLiteral("копие.orx")));
    }
    const QString full = sealed ? QDir(privateTempFolder()).path() : out.path();
    QVERIFY2(r.error.startsWith(QStringLiteral("В папката %1").arg(QDir::toNativeSeparators(full))), qPrintable(r.error));
    QVERIFY2(r.error.endsWith(QStringLiteral(": грешка на диска.")), qPrintable(r.error));
    QVERIFY2(!r.error.contains(c.path), qPrintable(r.error));
    QCOMPARE(QDir(chosen.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QCOMPARE(c.first("SELECT COUNT(*) FROM audit_log"), records);
}

QTEST_MAIN(TestRecordedFiles)

#include "tst_recordedfiles.moc"
