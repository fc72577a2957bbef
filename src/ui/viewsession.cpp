/*
 * Holds the open company's details for the table models and signals their changes; instance()
 * hands out the newest session constructed.
 */
#include "ui/viewsession.h"

namespace {
ViewSession *current = nullptr;
}

ViewSession::ViewSession(QObject *parent)
    : QObject(parent)
{
    current = this;
}

ViewSession::~ViewSession()
{
    // A session that a newer one has replaced must leave the newer one's pointer alone.
    if (current == this)
        current = nullptr;
}

ViewSession *ViewSession::instance()
{
    return current;
}

void ViewSession::setCompany(const tuvel::Database *db, const QString &companyName, const QString &userName,
                             const QDate &periodDate)
{
    db_ = db;
    companyName_ = db ? companyName : QString();
    userName_ = db ? userName : QString();
    periodDate_ = db ? periodDate : QDate();
    emit companyChanged();
}

void ViewSession::documentsModified(const QDate &periodDate)
{
    periodDate_ = periodDate;
    emit documentsChanged();
}
