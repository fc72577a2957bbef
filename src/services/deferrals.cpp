/*
 * Spreads costs paid ahead and incomes received ahead over the months of their period, and books
 * accruals together with the entry that takes them back later. The month plan is not stored: it is
 * computed from the deferral and matched with the rows of deferral_runs, which tie a month's part
 * to its document. Counting what is pending and booking a month both read that plan, so a reversed
 * document frees its part to be recognised again. The posting effects at the end compare a
 * document with the plan or with its counterpart when it is posted, and guard an accrual's
 * reversal and deletion.
 */
#include "deferrals.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/documentrepository.h"
#include "core/ledgersets.h"
#include "core/loansets.h"
#include "core/periods.h"
#include "core/posting.h"
#include "core/schedule.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"
#include "core/reversals.h"
#include "core/textbound.h"
#include "services/chart.h"
#include "services/documents.h"
#include "services/madedrafts.h"
#include "services/postingeffects.h"
#include "support.h"

#include <QSet>

#include <algorithm>

namespace tuvel {

namespace {

const QString Right = rights::OpsEnter;
const QString Missing = QStringLiteral("Няма такова разсрочване.");
const QString Internal = QStringLiteral("Вътрешен документ");

// readDeferral reads these columns by position, so a column added or moved here must be moved
// there too. A missing partner or source document is read as 0, which idOrNull takes on the way
// back.
const QString Columns = QStringLiteral("id, kind, name, COALESCE(partner_id, 0), COALESCE(source_doc_id, 0), "
                                       "total_cents, start_date, end_date, method, balance_account, result_account, "
                                       "active");

// A month recognised by a draft or a standing document; a reversed one counts as none.
QString hasLiveRuns()
{
    // Binds the deferral's id. save() asks this before it changes the sum or period, while
    // remove() asks HasRuns: after a month's document is reversed the deferral can be altered
    // again, but still not deleted.
    return QStringLiteral("SELECT EXISTS (SELECT 1 FROM deferral_runs r JOIN documents d ON d.id = r.document_id "
                          "WHERE r.deferral_id = ? AND ")
        + reversal::live(QStringLiteral("d")) + QStringLiteral(")");
}
// Any month's document, reversed ones too.
const QString HasRuns = QStringLiteral("SELECT EXISTS (SELECT 1 FROM deferral_runs WHERE deferral_id = ?)");

// The query must already stand on a row selected with Columns.
Deferral readDeferral(const QSqlQuery &q)
{
    Deferral d;
    d.id = q.value(0).toLongLong();
    d.kind = q.value(1).toString();
    d.name = q.value(2).toString();
    d.partnerId = q.value(3).toLongLong();
    d.sourceDocId = q.value(4).toLongLong();
    d.total = Money{q.value(5).toLongLong()};
    d.start = fromIsoDate(q.value(6).toString());
    d.end = fromIsoDate(q.value(7).toString());
    d.method = q.value(8).toString();
    d.balanceAccount = q.value(9).toString();
    d.resultAccount = q.value(10).toString();
    d.active = q.value(11).toInt() != 0;
    return d;
}

// "yyyy-MM" as "MM.yyyy".
QString monthLabel(const QString &key)
{
    // "2026-07" gives "07" from position 5 and "2026" from the first four characters, so
    // "07.2026".
    return key.mid(5) + QLatin1Char('.') + key.left(4);
}

// The header of a memorial order for the entries made here. run() passes partner 0, because its
// lines may belong to different partners and each carries its own; accrue() has one partner for
// both header and line.
DocumentInput internalOrder(const QDate &date, qint64 partner, const QString &basis)
{
    DocumentInput input;
    input.typeCode = doctype::Memorial;
    input.date = date;
    input.partnerId = partner;
    input.partnerLabel = Internal;
    input.basis = basis;
    return input;
}

// What is wrong with the deferral's accounts for its kind: a cost paid ahead waits on no liability and becomes no
// income, an income received ahead waits on no asset and becomes no cost. Its result account (`result`) and its
// balance account (`balance`) are each asked when wanted.
QString sideRefusal(const Database &db, const Deferral &deferral, bool result, bool balance)
{
    // The balance account is judged by its kind in the chart, the result account by whether it is
    // one for income or for costs. An account that is neither plainly active nor plainly passive
    // is accepted for both kinds of deferral.
    const QString kind =
        db.scalar(QStringLiteral("SELECT kind FROM accounts WHERE code = ?"), {deferral.balanceAccount}).toString();
    if (deferral.kind == deferralkind::Expense) {
        if (result && incomeAccount(db, deferral.resultAccount))
            return QStringLiteral("Разходът за бъдещи периоди се признава като разход: изберете сметка за разходи, "
                                  "не сметка %1 за приходи.")
                .arg(deferral.resultAccount);
        if (balance && kind == acckind::Passive)
            return QStringLiteral("Разходът за бъдещи периоди е актив: изберете активна сметка, по която да чака, "
                                  "не пасивната %1.")
                .arg(deferral.balanceAccount);
        return {};
    }
    // From here on the deferral is an income, as save() has let through only the two kinds before
    // it asks.
    if (result && costAccount(db, deferral.resultAccount))
        return QStringLiteral("Приходът за бъдещи периоди се признава като приход: изберете сметка за приходи, не "
                              "сметка %1 за разходи.")
            .arg(deferral.resultAccount);
    if (balance && kind == acckind::Active)
        return QStringLiteral("Приходът за бъдещи периоди е пасив: изберете пасивна сметка, по която да чака, не "
                              "активната %1.")
            .arg(deferral.balanceAccount);
    return {};
}

} // namespace

DeferralService::DeferralService(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

std::optional<Deferral> DeferralService::load(qint64 id) const
{
    QSqlQuery q = db_.exec(QStringLiteral("SELECT ") + Columns + QStringLiteral(" FROM deferrals WHERE id = ?"), {id});
    if (!q.next())
        return std::nullopt;
    return readDeferral(q);
}

// Binding 0 makes the second condition true for every row, binding 1 leaves only the active ones.
// The order by start and id is also the order in which run() writes its lines.
QList<Deferral> DeferralService::list(bool activeOnly) const
{
    QSqlQuery q = db_.exec(QStringLiteral("SELECT ") + Columns
                               + QStringLiteral(" FROM deferrals WHERE active = 1 OR ? = 0 ORDER BY start_date, id"),
                           {activeOnly ? 1 : 0});
    QList<Deferral> list;
    while (q.next())
        list << readDeferral(q);
    return list;
}

// Adds the deferral when its id is below 1, else changes the stored one. The checks run inside the
// transaction, so what they read and what is then written belong together. The result carries the
// deferral's id.
OpResult DeferralService::save(const Deferral &deferral) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, Right);
        if (!denial.isEmpty())
            return fail(denial);
        // The spaces are trimmed first, so that a name of blanks only counts as empty and the
        // length is measured on what is stored.
        const QString name = deferral.name.simplified();
        const QString tooLong = textBoundRefusal(QStringLiteral("Наименованието"), name, textbound::Name);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (name.isEmpty())
            return fail(QStringLiteral("Въведете какво се разсрочва."));
        const bool expense = deferral.kind == deferralkind::Expense;
        if (!expense && deferral.kind != deferralkind::Income)
            return fail(QStringLiteral("Изберете разход или приход за бъдещи периоди."));
        if (deferral.total.cents < 1)
            return fail(QStringLiteral("Въведете сумата за разсрочване."));
        // Each month's part is at most the whole: the whole within the bound keeps every part a line.
        if (!withinAmountBound(deferral.total.cents))
            return fail(QStringLiteral("Разсрочване „%1“: %2").arg(name, amountBoundRefusal(deferral.total)));
        // A period of one day is allowed: only an end before the start is refused.
        if (!deferral.start.isValid() || !deferral.end.isValid() || deferral.end < deferral.start)
            return fail(QStringLiteral("Въведете периода: началото е преди края."));
        // daysTo leaves out the first day, so a period of up to 18301 days counted with both ends
        // passes, about fifty years. The bound also limits how many months the plan can have.
        if (deferral.start.daysTo(deferral.end) > 18300)
            return fail(QStringLiteral("Периодът е твърде дълъг."));
        // Both accounts must exist and take postings. They must also differ, since an entry with
        // the same account on both sides would recognise nothing.
        if (!accountExists(db_, deferral.balanceAccount, AccountScope::Postable) || !accountExists(db_, deferral.resultAccount, AccountScope::Postable)
            || deferral.balanceAccount == deferral.resultAccount)
            return fail(expense ? QStringLiteral("Изберете сметката за разходи за бъдещи периоди и различна сметка "
                                                 "за разхода.")
                                : QStringLiteral("Изберете сметката за приходи за бъдещи периоди и различна сметка "
                                                 "за прихода."));
        if (!deferralmethod::all().contains(deferral.method))
            return fail(QStringLiteral("Изберете как се дели сумата: поравно по месеци или по дните на всеки месец."));
        const QString &method = deferral.method;
        // The stored state is read once and serves three decisions below: which accounts are
        // checked, whether this is an insert or an update, and whether the frozen fields have
        // moved.
        const std::optional<Deferral> stored = deferral.id < 1 ? std::nullopt : load(deferral.id);
        if (deferral.id >= 1 && !stored)
            return fail(Missing);
        // A deferral stored before the check keeps each of its accounts until it or its kind changes.
        const bool kindChanged = !stored || stored->kind != deferral.kind;
        // For a new deferral kindChanged is true and the || stops there, so `stored` is not
        // dereferenced while empty. Renaming an old deferral asks about neither account; changing
        // only its result account asks about that one alone; changing its kind asks about both.
        if (const QString side = sideRefusal(db_, deferral, kindChanged || stored->resultAccount != deferral.resultAccount,
                                             kindChanged || stored->balanceAccount != deferral.balanceAccount);
            !side.isEmpty())
            return fail(side);
        if (!stored) {
            const qint64 id =
                db_.exec(QStringLiteral("INSERT INTO deferrals (kind, name, partner_id, source_doc_id, total_cents, "
                                        "start_date, end_date, method, balance_account, result_account, active, "
                                        "created_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {deferral.kind, name, idOrNull(deferral.partnerId), idOrNull(deferral.sourceDocId),
                          deferral.total.cents, isoDate(deferral.start), isoDate(deferral.end), method,
                          deferral.balanceAccount, deferral.resultAccount, deferral.active ? 1 : 0, user_})
                    .lastInsertId()
                    .toLongLong();
            writeAudit(db_, user_,
                       QStringLiteral("Ново разсрочване „%1“: %2 EUR от %3 до %4")
                           .arg(name, deferral.total.toString(),
                                dateText(deferral.start),
                                dateText(deferral.end)),
                       QStringLiteral("deferral"), id);
            return OpResult{id, {}};
        }
        // The fields that decide how much falls in each month and on which side. The name, the
        // partner, the accounts and the active mark stay free to change; a draft made with the
        // former accounts is then refused by runPosting until the month is recognised anew.
        const bool frozenChanged = stored->total != deferral.total || stored->start != deferral.start
                                   || stored->end != deferral.end || stored->method != deferral.method
                                   || stored->kind != deferral.kind;
        // The plan is split from the whole sum each time, so a change would also rewrite months
        // already booked. With 1200 over twelve equal months and 100 booked for January, raising
        // the sum to 2400 would make January's part 200 against a document of 100.
        if (frozenChanged && db_.scalar(hasLiveRuns(), {deferral.id}).toBool())
            return fail(QStringLiteral("Вече има признати месеци: сумата, периодът и начинът не се променят. "
                                       "Спрете това разсрочване и въведете ново за остатъка."));
        // The source document and the creator are written on insert only; an update leaves them as
        // they were.
        db_.exec(QStringLiteral("UPDATE deferrals SET kind = ?, name = ?, partner_id = ?, total_cents = ?, "
                                "start_date = ?, end_date = ?, method = ?, balance_account = ?, result_account = ?, "
                                "active = ? WHERE id = ?"),
                 {deferral.kind, name, idOrNull(deferral.partnerId), deferral.total.cents, isoDate(deferral.start),
                  isoDate(deferral.end), method, deferral.balanceAccount, deferral.resultAccount,
                  deferral.active ? 1 : 0, deferral.id});
        writeAudit(db_, user_, QStringLiteral("Променено разсрочване „%1“").arg(name), QStringLiteral("deferral"),
                   deferral.id);
        return OpResult{deferral.id, {}};
    });
}

// Deletes a deferral that never had a month's document. It is loaded first because the audit line
// needs its name after the row is gone.
OpResult DeferralService::remove(qint64 id) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, Right);
        if (!denial.isEmpty())
            return fail(denial);
        const std::optional<Deferral> stored = load(id);
        if (!stored)
            return fail(Missing);
        // A reversed document counts here as well: its row in deferral_runs still names the
        // deferral, and months() reads it to find when the part was taken back.
        if (db_.scalar(HasRuns, {id}).toBool())
            return fail(QStringLiteral("Вече има признати месеци. Разсрочването може да бъде спряно, но не и изтрито."));
        db_.exec(QStringLiteral("DELETE FROM deferrals WHERE id = ?"), {id});
        writeAudit(db_, user_, QStringLiteral("Изтрито разсрочване „%1“").arg(stored->name), QStringLiteral("deferral"),
                   id);
        return {};
    });
}

// Builds the plan from the deferral as it is passed in, one entry for each month of its period,
// and adds what the books hold for its id. Each entry has the month the part belongs to (period)
// and the month it is or will be booked in (due), which differ when books were closed or a
// document was reversed. Changes nothing.
QList<DeferralMonth> DeferralService::months(const Deferral &deferral) const
{
    // What stands for one period: its document, whether that is posted, and the month of the
    // document's date, which can be later than the period itself.
    struct Run {
        qint64 documentId;
        bool posted;
        QString month;
    };
    // The status in the SELECT list comes before the id in the WHERE, and the bound values follow
    // that order. Drafts are included, so a month already drafted is not offered a second time.
    QSqlQuery q = db_.exec(QStringLiteral("SELECT r.period, r.document_id, d.status = ?, substr(d.doc_date, 1, 7) "
                                          "FROM deferral_runs r JOIN documents d ON d.id = r.document_id "
                                          "WHERE r.deferral_id = ? AND ")
                               + reversal::live(QStringLiteral("d")),
                           QVariantList{docstatus::Posted, deferral.id});
    QHash<QString, Run> runs;
    while (q.next())
        runs.insert(q.value(0).toString(),
                    Run{q.value(1).toLongLong(), q.value(2).toInt() != 0, q.value(3).toString()});
    // The month of the latest storno standing against a month's run: the month before it stays recognised up to it,
    // so the part is recognised again in the storno's month, never back in a month whose books are done.
    QHash<QString, QString> takenBackIn;
    // Only runs whose posted document has a standing storno come up here. MAX matters when a part
    // was recognised and reversed more than once: the latest storno's month decides.
    db_.each(QStringLiteral("SELECT r.period, MAX(substr(s.doc_date, 1, 7)) FROM deferral_runs r JOIN documents d "
                            "ON d.id = r.document_id JOIN ")
                 + reversal::standingJoin(QStringLiteral("s"), QStringLiteral("d.id"))
                 + QStringLiteral(" WHERE r.deferral_id = ? AND d.status = ? GROUP BY r.period"),
             {deferral.id, docstatus::Posted},
             [&](const SqlRow &row) { takenBackIn.insert(row.text(0), row.text(1)); });
    QSet<QString> closed;
    // The key is padded to the same "yyyy-MM" form as the periods, so that the lookups and the
    // text comparisons below match.
    db_.each(QStringLiteral("SELECT printf('%04d-%02d', year, month) FROM periods WHERE status = ?"),
             {periodstatus::Closed}, [&](const SqlRow &row) { closed.insert(row.text(0)); });
    // A year closed by its standing ПС takes no document either, whatever its months' state.
    QSet<QString> closedYears;
    db_.each(QStringLiteral("SELECT DISTINCT substr(d.doc_date, 1, 4) FROM documents d WHERE d.type_code = ? AND "
                            "d.status = ? AND ")
                 + reversal::notReversed(QStringLiteral("d.id")),
             {doctype::Closing, docstatus::Posted}, [&](const SqlRow &row) { closedYears.insert(row.text(0)); });
    const auto shut = [&](const QString &month) {
        return closed.contains(month) || closedYears.contains(month.left(4));
    };
    QList<DeferralMonth> plan;
    const bool byDays = deferral.method == deferralmethod::Days;
    // The slice's first day names the month and its last day becomes the part's date. The method
    // decides only the amounts: equal by month, or by the days of each month.
    for (const ScheduleSlice &s : spreadOverMonths(deferral.total, deferral.start, deferral.end, byDays)) {
        DeferralMonth m;
        m.period = s.from.toString(QStringLiteral("yyyy-MM"));
        m.date = s.to;
        m.amount = s.amount;
        const auto run = runs.constFind(m.period);
        if (run != runs.cend()) {
            m.documentId = run->documentId;
            m.posted = run->posted;
            // A part with a draft or a standing document stays in that document's month, even if
            // the month has been closed since; only a part without one is moved.
            m.due = run->month;
        } else {
            // A month closed before its part was recognised leaves the part to the first open month after it.
            m.due = std::max(m.period, takenBackIn.value(m.period));
            // The start is the later of the period and the month of its last storno; a period
            // never reversed compares with an empty text and stays itself. A March part with March
            // and April closed becomes due in May; one reversed by a storno in June waits for
            // June, or for the first open month after it. A year closed as a whole is stepped
            // through month by month.
            for (QDate due = fromIsoDate(m.due + QStringLiteral("-01")); due.isValid() && shut(m.due);) {
                due = due.addMonths(1);
                m.due = due.toString(QStringLiteral("yyyy-MM"));
            }
        }
        plan << m;
    }
    return plan;
}

// Counts parts, not deferrals: one deferral with two overdue months adds 2. Parts due in earlier
// months count too, while those in a draft do not, nor do zero parts, which have nothing to book.
int DeferralService::pending(int year, int month) const
{
    // The year is padded to four digits and the month to two, so comparing the keys as text
    // follows the calendar: "2026-09" comes before "2026-10".
    const QString key = QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
    int count = 0;
    for (const Deferral &d : list(true)) {
        for (const DeferralMonth &m : months(d)) {
            if (m.due <= key && m.documentId == 0 && m.amount.cents != 0)
                ++count;
        }
    }
    return count;
}

// Finds the draft by the month of its date, not by the periods in it, since one draft may carry
// parts of earlier closed months. With several it gives the lowest id; 0 means none, or an invalid
// month.
qint64 DeferralService::draftOf(int year, int month) const
{
    const QDate first(year, month, 1);
    if (!first.isValid())
        return 0;
    return db_
        .scalar(QStringLiteral("SELECT r.document_id FROM deferral_runs r JOIN documents d ON d.id = r.document_id "
                               "WHERE substr(d.doc_date, 1, 7) = ? AND d.status = '%1' ORDER BY r.document_id LIMIT 1")
                    .arg(docstatus::Draft),
                {first.toString(QStringLiteral("yyyy-MM"))})
        .toLongLong();
}

// Makes one memorial order, dated the last day of the month, with every part due in that month.
// The order of the steps matters: earlier drafts go first, so that the plan shows their parts as
// free, then the lines are collected, saved as a draft and tied to their deferrals, and only then
// posted if asked. The result has the document's id, or 0 when an old draft was dropped and
// nothing replaces it.
OpResult DeferralService::run(int year, int month, bool post) const
{
    return transact(db_, [&]() -> OpResult {
        const QDate first(year, month, 1);
        if (!first.isValid())
            return fail(QStringLiteral("Невалиден месец."));
        const QString key = first.toString(QStringLiteral("yyyy-MM"));
        const QString label = monthLabel(key);
        // A closed month's parts wait for the first open month after it.
        const QString closed = PeriodService(db_, user_).writeRefusal(first.addMonths(1).addDays(-1));
        if (!closed.isEmpty())
            return fail(closed);
        DocumentService documents(db_, user_, PostingAccounts{});
        // The month's draft is made again with what the month holds now: in this one step, or not at all.
        bool replaced = false;
        // Each pass takes away one draft along with the rows by which draftOf finds it, so the
        // loop ends when none is left. Removing the rows also makes months() treat those parts as
        // not recognised, without which the collecting below would skip them.
        for (qint64 draft = draftOf(year, month); draft > 0; draft = draftOf(year, month)) {
            db_.exec(QStringLiteral("DELETE FROM deferral_runs WHERE document_id = ?"), {draft});
            const OpResult removed = documents.deleteDraft(draft);
            if (!removed.ok())
                return removed;
            replaced = true;
        }
        QList<EntryLine> lines;
        struct Part {
            qint64 id;
            QString period;
            Money amount;
        };
        // Filled in step with the lines, one part for each line; kept aside because the rows of
        // deferral_runs need the document's id, known only after the save.
        QList<Part> parts;
        QString elsewhere; // the month's own part of a deferral, due in a later month
        for (const Deferral &d : list(true)) {
            for (const DeferralMonth &m : months(d)) {
                // Remembers the first part that belongs to this month but is due later, to explain
                // an empty result. If January's document was reversed by a storno in March,
                // recognising January finds nothing and the message points to March.
                if (m.period == key && m.due > key && m.documentId == 0 && m.amount.cents != 0 && elsewhere.isEmpty())
                    elsewhere = QStringLiteral(": частта на „%1“ за %2 се признава през %3")
                                    .arg(d.name, label, monthLabel(m.due));
                // Takes exactly the parts due in this month. With March closed, the April order
                // holds both the March and the April part, as both are due in April. An earlier
                // month that is still open keeps its own parts and needs its own run.
                if (m.due != key || m.documentId != 0 || m.amount.cents == 0)
                    continue;
                const QString note = QStringLiteral("%1 · %2").arg(d.name, monthLabel(m.period));
                // An expense debits the cost and credits the account it waited on; an income
                // debits the account it waited on and credits the income. runPosting rebuilds the
                // lines by the same rule, so a change here must be made there too.
                lines << (d.kind == deferralkind::Expense
                              ? journalLine(d.resultAccount, d.balanceAccount, m.amount, note, d.partnerId)
                              : journalLine(d.balanceAccount, d.resultAccount, m.amount, note, d.partnerId));
                parts << Part{d.id, m.period, m.amount};
            }
        }
        // A draft of parts no longer to be recognised (a deferral stopped since) goes, and no new one is made.
        if (lines.isEmpty() && replaced)
            return OpResult{};
        if (lines.isEmpty() && !elsewhere.isEmpty())
            return fail(QStringLiteral("За %1 няма какво да се признае%2.").arg(label, elsewhere));
        // The general answer comes last, after a dropped draft, which is a success, and after a
        // part due elsewhere, which has its own explanation.
        if (lines.isEmpty())
            return fail(QStringLiteral("За %1 няма какво да се признае: няма активно разсрочване с част за месеца, "
                                       "или вече е направено.")
                            .arg(label));
        // Saved as a draft even when posting is asked for, since the rows below must exist before
        // the posting.
        const OpResult saved = documents.saveLines(
            internalOrder(first.addMonths(1).addDays(-1), 0, QStringLiteral("Разсрочени разходи и приходи за %1").arg(label)),
            lines, false);
        if (!saved.ok())
            return saved;
        // The period stored is the part's own month, not the month of the document; months() looks
        // the run up by it. The rows have to be there before postMade, because runPosting compares
        // the document with them and lets through one that has none.
        for (const auto &[id, period, amount] : parts) {
            db_.exec(QStringLiteral("INSERT INTO deferral_runs (deferral_id, period, amount_cents, document_id) "
                                    "VALUES (?, ?, ?, ?)"),
                     {id, period, amount.cents, saved.id});
        }
        if (post) {
            const OpResult posted = documents.postMade(saved.id);
            if (!posted.ok())
                return posted;
        }
        return OpResult{saved.id, {}};
    });
}

// Sums what is booked for good: drafts and reversed documents are left out. The amounts are those
// written when each month was recognised, not computed from the plan; 0 when there are none.
Money DeferralService::recognised(qint64 id) const
{
    return Money{db_.scalar(QStringLiteral("SELECT COALESCE(SUM(r.amount_cents), 0) FROM deferral_runs r JOIN "
                                           "documents d ON d.id = r.document_id WHERE r.deferral_id = ? AND "
                                           "d.status = ? AND ")
                                + reversal::notReversed(QStringLiteral("d.id")),
                            {id, docstatus::Posted})
                     .toLongLong()};
}

// Books the accrual on its date and drafts the opposite entry for the later one, in one
// transaction. `post` concerns the accrual alone: the reverse entry stays a draft in either case,
// to be posted when its day comes.
OpResult DeferralService::accrue(const QDate &date, const QString &debit, const QString &credit, Money amount,
                                 const QString &note, qint64 partnerId, const QDate &reverseOn, bool post) const
{
    return transact(db_, [&]() -> OpResult {
        // The same day is refused too: an accrual of 31.12.2025 can be taken back on 01.01.2026 at
        // the earliest.
        if (!date.isValid() || !reverseOn.isValid() || reverseOn <= date)
            return fail(QStringLiteral("Обратната статия е на по-късна дата от начислението."));
        if (amount.cents <= 0)
            return fail(QStringLiteral("Въведете сумата на начислението."));
        if (!accountExists(db_, debit, AccountScope::Postable) || !accountExists(db_, credit, AccountScope::Postable) || debit == credit)
            return fail(QStringLiteral("Изберете две различни сметки, по които се осчетоводява."));
        // The cleaned note serves as the basis of the document and the text of its line, and is
        // repeated in the reverse entry. A note left empty gets a general word instead of a
        // refusal.
        QString text = note.simplified();
        const QString tooLong = textBoundRefusal(QStringLiteral("Бележката"), text, textbound::Text);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (text.isEmpty())
            text = QStringLiteral("Начисление");
        DocumentService documents(db_, user_, PostingAccounts{});
        const OpResult accrual = documents.saveLines(internalOrder(date, partnerId, text),
                                                     {journalLine(debit, credit, amount, text, partnerId)}, post);
        if (!accrual.ok())
            return accrual;
        const QString reversalText = QStringLiteral("Обратна статия на начисление: %1").arg(text);
        // The same amount with the sides exchanged, so the pair comes to nothing: 500 debited to
        // the first account and credited to the second is later credited to the first and debited
        // to the second.
        const OpResult reversal =
            documents.saveLines(internalOrder(reverseOn, partnerId, reversalText),
                                {journalLine(credit, debit, amount, reversalText, partnerId)}, false);
        if (!reversal.ok())
            return reversal;
        // This row is the only tie between the two documents here. The posting effects below find
        // one from the other through it, so it needs both ids and is written last.
        db_.exec(QStringLiteral("INSERT INTO accruals (document_id, reversal_doc_id, reverse_on) VALUES (?, ?, ?)"),
                 {accrual.id, reversal.id, isoDate(reverseOn)});
        // The caller gets the accrual's id; the draft of the reverse entry is reached through
        // accruals().
        return OpResult{accrual.id, {}};
    });
}

// Lists the accruals by the year of their own date; the reverse entry may well fall in the next
// year. The amount and accounts come from the first line, the only one accrue() writes. The LEFT
// JOIN keeps an accrual whose reverse document is gone, with reversalId 0 or its marks false.
QList<Accrual> DeferralService::accruals(int year) const
{
    QSqlQuery q = db_.exec(
        QStringLiteral("SELECT a.id, d.id, d.doc_date, d.basis, e.amount_cents, e.debit_code, e.credit_code, "
                       "d.status = ?, COALESCE(a.reversal_doc_id, 0), a.reverse_on, "
                       "COALESCE(r.status = ?, 0), ")
            + reversal::reversed(QStringLiteral("d.id")) + QStringLiteral(", COALESCE(")
            + reversal::reversed(QStringLiteral("r.id"))
            + QStringLiteral(", 0) FROM accruals a JOIN documents d ON d.id = a.document_id "
                             "JOIN entries e ON e.document_id = d.id AND e.line_no = 1 LEFT JOIN documents r "
                             "ON r.id = a.reversal_doc_id WHERE substr(d.doc_date, 1, 4) = ? "
                             "ORDER BY d.doc_date, a.id"),
        {docstatus::Posted, docstatus::Posted, QString::number(year)});
    QList<Accrual> list;
    while (q.next()) {
        Accrual a;
        a.id = q.value(0).toLongLong();
        a.documentId = q.value(1).toLongLong();
        a.date = fromIsoDate(q.value(2).toString());
        a.basis = q.value(3).toString();
        a.amount = Money{q.value(4).toLongLong()};
        a.debit = q.value(5).toString();
        a.credit = q.value(6).toString();
        a.posted = q.value(7).toInt() != 0;
        a.reversalId = q.value(8).toLongLong();
        // The day planned when the accrual was entered, taken from the accruals row and not from
        // the date of the reverse document.
        a.reversalDate = fromIsoDate(q.value(9).toString());
        a.reversalPosted = q.value(10).toInt() != 0;
        a.reversed = q.value(11).toInt() != 0;
        a.reversalReversed = q.value(12).toInt() != 0;
        list << a;
    }
    return list;
}

namespace {

// The reverse entry an accrual drafted for a later date, while it is there.
struct ReverseEntry {
    qint64 id = 0;
    // Stays true for a reverse entry that was posted and then reversed, which dropReverseDraft
    // needs in order to leave it alone; `standing` is false for such a one.
    bool posted = false;
    bool standing = false; // posted and not reversed
};

// Gives nothing when the document is no accrual or its reverse entry is no longer there; the
// callers then have nothing to guard or remove.
std::optional<ReverseEntry> reverseEntryOf(const Database &db, qint64 accrualDoc)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT r.id, r.status = ?, ") + reversal::notReversed(QStringLiteral("r.id"))
                              + QStringLiteral(" FROM accruals a JOIN documents r ON r.id = a.reversal_doc_id "
                                               "WHERE a.document_id = ?"),
                          {docstatus::Posted, accrualDoc});
    if (!q.next())
        return std::nullopt;
    ReverseEntry entry{q.value(0).toLongLong(), q.value(1).toInt() != 0, false};
    entry.standing = entry.posted && q.value(2).toInt() != 0;
    return entry;
}

// `then` closes the sentence with the step to take after the reverse entry is reversed, as that
// differs between reversing an accrual and deleting its draft.
QString postedReverseRefusal(const Database &db, qint64 reverseDoc, const QString &then)
{
    const QString date = dateText(fromIsoDate(
        db.scalar(QStringLiteral("SELECT doc_date FROM documents WHERE id = ?"), {reverseDoc}).toString()));
    return QStringLiteral("Обратната статия на начислението (%1 от %2) е осчетоводена: сторнирайте първо нея, %3.")
        .arg(DocumentRepository(db).reference(reverseDoc), date, then);
}

// The accrual's reverse entry still a draft goes with the accrual.
void dropReverseDraft(const PostingContext &context, qint64 accrualDoc, const QString &why)
{
    const std::optional<ReverseEntry> entry = reverseEntryOf(context.database, accrualDoc);
    // A posted entry is not a draft to delete, even if it was reversed later; it stays in the
    // books.
    if (!entry || entry->posted)
        return;
    const DocumentRepository repository(context.database);
    // Read before the deletion, as the audit line names a document that no longer exists by then.
    const QString reference = repository.reference(entry->id);
    repository.deleteDraft(entry->id);
    writeAudit(context.database, context.user,
               QStringLiteral("Изтрита чернова %1: обратна статия на %2").arg(reference, why),
               QStringLiteral("document"), entry->id);
}

// Refuses to reverse an accrual that its reverse entry has already taken back. An accrual of 500
// followed by a reverse entry of 500 comes to zero; a storno on top would leave 500 on the
// opposite side. A reverse entry still in draft is no obstacle: reverseAccrual removes it.
QString accrualReversal(const PostingContext &context, const Document &source)
{
    const std::optional<ReverseEntry> entry = reverseEntryOf(context.database, source.id);
    if (entry && entry->standing)
        return postedReverseRefusal(context.database, entry->id, QStringLiteral("после начислението"));
    return {};
}

void reverseAccrual(const PostingContext &context, qint64 sourceId, qint64, const QDate &)
{
    dropReverseDraft(context, sourceId, QStringLiteral("сторнираното начисление"));
}

// Runs when an accrual's draft is deleted and takes the draft of its reverse entry along. It has
// no result to refuse with, so a standing reverse entry is reported by throwing DbError.
void discardAccrual(const PostingContext &context, const Document &draft)
{
    const std::optional<ReverseEntry> entry = reverseEntryOf(context.database, draft.id);
    if (!entry)
        return;
    if (entry->standing)
        throw DbError(postedReverseRefusal(context.database, entry->id,
                                           QStringLiteral("после изтрийте черновата на начислението")));
    dropReverseDraft(context, draft.id, QStringLiteral("изтритото начисление"));
}

// The lines of the document with their sides swapped: what its reverse entry books.
QList<MadeLine> swapped(const Database &db, qint64 documentId)
{
    // Only accounts and amounts are carried over, so a changed text or partner does not break the
    // match. A document that cannot be loaded gives an empty list.
    QList<MadeLine> lines;
    if (const std::optional<Document> doc = DocumentRepository(db).load(documentId)) {
        for (const EntryLine &l : doc->lines)
            lines << MadeLine{l.credit, l.debit, l.amount};
    }
    return lines;
}

// An accrual's draft posts only while its reverse entry takes back what it books.
QString accrualPosting(const PostingContext &context, const Document &doc)
{
    const qint64 reverse = context.database
                               .scalar(QStringLiteral("SELECT COALESCE(reversal_doc_id, 0) FROM accruals "
                                                      "WHERE document_id = ?"),
                                       {doc.id})
                               .toLongLong();
    // Compares the accrual with the reverse entry turned round. If the draft was changed from 500
    // to 600 while the reverse entry still holds 500, posting is refused, because 100 would never
    // be taken back. A document that is no accrual, or has no reverse entry tied to it, passes.
    if (reverse == 0 || madeAsGiven(doc, swapped(context.database, reverse)))
        return {};
    return QStringLiteral("Сумите или сметките на начислението вече не са като в обратната му статия. Изтрийте "
                          "черновата на начислението и го въведете наново от „Начисления“.");
}

// The reverse entry takes back a standing accrual only, not one still a draft nor one reversed since, and takes back
// what it booked.
QString reverseEntryPosting(const PostingContext &context, const Document &doc)
{
    // This one check serves both documents of the pair. It first treats the document as an
    // accrual, then looks for an accrual that has it as the reverse entry; a document that is
    // neither passes both.
    if (const QString accrual = accrualPosting(context, doc); !accrual.isEmpty())
        return accrual;
    QSqlQuery q = context.database.exec(
        QStringLiteral("SELECT a.document_id, d.status = ?, ") + reversal::reversed(QStringLiteral("a.document_id"))
            + QStringLiteral(", d.doc_date FROM accruals a JOIN documents d ON d.id = a.document_id "
                             "WHERE a.reversal_doc_id = ?"),
        {docstatus::Posted, doc.id});
    if (!q.next())
        return {};
    // The accrual must be in the books first, otherwise its reversal would stand there alone. This
    // is asked before the reversed state and the amounts, so the message names the first thing to
    // do.
    if (q.value(1).toInt() == 0)
        return QStringLiteral("Начислението от %1 е чернова: първо осчетоводете него, после обратната му статия.")
            .arg(dateText(fromIsoDate(q.value(3).toString())));
    if (q.value(2).toInt() != 0)
        return QStringLiteral("Начислението %1 е сторнирано: обратната му статия не се осчетоводява. Изтрийте "
                              "черновата.")
            .arg(DocumentRepository(context.database).reference(q.value(0).toLongLong()));
    // The same comparison as for the accrual, seen from the other side: here the accrual is turned
    // round and the reverse entry has to equal it.
    if (!madeAsGiven(doc, swapped(context.database, q.value(0).toLongLong())))
        return QStringLiteral("Сумите или сметките на обратната статия вече не са като в начислението %1: тя взема "
                              "обратно точно начисленото. Върнете ги в черновата.")
            .arg(DocumentRepository(context.database).reference(q.value(0).toLongLong()));
    return {};
}

// A month's draft of the deferrals posts with the parts and accounts of the deferrals it recognises.
QString runPosting(const PostingContext &context, const Document &doc)
{
    // Rebuilds the expected lines from the amounts stored with the run and the accounts the
    // deferrals have now. Both an edited draft and a deferral moved to another account since are
    // thus caught.
    QList<MadeLine> given;
    context.database.each(
        QStringLiteral("SELECT f.kind, f.balance_account, f.result_account, r.amount_cents "
                       "FROM deferral_runs r JOIN deferrals f ON f.id = r.deferral_id WHERE r.document_id = ?"),
        {doc.id}, [&](const SqlRow &r) {
            const Money amount{r.integer(3)};
            given << (r.text(0) == deferralkind::Income ? MadeLine{r.text(1), r.text(2), amount}
                                                         : MadeLine{r.text(2), r.text(1), amount});
        });
    // A document without rows in deferral_runs is no recognition of deferrals and is not held to
    // any plan.
    if (given.isEmpty() || madeAsGiven(doc, given))
        return {};
    return QStringLiteral("Черновата признава разсрочванията за %1, а сумите или сметките ѝ вече не са като в "
                          "плана им. Признайте месеца наново от „Разсрочвания“.")
        .arg(doc.date.toString(QStringLiteral("MM.yyyy")));
}

} // namespace

// A const at namespace scope is visible in its own source file only; declaring it extern first
// lets the definition below be used from others.
extern const PostingEffect deferralRunEffect;
const PostingEffect deferralRunEffect{.check = &runPosting};

extern const PostingEffect accrualEffect;
// The check covers the accrual and its reverse entry alike, while the other three work from the
// accrual: refuse its reversal, remove the waiting draft after a reversal, and do the same when
// the accrual's own draft is deleted.
const PostingEffect accrualEffect{.check = &reverseEntryPosting,
                                  .reversalCheck = &accrualReversal,
                                  .reverse = &reverseAccrual,
                                  .discard = &discardAccrual};

} // namespace tuvel
