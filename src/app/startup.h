#pragma once

// Start-up steps of the program that the tests can run without a window.

#include "app/appcontroller.h"

#include <QString>

class QQuickWindow;
class QCoreApplication;
class QThread;

namespace tuvel {

// The demo company's file name inside the companies folder.
inline const QString DemoCompanyFile = QStringLiteral("vuruzur-trade-demo.orx");

// Opens the company of the last run from the companies folder; on a first start, or when that one cannot be
// opened, the demo company (created when its file is missing or empty). Runs on any thread and hands the
// connection to `receiver`, the thread of the controller that adopts it.
OpenedCompany openStartCompanyFile(const QString &companiesFolder, QThread *receiver);

// The same on the controller's thread, adopted by it. False when no company could be opened.
bool openStartCompany(AppController &controller);

// For measuring the start: prints "first frame" when the window has shown its first frame, "journal shown" at the
// first frame that has the journal's list, then, after a second and a half of idling, "idle memory <kB>" with the
// process's resident memory, and quits.
void reportFirstFrame(QQuickWindow *window);

// Installs Qt's own Bulgarian texts (the file dialogs, the standard buttons) from Qt's translations folder;
// the number of catalogues found. Texts of the file dialog that Qt lacks come from the program itself.
int installQtTranslations(QCoreApplication &app);

} // namespace tuvel
