/*
 * Builds the journal lines of the drafts made for fixed assets and, for the check of a draft,
 * builds them again from the stored records. madeDraftProblem first looks for depreciation rows of
 * the document, then for an event of it that is not reversed. It passes the recorded amounts and
 * the asset's card through the same line builders, and asMade compares the result with the
 * document and returns a refusal or an empty string. A change to a builder therefore also changes
 * what existing drafts are compared with.
 */
#include "assetdrafts.h"

#include "core/assetsets.h"
#include "core/datetext.h"
#include "core/periods.h"
#include "core/posting.h"
#include "core/statementcache.h"
#include "services/madedrafts.h"

#include <map>
#include <optional>
#include <utility>

namespace tuvel {

// Stepping a month on and a day back copes with month lengths and the year's end: February 2024
// gives 29 February, December gives the 31st.
QDate accrualDate(int year, int month)
{
    return QDate(year, month, 1).addMonths(1).addDays(-1);
}

QList<EntryLine> accrualLines(const QList<AssetDue> &due)
{
    // Sums by expense and depreciation account; the map's order also makes the lines come out
    // sorted by that pair. Two assets of 30.00 and 20.00 on the same pair give one line of 50.00.
    std::map<std::pair<QString, QString>, Money> pairs;
    for (const AssetDue &d : due) {
        if (d.amount.cents > 0)
            pairs[{d.asset.expenseCode, d.asset.depreciationCode}] += d.amount;
    }
    QList<EntryLine> lines;
    for (const auto &[accounts, amount] : pairs)
        lines << journalLine(accounts.first, accounts.second, amount, QStringLiteral("По счетоводен амортизационен план"));
    return lines;
}

Money commissionedCost(const AssetService &assets, const FixedAsset &asset, const QDate &date)
{
    // The cost is asked for as of the following month, so that the events of the commissioning's
    // own month are in it: 15 December 2024 asks for January 2025.
    const QDate next = QDate(date.year(), date.month(), 1).addMonths(1);
    return assets.costAt(asset, next.year(), next.month(), false);
}

EntryLine commissionLine(const QString &from, const QString &to, Money amount)
{
    // The debit comes first in journalLine, so the order turns round: the account the asset moves
    // to is debited, the one it leaves is credited.
    return journalLine(to, from, amount, QStringLiteral("Въведен в експлоатация"));
}

EntryLine revaluationLine(const QString &assetAccount, Money amount, const QString &account)
{
    // The sign picks the direction, and the line's amount is kept positive: -5000 cents debits the
    // given account and credits the asset's with 50.00.
    if (amount.cents > 0)
        return journalLine(assetAccount, account, amount, QStringLiteral("Преоценка на актив"));
    return journalLine(account, assetAccount, Money{-amount.cents}, QStringLiteral("Обезценка на актив"));
}

Money disposedDepreciation(const AssetService &assets, const FixedAsset &asset, const QDate &date)
{
    return assets.accumulatedBefore(asset, date.year(), date.month(), false, date);
}

QList<EntryLine> disposalLines(const FixedAsset &asset, Money accumulated, Money book, const QString &account)
{
    QList<EntryLine> lines;
    if (accumulated.cents >= 1)
        lines << journalLine(asset.depreciationCode, asset.accountCode, accumulated,
                             QStringLiteral("Натрупана амортизация на отписан актив"));
    // Each part gets a line only when positive, so an asset depreciated in full, with no book
    // value left, gives just the depreciation line.
    if (book.cents > 0)
        lines << journalLine(account, asset.accountCode, book, QStringLiteral("Балансова стойност на отписан актив"));
    return lines;
}

namespace {

const QString RemakeIt = QStringLiteral("Изтрийте черновата и я направете наново от „Регистър на дълготрайните "
                                        "активи“.");

// The draft as made: `what` names it, `record` what holds its lines; an empty account in `lines` stands for any.
QString asMade(const Document &doc, const QString &what, const QDate &date, const QList<EntryLine> &lines,
               const QString &record, const QString &remedy)
{
    if (doc.date != date)
        return QStringLiteral("Черновата е %1 от %2, а датата ѝ е сменена на %3. ")
                   .arg(what, dateText(date), dateText(doc.date))
            + remedy;
    QList<MadeLine> given;
    for (const EntryLine &line : lines)
        given << MadeLine{line.debit, line.credit, line.amount};
    if (madeAsGiven(doc, given))
        return {};
    return QStringLiteral("Черновата е %1, а сумите или сметките ѝ вече не са като в %2. ").arg(what, record) + remedy;
}

} // namespace

QString madeDraftProblem(const Database &db, const QString &user, const Document &doc)
{
    const AssetService assets{db, user};
    struct Accrued {
        qint64 assetId;
        Money amount;
        Money tax;
    };
    QList<Accrued> rows;
    int year = 0;
    int month = 0;
    db.each(QStringLiteral("SELECT asset_id, year, month, amount_cents, tax_cents FROM asset_depreciation WHERE "
                           "document_id = ? ORDER BY asset_id"),
            {doc.id}, [&](const SqlRow &q) {
                // Each row overwrites year and month, so the last one decides; this relies on a
                // document's rows being of one month.
                year = static_cast<int>(q.integer(1));
                month = static_cast<int>(q.integer(2));
                rows << Accrued{q.integer(0), Money{q.integer(3)}, Money{q.integer(4)}};
            });
    if (!rows.isEmpty()) {
        QList<AssetDue> due;
        for (const Accrued &r : std::as_const(rows)) {
            if (const std::optional<FixedAsset> a = assets.asset(r.assetId))
                due << AssetDue{*a, r.amount, r.tax};
        }
        Period period;
        period.year = year;
        period.month = month;
        return asMade(doc, QStringLiteral("на амортизациите за %1").arg(period.label()), accrualDate(year, month),
                      accrualLines(due), QStringLiteral("амортизационния план"), RemakeIt);
    }
    // The program makes one event a document.
    QSqlQuery q = db.exec(QStringLiteral("SELECT asset_id, kind, event_date, amount_cents, from_text, to_text FROM "
                                         "asset_events WHERE document_id = ? AND kind IN (?, ?, ?, ?) AND reversed_by "
                                         "IS NULL ORDER BY id LIMIT 1"),
                          {doc.id, assetevent::Commission, assetevent::Revaluation, assetevent::Impairment,
                           assetevent::Disposal});
    if (!q.next())
        return {};
    const qint64 assetId = q.value(0).toLongLong();
    const QString kind = q.value(1).toString();
    const QDate date = fromIsoDate(q.value(2).toString());
    const Money amount{q.value(3).toLongLong()};
    const QString from = q.value(4).toString();
    const QString to = q.value(5).toString();
    // The values are copied out above because finish() ends the result before the further queries
    // on the asset.
    q.finish();
    const std::optional<FixedAsset> a = assets.asset(assetId);
    if (!a)
        return {};
    const QString record = QStringLiteral("картона на актива");
    if (kind == assetevent::Commission) {
        // The draft stays: its discard is refused, the card having the account and date of it already. The line is
        // named as the card gives it now: a cost changed since the draft (a file of an older build) is in it.
        const EntryLine line = commissionLine(from, to, commissionedCost(assets, *a, date));
        return asMade(doc, QStringLiteral("на въвеждането в експлоатация на актив %1").arg(a->inventoryNo), date, {line},
                      record,
                      QStringLiteral("Върнете в черновата датата %1 и реда Дт %2 Кт %3 %4 EUR: тя не се изтрива, защото "
                                     "картонът на актива вече е с тях.")
                          .arg(dateText(date), line.debit, line.credit, line.amount.toString()));
    }
    if (kind == assetevent::Disposal) {
        // The event holds the book value with a minus, hence the sign change: -60000 cents becomes
        // a line of 600.00. The empty account lets the draft book it to another account.
        return asMade(doc, QStringLiteral("на отписването на актив %1").arg(a->inventoryNo), date,
                      disposalLines(*a, disposedDepreciation(assets, *a, date), Money{-amount.cents}, {}), record,
                      RemakeIt);
    }
    // The stored amount's sign sets the debit and credit sides; the kind chooses the wording
    // alone.
    return asMade(doc,
                  QStringLiteral("на %1 на актив %2")
                      .arg(kind == assetevent::Revaluation ? QStringLiteral("преоценката") : QStringLiteral("обезценката"),
                           a->inventoryNo),
                  date, {revaluationLine(a->accountCode, amount, {})}, record, RemakeIt);
}

} // namespace tuvel
