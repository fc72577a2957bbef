#pragma once

// Why a connection to a server failed, in Bulgarian, for the mail and the online clients: the socket's failure and,
// for a certificate the program does not trust, its subject and why.

#include <QAbstractSocket>
#include <QList>
#include <QSslError>
#include <QString>

namespace tuvel::net {

// "сертификатът „SUBJECT“ не е доверен: WHY[; WHY]"; empty without errors.
QString certificateRefusal(const QList<QSslError> &errors);
// A failure of the socket as a lower-case clause; the certificate's refusal when the handshake found errors.
QString socketFailure(QAbstractSocket::SocketError error, const QList<QSslError> &sslErrors = {});

} // namespace tuvel::net
