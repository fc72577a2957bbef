#pragma once

// VAT deals and the VAT entries of documents; filed months and the tax period of an entry; the ledgers, the
// VIES rows, the return, the ledger check and the tax calendar of a month.

#include "core/database.h"
#include "core/money.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace tuvel {

// One row of the deal catalogue `vat_deals`.
struct VatDeal {
    QString code;
    QString name;
    std::optional<Decimal> rate; // empty: the deal has no fixed rate
    QString side;                // "sale", "purchase" or "both"
    qint32 saleBase = 0;         // ledger columns; 0 = none
    qint32 saleVat = 0;
    qint32 purchaseBase = 0;
    qint32 purchaseVat = 0; // 13 = partial credit
    bool inTotal = false;
    bool noCredit = false;
    QString vies; // a vieskind, or empty
    QString basis;
    QString reporting;
    bool active = true;
    bool cash = false;

    // A purchase of the deal deducts the year's coefficient's share of its VAT.
    bool partialCredit() const { return purchaseVat == 13; }

    friend bool operator==(const VatDeal &, const VatDeal &) = default;
};

// One VAT entry of a document (`vat_entries`).
struct VatEntry {
    QString dealCode;
    Money base;
    Money vat;
    Decimal rate;
    QString period; // "yyyy-MM"
    bool userChosen = false;
    std::optional<Money> deductible; // empty: as the deal says, all or nothing
    QString docCode;                 // empty: the usual ledger document code
    bool inReturn = true;

    friend bool operator==(const VatEntry &, const VatEntry &) = default;
};

// One document's row of a month's sales or purchase ledger.
struct VatLedgerRow {
    qint32 no = 0;
    qint64 documentId = 0;
    QString docCode; // "01", "02", "03", "09" or an entry's own code
    QString number;
    QDate date;
    QString partnerTaxId; // VAT number, else EIK, else empty
    QString partnerName;
    QString basis;
    QMap<qint32, Money> amounts; // by ledger column; absent: no amount
    bool inReturn = true;        // every entry of the document counts in the return

    friend bool operator==(const VatLedgerRow &, const VatLedgerRow &) = default;
};

// A month's ledger: its rows and the column totals of the rows that count in the return.
struct VatLedger {
    QList<VatLedgerRow> rows;
    QMap<qint32, Money> totals;

    // The total of a column, 0 when absent.
    Money total(qint32 column) const { return totals.value(column); }
};

// The intra-community supplies of one partner in a month.
struct ViesRow {
    QString partnerTaxId;
    QString partnerName;
    Money goods;
    Money triangular;
    Money services;
    // The first document of a row whose key is not the VAT number of another member state, which VIES cannot
    // declare ("ФА 0000000210 от 12.03.2026"); empty otherwise.
    QString withoutVatNumber = {};
    // When that document takes back another: the other ("№ 0000000210 от 12.03.2026") and its month ("03.2026").
    QString reversed = {};
    QString reversedPeriod = {};
    // The key is the buyer's ЕИК, none being given as a VAT number.
    bool byEik = false;
    // Every document of the row is a storno or a credit note.
    bool reversalsOnly = false;

    friend bool operator==(const ViesRow &, const ViesRow &) = default;
};

// The cells of a month's VAT return.
struct VatReturn {
    qint32 year = 0;
    qint32 month = 0;
    QMap<QString, Money> cells; // "01" … "82"
    Decimal coefficient;        // partial credit, 0 when not needed or not found
    qint32 salesRows = 0;
    qint32 purchaseRows = 0;
    // Cells "70" and "71" share "50", cells "80", "81" and "82" share "60": as split by hand while that split still
    // fits the month's result, else of "50" what the refunds carried forward from the two months before still
    // cover in "70" (set off, the earliest first), the rest in "71" (paid), and the whole of "60" in "80" (carried
    // forward).
    bool splitByHand = false;
    // Why the split made by hand no longer applies: the month's result changed since; empty when it applies or
    // none was made.
    QString staleSplit;

    // Why a filed month with tax to pay shows a split worked out from the books as they stand, not the one filed:
    // it was marked filed before the split was kept on marking; empty for any other month.
    QString unkeptSplit;

    // What refuses the month's files, and marking it filed, while the split is stale; empty while it is not.
    QString staleSplitRefusal() const;

    // The cell's amount, 0 when absent.
    Money cell(const QString &code) const { return cells.value(code); }
    // What the month's result asks: "За възстановяване" and cell 60, or "За внасяне" and what is paid (71).
    QString resultText() const;
    // Where refunds of earlier months set off part of the tax to pay (70): cell 50 and the set-off, "клетка 50:
    // 600,00, приспаднати 84,50"; empty where nothing is set off.
    QString setOffText() const;
};

// A month's ledgers and the return made of them.
struct VatFiling {
    VatLedger sales;
    VatLedger purchases;
    VatReturn vatReturn;
};

// The ledgers of a month held against the turnovers of 4532 and 4531.
struct VatCheck {
    Money ledgerVat;
    Money accountVat;
    Money ledgerCredit;
    Money accountCredit;

    bool agrees() const { return ledgerVat == accountVat && ledgerCredit == accountCredit; }
    QString message() const;
};

// One deadline of the tax calendar.
struct TaxDeadline {
    QDate date;     // after the shift to a working day
    QString title;
    QString period; // "MM.yyyy" of a monthly deadline, "III тр. yyyy" of a quarterly one, the year of an annual one

    friend bool operator==(const TaxDeadline &, const TaxDeadline &) = default;
};

// "yyyy-MM" of a year and a month.
QString ym(int year, int month);

// The VAT deal catalogue and the VAT entries of documents.
struct VatService {
    const Database &db;
    QString user;

    // Upper-cased (not trimmed) code among the member states; "EL" and "GR" both name Greece.
    static bool isEuCountry(const QString &country);
    // Whether the text, normalised, is a VAT number of a member state other than Bulgaria ("EL" for Greece), as
    // the VIES declaration names a buyer.
    static bool isOtherMemberVat(const QString &vatNumber);
    // Whether the text, normalised, is a Northern Ireland (XI) number.
    static bool isNorthernIreland(const QString &vatNumber);
    // Whether VIES declares a buyer under the number: one of another member state, Northern Ireland's for goods only.
    static bool isViesBuyer(const QString &vatNumber, bool services);
    // "DE12345678 не е във формата на ДДС номерата на Германия." for a number with the prefix of another member
    // state not in that state's form; empty otherwise.
    static QString wrongFormText(const QString &vatNumber);
    // Why a service to a Northern Ireland number is no VIES supply, and the deal it is.
    static QString servicesToNorthernIrelandText();
    // The deal a document gets when nobody chose one, by how its kind posts; empty for a kind without deals.
    static QString defaultDeal(const QString &kind, qint64 rateMicros, bool hasVat, const QString &country);
    // The rate a sale of the deal charges: the deal's own; for OSS, which has none, the member state's rate the
    // document gives (`given`); else none.
    static Decimal saleRate(const VatDeal &deal, const Decimal &given);
    // The document code the ledgers give a document: the first code its entries carry (`entryCode`) when there is
    // one, else "09" for a protocol (a kind of self-charged VAT), "02" for a debit note, "03" for a credit note or a storno, "01" otherwise.
    static QString ledgerDocCode(const QString &kind, const QString &typeCode, bool storno, const QString &entryCode);
    // The deal a document's line of `lineDeal` at `rate` is declared under: the line's own while an entry of the
    // document at the rate carries it, else the deal of the entry of the greatest base at the rate in size (the first
    // of equal ones), as a change of the entry's deal leaves the posted lines as they were; the line's own where no
    // entry is at the rate.
    static QString declaredDeal(const QList<VatEntry> &entries, const QString &lineDeal, const Decimal &rate);
    // SQL of the date the ledgers give a document of `documents` as `alias`: a supplier's note's own date
    // (`tax_event_date`), the document's being the day it came; any other document's own date.
    static QString ledgerDate(const QString &alias);

    std::optional<VatDeal> deal(const QString &code) const;
    // The legal basis of the first entry at 0 % whose deal names one, as an invoice without VAT states it; or empty.
    QString zeroRateBasis(const QList<VatEntry> &entries) const;
    // The legal basis a group of the deal `dealCode` without VAT states on a document whose basis is `documentBasis`
    // and whose lines at 0 % have the deals `dealCodes`: the deal's own where the document's is one of those deals'
    // (what a save fills in from the first of them) or empty; else the document's, as the user gave it for all.
    QString groupBasis(const QString &documentBasis, const QString &dealCode, const QStringList &dealCodes) const;
    // The catalogue by sort order; a kind keeps the deals of its row's side (none for a kind without one or a kind the
    // table does not place), empty keeps all.
    QList<VatDeal> deals(const QString &kind, bool activeOnly) const;

    QList<VatEntry> entries(qint64 documentId) const;
    // Replaces the document's entries inside the caller's transaction; triggers refuse with DbError.
    void setEntries(qint64 documentId, const QList<VatEntry> &entries) const;
    // Writes the entries of a document inserted in the caller's transaction, which can have none yet.
    void addEntries(qint64 documentId, const QList<VatEntry> &entries) const;
    // Gives an invoice-kind document with a VAT base and no entries its automatic entry; true when it wrote one.
    bool ensureEntries(qint64 documentId) const;
    void ensureAllEntries() const;
    // The refusal of the entries of the document when one has a deal of the VIES declaration and the document's
    // partner as issued has no VAT number of another member state; empty otherwise. A credit note to an invoice
    // posted without such a number takes back what the invoice declared and is let through.
    QString viesBuyerRefusal(qint64 documentId, const QList<VatEntry> &entries) const;
    // Why the document's deal is its invoice's or its pair's and does not change alone (a reversal, a document
    // reversed or credited whole, a note already of its invoice's deal); empty when it may change. With a deal
    // chosen, why that one may not be taken: a note takes only its invoice's.
    QString fixedDealRefusal(qint64 documentId, const QString &dealCode = {}) const;
    // Changes the deal of the document's only entry when the booking stays right.
    OpResult reclassify(qint64 documentId, const QString &dealCode, const QString &login) const;

    bool isFiled(int year, int month) const;
    // The month of the date when it is open; with moveToOpen, else the next open one within twelve months.
    QString reportingPeriod(const QDate &date, bool moveToOpen) const;

    // The ledgers and VIES rows of the posted VAT entries of a month; read afresh on every call.
    VatLedger salesLedger(int year, int month) const;
    VatLedger purchaseLedger(int year, int month) const;
    QList<ViesRow> vies(int year, int month) const;

    VatReturn vatReturn(int year, int month) const;
    // The month's two ledgers and its return, from one read of its VAT entries.
    VatFiling books(int year, int month) const;
    VatCheck check(int year, int month) const;
    // Splits the month's result by hand: "70" and "71" add up to "50", "80", "81" and "82" to "60"; not in a filed
    // month.
    OpResult splitResult(int year, int month, const QMap<QString, Money> &cells, const QString &login) const;
    // Marks the month as filed with the revenue agency, or withdraws the mark (latest month first).
    OpResult setFiled(int year, int month, bool filed, const QString &login) const;
    // "подадена на dd.MM.yyyy от login"; empty when the month is not filed.
    QString filedNote(int year, int month) const;

    // The tax deadlines from the date over the number of months (the annual ones over at least a year), by date.
    QList<TaxDeadline> calendar(const QDate &from, int months) const;

    // ---- Reads of the VAT views

    // A VAT entry of a posted document of a period, with the document it belongs to.
    struct PostedEntry {
        qint64 documentId = 0;
        QDate date;
        QString typeCode;
        QString number;  // empty when it has none
        QString partner; // the partner's name, else the document's partner text, else empty
        QString dealCode;
        Money base;
        Money vat;
        QString source; // "user" when chosen by hand
    };
    // The catalogue of deals in the order it was stored.
    QList<VatDeal> dealsAsStored() const;
    // The VAT entries of the period's posted documents, by date and document.
    QList<PostedEntry> postedEntries(int year, int month) const;
};

} // namespace tuvel
