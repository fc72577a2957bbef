// PayrollActions: the payslips and the salary-transfer file of the working month.

#include "ui/payrollactions.h"
#include "ui/documentactions_p.h"

#include "app/appcontroller.h"
#include "core/plural.h"
#include "services/payroll.h"
#include "ui/session.h"
#include "views/letters.h"

#include <QDir>
#include <QStandardPaths>

using namespace tuvel;

// Returns true only when at least one payslip was written; a refusal and an empty payroll both
// give false, each with its own message to the user.
bool PayrollActions::payslips(const QUrl &file)
{
    AppController *app = formsession::controller();
    const Database *db = docactions::openDatabase();
    if (!app || !db)
        return false;
    const QString path = docactions::pathOf(file);
    const QDate month = app->periodStart();
    QString error;
    // The result is a count with two special cases: below zero the writing failed and `error`
    // holds the reason, and zero means the month has no employees to write for.
    const int written = views::writePayslips(*db, docactions::actingUser(), month.year(), month.month(), path, &error);
    if (written < 0) {
        app->notifyError(error);
        return false;
    }
    if (written == 0) {
        app->notifyNotice(QStringLiteral("Няма служители във ведомостта за месеца."));
        return false;
    }
    app->notify(QStringLiteral("%1 %2: %3")
                    .arg(nounFor(written, QStringLiteral("Записан е"), QStringLiteral("Записани са")),
                         countOf(written, QStringLiteral("фиш"), QStringLiteral("фиша")), QDir::toNativeSeparators(path)));
    return true;
}

// Leaves the work to `PayrollService` and turns its result into one message; the service's notes
// are shown only on success, since a failure reports its error alone.
bool PayrollActions::exportSalaryFile(const QUrl &file)
{
    AppController *app = formsession::controller();
    const Database *db = docactions::openDatabase();
    if (!app || !db)
        return false;
    const QString path = docactions::pathOf(file);
    const QDate month = app->periodStart();
    QStringList notes;
    const OpResult r =
        PayrollService{*db, docactions::actingUser()}.salaryFile(month.year(), month.month(), path, &notes);
    // On success `r.id` carries the number of transfers, not a record's key, and so picks the
    // singular or plural below.
    if (!r.ok()) {
        app->notifyError(r.error);
        return false;
    }
    // What the month's earlier files paid follows.
    notes.prepend(QStringLiteral("%1 %2 за заплати: %3")
                      .arg(nounFor(r.id, QStringLiteral("Записан е"), QStringLiteral("Записани са")),
                           countOf(r.id, QStringLiteral("превод"), QStringLiteral("превода")),
                           QDir::toNativeSeparators(path)));
    // The count and path were put in front, so they are read first and each note follows after a
    // full stop.
    app->notify(notes.join(QStringLiteral(". ")));
    return true;
}

namespace {

// The name with the working month in the given form, in the documents folder.
QUrl monthFile(const QString &name, const QString &monthFormat)
{
    // Without a controller there is no working month, and today's month stands in so that a name
    // can still be suggested.
    const AppController *app = formsession::controller();
    const QDate month = app ? app->periodStart() : QDate::currentDate();
    const QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // The month replaces `%1` in the name, so each name passed in has to contain it.
    return QUrl::fromLocalFile(documents.filePath(name.arg(month.toString(monthFormat))));
}

} // namespace

QUrl PayrollActions::suggestedPayslipsUrl() const
{
    // For March 2025 this suggests "Фишове 03-2025.pdf". The capital MM matters: in Qt's date
    // formats, lower-case mm means minutes.
    return monthFile(QStringLiteral("Фишове %1.pdf"), QStringLiteral("MM-yyyy"));
}

QUrl PayrollActions::suggestedSalaryFileUrl() const
{
    // Year first, so that the files sort by month: "заплати-2025-03.xml" comes before
    // "заплати-2025-04.xml".
    return monthFile(QStringLiteral("заплати-%1.xml"), QStringLiteral("yyyy-MM"));
}
