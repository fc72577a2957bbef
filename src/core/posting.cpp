/*
 * Builds journal lines and totals from a document's input, and derives cancelling lines from an
 * existing entry in two ways. build() finds the document kind, books a non-invoice as a single
 * line, and otherwise computes the VAT once from the base and places it by the kind's posting.
 * Problems are reported in the result's error, which may stand beside lines already built, so a
 * caller must check it before using them.
 */
#include "core/posting.h"

#include "core/dockinds.h"

namespace tuvel {

Money creditablePart(Money vat, const Decimal &coefficient)
{
    // The coefficient is a fraction of 1, not a percentage: 0.85 of 1001 cents is 850.85, rounded
    // to 851.
    return Money{mulDivRound(vat.cents, coefficient.micros, 1'000'000)};
}

QString vatLabel(const Decimal &rate)
{
    return QStringLiteral("ДДС %1 %").arg(rate.toString());
}

namespace {

const QString NoCreditSuffix = QStringLiteral(" без право на данъчен кредит");

} // namespace

EntryLine journalLine(const QString &debit, const QString &credit, Money amount, const QString &note, qint64 partnerId)
{
    EntryLine l;
    l.debit = debit;
    l.credit = credit;
    l.amount = amount;
    l.note = note;
    l.partnerId = partnerId;
    return l;
}

PostingResult PostingEngine::build(const PostingInput &in) const
{
    PostingResult r;
    const DocumentKind *row = documentKind(in.kind);
    if (!row) {
        r.error = unplacedKind(in.kind);
        return r;
    }

    if (!row->isInvoice()) {
        const QString note = in.note.trimmed();
        // The line is added before the check below, so incomplete input still yields a line along
        // with the error.
        r.lines.append(journalLine(in.debit, in.credit, in.amount,
                            note.isEmpty() ? QStringLiteral("Операция") : note));
        r.total = in.amount;
        if (!(in.amount.cents > 0 && !in.debit.isEmpty() && !in.credit.isEmpty()
              && in.debit != in.credit))
            r.error = QStringLiteral("Въведете сума и различни сметки по дебит и кредит.");
        return r;
    }

    const Money base = in.base;
    // Rounded once, on the whole base: 20 % of 9999 cents is 1999.8, so 2000.
    const Money vat = base.percent(in.vatRate);
    r.base = base;
    r.vat = vat;
    r.vatRate = in.vatRate;
    const QString label = vatLabel(in.vatRate);
    const PostingAccounts &a = accounts_;

    switch (row->posting) {
    case KindPosting::Journal:
        break;
    case KindPosting::Sale:
        r.lines.append(journalLine(a.customers, in.account, base, QStringLiteral("Данъчна основа")));
        if (vat.cents != 0)
            r.lines.append(journalLine(a.customers, a.outputVat, vat, label));
        r.total = base + vat;
        break;
    case KindPosting::Purchase: {
        r.lines.append(journalLine(in.account, a.suppliers, base, QStringLiteral("Данъчна основа")));
        const Money creditable = in.noCredit ? Money{0} : creditablePart(vat, in.creditCoefficient);
        // Taken by subtraction, not by a second rounding, so the two parts add up to the VAT: 1001
        // splits into 851 and 150. The rest is charged to the document's own account.
        const Money rest = vat - creditable;
        if (creditable.cents != 0)
            r.lines.append(journalLine(a.inputVat, a.suppliers, creditable, label));
        if (rest.cents != 0)
            r.lines.append(journalLine(in.account, a.suppliers, rest, label + NoCreditSuffix));
        r.deductible = creditable;
        r.total = base + vat;
        break;
    }
    case KindPosting::SelfCharged:
        r.lines.append(journalLine(in.account, a.suppliers, base, QStringLiteral("Данъчна основа на ВОП")));
        if (vat.cents != 0)
            r.lines.append(journalLine(in.noCredit ? in.account : a.inputVat, a.outputVat, vat,
                                QStringLiteral("Самоначислен ") + label
                                    + (in.noCredit ? NoCreditSuffix : QString())));
        // The supplier is credited with the base alone; the VAT is booked against the output VAT
        // account and is not owed to him.
        r.total = base;
        break;
    }

    // The base is checked first, so a missing account is reported only once the base is positive.
    if (base.cents < 1)
        r.error = QStringLiteral("Въведете данъчна основа, по-голяма от нула.");
    else if (in.account.isEmpty())
        r.error = QStringLiteral("Изберете сметка.");
    return r;
}

QList<EntryLine> stornoLines(const QList<EntryLine> &lines)
{
    QList<EntryLine> result;
    result.reserve(lines.size());
    for (EntryLine l : lines) {
        // Debit and credit keep their sides and the figures change sign, so an entry of 100 is
        // followed by −100 on the same accounts and their turnovers cancel out.
        l.amount = Money{-l.amount.cents};
        l.quantity = Decimal{-l.quantity.micros};
        l.fxAmount = Money{-l.fxAmount.cents};
        l.note = StornoNote + l.note;
        result.append(std::move(l));
    }
    return result;
}

QList<EntryLine> reverseLines(const QList<EntryLine> &lines)
{
    QList<EntryLine> result;
    result.reserve(lines.size());
    for (EntryLine l : lines) {
        // A negative line is undone by making it positive on the same sides; swapping its sides
        // would keep the minus. So −50 becomes 50 in place, while 50 stays 50 with debit and
        // credit exchanged.
        if (l.amount.cents < 0) {
            l.amount = Money{-l.amount.cents};
            l.quantity = Decimal{-l.quantity.micros};
            l.fxAmount = Money{-l.fxAmount.cents};
        } else {
            std::swap(l.debit, l.credit);
        }
        l.note = ReverseEntryNote + l.note;
        result.append(std::move(l));
    }
    return result;
}

} // namespace tuvel
