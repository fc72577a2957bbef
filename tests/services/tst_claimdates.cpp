// An impairment or a write-off is not dated before the document of its item: the claim does not exist yet.

#include "doubtfulfixture.h"

#include "core/documentrepository.h"

using namespace tuvel;
using tuvel::test::Doubtful;
using tuvel::test::LedgerBooks;

namespace {

// Every row is measured from this day. The expected refusals spell it out as 10.01.2027, so
// changing it here means changing those texts too.
const QDate Invoiced(2027, 1, 10);

// ФА 1 to Алфа and ФП 2 from Бета, each 1 000,00 without VAT, dated 10.01.2027, due 10.02.2027.
struct Claims : Doubtful {
    // Members are initialised in declaration order, after the base that supplies alfa and beta.
    // The sale is therefore entered first and the purchase second, matching the ФА 1 and ФП 2
    // quoted in the expected refusals.
    QString sold = LedgerBooks::docKey(sale(alfa, Invoiced, 100000, 0, QDate(2027, 2, 10)));
    QString bought = LedgerBooks::docKey(invoice(QStringLiteral("ФП"), DocKind::Buy, beta, Invoiced, 100000, 0,
                                                 QDate(2027, 2, 10)));

    // Any operation other than "impair" and "write off" falls through to the payable, so a
    // misspelt name in a row would test the wrong item. Only impair is given an amount; the
    // write-offs are expected to take the whole open 1 000,00. With post false the result is a
    // draft, whose id the test then redates.
    OpResult claim(const QString &operation, const QDate &on, bool post) const
    {
        if (operation == QLatin1String("impair"))
            return service().impair(sold, Money{100000}, on, QStringLiteral("699"), QStringLiteral("491"),
                                    QStringLiteral("709"), post);
        if (operation == QLatin1String("write off"))
            return service().writeOff(sold, on, QStringLiteral("699"), post, false);
        return service().writeOff(bought, on, QStringLiteral("709"), post, false);
    }

    // The draft saved again from the document form with another date.
    OpResult redate(qint64 id, const QDate &on) const
    {
        // The loaded document is dereferenced without a check, so id must belong to a stored
        // draft.
        const Document stored = *DocumentRepository(d()).load(id);
        DocumentInput input;
        input.id = id;
        input.typeCode = stored.typeCode;
        input.date = on;
        input.partnerId = stored.partnerId;
        input.basis = stored.basis;
        // Lines, basis, partner and settlements go back as they were stored, so that the date is
        // the only thing the save changes.
        input.settlements = settlements().forDocument(id);
        return documents().saveLines(input, stored.lines, false);
    }

    QString status(qint64 id) const
    {
        return db->scalar(QStringLiteral("SELECT status FROM documents WHERE id = ?"), {id}).toString();
    }
};

} // namespace

class TestClaimDates : public QObject {
    Q_OBJECT

private slots:
    void notBeforeTheInvoice_data();
    void notBeforeTheInvoice();
};

void TestClaimDates::notBeforeTheInvoice_data()
{
    QTest::addColumn<QString>("operation"); // "impair", "write off" the receivable, "write off payable"
    QTest::addColumn<QDate>("on");
    QTest::addColumn<bool>("redated");  // saved as a draft on the invoice's day, dated `on` since, then posted
    QTest::addColumn<QString>("refusal"); // empty: accepted
    // Each entry is debit/credit and the amount in hundredths: "699/411 100000" is 1 000,00.
    // Refused rows leave the list empty, and the test returns before reading it.
    QTest::addColumn<QStringList>("lines");

    // Only the claim's date is filled in through %1, already formatted as day.month.year; the item
    // and its document's date are fixed text.
    const QString impairment = QStringLiteral("Обезценката по ФА 1 · Алфа не може да е с дата %1, преди документа "
                                              "от 10.01.2027.");
    const QString writeOff = QStringLiteral("Отписването по ФА 1 · Алфа не може да е с дата %1, преди документа от "
                                            "10.01.2027.");
    // Together with the rows on Invoiced this pins the boundary: the 9th is refused, the 10th
    // itself is accepted.
    const QDate dayBefore(2027, 1, 9);
    // The working date of 12.2026 the claim form used to propose.
    QTest::newRow("impair on the working date before it")
        << "impair" << QDate(2026, 12, 31) << false << impairment.arg(QStringLiteral("31.12.2026")) << QStringList{};
    QTest::newRow("impair the day before") << "impair" << dayBefore << false
                                           << impairment.arg(QStringLiteral("09.01.2027")) << QStringList{};
    QTest::newRow("impair on the invoice's day")
        << "impair" << Invoiced << false << QString() << QStringList{QStringLiteral("699/491 100000")};
    QTest::newRow("write off the day before") << "write off" << dayBefore << false
                                              << writeOff.arg(QStringLiteral("09.01.2027")) << QStringList{};
    QTest::newRow("write off on the invoice's day")
        << "write off" << Invoiced << false << QString() << QStringList{QStringLiteral("699/411 100000")};
    QTest::newRow("write off a payable the day before")
        << "write off payable" << dayBefore << false
        << QStringLiteral("Отписването по ФП 2 · Бета не може да е с дата 09.01.2027, преди документа от 10.01.2027.")
        << QStringList{};
    QTest::newRow("write off a payable on the invoice's day")
        << "write off payable" << Invoiced << false << QString() << QStringList{QStringLiteral("401/709 100000")};
    QTest::newRow("impairment draft dated the day before")
        << "impair" << dayBefore << true << impairment.arg(QStringLiteral("09.01.2027")) << QStringList{};
    QTest::newRow("write-off draft dated the day before")
        << "write off" << dayBefore << true << writeOff.arg(QStringLiteral("09.01.2027")) << QStringList{};
    QTest::newRow("payable's write-off draft dated the day before")
        << "write off payable" << dayBefore << true
        << QStringLiteral("Отписването по ФП 2 · Бета не може да е с дата 09.01.2027, преди документа от 10.01.2027.")
        << QStringList{};
    // Goes through the same save and redate as the refused drafts, which shows that it is the date
    // that stops them and not the second save.
    QTest::newRow("write-off draft dated on the invoice's day")
        << "write off" << Invoiced << true << QString() << QStringList{QStringLiteral("699/411 100000")};
}

// Refused, nothing is written: no expense of 2026 or of the 9th for a claim of the 10th, 411 and 401 keep their
// 1 000,00 and the item stays open. Accepted, the one line of the whole 1 000,00 stands.
void TestClaimDates::notBeforeTheInvoice()
{
    QFETCH(QString, operation);
    QFETCH(QDate, on);
    QFETCH(bool, redated);
    QFETCH(QString, refusal);
    QFETCH(QStringList, lines);
    // Built anew for each row, so postings of one row cannot reach the balances or document
    // numbers of the next.
    Claims c;

    qint64 draft = 0;
    if (redated) {
        // The draft starts on a permitted day, and moving it must succeed even to the 9th: the
        // refusal is expected at posting, not at saving.
        const OpResult saved = c.claim(operation, Invoiced, false);
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        draft = saved.id;
        const OpResult dated = c.redate(draft, on);
        QVERIFY2(dated.ok(), qPrintable(dated.error));
    }
    // Taken after the draft is saved and redated, so the comparison below covers the refused
    // attempt alone.
    const QString before = tuvel::test::snapshot(c.d());
    const OpResult done = redated ? c.documents().post(draft) : c.claim(operation, on, true);
    if (!refusal.isEmpty()) {
        QCOMPARE(done.error, refusal);
        QCOMPARE(tuvel::test::snapshot(c.d()), before);
        if (redated)
            QCOMPARE(c.status(draft), docstatus::Draft);
        // Both invoices exist in every row, whichever one is claimed. Balances are debit less
        // credit, hence the minus on 401.
        QCOMPARE(c.balance(QStringLiteral("411")), qint64(100000));
        QCOMPARE(c.balance(QStringLiteral("401")), qint64(-100000));
        QCOMPARE(c.balance(QStringLiteral("699")), qint64(0));
        return;
    }
    QVERIFY2(done.ok(), qPrintable(done.error));
    // A redated draft is posted under its own id; a direct claim reports the id of the document it
    // created.
    const qint64 id = redated ? draft : done.id;
    QCOMPARE(c.status(id), docstatus::Posted);
    QCOMPARE(c.lines(id), lines);
}

QTEST_GUILESS_MAIN(TestClaimDates)
#include "tst_claimdates.moc"
