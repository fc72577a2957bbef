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

    // tab → view → { title, sub, stage }; stage is the plan stage the placeholder names.
    readonly property var views: ({
        ops: {
            j: { title: "Журнал на операциите", sub: "всички документи за периода", stage: 2 }
        },
        sales: {
            inv: { title: "Издадени фактури", sub: "продажби за периода", stage: 3 },
            rec: { title: "Вземания от клиенти", sub: "възрастов анализ", stage: 3 },
            q: { title: "Оферти и проформи", sub: "", stage: 19 },
            o: { title: "Поръчки от клиенти", sub: "", stage: 19 },
            td: { title: "Оферта или поръчка", sub: "", stage: 19 },
            pl: { title: "Ценови листи", sub: "", stage: 19 },
            sub: { title: "Абонаменти", sub: "", stage: 19 },
            age: { title: "Вземания по клиенти", sub: "", stage: 20 },
            int: { title: "Лихви за забава", sub: "", stage: 20 }
        },
        buy: {
            inv: { title: "Фактури от доставчици", sub: "покупки за периода", stage: 3 },
            pay: { title: "Задължения и предстоящи плащания", sub: "график на плащанията", stage: 3 },
            o: { title: "Поръчки към доставчици", sub: "", stage: 19 },
            age: { title: "Задължения по доставчици", sub: "", stage: 20 }
        },
        bank: {
            b: { title: "Банкова сметка", sub: "движения и салдо", stage: 3 },
            c: { title: "Касова книга", sub: "движения и наличност", stage: 3 },
            r: { title: "Банково равнение", sub: "по сметка", stage: 3 },
            a: { title: "Сметки и каси", sub: "", stage: 16 },
            bp: { title: "Плащания към бюджета", sub: "", stage: 16 },
            ln: { title: "Кредити, лизинги и депозити", sub: "", stage: 22 }
        },
        vat: {
            p: { title: "Дневник за покупките", sub: "данъчен период", stage: 4 },
            s: { title: "Дневник за продажбите", sub: "данъчен период", stage: 4 },
            d: { title: "Справка-декларация по ЗДДС", sub: "данъчен период", stage: 4 },
            v: { title: "VIES декларация", sub: "данъчен период", stage: 4 },
            k: { title: "Данъчен календар", sub: "предстоящи срокове", stage: 4 },
            r: { title: "Видове сделки по ЗДДС", sub: "", stage: 13 },
            pc: { title: "Частичен данъчен кредит", sub: "", stage: 24 },
            ca: { title: "Касова отчетност на ДДС", sub: "", stage: 24 },
            oss: { title: "Режим OSS", sub: "", stage: 24 },
            is: { title: "Интрастат", sub: "", stage: 24 }
        },
        fa: {
            r: { title: "Регистър на дълготрайните активи", sub: "инвентарна книга", stage: 7 },
            p: { title: "Амортизационен план", sub: "счетоводен (САП) и данъчен (ДАП)", stage: 7 },
            card: { title: "Картон на актив", sub: "", stage: 29 },
            mv: { title: "Движение на активите", sub: "", stage: 29 },
            fd: { title: "Напълно амортизирани активи", sub: "", stage: 29 },
            cnt: { title: "Инвентаризации на активите", sub: "", stage: 29 }
        },
        inv: {
            s: { title: "Наличности", sub: "средно претеглена цена", stage: 7 },
            m: { title: "Движения", sub: "складови документи", stage: 7 },
            r: { title: "Покупки за заприхождаване", sub: "разпределяне по стоки", stage: 7 },
            i: { title: "Инвентаризационен опис", sub: "книжни наличности", stage: 7 },
            c: { title: "Стоки и услуги", sub: "каталог с цени", stage: 18 },
            w: { title: "Наличности по складове", sub: "", stage: 30 },
            k: { title: "Складова картичка", sub: "", stage: 30 },
            l: { title: "Партиди и серийни номера", sub: "", stage: 30 },
            al: { title: "Сигнали и залежали стоки", sub: "", stage: 30 },
            t: { title: "Оборотна ведомост по стоки", sub: "", stage: 30 },
            rs: { title: "Резервации", sub: "", stage: 30 },
            rc: { title: "Рецепти", sub: "", stage: 31 },
            po: { title: "Производствени поръчки", sub: "", stage: 31 }
        },
        hr: {
            p: { title: "Персонал", sub: "служители и договори", stage: 7 },
            v: { title: "Ведомост за заплати", sub: "за месеца", stage: 7 },
            d: { title: "Декларации и файлове", sub: "НАП, НОИ и банка", stage: 7 },
            ao: { title: "Подотчетни лица", sub: "", stage: 20 },
            f: { title: "Досие на служител", sub: "", stage: 32 },
            ps: { title: "Фиш за заплата", sub: "", stage: 32 },
            ab: { title: "Отпуски и болнични", sub: "", stage: 32 },
            pe: { title: "Елементи на заплатата", sub: "", stage: 32 },
            ts: { title: "Присъствена форма", sub: "", stage: 32 },
            lv: { title: "Платен отпуск и провизия", sub: "", stage: 32 },
            ip: { title: "Видове осигурени", sub: "", stage: 32 },
            d1: { title: "Декларация образец № 1", sub: "", stage: 33 },
            is: { title: "Вноски по фондове", sub: "", stage: 33 },
            etz: { title: "Трудови записи", sub: "", stage: 33 },
            at: { title: "Годишен данък", sub: "", stage: 33 },
            noi: { title: "Болнични листове", sub: "", stage: 33 }
        },
        rep: {
            tb: { title: "Оборотна ведомост", sub: "синтетична · за периода", stage: 5 },
            gl: { title: "Главна книга", sub: "движение по сметка", stage: 5 },
            ch: { title: "Хронологичен регистър", sub: "всички осчетоводени статии", stage: 5 },
            cb: { title: "Шахматна ведомост", sub: "дебит × кредит", stage: 5 },
            pc: { title: "Картон на контрагент", sub: "салда и движения по контрагенти", stage: 5 },
            kr: { title: "Корекции от минали периоди", sub: "", stage: 8 },
            an: { title: "Обороти по аналитични признаци", sub: "", stage: 14 },
            ad: { title: "Аномалии и дубликати", sub: "" },
            att: { title: "Прикачени файлове", sub: "", stage: 17 },
            ret: { title: "Срокове за съхранение", sub: "", stage: 17 },
            fx: { title: "Валутни позиции", sub: "", stage: 21 },
            q: { title: "Генератор на справки", sub: "", stage: 27 },
            cmp: { title: "Сравнение на периоди", sub: "", stage: 27 },
            kpi: { title: "Табло с показатели", sub: "", stage: 27 },
            cff: { title: "Прогноза за паричните средства", sub: "", stage: 27 },
            sch: { title: "Графици за изпращане", sub: "", stage: 27 },
            seg: { title: "Резултат по центрове и проекти", sub: "", stage: 28 }
        },
        fs: {
            b: { title: "Счетоводен баланс", sub: "", stage: 5 },
            cf: { title: "Отчет за паричните потоци", sub: "", stage: 26 },
            eq: { title: "Отчет за собствения капитал", sub: "", stage: 26 },
            nca: { title: "Справка за нетекущите активи", sub: "", stage: 26 },
            rat: { title: "Финансови коефициенти", sub: "", stage: 26 },
            map: { title: "Връзка между сметките и редовете", sub: "", stage: 26 },
            nt: { title: "Приложение към финансовия отчет", sub: "", stage: 26 },
            pl: { title: "Отчет за приходите и разходите", sub: "за периода", stage: 5 },
            c: { title: "Приключване на период", sub: "контролен списък преди заключване", stage: 5 },
            df: { title: "Разсрочвания", sub: "", stage: 22 },
            me: { title: "Месечни процедури", sub: "", stage: 34 },
            gfo: { title: "Пакет за обявяване на ГФО", sub: "", stage: 35 },
            nsi: { title: "Годишен отчет към НСИ", sub: "", stage: 35 },
            ac: { title: "Начисления", sub: "", stage: 22 },
            tx: { title: "Корпоративен данък", sub: "", stage: 25 },
            ta: { title: "Авансови вноски", sub: "", stage: 25 },
            te: { title: "Данък върху разходите", sub: "", stage: 25 },
            wh: { title: "Данък при източника", sub: "", stage: 25 }
        },
        nom: {
            ch: { title: "Сметкоплан", sub: "индивидуален, по примерния национален сметкоплан", stage: 6 },
            p: { title: "Контрагенти", sub: "клиенти и доставчици", stage: 6 },
            v: { title: "ДДС ставки и видове сделки", sub: "по ЗДДС", stage: 6 },
            d: { title: "Видове документи и номерация", sub: "автоматична номерация без пропуски", stage: 6 },
            dr: { title: "Правила по документ", sub: "" },
            r: { title: "Правила за автоматично контиране", sub: "прилагат се при импорт и въвеждане", stage: 6 },
            o: { title: "Начални салда", sub: "към началото на годината", stage: 6 },
            t: { title: "Шаблони и периодични операции", sub: "", stage: 8 },
            x: { title: "Валутни курсове", sub: "ЕЦБ", stage: 8 },
            u: { title: "Мерни единици", sub: "", stage: 12 },
            ob: { title: "Обекти", sub: "", stage: 12 },
            an: { title: "Аналитични признаци", sub: "", stage: 14 },
            prj: { title: "Проекти и договори", sub: "", stage: 28 },
            alc: { title: "Разпределение на общи разходи", sub: "", stage: 28 },
            map: { title: "Съответствие на сметки", sub: "", stage: 14 },
            pt: { title: "Условия на плащане", sub: "", stage: 20 },
            cur: { title: "Валути", sub: "", stage: 21 }
        },
        help: {
            g: { title: "Ръководство", sub: "", stage: 37 },
            k: { title: "Клавишни комбинации", sub: "", stage: 3 },
            n: { title: "Нормативна база", sub: "поддържани изисквания", stage: 3 },
            a: { title: "За програмата", sub: "", stage: 3 },
            l: { title: "Лицензи", sub: "компоненти с отворен код", stage: 9 }
        }
    })

    // tab → ribbon groups; a button has icon, label, at most one of view/go/action,
    // and optionally primary, needs (condition enabling it), toggle (condition showing it on) and stage.
    readonly property var ribbons: ({
        ops: [
            { label: "ИЗГЛЕД", buttons: [
                { icon: "unfold_more", label: "Разгъни всички", action: "expandAll" }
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
                { icon: "document_scanner", label: "От скан" }
            ] },
            { label: "ДОКУМЕНТ", buttons: [
                { icon: "visibility", label: "Преглед", action: "preview", needs: "selection" }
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
                { icon: "task_alt", label: "Осчетоводи ведомост", action: "run:payroll:post", primary: true, needs: "open" },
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

    // The notice for a command that has no view, jump or action yet.
    function stageMessage(label, stage) {
        const n = Number(stage)
        if (stage !== undefined && stage !== null && n !== 0 && !isNaN(n))
            return "\u201e" + label + "\u201c се добавя в етап " + String(n) + " от плана."
        return "\u201e" + label + "\u201c е предвидено за следваща версия."
    }
}
