pragma Singleton
import QtQuick

// The navigation of the main window as plain data: tabs, the first view of each tab, view headings,
// ribbons, the "Още" menus and the pages of the file backstage. A view is addressed as "tab.view[:param]".
// A record field counts as present when its value is truthy; a command is tried as view, go, action.
QtObject {
    readonly property var tabs: [
        { key: "file", label: "Файл" },
        { key: "ops", label: "Операции" },
        { key: "sales", label: "Продажби" },
        { key: "buy", label: "Покупки" },
        { key: "bank", label: "Банка и каса" },
        { key: "vat", label: "ДДС" },
        { key: "fa", label: "Активи" },
        { key: "inv", label: "Склад" },
        { key: "hr", label: "ТРЗ" },
        { key: "rep", label: "Справки" },
        { key: "fs", label: "Отчети" },
        { key: "nom", label: "Номенклатури" },
        { key: "help", label: "Помощ" }
    ]

    // Every tab but "file", which opens the backstage.
    readonly property var defaultViews: ({ ops: "j", sales: "inv", buy: "inv", bank: "b", vat: "p", fa: "r", inv: "s", hr: "v", rep: "tb", fs: "b", nom: "ch", help: "k" })

    // tab → view → { title, sub }.
    readonly property var views: ({
        ops: {
            j: { title: "Журнал на операциите", sub: "всички документи за периода" }
        },
        sales: {
            inv: { title: "Издадени фактури", sub: "продажби за периода" },
            rec: { title: "Вземания от клиенти", sub: "възрастов анализ" },
            q: { title: "Оферти и проформи", sub: "" },
            o: { title: "Поръчки от клиенти", sub: "" },
            td: { title: "Оферта или поръчка", sub: "" },
            pl: { title: "Ценови листи", sub: "" },
            sub: { title: "Абонаменти", sub: "" },
            age: { title: "Вземания по клиенти", sub: "" },
            int: { title: "Лихви за забава", sub: "" }
        },
        buy: {
            inv: { title: "Фактури от доставчици", sub: "покупки за периода" },
            pay: { title: "Задължения и предстоящи плащания", sub: "график на плащанията" },
            o: { title: "Поръчки към доставчици", sub: "" },
            td: { title: "Поръчка към доставчик", sub: "" },
            age: { title: "Задължения по доставчици", sub: "" }
        },
        bank: {
            b: { title: "Банкова сметка", sub: "движения и салдо" },
            c: { title: "Касова книга", sub: "движения и наличност" },
            r: { title: "Банково равнение", sub: "по сметка" },
            a: { title: "Сметки и каси", sub: "" },
            bp: { title: "Плащания към бюджета", sub: "" },
            ln: { title: "Кредити, лизинги и депозити", sub: "" }
        },
        vat: {
            p: { title: "Дневник за покупките", sub: "данъчен период" },
            s: { title: "Дневник за продажбите", sub: "данъчен период" },
            d: { title: "Справка-декларация по ЗДДС", sub: "данъчен период" },
            v: { title: "VIES декларация", sub: "данъчен период" },
            k: { title: "Данъчен календар", sub: "предстоящи срокове" },
            r: { title: "Видове сделки по ЗДДС", sub: "" },
            pc: { title: "Частичен данъчен кредит", sub: "" },
            ca: { title: "Касова отчетност на ДДС", sub: "" },
            oss: { title: "Режим OSS", sub: "" },
            is: { title: "Интрастат", sub: "" }
        },
        fa: {
            r: { title: "Регистър на дълготрайните активи", sub: "инвентарна книга" },
            p: { title: "Амортизационен план", sub: "счетоводен (САП) и данъчен (ДАП)" },
            card: { title: "Картон на актив", sub: "" },
            mv: { title: "Движение на активите", sub: "" },
            fd: { title: "Напълно амортизирани активи", sub: "" },
            cnt: { title: "Инвентаризации на активите", sub: "" }
        },
        inv: {
            s: { title: "Наличности", sub: "средно претеглена цена" },
            m: { title: "Движения", sub: "складови документи" },
            r: { title: "Покупки за заприхождаване", sub: "разпределяне по стоки" },
            i: { title: "Инвентаризационен опис", sub: "книжни наличности" },
            c: { title: "Стоки и услуги", sub: "каталог с цени" },
            w: { title: "Наличности по складове", sub: "" },
            k: { title: "Складова картичка", sub: "" },
            l: { title: "Партиди и серийни номера", sub: "" },
            al: { title: "Сигнали и залежали стоки", sub: "" },
            t: { title: "Оборотна ведомост по стоки", sub: "" },
            rs: { title: "Резервации", sub: "" },
            rc: { title: "Рецепти", sub: "" },
            po: { title: "Производствени поръчки", sub: "" }
        },
        hr: {
            p: { title: "Персонал", sub: "служители и договори" },
            v: { title: "Ведомост за заплати", sub: "за месеца" },
            d: { title: "Декларации и файлове", sub: "НАП, НОИ и банка" },
            ao: { title: "Подотчетни лица", sub: "" },
            f: { title: "Досие на служител", sub: "" },
            ps: { title: "Фиш за заплата", sub: "" },
            ab: { title: "Отпуски и болнични", sub: "" },
            pe: { title: "Елементи на заплатата", sub: "" },
            ts: { title: "Присъствена форма", sub: "" },
            lv: { title: "Платен отпуск и провизия", sub: "" },
            ip: { title: "Видове осигурени", sub: "" },
            d1: { title: "Декларация образец № 1", sub: "" },
            is: { title: "Вноски по фондове", sub: "" },
            etz: { title: "Трудови записи", sub: "" },
            at: { title: "Годишен данък", sub: "" },
            noi: { title: "Болнични листове", sub: "" }
        },
        rep: {
            tb: { title: "Оборотна ведомост", sub: "синтетична · за периода" },
            gl: { title: "Главна книга", sub: "движение по сметка" },
            ch: { title: "Хронологичен регистър", sub: "всички осчетоводени статии" },
            cb: { title: "Шахматна ведомост", sub: "дебит × кредит" },
            pc: { title: "Картон на контрагент", sub: "салда и движения по контрагенти" },
            kr: { title: "Корекции от минали периоди", sub: "" },
            an: { title: "Обороти по аналитични признаци", sub: "" },
            ad: { title: "Аномалии и дубликати", sub: "" },
            att: { title: "Прикачени файлове", sub: "" },
            ret: { title: "Срокове за съхранение", sub: "" },
            fx: { title: "Валутни позиции", sub: "" },
            q: { title: "Генератор на справки", sub: "" },
            cmp: { title: "Сравнение на периоди", sub: "" },
            kpi: { title: "Табло с показатели", sub: "" },
            cff: { title: "Прогноза за паричните средства", sub: "" },
            sch: { title: "Графици за изпращане", sub: "" },
            seg: { title: "Резултат по центрове и проекти", sub: "" }
        },
        fs: {
            b: { title: "Счетоводен баланс", sub: "" },
            cf: { title: "Отчет за паричните потоци", sub: "" },
            eq: { title: "Отчет за собствения капитал", sub: "" },
            nca: { title: "Справка за нетекущите активи", sub: "" },
            rat: { title: "Финансови коефициенти", sub: "" },
            map: { title: "Връзка между сметките и редовете", sub: "" },
            nt: { title: "Приложение към финансовия отчет", sub: "" },
            pl: { title: "Отчет за приходите и разходите", sub: "за периода" },
            c: { title: "Приключване на период", sub: "контролен списък преди заключване" },
            df: { title: "Разсрочвания", sub: "" },
            me: { title: "Месечни процедури", sub: "" },
            gfo: { title: "Пакет за обявяване на ГФО", sub: "" },
            nsi: { title: "Годишен отчет към НСИ", sub: "" },
            ac: { title: "Начисления", sub: "" },
            tx: { title: "Корпоративен данък", sub: "" },
            ta: { title: "Авансови вноски", sub: "" },
            te: { title: "Данък върху разходите", sub: "" },
            wh: { title: "Данък при източника", sub: "" }
        },
        nom: {
            ch: { title: "Сметкоплан", sub: "индивидуален, по примерния национален сметкоплан" },
            p: { title: "Контрагенти", sub: "клиенти и доставчици" },
            v: { title: "ДДС ставки и видове сделки", sub: "по ЗДДС" },
            d: { title: "Видове документи и номерация", sub: "автоматична номерация без пропуски" },
            dr: { title: "Правила по документ", sub: "" },
            r: { title: "Правила за автоматично контиране", sub: "прилагат се при импорт и въвеждане" },
            o: { title: "Начални салда", sub: "към началото на годината" },
            t: { title: "Шаблони и периодични операции", sub: "" },
            x: { title: "Валутни курсове", sub: "ЕЦБ" },
            u: { title: "Мерни единици", sub: "" },
            ob: { title: "Обекти", sub: "" },
            an: { title: "Аналитични признаци", sub: "" },
            prj: { title: "Проекти и договори", sub: "" },
            alc: { title: "Разпределение на общи разходи", sub: "" },
            map: { title: "Съответствие на сметки", sub: "" },
            pt: { title: "Условия на плащане", sub: "" },
            cur: { title: "Валути", sub: "" }
        },
        help: {
            g: { title: "Ръководство", sub: "" },
            k: { title: "Клавишни комбинации", sub: "" },
            n: { title: "Нормативна база", sub: "поддържани изисквания" },
            a: { title: "За програмата", sub: "" },
            l: { title: "Лицензи", sub: "компоненти с отворен код" }
        }
    })

    // tab → ribbon groups; a button has icon, label, at most one of view/go/action,
    // and optionally primary, needs (condition enabling it), toggle (condition showing it on) and otherLabel (the
    // caption the main window's labels give it in its other state, for its width).
    readonly property var ribbons: ({
        ops: [
            { label: "ИЗГЛЕД", buttons: [
                { icon: "unfold_more", label: "Разгъни всички", otherLabel: "Свий всички", action: "expandAll" }
            ] },
            { label: "НОВ ДОКУМЕНТ", buttons: [
                { icon: "receipt_long", label: "Фактура", action: "new:sell", needs: "open" },
                { icon: "account_balance", label: "Банка", action: "new:bank", needs: "open" },
                { icon: "payments", label: "Каса", action: "new:cash", needs: "open" },
                { icon: "post_add", label: "Ордер", action: "new:order", needs: "open" }
            ] },
            { label: "ДОКУМЕНТ", buttons: [
                { icon: "visibility", label: "Преглед", action: "preview", needs: "selection" },
                { icon: "content_copy", label: "Клонирай", action: "clone", needs: "clone" },
                { icon: "replay", label: "Сторно", action: "storno", needs: "storno" },
                { icon: "delete", label: "Изтрий", action: "delete", needs: "draft" }
            ] },
            { label: "ОСЧЕТОВОДЯВАНЕ", buttons: [
                { icon: "task_alt", label: "Осчетоводи", action: "post", primary: true, needs: "draft" },
                { icon: "bookmarks", label: "От шаблон", action: "form:template:use", needs: "open" },
                { icon: "bookmark_add", label: "Запази като шаблон", action: "saveTemplate", needs: "templatable" },
                { icon: "balance", label: "Равнение", action: "reconcile" }
            ] }
        ],
        sales: [
            { label: "ИЗГЛЕД", buttons: [
                { icon: "receipt_long", label: "Фактури", view: "inv" },
                { icon: "hourglass_bottom", label: "Вземания", view: "rec" }
            ] },
            { label: "НОВ", buttons: [
                { icon: "add_circle", label: "Фактура", action: "new:sell", primary: true, needs: "open" },
                { icon: "exposure", label: "Кредитно известие", action: "creditNote", needs: "postedSale" }
            ] },
            { label: "ДОКУМЕНТ", buttons: [
                { icon: "visibility", label: "Преглед", action: "preview", needs: "selection" },
                { icon: "mail", label: "Изпрати", action: "send", needs: "selection" }
            ] },
            { label: "ПЕРИОД", buttons: [
                { icon: "calendar_view_month", label: "Месец", action: "range:month", toggle: "rangeMonth" },
                { icon: "date_range", label: "От началото на годината", action: "range:ytd", toggle: "rangeYtd" },
                { icon: "edit_calendar", label: "Друг период", action: "range:custom", toggle: "rangeCustom" }
            ] },
            { label: "ВЗЕМАНИЯ", buttons: [
                { icon: "notifications", label: "Напомняния", action: "reminders" },
                { icon: "handshake", label: "Потвърждение на салда", action: "confirmations" }
            ] }
        ],
        buy: [
            { label: "ИЗГЛЕД", buttons: [
                { icon: "receipt_long", label: "Фактури", view: "inv" },
                { icon: "schedule", label: "Задължения", view: "pay" }
            ] },
            { label: "НОВ", buttons: [
                { icon: "add_circle", label: "Фактура", action: "new:buy", primary: true, needs: "open" },
                { icon: "public", label: "Протокол чл. 117", action: "new:vop", needs: "open" },
                { icon: "document_scanner", label: "От скан", go: ["rep", "att:inbox"] }
            ] },
            { label: "ДОКУМЕНТ", buttons: [
                { icon: "visibility", label: "Преглед", action: "preview", needs: "selection" }
            ] },
            { label: "ПЕРИОД", buttons: [
                { icon: "calendar_view_month", label: "Месец", action: "range:month", toggle: "rangeMonth" },
                { icon: "date_range", label: "От началото на годината", action: "range:ytd", toggle: "rangeYtd" },
                { icon: "edit_calendar", label: "Друг период", action: "range:custom", toggle: "rangeCustom" }
            ] },
            { label: "ПЛАЩАНИЯ", buttons: [
                { icon: "send", label: "SEPA файл", action: "sepa" }
            ] }
        ],
        bank: [
            { label: "ИЗГЛЕД", buttons: [
                { icon: "account_balance", label: "Банка", view: "b" },
                { icon: "payments", label: "Касова книга", view: "c" },
                { icon: "balance", label: "Равнение", view: "r" }
            ] },
            { label: "НОВ", buttons: [
                { icon: "post_add", label: "Извлечение", action: "new:bank", needs: "open" },
                { icon: "upload_file", label: "Импорт на извлечение", action: "camt", primary: true, needs: "open" },
                { icon: "add_circle", label: "ПКО", action: "new:cashIn", needs: "open" },
                { icon: "remove_circle", label: "РКО", action: "new:cash", needs: "open" }
            ] }
        ],
        vat: [
            { label: "ДНЕВНИЦИ", buttons: [
                { icon: "shopping_cart", label: "Покупки", view: "p" },
                { icon: "sell", label: "Продажби", view: "s" }
            ] },
            { label: "ДЕКЛАРАЦИИ", buttons: [
                { icon: "fact_check", label: "Справка-декларация", view: "d" },
                { icon: "public", label: "VIES", view: "v" }
            ] },
            { label: "СРОКОВЕ", buttons: [
                { icon: "calendar_month", label: "Календар", view: "k" }
            ] },
            { label: "НАП", buttons: [
                { icon: "ios_share", label: "Файлове за НАП", action: "napFiles", primary: true },
                { icon: "rule", label: "Проверка", action: "vatCheck" }
            ] }
        ],
        fa: [
            { label: "ИЗГЛЕД", buttons: [
                { icon: "inventory_2", label: "Регистър", view: "r" },
                { icon: "trending_down", label: "Амортизационен план", view: "p" }
            ] },
            { label: "АКТИВ", buttons: [
                { icon: "add_circle", label: "Нов актив", action: "form:asset:new", needs: "open" },
                { icon: "edit", label: "Промени", action: "editSelected", needs: "rowKey" }
            ] },
            { label: "ОПЕРАЦИИ", buttons: [
                { icon: "task_alt", label: "Начисли амортизации", action: "run:assets:accrue", primary: true, needs: "open" }
            ] }
        ],
        inv: [
            { label: "ИЗГЛЕД", buttons: [
                { icon: "warehouse", label: "Наличности", view: "s" },
                { icon: "sell", label: "Стоки и услуги", view: "c" },
                { icon: "swap_vert", label: "Движения", view: "m" },
                { icon: "move_to_inbox", label: "За заприхождаване", view: "r" }
            ] },
            { label: "СТОКА", buttons: [
                { icon: "add_circle", label: "Нова стока", action: "form:item:new", needs: "open" },
                { icon: "edit", label: "Промени", action: "editSelected", needs: "rowKey" }
            ] },
            { label: "ОПЕРАЦИИ", buttons: [
                { icon: "outbox", label: "Изписване", action: "form:stockout:new", primary: true, needs: "open" },
                { icon: "checklist", label: "Инвентаризация", view: "i" }
            ] }
        ],
        hr: [
            { label: "ИЗГЛЕД", buttons: [
                { icon: "badge", label: "Персонал", view: "p" },
                { icon: "request_quote", label: "Ведомост", view: "v" },
                { icon: "description", label: "Декларации", view: "d" }
            ] },
            { label: "СЛУЖИТЕЛ", buttons: [
                { icon: "person_add", label: "Нов служител", action: "form:employee:new", needs: "open" },
                { icon: "edit", label: "Промени", action: "editSelected", needs: "rowKey" }
            ] },
            { label: "ОПЕРАЦИИ", buttons: [
                { icon: "calculate", label: "Изчисли ведомост", action: "run:payroll:prepare", needs: "open" },
                { icon: "task_alt", label: "Осчетоводи ведомост", action: "run:payroll:post", primary: true, needs: "payrollPost" },
                { icon: "mail", label: "Фишове", action: "payslips" },
                { icon: "send", label: "Файл за заплати", action: "salaryFile" }
            ] }
        ],
        rep: [
            { label: "СПРАВКИ", buttons: [
                { icon: "table_chart", label: "Оборотна ведомост", view: "tb" },
                { icon: "menu_book", label: "Главна книга", view: "gl" },
                { icon: "format_list_numbered", label: "Хронологичен регистър", view: "ch" },
                { icon: "grid_on", label: "Шахматна ведомост", view: "cb" },
                { icon: "contacts", label: "Контрагенти", view: "pc" }
            ] },
            { label: "ВИД", buttons: [
                { icon: "account_tree", label: "Аналитична", action: "analytic", toggle: "analytic" }
            ] },
            { label: "ПЕРИОД", buttons: [
                { icon: "calendar_view_month", label: "Месец", action: "range:month", toggle: "rangeMonth" },
                { icon: "date_range", label: "От началото на годината", action: "range:ytd", toggle: "rangeYtd" },
                { icon: "edit_calendar", label: "Друг период", action: "range:custom", toggle: "rangeCustom" }
            ] },
            { label: "ИЗХОД", buttons: [
                { icon: "currency_exchange", label: "Втора валута", action: "bgn", toggle: "bgn" },
                { icon: "table_view", label: "Excel", action: "export:xlsx" },
                { icon: "csv", label: "CSV", action: "export:csv" },
                { icon: "picture_as_pdf", label: "PDF", action: "export:pdf" },
                { icon: "print", label: "Печат", action: "print" }
            ] }
        ],
        fs: [
            { label: "ОТЧЕТИ", buttons: [
                { icon: "account_balance_wallet", label: "Баланс", view: "b" },
                { icon: "bar_chart", label: "Приходи и разходи", view: "pl" }
            ] },
            { label: "ПЕРИОД", buttons: [
                { icon: "lock", label: "Приключване", view: "c" },
                { icon: "calendar_view_month", label: "Месец", action: "range:month", toggle: "rangeMonth" },
                { icon: "date_range", label: "От началото на годината", action: "range:ytd", toggle: "rangeYtd" },
                { icon: "edit_calendar", label: "Друг период", action: "range:custom", toggle: "rangeCustom" }
            ] },
            { label: "ГОДИНА", buttons: [
                { icon: "event_available", label: "Приключи годината", action: "yearClose" },
                { icon: "start", label: "Начални салда", action: "carryForward" }
            ] },
            { label: "ИЗХОД", buttons: [
                { icon: "currency_exchange", label: "Втора валута", action: "bgn", toggle: "bgn" },
                { icon: "table_view", label: "Excel", action: "export:xlsx" },
                { icon: "picture_as_pdf", label: "PDF", action: "export:pdf" },
                { icon: "print", label: "Печат", action: "print" }
            ] }
        ],
        nom: [
            { label: "РЕГИСТРИ", buttons: [
                { icon: "account_tree", label: "Сметкоплан", view: "ch" },
                { icon: "group", label: "Контрагенти", view: "p" },
                { icon: "start", label: "Начални салда", view: "o" },
                { icon: "bookmarks", label: "Шаблони", view: "t" },
                { icon: "currency_exchange", label: "Валутни курсове", view: "x" }
            ] },
            { label: "НАСТРОЙКИ", buttons: [
                { icon: "percent", label: "ДДС сделки", view: "v" },
                { icon: "description", label: "Видове документи", view: "d" },
                { icon: "bolt", label: "Правила", view: "r" }
            ] },
            { label: "ЗАПИС", buttons: [
                { icon: "add_circle", label: "Нов", action: "nomNew", primary: true, needs: "nomNew" },
                { icon: "edit", label: "Промени", action: "editSelected", needs: "rowKey" },
                { icon: "delete", label: "Изтрий", action: "deleteSelected", needs: "deletable" }
            ] },
            { label: "ДЕЙСТВИЯ", buttons: [
                { icon: "verified", label: "Проверка VIES", action: "vies", needs: "partnerSelected" },
                { icon: "upload_file", label: "Импорт CSV", action: "importOpening", needs: "openingView" },
                { icon: "menu_book", label: "Главна книга", action: "ledgerSelected", needs: "accountSelected" }
            ] }
        ],
        help: [
            { label: "ПОМОЩ", buttons: [
                { icon: "menu_book", label: "Ръководство", view: "g" },
                { icon: "keyboard", label: "Клавиши", view: "k" },
                { icon: "gavel", label: "Нормативна база", view: "n" },
                { icon: "info", label: "За програмата", view: "a" },
                { icon: "description", label: "Лицензи", view: "l" }
            ] }
        ]
    })

    // tab → entries of the menu "Още"; an entry has label, one of view/go/action and optionally needs.
    readonly property var more: ({
        ops: [
            { label: "Промени черновата", action: "editDraft", needs: "draft" },
            { label: "Прикачи файл към документа", action: "attachToSelection", needs: "selection" },
            { label: "Прикачи файл към избраната статия", action: "attachToEntry", needs: "line" },
            { label: "Файлове на документа", action: "filesOfSelection", needs: "selection" },
            { label: "Авансов отчет", action: "new:expense", needs: "open" },
            { label: "Разсрочвания", go: ["fs", "df"] },
            { label: "Начисления", go: ["fs", "ac"] },
            { label: "Кредити, лизинги и депозити", go: ["bank", "ln"] },
            { label: "Всички прикачени файлове", go: ["rep", "att"] },
            { label: "Дневници по ЗДДС", go: ["vat", "p"] },
            { label: "Справка-декларация по ЗДДС", go: ["vat", "d"] },
            { label: "Обороти по аналитични признаци", go: ["rep", "an"] }
        ],
        sales: [
            { label: "Оферти и проформи", view: "q" },
            { label: "Поръчки от клиенти", view: "o" },
            { label: "Ценови листи", view: "pl" },
            { label: "Абонаменти", view: "sub" },
            { label: "Вземания по клиенти", view: "age" },
            { label: "Валутни позиции и преоценка", go: ["rep", "fx"] },
            { label: "Лихви за забава", view: "int" },
            { label: "Кредитен контрол", action: "form:creditctl" },
            { label: "Електронна фактура (UBL)", action: "exportUbl", needs: "einvoice" },
            { label: "Кредитно известие за част от фактурата", action: "noteCredit", needs: "postedSale" },
            { label: "Дебитно известие към фактурата", action: "noteDebit", needs: "postedSale" },
            { label: "Прикачи файл към документа", action: "attachToSelection", needs: "selection" },
            { label: "Файлове на документа", action: "filesOfSelection", needs: "selection" }
        ],
        buy: [
            { label: "Поръчки към доставчици", view: "o" },
            { label: "Импорт на електронна фактура (UBL)", action: "importUbl", needs: "open" },
            { label: "Митническа декларация (внос)", action: "form:customs:new", needs: "open" },
            { label: "Задължения по доставчици", view: "age" },
            { label: "Валутни позиции и преоценка", go: ["rep", "fx"] },
            { label: "Одобрение на плащанията", action: "form:payapproval" },
            { label: "Получено кредитно известие към фактурата", action: "receivedCredit", needs: "postedPurchase" },
            { label: "Получено дебитно известие към фактурата", action: "receivedDebit", needs: "postedPurchase" },
            { label: "Прикачи файл към документа", action: "attachToSelection", needs: "selection" },
            { label: "Файлове на документа", action: "filesOfSelection", needs: "selection" }
        ],
        bank: [
            { label: "Сметки и каси", view: "a" },
            { label: "Плащания към бюджета", view: "bp" },
            { label: "Кредити, лизинги и депозити", view: "ln" },
            { label: "Отчитане на плащанията с карти", action: "form:possettle" }
        ],
        vat: [
            { label: "Видове сделки по ЗДДС", view: "r" },
            { label: "Частичен данъчен кредит", view: "pc" },
            { label: "Касова отчетност", view: "ca" },
            { label: "Митническа декларация (внос)", action: "form:customs:new", needs: "open" },
            { label: "Режим OSS", view: "oss" },
            { label: "Интрастат", view: "is" }
        ],
        fa: [
            { label: "Движение на активите", view: "mv" },
            { label: "Напълно амортизирани активи", view: "fd" },
            { label: "Инвентаризации", view: "cnt" },
            { label: "Етикети с баркод", action: "assetLabels", needs: "open" },
            { label: "Прикачи файл към актива", action: "attachToSelection", needs: "rowKey" },
            { label: "Файлове на актива", action: "filesOfSelection", needs: "rowKey" }
        ],
        inv: [
            { label: "Наличности по складове", view: "w" },
            { label: "Оборотна ведомост по стоки", view: "t" },
            { label: "Партиди и серийни номера", view: "l" },
            { label: "Сигнали и залежали стоки", view: "al" },
            { label: "Резервации", view: "rs" },
            { label: "Рецепти и калкулация", view: "rc" },
            { label: "Производствени поръчки", view: "po" },
            { label: "Преместване между складове", action: "form:stockmove:new", needs: "open" },
            { label: "Приемане без покупка (върнато, излишък)", action: "form:stockback:new", needs: "open" },
            { label: "Резултат от инвентаризация", action: "form:stockcount:new", needs: "open" },
            { label: "Разходи по доставка", action: "form:stockcosts:new", needs: "open" },
            { label: "Обезценка на стока", action: "form:stockdown:new", needs: "open" }
        ],
        hr: [
            { label: "Елементи на заплатата за месеца", view: "pe" },
            { label: "Отпуски и болнични", view: "ab" },
            { label: "Присъствена форма", view: "ts" },
            { label: "Платен отпуск и провизия", view: "lv" },
            { label: "Видове осигурени", view: "ip" },
            { label: "Вноски по фондове", view: "is" },
            { label: "Декларация образец № 1", view: "d1" },
            { label: "Трудови записи", view: "etz" },
            { label: "Годишен данък и служебни бележки", view: "at" },
            { label: "Болнични листове", view: "noi" },
            { label: "Подотчетни лица", view: "ao" },
            { label: "Авансов отчет", action: "new:expense", needs: "open" },
            { label: "Служебен аванс в брой", action: "new:advance", needs: "open" }
        ],
        rep: [
            { label: "Табло с показатели", view: "kpi" },
            { label: "Резултат по центрове и проекти", view: "seg" },
            { label: "Генератор на справки", view: "q" },
            { label: "Сравнение на периоди", view: "cmp" },
            { label: "Прогноза за паричните средства", view: "cff" },
            { label: "Графици за изпращане", view: "sch" },
            { label: "Прикачени файлове", view: "att" },
            { label: "Срокове за съхранение", view: "ret" },
            { label: "Обороти по аналитични признаци", view: "an" },
            { label: "Аномалии и дубликати", view: "ad" },
            { label: "Запиши справката като JSON", action: "export:json" },
            { label: "Валутни позиции и преоценка", view: "fx" },
            { label: "Втора валута на справките", action: "form:report2" },
            { label: "Корекции от минали периоди", view: "kr" }
        ],
        fs: [
            { label: "Парични потоци", view: "cf" },
            { label: "Собствен капитал", view: "eq" },
            { label: "Нетекущи активи", view: "nca" },
            { label: "Приложение", view: "nt" },
            { label: "Финансови коефициенти", view: "rat" },
            { label: "Връзка между сметките и редовете", view: "map" },
            { label: "Втора книга (НСС и МСС)", view: "bk" },
            { label: "Месечни процедури", view: "me" },
            { label: "Пакет за обявяване на ГФО", view: "gfo" },
            { label: "Годишен отчет към НСИ", view: "nsi" },
            { label: "Разсрочвания", view: "df" },
            { label: "Начисления", view: "ac" },
            { label: "Валутни позиции и преоценка", go: ["rep", "fx"] },
            { label: "Корпоративен данък", view: "tx" },
            { label: "Авансови вноски", view: "ta" },
            { label: "Данък върху разходите", view: "te" },
            { label: "Данък при източника", view: "wh" }
        ],
        nom: [
            { label: "Прикачи файл към контрагента", action: "attachToSelection", needs: "partnerSelected" },
            { label: "Файлове на контрагента", action: "filesOfSelection", needs: "partnerSelected" },
            { label: "Правила по документ", view: "dr" },
            { label: "Условия на плащане", view: "pt" },
            { label: "Валути", view: "cur" },
            { label: "Аналитични признаци", view: "an" },
            { label: "Проекти и договори", view: "prj" },
            { label: "Разпределение на общи разходи", view: "alc" },
            { label: "Съответствие на сметки", view: "map" },
            { label: "Мерни единици", view: "u" },
            { label: "Обекти", view: "ob" }
        ]
    })

    // Appended to the menu of every tab but "ops" while its view shows a table.
    readonly property var common: [
        { label: "Колони на таблицата", action: "columns" },
        { label: "Отвори в нов прозорец", action: "newWindow" },
        { label: "Помощ за този раздел (F1)", action: "help" }
    ]

    // Pages of the file backstage; "exit" leaves it, gap puts 14 px above the entry.
    readonly property var backstage: [
        { key: "new", icon: "add_circle", label: "Нов" },
        { key: "open", icon: "folder_open", label: "Фирми" },
        { key: "co", icon: "domain", label: "Данни за фирмата" },
        { key: "per", icon: "date_range", label: "Периоди", gap: true },
        { key: "users", icon: "group", label: "Потребители и права" },
        { key: "audit", icon: "history", label: "Одитна следа" },
        { key: "sec", icon: "lock", label: "Сигурност" },
        { key: "nt", icon: "notifications", label: "Известия и задачи", gap: true },
        { key: "sf", icon: "fact_check", label: "SAF-T" },
        { key: "exp", icon: "ios_share", label: "Експорт и интеграции" },
        { key: "set", icon: "settings", label: "Настройки" },
        { key: "exit", icon: "logout", label: "Изход", gap: true }
    ]
}
