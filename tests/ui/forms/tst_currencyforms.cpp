/*
 * Tests the download of the bank's exchange rates and the forms that use the stored rates.
 * RatesClient is pointed at FeedServer and works asynchronously: a test starts a download, waits
 * for a signal, then compares the message, the paths asked, the stored rates and the task's
 * record. The form tests store rates and USD positions and check payments, revaluation and
 * refusals. Rates are held in millionths of the currency per euro and money in cents: 1 000,00 USD
 * at 1100000 is 909,09 EUR. RatesClient is passed no database, so the company is created first.
 */
#include "formfixture.h"

#include "core/datetext.h"
#include "core/documentrepository.h"
#include "services/assistant.h"
#include "core/access.h"
#include "services/currencies.h"
#include "services/rates.h"
#include "ui/forms/formkit.h"
#include "ui/ratesclient.h"
#include "ui/tablemodel.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

using namespace tuvel;

namespace {

// A small HTTP server on 127.0.0.1 that answers every request with one status and body, or those given for its
// path.
class FeedServer : public QTcpServer {
public:
    // The code and its text as they stand after "HTTP/1.1 ". Like the body, it may be changed
    // between two downloads, because it is read when a request is answered.
    QByteArray status = "200 OK";
    QByteArray body;
    QHash<QString, QPair<QByteArray, QByteArray>> byPath; // status and body
    // The paths asked, in order of arrival. Tests compare the whole list to show that nothing more
    // was requested, or nothing at all.
    QStringList paths;
    // Without it the body ends where the connection does.
    bool declareLength = true;
    // Run when a request has come, before it is answered.
    std::function<void()> onRequest;

    FeedServer()
    {
        // Port 0 lets the system choose a free port, so tests running side by side do not collide.
        // url() reads the chosen port back.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so they are taken until none
            // is left.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    // The path is the second word of the request line: "GET /a HTTP/1.1" gives
                    // "/a".
                    paths << QString::fromLatin1(request.split(' ').value(1));
                    // The path is already noted and the answer not yet chosen, so the callback can
                    // change what the client meets while its request is open.
                    if (onRequest)
                        onRequest();
                    // A path with no entry of its own falls back to the common status and body.
                    const auto [code, content] = byPath.value(paths.last(), {status, body});
                    const QByteArray length =
                        declareLength ? "Content-Length: " + QByteArray::number(content.size()) + "\r\n" : QByteArray();
                    socket->write("HTTP/1.1 " + code + "\r\nContent-Type: text/xml\r\n" + length
                                  + "Connection: close\r\n\r\n" + content);
                    // Closes once the written bytes are sent. Where no length was declared, this
                    // close is what tells the client that the body is complete.
                    socket->disconnectFromHost();
                });
                // Sockets from nextPendingConnection are children of the server and would
                // otherwise live as long as it does.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(serverPort())); }
};

// The bank's real daily file, kept as a resource. It is empty when the resource cannot be opened,
// which the tests notice by the missing 31 rates.
QByteArray bankFile()
{
    QFile file(QStringLiteral(":/testdata/eurofxref-daily.xml"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bank's file of the given days, each "yyyy-MM-dd CUR rate CUR rate …".
QByteArray ecbFile(const QStringList &days)
{
    QByteArray cubes;
    for (const QString &day : days) {
        // "2027-01-04 USD 1.0300" gives a Cube for the day with one Cube for USD inside it.
        const QStringList parts = day.split(QLatin1Char(' '));
        cubes += "<Cube time='" + parts[0].toLatin1() + "'>";
        // Currency and rate are read in pairs after the date; a currency without a rate at the end
        // is left out.
        for (int i = 1; i + 1 < parts.size(); i += 2)
            cubes += "<Cube currency='" + parts[i].toLatin1() + "' rate='" + parts[i + 1].toLatin1() + "'/>";
        cubes += "</Cube>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gesmes:Envelope xmlns:gesmes=\"http://www.gesmes.org/xml/2002-08-01\" "
           "xmlns=\"http://www.ecb.int/vocabulary/2002-08-01/eurofxref\"><Cube>"
           + cubes + "</Cube></gesmes:Envelope>";
}

// A posted sales invoice in USD, its total `usd` cents carried at `euro` cents.
// A posted sales invoice in dollars; its rate is the book's unless one is given.
qint64 usdReceivable(test::FormCompany &c, const QDate &date, qint64 euro, qint64 usd, const QString &number,
                     qint64 rateMicros = 0)
{
    const qint64 partner =
        c.db().exec(QStringLiteral("INSERT INTO partners (name) VALUES ('Акме')")).lastInsertId().toLongLong();
    Document d;
    d.typeCode = QStringLiteral("ФА");
    d.kind = DocKind::Sell;
    d.date = date;
    d.partnerId = partner;
    d.vatBase = Money{euro};
    // No VAT, so the euro base is the whole amount owed and a single entry line of 411 against 702
    // covers it.
    d.vatAmount = Money{0};
    EntryLine line;
    line.debit = QStringLiteral("411");
    line.credit = QStringLiteral("702");
    line.amount = Money{euro};
    d.lines = {line};
    const DocumentRepository repo(c.db());
    const qint64 id = repo.insertDraft(d);
    // The currency is written into the draft's row before posting. Without a given rate it follows
    // from the two amounts: 1000000 cents of USD at 950000 of EUR give 1052631, cut to a whole
    // number. 100000 at 90909 would give 1100001, so a test that needs exactly 1,10 passes the
    // rate itself.
    c.db().exec(QStringLiteral("UPDATE documents SET currency = 'USD', fx_rate_micros = ?, fx_base_cents = ?, "
                               "fx_vat_cents = 0 WHERE id = ?"),
                {rateMicros > 0 ? rateMicros : usd * 1000000 / euro, usd, id});
    // Loaded again because `d` knows nothing of the currency just written to the row.
    repo.markPosted(*repo.load(id), number, std::nullopt, QStringLiteral("test"));
    return id;
}

} // namespace

class TestCurrencyForms : public QObject {
    Q_OBJECT

private slots:
    void fetchStoresEachDayOnce();
    // Qt Test runs a slot with the _data suffix to fill a table, and then the slot of the same
    // name once for each row.
    void fetchFillsMissedDays_data();
    void fetchFillsMissedDays();
    void refusedReplies_data();
    void refusedReplies();
    void taskRecordsItsRun();
    void fetchNeedsTheRight_data();
    void fetchNeedsTheRight();
    void downloadAfterTheSessionEnded_data();
    void downloadAfterTheSessionEnded();
    void currencyAndRate();
    void payment();
    void paymentAtTheDateTyped_data();
    void paymentAtTheDateTyped();
    void revaluation();
    void revaluationWaitsForTheCarry();
};

void TestCurrencyForms::fetchStoresEachDayOnce()
{
    test::FormCompany c;
    FeedServer server;
    server.body = bankFile();
    RatesClient client;
    client.setServer(server.url());
    QSignalSpy finished(&client, &RatesClient::finished);

    // fetch() returns at once and the answer arrives through the event loop, so the client must
    // already be busy on the next line.
    client.fetch();
    QVERIFY(client.busy());
    client.fetch(); // ignored while busy
    QVERIFY(finished.wait(10000));
    QVERIFY(!client.busy());
    // A single path shows that the second fetch sent no request.
    QCOMPARE(server.paths, QStringList{RatesClient::feedPath()});
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    // 31 rates in the file, the lev among them: all are stored as they come, and the lev keeps its fixed rate.
    QCOMPARE(finished.at(0).at(1).toString(), QStringLiteral("Изтеглени 31 курса на ЕЦБ към 08.07.2022."));
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM exchange_rates WHERE rate_date = '2022-07-08'")).toInt(), 31);
    // 11.07.2022 is a Monday without a rate of its own, so the rate of Friday 08.07 applies.
    QCOMPARE(CurrencyService(c.db()).rate(QStringLiteral("USD"), QDate(2022, 7, 11))->rate, Decimal{1016300});
    QCOMPARE(CurrencyService(c.db()).rate(QStringLiteral("BGN"), QDate(2022, 7, 11))->rate, Decimal{1955830});

    // The same day again changes nothing.
    const QString before = test::snapshot(c.db());
    client.fetch();
    QVERIFY(finished.wait(10000));
    // A day that is already stored counts as success, not as a failure, although nothing is
    // written.
    QCOMPARE(finished.at(1).at(0).toBool(), true);
    QCOMPARE(test::snapshot(c.db()), before);
}

// The rows vary the last stored bank day, the daily file's day and the answer for the 90-day file.
// Each row's expected euro value shows which rate is in force on 31.12.2026.
void TestCurrencyForms::fetchFillsMissedDays_data()
{
    QTest::addColumn<QDate>("last"); // the last day of the bank's stored rates
    QTest::addColumn<QDate>("day"); // the daily file's
    QTest::addColumn<QByteArray>("gapStatus");
    QTest::addColumn<QString>("message");
    QTest::addColumn<qint64>("revalued"); // euro cents of USD 10,000.00 on 31.12.2026
    QTest::addColumn<QDate>("retry"); // the daily file's day of the download after a failure

    // Closed from 23.12.2026 to 04.01.2027: the rates of 23.12 and 31.12 are filled, 30.12 keeps the one entered
    // by hand. USD 10,000.00 at 1.0350 = 9,661.84 (at the older 1.0400 it would be 9,615.38).
    QTest::newRow("closed over the holidays")
        << QDate(2026, 12, 22) << QDate(2027, 1, 4) << QByteArray("200 OK")
        << "Изтеглени 1 курс на ЕЦБ към 04.01.2027. Допълнени 2 курса за пропуснатите дни преди 04.01.2027."
        << qint64(966184) << QDate();
    // Unfilled, 31.12 takes the rate entered by hand on 30.12: 10,000.00 at 1.111111 = 9,000.00; the failure is
    // told, and the next download asks again.
    QTest::newRow("the file of 90 days fails")
        << QDate(2026, 12, 22) << QDate(2027, 1, 4) << QByteArray("500 Internal Server Error")
        << "Изтеглени 1 курс на ЕЦБ към 04.01.2027. Курсовете за пропуснатите дни не могат да бъдат изтеглени: "
           "сървърът отговори с код 500"
        << qint64(900000) << QDate(2027, 1, 4);
    // Asked again with the daily file of 05.01.2027, the days before 04.01 are still missing and filled.
    QTest::newRow("the file of 90 days fails, then a later day")
        << QDate(2026, 12, 22) << QDate(2027, 1, 4) << QByteArray("500 Internal Server Error")
        << "Изтеглени 1 курс на ЕЦБ към 04.01.2027. Курсовете за пропуснатите дни не могат да бъдат изтеглени: "
           "сървърът отговори с код 500"
        << qint64(900000) << QDate(2027, 1, 5);
    // Every bank day to 31.12.2026 stored; 1 January is no bank day and the rest a weekend: nothing is missing.
    QTest::newRow("no bank day missed") << QDate(2026, 12, 31) << QDate(2027, 1, 4) << QByteArray("200 OK")
                                        << "Изтеглени 1 курс на ЕЦБ към 04.01.2027." << qint64(966184) << QDate();
}

void TestCurrencyForms::fetchFillsMissedDays()
{
    QFETCH(QDate, last);
    QFETCH(QDate, day);
    QFETCH(QByteArray, gapStatus);
    QFETCH(QString, message);
    QFETCH(qint64, revalued);
    QFETCH(QDate, retry);
    test::FormCompany c;
    // Two rates are there from the start: the bank's for 22.12 and one entered by hand for 30.12.
    // The latter is far from the bank's, so replacing it would show in the sums.
    c.db().exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros, source) VALUES "
                               "('2026-12-22', 'USD', 1040000, 'ЕЦБ'), ('2026-12-30', 'USD', 1111111, 'ръчно')"));
    // The bank's rates of the days to `last`; on 30.12 only its pound, the dollar being the one entered by hand.
    for (QDate d = QDate(2026, 12, 23); d <= last; d = d.addDays(1)) {
        // The loop has days to go through only in the row where `last` is 31.12; the others stop
        // at 22.12. On 30.12 the pound marks the bank's day as stored while the dollar stays the
        // one entered by hand.
        const bool byHand = d == QDate(2026, 12, 30);
        if (RateService::publishes(d))
            c.db().exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros) "
                                       "VALUES (?, ?, ?)"),
                        {d.toString(Qt::ISODate), byHand ? QStringLiteral("GBP") : QStringLiteral("USD"),
                         byHand ? 850000 : 1035000});
    }
    usdReceivable(c, QDate(2026, 12, 10), 950000, 1000000, QStringLiteral("0000000046"));
    FeedServer server;
    // Each path gets its own answer, so the daily file can succeed while the 90-day file fails.
    server.byPath[RatesClient::feedPath()] = {"200 OK", ecbFile({day.toString(Qt::ISODate) + " USD 1.0300"})};
    // The file also holds days that must not be taken from it: 22.12 and 30.12 differ from the
    // stored rates, 21.12 lies before the last stored day, and 04.01 is the daily file's own. That
    // leaves 23.12 and 31.12, the two rates the message counts.
    server.byPath[RatesClient::gapPath()] = {
        gapStatus, ecbFile({"2027-01-04 USD 1.0300", "2026-12-31 USD 1.0350", "2026-12-30 USD 1.0340",
                            "2026-12-23 USD 1.0390", "2026-12-22 USD 1.0401", "2026-12-21 USD 1.0380"})};
    RatesClient client;
    client.setServer(server.url());
    QSignalSpy finished(&client, &RatesClient::finished);
    client.fetchForTask();
    QVERIFY(finished.wait(10000));
    QVERIFY(!client.busy());
    // The 90-day file is asked for only when bank days are missing between the last stored day and
    // the daily file's day.
    const bool gap = last == QDate(2026, 12, 22);
    const QStringList asked = gap ? QStringList{RatesClient::feedPath(), RatesClient::gapPath()}
                                  : QStringList{RatesClient::feedPath()};
    QCOMPARE(server.paths, asked);
    QCOMPARE(finished.at(0).at(1).toString(), message);
    const bool ok = gapStatus == "200 OK";
    // A failed 90-day file makes the whole download count as failed, even though the daily rate
    // was stored.
    QCOMPARE(finished.at(0).at(0).toBool(), ok);
    const Task task = *TaskService(c.db(), {}).task(QStringLiteral("rates"));
    QCOMPARE(task.lastOk, ok);
    // On success the task keeps a shorter text than the message shown to the user; on failure it
    // keeps the full message.
    QCOMPARE(task.lastMessage, !ok ? message
                               : gap ? QStringLiteral("1 курс към 04.01.2027 и 2 за пропуснатите дни")
                                     : QStringLiteral("1 курс към 04.01.2027"));

    // The daily file's rate is stored in any case; what was stored before stays.
    const CurrencyService currencies(c.db());
    // The bank's file gives 1.0401 for 22.12 and 1.0340 for 30.12. Finding 1.0400 and 1.111111
    // here proves that stored rates are not overwritten.
    QCOMPARE(currencies.rate(QStringLiteral("USD"), day)->rate, Decimal{1030000});
    QCOMPARE(currencies.rate(QStringLiteral("USD"), QDate(2026, 12, 22))->rate, Decimal{1040000});
    QCOMPARE(currencies.rate(QStringLiteral("USD"), QDate(2026, 12, 30))->rate, Decimal{1111111});
    const QList<FxPosition> positions = currencies.positions(QDate(2026, 12, 31));
    QCOMPARE(positions.size(), 1);
    // The book value stays at the invoice's 9 500,00; the rate changes only the current value.
    QCOMPARE(positions[0].bookEur, Money{950000});
    QCOMPARE(positions[0].currentEur, Money{revalued});

    // The 90-day file now succeeds. The download has to notice on its own that the days are still
    // missing, although the daily rate of 04.01 is already stored.
    if (retry.isValid()) {
        server.byPath[RatesClient::gapPath()].first = "200 OK";
        server.byPath[RatesClient::feedPath()].second = ecbFile({retry.toString(Qt::ISODate) + " USD 1.0300"});
        client.fetch();
        QVERIFY(finished.wait(10000));
        QCOMPARE(server.paths.last(), RatesClient::gapPath());
        // A retry with the same daily file finds that day stored, while one with 05.01 stores a
        // new rate. Both fill in the same two days, 23.12 and 31.12.
        const QString told = retry == day ? QStringLiteral("Курсовете на ЕЦБ към %1 вече са записани.")
                                          : QStringLiteral("Изтеглени 1 курс на ЕЦБ към %1.");
        QCOMPARE(finished.at(1).at(1).toString(),
                 told.arg(dateText(retry))
                     + QStringLiteral(" Допълнени 2 курса за пропуснатите дни преди %1.").arg(dateText(retry)));
        // With 31.12 filled, the position moves from 9 000,00 at the rate entered by hand to 9
        // 661,84 at 1.0350.
        QCOMPARE(currencies.positions(QDate(2026, 12, 31)).value(0).currentEur, Money{966184});
    }
}

// Each row is one reply and the message it must lead to. A message that ends in a space is only
// the beginning of the expected one, because the XML reader's own words follow it.
void TestCurrencyForms::refusedReplies_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("declareLength");
    const QByteArray file = bankFile();
    // The bank's file with a comment after it that makes it `size` bytes long: valid rates, padded.
    const auto padded = [&file](qint64 size) { return file + "<!--" + QByteArray(size - file.size() - 7, 'x') + "-->"; };
    const QString tooLong = QStringLiteral("Курсовете на ЕЦБ не могат да бъдат изтеглени: отговорът е по-дълъг от 1 MB");
    constexpr qint64 Mib = 1 << 20;
    // 1 MiB is 1 048 576 bytes. A reply of exactly that length is still accepted; the limit is
    // passed one byte later.
    QTest::newRow("padded to 1 MiB") << QByteArray("200 OK") << padded(Mib) << "Изтеглени 31 курса на ЕЦБ към 08.07.2022."
                                     << true;
    QTest::newRow("padded to 1 MiB and 1,000 B") << QByteArray("200 OK") << padded(Mib + 1000) << tooLong << true;
    QTest::newRow("padded to 5 MiB") << QByteArray("200 OK") << padded(5 * Mib) << tooLong << true;
    QTest::newRow("padded to 20 MiB") << QByteArray("200 OK") << padded(20 * Mib) << tooLong << true;
    // With no declared length the client cannot refuse from the header and has to count the bytes
    // as they arrive.
    QTest::newRow("padded to 1 MiB and 1 B, no length") << QByteArray("200 OK") << padded(Mib + 1) << tooLong << false;
    QTest::newRow("padded to 20 MiB, no length") << QByteArray("200 OK") << padded(20 * Mib) << tooLong << false;
    QTest::newRow("truncated") << QByteArray("200 OK") << file.left(file.size() / 2)
                               << "Файлът на ЕЦБ не може да бъде прочетен: " << true;
    // Well-formed XML without rates gets its own message, unlike a reply that cannot be parsed.
    QTest::newRow("html page") << QByteArray("200 OK") << QByteArray("<html><body>Поддръжка</body></html>")
                               << "Във файла на ЕЦБ няма курсове." << true;
    QTest::newRow("not xml") << QByteArray("200 OK") << QByteArray("USD;1.09\n") << "Файлът на ЕЦБ не може да бъде прочетен: " << true;
    // The body is the valid file, so the refusal rests on the status alone.
    QTest::newRow("server error") << QByteArray("500 Internal Server Error") << file
                                  << "Курсовете на ЕЦБ не могат да бъдат изтеглени: сървърът отговори с код 500" << true;
}

void TestCurrencyForms::refusedReplies()
{
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QFETCH(bool, declareLength);
    test::FormCompany c;
    FeedServer server;
    server.status = status;
    server.body = body;
    server.declareLength = declareLength;
    RatesClient client;
    client.setServer(server.url());
    QSignalSpy finished(&client, &RatesClient::finished);
    const QString before = test::snapshot(c.db());
    client.fetch();
    QVERIFY(finished.wait(10000));
    // The expected message also tells the outcome: a text beginning with „Изтеглени “ means that
    // the rates were stored.
    const bool stored = message.startsWith(QStringLiteral("Изтеглени "));
    QCOMPARE(finished.at(0).at(0).toBool(), stored);
    const QString said = finished.at(0).at(1).toString();
    // A full message must match exactly. One ending in a space must be followed by something, so a
    // missing reason fails too.
    QVERIFY2(message.endsWith(QLatin1Char(' ')) ? said.startsWith(message) && said.size() > message.size() : said == message,
             qPrintable(said));
    if (stored)
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM exchange_rates WHERE rate_date = '2022-07-08'")).toInt(),
                 31);
    else
        QCOMPARE(test::snapshot(c.db()), before);
}

// The download of the planned task "rates" records how it ended in the task list, and the open task list shows
// it at once, also when the day's rates were already stored and when the download failed.
void TestCurrencyForms::taskRecordsItsRun()
{
    test::FormCompany c;
    FeedServer server;
    server.body = bankFile();
    RatesClient client;
    client.setServer(server.url());
    QSignalSpy finished(&client, &RatesClient::finished);
    TableModel tasks;
    // The task list is opened before any download and is not reloaded by the test, so later
    // changes in it come from the program telling the model.
    tasks.setView(QStringLiteral("file.tk"));
    // Finds the row by its key and not by its position, then takes the third cell. If the row is
    // gone the map is empty and the comparison of its text fails.
    const auto shown = [&tasks] {
        for (int row = 0; row < tasks.rowCount(); ++row) {
            if (tasks.data(tasks.index(row), TableModel::RowKeyRole).toString() == QLatin1String("task:rates"))
                return tasks.data(tasks.index(row), TableModel::CellsRole).toList().value(2).toMap();
        }
        return QVariantMap();
    };
    QCOMPARE(shown().value(QStringLiteral("text")).toString(), QStringLiteral("още не е изпълнявана"));

    // The rates stored by hand first: the task's run stores nothing new.
    client.fetch();
    QVERIFY(finished.wait(10000));
    client.fetchForTask();
    QVERIFY(finished.wait(10000));
    Task task = *TaskService(c.db(), {}).task(QStringLiteral("rates"));
    QVERIFY(task.lastOk);
    // The run counts the 31 rates of the file, although the download by hand had already stored
    // them.
    QCOMPARE(task.lastMessage, QStringLiteral("31 курса към 08.07.2022"));
    QVERIFY(task.lastRun.isValid());
    QCOMPARE(shown().value(QStringLiteral("text")).toString(),
             task.lastRun.toString(QStringLiteral("dd.MM.yyyy HH:mm")) + QStringLiteral(" · 31 курса към 08.07.2022"));

    // Without entries by path, the server uses this status for the next request.
    server.status = QByteArray("500 Internal Server Error");
    client.fetchForTask();
    QVERIFY(finished.wait(10000));
    task = *TaskService(c.db(), {}).task(QStringLiteral("rates"));
    QVERIFY(!task.lastOk);
    QVERIFY2(task.lastMessage.startsWith(QStringLiteral("Курсовете на ЕЦБ не могат да бъдат изтеглени: ")),
             qPrintable(task.lastMessage));
    // The open list shows the failure's reason and marks the cell as danger, again without a
    // reload by the test.
    QVERIFY(shown().value(QStringLiteral("text")).toString().contains(task.lastMessage));
    QCOMPARE(shown().value(QStringLiteral("style")).toString(), QStringLiteral("danger"));
}

void TestCurrencyForms::fetchNeedsTheRight_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("refusal");
    const QString right = QStringLiteral("Номенклатури · сметкоплан, номерация, правила, начални салда");
    // The role may view sales and nomenclatures, which is not enough to store rates. The refusal
    // names both the missing right and the role.
    QTest::newRow("a sales-only user") << true
                                       << QStringLiteral("Нямате право за това действие: %1 (роля Продажби).").arg(right);
    // With nobody signed in there is no role to name, so the text differs.
    QTest::newRow("nobody signed in")
        << false << QStringLiteral("Няма влязъл потребител с права за това действие (%1).").arg(right);
}

// The download by hand, from the rates' view or the task list, stores the rates as the user's: one who may not
// enter rates is refused before anything is sent, and nothing changes. The planned task's run on its schedule is
// the program's own and stores them.
void TestCurrencyForms::fetchNeedsTheRight()
{
    QFETCH(bool, signedIn);
    QFETCH(QString, refusal);
    test::FormCompany c;
    // Viewing the nomenclatures is granted on purpose: it shows that the right to view does not
    // include the right to download.
    c.db().exec(QStringLiteral("INSERT INTO roles (code, name) VALUES ('sales_only', 'Продажби')"));
    c.db().exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('sales_only', 'sales.view'), "
                               "('sales_only', 'nom.view')"));
    // With a password nobody is signed in until someone signs in.
    c.db().exec(QStringLiteral("DELETE FROM users"));
    c.db().exec(QStringLiteral("INSERT INTO users (login, full_name, role, password_hash, password_salt) "
                               "VALUES ('petya', 'Петя Стоянова', 'sales_only', ?, ?)"),
                {signedIn ? QVariant(QMetaType(QMetaType::QString)) : QVariant(QStringLiteral("00")),
                 signedIn ? QVariant(QMetaType(QMetaType::QString)) : QVariant(QStringLiteral("00"))});
    // The session starts again on the changed users. A user without a password (NULL) is signed in
    // directly; one with a password hash waits for a sign-in, so the user name is empty.
    c.app.startSession();
    c.app.updateRights();
    QCOMPARE(c.app.userName(), signedIn ? QStringLiteral("Петя Стоянова") : QString());
    FeedServer server;
    server.body = bankFile();
    RatesClient client;
    client.setServer(server.url());
    QSignalSpy finished(&client, &RatesClient::finished);
    // Toasts from the setup are dropped so that the indexes below begin with the first refusal.
    c.toasts.clear();
    const QString before = test::snapshotBesideRefusals(c.db());

    client.fetch();
    // With false the task is run by hand and needs the same right as fetch().
    client.fetchForTask(false);
    // Both refusals come before the calls return, so nothing is waited for: the client is idle and
    // each call has already given one signal and one toast.
    QVERIFY(!client.busy());
    QCOMPARE(finished.size(), 2);
    QCOMPARE(c.toasts.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(finished.at(i).at(0).toBool(), false);
        QCOMPARE(finished.at(i).at(1).toString(), refusal);
        QCOMPARE(c.toasts.at(i).at(0).toString(), refusal);
        QCOMPARE(c.toasts.at(i).at(1).toBool(), true);
    }
    // The server was never asked, so the right is checked before the request and not when the
    // rates are stored.
    QVERIFY(server.paths.isEmpty());
    QCOMPARE(test::snapshotBesideRefusals(c.db()), before);

    // With true it is the planned run, which succeeds here for both rows, even with nobody signed
    // in.
    client.fetchForTask(true);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.last().at(0).toBool(), true);
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM exchange_rates WHERE rate_date = '2022-07-08'")).toInt(), 31);
    // The journal names the program as the author and not the user who happens to be signed in.
    QCOMPARE(c.db()
                 .scalar(QStringLiteral("SELECT user_name FROM audit_log WHERE action LIKE 'Изтеглени курсове на ЕЦБ%'"))
                 .toString(),
             access::System);
}

// The rows combine the way the download was started with what happens to the session before the
// answer comes. A download by hand survives only in the session that started it; signing in again
// as the same user is a new session, so it is dropped too.
void TestCurrencyForms::downloadAfterTheSessionEnded_data()
{
    QTest::addColumn<int>("how"); // 0 fetch, 1 the task run by hand, 2 the task's planned run
    QTest::addColumn<bool>("signOut");
    QTest::addColumn<QString>("next"); // who signs in after the sign-out; empty: nobody
    QTest::addColumn<QString>("storedBy"); // the journal's name for the rates and the task's run; empty: nothing kept
    const QString ivana = QStringLiteral("Ивана Колева");
    QTest::newRow("by hand, the same session") << 0 << false << QString() << ivana;
    QTest::newRow("by hand, signed out") << 0 << true << QString() << QString();
    QTest::newRow("by hand, signed out, another user signed in") << 0 << true << QStringLiteral("petar") << QString();
    QTest::newRow("by hand, signed out, the same user signed in again")
        << 0 << true << QStringLiteral("ivana") << QString();
    QTest::newRow("the task by hand, the same session") << 1 << false << QString() << ivana;
    QTest::newRow("the task by hand, signed out, another user signed in")
        << 1 << true << QStringLiteral("petar") << QString();
    // The planned run is the program's own, whoever is signed in when the bank answers.
    QTest::newRow("planned, the same session") << 2 << false << QString() << access::System;
    QTest::newRow("planned, signed out") << 2 << true << QString() << access::System;
    QTest::newRow("planned, signed out, another user signed in")
        << 2 << true << QStringLiteral("petar") << access::System;
}

// Ivana downloads the rates and signs out before the bank answers: a download of hers is dropped, stored neither
// under nobody nor under the next user, and the sign-in screen shows nothing of it.
void TestCurrencyForms::downloadAfterTheSessionEnded()
{
    QFETCH(int, how);
    QFETCH(bool, signOut);
    QFETCH(QString, next);
    QFETCH(QString, storedBy);
    test::FormCompany c;
    // Each text holds login, full name, role and password, separated by bars.
    c.passwordUsers({QStringLiteral("ivana|Ивана Колева|chief_accountant|Синя река 42"),
                     QStringLiteral("petar|Петър Петров|chief_accountant|Бяла река 42")});
    // signIn returns the reason for a refusal, so an empty text means success.
    QCOMPARE(c.app.signIn(QStringLiteral("ivana"), QStringLiteral("Синя река 42")), QString());
    FeedServer server;
    server.body = bankFile();
    QString before;
    qsizetype shown = 0;
    // Runs while the client waits for its answer, which places the change of session exactly
    // between request and reply.
    server.onRequest = [&] {
        if (signOut)
            c.app.signOut();
        if (!next.isEmpty())
            QCOMPARE(c.app.signIn(next, next == QLatin1String("ivana") ? QStringLiteral("Синя река 42")
                                                                        : QStringLiteral("Бяла река 42")),
                     QString());
        // Taken after the sign-out and sign-in, so that whatever these write or show is not
        // mistaken for a trace of the download.
        before = test::snapshot(c.db());
        shown = c.toasts.size();
    };
    RatesClient client;
    client.setServer(server.url());
    QSignalSpy busy(&client, &RatesClient::busyChanged);
    QSignalSpy finished(&client, &RatesClient::finished);
    if (how == 0)
        client.fetch();
    else
        client.fetchForTask(how == 2);
    // Waits for busy to go on and off again. `finished` cannot be waited for here, because a
    // dropped download never emits it and the test would wait in vain.
    QTRY_COMPARE_WITH_TIMEOUT(busy.size(), 2, 10000);
    QCOMPARE(server.paths, QStringList{RatesClient::feedPath()});
    // Joins the names of all matching journal entries. Two entries would give "a;a" and fail the
    // comparison, while no entry gives an empty text.
    const auto journal = [&c](const QString &action) {
        return c.db()
            .scalar(QStringLiteral("SELECT group_concat(user_name, ';') FROM audit_log WHERE action LIKE ?"), {action})
            .toString();
    };
    if (storedBy.isEmpty()) {
        // A dropped download is silent: no signal, no toast, no rate and no record of a task run.
        QCOMPARE(finished.size(), 0);
        QCOMPARE(c.toasts.size(), shown);
        QCOMPARE(test::snapshot(c.db()), before);
        return;
    }
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(1).toString(), QStringLiteral("Изтеглени 31 курса на ЕЦБ към 08.07.2022."));
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM exchange_rates WHERE rate_date = '2022-07-08'")).toInt(), 31);
    QCOMPARE(journal(QStringLiteral("Изтеглени курсове на ЕЦБ%")), storedBy);
    // A plain fetch() is no run of the task, so it leaves no such entry in the journal.
    QCOMPARE(journal(QStringLiteral("Изпълнение на задача%")), how == 0 ? QString() : storedBy);
}

void TestCurrencyForms::currencyAndRate()
{
    test::FormCompany c;
    QVariantMap form = c.forms.form(QStringLiteral("currency:new"));
    QCOMPARE(form.value(QStringLiteral("title")).toString(), QStringLiteral("Нова валута"));
    QCOMPARE(c.field(QStringLiteral("currency:new"), QStringLiteral("active")).value(QStringLiteral("value")).toBool(), true);
    // The code can be typed only for a new currency; for an existing one it is read-only, as
    // checked below for USD.
    QVERIFY(!c.field(QStringLiteral("currency:new"), QStringLiteral("code")).value(QStringLiteral("readOnly")).toBool());
    form = c.forms.form(QStringLiteral("currency:USD"));
    QCOMPARE(form.value(QStringLiteral("title")).toString(), QStringLiteral("USD · Щатски долар"));
    QVERIFY(c.field(QStringLiteral("currency:USD"), QStringLiteral("code")).value(QStringLiteral("readOnly")).toBool());

    // An existing currency is saved under its own code, whatever "code" says.
    QVariantMap r = c.submit(QStringLiteral("currency:USD"), {{"code", "XYZ"}, {"name", "Долар"}, {"active", true}});
    QVERIFY(r.value(QStringLiteral("ok")).toBool());
    QCOMPARE(r.value(QStringLiteral("go")).toString(), QStringLiteral("nom.cur"));
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT name FROM currencies WHERE code = 'USD'")).toString(),
             QStringLiteral("Долар"));
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM currencies WHERE code = 'XYZ'")).toInt(), 0);

    c.refused(QStringLiteral("rate"), {{"currency", "USD"}, {"date", "14.03.2026"}, {"rate", ""}},
              QStringLiteral("Невалиден курс."));
    // „1,0a“ starts like a number, so a lenient reader would take 1,0 from it. The whole text has
    // to be a rate.
    c.refused(QStringLiteral("rate"), {{"currency", "USD"}, {"date", "14.03.2026"}, {"rate", "1,0a"}},
              QStringLiteral("Невалиден курс."));
    r = c.submit(QStringLiteral("rate"), {{"currency", "USD"}, {"date", "14.03.2026"}, {"rate", "1,087654"}});
    QVERIFY(r.value(QStringLiteral("ok")).toBool());
    QCOMPARE(r.value(QStringLiteral("go")).toString(), QStringLiteral("nom.x"));
    // All six decimals survive: „1,087654“ is stored as 1087654 millionths.
    QCOMPARE(CurrencyService(c.db()).rate(QStringLiteral("USD"), QDate(2026, 3, 14))->rate, Decimal{1087654});

    // The accounts' lists begin with the stored code as its own text.
    const QVariantList gain = c.field(QStringLiteral("fxaccounts"), QStringLiteral("gain")).value(QStringLiteral("options")).toList();
    QCOMPARE(gain.first().toMap().value(QStringLiteral("text")).toString(), QStringLiteral("724"));
    // The stored code comes first, but the list also offers other accounts to choose from.
    QVERIFY(gain.size() > 2);
}

void TestCurrencyForms::payment()
{
    test::FormCompany c;
    // The invoice is three days old and carries 1 000,00 USD at 1,10, which is 909,09 EUR. No row
    // is added to the exchange rates, so the payment form has no rate to propose.
    const qint64 id =
        usdReceivable(c, QDate::currentDate().addDays(-3), 90909, 100000, QStringLiteral("0000000045"), 1100000);
    const QString key = QStringLiteral("fxpay:doc:%1").arg(id);

    // No rate yet: the rate is empty and says so.
    const QVariantMap rate = c.field(key, QStringLiteral("rate"));
    // The missing rate is told in the placeholder while the value stays empty, so the form cannot
    // submit an invented rate.
    QCOMPARE(rate.value(QStringLiteral("value")).toString(), QString());
    QCOMPARE(rate.value(QStringLiteral("placeholder")).toString(),
             QStringLiteral("няма курс към %1").arg(forms::dateText(c.app.workingDate())));
    // The whole unpaid amount is proposed, in dollars and not in euro.
    QCOMPARE(c.field(key, QStringLiteral("amount")).value(QStringLiteral("value")).toString(), Money{100000}.toString());

    const QString day = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    c.refused(key, {{"date", day}, {"amount", ""}, {"rate", "1,05"}}, QStringLiteral("Въведете дата и сума."));
    // A rate of 0 counts as none. With the euro amount empty as well, there is nothing to convert
    // with.
    c.refused(key, {{"date", day}, {"amount", "400"}, {"rate", "0"}, {"eur", ""}},
              QStringLiteral("Въведете курса или сумата в евро по извлечението."));
    // A euro amount that is given must be valid, even though the rate beside it would be enough
    // alone.
    c.refused(key, {{"date", day}, {"amount", "400"}, {"rate", "1,05"}, {"eur", "0"}},
              QStringLiteral("Невалидна сума в евро."));

    const QString bank = c.field(key, QStringLiteral("account")).value(QStringLiteral("value")).toString();
    QVERIFY(!bank.isEmpty());
    // With the statement's euro amount the rate may be empty: 380.00 against 363.64 carried.
    const QVariantMap r = c.submit(key, {{"date", day}, {"amount", "400"}, {"rate", ""}, {"eur", "380"}, {"post", true},
                                         {"account", bank}});
    QVERIFY2(r.value(QStringLiteral("ok")).toBool(), qPrintable(r.value(QStringLiteral("error")).toString()));
    // The message shows the invoice number without its leading zeros: 0000000045 becomes 45.
    QCOMPARE(r.value(QStringLiteral("message")).toString(),
             QStringLiteral("Постъплението по ФА 45 е записано%1.")
                 .arg(forms::datedIn(QDate::currentDate(), c.app.periodStart())));
    // The second line is the exchange difference. 400 of the 1 000 USD carry 909,09 × 0,4 =
    // 363,64, and the 380,00 received leave a gain of 16,36, or 1636 cents.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT amount_cents FROM entries WHERE document_id = ? AND line_no = 2"),
                           {r.value(QStringLiteral("id"))})
                 .toLongLong(),
             1636);

    // An item that is not in a currency gives the close-only form, and its submit the same reason.
    c.refused(QStringLiteral("fxpay:doc:999"), {}, QStringLiteral("Фактурата вече е платена или не е във валута"));
    QCOMPARE(c.forms.form(QStringLiteral("fxpay:doc:999")).value(QStringLiteral("ok")).toString(), QStringLiteral("Затвори"));
}

void TestCurrencyForms::paymentAtTheDateTyped_data()
{
    // Each row gives a date and a rate, and then either the entry lines expected or the refusal.
    // The invoice is the same throughout, carried at 925,93 EUR.
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("rate");  // what the form sends; "proposed": as it proposed it
    QTest::addColumn<QStringList>("lines"); // %1: the bank's account; empty: refused with `refusal`
    QTest::addColumn<QString>("refusal");

    // USD 1 000,00 carried at 925,93 (1,08). On 10.02 the rate is 1,10: 909,09, a loss of 16,84.
    QTest::newRow("proposed rate, earlier day") << "10.02.2026" << "proposed" << QStringList{"%1/411 90909", "624/411 1684"}
                                                << "";
    // An empty rate is treated like the untouched proposal: the rate of the payment's date is
    // looked up.
    QTest::newRow("empty rate, earlier day") << "10.02.2026" << "" << QStringList{"%1/411 90909", "624/411 1684"} << "";
    // On the working date the rate stored on 26.02 is 1,05: 952,38, a gain of 26,45.
    QTest::newRow("proposed rate, working date") << "28.02.2026" << "proposed"
                                                 << QStringList{"%1/411 95238", "411/724 2645"} << "";
    // A rate typed stays whatever the day: 1 000,00 at 1,20 are 833,33, a loss of 92,60.
    QTest::newRow("typed rate") << "10.02.2026" << "1,2" << QStringList{"%1/411 83333", "624/411 9260"} << "";
    // Before the first rate stored there is none to take.
    QTest::newRow("day without a rate") << "05.02.2026" << "proposed" << QStringList{}
                                        << "Няма курс на USD към 05.02.2026. Въведете курса или сумата в евро по "
                                           "извлечението.";
    // No rate is stored on or before 05.02, since the first is from 10.02. A later rate is not
    // used in its place.
    QTest::newRow("empty rate, day without one") << "05.02.2026" << "" << QStringList{}
                                                 << "Няма курс на USD към 05.02.2026. Въведете курса или сумата в евро "
                                                    "по извлечението.";
}

// The form proposes the working date's rate; a receipt dated another day, its rate left so, is booked at that day's.
void TestCurrencyForms::paymentAtTheDateTyped()
{
    QFETCH(QString, date);
    QFETCH(QString, rate);
    QFETCH(QStringList, lines);
    QFETCH(QString, refusal);
    test::FormCompany c;
    // 02.2026, past today, is the current period: its working date is 28.02.2026.
    c.db().exec(QStringLiteral("INSERT INTO periods (year, month) VALUES (2026, 2)"));
    // The application has to read the inserted period before the working date can follow from it.
    c.app.refresh();
    QCOMPARE(c.app.workingDate(), QDate(2026, 2, 28));
    const CurrencyService fx(c.db(), c.app.userName());
    // Two rates on either side of the dates tried: 1,10 from 10.02 and 1,05 from 26.02. The one in
    // force depends on the payment's date, and the wrong choice gives a different amount.
    QVERIFY(fx.setRate(QStringLiteral("USD"), QDate(2026, 2, 10), Decimal{1'100'000}).ok());
    QVERIFY(fx.setRate(QStringLiteral("USD"), QDate(2026, 2, 26), Decimal{1'050'000}).ok());
    // The rate is passed because the amounts alone would give 1079995 instead of 1080000.
    const qint64 id = usdReceivable(c, QDate(2026, 2, 3), 92593, 100000, QStringLiteral("0000000046"), 1080000);
    const QString key = QStringLiteral("fxpay:doc:%1").arg(id);

    // The working date 28.02 has no rate of its own, so the one of 26.02 is proposed.
    QCOMPARE(c.field(key, QStringLiteral("rate")).value(QStringLiteral("value")).toString(), QStringLiteral("1,0500"));
    QCOMPARE(c.forms.form(key).value(QStringLiteral("subtitle")).toString(),
             QStringLiteral("остават %1 USD, по счетоводство 925,93 EUR. Разликата до курса на плащането се "
                            "осчетоводява като курсова разлика. Предложеният курс е към 28.02.2026; с друга дата "
                            "непроменен курс се взема към нея.")
                 .arg(Money{100000}.toString()));
    // In the rows marked "proposed" no rate is set here, so filled() sends back the form's 1,0500
    // together with the row's date. That is what a user does who changes nothing but the date.
    QVariantMap changes{{QStringLiteral("date"), date}, {QStringLiteral("post"), true}};
    if (rate != QLatin1String("proposed"))
        changes.insert(QStringLiteral("rate"), rate);
    const QVariantMap values = c.filled(key, changes);
    // No expected lines means that the row must be refused; the test ends there because no
    // document exists to read.
    if (lines.isEmpty()) {
        c.refused(key, values, refusal);
        return;
    }
    const QVariantMap r = c.submit(key, values);
    QVERIFY2(r.value(QStringLiteral("ok")).toBool(), qPrintable(r.value(QStringLiteral("error")).toString()));
    // The form's account is the id of a cash account, while the entries hold the ledger code, so
    // the code is looked up for the comparison.
    const QString bank = c.db()
                             .scalar(QStringLiteral("SELECT account_code FROM cash_accounts WHERE id = ?"),
                                     {values.value(QStringLiteral("account"))})
                             .toString();
    QStringList made;
    QSqlQuery q = c.db().exec(QStringLiteral("SELECT debit_code, credit_code, amount_cents FROM entries WHERE "
                                             "document_id = ? ORDER BY line_no"),
                              {r.value(QStringLiteral("id"))});
    while (q.next())
        made << QStringLiteral("%1/%2 %3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    // QFETCH gives a local copy of the row's list, so putting the bank's code in place of %1
    // changes nothing in the table.
    for (QString &l : lines)
        l.replace(QStringLiteral("%1"), bank);
    // Whatever the rate, the lines clear exactly 925,93 from account 411: 90909 + 1684 = 92593
    // with a loss, and 95238 − 2645 = 92593 with a gain.
    QCOMPARE(made, lines);
    // The document is dated as typed and not at the working date whose rate was proposed.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT doc_date FROM documents WHERE id = ?"), {r.value(QStringLiteral("id"))})
                 .toString(),
             forms::date(date).toString(Qt::ISODate));
}

void TestCurrencyForms::revaluation()
{
    test::FormCompany c;
    const QVariantMap form = c.forms.form(QStringLiteral("fxrevalue"));
    QCOMPARE(form.value(QStringLiteral("subtitle")).toString(), QStringLiteral("няма неплатени фактури и наличности във валута"));
    const QDate end = c.app.periodEnd();
    QCOMPARE(c.field(QStringLiteral("fxrevalue"), QStringLiteral("date")).value(QStringLiteral("value")).toString(),
             end.toString(QStringLiteral("dd.MM.yyyy")));
    // Without positions in a currency there is no difference to book, and the submit says so
    // instead of creating an empty order.
    const QVariantMap r = c.submit(QStringLiteral("fxrevalue"), {{"date", end.toString(QStringLiteral("dd.MM.yyyy"))}});
    QCOMPARE(r.value(QStringLiteral("error")).toString(),
             QStringLiteral("Няма курсови разлики към %1: валутните позиции са по същия курс.")
                 .arg(end.toString(QStringLiteral("dd.MM.yyyy"))));

    // USD 10,000.00 carried at 9,500.00: at 1.0400 worth 9,615.38 (+115.38), at 1.0350 9,661.84 (+161.84). The
    // rate of an earlier day is named with its day.
    usdReceivable(c, c.app.periodStart(), 950000, 1000000, QStringLiteral("0000000047"));
    // No rate is stored for the end of the period yet, so this earlier one applies and the
    // subtitle has to name its day.
    const QDate earlier = end.addDays(-9);
    c.db().exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros) VALUES (?, 'USD', 1040000)"),
                {earlier.toString(Qt::ISODate)});
    // The places stand for the date, the note about an older rate, and the result in euro. The
    // note is empty when the rate is of that very date.
    const QString subtitle = QStringLiteral("1 позиция · резултат по курса към %1%2: %3 EUR. Създава се един мемориален "
                                            "ордер; неплатените фактури се водят нататък по новата стойност.");
    QCOMPARE(c.forms.form(QStringLiteral("fxrevalue")).value(QStringLiteral("subtitle")).toString(),
             subtitle.arg(dateText(end),
                          QStringLiteral(" (последният записан курс е по-ранен: USD от %1)").arg(dateText(earlier)),
                          Money{11538}.toString()));
    c.db().exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros) VALUES (?, 'USD', 1035000)"),
                {end.toString(Qt::ISODate)});
    // The form computes its subtitle again on each opening. The rate of the last day now replaces
    // the earlier one, so the note is gone and the result is 9 661,84 − 9 500,00 = 161,84.
    QCOMPARE(c.forms.form(QStringLiteral("fxrevalue")).value(QStringLiteral("subtitle")).toString(),
             subtitle.arg(dateText(end), QString(), Money{16184}.toString()));
}

// „Банка USD“ holds USD 1 000,00 at 952,38 EUR on the last day of the year before, which was never carried: the
// lines of this year alone would be revalued to a difference of 952,38 instead of 0,00, and the revaluation is
// refused, so its form does not open.
void TestCurrencyForms::revaluationWaitsForTheCarry()
{
    test::FormCompany c;
    const int year = c.app.periodStart().year();
    // Account 504 takes its parent and kind from 503, so it fits into the chart as another bank
    // account.
    c.db().exec(QStringLiteral("INSERT INTO accounts (code, parent_code, name, kind) SELECT '504', parent_code, "
                               "'Разплащателна сметка във валута', kind FROM accounts WHERE code = '503'"));
    // The cash account ties 504 to USD. Its name appears in the refusal, so the text below must
    // match it.
    c.db().exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, currency) VALUES "
                               "('bank', 'Банка USD', '504', 'USD')"));
    Document d;
    d.typeCode = QStringLiteral("МО");
    // The last day before the current year puts the whole balance into a year whose closing
    // balances were not carried over.
    d.date = QDate(year - 1, 12, 31);
    EntryLine line;
    line.debit = QStringLiteral("504");
    line.credit = QStringLiteral("503");
    line.amount = Money{95238};
    line.currency = QStringLiteral("USD");
    // The line holds both amounts, 952,38 EUR in `amount` and 1 000,00 USD in `fxAmount`; the
    // balance in dollars comes from the latter.
    line.fxAmount = Money{100000};
    d.lines = {line};
    const DocumentRepository repo(c.db());
    repo.markPosted(*repo.load(repo.insertDraft(d)), QStringLiteral("0000000001"), std::nullopt, QStringLiteral("test"));
    // At 1,05 the 1 000,00 USD are worth exactly the 952,38 they are carried at, so a correct
    // revaluation would find no difference.
    c.db().exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros) VALUES (?, 'USD', 1050000)"),
                {c.app.periodEnd().toString(Qt::ISODate)});
    // The whole map is compared, so the form must return the refusal and nothing else: no title,
    // no fields and no button.
    const QVariantMap refused{
        {QStringLiteral("refusal"),
         QStringLiteral("Липсват началните салда за %1 г. и наличността по „Банка USD“ към %2 не е известна: %3 г. не е "
                        "приключена и салдата ѝ не са прехвърлени. Прехвърлете ги от Отчети › Начални салда при период "
                        "от %3 г.")
             .arg(QString::number(year), dateText(c.app.periodEnd()), QString::number(year - 1))}};
    QCOMPARE(c.forms.form(QStringLiteral("fxrevalue")), refused);
}

QTEST_MAIN(TestCurrencyForms)
#include "tst_currencyforms.moc"
