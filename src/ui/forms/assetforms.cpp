// Fixed assets: the asset card, the events of its life and asset stocktakes.

#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "core/assetsets.h"
#include "core/ledgersets.h"
#include "core/referencerepository.h"
#include "services/assetlife.h"
#include "services/assets.h"
#include "services/hr.h"
#include "services/support.h"

#include <algorithm>

namespace tuvel::forms {

namespace {

// Save labels the button of the forms that only write data of the asset. Order labels those that
// create a memorial order: revaluation, commissioning and disposal.
const QString Save = QStringLiteral("Запиши");
const QString Order = QStringLiteral("Създай ордера");
constexpr FieldType Text = FieldType::Text;
constexpr FieldType Combo = FieldType::Combo;
constexpr FieldType Check = FieldType::Check;

// The date that the forms of an asset start with, as every form: today, but never after the period's end.
QString workingDay(const Env &env)
{
    return dateText(env.workingDate());
}

// The account that takes a disposed asset's book value when the chart names none for it: the other expenses, opened
// with their SAF-T account when the chart lacks them.
QList<SuggestedAccount> bookValueAccount()
{
    // The disposal form uses this list to prefill the account and to extend the choices, and
    // lifeSubmit uses it to open the chosen account. The places must share one list, or the form
    // could offer an account that the submission does not know how to open.
    return {{QStringLiteral("609"), QStringLiteral("Други разходи"), acckind::Expense, QStringLiteral("60909")}};
}

QVariantList employeeOptions(const Database &db)
{
    // The entry "0" stands for nobody. It matches a custodianId of 0 turned into text, so an asset
    // without a responsible person has this entry selected, and choosing it sends 0 back.
    QVariantList options{option(QStringLiteral("0"), QStringLiteral("—"))};
    for (const auto &[id, name] : HrService{db, QString()}.employeeNames())
        options << option(QString::number(id), name);
    return options;
}

// Postable accounts of section 2 other than the given ones.
QVariantList sectionTwoOptions(const Database &db, const QStringList &excluded)
{
    // The asset card leaves out 241, the accumulated depreciation. Commissioning leaves out the
    // asset's present account and its depreciation account, so that the value cannot be moved onto
    // the account it comes from.
    QVariantList options;
    for (const Account &a : ReferenceRepository(db).accounts()) {
        if (a.isPostable() && a.code.startsWith(QLatin1Char('2')) && !excluded.contains(a.code))
            options << option(a.code, a.code + QStringLiteral(" · ") + a.name);
    }
    return options;
}

QString postingMessage(const QVariantMap &values)
{
    // The wording follows the tick box alone and not the outcome. Callers pass the service's
    // result to done beside this text, so the message describes an order only for an action that
    // succeeded.
    return flag(values, QStringLiteral("post")) ? QStringLiteral("Мемориалният ордер е осчетоводен.")
                                                : QStringLiteral("Мемориалният ордер е чернова в „Операции“.");
}

// Builds the target that lifeSubmit passes to done after an action on one asset. The argument is
// appended as it came: "12" gives "fa.card:12".
QString cardKey(const QString &arg)
{
    return QStringLiteral("fa.card:") + arg;
}

// ---- the asset card

QVariantMap assetForm(const Env &env, const QString &arg)
{
    // A new card starts with the current period as its commissioning date. For an existing asset
    // the whole record is replaced by the stored one, so this default is lost.
    FixedAsset a;
    a.commissionedOn = env.period;
    if (arg != QLatin1String("new")) {
        if (const std::optional<FixedAsset> found = AssetService{env.db, {}}.asset(wholeNumber(arg)))
            a = *found;
    }
    QVariantList categories;
    for (const AssetService::TaxCategory &category : AssetService{env.db, env.user}.taxCategories())
        categories << option(category.code, QStringLiteral("%1 · %2 (до %3 %)")
                                                 .arg(category.code, category.name, category.maxRate.toString()));
    // A zero amount is shown as an empty field, not as "0". For the accumulated depreciation this
    // is reversible, because assetSubmit reads an empty field back as zero; the cost has to be
    // typed.
    const auto amount = [](Money m) { return m.cents != 0 ? m.toString() : QString(); };
    // An asset that is not depreciated shows its rates of 0; empty is the policy's.
    const auto rate = [&](Decimal d) {
        return d.micros != 0 || a.method == assetmethod::None ? d.toString() : QString();
    };
    // The term of the right starts empty for an existing asset too. It is an aid to input and not
    // part of the record: assetSubmit turns it into a tax rate, and that rate is what the card
    // shows the next time.
    return describe(
        a.id == 0 ? QStringLiteral("Нов дълготраен актив") : a.inventoryNo + QLatin1Char(' ') + a.name,
        QStringLiteral("линейна амортизация от месеца след въвеждането; разход 603, натрупана 241"), Save,
        {field(QStringLiteral("inv"), QStringLiteral("Инвентарен номер"), a.inventoryNo, Text, {}, true),
         field(QStringLiteral("account"), QStringLiteral("Сметка"), a.accountCode, Combo,
               sectionTwoOptions(env.db, {QStringLiteral("241")}), true),
         field(QStringLiteral("name"), QStringLiteral("Наименование"), a.name),
         field(QStringLiteral("cost"), QStringLiteral("Отчетна стойност"), amount(a.cost), Text, {}, true),
         dateField(QStringLiteral("date"), QStringLiteral("Въведен в експлоатация"), dateText(a.commissionedOn)),
         field(QStringLiteral("category"), QStringLiteral("Категория по ЗКПО"), a.taxCategory, Combo, categories),
         hintField(QStringLiteral("rate"), QStringLiteral("Счетоводна норма, %"), rate(a.rate),
                   QStringLiteral("празно = по политиката")),
         hintField(QStringLiteral("taxRate"), QStringLiteral("Данъчна норма, %"), rate(a.taxRate),
                   QStringLiteral("празно = най-високата по ЗКПО")),
         hintField(QStringLiteral("term"), QStringLiteral("Срок на правото, години"), QString(),
                   QStringLiteral("кат. VI: норма = 100 % / години")),
         field(QStringLiteral("acc"), QStringLiteral("Натрупана преди програмата"), amount(a.openingAccumulated), Text,
               {}, true),
         // Empty is the accounting amount; a tax amount of its own shows even when it is 0.
         hintField(QStringLiteral("taxAcc"), QStringLiteral("Натрупана данъчна преди програмата"),
                   a.openingTaxAccumulated == a.openingAccumulated ? QString() : a.openingTaxAccumulated.toString(),
                   QStringLiteral("празно = като счетоводната")),
         hintField(QStringLiteral("until"), QStringLiteral("\u2026до края на месец"),
                   a.openingUntil.isValid() ? a.openingUntil.toString(QStringLiteral("MM.yyyy")) : QString(),
                   QStringLiteral("мм.гггг")),
         hintField(QStringLiteral("disposed"), QStringLiteral("Отписан на"), dateText(a.disposedOn),
                   QStringLiteral("празно, ако е в употреба"))});
}

// A rate typed with or without "%"; empty is 0, which the register turns into the policy's or the highest rate.
std::optional<Decimal> percent(const QVariantMap &values, const QString &key)
{
    // The value is cleaned in a map of its own because decimalOrZero reads from a map by key and
    // the submitted values are const. "20%" is thus read as 20. An empty result means that the
    // text is not a number, which is different from the 0 of an empty field.
    QVariantMap copy;
    copy.insert(key, text(values, key).remove(QLatin1Char('%')));
    return decimalOrZero(copy, key);
}

QVariantMap assetSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    // An existing asset is loaded first and then overwritten field by field. The card does not
    // show the kind, group, place, custodian, depreciation factor, expected units or salvage
    // value; they belong to the assetplace form and would be lost on saving if the record were
    // built from the submitted values alone.
    const AssetService assets{env.db, env.user};
    FixedAsset a;
    if (arg != QLatin1String("new")) {
        if (const std::optional<FixedAsset> found = assets.asset(wholeNumber(arg)))
            a = *found;
    }
    a.inventoryNo = text(values, QStringLiteral("inv"));
    a.name = text(values, QStringLiteral("name"));
    a.accountCode = text(values, QStringLiteral("account"));
    a.taxCategory = text(values, QStringLiteral("category"));
    a.commissionedOn = dateValue(values, QStringLiteral("date"));
    const std::optional<Money> cost = moneyValue(values, QStringLiteral("cost"));
    const std::optional<Decimal> rate = percent(values, QStringLiteral("rate"));
    const std::optional<Decimal> taxRate = percent(values, QStringLiteral("taxRate"));
    const std::optional<Money> accumulated = moneyOrZero(values, QStringLiteral("acc"));
    // The tax book's own amount before the program (its rates differ); empty is the accounting one.
    const QString taxText = text(values, QStringLiteral("taxAcc"));
    // An empty field copies the accounting amount, while a typed "0" is parsed and stays 0. This
    // mirrors the card, which leaves the field empty when both amounts are equal: if both were
    // 1000 and the accounting one is changed to 1200, the tax amount follows to 1200.
    const std::optional<Money> taxAccumulated = taxText.isEmpty() ? accumulated : Money::parse(taxText);
    // The values are dereferenced from here on, also inside typedZero below, so this check has to
    // stay before them. If the accounting amount cannot be read, an empty tax field fails with it,
    // as it is a copy.
    if (!cost || !rate || !taxRate || !accumulated || !taxAccumulated)
        return error(QStringLiteral("Проверете стойността, нормите и натрупаната амортизация."));
    a.cost = *cost;
    a.rate = *rate;
    a.taxRate = *taxRate;
    // A rate typed as 0 is an asset that is not depreciated, as land: in neither book. Empty is the policy's.
    const auto typedZero = [&](const QString &key) {
        // The parsed rate alone cannot tell an empty field from a typed zero, since both are 0.
        // The text decides: "0" and "0 %" count as typed, while an empty field or a lone "%" does
        // not.
        return !text(values, key).remove(QLatin1Char('%')).trimmed().isEmpty() && percent(values, key)->micros == 0;
    };
    const bool zeroRate = typedZero(QStringLiteral("rate"));
    const bool zeroTax = typedZero(QStringLiteral("taxRate"));
    // One typed zero is refused whether the other field holds a rate or is empty. An empty field
    // means the default rate, so the asset would be depreciated in one book and not in the other.
    if (zeroRate != zeroTax)
        return error(QStringLiteral("Актив, който не се амортизира, като земята, е с норма 0 и счетоводно, и "
                                    "данъчно: въведете 0 и в двете норми или норма и в двете."));
    // The method follows the rates. Two typed zeros switch depreciation off, and replacing them by
    // other rates brings back the linear method. An asset that already has another method keeps
    // it, since that choice is made in the assetplace form.
    if (zeroRate)
        a.method = assetmethod::None;
    else if (a.method == assetmethod::None)
        a.method = assetmethod::Linear;
    // The term is copied into a separate map and read as a decimal, so an empty field gives 0,
    // which means that no term was given. Fractions of a year are accepted, negative terms are
    // not.
    QVariantMap termValue;
    termValue.insert(QStringLiteral("term"), text(values, QStringLiteral("term")));
    const std::optional<Decimal> term = decimalOrZero(termValue, QStringLiteral("term"));
    if (!term || term->micros < 0)
        return error(QStringLiteral("Срокът на правото е в години, например 5."));
    // The term is used only when no tax rate was typed; a typed rate wins. Decimal counts in
    // millionths, so for 5 years the line below computes 100000000 × 1000000 / 5000000 = 20000000,
    // which is 20 %. An asset that is not depreciated skips this, so its zero rate is kept.
    if (term->micros > 0 && a.taxRate.micros == 0 && a.method != assetmethod::None) {
        if (a.taxCategory != QLatin1String("VI"))
            return error(QStringLiteral("Срокът на правото определя нормата само в категория VI."));
        // 100 % over the years of the right, at most the category's maximum.
        a.taxRate = Decimal{mulDivRound(100000000, 1000000, term->micros)};
        // The computed rate is capped by the maximum of the category. A term of 2 years gives 50
        // %, and with a maximum of, say, 40 % the asset would get 40 %.
        for (const AssetService::TaxCategory &category : assets.taxCategories()) {
            if (category.code == a.taxCategory)
                a.taxRate = std::min(a.taxRate, category.maxRate);
        }
    }
    a.openingAccumulated = *accumulated;
    a.openingTaxAccumulated = *taxAccumulated;
    const QString until = text(values, QStringLiteral("until"));
    // The month is read as its first day, then one month is added and one day taken away, which
    // gives its last day whatever its length: "02.2024" becomes 1 February, 1 March and finally 29
    // February 2024. The single M in the format lets "2.2024" through as well.
    a.openingUntil = until.isEmpty() ? QDate()
                                     : QDate::fromString(QStringLiteral("01.") + until, QStringLiteral("dd.M.yyyy"))
                                           .addMonths(1)
                                           .addDays(-1);
    // Adding months or days to an invalid QDate leaves it invalid, so one check after the
    // arithmetic is enough. The test for empty text keeps an unfilled field from being reported as
    // a wrong month.
    if (!until.isEmpty() && !a.openingUntil.isValid())
        return error(QStringLiteral("Месецът е във вид мм.гггг."));
    // An opening amount in either book means nothing without the month up to which it was
    // accumulated. The tax amount is tested as well, because it may be set while the accounting
    // one is 0.
    if ((a.openingAccumulated.cents != 0 || a.openingTaxAccumulated.cents != 0) && !a.openingUntil.isValid())
        return error(QStringLiteral("Въведете до кой месец е натрупаната амортизация."));
    a.disposedOn = dateValue(values, QStringLiteral("disposed"));
    return done(env, assets.save(a), QStringLiteral("Активът %1 е записан.").arg(a.inventoryNo));
}

// ---- the forms of one asset's life

QVariantMap placeForm(const Env &env, const FixedAsset &a, const QString &heading)
{
    // Whether the asset is depreciated at all follows its rates on the card.
    const QVariantList methods =
        a.method == assetmethod::None
            ? QVariantList{option(assetmethod::None, assetmethod::title(assetmethod::None))}
            : QVariantList{option(assetmethod::Linear, assetmethod::title(assetmethod::Linear)),
                           option(assetmethod::Declining, assetmethod::title(assetmethod::Declining)),
                           option(assetmethod::Units, assetmethod::title(assetmethod::Units))};
    // The methods offered depend on the card: an asset with zero rates has only the entry for no
    // depreciation, and the others cannot pick that entry. Switching depreciation on or off is
    // therefore done through the rates in assetSubmit, and this form chooses only how a
    // depreciated asset is written off.
    return describe(
        heading,
        QStringLiteral("вид, група, място, отговорно лице и метод на амортизация. Методът и остатъчната стойност не се "
                       "сменят, след като има начислени амортизации; данъчният план е винаги линеен."),
        Save,
        {field(QStringLiteral("kind"), QStringLiteral("Вид"), a.kind, Combo,
               titledOptions(assetkind::all(), assetkind::title), true),
         field(QStringLiteral("group"), QStringLiteral("Група"), a.groupName, Text, {}, true),
         field(QStringLiteral("object"), QStringLiteral("Обект"), QString::number(a.objectId), Combo,
               objectOptions(env.db), true),
         field(QStringLiteral("location"), QStringLiteral("Място в обекта"), a.location, Text, {}, true),
         field(QStringLiteral("custodian"), QStringLiteral("Материално отговорно лице"), QString::number(a.custodianId),
               Combo, employeeOptions(env.db)),
         field(QStringLiteral("method"), QStringLiteral("Метод на амортизация"), a.method, Combo, methods, true),
         field(QStringLiteral("factor"), QStringLiteral("Коефициент при намаляващ остатък"), a.factor.toString(), Text,
               {}, true),
         hintField(QStringLiteral("units"), QStringLiteral("Очаквано производство общо"),
                   a.unitsTotal.micros != 0 ? a.unitsTotal.toString() : QString(),
                   QStringLiteral("за метода според производителността")),
         field(QStringLiteral("salvage"), QStringLiteral("Остатъчна стойност, EUR"),
               a.salvage.cents != 0 ? a.salvage.toString() : QString(), Text, {}, true)});
}

// Describes the forms that change the asset's value or account. Each named kind returns from its
// own branch, and what remains is treated as a disposal, so a kind added here needs its branch
// before that part. When a disposal is blocked outright, the returned map holds just the reason
// under "refusal" in place of a described form.
QVariantMap moneyFormsOf(const Env &env, const FixedAsset &a, const QString &heading, const QString &kind)
{
    if (kind == QLatin1String("assetimprove"))
        return describe(QStringLiteral("Подобрение на ") + heading,
                        QStringLiteral("последващи разходи, които увеличават стойността на актива: счетоводната и "
                                       "данъчната (ЗКПО, чл. 63), от следващия месец. Фактурата за тях се въвежда "
                                       "отделно по сметката на актива."),
                        QStringLiteral("Добави"),
                        {dateField(QStringLiteral("date"), QStringLiteral("Дата"), workingDay(env)),
                         field(QStringLiteral("amount"), QStringLiteral("Стойност, EUR"), QString(), Text, {}, true),
                         field(QStringLiteral("note"), QStringLiteral("Какво е направено"), QString())});
    // One signed amount covers both cases: 500 is a revaluation and -500 an impairment. The
    // account chosen below takes the other side of the entry, so it is a reserve account in the
    // first case and an expense account in the second.
    if (kind == QLatin1String("assetrevalue"))
        return describe(QStringLiteral("Преоценка или обезценка на ") + heading,
                        QStringLiteral("положителна сума е преоценка (Дт %1 / Кт сметката на резерва), отрицателна е "
                                       "обезценка (Дт сметката на разхода / Кт %1). Данъчната стойност не се променя "
                                       "(ЗКПО, чл. 61).")
                            .arg(a.accountCode),
                        Order,
                        {dateField(QStringLiteral("date"), QStringLiteral("Дата"), workingDay(env)),
                         hintField(QStringLiteral("amount"), QStringLiteral("Сума, EUR"), QString(),
                                   QStringLiteral("с минус за обезценка")),
                         field(QStringLiteral("account"), QStringLiteral("Сметка на резерва или на разхода"), QString(),
                               Combo, accountOptions(env.db, false), true),
                         field(QStringLiteral("post"), QStringLiteral("Осчетоводи веднага"), false, Check, {}, true)});
    // Here the asset's present account is the one the value leaves, which is why it is named in
    // the text and excluded from the accounts offered as the destination.
    if (kind == QLatin1String("assetcommission"))
        return describe(QStringLiteral("Въвеждане в експлоатация на ") + heading,
                        QStringLiteral("стойността с всички подобрения се прехвърля от сметка %1 по сметката на "
                                       "готовия актив; амортизацията започва от следващия месец")
                            .arg(a.accountCode),
                        Order,
                        {dateField(QStringLiteral("date"), QStringLiteral("Дата"), workingDay(env)),
                         field(QStringLiteral("account"), QStringLiteral("Сметка на актива"), QString(), Combo,
                               sectionTwoOptions(env.db, {a.accountCode, a.depreciationCode}), true),
                         field(QStringLiteral("post"), QStringLiteral("Осчетоводи веднага"), false, Check, {}, true)});
    // A disposal refused on every date is refused before its form; one refused on a date is told for the date typed.
    if (const QString blocked = AssetLife{env.db, {}}.disposalBlocked(a); !blocked.isEmpty())
        return {{QStringLiteral("refusal"), blocked}};
    // The reasons under their titles, which name them in lower case within a sentence.
    QVariantList reasons;
    // The titles are written in lower case for use inside sentences, while entries of a list begin
    // with a capital. Only the first letter is raised, and the rest of the title stays as it is.
    for (const QString &reason : {assetdisposal::Sale, assetdisposal::Scrap, assetdisposal::Loss}) {
        const QString title = assetdisposal::title(reason);
        reasons.append(option(reason, title.left(1).toUpper() + title.mid(1)));
    }
    QString missing;
    // An account found by usualAccount is preferred. Only when there is none does the suggestion
    // from bookValueAccount step in, and it may fill missing with a remark. That remark is
    // appended to the description below; in the other case it is empty and adds nothing.
    QString account = usualAccount(env.db, {QStringLiteral("6")}, {QStringLiteral("балансова стойност")}, {});
    if (account.isEmpty())
        account = suggestedAccount(env.db, {}, bookValueAccount(), &missing);
    return describe(QStringLiteral("Отписване на ") + heading,
                    QStringLiteral("мемориален ордер: Дт %1 / Кт %2 за натрупаната амортизация и Дт избраната сметка "
                                   "/ Кт %2 за балансовата стойност. За месеца на отписването не се начислява "
                                   "амортизация. При продажба фактурата към купувача се издава отделно.")
                            .arg(a.depreciationCode, a.accountCode)
                        + missing,
                    Order,
                    {dateField(QStringLiteral("date"), QStringLiteral("Дата"), workingDay(env)),
                     field(QStringLiteral("why"), QStringLiteral("Причина"), assetdisposal::Scrap, Combo, reasons, true),
                     field(QStringLiteral("account"), QStringLiteral("Сметка за балансовата стойност"), account, Combo,
                           withSuggested(env.db, accountOptions(env.db, false), bookValueAccount()), true),
                     field(QStringLiteral("post"), QStringLiteral("Осчетоводи веднага"), false, Check, {}, true)});
}

// Chooses the description by kind. Most kinds are described here or in placeForm, and those that
// touch value or accounts go on to moneyFormsOf. An unknown kind gives an empty map.
QVariantMap lifeFormOf(const Env &env, const FixedAsset &a, const QString &kind)
{
    const QString heading = a.inventoryNo + QLatin1Char(' ') + a.name;
    if (kind == QLatin1String("assetplace"))
        return placeForm(env, a, heading);
    if (kind == QLatin1String("assetmove"))
        return describe(QStringLiteral("Преместване на ") + heading,
                        QStringLiteral("новото място и отговорно лице; старите остават в историята на актива"),
                        QStringLiteral("Премести"),
                        {dateField(QStringLiteral("date"), QStringLiteral("Дата"), workingDay(env)),
                         field(QStringLiteral("object"), QStringLiteral("Обект"), QString::number(a.objectId), Combo,
                               objectOptions(env.db), true),
                         field(QStringLiteral("location"), QStringLiteral("Място в обекта"), a.location, Text, {}, true),
                         field(QStringLiteral("custodian"), QStringLiteral("Материално отговорно лице"),
                               QString::number(a.custodianId), Combo, employeeOptions(env.db), true),
                         field(QStringLiteral("note"), QStringLiteral("Основание"), QString())});
    // One dialog both starts and ends a suspension, and the "resume" box decides which. The first
    // month is prefilled from the working date, and this matters when ending: lifeSubmit falls
    // back on it if the last month is left empty.
    if (kind == QLatin1String("assetsuspend"))
        return describe(
            QStringLiteral("Консервация на ") + heading,
            QStringLiteral("в тези месеци активът не се амортизира счетоводно. Данъчната амортизация спира само ако "
                           "отбележите: по ЗКПО, чл. 59 тя се преустановява, когато активът не се използва повече от "
                           "дванадесет месеца. Празен край означава до второ нареждане; за край на такава консервация "
                           "въведете само последния месец без употреба и отбележете „Край на консервацията“."),
            Save,
            {hintField(QStringLiteral("from"), QStringLiteral("От месец"),
                       env.workingDate().toString(QStringLiteral("MM.yyyy")), QStringLiteral("мм.гггг")),
             hintField(QStringLiteral("until"), QStringLiteral("До месец"), QString(), QStringLiteral("мм.гггг или празно")),
             field(QStringLiteral("tax"), QStringLiteral("Спира и данъчната амортизация"), false, Check, {}, true),
             field(QStringLiteral("resume"), QStringLiteral("Край на консервацията"), false, Check, {}, true),
             field(QStringLiteral("note"), QStringLiteral("Причина"), QString())});
    // By the rule in the text, an asset worth 10 000 with a salvage value of 1 000, which made 300
    // of 9 000 expected units in a month, is depreciated by 9 000 × 300 / 9 000 = 300. The month
    // starts from the accounting period, not from the working date.
    if (kind == QLatin1String("assetunits"))
        return describe(QStringLiteral("Произведено от ") + heading,
                        QStringLiteral("амортизацията за месеца е стойността без остатъчната, умножена по "
                                       "произведеното и разделена на очакваното общо (%1)")
                            .arg(a.unitsTotal.toString()),
                        Save,
                        {hintField(QStringLiteral("month"), QStringLiteral("Месец"),
                                   env.period.toString(QStringLiteral("MM.yyyy")), QStringLiteral("мм.гггг")),
                         field(QStringLiteral("units"), QStringLiteral("Произведено"), QString(), Text, {}, true)});
    // moneyFormsOf treats a kind it does not recognise as a disposal, so the list here lets
    // through only the kinds it is meant for. A new one has to be added in both places.
    if (kind == QLatin1String("assetimprove") || kind == QLatin1String("assetrevalue")
        || kind == QLatin1String("assetcommission") || kind == QLatin1String("assetdispose"))
        return moneyFormsOf(env, a, heading, kind);
    return {};
}

// The description of every kind of one asset's life: the close-only form when the asset is gone.
template <const char *Kind>
QVariantMap lifeForm(const Env &env, const QString &arg)
{
    // The asset is read again each time a form opens, since it may have been deleted after the
    // screen with the button was drawn. The forms below can then rely on having an asset.
    const std::optional<FixedAsset> a = AssetService{env.db, {}}.asset(wholeNumber(arg));
    if (!a)
        return closeOnly(QStringLiteral("Дълготраен актив"), QStringLiteral("активът вече не съществува"));
    return lifeFormOf(env, *a, QLatin1String(Kind));
}

// Takes the values of each form that lifeFormOf describes. The date, the id and the target are
// read up front, although some kinds have no date field and do not use it. Each kind returns from
// its own branch, and the last line handles revaluation for whatever is left, so a new kind needs
// its branch before that.
QVariantMap lifeSubmit(const Env &env, const QString &kind, const QString &arg, const QVariantMap &values)
{
    const AssetLife life{env.db, env.user};
    const qint64 id = wholeNumber(arg);
    const QString go = cardKey(arg);
    const QDate day = dateValue(values, QStringLiteral("date"));
    if (kind == QLatin1String("assetplace")) {
        AssetPlace place;
        place.kind = text(values, QStringLiteral("kind"));
        place.groupName = text(values, QStringLiteral("group"));
        place.objectId = wholeNumber(values, QStringLiteral("object"));
        place.location = text(values, QStringLiteral("location"));
        place.custodianId = wholeNumber(values, QStringLiteral("custodian"));
        place.method = text(values, QStringLiteral("method"));
        // An empty factor becomes 2, written as 2000000 millionths, and is not treated as an
        // error. Empty units and an empty salvage value are read as 0. Text that is not a number
        // in one of these fields stops the submission, and nothing is saved.
        const std::optional<Decimal> factor = text(values, QStringLiteral("factor")).isEmpty()
                                                  ? std::optional<Decimal>(Decimal{2000000})
                                                  : decimalValue(values, QStringLiteral("factor"));
        const std::optional<Decimal> units = decimalOrZero(values, QStringLiteral("units"));
        const std::optional<Money> salvage = moneyOrZero(values, QStringLiteral("salvage"));
        if (!factor || !units || !salvage)
            return error(QStringLiteral("Невалидно число."));
        place.factor = *factor;
        place.unitsTotal = *units;
        place.salvage = *salvage;
        return done(env, life.setPlace(id, place), QStringLiteral("Данните за актива са записани."), go);
    }
    // The place and the person are always sent together. The form prefills both from the asset, so
    // changing only one of them sends the other back with its present value.
    if (kind == QLatin1String("assetmove"))
        return done(env,
                    life.transfer(id, day, wholeNumber(values, QStringLiteral("object")),
                                  text(values, QStringLiteral("location")), wholeNumber(values, QStringLiteral("custodian")),
                                  text(values, QStringLiteral("note"))),
                    QStringLiteral("Активът е преместен."), go);
    if (kind == QLatin1String("assetsuspend")) {
        // An unfilled last month gives an invalid date, which is passed on to suspend as it is.
        // The form describes an empty end as a suspension until further notice.
        const QDate from = monthValue(values, QStringLiteral("from"));
        const QDate until = monthValue(values, QStringLiteral("until"));
        // When ending a suspension, the last month wins and the first month is used only if the
        // last is empty. With "05.2025" prefilled as the first month and "03.2025" typed as the
        // last, the suspension ends with March 2025; with the last left empty, it ends with May.
        if (flag(values, QStringLiteral("resume")))
            return done(env, life.resume(id, until.isValid() ? until : from), QStringLiteral("Консервацията е прекратена."),
                        go);
        return done(env,
                    life.suspend(id, from, until, flag(values, QStringLiteral("tax")), text(values, QStringLiteral("note"))),
                    QStringLiteral("Консервацията е записана."), go);
    }
    if (kind == QLatin1String("assetunits")) {
        // Both values are needed. The units go through decimalValue and not through decimalOrZero
        // as in the assetplace branch, so that an unfilled field is not silently taken as nothing
        // produced. The service gets the year and the month as separate numbers.
        const std::optional<Decimal> units = decimalValue(values, QStringLiteral("units"));
        const QDate month = monthValue(values, QStringLiteral("month"));
        if (!units || !month.isValid())
            return error(QStringLiteral("Въведете месеца (мм.гггг) и произведеното."));
        return done(env, life.setUnits(id, month.year(), month.month(), *units),
                    QStringLiteral("Произведеното за %1 е записано.").arg(text(values, QStringLiteral("month"))), go);
    }
    // These are shared by the kinds that make a memorial order. Improvement also passes this point
    // but uses neither value, because its form has no such fields and it makes no entry.
    const bool post = flag(values, QStringLiteral("post"));
    const QString account = text(values, QStringLiteral("account"));
    if (kind == QLatin1String("assetcommission"))
        return done(env, life.commission(id, day, account, post), postingMessage(values), go);
    if (kind == QLatin1String("assetdispose")) {
        // The account offered by the form may not exist in the chart yet, so it is opened before
        // the disposal that posts to it. Both steps run inside one transact call. If the opening
        // fails, dispose is not called and that failure becomes the result shown to the user.
        const OpResult r = transact(env.db, [&]() -> OpResult {
            const OpResult opened = openSuggested(env, {account}, bookValueAccount());
            return opened.ok() ? life.dispose(id, day, text(values, QStringLiteral("why")), account, post) : opened;
        });
        return done(env, r, postingMessage(values), go);
    }
    // Improvement and revaluation both need an amount, so it is checked once for the two. The
    // kinds handled above have no amount field and must return before this check, or it would
    // refuse them.
    const std::optional<Money> amount = moneyValue(values, QStringLiteral("amount"));
    if (!amount)
        return error(QStringLiteral("Невалидна сума."));
    if (kind == QLatin1String("assetimprove"))
        return done(env, life.improve(id, day, *amount, text(values, QStringLiteral("note"))),
                    QStringLiteral("Подобрението е записано без статия: осчетоводете фактурата за него по "
                                   "сметката на актива."),
                    go);
    // The sign of the amount is passed on unchanged, since it alone tells a revaluation from an
    // impairment.
    return done(env, life.revalue(id, day, *amount, account, post), postingMessage(values), go);
}

// A registered submit function receives no form name, only the environment, the argument and the
// values. The template parameter supplies the name, so each entry in assetForms gets a function of
// its own while the logic stays in lifeSubmit. lifeForm does the same for the descriptions.
template <const char *Kind>
QVariantMap lifeSubmitOf(const Env &env, const QString &arg, const QVariantMap &values)
{
    return lifeSubmit(env, QLatin1String(Kind), arg, values);
}

// ---- stocktakes

QVariantMap countForm(const Env &env, const QString &)
{
    // The object and the custodian start at "0", the value for no choice. Left so, both reach
    // startCount as 0, which the text describes as counting all assets. The date starts from the
    // working day and can be changed.
    return describe(QStringLiteral("Нова инвентаризация на активите"),
                    QStringLiteral("взима активите на обекта или на отговорното лице по регистъра (или всички, ако не "
                                   "изберете нищо); след това отбелязвате намерените"),
                    QStringLiteral("Започни"),
                    {dateField(QStringLiteral("date"), QStringLiteral("Към дата"), workingDay(env)),
                     field(QStringLiteral("object"), QStringLiteral("Обект"), QStringLiteral("0"), Combo,
                           objectOptions(env.db), true),
                     field(QStringLiteral("custodian"), QStringLiteral("Отговорно лице"), QStringLiteral("0"), Combo,
                           employeeOptions(env.db), true),
                     field(QStringLiteral("note"), QStringLiteral("Бележка"), QString())});
}

// The argument is ignored, as there is no stocktake yet. Its id is known only from the result of
// startCount, and the target that leads to the new sheet is built from it.
QVariantMap countSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    const OpResult r = AssetLife{env.db, env.user}.startCount(
        dateValue(values, QStringLiteral("date")), wholeNumber(values, QStringLiteral("object")),
        wholeNumber(values, QStringLiteral("custodian")), text(values, QStringLiteral("note")));
    return done(env, r, QStringLiteral("Инвентаризацията е започната."), QStringLiteral("fa.cnt:%1").arg(r.id));
}

// The asset is not known when the dialog opens, so the form needs nothing from the database and
// has a single field. That field takes a scanned barcode or a typed number, and telling them apart
// is left to markByCode.
QVariantMap scanForm(const Env &, const QString &)
{
    return describe(QStringLiteral("Намерен актив"),
                    QStringLiteral("сканирайте баркода от етикета или въведете номера му или инвентарния номер; актив "
                                   "от друго място се добавя като излишък тук"),
                    QStringLiteral("Отбележи"), {field(QStringLiteral("code"), QStringLiteral("Номер"), QString())});
}

// The argument is the id of the stocktake, not of an asset; the asset is found from the code. The
// same argument forms the target, so the user comes back to the sheet being counted.
QVariantMap scanSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    return done(env, AssetLife{env.db, env.user}.markByCode(wholeNumber(arg), text(values, QStringLiteral("code"))),
                QStringLiteral("Активът е отбелязан като намерен."), QStringLiteral("fa.cnt:") + arg);
}

// The dialog only asks for confirmation, so it has no fields and closeSubmit ignores the values.
// The text warns that closing is final for the sheet and that differences are not corrected by it:
// they need a disposal or a move of the asset.
QVariantMap closeForm(const Env &, const QString &)
{
    return describe(QStringLiteral("Приключване на инвентаризацията"),
                    QStringLiteral("след приключването ведомостта не се променя. Липсите и излишъците се отразяват "
                                   "отделно: с отписване или с преместване на актива."),
                    QStringLiteral("Приключи"), {});
}

QVariantMap closeSubmit(const Env &env, const QString &arg, const QVariantMap &)
{
    return done(env, AssetLife{env.db, env.user}.closeCount(wholeNumber(arg)),
                QStringLiteral("Инвентаризацията е приключена."), QStringLiteral("fa.cnt:") + arg);
}

// These are arrays with static storage because a pointer template argument cannot refer to a
// string literal directly. Each text must equal the name compared in lifeFormOf, moneyFormsOf and
// lifeSubmit. A misspelt one still compiles, but its form comes out empty and its submission runs
// on to the final branches.
constexpr char Place[] = "assetplace";
constexpr char Improve[] = "assetimprove";
constexpr char Revalue[] = "assetrevalue";
constexpr char Move[] = "assetmove";
constexpr char Suspend[] = "assetsuspend";
constexpr char Commission[] = "assetcommission";
constexpr char Units[] = "assetunits";
constexpr char Dispose[] = "assetdispose";

} // namespace

// The argument differs by group: "new" or an asset id for the card, an asset id for the events of
// its life, and a stocktake id for scanning and closing. All the forms open with FaView.
// Revaluation, commissioning and disposal create memorial orders and are registered with FaPost,
// the rest with FaEnter. Using a name constant for both the key and the template arguments keeps a
// form and its submission on the same kind.
DomainForms assetForms()
{
    return {"asset", {
        {QStringLiteral("asset"), assetForm, assetSubmit, {rights::FaView}, rights::FaEnter},
        {QLatin1String(Place), lifeForm<Place>, lifeSubmitOf<Place>, {rights::FaView}, rights::FaEnter},
        {QLatin1String(Improve), lifeForm<Improve>, lifeSubmitOf<Improve>, {rights::FaView}, rights::FaEnter},
        {QLatin1String(Revalue), lifeForm<Revalue>, lifeSubmitOf<Revalue>, {rights::FaView}, rights::FaPost},
        {QLatin1String(Move), lifeForm<Move>, lifeSubmitOf<Move>, {rights::FaView}, rights::FaEnter},
        {QLatin1String(Suspend), lifeForm<Suspend>, lifeSubmitOf<Suspend>, {rights::FaView}, rights::FaEnter},
        {QLatin1String(Commission), lifeForm<Commission>, lifeSubmitOf<Commission>, {rights::FaView}, rights::FaPost},
        {QLatin1String(Units), lifeForm<Units>, lifeSubmitOf<Units>, {rights::FaView}, rights::FaEnter},
        {QLatin1String(Dispose), lifeForm<Dispose>, lifeSubmitOf<Dispose>, {rights::FaView}, rights::FaPost},
        {QStringLiteral("assetcount"), countForm, countSubmit, {rights::FaView}, rights::FaEnter},
        {QStringLiteral("assetscan"), scanForm, scanSubmit, {rights::FaView}, rights::FaEnter},
        {QStringLiteral("assetcountclose"), closeForm, closeSubmit, {rights::FaView}, rights::FaEnter},
    }};
}

} // namespace tuvel::forms
