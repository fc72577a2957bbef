#pragma once

// Why a connection to a server failed, in Bulgarian, for the mail and the online clients: the socket's or the
// request's failure and, for a certificate the program does not trust, its subject and why.

#include <QAbstractSocket>
#include <QList>
#include <QNetworkReply>
#include <QSslError>
#include <QString>

namespace tuvel::net {

// "сертификатът „SUBJECT“ не е доверен: WHY[; WHY]"; empty without errors.
QString certificateRefusal(const QList<QSslError> &errors);
// A failure of the socket as a lower-case clause; the certificate's refusal when the handshake found errors.
QString socketFailure(QAbstractSocket::SocketError error, const QList<QSslError> &sslErrors = {});
// A failure of a network request as a lower-case clause, in the words of `socketFailure` where both mean the same;
// the server's HTTP status (0: none) when the failure is no other.
QString requestFailure(QNetworkReply::NetworkError error, int httpStatus);

} // namespace tuvel::net
