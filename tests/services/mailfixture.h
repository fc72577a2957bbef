#pragma once

// Mail servers for the tests, all on 127.0.0.1: a real SMTP server (Python's aiosmtpd, with STARTTLS, TLS from
// the start and sign-in as asked) with a reader of what it received, and a scripted server whose every answer the
// test chooses.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace tuvel::test {

inline QString smtpScript()
{
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/services/smtpserver.py");
}

// A test root and a certificate for localhost and 127.0.0.1 signed by it; the root is trusted by this process only.
struct TestCertificates {
    QTemporaryDir dir;
    QString cert;
    QString key;
    bool made = false;

    explicit TestCertificates(bool trusted = true)
    {
        const auto run = [&](const QStringList &args) {
            QProcess p;
            p.setWorkingDirectory(dir.path());
            p.start(QStringLiteral("openssl"), args);
            return p.waitForFinished(60000) && p.exitCode() == 0;
        };
        QFile ext(dir.filePath(QStringLiteral("ext.cnf")));
        made = ext.open(QIODevice::WriteOnly) && ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n") > 0;
        ext.close();
        made = made &&
               run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
                    "-subj", "/CN=Test Root", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                    "keyUsage=critical,keyCertSign"}) &&
               run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj",
                    "/CN=localhost"}) &&
               run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                    "server.pem", "-days", "2", "-extfile", "ext.cnf"});
        cert = dir.filePath(QStringLiteral("server.pem"));
        key = dir.filePath(QStringLiteral("server.key"));
        if (made && trusted) {
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.addCaCertificates(QSslCertificate::fromPath(dir.filePath(QStringLiteral("ca.pem"))));
            QSslConfiguration::setDefaultConfiguration(config);
        }
    }
};

// aiosmtpd on a free port, keeping what it accepts in a folder.
struct SmtpServer {
    QTemporaryDir dir;
    QProcess process;
    quint16 port = 0;

    // `options`: "--starttls CERT KEY", "--ssl CERT KEY", "--login USER PASSWORD", "--only LOGIN", "--refuse ADDRESS",
    // "--unlisted-auth" (no AUTH in the EHLO reply; without "--login" AUTH is refused as not enabled).
    explicit SmtpServer(const QStringList &options = {})
    {
        process.start(QStringLiteral("/usr/bin/python3"),
                      QStringList{smtpScript(), QStringLiteral("serve"), dir.path()} + options);
        if (!process.waitForStarted(30000))
            return;
        while (!process.canReadLine() && process.waitForReadyRead(30000)) {
        }
        const QByteArray line = process.readLine().trimmed();
        if (line.startsWith("PORT "))
            port = quint16(line.mid(5).toUInt());
    }
    ~SmtpServer()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(10000))
            process.kill();
        process.waitForFinished(10000);
    }

    int received() const { return QDir(dir.path()).entryList({QStringLiteral("*.eml")}).size(); }
    // What Python's email package reads in message n (from 1), with the envelope under "envelope"; the
    // attachments are written into `folder` as 1, 2, ... when it is given.
    QJsonObject message(int n, const QString &folder = {}) const
    {
        QProcess reader;
        QStringList args{smtpScript(), QStringLiteral("read"), dir.filePath(QStringLiteral("%1.eml").arg(n))};
        if (!folder.isEmpty())
            args << folder;
        reader.start(QStringLiteral("/usr/bin/python3"), args);
        if (!reader.waitForFinished(30000))
            return {};
        QJsonObject read = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
        QFile envelope(dir.filePath(QStringLiteral("%1.json").arg(n)));
        if (envelope.open(QIODevice::ReadOnly))
            read.insert(QStringLiteral("envelope"), QJsonDocument::fromJson(envelope.readAll()).object());
        return read;
    }
};

// One connection answered from a script: the greeting, then for each command line the reply of the first entry
// whose prefix it begins with ("" matches every line); a reply of "-" is never sent. After "DATA" answered with
// 354 the message is read up to its "." line, which is then answered like a command.
struct ScriptedServer {
    QByteArray greeting = "220 scripted ESMTP\r\n";
    // While held, the greeting waits until `release`.
    bool held = false;
    std::condition_variable released;
    QList<QPair<QByteArray, QByteArray>> replies;
    // A command line that begins with `first` is answered with `second` again and again until the client goes.
    QPair<QByteArray, QByteArray> endless;
    quint16 port = 0;
    QList<QByteArray> lines; // every line received, the message's included
    std::mutex mutex;
    std::thread thread;

    // A server that accepts one message without signing in, and waits with its greeting until `release`.
    void acceptHeld()
    {
        hold();
        replies = {{"EHLO", "250 scripted\r\n"}, {"MAIL FROM", "250 ok\r\n"}, {"RCPT TO", "250 ok\r\n"},
                   {"DATA", "354 go\r\n"},     {".", "250 queued\r\n"},  {"QUIT", "221 bye\r\n"}};
        start();
    }

    void hold()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        held = true;
    }
    void release()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            held = false;
        }
        released.notify_all();
    }

    void start()
    {
        std::promise<quint16> listening;
        std::future<quint16> bound = listening.get_future();
        thread = std::thread([this, &listening] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            listening.set_value(server.serverPort());
            if (!server.waitForNewConnection(30000))
                return;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            {
                std::unique_lock<std::mutex> lock(mutex);
                released.wait(lock, [this] { return !held; });
            }
            if (!greeting.isEmpty()) {
                socket->write(greeting);
                socket->waitForBytesWritten(5000);
            }
            bool inData = false;
            for (;;) {
                while (!socket->canReadLine()) {
                    if (!socket->waitForReadyRead(30000))
                        return;
                }
                const QByteArray line = socket->readLine().chopped(2);
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    lines << line;
                }
                if (inData && line != ".")
                    continue;
                inData = false;
                if (!endless.first.isEmpty() && line.startsWith(endless.first)) {
                    const QByteArray batch = endless.second.repeated(qMax(qsizetype(1), 65536 / endless.second.size()));
                    while (socket->write(batch) == batch.size() && socket->waitForBytesWritten(5000)) {
                    }
                    return;
                }
                QByteArray reply = "500 unknown\r\n";
                for (const auto &[prefix, answer] : replies) {
                    if (line.startsWith(prefix)) {
                        reply = answer;
                        break;
                    }
                }
                if (reply == "-")
                    continue;
                socket->write(reply);
                socket->waitForBytesWritten(5000);
                if (line == "DATA" && reply.startsWith("354"))
                    inData = true;
                if (line == "QUIT")
                    return;
            }
        });
        port = bound.get();
    }
    ~ScriptedServer()
    {
        release();
        if (thread.joinable())
            thread.join();
    }
    QList<QByteArray> received()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
};

} // namespace tuvel::test
