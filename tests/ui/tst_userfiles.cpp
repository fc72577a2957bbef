// The files the program writes for the user: never in place of the company's own files or a backup, and each written
// whole or not at all, an earlier file of that name keeping its bytes when the disk takes no more.
#include "ui/forms/formfixture.h"
#include "ui/userfilesfixture.h"

#include "core/access.h"
#include "core/statementcache.h"
#include "core/tempfiles.h"
#include "core/xlsxreader.h"
#include "services/attachments.h"
#include "services/attachmentstore.h"
#include "services/bank.h"
#include "services/company.h"
#include "services/saft.h"
#include "services/security.h"
#include "ui/assetactions.h"
#include "ui/documentactions.h"
#include "ui/exchangeactions.h"
#include "ui/letteractions.h"
#include "ui/payrollactions.h"
#include "ui/saftactions.h"
#include "ui/sepaactions.h"
#include "ui/tablemodel.h"
#include "ui/vatactions.h"
#include "views/documentprinting.h"
#include "toolrun.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QUrl>

using namespace tuvel;
using tuvel::test::pdfText;
using tuvel::test::Demo;
using tuvel::test::FileSizeLimit;
using tuvel::test::FormCompany;
using tuvel::test::lastToast;

namespace {

const QString Password = QStringLiteral("дълга парола 1");

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The files of the company and their bytes, its documents and its attached files with the bytes they open with.
QString stateOf(const Database &db, const QString &user)
{
    QStringList state{db.scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toString()};
    const AttachmentService files(db, user);
    for (const Attachment &a : files.list({}, 0))
        state << a.fileName + QLatin1Char('=') + QString::fromUtf8(files.content(a.id).value_or("(none)"));
    return state.join(QLatin1Char('|'));
}

// What the disk takes while limited: less than any of the files below.
constexpr rlim_t FewKilobytes = 1024;

bool xmlReads(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The toast of a file written beside the window, once it comes.
QString awaitedToast(Demo &c, qsizetype before)
{
    QDeadlineTimer limit(120000);
    while (c.toasts.size() == before && !limit.hasExpired())
        c.toasts.wait(1000);
    return lastToast(c.toasts);
}

struct Writing {
    bool ok = false;
    QString told; // the toast or the refusal
    QString path; // the file written
};

// Writes the file of the kind into the folder, over `earlier` when the kind takes a file name; what the program
// answered and told.
Writing write(Demo &c, const QString &kind, const QString &folder, const QString &earlier)
{
    Writing w;
    const qsizetype shown = c.toasts.size();
    const QUrl file = QUrl::fromLocalFile(earlier);
    const QUrl dir = QUrl::fromLocalFile(folder);
    const auto toldNow = [&] { return c.toasts.size() > shown ? lastToast(c.toasts) : QString(); };
    w.path = earlier;
    if (kind == QLatin1String("document")) {
        DocumentActions actions;
        w.ok = actions.exportPdf(c.first("SELECT MIN(id) FROM documents WHERE kind = 'sell' AND status = 'posted'"), file);
        w.told = toldNow();
    } else if (kind == QLatin1String("trade")) {
        w.ok = views::DocumentPrinting(c.db(), c.app.userName())
                   .writeTradePdf(c.first("SELECT MIN(id) FROM trade_docs"), earlier);
    } else if (kind == QLatin1String("labels")) {
        AssetActions actions;
        w.ok = actions.assetLabels(file);
        w.told = toldNow();
    } else if (kind.startsWith(QLatin1String("table "))) {
        TableModel table;
        QSignalSpy built(&table, &TableModel::busyChanged);
        table.setView(QStringLiteral("nom.ch"));
        if (table.busy())
            built.wait(60000);
        w.ok = table.exportTo(file, kind.mid(6));
        w.told = toldNow();
    } else if (kind == QLatin1String("sealed")) {
        const QVariantMap r = tuvel::test::besideAnswer(c.forms, c.toasts, QStringLiteral("encbackup"),
                                                        {{QStringLiteral("folder"), folder},
                                                         {QStringLiteral("password"), Password},
                                                         {QStringLiteral("again"), Password}});
        w.ok = r.value(QStringLiteral("ok")).toBool();
        w.told = w.ok ? r.value(QStringLiteral("message")).toString() : r.value(QStringLiteral("error")).toString();
        // The archive beside the earlier one.
        w.path.clear();
        for (const QString &name : QDir(folder).entryList({QStringLiteral("*.orx-enc")}, QDir::Files)) {
            if (QDir(folder).filePath(name) != earlier)
                w.path = QDir(folder).filePath(name);
        }
    } else if (kind == QLatin1String("nap")) {
        VatActions actions;
        w.ok = actions.exportNapFiles(dir);
        w.told = toldNow();
    } else if (kind == QLatin1String("saft")) {
        SaftActions actions;
        const QDate month = c.app.periodStart();
        w.ok = actions.exportSaft(QStringLiteral("%1-%2").arg(month.year()).arg(month.month()), dir);
        w.told = awaitedToast(c, shown);
        w.ok = w.ok && !w.told.startsWith(QLatin1String("! "));
    } else if (kind == QLatin1String("exchange")) {
        ExchangeActions actions;
        w.ok = actions.exportExchange(QString::number(c.app.periodStart().year()), dir);
        w.told = awaitedToast(c, shown);
        w.ok = w.ok && !w.told.startsWith(QLatin1String("! "));
    } else if (kind == QLatin1String("payslips")) {
        PayrollActions actions;
        w.ok = actions.payslips(file);
        w.told = toldNow();
    } else if (kind == QLatin1String("sepa")) {
        SepaActions actions;
        w.ok = actions.exportSepa(file);
        w.told = toldNow();
    }
    return w;
}

// The file's name in the folder for the kind: the one the program gives it where it names it itself.
QString targetName(Demo &c, const QString &kind)
{
    if (kind == QLatin1String("nap"))
        return QStringLiteral("PRODAGBI.TXT");
    if (kind == QLatin1String("saft"))
        return SaftService(c.db(), c.app.userName()).monthlyFileName(c.app.periodStart().year(), c.app.periodStart().month());
    if (kind == QLatin1String("exchange"))
        return QStringLiteral("orx-obmen-%1.json").arg(c.app.periodStart().year());
    if (kind == QLatin1String("sealed"))
        return QStringLiteral("%1-%2.orx-enc")
            .arg(c.companyName(), QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm")));
    const QString suffix = kind == QLatin1String("sepa") ? QStringLiteral("xml")
                         : kind.startsWith(QLatin1String("table ")) ? kind.mid(6)
                                                                    : QStringLiteral("pdf");
    return QStringLiteral("файл за потребителя.%1").arg(suffix);
}

} // namespace

class TestUserFiles : public QObject {
    Q_OBJECT

private slots:
    void copyOntoTheCompanysFiles_data();
    void copyOntoTheCompanysFiles();
    void pdfOntoTheCompanyFile();
    void everyFileWrittenForTheUser_data();
    void everyFileWrittenForTheUser();
    void lettersWithoutAViewer_data();
    void lettersWithoutAViewer();
};

void TestUserFiles::copyOntoTheCompanysFiles_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    const QString again = QStringLiteral(" и не може да бъде заменен. Изберете друго име или друга папка.");
    QTest::newRow("the open company file") << "company" << QStringLiteral("е файлът на отворената фирма") + again;
    QTest::newRow("its side file") << "side" << QStringLiteral("пази прикачените файлове на отворената фирма") + again;
    QTest::newRow("a link to the company file") << "link" << QStringLiteral("е файлът на отворената фирма") + again;
    QTest::newRow("another company of the list") << "other" << QStringLiteral("е фирмен файл от списъка с фирми") + again;
    QTest::newRow("a backup") << "backup" << QStringLiteral("е архив на фирма") + again;
}

// "Копие в избран файл" onto the company's own files is refused with the reason; the company, its attached files and
// the work done after stay whole, after a reopening too, and the file chosen keeps its bytes.
void TestUserFiles::copyOntoTheCompanysFiles()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    FormCompany c;
    const AttachmentService files(c.db(), c.app.userName());
    QVERIFY(files.add(QStringLiteral("фактура.pdf"), "%PDF-1.4 фактура", {}, 0, 0, {}).ok());
    QVERIFY(files.add(QStringLiteral("договор.pdf"), "%PDF-1.4 договор", {}, 0, 0, {}).ok());
    QTemporaryDir elsewhere;
    QString path;
    if (target == QLatin1String("company")) {
        path = c.path;
    } else if (target == QLatin1String("side")) {
        path = AttachmentStore::pathFor(c.path);
    } else if (target == QLatin1String("link")) {
        path = elsewhere.filePath(QStringLiteral("копие.orx"));
        QVERIFY(QFile::link(c.path, path));
    } else if (target == QLatin1String("other")) {
        CompanyInfo other;
        other.name = QStringLiteral("Друга ООД");
        other.eik = QStringLiteral("123456786");
        QVERIFY(CompanyRegistry(c.dir.path()).create(other, 2026, QStringLiteral("Иван"), &path).ok());
    } else {
        QSignalSpy made(&c.app, &AppController::backupFinished);
        QVERIFY(c.app.backupNow());
        QVERIFY(made.wait());
        path = CompanyRegistry(c.dir.path()).backups(c.path).constFirst().path;
    }
    const QString before = stateOf(c.db(), c.app.userName());
    const QByteArray chosen = target == QLatin1String("other") || target == QLatin1String("backup") ? bytesOf(path)
                                                                                                    : QByteArray();

    QVERIFY(!c.forms.backupTo(QUrl::fromLocalFile(path).toString()));
    QCOMPARE(lastToast(c.toasts), QStringLiteral("! „%1“ %2").arg(QDir::toNativeSeparators(path), reason));
    QCOMPARE(stateOf(c.db(), c.app.userName()), before);
    if (!chosen.isEmpty())
        QCOMPARE(bytesOf(path), chosen);

    // The work goes on in the company file itself, and is there after a reopening.
    c.db().exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) VALUES ('МО', 'order', '2026-03-10')"));
    QVERIFY(files.add(QStringLiteral("ново.pdf"), "%PDF-1.4 ново", {}, 0, 0, {}).ok());
    const QString later = stateOf(c.db(), c.app.userName());
    QVERIFY(c.app.openCompany(c.path, false));
    QCOMPARE(stateOf(c.db(), c.app.userName()), later);
    QCOMPARE(c.db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

// A document's PDF pointed at the company file is refused with the reason, and nothing is said to be written.
void TestUserFiles::pdfOntoTheCompanyFile()
{
    FormCompany c;
    const qint64 id = c.db()
                          .exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) "
                                               "VALUES ('МО', 'order', '2026-03-10')"))
                          .lastInsertId()
                          .toLongLong();
    const QByteArray company = bytesOf(c.path);
    DocumentActions actions;
    QVERIFY(!actions.exportPdf(id, QUrl::fromLocalFile(c.path)));
    QCOMPARE(lastToast(c.toasts), QStringLiteral("! „%1“ е файлът на отворената фирма и не може да бъде заменен. Изберете "
                                          "друго име или друга папка.")
                               .arg(QDir::toNativeSeparators(c.path)));
    QCOMPARE(bytesOf(c.path), company);
    QVERIFY(c.app.openCompany(c.path, false));
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toInt(), 1);
}

void TestUserFiles::everyFileWrittenForTheUser_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"document", "trade", "table pdf", "labels", "payslips", "sealed", "table xlsx",
                             "table csv", "table json", "nap", "saft", "exchange", "sepa"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// Each file over an earlier one of its name while the disk takes only a few kilobytes: the program says it failed
// and the earlier file keeps its bytes. With room, each is whole and its reader reads it back.
void TestUserFiles::everyFileWrittenForTheUser()
{
    QFETCH(QString, kind);
    Demo c;
    if (kind == QLatin1String("sepa")) {
        // A payment order of an unpaid purchase waits for the file.
        bool ordered = false;
        c.db().each(QStringLiteral("SELECT id FROM documents WHERE kind = 'buy' AND status = 'posted' ORDER BY id"), {},
                    [&](const SqlRow &r) {
                        if (!ordered)
                            ordered = BankService{c.db(), c.app.userName()}
                                          .orderPayment(QStringLiteral("doc:%1").arg(r.integer(0)))
                                          .ok();
                    });
        QVERIFY(ordered);
    }
    QTemporaryDir out;
    const QString earlier = out.filePath(targetName(c, kind));
    const QByteArray earlierBytes = QByteArrayLiteral("the user's earlier file");
    writeBytes(earlier, earlierBytes);
    const QString side = AttachmentStore::pathFor(earlier);
    if (kind == QLatin1String("sealed"))
        writeBytes(side, earlierBytes);
    const QStringList before = QDir(out.path()).entryList(QDir::Files | QDir::Hidden);

    Writing cut;
    {
        const FileSizeLimit limit(FewKilobytes);
        cut = write(c, kind, out.path(), earlier);
    }
    QVERIFY2(!cut.ok, qPrintable(cut.told));
    if (kind != QLatin1String("trade"))
        QVERIFY2(cut.told.startsWith(QLatin1String("! ")) || (kind == QLatin1String("sealed") && !cut.told.isEmpty()),
                 qPrintable(cut.told));
    QCOMPARE(bytesOf(earlier), earlierBytes);
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), before);

    const Writing whole = write(c, kind, out.path(), earlier);
    QVERIFY2(whole.ok, qPrintable(whole.told));
    QVERIFY2(!whole.told.startsWith(QLatin1String("! ")), qPrintable(whole.told));
    QVERIFY(QFileInfo(whole.path).size() > qint64(FewKilobytes));
    if (kind == QLatin1String("sealed")) {
        // A new archive beside the earlier one, which it does not replace; it opens with the attached file.
        QCOMPARE(bytesOf(earlier), earlierBytes);
        QCOMPARE(bytesOf(side), earlierBytes);
        const QString target = out.filePath(QStringLiteral("отворен.orx"));
        QCOMPARE(SecurityService::openBackup(whole.path, Password, target).error, QString());
        QCOMPARE(CompanyRegistry::filesWithoutContent(target), QStringList());
        return;
    }
    const QByteArray bytes = bytesOf(whole.path);
    QVERIFY(bytes != earlierBytes);
    if (kind == QLatin1String("table xlsx")) {
        QString problem;
        QVERIFY(XlsxReader::read(bytes, &problem).size() > 2);
        QCOMPARE(problem, QString());
    } else if (kind == QLatin1String("table csv")) {
        QVERIFY(QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size() > 2);
    } else if (kind == QLatin1String("table json") || kind == QLatin1String("exchange")) {
        QJsonParseError error{};
        QJsonDocument::fromJson(bytes, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
    } else if (kind == QLatin1String("saft") || kind == QLatin1String("sepa")) {
        QVERIFY(xmlReads(whole.path));
    } else if (kind == QLatin1String("nap")) {
        // Each line of the sales ledger names the company's VAT number and ends as the agency's files do.
        const QByteArray vat = CompanyService(c.db()).info().vatNumber.toLatin1();
        const QList<QByteArray> lines = bytes.split('\n');
        QVERIFY(bytes.endsWith("\r\n"));
        for (const QByteArray &line : lines.mid(0, lines.size() - 1))
            QVERIFY2(line.contains(vat) && line.endsWith('\r'), line.constData());
    } else {
        QVERIFY2(pdfText(whole.path).contains(c.companyName()), qPrintable(pdfText(whole.path).left(200)));
    }
}

void TestUserFiles::lettersWithoutAViewer_data()
{
    QTest::addColumn<bool>("reminders");
    QTest::addColumn<QString>("title");
    QTest::newRow("payment reminders") << true << QStringLiteral("Напомняне за плащане");
    QTest::newRow("balance confirmations") << false << QStringLiteral("Потвърждение");
}

// Letters that no program opens are kept where the message says, outside the run's temporary folder that goes with
// the program, and a second batch beside the first.
void TestUserFiles::lettersWithoutAViewer()
{
    QFETCH(bool, reminders);
    QFETCH(QString, title);
    Demo demo;
    QObject noViewer;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &noViewer, "open"); // a handler without the method
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    const QString prefix = QStringLiteral("! Подготвени са ");
    const QString said = QStringLiteral(" писма, но няма програма, която да отвори файла: ");
    QStringList kept;
    for (int batch = 0; batch < 2; ++batch) {
        const int letters = reminders ? LetterActions().paymentReminders() : LetterActions().balanceConfirmations();
        QVERIFY(letters > 1);
        const QString toast = lastToast(demo.toasts);
        QVERIFY2(toast.startsWith(prefix + QString::number(letters) + said), qPrintable(toast));
        kept << QDir::fromNativeSeparators(toast.mid(toast.indexOf(said) + said.size()));
    }
    const auto removed = qScopeGuard([&] {
        for (const QString &path : std::as_const(kept))
            QFile::remove(path);
    });
    QCOMPARE(kept.removeDuplicates(), 0);
    for (const QString &path : std::as_const(kept)) {
        QVERIFY2(!path.startsWith(privateTempFolder()), qPrintable(path));
        QCOMPARE(QFileInfo(path).absolutePath(),
                 userDocumentsFolder());
        QVERIFY2(pdfText(path).contains(title), qPrintable(path));
        // Reminders are dated on the working date, as a document made now would be.
        if (reminders)
            QVERIFY2(pdfText(path).contains(demo.app.workingDate().toString(u"dd.MM.yyyy")), qPrintable(path));
        // Recorded for each partner it goes to, whose erasure removes it.
        QCOMPARE(demo.db().scalar(QStringLiteral("SELECT COUNT(*) FROM prepared_files WHERE path = ?"), {path}).toInt(),
                 demo.db().scalar(QStringLiteral("SELECT COUNT(DISTINCT person) FROM prepared_files WHERE path = ?"),
                                  {path}).toInt());
        QVERIFY(demo.db().scalar(QStringLiteral("SELECT COUNT(*) FROM prepared_files WHERE path = ?"), {path}).toInt() > 1);
    }
    // Nothing of them stays in the run's folder.
    QCOMPARE(QDir(privateTempFolder()).entryList({title + QLatin1Char('*')}, QDir::Files), QStringList());
}

QTEST_MAIN(TestUserFiles)

#include "tst_userfiles.moc"
