import Tuvel

// The program's command table: the handlers of the action keys, one set per domain; the stand-ins of features not
// built yet last. The main window makes it from this file of its own, so that the sets' file dialogs are not
// imported before the window's first frame.
CommandTable {
    objectName: "commands"
    DocumentCommands {}
    FileCommands {}
    NomenclatureCommands {}
    TableCommands {}
    ClosingCommands {}
    CompanyCommands {}
    VatCommands {}
    AssetCommands {}
    CurrencyCommands {}
    ReceivableCommands {}
    BankCommands {}
    EInvoiceCommands {}
    PayrollCommands {}
    PendingCommands {}
}
