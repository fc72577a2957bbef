/*
 * Checks the service for bank accounts, cash registers and card accounts: what it stores and
 * refuses, and how it holds back cash payments and card settlements that the books cannot cover.
 * Each test, and each row of a data-driven test, builds new books through Accounts or CardBooks.
 * Starting states come from the service itself or, where fixed ids or unusual states are needed,
 * from SQL. CashDocuments and settlePos() go through to saved documents, so the controls are also
 * met where a document is posted. Many refusals are followed by a count of rows or audit records
 * that must not have moved.
 */
#include "ledgerfixture.h"

#include "core/ledger.h"
#include "services/cashaccounts.h"
#include "services/documents.h"
#include "services/settingvalues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

// The user the helpers act for unless a test names another. The tests of missing rights take their
// user from accountant() or auditor() instead.
const QString Actor = QStringLiteral("Иван Петров");
// Written as the service stores it, in upper case without blanks. Tests that need an invalid IBAN
// turn the last digit into 9 and keep the check digits 80, so that nothing but the checksum is
// wrong.
const QString Iban = QStringLiteral("BG80BNBG96611020345678");

// Books with helpers for the cash_accounts table. service() makes a new service on each call, so a
// test reads back what was stored and not what an earlier service object still held.
struct Accounts : LedgerBooks {
    CashAccountService service(const QString &user = Actor) const { return CashAccountService{d(), user}; }

    // Fields not named here keep the defaults of CashAccount. The id stays unset too, which makes
    // save() add a row; a test that wants to change a stored account sets the id first.
    static CashAccount make(const QString &kind, const QString &name, const QString &code, bool isDefault = false)
    {
        CashAccount a;
        a.kind = kind;
        a.name = name;
        a.accountCode = code;
        a.isDefault = isDefault;
        return a;
    }

    qint64 saved(const CashAccount &a) const
    {
        const OpResult r = service().save(a);
        // QCOMPARE leaves a function with a plain return and so cannot stand in one that returns a
        // value. The reason for a refusal is printed instead, and the caller notices it by the id.
        if (!r.ok())
            qWarning("%s", qPrintable(r.error));
        return r.id;
    }

    // Reads the flags from the table, because defaultOf() also answers when no account is flagged
    // and passes over an inactive one. Joining the codes shows none, one or several: two flagged
    // bank accounts would give "503,504".
    QString defaults(const QString &kind) const
    {
        QStringList list;
        QSqlQuery q = db->exec(QStringLiteral("SELECT account_code FROM cash_accounts WHERE kind = ? AND is_default = 1 "
                                              "ORDER BY account_code"),
                               {kind});
        while (q.next())
            list << q.value(0).toString();
        return list.join(QLatin1Char(','));
    }

    // Counts drafts as well as posted documents, so a refusal that left a draft behind would be
    // noticed.
    qint64 documents() const { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toLongLong(); }

    // A posted document of one line on the given date.
    void posted(const QDate &date, const QString &debit, const QString &credit, qint64 cents)
    {
        // Without its last argument payment() posts the document; tests that need a draft pass
        // false there.
        payment(date, {line(debit, credit, cents)}, {});
    }
};

// Cash orders of one line, posted as the user keys them: a receipt from the bank, a payment of an expense.
struct CashDocuments {
    // Kept for the life of the object and open to the tests, so that receiptStorno() can reverse
    // documents with the service that posted them.
    DocumentService documents;

    explicit CashDocuments(const Accounts &b)
        : documents(b.d(), Actor, PostingAccounts{})
    {
    }

    SavedDocument order(const QString &type, const QDate &day, const EntryLine &line)
    {
        DocumentInput in;
        in.typeCode = type;
        in.date = day;
        in.partnerLabel = QStringLiteral("Каса");
        in.basis = QStringLiteral("Касова операция");
        // The final true posts at once, so the cash control has its say during this call. A
        // refusal comes back in the result's error, which the caller compares.
        return documents.saveLines(in, {line}, true);
    }
    SavedDocument in(const QDate &day, qint64 cents)
    {
        // Account 501 is the register in these tests. A receipt stands on its debit side and
        // raises the balance, while out() puts 501 on the credit side and lowers it.
        return order(QStringLiteral("ПКО"), day, LedgerBooks::line(QStringLiteral("501"), QStringLiteral("503"), cents));
    }
    SavedDocument out(const QDate &day, qint64 cents)
    {
        return order(QStringLiteral("РКО"), day, LedgerBooks::line(QStringLiteral("602"), QStringLiteral("501"), cents));
    }
};

// Keeps the order of the list, so comparing the joined text checks the sorting together with the
// content.
QString codes(const QList<CashAccount> &list)
{
    QStringList result;
    for (const CashAccount &a : list)
        result << a.accountCode;
    return result.join(QLatin1Char(','));
}

} // namespace

// Qt Test runs the private slots as tests. For a slot such as refusals() it first calls
// refusals_data() and then runs the test once for each row, so the two names must be changed
// together.
class TestCashAccounts : public QObject {
    Q_OBJECT

private slots:
    void saveAndDefaults();
    void changedIbanInTheTrail();
    void refusals_data();
    void refusals();
    void bicChecked_data();
    void bicChecked();
    void storedByKind();
    void currencyFeature();
    void inactiveDefault();
    void listing();
    void seedDefaults();
    void cashProblem_data();
    void cashProblem();
    void lowestPoint_data();
    void lowestPoint();
    void receiptStorno_data();
    void receiptStorno();
    void controls();
    void posSettlement();
    void settlePos();
    void takingsSettledOnce_data();
    void takingsSettledOnce();
    void takingsPostedOnce();
    void invoicePaidInParts_data();
    void invoicePaidInParts();
};

void TestCashAccounts::saveAndDefaults()
{
    Accounts b;
    // Name, IBAN, BIC and bank name are entered untidily on purpose: outer and inner blanks,
    // groups and lower case. The stored values are compared below in their tidy form.
    CashAccount first = Accounts::make(QStringLiteral("bank"), QStringLiteral("  Основна   сметка "), QStringLiteral("503"));
    first.iban = QStringLiteral("bg80 bnbg 9661 1020 3456 78");
    first.bic = QStringLiteral(" bnbgbgsd ");
    first.bankName = QStringLiteral("  БНБ ");
    const int audits = b.audits();
    const OpResult r = b.service().save(first);
    QCOMPARE(r.error, QString());
    QVERIFY(r.id > 0);
    // One save gives one audit record, although it also sets the default flag that the caller left
    // off.
    QCOMPARE(b.audits(), audits + 1);
    LedgerBooks::Record record = b.lastRecord();
    QCOMPARE(record.action, QStringLiteral("Добавена банкова сметка „Основна сметка“ по сметка 503"));
    QCOMPARE(record.entity, QStringLiteral("cash_account"));
    QCOMPARE(record.entityId, r.id);

    // The first of its kind becomes the default although the flag was off.
    CashAccount stored = *b.service().account(r.id);
    QCOMPARE(stored.name, QStringLiteral("Основна сметка"));
    QCOMPARE(stored.iban, Iban);
    QCOMPARE(stored.bic, QStringLiteral("BNBGBGSD"));
    QCOMPARE(stored.bankName, QStringLiteral("БНБ"));
    QCOMPARE(stored.currency, QStringLiteral("EUR"));
    QVERIFY(stored.isDefault);
    QVERIFY(stored.active);

    // Saved again with its id: the row changes, and the audit says so.
    stored.name = QStringLiteral("Разплащателна");
    // The id set in the struct makes this a change: the same id comes back, and the count below
    // stays at one row.
    QCOMPARE(b.service().save(stored).id, r.id);
    QCOMPARE(b.lastRecord().action, QStringLiteral("Променена банкова сметка „Разплащателна“ по сметка 503"));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM cash_accounts")), 1);

    // A second one flagged default takes the flag; the default saved without the flag leaves none.
    const qint64 second = b.saved(Accounts::make(QStringLiteral("bank"), QStringLiteral("Втора"), QStringLiteral("504"), true));
    // Exactly one code comes back, so the save that flagged 504 also took the flag from 503.
    QCOMPARE(b.defaults(QStringLiteral("bank")), QStringLiteral("504"));
    CashAccount secondStored = *b.service().account(second);
    secondStored.isDefault = false;
    QVERIFY(b.service().save(secondStored).ok());
    // Taking the flag from 504 does not hand it back to 503, so no bank account is flagged now.
    QCOMPARE(b.defaults(QStringLiteral("bank")), QString());
    // With no flag left, defaultOf() still gives an account, here 503, which has the lower code
    // and was saved first.
    QCOMPARE(b.service().defaultOf(QStringLiteral("bank"))->accountCode, QStringLiteral("503"));
    // Another kind keeps its own default.
    b.saved(Accounts::make(QStringLiteral("cash"), QStringLiteral("Каса"), QStringLiteral("501")));
    // The first cash register gets the flag by itself, just as the first bank account did, because
    // defaults are counted within a kind.
    QCOMPARE(b.defaults(QStringLiteral("cash")), QStringLiteral("501"));
    QCOMPARE(b.lastRecord().action, QStringLiteral("Добавена каса „Каса“ по сметка 501"));
}

// The record of a changed account holds the old and the new IBAN, so that a changed payee account is seen.
void TestCashAccounts::changedIbanInTheTrail()
{
    Accounts b;
    CashAccount account = Accounts::make(QStringLiteral("bank"), QStringLiteral("Основна"), QStringLiteral("503"));
    account.iban = Iban;
    const qint64 id = b.saved(account);
    QVERIFY(id > 0);
    CashAccount stored = *b.service().account(id);
    // The account number ends in 9 instead of 8 and therefore needs other check digits, 53 instead
    // of 80. With 80 the save would be refused as an invalid IBAN.
    const QString other = QStringLiteral("BG53BNBG96611020345679");
    stored.iban = other;
    QCOMPARE(b.service().save(stored).error, QString());

    const LedgerBooks::Record record = b.lastRecord();
    QCOMPARE(record.user, Actor);
    QCOMPARE(record.action, QStringLiteral("Променена банкова сметка „Основна“ по сметка 503"));
    QCOMPARE(record.entityId, id);
    // The details of a record are JSON: "changes" holds one object for each changed row, with its
    // table, operation and key.
    const QJsonArray changes = QJsonDocument::fromJson(record.details.toUtf8()).object().value(u"changes").toArray();
    QCOMPARE(changes.size(), 1);
    const QJsonObject change = changes.at(0).toObject();
    QCOMPARE(change.value(u"table").toString(), QStringLiteral("cash_accounts"));
    QCOMPARE(change.value(u"op").toString(), QStringLiteral("update"));
    QCOMPARE(change.value(u"key").toString(), QString::number(id));
    // Each changed column maps to a pair of the old and the new value. Comparing the whole object
    // also proves that columns which kept their value are not listed.
    QCOMPARE(change.value(u"fields").toObject(), (QJsonObject{{QStringLiteral("iban"), QJsonArray{Iban, other}}}));
}

void TestCashAccounts::refusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("iban");
    // In this column −1 stands for no limit at all, so the row for a negative limit has to use
    // another number, −1000.
    QTest::addColumn<qint64>("limit");
    // A word that refusals() turns into an id: "bank" is account 1, "cash" is account 2, and
    // anything else becomes 0, meaning none.
    QTest::addColumn<QString>("settle");
    QTest::addColumn<QString>("fee");
    QTest::addColumn<QString>("error");

    const QString kindError = QStringLiteral("Изберете вид: банкова сметка, каса или карти.");
    const QString accountError = QStringLiteral("Изберете активна сметка от сметкоплана, по която се осчетоводява.");
    const QString currencyError = QStringLiteral("Валутата е трибуквен код, например EUR или USD.");
    const QString posError = QStringLiteral("Изберете банковата сметка, в която постъпват плащанията с карти.");
    // Kinds are compared exactly, so a capital letter is enough to make one unknown.
    QTest::newRow("capital kind") << "Bank" << "А" << "504" << "EUR" << "" << qint64(-1) << "" << "" << kindError;
    QTest::newRow("other kind") << "card" << "А" << "504" << "EUR" << "" << qint64(-1) << "" << "" << kindError;
    QTest::newRow("blank name") << "bank" << " \t " << "504" << "EUR" << "" << qint64(-1) << "" << "" << "Въведете наименование.";
    // Account 5 is a group in the chart of accounts. It exists, but nothing can be posted to it,
    // and the user is told the same as for an inactive or a missing account.
    QTest::newRow("group account") << "bank" << "А" << "5" << "EUR" << "" << qint64(-1) << "" << "" << accountError;
    QTest::newRow("inactive account") << "bank" << "А" << "509" << "EUR" << "" << qint64(-1) << "" << "" << accountError;
    QTest::newRow("unknown account") << "bank" << "А" << "999" << "EUR" << "" << qint64(-1) << "" << "" << accountError;
    // Account 503 belongs to the bank account that refusals() inserts. The row saves a cash
    // register, which shows that a ledger account can be used once across all kinds.
    QTest::newRow("account taken") << "cash" << "А" << "503" << "EUR" << "" << qint64(-1) << "" << ""
                                   << "Сметка 503 вече е на друга банкова сметка или каса. Всяка има своя сметка в сметкоплана.";
    QTest::newRow("two letters") << "bank" << "А" << "504" << "US" << "" << qint64(-1) << "" << "" << currencyError;
    QTest::newRow("digit") << "bank" << "А" << "504" << "US1" << "" << qint64(-1) << "" << "" << currencyError;
    // Three letters pass the check of the form, and the code is looked up in upper case: the
    // message names XYZ although xyz was typed.
    QTest::newRow("unknown currency") << "bank" << "А" << "504" << "xyz" << "" << qint64(-1) << "" << ""
                                      << "Валута XYZ не е в номенклатурата на валутите („Номенклатури › Валутни курсове › Валути“).";
    QTest::newRow("bad iban") << "bank" << "А" << "504" << "EUR" << "BG80BNBG96611020345679" << qint64(-1) << "" << ""
                              << "Невалиден IBAN.";
    // The IBAN is compared in its stored form, so blanks and lower case do not hide the duplicate.
    // The check also runs for a cash register, for which an IBAN would not be kept anyway.
    QTest::newRow("iban taken by a cash register")
        << "cash" << "А" << "501" << "EUR" << "bg80 bnbg 9661 1020 3456 78" << qint64(-1) << "" << ""
        << "Вече има сметка с този IBAN.";
    // The row is a bank account, for which a limit would be dropped, and the negative amount is
    // refused all the same.
    QTest::newRow("negative limit") << "bank" << "А" << "504" << "EUR" << "" << qint64(-1000) << "" << ""
                                    << "Лимитът на касата не може да е отрицателен.";
    QTest::newRow("pos without bank") << "pos" << "А" << "502" << "EUR" << "" << qint64(-1) << "none" << "629" << posError;
    // Account 2 exists but is a cash register. An id that can be found is not enough: it has to
    // belong to a bank account.
    QTest::newRow("pos into cash") << "pos" << "А" << "502" << "EUR" << "" << qint64(-1) << "cash" << "629" << posError;
    // The bank account is fine in this row, so the check reaches the fee account. Group 5 is
    // refused there too, since the fee has to be posted.
    QTest::newRow("pos without fee account") << "pos" << "А" << "502" << "EUR" << "" << qint64(-1) << "bank" << "5"
                                             << "Изберете сметка за разхода за таксата на банката.";
}

void TestCashAccounts::refusals()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(QString, currency);
    QFETCH(QString, iban);
    QFETCH(qint64, limit);
    QFETCH(QString, settle);
    QFETCH(QString, fee);
    QFETCH(QString, error);
    Accounts b;
    // The final false makes 509 inactive, as the row "inactive account" needs it.
    b.account(QStringLiteral("509"), QStringLiteral("active"), QStringLiteral("5"), {}, {}, false);
    // Inserted with fixed ids, because the settle column refers to 1 and 2. The register sits on
    // 422 so that 501 and 502 stay free; otherwise the rows using them would stop at the error for
    // a taken account.
    b.db->exec(QStringLiteral("INSERT INTO cash_accounts (id, kind, name, account_code, iban) VALUES (1, 'bank', 'Банка', "
                              "'503', ?), (2, 'cash', 'Каса', '422', NULL)"),
               {Iban});
    CashAccount a = Accounts::make(kind, name, code);
    a.currency = currency;
    a.iban = iban;
    if (limit != -1)
        a.cashLimit = Money{limit};
    a.settleAccountId = settle == QLatin1String("bank") ? 1 : settle == QLatin1String("cash") ? 2 : 0;
    a.feeAccount = fee;
    const int audits = b.audits();
    const OpResult r = b.service().save(a);
    QCOMPARE(r.error, error);
    // A refusal gives the id 0 and leaves the two inserted rows and the audit trail as they were.
    QCOMPARE(r.id, 0);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM cash_accounts")), 2);
    QCOMPARE(b.audits(), audits);
}

// A BIC a SEPA file's schema refuses is refused at save: the bank would reject every file with it.
void TestCashAccounts::bicChecked_data()
{
    QTest::addColumn<QString>("bic");
    QTest::addColumn<QString>("stored"); // empty: refused
    QTest::newRow("eight, trimmed and upper-cased") << " uncrbgsf " << "UNCRBGSF";
    QTest::newRow("eleven") << "UNCRBGSFXXX" << "UNCRBGSFXXX";
    // The seventh and eighth characters are the location. 2S is accepted here, while the rows
    // below show that 1 in the first of these places and the letter O in the second are not.
    QTest::newRow("digits in the location") << "RZBBBG2S" << "RZBBBG2S";
    // Blanks alone mean that no BIC was entered. That is allowed, so this row is saved even though
    // nothing is stored for it.
    QTest::newRow("none") << "  " << "";
    // The fifth character is the Cyrillic В, which looks like the Latin B on screen. The check
    // must go by the character itself and not by what counts as a letter in general.
    QTest::newRow("Cyrillic В") << "UNCRВGSF" << "";
    // Blanks around a BIC are trimmed, but one inside it is refused; an IBAN typed in groups, by
    // contrast, is accepted.
    QTest::newRow("inner blank") << "UNCR BGSF" << "";
    QTest::newRow("seven") << "UNCRBGS" << "";
    // Nine characters lie between the two lengths allowed, 8 and 11, so a check of a range would
    // wrongly accept them.
    QTest::newRow("nine") << "UNCRBGSFX" << "";
    QTest::newRow("location of 1") << "UNCRBG1F" << "";
    QTest::newRow("location ending in O") << "UNCRBGSO" << "";
    QTest::newRow("digit in the bank code") << "UNC1BGSF" << "";
}

void TestCashAccounts::bicChecked()
{
    QFETCH(QString, bic);
    QFETCH(QString, stored);
    Accounts b;
    CashAccount a = Accounts::make(QStringLiteral("bank"), QStringLiteral("Основна"), QStringLiteral("503"));
    a.iban = Iban;
    a.bic = bic;
    const int audits = b.audits();
    const OpResult r = b.service().save(a);
    const bool refused = stored.isEmpty() && !bic.trimmed().isEmpty();
    if (refused) {
        // The message quotes the BIC after trimming and upper-casing, so the expected text has to
        // be put through the same steps.
        QCOMPARE(r.error, QStringLiteral("Невалиден BIC „%1“: 8 или 11 латински главни букви и цифри без интервали "
                                         "(например UNCRBGSF).")
                              .arg(bic.trimmed().toUpper()));
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM cash_accounts")), 0);
        QCOMPARE(b.audits(), audits);
        // A refused save created no account, so the test must stop before the lines below read one
        // back.
        return;
    }
    QCOMPARE(r.error, QString());
    QCOMPARE(b.service().account(r.id)->bic, stored);
}

void TestCashAccounts::storedByKind()
{
    Accounts b;
    // Reads the column as the database holds it. That way NULL can be told from an empty text or a
    // zero, which the fields of CashAccount would blur.
    const auto column = [&](qint64 id, const char *name) {
        // The column name comes from the test itself.
        return b.db->scalar(QStringLiteral("SELECT %1 FROM cash_accounts WHERE id = ?").arg(QLatin1String(name)), {id});
    };
    CashAccount bank = Accounts::make(QStringLiteral("bank"), QStringLiteral("Банка"), QStringLiteral("503"));
    bank.cashLimit = Money{5000};
    bank.feeAccount = QStringLiteral("629");
    // No account has the id 7 in these books. A bank account does not use the field, so the value
    // is dropped without being checked.
    bank.settleAccountId = 7;
    const qint64 bankId = b.saved(bank);
    QVERIFY(column(bankId, "iban").isNull());
    QVERIFY(column(bankId, "bic").isNull());
    QVERIFY(column(bankId, "cash_limit_cents").isNull());
    QVERIFY(column(bankId, "fee_account").isNull());
    QVERIFY(column(bankId, "settle_account_id").isNull());

    CashAccount cash = Accounts::make(QStringLiteral("cash"), QStringLiteral("Каса"), QStringLiteral("501"));
    // A valid IBAN and BIC, so that they are not refused; for a cash register they are left out of
    // the row.
    cash.iban = Iban;
    cash.bic = QStringLiteral("BNBGBGSD");
    cash.bankName = QStringLiteral("БНБ");
    // A limit of 0,00 is a real limit and differs from none. It must be stored as 0 and come back
    // as a set optional, while the bank account above comes back without one.
    cash.cashLimit = Money{0};
    const qint64 cashId = b.saved(cash);
    QVERIFY(column(cashId, "iban").isNull());
    QVERIFY(column(cashId, "bic").isNull());
    QVERIFY(column(cashId, "bank_name").isNull());
    QCOMPARE(column(cashId, "cash_limit_cents").toLongLong(), 0);
    QCOMPARE(b.service().account(cashId)->cashLimit, std::optional<Money>(Money{0}));
    QVERIFY(!b.service().account(bankId)->cashLimit);

    CashAccount pos = Accounts::make(QStringLiteral("pos"), QStringLiteral("ПОС"), QStringLiteral("502"));
    // Needs the bank account saved earlier in this test, because a card account is refused unless
    // it settles into an existing bank account.
    pos.settleAccountId = bankId;
    pos.feeAccount = QStringLiteral("629");
    pos.cashLimit = Money{100};
    const qint64 posId = b.saved(pos);
    const CashAccount stored = *b.service().account(posId);
    QCOMPARE(stored.settleAccountId, bankId);
    QCOMPARE(stored.feeAccount, QStringLiteral("629"));
    // The limit of 1,00 set above is dropped, because a card account keeps the settlement fields
    // and a cash register the limit.
    QVERIFY(!stored.cashLimit);
    // The audit text uses the name of the kind in lower case, so „Карти и ПОС“ from kindName()
    // appears here as „карти и пос“.
    QCOMPARE(b.lastRecord().action, QStringLiteral("Добавена карти и пос „ПОС“ по сметка 502"));
}

void TestCashAccounts::currencyFeature()
{
    Accounts b;
    // Asks the table for the "currency" feature of ledger account 504; the cash account itself
    // does not show it.
    const auto hasFeature = [&] {
        return b.db->scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM account_features WHERE account_code = '504' "
                                           "AND feature = 'currency')"))
            .toBool();
    };
    CashAccount a = Accounts::make(QStringLiteral("bank"), QStringLiteral("Валутна"), QStringLiteral("504"));
    a.currency = QStringLiteral(" usd ");
    const qint64 id = b.saved(a);
    QCOMPARE(b.service().account(id)->currency, QStringLiteral("USD"));
    // Saving a bank account in USD also marks its ledger account as one kept in currency, so a
    // second table changes with it.
    QVERIFY(hasFeature());
    // Without the id the next save would try to add a new account and be refused, because 504 is
    // already taken by this one.
    a.id = id;
    a.currency = QStringLiteral("EUR");
    QVERIFY(b.service().save(a).ok());
    QCOMPARE(b.service().account(id)->currency, QStringLiteral("EUR"));
    // Going back to EUR leaves the feature in place: the save adds it when needed but does not
    // take it away.
    QVERIFY(hasFeature());
    // An inactive currency is refused.
    b.db->exec(QStringLiteral("UPDATE currencies SET active = 0 WHERE code = 'GBP'"));
    a.currency = QStringLiteral("GBP");
    // An inactive currency gets the same message as one that is not in the list at all.
    QCOMPARE(b.service().save(a).error,
             QStringLiteral("Валута GBP не е в номенклатурата на валутите („Номенклатури › Валутни курсове › Валути“)."));
}

void TestCashAccounts::inactiveDefault()
{
    Accounts b;
    CashAccount a = Accounts::make(QStringLiteral("cash"), QStringLiteral("Каса"), QStringLiteral("501"), true);
    a.active = false;
    const qint64 id = b.saved(a);
    QVERIFY(id > 0);
    QCOMPARE(b.defaults(QStringLiteral("cash")), QStringLiteral("501"));
    // The flag is on 501, but defaultOf() passes over an inactive account, and there is no other
    // cash register to give.
    QVERIFY(!b.service().defaultOf(QStringLiteral("cash")));

    a.id = id;
    // The values are those of the first save. With the id set they are a change to a stored
    // account, and now an inactive default is refused.
    QCOMPARE(b.service().save(a).error, QStringLiteral("Сметката по подразбиране не може да е неактивна."));
    // The sole account of its kind, saved inactive without the flag, stays the default.
    a.isDefault = false;
    QVERIFY(b.service().save(a).ok());
    // Saving without the flag does not clear it here, unlike for 504 in saveAndDefaults(), where a
    // second bank account existed.
    QCOMPARE(b.defaults(QStringLiteral("cash")), QStringLiteral("501"));
}

void TestCashAccounts::listing()
{
    Accounts b;
    // The ids run against the expected order, with the card account first, so a list sorted merely
    // by id or by insertion would fail. Inserting by SQL also allows an inactive account beside a
    // default one.
    b.db->exec(QStringLiteral("INSERT INTO cash_accounts (id, kind, name, account_code, is_default, active, settle_account_id) "
                              "VALUES (1, 'pos', 'ПОС', '629', 1, 1, NULL), (2, 'cash', 'Каса 2', '502', 0, 1, NULL), "
                              "(3, 'cash', 'Каса', '501', 1, 1, NULL), (4, 'bank', 'Стара', '503', 0, 0, NULL), "
                              "(5, 'bank', 'Нова', '504', 1, 1, NULL)"));
    // Bank accounts come first, then cash registers, then cards. Within its kind the default
    // leads: 504 stands before 503 although its code is higher.
    QCOMPARE(codes(b.service().accounts(QString(), false)), QStringLiteral("504,503,501,502,629"));
    QCOMPARE(codes(b.service().accounts(QStringLiteral(""), true)), QStringLiteral("504,501,502,629"));
    // Naming a kind keeps the same order within it, with the default register 501 before 502.
    QCOMPARE(codes(b.service().accounts(QStringLiteral("cash"), true)), QStringLiteral("501,502"));
    QCOMPARE(codes(b.service().accounts(QStringLiteral("bank"), false)), QStringLiteral("504,503"));
    // A kind that does not exist gives an empty list and, below, no default; neither is treated as
    // an error.
    QVERIFY(b.service().accounts(QStringLiteral("other"), false).isEmpty());
    QCOMPARE(b.service().defaultOf(QStringLiteral("bank"))->id, 5);
    QVERIFY(!b.service().defaultOf(QStringLiteral("other")));
    // An inactive account stays readable.
    QCOMPARE(b.service().account(4)->name, QStringLiteral("Стара"));
    QVERIFY(!b.service().account(4)->active);
    // An unknown id gives an empty optional, so callers have to test the result before they
    // dereference it.
    QVERIFY(!b.service().account(99));
    QCOMPARE(b.service().byLedger(QStringLiteral("502"))->id, 2);
    // The code must match in full: 50 is the beginning of four codes in the table and still finds
    // nothing.
    QVERIFY(!b.service().byLedger(QStringLiteral("50")));
    QCOMPARE(CashAccountService::kindName(QStringLiteral("bank")), QStringLiteral("Банкова сметка"));
    QCOMPARE(CashAccountService::kindName(QStringLiteral("cash")), QStringLiteral("Каса"));
    QCOMPARE(CashAccountService::kindName(QStringLiteral("pos")), QStringLiteral("Карти и ПОС"));
    // An unknown kind comes back unchanged instead of as an empty name, and capitals matter here
    // as well.
    QCOMPARE(CashAccountService::kindName(QStringLiteral("Bank")), QStringLiteral("Bank"));
}

void TestCashAccounts::seedDefaults()
{
    {
        Accounts b;
        b.db->exec(QStringLiteral("UPDATE accounts SET name = 'Разплащателна сметка' WHERE code = '503'"));
        // Called twice with the same IBAN in two spellings. The second call must find both
        // accounts in place and add nothing, so seeding can be repeated.
        CashAccountService::seedDefaults(*b.db, QStringLiteral("bg80 bnbg 9661 1020 3456 78"));
        CashAccountService::seedDefaults(*b.db, Iban);
        const QList<CashAccount> all = b.service().accounts(QString(), false);
        QCOMPARE(codes(all), QStringLiteral("503,501"));
        // The name was changed in the chart of accounts just before, which proves that the seeded
        // bank account takes its name from there.
        QCOMPARE(all.at(0).name, QStringLiteral("Разплащателна сметка"));
        QCOMPARE(all.at(0).iban, Iban);
        // Each of the two is the first of its kind, so both are defaults at the same time.
        QVERIFY(all.at(0).isDefault && all.at(1).isDefault);
        QCOMPARE(all.at(1).kind, QStringLiteral("cash"));
    }
    {
        // Without 503 only the cash register; an invalid IBAN is not stored.
        Accounts b;
        // As a group, 503 can no longer be posted to, so no bank account can be seeded on it.
        b.db->exec(QStringLiteral("UPDATE accounts SET kind = 'group' WHERE code = '503'"));
        CashAccountService::seedDefaults(*b.db, QStringLiteral("BG80BNBG96611020345679"));
        QCOMPARE(codes(b.service().accounts(QString(), false)), QStringLiteral("501"));
        b.db->exec(QStringLiteral("UPDATE accounts SET kind = 'active' WHERE code = '503'"));
        // Now that 503 can be used again, a later call adds the bank account that was left out.
        // The wrong check digits cost it the IBAN but do not stop the seeding.
        CashAccountService::seedDefaults(*b.db, QStringLiteral("BG80BNBG96611020345679"));
        QCOMPARE(b.service().byLedger(QStringLiteral("503"))->iban, QString());
    }
}

void TestCashAccounts::cashProblem_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<qint64>("receives");
    QTest::addColumn<qint64>("pays");
    QTest::addColumn<bool>("withPartner");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("error");

    const QDate day(2026, 3, 10);
    // Filled with the amount of the payment and then the limit in force; the two are equal in the
    // row that reaches the limit exactly.
    const QString limit = QStringLiteral("Плащането в брой от %1 EUR достига ограничението от %2 EUR (Закон за ограничаване на "
                                         "плащанията в брой). Платете по банка или изключете контрола от „Банка и каса › "
                                         "Сметки и каси“.");
    const QString shortOf = QStringLiteral("Каса няма достатъчна наличност към %1: налични са %2 EUR, а документът изплаща %3 EUR.");
    QTest::newRow("at the limit") << "ПКО" << day << qint64(511292) << qint64(0) << true << ""
                                  << limit.arg(QStringLiteral("5\u00A0112,92"), QStringLiteral("5\u00A0112,92"));
    // One cent less than the row above. Together they show that the limit itself, 5 112,92, is
    // already refused and 5 112,91 is not.
    QTest::newRow("below the limit") << "ПКО" << day << qint64(511291) << qint64(0) << true << "" << "";
    // The limit is for payments with a partner, so 6 000,00 without one passes.
    QTest::newRow("no partner") << "ПКО" << day << qint64(600000) << qint64(0) << false << "" << "";
    // The document has no partner of its own, but its line on 411 has one, and that is enough for
    // the limit to apply.
    QTest::newRow("partner on the line") << "ПКО" << day << qint64(600000) << qint64(0) << false << "line partner"
                                         << limit.arg(QStringLiteral("6\u00A0000,00"), QStringLiteral("5\u00A0112,92"));
    // The limit is looked up for the date of the document. No value is in force on this day, so
    // nothing is held back.
    QTest::newRow("before any limit") << "ПКО" << QDate(2025, 12, 31) << qint64(600000) << qint64(0) << true << "" << "";
    // From 1 June the value 3000.00 inserted by the test replaces the earlier one, so 3 000,00 is
    // refused although it is far below 5 112,92.
    QTest::newRow("later limit") << "ПКО" << QDate(2026, 6, 1) << qint64(300000) << qint64(0) << true << ""
                                 << limit.arg(QStringLiteral("3\u00A0000,00"), QStringLiteral("3\u00A0000,00"));
    // From 1 September the value is a word instead of a number. The payment then goes through; the
    // check does not fall back to the 3 000,00 valid before.
    QTest::newRow("unreadable limit") << "ПКО" << QDate(2026, 9, 1) << qint64(900000) << qint64(0) << true << "" << "";
    QTest::newRow("limit off") << "ПКО" << day << qint64(600000) << qint64(0) << true << "no limit" << "";
    // The register holds 100,00 on this day. Paying out all of it leaves 0,00, which is allowed;
    // the next row pays 100,01 and is refused.
    QTest::newRow("pays what it holds") << "РКО" << day << qint64(0) << qint64(10000) << false << "" << "";
    QTest::newRow("pays a cent more") << "РКО" << day << qint64(0) << qint64(10001) << false << ""
                                      << shortOf.arg(QStringLiteral("10.03.2026"), QStringLiteral("100,00"), QStringLiteral("100,01"));
    // What the document receives counts for what it pays: 100,00 held + 50,00 received − 150,00
    // paid = 0,00.
    QTest::newRow("receives and pays") << "РКО" << day << qint64(5000) << qint64(15000) << false << "" << "";
    QTest::newRow("later receipt does not cover")
        << "РКО" << QDate(2026, 3, 19) << qint64(0) << qint64(15000) << false << ""
        << shortOf.arg(QStringLiteral("19.03.2026"), QStringLiteral("100,00"), QStringLiteral("150,00"));
    // One day after the row above, the receipt of 500,00 is in the register, so 600,00 are there
    // to pay 150,00 from.
    QTest::newRow("after the receipt") << "РКО" << QDate(2026, 3, 20) << qint64(0) << qint64(15000) << false << "" << "";
    QTest::newRow("negative allowed") << "РКО" << day << qint64(0) << qint64(99999) << false << "no negative" << "";
    QTest::newRow("both off") << "РКО" << day << qint64(600000) << qint64(900000) << true << "both off" << "";
    // Making the register inactive does not lift the control, since its cash is still in the
    // books.
    QTest::newRow("inactive register") << "РКО" << day << qint64(0) << qint64(10001) << false << "inactive"
                                       << shortOf.arg(QStringLiteral("10.03.2026"), QStringLiteral("100,00"), QStringLiteral("100,01"));
    // With no register defined, 501 is an ordinary account, and neither the limit nor the shortage
    // is checked.
    QTest::newRow("no registers") << "РКО" << day << qint64(600000) << qint64(900000) << true << "no registers" << "";
    // A storno is held to what the register holds (at its lowest, 100,00 on 10.03), not to the limit of a payment.
    QTest::newRow("storno") << "СТ" << day << qint64(600000) << qint64(900000) << true << ""
                            << shortOf.arg(QStringLiteral("10.03.2026"), QStringLiteral("6\u00A0100,00"),
                                           QStringLiteral("9\u00A0000,00"));
    // The 100,00 held and the 6 000,00 received by the document itself cover the 6 100,00 paid to
    // the cent.
    QTest::newRow("storno within the register") << "СТ" << day << qint64(600000) << qint64(610000) << true << "" << "";
    // The amounts of the refused storno under another type: a closing entry is held neither to the
    // limit nor to the balance.
    QTest::newRow("closing entry") << "ПС" << day << qint64(600000) << qint64(900000) << true << "" << "";
}

void TestCashAccounts::cashProblem()
{
    QFETCH(QString, type);
    QFETCH(QDate, date);
    QFETCH(qint64, receives);
    QFETCH(qint64, pays);
    QFETCH(bool, withPartner);
    QFETCH(QString, setup);
    QFETCH(QString, error);
    Accounts b;
    const qint64 alfa = b.partner(QStringLiteral("Алфа"));
    b.db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, is_default) VALUES "
                              "('bank', 'Банка', '503', 1), ('cash', 'Каса', '501', 1)"));
    // The register holds 100.00 from 1 March and 500.00 more from 20 March; a draft does not count.
    b.posted(QDate(2026, 3, 1), QStringLiteral("501"), QStringLiteral("503"), 10000);
    b.posted(QDate(2026, 3, 20), QStringLiteral("501"), QStringLiteral("503"), 50000);
    // If this draft counted, the register would hold 800,00 on 10 March and the row "pays a cent
    // more" would find no shortage.
    b.payment(QDate(2026, 3, 2), {LedgerBooks::line(QStringLiteral("501"), QStringLiteral("503"), 70000)}, {}, false);
    // These values come on top of the limit the books already have, which stays in force until 31
    // May.
    b.db->exec(QStringLiteral("INSERT INTO legal_params (key, valid_from, value) VALUES ('cash.payment_limit', '2026-06-01', "
                              "'3000.00'), ('cash.payment_limit', '2026-09-01', 'няма')"));
    if (setup == QLatin1String("no limit") || setup == QLatin1String("both off"))
        b.db->exec(QStringLiteral("UPDATE settings SET value = '0' WHERE key = 'cash.block_limit'"));
    if (setup == QLatin1String("no negative") || setup == QLatin1String("both off"))
        b.db->exec(QStringLiteral("UPDATE settings SET value = '0' WHERE key = 'cash.block_negative'"));
    if (setup == QLatin1String("inactive"))
        b.db->exec(QStringLiteral("UPDATE cash_accounts SET active = 0, is_default = 0 WHERE account_code = '501'"));
    if (setup == QLatin1String("no registers"))
        b.db->exec(QStringLiteral("DELETE FROM cash_accounts WHERE kind = 'cash'"));

    // The document exists in memory alone and is not saved: cashProblem() judges it against what
    // is already posted.
    Document doc;
    doc.typeCode = type;
    doc.kind = DocKind::Cash;
    doc.date = date;
    doc.partnerId = withPartner ? alfa : 0;
    // A receipt needs a line only when there is something to receive, so a document can receive,
    // pay or do both. The partner is put on the line in one setup, to separate it from the partner
    // of the document.
    if (receives > 0)
        doc.lines << LedgerBooks::line(QStringLiteral("501"), QStringLiteral("411"), receives,
                                       setup == QLatin1String("line partner") ? alfa : 0);
    if (pays > 0)
        doc.lines << LedgerBooks::line(QStringLiteral("602"), QStringLiteral("501"), pays);
    // Asked without a user, and the verdict is still given, so this check does not depend on
    // anyone's rights.
    QCOMPARE(b.service(QString()).cashProblem(doc), error);
}

void TestCashAccounts::lowestPoint_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<qint64>("pays");
    QTest::addColumn<QString>("error");

    const QString shortOf = QStringLiteral("Каса няма достатъчна наличност към %1: налични са %2 EUR, а документът изплаща %3 EUR.");
    // 100,00 in on 01.03 and paid out whole on 10.03: on 05.03 the register holds 100,00, none of it free.
    QTest::newRow("a later payment took it")
        << "later payment" << QDate(2026, 3, 5) << qint64(8000)
        << shortOf.arg(QStringLiteral("10.03.2026"), QStringLiteral("0,00"), QStringLiteral("80,00"));
    // Even one cent is too much here: the payment of 10 March already brings the balance of that
    // same day to 0,00.
    QTest::newRow("on the day of the later payment")
        << "later payment" << QDate(2026, 3, 10) << qint64(1)
        << shortOf.arg(QStringLiteral("10.03.2026"), QStringLiteral("0,00"), QStringLiteral("0,01"));
    QTest::newRow("negative allowed") << "later payment, no negative" << QDate(2026, 3, 5) << qint64(8000) << "";
    // 50,00 out on 10.03 and 30,00 in on 12.03: 50,00 free from 05.03, the lowest point on 10.03.
    QTest::newRow("free down to the lowest point") << "later in and out" << QDate(2026, 3, 5) << qint64(5000) << "";
    // Paying 50,01 on 5 March leaves 49,99, and the 50,00 of 10 March then bring the register to
    // −0,01. The receipt of 12 March comes too late to help.
    QTest::newRow("a cent past the lowest point")
        << "later in and out" << QDate(2026, 3, 5) << qint64(5001)
        << shortOf.arg(QStringLiteral("10.03.2026"), QStringLiteral("50,00"), QStringLiteral("50,01"));
    // After the receipt of 12.03 the register holds 80,00.
    QTest::newRow("after the lowest point") << "later in and out" << QDate(2026, 3, 12) << qint64(8000) << "";
    // The next year reads on from this one: its opening of 100,00 paid out on 10.01.2027.
    QTest::newRow("in the next year")
        << "next year" << QDate(2026, 12, 30) << qint64(1000)
        << shortOf.arg(QStringLiteral("10.01.2027"), QStringLiteral("0,00"), QStringLiteral("10,00"));
}

// A payment dated before the payments that came after it is refused when it would leave the register below nothing
// on any later day; the refusal names the day of the lowest point and writes nothing.
void TestCashAccounts::lowestPoint()
{
    QFETCH(QString, setup);
    QFETCH(QDate, date);
    QFETCH(qint64, pays);
    QFETCH(QString, error);
    Accounts b;
    b.db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, is_default) VALUES "
                              "('bank', 'Банка', '503', 1), ('cash', 'Каса', '501', 1)"));
    // The setup text can hold two parts. "later payment, no negative" matches by its ending here
    // and by its beginning below, so the row gets both the switched-off control and the later
    // payment.
    if (setup.endsWith(QLatin1String("no negative")))
        b.db->exec(QStringLiteral("UPDATE settings SET value = '0' WHERE key = 'cash.block_negative'"));
    CashDocuments cash(b);
    QVERIFY(cash.in(QDate(2026, 3, 1), 10000).ok());
    if (setup.startsWith(QLatin1String("later payment")))
        QVERIFY(cash.out(QDate(2026, 3, 10), 10000).ok());
    if (setup == QLatin1String("later in and out")) {
        QVERIFY(cash.out(QDate(2026, 3, 10), 5000).ok());
        QVERIFY(cash.in(QDate(2026, 3, 12), 3000).ok());
    }
    if (setup == QLatin1String("next year")) {
        // The opening stands for the 100,00 of 2026 and must not be added to them. If it were,
        // 100,00 would still be free on 10 January 2027 and the payment of 30 December would be
        // accepted. The opening of 503 balances it.
        b.opening(QStringLiteral("501"), 2027, 0, 10000);
        b.opening(QStringLiteral("503"), 2027, 0, -10000);
        const SavedDocument later = cash.out(QDate(2027, 1, 10), 10000);
        QVERIFY2(later.ok(), qPrintable(later.error));
    }

    // Counted once the setup is complete, so the difference below belongs to the order under test.
    const qint64 before = b.documents();
    // Posts the order through the document service, so the refusal is checked on the path a real
    // document takes and not just in cashProblem().
    QCOMPARE(cash.out(date, pays).error, error);
    QCOMPARE(b.documents(), before + (error.isEmpty() ? 1 : 0));
}

// The storno of a receipt takes its cash out again: refused once that cash was paid out, red or by reverse entry.
void TestCashAccounts::receiptStorno_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::newRow("red storno") << false;
    QTest::newRow("reverse entry") << true;
}

void TestCashAccounts::receiptStorno()
{
    QFETCH(bool, reverse);
    Accounts b;
    b.db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, is_default) VALUES "
                              "('bank', 'Банка', '503', 1), ('cash', 'Каса', '501', 1)"));
    // The setting chooses how a storno is written: "1" as a reverse entry, "0" with red amounts.
    // The signs and sides in the entries differ, but the cash taken out is the same, so both rows
    // expect the same refusals.
    b.db->exec(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES ('storno_reverse', ?)"),
               {reverse ? QStringLiteral("1") : QStringLiteral("0")});
    CashDocuments cash(b);
    // ПКО 100,00 of 01.03, the only receipt, paid out by РКО 100,00 of 05.03; the ПКО's storno of 06.03 would leave
    // −100,00, and one of 03.03 would leave −100,00 from 05.03.
    const SavedDocument receipt = cash.in(QDate(2026, 3, 1), 10000);
    const SavedDocument payment = cash.out(QDate(2026, 3, 5), 10000);
    QVERIFY(receipt.ok() && payment.ok());
    const QString shortOf = QStringLiteral("Каса няма достатъчна наличност към %1: налични са 0,00 EUR, а документът "
                                           "изплаща 100,00 EUR.");
    const qint64 before = b.documents();
    QCOMPARE(cash.documents.storno(receipt.id, QDate(2026, 3, 6)).error, shortOf.arg(QStringLiteral("06.03.2026")));
    // On 3 March the register still holds the 100,00, so the storno would fit on its own day. The
    // payment of 5 March then lacks cover, and the message names that day.
    QCOMPARE(cash.documents.storno(receipt.id, QDate(2026, 3, 3)).error, shortOf.arg(QStringLiteral("05.03.2026")));
    QCOMPARE(b.documents(), before);
    // The receipt of 100,00 and the payment of 100,00 cancel out. A refused storno that had
    // written entries would show up here.
    QCOMPARE(Ledger(*b.db).balance(QStringLiteral("501"), QDate(2026, 12, 31)), Money{});

    // The payment's storno of 07.03 brings the cash back from that day: the receipt's storno then goes from 07.03,
    // not from 06.03.
    QVERIFY(cash.documents.storno(payment.id, QDate(2026, 3, 7)).ok());
    // The returned cash counts from 7 March, so on 6 March the register is still at 0,00.
    QCOMPARE(cash.documents.storno(receipt.id, QDate(2026, 3, 6)).error, shortOf.arg(QStringLiteral("06.03.2026")));
    const OpResult taken = cash.documents.storno(receipt.id, QDate(2026, 3, 7));
    QVERIFY2(taken.ok(), qPrintable(taken.error));
    // All four documents together give 100,00 − 100,00 + 100,00 − 100,00 = 0,00.
    QCOMPARE(Ledger(*b.db).balance(QStringLiteral("501"), QDate(2026, 12, 31)), Money{});
}

void TestCashAccounts::controls()
{
    Accounts b;
    // New books start with both controls switched on.
    QVERIFY(b.service().blocksNegative());
    QVERIFY(b.service().blocksLimit());
    // The first argument is for the negative balance and the second for the payment limit.
    // Different values are passed so that a mix-up of the two would be seen.
    QVERIFY(b.service().setControls(false, true).ok());
    QCOMPARE(setting(*b.db, QStringLiteral("cash.block_negative")), QStringLiteral("0"));
    QCOMPARE(setting(*b.db, QStringLiteral("cash.block_limit")), QStringLiteral("1"));
    QVERIFY(!b.service().blocksNegative());
    QVERIFY(b.service().blocksLimit());
    const LedgerBooks::Record record = b.lastRecord();
    QCOMPARE(record.action,
             QStringLiteral("Променен контрол на касата: отрицателна наличност се допуска, плащане над ограничението се спира"));
    QCOMPARE(record.entity, QStringLiteral("settings"));
    // The change concerns settings and no single row, so the record carries the entity id 0.
    QCOMPARE(record.entityId, 0);
    b.db->exec(QStringLiteral("DELETE FROM settings WHERE key = 'cash.block_negative'"));
    // A missing setting reads as switched on, so books without the row are still held to the
    // control.
    QVERIFY(b.service().blocksNegative());

    const QString stefka = b.accountant();
    const int audits = b.audits();
    // Two different rights are involved: the controls need admin.settings, while saving an account
    // in the next check needs admin.company.
    QCOMPARE(b.service(stefka).setControls(false, false).error, b.refusal(stefka, QStringLiteral("admin.settings")));
    QCOMPARE(b.service(stefka).save(Accounts::make(QStringLiteral("cash"), QStringLiteral("Каса"), QStringLiteral("501"))).error,
             b.refusal(stefka, QStringLiteral("admin.company")));
    QCOMPARE(b.audits(), audits);
    // The refused call asked for both controls to be off; the limit still being on shows that it
    // changed nothing.
    QVERIFY(b.service().blocksLimit());
}

void TestCashAccounts::posSettlement()
{
    Accounts b;
    b.db->exec(QStringLiteral("INSERT INTO cash_accounts (id, kind, name, account_code, is_default) VALUES "
                              "(1, 'bank', 'Банка', '503', 1), (2, 'cash', 'Каса', '501', 1)"));
    // Card account 4 has no bank account to settle into. save() refuses such an account, so it has
    // to be inserted by SQL to reach the error for it below.
    b.db->exec(QStringLiteral("INSERT INTO cash_accounts (id, kind, name, account_code, fee_account, settle_account_id) "
                              "VALUES (3, 'pos', 'ПОС', '502', '629', 1), (4, 'pos', 'Сирак', '504', '629', NULL)"));
    // Puts card takings of 200,00 on 502 from 5 March; the settlements below draw on this balance.
    b.posted(QDate(2026, 3, 5), QStringLiteral("502"), QStringLiteral("702"), 20000);
    const QDate day(2026, 3, 10);

    const PosSettlement plain = b.service().posSettlement(3, day, Money{10000}, Money{0});
    QCOMPARE(plain.error, QString());
    QCOMPARE(plain.typeCode, QStringLiteral("БИ"));
    QCOMPARE(plain.date, day);
    QCOMPARE(plain.partnerLabel, QStringLiteral("Банка"));
    QCOMPARE(plain.basis, QStringLiteral("Отчитане на плащанията с карти · ПОС"));
    QCOMPARE(plain.lines.size(), 1);
    // The settlement moves the money from the card account on the credit side to the bank on the
    // debit side.
    EntryLine expected = LedgerBooks::line(QStringLiteral("503"), QStringLiteral("502"), 10000);
    // Whole lines are compared, so the note has to be right as well as the accounts and the
    // amount.
    expected.note = QStringLiteral("Постъпление от плащания с карти");
    QCOMPARE(plain.lines.first(), expected);

    const PosSettlement withFee = b.service().posSettlement(3, day, Money{20000}, Money{150});
    QCOMPARE(withFee.lines.size(), 2);
    // The fee comes out of the amount and is not added to it: 200,00 − 1,50 = 198,50 reach the
    // bank. With the fee line, 502 is credited with the full 200,00.
    expected.amount = Money{19850};
    QCOMPARE(withFee.lines.at(0), expected);
    EntryLine fee = LedgerBooks::line(QStringLiteral("629"), QStringLiteral("502"), 150);
    fee.note = QStringLiteral("Такса за плащания с карти");
    QCOMPARE(withFee.lines.at(1), fee);

    const QString amounts = QStringLiteral("Въведете сумата на плащанията с карти и таксата; таксата е по-малка от сумата.");
    // Gives the error only when no lines were built. An error returned together with lines would
    // come back as "lines built" and fail the comparison.
    const auto refused = [&](qint64 id, const QDate &date, qint64 amount, qint64 charge) {
        const PosSettlement s = b.service().posSettlement(id, date, Money{amount}, Money{charge});
        return s.lines.isEmpty() ? s.error : QStringLiteral("lines built");
    };
    // A fee as large as the amount would leave nothing for the bank, so the fee has to be smaller
    // and not merely no larger.
    QCOMPARE(refused(3, day, 10000, 10000), amounts);
    QCOMPARE(refused(3, day, 10000, -1), amounts);
    QCOMPARE(refused(3, day, 0, 0), amounts);
    // One cent more than the 200,00 on the card account; the message gives what is there and what
    // was asked.
    QCOMPARE(refused(3, day, 20001, 0),
             QStringLiteral("По „ПОС“ към 10.03.2026 има 200,00 EUR плащания с карти, а се отчитат 200,01 EUR."));
    // A day before the takings were posted, the account is still empty for the settlement,
    // whatever it holds later.
    QCOMPARE(refused(3, QDate(2026, 3, 4), 100, 0),
             QStringLiteral("По „ПОС“ към 04.03.2026 има 0,00 EUR плащания с карти, а се отчитат 1,00 EUR."));
    // A bank account, a cash register and an id that does not exist all get the same answer,
    // because none of them is a card account.
    QCOMPARE(refused(1, day, 100, 0), QStringLiteral("Изберете сметка за плащания с карти."));
    QCOMPARE(refused(2, day, 100, 0), QStringLiteral("Изберете сметка за плащания с карти."));
    QCOMPARE(refused(99, day, 100, 0), QStringLiteral("Изберете сметка за плащания с карти."));
    QCOMPARE(refused(4, day, 100, 0), QStringLiteral("Сметката за карти няма банкова сметка за постъпленията."));
    QCOMPARE(refused(3, QDate(), 100, 0), QStringLiteral("Въведете дата."));
    const QString maria = b.auditor();
    // Date and amount would be accepted from another user, so the refusal is due to the missing
    // right bank.enter.
    QCOMPARE(b.service(maria).posSettlement(3, day, Money{100}, Money{0}).error,
             b.refusal(maria, QStringLiteral("bank.enter")));
}

void TestCashAccounts::settlePos()
{
    Accounts b;
    b.db->exec(QStringLiteral("INSERT INTO cash_accounts (id, kind, name, account_code, is_default) VALUES "
                              "(1, 'bank', 'Банка', '503', 1)"));
    b.db->exec(QStringLiteral("INSERT INTO cash_accounts (id, kind, name, account_code, fee_account, settle_account_id) "
                              "VALUES (3, 'pos', 'ПОС', '502', '629', 1)"));
    b.posted(QDate(2026, 3, 5), QStringLiteral("502"), QStringLiteral("702"), 20000);
    const QDate day(2026, 3, 10);
    const auto documents = [&] { return b.count(QStringLiteral("SELECT COUNT(*) FROM documents")); };
    // The posted takings are already a document, so the comparison is with this count and not with
    // zero.
    const int before = documents();

    // Refusals of the settlement and of the document service leave no document.
    QCOMPARE(b.service().settlePos(3, day, Money{100}, Money{100}, true).error,
             QStringLiteral("Въведете сумата на плащанията с карти и таксата; таксата е по-малка от сумата."));
    QCOMPARE(b.service().settlePos(3, QDate(2026, 2, 27), Money{100}, Money{0}, true).error,
             QStringLiteral("По „ПОС“ към 27.02.2026 има 0,00 EUR плащания с карти, а се отчитат 1,00 EUR."));
    QCOMPARE(documents(), before);

    // The gross amount is 150,00 of the 200,00 on the account. That leaves 50,00 for the
    // settlements that follow in this test.
    const OpResult r = b.service().settlePos(3, day, Money{15000}, Money{150}, true);
    QCOMPARE(r.error, QString());
    QSqlQuery q = b.db->exec(QStringLiteral("SELECT type_code, status, number, partner_label, basis FROM documents "
                                            "WHERE id = ?"),
                             {r.id});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("БИ"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("posted"));
    QVERIFY(!q.value(2).toString().isEmpty());
    QCOMPARE(q.value(3).toString(), QStringLiteral("Банка"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("Отчитане на плащанията с карти · ПОС"));
    // One entry for the 148,50 that go to the bank and one for the fee of 1,50.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE document_id = ?"), {r.id}), 2);
    // Both entries credit 502, and together they must take the gross amount from it, fee included.
    QCOMPARE(b.count(QStringLiteral("SELECT SUM(amount_cents) FROM entries WHERE document_id = ? AND credit_code = '502'"),
                     {r.id}),
             15000);

    // A draft when not posting; the bank rights are checked whatever the type's own module.
    const OpResult draft = b.service().settlePos(3, day, Money{100}, Money{0}, false);
    QCOMPARE(draft.error, QString());
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT status FROM documents WHERE id = ?"), {draft.id}).toString(),
             QStringLiteral("draft"));
    const QString maria = b.auditor();
    // After 150,00 posted and 1,00 in the draft, 49,00 are left. An amount of 1,00 would fit, so
    // it is the right that decides.
    QCOMPARE(b.service(maria).settlePos(3, day, Money{100}, Money{0}, false).error,
             b.refusal(maria, QStringLiteral("bank.enter")));
}

namespace {

// A bank account and a card account „ПОС“ on 502 (fees to 629), with card takings of 200,00 posted on 05.03.2026.
struct CardBooks : Accounts {
    CardBooks()
    {
        // The ids are fixed because the tests settle card account 3, and its settle_account_id
        // points to bank account 1.
        db->exec(QStringLiteral("INSERT INTO cash_accounts (id, kind, name, account_code, is_default) VALUES "
                                "(1, 'bank', 'Банка', '503', 1)"));
        db->exec(QStringLiteral("INSERT INTO cash_accounts (id, kind, name, account_code, fee_account, "
                                "settle_account_id) VALUES (3, 'pos', 'ПОС', '502', '629', 1)"));
        posted(QDate(2026, 3, 5), QStringLiteral("502"), QStringLiteral("702"), 20000);
    }
    // The balance of 502 at the end of the year, which takes in all that is posted in 2026. Drafts
    // are not part of it, although they do hold takings back from new settlements.
    Money takings() const { return Ledger(*db).balance(QStringLiteral("502"), QDate(2026, 12, 31)); }
};

// Takes the day on which the money falls short, the amount there and the gross amount asked. That
// day can be later than the date of the settlement.
const QString Takings = QStringLiteral("По „ПОС“ към %1 има %2 EUR плащания с карти, а се отчитат %3 EUR.");

} // namespace

void TestCashAccounts::takingsSettledOnce_data()
{
    QTest::addColumn<QDate>("earlier");
    QTest::addColumn<qint64>("earlierGross");
    QTest::addColumn<bool>("earlierPosted");
    QTest::addColumn<QDate>("moreTakings"); // 300,00 more on that day; invalid for none
    QTest::addColumn<QDate>("date");
    QTest::addColumn<qint64>("gross");
    QTest::addColumn<QString>("error");

    const QDate none;
    // The draft of 06.03 settles the 200,00 of 05.03 already.
    QTest::newRow("a draft took them") << QDate(2026, 3, 6) << qint64(20000) << false << none << QDate(2026, 3, 9)
                                       << qint64(20000)
                                       << Takings.arg(QStringLiteral("09.03.2026"), QStringLiteral("0,00"),
                                                      QStringLiteral("200,00"));
    // 150,00 of the draft leave 50,00.
    QTest::newRow("a draft took part") << QDate(2026, 3, 6) << qint64(15000) << false << none << QDate(2026, 3, 9)
                                       << qint64(5001)
                                       << Takings.arg(QStringLiteral("09.03.2026"), QStringLiteral("50,00"),
                                                      QStringLiteral("50,01"));
    // The draft holds 150,00 of the 200,00, and exactly the remaining 50,00 can be settled; the
    // row above asks for a cent more.
    QTest::newRow("what the draft left") << QDate(2026, 3, 6) << qint64(15000) << false << none << QDate(2026, 3, 9)
                                         << qint64(5000) << "";
    // Settled on 12.03: on 10.03 the 200,00 are there, but from 12.03 nothing is.
    QTest::newRow("a later settlement took them")
        << QDate(2026, 3, 12) << qint64(20000) << true << none << QDate(2026, 3, 10) << qint64(20000)
        << Takings.arg(QStringLiteral("12.03.2026"), QStringLiteral("0,00"), QStringLiteral("200,00"));
    // A draft of 20.03 for 200,00 and 300,00 more on 10.03: from 06.03 the account stands at 200,00, 500,00 from
    // 10.03 and 300,00 from 20.03, so 200,00 settled on 06.03 leave it at 0,00 at the lowest.
    QTest::newRow("a later draft leaves enough") << QDate(2026, 3, 20) << qint64(20000) << false << QDate(2026, 3, 10)
                                                 << QDate(2026, 3, 6) << qint64(20000) << "";
    // A draft of 20.03 for 400,00: from 20.03 only 100,00 are left.
    QTest::newRow("a later draft leaves too little")
        << QDate(2026, 3, 20) << qint64(40000) << false << QDate(2026, 3, 10) << QDate(2026, 3, 6) << qint64(20000)
        << Takings.arg(QStringLiteral("20.03.2026"), QStringLiteral("100,00"), QStringLiteral("200,00"));
}

// Takings settled by a posted document or held by a draft of one are not there for another settlement, whatever
// its date; a refused one leaves no document.
void TestCashAccounts::takingsSettledOnce()
{
    QFETCH(QDate, earlier);
    QFETCH(qint64, earlierGross);
    QFETCH(bool, earlierPosted);
    QFETCH(QDate, moreTakings);
    QFETCH(QDate, date);
    QFETCH(qint64, gross);
    QFETCH(QString, error);
    CardBooks b;
    // Further takings are posted before the earlier settlement, which may need them: a draft of
    // 400,00 is more than the first 200,00.
    if (moreTakings.isValid())
        b.posted(moreTakings, QStringLiteral("502"), QStringLiteral("702"), 30000);
    // The fee of 3,00 is part of the gross amount, so it does not change how much leaves 502. The
    // last argument decides whether the earlier settlement is posted or stays a draft.
    const OpResult first = b.service().settlePos(3, earlier, Money{earlierGross}, Money{300}, earlierPosted);
    QVERIFY2(first.ok(), qPrintable(first.error));

    const qint64 before = b.documents();
    // Asked before settlePos(), whose accepted settlement would itself use up the takings. Both
    // have to give the same verdict, since one prepares the settlement and the other saves it.
    QCOMPARE(b.service().posSettlement(3, date, Money{gross}, Money{300}).error, error);
    QCOMPARE(b.service().settlePos(3, date, Money{gross}, Money{300}, true).error, error);
    QCOMPARE(b.documents(), before + (error.isEmpty() ? 1 : 0));
}

// Two settlements of the same takings already saved as drafts: the first posted takes them, the second is refused
// at posting and leaves the card account at nothing.
void TestCashAccounts::takingsPostedOnce()
{
    CardBooks b;
    // 197,00 to the bank and 3,00 in fees make up the whole 200,00 on the card account.
    const QList<EntryLine> settled{LedgerBooks::line(QStringLiteral("503"), QStringLiteral("502"), 19700),
                                   LedgerBooks::line(QStringLiteral("629"), QStringLiteral("502"), 300)};
    const qint64 first = b.payment(QDate(2026, 3, 6), settled, {}, false);
    // A second draft for the same takings is made directly through the fixture, because
    // settlePos() would refuse it while the first one exists.
    const qint64 second = b.payment(QDate(2026, 3, 9), settled, {}, false);
    DocumentService documents(b.d(), Actor, PostingAccounts{});
    // The other draft claims the same 200,00 but does not stand in the way: the first one to be
    // posted gets them.
    const OpResult posted = documents.post(first);
    QVERIFY2(posted.ok(), qPrintable(posted.error));
    QCOMPARE(documents.post(second).error,
             Takings.arg(QStringLiteral("09.03.2026"), QStringLiteral("0,00"), QStringLiteral("200,00")));
    // A refused posting leaves the document as the draft it was, so the user can still change or
    // delete it.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT status FROM documents WHERE id = ?"), {second}).toString(),
             QStringLiteral("draft"));
    // The second draft still exists and has lines of 200,00 on 502. The balance of 0,00 shows that
    // the refused posting added nothing.
    QCOMPARE(b.takings(), Money{});
    QCOMPARE(Ledger(*b.db).balance(QStringLiteral("503"), QDate(2026, 12, 31)), Money{19700});

    // Moved to another bank account of the company, it is a settlement all the same.
    b.db->exec(QStringLiteral("INSERT OR IGNORE INTO accounts (code, name, kind) VALUES ('5031', 'Втора сметка', "
                              "'active')"));
    // The new ledger account must also be a bank account of the company. It is the entry in this
    // table that makes a transfer from 502 to 5031 a settlement.
    b.db->exec(QStringLiteral("INSERT INTO cash_accounts (id, kind, name, account_code) VALUES (4, 'bank', 'Втора', "
                              "'5031')"));
    const qint64 elsewhere =
        b.payment(QDate(2026, 3, 9), {LedgerBooks::line(QStringLiteral("5031"), QStringLiteral("502"), 20000)}, {}, false);
    QCOMPARE(documents.post(elsewhere).error,
             Takings.arg(QStringLiteral("09.03.2026"), QStringLiteral("0,00"), QStringLiteral("200,00")));

    // What takes from the card account and is no settlement is not held to the takings: a card payment refunded,
    // and the storno of the day's takings once settled (the settlement is the user's to take back).
    const qint64 refund =
        b.payment(QDate(2026, 3, 10), {LedgerBooks::line(QStringLiteral("411"), QStringLiteral("502"), 5000)}, {}, false);
    // The card account stands at 0,00 and goes to −50,00. This is accepted because the other side
    // of the line is 411 and not a bank account.
    QCOMPARE(documents.post(refund).error, QString());
    // The lowest id among the posted documents is that of the takings, which the constructor of
    // CardBooks posts before anything else.
    const qint64 takings = b.db->scalar(QStringLiteral("SELECT MIN(id) FROM documents WHERE status = 'posted'")).toLongLong();
    QCOMPARE(documents.storno(takings, QDate(2026, 3, 11)).error, QString());
    // Starting from 0,00, the refund takes 50,00 and the storno of the takings 200,00, which makes
    // −250,00.
    QCOMPARE(b.takings(), Money{-25000});
}

void TestCashAccounts::invoicePaidInParts_data()
{
    QTest::addColumn<QString>("type"); // of the invoice: ФА paid by ПКО, ФП paid by РКО
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("part");
    QTest::addColumn<qint64>("debitNote"); // of the invoice, posted before the orders; 0 for none
    QTest::addColumn<QDate>("noteDate");
    QTest::addColumn<bool>("limitOn");
    QTest::addColumn<QString>("error"); // of each of the two orders

    // Filled with the part being paid, the invoice, and all that the invoice asks together with
    // its debit notes.
    const QString partOf = QStringLiteral("Плащането в брой от %1 EUR по %2 от 03.03.2026 е част от плащане от %3 EUR, "
                                          "което достига ограничението от 5\u00A0112,92 EUR (Закон за ограничаване на "
                                          "плащанията в брой). Платете по банка или изключете контрола от „Банка и каса "
                                          "› Сметки и каси“.");
    QTest::newRow("a sale paid in halves")
        << "ФА" << qint64(600000) << qint64(300000) << qint64(0) << QDate() << true
        << partOf.arg(QStringLiteral("3\u00A0000,00"), QStringLiteral("ФА 120"), QStringLiteral("6\u00A0000,00"));
    QTest::newRow("a purchase paid in halves")
        << "ФП" << qint64(600000) << qint64(300000) << qint64(0) << QDate() << true
        << partOf.arg(QStringLiteral("3\u00A0000,00"), QStringLiteral("ФП 120"), QStringLiteral("6\u00A0000,00"));
    // Two halves of 2 556,46 make 5 112,92, which is the limit itself and already too much.
    QTest::newRow("an invoice at the limit")
        << "ФА" << qint64(511292) << qint64(255646) << qint64(0) << QDate() << true
        << partOf.arg(QStringLiteral("2\u00A0556,46"), QStringLiteral("ФА 120"), QStringLiteral("5\u00A0112,92"));
    // The invoice is for 5 112,91, one cent under the limit, so its parts may be paid in cash.
    QTest::newRow("an invoice a cent below") << "ФА" << qint64(511291) << qint64(255600) << qint64(0) << QDate() << true << "";
    // 4 000,00 and a debit note of 1 500,00 of 04.03 ask 5 500,00 in all; one dated after the payments was not asked
    // when they were made.
    QTest::newRow("a debit note after the payments")
        << "ФА" << qint64(400000) << qint64(200000) << qint64(150000) << QDate(2026, 3, 20) << true << "";
    // Neither the invoice of 4 000,00 nor the parts of 2 000,00 reach the limit. The debit note
    // dated before the payments raises the total to 5 500,00.
    QTest::newRow("an invoice and its debit note")
        << "ФА" << qint64(400000) << qint64(200000) << qint64(150000) << QDate(2026, 3, 4) << true
        << partOf.arg(QStringLiteral("2\u00A0000,00"), QStringLiteral("ФА 120"), QStringLiteral("5\u00A0500,00"));
    QTest::newRow("limit off") << "ФА" << qint64(600000) << qint64(300000) << qint64(0) << QDate() << false << "";
}

// What one invoice asks in all is one payment: reaching the limit, it goes by bank even in parts below it, each part
// refused and nothing written.
void TestCashAccounts::invoicePaidInParts()
{
    QFETCH(QString, type);
    QFETCH(qint64, total);
    QFETCH(qint64, part);
    QFETCH(qint64, debitNote);
    QFETCH(QDate, noteDate);
    QFETCH(bool, limitOn);
    QFETCH(QString, error);
    Accounts b;
    b.db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, is_default) VALUES "
                              "('bank', 'Банка', '503', 1), ('cash', 'Каса', '501', 1)"));
    if (!limitOn)
        b.db->exec(QStringLiteral("UPDATE settings SET value = '0' WHERE key = 'cash.block_limit'"));
    // Puts 10 000,00 in the register, enough for both parts of a purchase, so a refusal can only
    // come from the limit.
    b.posted(QDate(2026, 3, 1), QStringLiteral("501"), QStringLiteral("503"), 1000000);
    const qint64 alfa = b.partner(QStringLiteral("Алфа"));
    const bool sale = type == QStringLiteral("ФА");
    // Fixes the number of the invoice, which the expected message quotes as „ФА 120“ or „ФП 120“.
    b.nextNumber = 120;
    const qint64 invoice =
        b.invoice(type, sale ? DocKind::Sell : DocKind::Buy, alfa, QDate(2026, 3, 3), total, 0);
    // A sale and a purchase have different types of debit note. The last argument ties the note to
    // the invoice, without which its amount would not count towards the same total.
    if (debitNote != 0)
        b.invoice(sale ? QStringLiteral("ДИ") : QStringLiteral("ПДИ"), sale ? DocKind::Sell : DocKind::Buy, alfa,
                  noteDate, debitNote, 0, {}, invoice);

    DocumentService documents(b.d(), Actor, PostingAccounts{});
    const auto order = [&](const QDate &day) {
        DocumentInput in;
        in.typeCode = sale ? QStringLiteral("ПКО") : QStringLiteral("РКО");
        in.date = day;
        in.partnerId = alfa;
        in.basis = QStringLiteral("Плащане по фактура");
        SettlementInput row;
        // This key names the invoice the cash is paid for. Through it the control can look at the
        // whole invoice instead of the single part.
        row.key = QStringLiteral("doc:%1").arg(invoice);
        row.amount = Money{part};
        in.settlements = {row};
        // A sale brings cash in against the customer on 411, and a purchase pays it out against
        // the supplier on 401.
        const EntryLine line = sale ? LedgerBooks::line(QStringLiteral("501"), QStringLiteral("411"), part, alfa)
                                    : LedgerBooks::line(QStringLiteral("401"), QStringLiteral("501"), part, alfa);
        return documents.saveLines(in, {line}, true).error;
    };
    const qint64 before = b.documents();
    // The first part is refused before anything has been paid, so the control goes by what the
    // invoice asks and not by the sum of earlier payments.
    QCOMPARE(order(QDate(2026, 3, 5)), error);
    QCOMPARE(order(QDate(2026, 3, 6)), error);
    // Counted after the invoice and its note were posted: either both orders are written or
    // neither.
    QCOMPARE(b.documents(), before + (error.isEmpty() ? 2 : 0));
}

// The program can also run a single test by its name, or one row with the name of the test, a
// colon and the name of the row.
QTEST_GUILESS_MAIN(TestCashAccounts)
#include "tst_cashaccounts.moc"
