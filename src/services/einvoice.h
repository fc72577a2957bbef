#pragma once

// Electronic invoices of the company: a posted sales invoice, debit or credit note written as UBL 2.1
// (einvoice.cpp), and a supplier's UBL invoice taken in as a draft purchase (einvoiceimport.cpp).

#include "core/database.h"
#include "core/document.h"
#include "services/ubl.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tuvel {

struct EInvoiceBuild {
    UblInvoice invoice;
    QStringList problems; // Bulgarian sentences that prevent the export; empty when it may be written
};

struct EInvoiceImport {
    qint64 documentId = 0; // the draft made; 0 when the import failed
    QString error;
    QString notes; // remarks for the user, joined with one space
};

class EInvoiceService {
public:
    EInvoiceService(const Database &db, QString user);

    // Why a document gives no e-invoice at all (not an issued invoice or note; a storno, which carries the number of
    // what it reverses, with the document that corrects towards the recipient instead; a document a standing storno
    // cancelled); empty when it may, its other checks aside.
    QString documentRefusal(const Document &doc) const;
    // The filled record of a posted sales document and what stops it from being written; never fails.
    EInvoiceBuild build(qint64 documentId) const;
    // The UTF-8 XML, or empty bytes when the build has problems (then joined into *problems).
    QByteArray xml(qint64 documentId, QString *problems = nullptr) const;
    // The document number followed by ".xml"; "faktura.xml" without a number.
    QString fileName(qint64 documentId) const;
    // Writes the e-invoice to the path whole or not at all; right "sales.view".
    OpResult exportTo(qint64 documentId, const QString &path) const;

    // A supplier's UBL invoice saved as a draft purchase ("ФП", or "ПР" for reverse charge), the supplier
    // found or added, all in one transaction.
    EInvoiceImport import(const QByteArray &bytes, const QString &fileName) const;

    // The UNCL 5305 VAT category of a line: deal code, the deal's vies kind, VAT rate and buyer country.
    static QString vatCategory(const QString &dealCode, const QString &viesKind, Decimal rate, const QString &country);

private:
    const Database &db_;
    QString user_;
};

// A VAT number without spaces, upper-cased, with the country prefix added when it has none.
QString vatId(const QString &number, const QString &country);

} // namespace tuvel
