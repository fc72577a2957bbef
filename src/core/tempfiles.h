#pragma once

#include <QString>

namespace tuvel {

// The folder of this run for the files the program writes only to hand them to a viewer (letters, prints):
// made once under the user's temporary folder, readable by the user alone, removed when the program ends.
// Empty when it cannot be made.
QString privateTempFolder();

// A path in that folder under `name` (without folders) that this run has not used yet: "name.pdf", then
// "name (2).pdf" and so on, so that a second batch never overwrites the first. Empty without the folder.
QString privateTempFile(const QString &name);

} // namespace tuvel
