/*
 * Drives the mailing of documents, payslips and scheduled reports through the forms, the document
 * actions and the application controller, mostly against a small SMTP server started by the test.
 * A MailSession holds the company and the forms; mailVia stores the outgoing server in it, a form
 * is submitted by a key such as "mail:7", and the test compares the answer with what the server
 * received and what the audit trail gained. The Qt message handler, the desktop's URL handlers and
 * the runner of MailService belong to the whole process, so a test that replaces the last two puts
 * them back before it ends.
 */
#include "services/mailfixture.h"
#include "ui/journalsession.h"

#include "core/access.h"
#include "core/documentrepository.h"
#include "core/statementcache.h"
#include "services/einvoice.h"
#include "services/gdpr.h"
#include "services/mail.h"
#include "services/reportschedules.h"
#include "ui/documentactions.h"
#include "ui/forms/forms.h"
#include "views/documentprinting.h"
#include "views/mailviews.h"
#include "views/registry.h"

#include "payslipfixture.h"
#include "testsupport.h"
#include "toolrun.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QScopeGuard>
#include <QSettings>
#include <QTimer>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// Holds Cyrillic letters, so the sign-in is tried with a password outside ASCII. What is stored or
// logged is searched for this same constant.
const QString Password = QStringLiteral("Зимна-парола-2026!");
const QString Actor = QStringLiteral("Иван Петров");

// Every message of the Qt log while the test runs.
QStringList logged;
// Does not pass the message on to the handler it replaces, so the texts are found in the list and
// not in the test's output. The list grows over all tests until one clears it.
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    logged << text;
}

// The session most tests start from. The base is built first, so the company database is open when
// the constructor gives the company its bank account, and documents posted later find it there.
struct MailSession : JournalSession {
    Forms forms;

    MailSession() { db->exec(QStringLiteral("UPDATE company SET iban = 'BG80 BNBG 9661 1020 3456 78'")); }

    // Stores the outgoing server as the settings form would, but without a form. No password is
    // among the settings. A QVERIFY that fails here leaves this helper and not the test calling
    // it, which then goes on with the settings it had.
    void mailVia(quint16 port, const QString &security, const QString &user = {})
    {
        // The values go by position: host, port, security, user, sender's address, sender's name.
        // A swap of two strings would compile.
        MailSettings s{QStringLiteral("localhost"), port, security, user, QStringLiteral("office@vuruzur.bg"),
                       QStringLiteral("Вурузур ООД")};
        QVERIFY(MailService(*db, Actor).saveSettings(s).ok());
    }
    // A sales invoice of coffee to the partner with a VAT number.
    static DocumentInput coffee(qint64 partner, qint64 price = 12'500'000)
    {
        // Quantity and price are counted in millionths: 2'000'000 is 2 pieces and the default
        // 12'500'000 is 12,50. With 20 % VAT the invoice comes to 2 × 12,50 × 1,20 = 30,00.
        DocumentInput in = invoice(partner, {goodsLine(QStringLiteral("Кафе"), 2'000'000, price)});
        in.typeCode = QStringLiteral("ФА");
        return in;
    }
    // The housekeeping's mailing of the due schedules, run to its end: the number sent.
    int mailDue(const QDateTime &when)
    {
        // The spy has to exist before the mailing starts, or a signal sent early would be missed.
        // When sendDueReports starts nothing it returns 0 and no signal is awaited.
        QSignalSpy over(&app, &AppController::reportsMailed);
        if (app.sendDueReports(when) == 0)
            return 0;
        // A signal that does not come in the spy's default waiting time gives -1, so that a
        // mailing that hangs is not taken for one that ended with 0 sent, as a failed run does.
        return over.wait() ? over.first().first().toInt() : -1;
    }
    QStringList fieldKeys(const QString &key) const
    {
        // Asks for the form anew at each call, so the keys show the state of this moment: a
        // remembered password or a storno posted meanwhile changes them. A form without fields
        // gives an empty list.
        QStringList keys;
        for (const QVariant &f : forms.form(key).value(QStringLiteral("fields")).toList())
            keys << f.toMap().value(QStringLiteral("key")).toString();
        return keys;
    }
    qint64 employee(const QString &name, const QString &email) { return mailedEmployee(*db, name, email); }
    void payroll(const QList<qint64> &employees) { postedPayroll(*db, employees); }
};

// The trial balance mailed to the boss at this frequency.
ReportSchedule trialBalanceSchedule(const QString &frequency)
{
    // The number is left unset, so saving the result adds a schedule and saving it twice adds two.
    // Day, period and format keep their defaults; tests of monthly schedules set the day
    // themselves.
    ReportSchedule sch;
    sch.viewKey = QStringLiteral("rep.tb");
    sch.title = QStringLiteral("Оборотна ведомост");
    sch.recipients = QStringLiteral("boss@firma.bg");
    sch.frequency = frequency;
    return sch;
}

QByteArray sha256(const QByteArray &data)
{
    // Hexadecimal digits in lower case, the notation in which the test server reports the digest
    // of an attachment.
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// Takes the links the program hands to the desktop.
class Desktop : public QObject {
    Q_OBJECT
public:
    // Kept in the order of arrival, which mailProgram relies on: the folder with the PDF comes
    // first and the letter second.
    QList<QUrl> opened;
    bool accept = true;
public slots:
    // Called through the meta-object by the name "open" given to setUrlHandler, so it must stay a
    // slot of this name taking one QUrl. A rename would compile and then fail at run time.
    void open(const QUrl &url)
    {
        if (accept)
            opened << url;
    }
};

} // namespace

// Each test that needs a company or a server makes its own, so the numbers of letters, audit lines
// and schedules start afresh and the tests do not depend on each other's order.
class TestMailForms : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Moves the standard places for data, configuration and cache to test directories. It
        // affects paths asked for afterwards, so it has to come before the first session.
        QStandardPaths::setTestModeEnabled(true);
        // Installed once for the whole run: mailProgram and invoiceByMail read the list it fills,
        // and without it their checks of the log would pass on an empty list.
        qInstallMessageHandler(keepMessage);
    }

    // Sends one invoice through its form twice, first with a wrong password and then with the
    // right one, and takes the received letter apart. The steps build on each other: the audit
    // count, the remembered password and the number of the letter on the server follow from what
    // was sent before.
    void invoiceByMail()
    {
        TestCertificates certs;
        QVERIFY(certs.made);
        // This server demands encryption by STARTTLS, using the certificate made for the test, and
        // a sign-in. A port of 0 means that it did not start, so the port is checked before it
        // goes into the settings.
        SmtpServer server({"--starttls", certs.cert, certs.key, "--login", "ivan", Password});
        QVERIFY(server.port != 0);
        MailSession s;
        s.mailVia(server.port, QStringLiteral("starttls"), QStringLiteral("ivan"));
        s.db->exec(QStringLiteral("UPDATE partners SET email = 'alfa@example.com' WHERE id = ?"), {s.bgWithVat});
        DocumentInput in = invoice(s.bgWithVat, {goodsLine(QStringLiteral("Кафе"), 2'000'000, 12'500'000)});
        in.typeCode = QStringLiteral("ФА");
        // The due date is set because the letter names it; without one the sentence compared below
        // could not end with "с падеж 24.03.2026".
        in.dueDate = QDate(2026, 3, 24);
        const qint64 id = s.post(in);
        const Document doc = *DocumentRepository(*s.db).load(id);
        const QString key = QStringLiteral("mail:%1").arg(id);

        // The password is asked for because the settings name a user and this run has no password
        // yet. The same form loses the field after the successful sending.
        QCOMPARE(s.fieldKeys(key), (QStringList{"to", "subject", "note", "pdf", "ubl", "password"}));
        // Two recipients in one field, parted by a semicolon, the second with capitals that must
        // reach the message unchanged. The empty subject stands for the default one, which is
        // compared with the received letter further down.
        QVariantMap values{{"to", "alfa@example.com; Second@Example.com"},
                           {"subject", ""},
                           {"note", "Моля, платете до падежа."},
                           {"pdf", true},
                           {"ubl", true},
                           {"password", "грешна"}};
        // A wrong password: refused by the server, nothing sent, nothing remembered; the trail has the attempt and
        // why it failed.
        const int audits = s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toInt();
        QVariantMap answer = s.forms.submit(key, values);
        QCOMPARE(answer.value("ok").toBool(), false);
        QVERIFY(answer.value("error").toString().startsWith(QStringLiteral("Входът в пощенския сървър е отказан")));
        QVERIFY(s.app.mailPassword().isEmpty());
        QCOMPARE(server.received(), 0);
        // Two more lines: one for the attempt and, after it, one for the failure. The newest line
        // is therefore the failure, which the next check reads by descending id.
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toInt(), audits + 2);
        QVERIFY(s.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1"))
                    .toString()
                    .startsWith(QStringLiteral("Неизпратено по пощата: %1 до ").arg(doc.reference())));

        // The same key and values with one field changed, as when the user corrects the password
        // in the form that stayed open.
        values["password"] = Password;
        answer = s.forms.submit(key, values);
        QVERIFY2(answer.value("ok").toBool(), qPrintable(answer.value("error").toString()));
        QCOMPARE(answer.value("message").toString(),
                 QStringLiteral("%1 е изпратен до alfa@example.com, Second@Example.com.").arg(doc.reference()));
        QCOMPARE(s.app.mailPassword(), Password);
        // The password is asked no more in this run.
        QVERIFY(!s.fieldKeys(key).contains(QStringLiteral("password")));

        // One letter and not two: the refused sign-in left nothing on the server, so the letter
        // read next by the number 1 is that of the second attempt.
        QCOMPARE(server.received(), 1);
        // Receives the attachments of the letter, each under its number, so the file "1" read
        // below is the PDF, the first of the two.
        QTemporaryDir parts;
        const QJsonObject got = server.message(1, parts.path());
        QCOMPARE(got.value("subject").toString(), DocumentActions::mailSubject(doc, QStringLiteral("Вурузур ООД")));
        // The comparison before this one uses the program's own function on both sides and would
        // miss a mistake in it. This check spells out the beginning: the reference, the document's
        // date and the separator.
        QVERIFY(got.value("subject").toString().startsWith(doc.reference() + QStringLiteral(" от 10.03.2026 · ")));
        QCOMPARE(got.value("from").toString(), QStringLiteral("Вурузур ООД <office@vuruzur.bg>"));
        // The letter is compared whole. The note typed in the form stands as a paragraph of its
        // own between the sentence about the document and the closing, and 30,00 is 2 × 12,50 with
        // 20 % VAT.
        QCOMPARE(got.value("body").toString(),
                 QStringLiteral("Здравейте,\n\nприложено Ви изпращаме %1 от 10.03.2026 на стойност 30,00 EUR, с падеж "
                                "24.03.2026.\n\nМоля, платете до падежа.\n\nПоздрави,\nВурузур ООД\n")
                     .arg(doc.reference()));
        const QJsonArray attached = got.value("attachments").toArray();
        QCOMPARE(attached.size(), 2);
        // Gets no database: it finds the company open in the session by itself, so the session
        // must exist when its methods are called.
        DocumentActions actions;
        QCOMPARE(attached.at(0)["name"].toString(), actions.pdfFileName(id));
        QCOMPARE(attached.at(0)["type"].toString(), QStringLiteral("application/pdf"));
        // The PDF carries its moment of making; its text and length are those of the document's PDF.
        QCOMPARE(attached.at(0)["size"].toInt(), actions.pdfBytes(id).size());
        const QString text = pdfText(QDir(parts.path()).filePath(QStringLiteral("1")));
        QVERIFY2(text.contains(QStringLiteral("30,00")), qPrintable(text));
        // Unlike the PDF, the e-invoice built a second time has to be the same byte for byte,
        // which allows comparing digests instead of lengths.
        const QByteArray xml = EInvoiceService(*s.db, Actor).xml(id);
        QCOMPARE(attached.at(1)["name"].toString(), EInvoiceService(*s.db, Actor).fileName(id));
        QCOMPARE(attached.at(1)["sha256"].toString().toLatin1(), sha256(xml));
        // A line of a mail message may hold at most 998 characters besides its line end (RFC
        // 5322). Two attachments encoded without wrapping would break this at once.
        QVERIFY(got.value("longestLine").toInt() <= 998);
        // The trail line is tied to the document by entity and number, so the sending can be found
        // from the document and not just from its text.
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT entity || ' ' || entity_id FROM audit_log ORDER BY id DESC "
                                             "LIMIT 1"))
                     .toString(),
                 QStringLiteral("document %1").arg(id));

        // The settings saved again drop the remembered password.
        const QVariantMap settings{{"host", "localhost"}, {"port", QString::number(server.port)},
                                   {"security", "starttls"}, {"user", "ivan"},
                                   {"from", "office@vuruzur.bg"},  {"fromName", "Вурузур ООД"}};
        QCOMPARE(s.forms.submit(QStringLiteral("mailcfg"), settings).value("message").toString(),
                 QStringLiteral("Настройките на пощата са записани."));
        QVERIFY(s.app.mailPassword().isEmpty());

        // The password is nowhere: not in the company file, the settings, the log or the audit trail.
        const QString path = s.path();
        s.app.openCompany(path, false);
        QSettings user;
        // Writes pending settings to their file, whose bytes are read right after. Without it a
        // password just stored could still be in memory and escape the search.
        user.sync();
        const QByteArray secret = Password.toUtf8();
        // SQLite keeps recent changes in the "-wal" file until they are moved to the main one, so
        // both are searched. The search uses the UTF-8 bytes of the password.
        for (const QString &file : {path, path + QStringLiteral("-wal"), user.fileName()})
            QVERIFY2(!bytesOf(file).contains(secret), qPrintable(file));
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action LIKE ? OR details LIKE ?"),
                              {"%" + Password + "%", "%" + Password + "%"})
                     .toInt(),
                 0);
        // The list reaches back to initTestCase, since nothing here clears it, and so covers both
        // sendings and the saving of the settings.
        for (const QString &line : std::as_const(logged))
            QVERIFY(!line.contains(Password));
    }

    // Without a server the message goes to the system's mail program, the PDF into the documents folder.
    void mailProgram()
    {
        // mailVia is not called, so the company has no server and sendByEmail takes the way
        // through the desktop. First the handlers of the test stand in for the mail program, then
        // they are removed to play a computer without one.
        MailSession s;
        s.db->exec(QStringLiteral("UPDATE partners SET email = 'alfa.b@example.com' WHERE id = ?"), {s.bgWithVat});
        const qint64 id = s.post(MailSession::coffee(s.bgWithVat));
        const Document doc = *DocumentRepository(*s.db).load(id);
        Desktop desktop;
        // Both schemes go to one object, so the order between the folder and the letter can be
        // checked. The registration holds for the whole process and is undone below, before the
        // second half of the test.
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &desktop, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
        DocumentActions actions;
        // The PDFs this test places in the user's folder, each recorded in its file, go with it.
        const auto placedHere = qScopeGuard([&] {
            // Runs on each way out, a failed check included, because such a check returns from the
            // test. It is declared after the session and therefore runs before the database it
            // reads is closed.
            s.db->each(QStringLiteral("SELECT DISTINCT path FROM prepared_files"), {},
                       [](const SqlRow &r) { QFile::remove(r.text(0)); });
        });
        QVERIFY(!actions.mailConfigured());
        QVERIFY(actions.sendByEmail(id));
        // Two requests for one sending: the folder with the PDF and the letter. A mailto link has
        // no standard way to carry an attachment, so the user takes the file from the opened
        // folder.
        QCOMPARE(desktop.opened.size(), 2);
        const QString folder = desktop.opened.at(0).toLocalFile();
        // The user's folder named after the program.
        QCOMPARE(QFileInfo(folder).fileName(), QStringLiteral("Orvexa"));
        QVERIFY(QFile::exists(QDir(folder).filePath(actions.pdfFileName(id))));
        // Recorded for the partner, whose erasure removes it.
        const QString placed =
            s.db->scalar(QStringLiteral("SELECT path FROM prepared_files WHERE person = ?"),
                         {QStringLiteral("partner-%1").arg(s.bgWithVat)})
                .toString();
        // The path in the company file is compared with the folder the user was shown. Were they
        // different, erasing the partner would look for the PDF in the wrong place.
        QCOMPARE(QFileInfo(placed).absolutePath(), QFileInfo(folder).absoluteFilePath());
        QVERIFY(QFile::exists(placed));
        // The encoded form is checked because the mail program receives it. A decoded URL would
        // hide whether line feeds, commas and Cyrillic letters were escaped.
        const QByteArray link = desktop.opened.at(1).toEncoded();
        QVERIFY2(link.startsWith("mailto:alfa.b@example.com?subject="), link.constData());
        // The greeting ends in a comma and an empty line: the comma has to appear as %2C and the
        // two line feeds as %0A%0A.
        QVERIFY(link.contains("&body=%D0%97%D0%B4%D1%80%D0%B0%D0%B2%D0%B5%D0%B9%D1%82%D0%B5%2C%0A%0A"));
        // Spaces must be %20. In a mailto link a plus sign is a plus sign, so the encoding used
        // for web forms would put pluses between the words.
        QVERIFY(link.contains("%20"));
        // "&body=" has 6 characters, so the text starts 6 after its position. The body is the last
        // part of the link, which lets the rest be taken to the end.
        QCOMPARE(QUrl::fromPercentEncoding(link.mid(link.indexOf("&body=") + 6)),
                 DocumentActions::mailBody(*s.db, doc, QStringLiteral("Вурузур ООД")));
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
                 QStringLiteral("Подготвено изпращане на %1 по имейл до alfa.b@example.com").arg(doc.reference()));

        // No mail program: the PDF stays, nothing is audited, the window says so and the log holds nothing of the
        // message, nor of the folder it was handed with.
        const int audits = s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toInt();
        // With its handlers unset Qt turns to the platform's own services, and this half of the
        // test relies on those refusing the letter.
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QSignalSpy toasts(&s.app, &AppController::toastRequested);
        // Emptied right before the call, so that the comparison below covers what this one attempt
        // logged and nothing from the preparations.
        logged.clear();
        QVERIFY(!actions.sendByEmail(id));
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toInt() - audits, 0);
        QCOMPARE(toasts.size(), 1);
        QVERIFY2(toasts.first().at(0).toString().startsWith(QStringLiteral("Няма програма за електронна поща.")),
                 qPrintable(toasts.first().at(0).toString()));
        QCOMPARE(logged, QStringList());
        const qint64 draft = s.draft(MailSession::coffee(s.bgWithVat, 1'000'000));
        QVERIFY(!actions.sendByEmail(draft));
    }

    // The letter states the amount the document's page states: ФА for 2 × 500,00 USD + 20 % at 1,0300 is 1 200,00
    // USD; its storno takes the currency from it, −1 200,00 USD.
    void amountAsOnThePage_data()
    {
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<QString>("amount");
        // The amount is written with a no-break space between the thousands, and the storno with
        // the minus sign U+2212. An ordinary space or hyphen in the letter would not match.
        QTest::newRow("the invoice") << false << QStringLiteral("1\u00A0200,00");
        QTest::newRow("its storno") << true << QStringLiteral("\u22121\u00A0200,00");
    }

    // Reads the same amount in two ways, from the text of the letter and from the preview of the
    // printed page, and holds both against one expected value. Neither can change its currency,
    // sign or rounding alone without failing here.
    void amountAsOnThePage()
    {
        QFETCH(bool, reversed);
        QFETCH(QString, amount);
        MailSession s;
        DocumentInput in = MailSession::coffee(s.bgWithVat, 500'000'000);
        in.extras.currency = QStringLiteral("USD");
        // The rate is 1,0300 in millionths. Being other than 1, it makes the amount in the
        // currency of the books differ from 1 200,00, so a letter that took the wrong one would be
        // noticed.
        in.extras.fxRate = Decimal{1'030'000};
        qint64 id = s.post(in);
        QVERIFY(id > 0);
        if (reversed) {
            // The number of the storno replaces that of the invoice, so the checks below are the
            // same for both rows. The currency was given to the invoice alone.
            const OpResult storno = s.service().storno(id, QDate(2026, 3, 12));
            QVERIFY2(storno.ok(), qPrintable(storno.error));
            id = storno.id;
        }
        const Document doc = *DocumentRepository(*s.db).load(id);
        const QString body = DocumentActions::mailBody(*s.db, doc, QStringLiteral("Вурузур ООД"));
        QVERIFY2(body.contains(QStringLiteral(" на стойност %1 USD").arg(amount)), qPrintable(body));
        // Collects the line to be paid, label and value together, since the label carries the
        // currency. If the page has no such line the text stays empty and the comparison fails.
        QString due;
        for (const QVariant &sum : views::DocumentPrinting(*s.db, Actor).preview(id).value("sums").toList()) {
            const QVariantMap pair = sum.toMap();
            if (pair.value("label").toString().startsWith(QStringLiteral("Сума за плащане")))
                due = pair.value("label").toString() + QLatin1Char(' ') + pair.value("value").toString();
        }
        QCOMPARE(due, QStringLiteral("Сума за плащане, USD ") + amount);
    }

    // Goes through the reasons for which a document is not sent, from the missing server to the
    // e-invoice that cannot be made. The submissions here are refused before any connection, so no
    // server is started.
    void refusalsOfTheDocumentForm()
    {
        MailSession s;
        const qint64 draft = s.draft(MailSession::coffee(s.bgWithVat, 1'000'000));
        // Two reasons apply to this draft. The missing server is named first; the state of the
        // document appears once the server is set, as the second check of the same form shows.
        QCOMPARE(s.forms.form(QStringLiteral("mail:%1").arg(draft)).value("subtitle").toString(),
                 QStringLiteral("изходящата поща не е настроена: „Файл › Настройки › Изходяща поща“"));
        DocumentActions actions;
        QVERIFY(!actions.mailConfigured());
        // Nothing needs to listen on this port: stored settings are enough for mail to count as
        // configured.
        s.mailVia(2525, QStringLiteral("none"));
        QVERIFY(actions.mailConfigured());
        QCOMPARE(s.forms.form(QStringLiteral("mail:%1").arg(draft)).value("subtitle").toString(),
                 QStringLiteral("изпраща се само осчетоводен документ"));
        const qint64 posted = s.post(MailSession::coffee(s.bgWithVat, 1'000'000));
        const QString key = QStringLiteral("mail:%1").arg(posted);
        // The comma parts recipients just as the semicolon does. The message names the bad address
        // alone, and the good one beside it does not save the sending.
        QCOMPARE(s.forms.submit(key, {{"to", "alfa@example.com, alfa"}, {"pdf", false}}).value("error").toString(),
                 QStringLiteral("„alfa“ не е адрес на електронна поща."));
        // A separator between spaces yields no recipient at all, which is reported as a missing
        // address and not as a wrong one.
        QCOMPARE(s.forms.submit(key, {{"to", " ; "}, {"pdf", false}}).value("error").toString(),
                 QStringLiteral("Въведете адреса на получателя."));
        // A storno carries the number of the invoice it reverses: its message offers no e-invoice, and one asked for
        // all the same is refused with the reason.
        const OpResult storno = s.service().storno(posted, QDate(2026, 3, 12));
        QVERIFY2(storno.ok(), qPrintable(storno.error));
        const QString stornoKey = QStringLiteral("mail:%1").arg(storno.id);
        QCOMPARE(s.fieldKeys(stornoKey), (QStringList{"to", "subject", "note", "pdf"}));
        // The reason is taken from the service and expected word for word in the form's answer, so
        // the two cannot drift apart unnoticed.
        const QString reason = EInvoiceService(*s.db, Actor).build(storno.id).problems.join(QLatin1Char(' '));
        QVERIFY(reason.startsWith(QStringLiteral("Сторното не се изпраща като електронна фактура")));
        QCOMPARE(s.forms.submit(stornoKey, {{"to", "alfa@example.com"}, {"pdf", false}, {"ubl", true}})
                     .value("error")
                     .toString(),
                 QStringLiteral("Електронната фактура не може да бъде направена: ") + reason);

        // What a storno cancelled is not issued any more: the stornoed invoice, and a whole credit note stornoed.
        // The invoice that note credited stands again, and an invoice credited whole goes out with its note.
        const qint64 credited = s.post(MailSession::coffee(s.bgWithVat, 1'000'000));
        // Three fates of an invoice are set up here: "posted" was reversed by a storno above,
        // "credited" has a whole credit note that is itself reversed, and "kept" has a whole
        // credit note that stands.
        const OpResult note = s.service().creditNote(credited, QDate(2026, 3, 13), QStringLiteral("Грешка"));
        const OpResult back = s.service().storno(note.id, QDate(2026, 3, 14));
        // The two errors are joined, so whichever step failed is shown.
        QVERIFY2(note.ok() && back.ok(), qPrintable(note.error + back.error));
        const qint64 kept = s.post(MailSession::coffee(s.bgWithVat, 1'000'000));
        const OpResult keptNote = s.service().creditNote(kept, QDate(2026, 3, 15), QStringLiteral("Грешка"));
        QVERIFY2(keptNote.ok(), qPrintable(keptNote.error));
        // The placeholder stays open until the list below fills it: the Bulgarian pronoun follows
        // the gender of the noun, "я" for the invoice and "го" for the credit note.
        const QString after = QStringLiteral(": не се изпраща като електронна фактура, сторното вече %1 отменя в "
                                             "книгите. Уведомете получателя за отмяната с отпечатаното сторно.");
        const QList<std::pair<qint64, QString>> refused{
            {posted, QStringLiteral("Фактурата е сторнирана") + after.arg(QStringLiteral("я"))},
            {note.id, QStringLiteral("Известието е сторнирано") + after.arg(QStringLiteral("го"))}};
        // The rule is checked in three places: the form leaves the field out, the service gives
        // exactly one problem, and a submission that asks for the e-invoice anyway is refused. The
        // last matters because a form opened earlier may still have the field.
        for (const auto &[id, why] : refused) {
            const QString form = QStringLiteral("mail:%1").arg(id);
            QCOMPARE(s.fieldKeys(form), (QStringList{"to", "subject", "note", "pdf"}));
            QCOMPARE(EInvoiceService(*s.db, Actor).build(id).problems, QStringList{why});
            QCOMPARE(s.forms.submit(form, {{"to", "alfa@example.com"}, {"pdf", false}, {"ubl", true}})
                         .value("error")
                         .toString(),
                     QStringLiteral("Електронната фактура не може да бъде направена: ") + why);
        }
        // The counterpart of the loop above. A reversed credit note frees its invoice again, and a
        // standing one blocks neither itself nor the invoice it credits.
        for (const qint64 id : {credited, kept, keptNote.id}) {
            QCOMPARE(s.fieldKeys(QStringLiteral("mail:%1").arg(id)),
                     (QStringList{"to", "subject", "note", "pdf", "ubl"}));
            QCOMPARE(EInvoiceService(*s.db, Actor).build(id).problems, QStringList());
        }
    }

    // Mail switched off, or the document or schedule gone, while a form is open: its sending fails with the reason
    // and the form stays open; nothing is sent or recorded.
    void sendingWhatNoLongerHolds()
    {
        SmtpServer server;
        QVERIFY(server.port != 0);
        MailSession s;
        s.mailVia(server.port, QStringLiteral("none"));
        const qint64 posted = s.post(MailSession::coffee(s.bgWithVat, 1'000'000));
        const QString key = QStringLiteral("mail:%1").arg(posted);
        const ReportSchedule sch = trialBalanceSchedule(QStringLiteral("daily"));
        const qint64 schedule = ScheduleService(*s.db, Actor).save(sch, views::exportRight(sch.viewKey)).id;
        const QString sendNow = QStringLiteral("repsend:%1").arg(schedule);
        // Both forms are asked for while everything still holds, as if the user had opened them.
        // The changes follow between this moment and the submissions.
        QVERIFY(s.fieldKeys(key).contains(QStringLiteral("to")));
        QVERIFY(!s.forms.form(sendNow).value(QStringLiteral("closeOnly")).toBool());
        const QVariantMap values{{"to", "alfa@example.com"}, {"subject", ""}, {"note", ""}, {"pdf", false}};
        const auto audits = [&s] { return s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toInt(); };

        // Another window deletes the schedule.
        QVERIFY(ScheduleService(*s.db, Actor).remove(schedule).ok());
        // Counted after the deletion, so that whatever the deletion itself writes in the trail is
        // not taken for a trace of the refused sending.
        int before = audits();
        QVariantMap answer = s.forms.submit(sendNow, {});
        QCOMPARE(answer.value("ok").toBool(), false);
        QCOMPARE(answer.value("error").toString(), QStringLiteral("Графикът вече не съществува"));
        // Its edit form does not bring it back under a new number.
        const QString edit = QStringLiteral("repsched:%1").arg(schedule);
        QVERIFY(s.forms.form(edit).value(QStringLiteral("closeOnly")).toBool());
        // The fields are filled in validly, so the missing schedule is what stands in the way.
        // Were it saved, the count of schedules below would be 1.
        answer = s.forms.submit(edit, {{"view", sch.viewKey}, {"to", "alfa@example.com"}, {"frequency", "daily"},
                                       {"day", "1"}, {"period", sch.period}, {"format", sch.format}, {"active", true},
                                       {"remove", false}});
        QCOMPARE(answer.value("ok").toBool(), false);
        QCOMPARE(answer.value("error").toString(), QStringLiteral("Графикът вече не съществува"));
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM report_schedules")).toInt(), 0);
        // The same rule without a form: a schedule that carries a number must already exist in
        // order to be saved. The service ends its message with a full stop, which the form's
        // answer above does not have.
        ReportSchedule gone = sch;
        gone.id = schedule;
        QCOMPARE(ScheduleService(*s.db, Actor).save(gone, views::exportRight(sch.viewKey)).error,
                 QStringLiteral("Графикът вече не съществува."));
        // A document that is not there, or not posted.
        answer = s.forms.submit(QStringLiteral("mail:%1").arg(posted + 1000), values);
        QCOMPARE(answer.value("ok").toBool(), false);
        QCOMPARE(answer.value("error").toString(), QStringLiteral("Изпраща се само осчетоводен документ"));
        QCOMPARE(audits(), before);

        // Another user empties the server.
        const qint64 other = ScheduleService(*s.db, Actor).save(sch, views::exportRight(sch.viewKey)).id;
        QVERIFY(!s.forms.form(QStringLiteral("repsend:%1").arg(other)).value(QStringLiteral("closeOnly")).toBool());
        // An empty host means that mail is switched off. Such settings are accepted even though
        // the sender is empty too.
        QVERIFY(MailService(*s.db, Actor).saveSettings(MailSettings{QString(), 587, QStringLiteral("none"), {}, {}, {}}).ok());
        // Counted anew because saving a schedule and the settings may have added lines of their
        // own since the first count.
        before = audits();
        const QString notConfigured =
            QStringLiteral("Изходящата поща не е настроена: „Файл › Настройки › Изходяща поща“");
        // The document form and the report form must give the same reason. The values fit the
        // first; for the second the missing server is reported whatever is passed.
        for (const QString &form : {key, QStringLiteral("repsend:%1").arg(other)}) {
            answer = s.forms.submit(form, values);
            QCOMPARE(answer.value("ok").toBool(), false);
            QCOMPARE(answer.value("error").toString(), notConfigured);
        }
        QCOMPARE(audits(), before);
        QCOMPARE(server.received(), 0);
    }

    // The three employees have one address, none and two. The expected result is two letters,
    // because the two addresses share one letter, and the employee without an address is named in
    // the answer.
    void payslipsOnePerEmployee()
    {
        SmtpServer server;
        QVERIFY(server.port != 0);
        MailSession s;
        s.mailVia(server.port, QStringLiteral("none"));
        const qint64 ana = s.employee(QStringLiteral("Ана Петрова"), QStringLiteral("ana@firma.bg"));
        const qint64 boris = s.employee(QStringLiteral("Борис Иванов"), QString());
        const qint64 vera = s.employee(QStringLiteral("Вера Колева"), QStringLiteral("vera@firma.bg; vera.k@firma.bg"));
        s.payroll({ana, boris, vera});

        // The month stands in the key without a leading zero, while the texts for people write it
        // as 03.2026.
        const QString key = QStringLiteral("payslipmail:2026-3");
        QCOMPARE(s.forms.form(key).value("subtitle").toString(),
                 QStringLiteral("2 писма от office@vuruzur.bg през localhost: всеки служител с имейл в досието получава "
                                "само своя фиш. Писмата тръгват веднага."));
        // The empty subject gives the default one. The note takes the place of the whole text
        // here, unlike in the letter of a document, where it is one paragraph among others.
        const QVariantMap answer = s.forms.submit(key, {{"subject", ""}, {"note", "Здравейте,\nфишът е прикачен."}});
        QVERIFY2(answer.value("ok").toBool(), qPrintable(answer.value("error").toString()));
        QCOMPARE(answer.value("message").toString(),
                 QStringLiteral("Изпратени са 2 фиша за 03.2026. Без имейл в досието: Борис Иванов."));
        QCOMPARE(server.received(), 2);
        // Both lists follow the order in which the letters arrive, so letter n belongs to the
        // entry n - 1.
        const QStringList names{QStringLiteral("Ана Петрова"), QStringLiteral("Вера Колева")};
        const QStringList to{QStringLiteral("ana@firma.bg"), QStringLiteral("vera@firma.bg, vera.k@firma.bg")};
        for (int n = 1; n <= 2; ++n) {
            QTemporaryDir parts;
            const QJsonObject got = server.message(n, parts.path());
            QCOMPARE(got.value("to").toString(), to.at(n - 1));
            QCOMPARE(got.value("subject").toString(), QStringLiteral("Фиш за заплата за 03.2026"));
            QCOMPARE(got.value("body").toString(), QStringLiteral("Здравейте,\nфишът е прикачен."));
            const QJsonArray attached = got.value("attachments").toArray();
            QCOMPARE(attached.size(), 1);
            QCOMPARE(attached.at(0)["name"].toString(), QStringLiteral("Фиш 03.2026.pdf"));
            const QString text = pdfText(QDir(parts.path()).filePath(QStringLiteral("1")));
            QVERIFY2(text.contains(names.at(n - 1)), qPrintable(text));
            // Looks for the other employee's name: for n = 1 the index 2 - 1 = 1 gives the second,
            // for n = 2 the index 0 gives the first. A payslip that went to the wrong person would
            // fail here.
            QVERIFY(!text.contains(names.at(2 - n)));
        }

        // An address that is no address stops the mailing, naming it.
        s.db->exec(QStringLiteral("UPDATE employees SET email = 'ana@' WHERE id = ?"), {ana});
        QCOMPARE(s.forms.submit(key, {}).value("error").toString(),
                 QStringLiteral("Имейлът на Ана Петрова не е адрес: ana@. Изпратени са 0 фиша."));
        // With no address left in any file the mailing does not start. The count of 2 below shows
        // that neither refusal let a letter through.
        s.db->exec(QStringLiteral("UPDATE employees SET email = ''"));
        QCOMPARE(s.forms.submit(key, {}).value("error").toString(),
                 QStringLiteral("Никой от служителите във ведомостта няма имейл в досието."));
        QCOMPARE(server.received(), 2);
    }

    void payslipOfOneErasedMeanwhile_data()
    {
        QTest::addColumn<int>("erasedIn"); // the dialogue after which another window erases Гергана
        QTest::addColumn<int>("received");
        QTest::addColumn<QString>("message");
        // The erasure falls between the two letters: the first has gone, the second is held back,
        // and the answer counts her without giving her name.
        QTest::newRow("while Ана's payslip goes") << 1 << 1
                                                  << "Изпратени са 1 фиш за 03.2026. Не е изпратен фиш на служители, "
                                                     "чиито лични данни бяха заличени междувременно: 1 служител.";
        // Her letter has already been handed over when she is erased, so both count as sent and
        // the answer mentions nobody left out.
        QTest::newRow("while her own goes") << 2 << 2 << "Изпратени са 2 фиша за 03.2026.";
    }

    // Ана's and Гергана's payslips of 03.2026 are mailed while another window erases Гергана: after that no payslip
    // goes to her old address, and no trail line names her or the address.
    void payslipOfOneErasedMeanwhile()
    {
        QFETCH(int, erasedIn);
        QFETCH(int, received);
        QFETCH(QString, message);
        SmtpServer server;
        QVERIFY(server.port != 0);
        MailSession s;
        s.mailVia(server.port, QStringLiteral("none"));
        const qint64 ana = s.employee(QStringLiteral("Ана Петрова"), QStringLiteral("ana@firma.bg"));
        const qint64 gergana = s.employee(QStringLiteral("Гергана Иванова Петкова"), QStringLiteral("gergana@firma.bg"));
        // She has left the company, and the erasure below is dated long after that. A refused
        // erasure would make the test meaningless, so its error is kept and compared with an empty
        // text.
        s.db->exec(QStringLiteral("UPDATE employees SET left_on = '2026-03-31' WHERE id = ?"), {gergana});
        s.payroll({ana, gergana});
        const GdprService gdpr(*s.db, access::System);
        QVERIFY(gdpr.setKeepYears(1).ok());
        int dialogues = 0;
        QString erasure;
        // The runner is the place where MailService carries out its talk with the server. This one
        // runs the dialogue on the spot and then, after the chosen one, erases the employee. The
        // erasure thus falls exactly between the server's answer and what the service does next.
        MailService::setRunner([&](const std::function<OpResult()> &dialogue) {
            const OpResult r = dialogue();
            if (++dialogues == erasedIn)
                erasure = gdpr.erase(QStringLiteral("employee-%1").arg(gergana), QDate(2077, 1, 2)).error;
            return r;
        });
        // The runner is shared by the whole process and refers to local variables of this test.
        // The guard is declared after them, so it is run first and an empty runner brings back the
        // usual way even when a check fails.
        const auto plain = qScopeGuard([] { MailService::setRunner({}); });

        const QVariantMap answer = s.forms.submit(QStringLiteral("payslipmail:2026-3"), {});
        QCOMPARE(erasure, QString());
        QVERIFY2(answer.value("ok").toBool(), qPrintable(answer.value("error").toString()));
        QCOMPARE(answer.value("message").toString(), message);
        QCOMPARE(server.received(), received);
        // Action and details are searched as one text. COALESCE is needed because joining with
        // NULL gives NULL in SQL, and a line without details would then drop out of the count
        // unseen.
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE instr(action || ' ' || "
                                             "COALESCE(details, ''), 'Гергана') > 0 OR instr(action || ' ' || "
                                             "COALESCE(details, ''), 'gergana@') > 0"))
                     .toInt(),
                 0);
        // The trail keeps one line for each letter the server took, hers included. Forgetting the
        // person must not make the sending itself disappear.
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'Изпратено по пощата%'"))
                     .toInt(),
                 received);
    }

    void documentOfOneErasedMeanwhile_data()
    {
        QTest::addColumn<bool>("beforeOpening"); // erased before the form opens: it offers nothing to fill in
        QTest::addColumn<bool>("beforeSubmit"); // erased while the form is open, else while the message goes
        // Erased before the opening means erased before the submission as well, so the combination
        // of true and false has no row.
        QTest::newRow("before the form opens") << true << true;
        QTest::newRow("while the form is open") << false << true;
        QTest::newRow("while the message goes") << false << false;
    }

    // An invoice to a person mailed while another window erases her: erased before the form opens, it opens with
    // the reason alone; erased while the form is open, nothing goes and the trail gains nothing; erased while it
    // goes, no trail line names her or her address.
    void documentOfOneErasedMeanwhile()
    {
        QFETCH(bool, beforeOpening);
        QFETCH(bool, beforeSubmit);
        SmtpServer server;
        QVERIFY(server.port != 0);
        MailSession s;
        s.mailVia(server.port, QStringLiteral("none"));
        // The partner is written straight into the table, with a name and an address that can be
        // searched for in the trail afterwards. The new row's number is needed for both the
        // invoice and the erasure.
        const qint64 person = s.db->exec(QStringLiteral("INSERT INTO partners (name, eik, country, city, address, email) "
                                                        "VALUES ('Гергана Иванова Петкова', '7501010010', 'BG', 'Пловдив', "
                                                        "'ул. Мир 4', 'gergana@mail.bg')"))
                                  .lastInsertId()
                                  .toLongLong();
        const qint64 id = s.post(MailSession::coffee(person));
        // Credited whole, the invoice leaves her nothing owed: her data may be erased.
        QCOMPARE(s.service().creditNote(id, Day, QStringLiteral("Отказана поръчка")).error, QString());
        const QString key = QStringLiteral("mail:%1").arg(id);
        // Read while the partner is still whole. The refusal names the document by this reference
        // and says nothing of the person, so it can be shown after the erasure.
        const QString reference = DocumentRepository(*s.db).load(id)->reference();
        const QString refusal =
            QStringLiteral("Личните данни на контрагента на %1 са заличени: документът не е изпратен.").arg(reference);
        const GdprService gdpr(*s.db, access::System);
        QVERIFY(gdpr.setKeepYears(1).ok());
        QString erasure;
        // One erasure used at three different moments. In each row exactly one of them applies:
        // before the form is asked for, after that, or inside the runner.
        const auto erase = [&] { erasure = gdpr.erase(QStringLiteral("partner-%1").arg(person), QDate(2030, 1, 2)).error; };
        if (beforeOpening) {
            erase();
            // What is left is a form that can just be closed, with the reason as its subtitle and
            // no field that could show her old address.
            const QVariantMap form = s.forms.form(key);
            QVERIFY(form.value(QStringLiteral("closeOnly")).toBool());
            QCOMPARE(form.value(QStringLiteral("subtitle")).toString(), refusal);
            QCOMPARE(s.fieldKeys(key), QStringList());
        } else {
            QVERIFY(s.fieldKeys(key).contains(QStringLiteral("to")));
            if (beforeSubmit)
                erase();
        }
        // Erases after the server's dialogue in the last row alone. In the other two the sending
        // is refused beforehand, and the server's count of 0 confirms it.
        MailService::setRunner([&](const std::function<OpResult()> &dialogue) {
            const OpResult r = dialogue();
            if (!beforeSubmit)
                erase();
            return r;
        });
        const auto plain = qScopeGuard([] { MailService::setRunner({}); });
        // Taken after an erasure that precedes the submission, so that the erasure's own trail
        // lines are not counted against the refused sending.
        const int audits = s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toInt();

        // Submitted even when the form opened without fields: the refusal must not depend on what
        // the form offered. The old address is given as if it had been typed before the erasure.
        const QVariantMap answer = s.forms.submit(
            key, {{"to", "gergana@mail.bg"}, {"subject", ""}, {"note", ""}, {"pdf", true}, {"ubl", false}});
        QCOMPARE(erasure, QString());
        if (beforeSubmit) {
            QCOMPARE(answer.value("ok").toBool(), false);
            QCOMPARE(answer.value("error").toString(), refusal);
            QCOMPARE(server.received(), 0);
            QCOMPARE(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toInt(), audits);
        } else {
            QVERIFY2(answer.value("ok").toBool(), qPrintable(answer.value("error").toString()));
            QCOMPARE(server.received(), 1);
            // The line tells how many files went and leaves out the recipient, because the person
            // was erased by the time it was finished.
            QCOMPARE(s.db->scalar(QStringLiteral("SELECT action FROM audit_log WHERE action LIKE 'Изпратено по "
                                                 "пощата%' ORDER BY id DESC LIMIT 1"))
                         .toString(),
                     QStringLiteral("Изпратено по пощата (1 прикачен файл)"));
        }
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE instr(action || ' ' || "
                                             "COALESCE(details, ''), 'Гергана') > 0 OR instr(action || ' ' || "
                                             "COALESCE(details, ''), 'gergana@') > 0"))
                     .toInt(),
                 0);
    }

    // The window's event loop runs while a message is sent, and the controller says it is busy.
    void windowPaintsWhileSending()
    {
        // The scripted server takes the connection and keeps its greeting back until released. The
        // client has to wait for that greeting, which holds the sending open while the test looks
        // at the controller.
        ScriptedServer server;
        server.acceptHeld();
        MailSession s;
        s.mailVia(server.port, QStringLiteral("none"));
        QSignalSpy busy(&s.app, &AppController::mailBusyChanged);
        bool busyMeanwhile = false;
        // Only an event loop running during the sending lets the server greet.
        QTimer::singleShot(0, &s.app, [&] {
            // Read here, in the middle of the sending, since the flag is already down when send
            // returns. The timer fires in the thread that called send.
            busyMeanwhile = s.app.mailBusy();
            server.release();
        });
        MailMessage m;
        m.to = {QStringLiteral("a@firma.bg")};
        m.subject = QStringLiteral("Проба");
        const OpResult sent = MailService(*s.app.database(), Actor).send(m, QString(), QString(), 0);
        QVERIFY2(sent.ok(), qPrintable(sent.error));
        QVERIFY(busyMeanwhile);
        QVERIFY(!s.app.mailBusy());
        // One signal when the sending starts and one when it ends. A third would mean that the
        // flag flickered.
        QCOMPARE(busy.count(), 2);
    }

    // The due schedules are built and mailed beside the window, which takes input meanwhile.
    void dueReportsBesideTheWindow()
    {
        // The greeting is held back as in the test before, this time to keep a whole mailing
        // unfinished while the controller is questioned.
        ScriptedServer server;
        server.acceptHeld();
        MailSession s;
        s.mailVia(server.port, QStringLiteral("none"));
        ReportSchedule sch = trialBalanceSchedule(QStringLiteral("daily"));
        const qint64 id = ScheduleService(*s.db, Actor).save(sch, views::exportRight(sch.viewKey)).id;
        QSignalSpy over(&s.app, &AppController::reportsMailed);
        QSignalSpy changed(&s.app, &AppController::documentsChanged);

        // The server greets only once released: the mailing cannot be over before.
        const QDateTime now = QDateTime::currentDateTime();
        // Returns the number of schedules taken up, not of those sent. At this point the server
        // has not even greeted.
        QCOMPARE(s.app.sendDueReports(now), 1);
        QCOMPARE(s.app.jobText(), QStringLiteral("Изпращане на справките по график…"));
        // The busy flag belongs to a sending the window waits for. A mailing beside it shows a job
        // text instead and leaves the window free.
        QVERIFY(!s.app.mailBusy());
        // One mailing at a time.
        QCOMPARE(s.app.sendDueReports(now), 0);
        server.release();
        QVERIFY(over.wait());
        QCOMPARE(over.first().first().toInt(), 1);
        QVERIFY(s.app.jobText().isEmpty());
        // One signal for the whole mailing, after which the views can show the new result of the
        // schedule.
        QCOMPARE(changed.size(), 1);
        // DATA is the SMTP command that opens the text of a message. Its presence shows that the
        // letter was really handed over and not merely a connection made.
        QVERIFY(server.received().contains("DATA"));
        QCOMPARE(ScheduleService(*s.db, Actor).load(id)->lastResult, QStringLiteral("изпратено до boss@firma.bg"));
        // Sent today, it waits for tomorrow.
        QCOMPARE(s.app.sendDueReports(now), 0);
    }

    // The schedule's form offers the reports the user may see, and a report the user may not see is neither stored
    // nor sent by hand.
    void scheduleFormsTakeTheViewRight()
    {
        MailSession s;
        s.mailVia(2525, QStringLiteral("none"));
        ReportSchedule balance = trialBalanceSchedule(QStringLiteral("daily"));
        balance.viewKey = QStringLiteral("fs.b");
        balance.title = QStringLiteral("Счетоводен баланс");
        // Saved while the rights still allow it. The schedule then outlives the right of the user
        // who signs in next, which is the case repsend has to refuse.
        const qint64 id = ScheduleService(*s.db, Actor).save(balance, views::exportRight(balance.viewKey)).id;
        QVERIFY(id > 0);
        s.signInWithoutRights();
        // The right is written past the program, directly into the table, so the controller has to
        // be told to read the rights again.
        s.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('guest', 'rep.view')"));
        s.app.updateRights();

        QStringList offered;
        // Searches the form for the field "view" and gathers the values of its choices. The guest
        // may see rep.tb, while fs.b needs a right the role lacks.
        for (const QVariant &f : s.forms.form(QStringLiteral("repsched:new")).value(QStringLiteral("fields")).toList()) {
            if (f.toMap().value(QStringLiteral("key")).toString() != QLatin1String("view"))
                continue;
            for (const QVariant &o : f.toMap().value(QStringLiteral("options")).toList())
                offered << o.toMap().value(QStringLiteral("value")).toString();
        }
        QVERIFY(offered.contains(QStringLiteral("rep.tb")));
        QVERIFY(!offered.contains(QStringLiteral("fs.b")));

        const QString refusal = QStringLiteral("Нямате право за това действие: Отчети · преглед (роля Гост).");
        // Valid in all but the right, and with a report the form did not offer. This is the
        // submission that leaving a choice out of the list cannot prevent.
        const QVariantMap values{{"view", "fs.b"}, {"to", "boss@firma.bg"}, {"frequency", "daily"}, {"day", "1"},
                                 {"period", "month"}, {"format", "csv"}, {"active", true}};
        QCOMPARE(s.forms.submit(QStringLiteral("repsched:new"), values).value("error").toString(), refusal);
        // The 1 is the schedule saved at the start; the refused one was not added to it.
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM report_schedules")).toInt(), 1);
        QCOMPARE(s.forms.submit(QStringLiteral("repsend:%1").arg(id), {}).value("error").toString(), refusal);
        // The refused sending leaves no result on the schedule, not even a failure, as it was
        // stopped before the run began.
        QCOMPARE(ScheduleService(*s.db, Actor).load(id)->lastResult, QString());
    }

    void scheduleForms()
    {
        MailSession s;
        QVariantMap values{{"view", "rep.tb"}, {"to", "boss@firma.bg"}, {"frequency", "daily"}, {"day", "17"},
                           {"period", "month"}, {"format", "csv"}, {"active", true}};
        QVariantMap answer = s.forms.submit(QStringLiteral("repsched:new"), values);
        QCOMPARE(answer.value("message").toString(), QStringLiteral("„Оборотна ведомост“ ще се изпраща всеки ден."));
        QCOMPARE(answer.value("go").toString(), QStringLiteral("rep.sch"));
        const qint64 id = s.db->scalar(QStringLiteral("SELECT MAX(id) FROM report_schedules")).toLongLong();
        // A daily schedule has no use for a day, so the 17 from the form is stored as 1.
        QCOMPARE(ScheduleService(*s.db, Actor).load(id)->day, 1);

        values["frequency"] = "weekly";
        // For a weekly schedule the day counts from Monday as 1, so 3 is Wednesday, "сряда" in the
        // answer.
        values["day"] = "3";
        values["remove"] = true;
        // "remove" on a new schedule removes nothing: it is saved.
        answer = s.forms.submit(QStringLiteral("repsched:new"), values);
        QCOMPARE(answer.value("message").toString(),
                 QStringLiteral("„Оборотна ведомост“ ще се изпраща всяка седмица в сряда."));
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM report_schedules")).toInt(), 2);
        // The same values as before, but under the number of an existing schedule. Now "remove"
        // takes effect and the count falls from 2 to 1.
        QCOMPARE(s.forms.submit(QStringLiteral("repsched:%1").arg(id), values).value("message").toString(),
                 QStringLiteral("Графикът е изтрит."));
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM report_schedules")).toInt(), 1);
        // A view the program cannot mail leaves the new schedule without a title, which is refused.
        values["view"] = "rep.zz";
        values.remove("remove");
        QCOMPARE(s.forms.submit(QStringLiteral("repsched:new"), values).value("error").toString(),
                 QStringLiteral("Изберете справката, която да се изпраща."));
        // The form for a new schedule starts with the choice of report, already set to rep.tb, so
        // it can be submitted without touching that field.
        QCOMPARE(s.fieldKeys(QStringLiteral("repsched:new")).first(), QStringLiteral("view"));
        QCOMPARE(s.forms.form(QStringLiteral("repsched:new")).value("fields").toList().first().toMap().value("value"),
                 QVariant(QStringLiteral("rep.tb")));
    }

    // A report sent at once with the password stores it for the run; the housekeeping then uses it.
    void sendNowRemembersThePassword()
    {
        TestCertificates certs;
        QVERIFY(certs.made);
        // The server demands encryption and a sign-in, and is held to the LOGIN method, so the
        // password has to get through that way too.
        SmtpServer server({"--starttls", certs.cert, certs.key, "--login", "ivan", Password, "--only", "LOGIN"});
        QVERIFY(server.port != 0);
        MailSession s;
        s.mailVia(server.port, QStringLiteral("starttls"), QStringLiteral("ivan"));
        ReportSchedule sch = trialBalanceSchedule(QStringLiteral("daily"));
        const qint64 first = ScheduleService(*s.db, Actor).save(sch, views::exportRight(sch.viewKey)).id;
        // The structure still has no number, so saving it with another recipient adds a second
        // schedule and leaves the first as it is.
        sch.recipients = QStringLiteral("second@firma.bg");
        const qint64 second = ScheduleService(*s.db, Actor).save(sch, views::exportRight(sch.viewKey)).id;
        const QString key = QStringLiteral("repsend:%1").arg(first);

        QCOMPARE(s.fieldKeys(key), QStringList{"password"});
        // Both schedules are due, but the housekeeping cannot ask for a password and sends
        // nothing. It must not use up the day either: the second schedule still goes out below.
        QCOMPARE(s.mailDue(QDateTime::currentDateTime()), 0);
        QCOMPARE(s.forms.submit(key, {}).value("error").toString(), QStringLiteral("Въведете паролата за пощата."));
        const QVariantMap answer = s.forms.submit(key, {{"password", Password}});
        QVERIFY2(answer.value("ok").toBool(), qPrintable(answer.value("error").toString()));
        QCOMPARE(answer.value("message").toString(), QStringLiteral("„Оборотна ведомост“ е изпратена до boss@firma.bg."));
        QCOMPARE(s.app.mailPassword(), Password);
        // With the password remembered the form has nothing left to ask and can be submitted as it
        // stands.
        QVERIFY(s.fieldKeys(key).isEmpty());
        QCOMPARE(server.received(), 1);
        // The other schedule is due and now goes without asking; the one just sent is not due again today.
        QCOMPARE(s.mailDue(QDateTime::currentDateTime()), 1);
        QCOMPARE(server.received(), 2);
        QCOMPARE(server.message(2).value("to").toString(), QStringLiteral("second@firma.bg"));
        QVERIFY(ScheduleService(*s.db, Actor).load(second)->lastResult.startsWith(QStringLiteral("изпратено")));

        // Switching mail off drops the password.
        QCOMPARE(s.forms.submit(QStringLiteral("mailcfg"), {{"host", ""}, {"port", ""}}).value("message").toString(),
                 QStringLiteral("Изпращането по пощата е изключено."));
        QVERIFY(s.app.mailPassword().isEmpty());
        QCOMPARE(s.forms.form(key).value("subtitle").toString(),
                 QStringLiteral("изходящата поща не е настроена: „Файл › Настройки › Изходяща поща“"));
    }

    // The housekeeping mails a due schedule once a day, with the clock given.
    void dueReportsOnTheTimer()
    {
        SmtpServer server;
        QVERIFY(server.port != 0);
        MailSession s;
        s.mailVia(server.port, QStringLiteral("none"));
        ReportSchedule sch = trialBalanceSchedule(QStringLiteral("monthly"));
        sch.day = 5;
        const qint64 id = ScheduleService(*s.db, Actor).save(sch, views::exportRight(sch.viewKey)).id;
        QVERIFY(id > 0);

        // The clock is passed in, so whole months go by without waiting. On 4 April the 5th has
        // not come and nothing goes; on the 5th one letter goes; an hour later the run is already
        // done.
        const QDateTime april4(QDate(2026, 4, 4), QTime(10, 0));
        const QDateTime april5(QDate(2026, 4, 5), QTime(9, 0));
        QCOMPARE(s.mailDue(april4), 0);
        QCOMPARE(s.mailDue(april5), 1);
        QCOMPARE(s.mailDue(april5.addSecs(3600)), 0);
        QCOMPARE(server.received(), 1);
        // A run in April reports on the month before it, hence 01.03 to 31.03.
        QCOMPARE(server.message(1).value("subject").toString(),
                 QStringLiteral("Оборотна ведомост · 01.03–31.03.2026 · Вурузур ООД"));
        ReportSchedule stored = *ScheduleService(*s.db, Actor).load(id);
        QCOMPARE(stored.lastRun, april5);
        QCOMPARE(stored.lastResult, QStringLiteral("изпратено до boss@firma.bg"));

        // May: the server is down at 09:00, so the run fails, is recorded and not tried again that day.
        s.mailVia(1, QStringLiteral("none"));
        const QDateTime may5(QDate(2026, 5, 5), QTime(9, 0));
        QCOMPARE(s.mailDue(may5), 0);
        stored = *ScheduleService(*s.db, Actor).load(id);
        // The failed run leaves the last run in April, so the one for May is still owed. The error
        // is kept beside it for the user to see.
        QCOMPARE(stored.lastRun, april5);
        QVERIFY(stored.lastResult.startsWith(QStringLiteral("грешка: Няма връзка с localhost:1")));
        s.mailVia(server.port, QStringLiteral("none"));
        // The server is back three hours later, yet nothing goes: the failed try has used up this
        // day. On 6 May the owed run is made up and the server has its second letter.
        QCOMPARE(s.mailDue(may5.addSecs(3 * 3600)), 0);
        QCOMPARE(server.received(), 1);
        QCOMPARE(s.mailDue(may5.addDays(1)), 1);
        QCOMPARE(server.received(), 2);

        // A server that asks for a sign-in: nothing goes without the password of this run.
        s.mailVia(server.port, QStringLiteral("none"), QStringLiteral("ivan"));
        // Due on 5 June, but the settings name a user and no password was given in this run. The
        // last run stays at 6 May, so the report remains owed.
        QCOMPARE(s.mailDue(QDateTime(QDate(2026, 6, 5), QTime(9, 0))), 0);
        QCOMPARE(ScheduleService(*s.db, Actor).load(id)->lastRun, may5.addDays(1));
    }

    // Two programs on one company file find "Оборотна ведомост" due on 01.02.2027 (monthly on the 1st, last run
    // 01.01.2027): the first takes the run in the file and mails it, the other sends nothing. A failed run gives the
    // run before back, so that a later tick tries again.
    void dueReportOfTwoProgramsGoesOnce()
    {
        SmtpServer server;
        QVERIFY(server.port != 0);
        MailSession s;
        s.mailVia(server.port, QStringLiteral("none"));
        ReportSchedule sch = trialBalanceSchedule(QStringLiteral("monthly"));
        sch.day = 1;
        const qint64 id = ScheduleService(*s.db, Actor).save(sch, views::exportRight(sch.viewKey)).id;
        const QDateTime jan1(QDate(2027, 1, 1), QTime(9, 0));
        // Sets the starting point without sending anything, so the server's count begins at 0 with
        // a run already on record.
        QVERIFY(ScheduleService(*s.db, Actor).markRun(id, jan1, QStringLiteral("изпратено до boss@firma.bg")).ok());
        // A second connection to the same file plays the second program. The two share nothing but
        // what is written in the file.
        const std::unique_ptr<Database> other = Database::open(s.db->path());
        const auto runs = [&] {
            return s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'Изпращане по график%'"))
                .toInt();
        };

        const QDateTime feb1(QDate(2027, 2, 1), QTime(9, 0));
        // Both lists are read before either program sends, which is the moment the test is about:
        // each then holds a copy that says the report is due.
        const QList<ReportSchedule> mine = ScheduleService(*s.db, Actor).due(feb1);
        const QList<ReportSchedule> theirs = ScheduleService(*other, Actor).due(feb1);
        QCOMPARE(mine.size(), 1);
        QCOMPARE(theirs.size(), 1);
        const int before = runs();
        const OpResult sent = reports::send(*s.db, Actor, mine.first(), {}, feb1);
        QVERIFY2(sent.ok(), qPrintable(sent.error));
        // The copy held here is out of date by now. The sending has to check the last run in the
        // file itself, or the boss would get the report twice.
        QCOMPARE(reports::send(*other, Actor, theirs.first(), {}, feb1.addSecs(5)).error,
                 QStringLiteral("Справката „Оборотна ведомост“ се изпраща или вече е изпратена от друг потребител на "
                                "фирмата."));
        QCOMPARE(server.received(), 1);
        // The refused attempt writes no line, so the trail shows one run for the one letter.
        QCOMPARE(runs(), before + 1);
        QCOMPARE(ScheduleService(*other, Actor).load(id)->lastRun, feb1);

        // March: the server is down. The run is given back to 01.02 with its error, and is due again.
        s.mailVia(1, QStringLiteral("none"));
        const QDateTime mar1(QDate(2027, 3, 1), QTime(9, 0));
        const QList<ReportSchedule> march = ScheduleService(*other, Actor).due(mar1);
        QCOMPARE(march.size(), 1);
        QVERIFY(!reports::send(*other, Actor, march.first(), {}, mar1).ok());
        // Read through the other connection, which shows that the run was given back in the file
        // and not merely in the memory of the program that failed.
        const ReportSchedule stored = *ScheduleService(*s.db, Actor).load(id);
        QCOMPARE(stored.lastRun, feb1);
        QVERIFY2(stored.lastResult.startsWith(QStringLiteral("грешка: Няма връзка с localhost:1")),
                 qPrintable(stored.lastResult));
        s.mailVia(server.port, QStringLiteral("none"));
        // Due again ten minutes after the failure, because the list comes from the file. The pause
        // until the next day seen in dueReportsOnTheTimer is kept by the controller, which these
        // direct calls do not pass through.
        const QList<ReportSchedule> retry = ScheduleService(*s.db, Actor).due(mar1.addSecs(600));
        QCOMPARE(retry.size(), 1);
        QVERIFY(reports::send(*s.db, Actor, retry.first(), {}, mar1.addSecs(600)).ok());
        QCOMPARE(server.received(), 2);
    }

    // The mailing's mark is the program's: with a cashier signed in whose role may not open the schedules, the report
    // goes once on its day, and a failed run is recorded.
    void dueReportsWithAUserWithoutTheSchedules()
    {
        SmtpServer server;
        QVERIFY(server.port != 0);
        MailSession s;
        s.mailVia(server.port, QStringLiteral("none"));
        // Two roles: "reports" may see the reports and so save the schedule, "cash" has rights for
        // the bank alone. The second is signed in when the housekeeping runs.
        s.db->exec(QStringLiteral("INSERT INTO roles (code, name) VALUES ('reports', 'Справки'), ('cash', 'Каса')"));
        s.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('reports', 'rep.view'), "
                                  "('cash', 'bank.view'), ('cash', 'bank.enter')"));
        s.db->exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES ('petya', 'Петя Стоянова', "
                                  "'reports'), ('kasa', 'Калина Колева', 'cash')"));
        ReportSchedule sch = trialBalanceSchedule(QStringLiteral("monthly"));
        sch.day = 5;
        const qint64 id = ScheduleService(*s.db, QStringLiteral("Петя Стоянова")).save(sch, views::exportRight(sch.viewKey)).id;
        QVERIFY(id > 0);
        s.app.startSession();
        // Confirms who is signed in and that the right is missing. If the session began with the
        // other user, the rest would pass without testing anything.
        QCOMPARE(s.app.userName(), QStringLiteral("Калина Колева"));
        QVERIFY(!access::can(*s.db, s.app.userName(), rights::RepView));

        const QDateTime march5(QDate(2026, 3, 5), QTime(9, 0));
        QCOMPARE(s.mailDue(march5), 1);
        QCOMPARE(ScheduleService(*s.db, Actor).load(id)->lastRun, march5);
        // The next days of March it is not due again.
        for (int day = 6; day <= 31; ++day)
            QCOMPARE(s.mailDue(QDateTime(QDate(2026, 3, day), QTime(9, 0))), 0);
        QCOMPARE(server.received(), 1);

        // April: the server is down; the failure is kept and the run tried again the next day.
        const auto serverOn = [&](quint16 port) {
            // Does the work of mailVia in the name of the program itself, since the name mailVia
            // signs with is not one of the users added above.
            QVERIFY(MailService(*s.db, access::System)
                        .saveSettings(MailSettings{QStringLiteral("localhost"), port, QStringLiteral("none"), {},
                                                   QStringLiteral("office@vuruzur.bg"), QStringLiteral("Вурузур ООД")})
                        .ok());
        };
        serverOn(1);
        const QDateTime april5(QDate(2026, 4, 5), QTime(9, 0));
        QCOMPARE(s.mailDue(april5), 0);
        ReportSchedule stored = *ScheduleService(*s.db, Actor).load(id);
        // The failure is written although the cashier may not open schedules, and the last run
        // stays in March, so the report goes out on 6 April.
        QCOMPARE(stored.lastRun, march5);
        QVERIFY2(stored.lastResult.startsWith(QStringLiteral("грешка: Няма връзка с localhost:1")),
                 qPrintable(stored.lastResult));
        serverOn(server.port);
        QCOMPARE(s.mailDue(april5.addDays(1)), 1);
        QCOMPARE(server.received(), 2);
        QCOMPARE(ScheduleService(*s.db, Actor).load(id)->lastRun, april5.addDays(1));
    }

    // Every company file numbers its schedules from 1: a schedule mailed today in one company does not hold back the
    // schedule of the same number in the company opened next.
    void dueReportsOfTheNextCompany()
    {
        SmtpServer server;
        QVERIFY(server.port != 0);
        // A second company file with its own data, made before the session so that it is there to
        // be opened later. It gets a name, which the subject must show, and the period of March.
        PostBooks beta;
        beta.db->exec(QStringLiteral("INSERT OR REPLACE INTO company (id, name, eik) VALUES (1, 'Бета ЕООД', '175074752')"));
        beta.db->exec(QStringLiteral("INSERT INTO periods (year, month) VALUES (2026, 3)"));
        MailSession s;
        s.mailVia(server.port, QStringLiteral("none"));
        // The outgoing server is kept in each company file, so the settings stored for the first
        // company do not serve this one.
        QVERIFY(MailService(*beta.db, Actor)
                    .saveSettings(MailSettings{QStringLiteral("localhost"), server.port, QStringLiteral("none"), {},
                                               QStringLiteral("office@beta.bg"), QStringLiteral("Бета ЕООД")})
                    .ok());
        const ReportSchedule sch = trialBalanceSchedule(QStringLiteral("daily"));
        // Both files give the number 1. The test depends on this clash: with different numbers it
        // would pass even if the controller mixed the companies up.
        QCOMPARE(ScheduleService(*s.db, Actor).save(sch, views::exportRight(sch.viewKey)).id, 1);
        QCOMPARE(ScheduleService(*beta.db, Actor).save(sch, views::exportRight(sch.viewKey)).id, 1);

        const QDateTime march5(QDate(2026, 3, 5), QTime(9, 0));
        QCOMPARE(s.mailDue(march5), 1);
        QVERIFY2(s.app.openCompany(beta.path(), false), qPrintable(s.app.lastError()));
        // The same day and the same schedule number, ten minutes later. What the controller
        // remembers of today's mailing must not apply to the newly opened file.
        QCOMPARE(s.mailDue(march5.addSecs(600)), 1);
        QCOMPARE(server.received(), 2);
        // The daily schedule reports on the month before as well, 01.02 to 28.02, and the subject
        // carries the name of the second company.
        QCOMPARE(server.message(2).value("subject").toString(),
                 QStringLiteral("Оборотна ведомост · 01.02–28.02.2026 · Бета ЕООД"));
        QCOMPARE(ScheduleService(*beta.db, Actor).load(1)->lastRun, march5.addSecs(600));
        // Within the second company the rule of one run a day holds as before, so opening a file
        // does not simply let everything go again.
        QCOMPARE(s.mailDue(march5.addSecs(1200)), 0);
    }
};

QTEST_MAIN(TestMailForms)
#include "tst_mailforms.moc"
