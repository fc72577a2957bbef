/*
 * Creates, renames, deletes and re-rights user roles in a temporary company database and checks
 * the results. Each test builds its own company, acts through a service bound to one user's name,
 * and compares exact error texts. What was stored is then read back past the service, through the
 * access functions, plain SQL and the newest audit record. Since the audit check looks at the last
 * record only, it has to follow the action it is about before anything else is logged.
 */
#include "core/access.h"
#include "services/roles.h"
#include "testsupport.h"

using namespace tuvel;

namespace {

// Adds one user who may manage roles and one who may not. The service and the access checks are
// given the full name, not the login, so the names inserted here must match those the tests pass.
struct Company : test::TempCompany {
    Company()
    {
        db->exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES "
                                "('chief', 'Мария', 'chief_accountant'), ('acc', 'Иван', 'accountant')"));
    }
    // Builds a new service on every call, acting as the chief accountant; it borrows the company's
    // database.
    RoleService admin() const { return RoleService(*db, QStringLiteral("Мария")); }
    QString lastAction() const
    {
        return db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString();
    }
    int count(const QString &sql, const QVariantList &values = {}) const { return db->scalar(sql, values).toInt(); }
    int rightRows(const QString &code) const
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM role_rights WHERE role_code = ?"), {code});
    }
};

} // namespace

class TestRoles : public QObject {
    Q_OBJECT

private slots:
    void createCopies_data()
    {
        // The expected number serves three checks: the stored rows, the audit text and the role
        // list. The first three counts pin the size of the built-in roles, so a right added to one
        // of them changes its number here.
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("rights");
        QTest::newRow("chief") << "chief_accountant" << 45;
        QTest::newRow("auditor") << "auditor" << 13;
        QTest::newRow("accountant") << "accountant" << 38;
        QTest::newRow("none") << "" << 0;
        // An unknown source role is not an error: the new role simply starts without rights, as
        // with an empty source.
        QTest::newRow("unknown") << "ghost" << 0;
    }
    void createCopies()
    {
        QFETCH(QString, from);
        QFETCH(int, rights);
        Company c;
        QString code;
        // Blanks around and inside the name and the note are there to be collapsed to single ones
        // before storing.
        const OpResult r = c.admin().create(QStringLiteral("  Касиер   на  смяна "), QStringLiteral(" нощна  смяна "), from, &code);
        QVERIFY2(r.ok(), qPrintable(r.error));
        // A role is identified by its text code, handed back through the last argument, so the
        // numeric id of the result stays 0.
        QCOMPARE(r.id, 0);
        QCOMPARE(code, QStringLiteral("role_kasier_na_smyana"));
        QCOMPARE(c.db->scalar(QStringLiteral("SELECT name || '|' || note || '|' || builtin FROM roles WHERE code = ?"), {code})
                     .toString(),
                 QStringLiteral("Касиер на смяна|нощна смяна|0"));
        QCOMPARE(c.rightRows(code), rights);
        QCOMPARE(c.lastAction(), QStringLiteral("Създадена роля Касиер на смяна с %1 права").arg(rights));
        // The new role is listed after the built-in ones, hence the last entry.
        QCOMPARE(access::roles(*c.db).last().rightCount, rights);
    }

    void codesAndNames()
    {
        Company c;
        QString code;
        { const auto r0 = c.admin().create(QStringLiteral("Склад 1"), {}, {}, &code); QVERIFY2(r0.ok(), qPrintable(r0.error)); }
        QCOMPARE(code, QStringLiteral("role_sklad_1"));
        // Different names can reduce to one code: here the hyphen, and below the doubled blank
        // with the sign, both give role_sklad_1. The name is accepted and the code gets the next
        // suffix, _2 and then _3.
        QVERIFY(c.admin().create(QStringLiteral("склад-1"), {}, {}, &code).ok());
        QCOMPARE(code, QStringLiteral("role_sklad_1_2"));
        QVERIFY(c.admin().create(QStringLiteral("Склад  №1"), {}, {}, &code).ok());
        QCOMPARE(code, QStringLiteral("role_sklad_1_3"));
        QVERIFY(c.admin().create(QStringLiteral("!!!"), {}, {}, &code).ok());
        // A name without a letter or digit leaves nothing to build a code from, so a fixed stem is
        // used, numbered in the same way.
        QCOMPARE(code, QStringLiteral("role_firma"));
        QVERIFY(c.admin().create(QStringLiteral("???"), {}, {}, &code).ok());
        QCOMPARE(code, QStringLiteral("role_firma_2"));

        code = QStringLiteral("untouched");
        // The name is compared after trimming, so blanks around it do not get a duplicate through.
        // A refusal leaves the caller's code variable as it was, checked two lines below.
        QCOMPARE(c.admin().create(QStringLiteral(" Одитор "), {}, {}, &code).error, QStringLiteral("Вече има роля „Одитор“."));
        QCOMPARE(c.admin().create(QStringLiteral("   "), {}, {}, &code).error, QStringLiteral("Въведете име на ролята."));
        QCOMPARE(code, QStringLiteral("untouched"));
        const auto roles = access::roles(*c.db);
        // Three built-in roles and the five created above; the created ones follow in order of
        // creation, from index 3 to 7.
        QCOMPARE(roles.size(), 8);
        QCOMPARE(roles.at(3).code, QStringLiteral("role_sklad_1"));
        QCOMPARE(roles.at(7).code, QStringLiteral("role_firma_2"));

        // A name with a place marker in it is taken as it is.
        QVERIFY(c.admin().create(QStringLiteral("Смяна %1"), {}, QStringLiteral("auditor"), &code).ok());
        // Filling the text by chained arg() calls would break here: once the name is in, its own
        // %1 is the lowest marker, and the 13 would land inside the name.
        QCOMPARE(c.lastAction(), QStringLiteral("Създадена роля Смяна %1 с 13 права"));
    }

    void renameAndRights()
    {
        Company c;
        QString code;
        QVERIFY(c.admin().create(QStringLiteral("Касиер"), {}, QStringLiteral("auditor"), &code).ok());

        // A role's own name does not count as taken, so the note can be changed alone.
        QVERIFY(c.admin().rename(code, QStringLiteral("Касиер"), QStringLiteral("само каса")).ok());
        QCOMPARE(access::roleNote(*c.db, code), QStringLiteral("само каса"));
        // Renaming leaves the code alone, so the users and rights that refer to it stay attached.
        QVERIFY(c.admin().rename(code, QStringLiteral(" Главен  касиер "), {}).ok());
        QCOMPARE(access::roleName(*c.db, code), QStringLiteral("Главен касиер"));
        QCOMPARE(c.lastAction(), QStringLiteral("Преименувана роля Главен касиер"));
        QCOMPARE(c.admin().rename(code, QStringLiteral("Одитор"), {}).error, QStringLiteral("Вече има роля „Одитор“."));
        QCOMPARE(c.admin().rename(code, QString(), {}).error, QStringLiteral("Въведете име на ролята."));
        QCOMPARE(c.admin().rename(QStringLiteral("role_none"), QStringLiteral("Х"), {}).error,
                 QStringLiteral("Няма такава роля."));

        // A user of the role gains and loses the right at the next check.
        c.db->exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES ('cash', 'Пенка', ?)"), {code});
        QVERIFY(!access::can(*c.db, QStringLiteral("Пенка"), QStringLiteral("bank.enter")));
        QVERIFY(c.admin().setRight(code, QStringLiteral("bank.enter"), true).ok());
        QCOMPARE(c.lastAction(), QStringLiteral("Роля Главен касиер: дадено право „Банка и каса · въвеждане и редакция“"));
        QVERIFY(access::can(*c.db, QStringLiteral("Пенка"), QStringLiteral("bank.enter")));
        const int records = c.count(QStringLiteral("SELECT COUNT(*) FROM audit_log"));
        // Giving a right already held succeeds and is logged with one more record, but adds no
        // second row: 13 copied from the auditor plus 1 makes 14.
        QVERIFY(c.admin().setRight(code, QStringLiteral("bank.enter"), true).ok());
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM audit_log")), records + 1);
        QCOMPARE(c.rightRows(code), 14);
        QVERIFY(c.admin().setRight(code, QStringLiteral("ops.view"), false).ok());
        QCOMPARE(c.lastAction(), QStringLiteral("Роля Главен касиер: отнето право „Операции · преглед“"));
        QVERIFY(!access::can(*c.db, QStringLiteral("Пенка"), QStringLiteral("ops.view")));
        QCOMPARE(c.rightRows(code), 13);

        QCOMPARE(c.admin().setRight(code, QStringLiteral("bank.fly"), true).error, QStringLiteral("Непознато право bank.fly."));
        QCOMPARE(c.admin().setRight(QStringLiteral("role_none"), QStringLiteral("ops.view"), true).error,
                 QStringLiteral("Няма такава роля."));
    }

    void builtinProtected()
    {
        Company c;
        const QString unchanged = QStringLiteral("Вградените роли не се променят. Създайте своя роля като копие.");
        QCOMPARE(c.admin().setRight(QStringLiteral("accountant"), QStringLiteral("sales.post"), false).error, unchanged);
        // The new name is free, so the refusal can only come from the role being built in.
        QCOMPARE(c.admin().rename(QStringLiteral("auditor"), QStringLiteral("Проверител"), {}).error, unchanged);
        QCOMPARE(c.admin().remove(QStringLiteral("chief_accountant")).error,
                 QStringLiteral("Вградена роля не може да бъде изтрита."));
        QCOMPARE(c.rightRows(QStringLiteral("accountant")), 38);
        QCOMPARE(access::roleName(*c.db, QStringLiteral("auditor")), QStringLiteral("Одитор"));
    }

    void removeRole()
    {
        Company c;
        QString code;
        QVERIFY(c.admin().create(QStringLiteral("Касиер"), {}, QStringLiteral("accountant"), &code).ok());
        // The holder is inactive, and still blocks the deletion.
        c.db->exec(QStringLiteral("INSERT INTO users (login, full_name, role, active) VALUES ('old', 'Стар', ?, 0)"), {code});
        QCOMPARE(c.admin().remove(code).error,
                 QStringLiteral("Ролята е дадена на потребители. Сменете им ролята и опитайте отново."));
        c.db->exec(QStringLiteral("UPDATE users SET role = 'auditor' WHERE login = 'old'"));
        QVERIFY(c.admin().remove(code).ok());
        QCOMPARE(c.lastAction(), QStringLiteral("Изтрита роля Касиер"));
        // The role's rights go with it; rows left behind would pass to whichever role took the
        // code next.
        QCOMPARE(c.rightRows(code), 0);
        QCOMPARE(c.admin().remove(code).error, QStringLiteral("Няма такава роля."));
    }

    void needsRight()
    {
        Company c;
        RoleService acc(*c.db, QStringLiteral("Иван"));
        const QString refusal = QStringLiteral(
            "Нямате право за това действие: Администрация · потребители, роли и права (роля Оперативен счетоводител).");
        QCOMPARE(acc.create(QStringLiteral("Касиер"), {}, {}).error, refusal);
        QCOMPARE(c.lastAction(), QStringLiteral("Отказано действие: ") + refusal);
        // The right to manage roles is checked first: a built-in role, an unknown right and
        // unknown roles all get this same refusal, which tells nothing about what exists.
        QCOMPARE(acc.setRight(QStringLiteral("accountant"), QStringLiteral("x"), true).error, refusal);
        QCOMPARE(acc.remove(QStringLiteral("ghost")).error, refusal);
        QCOMPARE(acc.rename(QStringLiteral("ghost"), QStringLiteral("Х"), {}).error, refusal);
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM roles")), 3);
    }

    // A holder of "admin.users" alone cannot widen their own role, nor copy a stronger role.
    void noEscalationThroughRoles()
    {
        Company c;
        QString code;
        QVERIFY(c.admin().create(QStringLiteral("Администратор"), {}, {}, &code).ok());
        QVERIFY(c.admin().setRight(code, QStringLiteral("admin.users"), true).ok());
        c.db->exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES ('adm', 'Админ', ?)"), {code});
        const RoleService asAdmin(*c.db, QStringLiteral("Админ"));
        const int roles = c.count(QStringLiteral("SELECT COUNT(*) FROM roles"));

        QCOMPARE(asAdmin.setRight(code, QStringLiteral("sales.post"), true).error,
                 QStringLiteral("Не можете да давате право, което нямате: Продажби · осчетоводяване и сторно."));
        // The copy is refused as a whole, naming one missing right; no role with a reduced set is
        // left behind.
        QCOMPARE(asAdmin.create(QStringLiteral("Всичко"), {}, QStringLiteral("chief_accountant")).error,
                 QStringLiteral("Не можете да давате право, което нямате: Операции · преглед."));
        QCOMPARE(c.rightRows(code), 1);
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM roles")), roles);

        // Rights they hold can be given, and any right taken away.
        QString copy;
        QVERIFY(asAdmin.create(QStringLiteral("Копие"), {}, code, &copy).ok());
        QVERIFY(asAdmin.setRight(copy, QStringLiteral("admin.users"), true).ok());
        QVERIFY(c.admin().setRight(copy, QStringLiteral("sales.post"), true).ok());
        // Taking away is not bound by the user's own rights: this user does not hold sales.post.
        // The copy ends at 1 + 1 - 1 = 1 right.
        QVERIFY(asAdmin.setRight(copy, QStringLiteral("sales.post"), false).ok());
        QCOMPARE(c.rightRows(copy), 1);
    }
};

QTEST_GUILESS_MAIN(TestRoles)
#include "tst_roles.moc"
