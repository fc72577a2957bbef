#include "ui/serverssl.h"

#include <QFile>
#include <QNetworkRequest>
#include <QSslConfiguration>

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

} // namespace

namespace ServerSsl {

QString updateDomain()
{
#ifdef TUVEL_UPDATE_TEST_HOOK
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
            if (file.open(QIODevice::ReadOnly))
                all << QSslCertificate::fromData(file.readAll(), QSsl::Pem);
        }
        return all;
    }();
    return roots;
}

void addRoots(QNetworkRequest &request, const QList<QSslCertificate> &roots)
{
    QSslConfiguration config = request.sslConfiguration();
    config.setCaCertificates(QSslConfiguration::systemCaCertificates() + roots);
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
