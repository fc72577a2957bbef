// LetterActions: the letters to partners, balance confirmations and payment reminders.

#include "ui/letteractions.h"
#include "app/desktoplinks.h"
#include "ui/documentactions_p.h"

#include "app/appcontroller.h"
#include "core/plural.h"
#include "core/tempfiles.h"
#include "core/wholefile.h"
#include "services/preparedfiles.h"
#include "ui/session.h"
#include "views/letters.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

using namespace tuvel;

namespace {

// The letters' number, as the writers in views/letters.h give it; a refusal's reason into the last argument.
using LetterWriter = std::function<int(const Database &, const QString &, QList<qint64> *, QString *)>;

// Letters that no program opened, kept where the user finds them, as a document sent by mail keeps its PDF: in
// the user's folder of the program, under a name of their own, so that no batch replaces another or a file of the
// user's, and recorded for the partners they go to, whose erasure removes them; `paintedAt` is when their painting
// began. The kept file's path; empty, the letters left where they are, when they cannot be kept.
QString keepLetters(const Database &db, const QString &written, const QList<qint64> &partners,
                    const QDateTime &paintedAt)
{
    const QString folder = userDocumentsFolder();
    QFile letters(written);
    if (!letters.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = letters.readAll();
    QStringList persons;
    for (const qint64 id : partners)
        persons << QStringLiteral("partner-%1").arg(id);
    const QString kept = keepPreparedFile(db, folder, QFileInfo(written).fileName(), bytes, persons, paintedAt);
    if (kept.isEmpty())
        return {};
    letters.close();
    QFile::remove(written);
    return kept;
}

// Writes one batch of letters into a PDF of its own and opens it; the number of letters, 0 when none was written.
int writeAndOpenLetters(const QString &fileName, const QString &nothingToWrite, const LetterWriter &writer)
{
    AppController *app = formsession::controller();
    const Database *db = docactions::openDatabase();
    if (!app || !db)
        return 0;
    // Clients' balances and overdue invoices: the receivables' right.
    if (docactions::refuseExport(*app, *db, QStringLiteral("letters")))
        return 0;
    // A file of its own in the program's private folder: a second batch never overwrites the first.
    const QString path = privateTempFile(fileName);
    if (path.isEmpty()) {
        app->notifyError(QStringLiteral("Писмата не могат да бъдат подготвени: няма временна папка."));
        return 0;
    }
    QList<qint64> partners;
    const QDateTime painting = QDateTime::currentDateTime();
    QString refusal;
    const int written = writer(*db, path, &partners, &refusal);
    if (written == 0) {
        app->notifyNotice(nothingToWrite);
        return 0;
    }
    if (written < 0) {
        app->notifyError(QStringLiteral("Писмата не могат да бъдат подготвени.")
                         + (refusal.isEmpty() ? QString() : QLatin1Char(' ') + refusal));
        return 0;
    }
    // The file is named in every case: where no viewer opens it, the user still finds it there once the program
    // has closed and its temporary folder is gone.
    const QString prepared = nounFor(written, QStringLiteral("Подготвено е"), QStringLiteral("Подготвени са"));
    const QString letters = countOf(written, QStringLiteral("писмо"), QStringLiteral("писма"));
    if (!openQuietly(QUrl::fromLocalFile(path))) {
        const QString kept = keepLetters(*db, path, partners, painting);
        app->notifyError(QStringLiteral("%1 %2, но няма програма, която да отвори файла: %3")
                             .arg(prepared, letters, QDir::toNativeSeparators(kept.isEmpty() ? path : kept)));
    } else {
        app->notify(QStringLiteral("%1 %2 за печат или изпращане: %3").arg(prepared, letters, QDir::toNativeSeparators(path)));
    }
    return written;
}

} // namespace

int LetterActions::balanceConfirmations()
{
    // As of the last day of the working month.
    AppController *app = formsession::controller();
    const QDate asOf = app ? app->periodEnd() : QDate();
    return writeAndOpenLetters(QStringLiteral("Потвърждение на салда.pdf"),
                               QStringLiteral("Няма клиенти със салдо към края на периода."),
                               [asOf](const Database &db, const QString &path, QList<qint64> *partners,
                                      QString *refusal) {
                                   return views::writeBalanceConfirmations(db, asOf, path, partners, refusal);
                               });
}

int LetterActions::paymentReminders()
{
    return writeAndOpenLetters(QStringLiteral("Напомняне за плащане.pdf"),
                               QStringLiteral("Няма просрочени фактури от клиенти."),
                               [](const Database &db, const QString &path, QList<qint64> *partners, QString *) {
                                   return views::writePaymentReminders(db, formsession::workingDate(), path,
                                                                       partners);
                               });
}
