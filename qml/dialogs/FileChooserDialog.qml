pragma ComponentBehavior: Bound

import QtQuick
import Tuvel

// The dialog of a FileChooser or a FolderChooser, drawn by the program and made at the chooser's first opening.
// A typed name or whole path is taken as it is; a folder dialog chooses the folder it shows, never a highlighted
// subfolder; sizes and times are in the Bulgarian form, each in a column of its own.
ModalCard {
    id: dialog

    // The chooser it serves: a FileChooser (fileMode, nameFilters, defaultSuffix) or a FolderChooser.
    required property var chooser
    property bool folderMode: false
    property string title
    property int fileMode: FileChooser.OpenFile
    property var nameFilters: []
    property string defaultSuffix
    property string acceptLabel: folderMode ? "Избери" : fileMode === FileChooser.SaveFile ? "Запиши" : "Отвори"
    property string rejectLabel: "Отказ"
    property alias currentFolder: browser.folder
    // A file to start with: its folder is shown and its name written in the name field.
    property url currentFile
    property url selectedFile
    property list<url> selectedFiles
    property url selectedFolder
    readonly property var selectedNameFilter: ({ index: filterIndex, name: nameFilters[filterIndex] || "" })
    property int filterIndex: 0
    // What stops the choice, in words, beside the buttons; a question the next press of the button answers.
    property string problem: ""
    property string overwriting: ""
    readonly property alias browser: browser
    readonly property alias nameField: nameField
    readonly property alias folderField: folderField
    readonly property alias list: list
    readonly property bool saving: !folderMode && fileMode === FileChooser.SaveFile
    readonly property bool many: !folderMode && fileMode === FileChooser.OpenFiles
    // The files picked in the list for OpenFiles, by name.
    property var picked: []
    readonly property bool canAccept: folderMode || nameField.text.trim() !== "" || picked.length > 0
    // Set when a choice closes the dialog; any other closing is a refusal.
    property bool chosen: false

    function openFolder(url) {
        browser.folder = url
        problem = ""
        overwriting = ""
        picked = []
        list.currentIndex = -1
    }

    // The folder field's text, as typed: an existing folder is shown; else it says why not.
    function goToTyped() {
        const place = browser.resolve(folderField.text)
        if (place.isFolder)
            openFolder(place.url)
        else
            problem = "Няма такава папка: " + place.path
        folderField.text = browser.folderText
    }

    function done(file) {
        App.rememberFile(file)
        chosen = true
        close()
        chooser.accepted()
    }

    function accept() {
        problem = ""
        if (folderMode) {
            // A path typed into the folder field and not entered yet counts as typed.
            if (folderField.text !== browser.folderText) {
                const typed = browser.resolve(folderField.text)
                if (!typed.isFolder) {
                    problem = "Няма такава папка: " + typed.path
                    return
                }
                browser.folder = typed.url
            }
            selectedFolder = browser.folder
            done(selectedFolder)
            return
        }
        if (many && picked.length > 0 && nameField.text === picked.join("; ")) {
            const urls = picked.map(name => browser.resolve(name).url)
            selectedFiles = urls
            selectedFile = urls[0]
            done(selectedFile)
            return
        }
        const place = browser.resolve(nameField.text)
        if (place.isFolder) {
            // A folder's name or path opens it; a file is chosen in it next.
            openFolder(place.url)
            nameField.text = ""
            return
        }
        if (!saving) {
            if (!place.exists) {
                problem = "Няма такъв файл: " + place.path
                return
            }
            selectedFile = place.url
            selectedFiles = [place.url]
            done(place.url)
            return
        }
        const target = browser.resolve(browser.withSuffix(place.path, defaultSuffix))
        if (!target.folderExists) {
            problem = "Няма такава папка за файла: " + target.path
            return
        }
        if (target.isFolder) {
            problem = "Това е папка: " + target.path
            return
        }
        // A file the program would refuse to write there is not offered to be replaced.
        const refusal = browser.saveRefusal(target.path)
        if (refusal !== "") {
            problem = refusal
            return
        }
        if (target.exists && overwriting !== target.path) {
            overwriting = target.path
            problem = "Файлът вече съществува: " + target.path + ". Натиснете „" + acceptLabel + "“ отново, за да го замените."
            return
        }
        selectedFile = target.url
        selectedFiles = [target.url]
        done(target.url)
    }

    function activate(index, isFolder, name, url) {
        if (isFolder) {
            openFolder(url)
            if (!saving)
                nameField.text = ""
        } else {
            pick(index, name, false)
            accept()
        }
    }

    function pick(index, name, adding) {
        list.currentIndex = index
        problem = ""
        overwriting = ""
        if (many && adding) {
            const i = picked.indexOf(name)
            picked = i >= 0 ? picked.filter(n => n !== name) : picked.concat([name])
            nameField.text = picked.join("; ")
        } else {
            picked = many ? [name] : []
            nameField.text = name
        }
    }

    width: Math.min(820, maxWidth)
    height: Math.min(600, maxHeight)

    onAboutToShow: {
        chosen = false
        // The first filter each time, as the filters may differ from one opening to the next.
        filterIndex = 0
        problem = ""
        overwriting = ""
        picked = []
        list.currentIndex = -1
        nameField.text = ""
        // A proposed file: its folder is shown and its name written in the name field.
        const proposed = String(currentFile)
        if (proposed !== "") {
            const slash = proposed.lastIndexOf("/")
            browser.folder = proposed.substring(0, slash)
            nameField.text = decodeURIComponent(proposed.substring(slash + 1))
        }
        browser.reload()
        folderField.text = browser.folderText
    }
    onOpened: {
        const input = folderMode ? folderField.inputItem : nameField.inputItem
        input.forceActiveFocus()
        input.selectAll()
    }
    onClosed: {
        if (!chosen)
            chooser.rejected()
    }

    FontMetrics {
        id: filterMetrics
        font.family: Theme.fontUi
        font.pointSize: Theme.pt(14)
    }

    FileBrowser {
        id: browser
        foldersOnly: dialog.folderMode
        nameFilter: dialog.nameFilters.length > 0 ? dialog.nameFilters[dialog.filterIndex] || "" : ""
        onFolderChanged: folderField.text = folderText
    }

    Column {
        id: body
        anchors.fill: parent

        DialogTitle {
            id: heading
            text: dialog.title
            bottomPadding: 14
        }

        // The folder shown: "up" and its path, which a whole path typed into it changes.
        Item {
            width: parent.width
            height: 40
            Rectangle {
                id: upButton
                x: 24
                width: 34
                height: 34
                radius: 8
                anchors.verticalCenter: parent.verticalCenter
                color: upArea.containsMouse && browser.canGoUp ? "#e9eeeb" : "transparent"
                opacity: browser.canGoUp ? 1 : 0.4
                Accessible.role: Accessible.Button
                Accessible.name: "Горна папка"
                Icon {
                    anchors.centerIn: parent
                    name: "arrow_upward"
                    color: Theme.text
                }
                HoverArea {
                    id: upArea
                    enabled: browser.canGoUp
                    onClicked: {
                        browser.up()
                        dialog.openFolder(browser.folder)
                    }
                }
            }
            FormField {
                id: folderField
                anchors.left: upButton.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                anchors.rightMargin: 24
                anchors.verticalCenter: parent.verticalCenter
                compact: true
                label: "Папка"
                onAccepted: dialog.goToTyped()
            }
        }

        // Column captions over the list.
        Item {
            id: captions
            width: parent.width
            height: 30
            Text {
                x: 24 + 30
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 4
                text: "Име"
                color: Theme.textSecondary
                font.family: Theme.fontUi
                font.pointSize: Theme.pt(12)
                font.weight: Font.DemiBold
            }
            Text {
                x: parent.width - 24 - 12 - 136 - 12 - 90
                width: 90
                visible: !dialog.folderMode
                horizontalAlignment: Text.AlignRight
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 4
                text: "Размер"
                color: Theme.textSecondary
                font.family: Theme.fontUi
                font.pointSize: Theme.pt(12)
                font.weight: Font.DemiBold
            }
            Text {
                x: parent.width - 24 - 12 - 136
                width: 136
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 4
                text: "Променен"
                color: Theme.textSecondary
                font.family: Theme.fontUi
                font.pointSize: Theme.pt(12)
                font.weight: Font.DemiBold
            }
        }

        Rectangle {
            x: 24
            width: parent.width - 48
            height: body.height - heading.height - 40 - captions.height - bottom.height
            radius: 8
            border.width: 1
            border.color: Theme.inputBorder
            color: Theme.surface
            clip: true

            ListView {
                id: list
                objectName: "fileList"
                anchors.fill: parent
                anchors.margins: 1
                model: browser
                currentIndex: -1
                boundsBehavior: Flickable.StopAtBounds
                highlightMoveDuration: 0
                highlightResizeDuration: 0
                keyNavigationWraps: false
                function activateCurrent() {
                    const item = list.currentItem as FileRow
                    if (item)
                        dialog.activate(item.index, item.isFolder, item.name, item.url)
                }
                Keys.onReturnPressed: activateCurrent()
                Keys.onEnterPressed: activateCurrent()

                delegate: FileRow {}

                ViewScrollBar {
                    flickable: list
                }
            }

            Text {
                anchors.centerIn: parent
                visible: list.count === 0
                text: dialog.folderMode ? "Няма папки в тази папка." : "Няма файлове от този вид в тази папка."
                color: Theme.textMuted
                font.family: Theme.fontUi
                font.pointSize: Theme.pt(13)
            }
        }

        Column {
            id: bottom
            width: parent.width
            topPadding: 12
            spacing: 10

            Row {
                x: 24
                width: parent.width - 48
                spacing: 12
                visible: !dialog.folderMode

                FormField {
                    id: nameField
                    width: parent.width - (filterBox.visible ? filterBox.width + parent.spacing : 0)
                    label: dialog.many ? "Име на файла (или няколко, избрани с Ctrl)" : "Име на файла или пълен път"
                    onEdited: {
                        dialog.problem = ""
                        dialog.overwriting = ""
                        dialog.picked = []
                    }
                    onAccepted: {
                        if (dialog.canAccept)
                            dialog.accept()
                    }
                }
                // As wide as its longest filter needs (with the arrow), up to three fifths of the row.
                FormCombo {
                    id: filterBox
                    readonly property real needed: dialog.nameFilters.reduce(
                        (widest, f) => Math.max(widest, Math.ceil(filterMetrics.advanceWidth(String(f)))), 0) + 48
                    width: Math.min(Math.max(330, needed), parent.width * 0.6)
                    visible: dialog.nameFilters.length > 0
                    label: "Вид на файла"
                    options: dialog.nameFilters.map((f, i) => ({ value: String(i), text: f }))
                    value: String(dialog.filterIndex)
                    onPicked: value => dialog.filterIndex = parseInt(value, 10) || 0
                }
            }

            Text {
                x: 24
                width: parent.width - 48
                visible: dialog.folderMode
                wrapMode: Text.Wrap
                text: "„" + dialog.acceptLabel + "“ избира показаната папка; двоен щрак отваря подпапка."
                color: Theme.textSecondary
                font.family: Theme.fontUi
                font.pointSize: Theme.pt(12.5)
            }

            Text {
                id: problemText
                objectName: "chooserProblem"
                x: 24
                width: parent.width - 48
                visible: dialog.problem !== ""
                wrapMode: Text.Wrap
                text: dialog.problem
                color: Theme.error
                font.family: Theme.fontUi
                font.pointSize: Theme.pt(12.5)
                font.weight: Font.DemiBold
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }

            Item {
                width: parent.width
                height: buttons.height + 18
                Row {
                    id: buttons
                    anchors.right: parent.right
                    anchors.rightMargin: 24
                    spacing: 8
                    ActionButton {
                        text: dialog.rejectLabel
                        variant: "ghost"
                        onClicked: dialog.close()
                    }
                    ActionButton {
                        objectName: "chooserAccept"
                        text: dialog.acceptLabel
                        variant: "primary"
                        enabledAction: dialog.canAccept
                        onClicked: dialog.accept()
                    }
                }
            }
        }
    }

    // One entry of the folder: icon, name (cut only where there is no room, whole in the tooltip), size, time.
    component FileRow: Rectangle {
        id: row
        required property int index
        required property string name
        required property url url
        required property bool isFolder
        required property string size
        required property string modified

        width: ListView.view ? ListView.view.width : 0
        height: 32
        color: ListView.isCurrentItem || dialog.picked.indexOf(name) >= 0 ? Theme.selection
             : rowArea.containsMouse ? "#f3f6f4" : "transparent"
        Accessible.role: Accessible.ListItem
        Accessible.name: name

        Icon {
            id: rowIcon
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            name: row.isFolder ? "folder" : "description"
            size: 18
            color: row.isFolder ? Theme.primary : Theme.textSecondary
        }
        Text {
            id: rowName
            anchors.left: rowIcon.right
            anchors.leftMargin: 8
            anchors.right: rowSize.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: row.name
            elide: Text.ElideMiddle
            color: Theme.text
            font.family: Theme.fontUi
            font.pointSize: Theme.pt(13.5)
        }
        Text {
            id: rowSize
            anchors.right: rowTime.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: dialog.folderMode ? 0 : 90
            horizontalAlignment: Text.AlignRight
            text: row.size
            color: Theme.textSecondary
            font.family: Theme.fontUi
            font.pointSize: Theme.pt(12.5)
        }
        Text {
            id: rowTime
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 136
            text: row.modified
            color: Theme.textSecondary
            font.family: Theme.fontUi
            font.pointSize: Theme.pt(12.5)
        }
        MouseArea {
            id: rowArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: mouse => {
                if (row.isFolder)
                    list.currentIndex = row.index
                else
                    dialog.pick(row.index, row.name, (mouse.modifiers & Qt.ControlModifier) !== 0)
            }
            onDoubleClicked: dialog.activate(row.index, row.isFolder, row.name, row.url)
        }
    }
}
