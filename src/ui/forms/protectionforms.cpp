// Legal parameters, the backup schedule, sealed archives and personal data.

#include "ui/forms/formkinds.h"

#include "app/appcontroller.h"
#include "core/access.h"
#include "core/database.h"
#include "core/plural.h"
#include "core/tempfiles.h"
#include "services/attachmentstore.h"
#include "services/companyregistry.h"
#include "services/gdpr.h"
#include "services/legalparams.h"
#include "services/security.h"
#include "ui/documentactions_p.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <functional>
#include <memory>

namespace tuvel::forms {

namespace {

// Fills and handles the dialogs for legal parameters, the backup interval, sealed archives and
// personal data. A form function answers fields with their current values; its submit reads them
// by the same keys and calls a service, and the table at the end binds the two to a kind and
// rights. The submits finish within the call, except the two for sealed archives: these refuse
// what they can at once and hand the rest to sealedBeside. It runs the work on a thread with its
// own connection and queues the outcome back to the controller, where tellSealed shows it. Making
// and opening share one job, so they exclude each other.
const QString Save = QStringLiteral("Запиши");

// A file or folder argument: none for an empty argument or "0", else its local path.
QString pathArgument(const QString &arg)
{
    // The condition covers both tests, as || binds tighter than ?:, so localPath is called only
    // for an argument that names something.
    return arg.isEmpty() || arg == QLatin1String("0") ? QString() : localPath(arg);
}

// ---- legal parameters ----

QVariantMap legalForm(const Env &env, const QString &arg)
{
    // The user is left empty because the form only reads; legalSubmit builds its own service with
    // env.user for the write. The personal data forms below do the same.
    const LegalParamService service{env.db, {}};
    QVariantList options;
    for (const LegalParamDef &d : service.defs())
        options << option(d.key, d.section + QStringLiteral(" · ") + d.title);
    QString key = arg;
    // Opened without a parameter, the form starts on the first one defined. The emptiness test
    // keeps first() from being called on an empty list.
    if (arg == QLatin1String("new"))
        key = options.isEmpty() ? QString() : options.first().toMap().value(QStringLiteral("value")).toString();
    const QList<LegalParam> history = service.history(key);
    const int year = env.period.year();
    // A parameter without history is proposed from 1 January of the period's year, one that has
    // values from 1 January of the next: in a 2025 period that is 01.01.2025 or 01.01.2026. The
    // later date leaves the current year on its present value unless the user changes it. The
    // value box starts from the first entry of the history.
    return describe(QStringLiteral("Стойност на законов параметър"),
                    QStringLiteral("важи от посочената дата нататък; по-ранните стойности остават за по-ранните периоди. "
                                   "Число се пише с десетична запетая или точка (10,5), списък от дати като ГГГГ-ММ-ДД, "
                                   "разделени със запетая, срок в годината като ММ-ДД, а „В сила от“ като ДД.ММ.ГГГГ."),
                    Save,
                    {field(QStringLiteral("key"), QStringLiteral("Параметър"), key, FieldType::Combo, options),
                     dateField(QStringLiteral("from"), QStringLiteral("В сила от"),
                               dateText(QDate(history.isEmpty() ? year : year + 1, 1, 1))),
                     field(QStringLiteral("value"), QStringLiteral("Стойност"), history.isEmpty() ? QString() : history.first().value,
                           FieldType::Text, {}, true),
                     field(QStringLiteral("note"), QStringLiteral("Бележка (откъде е стойността)"), QString())});
}

QVariantMap legalSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    // The argument is ignored on purpose: the parameter is a choice in the form, so the user may
    // have moved to another one than the dialog was opened for. The answer's key follows that
    // choice too.
    const QString note = text(values, QStringLiteral("note"));
    const QString value = text(values, QStringLiteral("value"));
    const QDate from = dateValue(values, QStringLiteral("from"));
    const QString key = text(values, QStringLiteral("key"));
    // The value goes on as text because its shape depends on the parameter: 10,5 for a number, a
    // list of dates, or a day of the year as MM-DD. Nothing is tested before the call, so a
    // refusal arrives through the OpResult.
    return done(env, LegalParamService{env.db, env.user}.set(key, from, value, note), QStringLiteral("Стойността е записана."),
                QStringLiteral("file.lp:") + key);
}

// ---- backup schedule ----

QVariantMap backupForm(const Env &env, const QString &)
{
    // The interval is read through env.db, so it belongs to the open company. 0 is a real setting,
    // archives only on closing, and is shown as 0 instead of a blank.
    return describe(QStringLiteral("Архив по график"),
                    QStringLiteral("докато програмата работи, архив се прави през толкова часа, ако нещо е променено; 0 = само "
                                   "при затваряне"),
                    Save,
                    {field(QStringLiteral("hours"), QStringLiteral("Часове между архивите (0–24)"),
                           QString::number(CompanyRegistry::backupIntervalHours(env.db)), FieldType::Text, {}, true)});
}

QVariantMap backupSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    // An unset result means the text is no whole number, which is answered here. The 0–24 of the
    // label is not tested at this point: the number goes to setBackupIntervalHours, and its result
    // decides the answer.
    const std::optional<int> hours = int32Value(values, QStringLiteral("hours"));
    if (!hours)
        return error(QStringLiteral("Въведете цяло число часове."));
    return done(env, CompanyRegistry::setBackupIntervalHours(env.db, env.user, *hours),
                QStringLiteral("Графикът на архивите е записан."));
}

// ---- sealed archives ----

// What the making or opening of a sealed archive told: the refusal, else the toast.
struct SealedOutcome {
    // A non-empty error means failure, and the message is then not looked at. The work functions
    // below fill just one of the two.
    QString error;
    QString message;
};

using SealedWork = std::function<SealedOutcome(const Database &db, const QString &user)>;

// The one sealed archive being made or opened.
const QString SealedJob = QStringLiteral("sealedArchiveJob");

// The outcome in a toast; the pages of the company still open show its record.
void tellSealed(AppController &app, const QString &company, const SealedOutcome &out)
{
    // A failure ends here, so the pages are not told of a change.
    if (!out.error.isEmpty()) {
        app.notifyError(out.error);
        return;
    }
    // The user may have closed the company or opened another while the work ran. Comparing paths
    // keeps the refresh to the company the job was started for; the toast is shown in either case.
    if (app.database() && app.database()->path() == company)
        app.documentsModified();
    app.notify(out.message);
}

// Runs `work` beside the window over a connection of its own to the open company file, with `line` in the status
// bar unless another work's line shows, and tells its outcome in a toast when it ends; the form's answer says that
// it started, or why not. Key derivation, the copy and the encryption of a large company take long: what can be
// refused at once the form answers before it starts.
QVariantMap sealedBeside(const Env &env, const QString &line, SealedWork work)
{
    AppController *app = env.app;
    if (!app)
        return error(QStringLiteral("Няма отворена фирма."));
    // The path and the user are copied out because env is only a reference that need not outlive
    // this call, while the thread runs on after it.
    const QString company = env.db.path();
    // Answers that the work began, not how it ended; both successful ways out return this same
    // value.
    const QVariantMap started = result(OpResult{}, line);
    // A company in memory has no other connection to work through.
    if (company == QLatin1String(":memory:")) {
        // Done on the spot, so the outcome is told before the form gets its answer.
        tellSealed(*app, company, work(env.db, env.user));
        return started;
    }
    docactions::BesideJob *job = docactions::besideJob(*app, SealedJob);
    // A set thread means a job is still under way, since the closing step below resets it. This
    // return has to precede claimJobLine, or a refused start would leave its line claimed with
    // nobody to release it.
    if (job->thread)
        return error(QStringLiteral("Шифрован архив още се създава или отваря. Изчакайте го."));
    const QString user = env.user;
    // Turns null if the controller is destroyed while the thread runs, where a plain pointer would
    // dangle.
    const QPointer<AppController> controller(app);
    // The number identifies this claim on the status line; the closing step gives it back with
    // releaseJobLine.
    const quint64 shown = app->claimJobLine(line);
    // Everything the thread needs is copied or moved into the lambda. Neither env nor its database
    // is captured: the thread must not share the window's connection.
    job->thread.reset(QThread::create([controller, company, user, shown, work = std::move(work)] {
        SealedOutcome out;
        // An exception that leaves a thread's function ends the program, so a DbError from opening
        // the file or from the work becomes an ordinary outcome with its message.
        try {
            // Opened in the thread that uses it and closed at the end of this block, so the
            // connection is gone before the outcome is posted.
            const std::unique_ptr<Database> own = Database::open(company, Database::DamageCheck::Later);
            out = work(*own, user);
        } catch (const DbError &e) {
            out.error = e.message;
        }
        // The controller is the context object, so the queued step runs in the controller's
        // thread, where the job and the window may be touched. Qt drops the call if the controller
        // is destroyed before it is delivered.
        QMetaObject::invokeMethod(
            controller, [controller, company, shown, out] {
                if (!controller)
                    return;
                // The step may arrive while the thread is still returning from its function, and
                // destroying a running QThread aborts the program; hence wait() before reset().
                // The reset is also what lets the next sealed job start. The local name hides the
                // done() used by the submits.
                if (auto *done = docactions::besideJob(*controller, SealedJob); done->thread) {
                    done->thread->wait();
                    done->thread.reset();
                }
                controller->releaseJobLine(shown);
                tellSealed(*controller, company, out);
            },
            Qt::QueuedConnection);
    }));
    // The controller is given the thread before start(), so even a very short job cannot end ahead
    // of this call.
    app->besideStarted(job->thread.get(), line, false);
    job->thread->start();
    return started;
}

QVariantMap encbackupForm(const Env &, const QString &arg)
{
    // Without a folder in the argument the user's documents folder is proposed. It is shown with
    // the platform's separators, which encbackupSubmit turns back.
    QString folder = pathArgument(arg);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return describe(QStringLiteral("Шифрован архив"),
                    QStringLiteral("копие на фирмения файл, шифровано с парола, и до него копие на прикачените файлове, "
                                   "шифровано със същата парола (файлът със същото име и „-files“ накрая). Програмата не "
                                   "пази паролата: без нея архивът не може да бъде отворен от никого."),
                    QStringLiteral("Създай"),
                    {field(QStringLiteral("folder"), QStringLiteral("Папка"), QDir::toNativeSeparators(folder)),
                     field(QStringLiteral("password"), QStringLiteral("Парола (поне 8 знака)"), QString(), FieldType::Password,
                           {}, true),
                     field(QStringLiteral("again"), QStringLiteral("Паролата още веднъж"), QString(), FieldType::Password, {},
                           true)});
}

QVariantMap encbackupSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    // Passwords are read with rawText here and in decbackupSubmit, while other boxes use text. The
    // two dialogs must read a password alike, or one typed the same way could fail to open the
    // archive it made.
    const QString password = rawText(values, QStringLiteral("password"));
    if (password != rawText(values, QStringLiteral("again")))
        return error(QStringLiteral("Двете пароли са различни."));
    const QString folder = QDir::fromNativeSeparators(localPath(text(values, QStringLiteral("folder"))));
    // Tested with the very folder and password the work will use, so a refusal appears in the open
    // form instead of in a later toast.
    if (const QString refusal = SecurityService{env.db, env.user}.sealingRefusal(folder, password); !refusal.isEmpty())
        return error(refusal);
    // Folder and password are captured by copy: the work normally runs after this function has
    // returned.
    return sealedBeside(env, QStringLiteral("Създаване на шифрован архив…"), [folder, password](const Database &db,
                                                                                              const QString &user) {
        QString written;
        QString filesError;
        QStringList lacking;
        // The result covers the archive itself. Trouble with the attachments comes separately, in
        // filesError and lacking, and does not turn a written archive into a failure; it only
        // lengthens the message.
        const OpResult r = SecurityService{db, user}.sealedBackup(folder, password, &written, &filesError, &lacking);
        if (!r.ok())
            return SealedOutcome{r.error, {}};
        const QString side = AttachmentStore::pathFor(written);
        QString message = QStringLiteral("Шифрованият архив е записан: %1").arg(QDir::toNativeSeparators(written));
        // What the archive does not carry is said plainly, by the files' names.
        if (!lacking.isEmpty())
            message += QStringLiteral(", но без съдържанието на %1").arg(CompanyRegistry::namedFiles(lacking));
        // Either the files' error is told or, if their copy exists beside the archive, its name
        // with the advice to keep both. With no error and no such file nothing is added, as there
        // is no second file to look after.
        if (!filesError.isEmpty())
            message += QStringLiteral(". Прикачените файлове не са в него: %1").arg(filesError);
        else if (QFileInfo::exists(side))
            message += QStringLiteral(". Прикачените файлове са до него, в %1: пазете двата файла заедно.")
                           .arg(QFileInfo(side).fileName());
        return SealedOutcome{{}, message};
    });
}

QVariantMap decbackupForm(const Env &, const QString &arg)
{
    const QString file = pathArgument(arg);
    // completeBaseName cuts only the last suffix, then the stamp goes:
    // Alfa-20300102-0930-2.orx-enc becomes Alfa-20300102-0930-2, then Alfa. A name without such an
    // ending stays whole.
    QString name = QFileInfo(file).completeBaseName();
    // The stamp, with the number of a second archive of the same minute.
    name.remove(QRegularExpression(QStringLiteral("-\\d{8}-\\d{4}(-\\d+)?$")));
    // The suffix sets the proposal apart from the company the archive was made of. With no file
    // given the name stays blank, so the box does not open with a bare suffix.
    if (!name.isEmpty())
        name += QStringLiteral(" (от архив)");
    return describe(QStringLiteral("Отваряне на шифрован архив"),
                    QStringLiteral("архивът се записва като отделна фирма в папката с фирмите и се отваря от „Файл › Фирми“. "
                                   "Сегашната фирма не се променя."),
                    QStringLiteral("Отвори"),
                    {field(QStringLiteral("file"), QStringLiteral("Файл на архива (.orx-enc)"), QDir::toNativeSeparators(file)),
                     field(QStringLiteral("password"), QStringLiteral("Парола"), QString(), FieldType::Password, {}, true),
                     field(QStringLiteral("name"), QStringLiteral("Име на новия фирмен файл"), name, FieldType::Text, {}, true),
                     field(QStringLiteral("withoutFiles"), SecurityService::WithoutContentLabel, false, FieldType::Check)});
}

QVariantMap decbackupSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    const QString password = rawText(values, QStringLiteral("password"));
    QString name = text(values, QStringLiteral("name"));
    // The name becomes a file name, so path separators and the characters Windows forbids turn
    // into dashes: "Alfa/2: x" gives "Alfa-2- x". It must happen before the target is built,
    // because filePath would follow a separator into another folder and returns an absolute path
    // unchanged.
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("-"));
    if (name.isEmpty())
        return error(QStringLiteral("Въведете име за новия фирмен файл."));
    const QString file = QDir::fromNativeSeparators(localPath(text(values, QStringLiteral("file"))));
    if (file.isEmpty())
        return error(QStringLiteral("Изберете файла на архива."));
    const QString target = QDir(env.app->companiesFolder).filePath(name + QStringLiteral(".orx"));
    const bool withoutContent = flag(values, QStringLiteral("withoutFiles"));
    // The check gets the file and the target but no password, so a wrong password cannot be
    // refused in the form; it comes out of the work as a toast.
    if (const QString refusal = SecurityService{env.db, env.user}.openingRefusal(file, target); !refusal.isEmpty())
        return error(refusal);
    // The cleaned name is captured beside the target because the closing message shows it, and by
    // then the form's values are gone.
    return sealedBeside(env, QStringLiteral("Отваряне на шифрован архив…"),
                        [file, password, target, withoutContent, name](const Database &db, const QString &user) {
        QStringList erased;
        const OpResult r = SecurityService{db, user}.openAsCompany(file, password, target, withoutContent, &erased);
        if (!r.ok())
            return SealedOutcome{r.error, {}};
        QString message = QStringLiteral("Архивът е записан като „%1“. Отворете фирмата от „Файл › Фирми“.").arg(name);
        // A non-empty list does not mean failure: the company file is written, and the notice
        // about what was erased in it follows the success message after a space.
        if (!erased.isEmpty())
            message += QLatin1Char(' ') + CompanyRegistry::erasedNotice(erased);
        return SealedOutcome{{}, message};
    });
}

// ---- personal data ----

QVariantMap gdprregForm(const Env &env, const QString &arg)
{
    ProcessingActivity a;
    if (arg != QLatin1String("new")) {
        if (const std::optional<ProcessingActivity> found = GdprService{env.db, {}}.activity(wholeNumber(arg)))
            a = *found;
    }
    // The title goes by the record and not by arg: id 0 is what an activity has before it is
    // stored.
    return describe(a.id == 0 ? QStringLiteral("Нова дейност по обработване") : QStringLiteral("Дейност по обработване"),
                    QStringLiteral("ред от регистъра на обработванията на лични данни. Основанието и срокът за пазене се "
                                   "определят от фирмата."),
                    Save,
                    {field(QStringLiteral("activity"), QStringLiteral("Дейност"), a.activity),
                     field(QStringLiteral("purpose"), QStringLiteral("Цел на обработването"), a.purpose),
                     field(QStringLiteral("subjects"), QStringLiteral("Категории лица"), a.subjects),
                     field(QStringLiteral("data"), QStringLiteral("Категории лични данни"), a.data),
                     field(QStringLiteral("recipients"), QStringLiteral("Получатели на данните"), a.recipients),
                     field(QStringLiteral("basis"), QStringLiteral("Правно основание"), a.basis, FieldType::Text, {}, true),
                     field(QStringLiteral("retention"), QStringLiteral("Срок за пазене"), a.retention, FieldType::Text, {}, true),
                     field(QStringLiteral("measures"), QStringLiteral("Мерки за защита"), a.measures)});
}

QVariantMap gdprregSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    // Built from the form alone, with id 0 for a new activity and no load of the stored one. A
    // field added to ProcessingActivity therefore has to be added to the form and here, or each
    // save would reset it.
    ProcessingActivity a;
    a.id = arg == QLatin1String("new") ? 0 : wholeNumber(arg);
    a.activity = text(values, QStringLiteral("activity"));
    a.purpose = text(values, QStringLiteral("purpose"));
    a.subjects = text(values, QStringLiteral("subjects"));
    a.data = text(values, QStringLiteral("data"));
    a.recipients = text(values, QStringLiteral("recipients"));
    a.basis = text(values, QStringLiteral("basis"));
    a.retention = text(values, QStringLiteral("retention"));
    a.measures = text(values, QStringLiteral("measures"));
    return done(env, GdprService{env.db, env.user}.saveActivity(a), QStringLiteral("Дейността е записана в регистъра."));
}

QVariantMap gdprkeepForm(const Env &env, const QString &)
{
    // Zero means that no period is set: the box is then blank and its hint says so, instead of
    // showing 0 as if it were a chosen period. gdpreraseForm draws the same line at keepYears() >
    // 0.
    const int years = GdprService{env.db, {}}.keepYears();
    return describe(QStringLiteral("Срок за пазене на лични данни"),
                    QStringLiteral("години след напускането на служителя или след последния документ на контрагента, през "
                                   "които данните на лицето не могат да бъдат заличени. Срокът се определя от фирмата по "
                                   "законите, които я задължават да пази документите; програмата не го задава."),
                    Save,
                    {hintField(QStringLiteral("years"), QStringLiteral("Години"), years > 0 ? QString::number(years) : QString(),
                               QStringLiteral("не е зададен"))});
}

QVariantMap gdprkeepSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    const std::optional<int> years = int32Value(values, QStringLiteral("years"));
    // This return also guards the dereferences below, in the call and in the message. countOf
    // picks the noun by the number: година for 1, години for 10.
    if (!years)
        return error(QStringLiteral("Срокът е цяло число години."));
    return done(env, GdprService{env.db, env.user}.setKeepYears(*years),
                QStringLiteral("Срокът за пазене е %1.")
                    .arg(countOf(*years, QStringLiteral("година"), QStringLiteral("години"))));
}

QVariantMap gdpreraseForm(const Env &env, const QString &)
{
    const GdprService service{env.db, {}};
    // A keeping period runs out on the calendar, never on the working date: a date worked ahead erases nobody early.
    const QDate today = QDate::currentDate();
    QVariantList persons;
    for (const PersonRef &p : service.persons()) {
        // An empty obstacle means that the person may be erased today. Others are left out of the
        // list without a word, so a missing name means that something still stands in the way.
        if (service.eraseObstacle(p, today).isEmpty())
            persons << option(p.key(), QStringLiteral("%1 · %2").arg(p.name, p.kind == QLatin1String("employee")
                                                                                  ? QStringLiteral("служител")
                                                                                  : QStringLiteral("контрагент")));
    }
    const QString title = QStringLiteral("Заличаване на лични данни");
    // An empty list has two causes with different remedies: a period is set but nobody's has run
    // out, or none is set and nothing can be erased until it is. Returning here also keeps
    // persons.first() below from an empty list.
    if (persons.isEmpty())
        return closeOnly(title, service.keepYears() > 0
                                    ? QStringLiteral("няма лице с изтекъл срок за пазене. Данните на работещите служители и "
                                                     "на лицата в срока не се заличават.")
                                    : QStringLiteral("първо задайте срока за пазене на лични данни: без него нищо не се заличава."));
    // The first person is preselected, but the confirmation box starts unticked, so sending the
    // form unchanged erases nobody.
    return describe(title,
                    QStringLiteral("името, ЕГН, адресът, телефонът, имейлът и банковата сметка се заменят със „Заличено лице“, "
                                   "също в страните на документите и в одитната следа: тя пази кой и кога е променял данните, но не "
                                   "и самите стойности. Файловете, прикачени към картона на контрагента, се унищожават. "
                                   "Осчетоводените записи остават, както са осчетоводени: със сумите и с текстовете "
                                   "си, които може да назовават лицето. Изтриват се и PDF копията на документите, "
                                   "подготвени за имейл, и на писмата, които програмата е оставила за лицето в %1; "
                                   "остават файловете, които потребителят е записал или променил сам. Действието "
                                   "не може да бъде върнато: архивите отпреди него още пазят данните на лицето, но "
                                   "при възстановяване от такъв архив те се заличават отново.")
                        .arg(QDir::toNativeSeparators(userDocumentsFolder())),
                    QStringLiteral("Заличи"),
                    {field(QStringLiteral("person"), QStringLiteral("Лице с изтекъл срок"),
                           persons.first().toMap().value(QStringLiteral("value")), FieldType::Combo, persons),
                     field(QStringLiteral("sure"), QStringLiteral("Данните на лицето не трябва да се пазят повече"), false,
                           FieldType::Check)});
}

QVariantMap gdpreraseSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    const QString person = text(values, QStringLiteral("person"));
    // The erasure cannot be undone, so this test stands before the service is called at all.
    if (!flag(values, QStringLiteral("sure")))
        return error(QStringLiteral("Отбележете, че данните на лицето не трябва да се пазят повече."));
    // The calendar's day, as the form's list of persons whose keeping period ran out.
    const OpResult erased = GdprService{env.db, env.user}.erase(person, QDate::currentDate());
    // A log that other work still reads is emptied as soon as it is let go.
    if (env.app)
        env.app->emptyErasedLog();
    // An erasure that stands answers the person's id, with a remark when files or the log are left for later.
    if (erased.id > 0 && !erased.ok())
        return doneWithRemark(env, erased.error);
    // Handles the two plain endings: a complete erasure, and a refusal that erased nothing and so
    // has no id. An error together with an id was answered above, since calling it a failure would
    // suggest that the data are still there.
    return done(env, erased, QStringLiteral("Личните данни на лицето са заличени."));
}

} // namespace

// All kinds share AdminView as the viewing right. The last right differs: making and opening
// sealed archives name AdminBackup, while the backup interval, being a setting, goes with
// AdminSettings like the remaining kinds.
DomainForms protectionForms()
{
    return {"file", {
        {QStringLiteral("legal"), legalForm, legalSubmit, {rights::AdminView}, rights::AdminSettings},
        {QStringLiteral("backup"), backupForm, backupSubmit, {rights::AdminView}, rights::AdminSettings},
        {QStringLiteral("encbackup"), encbackupForm, encbackupSubmit, {rights::AdminView}, rights::AdminBackup},
        {QStringLiteral("decbackup"), decbackupForm, decbackupSubmit, {rights::AdminView}, rights::AdminBackup},
        {QStringLiteral("gdprreg"), gdprregForm, gdprregSubmit, {rights::AdminView}, rights::AdminSettings},
        {QStringLiteral("gdprkeep"), gdprkeepForm, gdprkeepSubmit, {rights::AdminView}, rights::AdminSettings},
        {QStringLiteral("gdprerase"), gdpreraseForm, gdpreraseSubmit, {rights::AdminView}, rights::AdminSettings},
    }};
}

} // namespace tuvel::forms
