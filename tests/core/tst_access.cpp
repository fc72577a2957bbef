/*
 * Checks who may do what in a company's books: the catalogue of rights, the rights of each
 * built-in role, and the answers given for an actor. The tests that need data open their own
 * temporary company and write users straight into its table, so none depends on rows left by
 * another. They then ask through the access functions and compare whole lists, exact messages and
 * the rows a refusal leaves in the audit log. The last test puts a refusal inside a transaction
 * and checks that its log row outlives a rollback.
 */
#include "core/access.h"
#include "core/audit.h"
#include "testsupport.h"

using namespace tuvel;

namespace {

// Writes the row directly, so a test can store a role code that has no role behind it, such as
// ghost_role in checks(), or a user who is no longer active.
void addUser(const Database &db, const QString &login, const QString &name, const QString &role, bool active = true)
{
    db.exec(QStringLiteral("INSERT INTO users (login, full_name, role, active) VALUES (?, ?, ?, ?)"),
            {login, name, role, active ? 1 : 0});
}

// Keeps the order of the rights, since callers compare the result with lists where order counts.
QStringList keys(const QList<access::Right> &rights)
{
    QStringList k;
    for (const auto &r : rights)
        k << r.key;
    return k;
}

} // namespace

class TestAccess : public QObject {
    Q_OBJECT

private slots:
    // The order is part of what is tested, not just the set. The positions used at the end follow
    // from it: ops, sales and buy take 0 to 11, the four common bank rights 12 to 15, so
    // bank.approve is at 16. A right added before it shifts that index as well as the total of 45.
    void catalogueOrder()
    {
        const auto rights = access::catalogue();
        QCOMPARE(rights.size(), 45);
        const QStringList expected = QStringLiteral(
            "ops.view ops.enter ops.delete ops.post sales.view sales.enter sales.delete sales.post buy.view buy.enter "
            "buy.delete buy.post bank.view bank.enter bank.delete bank.post bank.approve vat.view vat.enter vat.delete "
            "vat.post fa.view fa.enter fa.delete fa.post inv.view inv.enter inv.delete inv.post hr.view hr.enter "
            "hr.delete hr.post rep.view fs.view fs.close nom.view nom.partners nom.manage admin.view admin.audit "
            "admin.company admin.users admin.settings admin.backup").split(QLatin1Char(' '));
        QCOMPARE(keys(rights), expected);
        QCOMPARE(rights.at(16).moduleTitle, QStringLiteral("Банка и каса"));
        QCOMPARE(rights.at(16).module, QStringLiteral("bank"));
        QCOMPARE(rights.at(16).title, QStringLiteral("Одобряване на плащания към банката"));
    }

    // A known key reads as its module's title, a middle dot and the right's own title. An unknown
    // key comes back unchanged, and keys are case-sensitive, so Sales.post is not sales.post.
    // Sharing a module's prefix is not enough either: the catalogue has rep.view but no rep.enter.
    void titles_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("known");
        QTest::newRow("sales.post") << "sales.post" << "Продажби · осчетоводяване и сторно" << true;
        QTest::newRow("admin.users") << "admin.users" << "Администрация · потребители, роли и права" << true;
        QTest::newRow("fs.close") << "fs.close" << "Отчети · приключване и отключване на периоди и година" << true;
        QTest::newRow("admin.backup: what it guards")
            << "admin.backup" << "Администрация · архивиране, възстановяване и изнасяне на данните" << true;
        QTest::newRow("capital") << "Sales.post" << "Sales.post" << false;
        QTest::newRow("unknown") << "rep.enter" << "rep.enter" << false;
    }
    void titles()
    {
        QFETCH(QString, key);
        QFETCH(QString, title);
        QFETCH(bool, known);
        QCOMPARE(access::rightTitle(key), title);
        QCOMPARE(access::isKnown(key), known);
    }

    // Neither column decides the module alone. Type Ф goes to sales or buy by its kind, ВЗ to bank
    // or hr, while kind stock goes to inv for СР but to ops for СИ.
    void modules_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("module");
        QTest::newRow("sell") << "Ф" << "sell" << "sales";
        QTest::newRow("cash") << "ВЗ" << "cash" << "bank";
        QTest::newRow("bank") << "ББ" << "bank" << "bank";
        QTest::newRow("buy") << "Ф" << "buy" << "buy";
        QTest::newRow("vop") << "ВОП" << "vop" << "vat";
        QTest::newRow("payroll") << "ВЗ" << "payroll" << "hr";
        QTest::newRow("stock receipt") << "СР" << "stock" << "inv";
        QTest::newRow("other stock") << "СИ" << "stock" << "ops";
        QTest::newRow("order") << "МО" << "order" << "ops";
    }
    // The entry rights of a document are its module's three, each of the catalogue.
    void modules()
    {
        QFETCH(QString, type);
        QFETCH(QString, kind);
        QFETCH(QString, module);
        const rights::EntryRights set = rights::forEntry(type, kind);
        using rights::DocumentOp;
        // Pairs each operation with the key ending it must give: for the sell row, Post must yield
        // sales.post.
        for (const auto &[op, name] : {std::pair{DocumentOp::Enter, "enter"}, std::pair{DocumentOp::Delete, "delete"},
                                       std::pair{DocumentOp::Post, "post"}}) {
            QCOMPARE(set.of(op), module + QLatin1Char('.') + QLatin1String(name));
            QVERIFY(access::isKnown(set.of(op)));
        }
        QCOMPARE(rights::viewOf(module), module + QStringLiteral(".view"));
    }

    // The totals follow from the lists built below. The catalogue has 12 view rights, and
    // admin.audit makes the auditor's 13. The accountant adds three rights in each of eight
    // modules and nom.partners: 13 + 24 + 1 = 38. A role code that does not exist is its own name,
    // with an empty note and no rights.
    void builtinRoles()
    {
        test::TempCompany c;
        const auto list = access::roles(*c.db);
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(0).code, QStringLiteral("chief_accountant"));
        QCOMPARE(list.at(0).rightCount, 45);
        QVERIFY(list.at(0).builtin);
        QCOMPARE(list.at(1).code, QStringLiteral("accountant"));
        QCOMPARE(list.at(1).rightCount, 38);
        QCOMPARE(list.at(2).code, QStringLiteral("auditor"));
        QCOMPARE(list.at(2).rightCount, 13);
        QCOMPARE(access::roleName(*c.db, QStringLiteral("auditor")), QStringLiteral("Одитор"));
        QCOMPARE(access::roleNote(*c.db, QStringLiteral("auditor")), QStringLiteral("Само преглед и справки"));
        QCOMPARE(access::roleName(*c.db, QStringLiteral("ghost")), QStringLiteral("ghost"));
        QCOMPARE(access::roleNote(*c.db, QStringLiteral("ghost")), QString());

        // Exactly the rights of each built-in role.
        QStringList views;
        // The view rights are taken from the catalogue by their ending, so a new one joins the
        // expected lists by itself, but the counts above must then be changed by hand.
        for (const auto &r : access::catalogue()) {
            if (r.key.endsWith(QLatin1String(".view")))
                views << r.key;
        }
        QStringList auditor = views;
        auditor << QStringLiteral("admin.audit");
        QStringList accountant = auditor;
        for (const QString m : {"ops", "sales", "buy", "bank", "vat", "fa", "inv", "hr"}) {
            for (const QString op : {".enter", ".delete", ".post"})
                accountant << m + op;
        }
        accountant << QStringLiteral("nom.partners");
        // For these two roles only the set of rights is compared, whatever the order. The chief
        // accountant's list is compared unsorted and must follow the catalogue.
        auto sorted = [](QStringList l) { l.sort(); return l; };
        QCOMPARE(sorted(access::rightsOf(*c.db, QStringLiteral("auditor"))), sorted(auditor));
        QCOMPARE(sorted(access::rightsOf(*c.db, QStringLiteral("accountant"))), sorted(accountant));
        QCOMPARE(access::rightsOf(*c.db, QStringLiteral("chief_accountant")), keys(access::catalogue()));
        QVERIFY(access::rightsOf(*c.db, QStringLiteral("ghost")).isEmpty());
        // The seven rights that separate 38 from 45. The loop checks both directions: a catalogue
        // right is either in the accountant's list or named here, never both and never neither.
        const QStringList missing = {"bank.approve", "fs.close", "nom.manage", "admin.company", "admin.users",
                                     "admin.settings", "admin.backup"};
        for (const auto &r : access::catalogue())
            QCOMPARE(accountant.contains(r.key), !missing.contains(r.key));
    }

    // While a company has no active user, whoever asks holds all 45 rights: an empty actor, an
    // unknown name or the login of an inactive user.
    void openCompanyHoldsEverything()
    {
        test::TempCompany c;
        // The user must be inactive. Once active users exist, as in checks(), an inactive or
        // unknown actor holds nothing.
        addUser(*c.db, QStringLiteral("old"), QStringLiteral("Стар"), QStringLiteral("auditor"), false);
        for (const QString actor : {"", "Някой", "old"}) {
            QVERIFY(access::can(*c.db, actor, QStringLiteral("admin.users")));
            QCOMPARE(access::denied(*c.db, actor, QStringLiteral("fs.close")), QString());
            QCOMPARE(access::rightsOfUser(*c.db, actor).size(), 45);
        }
    }

    // With active users in place, rights come from the actor's role, and the actor may be given by
    // login or by full name: acc and Иван Иванов get the same answer.
    void checks()
    {
        test::TempCompany c;
        const Database &db = *c.db;
        addUser(db, QStringLiteral("chief"), QStringLiteral("Мария Петрова"), QStringLiteral("chief_accountant"));
        addUser(db, QStringLiteral("acc"), QStringLiteral("Иван Иванов"), QStringLiteral("accountant"));
        addUser(db, QStringLiteral("aud"), QStringLiteral("Петя Одиторова"), QStringLiteral("auditor"));
        addUser(db, QStringLiteral("gone"), QStringLiteral("Напуснал"), QStringLiteral("chief_accountant"), false);
        addUser(db, QStringLiteral("odd"), QStringLiteral("Странен"), QStringLiteral("ghost_role"));

        // The system actor has no row among the users and still holds everything in the catalogue.
        QVERIFY(access::can(db, access::System, QStringLiteral("admin.users")));
        QCOMPARE(access::rightsOfUser(db, access::System).size(), 45);

        // A right the catalogue lacks is held by nobody.
        QTest::ignoreMessage(QtWarningMsg, "No right anything.at.all in the catalogue");
        // The chief accountant holds the whole catalogue, so this refusal can come only from the
        // key being unknown. The expected warning is announced before the call, as Qt Test needs,
        // and the test fails if it does not come.
        QVERIFY(!access::can(db, QStringLiteral("Мария Петрова"), QStringLiteral("anything.at.all")));
        QTest::ignoreMessage(QtWarningMsg, "No right fs.enter in the catalogue");
        QVERIFY(!access::can(db, access::System, QStringLiteral("fs.enter")));
        QVERIFY(access::can(db, QStringLiteral("chief"), QStringLiteral("fs.close")));
        QVERIFY(access::can(db, QStringLiteral("acc"), QStringLiteral("sales.post")));
        QVERIFY(access::can(db, QStringLiteral("Иван Иванов"), QStringLiteral("sales.post")));
        QVERIFY(!access::can(db, QStringLiteral("Иван Иванов"), QStringLiteral("fs.close")));
        QTest::ignoreMessage(QtWarningMsg, "No right anything.at.all in the catalogue");
        QVERIFY(!access::can(db, QStringLiteral("Иван Иванов"), QStringLiteral("anything.at.all")));
        // An inactive user has no role here, though the row still names chief_accountant.
        QCOMPARE(access::roleOf(db, QStringLiteral("Напуснал")), QString());
        QCOMPARE(access::roleOf(db, QString()), QString());
        QCOMPARE(access::roleOf(db, QStringLiteral("acc")), QStringLiteral("accountant"));
        QCOMPARE(access::rightsOfUser(db, QStringLiteral("aud")).size(), 13);
        QVERIFY(access::rightsOfUser(db, QStringLiteral("Непознат")).isEmpty());

        // The refusal names the right by its title and the role by its name, or by its code when
        // the role does not exist, as for odd below. An actor without an active user gets a
        // different sentence, with no role in it. Unlike can(), denied() also writes to the log:
        // four can() calls above returned false, yet the count below is three.
        QCOMPARE(access::denied(db, QStringLiteral("Петя Одиторова"), QStringLiteral("sales.post")),
                 QStringLiteral("Нямате право за това действие: Продажби · осчетоводяване и сторно (роля Одитор)."));
        QCOMPARE(access::denied(db, QStringLiteral("Напуснал"), QStringLiteral("sales.post")),
                 QStringLiteral("Няма влязъл потребител с права за това действие (Продажби · осчетоводяване и сторно)."));
        QCOMPARE(access::denied(db, QStringLiteral("odd"), QStringLiteral("ops.view")),
                 QStringLiteral("Нямате право за това действие: Операции · преглед (роля ghost_role)."));
        QCOMPARE(access::denied(db, QStringLiteral("acc"), QStringLiteral("ops.view")), QString());

        // Each refusal above left one journalled attempt; a granted check leaves none.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM audit_log WHERE action LIKE 'Отказано действие: %'")).toInt(), 3);
        // The newest row belongs to the refusal of odd. It keeps the actor as passed in, here the
        // login, and the key of the right in its note.
        QSqlQuery last = db.exec(QStringLiteral("SELECT user_name, action, entity, details FROM audit_log ORDER BY id DESC LIMIT 1"));
        QVERIFY(last.next());
        QCOMPARE(last.value(0).toString(), QStringLiteral("odd"));
        QCOMPARE(last.value(1).toString(),
                 QStringLiteral("Отказано действие: Нямате право за това действие: Операции · преглед (роля ghost_role)."));
        QVERIFY(last.value(2).isNull());
        QCOMPARE(last.value(3).toString(), QStringLiteral("{\"note\":\"ops.view\"}"));

        // Two users have the chief accountant's role, but the inactive one is not counted.
        const auto list = access::roles(db);
        QCOMPARE(list.at(0).userCount, 1);
        QCOMPARE(list.at(1).userCount, 1);
    }

    void refusalInsideAnotherOperation_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::newRow("the operation commits") << true;
        QTest::newRow("the operation rolls back") << false;
    }

    // A refusal must stay in the log whether the operation around it commits or not, and must not
    // disturb the operation's own entry.
    void refusalInsideAnotherOperation()
    {
        QFETCH(bool, commit);
        test::TempCompany c;
        const Database &db = *c.db;
        addUser(db, QStringLiteral("aud"), QStringLiteral("Петя Одиторова"), QStringLiteral("auditor"));
        audit::takePending(db, 100);
        const int before = db.scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toInt();
        {
            // An operation asks for a right of its actor half-way, after it changed data.
            Transaction tx(db);
            db.exec(QStringLiteral("INSERT INTO partners (name) VALUES ('Алфа ООД')"));
            QVERIFY(!access::denied(db, QStringLiteral("aud"), QStringLiteral("sales.post")).isEmpty());
            writeAudit(db, QStringLiteral("Мария"), QStringLiteral("Нов контрагент"));
            // Without the commit, leaving the block undoes the new partner and its log entry.
            if (commit)
                tx.commit();
        }
        QSqlQuery q = db.exec(QStringLiteral("SELECT user_name, details FROM audit_log WHERE action LIKE 'Отказано действие: %'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("aud"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("{\"note\":\"sales.post\"}"));
        q.finish();
        // A commit adds two rows, the refusal and the new partner's entry; a rollback leaves the
        // refusal alone.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toInt(), before + (commit ? 2 : 1));
        if (commit) {
            const QString details =
                db.scalar(QStringLiteral("SELECT details FROM audit_log WHERE action = 'Нов контрагент'")).toString();
            // writeAudit() was given no partner name, so the name in the details comes from the
            // change made in the transaction. Finding it here shows that the refusal logged in
            // between did not use that change up.
            QVERIFY2(details.contains(QStringLiteral("Алфа ООД")), qPrintable(details));
        }
    }
};

QTEST_GUILESS_MAIN(TestAccess)
#include "tst_access.moc"
