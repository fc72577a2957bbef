import Tuvel

// The program's command table: the handlers of the action keys, one set per part of the window. The main window
// makes it from this file of its own once it has shown its first frame, which so waits for none of the sets.
CommandTable {
    objectName: "commands"
    DocumentCommands {}
    FileCommands {}
    NomenclatureCommands {}
    TableCommands {}
    ClosingCommands {}
    CompanyCommands {}
    SaftCommands {}
    ExchangeCommands {}
    VatCommands {}
    AssetCommands {}
    CurrencyCommands {}
    SalesCommands {}
    BankCommands {}
    EInvoiceCommands {}
    PayrollCommands {}
    OnlineCommands {}
}
