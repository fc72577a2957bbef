#pragma once

// The open company and the signed-in user as the document-entry models reach them through the
// application controller.

#include <QDate>
#include <QString>

namespace tuvel {
class Database;
}

namespace formsession {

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

} // namespace formsession
