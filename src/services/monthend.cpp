/*
 * Works out how far the month's four closing procedures have come and carries out those that still
 * wait. No state is stored: steps() derives every one afresh from the services and the database,
 * and pending(), rights() and run() all go by its list. The state "pending" is thus what makes a
 * procedure count, ask for its rights and run, while a "blocked" revaluation at most gets its
 * reason told. The order of the tests in steps() decides which reason wins when several hold at
 * once.
 */
#include "monthend.h"

#include "core/access.h"
#include "core/database.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/money.h"
#include "core/periods.h"
#include "core/plural.h"
#include "core/reversals.h"
#include "services/assets.h"
#include "services/currencies.h"
#include "services/deferrals.h"
#include "services/documents.h"
#include "services/templates.h"
#include "support.h"

#include <QDate>

#include <algorithm>

namespace tuvel {

namespace {

// Going through the first of the next month leaves month lengths and leap years to QDate: for
// February 2024, 1 March less one day is 29 February. For December the step passes into January of
// the next year and back to the 31st.
QDate lastDay(int year, int month)
{
    return QDate(year, month, 1).addMonths(1).addDays(-1);
}

} // namespace

QList<MonthStep> MonthEndService::steps(int year, int month) const
{
    const QDate last = lastDay(year, month);
    // The last day stands for the whole month: the period is looked up by it, and so are the
    // currency positions and the revaluation documents below.
    const bool closed = PeriodService(db_, user_).isClosed(last);
    QList<MonthStep> out;
    // Every step passes through here, so a closed period is handled in one place: a waiting step
    // becomes "blocked" and its detail "ордерът е в чернова" reads "ордерът е в чернова · периодът
    // е приключен". Steps that are done, blocked or have nothing to do keep their state and text.
    // The state and the detail are taken by value because they are changed here.
    const auto add = [&](const QString &key, const QString &title, QString state, QString detail,
                         const QString &link, qint64 documentId) {
        if (closed && state == QLatin1String("pending")) {
            state = QStringLiteral("blocked");
            detail += QStringLiteral(" · периодът е приключен");
        }
        out.append({key, title, detail, state, documentId, link});
    };

    const AssetService assets{db_, user_};
    const qint64 depreciation = assets.documentFor(year, month);
    // The sum and the count matter only when the month has no depreciation document yet; with one,
    // its status alone decides between "done" and "pending".
    Money due;
    int count = 0;
    for (const FixedAsset &asset : assets.assets()) {
        const Money amount = assets.dueFor(asset, year, month, false);
        // Assets with nothing due stay out of both the sum and the count, so the count names just
        // the assets that make up the amount shown.
        if (amount.cents > 0) {
            due.cents += amount.cents;
            ++count;
        }
    }
    const QString depreciationTitle = QStringLiteral("Амортизации");
    if (depreciation > 0
        && db_.scalar(QStringLiteral("SELECT status FROM documents WHERE id = ?"), {depreciation}).toString()
               == docstatus::Posted)
        add(QStringLiteral("depreciation"), depreciationTitle, QStringLiteral("done"), QStringLiteral("начислени"),
            QStringLiteral("fa.p"), depreciation);
    else if (depreciation > 0)
        add(QStringLiteral("depreciation"), depreciationTitle, QStringLiteral("pending"),
            QStringLiteral("ордерът е в чернова"), QStringLiteral("fa.p"), depreciation);
    else if (due.cents > 0)
        add(QStringLiteral("depreciation"), depreciationTitle, QStringLiteral("pending"),
            QStringLiteral("%1 EUR за %2")
                .arg(due.toString())
                .arg(countOf(count, QStringLiteral("актив"), QStringLiteral("актива"))),
            QStringLiteral("fa.p"), depreciation);
    else
        add(QStringLiteral("depreciation"), depreciationTitle, QStringLiteral("none"),
            QStringLiteral("няма активи за амортизиране"), QStringLiteral("fa.p"), depreciation);

    const QString deferralsTitle = QStringLiteral("Разсрочени разходи и приходи");
    const DeferralService deferrals(db_, user_);
    // A draft is tested before the parts still to recognise, so that the step opens the draft.
    // "done" needs no draft, no part left and at least one deferral in the table, of whatever
    // month; an empty table gives "none".
    const int parts = deferrals.pending(year, month);
    if (const qint64 draft = deferrals.draftOf(year, month); draft > 0)
        add(QStringLiteral("deferrals"), deferralsTitle, QStringLiteral("pending"),
            QStringLiteral("ордерът е в чернова"), QStringLiteral("fs.df"), draft);
    else if (parts > 0)
        add(QStringLiteral("deferrals"), deferralsTitle, QStringLiteral("pending"),
            QStringLiteral("%1 за признаване").arg(countOf(parts, QStringLiteral("част"), QStringLiteral("части"))),
            QStringLiteral("fs.df"), 0);
    else if (db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM deferrals)")).toBool())
        add(QStringLiteral("deferrals"), deferralsTitle, QStringLiteral("done"), QStringLiteral("признати до месеца"),
            QStringLiteral("fs.df"), 0);
    else
        add(QStringLiteral("deferrals"), deferralsTitle, QStringLiteral("none"), QStringLiteral("няма разсрочвания"),
            QStringLiteral("fs.df"), 0);

    const TemplateService templates(db_, user_);
    const QString recurringTitle = QStringLiteral("Периодични операции");
    const int waiting = templates.pendingRecurring(year, month);
    const QList<DocTemplate> active = templates.templates(true);
    // Tells the two cases of nothing waiting apart: with a monthly template in the list the
    // month's documents have been made, without one there was nothing to make.
    const bool monthly = std::any_of(active.cbegin(), active.cend(), [](const DocTemplate &t) { return t.monthly; });
    if (waiting > 0)
        add(QStringLiteral("recurring"), recurringTitle, QStringLiteral("pending"),
            QStringLiteral("%1 %2 документ за месеца")
                .arg(countOf(waiting, QStringLiteral("шаблон"), QStringLiteral("шаблона")),
                     nounFor(waiting, QStringLiteral("чака"), QStringLiteral("чакат"))),
            QStringLiteral("nom.t"), 0);
    else if (monthly)
        add(QStringLiteral("recurring"), recurringTitle, QStringLiteral("done"),
            QStringLiteral("документите за месеца са създадени"), QStringLiteral("nom.t"), 0);
    else
        add(QStringLiteral("recurring"), recurringTitle, QStringLiteral("none"), QStringLiteral("няма месечни шаблони"),
            QStringLiteral("nom.t"), 0);

    const QString revaluationTitle = QStringLiteral("Преоценка на валутните позиции");
    // The document of the day that still stands: storno_of IS NULL drops the reversing documents
    // and notReversed the reversed ones, and the lowest id is taken if several remain. The status
    // is not tested, so a draft may be found too; that does no harm, as the chain below tests
    // revaluationDraft before it reaches "done".
    const qint64 revaluation =
        db_.scalar(QStringLiteral("SELECT d.id FROM documents d WHERE d.doc_date = ? AND d.id IN (SELECT document_id "
                                  "FROM fx_revaluation_documents WHERE take_back = 0) AND d.storno_of IS NULL AND ")
                       + reversal::notReversed(QStringLiteral("d.id")) + QStringLiteral(" ORDER BY d.id LIMIT 1"),
                   {isoDate(last)})
            .toLongLong();
    // Each position falls under one heading at most, the first that fits: foreign amount unknown,
    // no closing rate, book value differing from the current one. The order matters, as a
    // difference means something only when both the amount and the rate are known. A position that
    // already agrees is not counted.
    int withoutRate = 0, differing = 0, unknown = 0;
    Money difference;
    // Read once and handed to the checks below, so that the refusals and the counts speak of the
    // same positions.
    const QList<FxPosition> positions = CurrencyService(db_, user_).positions(last);
    const QString uncarried = CurrencyService(db_, user_).uncarriedRefusal(positions, last);
    const QString stale = CurrencyService::staleClosingRates(positions, last);
    for (const FxPosition &p : positions) {
        if (!p.unrevalued.isEmpty()) {
            ++unknown;
        } else if (!CurrencyService::hasClosingRate(p, last)) {
            ++withoutRate;
        } else if (p.currentEur.cents != p.bookEur.cents) {
            ++differing;
            // Absolute values, so that gains and losses do not cancel out: differences of +300 and
            // -200 cents are shown as 500, not 100. With a plain sum, +300 and -300 would show
            // nothing to do beside two differing positions.
            difference.cents += std::abs(p.currentEur.cents - p.bookEur.cents);
        }
    }
    const QString lastText = dateText(last);
    // Read before changedAfter, which is not asked when a draft exists: the chain below tests the
    // draft first, so the answer would go unused.
    const qint64 revaluationDraft = revaluationDraftOf(last);
    // A payment or note dated after the day of an item open on it stops the revaluation as it stops the step.
    const QString changedAfter = revaluationDraft > 0 ? QString() : CurrencyService(db_, user_).changedAfter(last);
    // The accounts left out are told beside the state of the other positions, never in its place.
    const QString left = unknown == 0 ? QString()
                                      : QStringLiteral("%1 във валута без известна наличност във валутата")
                                            .arg(countOf(unknown, QStringLiteral("сметка"), QStringLiteral("сметки")));
    // Appends the accounts left out to a detail, after " · ", or returns the detail unchanged when
    // there are none. The branch for unknown accounts alone shows that text by itself and so does
    // not pass through here.
    const auto with = [&](const QString &detail) {
        return left.isEmpty() ? detail : detail + QStringLiteral(" · ") + left;
    };
    // A bank or cash position read without its balance of the year before would be revalued whole; a rate older
    // than the closing rate holds back a draft made at it too: it would not be posted.
    if (!uncarried.isEmpty())
        add(QStringLiteral("revaluation"), revaluationTitle, QStringLiteral("blocked"),
            with(uncarried + (revaluationDraft > 0 ? QStringLiteral(" · ордерът е в чернова") : QString())),
            QStringLiteral("rep.fx"), revaluationDraft > 0 ? revaluationDraft : revaluation);
    else if (!stale.isEmpty())
        add(QStringLiteral("revaluation"), revaluationTitle, QStringLiteral("blocked"),
            with(QStringLiteral("няма курс към %1 за %2 (%3)%4")
                     .arg(lastText, countOf(withoutRate, QStringLiteral("позиция"), QStringLiteral("позиции")), stale,
                          revaluationDraft > 0 ? QStringLiteral(" · ордерът е в чернова") : QString())),
            QStringLiteral("rep.fx"), revaluationDraft > 0 ? revaluationDraft : revaluation);
    else if (revaluationDraft > 0)
        add(QStringLiteral("revaluation"), revaluationTitle, QStringLiteral("pending"),
            with(QStringLiteral("ордерът е в чернова")), QStringLiteral("rep.fx"), revaluationDraft);
    else if (withoutRate > 0)
        add(QStringLiteral("revaluation"), revaluationTitle, QStringLiteral("blocked"),
            with(QStringLiteral("няма курс към %1 за %2")
                     .arg(lastText)
                     .arg(countOf(withoutRate, QStringLiteral("позиция"), QStringLiteral("позиции")))),
            QStringLiteral("rep.fx"), revaluation);
    else if (!changedAfter.isEmpty())
        add(QStringLiteral("revaluation"), revaluationTitle, QStringLiteral("blocked"), with(changedAfter),
            QStringLiteral("rep.fx"), revaluation);
    else if (differing > 0)
        add(QStringLiteral("revaluation"), revaluationTitle, QStringLiteral("pending"),
            with(QStringLiteral("%1 с курсови разлики общо %2 EUR")
                     .arg(countOf(differing, QStringLiteral("позиция"), QStringLiteral("позиции")))
                     .arg(difference.toString())),
            QStringLiteral("rep.fx"), revaluation);
    else if (revaluation > 0)
        add(QStringLiteral("revaluation"), revaluationTitle, QStringLiteral("done"),
            with(QStringLiteral("направена към %1").arg(lastText)), QStringLiteral("rep.fx"), revaluation);
    else if (unknown > 0)
        add(QStringLiteral("revaluation"), revaluationTitle, QStringLiteral("blocked"), left, QStringLiteral("rep.fx"),
            revaluation);
    else
        add(QStringLiteral("revaluation"), revaluationTitle, QStringLiteral("none"),
            positions.isEmpty() ? QStringLiteral("няма позиции във валута")
                                : QStringLiteral("позициите във валута са по курса към %1").arg(lastText),
            QStringLiteral("rep.fx"), revaluation);
    // Each of the four chains ends in an else, so the list has exactly four steps whatever the
    // month holds.
    return out;
}

// Takes the lowest id when the day has several drafts; revalueReplacingDraft relies on asking
// again after each removal to reach the others.
qint64 MonthEndService::revaluationDraftOf(const QDate &last) const
{
    return db_
        .scalar(QStringLiteral("SELECT id FROM documents WHERE status = ? AND doc_date = ? AND id IN (SELECT "
                               "document_id FROM fx_revaluation_documents WHERE take_back = 0) ORDER BY id LIMIT 1"),
                {docstatus::Draft, isoDate(last)})
        .toLongLong();
}

QString MonthEndService::revalueReplacingDraft(const QDate &last, bool post) const
{
    // The month-end's own draft is made again, as the depreciation's is: in one step, or not at all; the draft
    // found and the positions revalued stay as read until the new document is written.
    return transact(db_, [&]() -> OpResult {
        // The query is repeated after each removal, so all drafts of the day go, not just the
        // first. The rows that refer to a draft are deleted before the document itself. A draft
        // that cannot be deleted ends the loop at once with its refusal, and no new revaluation is
        // made beside it.
        for (qint64 draft = revaluationDraftOf(last); draft > 0; draft = revaluationDraftOf(last)) {
            db_.exec(QStringLiteral("DELETE FROM fx_revaluations WHERE document_id = ?"), {draft});
            const OpResult removed = DocumentService(db_, user_, PostingAccounts{}).deleteDraft(draft);
            if (!removed.ok())
                return removed;
        }
        return CurrencyService(db_, user_).revalue(last, post);
    }).error;
}

QString MonthEndService::revaluationRefusal(int year, int month) const
{
    const QDate last = lastDay(year, month);
    if (PeriodService(db_, user_).isClosed(last))
        return {};
    const CurrencyService currencies(db_, user_);
    const QList<FxPosition> positions = currencies.positions(last);
    // The missing openings come before the rates, as in the chain of steps(), so that run() tells
    // the same reason that the step shows.
    if (const QString uncarried = currencies.uncarriedRefusal(positions, last); !uncarried.isEmpty())
        return uncarried;
    return CurrencyService::rateRefusal(positions, last);
}

// Blocked steps do not count, so a closed period gives 0.
int MonthEndService::pending(int year, int month) const
{
    const QList<MonthStep> all = steps(year, month);
    return int(std::count_if(all.cbegin(), all.cend(),
                             [](const MonthStep &s) { return s.state == QLatin1String("pending"); }));
}

// Goes by the same list as run(), so finished or blocked procedures ask for nothing. With
// deferrals and recurring documents both pending and posting asked, the result is OpsEnter and
// OpsPost once each, not twice.
QStringList MonthEndService::rights(int year, int month, bool post) const
{
    QStringList out;
    for (const MonthStep &step : steps(year, month)) {
        if (step.state != QLatin1String("pending"))
            continue;
        // The depreciation posts as the assets' poster; the revaluation posts always; the others enter journal
        // orders, posted too when asked.
        QStringList asked;
        if (step.key == QLatin1String("depreciation"))
            asked = {rights::FaPost};
        else if (step.key == QLatin1String("revaluation"))
            asked = {rights::OpsPost};
        else
            asked = post ? QStringList{rights::OpsEnter, rights::OpsPost} : QStringList{rights::OpsEnter};
        for (const QString &right : std::as_const(asked)) {
            if (!out.contains(right))
                out << right;
        }
    }
    return out;
}

OpResult MonthEndService::run(int year, int month, bool post, QStringList *lines) const
{
    try {
        const QDate last = lastDay(year, month);
        const QString label = last.toString(QStringLiteral("MM.yyyy"));
        if (PeriodService(db_, user_).isClosed(last))
            return fail(QStringLiteral("Период %1 е приключен.").arg(label));
        int done = 0;
        bool anyPending = false;
        QStringList failures;
        // The line is kept in failures even when the caller passed no lines, because the final
        // refusal is built from it.
        const auto failed = [&](const MonthStep &step, const QString &error) {
            const QString line = QStringLiteral("%1: %2").arg(step.title, error);
            failures << line;
            if (lines)
                *lines << line;
        };
        // The list is taken once, before anything runs: a step is carried out or skipped by its
        // state at the start, not by what the steps before it have changed.
        for (const MonthStep &step : steps(year, month)) {
            if (step.state != QLatin1String("pending")) {
                // A revaluation waiting for the openings or a rate, or stopped by a change dated after the month, is
                // not made, and is told so.
                if (step.key == QLatin1String("revaluation") && step.state == QLatin1String("blocked")) {
                    // Asks for the reason again, since the step's detail may also carry the
                    // accounts left out. When both questions come back empty, the step is blocked
                    // by those accounts alone: it is passed over without a line and does not count
                    // as failed.
                    QString refusal = revaluationRefusal(year, month);
                    if (refusal.isEmpty())
                        refusal = CurrencyService(db_, user_).changedAfter(last);
                    if (!refusal.isEmpty()) {
                        anyPending = true;
                        failed(step, refusal);
                    }
                }
                continue;
            }
            anyPending = true;
            QString error;
            if (step.key == QLatin1String("depreciation")) {
                error = AssetService{db_, user_}.accrue(year, month, post).error;
            } else if (step.key == QLatin1String("deferrals")) {
                error = DeferralService(db_, user_).run(year, month, post).error;
            } else if (step.key == QLatin1String("recurring")) {
                QString text;
                const qsizetype made = TemplateService(db_, user_).runRecurring(year, month, &text).size();
                if (made == 0) {
                    // No document made must give a non-empty error even if the service explained
                    // nothing, since an empty one is read as success below.
                    error = text.isEmpty() ? QStringLiteral("Няма създадени документи.") : text;
                } else if (!text.isEmpty()) {
                    // Some drafts made, some templates refused: what was made stands, the refusals are told as a
                    // failed step's.
                    ++done;
                    if (lines)
                        *lines << QStringLiteral("%1: %2 %3")
                                      .arg(step.title, nounFor(made, QStringLiteral("създадена"),
                                                               QStringLiteral("създадени")),
                                           countOf(made, QStringLiteral("чернова"), QStringLiteral("чернови")));
                    // A partly made step counts on both sides: alone in the run it gives done = 1
                    // and one failure, hence a successful result with the id 1 and the closing
                    // line "Не са направени: 1". The continue keeps it from being counted a second
                    // time below.
                    failed(step, text);
                    continue;
                }
            } else {
                // Takes whatever key is left, which today is the revaluation; a fifth procedure
                // needs its own branch before this one.
                error = revalueReplacingDraft(last, post);
            }
            if (!error.isEmpty()) {
                failed(step, error);
            } else {
                ++done;
                if (lines)
                    *lines << QStringLiteral("%1: готово").arg(step.title);
            }
        }
        // One procedure made is enough for a successful result; the failures of the others then
        // reach the caller through lines alone.
        if (done > 0) {
            if (!failures.isEmpty() && lines)
                *lines << QStringLiteral("Не са направени: %1").arg(failures.size());
            return OpResult{done, {}};
        }
        // Nothing was made though something waited, so at least one failure has been noted and the
        // joined text is not empty.
        if (anyPending)
            return fail(failures.join(QLatin1Char(' ')));
        return fail(QStringLiteral("Няма чакащи месечни процедури за %1.").arg(label));
    } catch (const DbError &e) {
        // A database error ends the run at the step where it arose: the later steps are not tried,
        // and the lines already given to the caller stay.
        return fail(e.message);
    }
}

} // namespace tuvel
