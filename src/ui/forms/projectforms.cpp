// Projects and contracts, a project's budget line, revenue by the stage of completion, and cost allocation rules.

#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "core/costsets.h"
#include "services/analytics.h"
#include "services/projects.h"

namespace tuvel::forms {

namespace {

// Pairs a form function, which answers a dialog's title, explanation and current values, with a
// submit function that turns the typed values into one service call. The table at the end binds
// the two to a kind and to rights. Nothing is kept between the calls: each gets the string arg, an
// id or, for projects and allocation rules, possibly "new", and builds its record afresh. A submit
// leaves the verdict to the service's OpResult, and only a successful one adds a key such as
// nom.prj:12 to the answer. Field keys are plain strings, so a form and its submit have to change
// together.
constexpr FieldType Combo = FieldType::Combo;
constexpr FieldType Text = FieldType::Text;
constexpr FieldType Check = FieldType::Check;
const QString BadAmount = QStringLiteral("Невалидна сума.");
const QString DateHint = QStringLiteral("дд.мм.гггг");
const QString Gone = QStringLiteral("проектът вече не съществува");

// A zero amount becomes an empty box, so a project without amounts shows blanks instead of zeros;
// a negative one is still written out. projectSubmit reads these boxes with moneyOrZero, because a
// blank is an ordinary state for them.
QString amountText(Money amount)
{
    return amount.cents == 0 ? QString() : amount.toString();
}

// A month on from the first of the month and a day back: 01.02.2024 gives 01.03.2024, then
// 29.02.2024, with no table of month lengths. It relies on env.period being the first day of a
// month; from 15.02.2024 the result would be 14.03.2024.
QDate periodLastDay(const Env &env)
{
    return env.period.addMonths(1).addDays(-1);
}

QVariantMap projectForm(const Env &env, const QString &arg)
{
    Project p;
    // A proposal for a new project only. Loading a stored one replaces the whole of p, the start
    // date included, so this line has to stay ahead of the load.
    p.startDate = env.period;
    if (arg != QLatin1String("new")) {
        if (const std::optional<Project> stored = ProjectService(env.db, env.user).load(wholeNumber(arg)))
            p = *stored;
    }
    // Value 0 is the choice of no partner. It is read back into partnerId like any other id, so
    // the first entry needs no special case in projectSubmit.
    QVariantList partners{option(QStringLiteral("0"), QStringLiteral("— без контрагент —"))};
    partners += partnerOptions(env.db);
    // The two-argument arg() fills both places of the title in one pass, so a percent sign inside
    // a project code is not taken for a place marker. An empty completion box stands for an unset
    // degree, which the explanation defines as costs over planned costs: 5 000 spent of 20 000
    // planned is 25 %.
    return describe(
        arg == QLatin1String("new") ? QStringLiteral("Нов проект") : QStringLiteral("%1 %2").arg(p.code, p.name),
        QStringLiteral("проектът става стойност на аналитичния признак „Проект“: избирате го в редовете на "
                       "документите, а приходите и разходите му се събират от началото му. Без въведена степен на "
                       "завършеност тя е отношението на разходите към планираните разходи."),
        QStringLiteral("Запиши"),
        {half(QStringLiteral("code"), QStringLiteral("Код"), p.code),
         half(QStringLiteral("kind"), QStringLiteral("Вид"), p.kind, Combo,
              titledOptions(projectkind::all(), projectkind::title)),
         field(QStringLiteral("name"), QStringLiteral("Наименование"), p.name),
         field(QStringLiteral("partner"), QStringLiteral("Възложител или финансиращ"), QString::number(p.partnerId),
               Combo, partners),
         half(QStringLiteral("contractNo"), QStringLiteral("Договор №"), p.contractNo),
         withHint(half(QStringLiteral("contractDate"), QStringLiteral("от дата"), dateText(p.contractDate)), DateHint),
         withHint(half(QStringLiteral("start"), QStringLiteral("Начало"), dateText(p.startDate)), DateHint),
         withHint(half(QStringLiteral("end"), QStringLiteral("Край"), dateText(p.endDate)), DateHint),
         half(QStringLiteral("contract"), QStringLiteral("Договорена сума или финансиране, EUR"),
              amountText(p.contractAmount)),
         half(QStringLiteral("planned"), QStringLiteral("Планирани разходи, EUR"), amountText(p.plannedCost)),
         withHint(half(QStringLiteral("completion"), QStringLiteral("Степен на завършеност, %"),
                       p.completion ? p.completion->toString() : QString()),
                  QStringLiteral("празно: по разходите")),
         half(QStringLiteral("closed"), QStringLiteral("Приключен"), p.closed, Check),
         field(QStringLiteral("note"), QStringLiteral("Бележка"), p.note)});
}

QVariantMap projectSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    // The stored project is loaded first and the typed fields are laid over it, so that whatever
    // the form does not show reaches save as it was loaded. Every check that can refuse here comes
    // before save, so a refusal leaves the database as it was.
    const ProjectService service(env.db, env.user);
    Project p;
    if (arg != QLatin1String("new")) {
        if (const std::optional<Project> stored = service.load(wholeNumber(arg)))
            p = *stored;
    }
    // An unset optional means text that could not be read as an amount. Both are tested together,
    // before they are dereferenced further down, and share one message that does not say which box
    // is meant.
    const std::optional<Money> contract = moneyOrZero(values, QStringLiteral("contract"));
    const std::optional<Money> planned = moneyOrZero(values, QStringLiteral("planned"));
    if (!contract || !planned)
        return error(BadAmount);
    // A mistyped date is refused rather than dropped as "no date".
    for (const auto &[key, subject] : {std::pair{"contractDate", "Датата на договора"}, std::pair{"start", "Началото"},
                                       std::pair{"end", "Краят"}}) {
        const QString typed = text(values, QLatin1String(key));
        // A blank date skips the check, since none of the three is required by this form. The loop
        // ends at the first refusal, so with both the contract date and the end mistyped the
        // message is about the contract date.
        if (!typed.isEmpty()) {
            // The subjects are Cyrillic in UTF-8 and need fromUtf8; the keys are plain ASCII, for
            // which QLatin1String is enough.
            const QString refusal = dateRefusal(typed, QString::fromUtf8(subject),
                                                QStringLiteral("Въведете датите във вида дд.мм.гггг."));
            if (!refusal.isEmpty())
                return error(refusal);
        }
    }
    p.code = text(values, QStringLiteral("code"));
    p.name = text(values, QStringLiteral("name"));
    p.kind = text(values, QStringLiteral("kind"));
    p.partnerId = wholeNumber(values, QStringLiteral("partner"));
    p.contractNo = text(values, QStringLiteral("contractNo"));
    p.contractDate = dateValue(values, QStringLiteral("contractDate"));
    p.startDate = dateValue(values, QStringLiteral("start"));
    p.endDate = dateValue(values, QStringLiteral("end"));
    p.contractAmount = *contract;
    p.plannedCost = *planned;
    // Without the reset an emptied box would leave the loaded degree in place. With 40 stored and
    // the box cleared, completion ends up unset and the degree follows the costs again.
    p.completion.reset();
    if (!text(values, QStringLiteral("completion")).isEmpty()) {
        const std::optional<Decimal> completion = decimalValue(values, QStringLiteral("completion"));
        if (!completion)
            return error(QStringLiteral("Степента на завършеност е число от 0 до 100."));
        p.completion = *completion;
    }
    p.closed = flag(values, QStringLiteral("closed"));
    p.note = text(values, QStringLiteral("note"));
    const OpResult r = service.save(p);
    // The id comes from the result and not from arg, which is "new" for a project just created;
    // saved under id 12 the key is nom.prj:12. The toast shows the code with its spaces trimmed
    // and runs of them joined, so "P  7" reads "P 7".
    return done(env, r, QStringLiteral("Проектът %1 е записан.").arg(p.code.simplified()),
                r.ok() ? QStringLiteral("nom.prj:%1").arg(r.id) : QString());
}

QVariantMap budgetlineForm(const Env &env, const QString &arg)
{
    // Here arg is the project's id, not a budget line's: the dialog only adds lines, so its boxes
    // start blank. The project is loaded for the code in the title and to close the dialog if it
    // is gone.
    const std::optional<Project> p = ProjectService(env.db, env.user).load(wholeNumber(arg));
    if (!p)
        return closeOnly(QStringLiteral("Бюджетно перо"), Gone);
    // The explanation fixes what counts as spent: with 604, 605 as accounts, project entries of
    // 900 in debit and 100 in credit make 800.
    return describe(QStringLiteral("Бюджетно перо на %1").arg(p->code),
                    QStringLiteral("изразходваното по перото са записванията на проекта по посочените сметки (дебит "
                                   "минус кредит), каквито и да са те: разходи или активи"),
                    QStringLiteral("Добави"),
                    {half(QStringLiteral("code"), QStringLiteral("Код"), QString()),
                     half(QStringLiteral("amount"), QStringLiteral("Сума по бюджета, EUR"), QString()),
                     field(QStringLiteral("name"), QStringLiteral("Наименование"), QString()),
                     withHint(field(QStringLiteral("accounts"), QStringLiteral("Сметки"), QString()),
                              QStringLiteral("604, 605"))});
}

QVariantMap budgetlineSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const std::optional<Money> amount = moneyValue(values, QStringLiteral("amount"));
    if (!amount)
        return error(BadAmount);
    // Only the project and the four typed fields are filled in; anything else in the line keeps
    // its default. The account list goes on as one text, as typed.
    BudgetLine line;
    line.projectId = wholeNumber(arg);
    line.code = text(values, QStringLiteral("code"));
    line.name = text(values, QStringLiteral("name"));
    line.amount = *amount;
    line.accounts = text(values, QStringLiteral("accounts"));
    const OpResult r = ProjectService(env.db, env.user).saveBudgetLine(line);
    // The key is built from arg and not from r.id as in projectSubmit, because the answer points
    // to the project the line belongs to.
    return done(env, r, QStringLiteral("Перото е добавено."), r.ok() ? QStringLiteral("nom.prj:") + arg : QString());
}

QVariantMap recogniseForm(const Env &env, const QString &arg)
{
    // The form opens only if there is a project, a known degree of completion and a difference to
    // enter; otherwise a dialog that can only be closed gives the reason. The order matters: the
    // project is dereferenced for the title and for the state that the later tests read.
    const ProjectService service(env.db, env.user);
    const std::optional<Project> p = service.load(wholeNumber(arg));
    const QDate day = periodLastDay(env);
    if (!p)
        return closeOnly(QStringLiteral("Признаване на прихода"), Gone);
    const QString title = QStringLiteral("Признаване на прихода по %1").arg(p->code);
    const ProjectState s = service.state(*p, day);
    // The degree is unset when none was typed and there are no planned costs to compare the costs
    // with. This return also guards the dereference of s.completion in the explanation.
    if (!s.completion)
        return closeOnly(title, QStringLiteral("въведете планираните разходи или степента на завършеност на договора"));
    // Only equality closes the dialog. A target of 40 000 against 25 000 recognised announces an
    // entry for 15 000; a target of 20 000 announces one for -5 000, which takes revenue back.
    if (s.target == s.revenue)
        return closeOnly(title, QStringLiteral("признатият приход вече отговаря на степента на завършеност"));
    return describe(title,
                    QStringLiteral("към %1 договорът е завършен на %2 %: приходът според това е %3, признати са %4. "
                                   "Мемориалният ордер е за разликата %5.")
                        .arg(dateText(day), s.completion->toString(), s.target.toString(), s.revenue.toString(),
                             (s.target - s.revenue).toString()),
                    QStringLiteral("Създай ордера"),
                    {half(QStringLiteral("receivable"), QStringLiteral("Сметка за вземането по договора"),
                          QStringLiteral("411"), Combo, accountOptions(env.db, true)),
                     half(QStringLiteral("income"), QStringLiteral("Приходна сметка"), QStringLiteral("703"), Combo,
                          accountOptions(env.db, false)),
                     half(QStringLiteral("post"), QStringLiteral("Осчетоводи веднага"), false, Check)});
}

QVariantMap recogniseSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    // Read once because it decides two things that must agree: whether the service posts the
    // entry, and whether the toast speaks of recognised revenue or of a draft.
    const bool post = flag(values, QStringLiteral("post"));
    // No amount is taken over from the dialog: the service gets the project, the day and the two
    // accounts. The day is worked out again from env.period, so it matches the one shown only
    // while the period stays the same.
    const OpResult r = ProjectService(env.db, env.user)
                           .recognise(wholeNumber(arg), periodLastDay(env), text(values, QStringLiteral("receivable")),
                                      text(values, QStringLiteral("income")), post);
    return done(env, r,
                post ? QStringLiteral("Приходът по договора е признат.")
                     : QStringLiteral("Мемориалният ордер е чернова в „Операции“."),
                r.ok() ? QStringLiteral("nom.prj:") + arg : QString());
}

QVariantMap allocruleForm(const Env &env, const QString &arg)
{
    const AllocationService service(env.db, env.user);
    AllocationRule rule;
    if (arg != QLatin1String("new")) {
        if (const std::optional<AllocationRule> stored = service.load(wholeNumber(arg)))
            rule = *stored;
    }
    const AnalyticsService analytics{env.db, env.user};
    QVariantList dimensions;
    // Value 0 stands for costs that carry no value of the dimension. The values of all listed
    // dimensions go into this one list, since it does not follow the choice in the dimension box;
    // that is why each label starts with its dimension's name.
    QVariantList sources{option(QStringLiteral("0"), QStringLiteral("разходите без стойност"))};
    for (const Dimension &d : analytics.dimensions(true)) {
        dimensions << option(QString::number(d.id), d.name);
        for (const DimensionValue &v : analytics.values(d.id, true))
            sources << option(QString::number(v.id), QStringLiteral("%1 · %2 %3").arg(d.name, v.code, v.name));
    }
    // Has to come before the default is chosen: first() must not be called on an empty list.
    if (dimensions.isEmpty())
        return closeOnly(QStringLiteral("Правило за разпределение"),
                         QStringLiteral("първо добавете аналитичен признак за центровете от „Номенклатури › Още › "
                                        "Аналитични признаци“"));
    // A rule without a dimension yet, as a new one, gets the first of the list, so the box opens
    // on a real choice. Options are maps, hence the detour through their "value" entry.
    const QString dimension = rule.dimensionId > 0 ? QString::number(rule.dimensionId)
                                                   : dimensions.first().toMap().value(QStringLiteral("value")).toString();
    // targetsText writes the stored targets in the same notation the user types, and
    // allocruleSubmit passes that text back to save. As weights may be areas or head counts, they
    // need not add up to 100.
    return describe(
        arg == QLatin1String("new") ? QStringLiteral("Ново правило за разпределение")
                                    : QStringLiteral("Правило „%1“").arg(rule.name),
        QStringLiteral("разходите по посочените сметки, които стоят на един център (или на никой), се делят между "
                       "други центрове в справките. Получателите се пишат с кодовете си: ТЪРГ=60; СКЛ=40. Теглата са "
                       "проценти, площ, брой служители или друго; при ключ по приходи или по собствени разходи "
                       "теглата се смятат за периода и се пишат само кодовете."),
        QStringLiteral("Запиши"),
        {field(QStringLiteral("name"), QStringLiteral("Име"), rule.name),
         half(QStringLiteral("dimension"), QStringLiteral("Признак"), dimension, Combo, dimensions),
         half(QStringLiteral("source"), QStringLiteral("От"), QString::number(rule.sourceValueId), Combo, sources),
         withHint(half(QStringLiteral("accounts"), QStringLiteral("Сметки"), rule.accounts), QStringLiteral("602, 603")),
         half(QStringLiteral("key"), QStringLiteral("Ключ"), rule.keyKind, Combo,
              titledOptions(allockey::all(), allockey::title)),
         withHint(field(QStringLiteral("targets"), QStringLiteral("Към"), service.targetsText(rule)),
                  QStringLiteral("ТЪРГ=60; СКЛ=40")),
         withHint(half(QStringLiteral("label"), QStringLiteral("Какво са теглата"), rule.keyLabel),
                  QStringLiteral("площ, кв. м")),
         half(QStringLiteral("active"), QStringLiteral("Прилага се"), rule.active, Check)});
}

QVariantMap allocruleSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    // Unlike projectSubmit this loads nothing: the rule is built from the form alone, and id 0
    // marks a new one. A field added to AllocationRule but not to the form would therefore be
    // saved with its default each time.
    AllocationRule rule;
    rule.id = arg == QLatin1String("new") ? 0 : wholeNumber(arg);
    rule.name = text(values, QStringLiteral("name"));
    rule.dimensionId = wholeNumber(values, QStringLiteral("dimension"));
    rule.sourceValueId = wholeNumber(values, QStringLiteral("source"));
    rule.accounts = text(values, QStringLiteral("accounts"));
    rule.keyKind = text(values, QStringLiteral("key"));
    rule.keyLabel = text(values, QStringLiteral("label"));
    rule.active = flag(values, QStringLiteral("active"));
    // The targets travel beside the rule as raw text. Nothing is parsed here, so a complaint about
    // them can only come back through r.
    const OpResult r = AllocationService(env.db, env.user).save(rule, text(values, QStringLiteral("targets")));
    return done(env, r, QStringLiteral("Правилото „%1“ е записано.").arg(rule.name),
                r.ok() ? QStringLiteral("nom.alc") : QString());
}

} // namespace

DomainForms projectForms()
{
    // Three kinds name NomManage as their last right; recognise names FsClose there, being the one
    // that makes an accounting entry instead of editing reference data.
    return {"project", {{QStringLiteral("project"), projectForm, projectSubmit, {rights::NomView}, rights::NomManage},
            {QStringLiteral("budgetline"), budgetlineForm, budgetlineSubmit, {rights::NomView}, rights::NomManage},
            {QStringLiteral("recognise"), recogniseForm, recogniseSubmit, {rights::NomView}, rights::FsClose},
            {QStringLiteral("allocrule"), allocruleForm, allocruleSubmit, {rights::NomView}, rights::NomManage}}};
}

} // namespace tuvel::forms
