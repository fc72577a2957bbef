// Forms: the exchange file and the partner and goods tables taken in, read and saved beside the window.

#include "ui/forms/forms.h"
#include "ui/forms/formfiles_p.h"

#include "app/appcontroller.h"
#include "core/database.h"
#include "core/plural.h"
#include "services/exchange.h"
#include "ui/session.h"

#include <QFileInfo>
#include <QLocale>

#include <functional>
#include <memory>

using namespace tuvel;
using namespace tuvel::formfiles;

namespace {

// The largest exchange file read: a year of a large company is far below it.
constexpr qint64 MaxExchangeFile = qint64(1) << 30;

// The kinds of data `importData` takes.
enum class DataKind { Exchange, Partners, Items };

std::optional<DataKind> dataKindOf(const QString &kind)
{
    // The names are compared exactly, case included, so "Partners" is not recognised and ends as
    // nothing, which importData reports.
    if (kind == QLatin1String("exchange"))
        return DataKind::Exchange;
    if (kind == QLatin1String("partners"))
        return DataKind::Partners;
    if (kind == QLatin1String("items"))
        return DataKind::Items;
    return std::nullopt;
}

// Keeps apart two failures that both leave a text in `result.error`: the file could not be read,
// or it was read and the import failed.
struct DataImport {
    ImportResult result;
    bool fileRead = false; // false: the file was not read and `result.error` says why
};

// The whole import of a file on the calling thread, over a connection of its own to the company file.
DataImport importFile(DataKind kind, const QString &companyPath, const QString &path, const QString &user,
                      const std::function<void(qint32, qint32)> &progress)
{
    DataImport out;
    std::optional<QByteArray> bytes;
    std::optional<QString> table;
    // Only one of `bytes` and `table` is ever asked for: an exchange file stays as raw bytes,
    // while partners and goods come as table text.
    if (kind == DataKind::Exchange)
        bytes = readBounded(path, MaxExchangeFile,
                            QStringLiteral("Файлът е по-голям от 1 GB и не е файл за обмен. Нищо не е записано."),
                            &out.result.error);
    else
        table = tableOf(path, &out.result.error);
    // Both are empty only if the one reading tried has failed, and the reason is then already in
    // the result. An empty file is not a failure here, as it gives an empty value rather than
    // none.
    if (!bytes && !table)
        return out;
    // Set before the database is opened, so an error in opening or saving counts as one after the
    // reading.
    out.fileRead = true;
    try {
        const std::unique_ptr<Database> db = Database::open(companyPath, Database::DamageCheck::Later);
        const ExchangeService exchange{*db, user};
        // Only the exchange import reports progress; the two table imports keep the first line
        // until they end.
        out.result = kind == DataKind::Exchange  ? exchange.importJson(*bytes, progress)
                     : kind == DataKind::Partners ? exchange.importPartners(*table)
                                                  : exchange.importItems(*table);
    } catch (const DbError &e) {
        // The result is begun afresh, so that it carries the error and no counts beside it.
        out.result = ImportResult{};
        out.result.error = e.message;
    }
    return out;
}

// The documents an import names, the first few of them and how many more.
QString listed(const QStringList &names)
{
    // Seven names give the first five and " и още 2"; five or fewer are listed in full, as mid()
    // stops at the end of a shorter list.
    constexpr qsizetype Shown = 5;
    return names.mid(0, Shown).join(QStringLiteral(", "))
           + (names.size() > Shown ? QStringLiteral(" и още %1").arg(names.size() - Shown) : QString());
}

// Gives the sentence for the kind imported. For an exchange file the counts always stand first,
// zeros included, and each further sentence appears only when its count or list is not empty, so a
// plain import stays short.
QString countsText(DataKind kind, const ImportResult &r)
{
    switch (kind) {
    case DataKind::Exchange:
        // Each group of places is filled before the pieces are joined, so a "%1" inside a document
        // name from the file is not taken for a place to fill.
        return QStringLiteral("Добавени: %1, %2, %3 и %4 като чернови.")
            .arg(countOf(r.accounts, QStringLiteral("сметка"), QStringLiteral("сметки")),
                 countOf(r.partners, QStringLiteral("контрагент"), QStringLiteral("контрагента")),
                 countOf(r.items, QStringLiteral("стока или услуга"), QStringLiteral("стоки и услуги")),
                 countOf(r.documents, QStringLiteral("документ"), QStringLiteral("документа")))
               + (r.skipped == 0 ? QString()
                                 : QStringLiteral(" Вече внесени и пропуснати: %1.")
                                       .arg(countOf(r.skipped, QStringLiteral("документ"), QStringLiteral("документа"))))
               + (r.changed.isEmpty()
                      ? QString()
                      : QStringLiteral(" Променени при източника след внасянето, не са внесени отново: %1.").arg(listed(r.changed)))
               + (r.differing.isEmpty() ? QString()
                                        : QStringLiteral(" Различават се от копието тук (при източника или тук), не са "
                                                         "внесени отново: %1.")
                                              .arg(listed(r.differing)))
               + (r.leftOut.isEmpty() ? QString()
                                      : QStringLiteral(" Приключването на годината не се внася (приключете годината в "
                                                       "тази фирма): %1.")
                                            .arg(listed(r.leftOut)))
               + (r.closings.isEmpty() ? QString()
                                       : QStringLiteral(" Внесено по-рано приключване на годината на другата фирма "
                                                        "(изтрийте го или го сторнирайте, иначе ще приключи годината "
                                                        "на тази фирма): %1.")
                                             .arg(listed(r.closings)))
               + (r.missing.isEmpty()
                      ? QString()
                      : QStringLiteral(" Внесени преди, а липсват в този файл (сторнирани, изтрити или с друга дата при "
                                       "източника; копията тук не са променени): %1.")
                            .arg(listed(r.missing)));
    case DataKind::Partners:
        return QStringLiteral("%1 %2.").arg(
            nounFor(r.partners, QStringLiteral("Добавен е"), QStringLiteral("Добавени са")),
            countOf(r.partners, QStringLiteral("контрагент"), QStringLiteral("контрагента")));
    case DataKind::Items:
        return QStringLiteral("%1 %2.").arg(
            nounFor(r.items, QStringLiteral("Добавена е"), QStringLiteral("Добавени са")),
            countOf(r.items, QStringLiteral("стока или услуга"), QStringLiteral("стоки и услуги")));
    }
    // All kinds return above; this is only for a value outside the enumeration, so that the
    // function always returns a text.
    return {};
}

// What the import added, and its notes.
QString doneText(DataKind kind, const ImportResult &r)
{
    // The space belongs to the notes, so without notes the text does not end in one.
    const QString notes = r.notes.isEmpty() ? QString() : QLatin1Char(' ') + r.notes.join(QLatin1Char(' '));
    return countsText(kind, r) + notes;
}

// The line shown from the start of the work. For an exchange file it gives way to the count of
// saved documents once progress is reported.
QString readingText(DataKind kind, const QString &fileName)
{
    switch (kind) {
    case DataKind::Exchange:
        return QStringLiteral("Импорт на данни за обмен от %1…").arg(fileName);
    case DataKind::Partners:
        return QStringLiteral("Импорт на контрагенти от %1…").arg(fileName);
    case DataKind::Items:
        return QStringLiteral("Импорт на стоки и услуги от %1…").arg(fileName);
    }
    return {};
}

} // namespace

bool Forms::importData(const QString &kind, const QString &file)
{
    AppController *app = withCompany();
    if (!app)
        return false;
    // The kind is checked before the path is worked out or any work begins, so an unknown one
    // touches no file.
    const std::optional<DataKind> what = dataKindOf(kind);
    if (!what) {
        app->notifyError(QStringLiteral("Непознат вид данни за импорт."));
        return false;
    }
    const QString path = pathOf(file);
    const QString companyPath = app->database()->path();
    const QString user = app->userName();
    const QString fileName = QFileInfo(path).fileName();
    // True only says that the work was started; the outcome comes with dataImported. Path, company
    // and user are copied in, because the open company may change while the work runs.
    return work_.start<DataImport>(
        readingText(*what, fileName), QStringLiteral("Импорт на данни още тече. Изчакайте го."),
        [kind = *what, companyPath, path, user](const BesideWork::Tell &tell) {
            // The numbers are written the Bulgarian way. The locale and `tell` are captured by
            // reference, which holds because importFile calls the progress function only before it
            // returns.
            const QLocale bg(QLocale::Bulgarian);
            return importFile(kind, companyPath, path, user, [&tell, &bg](qint32 saved, qint32 total) {
                tell(QStringLiteral("Импорт на данни за обмен: %1 от %2 документа…")
                         .arg(bg.toString(saved), bg.toString(total)));
            });
        },
        [this, kind = *what, companyPath](const DataImport &done) {
            // Asked for again when the work is over; if the window's session has ended, the signal
            // alone is sent.
            AppController *app = formsession::controller();
            if (!app) {
                emit dataImported(false);
                return;
            }
            const ImportResult &r = done.result;
            if (!r.error.isEmpty()) {
                // The note that nothing was saved is added only to errors after the reading. The
                // message for a file that is too large already ends with it and would say it
                // twice.
                app->notifyError(done.fileRead ? r.error + QStringLiteral(" Нищо не е записано.") : r.error);
                emit dataImported(false);
                return;
            }
            // The data went to the company that was open at the start. If another is open now, the
            // message is still shown but nothing is refreshed.
            const bool same = sameCompany(app, companyPath);
            if (same)
                app->documentsModified();
            app->notify(doneText(kind, r));
            // False thus stands for a failure and also for an import into a company no longer
            // open: in both cases the open one has nothing new to show.
            emit dataImported(same);
        });
}
