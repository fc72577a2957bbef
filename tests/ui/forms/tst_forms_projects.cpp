/*
 * Drives the forms for projects, budget lines, revenue recognition and allocation rules end to
 * end, without a window. A test builds its own FormCompany, reads what a form proposes, submits
 * values through refused() or accepted() with the exact message expected, and then reads the
 * result back through a service, the form or SQL. Form keys such as "budgetline:7" carry the id of
 * a saved project, so a test saves the project first and asks the service for its id. The
 * companies are not shared between tests, which is why a list's first() can stand for the one
 * project or rule just saved.
 */
#include "ui/forms/formfixture.h"

#include "services/projects.h"

using namespace tuvel;
using tuvel::test::FormCompany;

namespace {

// INSERT OR IGNORE leaves an account the fixture's chart already has as it is, name and kind
// included, and adds those it lacks. The codes and kinds are plain ASCII, so fromLatin1 is enough
// here; Cyrillic codes need fromUtf8, as in allocationRule().
void accounts(const Database &db)
{
    for (const auto &[code, kind] : std::initializer_list<std::pair<const char *, const char *>>{
             {"411", "active"}, {"703", "income"}, {"602", "expense"}, {"401", "passive"}})
        db.exec(QStringLiteral("INSERT OR IGNORE INTO accounts (code, name, kind) VALUES (?, ?, ?)"),
                {QString::fromLatin1(code), QStringLiteral("Сметка %1").arg(QString::fromLatin1(code)),
                 QString::fromLatin1(kind)});
}

// A full set of values for the project form, from which a test changes just the fields it is
// about. Since the rest is acceptable, a refusal can be put down to the changed field. Keep these
// defaults acceptable, or the refusal rows would meet another error first.
QVariantMap projectValues(const QVariantMap &changes = {})
{
    QVariantMap v{{"code", "П1"},        {"kind", "contract"}, {"name", "Ремонт"},   {"partner", "0"},
                  {"contractNo", "Д-7"}, {"contractDate", ""}, {"start", "01.03.2026"}, {"end", ""},
                  {"contract", "10000"}, {"planned", "8000"},  {"completion", ""},    {"closed", false},
                  {"note", ""}};
    // insert() replaces the value of a key already present, so {"code", "П 1"} takes the place of
    // "П1"; a key the defaults lack is added.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        v.insert(it.key(), it.value());
    return v;
}

// The value as text. A field map without a "value" also gives an empty string, so comparing with
// QString() does not tell an empty field from one that has no value entry.
QString value(const FormCompany &c, const QString &form, const QString &field)
{
    return c.field(form, field).value(QStringLiteral("value")).toString();
}

} // namespace

class TestFormsProjects : public QObject {
    Q_OBJECT

private slots:
    // The private slots are the tests Qt Test runs; one whose name ends in _data fills the table
    // for the slot of the same name without that ending.
    void newProjectForm();
    void projectRefusals_data();
    void projectRefusals();
    void projectSavedAndEdited();
    void budgetLine();
    void recognise();
    void allocationRule();
};

void TestFormsProjects::newProjectForm()
{
    FormCompany c;
    const QString key = QStringLiteral("project:new");
    QCOMPARE(value(c, key, QStringLiteral("kind")), QStringLiteral("project"));
    QCOMPARE(value(c, key, QStringLiteral("partner")), QStringLiteral("0"));
    // The expected start comes from the application's period and not from a fixed date, so the
    // test holds in whatever period the fixture opens.
    QCOMPARE(value(c, key, QStringLiteral("start")), c.app.periodStart().toString(QStringLiteral("dd.MM.yyyy")));
    QCOMPARE(value(c, key, QStringLiteral("contractDate")), QString());
    QCOMPARE(value(c, key, QStringLiteral("contract")), QString());
    QCOMPARE(value(c, key, QStringLiteral("completion")), QString());
    QCOMPARE(c.forms.form(key).value(QStringLiteral("title")).toString(), QStringLiteral("Нов проект"));
    // The kinds offered are those the service takes, each under the title the project's page shows.
    QStringList kinds;
    // Two checks in one pass: each option's text has to equal the service's title for its value,
    // and the collected "value: title" strings pin down which kinds are offered.
    for (const QVariant &o : c.field(key, QStringLiteral("kind")).value(QStringLiteral("options")).toList()) {
        const QVariantMap option = o.toMap();
        kinds << option.value(QStringLiteral("value")).toString() + QStringLiteral(": ")
                     + option.value(QStringLiteral("text")).toString();
        QCOMPARE(ProjectService::kindTitle(option.value(QStringLiteral("value")).toString()),
                 option.value(QStringLiteral("text")).toString());
    }
    // The order counts as well. A kind added, dropped or moved in the form's list has to be
    // changed here too.
    QCOMPARE(kinds, QStringList({QStringLiteral("project: Проект"), QStringLiteral("contract: Договор"),
                                 QStringLiteral("construction: Строителен договор"),
                                 QStringLiteral("grant: Финансиране")}));
}

// A row replaces one field of projectValues() with a text the form must refuse. Completion has two
// messages, one for text that is no number and another for a number out of range (150). Dates have
// two as well: 31.02.2026 has the right form but names no day, while "вчера" does not have the
// form at all.
void TestFormsProjects::projectRefusals_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    QTest::newRow("letters in amount") << "contract" << "сто" << "Невалидна сума.";
    QTest::newRow("letters in planned") << "planned" << "1x" << "Невалидна сума.";
    QTest::newRow("completion text") << "completion" << "половин" << "Степента на завършеност е число от 0 до 100.";
    QTest::newRow("completion 150") << "completion" << "150" << "Степента на завършеност е от 0 до 100 %.";
    QTest::newRow("no such day") << "end" << "31.02.2026" << "Краят 31.02.2026 не съществува.";
    QTest::newRow("date form") << "contractDate" << "вчера" << "Въведете датите във вида дд.мм.гггг.";
    QTest::newRow("code with blank") << "code" << "П 1" << "Кодът на проекта е до 20 знака без интервали.";
    QTest::newRow("no name") << "name" << "" << "Въведете наименование на проекта.";
}

void TestFormsProjects::projectRefusals()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QString, error);
    // A fresh company for each row, so one row cannot leave a project behind that changes the
    // outcome of the next.
    FormCompany c;
    c.refused(QStringLiteral("project:new"), projectValues({{key, typed}}), error);
}

void TestFormsProjects::projectSavedAndEdited()
{
    FormCompany c;
    // Both amounts are left empty on purpose: the form takes that, and the contract is stored as
    // zero cents.
    QVariantMap r = c.accepted(QStringLiteral("project:new"),
                               projectValues({{"contract", ""}, {"planned", ""}, {"completion", "37,5"}}),
                               QStringLiteral("Проектът П1 е записан."));
    // The message does not give the id, so it is read from the list, where П1 is the sole project.
    const qint64 id = ProjectService(c.db(), {}).list(false).first().id;
    QCOMPARE(r.value(QStringLiteral("go")).toString(), QStringLiteral("nom.prj:%1").arg(id));
    Project p = *ProjectService(c.db(), {}).load(id);
    QCOMPARE(p.contractAmount.cents, qint64(0));
    // Completion is kept in millionths of a percent: 37,5 × 1 000 000 = 37 500 000.
    QCOMPARE(p.completion->micros, qint64(37'500'000));
    const QString form = QStringLiteral("project:%1").arg(id);
    QCOMPARE(value(c, form, QStringLiteral("completion")), QStringLiteral("37,5"));
    // A stored zero comes back as an empty field and not as "0,00", so reopening and saving the
    // form does not turn "not entered" into a typed amount.
    QCOMPARE(value(c, form, QStringLiteral("contract")), QString());
    QCOMPARE(c.forms.form(form).value(QStringLiteral("title")).toString(), QStringLiteral("П1 Ремонт"));
    // Edited with an empty completion: the stage is again derived from the costs.
    c.accepted(form, c.filled(form, {{"completion", ""}, {"contract", "12 000,50"}}),
               QStringLiteral("Проектът П1 е записан."));
    // Loaded again, because p still holds the project as it was before the edit.
    p = *ProjectService(c.db(), {}).load(id);
    QVERIFY(!p.completion);
    // The blank in "12 000,50" groups the thousands and the comma is the decimal mark: 12 000,50 ×
    // 100 = 1 200 050 cents.
    QCOMPARE(p.contractAmount.cents, qint64(1'200'050));
    // The start was not among the changes: filled() sent back the date the form showed, and the
    // edit has to keep it.
    QCOMPARE(p.startDate, QDate(2026, 3, 1));
}

void TestFormsProjects::budgetLine()
{
    FormCompany c;
    c.accepted(QStringLiteral("project:new"), projectValues({{"kind", "grant"}}), QStringLiteral("Проектът П1 е записан."));
    const qint64 id = ProjectService(c.db(), {}).list(false).first().id;
    const QString form = QStringLiteral("budgetline:%1").arg(id);
    QCOMPARE(c.forms.form(form).value(QStringLiteral("title")).toString(), QStringLiteral("Бюджетно перо на П1"));
    // The amount is missing, so this map is refused as it stands; the copy below gets an amount
    // and then fails on the accounts instead.
    const QVariantMap line{{"code", "А"}, {"amount", ""}, {"name", "Апаратура"}, {"accounts", "204, 205"}};
    c.refused(form, line, QStringLiteral("Невалидна сума."));
    QVariantMap bad = line;
    bad.insert(QStringLiteral("amount"), QStringLiteral("100"));
    bad.insert(QStringLiteral("accounts"), QStringLiteral("20x"));
    c.refused(form, bad,
              QStringLiteral("Въведете сметките, по които се отчитат разходите по перото, например 604, 605."));
    // With the accounts put right the map has no fault left, since the amount of 100 was set
    // above. It is the one submission here that adds a line.
    bad.insert(QStringLiteral("accounts"), QStringLiteral("204, 205"));
    const QVariantMap r = c.accepted(form, bad, QStringLiteral("Перото е добавено."));
    QCOMPARE(r.value(QStringLiteral("go")).toString(), QStringLiteral("nom.prj:%1").arg(id));
    // 100 typed is 10 000 cents. The budget is asked for up to the end of 2026.
    QCOMPARE(ProjectService(c.db(), {}).budget(id, QDate(2026, 12, 31)).first().amount.cents, qint64(10'000));
    // An id with no project does not break the form: it still answers, and its subtitle says that
    // the project is gone.
    QCOMPARE(c.forms.form(QStringLiteral("budgetline:9999")).value(QStringLiteral("subtitle")).toString(),
             QStringLiteral("проектът вече не съществува"));
}

void TestFormsProjects::recognise()
{
    FormCompany c;
    // 411 and 703 are what the form is expected to propose, and 602, an expense, is the wrong
    // choice tried further down.
    accounts(c.db());
    // With neither planned costs nor a completion there is nothing to measure the stage by, so the
    // form first asks for one of them.
    c.accepted(QStringLiteral("project:new"), projectValues({{"planned", ""}}), QStringLiteral("Проектът П1 е записан."));
    const qint64 id = ProjectService(c.db(), {}).list(false).first().id;
    const QString form = QStringLiteral("recognise:%1").arg(id);
    QCOMPARE(c.forms.form(form).value(QStringLiteral("subtitle")).toString(),
             QStringLiteral("въведете планираните разходи или степента на завършеност на договора"));
    c.accepted(QStringLiteral("project:%1").arg(id), c.filled(QStringLiteral("project:%1").arg(id), {{"completion", "40"}}),
               QStringLiteral("Проектът П1 е записан."));
    // The last day of the current period: from 01.03.2026, a month on is 01.04 and a day back is
    // 31.03.2026.
    const QDate last = c.app.periodStart().addMonths(1).addDays(-1);
    QCOMPARE(c.forms.form(form).value(QStringLiteral("subtitle")).toString(),
             QStringLiteral("към %1 договорът е завършен на 40 %: приходът според това е 4\u00a0000,00, признати са "
                            "0,00. Мемориалният ордер е за разликата 4\u00a0000,00.")
                 .arg(last.toString(QStringLiteral("dd.MM.yyyy"))));
    QCOMPARE(value(c, form, QStringLiteral("receivable")), QStringLiteral("411"));
    QCOMPARE(value(c, form, QStringLiteral("income")), QStringLiteral("703"));
    // No income account chosen, or one that is not an income.
    for (const QString &income : {QString(), QStringLiteral("602")})
        c.refused(form, {{"receivable", "411"}, {"income", income}, {"post", false}},
                  QStringLiteral("Изберете сметка за вземането по договора и приходна сметка."));
    const QVariantMap r = c.accepted(form, c.filled(form), QStringLiteral("Мемориалният ордер е чернова в „Операции“."));
    QCOMPARE(r.value(QStringLiteral("go")).toString(), QStringLiteral("nom.prj:%1").arg(id));
    // Date and status are read as one string, so a single compare shows that the order is dated
    // the last day of the period and is still a draft.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT doc_date || ' ' || status FROM documents WHERE type_code = 'МО'"))
                 .toString(),
             last.toString(Qt::ISODate) + QStringLiteral(" draft"));

    // A user who may see the project but not close the books is refused before the form opens.
    c.db().exec(QStringLiteral("INSERT INTO roles (code, name) VALUES ('nom_only', 'Номенклатури')"));
    c.db().exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('nom_only', 'nom.view')"));
    // The other users go first, so that petya is the one user the session can be started for.
    c.db().exec(QStringLiteral("DELETE FROM users"));
    c.db().exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES ('petya', 'Петя Стоянова', 'nom_only')"));
    // Both calls come after the rows are written: the form requested next has to be judged by
    // petya's rights and not by those held until now.
    c.app.startSession();
    c.app.updateRights();
    const QVariantMap denied = c.forms.form(form);
    // A refused form is a map with "refusal" and no "fields", which is how a caller tells it from
    // one that opens.
    QVERIFY(!denied.contains(QStringLiteral("fields")));
    QVERIFY2(denied.value(QStringLiteral("refusal")).toString().startsWith(QStringLiteral("Нямате право")),
             qPrintable(denied.value(QStringLiteral("refusal")).toString()));
}

void TestFormsProjects::allocationRule()
{
    FormCompany c;
    // With no dimension there is nothing to allocate by, and the subtitle says where to add one.
    c.db().exec(QStringLiteral("DELETE FROM dimensions"));
    QCOMPARE(c.forms.form(QStringLiteral("allocrule:new")).value(QStringLiteral("subtitle")).toString(),
             QStringLiteral("първо добавете аналитичен признак за центровете от „Номенклатури › Още › Аналитични "
                            "признаци“"));
    c.db().exec(QStringLiteral("INSERT INTO dimensions (code, name, sort) VALUES ('РЦ', 'Разходен център', 10)"));
    const qint64 dim = c.db().scalar(QStringLiteral("SELECT id FROM dimensions WHERE code = 'РЦ'")).toLongLong();
    for (const char *code : {"СКЛ", "ТЪРГ"})
        c.db().exec(QStringLiteral("INSERT INTO dimension_values (dimension_id, code, name) VALUES (?, ?, 'Център')"),
                    {dim, QString::fromUtf8(code)});
    const QString form = QStringLiteral("allocrule:new");
    // The field holds the dimension's row id as text, not its code, so the id read back from the
    // table is what it is compared with.
    QCOMPARE(value(c, form, QStringLiteral("dimension")), QString::number(dim));
    QCOMPARE(value(c, form, QStringLiteral("source")), QStringLiteral("0"));
    QCOMPARE(value(c, form, QStringLiteral("accounts")), QStringLiteral("6"));
    QCOMPARE(value(c, form, QStringLiteral("key")), QStringLiteral("fixed"));
    QCOMPARE(c.field(form, QStringLiteral("active")).value(QStringLiteral("value")).toBool(), true);
    QCOMPARE(c.field(form, QStringLiteral("source")).value(QStringLiteral("options")).toList().size(), 3);

    // A comma does not part the targets: the refusal falls on the weight of ТЪРГ. The same text
    // with a semicolon is accepted below.
    QVariantMap values = c.filled(form, {{"name", "Наем"}, {"targets", "ТЪРГ=60, СКЛ=40"}});
    c.refused(form, values, QStringLiteral("Въведете тегло за „ТЪРГ“, например ТЪРГ=40."));
    values.insert(QStringLiteral("targets"), QStringLiteral("ТЪРГ=60; СКЛ=40"));
    const QVariantMap r = c.accepted(form, values, QStringLiteral("Правилото „Наем“ е записано."));
    QCOMPARE(r.value(QStringLiteral("go")).toString(), QStringLiteral("nom.alc"));
    const qint64 id = AllocationService(c.db(), {}).rules(false).first().id;
    const QString edit = QStringLiteral("allocrule:%1").arg(id);
    // The targets come back with СКЛ first although ТЪРГ was typed first, so the form does not
    // keep the typed order.
    QCOMPARE(value(c, edit, QStringLiteral("targets")), QStringLiteral("СКЛ=40; ТЪРГ=60"));
    QCOMPARE(c.forms.form(edit).value(QStringLiteral("title")).toString(), QStringLiteral("Правило „Наем“"));
    c.accepted(edit, c.filled(edit, {{"active", false}}), QStringLiteral("Правилото „Наем“ е записано."));
    // Switching a rule off keeps it: it can still be loaded by its id.
    QVERIFY(!AllocationService(c.db(), {}).load(id)->active);
    // No dimension chosen: nothing is saved.
    c.refused(form, {{"dimension", ""}, {"name", "Друго"}},
              QStringLiteral("Изберете аналитичния признак, по чиито стойности се разпределя."));
}

// These forms need no GUI application, so the guiless main is used. The .moc included after it is
// needed because a Q_OBJECT class declared in a .cpp has its meta-object code compiled in here.
QTEST_GUILESS_MAIN(TestFormsProjects)
#include "tst_forms_projects.moc"
