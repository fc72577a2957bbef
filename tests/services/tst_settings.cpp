/*
 * Checks `SettingsService` and `settingInt` against a company database made anew in each test.
 * Values go in through the service, which checks the key and the user's right and files an audit
 * record, or straight into the table through `store`, which can hold texts the switches would not
 * write. The results are read back through the service and by SQL from the settings and the audit
 * log. A switch reads as on for the exact text "1" alone, and a number that cannot be read gives
 * the caller's fallback.
 */
#include "services/settings.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tuvel;

namespace {

struct Company : test::TempCompany {
    QString lastAction() const
    {
        // The highest id is the newest record, so this has to be called right after the action
        // under test.
        return db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString();
    }
    int auditCount() const { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toInt(); }
    // Inserts or overwrites by key, past the service's checks, so odd texts and even null can be
    // stored.
    void store(const QString &key, const QVariant &value) const
    {
        db->exec(QStringLiteral("INSERT INTO settings (key, value) VALUES (?, ?) "
                                "ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
                 {key, value});
    }
};

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void listWithSeededValues()
    {
        Company c;
        SettingsService s(*c.db, QStringLiteral("Мария"));
        const auto list = s.settings();
        // The list has a fixed order and length; the keys and seeded values below follow it by
        // index, as does `at(4)` for the caption of `four_eyes`.
        QCOMPARE(list.size(), 6);
        const QStringList keys = {"check_duplicates", "show_bgn", "backup_on_close",
                                  "storno_reverse", "four_eyes", "auto_signout"};
        const QList<bool> seeded = {true, false, true, false, false, true};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(list.at(i).key, keys.at(i));
            QCOMPARE(list.at(i).on, seeded.at(i));
        }
        QCOMPARE(list.at(4).caption, QStringLiteral("Разделение на въвеждащ и одобряващ при осчетоводяване"));

        // With its row gone the switch shows as off in the list, though it was seeded on, while
        // `isOn` leaves the answer to the caller's fallback.
        c.db->exec(QStringLiteral("DELETE FROM settings WHERE key = 'auto_signout'"));
        QVERIFY(!s.settings().at(5).on);
        QVERIFY(s.isOn(QStringLiteral("auto_signout"), true));
        QVERIFY(!s.isOn(QStringLiteral("auto_signout"), false));
    }

    void onlyOneReadsOn_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("on");
        QTest::newRow("1") << QVariant(QStringLiteral("1")) << true;
        QTest::newRow("space") << QVariant(QStringLiteral(" 1")) << false;
        QTest::newRow("zero first") << QVariant(QStringLiteral("01")) << false;
        QTest::newRow("word") << QVariant(QStringLiteral("да")) << false;
        QTest::newRow("empty") << QVariant(QString()) << false;
        QTest::newRow("null") << QVariant(QMetaType(QMetaType::QString)) << false;
    }
    void onlyOneReadsOn()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, on);
        Company c;
        c.store(QStringLiteral("show_bgn"), value);
        // The fallback is true, so a false result proves that the stored row decided. Even a null
        // value counts as off and does not bring in the fallback, unlike a missing row.
        QCOMPARE(SettingsService(*c.db, {}).isOn(QStringLiteral("show_bgn"), true), on);
    }

    void integers_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("seven") << QVariant(QStringLiteral("7")) << 7;
        QTest::newRow("negative") << QVariant(QStringLiteral("-3")) << -3;
        QTest::newRow("word") << QVariant(QStringLiteral("пет")) << 5;
        QTest::newRow("empty") << QVariant(QString()) << 5;
        QTest::newRow("null") << QVariant(QMetaType(QMetaType::QString)) << 5;
        // One above the largest 32-bit int, 2147483647: it must give the fallback and not a
        // wrapped number.
        QTest::newRow("too big") << QVariant(QStringLiteral("2147483648")) << 5;
    }
    void integers()
    {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        Company c;
        // A fallback of 99 and a result of 5 show that the value comes from the seeded row.
        QCOMPARE(settingInt(*c.db, "security.lock_after", 99), 5); // seeded
        c.store(QStringLiteral("security.lock_after"), value);
        QCOMPARE(settingInt(*c.db, "security.lock_after", 5), expected);
        QCOMPARE(settingInt(*c.db, "no.such.key", 12), 12);
    }

    void switchWithAudit()
    {
        Company c;
        SettingsService s(*c.db, QStringLiteral("Мария"));
        QVERIFY(s.set(QStringLiteral("four_eyes"), true).ok());
        QVERIFY(s.isOn(QStringLiteral("four_eyes"), false));
        QCOMPARE(c.lastAction(),
                 QStringLiteral("Включена настройка: Разделение на въвеждащ и одобряващ при осчетоводяване"));
        // The details are a JSON object with a `changes` array, whose first entry names the key
        // that was switched.
        const QJsonObject details =
            QJsonDocument::fromJson(c.db->scalar(QStringLiteral("SELECT details FROM audit_log ORDER BY id DESC LIMIT 1"))
                                        .toString()
                                        .toUtf8())
                .object();
        const QJsonObject change = details.value(u"changes").toArray().at(0).toObject();
        QCOMPARE(change.value(u"key").toString(), QStringLiteral("four_eyes"));
        QCOMPARE(c.db->scalar(QStringLiteral("SELECT user_name FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
                 QStringLiteral("Мария"));

        // The same state again still writes a record.
        const int before = c.auditCount();
        QVERIFY(s.set(QStringLiteral("four_eyes"), true).ok());
        QCOMPARE(c.auditCount(), before + 1);

        // This key is not among the six listed switches: it can be set all the same, and the audit
        // text shows the key in place of a caption.
        QVERIFY(s.set(QStringLiteral("vat.oss"), true).ok());
        QCOMPARE(c.lastAction(), QStringLiteral("Включена настройка: vat.oss"));
        QVERIFY(s.set(QStringLiteral("vat.oss"), false).ok());
        QCOMPARE(c.lastAction(), QStringLiteral("Изключена настройка: vat.oss"));
        // Switching off stores "0" and keeps the row, so `isOn` does not fall back afterwards.
        QCOMPARE(c.db->scalar(QStringLiteral("SELECT value FROM settings WHERE key = 'vat.oss'")).toString(),
                 QStringLiteral("0"));
    }

    void switchNeedsRight()
    {
        Company c;
        // The service is given a full name, and the role goes with that name here: the chief
        // accountant may change settings, the accountant may not.
        c.db->exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES "
                                  "('chief', 'Мария', 'chief_accountant'), ('acc', 'Иван', 'accountant')"));
        const int before = c.auditCount();
        const OpResult r = SettingsService(*c.db, QStringLiteral("Иван")).set(QStringLiteral("show_bgn"), true);
        QCOMPARE(r.error, QStringLiteral("Нямате право за това действие: Администрация · настройки и политика за вход "
                                         "(роля Оперативен счетоводител)."));
        QVERIFY(!SettingsService(*c.db, {}).isOn(QStringLiteral("show_bgn"), false));
        // The refused attempt is filed, the setting is not touched.
        QCOMPARE(c.auditCount(), before + 1);
        QCOMPARE(c.lastAction(), QStringLiteral("Отказано действие: ") + r.error);
        // The same call under the chief accountant's name passes, so the refusal above was due to
        // the role and not to the key.
        QVERIFY(SettingsService(*c.db, QStringLiteral("Мария")).set(QStringLiteral("show_bgn"), true).ok());
    }

    // Keys that other services keep with their own checks (and rights) are not switched from here.
    void keysOfOtherServicesRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("lock minutes") << "security.lock_minutes";
        QTest::newRow("password length") << "security.password_min_length";
        QTest::newRow("submitter id") << "nap.submitter.id";
        QTest::newRow("asset threshold") << "policy.asset_threshold";
        QTest::newRow("audit capture") << "audit.capture";
        // A capital letter in the prefix must not get a key past the check.
        QTest::newRow("other case") << "Security.lock_after";
    }
    void keysOfOtherServicesRefused()
    {
        QFETCH(QString, key);
        Company c;
        // Read before and after, so the comparison also holds for a key that has no row.
        const QVariant before = c.db->scalar(QStringLiteral("SELECT value FROM settings WHERE key = ?"), {key});
        const int audits = c.auditCount();
        const OpResult r = SettingsService(*c.db, QStringLiteral("Мария")).set(key, false);
        QCOMPARE(r.error, QStringLiteral("Настройката „%1“ не се превключва оттук: променя се в своята форма.").arg(key));
        QCOMPARE(c.db->scalar(QStringLiteral("SELECT value FROM settings WHERE key = ?"), {key}), before);
        // Unlike a missing right, this refusal leaves no audit record.
        QCOMPARE(c.auditCount(), audits);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
