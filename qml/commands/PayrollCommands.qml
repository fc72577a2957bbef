import QtQml
import Tuvel

// The payroll tab: the payslips of the month as a PDF and the bank file that pays the salaries.
CommandSet {
    id: payroll
    objectName: "payrollCommands"

    handlers: [
        { key: "payslips", run: () => payroll.offerExport("payslips", payslipsDialog,
                                                         () => payslipsDialog.suggest(payrollActions.suggestedPayslipsUrl())) },
        { key: "salaryFile", run: () => payroll.offerExport("salaryFile", salaryDialog,
                                                           () => salaryDialog.suggest(payrollActions.suggestedSalaryFileUrl())) }
    ]

    PayrollActions {
        id: payrollActions
        objectName: "payrollActions"
    }

    FileChooser {
        id: payslipsDialog
        title: "Фишове за заплати"
        fileMode: FileChooser.SaveFile
        defaultSuffix: "pdf"
        nameFilters: ["PDF (*.pdf)"]
        onAccepted: payrollActions.payslips(selectedFile)
    }
    FileChooser {
        id: salaryDialog
        title: "Файл за изплащане на заплати (SEPA)"
        fileMode: FileChooser.SaveFile
        defaultSuffix: "xml"
        nameFilters: ["SEPA pain.001 (*.xml)"]
        onAccepted: payrollActions.exportSalaryFile(selectedFile)
    }
}
