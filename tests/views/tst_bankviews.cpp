/*
 * Checks the bank views (accounts, bank card, cash book, reconciliation, budget payments) and the
 * verbs behind their buttons. Each test but the first builds its books in BankViewBooks, posts
 * documents or sets columns by SQL, then renders a view with a context fixed in March 2026 and
 * compares titles, rows, chips and buttons. Amounts go in as cents and come out as texts, with
 * "Дт" or "Кт" for the side of a balance. A view is a snapshot, so it has to be rendered again
 * after the books change.
 */
#include "services/paymentfixture.h"
#include "viewfixture.h"

#include "core/ledger.h"
#include "services/postingrules.h"
#include "views/actions.h"
#include "views/bankviews.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

// The text with the no-break space that money texts put between thousands ("1 200,00").
QString nb(const char *text)
{
    // The pattern takes only a space with a digit before it and three digits after it. In "Салдо 1
    // 264,75 Дт" just the space between 1 and 264 is replaced, and those around the words stay
    // plain. A text with two numbers side by side, such as "503 411", would be joined as well.
    return QString::fromUtf8(text).replace(QRegularExpression(QStringLiteral("(?<=\\d) (?=\\d{3})")), QString(QChar(0x00A0)));
}

// Payment books with shortcuts that call the view builders directly. Keys are the short ones here,
// "b" instead of "bank.b", and the parameter carries the id of the account to show.
struct BankViewBooks : PaymentBooks {
    views::Context context(const QString &param = {}) const
    {
        // The first date is where the opening balance of the bank card is struck. The second does
        // not cut the rows off: a document of 2 April still shows in the card, and one of 31
        // December still counts in the cash book. Fixed dates keep the results independent of the
        // day the tests run.
        return views::Context{*db, Actor, {}, QDate(2026, 3, 1), QDate(2026, 3, 15), param, {}, {}, false};
    }
    views::Table view(const QString &key, const QString &param = {}) const
    {
        // An unknown key gives no builder, as registered checks, so the key passed here must be
        // one that exists.
        return views::bankBuilder(key)(context(param));
    }
    qint64 addAccount(const QString &kind, const QString &name, const QString &code, bool active = true)
    {
        // The ledger account is added only when its code is missing, so a test may name one that
        // the books already have.
        if (!db->scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM accounts WHERE code = ?)"), {code}).toBool())
            account(code, QStringLiteral("active_passive"), QStringLiteral("5"));
        CashAccount a;
        a.kind = kind;
        a.name = name;
        a.accountCode = code;
        // A card terminal also gets the main bank account as the place where it settles and 629
        // for the fee. The accounts view shows both in its fourth cell.
        if (kind == QLatin1String("pos")) {
            a.settleAccountId = bankId;
            a.feeAccount = QStringLiteral("629");
        }
        const OpResult r = cash().save(a);
        // A helper that returns a value cannot use QCOMPARE, which leaves its function with a bare
        // return. A failed save is therefore only logged, and the test fails later, on what it
        // expects to see.
        if (!r.ok())
            qWarning("%s", qPrintable(r.error));
        // The account is saved as active and then switched off directly in the table, so an
        // inactive one takes the same path through the service.
        if (!active)
            db->exec(QStringLiteral("UPDATE cash_accounts SET active = 0 WHERE id = ?"), {r.id});
        return r.id;
    }
    QString run(const QString &key, bool *ok) const
    {
        return views::runAction(context(), key, ok);
    }
};

// Cell 6 holds the running balance. value() gives an empty text for a row with fewer cells instead
// of reading past its end.
QStringList balances(const views::Table &t)
{
    QStringList list;
    for (const views::Row &r : t.rows)
        list << r.cells.value(6).text;
    return list;
}

} // namespace

class TestBankViews : public QObject {
    Q_OBJECT

private slots:
    void registered();
    void bankCardRunsWithTheLedger();
    void choiceAndNoAccount();
    // Qt Test pairs this slot with switchButtons by the _data ending, so the two must be renamed
    // together.
    void switchButtons_data();
    void switchButtons();
    void cashBookLimit();
    void currencyAmountUnknown();
    void reconciliation();
    void reconciliationBeforeTheCarry();
    void accountsView();
    void budgetView();
    void verbs();
};

void TestBankViews::registered()
{
    ViewCompany c;
    QCOMPARE(c.view(QStringLiteral("bank.a")).title, QStringLiteral("Сметки и каси"));
    QCOMPARE(c.view(QStringLiteral("bank.bp")).title, QStringLiteral("Плащания към бюджета"));
    QCOMPARE(c.view(QStringLiteral("bank.b")).title, QStringLiteral("Банкова сметка"));
    QCOMPARE(c.view(QStringLiteral("bank.c")).title, QStringLiteral("Касова книга"));
    QCOMPARE(c.view(QStringLiteral("bank.r")).title, QStringLiteral("Банково равнение"));
    // Builders are looked up by the exact short key; a capital letter finds none.
    QVERIFY(!views::bankBuilder(QStringLiteral("B")));
    QVERIFY(views::viewKeys().contains(QStringLiteral("bank.bp")));
}

// Opening 1,000.00 plus 200.00 in January gives 1,200.00 at the period start; each row's balance is the ledger's.
void TestBankViews::bankCardRunsWithTheLedger()
{
    BankViewBooks b;
    // 100000 cents on the debit side, the 1 000,00 from which the year starts.
    b.opening(QStringLiteral("503"), 2026, 0, 100000);
    b.document(QDate(2026, 1, 15), {LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), 20000)});
    b.document(QDate(2026, 3, 5), {LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), 15000)});
    b.document(QDate(2026, 3, 10), {LedgerBooks::line(QStringLiteral("401"), QStringLiteral("503"), 8025)});
    // The last argument leaves this document unposted. Its 999,99 must not reach the rows, the
    // turnovers or the balance.
    b.document(QDate(2026, 3, 12), {LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), 99999)}, 0, false);
    b.document(QDate(2026, 4, 2), {LedgerBooks::line(QStringLiteral("629"), QStringLiteral("503"), 500)});

    const views::Table t = b.view(QStringLiteral("b"));
    QCOMPARE(t.title, QStringLiteral("Основна сметка"));
    QCOMPARE(t.subtitle, QStringLiteral("IBAN BG80 BNBG 9661 1020 3456 78 · сметка 503 · EUR"));
    QCOMPARE(t.columns.at(4).title, QStringLiteral("Постъпления"));
    QCOMPARE(t.columns.at(5).title, QStringLiteral("Плащания"));
    // The opening, three movements and the total. The January receipt is inside the opening, and
    // the unposted document of 12 March is absent.
    QCOMPARE(t.rows.size(), 5);
    QCOMPARE(texts(t.rows.first()).at(2), QStringLiteral("Начално салдо"));
    // 1 200,00 + 150,00 = 1 350,00, less 80,25 is 1 269,75, less 5,00 is 1 264,75. The total row
    // repeats the last balance.
    QCOMPARE(balances(t), (QStringList{nb("1 200,00 Дт"), nb("1 350,00 Дт"), nb("1 269,75 Дт"), nb("1 264,75 Дт"),
                                       nb("1 264,75 Дт")}));
    // The payment of 10 March: the account on the other side, nothing under receipts and 80,25
    // under payments.
    QCOMPARE(texts(t.rows[2]).mid(3, 3), (QStringList{QStringLiteral("401"), QString(), QStringLiteral("80,25")}));
    QCOMPARE(t.rows.last().kind, QStringLiteral("total"));
    // Turnovers cover the movement rows only: 150,00 came in and 80,25 + 5,00 = 85,25 went out.
    // The 200,00 of January is part of the opening and is not counted again.
    QCOMPARE(texts(t.rows.last()).mid(4, 2), (QStringList{QStringLiteral("150,00"), QStringLiteral("85,25")}));
    QCOMPARE(t.chips.size(), 1);
    QCOMPARE(t.chips.first().text, nb("Салдо 1 264,75 Дт"));
    QVERIFY(!t.chips.first().warn);
    QCOMPARE(buttons(t), QStringList{QStringLiteral("Сметки и каси=go:bank.a")});

    // Every movement row agrees with the ledger on its day.
    const Ledger ledger(*b.db);
    // Runs over the movements only, leaving out the opening row at 0 and the total at the end. A
    // row's balance can be held against the ledger's balance of its day because no two movements
    // share a day; with two on one day, the first row would show less than the whole day.
    for (qsizetype i = 1; i + 1 < t.rows.size(); ++i) {
        const QDate day = QDate::fromString(t.rows[i].cells[0].text, QStringLiteral("dd.MM.yyyy"));
        QCOMPARE(t.rows[i].cells[6].text, views::balanceText(ledger.balance(QStringLiteral("503"), day).cents));
        // A movement has to lead to its document, so each of these rows carries a document id.
        QVERIFY(t.rows[i].docId > 0);
    }
}

void TestBankViews::choiceAndNoAccount()
{
    BankViewBooks b;
    const qint64 till = b.addAccount(QStringLiteral("cash"), QStringLiteral("Каса"), QStringLiteral("501"));
    const qint64 old = b.addAccount(QStringLiteral("bank"), QStringLiteral("Стара сметка"), QStringLiteral("504"), false);
    // The id of a cash register does not suit the bank card, so the card falls back to the main
    // account. The parameter "x", which is no id, ends the same way.
    QCOMPARE(b.view(QStringLiteral("b"), QString::number(till)).title, QStringLiteral("Основна сметка"));
    // An inactive account can still be opened when it is asked for by its id, so its history stays
    // within reach.
    QCOMPARE(b.view(QStringLiteral("b"), QString::number(old)).title, QStringLiteral("Стара сметка"));
    QCOMPARE(b.view(QStringLiteral("b"), QStringLiteral("x")).title, QStringLiteral("Основна сметка"));
    // An empty year: the opening and the total rows, zero turnovers, a zero chip without warning.
    const views::Table empty = b.view(QStringLiteral("b"), QString::number(old));
    QCOMPARE(empty.rows.size(), 2);
    // From cell 4 on come the receipts, the payments and the balance. A zero balance has no side,
    // so neither "Дт" nor "Кт" follows it.
    QCOMPARE(texts(empty.rows.last()).mid(4), (QStringList{QStringLiteral("0,00"), QStringLiteral("0,00"), QStringLiteral("0,00")}));
    QCOMPARE(empty.chips.first().text, QStringLiteral("Салдо 0,00"));
    QVERIFY(!empty.chips.first().warn);

    // With every bank account inactive and no id given there is nothing to fall back to. The view
    // then has no rows, and its text and only button lead to the accounts.
    b.db->exec(QStringLiteral("UPDATE cash_accounts SET active = 0 WHERE kind = 'bank'"));
    const views::Table none = b.view(QStringLiteral("b"));
    QCOMPARE(none.title, QStringLiteral("Банкова сметка"));
    QVERIFY(none.rows.isEmpty());
    QCOMPARE(none.emptyText, QStringLiteral("Няма банкова сметка. Добавете я от „Сметки и каси“."));
    QCOMPARE(buttons(none), QStringList{QStringLiteral("Сметки и каси=go:bank.a!")});
    QCOMPARE(b.view(QStringLiteral("r")).title, QStringLiteral("Банково равнение"));
}

void TestBankViews::switchButtons_data()
{
    // The accounts are counted besides the main one. Three others make four active accounts and
    // three buttons to switch to them; four others make five, and then no switch button is offered
    // at all.
    QTest::addColumn<int>("others");
    QTest::addColumn<int>("switches");
    QTest::newRow("4 active accounts") << 3 << 3;
    QTest::newRow("5 active accounts") << 4 << 0;
}

void TestBankViews::switchButtons()
{
    QFETCH(int, others);
    QFETCH(int, switches);
    BankViewBooks b;
    const QString name22 = QStringLiteral("Сметка в евро Банка 22");
    const QString name23 = QStringLiteral("Сметка в евро Банка 023");
    // Guards the boundary the test stands on: a name of 22 characters is shown whole, one of 23 is
    // cut to 21 and an ellipsis, again 22. If the text were edited to another length, the checks
    // below would no longer try the limit.
    QCOMPARE(name22.size(), 22);
    const QStringList names{name22, name23, QStringLiteral("Трета"), QStringLiteral("Четвърта")};
    QList<qint64> ids;
    // The codes run from 505 upward, so they do not meet 503, the account of the main bank
    // account.
    for (int i = 0; i < others; ++i)
        ids << b.addAccount(QStringLiteral("bank"), names[i], QStringLiteral("50%1").arg(i + 5));
    const views::Table t = b.view(QStringLiteral("b"));
    // One button more than the switches: the last one always leads to the list of accounts and is
    // not the primary one.
    QCOMPARE(t.buttons.size(), switches + 1);
    QCOMPARE(t.buttons.last().key, QStringLiteral("go:bank.a"));
    QVERIFY(!t.buttons.last().primary);
    if (switches > 0) {
        QStringList labels;
        for (int i = 0; i < switches; ++i)
            labels << t.buttons[i].label;
        QVERIFY(labels.contains(name22));
        QVERIFY(labels.contains(name23.left(21) + QChar(0x2026)));
        // The account being shown is not offered as a switch to itself.
        QVERIFY(!labels.contains(QStringLiteral("Основна сметка")));
        // Nine characters are just "go:bank.b", which leaves out the id of the account that
        // follows.
        QCOMPARE(t.buttons.first().key.left(9), QStringLiteral("go:bank.b"));
    }
}

// A register exactly at its limit gets no chip; one cent more gives the excess as a warning.
void TestBankViews::cashBookLimit()
{
    BankViewBooks b;
    const qint64 till = b.addAccount(QStringLiteral("cash"), QStringLiteral("Каса"), QStringLiteral("501"));
    // A limit of 100,00. The document below brings in exactly that much, and being level with the
    // limit is not yet over it.
    b.db->exec(QStringLiteral("UPDATE cash_accounts SET cash_limit_cents = 10000 WHERE id = ?"), {till});
    b.document(QDate(2026, 3, 3), {LedgerBooks::line(QStringLiteral("501"), QStringLiteral("503"), 10000)});
    views::Table t = b.view(QStringLiteral("c"));
    QCOMPARE(t.title, QStringLiteral("Касова книга · Каса"));
    QCOMPARE(t.subtitle, QStringLiteral("сметка 501 · EUR · лимит на наличността 100,00"));
    QCOMPARE(t.columns.at(4).title, QStringLiteral("Приход"));
    QCOMPARE(t.chips.size(), 1);
    QCOMPARE(t.chips.first().text, QStringLiteral("Наличност 100,00 Дт"));
    // One cent more makes 100,01, which is 0,01 over the limit. The day lies far beyond both dates
    // of the context, so the chip follows the balance of the whole year.
    b.document(QDate(2026, 12, 31), {LedgerBooks::line(QStringLiteral("501"), QStringLiteral("503"), 1)});
    t = b.view(QStringLiteral("c"));
    QCOMPARE(t.chips.size(), 2);
    QCOMPARE(t.chips.last().text, QStringLiteral("Над лимита с 0,01"));
    QVERIFY(t.chips.last().warn);
    QCOMPARE(buttons(t), QStringList{QStringLiteral("Сметки и каси=go:bank.a")});
}

// A USD account shows the dollars its lines carry, until a fee keyed in euro alone leaves them unknown.
void TestBankViews::currencyAmountUnknown()
{
    BankViewBooks b;
    const qint64 usd = b.addAccount(QStringLiteral("bank"), QStringLiteral("Банка USD"), QStringLiteral("504"));
    b.db->exec(QStringLiteral("UPDATE cash_accounts SET currency = 'USD' WHERE id = ?"), {usd});
    // The line is worth 909,09 in euro and carries 1 000,00 in dollars. The ledger keeps the
    // first; the chip must show the second.
    EntryLine in = LedgerBooks::line(QStringLiteral("504"), QStringLiteral("503"), 90909);
    in.currency = QStringLiteral("USD");
    in.fxAmount = Money{100000};
    b.document(QDate(2026, 3, 3), {in});
    const QString param = QString::number(usd);
    views::Table t = b.view(QStringLiteral("b"), param);
    QCOMPARE(t.chips.last().text, QStringLiteral("1\u00a0000,00 USD"));
    QVERIFY(!t.chips.last().warn);
    // The fee takes 5,00 in euro off the account without saying how many dollars that was. The
    // view must then admit that the dollars are unknown, with a warning, instead of still showing
    // 1 000,00.
    b.document(QDate(2026, 3, 10), {LedgerBooks::line(QStringLiteral("629"), QStringLiteral("504"), 500)});
    t = b.view(QStringLiteral("b"), param);
    QCOMPARE(t.chips.last().text, QStringLiteral("наличността в USD не е известна"));
    QVERIFY(t.chips.last().warn);
}

// The draft of the imported statement explains the gap; after posting the account is reconciled.
void TestBankViews::reconciliation()
{
    BankViewBooks b;
    // The default posting rules are put in before the statement is imported, since the import
    // makes a draft document from it.
    PostingRuleService::insertDefaults(*b.db);
    views::Table t = b.view(QStringLiteral("r"));
    QCOMPARE(t.title, QStringLiteral("Банково равнение · Основна сметка"));
    QCOMPARE(t.subtitle, QStringLiteral("сметка 503"));
    QVERIFY(t.rows.isEmpty());
    QVERIFY(t.emptyText.startsWith(QStringLiteral("Няма импортирано банково извлечение")));

    b.opening(QStringLiteral("503"), 2026, 0, 50000);
    // One receipt of 75,10 and no balances in the file, so the closing balance of the statement
    // has to be worked out: 500,00 in the books and 75,10 give the 575,10 expected in the first
    // row.
    const QByteArray csv = QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n20.03.2026;75.10;Делта;;аванс\n").toUtf8();
    const OpResult imported = b.bank().importStatement(csv, QStringLiteral("march.csv"), 0);
    QCOMPARE(imported.error, QString());
    t = b.view(QStringLiteral("r"));
    // The day comes from the last line of the statement, not from the dates of the context, which
    // end on 15 March.
    QCOMPARE(t.subtitle, QStringLiteral("сметка 503 към 20.03.2026"));
    QCOMPARE(t.rows.size(), 4);
    QCOMPARE(texts(t.rows[0]).mid(1, 1), QStringList{QStringLiteral("575,10")});
    QVERIFY(texts(t.rows[0]).at(2).endsWith(QStringLiteral(" · march.csv")));
    QCOMPARE(texts(t.rows[1]), (QStringList{QStringLiteral("Счетоводно салдо по сметка 503 към 20.03.2026"),
                                            QStringLiteral("500,00"), QString()}));
    QCOMPARE(texts(t.rows[2]).mid(1), (QStringList{QStringLiteral("75,10"), QStringLiteral("черновата чака осчетоводяване")}));
    QCOMPARE(styles(t.rows[2]).at(2), QStringLiteral("warn"));
    QCOMPARE(t.rows[3].kind, QStringLiteral("total"));
    // 575,10 by the statement less 500,00 in the ledger less 75,10 waiting in the draft leaves
    // 0,00. The row still warns, because a gap explained by a draft is not closed until the draft
    // is posted.
    QCOMPARE(texts(t.rows[3]), (QStringList{QStringLiteral("Неизяснена разлика"), QStringLiteral("0,00"),
                                            QStringLiteral("Осчетоводете черновата")}));
    QCOMPARE(styles(t.rows[3]).at(2), QStringLiteral("warn"));

    // The import returns the id of the draft it made. Once posted, the 75,10 moves from the
    // waiting row into the ledger balance, and the difference is zero with nothing left to do.
    b.post(imported.id);
    t = b.view(QStringLiteral("r"));
    QCOMPARE(texts(t.rows[2]).mid(1), (QStringList{QStringLiteral("0,00"), QStringLiteral("няма")}));
    QCOMPARE(styles(t.rows[2]).at(2), QStringLiteral("ok"));
    QCOMPARE(texts(t.rows[3]).at(2), QStringLiteral("Равнено ✓"));
    QCOMPARE(styles(t.rows[3]).at(2), QStringLiteral("ok"));
}

// 503 ended 2026 with 1 000,00, not carried; a January statement without balances takes 250,00 and closes with
// 1 250,00, while the lines of 2027 alone hold 250,00: the view tells the missing openings, not 1 000,00 unexplained.
void TestBankViews::reconciliationBeforeTheCarry()
{
    BankViewBooks b;
    PostingRuleService::insertDefaults(*b.db);
    b.account(QStringLiteral("123"), QStringLiteral("active_passive"), QStringLiteral("1"));
    b.document(QDate(2026, 12, 15), {LedgerBooks::line(QStringLiteral("503"), QStringLiteral("702"), 100000)});
    const QByteArray csv =
        QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n05.01.2027;250.00;Делта;;аванс\n").toUtf8();
    const OpResult imported = b.bank().importStatement(csv, QStringLiteral("january.csv"), 0);
    QCOMPARE(imported.error, QString());
    // Posting the draft rules it out as the reason for the gap, so only the openings that were not
    // carried remain.
    b.post(imported.id);
    const views::Table t = b.view(QStringLiteral("r"));
    QCOMPARE(t.rows.size(), 4);
    // The statement's side counts the money of 2026 in: 1 000,00 + 250,00. The ledger's side in
    // the next row has only the 250,00 posted in 2027.
    QCOMPARE(texts(t.rows[0]).at(1), nb("1 250,00"));
    QCOMPARE(texts(t.rows[1]).at(1), QStringLiteral("250,00"));
    QCOMPARE(t.rows[3].kind, QStringLiteral("total"));
    // The plain subtraction would give 1 000,00, a difference that does not exist. The amount is
    // therefore left empty, and the text names the year to close and the place from which the
    // balances are carried.
    QCOMPARE(texts(t.rows[3]),
             (QStringList{QStringLiteral("Неизяснена разлика"), QString(),
                          QStringLiteral("Липсват началните салда за 2027 г. и наличността по „Основна сметка“ към "
                                         "05.01.2027 не е известна: 2026 г. не е приключена и салдата ѝ не са "
                                         "прехвърлени. Прехвърлете ги от Отчети › Начални салда при период от "
                                         "2026 г.")}));
    QCOMPARE(styles(t.rows[3]).at(2), QStringLiteral("warn"));
    QCOMPARE(t.chips.size(), 1);
    QCOMPARE(t.chips.first().text, QStringLiteral("Липсват началните салда за 2027 г."));
    QVERIFY(t.chips.first().warn);
}

void TestBankViews::accountsView()
{
    BankViewBooks b;
    const qint64 noIban = b.addAccount(QStringLiteral("bank"), QStringLiteral("Без IBAN"), QStringLiteral("504"), false);
    // The account has a BIC but no IBAN. Its details must read just "без IBAN", without the BIC,
    // which is shown only after an IBAN.
    b.db->exec(QStringLiteral("UPDATE cash_accounts SET bic = 'UNCRBGSF' WHERE id = ?"), {noIban});
    const qint64 till = b.addAccount(QStringLiteral("cash"), QStringLiteral("Каса"), QStringLiteral("501"));
    // A limit of zero is a limit that was set, so the row must show "лимит 0,00" and not treat it
    // as none.
    b.db->exec(QStringLiteral("UPDATE cash_accounts SET cash_limit_cents = 0 WHERE id = ?"), {till});
    const qint64 pos = b.addAccount(QStringLiteral("pos"), QStringLiteral("ПОС"), QStringLiteral("502"));
    // The main account has no opening here, so handing 25,00 to the register leaves it at "25,00
    // Кт".
    b.document(QDate(2026, 3, 3), {LedgerBooks::line(QStringLiteral("501"), QStringLiteral("503"), 2500)});

    const views::Table t = b.view(QStringLiteral("a"));
    QCOMPARE(buttons(t), (QStringList{QStringLiteral("Контрол на касата=form:cashctl"),
                                      QStringLiteral("Нова каса=form:cashacc:new:cash"),
                                      QStringLiteral("Карти и ПОС=form:cashacc:new:pos"),
                                      QStringLiteral("Нова банкова сметка=form:cashacc:new:bank!")}));
    QCOMPARE(t.rows.size(), 4);
    QCOMPARE(texts(t.rows[0]), (QStringList{QStringLiteral("Банкова сметка"), QStringLiteral("Основна сметка · по подразбиране"),
                                            QStringLiteral("503"), QStringLiteral("BG80 BNBG 9661 1020 3456 78 · BNBGBGSD"),
                                            QStringLiteral("EUR"), QStringLiteral("25,00 Кт")}));
    QCOMPARE(styles(t.rows[0]).mid(0, 2), (QStringList{QString(), QStringLiteral("bold")}));
    // The action of a row depends on the kind of account: a bank account opens its card, a
    // register its cash book and a terminal the form for its settlements, each with the account's
    // id at the end of the key.
    QCOMPARE(t.rows[0].actionKey, QStringLiteral("go:bank.b:%1").arg(b.bankId));
    QCOMPARE(t.rows[0].rowKey, QStringLiteral("cashacc:%1").arg(b.bankId));
    QCOMPARE(texts(t.rows[1]).mid(1, 3), (QStringList{QStringLiteral("Без IBAN (неактивна)"), QStringLiteral("504"),
                                                      QStringLiteral("без IBAN")}));
    // An inactive account is told apart twice: by "(неактивна)" after its name and by the muted
    // style in place of the bold one.
    QCOMPARE(styles(t.rows[1]).mid(0, 2), (QStringList{QStringLiteral("muted"), QStringLiteral("muted")}));
    QCOMPARE(texts(t.rows[2]).at(3), QStringLiteral("лимит 0,00"));
    QCOMPARE(t.rows[2].action, QStringLiteral("Движения"));
    QCOMPARE(t.rows[2].actionKey, QStringLiteral("go:bank.c:%1").arg(till));
    QCOMPARE(texts(t.rows[3]).at(3), QStringLiteral("Основна сметка · такса по сметка 629"));
    QCOMPARE(t.rows[3].action, QStringLiteral("Отчети"));
    QCOMPARE(t.rows[3].actionKey, QStringLiteral("form:possettle:%1").arg(pos));
    // Every kind of account has to fill the same six columns, or its cells would stand under the
    // wrong titles.
    for (const views::Row &r : t.rows)
        QCOMPARE(r.cells.size(), 6);
}

void TestBankViews::budgetView()
{
    BankViewBooks b;
    views::Table t = b.view(QStringLiteral("bp"));
    QCOMPARE(buttons(t), (QStringList{QStringLiteral("SEPA файл=ui:sepa"), QStringLiteral("Ново плащане=form:budgetpay:new!")}));
    // Six fixed rows and, as long as no payment is ordered, one row that says so. Three payments
    // take the place of that last row below, which makes nine.
    QCOMPARE(t.rows.size(), 7);
    QCOMPARE(t.rows[0].kind, QStringLiteral("section"));
    QCOMPARE(texts(t.rows[0]).mid(0, 2), (QStringList{QString(), QStringLiteral("Сметки на НАП")}));
    QCOMPARE(texts(t.rows[2]).at(2), QStringLiteral("BG97 BNBG 9661 8000 1120 01"));
    QCOMPARE(t.rows[2].rowKey, QStringLiteral("budgetacc:doo"));
    QCOMPARE(texts(t.rows[6]).at(1), QStringLiteral("Няма наредени плащания към бюджета."));

    const qint64 first = b.cash().orderBudgetPayment(QStringLiteral("tax"), Money{150000}, QStringLiteral("ДДС 02.2026")).id;
    const qint64 second = b.cash().orderBudgetPayment(QStringLiteral("doo"), Money{2000}, QStringLiteral("ДОО 02.2026")).id;
    const qint64 third = b.cash().orderBudgetPayment(QStringLiteral("health"), Money{3000}, QStringLiteral("ЗО 02.2026")).id;
    // Marks the second payment as already written to a file, so the table has both states: two
    // that wait and one that went out.
    b.db->exec(QStringLiteral("UPDATE budget_payments SET exported_at = '2026-03-04T09:00:00' WHERE id = ?"), {second});
    // One creation time for all three fixes the date in the first cell and keeps the time from
    // deciding the order. The waiting payments then come with the later id first, third before
    // first, and the exported one follows them.
    b.db->exec(QStringLiteral("UPDATE budget_payments SET created_at = '2026-03-02T09:00:00'"));
    t = b.view(QStringLiteral("bp"));
    QCOMPARE(t.rows.size(), 9);
    QCOMPARE(texts(t.rows[6]), (QStringList{QStringLiteral("02.03.2026"), QStringLiteral("Вноски за здравно осигуряване"),
                                            QStringLiteral("ЗО 02.2026"), QStringLiteral("30,00"), QStringLiteral("чака файл")}));
    QCOMPARE(t.rows[6].actionKey, QStringLiteral("budgetpay:delete:%1").arg(third));
    // Cancelling cannot be undone from the row, so the question names the amount, here the 3000
    // cents of the third payment.
    QCOMPARE(t.rows[6].confirm.text,
             QStringLiteral("Плащането от 30,00 EUR към бюджета няма да влезе във файла за банката."));
    QCOMPARE(t.rows[7].actionKey, QStringLiteral("budgetpay:delete:%1").arg(first));
    QCOMPARE(t.rows[7].confirm.ok, QStringLiteral("Откажи плащането"));
    QCOMPARE(texts(t.rows[8]).mid(4), (QStringList{QStringLiteral("във файл от 04.03.2026"), QString()}));
    // A payment that is already in a file for the bank can no longer be cancelled from here, so
    // its row offers no action.
    QVERIFY(t.rows[8].action.isEmpty());
}

void TestBankViews::verbs()
{
    BankViewBooks b;
    const qint64 bill = b.bill(b.beta, 120000);
    // 200,00 of the 1 200,00 is paid first, so the order must be for the 1 000,00 still owed and
    // not for the whole bill.
    b.payBill(bill, 20000);
    bool ok = false;
    QCOMPARE(b.run(QStringLiteral("order:doc:%1").arg(bill), &ok), nb("Платежно нареждане към Бета АД за 1 000,00 EUR"));
    QVERIFY(ok);
    // The same verb a second time must not order the money twice. It returns the reason as its
    // text and sets ok to false.
    QCOMPARE(b.run(QStringLiteral("order:doc:%1").arg(bill), &ok), QStringLiteral("Плащането вече е наредено."));
    QVERIFY(!ok);
    QCOMPARE(b.run(QStringLiteral("order:approve:1"), &ok), QStringLiteral("Задължението не е намерено."));
    QVERIFY(!ok);

    // A payment just ordered and not yet in any file, which is the state in which it can be
    // cancelled.
    const qint64 id = b.cash().orderBudgetPayment(QStringLiteral("tax"), Money{100}, QStringLiteral("ДДС")).id;
    QCOMPARE(b.run(QStringLiteral("budgetpay:delete:%1").arg(id), &ok), QStringLiteral("Плащането е отказано."));
    QVERIFY(ok);
    QCOMPARE(b.run(QStringLiteral("budgetpay:delete:%1").arg(id), &ok), QStringLiteral("Плащането вече е във файл за банката."));
    QVERIFY(!ok);
}

QTEST_GUILESS_MAIN(TestBankViews)
#include "tst_bankviews.moc"
