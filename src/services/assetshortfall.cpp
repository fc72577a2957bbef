/*
 * Narrows the register to assets that sit on, or were commissioned off, an account being debited
 * or credited down, then weighs each such account's posted balance against the value of its assets
 * in use. Accounts are tried in key order and the first shortfall ends the search.
 */
#include "assetshortfall.h"

#include "assets.h"
#include "core/assetsets.h"

namespace tuvel {

std::optional<RegisterShortfall> registerShortfall(const Database &db, const QString &user,
                                                   const QMap<QString, qint64> &taken)
{
    const AssetService assets{db, user};
    const QHash<qint64, AssetService::Carried> carried = assets.carriedOff();
    const auto builtOn = [&](const FixedAsset &a, const QString &account) {
        return carried.contains(a.id) && carried.value(a.id).from == account;
    };
    QList<FixedAsset> onTaken;
    for (const FixedAsset &a : assets.assets()) {
        if (taken.value(a.accountCode) > 0 || taken.value(carried.value(a.id).from) > 0)
            onTaken << a;
    }
    for (auto it = taken.cbegin(); it != taken.cend(); ++it) {
        if (it.value() <= 0)
            continue;
        RegisterShortfall s;
        s.account = it.key();
        Money away; // what commissioning carried off the account, posted
        const FixedAsset *gone = nullptr; // the asset on the account written off last
        for (const FixedAsset &a : std::as_const(onTaken)) {
            const bool built = builtOn(a, it.key());
            if (a.accountCode != it.key() && !built)
                continue;
            if (a.disposedOn.isValid()) {
                // On equal dates the later asset in inventory order wins. The pointer stays valid
                // because onTaken no longer changes.
                if (!gone || gone->disposedOn <= a.disposedOn)
                    gone = &a;
                continue;
            }
            // The far-off month makes costAt count every earlier event, whatever its date.
            s.gross += built ? carried.value(a.id).amount : assets.costAt(a, 9999, 12, false);
            if (built)
                away += carried.value(a.id).posted;
            s.numbers << a.inventoryNo;
        }
        if (s.numbers.isEmpty() && !gone)
            continue;
        // Gross includes the carried amounts, so what their posted orders moved off is added back
        // to compare like with like.
        const Money before = assets.heldOn(it.key()) + away;
        s.after = before - Money{it.value()};
        // With gross 1000 and before 1200, taking 300 leaves 900 and is reported; had before been
        // 950, the account is skipped as already short. With no asset in use gross is zero, so
        // only a negative remainder counts.
        if (s.after >= s.gross || before < s.gross)
            continue;
        if (s.numbers.isEmpty()) {
            s.goneNo = gone->inventoryNo;
            s.goneOn = gone->disposedOn;
            s.disposalId = db.scalar(QStringLiteral("SELECT document_id FROM asset_events WHERE asset_id = ? AND "
                                                    "kind = ? AND reversed_by IS NULL ORDER BY id LIMIT 1"),
                                     {gone->id, assetevent::Disposal})
                               .toLongLong();
        }
        return s;
    }
    return std::nullopt;
}

} // namespace tuvel
