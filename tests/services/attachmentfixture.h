#pragma once

// A company file for the attached files' tests: their service, counts and the last record, and an accountant
// without the administration rights.

#include "testsupport.h"

#include "services/attachments.h"

namespace tuvel::test {

inline const QString AttachingUser = QStringLiteral("Мария Иванова");

struct AttachmentBooks : TempCompany {
    AttachmentService files(const QString &user = AttachingUser) const { return AttachmentService(*db, user); }
    qint64 count(const char *sql) const { return db->scalar(QString::fromUtf8(sql)).toLongLong(); }
    QString lastAction() const
    {
        return db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString();
    }
    // An active accountant without the administration rights.
    QString accountant() const
    {
        const QString name = QStringLiteral("Стефка Счетоводител");
        db->exec(QStringLiteral("INSERT OR IGNORE INTO users (login, full_name, role) VALUES ('stefka', ?, "
                                "'accountant')"),
                 {name});
        return name;
    }
};

} // namespace tuvel::test
