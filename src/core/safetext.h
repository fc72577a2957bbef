#pragma once

// Names that come from outside (file names, names in a service's answer) made safe to store and to show: no
// character that breaks a line, moves the terminal, turns the direction of the text around it or hides in it.

#include <QChar>
#include <QString>

namespace tuvel::safetext {

// A control character (C0, DEL, C1), a line or paragraph separator, a format character (zero-width spaces and
// joiners, the byte order mark, bidirectional marks, embeddings, overrides and isolates, tags, the soft hyphen), a
// blank filler that shows as nothing (the Hangul fillers, the combining grapheme joiner), or half of a surrogate
// pair standing alone.
bool isHidden(char32_t c);

// The text with each such character replaced by `replacement`; *replaced (when given) gets their number.
QString replaceHidden(const QString &text, QChar replacement, int *replaced = nullptr);

// The name as one file name of the common file systems: each folder separator, character Windows refuses in a name
// and control character becomes "-".
QString fileName(QString name);

} // namespace tuvel::safetext
