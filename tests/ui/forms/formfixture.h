#pragma once

// A company file opened in the application controller, and the forms over it.

#include "testsupport.h"

#include "app/appcontroller.h"
#include "services/companyregistry.h"
#include "services/users.h"
#include "ui/forms/forms.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QStandardPaths>

namespace tuvel::test {

// Submits a form whose work runs beside the window and waits for its end: {ok, error, message} as its toast told
// them, or the form's own answer when the work did not start.
inline QVariantMap besideAnswer(Forms &forms, QSignalSpy &toasts, const QString &key, const QVariantMap &values)
{
    const qsizetype shown = toasts.size();
    const QVariantMap started = forms.submit(key, values);
    if (!started.value(QStringLiteral("ok")).toBool())
        return started;
    QDeadlineTimer limit(120000);
    while (toasts.size() == shown && !limit.hasExpired())
        toasts.wait(1000);
    if (toasts.size() == shown)
        return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("no toast")}};
    const QString told = toasts.at(shown).at(0).toString();
    const bool failed = toasts.at(shown).at(1).toBool();
    return {{QStringLiteral("ok"), !failed},
            {QStringLiteral("error"), failed ? told : QString()},
            {QStringLiteral("message"), failed ? QString() : told}};
}

struct FormCompany {
    QTemporaryDir dir;
    AppController app;
    Forms forms;
    QString path;
    QSignalSpy toasts{&app, &AppController::toastRequested};

    explicit FormCompany(const QString &name = QStringLiteral("Тест ООД"))
    {
        QStandardPaths::setTestModeEnabled(true);
        app.companiesFolder = dir.path();
        CompanyInfo info;
        info.name = name;
        info.eik = QStringLiteral("175074752");
        info.representative = QStringLiteral("Иван Петров");
        const OpResult r = CompanyRegistry(dir.path()).create(info, QDate::currentDate().year(), info.representative, &path);
        if (!r.ok())
            qFatal("Cannot create the test company: %s", qPrintable(r.error));
        app.openCompany(path, false);
        toasts.clear();
    }

    const Database &db() const { return *app.database(); }

    // The company's users replaced by these, each "login|full name|role|password", and nobody signed in: with
    // passwords one signs in and out.
    void passwordUsers(const QStringList &users)
    {
        const QByteArray salt = QByteArrayLiteral("0123456789abcdef");
        db().exec(QStringLiteral("DELETE FROM users"));
        for (const QString &user : users) {
            const QStringList p = user.split(QLatin1Char('|'));
            db().exec(QStringLiteral("INSERT INTO users (login, full_name, role, active, password_hash, password_salt, "
                                     "password_iterations) VALUES (?, ?, ?, 1, ?, ?, 1000)"),
                      {p.value(0), p.value(1), p.value(2), UserService::hashPassword(p.value(3), salt, 1000),
                       QString::fromLatin1(salt.toHex())});
        }
        app.startSession();
    }
    QVariantMap submit(const QString &key, const QVariantMap &values) { return forms.submit(key, values); }
    QVariantMap submitBeside(const QString &key, const QVariantMap &values)
    {
        return besideAnswer(forms, toasts, key, values);
    }

    // The form's own values, changed where given: what the dialog sends when the user edits those fields.
    QVariantMap filled(const QString &key, const QVariantMap &changes = {}) const
    {
        QVariantMap values;
        for (const QVariant &f : forms.form(key).value(QStringLiteral("fields")).toList())
            values.insert(f.toMap().value(QStringLiteral("key")).toString(), f.toMap().value(QStringLiteral("value")));
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            values.insert(it.key(), it.value());
        return values;
    }

    // The field of the form with this key, or an empty map.
    QVariantMap field(const QString &formKey, const QString &fieldKey) const
    {
        for (const QVariant &f : forms.form(formKey).value(QStringLiteral("fields")).toList()) {
            if (f.toMap().value(QStringLiteral("key")).toString() == fieldKey)
                return f.toMap();
        }
        return {};
    }

    QStringList fieldKeys(const QString &formKey) const
    {
        QStringList keys;
        for (const QVariant &f : forms.form(formKey).value(QStringLiteral("fields")).toList())
            keys << f.toMap().value(QStringLiteral("key")).toString();
        return keys;
    }

    // Submits values that must be refused with `error`, and checks that nothing was written and nothing shown.
    void refused(const QString &key, const QVariantMap &values, const QString &error)
    {
        const QString before = snapshot(db());
        const qsizetype shown = toasts.size();
        const QVariantMap r = submit(key, values);
        QCOMPARE(r.value(QStringLiteral("ok")).toBool(), false);
        QCOMPARE(r.value(QStringLiteral("error")).toString(), error);
        QVERIFY(!r.contains(QStringLiteral("go")));
        QCOMPARE(toasts.size(), shown);
        QCOMPARE(snapshot(db()), before);
    }

    // Submits values that must be taken, with the success toast showing the message.
    QVariantMap accepted(const QString &key, const QVariantMap &values, const QString &message)
    {
        const qsizetype shown = toasts.size();
        const QVariantMap r = submit(key, values);
        [&] {
            QCOMPARE(r.value(QStringLiteral("error")).toString(), QString());
            QCOMPARE(r.value(QStringLiteral("ok")).toBool(), true);
            QCOMPARE(r.value(QStringLiteral("message")).toString(), message);
            QCOMPARE(toasts.size(), shown + 1);
            QCOMPARE(toasts.last().at(0).toString(), message);
        }();
        return r;
    }

    // The journal import started and its end waited for; the first draft saved, 0 when none, -1 when it did not
    // start.
    qint64 importedEntries(const QString &url, bool bgn)
    {
        QSignalSpy done(&forms, &Forms::entriesImported);
        if (!forms.importEntries(url, bgn))
            return -1;
        if (!done.wait(30000))
            qFatal("The journal import did not end");
        return done.last().at(0).toLongLong();
    }

    // The files attached and the end waited for: how many were, -1 when the attaching did not start.
    int attachedFiles(const QStringList &urls, const QString &target)
    {
        QSignalSpy done(&forms, &Forms::filesAttached);
        QList<QUrl> files;
        for (const QString &url : urls)
            files << QUrl(url);
        if (!forms.attachFiles(files, target))
            return -1;
        if (!done.wait(30000))
            qFatal("The attaching did not end");
        return done.last().at(0).toInt();
    }
};

} // namespace tuvel::test
