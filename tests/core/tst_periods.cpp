/*
 * Checks the life of accounting months: which one is current, in what order they close and reopen,
 * who may do it, and what the audit trail records. A test works on its own Books fixture and calls
 * PeriodService, then compares the result's error text, the periods rows and the audit rows. Some
 * tests go round the service with raw SQL to show that the database refuses certain changes by
 * itself. Months must be closed from the earliest on and reopened from the latest back, so the
 * steps in a test can't be swapped freely.
 */
#include "core/audit.h"
#include "core/periods.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tuvel;

namespace {

// The service writes this name both as closed_by on the month and as user_name on the audit row.
const QString Maria = QStringLiteral("Мария Петрова");

struct Books : test::TempCompany {
    PeriodService periods{*db, Maria};

    Books()
    {
        db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES "
                                "('411', 'Клиенти', 'active'), ('702', 'Приходи', 'income')"));
        // Drains the changes captured while the fixture was set up, so they don't turn up in the
        // first audit record a test looks at.
        audit::takePending(*db, 100);
    }

    // Both ends are included, and the loop must run upwards because a month is refused while an
    // earlier one is open. A failed QVERIFY returns from this helper only: the test is marked as
    // failed but goes on.
    void closeRange(int year, int from, int to) const
    {
        for (int m = from; m <= to; ++m)
            QVERIFY(periods.close(year, m).ok());
    }

    // Inserts straight into the table, past the service, so the database's own check on the date
    // is what answers.
    void addDraft(const QString &date) const
    {
        db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) VALUES ('МО', 'order', ?)"), {date});
    }

    int auditCount() const { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toInt(); }
};

} // namespace

class TestPeriods : public QObject {
    Q_OBJECT

private slots:
    void labelsAndLastDays()
    {
        // The braces fill year, month, closed and closedBy in that order; the label pads the month
        // to two digits.
        QCOMPARE((Period{2025, 3, false, {}}).label(), QStringLiteral("03.2025"));
        QCOMPARE((Period{2025, 12, false, {}}).label(), QStringLiteral("12.2025"));
        QCOMPARE((Period{2024, 2, false, {}}).last(), QDate(2024, 2, 29));
        QCOMPARE((Period{2025, 12, false, {}}).last(), QDate(2025, 12, 31));
    }

    // Today, but never after the current period's last day.
    void workingDateRule_data()
    {
        QTest::addColumn<QDate>("period");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("within the period") << QDate(2026, 3, 1) << QDate(2026, 3, 10) << QDate(2026, 3, 10);
        QTest::newRow("its first day") << QDate(2026, 3, 1) << QDate(2026, 3, 1) << QDate(2026, 3, 1);
        QTest::newRow("its last day") << QDate(2026, 3, 1) << QDate(2026, 3, 31) << QDate(2026, 3, 31);
        QTest::newRow("the next month's first day") << QDate(2026, 3, 1) << QDate(2026, 4, 1) << QDate(2026, 3, 31);
        QTest::newRow("months later") << QDate(2025, 11, 1) << QDate(2026, 5, 20) << QDate(2025, 11, 30);
        // 2024 is a leap year: February has 29 days.
        QTest::newRow("February of a leap year") << QDate(2024, 2, 1) << QDate(2024, 3, 5) << QDate(2024, 2, 29);
        QTest::newRow("December, into January") << QDate(2025, 12, 1) << QDate(2026, 1, 2) << QDate(2025, 12, 31);
        // There is a cap but no lower limit: with April as the period and 20 March as today, the
        // date stays in March.
        QTest::newRow("a period still to come") << QDate(2026, 4, 1) << QDate(2026, 3, 20) << QDate(2026, 3, 20);
        // A null period date means there is nothing to cap by, so today comes back unchanged.
        QTest::newRow("no period") << QDate() << QDate(2026, 3, 20) << QDate(2026, 3, 20);
    }
    void workingDateRule()
    {
        QFETCH(QDate, period);
        QFETCH(QDate, today);
        QFETCH(QDate, expected);
        QCOMPARE(workingDate(period, today), expected);
    }

    void currentPeriod()
    {
        Books b;
        // With no period rows at all, the answer is the open month of the date passed in.
        const Period today = b.periods.currentPeriod(QDate(2026, 7, 15));
        QCOMPARE(today.year, 2026);
        QCOMPARE(today.month, 7);
        QVERIFY(!today.closed);

        b.periods.ensureYear(2025);
        b.closeRange(2025, 1, 2);
        // Rows exist now, so the first open month wins over the date: January and February are
        // closed, which gives 03.2025 although today is in July 2026.
        Period current = b.periods.currentPeriod(QDate(2026, 7, 15));
        QCOMPARE(current.label(), QStringLiteral("03.2025"));
        QVERIFY(!current.closed);

        b.closeRange(2025, 3, 12);
        current = b.periods.currentPeriod(QDate(2026, 7, 15));
        QCOMPARE(current.label(), QStringLiteral("12.2025"));
        // With no open month left the last closed one is returned, not the month of today, so a
        // caller has to look at closed before using it.
        QVERIFY(current.closed);
        QCOMPARE(current.closedBy, Maria);
    }

    void ensureYearKeepsState()
    {
        Books b;
        b.periods.ensureYear(2025);
        QVERIFY(b.periods.close(2025, 1).ok());
        // The second call must leave existing rows alone; resetting them would reopen January.
        b.periods.ensureYear(2025);
        const QList<Period> months = b.periods.periods(2025);
        QCOMPARE(months.size(), 12);
        QCOMPARE(months.first().month, 1);
        QVERIFY(months.first().closed);
        QCOMPARE(months.first().closedBy, Maria);
        QVERIFY(!months.at(1).closed);
        QCOMPARE(months.last().month, 12);
        // Asking for a year's periods only reads: it doesn't create rows for 2024.
        QVERIFY(b.periods.periods(2024).isEmpty());
    }

    void closeWritesStateAndAudit()
    {
        Books b;
        b.periods.ensureYear(2025);
        // The first day after January, so it would block the closing if the month's upper bound
        // were off by one.
        b.addDraft(QStringLiteral("2025-02-01")); // outside the month
        const int before = b.auditCount();
        const OpResult r = b.periods.close(2025, 1);
        QVERIFY2(r.ok(), qPrintable(r.error));
        // A month has no id of its own to return, so success is told by ok() and not by the id.
        QCOMPARE(r.id, 0);
        QVERIFY(b.periods.isClosed(QDate(2025, 1, 31)));
        QVERIFY(!b.periods.isClosed(QDate(2025, 2, 1)));
        QVERIFY(b.db->scalar(QStringLiteral("SELECT closed_at FROM periods WHERE year = 2025 AND month = 1"))
                    .toString()
                    .startsWith(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T')));

        QCOMPARE(b.auditCount(), before + 1);
        QSqlQuery q = b.db->exec(QStringLiteral(
            "SELECT user_name, action, entity, entity_id, details FROM audit_log ORDER BY id DESC LIMIT 1"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), Maria);
        QCOMPARE(q.value(1).toString(), QStringLiteral("Приключен и заключен период 01.2025"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("period"));
        // The audit row has no entity id either; the month is identified by the key inside the
        // details, 2025-01.
        QVERIFY(q.value(3).isNull());
        const QJsonObject change =
            QJsonDocument::fromJson(q.value(4).toString().toUtf8()).object().value(u"changes").toArray().at(0).toObject();
        QCOMPARE(change.value(u"key").toString(), QStringLiteral("2025-01"));
        // keys() returns the names sorted, so the expected list is alphabetical. An exact match
        // also shows that no other column was recorded as changed.
        QCOMPARE(change.value(u"fields").toObject().keys(),
                 (QStringList{QStringLiteral("closed_at"), QStringLiteral("closed_by"), QStringLiteral("status")}));

        // Documents of the closed month are refused by the schema too.
        QCOMPARE(test::errorOf([&] { b.addDraft(QStringLiteral("2025-01-10")); }),
                 QStringLiteral("Периодът е приключен."));

        QVERIFY(b.periods.reopen(2025, 1).ok());
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
                 QStringLiteral("Отключен период 01.2025"));
        // Reopening clears both columns to NULL, so no trace of the earlier closing stays on the
        // row; that history is in the audit log.
        QVERIFY(b.db->scalar(QStringLiteral("SELECT closed_by IS NULL AND closed_at IS NULL FROM periods "
                                            "WHERE year = 2025 AND month = 1"))
                    .toBool());
        // One row for closing and one for reopening; the refused insert in between added none.
        QCOMPARE(b.auditCount(), before + 2);
    }

    void closeCreatesTheYear()
    {
        Books b;
        QVERIFY(b.periods.close(2025, 1).ok());
        // Closing one month of a year without rows creates all twelve.
        QCOMPARE(b.periods.periods(2025).size(), 12);
    }

    void refusals()
    {
        Books b;
        b.periods.ensureYear(2025);
        // First, middle and last day of March: the count of 3 proves that both ends of the month
        // are included.
        b.addDraft(QStringLiteral("2025-03-01"));
        b.addDraft(QStringLiteral("2025-03-15"));
        b.addDraft(QStringLiteral("2025-03-31"));
        const int before = b.auditCount();

        // Drafts are counted before the month's own state.
        QCOMPARE(b.periods.close(2025, 3).error, QStringLiteral("Първо осчетоводете или изтрийте черновите (3)."));
        b.db->exec(QStringLiteral("DELETE FROM documents"));
        // With the drafts gone, the next check shows: January is the earliest open month, so it is
        // the one named, not February.
        QCOMPARE(b.periods.close(2025, 3).error, QStringLiteral("Първо приключете период 01.2025."));
        QCOMPARE(b.periods.reopen(2025, 4).error, QStringLiteral("Период 04.2025 не е приключен."));

        b.closeRange(2025, 1, 5);
        QCOMPARE(b.periods.close(2025, 4).error, QStringLiteral("Период 04.2025 вече е приключен."));
        // Months 1 to 5 are closed, so only May may be reopened first.
        QCOMPARE(b.periods.reopen(2025, 1).error, QStringLiteral("Първо отключете период 05.2025."));
        // Five successful closings gave five rows; the refused calls gave none.
        QCOMPARE(b.auditCount(), before + 5);

        // Reopened latest first, then closed again in order.
        for (int m = 5; m >= 1; --m)
            QVERIFY(b.periods.reopen(2025, m).ok());
        QVERIFY(!b.periods.isClosed(QDate(2025, 1, 1)));
        // An earlier year counts only once it has rows. January 2025 closed without trouble above,
        // but now the open months of 2024 come first.
        b.periods.ensureYear(2024);
        QCOMPARE(b.periods.close(2025, 1).error, QStringLiteral("Първо приключете период 01.2024."));
    }

    void closingStartsWithTheYearsFirstOpenMonth()
    {
        Books b;
        // A year without rows: its earlier months count as open too, and the refusal writes nothing.
        QCOMPARE(b.periods.close(2026, 3).error, QStringLiteral("Първо приключете период 01.2026."));
        QVERIFY(b.periods.periods(2026).isEmpty());
        QVERIFY(b.periods.close(2026, 1).ok());
        // January is closed by now, so the refusal moves on to February.
        QCOMPARE(b.periods.close(2026, 3).error, QStringLiteral("Първо приключете период 02.2026."));
        QVERIFY(!b.periods.isClosed(QDate(2026, 3, 1)));
    }

    void monthOutsideTheYear_data()
    {
        QTest::addColumn<int>("month");
        QTest::newRow("0") << 0;
        QTest::newRow("13") << 13;
        QTest::newRow("negative") << -1;
    }

    void monthOutsideTheYear()
    {
        QFETCH(int, month);
        Books b;
        const int before = b.auditCount();
        // The month is checked before the year's rows are created, so a bad value leaves neither
        // periods nor audit rows behind.
        QCOMPARE(b.periods.close(2025, month).error, QStringLiteral("Месецът на периода трябва да е от 1 до 12."));
        QCOMPARE(b.auditCount(), before);
        QVERIFY(b.periods.periods(2025).isEmpty());
    }

    void closedMonthRowCannotBeDeleted()
    {
        Books b;
        b.closeRange(2025, 1, 1);
        // The delete bypasses the service, so it is the database that protects a closed month.
        const QString refusal = test::errorOf(
            [&] { b.db->exec(QStringLiteral("DELETE FROM periods WHERE year = 2025 AND month = 1")); });
        QCOMPARE(refusal, QStringLiteral("Приключен период не може да бъде изтрит. Отключете го."));
        QVERIFY(b.periods.isClosed(QDate(2025, 1, 1)));

        // Deleting an open month's row is captured in the trail.
        audit::takePending(*b.db, 100);
        // The pending changes were emptied just before this, so the deletion is the first entry in
        // the list read below.
        b.db->exec(QStringLiteral("DELETE FROM periods WHERE year = 2025 AND month = 2"));
        const QJsonObject change = QJsonDocument::fromJson(audit::takePending(*b.db, 100).toUtf8())
                                       .object()
                                       .value(u"changes")
                                       .toArray()
                                       .at(0)
                                       .toObject();
        QCOMPARE(change.value(u"op").toString(), QStringLiteral("delete"));
        QCOMPARE(change.value(u"key").toString(), QStringLiteral("2025-02"));
        QCOMPARE(change.value(u"table").toString(), QStringLiteral("periods"));
    }

    void closingNeedsTheRight()
    {
        Books b;
        // The service is given the full name, not the login, so this row is what ties the clerk to
        // the accountant role.
        b.db->exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES ('acc', 'Иван Иванов', 'accountant')"));
        b.periods.ensureYear(2025);
        b.addDraft(QStringLiteral("2025-01-10"));
        const PeriodService clerk(*b.db, QStringLiteral("Иван Иванов"));
        // The right is checked before anything else, so the draft is not mentioned.
        const QString refusal =
            QStringLiteral("Нямате право за това действие: Отчети · приключване и отключване на периоди и година (роля Оперативен счетоводител).");
        QCOMPARE(clerk.close(2025, 1).error, refusal);
        // April's case in refusals shows that an open month normally gets a "not closed" answer;
        // here the missing right is reported instead.
        QCOMPARE(clerk.reopen(2025, 1).error, refusal);
        QVERIFY(!b.periods.isClosed(QDate(2025, 1, 1)));
    }
};

// The guiless main creates a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestPeriods)
#include "tst_periods.moc"
