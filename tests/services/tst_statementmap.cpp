/*
 * Checks how the rows that tie account prefixes to statement lines are added, removed, reset,
 * listed and audited through StatementForms. Each test builds its own StatementBooks, writes
 * through the service and then reads form_map, audit_log or a computed statement back, so that an
 * accepted call is seen in the data and a refused one leaves no trace. The expected counts rest on
 * the shipped map, 56 rows for BS and 35 for PL out of 127, and change whenever a shipped row is
 * added or dropped.
 */
#include "statementfixture.h"

using namespace tuvel;
using tuvel::test::March2026;
using tuvel::test::StatementBooks;

namespace {

// Both messages are compared letter for letter with OpResult::error, so rewording them in the
// service means rewording them here.
const QString DigitMessage = QStringLiteral("Въведете сметка или начало на номер на сметки, само с цифри.");
const QString ChoiceMessage = QStringLiteral("Изберете отчета и как сметката участва в реда.");

// Counts the shipped rows and the company's own alike; a test that must tell them apart reads the
// builtin column itself.
int rows(const StatementBooks &b, const QString &form)
{
    return b.count(QStringLiteral("SELECT COUNT(*) FROM form_map WHERE form = ?"), {form});
}

} // namespace

// Qt Test runs the private slots, feeding a slot from the one of the same name ending in _data. No
// slot depends on what another left behind, so they can be reordered or run singly.
class TestStatementMap : public QObject {
    Q_OBJECT

private slots:
    // Each row breaks one rule and keeps to the others, so the message shows which check refused
    // it. A new row should do the same, otherwise its result depends on the order of the checks.
    void addRefusesAndChangesNothing_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("measure");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown form") << "XX" << "204" << "balance" << "02220" << ChoiceMessage;
        // net_debit is a good measure for PL, as removeAndReset shows; it is refused here because
        // the measure has to belong to the form.
        QTest::newRow("measure of another form") << "BS" << "204" << "net_debit" << "02220" << ChoiceMessage;
        QTest::newRow("balance for the equity") << "EQ" << "11" << "balance" << "7" << ChoiceMessage;
        QTest::newRow("space between digits") << "BS" << "20 4" << "balance" << "02220" << DigitMessage;
        QTest::newRow("letters") << "BS" << "2a" << "balance" << "02220" << DigitMessage;
        // Trimming leaves an empty prefix, which stands for all remaining accounts and is accepted
        // with the measure flow on CF, but not with balance.
        QTest::newRow("empty prefix, not flow") << "BS" << "  " << "balance" << "02220" << DigitMessage;
        // Totals and headers are refused as targets; targetsAndMapListing checks that the same two
        // codes are not offered either.
        QTest::newRow("a total") << "BS" << "204" << "balance" << "02100" << QStringLiteral("Изберете ред на отчета.");
        QTest::newRow("a header") << "BS" << "204" << "balance" << "A.B1" << QStringLiteral("Изберете ред на отчета.");
        QTest::newRow("line of another form") << "PL" << "609" << "net_debit" << "02220"
                                              << QStringLiteral("Изберете ред на отчета.");
        // The outer spaces are trimmed before the search for a duplicate, so " 10 " meets the
        // shipped row of 10. A space inside, as in "20 4" above, is refused as not being digits.
        QTest::newRow("shipped row again") << "BS" << " 10 " << "credit_minus" << "05120"
                                           << QStringLiteral("Тази връзка вече съществува.");
    }

    void addRefusesAndChangesNothing()
    {
        QFETCH(QString, form);
        QFETCH(QString, prefix);
        QFETCH(QString, measure);
        QFETCH(QString, line);
        QFETCH(QString, error);
        StatementBooks b;
        // Taken after the books are filled and before the call, so that the only possible
        // difference is what addMap wrote.
        const QString before = tuvel::test::snapshot(*b.db);
        const OpResult r = StatementForms{*b.db, QStringLiteral("Тест"), false}.addMap(form, prefix, measure, line);
        QCOMPARE(r.error, error);
        QCOMPARE(tuvel::test::snapshot(*b.db), before);
    }

    void addStoresTheRowAndAudits()
    {
        StatementBooks b;
        const StatementForms forms{*b.db, QStringLiteral("Тест"), false};
        const OpResult r = forms.addMap(QStringLiteral("BS"), QStringLiteral("  2041 "), QStringLiteral("balance"),
                                        QStringLiteral("02110"));
        QVERIFY2(r.ok(), qPrintable(r.error));
        // One string checks two things: the prefix is stored without its spaces, and builtin is 0,
        // which marks the row as the company's own.
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT prefix || '|' || builtin FROM form_map WHERE id = ?"), {r.id})
                     .toString(),
                 QStringLiteral("2041|0"));
        QCOMPARE(b.lastRecord().action, QStringLiteral("Връзка сметки–редове: Счетоводен баланс, сметки 2041 към ред 02110"));
        QCOMPARE(b.lastRecord().entity, QStringLiteral("form_map"));
        QCOMPARE(b.lastRecord().entityId, r.id);
        // The machine's 300000 now stands on the new line only.
        const FormStatement bs = forms.balanceSheet(March2026);
        // The shipped row of 204 also fits an account beginning with 2041. The longer prefix wins
        // and the amount is not counted twice: 02110 shows 300000 cents and 02220 falls to 0.
        QCOMPARE(bs.amount(QStringLiteral("02110")).cents, 300000);
        QCOMPARE(bs.amount(QStringLiteral("02220")).cents, 0);
        // Twice is refused.
        QCOMPARE(forms.addMap(QStringLiteral("BS"), QStringLiteral("2041"), QStringLiteral("balance"),
                              QStringLiteral("02110"))
                     .error,
                 QStringLiteral("Тази връзка вече съществува."));
    }

    void cashAndCatchAllRowsOfTheCashFlow()
    {
        StatementBooks b;
        const StatementForms forms{*b.db, QStringLiteral("Тест"), false};
        // The line asked for is 61531, but a row with the measure cash is stored on 61580. The
        // audit text below names the stored line, not the requested one.
        const OpResult cash = forms.addMap(QStringLiteral("CF"), QStringLiteral("504"), QStringLiteral("cash"),
                                           QStringLiteral("61531"));
        QVERIFY2(cash.ok(), qPrintable(cash.error));
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT line_code FROM form_map WHERE id = ?"), {cash.id}).toString(),
                 QStringLiteral("61580"));
        QVERIFY(b.lastRecord().action.endsWith(QStringLiteral("сметки 504 към ред 61580")));
        // The catch-all row ships; after its removal it can be added again.
        QCOMPARE(forms.addMap(QStringLiteral("CF"), QString(), QStringLiteral("flow"), QStringLiteral("61538")).error,
                 QStringLiteral("Тази връзка вече съществува."));
        // Deleted by SQL, past the service, to clear the way for adding the same row again.
        b.db->exec(QStringLiteral("DELETE FROM form_map WHERE form = 'CF' AND prefix = ''"));
        QVERIFY(forms.addMap(QStringLiteral("CF"), QString(), QStringLiteral("flow"), QStringLiteral("61538")).ok());
        // An empty prefix is written as „(останалите)“ in the audit text, so the record doesn't
        // show a blank where the accounts belong.
        QCOMPARE(b.lastRecord().action,
                 QStringLiteral("Връзка сметки–редове: Отчет за паричните потоци, сметки (останалите) към ред 61538"));
        // The equity statement takes credit_minus, while balance for the same form is refused in
        // the data rows above.
        QVERIFY(forms.addMap(QStringLiteral("EQ"), QStringLiteral("117"), QStringLiteral("credit_minus"),
                             QStringLiteral("7"))
                    .ok());
    }

    void removeAndReset()
    {
        StatementBooks b;
        const StatementForms forms{*b.db, QStringLiteral("Тест"), false};
        QVERIFY(forms.addMap(QStringLiteral("PL"), QStringLiteral("609"), QStringLiteral("net_debit"),
                             QStringLiteral("10220"))
                    .ok());
        QVERIFY(forms.addMap(QStringLiteral("BS"), QStringLiteral("2041"), QStringLiteral("balance"),
                             QStringLiteral("02110"))
                    .ok());
        // A built-in row goes like any other; an unknown id deletes nothing and still succeeds.
        const qint64 builtin =
            b.db->scalar(QStringLiteral("SELECT id FROM form_map WHERE form = 'PL' AND prefix = '601'")).toLongLong();
        QVERIFY(forms.removeMap(builtin).ok());
        QCOMPARE(b.lastRecord().action, QStringLiteral("Изтрита връзка сметки–редове"));
        QCOMPARE(b.lastRecord().entityId, builtin);
        // 35 shipped rows, plus the added 609, less the removed 601, make 35 again.
        QCOMPARE(rows(b, QStringLiteral("PL")), 35);
        QVERIFY(forms.removeMap(999999).ok());
        QCOMPARE(rows(b, QStringLiteral("PL")), 35);

        QVERIFY(forms.resetMap(QStringLiteral("PL")).ok());
        // The count and the sum of builtin are joined as text and read as one number: 35 rows, all
        // built in, give 3535. Had the company's 609 survived beside the shipped rows, it would be
        // 36 and 35, so 3635.
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) || SUM(builtin) FROM form_map WHERE form = 'PL'")), 3535);
        // Counts the rows of PL that are not among the defaults, comparing content and not ids,
        // since a reset may give the rows new ones.
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM (SELECT prefix, measure, line_code FROM form_map "
                                        "WHERE form = 'PL' EXCEPT SELECT prefix, measure, line_code "
                                        "FROM form_map_defaults WHERE form = 'PL')")),
                 0);
        // 56 shipped rows and the added 2041: resetting PL must leave the other forms' own rows
        // alone.
        QCOMPARE(rows(b, QStringLiteral("BS")), 57);
        QCOMPARE(b.lastRecord().action,
                 QStringLiteral("Връзката сметки–редове на „Отчет за приходите и разходите“ е върната към вградената"));
        QCOMPARE(forms.resetMap(QStringLiteral("XX")).error, QStringLiteral("Няма такъв отчет."));
    }

    void writesNeedTheRight()
    {
        StatementBooks b;
        const QString auditor = b.auditor();
        const StatementForms forms{*b.db, auditor, false};
        const QString refusal = b.refusal(auditor, QStringLiteral("nom.manage"));
        // An empty refusal would equal the empty error of a successful call, and the comparisons
        // below would then pass without any right being checked.
        QVERIFY(!refusal.isEmpty());
        QCOMPARE(forms.addMap(QStringLiteral("BS"), QStringLiteral("2041"), QStringLiteral("balance"),
                              QStringLiteral("02110"))
                     .error,
                 refusal);
        QCOMPARE(forms.removeMap(1).error, refusal);
        QCOMPARE(forms.resetMap(QStringLiteral("BS")).error, refusal);
        // The whole map is counted, not just BS, so a refused call that touched another form would
        // show too.
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM form_map")), 127);
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity = 'form_map'")), 0);
    }

    void storageFailureRollsBack()
    {
        StatementBooks b;
        const StatementForms forms{*b.db, QStringLiteral("Тест"), false};
        // The map itself can still be written; only the audit record fails. The change and its
        // record must therefore share one transaction, or the map would change with nothing in the
        // log.
        tuvel::test::failOn(*b.db, QStringLiteral("ABORT"), QStringLiteral("INSERT ON audit_log"));
        QCOMPARE(forms.resetMap(QStringLiteral("BS")).error, QStringLiteral("Диск пълен"));
        QCOMPARE(rows(b, QStringLiteral("BS")), 56);
        QCOMPARE(forms.addMap(QStringLiteral("BS"), QStringLiteral("2041"), QStringLiteral("balance"),
                              QStringLiteral("02110"))
                     .error,
                 QStringLiteral("Диск пълен"));
        // A row kept without its audit record would make this 57.
        QCOMPARE(rows(b, QStringLiteral("BS")), 56);
    }

    void targetsAndMapListing()
    {
        StatementBooks b;
        // Listing is done with an empty actor, so reading the targets and the map must not ask for
        // a user's right.
        const StatementForms forms{*b.db, QString(), false};
        QHash<QString, QString> labels;
        const auto bs = forms.targets(QStringLiteral("BS"));
        for (const auto &t : bs)
            labels.insert(t.first, t.second);
        // A line under a group carries the group's name before the dot, since „Земи“ alone would
        // not say where it belongs; a line such as 05110 has its own name only.
        QCOMPARE(labels.value(QStringLiteral("02211")), QStringLiteral("Земи и сгради · Земи"));
        QCOMPARE(labels.value(QStringLiteral("07111")),
                 QStringLiteral("в това число: конвертируеми облигационни заеми · До 1 година"));
        QCOMPARE(labels.value(QStringLiteral("05110")), QStringLiteral("Акционерен капитал"));
        QVERIFY(labels.contains(QStringLiteral("02150"))); // IFRS-only lines are targets too
        QVERIFY(!labels.contains(QStringLiteral("02100")));
        QVERIFY(!labels.contains(QStringLiteral("A.B1")));
        const auto eq = forms.targets(QStringLiteral("EQ"));
        QCOMPARE(eq.size(), 10);
        QCOMPARE(eq.at(6), (QPair<QString, QString>{"7", "Други резерви"}));

        const QList<FormMapRow> map = forms.map(QStringLiteral("BS"));
        QCOMPARE(map.size(), 56);
        QStringList order;
        for (const FormMapRow &r : map)
            order << r.prefix + QLatin1Char('/') + r.measure + QLatin1Char('/') + r.lineCode;
        QStringList sorted = order;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(order, sorted);
        for (const FormMapRow &r : map) {
            if (r.prefix == QLatin1String("204")) {
                QCOMPARE(r.lineLabel, QStringLiteral("Машини, производствено оборудване и апаратура"));
                QVERIFY(r.builtin);
            }
        }
    }

    void shortFormToggles()
    {
        StatementBooks b;
        const StatementForms forms{*b.db, QString(), false};
        QVERIFY(!forms.shortForm());
        QVERIFY(forms.setShortForm(true).ok());
        QVERIFY(forms.shortForm());
        QVERIFY(forms.setShortForm(false).ok());
        QVERIFY(!forms.shortForm());
        // With the setting's row gone the answer is still the full form, so books that never
        // stored the choice need no default written for them.
        b.db->exec(QStringLiteral("DELETE FROM settings WHERE key = 'statements.short'"));
        QVERIFY(!forms.shortForm());
    }
};

// Runs without a GUI application, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestStatementMap)
#include "tst_statementmap.moc"
