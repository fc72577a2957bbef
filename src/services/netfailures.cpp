/*
 * Turns certificate, socket and HTTP request errors into lower-case Bulgarian clauses for a larger
 * message. Request errors with a socket counterpart are handed to socketFailure, so both kinds of
 * client show the same words. socketFailure in turn gives way to certificateRefusal whenever it
 * receives SSL errors. That function asks for a clause about each error and joins the distinct
 * ones behind the certificate's name. No state is kept between calls; codes without wording of
 * their own are shown by number.
 */
#include "netfailures.h"

#include "core/datetext.h"

#include <QSslCertificate>
#include <QStringList>

namespace tuvel::net {

namespace {

// An attribute can occur several times in a certificate, which is why Qt returns a list; the first
// value is used. A missing attribute gives a null string, on which displayName relies to fall back
// to the organisation.
QString nameOf(const QSslCertificate &certificate, QSslCertificate::SubjectInfo part, bool issuer)
{
    const QStringList names = issuer ? certificate.issuerInfo(part) : certificate.subjectInfo(part);
    return names.isEmpty() ? QString() : names.first();
}

// The common name of the subject (or issuer), else its organisation.
QString displayName(const QSslCertificate &certificate, bool issuer = false)
{
    const QString common = nameOf(certificate, QSslCertificate::CommonName, issuer);
    return common.isEmpty() ? nameOf(certificate, QSslCertificate::Organization, issuer) : common;
}

// The date is taken after conversion to local time, so it can differ from the one in the
// certificate: an expiry at 22:30 UTC on 31 March reads as 1 April on a computer at UTC+3.
QString day(const QDateTime &moment)
{
    return dateText(moment.toLocalTime().date());
}

// Each clause continues the sentence begun in certificateRefusal, so it starts in lower case and
// has no full stop. Codes that mean the same to the user share one text, which also lets the
// caller merge them.
QString reason(const QSslError &error)
{
    const QSslCertificate c = error.certificate();
    switch (error.error()) {
    case QSslError::SelfSignedCertificate:
        return QStringLiteral("самоподписан е и не е издаден от удостоверител, на когото този компютър вярва");
    case QSslError::SelfSignedCertificateInChain:
        return QStringLiteral("веригата му стига до самоподписан удостоверител, на когото този компютър не вярва");
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate: {
        // These errors concern the issuer, so the issuer's name is shown rather than the
        // subject's. A certificate that names no issuer gets the wording without the quotes.
        const QString issuer = displayName(c, true);
        return issuer.isEmpty()
                   ? QStringLiteral("издателят му не е сред удостоверителите, на които този компютър вярва")
                   : QStringLiteral("издателят му („%1“) не е сред удостоверителите, на които този компютър вярва")
                         .arg(issuer);
    }
    case QSslError::CertificateExpired:
        return QStringLiteral("срокът му изтече на %1").arg(day(c.expiryDate()));
    case QSslError::CertificateNotYetValid:
        return QStringLiteral("валиден е едва от %1").arg(day(c.effectiveDate()));
    case QSslError::HostNameMismatch:
        return QStringLiteral("издаден е за друго име на сървър");
    case QSslError::CertificateRevoked:
    case QSslError::CertificateBlacklisted:
        return QStringLiteral("отменен е от издателя си");
    case QSslError::CertificateSignatureFailed:
    case QSslError::UnableToDecryptCertificateSignature:
    case QSslError::UnableToDecodeIssuerPublicKey:
        return QStringLiteral("подписът му не може да бъде проверен");
    case QSslError::InvalidNotBeforeField:
    case QSslError::InvalidNotAfterField:
        return QStringLiteral("сроковете в него са неверни");
    case QSslError::InvalidCaCertificate:
    case QSslError::InvalidPurpose:
    case QSslError::CertificateUntrusted:
    case QSslError::CertificateRejected:
        return QStringLiteral("не е доверен за тази употреба");
    case QSslError::NoPeerCertificate:
        return QStringLiteral("сървърът не показа сертификат");
    case QSslError::PathLengthExceeded:
        return QStringLiteral("веригата от удостоверители е по-дълга от позволеното");
    default:
        // The number is the only thing that tells the remaining codes apart in a message, so it
        // has to stay in the text.
        return QStringLiteral("не мина проверката (грешка %1)").arg(int(error.error()));
    }
}

} // namespace

// With a self-signed error and a host name mismatch on a certificate named Alpha, the result is
// the quoted name Alpha, "не е доверен:", and then the two clauses separated by a semicolon, in
// the order of the errors.
QString certificateRefusal(const QList<QSslError> &errors)
{
    if (errors.isEmpty())
        return {};
    QString subject;
    QStringList reasons;
    for (const QSslError &e : errors) {
        // An error may carry no certificate, or one without a usable name, so the search goes on
        // until some error supplies a name. Once found, the name is kept even if later errors
        // concern another certificate of the chain.
        if (subject.isEmpty() && !e.certificate().isNull())
            subject = displayName(e.certificate());
        const QString why = reason(e);
        // Duplicates are recognised by text, not by code: CertificateUntrusted and
        // CertificateRejected together yield one clause.
        if (!reasons.contains(why))
            reasons << why;
    }
    const QString whose = subject.isEmpty() ? QStringLiteral("сертификатът на сървъра")
                                            : QStringLiteral("сертификатът „%1“").arg(subject);
    // Both values go into a single arg call, which replaces the markers in one pass. With chained
    // calls, a "%2" inside a certificate's name would be taken for a marker.
    return QStringLiteral("%1 не е доверен: %2").arg(whose, reasons.join(QStringLiteral("; ")));
}

// SSL errors take precedence over the socket code, because they say what is wrong with the
// certificate while the code only says that the handshake failed.
QString socketFailure(QAbstractSocket::SocketError error, const QList<QSslError> &sslErrors)
{
    if (!sslErrors.isEmpty())
        return certificateRefusal(sslErrors);
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("сървърът отказа връзката");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("сървърът прекъсна връзката");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("няма сървър с това име");
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("системата не разреши връзката");
    case QAbstractSocket::SocketResourceError:
        return QStringLiteral("системата няма ресурси за още една връзка");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("няма отговор в срок");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("мрежата не е достъпна");
    // The proxy codes share one text, so requestFailure can pass any one of them to stand for its
    // own proxy errors.
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QStringLiteral("връзката през проксито не се осъществи");
    case QAbstractSocket::SslHandshakeFailedError:
        return QStringLiteral("сървърът и програмата не се договориха за защитена връзка");
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QStringLiteral("защитената връзка не може да бъде изградена на този компютър");
    default:
        return QStringLiteral("връзката не се осъществи (грешка %1)").arg(int(error));
    }
}

// The error code is tried first and the HTTP status only afterwards. ContentNotFoundError with
// status 404 matches no case and is reported as code 404; an unlisted error with status 0 is
// reported by its own number.
QString requestFailure(QNetworkReply::NetworkError error, int httpStatus)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return socketFailure(QAbstractSocket::ConnectionRefusedError);
    case QNetworkReply::RemoteHostClosedError:
        return socketFailure(QAbstractSocket::RemoteHostClosedError);
    case QNetworkReply::HostNotFoundError:
        return socketFailure(QAbstractSocket::HostNotFoundError);
    // Qt reports a request that exceeds its transfer timeout as cancelled, hence the shared
    // wording. A request the program aborts itself gets the same text.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return socketFailure(QAbstractSocket::SocketTimeoutError);
    // No list of SSL errors reaches this function, so the handshake gets the general wording. A
    // caller that holds the list can get the details from certificateRefusal.
    case QNetworkReply::SslHandshakeFailedError:
        return socketFailure(QAbstractSocket::SslHandshakeFailedError);
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return socketFailure(QAbstractSocket::NetworkError);
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return socketFailure(QAbstractSocket::ProxyConnectionRefusedError);
    // Handled before the status is looked at, so the user reads about the redirect and not a bare
    // 3xx code.
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("сървърът пренасочва заявката другаде");
    default:
        break;
    }
    if (httpStatus != 0)
        return QStringLiteral("сървърът отговори с код %1").arg(httpStatus);
    return QStringLiteral("връзката не се осъществи (грешка %1)").arg(int(error));
}

} // namespace tuvel::net
