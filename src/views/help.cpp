/*
 * Builds the tables of the help pages: guide, keyboard shortcuts, legal basis, program details and
 * licences. Control enters through helpDomain, whose view function hands the one-letter view code
 * to helpBuilder; the function chosen there takes a Context and returns a finished Table. The
 * program details are read from the open company database and the running system, while the guide
 * arranges its constant topics by the context's param and filter. The other pages ignore the
 * context. Nothing is kept between calls, so each build starts from a fresh Table.
 */
#include "views/help.h"

#include "core/database.h"
#include "core/document.h"
#include "services/company.h"

#include <QKeySequence>
#include <QList>
#include <QPair>
#include <QStringView>
#include <QSysInfo>

namespace tuvel::views {

namespace {

using Pairs = QList<QPair<QString, QString>>;

// Two columns of text pairs; the second column takes the rest of the line.
Table twoColumns(const QString &title, const QString &subtitle, const QString &firstTitle, const QString &secondTitle,
                 qint32 firstWidth, const Pairs &pairs, bool keyStyle, bool labelStyle)
{
    // The two flags pick one of three looks for all rows. With keyStyle the first column is
    // monospaced bold and the second has no style; with labelStyle the first is muted and the
    // second bold; with neither the first is bold and the second muted. keyStyle is tested first
    // in both lines below, so it wins if a caller sets both. The two choices must keep the same
    // order of tests, or one row would mix two looks.
    Table t;
    t.title = title;
    t.subtitle = subtitle;
    t.columns = {Column{firstTitle, firstWidth, 1, false}, Column{secondTitle, 0, 1, false}};
    const QString firstStyle = keyStyle ? QStringLiteral("mono bold") : labelStyle ? QStringLiteral("muted") : QStringLiteral("bold");
    const QString secondStyle = keyStyle ? QString() : labelStyle ? QStringLiteral("bold") : QStringLiteral("muted");
    for (const auto &[first, second] : pairs) {
        Row row;
        row.cells = {cell(first, firstStyle), cell(second, secondStyle)};
        t.rows.append(row);
    }
    return t;
}

// Real key combinations pass through shortcut() so that they read as the platform writes them.
// Entries such as "Tab / Shift+Tab" or a double click stay as plain text because they are
// descriptions, not one sequence that QKeySequence could parse.
Table keyboard(const Context &)
{
    const Pairs pairs = {
        {shortcut(QStringLiteral("Ctrl+K")), QStringLiteral("Търсене в документи, сметки и контрагенти")},
        {QStringLiteral("В търсенето"), QStringLiteral("Сума: 412,50 · >1000 · 100..500 · потребител: @касиер · период: 10.2026, 01.10.2026-15.11.2026, 2026г")},
        {shortcut(QStringLiteral("Ctrl+N")), QStringLiteral("Нов документ")},
        {shortcut(QStringLiteral("Ctrl+Enter")), QStringLiteral("В „Нов документ“: осчетоводяване")},
        {shortcut(QStringLiteral("Ctrl+S")), QStringLiteral("В „Нов документ“: запис като чернова")},
        {QStringLiteral("Tab / Shift+Tab"), QStringLiteral("Следващо и предишно поле")},
        {QStringLiteral("Буква или цифра в падащ списък"), QStringLiteral("Отваря списъка и търси; ↓ ↑ избират, Enter потвърждава, Esc затваря")},
        {QStringLiteral("Enter в бележката на последния ред"), QStringLiteral("Нов ред в таблицата със статии")},
        {shortcut(QStringLiteral("Ctrl+D")), QStringLiteral("Изтрива текущия ред в таблицата със статии")},
        {QStringLiteral("Двойно щракване"), QStringLiteral("Чернова: промяна · осчетоводен документ: преглед")},
        {shortcut(QStringLiteral("Ctrl+Z")), QStringLiteral("Отменя последното действие: изтрива черновата или сторнира документа")},
        {QStringLiteral("F1"), QStringLiteral("Ръководство: темите за раздела, в който сте")},
        {QStringLiteral("Esc"), QStringLiteral("Затваряне на прозорец или връщане от „Файл“")},
    };
    // keyStyle gives the keys their monospaced look; the subtitle is left empty.
    return twoColumns(QStringLiteral("Клавишни комбинации"), QString(), QStringLiteral("Клавиш"), QStringLiteral("Действие"), 300,
                      pairs, true, false);
}

// Fixed text throughout: nothing here is worked out from what the program can do. The rows state
// both what is covered and what is not, so a change in the coverage of an act has to be carried
// into its row by hand. Both style flags are off, which makes the act bold and its description
// muted.
Table legal(const Context &)
{
    const Pairs pairs = {
        {QStringLiteral("Закон за счетоводството"), QStringLiteral("Хронологично и двустранно записване, регистри, заключване на периоди, одитна следа")},
        {QStringLiteral("Национални счетоводни стандарти"), QStringLiteral("Баланс, отчет за приходите и разходите, паричните потоци и собствения капитал по образците на годишния отчет за дейността към НСИ за 2025 г.; текстът на СС 1 не е сверен")},
        {QStringLiteral("ЗДДС и ППЗДДС"), QStringLiteral("Дневници, справка-декларация и VIES с файлове по приложения № 12 и 15 на ППЗДДС, протоколи по чл. 117, частичен данъчен кредит, касова отчетност, внос; Интрастат и OSS като справки")},
        {QStringLiteral("ЗКПО"), QStringLiteral("Данъчен амортизационен план (чл. 55), преобразуване на резултата и корпоративен данък, авансови вноски, данък върху разходите и данък при източника; декларациите се попълват на ръка")},
        {QStringLiteral("ЗДДФЛ, КСО, ЗЗО и ЗБДОО за 2026 г."), QStringLiteral("Данък върху трудовите доходи, осигурителни вноски по фондове и максимален осигурителен доход по дати; годишно изравняване по чл. 49 и справка по чл. 73, ал. 6 ЗДДФЛ")},
        {QStringLiteral("Наредба № Н-13 от 2019 г."), QStringLiteral("Декларации образец № 1 и образец № 6 с файлове по структурите на НАП; само редовни данни, без коригиращи")},
        {QStringLiteral("Кодекс на труда"), QStringLiteral("Отпуски, извънреден труд, обезщетения при напускане; електронни трудови записи към регистъра на заетостта (чл. 62, ал. 3), с кодове на основанията, въведени от потребителя")},
        {QStringLiteral("ДОПК, чл. 71з (SAF-T)"), QStringLiteral("Месечен стандартен одитен файл по схемата на НАП, версия 1.0.3; годишният файл за активите и файлът при поискване за запасите не се създават")},
        {QStringLiteral("Закон за въвеждане на еврото"), QStringLiteral("Функционална валута евро и превалутиране по курс 1,95583 със закръгляване до цент")},
    };
    return twoColumns(QStringLiteral("Нормативна база"), QStringLiteral("какво покрива тази версия"), QStringLiteral("Акт"),
                      QStringLiteral("Какво покрива програмата"), 280, pairs, false, false);
}

Table about(const Context &ctx)
{
    // The company is read anew at each build, so a changed name or currency shows the next time
    // the page is built.
    const CompanyInfo company = CompanyService(ctx.db).info();
    // MAX finds the latest date because ISO dates sort as text in date order: 2026-01-01 comes
    // after 2025-07-01. The result may lie in the future if parameters have been entered ahead. On
    // an empty table the aggregate still returns one row holding NULL, which toString() turns into
    // an empty string before it reaches fromIsoDate.
    const QDate legalFrom = fromIsoDate(ctx.db.scalar(QStringLiteral("SELECT MAX(valid_from) FROM legal_params")).toString());
    // Asks the SQLite library behind this connection for its version, so the page shows what is
    // running and not what the program was compiled against.
    const QString sqlite = ctx.db.scalar(QStringLiteral("SELECT sqlite_version()")).toString();
    // TUVEL_VERSION must expand to a plain string literal, since QStringLiteral works on literals
    // at compile time. qVersion() likewise reports the Qt library loaded at run time, which can
    // differ from the one used for the build because the shared libraries are replaceable. In the
    // build row the date is fixed text, while the system name and processor architecture come from
    // the machine the program runs on.
    const Pairs pairs = {
        {QStringLiteral("Продукт"), QStringLiteral("Orvexa %1").arg(QStringLiteral(TUVEL_VERSION))},
        {QStringLiteral("Сборка"), QStringLiteral("%1 · %2 · %3")
                                       .arg(QStringLiteral("23.11.2026"), QSysInfo::prettyProductName(),
                                            QSysInfo::currentCpuArchitecture())},
        {QStringLiteral("Фирма"), company.name},
        {QStringLiteral("Функционална валута"), company.currency},
        {QStringLiteral("Фиксиран курс"), QStringLiteral("1 EUR = 1,95583 BGN")},
        {QStringLiteral("Законови параметри"), QStringLiteral("валидни от %1").arg(date(legalFrom))},
        {QStringLiteral("База данни"), QStringLiteral("локална, SQLite %1 · схема %2").arg(sqlite).arg(ctx.db.schemaVersion())},
        {QStringLiteral("Qt"), QStringLiteral("версия %1, използва се при условията на GNU LGPL версия 3").arg(QString::fromLatin1(qVersion()))},
        {QStringLiteral("Други библиотеки"), QStringLiteral("шрифтове Golos Text, JetBrains Mono, Material Symbols")},
    };
    // labelStyle mutes the parameter names and makes the values bold, since the values are what
    // the reader looks for here.
    Table t = twoColumns(QStringLiteral("За програмата"), QString(), QStringLiteral("Параметър"), QStringLiteral("Стойност"), 280,
                         pairs, false, true);
    // Buttons are set afterwards because twoColumns takes none. The key "go:help.l" names the
    // licences page by its view code, so it must follow any change of that letter in helpBuilder.
    t.buttons = {HeaderButton{QStringLiteral("Провери за нова версия"), QStringLiteral("ui:checkUpdate"), false},
                 HeaderButton{QStringLiteral("Лицензи"), QStringLiteral("go:help.l"), false}};
    return t;
}

// Four columns are needed, so the table is put together here and not by twoColumns. Each component
// gives one row, and the file name decides whether that row gets an action that opens a licence
// text.
Table licenses(const Context &)
{
    struct Component {
        QString name;
        QString licence;
        QString use;
        QString file; // empty: no licence text of its own
    };
    // Components under the same licence share one file: both fonts under the SIL licence name
    // OFL-1.1.txt. The GPL has a row of its own because the LGPL text builds on it. SQLite is in
    // the public domain and leaves the file empty.
    const QList<Component> components = {
        {QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion())), QStringLiteral("GNU LGPL версия 3"),
         QStringLiteral("споделени библиотеки до програмата, могат да се заменят"), QStringLiteral("LGPL-3.0.txt")},
        {QStringLiteral("GNU GPL версия 3"), QStringLiteral("текстът, който LGPL допълва"), QStringLiteral("приложение към лиценза на Qt"),
         QStringLiteral("GPL-3.0.txt")},
        {QStringLiteral("SQLite"), QStringLiteral("обществено достояние"), QStringLiteral("база данни, част от Qt Sql"), QString()},
        {QStringLiteral("Golos Text"), QStringLiteral("SIL Open Font License 1.1"), QStringLiteral("шрифт на интерфейса"), QStringLiteral("OFL-1.1.txt")},
        {QStringLiteral("JetBrains Mono"), QStringLiteral("SIL Open Font License 1.1"), QStringLiteral("шрифт за числа и кодове"), QStringLiteral("OFL-1.1.txt")},
        {QStringLiteral("Material Symbols"), QStringLiteral("Apache License 2.0"), QStringLiteral("икони"), QStringLiteral("Apache-2.0.txt")},
    };
    Table t;
    t.title = QStringLiteral("Лицензи");
    t.subtitle = QStringLiteral("компоненти с отворен код в Orvexa");
    // The last column has no title; it is the place for the action of a row and has a fixed width,
    // while the use column takes the rest.
    t.columns = {Column{QStringLiteral("Компонент"), 260, 1, false}, Column{QStringLiteral("Лиценз"), 240, 1, false},
                 Column{QStringLiteral("Употреба"), 0, 1, false}, Column{QString(), 120, 1, false}};
    t.buttons = {HeaderButton{QStringLiteral("Обобщение"), QStringLiteral("license:THIRD-PARTY.md"), false}};
    for (const Component &c : components) {
        Row row;
        row.cells = {cell(c.name, QStringLiteral("bold")), cell(c.licence), cell(c.use, QStringLiteral("muted"))};
        // A row without a file gets an empty fourth cell to fill the four columns. The others keep
        // three cells and carry an action instead.
        if (c.file.isEmpty()) {
            row.cells.append(cell(QString()));
        } else {
            // The key is the prefix and the file name: "LGPL-3.0.txt" becomes
            // "license:LGPL-3.0.txt". The summary button above uses the same prefix with its own
            // file.
            row.action = QStringLiteral("Текст");
            row.actionKey = QStringLiteral("license:") + c.file;
        }
        t.rows.append(row);
    }
    return t;
}

// One entry of the guide. tab is the code compared with the context's param and is never
// displayed; section is the heading shown in the first column. The two are independent: SAF-T has
// the tab "file" but a section of its own. The views own no text, so they must point at storage
// that outlives them, as the string literals of the topics array do.
struct Topic {
    QStringView tab;
    QStringView section;
    QStringView topic;
    QStringView howTo;
};

// The guide's topics, in the order they are listed.
const Topic topics[] = {
    {u"file", u"Начало", u"Нова фирма", u"„Файл › Нов“: име, ЕИК и сметкоплан. Всяка фирма е отделен файл."},
    {u"file", u"Начало", u"Данни от друга програма", u"„Файл › Експорт и интеграции › Миграция и обмен на данни“, стъпка по стъпка."},
    {u"file", u"Начало", u"Потребители и права", u"„Файл › Потребители и права“: роли, права по модул, пароли, код от приложение."},
    {u"file", u"Начало", u"Архив и възстановяване", u"„Файл › Експорт и интеграции › Автоматични архиви“: график, проверка, връщане."},
    {u"ops", u"Операции", u"Нов документ", u"Ctrl+N. Ctrl+S записва чернова, Ctrl+Enter осчетоводява."},
    {u"ops", u"Операции", u"Грешен документ", u"Чернова се изтрива; осчетоводен документ се сторнира. Ctrl+Z отменя последното."},
    {u"ops", u"Операции", u"Търсене", u"Ctrl+K: текст, сума (>1000, 100..500), потребител (@касиер), период (11.2026)."},
    {u"sales", u"Продажби", u"Фактура с редове", u"„Нова фактура“: стоки и услуги с количество и цена. Известията са в „Още“."},
    {u"sales", u"Продажби", u"Вземания", u"„Вземания“: неплатените фактури. В „Още“: възрастов анализ, лихви, напомняния."},
    {u"buy", u"Покупки", u"Фактура от доставчик", u"Сметката идва от правило или от предишните документи с доставчика."},
    {u"buy", u"Покупки", u"Плащане към доставчици", u"„Задължения › Нареди“ подготвя преводите; „SEPA файл“ ги записва за банката."},
    {u"bank", u"Банка и каса", u"Банково извлечение", u"„Импорт“ чете camt.053, MT940 и CSV и предлага разнасяне по фактури."},
    {u"bank", u"Банка и каса", u"Каса", u"Приходни и разходни ордери; следят се наличността и лимитът за плащане в брой."},
    {u"vat", u"ДДС", u"Дневници и декларация", u"Дневниците и справка-декларацията за месеца; „Файлове за НАП“ записва файловете."},
    {u"vat", u"ДДС", u"Вид на сделката", u"Документът пази вида на сделката по ЗДДС; той определя колоните в дневниците."},
    {u"fa", u"Активи", u"Амортизации", u"Планът е в „Амортизационен план“; начисляването е в „Отчети › Месечни процедури“."},
    {u"inv", u"Склад", u"Заприходяване и изписване", u"Покупката по редове заприходява, продажбата изписва; „Инвентаризация“ сравнява."},
    {u"hr", u"ТРЗ", u"Ведомост", u"„Изчисли ведомост“, после „Осчетоводи ведомост“. Отсъствията се въвеждат преди това."},
    {u"hr", u"ТРЗ", u"Декларации и плащания", u"„Декларации“: файловете за обр. 1 и 6, плащанията към бюджета и фишовете."},
    {u"rep", u"Справки", u"Период и запис", u"Месец, година или друг период; запис в Excel, CSV, PDF и JSON от лентата и „Още“."},
    {u"rep", u"Справки", u"Колони и прозорци", u"„Още › Колони на таблицата“ скрива колони; „Отвори в нов прозорец“ отделя изгледа."},
    {u"fs", u"Отчети", u"Приключване на месец", u"„Приключване“ е контролният списък; „Месечни процедури“ начислява наведнъж."},
    {u"fs", u"Отчети", u"Годишно приключване", u"„Приключи годината“; после „Пакет за обявяване на ГФО“ и „Годишен отчет към НСИ“."},
    {u"fs", u"Отчети", u"Втора книга (НСС и МСС)", u"„Още › Втора книга“: корекции само за другата база; ведомост, баланс и ОПР по нея."},
    {u"nom", u"Номенклатури", u"Сметки и контрагенти", u"„Нов“ добавя, двойно щракване променя. Правилата за контиране са в „Още“."},
    {u"file", u"Начало", u"Шифрован архив", u"„Файл › Сигурност › Шифрован архив“: копие с парола. Без паролата не се отваря."},
    {u"file", u"Начало", u"Лични данни", u"„Файл › Сигурност › Лични данни“: данните за лице като файл, заличаване, регистър."},
    {u"file", u"Държава", u"SAF-T", u"„Файл › SAF-T“: месечният файл, какво липсва и връзката на сметките с номенклатурата."},
    {u"help", u"Програмата", u"Достъпност", u"„Файл › Настройки › Достъпност“: по-силен контраст и размер на интерфейса."},
};

} // namespace

// Parses the keys and writes them back in the platform's notation, then puts a space for each
// plus: on Windows "Ctrl+K" becomes "Ctrl K". Since every plus is replaced, the plus key itself
// can't be part of a sequence passed here.
QString shortcut(const QString &keys)
{
    return QKeySequence::fromString(keys, QKeySequence::NativeText)
        .toString(QKeySequence::NativeText)
        .replace(QLatin1Char('+'), QLatin1Char(' '));
}

// Filters the constant topics and lists those of the tab the user came from first. The topics
// array is not empty, so the table has no rows only when the filter matches nothing.
Table guide(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Ръководство");
    t.subtitle = QStringLiteral("как се правят обичайните неща · F1 отваря темите за текущия раздел");
    t.emptyText = QStringLiteral("Няма тема с този текст.");
    t.buttons = {HeaderButton{QStringLiteral("Пълно ръководство"), QStringLiteral("ui:manual"), false},
                 HeaderButton{QStringLiteral("Клавиши"), QStringLiteral("go:help.k"), false},
                 HeaderButton{QStringLiteral("Нормативна база"), QStringLiteral("go:help.n"), false}};
    t.columns = {Column{QStringLiteral("Раздел"), 140, 1, false}, Column{QStringLiteral("Тема"), 250, 1, false},
                 Column{QStringLiteral("Как"), 0, 1, false}};
    // Trims the ends, reduces inner runs of whitespace to one space and lowers the case, so "
    // Нова   ФИРМА " becomes "нова фирма". A filter of spaces alone becomes empty and lets all
    // topics through.
    const QString filter = ctx.filter.simplified().toLower();
    // The filter is looked for as one piece of text, not word by word: "нова фирма" finds the
    // topic, "фирма нова" does not. A match in any one of topic, instructions or section is
    // enough; the tab code is not searched.
    const auto matches = [&filter](const Topic &topic) {
        return filter.isEmpty() || topic.topic.toString().toLower().contains(filter)
            || topic.howTo.toString().toLower().contains(filter) || topic.section.toString().toLower().contains(filter);
    };
    const auto add = [&t](const Topic &topic) {
        Row row;
        row.cells = {cell(topic.section.toString(), QStringLiteral("muted")), cell(topic.topic.toString(), QStringLiteral("bold")),
                     cell(topic.howTo.toString())};
        t.rows.append(row);
    };
    // The topics of the tab the user came from come first, then all the others.
    for (const bool ownTab : {true, false}) {
        // Each pass keeps the order of the array and takes the topics whose tab test equals
        // ownTab, so a topic is added at most once. With the param "vat" and no filter, the first
        // pass adds 2 topics and the second the other 27. With a param that is no topic's tab, the
        // first pass adds nothing and the second lists all 29 in order. Topics of one tab need not
        // stand together in the array: the last three of "file" still join the first four.
        for (const Topic &topic : topics) {
            if ((topic.tab == ctx.param) == ownTab && matches(topic))
                add(topic);
        }
    }
    return t;
}

// Maps a view code to its page function. The comparison is exact and case-sensitive, so "K" finds
// nothing. The letters are also used in the "go:help." keys of the buttons above and in helpNames,
// and all of these must change together.
Builder helpBuilder(const QString &view)
{
    if (view == QLatin1String("g"))
        return guide;
    if (view == QLatin1String("k"))
        return keyboard;
    if (view == QLatin1String("n"))
        return legal;
    if (view == QLatin1String("a"))
        return about;
    if (view == QLatin1String("l"))
        return licenses;
    // An unknown code gives an empty Builder, which the caller has to test for before calling it.
    return {};
}

namespace {

// The view code names the view; a further dot and what follows it are dropped.
Builder helpView(const keys::ViewKey &key)
{
    return helpBuilder(key.code);
}

// The same five codes that helpBuilder accepts, in alphabetical order. A new page needs an entry
// in both places.
QStringList helpNames()
{
    return {QStringLiteral("a"), QStringLiteral("g"), QStringLiteral("k"), QStringLiteral("l"), QStringLiteral("n")};
}

// Ignores the key and returns an empty value, so the answer is the same for all help pages,
// including a code that helpBuilder does not know.
QString openToAll(const keys::ViewKey &)
{
    return {};
}

} // namespace

// Registers one view group, "help", with the three functions above. The order inside the braces is
// fixed by the type: the view function, the access function, then the names. The last braces are
// empty because the help pages bring no verbs of their own; their buttons use keys that begin with
// "ui:", "go:" and "license:".
Domain helpDomain()
{
    return {"help", {{"help", helpView, openToAll, helpNames}}, {}};
}

} // namespace tuvel::views
