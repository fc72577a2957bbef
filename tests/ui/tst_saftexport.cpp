/*
 * Runs exports through the UI actions and submits SAF-T forms, then checks what comes of them:
 * toasts, the status bar's job text, the files in the folder and the row in declaration_log. Each
 * test builds its own SaftSession, which fills the books, opens them in an AppController and
 * queues the controller's toasts. An export call only tells by its bool whether the work began;
 * the outcome arrives later as a toast. The tests therefore wait for that toast before they look
 * at the folder or the log.
 */
#include "services/saftfixture.h"

#include "app/appcontroller.h"
#include "core/access.h"
#include "ui/exchangeactions.h"
#include "ui/saftactions.h"
#include "ui/forms/forms.h"
#include "ui/tablemodel.h"

#include <QSignalSpy>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// The month of every kind of document, opened in the controller as the program opens it.
struct SaftSession : SaftBooks {
    // Declared ahead of toasts, whose initialiser takes its address: members are built in this
    // order and destroyed in reverse, so the spy goes before its sender.
    AppController app;
    QSignalSpy toasts{&app, &AppController::toastRequested};
    QStringList jobTexts;

    SaftSession()
    {
        month();
        // A failure here ends the program, since a QVERIFY in a constructor would only return and
        // let the test run on without a company.
        if (!app.openCompany(path(), false))
            qFatal("The company does not open: %s", qPrintable(app.lastError()));
        // Connected after the opening, and the toasts emptied next, so that both lists hold only
        // what the test itself sets off; a toast left from the opening would be the first that
        // waitForToast() returns.
        QObject::connect(&app, &AppController::jobTextChanged, &app, [this] { jobTexts << app.jobText(); });
        toasts.clear();
    }

    // The toast of the finished export: "error:" or "toast:" and its text.
    QString waitForToast()
    {
        // The queue is looked at first because wait() answers only to a signal that comes while it
        // waits; a toast already there would cost the full 60 seconds and then be missed.
        if (toasts.isEmpty() && !toasts.wait(60000))
            return QStringLiteral("no toast");
        // Takes the oldest toast out, so calls one after another read them in the order they were
        // raised.
        const QList<QVariant> args = toasts.takeFirst();
        return (args.at(1).toBool() ? QStringLiteral("error:") : QStringLiteral("toast:")) + args.at(0).toString();
    }
};

} // namespace

class TestSaftExport : public QObject {
    Q_OBJECT

private slots:
    void writesTheMonthBesideTheWindow();
    void refusalWritesNothing();
    void forms();
    void anotherWorksLineStays_data();
    void anotherWorksLineStays();
};

// The file is written by a thread of its own while the window goes on; its progress shows in the status bar, and the
// file is logged once it is whole.
void TestSaftExport::writesTheMonthBesideTheWindow()
{
    SaftSession s;
    QTemporaryDir folder;
    SaftActions saftActions;
    // The SAF-T page of March, open while the file is written.
    s.db->exec(QStringLiteral("INSERT OR IGNORE INTO periods (year, month, status) VALUES (2026, 3, 'open')"));
    // The period went in by plain SQL, behind the controller's back, so it is told of the change
    // before the page is set up.
    s.app.documentsModified();
    TableModel page;
    page.setView(QStringLiteral("file.sf"));
    // Finds the row by its label, not its place. An empty result means either an empty second cell
    // or no such row.
    const auto lastFile = [&page] {
        for (int row = 0; row < page.rowCount(); ++row) {
            const QVariantList cells = page.data(page.index(row), TableModel::CellsRole).toList();
            if (cells.value(0).toMap().value(QStringLiteral("text")).toString() == QStringLiteral("Последен създаден файл"))
                return cells.value(1).toMap().value(QStringLiteral("text")).toString();
        }
        return QString();
    };
    QCOMPARE(page.title(), QStringLiteral("SAF-T за 03.2026"));
    QCOMPARE(lastFile(), QString());
    const bool started = saftActions.exportSaft(QStringLiteral("2026-3"), QUrl::fromLocalFile(folder.path()));
    // The reason of a refused start is in the toasts, so they are printed before the check ends
    // the test.
    if (!started)
        qWarning() << s.toasts;
    QVERIFY(started);
    QVERIFY(!s.app.jobText().isEmpty());
    // A second request while the first is running is refused.
    QVERIFY(!saftActions.exportSaft(QStringLiteral("2026-3"), QUrl::fromLocalFile(folder.path())));
    // The second request's refusal is ahead in the queue, although the first export began earlier:
    // that one reports only when it ends.
    QCOMPARE(s.waitForToast(), QStringLiteral("error:Файлът SAF-T още се записва."));
    const QString file = QDir(folder.path()).filePath(QStringLiteral("175074752_03_2026.xml"));
    QCOMPARE(s.waitForToast(), QStringLiteral("toast:Файлът SAF-T е записан: %1 · 10 документа")
                                   .arg(QDir::toNativeSeparators(file)));
    QCOMPARE(s.app.jobText(), QString());
    // How many percentages show depends on the timing, so only the first text, at 0 %, is compared
    // in full.
    QVERIFY(s.jobTexts.size() >= 2);
    QCOMPARE(s.jobTexts.first(), QStringLiteral("Файл SAF-T… 0 %"));
    QVERIFY(bytesOf(file).startsWith("<?xml"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("175074752_03_2026.xml")});
    // One string checks the whole row: in SQL a NULL in any of the joined columns would make all
    // of it NULL.
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT kind || ' ' || year || ' ' || month || ' ' || file_name || ' ' || records "
                                         "FROM declaration_log"))
                 .toString(),
             QStringLiteral("SAFTM 2026 3 175074752_03_2026.xml 10"));
    // The open page shows the file at once.
    QTRY_VERIFY2_WITH_TIMEOUT(lastFile().startsWith(QStringLiteral("175074752_03_2026.xml · ")),
                              qPrintable(lastFile()), 10000);
}

// A month that the problems stop gives the first problem's text; no file, no log line, and an earlier file of the
// same name stays as it was.
void TestSaftExport::refusalWritesNothing()
{
    SaftSession s;
    // Without its row in saft_accounts, account 602 has no counterpart, which is the problem the
    // export has to stop at.
    s.db->exec(QStringLiteral("DELETE FROM saft_accounts WHERE account_code = '602'"));
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("175074752_03_2026.xml"));
    QFile earlier(file);
    QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier") == 7);
    earlier.close();
    SaftActions saftActions;
    // The start succeeds here, as the month's problems are reported by toast; the missing right
    // below is refused by the call itself.
    QVERIFY(saftActions.exportSaft(QStringLiteral("2026-3"), QUrl::fromLocalFile(folder.path())));
    QCOMPARE(s.waitForToast(),
             QStringLiteral("error:Сметка 602 „Разходи 602“ няма съответна сметка в номенклатурата на НАП."));
    QCOMPARE(bytesOf(file), QByteArray("earlier"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("175074752_03_2026.xml")});
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM declaration_log")).toInt(), 0);
    QCOMPARE(s.app.jobText(), QString());

    // A user who may not see the SAF-T page gets no file either.
    s.db->exec(QStringLiteral("INSERT INTO roles (code, name) VALUES ('guest', 'Гост')"));
    s.db->exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES ('guest', 'Гост', 'guest')"));
    // The guest was added by SQL after the company was opened, so the session and the rights are
    // taken anew before the export is tried.
    s.app.startSession();
    s.app.updateRights();
    s.toasts.clear();
    QVERIFY(!saftActions.exportSaft(QStringLiteral("2026-3"), QUrl::fromLocalFile(folder.path())));
    QVERIFY(s.waitForToast().startsWith(QStringLiteral("error:Нямате право за това действие: ") +
                                        access::rightTitle(QStringLiteral("admin.view"))));
    QVERIFY(s.app.jobText().isEmpty());
    QCOMPARE(bytesOf(file), QByteArray("earlier"));
}

void TestSaftExport::forms()
{
    SaftSession s;
    Forms forms;
    const QVariantMap set = forms.form(QStringLiteral("saftset:0"));
    QCOMPARE(set.value(QStringLiteral("title")).toString(), QStringLiteral("Данни за файла SAF-T"));
    // Only the group is wrong: the same city and basis go through once "x" becomes "3", which is
    // read back as the number 3.
    QVariantMap values{{"city", "Пловдив"}, {"basis", "A"}, {"group", "x"}};
    QCOMPARE(forms.submit(QStringLiteral("saftset:0"), values).value(QStringLiteral("error")).toString(),
             QStringLiteral("Изберете дали фирмата е част от група."));
    values.insert(QStringLiteral("group"), QStringLiteral("3"));
    QCOMPARE(forms.submit(QStringLiteral("saftset:0"), values).value(QStringLiteral("error")).toString(), QString());
    QCOMPARE(s.saft().settings().city, QStringLiteral("Пловдив"));
    QCOMPARE(s.saft().settings().group, 3);

    const QVariantList options = forms.form(QStringLiteral("saftacc:702"))
                                     .value(QStringLiteral("fields"))
                                     .toList()
                                     .first()
                                     .toMap()
                                     .value(QStringLiteral("options"))
                                     .toList();
    // The first option has an empty value and leaves the choice to the account's code; the real
    // ones for 702 start with 70.
    QCOMPARE(options.at(0).toMap().value(QStringLiteral("value")).toString(), QString());
    QCOMPARE(options.at(0).toMap().value(QStringLiteral("text")).toString(), QStringLiteral("— по кода на сметката —"));
    QVERIFY(options.at(1).toMap().value(QStringLiteral("value")).toString().startsWith(QLatin1String("70")));
    QCOMPARE(forms.submit(QStringLiteral("saftacc:602"), {{"saft", ""}}).value(QStringLiteral("error")).toString(),
             QString());
    QCOMPARE(s.saft().accountOf(QStringLiteral("602")), QString());

    // The code is typed in small letters and stored in capitals: xp1 becomes XP1.
    QCOMPARE(forms.submit(QStringLiteral("saftunit:пакет"), {{"code", "xp1"}}).value(QStringLiteral("error")).toString(),
             QString());
    QCOMPARE(s.saft().unitOf(QStringLiteral("пакет")), QStringLiteral("XP1"));

    const QString party = QStringLiteral("saftparty:%1").arg(s.bgPlain);
    // 31.02.2026 has the right shape but is no real day, and gets the same message as a malformed
    // date. 1.2.2026, without leading zeros, is accepted and stored as 2026-02-01.
    QCOMPARE(forms.submit(party, {{"related", true}, {"from", "31.02.2026"}}).value(QStringLiteral("error")).toString(),
             QStringLiteral("Датата е във вида дд.мм.гггг."));
    QCOMPARE(forms.submit(party, {{"related", true}, {"from", "1.2.2026"}}).value(QStringLiteral("error")).toString(),
             QString());
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT related_from FROM partners WHERE id = ?"), {s.bgPlain}).toString(),
             QStringLiteral("2026-02-01"));
    QCOMPARE(forms.form(QStringLiteral("saftparty:999")).value(QStringLiteral("subtitle")).toString(),
             QStringLiteral("контрагентът вече не съществува"));
}

void TestSaftExport::anotherWorksLineStays_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("SAF-T") << "saft";
    QTest::newRow("exchange") << "exchange";
}

// A file written while another work's line shows in the status bar is written all the same, without a line of its
// own, and its end leaves the other's line as it was.
void TestSaftExport::anotherWorksLineStays()
{
    QFETCH(QString, file);
    SaftSession s;
    QTemporaryDir folder;
    const QString other = QStringLiteral("Архивиране на фирмата…");
    const quint64 line = s.app.claimJobLine(other);
    QVERIFY(line != 0);
    // The claim has changed the text itself; with that dropped, the empty list further down proves
    // the export did not touch the line even for a moment.
    s.jobTexts.clear();
    SaftActions saftActions;
    ExchangeActions exchangeActions;
    QVERIFY(file == QLatin1String("saft")
                ? saftActions.exportSaft(QStringLiteral("2026-3"), QUrl::fromLocalFile(folder.path()))
                : exchangeActions.exportExchange(QStringLiteral("2026"), QUrl::fromLocalFile(folder.path())));
    QVERIFY(s.waitForToast().startsWith(QStringLiteral("toast:")));
    QCOMPARE(s.app.jobText(), other);
    QCOMPARE(s.jobTexts, QStringList());
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 1);
    // The number given by the claim releases the line, and only then does the text go empty.
    s.app.releaseJobLine(line);
    QCOMPARE(s.app.jobText(), QString());
}

QTEST_MAIN(TestSaftExport)
#include "tst_saftexport.moc"
