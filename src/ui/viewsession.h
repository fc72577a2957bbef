#pragma once

// The open company and the signed-in user as every table model sees them.

#include <QDate>
#include <QObject>
#include <QString>

namespace tuvel {
class Database;
}

class ViewSession : public QObject {
    Q_OBJECT

public:
    explicit ViewSession(QObject *parent = nullptr);
    ~ViewSession() override;

    // The session of the running program; null until one is created.
    static ViewSession *instance();

    // Null while no company is open.
    const tuvel::Database *database() const { return db_; }
    QString userName() const { return userName_; }
    QString companyName() const { return companyName_; }
    // The first day of the current accounting month.
    QDate periodDate() const { return periodDate_; }

    // A company was opened (the database stays owned by the caller) or closed (null).
    void setCompany(const tuvel::Database *db, const QString &companyName, const QString &userName, const QDate &periodDate);
    // Data changed; the current month may have moved on.
    void documentsModified(const QDate &periodDate);

signals:
    void documentsChanged();
    void companyChanged();

private:
    const tuvel::Database *db_ = nullptr;
    QString userName_;
    QString companyName_;
    QDate periodDate_;
};
