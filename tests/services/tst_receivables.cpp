/*
 * Tests what is owed to the company: payment terms and due dates, the credit limit that a sales
 * document is checked against, and the advances of employees on account 422. Each test builds its
 * own books on the ledger fixture and asks a service made for the acting user, so it sees just its
 * own postings and the rows a new company starts with. Changes are followed through the audit
 * records, while the credit and 422 tests compare balances worked out from documents, payments and
 * openings.
 */
#include "ledgerfixture.h"

#include "services/receivables.h"

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

const QString Actor = QStringLiteral("Иван Петров");
const QDate March(2026, 3, 10);

struct Receivables : LedgerBooks {
    // The service is made anew for each call, so one test can act as several users on the same
    // books. An empty name stands for nobody signed in.
    ReceivablesService service(const QString &user = Actor) const { return ReceivablesService{d(), user}; }

    // Id 0 asks saveTerm for a new row, another id for a change to that row.
    PaymentTerm term(const QString &name, qint32 days, qint64 id = 0, bool active = true) const
    {
        return PaymentTerm{id, name, days, active};
    }

    // A sales invoice draft of the given total, as the document service hands it to the check.
    Document saleDraft(qint64 partnerId, qint64 cents, const QString &type = QStringLiteral("ФА"),
                       DocKind kind = DocKind::Sell) const
    {
        Document doc;
        doc.typeCode = type;
        doc.kind = kind;
        doc.partnerId = partnerId;
        doc.date = March;
        // The whole total sits in the base with no VAT, so cents is exactly what the credit check
        // adds to the debt. The document is built in memory and not stored, so it does not raise
        // the debt by itself.
        doc.vatBase = Money{cents};
        doc.vatAmount = Money{0};
        doc.lines = {line(QStringLiteral("411"), QStringLiteral("702"), cents)};
        return doc;
    }
};

} // namespace

class TestReceivables : public QObject {
    Q_OBJECT

private slots:
    void termsListAndSave();
    void termRefusals_data();
    void termRefusals();
    void partnerTermsAndDueDate();
    void creditSwitch();
    void creditPosition();
    void creditProblem_data();
    void creditProblem();
    void accountableOpenings_data();
    void accountableOpenings();
    void rights();
};

void TestReceivables::termsListAndSave()
{
    Receivables b;
    const auto names = [&](bool activeOnly) {
        QStringList list;
        for (const PaymentTerm &t : b.service().terms(activeOnly))
            list << QStringLiteral("%1:%2").arg(t.name).arg(t.days);
        return list.join(QLatin1Char(','));
    };
    QCOMPARE(names(true), QStringLiteral("При получаване:0,14 дни:14,30 дни:30,60 дни:60"));

    const int audits = b.audits();
    // Spaces at the ends are cut and each run of spaces or tabs inside becomes one space, so the
    // term is recorded as „Аванс и 10 дни“.
    const OpResult added = b.service().saveTerm(b.term(QStringLiteral("  Аванс   и\t10 дни "), 10));
    QCOMPARE(added.error, QString());
    QVERIFY(added.id > 0);
    QCOMPARE(b.audits(), audits + 1);
    const LedgerBooks::Record record = b.lastRecord();
    QCOMPARE(record.action, QStringLiteral("Условие на плащане „Аванс и 10 дни“: 10 дни"));
    QCOMPARE(record.entity, QStringLiteral("payment_term"));
    QCOMPARE(record.entityId, added.id);

    // Saved again under its own name, now inactive; equal days sort by name.
    QCOMPARE(b.service().saveTerm(b.term(QStringLiteral("Аванс и 10 дни"), 14, added.id, false)).id, added.id);
    QCOMPARE(names(true), QStringLiteral("При получаване:0,14 дни:14,30 дни:30,60 дни:60"));
    QCOMPARE(names(false), QStringLiteral("При получаване:0,14 дни:14,Аванс и 10 дни:14,30 дни:30,60 дни:60"));

    // The bounds of the days, and an id that matches no row.
    QVERIFY(b.service().saveTerm(b.term(QStringLiteral("Нула"), 0)).ok());
    QVERIFY(b.service().saveTerm(b.term(QStringLiteral("Десет години"), 3650)).ok());
    QCOMPARE(b.service().saveTerm(b.term(QStringLiteral("Никой"), 5, 999)).id, 999);
    // The 4 terms of a new company, the 1 added and the 2 at the bounds make 7: the save with id
    // 999 inserts nothing.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM payment_terms")), 7);
}

void TestReceivables::termRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint32>("days");
    QTest::addColumn<QString>("error");
    QTest::newRow("no name") << " \t " << 10 << "Въведете наименование на условието.";
    QTest::newRow("negative days") << "Минус" << -1 << "Срокът е в дни, от 0 до 3650.";
    QTest::newRow("too many days") << "Много" << 3651 << "Срокът е в дни, от 0 до 3650.";
    // Names are compared after their spaces are cleaned, so this one meets the „30 дни“ of a new
    // company. The different number of days does not make it another term.
    QTest::newRow("taken name") << " 30   дни " << 45 << "Вече има условие „30 дни“.";
}

void TestReceivables::termRefusals()
{
    QFETCH(QString, name);
    QFETCH(qint32, days);
    QFETCH(QString, error);
    Receivables b;
    const int audits = b.audits();
    const OpResult r = b.service().saveTerm(b.term(name, days));
    QCOMPARE(r.error, error);
    // A refusal returns id 0, leaves the 4 starting terms and adds no audit record.
    QCOMPARE(r.id, 0);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM payment_terms")), 4);
    QCOMPARE(b.audits(), audits);
}

void TestReceivables::partnerTermsAndDueDate()
{
    Receivables b;
    const qint64 alfa = b.partner(QStringLiteral("Алфа"));
    const qint64 fourteen = b.db->scalar(QStringLiteral("SELECT id FROM payment_terms WHERE days = 14")).toLongLong();

    // 0 means no term, for a partner without one and for an id that matches no partner alike.
    QCOMPARE(b.service().partnerTerm(alfa), 0);
    QCOMPARE(b.service().partnerTerm(999), 0);
    // Without a term of its own a partner gets 30 days: 10.03.2026 gives 09.04.2026. Partner 0
    // gets the same.
    QCOMPARE(b.service().dueDate(alfa, March), March.addDays(30));
    QCOMPARE(b.service().dueDate(0, March), March.addDays(30));
    QVERIFY(!b.service().dueDate(alfa, QDate()).isValid());

    // Limits are in cents: 150000 is 1 500,00 EUR, written in the record with a no-break space
    // between the thousands.
    QCOMPARE(b.service().setPartnerTerms(alfa, fourteen, Money{150000}).error, QString());
    QCOMPARE(b.lastRecord().action, QStringLiteral("Условия на плащане и кредитен лимит на контрагент: 1\u00A0500,00 EUR"));
    QCOMPARE(b.lastRecord().entity, QStringLiteral("partner"));
    QCOMPARE(b.lastRecord().entityId, alfa);
    QCOMPARE(b.service().partnerTerm(alfa), fourteen);
    QCOMPARE(b.service().dueDate(alfa, March), March.addDays(14));
    // An inactive term still sets the due date.
    QVERIFY(b.service().saveTerm(b.term(QStringLiteral("14 дни"), 14, fourteen, false)).ok());
    QCOMPARE(b.service().dueDate(alfa, March), March.addDays(14));

    // A zero limit is a limit; term 0 and no limit clear both columns.
    QVERIFY(b.service().setPartnerTerms(alfa, fourteen, Money{0}).ok());
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT credit_limit_cents FROM partners WHERE id = ?"), {alfa}).toLongLong(), 0);
    QVERIFY(b.service().setPartnerTerms(alfa, 0, std::nullopt).ok());
    QCOMPARE(b.lastRecord().action, QStringLiteral("Условия на плащане и кредитен лимит на контрагент: без лимит"));
    QVERIFY(b.db->scalar(QStringLiteral("SELECT payment_term_id FROM partners WHERE id = ?"), {alfa}).isNull());
    QVERIFY(b.db->scalar(QStringLiteral("SELECT credit_limit_cents FROM partners WHERE id = ?"), {alfa}).isNull());

    // Refusals change nothing.
    const int audits = b.audits();
    QCOMPARE(b.service().setPartnerTerms(alfa, 999, std::nullopt).error, QStringLiteral("Няма такова условие на плащане."));
    QCOMPARE(b.service().setPartnerTerms(alfa, fourteen, Money{-1}).error,
             QStringLiteral("Кредитният лимит не може да е отрицателен."));
    QCOMPARE(b.audits(), audits);
    // The negative limit came with a valid term, and neither was saved: the partner still has no
    // term, as after the clearing above.
    QCOMPARE(b.service().partnerTerm(alfa), 0);
}

void TestReceivables::creditSwitch()
{
    Receivables b;
    QVERIFY(b.service().blocksCredit());
    // Blocking is the default for a value that is not a plain off. An empty or odd value still
    // blocks, even 00; the off value used in creditProblem_data is a single 0.
    for (const QString &value : {QStringLiteral(""), QStringLiteral("no"), QStringLiteral("00"), QStringLiteral("1")}) {
        b.db->exec(QStringLiteral("UPDATE settings SET value = ? WHERE key = 'credit.block'"), {value});
        QVERIFY2(b.service().blocksCredit(), qPrintable(value));
    }
    QVERIFY(b.service().setBlocksCredit(false).ok());
    QVERIFY(!b.service().blocksCredit());
    QCOMPARE(b.lastRecord().action, QStringLiteral("Фактура над кредитния лимит се допуска"));
    QCOMPARE(b.lastRecord().entity, QStringLiteral("settings"));
    QCOMPARE(b.lastRecord().entityId, 0);
    QVERIFY(b.service().setBlocksCredit(true).ok());
    QCOMPARE(b.lastRecord().action, QStringLiteral("Фактура над кредитния лимит не се осчетоводява"));
    // A missing row has to read as blocking too, so that a lost setting does not lift the limits.
    b.db->exec(QStringLiteral("DELETE FROM settings WHERE key = 'credit.block'"));
    QVERIFY(b.service().blocksCredit());
}

void TestReceivables::creditPosition()
{
    Receivables b;
    const qint64 alfa = b.partner(QStringLiteral("Алфа"));
    const qint64 beta = b.partner(QStringLiteral("Бета"));
    QCOMPARE(b.service().credit(alfa).limited, false);
    QCOMPARE(b.service().credit(alfa).owed, Money{});

    // 500,00 and 100,00 VAT make 600,00, and the first payment brings the debt down to 400,00.
    const qint64 first = b.sale(alfa, March, 50000, 10000);
    b.pay(LedgerBooks::docKey(first), 20000);
    b.pay(LedgerBooks::docKey(first), 5000, false); // a draft payment does not lower what is owed
    const qint64 reversed = b.sale(alfa, March, 10000, 0);
    b.storno(reversed);
    b.sale(beta, March, 99900, 0);
    // An opening item on 411 is debt, 15,00 here. The one on 401 is owed to the partner and must
    // not be set off against it.
    b.openItem(alfa, QStringLiteral("411"), QStringLiteral("7"), QStringLiteral("2025-12-01"), {}, 1500);
    b.openItem(alfa, QStringLiteral("401"), QStringLiteral("8"), QStringLiteral("2025-12-01"), {}, 9900); // a payable
    // The invoice stays a draft until inCurrency has set its 180,00 USD, and is posted after that.
    // The payment covers all of the 100,00 in euro but just 90,00 of the dollars: the limit is in
    // euro, so this invoice adds nothing to the debt.
    const qint64 usd = b.invoice(QStringLiteral("ФА"), DocKind::Sell, alfa, March, 10000, 0, {}, 0, false);
    b.inCurrency(usd, QStringLiteral("USD"), 18000, 0);
    b.post(usd);
    b.pay(LedgerBooks::docKey(usd), 10000, true, 9000); // euro paid in full, currency still open
    QVERIFY(b.service().setPartnerTerms(alfa, 0, Money{100000}).ok());

    const PartnerCredit c = b.service().credit(alfa);
    QVERIFY(c.limited);
    QCOMPARE(c.limit, Money{100000});
    // 600,00 - 200,00 + 15,00 = 415,00. The sale to Бета, the draft payment, the reversed sale or
    // the payable would change this sum if counted.
    QCOMPARE(c.owed, Money{60000 - 20000 + 1500});
}

void TestReceivables::creditProblem_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("withPartner");
    // -1 stands for no limit and is written as NULL, while 0 is a real limit.
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("error");

    // The test posts a sale of 800,00 first, so 200,01 more makes 1 000,01, one cent over the
    // limit.
    const QString over = QStringLiteral(
        "Кредитният лимит на клиента е 1\u00A0000,00 EUR. Той дължи 800,00 EUR и с този документ за 200,01 EUR става "
        "1\u00A0000,01 EUR. Вдигнете лимита във формата на клиента или изключете контрола от „Продажби › Вземания“.");
    const int sell = int(DocKind::Sell);
    // 800,00 + 200,00 is exactly 1 000,00: the limit may be reached but not passed.
    QTest::newRow("up to the limit") << "ФА" << sell << true << qint64(100000) << qint64(20000) << "1" << "";
    QTest::newRow("over the limit") << "ФА" << sell << true << qint64(100000) << qint64(20001) << "1" << over;
    QTest::newRow("empty switch blocks") << "ФА" << sell << true << qint64(100000) << qint64(20001) << "" << over;
    QTest::newRow("switched off") << "ФА" << sell << true << qint64(100000) << qint64(20001) << "0" << "";
    QTest::newRow("no limit") << "ФА" << sell << true << qint64(-1) << qint64(9999999) << "1" << "";
    // A zero limit refuses even one cent, and ДИ is checked just as ФА is.
    QTest::newRow("zero limit") << "ДИ" << sell << true << qint64(0) << qint64(1) << "1"
                                << QStringLiteral("Кредитният лимит на клиента е 0,00 EUR. Той дължи 800,00 EUR и с този "
                                                  "документ за 0,01 EUR става 800,01 EUR. Вдигнете лимита във формата на "
                                                  "клиента или изключете контрола от „Продажби › Вземания“.");
    // From here on the limit is 0 and the debt 800,00, so a checked document with an amount would
    // be refused. КИ, СТ and ФП pass although their amounts are positive, the next row passes for
    // want of a partner, and the last because a zero total adds no debt.
    QTest::newRow("credit note") << "КИ" << sell << true << qint64(0) << qint64(20001) << "1" << "";
    QTest::newRow("storno") << "СТ" << sell << true << qint64(0) << qint64(20001) << "1" << "";
    QTest::newRow("purchase") << "ФП" << int(DocKind::Buy) << true << qint64(0) << qint64(20001) << "1" << "";
    QTest::newRow("no partner") << "ФА" << sell << false << qint64(0) << qint64(20001) << "1" << "";
    QTest::newRow("zero total") << "ФА" << sell << true << qint64(0) << qint64(0) << "1" << "";
}

// An empty text from creditProblem lets the document through. The posted sale is the debt named in
// the messages; the limit and the switch are written straight to the tables, so that values such
// as an empty switch can be tried.
void TestReceivables::creditProblem()
{
    QFETCH(QString, type);
    QFETCH(int, kind);
    QFETCH(bool, withPartner);
    QFETCH(qint64, limit);
    QFETCH(qint64, cents);
    QFETCH(QString, block);
    QFETCH(QString, error);
    Receivables b;
    const qint64 alfa = b.partner(QStringLiteral("Алфа"));
    b.sale(alfa, March, 80000, 0);
    b.db->exec(QStringLiteral("UPDATE partners SET credit_limit_cents = ? WHERE id = ?"),
               {limit < 0 ? QVariant() : QVariant(limit), alfa});
    b.db->exec(QStringLiteral("UPDATE settings SET value = ? WHERE key = 'credit.block'"), {block});
    const Document doc = b.saleDraft(withPartner ? alfa : 0, cents, type, DocKind(kind));
    // The check needs no user.
    QCOMPARE(b.service(QString()).creditProblem(doc), error);
}

// The row without an employee has nothing before the colon and comes first in the list.
void TestReceivables::accountableOpenings_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QDate>("asOf");
    QTest::addColumn<QStringList>("rows"); // "employee: received / accounted for"

    // Opening 422 Дт 500,00 of 2026; Иван returns his advance on 10.01.2026 (Дт 501 Кт 422 500,00): 422 at 0,00.
    // The opening names no employee: it stands on the row without one, and Иван's row reads the return alone.
    QTest::newRow("opening returned") << "returned" << QDate(2026, 12, 31)
                                      << QStringList{QStringLiteral(": 500,00 / 0,00"),
                                                     QStringLiteral("Иван: 0,00 / 500,00")};
    // A credit opening of 200,00: accounted for, owed to the persons.
    QTest::newRow("credit opening") << "credit" << QDate(2026, 12, 31) << QStringList{QStringLiteral(": 0,00 / 200,00")};
    // The opening of 2027 typed by hand counts from its year on.
    QTest::newRow("before its year") << "next year" << QDate(2026, 12, 31) << QStringList{};
    QTest::newRow("in its year") << "next year" << QDate(2027, 1, 31) << QStringList{QStringLiteral(": 500,00 / 0,00")};
    // The opening of 2027 carried from the advance of 2026 is that line: not counted twice.
    QTest::newRow("carried opening") << "carried" << QDate(2027, 3, 31) << QStringList{QStringLiteral("Иван: 500,00 / 0,00")};
    // The opening of 2026 typed by hand and, with no 422 line in 2026, carried by the close to 2027 as the same
    // 500,00: the ledger holds 500,00 on 31.03.2027, not both years' 1 000,00.
    QTest::newRow("opening carried without lines") << "carried opening" << QDate(2027, 3, 31)
                                                   << QStringList{QStringLiteral(": 500,00 / 0,00")};
}

void TestReceivables::accountableOpenings()
{
    QFETCH(QString, setup);
    QFETCH(QDate, asOf);
    QFETCH(QStringList, rows);
    Receivables b;
    const qint64 ivan = b.db->exec(QStringLiteral("INSERT INTO employees (name, hired_on, salary_cents) "
                                                  "VALUES ('Иван', '2025-01-01', 100000)"))
                            .lastInsertId()
                            .toLongLong();
    // In opening() a positive amount is a debit balance and a negative one a credit balance;
    // line() takes the debit account first. The return is thus a credit to 422 and falls to Иван,
    // because its line carries his id.
    if (setup == QLatin1String("returned")) {
        b.opening(QStringLiteral("422"), 2026, 0, 50000);
        EntryLine back = LedgerBooks::line(QStringLiteral("501"), QStringLiteral("422"), 50000);
        back.employeeId = ivan;
        b.document(QDate(2026, 1, 10), {back}, 0, true, QStringLiteral("ПКО"));
    } else if (setup == QLatin1String("credit")) {
        b.opening(QStringLiteral("422"), 2026, 0, -20000);
    } else if (setup == QLatin1String("next year")) {
        b.opening(QStringLiteral("422"), 2027, 0, 50000);
    } else if (setup == QLatin1String("carried opening")) {
        b.opening(QStringLiteral("422"), 2026, 0, 50000);
        b.opening(QStringLiteral("422"), 2027, 0, 50000);
    } else {
        // This branch is the carried setup. The advance of 02.03.2026 names Иван, and the opening
        // of 2027 is the same 500,00 brought forward. Adding both would give 1 000,00; reading the
        // line alone also keeps his name on the amount.
        EntryLine advance = LedgerBooks::line(QStringLiteral("422"), QStringLiteral("501"), 50000);
        advance.employeeId = ivan;
        b.document(QDate(2026, 3, 2), {advance}, 0, true, QStringLiteral("РКО"));
        b.opening(QStringLiteral("422"), 2027, 0, 50000);
    }
    QStringList got;
    for (const AccountableRow &row : b.service().accountable(asOf))
        got << QStringLiteral("%1: %2 / %3").arg(row.employeeName, row.debit.toString(), row.credit.toString());
    QCOMPARE(got, rows);
}

void TestReceivables::rights()
{
    Receivables b;
    // This user has neither the right to manage the terms nor the one to change settings, but may
    // set the terms and limit of a partner.
    const QString stefka = b.accountant();
    const qint64 alfa = b.partner(QStringLiteral("Алфа"));
    const int audits = b.audits();
    QCOMPARE(b.service(stefka).saveTerm(b.term(QStringLiteral("Ново"), 5)).error,
             b.refusal(stefka, QStringLiteral("nom.manage")));
    QCOMPARE(b.service(stefka).setBlocksCredit(false).error, b.refusal(stefka, QStringLiteral("admin.settings")));
    QVERIFY(b.service(stefka).setPartnerTerms(alfa, 0, Money{100}).ok());
    // audits() rises by one over the three calls: the partner's terms are recorded, and the two
    // refused changes are not in its count.
    QCOMPARE(b.audits(), audits + 1);
    QVERIFY(b.service().blocksCredit());
}

QTEST_GUILESS_MAIN(TestReceivables)
#include "tst_receivables.moc"
