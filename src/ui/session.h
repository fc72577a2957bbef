#pragma once

// The application controller as the ui layer reaches it, and the open company and the signed-in user through it.
// QML makes the ui's types itself (`QML_ELEMENT`, no arguments), so they cannot be handed the controller: this is
// the one place that reads it; a form gets it from its `Env`.

#include <QDate>
#include <QString>

#include <functional>

class AppController;

namespace tuvel {
class Database;
}

namespace formsession {

// The program's controller; null in a test that made none.
AppController *controller();
// Null without a controller or an open company.
const tuvel::Database *database();
// The first day of the current period's month; invalid without a controller.
QDate periodStart();
// The day a new document takes: the controller's `workingDate`; today without a controller.
QDate workingDate();
// Empty without a controller.
QString userName();
// An error toast; nothing without a controller.
void notifyError(const QString &text);
// Records the last document change for undo ("draft" or "posted").
void rememberUndo(const QString &kind, qint64 documentId, const QString &reference);
// Tells the program that documents changed, so the views reload.
void documentsModified();
// What `ask` answers of a step the user may be refused before it starts, or why the company could not be read.
QString refusal(const std::function<QString()> &ask);

} // namespace formsession
