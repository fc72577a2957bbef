#pragma once

// Cash-accounting VAT: the period in which the company applies the regime, its deferred VAT accounts, the invoices
// under it and the protocols that make their VAT chargeable or deductible as they are paid.

#include "core/database.h"
#include "core/documentrepository.h"
#include "core/money.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <QDate>
#include <QString>

namespace tuvel {

struct CashVatRegime {
    QDate from;  // invalid: the company does not apply the regime
    QDate until; // invalid: no end
    QString deferredOutput;
    QString deferredInput;

    // Whether the regime applies on the date.
    bool covers(const QDate &date) const;
};

// The mention an invoice or a note issued under the regime carries: in Bulgarian, or in both languages on a
// document in English.
QString cashAccountingMention(bool english);

// Whether the document was issued under the regime, as it was issued: by its own mark, a note as the invoice it
// corrects was, a storno as the document it reverses (a storno of a note as that note's invoice).
bool issuedUnderCashVat(const DocumentRepository &repository, const Document &doc);

// One posted invoice under the regime with what was paid and what was protocolled.
struct CashVatItem {
    qint64 id = 0;
    bool sale = false;
    QString label; // type code and number
    QString partner;
    QDate date;
    Money base; // with its credit notes of lines that stand
    Money vat;
    Money paid; // what its payments settled
    Money issued; // VAT declared: of its posted, not reversed protocols and credit notes
    Money writtenOff; // VAT of what its write-offs that stand settled: it falls due no more
};

// A run of protocols: id = their number; left, one sentence for each payment it issued none for, naming the payment
// and its invoice and saying why.
struct ProtocolRun : OpResult {
    QStringList left;
};

struct CashVatService {
    const Database &db;
    QString user;

    OpResult setRegime(const QDate &from, const QDate &until, const QString &deferredOutput,
                       const QString &deferredInput) const;
    CashVatRegime regime() const;
    // Opens the two deferred VAT accounts of the regime when the chart lacks them.
    OpResult ensureAccounts() const;
    // The invoices under the regime by date; openOnly drops those whose VAT is all protocolled or written off, and a
    // list of ids given keeps only those.
    QList<CashVatItem> items(bool openOnly, const QList<qint64> &only = {}) const;
    // Of a write-off of the amount, all that is left unpaid of the invoice, the VAT that leaves the deferred account
    // undeclared: all of it still waiting there, never more than the amount; nothing outside the regime. What its
    // payments make due stays due.
    Money writtenOffVat(qint64 invoiceId, Money amount) const;
    // The payments up to the month's end still due a protocol; one that holds no VAT gets none, the next one's
    // covers it.
    int pending(int year, int month) const;
    // One posted protocol for every payment up to the month's end that has none; id = their number. A sale's payment
    // in a filed period is left, its invoice's later payments each get the part they add; a purchase's is protocolled
    // in the next open period. None issued, the run is refused.
    ProtocolRun issueProtocols(int year, int month) const;
    // A note of the invoice, drafted with its VAT on the ordinary accounts, goes under the regime when the invoice is:
    // its VAT moves onto the deferred account. A credit note brings what the invoice declared to the share of the
    // lowered invoice its protocolled payments hold, in the note's period; it is refused (DbError) while a payment up
    // to its date has no protocol, naming the filed period to open again where the run leaves it. A debit note waits
    // for its own payments.
    void bookNote(qint64 invoiceId, qint64 noteId) const;
    // The refusal of a credit note of the type (of lines, or of the whole invoice) dated date to the invoice under
    // the regime: a payment up to its date still due a protocol, naming the filed period of a sale's to open again.
    QString creditNoteProblem(qint64 invoiceId, const QDate &date, const QString &noteType) const;
    // The refusal of reversing the source: a protocol that cannot be stornoed with it, or of a payment a credit note
    // of its invoice that declared a part of the VAT. A protocol the regime issued is stornoed only by the regime
    // (withItsSource), with its payment or invoice: alone it would leave the invoice below what its payments make due.
    QString reversalProblem(qint64 sourceId, bool withItsSource = false) const;
    // Takes back in the reversal dated date what the source did under the regime: the storno of a payment stornoes
    // its protocols of invoices that stand and brings what its invoices declare to the share their remaining
    // payments make due, and that of a whole credit note the invoice's protocols whose payment
    // was stornoed; the reversal of an invoice under the regime takes what it declared off the VAT charged or credited
    // in its period and the rest off the deferred account; the storno of a credit note of lines puts its VAT back on
    // the deferred account and declares what the invoice standing again must have declared, less the part a payment
    // still due a protocol with the note standing adds; one that held no VAT with it and holds some now gets its
    // protocol from the storno, of its own day while its month is open. Throws DbError with the refusal.
    void reverse(qint64 sourceId, qint64 reversalId, const QDate &date) const;

private:
    CashVatRegime readRegime() const;
    // The payments due a protocol of each invoice the payment settled, by invoice, counting it as standing.
    QHash<qint64, QSet<qint64>> dueWith(qint64 paymentId) const;
    // After the protocols of a reversed payment are taken back, each invoice it settled is brought to what its
    // remaining payments with a protocol, those they cover and those in dueBefore still due one (with the part each
    // adds) make due: a protocol of the difference, more or less, of the base or the VAT, to the last of them, of the
    // storno's day or the payment's if later; and a payment not in dueBefore that now holds VAT gets its protocol, of
    // its own day while its month is open, else as the difference. Out of a filed period to the next open one.
    void trueUpAfter(qint64 paymentId, const QDate &date, const QHash<qint64, QSet<qint64>> &dueBefore) const;
};

} // namespace tuvel
