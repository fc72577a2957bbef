#pragma once

// The longest texts the program stores from a form or a file, and the refusal of a longer one.

#include <QString>
#include <QStringView>

#include <initializer_list>

namespace tuvel {

namespace textbound {
// A code, an identifier or a document's number.
inline constexpr qsizetype Code = 50;
// A town, a role, a unit's or a person's title, a phone: a few words.
inline constexpr qsizetype Short = 100;
// A name (a company's in the register fits), an address, an e-mail address.
inline constexpr qsizetype Name = 255;
// A basis, a note, a description, conditions: a paragraph.
inline constexpr qsizetype Text = 2'000;
} // namespace textbound

// A text and what it may hold: `field` names it as the subject of the refusal ("Наименованието").
struct BoundedText {
    QString field;
    QStringView text;
    qsizetype bound = textbound::Name;
};

// Empty when the text has at most `bound` characters (a pair of surrogates counts as one), else the refusal
// naming the field, the bound and the length: "Наименованието е до 255 знака, а тук са 300.".
QString textBoundRefusal(const QString &field, QStringView text, qsizetype bound);
// The refusal of the first text past its bound, or empty.
QString textBoundRefusal(std::initializer_list<BoundedText> texts);

} // namespace tuvel
