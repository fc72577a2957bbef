// The monthly depreciation of a register of fixed assets, posted: the asset service's accrual against the floor,
// which reads the register and, in one statement each, the month's suspensions, the events before it, the posted
// accruals before the month and before its year, the month's units and, for the tax book, the posted accruals of
// each month and, for the tax plan from each asset's first month in the months without one, every suspension of the
// tax book and every improvement, works out the same amounts by the same rules the way the program does (each plan
// walked month by month, what stays the same between months worked out once), and
// writes the same document, journal lines and rows of the month, posted: the draft with its creator, the next
// number of the series, the posting and the audit record with the captured changes, in the text the program
// writes. Run at one tenth of the register and at the whole of it.

#include "bench.h"
#include "company.h"

#include "core/database.h"
#include "core/money.h"
#include "services/assets.h"

#include <QDate>
#include <QHash>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

namespace tuvel::bench {

namespace {

const char *const AssetAccountsSql = "INSERT INTO accounts (code, name, kind) VALUES ('204', 'Машини', 'active'), "
                                     "('241', 'Амортизация', 'passive'), ('603', 'Разходи за амортизация', 'expense')";

// A register of `count` assets commissioned over five years: most linear, every tenth declining, every 25th by
// units; every 20th suspended from February 2026 (every 40th in the tax book too), every 7th improved in 2025,
// every 13th disposed of in April 2026; and a posted accrual of January 2026 for all of them.
void fillAssets(const QString &path, int count)
{
    Floor floor(path);
    floor.exec(AssetAccountsSql);
    floor.exec("BEGIN");
    Floor::Statement asset(floor.handle(),
                           "INSERT INTO fixed_assets (id, inventory_no, name, account_code, depreciation_code, "
                           "expense_code, tax_category, commissioned_on, cost_cents, rate_micros, tax_rate_micros, "
                           "disposed_on, method, factor_micros, units_total_micros) "
                           "VALUES (?, ?, ?, '204', '241', '603', 'IV', ?, ?, ?, ?, ?, ?, 2000000, ?)");
    Floor::Statement units(floor.handle(), "INSERT INTO asset_units (asset_id, year, month, units_micros) VALUES (?, 2026, ?, ?)");
    Floor::Statement suspension(floor.handle(), "INSERT INTO asset_suspensions (asset_id, from_date, tax_too) "
                                                "VALUES (?, '2026-02-01', ?)");
    Floor::Statement event(floor.handle(), "INSERT INTO asset_events (asset_id, event_date, kind, amount_cents) "
                                           "VALUES (?, '2025-06-10', 'improvement', ?)");
    Floor::Statement accrued(floor.handle(), "INSERT INTO asset_depreciation (asset_id, year, month, document_id, "
                                             "amount_cents, tax_cents) VALUES (?, 2026, 1, ?, ?, ?)");
    floor.exec("INSERT INTO documents (type_code, kind, number, number_seq, doc_date, partner_label, basis) "
               "VALUES ('МО', 'order', '0000000001', 1, '2026-01-31', 'Вътрешен документ', 'Амортизации за м. 01.2026')");
    const qint64 january = floor.lastInsertId();
    floor.exec("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
               "VALUES (last_insert_rowid(), 1, '603', '241', 100)");
    for (qint64 i = 1; i <= count; ++i) {
        const QByteArray method = i % 25 == 7 ? "units" : i % 10 == 3 ? "declining" : "linear";
        asset.bind(1, i).bind(2, QByteArray::number(i).rightJustified(6, '0')).bind(3, "Машина " + QByteArray::number(i));
        asset.bind(4, QDate(2021, 1, 1).addMonths(int(i % 60)).toString(Qt::ISODate).toUtf8());
        asset.bind(5, 100000 + (i * 7919) % 5000000).bind(6, 10000000 + (i % 5) * 2500000).bind(7, 30000000);
        if (i % 13 == 0)
            asset.bind(8, QByteArray("2026-04-15"));
        else
            asset.bindNull(8);
        asset.bind(9, method).bind(10, method == "units" ? 1000000000 : 0);
        asset.step();
        asset.done();
        if (method == "units") {
            for (int month = 2; month <= 6; ++month) {
                units.bind(1, i).bind(2, month).bind(3, 5000000 + (i % 7) * 1000000);
                units.step();
                units.done();
            }
        }
        if (i % 20 == 0) {
            suspension.bind(1, i).bind(2, i % 40 == 0 ? 1 : 0);
            suspension.step();
            suspension.done();
        }
        if (i % 7 == 0) {
            event.bind(1, i).bind(2, 5000 + i % 1000);
            event.step();
            event.done();
        }
        accrued.bind(1, i).bind(2, january).bind(3, 1000 + i % 500).bind(4, 1200 + i % 300);
        accrued.step();
        accrued.done();
    }
    floor.exec("UPDATE documents SET status = 'posted', posted_by = 'bench'");
    floor.exec("UPDATE doc_series SET next_no = 2 WHERE type_code = 'МО'");
    floor.exec("DELETE FROM audit_pending");
    floor.exec("COMMIT");
    floor.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

struct FloorAsset {
    qint64 id = 0;
    int commissioned = 0; // year × 12 + month
    int disposed = 0;     // 0: not disposed of
    int openingUntil = 0;
    bool construction = false;
    bool throughProgram = false; // disposed of through the program: nothing due in the month of it
    QByteArray method;
    QByteArray expense;
    QByteArray depreciation;
    qint64 cost = 0;
    qint64 rate = 0;
    qint64 taxRate = 0;
    qint64 factor = 0;
    qint64 unitsTotal = 0;
    qint64 salvage = 0;
    qint64 opening = 0;
    qint64 taxOpening = 0;
};

int monthOf(QByteArrayView iso)
{
    return iso.size() < 7 ? 0 : iso.first(4).toInt() * 12 + iso.sliced(5, 2).toInt();
}

// The two sums of one statement by asset, given its bound values.
QHash<qint64, QPair<qint64, qint64>> byAsset(Floor &floor, const char *sql, const std::function<void(Floor::Statement &)> &bind)
{
    QHash<qint64, QPair<qint64, qint64>> sums;
    Floor::Statement q(floor.handle(), sql);
    bind(q);
    while (q.step())
        sums.insert(q.integer(0), {q.integer(1), q.integer(2)});
    q.done();
    return sums;
}

qint64 floorMonthly(qint64 amount, qint64 rate)
{
    return mulDivRound(amount, rate, 1200000000);
}

// A linear month of one value at one rate: the nominal amount, or the whole room in the month after which no more
// is left than the rounding down of the nominal amounts held back. Its two amounts are worked out once a value.
struct FloorLinearMonth {
    qint64 nominal;
    long double exact;

    FloorLinearMonth(qint64 value, qint64 rate)
        : nominal(floorMonthly(value, rate))
        , exact(static_cast<long double>(value) * static_cast<long double>(rate) / 1.2e9L)
    {
    }

    qint64 due(qint64 accumulated, qint64 room) const
    {
        const qint64 x = nominal;
        if (room <= 0 || x <= 0)
            return 0;
        if (x >= room)
            return room;
        const long double heldBack = (exact - static_cast<long double>(x))
            * (static_cast<long double>(accumulated) / static_cast<long double>(x) + 1);
        return static_cast<long double>(room - x) <= heldBack + 0.5L ? room : x;
    }
};

qint64 floorLinear(qint64 value, qint64 rate, qint64 accumulated, qint64 room)
{
    return FloorLinearMonth(value, rate).due(accumulated, room);
}

// The tax book of every asset: its posted tax depreciation by month index, its suspensions (month indexes) and
// improvements (from the month after them).
struct FloorTaxBook {
    QHash<qint64, QHash<int, qint64>> accrued;
    QHash<qint64, QList<QPair<int, int>>> suspensions;
    QHash<qint64, QList<QPair<int, qint64>>> improvements;

    explicit FloorTaxBook(Floor &floor)
    {
        Floor::Statement d(floor.handle(),
                           "SELECT d.asset_id, d.year * 12 + d.month, SUM(d.tax_cents) FROM asset_depreciation d "
                           "JOIN documents doc ON doc.id = d.document_id WHERE doc.status = 'posted' "
                           "AND doc.storno_of IS NULL AND NOT EXISTS (SELECT 1 FROM documents s WHERE s.storno_of = "
                           "doc.id) GROUP BY d.asset_id, d.year, d.month");
        while (d.step())
            accrued[d.integer(0)].insert(int(d.integer(1)), d.integer(2));
        d.done();
        Floor::Statement s(floor.handle(), "SELECT asset_id, from_date, COALESCE(until_date, '') FROM asset_suspensions "
                                           "WHERE tax_too = 1");
        while (s.step()) {
            const int until = monthOf(s.utf8(2));
            suspensions[s.integer(0)].append({monthOf(s.utf8(1)), until == 0 ? INT_MAX : until});
        }
        s.done();
        Floor::Statement e(floor.handle(),
                           "SELECT asset_id, event_date, amount_cents FROM asset_events WHERE kind = 'improvement'");
        while (e.step())
            improvements[e.integer(0)].append({monthOf(e.utf8(1)) + 1, e.integer(2)});
        e.done();
    }

    // The tax depreciation of month i, given what the plan accumulated before it.
    qint64 due(const FloorAsset &a, int i, qint64 accumulated) const
    {
        if (a.construction || a.commissioned >= i || (a.openingUntil != 0 && a.openingUntil >= i))
            return 0;
        if (a.disposed != 0 && a.disposed <= i)
            return 0;
        for (const auto &[from, until] : suspensions.value(a.id)) {
            if (from <= i && i <= until)
                return 0;
        }
        qint64 value = a.cost;
        for (const auto &[from, cents] : improvements.value(a.id)) {
            if (from <= i)
                value += cents;
        }
        return floorLinear(value, a.taxRate, accumulated, value - accumulated);
    }

    // The opening amount and the months before month `index`, up to the disposal month and while the highest value
    // is not reached: a month accrued as posted, the others by the plan, the asset's accruals, suspensions and
    // improvements looked up once, the month's two amounts worked out again only when the value changes.
    qint64 before(const FloorAsset &a, int index) const
    {
        qint64 accumulated = a.taxOpening;
        if (a.construction)
            return accumulated;
        const QList<QPair<int, int>> stops = suspensions.value(a.id);
        const QList<QPair<int, qint64>> added = improvements.value(a.id);
        const QHash<int, qint64> posted = accrued.value(a.id);
        qint64 ceiling = a.cost;
        for (const auto &[from, cents] : added)
            ceiling += cents;
        const int last = a.disposed != 0 ? std::min(index, a.disposed) : index;
        qint64 value = -1;
        std::optional<FloorLinearMonth> linear;
        for (int i = std::max(a.commissioned, a.openingUntil) + 1; i < last && accumulated < ceiling; ++i) {
            if (const auto recorded = posted.constFind(i); recorded != posted.constEnd()) {
                accumulated += *recorded;
                continue;
            }
            if (std::any_of(stops.cbegin(), stops.cend(), [&](const auto &s) { return s.first <= i && i <= s.second; }))
                continue;
            qint64 now = a.cost;
            for (const auto &[from, cents] : added) {
                if (from <= i)
                    now += cents;
            }
            if (now != value) {
                value = now;
                linear.emplace(value, a.taxRate);
            }
            accumulated += linear->due(accumulated, value - accumulated);
        }
        return accumulated;
    }
};

// The floor's accrual of a month, posted.
void floorAccrue(Floor &floor, int year, int month)
{
    const int index = year * 12 + month;
    const QByteArray first = QDate(year, month, 1).toString(Qt::ISODate).toUtf8();
    const QByteArray last = QDate(year, month, 1).addMonths(1).addDays(-1).toString(Qt::ISODate).toUtf8();
    QList<FloorAsset> assets;
    {
        Floor::Statement q(floor.handle(),
                           "SELECT id, commissioned_on, COALESCE(disposed_on, ''), COALESCE(opening_until, ''), kind, "
                           "disposal_kind, method, expense_code, depreciation_code, cost_cents, rate_micros, "
                           "tax_rate_micros, factor_micros, units_total_micros, salvage_cents, "
                           "opening_accumulated_cents, opening_tax_accumulated_cents FROM fixed_assets ORDER BY inventory_no");
        while (q.step()) {
            FloorAsset a;
            a.id = q.integer(0);
            a.commissioned = monthOf(q.utf8(1));
            a.disposed = monthOf(q.utf8(2));
            a.openingUntil = monthOf(q.utf8(3));
            a.construction = q.utf8(4) == QByteArrayView("construction");
            a.throughProgram = !q.utf8(5).isEmpty();
            a.method = q.text(6);
            a.expense = q.text(7);
            a.depreciation = q.text(8);
            a.cost = q.integer(9);
            a.rate = q.integer(10);
            a.taxRate = q.integer(11);
            a.factor = q.integer(12);
            a.unitsTotal = q.integer(13);
            a.salvage = q.integer(14);
            a.opening = q.integer(15);
            a.taxOpening = q.integer(16);
            assets << a;
        }
        q.done();
    }
    const auto suspended = byAsset(floor,
                                   "SELECT asset_id, 1, MAX(tax_too) FROM asset_suspensions WHERE from_date <= ?2 "
                                   "AND (until_date IS NULL OR until_date >= ?1) GROUP BY asset_id",
                                   [&](Floor::Statement &q) { q.bind(1, first).bind(2, last); });
    const auto events = byAsset(floor,
                                "SELECT asset_id, SUM(amount_cents), SUM(CASE WHEN kind = 'improvement' THEN amount_cents "
                                "ELSE 0 END) FROM asset_events WHERE event_date < ? "
                                "AND kind IN ('improvement', 'revaluation', 'impairment') GROUP BY asset_id",
                                [&](Floor::Statement &q) { q.bind(1, first); });
    const char *const postedSql = "SELECT d.asset_id, SUM(d.amount_cents), SUM(d.tax_cents) FROM asset_depreciation d "
                                  "JOIN documents doc ON doc.id = d.document_id "
                                  "WHERE d.year * 12 + d.month < ? AND doc.status = 'posted' AND doc.storno_of IS NULL "
                                  "AND NOT EXISTS (SELECT 1 FROM documents s WHERE s.storno_of = doc.id) GROUP BY d.asset_id";
    const auto before = byAsset(floor, postedSql, [&](Floor::Statement &q) { q.bind(1, index); });
    const auto beforeYear = byAsset(floor, postedSql, [&](Floor::Statement &q) { q.bind(1, year * 12 + 1); });
    const auto units = byAsset(floor, "SELECT asset_id, units_micros, 0 FROM asset_units WHERE year = ? AND month = ?",
                               [&](Floor::Statement &q) { q.bind(1, year).bind(2, month); });
    const FloorTaxBook taxBook(floor);

    struct Due {
        qint64 asset;
        qint64 amount;
        qint64 tax;
    };
    QList<Due> dues;
    std::map<std::pair<QByteArray, QByteArray>, qint64> pairs;
    for (const FloorAsset &a : std::as_const(assets)) {
        // The accounting book from the posted accruals, the tax book from its plan.
        const auto accounting = [&]() -> qint64 {
            if (a.construction || a.commissioned >= index || (a.openingUntil != 0 && a.openingUntil >= index))
                return 0;
            if (a.disposed != 0 && (a.disposed < index || (a.disposed == index && a.throughProgram)))
                return 0;
            if (suspended.contains(a.id))
                return 0;
            const qint64 value = a.cost + events.value(a.id).first;
            const qint64 accumulated = before.value(a.id).first + a.opening;
            const qint64 room = value - a.salvage - accumulated;
            if (room < 1)
                return 0;
            qint64 x = 0;
            if (a.method == "linear") {
                return floorLinear(value, a.rate, accumulated, room);
            } else if (a.method == "declining") {
                const auto y = beforeYear.value(a.id);
                const qint64 base = year == a.commissioned / 12 - (a.commissioned % 12 == 0 ? 1 : 0)
                    ? value
                    : value - (y.first + a.opening);
                x = mulDivRound(base, mulDivRound(a.rate, a.factor, 1000000), 1200000000);
            } else {
                const qint64 u = units.value(a.id).first;
                if (u < 1 || a.unitsTotal < 1)
                    return 0;
                x = mulDivRound(value - a.salvage, u, a.unitsTotal);
            }
            return x > 0 ? std::min(x, room) : 0;
        };
        const qint64 due[2] = {accounting(), taxBook.due(a, index, taxBook.before(a, index))};
        if (due[0] != 0 || due[1] != 0)
            dues << Due{a.id, due[0], due[1]};
        if (due[0] > 0)
            pairs[{a.expense, a.depreciation}] += due[0];
    }

    floor.exec("BEGIN IMMEDIATE");
    // The draft with its creator and its lines, as the document service inserts them.
    Floor::Statement document(floor.handle(),
                              "INSERT INTO documents (type_code, kind, doc_date, partner_label, basis, status, paid, "
                              "created_by) VALUES ('МО', 'order', ?, 'Вътрешен документ', ?, 'draft', 0, 'bench')");
    document.bind(1, last);
    document.bind(2, QStringLiteral("Амортизации за м. %1.%2").arg(month, 2, 10, QLatin1Char('0')).arg(year).toUtf8());
    document.step();
    document.done();
    const qint64 id = floor.lastInsertId();
    Floor::Statement line(floor.handle(), "INSERT INTO entries (document_id, line_no, debit_code, credit_code, "
                                          "amount_cents, note) VALUES (?, ?, ?, ?, ?, 'По счетоводен амортизационен план')");
    int n = 0;
    for (const auto &[accounts, amount] : pairs) {
        line.bind(1, id).bind(2, ++n).bind(3, accounts.first).bind(4, accounts.second).bind(5, amount);
        line.step();
        line.done();
    }
    // The next number of the series of memorial orders (refused when it falls in a range of its own), taken.
    Floor::Statement next(floor.handle(),
                          "SELECT s.type_code, s.next_no, EXISTS (SELECT 1 FROM doc_number_ranges r "
                          "WHERE r.type_code = s.type_code AND s.next_no BETWEEN r.first_no AND r.last_no), "
                          "(SELECT pad_width FROM doc_types WHERE code = 'МО') "
                          "FROM doc_series s WHERE s.type_code = (SELECT COALESCE(series, code) FROM doc_types "
                          "WHERE code = 'МО')");
    if (!next.step() || next.integer(2) != 0) {
        std::fprintf(stderr, "floor: no number for the memorial order\n");
        std::exit(2);
    }
    const QByteArray series = next.text(0);
    const qint64 seq = next.integer(1);
    const int padWidth = int(next.integer(3));
    next.done();
    Floor::Statement take(floor.handle(), "UPDATE doc_series SET next_no = next_no + 1 WHERE type_code = ?");
    take.bind(1, series);
    take.step();
    take.done();
    const QByteArray number = QByteArray::number(seq).rightJustified(padWidth, '0');
    Floor::Statement post(floor.handle(),
                          "UPDATE documents SET number = ?, number_seq = ?, status = 'posted', posted_by = 'bench', "
                          "posted_at = strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime') "
                          "WHERE id = ? AND status = 'draft'");
    post.bind(1, number).bind(2, seq).bind(3, id);
    post.step();
    post.done();
    // The audit record of the posting with the changes the capture holds, in the text the program writes.
    Floor::Statement audit(floor.handle(),
                           "INSERT INTO audit_log (user_name, action, entity, entity_id, details) "
                           "SELECT 'bench', ?, 'document', ?, json_object('changes', json_group_array(json_object("
                           "'fields', json(change), 'key', entity_key, 'op', op, 'table', entity))) "
                           "FROM audit_pending");
    audit.bind(1, "Осчетоводен документ МО " + QByteArray::number(seq)).bind(2, id);
    audit.step();
    audit.done();
    floor.exec("DELETE FROM audit_pending");
    Floor::Statement row(floor.handle(), "INSERT INTO asset_depreciation (asset_id, year, month, document_id, "
                                         "amount_cents, tax_cents) VALUES (?, ?, ?, ?, ?, ?)");
    for (const Due &due : std::as_const(dues)) {
        row.bind(1, due.asset).bind(2, year).bind(3, month).bind(4, id).bind(5, due.amount).bind(6, due.tax);
        row.step();
        row.done();
    }
    floor.exec("COMMIT");
}

Sized depreciationOf(const Options &options, int count)
{
    const QString path = freshPath(options.dataDir, QStringLiteral("assets.orx"));
    const QString floorPath = freshPath(options.dataDir, QStringLiteral("assetsfloor.orx"));
    for (const QString &file : {path, floorPath}) {
        makeCompany(file);
        fillAssets(file, count);
    }
    Sized result;
    QList<double> programTimes;
    QList<double> floorTimes;
    QString check;
    {
        auto db = Database::open(path);
        Floor floor(floorPath);
        for (int month = 2; month <= 6; ++month) {
            CpuTimer timer;
            timer.start();
            const OpResult r = AssetService{*db, QStringLiteral("bench")}.accrue(2026, month, true);
            programTimes << timer.elapsedMs();
            if (!r.ok()) {
                std::printf("depreciation refused: %s\n", qPrintable(r.error));
                result.ok = false;
                break;
            }
            timer.start();
            floorAccrue(floor, 2026, month);
            floorTimes << timer.elapsedMs();
        }
    }
    result.figure = medianFigure(QStringLiteral("monthly depreciation of %1 assets").arg(count), QStringLiteral("asset"),
                                 programTimes, floorTimes, QStringLiteral("processor time; posted"));
    result.figure.units = count;
    const QString sql = QStringLiteral("SELECT COUNT(*), SUM(d.amount_cents), SUM(d.tax_cents), SUM(d.asset_id * d.month), "
                                       "(SELECT SUM(e.amount_cents) FROM entries e JOIN documents doc "
                                       "ON doc.id = e.document_id WHERE doc.status = 'posted'), "
                                       "(SELECT group_concat(number || ' ' || number_seq || ' ' || created_by || ' ' "
                                       "|| posted_by, ', ') FROM documents), "
                                       "(SELECT group_concat(next_no) FROM doc_series WHERE type_code = 'МО'), "
                                       "(SELECT COUNT(*) || ' ' || SUM(length(details)) || ' ' || group_concat(action, "
                                       "'; ') FROM audit_log WHERE entity = 'document'), "
                                       "(SELECT COUNT(*) FROM audit_pending) "
                                       "FROM asset_depreciation d");
    result.ok = sameInFiles(result.figure.name, path, floorPath, sql) && result.ok;
    return result;
}

} // namespace

BENCH_CASE(depreciation, "monthly depreciation", 48)
{
    return atTwoSizes(options.quick ? 2000 : 10000, [&](int count) { return depreciationOf(options, count); });
}

} // namespace tuvel::bench
