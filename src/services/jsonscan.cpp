#include "jsonscan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace tuvel::jsonscan {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHex(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}

// The grammar of RFC 8259 walked once, nesting by recursion up to the limit; Qt's parser, which reads the pieces
// afterwards, takes more: a control character, any escaped ASCII character and a lone surrogate in a string, which
// are refused here. Like Qt, a number may begin or end with its decimal point.
class Checker {
public:
    Checker(QByteArrayView bytes, int maxDepth, qsizetype maxText)
        : b_(bytes)
        , n_(bytes.size())
        , maxDepth_(maxDepth)
        , maxText_(maxText)
    {
    }

    Check run()
    {
        blanks();
        if (value(0)) {
            blanks();
            if (at_ < n_)
                failAt(Problem::Syntax, at_);
        }
        return result_;
    }

private:
    bool failAt(Problem problem, qsizetype at)
    {
        result_ = Check{problem, at};
        return false;
    }
    bool syntax() { return failAt(Problem::Syntax, at_); }
    bool is(char c) const { return at_ < n_ && b_[at_] == c; }
    void blanks()
    {
        while (at_ < n_ && isBlank(b_[at_]))
            ++at_;
    }

    bool value(int depth)
    {
        if (at_ >= n_)
            return syntax();
        switch (b_[at_]) {
        case '{':
            return container(depth + 1, '}', true);
        case '[':
            return container(depth + 1, ']', false);
        case '"':
            return string();
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            return number();
        }
    }

    // An object's members or an array's elements up to the closing bracket.
    bool container(int depth, char close, bool object)
    {
        if (depth > maxDepth_)
            return failAt(Problem::Depth, at_);
        ++at_;
        blanks();
        if (is(close)) {
            ++at_;
            return true;
        }
        for (;;) {
            if (object) {
                if (!is('"') || !string())
                    return result_.problem == Problem::None ? syntax() : false;
                blanks();
                if (!is(':'))
                    return syntax();
                ++at_;
                blanks();
            }
            if (!value(depth))
                return false;
            blanks();
            if (is(',')) {
                ++at_;
                blanks();
                continue;
            }
            if (is(close)) {
                ++at_;
                return true;
            }
            return syntax();
        }
    }

    bool string()
    {
        const qsizetype start = at_++;
        qsizetype characters = 0;
        while (at_ < n_) {
            const auto c = static_cast<unsigned char>(b_[at_]);
            if (c == '"') {
                ++at_;
                return true;
            }
            // A character begins at every byte but a continuation of UTF-8; an escape is one.
            if ((c & 0xC0) != 0x80 && ++characters > maxText_)
                return failAt(Problem::Text, start);
            if (c < 0x20)
                return failAt(Problem::Character, at_);
            if (c == '\\') {
                if (!escape())
                    return false;
                continue;
            }
            ++at_;
        }
        return syntax();
    }

    // The code unit of a "\u" escape whose "u" is at `at_`, at_ left on its last digit; nothing when a digit is
    // missing, at_ then on the byte that is none.
    std::optional<char16_t> unit()
    {
        char16_t value = 0;
        for (int k = 1; k <= 4; ++k) {
            if (at_ + k >= n_ || !isHex(b_[at_ + k])) {
                at_ += k;
                return std::nullopt;
            }
            value = char16_t(value * 16 + hexValue(b_[at_ + k]));
        }
        at_ += 4;
        return value;
    }

    // One escape from the backslash at at_ on: \" \\ \/ \b \f \n \r \t, or \u and four hexadecimal digits, a high
    // surrogate only with the escape of a low one after it.
    bool escape()
    {
        const qsizetype backslash = at_++;
        if (at_ >= n_)
            return syntax();
        if (b_[at_] != 'u') {
            if (!QByteArrayView("\"\\/bfnrt").contains(b_[at_]))
                return failAt(Problem::Character, backslash);
            ++at_;
            return true;
        }
        const std::optional<char16_t> first = unit();
        if (!first)
            return syntax();
        ++at_;
        if (QChar::isLowSurrogate(*first))
            return failAt(Problem::Character, backslash);
        if (!QChar::isHighSurrogate(*first))
            return true;
        if (at_ + 1 >= n_ || b_[at_] != '\\' || b_[at_ + 1] != 'u')
            return failAt(Problem::Character, backslash);
        ++at_;
        const std::optional<char16_t> second = unit();
        if (!second)
            return syntax();
        ++at_;
        return QChar::isLowSurrogate(*second) || failAt(Problem::Character, backslash);
    }

    bool literal(const char *word)
    {
        for (const char *c = word; *c; ++c, ++at_) {
            if (at_ >= n_ || b_[at_] != *c)
                return syntax();
        }
        return true;
    }

    // The digits from here on; how many.
    qsizetype digits()
    {
        const qsizetype from = at_;
        while (at_ < n_ && isDigit(b_[at_]))
            ++at_;
        return at_ - from;
    }

    // An optional minus, one zero or digits, a decimal point with or without digits after it, an exponent with
    // digits; at least one digit before the exponent.
    bool number()
    {
        const qsizetype start = at_;
        if (is('-'))
            ++at_;
        qsizetype mantissa = 0;
        if (is('0')) {
            ++at_;
            mantissa = 1;
        } else {
            mantissa = digits();
        }
        if (is('.')) {
            ++at_;
            mantissa += digits();
        }
        if (mantissa == 0)
            return failAt(Problem::Syntax, start);
        if (is('e') || is('E')) {
            ++at_;
            if (is('+') || is('-'))
                ++at_;
            if (digits() == 0)
                return syntax();
        }
        // Past the range of a double (1e400) Qt reads no number either.
        bool ok = false;
        (void)b_.sliced(start, at_ - start).toDouble(&ok);
        return ok || failAt(Problem::Syntax, start);
    }

    QByteArrayView b_;
    qsizetype n_;
    int maxDepth_;
    qsizetype maxText_;
    qsizetype at_ = 0;
    Check result_;
};

qsizetype skipBlanks(QByteArrayView b, qsizetype at)
{
    while (at < b.size() && isBlank(b[at]))
        ++at;
    return at;
}

// Past the end of the string that begins at `at`.
qsizetype stringEnd(QByteArrayView b, qsizetype at)
{
    for (++at; at < b.size(); ++at) {
        if (b[at] == '\\')
            ++at;
        else if (b[at] == '"')
            return at + 1;
    }
    return b.size();
}

// Past the end of the value of checked text that begins at `at`.
qsizetype valueEnd(QByteArrayView b, qsizetype at)
{
    if (at >= b.size())
        return at;
    const char first = b[at];
    if (first == '"')
        return stringEnd(b, at);
    if (first == '{' || first == '[') {
        int depth = 0;
        while (at < b.size()) {
            const char c = b[at];
            if (c == '"') {
                at = stringEnd(b, at);
                continue;
            }
            ++at;
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return at;
        }
        return at;
    }
    while (at < b.size() && b[at] != ',' && b[at] != '}' && b[at] != ']' && !isBlank(b[at]))
        ++at;
    return at;
}

} // namespace

Check check(QByteArrayView bytes, int maxDepth, qsizetype maxText)
{
    if (!bytes.isValidUtf8())
        return Check{Problem::Encoding, 0};
    return Checker(bytes, maxDepth, maxText).run();
}

QString placeOf(QByteArrayView bytes, qsizetype at)
{
    qsizetype line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < at && i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return QStringLiteral("ред %1, знак %2").arg(line).arg(at - lineStart + 1);
}

void members(QByteArrayView object, const std::function<void(const QString &key, QByteArrayView value)> &each)
{
    qsizetype at = skipBlanks(object, 0);
    if (at >= object.size() || object[at] != '{')
        return;
    at = skipBlanks(object, at + 1);
    while (at < object.size() && object[at] == '"') {
        const qsizetype keyEnd = stringEnd(object, at);
        const QByteArrayView key = object.sliced(at, keyEnd - at);
        // A key written with escapes reads as Qt reads it.
        const QString name = key.contains('\\') ? parse(key).toString()
                                                : QString::fromUtf8(key.sliced(1, key.size() - 2));
        at = skipBlanks(object, keyEnd);
        at = skipBlanks(object, at + 1); // the colon
        const qsizetype end = valueEnd(object, at);
        each(name, object.sliced(at, end - at));
        at = skipBlanks(object, end);
        if (at < object.size() && object[at] == ',')
            at = skipBlanks(object, at + 1);
    }
}

Elements::Elements(QByteArrayView array) : bytes_(array)
{
    const qsizetype at = skipBlanks(array, 0);
    at_ = at < array.size() && array[at] == '[' ? at + 1 : array.size();
}

bool Elements::next(QByteArrayView *element)
{
    at_ = skipBlanks(bytes_, at_);
    if (at_ >= bytes_.size() || bytes_[at_] == ']') {
        at_ = bytes_.size();
        return false;
    }
    const qsizetype end = valueEnd(bytes_, at_);
    *element = bytes_.sliced(at_, end - at_);
    at_ = skipBlanks(bytes_, end);
    if (at_ < bytes_.size() && bytes_[at_] == ',')
        ++at_;
    return true;
}

qsizetype Elements::count() const
{
    Elements walk(bytes_);
    qsizetype n = 0;
    QByteArrayView element;
    while (walk.next(&element))
        ++n;
    return n;
}

QJsonValue parse(QByteArrayView value, bool *ok)
{
    QJsonParseError error;
    QJsonValue read;
    if (value.startsWith('{')) {
        read = QJsonDocument::fromJson(value.toByteArray(), &error).object();
    } else if (value.startsWith('[')) {
        read = QJsonDocument::fromJson(value.toByteArray(), &error).array();
    } else {
        // Qt reads no bare value: it is read as an array's one element.
        QByteArray wrapped;
        wrapped.reserve(value.size() + 2);
        wrapped.append('[').append(value).append(']');
        read = QJsonDocument::fromJson(wrapped, &error).array().at(0);
    }
    if (ok)
        *ok = error.error == QJsonParseError::NoError;
    return read;
}

} // namespace tuvel::jsonscan
