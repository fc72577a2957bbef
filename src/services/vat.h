#pragma once

// VAT deals and the VAT entries of documents; filed months and the tax period of an entry.

#include "core/database.h"
#include "core/money.h"

#include <QDate>
#include <QList>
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
    QString vies; // "goods", "triangular", "services" or empty
    QString basis;
    QString reporting;
    bool active = true;
    bool cash = false;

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

// "yyyy-MM" of a year and a month.
QString ym(int year, int month);

// The VAT deal catalogue and the VAT entries of documents.
struct VatService {
    const Database &db;
    QString user;

    // Upper-cased (not trimmed) code among the member states; "EL" and "GR" both name Greece.
    static bool isEuCountry(const QString &country);
    // The deal a document gets when nobody chose one.
    static QString defaultDeal(const QString &kind, qint64 rateMicros, bool hasVat, const QString &country);

    std::optional<VatDeal> deal(const QString &code) const;
    // The catalogue by sort order; kind "sell", "buy" or "vop" keeps the deals of its side, empty keeps all.
    QList<VatDeal> deals(const QString &kind, bool activeOnly) const;

    QList<VatEntry> entries(qint64 documentId) const;
    // Replaces the document's entries inside the caller's transaction; triggers refuse with DbError.
    void setEntries(qint64 documentId, const QList<VatEntry> &entries) const;
    // Gives an invoice-kind document with a VAT base and no entries its automatic entry.
    void ensureEntries(qint64 documentId) const;
    void ensureAllEntries() const;
    // Changes the deal of the document's only entry when the booking stays right.
    OpResult reclassify(qint64 documentId, const QString &dealCode, const QString &login) const;

    bool isFiled(int year, int month) const;
    // The month of the date when it is open; with moveToOpen, else the next open one within twelve months.
    QString reportingPeriod(const QDate &date, bool moveToOpen) const;
};

} // namespace tuvel
