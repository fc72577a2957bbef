#pragma once

// Names that come from outside (file names, names in a service's answer) made safe to store and to show: no
// character that breaks a line, moves the terminal or turns the direction of the text around it.

#include <QChar>
#include <QString>

namespace tuvel::safetext {

// A control character (C0, DEL, C1), a line or paragraph separator, or a bidirectional mark, embedding,
// override or isolate.
bool isHidden(char32_t c);

// The text with each such character replaced by `replacement`; *replaced (when given) gets their number.
QString replaceHidden(const QString &text, QChar replacement, int *replaced = nullptr);

} // namespace tuvel::safetext
