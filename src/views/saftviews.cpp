/*
 * Shows whether the month's SAF-T file can be made and how the company's accounts map to the
 * agency's chart. Both pages read from SaftService on each build and link to each other through
 * "go:" buttons. The problems found for the month decide whether the file button is offered, and
 * the accounts page offers the verb that marks the mapping as reviewed. saftDomain registers the
 * pages in the "file" group under the administration's right.
 */
#include "views/saftviews.h"

#include "core/access.h"
#include "core/datetext.h"
#include "core/plural.h"
#include "services/declarations.h"
#include "services/saft.h"
#include "views/viewrows.h"

namespace tuvel::views {

namespace {

// A line of the contents section: the third cell keeps the state column empty, as only problems
// have a state.
Row dataRow(const QString &label, const QString &value)
{
    return row({cell(label), cell(value, QStringLiteral("bold")), cell(QString())});
}

} // namespace

Table saftView(const Context &ctx)
{
    const SaftService saft(ctx.db, ctx.user);
    const int year = ctx.period.year();
    const int month = ctx.period.month();
    const QList<SaftProblem> problems = saft.problems(year, month);
    // Only blocking problems hold the file back. The others are listed for a look but do not count
    // here.
    const auto blocking = std::count_if(problems.cbegin(), problems.cend(), [](const SaftProblem &p) { return p.blocking; });

    Table t;
    t.title = QStringLiteral("SAF-T за %1.%2").arg(month, 2, 10, QLatin1Char('0')).arg(year);
    t.subtitle = QStringLiteral("стандартен одитен файл · месечен · схема 1.0.3");
    t.buttons = {HeaderButton{QStringLiteral("Данни за файла"), QStringLiteral("form:saftset:0"), false},
                 HeaderButton{QStringLiteral("Сметки"), QStringLiteral("go:file.sfa"), false}};
    // The file button exists only while nothing blocks. With two blocking problems and three
    // others the chip says two, and there is no button.
    if (blocking == 0) {
        // The month goes into the action without padding, unlike the title: March 2024 is
        // "03.2024" above and "2024-3" here.
        t.buttons.append(HeaderButton{QStringLiteral("Файл за НАП"),
                                      QStringLiteral("ui:saftFile:%1-%2").arg(year).arg(month), true});
        t.chips = {Chip{QStringLiteral("Готов за създаване ✓"), false}};
    } else {
        t.chips = {Chip{countOf(blocking, QStringLiteral("пречка"), QStringLiteral("пречки")), true}};
    }
    t.columns = {column(QStringLiteral("Какво"), 0, 5), column(QStringLiteral("Стойност"), 0, 3),
                 column(QStringLiteral("Състояние"), 130), column(QString(), 100)};

    t.rows.append(section(QStringLiteral("Съдържание")));
    const SaftStats s = saft.stats(year, month);
    t.rows.append(dataRow(QStringLiteral("Счетоводни сметки"), QString::number(s.accounts)));
    t.rows.append(dataRow(QStringLiteral("Клиенти и доставчици със салдо или движение"),
                          QStringLiteral("%1 и %2").arg(s.customers).arg(s.suppliers)));
    t.rows.append(dataRow(QStringLiteral("Стоки и услуги"), QString::number(s.products)));
    t.rows.append(dataRow(QStringLiteral("Счетоводни записи"),
                          QStringLiteral("%1 · %2 · оборот %3 EUR")
                              .arg(countOf(s.documents, QStringLiteral("документ"), QStringLiteral("документа")),
                                   countOf(s.entryLines, QStringLiteral("ред"), QStringLiteral("реда")),
                                   s.totalDebit.toString())));
    t.rows.append(dataRow(QStringLiteral("Фактури за продажби и за покупки"),
                          QStringLiteral("%1 и %2").arg(s.salesInvoices).arg(s.purchaseInvoices)));
    t.rows.append(dataRow(QStringLiteral("Плащания"), QString::number(s.payments)));
    // The row appears only if a file was already made for this same month.
    if (const auto last = DeclarationService(ctx.db, ctx.user).lastFile(QStringLiteral("SAFTM"), year, month))
        t.rows.append(dataRow(QStringLiteral("Последен създаден файл"),
                              QStringLiteral("%1 · %2").arg(last->file_name,
                                                            dateTimeText(last->created_at))));

    // The section is shown for non-blocking problems too, so it can stand below a chip that says
    // the file is ready.
    if (!problems.isEmpty()) {
        t.rows.append(section(QStringLiteral("За оправяне")));
        for (const SaftProblem &p : problems) {
            Row r = row({cell(p.text, p.blocking ? QStringLiteral("bold") : QString()), cell(QString()),
                         p.blocking ? cell(QStringLiteral("Спира файла"), QStringLiteral("danger"))
                                    : cell(QStringLiteral("За преглед"), QStringLiteral("warn"))});
            // The problem brings its own action, and one without a link is only described.
            if (!p.link.isEmpty())
                setButton(r, QStringLiteral("Оправи"), p.link);
            t.rows.append(r);
        }
    }
    return t;
}

Table saftAccountsView(const Context &ctx)
{
    const SaftService saft(ctx.db, ctx.user);
    Table t;
    t.title = QStringLiteral("Сметки за SAF-T");
    t.subtitle = QStringLiteral("номенклатурата на НАП е отделен сметкоплан · двоен клик: избор на сметка");
    t.buttons = {HeaderButton{QStringLiteral("Към файла"), QStringLiteral("go:file.sf"), false}};
    // Either the chip or the button, never both. The button's key is the verb that reviewed()
    // answers at the end of the file.
    if (saft.accountsReviewed())
        t.chips = {Chip{QStringLiteral("Прегледано ✓"), false}};
    else
        t.buttons.append(HeaderButton{QStringLiteral("Прегледано е"), QStringLiteral("saft:reviewed"), true});
    t.columns = {column(QStringLiteral("Сметка"), 90), column(QStringLiteral("Наименование във фирмата"), 0, 2),
                 column(QStringLiteral("В номенклатурата"), 120), column(QStringLiteral("Наименование в номенклатурата"), 0, 3),
                 column(QStringLiteral("Състояние"), 150)};
    for (const SaftAccountRow &a : saft.accounts()) {
        // The missing code is tested first, so an account without a match is always marked as
        // such. Of the rest, a chosen code is told apart from one found by the account's own code.
        const Cell state = a.saftCode.isEmpty() ? cell(QStringLiteral("Няма съответствие"), QStringLiteral("danger"))
                           : a.chosen           ? cell(QStringLiteral("Избрана"), QStringLiteral("ok"))
                                                : cell(QStringLiteral("По кода"), QStringLiteral("muted"));
        // The row's key carries the company's account code, not the agency's: account 411 gives
        // "saftacc:411".
        t.rows.append(row({cell(a.code, QStringLiteral("mono bold")), cell(a.name),
                           cell(a.saftCode, QStringLiteral("mono green")), cell(a.saftName, QStringLiteral("muted")), state},
                          QStringLiteral("saftacc:%1").arg(a.code)));
    }
    return t;
}

namespace {

QString reviewed(const Context &c, const QString &, bool *ok)
{
    // The verb is matched whole and has no parameter, so the key goes unused. It only ever sets
    // the mark, it never clears it.
    return finish(SaftService(c.db, c.user).setAccountsReviewed(true),
                  QStringLiteral("Съответствието на сметките е отбелязано като прегледано."), ok);
}

const Verb Saft[] = {
    {"saft:reviewed", Verb::Whole, reviewed},
};

// The SAF-T pages of the "Файл" backstage, by the whole name after "file.".
Builder saftPage(const keys::ViewKey &key)
{
    // Names are compared whole, so "sf" does not also take "sfa". The empty builder at the end
    // matters: it lets the registry try other domains that share the "file" group.
    if (key.name == QLatin1String("sf"))
        return saftView;
    if (key.name == QLatin1String("sfa"))
        return saftAccountsView;
    return {};
}

QString saftRight(const keys::ViewKey &)
{
    // Stated here because the group has its own right function, which viewRight then uses in place
    // of the right of the module.
    return rights::AdminView;
}

QStringList saftNames()
{
    // Keep in step with saftPage, since viewKeys lists these names as views that can be opened.
    return {QStringLiteral("sf"), QStringLiteral("sfa")};
}

} // namespace

Domain saftDomain()
{
    return {"saft", {{"file", saftPage, saftRight, saftNames}}, Saft};
}

} // namespace tuvel::views
