#include "assets.h"
#include "assetdrafts.h"
#include "assetlife.h"

#include "chart.h"
#include "core/access.h"
#include "core/assetsets.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/documentrepository.h"
#include "core/ledger.h"
#include "core/periods.h"
#include "core/reversals.h"
#include "core/sharedtexts.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"
#include "core/textbound.h"
#include "policy.h"
#include "documents.h"
#include "support.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <utility>

namespace tuvel {

namespace {

const QString Entity = QStringLiteral("fixed_asset");
// The tax category of the assets whose use is limited by a term.
const QString LimitedTerm = QStringLiteral("VI");

// Months as one running number: year × 12 + month.
int monthIndex(int year, int month)
{
    return year * 12 + month;
}

int monthIndex(const QDate &date)
{
    return monthIndex(date.year(), date.month());
}

QDate firstDay(int year, int month)
{
    return QDate(year, month, 1);
}

// "MM.yyyy".
QString periodLabel(int year, int month)
{
    Period period;
    period.year = year;
    period.month = month;
    return period.label();
}

QDate lastDay(int year, int month)
{
    return firstDay(year, month).addMonths(1).addDays(-1);
}

// Whether the asset's disposal through the program is still a draft: it counts nowhere until it is posted.
QString disposalDrafted()
{
    return QStringLiteral("EXISTS (SELECT 1 FROM asset_events pe JOIN documents pd ON pd.id = pe.document_id WHERE "
                          "pe.asset_id = a.id AND pe.kind = '")
        + assetevent::Disposal + QStringLiteral("' AND pe.reversed_by IS NULL AND pd.status <> '") + docstatus::Posted
        + QStringLiteral("')");
}

// What the accrual reads of an asset of `fixed_assets a`, after its id; a drafted disposal read as none.
QString accrualColumns()
{
    return QStringLiteral("a.commissioned_on, a.cost_cents, a.rate_micros, a.tax_rate_micros, "
                          "a.opening_accumulated_cents, a.opening_tax_accumulated_cents, COALESCE(a.opening_until, ''), "
                          "CASE WHEN %1 THEN '' ELSE COALESCE(a.disposed_on, '') END, a.kind, a.method, "
                          "a.factor_micros, a.units_total_micros, a.salvage_cents, CASE WHEN %1 THEN '' ELSE "
                          "a.disposal_kind END, a.expense_code, a.depreciation_code")
        .arg(disposalDrafted());
}

// The asset of a row that starts with its id and the accrual columns.
FixedAsset accrualFacts(const SqlRow &q, SharedTexts &shared)
{
    FixedAsset a;
    a.id = q.integer(0);
    a.commissionedOn = fromIsoDate(q.text(1));
    a.cost = Money{q.integer(2)};
    a.rate = Decimal{q.integer(3)};
    a.taxRate = Decimal{q.integer(4)};
    a.openingAccumulated = Money{q.integer(5)};
    a.openingTaxAccumulated = Money{q.integer(6)};
    a.openingUntil = fromIsoDate(q.text(7));
    a.disposedOn = fromIsoDate(q.text(8));
    a.kind = shared.text(q, 9);
    a.method = shared.text(q, 10);
    a.factor = Decimal{q.integer(11)};
    a.unitsTotal = Decimal{q.integer(12)};
    a.salvage = Money{q.integer(13)};
    a.disposalKind = shared.text(q, 14);
    a.expenseCode = shared.text(q, 15);
    a.depreciationCode = shared.text(q, 16);
    return a;
}

} // namespace

QList<FixedAsset> AssetService::assets() const
{
    QList<FixedAsset> list;
    SharedTexts shared;
    db.each(QStringLiteral("SELECT a.id, ") + accrualColumns()
                + QStringLiteral(
                    ", a.inventory_no, a.name, a.account_code, a.tax_category, a.group_name, COALESCE(a.object_id, 0), "
                    "COALESCE(o.name, ''), a.location, COALESCE(a.custodian_id, 0), COALESCE(e.name, ''), "
                    "a.disposal_book_cents, a.disposal_tax_cents, CASE WHEN ")
                + disposalDrafted()
                + QStringLiteral(" THEN a.disposed_on ELSE '' END FROM fixed_assets a LEFT JOIN objects o ON o.id = a.object_id LEFT JOIN employees e ON e.id = "
                    "a.custodian_id ORDER BY a.inventory_no"),
            {}, [&](const SqlRow &q) {
                FixedAsset a = accrualFacts(q, shared);
                a.inventoryNo = q.text(17);
                a.name = q.text(18);
                a.accountCode = shared.text(q, 19);
                a.taxCategory = shared.text(q, 20);
                a.groupName = shared.text(q, 21);
                a.objectId = q.integer(22);
                a.objectName = shared.text(q, 23);
                a.location = shared.text(q, 24);
                a.custodianId = q.integer(25);
                a.custodianName = shared.text(q, 26);
                a.disposalDrafted = fromIsoDate(q.text(29));
                if (!a.disposalDrafted.isValid()) {
                    a.disposalBook = Money{q.integer(27)};
                    a.disposalTax = Money{q.integer(28)};
                }
                list << std::move(a);
            });
    QHash<qint64, qsizetype> at;
    for (qsizetype i = 0; i < list.size(); ++i)
        at.insert(list.at(i).id, i);
    db.each(QStringLiteral("SELECT e.asset_id, e.event_date, r.doc_date, e.disposal_kind, -e.amount_cents FROM "
                           "asset_events e JOIN documents r ON r.id = e.reversed_by WHERE e.kind = ? ORDER BY e.id"),
            {assetevent::Disposal}, [&](const SqlRow &q) {
                const auto found = at.constFind(q.integer(0));
                if (found != at.cend())
                    list[*found].undone << FixedAsset::Disposal{fromIsoDate(q.text(1)), fromIsoDate(q.text(2)),
                                                                q.text(3), Money{q.integer(4)}};
            });
    return list;
}

std::optional<FixedAsset::Disposal> FixedAsset::disposalOn(const QDate &date) const
{
    if (disposedOn.isValid() && disposedOn <= date)
        return Disposal{disposedOn, {}, disposalKind, disposalBook};
    for (const Disposal &d : undone) {
        if (d.on <= date && date < d.reversedOn)
            return d;
    }
    return std::nullopt;
}

std::optional<FixedAsset> AssetService::asset(qint64 id) const
{
    for (const FixedAsset &a : assets()) {
        if (a.id == id)
            return a;
    }
    return std::nullopt;
}

OpResult AssetService::save(const FixedAsset &input) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::FaEnter);
        if (!refusal.isEmpty())
            return fail(refusal);

        FixedAsset a = input;
        const AccountingPolicy policy = PolicyService(db, user).policy();
        // An asset that is not depreciated (land) has no rates, in either book.
        const bool undepreciated = a.method == assetmethod::None;
        if (undepreciated) {
            a.rate = Decimal{0};
            a.taxRate = Decimal{0};
        }
        if (a.rate.micros == 0 && policy.depreciationRates.contains(a.taxCategory) && !undepreciated)
            a.rate = policy.depreciationRates.value(a.taxCategory);
        const QVariant categoryMax =
            db.scalar(QStringLiteral("SELECT max_rate_micros FROM tax_categories WHERE code = ?"), {a.taxCategory});
        // Category VI has no rate of its own: 100 % over the years of the right, at most its maximum.
        const bool limitedTerm = a.taxCategory == LimitedTerm && !undepreciated;
        if (a.taxRate.micros == 0 && categoryMax.isValid() && !limitedTerm && !undepreciated)
            a.taxRate = Decimal{categoryMax.toLongLong()};

        const bool isNew = a.id == 0;
        if (isNew && policy.assetThreshold.cents > 0 && a.cost.cents > 0 && a.cost < policy.assetThreshold)
            return fail(QStringLiteral("Стойността %1 е под прага на същественост %2 от счетоводната политика: "
                                       "отчита се като разход, не като дълготраен актив.")
                            .arg(a.cost.toString(), policy.assetThreshold.toString()));
        const QString inventoryNo = a.inventoryNo.trimmed();
        const QString name = a.name.trimmed();
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Инвентарният номер"), inventoryNo, textbound::Code},
            {QStringLiteral("Наименованието на актива"), name, textbound::Name},
            {QStringLiteral("Местонахождението"), a.location.simplified(), textbound::Name},
            {QStringLiteral("Материално отговорното лице"), a.custodianName.simplified(), textbound::Name},
        });
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (inventoryNo.isEmpty() || name.isEmpty())
            return fail(QStringLiteral("Въведете инвентарен номер и наименование."));
        if (a.cost.cents < 1)
            return fail(QStringLiteral("Отчетната стойност трябва да е положителна."));
        // The cost bounds every line of the asset: its depreciation, its write-off.
        if (!withinAmountBound(a.cost.cents))
            return fail(QStringLiteral("Отчетна стойност на актив %1: %2").arg(a.inventoryNo.trimmed(),
                                                                                 amountBoundRefusal(a.cost)));
        if (!a.commissionedOn.isValid())
            return fail(QStringLiteral("Въведете датата на въвеждане в експлоатация (дд.мм.гггг)."));
        if (limitedTerm && a.taxRate.micros == 0 && categoryMax.isValid())
            return fail(QStringLiteral("За категория VI въведете данъчната норма: 100 % делено на годините на правото, "
                                       "до %1 %.")
                            .arg(Decimal{categoryMax.toLongLong()}.toString()));
        if (!undepreciated && (a.rate.micros < 1 || a.rate.micros > 100000000 || a.taxRate.micros < 1))
            return fail(QStringLiteral("Нормите на амортизация са между 0 и 100 %."));
        for (const QString &code : {a.accountCode, a.depreciationCode, a.expenseCode}) {
            if (!accountExists(db, code, AccountScope::Postable))
                return fail(QStringLiteral("Няма активна аналитична сметка %1.").arg(code));
        }
        if (!a.accountCode.startsWith(QLatin1Char('2')) || !a.expenseCode.startsWith(QLatin1Char('6')))
            return fail(QStringLiteral("Активът е по сметка от раздел 2, а разходът — от раздел 6."));
        const QVariant maximum =
            db.scalar(QStringLiteral("SELECT max_rate_micros FROM tax_categories WHERE code = ?"), {a.taxCategory});
        if (!maximum.isValid())
            return fail(QStringLiteral("Изберете категория по ЗКПО."));
        if (maximum.toLongLong() < a.taxRate.micros)
            return fail(QStringLiteral("Данъчната норма за категория %1 е до %2 %.")
                            .arg(a.taxCategory, Decimal{maximum.toLongLong()}.toString()));
        if (a.openingAccumulated.cents < 0)
            return fail(QStringLiteral("Натрупаната амортизация не може да е отрицателна."));
        if (a.openingTaxAccumulated.cents < 0)
            return fail(QStringLiteral("Натрупаната данъчна амортизация не може да е отрицателна."));
        if (a.openingAccumulated > a.cost)
            return fail(QStringLiteral("Натрупаната амортизация не може да надхвърля отчетната стойност."));
        // The tax value of a card is its cost: improvements come later, as events.
        if (a.openingTaxAccumulated > a.cost)
            return fail(QStringLiteral("Натрупаната данъчна амортизация не може да надхвърля данъчната стойност."));
        if (!isNew) {
            // A change must name a stored asset; an update of no row is no success.
            const std::optional<FixedAsset> stored = asset(a.id);
            if (!stored)
                return fail(QStringLiteral("Няма такъв актив."));
            const bool depreciated = hasDepreciation(a.id);
            if (depreciated
                && (stored->cost != a.cost || stored->commissionedOn != a.commissionedOn || stored->rate != a.rate))
                return fail(QStringLiteral("Активът вече има начислени амортизации: стойността, датата и нормата не се променят."));
            // A commissioning's draft carries the cost and date the card held when it was made.
            if (stored->cost != a.cost || stored->commissionedOn != a.commissionedOn) {
                if (const QString drafted = AssetLife{db, user}.commissionDrafted(*stored, stored->commissionedOn);
                    !drafted.isEmpty())
                    return fail(drafted);
            }
            // A disposal through the program is its order's: the card neither moves nor clears its date. A draft's
            // date, read as none, stays.
            const QDate kept = stored->disposalDrafted.isValid() ? stored->disposalDrafted : stored->disposedOn;
            if (stored->disposalDrafted.isValid() && !a.disposedOn.isValid())
                a.disposedOn = kept;
            if ((!stored->disposalKind.isEmpty() || stored->disposalDrafted.isValid()) && kept != a.disposedOn) {
                QSqlQuery order = db.exec(QStringLiteral("SELECT d.id, d.status = ?, d.type_code, d.doc_date FROM "
                                                         "asset_events e JOIN documents d ON d.id = e.document_id "
                                                         "WHERE e.asset_id = ? AND e.kind = ? AND e.reversed_by IS "
                                                         "NULL ORDER BY e.id DESC LIMIT 1"),
                                          {docstatus::Posted, a.id, assetevent::Disposal});
                QString named;
                QString undo = QStringLiteral("сторнирайте");
                if (order.next()) {
                    named = DocumentRepository(db).reference(order.value(0).toLongLong());
                    if (!order.value(1).toBool()) {
                        named = QStringLiteral("черновата %1 от %2")
                                    .arg(order.value(2).toString(), dateText(fromIsoDate(order.value(3).toString())));
                        undo = QStringLiteral("изтрийте");
                    }
                }
                order.finish();
                if (named.isEmpty())
                    return fail(QStringLiteral("Актив %1 е отписан на %2: датата на отписването не се променя и не се "
                                               "изтрива в картона.")
                                    .arg(stored->inventoryNo, dateText(kept)));
                return fail(QStringLiteral("Актив %1 е отписан на %2 с %3: датата на отписването не се променя и не се "
                                           "изтрива в картона. Ако активът е още на фирмата, %4 %3.")
                                .arg(stored->inventoryNo, dateText(kept), named, undo));
            }
            if (const QString held = cardChange(*stored, a); !held.isEmpty())
                return fail(held);
        }
        if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM fixed_assets WHERE inventory_no = ? AND id <> ?)"),
                      {inventoryNo, a.id})
                .toBool())
            return fail(QStringLiteral("Вече има актив с инвентарен номер %1.").arg(inventoryNo));

        QVariantList values = {inventoryNo,
                               name,
                               a.accountCode,
                               a.depreciationCode,
                               a.expenseCode,
                               a.taxCategory,
                               isoDate(firstDay(a.commissionedOn.year(), a.commissionedOn.month())),
                               a.cost.cents,
                               a.rate.micros,
                               a.taxRate.micros,
                               a.openingAccumulated.cents,
                               a.openingTaxAccumulated.cents,
                               dateOrNull(a.openingUntil),
                               dateOrNull(a.disposedOn),
                               undepreciated};
        qint64 id = a.id;
        if (isNew) {
            id = db.exec(QStringLiteral("INSERT INTO fixed_assets (inventory_no, name, account_code, depreciation_code, "
                                        "expense_code, tax_category, commissioned_on, cost_cents, rate_micros, "
                                        "tax_rate_micros, opening_accumulated_cents, opening_tax_accumulated_cents, "
                                        "opening_until, disposed_on, method) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                        "?, ?, CASE WHEN ? THEN '%1' ELSE '%2' END)")
                             .arg(assetmethod::None, assetmethod::Linear),
                         values)
                     .lastInsertId()
                     .toLongLong();
        } else {
            values << id;
            // The method changes here only between depreciated and not: the others are the asset's details.
            db.exec(QStringLiteral("UPDATE fixed_assets SET inventory_no = ?, name = ?, account_code = ?, "
                                   "depreciation_code = ?, expense_code = ?, tax_category = ?, commissioned_on = ?, "
                                   "cost_cents = ?, rate_micros = ?, tax_rate_micros = ?, opening_accumulated_cents = ?, "
                                   "opening_tax_accumulated_cents = ?, opening_until = ?, disposed_on = ?, method = CASE "
                                   "WHEN ? THEN '%1' WHEN method = '%1' THEN '%2' ELSE method END WHERE id = ?")
                        .arg(assetmethod::None, assetmethod::Linear),
                    values);
        }
        writeAudit(db, user,
                   QStringLiteral("%1 актив %2 %3")
                       .arg(isNew ? QStringLiteral("Добавен") : QStringLiteral("Променен"), inventoryNo, name),
                   Entity, id);
        return OpResult{id, QString()};
    });
}

Money AssetService::monthlyOf(Money amount, Decimal annualRate)
{
    // Formed without the full product, so that no value of the register can overflow it.
    return Money{mulDivRound(amount.cents, annualRate.micros, 1200000000)};
}

bool AssetService::suspended(const FixedAsset &asset, int year, int month, bool tax) const
{
    QString sql = QStringLiteral("SELECT EXISTS (SELECT 1 FROM asset_suspensions WHERE asset_id = ? AND from_date <= ? "
                                 "AND (until_date IS NULL OR until_date >= ?)");
    if (tax)
        sql += QStringLiteral(" AND tax_too = 1");
    sql += QLatin1Char(')');
    return db.scalar(sql, {asset.id, isoDate(lastDay(year, month)), isoDate(firstDay(year, month))}).toBool();
}

Money AssetService::costAt(const FixedAsset &asset, int year, int month, bool tax) const
{
    QVariantList values{asset.id, isoDate(firstDay(year, month))};
    if (tax)
        values << assetevent::Improvement;
    const qint64 events =
        db.scalar(QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM asset_events "
                                 "WHERE asset_id = ? AND event_date < ? AND ")
                      + (tax ? QStringLiteral("kind = ?") : assetevent::changesCost()) + QStringLiteral(" AND ")
                      + assetevent::standing(),
                  values)
            .toLongLong();
    return asset.cost + Money{events};
}

namespace {

// A disposal through the program wrote off the depreciation accrued until then and the rest of the value: a month
// accrued after it, one before the disposal too, books nothing more for the asset.
bool writtenOff(const FixedAsset &asset)
{
    return !asset.disposalKind.isEmpty();
}

// What a month's due amount reads besides the asset itself.
struct MonthFacts {
    bool suspended = false;
    Money value;      // the value at the first day of the month
    qint64 units = 0; // the units of the month, for an asset depreciated by units
};

// A month of a linear plan: the nominal amount of the value, at most the room left. A nominal amount rounded down
// leaves its cents for a month past the life (36 × 333,33 of 12 000,00 leave 0,12): the month after which no more
// remains than what the rounding held back through it takes the whole room. A true part of a month (at 7 % a
// life of 171 3/7 months) stays for the month after.
struct LinearMonth {
    Money nominal;      // the monthly amount, rounded
    long double exact;  // the same in cents, unrounded

    LinearMonth(Money value, Decimal rate)
        : nominal(AssetService::monthlyOf(value, rate))
        , exact(static_cast<long double>(value.cents) * static_cast<long double>(rate.micros) / 1.2e9L)
    {
    }

    Money due(Money before, Money room) const
    {
        const Money x = nominal;
        if (room.cents <= 0 || x.cents <= 0)
            return {};
        if (x >= room)
            return room;
        const long double months = static_cast<long double>(before.cents) / static_cast<long double>(x.cents) + 1;
        const long double heldBack = (exact - static_cast<long double>(x.cents)) * months;
        return static_cast<long double>((room - x).cents) <= heldBack + 0.5L ? room : x;
    }
};

Money linearDue(Money value, Decimal rate, Money before, Money room)
{
    return room.cents <= 0 ? Money{} : LinearMonth(value, rate).due(before, room);
}

// The depreciation due for the month from what was read of it.
Money dueFrom(const FixedAsset &asset, int year, int month, bool tax, Money before, Money beforeYear,
              const std::function<MonthFacts()> &read)
{
    const int i = monthIndex(year, month);
    if (asset.kind == assetkind::Construction || asset.method == assetmethod::None)
        return {};
    if (monthIndex(asset.commissionedOn) >= i)
        return {};
    if (asset.openingUntil.isValid() && monthIndex(asset.openingUntil) >= i)
        return {};
    if (asset.disposedOn.isValid()) {
        const int disposed = monthIndex(asset.disposedOn);
        if (disposed < i)
            return {};
        if (disposed == i && (tax || !asset.disposalKind.isEmpty()))
            return {};
    }
    const MonthFacts facts = read();
    if (facts.suspended)
        return {};

    const Money value = facts.value;
    if (tax)
        return linearDue(value, asset.taxRate, before, value - before);

    const Money room = value - asset.salvage - before;
    if (room.cents < 1)
        return {};
    if (asset.method == assetmethod::Linear)
        return linearDue(value, asset.rate, before, room);
    Money x;
    if (asset.method == assetmethod::Declining) {
        // The base stays for the whole year; in the commissioning year it is the full value.
        const Money base = year == asset.commissionedOn.year() ? value : value - beforeYear;
        const qint64 effective = mulDivRound(asset.rate.micros, asset.factor.micros, 1000000);
        x = Money{mulDivRound(base.cents, effective, 1200000000)};
    } else {
        if (facts.units < 1 || asset.unitsTotal.micros < 1)
            return {};
        x = Money{mulDivRound((value - asset.salvage).cents, facts.units, asset.unitsTotal.micros)};
    }
    return x.cents > 0 ? std::min(x, room) : Money{};
}

// The accrual on the rows `d` of asset_depreciation and `doc` of its document counts for its month on the date `date`
// (an SQL expression of an ISO date; `status` that of the posted status): posted, no storno, not reversed by then and
// not replaced by then. A month is accrued again only once its accrual is reversed, so one reversed after the date
// beside a newer accrual of its month and asset dated by then was replaced by it: the month counts once, as accrued
// again. A newer accrual without the asset replaces nothing of it.
QString accrualInForce(const QString &status, const QString &date)
{
    return QStringLiteral("doc.status = %1 AND doc.storno_of IS NULL AND ").arg(status)
        + reversal::notReversedBy(QStringLiteral("doc.id"), date) + QStringLiteral(" AND (")
        + reversal::notReversed(QStringLiteral("doc.id"))
        + QStringLiteral(" OR NOT EXISTS (SELECT 1 FROM asset_depreciation nd JOIN documents ndoc ON ndoc.id = "
                         "nd.document_id WHERE nd.asset_id = d.asset_id AND nd.year = d.year AND nd.month = d.month "
                         "AND ndoc.id > doc.id AND ndoc.status = %1 AND ndoc.storno_of IS NULL AND ndoc.doc_date <= %2 "
                         "AND ")
              .arg(status, date)
        + reversal::notReversedBy(QStringLiteral("ndoc.id"), date) + QStringLiteral("))");
}

// The tax book: a month accrued keeps the tax depreciation its posted accrual recorded, at the rate of then; any
// other month (skipped, or its accrual reversed) by the plan from the asset's first month, at the asset's rate now.
// The accruals, the suspensions of the tax book and the improvements are read once, of one asset or of every one.
// With `by`, a month keeps the accrual in force on that day (`accrualInForce`).
class TaxBook {
public:
    TaxBook(const Database &db, qint64 assetId, const QDate &by = {})
    {
        const QString one = assetId > 0 ? QStringLiteral(" AND asset_id = ?") : QString();
        const QVariantList values = assetId > 0 ? QVariantList{assetId} : QVariantList{};
        db.each(QStringLiteral("SELECT d.asset_id, d.year * 12 + d.month, SUM(d.tax_cents) FROM asset_depreciation d "
                               "JOIN documents doc ON doc.id = d.document_id WHERE ")
                    + accrualInForce(QStringLiteral("?1"), QStringLiteral("?2"))
                    + (assetId > 0 ? QStringLiteral(" AND d.asset_id = ?3") : QString())
                    + QStringLiteral(" GROUP BY d.asset_id, d.year, d.month"),
                QVariantList{docstatus::Posted, by.isValid() ? isoDate(by) : QStringLiteral("9999-12-31")} + values,
                [&](const SqlRow &q) { accrued_[q.integer(0)].insert(int(q.integer(1)), q.integer(2)); });
        db.each(QStringLiteral("SELECT asset_id, from_date, COALESCE(until_date, '') FROM asset_suspensions "
                               "WHERE tax_too = 1")
                    + one,
                values, [&](const SqlRow &q) {
                    const QDate until = fromIsoDate(q.text(2));
                    suspensions_[q.integer(0)].append(
                        {monthIndex(fromIsoDate(q.text(1))), until.isValid() ? monthIndex(until) : NoEnd});
                });
        // An improvement counts from the month after its date, as in the value at the first day of a month.
        db.each(QStringLiteral("SELECT asset_id, event_date, amount_cents FROM asset_events WHERE kind = ? AND ")
                    + assetevent::standing() + one,
                QVariantList{assetevent::Improvement} + values, [&](const SqlRow &q) {
                    improvements_[q.integer(0)].append({monthIndex(fromIsoDate(q.text(1))) + 1, q.integer(2)});
                });
    }

    // The opening amount and the tax depreciation of the months before the month: of the accruals where posted,
    // else the rules of dueFrom's tax book, with what stays the same from month to month worked out once: no month
    // of an asset under construction, none up to its commissioning or opening month, none from its disposal month on.
    Money before(const FixedAsset &asset, int year, int month) const
    {
        Money running = asset.openingTaxAccumulated;
        if (asset.kind == assetkind::Construction || asset.method == assetmethod::None)
            return running;
        int target = monthIndex(year, month);
        if (asset.disposedOn.isValid())
            target = std::min(target, monthIndex(asset.disposedOn));
        int i = monthIndex(asset.commissionedOn) + 1;
        if (asset.openingUntil.isValid())
            i = std::max(i, monthIndex(asset.openingUntil) + 1);
        const QList<Span> stops = suspensions_.value(asset.id);
        const QList<std::pair<int, qint64>> added = improvements_.value(asset.id);
        const QHash<int, qint64> accrued = accrued_.value(asset.id);
        // Nothing more is due once the running total reaches the highest value the asset comes to.
        Money ceiling = asset.cost;
        for (const auto &[from, cents] : added)
            ceiling += Money{cents};
        Money value{-1};
        std::optional<LinearMonth> linear;
        for (; i < target && running < ceiling; ++i) {
            if (const auto recorded = accrued.constFind(i); recorded != accrued.constEnd()) {
                running += Money{*recorded};
                continue;
            }
            if (std::any_of(stops.cbegin(), stops.cend(), [&](const Span &s) { return s.from <= i && i <= s.until; }))
                continue;
            Money now = asset.cost;
            for (const auto &[from, cents] : added) {
                if (from <= i)
                    now += Money{cents};
            }
            if (now != value) {
                value = now;
                linear.emplace(value, asset.taxRate);
            }
            running += linear->due(running, value - running);
        }
        return running;
    }

private:
    static constexpr int NoEnd = std::numeric_limits<int>::max();
    struct Span {
        int from;
        int until;
    };
    QHash<qint64, QHash<int, qint64>> accrued_; // the posted tax depreciation by month index
    QHash<qint64, QList<Span>> suspensions_;
    QHash<qint64, QList<std::pair<int, qint64>>> improvements_;
};

// Two sums of every asset: of the accounting book and of the tax book.
using BookSums = QHash<qint64, std::pair<qint64, qint64>>;

BookSums sumsByAsset(const Database &db, const QString &sql, const QVariantList &values)
{
    BookSums sums;
    db.each(sql, values, [&](const SqlRow &q) { sums.insert(q.integer(0), {q.integer(1), q.integer(2)}); });
    return sums;
}

// What the due amounts of one month read, for every asset at once.
struct MonthReads {
    BookSums suspended; // any suspension; one in the tax book too
    BookSums events;    // the value's changes before the month
    BookSums before;    // the posted accruals before the month
    BookSums beforeYear;
    QHash<qint64, qint64> units;
    std::optional<TaxBook> taxBook; // read when the tax book is asked for

    MonthReads(const Database &db, int year, int month, bool withTax)
    {
        if (withTax)
            taxBook.emplace(db, 0);
        suspended = sumsByAsset(db,
                                QStringLiteral("SELECT asset_id, 1, MAX(tax_too = 1) FROM asset_suspensions "
                                               "WHERE from_date <= ? AND (until_date IS NULL OR until_date >= ?) "
                                               "GROUP BY asset_id"),
                                {isoDate(lastDay(year, month)), isoDate(firstDay(year, month))});
        events = sumsByAsset(db,
                             QStringLiteral("SELECT asset_id, SUM(amount_cents), "
                                            "SUM(CASE WHEN kind = ? THEN amount_cents ELSE 0 END) "
                                            "FROM asset_events WHERE event_date < ? AND ")
                                 + assetevent::changesCost() + QStringLiteral(" AND ") + assetevent::standing()
                                 + QStringLiteral(" GROUP BY asset_id"),
                             {assetevent::Improvement, isoDate(firstDay(year, month))});
        // Only posted accruals count that are no storno and were not reversed; the tax book follows its plan.
        const QString posted = QStringLiteral(
            "SELECT d.asset_id, SUM(d.amount_cents), 0 FROM asset_depreciation d "
            "JOIN documents doc ON doc.id = d.document_id "
            "WHERE d.year * 12 + d.month - 1 < ? AND doc.status = ? AND doc.storno_of IS NULL AND ")
            + reversal::notReversed(QStringLiteral("doc.id")) + QStringLiteral(" GROUP BY d.asset_id");
        before = sumsByAsset(db, posted, {monthIndex(year, month) - 1, docstatus::Posted});
        beforeYear = sumsByAsset(db, posted, {monthIndex(year, 1) - 1, docstatus::Posted});
        db.each(QStringLiteral("SELECT asset_id, units_micros FROM asset_units WHERE year = ? AND month = ?"),
                {year, month}, [&](const SqlRow &q) { units.insert(q.integer(0), q.integer(1)); });
    }

    static qint64 side(const BookSums &sums, qint64 id, bool tax)
    {
        const auto it = sums.constFind(id);
        return it == sums.constEnd() ? 0 : tax ? it->second : it->first;
    }

    Money accumulated(const BookSums &sums, const FixedAsset &asset, bool tax) const
    {
        return Money{side(sums, asset.id, tax)} + (tax ? asset.openingTaxAccumulated : asset.openingAccumulated);
    }

    Money due(const FixedAsset &asset, int year, int month, bool tax) const
    {
        if (writtenOff(asset))
            return {};
        const Money done = tax ? taxBook->before(asset, year, month) : accumulated(before, asset, false);
        return dueFrom(asset, year, month, tax, done, accumulated(beforeYear, asset, tax),
                       [&] {
                           const auto s = suspended.constFind(asset.id);
                           return MonthFacts{s != suspended.constEnd() && (!tax || s->second != 0),
                                             asset.cost + Money{side(events, asset.id, tax)},
                                             units.value(asset.id)};
                       });
    }
};

// The register as the accrual reads it: only what the due amounts and the posting lines need, in the order of
// the inventory numbers.
QList<FixedAsset> assetsToAccrue(const Database &db)
{
    QList<FixedAsset> list;
    SharedTexts shared;
    db.each(QStringLiteral("SELECT a.id, ") + accrualColumns() + QStringLiteral(" FROM fixed_assets a ORDER BY a.inventory_no"),
            {}, [&](const SqlRow &q) { list << accrualFacts(q, shared); });
    return list;
}

} // namespace

Money AssetService::accumulatedBefore(const FixedAsset &asset, int year, int month, bool tax, const QDate &on) const
{
    if (tax)
        return TaxBook(db, asset.id).before(asset, year, month);
    // The accruals in force (on the date, when there is one).
    const qint64 posted =
        db.scalar(QStringLiteral("SELECT COALESCE(SUM(d.amount_cents), 0) FROM asset_depreciation d "
                                 "JOIN documents doc ON doc.id = d.document_id "
                                 "WHERE d.asset_id = ?1 AND d.year * 12 + d.month - 1 < ?2 AND ")
                      + accrualInForce(QStringLiteral("?3"), QStringLiteral("?4")),
                  {asset.id, monthIndex(year, month) - 1, docstatus::Posted,
                   on.isValid() ? isoDate(on) : QStringLiteral("9999-12-31")})
            .toLongLong();
    return Money{posted} + asset.openingAccumulated;
}

Money AssetService::taxValueAt(const FixedAsset &asset, const QDate &date) const
{
    const QDate next = firstDay(date.year(), date.month()).addMonths(1);
    return costAt(asset, next.year(), next.month(), true) - accumulatedBefore(asset, date.year(), date.month(), true);
}

Money AssetService::dueWith(const FixedAsset &asset, int year, int month, bool tax, Money before, Money beforeYear,
                           Money change) const
{
    return dueFrom(asset, year, month, tax, before, beforeYear, [&] {
        MonthFacts facts;
        facts.suspended = suspended(asset, year, month, tax);
        if (facts.suspended)
            return facts;
        facts.value = costAt(asset, year, month, tax) + change;
        if (!tax && asset.method != assetmethod::Linear && asset.method != assetmethod::Declining)
            facts.units = db.scalar(QStringLiteral("SELECT units_micros FROM asset_units WHERE asset_id = ? AND year = ? "
                                                   "AND month = ?"),
                                    {asset.id, year, month})
                              .toLongLong();
        return facts;
    });
}

Money AssetService::dueFor(const FixedAsset &asset, int year, int month, bool tax) const
{
    return writtenOff(asset) ? Money{} : dueInUse(asset, year, month, tax);
}

Money AssetService::dueInUse(const FixedAsset &asset, int year, int month, bool tax) const
{
    return dueWith(asset, year, month, tax, accumulatedBefore(asset, year, month, tax),
                   accumulatedBefore(asset, year, 1, tax));
}

QList<AssetState> AssetService::register_(int year, int month) const
{
    const int nextYear = month == 12 ? year + 1 : year;
    const int nextMonth = month == 12 ? 1 : month + 1;
    const TaxBook taxBook(db, 0);
    QList<AssetState> list;
    for (const FixedAsset &a : assets()) {
        AssetState s;
        s.asset = a;
        s.cost = costAt(a, nextYear, nextMonth, false);
        s.taxCost = costAt(a, nextYear, nextMonth, true);
        // A linear asset shows its nominal monthly amount; the others what is due by the accruals, a written-off
        // one too for the months it was in use.
        s.monthly = a.method == assetmethod::Linear
            ? monthlyOf(s.cost, a.rate)
            : dueInUse(a, year, month, false);
        s.accumulated = accumulatedBefore(a, nextYear, nextMonth, false, lastDay(year, month));
        s.taxAccumulated = taxBook.before(a, nextYear, nextMonth);
        list << s;
    }
    return list;
}

QList<AssetPlanRow> AssetService::plan(int year) const
{
    QList<AssetPlanRow> list;
    const TaxBook taxBook(db, 0);
    for (const FixedAsset &a : assets()) {
        AssetPlanRow row;
        row.asset = a;
        const Money beforeYear = accumulatedBefore(a, year, 1, false);
        Money running = beforeYear;
        for (int m = 1; m <= 12; ++m) {
            const Money due = dueWith(a, year, m, false, running, beforeYear);
            running += due;
            row.accounting += due;
        }
        row.tax = taxBook.before(a, year + 1, 1) - taxBook.before(a, year, 1);
        list << row;
    }
    return list;
}

Money AssetService::taxDepreciation(int year) const
{
    const QList<FixedAsset> all = assets();
    const auto heldBy = [&](int end) {
        const QDate day(end, 12, 31);
        const TaxBook taxBook(db, 0, day);
        Money held;
        for (FixedAsset a : all) {
            const std::optional<FixedAsset::Disposal> gone = a.disposalOn(day);
            a.disposedOn = gone ? gone->on : QDate();
            a.disposalKind = gone ? gone->kind : QString();
            held += taxBook.before(a, end + 1, 1);
        }
        return held;
    };
    return heldBy(year) - heldBy(year - 1);
}

Money AssetService::bookedDepreciation(int year) const
{
    // As the ledger holds it: an accrual counts in the year of its document, its reversal in the year of the storno.
    return Money{db.scalar(QStringLiteral("SELECT (SELECT COALESCE(SUM(d.amount_cents), 0) FROM asset_depreciation d "
                                          "JOIN documents doc ON doc.id = d.document_id WHERE doc.status = ?1 "
                                          "AND doc.storno_of IS NULL AND doc.doc_date BETWEEN ?2 AND ?3) "
                                          "- (SELECT COALESCE(SUM(d.amount_cents), 0) FROM documents s "
                                          "JOIN asset_depreciation d ON d.document_id = s.storno_of "
                                          "WHERE s.status = ?1 AND s.doc_date BETWEEN ?2 AND ?3)"),
                           {docstatus::Posted, isoDate(QDate(year, 1, 1)), isoDate(QDate(year, 12, 31))})
                     .toLongLong()};
}

qint64 AssetService::documentFor(int year, int month) const
{
    return db.scalar(QStringLiteral("SELECT d.document_id FROM asset_depreciation d "
                                    "JOIN documents doc ON doc.id = d.document_id "
                                    "WHERE d.year = ? AND d.month = ? AND doc.storno_of IS NULL AND ")
                         + reversal::notReversed(QStringLiteral("doc.id")) + QStringLiteral(" LIMIT 1"),
                     {year, month})
        .toLongLong();
}

QStringList AssetService::monthsWithoutDepreciation(int year) const
{
    QStringList months;
    for (int month = 1; month <= 12; ++month) {
        const qint64 doc = documentFor(year, month);
        if (doc != 0
            && db.scalar(QStringLiteral("SELECT status = ? FROM documents WHERE id = ?"), {docstatus::Posted, doc}).toBool())
            continue;
        if (accrualDue(year, month))
            months << periodLabel(year, month);
    }
    return months;
}

QList<AssetDue> AssetService::dues(int year, int month) const
{
    QList<AssetDue> list;
    const MonthReads reads(db, year, month, true);
    for (const FixedAsset &a : assetsToAccrue(db)) {
        const AssetDue due{a, reads.due(a, year, month, false), reads.due(a, year, month, true)};
        if (due.amount.cents != 0 || due.tax.cents != 0)
            list << due;
    }
    return list;
}

OpResult AssetService::accrue(int year, int month, bool post) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::FaPost);
        if (!refusal.isEmpty())
            return fail(refusal);
        DocumentService documents(db, user, PostingAccounts{});
        documents.guard = rights::EntryRights::only(rights::FaPost);

        const QString label = periodLabel(year, month);
        const qint64 draft = documentFor(year, month);
        if (draft != 0) {
            const std::optional<Document> doc = DocumentRepository(db).load(draft);
            if (doc && doc->posted)
                return fail(QStringLiteral("Амортизациите за %1 вече са начислени (%2).").arg(label, doc->reference()));
        }

        const QList<AssetDue> due = dues(year, month);
        const QList<EntryLine> lines = accrualLines(due);
        if (lines.isEmpty())
            return fail(QStringLiteral("Няма активи за амортизиране през %1.").arg(label));

        if (draft != 0) {
            db.exec(QStringLiteral("DELETE FROM asset_depreciation WHERE document_id = ?"), {draft});
            const OpResult removed = documents.deleteDraft(draft);
            if (!removed.ok())
                return removed;
        }
        DocumentInput input;
        input.typeCode = doctype::Memorial;
        input.date = accrualDate(year, month);
        input.partnerLabel = QStringLiteral("Вътрешен документ");
        input.basis = QStringLiteral("Амортизации за м. %1").arg(label);
        const OpResult saved = documents.saveLines(input, lines, post);
        if (!saved.ok())
            return saved;
        // Many rows of one kept statement: written without a query object each.
        const QString insertRow = QStringLiteral("INSERT INTO asset_depreciation (asset_id, year, month, document_id, "
                                                 "amount_cents, tax_cents) VALUES (?, ?, ?, ?, ?, ?)");
        for (const AssetDue &d : due)
            db.each(insertRow, {d.asset.id, year, month, saved.id, d.amount.cents, d.tax.cents}, [](const SqlRow &) {});
        return OpResult{saved.id, QString()};
    });
}

Money AssetService::heldOn(const QString &account) const
{
    // From the first year of the books: its openings, if any, and every line since. A later year's openings may be
    // a carry made before the year behind them was whole, so they are not read.
    const QString first = db.scalar(QStringLiteral("SELECT MIN(y) FROM (SELECT MIN(fiscal_year) || '' AS y FROM "
                                                   "opening_balances UNION ALL SELECT substr(MIN(doc_date), 1, 4) "
                                                   "FROM documents WHERE status = ?)"),
                                    {docstatus::Posted})
                              .toString();
    const int year = first.toInt();
    const QDate from = year > 0 ? QDate(year, 1, 1) : QDate(1, 1, 1);
    return Ledger(db).turnover(account, from, QDate(9999, 12, 31)).closing();
}

QString AssetService::transferBefore(const FixedAsset &asset, const QDate &date) const
{
    const QString last = db.scalar(QStringLiteral("SELECT MAX(event_date) FROM asset_events WHERE asset_id = ? AND "
                                                  "kind = ?"),
                                   {asset.id, assetevent::Transfer})
                             .toString();
    if (last.isEmpty() || last <= isoDate(date))
        return {};
    return QStringLiteral("Актив %1 е преместен на %2: въведете преместването с тази дата или по-късна.")
        .arg(asset.inventoryNo, dateText(fromIsoDate(last)));
}

QHash<qint64, AssetService::Carried> AssetService::carriedOff() const
{
    QHash<qint64, Carried> out;
    db.each(QStringLiteral("SELECT e.asset_id, e.from_text, e.event_date, COALESCE(SUM(CASE WHEN d.status = ? THEN "
                           "l.amount_cents END), 0) FROM asset_events e LEFT JOIN documents d ON d.id = e.document_id "
                           "LEFT JOIN entries l ON l.document_id = e.document_id AND l.credit_code = e.from_text "
                           "WHERE e.kind = ? AND e.from_text <> '' GROUP BY e.id ORDER BY e.id"),
            {docstatus::Posted, assetevent::Commission}, [&](const SqlRow &q) {
                out.insert(q.integer(0), Carried{q.text(1), fromIsoDate(q.text(2)), Money{}, Money{q.integer(3)}});
            });
    // The cost the commissioning carried, whatever became of its order; the register is read once.
    if (out.isEmpty())
        return out;
    for (const FixedAsset &a : assets()) {
        const auto it = out.find(a.id);
        if (it == out.end())
            continue;
        it->amount = commissionedCost(*this, a, it->on);
    }
    return out;
}

AssetService::Stage AssetService::stageOn(const FixedAsset &asset, const QDate &date,
                                          const QHash<qint64, Carried> &carried)
{
    const auto c = carried.constFind(asset.id);
    const bool since = c != carried.cend() && c->on > date;
    Stage s;
    s.building = since || asset.kind == assetkind::Construction;
    s.listed = s.building || asset.commissionedOn <= date;
    s.account = since ? c->from : asset.accountCode;
    return s;
}

bool AssetService::accrualDue(int year, int month) const
{
    const MonthReads reads(db, year, month, false);
    const QList<FixedAsset> all = assetsToAccrue(db);
    return std::any_of(all.cbegin(), all.cend(),
                       [&](const FixedAsset &a) { return reads.due(a, year, month, false).cents > 0; });
}

bool AssetService::hasDepreciation(qint64 assetId) const
{
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM asset_depreciation WHERE asset_id = ?)"), {assetId})
        .toBool();
}

bool AssetService::accrualPosted(int year, int month) const
{
    const qint64 doc = documentFor(year, month);
    return doc != 0
        && db.scalar(QStringLiteral("SELECT status = ? FROM documents WHERE id = ?"), {docstatus::Posted, doc}).toBool();
}


QList<AssetService::TaxCategory> AssetService::taxCategories() const
{
    QList<TaxCategory> result;
    QSqlQuery q = db.exec(QStringLiteral("SELECT code, name, max_rate_micros FROM tax_categories ORDER BY rowid"));
    while (q.next())
        result.append(TaxCategory{q.value(0).toString(), q.value(1).toString(), Decimal{q.value(2).toLongLong()}});
    return result;
}

} // namespace tuvel
