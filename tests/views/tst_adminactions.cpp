#include "viewfixture.h"

#include "core/access.h"
#include "services/settings.h"
#include "views/actions.h"

using namespace tuvel;

// The action keys of the administration pages, each run against its service.
class TestAdminActions : public QObject {
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
};

void TestAdminActions::keys_data()
{
    QTest::addColumn<QString>("key"); // %1: the id of the record the fixture made
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("check"); // a query whose answer is "1" after a successful change
    const QString granted = access::rightTitle(QStringLiteral("admin.view"));
    QTest::newRow("setting on") << "setting:four_eyes:1" << "Настройката е включена."
                                << "SELECT value = '1' FROM settings WHERE key = 'four_eyes'";
    QTest::newRow("notice off") << "security:diskNotice:0" << "Напомнянето е изключено."
                                << "SELECT value = '0' FROM settings WHERE key = 'security.disk_notice'";
    QTest::newRow("grant") << "right:own:admin.view:1" << granted + ": разрешено"
                           << "SELECT COUNT(*) FROM role_rights WHERE role_code = 'own' AND right_key = 'admin.view'";
    QTest::newRow("revoke on any other flag") << "right:own:nom.view:true" << access::rightTitle("nom.view") + ": забранено"
                                              << "SELECT COUNT(*) = 0 FROM role_rights WHERE role_code = 'own' AND right_key = 'nom.view'";
    QTest::newRow("series off") << "range:active:%1:0" << "Серията е изключена."
                                << "SELECT active = 0 FROM doc_number_ranges";
    QTest::newRow("role") << "delete:role:own" << "Ролята е изтрита." << "SELECT COUNT(*) = 0 FROM roles WHERE code = 'own'";
    QTest::newRow("built-in role refused") << "delete:role:auditor" << "" << "SELECT COUNT(*) FROM roles WHERE code = 'auditor'";
    QTest::newRow("legal value") << "delete:legal:x.limit@2026-01-01" << "Стойността е изтрита."
                                 << "SELECT COUNT(*) = 0 FROM legal_params WHERE key = 'x.limit'";
    QTest::newRow("legal value without date") << "delete:legal:x.limit" << "" << "SELECT COUNT(*) FROM legal_params WHERE key = 'x.limit'";
    QTest::newRow("mapping") << "accmap:delete:%1" << "Съответствието е изтрито." << "SELECT COUNT(*) = 0 FROM account_map";
    QTest::newRow("activity") << "gdprreg:delete:%1" << "Дейността е изтрита от регистъра."
                              << "SELECT COUNT(*) = 0 FROM processing_register WHERE activity = 'Тест'";
    QTest::newRow("unlock") << "user:unlock:%1" << "Профилът е отключен."
                            << "SELECT locked_until IS NULL FROM users WHERE login = 'ana'";
}

void TestAdminActions::keys()
{
    QFETCH(QString, key);
    QFETCH(QString, message);
    QFETCH(QString, check);
    test::ViewCompany c;
    const auto id = [&](const QString &sql, const QVariantList &values = {}) {
        return c.db->exec(sql, values).lastInsertId().toLongLong();
    };
    c.db->exec(QStringLiteral("INSERT INTO roles (code, name, note, builtin) VALUES ('own', 'Своя', '', 0)"));
    c.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('own', 'nom.view')"));
    c.db->exec(QStringLiteral("INSERT INTO legal_params (key, valid_from, value, source) VALUES ('x.limit', '2026-01-01', '5', 'потребител')"));
    c.db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('6', 'Разходи', 'group'), ('601', 'А', 'expense'), ('602', 'Б', 'expense')"));
    QHash<QString, qint64> ids;
    ids.insert(QStringLiteral("range"), id(QStringLiteral("INSERT INTO doc_number_ranges (type_code, name, first_no, next_no, last_no) VALUES ('ФА', 'С', 1, 1, 9)")));
    ids.insert(QStringLiteral("accmap"), id(QStringLiteral("INSERT INTO account_map (old_code, new_code) VALUES ('601', '602')")));
    ids.insert(QStringLiteral("gdprreg"), id(QStringLiteral("INSERT INTO processing_register (activity) VALUES ('Тест')")));
    ids.insert(QStringLiteral("user"), id(QStringLiteral("INSERT INTO users (login, full_name, role, locked_until) VALUES ('ana', 'Ана', 'chief_accountant', '2999-01-01T00:00:00')")));
    c.user = QStringLiteral("Ана");
    if (key.contains(QLatin1String("%1")))
        key = key.arg(ids.value(key.section(QLatin1Char(':'), 0, 0)));

    bool ok = false;
    const QString answer = views::runAction(c.context(QString()), key, &ok);
    QCOMPARE(ok, !message.isEmpty());
    if (ok)
        QCOMPARE(answer, message);
    else
        QVERIFY(!answer.isEmpty() && answer != QStringLiteral("Непознато действие."));
    QCOMPARE(c.db->scalar(check).toString(), QStringLiteral("1"));
}

QTEST_GUILESS_MAIN(TestAdminActions)
#include "tst_adminactions.moc"
