#pragma once

// The trust of requests to the maker's update server: besides the system's roots, the roots compiled in as
// ":/certs/*.pem". Requests to any other server are left as they are.

#include <QFuture>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

class QNetworkRequest;

namespace ServerSsl {

// The domain of the update server, fixed in the build.
QString updateDomain();
// Whether the URL is an https address on the update domain or one of its subdomains.
bool isOurServer(const QUrl &url);
// The built-in roots, read once.
QList<QSslCertificate> bundledRoots();
// The system's roots, read once per run on a thread of the global pool, which the first call starts: reading them
// takes a tenth of a second, too long for the window's thread.
QFuture<QList<QSslCertificate>> systemRoots();
// How many times this run read the system's roots, and whether every read ran off the interface thread.
int systemRootReads();
bool systemRootsReadAside();
// The request trusts the system's roots followed by `roots`; it waits for the system's roots when they are not yet
// read, which a caller on the interface thread avoids by waiting for `systemRoots()` first.
void addRoots(QNetworkRequest &request, const QList<QSslCertificate> &roots);
// Adds the built-in roots to a request for the update server; call it once the request's URL is set.
void prepare(QNetworkRequest &request);

#ifdef TUVEL_UPDATE_TEST_HOOK
// Builds with the test hook only: the update server is `base` (its host the update domain), trusted also by `roots`.
// An empty base restores the built-in server.
void setTestServer(const QUrl &base, const QList<QSslCertificate> &roots);
#endif
// The base address of the update server: https, the update domain, the path "/updates/orvexa".
QUrl builtInBase();

} // namespace ServerSsl
