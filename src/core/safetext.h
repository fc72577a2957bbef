#pragma once

// Names that come from outside (file names, names in a service's answer) made safe to store and to show: no
// character that breaks a line, moves the terminal, turns the direction of the text around it or hides in it; and
// texts made safe to hand to a spreadsheet.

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

// A field of a table for a spreadsheet: a text it would run as a formula (one beginning with "=", "+", "-", "@", a tab
// or a carriage return that is no plain number such as "-12.50") gets an apostrophe before it; any other is unchanged.
QString spreadsheetText(const QString &text);

} // namespace tuvel::safetext
