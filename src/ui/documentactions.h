#pragma once

// The interface's operations on single documents: posting, storno, clone, deletion and credit notes, the printable
// preview of a document, its PDF, mail and the T-account of an account; the import of a bank statement.
// Keeps nothing between calls: every operation works on the application controller's open company.
// The members live in documentactions.cpp (the operations), documentprint.cpp, documentaccount.cpp, documentmail.cpp,
// bankimportaction.cpp, exportrights.cpp and manualaction.cpp. The files of each domain (VAT, SEPA, e-invoices,
// payroll, assets, letters, SAF-T, exchange, declarations) have an actions type of their own: `VatActions` in
// vatactions.h, ….

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "ui/besidework.h"

namespace tuvel {
class Database;
struct Document;
}

class DocumentActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The status bar's line of a statement file being imported; empty when none is.
    Q_PROPERTY(QString importProgress READ importProgress NOTIFY importProgressChanged)

public:
    explicit DocumentActions(QObject *parent = nullptr);

    // Whether the acting user may run the export or storno named as its command names it ("nap", "saft:2026-3",
    // "cert:2026", "storno:<id>", ...), asked before its dialog opens; a refusal is told in a toast unless tell is
    // false (exportrights.cpp).
    Q_INVOKABLE bool permits(const QString &what, bool tell = true);

    Q_INVOKABLE qint64 post(qint64 id);
    // The day ("dd.MM.yyyy") a document made by one click takes: the forms' working date, today within the
    // current period and its last day once it is over. A credit note of a whole invoice takes it, but never a day
    // before the invoice.
    Q_INVOKABLE QString workingDate() const;
    Q_INVOKABLE QString creditNoteDate(qint64 invoiceId) const;
    // The day the storno's dialog proposes: the working date, but a year's close its own day when the working date
    // lies outside the year it opens again.
    Q_INVOKABLE QString stornoDate(qint64 id) const;
    // Whether the document may be reversed on some day, asked before the storno's date is: a refusal that needs no
    // date (a reversal already made, a note to the invoice that stands) is told in a toast instead.
    Q_INVOKABLE bool mayStorno(qint64 id);
    // The storno dated with the day the dialog proposes.
    Q_INVOKABLE qint64 storno(qint64 id);
    // The storno dated with `date` ("dd.MM.yyyy"); a date that does not exist or lies in a closed period is refused.
    Q_INVOKABLE qint64 storno(qint64 id, const QString &date);
    Q_INVOKABLE qint64 clone(qint64 id);
    Q_INVOKABLE qint64 deleteDraft(qint64 id);
    // The credit note of the whole invoice for the reason given, which it states as a note of chosen lines does.
    Q_INVOKABLE qint64 creditNote(qint64 invoiceId, const QString &reason);
    // The question asked before the credit note of the whole invoice: its date, its number and, for a paid
    // invoice, that the paid amount stays the client's credit. Empty when the note would be refused: the refusal
    // is then told in a toast, before any dialog opens.
    Q_INVOKABLE QString creditNoteQuestion(qint64 invoiceId);

    // The printable content of a document as ready texts; empty without a company or document.
    Q_INVOKABLE QVariantMap preview(qint64 id) const;
    // Opening, movements, turnovers and closing of an account over the current period to the year's end.
    Q_INVOKABLE QVariantMap tAccount(const QString &code) const;

    Q_INVOKABLE QString pdfFileName(qint64 id) const;
    Q_INVOKABLE QUrl suggestedPdfUrl(qint64 id) const;
    Q_INVOKABLE bool exportPdf(qint64 id, const QUrl &file);
    Q_INVOKABLE bool print(qint64 id);
    // A quote, proforma or order written as PDF into the temporary folder and opened; true when both succeeded.
    Q_INVOKABLE bool openTradePdf(qint64 tradeId);

    // A bank statement file (camt.053, MT940 or CSV) saved as a draft bank document: the file is read on a thread
    // of its own, then `statementImported` tells the draft's id, or 0. False when the reading did not start.
    // `accountId` is the bank account the user chose for it (0: the one the file names, else the only one in its
    // currency) in `company`, the company file `statementAccountAsked` named, which must still be the one open; a
    // file that names none while several are in its currency is not imported and `statementAccountAsked` offers
    // them instead.
    Q_INVOKABLE bool importStatement(const QUrl &file, qint64 accountId = 0, const QString &company = QString());
    QString importProgress() const { return import_.line(); }

    // Outgoing mail can go through the company's SMTP server: its server and sender are set.
    Q_INVOKABLE bool mailConfigured() const;
    // A posted document's PDF written into the documents folder and the system's mail program opened with the
    // message; true when the mail program took it.
    Q_INVOKABLE bool sendByEmail(qint64 id);
    // The subject and plain-text body of a document's message; the body states the amount in the currency of the
    // document's page.
    static QString mailSubject(const tuvel::Document &document, const QString &company);
    static QString mailBody(const tuvel::Database &db, tuvel::Document document, const QString &company);

    // The sample files beside the program, else those of the source tree, else the documents folder.
    Q_INVOKABLE QUrl samplesFolder() const;
    // The user manual as an HTML page in the user's application data folder, opened by the system.
    Q_INVOKABLE bool openManual();
    // The manual's Markdown resource rendered as an HTML page; empty when the resource cannot be read.
    static QString manualHtml();

    // The journal's reconciliation: the count of unbalanced entry lines, else the equal debit and credit sum;
    // empty without a company.
    Q_INVOKABLE QString reconciliation() const;

    // Writes the document's A4 PDF to the path; false when there is nothing to write or the file was not written.
    bool writePdf(qint64 id, const QString &path) const;
    QByteArray pdfBytes(qint64 id) const;
    // Writes the trade document's A4 PDF to the path; false without a company, document or written file.
    bool writeTradePdf(qint64 tradeId, const QString &path) const;

    // The T-account over a given company file, for callers without the controller.
    static QVariantMap tAccountOf(const tuvel::Database &db, const QString &code, const QDate &from);

signals:
    void statementImported(qint64 id);
    // The accounts ({id, code, name, iban}) of which the user chooses the one the file is of, in the company file
    // `company`, handed back with the choice.
    void statementAccountAsked(const QUrl &file, const QVariantList &accounts, const QString &company);
    void importProgressChanged();

private:
    // The statement import under way; its end waits for the import.
    BesideWork import_;
};
