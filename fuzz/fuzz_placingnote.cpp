// The note of a placing of files that the start reads beside the files in a folder of the user's, and the places of
// a placing that it reads from a company file.

#include "core/tempfiles.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>

using namespace tuvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString folder = QStringLiteral("/home/user/Документи");
    const QString piece = QStringLiteral("0123456789ab");
    if (const auto files = placingNote(bytes, folder, piece)) {
        // Only files of the folder itself, its parts and second names under the placing's names.
        for (const PlacedFile &file : *files) {
            if (QFileInfo(file.target).absolutePath() != folder)
                __builtin_trap();
            for (const QString &own : {file.part, file.aside}) {
                if (!own.isEmpty()
                    && (QFileInfo(own).absolutePath() != folder || !QFileInfo(own).fileName().contains(QLatin1Char('-') + piece)))
                    __builtin_trap();
            }
        }
    }
    if (const auto places = placesOf(bytes)) {
        for (const QString &each : places->folders + places->made) {
            if (!QFileInfo(each).isAbsolute())
                __builtin_trap();
        }
    }
    return 0;
}
