// Accounts with their analytic features, the old-to-new account map, dimensions and their values, opening
// balances and posting rules.

#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "core/ledgersets.h"
#include "core/referencerepository.h"
#include "services/analytics.h"
#include "services/books.h"
#include "services/chart.h"
#include "services/openings.h"
#include "services/postingrules.h"
#include "services/support.h"

namespace tuvel::forms {

namespace {

const QString Save = QStringLiteral("Запиши");

// ---- accounts ----

QVariantMap accountForm(const Env &env, const QString &arg)
{
    // The argument is either the word "new" or the code of an existing account; `accountSubmit`
    // reads it the same way.
    const bool isNew = arg == QLatin1String("new");
    Account account;
    // Only a preset for a new account: the stored account found below replaces the whole struct,
    // its kind included.
    account.kind = acckind::Active;
    if (!isNew) {
        for (const Account &a : ReferenceRepository(env.db).accounts()) {
            if (a.code == arg)
                account = a;
        }
    }
    const QVariantList kinds = titledOptions(ChartService::kinds(), acckind::title);
    QVariantList analytics;
    for (const QString &a : ChartService::analyticsOptions())
        analytics << option(a, a.isEmpty() ? QStringLiteral("без аналитичност") : a);
    // The number can be typed only for a new account. For an existing one `accountSubmit` takes
    // the code from the form's key and ignores this field, so making it writable would not rename
    // anything.
    QVariantMap code = field(QStringLiteral("code"), QStringLiteral("Сметка"), account.code, FieldType::Text, {}, true);
    if (!isNew)
        code = readOnly(code);
    QVariantList fields{
        code,
        field(QStringLiteral("kind"), QStringLiteral("Вид"), account.kind, FieldType::Combo, kinds, true),
        field(QStringLiteral("name"), QStringLiteral("Наименование"), account.name),
        field(QStringLiteral("analytics"), QStringLiteral("Аналитичност (описание)"), account.analytics, FieldType::Combo,
              analytics, true),
        field(QStringLiteral("active"), QStringLiteral("Активна"), account.active, FieldType::Check, {}, true),
    };
    const AnalyticsService service{env.db, {}};
    // A feature's place on the account as the number the combo uses: 2 when required, 1 when
    // optional. A feature the account does not keep has no entry, and `levels.value` then gives 0,
    // which is the first choice of the list below.
    QMap<QString, int> levels;
    for (const AccountFeature &f : service.accountFeatures(account.code))
        levels.insert(f.feature, f.required ? 2 : 1);
    const QVariantList levelOptions{option(QStringLiteral("0"), QStringLiteral("не се води")),
                                    option(QStringLiteral("1"), QStringLiteral("по избор")),
                                    option(QStringLiteral("2"), QStringLiteral("задължително"))};
    // One combo per feature, keyed "f_" and the feature's own name: "partner" becomes "f_partner".
    // `accountSubmit` rebuilds these keys from the same `allFeatures` list, so the prefix has to
    // change in both places or the submitted levels all read as 0.
    for (const QString &feature : service.allFeatures())
        fields << field(QStringLiteral("f_") + feature, service.featureName(feature), QString::number(levels.value(feature)),
                        FieldType::Combo, levelOptions, true);
    if (isNew)
        return describe(QStringLiteral("Нова сметка"),
                        QStringLiteral("подсметка: номерът започва с номера на груповата сметка, напр. 5031 · признаците "
                                       "важат за сметки, по които се осчетоводява"),
                        Save, fields);
    // An existing account with movements gets a subtitle that explains the fixed number; without
    // movements the subtitle stays empty, though the number is read-only then too.
    return describe(QStringLiteral("Сметка ") + account.code,
                    ChartService{env.db, {}}.hasMovements(account.code)
                        ? QStringLiteral("сметката има движения: номерът не се променя")
                        : QString(),
                    Save, fields);
}

QVariantMap accountSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const bool isNew = arg == QLatin1String("new");
    AccountInput in;
    // For an existing account the key decides which one is saved, whatever the values hold under
    // "code".
    in.code = isNew ? text(values, QStringLiteral("code")) : arg;
    in.name = text(values, QStringLiteral("name"));
    in.kind = text(values, QStringLiteral("kind"));
    in.analytics = text(values, QStringLiteral("analytics"));
    in.active = flag(values, QStringLiteral("active"));
    // The form has no field for the parent, so the current one is read back and sent along;
    // without this the save would get an empty parent for an account that has one. For a new
    // account it stays unset.
    if (!isNew)
        in.parent = ChartService{env.db, env.user}.parentOf(arg);

    // The account and its features are kept together or not at all, in one immediate transaction.
    const OpResult saved = transact(env.db, [&]() -> OpResult {
        // The account is saved first, because the features are then read and set under its code. A
        // refusal skips the features and is returned as it came.
        OpResult r = ChartService{env.db, env.user}.save(in, isNew);
        // Group accounts take no features: levels chosen on the form for such an account are
        // dropped here without a message.
        if (r.ok() && in.kind != acckind::Group) {
            const AnalyticsService analytics{env.db, env.user};
            const QString code = in.code.trimmed();
            // Read after the save and inside the same transaction, so it shows the features the
            // account holds at this point, including those that the save itself may have given it.
            QMap<QString, int> present;
            for (const AccountFeature &f : analytics.accountFeatures(code))
                present.insert(f.feature, f.required ? 2 : 1);
            QMap<QString, int> levels;
            for (const QString &feature : analytics.allFeatures()) {
                // A feature whose field is absent or holds no whole number counts as 0, that is,
                // not kept.
                const int wanted = int32Value(values, QStringLiteral("f_") + feature).value_or(0);
                // On a new account the choice can only raise what is already there: 0 chosen with
                // 2 present stays 2, and 2 chosen with 1 present becomes 2. On an existing account
                // the choice holds as it is, so 0 chosen with 2 present takes the feature off.
                levels.insert(feature, isNew ? std::max(wanted, present.value(feature)) : wanted);
            }
            // The map names each feature of `allFeatures`, the ones at 0 too, so the service is
            // told about those switched off and not just about those kept.
            r = analytics.setAccountFeatures(code, levels);
        }
        return r;
    });
    return done(env, saved, QStringLiteral("Сметка %1 е записана.").arg(in.code));
}

// ---- account map ----

QVariantMap accmapForm(const Env &env, const QString &)
{
    // The two combos differ on purpose: an inactive account may still be the old side of a pair,
    // but only an active one is offered as the new side. Group accounts appear in neither.
    QVariantList olds;
    QVariantList news;
    for (const Account &a : ReferenceRepository(env.db).accounts()) {
        if (a.kind == acckind::Group)
            continue;
        const QVariantMap o = option(a.code, a.code + QStringLiteral(" · ") + a.name);
        olds << o;
        if (a.active)
            news << o;
    }
    return describe(QStringLiteral("Съответствие на сметки"),
                    QStringLiteral("салдото на старата сметка ще се прехвърли по новата; новата сметка се добавя преди това в "
                                   "сметкоплана"),
                    Save,
                    {field(QStringLiteral("old"), QStringLiteral("Стара сметка"), QString(), FieldType::Combo, olds),
                     field(QStringLiteral("new"), QStringLiteral("Нова сметка"), QString(), FieldType::Combo, news),
                     field(QStringLiteral("note"), QStringLiteral("Бележка"), QString())});
}

QVariantMap accmapSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    const QString oldCode = text(values, QStringLiteral("old"));
    const QString newCode = text(values, QStringLiteral("new"));
    // The key's argument is not used and the first parameter is 0 each time, so this form never
    // points at a stored pair to change. The choice of accounts is not checked here; the service's
    // answer goes straight to `done`.
    return done(env, AnalyticsService{env.db, env.user}.saveMap(0, oldCode, newCode, text(values, QStringLiteral("note"))),
                QStringLiteral("Съответствието %1 → %2 е записано.").arg(oldCode, newCode));
}

QVariantMap maptransferForm(const Env &env, const QString &)
{
    // The date offered is the last day of the current accounting month: one month on from its
    // first day, then one day back. A period of 01.02.2024 gives 01.03.2024 and then 29.02.2024,
    // so the length of the month needs no care.
    return describe(QStringLiteral("Прехвърляне на салдата"),
                    QStringLiteral("един мемориален ордер прехвърля салдата на старите сметки по новите, контрагент по "
                                   "контрагент; след осчетоводяването старите сметки стават неактивни"),
                    QStringLiteral("Създай ордера"),
                    {dateField(QStringLiteral("date"), QStringLiteral("Към дата"), dateText(env.period.addMonths(1).addDays(-1))),
                     field(QStringLiteral("post"), QStringLiteral("Осчетоводи веднага"), false, FieldType::Check, {}, true)});
}

QVariantMap maptransferSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    // Read once, since it decides both what the service does and which message follows: balances
    // moved and old accounts inactive, or only a draft saved.
    const bool post = flag(values, QStringLiteral("post"));
    const OpResult r = AnalyticsService{env.db, env.user}.transferBalances(dateValue(values, QStringLiteral("date")), post);
    QVariantMap answer = done(env, r,
                              post ? QStringLiteral("Салдата са прехвърлени. Старите сметки са неактивни.")
                                   : QStringLiteral("Ордерът за прехвърляне е записан като чернова в „Операции“."));
    // The operation's id is added to the answer on success only, so a caller that finds "id" can
    // rely on the transfer having been written.
    if (r.ok())
        answer[QStringLiteral("id")] = r.id;
    return answer;
}

// ---- dimensions ----

QVariantMap dimensionForm(const Env &env, const QString &arg)
{
    // Stays at its defaults when no dimension has the argument as its id. That is the case for
    // "new", and the id of 0 then selects the title for a new one.
    Dimension dim;
    for (const Dimension &d : AnalyticsService{env.db, {}}.dimensions(false)) {
        if (QString::number(d.id) == arg)
            dim = d;
    }
    return describe(dim.id == 0 ? QStringLiteral("Нов аналитичен признак") : QStringLiteral("Признак „%1“").arg(dim.name),
                    QStringLiteral("свободно измерение на статиите, напр. разходен център или проект; включва се по сметка от "
                                   "сметкоплана"),
                    Save,
                    {hintField(QStringLiteral("code"), QStringLiteral("Код"), dim.code, QStringLiteral("напр. РЦ")),
                     field(QStringLiteral("active"), QStringLiteral("Активен"), dim.active, FieldType::Check, {}, true),
                     field(QStringLiteral("name"), QStringLiteral("Наименование"), dim.name)});
}

QVariantMap dimensionSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const QString name = text(values, QStringLiteral("name"));
    // An id of 0 asks the service for a new dimension; otherwise the number in the key names the
    // one to change. The message quotes the name just typed, not the stored one.
    return done(env,
                AnalyticsService{env.db, env.user}.saveDimension(arg == QLatin1String("new") ? 0 : wholeNumber(arg),
                                                                 text(values, QStringLiteral("code")), name,
                                                                 flag(values, QStringLiteral("active"))),
                QStringLiteral("Признакът „%1“ е записан.").arg(name));
}

QVariantMap dimvalueForm(const Env &env, const QString &arg)
{
    DimensionValue value;
    // Two shapes of argument: "new:7" is a new value of dimension 7, the digits starting after the
    // four characters of "new:", and "12" is the stored value 12, which brings its dimension
    // along.
    if (arg.startsWith(QLatin1String("new:"))) {
        value.dimensionId = wholeNumber(arg.mid(4));
    } else {
        if (const std::optional<DimensionValue> stored = AnalyticsService{env.db, {}}.value(wholeNumber(arg)))
            value = *stored;
    }
    // Dimensions share one naming with the built-in features: number 7 is the feature "dim:7", so
    // `featureName` can give its title here as it does for the account form.
    const QString dimension = AnalyticsService{env.db, {}}.featureName(QStringLiteral("dim:%1").arg(value.dimensionId));
    // A new value is offered as active whatever the struct's default says; a stored one shows its
    // own state.
    const QVariantList fields{
        field(QStringLiteral("code"), QStringLiteral("Код"), value.code, FieldType::Text, {}, true),
        field(QStringLiteral("active"), QStringLiteral("Активна"), value.id == 0 || value.active, FieldType::Check, {}, true),
        field(QStringLiteral("name"), QStringLiteral("Наименование"), value.name)};
    if (value.id != 0)
        return describe(QStringLiteral("%1: %2").arg(dimension, value.name),
                        QStringLiteral("стойност, използвана в статии, не се изтрива: направете я неактивна"), Save, fields);
    return describe(QStringLiteral("Нова стойност на „%1“").arg(dimension), QString(), Save, fields);
}

QVariantMap dimvalueSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    // Exactly one of the two comes from the key. For "new:7" the id stays 0 and the dimension is
    // 7; for "12" the id is 12 and the dimension is read from the stored value, because the form
    // shows it only in the title and submits no field for it.
    qint64 id = 0;
    qint64 dimension = 0;
    if (arg.startsWith(QLatin1String("new:"))) {
        dimension = wholeNumber(arg.mid(4));
    } else {
        id = wholeNumber(arg);
        dimension = AnalyticsService{env.db, {}}.value(id).value_or(DimensionValue{}).dimensionId;
    }
    const QString name = text(values, QStringLiteral("name"));
    return done(env,
                AnalyticsService{env.db, env.user}.saveValue(id, dimension, text(values, QStringLiteral("code")), name,
                                                             flag(values, QStringLiteral("active"))),
                QStringLiteral("Стойността „%1“ е записана.").arg(name));
}

QVariantMap anfeatureForm(const Env &env, const QString &)
{
    const AnalyticsService service{env.db, {}};
    QVariantList features;
    // The option's value is the feature's internal name and its text the readable one; the value
    // ends up in the report's key when the form is submitted.
    for (const QString &f : service.allFeatures())
        features << option(f, service.featureName(f));
    return describe(QStringLiteral("Обороти по признак"), QStringLiteral("показват се сметките, които водят избрания признак"),
                    QStringLiteral("Покажи"),
                    {field(QStringLiteral("feature"), QStringLiteral("Аналитичен признак"), QStringLiteral("partner"),
                           FieldType::Combo, features)});
}

QVariantMap anfeatureSubmit(const Env &, const QString &, const QVariantMap &values)
{
    // Nothing is written, so a default OpResult stands in for an operation and `result` is used
    // instead of `done`, which would reload the views. The choice travels in "go": "partner" leads
    // to "rep.an:partner".
    QVariantMap answer = result(OpResult{}, {});
    answer[QStringLiteral("go")] = QStringLiteral("rep.an:") + text(values, QStringLiteral("feature"));
    return answer;
}

// ---- opening balances ----

QVariantMap openingForm(const Env &env, const QString &arg)
{
    // The year of the current accounting month, not of today's date; `openingSubmit` derives it
    // the same way, so both work on the same year's balances.
    const int year = env.period.year();
    OpeningBalance row;
    if (arg != QLatin1String("new")) {
        for (const OpeningBalance &b : OpeningBalanceService{env.db, {}}.balances(year)) {
            if (QString::number(b.id) == arg)
                row = b;
        }
    }
    // A balance is one signed amount, debit above zero and credit below, which the form spreads
    // over two fields. With -15000 cents the debit is empty and the credit shows 15000 cents
    // without the sign; a zero leaves both empty.
    const Money amount = row.amount;
    return describe(QStringLiteral("Начално салдо към 01.01.%1").arg(year),
                    QStringLiteral("сметки от раздели 1–5; контрагент за сметките, водени по контрагенти"), Save,
                    {field(QStringLiteral("account"), QStringLiteral("Сметка"), row.account, FieldType::Combo,
                           accountOptions(env.db, true)),
                     field(QStringLiteral("partner"), QStringLiteral("Контрагент"), QString::number(row.partnerId),
                           FieldType::Combo, partnerOptions(env.db)),
                     field(QStringLiteral("debit"), QStringLiteral("Дебит"), amount.cents > 0 ? amount.toString() : QString(),
                           FieldType::Text, {}, true),
                     field(QStringLiteral("credit"), QStringLiteral("Кредит"), amount.cents < 0 ? (-amount).toString() : QString(),
                           FieldType::Text, {}, true)});
}

QVariantMap openingSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const std::optional<Money> debit = moneyOrZero(values, QStringLiteral("debit"));
    const std::optional<Money> credit = moneyOrZero(values, QStringLiteral("credit"));
    // A negative entry is refused because the sign already tells the side: -150 typed as debit
    // would otherwise be stored as a credit of 150.
    if (!debit || !credit || debit->cents < 0 || credit->cents < 0)
        return error(QStringLiteral("Невалидна сума."));
    // Both sides filled would silently shrink to their difference: 200 debit and 50 credit would
    // be saved as 150 debit. Two zeros pass this check and are left to the service.
    if (debit->cents != 0 && credit->cents != 0)
        return error(QStringLiteral("Въведете сумата само в дебит или само в кредит."));
    const int year = env.period.year();
    const OpeningBalanceService service{env.db, env.user};
    const QString account = text(values, QStringLiteral("account"));
    const qint64 partner = wholeNumber(values, QStringLiteral("partner"));
    const QString message = QStringLiteral("Началното салдо по сметка %1 е записано.").arg(account);
    // An edited row is changed under its own id rather than added anew, which lets the account and
    // partner change without leaving the former row behind.
    if (arg != QLatin1String("new")) {
        // The row edited, its account or partner changed too, in one write.
        for (const OpeningBalance &b : service.balances(year)) {
            if (QString::number(b.id) == arg)
                return done(env, service.move(b.id, account, partner, *debit - *credit), message);
        }
    }
    // Debit less credit gives back the signed form that `openingForm` splits: an empty debit and a
    // credit of 150,00 become 0 - 15000 = -15000 cents.
    return done(env, service.add(year, account, partner, *debit - *credit), message);
}

// ---- second-book corrections ----

QVariantMap bookadjForm(const Env &env, const QString &)
{
    const BookService books{env.db, {}};
    // The last day of the accounting month, reached from the first day of the next one: 01.04
    // gives 01.05 and then 30.04.
    const QDate last = env.period.addMonths(1).addDays(-1);
    QVariantMap day = field(QStringLiteral("date"), QStringLiteral("Дата"), dateText(last), FieldType::Date, {}, true);
    // The second book's basis fills %1 and the main book's %2, so the order of the arguments
    // matters. The two go in with one call, which keeps a percent sign inside the first name from
    // being taken for a place to fill.
    return describe(QStringLiteral("Корекция във втората книга"),
                    QStringLiteral("запис, който важи само за книгата по %1; основната книга по %2 не се променя. "
                                   "Корекцията не се редактира: грешна корекция се сторнира.")
                        .arg(books.secondBasis(), books.mainBasis()),
                    Save,
                    {day,
                     withHint(field(QStringLiteral("amount"), QStringLiteral("Сума"), QString(), FieldType::Text, {},
                                    true),
                              QStringLiteral("0,00")),
                     field(QStringLiteral("debit"), QStringLiteral("Дебит"), QString(), FieldType::Combo,
                           accountOptions(env.db, false), true),
                     field(QStringLiteral("credit"), QStringLiteral("Кредит"), QString(), FieldType::Combo,
                           accountOptions(env.db, false), true),
                     withHint(field(QStringLiteral("note"), QStringLiteral("Основание"), QString()),
                              QStringLiteral("каква е разликата между двете бази"))});
}

QVariantMap bookadjSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    // Here an amount is required, so `moneyValue` is used and not `moneyOrZero` as in the opening
    // balances. The check comes first because the struct below takes a plain Money.
    const std::optional<Money> amount = moneyValue(values, QStringLiteral("amount"));
    if (!amount)
        return error(QStringLiteral("Сумата е число, например 150,00."));
    // No id is set, as a correction is always a new record: the form's subtitle tells the user
    // that a wrong one is reversed and not edited.
    BookAdjustment a;
    a.date = dateValue(values, QStringLiteral("date"));
    a.debit = text(values, QStringLiteral("debit"));
    a.credit = text(values, QStringLiteral("credit"));
    a.amount = *amount;
    a.note = text(values, QStringLiteral("note"));
    return done(env, BookService{env.db, env.user}.add(a), QStringLiteral("Корекцията е записана във втората книга."));
}

// ---- posting rules ----

QVariantMap ruleForm(const Env &env, const QString &arg)
{
    // A new rule starts as a bank text rule. A stored rule replaces the whole struct; when none is
    // found for the number, the id stays 0 and the form takes the title of a new rule.
    PostingRule rule;
    rule.kind = rulekind::BankText;
    if (arg != QLatin1String("new")) {
        if (const std::optional<PostingRule> found = PostingRuleService(env.db, {}).rule(wholeNumber(arg)))
            rule = *found;
    }
    QVariantList accounts = accountOptions(env.db, false);
    // The empty code means the bank account itself, and it needs an option of its own so that a
    // rule stored with an empty debit or credit shows that meaning in the combo. `ruleSubmit`
    // passes the empty text on unchanged.
    accounts.prepend(option(QString(), QStringLiteral("— банковата сметка —")));
    const QVariantList kinds = titledOptions(rulekind::all(), rulekind::title);
    // An unset VAT rate is shown as an empty field, not as zero, and a new rule is offered as
    // active whatever the struct's default is.
    return describe(rule.id == 0 ? QStringLiteral("Ново правило за контиране") : QStringLiteral("Правило за контиране"),
                    QStringLiteral("доставчик: сметка и ДДС на фактурата · банка: текст в основанието или името"), Save,
                    {field(QStringLiteral("kind"), QStringLiteral("Вид"), rule.kind, FieldType::Combo, kinds, true),
                     field(QStringLiteral("match"), QStringLiteral("Текст или име на доставчика"), rule.match, FieldType::Text,
                           {}, true),
                     field(QStringLiteral("debit"), QStringLiteral("Дебит"), rule.debit, FieldType::Combo, accounts, true),
                     field(QStringLiteral("credit"), QStringLiteral("Кредит"), rule.credit, FieldType::Combo, accounts, true),
                     hintField(QStringLiteral("rate"), QStringLiteral("ДДС, %"), rule.vatRate ? rule.vatRate->toString() : QString(),
                               QStringLiteral("само за доставчик")),
                     field(QStringLiteral("note"), QStringLiteral("Текст на статията"), rule.note, FieldType::Text, {}, true),
                     field(QStringLiteral("active"), QStringLiteral("Активно"), rule.id == 0 || rule.active,
                           FieldType::Check)});
}

QVariantMap ruleSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    PostingRule rule;
    rule.id = arg == QLatin1String("new") ? 0 : wholeNumber(arg);
    rule.kind = text(values, QStringLiteral("kind"));
    rule.match = text(values, QStringLiteral("match"));
    rule.debit = text(values, QStringLiteral("debit"));
    rule.credit = text(values, QStringLiteral("credit"));
    rule.note = text(values, QStringLiteral("note"));
    rule.active = flag(values, QStringLiteral("active"));
    const QString rate = text(values, QStringLiteral("rate"));
    // An empty field leaves the rate unset, which is not the same as a typed 0, a rate of zero.
    if (!rate.isEmpty()) {
        // A typed percent sign is dropped, so "9%" and "9" both give 9. The copy is needed because
        // `remove` changes the string it is called on and `rate` is const.
        rule.vatRate = Decimal::parse(QString(rate).remove(QLatin1Char('%')));
        if (!rule.vatRate)
            return error(QStringLiteral("Невалидна ставка на ДДС."));
    }
    return done(env, PostingRuleService(env.db, env.user).save(rule), QStringLiteral("Правилото е записано."));
}

} // namespace

DomainForms ledgerForms()
{
    // Each row gives the kind's name as it stands in the key, its two functions, the rights of
    // which one lets the user see the form, and the right needed to submit it. "dimvalue:new:7"
    // therefore reaches `dimvalueForm` with "new:7". "anfeature" names no right to submit since it
    // only opens a report, and "bookadj" goes by the Fs rights instead of the Nom ones.
    return {"ledger", {
        {QStringLiteral("account"), accountForm, accountSubmit, {rights::NomView}, rights::NomManage},
        {QStringLiteral("accmap"), accmapForm, accmapSubmit, {rights::NomView}, rights::NomManage},
        {QStringLiteral("maptransfer"), maptransferForm, maptransferSubmit, {rights::NomView}, rights::NomManage},
        {QStringLiteral("dimension"), dimensionForm, dimensionSubmit, {rights::NomView}, rights::NomManage},
        {QStringLiteral("dimvalue"), dimvalueForm, dimvalueSubmit, {rights::NomView}, rights::NomManage},
        {QStringLiteral("anfeature"), anfeatureForm, anfeatureSubmit, {rights::NomView}},
        {QStringLiteral("opening"), openingForm, openingSubmit, {rights::NomView}, rights::NomManage},
        {QStringLiteral("bookadj"), bookadjForm, bookadjSubmit, {rights::FsView}, rights::FsClose},
        {QStringLiteral("rule"), ruleForm, ruleSubmit, {rights::NomView}, rights::NomManage},
    }};
}

} // namespace tuvel::forms
