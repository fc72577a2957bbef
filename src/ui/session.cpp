#include "ui/session.h"

#include "app/appcontroller.h"

namespace formsession {

QDate periodStart()
{
    const AppController *app = AppController::instance();
    return app ? app->periodStart() : QDate();
}

QDate workingDate()
{
    const AppController *app = AppController::instance();
    return app ? app->workingDate() : QDate::currentDate();
}

const tuvel::Database *database()
{
    const AppController *app = AppController::instance();
    return app ? app->database() : nullptr;
}

QString userName()
{
    const AppController *app = AppController::instance();
    return app ? app->userName() : QString();
}

void notifyError(const QString &text)
{
    if (AppController *app = AppController::instance())
        app->notifyError(text);
}

void rememberUndo(const QString &kind, qint64 documentId, const QString &reference)
{
    if (AppController *app = AppController::instance())
        app->rememberUndo(kind, documentId, reference);
}

void documentsModified()
{
    if (AppController *app = AppController::instance())
        app->documentsModified();
}

} // namespace formsession
