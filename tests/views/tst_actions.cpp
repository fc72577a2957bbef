#include "services/postfixture.h"

#include "core/periods.h"
#include "views/actions.h"

using namespace tuvel;

namespace {

const QString Unknown = QStringLiteral("Непознато действие.");

// Books for posting, with March 2026 as the current month.
struct Company : test::PostBooks {
    views::Context context(const QString &user = QStringLiteral("Иван Петров")) const
    {
        return views::Context{*db, user, {}, QDate(2026, 3, 1), QDate(2026, 3, 15), {}, {}, {}, false};
    }
    // The flag starts true so that a dispatcher leaving it untouched is caught.
    QString run(const QString &key, bool *ok, const QString &user = QStringLiteral("Иван Петров")) const
    {
        *ok = true;
        return views::runAction(context(user), key, ok);
    }
    int closedMonths() const { return count(QStringLiteral("SELECT COUNT(*) FROM periods WHERE status = 'closed'")); }
};

} // namespace

class TestActions : public QObject {
    Q_OBJECT

private slots:
    // Keys that match no verb, verbs matched case-sensitively and whole, and verbs not run by this program yet.
    void unknownKeys_data()
    {
        QTest::addColumn<QString>("key");
        for (const char *key :
             {"", "hello", "close:2025-12", "Close", "POST:1", "closex", " post:1", "vat:filed:2026-2:1",
              "cashvat:protocols", "monthend:run:2026-3", "monthend:post:2026-3", "book:on", "book:close:2025",
              "declpay:2026-3", "deferrals:run", "year:close", "year:carry", "year:", "templates:recurring",
              "assets:accrue", "payroll:prepare", "payroll:post", "delete:7", "order:approve:1", "trade:convert:1"})
            QTest::newRow(key[0] ? key : "empty") << QString::fromUtf8(key);
    }

    void unknownKeys()
    {
        QFETCH(QString, key);
        Company c;
        const qint64 draft = c.service().save(test::PostBooks::order(QStringLiteral("602"), QStringLiteral("401"), 100), false).id;
        const QString before = c.content();
        bool ok = true;
        QCOMPARE(c.run(key, &ok), Unknown);
        QVERIFY(!ok);
        QCOMPARE(c.content(), before);
        QCOMPARE(c.field(QStringLiteral("status"), draft), QStringLiteral("draft"));
    }

    // "post:" id: the id read as an integer (anything else as 0), the service's refusal unchanged.
    void post_data()
    {
        QTest::addColumn<QString>("key"); // %1: the draft's id
        QTest::addColumn<bool>("auditor");
        QTest::addColumn<QString>("message"); // empty: the service's own refusal, compared below
        QTest::addColumn<bool>("posted");

        QTest::newRow("draft") << "post:%1" << false << "Осчетоводен МО 1" << true;
        QTest::newRow("not an integer") << "post:abc" << false << "Документът не съществува." << false;
        QTest::newRow("missing id") << "post:" << false << "Документът не съществува." << false;
        QTest::newRow("trailing text") << "post:%1x" << false << "Документът не съществува." << false;
        QTest::newRow("unknown id") << "post:99999" << false << "Документът не съществува." << false;
        QTest::newRow("no right") << "post:%1" << true << "" << false;
    }

    void post()
    {
        QFETCH(QString, key);
        QFETCH(bool, auditor);
        QFETCH(QString, message);
        QFETCH(bool, posted);
        Company c;
        const qint64 draft = c.service().save(test::PostBooks::order(QStringLiteral("602"), QStringLiteral("401"), 100), false).id;
        QVERIFY(draft > 0);
        const QString user = auditor ? c.auditor() : QStringLiteral("Иван Петров");
        if (message.isEmpty()) {
            message = c.service(user).post(draft).error;
            QVERIFY(message.startsWith(QStringLiteral("Нямате право")));
        }
        bool ok = false;
        QCOMPARE(c.run(key.contains(u'%') ? key.arg(draft) : key, &ok, user), message);
        QCOMPARE(ok, posted);
        QCOMPARE(c.field(QStringLiteral("status"), draft), posted ? QStringLiteral("posted") : QStringLiteral("draft"));
    }

    void postingTwiceIsRefused()
    {
        Company c;
        const qint64 draft = c.service().save(test::PostBooks::order(QStringLiteral("602"), QStringLiteral("401"), 100), false).id;
        bool ok = false;
        c.run(QStringLiteral("post:%1").arg(draft), &ok);
        QVERIFY(ok);
        QCOMPARE(c.run(QStringLiteral("post:%1").arg(draft), &ok), QStringLiteral("Документът вече е осчетоводен."));
        QVERIFY(!ok);
    }

    // "close" and keys beginning "reopen": the current month, or the year-month after "reopen:".
    void periods_data()
    {
        QTest::addColumn<QStringList>("closed"); // months closed beforehand, in order
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("accountant");
        QTest::addColumn<QString>("message"); // empty: the service's refusal of the right
        QTest::addColumn<int>("change"); // closed months after minus before

        const QStringList upToMarch{QStringLiteral("2026-1"), QStringLiteral("2026-2"), QStringLiteral("2026-3")};
        const QStringList upToFebruary = upToMarch.mid(0, 2);
        QTest::newRow("close") << upToFebruary << "close" << false << "Приключен и заключен период 03.2026" << 1;
        QTest::newRow("close out of order") << QStringList() << "close" << false << "Първо приключете период 01.2026."
                                            << 0;
        QTest::newRow("close twice") << upToMarch << "close" << false << "Период 03.2026 вече е приключен." << 0;
        QTest::newRow("reopen") << upToMarch << "reopen" << false << "Отключен период 03.2026" << -1;
        QTest::newRow("reopen with a tail") << upToMarch << "reopenx" << false << "Отключен период 03.2026" << -1;
        QTest::newRow("reopen open month") << upToFebruary << "reopen" << false << "Период 03.2026 не е приключен."
                                           << 0;
        QTest::newRow("reopen year-month") << QStringList{QStringLiteral("2025-12")} << "reopen:2025-12" << false
                                           << "Отключен период 12.2025" << -1;
        QTest::newRow("reopen padded month") << upToFebruary << "reopen:2026-02" << false << "Отключен период 02.2026"
                                             << -1;
        QTest::newRow("reopen not the latest") << upToMarch << "reopen:2026-1" << false
                                               << "Първо отключете период 03.2026." << 0;
        QTest::newRow("reopen without month") << upToMarch << "reopen:2026" << false << "Период 00.2026 не е приключен." << 0;
        QTest::newRow("reopen malformed") << upToMarch << "reopen:abc-x" << false << "Период 00.0 не е приключен." << 0;
        QTest::newRow("reopen empty") << upToMarch << "reopen:" << false << "Период 00.0 не е приключен." << 0;
        QTest::newRow("close without right") << upToFebruary << "close" << true << "" << 0;
        QTest::newRow("reopen without right") << upToMarch << "reopen" << true << "" << 0;
    }

    void periods()
    {
        QFETCH(QStringList, closed);
        QFETCH(QString, key);
        QFETCH(bool, accountant);
        QFETCH(QString, message);
        QFETCH(int, change);
        Company c;
        for (const QString &ym : std::as_const(closed))
            c.closeMonth(ym.section(u'-', 0, 0).toInt(), ym.section(u'-', 1, 1).toInt());
        const QString user = accountant ? c.accountant() : QStringLiteral("Иван Петров");
        if (message.isEmpty()) {
            // The service's own refusal of the right, for the current month.
            const PeriodService periods(c.d(), user);
            message = (key == QLatin1String("close") ? periods.close(2026, 3) : periods.reopen(2026, 3)).error;
            QVERIFY(message.startsWith(QStringLiteral("Нямате право")));
        }
        const int before = c.closedMonths();
        bool ok = false;
        QCOMPARE(c.run(key, &ok, user), message);
        QCOMPARE(ok, change != 0);
        QCOMPARE(c.closedMonths(), before + change);
    }
};

QTEST_GUILESS_MAIN(TestActions)
#include "tst_actions.moc"
