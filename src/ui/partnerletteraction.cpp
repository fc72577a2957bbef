#include "ui/documentactions.h"
#include "ui/documentactions_p.h"

#include "app/appcontroller.h"
#include "views/letters.h"

#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>

using namespace tuvel;

bool DocumentActions::partnerLetters(const QString &which)
{
    AppController *app = AppController::instance();
    const Database *db = docactions::openDatabase();
    if (!app || !db)
        return false;
    const bool reminders = which == QLatin1String("reminders");
    const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                             .filePath(reminders ? QStringLiteral("Напомняне за плащане.pdf")
                                                 : QStringLiteral("Потвърждение на салда.pdf"));
    // Reminders as of today; confirmations as of the last day of the working month.
    const int written = reminders ? views::writePaymentReminders(*db, QDate::currentDate(), path)
                                  : views::writeBalanceConfirmations(*db, app->periodEnd(), path);
    if (written == 0) {
        app->notifyNotice(reminders ? QStringLiteral("Няма просрочени фактури от клиенти.")
                                    : QStringLiteral("Няма клиенти със салдо към края на периода."));
        return false;
    }
    if (written < 0 || !QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        app->notifyError(QStringLiteral("Писмата не могат да бъдат подготвени."));
        return false;
    }
    app->notify(QStringLiteral("Подготвени са %1 писма за печат или изпращане.").arg(written));
    return true;
}
