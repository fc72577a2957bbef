#pragma once

// What the source files of DocumentActions share: the open company, the acting user and the chosen paths.

#include <QObject>
#include <QString>
#include <QThread>
#include <QUrl>

#include <memory>
#include <optional>

class AppController;

namespace tuvel {
class Database;
}

namespace tuvel::docactions {

// The open company's database; null without a controller or an open company.
const Database *openDatabase();
// The acting user's name as the controller holds it.
QString actingUser();
// A chosen file or folder: the local path of a file URL, else the URL's text.
QString pathOf(const QUrl &url);

// The right a command that lets something out needs, by the key it names it with: "nap", "saft:2026-3",
// "cert:2026", "storno:<document id>", "table:<view key>" (a view written into a file or printed), ... (what comes
// after the first colon is the command's own). Empty when it needs none; nullopt for a key that names no such
// command. The one table both the question before a dialog and the export ask.
std::optional<QString> commandRight(const Database &db, const QString &user, const QString &what);
// Empty when the acting user may run the export, else the refusal (journalled).
QString exportRefusal(const Database &db, const QString &user, const QString &what);
// True, after the refusal was told in a toast, when the acting user may not run the export.
bool refuseExport(AppController &app, const Database &db, const QString &what);

// A work beside the window, held by the controller so that the program's end waits for its thread.
class BesideJob : public QObject {
public:
    using QObject::QObject;
    ~BesideJob() override
    {
        if (thread)
            thread->wait();
    }
    std::unique_ptr<QThread> thread;
    // What it does, as its line in the status bar says.
    QString line;
};
// The controller's job of that name, made at its first use.
BesideJob *besideJob(AppController &app, const QString &name);

// Writes the files of one kind of declaration into a folder; true when all were written. Shows its own notices.
using DeclarationWriter = bool (*)(AppController &app, const Database &db, const QString &argument,
                                   const QString &folder);

} // namespace tuvel::docactions
