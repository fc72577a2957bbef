/*
 * Decides which requests go to the update server and widens the certificate authorities they
 * accept. prepare() checks the request's URL, gathers the bundled roots and passes them to
 * addRoots(), which puts the system's roots in front. Both root lists are read once and kept for
 * the rest of the run, the system's on a pool thread behind a shared future. In builds with the
 * test hook, a test server replaces the built-in address and domain.
 */
#include "ui/serverssl.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkRequest>
#include <QPromise>
#include <QSslConfiguration>
#include <QThread>
#include <QThreadPool>

#include <memory>

#ifndef TUVEL_UPDATE_DOMAIN
#error "TUVEL_UPDATE_DOMAIN names the update server's domain (set by the build)"
#endif

namespace {

#ifdef TUVEL_UPDATE_TEST_HOOK
struct TestServer {
    QUrl base;
    QList<QSslCertificate> roots;
};
TestServer &testServer()
{
    static TestServer server;
    return server;
}
#endif

// What the reads of the system's roots did, for the tests.
struct SystemRootsRead {
    // Atomic because a pool thread writes these counters while another thread may read them.
    QAtomicInt reads;
    QAtomicInt onInterfaceThread;
};
SystemRootsRead &systemRootsRead()
{
    static SystemRootsRead read;
    return read;
}

} // namespace

namespace ServerSsl {

QString updateDomain()
{
#ifdef TUVEL_UPDATE_TEST_HOOK
    // A set test base also decides the domain, so isOurServer() accepts its host without further
    // changes.
    if (!testServer().base.isEmpty())
        return testServer().base.host().toLower();
#endif
    return QStringLiteral(TUVEL_UPDATE_DOMAIN);
}

QUrl builtInBase()
{
#ifdef TUVEL_UPDATE_TEST_HOOK
    if (!testServer().base.isEmpty())
        return testServer().base;
#endif
    return QUrl(QStringLiteral("https://updates.") + updateDomain() + QStringLiteral("/updates/orvexa"));
}

bool isOurServer(const QUrl &url)
{
    // Both sides are compared in lower case. The dot put before the domain keeps out lookalikes:
    // for the domain example.com, a.example.com matches and myexample.com does not. An empty
    // domain matches nothing; without that check a URL with no host would equal it.
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    const QString domain = updateDomain();
    return url.scheme() == QLatin1String("https") && !domain.isEmpty()
           && (host == domain || host.endsWith(QLatin1Char('.') + domain));
}

QList<QSslCertificate> bundledRoots()
{
    // A function-local static is initialised once even when two threads arrive together.
    static const QList<QSslCertificate> roots = [] {
        QList<QSslCertificate> all;
        for (const char *name : {"isrg-root-x1", "isrg-root-x2", "isrg-root-yr", "isrg-root-ye"}) {
            QFile file(QStringLiteral(":/certs/%1.pem").arg(QLatin1String(name)));
            // A resource that does not open adds nothing and raises no error, so the list may hold
            // fewer roots than there are names.
            if (file.open(QIODevice::ReadOnly))
                all << QSslCertificate::fromData(file.readAll(), QSsl::Pem);
        }
        return all;
    }();
    return roots;
}

QFuture<QList<QSslCertificate>> systemRoots()
{
    static const QFuture<QList<QSslCertificate>> roots = [] {
        // A QPromise cannot be copied; the shared pointer lets the task's lambda be copied and
        // keeps the promise alive until the task has finished.
        auto promise = std::make_shared<QPromise<QList<QSslCertificate>>>();
        promise->start();
        QFuture<QList<QSslCertificate>> future = promise->future();
        QThreadPool::globalInstance()->start([promise] {
            systemRootsRead().reads.fetchAndAddRelaxed(1);
            const QCoreApplication *app = QCoreApplication::instance();
            // With no application object the interface thread is unknown, so such a read counts as
            // one made on it.
            if (!app || QThread::currentThread() == app->thread())
                systemRootsRead().onInterfaceThread.storeRelaxed(1);
            promise->addResult(QSslConfiguration::systemCaCertificates());
            promise->finish();
        });
        return future;
    }();
    return roots;
}

int systemRootReads()
{
    return systemRootsRead().reads.loadRelaxed();
}

bool systemRootsReadAside()
{
    // Also true before the first read, as the flag starts at zero; systemRootReads() tells the two
    // cases apart.
    return systemRootsRead().onInterfaceThread.loadRelaxed() == 0;
}

void addRoots(QNetworkRequest &request, const QList<QSslCertificate> &roots)
{
    QSslConfiguration config = request.sslConfiguration();
    // Setting the list replaces the former one, hence the system's roots are included again.
    // result() blocks until the pool task has delivered them.
    config.setCaCertificates(systemRoots().result() + roots);
    request.setSslConfiguration(config);
}

void prepare(QNetworkRequest &request)
{
    if (!isOurServer(request.url()))
        return;
    QList<QSslCertificate> roots = bundledRoots();
#ifdef TUVEL_UPDATE_TEST_HOOK
    roots += testServer().roots;
#endif
    addRoots(request, roots);
}

#ifdef TUVEL_UPDATE_TEST_HOOK
void setTestServer(const QUrl &base, const QList<QSslCertificate> &roots)
{
    testServer() = {base, roots};
}
#endif

} // namespace ServerSsl
