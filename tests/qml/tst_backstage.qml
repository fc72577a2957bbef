import QtQuick
import QtTest
import Tuvel

Item {
    id: scene
    width: 1280
    height: 800

    TableModel {
        id: fileTable
        view: backstage.page !== "new" ? "file." + backstage.page : ""
    }

    Backstage {
        id: backstage
        anchors.fill: parent
        table: fileTable
        companyName: "Тест ООД"
    }

    SignalSpy { id: pageSpy; target: backstage; signalName: "pageSelected" }
    SignalSpy { id: exitSpy; target: backstage; signalName: "exitRequested" }
    SignalSpy { id: documentSpy; target: backstage; signalName: "documentRequested" }
    SignalSpy { id: payrollSpy; target: backstage; signalName: "payrollRequested" }
    SignalSpy { id: companySpy; target: backstage; signalName: "companyFormRequested" }
    SignalSpy { id: importSpy; target: backstage; signalName: "importRequested" }

    TestCase {
        name: "Backstage"
        when: windowShown

        function init() {
            backstage.page = "new"
            for (const spy of [pageSpy, exitSpy, documentSpy, payrollSpy, companySpy, importSpy])
                spy.clear()
        }

        function test_pageList() {
            const keys = Navigation.backstage.map(p => p.key)
            compare(keys, ["new", "open", "co", "per", "users", "audit", "sec", "nt", "sf", "exp", "set", "exit"])
            compare(Navigation.backstage.filter(p => p.gap).map(p => p.label), ["Периоди", "Известия и задачи", "Изход"])
            const per = findChild(backstage, "page_per")
            const co = findChild(backstage, "page_co")
            compare(per.y - co.y, 38 + 14)
            compare(findChild(backstage, "versionLine").text, "Orvexa · версия " + App.version)
            compare(backstage.interactiveItems.length, 2)

            mouseClick(findChild(backstage, "page_exit"))
            compare(pageSpy.signalArguments[0][0], "exit")
            mouseClick(findChild(backstage, "backButton"))
            compare(exitSpy.count, 1)
        }

        function test_pagesShowTheirView_data() {
            return [
                { tag: "new page", page: "new", newPage: true, table: false, placeholder: false, current: "new" },
                { tag: "built view", page: "per", newPage: false, table: true, placeholder: false, current: "per" },
                { tag: "notices", page: "nt", newPage: false, table: true, placeholder: false, current: "nt" },
                { tag: "page off the list", page: "nothing", newPage: false, table: false, placeholder: true,
                  current: "", title: "" }
            ]
        }
        function test_pagesShowTheirView(data) {
            backstage.page = data.page
            compare(findChild(backstage, "newPage").visible, data.newPage)
            compare(findChild(backstage, "pageTable").visible, data.table)
            const placeholder = findChild(backstage, "pagePlaceholder")
            compare(placeholder.visible, data.placeholder)
            if (data.placeholder) {
                compare(placeholder.title, data.title)
                compare(placeholder.message, "Няма такъв изглед.")
            }
            compare(backstage.current ? backstage.current.key : "", data.current)
            if (data.current !== "")
                compare(findChild(backstage, "page_" + data.current).color, Theme.primaryDark)
        }

        function test_newPageSignals() {
            const page = findChild(backstage, "newPage")
            // Documents: every kind but the payroll sheet, which asks for its view.
            for (let i = 0; i < 5; ++i)
                mouseClick(findChild(page, "document_" + i))
            compare(documentSpy.signalArguments.map(a => a[0]), ["sell", "bank", "cash", "vop"])
            compare(payrollSpy.count, 1)

            // The pill is no click on its card.
            mouseClick(findChild(page, "importPill"))
            compare(importSpy.count, 1)
            compare(documentSpy.count, 4)
            mouseClick(findChild(page, "operationCard"), 30, 30)
            compare(documentSpy.count, 5)
            compare(documentSpy.signalArguments[4][0], "order")

            // The basis option emits nothing; the card then asks with the chosen basis.
            const company = findChild(page, "companyCard")
            mouseClick(company, 30, 30)
            compare(companySpy.signalArguments[0][0], "НСС")
            mouseClick(findChild(page, "basis_МСС"))
            mouseClick(findChild(page, "basis_МСС"))
            compare(companySpy.count, 1)
            mouseClick(company, 30, 30)
            compare(companySpy.signalArguments[1][0], "МСС")
            compare(findChild(page, "documentList").height, 352)
        }
    }
}
