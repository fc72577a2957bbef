// VatActions: the VAT files of the working month for the revenue agency and the check of the VAT ledgers.

#include "ui/vatactions.h"
#include "ui/documentactions_p.h"

#include "app/appcontroller.h"
#include "core/database.h"
#include "services/vatfiles.h"
#include "ui/session.h"

#include <QDir>

using namespace tuvel;

bool VatActions::exportNapFiles(const QUrl &folder)
{
    AppController *app = formsession::controller();
    // With no company open there is nothing to export, and the caller learns it only from the
    // result.
    if (!app || !app->database())
        return false;
    try {
        const QString path = docactions::pathOf(folder);
        const QDate period = app->periodStart();
        const NapExport out =
            writeNapFiles(VatService{*app->database(), app->userName()}, period.year(), period.month(), path);
        // A failed export tells its error alone; the lists of written, removed and kept files are
        // reported only on success.
        if (!out.ok()) {
            app->notifyError(out.error);
            return false;
        }
        // One message is built up from the outcome: the files written and their folder first, then
        // a clause for removed files, one for each kept file, and the notes last.
        QString told = QStringLiteral("Създадени %1 в %2")
                           .arg(out.written.join(QStringLiteral(", ")), QDir::toNativeSeparators(path));
        if (!out.removed.isEmpty())
            told += QStringLiteral("; по-ранният %1 е изтрит: за периода няма данни за VIES")
                        .arg(out.removed.join(QStringLiteral(", ")));
        for (const QString &name : out.kept)
            told += QStringLiteral("; %1 в папката не е от записаните тук и е оставен: проверете дали е за периода").arg(name);
        for (const QString &note : out.notes)
            told += QStringLiteral(". ") + note;
        app->notify(told);
        return true;
    } catch (const DbError &e) {
        // A database error ends here as a notification and a false result instead of passing on to
        // the QML caller.
        app->notifyError(e.message);
        return false;
    }
}

void VatActions::checkVat()
{
    AppController *app = formsession::controller();
    if (!app || !app->database())
        return;
    const QDate period = app->periodStart();
    try {
        const VatCheck check = VatService{*app->database(), app->userName()}.check(period.year(), period.month());
        // The text comes from the check in both cases; agreement only decides whether it is shown
        // as a notice or as an error.
        if (check.agrees())
            app->notify(check.message());
        else
            app->notifyError(check.message());
    } catch (const DbError &e) {
        app->notifyError(e.message);
    }
}
