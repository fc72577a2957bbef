// DocumentActions: the preview of a document, its PDF and its printing; the page itself is built by DocumentPrinting.

#include "ui/documentactions.h"
#include "app/desktoplinks.h"
#include "ui/documentactions_p.h"

#include "app/appcontroller.h"
#include "core/tempfiles.h"
#include "core/wholefile.h"
#include "ui/session.h"
#include "views/documentprinting.h"

#include <QDir>
#include <QStandardPaths>

using namespace tuvel;

namespace {

// The printing of the open company as the acting user; empty without a company.
std::optional<views::DocumentPrinting> printing()
{
    // Asked anew on each call, so the result follows the company and the user that are current at
    // that moment.
    const Database *database = docactions::openDatabase();
    if (!database)
        return std::nullopt;
    return views::DocumentPrinting(*database, docactions::actingUser());
}

// A file written where no program opens it: the message names it, so that the user still finds it.
QString noViewer(const QString &done, const QString &path)
{
    // Both texts go into one arg() call: it replaces the markers in a single pass, so a "%2"
    // inside a file path is not taken for a marker.
    return QStringLiteral("%1, но няма програма, която да отвори файла: %2").arg(done, QDir::toNativeSeparators(path));
}

// Empty when the user may see the document, else the refusal, shown.
QString refused(const views::DocumentPrinting &p, qint64 id)
{
    QString refusal;
    // A database error counts as a refusal: its text takes the place of the reason, so callers
    // that test for an empty result stop in both cases.
    try {
        refusal = p.refusal(id);
    } catch (const DbError &e) {
        refusal = e.message;
    }
    if (!refusal.isEmpty()) {
        // Without a controller nothing can be shown, yet the refusal is still returned and the
        // caller still stops.
        if (AppController *app = formsession::controller())
            app->notifyError(refusal);
    }
    return refusal;
}

} // namespace

// Gives an empty map without an open company or when the document is refused; in the second case
// refused() has already told the user why.
QVariantMap DocumentActions::preview(qint64 id) const
{
    const std::optional<views::DocumentPrinting> p = printing();
    if (!p || !refused(*p, id).isEmpty())
        return {};
    return p->preview(id);
}

// Shows no message and does not ask for a refusal here: exportPdf() and print() call refused()
// first and report the outcome themselves.
bool DocumentActions::writePdf(qint64 id, const QString &path) const
{
    const std::optional<views::DocumentPrinting> p = printing();
    return p && p->writePdf(id, path);
}

// An empty array stands for failure, which sendByEmail() tests before it keeps the file.
QByteArray DocumentActions::pdfBytes(qint64 id) const
{
    const std::optional<views::DocumentPrinting> p = printing();
    return p ? p->pdfBytes(id) : QByteArray();
}

bool DocumentActions::writeTradePdf(qint64 tradeId, const QString &path) const
{
    const std::optional<views::DocumentPrinting> p = printing();
    return p && p->writeTradePdf(tradeId, path);
}

// Returns true only when the PDF has been both written and opened. The failures inside the chain
// below show their message and fall through to the `return false` at the end, as does a DbError
// thrown by any call in the block.
bool DocumentActions::openTradePdf(qint64 tradeId)
{
    const std::optional<views::DocumentPrinting> p = printing();
    AppController *app = formsession::controller();
    if (!p || !app)
        return false;
    try {
        if (const QString refusal = p->tradeRefusal(tradeId); !refusal.isEmpty()) {
            app->notifyError(refusal);
            return false;
        }
        const QString name = p->tradePdfFileName(tradeId);
        // No name means no file to make: this ends without a message, unlike the other failures in
        // this block.
        if (name.isEmpty())
            return false;
        const QString path = privateTempFile(name);
        if (!p->writeTradePdf(tradeId, path))
            app->notifyError(QStringLiteral("PDF файлът не може да бъде подготвен."));
        else if (!openQuietly(QUrl::fromLocalFile(path)))
            app->notifyError(noViewer(QStringLiteral("PDF файлът е подготвен"), path));
        else
            return true;
    } catch (const DbError &e) {
        app->notifyError(e.message);
    }
    return false;
}

QString DocumentActions::pdfFileName(qint64 id) const
{
    const std::optional<views::DocumentPrinting> p = printing();
    return p ? p->pdfFileName(id) : QStringLiteral("document.pdf");
}

// Only proposes a place, the user's documents folder plus the document's file name; nothing is
// written until exportPdf() gets the chosen address.
QUrl DocumentActions::suggestedPdfUrl(qint64 id) const
{
    return QUrl::fromLocalFile(QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                   .filePath(pdfFileName(id)));
}

bool DocumentActions::exportPdf(qint64 id, const QUrl &file)
{
    const std::optional<views::DocumentPrinting> p = printing();
    if (!p || !refused(*p, id).isEmpty())
        return false;
    const QString path = docactions::pathOf(file);
    // Never in place of the company's files or a backup: the reason is told.
    if (const QString refusal = targetRefusal(path); !refusal.isEmpty()) {
        if (AppController *app = formsession::controller())
            app->notifyError(refusal);
        return false;
    }
    // Must come after both checks, since the write is what touches the target path. `p` served the
    // refusal only; writePdf() makes a printing of its own.
    const bool ok = writePdf(id, path);
    if (AppController *app = formsession::controller()) {
        if (ok)
            app->notify(QStringLiteral("Документът е записан като PDF: ") + QDir::toNativeSeparators(path));
        else
            app->notifyError(QStringLiteral("PDF файлът не може да бъде записан."));
    }
    return ok;
}

// Prints by way of a PDF opened in another program, where the user goes on with it. True therefore
// means that the file was opened, not that anything reached a printer.
bool DocumentActions::print(qint64 id)
{
    const std::optional<views::DocumentPrinting> p = printing();
    if (!p || !refused(*p, id).isEmpty())
        return false;
    const QString path = privateTempFile(pdfFileName(id));
    const bool written = writePdf(id, path);
    // Opening is tried only after a successful write. The two flags then choose the message:
    // written but not opened gives the path through noViewer(), not written gives the plain
    // failure, and both of these return false.
    const bool opened = written && openQuietly(QUrl::fromLocalFile(path));
    if (AppController *app = formsession::controller()) {
        if (opened)
            app->notify(QStringLiteral("Документът е отворен за печат."));
        else if (written)
            app->notifyError(noViewer(QStringLiteral("Документът е подготвен за печат"), path));
        else
            app->notifyError(QStringLiteral("Документът не може да бъде подготвен за печат."));
    }
    return opened;
}
