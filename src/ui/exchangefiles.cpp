// DocumentActions: the files for moving data to and from other programs.

#include "ui/documentactions_p.h"

#include "app/appcontroller.h"
#include "services/exchange.h"

#include <QDate>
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

bool exportExchange(AppController &app, const Database &db, const QString &argument, const QString &folder)
{
    // The file is named by the year as a number, so the request's text never reaches the path.
    bool ok = false;
    int year = argument.toInt(&ok, 10);
    if (!ok)
        year = 0;
    const QString path = QDir(folder).filePath(QStringLiteral("orx-obmen-%1.json").arg(year));
    const QString native = QDir::toNativeSeparators(path);
    const QByteArray bytes = ExchangeService{db, app.userName()}.exportJson(QDate(year, 1, 1), QDate(year, 12, 31));
    // Whole or not at all: a failed write leaves an earlier file of that name as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        app.notifyError(QStringLiteral("Файлът „%1“ не може да бъде записан.").arg(native));
        return false;
    }
    app.notify(QStringLiteral("Данните за %1 г. са записани: %2").arg(year).arg(native));
    return true;
}

bool exportBiViews(AppController &app, const Database &db, const QString &, const QString &folder)
{
    const QString target = QDir(folder).filePath(QStringLiteral("Orvexa BI"));
    const OpResult r = ExchangeService{db, app.userName()}.exportBi(target);
    if (!r.ok()) {
        app.notifyError(r.error);
        return false;
    }
    app.notify(QStringLiteral("Записани са %1 таблици в %2").arg(r.id).arg(QDir::toNativeSeparators(target)));
    return true;
}

} // namespace tuvel::docactions
