#include "testsupport.h"

#include "services/company.h"
#include "ui/tablemodel.h"
#include "views/actions.h"
#include "views/registry.h"

#include <QSet>
#include <QTest>

using namespace tuvel;

namespace {

// The demo company as its chief accountant sees it in its first open month.
struct Demo : test::TempCompany {
    // With the records whose rows carry the administration buttons: an own role, a locked profile, an additional
    // number series, an entry of the processing register, an account mapping, a legal value entered by hand and
    // one missing from the program's package.
    Demo()
    {
        QCOMPARE(CompanyService{*db}.createDemo().error, QString());
        for (const char *sql : {
                 "INSERT INTO roles (code, name, note, builtin) VALUES ('own', 'Своя', '', 0)",
                 "INSERT INTO role_rights (role_code, right_key) VALUES ('own', 'nom.view')",
                 "INSERT INTO users (login, full_name, role, locked_until) VALUES ('ana', 'Ана', 'own', '2999-01-01T00:00:00')",
                 "INSERT INTO processing_register (activity) VALUES ('Тест')",
                 "INSERT INTO doc_number_ranges (type_code, name, first_no, next_no, last_no) VALUES ('ФА', 'С', 1, 1, 9)",
                 "INSERT INTO account_map (old_code, new_code) VALUES ('601', '602')",
                 "INSERT INTO legal_params (key, valid_from, value, source) VALUES ('x.limit', '2026-01-01', '5', 'потребител')",
                 "DELETE FROM legal_params WHERE key = 'payroll.max_insurable' AND valid_from = '2026-08-01'",
             })
            db->exec(QString::fromUtf8(sql));
    }

    views::Context context(const QString &key) const
    {
        const qsizetype colon = key.indexOf(u':');
        return views::Context{*db, QStringLiteral("Димитър Петров"), {}, QDate(2026, 11, 1), QDate(2026, 11, 15),
                              colon < 0 ? QString() : key.mid(colon + 1), {}, {}, false};
    }
};

struct Walk {
    QStringList views;      // every view built, in the order reached
    QStringList actionKeys; // the keys its buttons send to the dispatcher, each once
};

// Builds every listed view and every view their buttons and rows open, and gathers the keys that reach the
// dispatcher: heading and row buttons, and "delete:" with the row key of a nomenclature record.
Walk walk(const Demo &demo)
{
    Walk w;
    QStringList queue = views::viewKeys();
    QSet<QString> seen(queue.cbegin(), queue.cend());
    QSet<QString> keys;
    const auto open = [&](const QString &view) {
        if (!view.isEmpty() && !seen.contains(view) && views::builderFor(view)) {
            seen.insert(view);
            queue.append(view);
        }
    };
    const auto take = [&](const QString &key) {
        if (key.isEmpty())
            return;
        const TableModel::RoutedKey routed = TableModel::routeKey(key);
        if (routed.route == TableModel::KeyRoute::Navigate)
            open(routed.rest);
        else if (routed.route == TableModel::KeyRoute::Dispatch && !keys.contains(key)) {
            keys.insert(key);
            w.actionKeys.append(key);
        }
    };
    while (!queue.isEmpty()) {
        const QString view = queue.takeFirst();
        w.views.append(view);
        const views::Table table = views::builderFor(view)(demo.context(view));
        for (const views::HeaderButton &button : table.buttons)
            take(button.key);
        for (const views::Row &row : table.rows) {
            take(row.actionKey);
            open(row.link);
            if (view.startsWith(QLatin1String("nom.")) && !row.rowKey.isEmpty())
                take(QStringLiteral("delete:") + row.rowKey);
        }
    }
    return w;
}

} // namespace

// Every key the built views send over the demo company is one the dispatcher runs, but for the verbs that wait
// for their services.
class TestActionWalk : public QObject {
    Q_OBJECT

private slots:
    void everyKeyIsKnown()
    {
        Demo demo;
        const Walk w = walk(demo);
        // The walk reaches every group and the views that take a parameter.
        for (const char *view : {"help.g", "file.users", "file.roles", "file.lp", "file.sec", "nom.ch", "nom.r", "nom.o",
                                 "nom.d", "nom.map"})
            QVERIFY2(w.views.contains(QLatin1String(view)), view);
        QVERIFY2(std::any_of(w.views.cbegin(), w.views.cend(),
                             [](const QString &v) { return v.startsWith(QLatin1String("file.role:")); }),
                 qPrintable(w.views.join(u' ')));
        // The administration verbs are among the keys walked.
        for (const char *verb : {"right:", "user:unlock:", "delete:role:", "setting:", "range:active:",
                                 "legal:applyBundled", "delete:legal:", "gdprreg:delete:", "security:diskNotice:",
                                 "accmap:delete:", "delete:rule:", "delete:opening:"}) {
            QVERIFY2(std::any_of(w.actionKeys.cbegin(), w.actionKeys.cend(),
                                 [verb](const QString &k) { return k.startsWith(QLatin1String(verb)); }),
                     verb);
        }

        QStringList unknown;
        QStringList verbs;
        for (const QString &key : w.actionKeys) {
            const QString verb = key.section(u':', 0, key.startsWith(QLatin1String("delete:")) ? 1 : 0);
            if (!verbs.contains(verb))
                verbs.append(verb);
            bool ok = false;
            const QString message = views::runAction(demo.context(QString()), key, &ok);
            if (message != QStringLiteral("Непознато действие."))
                continue;
            unknown.append(key);
        }
        QCOMPARE(unknown, QStringList());
        qInfo("%lld keys (%s) run over %lld views", qint64(w.actionKeys.size()), qPrintable(verbs.join(u' ')),
              qint64(w.views.size()));
    }
};

QTEST_GUILESS_MAIN(TestActionWalk)
#include "tst_actionwalk.moc"
