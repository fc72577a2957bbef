#include "ui/documentactions.h"
#include "ui/documentactions_p.h"

#include "app/appcontroller.h"
#include "core/plural.h"
#include "core/tempfiles.h"
#include "views/letters.h"

#include <QDesktopServices>
#include <QDir>

using namespace tuvel;

bool DocumentActions::partnerLetters(const QString &which)
{
    AppController *app = AppController::instance();
    const Database *db = docactions::openDatabase();
    if (!app || !db)
        return false;
    const bool reminders = which == QLatin1String("reminders");
    // A file of its own in the program's private folder: a second batch never overwrites the first.
    const QString path = privateTempFile(reminders ? QStringLiteral("Напомняне за плащане.pdf")
                                                   : QStringLiteral("Потвърждение на салда.pdf"));
    if (path.isEmpty()) {
        app->notifyError(QStringLiteral("Писмата не могат да бъдат подготвени: няма временна папка."));
        return false;
    }
    // Reminders as of today; confirmations as of the last day of the working month.
    const int written = reminders ? views::writePaymentReminders(*db, QDate::currentDate(), path)
                                  : views::writeBalanceConfirmations(*db, app->periodEnd(), path);
    if (written == 0) {
        app->notifyNotice(reminders ? QStringLiteral("Няма просрочени фактури от клиенти.")
                                    : QStringLiteral("Няма клиенти със салдо към края на периода."));
        return false;
    }
    if (written < 0) {
        app->notifyError(QStringLiteral("Писмата не могат да бъдат подготвени."));
        return false;
    }
    // The file is named in every case: where no viewer opens it, the user still finds it.
    const QString where = QDir::toNativeSeparators(path);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        app->notifyError(QStringLiteral("%1 %2, но няма програма, която да отвори файла: %3")
                             .arg(nounFor(written, QStringLiteral("Подготвено е"), QStringLiteral("Подготвени са")),
                                  countOf(written, QStringLiteral("писмо"), QStringLiteral("писма")), where));
        return false;
    }
    app->notify(QStringLiteral("%1 %2 за печат или изпращане: %3")
                    .arg(nounFor(written, QStringLiteral("Подготвено е"), QStringLiteral("Подготвени са")),
                         countOf(written, QStringLiteral("писмо"), QStringLiteral("писма")), where));
    return true;
}
