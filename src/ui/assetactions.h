#pragma once

// The label sheet of the fixed assets.
// Keeps nothing between calls: every operation works on the application controller's open company.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class AssetActions : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    // The label sheet of the fixed assets in use; true when it was written.
    Q_INVOKABLE bool assetLabels(const QUrl &file);
    // "Етикети на активите dd.MM.yyyy.pdf" of today in the documents folder.
    Q_INVOKABLE QUrl suggestedAssetLabelsUrl() const;
};
