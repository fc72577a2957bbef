/*
 * Shows document templates in two tables, all of them in templatesView and the periodic sales
 * invoices in subscriptionsView, and creates the drafts due for a month. Both tables count the
 * pending templates for the month of ctx.period and offer a button with the same key,
 * "templates:recurring". That key leads through Templates to runRecurring, which works on the
 * month of the context it is given.
 */
#include "views/templateviews.h"

#include "core/doctypes.h"
#include "core/plural.h"
#include "services/templates.h"
#include "views/viewrows.h"

namespace tuvel::views {

namespace {

// "yyyy-MM" as "MM.yyyy"; the dash when empty.
QString monthText(const QString &period)
{
    // "2024-03" splits into "03" from position 5 and "2024" from the left, giving "03.2024". The
    // positions rely on a four-digit year and a single separator.
    return period.isEmpty() ? Dash : period.mid(5) + QLatin1Char('.') + period.left(4);
}

QString periodText(const Context &ctx)
{
    return ctx.period.toString(QStringLiteral("MM.yyyy"));
}

Row templateRow(const DocTemplate &t)
{
    // A switched-off template stays in the list, marked both in its name and by the muted style.
    const QString name = t.active ? t.name : t.name + QStringLiteral(" (изключен)");
    return row({cell(name, t.active ? QStringLiteral("bold") : QStringLiteral("bold muted")),
                cell(t.reference, QStringLiteral("mono")),
                cell(t.partner + QStringLiteral(" · ") + t.basis, QStringLiteral("muted")),
                cell(t.total.toString(), QStringLiteral("right")),
                t.monthly ? cell(QStringLiteral("всеки месец на %1-о число").arg(t.day), QStringLiteral("green"))
                          : cell(QStringLiteral("при нужда"), QStringLiteral("muted")),
                cell(monthText(t.lastPeriod), QStringLiteral("mono muted"))},
               QStringLiteral("template:%1").arg(t.id));
}

QString runRecurring(const Context &c, const QString &, bool *ok)
{
    QString error;
    const QList<qint64> made =
        TemplateService(c.db, c.user).runRecurring(c.period.year(), c.period.month(), &error);
    // Drafts made before an error still count as success: the message gives their number and
    // appends the error, so the user learns of both.
    if (!made.isEmpty()) {
        *ok = true;
        return QStringLiteral("%1 %2 от периодични шаблони.%3")
            .arg(nounFor(made.size(), QStringLiteral("Създадена"), QStringLiteral("Създадени")),
                 countOf(made.size(), QStringLiteral("чернова"), QStringLiteral("чернови")),
                 error.isEmpty() ? QString() : QStringLiteral(" Грешка: ") + error);
    }
    // Nothing was made and there is an error, so *ok is left as the caller set it.
    if (!error.isEmpty())
        return error;
    *ok = true;
    // No drafts and no error means there was nothing left to create, which is a success too;
    // pressing the button again is therefore no failure.
    return QStringLiteral("Всички периодични операции за месеца са създадени.");
}

// Matched whole, since the key carries no id: the month comes from the context.
const Verb Templates[] = {
    {"templates:recurring", Verb::Whole, runRecurring},
};

} // namespace

Table templatesView(const Context &ctx)
{
    const TemplateService service(ctx.db, ctx.user);
    Table t;
    t.title = QStringLiteral("Шаблони и периодични операции");
    t.subtitle = QStringLiteral("шаблон: копие на осчетоводен документ като чернова · периодичните се създават "
                                "веднъж месечно");
    t.emptyText = QStringLiteral("Няма шаблони. Изберете осчетоводен документ в журнала и „Запази като шаблон“.");
    t.columns = {column(QStringLiteral("Шаблон"), 0),          column(QStringLiteral("Документ"), 110),
                 column(QStringLiteral("Контрагент · основание"), 0), column(QStringLiteral("Сума"), 120, 0, true),
                 column(QStringLiteral("Периодичност"), 210),  column(QStringLiteral("Последно"), 100)};
    for (const DocTemplate &templ : service.templates(false))
        t.rows << templateRow(templ);
    const int pending = service.pendingRecurring(ctx.period.year(), ctx.period.month());
    // The button is there even with nothing pending, but is primary only when there is work to do.
    t.buttons = {HeaderButton{QStringLiteral("Създай периодичните за месеца"), QStringLiteral("templates:recurring"),
                              pending > 0}};
    // The month is filled in last, into whichever placeholder is left. For 3 pending, the inner
    // arg turns "%1" into 3 and the month goes into "%2"; the singular text has its "1" written
    // out, so there the month goes into "%1".
    if (pending != 0)
        t.chips << Chip{nounFor(pending, QStringLiteral("1 периодична за %1 не е създадена"),
                                QStringLiteral("%1 периодични за %2 не са създадени").arg(pending))
                            .arg(periodText(ctx)),
                        true};
    return t;
}

Table subscriptionsView(const Context &ctx)
{
    const TemplateService service(ctx.db, ctx.user);
    const int pending = service.pendingRecurring(ctx.period.year(), ctx.period.month());
    Table t;
    t.title = QStringLiteral("Абонаменти");
    t.subtitle = QStringLiteral("периодични шаблони на фактури за продажба · фактурите се създават като чернови за преглед");
    t.emptyText = QStringLiteral("Няма абонаменти. Изберете осчетоводена фактура в „Операции“ и я запазете като шаблон "
                                 "с отметка „Периодичен“.");
    // Both variants of the second button run the same verb; only the label and the emphasis change
    // with the pending count.
    t.buttons = {HeaderButton{QStringLiteral("Всички шаблони"), QStringLiteral("go:nom.t"), false},
                 pending > 0 ? HeaderButton{QStringLiteral("Издай за %1 (%2)").arg(periodText(ctx)).arg(pending),
                                            QStringLiteral("templates:recurring"), true}
                             : HeaderButton{QStringLiteral("Няма за издаване за %1").arg(periodText(ctx)),
                                            QStringLiteral("templates:recurring"), false}};
    t.columns = {column(QStringLiteral("Абонамент"), 0, 2),       column(QStringLiteral("Клиент"), 0),
                 column(QStringLiteral("Сума с ДДС"), 120, 0, true), column(QStringLiteral("На всеки"), 100),
                 column(QStringLiteral("Ден"), 50, 0, true),        column(QStringLiteral("Последно"), 90),
                 column(QStringLiteral("До"), 100),                 column(QStringLiteral("Състояние"), 100)};
    for (const DocTemplate &s : service.templates(false)) {
        // A subscription is no type of its own but a periodic template of a sales invoice. Stopped
        // ones pass this test too and are shown as such in the last column.
        if (!s.monthly || s.typeCode != doctype::SalesInvoice)
            continue;
        Row r = row(
            {cell(s.name, QStringLiteral("bold")), cell(s.partner), cell(s.total.toString(), QStringLiteral("right")),
             cell(s.intervalMonths == 1 ? QStringLiteral("месец")
                                        : countOf(s.intervalMonths, QStringLiteral("месец"), QStringLiteral("месеца"))),
             cell(QString::number(s.day), QStringLiteral("right")),
             cell(monthText(s.lastPeriod), QStringLiteral("mono")),
             cell(s.endDate.isValid() ? date(s.endDate) : QStringLiteral("безсрочен"), QStringLiteral("mono")),
             s.active ? cell(QStringLiteral("активен"), QStringLiteral("ok"))
                      : cell(QStringLiteral("спрян"), QStringLiteral("muted"))},
            QStringLiteral("template:%1").arg(s.id));
        // Links the row to the document of the template, beside the row key that names the
        // template itself.
        r.docId = s.documentId;
        t.rows << r;
    }
    return t;
}

Domain templateDomain()
{
    // The view groups are left empty, so this domain contributes verbs only.
    return {"template", {}, Templates};
}

} // namespace tuvel::views
