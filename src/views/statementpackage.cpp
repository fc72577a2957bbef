// The annual package for the Commercial Register, the statistical report and the files of a year's statements.

#include "views/statementviews.h"

#include "core/database.h"
#include "core/ledgersets.h"
#include "core/periods.h"
#include "services/closing.h"
#include "services/company.h"
#include "services/statementfiles.h"
#include "views/export.h"
#include "views/registry.h"
#include "views/viewrows.h"

#include <QDir>

namespace tuvel::views {

namespace {

// Asked without a user name, as are the two helpers that follow: they only look things up, and a
// service is made anew for each question.
bool hasBooks(const Database &db, int year)
{
    return ClosingService{db, QString()}.hasBooks(year);
}

// A posted year-closing document dated in the year that no document reverses.
bool yearClosed(const Database &db, int year)
{
    return PeriodService(db, QString()).yearClosed(year);
}

// The years closed by a posted year-closing document that no document reverses, the latest first.
QList<int> closedYears(const Database &db)
{
    return ClosingService{db, QString()}.closedYears();
}

// The year of the parameter when it is one after 2000; else the period's year from October, the year before it
// until September, unless that year has no books: then the latest closed year up to the period's.
int yearOf(const Context &ctx)
{
    // A parameter that is not a whole decimal number leaves ok false, and the year is then worked
    // out from the period. The comparison is strict, so 2000 itself is refused and 2001 is the
    // first year taken.
    bool ok = false;
    const int year = ctx.param.toInt(&ok, 10);
    // A year named in the parameter is taken as it stands, even without books. The views check for
    // books themselves and show a chip instead of the save button.
    if (ok && year > 2000)
        return year;
    // For a period in March 2025 this gives 2024, and for one in October 2025 it gives 2025.
    const int usual = ctx.period.month() >= 10 ? ctx.period.year() : ctx.period.year() - 1;
    if (hasBooks(ctx.db, usual))
        return usual;
    // The list runs from the latest year down, so the first one not after the period's year is the
    // nearest. With closed years 2026, 2023 and 2022 and a period in March 2025, 2026 is passed
    // over and 2023 returned. Another order of the list would give a wrong year here.
    for (const int closed : closedYears(ctx.db)) {
        if (closed <= ctx.period.year())
            return closed;
    }
    // Reached when no closed year fits, so the result can still be a year without books.
    return usual;
}

// Buttons to the package of every other closed year.
void closedYearButtons(Table &t, const Database &db, int shown, const QString &view)
{
    // The year shown gets no button to itself. For the view fs.gfo and the closed year 2023 the
    // key becomes "go:fs.gfo:2023", whose last part is the parameter that yearOf reads. The
    // buttons are appended, so the caller has to set its own first.
    for (const int closed : closedYears(db)) {
        if (closed != shown)
            t.buttons.append(HeaderButton{QStringLiteral("%1 г.").arg(closed),
                                          QStringLiteral("go:%1:%2").arg(view).arg(closed), false});
    }
}

void addItemRow(Table &t, const PackageItem &item, const QString &format)
{
    // An item's view key decides everything in its row: with one, the row names the file format
    // and has a button to the view; without one, it says that the program does not make the
    // document.
    const bool made = !item.viewKey.isEmpty();
    Row r = row({cell(item.title, QStringLiteral("bold")), cell(item.note, QStringLiteral("muted")),
                 made ? cell(format, QStringLiteral("ok")) : cell(QStringLiteral("Не"), QStringLiteral("muted"))});
    if (made)
        setButton(r, QStringLiteral("Отвори"), QStringLiteral("go:") + item.viewKey);
    t.rows.append(r);
}

// Rows from addItemRow fill three cells and may have a button; the fourth column has no title. The
// two titles passed in are all that differs between the package and the statistical report.
QList<Column> itemColumns(const QString &first, const QString &second)
{
    return {column(first, 0, 3), column(second, 0, 3), column(QStringLiteral("От програмата"), 150),
            column(QString(), 100)};
}

} // namespace

// The order counts twice: it is the order of the rows on the page and of the numbers in the file
// names. Items with a view key must come before those without, because annualPackageView puts one
// heading before the first item without a key and everything after it stands under that heading.
// An empty key also keeps an item out of the export.
QList<PackageItem> annualPackageItems()
{
    return {
        {stmtform::title(stmtform::BalanceSheet), QStringLiteral("fs.b"),
         QStringLiteral("към 31 декември, с колона за предходната година")},
        {stmtform::title(stmtform::IncomeStatement), QStringLiteral("fs.pl"), QStringLiteral("за годината")},
        {stmtform::title(stmtform::CashFlow), QStringLiteral("fs.cf"), QStringLiteral("по прекия метод")},
        {stmtform::title(stmtform::Equity), QStringLiteral("fs.eq"), QString()},
        {QStringLiteral("Приложение към финансовия отчет"), QStringLiteral("fs.nt"),
         QStringLiteral("счетоводна политика и пояснения от програмата; допълва се от съставителя")},
        {QStringLiteral("Годишен доклад за дейността"), QString(), QStringLiteral("съставя се от ръководството")},
        {QStringLiteral("Одиторски доклад"), QString(),
         QStringLiteral("когато отчетът подлежи на независим финансов одит")},
        {QStringLiteral("Решение за приемане на отчета и за разпределяне на резултата"), QString(),
         QStringLiteral("протокол на общото събрание или на едноличния собственик")},
        {QStringLiteral("Заявление образец Г2 и декларация по чл. 13, ал. 4 ЗТРРЮЛНЦ"), QString(),
         QStringLiteral("попълват се в портала на Търговския регистър")},
    };
}

// Each item here has a view key, so each gets a button and is a candidate for export. Equity comes
// before cash flow, unlike in the annual package, so the same statement can have another number in
// its file name.
QList<PackageItem> statisticsItems()
{
    return {
        {stmtform::title(stmtform::BalanceSheet), QStringLiteral("fs.b"), QStringLiteral("кодове на редовете 01000–08500")},
        {stmtform::title(stmtform::IncomeStatement), QStringLiteral("fs.pl"), QStringLiteral("кодове 10100–19500")},
        {stmtform::title(stmtform::Equity), QStringLiteral("fs.eq"), QStringLiteral("кодове 61610–61740")},
        {stmtform::title(stmtform::CashFlow), QStringLiteral("fs.cf"),
         QStringLiteral("кодове 61531–61580, пряк метод")},
        {QStringLiteral("Справка за нетекущите (дълготрайните) активи"), QStringLiteral("fs.nca"),
         QStringLiteral("кодове 6110–6000")},
    };
}

Table annualPackageView(const Context &ctx)
{
    const int year = yearOf(ctx);
    const bool books = hasBooks(ctx.db, year);
    Table t;
    t.title = QStringLiteral("Пакет за обявяване на ГФО за %1 г.").arg(year);
    t.subtitle = QStringLiteral("в Търговския регистър · отчетите се записват като PDF");
    // This assignment replaces the whole list, so it has to come before the calls that append to
    // it.
    t.buttons = {HeaderButton{QStringLiteral("Отчет към НСИ"), QStringLiteral("go:fs.nsi:%1").arg(year), false}};
    closedYearButtons(t, ctx.db, year, QStringLiteral("fs.gfo"));
    if (books)
        t.buttons.append(
            HeaderButton{QStringLiteral("Запиши отчетите"), QStringLiteral("ui:declFile:gfo:%1").arg(year), true});
    // Missing books are tested first, so a year without data is not also described as unclosed.
    // The chips are assigned, not appended: this must stay ahead of warnOpenings, which adds its
    // own.
    if (!books)
        t.chips = {Chip{QStringLiteral("Няма данни за годината"), true}};
    else if (yearClosed(ctx.db, year))
        t.chips = {Chip{QStringLiteral("Годината е приключена ✓"), false}};
    else
        t.chips = {Chip{QStringLiteral("Годината не е приключена"), true}};
    // The previous year is checked as well, since the balance sheet has a column for it. For 2024
    // the openings of 2024 and 2023 are looked at.
    warnOpenings(t, ctx.db, year, year - 1);
    t.columns = itemColumns(QStringLiteral("Документ"), QStringLiteral("Бележка"));
    // Makes sure the heading for the company's own documents is added once, just before the first
    // item without a view key.
    bool ownPart = false;
    for (const PackageItem &item : annualPackageItems()) {
        if (item.viewKey.isEmpty() && !ownPart) {
            t.rows.append(section(QStringLiteral("Прилагат се от фирмата")));
            ownPart = true;
        }
        addItemRow(t, item, QStringLiteral("PDF"));
    }
    return t;
}

Table statisticsView(const Context &ctx)
{
    const int year = yearOf(ctx);
    Table t;
    t.title = QStringLiteral("Годишен отчет към НСИ за %1 г.").arg(year);
    t.subtitle = QStringLiteral("числата по кодовете на редовете от образците на НСИ · XLSX");
    t.buttons = {HeaderButton{QStringLiteral("Пакет за ГФО"), QStringLiteral("go:fs.gfo:%1").arg(year), false}};
    // Only the lack of books is reported here; whether the year is closed shows only in the annual
    // package.
    if (hasBooks(ctx.db, year))
        t.buttons.append(
            HeaderButton{QStringLiteral("Запиши справките"), QStringLiteral("ui:declFile:nsi:%1").arg(year), true});
    else
        t.chips = {Chip{QStringLiteral("Няма данни за годината"), true}};
    warnOpenings(t, ctx.db, year, year - 1);
    t.columns = itemColumns(QStringLiteral("Справка"), QStringLiteral("Редове"));
    for (const PackageItem &item : statisticsItems())
        addItemRow(t, item, QStringLiteral("XLSX"));
    // The rows under this heading are fixed texts rather than package items, so writeStatements
    // does not meet them.
    t.rows.append(section(QStringLiteral("Попълват се в системата на НСИ")));
    for (const char *text : {"Справки за заетите лица, средствата за работна заплата и другите разходи за труд",
                             "Справки за приходите и разходите по видове дейности и за инвестициите",
                             "Останалите справки от годишния отчет за дейността според вида на предприятието"})
        t.rows.append(row({cell(QString::fromUtf8(text)), cell(QString()), cell(QStringLiteral("Не"), QStringLiteral("muted"))}));
    return t;
}

// Returns the names of the files, without the folder, or an empty list on failure. The contents
// are built in memory by the callback and handed to exportTo as one list.
QStringList writeStatements(const Database &db, const QString &user, int year, const QString &folder,
                            const QString &format, QString *error)
{
    // Only the exact lower-case "pdf" selects the annual package; any other format gives the
    // statistics as XLSX.
    const bool pdf = format == QLatin1String("pdf");
    const QString extension = pdf ? QStringLiteral("pdf") : QStringLiteral("xlsx");
    QStringList written;
    // Each statement built for the whole year, the files written together and recorded by their service.
    const OpResult r = StatementPackageService(db, user).exportTo(year, pdf, folder, [&](QString *failure) {
        const QString company = CompanyService(db).info().name;
        // The values go in by position and must follow the order of Context's fields. The dates
        // pin the export to the chosen year whatever period the user is working in: for 2024 the
        // range is 1 January to 31 December 2024.
        const Context ctx{db,    user, QString(), QDate(year, 12, 1), QDate::currentDate(), QString(), QDate(year, 1, 1),
                          QDate(year, 12, 31), false};
        QList<PackageFile> files;
        int counter = 0;
        for (const PackageItem &item : pdf ? annualPackageItems() : statisticsItems()) {
            if (item.viewKey.isEmpty())
                continue;
            const Builder builder = builderFor(item.viewKey);
            if (!builder)
                continue;
            Context itemCtx = ctx;
            // With "full", formIsShort answers no, so the balance sheet and the income statement
            // list their lines by code even when the company shows the short form. The PDF files
            // keep the company's choice. The parameter is set on a copy because the common context
            // is constant.
            if (!pdf)
                itemCtx.param = QStringLiteral("full");
            const Table table = builder(itemCtx);
            // The counter goes up only here, after the skipped items, so the numbers have no gaps.
            // The third statement written for 2024 is named "3", its title, then "2024.pdf".
            const QString name =
                QStringLiteral("%1 %2 %3.%4").arg(QString::number(++counter), item.title, QString::number(year), extension);
            const QByteArray bytes = pdf ? tablePdf(table, company) : toXlsx(table, company);
            // One file that cannot be made gives up the whole set: the reason goes to the service
            // and no files are handed over. Names collected before that stay in written, which is
            // why a failed result returns an empty list further down.
            if (bytes.isEmpty()) {
                *failure = QStringLiteral("Файлът „%1“ не може да бъде записан.")
                               .arg(QDir::toNativeSeparators(QDir(folder).filePath(name)));
                return QList<PackageFile>();
            }
            files.append({name, bytes});
            written.append(name);
        }
        return files;
    });
    if (!r.ok()) {
        // The caller may pass null when it does not need the reason.
        if (error)
            *error = r.error;
        return {};
    }
    return written;
}

} // namespace tuvel::views
