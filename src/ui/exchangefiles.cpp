// DocumentActions: the files for moving data to and from other programs.

#include "ui/documentactions_p.h"

#include "app/appcontroller.h"
#include "services/exchange.h"

#include <QDir>
#include <QSaveFile>

namespace tuvel::docactions {

bool exportTemplates(AppController &app, const Database &, const QString &, const QString &folder)
{
    const QString target = QDir(folder).filePath(QStringLiteral("Образци за импорт"));
    const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");
    const QList<std::pair<QString, QByteArray>> files = {
        {QStringLiteral("kontragenti.csv"), bom + ExchangeService::partnersTemplate().toUtf8()},
        {QStringLiteral("stoki-i-uslugi.csv"), bom + ExchangeService::itemsTemplate().toUtf8()},
        {QStringLiteral("Формати за обмен.md"), ExchangeService::formatsDescription()},
    };
    bool written = QDir().mkpath(target);
    for (qsizetype i = 0; written && i < files.size(); ++i) {
        // Each file whole or not at all: a failed write leaves an earlier file of that name as it was.
        QSaveFile out(QDir(target).filePath(files[i].first));
        written = out.open(QIODevice::WriteOnly) && out.write(files[i].second) == files[i].second.size() && out.commit();
    }
    const QString native = QDir::toNativeSeparators(target);
    if (!written) {
        app.notifyError(QStringLiteral("Образците не могат да бъдат записани в „%1“.").arg(native));
        return false;
    }
    app.notify(QStringLiteral("Образците и описанието на форматите са в %1").arg(native));
    return true;
}

} // namespace tuvel::docactions
