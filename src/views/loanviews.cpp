/*
 * Shows loan contracts, deferrals and accruals as tables, and runs the month's recognition of
 * deferrals. The loan and the deferral view each serve two pages: with the id of an existing
 * record as parameter they return its schedule or its months, otherwise the list, whose rows link
 * back with their own id. Amounts, instalments and document states come from LoanService and
 * DeferralService; the code here adds them up, picks the styles and puts action keys on the
 * buttons. Of those keys this domain handles "deferrals:run" itself.
 */
#include "views/loanviews.h"

#include "core/loansets.h"
#include "services/deferrals.h"
#include "services/loans.h"
#include "views/viewrows.h"

namespace tuvel::views {

namespace {

// The caller passes one cell for each column of its table, empty ones included, or the sums would
// stand under the wrong headings.
Row makeTotal(const QList<Cell> &cells)
{
    Row r;
    r.kind = QStringLiteral("total");
    r.cells = cells;
    return r;
}

// The stored status goes before the date: an instalment paid ahead of time reads as paid, not as
// upcoming. The due day itself counts as reached, so one due on 15 June is upcoming until the
// 14th. Every branch writes *style, which must not be null.
QString loanStatus(const LoanRow &r, const QDate &today, QString *style)
{
    if (r.status == loanrow::Paid) {
        *style = QStringLiteral("ok");
        return QStringLiteral("платена");
    }
    if (r.status == loanrow::Draft) {
        *style = QStringLiteral("warn");
        return QStringLiteral("чернова");
    }
    if (today < r.due) {
        *style = QStringLiteral("muted");
        return QStringLiteral("предстои");
    }
    *style = QStringLiteral("warn");
    return QStringLiteral("с настъпил падеж");
}

Table loanSchedule(const Context &ctx, const Loan &loan)
{
    const LoanService service(ctx.db, ctx.user);
    Table t;
    t.title = loan.name;
    const QString id = QString::number(loan.id);
    t.buttons = {HeaderButton{QStringLiteral("Всички"), QStringLiteral("go:bank.ln"), false},
                 HeaderButton{QStringLiteral("Промени"), QStringLiteral("form:loan:") + id, false},
                 HeaderButton{QStringLiteral("Нова лихва"), QStringLiteral("form:loanrate:") + id, false}};
    // Offered while the contract has no drawdown document; a lease never gets it. The wording
    // tells a loan taken from money given to others.
    if (loan.kind != loankind::Lease && loan.drawdownDocId == 0)
        t.buttons.append(HeaderButton{loan.kind == loankind::Taken ? QStringLiteral("Усвояване")
                                                                          : QStringLiteral("Предоставяне"),
                                      QStringLiteral("form:loandraw:") + id, true});
    t.columns = {column(QStringLiteral("Вноска"), 0),          column(QStringLiteral("Главница"), 120, 0, true),
                 column(QStringLiteral("Лихва"), 110, 0, true), column(QStringLiteral("Общо, EUR"), 120, 0, true),
                 column(QStringLiteral("Остатък главница"), 150, 0, true), column(QStringLiteral("Състояние"), 160),
                 column(QString(), 90)};
    // The lone "%" after the rate is no marker, because no digit follows it, so arg() leaves it in
    // the text.
    t.rows.append(section(QStringLiteral("%1 · %2 % · неплатени %3 EUR")
                              .arg(LoanService::kindName(loan.kind), loan.rate.toString(),
                                   service.outstanding(loan.id).toString())));
    // True until the first instalment with status Due has taken the payment button. Instalments
    // are thus offered in the order of the schedule: with the first paid, the second a draft and
    // the next two due, the third alone gets the button. The date is not asked, so an upcoming
    // instalment can be paid early.
    bool payable = true;
    Money principal;
    Money interest;
    for (const LoanRow &s : service.schedule(loan.id)) {
        QString style;
        const QString status = loanStatus(s, ctx.today, &style);
        Row r = row({cell(QStringLiteral("%1 · %2").arg(s.no).arg(date(s.due)), QStringLiteral("mono")),
                     cell(s.principal.toString(), QStringLiteral("right")),
                     cell(s.interest.toString(), QStringLiteral("right")),
                     cell((s.principal + s.interest).toString(), QStringLiteral("right bold")),
                     cell(s.balance.toString(), QStringLiteral("right muted")), cell(status, style)});
        r.docId = s.documentId;
        if (payable && s.status == loanrow::Due) {
            payable = false;
            setButton(r, QStringLiteral("Плати"), QStringLiteral("form:loanpay:%1").arg(s.id));
        } else {
            r.cells.append(cell(QString()));
        }
        // The sums cover the whole schedule, paid instalments included; what is still unpaid
        // stands in the section line above the rows.
        principal += s.principal;
        interest += s.interest;
        t.rows.append(r);
    }
    t.rows.append(makeTotal({cell(QStringLiteral("Общо")), cell(principal.toString(), QStringLiteral("right")),
                             cell(interest.toString(), QStringLiteral("right")),
                             cell((principal + interest).toString(), QStringLiteral("right")), cell(QString()),
                             cell(QString()), cell(QString())}));
    return t;
}

QString monthText(const QString &key)
{
    // Expects "yyyy-MM" and skips the dash at position 4: "2024-03" becomes "03.2024".
    return key.mid(5) + QLatin1Char('.') + key.left(4);
}

Table deferralMonths(const DeferralService &service, const Deferral &d)
{
    Table t;
    t.title = d.name;
    t.subtitle = QStringLiteral("%1 · %2 EUR от %3 до %4 · %5")
                     .arg(deferralkind::title(d.kind).toLower(), d.total.toString(), date(d.start), date(d.end),
                          deferralmethod::title(d.method).toLower());
    t.buttons = {HeaderButton{QStringLiteral("Всички"), QStringLiteral("go:fs.df"), false},
                 HeaderButton{QStringLiteral("Промени"), QStringLiteral("form:deferral:%1").arg(d.id), false}};
    t.columns = {column(QStringLiteral("Месец"), 110), column(QStringLiteral("Към дата"), 110),
                 column(QStringLiteral("Сума, EUR"), 140, 0, true),
                 column(QStringLiteral("Остава след месеца"), 170, 0, true), column(QStringLiteral("Състояние"), 0)};
    // Falls by each month's part whether or not it is booked, so the column shows the plan: 1200
    // in parts of 100 leaves 1100 after the first. The list of deferrals instead subtracts what
    // has been recognised. The months must come in order for the column to make sense.
    Money rest = d.total;
    for (const DeferralMonth &m : service.months(d)) {
        rest -= m.amount;
        // A part recognised in another month than its own names that month.
        const QString in = m.due == m.period ? QString() : QStringLiteral(" · ") + monthText(m.due);
        // No document means the part is still to come. With a document it is recognised once
        // posted, and until then it is a draft.
        const Cell state = m.documentId == 0 ? cell(QStringLiteral("предстои") + in, QStringLiteral("muted"))
                           : m.posted        ? cell(QStringLiteral("признато") + in, QStringLiteral("ok"))
                                             : cell(QStringLiteral("чернова в „Операции“") + in, QStringLiteral("warn"));
        Row r = row({cell(monthText(m.period), QStringLiteral("mono bold")), cell(date(m.date), QStringLiteral("mono")),
                     cell(m.amount.toString(), QStringLiteral("right")),
                     cell(rest.toString(), QStringLiteral("right muted")), state});
        r.docId = m.documentId;
        t.rows.append(r);
    }
    return t;
}

Builder bankLoans(const keys::ViewKey &key)
{
    // The name is compared whole and without the parameter: "bank.ln:7" matches, while "bank.ln.x"
    // has the name "ln.x" and gets an empty builder.
    return key.name == QLatin1String("ln") ? Builder(loansView) : Builder();
}

QStringList bankLoanNames()
{
    return {QStringLiteral("ln")};
}

Builder statementDeferrals(const keys::ViewKey &key)
{
    if (key.name == QLatin1String("df"))
        return deferralsView;
    if (key.name == QLatin1String("ac"))
        return accrualsView;
    return {};
}

QStringList deferralNames()
{
    // Keep in step with the names statementDeferrals answers to.
    return {QStringLiteral("ac"), QStringLiteral("df")};
}

QString runDeferrals(const Context &c, const QString &, bool *ok)
{
    const DeferralService service(c.db, c.user);
    const QString month = c.period.toString(QStringLiteral("MM.yyyy"));
    // The month comes from the context and not from the key, so the button works on the period the
    // user has chosen.
    const OpResult result = service.run(c.period.year(), c.period.month(), true);
    // The id in the result picks the message: 0 is told as a month with nothing to recognise, any
    // other as a booked entry.
    return finish(result,
                  result.id == 0
                      ? QStringLiteral("За %1 няма какво да се признае: черновата на месеца е изтрита.").arg(month)
                      : QStringLiteral("Разсрочените разходи и приходи за %1 са признати с мемориален ордер.").arg(month),
                  ok);
}

const Verb Loans[] = {
    {"deferrals:run", Verb::Whole, runDeferrals},
};

} // namespace

Table loansView(const Context &ctx)
{
    const LoanService service(ctx.db, ctx.user);
    // A parameter that gives no positive number, or the id of a contract that cannot be loaded,
    // falls through to the list instead of an empty page.
    const qint64 id = wholeNumber(ctx.param);
    if (id > 0) {
        if (const std::optional<Loan> loan = service.load(id))
            return loanSchedule(ctx, *loan);
    }
    Table t;
    t.title = QStringLiteral("Кредити, лизинги и депозити");
    t.subtitle = QStringLiteral("погасителни планове към %1").arg(date(ctx.today));
    t.emptyText = QStringLiteral("Няма кредити, лизинги и депозити.");
    t.buttons = {HeaderButton{QStringLiteral("Нов договор"), QStringLiteral("form:loan:new"), true}};
    t.columns = {column(QStringLiteral("Договор"), 0),
                 column(QStringLiteral("Вид"), 140),
                 column(QStringLiteral("Главница"), 120, 0, true),
                 column(QStringLiteral("Лихва, %"), 90, 0, true),
                 column(QStringLiteral("Неплатена главница"), 160, 0, true),
                 column(QStringLiteral("Следваща вноска"), 130),
                 column(QStringLiteral("Сума, EUR"), 120, 0, true)};
    // Debts and claims are added up apart and never netted: 5000 that we owe and 2000 owed to us
    // are shown as two sums, not as 3000. A stopped contract in the list counts with its
    // outstanding principal too.
    Money owe;
    Money owed;
    for (const Loan &l : service.list(false)) {
        const Money open = service.outstanding(l.id);
        // Empty when no instalment is left to pay: the date cell then shows a dash and the amount
        // stays blank. A date that is today or past is marked as a warning, the same border as in
        // loanStatus.
        const std::optional<LoanRow> next = service.nextDue(l.id);
        (l.isDebt() ? owe : owed) += open;
        const QString key = QString::number(l.id);
        // A stopped contract says the day it stopped, when the file keeps one.
        const QString stopped = l.stoppedOn.isValid() ? QStringLiteral(" · спрян от ") + date(l.stoppedOn)
                                                      : QStringLiteral(" · спрян");
        Row r = row({cell(l.active ? l.name : l.name + stopped,
                          l.active ? QStringLiteral("bold") : QStringLiteral("muted")),
                     cell(LoanService::kindName(l.kind), QStringLiteral("muted")),
                     cell(l.principal.toString(), QStringLiteral("right")),
                     cell(l.rate.toString(), QStringLiteral("right mono")),
                     cell(open.toString(), QStringLiteral("right bold")),
                     next ? cell(date(next->due), ctx.today < next->due ? QStringLiteral("mono")
                                                                         : QStringLiteral("mono warn"))
                          : cell(Dash, QStringLiteral("mono")),
                     cell(next ? (next->principal + next->interest).toString() : QString(), QStringLiteral("right"))},
                    QStringLiteral("loan:") + key);
        // Opens this view again with the id as parameter: "bank.ln:7" leads to the schedule of
        // contract 7.
        r.link = QStringLiteral("bank.ln:") + key;
        t.rows.append(r);
    }
    // A total is added to existing rows only; on its own it would make an empty list look filled.
    if (!t.rows.isEmpty())
        t.rows.append(makeTotal({cell(QStringLiteral("Дължим %1 · дължат ни %2").arg(owe.toString(), owed.toString())),
                                 cell(QString()), cell(QString()), cell(QString()), cell(QString()), cell(QString()),
                                 cell(QString())}));
    return t;
}

Table deferralsView(const Context &ctx)
{
    const DeferralService service(ctx.db, ctx.user);
    const qint64 id = wholeNumber(ctx.param);
    if (id > 0) {
        if (const std::optional<Deferral> d = service.load(id))
            return deferralMonths(service, *d);
    }
    // The form in which DeferralMonth::due is compared below, as text; another format here would
    // match no month.
    const QString key = ctx.period.toString(QStringLiteral("yyyy-MM"));
    // The button for the run is there in any case; the count decides whether it is emphasised.
    const int waiting = service.pending(ctx.period.year(), ctx.period.month());
    Table t;
    t.title = QStringLiteral("Разсрочвания");
    t.subtitle = QStringLiteral("разходи и приходи за бъдещи периоди · %1").arg(monthText(key));
    t.emptyText = QStringLiteral("Няма разсрочвания. Добавете например застраховка или абонамент, платен за година "
                                 "напред.");
    t.buttons = {HeaderButton{QStringLiteral("Начисления"), QStringLiteral("go:fs.ac"), false},
                 HeaderButton{QStringLiteral("Ново разсрочване"), QStringLiteral("form:deferral:new"), false},
                 HeaderButton{QStringLiteral("Признай за месеца"), QStringLiteral("deferrals:run"), waiting > 0}};
    t.columns = {column(QStringLiteral("Какво"), 0),
                 column(QStringLiteral("Вид"), 70),
                 column(QStringLiteral("Период"), 206),
                 column(QStringLiteral("Сума"), 104, 0, true),
                 column(QStringLiteral("Признато"), 104, 0, true),
                 column(QStringLiteral("Остава, EUR"), 116, 0, true),
                 column(QStringLiteral("За месеца"), 104, 0, true),
                 column(QStringLiteral("Сметки"), 100)};
    Money total;
    Money done;
    for (const Deferral &d : service.list(false)) {
        // What the service reports as recognised, not a sum of the planned months, so the
        // remainder in this row can differ from the one on the deferral's own page.
        const Money recognised = service.recognised(d.id);
        Money month;
        bool open = false;
        // The parts the month's run recognises: its own, and earlier ones due in it.
        for (const DeferralMonth &m : service.months(d)) {
            // Compares the month in which a part is due, not the one it belongs to: parts of 100
            // for 2024-01 and for 2024-03, both due in 2024-03, show 200 in March.
            if (m.due == key) {
                month += m.amount;
                // One part with an amount and no document is enough to mark the month as waiting.
                // A draft counts as handled here, and a stopped deferral is not marked at all.
                open = open || (m.documentId == 0 && m.amount.cents != 0);
            }
        }
        total += d.total;
        done += recognised;
        Row r = row({cell(d.active ? d.name : d.name + QStringLiteral(" · спряно"),
                          d.active ? QStringLiteral("bold") : QStringLiteral("muted")),
                     cell(d.kind == deferralkind::Expense ? QStringLiteral("разход") : QStringLiteral("приход"),
                          QStringLiteral("muted")),
                     cell(QStringLiteral("%1 – %2").arg(date(d.start), date(d.end)), QStringLiteral("mono")),
                     cell(d.total.toString(), QStringLiteral("right")),
                     cell(recognised.cents == 0 ? QString() : recognised.toString(), QStringLiteral("right")),
                     cell((d.total - recognised).toString(), QStringLiteral("right bold")),
                     cell(month.cents == 0 ? QString() : month.toString(),
                          open && d.active ? QStringLiteral("right warn") : QStringLiteral("right muted")),
                     cell(d.balanceAccount + QStringLiteral(" → ") + d.resultAccount, QStringLiteral("mono muted"))},
                    QStringLiteral("deferral:%1").arg(d.id));
        r.link = QStringLiteral("fs.df:%1").arg(d.id);
        t.rows.append(r);
    }
    // The sum for the month gets no total: its cell is left empty, like those of the text columns.
    if (!t.rows.isEmpty())
        t.rows.append(makeTotal({cell(QStringLiteral("Общо")), cell(QString()), cell(QString()),
                                 cell(total.toString(), QStringLiteral("right")),
                                 cell(done.toString(), QStringLiteral("right")),
                                 cell((total - done).toString(), QStringLiteral("right")), cell(QString()),
                                 cell(QString())}));
    return t;
}

Table accrualsView(const Context &ctx)
{
    // The list covers the whole year of the chosen period; its month plays no part.
    const int year = ctx.period.year();
    Table t;
    t.title = QStringLiteral("Начисления");
    t.subtitle = QStringLiteral("за %1 г. · всяко начисление има обратна статия на по-късна дата").arg(year);
    t.emptyText = QStringLiteral("Няма начисления за годината.");
    t.buttons = {HeaderButton{QStringLiteral("Разсрочвания"), QStringLiteral("go:fs.df"), false},
                 HeaderButton{QStringLiteral("Ново начисление"), QStringLiteral("form:accrual:new"), true}};
    t.columns = {column(QStringLiteral("Дата"), 92),        column(QStringLiteral("Основание"), 0),
                 column(QStringLiteral("Дебит"), 70),       column(QStringLiteral("Кредит"), 70),
                 column(QStringLiteral("Сума, EUR"), 120, 0, true), column(QStringLiteral("Състояние"), 110),
                 column(QStringLiteral("Обратна статия"), 190), column(QString(), 110)};
    for (const Accrual &a : DeferralService(ctx.db, ctx.user).accruals(year)) {
        // Reversed is tested before posted, so an accrual that is both reads as reversed. These
        // six cells are followed by two more from each branch below, for the reverse entry and its
        // button.
        Row r = row({cell(date(a.date), QStringLiteral("mono")), cell(a.basis, QStringLiteral("bold")),
                     cell(a.debit, QStringLiteral("mono")), cell(a.credit, QStringLiteral("mono")),
                     cell(a.amount.toString(), QStringLiteral("right bold")),
                     a.reversed ? cell(QStringLiteral("сторнирано"), QStringLiteral("muted"))
                     : a.posted ? cell(QStringLiteral("осчетоводено"), QStringLiteral("ok"))
                                : cell(QStringLiteral("чернова"), QStringLiteral("warn"))});
        r.docId = a.documentId;
        // The order of the tests matters. A reversed reverse entry is named first, with its date.
        // A reversed accrual then needs no reverse entry, so a missing one reads as no longer
        // needed; for an accrual still in force the same missing entry is shown as deleted, in the
        // danger style.
        if (a.reversalId != 0 && a.reversalReversed) {
            r.cells << cell(QStringLiteral("%1 · сторнирана").arg(date(a.reversalDate)), QStringLiteral("muted"))
                    << cell(QString());
        } else if (a.reversed) {
            r.cells << cell(QStringLiteral("отпада"), QStringLiteral("muted")) << cell(QString());
        } else if (a.reversalId == 0) {
            r.cells << cell(QStringLiteral("изтрита"), QStringLiteral("danger")) << cell(QString());
        } else if (a.reversalPosted) {
            r.cells << cell(QStringLiteral("%1 · осчетоводена").arg(date(a.reversalDate)), QStringLiteral("ok"))
                    << cell(QString());
        } else {
            // Warns once the date of the reverse entry has come and the accrual is posted: dated 1
            // January, it is muted on 31 December and marked from the next day. The button needs
            // the accrual posted but not the date reached, and its "post:" key is a verb of the
            // ledger domain.
            r.cells << cell(QStringLiteral("%1 · чернова").arg(date(a.reversalDate)),
                            ctx.today < a.reversalDate || !a.posted ? QStringLiteral("muted") : QStringLiteral("warn"));
            // The reverse entry takes back a posted accrual only.
            if (a.posted)
                setButton(r, QStringLiteral("Осчетоводи"), QStringLiteral("post:%1").arg(a.reversalId));
            else
                r.cells << cell(QString());
        }
        t.rows.append(r);
    }
    return t;
}

Domain loanDomain()
{
    // Loans sit in the "bank" group, deferrals and accruals in "fs"; the "go:" buttons and row
    // links above are written with these group names and must change with them.
    return {"loan",
            {{"bank", bankLoans, nullptr, bankLoanNames}, {"fs", statementDeferrals, nullptr, deferralNames}},
            Loans};
}

} // namespace tuvel::views
