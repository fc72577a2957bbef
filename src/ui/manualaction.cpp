// DocumentActions: the user manual, rendered from its Markdown resource into an HTML page that the system opens,
// and the folder of the sample files.

#include "ui/documentactions.h"

#include "app/appcontroller.h"
#include "app/desktoplinks.h"
#include "core/wholefile.h"
#include "ui/session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextDocument>
#include <QUrl>

QString DocumentActions::manualHtml()
{
    QFile file(QStringLiteral(":/docs/rukovodstvo.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QTextDocument doc;
    doc.setMarkdown(QString::fromUtf8(file.readAll()), QTextDocument::MarkdownDialectGitHub);
    return doc.toHtml().replace(
        QStringLiteral("<head>"),
        QStringLiteral("<head><title>Orvexa: ръководство за потребителя</title><style>body { max-width: 52em; margin: "
                       "2em auto; padding: 0 1.5em; font-family: -apple-system, 'Segoe UI', sans-serif; line-height: "
                       "1.5; } table { border-collapse: collapse; } td, th { border: 1px solid #bbb; padding: 0.3em "
                       "0.7em; }</style>"));
}

bool DocumentActions::openManual()
{
    const QString html = manualHtml();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString path = QDir(folder).filePath(QStringLiteral("rukovodstvo.html"));
    // Whole or not at all: a page cut short by a full disk never opens, and an earlier one stays as it was.
    QString reason;
    if (!html.isEmpty() && QDir().mkpath(folder) && tuvel::writeWholeFile(path, html.toUtf8(), &reason))
        return tuvel::openQuietly(QUrl::fromLocalFile(path));
    if (AppController *app = formsession::controller())
        app->notifyError(QStringLiteral("Ръководството не може да бъде записано в „%1“%2.")
                             .arg(QDir::toNativeSeparators(path),
                                  reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
    return false;
}

QUrl DocumentActions::samplesFolder() const
{
    QStringList candidates{QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("samples"))};
#ifdef TUVEL_SAMPLES_DIR
    candidates << QStringLiteral(TUVEL_SAMPLES_DIR);
#endif
    for (const QString &folder : std::as_const(candidates)) {
        if (QFileInfo(folder).isDir())
            return QUrl::fromLocalFile(folder);
    }
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}
