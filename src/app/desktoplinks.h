#pragma once

// A file or a link handed to the system's programs. Where no program takes it, Qt writes the whole link to the log:
// a message's subject and body, a document's name in a path. The caller tells the user in the window instead.

#include <QUrl>

namespace tuvel {

// QDesktopServices::openUrl with Qt's own messages of the call kept off the log; false when no program took it.
bool openQuietly(const QUrl &url);

} // namespace tuvel
