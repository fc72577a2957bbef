#pragma once

#include "core/document.h"
#include "core/money.h"

#include <QList>
#include <QString>

#include <optional>

namespace tuvel {

// The accounts the posting engine uses by role.
struct PostingAccounts {
    QString customers = QStringLiteral("411");
    QString suppliers = QStringLiteral("401");
    QString inputVat = QStringLiteral("4531");
    QString outputVat = QStringLiteral("4532");
};

// A single-amount document: an invoice with one base and one rate, or one debit/credit pair.
struct PostingInput {
    DocKind kind = DocKind::Order;
    // Invoice kinds.
    QString account;
    Money base;
    Decimal vatRate{20'000'000};
    bool noCredit = false;
    Decimal creditCoefficient{1'000'000};
    // Other kinds.
    QString debit;
    QString credit;
    Money amount;
    QString note;
};

struct PostingResult {
    QList<EntryLine> lines;
    std::optional<Money> base;
    std::optional<Money> vat;
    std::optional<Decimal> vatRate;
    Money deductible;
    Money total;
    Money fxTotal; // in the document's currency; 0 for euro
    QString error;
};

// Turns a single-amount document into balanced journal lines. Touches no database.
class PostingEngine {
public:
    explicit PostingEngine(PostingAccounts accounts = {}) : accounts_(std::move(accounts)) {}

    // Always returns the lines it could build; callers check `error` first.
    PostingResult build(const PostingInput &input) const;
    const PostingAccounts &accounts() const { return accounts_; }

private:
    PostingAccounts accounts_;
};

// A journal line without analytics, of the partner when one is given.
EntryLine journalLine(const QString &debit, const QString &credit, Money amount, const QString &note,
                      qint64 partnerId = 0);

// The part of a VAT amount that is credit at a partial-credit coefficient, rounded to the cent.
Money creditablePart(Money vat, const Decimal &coefficient);

// "ДДС 20 %", "ДДС 9,5 %": the note of a VAT line.
QString vatLabel(const Decimal &rate);

// What the notes of the lines begin with, before the note of the line each takes back.
inline const QString StornoNote = QStringLiteral("Сторно: ");
inline const QString ReverseEntryNote = QStringLiteral("Обратна статия: ");
// The same lines with amount, quantity and currency amount negated (red storno).
QList<EntryLine> stornoLines(const QList<EntryLine> &lines);
// The same lines taken back by reverse entry, which writes no red amount: debit and credit swapped, a red line
// (a negative amount) kept on its sides with amount, quantity and currency amount made positive.
QList<EntryLine> reverseLines(const QList<EntryLine> &lines);

} // namespace tuvel
