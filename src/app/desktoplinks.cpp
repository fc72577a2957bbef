#include "app/desktoplinks.h"

#include <QDesktopServices>

namespace tuvel {

namespace {

// The messages of this thread while a link is handed over are dropped; those of other threads go on.
thread_local bool handing = false;
QtMessageHandler before = nullptr;

void dropWhileHanding(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (!handing && before)
        before(type, context, text);
}

} // namespace

bool openQuietly(const QUrl &url)
{
    before = qInstallMessageHandler(dropWhileHanding);
    handing = true;
    const bool opened = QDesktopServices::openUrl(url);
    handing = false;
    qInstallMessageHandler(before);
    return opened;
}

} // namespace tuvel
