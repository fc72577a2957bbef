// The mail forms: the outgoing-mail settings, a posted document by mail, a report mailing schedule, a scheduled
// report sent at once, and the payslips of a month, one message per employee.

#include "ui/forms/formkinds.h"

#include "app/appcontroller.h"
#include "core/access.h"
#include "core/dockinds.h"
#include "core/documentrepository.h"
#include "core/mailsets.h"
#include "core/periods.h"
#include "core/plural.h"
#include "services/einvoice.h"
#include "services/gdpr.h"
#include "services/mail.h"
#include "services/partners.h"
#include "services/payroll.h"
#include "services/reportschedules.h"
#include "ui/documentactions.h"
#include "views/documentprinting.h"
#include "views/domain.h"
#include "views/letters.h"
#include "views/mailviews.h"
#include "views/registry.h"

#include <QHash>

#include <algorithm>

namespace tuvel::forms {

namespace {

// NotConfigured, OnlyPosted and ScheduleGone serve both the opening of a form and its submit, so a
// user reads the same reason whether the obstacle was there from the start or came up while the
// form was open.
const QString NotConfigured = QStringLiteral("изходящата поща не е настроена: „Файл › Настройки › Изходяща поща“");
// Not shown from here but searched for in the error text of a sending by notePassword. The match
// is on wording, so this text must stay a part of what the mail service reports for a refused
// sign-in, or a wrong password would stay remembered.
const QString LoginRefused = QStringLiteral("Входът в пощенския сървър е отказан");
const QString OnlyPosted = QStringLiteral("изпраща се само осчетоводен документ");
const QString ScheduleGone = QStringLiteral("графикът вече не съществува");

// The password is held by the application controller. Without a controller the answer is an empty
// string, the same as when nothing is remembered, so callers need a single isEmpty test for both
// cases.
QString remembered(const Env &env)
{
    return env.app ? env.app->mailPassword() : QString();
}

// The remembered password, else the one typed in the form.
QString passwordFor(const Env &env, const QVariantMap &values)
{
    // A remembered password wins over a typed one. The two rarely meet, since addPasswordField
    // leaves the field out while one is remembered.
    const QString kept = remembered(env);
    return kept.isEmpty() ? rawText(values, QStringLiteral("password")) : kept;
}

// After a sending: a refused sign-in drops the remembered password, a success keeps the one used.
void notePassword(const Env &env, const OpResult &sent, const QString &password)
{
    if (!env.app)
        return;
    // Other failures, such as an unreachable server, match neither branch and leave the remembered
    // password as it was, so the user is not asked again for a password that was not at fault.
    // Callers run this right after the sending, before they turn the result into an answer.
    if (sent.ok())
        env.app->rememberMailPassword(password);
    else if (sent.error.contains(LoginRefused))
        env.app->rememberMailPassword(QString());
}

// The password field, while the server asks for a sign-in and no password is remembered.
void addPasswordField(const Env &env, const MailSettings &settings, QVariantList &fields)
{
    // An empty user name means the server asks for no sign-in. The submits repeat this condition:
    // they demand a password only when settings.user is filled in.
    if (!settings.user.isEmpty() && remembered(env).isEmpty())
        fields << field(QStringLiteral("password"), QStringLiteral("Парола за %1").arg(settings.user), QString(),
                        FieldType::Password);
}

// The sender refuses a user who may not see what is sent.
QString mayNotSend(const Env &env, std::initializer_list<const char *> rights)
{
    // One right out of the list is enough. An empty list would refuse everybody, because any_of
    // over nothing is false.
    const bool allowed = std::any_of(rights.begin(), rights.end(), [&](const char *r) {
        return access::can(env.db, env.user, QLatin1String(r));
    });
    // An empty string means allowed, as with the other refusal helpers here, so callers test
    // denial.isEmpty() and otherwise show the text as it is.
    return allowed ? QString() : QStringLiteral("Нямате право да изпращате това по пощата.");
}

// ---- outgoing mail ----

// The protection of the connection; choosing one brings its usual port, unless the user typed a port of their own.
FieldSpec securityField(const QString &security)
{
    QVariantList options = titledOptions(mailsecurity::all(), mailsecurity::title);
    // Taken by reference because the options are changed in place; a copy would lose the added
    // port.
    for (QVariant &o : options) {
        QVariantMap choice = o.toMap();
        const QString code = choice.value(QStringLiteral("value")).toString();
        // Only these two codes carry a port: choosing Tls offers 465, StartTls offers 587. Another
        // choice gets no "fills" entry and so proposes no port.
        if (code == mailsecurity::Tls || code == mailsecurity::StartTls)
            choice.insert(QStringLiteral("fills"),
                          QVariantMap{{QStringLiteral("port"), code == mailsecurity::Tls ? QStringLiteral("465")
                                                                                       : QStringLiteral("587")}});
        // toMap returned a copy, so the changed map has to be put back into the list.
        o = choice;
    }
    FieldSpec f = field(QStringLiteral("security"), QStringLiteral("Защита на връзката"), security, FieldType::Combo,
                        options, true);
    // Keeps a port the user typed by hand, for example 2525, from being overwritten by the 465 or
    // 587 of a newly chosen protection.
    f.insert(QStringLiteral("keepsTyped"), true);
    return f;
}

QVariantMap mailcfgForm(const Env &env, const QString &)
{
    // The form is filled from the stored settings, and the mailcfgSubmit below reads back the same
    // six field names. There is no password field on purpose of the rule stated in the text: it is
    // asked for at sending. An empty sender name is shown as the company's name, which is then
    // stored if the user saves without changing it.
    const MailSettings s = MailService(env.db, env.user).settings();
    return describe(
        QStringLiteral("Изходяща поща"),
        QStringLiteral("сървърът, през който програмата изпраща фактури с прикачен PDF и електронна фактура. Паролата "
                       "не се записва: пита се при първото изпращане и се помни до затваряне на фирмата. Празен сървър "
                       "изключва изпращането."),
        QStringLiteral("Запиши"),
        {withHint(field(QStringLiteral("host"), QStringLiteral("Сървър (SMTP)"), s.host, FieldType::Text, {}, true),
                  QStringLiteral("smtp.firma.bg")),
         field(QStringLiteral("port"), QStringLiteral("Порт"), QString::number(s.port), FieldType::Text, {}, true),
         securityField(s.security),
         withHint(field(QStringLiteral("user"), QStringLiteral("Потребител"), s.user, FieldType::Text, {}, true),
                  QStringLiteral("празно, ако сървърът не иска вход")),
         withHint(field(QStringLiteral("from"), QStringLiteral("Адрес на подателя"), s.from, FieldType::Text, {},
                        true),
                  QStringLiteral("schetovodstvo@firma.bg")),
         field(QStringLiteral("fromName"), QStringLiteral("Име на подателя"),
               s.fromName.isEmpty() ? CompanyService(env.db).info().name : s.fromName, FieldType::Text, {}, true)});
}

QVariantMap mailcfgSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    // Built from scratch and not from the stored settings, so a setting added to MailSettings must
    // also get a field in mailcfgForm and a line here, or saving would reset it to its default.
    MailSettings s;
    s.host = text(values, QStringLiteral("host"));
    // A port that cannot be read as a number becomes 0 and goes on to saveSettings with the rest,
    // so judging it is left to the service.
    s.port = int32Value(values, QStringLiteral("port")).value_or(0);
    s.security = text(values, QStringLiteral("security"));
    s.user = text(values, QStringLiteral("user"));
    s.from = text(values, QStringLiteral("from"));
    s.fromName = text(values, QStringLiteral("fromName"));
    // The remembered password belongs to the old server and user. It is dropped before the save
    // and whatever the save returns, so the next sending that needs a sign-in asks again.
    if (env.app)
        env.app->rememberMailPassword(QString());
    // An empty host is a valid choice that turns mailing off, hence the two different
    // confirmations.
    return done(env, MailService(env.db, env.user).saveSettings(s),
                s.host.isEmpty() ? QStringLiteral("Изпращането по пощата е изключено.")
                                 : QStringLiteral("Настройките на пощата са записани."));
}

// ---- a posted document ----

// The refusal of mailing a document whose partner's personal data are erased; empty while they stand.
QString erasedPartnerRefusal(const Env &env, const Document &document)
{
    // A partnerId of 0 means a document without a partner: there is nobody whose data could be
    // erased, so the lookup is skipped and mailing is not refused.
    if (document.partnerId == 0 || erasedRefusal(env.db, PersonTable::Partners, document.partnerId).isEmpty())
        return {};
    return QStringLiteral("Личните данни на контрагента на %1 са заличени: документът не е изпратен.")
        .arg(document.reference());
}

// Opens in steps, from the general obstacle to the particular one: mail not set up, document
// missing or not posted, no right to see it, partner erased. Each of them closes the form with a
// reason instead of showing fields. The argument is the document's id as text.
QVariantMap mailForm(const Env &env, const QString &arg)
{
    const std::optional<Document> document = DocumentRepository(env.db).load(views::integer(arg));
    const MailSettings settings = MailService(env.db, env.user).settings();
    const QString closeTitle = QStringLiteral("Изпращане по пощата");
    if (!settings.configured())
        return closeOnly(closeTitle, NotConfigured);
    // Has to stand before the lines below, which read the document through the optional without
    // testing it again.
    if (!document || !document->posted)
        return closeOnly(closeTitle, OnlyPosted);
    // The right depends on the kind of document, so it can be checked only after loading. The list
    // in mailForms names sales, purchase and operations rights side by side and cannot tell which
    // one this document needs.
    if (!access::can(env.db, env.user, rights::forDocument(docKindKey(document->kind), rights::DocumentOp::View)))
        return closeOnly(closeTitle, QStringLiteral("нямате право да виждате този документ"));
    // Nothing to fill in for a partner already erased; one erased while the form is open is refused at sending.
    if (const QString erased = erasedPartnerRefusal(env, *document); !erased.isEmpty())
        return closeOnly(closeTitle, erased);

    // Without a partner the recipient starts empty and the user types it. The address is only a
    // proposal: mailSubmit sends to what the field holds.
    const QString to = document->partnerId != 0
                           ? PartnerService{env.db, {}}.contact(document->partnerId).email
                           : QString();
    const QString company = CompanyService(env.db).info().name;
    QVariantList fields{
        withHint(field(QStringLiteral("to"), QStringLiteral("До"), to), QStringLiteral("адрес; още един адрес")),
        field(QStringLiteral("subject"), QStringLiteral("Тема"), DocumentActions::mailSubject(*document, company)),
        withHint(field(QStringLiteral("note"), QStringLiteral("Допълнителен текст"), QString()),
                 QStringLiteral("добавя се под стандартния текст на писмото")),
        field(QStringLiteral("pdf"), QStringLiteral("Прикачи PDF"), true, FieldType::Check, {}, true)};
    // The electronic invoice is offered only for documents the service accepts; for the others the
    // field is left out altogether.
    if (const EInvoiceService einvoices(env.db, env.user); einvoices.documentRefusal(*document).isEmpty()) {
        // The invoice is built once here just to see whether it has problems. With problems the
        // box starts unticked but can still be ticked; mailSubmit then builds it again and reports
        // what stands in the way.
        const bool clean = einvoices.build(document->id).problems.isEmpty();
        // Its label does not fit half the dialog's width.
        fields << field(QStringLiteral("ubl"), QStringLiteral("Прикачи електронна фактура (UBL)"), clean,
                        FieldType::Check);
    }
    addPasswordField(env, settings, fields);
    return describe(QStringLiteral("%1 по пощата").arg(document->reference()),
                    QStringLiteral("от %1 през %2. Писмото тръгва веднага.").arg(settings.from, settings.host),
                    QStringLiteral("Изпрати"), fields);
}

// Loads and checks everything again, because the document, the settings or the rights may have
// changed since the form was opened. The message is completed with its attachments before the
// sending, so a failure on the way returns an error and nothing has gone out.
QVariantMap mailSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const std::optional<Document> document = DocumentRepository(env.db).load(views::integer(arg));
    const MailSettings settings = MailService(env.db, env.user).settings();
    if (!settings.configured())
        return refusedMeanwhile(NotConfigured);
    // Guards the uses of document-> that follow; a document unposted while the form was open is
    // refused here too.
    if (!document || !document->posted)
        return refusedMeanwhile(OnlyPosted);
    // The message carries the document: only for a user who may see it.
    const QString denial = views::DocumentPrinting(env.db, env.user).refusal(document->id);
    if (!denial.isEmpty())
        return error(denial);

    QString bad;
    MailMessage message;
    message.to = mailAddresses(text(values, QStringLiteral("to")), &bad);
    // Two different errors: with nothing typed, bad stays empty and the user is asked for an
    // address; with an unreadable one, bad holds the piece to be quoted back.
    if (message.to.isEmpty())
        return error(bad.isEmpty() ? QStringLiteral("Въведете адреса на получателя.")
                                   : QStringLiteral("„%1“ не е адрес на електронна поща.").arg(bad));
    const QString company = CompanyService(env.db).info().name;
    message.subject = text(values, QStringLiteral("subject"));
    // A cleared subject falls back to the one the form proposed, so the message does not leave
    // without one.
    if (message.subject.isEmpty())
        message.subject = DocumentActions::mailSubject(*document, company);
    message.body = DocumentActions::mailBody(env.db, *document, company);
    const QString note = text(values, QStringLiteral("note"));
    // The note goes in just above the closing: "…текст\n\nПоздрави," with the note "Благодаря"
    // becomes "…текст\n\nБлагодаря\n\nПоздрави,". This relies on the body from
    // DocumentActions::mailBody holding exactly that closing after an empty line. If its wording
    // changes, replace finds nothing and the note is left out without an error.
    if (!note.isEmpty())
        message.body.replace(QStringLiteral("\n\nПоздрави,"), QStringLiteral("\n\n%1\n\nПоздрави,").arg(note));

    if (flag(values, QStringLiteral("pdf"))) {
        const views::DocumentPrinting printing(env.db, env.user);
        const QByteArray pdf = printing.pdfBytes(document->id);
        // An empty result means the PDF could not be made. Stopping here keeps a letter that
        // promises an attachment from going out without it.
        if (pdf.isEmpty())
            return error(QStringLiteral("Документът не може да бъде подготвен като PDF."));
        message.attachments << MailAttachment{printing.pdfFileName(document->id), QStringLiteral("application/pdf"), pdf};
    }
    if (flag(values, QStringLiteral("ubl"))) {
        const EInvoiceService einvoice(env.db, env.user);
        QString problems;
        const QByteArray xml = einvoice.xml(document->id, &problems);
        // Empty XML is the sign of failure, and problems then carries the reasons into the
        // message.
        if (xml.isEmpty())
            return error(QStringLiteral("Електронната фактура не може да бъде направена: %1").arg(problems));
        message.attachments << MailAttachment{einvoice.fileName(document->id), QStringLiteral("application/xml"), xml};
    }
    const QString password = passwordFor(env, values);
    // Can happen even when the form showed no password field: the password was remembered at
    // opening and dropped before the submit, for example by saving the mail settings.
    if (!settings.user.isEmpty() && password.isEmpty())
        return error(QStringLiteral("Въведете паролата за пощата."));

    // A partner erased while the form was open, or while the message goes, is not mailed to; asked inside each of
    // the sending's records, as the payslips are.
    const auto erased = [&] { return erasedPartnerRefusal(env, *document); };
    // The reference and id go along so that the sending is recorded against this document. The
    // erased callback captures by reference and is meant for use only during this call.
    const OpResult sent =
        MailService(env.db, env.user).send(message, password, document->reference(), document->id, erased);
    // Comes before the answer so that a wrong password is already forgotten when the user tries
    // again.
    notePassword(env, sent, password);
    return done(env, sent,
                QStringLiteral("%1 е изпратен до %2.").arg(document->reference(), message.to.join(QStringLiteral(", "))));
}

// ---- report mailing schedules ----

QVariantMap repschedForm(const Env &env, const QString &arg)
{
    ReportSchedule s;
    // The argument is either the id of a stored schedule or "new", optionally followed by a colon
    // and a report key. For "new:abc" the colon is at 3 and the key is "abc"; plain "new" leaves
    // the key empty.
    const bool isNew = arg.startsWith(QLatin1String("new"));
    if (isNew) {
        const qsizetype colon = arg.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            s.viewKey = arg.mid(colon + 1);
    } else if (const std::optional<ReportSchedule> stored = ScheduleService(env.db, env.user).load(views::integer(arg))) {
        s = *stored;
    } else {
        return closeOnly(QStringLiteral("График за изпращане"), ScheduleGone);
    }
    // Only the reports the user may see are offered: the schedule is stored as the user's.
    QVariantList choices;
    // The key is also used to find the right needed for exporting the view. A view with no such
    // right is offered to whoever can open the form.
    for (const auto &[key, title] : reports::sendableViews(env.db)) {
        const QString right = views::exportRight(key);
        if (right.isEmpty() || access::can(env.db, env.user, right))
            choices << option(key, title);
    }
    // With no report given, the first one offered is preselected. If none is offered the key stays
    // empty, and first() is not called on an empty list.
    if (s.viewKey.isEmpty() && !choices.isEmpty())
        s.viewKey = choices.first().toMap().value(QStringLiteral("value")).toString();

    QVariantList fields{
        field(QStringLiteral("view"), QStringLiteral("Справка"), s.viewKey, FieldType::Combo, choices),
        withHint(field(QStringLiteral("to"), QStringLiteral("Получатели"), s.recipients),
                 QStringLiteral("адрес; още един адрес")),
        field(QStringLiteral("frequency"), QStringLiteral("Колко често"), s.frequency, FieldType::Combo,
              titledOptions(schedulefreq::all(), schedulefreq::title), true),
        withHint(field(QStringLiteral("day"), QStringLiteral("Ден"), QString::number(s.day), FieldType::Text, {},
                       true),
                 QStringLiteral("от месеца 1–28 или от седмицата 1–7")),
        field(QStringLiteral("period"), QStringLiteral("За периода"), s.period, FieldType::Combo,
              titledOptions(reportperiod::all(), reportperiod::title), true),
        field(QStringLiteral("format"), QStringLiteral("Формат"), s.format, FieldType::Combo,
              titledOptions(reportformat::all(), reportformat::title), true),
        field(QStringLiteral("active"), QStringLiteral("Изпраща се"), s.active, FieldType::Check, {}, true)};
    // Deleting is a tick in the same form, and makes sense only for a schedule that is already
    // stored.
    if (!isNew)
        fields << field(QStringLiteral("remove"), QStringLiteral("Изтрий този график"), false, FieldType::Check, {},
                        true);
    return describe(isNew ? QStringLiteral("Нов график за изпращане") : QStringLiteral("График за „%1“").arg(s.title),
                    QStringLiteral("справката се изпраща по пощата като прикачен файл, когато дойде денят и програмата е "
                                   "отворена с тази фирма. Ако пощата иска парола, тя се пита веднъж след отварянето."),
                    QStringLiteral("Запиши"), fields);
}

QVariantMap repschedSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const ScheduleService schedules(env.db, env.user);
    ReportSchedule s;
    // An existing schedule is loaded first and the form's values are laid over it, so what the
    // form does not show, such as its id, survives the save. A new one starts from the defaults.
    if (!arg.startsWith(QLatin1String("new"))) {
        // Looked at before the rest is read: when removal is ticked, the other values of the form
        // are ignored.
        if (flag(values, QStringLiteral("remove")))
            return done(env, schedules.remove(views::integer(arg)), QStringLiteral("Графикът е изтрит."),
                        QStringLiteral("rep.sch"));
        const std::optional<ReportSchedule> stored = schedules.load(views::integer(arg));
        if (!stored)
            return refusedMeanwhile(ScheduleGone);
        s = *stored;
    }
    s.viewKey = text(values, QStringLiteral("view"));
    // The form sends only the key, so the title is looked up here. If the key is not among the
    // sendable views, the title stays as it was stored.
    for (const auto &[key, title] : reports::sendableViews(env.db)) {
        if (key == s.viewKey)
            s.title = title;
    }
    s.recipients = text(values, QStringLiteral("to"));
    s.frequency = text(values, QStringLiteral("frequency"));
    s.day = int32Value(values, QStringLiteral("day")).value_or(0);
    // A daily schedule has no use for a day, so a typed 15 or an unreadable value, read as 0
    // above, is stored as 1.
    if (s.frequency == schedulefreq::Daily)
        s.day = 1;
    s.period = text(values, QStringLiteral("period"));
    s.format = text(values, QStringLiteral("format"));
    s.active = flag(values, QStringLiteral("active"));
    // The export right is looked up from the key just submitted, so changing the report of a
    // schedule also changes the right passed to the service.
    return done(env, schedules.save(s, views::exportRight(s.viewKey)),
                QStringLiteral("„%1“ ще се изпраща %2.").arg(s.title, ScheduleService::frequencyTitle(s)),
                QStringLiteral("rep.sch"));
}

QVariantMap repsendForm(const Env &env, const QString &arg)
{
    const QString closeTitle = QStringLiteral("Изпращане на справка");
    const std::optional<ReportSchedule> s = ScheduleService(env.db, env.user).load(views::integer(arg));
    if (!s)
        return closeOnly(closeTitle, ScheduleGone);
    const MailSettings settings = MailService(env.db, env.user).settings();
    if (!settings.configured())
        return closeOnly(closeTitle, NotConfigured);
    // May stay empty: with a password remembered or no sign-in needed, the form is a plain
    // confirmation with its text and button.
    QVariantList fields;
    addPasswordField(env, settings, fields);
    // The period is worked out from today's date, so the same schedule shows another range when
    // opened in another month or week, depending on its setting.
    return describe(QStringLiteral("Изпращане на „%1“").arg(s->title),
                    QStringLiteral("за периода %1, като %2, до %3. Писмото тръгва веднага.")
                        .arg(ScheduleService::rangeFor(*s, QDate::currentDate()).label(), s->format.toUpper(),
                             s->recipients),
                    QStringLiteral("Изпрати"), fields);
}

QVariantMap repsendSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const std::optional<ReportSchedule> s = ScheduleService(env.db, env.user).load(views::integer(arg));
    const MailSettings settings = MailService(env.db, env.user).settings();
    if (!s)
        return refusedMeanwhile(ScheduleGone);
    if (!settings.configured())
        return refusedMeanwhile(NotConfigured);
    // The general right to reports is asked first and the right of this report second; the second
    // check runs only if the first has not already refused, so its reason is not overwritten.
    QString denial = mayNotSend(env, {rights::RepView});
    // Who sends it by hand lets the report out: the right to see it too.
    if (const QString right = views::exportRight(s->viewKey); denial.isEmpty() && !right.isEmpty())
        denial = access::denied(env.db, env.user, right);
    if (!denial.isEmpty())
        return error(denial);
    const QString password = passwordFor(env, values);
    if (!settings.user.isEmpty() && password.isEmpty())
        return error(QStringLiteral("Въведете паролата за пощата."));
    // Sends the stored schedule as loaded above. The form contributes nothing but the password.
    const OpResult sent = reports::send(env.db, env.user, *s, password, QDateTime::currentDateTime());
    notePassword(env, sent, password);
    return done(env, sent, QStringLiteral("„%1“ е изпратена до %2.").arg(s->title, s->recipients),
                QStringLiteral("rep.sch"));
}

// ---- payslips ----

Period monthOf(const QString &arg)
{
    // The form and its submit both read the month here, so the payslips sent are of the month
    // shown.
    return views::yearMonth(arg);
}

QVariantMap payslipmailForm(const Env &env, const QString &arg)
{
    const Period month = monthOf(arg);
    const MailSettings settings = MailService(env.db, env.user).settings();
    if (!settings.configured())
        return closeOnly(QStringLiteral("Фишове по имейл"), NotConfigured);
    const PayrollService payroll(env.db, env.user);
    // Holds only employees with something in the address field; one made of spaces counts as
    // empty. Whether the address is well formed is checked at sending.
    QHash<qint64, QString> addresses;
    for (const Employee &e : payroll.employees()) {
        if (!e.email.trimmed().isEmpty())
            addresses.insert(e.id, e.email.trimmed());
    }
    const QList<PayrollRow> rows = payroll.payroll(month.year, month.month).rows;
    // Counts payroll rows, not people: an employee with an address and two rows adds 2 to the
    // announced number.
    const auto letters = std::count_if(rows.cbegin(), rows.cend(),
                                       [&](const PayrollRow &r) { return addresses.contains(r.employee_id); });
    QVariantList fields{
        field(QStringLiteral("subject"), QStringLiteral("Тема"), QStringLiteral("Фиш за заплата за %1").arg(month.label())),
        withHint(field(QStringLiteral("note"), QStringLiteral("Текст на писмото"),
                       QStringLiteral("Здравейте,\nизпращаме Ви фиша за заплатата за месеца.")),
                 QStringLiteral("фишът е прикачен като PDF"))};
    addPasswordField(env, settings, fields);
    return describe(QStringLiteral("Фишове за %1 по имейл").arg(month.label()),
                    QStringLiteral("%1 от %2 през %3: всеки служител с имейл в досието получава само своя фиш. "
                                   "Писмата тръгват веднага.")
                        .arg(countOf(letters, QStringLiteral("писмо"), QStringLiteral("писма")), settings.from,
                             settings.host),
                    QStringLiteral("Изпрати"), fields);
}

// Goes through the payroll row by row, and a row ends as sent, sent earlier, erased or without
// address. An unreadable address, a slip that cannot be made or a failed sending ends the whole
// run with an error that says how many went out before it.
QVariantMap payslipmailSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const Period month = monthOf(arg);
    const MailSettings settings = MailService(env.db, env.user).settings();
    if (!settings.configured())
        return error(QStringLiteral("Изходящата поща не е настроена."));
    const QString denial = mayNotSend(env, {rights::HrView});
    if (!denial.isEmpty())
        return error(denial);
    QString password = passwordFor(env, values);
    if (!settings.user.isEmpty() && password.isEmpty())
        return error(QStringLiteral("Въведете паролата за пощата."));

    const PayrollService payroll(env.db, env.user);
    // Taken before the staff is read: a person erased from here on gets no payslip and no trail line naming her.
    const ErasureWatch watch(env.db, PersonTable::Employees);
    // Indexed by id so that a row finds its employee without a search through the whole staff.
    QHash<qint64, Employee> employees;
    for (const Employee &e : payroll.employees())
        employees.insert(e.id, e);
    const QString label = month.label();
    const MailService mail(env.db, env.user);
    int sent = 0;
    int erased = 0;
    int sentBefore = 0;
    QStringList withoutAddress;
    // Read once: the rows, the PDFs and the filing below all come from this one payroll, even if
    // it is made again during the mailing.
    const Payroll slips = payroll.payroll(month.year, month.month);
    // The slips are recorded under the payroll they were mailed of: a mailing stopped partway goes on where it
    // stopped, and a payroll made again is mailed whole.
    const QString about = slips.document_id > 0 ? QStringLiteral("payroll") : QStringLiteral("mail");
    for (const PayrollRow &row : slips.rows) {
        // Asked anew for each row, since a long mailing leaves time for an erasure between two
        // messages.
        if (!watch.erasedSince(row.employee_id).isEmpty()) {
            ++erased;
            continue;
        }
        // An id missing from the staff gives an empty employee: the name then comes from the
        // payroll row, and with no address the row is listed among those without one.
        const Employee employee = employees.value(row.employee_id);
        const QString name = employee.name.isEmpty() ? row.name : employee.name;
        QString bad;
        const QStringList to = mailAddresses(employee.email, &bad);
        // Tested before the empty list, so a mistyped address is reported and not taken for a
        // missing one. If the third row is the bad one after two sendings, the message names that
        // person and counts 2.
        if (!bad.isEmpty())
            return error(QStringLiteral("Имейлът на %1 не е адрес: %2. Изпратени са %3.")
                             .arg(name, bad, countOf(sent, QStringLiteral("фиш"), QStringLiteral("фиша"))));
        if (to.isEmpty()) {
            withoutAddress << name;
            continue;
        }
        const QString note = QStringLiteral("Фиш за %1 на %2").arg(label, name);
        // Each contract is a row of its own: a person's two slips of the payroll share the note.
        const MailFiling filing{about, slips.document_id, QStringLiteral("Служител ид. № %1").arg(row.employee_id)};
        // Only a payroll with a document can be matched to earlier sendings. With document_id 0
        // the lookup is skipped and a repeated mailing sends the slips again.
        if (slips.document_id > 0 && mail.recordedSent(note, to, 1, filing)) {
            ++sentBefore;
            continue;
        }
        const QString notReady = QStringLiteral("Фишът на %1 не може да бъде подготвен. Изпратени са %2.")
                                     .arg(name, countOf(sent, QStringLiteral("фиш"), QStringLiteral("фиша")));
        int pages = 0;
        const QByteArray slip = views::payslipsPdf(env.db, slips, row.employee_id, &pages);
        // Exactly one page is accepted. No page, several pages or empty data stops the run before
        // this row's message is made.
        if (pages != 1 || slip.isEmpty())
            return error(notReady);
        MailMessage message;
        message.to = to;
        message.subject = text(values, QStringLiteral("subject"));
        if (message.subject.isEmpty())
            message.subject = QStringLiteral("Фиш за заплата за %1").arg(label);
        message.body = rawText(values, QStringLiteral("note"));
        message.attachments << MailAttachment{QStringLiteral("Фиш %1.pdf").arg(label), QStringLiteral("application/pdf"),
                                              slip};
        // The same question as at the top of the loop, handed over so that it can also be asked
        // while the message is being sent.
        const auto gone = [&] { return watch.erasedSince(row.employee_id); };
        const OpResult result = mail.sendAbout(message, password, note, filing, gone);
        notePassword(env, result, password);
        // A failure for somebody erased in the meantime is counted as passed over and the run goes
        // on. Another failure falls through to the next test and ends it.
        if (!result.ok() && !gone().isEmpty()) {
            ++erased;
            continue;
        }
        if (!result.ok()) {
            if (sent > 0 && env.app)
                env.app->documentsModified();
            return error(QStringLiteral("%1 Изпратени са %2.")
                             .arg(result.error, countOf(sent, QStringLiteral("фиш"), QStringLiteral("фиша"))));
        }
        ++sent;
    }
    // This text and the next one start with a space because they are appended to a finished
    // sentence; with a count of 0 they are empty and add nothing.
    const QString passedOver =
        erased == 0 ? QString()
                    : QStringLiteral(" Не е изпратен фиш на служители, чиито лични данни бяха заличени междувременно: %1.")
                          .arg(countOf(erased, QStringLiteral("служител"), QStringLiteral("служители")));
    const QString before = sentBefore == 0
        ? QString()
        : QStringLiteral(" Изпратени по-рано: %1.").arg(countOf(sentBefore, QStringLiteral("фиш"), QStringLiteral("фиша")));
    // The three cases with nothing sent are tested in this order. With 0 sent, 3 sent earlier and
    // 1 erased, this one answers and mentions both; the next would claim that all had been sent.
    if (sent == 0 && erased > 0)
        return error(QStringLiteral("Изпратени са 0 фиша.") + before + passedOver);
    if (sent == 0 && sentBefore > 0)
        return error(QStringLiteral("Всички фишове за %1 вече са изпратени: %2.")
                         .arg(label, countOf(sentBefore, QStringLiteral("фиш"), QStringLiteral("фиша"))));
    // Reached only when no row was sent, sent earlier or erased.
    if (sent == 0)
        return error(QStringLiteral("Никой от служителите във ведомостта няма имейл в досието."));
    QString message = QStringLiteral("Изпратени са %1 за %2.")
                          .arg(countOf(sent, QStringLiteral("фиш"), QStringLiteral("фиша")))
                          .arg(label)
                      + before + passedOver;
    // Nobody without an address is passed over silently.
    if (!withoutAddress.isEmpty())
        message += QStringLiteral(" Без имейл в досието: %1.").arg(withoutAddress.join(QStringLiteral(", ")));
    // The result of each message was dealt with in the loop, so a default OpResult accompanies the
    // summary.
    return done(env, OpResult{}, message);
}

} // namespace

// Ties each form name to the function that describes it, the one that submits it and the rights it
// needs. Only the mail settings name a further right after the list. The submits check rights of
// their own on top, because these entries know nothing of the particular document or report.
DomainForms mailForms()
{
    return {"mail", {{QStringLiteral("mailcfg"), mailcfgForm, mailcfgSubmit, {rights::AdminView, rights::RepView}, rights::AdminSettings},
            {QStringLiteral("mail"), mailForm, mailSubmit, {rights::OpsView, rights::SalesView, rights::BuyView}},
            {QStringLiteral("repsched"), repschedForm, repschedSubmit, {rights::RepView}},
            {QStringLiteral("repsend"), repsendForm, repsendSubmit, {rights::RepView}},
            {QStringLiteral("payslipmail"), payslipmailForm, payslipmailSubmit, {rights::HrView}}}};
}

} // namespace tuvel::forms
