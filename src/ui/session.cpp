/*
 * Gives forms and actions one way to the application controller. Each function looks the
 * controller up anew and keeps nothing, so it also works when there is none: queries then return a
 * fallback and notifications do nothing.
 */
#include "ui/session.h"

#include "app/appcontroller.h"
#include "core/database.h"

namespace formsession {

AppController *controller()
{
    return AppController::instance();
}

QDate periodStart()
{
    const AppController *app = controller();
    return app ? app->periodStart() : QDate();
}

QDate workingDate()
{
    const AppController *app = controller();
    // Without a controller this falls back to today, while periodStart() returns an invalid date.
    return app ? app->workingDate() : QDate::currentDate();
}

const tuvel::Database *database()
{
    const AppController *app = controller();
    return app ? app->database() : nullptr;
}

QString userName()
{
    const AppController *app = controller();
    return app ? app->userName() : QString();
}

void notifyError(const QString &text)
{
    if (AppController *app = controller())
        app->notifyError(text);
}

void rememberUndo(const QString &kind, qint64 documentId, const QString &reference)
{
    if (AppController *app = controller())
        app->rememberUndo(kind, documentId, reference);
}

void documentsModified()
{
    if (AppController *app = controller())
        app->documentsModified();
}

// Runs the check and returns its text, where callers take an empty one as permission. A database
// error comes back as its message, so a check that could not be made refuses as well.
QString refusal(const std::function<QString()> &ask)
{
    try {
        return ask();
    } catch (const tuvel::DbError &e) {
        return e.message;
    }
}

} // namespace formsession
