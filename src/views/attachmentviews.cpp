/*
 * Shows attached files and their keeping periods as tables, and destroys a file's content on
 * request. attachmentsView() reads the parameter of the view key and picks one of three fillers:
 * all files or the inbox, the files of one record, or the versions of one file. It sets the
 * columns first, and the fillers add the title, buttons and rows, with fileRow() as their common
 * row, so its cells must follow the order of those columns. retentionView() has columns of its own
 * and offers the destroy button whose key comes back to destroyFile().
 */
#include "views/attachmentviews.h"

#include "core/datetext.h"
#include "core/plural.h"
#include "services/attachments.h"
#include "views/viewrows.h"

#include <algorithm>

namespace tuvel::views {

namespace {

// Builds the row for the seven columns of attachmentsView(): six cells and then the button or an
// empty cell. The row key "att:ID" names the file.
Row fileRow(const Attachment &a, const QDate &today)
{
    const bool destroyed = a.destroyedAt.isValid();
    Cell keeping;
    // Destruction is tested first, so a destroyed file shows the day it was destroyed even if it
    // also has a keeping date.
    if (destroyed)
        keeping = cell(QStringLiteral("унищожен на %1").arg(date(a.destroyedAt.date())), QStringLiteral("muted"));
    else if (!a.keepUntil.isValid())
        keeping = cell(QStringLiteral("без срок"), QStringLiteral("muted"));
    else
        keeping = cell(QStringLiteral("%1 · до %2").arg(a.categoryName, date(a.keepUntil)),
                       a.keepUntil < today ? QStringLiteral("warn") : QString());
    QStringList labels;
    for (const AttachmentLink &l : a.links)
        labels << l.label;
    QString name = a.fileName;
    // The first version carries no suffix; from the second on the number is added to the name.
    if (a.version > 1)
        name += QStringLiteral(" · версия %1").arg(a.version);
    Row r = row({cell(date(a.addedAt.date()), QStringLiteral("mono")),
                 cell(name, destroyed ? QStringLiteral("muted") : QStringLiteral("bold")),
                 labels.isEmpty() ? cell(QStringLiteral("входящи"), QStringLiteral("warn")) : cell(labels.join(", ")),
                 cell(a.note, QStringLiteral("muted")), cell(fileSize(a.size), QStringLiteral("right")), keeping},
                QStringLiteral("att:%1").arg(a.id));
    // A destroyed file has no content left to open. The empty cell takes the place of the button,
    // so the row keeps its seven cells.
    if (destroyed)
        r.cells << cell({});
    else
        setButton(r, QStringLiteral("Отвори"), QStringLiteral("ui:openAttachment:%1").arg(a.id));
    return r;
}

void allFiles(const Context &ctx, bool inbox, Table &t)
{
    const AttachmentService files(ctx.db, ctx.user);
    const QList<Attachment> list = files.list(inbox ? QStringLiteral("inbox") : QString(), 0, ctx.filter);
    // Counted without the search filter, so the number on the inbox button does not shrink while
    // the user searches the full list. The inbox view does not show that button, so the second
    // query is skipped there.
    const qsizetype waiting = inbox ? 0 : files.list(QStringLiteral("inbox"), 0).size();
    if (inbox) {
        t.title = QStringLiteral("Входящи файлове");
        t.subtitle = QStringLiteral("още не са прикачени към нищо · двойно щракване: бележка и срок · „Свържи“ ги "
                                    "прикачва");
        t.emptyText = QStringLiteral("Няма входящи файлове.");
    } else {
        t.title = QStringLiteral("Прикачени файлове");
        t.subtitle = QStringLiteral("търсенето гледа в името, бележката и текста на файла");
        t.emptyText = QStringLiteral("Няма прикачени файлове.");
    }
    t.buttons << HeaderButton{QStringLiteral("Срокове"), QStringLiteral("go:rep.ret"), false};
    t.buttons << HeaderButton{QStringLiteral("Папка"), QStringLiteral("form:watch"), false};
    if (inbox)
        t.buttons << HeaderButton{QStringLiteral("Всички файлове"), QStringLiteral("go:rep.att"), false};
    else
        t.buttons << HeaderButton{waiting > 0 ? QStringLiteral("Входящи (%1)").arg(waiting) : QStringLiteral("Входящи"),
                                  QStringLiteral("go:rep.att:inbox"), false};
    t.buttons << HeaderButton{QStringLiteral("Добави файл"), QStringLiteral("ui:attach:inbox"), true};
    for (const Attachment &a : list) {
        // Inbox rows also get the action that links the file to a record, which is what takes it
        // out of this list.
        Row r = fileRow(a, ctx.today);
        if (inbox)
            setButton(r, QStringLiteral("Свържи"), QStringLiteral("form:attlink:%1").arg(a.id));
        t.rows << r;
    }
}

// Lists the files of one record. The record's own label is not looked up separately; it is taken
// from the links of the first file found.
void filesOf(const Context &ctx, const QString &entity, qint64 id, Table &t)
{
    const QList<Attachment> list = AttachmentService(ctx.db, ctx.user).list(entity, id, ctx.filter);
    QString label;
    if (!list.isEmpty()) {
        for (const AttachmentLink &l : list.first().links) {
            // A file may be linked to several records, so both the kind and the id must match.
            // When the list is empty, also because the filter matched nothing, the subtitle holds
            // only the kind of record.
            if (l.entity == entity && l.entityId == id)
                label = l.label;
        }
    }
    t.title = QStringLiteral("Прикачени файлове");
    t.subtitle = AttachmentService::entityName(entity).toLower() + (label.isEmpty() ? QString() : QLatin1Char(' ') + label);
    t.emptyText = QStringLiteral("Няма прикачени файлове. Добавете с „Прикачи файл“.");
    t.buttons = {HeaderButton{QStringLiteral("Всички файлове"), QStringLiteral("go:rep.att"), false},
                 HeaderButton{QStringLiteral("Прикачи файл"), QStringLiteral("ui:attach:%1:%2").arg(entity).arg(id),
                              true}};
    for (const Attachment &a : list)
        t.rows << fileRow(a, ctx.today);
}

void history(const Context &ctx, qint64 id, Table &t)
{
    QList<Attachment> list = AttachmentService(ctx.db, ctx.user).versions(id);
    // Turned round before anything below uses first(), because the subtitle, the test for
    // destruction and the new version button all take the first element as the newest version.
    std::reverse(list.begin(), list.end());
    t.title = QStringLiteral("Версии на файл");
    t.buttons = {HeaderButton{QStringLiteral("Всички файлове"), QStringLiteral("go:rep.att"), false}};
    if (!list.isEmpty()) {
        t.subtitle = QStringLiteral("„%1“ · най-новата е първа").arg(list.first().fileName);
        // A new version is attached to the newest one, and only while that one has not been
        // destroyed. An id without versions gives a table with just its title and the link to all
        // files.
        if (!list.first().destroyedAt.isValid())
            t.buttons << HeaderButton{QStringLiteral("Нова версия"),
                                      QStringLiteral("ui:attachVersion:%1").arg(list.first().id), true};
    }
    for (const Attachment &a : list)
        t.rows << fileRow(a, ctx.today);
}

Builder reportView(const keys::ViewKey &key)
{
    if (key.name == QLatin1String("att"))
        return attachmentsView;
    if (key.name == QLatin1String("ret"))
        return retentionView;
    return {};
}

QStringList reportNames()
{
    return {QStringLiteral("att"), QStringLiteral("ret")};
}

// "att:destroy:ID": the content of a file whose keeping period is over.
QString destroyFile(const Context &c, const QString &key, bool *ok)
{
    // The date passed on is the same c.today that retentionView() uses to ask for the expired
    // files. From "att:destroy:12" the third field, 12, is the file.
    return finish(AttachmentService(c.db, c.user).destroy(integer(keys::field(key, 2)), c.today),
                  QStringLiteral("Файлът е унищожен. Записът за него остава."), ok);
}

const Verb AttachmentVerbList[] = {
    {"att:destroy:", Verb::Prefix, destroyFile},
};

} // namespace

QString fileSize(qint64 bytes)
{
    // The unit word the file dialogs and the keeping of files say.
    if (bytes < 1024)
        return QStringLiteral("%1 %2").arg(bytes).arg(bytes == 1 ? QStringLiteral("байт") : QStringLiteral("байта"));
    if (bytes < 1'048'576)
        return QStringLiteral("%1 KB").arg((bytes + 512) / 1024);
    // The tenth is worked out in whole numbers from the remainder and cut off, not rounded, so it
    // stays between 0 and 9. For 1572864 bytes the remainder is 524288, times 10 and divided by
    // 1048576 is 5, which gives "1,5 MB".
    return QStringLiteral("%1,%2 MB").arg(bytes / 1'048'576).arg((bytes % 1'048'576) * 10 / 1'048'576);
}

Table attachmentsView(const Context &ctx)
{
    Table t;
    t.columns = {column(QStringLiteral("Добавен"), 96),      column(QStringLiteral("Файл"), 0, 2),
                 column(QStringLiteral("Прикачен към"), 0, 2), column(QStringLiteral("Бележка"), 0),
                 column(QStringLiteral("Размер"), 84, 0, true), column(QStringLiteral("Съхранение"), 210),
                 column({}, 86)};
    // The parameter is "kind:id" or just a kind: "document:7" gives "document" and 7, while
    // "inbox" has no second part, so the conversion fails and the id is 0.
    const QString kind = ctx.param.section(QLatin1Char(':'), 0, 0);
    bool ok = false;
    qint64 id = ctx.param.section(QLatin1Char(':'), 1, 1).toLongLong(&ok);
    if (!ok)
        id = 0;
    if (kind == QLatin1String("hist"))
        history(ctx, id, t);
    else if (AttachmentService::entities().contains(kind) && id > 0)
        filesOf(ctx, kind, id, t);
    else
        allFiles(ctx, kind == QLatin1String("inbox"), t);
    return t;
}

Table retentionView(const Context &ctx)
{
    const AttachmentService files(ctx.db, ctx.user);
    Table t;
    t.title = QStringLiteral("Срокове за съхранение");
    t.subtitle = QStringLiteral("въвеждат се от фирмата по нейната счетоводна политика · срокът тече от датата в "
                                "записа на файла");
    t.emptyText = QStringLiteral("Няма данни за показване.");
    t.buttons = {HeaderButton{QStringLiteral("Прикачени файлове"), QStringLiteral("go:rep.att"), false},
                 HeaderButton{QStringLiteral("Нов срок"), QStringLiteral("form:retention:new"), true}};
    t.columns = {column(QStringLiteral("Код"), 110), column(QStringLiteral("Вид документи / файл"), 0, 2),
                 column(QStringLiteral("Основание"), 0), column(QStringLiteral("Срок"), 160), column({}, 100)};
    const QList<RetentionCategory> categories = files.categories();
    // Without categories a row explains that periods have to be entered first. The expired files
    // still follow below it.
    if (categories.isEmpty())
        t.rows << row({cell({}),
                       cell(QStringLiteral("Няма въведени срокове. Програмата не носи вградени срокове; добавете ги "
                                           "с „Нов срок“."),
                            QStringLiteral("muted")),
                       cell({}), cell({}), cell({})});
    for (const RetentionCategory &c : categories)
        t.rows << row({cell(c.code, QStringLiteral("mono bold")), cell(c.name), cell(c.basis, QStringLiteral("muted")),
                       cell(countOf(c.years, QStringLiteral("година"), QStringLiteral("години"))), cell({})},
                      QStringLiteral("retention:") + c.code);
    const QList<Attachment> expired = files.expired(ctx.today);
    // The heading is built by hand so that its text falls in the second column, with one cell for
    // each of the five. It is added even when the count is 0, so the user sees that nothing has
    // expired.
    Row heading;
    heading.kind = QStringLiteral("section");
    heading.cells = {cell({}), cell(QStringLiteral("Файлове с изтекъл срок: %1").arg(expired.size())), cell({}),
                     cell({}), cell({})};
    t.rows << heading;
    for (const Attachment &a : expired) {
        QStringList labels;
        for (const AttachmentLink &l : a.links)
            labels << l.label;
        // Four cells, with the button as the fifth. Destroying goes through a confirmation that
        // names the file, since the content cannot be brought back.
        Row r = row({cell(a.category, QStringLiteral("mono")), cell(a.fileName, QStringLiteral("bold")),
                     cell(labels.join(QStringLiteral(", ")), QStringLiteral("muted")),
                     cell(QStringLiteral("изтече на %1").arg(dateText(a.keepUntil)),
                          QStringLiteral("warn"))});
        setButton(r, QStringLiteral("Унищожи"), QStringLiteral("att:destroy:%1").arg(a.id),
                  Confirm{QStringLiteral("Унищожаване на файл"),
                          QStringLiteral("Съдържанието на „%1“ ще бъде изтрито окончателно. Записът за файла остава "
                                         "в одитната следа.")
                              .arg(a.fileName),
                          QStringLiteral("Унищожи")});
        t.rows << r;
    }
    return t;
}

// The single group sets neither a right function nor a heavy one.
Domain attachmentDomain()
{
    return {"attachment", {{"rep", reportView, nullptr, reportNames}}, AttachmentVerbList};
}

} // namespace tuvel::views
