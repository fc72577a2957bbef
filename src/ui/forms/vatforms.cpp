// The VAT forms: the deal of a document and the split of a month's result among the cells of the return.

#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "core/documentrepository.h"
#include "services/vat.h"

namespace tuvel::forms {

namespace {

// The deal of a document with exactly one VAT entry, among the active deals of the same side.
QVariantMap dealForm(const Env &env, const QString &arg)
{
    const qint64 id = wholeNumber(arg);
    const VatService vat{env.db, env.user};
    const QList<VatEntry> entries = vat.entries(id);
    const std::optional<Document> doc = DocumentRepository(env.db).load(id);
    // The form edits a single deal and reads entries.first() below, so it needs exactly one VAT
    // entry. With none, with two or more, or without the document, the answer is an empty map.
    if (entries.size() != 1 || !doc)
        return {};
    // When the service gives a reason why the deal can't be changed, the user gets that reason in
    // a form that can only be closed. This comes after the check of the document because the title
    // uses its reference.
    if (const QString fixed = vat.fixedDealRefusal(id); !fixed.isEmpty())
        return closeOnly(QStringLiteral("Вид сделка на %1").arg(doc->reference()), fixed);
    const QString code = entries.first().dealCode;
    QVariantList options;
    // The side to filter by comes from the deal the entry has now. If its code isn't found, the
    // list stays empty, as there is no side to compare with.
    if (const std::optional<VatDeal> current = vat.deal(code)) {
        for (const VatDeal &d : vat.deals(QString(), true)) {
            if (d.side == current->side)
                options << option(d.code, d.name + QStringLiteral(" · ") + d.reporting);
        }
    }
    return describe(QStringLiteral("Вид сделка на %1").arg(doc->reference()),
                    QStringLiteral("сменя колоните в дневниците по ЗДДС; сумите и контировката остават същите. Сделка "
                                   "с друга ставка се поправя със сторно и нов документ."),
                    QStringLiteral("Запиши"),
                    {field(QStringLiteral("deal"), QStringLiteral("Вид сделка по ЗДДС"), code, FieldType::Combo,
                           options)});
}

// The chosen code goes to reclassify() as it is, without a check against the options the form
// offered.
QVariantMap dealSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    return done(env, VatService{env.db, env.user}.reclassify(wholeNumber(arg), text(values, QStringLiteral("deal")), env.user),
                QStringLiteral("Видът на сделката е сменен."));
}

// The month of an argument "yyyy-M"; invalid for anything else.
QDate monthOf(const QString &arg)
{
    // "2026-3" and "2026-03" both give 1 March 2026. "2026" has one part and "2026-3-1" has three,
    // so both give an invalid date.
    const QStringList parts = arg.split(QLatin1Char('-'));
    if (parts.size() != 2)
        return {};
    bool yearOk = false;
    bool monthOk = false;
    const int year = parts[0].toInt(&yearOk);
    const int month = parts[1].toInt(&monthOk);
    // The numbers are not range-checked here because QDate does it: "2026-13" gives an invalid
    // date.
    return yearOk && monthOk ? QDate(year, month, 1) : QDate();
}

// The split of a month's result among the cells of its group, before its files are written.
QVariantMap splitForm(const Env &env, const QString &arg)
{
    const QDate month = monthOf(arg);
    if (!month.isValid())
        return {};
    const VatService vat{env.db, env.user};
    const QString title = QStringLiteral("Разпределение на резултата за %1").arg(month.toString(QStringLiteral("MM.yyyy")));
    const VatReturn r = vat.vatReturn(month.year(), month.month());
    // A filed month is settled before its amounts are looked at, so it never gets editable fields.
    // If the return carries a note in unkeptSplit, that note replaces the general explanation.
    if (vat.isFiled(month.year(), month.month()))
        return closeOnly(title, r.unkeptSplit.isEmpty()
                                    ? QStringLiteral("месецът е подаден в НАП и разпределението му остава, както е "
                                                     "подадено")
                                    : QStringLiteral("месецът е подаден в НАП · ") + r.unkeptSplit);
    const Money pay = r.cell(QStringLiteral("50"));
    const Money refund = r.cell(QStringLiteral("60"));
    // With neither cell above zero there is nothing to divide, so the form can only be closed.
    // From here on at least one of the two is positive, which the else branch below relies on.
    if (pay.cents <= 0 && refund.cents <= 0)
        return closeOnly(title, QStringLiteral("месецът няма ДДС за внасяне или за възстановяване"));
    // The cell's code serves three times: as the field's key, to read the amount proposed from the
    // return, and as the key splitSubmit looks up. The labels are Cyrillic and go through
    // fromUtf8, while the codes are plain digits and can be Latin-1.
    const auto amount = [&](const char *code, const char *label) {
        return half(QLatin1String(code), QString::fromUtf8(label), r.cell(QLatin1String(code)).toString());
    };
    QVariantList fields;
    QString subtitle;
    // Cell 50 is tested first and decides which group is shown. With 500 in cell 50 the user
    // divides it between 70 and 71, for example 200 and 300; a refund in cell 60 is divided among
    // 80, 81 and 82.
    if (pay.cents > 0) {
        subtitle = QStringLiteral("ДДС за внасяне (клетка 50) %1 EUR = клетка 70 + клетка 71").arg(pay.toString());
        fields << amount("70", "Клетка 70 · приспаднат по чл. 92, ал. 1") << amount("71", "Клетка 71 · внесен ефективно");
    } else {
        subtitle = QStringLiteral("ДДС за възстановяване (клетка 60) %1 EUR = клетка 80 + клетка 81 + клетка 82")
                       .arg(refund.toString());
        fields << amount("80", "Клетка 80 · по чл. 92, ал. 1") << amount("81", "Клетка 81 · по чл. 92, ал. 3")
               << amount("82", "Клетка 82 · по чл. 92, ал. 4");
    }
    if (!r.staleSplit.isEmpty())
        subtitle += QStringLiteral(" · ") + r.staleSplit;
    return describe(title, subtitle, QStringLiteral("Запиши"), fields);
}

QVariantMap splitSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const QDate month = monthOf(arg);
    QMap<QString, Money> cells;
    // All five cells are read although the form shows only one group of two or three. The cells
    // not shown fall back to zero through moneyOrZero, so splitResult() always gets the full set.
    // Whether they add up to the month's result is not tested here.
    for (const char *code : {"70", "71", "80", "81", "82"}) {
        const std::optional<Money> value = moneyOrZero(values, QLatin1String(code));
        if (!value)
            return error(QStringLiteral("Невалидна сума в клетка %1.").arg(QLatin1String(code)));
        cells.insert(QLatin1String(code), *value);
    }
    return done(env, VatService{env.db, env.user}.splitResult(month.year(), month.month(), cells, env.user),
                QStringLiteral("Резултатът е разпределен."));
}

} // namespace

// The deal form names VatView and, separately, VatPost, while the split form names VatPost alone.
// The keys are the ones the forms are registered under, so they must differ from those in
// vatRegimeForms(), which uses the same group name.
DomainForms vatForms()
{
    return {"vat",
            {{QStringLiteral("vatdeal"), dealForm, dealSubmit, {rights::VatView}, rights::VatPost},
             {QStringLiteral("vatsplit"), splitForm, splitSubmit, {rights::VatPost}}}};
}

} // namespace tuvel::forms
