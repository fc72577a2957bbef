// DocumentActions: a bank statement file imported as a draft bank document. The file is read and parsed on a
// thread of its own, with a line in the status bar meanwhile; the draft is then saved on the interface thread.

#include "ui/documentactions.h"
#include "ui/documentactions_p.h"

#include "app/appcontroller.h"
#include "core/documentrepository.h"
#include "services/bank.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <memory>

using namespace tuvel;

namespace {

// Statements are small; a larger file is no statement and is not read into memory.
constexpr qint64 MaxStatementBytes = 64 * 1024 * 1024;

struct FileRead {
    QString error;
    StatementFile file;
};

FileRead readStatement(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return {QStringLiteral("Файлът %1 не може да бъде отворен.").arg(QFileInfo(path).fileName()), {}};
    if (in.size() > MaxStatementBytes)
        return {QStringLiteral("Файлът е твърде голям за банково извлечение."), {}};
    return {{}, BankService::readFile(in.readAll())};
}

} // namespace

void DocumentActions::setImportProgress(const QString &text)
{
    if (importProgress_ == text)
        return;
    importProgress_ = text;
    emit importProgressChanged();
}

bool DocumentActions::importStatement(const QUrl &file)
{
    AppController *app = AppController::instance();
    const Database *db = docactions::openDatabase();
    if (!app || !db)
        return false;
    if (!importProgress_.isEmpty()) {
        app->notifyError(QStringLiteral("Друго извлечение още се чете. Изчакайте го."));
        return false;
    }
    const QString path = docactions::pathOf(file);
    const QString fileName = QFileInfo(path).fileName();
    const QString companyPath = db->path();
    setImportProgress(QStringLiteral("Четене на извлечението %1…").arg(fileName));
    auto result = std::make_shared<FileRead>();
    QThread *reader = QThread::create([result, path] { *result = readStatement(path); });
    connect(reader, &QThread::finished, this, [this, reader, result, fileName, companyPath] {
        reader->deleteLater();
        setImportProgress(QString());
        AppController *app = AppController::instance();
        const Database *db = docactions::openDatabase();
        // A file read for a company that is no longer the open one is dropped.
        if (!app || !db || db->path() != companyPath) {
            emit statementImported(0);
            return;
        }
        QStringList notes;
        const OpResult imported = result->error.isEmpty()
                                      ? BankService{*db, docactions::actingUser()}.importFile(result->file, fileName, 0,
                                                                                             &notes)
                                      : OpResult{0, result->error};
        if (!imported.ok()) {
            app->notifyError(imported.error);
            emit statementImported(0);
            return;
        }
        qsizetype movements = 0;
        try {
            if (const std::optional<Document> draft = DocumentRepository(*db).load(imported.id))
                movements = draft->lines.size();
        } catch (const DbError &) {
            // The draft is saved; only its count is missing from the message.
        }
        app->documentsModified();
        QString done = QStringLiteral("Импортирано извлечение — %1 движения, записани като чернова").arg(movements);
        if (!notes.isEmpty())
            done += QStringLiteral(". ") + notes.join(QLatin1Char(' '));
        app->notify(done);
        emit statementImported(imported.id);
    });
    reader->start();
    return true;
}
