#include "napsubmitter.h"
#include "postfixture.h"

#include "core/taxsets.h"
#include "services/company.h"
#include "services/settingvalues.h"
#include "services/vatfiles.h"

#include <QFile>
#include <QTemporaryDir>

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString User = QStringLiteral("Иван Петров");

// Every cell of the return, 0 unless given as "code cents" items separated by commas.
QMap<QString, Money> cells(const QString &given)
{
    QMap<QString, Money> c;
    for (const char *code : {"01", "20", "11", "21", "12", "22", "23", "13", "24", "14", "15", "16", "17", "18", "19",
                             "30", "31", "41", "32", "42", "43", "40", "50", "60", "70", "71", "80", "81", "82"})
        c.insert(QLatin1String(code), Money{});
    for (const QString &item : given.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = item.simplified().split(QLatin1Char(' '));
        c[parts[0]] = Money{parts[1].toLongLong()};
    }
    return c;
}

// The first position (1-based) of each amount cell in the return's record DEKLAR.TXT, each 15 wide.
const std::pair<const char *, int> DeklarPositions[] = {
    {"01", 152}, {"20", 167}, {"11", 182}, {"21", 197}, {"12", 212}, {"22", 227}, {"23", 242}, {"13", 257},
    {"24", 272}, {"14", 287}, {"15", 302}, {"16", 317}, {"17", 332}, {"18", 347}, {"19", 362}, {"30", 377},
    {"31", 392}, {"41", 407}, {"32", 422}, {"42", 437}, {"43", 452}, {"40", 471}, {"50", 486}, {"60", 501},
    {"70", 516}, {"71", 531}, {"80", 546}, {"81", 561}, {"82", 576}};

// "cents" as the file writes it, right-aligned in 15: -30000 is "        -300.00".
QByteArray filed(qint64 cents)
{
    const qint64 whole = (cents < 0 ? -cents : cents) / 100;
    const qint64 part = (cents < 0 ? -cents : cents) % 100;
    return QStringLiteral("%1%2.%3").arg(cents < 0 ? QStringLiteral("-") : QString()).arg(whole).arg(part, 2, 10, QLatin1Char('0'))
        .toLatin1()
        .rightJustified(15, ' ');
}

// "no code number date column:cents …" of each ledger row, rows joined by "; ".
QString rowsOf(const VatLedger &ledger)
{
    QStringList rows;
    for (const VatLedgerRow &r : ledger.rows) {
        QStringList parts{QString::number(r.no), r.docCode, r.number, r.date.toString(QStringLiteral("dd.MM.yyyy"))};
        for (auto it = r.amounts.cbegin(); it != r.amounts.cend(); ++it)
            parts << QStringLiteral("%1:%2").arg(it.key()).arg(it.value().cents);
        rows << parts.join(QLatin1Char(' '));
    }
    return rows.join(QStringLiteral("; "));
}

struct Months : PostBooks {
    VatService vat() const { return VatService{d(), User}; }

    // A posted purchase or sale of one amount on the account, dated in 2026.
    qint64 single(const QString &type, const QString &account, qint64 base, const QDate &date,
                  const QString &number = {}, const QString &deal = {})
    {
        DocumentInput in = PostBooks::single(type, bgWithVat, account, base, number);
        in.date = date;
        in.deal = deal;
        const OpResult r = service().save(in, true);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    }
    // A purchase of 1 000,00 + 200,00 by the form; or one that lowers the credit, a line of 2 000,00 + 400,00
    // without credit and one of −1 × 1 000,00 − 200,00 of the credit taken.
    DocumentInput purchase(const QDate &date, bool lowering) const
    {
        DocumentInput in = PostBooks::single(QStringLiteral("ФП"), bgWithVat, QStringLiteral("602"), 100000,
                                             QStringLiteral("Д-2"));
        in.date = date;
        if (!lowering)
            return in;
        const auto line = [](qint64 quantity, qint64 price, const QString &deal) {
            DocLine l;
            l.description = QStringLiteral("Услуга");
            l.quantity = Decimal{quantity};
            l.price = Decimal{price};
            l.vatRate = Decimal{200'000};
            l.dealCode = deal;
            l.account = QStringLiteral("602");
            return l;
        };
        in.lines = {line(1'000'000, 2'000'000'000, QStringLiteral("БДК")),
                    line(-1'000'000, 1'000'000'000, QStringLiteral("ПДК"))};
        return in;
    }
    ReceivedNote note(qint64 base, const QDate &issued, const QDate &received) const
    {
        ReceivedNote n;
        n.number = QStringLiteral("КИ-77");
        n.issued = issued;
        n.received = received;
        n.base = Money{base};
        n.reason = QStringLiteral("отстъпка за обем");
        return n;
    }
    QMap<QString, Money> split(qint64 c70, qint64 c71, qint64 c80, qint64 c81, qint64 c82) const
    {
        return {{QStringLiteral("70"), Money{c70}}, {QStringLiteral("71"), Money{c71}}, {QStringLiteral("80"), Money{c80}},
                {QStringLiteral("81"), Money{c81}}, {QStringLiteral("82"), Money{c82}}};
    }
};

} // namespace

class TestVatMonths : public QObject {
    Q_OBJECT

private slots:
    void months_data();
    void months();
    void receivedNoteRefusals_data();
    void receivedNoteRefusals();
    void receivedNoteLowersThePayable();
    void noteIntoAFiledMonth_data();
    void noteIntoAFiledMonth();
    void draftIntoAFiledMonth_data();
    void draftIntoAFiledMonth();
    void noteSubjectNamesTheInvoice_data();
    void noteSubjectNamesTheInvoice();
    void remainderAfterReversedNotes_data();
    void remainderAfterReversedNotes();
    void splitByHand();
    void setOffByHandLimit_data();
    void setOffByHandLimit();
    void setOffByHandOfARefundGone();
    void splitAfterTheBooksBeginEarlier_data();
    void splitAfterTheBooksBeginEarlier();
    void filedSetOffAfterAnEarlierPurchase_data();
    void filedSetOffAfterAnEarlierPurchase();
    void filingAStaleSplitIsRefused();
    void monthFiledWithoutAKeptSplit();
    void stornoBeforeTheMonthOfItsCredit();
    void monthTextIsTheStoredForm();
};

// Months of March 2026 worked out by hand: the cells of the return, at their positions in DEKLAR.TXT, the rows of
// the two ledgers and the check against 4531 and 4532.
void TestVatMonths::months_data()
{
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("cells");
    QTest::addColumn<QString>("sales");
    QTest::addColumn<QString>("purchases");

    // February: a purchase of 1 000,00 + 20 % (cells 31 and 41 of February): 60 = 80 = 200,00, carried forward
    // under art. 92(1). March: a sale of 1 000,00 + 200,00 and the supplier's credit note for 300,00 of that
    // purchase, dated 3 March and received on 5 March: its VAT, 300,00 × 20 % = 60,00, comes off the credit of
    // March: 31 −300,00, 41 and 40 −60,00, 50 = 200,00 − (−60,00) = 260,00, of which February's 200,00 are set off
    // (70) and 60,00 paid (71). The ledger shows the note as "03" with its own number and date.
    QTest::newRow("a received credit note for part of an earlier purchase")
        << "note" << "01 100000, 11 100000, 20 20000, 21 20000, 31 -30000, 41 -6000, 40 -6000, 50 26000, 70 20000, 71 6000"
        << "1 01 0000000001 10.03.2026 9:100000 10:20000 11:100000 12:20000"
        << "1 03 КИ-77 03.03.2026 10:-30000 11:-6000";
    // A sale of 1 000,00 + 200,00 and a purchase of 265,00 + 53,00: 50 = 200,00 − 53,00 = 147,00, of which 100,00
    // set off under art. 92(1) (70) and 47,00 paid (71).
    QTest::newRow("a month to pay, split by hand")
        << "pay" << "01 100000, 11 100000, 20 20000, 21 20000, 31 26500, 41 5300, 40 5300, 50 14700, 70 10000, 71 4700"
        << "1 01 0000000001 10.03.2026 9:100000 10:20000 11:100000 12:20000"
        << "1 01 Д-1 10.03.2026 10:26500 11:5300";
    // A sale of 400,00 + 80,00 and a purchase of 1 000,00 + 200,00: 60 = 200,00 − 80,00 = 120,00, by default all
    // carried forward under art. 92(1) (80).
    QTest::newRow("a month to refund")
        << "refund" << "01 40000, 11 40000, 20 8000, 21 8000, 31 100000, 41 20000, 40 20000, 60 12000, 80 12000"
        << "1 01 0000000001 10.03.2026 9:40000 10:8000 11:40000 12:8000"
        << "1 01 Д-1 10.03.2026 10:100000 11:20000";
    // The same, 20,00 carried forward (80) and 100,00 asked back under art. 92(3) (81).
    QTest::newRow("a month to refund, split by hand")
        << "refund split" << "01 40000, 11 40000, 20 8000, 21 8000, 31 100000, 41 20000, 40 20000, 60 12000, 80 2000, 81 10000"
        << "1 01 0000000001 10.03.2026 9:40000 10:8000 11:40000 12:8000"
        << "1 01 Д-1 10.03.2026 10:100000 11:20000";
    // A purchase of 1 000,00 + 200,00 by one amount with partial credit at 0,60: 32 1 000,00, 42 200,00, the
    // credit 200,00 × 0,60 = 120,00 in 40, refunded in 60 and 80; 80,00 of the VAT is a cost. The check counts
    // the 120,00 deducted, as 4531 does.
    QTest::newRow("a partial-credit purchase by one amount")
        << "partial" << "32 100000, 42 20000, 40 12000, 60 12000, 80 12000" << ""
        << "1 01 Д-1 10.03.2026 12:100000 13:20000";

    // February: a purchase of 100,00 + 20,00, so 60 = 80 = 20,00 carried forward. March: a sale of 600,00 +
    // 120,00, 50 = 120,00: February's 20,00 set off first (70), 100,00 paid (71).
    const QString sale600 = QStringLiteral("1 01 0000000001 10.03.2026 9:60000 10:12000 11:60000 12:12000");
    QTest::newRow("a refund carried into a month that pays more")
        << "carry more" << "01 60000, 11 60000, 20 12000, 21 12000, 50 12000, 70 2000, 71 10000" << sale600 << "";
    // The same February, and in March a sale of 50,00 + 10,00: the 10,00 to pay are all set off, nothing paid.
    QTest::newRow("a refund carried into a month that pays less")
        << "carry less" << "01 5000, 11 5000, 20 1000, 21 1000, 50 1000, 70 1000" << "1 01 0000000001 10.03.2026 "
                                                                                  "9:5000 10:1000 11:5000 12:1000"
        << "";
    // December: 60 = 30,00 (a purchase of 150,00 + 30,00); January: 60 = 20,00 (100,00 + 20,00); February: 50 =
    // 40,00 (a sale of 200,00 + 40,00), set off with December's 30,00 first, then 10,00 of January's. March: 50 =
    // 20,00 (a sale of 100,00 + 20,00): January's 10,00 left are set off, its third month; 10,00 paid.
    QTest::newRow("refunds of two months, the earliest set off first")
        << "carry two" << "01 10000, 11 10000, 20 2000, 21 2000, 50 2000, 70 1000, 71 1000"
        << "1 01 0000000002 10.03.2026 9:10000 10:2000 11:10000 12:2000" << "";
    // December's refund of 20,00 is set off in December, January and February only: March pays its 20,00.
    QTest::newRow("a refund three months back is no longer set off")
        << "carry expired" << "01 10000, 11 10000, 20 2000, 21 2000, 50 2000, 71 2000"
        << "1 01 0000000001 10.03.2026 9:10000 10:2000 11:10000 12:2000" << "";
    // February: 60 = 120,00 (a purchase of 600,00 + 120,00), split by hand: 20,00 carried forward (80), 100,00
    // asked back under art. 92(3) (81). March, a sale of 600,00 + 120,00: only the 20,00 are set off.
    QTest::newRow("a split by hand carries only its cell 80")
        << "carry split" << "01 60000, 11 60000, 20 12000, 21 12000, 50 12000, 70 2000, 71 10000" << sale600 << "";

    // February: a protocol for an intra-Community acquisition of 1 000,00 + 20 % (ЗДДС, чл. 84); March: the
    // supplier's credit note for 300,00, received on 5 March. The note's protocol (ЗДДС, чл. 115 and 117) lowers
    // the base and the self-charged tax and the credit together: 01 = 12 = 31 = −300,00, 20 = 22 = 41 = 40 =
    // −60,00; nothing to pay or refund. Both ledgers show it as a protocol, "09", with its own number and the day
    // it was drawn up.
    QTest::newRow("a supplier's credit note to an intra-Community acquisition")
        << "vop note" << "01 -30000, 12 -30000, 20 -6000, 22 -6000, 31 -30000, 41 -6000, 40 -6000"
        << "1 09 0000000002 05.03.2026 9:-30000 10:-6000 13:-30000 15:-6000"
        << "1 09 0000000002 05.03.2026 10:-30000 11:-6000";
    // The same for a service with the reverse charge of art. 82(2): its base goes to sales column 14, also cell 12.
    QTest::newRow("a supplier's credit note to a reverse-charge protocol")
        << "reverse charge note" << "01 -30000, 12 -30000, 20 -6000, 22 -6000, 31 -30000, 41 -6000, 40 -6000"
        << "1 09 0000000002 05.03.2026 9:-30000 10:-6000 14:-30000 15:-6000"
        << "1 09 0000000002 05.03.2026 10:-30000 11:-6000";
    // February: a purchase of 1 000,00 + 200,00 (60 = 80 = 200,00). March: a credit note of 300,00 and a debit
    // note of 200,00, each reversed, and then a credit note of 900,00 + 180,00, which the invoice's 1 200,00 cover:
    // 31 = −300 + 300 + 200 − 200 − 900 = −900,00, 41 = 40 = −180,00, 50 = 180,00, set off with February's refund.
    QTest::newRow("a credit note after reversed credit and debit notes")
        << "reversed notes" << "31 -90000, 41 -18000, 40 -18000, 50 18000, 70 18000" << ""
        << "1 03 КИ-77 03.03.2026 10:-30000 11:-6000; 2 03 КИ-77 06.03.2026 10:30000 11:6000; "
           "3 02 ДИ-3 06.03.2026 10:20000 11:4000; 4 03 ДИ-3 07.03.2026 10:-20000 11:-4000; "
           "5 03 КИ-78 09.03.2026 10:-90000 11:-18000";
}

void TestVatMonths::months()
{
    QFETCH(QString, month);
    QFETCH(QString, cells);
    QFETCH(QString, sales);
    QFETCH(QString, purchases);
    Months b;
    const QDate march(2026, 3, 10);
    const QDate february(2026, 2, 12);
    const QString sale = QStringLiteral("ФА");
    const QString purchase = QStringLiteral("ФП");
    const QString income = QStringLiteral("702");
    const QString cost = QStringLiteral("602");
    if (month == QLatin1String("note")) {
        const qint64 bought = b.single(purchase, cost, 100000, february, QStringLiteral("Д-1"));
        b.single(sale, income, 100000, march);
        const OpResult note = b.service().receivedNote(bought, b.note(30000, QDate(2026, 3, 3), QDate(2026, 3, 5)));
        QVERIFY2(note.ok(), qPrintable(note.error));
        // February stays as filed: 31 1 000,00 and 41 200,00.
        QCOMPARE(b.vat().vatReturn(2026, 2).cell(QStringLiteral("41")), Money{20000});
        QCOMPARE(b.lines(note.id), (QStringList{"602/401 -30000 Кредитно известие: Данъчна основа",
                                                "4531/401 -6000 Кредитно известие: ДДС 20 %"}));
    } else if (month.startsWith(QLatin1String("pay"))) {
        b.single(sale, income, 100000, march);
        b.single(purchase, cost, 26500, march, QStringLiteral("Д-1"));
        QVERIFY(b.vat().splitResult(2026, 3, b.split(10000, 4700, 0, 0, 0), User).ok());
    } else if (month.startsWith(QLatin1String("refund"))) {
        b.single(sale, income, 40000, march);
        b.single(purchase, cost, 100000, march, QStringLiteral("Д-1"));
        if (month.endsWith(QLatin1String("split")))
            QVERIFY(b.vat().splitResult(2026, 3, b.split(0, 0, 2000, 10000, 0), User).ok());
    } else if (month == QLatin1String("partial")) {
        b.db->exec(QStringLiteral("INSERT INTO vat_coefficients (year, coefficient_micros) VALUES (2026, 600000)"));
        const qint64 id = b.single(purchase, cost, 100000, march, QStringLiteral("Д-1"), QStringLiteral("ЧДК"));
        QCOMPARE(b.lines(id), (QStringList{"602/401 100000 Данъчна основа", "4531/401 12000 ДДС 20 %",
                                           "602/401 8000 ДДС 20 % без право на данъчен кредит"}));
    } else if (month == QLatin1String("carry more") || month == QLatin1String("carry less")) {
        b.single(purchase, cost, 10000, february, QStringLiteral("Д-1"));
        b.single(sale, income, month.endsWith(QLatin1String("more")) ? 60000 : 5000, march);
    } else if (month == QLatin1String("carry two")) {
        b.single(purchase, cost, 15000, QDate(2025, 12, 10), QStringLiteral("Д-1"));
        b.single(purchase, cost, 10000, QDate(2026, 1, 12), QStringLiteral("Д-2"));
        b.single(sale, income, 20000, february);
        b.single(sale, income, 10000, march);
        const VatReturn feb = b.vat().vatReturn(2026, 2);
        QCOMPARE(feb.cell(QStringLiteral("70")), Money{4000});
        QCOMPARE(feb.cell(QStringLiteral("71")), Money{});
    } else if (month == QLatin1String("carry expired")) {
        b.single(purchase, cost, 10000, QDate(2025, 12, 10), QStringLiteral("Д-1"));
        b.single(sale, income, 10000, march);
    } else if (month == QLatin1String("carry split")) {
        b.single(purchase, cost, 60000, february, QStringLiteral("Д-1"));
        QVERIFY(b.vat().splitResult(2026, 2, b.split(0, 0, 2000, 10000, 0), User).ok());
        b.single(sale, income, 60000, march);
    } else if (month.endsWith(QLatin1String(" note"))) {
        const qint64 protocol = b.single(QStringLiteral("ПР"), cost, 100000, february, {},
                                         month.startsWith(QLatin1String("vop")) ? QStringLiteral("ВОП")
                                                                                : QStringLiteral("ОН"));
        const OpResult note = b.service().receivedNote(protocol, b.note(30000, QDate(2026, 3, 3), QDate(2026, 3, 5)));
        QVERIFY2(note.ok(), qPrintable(note.error));
        // February's protocol stays as it was: 12 and 31 1 000,00, 22 and 41 200,00.
        const VatReturn feb = b.vat().vatReturn(2026, 2);
        QCOMPARE(feb.cell(QStringLiteral("12")), Money{100000});
        QCOMPARE(feb.cell(QStringLiteral("41")), Money{20000});
        QCOMPARE(b.lines(note.id), (QStringList{"602/401 -30000 Кредитно известие: Данъчна основа на ВОП",
                                                "4531/4532 -6000 Кредитно известие: Самоначислен ДДС 20 %"}));
        QCOMPARE(b.field(QStringLiteral("basis"), note.id), QStringLiteral("Кредитно известие № КИ-77 от 03.03.2026"));
        QCOMPARE(b.field(QStringLiteral("related_doc_id"), note.id), QString::number(protocol));
        QCOMPARE(b.service().invoiceBalance(protocol), Money{70000});
    } else if (month == QLatin1String("reversed notes")) {
        const qint64 bought = b.single(purchase, cost, 100000, february, QStringLiteral("Д-1"));
        const OpResult credit = b.service().receivedNote(bought, b.note(30000, QDate(2026, 3, 3), QDate(2026, 3, 5)));
        QVERIFY2(credit.ok(), qPrintable(credit.error));
        QVERIFY(b.service().storno(credit.id, QDate(2026, 3, 6)).ok());
        ReceivedNote debit = b.note(20000, QDate(2026, 3, 6), QDate(2026, 3, 6));
        debit.credit = false;
        debit.number = QStringLiteral("ДИ-3");
        const OpResult raised = b.service().receivedNote(bought, debit);
        QVERIFY2(raised.ok(), qPrintable(raised.error));
        QVERIFY(b.service().storno(raised.id, QDate(2026, 3, 7)).ok());
        ReceivedNote further = b.note(90000, QDate(2026, 3, 9), QDate(2026, 3, 9));
        further.number = QStringLiteral("КИ-78");
        const OpResult last = b.service().receivedNote(bought, further);
        QVERIFY2(last.ok(), qPrintable(last.error));
    }
    const VatFiling books = b.vat().books(2026, 3);
    QCOMPARE(books.vatReturn.cells, ::cells(cells));
    QCOMPARE(books.vatReturn.splitByHand, month.contains(QLatin1String("pay")) || month == QLatin1String("refund split"));
    QCOMPARE(rowsOf(books.sales), sales);
    QCOMPARE(rowsOf(books.purchases), purchases);
    const VatCheck check = b.vat().check(2026, 3);
    QCOMPARE(check.message(), QStringLiteral("Дневниците съответстват на оборотите по сметки 4531 и 4532."));
    QCOMPARE(check.ledgerCredit, books.vatReturn.cell(QStringLiteral("40")));
    // Every cell at its place in the return's record.
    const QByteArray deklar = buildNapFiles(NapHeader{}, books.vatReturn, books.sales, books.purchases, {}).deklar;
    const QMap<QString, Money> expected = ::cells(cells);
    for (const auto &[code, from] : DeklarPositions)
        QCOMPARE(deklar.mid(from - 1, 15), filed(expected.value(QLatin1String(code)).cents));
}

void TestVatMonths::receivedNoteRefusals_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<QString>("error");
    QTest::newRow("to a sales invoice") << 0 << "Полученото известие се въвежда към фактура за покупка.";
    QTest::newRow("no number") << 1 << "Въведете номера на известието.";
    QTest::newRow("before the invoice") << 2 << "Известието не може да е с дата преди фактурата.";
    QTest::newRow("received before its date") << 3 << "Известието не може да е получено преди датата си.";
    QTest::newRow("no reason") << 4 << "Въведете основанието за издаване на известието.";
    QTest::newRow("no amount") << 5 << "Въведете с колко се променя данъчната основа, сума по-голяма от нула.";
    // 1 000,00 + 200,00 left; a note of 1 000,01 takes 1 200,01.
    QTest::newRow("more than is left") << 6 << "Известието е за 1\u00A0200,01 EUR, а от фактурата остават 1\u00A0200,00 EUR.";
    QTest::newRow("the same number twice") << 7 << "Вече има известие с този номер от същия доставчик.";
    QTest::newRow("a closed month") << 8 << "Период 04.2026 е приключен. Отключете го от Файл › Периоди.";
    QTest::newRow("goods not taken in") << 9 << "Стоките по ФП Д-2 още не са заприходени: заприходете ги, после "
                                                "въведете известието.";
}

void TestVatMonths::receivedNoteRefusals()
{
    QFETCH(int, change);
    QFETCH(QString, error);
    Months b;
    qint64 invoice = b.single(QStringLiteral("ФП"), QStringLiteral("602"), 100000, QDate(2026, 3, 2), QStringLiteral("Д-1"));
    ReceivedNote n = b.note(10000, QDate(2026, 3, 4), QDate(2026, 3, 5));
    switch (change) {
    case 0: invoice = b.single(QStringLiteral("ФА"), QStringLiteral("702"), 100000, QDate(2026, 3, 2)); break;
    case 1: n.number = QStringLiteral("  "); break;
    case 2: n.issued = QDate(2026, 3, 1); break;
    case 3: n.received = QDate(2026, 3, 3); break;
    case 4: n.reason.clear(); break;
    case 5: n.base = Money{}; break;
    case 6: n.base = Money{100001}; break;
    case 7: QVERIFY(b.service().receivedNote(invoice, n).ok()); break;
    case 8: b.closeMonth(2026, 4); n.received = QDate(2026, 4, 2); break;
    case 9:
        invoice = b.single(QStringLiteral("ФП"), QStringLiteral("304"), 100000, QDate(2026, 3, 2), QStringLiteral("Д-2"));
        break;
    }
    const QString before = b.content();
    QCOMPARE(b.service().receivedNote(invoice, n).error, error);
    QCOMPARE(b.content(), before);
}

// The note lowers what is owed on the invoice, 1 200,00 − 360,00, and a debit note is owed on its own.
void TestVatMonths::receivedNoteLowersThePayable()
{
    Months b;
    const qint64 invoice = b.single(QStringLiteral("ФП"), QStringLiteral("602"), 100000, QDate(2026, 3, 2), QStringLiteral("Д-1"));
    QVERIFY(b.service().receivedNote(invoice, b.note(30000, QDate(2026, 3, 4), QDate(2026, 3, 5))).ok());
    ReceivedNote debit = b.note(5000, QDate(2026, 3, 6), QDate(2026, 3, 6));
    debit.credit = false;
    debit.number = QStringLiteral("ДИ-3");
    const OpResult raised = b.service().receivedNote(invoice, debit);
    QVERIFY2(raised.ok(), qPrintable(raised.error));
    QStringList owed;
    for (const OpenItem &item : SettlementService{b.d()}.items(SettlementSide::Payable, true))
        owed << QStringLiteral("%1 %2").arg(item.typeCode, QString::number(item.amount.cents));
    QCOMPARE(owed, (QStringList{"ФП 84000", "ПДИ 6000"}));
    QCOMPARE(rowsOf(b.vat().purchaseLedger(2026, 3)),
             QStringLiteral("1 01 Д-1 02.03.2026 10:100000 11:20000; 2 03 КИ-77 04.03.2026 10:-30000 11:-6000; "
                            "3 02 ДИ-3 06.03.2026 10:5000 11:1000"));
    QCOMPARE(b.field(QStringLiteral("basis"), raised.id),
             QStringLiteral("Дебитно известие № ДИ-3 от 06.03.2026 към ф-ра Д-1 от 02.03.2026"));
}

// A purchase of 10 000,00 + 2 000,00 of 05.03.2026 with full credit: March's 31 10 000,00, 41 = 40 = 60 = 80
// 2 000,00. A document of 25.03 for 1 000,00 + 200,00 entered on the filed March: what raises the credit (a debit
// note, a purchase) takes it in April, 31 1 000,00, 41 = 40 = 60 = 80 200,00; what lowers it (the supplier's credit
// note, or a purchase whose lines take back more credit than they give) is refused, for it corrects the credit in
// the month it was received.
// With March open the credit note comes off March's: 31 9 000,00, 41 = 40 = 60 = 80 1 800,00.
void TestVatMonths::noteIntoAFiledMonth_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("filed");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("march");
    QTest::addColumn<QString>("april");
    const QString refused = QStringLiteral("ДДС за 03.2026 е подаден в НАП. Известие, което намалява данъчния кредит, "
                                           "се отразява в месеца на получаването си; отменете отбелязването от „ДДС › "
                                           "Справка-декларация“ и подайте декларацията за месеца отново.");
    const QString bought = QStringLiteral("31 1000000, 41 200000, 40 200000, 60 200000, 80 200000");
    const QString raised = QStringLiteral("31 100000, 41 20000, 40 20000, 60 20000, 80 20000");
    QTest::newRow("a credit note into the filed month") << "credit" << true << refused << bought << "";
    QTest::newRow("a purchase lowering the credit into the filed month")
        << "lowering" << true
        << QStringLiteral("ДДС за 03.2026 е подаден в НАП. Документ за покупка, който намалява данъчния кредит, се "
                          "отразява в месеца на датата си; отменете отбелязването от „ДДС › Справка-декларация“ и "
                          "подайте декларацията за месеца отново.")
        << bought << "";
    // Under cash VAT an unpaid purchase gave no credit yet: its note lowers none and takes the next open month.
    QTest::newRow("a credit note of an unpaid cash-VAT purchase into the filed month")
        << "cash credit" << true << "" << "" << "";
    QTest::newRow("a debit note into the filed month") << "debit" << true << "" << bought << raised;
    QTest::newRow("a purchase into the filed month") << "purchase" << true << "" << bought << raised;
    QTest::newRow("a credit note into the open month")
        << "credit" << false << "" << "31 900000, 41 180000, 40 180000, 60 180000, 80 180000" << "";
}

void TestVatMonths::noteIntoAFiledMonth()
{
    QFETCH(QString, document);
    QFETCH(bool, filed);
    QFETCH(QString, error);
    QFETCH(QString, march);
    QFETCH(QString, april);
    Months b;
    const VatService vat = b.vat();
    const bool cash = document.startsWith(QLatin1String("cash "));
    if (cash) {
        b.account(QStringLiteral("4"), QStringLiteral("group"));
        setSetting(b.d(), QStringLiteral("vat.cash_from"), QStringLiteral("2026-01-01"));
        document = document.mid(5);
    }
    const qint64 invoice = b.single(QStringLiteral("ФП"), QStringLiteral("602"), 1000000, QDate(2026, 3, 5),
                                    QStringLiteral("Д-1"), cash ? vatdeal::CashCredit : QString());
    if (filed)
        QVERIFY(vat.setFiled(2026, 3, true, User).ok());
    const QDate received(2026, 3, 25);
    const QString before = b.content();
    OpResult r;
    if (document == QLatin1String("credit") || document == QLatin1String("debit")) {
        ReceivedNote n = b.note(100000, QDate(2026, 3, 20), received);
        n.credit = document == QLatin1String("credit");
        r = b.service().receivedNote(invoice, n);
    } else {
        r = b.service().save(b.purchase(received, document == QLatin1String("lowering")), true);
    }
    QCOMPARE(r.error, error);
    if (!error.isEmpty())
        QCOMPARE(b.content(), before);
    else
        QCOMPARE(vat.entries(r.id)[0].period, filed ? QStringLiteral("2026-04") : QStringLiteral("2026-03"));
    QCOMPARE(vat.vatReturn(2026, 3).cells, ::cells(march));
    QCOMPARE(vat.vatReturn(2026, 4).cells, ::cells(april));
}

// A draft of 25.03 saved on the filed March. One lowering the credit (as above) is saved with March as its period
// and the reason it cannot be posted there, so that April may be filed without it; posted, it is refused with that
// reason. A purchase's draft takes April, where it will be credited, and April is not filed while it waits.
void TestVatMonths::draftIntoAFiledMonth_data()
{
    QTest::addColumn<bool>("lowering");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("aprilFiled");
    const QString refused = QStringLiteral("ДДС за 03.2026 е подаден в НАП. Документ за покупка, който намалява "
                                           "данъчния кредит, се отразява в месеца на датата си; отменете отбелязването "
                                           "от „ДДС › Справка-декларация“ и подайте декларацията за месеца отново.");
    QTest::newRow("lowering the credit") << true << "2026-03" << refused << "";
    QTest::newRow("a purchase") << false << "2026-04" << ""
                                << QStringLiteral("В периода има 1 чернова с ДДС. Осчетоводете я или я изтрийте.");
}

void TestVatMonths::draftIntoAFiledMonth()
{
    QFETCH(bool, lowering);
    QFETCH(QString, period);
    QFETCH(QString, note);
    QFETCH(QString, aprilFiled);
    Months b;
    const VatService vat = b.vat();
    QVERIFY(vat.setFiled(2026, 3, true, User).ok());
    const SavedDocument draft = b.service().save(b.purchase(QDate(2026, 3, 25), lowering), false);
    QCOMPARE(draft.error, QString());
    QCOMPARE(draft.note, note);
    QCOMPARE(vat.entries(draft.id).value(0).period, period);
    QCOMPARE(vat.entries(draft.id).constLast().period, period);
    if (lowering)
        QCOMPARE(b.service().post(draft.id).error, note);
    QCOMPARE(vat.setFiled(2026, 4, true, User).error, aprilFiled);
}

// A note's row names, in the 30 characters of its subject, the invoice it corrects: its own number and date are in
// the row's fields. A sale's credit note alike.
void TestVatMonths::noteSubjectNamesTheInvoice_data()
{
    QTest::addColumn<QString>("invoice"); // the supplier's number; empty: a sale and its credit note
    QTest::addColumn<QString>("subject");
    QTest::newRow("short number") << "Д-1" << "Към ф-ра Д-1 от 02.03.2026";
    QTest::newRow("ten digits") << "0000012345" << "Към ф-ра 0000012345/02.03.2026";
    QTest::newRow("long number") << "INV-2026-0000012345" << "Към ф-ра INV-2026-0000012345";
    QTest::newRow("a sale's credit note") << "" << "Към ф-ра 0000000001/02.03.2026";
}

void TestVatMonths::noteSubjectNamesTheInvoice()
{
    QFETCH(QString, invoice);
    QFETCH(QString, subject);
    Months b;
    VatLedger ledger;
    if (invoice.isEmpty()) {
        const qint64 sale = b.single(QStringLiteral("ФА"), QStringLiteral("702"), 100000, QDate(2026, 3, 2));
        QVERIFY(b.service().creditNote(sale, QDate(2026, 3, 6), QStringLiteral("Грешка във фактурата")).ok());
        ledger = b.vat().salesLedger(2026, 3);
    } else {
        const qint64 bought = b.single(QStringLiteral("ФП"), QStringLiteral("602"), 100000, QDate(2026, 3, 2), invoice);
        QVERIFY(b.service().receivedNote(bought, b.note(30000, QDate(2026, 3, 4), QDate(2026, 3, 5))).ok());
        ledger = b.vat().purchaseLedger(2026, 3);
    }
    QCOMPARE(ledger.rows.size(), 2);
    QVERIFY(subject.size() <= 30);
    QCOMPARE(ledger.rows.at(1).basis, subject);
    // The invoice itself keeps its own subject.
    QVERIFY(!ledger.rows.at(0).basis.startsWith(QStringLiteral("Към ф-ра")));
}

// What remains of an invoice of 1 000,00 + 200,00 after notes: the invoice with the debit notes and less the
// credit notes that stand; a reversed note counts for nothing, so 1 200,00 remain and a credit note of 1 000,01 +
// 200,00 is one cent too many.
void TestVatMonths::remainderAfterReversedNotes_data()
{
    QTest::addColumn<bool>("sales");
    QTest::addColumn<bool>("reversedCredit");
    QTest::addColumn<qint64>("further");
    QTest::addColumn<QString>("error");
    const QString tooMuch = QStringLiteral("Известието е за 1\u00A0200,01 EUR, а от фактурата остават 1\u00A0200,00 EUR.");
    QTest::newRow("a supplier's credit note after a reversed one") << false << true << qint64(90000) << QString();
    QTest::newRow("the supplier's credit past the invoice after a reversed one")
        << false << true << qint64(100001) << tooMuch;
    QTest::newRow("the supplier's credit past the invoice after a reversed debit note")
        << false << false << qint64(100001) << tooMuch;
    QTest::newRow("a credit note by lines after a reversed one") << true << true << qint64(90000) << QString();
    QTest::newRow("credit by lines past the invoice after a reversed debit note")
        << true << false << qint64(100001) << tooMuch;
}

void TestVatMonths::remainderAfterReversedNotes()
{
    QFETCH(bool, sales);
    QFETCH(bool, reversedCredit);
    QFETCH(qint64, further);
    QFETCH(QString, error);
    Months b;
    DocumentService s = b.service();
    const QDate day(2026, 3, 2);
    const auto lines = [](qint64 cents) {
        return QList<DocLine>{goodsLine(QStringLiteral("Отстъпка"), 1'000'000, cents * 10'000)};
    };
    qint64 invoice = 0;
    qint64 reversed = 0;
    if (sales) {
        DocumentInput in = tuvel::test::invoice(b.bgWithVat, lines(100000), day);
        in.typeCode = QStringLiteral("ФА");
        invoice = s.save(in, true).id;
        reversed = (reversedCredit ? s.creditNoteLines(invoice, day, lines(30000), QStringLiteral("отстъпка"))
                                   : s.debitNoteLines(invoice, day, lines(20000), QStringLiteral("доплащане")))
                       .id;
    } else {
        invoice = b.single(QStringLiteral("ФП"), QStringLiteral("602"), 100000, day, QStringLiteral("Д-1"));
        ReceivedNote note = b.note(reversedCredit ? 30000 : 20000, day, day);
        note.credit = reversedCredit;
        reversed = s.receivedNote(invoice, note).id;
    }
    QVERIFY(reversed > 0);
    QVERIFY(s.storno(reversed, QDate(2026, 3, 3)).ok());
    QCOMPARE(s.invoiceBalance(invoice), Money{120000});
    ReceivedNote note = b.note(further, QDate(2026, 3, 4), QDate(2026, 3, 4));
    note.number = QStringLiteral("КИ-78");
    const OpResult r = sales ? s.creditNoteLines(invoice, QDate(2026, 3, 4), lines(further), QStringLiteral("връщане"))
                             : s.receivedNote(invoice, note);
    QCOMPARE(r.error, error);
    QCOMPARE(s.invoiceBalance(invoice), Money{error.isEmpty() ? 120000 - further * 12 / 10 : 120000});
}

// A split made by hand holds while the result is what it was made for, and is refused in the files once it is not;
// it is written in the return's file, and a filed month keeps it.
void TestVatMonths::splitByHand()
{
    Months b;
    const QDate march(2026, 3, 10);
    b.single(QStringLiteral("ФА"), QStringLiteral("702"), 100000, march);
    b.single(QStringLiteral("ФП"), QStringLiteral("602"), 26500, march, QStringLiteral("Д-1"));
    const VatService vat = b.vat();
    const QString before = b.content();
    QCOMPARE(vat.splitResult(2026, 3, b.split(10000, 4600, 0, 0, 0), User).error,
             QStringLiteral("Клетки 70 и 71 трябва да дават заедно клетка 50: 147,00 EUR."));
    QCOMPARE(vat.splitResult(2026, 3, b.split(14800, -100, 0, 0, 0), User).error,
             QStringLiteral("Сумата в клетка 71 не може да е отрицателна."));
    QCOMPARE(vat.splitResult(2026, 3, b.split(0, 14700, 100, 0, 0), User).error,
             QStringLiteral("Клетки 80, 81 и 82 трябва да дават заедно клетка 60: 0,00 EUR."));
    QCOMPARE(b.content(), before);
    QVERIFY(vat.splitResult(2026, 3, b.split(10000, 4700, 0, 0, 0), User).ok());
    QCOMPARE(b.lastAction(), QStringLiteral("Резултатът по ЗДДС за 03.2026 е разпределен: клетка 70 100,00, 71 47,00, 80 "
                                            "0,00, 81 0,00, 82 0,00"));

    // DEKLAR.TXT: cell 70 at 516–530, 71 at 531–545.
    VatReturn r = vat.vatReturn(2026, 3);
    const NapFiles files = buildNapFiles(NapHeader{}, r, {}, {}, {});
    QCOMPARE(files.deklar.mid(515, 30), QByteArray("         100.00          47.00"));

    // A sale of 50,00 + 10,00 more makes 50 157,00: the split no longer fits, the usual one shows instead.
    b.single(QStringLiteral("ФА"), QStringLiteral("702"), 5000, march);
    r = vat.vatReturn(2026, 3);
    QVERIFY(!r.splitByHand);
    QCOMPARE(r.cell(QStringLiteral("70")), Money{});
    QCOMPARE(r.cell(QStringLiteral("71")), Money{15700});
    QCOMPARE(r.staleSplit, QStringLiteral("Резултатът е разпределен в клетки 70–82 за внасяне 147,00 EUR и за "
                                          "възстановяване 0,00 EUR, а сега е 157,00 EUR и 0,00 EUR: разпределете го "
                                          "отново."));

    QVERIFY(vat.splitResult(2026, 3, b.split(15700, 0, 0, 0, 0), User).ok());
    QVERIFY(vat.setFiled(2026, 3, true, User).ok());
    QCOMPARE(vat.splitResult(2026, 3, b.split(0, 15700, 0, 0, 0), User).error,
             QStringLiteral("Данъчният период 03.2026 е подаден в НАП."));
    QString refused;
    try {
        b.db->exec(QStringLiteral("UPDATE vat_periods SET cell70_cents = 0 WHERE year = 2026 AND month = 3"));
    } catch (const DbError &e) {
        refused = e.message;
    }
    QCOMPARE(refused, QStringLiteral("Данъчният период е подаден в НАП."));
    QCOMPARE(vat.vatReturn(2026, 3).cell(QStringLiteral("70")), Money{15700});
}

// Cell 70 typed by hand sets off no more than the refunds of the two months before, where the books know them.
// A sale of 2 500,00 + 500,00 in the month: 50 = 500,00. A sale in January or February of 1 000,00 + 200,00 leaves
// tax to pay; a purchase in February of 1 500,00 + 300,00 leaves 60 = 80 = 300,00 carried forward.
void TestVatMonths::setOffByHandLimit_data()
{
    QTest::addColumn<QString>("books");
    QTest::addColumn<int>("month");
    QTest::addColumn<qint64>("c70");
    QTest::addColumn<qint64>("usual70"); // cell 70 of the usual split
    QTest::addColumn<QString>("error");
    const auto limit = [](const char *amount) {
        return QStringLiteral("В клетка 70 може да се приспадне най-много %1 EUR — възстановимият данък от "
                              "предходните два месеца.")
            .arg(QLatin1String(amount));
    };
    // January and February to pay: nothing to set off in March.
    QTest::newRow("nothing to set off") << "paid" << 3 << qint64(50000) << qint64(0) << limit("0,00");
    // February's 300,00: set off in full in March, 71 = 200,00; one cent more is refused.
    QTest::newRow("February's refund") << "refund" << 3 << qint64(30000) << qint64(30000) << QString();
    QTest::newRow("a cent past February's refund") << "refund" << 3 << qint64(30001) << qint64(30000) << limit("300,00");
    // The books begin in March or February: a refund from before them may be set off in March.
    QTest::newRow("both months before the books") << "march" << 3 << qint64(50000) << qint64(0) << QString();
    QTest::newRow("January before the books") << "february" << 3 << qint64(50000) << qint64(0) << QString();
    // Openings for 2027, or a posted order without VAT in January, say nothing of January's and February's
    // results: the books' VAT begins in March, as for a company that moves to the program in the year.
    QTest::newRow("openings of the year") << "openings" << 3 << qint64(50000) << qint64(0) << QString();
    QTest::newRow("a document without VAT before") << "order" << 3 << qint64(50000) << qint64(0) << QString();
    // A registration for VAT in March puts January and February in the books: the company had no refund then.
    QTest::newRow("registered in March") << "registered" << 3 << qint64(50000) << qint64(0) << limit("0,00");
    // Books from February, March's 500,00 all set off by hand: January's refund from before the books comes first,
    // so February's 300,00 remain for April, its third month. The usual split counts them taken in March.
    QTest::newRow("February's refund after a set-off from before the books")
        << "before" << 4 << qint64(30000) << qint64(0) << QString();
    QTest::newRow("past February's refund after a set-off from before the books")
        << "before" << 4 << qint64(30001) << qint64(0) << limit("300,00");
}

void TestVatMonths::setOffByHandLimit()
{
    QFETCH(QString, books);
    QFETCH(int, month);
    QFETCH(qint64, c70);
    QFETCH(qint64, usual70);
    QFETCH(QString, error);
    Months b;
    const QString sale = QStringLiteral("ФА");
    const QString income = QStringLiteral("702");
    if (books == QLatin1String("paid"))
        b.single(sale, income, 100000, QDate(2027, 1, 12));
    if (books == QLatin1String("paid") || books == QLatin1String("february"))
        b.single(sale, income, 100000, QDate(2027, 2, 12));
    if (books == QLatin1String("refund"))
        b.single(sale, income, 100000, QDate(2027, 1, 12));
    if (books == QLatin1String("refund") || books == QLatin1String("before"))
        b.single(QStringLiteral("ФП"), QStringLiteral("602"), 150000, QDate(2027, 2, 12), QStringLiteral("Д-1"));
    if (books == QLatin1String("openings"))
        b.db->exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, amount_cents) "
                                  "VALUES ('501', 2027, 100000)"));
    if (books == QLatin1String("order")) {
        DocumentInput order = PostBooks::order(QStringLiteral("501"), QStringLiteral("503"), 100000);
        order.date = QDate(2027, 1, 5);
        QVERIFY(b.service().save(order, true).ok());
    }
    if (books == QLatin1String("registered"))
        b.db->exec(QStringLiteral("INSERT INTO company (id, name, vat_registered_on) VALUES (1, 'Тест ООД', '2027-03-01')"));
    b.single(sale, income, 250000, QDate(2027, 3, 10));
    if (books == QLatin1String("before")) {
        QVERIFY(b.vat().splitResult(2027, 3, b.split(50000, 0, 0, 0, 0), User).ok());
        b.single(sale, income, 250000, QDate(2027, 4, 10));
    }
    const VatService vat = b.vat();
    QCOMPARE(vat.vatReturn(2027, month).cell(QStringLiteral("50")), Money{50000});
    QCOMPARE(vat.vatReturn(2027, month).cell(QStringLiteral("70")), Money{usual70});
    const QString before = b.content();
    QCOMPARE(vat.splitResult(2027, month, b.split(c70, 50000 - c70, 0, 0, 0), User).error, error);
    const VatReturn r = vat.vatReturn(2027, month);
    if (!error.isEmpty()) {
        QCOMPARE(b.content(), before);
        QVERIFY(!r.splitByHand);
    }
    const qint64 filed70 = error.isEmpty() ? c70 : usual70;
    QCOMPARE(r.cell(QStringLiteral("70")), Money{filed70});
    QCOMPARE(r.cell(QStringLiteral("71")), Money{50000 - filed70});
    // DEKLAR.TXT: cell 70 at 516–530, 71 at 531–545.
    QCOMPARE(buildNapFiles(NapHeader{}, r, {}, {}, {}).deklar.mid(515, 30), filed(filed70) + filed(50000 - filed70));
}

// March sets off by hand February's refund of 300,00; a sale of 1 500,00 + 300,00 entered in February afterwards
// takes the refund away (20 = 40 = 300,00): the split stays out of the return, whose 500,00 are paid, until made anew.
void TestVatMonths::setOffByHandOfARefundGone()
{
    Months b;
    b.single(QStringLiteral("ФА"), QStringLiteral("702"), 100000, QDate(2027, 1, 12));
    b.single(QStringLiteral("ФП"), QStringLiteral("602"), 150000, QDate(2027, 2, 12), QStringLiteral("Д-1"));
    b.single(QStringLiteral("ФА"), QStringLiteral("702"), 250000, QDate(2027, 3, 10));
    const VatService vat = b.vat();
    QVERIFY(vat.splitResult(2027, 3, b.split(30000, 20000, 0, 0, 0), User).ok());
    QVERIFY(vat.vatReturn(2027, 3).splitByHand);
    b.single(QStringLiteral("ФА"), QStringLiteral("702"), 150000, QDate(2027, 2, 20));
    const VatReturn r = vat.vatReturn(2027, 3);
    QVERIFY(!r.splitByHand);
    QCOMPARE(r.cell(QStringLiteral("70")), Money{});
    QCOMPARE(r.cell(QStringLiteral("71")), Money{50000});
    QCOMPARE(r.staleSplit, QStringLiteral("В клетка 70 са приспаднати 300,00 EUR, а от предходните два месеца могат да "
                                          "се приспаднат най-много 0,00 EUR: разпределете резултата отново."));
}

// The books begin in March 2027, whose sale of 4 000,00 + 800,00 gives 50 = 800,00, split 70 = 500,00 (February's
// refund from the program before) and 71 = 300,00. A sale of 1 000,00 + 200,00 dated in January, keyed afterwards,
// puts January and February in the books, with no refund: a month not filed sets off nothing of its 800,00 until
// split anew, a filed one stays as it was filed, in its files too.
void TestVatMonths::splitAfterTheBooksBeginEarlier_data()
{
    QTest::addColumn<bool>("filedMonth");
    QTest::newRow("not filed") << false;
    QTest::newRow("filed") << true;
}

void TestVatMonths::splitAfterTheBooksBeginEarlier()
{
    QFETCH(bool, filedMonth);
    Months b;
    CompanyInfo company;
    company.name = QStringLiteral("Тест Трейд ООД");
    company.eik = QStringLiteral("175074752");
    company.vatNumber = QStringLiteral("BG175074752");
    company.address = QStringLiteral("ул. Шипка 6, София");
    CompanyService(b.d()).insertCompany(company);
    QCOMPARE(CompanyAdmin(b.d(), User).setSubmitter(test::sofiaSubmitter(User)).error, QString());
    b.single(QStringLiteral("ФА"), QStringLiteral("702"), 400000, QDate(2027, 3, 10));
    const VatService vat = b.vat();
    QCOMPARE(vat.splitResult(2027, 3, b.split(50000, 30000, 0, 0, 0), User).error, QString());
    if (filedMonth)
        QVERIFY(vat.setFiled(2027, 3, true, User).ok());
    b.single(QStringLiteral("ФА"), QStringLiteral("702"), 100000, QDate(2027, 1, 12));

    const VatReturn r = vat.vatReturn(2027, 3);
    const qint64 c70 = filedMonth ? 50000 : 0;
    QCOMPARE(r.splitByHand, filedMonth);
    QCOMPARE(r.cell(QStringLiteral("70")), Money{c70});
    QCOMPARE(r.cell(QStringLiteral("71")), Money{80000 - c70});
    const QString stale = filedMonth ? QString()
                                     : QStringLiteral("В клетка 70 са приспаднати 500,00 EUR, а от предходните два "
                                                      "месеца могат да се приспаднат най-много 0,00 EUR: разпределете "
                                                      "резултата отново.");
    QCOMPARE(r.staleSplit, stale);

    QTemporaryDir folder;
    const NapExport written = writeNapFiles(vat, 2027, 3, folder.path());
    QFile deklar(folder.filePath(QStringLiteral("DEKLAR.TXT")));
    if (!filedMonth) {
        QCOMPARE(written.error, stale + QStringLiteral(" Отворете „ДДС › Справка-декларация › Разпредели резултата“."));
        QVERIFY(!deklar.exists());
        return;
    }
    QCOMPARE(written.error, QString());
    QVERIFY(deklar.open(QIODevice::ReadOnly));
    // Cell 70 at 516–530, 71 at 531–545.
    QCOMPARE(deklar.readAll().mid(515, 30), filed(50000) + filed(30000));
}

// January 2027, not filed: a purchase of 1 000,00 + 200,00, 60 = 80 = 200,00. February: a sale of 1 500,00 +
// 300,00, 50 = 300,00, of which January's 200,00 are set off (70) and 100,00 paid (71), worked out or split by hand
// so, and February is marked filed. A supplier's invoice of 15.01 for 1 500,00 + 300,00 comes afterwards and goes
// to January, whose refund becomes 500,00: February stays 200,00 / 100,00 as filed, in its file too, and January's
// other 300,00 carry on into March, its third month (ЗДДС, чл. 92, ал. 1). March, a sale of 500,00 + 100,00 or of
// 2 000,00 + 400,00: 70 = 100,00 or 300,00, the rest paid. With February unmarked, a split worked out is worked out
// again: February sets off 300,00 and leaves March 200,00; a split by hand stays.
void TestVatMonths::filedSetOffAfterAnEarlierPurchase_data()
{
    QTest::addColumn<bool>("byHand");
    QTest::addColumn<qint64>("marchSale");
    QTest::addColumn<qint64>("march70");
    QTest::addColumn<qint64>("february70Unmarked");
    QTest::addColumn<qint64>("march70Unmarked");
    QTest::newRow("worked out, March to pay 100,00") << false << qint64(50000) << qint64(10000) << qint64(30000)
                                                     << qint64(10000);
    QTest::newRow("worked out, March to pay 400,00") << false << qint64(200000) << qint64(30000) << qint64(30000)
                                                     << qint64(20000);
    QTest::newRow("by hand, March to pay 400,00") << true << qint64(200000) << qint64(30000) << qint64(20000)
                                                  << qint64(30000);
}

void TestVatMonths::filedSetOffAfterAnEarlierPurchase()
{
    QFETCH(bool, byHand);
    QFETCH(qint64, marchSale);
    QFETCH(qint64, march70);
    QFETCH(qint64, february70Unmarked);
    QFETCH(qint64, march70Unmarked);
    Months b;
    const VatService vat = b.vat();
    const QString sale = QStringLiteral("ФА");
    const QString income = QStringLiteral("702");
    b.single(QStringLiteral("ФП"), QStringLiteral("602"), 100000, QDate(2027, 1, 12), QStringLiteral("Д-1"));
    b.single(sale, income, 150000, QDate(2027, 2, 10));
    if (byHand)
        QCOMPARE(vat.splitResult(2027, 2, b.split(20000, 10000, 0, 0, 0), User).error, QString());
    QCOMPARE(vat.vatReturn(2027, 2).cell(QStringLiteral("70")), Money{20000});
    QVERIFY(vat.setFiled(2027, 2, true, User).ok());
    b.single(QStringLiteral("ФП"), QStringLiteral("602"), 150000, QDate(2027, 1, 15), QStringLiteral("Д-2"));
    QCOMPARE(vat.vatReturn(2027, 1).cell(QStringLiteral("60")), Money{50000});

    VatReturn february = vat.vatReturn(2027, 2);
    QCOMPARE(february.splitByHand, byHand);
    QCOMPARE(february.staleSplit, QString());
    QCOMPARE(february.cell(QStringLiteral("70")), Money{20000});
    QCOMPARE(february.cell(QStringLiteral("71")), Money{10000});
    // DEKLAR.TXT: cell 70 at 516–530, 71 at 531–545.
    QCOMPARE(buildNapFiles(NapHeader{}, february, {}, {}, {}).deklar.mid(515, 30), filed(20000) + filed(10000));

    b.single(sale, income, marchSale, QDate(2027, 3, 10));
    VatReturn march = vat.vatReturn(2027, 3);
    QCOMPARE(march.cell(QStringLiteral("70")), Money{march70});
    QCOMPARE(march.cell(QStringLiteral("71")), Money{marchSale / 5 - march70});

    QVERIFY(vat.setFiled(2027, 2, false, User).ok());
    february = vat.vatReturn(2027, 2);
    QCOMPARE(february.splitByHand, byHand);
    QCOMPARE(february.cell(QStringLiteral("70")), Money{february70Unmarked});
    QCOMPARE(february.cell(QStringLiteral("71")), Money{30000 - february70Unmarked});
    march = vat.vatReturn(2027, 3);
    QCOMPARE(march.cell(QStringLiteral("70")), Money{march70Unmarked});
}

// January 2027: a purchase of 1 000,00 + 200,00, 60 = 200,00. February: a sale of 1 500,00 + 300,00, 50 = 300,00,
// split by hand 70 = 0,00 / 71 = 300,00; a sale of 100,00 + 20,00 more makes 50 = 320,00 and the split stale. The
// month is not marked filed with a split its files refuse, and the split by hand stays; split again (20,00 /
// 300,00) the month is marked filed with it.
void TestVatMonths::filingAStaleSplitIsRefused()
{
    Months b;
    const VatService vat = b.vat();
    const QString sale = QStringLiteral("ФА");
    const QString income = QStringLiteral("702");
    b.single(QStringLiteral("ФП"), QStringLiteral("602"), 100000, QDate(2027, 1, 12), QStringLiteral("Д-1"));
    b.single(sale, income, 150000, QDate(2027, 2, 10));
    QCOMPARE(vat.splitResult(2027, 2, b.split(0, 30000, 0, 0, 0), User).error, QString());
    b.single(sale, income, 10000, QDate(2027, 2, 11));
    QCOMPARE(vat.vatReturn(2027, 2).cell(QStringLiteral("50")), Money{32000});

    const QString before = b.content();
    QCOMPARE(vat.setFiled(2027, 2, true, User).error,
             QStringLiteral("Резултатът е разпределен в клетки 70–82 за внасяне 300,00 EUR и за възстановяване 0,00 "
                            "EUR, а сега е 320,00 EUR и 0,00 EUR: разпределете го отново. Отворете „ДДС › "
                            "Справка-декларация › Разпредели резултата“."));
    QCOMPARE(b.content(), before);
    QVERIFY(!vat.isFiled(2027, 2));

    QCOMPARE(vat.splitResult(2027, 2, b.split(2000, 30000, 0, 0, 0), User).error, QString());
    QCOMPARE(vat.setFiled(2027, 2, true, User).error, QString());
    const VatReturn february = vat.vatReturn(2027, 2);
    QVERIFY(february.splitByHand);
    QCOMPARE(february.cell(QStringLiteral("70")), Money{2000});
    QCOMPARE(february.cell(QStringLiteral("71")), Money{30000});
    QVERIFY(vat.setFiled(2027, 2, false, User).ok());
    QCOMPARE(vat.vatReturn(2027, 2).cell(QStringLiteral("70")), Money{2000});
}

// January 2027: a purchase of 1 000,00 + 200,00, 60 = 200,00; February: a sale of 1 500,00 + 300,00, 50 = 300,00,
// marked filed with no split kept, as a file of before such splits were kept holds it: 200,00 set off (70) and
// 100,00 paid (71), worked out. A supplier's invoice of 15.01 for 1 500,00 + 300,00 makes January's refund 500,00
// and February's split, worked out again, 300,00 / 0,00: the return and the split's form say that it is worked out
// from the books, not kept. Unmarked and marked again, the month keeps 300,00 / 0,00 as shown.
void TestVatMonths::monthFiledWithoutAKeptSplit()
{
    Months b;
    const VatService vat = b.vat();
    b.single(QStringLiteral("ФП"), QStringLiteral("602"), 100000, QDate(2027, 1, 12), QStringLiteral("Д-1"));
    b.single(QStringLiteral("ФА"), QStringLiteral("702"), 150000, QDate(2027, 2, 10));
    b.db->exec(QStringLiteral("INSERT INTO vat_periods (year, month, filed_at, filed_by) VALUES (2027, 2, "
                              "'2027-03-10T10:00:00', 'ivan')"));
    const QString unkept = QStringLiteral("Месецът е отбелязан като подаден, без разпределението в клетки 70 и 71 да "
                                          "бъде запазено: то се изчислява от книгите, както са сега. С „Отмени "
                                          "подаването“, „Разпредели резултата“ със сумите, подадени в НАП, и "
                                          "„Отбележи като подадена“ то се запазва такова, каквото е подадено.");
    VatReturn february = vat.vatReturn(2027, 2);
    QCOMPARE(february.cell(QStringLiteral("70")), Money{20000});
    QCOMPARE(february.cell(QStringLiteral("71")), Money{10000});
    QCOMPARE(february.unkeptSplit, unkept);
    QCOMPARE(vat.vatReturn(2027, 1).unkeptSplit, QString());

    b.single(QStringLiteral("ФП"), QStringLiteral("602"), 150000, QDate(2027, 1, 15), QStringLiteral("Д-2"));
    february = vat.vatReturn(2027, 2);
    QCOMPARE(february.cell(QStringLiteral("70")), Money{30000});
    QCOMPARE(february.cell(QStringLiteral("71")), Money{});
    QCOMPARE(february.unkeptSplit, unkept);

    QVERIFY(vat.setFiled(2027, 2, false, User).ok());
    QVERIFY(vat.setFiled(2027, 2, true, User).ok());
    february = vat.vatReturn(2027, 2);
    QCOMPARE(february.unkeptSplit, QString());
    QCOMPARE(february.cell(QStringLiteral("70")), Money{30000});
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT cell70_cents || '/' || cell71_cents || '/' || split_at_filing FROM "
                                         "vat_periods WHERE year = 2027 AND month = 2"))
                 .toString(),
             QStringLiteral("30000/0/1"));
}

// A supplier's invoice of 20.01.2027, 10 000,00 + 2 000,00, entered with January filed, takes its credit in
// February; January is then unmarked. Its storno of 25.01 takes the credit back in February: refused while February
// is filed; with February open, January's cell 41 stays 0,00 and February's comes to 0,00.
void TestVatMonths::stornoBeforeTheMonthOfItsCredit()
{
    Months b;
    const VatService vat = b.vat();
    QVERIFY(vat.setFiled(2027, 1, true, User).ok());
    const qint64 invoice =
        b.single(QStringLiteral("ФП"), QStringLiteral("602"), 1000000, QDate(2027, 1, 20), QStringLiteral("Д-9"));
    QCOMPARE(vat.entries(invoice)[0].period, QStringLiteral("2027-02"));
    QVERIFY(vat.setFiled(2027, 1, false, User).ok());

    QVERIFY(vat.setFiled(2027, 2, true, User).ok());
    const QString before = b.content();
    QCOMPARE(b.service().storno(invoice, QDate(2027, 1, 25)).error,
             QStringLiteral("ДДС по документа е деклариран за 02.2027, който е подаден в НАП. Сторнирайте с дата "
                            "след 02.2027 в неподаден период."));
    QCOMPARE(b.content(), before);
    QVERIFY(vat.setFiled(2027, 2, false, User).ok());

    const OpResult storno = b.service().storno(invoice, QDate(2027, 1, 25));
    QCOMPARE(storno.error, QString());
    QCOMPARE(vat.entries(storno.id)[0].period, QStringLiteral("2027-02"));
    QCOMPARE(rowsOf(vat.purchaseLedger(2027, 1)), QString());
    QCOMPARE(vat.vatReturn(2027, 1).cell(QStringLiteral("41")), Money{});
    QCOMPARE(vat.vatReturn(2027, 2).cell(QStringLiteral("41")), Money{});
    QVERIFY(vat.check(2027, 1).agrees());
    QVERIFY(vat.check(2027, 2).agrees());
}

// A month is written as the file keeps it, "yyyy-MM", as a date's own text gives it.
void TestVatMonths::monthTextIsTheStoredForm()
{
    QCOMPARE(ym(987, 3), QStringLiteral("0987-03"));
    for (const int year : {1000, 2025, 9999}) {
        for (int month = 1; month <= 12; ++month)
            QCOMPARE(ym(year, month), QDate(year, month, 1).toString(QStringLiteral("yyyy-MM")));
    }
}

QTEST_GUILESS_MAIN(TestVatMonths)
#include "tst_vatmonths.moc"
