#pragma once

// The interface's operations on single documents: posting, storno, clone, deletion and credit notes,
// the printable preview of a document, its PDF and the T-account of an account; the files for the
// authorities written into a chosen folder.
// Keeps nothing between calls: every operation works on the application controller's open company.
// The members live in one source file per domain: documentactions.cpp (the operations), documentprint.cpp,
// documentaccount.cpp, documentexport.cpp, documentvat.cpp, documentmail.cpp, einvoiceaction.cpp,
// bankimportaction.cpp, sepaaction.cpp, payrollactions.cpp, partnerletteraction.cpp, assetlabelaction.cpp,
// saftexport.cpp, exchangefiles.cpp, exportrights.cpp and manualaction.cpp.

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
    // The storno dated with the working date.
    Q_INVOKABLE qint64 storno(qint64 id);
    // The storno dated with `date` ("dd.MM.yyyy"); a date that does not exist or lies in a closed period is refused.
    Q_INVOKABLE qint64 storno(qint64 id, const QString &date);
    Q_INVOKABLE qint64 clone(qint64 id);
    Q_INVOKABLE qint64 deleteDraft(qint64 id);
    Q_INVOKABLE qint64 creditNote(qint64 invoiceId);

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

    // The balance confirmations as of the end of the working month, and the payment reminders as of today, each as
    // one PDF that is then opened; the number of letters, 0 when there were none or they could not be written.
    Q_INVOKABLE int balanceConfirmations();
    Q_INVOKABLE int paymentReminders();
    // A bank statement file (camt.053, MT940 or CSV) saved as a draft bank document: the file is read on a thread
    // of its own, then `statementImported` tells the draft's id, or 0. False when the reading did not start.
    Q_INVOKABLE bool importStatement(const QUrl &file);
    QString importProgress() const { return import_.line(); }

    // Payments that wait for the SEPA file: payment orders not yet exported and pending budget payments.
    Q_INVOKABLE int pendingPaymentOrders() const;
    // "SEPA-yyyy-MM-dd.xml" in the documents folder.
    Q_INVOKABLE QUrl suggestedSepaUrl() const;
    // The SEPA file of the pending payments from the default bank account, executed today; true when one was written.
    Q_INVOKABLE bool exportSepa(const QUrl &file);
    // The e-invoice file name proposed for a document, in the documents folder.
    Q_INVOKABLE QUrl suggestedUblUrl(qint64 id) const;
    // A posted sales document written as a UBL e-invoice; false, with the rule broken in a toast, when not.
    Q_INVOKABLE bool exportUbl(qint64 id, const QUrl &file);
    // A supplier's UBL invoice entered as a draft purchase; its id, or 0.
    Q_INVOKABLE qint64 importUbl(const QUrl &file);

    // Outgoing mail can go through the company's SMTP server: its server and sender are set.
    Q_INVOKABLE bool mailConfigured() const;
    // A posted document's PDF written into the documents folder and the system's mail program opened with the
    // message; true when the mail program took it.
    Q_INVOKABLE bool sendByEmail(qint64 id);
    // The subject and plain-text body of a document's message.
    static QString mailSubject(const tuvel::Document &document, const QString &company);
    static QString mailBody(const tuvel::Document &document, const QString &company);

    // The label sheet of the fixed assets in use; true when it was written.
    Q_INVOKABLE bool assetLabels(const QUrl &file);
    // "Етикети на активите dd.MM.yyyy.pdf" of today in the documents folder.
    Q_INVOKABLE QUrl suggestedAssetLabelsUrl() const;
    // The sample files beside the program, else those of the source tree, else the documents folder.
    Q_INVOKABLE QUrl samplesFolder() const;
    // The user manual as an HTML page in the user's application data folder, opened by the system.
    Q_INVOKABLE bool openManual();
    // The manual's Markdown resource rendered as an HTML page; empty when the resource cannot be read.
    static QString manualHtml();

    // The month's VAT files for the revenue agency; true when all were written.
    Q_INVOKABLE bool exportNapFiles(const QUrl &folder);
    // The month's VAT ledgers held against the turnovers of 4532 and 4531, told in a toast.
    Q_INVOKABLE void checkVat();
    // The journal's reconciliation: the count of unbalanced entry lines, else the equal debit and credit sum;
    // empty without a company.
    Q_INVOKABLE QString reconciliation() const;
    // The file or files of a kind ("subject:employee-3", "cert:2026", ...) written into the folder; true on success.
    Q_INVOKABLE bool exportDeclaration(const QString &what, const QUrl &folder);
    // The month's SAF-T file ("2026-3") into the folder, written beside the window; true once the writing has started
    // (saftexport.cpp).
    Q_INVOKABLE bool exportSaft(const QString &month, const QUrl &folder);
    // The exchange file of the year as "orx-obmen-<year>.json", and the BI views as CSV files into "Orvexa BI", in the
    // folder, each written beside the window; true once the writing has started. The import templates and the guide
    // to the exchange formats into "Образци за импорт" inside the folder (exchangefiles.cpp).
    Q_INVOKABLE bool exportExchange(const QString &year, const QUrl &folder);
    Q_INVOKABLE bool exportBiViews(const QUrl &folder);
    Q_INVOKABLE bool exportTemplates(const QUrl &folder);
    // The payslips of the working month as one PDF; true when written.
    Q_INVOKABLE bool payslips(const QUrl &file);
    // The bank file that pays the net pays of the working month's posted payroll; true when written.
    Q_INVOKABLE bool exportSalaryFile(const QUrl &file);
    // The names the two are offered under, with the working month: "Фишове 11.2026.pdf", "Заплати 11.2026.xml".
    Q_INVOKABLE QUrl suggestedPayslipsUrl() const;
    Q_INVOKABLE QUrl suggestedSalaryFileUrl() const;

    // Writes the document's A4 PDF to the path; false when there is nothing to write or the file was not written.
    bool writePdf(qint64 id, const QString &path) const;
    QByteArray pdfBytes(qint64 id) const;
    // Writes the trade document's A4 PDF to the path; false without a company, document or written file.
    bool writeTradePdf(qint64 tradeId, const QString &path) const;

    // The T-account over a given company file, for callers without the controller.
    static QVariantMap tAccountOf(const tuvel::Database &db, const QString &code, const QDate &from);

signals:
    void statementImported(qint64 id);
    void importProgressChanged();

private:
    // The statement import under way; its end waits for the import.
    BesideWork import_;
};
