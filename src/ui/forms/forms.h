#pragma once

// The forms of the interface: what each form looks like (`form`), the submission of its values to one
// service operation (`submit`), and the file commands of the file choosers.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "ui/besidework.h"

class AppController;

class Forms : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The status bar's line of a data import or of files being attached; empty when none is.
    Q_PROPERTY(QString importProgress READ importProgress NOTIFY importProgressChanged)

public:
    explicit Forms(QObject *parent = nullptr);

    // The description of the form with this key ("kind" or "kind:argument"); the empty map when the form is
    // not available, and {refusal} when the user may not submit it.
    Q_INVOKABLE QVariantMap form(const QString &key) const;
    // Hands the values to the operation of the form: {ok, error, message, go?, id?}.
    Q_INVOKABLE QVariantMap submit(const QString &key, const QVariantMap &values);

    // File commands; they report to the user themselves and answer whether the interface goes on.
    Q_INVOKABLE bool backupTo(const QString &file);
    Q_INVOKABLE QString suggestedBackupUrl() const;
    Q_INVOKABLE bool importChart(const QString &file);
    Q_INVOKABLE bool importOpeningBalances(const QString &file, bool bgn);
    // An exchange file ("exchange") or a table of partners ("partners") or of goods and services ("items") added to
    // the company: read and saved on a thread of its own, then `dataImported` tells whether it was. False when the
    // import did not start.
    Q_INVOKABLE bool importData(const QString &kind, const QString &file);
    QString importProgress() const { return work_.line(); }
    // Journal lines of a table saved as drafts, read and saved on a thread of its own; then `entriesImported` tells
    // the first draft. False when the import did not start.
    Q_INVOKABLE bool importEntries(const QString &file, bool bgn);
    Q_INVOKABLE bool importLogo(const QString &file);
    // {ok, error} or {ok, pending, title, text}.
    Q_INVOKABLE QVariantMap previewLegalPackage(const QString &file);
    Q_INVOKABLE bool applyLegalPackage(const QString &file);
    // The files of a file dialog's choice attached to the target ("inbox", "document:12" …), and a file as the
    // newest version of an attached one: read and stored on a thread of their own, then `filesAttached` tells how
    // many were. False when the attaching did not start.
    Q_INVOKABLE bool attachFiles(const QList<QUrl> &files, const QString &target);
    Q_INVOKABLE bool attachVersion(const QUrl &file, qint64 attachmentId);
    // Writes the content to the run's viewed copy (AttachmentService::viewedCopyPath) and opens it with the
    // system's program.
    Q_INVOKABLE bool openAttachment(qint64 attachmentId);

signals:
    // True when the data were saved in the company still open.
    void dataImported(bool saved);
    // The first draft the journal import saved in the company still open; 0 when none.
    void entriesImported(qint64 firstId);
    void filesAttached(int count);
    void importProgressChanged();

private:
    bool attachBeside(AppController *app, const QStringList &paths, const QString &entity, qint64 entityId,
                      qint64 replaces);

    // The import or attaching under way; its end waits for it.
    BesideWork work_;
};
