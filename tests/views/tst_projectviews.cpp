/*
 * Builds the project and allocation-rule views over small test books and compares the resulting
 * tables with expected texts, styles, links and action keys. A test creates its own books, fills
 * them through the services, ledger documents or plain SQL, and calls a view function with a
 * context for March 2026. A table is a snapshot: after a further posting or save the view has to
 * be called again before the change can be seen. Amounts go in as cents and are compared as
 * formatted text, with nb() supplying the typographic characters that the views use.
 */
#include "services/ledgerfixture.h"
#include "viewfixture.h"

#include "services/projects.h"
#include "views/actions.h"
#include "views/projectviews.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

// Lets expected amounts be typed with an ordinary space and hyphen. For example, "-1 500,00"
// becomes U+2212, then 1, then U+00A0, then 500,00, which is how the views format it.
QString nb(const char *text)
{
    // The lookarounds match only the character to be replaced. A space changes only between a
    // digit and three digits, so "7,50 %" and "604, 605" keep theirs; a hyphen changes only at the
    // very start and before a digit, so "Д-7" stays as typed.
    return QString::fromUtf8(text)
        .replace(QRegularExpression(QStringLiteral("(?<=\\d) (?=\\d{3})")), QString(QChar(0x00A0)))
        .replace(QRegularExpression(QStringLiteral("^-(?=\\d)")), QString(QChar(0x2212)));
}

// Converts a whole expected row at once. Names, dates and empty cells may be mixed in, because
// nb() leaves them unchanged.
QStringList nbList(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << nb(t);
    return out;
}

// Ledger books extended with one partner and the accounts that project postings need. The helpers
// fill in the fields a test doesn't care about, so the expected cards below depend on the
// constants set here.
struct ProjectViewBooks : LedgerBooks {
    inline static const QString Actor = QStringLiteral("Иван Петров");
    qint64 client = 0;

    ProjectViewBooks()
    {
        // The tests also post to 401 and 411; those are not added here and come from LedgerBooks.
        for (const char *code : {"601", "604", "605"})
            account(QString::fromLatin1(code), QStringLiteral("expense"), QStringLiteral("60"));
        account(QStringLiteral("703"), QStringLiteral("income"), QStringLiteral("70"));
        client = partner(QStringLiteral("Строител АД"));
    }
    // The parameter selects what the view shows: empty for the list, a project id for its card.
    // The two empty values near the end leave the period to the month that starts on 1 March, so
    // the views report up to 31.03.2026 and not up to the 15th.
    views::Context context(const QString &param = {}) const
    {
        return views::Context{*db, Actor, {}, QDate(2026, 3, 1), QDate(2026, 3, 15), param, {}, {}, false};
    }
    ProjectService projects() const { return ProjectService(d(), Actor); }
    // Amounts are in cents, so 500'000 is shown as "5 000,00". Without a completion the view has
    // to derive the percentage from cost and planned cost, or show a dash when nothing is planned.
    qint64 project(const QString &code, const QString &kind, qint64 contract, qint64 planned,
                   std::optional<Decimal> completion = std::nullopt, bool closed = false)
    {
        Project p;
        p.code = code;
        p.name = QStringLiteral("Проект ") + code;
        p.kind = kind;
        p.partnerId = client;
        p.contractAmount = Money{contract};
        p.plannedCost = Money{planned};
        p.completion = completion;
        p.closed = closed;
        // Contract number, contract date and start date are the same for every project made here,
        // and there is no end date. That is why the card expects "Д-7 от 10.02.2026" and a term
        // that ends in an ellipsis.
        p.contractNo = QStringLiteral("Д-7");
        p.contractDate = QDate(2026, 2, 10);
        p.startDate = QDate(2026, 3, 1);
        const OpResult r = projects().save(p);
        // The helper returns an id, so it can't use QVERIFY, which returns without a value. Ending
        // the process keeps a test from going on with a project that was not saved.
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    }
    // Books one entry that belongs to the project. The default day lies inside March 2026, so the
    // amount counts in the views; a test passes a later day to get an entry that must not count.
    void post(qint64 id, const QString &debit, const QString &credit, qint64 cents, const QDate &day = QDate(2026, 3, 9))
    {
        EntryLine l = line(debit, credit, cents);
        // A project is linked to entries through its value in the projects dimension, not through
        // its own id. An entry without this value would not be attributed to the project. The id
        // must be that of a saved project, since the loaded result is dereferenced at once.
        l.dims[projects().dimension()] = projects().load(id)->valueId;
        document(day, {l});
    }
    // The accounts are a comma-separated text such as "604, 605"; the card compares the project's
    // cost on these accounts with the amount of the line.
    qint64 budgetLine(qint64 id, const QString &code, const QString &name, qint64 cents, const QString &accounts)
    {
        BudgetLine l;
        l.projectId = id;
        l.code = code;
        l.name = name;
        l.amount = Money{cents};
        l.accounts = accounts;
        return projects().saveBudgetLine(l).id;
    }
};

} // namespace

// Qt Test runs the private slots one by one. Each of them creates its own ProjectViewBooks, so no
// test depends on what another one has stored.
class TestProjectViews : public QObject {
    Q_OBJECT

private slots:
    void emptyList();
    void listOfProjects();
    void contractCard();
    void grantCardAndEdges();
    void removeBudgetLine();
    void allocationRules();
};

void TestProjectViews::emptyList()
{
    ProjectViewBooks b;
    // No parameter, a parameter that is not a number and an id that doesn't exist must all end in
    // the same empty list, not in an error or an empty card.
    for (const QString &param : {QString(), QStringLiteral("abc"), QStringLiteral("77")}) {
        const views::Table t = views::projectsView(b.context(param));
        QCOMPARE(t.title, QStringLiteral("Проекти и договори"));
        QVERIFY(t.rows.isEmpty());
        QCOMPARE(t.emptyText, QStringLiteral("Няма проекти. „Нов проект“ създава първия; след това го избирате в редовете "
                                             "на документите."));
        // buttons() joins label and target with "=", and a final "!" marks the primary button.
        QCOMPARE(buttons(t), (QStringList{QStringLiteral("Нов проект=form:project:new!"),
                                          QStringLiteral("Резултат по проекти=go:rep.seg:prj")}));
    }
    QVERIFY(views::builderFor(QStringLiteral("nom.prj")));
    QVERIFY(views::builderFor(QStringLiteral("nom.alc")));
    QVERIFY(views::viewKeys().contains(QStringLiteral("nom.prj")));
}

void TestProjectViews::listOfProjects()
{
    ProjectViewBooks b;
    // Closed, and with the code that comes first in the alphabet: it can end up last in the list
    // only if closed projects are placed after the open ones.
    const qint64 closed = b.project(QStringLiteral("А0"), QStringLiteral("contract"), 500'000, 0, std::nullopt, true);
    const qint64 loss = b.project(QStringLiteral("Б1"), QStringLiteral("construction"), 0, 400'000);
    // The completion is entered by hand here. Decimal counts millionths, so 45'500'000 is 45.5 and
    // is shown as "45,50 %" although there is no planned cost to derive it from.
    b.project(QStringLiteral("В2"), QStringLiteral("grant"), 100'000, 0, Decimal{45'500'000});
    // Б1: revenue 100,00 against cost 300,00 → −200,00; 300 / 4 000 = 7,5 %.
    b.post(loss, QStringLiteral("411"), QStringLiteral("703"), 10'000);
    b.post(loss, QStringLiteral("601"), QStringLiteral("401"), 30'000);
    b.post(loss, QStringLiteral("601"), QStringLiteral("401"), 99'999, QDate(2026, 4, 1)); // after the as-of date
    const views::Table t = views::projectsView(b.context());
    QCOMPARE(t.subtitle, QStringLiteral("приходи, разходи и резултат от началото до 31.03.2026"));
    // Б1 has no contract amount and leaves that cell empty, while turnovers of zero are written as
    // "0,00". А0 has neither a completion nor a planned cost, hence the dash.
    QCOMPARE(rowsOf(t), (QList<QStringList>{
                            nbList({"Б1", "Проект Б1", "Строителен договор", "Строител АД", "", "100,00", "300,00",
                                    "-200,00", "7,50 %"}),
                            nbList({"В2", "Проект В2", "Финансиране", "Строител АД", "1 000,00", "0,00", "0,00", "0,00",
                                    "45,50 %"}),
                            nbList({"А0", "Проект А0", "Договор · приключен", "Строител АД", "5 000,00", "0,00",
                                    "0,00", "0,00", "—"})}));
    QCOMPARE(styles(t.rows[0]), (QStringList{"mono bold", "bold", "muted", "", "right", "right", "right", "right warn",
                                             "right muted"}));
    // A closed project is muted in its name, kind and partner cells.
    QCOMPARE(styles(t.rows[2]).mid(1, 3), (QStringList{"muted", "muted", "muted"}));
    // A result of zero is not a loss, so it is bold and not marked as the negative one of Б1 is.
    QCOMPARE(styles(t.rows[2]).at(7), QStringLiteral("right bold"));
    QCOMPARE(t.rows[2].link, QStringLiteral("nom.prj:%1").arg(closed));
    QCOMPARE(t.rows[2].rowKey, QStringLiteral("project:%1").arg(closed));
    QCOMPARE(t.columns.size(), 9);
}

// 10 000,00 agreed and 8 000,00 planned; 2 500,00 spent and 1 000,00 recognised by 31.03.2026.
void TestProjectViews::contractCard()
{
    ProjectViewBooks b;
    const qint64 id = b.project(QStringLiteral("П1"), QStringLiteral("construction"), 1'000'000, 800'000);
    // Saved before the line М but expected after it, because the card lists budget lines by code.
    b.budgetLine(id, QStringLiteral("Т"), QStringLiteral("Труд"), 100'000, QStringLiteral("604, 605"));
    const qint64 materials = b.budgetLine(id, QStringLiteral("М"), QStringLiteral("Материали"), 150'000, QStringLiteral("601"));
    b.post(id, QStringLiteral("601"), QStringLiteral("401"), 200'000);
    b.post(id, QStringLiteral("604"), QStringLiteral("401"), 50'000);
    b.post(id, QStringLiteral("411"), QStringLiteral("703"), 100'000);
    const views::Table t = views::projectsView(b.context(QString::number(id)));
    QCOMPARE(t.title, QStringLiteral("П1 Проект П1"));
    QCOMPARE(t.subtitle, QStringLiteral("строителен договор"));
    const QString n = QString::number(id);
    QCOMPARE(buttons(t), (QStringList{"Промени=form:project:" + n, "Бюджетно перо=form:budgetline:" + n,
                                      "Признай прихода=form:recognise:" + n + "!"}));
    // One more column than the cells of an ordinary row. The delete action of a budget line is
    // held by the row itself, not by a cell.
    QCOMPARE(t.columns.size(), 6);
    // The kind goes in front of the cell texts, so that one comparison covers the sections, the
    // total and the order of the rows. The indexes used further down count in this list from 0.
    QList<QStringList> all;
    for (const views::Row &r : t.rows)
        all << (QStringList{r.kind} + texts(r));
    // 2 500 / 8 000 = 31,25 %: 3 125,00 due by completion, 2 125,00 still to recognise.
    QCOMPARE(all, (QList<QStringList>{
                      {"section", "Договор"},
                      nbList({"row", "Възложител или финансиращ", "Строител АД", "", "", ""}),
                      nbList({"row", "Договор", "Д-7 от 10.02.2026", "", "", ""}),
                      {"row", "Срок", QStringLiteral("01.03.2026 \u2013 \u2026"), "", "", ""},
                      nbList({"row", "Договорена сума", "", "10 000,00", "", ""}),
                      nbList({"row", "Планирани разходи", "", "8 000,00", "", ""}),
                      {"section", "Изпълнение към 31.03.2026"},
                      nbList({"row", "Приходи от началото", "", "1 000,00", "", ""}),
                      nbList({"row", "Разходи от началото", "", "2 500,00", "", ""}),
                      nbList({"row", "Резултат", "", "-1 500,00", "", ""}),
                      nbList({"row", "Степен на завършеност", "разходи към планирани разходи", "31,25 %", "", ""}),
                      nbList({"row", "Приход според степента на завършеност", "", "3 125,00", "", ""}),
                      nbList({"row", "За признаване", "", "2 125,00", "", ""}),
                      {"section", "Бюджет по пера"},
                      nbList({"row", "М Материали", "сметки 601", "1 500,00", "2 000,00", "-500,00"}),
                      nbList({"row", "Т Труд", "сметки 604, 605", "1 000,00", "500,00", "500,00"}),
                      nbList({"total", "Общо по перата", "", "2 500,00", "2 500,00", "0,00"})}));
    // Row 9 is the result: 1 000,00 of revenue less 2 500,00 of cost is a loss, so it is marked.
    QCOMPARE(t.rows[9].cells[2].style, QStringLiteral("right warn"));
    QCOMPARE(t.rows[12].cells[2].style, QStringLiteral("right warn"));
    // М has spent 2 000,00 of 1 500,00 and is overdrawn. Т has spent 500,00 of 1 000,00, which
    // gives the bar of 50. The total comes to exactly zero and has neither mark nor bar.
    QCOMPARE(t.rows[14].cells[4].style, QStringLiteral("right danger"));
    QCOMPARE(t.rows[15].cells[4].style, QStringLiteral("right bar:50 ok"));
    QCOMPARE(t.rows[16].cells[4].style, QStringLiteral("right"));
    QCOMPARE(t.rows[14].actionKey, QStringLiteral("budgetline:delete:%1").arg(materials));
    QCOMPARE(t.rows[14].action, QStringLiteral("Махни"));
    QCOMPARE(t.rows[14].confirm.text, QStringLiteral("Перо „Материали“ ще бъде изтрито от бюджета на проекта. "
                                                     "Счетоводните записвания не се променят."));

    // Recognised to the target: nothing left to recognise, and the button is no longer primary.
    b.post(id, QStringLiteral("411"), QStringLiteral("703"), 212'500);
    // Revenue is now 1 000,00 + 2 125,00 = 3 125,00. The target stays where it was, because it
    // follows from cost and the contract amount and only revenue was posted.
    const views::Table after = views::projectsView(b.context(QString::number(id)));
    QCOMPARE(texts(after.rows[12]).first(), QStringLiteral("За признаване"));
    QCOMPARE(after.rows[12].cells[2].text, QStringLiteral("0,00"));
    QCOMPARE(after.rows[12].cells[2].style, QStringLiteral("right ok"));
    QVERIFY(!after.buttons.last().primary);
    // Beyond it: the excess as a positive amount.
    b.post(id, QStringLiteral("411"), QStringLiteral("703"), 1'000);
    const views::Table over = views::projectsView(b.context(QString::number(id)));
    // Same row index as before; the label changes instead of the sign, so the 10,00 too much is
    // not shown as a negative amount.
    QCOMPARE(texts(over.rows[12]).mid(0, 3), (QStringList{"Признат в повече", "", "10,00"}));
    QCOMPARE(over.rows[12].cells[2].style, QStringLiteral("right warn"));
}

// Covers the forms of the card that depend on the project kind and on missing values: no amounts,
// no budget, no start date, a note.
void TestProjectViews::grantCardAndEdges()
{
    ProjectViewBooks b;
    const qint64 grant = b.project(QStringLiteral("Г1"), QStringLiteral("grant"), 0, 0);
    views::Table t = views::projectsView(b.context(QString::number(grant)));
    QCOMPARE(buttons(t).at(1), QStringLiteral("Бюджетно перо=form:budgetline:%1!").arg(grant));
    QCOMPARE(t.buttons.size(), 2);
    // A grant has its own label for the amount, and zero is written out here although the list
    // leaves it empty. Planned cost of zero is a dash instead.
    QCOMPARE(texts(t.rows[4]).mid(0, 3), (QStringList{"Размер на финансирането", "", "0,00"}));
    QCOMPARE(texts(t.rows[5]).at(2), QStringLiteral("—"));
    QCOMPARE(texts(t.rows[10]).mid(0, 3), (QStringList{"Степен на завършеност", "няма планирани разходи", "—"}));
    // Rows 0 to 10 end with the degree of completion: no recognition rows and no budget section.
    QCOMPARE(t.rows.size(), 11);
    // A line of amount 0 with nothing spent has a bar of 0; once there is a line the button is no longer primary.
    b.db->exec(QStringLiteral("INSERT INTO project_budget (project_id, code, name, amount_cents, accounts) "
                              "VALUES (?, 'Н', 'Нула', 0, '62')"),
               {grant});
    b.budgetLine(grant, QStringLiteral("Р"), QStringLiteral("Разходи"), 10'000, QStringLiteral("601"));
    b.post(grant, QStringLiteral("601"), QStringLiteral("401"), 10'000);
    t = views::projectsView(b.context(QString::number(grant)));
    QVERIFY(!t.buttons.at(1).primary);
    // The budget section takes row 11, so Н is row 12 and Р row 13. Н would need 0 / 0 for its
    // share and must still give a bar of 0.
    QCOMPARE(t.rows[12].cells[4].style, QStringLiteral("right bar:0 ok"));
    // Spending exactly the budget, 100,00 of 100,00, is a full bar and still counts as within
    // budget.
    QCOMPARE(t.rows[13].cells[4].style, QStringLiteral("right bar:100 ok"));

    // A contract with nothing planned: no completion rows, a button that is not primary; a project with only an end.
    const qint64 contract = b.project(QStringLiteral("Д1"), QStringLiteral("contract"), 100'000, 0);
    t = views::projectsView(b.context(QString::number(contract)));
    QCOMPARE(t.rows.size(), 11);
    QVERIFY(!t.buttons.last().primary);
    // Load, change and save keeps the id, so the same card can be opened again below.
    Project p = *b.projects().load(contract);
    p.startDate = QDate();
    p.endDate = QDate(2026, 12, 31);
    p.closed = true;
    p.note = QStringLiteral("гаранция 5 %");
    QVERIFY(b.projects().save(p).ok());
    t = views::projectsView(b.context(QString::number(contract)));
    QCOMPARE(t.subtitle, QStringLiteral("договор · приключен"));
    QCOMPARE(texts(t.rows[3]).at(1), QStringLiteral("\u2026 \u2013 31.12.2026"));
    // The note comes after the planned cost, in the place where the section on execution stands
    // when there is no note.
    QCOMPARE(texts(t.rows[6]).mid(0, 2), (QStringList{"Бележка", "гаранция 5 %"}));
    // The kind "project" has no recognition button.
    const qint64 plain = b.project(QStringLiteral("Е1"), QStringLiteral("project"), 0, 0);
    QCOMPARE(views::projectsView(b.context(QString::number(plain))).buttons.size(), 2);
}

// Deletes a budget line through its action key, then tries the same action as a user without the
// right to do it.
void TestProjectViews::removeBudgetLine()
{
    ProjectViewBooks b;
    const qint64 id = b.project(QStringLiteral("П1"), QStringLiteral("grant"), 100'000, 0);
    const qint64 line = b.budgetLine(id, QStringLiteral("А"), QStringLiteral("Апаратура"), 10'000, QStringLiteral("20"));
    bool ok = false;
    QCOMPARE(views::runAction(b.context(), QStringLiteral("budgetline:delete:%1").arg(line), &ok),
             QStringLiteral("Бюджетното перо е изтрито."));
    QVERIFY(ok);
    // Asks the service and not the view, which shows that the line is gone from the books
    // themselves.
    QVERIFY(b.projects().budget(id, QDate(2026, 3, 31)).isEmpty());
    const QString auditor = b.auditor();
    views::Context c = b.context();
    c.user = auditor;
    // The project's only budget line has already been deleted, yet the expected answer is the
    // refusal for the missing right and not a message about the line.
    QCOMPARE(views::runAction(c, QStringLiteral("budgetline:delete:1"), &ok), b.refusal(auditor, QStringLiteral("nom.manage")));
    // The flag is still true from the first call, so this also shows that a refused action sets it
    // to false.
    QVERIFY(!ok);
}

// Goes from the empty view through two rules that differ in every optional part to the deletion of
// one of them.
void TestProjectViews::allocationRules()
{
    ProjectViewBooks b;
    views::Table t = views::allocationRulesView(b.context());
    QVERIFY(t.rows.isEmpty());
    QCOMPARE(buttons(t), (QStringList{"Ново правило=form:allocrule:new!", "Резултат по центрове=go:rep.seg"}));
    // The dimension is inactive (the last value is 0), and the rules that use it must still show
    // its name.
    b.db->exec(QStringLiteral("INSERT INTO dimensions (code, name, sort, active) VALUES ('РЦ', 'Разходен център', 10, 0)"));
    const qint64 dim = b.db->scalar(QStringLiteral("SELECT id FROM dimensions WHERE code = 'РЦ'")).toLongLong();
    for (const char *code : {"АДМ", "СКЛ", "ТЪРГ"})
        b.db->exec(QStringLiteral("INSERT INTO dimension_values (dimension_id, code, name) VALUES (?, ?, ?)"),
                   {dim, QString::fromUtf8(code), QStringLiteral("Център ") + QString::fromUtf8(code)});
    const AllocationService rules(b.d(), ProjectViewBooks::Actor);
    AllocationRule area;
    area.name = QStringLiteral("Администрация по площ");
    area.dimensionId = dim;
    area.sourceValueId = b.db->scalar(QStringLiteral("SELECT id FROM dimension_values WHERE code = 'АДМ'")).toLongLong();
    area.accounts = QStringLiteral("602, 603");
    area.keyLabel = QStringLiteral("площ, кв. м");
    // The weights are given with ТЪРГ first and expected back with СКЛ first, so the view doesn't
    // simply repeat the text that was typed.
    const qint64 first = rules.save(area, QStringLiteral("ТЪРГ=120; СКЛ=80")).id;
    // Leaves the source value and accounts unset. The view then shows costs without a value and
    // the account "6", and the revenue key lists its targets without weights.
    AllocationRule paused;
    paused.name = QStringLiteral("Без център");
    paused.dimensionId = dim;
    paused.keyKind = QStringLiteral("revenue");
    paused.active = false;
    QVERIFY(rules.save(paused, QStringLiteral("СКЛ; ТЪРГ")).ok());
    t = views::allocationRulesView(b.context());
    QCOMPARE(rowsOf(t), (QList<QStringList>{
                            {"Администрация по площ", "Разходен център", "Център АДМ", "602, 603",
                             "по зададени тегла · площ, кв. м", "СКЛ=80; ТЪРГ=120"},
                            {"Без център", "Разходен център", "разходите без стойност", "6",
                             "по приходите за периода · спряно", "СКЛ; ТЪРГ"}}));
    QCOMPARE(styles(t.rows[0]), (QStringList{"bold", "muted", "", "mono", "muted", "mono"}));
    QCOMPARE(styles(t.rows[1]).at(0), QStringLiteral("muted"));
    // The cell that says the rule is paused carries the warning style, while the name of the rule
    // is muted.
    QCOMPARE(styles(t.rows[1]).at(4), QStringLiteral("warn"));
    QCOMPARE(t.rows[0].rowKey, QStringLiteral("allocrule:%1").arg(first));
    QCOMPARE(t.rows[0].actionKey, QStringLiteral("allocrule:delete:%1").arg(first));
    QCOMPARE(t.rows[0].confirm.text, QStringLiteral("Правилото „Администрация по площ“ ще бъде изтрито. Справките ще "
                                                    "показват разходите там, където са осчетоводени."));
    QCOMPARE(t.columns.size(), 7);
    bool ok = false;
    // Uses the key taken from the row itself, so what the table offers is also what runAction
    // understands.
    QCOMPARE(views::runAction(b.context(), t.rows[0].actionKey, &ok), QStringLiteral("Правилото е изтрито."));
    QVERIFY(ok);
    QCOMPARE(views::allocationRulesView(b.context()).rows.size(), 1);
}

// The views return plain tables, so a core application without a GUI is enough. The moc output has
// to be included because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestProjectViews)
#include "tst_projectviews.moc"
