// The assistant's forms: a scheduled task, the statement folder, a document rule and a reminder.

#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "core/doctypes.h"
#include "core/mailsets.h"
#include "services/assistant.h"

namespace tuvel::forms {

namespace {

// The argument is the key of a task. Like the other forms here it builds its service with an empty
// user and only reads, while the submit functions pass env.user. The names given to the fields
// below are the keys taskSubmit reads back, so the two must be changed together.
QVariantMap taskForm(const Env &env, const QString &arg)
{
    // A key with no stored task still gives a form, one with a closing button and no fields, so
    // there is nothing to enter.
    const std::optional<Task> task = TaskService(env.db, {}).task(arg);
    if (!task)
        return describe(QStringLiteral("Планирана задача"), QStringLiteral("няма такава задача"),
                        QStringLiteral("Затвори"), {});
    // Only two keys have a text of their own. Any other key falls to the last branch and is
    // described as the monthly run, so a new kind of task needs its own branch here.
    const QString subtitle =
        task->key == QLatin1String("rates")
            ? QStringLiteral("изтегля дневните курсове на ЕЦБ; нужна е връзка с интернет")
        : task->key == QLatin1String("statements")
            ? QStringLiteral("внася като чернови файловете с извлечения (camt.053, MT940, CSV) от избраната папка и ги "
                             "мести в подпапка „Импортирани“")
            : QStringLiteral("за предходния месец създава като чернови амортизациите, разсрочванията, периодичните "
                             "документи и преоценката на валутните позиции");
    // The combo works with the stored frequency codes and shows their titles. Day and hour are
    // numbers in the task but text in the form, so they are written out here and read back through
    // number(). The day has one field for both frequencies: with a weekly task 3 is a weekday,
    // with a monthly one a date, which is why the hint gives two ranges.
    return describe(
        Task::title(task->key), subtitle, QStringLiteral("Запиши"),
        {field(QStringLiteral("enabled"), QStringLiteral("Включена"), task->enabled, FieldType::Check),
         field(QStringLiteral("every"), QStringLiteral("Колко често"), task->every, FieldType::Combo,
               titledOptions(schedulefreq::all(), schedulefreq::title), true),
         withHint(field(QStringLiteral("day"), QStringLiteral("Ден"), QString::number(task->day), FieldType::Text,
                        {}, true),
                  QStringLiteral("седмица: 1–7, месец: 1–28")),
         field(QStringLiteral("hour"), QStringLiteral("Час"), QString::number(task->hour), FieldType::Text, {},
               true)});
}

// A whole number of 32 bits, else 0.
int number(const QVariantMap &values, const QString &key)
{
    // Text that is no number is not an error at this point: "abc" gives 0, and that 0 goes on to
    // the service.
    return int32Value(values, key).value_or(0);
}

// Loads the stored task again and overwrites only the four entered fields, so the key and anything
// else the task holds reach save as they were stored.
QVariantMap taskSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const TaskService tasks(env.db, env.user);
    std::optional<Task> task = tasks.task(arg);
    if (!task)
        return error(QStringLiteral("Няма такава задача."));
    task->enabled = flag(values, QStringLiteral("enabled"));
    task->every = text(values, QStringLiteral("every"));
    task->day = number(values, QStringLiteral("day"));
    task->hour = number(values, QStringLiteral("hour"));
    return done(env, tasks.save(*task), QStringLiteral("Задачата е записана."));
}

// There is one folder for the whole database, so the argument is not used.
QVariantMap folderForm(const Env &env, const QString &)
{
    return describe(QStringLiteral("Папка за банкови извлечения"),
                    QStringLiteral("файловете от банката, записани в нея, се внасят от задачата „Банкови извлечения от "
                                   "папка“ или с „Изпълни“; празно изключва папката"),
                    QStringLiteral("Запиши"),
                    {withHint(field(QStringLiteral("folder"), QStringLiteral("Папка"),
                                    TaskService(env.db, {}).statementFolder()),
                              QStringLiteral("пълен път до папката"))});
}

// The text is handed over as entered. An empty one is a valid entry, because it is how the form
// says the folder is switched off.
QVariantMap folderSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    return done(env, TaskService(env.db, env.user).setStatementFolder(text(values, QStringLiteral("folder"))),
                QStringLiteral("Папката за банкови извлечения е записана."));
}

// The argument is "new" or the id of a rule. An id that finds nothing leaves the default rule in
// place, so the form then opens as one for a new rule.
QVariantMap ruleForm(const Env &env, const QString &arg)
{
    DocRule rule;
    if (arg != QLatin1String("new")) {
        if (const std::optional<DocRule> stored = DocRuleService(env.db, {}).rule(wholeNumber(arg)))
            rule = *stored;
    }
    // The title follows the id of the loaded rule and not the argument, so it agrees with the
    // values shown. The VAT rate is optional: an empty field means that the rule leaves the rate
    // alone, which is different from a rate of 0.
    return describe(
        rule.id != 0 ? QStringLiteral("Правило по документ") : QStringLiteral("Ново правило по документ"),
        QStringLiteral("при въвеждане на покупка или продажба сметката се попълва по правилото с най-много изпълнени "
                       "условия; текстът се търси в основанието без оглед на главни и малки букви"),
        QStringLiteral("Запиши"),
        {field(QStringLiteral("kind"), QStringLiteral("Документ"), rule.docKind, FieldType::Combo,
               {option(dockind::Buy, QStringLiteral("Покупка")),
                option(dockind::Sell, QStringLiteral("Продажба"))},
               true),
         field(QStringLiteral("partner"), QStringLiteral("Контрагент"), QString::number(rule.partnerId),
               FieldType::Combo, partnerOptions(env.db), true),
         withHint(field(QStringLiteral("text"), QStringLiteral("Текст в основанието"), rule.basisText),
                  QStringLiteral("например: наем")),
         field(QStringLiteral("account"), QStringLiteral("Сметка"), rule.account, FieldType::Combo,
               accountOptions(env.db, false), true),
         withHint(field(QStringLiteral("rate"), QStringLiteral("ДДС, %"),
                        rule.vatRate ? rule.vatRate->toString() : QString(), FieldType::Text, {}, true),
                  QStringLiteral("празно: не се променя")),
         field(QStringLiteral("note"), QStringLiteral("Бележка"), rule.note),
         field(QStringLiteral("active"), QStringLiteral("Активно"), rule.active, FieldType::Check)});
}

// Builds the rule from the entered values alone and does not load the stored one. A field added to
// DocRule must therefore be added to the form and read here, or saving an existing rule would
// write its default.
QVariantMap ruleSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    DocRule rule;
    // Id 0 stands for a rule not stored yet, the same test ruleForm uses for its title.
    rule.id = arg == QLatin1String("new") ? 0 : wholeNumber(arg);
    rule.docKind = text(values, QStringLiteral("kind"));
    rule.partnerId = wholeNumber(values, QStringLiteral("partner"));
    rule.basisText = text(values, QStringLiteral("text"));
    rule.account = text(values, QStringLiteral("account"));
    const QString rate = text(values, QStringLiteral("rate"));
    // Empty text leaves vatRate unset. "20" is parsed and set, while text that cannot be parsed
    // ends the submit here, before anything is saved.
    if (!rate.isEmpty()) {
        rule.vatRate = Decimal::parse(rate);
        if (!rule.vatRate)
            return error(QStringLiteral("Ставката на ДДС е число, например 20."));
    }
    rule.note = text(values, QStringLiteral("note"));
    rule.active = flag(values, QStringLiteral("active"));
    return done(env, DocRuleService(env.db, env.user).save(rule), QStringLiteral("Правилото е записано."));
}

// Suggests a date seven days after the computer's own date. By the text of the form a reminder
// shows from ten days before its date: on 10 March the suggestion is 17 March, shown from 7 March,
// so one saved unchanged is due at once.
QVariantMap reminderForm(const Env &, const QString &)
{
    return describe(QStringLiteral("Напомняне"),
                    QStringLiteral("показва се в „Известия“ от десет дни преди датата, докато не го отбележите като "
                                   "готово"),
                    QStringLiteral("Добави"),
                    {withHint(field(QStringLiteral("date"), QStringLiteral("Дата"),
                                    dateText(QDate::currentDate().addDays(7)), FieldType::Text, {}, true),
                              QStringLiteral("дд.мм.гггг")),
                     field(QStringLiteral("text"), QStringLiteral("За какво"), QString())});
}

// Adds a reminder each time and ignores the argument, so this form cannot change one already
// stored.
QVariantMap reminderSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    return done(env,
                NotificationService(env.db, env.user)
                    .addReminder(dateValue(values, QStringLiteral("date")), text(values, QStringLiteral("text"))),
                QStringLiteral("Напомнянето е добавено."));
}

} // namespace

// The entries are filled by position: kind, form, submit, a list of rights and a single right. The
// reminder gives no single right, so that member keeps its default.
DomainForms assistantForms()
{
    return {"assistant", {{QStringLiteral("task"), taskForm, taskSubmit, {rights::AdminView}, rights::AdminSettings},
            {QStringLiteral("stmtfolder"), folderForm, folderSubmit, {rights::AdminView}, rights::AdminSettings},
            {QStringLiteral("docrule"), ruleForm, ruleSubmit, {rights::NomView}, rights::AdminSettings},
            {QStringLiteral("reminder"), reminderForm, reminderSubmit, {rights::AdminView}}}};
}

} // namespace tuvel::forms
