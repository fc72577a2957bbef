// The notes to the statements, the financial ratios and the mapping of accounts to statement lines.

#include "views/statementviews.h"

#include "core/database.h"
#include "core/ledgersets.h"
#include "core/plural.h"
#include "core/referencerepository.h"
#include "services/company.h"
#include "services/policy.h"
#include "services/reports.h"
#include "services/statementforms.h"
#include "views/reportviews.h"
#include "views/viewrows.h"

#include <QHash>

namespace tuvel::views {

namespace {

// The third cell stays empty because a fact has no amount, yet the table of the notes has three
// columns.
Row factRow(const QString &caption, const QString &content)
{
    return row({cell(caption), cell(content, QStringLiteral("bold")), cell(QString())});
}

// The lines of a statement that accounts fed, each followed by those accounts with their parts of the line, which
// add up to it: an account shared by several lines shows on each the part that line took.
void addBreakdown(Table &t, const QString &title, const FormStatement &st, const QHash<QString, Amounts> &amounts,
                  const QHash<QString, QString> &names, bool balances)
{
    // The heading goes in before the lines are looked at, so it stands even when none of them
    // qualifies.
    t.rows.append(section(title));
    for (const FormLine &l : st.lines) {
        // Headers, totals, lines without accounts and lines of zero are passed over. A line whose
        // accounts cancel out, say 100 and -100, is therefore missing together with those
        // accounts.
        if (l.kind != QLatin1String("line") || l.accounts.isEmpty() || l.current.cents == 0)
            continue;
        t.rows.append(row({cell(label(l.label, st.range), QStringLiteral("bold")),
                           cell(QStringLiteral("ред ") + l.code, QStringLiteral("mono muted")),
                           cell(l.current.toString(), QStringLiteral("right bold"))}));
        for (const auto &[code, part] : l.parts) {
            if (part.cents == 0)
                continue;
            // The amounts belong to the whole account, the part only to this line. An account
            // split over two lines shows the same balance or turnover twice, with a different part
            // each time.
            const Amounts a = amounts.value(code);
            QString figure;
            if (balances) {
                // A closing balance of zero or more is a debit, a negative one a credit shown
                // without its sign: -500 reads "Кт 500". A part of 500 or of -500 counts as the
                // whole balance, since a line may carry it with the other sign; a part of 200 is
                // marked "от салдо".
                const Money b = a.closing();
                const QString side = b.cents >= 0 ? QStringLiteral("Дт ") + b.toString()
                                                  : QStringLiteral("Кт ") + (-b).toString();
                // A part of the balance on this line, the rest on another.
                figure = (part == b || part == -b ? QStringLiteral("салдо ") : QStringLiteral("от салдо ")) + side;
            } else {
                // Income and expense accounts are explained by both their turnovers, not by a
                // balance.
                figure = QStringLiteral("обороти Дт %1 · Кт %2").arg(a.debit.toString(), a.credit.toString());
            }
            Row r = row({cell(QString(6, QChar(0x00A0)) + code + QLatin1Char(' ') + names.value(code),
                              QStringLiteral("muted")),
                         cell(figure, QStringLiteral("muted")), cell(part.toString(), QStringLiteral("right muted"))});
            // Opens the ledger page of the account, so a reader can go from the figure to what
            // lies behind it.
            r.link = QStringLiteral("rep.gl:") + code;
            t.rows.append(r);
        }
    }
}

// Lists the yearly rates in the order of the service's categories, not in that of the stored
// rates. A category without a rate, or with a rate of zero, is left out; with none remaining the
// text is the method alone.
QString depreciationText(const AccountingPolicy &policy)
{
    QStringList rates;
    for (const QString &category : PolicyService::categories()) {
        const Decimal rate = policy.depreciationRates.value(category);
        if (rate.micros != 0)
            rates << QStringLiteral("%1: %2 %").arg(category, rate.toString());
    }
    return rates.isEmpty() ? QStringLiteral("линеен") : QStringLiteral("линеен · ") + rates.join(QStringLiteral(", "));
}

// A ratio's value: a dash when it has none, whole days, or hundredths with the unit.
QString ratioText(const std::optional<Decimal> &value, const QString &unit)
{
    // A missing value is not zero: it gets a dash, so that it cannot be read as a result.
    if (!value)
        return Dash;
    // The value is kept in millionths, so 45000000 micros are 45 days. The unit is compared with
    // this exact word, and another spelling would fall through to the two decimals below.
    if (unit == QStringLiteral("дни"))
        return countOf(roundedDivide(value->micros, 1000000), QStringLiteral("ден"), QStringLiteral("дни"));
    // Dividing by 10000 turns millionths into hundredths, which Money takes as its cents: 1250000
    // micros become 125, that is 1.25. Money serves here only to write two decimals; the value is
    // no sum of money.
    const QString text = Money{roundedDivide(value->micros, 10000)}.toString();
    return unit.isEmpty() ? text : text + QLatin1Char(' ') + unit;
}

} // namespace

// Writes the notes in four numbered sections: the company, its accounting policy, then the balance
// sheet and the income statement broken down by account. The first two come from stored settings,
// the last two are worked out for the chosen range.
Table notesView(const Context &ctx)
{
    const ReportRange range = reportRange(ctx);
    const CompanyInfo company = CompanyService(ctx.db).info();
    const AccountingPolicy policy = PolicyService(ctx.db, ctx.user).policy();
    Table t;
    t.title = QStringLiteral("Приложение към финансовия отчет");
    t.subtitle = range.label();
    t.buttons = {HeaderButton{QStringLiteral("Нетекущи активи"), QStringLiteral("go:fs.nca"), false},
                 HeaderButton{QStringLiteral("Счетоводна политика"), QStringLiteral("go:file.pol"), false}};
    t.columns = {column(QStringLiteral("Показател"), 0), column(QStringLiteral("Съдържание"), 420),
                 column(QStringLiteral("Сума, EUR"), 150, 0, true)};

    t.rows.append(section(QStringLiteral("1. Данни за предприятието")));
    t.rows.append(factRow(QStringLiteral("Наименование"), company.name));
    t.rows.append(factRow(QStringLiteral("ЕИК"), company.eik));
    t.rows.append(factRow(QStringLiteral("Седалище и адрес на управление"), company.address));
    t.rows.append(factRow(QStringLiteral("Представлява се от"), company.representative));
    t.rows.append(factRow(QStringLiteral("Счетоводна база"), accountingbasis::title(company.accountingBasis)));
    t.rows.append(factRow(QStringLiteral("Отчетен период и валута"),
                          range.label() + QStringLiteral(" · ") + company.currency));

    t.rows.append(section(QStringLiteral("2. Счетоводна политика")));
    // A threshold of zero is read as no threshold and shown in words.
    t.rows.append(factRow(QStringLiteral("Праг за признаване на дълготраен актив"),
                          policy.assetThreshold.cents != 0 ? policy.assetThreshold.toString() + QStringLiteral(" EUR")
                                                           : QStringLiteral("няма")));
    t.rows.append(factRow(QStringLiteral("Оценка на материалните запаси при изписване"),
                          PolicyService::stockMethodTitle(policy.stockMethod)));
    t.rows.append(factRow(QStringLiteral("Метод на амортизация и годишни норми по категории"), depreciationText(policy)));
    t.rows.append(factRow(QStringLiteral("Поправка на грешки в записванията"),
                          policy.stornoReverse ? QStringLiteral("обратна статия") : QStringLiteral("червено сторно")));

    const StatementForms forms{ctx.db, ctx.user, false};
    const QHash<QString, QString> names = ReferenceRepository(ctx.db).accountNames();
    // The account amounts are asked for with bs.range, the range the statement itself reports, and
    // not with the requested one. Otherwise the balances beside a line could cover a different
    // period than the line. The income statement below does the same with pl.range.
    const FormStatement bs = forms.balanceSheet(range);
    const Reports reports{ctx.db, false};
    addBreakdown(t, QStringLiteral("3. Разшифровка на статиите на баланса"), bs, reports.accountAmounts(bs.range), names,
                 true);
    // The close and its storno are no turnover of the income and expense accounts.
    const FormStatement pl = forms.incomeStatement(range);
    addBreakdown(t, QStringLiteral("4. Разшифровка на приходите и разходите"), pl,
                 reports.amountsWithoutClosing(pl.range), names, false);
    // One year is enough here, as the breakdowns show current amounts only; the views with a
    // previous column pass two.
    warnOpenings(t, ctx.db, range.from.year());
    return t;
}

// Lists the ratios of the service with their formulas and the values for the current and the
// previous period.
Table ratiosView(const Context &ctx)
{
    const ReportRange range = reportRange(ctx);
    Table t;
    t.title = QStringLiteral("Финансови коефициенти");
    t.subtitle = range.label() + QStringLiteral(" · от редовете на баланса и на отчета за приходите и разходите");
    t.buttons = {HeaderButton{QStringLiteral("Баланс"), QStringLiteral("go:fs.b"), false},
                 HeaderButton{QStringLiteral("Приходи и разходи"), QStringLiteral("go:fs.pl"), false}};
    t.columns = {column(QStringLiteral("Показател"), 330), column(QStringLiteral("Как се смята"), 0),
                 column(QStringLiteral("Текущ период"), 130, 0, true),
                 column(QStringLiteral("Предходен"), 130, 0, true)};
    // A heading is added whenever the group differs from that of the row before, so the ratios
    // have to arrive sorted by group. A, A, B give two headings, while A, B, A would give three. A
    // first ratio with an empty group gets none.
    QString group;
    for (const Ratio &r : StatementForms{ctx.db, ctx.user, false}.ratios(range)) {
        if (r.group != group)
            t.rows.append(section(r.group));
        group = r.group;
        // NotAmount is added to the style of both values, because ratios and days share the
        // right-aligned look of the money columns without being money.
        t.rows.append(row({cell(r.title, QStringLiteral("bold")), cell(r.formula, QStringLiteral("muted")),
                           cell(ratioText(r.value, r.unit), QStringLiteral("right bold ") + NotAmount),
                           cell(ratioText(r.previous, r.unit), QStringLiteral("right muted ") + NotAmount)}));
    }
    // The list of ratios brings no previous range along, so the previous year is worked out from
    // the current one.
    warnOpenings(t, ctx.db, range.from.year(), range.from.year() - 1);
    return t;
}

// Shows which accounts feed which lines of one form, with buttons to add a link, to reset the
// links and to move on to the next form.
Table formMapView(const Context &ctx)
{
    const QList<QString> forms = StatementForms::forms();
    // An empty or unknown parameter falls back to the balance sheet, so the keys built from form
    // below always carry a form the view accepts.
    const QString form = forms.contains(ctx.param) ? ctx.param : stmtform::BalanceSheet;
    // Steps through the forms in a circle: with four forms, index 3 leads to 4 % 4 = 0, the first
    // one.
    const QString next = forms.at((forms.indexOf(form) + 1) % forms.size());
    const StatementForms service{ctx.db, ctx.user, false};
    Table t;
    t.title = QStringLiteral("Връзка между сметките и редовете");
    t.subtitle = StatementForms::formName(form);
    t.buttons = {HeaderButton{QStringLiteral("Нова връзка"), QStringLiteral("form:fmap:") + form, true},
                 HeaderButton{QStringLiteral("Вградената връзка"), QStringLiteral("form:fmapreset:") + form, false},
                 HeaderButton{QStringLiteral("Друг отчет"), QStringLiteral("go:fs.map:") + next, false}};
    t.columns = {column(QStringLiteral("Сметки"), 90),
                 column(QStringLiteral("Наименование"), 300),
                 column(QStringLiteral("Участва с"), 290),
                 column(form == stmtform::Equity ? QStringLiteral("Колона") : QStringLiteral("Ред"), 70),
                 column(QStringLiteral("Наименование на реда"), 0),
                 column(QString(), 90)};
    const QHash<QString, QString> names = ReferenceRepository(ctx.db).accountNames();
    for (const FormMapRow &m : service.map(form)) {
        const bool cash = m.measure == stmtmeasure::Cash;
        // There are three cases. An empty prefix stands for the accounts no other link took, a
        // prefix that is itself an account shows that account's name, and another prefix is
        // described as the accounts that start with it.
        Cell accounts = m.prefix.isEmpty() ? cell(QStringLiteral("всички останали сметки"), QStringLiteral("muted"))
                        : names.contains(m.prefix)
                            ? cell(names.value(m.prefix))
                            : cell(QStringLiteral("сметките, които започват с %1").arg(m.prefix), QStringLiteral("muted"));
        // A cash link feeds the balances at the start and at the end instead of a single line, so
        // its line code is left blank and a fixed text replaces the label.
        Row r = row({cell(m.prefix.isEmpty() ? Dash : m.prefix, QStringLiteral("mono bold")), accounts,
                     cell(StatementForms::measureName(m.measure), QStringLiteral("muted")),
                     cell(cash ? QString() : m.lineCode, QStringLiteral("mono")),
                     cell(cash ? QStringLiteral("парични средства в началото и в края") : m.lineLabel)});
        setButton(r, QStringLiteral("Махни"), QStringLiteral("fmap:remove:%1").arg(m.id));
        t.rows.append(r);
    }
    // The whole statement is worked out just to learn which accounts no link covers. The other
    // forms get no such warning here; for the cash flow, directCashFlow names the unmapped
    // accounts in a chip.
    if (form == stmtform::BalanceSheet)
        warnUnmapped(t, service.balanceSheet(reportRange(ctx)).unmapped);
    else if (form == stmtform::IncomeStatement)
        warnUnmapped(t, service.incomeStatement(reportRange(ctx)).unmapped);
    return t;
}

} // namespace tuvel::views
