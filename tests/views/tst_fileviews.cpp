/*
 * Checks the tables that the program's file pages build, comparing titles, cell texts, styles,
 * action keys and buttons with literal expectations. Tests typically take a new test company,
 * insert rows straight into its database with SQL, ask for a page by its key and examine the
 * returned table. Because the expectations are exact and often address rows and cells by index, an
 * added column, row or button in a page breaks them. The companies folder set through
 * views::setCompaniesFolder lies outside the test company, so the tests that set it put it back to
 * an empty string.
 */
#include "viewfixture.h"

#include "core/access.h"
#include "services/attachmentstore.h"
#include "services/companyregistry.h"
#include "services/legalparams.h"
#include "views/fileviews.h"

#include <QFile>

using namespace tuvel;
using test::buttons;
using test::rowsOf;
using test::styles;
using test::texts;
using views::Dash;

namespace {

// Writes one audit record with a fixed user and action; auditDetail expects both back in the title
// and subtitle. The default time is what auditSummaries expects to read as 05.03.2026 14:07.
// Details and time are bound as parameters, so JSON with quotes, or text that is no time at all,
// arrives unchanged.
void audit(const test::ViewCompany &c, const QString &details, const QString &ts = QStringLiteral("2026-03-05T14:07:09"))
{
    c.db->exec(QStringLiteral("INSERT INTO audit_log (ts, user_name, action, details) VALUES (?, 'Иван', 'Промяна', ?)"),
               {ts, details});
}

// Gives the id of the record just written as long as ids grow with each insert, so call it
// straight after audit() and before anything else can write to the log.
qint64 lastAuditId(const test::ViewCompany &c)
{
    return c.db->scalar(QStringLiteral("SELECT MAX(id) FROM audit_log")).toLongLong();
}

} // namespace

// Qt Test runs each private slot as a test and pairs it with the slot of the same name ending in
// _data, whose rows it runs one at a time. A test or its data slot is found by its name alone, so
// the two must be renamed together.
class TestFileViews : public QObject {
    Q_OBJECT

private slots:
    void dispatch_data();
    void dispatch();
    void fileBuilderByName();
    void rightGuards_data();
    void rightGuards();
    void auditSummaries_data();
    void auditSummaries();
    void auditDetail();
    void auditLimitAndFilter();
    void users();
    void signIns();
    void roles();
    void policy();
    void companies();
    void companyData();
    void periods();
    void settingsAndExports();
    void backups_data();
    void backups();
    void backupsBeforeTheFirstFile();
    void legalParams();
    void legalPackage();
};

// An empty title stands for a key that has no page. The rows go in pairs of near misses: a name
// cut short, one with other letter case, one letter too many or a further dotted part must each
// find nothing.
void TestFileViews::dispatch_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("title");
    QTest::newRow("users") << "file.users" << "Потребители и права";
    QTest::newRow("user") << "file.user" << "";
    QTest::newRow("capital") << "file.Audit" << "";
    QTest::newRow("audit") << "file.audit" << "Одитна следа";
    // No record 99 is written, so this title is the one the page falls back to when the id finds
    // nothing; auditDetail checks the rest of that page.
    QTest::newRow("audit record") << "file.audit:99" << "Запис в одитната следа";
    QTest::newRow("roles") << "file.roles" << "Роли";
    QTest::newRow("role") << "file.role:auditor" << "Права на роля „Одитор“";
    QTest::newRow("empty part") << "file." << "";
    QTest::newRow("bi") << "file.bi" << "Изгледи за BI инструменти";
    QTest::newRow("migration") << "file.mig" << "Миграция и обмен на данни";
    QTest::newRow("later page") << "file.xyz" << "";
    QTest::newRow("saft") << "file.sf" << "SAF-T за 03.2026";
    QTest::newRow("saft accounts") << "file.sfa" << "Сметки за SAF-T";
    QTest::newRow("security") << "file.sec" << "Сигурност";
    QTest::newRow("persons") << "file.gdpr" << "Лични данни";
    QTest::newRow("register") << "file.gdr" << "Регистър на обработванията";
    QTest::newRow("nom types") << "nom.d" << "Видове документи и номерация";
    // The part after the colon does not take part in choosing the page, so nom.d:7 has the same
    // title as nom.d.
    QTest::newRow("nom parameter") << "nom.d:7" << "Видове документи и номерация";
    QTest::newRow("nom capital") << "nom.D" << "";
    QTest::newRow("nom longer") << "nom.dx" << "";
    QTest::newRow("nom deeper") << "nom.d.x" << "";
    QTest::newRow("nom empty") << "nom." << "";
    // Begins with the name of the page nom.d yet is a page of its own, which a match by prefix
    // would miss.
    QTest::newRow("nom document rules") << "nom.dr" << "Правила по документ";
}

void TestFileViews::dispatch()
{
    QFETCH(QString, key);
    QFETCH(QString, title);
    test::ViewCompany c;
    // The lookup and the built page are checked separately: an unknown key must give no builder,
    // and asking the test company for it must still return a table, one with an empty title.
    QCOMPARE(bool(views::builderFor(key)), !title.isEmpty());
    QCOMPARE(c.view(key).title, title);
}

// The page's name whole and in its case; the parameter is the registry's, never part of the name.
void TestFileViews::fileBuilderByName()
{
    for (const char *name : {"open", "co", "per", "users", "audit", "exp", "set", "chk", "sf", "sec", "gdpr", "gdr",
                             "sfa", "bak", "roles", "signins", "pol", "lp", "lpk", "role"})
        QVERIFY2(views::builderFor(QStringLiteral("file.") + QString::fromLatin1(name)), name);
    // The counterpart of the list above: "user" is "users" cut short, "users.x" is a page name
    // with something after it, and the empty name is a bare "file.".
    for (const char *name : {"user", "Audit", "", "users.x"})
        QVERIFY2(!views::builderFor(QStringLiteral("file.") + QString::fromLatin1(name)), name);
    for (const char *name : {"open", "co", "per", "exp", "set", "bak", "pol", "lp", "lpk"})
        QVERIFY2(views::fileBuilder(QString::fromLatin1(name)), name);
    // fileBuilder knows fewer pages than builderFor: "users" and "sf" are found by the full key
    // above but not here. It also takes the bare name only, so "audit:3" with its parameter is
    // refused.
    for (const char *name : {"Open", "", "audit:3", "users", "sf"})
        QVERIFY2(!views::fileBuilder(QString::fromLatin1(name)), name);
    test::ViewCompany c;
    // The context is filled by position, so a field added to or moved within views::Context has to
    // be matched here and in companies(), which fills one the same way.
    const views::Context ctx{*c.db, {}, {}, QDate(2026, 3, 1), QDate(2026, 3, 15), {}, {}, {}, false};
    // One name is the beginning of the other. Different titles show that each key reaches its own
    // builder.
    QVERIFY(views::builderFor(QStringLiteral("file.roles"))(ctx).title
            != views::builderFor(QStringLiteral("file.role"))(ctx).title);
}

// Each row gives a user exactly the listed rights and says whether the page may be seen. Some rows
// hold a neighbouring right on purpose, such as admin.view for the audit log, to show that one
// right does not stand in for another.
void TestFileViews::rightGuards_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("rights");
    QTest::addColumn<bool>("shown");
    QTest::newRow("users without admin.view") << "file.users" << QStringList{"admin.audit"} << false;
    QTest::newRow("users with admin.view") << "file.users" << QStringList{"admin.view"} << true;
    QTest::newRow("audit needs admin.audit") << "file.audit" << QStringList{"admin.view"} << false;
    // A parameter must not lead round the check: the single record asks for the same right as the
    // list.
    QTest::newRow("audit record too") << "file.audit:1" << QStringList{"admin.view"} << false;
    QTest::newRow("sign-ins") << "file.signins" << QStringList{"admin.audit"} << true;
    QTest::newRow("role rights") << "file.role:auditor" << QStringList{"admin.audit"} << false;
    QTest::newRow("security") << "file.sec" << QStringList{} << false;
    // The list of companies opens even for a user with no rights at all.
    QTest::newRow("company list is open") << "file.open" << QStringList{} << true;
    QTest::newRow("chart") << "nom.ch" << QStringList{"admin.view"} << false;
    QTest::newRow("partners") << "nom.p" << QStringList{"nom.view"} << true;
    QTest::newRow("bi needs admin.view") << "file.bi" << QStringList{"rep.view"} << false;
    QTest::newRow("migration with admin.view") << "file.mig" << QStringList{"admin.view"} << true;
}

void TestFileViews::rightGuards()
{
    QFETCH(QString, key);
    QFETCH(QStringList, rights);
    QFETCH(bool, shown);
    test::ViewCompany c;
    // Gives the audit pages something to show, so that empty rows in the refused case come from
    // the guard and not from an empty log.
    audit(c, QStringLiteral("{\"note\":\"x\"}"));
    c.user = c.userWith(rights);
    const views::Table t = c.guarded(key);
    // The guard answers with a table of its own, known by its title. The comparison works both
    // ways: a refused page must carry that title and an allowed one must not.
    QCOMPARE(t.title != QStringLiteral("Няма достъп"), shown);
    if (!shown) {
        QVERIFY(t.rows.isEmpty());
        QVERIFY(t.buttons.isEmpty());
        QVERIFY(t.emptyText.startsWith(QStringLiteral("Нямате право да преглеждате този раздел")));
    }
}

// Each row pairs the stored JSON with the one line the list makes of it. The line shows a single
// change and counts the others in brackets at the end.
void TestFileViews::auditSummaries_data()
{
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("summary");
    QTest::newRow("no details") << "" << "";
    QTest::newRow("note only") << R"({"note":"Ръчен архив"})" << "Ръчен архив";
    // The partner is called by the new name, Б, and the line tells of the town. The other two
    // changed fields, name and eik, make the (+2).
    QTest::newRow("update of three fields")
        << R"({"changes":[{"table":"partners","key":"7","op":"update","fields":{"name":["А","Б"],"city":["Русе","Варна"],"eik":[null,"1"]}}]})"
        << "Контрагент Б: Населено място Русе → Варна (+2)";
    QTest::newRow("insert") << R"({"changes":[{"table":"accounts","key":"411","op":"insert","fields":{"code":[null,"411"],"name":[null,"К"]}}]})"
                            << "Сметка 411: нов запис";
    // Here the count is of records: the role is the one described and the row in role_rights is
    // the (+1).
    QTest::newRow("two inserts")
        << R"({"changes":[{"table":"roles","key":"r","op":"insert","fields":{"code":[null,"r"]}},{"table":"role_rights","key":"r|x","op":"insert","fields":{}}]})"
        << "Роля r: нов запис (+1)";
    // The "more" number counts changes that were left out of the stored list. One field is shown
    // and none is left over here, so 0 + 3 gives (+3).
    QTest::newRow("update with more")
        << R"({"changes":[{"table":"settings","key":"four_eyes","op":"update","fields":{"value":["0","1"]}}],"more":3})"
        << "Настройка Разделение на въвеждащ и одобряващ при осчетоводяване: Стойност не → да (+3)";
    QTest::newRow("masked") << R"({"changes":[{"table":"users","key":"2","op":"update","fields":{"password_hash":["***","***"]}}]})"
                            << "Потребител 2: Парола (скрито) → (скрито)";
    // A column ending in _cents is shown as an amount: 123456.7 loses its fraction and becomes 1
    // 234,56, where rounding would have given 1 234,57. The thousands separator is a no-break
    // space, null reads as empty, and a table without a title of its own appears under its raw
    // name.
    QTest::newRow("cents and null")
        << R"({"changes":[{"table":"loans","key":"1","op":"update","fields":{"amount_cents":[123456.7,null]}}]})"
        << "loans 1: amount, EUR 1\u00a0234,56 → (празно)";
    // A deleted record has no new values, so its name is taken from the old side of the pair.
    QTest::newRow("deletion") << R"({"changes":[{"table":"partners","key":"9","op":"delete","fields":{"name":["Х",null]}}]})"
                              << "Контрагент Х: изтрит";
    // Unreadable details give an empty summary but still count as details, so the test below
    // expects this row to lead to its record.
    QTest::newRow("not json") << "{broken" << "";
}

void TestFileViews::auditSummaries()
{
    QFETCH(QString, details);
    test::ViewCompany c;
    audit(c, details);
    const views::Table t = c.view(QStringLiteral("file.audit"));
    // Exactly one row also means that a new test company starts with nothing in its audit log.
    QCOMPARE(t.rows.size(), 1);
    const views::Row &r = t.rows.first();
    QCOMPARE(r.cells.at(0).text, QStringLiteral("05.03.2026 14:07"));
    QTEST(r.cells.at(3).text, "summary");
    // A record without details has nowhere to lead: it has no action and one cell more than a row
    // that has one. The users page follows the same pattern.
    if (details.isEmpty()) {
        QCOMPARE(r.cells.size(), 5);
        QVERIFY(r.actionKey.isEmpty());
    } else {
        QCOMPARE(r.cells.size(), 4);
        QCOMPARE(r.actionKey, QStringLiteral("go:file.audit:%1").arg(lastAuditId(c)));
    }
}

void TestFileViews::auditDetail()
{
    test::ViewCompany c;
    // The two raw strings join into one JSON text with two changed records and a "more" of 2. The
    // time is deliberately unreadable, and the title must then show it as stored.
    audit(c, R"({"changes":[{"table":"partners","key":"7","op":"update","fields":{"name":["А","Б"],"city":["Русе",null]}},)"
             R"({"table":"users","key":"3","op":"insert","fields":{"login":[null,"ana"]}}],"more":2})",
          QStringLiteral("not a time"));
    const qint64 id = lastAuditId(c);
    const views::Table t = c.view(QStringLiteral("file.audit:%1").arg(id));
    QCOMPARE(t.title, QStringLiteral("not a time · Иван"));
    QCOMPARE(t.subtitle, QStringLiteral("Промяна"));
    // The town emptied, the login of a user made: only the row made has no side before it. A partner no longer
    // there by the name the change left it.
    QCOMPARE(rowsOf(t), (QList<QStringList>{{"Контрагент", "Б", "Населено място", "Русе", "(празно)"},
                                            {"", "", "Наименование", "А", "Б"},
                                            {"Потребител · нов", "3", "Име за вход", Dash, "ana"},
                                            {"и още 2 променени записа", "", "", "", ""}}));

    // An id that matches no record and a parameter that is not a number must end in the same page,
    // with no columns and only the way back to the list.
    for (const QString &param : {QStringLiteral("12345"), QStringLiteral("abc")}) {
        const views::Table missing = c.view(QStringLiteral("file.audit:") + param);
        QCOMPARE(missing.title, QStringLiteral("Запис в одитната следа"));
        QVERIFY(missing.columns.isEmpty());
        QCOMPARE(buttons(missing), QStringList{"Одитна следа=go:file.audit"});
    }
    // A record with a note but no changes is found, so it keeps its five columns and explains the
    // lack of rows, unlike the missing record above.
    audit(c, QStringLiteral("{\"note\":\"само бележка\"}"));
    const views::Table noted = c.view(QStringLiteral("file.audit:%1").arg(lastAuditId(c)));
    QCOMPARE(noted.columns.size(), 5);
    QVERIFY(noted.rows.isEmpty());
    QCOMPARE(noted.emptyText, QStringLiteral("Записът няма отбелязани промени на данни."));
}

void TestFileViews::auditLimitAndFilter()
{
    test::ViewCompany c;
    const qint64 before = c.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toLongLong();
    // The recursive query counts from 1 up to the bound number and inserts one record for each.
    // With nothing logged before, that makes 501 records, and the audit() call below brings the
    // total to 502, two over the 500 that are shown.
    c.db->exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                              "INSERT INTO audit_log (user_name, action) SELECT 'Иван', 'Запис ' || i FROM n"),
               {501 - before});
    audit(c, QStringLiteral("{\"note\":\"Петрова\"}"));
    const views::Table all = c.view(QStringLiteral("file.audit"));
    QVERIFY(all.subtitle.endsWith(QStringLiteral(" · 502 записа, последните 500")));
    QCOMPARE(all.rows.size(), 500);
    // The word stands only in the note of the last record. The spaces around it and the small
    // first letter check that the filter trims its text and ignores case for Cyrillic, which
    // SQLite's own LIKE does only for ASCII letters.
    c.filter = QStringLiteral("  петрова ");
    const views::Table found = c.view(QStringLiteral("file.audit"));
    // The subtitle keeps counting the whole log while the filter narrows only the rows.
    QCOMPARE(found.subtitle, all.subtitle);
    QCOMPARE(found.rows.size(), 1);
}

void TestFileViews::users()
{
    test::ViewCompany c;
    // Locks are judged against the real clock, so both times are taken relative to now: one an
    // hour ahead and still in force, one an hour behind and run out.
    const QString later = QDateTime::currentDateTime().addSecs(3600).toString(Qt::ISODate);
    const QString past = QDateTime::currentDateTime().addSecs(-3600).toString(Qt::ISODate);
    // The four users cover the states of the sign-in column. The hash is not a real one; the page
    // only needs to find that a password is set. The two placeholders take the run-out lock for
    // the second user and the running one for the third.
    c.db->exec(QStringLiteral("INSERT INTO users (login, full_name, role, active, password_hash, totp_enabled, locked_until, last_login) VALUES "
                              "('a', 'Анна', 'chief_accountant', 1, 'h', 1, NULL, '2026-03-05T09:30:00'), "
                              "('b', 'Борис', 'gone', 1, NULL, 0, ?, NULL), "
                              "('v', 'Васил', 'auditor', 0, 'h', 0, ?, NULL), "
                              "('g', 'Галя', 'auditor', 0, 'h', 0, NULL, NULL)"),
               {past, later});
    const views::Table t = c.view(QStringLiteral("file.users"));
    QCOMPARE(t.subtitle, QStringLiteral("вход с парола"));
    QCOMPARE(buttons(t).last(), QStringLiteral("Изход=session:signOut"));
    QCOMPARE(rowsOf(t).size(), 4);
    // Анна: password and code; Борис: an unknown role and a lock that ran out.
    QCOMPARE(texts(t.rows[0]), (QStringList{"Анна", "a", "Главен счетоводител", "парола и код ✓", "05.03.2026 09:30"}));
    QCOMPARE(t.rows[0].action, QStringLiteral("Код ✓"));
    QCOMPARE(t.rows[0].rowKey, QStringLiteral("user:%1").arg(c.db->scalar("SELECT id FROM users WHERE login = 'a'").toLongLong()));
    // A role code that no role has is shown as it is, and a lock that has run out leaves no trace
    // in the sign-in cell.
    QCOMPARE(texts(t.rows[1]).mid(2, 2), (QStringList{"gone", "без парола"}));
    QCOMPARE(t.rows[1].action, QStringLiteral("Код"));
    // Васил: inactive and locked; Галя: inactive.
    const qint64 vasil = c.db->scalar("SELECT id FROM users WHERE login = 'v'").toLongLong();
    QCOMPARE(t.rows[2].cells[0].text, QStringLiteral("Васил (неактивен)"));
    QCOMPARE(t.rows[2].cells[0].style, QStringLiteral("bold muted"));
    // In an ISO time such as 2026-03-05T15:07:09, the five characters from position 11 are the
    // hour and minute, 15:07.
    QCOMPARE(t.rows[2].cells[3].text, QStringLiteral("заключен до ") + later.mid(11, 5));
    QCOMPARE(t.rows[2].cells[3].style, QStringLiteral("danger"));
    // A lock in force takes over the action of the row, which becomes unlocking, even though this
    // user is also inactive.
    QCOMPARE(t.rows[2].actionKey, QStringLiteral("user:unlock:%1").arg(vasil));
    QCOMPARE(t.rows[3].cells.size(), 6);
    QVERIFY(t.rows[3].action.isEmpty());

    // In this company no user has a password, so nobody signs in: the subtitle says so and the
    // sign-out button, last in the list above, is absent.
    test::ViewCompany plain;
    plain.db->exec(QStringLiteral("INSERT INTO users (login, full_name) VALUES ('x', 'Хриси')"));
    const views::Table open = plain.view(QStringLiteral("file.users"));
    QCOMPARE(open.subtitle, QStringLiteral("без пароли"));
    QCOMPARE(buttons(open), (QStringList{"Роли=go:file.roles", "Политика за вход=form:security:edit",
                                         "Нов потребител=form:user:new!"}));
}

void TestFileViews::signIns()
{
    test::ViewCompany c;
    // Two failures are dated relative to today, one outside the 30 days and one inside, so the
    // subtitle counts 1 on whatever day the test runs. The third row has a fixed date but is
    // inserted last and expected first, which holds on later days only if the list follows the
    // order of insertion and not the time.
    c.db->exec(QStringLiteral(
        "INSERT INTO signin_log (ts, login, ok, reason) VALUES "
        "(strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime', '-40 days'), 'ana', 0, 'грешна парола'), "
        "(strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime', '-1 days'), 'ana', 0, 'грешна парола'), "
        "('2026-03-05T08:00:00', 'boris', 1, 'ana')"));
    const views::Table t = c.view(QStringLiteral("file.signins"));
    QCOMPARE(t.subtitle, QStringLiteral("всички опити за вход · 1 неуспешен за последните 30 дни"));
    QCOMPARE(t.rows.size(), 3);
    QCOMPARE(texts(t.rows[0]), (QStringList{"05.03.2026 08:00", "boris", "успешен", "ana"}));
    QCOMPARE(t.rows[1].cells[2].style, QStringLiteral("danger"));
    c.filter = QStringLiteral("ANA");
    QCOMPARE(c.view(QStringLiteral("file.signins")).rows.size(), 2); // the reason "ana" does not match
}

void TestFileViews::roles()
{
    test::ViewCompany c;
    // The total comes from the catalogue itself, so adding a right does not break this test. The
    // built-in chief accountant role must hold all of them.
    const QString size = QString::number(access::catalogue().size());
    const views::Table list = c.view(QStringLiteral("file.roles"));
    QCOMPARE(texts(list.rows[0]).mid(2), (QStringList{"вградена", "0", size + " от " + size}));
    // The counts stand right, under their right-aligned titles.
    for (const qsizetype i : {3, 4}) {
        QVERIFY(list.columns[i].right);
        QVERIFY(list.rows[0].cells[i].style.contains(QStringLiteral("right")));
    }
    QCOMPARE(list.rows[0].actionKey, QStringLiteral("go:file.role:chief_accountant"));

    const views::Table chief = c.view(QStringLiteral("file.role:chief_accountant"));
    QCOMPARE(chief.rows.size(), access::catalogue().size());
    // Four cells and no way to change them: the rights of a built-in role are fixed, and it can
    // only be copied into a new one.
    for (const views::Row &r : chief.rows) {
        QCOMPARE(r.cells.size(), 4);
        QCOMPARE(r.cells[2].text, QStringLiteral("Разрешено"));
    }
    QCOMPARE(buttons(chief), (QStringList{"Всички роли=go:file.roles", "Копирай като нова=form:role:new:chief_accountant"}));
    // Role codes are matched with their letter case, so this one is unknown.
    QCOMPARE(c.view(QStringLiteral("file.role:Chief_accountant")).emptyText, QStringLiteral("Няма такава роля."));

    c.db->exec(QStringLiteral("INSERT INTO roles (code, name, note, builtin) VALUES ('own', 'Склад', '', 0)"));
    // Only the second right of the catalogue is granted, so the first two rows show one refused
    // and one allowed right. The check on the blank module cell also needs both rights to belong
    // to the same module.
    c.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('own', ?)"),
               {access::catalogue().at(1).key});
    const views::Table own = c.view(QStringLiteral("file.role:own"));
    QCOMPARE(own.subtitle, QStringLiteral("собствена роля"));
    QCOMPARE(buttons(own).size(), 4);
    const access::Right first = access::catalogue().at(0);
    QCOMPARE(texts(own.rows[0]), (QStringList{first.moduleTitle, first.title, "Забранено"}));
    // The last part of the key is the state to be set, not the present one: 1 grants the refused
    // right here, and 0 takes away the granted one below.
    QCOMPARE(own.rows[0].actionKey, QStringLiteral("right:own:%1:1").arg(first.key));
    QCOMPARE(own.rows[1].cells[0].text, QString()); // the module is named once
    QCOMPARE(own.rows[1].action, QStringLiteral("Забрани"));
    QCOMPARE(own.rows[1].actionKey, QStringLiteral("right:own:%1:0").arg(access::catalogue().at(1).key));
}

void TestFileViews::policy()
{
    test::ViewCompany c;
    // Clears the keys the page reads, so that the first comparison sees the defaults and not
    // values already stored in the company.
    c.db->exec(QStringLiteral("DELETE FROM settings WHERE key LIKE 'policy.%' OR key IN ('storno_reverse', 'four_eyes')"));
    // Builds the page anew on each call and keeps the second cell of every row, so the same helper
    // serves before and after the settings change.
    const auto choices = [&] {
        QStringList list;
        for (const QStringList &r : rowsOf(c.view(QStringLiteral("file.pol"))))
            list.append(r.at(1));
        return list;
    };
    // The order is that of the page and the indexes further down rely on it. The empty sixth entry
    // is the depreciation rates, which have no default.
    QCOMPARE(choices(), (QStringList{"Национални счетоводни стандарти", "EUR", "календарна година; приключване по месеци",
                                     "няма: всеки актив се завежда", "линеен, от месеца след въвеждането в експлоатация", "",
                                     "Средно претеглена стойност", "червено сторно (отрицателни суми)",
                                     "въвеждащият може и да осчетоводява"}));
    // The upsert replaces a key that already has a value, where a plain insert would fail. The
    // rates go in as IV and then II and must come out in order of category, with a decimal comma:
    // 2.5 reads 2,5.
    c.db->exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('policy.asset_threshold', '500'), "
                              "('policy.depr_rate.IV', '2.5'), ('policy.depr_rate.II', '15'), ('storno_reverse', '1'), "
                              "('four_eyes', '1') ON CONFLICT (key) DO UPDATE SET value = excluded.value"));
    const QStringList set = choices();
    QCOMPARE(set.at(3), QStringLiteral("500,00 EUR"));
    QCOMPARE(set.at(5), QStringLiteral("II: 15 % · IV: 2,5 %"));
    QCOMPARE(set.at(7), QStringLiteral("с обратна статия"));
    QCOMPARE(set.at(8), QStringLiteral("документ се осчетоводява от друг потребител"));
}

// The folder holds three files: the company that is open, another sound one and one that is not a
// database. The broken file must appear as a row of its own and not stop the list.
void TestFileViews::companies()
{
    QTemporaryDir folder;
    views::setCompaniesFolder(folder.path());
    {
        // The inner block ends the life of this handle, so the page has to open b.orx by itself.
        // The handle on a.orx stays, because that is the company the context calls open.
        auto other = Database::open(folder.filePath(QStringLiteral("b.orx")));
        other->exec(QStringLiteral("INSERT INTO company (id, name, eik) VALUES (1, 'Бета ООД', '200000001')"));
    }
    auto open = Database::open(folder.filePath(QStringLiteral("a.orx")));
    open->exec(QStringLiteral("INSERT INTO company (id, name, eik) VALUES (1, 'Алфа ООД', '100000001')"));
    QFile junk(folder.filePath(QStringLiteral("c.orx")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a database");
    junk.close();

    // Built by hand because the open company has to be a file inside the listed folder.
    const views::Context ctx{*open, {}, {}, QDate(2026, 3, 1), QDate(2026, 3, 15), {}, {}, {}, false};
    const views::Table t = views::builderFor(QStringLiteral("file.open"))(ctx);
    // Put back before the first check, since a failed QCOMPARE returns from the test at once and
    // would leave the folder set for the tests that follow.
    views::setCompaniesFolder(QString());
    QCOMPARE(t.subtitle, QStringLiteral("3 фирми · ") + QDir::toNativeSeparators(folder.path()));
    QCOMPARE(t.rows.size(), 3);
    // Rows are looked up by name, so the test does not depend on their order. The broken file has
    // no company name to read and is found by its file name without the extension, "c".
    QHash<QString, views::Row> byName;
    for (const views::Row &r : t.rows)
        byName.insert(r.cells[0].text, r);
    QCOMPARE(texts(byName.value("Алфа ООД")).mid(4), (QStringList{"0", "Отворена"}));
    QCOMPARE(byName.value("Бета ООД").actionKey, QStringLiteral("company:open:") + folder.filePath(QStringLiteral("b.orx")));
    const views::Row broken = byName.value("c");
    QCOMPARE(broken.cells.last().text, QStringLiteral("Грешка"));
    QCOMPARE(broken.cells[1].style, QStringLiteral("danger"));
    QCOMPARE(broken.cells[4].text, QString());
    QVERIFY(broken.actionKey.isEmpty());

    // With an empty folder the open company is not listed either, although the context is the
    // same: the list comes from the folder alone.
    QTemporaryDir empty;
    views::setCompaniesFolder(empty.path());
    const views::Table none = views::builderFor(QStringLiteral("file.open"))(ctx);
    views::setCompaniesFolder(QString());
    QVERIFY(none.subtitle.startsWith(QStringLiteral("0 фирми · ")));
    QCOMPARE(buttons(none), QStringList{"Нова фирма=form:company:new!"});
}

void TestFileViews::companyData()
{
    test::ViewCompany c;
    c.db->exec(QStringLiteral("INSERT INTO company (id, name, eik, representative, iban) VALUES "
                              "(1, 'Алфа ООД', '100000001', 'Иван Петров', 'BG80BNBG96611020345678')"));
    // Builds the page on every call, so a change made by the UPDATE below is seen. The number is
    // the place of the row on the page.
    const auto value = [&](int row) { return c.view(QStringLiteral("file.co")).rows.at(row).cells.at(1).text; };
    QCOMPARE(value(2), QStringLiteral("не е регистрирана по ЗДДС"));
    QCOMPARE(value(5), QStringLiteral("Национални счетоводни стандарти"));
    c.db->exec(QStringLiteral("UPDATE company SET accounting_basis = 'МСС'"));
    QCOMPARE(value(5), QStringLiteral("Международни счетоводни стандарти"));
    QCOMPARE(value(6), QStringLiteral("Иван Петров · за VIES декларация липсват ЕГН и адрес"));
    QCOMPARE(value(7), QStringLiteral("няма"));
    QCOMPARE(value(10), Dash);
    // The stored IBAN has no spaces; the page groups its 22 characters in fours, which leaves two
    // at the end.
    QCOMPARE(value(11), QStringLiteral("IBAN BG80 BNBG 9661 1020 3456 78"));
    QCOMPARE(buttons(c.view(QStringLiteral("file.co"))).at(1), QStringLiteral("Лого=ui:logo"));
}

void TestFileViews::periods()
{
    test::ViewCompany c;
    c.db->exec(QStringLiteral("INSERT INTO doc_types (code, name, kind, journal, numbering) VALUES ('ТС', 'Тест', 'order', 'Общ', 'auto')"));
    c.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) VALUES ('ТС', 'order', '2026-01-20'), "
                              "('ТС', 'order', '2026-01-31'), ('ТС', 'order', '2026-05-04')"));
    // Removes the months the company already has, so the rows on the page are exactly the ones
    // inserted next and can be addressed by index.
    c.db->exec(QStringLiteral("DELETE FROM periods"));
    c.db->exec(QStringLiteral("INSERT INTO periods (year, month, status, closed_by, closed_at) VALUES "
                              "(2025, 12, 'closed', 'Анна', '2026-01-10T10:00:00'), (2026, 1, 'closed', 'Анна', '2026-02-03T09:15:00'), "
                              "(2026, 2, 'open', NULL, NULL), (2026, 3, 'open', NULL, NULL), (2026, 4, 'open', NULL, NULL), "
                              "(2026, 5, 'open', NULL, NULL)"));
    // Years run from the newest and months from January: row 0 is the heading of 2026, rows 1 to 5
    // are January to May, row 6 is the heading of 2025 and row 7 is December.
    const views::Table t = c.view(QStringLiteral("file.per"));
    QCOMPARE(rowsOf(t, QStringLiteral("section")), (QList<QStringList>{{"2026 г.", "финансова година", "", "", ""},
                                                                        {"2025 г.", "финансова година", "", "", ""}}));
    QCOMPARE(texts(t.rows[1]), (QStringList{"01.2026", "Приключен", "2", "Анна", "03.02.2026 09:15"}));
    // Only the latest closed month can be reopened: January has the action, while December, closed
    // before it, has none.
    QCOMPARE(t.rows[1].actionKey, QStringLiteral("reopen:2026-1"));
    QCOMPARE(t.rows[1].confirm.title, QStringLiteral("Отключване на период 01.2026"));
    QCOMPARE(styles(t.rows[2]).at(1), QStringLiteral("warn"));
    QCOMPARE(t.rows[2].cells[2].text, Dash);
    QVERIFY(t.rows[2].actionKey.isEmpty());
    QCOMPARE(t.rows[3].actionKey, QStringLiteral("go:fs.c"));
    // April is later than the working month and holds no documents, so it counts as still to come.
    QCOMPARE(t.rows[4].cells[1].text, QStringLiteral("Бъдещ"));
    // A later month that holds documents is open, not still to come.
    QCOMPARE(texts(t.rows[5]).mid(0, 3), (QStringList{"05.2026", "Отворен", "1"}));
    QCOMPARE(styles(t.rows[5]).at(1), QStringLiteral("warn"));
    QCOMPARE(texts(t.rows[7]).at(0), QStringLiteral("12.2025"));
    QVERIFY(t.rows[7].actionKey.isEmpty()); // an older closed month
}

void TestFileViews::settingsAndExports()
{
    test::ViewCompany c;
    c.db->exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('four_eyes', '1') "
                              "ON CONFLICT (key) DO UPDATE SET value = excluded.value"));
    const views::Table t = c.view(QStringLiteral("file.set"));
    QCOMPARE(t.rows.size(), 6);
    bool seen = false;
    for (const views::Row &r : t.rows) {
        // The action key ends with the value to be written, so a setting that is on carries :0.
        // The text and the button are then checked against that, which ties the three together.
        const bool on = r.actionKey.endsWith(QLatin1String(":0"));
        seen = seen || r.actionKey == QLatin1String("setting:four_eyes:0");
        QCOMPARE(r.cells[1].text, on ? QStringLiteral("Включено") : QStringLiteral("Изключено"));
        QCOMPARE(r.action, on ? QStringLiteral("Изключи") : QStringLiteral("Включи"));
    }
    // Proves that the loop met the setting switched on above; without it the test would also pass
    // if that row were missing or still off.
    QVERIFY(seen);
    const views::Table exports = c.view(QStringLiteral("file.exp"));
    QCOMPARE(exports.rows.size(), 10);
    // Every line is a page or a command of the program, with its button; each page is one the program builds.
    QStringList keys;
    for (const views::Row &r : exports.rows) {
        QCOMPARE(r.cells[3].text, QStringLiteral("Готово"));
        QCOMPARE(r.cells[3].style, QStringLiteral("ok"));
        keys << r.actionKey;
        // Dropping the three characters of "go:" leaves the page key, which must have a builder.
        if (r.actionKey.startsWith(QLatin1String("go:")))
            QVERIFY2(views::builderFor(r.actionKey.mid(3)), qPrintable(r.actionKey));
    }
    QCOMPARE(keys, (QStringList{QStringLiteral("ui:napFiles"), QStringLiteral("go:vat.v"), QStringLiteral("ui:sepa"),
                                QStringLiteral("go:rep.tb"), QStringLiteral("ui:backup"), QStringLiteral("go:file.bak"),
                                QStringLiteral("go:hr.d"), QStringLiteral("go:file.sf"), QStringLiteral("go:file.mig"),
                                QStringLiteral("go:file.bi")}));
}

// Zero switches a kind of automatic backup off. The text names only the kinds that are on, and
// with both off it says so instead of leaving the place empty.
void TestFileViews::backups_data()
{
    QTest::addColumn<QString>("onClose");
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("schedule");
    QTest::newRow("both") << "1" << "4" << "автоматично при затваряне и на всеки 4 часа работа";
    QTest::newRow("none") << "0" << "0" << "автоматичният архив е изключен";
    QTest::newRow("timed only") << "0" << "6" << "автоматично на всеки 6 часа работа";
}

void TestFileViews::backups()
{
    QFETCH(QString, onClose);
    QFETCH(QString, hours);
    test::ViewCompany c;
    views::setCompaniesFolder(c.dir.path());
    c.db->exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('backup_on_close', ?), ('backup_interval_hours', ?) "
                              "ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
               {onClose, hours});
    const views::Table empty = c.view(QStringLiteral("file.bak"));
    QFETCH(QString, schedule);
    QCOMPARE(empty.subtitle, schedule + QStringLiteral(" · всеки архив се проверява · ")
                                 + QDir::toNativeSeparators(CompanyRegistry(c.dir.path()).backupsFolder()));
    QVERIFY(empty.rows.isEmpty());
    QCOMPARE(empty.emptyText, QStringLiteral("Още няма архиви на тази фирма."));

    // The folder is created only now, so the page above was built without the test having made one
    // and had to show its empty text.
    QDir().mkpath(CompanyRegistry(c.dir.path()).backupsFolder());
    QVERIFY(CompanyRegistry::backup(*c.db, CompanyRegistry(c.dir.path()).backupsFolder() + QStringLiteral("/company-20260305-140700.orx")).ok());
    const views::Table one = c.view(QStringLiteral("file.bak"));
    QCOMPARE(one.rows.size(), 1);
    // The first 16 characters of the action key are its command; the path of the backup file
    // follows, and the size is read from that very file.
    const qint64 size = QFileInfo(one.rows[0].actionKey.mid(16)).size();
    // Adding 1023 before dividing rounds up to a whole KB: 1024 bytes give 1 and 1025 give 2.
    QCOMPARE(one.rows[0].cells[3].text, QStringLiteral("%1 KB").arg((size + 1023) / 1024));
    QCOMPARE(one.rows[0].action, QStringLiteral("Възстанови"));

    // The right to see the page is not enough to restore: the backup stays listed but loses its
    // action.
    c.user = c.userWith({QStringLiteral("admin.view")});
    QVERIFY(c.view(QStringLiteral("file.bak")).rows[0].action.isEmpty());
    views::setCompaniesFolder(QString());
}

// A backup without the copy of the attached files lacks them only when it was made once a file was attached.
void TestFileViews::backupsBeforeTheFirstFile()
{
    test::ViewCompany c;
    views::setCompaniesFolder(c.dir.path());
    const QString folder = CompanyRegistry(c.dir.path()).backupsFolder();
    QDir().mkpath(folder);
    QVERIFY(CompanyRegistry::backup(*c.db, folder + QStringLiteral("/company-20260305-140700.orx")).ok());
    QVERIFY(CompanyRegistry::backup(*c.db, folder + QStringLiteral("/company-20260310-090000.orx")).ok());
    // Puts the day, the text and the style of the attachments cell into one string per backup.
    // Sorting makes the comparison independent of the order on the page.
    const auto filesColumn = [&c] {
        QStringList shown;
        for (const views::Row &r : c.view(QStringLiteral("file.bak")).rows)
            shown << r.cells[0].text.left(10) + QLatin1Char(' ') + r.cells[4].text + QLatin1Char('/') + r.cells[4].style;
        shown.sort();
        return shown;
    };
    QCOMPARE(filesColumn(), (QStringList{"05.03.2026 няма/muted", "10.03.2026 няма/muted"}));

    // The first file attached on 08.03.2026 at 10:00: the backup of 10.03 was made without it.
    const QByteArray bytes("фактура");
    // The same key goes to the store and to the attachments row, which ties the stored bytes to
    // their record.
    const QString key = AttachmentStore::sha256(bytes);
    QVERIFY(AttachmentStore(*c.db).put(key, bytes, QString()));
    // The time is fixed between the stamps in the two backup names. Both backups were really made
    // a moment ago, so the change in the later one alone shows that the stamp in the name decides.
    c.db->exec(QStringLiteral("INSERT INTO attachments (sha256, file_name, size, added_at) VALUES (?, 'ф.txt', ?, "
                              "'2026-03-08T10:00:00')"),
               {key, bytes.size()});
    QCOMPARE(filesColumn(), (QStringList{"05.03.2026 няма/muted", "10.03.2026 не са копирани/warn"}));
    views::setCompaniesFolder(QString());
}

void TestFileViews::legalParams()
{
    test::ViewCompany c;
    // The third value below starts on this very day, which checks that a value is in force from
    // its first day on.
    c.today = QDate(2026, 3, 15);
    c.db->exec(QStringLiteral("INSERT INTO legal_params (key, valid_from, value, source) VALUES "
                              "('x.limit', '2024-01-01', '10', 'потребител'), ('x.limit', '2025-01-01', '20', 'потребител'), "
                              "('x.limit', '2026-03-15', '25', 'вграден'), ('x.limit', '2027-01-01', '30', 'потребител')"));
    const views::Table list = c.view(QStringLiteral("file.lp"));
    QList<QStringList> own;
    for (const views::Row &r : list.rows) {
        if (r.actionKey == QLatin1String("go:file.lp:x.limit"))
            own.append(texts(r).mid(0, 3));
    }
    // Of the four values the list keeps the one still to come and the one in force. Those from
    // 2024 and 2025 have been replaced and appear only in the history.
    QCOMPARE(own, (QList<QStringList>{{"x.limit", "30", "01.01.2027 · предстои"}, {"x.limit", "25", "15.03.2026"}}));
    QCOMPARE(list.rows.last().cells[0].text, QStringLiteral("x.limit")); // undefined keys come last
    // The two rows of x.limit close the list, so the third from the end is the heading of their
    // group.
    QCOMPARE(texts(list.rows.at(list.rows.size() - 3)), QStringList{"Други"});

    const views::Table history = c.view(QStringLiteral("file.lp:x.limit"));
    QCOMPARE(history.title, QStringLiteral("x.limit"));
    QCOMPARE(history.subtitle, QStringLiteral("история на стойностите"));
    QCOMPARE(history.rows.size(), 4);
    // The history runs from the newest to the oldest, and a value is addressed by its key and
    // first day together, since the key alone fits four rows.
    QCOMPARE(history.rows[0].actionKey, QStringLiteral("delete:legal:x.limit@2027-01-01"));
    QVERIFY(history.rows[1].actionKey.isEmpty()); // built in
    QCOMPARE(history.rows[3].confirm.text, QStringLiteral("Стойността от 01.01.2024 ще бъде изтрита и ще важи предишната."));
}

void TestFileViews::legalPackage()
{
    test::ViewCompany c;
    const views::Table before = c.view(QStringLiteral("file.lpk"));
    // Counts the differences between the bundled package and this company without applying them.
    // The checks on the button and the subtitle hang on that count, because a new company may
    // already match the package.
    const int pending = (LegalParamService{*c.db, {}}).preview(LegalParamService::bundledPackage()).pending();
    QVERIFY(before.emptyText == QStringLiteral("Пакетът е празен."));
    if (pending > 0) {
        QVERIFY(buttons(before).contains(QStringLiteral("Приложи=legal:applyBundled!")));
        QVERIFY(c.view(QStringLiteral("file.lp")).subtitle.contains(QString::number(pending)));
    }
    // Applying needs a user with the right to do it, here the system one, while the preview above
    // is made with an empty user.
    const OpResult applied = LegalParamService{*c.db, access::System}.apply(LegalParamService::bundledPackage());
    QVERIFY2(applied.ok(), qPrintable(applied.error));
    const views::Table after = c.view(QStringLiteral("file.lpk"));
    QVERIFY(after.subtitle.endsWith(QStringLiteral("няма разлики с данните на фирмата")));
    QCOMPARE(buttons(after), QStringList{"Законови параметри=go:file.lp"});
    QCOMPARE(c.view(QStringLiteral("file.lp")).subtitle, QStringLiteral("в сила към 15.03.2026"));
    // After applying, a line is either equal to the package or keeps a value entered by hand,
    // which the package does not overwrite.
    for (const views::Row &r : after.rows)
        QVERIFY(r.cells[4].text == QStringLiteral("същата") || r.cells[4].text == QStringLiteral("остава въведената на ръка"));
}

// Runs the tests under a QCoreApplication, so no display is needed. The include after it brings in
// the code moc generates for this class, which is needed because the class is declared in a source
// file and not in a header.
QTEST_GUILESS_MAIN(TestFileViews)
#include "tst_fileviews.moc"
