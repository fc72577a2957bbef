#pragma once

// The printable page of one document: its content as ready texts (the preview), the page's HTML and its A4 PDF.
// Reads the company file and keeps nothing between calls; shows no message.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariantMap>

#include <functional>

class QPdfWriter;

namespace tuvel {
class Database;
struct Document;
}

namespace tuvel::views {

// The document in the currency its page states: the storno of an invoice or a note in a currency takes that one's
// currency and rate and its currency amounts with the sign turned.
void inStatedCurrency(const Database &db, Document &doc);

class DocumentPrinting {
public:
    DocumentPrinting(const Database &db, QString user);

    // Empty when the user may see the document (the view right of its kind) or there is no such document, else the
    // refusal naming the right lacking, journalled. A user who may not see a document gets no preview, PDF or bytes
    // of it.
    QString refusal(qint64 id) const;
    // The same for a quote, proforma or order: the sales view, the purchases' for a purchase order.
    QString tradeRefusal(qint64 tradeId) const;

    // The printable content of a document as ready texts; empty when there is no such document or it cannot be read.
    QVariantMap preview(qint64 id) const;
    // The file name of the document's PDF; "document.pdf" when there is no such document or the user may not see it.
    QString pdfFileName(qint64 id) const;
    // Writes the document's A4 PDF to the path; false when there is nothing to write or the file was not written.
    bool writePdf(qint64 id, const QString &path) const;
    // The document's PDF as bytes; empty when it could not be made.
    QByteArray pdfBytes(qint64 id) const;

    // The HTML of a quote, proforma or order; empty when there is no such trade document.
    QString tradeHtml(qint64 tradeId) const;
    // "Оферта 12.pdf"; empty when there is no such trade document or the user may not see it.
    QString tradePdfFileName(qint64 tradeId) const;
    // Writes the trade document's A4 PDF to the path; false when there is no such document or the file was not written.
    bool writeTradePdf(qint64 tradeId, const QString &path) const;

    // The HTML of the printable page of a preview map; `logoHeight` 0 means no logo.
    static QString pageHtml(const QVariantMap &preview, int logoHeight);
    // The name with every character that may not stand in a file name, or would make a path of it, as "-".
    static QString safeFileName(QString name);

private:
    // The right that shows the document or trade document; empty when there is no such document.
    QString rightToSee(qint64 id) const;
    QString rightToSeeTrade(qint64 tradeId) const;
    // The company's logo; a null image when there is none or it cannot be read.
    QImage companyLogo() const;
    // The painting of the HTML on an A4 PDF, a non-empty `pageMark` at the foot of every page with its number, for
    // writeWholePdf or wholePdf (core/wholefile.h).
    static std::function<bool(QPdfWriter &)> painting(const QString &title, const QString &html, const QImage &logo,
                                                      const QString &pageMark = {});
    // The painting of the document's PDF; empty when there is no such document or it cannot be read.
    std::function<bool(QPdfWriter &)> documentPainting(qint64 id) const;

    const Database &db_;
    QString user_;
};

} // namespace tuvel::views
