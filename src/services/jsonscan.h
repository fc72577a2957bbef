#pragma once

// JSON text read piece by piece: checked whole in one pass without building its tree, then walked member by
// member and element by element, each piece parsed by Qt on its own. A large file's tree is never held whole.

#include <QByteArrayView>
#include <QJsonValue>
#include <QString>

#include <functional>

namespace tuvel::jsonscan {

// What makes bytes no JSON text within the limits: not UTF-8, against the grammar, a string with a character
// RFC 8259 does not let it hold (a raw control character, an escape of none, a surrogate not in a pair), nested
// too deep, a text too long.
enum class Problem { None, Encoding, Syntax, Character, Depth, Text };

struct Check {
    Problem problem = Problem::None;
    qsizetype at = 0; // the byte where the problem is found
};

// Checks that the bytes are UTF-8 and one JSON value (RFC 8259, blanks around it; a number may begin or end with
// its decimal point, as Qt reads it) nesting at most `maxDepth` arrays and objects, no string of which holds more
// than `maxText` characters (an escape is one, a pair of escaped surrogates too).
Check check(QByteArrayView bytes, int maxDepth, qsizetype maxText);

// The line and the column (from 1, in bytes) of a byte of the text, as a refusal names them.
QString placeOf(QByteArrayView bytes, qsizetype at);

// The members of an object of checked text, in their order: the key as its text reads, the value's bytes.
void members(QByteArrayView object, const std::function<void(const QString &key, QByteArrayView value)> &each);

// The elements of an array of checked text, one after another; anything but an array has none.
class Elements {
public:
    explicit Elements(QByteArrayView array);
    // The next element's bytes: false after the last.
    bool next(QByteArrayView *element);
    // How many elements the array has, counted in a walk of its own.
    qsizetype count() const;

private:
    QByteArrayView bytes_;
    qsizetype at_ = 0;
};

// One value of checked text as Qt reads it; *ok (when given) is false when Qt cannot read it after all.
QJsonValue parse(QByteArrayView value, bool *ok = nullptr);

} // namespace tuvel::jsonscan
