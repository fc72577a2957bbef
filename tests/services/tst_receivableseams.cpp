// Receivables and payables where their operations meet: a set-off onto an impaired item, the storno of a payment
// after the whole credit note, a credit note after a write-off, a statement's movement above the remainder, and
// which item a statement's text names.

#include "ledgerfixture.h"

#include "services/bank.h"
#include "services/cashaccounts.h"
#include "services/documents.h"
#include "services/receivables.h"
#include "services/settingvalues.h"

#include <algorithm>

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

const QString Actor = QStringLiteral("Иван Петров");
const QDate Day(2026, 3, 31);

// Алфа buys, Бета sells; impairments go through 699/491 and back into 709, a payable written off into 749.
struct Seams : LedgerBooks {
    qint64 alfa = partner(QStringLiteral("Алфа ООД"));
    qint64 beta = partner(QStringLiteral("Бета АД"));
    QHash<QString, qint64> invoices; // by the letter the steps name them
    qint64 lastPayment = 0;
    qint64 lastWriteOff = 0;
    qint64 lastOrder = 0; // the latest memorial order of the receivables
    qint64 lastCredit = 0; // the latest whole credit note

    Seams()
    {
        account(QStringLiteral("491"), QStringLiteral("passive"), QStringLiteral("4"));
        account(QStringLiteral("699"), QStringLiteral("expense"), QStringLiteral("6"));
        account(QStringLiteral("709"), QStringLiteral("income"), QStringLiteral("7"));
        account(QStringLiteral("749"), QStringLiteral("income"), QStringLiteral("7"));
        CashAccount bank;
        bank.kind = QStringLiteral("bank");
        bank.name = QStringLiteral("Основна сметка");
        bank.accountCode = QStringLiteral("503");
        bank.iban = QStringLiteral("BG80BNBG96611020345678");
        bank.isDefault = true;
        if (const OpResult r = CashAccountService{d(), Actor}.save(bank); !r.ok())
            qFatal("%s", qPrintable(r.error));
    }

    ReceivablesService receivables() const { return ReceivablesService{d(), Actor}; }
    DocumentService documents() const { return DocumentService(d(), Actor, PostingAccounts{}); }
    QString key(const QString &letter) const { return docKey(invoices.value(letter)); }
    OpenItem item(const QString &letter) const { return settlements().item(key(letter)).value(); }
    bool receivable(const QString &letter) const { return item(letter).side == SettlementSide::Receivable; }

    // The posted balance of the account for the partner, debit positive.
    qint64 balance(const QString &code, qint64 partnerId) const
    {
        return db->scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN debit_code = ?1 THEN amount_cents ELSE 0 END) "
                                         "- SUM(CASE WHEN credit_code = ?1 THEN amount_cents ELSE 0 END), 0) "
                                         "FROM ledger_lines WHERE (debit_code = ?1 OR credit_code = ?1) "
                                         "AND partner_id = ?2"),
                          {code, partnerId})
            .toLongLong();
    }
    // What the receivables lose: impaired less taken back, and what write-offs expensed.
    qint64 loss() const { return balance(QStringLiteral("699"), alfa) + balance(QStringLiteral("709"), alfa); }

    Money held(const QString &itemKey) const
    {
        Money sum;
        for (const HeldImpairment &h : receivables().heldImpairments(itemKey))
            sum += h.amount;
        return sum;
    }

    // What the standing write-offs settled of the item.
    qint64 writtenOff(const QString &itemKey) const
    {
        const qint64 id = itemKey.mid(4).toLongLong();
        return db->scalar(QStringLiteral("SELECT COALESCE(SUM(s.amount_cents), 0) FROM settlements s JOIN documents d "
                                         "ON d.id = s.payment_doc_id WHERE s.write_off = 1 AND s.invoice_doc_id = ? "
                                         "AND d.status = 'posted' AND NOT EXISTS (SELECT 1 FROM documents r "
                                         "WHERE r.storno_of = d.id)"),
                          {id})
            .toLongLong();
    }

    // A bank payment of the item by its partner, posted through the document service as a statement's is; `back`:
    // the partner's credit paid back to it.
    OpResult pay(const QString &letter, qint64 cents, bool back = false)
    {
        const OpenItem paid = item(letter);
        DocumentInput in;
        in.typeCode = QStringLiteral("БИ");
        in.date = Day;
        in.partnerId = paid.partnerId;
        SettlementInput row;
        row.key = paid.key;
        row.amount = Money{cents};
        in.settlements = {row};
        const QString account = paid.side == SettlementSide::Receivable ? QStringLiteral("411") : QStringLiteral("401");
        // Money in: Dt bank Кт the partner's account.
        const bool incoming = (paid.side == SettlementSide::Receivable) != back;
        const QString bank = QStringLiteral("503");
        const OpResult r = documents().saveLines(
            in, {line(incoming ? bank : account, incoming ? account : bank, cents, paid.partnerId)}, true);
        if (r.ok())
            lastPayment = r.id;
        return r;
    }

    // A statement of one movement for the item, naming its number, imported and posted.
    OpResult statement(const QString &letter, qint64 cents)
    {
        const OpenItem paid = item(letter);
        const bool in = paid.side == SettlementSide::Receivable;
        const QString csv = QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n20.03.2026;%1;%2;;ф-ра %3\n")
                                .arg(Money{in ? cents : -cents}.toPlainString(), paid.partnerName, paid.number);
        const OpResult imported =
            BankService{d(), Actor}.importStatement(csv.toUtf8(), QStringLiteral("%1.csv").arg(letter), 0);
        if (!imported.ok())
            return imported;
        if (settlements().forDocument(imported.id).size() != 1)
            return OpResult{0, QStringLiteral("движението не е свързано с %1").arg(paid.reference())};
        const OpResult posted = documents().post(imported.id);
        if (posted.ok())
            lastPayment = imported.id;
        return posted;
    }

    // One step: "sale X base vat", "bill X cents", "pay X cents", "refund X cents", "stmt X cents", "impair X cents", "credit X"
    // (the whole credit note), "lower X base" (a note of lines at 20 %), "lowerp X base" (a supplier's note),
    // "raise X Y base" (a debit note of a line at 20 % to X, named Y), "raisep X Y base" (a supplier's debit note),
    // "writeoff X", "setoff X Y" (X's credit onto Y), "unpay" (the storno of the last payment), "unwriteoff",
    // "unorder" (the storno of the last memorial order of the receivables), "uncredit" (of the last whole credit
    // note), "foureyes" (who entered a document may not post it from now on).
    OpResult run(const QStringList &w)
    {
        const QString &op = w.first();
        const QString letter = w.value(1);
        const qint64 cents = w.value(2).toLongLong();
        if (op == QLatin1String("sale")) {
            invoices[letter] = invoice(QStringLiteral("ФА"), DocKind::Sell, alfa, QDate(2026, 1, 10), cents,
                                       w.value(3).toLongLong(), QDate(2026, 2, 9));
            return {};
        }
        if (op == QLatin1String("bill")) {
            invoices[letter] = invoice(QStringLiteral("ФП"), DocKind::Buy, beta, QDate(2026, 1, 12), cents, 0);
            return {};
        }
        if (op == QLatin1String("pay") || op == QLatin1String("refund"))
            return pay(letter, cents, op == QLatin1String("refund"));
        if (op == QLatin1String("stmt"))
            return statement(letter, cents);
        if (op == QLatin1String("impair")) {
            const OpResult r = receivables().impair(key(letter), Money{cents}, Day, QStringLiteral("699"),
                                                    QStringLiteral("491"), QStringLiteral("709"), true);
            lastOrder = r.ok() ? r.id : lastOrder;
            return r;
        }
        if (op == QLatin1String("credit")) {
            const OpResult r = documents().creditNote(invoices.value(letter), Day, QStringLiteral("Грешка във фактурата"));
            lastCredit = r.ok() ? r.id : lastCredit;
            return r;
        }
        if (op == QLatin1String("lower")) {
            DocLine l;
            l.description = QStringLiteral("Отбив");
            l.price = Decimal{cents * 10'000};
            l.dealCode = QStringLiteral("20");
            return documents().creditNoteLines(invoices.value(letter), Day, {l}, QStringLiteral("отбив"));
        }
        if (op == QLatin1String("lowerp")) {
            ReceivedNote note;
            note.number = QStringLiteral("К-%1").arg(letter);
            note.issued = note.received = Day;
            note.base = Money{cents};
            note.reason = QStringLiteral("отбив");
            return documents().receivedNote(invoices.value(letter), note);
        }
        if (op == QLatin1String("raise") || op == QLatin1String("raisep")) {
            const qint64 base = w.value(3).toLongLong();
            OpResult r;
            if (op == QLatin1String("raise")) {
                DocLine l;
                l.description = QStringLiteral("Доплащане");
                l.price = Decimal{base * 10'000};
                l.dealCode = QStringLiteral("20");
                r = documents().debitNoteLines(invoices.value(letter), Day, {l}, QStringLiteral("доплащане"));
            } else {
                ReceivedNote note;
                note.credit = false;
                note.number = QStringLiteral("Д-%1").arg(w.value(2));
                note.issued = note.received = Day;
                note.base = Money{base};
                note.reason = QStringLiteral("доплащане");
                r = documents().receivedNote(invoices.value(letter), note);
            }
            if (r.ok())
                invoices[w.value(2)] = r.id;
            return r;
        }
        if (op == QLatin1String("writeoff")) {
            const OpResult r = receivables().writeOff(
                key(letter), Day, receivable(letter) ? QStringLiteral("699") : QStringLiteral("749"), true, false);
            lastWriteOff = r.ok() ? r.id : lastWriteOff;
            return r;
        }
        if (op == QLatin1String("setoff")) {
            const qint64 orders = count(QStringLiteral("SELECT MAX(id) FROM documents WHERE type_code = 'МО'"));
            const OpResult r = receivables().setOff(key(letter), key(w.value(2)), Day);
            const qint64 made = count(QStringLiteral("SELECT MAX(id) FROM documents WHERE type_code = 'МО'"));
            lastOrder = made != orders ? made : lastOrder;
            return r;
        }
        if (op == QLatin1String("foureyes")) {
            setSetting(d(), QStringLiteral("four_eyes"), QStringLiteral("1"));
            return {};
        }
        if (op == QLatin1String("unpay"))
            return documents().storno(lastPayment, Day);
        if (op == QLatin1String("unwriteoff"))
            return documents().storno(lastWriteOff, Day);
        if (op == QLatin1String("unorder"))
            return documents().storno(lastOrder, Day);
        if (op == QLatin1String("uncredit"))
            return documents().storno(lastCredit, Day);
        return OpResult{0, QStringLiteral("непозната стъпка ") + op};
    }

    // What must hold after every step: each partner's 411 and 401 are its open items; what 491 holds of a
    // receivable is within what the item allows for; the loss is what is still impaired and what the write-offs
    // took, and an item written off is neither owed nor a credit.
    void verify(const QString &step) const
    {
        qint64 owed = 0;
        qint64 owing = 0;
        qint64 impaired = 0;
        qint64 taken = 0;
        for (const OpenItem &i : SettlementService::unsettled(settlements().load(std::nullopt, {})))
            (i.side == SettlementSide::Receivable ? owed : owing) += (i.amount - i.paid).cents;
        for (const OpenItem &i : settlements().load(std::nullopt, {})) {
            if (i.side != SettlementSide::Receivable)
                continue;
            const qint64 allowed = i.reversed ? 0 : std::max<qint64>((i.amount - i.paid).cents, 0);
            const qint64 holds = held(i.key).cents;
            QVERIFY2(holds <= allowed, qPrintable(QStringLiteral("%1: %2 holds %3 of %4").arg(step, i.reference()).arg(holds).arg(allowed)));
            impaired += holds;
            taken += writtenOff(i.key);
            if (writtenOff(i.key) != 0)
                QVERIFY2(!i.reversed && i.amount == i.paid, qPrintable(step + QStringLiteral(": ") + i.reference()));
        }
        QVERIFY2(balance(QStringLiteral("411"), alfa) == owed,
                 qPrintable(QStringLiteral("%1: 411 %2, items %3").arg(step).arg(balance(QStringLiteral("411"), alfa)).arg(owed)));
        QVERIFY2(-balance(QStringLiteral("401"), beta) == owing,
                 qPrintable(QStringLiteral("%1: 401 %2, items %3").arg(step).arg(-balance(QStringLiteral("401"), beta)).arg(owing)));
        QVERIFY2(-balance(QStringLiteral("491"), alfa) == impaired,
                 qPrintable(QStringLiteral("%1: 491 %2, held %3").arg(step).arg(-balance(QStringLiteral("491"), alfa)).arg(impaired)));
        QVERIFY2(loss() == impaired + taken,
                 qPrintable(QStringLiteral("%1: loss %2, held %3 and written off %4").arg(step).arg(loss()).arg(impaired).arg(taken)));
    }

    // Runs the steps, each followed by "!" when it is refused and changes nothing. Gives the first refusal's text,
    // or false and what went wrong.
    std::pair<bool, QString> walk(const QString &steps)
    {
        QString first;
        for (const QString &step : steps.split(QLatin1Char(';'))) {
            QStringList w = step.simplified().split(QLatin1Char(' '));
            const bool refused = w.last() == QLatin1String("!");
            if (refused)
                w.removeLast();
            const QString before = tuvel::test::snapshotBesideRefusals(d());
            const OpResult r = run(w);
            if (refused && r.ok())
                return {false, step + QStringLiteral(": not refused")};
            if (refused && tuvel::test::snapshotBesideRefusals(d()) != before)
                return {false, step + QStringLiteral(": refused, but wrote")};
            if (!refused && !r.ok())
                return {false, step + QStringLiteral(": ") + r.error};
            if (refused && first.isEmpty())
                first = r.error;
            verify(step);
            if (QTest::currentTestFailed())
                return {false, step};
        }
        return {true, first};
    }
};

} // namespace

class TestReceivableSeams : public QObject {
    Q_OBJECT

private slots:
    void seams_data();
    void seams();
    void everyOrder_data();
    void everyOrder();
    void statementTexts_data();
    void statementTexts();
    void statementFiles_data();
    void statementFiles();
};

void TestReceivableSeams::seams_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<qint64>("loss");     // 699 and 709 of Алфа at the end, worked out by hand
    QTest::addColumn<QString>("refusal"); // of the first step refused

    // A 100,00 + 20 % paid 120,00 and credited whole: 120,00 of credit. B 240,00 impaired by 200,00; the set-off
    // pays 120,00 of B and takes back 200,00 × 120/240 = 100,00, as a bank payment would; the write-off takes the
    // other 100,00 off 491 and 20,00 to expense: 200,00 − 100,00 + 20,00 = 120,00, what was left of B.
    const QString setOff = QStringLiteral("sale A 10000 2000; pay A 12000; credit A; sale B 24000 0; impair B 20000; "
                                          "setoff A B");
    QTest::newRow("a set-off onto an impaired receivable") << setOff + "; writeoff B" << qint64(12000) << "";
    // The payment's storno takes the set-off away and its 100,00 back onto 491: B owes 240,00 impaired by 200,00,
    // and the write-off expenses 40,00: 200,00 − 100,00 + 100,00 + 40,00 = 240,00.
    QTest::newRow("a set-off, then its payment's storno")
        << setOff + "; unpay; writeoff B" << qint64(24000) << "";
    // A 1 000,00 impaired by 400,00; 400,00 in for B's 100,00 leave 300,00 of credit. Under four-eyes the set-off
    // and the write-off post their own orders: the set-off takes back 400,00 × 300/1 000 = 120,00 (loss 280,00); the
    // write-off takes the other 280,00 off 491 and 420,00 to expense: the loss is the 700,00 left of A.
    const QString fourEyes =
        QStringLiteral("sale A 100000 0; sale B 10000 0; stmt B 40000; impair A 40000; foureyes; setoff B A");
    QTest::newRow("a set-off under four-eyes") << fourEyes << qint64(28000) << "";
    QTest::newRow("a set-off and a write-off under four-eyes") << fourEyes + "; writeoff A" << qint64(70000) << "";
    // Alone, the write-off takes 400,00 off 491 and 600,00 to expense: 1 000,00.
    QTest::newRow("a write-off under four-eyes")
        << "sale A 100000 0; impair A 40000; foureyes; writeoff A" << qint64(100000) << "";
    QTest::newRow("the set-off's order reversed alone")
        << setOff + "; unorder !" << qint64(10000)
        << QStringLiteral("Обезценката по ФА 2 е възстановена при прихващане на плащането БИ 1 и се връща само със "
                          "сторното на плащането.");
    // 120,00 impaired by 50,00 and paid: the 50,00 go back into 709. Credited whole, the storno of the payment
    // leaves nothing owed, so nothing comes back onto 491: 50,00 − 50,00 = 0.
    QTest::newRow("payment, whole credit note, storno of the payment")
        << "sale A 10000 2000; impair A 5000; pay A 12000; credit A; unpay" << qint64(0) << "";
    // 1 200,00 impaired by 600,00 and credited whole: the note takes the 600,00 back into 709 with the receivable.
    // Its storno brings both back, 600,00 on 491 again; paid, they go back into 709; written off, they go off 491
    // and the other 600,00 to expense: 1 200,00.
    QTest::newRow("an impaired receivable credited whole, the note's storno, a payment")
        << "sale A 100000 20000; impair A 60000; credit A; uncredit; pay A 120000" << qint64(0) << "";
    QTest::newRow("an impaired receivable credited whole, the note's storno, a write-off")
        << "sale A 100000 20000; impair A 60000; credit A; uncredit; writeoff A" << qint64(120000) << "";
    QTest::newRow("payment and its storno, the impairment back")
        << "sale A 10000 2000; impair A 5000; pay A 12000; unpay" << qint64(5000) << "";
    // 1 200,00 paid 300,00, impaired 600,00 and written off 900,00: a credit note of 250,00 + 50,00 waits for the
    // write-off's storno; then 600,00 are left, all impaired, and written off again off 491: the loss is 600,00.
    QTest::newRow("a credit note after a write-off")
        << "sale A 100000 20000; pay A 30000; impair A 60000; writeoff A; lower A 25000 !; credit A !; unwriteoff; "
           "lower A 25000; writeoff A"
        << qint64(60000)
        << QStringLiteral("Вземането по ФА 1 е отписано с МО 2 от 31.03.2026: известие след отписването би направило "
                          "отписаното надплащане на клиента. Сторнирайте първо отписването, издайте известието и "
                          "отпишете каквото остане.");
    QTest::newRow("a supplier's note after a payable's write-off")
        << "bill P 12000; writeoff P; lowerp P 1000 !; unwriteoff; lowerp P 1000; writeoff P" << qint64(0)
        << QStringLiteral("Задължението по ФП 1 е отписано с МО 1 от 31.03.2026: известие след отписването би "
                          "направило отписаното надплащане към доставчика. Сторнирайте първо отписването, въведете "
                          "известието и отпишете каквото остане.");
    // A 83,33 + 16,67 = 100,00 and its debit note B of 41,67 + 8,33 = 50,00, written off whole (50,00 to 699). A
    // credit note of 100,00 + 20,00 = 120,00 is within what A and B were issued for (150,00), but past the 100,00
    // A's own item takes: the 20,00 it would move onto B find nothing left there and would stay Алфа's credit on A.
    // After the write-off's storno the note takes A's 100,00 and 20,00 of B; the 30,00 left of B are written off.
    const QString writtenOffDebit = QStringLiteral("sale A 8333 1667; raise A B 4167; writeoff B; ");
    const QString writtenOffRefusal =
        QStringLiteral("Вземането по %1 е отписано с МО 1 от 31.03.2026: известие след отписването би направило "
                       "отписаното надплащане на клиента. Сторнирайте първо отписването, издайте известието и "
                       "отпишете каквото остане.");
    QTest::newRow("a credit note past its invoice onto a written-off debit note")
        << writtenOffDebit + "lower A 10000 !; unwriteoff; lower A 10000; writeoff B" << qint64(3000)
        << writtenOffRefusal.arg(QStringLiteral("ДИ 1"));
    // 66,67 + 13,33 = 80,00 stay within A's own 100,00: B keeps its write-off, A owes 20,00; the loss is B's 50,00.
    QTest::newRow("a credit note within its invoice beside a written-off debit note")
        << writtenOffDebit + "lower A 6667; pay A 2000" << qint64(5000) << "";
    // P 120,00 and the supplier's debit note Q of 50,00 + 10,00 = 60,00 written off into 749. The supplier's credit
    // note of 125,00 + 25,00 = 150,00 passes P's 120,00 onto Q: refused until the write-off's storno; then Q keeps
    // 30,00, written off again. One of 100,00 + 20,00 = 120,00 takes P's 120,00 and nothing of Q.
    QTest::newRow("a supplier's credit note past its invoice onto a written-off debit note")
        << "bill P 12000; raisep P Q 5000; writeoff Q; lowerp P 12500 !; unwriteoff; lowerp P 12500; writeoff Q"
        << qint64(0)
        << QStringLiteral("Задължението по ПДИ Д-Q е отписано с МО 1 от 31.03.2026: известие след отписването би "
                          "направило отписаното надплащане към доставчика. Сторнирайте първо отписването, въведете "
                          "известието и отпишете каквото остане.");
    QTest::newRow("a supplier's credit note of all its invoice beside a written-off debit note")
        << "bill P 12000; raisep P Q 5000; writeoff Q; lowerp P 10000" << qint64(0) << "";
    // 150,00 in for 120,00: 30,00 stay Алфа's credit on the item, which a set-off moves onto B (50,00 left 20,00).
    QTest::newRow("a receipt above the remainder")
        << "sale A 10000 2000; sale B 5000 0; stmt A 15000; setoff A B; pay B 2000" << qint64(0) << "";
    QTest::newRow("a payment above the remainder") << "bill P 12000; stmt P 15000" << qint64(0) << "";
    // Paid past its remainder, the impaired receivable takes back all of its 50,00.
    QTest::newRow("an impaired receivable paid past its remainder")
        << "sale A 10000 2000; impair A 5000; stmt A 15000" << qint64(0) << "";
    // The excess paid back to Алфа leaves the item settled; no more than it is.
    QTest::newRow("the excess of a receipt paid back")
        << "sale A 10000 2000; stmt A 15000; refund A 3001 !; refund A 3000" << qint64(0)
        << QStringLiteral("Сумата 30,01 е по-голяма от надплатеното по ФА 1 (30,00).");
}

void TestReceivableSeams::seams()
{
    QFETCH(QString, steps);
    QFETCH(qint64, loss);
    QFETCH(QString, refusal);
    Seams b;
    const auto [walked, text] = b.walk(steps);
    QVERIFY2(walked, qPrintable(text));
    QCOMPARE(text, refusal);
    QCOMPARE(b.loss(), loss);
}

// 1 200,00 (1 000,00 + 20 %) paid 300,00, impaired 600,00, lowered by a credit note of 250,00 + 50,00 and written
// off, in every order. Nothing follows the write-off: a payment and an impairment find nothing left, the note is
// refused until the write-off is reversed. The loss is what was left: 1 200,00 less what was paid and credited
// before the write-off.
void TestReceivableSeams::everyOrder_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<qint64>("loss");
    QStringList ops{QStringLiteral("impair A 60000"), QStringLiteral("lower A 25000"), QStringLiteral("pay A 30000"),
                    QStringLiteral("writeoff A")};
    std::sort(ops.begin(), ops.end());
    do {
        QStringList steps{QStringLiteral("sale A 100000 20000")};
        bool writtenOff = false;
        qint64 loss = 120000;
        for (const QString &op : std::as_const(ops)) {
            steps << (writtenOff ? op + QStringLiteral(" !") : op);
            if (!writtenOff && (op.startsWith(QLatin1String("pay")) || op.startsWith(QLatin1String("lower"))))
                loss -= 30000;
            writtenOff = writtenOff || op.startsWith(QLatin1String("writeoff"));
        }
        const QString text = steps.mid(1).join(QStringLiteral("; "));
        QTest::newRow(qPrintable(text)) << steps.join(QStringLiteral("; ")) << loss;
    } while (std::next_permutation(ops.begin(), ops.end()));
}

void TestReceivableSeams::everyOrder()
{
    QFETCH(QString, steps);
    QFETCH(qint64, loss);
    Seams b;
    const auto [walked, text] = b.walk(steps);
    QVERIFY2(walked, qPrintable(text));
    QCOMPARE(b.loss(), loss);
}

void TestReceivableSeams::statementTexts_data()
{
    QTest::addColumn<QString>("name"); // the counterparty as the bank gives it
    QTest::addColumn<QString>("iban"); // its account, as the bank gives it
    QTest::addColumn<bool>("in");      // money in, for a receivable; else out, for a payable
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("settles"); // each item settled by the number and the amount, in the order of its rows
    QTest::addColumn<QString>("note");    // what the import tells of a movement left to the user
    QTest::addColumn<qint64>("cents");    // the movement

    const QString electra = QStringLiteral("Електра 13 ЕАД");
    const QString none;
    QTest::newRow("a partner's name with digits") << electra << none << false
                                                  << QStringLiteral("Плащане към Електра 13 ЕАД ф-ра 7731")
                                                  << QStringLiteral("7731 10,00") << none << qint64(1000);
    QTest::newRow("the same, the partner not known") << none << none << false
                                                     << QStringLiteral("Плащане към Електра 13 ЕАД ф-ра 7731")
                                                     << QStringLiteral("7731 10,00") << none << qint64(1000);
    QTest::newRow("a sign and a number with letters")
        << none << none << false << QStringLiteral("Мебели Родопи ООД ~1 ф-ра АДИ-5005")
        << QStringLiteral("АДИ-5005 10,00") << none << qint64(1000);
    QTest::newRow("after №, its zeros aside") << none << none << false << QStringLiteral("по №13")
                                              << QStringLiteral("0000000013 10,00") << none << qint64(1000);
    QTest::newRow("after фактура and №") << none << none << false << QStringLiteral("Фактура № 0000000013.")
                                         << QStringLiteral("0000000013 10,00") << none << qint64(1000);
    QTest::newRow("with its date after a slash") << none << none << false << QStringLiteral("ф-ра 7731/05.03.2026")
                                                 << QStringLiteral("7731 10,00") << none << qint64(1000);
    QTest::newRow("a bare number with its date after a slash")
        << none << none << false << QStringLiteral("плащане 7731/05.03.2026") << QStringLiteral("7731 10,00") << none
        << qint64(1000);
    QTest::newRow("a bare figure is a number") << none << none << false << QStringLiteral("плащане 13")
                                               << QStringLiteral("0000000013 10,00") << none << qint64(1000);
    QTest::newRow("a bare word written as the number") << none << none << false
                                                       << QStringLiteral("плащане 0000000013 и още")
                                                       << QStringLiteral("0000000013 10,00") << none << qint64(1000);
    QTest::newRow("a figure glued to a word") << none << none << false << QStringLiteral("INV7731")
                                              << QStringLiteral("7731 10,00") << none << qint64(1000);
    // The figures of a day are no number: 13 would be Тракия's 0000000013.
    QTest::newRow("a date is no number") << none << none << false << QStringLiteral("плащане от 13.03.2026") << none
                                         << none << qint64(1000);
    QTest::newRow("an ISO date is no number") << none << none << false << QStringLiteral("плащане от 2026-03-13")
                                              << none << none << qint64(1000);
    // 007 without a partner: its number whole, with any zeros before it; never inside another number.
    QTest::newRow("007: ф-ра 7") << none << none << false << QStringLiteral("ф-ра 7") << QStringLiteral("007 10,00")
                                 << none << qint64(1000);
    QTest::newRow("007: №07") << none << none << false << QStringLiteral("№07") << QStringLiteral("007 10,00") << none
                              << qint64(1000);
    QTest::newRow("007: INV0007") << none << none << false << QStringLiteral("INV0007") << QStringLiteral("007 10,00")
                                  << none << qint64(1000);
    QTest::newRow("007: Payment INV0007") << none << none << false << QStringLiteral("Payment INV0007")
                                          << QStringLiteral("007 10,00") << none << qint64(1000);
    QTest::newRow("007: 17") << none << none << false << QStringLiteral("17") << none << none << qint64(1000);
    QTest::newRow("007: 70") << none << none << false << QStringLiteral("70") << none << none << qint64(1000);
    QTest::newRow("007: 77") << none << none << false << QStringLiteral("77") << none << none << qint64(1000);
    QTest::newRow("two named, left to the user")
        << none << none << false << QStringLiteral("ф-ра 7731, ф-ра 13") << none
        << QStringLiteral("Движение 1 за 10,00 EUR назовава 7731 · Електра 13 ЕАД, 0000000013 · Тракия ООД: не е "
                          "свързано с фактура, разнесете го ръчно.") << qint64(1000);
    QTest::newRow("two bare, left to the user")
        << none << none << false << QStringLiteral("плащане 7731 и 13") << none
        << QStringLiteral("Движение 1 за 10,00 EUR назовава 7731 · Електра 13 ЕАД, 0000000013 · Тракия ООД: не е "
                          "свързано с фактура, разнесете го ръчно.") << qint64(1000);
    // Its items in the order named, each up to what it has left: 10,00 of the 50,00 left on 7731.
    QTest::newRow("two of the partner's after one mark")
        << electra << none << false << QStringLiteral("ф-ри 7731 и 100") << QStringLiteral("7731 10,00") << none
        << qint64(1000);
    QTest::newRow("a marked number before a bare one") << none << none << false
                                                       << QStringLiteral("ф-ра 7731, плащане и по 13")
                                                       << QStringLiteral("7731 10,00") << none << qint64(1000);
    // Two suppliers' invoices numbered 100: the payer decides, unknown it is unsure.
    QTest::newRow("one number of two partners, the payer known") << electra << none << false
                                                                 << QStringLiteral("ф-ра 100")
                                                                 << QStringLiteral("100 10,00") << none << qint64(1000);
    QTest::newRow("one number of two partners, the payer unknown")
        << none << none << false << QStringLiteral("ф-ра 100") << none
        << QStringLiteral("Движение 1 за 10,00 EUR назовава 100 · Електра 13 ЕАД, 100 · Тракия ООД: не е свързано с "
                          "фактура, разнесете го ръчно.") << qint64(1000);
    QTest::newRow("a customer's invoice") << QStringLiteral("Алфа 2000 ООД") << none << true
                                          << QStringLiteral("Алфа 2000 ООД плаща по фактура 42")
                                          << QStringLiteral("0000000042 10,00") << none << qint64(1000);
    // Био 2000 ООД has items 555 and 2000: the 2000 of its name is none of them, in any case.
    QTest::newRow("the payer's name holds a number of its own")
        << QStringLiteral("Био 2000 ООД") << none << true << QStringLiteral("Био 2000 ООД плащане 555")
        << QStringLiteral("555 10,00") << none << qint64(1000);
    QTest::newRow("the payer's name in capitals")
        << QStringLiteral("Био 2000 ООД") << none << true << QStringLiteral("БИО 2000 ООД ПЛАЩАНЕ 555")
        << QStringLiteral("555 10,00") << none << qint64(1000);
    // Found by its IBAN under the bank's spelling; its only open item is the protocol 0000000012.
    QTest::newRow("a protocol and a supplier's own invoice number")
        << QStringLiteral("BUEROTECHNIK SCHMIDT GMBH") << QStringLiteral("DE25700500000023418765") << false
        << QStringLiteral("Плащане по протокол 12 / фактура RE-2026-1187 SEPA кредитен превод")
        << QStringLiteral("0000000012 10,00") << none << qint64(1000);
    // Several invoices after "ф-ри", of which only 0000002894 is open.
    QTest::newRow("several after ф-ри") << QStringLiteral("Мебелна къща Родопи ООД")
                                         << QStringLiteral("BG43UBBS80021098765432") << false
                                         << QStringLiteral("Плащане по ф-ри 2961 и 2894")
                                         << QStringLiteral("0000002894 10,00") << none << qint64(1000);

    // Стройинвест (by its IBAN) owes 0000000005 and 0000000006 of 120,00 each, 0000002961 of 3 180,00 and
    // 0000002894 of 500,00; Метал Груп is owed 8841, 8842 and 8843 of 120,00 each. The items named are settled in
    // the order named, each up to what it has left, until the movement is used; a rest beyond them all is the
    // partner's credit on the last.
    const QString stroy = QStringLiteral("Стройинвест ЕООД");
    const QString stroyIban = QStringLiteral("BG18RZBB91550123456789");
    const QString metal = QStringLiteral("Метал Груп ООД");
    QTest::newRow("two named, paying both") << stroy << stroyIban << true << QStringLiteral("плащане по ф-ри 5 и 6")
                                            << QStringLiteral("0000000005 120,00; 0000000006 120,00") << none
                                            << qint64(24000);
    // 180,00: 6 whole, 60,00 of 5.
    QTest::newRow("two named the other way, paying one and a half")
        << stroy << stroyIban << true << QStringLiteral("плащане по ф-ри 6 и 5")
        << QStringLiteral("0000000006 120,00; 0000000005 60,00") << none << qint64(18000);
    QTest::newRow("two named, paying part of the first")
        << stroy << stroyIban << true << QStringLiteral("ф-ра 5, ф-ра 6") << QStringLiteral("0000000005 100,00") << none
        << qint64(10000);
    // 300,00: 120,00 on 5, the other 180,00 on 6, of which 60,00 stay Стройинвест's credit.
    QTest::newRow("two named, paying above both") << stroy << stroyIban << true
                                                  << QStringLiteral("плащане по ф-ри 5 и 6")
                                                  << QStringLiteral("0000000005 120,00; 0000000006 180,00") << none
                                                  << qint64(30000);
    // 3 180,00 is what 2961 has left: 2894 stays open.
    QTest::newRow("two named, the first takes it all")
        << stroy << stroyIban << true << QStringLiteral("ф-ри 2961 и 2894") << QStringLiteral("0000002961 3 180,00")
        << none << qint64(318000);
    // 500,00 on 2894, the other 2 680,00 on 2961.
    QTest::newRow("two named the other way, the first paid whole")
        << stroy << stroyIban << true << QStringLiteral("ф-ри 2894 и 2961")
        << QStringLiteral("0000002894 500,00; 0000002961 2 680,00") << none << qint64(318000);
    // 300,00 = 120,00 + 120,00 + 60,00.
    QTest::newRow("three named, paying two and a half")
        << metal << none << false << QStringLiteral("Плащане ф-ри 8841, 8842 и 8843")
        << QStringLiteral("8841 120,00; 8842 120,00; 8843 60,00") << none << qint64(30000);
    QTest::newRow("three named the other way, paying two and a half")
        << metal << none << false << QStringLiteral("Плащане ф-ри 8843, 8842 и 8841")
        << QStringLiteral("8843 120,00; 8842 120,00; 8841 60,00") << none << qint64(30000);
    QTest::newRow("three named, paying all")
        << metal << none << false << QStringLiteral("Плащане ф-ри 8841, 8842 и 8843")
        << QStringLiteral("8841 120,00; 8842 120,00; 8843 120,00") << none << qint64(36000);
    QTest::newRow("three named, paying one") << metal << none << false << QStringLiteral("ф-ри 8842; 8841; 8843")
                                             << QStringLiteral("8842 120,00") << none << qint64(12000);
    // A number that is no open item is passed over; the payer unknown, its items are of one partner.
    QTest::newRow("three named, one of them no item, the payer unknown")
        << none << none << false << QStringLiteral("ф-ри 9999, 8841 и 8843")
        << QStringLiteral("8841 120,00; 8843 30,00") << none << qint64(15000);

    // Алфа (by its IBAN) owes 0000000101 of 300,00, 0000000500 of 1 200,00, 0000000345 of 10,00 and 0000000001,
    // 0000000012 and 0000000050 of 50,00 each; Бета owes 0000000101, 0000000102 and 0000000103 of 50,00 each. An
    // amount in the details names no invoice: 500,00 pays 300,00 of 101 and the other 200,00 stay Алфа's credit on
    // it, 500 stays open.
    const QString alfa = QStringLiteral("Алфа ООД");
    const QString alfaIban = QStringLiteral("BG22UNCR70001522334455");
    const QString beta = QStringLiteral("Бета АД");
    const QString betaIban = QStringLiteral("BG75FINV91501012345678");
    const QString oneOhOne = QStringLiteral("0000000101 500,00");
    QTest::newRow("an amount with decimals after a marked number")
        << alfa << alfaIban << true << QStringLiteral("плащане по ф-ра 101, 500,00 лв.") << oneOhOne << none
        << qint64(50000);
    QTest::newRow("an amount with a currency after a marked number")
        << alfa << alfaIban << true << QStringLiteral("ф-ра 101 + 500 EUR") << oneOhOne << none << qint64(50000);
    QTest::newRow("an amount in евро after a marked number")
        << alfa << alfaIban << true << QStringLiteral("ф-ра 101 и 500 евро") << oneOhOne << none << qint64(50000);
    QTest::newRow("an amount after a currency sign") << alfa << alfaIban << true << QStringLiteral("ф-ра 101, €500")
                                                     << oneOhOne << none << qint64(50000);
    QTest::newRow("an amount glued to its currency") << alfa << alfaIban << true << QStringLiteral("ф-ра 101, EUR500")
                                                     << oneOhOne << none << qint64(50000);
    // Not invoice 1: 1 250,00 on 101, of which 950,00 are the credit.
    QTest::newRow("an amount with its thousands apart")
        << alfa << alfaIban << true << QStringLiteral("ф-ра 101; 1 250,00") << QStringLiteral("0000000101 1 250,00")
        << none << qint64(125000);
    // Not 12 and 50: 12,50 on 345, of which 2,50 are the credit.
    QTest::newRow("an amount with a decimal point") << alfa << alfaIban << true << QStringLiteral("ф-ра 345, 12.50")
                                                    << QStringLiteral("0000000345 12,50") << none << qint64(1250);
    // No invoice named: the whole 500,00 is Алфа's credit, an item without a number.
    QTest::newRow("a bare amount") << alfa << alfaIban << true << QStringLiteral("плащане 500,00 лв.")
                                   << QStringLiteral(" 500,00") << none << qint64(50000);
    QTest::newRow("a plain list after a mark still names three")
        << beta << betaIban << true << QStringLiteral("ф-ри 101, 102 и 103")
        << QStringLiteral("0000000101 50,00; 0000000102 50,00; 0000000103 50,00") << none << qint64(15000);
    // Алфа names Бета's invoice: the whole 700,00 stays Алфа's credit, and the import says so.
    QTest::newRow("another partner's invoice")
        << alfa << alfaIban << true << QStringLiteral("плащане по ф-ра 102") << QStringLiteral(" 700,00")
        << QStringLiteral("Движение 1 за 700,00 EUR назовава 0000000102 на Бета АД — фактура на друг контрагент: "
                          "700,00 EUR остават кредит на Алфа ООД.")
        << qint64(70000);
    // An amount straight after a mark names no invoice either: not 0000000001, not 0000000500.
    QTest::newRow("an amount straight after фактура")
        << alfa << alfaIban << true << QStringLiteral("Плащане по фактура 1 250,00 лв.") << QStringLiteral(" 1 250,00")
        << none << qint64(125000);
    QTest::newRow("an amount straight after ф-ра") << alfa << alfaIban << true << QStringLiteral("ф-ра 500,00")
                                                   << QStringLiteral(" 500,00") << none << qint64(50000);
    QTest::newRow("an amount straight after №") << alfa << alfaIban << true << QStringLiteral("№ 500 EUR, ф-ра 345")
                                                << QStringLiteral("0000000345 500,00") << none << qint64(50000);
    // Алфа names its own 101 and Бета's 102: 101 takes the 1 000,00, 700,00 of them Алфа's credit, and the import
    // names 102; Бета's 101 is Алфа's own number.
    QTest::newRow("its own invoice and another partner's")
        << alfa << alfaIban << true << QStringLiteral("ф-ри 101 и 102") << QStringLiteral("0000000101 1 000,00")
        << QStringLiteral("Движение 1 за 1\u00A0000,00 EUR назовава 0000000102 на Бета АД — фактура на друг контрагент: "
                          "700,00 EUR остават кредит на Алфа ООД.")
        << qint64(100000);
    QTest::newRow("its own invoice paid whole and another partner's")
        << alfa << alfaIban << true << QStringLiteral("ф-ри 101 и 102") << QStringLiteral("0000000101 300,00")
        << QStringLiteral("Движение 1 за 300,00 EUR назовава 0000000102 на Бета АД — фактура на друг контрагент: "
                          "движението не я плаща.")
        << qint64(30000);
}

void TestReceivableSeams::statementTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, iban);
    QFETCH(bool, in);
    QFETCH(QString, details);
    QFETCH(QString, settles);
    QFETCH(QString, note);
    QFETCH(qint64, cents);
    Seams b;
    const qint64 electra = b.partner(QStringLiteral("Електра 13 ЕАД"));
    const qint64 thrace = b.partner(QStringLiteral("Тракия ООД"));
    const qint64 rodopi = b.partner(QStringLiteral("Мебели Родопи ООД"));
    const qint64 alfa2000 = b.partner(QStringLiteral("Алфа 2000 ООД"));
    const qint64 delta = b.partner(QStringLiteral("Делта ЕООД"));
    const qint64 bio = b.partner(QStringLiteral("Био 2000 ООД"));
    const qint64 schmidt = b.partner(QStringLiteral("Bürotechnik Schmidt GmbH"));
    const qint64 furniture = b.partner(QStringLiteral("Мебелна къща Родопи ООД"));
    const qint64 stroy = b.partner(QStringLiteral("Стройинвест ЕООД"));
    const qint64 metal = b.partner(QStringLiteral("Метал Груп ООД"));
    b.db->exec(QStringLiteral("UPDATE partners SET iban = 'DE25 7005 0000 0023 4187 65' WHERE id = ?"), {schmidt});
    b.db->exec(QStringLiteral("UPDATE partners SET iban = 'BG43UBBS80021098765432' WHERE id = ?"), {furniture});
    b.db->exec(QStringLiteral("UPDATE partners SET iban = 'BG18RZBB91550123456789' WHERE id = ?"), {stroy});
    const QString date = QStringLiteral("2026-03-01");
    b.openItem(electra, QStringLiteral("401"), QStringLiteral("7731"), date, {}, 5000);
    b.openItem(electra, QStringLiteral("401"), QStringLiteral("100"), date, {}, 5000);
    b.openItem(thrace, QStringLiteral("401"), QStringLiteral("0000000013"), date, {}, 5000);
    b.openItem(thrace, QStringLiteral("401"), QStringLiteral("100"), date, {}, 5000);
    b.openItem(thrace, QStringLiteral("401"), QStringLiteral("0000000001"), date, {}, 5000);
    b.openItem(rodopi, QStringLiteral("401"), QStringLiteral("АДИ-5005"), date, {}, 5000);
    b.openItem(alfa2000, QStringLiteral("411"), QStringLiteral("0000000042"), date, {}, 5000);
    b.openItem(alfa2000, QStringLiteral("411"), QStringLiteral("0000000002"), date, {}, 5000);
    b.openItem(delta, QStringLiteral("401"), QStringLiteral("007"), date, {}, 5000);
    b.openItem(bio, QStringLiteral("411"), QStringLiteral("555"), date, {}, 5000);
    b.openItem(bio, QStringLiteral("411"), QStringLiteral("2000"), date, {}, 5000);
    b.openItem(schmidt, QStringLiteral("401"), QStringLiteral("0000000012"), date, {}, 5000);
    b.openItem(furniture, QStringLiteral("401"), QStringLiteral("0000002894"), date, {}, 5000);
    for (const QString &number : {QStringLiteral("0000000005"), QStringLiteral("0000000006")})
        b.openItem(stroy, QStringLiteral("411"), number, date, {}, 12000);
    b.openItem(stroy, QStringLiteral("411"), QStringLiteral("0000002961"), date, {}, 318000);
    b.openItem(stroy, QStringLiteral("411"), QStringLiteral("0000002894"), date, {}, 50000);
    for (const QString &number : {QStringLiteral("8841"), QStringLiteral("8842"), QStringLiteral("8843")})
        b.openItem(metal, QStringLiteral("401"), number, date, {}, 12000);
    b.db->exec(QStringLiteral("UPDATE partners SET iban = 'BG22UNCR70001522334455' WHERE id = ?"), {b.alfa});
    b.db->exec(QStringLiteral("UPDATE partners SET iban = 'BG75FINV91501012345678' WHERE id = ?"), {b.beta});
    b.openItem(b.alfa, QStringLiteral("411"), QStringLiteral("0000000101"), date, {}, 30000);
    b.openItem(b.alfa, QStringLiteral("411"), QStringLiteral("0000000500"), date, {}, 120000);
    b.openItem(b.alfa, QStringLiteral("411"), QStringLiteral("0000000345"), date, {}, 1000);
    for (const QString &number : {QStringLiteral("0000000001"), QStringLiteral("0000000012"), QStringLiteral("0000000050")})
        b.openItem(b.alfa, QStringLiteral("411"), number, date, {}, 5000);
    for (const QString &number : {QStringLiteral("0000000101"), QStringLiteral("0000000102"), QStringLiteral("0000000103")})
        b.openItem(b.beta, QStringLiteral("411"), number, date, {}, 5000);

    const QString csv = QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n20.03.2026;%1;%2;%3;\"%4\"\n")
                            .arg(Money{in ? cents : -cents}.toPlainString(), name, iban, details);
    QStringList notes;
    const OpResult r = BankService{b.d(), Actor}.importStatement(csv.toUtf8(), QStringLiteral("t.csv"), 0, &notes);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QStringList settled;
    for (const SettlementInput &row : b.settlements().forDocument(r.id))
        settled << b.settlements().item(row.key)->number + QLatin1Char(' ')
                       + row.amount.toString().replace(QChar(0x00A0), QLatin1Char(' '));
    QCOMPARE(settled.join(QStringLiteral("; ")), settles);
    QCOMPARE(notes, note.isEmpty() ? QStringList() : QStringList{note});
    // The draft posts as imported: what it settles is paid, the excess the partner's credit.
    QCOMPARE(b.documents().post(r.id).error, QString());
}

// Алфа's 500,00 with „плащане по ф-ра 101, 500,00 лв.“ as each kind of bank file gives it: the details are read the
// same way, 101 (300,00 left) is paid and the other 200,00 are Алфа's credit on it, 500 stays open.
void TestReceivableSeams::statementFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    const QByteArray details = QByteArrayLiteral("плащане по ф-ра 101, 500,00 лв.");
    const QByteArray payer = QByteArrayLiteral("BG22UNCR70001522334455");
    const QByteArray own = QByteArrayLiteral("BG80BNBG96611020345678");
    QTest::newRow("CSV") << "Дата;Сума;Контрагент;IBAN;Основание\n20.03.2026;500,00;Алфа ООД;" + payer + ";\"" + details
                                + "\"\n";
    QTest::newRow("MT940") << ":20:STMT\n:25:" + own + "\n:28C:1/1\n:60F:C260319EUR0,00\n:61:2603200320C500,00NTRFNONREF\n"
                                  ":86:?20" + details + "?31" + payer + "?32Алфа ООД\n:62F:C260320EUR500,00\n";
    QTest::newRow("CAMT.053")
        << "<?xml version=\"1.0\"?><Document><BkToCstmrStmt><Stmt><Id>C-1</Id><Acct><Id><IBAN>" + own
               + "</IBAN></Id><Ccy>EUR</Ccy></Acct><Ntry><Amt Ccy=\"EUR\">500.00</Amt><CdtDbtInd>CRDT</CdtDbtInd>"
                 "<BookgDt><Dt>2026-03-20</Dt></BookgDt><NtryDtls><TxDtls><RltdPties><Dbtr><Nm>Алфа ООД</Nm></Dbtr>"
                 "<DbtrAcct><Id><IBAN>" + payer + "</IBAN></Id></DbtrAcct></RltdPties><RmtInf><Ustrd>" + details
               + "</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry></Stmt></BkToCstmrStmt></Document>";
}

void TestReceivableSeams::statementFiles()
{
    QFETCH(QByteArray, file);
    Seams b;
    b.db->exec(QStringLiteral("UPDATE partners SET iban = 'BG22UNCR70001522334455' WHERE id = ?"), {b.alfa});
    const QString date = QStringLiteral("2026-03-01");
    const QString first = QStringLiteral("item:%1").arg(
        b.openItem(b.alfa, QStringLiteral("411"), QStringLiteral("0000000101"), date, {}, 30000));
    const QString other = QStringLiteral("item:%1").arg(
        b.openItem(b.alfa, QStringLiteral("411"), QStringLiteral("0000000500"), date, {}, 120000));
    const OpResult r = BankService{b.d(), Actor}.importStatement(file, QStringLiteral("t"), 0);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QStringList settled;
    for (const SettlementInput &row : b.settlements().forDocument(r.id))
        settled << b.settlements().item(row.key)->number + QLatin1Char(' ') + row.amount.toString();
    QCOMPARE(settled, QStringList{QStringLiteral("0000000101 500,00")});
    QCOMPARE(b.documents().post(r.id).error, QString());
    // 300,00 paid on 101 and 200,00 past it, Алфа's credit.
    QCOMPARE(b.settlements().item(first)->paid, Money{50000});
    QCOMPARE(b.settlements().item(other)->paid, Money{});
}

QTEST_GUILESS_MAIN(TestReceivableSeams)
#include "tst_receivableseams.moc"
