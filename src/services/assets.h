#pragma once

// The register of fixed assets and the monthly depreciation of each asset in the accounting and the tax book.

#include "core/assetsets.h"
#include "core/database.h"
#include "core/money.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tuvel {

// One row of `fixed_assets`, with the names of its place and custodian.
struct FixedAsset {
    qint64 id = 0;
    QString inventoryNo;
    QString name;
    QString accountCode = QStringLiteral("204");
    QString depreciationCode = QStringLiteral("241");
    QString expenseCode = QStringLiteral("603");
    QString taxCategory = QStringLiteral("VII");
    QDate commissionedOn; // stored as the first day of its month
    Money cost;
    Decimal rate;    // annual accounting rate in percent
    Decimal taxRate; // annual tax rate in percent
    Money openingAccumulated;
    Money openingTaxAccumulated;
    QDate openingUntil; // last month covered by the opening amounts
    QDate disposedOn;
    QString kind = assetkind::Tangible; // assetkind::
    QString groupName;
    qint64 objectId = 0;
    QString objectName;
    QString location;
    qint64 custodianId = 0;
    QString custodianName;
    QString method = assetmethod::Linear; // assetmethod::
    Decimal factor{2000000};
    Decimal unitsTotal;
    Money salvage;
    QString disposalKind; // assetdisposal::; empty when not disposed through the program
    Money disposalBook;
    Money disposalTax;
    // The date of a disposal through the program whose order is still a draft: read as none above, as it counts
    // nowhere until posted, while the asset takes no other event.
    QDate disposalDrafted;
    // Written off, or its disposal drafted.
    bool outOfUse() const { return disposedOn.isValid() || disposalDrafted.isValid(); }

    // A disposal through the program: the current one stands from `on`, one undone by its storno only until the
    // day before `reversedOn`.
    struct Disposal {
        QDate on;
        QDate reversedOn;
        QString kind; // assetdisposal::
        Money book;
    };
    QList<Disposal> undone; // the disposals undone by their stornos, in the order made
    // The disposal in force at the end of the date, the current one or one undone only later; none while in use.
    std::optional<Disposal> disposalOn(const QDate &date) const;
};

// One asset's state at the end of a month.
struct AssetState {
    FixedAsset asset;
    Money cost;           // accounting value at the end of the month
    Money taxCost;        // tax value at the end of the month
    Money monthly;        // accounting depreciation of the month
    Money accumulated;    // accounting depreciation through the month
    Money taxAccumulated; // tax depreciation through the month
};

// One asset's depreciation in a calendar year, in both books.
struct AssetPlanRow {
    FixedAsset asset;
    Money accounting;
    Money tax;
};

// One asset's depreciation of a month in both books.
struct AssetDue {
    FixedAsset asset;
    Money amount;
    Money tax;
};

// Fixed assets: the register and the depreciation due per month.
struct AssetService {
    const Database &db;
    QString user;

    // Every asset, by inventory number.
    QList<FixedAsset> assets() const;
    std::optional<FixedAsset> asset(qint64 id) const;
    // Adds (id 0) or changes an asset's register fields; the result id is the asset's.
    OpResult save(const FixedAsset &input) const;

    // The monthly part of an annual rate.
    static Money monthlyOf(Money amount, Decimal annualRate);
    // Whether the asset is suspended in the month, in the tax book or the accounting book.
    bool suspended(const FixedAsset &asset, int year, int month, bool tax) const;
    // The asset's value at the first day of the month, before that month's events; the tax book counts the
    // improvements alone.
    Money costAt(const FixedAsset &asset, int year, int month, bool tax) const;
    // The depreciation before the month, with the opening amount: of the posted accruals in the accounting book; in
    // the tax book of the posted accruals for the months they cover and by the tax plan for the others. With a date
    // `on`, a reversal of an accrual counts only when it stands on that date, as the ledger holds the accruals then.
    Money accumulatedBefore(const FixedAsset &asset, int year, int month, bool tax, const QDate &on = {}) const;
    // The tax value left at a disposal on the date: the value after the month's improvements less the tax
    // depreciation of the months before.
    Money taxValueAt(const FixedAsset &asset, const QDate &date) const;
    // The depreciation due for the month, given what was accumulated before it and before its year; `change` is
    // added to the value at the month's first day (an event that does not stand yet).
    Money dueWith(const FixedAsset &asset, int year, int month, bool tax, Money before, Money beforeYear,
                  Money change = {}) const;
    // The depreciation due for the month from the posted accruals; none for a written-off asset, whose disposal
    // took the rest.
    Money dueFor(const FixedAsset &asset, int year, int month, bool tax) const;
    // The same for a written-off asset too, as in the months it was in use.
    Money dueInUse(const FixedAsset &asset, int year, int month, bool tax) const;

    // Every asset's state at the end of the month, by inventory number.
    QList<AssetState> register_(int year, int month) const;
    // Every asset's depreciation of the year: in the accounting book assuming each month of the year is accrued as
    // computed, in the tax book as the accruals recorded the months accrued and by the tax plan the others.
    QList<AssetPlanRow> plan(int year) const;
    // The balance of the account over all the books: the openings of the first year of the books, if it has them,
    // and every posted line from its 1 January.
    Money heldOn(const QString &account) const;
    // Why a stored card cannot take the change: its asset or depreciation account once a posting for it or its
    // opening balances stand on them, its expense account once a posted accrual of it does; a disposal date typed
    // before months whose accruals hold its depreciation (`AssetLife::disposalProblem`), or moved later or cleared
    // while accruals of the months after the old one left it out.
    QString cardChange(const FixedAsset &stored, const FixedAsset &changed) const;
    // Why the asset cannot be moved on the date: a transfer dated after it keeps the place this one would change.
    QString transferBefore(const FixedAsset &asset, const QDate &date) const;
    // What the commissioning of a construction asset carried off the account it was built on, by asset: that
    // account, the commissioning's date, the asset's cost it carried and what of it the posted order moved. What was booked on that account for
    // the asset stays in the asset.
    struct Carried {
        QString from;
        QDate on;
        Money amount;
        Money posted;
    };
    QHash<qint64, Carried> carriedOff() const;
    // How the asset stood at the end of the date, its disposal aside.
    struct Stage {
        bool listed = false;   // in the register: put in use by then (its card's month), or under construction
        bool building = false; // under construction: still, or commissioned since
        QString account;       // the account it was on: the one it was built on until its commissioning
    };
    static Stage stageOn(const FixedAsset &asset, const QDate &date, const QHash<qint64, Carried> &carried);
    // The tax depreciation of the year as the profit tax takes it: what the tax book held by the year's end, as its
    // accruals and disposals stood then, less the same by the end of the year before; what a reversal dated later
    // changes of the year's months counts in the reversal's year.
    Money taxDepreciation(int year) const;
    // The accounting depreciation that the accruals booked in the year: of the posted accrual documents dated in it,
    // less what reversals dated in it took back.
    Money bookedDepreciation(int year) const;

    // The month's depreciation of every asset with some due in either book, as its accrual records it now; the asset
    // as the accrual reads it, without its name and number.
    QList<AssetDue> dues(int year, int month) const;
    // Books the month's accounting depreciation as one "МО" and records every asset's amounts of the month.
    OpResult accrue(int year, int month, bool post) const;
    // The month's accrual document that is no storno and not reversed (draft or posted), or 0.
    qint64 documentFor(int year, int month) const;
    // The months of the year ("MM.yyyy") with depreciation due but no posted accrual.
    QStringList monthsWithoutDepreciation(int year) const;

    // ---- Reads of the asset views

    // Whether any depreciation of the asset is accrued (draft or posted): its cost, date and rates then stay.
    bool hasDepreciation(qint64 assetId) const;
    // Whether the month's accrual document is there and posted.
    bool accrualPosted(int year, int month) const;
    // Whether any asset has accounting depreciation due in the month: what the month's accrual would book.
    bool accrualDue(int year, int month) const;

    // A category of the tax depreciation with its highest yearly rate.
    struct TaxCategory {
        QString code;
        QString name;
        Decimal maxRate;
    };
    // The categories in the order they were stored.
    QList<TaxCategory> taxCategories() const;
};

} // namespace tuvel
