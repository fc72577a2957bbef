// The update server's manifest as the update check reads it, and the version comparison of its offer.

#include "services/updatemanifest.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QUrl manifest(QStringLiteral("https://updates.orvexa.bg/updates/orvexa/win/manifest.txt"));
    const Update::Info info = Update::parseManifest(bytes, manifest);
    // Either an offer or nothing at all.
    if (!info.usable() && (!info.version.isEmpty() || !info.url.isEmpty() || !info.sha256.isEmpty() || !info.notes.isEmpty()
                           || info.size != 0))
        __builtin_trap();
    // A size is a number of bytes or none.
    if (info.size < 0)
        __builtin_trap();
    if (info.usable()) {
        // The installer lies in the manifest's own folder.
        if (info.url.host() != manifest.host() || info.url.scheme() != manifest.scheme()
            || !info.url.path().startsWith(QStringLiteral("/updates/orvexa/win/")))
            __builtin_trap();
        if (Update::isNewer(info.version, info.version))
            __builtin_trap();
    }
    return 0;
}
