import QtQml
import Tuvel

// The fixed-assets tab: the label sheet of the assets in use.
CommandSet {
    id: assets
    objectName: "assetCommands"

    handlers: [
        { key: "assetLabels", run: () => assets.offerExport("assetLabels", labelsDialog,
                                                            () => labelsDialog.suggest(assetActions.suggestedAssetLabelsUrl())) }
    ]

    AssetActions {
        id: assetActions
        objectName: "assetActions"
    }

    FileChooser {
        id: labelsDialog
        title: "Запис на етикетите на активите"
        fileMode: FileChooser.SaveFile
        defaultSuffix: "pdf"
        nameFilters: ["PDF (*.pdf)"]
        onAccepted: assetActions.assetLabels(selectedFile)
    }
}
