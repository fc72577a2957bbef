// DocumentActions: a document by e-mail: the subject and body of its message, and the message handed to the
// system's mail program when the company has no SMTP server set.

#include "services/partners.h"
#include "core/datetext.h"
#include "ui/documentactions.h"
#include "ui/documentactions_p.h"

#include "app/appcontroller.h"
#include "app/desktoplinks.h"
#include "core/documentrepository.h"
#include "core/tempfiles.h"
#include "core/wholefile.h"
#include "services/company.h"
#include "services/mail.h"
#include "services/preparedfiles.h"
#include "ui/session.h"
#include "views/documentprinting.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace tuvel;

namespace {

// Every UTF-8 byte but letters, digits and "-._~" (and `keep`) as %XX.
QByteArray linkPart(const QString &text, const QByteArray &keep = {})
{
    return text.toUtf8().toPercentEncoding(keep);
}

} // namespace

bool DocumentActions::mailConfigured() const
{
    const Database *db = docactions::openDatabase();
    return db && MailService(*db, QString()).settings().configured();
}

QString DocumentActions::mailSubject(const Document &document, const QString &company)
{
    return QStringLiteral("%1 от %2 · %3")
        .arg(document.reference(), dateText(document.date), company);
}

QString DocumentActions::mailBody(const Database &db, Document document, const QString &company)
{
    views::inStatedCurrency(db, document);
    const QString currency = document.extras.currency;
    const bool euro = currency.isEmpty() || currency == QLatin1String("EUR");
    const Money amount = euro ? document.total() : document.fxTotal();
    QString body = QStringLiteral("Здравейте,\n\nприложено Ви изпращаме %1 от %2 на стойност %3 %4")
                       .arg(document.reference(), dateText(document.date),
                            amount.toString(), euro ? QStringLiteral("EUR") : currency);
    if (document.dueDate.isValid())
        body += QStringLiteral(", с падеж %1").arg(dateText(document.dueDate));
    return body + QStringLiteral(".\n\nПоздрави,\n%1\n").arg(company);
}

bool DocumentActions::sendByEmail(qint64 id)
{
    AppController *app = formsession::controller();
    const Database *db = docactions::openDatabase();
    if (!app || !db)
        return false;
    const std::optional<Document> document = DocumentRepository(*db).load(id);
    if (!document || !document->posted) {
        app->notifyError(QStringLiteral("Изпраща се само осчетоводен документ."));
        return false;
    }
    if (const QString refusal = views::DocumentPrinting(*db, docactions::actingUser()).refusal(id); !refusal.isEmpty()) {
        app->notifyError(refusal);
        return false;
    }
    // Under a name of its own: never in place of a file there (another company's document of that number, the
    // user's own). The folder is made by the placing, once the PDF is painted.
    const QString folder = userDocumentsFolder();
    // An erasure of the partner from another window while the PDF is painted reaches it through its record.
    const QDateTime painting = QDateTime::currentDateTime();
    const QByteArray pdf = pdfBytes(id);
    QString reason;
    // Recorded for the partner, whose erasure removes it; one that cannot be recorded does not stay.
    const QStringList persons = document->partnerId > 0
                                    ? QStringList{QStringLiteral("partner-%1").arg(document->partnerId)}
                                    : QStringList();
    const QString path =
        pdf.isEmpty() ? QString() : keepPreparedFile(*db, folder, pdfFileName(id), pdf, persons, painting, &reason);
    if (path.isEmpty()) {
        const QString where = QDir::toNativeSeparators(folder);
        app->notifyError(reason.isEmpty()
                             ? QStringLiteral("Документът не може да бъде записан като PDF в %1.").arg(where)
                             : QStringLiteral("Документът не може да бъде записан като PDF в %1: %2.").arg(where, reason));
        return false;
    }
    const QString address =
        document->partnerId != 0
            ? PartnerService{*db, {}}.contact(document->partnerId).email
            : QString();
    const QString company = CompanyService(*db).info().name;
    const QByteArray link = "mailto:" + linkPart(address, "@") + "?subject=" + linkPart(mailSubject(*document, company))
                            + "&body=" + linkPart(mailBody(*db, *document, company));
    openQuietly(QUrl::fromLocalFile(folder));
    if (!openQuietly(QUrl::fromEncoded(link, QUrl::TolerantMode))) {
        app->notifyError(
            QStringLiteral("Няма програма за електронна поща. PDF файлът е в %1.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    const OpResult recorded =
        MailService(*db, docactions::actingUser()).recordHandedOver(id, document->reference(), address);
    if (!recorded.ok()) {
        app->notifyError(recorded.error);
        return false;
    }
    const QString file = QFileInfo(path).fileName();
    app->notify(address.isEmpty()
                    ? QStringLiteral("Контрагентът няма имейл: попълнете получателя и прикачете „%1“ от отворената папка.")
                          .arg(file)
                    : QStringLiteral("Писмото до %1 е отворено. Прикачете „%2“ от отворената папка.").arg(address, file));
    return true;
}
