// The card of one fixed asset: its data, values at the end of the month, history and the operations left.

#include "views/assetviews.h"

#include "core/assetsets.h"
#include "core/money.h"
#include "services/assetlife.h"
#include "services/assets.h"
#include "views/viewrows.h"

namespace tuvel::views {

namespace {

const QString Right = QStringLiteral("right");

// Fills the first three of the card's four columns. A row with only an amount passes {} as its
// value, so the sum still lands in the amount column and not in the wide text column.
void dataRow(Table &t, const QString &label, const QString &value, const QString &amount = {},
             const QString &amountStyle = QStringLiteral("right"))
{
    t.rows << row({cell(label), cell(value, QStringLiteral("bold")), cell(amount, amountStyle)});
}

// The button key is "form:", the form kind and the asset id: kind assetmove on asset 7 gives
// "form:assetmove:7". The third cell is deliberately blank, because an action has no sum to show
// under the amount column.
void actionRow(Table &t, qint64 assetId, const QString &title, const QString &hint, const QString &button,
               const QString &formKind)
{
    Row r = row({cell(title, QStringLiteral("bold")), cell(hint, QStringLiteral("muted")), cell({})});
    setButton(r, button, QStringLiteral("form:%1:%2").arg(formKind).arg(assetId));
    t.rows << r;
}

QString methodText(const FixedAsset &a)
{
    // An asset without depreciation returns here with the method's title alone, so no rate or
    // factor is printed for it.
    if (a.method == assetmethod::None)
        return AssetLife::methodTitle(a.method);
    QString text = AssetLife::methodTitle(a.method) + QStringLiteral(" · %1 % годишно").arg(a.rate.toString());
    // Only two methods have a parameter of their own beside the yearly rate: the declining one
    // adds its factor, the units one adds the total units. Another method ends after the rate.
    if (a.method == assetmethod::Declining)
        text += QStringLiteral(" × %1").arg(a.factor.toString());
    else if (a.method == assetmethod::Units)
        text += QStringLiteral(" · общо %1 единици").arg(a.unitsTotal.toString());
    return text;
}

void dataSection(Table &t, const FixedAsset &a)
{
    t.rows << section(QStringLiteral("Данни"));
    dataRow(t, QStringLiteral("Група"), a.groupName.isEmpty() ? Dash : a.groupName);
    dataRow(t, QStringLiteral("Обект и място"), placeText(a));
    dataRow(t, QStringLiteral("Материално отговорно лице"), a.custodianName.isEmpty() ? Dash : a.custodianName);
    // The three codes go through one arg() call, which fills all places in a single pass, so a
    // percent sign inside a code can't be taken for a placeholder.
    dataRow(t, QStringLiteral("Сметки"),
            QStringLiteral("%1 · амортизация %2 · разход %3").arg(a.accountCode, a.depreciationCode, a.expenseCode));
    // The kind is tested before the date. The caller passes a copy whose kind is set to
    // Construction when the asset was still being built at the end of the month, so a
    // commissioning date that came later isn't shown for that month. A missing date on another
    // kind leaves the text empty.
    dataRow(t, QStringLiteral("Въведен в експлоатация"),
            a.kind == assetkind::Construction
                ? QStringLiteral("още не е въведен")
                : (a.commissionedOn.isValid() ? a.commissionedOn.toString(QStringLiteral("MM.yyyy")) : QString()));
    dataRow(t, QStringLiteral("Метод на амортизация"), methodText(a));
    dataRow(t, QStringLiteral("Данъчен план"),
            a.method == assetmethod::None
                ? QStringLiteral("не се амортизира")
                : QStringLiteral("категория %1 · %2 % годишно").arg(a.taxCategory, a.taxRate.toString()));
    dataRow(t, QStringLiteral("Номер на етикета"), AssetLife::labelNumber(a.id));
}

// Disposed of by the end of the month shown: a month before the disposal shows the asset in use, and so does one
// from the storno that undid it.
bool disposedBy(const FixedAsset &a, const QDate &monthEnd)
{
    return a.disposalOn(monthEnd).has_value();
}

// Expects in s.asset the asset as it stood at monthEnd, and in due the depreciation already worked
// out by the caller. The period serves only for the label of the depreciation row; whether the
// asset is gone is decided by monthEnd.
void valueSection(Table &t, const AssetState &s, Money due, const QDate &period, const QDate &monthEnd)
{
    const FixedAsset &a = s.asset;
    const bool disposed = disposedBy(a, monthEnd);
    t.rows << section(QStringLiteral("Стойност"));
    dataRow(t, QStringLiteral("Отчетна стойност при завеждането"), {}, a.cost.toString());
    // The second cost row appears only when the current cost differs from the first one. An asset
    // entered at 1000 and improved by 200 shows both 1000 and 1200; one that never changed shows a
    // single row.
    if (s.cost != a.cost)
        dataRow(t, QStringLiteral("Отчетна стойност с подобренията и оценките"), {}, s.cost.toString(),
                QStringLiteral("right bold"));
    if (a.salvage.cents != 0)
        dataRow(t, QStringLiteral("Остатъчна стойност"), QStringLiteral("не се амортизира"), a.salvage.toString());
    dataRow(t, QStringLiteral("Натрупана амортизация"), {}, s.accumulated.toString());
    // Cost less accumulated depreciation, for example 1200 - 300 = 900. After a disposal it is
    // forced to zero, while the accumulated row above keeps its own figure, so the rows of a
    // disposed asset needn't add up. The tax value below follows the same rule.
    dataRow(t, QStringLiteral("Балансова стойност"), {}, (disposed ? Money{} : s.cost - s.accumulated).toString(),
            QStringLiteral("right bold"));
    dataRow(t, QStringLiteral("Данъчна стойност"),
            a.method == assetmethod::None
                ? QStringLiteral("не се амортизира")
                : QStringLiteral("данъчна амортизируема стойност %1").arg(s.taxCost.toString()),
            (disposed ? Money{} : s.taxCost - s.taxAccumulated).toString());
    // The else further down belongs to this outer test. A disposal with an empty kind therefore
    // prints neither a reason nor the monthly depreciation, and the depreciation row is left to
    // assets that are in use and not under construction.
    if (const std::optional<FixedAsset::Disposal> d = a.disposalOn(monthEnd)) {
        if (!d->kind.isEmpty())
            dataRow(t, QStringLiteral("Отписан поради"), AssetLife::disposalTitle(d->kind), d->book.toString());
    } else if (a.kind != assetkind::Construction) {
        dataRow(t, QStringLiteral("Амортизация за %1").arg(period.toString(QStringLiteral("MM.yyyy"))), {},
                due.toString());
    }
}

void historySection(Table &t, const QList<AssetEvent> &events)
{
    // Without events the heading is left out too, so the card has no empty section.
    if (events.isEmpty())
        return;
    t.rows << section(QStringLiteral("История"));
    for (const AssetEvent &e : events) {
        QString detail = e.note;
        const bool transfer = e.kind == assetevent::Transfer;
        // These two kinds keep their content in the from and to texts, and the note is only an
        // addition. A transfer from A to B with note N reads "A → B · N", and a suspension starts
        // with its to text. The other kinds show the note alone.
        if (transfer || e.kind == assetevent::Suspension) {
            detail = transfer ? e.fromText + QStringLiteral(" → ") + e.toText : e.toText;
            if (!e.note.isEmpty())
                detail += QStringLiteral(" · ") + e.note;
        }
        // A zero amount is printed as an empty cell, so events that don't touch the value stand
        // apart from those that do; a decrease gets the warning style.
        Row r = row({cell(QStringLiteral("%1 · %2").arg(date(e.date), AssetLife::eventTitle(e))),
                     cell(detail, QStringLiteral("muted")),
                     cell(e.amount.cents != 0 ? e.amount.toString() : QString(),
                          e.amount.cents < 0 ? QStringLiteral("right warn") : Right)});
        r.docId = e.documentId;
        t.rows << r;
    }
}

// Works on the stored asset, not on the copy recast to the month shown, because a form changes the
// asset as it is now. Commissioning is thus offered by the stored kind, even if the card shows an
// earlier month, and the entry of produced units only for the units method. The caller skips this
// section for an asset with a standing disposal.
void actionSection(Table &t, const FixedAsset &a)
{
    t.rows << section(QStringLiteral("Действия"));
    if (a.kind == assetkind::Construction)
        actionRow(t, a.id, QStringLiteral("Въвеждане в експлоатация"),
                  QStringLiteral("прехвърля стойността по сметката на готовия актив"), QStringLiteral("Въведи"),
                  QStringLiteral("assetcommission"));
    actionRow(t, a.id, QStringLiteral("Подобрение"), QStringLiteral("последващи разходи, които увеличават стойността"),
              QStringLiteral("Добави"), QStringLiteral("assetimprove"));
    actionRow(t, a.id, QStringLiteral("Преоценка или обезценка"),
              QStringLiteral("с мемориален ордер; данъчният план не се променя"), QStringLiteral("Оцени"),
              QStringLiteral("assetrevalue"));
    actionRow(t, a.id, QStringLiteral("Преместване"),
              QStringLiteral("в друг обект, на друго място или при друго отговорно лице"), QStringLiteral("Премести"),
              QStringLiteral("assetmove"));
    actionRow(t, a.id, QStringLiteral("Консервация"),
              QStringLiteral("месеци, в които активът не се използва и не се амортизира"), QStringLiteral("Спри"),
              QStringLiteral("assetsuspend"));
    if (a.method == assetmethod::Units)
        actionRow(t, a.id, QStringLiteral("Произведено за месеца"),
                  QStringLiteral("за амортизацията според производителността"), QStringLiteral("Въведи"),
                  QStringLiteral("assetunits"));
    actionRow(t, a.id, QStringLiteral("Отписване"), QStringLiteral("продажба, брак или липса, с контировките"),
              QStringLiteral("Отпиши"), QStringLiteral("assetdispose"));
}

} // namespace

// Finds the asset in the register of the month, recasts a copy of it to the stage it had at the
// end of that month, and hands the copy to the data and value sections. The stored asset still
// decides the disposal texts, the depreciation due and the actions.
Table assetCardView(const Context &ctx)
{
    const int year = ctx.period.year();
    const int month = ctx.period.month();
    // The first of the next month less one day gives the right last day in any month: for February
    // 2024 that is 1 March less a day, 29 February.
    const QDate monthEnd = QDate(year, month, 1).addMonths(1).addDays(-1);
    const AssetService assets{ctx.db, ctx.user};
    const qint64 id = wholeNumber(ctx.param);
    std::optional<AssetState> found;
    // The match is copied into found, so the references taken from it below don't depend on the
    // list the loop runs over.
    for (const AssetState &s : assets.register_(year, month)) {
        if (s.asset.id == id)
            found = s;
    }
    Table t;
    // An id that isn't in the register returns early with a title and a hint, without columns or
    // buttons. Everything below may rely on found having a value.
    if (!found) {
        t.title = QStringLiteral("Картон на актив");
        t.emptyText = QStringLiteral("Активът не съществува. Изберете го от регистъра.");
        return t;
    }
    const FixedAsset &a = found->asset;
    // Under construction at the end of the month: the card shows it so, on the account it was built on.
    const AssetService::Stage stage = AssetService::stageOn(a, monthEnd, assets.carriedOff());
    // Only the account and, if needed, the kind are changed, and only in this copy. Writing them
    // into found would also alter what a refers to, and with it the kind tested for the actions.
    FixedAsset then = a;
    then.accountCode = stage.account;
    if (stage.building)
        then.kind = assetkind::Construction;
    t.title = QStringLiteral("%1 %2").arg(a.inventoryNo, a.name);
    // A disposal undone since is named with its storno.
    const std::optional<FixedAsset::Disposal> undone = a.disposedOn.isValid() ? std::nullopt : a.disposalOn(monthEnd);
    // A standing disposal wins whatever month is shown, so the subtitle can name a disposal in May
    // while the card for March still gives the values of an asset in use. Only then comes a
    // disposal that was undone later, and last the plain month end.
    t.subtitle = AssetLife::kindTitle(then.kind).toLower()
                 + (a.disposedOn.isValid() ? QStringLiteral(" · отписан на %1").arg(date(a.disposedOn))
                    : undone ? QStringLiteral(" · към %1 отписан на %2 (отписването е сторнирано на %3)")
                                   .arg(date(monthEnd), date(undone->on), date(undone->reversedOn))
                             : QStringLiteral(" · към %1").arg(date(monthEnd)));
    t.buttons = {HeaderButton{QStringLiteral("Промени"), QStringLiteral("form:asset:%1").arg(a.id), false},
                 HeaderButton{QStringLiteral("Място и метод"), QStringLiteral("form:assetplace:%1").arg(a.id), false},
                 HeaderButton{QStringLiteral("Регистър"), QStringLiteral("go:fa.r"), false}};
    t.columns = {column(QStringLiteral("Показател"), 0), column(QStringLiteral("Съдържание"), 380),
                 column(QStringLiteral("Сума, EUR"), 150, 0, true), column(QString(), 130)};
    dataSection(t, then);
    AssetState state = *found;
    state.asset = then;
    // A disposed asset gets zero without asking the service. The question is put with the stored
    // asset a, while the state passed along carries the recast copy, whose kind decides whether
    // the row is printed at all.
    valueSection(t, state, disposedBy(a, monthEnd) ? Money{} : assets.dueInUse(a, year, month, false), ctx.period,
                 monthEnd);
    historySection(t, AssetLife{ctx.db, ctx.user}.events(a.id, {}, {}));
    // Tests the disposal that stands now, not the month shown: a disposed asset offers no actions
    // even on the card of an earlier month, and one whose disposal was undone offers them again.
    if (!a.disposedOn.isValid())
        actionSection(t, a);
    return t;
}

} // namespace tuvel::views
