// Attached files: one file's details, linking it to a record, the keeping-period categories and the watched folder.

#include "ui/forms/formkinds.h"

#include "app/appcontroller.h"
#include "core/access.h"
#include "core/document.h"
#include "core/plural.h"
#include "services/assets.h"
#include "services/attachments.h"
#include "services/partners.h"

#include <QDir>

namespace tuvel::forms {

namespace {

// Has three kinds of answer: an empty map when the id finds no file, a map with only a refusal for
// a destroyed file, and otherwise the described form.
QVariantMap attachmentForm(const Env &env, const QString &arg)
{
    const AttachmentService files(env.db, {});
    const std::optional<Attachment> a = files.attachment(wholeNumber(arg));
    if (!a)
        return {};
    // Nothing of a destroyed file changes: its form is refused before it opens.
    if (a->destroyedAt.isValid())
        return {{QStringLiteral("refusal"), AttachmentService::DestroyedUnchanged}};
    // The empty code comes first and means no keeping period, so a file without a category has an
    // entry in the list to match.
    QVariantList categories{option({}, QStringLiteral("без срок"))};
    for (const RetentionCategory &c : files.categories())
        categories << option(c.code, QStringLiteral("%1 · %2").arg(
                                         c.name, countOf(c.years, QStringLiteral("година"), QStringLiteral("години"))));
    // A file can be linked to several records, and the subtitle names them all. With no link it is
    // described as lying in the inbox.
    QStringList labels;
    for (const AttachmentLink &l : a->links)
        labels << l.label;
    // The count covers the versions of this file and is used only in the subtitle. A single
    // version adds nothing; the second of three adds "версия 2 от 3".
    const qsizetype versions = files.versions(a->id).size();
    // The four parts go in with one arg call. Chained calls would search the text already put in,
    // so a label or user name containing "%2" could be taken for a marker. An empty addedBy is
    // shown as the program itself.
    const QString subtitle =
        QStringLiteral("%1 · добавен на %2 от %3%4")
            .arg(labels.isEmpty() ? QStringLiteral("във входящи")
                                  : QStringLiteral("прикачен към ") + labels.join(QStringLiteral(", ")),
                 dateText(a->addedAt.date()), a->addedBy.isEmpty() ? QStringLiteral("програмата") : a->addedBy,
                 versions > 1 ? QStringLiteral(" · версия %1 от %2").arg(a->version).arg(versions) : QString());
    // The last field is not a property of the file and is not saved. It only tells
    // attachmentSubmit where to go after the save.
    return describe(a->fileName, subtitle, QStringLiteral("Запиши"),
                    {field(QStringLiteral("note"), QStringLiteral("Бележка"), a->note),
                     field(QStringLiteral("category"), QStringLiteral("Срок за съхранение"), a->category,
                           FieldType::Combo, categories, true),
                     withHint(field(QStringLiteral("from"), QStringLiteral("Срокът тече от"), dateText(a->keepFrom),
                                    FieldType::Text, {}, true),
                              QStringLiteral("дд.мм.гггг")),
                     field(QStringLiteral("history"), QStringLiteral("След записа покажи версиите"), false,
                           FieldType::Check)});
}

// Saves note, category and start date in one update, then may add a place to go to. The file is
// found by the argument, as in the form.
QVariantMap attachmentSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const OpResult r = AttachmentService(env.db, env.user)
                           .update(wholeNumber(arg), text(values, QStringLiteral("note")),
                                   text(values, QStringLiteral("category")), dateValue(values, QStringLiteral("from")));
    QVariantMap answer = done(env, r, QStringLiteral("Записано."));
    // The jump needs both a successful save and the ticked box, so a failed save leads nowhere.
    // For file 12 the target is "rep.att:hist:12".
    if (answer.value(QStringLiteral("ok")).toBool() && flag(values, QStringLiteral("history")))
        answer[QStringLiteral("go")] = QStringLiteral("rep.att:hist:") + arg;
    return answer;
}

// Documents of the current period's month and the two before it (and any later), newest first; active partners;
// fixed assets.
QVariantList linkTargets(const Env &env)
{
    // Gathers three kinds of record into one combo. Each value is the kind, a colon and the id,
    // such as "document:57", which linkSubmit takes apart again; a change of the format must be
    // made in both.
    QVariantList options;
    // Going back two months can shorten the day, as from 30 April to the end of February, but only
    // year and month are used afterwards. That gives 1 February, so the first month is included
    // whole. Without a valid period the computer's date is the base.
    const QDate from = env.period.isValid() ? env.period.addMonths(-2) : QDate::currentDate().addMonths(-2);
    for (const AttachmentService::TargetDocument &d :
         AttachmentService(env.db, env.user).documentsFrom(QDate(from.year(), from.month(), 1))) {
        QString label = d.label + QStringLiteral(" · ") + dateText(d.date);
        label += QStringLiteral(" · ") + d.partner;
        options << option(QStringLiteral("document:%1").arg(d.id), label);
    }
    for (const auto &[id, name] : PartnerService{env.db, env.user}.activeByName())
        options << option(QStringLiteral("partner:%1").arg(id), QStringLiteral("Контрагент · ") + name);
    for (const FixedAsset &a : AssetService{env.db, env.user}.assets())
        options << option(QStringLiteral("asset:%1").arg(a.id), QStringLiteral("Актив · %1 %2").arg(a.inventoryNo, a.name));
    return options;
}

// Only the file's name is needed here, for the title. If the id finds no file, the title has an
// empty name and the targets are still listed.
QVariantMap linkForm(const Env &env, const QString &arg)
{
    const std::optional<Attachment> a = AttachmentService(env.db, {}).attachment(wholeNumber(arg));
    return describe(QStringLiteral("Прикачване на „%1“").arg(a ? a->fileName : QString()),
                    QStringLiteral("документите са от последните три месеца; към статия се прикачва от журнала"),
                    QStringLiteral("Прикачи"),
                    {field(QStringLiteral("target"), QStringLiteral("Към"), QString(), FieldType::Combo,
                           linkTargets(env))});
}

// Splits the chosen value at its first colon: "document:57" gives the entity "document" and the id
// 57.
QVariantMap linkSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const QString target = text(values, QStringLiteral("target"));
    // Without a colon, as when nothing is chosen, the whole text becomes the entity and the id is
    // 0. The service receives the pair as it stands.
    const qsizetype colon = target.indexOf(QLatin1Char(':'));
    const QString entity = colon < 0 ? target : target.left(colon);
    const qint64 entityId = colon < 0 ? 0 : wholeNumber(target.mid(colon + 1));
    return done(env, AttachmentService(env.db, env.user).link(wholeNumber(arg), entity, entityId),
                QStringLiteral("Файлът е прикачен."));
}

// Looks the category up by its code. A code that is not found, "new" among them, leaves the
// category empty, and the form is then one for a new period.
QVariantMap retentionForm(const Env &env, const QString &arg)
{
    RetentionCategory c;
    for (const RetentionCategory &one : AttachmentService(env.db, {}).categories()) {
        if (one.code == arg)
            c = one;
    }
    // The code identifies a stored category, so it can be typed only while the category is new.
    QVariantMap code = field(QStringLiteral("code"), QStringLiteral("Код"), c.code, FieldType::Text, {}, true);
    if (!c.code.isEmpty())
        code = readOnly(code);
    // A period of 0 years is shown as an empty field, so a new category does not open with a
    // number nobody entered.
    return describe(c.code.isEmpty() ? QStringLiteral("Нов срок за съхранение") : c.name,
                    QStringLiteral("сроковете не са вградени в програмата: въведете ги по счетоводната политика на "
                                   "фирмата и приложимия закон"),
                    QStringLiteral("Запиши"),
                    {code,
                     withHint(field(QStringLiteral("years"), QStringLiteral("Години"),
                                    c.years != 0 ? QString::number(c.years) : QString(), FieldType::Text, {},
                                    true),
                              QStringLiteral("напр. 10")),
                     field(QStringLiteral("name"), QStringLiteral("Вид документи"), c.name),
                     withHint(field(QStringLiteral("basis"), QStringLiteral("Основание"), c.basis),
                              QStringLiteral("член от закон или точка от политиката"))});
}

// For a stored category the code comes from the argument, not from the read-only field. isNew goes
// to the service separately, because a typed code alone does not tell a new category from a
// changed one.
QVariantMap retentionSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const bool isNew = arg == QLatin1String("new");
    RetentionCategory c;
    c.code = isNew ? text(values, QStringLiteral("code")) : arg;
    c.name = text(values, QStringLiteral("name"));
    // Empty or unreadable text becomes 0 here and is passed on as such.
    c.years = int32Value(values, QStringLiteral("years")).value_or(0);
    c.basis = text(values, QStringLiteral("basis"));
    return done(env, AttachmentService(env.db, env.user).saveCategory(c, isNew), QStringLiteral("Срокът е записан."));
}

// The path is shown with the separators of the platform and turned back to forward slashes in
// watchSubmit. On Windows a stored "C:/Scans" appears as "C:\Scans".
QVariantMap watchForm(const Env &env, const QString &)
{
    return describe(QStringLiteral("Наблюдавана папка"),
                    QStringLiteral("новите файлове в папката влизат във „Входящи“, щом 5 секунди не се променят, и "
                                   "се преместват в подпапка „Обработени“, щом 10 минути не се променят; файл, "
                                   "пораснал дотогава, става нова версия на взетия, а ако взетият междувременно е "
                                   "прикачен към запис — отделен файл във „Входящи“; проверява се на всеки 5 "
                                   "минути и при запис тук"),
                    QStringLiteral("Запиши и провери"),
                    {withHint(field(QStringLiteral("folder"), QStringLiteral("Папка"),
                                    QDir::toNativeSeparators(AttachmentService(env.db, {}).watchFolder())),
                              QStringLiteral("пълен път; празно = изключена"))});
}

// Saves the folder first and starts a scan only after that succeeded, so the scan is not started
// for a folder that was refused.
QVariantMap watchSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    const QString folder = QDir::fromNativeSeparators(text(values, QStringLiteral("folder")));
    const AttachmentService files(env.db, env.user);
    const OpResult saved = files.setWatchFolder(folder);
    // Two cases end here without a scan. For an empty path the text about switching off is the
    // right one; for a failed save the result carries its error to done.
    if (!saved.error.isEmpty() || folder.isEmpty())
        return done(env, saved, QStringLiteral("Наблюдаваната папка е изключена."));
    // The folder is read beside the window; what it gives is shown when the scan ends.
    const bool scanning = env.app && env.app->scanWatchedFolder(env.user);
    // The folder is already saved at this point. Having no app object, or a scan that did not
    // start, changes only the message and not the success of the save.
    return done(env, saved,
                scanning ? QStringLiteral("Папката е записана. Файловете в нея се проверяват.")
                         : QStringLiteral("Папката е записана."));
}

} // namespace

// Filled by position. All four kinds list the same viewing right, but the single right differs:
// entering operations for a file and its links, settings for keeping periods and the watched
// folder.
DomainForms attachmentForms()
{
    return {"attachment", {
        {QStringLiteral("att"), attachmentForm, attachmentSubmit, {rights::RepView}, rights::OpsEnter},
        {QStringLiteral("attlink"), linkForm, linkSubmit, {rights::RepView}, rights::OpsEnter},
        {QStringLiteral("retention"), retentionForm, retentionSubmit, {rights::RepView}, rights::AdminSettings},
        {QStringLiteral("watch"), watchForm, watchSubmit, {rights::RepView}, rights::AdminSettings},
    }};
}

} // namespace tuvel::forms
