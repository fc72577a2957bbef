import QtQuick
import QtTest
import Tuvel

Item {
    id: scene
    width: 900
    height: 700

    FileChooser {
        id: saving
        fileMode: FileChooser.SaveFile
    }

    FileChooser {
        id: opening
    }

    TestCase {
        name: "FileChooser"
        when: windowShown

        function test_buttonSaysWhatItDoes() {
            compare(saving.acceptLabel, "Запиши")
            compare(opening.acceptLabel, "Отвори")
            compare(opening.rejectLabel, "Отказ")
        }

        // A suggested name lands in the start folder, never in the folder of the suggestion.
        function test_suggestionInTheStartFolder() {
            compare(saving.currentFolder, App.fileFolder)
            saving.suggest("file:///no/such/folder/%D0%A4%D0%90%201.pdf")
            compare(String(saving.currentFile), String(App.fileInFolder("ФА 1.pdf")))
            compare(String(saving.currentFolder), String(App.fileFolder))
        }

        // The dialog itself is made on first open only, with what the chooser says.
        function test_dialogMadeOnFirstOpen() {
            compare(opening.dialog, null)
            opening.parentWindow = scene.Window.window
            opening.title = "Импорт"
            opening.open()
            verify(opening.dialog !== null)
            compare(opening.dialog.title, "Импорт")
            compare(opening.dialog.acceptLabel, "Отвори")
            compare(opening.dialog.fileMode, FileChooser.OpenFile)
            const first = opening.dialog
            opening.dialog.close()
            opening.open()
            verify(opening.dialog === first)
            opening.dialog.close()
        }
    }
}
