/*
 * Runs action keys such as "setting:four_eyes:1" through views::runAction and checks the answer
 * text, the ok flag and the state of the database afterwards. keys() takes accepted and refused
 * keys from one table, while refused() repeats valid keys for a user who lacks one right. Both
 * start from a fresh ViewCompany, let seed() fill it and let withId() put the real record id into
 * the key. A snapshot taken between the setup and the action shows that a refusal left the records
 * as they were.
 */
#include "viewfixture.h"

#include "core/access.h"
#include "services/settings.h"
#include "views/actions.h"

using namespace tuvel;

// The action keys of the administration pages, each run against its service.
class TestAdminActions : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot ending in _data with the slot of the same name and calls that slot once
    // per row, so the columns must match the QFETCH names and types there.
    void keys_data();
    void keys();
    void refused_data();
    void refused();
};

// A plain message means success with exactly that answer, "!" plus text means a refusal with that
// text, and an empty message means a refusal whose wording is left open. The check must yield 1
// for refused keys too: there it counts the record that has to survive, such as the auditor role.
void TestAdminActions::keys_data()
{
    QTest::addColumn<QString>("key"); // %1: the id of the record the fixture made
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("check"); // a query whose answer is "1" after a successful change
    const QString granted = access::rightTitle(QStringLiteral("admin.view"));
    // The query yields a row only if the setting is stored under this key, so the check covers the
    // key as well as the value.
    QTest::newRow("setting on") << "setting:four_eyes:1" << "Настройката е включена."
                                << "SELECT value = '1' FROM settings WHERE key = 'four_eyes'";
    QTest::newRow("notice off") << "security:diskNotice:0" << "Напомнянето е изключено."
                                << "SELECT value = '0' FROM settings WHERE key = 'security.disk_notice'";
    QTest::newRow("grant") << "right:own:admin.view:1" << granted + ": разрешено"
                           << "SELECT COUNT(*) FROM role_rights WHERE role_code = 'own' AND right_key = 'admin.view'";
    // The flag "true" is not read as "1": it takes away nom.view, which seed() gave to the role.
    QTest::newRow("revoke on any other flag") << "right:own:nom.view:true" << access::rightTitle("nom.view") + ": забранено"
                                              << "SELECT COUNT(*) = 0 FROM role_rights WHERE role_code = 'own' AND right_key = 'nom.view'";
    QTest::newRow("series off") << "range:active:%1:0" << "Серията е изключена."
                                << "SELECT active = 0 FROM doc_number_ranges";
    QTest::newRow("role") << "delete:role:own" << "Ролята е изтрита." << "SELECT COUNT(*) = 0 FROM roles WHERE code = 'own'";
    QTest::newRow("built-in role refused") << "delete:role:auditor" << "" << "SELECT COUNT(*) FROM roles WHERE code = 'auditor'";
    // The part after "@" is the valid_from of the value. Without it, two rows below, the key is
    // refused and the value stays.
    QTest::newRow("legal value") << "delete:legal:x.limit@2026-01-01" << "Стойността е изтрита."
                                 << "SELECT COUNT(*) = 0 FROM legal_params WHERE key = 'x.limit'";
    QTest::newRow("legal value without date") << "delete:legal:x.limit" << "" << "SELECT COUNT(*) FROM legal_params WHERE key = 'x.limit'";
    QTest::newRow("mapping") << "accmap:delete:%1" << "Съответствието е изтрито." << "SELECT COUNT(*) = 0 FROM account_map";
    QTest::newRow("activity") << "gdprreg:delete:%1" << "Дейността е изтрита от регистъра."
                              << "SELECT COUNT(*) = 0 FROM processing_register WHERE activity = 'Тест'";
    QTest::newRow("unlock") << "user:unlock:%1" << "Профилът е отключен."
                            << "SELECT locked_until IS NULL FROM users WHERE login = 'ana'";
    QTest::newRow("setting off") << "setting:four_eyes:0" << "Настройката е изключена."
                                 << "SELECT value = '0' FROM settings WHERE key = 'four_eyes'";
    QTest::newRow("notice on") << "security:diskNotice:1" << "Напомнянето е включено."
                               << "SELECT value = '1' FROM settings WHERE key = 'security.disk_notice'";
    // The last field decides: despite the extra "x" the closing "1" switches the notice on.
    QTest::newRow("notice on by the end only") << "security:diskNotice:x:1" << "Напомнянето е включено."
                                               << "SELECT value = '1' FROM settings WHERE key = 'security.disk_notice'";
    QTest::newRow("series on") << "range:active:%1:1" << "Серията е включена." << "SELECT active = 1 FROM doc_number_ranges";
    // seed() deletes this one value of the package, so applying the package adds one value and the
    // answer counts 1.
    QTest::newRow("legal package") << "legal:applyBundled" << "Приложена е 1 стойност от пакета."
                                   << "SELECT COUNT(*) FROM legal_params WHERE key = 'payroll.max_insurable' AND valid_from = '2026-08-01'";
    // The general deletion of a selected row: "!" marks the message of a refusal.
    QTest::newRow("delete rule") << "delete:rule:%1" << "Записът е изтрит." << "SELECT COUNT(*) = 0 FROM posting_rules";
    QTest::newRow("delete opening") << "delete:opening:%1" << "Записът е изтрит."
                                    << "SELECT COUNT(*) = 0 FROM opening_balances";
    QTest::newRow("delete rule without id") << "delete:rule" << "!Правилото не съществува."
                                            << "SELECT COUNT(*) FROM posting_rules";
    // seed() returns no id for "partner", so withId() makes this "delete:partner:0". The expected
    // answer is about a kind that cannot be deleted, not about a missing record.
    QTest::newRow("delete of another kind") << "delete:partner:%1" << "!Записът не може да бъде изтрит."
                                            << "SELECT COUNT(*) FROM posting_rules";
    // The id is written out because seed() adds no template. The opening balance must survive a
    // deletion aimed at another kind.
    QTest::newRow("delete of a missing template") << "delete:template:1" << "!Шаблонът не съществува."
                                                  << "SELECT COUNT(*) FROM opening_balances";
    // The trailing ":x" does not become part of the id, so the mapping is still found and deleted.
    QTest::newRow("mapping id is one field") << "accmap:delete:%1:x" << "Съответствието е изтрито."
                                             << "SELECT COUNT(*) = 0 FROM account_map";
}

namespace {

// The records the keys act on, by the first word of their key; the acting user is a chief accountant.
QHash<QString, qint64> seed(test::ViewCompany &c)
{
    // The id belongs to the query just run, so it is read in the same expression, before another
    // INSERT.
    const auto id = [&](const QString &sql) { return c.db->exec(sql).lastInsertId().toLongLong(); };
    c.db->exec(QStringLiteral("INSERT INTO roles (code, name, note, builtin) VALUES ('own', 'Своя', '', 0)"));
    c.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('own', 'nom.view')"));
    c.db->exec(QStringLiteral("INSERT INTO legal_params (key, valid_from, value, source) VALUES ('x.limit', '2026-01-01', '5', 'потребител')"));
    // A value of the program's package that the company lacks.
    c.db->exec(QStringLiteral("DELETE FROM legal_params WHERE key = 'payroll.max_insurable' AND valid_from = '2026-08-01'"));
    // The accounts come first because the mapping, the rule and the opening balance below use the
    // codes 601, 602 and 501.
    c.db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('5', 'Пари', 'group'), ('501', 'Каса', 'active'), "
                              "('6', 'Разходи', 'group'), ('601', 'А', 'expense'), ('602', 'Б', 'expense')"));
    QHash<QString, qint64> ids;
    ids.insert(QStringLiteral("range"), id(QStringLiteral("INSERT INTO doc_number_ranges (type_code, name, first_no, next_no, last_no) VALUES ('ФА', 'С', 1, 1, 9)")));
    ids.insert(QStringLiteral("accmap"), id(QStringLiteral("INSERT INTO account_map (old_code, new_code) VALUES ('601', '602')")));
    ids.insert(QStringLiteral("gdprreg"), id(QStringLiteral("INSERT INTO processing_register (activity) VALUES ('Тест')")));
    // A lock until 2999 is still in force whenever the test runs.
    ids.insert(QStringLiteral("user"), id(QStringLiteral("INSERT INTO users (login, full_name, role, locked_until) VALUES ('ana', 'Ана', 'chief_accountant', '2999-01-01T00:00:00')")));
    ids.insert(QStringLiteral("rule"), id(QStringLiteral("INSERT INTO posting_rules (kind, match, debit) VALUES ('bank_text', 'такса', '601')")));
    ids.insert(QStringLiteral("opening"), id(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, amount_cents) VALUES ('501', 2026, 12345)")));
    // The acting user is given by full name, not by login. refused() sets another one after its
    // call to seed().
    c.user = QStringLiteral("Ана");
    return ids;
}

// "%1" of the key becomes the id of the record its kind names: the first word, or the second after "delete:".
QString withId(QString key, const QHash<QString, qint64> &ids)
{
    // QString::arg prints a warning when the text has no place marker, so such keys are returned
    // as they are.
    if (!key.contains(QLatin1String("%1")))
        return key;
    // "range:active:%1:0" looks up "range" and "delete:rule:%1" looks up "rule".
    // "accmap:delete:%1" does not begin with "delete:", so its first word counts. A kind missing
    // from ids gives 0.
    const int word = key.startsWith(QLatin1String("delete:")) ? 1 : 0;
    return key.arg(ids.value(key.section(QLatin1Char(':'), word, word)));
}

// The file without the audit trail, which records refused attempts too.
QString content(const Database &db)
{
    // A snapshot line begins with its table's name and a colon, so the prefix is enough to drop
    // the rows of one table.
    QStringList lines = test::snapshot(db).split(u'\n');
    lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("audit_log:")); });
    return lines.join(u'\n');
}

} // namespace

void TestAdminActions::keys()
{
    QFETCH(QString, key);
    QFETCH(QString, message);
    QFETCH(QString, check);
    test::ViewCompany c;
    const QHash<QString, qint64> ids = seed(c);
    const QString before = content(*c.db);

    // Starting from true means that a refusal passes only if runAction sets the flag to false
    // itself.
    bool ok = true;
    const QString answer = views::runAction(c.context(QString()), withId(key, ids), &ok);
    QCOMPARE(ok, !message.isEmpty() && !message.startsWith(u'!'));
    // With an empty message a refusal may have any text except the answer for an unknown action,
    // which would mean that the key was not recognised at all.
    if (message.startsWith(u'!'))
        QCOMPARE(answer, message.mid(1));
    else if (ok)
        QCOMPARE(answer, message);
    else
        QVERIFY(!answer.isEmpty() && answer != QStringLiteral("Непознато действие."));
    QCOMPARE(c.db->scalar(check).toString(), QStringLiteral("1"));
    if (!ok)
        QCOMPARE(content(*c.db), before);
}

// Each verb runs only for a user who holds the right its service checks: a user holding every other right gets the
// refusal and the file keeps its records.
void TestAdminActions::refused_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("right");
    QTest::newRow("grant") << "right:own:admin.view:1" << "admin.users";
    QTest::newRow("unlock") << "user:unlock:%1" << "admin.users";
    QTest::newRow("role") << "delete:role:own" << "admin.users";
    QTest::newRow("setting") << "setting:four_eyes:1" << "admin.settings";
    QTest::newRow("series") << "range:active:%1:0" << "nom.manage";
    QTest::newRow("legal package") << "legal:applyBundled" << "admin.settings";
    QTest::newRow("legal value") << "delete:legal:x.limit@2026-01-01" << "admin.settings";
    QTest::newRow("activity") << "gdprreg:delete:%1" << "admin.settings";
    QTest::newRow("disk notice") << "security:diskNotice:0" << "admin.settings";
    QTest::newRow("mapping") << "accmap:delete:%1" << "nom.manage";
    QTest::newRow("rule") << "delete:rule:%1" << "nom.manage";
    QTest::newRow("opening") << "delete:opening:%1" << "nom.manage";
}

void TestAdminActions::refused()
{
    QFETCH(QString, key);
    QFETCH(QString, right);
    test::ViewCompany c;
    const QHash<QString, qint64> ids = seed(c);
    c.db->exec(QStringLiteral("INSERT INTO roles (code, name, note, builtin) VALUES ('most', 'Почти всичко', '', 0)"));
    // The role gets the whole catalogue except the tested right, so a refusal can come from that
    // right alone. If an action checked a different right, it would succeed here and the test
    // would fail.
    for (const access::Right &r : access::catalogue()) {
        if (r.key != right)
            c.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('most', ?)"), {r.key});
    }
    c.db->exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES ('bori', 'Бори', 'most')"));
    c.user = QStringLiteral("Бори");
    // Taken after the role and the user are added, so these setup rows do not count as changes.
    const QString before = content(*c.db);

    bool ok = true;
    const QString answer = views::runAction(c.context(QString()), withId(key, ids), &ok);
    QVERIFY(!ok);
    // The answer names the missing right by its title and the role by its name, not by their
    // codes.
    QCOMPARE(answer, QStringLiteral("Нямате право за това действие: %1 (роля Почти всичко).").arg(access::rightTitle(right)));
    QCOMPARE(content(*c.db), before);
}

// The guiless main creates a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAdminActions)
#include "tst_adminactions.moc"
