import Tuvel

// The main window's backstage, made from this file of its own the first time it is opened.
Backstage {
    id: slot

    required property var main

    objectName: "backstage"
    page: main.backstagePage !== "" ? main.backstagePage : "new"
    companyName: App.companyName
    table: main.fileTable
    onPageSelected: key => slot.main.backstagePage = key === "exit" ? "" : key
    onExitRequested: slot.main.backstagePage = ""
    onDocumentRequested: kind => slot.main.newDocument(kind)
    onPayrollRequested: slot.main.selectTab("hr", "v")
    onCompanyFormRequested: basis => slot.main.formDialog.start("company:new:" + basis)
    onConfirmRequested: (row, c) => slot.main.confirm.ask(c.title, c.text, c.ok, () => slot.table.activate(row))
    onImportRequested: {
        slot.main.backstagePage = ""
        slot.main.runAction("importEntries")
    }
}
