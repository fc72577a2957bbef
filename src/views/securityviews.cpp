/*
 * Builds three tables on the protection of the company file and of personal data, and carries out
 * the changes their buttons ask for. Each view makes its services from the context, reads what it
 * needs and fills a Table; nothing is kept between calls, so a page shows a change once it is
 * built again. A button carries its action as a string key. The Security table at the end matches
 * the start of such a key to a handler, which cuts its arguments out of the key, calls one service
 * and hands the outcome to finish with the text for success. The keys written by the views and the
 * prefixes and offsets read by the handlers must therefore change together.
 */
#include "views/securityviews.h"

#include "core/access.h"
#include "core/database.h"
#include "core/datetext.h"
#include "core/plural.h"
#include "services/gdpr.h"
#include "services/roles.h"
#include "services/security.h"
#include "services/users.h"
#include "views/fileviews.h"
#include "views/viewrows.h"

#include <QDir>

namespace tuvel::views {

namespace {

// A line of the overview: what, its state (bold when no style is given) and an optional button.
void status(Table &t, const QString &what, const QString &state, const QString &style, const QString &button = {},
            const QString &key = {})
{
    // Two cells are made here although securityView declares three columns; the third, untitled
    // and 120 wide, has no cell from this row.
    Row r = row({cell(what), cell(state, style.isEmpty() ? QStringLiteral("bold") : style)});
    setButton(r, button, key);
    t.rows.append(r);
}

// The personal number with all but its first two characters hidden.
QString masked(const QString &number)
{
    // A ten-character number keeps two characters and gets eight bullets, so its length still
    // shows.
    const QChar bullet(0x2022);
    if (number.isEmpty())
        return {};
    // Two visible characters would give away most of a number this short. It becomes four bullets
    // whatever its size, which hides its length too; a number of exactly four characters is the
    // first to show its start.
    if (number.size() < 4)
        return QString(4, bullet);
    return number.left(2) + QString(number.size() - 2, bullet);
}

} // namespace

// Reads the state of all four sections first, then appends the rows from top to bottom: disk, file
// and backups, sign-in, personal data. The order of the calls to status is the order on the page.
Table securityView(const Context &ctx)
{
    const DiskEncryptionState disk = SecurityService::diskEncryptionCached(300);
    const SecurityService security{ctx.db, ctx.user};
    const bool notice = security.diskNotice();
    const QList<BackupEntry> backups = companyBackups(ctx);
    const UserService userService(ctx.db, ctx.user);
    const QList<User> users = userService.users();
    const bool passwords = userService.passwordsRequired();
    const GdprService gdpr{ctx.db, ctx.user};
    const QList<PersonRef> persons = gdpr.persons();
    const qsizetype activities = gdpr.activities().size();
    const int keepYears = gdpr.keepYears();

    Table t;
    t.title = QStringLiteral("Сигурност");
    t.subtitle = QStringLiteral("защита на фирмения файл и на личните данни");
    t.buttons = {HeaderButton{QStringLiteral("Лични данни"), QStringLiteral("go:file.gdpr"), false},
                 HeaderButton{QStringLiteral("Шифрован архив"), QStringLiteral("ui:declFile:sealed"), true}};
    // The state is text and may be neither "on" nor "off". Such a disk gets no chip and a muted
    // state text, but it still gets the advice row below, since that row asks for anything but
    // "on".
    const bool on = disk.state == QLatin1String("on");
    const bool off = disk.state == QLatin1String("off");
    if (on)
        t.chips.append(Chip{QStringLiteral("Дискът е шифрован ✓"), false});
    else if (off)
        t.chips.append(Chip{QStringLiteral("Дискът не е шифрован"), true});
    t.columns = {column(QStringLiteral("Какво"), 0, 3), column(QStringLiteral("Състояние"), 0, 5), column(QString(), 120)};

    t.rows.append(section(QStringLiteral("Диск")));
    status(t, QStringLiteral("Фирменият файл на диска"),
           QStringLiteral("не се шифрова от програмата: пази го шифрованият диск на системата"), QStringLiteral("muted"));
    status(t, QStringLiteral("Шифроване от системата"), disk.text,
           on ? QStringLiteral("ok") : off ? QStringLiteral("danger bold") : QStringLiteral("muted"));
    if (!on)
        status(t, QStringLiteral("Какво да направите"), SecurityService::encryptionAdvice(), QStringLiteral("muted"));
    // The button offers the opposite of the present setting and the key says so: with the notice
    // on it reads "Изключи" and sends security:diskNotice:0, with the notice off it sends
    // security:diskNotice:1. The handler diskNotice reads that last digit.
    status(t, QStringLiteral("Напомняне в известията"),
           notice ? QStringLiteral("включено, докато дискът не е шифрован") : QStringLiteral("изключено"),
           notice ? QString() : QStringLiteral("muted"), notice ? QStringLiteral("Изключи") : QStringLiteral("Включи"),
           QStringLiteral("security:diskNotice:%1").arg(notice ? 0 : 1));

    t.rows.append(section(QStringLiteral("Фирмен файл и архиви")));
    status(t, QStringLiteral("Файл"), QDir::toNativeSeparators(ctx.db.path()), QStringLiteral("mono"));
    // Finds the latest backup by a full pass, so the order of the list does not matter. A default
    // QDateTime is invalid, which lets the first entry in without a comparison.
    QDateTime newest;
    for (const BackupEntry &backup : backups) {
        if (!newest.isValid() || backup.created > newest)
            newest = backup.created;
    }
    // With no backups newest is still invalid, so that case gets its own text and the date is
    // formatted only in the other branch. Both rows lead to the same page.
    if (backups.isEmpty())
        status(t, QStringLiteral("Архиви на този компютър"), QStringLiteral("няма"), QStringLiteral("warn"),
               QStringLiteral("Архиви"), QStringLiteral("go:file.bak"));
    else
        status(t, QStringLiteral("Архиви на този компютър"),
               QStringLiteral("%1 · последен на %2")
                   .arg(QString::number(backups.size()), dateTimeText(newest)),
               QString(), QStringLiteral("Архиви"), QStringLiteral("go:file.bak"));
    status(t, QStringLiteral("Шифрован архив с парола"),
           QStringLiteral("копие на фирмения файл за пренасяне и за пазене извън компютъра"), QStringLiteral("muted"),
           QStringLiteral("Създай"), QStringLiteral("ui:declFile:sealed"));
    status(t, QStringLiteral("Отваряне на шифрован архив"), QStringLiteral("записва се като отделна фирма във „Файл › Фирми“"),
           QStringLiteral("muted"), QStringLiteral("Отвори"), QStringLiteral("ui:importFile:sealed"));
    status(t, QStringLiteral("Как се шифрова архивът"),
           QStringLiteral("ключ PBKDF2-HMAC-SHA-256 · поток и проверка с HMAC-SHA-256"), QStringLiteral("muted"));

    t.rows.append(section(QStringLiteral("Вход")));
    status(t, QStringLiteral("Пароли"), passwords ? QStringLiteral("входът е с парола") : QStringLiteral("входът е без пароли"),
           passwords ? QStringLiteral("ok") : QStringLiteral("warn"), QStringLiteral("Потребители"),
           QStringLiteral("go:file.users"));
    // Inactive users are left out of both numbers, so the second is the total the first is taken
    // from. Three active users, one of them with a code, and one inactive user with a code give "1
    // от 3", not "2 от 4".
    int active = 0;
    int withCode = 0;
    for (const User &user : users) {
        if (!user.active)
            continue;
        ++active;
        if (user.totpEnabled)
            ++withCode;
    }
    status(t, QStringLiteral("Код от приложение"),
           QStringLiteral("%1 от %2")
               .arg(withCode)
               .arg(countOf(active, QStringLiteral("потребител"), QStringLiteral("потребители"))),
           withCode > 0 ? QString() : QStringLiteral("muted"));
    status(t, QStringLiteral("Опити за вход"), QStringLiteral("журнал на успешните и неуспешните входове"),
           QStringLiteral("muted"), QStringLiteral("Журнал"), QStringLiteral("go:file.signins"));

    t.rows.append(section(QStringLiteral("Лични данни")));
    // Only employees are counted; the rest of the list is taken as contractors by subtraction.
    // Twelve persons with five employees give seven contractors, and a new kind of person would
    // land in that second number too.
    qsizetype employees = 0;
    for (const PersonRef &person : persons) {
        if (person.kind == QLatin1String("employee"))
            ++employees;
    }
    status(
        t, QStringLiteral("Лица в данните"),
        QStringLiteral("%1 · %2").arg(countOf(employees, QStringLiteral("служител"), QStringLiteral("служители")),
                                      countOf(persons.size() - employees, QStringLiteral("контрагент физическо лице"),
                                              QStringLiteral("контрагенти физически лица"))),
        QString(), QStringLiteral("Лица"), QStringLiteral("go:file.gdpr"));
    status(t, QStringLiteral("Регистър на обработванията"),
           countOf(activities, QStringLiteral("дейност"), QStringLiteral("дейности")), QString(),
           QStringLiteral("Регистър"), QStringLiteral("go:file.gdr"));
    // Zero or a negative number of years means that no period is set; personalDataView draws the
    // line at the same place. The button opens the same form either way.
    if (keepYears >= 1)
        status(t, QStringLiteral("Срок за пазене на лични данни"),
               QStringLiteral("%1 след напускането или последния документ")
                   .arg(countOf(keepYears, QStringLiteral("година"), QStringLiteral("години"))),
               QString(), QStringLiteral("Задай"), QStringLiteral("form:gdprkeep:0"));
    else
        status(t, QStringLiteral("Срок за пазене на лични данни"), QStringLiteral("не е зададен"), QStringLiteral("warn"),
               QStringLiteral("Задай"), QStringLiteral("form:gdprkeep:0"));
    return t;
}

// Lists the persons with the reason why each cannot be erased yet. The service judges the reason
// against ctx.today, so the same data can give another table on another day.
Table personalDataView(const Context &ctx)
{
    const GdprService gdpr{ctx.db, ctx.user};
    const int keepYears = gdpr.keepYears();
    Table t;
    t.title = QStringLiteral("Лични данни");
    t.subtitle = keepYears >= 1 ? QStringLiteral("срок за пазене: %1")
                                      .arg(countOf(keepYears, QStringLiteral("година"), QStringLiteral("години")))
                                : QStringLiteral("срокът за пазене не е зададен");
    t.emptyText = QStringLiteral("Във файла няма служители и контрагенти физически лица.");
    t.buttons = {HeaderButton{QStringLiteral("Регистър"), QStringLiteral("go:file.gdr"), false},
                 HeaderButton{QStringLiteral("Срок за пазене"), QStringLiteral("form:gdprkeep:0"), false},
                 HeaderButton{QStringLiteral("Заличаване"), QStringLiteral("form:gdprerase:0"), false}};
    t.columns = {column(QStringLiteral("Лице"), 0, 3), column(QStringLiteral("Вид"), 100), column(QStringLiteral("ЕГН"), 110),
                 column(QStringLiteral("Последно"), 100), column(QStringLiteral("Състояние"), 0, 4), column(QString(), 100)};
    int expired = 0;
    for (const PersonRef &person : gdpr.persons()) {
        // An empty text is the answer "nothing stands in the way". It drives three things: the
        // count for the chip, the text of the state cell and its style.
        const QString obstacle = gdpr.eraseObstacle(person, ctx.today);
        if (obstacle.isEmpty())
            ++expired;
        // The personal number goes into the row only through masked. A kind other than "employee"
        // is shown as a contractor, which agrees with the subtraction in securityView.
        Row r = row({cell(person.name, person.erased ? QStringLiteral("muted") : QStringLiteral("bold")),
                     cell(person.kind == QLatin1String("employee") ? QStringLiteral("служител") : QStringLiteral("контрагент"),
                          QStringLiteral("muted")),
                     cell(masked(person.personalNumber), QStringLiteral("mono")), cell(date(person.lastDate)),
                     obstacle.isEmpty() ? cell(QStringLiteral("срокът изтече"), QStringLiteral("warn bold"))
                                        : cell(obstacle, QStringLiteral("muted"))});
        // An erased person stays in the list with a muted name but gets no button for a file of
        // their data. For the others the key of the person ends the button's key.
        if (!person.erased)
            setButton(r, QStringLiteral("Данни"), QStringLiteral("ui:declFile:subject:") + person.key());
        t.rows.append(r);
    }
    // The chip appears from one person up, so a table without expired periods carries no "0".
    if (expired > 0)
        t.chips.append(Chip{QStringLiteral("%1 с изтекъл срок").arg(expired), true});
    return t;
}

// Shows the register with one row for each activity; the id of the activity is what ties a row and
// its button to the stored entry.
Table processingRegisterView(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Регистър на обработванията");
    t.subtitle = QStringLiteral("основанието и срокът се попълват от фирмата");
    t.emptyText = QStringLiteral("Регистърът е празен.");
    t.buttons = {HeaderButton{QStringLiteral("Лица"), QStringLiteral("go:file.gdpr"), false},
                 HeaderButton{QStringLiteral("Нова дейност"), QStringLiteral("form:gdprreg:new"), true}};
    t.columns = {column(QStringLiteral("Дейност"), 0, 3), column(QStringLiteral("Цел"), 0, 6),
                 column(QStringLiteral("Основание"), 0, 2), column(QStringLiteral("Срок"), 0, 2), column(QString(), 90)};
    // Marks a missing basis or retention period in the warning style, so that the gaps the company
    // has to fill stand out. The purpose below does not go through this check and stays blank when
    // empty.
    const auto filled = [](const QString &text) {
        return text.isEmpty() ? cell(QStringLiteral("не е попълнено"), QStringLiteral("warn")) : cell(text);
    };
    for (const ProcessingActivity &activity : GdprService{ctx.db, ctx.user}.activities()) {
        Row r = row({cell(activity.activity, QStringLiteral("bold")), cell(activity.purpose), filled(activity.basis),
                     filled(activity.retention)},
                    QStringLiteral("gdprreg:%1").arg(activity.id));
        // The id closes the key, as in gdprreg:delete:5, where removeActivity picks it up.
        // Deletion is the one button in these three tables that carries a Confirm, and its
        // question names the activity.
        setButton(r, QStringLiteral("Изтрий"), QStringLiteral("gdprreg:delete:%1").arg(activity.id),
                  Confirm{QStringLiteral("Изтриване на дейност"),
                          QStringLiteral("„%1“ ще бъде изтрита от регистъра на обработванията.").arg(activity.activity),
                          QStringLiteral("Изтрий")});
        t.rows.append(r);
    }
    return t;
}

namespace {

// Takes what follows the two words gdprreg and delete as the id, so gdprreg:delete:5 removes
// activity 5.
QString removeActivity(const Context &c, const QString &key, bool *ok)
{
    return finish(GdprService{c.db, c.user}.removeActivity(integer(keys::rest(key, 2))),
                  QStringLiteral("Дейността е изтрита от регистъра."), ok);
}

// The state comes from the end of the key: ":1" switches the notice on, anything else off.
QString diskNotice(const Context &c, const QString &key, bool *ok)
{
    const bool on = key.endsWith(QLatin1String(":1"));
    // The message follows the state that was asked for; the setting is not read back.
    return finish(SecurityService{c.db, c.user}.setDiskNotice(on),
                  on ? QStringLiteral("Напомнянето е включено.") : QStringLiteral("Напомнянето е изключено."), ok);
}

// Expects a key of four fields, right:role:right:flag. Field 1 says whose right it is, field 2
// which right and field 3 whether it is granted. The local variable hides the function's own name
// inside the body.
QString right(const Context &c, const QString &key, bool *ok)
{
    const QString right = keys::field(key, 2);
    const bool grant = flag(keys::field(key, 3));
    return finish(RoleService(c.db, c.user).setRight(keys::field(key, 1), right, grant),
                  QStringLiteral("%1: %2").arg(access::rightTitle(right), grant ? QStringLiteral("разрешено")
                                                                                : QStringLiteral("забранено")),
                  ok);
}

QString unlockUser(const Context &c, const QString &key, bool *ok)
{
    // The prefix "user:unlock:" is 12 characters long, so user:unlock:7 leaves "7". A change of
    // the prefix in the Security table needs a new offset here.
    return finish(UserService(c.db, c.user).unlock(integer(key.mid(12))), QStringLiteral("Профилът е отключен."), ok);
}

QString removeRole(const Context &c, const QString &key, bool *ok)
{
    // "delete:role:" is also 12 characters long. Everything after it is passed on as text, without
    // conversion to a number, so a colon within the role's key would be kept.
    return finish(RoleService(c.db, c.user).remove(key.mid(12)), QStringLiteral("Ролята е изтрита."), ok);
}

// None of these prefixes is the beginning of another, so a key fits one entry at most and their
// order is free. A shorter entry such as "security:" would end that.
const Verb Security[] = {
    {"gdprreg:delete:", Verb::Prefix, removeActivity},
    {"security:diskNotice:", Verb::Prefix, diskNotice},
    {"right:", Verb::Prefix, right},
    {"user:unlock:", Verb::Prefix, unlockUser},
    {"delete:role:", Verb::Prefix, removeRole},
};

} // namespace

// Joins the pages and the actions of the domain: the group "file" with its builder, the right it
// asks for and its page names, and the verbs above.
Domain securityDomain()
{
    return {"security", {{"file", securityPage, securityPageRight, securityPageNames}}, Security};
}

} // namespace tuvel::views
