/*
 * Records what happens to a fixed asset while it is in use and when it leaves: improvements,
 * supplier's notes, idle periods, output, moves, commissioning, revaluations and disposal. A
 * public operation runs in one transaction, checks the right first, then the input and the asset's
 * state, and writes after that. Checks are passed around as texts, where an empty one means go
 * ahead. The shared state is the asset card, the event log and the monthly accruals; for a row
 * tied to a document, that document's status and storno decide whether it counts. What a draft was
 * not asked when saved is asked by postingProblem when it is posted.
 */
#include "assetlife.h"

#include "assetdrafts.h"
#include "assetfall.h"
#include "assetheld.h"
#include "assets.h"
#include "chart.h"
#include "core/access.h"
#include "core/assetsets.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/periods.h"
#include "core/document.h"
#include "core/documentrepository.h"
#include "core/posting.h"
#include "core/reversals.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"
#include "core/textbound.h"
#include "documents.h"
#include "support.h"

#include <QMap>
#include <QSet>

#include <algorithm>

namespace tuvel {

namespace {

// The name under which the audit entries of this class are written, together with the asset's id.
const QString Entity = QStringLiteral("fixed_asset");
// Shared refusal of the operations that need an asset still in use; it covers both an unknown id
// and an asset already out of use.
const QString Gone = QStringLiteral("Активът не съществува или е отписан.");

// Trimmed, inner white space as one blank, never null.
QString text(const QString &value)
{
    // The length checks in the public methods measure simplified() text for this reason: it is the
    // form that gets stored, so blanks typed around a note do not count against its bound.
    return textNotNull(value.simplified());
}

QString monthLabel(const QDate &date)
{
    // The day is dropped, so any date of the month gives the same label; callers mostly pass the
    // first of the month.
    Period period;
    period.year = date.year();
    period.month = date.month();
    return period.label();
}

QString placeOf(const FixedAsset &a)
{
    // Empty parts are left out together with their separator: an object and a custodian without a
    // location give two parts and one dot between them. With none of the three there is a dash, so
    // a transfer's text shows that the asset had no recorded place.
    QStringList parts;
    for (const QString &part : {a.objectName, a.location, a.custodianName}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.isEmpty() ? QStringLiteral("—") : parts.join(QStringLiteral(" · "));
}

// The id of a new row of the event log; runs in the caller's transaction.
qint64 addAssetEvent(const Database &db, const QString &user, qint64 assetId, const QDate &date, const QString &kind,
                     Money amount, const QString &note, const QString &from, const QString &to, qint64 documentId)
{
    // A closed period is reported by throwing, since the return value is a row id and has no room
    // for a refusal. This is the period check that events without a document rely on; dispose()
    // also asks it beforehand to answer with an ordinary refusal.
    if (const QString closed = PeriodService(db, user).writeRefusal(date); !closed.isEmpty())
        throw DbError(closed);
    // The amount is signed: impairments and disposals are written negative, and events that carry
    // no value pass zero. A document id of 0 marks an event with no document behind it, as for a
    // plain improvement or a move.
    return db.exec(QStringLiteral("INSERT INTO asset_events (asset_id, event_date, kind, amount_cents, note, from_text, "
                                  "to_text, document_id, created_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {assetId, isoDate(date), kind, amount.cents, text(note), text(from), text(to), idOrNull(documentId),
                    textNotNull(user)})
        .lastInsertId()
        .toLongLong();
}

// The document service of the asset postings: every right it checks is "fa.post".
DocumentService postingService(const Database &db, const QString &user)
{
    DocumentService documents(db, user, PostingAccounts{});
    // Commissioning, revaluation and disposal check rights::FaPost themselves; the guard makes the
    // saving of their document ask for that same right.
    documents.guard = rights::EntryRights::only(rights::FaPost);
    return documents;
}

// Builds just the header of the internal document. The entry lines are figured by the caller and
// handed to saveLines() beside it.
DocumentInput order(const QDate &date, const QString &basis)
{
    DocumentInput input;
    input.typeCode = doctype::Memorial;
    input.date = date;
    input.partnerLabel = QStringLiteral("Вътрешен документ");
    input.basis = basis;
    return input;
}

// The refusal of an event that would take the asset's cost, with all its events, past the bound of one amount:
// the cost bounds the lines of its depreciation and write-off.
QString costBoundRefusal(const Database &db, const FixedAsset &a, Money amount)
{
    // The new event must not be in the log yet when this runs, or its amount would be counted
    // twice. An asset without events sums to NULL in SQL, which COALESCE turns into zero.
    const Money events{db.scalar(QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM asset_events WHERE "
                                                "asset_id = ? AND ")
                                     + assetevent::changesCost(),
                                 {a.id})
                           .toLongLong()};
    // With a cost of 10 000.00, earlier events of 2 000.00 and a new amount of -500.00, the figure
    // held against the bound is 11 500.00. The amount keeps its sign, so a reduction is measured
    // by the cost it leaves.
    const Money cost = a.cost + events + amount;
    if (withinAmountBound(cost.cents))
        return {};
    return QStringLiteral("Отчетна стойност на актив %1: %2").arg(a.inventoryNo, amountBoundRefusal(cost));
}

// What the purchase and the notes to it that stand put on the account, less what they took off it.
Money onAccountBy(const Database &db, qint64 purchaseId, const QString &account)
{
    // The numbered parameters are reused within the statement, so the three values must stay in
    // this order. A debit adds and a credit subtracts: an invoice that debits 1 000.00 with a
    // credit note of 200.00 related to it gives 800.00. Of a reversed document neither side
    // counts, as both the storno and the document it reverses are filtered out.
    return Money{db.scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN e.debit_code = ?2 THEN e.amount_cents "
                                          "ELSE -e.amount_cents END), 0) FROM entries e JOIN documents d ON d.id = "
                                          "e.document_id WHERE d.status = ?3 AND (d.id = ?1 OR d.related_doc_id = ?1) "
                                          "AND (e.debit_code = ?2 OR e.credit_code = ?2) AND d.storno_of IS NULL AND ")
                               + reversal::notReversed(QStringLiteral("d.id")),
                           {purchaseId, account, docstatus::Posted})
                     .toLongLong()};
}

// The months of the asset's life before the date's month with depreciation due that no posted accrual standing holds
// for it: never accrued, accrued as a draft, reversed and not accrued again, or accrued before the asset was entered.
QString unaccruedBefore(const Database &db, const FixedAsset &asset, const QDate &date)
{
    // A month is keyed as year * 12 + month, which makes neighbouring months neighbouring numbers
    // across a year's end: December 2023 is 24288 and January 2024 is 24289. The same key is used
    // in the SQL conditions further down.
    QSet<int> accrued;
    db.each(QStringLiteral("SELECT d.year * 12 + d.month FROM asset_depreciation d JOIN documents doc ON doc.id = "
                           "d.document_id WHERE d.asset_id = ? AND doc.status = ? AND doc.storno_of IS NULL AND ")
                + reversal::notReversed(QStringLiteral("doc.id")),
            {asset.id, docstatus::Posted}, [&](const SqlRow &q) { accrued.insert(static_cast<int>(q.integer(0))); });
    const AssetService assets{db, {}};
    QStringList months;
    // The date's own month is left out, because no depreciation is due for the month of the
    // disposal. For an asset commissioned on 20 January and disposed of on 10 April the loop looks
    // at February and March.
    const QDate end(date.year(), date.month(), 1);
    for (QDate m = QDate(asset.commissionedOn.year(), asset.commissionedOn.month(), 1).addMonths(1); m < end;
         m = m.addMonths(1)) {
        // The plan is asked just for months without a standing accrual. A month with nothing due
        // is passed over, so it does not hold up the disposal.
        if (!accrued.contains(m.year() * 12 + m.month()) && assets.dueFor(asset, m.year(), m.month(), false).cents > 0)
            months << monthLabel(m);
    }
    if (months.isEmpty())
        return {};
    return QStringLiteral("Амортизацията на актив %1 за %2 не е начислена: начислете я първо (чернова на начислението "
                          "се осчетоводява, а начисление без актива се сторнира и се начислява наново), после отпишете "
                          "актива.")
        .arg(asset.inventoryNo, months.join(QStringLiteral(", ")));
}

// Why the asset cannot be disposed of on the date for an accrual of a month before `firstFree` (the first one with no
// depreciation due) reversed after it: the disposal takes off the depreciation account what the accruals hold on its
// day, and the later reversal would take it off a second time. Empty when none is.
QString reversedAfter(const Database &db, const FixedAsset &asset, const QDate &date, int firstFree)
{
    // The latest reversal is the one picked, since the message offers its date as the first that
    // will do. With reversals on 5 and 12 May, offering the 5th would lead to a second refusal
    // because of the 12th. Accruals with a zero amount for the asset are left out, as they put
    // nothing on the depreciation account.
    QSqlQuery reversed = db.exec(
        QStringLiteral("SELECT d.year, d.month, doc.type_code, COALESCE(doc.number, ''), rv.doc_date "
                       "FROM asset_depreciation d JOIN documents doc ON doc.id = d.document_id JOIN ")
            + reversal::standingJoin(QStringLiteral("rv"), QStringLiteral("doc.id"))
            + QStringLiteral(" WHERE d.asset_id = ? AND d.year * 12 + d.month < ? AND d.amount_cents <> 0 "
                             "AND doc.storno_of IS NULL AND rv.doc_date > ? ORDER BY rv.doc_date DESC LIMIT 1"),
        {asset.id, firstFree, isoDate(date)});
    if (!reversed.next())
        return {};
    const QString month = monthLabel(QDate(reversed.value(0).toInt(), reversed.value(1).toInt(), 1));
    const QString on = dateText(fromIsoDate(reversed.value(4).toString()));
    return QStringLiteral("Начислението на амортизациите за %1 (%2 %3) е сторнирано на %4, след датата на отписването "
                          "на актив %5: отпишете актива на %4 или след това.")
        .arg(month, reversed.value(2).toString(), reversed.value(3).toString(), on, asset.inventoryNo);
}

} // namespace

QString AssetLife::eventTitle(const QString &kind)
{
    return assetevent::title(kind);
}

QString AssetLife::eventTitle(const AssetEvent &event)
{
    // The row that events() adds for a storno keeps the kind of the event it undoes, so the flag
    // has to be looked at before the kind or both rows would read the same.
    return event.undoing ? QStringLiteral("Сторно на отписване") : eventTitle(event.kind);
}

QString AssetLife::kindTitle(const QString &kind)
{
    return assetkind::title(kind);
}

QString AssetLife::methodTitle(const QString &method)
{
    return assetmethod::title(method);
}

QString AssetLife::disposalTitle(const QString &reason)
{
    return assetdisposal::title(reason);
}

// Adds an improvement to the cost without posting anything, so the event gets no document. The
// checks end with the two that depend on other records: a drafted commissioning and accruals
// already posted for later months. On success the result carries the id of the event, not of the
// asset.
OpResult AssetLife::improve(qint64 assetId, const QDate &date, Money amount, const QString &note) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::FaEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString tooLong = textBoundRefusal(QStringLiteral("Бележката"), note.simplified(), textbound::Text);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        const std::optional<FixedAsset> a = AssetService{db, user}.asset(assetId);
        if (!a || a->outOfUse())
            return fail(Gone);
        // The amount has to be above zero here. A reduction of the cost comes in through a
        // supplier's note or through revalue(), each of which has its own lower bound.
        if (!date.isValid() || amount.cents <= 0)
            return fail(QStringLiteral("Въведете датата и стойността на подобрението."));
        if (const QString past = costBoundRefusal(db, *a, amount); !past.isEmpty())
            return fail(past);
        if (const QString drafted = commissionDrafted(*a, date); !drafted.isEmpty())
            return fail(drafted);
        // An accrual posted for a month after the date was figured on the cost without this
        // improvement, so it has to be reversed before the event may go in.
        if (const QString accrued = accruedAfter(*a, date, assetevent::Improvement); !accrued.isEmpty())
            return fail(accrued);
        const qint64 id = addAssetEvent(db, user, assetId, date, assetevent::Improvement, amount, note, {}, {}, 0);
        writeAudit(db, user, QStringLiteral("Подобрение на актив %1 с %2").arg(a->inventoryNo, amount.toString()), Entity,
                   assetId);
        return OpResult{id, QString()};
    });
}

QList<qint64> AssetLife::assetsOfPurchase(qint64 documentId) const
{
    // Ordered by id so that the list does not change from call to call. noteOnPurchase() adds to
    // these links, which lets the next note to the same purchase find its asset.
    QList<qint64> ids;
    db.each(QStringLiteral("SELECT asset_id FROM asset_purchases WHERE document_id = ? ORDER BY asset_id"), {documentId},
            [&](const SqlRow &q) { ids << q.integer(0); });
    return ids;
}

// Settles which asset a supplier's note concerns and on which account it goes. `assetId` has three
// meanings: a positive id is the user's choice, 0 is no choice made yet, and NoAsset states that
// the note belongs to none in the register. A text returned is a refusal or a request to choose;
// with an empty one `target` is ready for noteOnPurchase().
QString AssetLife::noteTarget(const Document &purchase, const QString &account, qint64 assetId,
                              NoteTarget *target) const
{
    *target = NoteTarget{};
    target->account = account;
    const QList<qint64> known = assetsOfPurchase(purchase.id);
    QList<FixedAsset> mayBe; // the assets on the account the purchase may have brought
    QList<FixedAsset> brought; // those it is known to have brought
    const AssetService assets{db, user};
    // An asset commissioned off the account since the purchase carried what the purchase brought there.
    const QHash<qint64, AssetService::Carried> carried = assets.carriedOff();
    // Finds an asset that has left the note's account through commissioning. The carry has to be
    // on or after the purchase date: a purchase of 10 March can be in what was carried on 5 April,
    // not in what was carried on 1 March. A recorded link to the purchase outweighs the dates.
    const auto builtOn = [&](const FixedAsset &a) {
        return a.accountCode != account && carried.value(a.id).from == account
            && (carried.value(a.id).on >= purchase.date || known.contains(a.id));
    };
    for (const FixedAsset &a : assets.assets()) {
        if (a.accountCode != account && !builtOn(a))
            continue;
        if (known.contains(a.id))
            brought << a;
        // An asset disposed of before the purchase cannot have come from it, unless the link says
        // so. A known asset passes this condition whatever its dates, so `brought` is contained in
        // `mayBe`, and an empty `mayBe` means that both are empty.
        if (!a.disposedOn.isValid() || a.disposedOn >= purchase.date || known.contains(a.id))
            mayBe << a;
    }
    // No candidate at all is not an error: the note stays on the account it was written for and no
    // asset is named.
    if (mayBe.isEmpty())
        return {};
    // Known links narrow the choice. If the purchase is known to have brought one asset, the
    // others on the account are no longer offered, even when their dates would fit.
    const QList<FixedAsset> &pool = brought.isEmpty() ? mayBe : brought;
    QStringList numbers;
    for (const FixedAsset &a : pool)
        numbers << a.inventoryNo;
    // The user says that no asset is concerned. That is refused here when a candidate is written
    // off or carried to another account, because the note's amount would then stay on the old
    // account with nothing behind it. Candidates still on the account are not judged here;
    // noteOnPurchase() does that by comparing amounts.
    if (assetId == NoAsset) {
        for (const FixedAsset &a : pool) {
            if (a.disposedOn.isValid())
                return QStringLiteral("Актив %1 по сметка %2 е отписан на %3%4: изберете го, за да отиде известието "
                                      "в резултата от отписването му, а не да остане по сметката без актив.")
                    .arg(a.inventoryNo, account, dateText(a.disposedOn),
                         brought.isEmpty() ? QStringLiteral(" и може да е активът по %1").arg(purchase.reference())
                                           : QStringLiteral(" и е активът по %1").arg(purchase.reference()));
            if (builtOn(a))
                return QStringLiteral("Актив %1 по сметка %2 е въведен в експлоатация по сметка %3 на %4%5: изберете "
                                      "го, за да отиде известието по сметка %3, а не да остане по сметката без актив.")
                    .arg(a.inventoryNo, account, a.accountCode, dateText(carried.value(a.id).on),
                         brought.isEmpty() ? QStringLiteral(" и може да е активът по %1").arg(purchase.reference())
                                           : QStringLiteral(" и е активът по %1").arg(purchase.reference()));
        }
        target->assetId = NoAsset;
        return {};
    }
    const FixedAsset *a = nullptr;
    for (const FixedAsset &candidate : pool) {
        // Without a choice, a pool of one asset decides by itself; a larger pool leaves `a` null
        // and ends in the request to choose. The pointer goes into one of the two local lists,
        // which are not changed after this point.
        if (candidate.id == assetId || (assetId == 0 && pool.size() == 1))
            a = &candidate;
    }
    // The three refusals go from the narrowest reason to the widest: the chosen asset is not among
    // those the purchase brought, the chosen asset does not belong to the account, and no choice
    // was made among several. Each later message relies on the earlier conditions having failed.
    if (!a && assetId > 0 && !brought.isEmpty())
        return QStringLiteral("%1 е покупката на %2 %3: известието към нея не променя стойността на друг актив.")
            .arg(purchase.reference(), brought.size() == 1 ? QStringLiteral("актив") : QStringLiteral("активите"),
                 numbers.join(QStringLiteral(", ")));
    if (!a && assetId > 0)
        return QStringLiteral("Избраният актив не е в употреба по сметка %1, по която е известието.").arg(account);
    if (!a)
        return QStringLiteral("По сметка %1 в регистъра са активите %2: изберете актива, чиято стойност променя "
                              "известието.")
            .arg(account, numbers.join(QStringLiteral(", ")));
    target->assetId = a->id;
    target->inventoryNo = a->inventoryNo;
    // A drafted disposal already holds lines figured from the value before the note, so posting it
    // afterwards would write off an outdated amount.
    if (const QString drafted = draftedDisposalRefusal(*a); !drafted.isEmpty())
        return drafted;
    if (!a->disposedOn.isValid()) {
        // The asset's present account replaces the one passed in. They differ for an asset
        // commissioned since the purchase, and the note has to follow the cost to where it was
        // carried.
        target->account = a->accountCode;
        return {};
    }
    // Written off: the note changes the result of the disposal.
    if (const QString refusal = disposalResult(*a, &target->account); !refusal.isEmpty())
        return refusal;
    // Set after disposalResult() has found an account, so a target marked as disposed has one that
    // can take the note. noteOnPurchase() uses the flag to leave the asset's cost alone.
    target->disposed = true;
    return {};
}

QString AssetLife::draftedDisposalRefusal(const FixedAsset &asset)
{
    // A valid date in this field means that the disposal exists as a draft; without one there is
    // nothing to refuse.
    if (!asset.disposalDrafted.isValid())
        return {};
    return QStringLiteral("Отписването на актив %1 от %2 е чернова: осчетоводете или изтрийте черновата, после "
                          "опитайте отново.")
        .arg(asset.inventoryNo, dateText(asset.disposalDrafted));
}

QString AssetLife::disposalResult(const FixedAsset &asset, QString *account) const
{
    *account = db.scalar(QStringLiteral("SELECT e.debit_code FROM asset_events v JOIN entries e ON e.document_id = "
                                        "v.document_id WHERE v.asset_id = ? AND v.kind = ? AND v.reversed_by IS NULL "
                                        "AND e.credit_code = ? AND e.debit_code <> ? ORDER BY v.id, e.line_no LIMIT 1"),
                         {asset.id, assetevent::Disposal, asset.accountCode, asset.depreciationCode})
                   .toString();
    // No account is found when the asset had no book value left, or when its disposal has no
    // document with entries in the program. In both cases the note has no result to go to.
    if (!account->isEmpty())
        return {};
    return QStringLiteral("Актив %1 е отписан на %2 без балансова стойност по документ на програмата: няма сметка на "
                          "резултата от отписването, която да поеме известието.")
        .arg(asset.inventoryNo, dateText(asset.disposedOn));
}

// Applies a settled target to the asset: links it to the purchase and, for an asset in use,
// changes its cost. The note needs its id already, because the event points to it, but what it
// moves must not yet count in what the accounts hold, as that amount is added here. Run it in a
// transaction that is dropped on refusal: one account may already be written when the next is
// refused. `change` may be null and receives words for the user.
QString AssetLife::noteOnPurchase(const Document &note, const Document &purchase, const NoteTarget &target,
                                  QString *change) const
{
    // Recording the link is repeatable: a second note to the same purchase meets the pair already
    // there and leaves it as it is.
    const auto know = [&](qint64 assetId) {
        db.exec(QStringLiteral("INSERT OR IGNORE INTO asset_purchases (document_id, asset_id) VALUES (?, ?)"),
                {purchase.id, assetId});
    };
    // The cost of a written-off asset is closed, so no event is added. The link is still recorded,
    // and the note itself goes to the result account that noteTarget() found.
    if (target.disposed) {
        know(target.assetId);
        if (change)
            *change = QStringLiteral("актив %1 е отписан: известието е по сметка %2 на резултата от отписването")
                          .arg(target.inventoryNo, target.account);
        return {};
    }
    const AssetService assets{db, user};
    QList<FixedAsset> live;
    for (const FixedAsset &a : assets.assets()) {
        if (!a.disposedOn.isValid())
            live << a;
    }
    // What the note moves on each account of assets in use, debit positive.
    QMap<QString, qint64> moved;
    for (const EntryLine &line : note.lines) {
        for (const FixedAsset &a : std::as_const(live)) {
            if (a.accountCode == line.debit)
                moved[line.debit] += line.amount.cents;
            if (a.accountCode == line.credit)
                moved[line.credit] -= line.amount.cents;
            // Several assets can share an account, and a line must count once for it. Without the
            // break a line of 500.00 on an account with three assets would be taken as 1 500.00.
            if (a.accountCode == line.debit || a.accountCode == line.credit)
                break;
        }
    }
    QStringList changes;
    for (auto it = moved.cbegin(); it != moved.cend(); ++it) {
        const Money amount{it.value()};
        // Lines that cancel out on an account leave its assets' cost as it was, so neither a
        // choice nor an event is needed for it.
        if (amount.cents == 0)
            continue;
        // The sum and the list of numbers cover all assets in use on the account, not just the
        // target, since the account's balance is shared by them and cannot be compared with one
        // asset alone.
        QStringList numbers;
        Money gross;
        const FixedAsset *a = nullptr;
        for (const FixedAsset &candidate : std::as_const(live)) {
            if (candidate.accountCode != it.key())
                continue;
            numbers << candidate.inventoryNo;
            gross += assets.costAt(candidate, 9999, 12, false);
            if (candidate.id == target.assetId)
                a = &candidate;
        }
        // Outside the register a note is for a purchase whose asset is not registered yet: what the account holds
        // beyond its register covers all the purchase brought on it. Else the note never takes the account below
        // the register, nor above it.
        if (target.assetId == NoAsset) {
            // The account's balance is split into what the register explains and the rest. With 1
            // 300.00 held and 1 000.00 in the register, 300.00 lies outside; a purchase that
            // brought 300.00 fits into that, and a note of -200.00 leaves 1 100.00, still not
            // below the register. Such a note is accepted without an asset.
            const Money held = assets.heldOn(it.key());
            const Money after = held + amount;
            const Money outside = held - gross;
            const Money bought = onAccountBy(db, purchase.id, it.key());
            const QString which = amount.cents < 0 ? QStringLiteral("намалява") : QStringLiteral("увеличава");
            // With the same 1 300.00 held and 1 000.00 in the register, a note of -400.00 would
            // leave 900.00. The assets would then be worth more in the register than on their
            // account, so part of the reduction must belong to one of them.
            if (amount.cents < 0 && after < gross)
                return QStringLiteral("След %1 по сметка %2 остават %3 EUR, а активите по нея в регистъра (%4) са за "
                                      "%5 EUR: изберете актива, чиято стойност %6 известието.")
                    .arg(note.reference(), it.key(), after.toString(), numbers.join(QStringLiteral(", ")),
                         gross.toString(), which);
            // Guards the step from an account fully explained by the register to one that exceeds
            // it. With 1 000.00 held and 1 000.00 registered, a note of 200.00 leaves 200.00 that
            // no asset accounts for.
            if (amount.cents > 0 && held <= gross && after > gross)
                return QStringLiteral("След %1 по сметка %2 стават %3 EUR, а активите по нея в регистъра (%4) са за "
                                      "%5 EUR: изберете актива, чиято стойност увеличава известието.")
                    .arg(note.reference(), it.key(), after.toString(), numbers.join(QStringLiteral(", ")),
                         gross.toString());
            // If 1 100.00 is held against 1 000.00 in the register, 100.00 lies outside. A
            // purchase that brought 300.00 does not fit there, so its asset must be registered
            // already and has to be chosen.
            if (outside < bought)
                return QStringLiteral("%1 е за %2 EUR по сметка %3, извън регистъра по нея са %4 EUR, значи активът "
                                      "по покупката е в регистъра (%5): изберете актива, чиято стойност %6 "
                                      "известието.")
                    .arg(purchase.reference(), bought.toString(), it.key(), outside.toString(),
                         numbers.join(QStringLiteral(", ")), which);
            // The account is accepted as it is: no link and no event, as there is no asset to
            // attach them to.
            continue;
        }
        // The note moves an account with registered assets where the target is not. One asset
        // cannot answer for a second account, so the change there would stay unexplained.
        if (!a)
            return QStringLiteral("По сметка %1 в регистъра са активите %2: изберете актива, чиято стойност променя "
                                  "известието.")
                .arg(it.key(), numbers.join(QStringLiteral(", ")));
        // The event is written inside this call. The link and the words for the user follow it, so
        // they are left out when the note is refused.
        if (const QString refusal = noteOnCost(note, *a, amount); !refusal.isEmpty())
            return refusal;
        know(a->id);
        changes << QStringLiteral("стойността на актив %1 се променя с %2 EUR").arg(a->inventoryNo, amount.toString());
    }
    if (change)
        *change = changes.join(QStringLiteral(", "));
    return {};
}

// The counterpart of improve() for a change that a note books. The amount may be negative, so it
// is first held against the lowest cost the asset may have, and the event is tied to the note by
// its id. The right to enter assets is asked here, since a note can reach this method from outside
// the asset operations.
QString AssetLife::noteOnCost(const Document &note, const FixedAsset &a, Money amount) const
{
    if (const QString refusal = access::denied(db, user, rights::FaEnter); !refusal.isEmpty())
        return refusal;
    // From the month after, in both books, what is left to depreciate is the new cost less what was.
    const AssetService assets{db, user};
    if (const QString below = noteCostRefusal(db, assets, a, note.reference(), note.date, amount); !below.isEmpty())
        return below;
    if (const QString past = costBoundRefusal(db, a, amount); !past.isEmpty())
        return past;
    if (const QString drafted = commissionDrafted(a, note.date); !drafted.isEmpty())
        return drafted;
    // The note's reference goes in as the source, so the refusal names the document instead of
    // speaking of an improvement in general.
    if (const QString accrued = accruedAfter(a, note.date, assetevent::Improvement, note.reference());
        !accrued.isEmpty())
        return accrued;
    // A reduction is logged under the same kind as an increase; the sign of the amount tells them
    // apart.
    addAssetEvent(db, user, a.id, note.date, assetevent::Improvement, amount,
                  QStringLiteral("%1: %2").arg(note.reference(), note.basis), {}, {}, note.id);
    return {};
}

// Marks the asset as not in use for whole months, with an open end when `until` is not valid. Two
// rows result: the suspension itself, whose id is returned, and an event without an amount for the
// log.
OpResult AssetLife::suspend(qint64 assetId, const QDate &from, const QDate &until, bool taxToo, const QString &note) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::FaEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString tooLong = textBoundRefusal(QStringLiteral("Бележката"), note.simplified(), textbound::Text);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        const std::optional<FixedAsset> a = AssetService{db, user}.asset(assetId);
        if (!a || a->outOfUse())
            return fail(Gone);
        // The days are compared before they are rounded to months, so an end of 5 March with a
        // start of 10 March is refused although both fall in one month. The same day for both is
        // accepted and stands for that whole month.
        if (!from.isValid() || (until.isValid() && until < from))
            return fail(QStringLiteral("Въведете от кой месец активът не се използва; краят не може да е преди началото."));
        const QDate start(from.year(), from.month(), 1);
        // The end becomes the last day of its month by stepping to the next month and one day
        // back: 10 February 2024 gives 1 March 2024 and then 29 February. An open end stays a null
        // date.
        const QDate end = until.isValid() ? QDate(until.year(), until.month(), 1).addMonths(1).addDays(-1) : QDate();
        // Any standing accrual from the first suspended month on blocks it, even one after the
        // end: with accruals posted through June, a suspension for April alone is refused until
        // those from April on are reversed.
        const bool accrued =
            db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM asset_depreciation d JOIN documents doc ON doc.id = "
                                     "d.document_id WHERE d.asset_id = ? AND d.year * 12 + d.month >= ? "
                                     "AND doc.status = ? AND doc.storno_of IS NULL AND ")
                          + reversal::notReversed(QStringLiteral("doc.id")) + QLatin1Char(')'),
                      {assetId, start.year() * 12 + start.month(), docstatus::Posted})
                .toBool();
        if (accrued)
            return fail(QStringLiteral("За %1 вече са начислени амортизации на актива: консервацията започва от "
                                       "следващия месец без начисление.")
                            .arg(monthLabel(start)));
        const qint64 id =
            db.exec(QStringLiteral("INSERT INTO asset_suspensions (asset_id, from_date, until_date, tax_too, reason) "
                                   "VALUES (?, ?, ?, ?, ?)"),
                    {assetId, isoDate(start), dateOrNull(end), taxToo ? 1 : 0, text(note)})
                .lastInsertId()
                .toLongLong();
        const QString to = end.isValid() ? QStringLiteral("до %1").arg(monthLabel(end)) : QStringLiteral("до второ нареждане");
        // The event is dated the first day of the first month, not the day typed in. That is the
        // date the closed-period check looks at, so a start within a closed month is stopped here.
        addAssetEvent(db, user, assetId, start, assetevent::Suspension, Money{}, note, {}, to, 0);
        writeAudit(db, user, QStringLiteral("Консервация на актив %1 от %2").arg(a->inventoryNo, monthLabel(start)),
                   Entity, assetId);
        return OpResult{id, QString()};
    });
}

// Stores the output of one month for an asset depreciated by units. The figure belongs to the
// month as a whole and leaves no row in the event log, just an audit entry.
OpResult AssetLife::setUnits(qint64 assetId, int year, int month, Decimal units) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::FaEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const std::optional<FixedAsset> a = AssetService{db, user}.asset(assetId);
        if (!a || a->method != assetmethod::Units)
            return fail(QStringLiteral("Активът не се амортизира според производителността."));
        if (units.micros < 0 || month < 1 || month > 12)
            return fail(QStringLiteral("Въведете произведеното за месеца като неотрицателно число."));
        // Entering a month again replaces its figure and does not add to it: 120 followed by 150
        // leaves 150. This relies on asset, year and month being unique together.
        db.exec(QStringLiteral("INSERT INTO asset_units (asset_id, year, month, units_micros) VALUES (?, ?, ?, ?) "
                               "ON CONFLICT (asset_id, year, month) DO UPDATE SET units_micros = excluded.units_micros"),
                {assetId, year, month, units.micros});
        writeAudit(db, user,
                   QStringLiteral("Произведено от актив %1 за %2: %3")
                       .arg(a->inventoryNo, monthLabel(QDate(year, month, 1)), units.toString()),
                   Entity, assetId);
        return OpResult{assetId, QString()};
    });
}

// Changes the descriptive and method fields of the card in place. No event is written, so a place
// overwritten here leaves no trace in the log; transfer() is the way to move an asset and keep
// where it was.
OpResult AssetLife::setPlace(qint64 assetId, const AssetPlace &place) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::FaEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Групата"), place.groupName.simplified(), textbound::Name},
            {QStringLiteral("Местонахождението"), place.location.simplified(), textbound::Name},
        });
        if (!tooLong.isEmpty())
            return fail(tooLong);
        const std::optional<FixedAsset> a = AssetService{db, user}.asset(assetId);
        if (!a)
            return fail(QStringLiteral("Активът не съществува."));
        const QStringList kinds = {assetkind::Tangible, assetkind::Intangible, assetkind::Construction,
                                   assetkind::RightOfUse};
        const QStringList methods = {assetmethod::Linear, assetmethod::Declining, assetmethod::Units,
                                     assetmethod::None};
        if (!kinds.contains(place.kind) || !methods.contains(place.method))
            return fail(QStringLiteral("Изберете вид на актива и метод на амортизация."));
        // Refuses a change in either direction between being depreciated and not. Switching among
        // the other methods passes this check.
        if ((place.method == assetmethod::None) != (a->method == assetmethod::None))
            return fail(QStringLiteral("Дали активът се амортизира, личи от нормите в картона му: норми 0 има само "
                                       "актив, който не се амортизира, като земята."));
        // The salvage value has to leave something to depreciate: with a cost of 1 000.00, 999.99
        // is accepted and 1 000.00 is not. The comparison uses the cost on the card, without the
        // events that changed it later.
        if (place.salvage.cents < 0 || place.salvage >= a->cost)
            return fail(QStringLiteral("Остатъчната стойност е от нула до по-малко от отчетната стойност."));
        // The factor is kept in millionths, so 1.5 is 1500000 and both ends, 1 and 3, are
        // accepted. It is checked for the declining method alone, as the expected total output is
        // for the units method.
        if (place.method == assetmethod::Declining
            && (place.factor.micros < 1000000 || place.factor.micros > 3000000))
            return fail(QStringLiteral("Коефициентът при намаляващ остатък е от 1 до 3."));
        if (place.method == assetmethod::Units && place.unitsTotal.micros < 1)
            return fail(QStringLiteral("Въведете колко общо се очаква да произведе активът."));
        // Once depreciation exists, a new method, salvage value or construction status would
        // contradict months already figured. Other edits stay possible: a tangible asset can still
        // become intangible, because what is compared is whether the kind is construction or not.
        const bool depreciated = AssetService{db, user}.hasDepreciation(assetId);
        const QString &construction = assetkind::Construction;
        if (depreciated
            && (place.method != a->method || place.salvage != a->salvage
                || (place.kind == construction) != (a->kind == construction)))
            return fail(QStringLiteral("Активът вече има начислени амортизации: методът, остатъчната стойност и видът "
                                       "„в процес на изграждане“ не се променят."));
        db.exec(QStringLiteral("UPDATE fixed_assets SET kind = ?, group_name = ?, object_id = ?, location = ?, "
                               "custodian_id = ?, method = ?, factor_micros = ?, units_total_micros = ?, "
                               "salvage_cents = ? WHERE id = ?"),
                {place.kind, text(place.groupName), idOrNull(place.objectId), text(place.location),
                 idOrNull(place.custodianId), place.method, place.factor.micros, place.unitsTotal.micros,
                 place.salvage.cents, assetId});
        writeAudit(db, user,
                   QStringLiteral("Данни за актив %1: %2, %3")
                       .arg(a->inventoryNo, kindTitle(place.kind).toLower(), methodTitle(place.method).toLower()),
                   Entity, assetId);
        return OpResult{assetId, QString()};
    });
}

// Moves the asset and keeps both ends of the move. The card takes the new place, while the event
// stores the old and new places as words, and the ids and location that were left.
OpResult AssetLife::transfer(qint64 assetId, const QDate &date, qint64 objectId, const QString &location,
                             qint64 custodianId, const QString &note) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::FaEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Местонахождението"), location.simplified(), textbound::Name},
            {QStringLiteral("Бележката"), note.simplified(), textbound::Text},
        });
        if (!tooLong.isEmpty())
            return fail(tooLong);
        const AssetService assets{db, user};
        const std::optional<FixedAsset> before = assets.asset(assetId);
        if (!before || before->outOfUse())
            return fail(Gone);
        if (!date.isValid())
            return fail(QStringLiteral("Въведете датата на преместването."));
        if (const QString later = assets.transferBefore(*before, date); !later.isEmpty())
            return fail(later);
        // A negative id means the same as none. Without this, the comparison with the card would
        // see a move where nothing changes.
        const qint64 object = std::max<qint64>(objectId, 0);
        const qint64 custodian = std::max<qint64>(custodianId, 0);
        // The location is compared in its stored form, so retyping it with extra blanks is not
        // taken for a move.
        if (object == before->objectId && text(location) == before->location && custodian == before->custodianId)
            return fail(QStringLiteral("Активът вече е там и при същото отговорно лице."));
        db.exec(QStringLiteral("UPDATE fixed_assets SET object_id = ?, location = ?, custodian_id = ? WHERE id = ?"),
                {idOrNull(object), text(location), idOrNull(custodian), assetId});
        // The card is read again after the update because the method is given ids alone, while the
        // event text needs the names of the new object and custodian. `before` still holds the old
        // place, so it has to be read ahead of the update.
        const std::optional<FixedAsset> after = assets.asset(assetId);
        const QString from = placeOf(*before);
        const QString to = after ? placeOf(*after) : QStringLiteral("—");
        const qint64 id = addAssetEvent(db, user, assetId, date, assetevent::Transfer, Money{}, note, from, to, 0);
        // The place left, for the readers of the place on an earlier date.
        db.exec(QStringLiteral("UPDATE asset_events SET from_object_id = ?, from_location = ?, from_custodian_id = ? "
                               "WHERE id = ?"),
                {idOrNull(before->objectId), text(before->location), idOrNull(before->custodianId), id});
        writeAudit(db, user, QStringLiteral("Преместен актив %1: %2 → %3").arg(before->inventoryNo, from, to), Entity,
                   assetId);
        return OpResult{id, QString()};
    });
}

// Lists the log of one asset, or of all assets when the id is not positive. A reversed event comes
// out twice under the same id: a disposal of -300.00 on 10 May undone on 3 June gives a second row
// of 300.00 dated 3 June. The columns of both halves are read by position below, so they must keep
// the same order.
QList<AssetEvent> AssetLife::events(qint64 assetId, const QDate &from, const QDate &to) const
{
    // A disposal undone by its storno stays, and the storno follows it on its own date, giving the value back.
    QString sql = QStringLiteral("SELECT * FROM (SELECT e.id, e.asset_id, a.inventory_no, a.name, e.event_date, "
                                 "e.kind, e.amount_cents, e.note, e.from_text, e.to_text, COALESCE(e.document_id, 0), "
                                 "COALESCE(e.reversed_by, 0), 0 AS undoing FROM asset_events e JOIN fixed_assets a ON "
                                 "a.id = e.asset_id UNION ALL SELECT e.id, e.asset_id, a.inventory_no, a.name, "
                                 "r.doc_date, e.kind, -e.amount_cents, '', '', '', r.id, 0, 1 FROM asset_events e JOIN "
                                 "fixed_assets a ON a.id = e.asset_id JOIN documents r ON r.id = e.reversed_by) x "
                                 "WHERE 1 = 1");
    QVariantList values;
    if (assetId > 0) {
        sql += QStringLiteral(" AND asset_id = ?");
        values << assetId;
    }
    // The period applies when both ends are given; one date alone filters nothing. The filter
    // stands outside the union, so a storno is found by its own date even if the event it undoes
    // lies outside the period. Both end days are included.
    if (from.isValid() && to.isValid()) {
        sql += QStringLiteral(" AND event_date BETWEEN ? AND ?");
        values << isoDate(from) << isoDate(to);
    }
    // The last key matters for a storno dated the same day as its event: date and id are then
    // equal, and it puts the event before its undoing.
    sql += QStringLiteral(" ORDER BY event_date, id, undoing");
    const DocumentRepository documents{db};
    QList<AssetEvent> list;
    db.each(sql, values, [&](const SqlRow &q) {
        AssetEvent e;
        e.id = q.integer(0);
        e.assetId = q.integer(1);
        e.inventoryNo = q.text(2);
        e.name = q.text(3);
        e.date = fromIsoDate(q.text(4));
        e.kind = q.text(5);
        e.amount = Money{q.integer(6)};
        e.note = q.text(7);
        e.fromText = q.text(8);
        e.toText = q.text(9);
        e.documentId = q.integer(10);
        e.reversedBy = q.integer(11);
        e.undoing = q.integer(12) != 0;
        // For the added row the document is the storno, so its reference names what brought the
        // asset back. That row has no reversing document of its own, hence the two cases do not
        // overlap.
        if (e.undoing)
            e.note = QStringLiteral("%1: активът е отново в употреба").arg(documents.reference(e.documentId));
        else if (e.reversedBy != 0)
            e.note += QStringLiteral(" · сторнирано с %1").arg(documents.reference(e.reversedBy));
        list << e;
    });
    return list;
}

// Turns an asset under construction into one in use: posts its cost from the construction account
// to the chosen one, changes the card and logs the move. The total cost stays the same, so the
// event has no amount and carries the two account codes in its from and to texts.
OpResult AssetLife::commission(qint64 assetId, const QDate &date, const QString &account, bool post) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::FaPost);
        if (!refusal.isEmpty())
            return fail(refusal);
        const AssetService assets{db, user};
        const std::optional<FixedAsset> a = assets.asset(assetId);
        if (!a || a->kind != assetkind::Construction)
            return fail(QStringLiteral("Активът не е в процес на изграждане."));
        if (!date.isValid())
            return fail(QStringLiteral("Въведете датата на въвеждане в експлоатация."));
        // The new account must take postings, start with 2 and differ from the present one; a
        // posting to the same account would carry nothing.
        if (!accountExists(db, account, AccountScope::Postable) || !account.startsWith(QLatin1Char('2')) || account == a->accountCode)
            return fail(QStringLiteral("Изберете сметката от раздел 2, по която активът ще се води след въвеждането."));
        // The card changes at once, a draft's too: from the month after the date the asset is depreciated.
        FixedAsset inUse = *a;
        // The check runs on a copy that already looks commissioned. With the card as it is,
        // accruedAfter() would take the asset for one under construction and pass over the
        // accruals made without it. For a commissioning on 12 March, a posted accrual for April is
        // then found and refused, while one for March does not matter.
        inUse.kind = assetkind::Tangible;
        inUse.commissionedOn = date;
        if (const QString accrued = accruedAfter(inUse, date, assetevent::Commission); !accrued.isEmpty())
            return fail(accrued);
        const Money amount = commissionedCost(assets, *a, date);
        const QString basis = QStringLiteral("Въвеждане в експлоатация на %1 %2").arg(a->inventoryNo, a->name);

        DocumentService documents = postingService(db, user);
        // The document comes first: a refusal from it leaves the card untouched, and the event
        // below needs its id.
        const OpResult saved =
            documents.saveLines(order(date, basis), {commissionLine(a->accountCode, account, amount)}, post);
        if (!saved.ok())
            return saved;
        // The card keeps the first day of the month, since depreciation is counted from the month
        // after. The exact day survives in the event, which commissionDrafted() reads.
        db.exec(QStringLiteral("UPDATE fixed_assets SET kind = ?, account_code = ?, commissioned_on = ? "
                               "WHERE id = ?"),
                {assetkind::Tangible, account, isoDate(QDate(date.year(), date.month(), 1)), assetId});
        addAssetEvent(db, user, assetId, date, assetevent::Commission, Money{}, basis, a->accountCode, account,
                      saved.id);
        return saved;
    });
}

// One method for both directions, told apart by the sign: positive raises the value against a
// reserve account, negative lowers it against an expense. The event is logged for a draft as well,
// tied to the document, and the value counts once that is posted.
OpResult AssetLife::revalue(qint64 assetId, const QDate &date, Money amount, const QString &account, bool post) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::FaPost);
        if (!refusal.isEmpty())
            return fail(refusal);
        const AssetService assets{db, user};
        const std::optional<FixedAsset> a = assets.asset(assetId);
        if (!a || a->outOfUse())
            return fail(Gone);
        if (!date.isValid() || amount.cents == 0)
            return fail(QStringLiteral("Въведете датата и сумата: положителна за преоценка, отрицателна за обезценка."));
        const bool up = amount.cents > 0;
        if (!accountExists(db, account, AccountScope::Postable) || account == a->accountCode)
            return fail(up ? QStringLiteral("Изберете сметката на резерва от последващи оценки.")
                           : QStringLiteral("Изберете сметката за разхода от обезценка."));
        // A lower limit is needed for a reduction alone. The upper bound on the cost, checked
        // next, applies to drafts too, before any document is saved.
        if (!up) {
            if (const QString below = impairmentRefusal(db, assets, *a, date, amount); !below.isEmpty())
                return fail(below);
        }
        if (const QString past = costBoundRefusal(db, *a, amount); !past.isEmpty())
            return fail(past);
        // A draft counts for nothing: posting it is checked by the asset's posting effect.
        if (post) {
            // Both checks depend on what is posted at the time, which may change while a draft
            // waits. postingProblem() asks them when the draft is posted, so here they concern
            // immediate posting.
            if (const QString drafted = commissionDrafted(*a, date); !drafted.isEmpty())
                return fail(drafted);
            const QString accrued = accruedAfter(*a, date, up ? assetevent::Revaluation : assetevent::Impairment);
            if (!accrued.isEmpty())
                return fail(accrued);
        }
        const QString basis = QStringLiteral("%1 на %2 %3")
                                  .arg(up ? QStringLiteral("Преоценка") : QStringLiteral("Обезценка"), a->inventoryNo,
                                       a->name);
        DocumentService documents = postingService(db, user);
        // The signed amount goes into the line as it is, and the same sign goes into the event, so
        // the entry and the log describe the same direction.
        const OpResult saved =
            documents.saveLines(order(date, basis), {revaluationLine(a->accountCode, amount, account)}, post);
        if (!saved.ok())
            return saved;
        addAssetEvent(db, user, assetId, date, up ? assetevent::Revaluation : assetevent::Impairment, amount,
                      basis, {}, {}, saved.id);
        return saved;
    });
}

// Writes the asset off as of the date. The checks come first because the amounts depend on them:
// no draft waiting, no value change after the date, no accrual from the disposal month on, and
// none missing before it. Then the booked cost and the accumulated depreciation give the lines,
// and the card and the log follow the saved document.
OpResult AssetLife::dispose(qint64 assetId, const QDate &date, const QString &reason, const QString &account,
                            bool post) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::FaPost);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString tooLong = textBoundRefusal(QStringLiteral("Причината"), reason.simplified(), textbound::Text);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        const AssetService assets{db, user};
        const std::optional<FixedAsset> a = assets.asset(assetId);
        if (!a)
            return fail(QStringLiteral("Активът не съществува."));
        if (const QString blocked = disposalBlocked(*a); !blocked.isEmpty())
            return fail(blocked);
        const QString title = disposalTitle(reason);
        // The title doubles as the validity check: a reason without a title is not one of those
        // known, and it is refused before it can reach the card.
        if (title.isEmpty())
            return fail(QStringLiteral("Изберете причината: продажба, брак или липса."));
        if (!date.isValid())
            return fail(QStringLiteral("Въведете датата на отписването."));
        if (const QString closed = PeriodService(db, user).writeRefusal(date); !closed.isEmpty())
            return fail(closed);
        if (const QString accrued = disposalProblem(*a, date); !accrued.isEmpty())
            return fail(accrued);
        // Together with the check above this fixes the accruals on both sides of the date. For a
        // disposal on 10 May, each month through April with depreciation due must have a posted
        // accrual standing, and none may stand for May or later.
        if (const QString missing = unaccruedBefore(db, *a, date); !missing.isEmpty())
            return fail(missing);

        // What the accruals before the month booked, less their reversals dated by the disposal: the depreciation
        // account holds that on the day (disposalProblem refuses a later reversal).
        const Money accumulated = disposedDepreciation(assets, *a, date);
        // The cost is asked for the month after the disposal, so that events within the disposal
        // month are part of it. For 10 May that is June.
        const QDate next = QDate(date.year(), date.month(), 1).addMonths(1);
        const Money cost = assets.costAt(*a, next.year(), next.month(), false);
        const Money unbooked = unbookedImprovements(db, assets, *a, date, cost);
        // With a cost of 1 200.00, of which 200.00 was never booked, 1 000.00 is on the account.
        // After 700.00 of accumulated depreciation the book value to write off is 300.00. Writing
        // off the full 1 200.00 would take more off the account than was put there.
        const Money booked = cost - unbooked;
        // The book value from what the accruals booked; the tax value from the tax book, each month accrued or not.
        const Money book = booked - accumulated;
        const Money taxBook = assets.taxValueAt(*a, date);
        // An account for the remaining value is required when there is one. A fully depreciated
        // asset can be written off without choosing any.
        if (book.cents > 0 && (!accountExists(db, account, AccountScope::Postable) || account == a->accountCode))
            return fail(QStringLiteral("Изберете сметката, която поема балансовата стойност %1.").arg(book.toString()));
        const QString basis = QStringLiteral("Отписване на %1 %2: %3").arg(a->inventoryNo, a->name, title);
        const QList<EntryLine> lines = disposalLines(*a, accumulated, book, account);
        if (lines.isEmpty())
            return fail(QStringLiteral("Активът няма стойност за отписване."));

        DocumentService documents = postingService(db, user);
        const OpResult saved = documents.saveLines(order(date, basis), lines, post);
        if (!saved.ok())
            return saved;
        // Both book and tax values are stored with the date and reason, so they stay as they were
        // on the day of the disposal whatever is accrued or changed later. This happens for a
        // draft as well.
        db.exec(QStringLiteral("UPDATE fixed_assets SET disposed_on = ?, disposal_kind = ?, disposal_book_cents = ?, "
                               "disposal_tax_cents = ? WHERE id = ?"),
                {isoDate(date), reason, book.cents, taxBook.cents, assetId});
        // The book value goes in with a minus sign, as value leaving; events() turns the sign
        // round for the storno that brings the asset back.
        const qint64 event =
            addAssetEvent(db, user, assetId, date, assetevent::Disposal, Money{-book.cents}, basis, {}, {}, saved.id);
        // addAssetEvent() has no parameter for the reason, so it is added to the fresh row. The
        // event then carries its own reason beside the one on the card.
        db.exec(QStringLiteral("UPDATE asset_events SET disposal_kind = ? WHERE id = ?"), {reason, event});
        return saved;
    });
}

// Covers the obstacles that hold for any date: the asset is already out of use, one of its events
// is in a draft, or an accrual with an amount for it is. The document that gets in the way is
// named, so the user can post or delete it first.
QString AssetLife::disposalBlocked(const FixedAsset &asset) const
{
    if (asset.outOfUse())
        return QStringLiteral("Активът вече е отписан.");
    // An event in a draft counts for nothing yet: the disposal would not write off what its posting brings.
    QSqlQuery draft = db.exec(QStringLiteral("SELECT e.kind, doc.type_code, doc.doc_date FROM asset_events e JOIN "
                                             "documents doc ON doc.id = e.document_id WHERE e.asset_id = ? AND "
                                             "doc.status <> ? ORDER BY e.id LIMIT 1"),
                              {asset.id, docstatus::Posted});
    if (draft.next()) {
        const QString kind = eventTitle(draft.value(0).toString());
        const QString named = QStringLiteral("%1 от %2").arg(draft.value(1).toString(),
                                                              dateText(fromIsoDate(draft.value(2).toString())));
        // The values for the message are taken out before this, because finish() drops the current
        // row.
        draft.finish();
        return QStringLiteral("Събитието „%1“ на актив %2 е в черновата %3: осчетоводете или изтрийте черновата, после "
                              "отпишете актива.")
            .arg(kind, asset.inventoryNo, named);
    }
    draft.finish();
    // A month's accrual drafted with the asset stands in the way on any date: on one in its month or before, the
    // disposal leaves no depreciation due for it; on a later one the month is not accrued until the draft is posted.
    QSqlQuery accrual = db.exec(
        QStringLiteral("SELECT d.year, d.month, doc.type_code, doc.doc_date FROM asset_depreciation d JOIN documents "
                       "doc ON doc.id = d.document_id WHERE d.asset_id = ? AND d.amount_cents <> 0 AND doc.status <> ? "
                       "ORDER BY d.year, d.month LIMIT 1"),
        {asset.id, docstatus::Posted});
    if (!accrual.next())
        return {};
    const QString month = monthLabel(QDate(accrual.value(0).toInt(), accrual.value(1).toInt(), 1));
    return QStringLiteral("Начислението на амортизациите за %1 (%2 от %3) е чернова с амортизация на актив %4: "
                          "осчетоводете черновата, ако активът се отписва след %1, или я изтрийте, ако се отписва през "
                          "%1 или преди това, и след отписването начислете месеца отново.")
        .arg(month, accrual.value(2).toString(), dateText(fromIsoDate(accrual.value(3).toString())), asset.inventoryNo);
}

// Covers the obstacles that depend on the date, for a disposal with a document and for a date
// typed on the card. The two differ in the first month that must be free of depreciation and in
// whether later reversals matter. An empty text means that the date will do.
QString AssetLife::disposalProblem(const FixedAsset &asset, const QDate &date, WrittenOffBy by) const
{
    // The disposal writes off the value on its day: a change of value dated after it would stay on the account with
    // no asset. A move or a conservation carries no value.
    QSqlQuery later = db.exec(QStringLiteral("SELECT kind, event_date FROM asset_events WHERE asset_id = ? AND "
                                             "event_date > ? AND reversed_by IS NULL AND (")
                                  + assetevent::changesCost() + QStringLiteral(" OR kind = ?) ORDER BY event_date, id "
                                                                               "LIMIT 1"),
                              {asset.id, isoDate(date), assetevent::Commission});
    // Commissioning is asked for beside the kinds that change the cost: its amount is zero, yet it
    // moves the whole cost to another account, so a write-off dated before it would credit the
    // wrong one.
    if (later.next()) {
        const QString kind = eventTitle(later.value(0).toString());
        const QString on = dateText(fromIsoDate(later.value(1).toString()));
        later.finish();
        return QStringLiteral("Събитието „%1“ на актив %2 е от %3, след датата на отписването: отпишете актива на %3 "
                              "или след това.")
            .arg(kind, asset.inventoryNo, on);
    }
    later.finish();
    // No depreciation is due from the disposal month on (from the month after for a date typed on the card): one
    // accrued for it stays on the depreciation account with no asset behind it, unless it is reversed first.
    const int firstFree = date.year() * 12 + date.month() + (by == WrittenOffBy::Card ? 1 : 0);
    // For a disposal on 10 May 2024 the bound is 24293, and a standing accrual for May or later
    // refuses it. For a date typed on the card the bound is 24294, so the one for May may stay.
    QSqlQuery accrued = db.exec(
        QStringLiteral("SELECT d.year, d.month, doc.type_code, COALESCE(doc.number, '') FROM asset_depreciation d "
                       "JOIN documents doc ON doc.id = d.document_id WHERE d.asset_id = ? AND d.year * 12 + d.month "
                       ">= ? AND d.amount_cents <> 0 AND doc.status = ? AND doc.storno_of IS NULL AND ")
            + reversal::notReversed(QStringLiteral("doc.id")) + QStringLiteral(" ORDER BY d.year, d.month LIMIT 1"),
        {asset.id, firstFree, docstatus::Posted});
    if (!accrued.next()) {
        accrued.finish();
        // A date typed on the card writes nothing off 241: a month accrued again since stays as accrued.
        return by == WrittenOffBy::Card ? QString() : reversedAfter(db, asset, date, firstFree);
    }
    // The rest words the way out by case: a date on the card, a disposal already drafted, or one
    // being made now. The earliest accrual found is the one named.
    const QString month = monthLabel(QDate(accrued.value(0).toInt(), accrued.value(1).toInt(), 1));
    // Posting a drafted disposal: the accrual's storno waits for the draft to go.
    const QString undo = by == WrittenOffBy::Card ? QStringLiteral("сторнирайте начислението, запишете датата")
        : asset.disposalDrafted.isValid()
        ? QStringLiteral("изтрийте черновата на отписването, сторнирайте начислението, отпишете актива отново")
        : QStringLiteral("сторнирайте начислението, отпишете актива");
    return QStringLiteral("За %1 вече е начислена амортизация на актив %2 (%3 %4), а %5 амортизация не се начислява: "
                          "%6 и начислете месеца отново.")
        .arg(month, asset.inventoryNo, accrued.value(2).toString(), accrued.value(3).toString(),
             by == WrittenOffBy::Card ? QStringLiteral("след месеца на отписването")
                                      : QStringLiteral("за месеца на отписването и след него"),
             undo);
}

// Finds posted accruals for months after the date's month that an event on that date would make
// wrong, and words the refusal. The date's own month is not looked at, as the new value counts
// from the month after. `source` names the document behind the change; when empty, the words are
// chosen by `kind`.
QString AssetLife::accruedAfter(const FixedAsset &asset, const QDate &date, const QString &kind,
                                const QString &source) const
{
    // One standing accrual document and its month; `holdsAsset` tells whether the asset has a row
    // in it.
    struct Accrual {
        int year;
        int month;
        qint64 documentId;
        bool holdsAsset;
    };
    QList<Accrual> later;
    // The rows are grouped by document, and MAX over the comparison gives 1 if any of them is the
    // asset's. An accrual for assets 3, 5 and 8 gives 1 when asked about 5 and 0 when asked about
    // 6, but it is listed either way.
    db.each(QStringLiteral("SELECT d.year, d.month, doc.id, MAX(d.asset_id = ?) FROM asset_depreciation d JOIN "
                           "documents doc ON doc.id = d.document_id WHERE d.year * 12 + d.month > ? AND doc.status = ? "
                           "AND doc.storno_of IS NULL AND ")
                + reversal::notReversed(QStringLiteral("doc.id"))
                + QStringLiteral(" GROUP BY doc.id, d.year, d.month ORDER BY d.year, d.month, doc.id"),
            {asset.id, date.year() * 12 + date.month(), docstatus::Posted}, [&](const SqlRow &q) {
                later << Accrual{static_cast<int>(q.integer(0)), static_cast<int>(q.integer(1)), q.integer(2),
                                 q.integer(3) != 0};
            });
    // A month without the asset counts when the asset was in depreciation then: the event may bring back the
    // depreciation of one depreciated in full.
    const AssetService assets{db, user};
    const bool depreciated = asset.kind != assetkind::Construction && asset.method != assetmethod::None;
    // The last month before the program depreciates the asset itself: the later of the
    // commissioning month and the month through which its opening depreciation runs. An asset
    // commissioned in January 2023 with opening figures through December 2024 gives December 2024,
    // so accruals without it up to then are in order.
    int start = asset.commissionedOn.year() * 12 + asset.commissionedOn.month();
    if (asset.openingUntil.isValid())
        start = std::max(start, asset.openingUntil.year() * 12 + asset.openingUntil.month());
    const DocumentRepository repository(db);
    QStringList months;
    QStringList accruals;
    for (const Accrual &a : std::as_const(later)) {
        // An accrual that holds the asset counts without further conditions. One without it counts
        // when the asset was being depreciated that month: not under construction or outside
        // depreciation, past its start, and not suspended.
        if (!a.holdsAsset
            && (!depreciated || a.year * 12 + a.month <= start || assets.suspended(asset, a.year, a.month, false)))
            continue;
        months << monthLabel(QDate(a.year, a.month, 1));
        accruals << repository.reference(a.documentId);
    }
    if (months.isEmpty())
        return {};
    QString change = source;
    if (change.isEmpty() && kind == assetevent::Revaluation)
        change = QStringLiteral("преоценката");
    else if (change.isEmpty() && kind == assetevent::Impairment)
        change = QStringLiteral("обезценката");
    else if (change.isEmpty() && kind == assetevent::Commission)
        change = QStringLiteral("въвеждането в експлоатация");
    else if (change.isEmpty())
        change = QStringLiteral("подобрението");
    const QString listed = accruals.join(QStringLiteral(", "));
    const QString accrued = kind == assetevent::Commission
        ? QStringLiteral("Амортизациите за %2 са начислени с %3 без актив %1, а той се амортизира от месеца след %4 "
                         "от %5")
        : QStringLiteral("Амортизацията на актив %1 за %2 е начислена с %3 по стойността му преди %4 от %5");
    // Both sentences are completed by this one call, so they must use the numbers in the same
    // sense: asset, months, documents, change, date and the word for one or several months.
    // Filling them all at once also keeps a percent sign within a name from being read as a
    // placeholder.
    return (accrued + QStringLiteral(": сторнирайте първо %3 и след %4 начислете %6 отново."))
        .arg(asset.inventoryNo, months.join(QStringLiteral(", ")), listed, change, dateText(date),
             months.size() == 1 ? QStringLiteral("месеца") : QStringLiteral("месеците"));
}

// Asked when a draft is about to be posted, since the records it was figured from may have changed
// meanwhile. It compares a drafted monthly accrual with the present plan, and repeats for drafted
// value changes the checks that depend on what is posted. An empty text lets the posting go on.
QString AssetLife::postingProblem(const Document &doc) const
{
    // A month's accrual drafted before an event posted since records the depreciation by the plan before it.
    using Amounts = QMap<qint64, std::pair<qint64, qint64>>; // of each asset, in both books
    Amounts drafted;
    QDate month;
    // A document that is not an accrual has no rows here; the month then stays invalid and the
    // comparison is skipped.
    db.each(QStringLiteral("SELECT asset_id, year, month, amount_cents, tax_cents FROM asset_depreciation WHERE "
                           "document_id = ?"),
            {doc.id}, [&](const SqlRow &q) {
                month = QDate(static_cast<int>(q.integer(1)), static_cast<int>(q.integer(2)), 1);
                drafted.insert(q.integer(0), {q.integer(3), q.integer(4)});
            });
    const AssetService assets{db, user};
    if (month.isValid()) {
        Amounts planned;
        for (const AssetDue &d : assets.dues(month.year(), month.month()))
            planned.insert(d.asset.id, {d.amount.cents, d.tax.cents});
        // Assets from both sides are needed: one may have entered the plan since the draft,
        // another may have dropped out. An id on both sides occurs twice, which just repeats an
        // equal comparison. Sorting makes the asset named in the refusal the one with the lowest
        // id.
        QList<qint64> ids = drafted.keys() + planned.keys();
        std::sort(ids.begin(), ids.end());
        for (const qint64 id : std::as_const(ids)) {
            // A missing entry reads as zero in both books, so an asset drafted with zero and one
            // absent from the plan are equal. A draft of 50.00 and 50.00 against a plan of 55.00
            // and 50.00 differs in the first book alone, and that is enough to refuse.
            const auto held = drafted.value(id);
            const auto plan = planned.value(id);
            if (held == plan)
                continue;
            const std::optional<FixedAsset> a = assets.asset(id);
            return QStringLiteral("Черновата %1 от %2 начислява за %3 амортизация на актив %4 %5 EUR (данъчна %6 EUR), "
                                  "а по плана сега тя е %7 EUR (данъчна %8 EUR): начислете месеца отново.")
                .arg(doc.typeCode, dateText(doc.date), monthLabel(month), a ? a->inventoryNo : QString(),
                     Money{held.first}.toString(), Money{held.second}.toString(), Money{plan.first}.toString(),
                     Money{plan.second}.toString());
        }
    }
    struct Event {
        qint64 assetId;
        QString kind;
        QDate date;
        Money amount;
    };
    // The events are gathered before they are checked, so the query has ended by the time the
    // checks run their own.
    QList<Event> events;
    db.each(QStringLiteral("SELECT asset_id, kind, event_date, amount_cents FROM asset_events WHERE document_id = ? AND ")
                + assetevent::changesCost() + QStringLiteral(" ORDER BY id"),
            {doc.id}, [&](const SqlRow &q) {
                events << Event{q.integer(0), q.text(1), fromIsoDate(q.text(2)), Money{q.integer(3)}};
            });
    for (const Event &e : std::as_const(events)) {
        const std::optional<FixedAsset> a = assets.asset(e.assetId);
        if (!a)
            continue;
        // The draft's event counts for nothing until now: the value it lowers is bound by what stands since.
        if (e.amount.cents < 0) {
            // A reduction is either an impairment or a supplier's note, and each has its own lower
            // limit. For a note the reference of the document is passed on for the message.
            const QString below = e.kind == assetevent::Impairment
                ? impairmentRefusal(db, assets, *a, e.date, e.amount)
                : noteCostRefusal(db, assets, *a, doc.reference(), e.date, e.amount);
            if (!below.isEmpty())
                return below;
        }
        if (const QString drafted = commissionDrafted(*a, e.date); !drafted.isEmpty())
            return drafted;
        // No source is passed here, so the refusal speaks of the change by its kind.
        if (const QString accrued = accruedAfter(*a, e.date, e.kind); !accrued.isEmpty())
            return accrued;
    }
    return {};
}

// Refuses a change dated within or before the month of a commissioning that is still a draft. The
// draft already holds the cost it will carry to the new account, so a change added now would be
// left behind on the old one. An undone commissioning does not count.
QString AssetLife::commissionDrafted(const FixedAsset &asset, const QDate &date) const
{
    QSqlQuery draft = db.exec(QStringLiteral("SELECT e.event_date, doc.type_code, doc.doc_date FROM asset_events e JOIN "
                                             "documents doc ON doc.id = e.document_id WHERE e.asset_id = ? AND e.kind = "
                                             "? AND e.reversed_by IS NULL AND doc.status <> ? ORDER BY e.id LIMIT 1"),
                              {asset.id, assetevent::Commission, docstatus::Posted});
    if (!draft.next())
        return {};
    // The month of the event decides, not its day. With a commissioning drafted for 12 March, a
    // change on 31 March is refused, while one on 1 April passes and belongs to the asset in use.
    const QDate on = fromIsoDate(draft.value(0).toString());
    const QString named = QStringLiteral("%1 от %2").arg(draft.value(1).toString(),
                                                          dateText(fromIsoDate(draft.value(2).toString())));
    draft.finish();
    // The commissioning carries the cost after the events of its month.
    if (date >= QDate(on.year(), on.month(), 1).addMonths(1))
        return {};
    return QStringLiteral("Въвеждането в експлоатация на актив %1 е в черновата %2, която пренася стойността му без "
                          "тази промяна: осчетоводете първо черновата, после въведете промяната.")
        .arg(asset.inventoryNo, named);
}

} // namespace tuvel
