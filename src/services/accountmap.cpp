// The account map of a move to a new chart and the transfer of the old accounts' balances.

#include "analytics.h"

#include "closing.h"
#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/ledger.h"
#include "core/ledgersets.h"
#include "core/reversals.h"
#include "core/statementcache.h"
#include "currencies.h"
#include "documents.h"
#include "openings.h"
#include "postingeffects.h"
#include "reports.h"
#include "support.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <optional>

namespace tuvel {

namespace {

const QString ManageRight = rights::NomManage;
const QString AccountEntity = QStringLiteral("account");

// The account exists, takes entries and, when asked, is active.
bool postable(const Database &db, const QString &code, bool requireActive)
{
    return db
        .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM accounts WHERE code = ? AND ") + acckind::notGroup()
                    + QStringLiteral(" AND (active = 1 OR ? = 0))"),
                {code, requireActive ? 1 : 0})
        .toBool();
}

ReportRange yearTo(const QDate &date)
{
    return ReportRange{QDate(date.year(), 1, 1), date};
}

// What an old account holds in currencies, by its key of account and partner: per currency the euro and the
// currency amounts of its lines in that currency, and the exchange differences and revaluations booked on it in euro
// alone, all posted up to the date, and the year of the first of them.
struct CurrencyParts {
    QMap<QString, Money> euro;
    QMap<QString, Money> fx;
    Money differences;
    int firstYear = 0;

    // Some line in a currency leaves an amount, in euro or in the currency.
    bool holdsAny() const
    {
        if (euro.isEmpty())
            return false;
        const auto nonzero = [](Money m) { return m.cents != 0; };
        return differences.cents != 0 || std::any_of(euro.cbegin(), euro.cend(), nonzero)
               || std::any_of(fx.cbegin(), fx.cend(), nonzero);
    }
};

QHash<QString, CurrencyParts> currencyParts(const Database &db, const QDate &date)
{
    const CurrencyService currencies{db, {}};
    // One side of each line on an old account: its code, the other side's, the sign on it.
    const QString side = QStringLiteral(
        "SELECT e.%1_code AS code, e.%2_code AS other, %3 AS sign, COALESCE(e.partner_id, d.partner_id, -1) AS partner, "
        "e.amount_cents AS amount, e.currency AS currency, e.fx_amount_cents AS fx, d.type_code AS type, d.basis AS "
        "basis, d.id AS document, d.doc_date AS day FROM entries e JOIN documents d ON d.id = e.document_id "
        "WHERE d.status = ?1 AND d.doc_date <= ?2 AND e.%1_code IN (SELECT old_code FROM account_map)");
    const QString sql =
        QStringLiteral("SELECT code, partner, CASE WHEN %1 THEN currency ELSE '' END, SUM(sign * amount), "
                       "SUM(CASE WHEN %1 THEN sign * fx ELSE 0 END), CAST(substr(MIN(day), 1, 4) AS INTEGER) "
                       "FROM (%2 UNION ALL %3) WHERE %1 OR other IN (?3, ?4) "
                       "OR document IN (SELECT document_id FROM fx_revaluation_documents) GROUP BY 1, 2, 3")
            .arg(QStringLiteral("(COALESCE(currency, '') NOT IN ('', 'EUR') AND COALESCE(fx, 0) <> 0)"),
                 side.arg(QStringLiteral("debit"), QStringLiteral("credit"), QStringLiteral("1")),
                 side.arg(QStringLiteral("credit"), QStringLiteral("debit"), QStringLiteral("-1")));
    QHash<QString, CurrencyParts> result;
    db.each(sql,
            {docstatus::Posted, isoDate(date), currencies.gainAccount(), currencies.lossAccount()},
            [&](const SqlRow &q) {
                CurrencyParts &parts = result[Ledger::partnerKey(q.text(0), q.integer(1))];
                const int year = static_cast<int>(q.integer(5));
                parts.firstYear = parts.firstYear == 0 ? year : std::min(parts.firstYear, year);
                const QString currency = q.text(2);
                if (currency.isEmpty()) {
                    parts.differences += Money{q.integer(3)};
                } else {
                    parts.euro[currency] += Money{q.integer(3)};
                    parts.fx[currency] += Money{q.integer(4)};
                }
            });
    return result;
}

// The first old account, in code order, with a posted line dated after the transfer date, as the refusal naming the
// latest of its dates; empty when none has one.
QString laterLinesRefusal(const Database &db, const QDate &date)
{
    const QString side = QStringLiteral(
        "SELECT e.%1_code AS code, d.doc_date AS day FROM entries e JOIN documents d ON d.id = e.document_id "
        "WHERE d.status = ?1 AND d.doc_date > ?2 AND e.%1_code IN (SELECT old_code FROM account_map)");
    QSqlQuery q = db.exec(QStringLiteral("SELECT code, MAX(day) FROM (%1 UNION ALL %2) GROUP BY code ORDER BY code "
                                         "LIMIT 1")
                              .arg(side.arg(QStringLiteral("debit")), side.arg(QStringLiteral("credit"))),
                          {docstatus::Posted, isoDate(date)});
    if (!q.next())
        return {};
    const QString latest = dateText(QDate::fromString(q.value(1).toString(), Qt::ISODate));
    return QStringLiteral("Сметка %1 има осчетоводени записвания след %2, последното на %3: прехвърлете салдата към "
                          "%3 или по-късна дата.")
        .arg(q.value(0).toString(), dateText(date), latest);
}

// Each old account with a posted line or an opening balance before the year, and the earliest year of them.
QMap<QString, int> earlierYears(const Database &db, int year)
{
    const QString side = QStringLiteral(
        "SELECT e.%1_code AS code, CAST(substr(d.doc_date, 1, 4) AS INTEGER) AS year FROM entries e JOIN documents d "
        "ON d.id = e.document_id WHERE d.status = ?1 AND d.doc_date < ?2 AND e.%1_code IN (SELECT old_code FROM "
        "account_map)");
    QMap<QString, int> result;
    db.each(QStringLiteral("SELECT code, MIN(year) FROM (%1 UNION ALL %2 UNION ALL SELECT account_code, fiscal_year "
                           "FROM opening_balances WHERE fiscal_year < ?3 AND account_code IN (SELECT old_code FROM "
                           "account_map)) GROUP BY code")
                .arg(side.arg(QStringLiteral("debit")), side.arg(QStringLiteral("credit"))),
            {docstatus::Posted, isoDate(QDate(year, 1, 1)), year},
            [&](const SqlRow &q) { result.insert(q.text(0), static_cast<int>(q.integer(1))); });
    return result;
}

// Why a transfer of balances dated `date` may not be made or posted yet; empty when it may.
QString transferRefusal(const Database &db, const QString &user, const QDate &date)
{
    // The balances are read to the date and the old accounts then take nothing more: a line after the date
    // would stay on its old account.
    if (const QString later = laterLinesRefusal(db, date); !later.isEmpty())
        return later;

    // The year's balance holds the earlier years' through their carry into its openings alone, and the amounts
    // in a currency come from every year: a part in a currency from before the year waits for that carry.
    const QHash<QString, CurrencyParts> earlier = currencyParts(db, QDate(date.year(), 1, 1).addDays(-1));
    QStringList earlierKeys = earlier.keys();
    std::sort(earlierKeys.begin(), earlierKeys.end());
    const ClosingService closing{db, user};
    QHash<int, bool> uncarriedYears;
    const auto uncarried = [&](int year) {
        auto known = uncarriedYears.find(year);
        if (known == uncarriedYears.end())
            known = uncarriedYears.insert(year, !closing.uncarriedReason(year).isEmpty());
        return *known;
    };
    for (const QString &key : std::as_const(earlierKeys)) {
        const CurrencyParts &parts = *earlier.constFind(key);
        if (!parts.holdsAny())
            continue;
        for (int year = parts.firstYear + 1; year <= date.year(); ++year) {
            if (uncarried(year))
                return QStringLiteral("Сметка %1 има салдо във валута от предходни години: първо прехвърлете салдата "
                                      "на %2 г. в началните салда за %3 г.")
                    .arg(key.section(QLatin1Char('|'), 0, 0))
                    .arg(year - 1)
                    .arg(year);
        }
    }
    // So does a euro balance of a balance-sheet account: the transfer reads the year's openings, which hold the
    // earlier years only as far as they were carried, and a later carry would put what they miss back on the old
    // account, made inactive. A year with no openings waits for its carry where the account ends the year before
    // with a balance. Openings carried provisionally, or marked to be carried again, are to be what the carry of
    // the year before writes now: partner by partner where the account is kept by partner and they name the
    // partners, else in total. Typed or imported openings stand as they are.
    QHash<int, bool> provisionalYears;
    QHash<int, QSet<QString>> heldAtEnd;
    QHash<int, QList<OpeningSum>> carried;
    std::optional<QList<QString>> partnerKept;
    const auto outOfDate = [&](int year, const QString &code) {
        auto provisional = provisionalYears.find(year);
        if (provisional == provisionalYears.end())
            provisional = provisionalYears.insert(year, closing.provisionalOpenings(year));
        if (!*provisional) {
            if (!uncarried(year))
                return false;
            auto held = heldAtEnd.find(year - 1);
            if (held == heldAtEnd.end()) {
                QSet<QString> codes;
                const QHash<QString, Amounts> ends =
                    Reports{db, false}.partnerAmounts(ReportRange{QDate(year - 1, 1, 1), QDate(year - 1, 12, 31)});
                for (auto end = ends.cbegin(); end != ends.cend(); ++end)
                    if (end->closing().cents != 0)
                        codes.insert(end.key().section(QLatin1Char('|'), 0, 0));
                held = heldAtEnd.insert(year - 1, codes);
            }
            return held->contains(code);
        }
        auto rows = carried.find(year - 1);
        if (rows == carried.end())
            rows = carried.insert(year - 1, closing.carriedOpenings(year - 1));
        const QMap<qint64, qint64> stored = accountOpenings(db, year, code);
        const QMap<qint64, qint64> due = accountOpenings(*rows, code);
        if (!partnerKept)
            partnerKept = Reports{db, false}.partnerAccounts();
        const bool byPartner = partnerKept->contains(code)
                               && std::any_of(stored.keyBegin(), stored.keyEnd(), [](qint64 partner) { return partner != 0; });
        if (byPartner)
            return stored != due;
        const auto total = [](const QMap<qint64, qint64> &amounts) {
            return std::accumulate(amounts.cbegin(), amounts.cend(), qint64{0});
        };
        return total(stored) != total(due);
    };
    const QMap<QString, int> firstYears = earlierYears(db, date.year());
    for (auto it = firstYears.cbegin(); it != firstYears.cend(); ++it) {
        if (!accclass::balance(it.key()))
            continue;
        for (int year = it.value() + 1; year <= date.year(); ++year)
            if (outOfDate(year, it.key()))
                return QStringLiteral("Сметка %1 има салдо от предходни години: първо прехвърлете салдата на %2 г. в "
                                      "началните салда за %3 г.")
                    .arg(it.key())
                    .arg(year - 1)
                    .arg(year);
    }
    return {};
}

} // namespace

OpResult AnalyticsService::saveMap(qint64 id, const QString &oldCode, const QString &newCode,
                                   const QString &note) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, ManageRight);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (!postable(db, oldCode, false))
            return fail(QStringLiteral("Изберете старата сметка."));
        if (!postable(db, newCode, true))
            return fail(QStringLiteral("Изберете активна нова сметка, по която се осчетоводява."));
        if (oldCode == newCode)
            return fail(QStringLiteral("Старата и новата сметка са една и съща."));
        if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM account_map WHERE old_code = ? AND id <> ?)"),
                      {oldCode, id})
                .toBool())
            return fail(QStringLiteral("Сметка %1 вече има съответствие.").arg(oldCode));
        if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM account_map WHERE (old_code = ? OR new_code = ?) "
                                     "AND id <> ?)"),
                      {newCode, oldCode, id})
                .toBool())
            return fail(QStringLiteral("Сметка не може да е и стара, и нова в таблицата."));

        const QString text = note.trimmed();
        const QString stored = text.isNull() ? QStringLiteral("") : text;
        if (id < 1)
            db.exec(QStringLiteral("INSERT INTO account_map (old_code, new_code, note) VALUES (?, ?, ?)"),
                    {oldCode, newCode, stored});
        else
            db.exec(QStringLiteral("UPDATE account_map SET old_code = ?, new_code = ?, note = ? WHERE id = ?"),
                    {oldCode, newCode, stored, id});
        writeAudit(db, user, QStringLiteral("Съответствие на сметки: %1 → %2").arg(oldCode, newCode), AccountEntity);
        return OpResult{0, QString()};
    });
}

OpResult AnalyticsService::removeMap(qint64 id) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, ManageRight);
        if (!refusal.isEmpty())
            return fail(refusal);
        db.exec(QStringLiteral("DELETE FROM account_map WHERE id = ?"), {id});
        writeAudit(db, user, QStringLiteral("Изтрито съответствие на сметки"), AccountEntity);
        return OpResult{0, QString()};
    });
}

QList<AccountMapRow> AnalyticsService::map(const QDate &date) const
{
    QHash<QString, Amounts> amounts;
    if (date.isValid())
        amounts = Reports{db, false}.accountAmounts(yearTo(date));
    QSqlQuery q = db.exec(QStringLiteral("SELECT m.id, m.old_code, o.name, m.new_code, n.name, m.note "
                                         "FROM account_map m JOIN accounts o ON o.code = m.old_code "
                                         "JOIN accounts n ON n.code = m.new_code ORDER BY m.old_code"));
    QList<AccountMapRow> result;
    while (q.next()) {
        AccountMapRow row;
        row.id = q.value(0).toLongLong();
        row.oldCode = q.value(1).toString();
        row.oldName = q.value(2).toString();
        row.newCode = q.value(3).toString();
        row.newName = q.value(4).toString();
        row.note = q.value(5).toString();
        row.balance = amounts.value(row.oldCode).closing();
        result.append(std::move(row));
    }
    return result;
}

OpResult AnalyticsService::transferBalances(const QDate &date, bool post) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, ManageRight);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (!date.isValid())
            return fail(QStringLiteral("Въведете дата."));
        QHash<QString, QString> newOf;
        QSqlQuery m = db.exec(QStringLiteral("SELECT old_code, new_code FROM account_map"));
        while (m.next())
            newOf.insert(m.value(0).toString(), m.value(1).toString());
        if (newOf.isEmpty())
            return fail(QStringLiteral("Таблицата за съответствие е празна."));

        if (const QString waits = transferRefusal(db, user, date); !waits.isEmpty())
            return fail(waits);

        const QHash<QString, Amounts> amounts = Reports{db, false}.partnerAmounts(yearTo(date));
        const QHash<QString, CurrencyParts> inCurrency = currencyParts(db, date);
        QStringList keys = amounts.keys();
        std::sort(keys.begin(), keys.end());
        QList<EntryLine> lines;
        for (const QString &key : std::as_const(keys)) {
            const QString oldCode = key.section(QLatin1Char('|'), 0, 0);
            const auto target = newOf.constFind(oldCode);
            if (target == newOf.constEnd())
                continue;
            const qint64 partner = key.section(QLatin1Char('|'), 1).toLongLong();
            const auto lineOf = [&](Money balance) {
                EntryLine line;
                const bool debitBalance = balance.cents > 0;
                line.debit = debitBalance ? *target : oldCode;
                line.credit = debitBalance ? oldCode : *target;
                line.amount = debitBalance ? balance : -balance;
                line.note = QStringLiteral("Салдо на %1 към %2").arg(oldCode, *target);
                line.partnerId = partner > 0 ? partner : 0;
                return line;
            };
            // The part in each currency goes with its amount in that currency, the rest in euro alone. Differences
            // booked in euro alone belong to the one currency the key holds; beside several they stay in euro.
            Money euro = amounts.value(key).closing();
            QList<EntryLine> held;
            const CurrencyParts parts = inCurrency.value(key);
            for (auto it = parts.euro.cbegin(); it != parts.euro.cend(); ++it) {
                Money part = *it;
                if (parts.euro.size() == 1)
                    part += parts.differences;
                const Money fx = parts.fx.value(it.key());
                if (part.cents == 0 || fx.cents == 0)
                    continue;
                euro -= part;
                EntryLine line = lineOf(part);
                line.currency = it.key();
                line.fxAmount = part.cents > 0 ? fx : -fx;
                line.fxRate = Decimal{mulDivRound(std::abs(fx.cents), 1'000'000, line.amount.cents)};
                held << line;
            }
            if (euro.cents != 0)
                lines << lineOf(euro);
            lines << held;
        }
        if (lines.isEmpty())
            return fail(QStringLiteral("Старите сметки нямат салда към %1.")
                            .arg(dateText(date)));

        DocumentInput input;
        input.typeCode = doctype::Memorial;
        input.date = date;
        input.partnerLabel = QStringLiteral("Вътрешен документ");
        input.basis = transferBasis();
        DocumentService documents(db, user,
                                        PostingAccounts{QStringLiteral("411"), QStringLiteral("401"),
                                                        QStringLiteral("4531"), QStringLiteral("4532")});
        const OpResult saved = documents.saveLines(input, lines, post);
        if (!saved.ok())
            return fail(saved.error);
        const qint64 id = saved.id;
        if (post) {
            // What the transfer makes inactive, its storno makes active again.
            db.exec(QStringLiteral("INSERT INTO transfer_accounts (document_id, account_code) SELECT ?, code FROM "
                                   "accounts WHERE active = 1 AND code IN (SELECT old_code FROM account_map)"),
                    {id});
            for (auto it = newOf.cbegin(); it != newOf.cend(); ++it)
                db.exec(QStringLiteral("UPDATE accounts SET active = 0 WHERE code = ?"), {it.key()});
            writeAudit(db, user,
                       QStringLiteral("Салдата са прехвърлени по таблицата за съответствие; старите сметки са неактивни"),
                       QStringLiteral("document"), id);
        }
        return OpResult{id, QString()};
    });
}

namespace {

bool isTransfer(const Document &doc)
{
    return doc.typeCode == doctype::Memorial && doc.basis == transferBasis();
}

// A transfer posted by any way, its draft from the documents too, waits as the transfer itself does.
QString transferPosting(const PostingContext &context, const Document &doc)
{
    return isTransfer(doc) ? transferRefusal(context.database, context.user, doc.date) : QString();
}

// The year's closing balances change: openings already carried from it wait to be carried again.
void transferPosted(const PostingContext &context, const Document &doc)
{
    if (isTransfer(doc))
        carriedFromProvisional(context.database, doc.date.year());
}

} // namespace

extern const PostingEffect transferEffect;
const PostingEffect transferEffect{.check = &transferPosting, .post = &transferPosted};

void AnalyticsService::stornoTransfer(qint64 transferId, qint64 stornoId, const QDate &date) const
{
    if (!db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM documents WHERE id = ? AND type_code = ? AND basis = ?)"),
                   {transferId, doctype::Memorial, transferBasis()})
             .toBool())
        return;
    // The storno's year ends otherwise than the openings carried from it read.
    carriedFromProvisional(db, date.year());
    QStringList codes;
    db.each(QStringLiteral("SELECT t.account_code FROM transfer_accounts t JOIN accounts a ON a.code = t.account_code "
                           "WHERE t.document_id = ? AND a.active = 0 ORDER BY 1"),
            {transferId}, [&](const SqlRow &q) { codes << q.text(0); });
    if (codes.isEmpty())
        return;
    db.exec(QStringLiteral("UPDATE accounts SET active = 1 WHERE active = 0 AND code IN (SELECT account_code FROM "
                           "transfer_accounts WHERE document_id = ?)"),
            {transferId});
    writeAudit(db, user,
               QStringLiteral("Сторно на прехвърлянето на салда: сметките %1 са отново активни")
                   .arg(codes.join(QStringLiteral(", "))),
               QStringLiteral("document"), stornoId);
}

} // namespace tuvel
