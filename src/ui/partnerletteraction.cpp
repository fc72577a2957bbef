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
                             .filePath(reminders ? QStringLiteral("Напомняния за плащане.pdf")
                                                 : QStringLiteral("Потвърждения на салда.pdf"));
    const QDate today = QDate::currentDate();
    const int written = reminders ? views::writePaymentReminders(*db, today, path)
                                  : views::writeBalanceConfirmations(*db, today, path);
    if (written == 0) {
        app->notifyNotice(reminders ? QStringLiteral("Няма клиенти с просрочени неплатени документи.")
                                    : QStringLiteral("Няма контрагенти със салдо по сметките на клиентите."));
        return false;
    }
    if (written < 0 || !QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        app->notifyError(QStringLiteral("Писмата не могат да бъдат записани."));
        return false;
    }
    app->notify(QStringLiteral("Писма до %1 контрагента: %2").arg(written).arg(QDir::toNativeSeparators(path)));
    return true;
}
