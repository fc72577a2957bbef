// DocumentActions: the payslips and the salary-transfer file of the working month.

#include "ui/documentactions.h"
#include "ui/documentactions_p.h"

#include "app/appcontroller.h"
#include "core/access.h"
#include "services/payroll.h"
#include "views/letters.h"

#include <QDir>

using namespace tuvel;

bool DocumentActions::payslips(const QUrl &file)
{
    AppController *app = AppController::instance();
    const Database *db = docactions::openDatabase();
    if (!app || !db)
        return false;
    const QString refusal = access::denied(*db, docactions::actingUser(), QStringLiteral("hr.view"));
    if (!refusal.isEmpty()) {
        app->notifyError(refusal);
        return false;
    }
    const QString path = docactions::pathOf(file);
    const QDate month = app->periodStart();
    try {
        const int written = views::writePayslips(*db, month.year(), month.month(), path, 0);
        if (written == 0) {
            app->notifyNotice(QStringLiteral("Няма служители във ведомостта за месеца."));
            return false;
        }
        if (written < 0) {
            app->notifyError(QStringLiteral("Файлът „%1“ не може да бъде записан.").arg(QDir::toNativeSeparators(path)));
            return false;
        }
        app->notify(QStringLiteral("Записани са %1 фиша: %2").arg(written).arg(QDir::toNativeSeparators(path)));
        return true;
    } catch (const DbError &e) {
        app->notifyError(e.message);
        return false;
    }
}

bool DocumentActions::salaryFile(const QUrl &file)
{
    AppController *app = AppController::instance();
    const Database *db = docactions::openDatabase();
    if (!app || !db)
        return false;
    const QString path = docactions::pathOf(file);
    const QDate month = app->periodStart();
    const OpResult r = PayrollService{*db, docactions::actingUser()}.salaryFile(month.year(), month.month(), path);
    if (!r.ok()) {
        app->notifyError(r.error);
        return false;
    }
    app->notify(QStringLiteral("Записани са %1 превода за заплати: %2").arg(r.id).arg(QDir::toNativeSeparators(path)));
    return true;
}
