// Each file for the user that takes its name with its record, written by a run killed at an exact point of it, and
// the next start, with the run's temporary folder kept or emptied as a reboot empties it: the earlier files are back
// and there is no record, or the new files all stand with their record; nothing else of the run stays in the chosen
// folder, in the temporary folder or in the companies folder. A group of files without a record (the BI tables, the
// import templates) is all earlier or all new the same way; a file written whole without a record (a document's PDF,
// a table, labels) leaves only the earlier file. The test runs itself as the program
// that is killed.

#include "testsupport.h"
#include "ui/userfilesfixture.h"

#include "app/startup.h"
#include "core/doctypes.h"
#include "core/statementcache.h"
#include "core/tempfiles.h"
#include "core/wholefile.h"
#include "services/attachmentstore.h"
#include "services/bank.h"
#include "services/companycopy.h"
#include "services/companyfiles.h"
#include "services/companyregistry.h"
#include "services/declarations.h"
#include "services/documents.h"
#include "services/einvoice.h"
#include "services/exchange.h"
#include "services/saft.h"
#include "services/security.h"
#include "services/vat.h"
#include "services/vatfiles.h"
#include "ui/documentactions.h"
#include "ui/exchangeactions.h"
#include "ui/letteractions.h"
#include "views/assetlabels.h"
#include "views/documentprinting.h"
#include "views/export.h"
#include "views/letters.h"
#include "views/registry.h"
#include "views/statementviews.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDirIterator>
#include <QProcess>

#include <csignal>
#include <cstring>
#include <unistd.h>

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QByteArray Earlier = QByteArrayLiteral("the user's earlier file");
const QByteArray Later = QByteArrayLiteral("the user's file made after the kill");
const QString Password = QStringLiteral("дълга парола 1");

// What the child is told: the writer, where to stop ("step" or "step#n" for its n-th time), the company file, the
// folder, the user, the month, the working date and the invoice.
struct Run {
    QString kind;
    QString step;
    QString company;
    QString folder;
    QString user;
    QDate month;
    QDate day;
    qint64 document = 0;

    QStringList arguments() const
    {
        return {QStringLiteral("--killed-at"),       kind, step, company, folder, user, month.toString(Qt::ISODate),
                day.toString(Qt::ISODate), QString::number(document)};
    }
};

// The folder of the year's annual statements in the chosen one.
QString statementsFolder(const QDate &month)
{
    return QStringLiteral("ГФО %1").arg(month.year());
}

// The folder of the month's Declaration 6 in the chosen one.
QString declarationFolder(const QDate &month)
{
    return QStringLiteral("Декларация 6 вноски за %1").arg(month.toString(QStringLiteral("MM-yyyy")));
}

// The folders the BI tables, the import templates and the copy go into in the chosen one.
const QString BiFolder = QStringLiteral("Orvexa BI");
const QString TemplatesFolder = QStringLiteral("Образци за импорт");
const QString CopyFolder = QStringLiteral("архив");

// The writers whose files no record names.
bool recordless(const QString &kind)
{
    return QStringList{QStringLiteral("pdf"), QStringLiteral("table"), QStringLiteral("labels"), QStringLiteral("bi"),
                       QStringLiteral("templates")}
        .contains(kind);
}

// The writer of the kind into the folder; empty, or the refusal.
QString write(const Database &db, const Run &run)
{
    const auto error = [](const OpResult &r) { return r.error; };
    if (run.kind == QLatin1String("ubl")) {
        const EInvoiceService ubl(db, run.user);
        return error(ubl.exportTo(run.document, QDir(run.folder).filePath(ubl.fileName(run.document))));
    }
    if (run.kind == QLatin1String("sepa"))
        return error(BankService{db, run.user}.exportSepa(QDir(run.folder).filePath(QStringLiteral("плащания.xml")),
                                                          run.day, 0));
    if (run.kind == QLatin1String("nap"))
        return writeNapFiles(VatService{db, run.user}, run.month.year(), run.month.month(), run.folder).error;
    if (run.kind == QLatin1String("d6"))
        return DeclarationService(db, run.user)
            .exportTo(QStringLiteral("d6"), QStringLiteral("%1-%2").arg(run.month.year()).arg(run.month.month()),
                      run.folder, run.day)
            .error;
    if (run.kind == QLatin1String("saft"))
        return DeclarationService(db, run.user)
            .exportSaft(SaftService(db, run.user), run.month.year(), run.month.month(), run.folder)
            .error;
    if (run.kind == QLatin1String("copy"))
        return error(SecurityService{db, run.user}.copyTo(QDir(run.folder).filePath(CopyFolder + QStringLiteral("/копие.orx"))));
    if (run.kind == QLatin1String("gfo")) {
        QString refused;
        views::writeStatements(db, run.user, run.month.year(), QDir(run.folder).filePath(statementsFolder(run.month)),
                               QStringLiteral("pdf"), &refused);
        return refused;
    }
    if (run.kind == QLatin1String("pdf")) {
        const bool written = views::DocumentPrinting(db, run.user)
                                 .writePdf(run.document, QDir(run.folder).filePath(QStringLiteral("фактура.pdf")));
        return written ? QString() : QStringLiteral("no PDF");
    }
    if (run.kind == QLatin1String("table")) {
        const views::Table table = views::builderFor(QStringLiteral("rep.tb"))(
            views::Context{db, run.user, {}, run.month, run.day, {}, {}, {}});
        return writeWholeFile(QDir(run.folder).filePath(QStringLiteral("справка.xlsx")), views::toXlsx(table, {}))
                   ? QString()
                   : QStringLiteral("no table");
    }
    if (run.kind == QLatin1String("labels")) {
        QString refused;
        views::writeAssetLabels(db, run.user, QDir(run.folder).filePath(QStringLiteral("етикети.pdf")), &refused);
        return refused;
    }
    if (run.kind == QLatin1String("payslips")) {
        QString refused;
        const int written = views::writePayslips(db, run.user, run.month.year(), run.month.month(),
                                                 QDir(run.folder).filePath(QStringLiteral("фишове.pdf")), &refused);
        return written > 0 ? QString() : refused.isEmpty() ? QStringLiteral("no payslips") : refused;
    }
    if (run.kind == QLatin1String("exchange"))
        return error(ExchangeService{db, run.user}.exportTo(
            run.month.year(), QDir(run.folder).filePath(QStringLiteral("orx-obmen-%1.json").arg(run.month.year()))));
    if (run.kind == QLatin1String("bi"))
        return ExchangeService{db, run.user}.exportBi(QDir(run.folder).filePath(BiFolder)).error;
    if (run.kind == QLatin1String("templates")) {
        // Written by the window's command over the company the program has open.
        AppController app;
        app.companiesFolder = QFileInfo(run.company).absolutePath();
        if (!app.openCompany(run.company, false))
            return app.lastError();
        return ExchangeActions().exportTemplates(QUrl::fromLocalFile(run.folder)) ? QString() : QStringLiteral("no templates");
    }
    if (run.kind == QLatin1String("mail") || run.kind == QLatin1String("letters")) {
        // A document for the mail program, letters that no viewer opens: kept in the user's folder of the program.
        AppController app;
        app.companiesFolder = QFileInfo(run.company).absolutePath();
        if (!app.openCompany(run.company, false))
            return app.lastError();
        QObject none; // a handler without the method: no program opens them
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &none, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &none, "open");
        if (run.kind == QLatin1String("mail"))
            DocumentActions().sendByEmail(run.document);
        else
            LetterActions().paymentReminders();
        return QStringLiteral("not killed");
    }
    return error(SecurityService{db, run.user}.sealedBackup(run.folder, Password));
}

// The child: the writer over the company, killed at the step; 3 when it never came there or failed.
int runKilled(int argc, char **argv)
{
    // The statements and the PDF are painted.
    QGuiApplication app(argc, argv);
    const QStringList a = app.arguments();
    const Run run{a.at(2),
                  a.at(3),
                  a.at(4),
                  a.at(5),
                  a.at(6),
                  QDate::fromString(a.at(7), Qt::ISODate),
                  QDate::fromString(a.at(8), Qt::ISODate),
                  a.at(9).toLongLong()};
    const QString step = run.step.section(QLatin1Char('#'), 0, 0);
    int left = run.step.contains(QLatin1Char('#')) ? run.step.section(QLatin1Char('#'), 1).toInt() : 1;
    const auto stop = [&](const char *done) {
        if (step == QLatin1String(done) && --left == 0)
            ::kill(::getpid(), SIGKILL);
    };
    fileStepDone = stop;
    companyfiles::stepDone = stop;
    // As the program keeps the names of its parts in its companies folder.
    keepRunFilesIn(QFileInfo(run.company).absolutePath());
    const auto db = Database::open(run.company);
    const QString refused = write(*db, run);
    if (!refused.isEmpty())
        qWarning("%s", qPrintable(refused));
    return step.isEmpty() && refused.isEmpty() ? 0 : 3;
}

// Every file under the folder with its bytes, by its path relative to it.
QMap<QString, QByteArray> filesOf(const QString &folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(QDir(folder).relativeFilePath(path), bytesOf(path));
    }
    return out;
}

// The files of the runs' folders in the temporary folder.
QStringList runFiles()
{
    QStringList files = filesOf(runsTemporaryFolder()).keys();
    files.removeIf([](const QString &file) { return !file.startsWith(QLatin1String("orvexa-")); });
    return files;
}

// The temporary folder emptied of every run's folder but this one's, as a reboot empties it.
void reboot()
{
    const QFileInfoList folders = QDir(runsTemporaryFolder()).entryInfoList({QStringLiteral("orvexa-*")}, QDir::Dirs | QDir::Hidden);
    for (const QFileInfo &folder : folders) {
        if (folder.absoluteFilePath() != QFileInfo(privateTempFolder()).absoluteFilePath())
            QDir(folder.absoluteFilePath()).removeRecursively();
    }
}

// Every entry under the folder, folders too, by its path relative to it.
QStringList entriesOf(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

// What the company file holds of the files' records.
struct Records {
    qint64 audit = 0;
    qint64 logged = 0;
    qint64 pending = 0;

    explicit Records(const Database &db)
        : audit(db.scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toLongLong())
        , logged(db.scalar(QStringLiteral("SELECT COUNT(*) FROM declaration_log")).toLongLong())
        , pending(db.scalar(QStringLiteral("SELECT COUNT(*) FROM payment_orders WHERE exported_at IS NULL")).toLongLong())
    {
    }
};

} // namespace

class TestPlacingKills : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void killedWriter_data();
    void killedWriter();
    void killedNewFile_data();
    void killedNewFile();

private:
    QString temp_ = runsTemporaryFolder();
    std::unique_ptr<Demo> demo_;
    qint64 invoice_ = 0;
    QDate payrollMonth_; // of the payroll, for Declaration 6
};

void TestPlacingKills::initTestCase()
{
    QVERIFY(QDir().mkpath(temp_));
    qputenv("TMPDIR", QFile::encodeName(temp_));
    QVERIFY(!privateTempFolder().isEmpty());
    demo_ = std::make_unique<Demo>();
    invoice_ = demo_->first("SELECT MIN(id) FROM documents WHERE kind = 'sell' AND status = 'posted'");
    QVERIFY(invoice_ > 0);
    // The demo's payroll posted, for its Declaration 6.
    const qint64 payroll = demo_->db()
                               .scalar(QStringLiteral("SELECT MAX(id) FROM documents WHERE type_code = ?"), {doctype::Payroll})
                               .toLongLong();
    QCOMPARE(DocumentService(demo_->db(), demo_->user(), PostingAccounts{}).post(payroll).error, QString());
    const QDate paid = demo_->db().scalar(QStringLiteral("SELECT doc_date FROM documents WHERE id = ?"), {payroll}).toDate();
    payrollMonth_ = QDate(paid.year(), paid.month(), 1);
    // One payment order waits for its file.
    bool ordered = false;
    demo_->db().each(QStringLiteral("SELECT id FROM documents WHERE kind = 'buy' AND status = 'posted' ORDER BY id"), {},
                     [&](const SqlRow &r) {
                         if (!ordered)
                             ordered = BankService{demo_->db(), demo_->user()}
                                           .orderPayment(QStringLiteral("doc:%1").arg(r.integer(0)))
                                           .ok();
                     });
    QVERIFY(ordered);
}

void TestPlacingKills::killedWriter_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("kept"); // the new files stand with their record after the start
    QTest::addColumn<bool>("replaced"); // the user puts a file of their own at the names before the start
    QTest::addColumn<bool>("rebooted"); // the temporary folder is emptied before the start
    QTest::addColumn<bool>("earlier"); // the names hold the user's earlier files (else the folder they go into is new)
    // Between two files of a group taking their names (for a single file: its name taken, the record not committed),
    // inside the commit of the record, and after it.
    for (const char *kind : {"ubl", "sepa", "nap", "saft", "copy", "gfo", "payslips", "exchange"}) {
        QTest::addRow("%s, a file placed", kind) << kind << "file placed" << false << false << false << true;
        QTest::addRow("%s, inside the commit", kind) << kind << "commit" << false << false << false << true;
        QTest::addRow("%s, committed", kind) << kind << "committed" << true << false << false << true;
        // A reboot after the kill: what the start needs is in the company file and beside the files. The first
        // file taking its temporary name (the copy's part filled), a file taking its name, the record committed.
        const QByteArray part = QByteArrayView(kind) == "copy" ? "data copy written" : "part written";
        QTest::addRow("%s, its part written, rebooted", kind)
            << kind << part.constData() << false << false << true << true;
        QTest::addRow("%s, a file placed, rebooted", kind) << kind << "file placed" << false << false << true << true;
        QTest::addRow("%s, committed, rebooted", kind) << kind << "committed" << true << false << true << true;
    }
    // The copy's parts in the chosen folder: the copy written, the side file named, the side file's own part made.
    QTest::newRow("copy, its part written") << "copy" << "data copy written" << false << false << false << true;
    QTest::newRow("copy, its side file named") << "copy" << "data files named" << false << false << false << true;
    QTest::newRow("copy, the side file's part made") << "copy" << "leftover made#2" << false << false << false << true;
    QTest::newRow("copy, its side file named, rebooted") << "copy" << "data files named" << false << false << true << true;
    QTest::newRow("copy, a new folder, its part written") << "copy" << "data copy written" << false << false << false << false;
    QTest::newRow("copy, a new folder, its side file named, rebooted")
        << "copy" << "data files named" << false << false << true << false;
    QTest::newRow("copy, a new folder, committed, rebooted") << "copy" << "committed" << true << false << true << false;
    // A group's later file in its part, and the statements into a folder of their own that the kill leaves empty.
    QTest::newRow("nap, the second part written, rebooted") << "nap" << "part written#2" << false << false << true << true;
    QTest::newRow("gfo, a new folder, a file placed, rebooted") << "gfo" << "file placed#2" << false << false << true << false;
    QTest::newRow("gfo, a new folder, committed, rebooted") << "gfo" << "committed" << true << false << true << false;
    // The files into a folder that the writing makes: the kill leaves no empty one.
    QTest::newRow("d6, a new folder, its part written") << "d6" << "part written" << false << false << false << false;
    QTest::newRow("d6, a new folder, a file placed, rebooted") << "d6" << "file placed" << false << false << true << false;
    QTest::newRow("d6, a new folder, committed, rebooted") << "d6" << "committed" << true << false << true << false;
    for (const char *kind : {"bi", "templates"}) {
        QTest::addRow("%s, a new folder, a file placed, rebooted", kind)
            << kind << "file placed#2" << false << false << true << false;
        QTest::addRow("%s, a new folder, committed", kind) << kind << "committed" << true << false << false << false;
    }
    // A sealed archive the moment its part appears in the chosen folder, after the plain copies in the run's folder.
    QTest::newRow("sealed, its part made") << "sealed" << "leftover made#3" << false << false << false << true;
    // A file that took the new file's name after the kill is not the placing's: the start leaves it.
    QTest::newRow("ubl, a file placed, then the user's own") << "ubl" << "file placed" << false << true << false << true;
    QTest::newRow("nap, a file placed, then the user's own") << "nap" << "file placed" << false << true << false << true;
    QTest::newRow("nap, a file placed, rebooted, then the user's own")
        << "nap" << "file placed" << false << true << true << true;
    // A document's PDF written whole, killed once all of it is in its part beside the earlier file; so the files
    // without a record, with the temporary folder emptied after the kill.
    QTest::newRow("pdf, its part written") << "pdf" << "part written" << false << false << false << true;
    for (const char *kind : {"pdf", "table", "labels"})
        QTest::addRow("%s, its part written, rebooted", kind) << kind << "part written" << false << false << true << true;
    // The groups without a record: once all files have their names, between two files taking theirs, and after.
    for (const char *kind : {"bi", "templates"}) {
        QTest::addRow("%s, all placed", kind) << kind << "commit" << false << false << false << true;
        QTest::addRow("%s, a file placed, rebooted", kind) << kind << "file placed#2" << false << false << true << true;
        QTest::addRow("%s, committed, rebooted", kind) << kind << "committed" << true << false << true << true;
    }
}

void TestPlacingKills::killedWriter()
{
    QFETCH(QString, kind);
    QFETCH(QString, step);
    QFETCH(bool, kept);
    QFETCH(bool, replaced);
    QFETCH(bool, rebooted);
    QFETCH(bool, earlier);
    // A company of its own, copied from the demo with its attached files.
    QTemporaryDir dir;
    const QString company = dir.filePath(QStringLiteral("firma.orx"));
    QVERIFY(companycopy::write(demo_->db(), company).ok());
    QVERIFY(AttachmentStore(demo_->db()).copyTo(AttachmentStore::pathFor(company)));
    const QString folder = dir.filePath(QStringLiteral("избрана папка"));
    QVERIFY(QDir().mkpath(folder));

    const QDate month = kind == QLatin1String("d6") ? payrollMonth_ : demo_->app.periodStart();
    const Run run{kind, step, company, folder, demo_->user(), month, demo_->app.workingDate(), invoice_};
    QStringList names;
    if (kind == QLatin1String("ubl"))
        names = {EInvoiceService(demo_->db(), demo_->user()).fileName(invoice_)};
    else if (kind == QLatin1String("sepa"))
        names = {QStringLiteral("плащания.xml")};
    else if (kind == QLatin1String("nap"))
        names = {QStringLiteral("DEKLAR.TXT"), QStringLiteral("PRODAGBI.TXT"), QStringLiteral("POKUPKI.TXT")};
    else if (kind == QLatin1String("d6"))
        names = {declarationFolder(month) + QStringLiteral("/NRA62007.TXT")};
    else if (kind == QLatin1String("saft"))
        names = {SaftService(demo_->db(), demo_->user()).monthlyFileName(month.year(), month.month())};
    else if (kind == QLatin1String("copy"))
        names = {CopyFolder + QStringLiteral("/копие.orx"), CopyFolder + QStringLiteral("/копие.orx-files")};
    else if (kind == QLatin1String("pdf"))
        names = {QStringLiteral("фактура.pdf")};
    else if (kind == QLatin1String("table"))
        names = {QStringLiteral("справка.xlsx")};
    else if (kind == QLatin1String("labels"))
        names = {QStringLiteral("етикети.pdf")};
    else if (kind == QLatin1String("payslips"))
        names = {QStringLiteral("фишове.pdf")};
    else if (kind == QLatin1String("exchange"))
        names = {QStringLiteral("orx-obmen-%1.json").arg(month.year())};
    else if (kind == QLatin1String("bi")) {
        for (const BiView &view : ExchangeService(demo_->db(), demo_->user()).biViews())
            names << QStringLiteral("%1/%2.csv").arg(BiFolder, view.name);
    } else if (kind == QLatin1String("templates"))
        names = {TemplatesFolder + QStringLiteral("/kontragenti.csv"), TemplatesFolder + QStringLiteral("/stoki-i-uslugi.csv"),
                 TemplatesFolder + QStringLiteral("/Формати за обмен.md")};
    else if (kind == QLatin1String("gfo")) {
        for (const views::PackageItem &item : views::annualPackageItems()) {
            if (!item.viewKey.isEmpty())
                names << QStringLiteral("%1/%2 %3 %4.pdf")
                             .arg(statementsFolder(month))
                             .arg(names.size() + 1)
                             .arg(item.title)
                             .arg(month.year());
        }
    }
    for (const QString &name : std::as_const(names)) {
        if (earlier) {
            QVERIFY(QDir().mkpath(QFileInfo(QDir(folder).filePath(name)).path()));
            QVERIFY(writeWholeFile(QDir(folder).filePath(name), Earlier));
        }
    }
    // An earlier month's VIES.TXT, as an export of the company wrote it, beside the month's files goes with them, or
    // is replaced.
    const bool vies = kind == QLatin1String("nap") && earlier && !replaced;
    if (vies) {
        const QString path = QDir(folder).filePath(QStringLiteral("VIES.TXT"));
        QVERIFY(writeWholeFile(path, Earlier));
        Database::open(company)->exec(
            QStringLiteral("INSERT INTO vies_files (path, sha256) VALUES (?, ?)"),
            {QDir::cleanPath(QFileInfo(path).absoluteFilePath()),
             QString::fromLatin1(QCryptographicHash::hash(Earlier, QCryptographicHash::Sha256).toHex())});
    }
    const QMap<QString, QByteArray> before = filesOf(folder);
    const QStringList entriesBefore = entriesOf(folder);
    const QStringList ownTemp = runFiles();
    const Records was(*Database::open(company));

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), run.arguments());
    QVERIFY(child.waitForFinished(120000));
    QVERIFY2(child.exitStatus() == QProcess::CrashExit, qPrintable(child.readAllStandardError()));
    // The kill left the run's folder behind; a reboot empties the temporary folder.
    QVERIFY(runFiles().size() > ownTemp.size());
    if (rebooted)
        reboot();
    if (replaced) {
        for (const QString &name : std::as_const(names)) {
            QFile::remove(QDir(folder).filePath(name));
            QVERIFY(writeWholeFile(QDir(folder).filePath(name), Later));
        }
    }

    // The next start.
    clearInterruptedRuns(dir.path());

    QCOMPARE(runFiles(), ownTemp);
    // Nor does the mark beside the company file that it names a placing, nor what the run kept in the companies
    // folder.
    QVERIFY(!QFileInfo::exists(placingsMark(company)));
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral(".orvexa-*")}, QDir::AllEntries | QDir::Hidden), QStringList());
    const QMap<QString, QByteArray> after = filesOf(folder);
    const auto db = Database::open(company);
    const Records is(*db);
    if (replaced) {
        // The user's files stand; the earlier files the writer set aside stay beside them under their second names.
        for (const QString &name : std::as_const(names))
            QVERIFY2(after.value(name) == Later, qPrintable(name));
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            QVERIFY2(names.contains(it.key()) || (it.key().contains(QLatin1String(".orx-old")) && it.value() == Earlier),
                     qPrintable(it.key()));
        QCOMPARE(is.audit, was.audit);
        return;
    }
    if (!kept) {
        // The earlier files as they were, and no record of the new ones; no folder made for them stays.
        QCOMPARE(after, before);
        QCOMPARE(entriesOf(folder), entriesBefore);
        QCOMPARE(is.audit, was.audit);
        QCOMPARE(is.logged, was.logged);
        QCOMPARE(is.pending, was.pending);
        return;
    }
    // Every file new, with its record; only the writer's own names in the folder.
    for (const QString &name : std::as_const(names)) {
        QVERIFY2(after.contains(name), qPrintable(name));
        QVERIFY2(after.value(name) != Earlier && !after.value(name).isEmpty(), qPrintable(name));
    }
    for (const QString &name : after.keys())
        QVERIFY2(names.contains(name) || name == QLatin1String("VIES.TXT"), qPrintable(name));
    if (vies)
        QVERIFY(after.value(QStringLiteral("VIES.TXT")) != Earlier);
    for (const QString &entry : entriesOf(folder))
        QVERIFY2(after.contains(entry) || entry == statementsFolder(month) || entry == declarationFolder(month)
                     || entry == BiFolder || entry == TemplatesFolder || entry == CopyFolder,
                 qPrintable(entry));
    QCOMPARE(is.audit, was.audit + (recordless(kind) ? 0 : 1));
    QCOMPARE(is.logged, was.logged + (kind == QLatin1String("saft") || kind == QLatin1String("d6") ? 1 : 0));
    QCOMPARE(is.pending, kind == QLatin1String("sepa") ? 0 : was.pending);
    if (kind == QLatin1String("copy"))
        QCOMPARE(CompanyRegistry::verifyBackupFiles(QDir(folder).filePath(CopyFolder + QStringLiteral("/копие.orx"))),
                 QString());
}

void TestPlacingKills::killedNewFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("placed"); // the new file stands after the start
    QTest::addColumn<bool>("rebooted");
    QTest::addColumn<bool>("fresh"); // the user's folder of the program is not there yet
    // The PDF painted in memory, the letters first painted whole in the run's own folder, then a part in the user's
    // folder.
    for (const char *kind : {"mail", "letters"}) {
        const bool mail = QByteArrayView(kind) == "mail";
        const char *made = mail ? "leftover made" : "leftover made#2";
        const char *written = mail ? "part written" : "part written#2";
        QTest::addRow("%s, its part made", kind) << kind << made << false << false << false;
        QTest::addRow("%s, its part written", kind) << kind << written << false << false << false;
        QTest::addRow("%s, its part written, rebooted", kind) << kind << written << false << true << false;
        QTest::addRow("%s, its name taken", kind) << kind << "file placed" << true << false << false;
        QTest::addRow("%s, its name taken, rebooted", kind) << kind << "file placed" << true << true << false;
        // The folder made for it goes again unless the file stays.
        QTest::addRow("%s, a new folder, its part made", kind) << kind << made << false << false << true;
        QTest::addRow("%s, a new folder, its part written, rebooted", kind) << kind << written << false << true << true;
        QTest::addRow("%s, a new folder, its name taken", kind) << kind << "file placed" << true << false << true;
    }
}

// A file kept in the user's folder under a name of its own, written by a run killed at each step, and the next
// start: the user's file of that name keeps its bytes, and beside it stands the whole new file or nothing, never an
// empty file or a part; nothing of the run stays in the temporary folder, nor a folder made for the file without it.
void TestPlacingKills::killedNewFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, step);
    QFETCH(bool, placed);
    QFETCH(bool, rebooted);
    QFETCH(bool, fresh);
    QTemporaryDir dir;
    const QString company = dir.filePath(QStringLiteral("firma.orx"));
    QVERIFY(companycopy::write(demo_->db(), company).ok());
    QVERIFY(AttachmentStore(demo_->db()).copyTo(AttachmentStore::pathFor(company)));
    // The child's documents folder, through the user's folders of its configuration.
    const QString config = dir.filePath(QStringLiteral("config"));
    const QString documents = dir.filePath(QStringLiteral("documents"));
    const QString folder = QDir(documents).filePath(QStringLiteral("Orvexa"));
    QVERIFY(QDir().mkpath(config) && QDir().mkpath(fresh ? documents : folder));
    QFile dirs(QDir(config).filePath(QStringLiteral("user-dirs.dirs")));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(documents) + "\"\n");
    dirs.close();
    // Another company's document of that name, or the user's own letters.
    const QString name = kind == QLatin1String("mail")
                             ? views::DocumentPrinting(demo_->db(), demo_->user()).pdfFileName(invoice_)
                             : QStringLiteral("Напомняне за плащане.pdf");
    if (!fresh)
        QVERIFY(writeWholeFile(QDir(folder).filePath(name), Earlier));
    const QStringList ownTemp = runFiles();
    const auto tempEntries = [] {
        return QDir(runsTemporaryFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    };
    const QStringList tempBefore = tempEntries();

    const Run run{kind, step, company, dir.path(), demo_->user(), demo_->app.periodStart(), demo_->app.workingDate(),
                  invoice_};
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), run.arguments());
    QVERIFY(child.waitForFinished(120000));
    QVERIFY2(child.exitStatus() == QProcess::CrashExit, qPrintable(child.readAllStandardError()));
    if (rebooted)
        reboot();

    clearInterruptedRuns(dir.path());

    QCOMPARE(runFiles(), ownTemp);
    QCOMPARE(tempEntries(), tempBefore);
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral(".orvexa-*")}, QDir::AllEntries | QDir::Hidden), QStringList());
    QCOMPARE(QFileInfo::exists(folder), placed || !fresh);
    QMap<QString, QByteArray> after = filesOf(folder);
    if (!fresh)
        QCOMPARE(after.take(name), Earlier);
    if (!placed) {
        QCOMPARE(entriesOf(folder), fresh ? QStringList() : QStringList{name});
        return;
    }
    const QString stem = QFileInfo(name).completeBaseName();
    QCOMPARE(after.keys(), QStringList{fresh ? name : stem + QStringLiteral(" (2).pdf")});
    const QByteArray pdf = after.first();
    QVERIFY(pdf.startsWith("%PDF-") && pdf.trimmed().endsWith("%%EOF"));
}

int main(int argc, char **argv)
{
    if (argc == 10 && std::strcmp(argv[1], "--killed-at") == 0)
        return runKilled(argc, argv);
    runsTemporaryFolder();
    QGuiApplication app(argc, argv);
    TestPlacingKills test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_placingkills.moc"
