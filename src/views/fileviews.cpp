/*
 * Builds the tables of the "Файл" pages, from the company list and periods to backups and legal
 * parameters. fileDomain hands out a lookup by page name, the right a page asks for and the verbs;
 * the builder found reads through services, using the context's database and user, and returns a
 * finished Table. A button carries a key string, so the action it asks for happens elsewhere. The
 * companies folder is the one state kept here that can change: setCompaniesFolder writes it, and
 * the company and backup pages read it through companiesFolder.
 */
#include "views/fileviews.h"

#include "core/access.h"
#include "core/database.h"
#include "core/datetext.h"
#include "core/document.h"
#include "core/identifiers.h"
#include "core/ledgersets.h"
#include "core/money.h"
#include "core/plural.h"
#include "services/attachments.h"
#include "services/attachmentstore.h"
#include "services/closing.h"
#include "services/company.h"
#include "services/companyadmin.h"
#include "services/companyregistry.h"
#include "services/legalparams.h"
#include "services/logo.h"
#include "services/policy.h"
#include "services/settings.h"
#include "views/registry.h"
#include "views/viewrows.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cmath>
#include <limits>

namespace tuvel::views {

namespace {

QString &folderSetting()
{
    // A static inside the function is created on first use, so it does not depend on the order in
    // which global objects of different files are set up. The reference lets setCompaniesFolder
    // assign to it.
    static QString folder;
    return folder;
}

// Size in whole kilobytes, rounded up.
QString kilobytes(qint64 bytes)
{
    // Adding 1023 before the division rounds up: 1 and 1024 bytes give 1, 1025 gives 2, and 0
    // stays 0.
    return QString::number((bytes + 1023) / 1024);
}

// ---- Accounting policy

void ruleRow(Table &t, const QString &rule, const QString &choice)
{
    t.rows.append(row({cell(rule, QStringLiteral("muted")), cell(choice, QStringLiteral("bold"))}));
}

Table policyView(const Context &ctx)
{
    // The page joins two sources: the accounting basis and currency belong to the company data,
    // the remaining stored choices to the policy.
    const CompanyInfo company = CompanyService(ctx.db).info();
    const AccountingPolicy policy = PolicyService(ctx.db, ctx.user).policy();
    Table t;
    t.title = QStringLiteral("Счетоводна политика");
    t.subtitle = QStringLiteral("изборите на предприятието, които програмата прилага");
    t.buttons = {HeaderButton{QStringLiteral("Настройки"), QStringLiteral("go:file.set"), false},
                 HeaderButton{QStringLiteral("Промени"), QStringLiteral("form:policy:edit"), true}};
    t.columns = {column(QStringLiteral("Правило"), 0, 2), column(QStringLiteral("Избор"), 0, 3)};
    QStringList rates;
    // The last percent sign has no digit after it, so arg() leaves it in place as the unit of the
    // rate.
    for (auto it = policy.depreciationRates.cbegin(); it != policy.depreciationRates.cend(); ++it)
        rates.append(QStringLiteral("%1: %2 %").arg(it.key(), it.value().toString()));

    t.rows.append(section(QStringLiteral("Обща рамка")));
    ruleRow(t, QStringLiteral("Счетоводна база"), accountingbasis::title(company.accountingBasis));
    ruleRow(t, QStringLiteral("Функционална валута и валута на представяне"), company.currency);
    // Fixed text, like the depreciation method further down: neither is read from the policy, so a
    // change in how the program handles periods or depreciation has to be repeated here by hand.
    ruleRow(t, QStringLiteral("Отчетен период"), QStringLiteral("календарна година; приключване по месеци"));
    t.rows.append(section(QStringLiteral("Дълготрайни активи")));
    // A threshold of zero means there is none and the row says that every asset is recorded,
    // instead of showing an amount of 0.
    ruleRow(t, QStringLiteral("Праг на същественост"),
            policy.assetThreshold.cents > 0 ? policy.assetThreshold.toString() + QStringLiteral(" EUR")
                                            : QStringLiteral("няма: всеки актив се завежда"));
    ruleRow(t, QStringLiteral("Метод на амортизация"), QStringLiteral("линеен, от месеца след въвеждането в експлоатация"));
    ruleRow(t, QStringLiteral("Счетоводни норми по категории, годишно"), rates.join(QStringLiteral(" · ")));
    t.rows.append(section(QStringLiteral("Материални запаси")));
    ruleRow(t, QStringLiteral("Оценка при изписване"), PolicyService::stockMethodTitle(policy.stockMethod));
    t.rows.append(section(QStringLiteral("Документи и контрол")));
    // For this flag and the next one the false branch is a rule in its own right and not a missing
    // choice, so both states get a full text.
    ruleRow(t, QStringLiteral("Сторниране"),
            policy.stornoReverse ? QStringLiteral("с обратна статия") : QStringLiteral("червено сторно (отрицателни суми)"));
    ruleRow(t, QStringLiteral("Въвеждане и одобрение"),
            policy.fourEyes ? QStringLiteral("документ се осчетоводява от друг потребител")
                            : QStringLiteral("въвеждащият може и да осчетоводява"));
    return t;
}

// ---- Companies and company data

Table companies(const Context &ctx)
{
    const QString folder = companiesFolder(ctx);
    // With no folder known the registry is not asked at all. The list is then empty, but the
    // button for a new company stays on the page.
    const QList<CompanyEntry> entries = folder.isEmpty() ? QList<CompanyEntry>() : CompanyRegistry(folder).companies();
    // Made absolute because it is compared below with the absolute path of each entry; a relative
    // and a full spelling of one file would otherwise look like two. An empty path stays empty and
    // means that no company is open.
    const QString open = ctx.db.path().isEmpty() ? QString() : QFileInfo(ctx.db.path()).absoluteFilePath();
    Table t;
    t.title = QStringLiteral("Фирми");
    t.subtitle = QStringLiteral("%1 · %2")
                     .arg(countOf(entries.size(), QStringLiteral("фирма"), QStringLiteral("фирми")),
                          QDir::toNativeSeparators(folder));
    t.columns = {column(QStringLiteral("Фирма"), 0), column(QStringLiteral("ЕИК"), 120),
                 column(QStringLiteral("Счетоводна база"), 150), column(QStringLiteral("Период"), 110),
                 column(QStringLiteral("Чернови"), 90), column(QString(), 120)};
    t.buttons = {HeaderButton{QStringLiteral("Нова фирма"), QStringLiteral("form:company:new"), true}};
    for (const CompanyEntry &entry : entries) {
        // Five cells for six columns: the last one is added below as a mark or a button. The
        // replacements that follow address cells by position, so 1 is the ЕИК, 3 the period and 4
        // the drafts; reordering the columns means changing those numbers.
        Row r = row({cell(entry.name, QStringLiteral("bold")), cell(entry.eik, QStringLiteral("mono")), cell(entry.basis),
                     cell(entry.period, QStringLiteral("mono")),
                     cell(entry.error.isEmpty() ? QString::number(entry.drafts) : QString())});
        // For a file of an older version the period gives way to a note and the draft count is
        // blanked. The row still goes on to the checks below and can get its open button.
        if (entry.older) {
            r.cells[3] = cell(QStringLiteral("от по-стара версия"), QStringLiteral("muted"));
            r.cells[4] = cell(QString());
        }
        // Tested before the open company, so an entry with an error shows the error even if it is
        // the open one, and has no button to open it.
        if (!entry.error.isEmpty()) {
            r.cells[1] = cell(entry.error, QStringLiteral("danger"));
            r.cells.append(cell(QStringLiteral("Грешка"), QStringLiteral("danger")));
        } else if (!open.isEmpty() && QFileInfo(entry.path).absoluteFilePath() == open) {
            r.cells.append(cell(QStringLiteral("Отворена"), QStringLiteral("ok")));
        } else {
            // The path is the last part of the key. On Windows it contains a colon itself, as in
            // "C:/...", so it can be recovered only as everything after the prefix and not by
            // splitting on colons.
            setButton(r, QStringLiteral("Отвори"), QStringLiteral("company:open:") + entry.path);
        }
        t.rows.append(r);
    }
    return t;
}

Table companyData(const Context &ctx)
{
    const CompanyInfo company = CompanyService(ctx.db).info();
    const CompanyLogo logo = LogoService(ctx.db, ctx.user).logo();
    const NapSubmitter submitter = CompanyAdmin(ctx.db, ctx.user).submitter();
    Table t;
    t.title = QStringLiteral("Данни за фирмата");
    t.subtitle = QStringLiteral("реквизити за документи и декларации");
    t.columns = {column(QStringLiteral("Реквизит"), 280), column(QStringLiteral("Стойност"), 0)};
    // One flag drives both the caption of the logo button and the row further down, so the two
    // cannot disagree.
    const bool hasLogo = !logo.data.isEmpty();
    t.buttons = {HeaderButton{QStringLiteral("Обекти"), QStringLiteral("go:nom.ob"), false},
                 HeaderButton{hasLogo ? QStringLiteral("Смени логото") : QStringLiteral("Лого"), QStringLiteral("ui:logo"), false},
                 HeaderButton{QStringLiteral("Подаващ декларациите"), QStringLiteral("form:napsubmitter:edit"), false},
                 HeaderButton{QStringLiteral("Промени"), QStringLiteral("form:company:edit"), true}};
    // All five fields must be filled for the row to show the submitter's name and town. If one is
    // empty, the row shows the name with the note on what a VIES declaration lacks.
    const bool submitterComplete = !submitter.name.isEmpty() && !submitter.personalId.isEmpty()
        && !submitter.city.isEmpty() && !submitter.postCode.isEmpty() && !submitter.address.isEmpty();
    // Empty optional values are turned into a phrase or a dash here, while name, ЕИК and address
    // go in as stored. The VAT period has a wording for "monthly" alone and shows any other code
    // as it is. A third logo format would need a case of its own, since everything but image/png
    // is labelled JPEG.
    const QList<QPair<QString, QString>> pairs = {
        {QStringLiteral("Наименование"), company.name},
        {QStringLiteral("ЕИК"), company.eik},
        {QStringLiteral("ИН по ДДС"),
         company.vatNumber.isEmpty() ? QStringLiteral("не е регистрирана по ЗДДС") : company.vatNumber},
        {QStringLiteral("Седалище и адрес"), company.address},
        {QStringLiteral("Представляващ"), company.representative},
        {QStringLiteral("Счетоводна база"), accountingbasis::title(company.accountingBasis)},
        {QStringLiteral("Подаващ декларациите"),
         submitterComplete ? QStringLiteral("%1, %2 %3").arg(submitter.name, submitter.postCode, submitter.city)
                           : QStringLiteral("%1 · за VIES декларация липсват ЕГН и адрес").arg(submitter.name)},
        {QStringLiteral("Лого за документите"),
         hasLogo ? QStringLiteral("зададено · %1 · %2 KB")
                       .arg(logo.mime == QLatin1String("image/png") ? QStringLiteral("PNG") : QStringLiteral("JPEG"),
                            kilobytes(logo.data.size()))
                 : QStringLiteral("няма")},
        {QStringLiteral("Функционална валута"), company.currency},
        {QStringLiteral("Данъчен период по ЗДДС"),
         company.vatPeriod == QLatin1String("monthly") ? QStringLiteral("месечен") : company.vatPeriod},
        {QStringLiteral("Регистрация по ЗДДС"),
         company.vatRegisteredOn.isValid() ? QStringLiteral("от ") + date(company.vatRegisteredOn) : Dash},
        {QStringLiteral("Банкова сметка"), company.iban.isEmpty() ? Dash : QStringLiteral("IBAN ") + iban::format(company.iban)},
        {QStringLiteral("Файл с данните"), QDir::toNativeSeparators(ctx.db.path())},
    };
    for (const auto &[label, value] : pairs)
        t.rows.append(row({cell(label, QStringLiteral("muted")), cell(value, QStringLiteral("bold"))}));
    return t;
}

// ---- Periods

Table periods(const Context &ctx)
{
    // A key such as "2025-3", compared below as text, so both sides must leave the month without a
    // leading zero.
    const QString latestClosed = latestClosedMonth(ctx.db);
    Table t;
    t.title = QStringLiteral("Отчетни периоди");
    t.subtitle = QStringLiteral("месеците се приключват и отключват поред");
    t.columns = {column(QStringLiteral("Период"), 120), column(QStringLiteral("Статус"), 170),
                 column(QStringLiteral("Документи"), 120, 1, true), column(QStringLiteral("Приключен от"), 0),
                 column(QStringLiteral("Приключен на"), 170), column(QString(), 130)};
    // The month the window is set to, not today's date. It is put on the first day so that it can
    // be compared directly with the first day of each line's month.
    const QDate current = QDate(ctx.period.year(), ctx.period.month(), 1);
    int previousYear = 0;
    bool first = true;
    for (const PeriodLine &line : periodLines(ctx.db)) {
        const int year = line.year;
        const int month = line.month;
        // A heading is added when the year differs from the line before, so the lines of one year
        // have to arrive together; if years alternated, headings would repeat. The flag gives the
        // first line its heading without relying on the starting value 0.
        if (first || year != previousYear) {
            Row heading = row({cell(QStringLiteral("%1 г.").arg(year)), cell(QStringLiteral("финансова година")), cell({}),
                               cell({}), cell({})});
            // The kind is set by hand because this heading fills two cells, the year and its
            // caption. Exports use the kind as well: the sheet makes such a row bold and the PDF
            // gives it a background.
            heading.kind = QStringLiteral("section");
            t.rows.append(heading);
        }
        first = false;
        previousYear = year;
        const bool closed = line.closed;
        // The first of the month serves both as the source of the label, "03.2025" for March, and
        // as the value compared with the current month.
        const QDate day(year, month, 1);
        const QString label = day.toString(QStringLiteral("MM.yyyy"));
        const qint64 count = line.documents;
        // A month after the current one is still to come while nothing is dated in it; one that holds documents
        // is open, whatever month the window is on.
        Cell status = closed ? cell(periodstatus::title(periodstatus::Closed), QStringLiteral("ok"))
                      : day > current && count == 0
                          ? cell(QStringLiteral("Бъдещ"), QStringLiteral("muted"))
                          : cell(periodstatus::title(periodstatus::Open), QStringLiteral("warn"));
        // A month without documents shows a dash instead of 0. The sixth cell comes only with a
        // button, so many rows end after five.
        Row r = row({cell(label, QStringLiteral("mono bold")), status,
                     cell(count != 0 ? QString::number(count) : Dash, QStringLiteral("right")),
                     cell(line.closedBy, QStringLiteral("muted")),
                     cell(isoDateTime(line.closedAt), QStringLiteral("mono muted"))});
        // Year and month without padding: March 2025 gives "2025-3". The same text goes into the
        // reopen key, so a new form would affect both that key and the comparison with
        // latestClosed.
        const QString key = QStringLiteral("%1-%2").arg(year).arg(month);
        // Reopening is offered for the latest closed month alone, which keeps the months in order:
        // with January to March closed, March has the button and February gets it once March is
        // open. Closing is offered for the window's current month and leads to the closing page.
        if (closed && key == latestClosed)
            setButton(r, QStringLiteral("Отключи"), QStringLiteral("reopen:") + key,
                      Confirm{QStringLiteral("Отключване на период ") + label,
                              QStringLiteral("Документите от периода отново ще могат да се променят. Записва се в одитната следа."),
                              QStringLiteral("Отключи")});
        else if (!closed && day == current)
            setButton(r, QStringLiteral("Приключване"), QStringLiteral("go:fs.c"));
        t.rows.append(r);
    }
    return t;
}

// ---- Exports, settings, backups

Table exports(const Context &)
{
    // The context parameter has no name because the page does not depend on it: the list is the
    // same for any company and user.
    Table t;
    t.title = QStringLiteral("Експорт и интеграции");
    t.subtitle = QStringLiteral("файлове за НАП, банки и архив");
    t.columns = {column(QStringLiteral("Експорт"), 0), column(QStringLiteral("Формат"), 300), column(QStringLiteral("Към"), 90),
                 column(QStringLiteral("Състояние"), 150), column(QString(), 120)};
    // Plain character pointers let the static list be constant data, with no strings to construct.
    // The texts are UTF-8 and are converted row by row in the loop, where fromUtf8 keeps the
    // Cyrillic intact.
    struct Line {
        const char *what, *format, *to, *button, *key;
    };
    // Each a page of the program or a command of its window.
    static const Line lines[] = {
        {"Дневници и справка-декларация по ЗДДС", "POKUPKI.TXT · PRODAGBI.TXT · DEKLAR.TXT", "НАП", "Създай", "ui:napFiles"},
        {"VIES декларация", "VIES.TXT", "НАП", "Преглед", "go:vat.v"},
        {"Масови плащания към доставчици", "SEPA XML (pain.001)", "Банка", "Създай", "ui:sepa"},
        {"Оборотна ведомост и главна книга", "XLSX · CSV · PDF", "Excel", "Отвори", "go:rep.tb"},
        {"Копие на всички данни на фирмата", "файл .orx (SQLite, отворен формат)", "Архив", "Запиши", "ui:backup"},
        {"Автоматични архиви и възстановяване", "папка backups, последните 10", "Архив", "Отвори", "go:file.bak"},
        {"Декларации образец № 1 и № 6", "EMPL2021.TXT · NRA62007.TXT", "НАП", "Отвори", "go:hr.d"},
        {"Стандартен одитен файл SAF-T", "XML, месечен файл", "НАП", "Отвори", "go:file.sf"},
        {"Миграция и обмен на данни", "CSV · XLSX · JSON", "Други програми", "Отвори", "go:file.mig"},
        {"Изгледи за BI инструменти", "SQLite · CSV", "Power BI, Excel", "Отвори", "go:file.bi"},
    };
    for (const Line &line : lines) {
        // The state column is a fixed text for all lines and not the outcome of a check, so a line
        // belongs in the list once its page or command exists.
        Row r = row({cell(QString::fromUtf8(line.what), QStringLiteral("bold")), cell(QString::fromUtf8(line.format), QStringLiteral("mono")),
                     cell(QString::fromUtf8(line.to), QStringLiteral("muted")), cell(QStringLiteral("Готово"), QStringLiteral("ok"))});
        setButton(r, QString::fromUtf8(line.button), QString::fromUtf8(line.key));
        t.rows.append(r);
    }
    return t;
}

Table settings(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Настройки");
    t.subtitle = QStringLiteral("промените се записват в одитната следа");
    t.buttons = {HeaderButton{QStringLiteral("Достъпност"), QStringLiteral("form:access:0"), false},
                 HeaderButton{QStringLiteral("Изходяща поща"), QStringLiteral("form:mailcfg"), false},
                 HeaderButton{QStringLiteral("Счетоводна политика"), QStringLiteral("go:file.pol"), false},
                 HeaderButton{QStringLiteral("Законови параметри"), QStringLiteral("go:file.lp"), false},
                 HeaderButton{QStringLiteral("Проверка на базата"), QStringLiteral("go:file.chk"), false}};
    t.columns = {column(QStringLiteral("Настройка"), 0), column(QStringLiteral("Състояние"), 160), column(QString(), 120)};
    // Rows follow the order in which the service returns the settings, so a new setting appears
    // here without a change to this page.
    for (const Setting &setting : SettingsService(ctx.db, ctx.user).settings()) {
        Row r = row({cell(setting.caption, QStringLiteral("bold")),
                     setting.on ? cell(QStringLiteral("Включено"), QStringLiteral("ok"))
                                : cell(QStringLiteral("Изключено"), QStringLiteral("muted"))});
        // The button carries the state to be stored, the opposite of the one shown: a setting that
        // is on gives "setting:backup_on_close:0". The setting verb reads the name and the state
        // back by position, so the order of the parts matters.
        setButton(r, setting.on ? QStringLiteral("Изключи") : QStringLiteral("Включи"),
                  QStringLiteral("setting:%1:%2").arg(setting.key, setting.on ? QStringLiteral("0") : QStringLiteral("1")));
        t.rows.append(r);
    }
    return t;
}

Table backupsView(const Context &ctx)
{
    // The folder may be empty. companyBackups then returns an empty list, and the subtitle below
    // leaves out the path instead of asking the registry for one.
    const QString folder = companiesFolder(ctx);
    const CompanyRegistry registry(folder);
    const QList<BackupEntry> backups = companyBackups(ctx);
    const bool onClose = SettingsService(ctx.db, ctx.user).isOn(QStringLiteral("backup_on_close"), false);
    // Zero hours means no timed backup; the schedule below mentions the interval only when it is
    // above zero.
    const int hours = CompanyRegistry::backupIntervalHours(ctx.db);
    Table t;
    t.title = QStringLiteral("Архиви");
    t.emptyText = QStringLiteral("Още няма архиви на тази фирма.");
    // Collects the parts that are switched on. With both, and 4 hours, the subtitle starts
    // "автоматично при затваряне и на всеки 4 часа работа"; with neither, it says that automatic
    // backup is off.
    QStringList schedule;
    if (onClose)
        schedule.append(QStringLiteral("при затваряне"));
    if (hours > 0)
        schedule.append(
            QStringLiteral("на всеки %1 работа").arg(countOf(hours, QStringLiteral("час"), QStringLiteral("часа"))));
    t.subtitle = QStringLiteral("%1 · всеки архив се проверява · %2")
                     .arg(schedule.isEmpty() ? QStringLiteral("автоматичният архив е изключен")
                                             : QStringLiteral("автоматично ") + schedule.join(QStringLiteral(" и ")),
                          folder.isEmpty() ? QString() : QDir::toNativeSeparators(registry.backupsFolder()));
    t.buttons = {HeaderButton{QStringLiteral("График"), QStringLiteral("form:backup:schedule"), false},
                 HeaderButton{QStringLiteral("Провери архивите"), QStringLiteral("company:verifyBackups"), false},
                 HeaderButton{QStringLiteral("Архивирай сега"), QStringLiteral("company:backupNow"), true}};
    t.columns = {column(QStringLiteral("Създаден"), 170), column(QStringLiteral("Файл"), 0), column(QStringLiteral("Вид"), 230),
                 column(QStringLiteral("Размер"), 110, 1, true), column(QStringLiteral("Прикачени файлове"), 170),
                 column(QString(), 130)};
    // A backup made before the first file was attached had none to copy.
    const QDateTime firstFile = AttachmentStore(ctx.db).exists() ? AttachmentService(ctx.db, ctx.user).firstAdded()
                                                                 : QDateTime();
    // Without a signed-in user (a file without passwords) every right is held.
    const bool mayRestore = access::can(ctx.db, ctx.user, rights::AdminBackup);
    // The files column has three outcomes. A backup with copied files says so; one without them is
    // a warning if it was made at or after the moment the first file was attached, and otherwise
    // there was nothing to copy. With the first file added on 10 May, a backup of 12 May without
    // files warns and one of 8 May does not.
    for (const BackupEntry &backup : backups) {
        // The seconds are added to the time so that two backups from the same minute can be told
        // apart in the list. A schema number above zero marks a backup made before a version
        // update; the others count as regular.
        Row r = row({cell(dateTimeText(backup.created) + backup.created.toString(QStringLiteral(":ss")), QStringLiteral("mono bold")),
                     cell(QFileInfo(backup.path).fileName(), QStringLiteral("mono")),
                     backup.schema > 0 ? cell(QStringLiteral("преди обновяване на версията"), QStringLiteral("warn"))
                                       : cell(QStringLiteral("редовен"), QStringLiteral("muted")),
                     cell(kilobytes(backup.size) + QStringLiteral(" KB"), QStringLiteral("mono")),
                     backup.withFiles ? cell(QStringLiteral("копирани до архива"), QStringLiteral("ok"))
                     : firstFile.isValid() && backup.created >= firstFile
                         ? cell(QStringLiteral("не са копирани"), QStringLiteral("warn"))
                         : cell(QStringLiteral("няма"), QStringLiteral("muted"))});
        // Without the right the row ends after five cells and the button column stays empty. With
        // it, the key ends in the full path of the backup, and the confirmation names the time of
        // the state that will replace the present one.
        if (mayRestore)
            setButton(r, QStringLiteral("Възстанови"), QStringLiteral("company:restore:") + backup.path,
                      Confirm{QStringLiteral("Възстановяване от архив"),
                              QStringLiteral("Данните на фирмата ще бъдат заменени със състоянието от %1. Сегашното "
                                             "състояние се запазва като нов архив.")
                                  .arg(dateTimeText(backup.created)),
                              QStringLiteral("Възстанови")});
        t.rows.append(r);
    }
    return t;
}

// ---- Legal parameters

LegalParamDef definition(const QHash<QString, LegalParamDef> &defs, const QString &key)
{
    // A value whose key has no definition is still shown: the key doubles as the title, the kind
    // is "text", and section and basis are empty. The pages therefore need no separate case for
    // unknown keys.
    const auto found = defs.constFind(key);
    if (found != defs.constEnd())
        return *found;
    return LegalParamDef{key, key, QString(), QStringLiteral("text"), QString()};
}

QHash<QString, LegalParamDef> definitions(const LegalParamService &service)
{
    // Indexed by key so that looking up the definition of a value does not walk the whole list.
    // The order of defs() is lost, which does no harm because the pages take their order from the
    // values.
    QHash<QString, LegalParamDef> defs;
    for (const LegalParamDef &def : service.defs())
        defs.insert(def.key, def);
    return defs;
}

QString sourceStyle(const QString &source)
{
    // This source word marks values entered by hand and gives them the warning colour.
    // legalHistory compares with the same word to decide on the delete button, so both places must
    // change together.
    return source == QStringLiteral("потребител") ? QStringLiteral("warn") : QStringLiteral("muted");
}

Table legalHistory(const Context &ctx, const LegalParamService &service, const LegalParamDef &def)
{
    Table t;
    t.emptyText = QStringLiteral("Няма стойности.");
    t.title = def.title;
    // The legal basis serves as the subtitle when there is one; a definition without it gets a
    // general caption.
    t.subtitle = def.basis.isEmpty() ? QStringLiteral("история на стойностите") : def.basis;
    t.buttons = {HeaderButton{QStringLiteral("Всички параметри"), QStringLiteral("go:file.lp"), false},
                 HeaderButton{QStringLiteral("Нова стойност"), QStringLiteral("form:legal:") + def.key, true}};
    t.columns = {column(QStringLiteral("В сила от"), 130), column(QStringLiteral("Стойност"), 200),
                 column(QStringLiteral("Източник"), 170), column(QStringLiteral("Бележка"), 0), column(QString(), 100)};
    for (const LegalParam &value : service.history(ctx.param)) {
        Row r = row({cell(date(value.validFrom), QStringLiteral("mono bold")),
                     cell(LegalParamService::display(def.kind, value.value), QStringLiteral("mono")),
                     cell(value.source, sourceStyle(value.source)), cell(value.note, QStringLiteral("muted"))});
        // Values from other sources have no delete button. The date in the key is ISO, as
        // removeLegalValue parses it, while the question shows it in display form; parameter and
        // date together name the value to delete, since one parameter has many.
        if (value.source == QStringLiteral("потребител"))
            setButton(r, QStringLiteral("Изтрий"), QStringLiteral("delete:legal:%1@%2").arg(value.key, isoDate(value.validFrom)),
                      Confirm{QStringLiteral("Изтриване на стойност"),
                              QStringLiteral("Стойността от %1 ще бъде изтрита и ще важи предишната.").arg(date(value.validFrom)),
                              QStringLiteral("Изтрий")});
        t.rows.append(r);
    }
    return t;
}

Table legalParams(const Context &ctx)
{
    const LegalParamService service{ctx.db, ctx.user};
    const QHash<QString, LegalParamDef> defs = definitions(service);
    // One page name covers two tables: "file.lp" lists the parameters, and with a parameter after
    // it, as in "file.lp:key", the page is the history of that one.
    if (!ctx.param.isEmpty())
        return legalHistory(ctx, service, definition(defs, ctx.param));

    Table t;
    t.emptyText = QStringLiteral("Няма стойности.");
    t.title = QStringLiteral("Законови параметри");
    const LegalPackage package = service.preview(LegalParamService::bundledPackage());
    // The package is previewed on each opening of the page, just to count what differs. If it has
    // an error the count is 0, and the subtitle falls back to the plain date line; the error text
    // itself is shown on the update page.
    const int pending = package.error.isEmpty() ? package.pending() : 0;
    t.subtitle = pending > 0 ? QStringLiteral("програмата носи обновление с %1: прегледайте го")
                                   .arg(countOf(pending, QStringLiteral("стойност"), QStringLiteral("стойности")))
                             : QStringLiteral("в сила към %1").arg(date(ctx.today));
    t.buttons = {HeaderButton{QStringLiteral("Обновление"), QStringLiteral("go:file.lpk"), false},
                 HeaderButton{QStringLiteral("Внеси пакет"), QStringLiteral("ui:importLegal"), false},
                 HeaderButton{QStringLiteral("Нова стойност"), QStringLiteral("form:legal:new"), true}};
    t.columns = {column(QStringLiteral("Параметър"), 0, 3), column(QStringLiteral("Стойност"), 120),
                 column(QStringLiteral("В сила от"), 150), column(QStringLiteral("Основание"), 0, 2),
                 column(QStringLiteral("Източник"), 100), column(QString(), 100)};
    // Holds the keys whose current value is already listed. The first value met that is not
    // upcoming is taken as the one in force, so the loop depends on all() giving the values of a
    // key newest first. With today at 1 July 2025 and values from 2026, 2025 and 2024, the first
    // is shown as upcoming, the second as in force, and the third is skipped.
    QSet<QString> inForce;
    QString previousSection;
    for (const LegalParam &value : service.all()) {
        // Strictly later than today: a value that starts today is already in force.
        const bool upcoming = value.validFrom > ctx.today;
        if (!upcoming) {
            if (inForce.contains(value.key))
                continue;
            inForce.insert(value.key);
        }
        const LegalParamDef def = definition(defs, value.key);
        // A heading appears when the section changes from the row before, so the values of a
        // section have to come together. Skipped values leave the loop earlier and cannot cause a
        // heading with no row under it.
        if (def.section != previousSection)
            t.rows.append(section(def.section.isEmpty() ? QStringLiteral("Други") : def.section));
        previousSection = def.section;
        Row r = row({cell(def.title, QStringLiteral("bold")),
                     cell(LegalParamService::display(def.kind, value.value), QStringLiteral("mono")),
                     upcoming ? cell(date(value.validFrom) + QStringLiteral(" · предстои"), QStringLiteral("mono warn"))
                              : cell(date(value.validFrom), QStringLiteral("mono")),
                     cell(def.basis, QStringLiteral("muted")), cell(value.source, sourceStyle(value.source))});
        // Leads back to this same builder with the key as the page parameter, which opens the
        // history of the value.
        setButton(r, QStringLiteral("История"), QStringLiteral("go:file.lp:") + value.key);
        t.rows.append(r);
    }
    return t;
}

Table legalPackage(const Context &ctx)
{
    const LegalParamService service{ctx.db, ctx.user};
    const LegalPackage package = service.preview(LegalParamService::bundledPackage());
    Table t;
    t.title = QStringLiteral("Обновление на законовите параметри");
    // The empty text doubles as the place for the error: when the package cannot be used, the
    // table is returned without columns or rows and this message is what it carries.
    t.emptyText = package.error.isEmpty() ? QStringLiteral("Пакетът е празен.") : package.error;
    t.buttons = {HeaderButton{QStringLiteral("Законови параметри"), QStringLiteral("go:file.lp"), false}};
    if (!package.error.isEmpty())
        return t;
    const int pending = package.pending();
    t.subtitle =
        QStringLiteral("пакет %1 от %2 · %3")
            .arg(package.version, date(package.issuedOn),
                 pending > 0 ? QStringLiteral("%1 за прилагане")
                                   .arg(countOf(pending, QStringLiteral("стойност"), QStringLiteral("стойности")))
                             : QStringLiteral("няма разлики с данните на фирмата"));
    // The apply button appears only when something is pending. Its verb takes the bundled package
    // anew from the service, so this page passes no values along in the key.
    if (pending > 0)
        t.buttons.append(HeaderButton{QStringLiteral("Приложи"), QStringLiteral("legal:applyBundled"), true});
    t.columns = {column(QStringLiteral("Параметър"), 0), column(QStringLiteral("В сила от"), 110),
                 column(QStringLiteral("В пакета"), 130), column(QStringLiteral("Във фирмата"), 130),
                 column(QStringLiteral("Какво ще стане"), 230), column(QStringLiteral("Основание"), 0)};
    const QHash<QString, LegalParamDef> defs = definitions(service);
    for (const LegalPackageRow &line : package.rows) {
        const LegalParamDef def = definition(defs, line.key);
        // The last branch catches any status other than the three named and says that the value
        // entered by hand stays. A new status would get that text until it has a branch of its
        // own.
        Cell outcome;
        if (line.status == QLatin1String("new"))
            outcome = cell(QStringLiteral("нова стойност"), QStringLiteral("ok"));
        else if (line.status == QLatin1String("changed"))
            outcome = cell(QStringLiteral("ще се замени"), QStringLiteral("ok"));
        else if (line.status == QLatin1String("same"))
            outcome = cell(QStringLiteral("същата"), QStringLiteral("muted"));
        else
            outcome = cell(QStringLiteral("остава въведената на ръка"), QStringLiteral("warn"));
        // The package value and the company's value are formatted by the same kind, so they can be
        // compared by eye. A parameter the company does not have yet shows a dash instead of an
        // empty formatted value.
        t.rows.append(row({cell(def.title, QStringLiteral("bold")), cell(date(line.validFrom), QStringLiteral("mono")),
                           cell(LegalParamService::display(def.kind, line.value), QStringLiteral("mono")),
                           cell(line.current.isEmpty() ? Dash : LegalParamService::display(def.kind, line.current),
                                QStringLiteral("mono muted")),
                           outcome, cell(line.basis, QStringLiteral("muted"))}));
    }
    return t;
}

} // namespace

void setCompaniesFolder(const QString &folder)
{
    // Setting an empty folder clears the choice, and companiesFolder goes back to the folder of
    // the open file.
    folderSetting() = folder;
}

QString companiesFolder(const Context &ctx)
{
    // The folder set for the program comes first; without it, the folder of the open file is used,
    // so "/data/firm.orx" gives "/data". With neither, the result is empty, and callers have to
    // test for that.
    if (!folderSetting().isEmpty())
        return folderSetting();
    return ctx.db.path().isEmpty() ? QString() : QFileInfo(ctx.db.path()).absolutePath();
}

QList<BackupEntry> companyBackups(const Context &ctx)
{
    const QString folder = companiesFolder(ctx);
    // Both are needed: the folder says where to look and the database path says whose backups to
    // list. The folder can be set while no company file is open, so one test does not replace the
    // other.
    if (folder.isEmpty() || ctx.db.path().isEmpty())
        return {};
    return CompanyRegistry(folder).backups(ctx.db.path());
}

namespace {

const QHash<QString, Builder> &filePages()
{
    // Built on the first call and kept. The keys are the page names after "file."; a page added
    // here is found by fileBuilder and listed by filePageNames without further changes.
    static const QHash<QString, Builder> builders = {
        {QStringLiteral("open"), companies},
        {QStringLiteral("co"), companyData},
        {QStringLiteral("per"), periods},
        {QStringLiteral("exp"), exports},
        {QStringLiteral("set"), settings},
        {QStringLiteral("bak"), backupsView},
        {QStringLiteral("pol"), policyView},
        {QStringLiteral("lp"), legalParams},
        {QStringLiteral("lpk"), legalPackage},
    };
    return builders;
}

// The whole name after "file." names the page: "file.users.x" is no page.
Builder filePage(const keys::ViewKey &key)
{
    return fileBuilder(key.name);
}

QStringList filePageNames()
{
    QStringList names = filePages().keys();
    // QHash returns its keys in no fixed order, and that order can differ between runs, so the
    // names are sorted to give the same list each time.
    names.sort();
    return names;
}

// The companies page is open to everyone.
QString filePageRight(const keys::ViewKey &key)
{
    // An empty string means that no right is asked for. Any other name gets AdminView, even one
    // that has no page, so a new page is restricted unless an exception is added here.
    if (key.code == QLatin1String("open"))
        return {};
    return rights::AdminView;
}

} // namespace

Builder fileBuilder(const QString &name)
{
    // value() returns a default-made Builder for an unknown name, so the result has to be tested
    // before it is called.
    return filePages().value(name);
}

Domain fileDomain()
{
    // Ties the parts together under the prefix "file": the lookup, the right and the list of names
    // form the one view group, and the verbs come from fileactions.cpp.
    return {"file", {{"file", filePage, filePageRight, filePageNames}}, fileVerbs()};
}

} // namespace tuvel::views
