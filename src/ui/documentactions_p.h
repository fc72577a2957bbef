#pragma once

// What the source files of DocumentActions share: the open company, the acting user and the chosen paths.

#include <QString>
#include <QUrl>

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

// Writes the files of one kind of declaration into a folder; true when all were written. Shows its own notices.
using DeclarationWriter = bool (*)(AppController &app, const Database &db, const QString &argument,
                                   const QString &folder);

} // namespace tuvel::docactions
