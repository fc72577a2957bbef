import QtQml
import Tuvel

// The closing of the year's revenue and expense accounts and the carrying of the balances forward.
CommandSet {
    objectName: "closingCommands"

    function periodYear() {
        const label = App.periodLabel
        return label.substring(label.indexOf(".") + 1)
    }

    function closeYear() {
        const y = periodYear()
        main.confirm.ask("Приключване на приходите и разходите за " + y + " г.",
                         "Ще бъде осчетоводена приключвателна статия (ПС) към 31.12." + y
                         + ", която нулира сметките от раздели 6 и 7 срещу сметка 123. Нужно е да няма чернови за годината.",
                         "Приключи", () => main.mainTable.runKey("year:close"))
    }

    function carryForward() {
        const y = periodYear()
        const n = Number(y) + 1
        main.confirm.ask("Начални салда за " + n + " г.",
                         "Крайните салда към 31.12." + y + " на сметките от раздели 1–5 (по контрагенти, където се водят така)"
                         + " ще бъдат записани като начални салда за " + n + " г. Съществуващите начални салда за " + n
                         + " г. се заменят. Ако " + y + " г. още не е приключена, салдата са предварителни: резултатът до"
                         + " момента отива по сметка 123 и прехвърлянето се повтаря след приключването.",
                         "Запиши", () => main.mainTable.runKey("year:carry"))
    }

    handlers: [
        { key: "yearClose", run: closeYear },
        { key: "carryForward", run: carryForward }
    ]
}
