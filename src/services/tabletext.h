#pragma once

// Reading delimited text (CSV, TAB- or semicolon-separated): the one reader of every table import.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

namespace tuvel::tabletext {

// Which characters separate the fields of a record, in the order they are preferred: the first of them that a
// record has outside quoted fields separates (the first of the list when it has none). `eachRecord` chooses for
// every record on its own, else the first record that is not blank chooses for the whole text.
struct Separators {
    QStringView candidates;
    bool eachRecord = false;
};

// The journal's lines: ";", else TAB, else ",", for each line.
inline constexpr Separators JournalLines{u";\t,", true};
// The chart's and the opening balances' lines: ";", else TAB, for each line.
inline constexpr Separators AccountLines{u";\t", true};
// The partners' and the items' tables: ";", else ",", as the header has them.
inline constexpr Separators ListRows{u";,", false};
// A bank's statement: ";", else TAB, else ",", as the header has them.
inline constexpr Separators StatementRows{u";\t,", false};

// Walks a delimited text record by record, as RFC 4180 reads it and as spreadsheets write it. A record ends at
// a line end (CR, LF or CR LF) outside quoted fields; a byte-order mark at the very start is no part of the
// text; a record of nothing but white space is skipped, its lines counted. A field that begins with a double
// quote (blanks before it aside) is quoted: separators and line ends inside it do not split (a line end reads
// as LF), a doubled quote stands for one, and what follows the closing quote up to the separator is kept as
// written; a quote anywhere else is a character. Every field is trimmed. A quoted field never closed refuses
// the text, naming the line its record begins on.
class Reader {
public:
    Reader(QStringView text, Separators separators);

    // Moves to the next record that is not blank: false at the end of the text, or when the record is refused
    // (`error`, after which the reader stays at the end).
    bool next();

    // The line of the text the record begins on, from 1, every line counted.
    qint32 line() const { return line_; }
    qsizetype size() const { return fields_.size(); }
    // The field, or an empty view past the last one.
    QStringView field(qsizetype i) const { return i < fields_.size() ? fields_[i] : QStringView(); }
    QStringView operator[](qsizetype i) const { return field(i); }
    QStringList fields() const;
    // The refusal of the text, empty while none.
    const QString &error() const { return error_; }

private:
    struct Walk {
        qsizetype end = 0;     // where the record's line end, or the text, begins
        bool open = false;     // a quoted field runs past the end of the text
        bool quotes = false;   // the record has a quoted field
        QChar separator;       // the first candidate outside quoted fields, by preference
    };
    Walk walk(qsizetype from, QStringView starts) const;
    void split(QStringView record, QChar separator);

    QStringView text_;
    Separators separators_;
    QChar chosen_; // the separator of the whole text, once its first record is read
    qsizetype at_ = 0;
    qint32 nextLine_ = 1;
    qint32 line_ = 0;
    QVarLengthArray<QStringView, 12> fields_;
    QVarLengthArray<QString, 4> owned_; // the values of quoted fields, which `fields_` views
    QString error_;
};

// The refusal of a record whose quoted field is never closed.
QString unclosedQuote(qint32 line);

// One record that is not blank: the line it begins on and its fields.
struct Row {
    int line = 0;
    QStringList fields;
};

// Every record of the text, or the refusal of the first bad one (and then no rows).
struct Rows {
    QList<Row> rows;
    QString error;
};
Rows rows(const QString &text, Separators separators);

// The table text of a file's bytes. A workbook (bytes beginning "PK", 3, 4) gives its first sheet as
// semicolon text (`XlsxReader::toCsv`), every row that has cells as wide as the widest (a workbook stores no
// empty trailing cells); any other file is decoded as a bank's text is (`decodeBankText`: UTF-16, UTF-8, else
// Windows-1251). False, with a Bulgarian message in *error, when the workbook cannot be read or its first sheet
// has no rows, or when a text in UTF-8 holds a byte UTF-8 does not allow (`strayByteLine`): read as
// Windows-1251, every letter of it would come out garbled.
bool fromFile(const QByteArray &bytes, QString *text, QString *error);

// False when the text holds a NUL or a replacement character, that is when the file was not
// UTF-8 text (a binary file, a workbook, or text in another encoding).
bool isText(const QString &text);

// The refusal for a file that is not UTF-8 text.
QString notTextMessage();
// The refusal for a UTF-8 text whose line holds a byte UTF-8 does not allow.
QString strayByteMessage(qint32 line);

// Whether the text begins with a decimal digit (ASCII or any Unicode decimal digit).
bool startsWithDigit(QStringView text);

} // namespace tuvel::tabletext
