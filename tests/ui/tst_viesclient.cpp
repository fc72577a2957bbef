// The VIES check of a partner's VAT number against a server on 127.0.0.1 that answers as the EU's REST service does.

#include "ui/forms/formfixture.h"
#include "services/mailfixture.h"

#include "services/partners.h"
#include "ui/viesclient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

using namespace tuvel;

namespace {

// Answers every POST, once its whole body has come, with one status and body; a server that is "silent" answers
// nothing.
class ViesServer : public QTcpServer {
public:
    // Set by a test before the client sends its request. The text goes as it is behind HTTP/1.1 in
    // the first line of the answer.
    QByteArray status = "200 OK";
    QByteArray body;
    bool silent = false;
    // The headers at once, then the body one byte every 50 ms: never silent for long, never done.
    bool trickle = false;
    // The three lists grow together, one entry for each whole request, so the same index in them
    // belongs to the same request. A test counts them to learn how many requests were sent.
    QStringList paths;
    QList<QByteArray> bodies;
    QList<QByteArray> heads;
    // Run when a request has come whole, before it is answered.
    std::function<void()> onRequest;

    ViesServer()
    {
        // Port 0 lets the system choose a free one, so tests running at the same time don't
        // collide; url() then asks for the port that was given.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces of any size, cut even inside the headers.
                    // What has come is gathered per socket, and each readyRead looks at the whole
                    // of it again.
                    QByteArray &got = pending[socket];
                    got += socket->readAll();
                    const qsizetype end = got.indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QByteArray head = got.left(end);
                    // Stays 0 when no length is given, and the request then ends at the blank
                    // line.
                    qsizetype length = 0;
                    for (const QByteArray &line : head.split('\n')) {
                        // Header names may be written in any case, so the line is lowered for the
                        // comparison. The name with its colon has 15 characters, hence mid(15);
                        // trimmed() takes off the blank and the CR that splitting at LF leaves.
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    }
                    // The 4 are the bytes of the blank line, CR LF CR LF. With the headers ending
                    // at 200 and a length of 43, the request is whole at 247 bytes; until then the
                    // function waits for the next piece.
                    if (got.size() < end + 4 + length)
                        return;
                    heads << head;
                    // The second word of the request line, as in POST /path HTTP/1.1. value()
                    // gives an empty text if there is none.
                    paths << QString::fromLatin1(head.split(' ').value(1));
                    bodies << got.mid(end + 4, length);
                    // Runs at once and before any byte of the answer, so whatever it changes
                    // surely happens between the client's request and the reply. The session tests
                    // build on this order.
                    if (onRequest)
                        onRequest();
                    if (silent)
                        return;
                    if (trickle) {
                        // The length announced is that of the full body, so the client has to go
                        // on waiting for the bytes still due.
                        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: "
                                      + QByteArray::number(body.size()) + "\r\n\r\n");
                        // A child of the socket, so the timer ends with it and can't write to a
                        // socket that is gone.
                        auto *drip = new QTimer(socket);
                        // sent lives in the lambda itself, which is why it is mutable: it counts
                        // the bytes of this one answer. After the last byte the timer still fires
                        // but writes nothing.
                        connect(drip, &QTimer::timeout, socket, [this, socket, sent = qsizetype(0)]() mutable {
                            if (sent < body.size())
                                socket->write(body.mid(sent++, 1));
                        });
                        drip->start(50);
                        return;
                    }
                    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // Qt sends what is still waiting to be written before it closes, so the answer
                    // is not cut off.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(serverPort())); }

private:
    QHash<QTcpSocket *, QByteArray> pending;
};

// The body of an answer for DE123456789, the number the test partners have. The name may be three
// dashes, which stand for a name that is not given.
QByteArray answer(bool valid, const QString &name)
{
    QJsonObject o{{"countryCode", "DE"}, {"vatNumber", "123456789"}, {"requestDate", "2026-03-14T10:00:00.000Z"},
                  {"valid", valid}, {"requestIdentifier", ""}, {"name", name}, {"address", "Hauptstr. 1\n10115 Berlin"},
                  {"traderName", "---"}, {"traderStreet", "---"}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

// Each test has its own company, server and client, and talks to them through the event loop of
// this one thread: requests and replies move while a test waits in wait(), qWait() or
// QTRY_COMPARE.
class TestViesClient : public QObject {
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void partnerWithoutNumber();
    void oneCheckAtATime();
    void replyForAnotherCompanyDropped();
    void replyAfterTheSessionEnded_data();
    void replyAfterTheSessionEnded();
    void numberChangedDuringCheck();
    void refusedWithoutTheRight();
    void untrustedCertificate();

private:
    // The number comes as a QVariant so that a test can store NULL as well as a text. Returns the
    // id of the new row.
    static qint64 partner(const test::FormCompany &c, const QVariant &vat)
    {
        return c.db()
            .exec(QStringLiteral("INSERT INTO partners (name, country, vat_number) VALUES ('Müller GmbH', 'DE', ?)"),
                  {vat})
            .lastInsertId()
            .toLongLong();
    }
};

void TestViesClient::answers_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("state");   // stored on the partner; empty: nothing stored
    QTest::addColumn<QString>("name");    // stored on the partner
    QTest::addColumn<QString>("message"); // a trailing blank: the message begins so
    QTest::addColumn<bool>("error");
    // The double blank and the one at the end are gone from both the stored name and the message.
    QTest::newRow("valid") << QByteArray("200 OK") << answer(true, "MÜLLER  GMBH ") << false << "valid" << "MÜLLER GMBH"
                           << "DE123456789 е валиден във VIES: MÜLLER GMBH." << false;
    QTest::newRow("valid without a name") << QByteArray("200 OK") << answer(true, "---") << false << "valid" << ""
                                          << "DE123456789 е валиден във VIES." << false;
    const QString cleaned = QStringLiteral(" Управляващите знаци в името от VIES са заменени с интервали.");
    // The escape character, the line feed and the direction mark each become a blank, and the
    // blanks are then tidied: the rest of the escape sequence, [2J, stays as plain text. The
    // message says that the name was changed.
    QTest::newRow("name with escapes, a line feed and a direction override")
        << QByteArray("200 OK") << answer(true, QStringLiteral("ALFA\x1b[2J\nGMBH\u202e"))
        << false << "valid" << "ALFA [2J GMBH" << "DE123456789 е валиден във VIES: ALFA [2J GMBH." + cleaned << false;
    // Nothing is left of the name after cleaning, so the number is reported as valid without a
    // name, but the note on the replaced characters still appears.
    QTest::newRow("name of control characters only")
        << QByteArray("200 OK") << answer(true, QStringLiteral("\x07\x1b\u2067\x7f")) << false << "valid" << ""
        << "DE123456789 е валиден във VIES." + cleaned << false;
    // An invalid number is an answer and not a failure: it is stored on the partner, though the
    // user sees it as an error.
    QTest::newRow("invalid") << QByteArray("200 OK") << answer(false, "---") << false << "invalid" << ""
                             << "DE123456789 не е валиден във VIES." << true;
    // A failure sent with status 200, so the status alone doesn't tell. Nothing is stored, because
    // the number was neither confirmed nor denied.
    QTest::newRow("service unavailable")
        << QByteArray("200 OK")
        << QByteArray(R"({"actionSucceed":false,"errorWrappers":[{"error":"MS_UNAVAILABLE","message":"x"}]})") << false
        << "" << "" << "Услугата VIES не е достъпна (MS_UNAVAILABLE)." << true;
    // The service's own code in the body is more telling than the 500, so the message gives the
    // code from the body.
    QTest::newRow("server error with a body")
        << QByteArray("500 Internal Server Error")
        << QByteArray(R"({"actionSucceed":false,"errorWrappers":[{"error":"SERVICE_UNAVAILABLE"}]})") << false << "" << ""
        << "Услугата VIES не е достъпна (SERVICE_UNAVAILABLE)." << true;
    QTest::newRow("malformed") << QByteArray("200 OK") << QByteArray("<html>Maintenance</html>") << false << "" << ""
                               << "Неразбираем отговор от VIES." << true;
    // The first 30 bytes of a good answer are no whole JSON object, and no part of them is used.
    QTest::newRow("truncated") << QByteArray("200 OK") << answer(true, "X").left(30) << false << "" << ""
                               << "Неразбираем отговор от VIES." << true;
    QTest::newRow("server error without the service's body")
        << QByteArray("500 Internal Server Error") << QByteArray("<html>Internal Server Error</html>") << false << ""
        << "" << "VIES не е достъпна: сървърът отговори с код 500" << true;
    // The body would pass as a valid answer, but under status 503 it is not believed and nothing
    // is stored.
    QTest::newRow("server error with a valid answer") << QByteArray("503 Service Unavailable") << answer(true, "X") << false
                                                      << "" << "" << "VIES не е достъпна: сървърът отговори с код 503"
                                                      << true;
    // Blanks before a JSON object are allowed, so this body would parse if it were read to the
    // end: it is the length that gets it refused.
    QTest::newRow("too long") << QByteArray("200 OK") << QByteArray(ViesClient::MaxBytes + 10, ' ') + answer(true, "X")
                              << false << "" << "" << "VIES не е достъпна: отговорът е по-дълъг от 64 KB" << true;
    // The 0,3 in the text comes from timeoutMs, which the test sets to 300; the 0,6 of the
    // trickling row comes from answerMs. Changing one of them there means changing the text here.
    QTest::newRow("time-out") << QByteArray() << QByteArray() << true << "" << "" << "VIES не е достъпна: няма отговор за 0,3 секунди" << true;
    QTest::newRow("no server") << QByteArray() << QByteArray() << false << "" << ""
                               << "VIES не е достъпна: сървърът отказа връзката" << true;
    QTest::newRow("trickling") << QByteArray("200 OK") << answer(true, "X") << false << "" << ""
                               << "VIES не е достъпна: отговорът не дойде цял за 0,6 секунди" << true;
}

void TestViesClient::answers()
{
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, silent);
    QFETCH(QString, state);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(bool, error);
    test::FormCompany c;
    const qint64 id = partner(c, QStringLiteral("DE123456789"));
    ViesServer server;
    server.status = status;
    server.body = body;
    server.silent = silent;
    ViesClient client;
    client.server = server.url();
    // Nothing is expected to listen on port 1, so the connection is refused at once. The changed
    // port also tells the checks below that this server was not asked.
    if (QByteArray(QTest::currentDataTag()) == "no server")
        client.server.setPort(1);
    server.trickle = QByteArray(QTest::currentDataTag()) == "trickling";
    // Two limits for two cases: this one ends a wait in which nothing arrives, answerMs one in
    // which bytes keep coming. The trickling server sends every 50 ms and so stays within the
    // first, but has some 200 bytes to send.
    client.timeoutMs = 300; // the silent server never answers
    client.answerMs = 600; // the trickling one would take 10 s
    // Connected before check() is called, so that a result can't be missed.
    QSignalSpy finished(&client, &ViesClient::finished);
    const QString before = test::snapshot(c.db());

    client.check(id);
    // Busy as soon as check() returns, before the event loop has sent or received anything.
    QVERIFY(client.busy());
    QCOMPARE(c.toasts.size(), 1);
    QCOMPARE(c.toasts[0][0].toString(), QStringLiteral("Проверка на DE123456789 във VIES…"));
    // Far longer than both limits of the client, so it runs out only when no result comes at all.
    QVERIFY(finished.wait(10000));
    QVERIFY(!client.busy());
    if (client.server.port() == server.serverPort()) {
        // value(0) below gives an empty array if no request came, so a failure is reported as a
        // difference and not as a crash.
        QCOMPARE(server.paths, QStringList{QStringLiteral("/taxation_customs/vies/rest-api/check-vat-number")});
        QCOMPARE(server.bodies.value(0), QByteArray(R"({"countryCode":"DE","vatNumber":"123456789"})"));
        QVERIFY(server.heads.value(0).toLower().contains("content-type: application/json"));
        QVERIFY(server.heads.value(0).toLower().contains("accept: application/json"));
    }

    const QString said = finished[0][1].toString();
    // A message ending in a blank is only a beginning, and the text must go on after it; any other
    // has to match in full.
    QVERIFY2(message.endsWith(QLatin1Char(' ')) ? said.startsWith(message) && said.size() > message.size() : said == message,
             qPrintable(said));
    QCOMPARE(finished[0][0].toBool(), !error);
    // Two toasts in all: the one on starting and the result, which has the same text as the
    // finished signal.
    QCOMPARE(c.toasts.size(), 2);
    QCOMPARE(c.toasts[1][0].toString(), said);
    QCOMPARE(c.toasts[1][1].toBool(), error);
    if (state.isEmpty()) {
        // A failed check leaves the snapshot of the database as it was, so an earlier result would
        // not be overwritten by a failure.
        QCOMPARE(test::snapshot(c.db()), before);
    } else {
        // An absent name may be stored as NULL or as an empty text; COALESCE makes both compare as
        // empty. Of the time it is only asked whether it is set.
        QSqlQuery q = c.db().exec(QStringLiteral("SELECT vies_status, COALESCE(vies_name, ''), vies_checked_at IS NOT NULL "
                                                 "FROM partners WHERE id = ?"),
                                  {id});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), state);
        QCOMPARE(q.value(1).toString(), name);
        QVERIFY(q.value(2).toBool());
    }
}

void TestViesClient::partnerWithoutNumber()
{
    test::FormCompany c;
    ViesServer server;
    ViesClient client;
    client.server = server.url();
    // The first value is a null of type QString and is stored as NULL, the second is an empty
    // text. Both must be treated as no number.
    for (const QVariant &vat : {QVariant(QMetaType(QMetaType::QString)), QVariant(QString())}) {
        const qint64 id = partner(c, vat);
        c.toasts.clear();
        client.check(id);
        // The refusal comes within check() itself: the client has not become busy and the toast is
        // already there.
        QVERIFY(!client.busy());
        QCOMPARE(c.toasts.size(), 1);
        QCOMPARE(c.toasts[0][0].toString(), QStringLiteral("Контрагентът няма ИН по ДДС."));
        QCOMPARE(c.toasts[0][1].toBool(), true);
        c.db().exec(QStringLiteral("DELETE FROM partners WHERE id = ?"), {id});
    }
    QVERIFY(server.paths.isEmpty());
}

// A company with one partner whose number the server finds valid, and a client of that server.
struct Checking {
    // Declared before id, whose initial value is read from an insert into this company.
    test::FormCompany c;
    qint64 id = c.db()
                    .exec(QStringLiteral("INSERT INTO partners (name, country, vat_number) "
                                         "VALUES ('Müller GmbH', 'DE', 'DE123456789')"))
                    .lastInsertId()
                    .toLongLong();
    ViesServer server;
    ViesClient client;
    // The spies stand after the client they listen to, so they are built after it and destroyed
    // before it. A whole check gives two signals here, one on starting and one on ending; tests
    // wait for the second where no finished signal is due.
    QSignalSpy busy{&client, &ViesClient::busyChanged};
    QSignalSpy finished{&client, &ViesClient::finished};

    Checking()
    {
        server.body = answer(true, QStringLiteral("X"));
        client.server = server.url();
    }
};

void TestViesClient::oneCheckAtATime()
{
    Checking t;
    t.client.check(t.id);
    // Called while the first check is under way, it is dropped: it isn't queued for later and has
    // no finished signal of its own.
    t.client.check(t.id);
    QVERIFY(t.finished.wait(10000));
    QTest::qWait(100); // a second request, had one been sent, would have arrived by now
    QCOMPARE(t.server.paths.size(), 1);
    QCOMPARE(t.finished.size(), 1);
    // Busy and free again, once each; the dropped call has not touched the state.
    QCOMPARE(t.busy.size(), 2);
}

void TestViesClient::replyForAnotherCompanyDropped()
{
    Checking t;
    t.client.check(t.id);
    // Another company opened meanwhile, with a partner of the same id.
    QString other;
    CompanyInfo info;
    info.name = QStringLiteral("Друга ЕООД");
    info.eik = QStringLiteral("131468980");
    // Writes the place of the new company into other, which openCompany needs next.
    QVERIFY(CompanyRegistry(t.c.dir.path()).create(info, 2026, QStringLiteral("Иван"), &other).ok());
    t.c.app.openCompany(other, false);
    // The same id in both companies is what makes the case: an answer written by id alone would
    // land on the wrong partner without any error.
    QCOMPARE(partner(t.c, QStringLiteral("DE123456789")), t.id);
    // Taken once the second company is open and has its partner, so only the late reply could make
    // a difference.
    const QString before = test::snapshot(t.c.db());
    // A dropped reply gives no finished signal, so the end of the check is seen by the second
    // change of busy.
    QTRY_COMPARE_WITH_TIMEOUT(t.busy.size(), 2, 10000);
    QCOMPARE(t.finished.size(), 0);
    QCOMPARE(test::snapshot(t.c.db()), before);
}

void TestViesClient::replyAfterTheSessionEnded_data()
{
    QTest::addColumn<bool>("signOut");
    QTest::addColumn<QString>("next"); // who signs in after the sign-out; empty: nobody
    // The row for comparison: with the session unbroken the same steps must store the answer.
    // Without it, the other rows would also pass if no answer were ever kept.
    QTest::newRow("the same session") << false << QString();
    QTest::newRow("signed out") << true << QString();
    QTest::newRow("signed out, another user signed in") << true << QStringLiteral("petar");
    // The same person is back, but in a new session, and the answer still belongs to the old one.
    // Comparing user names would not be enough to tell them apart.
    QTest::newRow("signed out, the same user signed in again") << true << QStringLiteral("ivana");
}

// Ivana checks a number and signs out before VIES answers: the answer was hers, so it is dropped, written neither
// under nobody as a refusal nor under the next user who signs in, and the sign-in screen shows nothing of it.
void TestViesClient::replyAfterTheSessionEnded()
{
    QFETCH(bool, signOut);
    QFETCH(QString, next);
    Checking t;
    t.c.passwordUsers({QStringLiteral("ivana|Ивана Колева|chief_accountant|Синя река 42"),
                       QStringLiteral("petar|Петър Петров|chief_accountant|Бяла река 42")});
    QCOMPARE(t.c.app.signIn(QStringLiteral("ivana"), QStringLiteral("Синя река 42")), QString());
    QString before;
    qsizetype shown = 0;
    // Runs in the server when the request has come whole, so the check is under way and its reply
    // not yet sent. The locals are captured by reference and must outlive the wait below.
    t.server.onRequest = [&] {
        if (signOut)
            t.c.app.signOut();
        if (!next.isEmpty())
            QCOMPARE(t.c.app.signIn(next, next == QLatin1String("ivana") ? QStringLiteral("Синя река 42")
                                                                          : QStringLiteral("Бяла река 42")),
                     QString());
        // Taken after signing out and in, as these may leave records of their own; a difference
        // found later is then due to the reply.
        before = test::snapshot(t.c.db());
        shown = t.c.toasts.size();
    };
    t.client.check(t.id);
    QTRY_COMPARE_WITH_TIMEOUT(t.busy.size(), 2, 10000);
    QCOMPARE(t.server.paths.size(), 1);
    // The names under which a VIES check was audited, joined by semicolons. With no such record
    // the SQL result is NULL, which toString() turns into an empty text.
    const auto checkedBy = [&t] {
        return t.c.db()
            .scalar(QStringLiteral("SELECT group_concat(user_name, ';') FROM audit_log WHERE action LIKE "
                                   "'Проверка във VIES%'"))
            .toString();
    };
    if (!signOut) {
        QCOMPARE(t.finished.size(), 1);
        QCOMPARE(t.finished[0][1].toString(), QStringLiteral("DE123456789 е валиден във VIES: X."));
        QCOMPARE(t.c.db().scalar(QStringLiteral("SELECT vies_status FROM partners WHERE id = ?"), {t.id}).toString(),
                 QStringLiteral("valid"));
        QCOMPARE(checkedBy(), QStringLiteral("Ивана Колева"));
        return;
    }
    QCOMPARE(t.finished.size(), 0);
    // Compared with the count after the switch of users, so the starting toast, shown while Ivana
    // was signed in, is already in it.
    QCOMPARE(t.c.toasts.size(), shown);
    QCOMPARE(test::snapshot(t.c.db()), before);
    QCOMPARE(checkedBy(), QString());
}

// The user corrects the partner's number while VIES answers: the answer about the old number is not kept beside
// the new one, and the user is told so.
void TestViesClient::numberChangedDuringCheck()
{
    Checking t;
    PartnerService partners{t.c.db(), t.c.app.userName()};
    t.server.onRequest = [&] {
        // Goes through the service that saves partners, and not through SQL, so the number changes
        // as it does when a user edits the partner.
        std::optional<PartnerInput> in = partners.record(t.id);
        // In a lambda a failed QVERIFY leaves just the lambda, which is still enough to keep the
        // next line from reading an empty optional.
        QVERIFY(in);
        in->vatNumber = QStringLiteral("DE129273398");
        QCOMPARE(partners.save(*in).error, QString());
    };
    t.client.check(t.id);
    QVERIFY(t.finished.wait(10000));
    QCOMPARE(t.server.paths.size(), 1);
    const QString message = QStringLiteral("Номерът на контрагента е променен по време на проверката. Резултатът за "
                                           "DE123456789 не е записан.");
    QCOMPARE(t.finished[0][0].toBool(), false);
    // The message names the number that was asked about, not the one the partner has now.
    QCOMPARE(t.finished[0][1].toString(), message);
    QCOMPARE(t.c.toasts.last()[0].toString(), message);
    QCOMPARE(t.c.toasts.last()[1].toBool(), true);
    QSqlQuery q = t.c.db().exec(QStringLiteral("SELECT vat_number, vies_status IS NULL, vies_name IS NULL, "
                                               "vies_checked_at IS NULL FROM partners WHERE id = ?"),
                                {t.id});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("DE129273398"));
    // Not even the time of the check is kept, so the new number stands as not checked.
    QVERIFY(q.value(1).toBool() && q.value(2).toBool() && q.value(3).toBool());
}

// A user who may see the partners but not change them is refused before anything is sent.
void TestViesClient::refusedWithoutTheRight()
{
    Checking t;
    t.c.db().exec(QStringLiteral("INSERT INTO roles (code, name) VALUES ('viewer', 'Преглед')"));
    t.c.db().exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('viewer', 'nom.view')"));
    // The viewer must be the only user left, so that the session started next is that user's; the
    // role was given nom.view and nothing else.
    t.c.db().exec(QStringLiteral("DELETE FROM users"));
    t.c.db().exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES ('petya', 'Петя Стоянова', 'viewer')"));
    t.c.app.startSession();
    // The roles were changed by SQL behind the controller's back, so session and rights have to be
    // taken up again before check() is called.
    t.c.app.updateRights();
    QCOMPARE(t.c.app.userName(), QStringLiteral("Петя Стоянова"));
    t.c.toasts.clear();
    const QString before = test::snapshotBesideRefusals(t.c.db());

    t.client.check(t.id);
    QVERIFY(!t.client.busy());
    const QString refusal =
        QStringLiteral("Нямате право за това действие: Номенклатури · редакция на контрагенти (роля Преглед).");
    // finished is sent although there was no request, so whoever waits for a result is not left
    // waiting. There has been no wait in between: it comes during check().
    QCOMPARE(t.finished.size(), 1);
    QCOMPARE(t.finished[0][0].toBool(), false);
    QCOMPARE(t.finished[0][1].toString(), refusal);
    // One toast, the refusal: the one that announces a check must not appear for a check that
    // isn't made.
    QCOMPARE(t.c.toasts.size(), 1);
    QCOMPARE(t.c.toasts[0][0].toString(), refusal);
    QCOMPARE(t.c.toasts[0][1].toBool(), true);
    QTest::qWait(100); // a request, had one been sent, would have arrived by now
    QVERIFY(t.server.paths.isEmpty());
    QCOMPARE(t.busy.size(), 0);
    QCOMPARE(test::snapshotBesideRefusals(t.c.db()), before);
}

// A server whose certificate this computer does not trust: the refusal names the certificate and why, in Bulgarian.
void TestViesClient::untrustedCertificate()
{
    // Has to outlive the reading of the files below, as it provides the paths of the certificate
    // and of its key.
    test::TestCertificates certs(false);
    QVERIFY(certs.made);
    QFile cert(certs.cert);
    QFile key(certs.key);
    QVERIFY(cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
    // A copy of the defaults, given to this server alone: the client goes on with the settings of
    // the computer, which don't know the issuer.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(&cert, QSsl::Pem));
    config.setPrivateKey(QSslKey(&key, QSsl::Rsa, QSsl::Pem));
    QSslServer server;
    server.setSslConfiguration(config);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));

    test::FormCompany c;
    const qint64 id = partner(c, QStringLiteral("DE123456789"));
    ViesClient client;
    // https, so the TLS handshake comes first. It fails on the certificate, and the request never
    // gets as far as an answer, which is why this server has no code to give one.
    client.server = QUrl(QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort()));
    QSignalSpy finished(&client, &ViesClient::finished);
    const QString before = test::snapshot(c.db());
    client.check(id);
    QVERIFY(finished.wait(10000));
    // The text names both the certificate and its issuer, so the user can tell an unknown issuer
    // from a server that is down.
    QCOMPARE(finished[0][1].toString(),
             QStringLiteral("VIES не е достъпна: сертификатът „localhost“ не е доверен: издателят му („Test Root“) не е "
                            "сред удостоверителите, на които този компютър вярва"));
    QCOMPARE(test::snapshot(c.db()), before);
}

// The slots run one after another in one process with one application object, which supplies the
// event loop that sockets and timers need.
QTEST_MAIN(TestViesClient)
#include "tst_viesclient.moc"
