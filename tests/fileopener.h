#pragma once

// The system's programs, for the tests of the files the program hands them to open.

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

namespace tuvel::test {

// Takes the files the program asks the system to open while it lives, instead of any program of the machine.
class FileOpener : public QObject {
    Q_OBJECT
public:
    FileOpener() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~FileOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    FileOpener(const FileOpener &) = delete;
    FileOpener &operator=(const FileOpener &) = delete;

    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

} // namespace tuvel::test
