// DocumentActions: the label sheet of the fixed assets.

#include "ui/documentactions.h"
#include "ui/documentactions_p.h"

#include "app/appcontroller.h"
#include "views/assetlabels.h"

#include <QDir>

using namespace tuvel;

// Returns false without a message when there is no controller or no open company.
bool DocumentActions::assetLabels(const QUrl &file)
{
    AppController *app = AppController::instance();
    const Database *db = docactions::openDatabase();
    if (!app || !db)
        return false;
    const QString path = docactions::pathOf(file);
    QString error;
    // Success is judged by the count, not by the error text: with labels written and an error set,
    // both messages appear and the result is true.
    const int written = views::writeAssetLabels(*db, docactions::actingUser(), path, &error);
    if (!error.isEmpty())
        app->notifyError(error);
    if (written == 0)
        return false;
    app->notify(QStringLiteral("Записани са етикети за %1 актива: %2").arg(written).arg(QDir::toNativeSeparators(path)));
    return true;
}
