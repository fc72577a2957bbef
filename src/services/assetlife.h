#pragma once

// The life of a fixed asset after it is entered: improvements, conservation, output, details, moves, the postings of
// commissioning, revaluation and disposal, and asset stocktakes.

#include "assets.h"
#include "core/assetsets.h"
#include "core/database.h"
#include "core/money.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace tuvel {

struct Document;

// The details of an asset that `setPlace` writes.
struct AssetPlace {
    QString kind = assetkind::Tangible;
    QString groupName;
    qint64 objectId = 0;
    QString location;
    qint64 custodianId = 0;
    QString method = assetmethod::Linear;
    Decimal factor{2000000};
    Decimal unitsTotal;
    Money salvage;
};

// One row of the event log, with the asset's number and name.
struct AssetEvent {
    qint64 id = 0;
    qint64 assetId = 0;
    QString inventoryNo;
    QString name;
    QDate date;
    QString kind;
    Money amount;
    QString note;
    QString fromText;
    QString toText;
    qint64 documentId = 0;
    qint64 reversedBy = 0; // the storno that undid the disposal
    bool undoing = false;  // the storno of a disposal, on its own date: `documentId` is the storno
};

// One stocktake as read back, with its counts of expected and found lines.
struct AssetCount {
    qint64 id = 0;
    QDate date;
    qint64 objectId = 0;
    QString objectName;
    qint64 custodianId = 0;
    QString custodianName;
    QString note;
    bool closed = false;
    qint32 expected = 0;
    qint32 found = 0;
};

// One line of a stocktake's comparison sheet.
struct AssetCountLine {
    qint64 assetId = 0;
    QString inventoryNo;
    QString name;
    QString place;
    QString custodian;
    bool expected = false;
    bool found = false;
    QString note;
    Money bookValue;
};

struct AssetLife {
    const Database &db;
    QString user;

    static QString eventTitle(const QString &kind);
    // The title of an event of the history, the storno of a disposal named as such.
    static QString eventTitle(const AssetEvent &event);
    static QString kindTitle(const QString &kind);
    static QString methodTitle(const QString &method);
    // Lower case; empty for anything but "sale", "loss" and "scrap".
    static QString disposalTitle(const QString &reason);

    OpResult improve(qint64 assetId, const QDate &date, Money amount, const QString &note) const;
    // What a supplier's note to a purchase does to the register, decided from the account its base goes to before its
    // lines are built. On an account of assets the note belongs to one of those the purchase may have brought: the
    // ones it is known to have brought (an earlier note named them), else those in use and those written off since
    // the purchase. `assetId` names it; 0 takes the only one, NoAsset none (refused while one written off may be the
    // purchase's). An asset in use changes its cost (noteOnPurchase); the note to one written off goes to the result
    // of its disposal: `account` becomes the account that took the book value off. Empty, or the refusal.
    static constexpr qint64 NoAsset = -1;
    struct NoteTarget {
        qint64 assetId = 0; // the asset, NoAsset for none, 0 when the account holds no asset
        bool disposed = false;
        QString inventoryNo;
        QString account; // where the note's base goes
    };
    QString noteTarget(const Document &purchase, const QString &account, qint64 assetId, NoteTarget *target) const;
    // Why a supplier's note cannot change the asset while its disposal is a draft, which holds the value it had;
    // empty when it is not.
    static QString draftedDisposalRefusal(const FixedAsset &asset);
    // The account that took the book value of the asset written off off, where a note changing its cost goes.
    // Empty, or the refusal when its disposal took none.
    QString disposalResult(const FixedAsset &asset, QString *account) const;
    // What the note does to the register: the amount it moves on the account of its asset in use changes the asset's
    // cost from the month after the note's date, in both books, as an improvement of either sign tied to the note;
    // the purchase then knows the asset. With NoAsset it changes none, and is refused when it leaves the account below
    // the cost of its assets in the register, or takes it above that cost from where it held no more. Inside the
    // caller's transaction, before the note is posted: empty, or the refusal; `change` tells what changed.
    QString noteOnPurchase(const Document &note, const Document &purchase, const NoteTarget &target,
                           QString *change) const;
    // The change of the asset's cost a supplier's note makes, as above: from the month after the note's date, in both
    // books, an improvement of either sign tied to the note; refused when it takes the cost below the depreciation
    // so far or its month is accrued. Inside the caller's transaction: empty, or the refusal.
    QString noteOnCost(const Document &note, const FixedAsset &asset, Money amount) const;
    // The assets the purchase is known to have brought.
    QList<qint64> assetsOfPurchase(qint64 documentId) const;
    // `until` may be invalid: a conservation without end.
    OpResult suspend(qint64 assetId, const QDate &from, const QDate &until, bool taxToo, const QString &note) const;
    OpResult resume(qint64 assetId, const QDate &date) const;
    OpResult setUnits(qint64 assetId, int year, int month, Decimal units) const;
    OpResult setPlace(qint64 assetId, const AssetPlace &place) const;
    OpResult transfer(qint64 assetId, const QDate &date, qint64 objectId, const QString &location, qint64 custodianId,
                      const QString &note) const;
    // Asset 0 means every asset; the range applies when both dates are valid.
    QList<AssetEvent> events(qint64 assetId, const QDate &from, const QDate &to) const;

    OpResult commission(qint64 assetId, const QDate &date, const QString &account, bool post) const;
    // A positive amount revalues, a negative one impairs.
    OpResult revalue(qint64 assetId, const QDate &date, Money amount, const QString &account, bool post) const;
    OpResult dispose(qint64 assetId, const QDate &date, const QString &reason, const QString &account, bool post) const;
    // Why the asset cannot be disposed of on any date: it is written off already; an event of it is in a draft, which
    // counts for nothing until posted; or a month's accrual drafted with it is not posted. Empty when none is.
    QString disposalBlocked(const FixedAsset &asset) const;
    // Why the asset cannot be disposed of on the date: an event changing its value dated after it; the depreciation
    // of its month or a later one, which the disposal would leave on the depreciation account without an asset behind
    // it: the accrual, by its type and number, is reversed first; or an accrual of an earlier month reversed after the
    // date, which the disposal would take off that account before its reversal does. Empty when none stands in the
    // way. The disposal itself is refused besides for a month of the asset's life before the date's with
    // depreciation due that no posted accrual holds, which it would write off as book value.
    // A date typed on the card writes the asset off with its month depreciated in the accounting book: the accruals
    // in the way are those from the month after it.
    enum class WrittenOffBy { Order, Card };
    QString disposalProblem(const FixedAsset &asset, const QDate &date, WrittenOffBy by = WrittenOffBy::Order) const;
    // Why an event of the kind (one that changes the asset's cost) dated on the date cannot stand: it changes the
    // value from the month after, and an accrual of such a month posted and not reversed holds the asset's
    // depreciation by the value before it, or without the asset that the event brings back into depreciation (a
    // commissioning brings it in: the asset is then as in use from the date). The accrual is reversed first and the
    // month accrued again after the event. `source` names the document that brings the event when that is no event's
    // own (a supplier's note). Empty when none stands in the way.
    QString accruedAfter(const FixedAsset &asset, const QDate &date, const QString &kind,
                         const QString &source = {}) const;
    // Why a change of the asset's cost dated on the date cannot be entered: the asset's commissioning is a draft that
    // carries its cost as of the month after the commissioning's date, which the change would alter, and the draft
    // would then be refused at its posting. The commissioning is posted first. Empty when no such draft stands.
    QString commissionDrafted(const FixedAsset &asset, const QDate &date) const;
    // Why the document cannot be posted: for an event of it that changes an asset's cost, as above; or, the draft of
    // a month's accrual, for an asset's depreciation it records that the plan no longer holds (an event posted since
    // changed it), which the month's accrual made again records as the plan does. Empty when none.
    QString postingProblem(const Document &doc) const;

    // The register entries of assets in use at the end of the month depreciated down to their salvage value.
    QList<AssetState> fullyDepreciated(int year, int month) const;

    OpResult startCount(const QDate &date, qint64 objectId, qint64 custodianId, const QString &note) const;
    std::optional<AssetCount> count(qint64 countId) const;
    QList<AssetCount> counts() const;
    QList<AssetCountLine> countLines(qint64 countId) const;
    OpResult mark(qint64 countId, qint64 assetId, bool found, const QString &note) const;
    OpResult markByCode(qint64 countId, const QString &code) const;
    OpResult closeCount(qint64 countId) const;
    // The number printed on the asset's label: its id, at least six digits.
    static QString labelNumber(qint64 assetId);
};

} // namespace tuvel
