/*
 * Checks the dialogs and file commands of money accounts by name: a form is opened by a text key,
 * its fields are read, it is submitted, and the outcome is compared with what the services and the
 * database then hold. Each test builds its own company, so no test depends on rows left by
 * another. The form tests work in one call, while a statement import runs on a thread of its own:
 * importStatement only starts it, and the result arrives later as a signal that the test waits
 * for. The later tests change the user's role, close months or open a second company around an
 * import, and check that nothing is booked where it should not be.
 */
#include "formfixture.h"

#include "core/access.h"
#include "core/periods.h"
#include "services/cashaccounts.h"
#include "ui/documentactions.h"
#include "ui/sepaactions.h"

#include <QFile>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// A fresh company with shortcuts for reading forms and for adding accounts and files. The helpers
// are const although some write: they change the company's database or folder, not this object.
struct BankForms : FormCompany {
    // Carries an empty user name, since the tests only read through it. Saving an account or
    // ordering a payment is done with a service built with app.userName() instead.
    CashAccountService cash() const { return CashAccountService{db(), {}}; }
    QString value(const QString &form, const QString &field) const
    {
        // The qualified call is needed: the parameter field hides the inherited method of the same
        // name.
        return FormCompany::field(form, field).value(QStringLiteral("value")).toString();
    }
    QString title(const QString &form) const { return forms.form(form).value(QStringLiteral("title")).toString(); }
    // A new postable chart account beside 501, which no money account uses yet.
    QString freeAccount() const
    {
        // Copies the parent and the kind from 501, so the new account sits at the same place in
        // the chart. If 501 were missing, the SELECT would give no row and nothing would be
        // inserted.
        db().exec(QStringLiteral("INSERT INTO accounts (code, parent_code, name, kind) "
                                 "SELECT '5019', parent_code, 'Каса 2', kind FROM accounts WHERE code = '501'"));
        // Read back from the table rather than returned as a constant, so a failed insert shows as
        // an empty code, which accountSubmit checks for before going on.
        return db().scalar(QStringLiteral("SELECT code FROM accounts WHERE code = '5019'")).toString();
    }
    // Another bank account, of no IBAN, on a new chart account beside 503.
    qint64 bankAccount(const QString &code, const QString &currency) const
    {
        // The chart account has to exist first, because the money account saved below refers to it
        // by code. The code is also part of both names, so two accounts made in one test can be
        // told apart.
        db().exec(QStringLiteral("INSERT INTO accounts (code, parent_code, name, kind) "
                                 "SELECT ?, parent_code, ?, kind FROM accounts WHERE code = '503'"),
                  {code, QStringLiteral("Сметка ") + code});
        CashAccount a;
        a.kind = QStringLiteral("bank");
        a.name = QStringLiteral("Сметка ") + code;
        a.accountCode = code;
        a.currency = currency;
        // Saved through the service under the signed-in user, so the account passes the same
        // checks as one entered by hand.
        const OpResult r = CashAccountService{db(), app.userName()}.save(a);
        // The reason for a failure is only printed here; callers must test the returned id, which
        // they expect to be above 0.
        if (!r.ok())
            qWarning("%s", qPrintable(r.error));
        return r.id;
    }
    // A statement file in the company's folder.
    QUrl statement(const QString &name, const QByteArray &bytes) const
    {
        // The file is closed when f goes out of scope, so its bytes are written out before the
        // caller gets the address. A short write ends the run at once, as a cut file would make
        // the import fail for a misleading reason.
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("Cannot write %s", qPrintable(name));
        return QUrl::fromLocalFile(f.fileName());
    }
};

} // namespace

// Qt Test runs the private slots in the order declared. A slot whose name ends in _data fills the
// table for the slot of the same name without the ending, which then runs once per row with a new
// company.
class TestFormsBank : public QObject {
    Q_OBJECT

private slots:
    void accountForms_data();
    void accountForms();
    void accountSubmit();
    void cashControls();
    void cashControlsLimit_data();
    void cashControlsLimit();
    void cardSettlement();
    void budgetForms();
    void statementAndSepaCommands();
    void statementRefusedBeforeAccountAsked_data();
    void statementRefusedBeforeAccountAsked();
    void statementAccountOfAnotherCompany();
};

void TestFormsBank::accountForms_data()
{
    QTest::addColumn<QString>("arg");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("keys");
    // The common head ends with a comma and the common tail begins with one, so the fields of each
    // kind go between them as they are. For a till, head + "limit" + tail splits into six keys:
    // name, account, currency, limit, default, active.
    const QString head = QStringLiteral("name,account,currency,");
    const QString tail = QStringLiteral(",default,active");
    QTest::newRow("new bank") << "new:bank" << "Нова банкова сметка"
                              << (head + QStringLiteral("iban,bic,bank") + tail).split(QLatin1Char(','));
    QTest::newRow("new till") << "new:cash" << "Нова каса" << (head + QStringLiteral("limit") + tail).split(QLatin1Char(','));
    QTest::newRow("new card account") << "new:pos" << "Нова сметка за плащания с карти"
                                      << (head + QStringLiteral("settle,fee") + tail).split(QLatin1Char(','));
    // An id that belongs to no account still opens a form for a new one, with the same title and
    // fields as new:pos.
    QTest::newRow("gone id") << "999" << "Нова сметка за плащания с карти"
                             << (head + QStringLiteral("settle,fee") + tail).split(QLatin1Char(','));
}

void TestFormsBank::accountForms()
{
    QFETCH(QString, arg);
    QFETCH(QString, title);
    QFETCH(QStringList, keys);
    BankForms c;
    const QString form = QStringLiteral("cashacc:") + arg;
    QCOMPARE(c.title(form), title);
    // The lists are compared in order, so this fixes the sequence of the fields as well as their
    // presence.
    QCOMPARE(c.fieldKeys(form), keys);
    QCOMPARE(c.value(form, QStringLiteral("currency")), QStringLiteral("EUR"));
    QCOMPARE(c.field(form, QStringLiteral("active")).value(QStringLiteral("value")).toBool(), true);
    // The kind of account is recognised by its own field, so the defaults below are checked just
    // for the rows that have it: fee and settle for card accounts, limit for tills.
    if (keys.contains(QStringLiteral("fee"))) {
        QCOMPARE(c.value(form, QStringLiteral("settle")), QStringLiteral("0"));
        QCOMPARE(c.value(form, QStringLiteral("fee")), QStringLiteral("629"));
    }
    if (keys.contains(QStringLiteral("limit"))) {
        // No limit is an empty text, not "0"; the placeholder tells the user what the empty field
        // means.
        QCOMPARE(c.value(form, QStringLiteral("limit")), QString());
        QCOMPARE(c.field(form, QStringLiteral("limit")).value(QStringLiteral("placeholder")).toString(),
                 QStringLiteral("празно = без лимит"));
    }
}

void TestFormsBank::accountSubmit()
{
    BankForms c;
    const QString code = c.freeAccount();
    QVERIFY(!code.isEmpty());
    const QString newTill = QStringLiteral("cashacc:new:cash");
    // The first attempt differs from the next in its limit, which is no number, so the message can
    // only concern that field. The same name and account are then sent again and must be accepted.
    c.refused(newTill,
              c.filled(newTill, {{QStringLiteral("name"), QStringLiteral("Каса 2")}, {QStringLiteral("account"), code},
                                 {QStringLiteral("limit"), QStringLiteral("abc")}}),
              QStringLiteral("Невалиден лимит."));
    // The currency is sent empty on purpose: the account is still saved in EUR, as checked below.
    c.accepted(newTill,
               c.filled(newTill, {{QStringLiteral("name"), QStringLiteral("Каса 2")}, {QStringLiteral("account"), code},
                                  {QStringLiteral("currency"), QString()}, {QStringLiteral("limit"), QStringLiteral("250,50")}}),
               QStringLiteral("„Каса 2“ е записана."));
    // The lookup may find nothing, so it is dereferenced only after the accepted submit above has
    // put an account on this code.
    const CashAccount till = *c.cash().byLedger(code);
    QCOMPARE(till.currency, QStringLiteral("EUR"));
    // Money counts in cents: "250,50" is read with a decimal comma and becomes 25050, and the form
    // turns it back into the same text.
    QCOMPARE(till.cashLimit, std::optional<Money>(Money{25050}));
    QCOMPARE(c.value(QStringLiteral("cashacc:%1").arg(till.id), QStringLiteral("limit")), QStringLiteral("250,50"));

    // An empty limit removes it; a bank account never keeps one.
    const QString edit = QStringLiteral("cashacc:%1").arg(till.id);
    c.accepted(edit, c.filled(edit, {{QStringLiteral("limit"), QString()}}), QStringLiteral("„Каса 2“ е записана."));
    QVERIFY(!c.cash().account(till.id)->cashLimit);
    const qint64 bankId = c.cash().defaultOf(QStringLiteral("bank"))->id;
    const QString bank = QStringLiteral("cashacc:%1").arg(bankId);
    // Small letters and spaces are accepted in an IBAN. It is stored in capitals without spaces
    // and shown again in groups of four.
    QVariantMap values = c.filled(bank, {{QStringLiteral("iban"), QStringLiteral("bg80 bnbg 9661 1020 3456 78")}});
    // The bank form has no limit field, so the value is put into the map by hand to see that the
    // account ignores it.
    values.insert(QStringLiteral("limit"), QStringLiteral("100"));
    // submit is used without checking a message; the proof is in the stored account read back
    // below.
    c.submit(bank, values);
    QCOMPARE(c.cash().account(bankId)->iban, QStringLiteral("BG80BNBG96611020345678"));
    QVERIFY(!c.cash().account(bankId)->cashLimit);
    QCOMPARE(c.value(bank, QStringLiteral("iban")), QStringLiteral("BG80 BNBG 9661 1020 3456 78"));
}

void TestFormsBank::cashControls()
{
    BankForms c;
    const QString subtitle = c.forms.form(QStringLiteral("cashctl")).value(QStringLiteral("subtitle")).toString();
    // Only the beginning is compared, as the amount after it depends on the working date;
    // cashControlsLimit compares the whole text. QVERIFY2 prints the subtitle found if the check
    // fails.
    QVERIFY2(subtitle.startsWith(QStringLiteral("ограничението за плащане в брой е законов параметър (сега ")), qPrintable(subtitle));
    // The two switches are sent with opposite values, so mixing them up would fail one of the
    // checks below.
    c.accepted(QStringLiteral("cashctl"), {{QStringLiteral("negative"), false}, {QStringLiteral("limit"), true}},
               QStringLiteral("Контролът на касата е записан."));
    QVERIFY(!c.cash().blocksNegative());
    QVERIFY(c.cash().blocksLimit());
}

// The limit in force on the working date, the last day of the current period: 5 112,92 EUR from 01.01.2026 and
// 3 000,00 EUR from 01.07.2026; none before 2026.
void TestFormsBank::cashControlsLimit_data()
{
    // The first column is the first day of the month that is made current, the second the part of
    // the subtitle that varies.
    QTest::addColumn<QDate>("period");
    QTest::addColumn<QString>("limit");
    QTest::newRow("before any limit") << QDate(2025, 11, 1) << "сега няма";
    QTest::newRow("the first limit") << QDate(2026, 3, 1) << "сега 5\u00a0112,92 EUR";
    QTest::newRow("the lower limit") << QDate(2026, 8, 1) << "сега 3\u00a0000,00 EUR";
}

void TestFormsBank::cashControlsLimit()
{
    QFETCH(QDate, period);
    QFETCH(QString, limit);
    // The month must be over by the computer's clock. For the row of August 2026, today has to be
    // later than 01.09.2026, otherwise the row fails here and not in a confusing text comparison
    // below.
    QVERIFY(QDate::currentDate() > period.addMonths(1));
    BankForms c;
    // Only the lower limit is added; the first one is expected to be there without an insert. As
    // this row is present in all three runs, the March run also shows that a limit not yet in
    // force is passed over.
    c.db().exec(QStringLiteral("INSERT INTO legal_params (key, valid_from, value) VALUES "
                               "('cash.payment_limit', '2026-07-01', '3000.00')"));
    // Written straight into the table, past the application, which is why refresh() has to follow
    // before the form is opened.
    c.db().exec(QStringLiteral("INSERT INTO periods (year, month) VALUES (?, ?)"), {period.year(), period.month()});
    c.app.refresh();
    QCOMPARE(c.forms.form(QStringLiteral("cashctl")).value(QStringLiteral("subtitle")).toString(),
             QStringLiteral("ограничението за плащане в брой е законов параметър (%1; „Файл › Настройки › Законови "
                            "параметри“)")
                 .arg(limit));
}

void TestFormsBank::cardSettlement()
{
    BankForms c;
    // No card account has been added, so there is nothing to settle: the dialog has a title, no
    // fields, and a button that only closes it.
    const QVariantMap none = c.forms.form(QStringLiteral("possettle"));
    QCOMPARE(none.value(QStringLiteral("title")).toString(), QStringLiteral("Отчитане на плащанията с карти"));
    QVERIFY(none.value(QStringLiteral("fields")).toList().isEmpty());
    QCOMPARE(none.value(QStringLiteral("ok")).toString(), QStringLiteral("Затвори"));

    // The amount is valid here, so the refusal is about the missing account alone.
    c.refused(QStringLiteral("possettle"), {{"pos", ""}, {"gross", "100"}},
              QStringLiteral("Изберете сметка за плащания с карти."));
    // With an account given and no amount, the amount is what gets refused.
    c.refused(QStringLiteral("possettle"), {{QStringLiteral("pos"), QStringLiteral("1")}, {QStringLiteral("gross"), QString()}},
              QStringLiteral("Невалидна сума."));
}

void TestFormsBank::budgetForms()
{
    BankForms c;
    QCOMPARE(c.value(QStringLiteral("budgetpay:new"), QStringLiteral("account")), QStringLiteral("tax"));
    QCOMPARE(c.value(QStringLiteral("budgetpay:new"), QStringLiteral("basis")), QString());
    // The key carries the values to fill in, parted by colons: account doo, amount 1 234,56, and
    // the rest as the basis. The basis has a colon of its own in "02:2026" and must come through
    // whole, so the split has to stop after the amount.
    const QString vat = QStringLiteral("budgetpay:new:doo:1 234,56:ДОО за 02:2026");
    QCOMPARE(c.value(vat, QStringLiteral("account")), QStringLiteral("doo"));
    QCOMPARE(c.value(vat, QStringLiteral("amount")), QStringLiteral("1 234,56"));
    QCOMPARE(c.value(vat, QStringLiteral("basis")), QStringLiteral("ДОО за 02:2026"));
    // An account left empty in the key stays empty; the default tax applies only when the key
    // gives no account at all.
    QCOMPARE(c.value(QStringLiteral("budgetpay:new::5"), QStringLiteral("account")), QString());

    // The plain form has no amount, so submitting it as opened is refused.
    c.refused(QStringLiteral("budgetpay"), c.filled(QStringLiteral("budgetpay:new")), QStringLiteral("Невалидна сума."));
    // The values come from the form with arguments, but are submitted under the bare key
    // budgetpay. The result also names, in go, the place to show next.
    const QVariantMap r = c.accepted(QStringLiteral("budgetpay"), c.filled(vat),
                                     QStringLiteral("Плащането към бюджета е наредено. Ще влезе в следващия SEPA файл."));
    QCOMPARE(r.value(QStringLiteral("go")).toString(), QStringLiteral("bank.bp"));
    const BudgetPayment p = c.cash().budgetPayments(true).at(0);
    // The space for thousands and the decimal comma are both understood: "1 234,56" is 123456
    // cents.
    QCOMPARE(p.amount, Money{123456});
    QCOMPARE(p.basis, QStringLiteral("ДОО за 02:2026"));

    QCOMPARE(c.title(QStringLiteral("budgetacc:health")), QStringLiteral("Вноски за здравно осигуряване"));
    QCOMPARE(c.value(QStringLiteral("budgetacc:health"), QStringLiteral("iban")), QStringLiteral("BG16 BNBG 9661 8000 1121 01"));
    // An unknown kind gives a form with no title instead of an error.
    QCOMPARE(c.title(QStringLiteral("budgetacc:nope")), QString());
    // Differs from the IBAN shown above only in the check digits, 17 for 16, so it is the checksum
    // that refuses it, not the length or the letters.
    c.refused(QStringLiteral("budgetacc:health"), {{QStringLiteral("iban"), QStringLiteral("BG17BNBG96618000112101")}},
              QStringLiteral("Невалиден IBAN."));
    c.accepted(QStringLiteral("budgetacc:health"), {{QStringLiteral("iban"), QStringLiteral("BG18 RZBB 9155 0123 4567 89")}},
               QStringLiteral("Сметката е записана."));
    // Position 2 in the list is the health account just edited; the spaces typed in the IBAN are
    // gone.
    QCOMPARE(c.cash().budgetAccounts().at(2).iban, QStringLiteral("BG18RZBB91550123456789"));
}

// The bank tab's two file commands: the imported draft's movements are counted in the toast; the SEPA file
// is worth writing with only budget payments waiting.
void TestFormsBank::statementAndSepaCommands()
{
    BankForms c;
    // Declared after c and so destroyed before it: the company outlives the objects that work on
    // it.
    DocumentActions actions;
    SepaActions sepaActions;
    c.db().exec(QStringLiteral("UPDATE cash_accounts SET iban = 'BG80BNBG96611020345678' WHERE kind = 'bank'"));
    const QString csv = c.dir.filePath(QStringLiteral("march.csv"));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Two movements, one in and one out, the second without a counterparty. The count of 2 in the
    // texts below comes from these lines.
    f.write(QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n20.03.2026;75.10;Делта;;аванс\n20.03.2026;-3.00;;;такса\n")
                .toUtf8());
    // Closing writes out what is still buffered; the import opens the file by its path and would
    // otherwise find it incomplete.
    f.close();
    // The file is read on a thread of its own, with a line in the status bar meanwhile.
    QSignalSpy imported(&actions, &DocumentActions::statementImported);
    // Made before the import starts, so it counts the reading line too. The list shown, connected
    // later, misses that one and holds two entries against three signals here.
    QSignalSpy progress(&actions, &DocumentActions::importProgressChanged);
    QVERIFY(actions.importStatement(QUrl::fromLocalFile(csv)));
    QCOMPARE(actions.importProgress(), QStringLiteral("Четене на извлечението march.csv…"));
    // The event loop has not run since the first call, so that import is still counted as under
    // way and a second is turned down at once, with false and a toast.
    QVERIFY(!actions.importStatement(QUrl::fromLocalFile(csv)));
    QCOMPARE(c.toasts.last().at(0).toString(), QStringLiteral("Банково извлечение още се внася. Изчакайте го."));
    QStringList shown;
    connect(&actions, &DocumentActions::importProgressChanged, [&] { shown << actions.importProgress(); });
    // wait() runs the event loop, which the worker needs to hand over its result. Nothing is saved
    // in the company before this point.
    QVERIFY(imported.wait(30000));
    // The signal carries the id of the new document; 0 means that nothing was imported.
    QVERIFY(imported.last().at(0).toLongLong() > 0);
    QCOMPARE(shown, (QStringList{QStringLiteral("Записване на 2 движения от извлечението march.csv…"), QString()}));
    QCOMPARE(actions.importProgress(), QString());
    QCOMPARE(progress.size(), 3); // read, saved, done

    QCOMPARE(c.toasts.last().at(0).toString(), QStringLiteral("Импортирано извлечение — 2 движения, записани като чернова"));
    // The same file again: the call returns true because reading starts, and the refusal comes
    // later as id 0.
    QVERIFY(actions.importStatement(QUrl::fromLocalFile(csv)));
    QVERIFY(imported.wait(30000));
    QCOMPARE(imported.last().at(0).toLongLong(), 0);

    QCOMPARE(sepaActions.pendingPaymentOrders(), 0);
    // 10,00 EUR, ordered through the service under the user's name. This one order is what the
    // export below finds waiting.
    QVERIFY(CashAccountService(c.db(), c.app.userName()).orderBudgetPayment(QStringLiteral("tax"), Money{1000},
                                                                           QStringLiteral("ДДС")).ok());
    QCOMPARE(sepaActions.pendingPaymentOrders(), 1);
    QVERIFY(sepaActions.suggestedSepaUrl().fileName().startsWith(QStringLiteral("SEPA-")));
    const QString sepa = c.dir.filePath(QStringLiteral("sepa.xml"));
    QVERIFY(sepaActions.exportSepa(QUrl::fromLocalFile(sepa)));
    QCOMPARE(c.toasts.last().at(0).toString(),
             QStringLiteral("Създаден SEPA файл с 1 плащане: %1").arg(QDir::toNativeSeparators(sepa)));
    QVERIFY(QFile::exists(sepa));
    // Exporting takes the order off the waiting list, so the next export has nothing to write and
    // returns false.
    QCOMPARE(sepaActions.pendingPaymentOrders(), 0);
    QVERIFY(!sepaActions.exportSepa(QUrl::fromLocalFile(sepa)));
    QCOMPARE(c.toasts.last().at(0).toString(),
             QStringLiteral("Няма наредени плащания за изпращане. Използвайте „Нареди“ в Задължения."));
}

// A statement that names none of several accounts in its currency is refused before the user is asked which it is
// of, when no account would change the refusal: the user's missing right, a currency the books take no statement in.
void TestFormsBank::statementRefusedBeforeAccountAsked_data()
{
    QTest::addColumn<QString>("currency");  // of the two further bank accounts
    QTest::addColumn<bool>("auditor");      // the acting user holds the auditor's role
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("error");     // empty: the refusal of the right, or of the closed month
    QTest::addColumn<bool>("closed");       // January to March 2026 are closed
    const QByteArray csv = QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n20.03.2026;-120.00;Алфа ЕООД;;ф-ра 7\n")
                               .toUtf8();
    // The empty error cannot be filled in here: its text depends on the company's database, which
    // exists only once the test itself runs.
    QTest::newRow("no right to enter bank documents") << "EUR" << true << csv << QString() << false;
    QTest::newRow("a statement of a closed month") << "EUR" << false << csv << QString() << true;
    // 1 000,00 − 120,00 = 880,00 in dollars, of an account number that is no IBAN.
    QTest::newRow("a statement in dollars")
        << "USD" << false
        << QByteArray(":20:B\n:25:1234567890\n:60F:C260319USD1000,00\n:61:2603200320D120,00NTRFNONREF\n:86:ф-ра 7\n"
                      ":62F:C260320USD880,00\n")
        << QStringLiteral("Извлечението е във валута USD; поддържат се извлечения в EUR.") << false;
}

void TestFormsBank::statementRefusedBeforeAccountAsked()
{
    QFETCH(QString, currency);
    QFETCH(bool, auditor);
    QFETCH(QByteArray, file);
    QFETCH(QString, error);
    QFETCH(bool, closed);
    BankForms c;
    DocumentActions actions;
    // Two further accounts in the statement's currency, so the statement alone does not settle
    // which it belongs to. Without them the import would have no reason to ask, and the check that
    // it does not would prove nothing.
    QVERIFY(c.bankAccount(QStringLiteral("5031"), currency) > 0);
    QVERIFY(c.bankAccount(QStringLiteral("5032"), currency) > 0);
    // Done after the accounts are saved, since the same user saves them; the changed role then
    // affects the import alone.
    if (auditor)
        c.db().exec(QStringLiteral("UPDATE users SET role = 'auditor' WHERE full_name = ?"), {c.app.userName()});
    // The months are closed in order from January. The condition on closed makes the loop do
    // nothing for the other rows.
    for (int month = 1; closed && month <= 3; ++month)
        QVERIFY(PeriodService(c.db(), c.app.userName()).close(2026, month).ok());
    // Taken from the same services that guard the books, so the toast must repeat their words. The
    // date 20.03.2026 is that of the movement in the file.
    if (error.isEmpty())
        error = closed ? PeriodService(c.db(), c.app.userName()).writeRefusal(QDate(2026, 3, 20))
                       : access::refusal(c.db(), c.app.userName(), rights::BankEnter);
    // Taken after all the preparation, so a later difference can only come from the import.
    const QString before = snapshotBesideRefusals(c.db());
    QSignalSpy imported(&actions, &DocumentActions::statementImported);
    QSignalSpy asked(&actions, &DocumentActions::statementAccountAsked);
    // True means only that reading began. The refusal follows as id 0 in the signal, with no
    // question asked and the reason in the toast.
    QVERIFY(actions.importStatement(c.statement(QStringLiteral("извлечение.txt"), file)));
    QVERIFY(imported.wait(30000));
    QCOMPARE(imported.last().at(0).toLongLong(), 0);
    QCOMPARE(asked.size(), 0);
    QCOMPARE(c.toasts.last().at(0).toString(), error);
    QCOMPARE(c.toasts.last().at(1).toBool(), true);
    // The role changed by hand is journalled by the next write, here the refusal's.
    if (auditor)
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT count(*) FROM documents")).toInt(), 0);
    else
        QCOMPARE(snapshotBesideRefusals(c.db()), before);
}

// The accounts asked of are the company's the import began in: another company opened meanwhile is not asked of
// them, and a choice made for one company is not booked in another opened since.
void TestFormsBank::statementAccountOfAnotherCompany()
{
    BankForms c;
    DocumentActions actions;
    // Together with the bank account the company starts with, this gives two in EUR, so the
    // statement cannot be placed without a question.
    const qint64 second = c.bankAccount(QStringLiteral("5031"), QStringLiteral("EUR"));
    QVERIFY(second > 0);
    const QUrl csv = c.statement(QStringLiteral("ток.csv"),
                                 QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n23.03.2026;-64.20;Ток АД;;ток\n")
                                     .toUtf8());
    QString other;
    CompanyInfo info;
    info.name = QStringLiteral("Друга ООД");
    info.eik = QStringLiteral("131234568");
    info.representative = QStringLiteral("Иван Петров");
    // The registry writes the path of the new company into other. It is made in the same folder
    // but not opened yet.
    QVERIFY(CompanyRegistry(c.dir.path()).create(info, QDate::currentDate().year(), info.representative, &other).ok());
    QSignalSpy imported(&actions, &DocumentActions::statementImported);
    QSignalSpy asked(&actions, &DocumentActions::statementAccountAsked);

    // The company changes before the file is read to its end (its end is told on the interface thread).
    QVERIFY(actions.importStatement(csv));
    // Follows directly on the import with no event loop between them, so the end of reading is
    // handled when the other company is already open.
    QVERIFY(c.app.openCompany(other, false));
    QVERIFY(imported.wait(30000));
    QCOMPARE(imported.last().at(0).toLongLong(), 0);
    QCOMPARE(asked.size(), 0);
    QCOMPARE(c.toasts.last().at(0).toString(),
             QStringLiteral("Извлечението ток.csv не е импортирано: междувременно е отворена друга фирма."));

    // Asked in the first company, the choice comes back after the other is opened.
    QVERIFY(c.app.openCompany(c.path, false));
    QVERIFY(actions.importStatement(csv));
    QVERIFY(asked.wait(30000));
    // The question carries the path of the company it concerns; the caller has to give it back
    // with the choice, as is done below.
    QCOMPARE(asked.last().at(2).toString(), c.path);
    QCOMPARE(asked.last().at(1).toList().size(), 2);
    QVERIFY(c.app.openCompany(other, false));
    const QString before = snapshot(c.db());
    // Refused within the call itself: the path handed in is not that of the open company. There is
    // no signal to wait for, and the snapshot shows that the open books are unchanged.
    QVERIFY(!actions.importStatement(csv, second, c.path));
    QCOMPARE(c.toasts.last().at(0).toString(),
             QStringLiteral("Сметката е избрана за друга фирма; импортирайте извлечението отново."));
    QCOMPARE(snapshot(c.db()), before);

    // In the company it was asked for, the choice is booked.
    QVERIFY(c.app.openCompany(c.path, false));
    // The same file is still new to this company, since neither earlier attempt booked it;
    // otherwise it would be refused as a repeat.
    QVERIFY(actions.importStatement(csv, second, c.path));
    QVERIFY(imported.wait(30000));
    const qint64 id = imported.last().at(0).toLongLong();
    QVERIFY(id > 0);
    // 5031 is the account that was chosen, not the company's first one on 503, so the choice was
    // really used.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT account_code FROM bank_statements WHERE document_id = ?"), {id})
                 .toString(),
             QStringLiteral("5031"));
}

// Supplies main(). The .moc include after it is needed because the class with Q_OBJECT is declared
// in a source file and not in a header.
QTEST_MAIN(TestFormsBank)
#include "tst_forms_bank.moc"
