#pragma once

// Bank statement files: the records the readers fill, the format of a file's bytes, the decoding of
// bank text and the three readers (MT940, camt.053, delimited text). Pure functions, no database.

#include "core/money.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace tuvel {

// One transaction of a movement with its own amount and details.
struct StatementPart {
    Money amount; // never negative
    QString details;
};

// One movement of a statement.
struct StatementEntry {
    Money amount; // never negative
    bool credit = true; // money came into the account
    // The bank marks the movement as taking back an earlier one of the other direction: MT940's "RD" (a debit
    // reversed, money back in) and "RC" (a credit reversed, money out), camt.053's RvslInd.
    bool reversal = false;
    QDate date;
    QString name; // the payer of a credit, the payee of a debit
    QString iban; // normalized; empty when none was found
    QString details;
    QString reference;
    // The end-to-end identification the payer gave the transfer (camt.053), the first of its transactions'; empty
    // when none.
    QString endToEnd;
    // The movement gathers transactions of different counterparties (different names or IBANs): `name` and `iban`
    // are the last one's.
    bool severalParties = false;
    // A movement of several transactions that each give their own amount, in its currency, adding up to it: each
    // transaction's amount and details, in the file's order; empty otherwise.
    QList<StatementPart> parts;
    // The bank's charges the file names inside the movement: those its amount includes (a credit came in less them, a
    // debit went out with them), and those it says it does not include.
    Money charges;
    Money chargesApart;
};

// One statement of one account; balances are signed, positive for money on the account.
struct BankStatement {
    QString reference;
    QString iban;
    QString currency;
    QDate date;
    Money opening;
    bool hasOpening = false;
    Money closing;
    bool hasClosing = true;
    QList<StatementEntry> entries;
};

// What a reader gives: the statements in file order, or the Bulgarian refusal in error.
struct StatementRead {
    QList<BankStatement> statements;
    QString error;
};

enum class StatementFormat { Camt053 = 0, Mt940 = 1, Csv = 2 };

// The most movements one statement may hold: more than any bank sends in one, few enough to import at once.
inline constexpr qsizetype MaxStatementEntries = 20'000;

StatementFormat detectStatementFormat(const QByteArray &bytes);
// UTF-16 when the bytes start with its byte-order mark or with ASCII in it, else UTF-8 when the bytes are valid
// UTF-8 (a leading byte-order mark dropped), else Windows-1251.
QString decodeBankText(const QByteArray &bytes);
// The line (from 1; CR, LF and CR LF each end one) of the first byte UTF-8 does not allow in bytes that are UTF-8
// text but for such bytes: they hold more well-formed multi-byte sequences than bytes outside any. 0 for UTF-16,
// for valid UTF-8, and for bytes whose upper half mostly forms no sequence (Windows-1251 text).
qint32 strayByteLine(const QByteArray &bytes);

StatementRead readMt940(const QByteArray &bytes);
StatementRead readCamt053(const QByteArray &bytes);
StatementRead readStatementCsv(const QString &text);

namespace bankfiles {
// The first ten characters as a yyyy-MM-dd date; null otherwise.
QDate parseIsoDate(const QString &text);
// Money::parse of a statement amount within MaxAmountCents either way, so that the sums of a statement cannot
// overflow; a number past the bound gives none and, with `past`, its refusal (amountBoundRefusal).
std::optional<Money> amountOf(const QString &text, QString *past = nullptr);
// The decimal text of an amount with more than two decimals cut to two when the rest are zeros; other text as
// it is, so that an amount that would lose part of a cent stays unreadable.
QString withoutZeroDecimals(const QString &text);
// The first valid IBAN written without spaces in the text, upper-cased; empty when none.
QString ibanIn(const QString &text);
// The refusal of a statement of more than MaxStatementEntries movements.
QString tooManyEntries();
// The refusal of a file that is no statement of any of the three formats.
QString notAStatement();
// The refusal of the first text of the statement past its field's bound: its reference, or the movement's
// counterparty's name (a partner's bound), reference (a code's) or details (a line's note's), naming the movement
// and the field; empty when none.
QString textsTooLong(const BankStatement &statement);
// A warning when `decodeBankText` reads the bytes as Windows-1251 although they hold UTF-8 letters, so that
// names and details may come out garbled; else empty.
QString encodingWarning(const QByteArray &bytes);
} // namespace bankfiles

} // namespace tuvel
