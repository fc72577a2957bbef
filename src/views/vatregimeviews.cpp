// The views of the special VAT regimes: the partial tax credit of a year, the cash-accounting VAT, OSS and
// Intrastat.

#include "views/vatviews.h"

#include "core/taxsets.h"
#include "services/cashvat.h"
#include "services/intrastat.h"
#include "services/oss.h"
#include "services/partialcredit.h"
#include "views/viewrows.h"

namespace tuvel::views {

namespace {

const QString Right = QStringLiteral("right");

// A row of the coefficient section: the label, the value in the fourth cell.
Row valueRow(const QString &label, const QString &value, const QString &style)
{
    return row({cell(label), cell(QString()), cell(QString()), cell(value, style), cell(QString())});
}

// Writes the monthly part of the page, from its heading to the total of the year. The months
// supply the rows, the annual figures the VAT and the deducted amount of the total.
void monthRows(Table &t, int year, const QList<PartialCreditMonth> &months, const AnnualAdjustment &a)
{
    t.rows.append(section(QStringLiteral("Покупки с право на частичен данъчен кредит (вид сделка „ЧДК“)")));
    Money bases;
    for (const PartialCreditMonth &m : months) {
        // A month is left out only when both amounts are zero; one with a base but no VAT keeps
        // its row, so that the bases shown add up to the total.
        if (m.base.cents == 0 && m.vat.cents == 0)
            continue;
        bases += m.base;
        // The month is padded to two digits, so March 2025 reads "03.2025". The last cell is the
        // VAT that isn't deducted: with 200.00 of VAT and 150.00 deductible it shows 50.00.
        Row r = row({cell(QStringLiteral("%1.%2").arg(m.month, 2, 10, QLatin1Char('0')).arg(year), QStringLiteral("mono")),
                     cell(m.base.toString(), Right), cell(m.vat.toString(), Right),
                     cell(m.deductible.toString(), QStringLiteral("right bold")),
                     cell((m.vat - m.deductible).toString(), QStringLiteral("right muted"))});
        r.link = QStringLiteral("vat.p");
        t.rows.append(r);
    }
    // Only the base is summed from the rows above. The VAT and the deducted amount are those of
    // the annual adjustment, so this row agrees with the same figures used further down the page.
    Row total = row({cell(QStringLiteral("За годината")), cell(bases.toString(), Right), cell(a.vat.toString(), Right),
                     cell(a.deducted.toString(), Right), cell((a.vat - a.deducted).toString(), Right)});
    total.kind = QStringLiteral("total");
    t.rows.append(total);
}

} // namespace

// Two coefficients meet here and must not be mixed up: the one entered for the year, which may be
// missing, and the one computed from the turnovers of the same year. The subtitle shows the first,
// the section below the months the second.
Table partialCreditView(const Context &ctx)
{
    const int year = ctx.period.year();
    const PartialCreditService pc{ctx.db, ctx.user};
    const std::optional<Decimal> coefficient = pc.coefficient(year);
    const PartialCreditBasis basis = pc.basis(year);
    const AnnualAdjustment a = pc.annual(year);

    Table t;
    t.title = QStringLiteral("Частичен данъчен кредит");
    t.subtitle = coefficient ? QStringLiteral("%1 г. · коефициент %2").arg(year).arg(coefficient->toString())
                             : QStringLiteral("%1 г. · няма въведен коефициент").arg(year);
    // The flag of the first button is set while the year has no coefficient, which points the user
    // to the step that comes first.
    t.buttons = {HeaderButton{QStringLiteral("Коефициент за годината"), QStringLiteral("form:vatcoef:%1").arg(year),
                              !coefficient},
                 HeaderButton{QStringLiteral("Годишна корекция"), QStringLiteral("form:vatannual:%1").arg(year), false}};
    t.columns = {column(QStringLiteral("Месец"), 0, 1), column(QStringLiteral("Данъчна основа (к. 12)"), 190, 0, true),
                 column(QStringLiteral("ДДС (к. 13)"), 150, 0, true), column(QStringLiteral("Данъчен кредит"), 160, 0, true),
                 column(QStringLiteral("В стойността"), 150, 0, true)};
    monthRows(t, year, pc.months(year), a);
    t.rows.append(section(QStringLiteral("Коефициент по оборотите за %1 г. (ЗДДС, чл. 73, ал. 2)").arg(year)));
    t.rows.append(valueRow(QStringLiteral("Оборот от доставки с право на данъчен кредит (по дневниците за продажби)"),
                           basis.creditable.toString(), Right));
    t.rows.append(valueRow(QStringLiteral("Оборот от всички доставки, с освободените (к. 24)"), basis.total.toString(), Right));
    t.rows.append(valueRow(QStringLiteral("Коефициент, закръглен нагоре до втория знак"), basis.coefficient.toString(),
                           QStringLiteral("right bold")));
    // Once an adjustment document exists, its state and a way to open it take the place of the
    // estimate, so the page doesn't show a computed amount beside the recorded one.
    if (a.documentId > 0) {
        Row r = row({cell(QStringLiteral("Годишна корекция за %1 г.").arg(year), QStringLiteral("bold")), cell(QString()),
                     cell(QString()),
                     a.posted ? cell(QStringLiteral("осчетоводена"), QStringLiteral("right ok"))
                              : cell(QStringLiteral("чернова"), QStringLiteral("right warn")),
                     cell(QString())});
        r.docId = a.documentId;
        t.rows.append(r);
    } else if (a.vat.cents != 0 && coefficient) {
        // An estimate made with the computed coefficient of the row above, not with the entered
        // one. It appears only if the year has such VAT and a coefficient has been entered.
        t.rows.append(valueRow(QStringLiteral("Годишна корекция при този коефициент (кл. 43 за декември)"),
                               a.adjustmentFor(basis.coefficient).toString(), QStringLiteral("right warn")));
    }
    return t;
}

// The invoices whose VAT waits for payment, sales and purchases in one table. The button counts
// the protocols due in the working month, while the rows aren't asked for by period, so the two
// numbers needn't agree.
Table cashVatView(const Context &ctx)
{
    const CashVatService cash{ctx.db, ctx.user};
    const CashVatRegime regime = cash.regime();
    const int pending = cash.pending(ctx.period.year(), ctx.period.month());

    Table t;
    t.title = QStringLiteral("Касова отчетност на ДДС");
    // An invalid start date stands for a company outside the regime. It may still receive invoices
    // from suppliers who apply it, hence the table is built in both cases. The end date is
    // optional.
    t.subtitle = !regime.from.isValid()
        ? QStringLiteral("фирмата не прилага режима; тук са получените фактури с „касова отчетност“")
        : QStringLiteral("режимът се прилага от %1%2")
              .arg(date(regime.from), regime.until.isValid() ? QStringLiteral(" до ") + date(regime.until) : QString());
    t.emptyText = QStringLiteral("Няма фактури с касова отчетност, чийто данък чака плащане.");
    // The second button carries the count and the flag only when something is due; at zero it
    // stays in place with the plain label.
    t.buttons = {HeaderButton{QStringLiteral("Режим"), QStringLiteral("form:vatcash"), false},
                 HeaderButton{pending > 0 ? QStringLiteral("Издай протоколите (%1)").arg(pending)
                                          : QStringLiteral("Издай протоколите"),
                              QStringLiteral("cashvat:protocols"), pending > 0}};
    t.columns = {column(QStringLiteral("Фактура"), 130), column(QStringLiteral("Дата"), 92),
                 column(QStringLiteral("Контрагент"), 0), column(QStringLiteral("Вид"), 90),
                 column(QStringLiteral("Данъчна основа"), 130, 0, true), column(QStringLiteral("ДДС"), 100, 0, true),
                 column(QStringLiteral("Платено"), 110, 0, true), column(QStringLiteral("С протокол"), 110, 0, true),
                 column(QStringLiteral("Чака, EUR"), 110, 0, true)};
    Money waiting;
    // Used for the paid and the issued amounts, where an empty cell is easier to read than a
    // column of zeros. The base, the VAT and the waiting amount are printed even when they are
    // zero.
    const auto blankIfZero = [](Money m) { return m.cents == 0 ? QString() : m.toString(); };
    for (const CashVatItem &item : cash.items(true)) {
        Row r = row({cell(item.label, QStringLiteral("mono bold")), cell(date(item.date), QStringLiteral("mono")),
                     cell(item.partner),
                     cell(item.sale ? QStringLiteral("продажба") : QStringLiteral("покупка"), QStringLiteral("muted")),
                     cell(item.base.toString(), Right), cell(item.vat.toString(), Right), cell(blankIfZero(item.paid), Right),
                     cell(blankIfZero(item.issued), Right),
                     cell((item.vat - item.issued - item.writtenOff).toString(), QStringLiteral("right bold"))});
        r.docId = item.id;
        t.rows.append(r);
        // The same difference as in the last cell of the row, and the two must stay alike or the
        // total won't match the column. With VAT of 200.00, of which 80.00 is issued and 20.00
        // written off, 100.00 still waits.
        const Money waits = item.vat - item.issued - item.writtenOff;
        // Sales add tax to be paid, purchases take off credit to be claimed: 100.00 waiting on a
        // sale and 30.00 on a purchase give 70.00. A negative total means that more credit than
        // tax is waiting.
        waiting += item.sale ? waits : -waits;
    }
    // Without invoices no total is added, so the table stays without rows, which is the case its
    // empty text is written for.
    if (!t.rows.isEmpty()) {
        Row total;
        total.kind = QStringLiteral("total");
        total.cells.append(cell(QStringLiteral("Данък за внасяне минус кредит, които чакат")));
        // Seven blanks between the label and the amount bring the sum under the ninth and last
        // column. Adding a column means changing this count.
        for (int i = 0; i < 7; ++i)
            total.cells.append(cell(QString()));
        total.cells.append(cell(waiting.toString(), Right));
        t.rows.append(total);
    }
    return t;
}

// Three blocks in one table: the sales of the quarter, the corrections of earlier quarters with
// the common total, and the rates the company has entered. The rates stand after the total and
// have no part in it.
Table ossView(const Context &ctx)
{
    const int year = ctx.period.year();
    // Integer division groups the months by three: May gives (5 - 1) / 3 + 1 = 2 and December (12
    // - 1) / 3 + 1 = 4.
    const int quarter = (ctx.period.month() - 1) / 3 + 1;
    const OssService oss{ctx.db, ctx.user};
    Table t;
    t.title = QStringLiteral("Режим OSS");
    t.subtitle = QStringLiteral("%1 тримесечие на %2 г. · по държави членки по потребление и ставки").arg(quarter).arg(year);
    t.buttons = {HeaderButton{QStringLiteral("Нова ставка"), QStringLiteral("form:ossrate:new"), false},
                 HeaderButton{QStringLiteral("Продажба по OSS"), QStringLiteral("form:oss:new"), true}};
    t.columns = {column(QStringLiteral("Държава"), 100), column(QStringLiteral("Доставки"), 0),
                 column(QStringLiteral("Ставка, %"), 110, 0, true), column(QStringLiteral("Документи"), 100, 0, true),
                 column(QStringLiteral("Данъчна основа"), 150, 0, true), column(QStringLiteral("ДДС, EUR"), 130, 0, true),
                 column(QString(), 90)};
    // Puts the title in the second cell because the first column here is a narrow one for the
    // country code.
    const auto sectionOf = [](const QString &title) {
        Row r;
        r.kind = QStringLiteral("section");
        r.cells = {cell(QString()), cell(title, QStringLiteral("bold"))};
        return r;
    };
    t.rows.append(sectionOf(QStringLiteral("Справка-декларация за тримесечието (ЗДДС, чл. 159)")));
    // Both lists are read before any row is drawn, since the total needs to know whether the two
    // are empty.
    const QList<OssLine> lines = oss.quarter(year, quarter);
    const QList<OssCorrection> corrections = oss.corrections(year, quarter);
    Money bases;
    Money taxes;
    // Adds the row and its amounts in one step, so whatever is shown through it is also in the
    // total. Corrections take the same path: one of -50.00 brings VAT of 300.00 down to 250.00.
    const auto lineRow = [&](const OssLine &l, const QString &supplies) {
        t.rows.append(row({cell(l.country, QStringLiteral("mono bold")), cell(supplies),
                           cell(l.rate.toString(), QStringLiteral("right mono")),
                           cell(QString::number(l.documents), QStringLiteral("right muted")), cell(l.base.toString(), Right),
                           cell(l.vat.toString(), QStringLiteral("right bold")), cell(QString())}));
        bases += l.base;
        taxes += l.vat;
    };
    for (const OssLine &l : lines)
        lineRow(l, osskind::title(l.kind).toLower());
    // A reversal or a note of an earlier quarter's sale corrects that quarter's return, by member state and period.
    if (!corrections.isEmpty())
        t.rows.append(sectionOf(QStringLiteral("Корекции на справки-декларации за предходни тримесечия")));
    // The quarter and year named in the row are those of the return being corrected, not of the
    // quarter on display.
    for (const OssCorrection &c : corrections)
        lineRow(c.line, QStringLiteral("%1 · за %2 тримесечие на %3 г.")
                            .arg(osskind::title(c.line.kind).toLower(), QString::number(c.quarter),
                                 QString::number(c.year)));
    // Present even when there is nothing to declare; the label then says so and both sums are
    // zero.
    Row total = row({cell(QString()),
                     cell(lines.isEmpty() && corrections.isEmpty()
                              ? QStringLiteral("Няма продажби по режима за тримесечието")
                              : QStringLiteral("Общо дължим данък")),
                     cell(QString()), cell(QString()), cell(bases.toString(), Right), cell(taxes.toString(), Right),
                     cell(QString())});
    total.kind = QStringLiteral("total");
    t.rows.append(total);
    t.rows.append(sectionOf(QStringLiteral("Ставки на държавите членки (въвеждат се от фирмата)")));
    for (const OssRate &r : oss.rates(QString())) {
        // Six cells for seven columns, with the button in the last. The cells under the documents,
        // the base and the VAT stay blank, as a rate has no amounts of its own.
        Row rateRow = row({cell(r.country, QStringLiteral("mono bold")), cell(r.name, QStringLiteral("muted")),
                           cell(r.rate.toString(), QStringLiteral("right mono")), cell(QString()), cell(QString()),
                           cell(QString())});
        // The country and the rate together name the entry to delete. The rate goes in as its
        // whole number of micros, so the key doesn't depend on how a decimal is written out.
        setButton(rateRow, QStringLiteral("Изтрий"), QStringLiteral("ossrate:delete:%1:%2").arg(r.country, QString::number(r.rate.micros)));
        t.rows.append(rateRow);
    }
    return t;
}

// The parameter "in" selects arrivals; anything else, including none, shows dispatches. The one
// flag then steers the texts, the figures and the threshold form, so both directions share the
// same columns.
Table intrastatView(const Context &ctx)
{
    const bool arrivals = ctx.param == QLatin1String("in");
    const int year = ctx.period.year();
    const int month = ctx.period.month();
    const IntrastatService intrastat{ctx.db};
    Table t;
    t.title = arrivals ? QStringLiteral("Интрастат · пристигания") : QStringLiteral("Интрастат · изпращания");
    t.subtitle = QStringLiteral("%1 · от началото на годината %2 EUR")
                     .arg(ctx.period.toString(QStringLiteral("MM.yyyy")), intrastat.yearToDate(year, month, arrivals).toString());
    t.emptyText = arrivals ? QStringLiteral("През месеца няма придобити стоки от каталога от други държави членки.")
                           : QStringLiteral("През месеца няма изпратени стоки от каталога към други държави членки.");
    // The first button switches to the other direction: from arrivals to "vat.is" without a
    // parameter, from dispatches to "vat.is:in". The second opens the threshold that belongs to
    // the direction on display.
    t.buttons = {arrivals ? HeaderButton{QStringLiteral("Изпращания"), QStringLiteral("go:vat.is"), false}
                          : HeaderButton{QStringLiteral("Пристигания"), QStringLiteral("go:vat.is:in"), false},
                 HeaderButton{QStringLiteral("Праг за годината"),
                              arrivals ? QStringLiteral("form:legal:intrastat.arrivals_threshold")
                                       : QStringLiteral("form:legal:intrastat.dispatches_threshold"),
                              false}};
    t.columns = {column(QStringLiteral("Код по КН"), 110), column(QStringLiteral("Стока"), 0),
                 column(QStringLiteral("Държава"), 80), column(QStringLiteral("Произход"), 80),
                 column(QStringLiteral("Количество"), 110, 0, true), column(QStringLiteral("Нетно тегло, кг"), 130, 0, true),
                 column(QStringLiteral("Стойност, EUR"), 130, 0, true), column(QStringLiteral("Данни"), 130)};
    Money total;
    for (const IntrastatLine &l : intrastat.month(year, month, arrivals)) {
        // A missing commodity code is marked in its own cell. The last cell follows the service's
        // flag, whose warning text covers a missing weight too, so a line with a code can still be
        // incomplete.
        t.rows.append(row({l.cnCode.isEmpty() ? cell(QStringLiteral("липсва"), QStringLiteral("danger"))
                                              : cell(l.cnCode, QStringLiteral("mono bold")),
                           cell(l.name), cell(l.country, QStringLiteral("mono")), cell(l.origin, QStringLiteral("mono muted")),
                           cell(l.quantity.toString() + QLatin1Char(' ') + l.unit, Right), cell(l.netMass.toString(), Right),
                           cell(l.value.toString(), QStringLiteral("right bold")),
                           l.complete ? cell(QStringLiteral("пълни"), QStringLiteral("ok"))
                                      : cell(QStringLiteral("код или тегло липсва"), QStringLiteral("warn"))}));
        // Incomplete lines count as well, so the total is the value of the whole month and not
        // only of what is ready to declare.
        total += l.value;
    }
    if (!t.rows.isEmpty()) {
        Row sum;
        sum.kind = QStringLiteral("total");
        sum.cells.append(cell(QStringLiteral("Общо")));
        // The label, five blanks, the sum and one more blank make up the eight columns, with the
        // sum under the value.
        for (int i = 0; i < 5; ++i)
            sum.cells.append(cell(QString()));
        sum.cells.append(cell(total.toString(), Right));
        sum.cells.append(cell(QString()));
        t.rows.append(sum);
    }
    return t;
}

} // namespace tuvel::views
