// ExchangeActions: the files for moving data to and from other programs: the exchange file, the BI tables and the
// import templates.

#include "ui/exchangeactions.h"
#include "ui/documentactions_p.h"

#include "app/appcontroller.h"
#include "core/access.h"
#include "core/database.h"
#include "core/plural.h"
#include "core/wholefile.h"
#include "services/exchange.h"
#include "ui/session.h"

#include <QDate>
#include <QDir>
#include <QPointer>
#include <QThread>

#include <functional>
#include <memory>

using namespace tuvel;

namespace {

bool writeTemplates(AppController &app, const Database &, const QString &folder)
{
    const QString target = QDir(folder).filePath(QStringLiteral("Образци за импорт"));
    const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");
    const QList<std::pair<QString, QByteArray>> files = {
        {QStringLiteral("kontragenti.csv"), bom + ExchangeService::partnersTemplate().toUtf8()},
        {QStringLiteral("stoki-i-uslugi.csv"), bom + ExchangeService::itemsTemplate().toUtf8()},
        {QStringLiteral("Формати за обмен.md"), ExchangeService::formatsDescription()},
    };
    // All whole or none: a failed write leaves the earlier files of those names as they were, and no folder made
    // for them.
    WholeFiles whole;
    bool written = whole.makeFolder(target);
    for (const auto &[name, bytes] : files)
        written = written && whole.add(QDir(target).filePath(name), bytes);
    written = written && whole.commit();
    const QString native = QDir::toNativeSeparators(target);
    if (!written) {
        app.notifyError(QStringLiteral("Образците не могат да бъдат записани в „%1“.").arg(native));
        return false;
    }
    app.notify(QStringLiteral("Образците и описанието на форматите са в %1").arg(native));
    return true;
}

// What a writing told: the refusal, else the toast.
struct Written {
    QString error;
    QString message;
};

// The one exchange or BI file being written.
const QString ExchangeJob = QStringLiteral("exchangeFileJob");

// Runs `write` beside the window over a connection of its own to the company file (read-only unless the writing is
// recorded there), with `text` in the status bar meanwhile unless another work's line shows, and shows what it
// told; false when another exchange or BI file is still being written.
bool writeBeside(AppController &app, const Database &db, const QString &text, bool recorded,
                 std::function<Written(const Database &, const QString &user)> write)
{
    docactions::BesideJob *job = docactions::besideJob(app, ExchangeJob);
    if (job->thread) {
        app.notifyError(QStringLiteral("Друг файл още се записва (%1). Изчакайте го.").arg(job->line));
        return false;
    }
    const QString company = db.path();
    const QString user = app.userName();
    const QPointer<AppController> controller(&app);
    const quint64 line = app.claimJobLine(text);
    job->line = text;
    job->thread.reset(QThread::create([controller, company, user, recorded, line, write = std::move(write)] {
        Written out;
        try {
            const std::unique_ptr<Database> own = recorded ? Database::open(company, Database::DamageCheck::Later)
                                                           : Database::openReadOnly(company);
            out = write(*own, user);
        } catch (const DbError &e) {
            out.error = e.message;
        }
        QMetaObject::invokeMethod(
            controller, [controller, out, line] {
                if (!controller)
                    return;
                if (auto *done = docactions::besideJob(*controller, ExchangeJob); done->thread) {
                    done->thread->wait();
                    done->thread.reset();
                }
                controller->releaseJobLine(line);
                if (out.error.isEmpty())
                    controller->notify(out.message);
                else
                    controller->notifyError(out.error);
            },
            Qt::QueuedConnection);
    }));
    app.besideStarted(job->thread.get(), text, false);
    job->thread->start();
    return true;
}

bool writeExchange(AppController &app, const Database &db, const QString &argument, const QString &folder)
{
    // The chart, the partners and every document of the year: the company's files.
    if (docactions::refuseExport(app, db, QStringLiteral("exchange")))
        return false;
    // The file is named by the year as a number, so the request's text never reaches the path.
    bool ok = false;
    int year = argument.toInt(&ok, 10);
    if (!ok)
        year = 0;
    const QString path = QDir(folder).filePath(QStringLiteral("orx-obmen-%1.json").arg(year));
    return writeBeside(app, db, QStringLiteral("Записване на данните за %1 г. за обмен…").arg(year), true,
                       [path, year](const Database &own, const QString &user) {
        // Written and recorded by its service: a failure leaves an earlier file of that name as it was.
        const OpResult r = ExchangeService{own, user}.exportTo(year, path);
        if (!r.ok())
            return Written{r.error, {}};
        return Written{{},
                       QStringLiteral("Данните за %1 г. са записани: %2").arg(year).arg(QDir::toNativeSeparators(path))};
    });
}

bool writeBiViews(AppController &app, const Database &db, const QString &folder)
{
    const QString target = QDir(folder).filePath(QStringLiteral("Orvexa BI"));
    return writeBeside(app, db, QStringLiteral("Записване на таблиците за BI…"), false,
                       [target](const Database &own, const QString &user) {
        const OpResult r = ExchangeService{own, user}.exportBi(target);
        if (!r.ok())
            return Written{r.error, {}};
        return Written{{},
                       QStringLiteral("Записани са %1 в %2")
                           .arg(countOf(r.id, QStringLiteral("таблица"), QStringLiteral("таблици")))
                           .arg(QDir::toNativeSeparators(target))};
    });
}

// One of the files above for the open company, with a failure of the company file told in a toast.
template <typename Write>
bool withCompany(Write write)
{
    AppController *app = formsession::controller();
    if (!app || !app->database())
        return false;
    try {
        return write(*app, *app->database());
    } catch (const DbError &e) {
        app->notifyError(e.message);
        return false;
    }
}

} // namespace

bool ExchangeActions::exportExchange(const QString &year, const QUrl &folder)
{
    return withCompany([&](AppController &app, const Database &db) {
        return writeExchange(app, db, year, docactions::pathOf(folder));
    });
}

bool ExchangeActions::exportBiViews(const QUrl &folder)
{
    return withCompany([&](AppController &app, const Database &db) {
        return writeBiViews(app, db, docactions::pathOf(folder));
    });
}

bool ExchangeActions::exportTemplates(const QUrl &folder)
{
    return withCompany([&](AppController &app, const Database &db) {
        return writeTemplates(app, db, docactions::pathOf(folder));
    });
}

