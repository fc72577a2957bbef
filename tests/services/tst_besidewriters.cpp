// Writes beside another writer: each operation runs on one connection while a second connection of the same file
// writes at every point of it where the first holds no write lock (and once where it does), and the two end as one
// serial order of them would: neither refused as busy (the other waits only while the operation holds the lock),
// nothing booked twice, no draft in a closed month, no month open under a closed one.

#include "ledgerfixture.h"

#include "core/periods.h"
#include "services/chart.h"
#include "services/currencies.h"
#include "services/documents.h"
#include "services/hr.h"
#include "services/monthend.h"
#include "services/openings.h"
#include "services/profittax.h"
#include "services/projects.h"
#include "services/templates.h"

#include <QSqlDriver>

#include <sqlite3.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

// Both connections write under this one name, so an outcome can't tell the two writes apart by
// user; it relies on the two answers and on the rows left in the file.
const QString Actor = QStringLiteral("Иван Петров");

using Operation = std::function<OpResult(const Database &)>;
// Empty when the file and the two answers are those of a serial order of the two writes, else what is wrong.
using Outcome = std::function<QString(const Database &, const OpResult &mine, const OpResult &other)>;

// One row of the test. prepare runs once on the books that the runs are copied from; mine runs on
// the test's thread and other on the OtherWriter's, once per run, each with its own connection to
// that run's copy. Both are called again for later runs, so they must not remember anything from
// an earlier one. outcome is asked after both have answered and reads through the connection of
// mine.
struct Case {
    std::function<void(LedgerBooks &)> prepare;
    Operation mine;
    Operation other;
    Outcome outcome;
};

qint64 number(const Database &db, const QString &sql, const QVariantList &values = {})
{
    // A null value converts to 0, so a sum over no rows and a count of none compare alike.
    return db.scalar(sql, values).toLongLong();
}

// Empty when the condition holds, else the fault.
QString unless(bool holds, const QString &fault)
{
    return holds ? QString() : fault;
}

// Exactly one of the two answers is a success and the other the refusal a serial order gives.
QString oneOf(const OpResult &mine, const OpResult &other, const QString &refusal)
{
    // Equal flags mean that both writes went through or that both were refused. Neither can come
    // from running one after the other in the cases that use this check, so both messages are
    // shown.
    if (mine.ok() == other.ok())
        return QStringLiteral("both answered %1: «%2» «%3»")
            .arg(mine.ok() ? QStringLiteral("success") : QStringLiteral("a refusal"), mine.error, other.error);
    // Past the check above exactly one answer is a refusal, and this picks its message.
    const QString error = mine.ok() ? other.error : mine.error;
    // Only the beginning is compared, which lets a caller leave out a tail that varies, as
    // fxPayment does with the text after the remainder message.
    return unless(error.startsWith(refusal), QStringLiteral("refused with «%1»").arg(error));
}

// The write of the other connection, on a thread of its own: it opens the file at once and writes when let go.
class OtherWriter {
public:
    // The path and the operation are copied into the thread's function, so the caller's own may go
    // away while the thread still waits.
    OtherWriter(const QString &path, const Operation &write)
        : thread_([this, path, write] { work(path, write); })
    {
        // Construction ends only when the second connection is open or has failed to open.
        // Otherwise the opening itself could fall somewhere inside the measured operation, and a
        // run would no longer repeat the same interleaving.
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return opened_; });
    }
    // A failed QVERIFY leaves the test early, perhaps before anything let the thread go. It would
    // then sit in its wait for go_ and join() would never return, so the destructor lets it go
    // first.
    ~OtherWriter()
    {
        letGo();
        thread_.join();
    }
    // The thread works on this very object through its captured pointer, so the object must stay
    // where it was built; deleting the copies leaves no implicit move either.
    OtherWriter(const OtherWriter &) = delete;
    OtherWriter &operator=(const OtherWriter &) = delete;

    // May be called repeatedly: the trace callback, result() and the destructor all do so, and
    // after the first call it changes nothing. The flag is set under the mutex so that the thread
    // can't check it, miss the change and then sleep through the notification.
    void letGo()
    {
        {
            std::lock_guard lock(mutex_);
            go_ = true;
        }
        changed_.notify_all();
    }
    // Lets the thread go and blocks until it has written. When no point of the operation released
    // the other writer, this call is what makes it write, after the operation. A second call
    // returns the same answer at once, since done_ is never reset.
    OpResult result()
    {
        letGo();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return done_; });
        return result_;
    }

private:
    // Runs on the writer's thread from start to end. The connection is opened, used and closed
    // here because a Qt SQL connection may only be used on the thread that created it.
    void work(const QString &path, const Operation &write)
    {
        std::unique_ptr<Database> db;
        OpResult result;
        try {
            db = Database::open(path, Database::DamageCheck::Later);
        } catch (const DbError &e) {
            // A failure to open becomes the answer of the other writer. opened_ is still set
            // below, so the constructor doesn't wait for ever, and the write is skipped because db
            // stays empty.
            result.error = e.message;
        }
        {
            std::unique_lock lock(mutex_);
            opened_ = true;
            changed_.notify_all();
            // The wait gives up the mutex while it sleeps, and the block ends before the write
            // starts. The write therefore runs without the mutex, and letGo() and result() can
            // take it meanwhile.
            changed_.wait(lock, [&] { return go_; });
        }
        if (db)
            result = write(*db);
        {
            // The answer and done_ change together under the mutex, so whoever sees done_ also
            // sees the finished result.
            std::lock_guard lock(mutex_);
            result_ = result;
            done_ = true;
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    // The three flags mark the steps of the handshake and go from false to true once, in this
    // order: opened by the thread, go by the test's side, done by the thread. They are read and
    // written only under mutex_.
    bool opened_ = false;
    bool go_ = false;
    bool done_ = false;
    OpResult result_;
    // Declared last because members are built in order of declaration: the thread starts at once
    // and uses the mutex, the condition and the flags, which must exist by then.
    std::thread thread_;
};

// Lets the other writer go at the `at`-th point of the operation: every statement run without the write lock is a
// point, and so is the first of each stretch run under it. Without the lock the operation waits until the other
// has written; under it, the other writes when the operation lets the lock go.
struct Interleaving {
    // The traced connection of the operation, not the other writer's. The callback runs on the
    // thread that executes the statement, so these fields are touched by the test's thread alone
    // and need no lock.
    sqlite3 *connection = nullptr;
    OtherWriter *other = nullptr;
    // Counted from zero. The test raises it by one for each run until a run has fewer points than
    // that.
    int at = 0;
    int seen = 0;
    // Whether the last counted statement ran under the write lock; comparing it with the current
    // one finds the first statement of a locked stretch.
    bool underLock = false;
    bool fired = false;
    QString firedAt;
};

// Called by SQLite as a statement begins to run, before it has read or changed a row, so what the
// other connection commits here lies between the previous statement of the operation and this one.
// The text is the SQL as prepared, with its placeholders.
int onStatement(unsigned, void *context, void *, void *text)
{
    auto &s = *static_cast<Interleaving *>(context);
    const QByteArray sql = QByteArray(static_cast<const char *>(text)).trimmed();
    // SQLite also reports the start of a trigger's program, as a text beginning with two dashes.
    // That belongs to the statement that set the trigger off and is no point of its own.
    if (s.fired || sql.startsWith("--"))
        return 0;
    for (const char *control : {"BEGIN", "COMMIT", "END", "ROLLBACK", "SAVEPOINT", "RELEASE", "PRAGMA"}) {
        if (sql.toUpper().startsWith(control))
            return 0;
    }
    // A read transaction counts as no lock here: only an open write transaction keeps the other
    // connection from committing.
    const bool locked = sqlite3_txn_state(s.connection, "main") == SQLITE_TXN_WRITE;
    // With SELECT, SELECT, BEGIN IMMEDIATE, INSERT, INSERT, COMMIT, SELECT the points are the two
    // SELECTs (0 and 1), the first INSERT (2) and the last SELECT (3). The second INSERT is none:
    // the other writer could not get in between the two.
    const bool point = !locked || !s.underLock;
    s.underLock = locked;
    // The count rises only for points, because the right side isn't evaluated otherwise. For at =
    // 2 the points numbered 0 and 1 pass and the third one goes on.
    if (!point || s.seen++ < s.at)
        return 0;
    s.fired = true;
    s.firedAt = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(sql.left(100)),
                                              locked ? QStringLiteral("under the lock") : QStringLiteral("no lock"));
    s.other->letGo();
    // Without the lock the other write is finished before the statement starts, which makes the
    // interleaving exact. Under the lock waiting here would hang: the other can't commit before
    // the operation does, and the operation stands still in this callback.
    if (!locked)
        s.other->result();
    return 0;
}

// Qt's driver hands out its sqlite3 pointer inside a QVariant; data() gives the address of that
// pointer, hence the double indirection. The handle still belongs to the driver and must not be
// closed here, and it is good only while the Database lives.
sqlite3 *rawHandle(const Database &db)
{
    QVariant handle = db.handle().driver()->handle();
    return *static_cast<sqlite3 **>(handle.data());
}

// ---- the operations and their fixtures

DocumentInput orderOn(const QDate &date)
{
    DocumentInput in;
    in.typeCode = QStringLiteral("МО");
    in.date = date;
    in.partnerLabel = QStringLiteral("Вътрешен документ");
    return in;
}

// A posted order of 100,00 in April: a write that touches nothing the operation reads.
OpResult otherOrder(const Database &db)
{
    // April lies outside the March that the month-end runs for, and the order uses other accounts
    // than the imported 608. Neither write has a reason to refuse the other, in whichever order
    // they come.
    return DocumentService(db, Actor, PostingAccounts{})
        .saveLines(orderOn(QDate(2026, 4, 2)), {LedgerBooks::line(QStringLiteral("503"), QStringLiteral("702"), 10000)},
                   true);
}

QString otherOrderStands(const OpResult &other, const Database &db)
{
    // The id says something only after a success, so the answer is checked before the row is
    // looked up.
    if (!other.ok())
        return QStringLiteral("the other write was refused: ") + other.error;
    return unless(number(db, QStringLiteral("SELECT COUNT(*) FROM documents WHERE id = ? AND status = 'posted'"),
                           {other.id})
                        == 1,
                    QStringLiteral("the other write is missing"));
}

// A draft of 1,00 dated in November.
OpResult novemberDraft(const Database &db)
{
    // November is the month that closeBesideDraft closes, so exactly one of the draft and the
    // closing may go through.
    return DocumentService(db, Actor, PostingAccounts{})
        .saveLines(orderOn(QDate(2026, 11, 15)), {LedgerBooks::line(QStringLiteral("503"), QStringLiteral("702"), 100)},
                   false);
}

void closedUpTo(LedgerBooks &b, int month)
{
    // In ascending order, as a month closes only after the one before it. Closing up to 10 leaves
    // November the next to close, and up to 11 December.
    for (int m = 1; m <= month; ++m)
        b.closeMonth(2026, m);
}

bool closed(const Database &db, int month)
{
    return PeriodService(db, Actor).isClosed(QDate(2026, month, 1));
}

// USD 1 000,00 owed by a customer, booked at 1,10 (909,09); the rate at 31.03.2026 is 1,25, worth 800,00.
QString usdInvoice(LedgerBooks &b)
{
    b.db->exec(QStringLiteral("INSERT INTO cash_accounts (id, kind, name, account_code, currency) "
                              "VALUES (1, 'bank', 'Банка EUR', '503', 'EUR')"));
    // The invoice is made without posting, then given its amount in dollars, then posted; posted
    // first, its entry would be made before the document had its currency. 1 000,00 / 1,10 =
    // 909,09, the 90909 cents passed here.
    const qint64 id = b.invoice(QStringLiteral("ФА"), DocKind::Sell, b.partner(QStringLiteral("Глобекс")),
                                QDate(2026, 3, 2), 90909, 0, {}, 0, false);
    b.inCurrency(id, QStringLiteral("USD"), 100000, 0);
    b.post(id);
    return LedgerBooks::docKey(id);
}

Case monthEnd()
{
    return {[](LedgerBooks &b) {
                usdInvoice(b);
                // Decimal counts in millionths: 1250000 is 1,25. A failed QVERIFY inside a prepare
                // leaves only that lambda, which is why operations() asks afterwards whether the
                // test has failed.
                QVERIFY(CurrencyService(b.d(), Actor).setRate(QStringLiteral("USD"), QDate(2026, 3, 31),
                                                              Decimal{1250000})
                            .ok());
            },
            [](const Database &db) { return MonthEndService(db, Actor).run(2026, 3, true); }, otherOrder,
            [](const Database &db, const OpResult &mine, const OpResult &other) {
                // Both writes must succeed here, so oneOf() doesn't fit: the month-end is checked
                // first and the order after it.
                if (!mine.ok())
                    return QStringLiteral("the month-end was refused: ") + mine.error;
                // 909,09 carried, 800,00 worth: a loss of 109,09, booked once.
                if (number(db, QStringLiteral("SELECT COUNT(*) FROM entries WHERE debit_code = '624' "
                                              "AND credit_code = '411' AND amount_cents = 10909"))
                    != 1)
                    return QStringLiteral("the revaluation is not one loss of 109,09");
                return otherOrderStands(other, db);
            }};
}

Case chartImport()
{
    return {[](LedgerBooks &) {},
            [](const Database &db) {
                const ChartImportResult r =
                    ChartService(db, Actor).importCsv(QStringLiteral("608;Разходи за опит;expense;—\n"));
                // The import answers with a count and a list of errors, which are folded into an
                // OpResult: the id carries the number of accounts added, and the errors are joined
                // into one message.
                return r.errors.isEmpty() ? OpResult{r.added, {}} : OpResult{0, r.errors.join(QLatin1Char(' '))};
            },
            otherOrder,
            [](const Database &db, const OpResult &mine, const OpResult &other) {
                if (!mine.ok())
                    return QStringLiteral("the import was refused: ") + mine.error;
                // The id is the count from above: one line imported, one account added. The count
                // in the table also shows that it is really there.
                if (mine.id != 1 || number(db, QStringLiteral("SELECT COUNT(*) FROM accounts WHERE code = '608'")) != 1)
                    return QStringLiteral("the account was not added once");
                return otherOrderStands(other, db);
            }};
}

Case closeBesideDraft()
{
    return {[](LedgerBooks &b) { closedUpTo(b, 10); },
            [](const Database &db) { return PeriodService(db, Actor).close(2026, 11); }, novemberDraft,
            [](const Database &db, const OpResult &mine, const OpResult &other) {
                // Any draft of November is counted, whoever won. If the closing had counted the
                // drafts before the other saved one and closed without looking again, the month
                // would be closed with a draft in it.
                const qint64 drafts = number(db, QStringLiteral("SELECT COUNT(*) FROM documents WHERE status = 'draft' "
                                                                "AND doc_date BETWEEN '2026-11-01' AND '2026-11-30'"));
                if (closed(db, 11) && drafts > 0)
                    return QStringLiteral("a draft in the closed month");
                // The expected refusal depends on the winner. When the closing came first, the
                // draft is told that the period is closed; when the draft came first, the closing
                // reports that one draft.
                return oneOf(mine, other,
                             mine.ok() ? QStringLiteral("Период 11.2026 е приключен.")
                                       : QStringLiteral("Първо осчетоводете или изтрийте черновите (1)."));
            }};
}

Case closeBesideClose()
{
    return {[](LedgerBooks &b) { closedUpTo(b, 10); },
            [](const Database &db) { return PeriodService(db, Actor).close(2026, 11); },
            [](const Database &db) { return PeriodService(db, Actor).close(2026, 11); },
            [](const Database &db, const OpResult &mine, const OpResult &other) {
                // A closing leaves its own record in the log. Two of them would mean that both
                // connections found the month open and both closed it, which the state of the
                // month alone would not show.
                if (number(db, QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action = ?"),
                           {QStringLiteral("Приключен и заключен период 11.2026")})
                    != 1)
                    return QStringLiteral("the month was not closed once");
                return oneOf(mine, other, QStringLiteral("Период 11.2026 вече е приключен."));
            }};
}

Case reopenBesideLaterClose()
{
    return {[](LedgerBooks &b) { closedUpTo(b, 11); },
            [](const Database &db) { return PeriodService(db, Actor).reopen(2026, 11); },
            [](const Database &db) { return PeriodService(db, Actor).close(2026, 12); },
            [](const Database &db, const OpResult &mine, const OpResult &other) {
                // Each operation depends on the month that the other changes: December may close
                // only over a closed November, and November may open only under an open December.
                // Both checked on old data would leave this state.
                if (!closed(db, 11) && closed(db, 12))
                    return QStringLiteral("11.2026 open under a closed 12.2026");
                // If the reopening came first, the closing of December is told to close November;
                // if the closing came first, the reopening is told to open December.
                return oneOf(mine, other,
                             mine.ok() ? QStringLiteral("Първо приключете период 11.2026.")
                                       : QStringLiteral("Първо отключете период 12.2026."));
            }};
}

Case profitTax()
{
    // The same accrual serves as both writes, so they compete for the one accrual of 2026. Two
    // bookings would add up to 200000 cents in the outcome below instead of 100000.
    const Operation accrue = [](const Database &db) {
        return ProfitTaxService(db, Actor).accrue(2026, QStringLiteral("691"), QStringLiteral("4541"), true);
    };
    return {[](LedgerBooks &b) {
                b.account(QStringLiteral("691"), QStringLiteral("expense"), QStringLiteral("6"));
                b.account(QStringLiteral("4541"), QStringLiteral("active_passive"), QStringLiteral("4"));
                b.document(QDate(2026, 3, 1),
                           {LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"), 1000000)});
            },
            accrue, accrue,
            [](const Database &db, const OpResult &mine, const OpResult &other) {
                // 10 % of a profit of 10 000,00.
                if (number(db, QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM entries "
                                              "WHERE debit_code = '691' AND credit_code = '4541'"))
                    != 100000)
                    return QStringLiteral("the tax is not 1 000,00 booked once");
                return oneOf(mine, other, QStringLiteral("Корпоративният данък за 2026 г. вече е начислен."));
            }};
}

Case recognition()
{
    const Operation recognise = [](const Database &db) {
        const ProjectService projects(db, Actor);
        // The project is looked up inside the operation, on the connection that runs it, so these
        // reads are points for the other writer as well. The books hold a single project, the
        // first of the list.
        return projects.recognise(projects.list(false).value(0).id, QDate(2026, 3, 31), QStringLiteral("411"),
                                  QStringLiteral("703"), true);
    };
    return {[](LedgerBooks &b) {
                b.account(QStringLiteral("601"), QStringLiteral("expense"), QStringLiteral("60"));
                b.account(QStringLiteral("703"), QStringLiteral("income"), QStringLiteral("70"));
                Project p;
                p.code = QStringLiteral("ОФИС-1");
                p.name = QStringLiteral("Ремонт на офис");
                p.kind = QStringLiteral("construction");
                p.partnerId = b.partner(QStringLiteral("Строител АД"));
                p.contractAmount = Money{3000000};
                p.plannedCost = Money{2400000};
                p.startDate = QDate(2026, 3, 1);
                p.endDate = QDate(2026, 12, 31);
                // The project is saved before the cost is booked because the cost line needs the
                // project's value in the dimension, which is read back with load().
                const ProjectService projects(b.d(), Actor);
                const OpResult saved = projects.save(p);
                QVERIFY2(saved.ok(), qPrintable(saved.error));
                EntryLine cost = LedgerBooks::line(QStringLiteral("601"), QStringLiteral("401"), 600000);
                // Marks the cost as the project's. Without it the 6 000,00 would be an expense of
                // 601 with no tie to the project, and the degree of completion could not rise from
                // it.
                cost.dims[projects.dimension()] = projects.load(saved.id)->valueId;
                b.document(QDate(2026, 3, 10), {cost});
            },
            recognise, recognise,
            [](const Database &db, const OpResult &mine, const OpResult &other) {
                // 6 000,00 of 24 000,00 planned: 25 % of 30 000,00.
                if (number(db, QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM entries "
                                              "WHERE debit_code = '411' AND credit_code = '703'"))
                    != 750000)
                    return QStringLiteral("the revenue is not 7 500,00 recognised once");
                // After the first recognition 7 500,00 are booked, which is 25 % of the contract,
                // so the later run finds nothing left to recognise and says so.
                return oneOf(mine, other,
                             QStringLiteral("Признатият приход вече отговаря на степента на завършеност."));
            }};
}

Case leaveProvision()
{
    const Operation accrue = [](const Database &db) {
        return HrService{db, Actor}.accrueLeaveProvision(2026, QDate(2026, 6, 30), QStringLiteral("609"),
                                                         QStringLiteral("605"), QStringLiteral("499"), true);
    };
    return {[](LedgerBooks &b) {
                for (const char *code : {"605", "609"})
                    b.account(QString::fromLatin1(code), QStringLiteral("expense"), QStringLiteral("60"));
                b.account(QStringLiteral("499"), QStringLiteral("passive"), QStringLiteral("4"));
                // The salary of 2 200,00 gives the 100,00 a day of the outcome when divided by 22
                // days.
                b.db->exec(QStringLiteral("INSERT INTO employees (name, hired_on, salary_cents) "
                                          "VALUES ('Служител', '2020-01-01', 220000)"));
            },
            accrue, accrue,
            [](const Database &db, const OpResult &mine, const OpResult &other) {
                // Ten days of leave earned by June at 100,00 a day, and contributions of 19,42 % on them.
                if (number(db, QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM entries "
                                              "WHERE credit_code = '499'"))
                    != 100000 + 19420)
                    return QStringLiteral("the provision is not 1 194,20 booked once");
                // Ten days make 1 000,00 and the contributions 194,20, together 119420 cents. A
                // second accrual on top would give 238840, so the later one has to see the first
                // and refuse.
                return oneOf(mine, other,
                             QStringLiteral("Провизията за неизползвани отпуски към 30.06.2026 вече е начислена."));
            }};
}

// An opening balance removed while another connection sets it anew (a new row): the row removed is the one read.
Case openingRemoved()
{
    // The row's id is known only after prepare has run, while the operation is built before that.
    // The Case is copied on its way through the test's table, so the number is kept behind a
    // shared pointer that all copies see. It also holds in the copied files.
    const auto id = std::make_shared<qint64>(0);
    return {[id](LedgerBooks &b) {
                QVERIFY(OpeningBalanceService(b.d(), Actor).set(2026, QStringLiteral("503"), 0, Money{100000}).ok());
                *id = number(b.d(), QStringLiteral("SELECT rowid FROM opening_balances"));
            },
            [id](const Database &db) { return OpeningBalanceService(db, Actor).remove(*id); },
            [](const Database &db) {
                return OpeningBalanceService(db, Actor).set(2026, QStringLiteral("503"), 0, Money{250000});
            },
            [](const Database &db, const OpResult &mine, const OpResult &other) {
                if (!other.ok())
                    return QStringLiteral("the new balance was refused: ") + other.error;
                // Removed first and set afterwards, 250000 remains; set first, the old id no
                // longer exists and 250000 remains too. A removal that hit the new row would leave
                // 0, and an old row left beside the new one 350000.
                if (number(db, QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM opening_balances")) != 250000)
                    return QStringLiteral("the balance set meanwhile is gone");
                // Both answers of the removal belong to a serial order, so success is accepted
                // beside the refusal, unlike in the cases that use oneOf().
                return unless(mine.ok() || mine.error == QStringLiteral("Записът не съществува."),
                              QStringLiteral("refused with «%1»").arg(mine.error));
            }};
}

Case fxPayment()
{
    // USD 600,00 of the 1 000,00 at 1,10, twice.
    const Operation pay = [](const Database &db) {
        // The key is read inside the operation, so the other payment can also land between this
        // lookup and the payment itself.
        const QString key = SettlementService{db}.items(SettlementSide::Receivable, true).value(0).key;
        return CurrencyService(db, Actor).pay(key, QDate(2026, 3, 10), 1, Money{60000}, Decimal{1100000}, true,
                                              std::nullopt);
    };
    return {[](LedgerBooks &b) { usdInvoice(b); }, pay, pay,
            [](const Database &db, const OpResult &mine, const OpResult &other) {
                const OpenItem item = SettlementService{db}.items(SettlementSide::Receivable, true).value(0);
                // The invoice stays open after one payment, with 400,00 left, so it is still the
                // first item. The second 600,00 is more than that remainder and has to be refused;
                // both accepted would show 1 200,00 paid.
                if (item.fxPaid != Money{60000})
                    return QStringLiteral("USD %1 paid instead of 600,00").arg(item.fxPaid.toString());
                return oneOf(mine, other, QStringLiteral("Сумата е до остатъка по "));
            }};
}

// The month's copies of a monthly template made by two windows: April's rent is drafted once.
Case recurringTemplates()
{
    const Operation run = [](const Database &db) {
        QString error;
        const QList<qint64> made = TemplateService(db, Actor).runRecurring(2026, 4, &error);
        // The id carries the number of copies made, not a document.
        return OpResult{made.size(), error};
    };
    return {[](LedgerBooks &b) {
                // The source document and the template's day are both the 5th, so April's copy is
                // the draft of 2026-04-05 looked for below.
                const qint64 rent = b.document(QDate(2026, 3, 5), {LedgerBooks::line(QStringLiteral("503"),
                                                                                     QStringLiteral("702"), 50000)});
                DocTemplate t;
                t.name = QStringLiteral("Наем");
                t.documentId = rent;
                t.monthly = true;
                t.day = 5;
                const OpResult saved = TemplateService(b.d(), Actor).save(t);
                QVERIFY2(saved.ok(), qPrintable(saved.error));
            },
            run, run,
            [](const Database &db, const OpResult &mine, const OpResult &other) {
                // A run that finds the month's copy already made succeeds with none, so here
                // neither answer may be a refusal.
                if (!mine.ok() || !other.ok())
                    return QStringLiteral("a run failed: «%1» «%2»").arg(mine.error, other.error);
                const qint64 drafts = number(db, QStringLiteral("SELECT COUNT(*) FROM documents WHERE status = 'draft' "
                                                                "AND doc_date = '2026-04-05'"));
                if (drafts != 1)
                    return QStringLiteral("%1 drafts of April's rent").arg(drafts);
                // One run made the copy and the other made nothing: 1 + 0 or 0 + 1.
                return unless(mine.id + other.id == 1, QStringLiteral("the runs answered %1 and %2 copies")
                                                           .arg(mine.id)
                                                           .arg(other.id));
            }};
}

} // namespace

// QtTest keeps the table's values as QVariants, so the type must be declared to the meta-type
// system before addColumn uses it, and outside the unnamed namespace that holds Case.
Q_DECLARE_METATYPE(Case)

class TestBesideWriters : public QObject {
    Q_OBJECT

private slots:
    void operations_data();
    void operations();
};

void TestBesideWriters::operations_data()
{
    QTest::addColumn<Case>("operation");
    QTest::newRow("month-end") << monthEnd();
    QTest::newRow("chart import") << chartImport();
    QTest::newRow("close beside a draft") << closeBesideDraft();
    QTest::newRow("close beside a close") << closeBesideClose();
    QTest::newRow("reopen beside the close of the next month") << reopenBesideLaterClose();
    QTest::newRow("profit-tax accrual") << profitTax();
    QTest::newRow("recognition") << recognition();
    QTest::newRow("leave provision") << leaveProvision();
    QTest::newRow("foreign-currency payment") << fxPayment();
    QTest::newRow("opening balance removed") << openingRemoved();
    QTest::newRow("recurring templates") << recurringTemplates();
    // Attaching a file and the journal import join here, beside the window's ordinary writes.
}

void TestBesideWriters::operations()
{
    QFETCH(Case, operation);
    LedgerBooks prepared;
    operation.prepare(prepared);
    // Stops when a check inside prepare failed; the runs would otherwise start from half-made
    // books and report a misleading fault.
    if (QTest::currentTestFailed())
        return;
    // Everything in the file itself, so that each run starts from a copy of it.
    prepared.db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    // Has no fixed bound, as the number of points depends on the statements that the operation
    // runs. An operation with five points takes six runs: 0 to 4 let the other write at a point,
    // and in run 5 it writes after the operation.
    for (int at = 0;; ++at) {
        // A file of its own for each run, because QFile::copy doesn't overwrite and the file of an
        // earlier run already holds both writes.
        const QString path = prepared.dir.filePath(QStringLiteral("run%1.orx").arg(at));
        QVERIFY(QFile::copy(prepared.path(), path));
        // Declared before the operation's connection, so on an early return that connection closes
        // first, and the destructor then lets the other writer finish and joins it.
        OtherWriter other(path, operation.other);
        const std::unique_ptr<Database> db = Database::open(path, Database::DamageCheck::Later);
        Interleaving points;
        points.connection = rawHandle(*db);
        points.other = &other;
        points.at = at;
        // Set only after the file is open, so the statements of the opening are no points. SQLite
        // keeps the address of points, which therefore has to outlive the trace.
        sqlite3_trace_v2(points.connection, SQLITE_TRACE_STMT, onStatement, &points);
        const OpResult mine = operation.mine(*db);
        // Taken off before the outcome reads the file. In the last run no point has fired, and
        // those reads would go on counting until one did, so that the loop would not end there.
        sqlite3_trace_v2(points.connection, 0, nullptr, nullptr);
        const OpResult theirs = other.result();

        const QString where = points.fired
            ? QStringLiteral("the other writing at point %1, %2").arg(QString::number(at), points.firedAt)
            : QStringLiteral("the other writing after it");
        // Checked before the outcome, which would report a busy refusal merely as an unexpected
        // message and hide that a lock was the cause.
        QVERIFY2(!isBusyError(mine.error), qPrintable(where + QStringLiteral(": refused as busy: ") + mine.error));
        QVERIFY2(!isBusyError(theirs.error),
                 qPrintable(where + QStringLiteral(": the other refused as busy: ") + theirs.error));
        const QString wrong = operation.outcome(*db, mine, theirs);
        QVERIFY2(wrong.isEmpty(), qPrintable(where + QStringLiteral(": ") + wrong));
        if (!points.fired)
            break;
    }
}

QTEST_GUILESS_MAIN(TestBesideWriters)
#include "tst_besidewriters.moc"
