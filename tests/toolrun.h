#pragma once

// The outside tools the tests read written files with (poppler's pdftotext, pdffonts, pdfinfo, pdftoppm; zbarimg).

#include <QProcess>
#include <QString>
#include <QStringList>

namespace tuvel::test {

// What `program` prints; empty when it does not end within a minute.
inline QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF as a reader takes it out.
inline QString pdfText(const QString &path)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
}

} // namespace tuvel::test
