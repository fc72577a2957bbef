// EInvoiceActions: a posted sales document written as a UBL e-invoice, and a supplier's UBL invoice taken in
// as a draft purchase.

#include "ui/einvoiceactions.h"
#include "ui/documentactions_p.h"

#include "app/appcontroller.h"
#include "services/einvoice.h"
#include "ui/session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace tuvel;

QUrl EInvoiceActions::suggestedUblUrl(qint64 id) const
{
    const Database *db = docactions::openDatabase();
    // Without an open company there is no service to ask, so a fixed name fills in and the file
    // dialog still gets a usable proposal.
    const QString name = db ? EInvoiceService(*db, docactions::actingUser()).fileName(id) : QStringLiteral("faktura.xml");
    return QUrl::fromLocalFile(
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(name));
}

bool EInvoiceActions::exportUbl(qint64 id, const QUrl &file)
{
    AppController *app = formsession::controller();
    const Database *db = docactions::openDatabase();
    if (!app || !db)
        return false;
    const QString path = docactions::pathOf(file);
    // The service does the writing and reports through OpResult; this method only turns the
    // outcome into a message, the service's own text on failure.
    const OpResult result = EInvoiceService(*db, docactions::actingUser()).exportTo(id, path);
    if (!result.ok()) {
        app->notifyError(result.error);
        return false;
    }
    app->notify(QStringLiteral("Електронната фактура е записана в %1").arg(QDir::toNativeSeparators(path)));
    return true;
}

// Returns the id of the new draft, or 0 when nothing was taken in, so callers can test the result
// before opening the document.
qint64 EInvoiceActions::importUbl(const QUrl &file)
{
    AppController *app = formsession::controller();
    const Database *db = docactions::openDatabase();
    if (!app || !db)
        return 0;
    const QString path = docactions::pathOf(file);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        app->notifyError(QStringLiteral("Файлът не може да бъде прочетен."));
        return 0;
    }
    // A larger file is no invoice: the reader refuses it without its content being read into memory.
    const QByteArray bytes = in.size() > UblMaxBytes ? QByteArray(UblMaxBytes + 1, ' ') : in.readAll();
    // A file of exactly UblMaxBytes arrives here whole; one byte more arrives as UblMaxBytes + 1
    // spaces, still over the limit. Only the bare file name goes along, without its folder.
    const EInvoiceImport result =
        EInvoiceService(*db, docactions::actingUser()).import(bytes, QFileInfo(path).fileName());
    if (!result.error.isEmpty()) {
        app->notifyError(result.error);
        return 0;
    }
    // Reached only after a successful import, so a refused file does not announce a change of the
    // documents.
    app->documentsModified();
    QString message = QStringLiteral("Електронната фактура е внесена като чернова с прикачен файл. Проверете я и я "
                                     "осчетоводете.");
    // Notes do not make the import fail: they are added after a space to the message of success.
    if (!result.notes.isEmpty())
        message += QLatin1Char(' ') + result.notes;
    app->notify(message);
    return result.documentId;
}
