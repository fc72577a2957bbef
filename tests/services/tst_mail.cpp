/*
 * Exercises the outgoing mail service at three depths: addresses and settings against a temporary
 * company database, composed messages as bytes, and whole SMTP dialogues over the loopback. Qt
 * Test runs a slot once for each row of its _data partner, and the slots make their own servers
 * and company, so rows share no data. The scripted server gives canned replies and shows which
 * commands arrived; the other one parses the message it took and reports it as JSON. Tests that
 * read a scripted server's lines join its thread first. The runner of MailService is static state,
 * so the test that sets it also clears it.
 */
#include "mailfixture.h"
#include "services/mail.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QTimeZone>

using namespace tuvel;

namespace {

// The name handed to MailService's constructor. The SMTP user is a separate value, set on
// MailSettings where a test signs in.
const QString User = QStringLiteral("Мария");
// Cyrillic, so that a sign-in that sends it as anything but UTF-8 fails.
const QString Password = QStringLiteral("тайна-Парола-7");

// Reaches the tables directly, past the service, so that a test can plant settings saveSettings
// would refuse (a port of "порт") and can see what was stored rather than what settings() makes of
// it.
struct Company : test::TempCompany {
    void store(const QString &key, const QString &value) const
    {
        // Storing a key a second time replaces its value: settingsReadWithDefaults writes
        // mail.security empty first and as "SSL" later in the same company.
        db->exec(QStringLiteral("INSERT INTO settings (key, value) VALUES (?, ?) "
                                "ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
                 {key, value});
    }
    QString lastAction() const
    {
        // The highest id counts as the newest entry, so two entries written in the same moment are
        // still told apart.
        return db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString();
    }
    int auditCount() const { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toInt(); }
};

// Settings complete enough to send with. No user is set, so the dialogue goes without sign-in
// until a test adds one. The Cyrillic sender name has to be encoded in the From header, which the
// header tests rely on.
MailSettings plain(quint16 port, const QString &security = QStringLiteral("none"))
{
    MailSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    s.security = security;
    s.from = QStringLiteral("office@vuruzur.bg");
    s.fromName = QStringLiteral("Върузур ООД");
    return s;
}

MailMessage message(const QStringList &to = {QStringLiteral("client@example.com")})
{
    MailMessage m;
    m.to = to;
    m.subject = QStringLiteral("Фактура 42 от 05.03.2026 · Върузур ООД");
    // The body holds a line with a lone ".", which in SMTP is the mark that ends the message. A
    // composer that let it through as it stands would cut the text there.
    m.body = QStringLiteral("Здравейте,\n\nприложено Ви изпращаме фактурата.\n.\nПоздрави,\n");
    return m;
}

// Lower-case hex, the form in which the test server reports an attachment's digest.
QByteArray sha256(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// A figure of this process's memory from /proc/self/status ("VmRSS", "VmHWM"), in KiB; -1 when it cannot be read.
qint64 memoryKib(const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc report a size of 0, so the text is read in one go to its end instead of
    // looping until atEnd().
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon keeps a name from matching a longer one that begins alike. From "VmRSS:
        // 5120 kB" the part after the colon is trimmed to "5120 kB", split at the space, and its
        // first piece gives 5120.
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The header lines of a composed message, up to the first empty line.
QList<QByteArray> headerLines(const QByteArray &mime)
{
    // Splitting at "\n" alone leaves the "\r" on each line except the last, whose "\r\n" is cut
    // off with the empty line. Expected values therefore end in "\r" unless they are the last
    // header.
    return mime.left(mime.indexOf("\r\n\r\n")).split('\n');
}

} // namespace

// Holds the tests as private slots, which Qt Test finds by name and runs in the order they are
// declared. A helper must stay out of the slots section, or it would be run as a test too.
class TestMail : public QObject {
    Q_OBJECT

private slots:
    void addresses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QString>("bad");
        QTest::newRow("separators and case") << "a@firma.bg; B@firma.bg,  b@FIRMA.bg\tc.d+e@x-y.example.com"
                                             << QStringList{"a@firma.bg", "B@firma.bg", "c.d+e@x-y.example.com"}
                                             << QString();
        // One bad word empties the whole result: the good address before it is not returned
        // either, and the word itself is reported.
        QTest::newRow("a word after an address") << "a@firma.bg счетоводител" << QStringList() << "счетоводител";
        // Separators alone are no error: the list is empty and no bad word is named, so a caller
        // who needs an address has to check for the empty list.
        QTest::newRow("only separators") << " ,; ;\n" << QStringList() << QString();
        QTest::newRow("one-letter last label") << "a@firma.b" << QStringList() << "a@firma.b";
        QTest::newRow("Cyrillic letter") << "иван@firma.bg" << QStringList() << "иван@firma.bg";
        QTest::newRow("no domain") << "ivan@" << QStringList() << "ivan@";
        // 64 + 1 + 186 + 3 = 254 characters, the longest address accepted. The 255-character row
        // puts one more letter in front, which also takes the part before the "@" from 64 to 65.
        const QString longest = QString(64, QLatin1Char('a')) + "@" + QString(186, QLatin1Char('b')) + ".bg";
        QTest::newRow("254 characters") << longest << QStringList{longest} << QString();
        QTest::newRow("255 characters") << "a" + longest << QStringList() << "a" + longest;
    }
    void addresses()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, kept);
        QFETCH(QString, bad);
        QString reported;
        QCOMPARE(mailAddresses(typed, &reported), kept);
        QCOMPARE(reported, bad);
    }

    void settingsReadWithDefaults_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("read");
        // A null string, unlike an empty one, stands for a key that is not in the table at all.
        QTest::newRow("missing") << QString() << 587;
        QTest::newRow("zero") << "0" << 587;
        QTest::newRow("negative") << "-25" << 587;
        QTest::newRow("word") << "порт" << 587;
        // 2^32, which would turn into 0 if it were cut to 32 bits. Like other text that gives no
        // usable port, it reads as 587.
        QTest::newRow("beyond 32 bits") << "4294967296" << 587;
        QTest::newRow("2525") << "2525" << 2525;
    }
    void settingsReadWithDefaults()
    {
        QFETCH(QString, port);
        QFETCH(int, read);
        Company c;
        if (!port.isNull())
            c.store(QStringLiteral("mail.port"), port);
        // An empty stored value counts as not set, so the default "starttls" comes back below.
        c.store(QStringLiteral("mail.security"), QString());
        const MailSettings s = MailService(*c.db, User).settings();
        QCOMPARE(s.port, read);
        QCOMPARE(s.security, QStringLiteral("starttls"));
        QVERIFY(s.host.isEmpty() && s.user.isEmpty() && s.from.isEmpty() && s.fromName.isEmpty());
        QVERIFY(!s.configured());
        // Any other stored value is handed back as it stands. Reading does not check or lower-case
        // it; the check belongs to saveSettings, which refuses this same "SSL" in saveRefusals.
        c.store(QStringLiteral("mail.security"), QStringLiteral("SSL"));
        QCOMPARE(MailService(*c.db, User).settings().security, QStringLiteral("SSL"));
    }

    void saveRefusals_data()
    {
        QTest::addColumn<QString>("host");
        // An int rather than the 16-bit type of a real port, so that 65536 reaches the check as it
        // is instead of wrapping round to 0.
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("security");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("error");
        const QString hostError = QStringLiteral("Сървърът е име като smtp.firma.bg, без http:// и интервали.");
        QTest::newRow("space") << "smtp firma.bg" << 587 << "starttls" << "a@firma.bg" << hostError;
        QTest::newRow("colon") << "smtp.firma.bg:587" << 587 << "starttls" << "a@firma.bg" << hostError;
        QTest::newRow("slash") << "http://smtp.firma.bg" << 587 << "starttls" << "a@firma.bg" << hostError;
        QTest::newRow("underscore") << "smtp_firma.bg" << 587 << "starttls" << "a@firma.bg" << hostError;
        QTest::newRow("port 0") << "smtp.firma.bg" << 0 << "starttls" << "a@firma.bg"
                                << "Портът е от 1 до 65535 (обикновено 587 или 465).";
        QTest::newRow("port 65536") << "smtp.firma.bg" << 65536 << "ssl" << "a@firma.bg"
                                    << "Портът е от 1 до 65535 (обикновено 587 или 465).";
        // The value is matched exactly: "ssl" is accepted in the rows below and "SSL" is not.
        QTest::newRow("upper-case SSL") << "smtp.firma.bg" << 465 << "SSL" << "a@firma.bg"
                                        << "Изберете защита на връзката.";
        // Two different addresses get the same message as none at all; the other message is for
        // text that holds one address and something more.
        QTest::newRow("two senders") << "smtp.firma.bg" << 465 << "ssl" << "a@firma.bg b@firma.bg"
                                     << "Въведете адреса, от който се изпраща пощата.";
        QTest::newRow("no sender") << "smtp.firma.bg" << 465 << "ssl" << "" << "Въведете адреса, от който се изпраща пощата.";
        // Stored as typed, either would go out as the envelope's sender and be refused by every server.
        const QString onlyOne = QStringLiteral("Адресът на подателя е един адрес без други знаци около него, например "
                                               "office@firma.bg.");
        QTest::newRow("sender and a separator") << "smtp.firma.bg" << 465 << "ssl" << "office@firma.bg;" << onlyOne;
        // mailAddresses drops duplicates, so this text yields a single address and a count of one
        // would let it pass. The typed text has to be compared with the address as well.
        QTest::newRow("the same sender twice")
            << "smtp.firma.bg" << 465 << "ssl" << "office@firma.bg, office@firma.bg" << onlyOne;
    }
    void saveRefusals()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, security);
        QFETCH(QString, from);
        QFETCH(QString, error);
        Company c;
        // Counted after the company is made, so that entries its creation may have written do not
        // matter.
        const int audits = c.auditCount();
        // The braces fill MailSettings by position: host, port, security, user, sender address,
        // sender name. Moving or inserting a field there changes what the braces in these tests
        // mean.
        MailSettings s{host, port, security, {}, from, {}};
        QCOMPARE(MailService(*c.db, User).saveSettings(s).error, error);
        QCOMPARE(c.auditCount(), audits);
        // A refusal leaves no mail key behind at all, not even the fields that were in order, so
        // settings are never half saved.
        QCOMPARE(c.db->scalar(QStringLiteral("SELECT COUNT(*) FROM settings WHERE key LIKE 'mail.%'")).toInt(), 0);
    }

    // White space around the sender is dropped before the address is judged, unlike the trailing
    // ";" that saveRefusals expects to be refused.
    void saveKeepsTheSenderAlone_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("as it is") << "office@firma.bg";
        QTest::newRow("spaces around") << " office@firma.bg ";
        QTest::newRow("a tab and a line end") << "\toffice@firma.bg\n";
    }
    void saveKeepsTheSenderAlone()
    {
        QFETCH(QString, from);
        Company c;
        const MailService mail(*c.db, User);
        QVERIFY(mail.saveSettings(MailSettings{QStringLiteral("smtp.firma.bg"), 587, QStringLiteral("starttls"), {}, from, {}})
                    .ok());
        // Read from the table, since settings() could hide a space that was stored and trimmed
        // only on the way out.
        QCOMPARE(c.db->scalar(QStringLiteral("SELECT value FROM settings WHERE key = 'mail.from'")).toString(),
                 QStringLiteral("office@firma.bg"));
    }

    void saveStoresTrimmedValues()
    {
        Company c;
        const MailService mail(*c.db, User);
        // The sender name also loses its inner run of spaces: "  Върузур   ООД " comes back as
        // "Върузур ООД". The other texts are only trimmed at their ends.
        MailSettings s{QStringLiteral(" smtp.firma.bg "), 465, QStringLiteral("ssl"), QStringLiteral(" ivan "),
                       QStringLiteral("  office@firma.bg "), QStringLiteral("  Върузур   ООД ")};
        QVERIFY(mail.saveSettings(s).ok());
        const MailSettings read = mail.settings();
        QCOMPARE(read.host, QStringLiteral("smtp.firma.bg"));
        QCOMPARE(read.port, 465);
        QCOMPARE(read.user, QStringLiteral("ivan"));
        QCOMPARE(read.from, QStringLiteral("office@firma.bg"));
        QCOMPARE(read.fromName, QStringLiteral("Върузур ООД"));
        QVERIFY(read.configured());
        // The audit entry names server, port and sender but not the sign-in user.
        QCOMPARE(c.lastAction(), QStringLiteral("Изходяща поща: smtp.firma.bg:465, от office@firma.bg"));

        // An empty host switches mail off without the other checks.
        QVERIFY(mail.saveSettings(MailSettings{QString(), 0, QStringLiteral("x"), {}, {}, {}}).ok());
        // Port 0 and security "x" would each be refused beside a host. With an empty host the 0 is
        // stored as given, and settings() turns it into 587 on reading, so the table and the
        // service give different numbers here.
        QCOMPARE(c.db->scalar(QStringLiteral("SELECT value FROM settings WHERE key = 'mail.port'")).toString(),
                 QStringLiteral("0"));
        QCOMPARE(mail.settings().port, 587);
        QCOMPARE(c.lastAction(), QStringLiteral("Изключена изходяща поща"));
    }

    void encodedHeaders()
    {
        MailSettings s = plain(25);
        MailMessage m;
        m.to = {QStringLiteral("a@b.bg"), QStringLiteral("c@d.bg")};
        m.subject = QString(30, QChar(0x0416)); // 30 × "Ж", 60 bytes
        // A fixed offset of two hours makes the Date header come out as +0200 whatever zone the
        // computer is set to.
        const QDateTime sent(QDate(2026, 3, 5), QTime(9, 7, 3), QTimeZone(2 * 3600));
        const QByteArray mime = mailMime(s, m, sent, QStringLiteral("<12345678-abcd-ef01-2345-6789abcdef01@vuruzur.bg>"));
        const QList<QByteArray> h = headerLines(mime);
        QCOMPARE(h.at(0), QByteArray("Date: Thu, 05 Mar 2026 09:07:03 +0200\r"));
        // The header is folded after the encoded sender name, so the address stands on a line of
        // its own that begins with a space.
        QCOMPARE(h.at(1), "From: " + encodedPart(s.fromName) + "\r");
        QCOMPARE(h.at(2), QByteArray(" <office@vuruzur.bg>\r"));
        QCOMPARE(h.at(3), QByteArray("To: a@b.bg, c@d.bg\r"));
        // 21 letters are 42 bytes and 56 Base64 characters; with the 12 of "=?UTF-8?B?" and "?="
        // that makes 68, within the 75 allowed for an encoded word. The other 9 letters follow in
        // a second word. The cut falls between letters, because each word is decoded alone and
        // half of a two-byte letter would be lost.
        QCOMPARE(h.at(4), "Subject: =?UTF-8?B?" + QString(21, QChar(0x0416)).toUtf8().toBase64() + "?=\r");
        QCOMPARE(h.at(5), " =?UTF-8?B?" + QString(9, QChar(0x0416)).toUtf8().toBase64() + "?=\r");
        // The boundary comes from the Message-ID: the first 23 characters inside the angle
        // brackets, here up to "2345". A fixed id therefore gives a fixed boundary. This is the
        // last header, so it has no "\r".
        QCOMPARE(h.at(8), QByteArray("Content-Type: multipart/mixed; boundary=\"tuvel-12345678-abcd-ef01-2345\""));
        // Without attachments: the opening boundary of the text part and the closing one.
        QCOMPARE(mime.count("--tuvel-12345678-abcd-ef01-2345"), 2);
        // The closing boundary carries two more hyphens at its end and is the last line of the
        // message.
        QVERIFY(mime.endsWith("\r\n--tuvel-12345678-abcd-ef01-2345--\r\n"));

        s.fromName.clear();
        // 150 characters of plain text and a DEL. All of it counts as ASCII and goes out
        // unencoded, and a line of 9 + 151 = 160 characters is not folded yet.
        m.subject = QStringLiteral("Monthly report ").repeated(10) + QChar(0x7F);
        const QList<QByteArray> ascii = headerLines(mailMime(s, m, sent, QStringLiteral("<x@y>")));
        // Without a sender name the From header takes one line, which moves Subject from index 4
        // to index 3.
        QCOMPARE(ascii.at(1), QByteArray("From: <office@vuruzur.bg>\r"));
        QCOMPARE(ascii.at(3), "Subject: " + m.subject.toLatin1() + "\r");
        // A tab, unlike the DEL above, makes the whole subject go as an encoded word.
        m.subject = QStringLiteral("Tab\there");
        QVERIFY(mailMime(s, m, sent, QStringLiteral("<x@y>")).contains("Subject: =?UTF-8?B?"));
        // A short Message-ID gives the boundary whole, its "@" made a hyphen.
        QVERIFY(mailMime(s, m, sent, QStringLiteral("<x@y>")).contains("boundary=\"tuvel-x-y\""));
    }

    // A plain sender name with a special of the address syntax goes as a quoted string, else it would read as more
    // than one address; a name of plain words goes as it is, one with other letters as encoded words.
    void senderNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("comma") << "Vuruzur Trade, Ltd" << QByteArray("\"Vuruzur Trade, Ltd\"");
        QTest::newRow("quotes") << "Ivan \"Vanko\" Petrov" << QByteArray("\"Ivan \\\"Vanko\\\" Petrov\"");
        // A period is enough to need the quotes, and the single backslash of the name is written
        // as two inside them.
        QTest::newRow("backslash and period") << "Dr. A\\B" << QByteArray("\"Dr. A\\\\B\"");
        QTest::newRow("an address") << "office@vuruzur.bg" << QByteArray("\"office@vuruzur.bg\"");
        QTest::newRow("plain words") << "Vuruzur Trade" << QByteArray("Vuruzur Trade");
        // An encoded word needs no quotes: the comma is hidden inside the Base64.
        QTest::newRow("Cyrillic with a comma") << "Върузур, ООД" << encodedPart(QStringLiteral("Върузур, ООД"));
    }
    void senderNames()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, written);
        MailSettings s = plain(25);
        s.fromName = name;
        const QList<QByteArray> h =
            headerLines(mailMime(s, message(), QDateTime::currentDateTime(), QStringLiteral("<x@y>")));
        QCOMPARE(h.at(1), "From: " + written + "\r");
        // In whichever of the three forms the name is written, the address follows on the folded
        // line.
        QCOMPARE(h.at(2), QByteArray(" <office@vuruzur.bg>\r"));
    }

    void attachmentParts()
    {
        MailMessage m = message();
        m.body.clear();
        // The sizes sit on both sides of a Base64 line: 57 bytes give exactly 76 characters, one
        // full line, while 58 bytes give 80, a full line and 4 characters more.
        m.attachments << MailAttachment{QStringLiteral("Фиш 03.2026.pdf"), QStringLiteral("application/pdf"),
                                        QByteArray(57, 'a')}
                      << MailAttachment{QStringLiteral("b.csv"), QStringLiteral("text/csv"), QByteArray(58, 'b')}
                      << MailAttachment{QStringLiteral("Offer \"A\" \\1.pdf"), QStringLiteral("application/pdf"),
                                        QByteArray(3, 'c')};
        const QByteArray mime = mailMime(plain(25), m, QDateTime::currentDateTime(), QStringLiteral("<id@x.bg>"));
        // An empty body: its headers and empty line, then at once the next boundary.
        QVERIFY(mime.contains("Content-Transfer-Encoding: base64\r\n\r\n--tuvel-id-x.bg\r\n"));
        // A name with other letters is given twice, as an encoded word in "name" and
        // percent-encoded in "filename*", since mail programs differ in which of the two they
        // read.
        QVERIFY(mime.contains("Content-Type: application/pdf;\r\n name=\"" + encodedPart(QStringLiteral("Фиш 03.2026.pdf")) +
                              "\"\r\n"));
        // Each UTF-8 byte of the Cyrillic letters becomes a %XX and the space %20, while digits
        // and periods stay. The one full line of data is followed at once by the boundary, with no
        // empty line between them.
        QVERIFY(mime.contains("filename*=UTF-8''%D0%A4%D0%B8%D1%88%2003.2026.pdf\r\n\r\n" +
                              QByteArray(57, 'a').toBase64() + "\r\n--"));
        // A plain name's quote and backslash are escaped inside the quoted string.
        QVERIFY(mime.contains("Content-Type: application/pdf;\r\n name=\"Offer \\\"A\\\" \\\\1.pdf\"\r\n"));
        const QByteArray b64 = QByteArray(58, 'b').toBase64();
        // The break comes after 76 characters, and the remaining 4 make up the second line.
        QVERIFY(mime.contains("\r\n\r\n" + b64.left(76) + "\r\n" + b64.mid(76) + "\r\n--"));
    }

    void dialogueRefusals_data()
    {
        QTest::addColumn<QString>("security");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("greeting");
        QTest::addColumn<QByteArray>("ehlo");
        QTest::addColumn<QByteArray>("starttls");
        QTest::addColumn<QByteArray>("rcpt");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QByteArray>("lastCommand");
        // A hyphen after the code means that more lines follow; the space in "250 HELP" ends the
        // reply. This server offers neither STARTTLS nor AUTH.
        const QByteArray ehlo = "250-scripted\r\n250-SIZE 1000\r\n250 HELP\r\n";
        QTest::newRow("554 greeting") << "none" << "" << QByteArray("554 5.3.2 busy, go away\r\n") << ehlo
                                      << QByteArray("500 unknown\r\n") << QByteArray("250 ok\r\n")
                                      << "Сървърът не отговори като пощенски сървър: 554 5.3.2 busy, go away"
                                      << QByteArray();
        // When STARTTLS is asked for and not offered, the dialogue ends after EHLO; it does not
        // carry on in plain text.
        QTest::newRow("no STARTTLS offered") << "starttls" << "" << QByteArray("220 hi\r\n") << ehlo
                                             << QByteArray("500 unknown\r\n") << QByteArray("250 ok\r\n")
                                             << "Сървърът не предлага STARTTLS. Изберете „SSL/TLS“ (обикновено порт 465) "
                                                "в настройките на пощата."
                                             << QByteArray("EHLO");
        // Extension names are matched without regard to case. The client goes on to send STARTTLS,
        // and only the 500 to it ends the dialogue.
        QTest::newRow("lower-case starttls is offered")
            << "starttls" << "" << QByteArray("220 hi\r\n") << QByteArray("250-scripted\r\n250 starttls\r\n")
            << QByteArray("500 unknown\r\n") << QByteArray("250 ok\r\n") << "Сървърът отказа STARTTLS: 500 unknown"
            << QByteArray("STARTTLS");
        // Words after the 220 to STARTTLS came before the encryption, from whoever sits on the line: the connection
        // ends there and the password is never sent.
        QTest::newRow("a reply slipped in before the encryption")
            << "starttls" << "ivan" << QByteArray("220 hi\r\n")
            << QByteArray("250-scripted\r\n250-STARTTLS\r\n250 AUTH PLAIN\r\n")
            << QByteArray("220 go ahead\r\n250 fake\r\n") << QByteArray("250 ok\r\n")
            << "Сървърът изпрати данни преди началото на шифроването. Връзката е прекъсната." << QByteArray("STARTTLS");
        // The mechanism is listed in small letters and told in capitals. With neither PLAIN nor
        // LOGIN on offer, no AUTH command is sent at all.
        QTest::newRow("CRAM-MD5 only") << "none" << "ivan" << QByteArray("220 hi\r\n")
                                       << QByteArray("250-scripted\r\n250 auth cram-md5\r\n")
                                       << QByteArray("500 unknown\r\n") << QByteArray("250 ok\r\n")
                                       << "Сървърът иска начин на вход, който програмата не поддържа: AUTH CRAM-MD5"
                                       << QByteArray("EHLO");
        // The message names the recipient the server refused along with its reply, so that the
        // user knows which address to correct.
        QTest::newRow("recipient refused") << "none" << "" << QByteArray("220 hi\r\n") << ehlo
                                           << QByteArray("500 unknown\r\n") << QByteArray("550 5.1.1 unknown user\r\n")
                                           << "Сървърът не приема получателя client@example.com: 550 5.1.1 unknown user"
                                           << QByteArray("RCPT TO:<client@example.com>");
    }
    void dialogueRefusals()
    {
        QFETCH(QString, security);
        QFETCH(QString, user);
        QFETCH(QByteArray, greeting);
        QFETCH(QByteArray, ehlo);
        QFETCH(QByteArray, starttls);
        QFETCH(QByteArray, rcpt);
        QFETCH(QString, error);
        QFETCH(QByteArray, lastCommand);
        test::ScriptedServer server;
        server.greeting = greeting;
        // DATA and the end mark have good answers too, although no row should come that far. A
        // client that wrongly went on would then finish its sending and be caught by the checks
        // below, rather than hang.
        server.replies = {{"EHLO", ehlo}, {"STARTTLS", starttls}, {"MAIL FROM", "250 ok\r\n"}, {"RCPT TO", rcpt},
                          {"DATA", "354 go\r\n"}, {".", "250 queued\r\n"}, {"QUIT", "221 bye\r\n"}};
        server.start();
        MailSettings s = plain(server.port, security);
        s.user = user;
        QCOMPARE(MailService::sendVia(s, message(), Password, 5000).error, error);
        // sendVia can return while the server's thread is still noting the last line; its list is
        // complete only after the join.
        server.thread.join();
        const QList<QByteArray> lines = server.received();
        // Only the beginning is compared, because EHLO is followed by a host name that depends on
        // the computer.
        QCOMPARE(lines.isEmpty() ? QByteArray() : lines.last().left(lastCommand.size()), lastCommand);
        QVERIFY(!lines.contains("DATA"));
        // This holds for the two rows with a user as well: in both the dialogue ends before a
        // sign-in could start.
        QVERIFY(std::none_of(lines.cbegin(), lines.cend(), [](const QByteArray &l) { return l.startsWith("AUTH"); }));
    }

    // A reply that never ends, in the first EHLO before any encryption: refused at the bound with the line past it,
    // and the process's memory stays bounded.
    void endlessReplies_data()
    {
        QTest::addColumn<QByteArray>("line"); // sent again and again as the EHLO's reply
        QTest::addColumn<QString>("error");
        // 64 KiB hold 63 lines of 4 + 1,020 + 2 = 1,026 bytes (64,638); the 64th passes them, and its first 200
        // characters are quoted.
        const QString bytes = QStringLiteral("Пощенският сървър изпрати отговор, по-дълъг от 64 KB, и връзката е "
                                             "прекъсната при реда „250-%1…“.")
                                  .arg(QString(196, QLatin1Char('A')));
        QTest::newRow("long lines") << "250-" + QByteArray(1020, 'A') + "\r\n" << bytes;
        // 129 of these lines are 129 × 7 = 903 bytes, far below 64 KiB, so the limit of 128 lines
        // is the one that stops this reply.
        QTest::newRow("short lines") << QByteArray("250-A\r\n")
                                     << QStringLiteral("Пощенският сървър изпрати отговор от повече от 128 реда и "
                                                       "връзката е прекъсната при реда „250-A“.");
        // With no line end in sight, a reader that waited for a whole line before counting would
        // never reach the bound. The bytes have to be counted as they arrive.
        QTest::newRow("one line without an end") << "250-" + QByteArray(4096, 'A') << bytes;
    }
    void endlessReplies()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, error);
        test::ScriptedServer server;
        server.endless = {"EHLO", line};
        server.start();
        // The peak is measured from here: a kernel without /proc/self/clear_refs keeps the earlier peak, which only
        // makes the check stricter.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        // Writing 5 sets the kernel's record of the peak (VmHWM) back to the memory in use now.
        // Failing to open the file is not an error here.
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        // QFile buffers the write; closing hands it to the kernel before the first figure is read.
        clear.close();
        const qint64 before = memoryKib("VmRSS");
        // The figure is -1 when it cannot be read, and a difference taken from that would say
        // nothing.
        QVERIFY(before > 0);
        QCOMPARE(MailService::sendVia(plain(server.port, QStringLiteral("starttls")), message(), Password, 20000).error,
                 error);
        const qint64 peak = memoryKib("VmHWM");
        // The allowance is 64 MiB, a thousand times the 64 KiB a reply may have, which leaves room
        // for other memory the process takes meanwhile. The scripted server's thread counts
        // towards it too, as it runs in this process.
        QVERIFY2(peak - before < 64 * 1024, qPrintable(QStringLiteral("%1 KiB more at the peak").arg(peak - before)));
        server.thread.join();
        // After the bound is passed nothing more is sent: no second greeting and no QUIT.
        QCOMPARE(server.received().size(), 1);
        QVERIFY(server.received().at(0).startsWith("EHLO "));
    }

    // A refusal quotes the reply of the step that failed, never an earlier one.
    void refusalsQuoteTheirOwnReply_data()
    {
        QTest::addColumn<QByteArray>("ehlo");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("error");
        const QByteArray ehlo = "250-scripted\r\n250 HELP\r\n";
        // The hyphen promises another line that never comes. The wait runs out and the one line
        // that did arrive is quoted as the last.
        QTest::newRow("EHLO cut after a line") << QByteArray("250-scripted\r\n") << QByteArray("354 go\r\n")
                                               << "Сървърът отказа поздрава: отговорът не дойде цял, последният ред: "
                                                  "„250-scripted“";
        // The code of the last line decides, so a reply that begins with 250 and ends with 554 is
        // a refusal. The escape character is replaced by a space before quoting, hence the two
        // spaces ahead of "[2Jno".
        QTest::newRow("EHLO refused") << QByteArray("250-scripted\r\n554 5.7.1 \x1b[2Jno\r\n") << QByteArray("354 go\r\n")
                                      << "Сървърът отказа поздрава: 554 5.7.1  [2Jno";
        // "-" tells the scripted server to keep silent. The "250 2.1.5 ok" received just before
        // must not turn up as the answer to DATA.
        QTest::newRow("DATA unanswered") << ehlo << QByteArray("-")
                                         << "Сървърът не приема писмото: няма отговор в срок";
        // Quotes are cut at 200 characters: "554 " and 196 of the 300 letters, then an ellipsis.
        QTest::newRow("DATA refused with a long line")
            << ehlo << "554 " + QByteArray(300, 'x') + "\r\n"
            << "Сървърът не приема писмото: 554 " + QString(196, QLatin1Char('x')) + QChar(0x2026);
    }
    void refusalsQuoteTheirOwnReply()
    {
        QFETCH(QByteArray, ehlo);
        QFETCH(QByteArray, data);
        QFETCH(QString, error);
        test::ScriptedServer server;
        server.greeting = "220 t ESMTP\r\n";
        server.replies = {{"EHLO", ehlo}, {"MAIL FROM", "250 ok\r\n"}, {"RCPT TO", "250 2.1.5 ok\r\n"}, {"DATA", data}};
        server.start();
        // A short bound, since two of the rows have to wait until it runs out.
        QCOMPARE(MailService::sendVia(plain(server.port), message(), QString(), 500).error, error);
    }

    void signInMechanism_data()
    {
        QTest::addColumn<QByteArray>("auth");
        QTest::addColumn<QList<QByteArray>>("sent");
        // PLAIN sends an empty identity, a zero byte, the user, a zero byte and the password. The
        // length 6 = 1 + 4 + 1 must be given, because without it the text would end at the first
        // zero byte.
        const QByteArray plainLine = "AUTH PLAIN " + (QByteArray("\0ivan\0", 6) + Password.toUtf8()).toBase64();
        // LOGIN takes three lines: the command, then user and password, each in Base64 and each
        // after a 334 from the server.
        QTest::newRow("LOGIN before CRAM-MD5") << QByteArray("250 AUTH LOGIN CRAM-MD5\r\n")
                                               << QList<QByteArray>{"AUTH LOGIN", "aXZhbg==", Password.toUtf8().toBase64()};
        // The older spelling "AUTH=" is understood too, and PLAIN is chosen although LOGIN stands
        // first in the list.
        QTest::newRow("PLAIN listed") << QByteArray("250 AUTH=LOGIN PLAIN\r\n") << QList<QByteArray>{plainLine};
        // With no mechanism listed, PLAIN is tried all the same.
        QTest::newRow("no AUTH line") << QByteArray("250 HELP\r\n") << QList<QByteArray>{plainLine};
    }
    void signInMechanism()
    {
        QFETCH(QByteArray, auth);
        QFETCH(QList<QByteArray>, sent);
        test::ScriptedServer server;
        // Both mechanisms are answered with success in every row, so the outcome rests on which
        // one the client chose and not on a refusal.
        server.replies = {{"EHLO", "250-scripted\r\n" + auth}, {"AUTH LOGIN", "334 VXNlcm5hbWU6\r\n"},
                          {"aXZhbg==", "334 UGFzc3dvcmQ6\r\n"}, {Password.toUtf8().toBase64(), "235 ok\r\n"},
                          {"AUTH PLAIN", "235 ok\r\n"}, {"MAIL FROM", "250 ok\r\n"},
                          // A second recipient answered 251 is accepted.
                          {"RCPT TO:<b@", "251 will forward\r\n"}, {"RCPT TO", "250 ok\r\n"}, {"DATA", "354 go\r\n"},
                          {".", "250 queued\r\n"}, {"QUIT", "221 bye\r\n"}};
        server.start();
        MailSettings s = plain(server.port);
        s.user = QStringLiteral("ivan");
        // Over plain text the password goes only to a server on this computer.
        QCOMPARE(MailService::sendVia(s, message({"a@firma.bg", "b@firma.bg"}), Password, 5000).error, QString());
        server.thread.join();
        const QList<QByteArray> lines = server.received();
        const qsizetype at = lines.indexOf(sent.first());
        // Not 0, since EHLO has to come first; a sign-in that is missing gives -1 and fails here
        // as well.
        QVERIFY(at > 0);
        QCOMPARE(lines.mid(at, sent.size()), sent);
        // MAIL FROM follows the last sign-in line directly, so no second mechanism was tried after
        // the first one succeeded.
        QCOMPARE(lines.at(at + sent.size()), QByteArray("MAIL FROM:<office@vuruzur.bg>"));
        QCOMPARE(lines.last(), QByteArray("QUIT"));
        // No line of the message begins with a single "." but the end mark.
        const qsizetype data = lines.indexOf("DATA");
        // The last two lines received are the end mark "." and QUIT, so the loop stops short of
        // them.
        for (qsizetype i = data + 1; i < lines.size() - 2; ++i)
            QVERIFY(!lines.at(i).startsWith('.') || lines.at(i).startsWith(".."));
    }

    void silentServerEndsWithinTheBound()
    {
        test::ScriptedServer server;
        // Everything up to RCPT TO is accepted, so the time that runs out is the one spent waiting
        // for the answer to DATA.
        server.replies = {{"EHLO", "250 scripted\r\n"}, {"MAIL FROM", "250 ok\r\n"}, {"RCPT TO", "250 2.1.5 ok\r\n"},
                          {"DATA", "-"}};
        server.start();
        QCOMPARE(MailService::sendVia(plain(server.port), message(), QString(), 300).error,
                 QStringLiteral("Сървърът не приема писмото: няма отговор в срок"));

        test::ScriptedServer mute;
        // With an empty greeting the server takes the connection and says nothing, so an open
        // connection alone does not count as a mail server.
        mute.greeting.clear();
        mute.start();
        QCOMPARE(MailService::sendVia(plain(mute.port), message(), QString(), 300).error,
                 QStringLiteral("Сървърът не отговори като пощенски сървър: няма отговор в срок"));
    }

    void refusedBeforeConnecting()
    {
        // Nothing is expected to listen on port 1. Getting this message, and not one about the
        // connection, shows that the recipients are checked before connecting.
        QCOMPARE(MailService::sendVia(plain(1), message({}), QString(), 300).error, QStringLiteral("Въведете получател."));
        MailSettings s = plain(1);
        s.from.clear();
        QCOMPARE(MailService::sendVia(s, message(), QString(), 300).error,
                 QStringLiteral("Изходящата поща не е настроена."));
        Company c;
        // A host alone is not enough: with no sender address stored the service still counts as
        // not configured. send() tells the user where the settings are, which the sendVia message
        // above does not.
        c.store(QStringLiteral("mail.host"), QStringLiteral("127.0.0.1"));
        QCOMPARE(MailService(*c.db, User).send(message(), QString(), QString(), 0).error,
                 QStringLiteral("Изходящата поща не е настроена: „Файл › Настройки › Изходяща поща“."));
        // A server that is down.
        QTcpServer closed;
        // Port 0 lets the system pick a free port. Once the listener is closed nobody answers
        // there, so the connection is refused at once and does not time out.
        closed.listen(QHostAddress::LocalHost, 0);
        const quint16 port = closed.serverPort();
        closed.close();
        QCOMPARE(MailService::sendVia(plain(port), message(), QString(), 5000).error,
                 QStringLiteral("Няма връзка с 127.0.0.1:%1: сървърът отказа връзката").arg(port));
    }

    // A real server: STARTTLS with sign-in (PLAIN, then LOGIN alone), TLS from the start, and plain text.
    void realServer_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("starttls plain") << "starttls";
        QTest::newRow("starttls login") << "login";
        QTest::newRow("ssl") << "ssl";
        QTest::newRow("plain") << "none";
    }
    void realServer()
    {
        QFETCH(QString, mode);
        test::TestCertificates certs;
        QVERIFY(certs.made);
        QStringList options;
        if (mode == QLatin1String("ssl"))
            options << "--ssl" << certs.cert << certs.key;
        else if (mode != QLatin1String("none"))
            options << "--starttls" << certs.cert << certs.key << "--login" << "ivan" << Password;
        // Leaves LOGIN as the only mechanism; otherwise the client would choose PLAIN and this row
        // would repeat the first.
        if (mode == QLatin1String("login"))
            options << "--only" << "LOGIN";
        test::SmtpServer server(options);
        QVERIFY(server.port != 0);

        Company c;
        // "login" is a word of this test and not a security value, so it is turned into "starttls"
        // for the settings.
        MailSettings s = plain(server.port, mode == QLatin1String("login") ? QStringLiteral("starttls") : mode);
        // The certificate is made out for the name localhost, so the numeric address from plain()
        // would not match it.
        s.host = QStringLiteral("localhost");
        if (mode == QLatin1String("starttls") || mode == QLatin1String("login"))
            s.user = QStringLiteral("ivan");
        QVERIFY(MailService(*c.db, User).saveSettings(s).ok());

        // The capitals in the second address have to survive both in the To header and in the
        // audit entry.
        MailMessage m = message({"client@example.com", "Second@Example.com"});
        // 200,000 bytes of 0x9C are neither ASCII nor valid UTF-8, so an attachment treated as
        // text anywhere on its way would arrive with another digest.
        const QByteArray pdf = QByteArray("%PDF-1.4\n") + QByteArray(200000, '\x9c') + "\n%%EOF\n";
        const QByteArray xml = QStringLiteral("<?xml version=\"1.0\"?><Invoice>Фактура</Invoice>\n").toUtf8();
        m.attachments << MailAttachment{QStringLiteral("Фактура 0000000042.pdf"), QStringLiteral("application/pdf"), pdf}
                      << MailAttachment{QStringLiteral("0000000042.xml"), QStringLiteral("application/xml"), xml};
        // Taken after saveSettings, which writes an entry of its own. The two added later both
        // come from send(): one before the dialogue and one with its outcome.
        const int audits = c.auditCount();
        QCOMPARE(MailService(*c.db, User).send(m, Password, QStringLiteral("ФА 42"), 42).error, QString());
        QCOMPARE(c.auditCount(), audits + 2);
        QCOMPARE(c.db->scalar(QStringLiteral("SELECT action || '|' || entity || '|' || entity_id FROM audit_log "
                                             "ORDER BY id DESC LIMIT 1"))
                     .toString(),
                 QStringLiteral("Изпратено по пощата: ФА 42 до client@example.com, Second@Example.com (2 прикачени файла)|"
                                "document|42"));

        QCOMPARE(server.received(), 1);
        const QJsonObject got = server.message(1);
        QCOMPARE(got.value("from").toString(), QStringLiteral("Върузур ООД <office@vuruzur.bg>"));
        QCOMPARE(got.value("to").toString(), QStringLiteral("client@example.com, Second@Example.com"));
        QCOMPARE(got.value("subject").toString(), m.subject);
        QCOMPARE(got.value("body").toString(), m.body);
        const QJsonArray parts = got.value("attachments").toArray();
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(0)["name"].toString(), QStringLiteral("Фактура 0000000042.pdf"));
        QCOMPARE(parts.at(0)["type"].toString(), QStringLiteral("application/pdf"));
        QCOMPARE(parts.at(0)["sha256"].toString().toLatin1(), sha256(pdf));
        QCOMPARE(parts.at(1)["name"].toString(), QStringLiteral("0000000042.xml"));
        QCOMPARE(parts.at(1)["sha256"].toString().toLatin1(), sha256(xml));
        // 998 is the most characters SMTP allows in a line, without its CR and LF.
        QVERIFY(got.value("longestLine").toInt() <= 998);
        QCOMPARE(got.value("bareLineFeeds").toInt(), 0);
        QCOMPARE(got.value("defects").toArray().size(), 0);
        // The envelope carries the bare address, while the From header read above has the name as
        // well.
        QCOMPARE(got.value("envelope")["from"].toString(), QStringLiteral("office@vuruzur.bg"));
        QCOMPARE(got.value("envelope")["to"].toArray().size(), 2);
    }

    // Long headers are folded so that no line passes the 998 characters SMTP allows, and read back whole.
    // The sending is on record before the message leaves, its outcome after: a message the server took stays in
    // the trail when the program ends between the sending and its record, and a refused one says why.
    void trailOfASending_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("interrupted");
        QTest::addColumn<int>("received");
        QTest::addColumn<QStringList>("trail");
        const QString sending = QStringLiteral("Изпращане по пощата: ФА 7 до %1 (0 прикачени файла)|document|7");
        QTest::newRow("sent") << "a@example.com" << false << 1
                              << QStringList{sending.arg("a@example.com"),
                                             QStringLiteral("Изпратено по пощата: ФА 7 до a@example.com (0 прикачени файла)|"
                                                            "document|7")};
        // The server has the message but only the first entry exists, which is how the trail shows
        // a sending whose outcome is unknown.
        QTest::newRow("ended after the server took it") << "a@example.com" << true << 1
                                                        << QStringList{sending.arg("a@example.com")};
        QTest::newRow("refused by the server")
            << "nobody@example.com" << false << 0
            << QStringList{sending.arg("nobody@example.com"),
                           QStringLiteral("Неизпратено по пощата: ФА 7 до nobody@example.com (0 прикачени файла): Сървърът "
                                          "не приема получателя nobody@example.com: 550 5.1.1 No such user here|"
                                          "document|7")};
    }
    void trailOfASending()
    {
        QFETCH(QString, to);
        QFETCH(bool, interrupted);
        QFETCH(int, received);
        QFETCH(QStringList, trail);
        test::SmtpServer server({"--refuse", "nobody@example.com"});
        QVERIFY(server.port != 0);
        Company c;
        QVERIFY(MailService(*c.db, User).saveSettings(plain(server.port)).ok());
        // Taken after saveSettings, so the entry for the settings stays out of the trail that is
        // compared.
        const qint64 last = c.db->scalar(QStringLiteral("SELECT MAX(id) FROM audit_log")).toLongLong();
        // A type of its own, so that the catch below takes this throw and no other exception.
        struct Ended {};
        if (interrupted) {
            // The runner is given the whole dialogue as a function. It lets it finish, so the
            // server takes the message, and then throws: send() never gets a result to record, as
            // if the program had ended at that moment.
            MailService::setRunner([](const std::function<OpResult()> &dialogue) -> OpResult {
                static_cast<void>(dialogue());
                throw Ended{};
            });
        }
        bool ended = false;
        try {
            MailService(*c.db, User).send(message({to}), QString(), QStringLiteral("ФА 7"), 7);
        } catch (const Ended &) {
            ended = true;
        }
        // Cleared before the first check, because a failing QCOMPARE leaves the function at once.
        // A runner left in place would make later calls of send() throw.
        MailService::setRunner({});
        QCOMPARE(ended, interrupted);
        QCOMPARE(server.received(), received);
        QStringList written;
        QSqlQuery q = c.db->exec(QStringLiteral("SELECT action || '|' || entity || '|' || entity_id FROM audit_log "
                                                "WHERE id > ? ORDER BY id"),
                                 {last});
        while (q.next())
            written << q.value(0).toString();
        QCOMPARE(written, trail);
    }

    // No record of the sending, no sending.
    void nothingSentWithoutItsRecord()
    {
        test::SmtpServer server;
        QVERIFY(server.port != 0);
        Company c;
        QVERIFY(MailService(*c.db, User).saveSettings(plain(server.port)).ok());
        // Set up only after saveSettings, whose own audit entry would otherwise be the one that
        // fails. From here on each insert into audit_log is aborted.
        test::failOn(*c.db, QStringLiteral("ABORT"), QStringLiteral("INSERT ON audit_log"));
        QCOMPARE(MailService(*c.db, User).send(message(), QString(), QString(), 0).error, QStringLiteral("Диск пълен"));
        QCOMPARE(server.received(), 0);
    }

    void longHeadersStayWithinTheLimit()
    {
        test::SmtpServer server;
        QVERIFY(server.port != 0);
        MailMessage m;
        // 60 addresses of 30 or 31 characters and the separators between them come to 1,968
        // characters, about twice what one line may hold.
        for (int i = 0; i < 60; ++i)
            m.to << QStringLiteral("recipient.number.%1@example.com").arg(i);
        // 80 × 15 characters less the trailing space are 1,199, so this ASCII subject has to be
        // folded, unlike the 151 characters in encodedHeaders. It is split at spaces that must be
        // there again once it is read back.
        m.subject = QStringLiteral("Monthly report ").repeated(80).trimmed();
        m.body = QStringLiteral("ред\n").repeated(500);
        // Percent-encoded, a letter takes 6 characters and a space 3, so the name grows to 60 × 45
        // + 4 = 2,704 characters and cannot stand in one header line.
        const QString name = QStringLiteral("Справка ").repeated(60) + QStringLiteral(".csv");
        m.attachments << MailAttachment{name, QStringLiteral("text/csv"), QByteArray("a;b\r\n")};
        QCOMPARE(MailService::sendVia(plain(server.port), m, QString(), 20000).error, QString());
        const QJsonObject got = server.message(1);
        QVERIFY(got.value("longestLine").toInt() <= 998);
        QCOMPARE(got.value("subject").toString(), m.subject);
        QCOMPARE(got.value("to").toString(), m.to.join(QStringLiteral(", ")));
        QCOMPARE(got.value("attachments").toArray().at(0)["name"].toString(), name);
        QCOMPARE(got.value("body").toString(), m.body);
        QCOMPARE(got.value("envelope")["to"].toArray().size(), 60);
    }

    void serverWithoutSignIn_data()
    {
        QTest::addColumn<QString>("security");
        QTest::addColumn<QStringList>("options"); // besides STARTTLS
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("refusal"); // how the error begins
        const QStringList login{"--login", "ivan", Password};
        // The text stops at "(5" because what follows is the server's own reply; only that it is a
        // permanent refusal matters.
        const QString notOffered = QStringLiteral("Сървърът не предлага вход с парола (AUTH). Махнете потребителя от "
                                                  "настройките на пощата, ако сървърът приема писма без вход. (5");
        QTest::newRow("no AUTH listed nor taken") << "starttls" << QStringList{"--unlisted-auth"} << false << notOffered;
        QTest::newRow("an AUTH line without a mechanism")
            << "starttls" << login + QStringList{"--only", "NONE"} << false << notOffered;
        // The server keeps AUTH back until the connection is encrypted, and with security "none"
        // that never happens.
        QTest::newRow("AUTH listed only after STARTTLS, without it") << "none" << login << false << notOffered;
        QTest::newRow("AUTH taken without being listed")
            << "starttls" << login + QStringList{"--unlisted-auth"} << true << QString();
        // 535: the server took the sign-in and judged the password.
        QTest::newRow("AUTH taken without being listed, a wrong password")
            << "starttls" << QStringList{"--login", "ivan", "друга-парола", "--unlisted-auth"} << false
            << QStringLiteral("Входът в пощенския сървър е отказан. Проверете потребителя и паролата. (535 ");
    }
    // A user name set for a server that lists no AUTH: the server is asked all the same, and its refusal is told
    // as the missing sign-in, not as a wrong password, unless the server judged the password.
    void serverWithoutSignIn()
    {
        QFETCH(QString, security);
        QFETCH(QStringList, options);
        QFETCH(bool, sent);
        QFETCH(QString, refusal);
        test::TestCertificates certs;
        QVERIFY(certs.made);
        // STARTTLS is offered in every row, including the one whose settings do not use it.
        test::SmtpServer server(QStringList{"--starttls", certs.cert, certs.key} + options);
        QVERIFY(server.port != 0);
        MailSettings s = plain(server.port, security);
        s.host = QStringLiteral("localhost");
        s.user = QStringLiteral("ivan");
        const QString error = MailService::sendVia(s, message(), Password, 20000).error;
        QCOMPARE(server.received(), sent ? 1 : 0);
        if (sent) {
            QCOMPARE(error, QString());
            return;
        }
        QVERIFY2(error.startsWith(refusal), qPrintable(error));
    }

    void realServerRefusals()
    {
        test::TestCertificates certs;
        QVERIFY(certs.made);
        test::SmtpServer server({"--starttls", certs.cert, certs.key, "--login", "ivan", Password, "--refuse",
                                 "nobody@example.com"});
        QVERIFY(server.port != 0);
        MailSettings s = plain(server.port, QStringLiteral("starttls"));
        s.host = QStringLiteral("localhost");
        s.user = QStringLiteral("ivan");
        const QString wrong = MailService::sendVia(s, message(), QStringLiteral("грешна"), 20000).error;
        QVERIFY2(wrong.startsWith(QStringLiteral("Входът в пощенския сървър е отказан. Проверете потребителя и "
                                                     "паролата. (535")),
                 qPrintable(wrong));
        // One refused recipient stops the whole message: the first address was accepted, yet the
        // count below stays 0.
        QCOMPARE(MailService::sendVia(s, message({"a@example.com", "nobody@example.com"}), Password, 20000).error,
                 QStringLiteral("Сървърът не приема получателя nobody@example.com: 550 5.1.1 No such user here"));
        // Without STARTTLS the server refuses to take the sign-in, and the program refuses to send the password.
        s.security = QStringLiteral("none");
        QVERIFY(!MailService::sendVia(s, message(), Password, 20000).ok());
        // One count for the three attempts above: wrong password, refused recipient and no
        // encryption.
        QCOMPARE(server.received(), 0);

        // A certificate this computer does not trust fails the handshake.
        test::TestCertificates strange(false);
        QVERIFY(strange.made);
        test::SmtpServer untrusted({"--ssl", strange.cert, strange.key});
        MailSettings ssl = plain(untrusted.port, QStringLiteral("ssl"));
        ssl.host = QStringLiteral("localhost");
        QCOMPARE(MailService::sendVia(ssl, message(), QString(), 20000).error,
                 QStringLiteral("Няма защитена връзка с localhost:%1: сертификатът „localhost“ не е доверен: издателят "
                                "му („Test Root“) не е сред удостоверителите, на които този компютър вярва")
                     .arg(untrusted.port));
        QCOMPARE(untrusted.received(), 0);

        // A self-signed certificate made out for another name, after STARTTLS: both reasons, in Bulgarian.
        QProcess openssl;
        openssl.setWorkingDirectory(strange.dir.path());
        // -x509 signs the certificate with its own key, and -nodes leaves that key without a
        // passphrase, so the server can load it unattended. The files land in the directory of
        // "strange", which must therefore outlive the server started from them.
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "own.key", "-out", "own.pem", "-days",
                       "2", "-subj", "/CN=mail.elsewhere.example", "-addext", "subjectAltName=DNS:mail.elsewhere.example"});
        // The exit code means something only once the process has finished, so the wait stands
        // first. It also gives false when openssl could not be started.
        QVERIFY(openssl.waitForFinished(60000) && openssl.exitCode() == 0);
        test::SmtpServer own({"--starttls", strange.dir.filePath(QStringLiteral("own.pem")),
                              strange.dir.filePath(QStringLiteral("own.key"))});
        MailSettings tls = plain(own.port, QStringLiteral("starttls"));
        tls.host = QStringLiteral("localhost");
        const QString refused = MailService::sendVia(tls, message(), QString(), 20000).error;
        QVERIFY2(refused.startsWith(QStringLiteral("Защитената връзка не се установи: сертификатът "
                                                   "„mail.elsewhere.example“ не е доверен: ")),
                 qPrintable(refused));
        // The reasons are looked for one by one, so the test does not depend on their order or on
        // what joins them.
        QVERIFY2(refused.contains(QStringLiteral("самоподписан е и не е издаден от удостоверител, на когото този "
                                                 "компютър вярва")),
                 qPrintable(refused));
        QVERIFY2(refused.contains(QStringLiteral("издаден е за друго име на сървър")), qPrintable(refused));
        QCOMPARE(own.received(), 0);
    }

private:
    // Builds a single encoded word and never splits it, so it serves only for texts short enough
    // for one; encodedHeaders writes out its two words by hand.
    static QByteArray encodedPart(const QString &text) { return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?="; }
};

// The class is declared in a .cpp file, so the moc output has to be included below: it holds the
// table of slots Qt Test runs.
QTEST_MAIN(TestMail)
#include "tst_mail.moc"
