// The update manifest, the update server's roots, and the update service and its controller against an HTTPS
// server on 127.0.0.1 with a certificate made here under a test root.

#include "filesizelimit.h"
#include "testsupport.h"

#include "ui/serverssl.h"
#include "ui/updater.h"
#include "ui/updateservice.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSignalSpy>
#include <QSslConfiguration>

#include <optional>

using tuvel::test::bytesOf;
using tuvel::test::FileSizeLimit;

namespace {

const QUrl Manifest(QStringLiteral("https://updates.orvexa.bg/updates/orvexa/win/manifest.txt"));
// A well-formed digest of 64 lowercase hex digits that belongs to no installer published here.
// Parser rows use it as a valid value, and the download tests use it as the wrong hash.
const QString Sha = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// Runs openssl from the PATH in dir, so the relative file names in args land there. A failed start
// or a run over 30 seconds makes waitForFinished() return false. The exit status is checked before
// the code, because the exit code of a crashed process means nothing.
bool run(const QString &dir, const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Opens installers by recording them instead.
class Launcher : public QObject {
    Q_OBJECT
public:
    // Grows over the whole run and is never cleared, so a test compares its size with what earlier
    // steps have already added.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by the name given to setUrlHandler(), so it has to stay a slot
    // named open that takes one QUrl. Renaming it breaks the call at run time, not at compile
    // time.
    void open(const QUrl &url) { opened << url; }
};

// The files in the folder, hidden ones too.
QStringList filesIn(const QString &folder)
{
    // Without QDir::Hidden a leftover whose name begins with a dot would be left out on Unix, and
    // a check for an empty folder would pass wrongly. A folder that does not exist gives an empty
    // list as well.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// The parts being written in the folder.
QStringList partsIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.orx-part")}, QDir::Files | QDir::Hidden);
}

} // namespace

// Drives the parser, the version comparison, the TLS setup, Update::Service and Updater.
// initTestCase() makes the certificates and starts one server process that all tests share. A
// network test then puts files in place with publish(), points the client at the server with
// serve(), starts the call, and waits on a QSignalSpy. cleanup() takes the redirection away after
// each function and data row, so each test has to call serve() for itself.
class TestUpdates : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void manifest_data();
    void manifest();
    void manifestSize_data();
    void manifestSize();
    void isNewer_data();
    void isNewer();
    void roots_data();
    void roots();
    void prepareAddsRoots();
    void check_data();
    void check();
    void download_data();
    void download();
    void stalls_data();
    void stalls();
    void overHttp();
    void cancelledDownload();
    void controller();
    void progressTexts();
    // Qt Test runs the slots in the order of their declaration. This one stands last so that its
    // count of reads covers the requests of all the tests before it.
    void systemRootsReadOnce();

private:
    // The server's address for a way of answering ("ok", "slow", …).
    QUrl base(const QString &mode) const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1/%2/updates/orvexa").arg(port_).arg(mode));
    }
    // An empty list stands for root_, so leaving roots out means the server's certificate is
    // trusted. A test that wants it distrusted passes otherRoot_.
    void serve(const QString &mode, const QList<QSslCertificate> &roots = {});
    void publish(const QByteArray &manifest, const QByteArray &installer = {}, const QString &name = {});
    // Mirrors the path that base() builds after the mode, with the platform's folder at the end.
    // What publish() writes here is what the client then asks for.
    QString folder() const { return files_.filePath(QStringLiteral("updates/orvexa/") + Update::platform()); }

    // Holds the keys and certificates, the temporary folder and the download folders. It is kept
    // apart from files_, the folder handed to the server process.
    QTemporaryDir dir_;
    QTemporaryDir files_;
    QProcess server_;
    int port_ = 0;
    // The issuer of the server's certificate. otherRoot_ is made the same way but signs nothing,
    // so trusting it alone leaves the server untrusted.
    QList<QSslCertificate> root_;
    QList<QSslCertificate> otherRoot_;
    Launcher launcher_;
};

void TestUpdates::initTestCase()
{
#ifndef TUVEL_UPDATE_TEST_HOOK
    // A skip inside initTestCase() skips the whole test class. cleanupTestCase() still runs then,
    // so it has to cope with a server that was never started.
    QSKIP("The update client can be pointed at a test server only in Debug builds.");
#endif
    // Updater::check() is given no version, unlike Service::check(). controller() relies on this
    // value: 1.0.2 has to count as newer and 1.0.1 as current.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.1"));
    // On Unix, Qt's temporary location follows TMPDIR. The installer that Updater downloads in
    // controller() therefore lands under dir_ and goes with it at the end. The folder has to
    // exist, hence the mkpath() that follows.
    qputenv("TMPDIR", dir_.filePath(QStringLiteral("tmp")).toLocal8Bit());
    QDir().mkpath(dir_.filePath(QStringLiteral("tmp")));
    const QString d = dir_.path();
    // Makes two self-signed roots, ca.pem and other.pem, with their keys beside them. The names
    // become "Test Root ca" and "Test Root other", and the first is quoted in the error text that
    // check_data() expects. With -nodes the keys have no passphrase, so openssl does not stop to
    // ask for one.
    for (const QString &ca : {QStringLiteral("ca"), QStringLiteral("other")}) {
        QVERIFY(run(d, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca + ".key", "-out", ca + ".pem",
                        "-days", "2", "-subj", "/CN=Test Root " + ca, "-addext", "basicConstraints=critical,CA:TRUE",
                        "-addext", "keyUsage=critical,keyCertSign"}));
    }
    // The name localhost reappears in the error expected for the untrusted certificate, so the two
    // have to change together.
    QVERIFY(run(d, {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj",
                    "/CN=localhost"}));
    QFile ext(dir_.filePath(QStringLiteral("ext.cnf")));
    QVERIFY(ext.open(QIODevice::WriteOnly));
    ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n");
    ext.close();
    QVERIFY(run(d, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                    "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf"}));
    root_ = QSslCertificate::fromPath(dir_.filePath(QStringLiteral("ca.pem")));
    otherRoot_ = QSslCertificate::fromPath(dir_.filePath(QStringLiteral("other.pem")));
    QCOMPARE(root_.size(), 1);

    server_.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(TUVEL_UPDATE_SERVER), files_.path(), dir_.filePath(QStringLiteral("server.pem")),
                   dir_.filePath(QStringLiteral("server.key"))});
    QVERIFY(server_.waitForStarted());
    // The first line the server prints is its port number. toInt() gives 0 for text that is no
    // number, so the check for a port above 0 also catches a server that printed something else.
    QVERIFY(server_.waitForReadyRead(10000));
    port_ = server_.readLine().trimmed().toInt();
    QVERIFY(port_ > 0);
    // From here on, opening a file: URL through QDesktopServices calls launcher_.open() instead of
    // starting the file. The handler holds a pointer to launcher_, so cleanupTestCase() removes it
    // while the object still lives.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &launcher_, "open");
}

void TestUpdates::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    server_.kill();
    server_.waitForFinished();
}

void TestUpdates::cleanup()
{
#ifdef TUVEL_UPDATE_TEST_HOOK
    // An empty address ends the redirection. Qt Test calls cleanup() after a failed row too, so a
    // failure does not leave the next test pointed at the local server.
    ServerSsl::setTestServer(QUrl(), {});
#endif
}

void TestUpdates::serve(const QString &mode, const QList<QSslCertificate> &roots)
{
#ifdef TUVEL_UPDATE_TEST_HOOK
    ServerSsl::setTestServer(base(mode), roots.isEmpty() ? root_ : roots);
#else
    Q_UNUSED(mode) Q_UNUSED(roots)
#endif
}

// Empties the folder first, so an installer from an earlier test cannot be served by accident.
// Both files are closed by their destructors on return, which puts their contents on disk before a
// request is made. With an empty name only the manifest is written. A failing QVERIFY here leaves
// publish() but not its caller.
void TestUpdates::publish(const QByteArray &manifest, const QByteArray &installer, const QString &name)
{
    QDir(folder()).removeRecursively();
    QDir().mkpath(folder());
    QFile m(folder() + QStringLiteral("/manifest.txt"));
    QVERIFY(m.open(QIODevice::WriteOnly));
    m.write(manifest);
    if (!name.isEmpty()) {
        QFile f(folder() + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(installer);
    }
}

void TestUpdates::manifest_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("version"); // empty: the manifest offers nothing
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("notes");
    const QByteArray sha = Sha.toLatin1();
    const QString setup = QStringLiteral("https://updates.orvexa.bg/updates/orvexa/win/setup.exe");
    // Indentation before a note line and the line break at the end are dropped, while the blank
    // line between two notes stays.
    QTest::newRow("plain") << "version=1.2.0\nfile=setup.exe\nsha256=" + sha + "\nnotes:\n  Нов дневник\n\nПо-бързо\n"
                           << "1.2.0" << setup << "Нов дневник\n\nПо-бързо";
    // The byte order mark must not become part of the first key, or "version" would go
    // unrecognised. Spaces around keys and values and the CR of each line are dropped too.
    QTest::newRow("BOM and CR LF") << "\xEF\xBB\xBFversion = 1.2.0\r\nfile= setup.exe \r\nsha256=" + sha
                                          + "\r\nnotes:\r\nНов дневник\r\n"
                                   << "1.2.0" << setup << "Нов дневник";
    // The line "=x" has an empty key. It is passed over like the comment, the heading and the
    // blank line, and does not spoil the manifest.
    QTest::newRow("comments and headings between") << "# Orvexa\n[win]\n=x\nversion=1.2.0\n\nfile=setup.exe\nsha256=" + sha
                                                   << "1.2.0" << setup << "";
    QTest::newRow("last value wins") << "version=1.1\nversion=1.2.0\nfile=old.exe\nfile=setup.exe\nsha256=" + sha
                                     << "1.2.0" << setup << "";
    QTest::newRow("capital key ignored") << "Version=1.2.0\nfile=setup.exe\nsha256=" + sha << "" << "" << "";
    QTest::newRow("no version") << "file=setup.exe\nsha256=" + sha << "" << "" << "";
    QTest::newRow("no file") << "version=1.2.0\nsha256=" + sha << "" << "" << "";
    // The explicit QByteArray is needed because this row adds no sha. A bare literal would be
    // streamed as a QString and would not match the column's type.
    QTest::newRow("no sha256") << QByteArray("version=1.2.0\nfile=setup.exe\n") << "" << "" << "";
    // A name with a separator is refused, so the installer's address stays in the manifest's own
    // folder. The next rows cover the backslash, and "..", which has no separator but would still
    // lead out of the folder.
    QTest::newRow("file with a folder") << "version=1.2.0\nfile=../evil/setup.exe\nsha256=" + sha << "" << "" << "";
    QTest::newRow("file with a backslash") << "version=1.2.0\nfile=..\\setup.exe\nsha256=" + sha << "" << "" << "";
    QTest::newRow("the folder's parent") << "version=1.2.0\nfile=..\nsha256=" + sha << "" << "" << "";
    // The counterpart to "last value wins": a later value replaces an earlier one only if it is
    // acceptable. x/setup.exe is refused, so setup.exe stays and the manifest is still usable.
    QTest::newRow("folder value does not replace a good one")
        << "version=1.2.0\nfile=setup.exe\nfile=x/setup.exe\nsha256=" + sha << "1.2.0" << setup << "";
    // The expected address holds the name in UTF-8, percent-encoded. Each Cyrillic letter takes
    // two bytes, so О becomes %D0%9E, and the space becomes %20.
    QTest::newRow("space and Cyrillic encoded") << "version=1.2.0\nfile=Орвекса 1.2.exe\nsha256=" + sha << "1.2.0"
                                                << "https://updates.orvexa.bg/updates/orvexa/win/"
                                                   "%D0%9E%D1%80%D0%B2%D0%B5%D0%BA%D1%81%D0%B0%201.2.exe"
                                                << "";
    QTest::newRow("sha256 of 63") << "version=1.2.0\nfile=setup.exe\nsha256=" + sha.left(63) << "" << "" << "";
    QTest::newRow("sha256 of 65") << "version=1.2.0\nfile=setup.exe\nsha256=" + sha + "0" << "" << "" << "";
    // Capitals are accepted but stored in lowercase, since manifest() compares the result with the
    // lowercase Sha.
    QTest::newRow("sha256 in capitals") << "version=1.2.0\nfile=setup.exe\nsha256=" + sha.toUpper() << "1.2.0" << setup
                                        << "";
    // After the notes: marker the rest is text, so version=9.9 does not override 1.2.0. The row
    // "marker before the keys" shows the other side: with the marker first the keys are swallowed
    // and no offer is left.
    QTest::newRow("key lines in the notes") << "version=1.2.0\nfile=setup.exe\nsha256=" + sha
                                                   + "\nnotes:\nversion=9.9\nfile=other.exe"
                                            << "1.2.0" << setup << "version=9.9\nfile=other.exe";
    QTest::newRow("notes key is not the marker") << "version=1.2.0\nfile=setup.exe\nsha256=" + sha + "\nnotes=Нищо"
                                                 << "1.2.0" << setup << "";
    QTest::newRow("marker before the keys") << "notes:\nversion=1.2.0\nfile=setup.exe\nsha256=" + sha << "" << "" << "";
    QTest::newRow("empty") << QByteArray() << "" << "" << "";
}

void TestUpdates::manifest()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, version);
    QFETCH(QString, url);
    QFETCH(QString, notes);
    const Update::Info info = Update::parseManifest(text, Manifest);
    QCOMPARE(info.version, version);
    // A manifest that lacks one required value gives nothing at all, not a half-filled offer. In
    // the row "no file" the text does say 1.2.0, yet version, address, notes and hash all come
    // back empty.
    QCOMPARE(info.usable(), !version.isEmpty());
    QCOMPARE(info.url.toString(QUrl::FullyEncoded), url);
    QCOMPARE(info.notes, notes);
    QCOMPARE(info.sha256, version.isEmpty() ? QString() : Sha);
}

void TestUpdates::manifestSize_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qint64>("size");
    QTest::newRow("bytes") << QByteArray("size=238890") << qint64(238890);
    QTest::newRow("none") << QByteArray() << qint64(0);
    QTest::newRow("zero") << QByteArray("size=0") << qint64(0);
    QTest::newRow("negative") << QByteArray("size=-5") << qint64(0);
    // The number is not cut out of the text: "12 MB" gives 0, not 12. Taken as 12 bytes it would
    // stop a good download at once.
    QTest::newRow("with a unit") << QByteArray("size=12 MB") << qint64(0);
}

// The size the manifest gives bounds the download; a size that is no number of bytes is as none.
void TestUpdates::manifestSize()
{
    QFETCH(QByteArray, line);
    QFETCH(qint64, size);
    const Update::Info info =
        Update::parseManifest("version=1.2.0\nfile=setup.exe\n" + line + "\nsha256=" + Sha.toLatin1(), Manifest);
    // A bad size does not make the offer unusable. It only leaves the download without a bound of
    // the manifest's own.
    QVERIFY(info.usable());
    QCOMPARE(info.size, size);
}

void TestUpdates::isNewer_data()
{
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("newer");
    // The parts are compared as numbers. Compared as text, "1.0.10" would sort before "1.0.9" and
    // the update would never be offered.
    QTest::newRow("10 after 9") << "1.0.10" << "1.0.9" << true;
    QTest::newRow("9 before 10") << "1.0.9" << "1.0.10" << false;
    // Missing parts count as zero, so 1.1 and 1.1.0 are equal in both directions and neither is
    // offered over the other.
    QTest::newRow("trailing zero") << "1.1" << "1.1.0" << false;
    QTest::newRow("trailing zero the other way") << "1.1.0" << "1.1" << false;
    QTest::newRow("equal") << "1.0.1" << "1.0.1" << false;
    QTest::newRow("text suffix") << "1.0.2-beta" << "1.0.1" << true;
    QTest::newRow("older") << "1.0.0" << "1.0.1" << false;
    QTest::newRow("major") << "2" << "1.9.9" << true;
    // A version that does not begin with a number is never newer, and nothing is newer than a
    // current version that cannot be read. In doubt there is no offer.
    QTest::newRow("letter first") << "v2.0" << "1.0.1" << false;
    QTest::newRow("current unreadable") << "2.0" << "dev" << false;
    QTest::newRow("empty") << "" << "1.0.1" << false;
}

void TestUpdates::isNewer()
{
    QFETCH(QString, offered);
    QFETCH(QString, current);
    QFETCH(bool, newer);
    QCOMPARE(Update::isNewer(offered, current), newer);
}

void TestUpdates::roots_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("ours");
    QTest::newRow("the domain") << "https://orvexa.bg/x" << true;
    QTest::newRow("capitals") << "https://UPDATES.Orvexa.BG/updates/orvexa/win/manifest.txt" << true;
    QTest::newRow("subdomain") << "https://a.b.orvexa.bg/" << true;
    // Ending in the right letters is not enough: the match has to begin at a dot or cover the
    // whole host. The next row guards the other end, where the domain is merely the front of a
    // longer host name.
    QTest::newRow("same letters, other domain") << "https://evilorvexa.bg/" << false;
    QTest::newRow("domain as a subdomain of another") << "https://orvexa.bg.example.com/" << false;
    QTest::newRow("unencrypted") << "http://updates.orvexa.bg/" << false;
    QTest::newRow("foreign") << "https://ec.europa.eu/" << false;
}

void TestUpdates::roots()
{
    QFETCH(QString, url);
    QFETCH(bool, ours);
    QCOMPARE(ServerSsl::isOurServer(QUrl(url)), ours);
    QNetworkRequest request{QUrl(url)};
    const QSslConfiguration before = request.sslConfiguration();
    ServerSsl::prepare(request);
    // For the program's own server the authorities are exactly the system's followed by the
    // bundled ones, order included. For other addresses prepare() must leave the configuration
    // untouched.
    if (ours)
        QCOMPARE(request.sslConfiguration().caCertificates(),
                 QSslConfiguration::systemCaCertificates() + ServerSsl::bundledRoots());
    else
        QVERIFY(request.sslConfiguration() == before);
}

void TestUpdates::prepareAddsRoots()
{
    // The two roots of the ISRG that Debian has, in their order.
    const QList<QSslCertificate> roots = ServerSsl::bundledRoots();
    QCOMPARE(roots.size(), 2);
    QCOMPARE(roots[0].subjectInfo(QSslCertificate::CommonName), QStringList{QStringLiteral("ISRG Root X1")});
    QCOMPARE(roots[1].subjectInfo(QSslCertificate::CommonName), QStringList{QStringLiteral("ISRG Root X2")});
    // A second call has to give the same roots in the same order.
    QCOMPARE(ServerSsl::bundledRoots(), roots);
    // The test root that the default configuration trusts is not what the update server's requests trust.
    QNetworkRequest request{QUrl(QStringLiteral("https://updates.orvexa.bg/"))};
    // sslConfiguration() returns a copy, so the added root takes effect only once the
    // configuration is set back on the request. prepare() then has to replace the list of
    // authorities, since appending to it would keep otherRoot_.
    QSslConfiguration config = request.sslConfiguration();
    config.addCaCertificates(otherRoot_);
    request.setSslConfiguration(config);
    ServerSsl::prepare(request);
    QVERIFY(!request.sslConfiguration().caCertificates().contains(otherRoot_.value(0)));
}

void TestUpdates::check_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("manifest"); // empty: none published
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("hasUpdate");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("error");
    const QByteArray sha = "sha256=" + Sha.toLatin1() + "\n";
    QTest::newRow("newer") << "ok" << "version=1.0.2\nfile=setup.exe\n" + sha + "notes:\nНово" << true << true << "1.0.2"
                           << "";
    // Being up to date is no error: the signal says false and carries the version found, with an
    // empty message. That tells it apart from the failures, where the version is empty too.
    QTest::newRow("current") << "ok" << "version=1.0.1\nfile=setup.exe\n" + sha << true << false << "1.0.1" << "";
    QTest::newRow("not published") << "ok" << QByteArray() << true << false << "" << "Още няма публикувана версия";
    QTest::newRow("unusable") << "ok" << QByteArray("<html>Поддръжка</html>") << true << false << ""
                              << "Неразбираем манифест на сървъра";
    // A single line break, because check() takes an empty manifest to mean that none is published.
    QTest::newRow("empty body") << "ok" << QByteArray("\n") << true << false << "" << "Неразбираем манифест на сървъра";
    // The keys at the front are valid, and the filler alone is as long as the bound, so the whole
    // goes over it by the length of the keys. It has to be refused, not cut to the bound and
    // parsed.
    QTest::newRow("over the size bound") << "ok" << "version=1.0.2\nfile=setup.exe\n" + sha + "notes:\n"
                                                    + QByteArray(Update::MaxManifestBytes, 'x')
                                         << true << false << "" << "Неразбираем манифест на сървъра";
    QTest::newRow("endless reply") << "huge" << QByteArray() << true << false << "" << "Неразбираем манифест на сървъра";
    // The server's certificate is issued by ca, while the client is told to trust otherRoot_ only.
    // The message has to name both the certificate and its issuer.
    QTest::newRow("untrusted certificate")
        << "ok" << "version=1.0.2\nfile=setup.exe\n" + sha << false << false << ""
        << "Няма връзка със сървъра за обновления: сертификатът „localhost“ не е доверен: издателят му („Test Root ca“) "
           "не е сред удостоверителите, на които този компютър вярва";
    QTest::newRow("redirect to another host") << "redirect" << "version=1.0.2\nfile=setup.exe\n" + sha << true << false
                                              << "" << "Няма връзка със сървъра за обновления";
    QTest::newRow("broken connection") << "broken" << "version=1.0.2\nfile=setup.exe\n" + sha << true << false << ""
                                       << "Няма връзка със сървъра за обновления";
    QTest::newRow("time-out") << "slow" << "version=1.0.2\nfile=setup.exe\n" + sha << true << false << ""
                              << "Няма връзка със сървъра за обновления";
    // Bytes keep coming well within the stall limit of 500 ms, so only the limit on the whole
    // answer can end this. At one byte per 50 ms about 20 arrive in the 1000 ms allowed, and the
    // notes alone are 200 bytes.
    QTest::newRow("trickling") << "trickle" << "version=1.0.2\nfile=setup.exe\n" + sha + "notes:\n" + QByteArray(200, 'x')
                               << true << false << ""
                               << "Няма връзка със сървъра за обновления: отговорът не дойде цял в срок";
}

void TestUpdates::check()
{
    QFETCH(QString, mode);
    QFETCH(QByteArray, manifest);
    QFETCH(bool, trusted);
    QFETCH(bool, hasUpdate);
    QFETCH(QString, version);
    QFETCH(QString, error);
    if (manifest.isEmpty())
        QDir(folder()).removeRecursively();
    else
        publish(manifest);
    serve(mode, trusted ? root_ : otherRoot_);
    Update::Service service(nullptr);
    // Both limits are shortened before check() is called, so that the slow and the trickling rows
    // end long before the 10 seconds waited below.
    service.stallMs = 500; // the slow server sends nothing for 30 s
    service.checkAnswerMs = 1000; // the trickling one sends a byte every 50 ms
    QSignalSpy checked(&service, &Update::Service::checked);
    service.check(QStringLiteral("1.0.1"));
    QVERIFY(checked.wait(10000));
    QCOMPARE(checked.size(), 1);
    QCOMPARE(checked[0][0].toBool(), hasUpdate);
    const auto info = checked[0][1].value<Update::Info>();
    QCOMPARE(info.version, version);
    QCOMPARE(checked[0][2].toString(), error);
    // The installer's address is built beside the manifest on the test server, under the same
    // mode, which shows that it follows the address the manifest was read from.
    if (!version.isEmpty())
        QCOMPARE(info.url, QUrl(base(mode).toString() + QStringLiteral("/") + Update::platform() + "/setup.exe"));
}

void TestUpdates::download_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("rightHash");
    QTest::addColumn<qint64>("size"); // what the manifest says; 0 nothing
    QTest::addColumn<QString>("error");
    QTest::addColumn<qint64>("room"); // what the disk takes; 0 as much as it needs
    const QString failed = QStringLiteral("Изтеглянето не успя. Проверете връзката с интернет и опитайте отново по-късно.");
    const QString tooLarge = QStringLiteral("Сървърът изпраща повече от обявения размер на инсталатора. Изтеглянето е "
                                            "спряно и нищо няма да бъде инсталирано.");
    // Without a size in the manifest the refusal names the program's own bound (4 MB in this test).
    const QString pastBound = QStringLiteral("Сървърът изпраща инсталатор, по-голям от 4 MB, а по-голям програмата не "
                                             "изтегля. Изтеглянето е спряно и нищо няма да бъде инсталирано.");
    QTest::newRow("verified") << "ok" << "Orvexa Setup 1.0.2.exe" << true << qint64(0) << "" << qint64(0);
    // 238890 is the exact length of the installer that download() builds from the numbers 0 to
    // 49999: 10 + 180 + 2700 + 36000 + 200000 digits. A size equal to the length has to pass.
    QTest::newRow("verified, of the size said") << "ok" << "setup.exe" << true << qint64(238890) << "" << qint64(0);
    QTest::newRow("other hash") << "ok" << "setup.exe" << false << qint64(0)
                                << "Изтегленият файл е повреден и няма да бъде инсталиран. Опитайте отново по-късно."
                                << qint64(0);
    QTest::newRow("broken connection") << "broken" << "setup.exe" << true << qint64(0) << failed << qint64(0);
    QTest::newRow("length over the bound") << "huge" << "setup.exe" << true << qint64(0) << pastBound << qint64(0);
    QTest::newRow("length over the size said") << "ok" << "setup.exe" << true << qint64(1000) << tooLarge << qint64(0);
    QTest::newRow("endless bytes past the size said")
        << "endless" << "setup.exe" << true << qint64(100000) << tooLarge << qint64(0);
    QTest::newRow("endless bytes past the bound")
        << "endless" << "setup.exe" << true << qint64(0) << pastBound << qint64(0);
    // The manifest says 8 MiB, but the program's bound is set to 4 MiB in download(). The lower
    // one holds, so a manifest cannot raise the bound, and the message names the program's limit.
    QTest::newRow("endless bytes past a size said over the bound")
        << "endless" << "setup.exe" << true << qint64(8 << 20) << pastBound << qint64(0);
    QTest::newRow("trickling") << "trickle" << "setup.exe" << true << qint64(0)
                               << "Инсталаторът не се изтегли в срок. Опитайте отново по-късно." << qint64(0);
    QTest::newRow("redirect to another host") << "redirect" << "setup.exe" << true << qint64(0) << failed << qint64(0);
    // The empty name makes publish() write no installer, while download() still asks for
    // setup.exe.
    QTest::newRow("missing") << "ok" << "" << true << qint64(0) << failed << qint64(0);
    // A disk that takes a part of the installer only: the file is not written, and nothing cut short takes the name.
    QTest::newRow("a full disk") << "ok" << "setup.exe" << true << qint64(0) << "Файлът не може да се запише: "
                                 << qint64(64 * 1024);
}

void TestUpdates::download()
{
    QFETCH(QString, mode);
    QFETCH(QString, file);
    QFETCH(bool, rightHash);
    QFETCH(qint64, size);
    QFETCH(QString, error);
    QFETCH(qint64, room);
    QByteArray installer;
    for (int i = 0; i < 50000; ++i)
        installer += QByteArray::number(i);
    // The manifest is left empty because no check is made here: the offer is filled in by hand
    // below, which lets a row combine a hash and a size freely.
    publish("", installer, file.isEmpty() ? QString() : file);
    serve(mode);
    Update::Info info;
    info.version = QStringLiteral("1.0.2");
    // The name is percent-encoded for the address, while the file on disk keeps its spaces. The
    // row "Orvexa Setup 1.0.2.exe" therefore also shows that the name is decoded again before the
    // file is saved.
    info.url = QUrl(base(mode).toString() + QStringLiteral("/") + Update::platform() + QStringLiteral("/")
                    + QString::fromLatin1(QUrl::toPercentEncoding(file.isEmpty() ? QStringLiteral("setup.exe") : file)));
    const QByteArray hash = QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex();
    info.sha256 = rightHash ? QString::fromLatin1(hash) : Sha;
    info.size = size;
    const QString target = dir_.filePath(QStringLiteral("dl/") + (file.isEmpty() ? QStringLiteral("setup.exe") : file));
    if (room > 0)
        error += target;
    // An older file of the same name is replaced by the verified installer only.
    QDir().mkpath(dir_.filePath(QStringLiteral("dl")));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    Update::Service service(nullptr);
    // Short bounds, so that the endless and the trickling server end the download within a second.
    service.maxInstallerBytes = 4 << 20;
    service.downloadAnswerMs = 800;
    QSignalSpy downloaded(&service, &Update::Service::downloaded);
    QSignalSpy progress(&service, &Update::Service::progress);
    {
        // The limit lives only as long as this block, which spans the download from its start to
        // its last signal. It is gone before the checks below run.
        const std::optional<FileSizeLimit> limit =
            room > 0 ? std::make_optional<FileSizeLimit>(rlim_t(room)) : std::nullopt;
        service.download(info, dir_.filePath(QStringLiteral("dl")));
        // Nothing at the name while it comes.
        QCOMPARE(bytesOf(target), QByteArray("old"));
        QVERIFY(downloaded.wait(20000));
    }
    QCOMPARE(downloaded.size(), 1);
    // Nothing past the size said, or past the bound, was taken.
    const qint64 bound = size > 0 ? size : service.maxInstallerBytes;
    for (const QList<QVariant> &step : std::as_const(progress))
        QVERIFY(step.at(0).toLongLong() <= bound);
    QCOMPARE(downloaded[0][2].toString(), error);
    QCOMPARE(downloaded[0][0].toBool(), error.isEmpty());
    if (error.isEmpty()) {
        QCOMPARE(downloaded[0][1].toString(), target);
        QCOMPARE(Update::fileSha256(target), QString::fromLatin1(hash));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last()[0].toLongLong(), qint64(installer.size()));
    } else {
        QCOMPARE(downloaded[0][1].toString(), QString());
        // After a failure the earlier file has to be intact. The new bytes may take the name only
        // once the hash has matched.
        QCOMPARE(bytesOf(target), QByteArray("old"));
    }
    // No part of it stays beside.
    QCOMPARE(filesIn(dir_.filePath(QStringLiteral("dl"))), QStringList{QFileInfo(target).fileName()});
    // The rows share the folder and use different names. A file left here would show up in the
    // next row's list of files.
    QFile::remove(target);
}

void TestUpdates::stalls_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("stallMs");
    QTest::addColumn<QString>("error");
    // The span passes once the first byte came: one byte a second brings far fewer than the 4 KiB a span of the
    // stall limit must bring.
    QTest::newRow("one byte a second") << "drip" << 1500
                                       << "Изтеглянето е спряно: за 1,5 секунди сървърът изпрати по-малко от 4 KB от "
                                          "инсталатора. Опитайте отново по-късно.";
    // 2 KiB every 100 ms: the span passes once 8 KiB came, slow, not stalled.
    QTest::newRow("slow but steady") << "steady" << 1000 << "";
}

// A download that brings next to nothing for as long as the stall limit is stopped, its partial file removed; the
// time the whole download may take stays the hour.
void TestUpdates::stalls()
{
    QFETCH(QString, mode);
    QFETCH(int, stallMs);
    QFETCH(QString, error);
    // The numbers 0 to 5999 give 22890 bytes. At 2 KiB per 100 ms that takes over a second, so the
    // steady download is still under way when the stall is judged after 8 KiB.
    QByteArray installer;
    for (int i = 0; i < 6000; ++i)
        installer += QByteArray::number(i);
    publish("", installer, QStringLiteral("setup.exe"));
    serve(mode);
    const QByteArray hash = QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex();
    Update::Info info{QStringLiteral("1.0.2"),
                      QUrl(base(mode).toString() + QStringLiteral("/") + Update::platform() + QStringLiteral("/setup.exe")),
                      QString::fromLatin1(hash), QString()};
    Update::Service service(nullptr);
    service.stallMs = stallMs;
    // Without the service's own timer the verdict does not depend on how busy the machine is. The
    // test waits until enough bytes have come and then calls checkStall() itself, once.
    service.stallTimer = false; // the test's own clock says when a span has passed
    QSignalSpy downloaded(&service, &Update::Service::downloaded);
    QSignalSpy progress(&service, &Update::Service::progress);
    service.download(info, dir_.filePath(QStringLiteral("stall")));
    const QString target = dir_.filePath(QStringLiteral("stall/setup.exe"));
    // Written into its part; the name is taken once it is whole.
    QVERIFY(!QFile::exists(target));
    QCOMPARE(partsIn(dir_.filePath(QStringLiteral("stall"))).size(), 1);
    const qint64 brought = mode == QLatin1String("drip") ? 1 : 2 * Update::Service::StallBytes;
    // Waits for the first byte in the drip row and for twice StallBytes in the steady one. The
    // loop also ends when the download does, so an early failure shows in the checks below and not
    // as a time-out.
    while (downloaded.isEmpty() && (progress.isEmpty() || progress.last().at(0).toLongLong() < brought))
        QVERIFY(progress.wait(20000));
    service.checkStall();
    // checkStall() may already have ended the download. wait() counts only signals that come after
    // it is called, so the spy is looked at first.
    QVERIFY(!downloaded.isEmpty() || downloaded.wait(20000));
    QCOMPARE(downloaded[0][2].toString(), error);
    QCOMPARE(downloaded[0][0].toBool(), error.isEmpty());
    if (error.isEmpty())
        QCOMPARE(Update::fileSha256(target), QString::fromLatin1(hash));
    else
        QVERIFY(!QFile::exists(target));
    QCOMPARE(partsIn(dir_.filePath(QStringLiteral("stall"))), QStringList());
    QFile::remove(target);
}

// Neither the manifest nor an installer is fetched from an address that is not https, though a server there offers
// them.
void TestUpdates::overHttp()
{
    QProcess plain;
    // The "-" takes the place of the certificate, and this second server answers over plain http.
    // It serves the same folder, so publish() fills it too.
    plain.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TUVEL_UPDATE_SERVER), files_.path(), QStringLiteral("-")});
    QVERIFY(plain.waitForStarted());
    QVERIFY(plain.waitForReadyRead(10000));
    const int port = plain.readLine().trimmed().toInt();
    QVERIFY(port > 0);
    const QString manifest = "version=1.0.2\nfile=setup.exe\nsha256=" + Sha + "\n";
    publish(manifest.toLatin1(), "installer", QStringLiteral("setup.exe"));
    // This local hides the member function base(), which builds https addresses only.
    const QString base = QStringLiteral("http://127.0.0.1:%1/ok/updates/orvexa").arg(port);
    const QUrl url(base + QStringLiteral("/") + Update::platform() + QStringLiteral("/manifest.txt"));
    // The server does offer the manifest over http.
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(url));
    QSignalSpy answered(reply, &QNetworkReply::finished);
    QVERIFY(answered.wait(10000));
    // Shows that the manifest really can be had at this address, so the refusal below comes from
    // the client and not from a server that does not answer.
    QCOMPARE(reply->readAll(), manifest.toLatin1());
    reply->deleteLater();

#ifdef TUVEL_UPDATE_TEST_HOOK
    ServerSsl::setTestServer(QUrl(base), root_);
#endif
    Update::Service service(nullptr);
    QSignalSpy checked(&service, &Update::Service::checked);
    service.check(QStringLiteral("1.0.1"));
    // The refusal of a check has to arrive through the event loop: wait() would miss a signal sent
    // from inside check(). The refusal of a download below is counted without waiting, so that one
    // has to come before download() returns.
    QVERIFY(checked.wait(10000));
    QCOMPARE(checked[0][0].toBool(), false);
    QCOMPARE(checked[0][1].value<Update::Info>().version, QString());
    QCOMPARE(checked[0][2].toString(),
             QStringLiteral("Обновленията не са проверени: адресът „%1“ не е защитен (https).").arg(url.toString()));

    QSignalSpy downloaded(&service, &Update::Service::downloaded);
    const QUrl installer(base + QStringLiteral("/") + Update::platform() + QStringLiteral("/setup.exe"));
    service.download(Update::Info{QStringLiteral("1.0.2"), installer, Sha, QString()}, dir_.filePath(QStringLiteral("http")));
    QCOMPARE(downloaded.size(), 1);
    QCOMPARE(downloaded[0][2].toString(),
             QStringLiteral("Инсталаторът не е изтеглен: адресът „%1“ не е защитен (https).").arg(installer.toString()));
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("http/setup.exe"))));
    plain.kill();
    plain.waitForFinished();
}

void TestUpdates::cancelledDownload()
{
    publish("", "installer", QStringLiteral("setup.exe"));
    // In this mode the server stays silent for longer than the test runs, so the downloads are
    // surely unfinished when they are cancelled or replaced.
    serve(QStringLiteral("slow"));
    Update::Info info{QStringLiteral("1.0.2"), QUrl(base(QStringLiteral("slow")).toString() + "/" + Update::platform()
                                                    + "/setup.exe"),
                      Sha, QString()};
    Update::Service service(nullptr);
    QSignalSpy downloaded(&service, &Update::Service::downloaded);
    QSignalSpy checked(&service, &Update::Service::checked);
    service.download(info, dir_.filePath(QStringLiteral("cancel")));
    const QString cancelled = dir_.filePath(QStringLiteral("cancel"));
    // The part exists as soon as download() returns, before a byte has come. cancel() has to
    // remove it at once, as no event loop runs before the next check.
    QCOMPARE(partsIn(cancelled).size(), 1);
    service.cancel();
    QCOMPARE(filesIn(cancelled), QStringList());
    // A check replaces a download; neither says anything for the replaced reply.
    service.download(info, cancelled);
    service.check(QStringLiteral("1.0.1"));
    QCOMPARE(filesIn(cancelled), QStringList());
    service.cancel();
    QTest::qWait(200); // give a wrongly delivered signal the chance to arrive
    QCOMPARE(downloaded.size(), 0);
    QCOMPARE(checked.size(), 0);

    // A folder that cannot hold the file.
    QFile blocker(dir_.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    service.download(info, blocker.fileName());
    QCOMPARE(downloaded.size(), 1);
    QCOMPARE(downloaded[0][0].toBool(), false);
    // Only the beginning is compared.
    QVERIFY(downloaded[0][2].toString().startsWith(QStringLiteral("Файлът не може да се запише: ")));
}

void TestUpdates::controller()
{
    QByteArray installer("MZ installer bytes");
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex());
    serve(QStringLiteral("ok"));
    Updater updater(nullptr);
    QList<int> quits;
    // Replaces the step that ends the program, which would otherwise end the test run as well.
    // Each call is recorded, so the quit can be waited for.
    updater.quitProgram = [&quits] { quits << 1; };
    QSignalSpy changed(&updater, &Updater::changed);
    QSignalSpy available(&updater, &Updater::updateAvailable);
    QSignalSpy finished(&updater, &Updater::checkFinished);

    // An automatic check that finds nothing says nothing.
    QDir(folder()).removeRecursively();
    updater.check(false);
    // The state changes inside check(), before a reply can come. The counts of finished and
    // available below run on through the whole test, so each expected number includes the steps
    // before it.
    QCOMPARE(updater.state(), QStringLiteral("checking"));
    QTRY_COMPARE_WITH_TIMEOUT(updater.state(), QStringLiteral("idle"), 10000);
    QCOMPARE(finished.size(), 0);
    QCOMPARE(available.size(), 0);
    // A manual one tells why.
    updater.check(true);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QCOMPARE(finished[0][0].toString(), QStringLiteral("Още няма публикувана версия"));
    QCOMPARE(finished[0][1].toBool(), false);
    updater.install(); // no offer: ignored
    QCOMPARE(updater.state(), QStringLiteral("idle"));

    // An offer whose installer's hash differs: refused, the file gone, nothing started.
    publish("version=1.0.2\nfile=setup.exe\nsha256=" + Sha.toLatin1() + "\nnotes:\nНово", installer,
            QStringLiteral("setup.exe"));
    updater.check(true);
    QTRY_COMPARE_WITH_TIMEOUT(available.size(), 1, 10000);
    QCOMPARE(updater.state(), QStringLiteral("available"));
    QCOMPARE(updater.newVersion(), QStringLiteral("1.0.2"));
    QCOMPARE(updater.notes(), QStringLiteral("Ново"));
    QCOMPARE(finished.size(), 1);
    // The first call starts the download before returning, so the second finds the state
    // "downloading" and must not start another.
    updater.install();
    QCOMPARE(updater.state(), QStringLiteral("downloading"));
    updater.install(); // ignored while downloading
    QTRY_COMPARE_WITH_TIMEOUT(updater.state(), QStringLiteral("error"), 10000);
    QCOMPARE(updater.message(),
             QStringLiteral("Изтегленият файл е повреден и няма да бъде инсталиран. Опитайте отново по-късно."));
    const QString target = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                               .filePath(QStringLiteral("Orvexa-update/setup.exe"));
    QVERIFY(!QFile::exists(target));
    QVERIFY(launcher_.opened.isEmpty());

    // A manual check that finds nothing newer keeps the offer held.
    publish("version=1.0.1\nfile=setup.exe\nsha256=" + sha.toLatin1(), installer, QStringLiteral("setup.exe"));
    updater.check(true);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 10000);
    QCOMPARE(finished[1][0].toString(), QStringLiteral("Използвате най-новата версия (1.0.1)."));
    QCOMPARE(finished[1][1].toBool(), true);
    // The state goes to idle although the 1.0.2 offer is kept. later() brings it back to
    // "available", which shows that the offer was not lost to the newer check's result.
    QCOMPARE(updater.state(), QStringLiteral("idle"));
    updater.later();
    QCOMPARE(updater.state(), QStringLiteral("available"));

    // The verified installer starts, and the program quits.
    publish("version=1.0.3\nfile=setup.exe\nsha256=" + sha.toLatin1(), installer, QStringLiteral("setup.exe"));
    updater.check(false);
    QTRY_COMPARE_WITH_TIMEOUT(available.size(), 2, 10000);
    updater.install();
    QTRY_COMPARE_WITH_TIMEOUT(launcher_.opened.size(), 1, 10000);
    QCOMPARE(launcher_.opened[0], QUrl::fromLocalFile(target));
    QCOMPARE(updater.progressText(), QStringLiteral("Стартиране на инсталатора…"));
    QCOMPARE(updater.state(), QStringLiteral("downloading"));
    // The state stays "downloading" while the installer starts, and the quit follows on its own.
    // It is waited for, not expected at once.
    QTRY_COMPARE_WITH_TIMEOUT(quits.size(), 1, 5000);

    // "Later" during a download drops the partial file and returns to the offer.
    publish("version=1.0.4\nfile=slow-setup.exe\nsha256=" + sha.toLatin1(), installer.repeated(20000),
            QStringLiteral("slow-setup.exe"));
    updater.later();
    updater.check(false);
    QTRY_COMPARE_WITH_TIMEOUT(available.size(), 3, 10000);
    updater.install();
    const QString updates = QFileInfo(target).path();
    // Gives 0 unless there is exactly one part, so the wait that follows ends only when a part
    // holds bytes on disk. Cancelling earlier would not show that a partly written file is
    // removed.
    const auto partSize = [&updates] {
        const QStringList parts = partsIn(updates);
        return parts.size() == 1 ? QFileInfo(QDir(updates).filePath(parts.first())).size() : qint64(0);
    };
    QTRY_VERIFY_WITH_TIMEOUT(partSize() > 0, 10000);
    QVERIFY(!QFile::exists(QDir(updates).filePath(QStringLiteral("slow-setup.exe"))));
    // All that follows is checked without running the event loop: the state, the message and the
    // removal of the part have to be done when later() returns.
    updater.later();
    QCOMPARE(updater.state(), QStringLiteral("available"));
    QCOMPARE(updater.message(), QString());
    QCOMPARE(partsIn(updates), QStringList());
    QVERIFY(!QFile::exists(QDir(updates).filePath(QStringLiteral("slow-setup.exe"))));
    // Still the one launch of 1.0.3, so the dropped download started nothing.
    QCOMPARE(launcher_.opened.size(), 1);
}

void TestUpdates::progressTexts()
{
    Updater updater(nullptr);
    QSignalSpy progress(&updater, &Updater::progressChanged);
    // The service's signal is emitted directly, so no network is involved. 52428800 of 104857600
    // bytes is 50 of 100 MiB, which gives 50% and a progress of 0.5.
    emit updater.service()->progress(52428800, 104857600);
    QCOMPARE(updater.progressText(), QStringLiteral("Изтегляне: 50% (50.0 MB от 100.0 MB)"));
    QCOMPARE(updater.progress(), 0.5);
    emit updater.service()->progress(1, 3);
    QCOMPARE(updater.progressText(), QStringLiteral("Изтегляне: 33% (0.0 MB от 0.0 MB)"));
    // A total of -1 means that the length is not known. The text then has no percentage and the
    // progress falls back to 0, not to a value left from the step before.
    emit updater.service()->progress(10, -1);
    QCOMPARE(updater.progressText(), QStringLiteral("Изтегляне…"));
    QCOMPARE(updater.progress(), 0.0);
    QCOMPARE(progress.size(), 3);
}

// However many requests the test made, the system's roots were read once, and not on the interface thread.
void TestUpdates::systemRootsReadOnce()
{
    // Both rounds check against this manifest and have to end without an error message, so the
    // reads are counted after requests that really succeeded.
    publish("version=1.0.2\nfile=setup.exe\nsha256=" + Sha.toLatin1() + "\n");
    serve(QStringLiteral("ok"));
    Update::Service service(nullptr);
    QSignalSpy checked(&service, &Update::Service::checked);
    for (int i = 0; i < 2; ++i) {
        service.check(QStringLiteral("1.0.1"));
        QVERIFY(checked.wait(10000));
        QCOMPARE(checked.last()[2].toString(), QString());
    }
    // The count belongs to the whole process, not to this service. A read per request or per
    // Service object would give more than 1 here.
    QCOMPARE(ServerSsl::systemRootReads(), 1);
    QVERIFY(ServerSsl::systemRootsReadAside());
    QCOMPARE(ServerSsl::systemRoots().result(), QSslConfiguration::systemCaCertificates());
}

// Supplies main() and runs the slots of TestUpdates. The include after it is needed because the
// Q_OBJECT classes are declared in a .cpp file, and linking would fail without their generated
// code.
QTEST_MAIN(TestUpdates)
#include "tst_updates.moc"
