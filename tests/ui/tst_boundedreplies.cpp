// Each online client against a server on 127.0.0.1 whose reply announces no length and runs for gigabytes: the
// reply is refused at the client's bound, and neither what the client took nor the memory it grew to goes far past it.

#include "testsupport.h"

#include "services/mailfixture.h"
#include "ui/forms/formfixture.h"
#include "ui/ratesclient.h"
#include "ui/serverssl.h"
#include "ui/updateservice.h"
#include "ui/viesclient.h"

#include <QProcess>
#include <QSignalSpy>

using namespace tuvel;

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer keeps freed memory aside (256 MB by default) before it gives it out again, which the peak
// measured below would count as the client's: this test's build gives it none to keep, so that the peak is the
// program's own as in a build without the sanitizer. Its other options stay as ASAN_OPTIONS sets them.
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}
#endif

namespace {

// The chunked server, over TLS with a certificate when given one.
struct ChunkedServer {
    QProcess process;
    int port = 0;

    explicit ChunkedServer(const QStringList &tls = {})
    {
        process.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(TUVEL_CHUNKED_SERVER)} + tls);
        if (process.waitForStarted() && process.waitForReadyRead(10000))
            port = process.readLine().trimmed().toInt();
    }
    ~ChunkedServer()
    {
        process.kill();
        process.waitForFinished();
    }
    ChunkedServer(const ChunkedServer &) = delete;
    ChunkedServer &operator=(const ChunkedServer &) = delete;

    // The bytes of the body the client took before it stopped the reply; -1 when the reply did not end.
    qint64 sent()
    {
        static const QRegularExpression line(QStringLiteral("sent (\\d+)\n"));
        QDeadlineTimer limit(20000);
        for (;;) {
            told += process.readAllStandardOutput();
            const QRegularExpressionMatch m = line.match(QString::fromLatin1(told));
            if (m.hasMatch())
                return m.captured(1).toLongLong();
            if (limit.hasExpired())
                return -1;
            process.waitForReadyRead(200);
        }
    }
    QByteArray told;
};

// The most memory the process has held so far.
qint64 peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// What a client may take past its bound: the kernel's buffers of the connection and Qt's of the reply.
constexpr qint64 Slack = qint64(48) << 20;

} // namespace

class TestBoundedReplies : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void endlessReply_data();
    void endlessReply();
    void cleanup();

private:
    test::TestCertificates certificates_{false};
};

void TestBoundedReplies::initTestCase()
{
    QVERIFY(certificates_.made);
}

void TestBoundedReplies::cleanup()
{
#ifdef TUVEL_UPDATE_TEST_HOOK
    ServerSsl::setTestServer(QUrl(), {});
#endif
}

void TestBoundedReplies::endlessReply_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<qint64>("bound");
    QTest::addColumn<QString>("told");
    QTest::newRow("rates") << "rates" << qint64(RatesClient::MaxBytes)
                           << "Курсовете на ЕЦБ не могат да бъдат изтеглени: отговорът е по-дълъг от 1 MB";
    QTest::newRow("VIES") << "vies" << qint64(ViesClient::MaxBytes) << "VIES не е достъпна: отговорът е по-дълъг от 64 KB";
    QTest::newRow("update manifest") << "manifest" << qint64(Update::MaxManifestBytes)
                                     << "Неразбираем манифест на сървъра";
    // No size in the manifest: the program's own bound holds.
    QTest::newRow("installer") << "installer" << (qint64(8) << 20)
                               << "Сървърът изпраща инсталатор, по-голям от 8 MB, а по-голям програмата не изтегля. "
                                  "Изтеглянето е спряно и нищо няма да бъде инсталирано.";
}

void TestBoundedReplies::endlessReply()
{
    QFETCH(QString, client);
    QFETCH(qint64, bound);
    QFETCH(QString, told);
    const bool update = client == QLatin1String("manifest") || client == QLatin1String("installer");
#ifndef TUVEL_UPDATE_TEST_HOOK
    if (update)
        QSKIP("The update client can be pointed at a test server only in Debug builds.");
#endif
    ChunkedServer server(update ? QStringList{certificates_.cert, certificates_.key} : QStringList());
    QVERIFY(server.port > 0);
    test::FormCompany c;
    const qint64 before = peakMemory();

    QString said;
    if (client == QLatin1String("rates")) {
        RatesClient rates;
        rates.setServer(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port)));
        QSignalSpy finished(&rates, &RatesClient::finished);
        rates.fetch();
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.first().first().toBool(), false);
        said = finished.first().at(1).toString();
    } else if (client == QLatin1String("vies")) {
        const qint64 partner = c.db()
                                   .exec(QStringLiteral("INSERT INTO partners (name, country, vat_number) "
                                                        "VALUES ('Müller GmbH', 'DE', 'DE123456789')"))
                                   .lastInsertId()
                                   .toLongLong();
        ViesClient vies;
        vies.server = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port));
        QSignalSpy finished(&vies, &ViesClient::finished);
        vies.check(partner);
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.first().first().toBool(), false);
        said = finished.first().at(1).toString();
    } else {
#ifdef TUVEL_UPDATE_TEST_HOOK
        const QString base = QStringLiteral("https://127.0.0.1:%1/updates/orvexa").arg(server.port);
        ServerSsl::setTestServer(QUrl(base),
                                 QSslCertificate::fromPath(certificates_.dir.filePath(QStringLiteral("ca.pem"))));
        Update::Service service(nullptr);
        if (client == QLatin1String("manifest")) {
            QSignalSpy checked(&service, &Update::Service::checked);
            service.check(QStringLiteral("1.0.1"));
            QVERIFY(checked.wait(60000));
            said = checked.first().at(2).toString();
        } else {
            service.maxInstallerBytes = bound;
            QTemporaryDir folder;
            Update::Info info;
            info.version = QStringLiteral("1.0.2");
            info.url = QUrl(base + QStringLiteral("/linux/setup.exe"));
            info.sha256 = QString(64, QLatin1Char('0'));
            QSignalSpy downloaded(&service, &Update::Service::downloaded);
            service.download(info, folder.path());
            QVERIFY(downloaded.wait(60000));
            QCOMPARE(downloaded.first().first().toBool(), false);
            said = downloaded.first().at(2).toString();
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
        }
#endif
    }
    QCOMPARE(said, told);
    const qint64 taken = server.sent();
    QVERIFY2(taken >= 0 && taken < bound + Slack, qPrintable(QString::number(taken)));
    const qint64 grown = peakMemory() - before;
    QVERIFY2(grown < bound + Slack, qPrintable(QString::number(grown)));
}

QTEST_MAIN(TestBoundedReplies)

#include "tst_boundedreplies.moc"
