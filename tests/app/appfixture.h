#pragma once

// The application controller over a company of its own, for the tests of the controller.

#include "services/postfixture.h"

#include "app/appcontroller.h"
#include "app/startup.h"
#include "core/access.h"
#include "core/audit.h"
#include "core/document.h"
#include "services/assistant.h"
#include "services/company.h"
#include "services/companyregistry.h"
#include "services/users.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRawFont>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <future>
#include <thread>

namespace tuvel::test {

// The program's settings in the test's own folder, and an unencrypted disk whatever this machine's is: one notice
// while the company wants the reminder.
inline void ownSettings(const QTemporaryDir &folder)
{
    QCoreApplication::setOrganizationName(QStringLiteral("OV"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvexa"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    qputenv("TUVEL_DISK_ENCRYPTION", "off");
}

// Books with a company row, opened by an application controller over a second connection: the fixture's
// connection writes what a test needs, the controller works as the program does.
struct Opened : PostBooks {
    AppController app;
    QSignalSpy toasts{&app, &AppController::toastRequested};

    Opened() { db->exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Тест ООД')")); }
    bool open()
    {
        app.companiesFolder = dir.path();
        return app.openCompany(path(), false);
    }
    QList<BackupEntry> backups() const { return CompanyRegistry(dir.path()).backups(path()); }
    // Runs a backup that the controller starts beside the window to its end: true when one was made.
    bool backedUp(const std::function<bool()> &start)
    {
        QSignalSpy finished(&app, &AppController::backupFinished);
        if (!start())
            return false;
        return finished.wait() && finished.first().first().toBool();
    }
    bool backupNow()
    {
        return backedUp([this] { return app.backupNow(); });
    }
    // Runs the check of the backups to its end: true when every copy is sound.
    bool verified()
    {
        QSignalSpy finished(&app, &AppController::backupsVerified);
        if (!app.verifyBackups())
            return false;
        // With no copies the outcome comes at once.
        return (!finished.isEmpty() || finished.wait()) && finished.first().first().toBool();
    }
    // Runs a restore to its end: true when the company is the backup's.
    bool restored(const QString &backupPath)
    {
        QSignalSpy finished(&app, &AppController::restoreFinished);
        if (!app.restoreBackup(backupPath))
            return false;
        return finished.wait() && finished.first().first().toBool();
    }
    // A copy of the file in the backups folder, named as made at the moment.
    QString backupAt(const QDateTime &moment, const QString &prefix = {}) const
    {
        const QString target = QDir(CompanyRegistry(dir.path()).backupsFolder())
                                   .filePath(QStringLiteral("company-%1%2.orx")
                                                 .arg(prefix, moment.toString(QStringLiteral("yyyyMMdd-HHmmss"))));
        QDir().mkpath(QFileInfo(target).path());
        if (!CompanyRegistry::backup(*app.database(), target).ok())
            return {};
        return target;
    }
    // Maria signed in over a company with a backup of a minute ago and one document saved after it; the
    // controller's connection is then the only one, as in the program while a file is replaced. Empty on failure.
    QString backupThenDocument()
    {
        user(QStringLiteral("maria"), QStringLiteral("Мария Петрова"), QStringLiteral("chief_accountant"));
        if (!open())
            return {};
        const QString backup = backupAt(QDateTime::currentDateTime().addSecs(-60));
        if (backup.isEmpty())
            return {};
        document(QStringLiteral("2026-03-10"), 500, true);
        db.reset();
        return backup;
    }
    qint64 rowsOf(const QString &table) const
    {
        // The names come from the test itself.
        return app.database()->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    }

    // The last toast as "text" or "! text" for an error; empty without any.
    QString lastToast() const
    {
        if (toasts.isEmpty())
            return {};
        const QList<QVariant> &last = toasts.constLast();
        return (last.at(1).toBool() ? QStringLiteral("! ") : QString()) + last.at(0).toString();
    }

    qint64 user(const QString &login, const QString &name, const QString &role, const QString &password = {}) const
    {
        const QByteArray salt = QByteArrayLiteral("0123456789abcdef");
        return db
            ->exec(QStringLiteral("INSERT INTO users (login, full_name, role, active, password_hash, password_salt, "
                                  "password_iterations) VALUES (?, ?, ?, 1, ?, ?, 1000)"),
                   {login, name, role,
                    password.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                       : QVariant(UserService::hashPassword(password, salt, 1000)),
                    QString::fromLatin1(salt.toHex())})
            .lastInsertId()
            .toLongLong();
    }
    void setting(const QString &key, const QString &value) const
    {
        db->exec(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)"), {key, value});
    }
    // A document of one journal line of the amount in cents, dated date.
    qint64 document(const QString &date, qint64 cents, bool posted) const
    {
        const qint64 id = db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) "
                                                  "VALUES ('МО', 'order', ?)"),
                                   {date})
                              .lastInsertId()
                              .toLongLong();
        db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                                "VALUES (?, 1, '503', '501', ?)"),
                 {id, cents});
        if (posted)
            db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = ? WHERE id = ?"),
                     {QString::number(id), id});
        return id;
    }
    void month(int year, int month, bool closed) const
    {
        db->exec(QStringLiteral("INSERT INTO periods (year, month, status) VALUES (?, ?, ?)"),
                 {year, month, closed ? QStringLiteral("closed") : QStringLiteral("open")});
    }
};

} // namespace tuvel::test
