/*
 * Drives the deferral service against the books of a test fixture and checks what it leaves in the
 * database. A deferral is saved, its plan is split into monthly parts, and runs turn the due parts
 * into documents, either as drafts or posted. Storno, draft deletion, month closing and the year's
 * closing order then change which parts are due, in which month, and whether the terms may still
 * be edited. Accruals follow the same pattern with a pair of documents, the accrual and its later
 * reverse entry. Refusals are checked twice: by the exact message and by a snapshot showing that
 * nothing was written.
 */
#include "drafteditfixture.h"
#include "ledgerfixture.h"

#include "core/doctypes.h"
#include "core/loansets.h"
#include "core/periods.h"
#include "services/attachments.h"
#include "services/deferrals.h"
#include "services/documents.h"
#include "services/monthend.h"

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

// Passed as the actor to each service the tests build and to the helper that edits drafts.
const QString Actor = QStringLiteral("Иван Петров");

// Books with the accounts a deferral waits on, and shortcuts that read results straight from the
// tables rather than through the service under test.
struct DeferralBooks : LedgerBooks {
    DeferralBooks()
    {
        db->exec(QStringLiteral("INSERT INTO company (id, name, eik) VALUES (1, 'Вързър ООД', '131234567')"));
        // 281 is active, so a prepaid cost may wait on it; 282 is passive, so an income received
        // ahead may. The accounts the parts go to, such as 602 and 702, are not created here and
        // must come from the base fixture.
        account(QStringLiteral("281"), QStringLiteral("active"), QStringLiteral("2"));
        account(QStringLiteral("282"), QStringLiteral("passive"), QStringLiteral("2"));
    }

    // A new service on each call, so nothing can be carried between calls except what is stored in
    // the database.
    DeferralService service() const { return DeferralService{d(), Actor}; }

    // A valid deferral that is not yet stored. The kind is left at its default, which the tests
    // treat as a cost; an income test must set the kind and both accounts itself.
    Deferral policy(qint64 cents, const QDate &start, const QDate &end, bool byDays = false) const
    {
        Deferral x;
        // The two spaces are deliberate input: a later refusal quotes this name with a single
        // space, so the stored name has its inner blanks collapsed.
        x.name = QStringLiteral("Застраховка  имущество");
        x.total = Money{cents};
        x.start = start;
        x.end = end;
        x.method = byDays ? deferralmethod::Days : deferralmethod::Months;
        x.balanceAccount = QStringLiteral("281");
        x.resultAccount = QStringLiteral("602");
        return x;
    }

    // Saves and returns the new id. A failure ends the whole program through qFatal, because
    // QVERIFY leaves with a bare return and cannot be used in a function that returns a value.
    qint64 saved(const Deferral &x) const
    {
        const OpResult r = service().save(x);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    }

    // The planned amounts in month order, read from the stored deferral. The id must exist, since
    // the result of load is dereferenced unchecked.
    QList<qint64> amounts(qint64 id) const
    {
        QList<qint64> out;
        for (const DeferralMonth &m : service().months(*service().load(id)))
            out << m.amount.cents;
        return out;
    }

    // Debit, credit and cents of each line as text. The order by line number matters, as the tests
    // compare whole lists and so also fix the order in which a run writes its parts.
    QList<QStringList> entries(qint64 doc) const
    {
        QSqlQuery q = db->exec(QStringLiteral("SELECT debit_code, credit_code, amount_cents FROM entries "
                                              "WHERE document_id = ? ORDER BY line_no"),
                               {doc});
        QList<QStringList> out;
        while (q.next())
            out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
        return out;
    }

    // Debit less credit of the account over the posted documents.
    qint64 balance(const QString &account) const
    {
        // ?1 appears twice but is bound once. Both an original and its storno count here, so a
        // reversed document comes out at zero; COALESCE gives zero for an account with no entries.
        // Drafts are left out.
        return db->scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN e.debit_code = ?1 THEN e.amount_cents ELSE 0 "
                                         "END - CASE WHEN e.credit_code = ?1 THEN e.amount_cents ELSE 0 END), 0) FROM "
                                         "entries e JOIN documents d ON d.id = e.document_id WHERE d.status = 'posted'"),
                          {account})
            .toLongLong();
    }

    // The column is joined into the SQL text because a placeholder can stand only for a value.
    // That also lets callers pass an expression such as status || ' ' || basis. A document that no
    // longer exists gives an empty string, which the tests use as proof of deletion.
    QString docField(qint64 doc, const QString &column) const
    {
        return db->scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM documents WHERE id = ?"), {doc})
            .toString();
    }
};

// A list of times + 1 items: repeated(8333, 11, 8337) is eleven months of 83,33 and a twelfth of
// 83,37.
QList<qint64> repeated(qint64 value, int times, qint64 last)
{
    QList<qint64> list(times, value);
    list << last;
    return list;
}

} // namespace

// QtTest runs the private slots as test functions, and a slot ending in _data supplies the rows
// for the slot of the same name without the suffix. Each test builds its own books, so none
// depends on another having run.
class TestDeferrals : public QObject {
    Q_OBJECT

private slots:
    void plans_data();
    void plans();
    void refusals_data();
    void refusals();
    void accountsOfItsKind_data();
    void accountsOfItsKind();
    void storedOnTheWrongSide();
    void monthlyRuns();
    void frozenAfterRun();
    void stornoOfALaterMonth();
    void takenBackInAClosedMonth();
    void partsOfAYearClosedByItsClose();
    void reversedMonthsFreeTheTerms();
    void stoppedBetweenTheRuns();
    void filesOfARemadeDraft();
    void accruals();
    void accrualTakenBack();
    void reverseEntryWaitsForItsAccrual();
    void draftsPostAsMade_data();
    void draftsPostAsMade();
};

void TestDeferrals::plans_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<bool>("byDays");
    QTest::addColumn<QList<qint64>>("amounts");
    // 1 000,00 over twelve months: 83,33 eleven times, the last month 1000,00 − 916,63 = 83,37.
    QTest::newRow("twelve months") << qint64(100000) << QDate(2026, 1, 1) << QDate(2026, 12, 31) << false
                                   << repeated(8333, 11, 8337);
    // 1 200,00 touching thirteen months: 92,31 twelve times, then 1200,00 − 1107,72 = 92,28.
    QTest::newRow("thirteen months") << qint64(120000) << QDate(2026, 1, 15) << QDate(2027, 1, 14) << false
                                     << repeated(9231, 12, 9228);
    // By days over 365 days: 17/365, 28/365, 31/365, 30/365 of 1200,00, the rest (14 days) to January 2027.
    QTest::newRow("by days") << qint64(120000) << QDate(2026, 1, 15) << QDate(2027, 1, 14) << true
                             << QList<qint64>{5589, 9205, 10192, 9863, 10192, 9863, 10192, 10192, 9863, 10192,
                                              9863, 10192, 4602};
    // Start and end lie in the same month, so the only part is also the last one and takes the
    // whole sum.
    QTest::newRow("one month") << qint64(5000) << QDate(2026, 3, 3) << QDate(2026, 3, 20) << false
                               << QList<qint64>{5000};
    // A quarter of 2 cents is 0.5, rounded up to 1. Three months take 3 cents, so the last must be
    // 2 − 3 = −1: the last part balances the plan to the total even when that turns its sign.
    QTest::newRow("two cents") << qint64(2) << QDate(2026, 1, 1) << QDate(2026, 4, 30) << false
                               << QList<qint64>{1, 1, 1, -1};
}

void TestDeferrals::plans()
{
    QFETCH(qint64, total);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(bool, byDays);
    QFETCH(QList<qint64>, amounts);
    DeferralBooks b;
    const qint64 id = b.saved(b.policy(total, start, end, byDays));
    QCOMPARE(b.amounts(id), amounts);
    // The plan is read back from the stored deferral, so the dates are checked after a round trip
    // through the database. The last part is dated on the end date itself, not on the last day of
    // that month: 20.03.2026 in the one-month row.
    const QList<DeferralMonth> plan = b.service().months(*b.service().load(id));
    QCOMPARE(plan.first().period, start.toString(QStringLiteral("yyyy-MM")));
    QCOMPARE(plan.last().date, end);
}

void TestDeferrals::refusals_data()
{
    // Each row spoils one field of an otherwise valid deferral, so the message can come only from
    // that field.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    const QString accounts =
        QStringLiteral("Изберете сметката за разходи за бъдещи периоди и различна сметка за разхода.");
    QTest::newRow("blank name") << "name" << " " << "Въведете какво се разсрочва.";
    // Kind and method are matched by exact case: a capital letter is enough to be refused.
    QTest::newRow("kind") << "kind" << "Expense" << "Изберете разход или приход за бъдещи периоди.";
    QTest::newRow("method") << "method" << "Days"
                            << "Изберете как се дели сумата: поравно по месеци или по дните на всеки месец.";
    QTest::newRow("zero") << "total" << "0" << "Въведете сумата за разсрочване.";
    QTest::newRow("end before start") << "end" << "2025-12-31" << "Въведете периода: началото е преди края.";
    // From 01.01.2026 this end touches 50 × 12 + 2 = 602 months.
    QTest::newRow("too long") << "end" << "2076-02-09" << "Периодът е твърде дълъг.";
    // The balance account stays 281, so this would debit and credit the same account.
    QTest::newRow("same accounts") << "result" << "281" << accounts;
    QTest::newRow("group account") << "result" << "60" << accounts;
}

void TestDeferrals::refusals()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, error);
    DeferralBooks b;
    Deferral x = b.policy(100000, QDate(2026, 1, 1), QDate(2026, 12, 31));
    // The field name picks the member to overwrite. A name matching no branch would leave the
    // deferral valid, and the row would then fail because save returns no error.
    if (field == QLatin1String("name"))
        x.name = value;
    else if (field == QLatin1String("kind"))
        x.kind = value;
    else if (field == QLatin1String("method"))
        x.method = value;
    else if (field == QLatin1String("total"))
        x.total = Money{value.toLongLong()};
    else if (field == QLatin1String("end"))
        x.end = QDate::fromString(value, Qt::ISODate);
    else if (field == QLatin1String("result"))
        x.resultAccount = value;
    // Taken before the save, so that equality afterwards shows a refused save stores nothing at
    // all, not even a partial row.
    const QString before = tuvel::test::snapshot(*b.db);
    QCOMPARE(b.service().save(x).error, error);
    QCOMPARE(tuvel::test::snapshot(*b.db), before);
}

void TestDeferrals::accountsOfItsKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("error");
    // An insurance of 1 200,00 paid for 01.07.2026–30.06.2027, a rent of 2 400,00 received for 01.10.2026–30.09.2027.
    QTest::newRow("insurance on 490") << "expense" << "490" << "602" << "";
    QTest::newRow("rent on 751") << "income" << "751" << "702" << "";
    // The same account 490 that takes the insurance refuses the rent, so the answer depends on the
    // kind of the deferral and not on the account alone.
    QTest::newRow("rent on 490, beside the insurance")
        << "income" << "490" << "702"
        << "Приходът за бъдещи периоди е пасив: изберете пасивна сметка, по която да чака, не активната 490.";
    QTest::newRow("insurance on 751")
        << "expense" << "751" << "602"
        << "Разходът за бъдещи периоди е актив: изберете активна сметка, по която да чака, не пасивната 751.";
    // The waiting account 751 is right here; only the side of the result account is wrong, so the
    // two accounts are checked separately.
    QTest::newRow("rent recognised as a cost")
        << "income" << "751" << "629"
        << "Приходът за бъдещи периоди се признава като приход: изберете сметка за приходи, не сметка 629 за разходи.";
    QTest::newRow("insurance recognised as an income")
        << "expense" << "490" << "702"
        << "Разходът за бъдещи периоди се признава като разход: изберете сметка за разходи, не сметка 702 за приходи.";
    // 503 may carry a balance on either side, so neither kind is refused on it.
    QTest::newRow("an account of both sides waits either") << "income" << "503" << "702" << "";
}

// A cost paid ahead waits on an asset and becomes a cost, an income received ahead waits on a liability and becomes
// an income: the two never net on one account.
void TestDeferrals::accountsOfItsKind()
{
    QFETCH(QString, kind);
    QFETCH(QString, balance);
    QFETCH(QString, result);
    QFETCH(QString, error);
    DeferralBooks b;
    // 490 and 751 are added only for this test, one active and one passive, to give each kind a
    // right and a wrong place to wait.
    b.account(QStringLiteral("490"), QStringLiteral("active"), QStringLiteral("4"));
    b.account(QStringLiteral("751"), QStringLiteral("passive"), QStringLiteral("7"));
    const bool income = kind == QLatin1String("income");
    Deferral x = income ? b.policy(240000, QDate(2026, 10, 1), QDate(2027, 9, 30))
                        : b.policy(120000, QDate(2026, 7, 1), QDate(2027, 6, 30));
    x.kind = kind;
    x.balanceAccount = balance;
    x.resultAccount = result;
    const QString before = tuvel::test::snapshot(*b.db);
    QCOMPARE(b.service().save(x).error, error);
    // Only refused rows can be compared with the snapshot; an accepted save does change the books.
    if (!error.isEmpty())
        QCOMPARE(tuvel::test::snapshot(*b.db), before);
}

// An income stored on an asset before the check is still read and may be stopped; a change of its accounts must
// put them on its side.
void TestDeferrals::storedOnTheWrongSide()
{
    DeferralBooks b;
    Deferral x = b.policy(240000, QDate(2026, 10, 1), QDate(2027, 9, 30));
    x.kind = QStringLiteral("income");
    x.balanceAccount = QStringLiteral("282");
    x.resultAccount = QStringLiteral("702");
    const qint64 id = b.saved(x);
    // Written straight to the table, because save would refuse an income waiting on the active
    // 281.
    b.db->exec(QStringLiteral("UPDATE deferrals SET balance_account = '281' WHERE id = ?"), {id});
    Deferral stored = *b.service().load(id);
    // Only the active flag differs from what is stored. The accounts are unchanged, so they are
    // not checked again and the deferral can still be stopped.
    stored.active = false;
    QCOMPARE(b.service().save(stored).error, QString());
    // Its result account corrected alone, to another income: the balance account it waits on is not asked.
    b.account(QStringLiteral("703"), QStringLiteral("income"), QStringLiteral("70"));
    stored.resultAccount = QStringLiteral("703");
    QCOMPARE(b.service().save(stored).error, QString());
    // 629 is an account for costs. A changed result account is checked even though the untouched
    // balance account is not.
    stored.resultAccount = QStringLiteral("629");
    QVERIFY(b.service().save(stored).error.startsWith(QStringLiteral("Приходът за бъдещи периоди се признава")));
    stored.resultAccount = QStringLiteral("702");
    // Changing the kind also brings the check back: 702 suits an income but not a cost. The
    // refused saves above changed only this local copy, so the next steps go on from it.
    stored.kind = QStringLiteral("expense");
    QVERIFY(b.service().save(stored).error.startsWith(QStringLiteral("Разходът за бъдещи периоди се признава")));
    stored.kind = QStringLiteral("income");
    // Moving to the passive 282 puts both accounts on the income's side, and the save goes
    // through.
    stored.balanceAccount = QStringLiteral("282");
    QCOMPARE(b.service().save(stored).error, QString());
}

void TestDeferrals::monthlyRuns()
{
    DeferralBooks b;
    const qint64 expense = b.saved(b.policy(100000, QDate(2026, 1, 1), QDate(2026, 12, 31)));
    Deferral income = b.policy(60000, QDate(2026, 2, 1), QDate(2026, 7, 31));
    income.kind = QStringLiteral("income");
    income.balanceAccount = QStringLiteral("282");
    income.resultAccount = QStringLiteral("702");
    const qint64 inc = b.saved(income);
    // Counts the parts still waiting up to and including the month: January and February of the
    // cost and February of the income.
    QCOMPARE(b.service().pending(2026, 2), 3);

    // The last argument decides whether the document is posted (true) or left a draft (false).
    const OpResult feb = b.service().run(2026, 2, true);
    QVERIFY2(feb.ok(), qPrintable(feb.error));
    // A cost debits the result account and credits the account it waited on; an income does the
    // reverse. The income's part is 600,00 / 6 = 100,00. Both deferrals share one document.
    QCOMPARE(b.entries(feb.id), (QList<QStringList>{{"602", "281", "8333"}, {"282", "702", "10000"}}));
    QCOMPARE(b.docField(feb.id, QStringLiteral("type_code || ' ' || doc_date || ' ' || status")),
             QStringLiteral("МО 2026-02-28 posted"));
    // January was never run: it still waits and the run of February did not reach it.
    QCOMPARE(b.service().pending(2026, 2), 1);
    QCOMPARE(b.service().recognised(expense), Money{8333});
    QCOMPARE(b.service().recognised(inc), Money{10000});

    const QString before = tuvel::test::snapshot(*b.db);
    // January's part still waits, yet February has nothing of its own left, so a second run is
    // refused instead of recognising the month twice.
    QCOMPARE(b.service().run(2026, 2, true).error,
             QStringLiteral("За 02.2026 няма какво да се признае: няма активно разсрочване с част за месеца, "
                            "или вече е направено."));
    QCOMPARE(tuvel::test::snapshot(*b.db), before);

    // A closed month takes nothing.
    b.closeMonth(2026, 3);
    const QString closed = tuvel::test::snapshot(*b.db);
    QCOMPARE(b.service().run(2026, 3, true).error, QStringLiteral("Период 03.2026 е приключен. Отключете го от Файл › Периоди."));
    QCOMPARE(tuvel::test::snapshot(*b.db), closed);

    // A run reversed in April frees its month for April's run, beside April's own part and March's, left in its
    // closed month; a stopped deferral is left out.
    DocumentService docs(b.d(), Actor, PostingAccounts{});
    QVERIFY(docs.storno(feb.id, QDate(2026, 4, 30)).ok());
    QCOMPARE(b.service().recognised(expense), Money{});
    Deferral stopped = *b.service().load(inc);
    stopped.active = false;
    QVERIFY(b.service().save(stopped).ok());
    // February's part has moved to April with the storno, and the income is stopped, so February
    // cannot be run again.
    QVERIFY(!b.service().run(2026, 2, false).ok());
    const OpResult again = b.service().run(2026, 4, false);
    QVERIFY2(again.ok(), qPrintable(again.error));
    // Three parts of 83,33, for February, March and April, all in one document dated at the end of
    // April.
    QCOMPARE(b.entries(again.id),
             (QList<QStringList>{{"602", "281", "8333"}, {"602", "281", "8333"}, {"602", "281", "8333"}}));
    QCOMPARE(b.docField(again.id, QStringLiteral("doc_date")), QStringLiteral("2026-04-30"));
    QCOMPARE(b.service().pending(2026, 2), 1);
    // The April run is only a draft. Its parts no longer wait, but nothing counts as recognised
    // until the document is posted.
    QCOMPARE(b.service().recognised(expense), Money{});
}

// 1 200,00 over 2026, 100,00 a month; March's order of 31.03 stornoed on 08.04: March stays recognised up to the
// storno, and its part is recognised again in April, the storno's month, beside April's own. Each month bears
// 100,00 of the cost: March 100,00, April −100,00 + 100,00 + 100,00.
void TestDeferrals::stornoOfALaterMonth()
{
    DeferralBooks b;
    const qint64 id = b.saved(b.policy(120000, QDate(2026, 1, 1), QDate(2026, 12, 31)));
    qint64 march = 0;
    // The loop ends with March, so the id kept from its last pass is that of March's order.
    for (int month = 1; month <= 3; ++month) {
        const OpResult r = b.service().run(2026, month, true);
        QVERIFY2(r.ok(), qPrintable(r.error));
        march = r.id;
    }
    DocumentService docs(b.d(), Actor, PostingAccounts{});
    QVERIFY(docs.storno(march, QDate(2026, 4, 8)).ok());
    // January and February remain, 2 × 100,00; the stornoed part no longer counts.
    QCOMPARE(b.service().recognised(id), Money{20000});
    // The storno is dated in April, so March's part is due in April. It is missing from March's
    // count, and a run of March names the month that will take it.
    QCOMPARE(b.service().pending(2026, 3), 0);
    const QString before = tuvel::test::snapshot(*b.db);
    QCOMPARE(b.service().run(2026, 3, true).error,
             QStringLiteral("За 03.2026 няма какво да се признае: частта на „Застраховка имущество“ за 03.2026 се "
                            "признава през 04.2026."));
    QCOMPARE(tuvel::test::snapshot(*b.db), before);
    // March's returned part and April's own.
    QCOMPARE(b.service().pending(2026, 4), 2);

    // March's books are done: April's run writes nothing there.
    b.closeMonth(2026, 3);
    const OpResult april = b.service().run(2026, 4, true);
    QVERIFY2(april.ok(), qPrintable(april.error));
    QCOMPARE(b.docField(april.id, QStringLiteral("doc_date || ' ' || status")), QStringLiteral("2026-04-30 posted"));
    QCOMPARE(b.entries(april.id), (QList<QStringList>{{"602", "281", "10000"}, {"602", "281", "10000"}}));
    QCOMPARE(b.service().pending(2026, 4), 0);
    QCOMPARE(b.service().recognised(id), Money{40000});
    const QList<DeferralMonth> months = b.service().months(*b.service().load(id));
    // The plan keeps one entry per planned month. March, at index 2, now points to April's
    // document, and its due month differs from its own period.
    QCOMPARE(months.at(2).documentId, april.id);
    QCOMPARE(months.at(2).due, QStringLiteral("2026-04"));
    QCOMPARE(months.at(3).due, QStringLiteral("2026-04"));
    // The cost of each month.
    for (const auto &[month, cents] : {std::pair{3, 10000}, std::pair{4, 10000}}) {
        const QString key = QStringLiteral("2026-0%1").arg(month);
        // Debits less credits of 602, grouped by document date. The storno is dated 08.04, so it
        // lowers April and leaves March's original 100,00 in place.
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT SUM(e.amount_cents) FROM entries e JOIN documents d ON d.id = "
                                             "e.document_id WHERE d.status = 'posted' AND e.debit_code = '602' AND "
                                             "substr(d.doc_date, 1, 7) = ?"),
                              {key})
                         .toLongLong()
                     - b.db->scalar(QStringLiteral("SELECT COALESCE(SUM(e.amount_cents), 0) FROM entries e JOIN "
                                                   "documents d ON d.id = e.document_id WHERE d.status = 'posted' "
                                                   "AND e.credit_code = '602' AND substr(d.doc_date, 1, 7) = ?"),
                                    {key})
                           .toLongLong(),
                 qint64{cents});
    }
}

// 1 200,00 over 2026; January to April recognised, March's order stornoed on 30.04 after April's run, and April
// closed: March's part waits for May, whose run recognises it beside May's own, 200,00 dated 31.05.
void TestDeferrals::partsOfAYearClosedByItsClose()
{
    // 1 200,00 from 07.2026 to 06.2027, 100,00 a month, entered after 2026's close (ПС) with its months left open:
    // the run of 12.2026 is refused, so July to December come to January's run, 700,00 on 31.01.2027.
    DeferralBooks b;
    const qint64 id = b.saved(b.policy(120000, QDate(2026, 7, 1), QDate(2027, 6, 30)));
    // A closing order dated 31.12.2026 is enough to block the months of 2026 for runs; no single
    // month is closed in this test.
    b.oneLineDocument(doctype::Closing, QStringLiteral("order"), QStringLiteral("2026-12-31"), QStringLiteral("281"),
                      QStringLiteral("282"), true);
    // Nothing can be recognised in the closed year, so its six parts are not counted in December.
    // They move to January: 6 + 1 = 7, or 700,00.
    QCOMPARE(b.service().pending(2026, 12), 0);
    QCOMPARE(b.service().pending(2027, 1), 7);
    const OpResult january = b.service().run(2027, 1, true);
    QVERIFY2(january.ok(), qPrintable(january.error));
    QCOMPARE(b.docField(january.id, QStringLiteral("doc_date")), QStringLiteral("2027-01-31"));
    // One line for each part: seven lines of 100,00 and not one summed line.
    QCOMPARE(b.entries(january.id).size(), 7);
    QCOMPARE(b.service().recognised(id), Money{70000});
    QCOMPARE(b.service().pending(2027, 1), 0);
}

// A part given back in one month moves on again when that month is closed too. March's part is due
// in April after the storno of 30.04, and in May once April is closed.
void TestDeferrals::takenBackInAClosedMonth()
{
    DeferralBooks b;
    const qint64 id = b.saved(b.policy(120000, QDate(2026, 1, 1), QDate(2026, 12, 31)));
    qint64 march = 0;
    for (int month = 1; month <= 4; ++month) {
        const OpResult r = b.service().run(2026, month, true);
        QVERIFY2(r.ok(), qPrintable(r.error));
        if (month == 3)
            march = r.id;
    }
    DocumentService docs(b.d(), Actor, PostingAccounts{});
    // The storno comes before the closing, because it is dated in April and a closed month takes
    // no documents.
    QVERIFY(docs.storno(march, QDate(2026, 4, 30)).ok());
    b.closeMonth(2026, 3);
    b.closeMonth(2026, 4);
    QCOMPARE(b.service().pending(2026, 4), 0);
    QCOMPARE(b.service().pending(2026, 5), 2);
    QCOMPARE(b.service().months(*b.service().load(id)).at(2).due, QStringLiteral("2026-05"));

    const OpResult may = b.service().run(2026, 5, true);
    QVERIFY2(may.ok(), qPrintable(may.error));
    QCOMPARE(b.docField(may.id, QStringLiteral("doc_date || ' ' || status")), QStringLiteral("2026-05-31 posted"));
    QCOMPARE(b.entries(may.id), (QList<QStringList>{{"602", "281", "10000"}, {"602", "281", "10000"}}));
    QCOMPARE(b.service().pending(2026, 5), 0);
    // January, February, April, then March's part and May's in the run of May: 5 × 100,00.
    QCOMPARE(b.service().recognised(id), Money{50000});
    const QList<DeferralMonth> months = b.service().months(*b.service().load(id));
    QCOMPARE(months.at(2).documentId, may.id);
    QCOMPARE(months.at(2).due, QStringLiteral("2026-05"));
    // April's own part was recognised before the month closed and stays due in April; only the
    // part taken back moves.
    QCOMPARE(months.at(3).due, QStringLiteral("2026-04"));
}

void TestDeferrals::frozenAfterRun()
{
    DeferralBooks b;
    const qint64 id = b.saved(b.policy(100000, QDate(2026, 1, 1), QDate(2026, 12, 31)));
    // A draft run is enough to freeze the terms: the sum, the period and the method are refused
    // below although nothing is posted.
    const OpResult jan = b.service().run(2026, 1, false);
    QVERIFY(jan.ok());
    Deferral x = *b.service().load(id);
    // The name and the result account are not part of the frozen terms and may still change.
    x.name = QStringLiteral("Застраховка каско");
    x.resultAccount = QStringLiteral("629");
    QVERIFY(b.service().save(x).ok());
    x.total = Money{90000};
    QCOMPARE(b.service().save(x).error,
             QStringLiteral("Вече има признати месеци: сумата, периодът и начинът не се променят. Спрете това "
                            "разсрочване и въведете ново за остатъка."));
    QCOMPARE(b.service().remove(id).error,
             QStringLiteral("Вече има признати месеци. Разсрочването може да бъде спряно, но не и изтрито."));
    // Deleting the draft run deletes its rows: the deferral may go.
    DocumentService docs(b.d(), Actor, PostingAccounts{});
    // The rows of the run go with the draft. They were what blocked the removal, so the order here
    // matters: first the draft, then the deferral.
    QVERIFY(docs.deleteDraft(jan.id).ok());
    QVERIFY(b.service().remove(id).ok());
    QVERIFY(!b.service().load(id));
}

void TestDeferrals::reversedMonthsFreeTheTerms()
{
    DeferralBooks b;
    const qint64 id = b.saved(b.policy(120000, QDate(2026, 1, 1), QDate(2026, 12, 31)));
    const OpResult jan = b.service().run(2026, 1, true);
    QVERIFY2(jan.ok(), qPrintable(jan.error));
    DocumentService docs(b.d(), Actor, PostingAccounts{});
    // Unlike a draft, which is deleted, a posted run stays in the books. Its storno still frees
    // the terms, because no month counts as recognised any more.
    QVERIFY(docs.storno(jan.id, QDate(2026, 1, 31)).ok());
    QCOMPARE(b.service().recognised(id), Money{});
    // January reversed: 600,00 over the six months from July, 100,00 a month.
    Deferral x = *b.service().load(id);
    x.total = Money{60000};
    x.start = QDate(2026, 7, 1);
    const OpResult saved = b.service().save(x);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    // Six parts of 100,00 from July to December; the plan is built anew from the changed terms.
    QCOMPARE(b.amounts(id), (QList<qint64>(6, 10000)));
}

// A deferral stopped after the month-end's run as drafts and before its posted run: the posted run deletes the
// month's draft instead of keeping it, and the month closes.
void TestDeferrals::stoppedBetweenTheRuns()
{
    DeferralBooks b;
    const qint64 id = b.saved(b.policy(100000, QDate(2026, 1, 1), QDate(2026, 12, 31)));
    const MonthEndService monthEnd(b.d(), Actor);
    QCOMPARE(monthEnd.run(2026, 1, false).error, QString());
    const qint64 draft = b.service().draftOf(2026, 1);
    QVERIFY(draft > 0);
    // 1 000,00 over twelve months: 83,33 in January.
    QCOMPARE(b.entries(draft), (QList<QStringList>{{"602", "281", "8333"}}));
    // The draft order in January keeps the month from closing, which is why a leftover draft would
    // matter.
    QCOMPARE(PeriodService(b.d(), Actor).close(2026, 1).error.isEmpty(), false);

    Deferral stopped = *b.service().load(id);
    stopped.active = false;
    QVERIFY(b.service().save(stopped).ok());
    // The month-end run reports no error although the only deferral is stopped: removing the stale
    // draft is its result.
    QCOMPARE(monthEnd.run(2026, 1, true).error, QString());
    QCOMPARE(b.service().draftOf(2026, 1), qint64(0));
    QCOMPARE(b.docField(draft, QStringLiteral("id")), QString());
    // The run's rows must go too, otherwise January would still be held by a document that no
    // longer exists.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM deferral_runs")), 0);
    QCOMPARE(b.service().recognised(id), Money{});
    // The deletion is recorded in the log, and it is the last action there, so no new order was
    // made after it.
    QCOMPARE(b.lastAction(), QStringLiteral("Изтрита чернова МО"));
    QCOMPARE(PeriodService(b.d(), Actor).close(2026, 1).error, QString());

    // With nothing left and no draft, the run still says so.
    QCOMPARE(b.service().run(2026, 2, true).error,
             QStringLiteral("За 02.2026 няма какво да се признае: няма активно разсрочване с част за месеца, "
                            "или вече е направено."));
}

// The month's draft made again drops the files attached to it and its lines into the inbox, and the new draft, which
// may take the old one's id, has none of them.
void TestDeferrals::filesOfARemadeDraft()
{
    DeferralBooks b;
    b.saved(b.policy(120000, QDate(2026, 1, 1), QDate(2026, 12, 31)));
    const qint64 first = b.service().run(2026, 1, false).id;
    const AttachmentService files(b.d(), Actor);
    // The deferral is the only one, so the draft has a single line and one entry id identifies it.
    const qint64 entry = b.db->scalar(QStringLiteral("SELECT id FROM entries WHERE document_id = ?"), {first}).toLongLong();
    // One file is attached to the document and one to its line, as the two are linked separately
    // and both links must be released.
    const OpResult policy = files.add(QStringLiteral("полица.pdf"), "p", QStringLiteral("document"), first, 0, {});
    const OpResult note = files.add(QStringLiteral("бележка.txt"), "n", QStringLiteral("entry"), entry, 0, {});
    QVERIFY2(policy.ok() && note.ok(), qPrintable(policy.error + note.error));
    QVERIFY(files.list(QStringLiteral("inbox"), 0, {}, false).isEmpty());

    const qint64 again = b.service().run(2026, 1, false).id;
    // An id above zero shows that the second run succeeded; the result's error is not read here.
    QVERIFY(again > 0);
    QVERIFY(files.list(QStringLiteral("document"), again, {}, false).isEmpty());
    const qint64 newEntry =
        b.db->scalar(QStringLiteral("SELECT id FROM entries WHERE document_id = ?"), {again}).toLongLong();
    QVERIFY(files.list(QStringLiteral("entry"), newEntry, {}, false).isEmpty());
    // The files themselves survive, both in the inbox, while no link is left behind to a deleted
    // document or line.
    QCOMPARE(files.list(QStringLiteral("inbox"), 0, {}, false).size(), 2);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM attachment_links")), 0);
}

void TestDeferrals::accruals()
{
    DeferralBooks b;
    // The reverse date must be strictly later: the same day is refused.
    QCOMPARE(b.service().accrue(QDate(2026, 12, 31), "602", "401", Money{50000}, {}, 0, QDate(2026, 12, 31), true).error,
             QStringLiteral("Обратната статия е на по-късна дата от начислението."));
    QCOMPARE(b.service().accrue(QDate(2026, 12, 31), "602", "602", Money{50000}, {}, 0, QDate(2027, 1, 1), true).error,
             QStringLiteral("Изберете две различни сметки, по които се осчетоводява."));
    QCOMPARE(b.service().accrue(QDate(2026, 12, 31), "602", "401", Money{}, {}, 0, QDate(2027, 1, 1), true).error,
             QStringLiteral("Въведете сумата на начислението."));

    // A basis of blanks counts as empty and is replaced by the default „Начисление“, which the
    // reverse entry then quotes in its own basis.
    const OpResult r = b.service().accrue(QDate(2026, 12, 31), "602", "401", Money{50000}, "   ", 0, QDate(2027, 1, 1), true);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(b.entries(r.id), (QList<QStringList>{{"602", "401", "50000"}}));
    QCOMPARE(b.docField(r.id, QStringLiteral("status || ' ' || basis")), QStringLiteral("posted Начисление"));
    const QList<Accrual> list = b.service().accruals(2026);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().reversalDate, QDate(2027, 1, 1));
    QVERIFY(list.first().posted);
    QVERIFY(!list.first().reversalPosted);
    // The reverse entry is made together with the accrual, with the accounts swapped, and stays a
    // draft even when the accrual itself is posted.
    const qint64 rev = list.first().reversalId;
    QCOMPARE(b.entries(rev), (QList<QStringList>{{"401", "602", "50000"}}));
    QCOMPARE(b.docField(rev, QStringLiteral("status || ' ' || doc_date || ' ' || basis")),
             QStringLiteral("draft 2027-01-01 Обратна статия на начисление: Начисление"));
    // Accruals are listed by the year of the accrual, so the reverse entry of 01.01.2027 does not
    // bring it into 2027.
    QVERIFY(b.service().accruals(2027).isEmpty());

    // A refused accrual leaves nothing behind.
    b.closeMonth(2026, 11);
    const QString before = tuvel::test::snapshot(*b.db);
    // November is closed, so even a draft is refused. Two documents and a linking row are made per
    // accrual, and the snapshot shows that none of them stays.
    QVERIFY(!b.service().accrue(QDate(2026, 11, 30), "602", "401", Money{100}, "Ток", 0, QDate(2026, 12, 1), false).ok());
    QCOMPARE(tuvel::test::snapshot(*b.db), before);
}

// The storno or deletion of an accrual takes its reverse draft with it; a posted reverse entry is reversed first.
void TestDeferrals::accrualTakenBack()
{
    DeferralBooks b;
    DocumentService docs(b.d(), Actor, PostingAccounts{});
    // Gives the ids of the accrual and of its reverse draft. The last item of the list is the
    // accrual just made, so earlier ones may remain in the books.
    const auto accrue = [&](bool post) {
        const OpResult r =
            b.service().accrue(QDate(2026, 12, 31), "602", "401", Money{50000}, "Ток", 0, QDate(2027, 1, 1), post);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return std::pair{r.id, b.service().accruals(2026).constLast().reversalId};
    };

    // Reversed on 31.12.2026: the reverse draft of 01.01.2027 goes, 602 and 401 are back at nothing.
    const auto [accrual, reverse] = accrue(true);
    QCOMPARE(b.balance("602"), qint64(50000));
    QVERIFY2(docs.storno(accrual, QDate(2026, 12, 31)).ok(), "storno");
    QCOMPARE(b.docField(reverse, QStringLiteral("id")), QString());
    QCOMPARE(b.balance("602"), qint64(0));
    QCOMPARE(b.balance("401"), qint64(0));
    Accrual shown = b.service().accruals(2026).constFirst();
    QVERIFY(shown.reversed);
    // The accrual is still listed as reversed, but its link to the deleted draft is cleared to
    // zero.
    QCOMPARE(shown.reversalId, qint64(0));

    // A posted reverse entry that stands keeps the accrual: it is reversed first.
    const auto [second, secondReverse] = accrue(true);
    QVERIFY(docs.post(secondReverse).ok());
    const QString posted = tuvel::test::snapshot(*b.db);
    // The message quotes the number of the reverse entry, so it is looked up instead of being
    // written into the expected text.
    const QString reference = DocumentRepository(*b.db).reference(secondReverse);
    QCOMPARE(docs.storno(second, QDate(2026, 12, 31)).error,
             QStringLiteral("Обратната статия на начислението (%1 от 01.01.2027) е осчетоводена: сторнирайте първо "
                            "нея, после начислението.")
                 .arg(reference));
    QCOMPARE(tuvel::test::snapshot(*b.db), posted);
    // Reversed in the order the message asks for: the reverse entry, then the accrual. The other
    // order was refused just above.
    QVERIFY(docs.storno(secondReverse, QDate(2027, 1, 1)).ok());
    QVERIFY(docs.storno(second, QDate(2026, 12, 31)).ok());
    QCOMPARE(b.balance("602"), qint64(0));
    shown = b.service().accruals(2026).constLast();
    QVERIFY(shown.reversed && shown.reversalPosted && shown.reversalReversed);

    // A deleted accrual draft takes its reverse draft and its row.
    const auto [draft, draftReverse] = accrue(false);
    QVERIFY(docs.deleteDraft(draft).ok());
    QCOMPARE(b.docField(draftReverse, QStringLiteral("id")), QString());
    // The two reversed accruals keep their rows; only the deleted draft's row is gone.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM accruals")), 2);

    // A file whose reverse entry was posted while its accrual was a draft: the accrual draft stays until that entry
    // is reversed.
    const auto [kept, keptReverse] = accrue(false);
    // A reverse entry cannot be posted while its accrual is a draft. The link is cleared for the
    // posting and put back afterwards, to build a state the service itself would refuse to create.
    b.db->exec(QStringLiteral("UPDATE accruals SET reversal_doc_id = NULL WHERE document_id = ?"), {kept});
    QVERIFY(docs.post(keptReverse).ok());
    b.db->exec(QStringLiteral("UPDATE accruals SET reversal_doc_id = ? WHERE document_id = ?"), {keptReverse, kept});
    const QString before = tuvel::test::snapshot(*b.db);
    QCOMPARE(docs.deleteDraft(kept).error,
             QStringLiteral("Обратната статия на начислението (%1 от 01.01.2027) е осчетоводена: сторнирайте първо "
                            "нея, после изтрийте черновата на начислението.")
                 .arg(DocumentRepository(*b.db).reference(keptReverse)));
    QCOMPARE(tuvel::test::snapshot(*b.db), before);

    // A file whose accrual was reversed beside its reverse draft: that draft is not posted.
    const auto [stale, staleReverse] = accrue(true);
    // Without the link the storno does not find the reverse draft and leaves it standing. The link
    // is then restored, so that posting the draft meets an accrual already reversed.
    b.db->exec(QStringLiteral("UPDATE accruals SET reversal_doc_id = NULL WHERE document_id = ?"), {stale});
    QVERIFY(docs.storno(stale, QDate(2026, 12, 31)).ok());
    b.db->exec(QStringLiteral("UPDATE accruals SET reversal_doc_id = ? WHERE document_id = ?"), {staleReverse, stale});
    QVERIFY(docs.post(staleReverse).error.startsWith(QStringLiteral("Начислението ")));
    QCOMPARE(b.docField(staleReverse, QStringLiteral("status")), QStringLiteral("draft"));
}

// An accrual of 31.12.2026, 602/401 500,00, left a draft: its reverse entry of 15.01.2027 is not posted alone, and
// the accrual draft may still be deleted. Once the accrual is posted, the reverse entry is.
void TestDeferrals::reverseEntryWaitsForItsAccrual()
{
    DeferralBooks b;
    DocumentService docs(b.d(), Actor, PostingAccounts{});
    const OpResult draft =
        b.service().accrue(QDate(2026, 12, 31), "602", "401", Money{50000}, "Ток", 0, QDate(2027, 1, 15), false);
    QVERIFY2(draft.ok(), qPrintable(draft.error));
    const qint64 reverse = b.service().accruals(2026).constLast().reversalId;
    const QString before = tuvel::test::snapshot(*b.db);
    QCOMPARE(docs.post(reverse).error, QStringLiteral("Начислението от 31.12.2026 е чернова: първо осчетоводете "
                                                      "него, после обратната му статия."));
    // The refused posting changes nothing: the reverse entry is still a draft and 401 is
    // untouched.
    QCOMPARE(tuvel::test::snapshot(*b.db), before);
    QCOMPARE(b.balance("401"), qint64(0));
    // The refusal does not lock the pair. Deleting the accrual still takes the reverse draft
    // along.
    QVERIFY(docs.deleteDraft(draft.id).ok());
    QCOMPARE(b.docField(reverse, QStringLiteral("id")), QString());

    const OpResult again =
        b.service().accrue(QDate(2026, 12, 31), "602", "401", Money{50000}, "Ток", 0, QDate(2027, 1, 15), false);
    QVERIFY2(again.ok(), qPrintable(again.error));
    QVERIFY(docs.post(again.id).ok());
    // The accrual was posted just before, so the same kind of reverse entry now goes through and
    // both accounts return to zero.
    const OpResult back = docs.post(b.service().accruals(2026).constLast().reversalId);
    QVERIFY2(back.ok(), qPrintable(back.error));
    QCOMPARE(b.balance("602"), qint64(0));
    QCOMPARE(b.balance("401"), qint64(0));
}

void TestDeferrals::draftsPostAsMade_data()
{
    QTest::addColumn<QString>("draft"); // "accrual", "reverse" (of a posted accrual) or "run" (January's)
    QTest::addColumn<qint64>("amount"); // its line's amount as edited in „Операции“; 0: as made
    QTest::addColumn<QString>("error");
    // An accrual of 1 000,00 on 602/401 on 31.12.2026 with its reverse entry of 01.01.2027; an insurance of 1 200,00
    // over 2026, 100,00 a month.
    QTest::newRow("accrual as made") << "accrual" << qint64(0) << "";
    QTest::newRow("accrual raised to 1 200,00")
        << "accrual" << qint64(120000)
        << "Сумите или сметките на начислението вече не са като в обратната му статия. Изтрийте черновата на "
           "начислението и го въведете наново от „Начисления“.";
    QTest::newRow("reverse entry as made") << "reverse" << qint64(0) << "";
    QTest::newRow("reverse entry raised to 1 200,00")
        << "reverse" << qint64(120000)
        << "Сумите или сметките на обратната статия вече не са като в начислението МО 1: тя взема обратно точно "
           "начисленото. Върнете ги в черновата.";
    QTest::newRow("month as run") << "run" << qint64(0) << "";
    QTest::newRow("month raised to 150,00")
        << "run" << qint64(15000)
        << "Черновата признава разсрочванията за 01.2026, а сумите или сметките ѝ вече не са като в плана им. "
           "Признайте месеца наново от „Разсрочвания“.";
}

// A draft an accrual or a month's run made posts only as its record holds it: an accrual edited to 1 200,00 whose
// reverse entry takes back 1 000,00 would leave 200,00 accrued for good.
void TestDeferrals::draftsPostAsMade()
{
    QFETCH(QString, draft);
    QFETCH(qint64, amount);
    QFETCH(QString, error);
    DeferralBooks b;
    DocumentService docs(b.d(), Actor, PostingAccounts{});
    qint64 id = 0;
    if (draft == QLatin1String("run")) {
        b.saved(b.policy(120000, QDate(2026, 1, 1), QDate(2026, 12, 31)));
        const OpResult run = b.service().run(2026, 1, false);
        QVERIFY2(run.ok(), qPrintable(run.error));
        id = run.id;
    } else {
        const bool reverse = draft == QLatin1String("reverse");
        // For the reverse row the accrual is posted at once. Otherwise the refusal would be about
        // the order of posting and not about the edited amount.
        const OpResult accrual = b.service().accrue(QDate(2026, 12, 31), "602", "401", Money{100000}, "Ток", 0,
                                                    QDate(2027, 1, 1), reverse);
        QVERIFY2(accrual.ok(), qPrintable(accrual.error));
        id = reverse ? b.service().accruals(2026).constFirst().reversalId : accrual.id;
    }
    if (amount != 0) {
        // Only the first line's amount is changed, as a user could do in the draft. The edit must
        // succeed; the refusal is expected only at posting.
        const OpResult edited = tuvel::test::editedDraft(b.d(), id, Actor, [&](QList<EntryLine> &lines) {
            lines.first().amount = Money{amount};
        });
        QVERIFY2(edited.ok(), qPrintable(edited.error));
    }
    // Taken after the edit, so an equal snapshot means the edited draft stays as it is and the
    // posting adds nothing.
    const QString before = tuvel::test::snapshot(*b.db);
    QCOMPARE(docs.post(id).error, error);
    if (!error.isEmpty()) {
        QCOMPARE(tuvel::test::snapshot(*b.db), before);
        return;
    }
    if (draft == QLatin1String("run")) {
        // One month of 1 200,00 / 12 = 100,00 goes to 602 and comes off 281. The account starts
        // empty here, so it ends at −100,00.
        QCOMPARE(b.balance(QStringLiteral("602")), qint64(10000));
        QCOMPARE(b.balance(QStringLiteral("281")), qint64(-10000));
    } else {
        // The accrual row has posted only the accrual so far; its reverse entry must follow before
        // both accounts are back at zero. The reverse row has both posted already.
        if (draft == QLatin1String("accrual"))
            QVERIFY(docs.post(b.service().accruals(2026).constFirst().reversalId).ok());
        QCOMPARE(b.balance(QStringLiteral("602")), qint64(0));
        QCOMPARE(b.balance(QStringLiteral("401")), qint64(0));
    }
}

// Runs without a GUI application. The moc file is included below because the class with Q_OBJECT
// is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDeferrals)
#include "tst_deferrals.moc"
