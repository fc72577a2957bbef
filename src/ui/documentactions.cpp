// DocumentActions: the operations on documents (post, storno, clone, delete, credit note) and what the
// source files of the class share.

#include "ui/documentactions.h"
#include "ui/documentactions_p.h"

#include "app/appcontroller.h"
#include "core/database.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "services/declarations.h"
#include "services/documents.h"
#include "services/receivables.h"
#include "services/settlements.h"
#include "ui/forms/formkit.h"
#include "ui/session.h"

#include <QRegularExpression>

#include <algorithm>

using namespace tuvel;

namespace tuvel::docactions {

const Database *openDatabase()
{
    AppController *app = formsession::controller();
    return app ? app->database() : nullptr;
}

QString actingUser()
{
    AppController *app = formsession::controller();
    return app ? app->userName() : QString();
}

QString pathOf(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.toString();
}

BesideJob *besideJob(AppController &app, const QString &name)
{
    if (auto *job = dynamic_cast<BesideJob *>(app.findChild<QObject *>(name, Qt::FindDirectChildrenOnly)))
        return job;
    auto *job = new BesideJob(&app);
    job->setObjectName(name);
    return job;
}

} // namespace tuvel::docactions

namespace {

QDate currentPeriod()
{
    const AppController *app = formsession::controller();
    return app ? app->periodStart() : QDate();
}

PostingAccounts postingAccounts()
{
    return PostingAccounts{QStringLiteral("411"), QStringLiteral("401"), QStringLiteral("4531"), QStringLiteral("4532")};
}

// Runs one document operation: the message, the service call and its report.
template <typename Call>
qint64 runOperation(Call &&call)
{
    AppController *app = formsession::controller();
    const Database *database = docactions::openDatabase();
    if (!app || !database)
        return 0;
    DocumentService service(*database, docactions::actingUser(), postingAccounts());
    QString message;
    OpResult result;
    try {
        result = call(service, message);
    } catch (const DbError &e) {
        // A failed read of the document for the message; the service reports its own failures.
        result.error = e.message;
    }
    if (!result.error.isEmpty()) {
        app->notifyError(result.error);
        return 0;
    }
    app->documentsModified();
    app->notify(message);
    return result.id;
}

QString referenceOf(const DocumentRepository &repository, qint64 id)
{
    const std::optional<Document> doc = repository.load(id);
    return doc ? doc->reference() : QString();
}

// The storno dated on the day, and its message.
OpResult stornoOn(DocumentService &service, qint64 id, const QDate &day, QString &message)
{
    message = QStringLiteral("Сторниран документ %1 с обратна статия%2")
                  .arg(referenceOf(service.repository, id), forms::datedIn(day, currentPeriod()));
    // Read while the document stands: the declaration files made for what it changes.
    const QString filed = DeclarationService(service.database, service.user).filesBeforeStorno(id);
    const OpResult result = service.storno(id, day);
    if (result.ok() && !filed.isEmpty())
        message += QStringLiteral(". ") + filed;
    return result;
}

// The day of a credit note of the whole invoice: the working date, never before the invoice it corrects.
QDate creditNoteDay(qint64 invoiceId)
{
    QDate day = formsession::workingDate();
    try {
        if (const Database *database = docactions::openDatabase()) {
            if (const std::optional<Document> invoice = DocumentRepository(*database).load(invoiceId))
                day = std::max(day, invoice->date);
        }
    } catch (const DbError &) {
        // The working date; the service refuses what it cannot read.
    }
    return day;
}

// The day the storno of the document is proposed on: the working date, or the document's own day when that is later
// or, for a year's close, when the working date lies outside its year.
QDate stornoDay(qint64 id)
{
    const QDate day = formsession::workingDate();
    try {
        if (const Database *database = docactions::openDatabase())
            return DocumentService(*database, docactions::actingUser(), postingAccounts()).stornoDay(id, day);
    } catch (const DbError &) {
        // The working date; the service refuses what it cannot read.
    }
    return day;
}

} // namespace

qint64 DocumentActions::post(qint64 id)
{
    return runOperation([id](DocumentService &service, QString &message) {
        const OpResult result = service.post(id);
        if (result.error.isEmpty()) {
            const std::optional<Document> doc = service.repository.load(id);
            const QString reference = doc ? doc->reference() : QString();
            if (doc)
                formsession::controller()->rememberUndo(docstatus::Posted, id, reference);
            message = QStringLiteral("Осчетоводен документ ") + reference;
        }
        return result;
    });
}

QString DocumentActions::workingDate() const
{
    return dateText(formsession::workingDate());
}

QString DocumentActions::creditNoteDate(qint64 invoiceId) const
{
    return dateText(creditNoteDay(invoiceId));
}

QString DocumentActions::stornoDate(qint64 id) const
{
    return dateText(stornoDay(id));
}

bool DocumentActions::mayStorno(qint64 id)
{
    AppController *app = formsession::controller();
    const Database *database = docactions::openDatabase();
    if (!app || !database)
        return false;
    QString refusal;
    try {
        refusal = DocumentService(*database, docactions::actingUser(), postingAccounts()).stornoRefusal(id);
    } catch (const DbError &e) {
        refusal = e.message;
    }
    if (refusal.isEmpty())
        return true;
    app->notifyError(refusal);
    return false;
}

qint64 DocumentActions::storno(qint64 id)
{
    const QDate day = stornoDay(id);
    return runOperation([id, day](DocumentService &service, QString &message) {
        return stornoOn(service, id, day, message);
    });
}

qint64 DocumentActions::storno(qint64 id, const QString &date)
{
    // The dialog asks for two digits of the day and of the month.
    static const QRegularExpression form(QStringLiteral("^\\d{2}\\.\\d{2}\\.\\d{4}$"));
    const QString text = date.trimmed();
    const QDate day = fromDateText(text);
    return runOperation([id, text, day](DocumentService &service, QString &message) {
        if (!form.match(text).hasMatch())
            return OpResult{0, QStringLiteral("Въведете датата на сторното във вида дд.мм.гггг.")};
        if (!day.isValid())
            return OpResult{0, QStringLiteral("Дата %1 не съществува.").arg(text)};
        return stornoOn(service, id, day, message);
    });
}

qint64 DocumentActions::clone(qint64 id)
{
    const QDate day = formsession::workingDate();
    return runOperation([id, day](DocumentService &service, QString &message) {
        message = QStringLiteral("Клониран %1 като чернова%2")
                      .arg(referenceOf(service.repository, id), forms::datedIn(day, currentPeriod()));
        return service.clone(id, day);
    });
}

qint64 DocumentActions::deleteDraft(qint64 id)
{
    return runOperation([id](DocumentService &service, QString &message) {
        message = QStringLiteral("Изтрита чернова ") + referenceOf(service.repository, id);
        return service.deleteDraft(id);
    });
}

qint64 DocumentActions::creditNote(qint64 invoiceId, const QString &reason)
{
    const QDate day = creditNoteDay(invoiceId);
    return runOperation([invoiceId, day, reason](DocumentService &service, QString &message) {
        const OpResult result = service.creditNote(invoiceId, day, reason);
        if (result.error.isEmpty()) {
            const std::optional<Document> note = service.repository.load(result.id);
            message = QStringLiteral("Издадено кредитно известие %1%2")
                          .arg(note ? note->number : QString(), forms::datedIn(day, currentPeriod()));
        }
        return result;
    });
}

QString DocumentActions::creditNoteQuestion(qint64 invoiceId)
{
    AppController *app = formsession::controller();
    const Database *database = docactions::openDatabase();
    if (!app || !database)
        return {};
    const QDate day = creditNoteDay(invoiceId);
    QString refusal;
    Money paid;
    Money impaired;
    DocumentService::NoteLedger ledger;
    try {
        DocumentService service(*database, docactions::actingUser(), postingAccounts());
        refusal = service.creditNoteRefusal(invoiceId, day);
        // The trial issue refuses what only issuing finds, the buyer's VAT number of a VIES supply among them.
        if (refusal.isEmpty()) {
            ledger = service.creditNoteLedger(invoiceId, day);
            refusal = ledger.refusal;
        }
        if (refusal.isEmpty()) {
            const OpenItem item = SettlementService{*database}.invoiceItems(QList<qint64>{invoiceId}).value(invoiceId);
            paid = item.paid;
            if (!item.key.isEmpty()) {
                for (const HeldImpairment &held : ReceivablesService{*database, {}}.heldImpairments(item.key))
                    impaired += held.amount;
            }
        }
    } catch (const DbError &e) {
        refusal = e.message;
    }
    if (!refusal.isEmpty()) {
        app->notifyError(refusal);
        return {};
    }
    QString text = QStringLiteral("Ще бъде издадено кредитно известие за цялата сума на фактурата с дата %1, с номер от "
                                  "поредицата на фактурите.")
                       .arg(dateText(day));
    // As issuing it would enter it: under cash VAT of another code, and out of the return while nothing is declared.
    if (!ledger.docCode.isEmpty()) {
        const QDate month = QDate::fromString(ledger.period + QStringLiteral("-01"), Qt::ISODate);
        const QString shown = month.isValid() ? month.toString(QStringLiteral("MM.yyyy")) : ledger.period;
        text += ledger.inReturn
                    ? QStringLiteral(" Влиза в дневника за продажбите за %1 с вид %2.").arg(shown, ledger.docCode)
                    : QStringLiteral(" Влиза в дневника за продажбите за %1 с вид %2, но остава извън справка-"
                                     "декларацията за месеца: по касовата отчетност ДДС по фактурата още не е деклариран.")
                          .arg(shown, ledger.docCode);
    }
    if (paid.cents > 0)
        text += QStringLiteral(" По фактурата са платени %1 EUR: плащанията остават и сумата става надплащане на "
                               "клиента, което се урежда отделно.")
                    .arg(paid.toString());
    if (impaired.cents > 0)
        text += QStringLiteral(" Вземането е обезценено с %1 EUR: обезценката се възстановява в прихода с "
                               "известието.")
                    .arg(impaired.toString());
    return text;
}
