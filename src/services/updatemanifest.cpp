/*
 * Reads the update manifest into an offer and decides whether an offered version is newer than the
 * current one. parseManifest goes through the lines once, key by key, until the notes begin, and
 * hands out the result only when it is usable as a whole. isNewer works on two version texts alone
 * and shares no state with it.
 */
#include "services/updatemanifest.h"

#include <QStringList>
#include <QVersionNumber>

namespace Update {

Info parseManifest(const QByteArray &bytes, const QUrl &manifestUrl)
{
    QString text = QString::fromUtf8(bytes);
    // Otherwise a byte order mark would stick to the first key and hide it.
    text.remove(QChar(0xFEFF));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    Info info;
    QStringList notes;
    bool inNotes = false;
    for (const QString &line : lines) {
        // Once the notes have begun, a line such as "version=2" is text and changes nothing.
        if (inNotes) {
            notes << line;
            continue;
        }
        if (line.trimmed() == QLatin1String("notes:")) {
            inNotes = true;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" and those with nothing before it.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("version")) {
            info.version = value;
        } else if (key == QLatin1String("file")) {
            // A name in the manifest's own folder: no folder part, and not the folder itself or its parent.
            if (!value.contains(QLatin1Char('/')) && !value.contains(QLatin1Char('\\')) && value != QLatin1String(".")
                && value != QLatin1String(".."))
                info.url = manifestUrl.resolved(QUrl::fromEncoded(QUrl::toPercentEncoding(value)));
        } else if (key == QLatin1String("sha256")) {
            info.sha256 = value.toLower();
        } else if (key == QLatin1String("size")) {
            bool ok = false;
            const qint64 bytes = value.toLongLong(&ok, 10);
            info.size = ok && bytes > 0 ? bytes : 0;
        }
    }
    info.notes = notes.join(QLatin1Char('\n')).trimmed();
    return info.usable() ? info : Info{};
}

bool isNewer(const QString &offered, const QString &current)
{
    const QVersionNumber a = QVersionNumber::fromString(offered);
    const QVersionNumber b = QVersionNumber::fromString(current);
    // A text that does not begin with a number is never newer.
    if (a.isNull() || b.isNull())
        return false;
    // Trailing zeros are dropped first, so 1.2.0 is not newer than 1.2.
    return QVersionNumber::compare(a.normalized(), b.normalized()) > 0;
}

} // namespace Update
