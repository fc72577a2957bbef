/*
 * Answers the forms from the ViewSession instance. Without one, database() gives null and
 * userName() an empty string, so the pointer needs a test before use, and documentsModified() does
 * nothing.
 */
#include "ui/formsession.h"

#include "ui/viewsession.h"

namespace formsession {

const tuvel::Database *database()
{
    ViewSession *session = ViewSession::instance();
    return session ? session->database() : nullptr;
}

QString userName()
{
    ViewSession *session = ViewSession::instance();
    return session ? session->userName() : QString();
}

void notifyError(const QString &text)
{
    Q_UNUSED(text)
}

void rememberUndo(const QString &kind, qint64 documentId, const QString &reference)
{
    Q_UNUSED(kind)
    Q_UNUSED(documentId)
    Q_UNUSED(reference)
}

void documentsModified()
{
    if (ViewSession *session = ViewSession::instance())
        session->documentsModified(session->periodDate());
}

} // namespace formsession
