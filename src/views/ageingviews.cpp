// The ageing of open items per partner, the open items of one partner, the late interest not yet charged and the
// payment terms.

#include "views/salesviews.h"

#include "core/database.h"
#include "core/plural.h"
#include "core/referencerepository.h"
#include "services/legalparams.h"
#include "services/receivables.h"
#include "services/settlements.h"
#include "views/viewrows.h"

#include <QHash>

namespace tuvel::views {

namespace {

// A zero becomes an empty cell, so that the columns show only the amounts that matter. Totals that
// must be visible even at zero call toString() directly.
QString amountOrEmpty(Money m)
{
    return m.cents == 0 ? QString() : m.toString();
}

// The open items of one partner, which ageing() returns in place of its own table when the view's
// parameter holds a partner id. The side decides the wording, the buttons and whether a credit
// limit is shown.
Table partnerItems(const Context &ctx, SettlementSide side, qint64 partnerId)
{
    const bool receivable = side == SettlementSide::Receivable;
    const ReceivablesService service{ctx.db, ctx.user};
    Table t;
    if (const std::optional<Partner> partner = ReferenceRepository(ctx.db).partner(partnerId))
        t.title = partner->name;
    // This name stays when the partner's term id matches no listed term. The list is read with
    // false, as in paymentTermsView, which also shows switched-off terms, so a partner still tied
    // to such a term gets its real name.
    QString termName = QStringLiteral("30 дни");
    const qint64 termId = service.partnerTerm(partnerId);
    for (const PaymentTerm &term : service.terms(false)) {
        if (term.id == termId)
            termName = term.name.toLower();
    }
    t.subtitle = (receivable ? QStringLiteral("неплатени вземания към %1") : QStringLiteral("неплатени задължения към %1"))
                     .arg(date(ctx.today))
                 + QStringLiteral(" · плащане: %1").arg(termName);
    t.emptyText = receivable ? QStringLiteral("Клиентът няма неплатени вземания.")
                             : QStringLiteral("Към доставчика няма неплатени задължения.");
    if (receivable) {
        // A limit is shown for customers only, and only when one is set. The free part may go
        // below zero: a limit of 1000 with 1200 owed gives -200, and the chip's flag is then true.
        const PartnerCredit credit = service.credit(partnerId);
        if (credit.limited)
            t.chips << Chip{QStringLiteral("Лимит %1 · свободен %2")
                                .arg(credit.limit.toString(), (credit.limit - credit.owed).toString()),
                            credit.limit < credit.owed};
    }
    const QString group = receivable ? QStringLiteral("sales") : QStringLiteral("buy");
    t.buttons = {HeaderButton{receivable ? QStringLiteral("Всички клиенти") : QStringLiteral("Всички доставчици"),
                              QStringLiteral("go:%1.age").arg(group), false},
                 HeaderButton{QStringLiteral("Условия"), QStringLiteral("form:partner:%1").arg(partnerId), false}};
    t.columns = {column(QStringLiteral("Документ"), 0),          column(QStringLiteral("Дата"), 92),
                 column(QStringLiteral("Падеж"), 92),            column(QStringLiteral("Просрочие"), 110),
                 column(QStringLiteral("Сума"), 110, 0, true),   column(QStringLiteral("Платено"), 110, 0, true),
                 column(QStringLiteral("Остатък, EUR"), 120, 0, true), column(QString(), 150)};
    Money sum;
    // The service returns the open items of the whole side, so those of other partners are skipped
    // here.
    for (const OpenItem &item : SettlementService{ctx.db}.items(side, true)) {
        if (item.partnerId != partnerId)
            continue;
        // A reversed item keeps its row and its original amount, but its remainder is zero, so it
        // adds nothing to the total.
        const Money rest = item.reversed ? Money{} : item.amount - item.paid;
        QString reference = item.reference();
        if (!item.currency.isEmpty()) {
            // For an item in a foreign currency the remainder in that currency is appended to the
            // reference; the columns and the total stay in EUR. Reversal zeroes it in the same way
            // as the EUR remainder, so the two agree.
            const Money fxRest = item.reversed ? Money{} : item.fxAmount - item.fxPaid;
            reference = QStringLiteral("%1 · %2 %3").arg(reference, fxRest.toString(), item.currency);
        }
        // An item that owes nothing, or holds the partner's credit, is late by no day and is not written off.
        const bool unpaid = item.unpaid();
        // Positive means days past the due date: due ten days ago gives 10, due in five days gives
        // -5. An item without a valid due date counts as 0 and so reads "в срок" while it is
        // unpaid.
        const qint64 late = unpaid && item.dueDate.isValid() ? item.dueDate.daysTo(ctx.today) : 0;
        // Sixty days late is still a warning; the sixty-first turns the cell to "danger". An item
        // that is not unpaid leaves the cell empty, since neither "late" nor "on time" applies to
        // it.
        const Cell overdue = !unpaid   ? cell({})
                             : late > 0 ? cell(countOf(late, QStringLiteral("ден"), QStringLiteral("дни")),
                                               late > 60 ? QStringLiteral("danger") : QStringLiteral("warn"))
                                        : cell(QStringLiteral("в срок"), QStringLiteral("muted"));
        Row r = row({cell(reference, QStringLiteral("mono bold")), cell(date(item.docDate), QStringLiteral("mono")),
                     cell(date(item.dueDate), QStringLiteral("mono")), overdue,
                     cell(item.amount.toString(), QStringLiteral("right")),
                     cell(amountOrEmpty(item.paid), QStringLiteral("right muted")),
                     cell(rest.toString(), QStringLiteral("right bold"))});
        r.docId = item.docId;
        // The item's own key goes into the form key, so the form opens for this item and not for
        // the partner as a whole.
        if (unpaid)
            setButton(r, receivable ? QStringLiteral("Обезцени / отпиши") : QStringLiteral("Отпиши"),
                      QStringLiteral("form:claim:") + item.key);
        t.rows << r;
        sum += rest;
    }
    if (!t.rows.isEmpty()) {
        Row total = row({cell(QStringLiteral("Общо")), cell({}), cell({}), cell({}), cell({}), cell({}),
                         cell(sum.toString(), QStringLiteral("right")), cell({})});
        total.kind = QStringLiteral("total");
        t.rows << total;
    }
    return t;
}

// Builds the ageing table of one side, with a row per partner, the late amounts split by days, and
// for customers the credit limit. The row links lead back to this same view with the partner's id
// as parameter.
Table ageing(const Context &ctx, SettlementSide side)
{
    // A parameter that gives no positive number shows all partners. With "sales.age:17" the
    // parameter is 17 and the items of partner 17 are shown.
    const qint64 partnerId = wholeNumber(ctx.param);
    if (partnerId > 0)
        return partnerItems(ctx, side, partnerId);
    const bool receivable = side == SettlementSide::Receivable;
    const ReceivablesService service{ctx.db, ctx.user};
    Table t;
    t.title = receivable ? QStringLiteral("Вземания по клиенти") : QStringLiteral("Задължения по доставчици");
    t.subtitle = QStringLiteral("възрастов анализ към %1").arg(date(ctx.today));
    t.emptyText = receivable ? QStringLiteral("Няма неплатени вземания.") : QStringLiteral("Няма неплатени задължения.");
    if (receivable)
        t.buttons = {HeaderButton{QStringLiteral("По фактури"), QStringLiteral("go:sales.rec"), false},
                     HeaderButton{QStringLiteral("Лихви за забава"), QStringLiteral("go:sales.int"), false},
                     HeaderButton{QStringLiteral("Кредитен контрол"), QStringLiteral("form:creditctl"), false}};
    else
        t.buttons = {HeaderButton{QStringLiteral("По фактури"), QStringLiteral("go:buy.pay"), false},
                     HeaderButton{QStringLiteral("Одобрение на плащанията"), QStringLiteral("form:payapproval"), false}};
    t.columns = {column(receivable ? QStringLiteral("Клиент") : QStringLiteral("Доставчик"), 0),
                 column(QStringLiteral("Бр."), 44, 0, true),
                 column(QStringLiteral("В срок"), 100, 0, true),
                 column(QStringLiteral("До 30 дни"), 100, 0, true),
                 column(QStringLiteral("31–60"), 96, 0, true),
                 column(QStringLiteral("61–90"), 96, 0, true),
                 column(QStringLiteral("Над 90"), 96, 0, true),
                 column(QStringLiteral("Общо, EUR"), 110, 0, true)};
    // The two extra columns exist for customers only; every row and the total below must add two
    // cells under the same condition, or the cells no longer match the columns.
    if (receivable)
        t.columns << column(QStringLiteral("Лимит"), 100, 0, true) << column(QStringLiteral("Свободен"), 100, 0, true);

    const QString filter = ctx.filter.trimmed();
    // The limits of all customers are read once, before the loop, instead of with a query for each
    // row.
    const QHash<qint64, PartnerCredit> credits = receivable ? service.credits() : QHash<qint64, PartnerCredit>();
    AgeingRow sums;
    for (const AgeingRow &a : service.ageing(side, ctx.today)) {
        // The filter looks for its text anywhere in the partner's name, whatever the case. Skipped
        // partners do not reach the sums either, so the total belongs to the rows on screen.
        if (!filter.isEmpty() && !a.partnerName.contains(filter, Qt::CaseInsensitive))
            continue;
        Row r = row({cell(a.partnerName, QStringLiteral("bold")), cell(QString::number(a.count), QStringLiteral("right muted")),
                     cell(amountOrEmpty(a.notDue), QStringLiteral("right")),
                     cell(amountOrEmpty(a.upTo30), QStringLiteral("right")),
                     cell(amountOrEmpty(a.upTo60), QStringLiteral("right danger")),
                     cell(amountOrEmpty(a.upTo90), QStringLiteral("right danger")),
                     cell(amountOrEmpty(a.over90), QStringLiteral("right danger")),
                     cell(a.total().toString(), QStringLiteral("right bold"))});
        r.link = QStringLiteral("%1.age:%2").arg(receivable ? QStringLiteral("sales") : QStringLiteral("buy")).arg(a.partnerId);
        if (receivable) {
            // A partner without an entry gets a default PartnerCredit from QHash::value, not an
            // error. With a limit of 5000 and 5600 owed the free amount is -600 and is drawn as
            // "danger"; without a limit both cells stay empty.
            const PartnerCredit credit = credits.value(a.partnerId);
            const Money free = credit.limit - credit.owed;
            r.cells << cell(credit.limited ? credit.limit.toString() : QString(), QStringLiteral("right muted"))
                    << cell(credit.limited ? free.toString() : QString(),
                            credit.limited && free.cents < 0 ? QStringLiteral("right danger") : QStringLiteral("right"));
        }
        t.rows << r;
        sums.count += a.count;
        sums.notDue += a.notDue;
        sums.upTo30 += a.upTo30;
        sums.upTo60 += a.upTo60;
        sums.upTo90 += a.upTo90;
        sums.over90 += a.over90;
    }
    // Leaving before the total row keeps the table empty, so that emptyText applies.
    if (t.rows.isEmpty())
        return t;
    const QString right = QStringLiteral("right");
    // The sums are gathered in an AgeingRow of their own, so the grand total comes from the same
    // total() as each partner's row.
    Row total = row({cell(QStringLiteral("Общо")), cell(QString::number(sums.count), right),
                     cell(amountOrEmpty(sums.notDue), right), cell(amountOrEmpty(sums.upTo30), right),
                     cell(amountOrEmpty(sums.upTo60), right), cell(amountOrEmpty(sums.upTo90), right),
                     cell(amountOrEmpty(sums.over90), right), cell(sums.total().toString(), right)});
    // Limits and free amounts are not added up across partners, but their columns still need
    // cells.
    if (receivable)
        total.cells << cell({}) << cell({});
    total.kind = QStringLiteral("total");
    t.rows << total;
    return t;
}

// Lists the interest not yet charged, grouped under a heading per partner. It needs the yearly
// rate and the day basis from the legal parameters; the buttons that open their forms are set
// first, so they are there even when the calculation cannot run.
Table interestView(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Лихви за забава");
    t.buttons = {HeaderButton{QStringLiteral("Вземания"), QStringLiteral("go:sales.age"), false},
                 HeaderButton{QStringLiteral("Годишна лихва"), QStringLiteral("form:legal:interest.late_rate"), false},
                 HeaderButton{QStringLiteral("Дни в годината"), QStringLiteral("form:legal:interest.day_basis"), false}};
    t.columns = {column(QStringLiteral("Документ"), 0),        column(QStringLiteral("От"), 92),
                 column(QStringLiteral("До"), 92),             column(QStringLiteral("Дни"), 60, 0, true),
                 column(QStringLiteral("Главница"), 120, 0, true), column(QStringLiteral("Лихва, EUR"), 120, 0, true),
                 column(QString(), 110)};
    QString problem;
    // The problem text has to be checked before the lines: an empty list alone could also mean
    // that there is no interest to charge.
    const QList<InterestLine> lines = ReceivablesService{ctx.db, ctx.user}.interest(ctx.today, 0, &problem);
    if (!problem.isEmpty()) {
        t.subtitle = QStringLiteral("липсва параметър");
        t.emptyText = QStringLiteral("Въведете годишната лихва за забава и дните в годината с бутоните горе. Програмата "
                                     "не носи вградени стойности за тях.");
        return t;
    }
    // The rate is kept with a decimal point and shown with a comma, so 10.5 becomes 10,5. The
    // single percent sign after it is followed by a space, which QString::arg does not take for a
    // place marker, so it stays as text.
    t.subtitle = QStringLiteral("към %1 · %2 % годишно · %3 дни в годината")
                     .arg(date(ctx.today),
                          legal::value(ctx.db, QStringLiteral("interest.late_rate"), ctx.today)
                              .value_or(QString())
                              .replace(QLatin1Char('.'), QLatin1Char(',')),
                          legal::value(ctx.db, QStringLiteral("interest.day_basis"), ctx.today).value_or(QString()));
    t.emptyText = QStringLiteral("Няма просрочени вземания с неначислена лихва.");

    // Two passes over the lines are needed, because a partner's heading stands above its lines and
    // already shows their sum.
    QHash<qint64, Money> perPartner;
    Money sum;
    for (const InterestLine &l : lines) {
        perPartner[l.partnerId] += l.amount;
        sum += l.amount;
    }
    // A new heading starts whenever the partner id differs from the line before; 0 stands for no
    // line yet. This relies on the lines of one partner standing together: if they were scattered,
    // the partner would get several headings, each with the full sum and its own button.
    qint64 previous = 0;
    for (const InterestLine &l : lines) {
        if (l.partnerId != previous) {
            Row head = section(QStringLiteral("%1 · %2 EUR").arg(l.partnerName, perPartner.value(l.partnerId).toString()));
            setButton(head, QStringLiteral("Начисли"), QStringLiteral("form:interest:%1").arg(l.partnerId));
            t.rows << head;
        }
        t.rows << row({cell(l.reference, QStringLiteral("mono")), cell(date(l.from), QStringLiteral("mono")),
                       cell(date(l.to), QStringLiteral("mono")), cell(QString::number(l.days), QStringLiteral("right")),
                       cell(l.base.toString(), QStringLiteral("right")),
                       cell(l.amount.toString(), QStringLiteral("right bold")), cell({})});
        previous = l.partnerId;
    }
    if (!t.rows.isEmpty()) {
        Row total = row({cell(QStringLiteral("Общо")), cell({}), cell({}), cell({}), cell({}),
                         cell(sum.toString(), QStringLiteral("right")), cell({})});
        total.kind = QStringLiteral("total");
        t.rows << total;
    }
    return t;
}

} // namespace

// The public views of the two sides differ only in the side they pass on.
Table receivablesAgeingView(const Context &ctx)
{
    return ageing(ctx, SettlementSide::Receivable);
}

Table payablesAgeingView(const Context &ctx)
{
    return ageing(ctx, SettlementSide::Payable);
}

Table lateInterestView(const Context &ctx)
{
    return interestView(ctx);
}

// Lists the payment terms with their days and the number of partners on each. Switched-off terms
// are listed too, marked "изключено", since partners may still refer to them.
Table paymentTermsView(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Условия на плащане");
    t.subtitle = QStringLiteral("падежът на фактурата се смята от условието на контрагента; без условие е 30 дни");
    t.emptyText = QStringLiteral("Няма данни за показване.");
    t.buttons = {HeaderButton{QStringLiteral("Ново условие"), QStringLiteral("form:payterm:new"), true}};
    t.columns = {column(QStringLiteral("Условие"), 0, 1), column(QStringLiteral("Дни до падежа"), 130, 0, true),
                 column(QStringLiteral("Контрагенти"), 110, 0, true), column(QStringLiteral("Състояние"), 110, 1)};
    for (const PaymentTerm &term : ReceivablesService{ctx.db, ctx.user}.terms(false)) {
        // The count runs as one query per term and takes all partners with the term.
        const qint64 partners =
            ctx.db.scalar(QStringLiteral("SELECT COUNT(*) FROM partners WHERE payment_term_id = ?"), {term.id})
                .toLongLong();
        t.rows << row({cell(term.name, QStringLiteral("bold")),
                       cell(QString::number(term.days), QStringLiteral("right mono")),
                       cell(QString::number(partners), QStringLiteral("right muted")),
                       term.active ? cell(QStringLiteral("активно"), QStringLiteral("ok"))
                                   : cell(QStringLiteral("изключено"), QStringLiteral("muted"))},
                      QStringLiteral("payterm:%1").arg(term.id));
    }
    return t;
}

} // namespace tuvel::views
