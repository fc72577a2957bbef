// The accountable persons: what the employees received and accounted for on account 422, and the period's
// expense reports.

#include "views/salesviews.h"

#include "core/database.h"
#include "core/document.h"
#include "services/receivables.h"
#include "views/viewrows.h"

namespace tuvel::views {

namespace {

void addExpenseReports(const Context &ctx, Table &t)
{
    // The heading waits for the first report, so a period without reports adds no row at all and
    // the table can still count as empty.
    bool first = true;
    for (const ReceivablesService::ExpenseReport &report : ReceivablesService{ctx.db, ctx.user}.expenseReports(ctx.period)) {
        if (first)
            t.rows << section(QStringLiteral("Авансови отчети за периода"));
        first = false;
        // A report only accounts for money, so its amount stands under "Отчетени" and the received
        // and balance cells stay empty. The reversed flag is tested before the posted one: a
        // report that carries both reads "сторниран". Without an employee the basis names the
        // report.
        Row r = row({cell(QStringLiteral("АО %1 · %2").arg(report.number,
                                                           report.employee.isEmpty() ? report.basis : report.employee)),
                     cell(date(report.date), QStringLiteral("mono")), cell({}),
                     cell(report.amount.toString(), QStringLiteral("right")), cell({}),
                     report.reversed ? cell(QStringLiteral("сторниран"), QStringLiteral("muted"))
                     : report.posted ? cell(QStringLiteral("осчетоводен"), QStringLiteral("ok"))
                                     : cell(QStringLiteral("чернова"), QStringLiteral("warn"))});
        r.docId = report.id;
        t.rows << r;
    }
}

// Names given here and in hrNames() have to agree; for a name it does not serve the result is an
// empty Builder.
Builder hrBuilder(const keys::ViewKey &key)
{
    if (key.name == QLatin1String("ao"))
        return accountableView;
    return {};
}

QStringList hrNames()
{
    return {QStringLiteral("ao")};
}

} // namespace

Table accountableView(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Подотчетни лица");
    t.subtitle = QStringLiteral("сметка %1 към %2").arg(QStringLiteral("422"), date(ctx.today));
    t.emptyText = QStringLiteral("Няма служебни аванси и авансови отчети.");
    t.buttons = {HeaderButton{QStringLiteral("Служебен аванс"), QStringLiteral("ui:new:advance"), false},
                 HeaderButton{QStringLiteral("Авансов отчет"), QStringLiteral("ui:new:expense"), true}};
    t.columns = {column(QStringLiteral("Служител / документ"), 0), column(QStringLiteral("Дата"), 92),
                 column(QStringLiteral("Получени"), 120, 0, true),  column(QStringLiteral("Отчетени"), 120, 0, true),
                 column(QStringLiteral("Салдо, EUR"), 130, 0, true), column(QStringLiteral("Състояние"), 190)};
    Money debit;
    Money credit;
    for (const AccountableRow &a : ReceivablesService{ctx.db, ctx.user}.accountable(ctx.today)) {
        const Money balance = a.debit - a.credit;
        // Received 500 and accounted 420 leaves 80, which the person still has to report or
        // return. Received 500 and accounted 530 leaves -30, which is due to the person.
        const Cell status = balance.cents > 0   ? cell(QStringLiteral("дължи отчет или връщане"), QStringLiteral("warn"))
                            : balance.cents == 0 ? cell(QStringLiteral("отчетено"), QStringLiteral("ok"))
                                                 : cell(QStringLiteral("за възстановяване на лицето"), QStringLiteral("warn"));
        // The balance is printed without its sign, so -30 shows as 30 and only the status cell
        // tells which side owes.
        Row r = row({cell(a.employeeName.isEmpty() ? QStringLiteral("без посочен служител") : a.employeeName,
                          QStringLiteral("bold")),
                     cell({}), cell(a.debit.toString(), QStringLiteral("right")),
                     cell(a.credit.toString(), QStringLiteral("right")),
                     cell((balance.cents < 0 ? -balance : balance).toString(), QStringLiteral("right bold")), status});
        r.link = QStringLiteral("rep.gl:422");
        t.rows << r;
        debit += a.debit;
        credit += a.credit;
    }
    // The total is added before the expense reports are appended, so it closes the persons' rows
    // only and no total appears when there are reports but no persons. It nets the persons against
    // each other: balances of 80 and -30 give 50.
    if (!t.rows.isEmpty()) {
        const Money balance = debit - credit;
        Row total = row({cell(QStringLiteral("Общо")), cell({}), cell(debit.toString(), QStringLiteral("right")),
                         cell(credit.toString(), QStringLiteral("right")),
                         cell((balance.cents < 0 ? -balance : balance).toString(), QStringLiteral("right")), cell({})});
        total.kind = QStringLiteral("total");
        t.rows << total;
    }
    addExpenseReports(ctx, t);
    return t;
}

Domain accountableDomain()
{
    return {"accountable", {{"hr", hrBuilder, nullptr, hrNames}}, {}};
}

} // namespace tuvel::views
