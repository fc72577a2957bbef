// What leaves the company (the exchange file, copies of the company file, a document's PDF, print and mail, an
// attached file, the VAT files, the assets' labels, the letters to clients, a view written into a file) only for a
// user who holds the right of what it carries, and never with nobody signed in.

#include "ui/journalsession.h"

#include "core/access.h"
#include "core/tempfiles.h"
#include "services/attachments.h"
#include "services/payroll.h"
#include "services/users.h"
#include "ui/documentactions.h"
#include "ui/assetactions.h"
#include "ui/exchangeactions.h"
#include "ui/letteractions.h"
#include "ui/vatactions.h"
#include "ui/forms/forms.h"
#include "ui/tablemodel.h"

#include <QDesktopServices>
#include <QDirIterator>
#include <QSignalSpy>

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString Password = QStringLiteral("Дълга парола 1");

// Takes the files and mails the program hands to the system, so that nothing opens during the test.
class Launcher : public QObject {
    Q_OBJECT

public slots:
    void open(const QUrl &url) { opened << url; }

public:
    QList<QUrl> opened;
};

// A posted purchase invoice with a file attached, a user whose role holds only the sales view and entry, and a
// chief accountant; both have passwords, so nobody is signed in until one signs in.
struct LeavingBooks : JournalSession {
    QTemporaryDir out;
    qint64 bought = 0;
    qint64 file = 0;

    LeavingBooks()
    {
        app.companiesFolder = QFileInfo(path()).absolutePath();
        bought = post(PostBooks::single(QStringLiteral("ФП"), bgWithVat, QStringLiteral("602"), 5000,
                                        QStringLiteral("77/2026")));
        // An unpaid sale long overdue: a balance to confirm and an invoice to remind of.
        db->exec(QStringLiteral("INSERT INTO account_features (account_code, feature) VALUES ('411', 'partner')"));
        DocumentInput sold = PostBooks::single(QStringLiteral("ФА"), bgWithVat, QStringLiteral("703"), 8000);
        sold.dueDate = QDate(2026, 3, 20);
        post(sold);
        const AttachmentService files(*db, access::System);
        const OpResult attached = files.add(QStringLiteral("оферта.txt"), QByteArray("Оферта за доставка"),
                                            QStringLiteral("document"), bought, 0, {});
        if (!attached.ok())
            qFatal("Not attached: %s", qPrintable(attached.error));
        file = attached.id;
        db->exec(QStringLiteral("INSERT INTO roles (code, name) VALUES ('sales_only', 'Продажби')"));
        db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('sales_only', 'sales.view'), "
                                "('sales_only', 'sales.enter')"));
        const UserService users(*db, access::System);
        for (const UserInput &u : {UserInput{0, QStringLiteral("ivan"), QStringLiteral("Иван Петров"),
                                             QStringLiteral("chief_accountant"), true, Password, {}},
                                   UserInput{0, QStringLiteral("petya"), QStringLiteral("Петя Стоянова"),
                                             QStringLiteral("sales_only"), true, Password, {}}}) {
            const OpResult saved = users.save(u);
            if (!saved.ok())
                qFatal("No user: %s", qPrintable(saved.error));
        }
        app.startSession();
    }

    // "narrow", "nobody" (a sign-in just failed) or "admin".
    void as(const QString &who)
    {
        if (who == QLatin1String("nobody")) {
            QVERIFY(!app.signIn(QStringLiteral("petya"), QStringLiteral("не е паролата")).isEmpty());
        } else {
            const QString login = who == QLatin1String("admin") ? QStringLiteral("ivan") : QStringLiteral("petya");
            QCOMPARE(app.signIn(login, Password), QString());
        }
        QCOMPARE(app.needsSignIn(), who == QLatin1String("nobody"));
    }

    // Every row of the file but the journalled refusals.
    QString kept() const
    {
        return snapshotBesideRefusals(*db);
    }
    int refusals() const
    {
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'Отказано действие: %'"))
            .toInt();
    }
};

// Every file under the folders, by path.
QStringList filesUnder(const QStringList &folders)
{
    QStringList found;
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
    }
    found.sort();
    return found;
}

} // namespace

class TestLeavingRights : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void calls_data();
    void calls();
    void pdfNameTakesTheRight_data();
    void pdfNameTakesTheRight();
    void rightToSeeByKind_data();
    void rightToSeeByKind();
    void tAccountTakesJournalRight_data();
    void tAccountTakesJournalRight();
    void scheduledBackupRunsAsTheProgram();
    void salaryFileTakesOneRight();

private:
    Launcher launcher_;
};

void TestLeavingRights::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &launcher_, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &launcher_, "open");
}

void TestLeavingRights::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
}

void TestLeavingRights::calls_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("right"); // the title the refusal names; empty: the call goes through
    const QString files = QStringLiteral("Администрация · архивиране, възстановяване и изнасяне на данните");
    const QString purchases = QStringLiteral("Покупки · преглед");
    const QString sales = QStringLiteral("Продажби · преглед");
    struct Call {
        const char *call;
        QString right;
        bool narrowMay; // the sales-only role may see what it carries
    };
    const QList<Call> calls = {
        {"exchange", files, false}, {"backupTo", files, false}, {"backupNow", files, false},
        {"exportPdf", purchases, false}, {"print", purchases, false}, {"preview", purchases, false},
        {"mail", purchases, false}, {"openAttachment", purchases, false},
        {"napFiles", QStringLiteral("ДДС · преглед"), false}, {"assetLabels", QStringLiteral("Активи · преглед"), false},
        {"confirmations", sales, true}, {"reminders", sales, true},
        {"viewExport", purchases, false}, {"salesViewExport", sales, true}, {"viewPrint", purchases, false},
        {"viewPermits", purchases, false}, {"companiesExport", QStringLiteral("Администрация · преглед"), false}};
    for (const Call &c : calls) {
        for (const char *who : {"narrow", "nobody", "admin"}) {
            const bool may = QLatin1String(who) == QLatin1String("admin")
                             || (c.narrowMay && QLatin1String(who) == QLatin1String("narrow"));
            QTest::addRow("%s by %s", c.call, who)
                << QString::fromLatin1(c.call) << QString::fromLatin1(who) << (may ? QString() : c.right);
        }
    }
}

void TestLeavingRights::calls()
{
    QFETCH(QString, call);
    QFETCH(QString, who);
    QFETCH(QString, right);
    LeavingBooks b;
    b.as(who);
    DocumentActions actions;
    ExchangeActions exchangeActions;
    Forms forms;
    QSignalSpy toasts(&b.app, &AppController::toastRequested);
    QSignalSpy backedUp(&b.app, &AppController::backupFinished);
    const QString company = b.kept();
    const int refusals = b.refusals();
    // The mail program gets the PDF from the documents folder.
    const QString mailed = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                               .filePath(QStringLiteral("Orvexa/ФП 77-2026.pdf"));
    QFile::remove(mailed);
    const QStringList watched{b.out.path(), b.app.companiesFolder + QStringLiteral("/backups"), privateTempFolder()};
    const QStringList before = filesUnder(watched);
    launcher_.opened.clear();

    bool went = false;
    if (call == QLatin1String("exchange"))
        went = exchangeActions.exportExchange(QStringLiteral("2026"), QUrl::fromLocalFile(b.out.path()));
    else if (call == QLatin1String("backupTo"))
        went = forms.backupTo(QUrl::fromLocalFile(b.out.filePath(QStringLiteral("копие.orx"))).toString());
    else if (call == QLatin1String("backupNow"))
        went = b.app.backupNow();
    else if (call == QLatin1String("exportPdf"))
        went = actions.exportPdf(b.bought, QUrl::fromLocalFile(b.out.filePath(QStringLiteral("ФП.pdf"))));
    else if (call == QLatin1String("print"))
        went = actions.print(b.bought);
    else if (call == QLatin1String("preview"))
        went = !actions.preview(b.bought).isEmpty();
    else if (call == QLatin1String("mail"))
        went = actions.sendByEmail(b.bought);
    else if (call == QLatin1String("openAttachment"))
        went = forms.openAttachment(b.file);
    else if (call == QLatin1String("napFiles"))
        went = VatActions().exportNapFiles(QUrl::fromLocalFile(b.out.path()));
    else if (call == QLatin1String("assetLabels"))
        went = AssetActions().assetLabels(QUrl::fromLocalFile(b.out.filePath(QStringLiteral("етикети.pdf"))));
    else if (call == QLatin1String("confirmations"))
        went = LetterActions().balanceConfirmations() > 0;
    else if (call == QLatin1String("reminders"))
        went = LetterActions().paymentReminders() > 0;
    else if (call == QLatin1String("viewPermits"))
        went = actions.permits(QStringLiteral("table:buy.inv"), true); // asked before a table's dialog opens
    else if (call.endsWith(QLatin1String("Export")) || call == QLatin1String("viewPrint")) {
        // The view as the window shows it, then written as a workbook.
        TableModel table;
        table.setView(call == QLatin1String("companiesExport") ? QStringLiteral("file.open")
                      : call != QLatin1String("salesViewExport") ? QStringLiteral("buy.inv")
                                                               : QStringLiteral("sales.inv"));
        QTRY_VERIFY(!table.busy());
        went = call == QLatin1String("viewPrint")
                   ? table.printTable()
                   : table.exportTo(QUrl::fromLocalFile(b.out.filePath(QStringLiteral("справка.xlsx"))),
                                    QStringLiteral("xlsx"));
    }
    // The company has no assets: the labels get as far as finding none.
    if (call == QLatin1String("assetLabels") && right.isEmpty()) {
        QVERIFY(!went);
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().at(0).toString(),
                 QStringLiteral("Няма активи в употреба, за които да се отпечатат етикети."));
        return;
    }
    QCOMPARE(went, right.isEmpty());

    if (right.isEmpty()) {
        // The exchange file and the backup are written beside the window.
        if (call == QLatin1String("exchange"))
            QTRY_VERIFY_WITH_TIMEOUT(b.app.jobText().isEmpty(), 20000);
        if (call == QLatin1String("backupNow")) {
            QVERIFY(backedUp.wait(20000));
            QCOMPARE(backedUp.first().at(0).toBool(), true);
        }
        if (call == QLatin1String("mail"))
            QVERIFY(QFile::remove(mailed));
        else
            QVERIFY(filesUnder(watched) != before || call == QLatin1String("preview")
                    || call == QLatin1String("viewPermits"));
        for (const QList<QVariant> &toast : std::as_const(toasts))
            QVERIFY2(!toast.at(1).toBool(), qPrintable(toast.at(0).toString()));
        return;
    }
    const QString refusal =
        who == QLatin1String("nobody")
            ? QStringLiteral("Няма влязъл потребител с права за това действие (%1).").arg(right)
            : QStringLiteral("Нямате право за това действие: %1 (роля Продажби).").arg(right);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first().at(0).toString(), refusal);
    QCOMPARE(toasts.first().at(1).toBool(), true);
    QCOMPARE(filesUnder(watched), before);
    QVERIFY(!QFile::exists(mailed));
    QVERIFY(launcher_.opened.isEmpty());
    QCOMPARE(backedUp.size(), 0);
    // Nothing of the company changed; the refusal itself is on record once.
    QCOMPARE(b.kept(), company);
    QCOMPARE(b.refusals(), refusals + 1);
}

void TestLeavingRights::pdfNameTakesTheRight_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("name");
    QTest::newRow("narrow") << "narrow" << "document.pdf";
    QTest::newRow("nobody") << "nobody" << "document.pdf";
    QTest::newRow("admin") << "admin" << "ФП 77-2026.pdf";
}

// The name of a document's PDF carries its type and number: only to who may see the document.
void TestLeavingRights::pdfNameTakesTheRight()
{
    QFETCH(QString, who);
    QFETCH(QString, name);
    LeavingBooks b;
    b.as(who);
    QSignalSpy toasts(&b.app, &AppController::toastRequested);
    const DocumentActions actions;
    QCOMPARE(actions.pdfFileName(b.bought), name);
    QCOMPARE(actions.suggestedPdfUrl(b.bought).fileName(), name);
    QCOMPARE(toasts.size(), 0);
}

void TestLeavingRights::rightToSeeByKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("post");
    QTest::newRow("sale") << "sell" << "sales.view" << "sales.post";
    QTest::newRow("purchase") << "buy" << "buy.view" << "buy.post";
    QTest::newRow("protocol: listed with the purchases, entered under VAT") << "vop" << "buy.view" << "vat.post";
    QTest::newRow("bank") << "bank" << "bank.view" << "bank.post";
    QTest::newRow("cash") << "cash" << "bank.view" << "bank.post";
    QTest::newRow("payroll: in the journal") << "payroll" << "ops.view" << "hr.post";
    QTest::newRow("stock receipt: in the journal") << "stock" << "ops.view" << "inv.post";
    QTest::newRow("memorial order") << "order" << "ops.view" << "ops.post";
    QTest::newRow("storno") << "storno" << "ops.view" << "ops.post";
}

void TestLeavingRights::rightToSeeByKind()
{
    QFETCH(QString, kind);
    QFETCH(QString, view);
    QFETCH(QString, post);
    QCOMPARE(rights::forDocument(kind, rights::DocumentOp::View), view);
    QCOMPARE(rights::forDocument(kind, rights::DocumentOp::Post), post);
    QVERIFY(access::isKnown(rights::forDocument(kind, rights::DocumentOp::Enter)));
    QVERIFY(access::isKnown(rights::forDocument(kind, rights::DocumentOp::Delete)));
}

void TestLeavingRights::tAccountTakesJournalRight_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("shown");
    // The purchase's supplier and its VAT, and the sale's customer: an account holds lines of every kind.
    QTest::newRow("supplier, sales only") << "narrow" << "401" << false;
    QTest::newRow("purchase VAT, sales only") << "narrow" << "4531" << false;
    QTest::newRow("customer, sales only") << "narrow" << "411" << false;
    QTest::newRow("supplier, nobody signed in") << "nobody" << "401" << false;
    QTest::newRow("supplier, chief accountant") << "admin" << "401" << true;
}

// The T-account under the journal lists every line on the account, of whatever document: it takes the journal's
// right, and nobody signed in sees none.
void TestLeavingRights::tAccountTakesJournalRight()
{
    QFETCH(QString, who);
    QFETCH(QString, account);
    QFETCH(bool, shown);
    LeavingBooks b;
    b.as(who);
    QSignalSpy toasts(&b.app, &AppController::toastRequested);
    const int refusals = b.refusals();
    const QVariantMap t = DocumentActions().tAccount(account);
    if (shown) {
        QCOMPARE(t.value(QStringLiteral("code")).toString(), account);
        // 50,00 of goods and 10,00 of VAT owed to the supplier.
        QCOMPARE(t.value(QStringLiteral("creditTotal")).toString(), QStringLiteral("60,00"));
        QCOMPARE(toasts.size(), 0);
        return;
    }
    QVERIFY(t.isEmpty());
    const QString right = QStringLiteral("Операции · преглед");
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first().at(0).toString(),
             who == QLatin1String("nobody")
                 ? QStringLiteral("Няма влязъл потребител с права за това действие (%1).").arg(right)
                 : QStringLiteral("Нямате право за това действие: %1 (роля Продажби).").arg(right));
    QCOMPARE(toasts.first().at(1).toBool(), true);
    QCOMPARE(b.refusals(), refusals + 1);
}

// The copy on a schedule is the program's own work into the company's backups folder: it needs no right of the user.
void TestLeavingRights::scheduledBackupRunsAsTheProgram()
{
    LeavingBooks b;
    b.as(QStringLiteral("narrow"));
    QSignalSpy backedUp(&b.app, &AppController::backupFinished);
    QVERIFY(b.app.backupIfDue(QDateTime::currentDateTime()));
    QVERIFY(backedUp.wait(20000));
    QCOMPARE(backedUp.first().at(0).toBool(), true);
    // The backup, and the copy of its attached files beside it, with this run's mark.
    QStringList written = filesUnder({b.app.companiesFolder + QStringLiteral("/backups")});
    written.removeIf([](const QString &file) { return file.endsWith(QStringLiteral(".orvexa%1.lock").arg(runTag())); });
    written.sort();
    QCOMPARE(written.size(), 2);
    QVERIFY(written.at(0).endsWith(QLatin1String(".orx")));
    QCOMPARE(written.at(1), written.at(0) + QStringLiteral("-files"));
}

// The salary file asks one right before its dialog and in the service that writes it: a user who only sees the
// payroll gets no dialog, and the service refuses the same right.
void TestLeavingRights::salaryFileTakesOneRight()
{
    LeavingBooks b;
    b.db->exec(QStringLiteral("INSERT INTO roles (code, name) VALUES ('payroll_view', 'Преглед на ТРЗ')"));
    b.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('payroll_view', 'hr.view')"));
    QVERIFY(UserService(*b.db, access::System)
                .save(UserInput{0, QStringLiteral("gosho"), QStringLiteral("Георги Колев"),
                                QStringLiteral("payroll_view"), true, Password, {}})
                .ok());
    QCOMPARE(b.app.signIn(QStringLiteral("gosho"), Password), QString());
    QSignalSpy toasts(&b.app, &AppController::toastRequested);
    const QString refusal =
        QStringLiteral("Нямате право за това действие: ТРЗ · въвеждане и редакция (роля Преглед на ТРЗ).");
    DocumentActions actions;
    QVERIFY(!actions.permits(QStringLiteral("salaryFile"), true));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first().at(0).toString(), refusal);
    const QString path = b.out.filePath(QStringLiteral("заплати.xml"));
    QCOMPARE((PayrollService{*b.db, b.app.userName()}).salaryFile(2026, 3, path).error, refusal);
    QVERIFY(!QFile::exists(path));

    b.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('payroll_view', 'hr.enter')"));
    QVERIFY(actions.permits(QStringLiteral("salaryFile"), true));
}

QTEST_MAIN(TestLeavingRights)
#include "tst_leavingrights.moc"
