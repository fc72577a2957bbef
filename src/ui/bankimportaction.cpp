// DocumentActions: a bank statement file imported as a draft bank document. The file is read, parsed and saved
// beside the window, over a connection of its own to the company file, with a line in the status bar meanwhile.

#include "ui/documentactions.h"
#include "core/plural.h"
#include "ui/documentactions_p.h"

#include "app/appcontroller.h"
#include "core/documentrepository.h"
#include "core/identifiers.h"
#include "services/bank.h"
#include "ui/session.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QVariantMap>

#include <functional>
#include <memory>

using namespace tuvel;

namespace {

struct StatementImport {
    OpResult result;
    QStringList notes;
    qsizetype movements = 0;
    // The accounts the user chooses from, when the file names none of them: nothing is imported then.
    QVariantList choices;
};

// The whole import of the file on the calling thread, over a connection of its own to the company file; `saving`
// is told the number of movements once the file is read. Without `accountId`, a file that names none of several
// accounts in its currency comes back with them as the choices, unless it is refused whatever its account.
StatementImport importFile(const QString &companyPath, const QString &path, const QString &user, qint64 accountId,
                           const std::function<void(qsizetype)> &saving)
{
    QFile in(path);
    const QString fileName = QFileInfo(path).fileName();
    if (!in.open(QIODevice::ReadOnly))
        return {{0, QStringLiteral("Файлът %1 не може да бъде отворен.").arg(fileName)}, {}, 0, {}};
    // Statements are small; a larger file is no statement and is not read into memory.
    if (in.size() > BankService::MaxStatementBytes)
        return {{0, BankService::statementTooLarge()}, {}, 0, {}};
    const StatementFile file = BankService::readFile(in.readAll());
    if (!file.read.error.isEmpty())
        return {{0, file.read.error}, {}, 0, {}};
    StatementImport out;
    try {
        const std::unique_ptr<Database> db = Database::open(companyPath, Database::DamageCheck::Later);
        const BankService bank{*db, user};
        // What no account changes is told before the user is asked for one.
        if (const QString refusal = bank.fileRefusal(file); !refusal.isEmpty()) {
            out.result = OpResult{0, refusal};
            return out;
        }
        if (accountId < 1) {
            for (const CashAccount &a : bank.accountChoices(file.read.statements.first()))
                out.choices << QVariantMap{{QStringLiteral("id"), a.id},
                                           {QStringLiteral("code"), a.accountCode},
                                           {QStringLiteral("name"), a.name},
                                           {QStringLiteral("iban"), iban::format(a.iban)}};
            if (!out.choices.isEmpty())
                return out;
        }
        saving(file.read.statements.value(0).entries.size());
        out.result = bank.importFile(file, fileName, accountId, &out.notes);
        if (out.result.ok()) {
            if (const std::optional<Document> draft = DocumentRepository(*db).load(out.result.id))
                out.movements = draft->lines.size();
        }
    } catch (const DbError &e) {
        if (out.result.ok() && out.result.id > 0)
            return out; // the draft is saved; only its count is missing from the message
        out.result = OpResult{0, e.message};
    }
    return out;
}

} // namespace

DocumentActions::DocumentActions(QObject *parent)
    : QObject(parent)
{
    connect(&import_, &BesideWork::lineChanged, this, &DocumentActions::importProgressChanged);
}

bool DocumentActions::importStatement(const QUrl &file, qint64 accountId, const QString &company)
{
    AppController *app = formsession::controller();
    const Database *db = docactions::openDatabase();
    if (!app || !db)
        return false;
    const QString companyPath = db->path();
    // An account chosen is an account of the company it was asked for.
    if (accountId >= 1 && company != companyPath) {
        app->notifyError(QStringLiteral("Сметката е избрана за друга фирма; импортирайте извлечението отново."));
        return false;
    }
    const QString path = docactions::pathOf(file);
    const QString user = docactions::actingUser();
    const QString fileName = QFileInfo(path).fileName();
    return import_.start<StatementImport>(
        QStringLiteral("Четене на извлечението %1…").arg(fileName),
        QStringLiteral("Банково извлечение още се внася. Изчакайте го."),
        [path, companyPath, user, fileName, accountId](const BesideWork::Tell &tell) {
            return importFile(companyPath, path, user, accountId, [&tell, fileName](qsizetype movements) {
                tell(QStringLiteral("Записване на %1 от извлечението %2…")
                         .arg(QLocale(QLocale::Bulgarian).toString(qint64(movements)) + QLatin1Char(' ')
                                  + nounFor(movements, QStringLiteral("движение"), QStringLiteral("движения")),
                              fileName));
            });
        },
        [this, companyPath, file, fileName](const StatementImport &done) {
            AppController *app = formsession::controller();
            if (!app) {
                emit statementImported(0);
                return;
            }
            const Database *db = docactions::openDatabase();
            const bool same = db && db->path() == companyPath;
            if (!done.choices.isEmpty()) {
                // The accounts are of the company the import began in: another opened since is not asked of them.
                if (!same) {
                    app->notifyError(QStringLiteral("Извлечението %1 не е импортирано: междувременно е отворена "
                                                    "друга фирма.")
                                         .arg(fileName));
                    emit statementImported(0);
                    return;
                }
                emit statementAccountAsked(file, done.choices, companyPath);
                return;
            }
            if (!done.result.ok()) {
                app->notifyError(done.result.error);
                emit statementImported(0);
                return;
            }
            // The draft is in the file the import began in; another company opened since is not told of it.
            if (same)
                app->documentsModified();
            QString message =
                QStringLiteral("Импортирано извлечение — %1, %2 като чернова")
                    .arg(countOf(done.movements, QStringLiteral("движение"), QStringLiteral("движения")),
                         nounFor(done.movements, QStringLiteral("записано"), QStringLiteral("записани")));
            if (!done.notes.isEmpty())
                message += QStringLiteral(". ") + done.notes.join(QLatin1Char(' '));
            app->notify(message);
            emit statementImported(same ? done.result.id : 0);
        });
}
