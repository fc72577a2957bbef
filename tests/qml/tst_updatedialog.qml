import QtQuick
import QtQuick.Controls
import QtTest
import Tuvel
import "kithelpers.js" as Kit

Item {
    id: scene

    Component {
        id: mainComponent
        Main {
            width: 1280
            height: 720
        }
    }

    TestCase {
        id: testCase
        name: "UpdateDialog"
        when: windowShown

        property var main: null
        property var dialog: null

        function init() {
            if (Updater.showForTest === undefined)
                skip("The updater shows states without a server only in Debug builds.")
            Qt.application.version = "1.0.1"
            main = createTemporaryObject(mainComponent, testCase, { initialTab: "nom" })
            verify(main)
            tryVerify(() => main.firstFrameShown)
            dialog = main.updateDialog
        }

        function cleanup() {
            if (dialog && dialog.opened) {
                Updater.showForTest("available", "1.1.0", "", "", 0, "")
                dialog.close()
            }
        }

        function show(state, notes, message, progress, text) {
            Updater.showForTest(state, "1.1.0", notes, message, progress, text)
            if (!dialog.opened)
                dialog.open()
            tryVerify(() => dialog.opened)
            Kit.settle(testCase, dialog.contentItem)
        }

        function item(name) {
            return findChild(dialog.contentItem, name)
        }

        function shoot(name) {
            if (shotFolder === "")
                return
            wait(250)
            grabImage(main.contentItem).save(shotFolder + "/update-" + name + ".png")
        }

        function test_available() {
            show("available", "• Новите ставки на осигуровките за 2026 г.\n• По-бърз дневник на покупките", "", 0, "")
            verify(main.anyDialogOpen)
            compare(dialog.width, 480)
            compare(item("updateTitle").text, "Има нова версия 1.1.0")
            verify(Kit.collect(dialog.contentItem, c => c.text === "Сега работите с версия " + Updater.currentVersion + ".").length === 1)
            verify(item("updateNotes").visible)
            verify(!item("updateStatus").visible)
            verify(!item("updateProgress").visible)
            compare(item("updateLater").text, "По-късно")
            verify(item("updateInstall").enabledAction)
            compare(item("updateInstall").Accessible.name, "Инсталирай новата версия")
            compare(dialog.closePolicy, Popup.CloseOnEscape)
            shoot("available")
            // Escape closes it; the offer stays held.
            keyClick(Qt.Key_Escape)
            tryVerify(() => !dialog.opened)
            compare(Updater.state, "available")
            verify(!main.anyDialogOpen)
        }

        function test_notes() {
            show("available", "", "", 0, "")
            verify(!item("updateNotes").visible)
            const lines = []
            for (let i = 1; i <= 20; ++i)
                lines.push("Ред " + i)
            show("available", lines.join("\n"), "", 0, "")
            compare(item("updateNotes").lineCount, 14)
            verify(item("updateNotes").truncated)
        }

        function test_downloading() {
            show("downloading", "• Новите ставки на осигуровките за 2026 г.", "", 0.42,
                 "Изтегляне: 42% (21.0 MB от 50.0 MB)")
            compare(dialog.closePolicy, Popup.NoAutoClose)
            compare(item("updateStatus").text, "Изтегляне: 42% (21.0 MB от 50.0 MB)")
            compare(item("updateStatus").color, Theme.textSecondary)
            verify(item("updateProgress").visible)
            compare(item("updateProgress").children[0].width, item("updateProgress").width * 0.42)
            compare(item("updateLater").text, "Спри")
            verify(!item("updateInstall").enabledAction)
            compare(item("updateInstall").opacity, 0.5)
            shoot("downloading")
            keyClick(Qt.Key_Escape)
            wait(50)
            verify(dialog.opened)
            compare(Updater.state, "downloading")
            // "Спри" is the way out, back to the offer.
            mouseClick(item("updateLater"))
            tryVerify(() => !dialog.opened)
            compare(Updater.state, "available")
        }

        function test_checkAtStart() {
            // Not in the runs started on a tab or with an action.
            compare(findChild(main, "updateCheckTimer").running, false)
            const plain = createTemporaryObject(mainComponent, testCase)
            verify(findChild(plain, "updateCheckTimer").running)
            const acting = createTemporaryObject(mainComponent, testCase, { initialAction: "preview" })
            compare(findChild(acting, "updateCheckTimer").running, false)
        }

        function test_onlineCommands() {
            const table = main.commandTable()
            const vies = table.parse("vies", "partner:15")
            compare(vies.handler.set, "onlineCommands")
            compare(vies.arg, 15)
            compare(table.parse("checkUpdate", "").handler.set, "onlineCommands")
            // The ribbon's "Проверка VIES" waits while a check runs.
            compare(main.commandsBusy.vies, false)
        }

        function test_manualCheck() {
            // The ribbon's and the help page's check says what it found; the test server refuses the connection.
            Updater.showForTest("idle", "", "", "", 0, "")
            main.runAction("checkUpdate")
            compare(Updater.state, "checking")
            const toast = findChild(main, "toast")
            tryVerify(() => toast.text === "Няма връзка със сървъра за обновления", 10000)
            compare(Updater.state, "idle")
            verify(!dialog.opened)
        }

        function test_error() {
            show("error", "• Новите ставки на осигуровките за 2026 г.",
                 "Изтегленият файл е повреден и няма да бъде инсталиран. Опитайте отново по-късно.", 0, "")
            verify(item("updateStatus").visible)
            compare(item("updateStatus").text,
                    "Изтегленият файл е повреден и няма да бъде инсталиран. Опитайте отново по-късно.")
            compare(item("updateStatus").color, Theme.danger)
            verify(!item("updateProgress").visible)
            verify(item("updateInstall").enabledAction)
            shoot("error")
            // A new attempt: the progress line takes the error's place; the test server refuses the connection.
            mouseClick(item("updateInstall"))
            compare(Updater.state, "downloading")
            compare(item("updateStatus").text, "Свързване…")
            tryVerify(() => Updater.state === "error", 10000)
            compare(Updater.message, "Изтеглянето не успя. Проверете връзката с интернет и опитайте отново по-късно.")
        }
    }
}
