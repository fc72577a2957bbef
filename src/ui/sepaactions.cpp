// SepaActions: the SEPA credit-transfer file of the pending payment orders and budget payments.

#include "ui/sepaactions.h"
#include "ui/documentactions_p.h"

#include "app/appcontroller.h"
#include "core/plural.h"
#include "services/bank.h"
#include "services/cashaccounts.h"
#include "ui/session.h"

#include <QDir>
#include <QStandardPaths>

using namespace tuvel;

// Adds both kinds of waiting payment, so 3 orders and 2 budget payments give 5. A database error
// gives 0, just as no open company does: a zero does not prove that nothing waits.
int SepaActions::pendingPaymentOrders() const
{
    const Database *db = docactions::openDatabase();
    if (!db)
        return 0;
    try {
        // Budget payments go into the same file: with only those waiting the file is still worth writing.
        return BankService{*db, QString()}.pendingOrderCount()
               + int(CashAccountService{*db, QString()}.budgetPayments(true).size());
    } catch (const DbError &) {
        return 0;
    }
}

// Only proposes a name and creates nothing: on 5 March 2026 it ends in "SEPA-2026-03-05.xml". With
// year, month and day in that order, files sorted by name are also sorted by date.
QUrl SepaActions::suggestedSepaUrl() const
{
    const QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    return QUrl::fromLocalFile(
        documents.filePath(QStringLiteral("SEPA-%1.xml").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))));
}

bool SepaActions::exportSepa(const QUrl &file)
{
    AppController *app = formsession::controller();
    const Database *db = docactions::openDatabase();
    if (!app || !db)
        return false;
    const QString path = docactions::pathOf(file);
    // Filled by the service through the pointer; the notes are appended to the success message
    // below.
    QStringList notes;
    const OpResult r = BankService{*db, docactions::actingUser()}.exportSepa(path, QDate::currentDate(), 0, &notes);
    if (!r.ok()) {
        // Announced after a failure as well as after a success, in both cases before the user sees
        // the message.
        app->documentsModified();
        app->notifyError(r.error);
        return false;
    }
    app->documentsModified();
    // The result's id carries the number of payments here, not a row's key; the return value tests
    // the same number.
    const QString made = QStringLiteral("Създаден SEPA файл с %1: %2")
                             .arg(countOf(r.id, QStringLiteral("плащане"), QStringLiteral("плащания")),
                                  QDir::toNativeSeparators(path));
    app->notify(notes.isEmpty() ? made : made + QStringLiteral(". ") + notes.join(QLatin1Char(' ')));
    return r.id > 0;
}
