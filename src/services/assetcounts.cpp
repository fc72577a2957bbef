// Asset stocktakes: the expected lines taken from the register, marking found or not, closing.

#include "assetlife.h"

#include "assets.h"
#include "core/access.h"
#include "core/audit.h"
#include "core/plural.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"
#include "core/textbound.h"
#include "support.h"

#include <QHash>
#include <QSet>

namespace tuvel {

namespace {

// Audit records of the stocktakes go under this name with the count's id, even those about a
// single asset.
const QString Entity = QStringLiteral("asset_count");

// Callers append their own WHERE or ORDER BY, and readCounts reads the columns by position, so a
// column put in the middle shifts the indexes there. The two counters are independent: found also
// counts lines with expected = 0. With 10 assets expected, 9 of them found and 2 others found
// besides, expected is 10 and found is 11.
const QString CountQuery = QStringLiteral(
    "SELECT c.id, c.count_date, COALESCE(c.object_id, 0), COALESCE(o.name, ''), COALESCE(c.custodian_id, 0), "
    "COALESCE(e.name, ''), c.note, c.closed, "
    "(SELECT COUNT(*) FROM asset_count_lines l WHERE l.count_id = c.id AND l.expected = 1), "
    "(SELECT COUNT(*) FROM asset_count_lines l WHERE l.count_id = c.id AND l.found = 1) "
    "FROM asset_counts c LEFT JOIN objects o ON o.id = c.object_id LEFT JOIN employees e ON e.id = c.custodian_id");

// The tail becomes part of the SQL text, so values belong in placeholders, in the order of the
// question marks.
QList<AssetCount> readCounts(const Database &db, const QString &tail, const QVariantList &values)
{
    QList<AssetCount> list;
    db.each(CountQuery + tail, values, [&](const SqlRow &q) {
        AssetCount c;
        c.id = q.integer(0);
        c.date = fromIsoDate(q.text(1));
        c.objectId = q.integer(2);
        c.objectName = q.text(3);
        c.custodianId = q.integer(4);
        c.custodianName = q.text(5);
        c.note = q.text(6);
        c.closed = q.integer(7) != 0;
        c.expected = qint32(q.integer(8));
        c.found = qint32(q.integer(9));
        list << c;
    });
    return list;
}

// The assets with their places at the end of the date: the place the first transfer dated later left, else the
// card's (the card's form changes it undated). A transfer of an older file keeps no place: the card's stands then.
QList<FixedAsset> placedOn(const Database &db, const QString &user, const QDate &date)
{
    QList<FixedAsset> list = AssetService{db, user}.assets();
    QHash<qint64, qsizetype> at;
    for (qsizetype i = 0; i < list.size(); ++i)
        at.insert(list.at(i).id, i);
    // Assets whose first later transfer has been seen. The rows come by asset, date and id, so an
    // asset's first row is its earliest transfer after the date and tells where it stood then. For
    // 10 March, with transfers from A to B on 20 March and from B to C on 5 April, the first row
    // gives A; going on to the second would give B.
    QSet<qint64> read;
    db.each(QStringLiteral("SELECT e.asset_id, e.from_location IS NOT NULL, COALESCE(e.from_object_id, 0), "
                           "COALESCE(o.name, ''), COALESCE(e.from_location, ''), COALESCE(e.from_custodian_id, 0), "
                           "COALESCE(p.name, '') FROM asset_events e LEFT JOIN objects o ON o.id = e.from_object_id "
                           "LEFT JOIN employees p ON p.id = e.from_custodian_id WHERE e.kind = ? AND e.event_date > ? "
                           "ORDER BY e.asset_id, e.event_date, e.id"),
            {assetevent::Transfer, isoDate(date)}, [&](const SqlRow &q) {
                const auto found = at.constFind(q.integer(0));
                if (found == at.cend() || read.contains(q.integer(0)))
                    return;
                // Recorded before the check for a kept place: an asset whose first later transfer
                // has none stays with the card's place and must not take that of a later transfer.
                read.insert(q.integer(0));
                if (q.integer(1) == 0)
                    return;
                FixedAsset &a = list[*found];
                a.objectId = q.integer(2);
                a.objectName = q.text(3);
                a.location = q.text(4);
                a.custodianId = q.integer(5);
                a.custodianName = q.text(6);
            });
    return list;
}

} // namespace

// An objectId or custodianId of 0 sets no limit; given both, an asset must match both. The
// expected list is written out as rows here, not worked out again when the count is read.
OpResult AssetLife::startCount(const QDate &date, qint64 objectId, qint64 custodianId, const QString &note) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::FaEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString tooLong = textBoundRefusal(QStringLiteral("Бележката"), note.simplified(), textbound::Text);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (!date.isValid())
            return fail(QStringLiteral("Въведете датата на инвентаризацията."));
        QList<qint64> selected;
        // Object and custodian are compared as of the count's date, not as the card has them
        // today, so a backdated count selects by where the assets stood then.
        for (const FixedAsset &a : placedOn(db, user, date)) {
            if (a.disposalOn(date))
                continue;
            if (objectId > 0 && a.objectId != objectId)
                continue;
            if (custodianId > 0 && a.custodianId != custodianId)
                continue;
            selected << a.id;
        }
        if (selected.isEmpty())
            return fail(QStringLiteral("Няма активи за този обект или отговорно лице."));
        const qint64 id = db.exec(QStringLiteral("INSERT INTO asset_counts (count_date, object_id, custodian_id, note, "
                                                 "created_by) VALUES (?, ?, ?, ?, ?)"),
                                  {isoDate(date), idOrNull(objectId), idOrNull(custodianId),
                                   textNotNull(note.simplified()), textNotNull(user)})
                              .lastInsertId()
                              .toLongLong();
        for (const qint64 assetId : selected)
            db.exec(QStringLiteral("INSERT INTO asset_count_lines (count_id, asset_id, expected, found, note) "
                                   "VALUES (?, ?, 1, 0, '')"),
                    {id, assetId});
        writeAudit(db, user,
                   QStringLiteral("Започната инвентаризация на активите (%1)")
                       .arg(countOf(selected.size(), QStringLiteral("актив"), QStringLiteral("актива"))),
                   Entity, id);
        return OpResult{id, QString()};
    });
}

std::optional<AssetCount> AssetLife::count(qint64 countId) const
{
    const QList<AssetCount> list = readCounts(db, QStringLiteral(" WHERE c.id = ?"), {countId});
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

QList<AssetCount> AssetLife::counts() const
{
    return readCounts(db, QStringLiteral(" ORDER BY c.count_date DESC, c.id DESC"), {});
}

// Joins three sources: the marks from asset_count_lines, cost and accumulated depreciation from
// the register for the count's month, and place and custodian at the count's date from placedOn.
// An unknown count gives an empty list.
QList<AssetCountLine> AssetLife::countLines(qint64 countId) const
{
    const std::optional<AssetCount> c = count(countId);
    if (!c)
        return {};
    QHash<qint64, AssetState> states;
    for (const AssetState &s : AssetService{db, user}.register_(c->date.year(), c->date.month()))
        states.insert(s.asset.id, s);
    for (const FixedAsset &a : placedOn(db, user, c->date)) {
        // Replaces the card part alone: cost and accumulated stay as the register gave them, and
        // an asset the register did not return is not added.
        if (const auto s = states.find(a.id); s != states.end())
            s->asset = a;
    }
    QList<AssetCountLine> lines;
    db.each(QStringLiteral("SELECT l.asset_id, l.expected, l.found, l.note FROM asset_count_lines l "
                           "JOIN fixed_assets a ON a.id = l.asset_id WHERE l.count_id = ? ORDER BY a.inventory_no"),
            {countId}, [&](const SqlRow &q) {
                AssetCountLine line;
                line.assetId = q.integer(0);
                line.expected = q.integer(1) != 0;
                line.found = q.integer(2) != 0;
                line.note = q.text(3);
                // An asset missing from states gets a default-built AssetState, so its line is
                // still listed with its marks.
                const AssetState s = states.value(line.assetId);
                line.inventoryNo = s.asset.inventoryNo;
                line.name = s.asset.name;
                QStringList place;
                for (const QString &part : {s.asset.objectName, s.asset.location}) {
                    if (!part.isEmpty())
                        place << part;
                }
                line.place = place.join(QStringLiteral(" · "));
                line.custodian = s.asset.custodianName;
                // The register is asked for a month, not a day, so a count dated mid-month shows
                // that month's figures: cost 1000.00 less accumulated 400.00 gives 600.00.
                line.bookValue = s.cost - s.accumulated;
                lines << line;
            });
    return lines;
}

// Takes assets outside the expected list too: one that is found gets a line of its own with
// expected = 0. markByCode relies on the checks here that the count exists and is open.
OpResult AssetLife::mark(qint64 countId, qint64 assetId, bool found, const QString &note) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::FaEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString tooLong = textBoundRefusal(QStringLiteral("Бележката"), note.simplified(), textbound::Text);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        const std::optional<AssetCount> c = count(countId);
        if (!c)
            return fail(QStringLiteral("Инвентаризацията не съществува."));
        if (c->closed)
            return fail(QStringLiteral("Инвентаризацията е приключена."));
        const QVariant inventoryNo =
            db.scalar(QStringLiteral("SELECT inventory_no FROM fixed_assets WHERE id = ?"), {assetId});
        if (!inventoryNo.isValid())
            return fail(QStringLiteral("Активът не съществува."));
        // A first mark of an unexpected asset inserts its line; for an asset that has one, the
        // conflict branch changes found and the note. The update leaves expected out, so a line
        // made by startCount keeps its 1. A blank note keeps the stored one, so a scan through
        // markByCode does not wipe it.
        db.exec(QStringLiteral("INSERT INTO asset_count_lines (count_id, asset_id, expected, found, note) "
                               "VALUES (?, ?, 0, ?, ?) ON CONFLICT (count_id, asset_id) DO UPDATE SET "
                               "found = excluded.found, note = CASE WHEN excluded.note = '' THEN note "
                               "ELSE excluded.note END"),
                {countId, assetId, found ? 1 : 0, textNotNull(note.simplified())});
        // Takes back an unexpected asset marked by mistake: found, its line holds expected 0 and
        // found 1; marked not found, the upsert makes that 0 and 0 and the line goes. An expected
        // asset keeps its line with found = 0 and so shows as missing. This has to follow the
        // upsert, which sets the values tested here.
        db.exec(QStringLiteral("DELETE FROM asset_count_lines WHERE count_id = ? AND asset_id = ? AND expected = 0 "
                               "AND found = 0"),
                {countId, assetId});
        writeAudit(db, user,
                   (found ? QStringLiteral("Инвентаризация: намерен актив %1")
                          : QStringLiteral("Инвентаризация: ненамерен актив %1"))
                       .arg(inventoryNo.toString()),
                   Entity, countId);
        return OpResult{assetId, QString()};
    });
}

OpResult AssetLife::markByCode(qint64 countId, const QString &code) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::FaEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString cleaned = code.simplified();
        if (cleaned.isEmpty())
            return fail(QStringLiteral("Въведете или сканирайте номера от етикета."));
        const bool digits = std::all_of(cleaned.cbegin(), cleaned.cend(), [](QChar ch) { return ch.isDigit(); });
        qint64 byId = 0;
        QString ascii;
        if (digits) {
            // Unicode digits read by their values; a number too long for 64 bits finds nothing.
            for (const QChar ch : cleaned)
                ascii += QChar(u'0' + ch.digitValue());
            bool ok = false;
            const qint64 id = ascii.toLongLong(&ok);
            // On overflow ok is false and byId stays 0, as it does for a code of zero; the search
            // by inventory number still runs.
            if (ok && id > 0)
                byId = db.scalar(QStringLiteral("SELECT id FROM fixed_assets WHERE id = ?"), {id}).toLongLong();
        }
        const qint64 byNumber =
            db.scalar(QStringLiteral("SELECT id FROM fixed_assets WHERE inventory_no = ?"), {cleaned}).toLongLong();
        // A number that is one asset's inventory number and another's id is the label's only in the label's own
        // form (six digits with leading zeros); typed shorter it could be either.
        if (byId > 0 && byNumber > 0 && byId != byNumber && ascii != labelNumber(byId)) {
            const auto name = [&](qint64 id) {
                return db.scalar(QStringLiteral("SELECT name FROM fixed_assets WHERE id = ?"), {id}).toString();
            };
            const QString other =
                db.scalar(QStringLiteral("SELECT inventory_no FROM fixed_assets WHERE id = ?"), {byId}).toString();
            // One arg call with all six values fills the places in a single pass, so an asset name
            // that itself holds text like %5 is not taken for a place.
            return fail(QStringLiteral("Номерът „%1“ е инвентарен номер на „%2“ и номер на етикета на „%3“ (инв. № %4). "
                                       "Сканирайте етикета или въведете номера от него с всичките му цифри: „%5“ за "
                                       "„%2“, „%6“ за „%3“.")
                            .arg(cleaned, name(byNumber), name(byId), other, labelNumber(byNumber),
                                 labelNumber(byId)));
        }
        // When both are set and differ, the code had the label's form, so the id wins. Scanning
        // 000012 marks asset 12 even if another asset has 000012 as its inventory number, while a
        // typed 12 that is also another asset's inventory number was refused above.
        const qint64 assetId = byId > 0 ? byId : byNumber;
        if (assetId == 0)
            return fail(QStringLiteral("Няма актив с номер „%1“.").arg(cleaned));
        return mark(countId, assetId, true, {});
    });
}

// Sets the flag that mark refuses on, so marks by id and by code both stop. Assets not found do
// not hold up the closing; their lines stay with found = 0.
OpResult AssetLife::closeCount(qint64 countId) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::FaEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (!count(countId))
            return fail(QStringLiteral("Инвентаризацията не съществува."));
        db.exec(QStringLiteral("UPDATE asset_counts SET closed = 1 WHERE id = ?"), {countId});
        writeAudit(db, user, QStringLiteral("Приключена инвентаризация на активите"), Entity, countId);
        return OpResult{countId, QString()};
    });
}

} // namespace tuvel
