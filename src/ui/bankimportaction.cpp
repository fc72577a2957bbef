// DocumentActions: a bank statement file imported as a draft bank document.

#include "ui/documentactions.h"
#include "ui/documentactions_p.h"

#include "app/appcontroller.h"
#include "core/documentrepository.h"
#include "services/bank.h"

#include <QFile>
#include <QFileInfo>

using namespace tuvel;

namespace {

// Statements are small; a larger file is no statement and is not read into memory.
constexpr qint64 MaxStatementBytes = 64 * 1024 * 1024;

} // namespace

qint64 DocumentActions::importStatement(const QUrl &file)
{
    AppController *app = AppController::instance();
    const Database *db = docactions::openDatabase();
    if (!app || !db)
        return 0;
    const QString path = docactions::pathOf(file);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        app->notifyError(QStringLiteral("Файлът %1 не може да бъде отворен.").arg(QFileInfo(path).fileName()));
        return 0;
    }
    if (in.size() > MaxStatementBytes) {
        app->notifyError(QStringLiteral("Файлът е твърде голям за банково извлечение."));
        return 0;
    }
    const OpResult result =
        BankService{*db, docactions::actingUser()}.importStatement(in.readAll(), QFileInfo(path).fileName(), 0);
    if (!result.ok()) {
        app->notifyError(result.error);
        return 0;
    }
    qsizetype movements = 0;
    try {
        if (const std::optional<Document> draft = DocumentRepository(*db).load(result.id))
            movements = draft->lines.size();
    } catch (const DbError &) {
        // The draft is saved; only its count is missing from the message.
    }
    app->documentsModified();
    app->notify(QStringLiteral("Импортирано извлечение — %1 движения, записани като чернова").arg(movements));
    return result.id;
}
