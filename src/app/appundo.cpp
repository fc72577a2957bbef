// AppController: the last document change and its undoing.

#include "app/appcontroller.h"

#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "core/periods.h"
#include "core/posting.h"
#include "services/declarations.h"
#include "services/documents.h"

using namespace tuvel;

// Works from periodStart_, which readFigures() sets, so the date follows the period last read. The
// qualified call is needed: the bare name would find this method first.
QDate AppController::workingDate() const
{
    return tuvel::workingDate(periodStart_, QDate::currentDate());
}

// Holds one change only: a newer one replaces the last. An id below 1 leaves the label empty, and
// undoLast() refuses such an id.
void AppController::rememberUndo(const QString &kind, qint64 documentId, const QString &label)
{
    undoKind_ = kind;
    undoDocumentId_ = documentId;
    undoLabel_ = documentId > 0 ? label : QString();
    emit undoChanged();
}

void AppController::forgetUndo()
{
    undoKind_.clear();
    undoLabel_.clear();
    undoDocumentId_ = 0;
    emit undoChanged();
}

// An empty answer means there is nothing to ask: the last change was no posting, no company is
// open, the storno would be refused, or the database failed. Nothing is altered here; the day is
// worked out as undoLast() does it, from the same working date.
QString AppController::undoQuestion() const
{
    if (undoKind_ != docstatus::Posted)
        return {};
    // A storno refused on any date is told at once by undoLast, never after the question; the question names the
    // day the storno will take (a revaluation's or a close's own).
    QDate day;
    try {
        if (!db_)
            return {};
        const DocumentService documents(*db_, userName_, PostingAccounts{});
        if (!documents.stornoRefusal(undoDocumentId_).isEmpty())
            return {};
        day = documents.stornoDay(undoDocumentId_, workingDate());
    } catch (const DbError &) {
        return {};
    }
    return QStringLiteral("%1 е осчетоводен и не се изтрива. Ще бъде сторниран с обратна статия%2.")
        .arg(undoLabel_, datedIn(day, periodStart_));
}

bool AppController::undoLast()
{
    if (!db_ || undoDocumentId_ < 1)
        return false;
    // Copied first, because forgetUndo() clears the members. It runs before the attempt, so an
    // undo that fails is not kept for a second try.
    const QString kind = undoKind_;
    const QString label = undoLabel_;
    const qint64 id = undoDocumentId_;
    forgetUndo();
    try {
        DocumentService documents(*db_, userName_,
                                  PostingAccounts{QStringLiteral("411"), QStringLiteral("401"), QStringLiteral("4531"),
                                                  QStringLiteral("4532")});
        // Loaded afresh, since the document may have been deleted or posted after it was
        // remembered.
        const std::optional<Document> doc = DocumentRepository(*db_).load(id);
        if (!doc) {
            notifyError(QStringLiteral("%1 вече не съществува.").arg(label));
            return false;
        }
        // Every kind other than "draft" takes the storno branch below.
        const bool draft = kind == QLatin1String("draft");
        OpResult result;
        QString filed;
        // Fixed once, so that the storno and the closing message name the same day.
        const QDate day = documents.stornoDay(id, workingDate());
        if (draft) {
            // The remembered kind may be out of date: a draft posted in the meantime is neither
            // deleted nor reversed here, and the user is told to do the storno from the journal.
            if (doc->posted) {
                notifyError(QStringLiteral("%1 междувременно е осчетоводен: сторнирайте го от „Операции“.").arg(label));
                return false;
            }
            result = documents.deleteDraft(id);
        } else {
            // Read while the document stands: the declaration files made for what it changes.
            filed = DeclarationService(*db_, userName_).filesBeforeStorno(id);
            result = documents.storno(id, day);
        }
        if (!result.ok()) {
            notifyError(result.error);
            return false;
        }
        // Rights and figures are brought up to date before documentsChanged, so its listeners find
        // them current. The failures above return earlier and send no such signal.
        updateRights();
        refresh();
        emit documentsChanged();
        // A deleted draft has no storno date and leaves filed empty; for a storno, the text about
        // declaration files is added when there is one.
        notify(draft ? QStringLiteral("Отменено: черновата %1 е изтрита.").arg(label)
                     : QStringLiteral("Отменено: %1 е сторниран с обратна статия%2.").arg(label, datedIn(day, periodStart_))
                           + (filed.isEmpty() ? QString() : QLatin1Char(' ') + filed));
        return true;
    } catch (const DbError &e) {
        notifyError(e.message);
        return false;
    }
}
