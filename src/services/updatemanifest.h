#pragma once

// The manifest that the update server publishes for each platform: key-equals-value lines naming the newest version,
// its installer, the installer's SHA-256 and (optionally) its size, then free notes.

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QUrl>

namespace Update {

// An offered version.
struct Info {
    QString version;
    QUrl url;       // the installer
    QString sha256; // lower-case
    QString notes;
    qint64 size = 0; // the installer's bytes; 0 when the manifest does not say

    // An offer: a version, an installer and a hash of 64 characters.
    bool usable() const { return !version.isEmpty() && url.isValid() && sha256.size() == 64; }
};

// The offer of a manifest, or an empty Info when the manifest offers nothing usable.
Info parseManifest(const QByteArray &bytes, const QUrl &manifestUrl);
// Whether `offered` is a strictly newer version than `current`.
bool isNewer(const QString &offered, const QString &current);

} // namespace Update

Q_DECLARE_METATYPE(Update::Info)
