/*
 * Checks the tables built for the closing checklist, the second book and its trial balance, and
 * the verbs their buttons send. Each test sets up its own Company, writes documents, openings or
 * settings into its database, and then either builds a table through view or sends an action key
 * through run. A Table is a snapshot, so a test that changes the books builds the view again to
 * see the effect. Amounts go in as whole cents and are compared as formatted Bulgarian text, so
 * 4200 is written for 42,00. The expected texts are exact, and any change of wording in the views
 * has to be repeated here.
 */
#include "services/ledgerfixture.h"
#include "views/viewfixture.h"

#include "services/assets.h"
#include "services/books.h"
#include "services/closing.h"
#include "services/deferrals.h"
#include "views/actions.h"
#include "views/closingviews.h"

using namespace tuvel;
using namespace tuvel::views;
using tuvel::test::buttons;
using tuvel::test::rowsOf;
using tuvel::test::styles;
using tuvel::test::texts;

namespace {

// A small company seen in March 2025: 123, 241, 601 and 701 beside the ledger fixture's accounts.
struct Company : test::LedgerBooks {
    // The month the views are built for. Tests move it before calling view or run, for instance to
    // December for the year verbs, while the other date in context stays at 20 March 2025.
    QDate period = QDate(2025, 3, 1);
    // A null date unless a test sets it; bookYears shows that a set date replaces the month's end
    // in the second book's trial balance.
    QDate to;

    Company()
    {
        // The third argument is the parent code, and each group goes in before the account under
        // it: 12 before 123, 24 before 241. The parents 1, 2, 60 and 70 are not added here.
        account(QStringLiteral("12"), QStringLiteral("group"), QStringLiteral("1"));
        account(QStringLiteral("123"), QStringLiteral("active_passive"), QStringLiteral("12"));
        account(QStringLiteral("24"), QStringLiteral("group"), QStringLiteral("2"));
        account(QStringLiteral("241"), QStringLiteral("active"), QStringLiteral("24"));
        account(QStringLiteral("601"), QStringLiteral("expense"), QStringLiteral("60"));
        account(QStringLiteral("701"), QStringLiteral("income"), QStringLiteral("70"));
    }

    // Splits off what follows the first colon as the argument: "fs.bkt:2025" gives "2025". A key
    // without a colon gives a null string, which is how the views tell "no year asked for" from a
    // year they can't use.
    Context context(const QString &key) const
    {
        const qsizetype colon = key.indexOf(QLatin1Char(':'));
        return Context{*db, QStringLiteral("Мария"), {}, period, QDate(2025, 3, 20),
                       colon < 0 ? QString() : key.mid(colon + 1), {}, to, false};
    }
    // builderFor receives the whole key, argument included. For a key it doesn't know it returns
    // an empty function, and calling that would throw std::bad_function_call if it is a
    // std::function, so an empty Table stands in and its title compares equal to "".
    Table view(const QString &key) const
    {
        const Builder builder = builderFor(key);
        return builder ? builder(context(key)) : Table{};
    }
    // The context gets no argument here, because verbs such as "book:close:2025" carry theirs
    // inside the key handed to runAction. The result is the message for the user, and ok tells
    // success from refusal.
    QString run(const QString &key, bool *ok) const { return runAction(context(QString()), key, ok); }

    // Only an UPDATE, so it works because the settings table already has a row for this key; with
    // no such row it would change nothing and the views would go on showing the second book as
    // off.
    void keepSecondBook() const
    {
        db->exec(QStringLiteral("UPDATE settings SET value = '1' WHERE key = 'books.second'"));
    }
    // Adds one entry to the second book only and returns its id, which reverse and the
    // "book:reverse:" keys need. The tests turn the second book on before they call this.
    qint64 correction(const QDate &date, const QString &debit, const QString &credit, qint64 cents,
                      const QString &note = QStringLiteral("Провизия"))
    {
        BookAdjustment a;
        a.date = date;
        a.debit = debit;
        a.credit = credit;
        a.amount = Money{cents};
        a.note = note;
        return BookService{*db, QStringLiteral("Мария")}.add(a).id;
    }
};

// Finds the first row whose first cell has exactly this text, or returns nullptr. The pointer
// leads into the table's own rows, so it is good only while that table lives and is not changed.
// Rows without cells are skipped because first() on an empty list is not allowed.
const Row *rowTitled(const Table &t, const QString &title)
{
    for (const Row &r : t.rows) {
        if (!r.cells.isEmpty() && r.cells.first().text == title)
            return &r;
    }
    return nullptr;
}

} // namespace

// Qt Test calls the private slots by name through the meta-object, in the order declared, and
// feeds a slot from the one with the same name plus _data. No state is kept between slots, so a
// test can be moved or run alone.
class TestClosingViews : public QObject {
    Q_OBJECT

private slots:
    void keysOfTheTab_data();
    void keysOfTheTab();
    void checklistOfAQuietMonth();
    void checklistWithADraftAndAVatMismatch();
    void checklistOfAClosedMonth();
    void checklistLines_data();
    void checklistLines();
    void bankCheckOfItsMonth();
    void yearVerbs();
    void yearCloseWarnsOfMonthsWithoutDepreciation();
    void bookPageOff();
    void bookPageWithCorrections();
    void bookVerbs();
    void bookTrialBalance();
    void bookYears_data();
    void bookYears();
};

void TestClosingViews::keysOfTheTab_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("title");
    // The literals are streamed as const char * and stored as QString, which is why the columns
    // can be declared as QString and fetched as such.
    QTest::newRow("checklist") << "fs.c" << "Приключване на период 03.2025";
    QTest::newRow("second book") << "fs.bk" << "Втора книга по МСС";
    QTest::newRow("its trial balance") << "fs.bkt:2025" << "Оборотна ведомост на втората книга";
    // Unknown keys are expected to give an empty title. "fs.c.x" shows that a key which merely
    // begins with a known one doesn't match it.
    QTest::newRow("unknown") << "fs.zz" << "";
    QTest::newRow("longer name") << "fs.c.x" << "";
}

void TestClosingViews::keysOfTheTab()
{
    QFETCH(QString, key);
    QFETCH(QString, title);
    Company c;
    QCOMPARE(c.view(key).title, title);
}

void TestClosingViews::checklistOfAQuietMonth()
{
    // No documents at all in March: some lines pass, some warn, and the month can still be closed.
    // A warning by itself therefore doesn't block the lock.
    Company c;
    const Table t = c.view(QStringLiteral("fs.c"));
    QCOMPARE(t.subtitle, QStringLiteral("контролен списък преди заключване"));
    QCOMPARE(buttons(t), QStringList{QStringLiteral("Корекции от минали периоди=go:rep.kr")});
    // The extra parentheses around the list are needed: the preprocessor doesn't treat braces as
    // grouping, so the comma inside them would split the macro's arguments.
    QCOMPARE(rowsOf(t).first(), (QStringList{QStringLiteral("Няма чернови документи"), QStringLiteral("Изпълнено ✓")}));
    const Row *payroll = rowTitled(t, QStringLiteral("Заплатите за месеца са осчетоводени"));
    QVERIFY(payroll);
    QCOMPARE(texts(*payroll).at(1), QStringLiteral("Няма ведомост за месеца"));
    QCOMPARE(payroll->cells.at(1).style, QStringLiteral("warn"));
    // The line warns but offers no button, unlike the draft and VAT lines, which lead to a page or
    // a verb.
    QVERIFY(payroll->actionKey.isEmpty());
    // Nothing to accrue: nothing to warn of.
    const Row *depreciation = rowTitled(t, QStringLiteral("Амортизациите за месеца са начислени"));
    QCOMPARE(texts(*depreciation).at(1), QStringLiteral("Няма активи за амортизиране"));
    QCOMPARE(depreciation->cells.at(1).style, QStringLiteral("ok"));
    // The lock is the last row as long as no closed period adds a reopen row after it. Its key
    // "close" names no month, so the month comes from the context, and the confirm title repeats
    // which month that is.
    const Row &lock = t.rows.last();
    QCOMPARE(lock.kind, QStringLiteral("total"));
    QCOMPARE(texts(lock), (QStringList{QStringLiteral("Заключване на периода срещу редакция"),
                                       QStringLiteral("Готов за приключване")}));
    QCOMPARE(lock.actionKey, QStringLiteral("close"));
    QCOMPARE(lock.confirm.title, QStringLiteral("Приключване на период 03.2025"));
    QCOMPARE(lock.confirm.ok, QStringLiteral("Приключи"));

    // An earlier open month blocks the lock; the latest closed one can be reopened from its own row.
    c.db->exec(QStringLiteral("INSERT INTO periods (year, month, status, closed_by) VALUES (2025, 1, 'closed', 'ива'), "
                              "(2025, 2, 'open', NULL)"));
    const Table blocked = c.view(QStringLiteral("fs.c"));
    // The closed January adds a row of its own at the end, so the lock is now second to last.
    // February stands open between them and keeps March from closing, hence the text about earlier
    // periods and the missing key.
    const Row &blockedLock = blocked.rows.at(blocked.rows.size() - 2);
    QCOMPARE(texts(blockedLock).at(1), QStringLiteral("Първо приключете предходните периоди"));
    QVERIFY(blockedLock.actionKey.isEmpty());
    const Row &lastClosed = blocked.rows.last();
    QCOMPARE(texts(lastClosed),
             (QStringList{QStringLiteral("Последно приключен период 01.2025"), QStringLiteral("Заключен от ива")}));
    // This row reopens a month other than the one on view, so its key names it. The key has the
    // month without a leading zero, "2025-1", while the title shows 01.2025.
    QCOMPARE(lastClosed.actionKey, QStringLiteral("reopen:2025-1"));
    QCOMPARE(lastClosed.confirm.ok, QStringLiteral("Отключи"));
}

void TestClosingViews::checklistWithADraftAndAVatMismatch()
{
    Company c;
    c.account(QStringLiteral("603"), QStringLiteral("expense"), QStringLiteral("60"));
    c.account(QStringLiteral("2413"), QStringLiteral("active"), QStringLiteral("24"));
    // The fourth argument, false, leaves the document a draft. Its entry of 42,00 debits 603 and
    // credits 2413, a sub-account of 241, and the checklist takes it for March's depreciation. The
    // id is kept because the expected button key contains it.
    const qint64 depreciation = c.document(
        QDate(2025, 3, 31), {test::LedgerBooks::line(QStringLiteral("603"), QStringLiteral("2413"), 4200)}, 0, false);
    // Output VAT booked without a VAT entry: the ledger says 0,00, the account 5,00.
    c.document(QDate(2025, 3, 12), {test::LedgerBooks::line(QStringLiteral("411"), QStringLiteral("4532"), 500)});
    const Table t = c.view(QStringLiteral("fs.c"));
    const Row *drafts = rowTitled(t, QStringLiteral("Няма чернови документи"));
    QCOMPARE(texts(*drafts).at(1), QStringLiteral("1 чернова за осчетоводяване"));
    QCOMPARE(drafts->actionKey, QStringLiteral("go:ops.j"));
    const Row *dep = rowTitled(t, QStringLiteral("Амортизациите за месеца са начислени"));
    QCOMPARE(texts(*dep).at(1), QStringLiteral("Мемориалният ордер е чернова"));
    QCOMPARE(dep->action, QStringLiteral("Начисли"));
    // For a draft the button posts that very document instead of accruing anew, so the key is
    // "post:" with the draft's id.
    QCOMPARE(dep->actionKey, QStringLiteral("post:%1").arg(depreciation));
    const Row *vat = rowTitled(t, QStringLiteral("Дневниците по ДДС съответстват на сметки 4531 и 4532"));
    QCOMPARE(texts(*vat).at(1), QStringLiteral("Несъответствие — начислен ДДС: дневник 0,00, сметка 4532 5,00"));
    QCOMPARE(vat->cells.at(1).style, QStringLiteral("warn"));
    QCOMPARE(vat->actionKey, QStringLiteral("go:vat.p"));
    const Row *due = rowTitled(t, QStringLiteral("ДДС за периода"));
    QCOMPARE(due->cells.at(1).style, QStringLiteral("muted"));
    QCOMPARE(due->actionKey, QStringLiteral("go:vat.d"));
    // One draft is enough to block the lock, and the text names that reason. The VAT mismatch,
    // also present, is not mentioned there.
    QCOMPARE(texts(t.rows.last()).at(1), QStringLiteral("Първо осчетоводете черновите"));

    // The depreciation button posts the draft.
    bool ok = false;
    c.run(dep->actionKey, &ok);
    QVERIFY(ok);
    // The view is built afresh since t still shows the state before posting. The new table is a
    // temporary that lasts to the end of the full expression, so the row found in it must be read
    // inside this one call and not kept.
    QCOMPARE(texts(*rowTitled(c.view(QStringLiteral("fs.c")), QStringLiteral("Амортизациите за месеца са начислени")))
                 .at(1),
             QStringLiteral("Изпълнено ✓"));
}

void TestClosingViews::checklistOfAClosedMonth()
{
    Company c;
    // OR IGNORE lets the insert pass when the document type is already there. The draft below uses
    // this type, and that is what the payroll line finds.
    c.db->exec(QStringLiteral("INSERT OR IGNORE INTO doc_types (code, name, kind, journal, numbering) VALUES "
                              "('ВЗ', 'Ведомост', 'payroll', 'Общ', 'auto')"));
    c.account(QStringLiteral("604"), QStringLiteral("expense"), QStringLiteral("60"));
    c.account(QStringLiteral("421"), QStringLiteral("passive"), QStringLiteral("4"));
    c.document(QDate(2025, 3, 31), {test::LedgerBooks::line(QStringLiteral("604"), QStringLiteral("421"), 90000)}, 0,
               false, QStringLiteral("ВЗ"));
    // The month is closed with its payroll still a draft, so the checklist has to show a closed
    // period and an unfinished line together.
    c.closeMonth(2025, 3);
    const Table t = c.view(QStringLiteral("fs.c"));
    QCOMPARE(t.title, QStringLiteral("Приключване на период 03.2025"));
    QCOMPARE(t.subtitle, QStringLiteral("периодът е приключен и заключен"));
    const Row *payroll = rowTitled(t, QStringLiteral("Заплатите за месеца са осчетоводени"));
    QCOMPARE(texts(*payroll).at(1), QStringLiteral("Ведомостта е чернова"));
    // In a closed month the draft is still reported but gets no button, unlike the depreciation
    // draft of an open month, which can be posted from its line.
    QVERIFY(payroll->action.isEmpty());
    QVERIFY(payroll->actionKey.isEmpty());
    const Row &lock = t.rows.last();
    QCOMPARE(texts(lock), (QStringList{QStringLiteral("Период 03.2025 е приключен"), QStringLiteral("Заключен ✓")}));
    QCOMPARE(lock.action, QStringLiteral("Отключи"));
    // The plain "reopen" means the month on view; compare "reopen:2025-1", which the quiet month's
    // list uses for another month.
    QCOMPARE(lock.actionKey, QStringLiteral("reopen"));
    QCOMPARE(lock.confirm.title, QStringLiteral("Отключване на период 03.2025"));
}

// Each row names a setup branch in checklistLines, the checklist line it should disturb, the
// detail expected there and the button's key. An empty key means the line warns but has no button.
// A new setup name needs a branch there, since an unknown one would leave the books untouched.
void TestClosingViews::checklistLines_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("action");
    // Six codes are listed and the rest are counted: seven accounts give 2411 to 2416 and then "и
    // още 1". A single account takes the singular "Сметка".
    QTest::newRow("seven unusual accounts")
        << "unusual" << "Няма нетипични салда по сметките" << "Сметки: 2411, 2412, 2413, 2414, 2415, 2416 и още 1"
        << "go:rep.tb";
    QTest::newRow("one unusual account") << "one unusual" << "Няма нетипични салда по сметките" << "Сметка: 2411"
                                         << "go:rep.tb";
    QTest::newRow("cash below zero twice") << "cash" << "Касовата наличност не е отрицателна · Каса"
                                           << "−100,00 на 05.03.2025" << "go:bank.c";
    QTest::newRow("partner on the wrong side") << "partner" << "Няма неприключени разчети с обратно салдо"
                                               << "1 контрагент с обратно салдо" << "go:rep.pc";
    QTest::newRow("provisional openings") << "provisional" << "Началните салда за 2025 г. са окончателни"
                                          << "Предварителни: 2024 г. не е приключена" << "";
    QTest::newRow("openings out of balance") << "openings" << "Двустранно записване: дебит = кредит"
                                             << "Началните салда се различават с 12,34" << "";
    QTest::newRow("bank account without a statement") << "bank" << "Банково равнение · сметка 503"
                                                      << "Няма банково извлечение" << "go:bank.r";
    QTest::newRow("three months of a deferral waiting")
        << "deferral" << "Разсрочените разходи и приходи са признати" << "3 части чакат до края на месеца"
        << "go:fs.df";
    QTest::newRow("a write-off order is no depreciation")
        << "write-off" << "Амортизациите за месеца са начислени" << "Няма начислени амортизации" << "";
    // December of a profit of 1 000,00 with no tax accrued: 10 % is 100,00.
    QTest::newRow("profit tax not accrued")
        << "tax" << "Корпоративният данък за 2025 г. е начислен"
        << "Начислен 0,00, по данъчния резултат 100,00: начислете още с 100,00" << "go:fs.tx";
    QTest::newRow("openings of 2026 not carried")
        << "uncarried" << "Началните салда за 2026 г. са прехвърлени"
        << "Липсват: 2025 г. не е приключена и салдата ѝ не са прехвърлени" << "";
}

void TestClosingViews::checklistLines()
{
    QFETCH(QString, setup);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    QFETCH(QString, action);
    Company c;
    using L = test::LedgerBooks;
    // Both "unusual" and "one unusual" end this way and differ only in n. Each round credits an
    // active account with 1,00, which leaves it on the wrong side. The entries are dated in
    // February, so the line must look at balances and not just at March's turnover.
    if (setup.endsWith(QLatin1String("unusual"))) {
        const int n = setup == QLatin1String("unusual") ? 7 : 1;
        for (int i = 1; i <= n; ++i) {
            const QString code = QStringLiteral("241%1").arg(i);
            c.account(code, QStringLiteral("active"), QStringLiteral("24"));
            c.document(QDate(2025, 2, i), {L::line(QStringLiteral("503"), code, 100)});
        }
    } else if (setup == QLatin1String("cash")) {
        c.db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code) VALUES ('cash', 'Каса', '501')"));
        // The cash runs from 50,00 to −100,00 on the 5th, 0,00 on the 10th, −100,00 again on the
        // 20th and 400,00 on the 25th. The month ends above zero, so only a running balance finds
        // the shortage, and of two equal lows the earlier date is expected.
        c.opening(QStringLiteral("501"), 2025, 0, 5000);
        c.document(QDate(2025, 3, 5), {L::line(QStringLiteral("602"), QStringLiteral("501"), 15000)});
        c.document(QDate(2025, 3, 10), {L::line(QStringLiteral("501"), QStringLiteral("702"), 10000)});
        c.document(QDate(2025, 3, 20), {L::line(QStringLiteral("602"), QStringLiteral("501"), 10000)});
        c.document(QDate(2025, 3, 25), {L::line(QStringLiteral("501"), QStringLiteral("702"), 50000)});
    } else if (setup == QLatin1String("partner")) {
        // With 411 an active account, Бета's debit of 30,00 is on the right side and Алфа's credit
        // of 10,00 is not. Account 411 as a whole still has a debit of 20,00, so the fault shows
        // only when balances are taken per partner, and the count is 1.
        c.db->exec(QStringLiteral("UPDATE accounts SET kind = 'active' WHERE code = '411'"));
        c.db->exec(QStringLiteral("INSERT INTO account_features (account_code, feature) VALUES ('411', 'partner')"));
        const qint64 p = c.partner(QStringLiteral("Алфа"));
        const qint64 q = c.partner(QStringLiteral("Бета"));
        c.document(QDate(2025, 3, 2), {L::line(QStringLiteral("411"), QStringLiteral("702"), 3000, q)});
        c.document(QDate(2025, 3, 3), {L::line(QStringLiteral("503"), QStringLiteral("411"), 1000, p)});
    } else if (setup == QLatin1String("provisional")) {
        // An upsert, so it works whether or not the setting already has a row.
        c.db->exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('opening.provisional_year', '2025') "
                                  "ON CONFLICT (key) DO UPDATE SET value = excluded.value"));
    } else if (setup == QLatin1String("openings")) {
        // One debit opening of 12,34 with nothing on the credit side, so the difference is the
        // whole amount.
        c.opening(QStringLiteral("503"), 2025, 0, 1234);
    } else if (setup == QLatin1String("bank")) {
        c.db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, iban) "
                                  "VALUES ('bank', 'Банка', '503', 'BG80BNBG96611020345678')"));
    } else if (setup == QLatin1String("write-off")) {
        // The write-off of an asset: its depreciation off 241 and its book value to 603, both against 204.
        c.account(QStringLiteral("204"), QStringLiteral("active"), QStringLiteral("2"));
        c.account(QStringLiteral("603"), QStringLiteral("expense"), QStringLiteral("60"));
        c.document(QDate(2025, 3, 12), {L::line(QStringLiteral("241"), QStringLiteral("204"), 480000),
                                        L::line(QStringLiteral("603"), QStringLiteral("204"), 60000)});
        // A machine in use since January, with its March depreciation still to accrue.
        FixedAsset a;
        a.inventoryNo = QStringLiteral("A-1");
        a.name = QStringLiteral("Струг");
        a.taxCategory = QStringLiteral("II");
        a.commissionedOn = QDate(2024, 12, 10);
        a.cost = Money{1200000};
        a.rate = Decimal{15000000};
        a.taxRate = Decimal{15000000};
        const OpResult saved = AssetService{*c.db, QStringLiteral("Мария")}.save(a);
        QVERIFY2(saved.ok(), qPrintable(saved.error));
    } else if (setup == QLatin1String("tax") || setup == QLatin1String("uncarried")) {
        // The same income of 1 000,00 serves both cases and only the month on view differs:
        // December 2025 asks for the profit tax, January 2026 for the openings that 2025 should
        // have handed over.
        c.document(QDate(2025, 12, 10), {L::line(QStringLiteral("503"), QStringLiteral("701"), 100000)});
        c.period = setup == QLatin1String("tax") ? QDate(2025, 12, 1) : QDate(2026, 1, 1);
    } else if (setup == QLatin1String("deferral")) {
        // A cost of 1 200,00 spread over the twelve months of 2025. By the end of March the parts
        // for January, February and March have fallen due and none is recognised, which gives the
        // 3 in the expected text.
        Deferral d;
        d.name = QStringLiteral("Застраховка");
        d.total = Money{120000};
        d.start = QDate(2025, 1, 1);
        d.end = QDate(2025, 12, 31);
        d.balanceAccount = QStringLiteral("411");
        d.resultAccount = QStringLiteral("602");
        const OpResult saved = DeferralService(*c.db, QStringLiteral("Мария")).save(d);
        QVERIFY2(saved.ok(), qPrintable(saved.error));
    }
    const Table t = c.view(QStringLiteral("fs.c"));
    const Row *r = rowTitled(t, title);
    // Stops the test here when the line is missing; the checks below dereference r.
    QVERIFY(r);
    QCOMPARE(texts(*r).at(1), detail);
    QCOMPARE(r->cells.at(1).style, QStringLiteral("warn"));
    QCOMPARE(r->actionKey, action);
}

// January's checklist holds January's statement against the books on its day, also once February has a statement
// of its own that the books do not match yet.
void TestClosingViews::bankCheckOfItsMonth()
{
    Company c;
    using L = test::LedgerBooks;
    c.db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, iban) "
                              "VALUES ('bank', 'Банка', '503', 'BG80BNBG96611020345678')"));
    // 503: 1 000,00 in by 28.01, then 120,00 out in February that the February statement already shows twice over.
    // Each statement stands with the document of its movement.
    const qint64 in = c.document(QDate(2025, 1, 10), {L::line(QStringLiteral("503"), QStringLiteral("702"), 100000)});
    const qint64 out = c.document(QDate(2025, 2, 12), {L::line(QStringLiteral("602"), QStringLiteral("503"), 12000)});
    // Account and IBAN are fixed in the text; the four placeholders take the document's id, the
    // reference, the date and the closing balance in cents, in that order.
    const QString statement = QStringLiteral("INSERT INTO bank_statements (document_id, account_code, iban, "
                                             "statement_ref, statement_date, closing_cents) VALUES (?, '503', "
                                             "'BG80BNBG96611020345678', ?, ?, ?)");
    c.db->exec(statement, {in, QStringLiteral("STMT-2025-01-28"), QStringLiteral("2025-01-28"), 100000});
    // The books on 27.02 hold 1 000,00 − 120,00 = 880,00; the statement says 760,00.
    c.db->exec(statement, {out, QStringLiteral("STMT-2025-02-27"), QStringLiteral("2025-02-27"), 76000});
    c.closeMonth(2025, 1);
    const QString title = QStringLiteral("Банково равнение · сметка 503");

    // January is closed by now, and its list must still pick the statement of 28.01 and not the
    // later one of February.
    c.period = QDate(2025, 1, 1);
    const Table closed = c.view(QStringLiteral("fs.c"));
    const Row *january = rowTitled(closed, title);
    QVERIFY(january);
    QCOMPARE(texts(*january).at(1), QStringLiteral("Равнено с извлечение STMT-2025-01-28 ✓"));

    c.period = QDate(2025, 2, 1);
    const Table february = c.view(QStringLiteral("fs.c"));
    const Row *differs = rowTitled(february, title);
    QVERIFY(differs);
    // The difference is the statement less the books: 760,00 − 880,00 = −120,00. Swapping the two
    // would turn the sign.
    QCOMPARE(texts(*differs).at(1), QStringLiteral("Разлика −120,00"));
    QCOMPARE(differs->cells.at(1).style, QStringLiteral("warn"));
}

void TestClosingViews::yearVerbs()
{
    Company c;
    // The year verbs carry no year in their keys, so they take 2025 from the context.
    c.period = QDate(2025, 12, 1);
    // Openings are signed, debit positive and credit negative. These two cancel out, so the year
    // starts in balance.
    c.opening(QStringLiteral("503"), 2025, 0, 10000);
    c.opening(QStringLiteral("123"), 2025, 0, -10000);
    c.document(QDate(2025, 6, 1), {test::LedgerBooks::line(QStringLiteral("503"), QStringLiteral("702"), 2500)});
    bool ok = false;
    // Before the closing the carry is provisional: 503 12500 and 123 −10000 − 2500.
    QCOMPARE(c.run(QStringLiteral("year:carry"), &ok),
             QStringLiteral("Записани са предварителни начални салда за 2026 г. (2 реда): 2025 г. не е приключена и "
                            "резултатът ѝ до момента е по сметка 123. Прехвърлете ги отново след приключването."));
    QVERIFY(ok);
    QCOMPARE(c.run(QStringLiteral("year:close"), &ok),
             QStringLiteral("Приходите и разходите за 2025 г. са приключени със сметка 123."));
    QVERIFY(ok);
    // Closing a year twice is refused with a message and ok false, and the carry that follows
    // succeeds even so.
    QCOMPARE(c.run(QStringLiteral("year:close"), &ok),
             QStringLiteral("Приходите и разходите за 2025 г. вече са приключени."));
    QVERIFY(!ok);
    QCOMPARE(c.run(QStringLiteral("year:carry"), &ok), QStringLiteral("Началните салда за 2026 г. са записани (2 реда)."));
    QVERIFY(ok);
    // The final carry replaces the provisional rows. The opening credit of 100,00 and the year's
    // profit of 25,00 make 125,00, stored as −12500 because a credit is negative.
    QCOMPARE(c.db->scalar(QStringLiteral("SELECT amount_cents FROM opening_balances WHERE fiscal_year = 2026 AND "
                                         "account_code = '123'"))
                 .toLongLong(),
             -12500);
}

void TestClosingViews::yearCloseWarnsOfMonthsWithoutDepreciation()
{
    Company c;
    c.period = QDate(2025, 12, 1);
    c.account(QStringLiteral("204"), QStringLiteral("active"), QStringLiteral("2"));
    c.account(QStringLiteral("603"), QStringLiteral("expense"), QStringLiteral("60"));
    c.document(QDate(2025, 6, 1), {test::LedgerBooks::line(QStringLiteral("503"), QStringLiteral("702"), 2500)});
    // In use from October: November is accrued, December is not.
    FixedAsset a;
    a.inventoryNo = QStringLiteral("ДА-001");
    a.name = QStringLiteral("Сървър");
    a.taxCategory = QStringLiteral("IV");
    // Commissioned in October, yet the warning expected below names December alone: depreciation
    // starts with the month after commissioning, and November is accrued a few lines down.
    a.commissionedOn = QDate(2025, 10, 15);
    a.cost = Money{1'150'000};
    a.rate = Decimal{25'000'000};
    a.taxRate = Decimal{50'000'000};
    const AssetService assets{*c.db, QStringLiteral("Мария")};
    QVERIFY(assets.save(a).ok());
    QVERIFY(assets.accrue(2025, 11, true).ok());
    bool ok = false;
    // The missing month adds a warning to the message but doesn't stop the closing, so ok is still
    // true.
    QCOMPARE(c.run(QStringLiteral("year:close"), &ok),
             QStringLiteral("Приходите и разходите за 2025 г. са приключени със сметка 123. Внимание: без начислени "
                            "амортизации за 12.2025."));
    QVERIFY(ok);
}

void TestClosingViews::bookPageOff()
{
    Company c;
    const Table t = c.view(QStringLiteral("fs.bk"));
    QCOMPARE(t.title, QStringLiteral("Втора книга по МСС"));
    QCOMPARE(t.subtitle, QStringLiteral("не се води"));
    // Turning the book on is the only button while it is off; bookVerbs sends the same verb.
    QCOMPARE(buttons(t), QStringList{QStringLiteral("Включи втора книга=book:on!")});
    QCOMPARE(t.columns.size(), 1);
    QVERIFY(t.rows.isEmpty());
    QVERIFY(t.emptyText.startsWith(QStringLiteral("Фирмата води счетоводството си по НСС. Ако трябва да отчита и по МСС")));
    // The trial balance asked for directly, while the book is off, points to where it can be
    // turned on and shows no chips, so no claim about balance is made for a book that isn't kept.
    const Table tb = c.view(QStringLiteral("fs.bkt"));
    QCOMPARE(tb.emptyText, QStringLiteral("Втората книга не се води. Включва се от „Отчети › Още › Втора книга“."));
    QVERIFY(tb.chips.isEmpty());
}

void TestClosingViews::bookPageWithCorrections()
{
    Company c;
    c.keepSecondBook();
    const Table empty = c.view(QStringLiteral("fs.bk"));
    QCOMPARE(empty.subtitle, QStringLiteral("2025 г. · основната книга по НСС и корекциите"));
    QCOMPARE(buttons(empty), (QStringList{QStringLiteral("Ведомост=go:fs.bkt:2025"), QStringLiteral("Баланс=go:fs.bkb"),
                                          QStringLiteral("ОПР=go:fs.bkp"), QStringLiteral("Корекция=form:bookadj:new!")}));
    QVERIFY(rowTitled(empty, QStringLiteral("няма корекции: двете книги съвпадат")));
    // The main book's year is still open, so the closing row states what has to come first and has
    // no key.
    const Row *closing = rowTitled(empty, QStringLiteral("Първо приключете 2025 г. в основната книга."));
    QVERIFY(closing);
    QCOMPARE(closing->cells.first().style, QStringLiteral("warn"));
    QVERIFY(closing->actionKey.isEmpty());

    c.document(QDate(2025, 2, 1), {test::LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"), 20000)});
    // The first correction adds an expense of 15,00 and stays in force. The second adds an income
    // of 7,00 and is reversed at once, so the page must list three entries while only the first
    // changes the result.
    const qint64 kept = c.correction(QDate(2025, 4, 1), QStringLiteral("601"), QStringLiteral("241"), 1500);
    const qint64 wrong = c.correction(QDate(2025, 5, 1), QStringLiteral("241"), QStringLiteral("701"), 700,
                                       QStringLiteral("Грешка"));
    // The outer parentheses are for the preprocessor: the comma within the braces would otherwise
    // pass QVERIFY a second argument.
    QVERIFY((BookService{*c.db, QStringLiteral("Мария")}.reverse(wrong).ok()));
    const Table t = c.view(QStringLiteral("fs.bk"));
    // Main 20000; corrections −1500 + 700 − 700.
    QCOMPARE(texts(*rowTitled(t, QStringLiteral("По основната книга (НСС)"))).last(), QStringLiteral("200,00"));
    QCOMPARE(texts(*rowTitled(t, QStringLiteral("Корекции за МСС"))).last(), QStringLiteral("−15,00"));
    QCOMPARE(texts(*rowTitled(t, QStringLiteral("По втората книга (МСС)"))).last(), QStringLiteral("185,00"));
    const Row *active = rowTitled(t, QStringLiteral("Провизия"));
    QCOMPARE(texts(*active), (QStringList{QStringLiteral("Провизия"), QStringLiteral("01.04.2025"), QStringLiteral("601"),
                                          QStringLiteral("241"), QStringLiteral("15,00"), QString()}));
    QCOMPARE(active->actionKey, QStringLiteral("book:reverse:%1").arg(kept));
    QCOMPARE(active->confirm.text,
             QStringLiteral("Корекцията „Провизия“ за 15,00 ще бъде върната с обратен запис на същата дата."));
    // A reversed correction stays listed, muted and without a button, so it can't be reversed
    // twice from the page. Its counter entry is a row of its own whose title is the old note after
    // "Сторно: ".
    const Row *reversed = rowTitled(t, QStringLiteral("Грешка"));
    QCOMPARE(texts(*reversed).last(), QStringLiteral("сторнирана"));
    QCOMPARE(styles(*reversed).first(), QStringLiteral("muted"));
    QVERIFY(reversed->actionKey.isEmpty());
    QCOMPARE(texts(*rowTitled(t, QStringLiteral("Сторно: Грешка"))).last(), QStringLiteral("сторно"));
}

void TestClosingViews::bookVerbs()
{
    Company c;
    bool ok = false;
    QCOMPARE(c.run(QStringLiteral("book:on"), &ok), QStringLiteral("Втората книга по МСС е включена."));
    QVERIFY(ok);
    const qint64 id = c.correction(QDate(2025, 4, 1), QStringLiteral("601"), QStringLiteral("241"), 1500);
    // A book with corrections can't be turned off, because the entries would remain without a book
    // to show them.
    QCOMPARE(c.run(QStringLiteral("book:off"), &ok),
             QStringLiteral("Втората книга има корекции и не може да бъде изключена."));
    QVERIFY(!ok);
    QCOMPARE(c.run(QStringLiteral("book:reverse:%1").arg(id), &ok), QStringLiteral("Корекцията е сторнирана."));
    QVERIFY(ok);
    QCOMPARE(c.run(QStringLiteral("book:close:2025"), &ok), QStringLiteral("Първо приключете 2025 г. в основната книга."));
    QVERIFY(!ok);
    // One document of type ПС from 702 to 123 on 31 December makes the main book's year count as
    // closed, and the same verb that was refused a moment ago then succeeds.
    c.document(QDate(2025, 12, 31), {test::LedgerBooks::line(QStringLiteral("702"), QStringLiteral("123"), 100)}, 0, true,
               QStringLiteral("ПС"));
    QCOMPARE(c.run(QStringLiteral("book:close:2025"), &ok), QStringLiteral("2025 г. е приключена във втората книга."));
    QVERIFY(ok);
    // An unknown verb after a known prefix must come back as a message with ok false.
    QCOMPARE(c.run(QStringLiteral("book:what"), &ok), QStringLiteral("Непознато действие."));
    QVERIFY(!ok);

    // The closed year: its chip, the closing rows listed muted, no reversal buttons.
    const Table t = c.view(QStringLiteral("fs.bk:2025"));
    QCOMPARE(t.chips.size(), 1);
    QCOMPARE(t.chips.first().text, QStringLiteral("2025 г. е приключена ✓"));
    const Row *closed = rowTitled(t, QStringLiteral("Корекциите по приходите и разходите са отнесени в сметка 123"));
    QVERIFY(closed);
    QCOMPARE(closed->cells.last().style, QStringLiteral("ok"));
    for (const Row &r : t.rows)
        QVERIFY(r.actionKey.isEmpty());
}

void TestClosingViews::bookTrialBalance()
{
    Company c;
    c.keepSecondBook();
    c.document(QDate(2025, 2, 1), {test::LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"), 20000)});
    // Dated in the year before the one asked for. It still counts in the balances at the end of
    // 2025, so 601 shows 3,00 + 15,00 = 18,00 in the corrections' debit column.
    c.correction(QDate(2024, 11, 1), QStringLiteral("601"), QStringLiteral("701"), 300);
    c.correction(QDate(2025, 4, 1), QStringLiteral("601"), QStringLiteral("241"), 1500);
    const Table t = c.view(QStringLiteral("fs.bkt:2025"));
    QCOMPARE(t.subtitle, QStringLiteral("салда към 31.12.2025 · от НСС към МСС"));
    // The columns after code and name are the main book's balance, the corrections' debit and
    // credit, and the second book's balance. For 241 nothing in the main book and a credit of
    // 15,00 give "15,00 Кт"; 411 has no corrections, so its balance carries over as it is.
    QCOMPARE(rowsOf(t),
             (QList<QStringList>{
                 {QStringLiteral("241"), QStringLiteral("Сметка 241"), QString(), QString(), QStringLiteral("15,00"),
                  QStringLiteral("15,00 Кт")},
                 {QStringLiteral("411"), QStringLiteral("Сметка 411"), QStringLiteral("200,00 Дт"), QString(), QString(),
                  QStringLiteral("200,00 Дт")},
                 {QStringLiteral("601"), QStringLiteral("Сметка 601"), QString(), QStringLiteral("18,00"), QString(),
                  QStringLiteral("18,00 Дт")},
                 {QStringLiteral("701"), QStringLiteral("Сметка 701"), QString(), QString(), QStringLiteral("3,00"),
                  QStringLiteral("3,00 Кт")},
                 {QStringLiteral("702"), QStringLiteral("Сметка 702"), QStringLiteral("200,00 Кт"), QString(), QString(),
                  QStringLiteral("200,00 Кт")}}));
    // The balance columns total to zero because debits and credits are netted: in the second book
    // 200,00 + 18,00 − 200,00 − 15,00 − 3,00 = 0,00. The two correction columns are summed
    // separately and must agree with each other.
    QCOMPARE(rowsOf(t, QStringLiteral("total")),
             (QList<QStringList>{{QString(), QStringLiteral("Общо"), QStringLiteral("0,00"), QStringLiteral("18,00"),
                                  QStringLiteral("18,00"), QStringLiteral("0,00")}}));
    QCOMPARE(t.rows.first().link, QStringLiteral("rep.gl:241"));
    // Bold marks accounts that the corrections touch: 241 has one, 411 has none and keeps the
    // plain style.
    QCOMPARE(styles(t.rows.at(1)).at(1), QString());
    QCOMPARE(styles(t.rows.first()).at(1), QStringLiteral("bold"));
    QCOMPARE(t.chips.size(), 2);
    QCOMPARE(t.chips.at(0).text, QStringLiteral("Втората книга е в равновесие ✓"));
    // The correction of November 2024 went to income and expense accounts, and that year was not
    // closed in the second book, so a warning chip names it.
    QCOMPARE(t.chips.at(1).text, QStringLiteral("2024 г. не е приключена във втората книга"));
    QVERIFY(t.chips.at(1).warn);
}

void TestClosingViews::bookYears_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("subtitle");
    QTest::newRow("page without a year") << "fs.bk" << "2025 г. · основната книга по НСС и корекциите";
    // 2199 is taken as given, while 2201, 1999 and plain text fall back to the year of the month
    // on view instead of giving an error.
    QTest::newRow("page in 2199") << "fs.bk:2199" << "2199 г. · основната книга по НСС и корекциите";
    QTest::newRow("page in 2201") << "fs.bk:2201" << "2025 г. · основната книга по НСС и корекциите";
    QTest::newRow("page with a text") << "fs.bk:abc" << "2025 г. · основната книга по НСС и корекциите";
    // A year that can't be used still counts as asking for a whole year, so the balance is at
    // 31.12.2025. With no argument it is at the end of the month on view, 31.03.2025.
    QTest::newRow("balance in 1999") << "fs.bkt:1999" << "салда към 31.12.2025 · от НСС към МСС";
    QTest::newRow("balance without a year") << "fs.bkt" << "салда към 31.03.2025 · от НСС към МСС";
}

void TestClosingViews::bookYears()
{
    QFETCH(QString, key);
    QFETCH(QString, subtitle);
    Company c;
    c.keepSecondBook();
    QCOMPARE(c.view(key).subtitle, subtitle);
    // Set only after the first comparison, which needs the null date to get the month's end. The
    // second comparison applies to the key without a year, where the set date now decides.
    c.to = QDate(2025, 5, 20);
    if (key == QLatin1String("fs.bkt"))
        QCOMPARE(c.view(key).subtitle, QStringLiteral("салда към 20.05.2025 · от НСС към МСС"));
}

QTEST_GUILESS_MAIN(TestClosingViews)
#include "tst_closingviews.moc"
