/*
 * Shows two payroll tables: the insurance contributions split by fund, and the employment records
 * with their deadlines and state. Each table makes a row per item the declaration service returns,
 * and for the records addState adds the state and the button that fits it. The button of a sent
 * record carries a key with three ids, which unsend takes apart to remove the mark, so the two
 * must agree on the order of the ids.
 */
#include "views/declarationsplitviews.h"

#include "core/database.h"
#include "services/declarations.h"
#include "views/viewrows.h"

namespace tuvel::views {

namespace {

// "employer + employee" of one fund; empty when both are 0.
QString pair(Decimal employer, Decimal employee)
{
    // Blank only when both shares are 0. If one is 0 it is still written, so the reader sees which
    // side pays.
    if (employer.micros == 0 && employee.micros == 0)
        return {};
    return QStringLiteral("%1 + %2").arg(employer.toString(), employee.toString());
}

// A percentage; empty when 0.
QString percent(qint64 micros)
{
    // The value is in millionths of a percent: 8 780 000 is shown as 8,78 %.
    return micros == 0 ? QString() : Decimal{micros}.toString() + QStringLiteral(" %");
}

Row splitRow(const SplitRow &s)
{
    const FundRates &r = s.rates;
    // A split that was not found is reported first, as its consistency then says nothing.
    const Cell state = !s.found       ? cell(QStringLiteral("Няма разбивка"), QStringLiteral("warn"))
                       : s.consistent ? cell(QStringLiteral("Съвпада с вида"), QStringLiteral("ok"))
                                      : cell(QStringLiteral("Не съвпада с вида"), QStringLiteral("warn"));
    // The two sums at the end separate what the person and the employer pay. The ППФ rate has no
    // employee share and goes wholly to the employer: employer rates of 10, 5 and 3 with ППФ 7
    // make 25. Any cohort other than "old" reads as born after 1959.
    return row({cell(QStringLiteral("%1 · %2").arg(s.profile, s.name), QStringLiteral("bold")),
                cell(s.cohort == QLatin1String("old") ? QStringLiteral("преди 1960 г.") : QStringLiteral("след 1959 г."),
                     QStringLiteral("muted")),
                cell(pair(r.doo_employer, r.doo_employee), QStringLiteral("right")),
                cell(pair(r.health_employer, r.health_employee), QStringLiteral("right")),
                cell(pair(r.upf_employer, r.upf_employee), QStringLiteral("right")),
                cell(percent(r.ppf.micros), QStringLiteral("right")),
                cell(percent(r.doo_employee.micros + r.health_employee.micros + r.upf_employee.micros),
                     QStringLiteral("right bold")),
                cell(percent(r.doo_employer.micros + r.health_employer.micros + r.ppf.micros + r.upf_employer.micros),
                     QStringLiteral("right bold")),
                state},
               QStringLiteral("inssplit:%1:%2").arg(s.profile, s.cohort));
}

// The state cell of a record and its button: the mark taken back, or the form of what it lacks.
void addState(Row &r, const EmploymentRecord &e, bool overdue)
{
    // A sent record shows its date even if it has problems, because this test comes first.
    if (e.sentOn.isValid()) {
        r.cells << cell(QStringLiteral("Подаден на %1").arg(date(e.sentOn)), QStringLiteral("ok"));
        // The key holds employee, kind and reference in the order in which unsend reads them.
        // Confirmation is asked because the record will enter the next file again.
        setButton(r, QStringLiteral("Отмени"),
                  QStringLiteral("etz:unsend:%1:%2:%3").arg(e.employeeId).arg(e.kind).arg(e.refId),
                  Confirm{QStringLiteral("Отмяна на „подаден“"),
                          QStringLiteral("Записът ще влезе отново в следващия файл за НАП."), QStringLiteral("Отмени")});
    } else if (!e.problems.isEmpty()) {
        r.cells << cell(e.problems.join(QStringLiteral("; ")), QStringLiteral("warn"));
        // A record of kind 2 without a code opens the form for the code, by its reference id.
        // Other gaps lead to the employee's declaration data, by employee id.
        setButton(r, QStringLiteral("Данни"),
                  e.kind == 2 && e.code.isEmpty() ? QStringLiteral("form:etzcode:%1").arg(e.refId)
                                                  : QStringLiteral("form:empdecl:%1").arg(e.employeeId));
    } else {
        // A complete record keeps its data button: the data can still change before the record is sent.
        r.cells << (overdue ? cell(QStringLiteral("Срокът е изтекъл"), QStringLiteral("danger"))
                            : cell(QStringLiteral("Готов за подаване"), QStringLiteral("muted")));
        setButton(r, QStringLiteral("Данни"), QStringLiteral("form:empdecl:%1").arg(e.employeeId));
    }
}

// "etz:unsend:" with the employee id, the record kind and the reference id.
QString unsend(const Context &c, const QString &key, bool *ok)
{
    // "etz:unsend:12:2:40" splits into five parts, the ids being parts 2, 3 and 4. value() gives
    // an empty string for a part that is not there, so a short key does not read past the list.
    const QStringList parts = key.split(QLatin1Char(':'));
    return finish(DeclarationService{c.db, c.user}.unmarkSent(integer(parts.value(2)), integer32(parts.value(3)),
                                                              integer(parts.value(4))),
                  QStringLiteral("Записът отново чака подаване."), ok);
}

const Verb Verbs_[] = {
    {"etz:unsend:", Verb::Prefix, unsend},
};

// Must resolve exactly the names listed in names(); another name gives an empty Builder.
Builder builder(const keys::ViewKey &key)
{
    if (key.name == QLatin1String("is"))
        return insuranceSplitView;
    if (key.name == QLatin1String("etz"))
        return employmentRecordsView;
    return {};
}

QStringList names()
{
    return {QStringLiteral("etz"), QStringLiteral("is")};
}

} // namespace

Table insuranceSplitView(const Context &ctx)
{
    // One day decides which rates are shown, and the subtitle names that same day.
    const QDate day = periodEnd(ctx);
    Table t;
    t.title = QStringLiteral("Вноски по фондове");
    t.subtitle = QStringLiteral("към %1 · в проценти от осигурителния доход · без ТЗПБ").arg(date(day));
    t.buttons = {HeaderButton{QStringLiteral("Видове осигурени"), QStringLiteral("go:hr.ip"), false}};
    t.columns = {column(QStringLiteral("Вид осигурен"), 0, 1),     column(QStringLiteral("Родени"), 110, 1),
                 column(QStringLiteral("ДОО"), 120, 0, true),      column(QStringLiteral("Здравни"), 90, 0, true),
                 column(QStringLiteral("УПФ"), 90, 0, true),       column(QStringLiteral("ППФ"), 60, 0, true),
                 column(QStringLiteral("Лице"), 80, 0, true),      column(QStringLiteral("Работодател"), 110, 0, true),
                 column(QStringLiteral("Състояние"), 180, 1)};
    for (const SplitRow &s : DeclarationService{ctx.db, ctx.user}.splits(day))
        t.rows << splitRow(s);
    return t;
}

Table employmentRecordsView(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Трудови записи");
    t.subtitle = QStringLiteral("към регистъра на заетостта · 3 дни от договора или изменението, 7 от прекратяването");
    t.emptyText = QStringLiteral("Няма трудови договори, изменения или прекратявания след 01.06.2025 г.");
    t.columns = {column(QStringLiteral("Служител"), 0, 2), column(QStringLiteral("Запис"), 190, 1),
                 column(QStringLiteral("Дата"), 100, 1),   column(QStringLiteral("Срок"), 100, 1),
                 column(QStringLiteral("Основание"), 90, 1), column(QStringLiteral("Състояние"), 0, 3),
                 column(QString(), 100, 1)};
    int ready = 0;
    for (const EmploymentRecord &e : DeclarationService{ctx.db, ctx.user}.employmentRecords(false)) {
        // The deadline day itself is still in time: a record due on the 10th turns overdue on the
        // 11th. A sent record is not overdue, however late it was sent.
        const bool overdue = !e.sentOn.isValid() && e.due < ctx.today;
        // Counts unsent records without problems, overdue ones included, for the number on the
        // file button.
        if (!e.sentOn.isValid() && e.problems.isEmpty())
            ++ready;
        Row r = row({cell(e.name, QStringLiteral("bold")), cell(e.title()), cell(date(e.date)),
                     cell(date(e.due), overdue ? QStringLiteral("danger") : QString()),
                     cell(e.code, QStringLiteral("mono"))});
        // Comes after the five cells above, since the state belongs in the sixth column and the
        // button in the last.
        addState(r, e, overdue);
        r.link = QStringLiteral("hr.f:%1").arg(e.employeeId);
        t.rows << r;
    }
    // The file button appears only when at least one record could go into the file.
    if (ready > 0)
        t.buttons = {HeaderButton{QStringLiteral("Файл за НАП (%1)").arg(ready), QStringLiteral("ui:declFile:etz:0"),
                                  true}};
    return t;
}

Domain declarationSplitDomain()
{
    return {"declarationSplit", {{"hr", builder, nullptr, names}}, Verbs_};
}

} // namespace tuvel::views
