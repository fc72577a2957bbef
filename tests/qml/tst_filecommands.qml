import QtQuick
import QtTest
import Tuvel
import TuvelTest

// Every command that hands a file dialog's choice to C++, driven as the user drives it: the command's key opens
// its dialog, files or a folder are picked in it and its button is pressed. A call that QML cannot make (a list of
// URLs that Qt does not convert for a C++ parameter) throws inside the dialog's handler, where nothing shows it;
// each case so checks what the C++ side did with the choice, and a TypeError fails the test.
Item {
    id: scene

    Component {
        id: mainComponent
        Main {}
    }

    SignalSpy {
        id: attachedSpy
        signalName: "filesAttached"
    }
    SignalSpy {
        id: entriesSpy
        signalName: "entriesImported"
    }
    SignalSpy {
        id: dataSpy
        signalName: "dataImported"
    }
    SignalSpy {
        id: statementSpy
        signalName: "statementImported"
    }
    SignalSpy {
        id: accountSpy
        signalName: "statementAccountAsked"
    }

    TestCase {
        id: testCase
        name: "FileCommands"
        when: windowShown

        property var main: null
        property var toast: null
        property int documentId: 0

        // The commands leave their data behind: they work in a copy of the company of the other tests.
        function initTestCase() {
            verify(TestBooks.openCopy())
            TestBooks.seedDocuments()
            TestBooks.scalar("UPDATE cash_accounts SET iban = 'BG80BNBG96611020345678' WHERE kind = 'bank'")
            TestBooks.scalar("INSERT INTO documents (type_code, kind, number, doc_date, basis, status) VALUES "
                             + "('МО', 'order', 'F1', '2026-03-12', 'Наем за март', 'draft')")
            documentId = Number(TestBooks.scalar("SELECT max(id) FROM documents"))
            TestBooks.scalar("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                             + "VALUES (" + documentId + ", 1, '602', '503', 120000)")
            TestBooks.scalar("UPDATE documents SET status = 'posted' WHERE id = " + documentId)
            main = mainComponent.createObject(testCase, { width: 1366, height: 768 })
            verify(main)
            tryVerify(() => main.firstFrameShown)
            verify(main.commandTable())
            toast = findChild(main, "toast")
            attachedSpy.target = main.forms
            entriesSpy.target = main.forms
            dataSpy.target = main.forms
            statementSpy.target = main.actions
            accountSpy.target = main.actions
        }

        function cleanupTestCase() {
            main.destroy()
            verify(TestBooks.openOriginal())
        }

        function init() {
            failOnWarning(/TypeError|incompatible arguments/)
        }

        // The chooser of the command sets whose dialog is open.
        function openChooser() {
            const choosers = []
            for (const set of main.commandTable().setList()) {
                for (let i = 0; i < set.objects.length; ++i) {
                    if (set.objects[i].dialog !== undefined)
                        choosers.push(set.objects[i])
                }
            }
            return choosers.find(c => c && c.dialog && c.dialog.visible) || null
        }

        // Runs the key and, in the dialog it opens, picks the files by name in the chosen folder (none: the folder
        // itself) and presses its button.
        function choose(key, files) {
            main.runAction(key)
            let chooser = null
            tryVerify(() => (chooser = openChooser()) !== null, 5000, key + " opens no file dialog")
            const dialog = chooser.dialog
            dialog.openFolder(TestBooks.chosenFolder())
            if (files.length > 1) {
                for (const name of files)
                    dialog.pick(-1, name, true)
            } else if (files.length === 1) {
                dialog.nameField.text = files[0]
            }
            dialog.accept()
            compare(dialog.problem, "", key)
            verify(!chooser.dialog.visible || !dialog.opened, key)
        }

        function scalar(sql) {
            return TestBooks.scalar(sql)
        }

        function shown(text, error) {
            compare(toast.text, text)
            compare(toast.error, !!error)
        }

        // Commands whose work runs beside the window: the spy that tells its end, and what it left.
        function test_besideWindow_data() {
            const date = "12.03.2026"
            return [
                { tag: "Добави файл: one file into the incoming files", key: "attach:inbox", spy: attachedSpy,
                  files: { "бележка.txt": "бележка за склада" }, arg: 1, text: "Файлът е прикачен.",
                  check: () => compare(Number(scalar("SELECT count(*) FROM attachments a WHERE file_name = 'бележка.txt' "
                                                    + "AND NOT EXISTS (SELECT 1 FROM attachment_links l "
                                                    + "WHERE l.attachment_id = a.id)")), 1) },
                { tag: "several files to the selected document", key: "attachToSelection", spy: attachedSpy,
                  select: true, files: { "договор за наем.pdf": "%PDF-1.4 договор", "опис.txt": "опис" }, arg: 2,
                  text: "Прикачени са 2 файла.",
                  check: () => compare(Number(scalar("SELECT count(*) FROM attachment_links WHERE entity = 'document' "
                                                    + "AND entity_id = " + documentId)), 2) },
                { tag: "a new version", key: "attachVersion:", version: "договор за наем.pdf", spy: attachedSpy,
                  files: { "договор подписан.pdf": "%PDF-1.4 подписан" }, arg: 1,
                  text: "Новата версия е записана. Старата остава в историята на файла.",
                  check: () => compare(Number(scalar("SELECT count(*) FROM attachments WHERE file_name = "
                                                    + "'договор подписан.pdf' AND version_of IS NOT NULL")), 1) },
                { tag: "journal import", key: "importEntries", spy: entriesSpy,
                  files: { "статии.csv": date + ";МО;8;Ток;602;503;45,10\n" },
                  text: "Импортиран 1 документ с 1 статия като чернова.",
                  check: () => {
                      const id = entriesSpy.signalArguments[0][0]
                      verify(id > 0)
                      compare(Number(scalar("SELECT amount_cents FROM entries WHERE document_id = " + id)), 4510)
                      compare(main.journal.selectedId, id)
                  } },
                { tag: "bank statement", key: "camt", spy: statementSpy,
                  files: { "извлечение.csv": "Дата;Сума;Контрагент;IBAN;Основание\n20.03.2026;75.10;Делта;;аванс\n" },
                  text: "Импортирано извлечение — 1 движение, записано като чернова",
                  check: () => {
                      const id = statementSpy.signalArguments[0][0]
                      verify(id > 0)
                      compare(main.journal.selectedId, id)
                  } },
                { tag: "partners", key: "importFile:partners", spy: dataSpy, arg: true,
                  files: { "контрагенти.csv": "име;роля;ЕИК\nИзток ЕООД;Доставчик;204123454\n" },
                  text: "Добавен е 1 контрагент.",
                  check: () => compare(Number(scalar("SELECT count(*) FROM partners WHERE eik = '204123454'")), 1) },
                { tag: "goods and services", key: "importFile:items", spy: dataSpy, arg: true,
                  files: { "стоки.csv": "код;наименование;вид;мярка;цена\nС9;Стол;;бр;12,50\n" },
                  text: "Добавена е 1 стока или услуга.",
                  check: () => compare(Number(scalar("SELECT sale_price_micros FROM stock_items WHERE code = 'С9'")),
                                       12500000) },
                { tag: "exchange file", key: "importFile:exchange", spy: dataSpy, arg: true,
                  files: { "обмен.json": JSON.stringify({ format: "orx-exchange", version: 1, documents: [
                      { type: "МО", date: "2026-03-14", basis: "Обмен", lines: [
                          { debit: "602", credit: "503", amount: "20.50" }] }] }) },
                  text: "Добавени: 0 сметки, 0 контрагента, 0 стоки и услуги и 1 документ като чернови.",
                  check: () => compare(Number(scalar("SELECT e.amount_cents FROM entries e JOIN documents d "
                                                    + "ON d.id = e.document_id WHERE d.basis = 'Обмен'")), 2050) }
            ]
        }

        function test_besideWindow(data) {
            for (const name in data.files)
                verify(String(TestBooks.writeChosen(name, data.files[name])) !== "")
            if (data.select) {
                App.refresh()
                main.selectTab("ops")
                main.journal.reload()
                tryVerify(() => { main.journal.select(documentId); return main.sel.selectedId === documentId })
            }
            const key = data.version
                ? data.key + scalar("SELECT id FROM attachments WHERE file_name = '" + data.version + "'")
                : data.key
            data.spy.clear()
            choose(key, Object.keys(data.files))
            data.spy.wait(30000)
            if (data.arg !== undefined)
                compare(data.spy.signalArguments[0][0], data.arg)
            shown(data.text)
            data.check()
        }

        // A statement that names none of two euro accounts: the accounts are offered, none picked for the user, and
        // the one picked is what the import books on.
        function test_statementOfAnAccountChosen() {
            scalar("INSERT OR IGNORE INTO accounts (code, name, kind) VALUES ('5031', 'Сметка в друга банка', 'active')")
            scalar("INSERT INTO cash_accounts (kind, name, account_code, iban) VALUES ('bank', 'Сметка в друга банка', "
                   + "'5031', 'BG13UNCR70001599887766')")
            verify(String(TestBooks.writeChosen("втора банка.csv",
                                                "Дата;Сума;Контрагент;IBAN;Основание\n23.03.2026;-64.20;Ток АД;;ток\n")) !== "")
            accountSpy.clear()
            statementSpy.clear()
            choose("camt", ["втора банка.csv"])
            accountSpy.wait(30000)
            compare(statementSpy.count, 0)
            const dialog = findChild(main, "statementAccountDialog")
            verify(dialog)
            tryCompare(dialog, "opened", true)
            compare(dialog.accounts.map(a => a.code).join(" "), "503 5031")
            compare(dialog.accounts[1].iban, "BG13 UNCR 7000 1599 8877 66")
            // Nothing is picked: the button asks for a choice and the dialog stays.
            dialog.confirm()
            verify(dialog.opened)
            const second = findChild(dialog.contentItem, "statementAccount:5031")
            verify(second)
            mouseClick(second)
            compare(dialog.chosen, 1)
            if (shotFolder !== "") {
                main.width = 1280
                main.height = 720
                wait(300)
                grabImage(main.contentItem).save(shotFolder + "/statement-account.png")
                main.width = 1366
                main.height = 768
            }
            dialog.confirm()
            statementSpy.wait(30000)
            const id = statementSpy.signalArguments[0][0]
            verify(id > 0)
            compare(scalar("SELECT account_code FROM bank_statements WHERE document_id = " + id), "5031")
            compare(scalar("SELECT credit_code || ' ' || amount_cents FROM entries WHERE document_id = " + id), "5031 6420")
            scalar("UPDATE cash_accounts SET active = 0 WHERE account_code = '5031'")
        }

        // Files written into the chosen folder beside the window: the toast at their end and a file they left.
        function test_besideFolder_data() {
            const at = name => TestBooks.chosenPath(name)
            return [
                { tag: "exchange file", key: "exchangeFile:2026", written: "orx-obmen-2026.json",
                  text: "Данните за 2026 г. са записани: " + at("orx-obmen-2026.json") },
                { tag: "BI views", key: "biFile", written: "Orvexa BI/bi_partners.csv",
                  text: "Записани са 5 таблици в " + at("Orvexa BI") },
                // The test company has no EIK: the month and the folder reach the SAF-T writer, which refuses.
                { tag: "SAF-T file", key: "saftFile:2026-3", error: true,
                  text: "Фирмата няма ЕИК от 9 или 13 цифри: „Файл › Данни за фирмата“." },
                // The test company has paid no salaries: the declarations' writer answers for the folder chosen.
                { tag: "income certificates", key: "declFile:cert:2026", error: true,
                  text: "През 2026 г. няма изплатени доходи по трудови правоотношения." }
            ]
        }

        // A payroll declaration the books are not ready for is refused before its folder is asked, with the
        // refusal its export gives.
        function test_refusedBeforeFolder_data() {
            return [
                { tag: "declaration 1", key: "declFile:d1:2026-3", text: "Първо осчетоводете ведомостта за 03.2026." },
                { tag: "declaration 6", key: "declFile:d6:2026-3", text: "Първо осчетоводете ведомостта за 03.2026." },
                { tag: "employment records", key: "declFile:etz:0", text: "Няма трудови записи, готови за подаване." }
            ]
        }

        function test_refusedBeforeFolder(data) {
            App.notify("—")
            main.runAction(data.key)
            tryVerify(() => toast.text !== "—", 5000, data.key)
            shown(data.text, true)
            wait(50)
            compare(openChooser(), null, data.key + " asked for a folder")
        }

        function test_besideFolder(data) {
            App.notify("—")
            choose(data.key, [])
            tryVerify(() => toast.text !== "—", 30000, data.key)
            shown(data.text, data.error)
            if (data.written)
                verify(TestBooks.sizeOf(TestBooks.chosenFile(data.written)) > 0, data.written)
        }

        // Commands that answer at once: what each shows (its refusal where the test company lacks what it needs:
        // the answer of the C++ side all the same), and what it left. `files`: written into the folder and picked;
        // `name`: the name typed into a saving dialog; neither: the folder itself is chosen; `form`: the form
        // the choice opens.
        function test_atOnce_data() {
            const at = name => TestBooks.chosenPath(name)
            return [
                { tag: "chart of accounts", key: "importChart",
                  files: { "сметки.csv": "сметка;наименование;вид\n609;Други разходи;expense\n" },
                  text: "Сметкоплан: добавени 1, променени 0 сметки.",
                  check: () => compare(scalar("SELECT name FROM accounts WHERE code = '609'"), "Други разходи") },
                { tag: "opening balances", key: "importOpening",
                  files: { "салда.csv": "сметка;контрагент;дебит;кредит\n503;;1000,00;\n" },
                  text: "Импортиран е 1 ред начални салда." },
                { tag: "logo", key: "logo", files: { "лого.png": "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4//8/AAX+Av4N70a4AAAAAElFTkSuQmCC" }, base64: true,
                  text: "Логото е записано и ще се печата на фактурите." },
                { tag: "legal parameters", key: "importLegal", files: { "пакет.json": "{}" },
                  text: "Файлът не е пакет със законови параметри на Orvexa.", error: true },
                { tag: "e-invoice import", key: "importUbl", files: { "фактура.xml": "<Invoice/>" },
                  text: "Във файла липсва номер, дата или редове на фактурата.", error: true },
                { tag: "sealed archive to open", key: "importFile:sealed", files: { "архив.orx-enc": "ORX" },
                  form: "decbackup:" + TestBooks.chosenFile("архив.orx-enc") },
                { tag: "backup", key: "backup", name: "копие на фирмата.orx",
                  text: "Архивът е записан: " + at("копие на фирмата.orx"), written: "копие на фирмата.orx" },
                { tag: "import templates", key: "exchangeTemplates",
                  text: "Образците и описанието на форматите са в " + at("Образци за импорт"),
                  written: "Образци за импорт/kontragenti.csv" },
                { tag: "sealed archive to write", key: "declFile:sealed", form: "encbackup:" + TestBooks.chosenFolder() },
                { tag: "VAT files", key: "napFiles", text: "Фирмата няма ИН по ДДС.", error: true },
                { tag: "SEPA file", key: "sepa", name: "плащания.xml", before: () => TestBooks.scalar(
                      "INSERT INTO budget_payments (account_code, amount_cents, basis, created_by) "
                      + "SELECT code, 1000, 'ДДС', '' FROM budget_accounts LIMIT 1"),
                  text: "Създаден SEPA файл с 1 плащане: " + at("плащания.xml"), written: "плащания.xml" },
                { tag: "UBL file", key: "exportUbl", name: "е-фактура.xml", select: true, error: true,
                  text: "Електронна фактура се прави от издадена фактура, дебитно или кредитно известие." },
                { tag: "payslips", key: "payslips", name: "фишове.pdf", text: "Няма служители във ведомостта за месеца." },
                { tag: "salary file", key: "salaryFile", name: "заплати.xml",
                  text: "Първо осчетоводете ведомостта за 03.2026.", error: true },
                { tag: "asset labels", key: "assetLabels", name: "етикети.pdf",
                  text: "Няма активи в употреба, за които да се отпечатат етикети.", error: true },
                { tag: "table as a workbook", key: "export:xlsx", name: "сметкоплан.xlsx", tab: "nom",
                  text: "Справката е записана: " + at("сметкоплан.xlsx"), written: "сметкоплан.xlsx" },
                { tag: "table as CSV", key: "export:csv", name: "сметкоплан.csv", tab: "nom",
                  text: "Справката е записана: " + at("сметкоплан.csv"), written: "сметкоплан.csv" }
            ]
        }

        function test_atOnce(data) {
            for (const name in data.files || {})
                verify(String(TestBooks.writeChosen(name, data.files[name], !!data.base64)) !== "")
            if (data.before)
                data.before()
            if (data.select) {
                main.selectTab("ops")
                tryVerify(() => { main.journal.select(documentId); return main.sel.selectedId === documentId })
            }
            if (data.tab)
                main.selectTab(data.tab)
            App.notify("—")
            choose(data.key, data.files ? Object.keys(data.files) : data.name ? [data.name] : [])
            if (data.form) {
                tryCompare(main.formDialog, "opened", true)
                compare(main.formDialog.formKey, data.form)
                main.formDialog.close()
                tryCompare(main.formDialog, "opened", false)
            } else {
                shown(data.text, data.error)
            }
            if (data.written)
                verify(TestBooks.sizeOf(TestBooks.chosenFile(data.written)) > 0, data.written)
            if (data.check)
                data.check()
        }

        // The preview's PDF button: the document written where the dialog says.
        function test_previewPdf() {
            main.selectTab("ops")
            tryVerify(() => { main.journal.select(documentId); return main.sel.selectedId === documentId })
            main.runAction("preview")
            tryCompare(main.preview, "opened", true)
            compare(main.preview.docId, documentId)
            const chooser = findChild(main, "pdfDialog")
            verify(chooser)
            chooser.open()
            chooser.dialog.openFolder(TestBooks.chosenFolder())
            chooser.dialog.nameField.text = "наем март.pdf"
            chooser.dialog.accept()
            compare(chooser.dialog.problem, "")
            main.preview.close()
            tryCompare(main.preview, "opened", false)
            verify(TestBooks.sizeOf(TestBooks.chosenFile("наем март.pdf")) > 0)
        }

        // The open company's file is refused in the dialog, as its copy would be: never offered to be replaced.
        function test_companyFileNotOffered() {
            main.runAction("backup")
            let chooser = null
            tryVerify(() => (chooser = openChooser()) !== null, 5000, "backup opens no file dialog")
            const dialog = chooser.dialog
            const file = String(TestBooks.companyUrl())
            dialog.openFolder(file.substring(0, file.lastIndexOf("/")))
            dialog.nameField.text = App.companyFile
            dialog.accept()
            verify(dialog.problem.indexOf("е файлът на отворената фирма и не може да бъде заменен") > 0, dialog.problem)
            compare(dialog.overwriting, "")
            dialog.accept()
            verify(dialog.visible, "the dialog took the company's file")
            dialog.close()
            tryCompare(dialog, "visible", false)
        }
    }
}
