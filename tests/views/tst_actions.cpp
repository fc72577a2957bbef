#include "services/postfixture.h"

#include "core/access.h"
#include "core/periods.h"
#include "services/company.h"
#include "views/actions.h"
#include "views/registry.h"

#include <QRegularExpression>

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

// "earlier → later" for every verb that takes the keys of a verb after it.
QStringList shadows(const QList<views::Verb> &verbs)
{
    QStringList found;
    for (qsizetype i = 0; i < verbs.size(); ++i) {
        for (qsizetype j = i + 1; j < verbs.size(); ++j) {
            if (verbs[i].matches(QString::fromLatin1(verbs[j].text)))
                found << QStringLiteral("%1 → %2").arg(QLatin1String(verbs[i].text), QLatin1String(verbs[j].text));
        }
    }
    return found;
}

// Words of a notice that a feature comes later.
const QRegularExpression LaterStage(QStringLiteral("се добавя в етап|етап \\d+ от плана|следваща версия|още не е налич"));

// The keys the table model routes itself; any other goes to the verbs.
bool routedByTheInterface(const QString &key)
{
    for (const char *prefix : {"go:", "form:", "ui:", "company:", "license:", "session:"}) {
        if (key.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

// The view key without its parameter: "fa.cnt" of "fa.cnt:3".
QString viewOf(const QString &key)
{
    return key.section(QLatin1Char(':'), 0, 0);
}

int probeRuns = 0;

QString probe(const views::Context &, const QString &key, bool *ok)
{
    ++probeRuns;
    *ok = true;
    return key;
}

// Sets the flag, then fails on a read.
QString failing(const views::Context &c, const QString &, bool *ok)
{
    *ok = true;
    c.db.exec(QStringLiteral("SELECT * FROM no_such_table"));
    return QStringLiteral("прочетено");
}

const views::Verb Probes[] = {
    {"later:", views::Verb::Prefix, nullptr},
    {"guarded:", views::Verb::Prefix, probe, "ops.post"},
    {"open:", views::Verb::Prefix, probe},
    {"failing", views::Verb::Whole, failing},
    {"later", views::Verb::Prefix, probe},
};

} // namespace

class TestActions : public QObject {
    Q_OBJECT

private slots:
    // No verb takes the keys of a verb after it, so the first match is the longest whatever the order of the
    // domains; a right a verb names is one of the catalogue.
    void verbTable()
    {
        const QList<views::Verb> &table = views::verbTable();
        QCOMPARE(shadows(table), QStringList());
        for (const views::Verb &verb : table) {
            QVERIFY(qstrlen(verb.text) > 0);
            QVERIFY2(!verb.right || access::isKnown(QString::fromLatin1(verb.right)), verb.text);
        }
        // The check sees a general verb before a narrower one and a verb twice, not a narrower one first.
        const QList<views::Verb> wrong = {
            {"delete:", views::Verb::Prefix, nullptr}, {"delete:role:", views::Verb::Prefix, nullptr},
            {"reopen:", views::Verb::Prefix, nullptr}, {"reopen", views::Verb::Prefix, nullptr},
            {"close", views::Verb::Whole, nullptr},    {"close", views::Verb::Whole, nullptr},
            {"closed", views::Verb::Whole, nullptr},
        };
        QCOMPARE(shadows(wrong), (QStringList{QStringLiteral("delete: → delete:role:"), QStringLiteral("close → close")}));
    }

    // Every view of the registry over the demo company: built, with no notice of a later stage in any text, and
    // every button, row action and link of it reaching a view or a verb that runs.
    void demoWalk()
    {
        test::TempCompany c;
        QCOMPARE(CompanyService(*c.db).createDemo().error, QString());
        const QString user = c.db->scalar(QStringLiteral("SELECT full_name FROM users WHERE role = 'chief_accountant'"))
                                 .toString();
        const QDate period = QDate::fromString(
            c.db->scalar(QStringLiteral("SELECT MIN(printf('%04d-%02d-01', year, month)) FROM periods "
                                        "WHERE status = 'open'"))
                .toString(),
            Qt::ISODate);
        QVERIFY(period.isValid());
        QStringList later;
        QStringList deadEnds;
        const auto look = [&](const QString &where, const QString &text) {
            if (LaterStage.match(text).hasMatch())
                later << where + QStringLiteral(": ") + text;
        };
        const auto follow = [&](const QString &where, const QString &key) {
            if (key.isEmpty())
                return;
            QString target;
            if (key.startsWith(QLatin1String("go:")))
                target = viewOf(key.mid(3));
            if (!target.isEmpty()) {
                if (!views::builderFor(key.mid(3)) && !target.startsWith(u"ops."))
                    deadEnds << where + QStringLiteral(" → ") + key;
                return;
            }
            if (routedByTheInterface(key))
                return;
            for (const views::Verb &verb : views::verbTable()) {
                if (verb.matches(key)) {
                    if (!verb.run)
                        deadEnds << where + QStringLiteral(" → ") + key + QStringLiteral(" (stand-in)");
                    return;
                }
            }
            deadEnds << where + QStringLiteral(" → ") + key + QStringLiteral(" (no verb)");
        };
        const QStringList keys = views::viewKeys();
        QVERIFY(keys.size() > 100);
        for (const QString &key : keys) {
            const views::Builder builder = views::builderFor(key);
            QVERIFY2(builder, qPrintable(key));
            const views::Context ctx{*c.db, user, {}, period, period.addDays(14), {}, {}, {}, false};
            const views::Table t = builder(ctx);
            look(key, t.title + QLatin1Char(' ') + t.subtitle + QLatin1Char(' ') + t.emptyText);
            for (const views::HeaderButton &b : t.buttons) {
                look(key, b.label);
                follow(key + QStringLiteral(" [") + b.label + QLatin1Char(']'), b.key);
            }
            for (const views::Chip &chip : t.chips)
                look(key, chip.text);
            for (const views::Row &r : t.rows) {
                for (const views::Cell &cell : r.cells)
                    look(key, cell.text);
                follow(key + QStringLiteral(" [") + r.action + QLatin1Char(']'), r.actionKey);
                if (!r.link.isEmpty() && !views::builderFor(r.link))
                    deadEnds << key + QStringLiteral(" link → ") + r.link;
            }
        }
        QCOMPARE(later, QStringList());
        QVERIFY2(deadEnds.isEmpty(), qPrintable(deadEnds.join(QLatin1Char('\n'))));
        // No verb of the table stands in for a domain.
        for (const views::Verb &verb : views::verbTable())
            QVERIFY2(verb.run, verb.text);
    }

    // A verb that names a right runs only for a user who holds it; a stand-in ends the search; a failed read after
    // the operation is told as its refusal.
    void dispatch_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("auditor");
        QTest::addColumn<QString>("message"); // empty: the refusal of the right
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("runs");
        QTest::newRow("right held") << "guarded:1" << false << "guarded:1" << true << 1;
        QTest::newRow("right lacking") << "guarded:1" << true << "" << false << 0;
        QTest::newRow("no right named") << "open:1" << true << "open:1" << true << 1;
        QTest::newRow("stand-in first") << "later:1" << false << Unknown << false << 0;
        QTest::newRow("later verb") << "later1" << false << "later1" << true << 1;
        QTest::newRow("failed read") << "failing" << false << "" << false << 0;
    }

    void dispatch()
    {
        QFETCH(QString, key);
        QFETCH(bool, auditor);
        QFETCH(QString, message);
        QFETCH(bool, ok);
        QFETCH(int, runs);
        Company c;
        const QString user = auditor ? c.auditor() : QStringLiteral("Иван Петров");
        probeRuns = 0;
        bool done = true;
        const QString answer = views::runAction(views::Verbs(Probes), c.context(user), key, &done);
        if (!message.isEmpty())
            QCOMPARE(answer, message);
        else if (key == QLatin1String("failing"))
            QVERIFY2(answer.contains(QLatin1String("no_such_table")), qPrintable(answer));
        else
            QVERIFY2(answer.startsWith(QStringLiteral("Нямате право за това действие: %1").arg(access::rightTitle("ops.post"))),
                     qPrintable(answer));
        QCOMPARE(done, ok);
        QCOMPARE(probeRuns, runs);
    }

    // Keys that match no verb, and verbs matched case-sensitively and whole.
    void unknownKeys_data()
    {
        QTest::addColumn<QString>("key");
        for (const char *key :
             {"", "hello", "close:2025-12", "Close", "POST:1", "closex", " post:1", "vat:filed", "book:what"})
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
