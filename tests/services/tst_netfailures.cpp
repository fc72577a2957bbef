/*
 * Checks the text net::requestFailure returns for a network error paired with an HTTP status.
 * Errors are passed in as plain codes, so no request is sent. QtTest runs the test slot once per
 * row of the data slot, and a new case needs only a new row.
 */
#include "services/netfailures.h"

#include <QTest>

using namespace tuvel;

// A request and a socket that fail alike are told alike; what only a request can meet has its own words.
class TestNetFailures : public QObject {
    Q_OBJECT

private slots:
    void requestFailure_data()
    {
        // Each row must stream exactly the column's type, hence the int() casts on the enum
        // values.
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError) << 0
                                 << QStringLiteral("сървърът отказа връзката");
        // Qt reports this error for an aborted reply, so an abort reads the same as TimeoutError
        // below.
        QTest::newRow("cancelled is a time-out") << int(QNetworkReply::OperationCanceledError) << 0
                                                 << QStringLiteral("няма отговор в срок");
        QTest::newRow("session lost") << int(QNetworkReply::NetworkSessionFailedError) << 0
                                      << QStringLiteral("мрежата не е достъпна");
        QTest::newRow("proxy") << int(QNetworkReply::ProxyAuthenticationRequiredError) << 0
                               << QStringLiteral("връзката през проксито не се осъществи");
        QTest::newRow("redirects") << int(QNetworkReply::TooManyRedirectsError) << 0
                                   << QStringLiteral("сървърът пренасочва заявката другаде");
        // The status names the failure only where the error itself does not.
        QTest::newRow("status") << int(QNetworkReply::ContentNotFoundError) << 404
                                << QStringLiteral("сървърът отговори с код 404");
        // The 504 must not show: a time-out has its own words, unlike the 404 above.
        QTest::newRow("status after a time-out") << int(QNetworkReply::TimeoutError) << 504
                                                 << QStringLiteral("няма отговор в срок");
        // With status 0 the fallback text carries Qt's own error number, here 399.
        QTest::newRow("no status") << int(QNetworkReply::ProtocolFailure) << 0
                                   << QStringLiteral("връзката не се осъществи (грешка %1)")
                                          .arg(int(QNetworkReply::ProtocolFailure));
    }

    void requestFailure()
    {
        QFETCH(int, error);
        QFETCH(int, status);
        QFETCH(QString, expected);
        QCOMPARE(net::requestFailure(QNetworkReply::NetworkError(error), status), expected);
    }
};

QTEST_GUILESS_MAIN(TestNetFailures)
#include "tst_netfailures.moc"
