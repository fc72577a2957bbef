// AssetActions: the label sheet of the fixed assets.

#include "ui/assetactions.h"
#include "core/datetext.h"
#include "core/plural.h"
#include "ui/documentactions_p.h"

#include "app/appcontroller.h"
#include "core/wholefile.h"
#include "ui/session.h"
#include "views/assetlabels.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace tuvel;

// The checks run from the outside in: an open company, then the right to export, then the target
// path. Nothing is written until all have passed.
bool AssetActions::assetLabels(const QUrl &file)
{
    AppController *app = formsession::controller();
    const Database *db = docactions::openDatabase();
    if (!app || !db)
        return false;
    if (docactions::refuseExport(*app, *db, QStringLiteral("assetLabels")))
        return false;
    const QString path = docactions::pathOf(file);
    if (const QString refusal = targetRefusal(path); !refusal.isEmpty()) {
        app->notifyError(refusal);
        return false;
    }
    QString error;
    // The count and the error are judged apart: an error is shown even when labels were written,
    // and the result depends on the count alone.
    const int written = views::writeAssetLabels(*db, docactions::actingUser(), path, &error);
    if (!error.isEmpty())
        app->notifyError(error);
    if (written == 0)
        return false;
    // The path goes in last, so a "%1" within a file name is not taken for a placeholder.
    app->notify(QStringLiteral("Записани са етикети за %1: %2")
                    .arg(countOf(written, QStringLiteral("актив"), QStringLiteral("актива")))
                    .arg(QDir::toNativeSeparators(path)));
    return true;
}

// Only puts the name together; no file or folder is created.
QUrl AssetActions::suggestedAssetLabelsUrl() const
{
    const QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    return QUrl::fromLocalFile(documents.filePath(
        QStringLiteral("Етикети на активите %1.pdf").arg(dateText(QDate::currentDate()))));
}
