/*
 * Checks the parts that the views share: default values of tables and rows, date and balance
 * texts, the right and builder found for a key, the domains table behind the registry, and the
 * hidden columns kept per user. Lookup tests work on keys alone, while the preference tests open a
 * temporary company and look into its view_columns table. The domains check lives in claims(),
 * which runs first on the real table, where it must find nothing, and then on a deliberately
 * faulty one, to show that it can find each fault.
 */
#include "testsupport.h"

#include "core/access.h"
#include "core/periods.h"
#include "services/viewprefs.h"
#include "views/domains.h"
#include "views/registry.h"
#include "views/table.h"

using namespace tuvel;

namespace {

// The faults of a domains table: "key: domain → other domain" for a view a domain lists that another group of its
// tab builds too, "key: not built" for one its own group does not build, "key: right" for one whose right is not in
// the catalogue, and "name: twice" for a domain name the table holds twice.
QStringList claims(const QList<views::Domain> &domains)
{
    // Groups of all domains are gathered first, so that a view can be compared with groups before
    // and after its own. The pointers lead into the domains argument, which must stay alive and
    // unchanged during the walk.
    QList<std::pair<QString, const views::ViewGroup *>> groups;
    QStringList names;
    QStringList found;
    for (const views::Domain &d : domains) {
        const QString name = QString::fromLatin1(d.name);
        if (name.isEmpty() || names.contains(name))
            found << name + QStringLiteral(": twice");
        names << name;
        for (const views::ViewGroup &g : d.views)
            groups.append({name, &g});
    }
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const views::ViewGroup &g = *groups[i].second;
        // A group without a list of names has no views of its own to check, but it still takes
        // part in the inner loop as a possible second builder.
        if (!g.names)
            continue;
        for (const QString &name : g.names()) {
            const QString key = QLatin1String(g.group) + QLatin1Char('.') + name;
            const views::keys::ViewKey parts = views::keys::viewKey(key);
            if (!g.builder(parts))
                found << key + QStringLiteral(": not built");
            // Groups with the same prefix are asked to build the key, in the same domain too. If
            // two groups both list and build a view, it is reported twice, once from each side.
            for (qsizetype j = 0; j < groups.size(); ++j) {
                const views::ViewGroup &other = *groups[j].second;
                if (j != i && qstrcmp(other.group, g.group) == 0 && other.builder(parts))
                    found << QStringLiteral("%1: %2 → %3").arg(key, groups[i].first, groups[j].first);
            }
            // Without a function of its own, a group asks for its prefix with ".view", so "rep"
            // needs "rep.view". An empty right means the view is open to all and is not looked up
            // in the catalogue.
            const QString right = g.right ? g.right(parts) : parts.group + QStringLiteral(".view");
            if (!right.isEmpty() && !access::isKnown(right))
                found << key + QStringLiteral(": ") + right;
        }
    }
    return found;
}

// Builds the name "a" under any group and nothing else, so a group that lists "b" with this
// builder has a view that is not built.
views::Builder anyView(const views::keys::ViewKey &key)
{
    if (key.name != QLatin1String("a"))
        return {};
    return [](const views::Context &) { return views::Table(); };
}

} // namespace

class TestViewTable : public QObject {
    Q_OBJECT

private slots:
    void defaults();
    void texts_data();
    void texts();
    void rights_data();
    void rights();
    void builders_data();
    void builders();
    void oneDomainPerView();
    void prefsPerUserAndView();
    void prefsCleanAndDelete();
};

void TestViewTable::defaults()
{
    const views::Table t;
    QVERIFY(t.title.isEmpty() && t.subtitle.isEmpty() && t.columns.isEmpty() && t.rows.isEmpty() && t.chips.isEmpty()
            && t.buttons.isEmpty());
    QCOMPARE(t.emptyText, QStringLiteral("Няма данни за показване."));
    const views::Row r;
    QCOMPARE(r.kind, QStringLiteral("row"));
    QCOMPARE(r.docId, 0);
    QVERIFY(r.action.isEmpty() && r.actionKey.isEmpty() && r.link.isEmpty() && r.rowKey.isEmpty()
            && r.confirm.title.isEmpty());
}

void TestViewTable::texts_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    QTest::newRow("null date") << views::date(QDate()) << QString();
    QTest::newRow("date") << views::date(QDate(2026, 2, 1)) << QStringLiteral("01.02.2026");
    // Zero has no side; one cent above it is a debit, and a negative balance is shown without a
    // minus as a credit.
    QTest::newRow("zero balance") << views::balanceText(0) << QStringLiteral("0,00");
    QTest::newRow("debit cent") << views::balanceText(1) << QStringLiteral("0,01 Дт");
    QTest::newRow("credit") << views::balanceText(-100000) << QStringLiteral("1\u00a0000,00 Кт");
    QTest::newRow("grouped") << views::balanceText(123456789) << QStringLiteral("1\u00a0234\u00a0567,89 Дт");
    QTest::newRow("period") << Period{2024, 12, false, QString()}.label() << QStringLiteral("12.2024");
    // The month is padded to two digits, the year is not.
    QTest::newRow("short year") << Period{999, 1, false, QString()}.label() << QStringLiteral("01.999");
}

void TestViewTable::texts()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void TestViewTable::rights_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("right");
    // The right comes from the text before the first dot, with the parameter cut off, so every
    // account opened in "rep.gl" asks for the same right.
    QTest::newRow("parameter ignored") << "rep.gl:411" << "rep.view";
    QTest::newRow("sales") << "sales.inv" << "sales.view";
    QTest::newRow("no dot") << "sales" << "sales.view";
    QTest::newRow("statements") << "fs.c" << "fs.view";
    QTest::newRow("nomenclature") << "nom.p" << "nom.view";
    // The file group is the one whose right depends on the view: opening a file needs none, the
    // two logs need admin.audit, and the rest shown here fall to admin.view.
    QTest::newRow("file open") << "file.open" << "";
    QTest::newRow("sign-ins") << "file.signins" << "admin.audit";
    QTest::newRow("audit") << "file.audit:5" << "admin.audit";
    QTest::newRow("users") << "file.users" << "admin.view";
    QTest::newRow("file alone") << "file" << "admin.view";
    QTest::newRow("help") << "help.about" << "";
    QTest::newRow("ops") << "ops.journal" << "ops.view";
    QTest::newRow("unknown group: the administration's") << "xyz.a" << "admin.view";
    QTest::newRow("empty") << "" << "";
    // A key that starts with a colon or a dot has an empty group and is treated like the empty
    // key, even if a known name follows.
    QTest::newRow("leading colon") << ":rep.tb" << "";
    QTest::newRow("leading dot") << ".tb" << "";
    QTest::newRow("case") << "File.open" << "admin.view";
}

void TestViewTable::rights()
{
    QFETCH(QString, key);
    QFETCH(QString, right);
    QCOMPARE(views::viewRight(key), right);
}

void TestViewTable::builders_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("exists");
    QTest::newRow("guide with tab") << "help.g:ops" << true;
    // Text after a second dot is ignored, so this key finds the builder of "help.k". A longer code
    // such as "gk" is not cut down to its first letter.
    QTest::newRow("extra dot dropped") << "help.k.extra" << true;
    QTest::newRow("licences") << "help.l" << true;
    QTest::newRow("two letters") << "help.gk" << false;
    QTest::newRow("other letter") << "help.x" << false;
    QTest::newRow("no code") << "help" << false;
    // The right and the builder are found independently: this key has the right ops.view but no
    // builder.
    QTest::newRow("operations tab") << "ops.journal" << false;
    QTest::newRow("unknown group") << "xyz.a" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("case") << "Help.g" << false;
}

void TestViewTable::builders()
{
    QFETCH(QString, key);
    QFETCH(bool, exists);
    // A builder can't be compared with a bool directly; the cast asks whether it holds a function.
    QCOMPARE(bool(views::builderFor(key)), exists);
}

// Each view a domain lists is built by that domain alone, whatever the order of the domains, and asks for a right
// of the catalogue; no two domains have one name. The registry holds the groups of the domains table.
void TestViewTable::oneDomainPerView()
{
    QCOMPARE(claims(views::domains()), QStringList());
    // Guards the check above, which would also pass on an empty domains table.
    QVERIFY(views::viewKeys().size() > 50);
    qsizetype groups = 0;
    for (const views::Domain &d : views::domains())
        groups += d.views.size();
    QCOMPARE(views::viewGroups().size(), groups);
    // The check sees one view claimed by two domains of a tab, a listed view nobody builds, an unknown right and
    // a domain name twice.
    const auto listed = [] { return QStringList{QStringLiteral("a"), QStringLiteral("b")}; };
    const auto onlyA = [] { return QStringList{QStringLiteral("a")}; };
    const auto open = [](const views::keys::ViewKey &) { return QString(); };
    const auto unknown = [](const views::keys::ViewKey &) { return QStringLiteral("x.look"); };
    // One fault of each sort: group x of "one" lists "b", which anyView does not build; group x of
    // "two" builds "a" as well; group y asks for an unknown right; and the name "one" comes again.
    // The last group of "two" has neither names nor a right, so it can be caught only as the
    // second builder of x.a.
    const QList<views::Domain> wrong = {
        {"one", {{"x", anyView, open, listed}}},
        {"two", {{"y", anyView, unknown, onlyA}, {"x", anyView, nullptr, nullptr}}},
        {"one"},
    };
    // The order is fixed by the two passes of claims(): repeated names come from the first, faults
    // of views from the second, in the order of the groups.
    QCOMPARE(claims(wrong), (QStringList{QStringLiteral("one: twice"), QStringLiteral("x.a: one → two"),
                                         QStringLiteral("x.b: not built"), QStringLiteral("y.a: x.look")}));
}

void TestViewTable::prefsPerUserAndView()
{
    test::TempCompany c;
    const ViewPrefs ivan(*c.db, QStringLiteral("Иван"));
    const ViewPrefs nobody(*c.db, QString());
    QVERIFY(ivan.setHidden(QStringLiteral("rep.gl:411"), {QStringLiteral("Дебит")}).ok());
    QVERIFY(nobody.setHidden(QStringLiteral("rep.gl"), {QStringLiteral("Кредит")}).ok());

    // Saved with the parameter 411 and read with 503: the choice belongs to the view, not to one
    // account in it.
    QCOMPARE(ivan.hidden(QStringLiteral("rep.gl:503")), QStringList{QStringLiteral("Дебит")});
    // An empty user name is a user like any other. What it hides is not a default for the rest, so
    // this user without a choice sees all the columns.
    QCOMPARE(ViewPrefs(*c.db, QStringLiteral("Мария")).hidden(QStringLiteral("rep.gl")), QStringList());
    QCOMPARE(nobody.hidden(QStringLiteral("rep.gl:411")), QStringList{QStringLiteral("Кредит")});
    QCOMPARE(c.db->scalar(QStringLiteral("SELECT count(*) FROM view_columns WHERE user_name = '' AND \"view\" = 'rep.gl'")).toInt(), 1);
}

void TestViewTable::prefsCleanAndDelete()
{
    test::TempCompany c;
    const ViewPrefs prefs(*c.db, QStringLiteral("Иван"));
    const QString key = QStringLiteral("rep.tb");
    // Names are trimmed, inner runs of spaces become one, and blanks and repeats are dropped. The
    // four names leave two, stored in one field with a line break between them.
    QVERIFY(prefs.setHidden(key, {QStringLiteral(" Сметка "), QStringLiteral("Сметка"), QStringLiteral("Салдо  Дт"),
                                  QStringLiteral("  ")})
                .ok());
    QCOMPARE(c.db->scalar(QStringLiteral("SELECT hidden FROM view_columns")).toString(), QStringLiteral("Сметка\nСалдо Дт"));
    // A second save replaces the list instead of adding to it.
    QVERIFY(prefs.setHidden(key, {QStringLiteral("Име")}).ok());
    QCOMPARE(prefs.hidden(key), QStringList{QStringLiteral("Име")});

    // Reading skips empty lines by itself, so a stored value that setHidden would not have written
    // still gives clean names.
    c.db->exec(QStringLiteral("UPDATE view_columns SET hidden = ?"), {QStringLiteral("А\n\nБ\n")});
    QCOMPARE(prefs.hidden(key), (QStringList{QStringLiteral("А"), QStringLiteral("Б")}));

    // A list with nothing left after cleaning removes the stored row, so showing all columns again
    // leaves no empty record behind.
    QVERIFY(prefs.setHidden(key, {QStringLiteral(" ")}).ok());
    QCOMPARE(c.db->scalar(QStringLiteral("SELECT count(*) FROM view_columns")).toInt(), 0);

    // With the table gone, reading falls back to an empty list, so a view would show all its
    // columns, while saving reports the failure. This must come last, because the drop breaks the
    // database for the checks above.
    c.db->exec(QStringLiteral("DROP TABLE view_columns"));
    QCOMPARE(prefs.hidden(key), QStringList());
    QVERIFY(!prefs.setHidden(key, {QStringLiteral("Име")}).ok());
}

QTEST_GUILESS_MAIN(TestViewTable)
#include "tst_viewtable.moc"
