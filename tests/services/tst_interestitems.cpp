#include "interestfixture.h"

#include "services/documents.h"
#include "testsupport.h"

using namespace tuvel;
using tuvel::test::Actor;
using tuvel::test::Interest;
using tuvel::test::LedgerBooks;

class TestInterestItems : public QObject {
    Q_OBJECT

private slots:
    void interestOwed();
    void interestTakenBack_data();
    void interestTakenBack();
};

namespace {

// The receivable items of the partner left to pay or overpaid, as "reference amount paid".
QStringList openOf(const Interest &b)
{
    QStringList open;
    for (const OpenItem &item : b.settlements().items(SettlementSide::Receivable, true)) {
        if (item.partnerId == b.alfa)
            open << QStringLiteral("%1 %2 %3").arg(item.reference(), item.amount.toString(), item.paid.toString());
    }
    return open;
}

// What the ageing holds for the partner on the day.
Money agedOf(const Interest &b, const QDate &asOf)
{
    Money total;
    for (const AgeingRow &row : b.service().ageing(SettlementSide::Receivable, asOf)) {
        if (row.partnerId == b.alfa)
            total += row.total();
    }
    return total;
}

} // namespace

// Late interest charged is owed by the customer: an item of its own beside the invoice, counted in the ageing and the
// credit check, paid as any item is, and earning no interest of its own.
void TestInterestItems::interestOwed()
{
    Interest b;
    const QString invoice = b.overdueAtTenPercent();
    const QDate april1(2026, 4, 1);
    // 1 000,00 × 10 % × 60 days (01.02–01.04) / 365 = 16,438356 = 16,44, charged by a draft: owed once it is posted.
    const OpResult charged = b.service().chargeInterest(0, april1, QStringLiteral("702"), false);
    QCOMPARE(b.entries(charged), QStringLiteral("411/702 1644"));
    QCOMPARE(openOf(b), QStringList{QStringLiteral("ФА 1 %1 0,00").arg(Money{100000}.toString())});
    QCOMPARE(DocumentService(b.d(), Actor, PostingAccounts{}).post(charged.id).error, QString());
    const QString order = DocumentRepository(b.d()).reference(charged.id);
    QCOMPARE(openOf(b), (QStringList{QStringLiteral("ФА 1 %1 0,00").arg(Money{100000}.toString()),
                                     order + QStringLiteral(" 16,44 0,00")}));
    const std::optional<OpenItem> interest = [&]() -> std::optional<OpenItem> {
        for (const OpenItem &item : b.settlements().items(SettlementSide::Receivable, true))
            if (item.key != invoice)
                return item;
        return std::nullopt;
    }();
    QVERIFY(interest);
    QCOMPARE(interest->docDate, april1);
    QCOMPARE(interest->dueDate, april1);
    QCOMPARE(agedOf(b, april1), Money{101644});
    QCOMPARE(b.service().credit(b.alfa).owed, Money{101644});
    QCOMPARE(b.service().credits().value(b.alfa).owed, Money{101644});

    // A limit of 1 016,44 lets no new invoice of 16,44 through: 1 032,88 would be owed.
    QCOMPARE(b.service().setBlocksCredit(true).error, QString());
    QCOMPARE(b.service().setPartnerTerms(b.alfa, 0, Money{101644}).error, QString());
    Document next;
    next.typeCode = QStringLiteral("ФА");
    next.kind = DocKind::Sell;
    next.partnerId = b.alfa;
    next.vatBase = Money{1644};
    next.vatAmount = Money{0};
    QCOMPARE(b.service().creditProblem(next),
             QStringLiteral("Кредитният лимит на клиента е %1 EUR. Той дължи %1 EUR и с този документ за 16,44 EUR "
                            "става %2 EUR. Вдигнете лимита във формата на клиента или изключете контрола от "
                            "„Продажби › Вземания“.")
                 .arg(Money{101644}.toString(), Money{103288}.toString()));

    // 1 016,44 paid on 02.04, the invoice and its interest: nothing is left open, nothing overpaid.
    SettlementInput onInvoice;
    onInvoice.key = invoice;
    onInvoice.amount = Money{100000};
    SettlementInput onInterest;
    onInterest.key = interest->key;
    onInterest.amount = Money{1644};
    b.payment(QDate(2026, 4, 2), {LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), 101644, b.alfa)},
              {onInvoice, onInterest});
    QCOMPARE(openOf(b), QStringList());
    QCOMPARE(agedOf(b, QDate(2026, 4, 2)), Money{});
    QCOMPARE(b.service().credit(b.alfa).owed, Money{});
    // The interest paid on 02.04 earned none: a later run finds nothing.
    QString problem;
    QVERIFY(b.service().interest(QDate(2026, 6, 30), 0, &problem).isEmpty());
    QCOMPARE(problem, QString());
}

void TestInterestItems::interestTakenBack_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("refusal"); // of the order's storno; "%1" the order
    QTest::addColumn<QStringList>("open"); // the items left, "%1" the order
    QTest::addColumn<qint64>("aged");
    // The order's storno before any payment takes its item back: the invoice alone is owed.
    QTest::newRow("stornoed unpaid") << QStringLiteral("storno") << QString()
                                     << QStringList{QStringLiteral("ФА 1 1 000,00 0,00")} << qint64(100000);
    // Paid, the order is stornoed only after its payment, as an invoice is.
    QTest::newRow("stornoed paid") << QStringLiteral("paid")
                                   << QStringLiteral("По %1 има осчетоводени плащания за 16,44 EUR. Сторнирайте първо "
                                                     "плащанията, после документа.")
                                   << QStringList{QStringLiteral("ФА 1 1 000,00 0,00")} << qint64(100000);
    // The invoice paid whole on 10.02, keyed after: 9 days owed, 1 000,00 × 10 % × 9 / 365 = 2,465753 = 2,47; the
    // run of 30.04 gives back 16,44 − 2,47 = 13,97, which goes off the item of the order that charged those days.
    QTest::newRow("given back by a later run") << QStringLiteral("given back") << QString()
                                               << QStringList{QStringLiteral("%1 2,47 0,00")} << qint64(247);
}

// The storno of an order of interest, or a later run that gives some back, takes its item back.
void TestInterestItems::interestTakenBack()
{
    QFETCH(QString, way);
    QFETCH(QString, refusal);
    QFETCH(QStringList, open);
    QFETCH(qint64, aged);
    Interest b;
    const QString invoice = b.overdueAtTenPercent();
    const QDate april1(2026, 4, 1);
    const OpResult charged = b.service().chargeInterest(0, april1, QStringLiteral("702"), true);
    QCOMPARE(b.entries(charged), QStringLiteral("411/702 1644"));
    const QString order = DocumentRepository(b.d()).reference(charged.id);
    const QString item = QStringLiteral("item:%1").arg(
        b.db->scalar(QStringLiteral("SELECT id FROM open_items WHERE interest_doc_id = ?"), {charged.id}).toLongLong());
    DocumentService documents(b.d(), Actor, PostingAccounts{});
    if (way == QLatin1String("given back")) {
        b.payOn(invoice, QDate(2026, 2, 10), 100000);
        QCOMPARE(b.entries(b.service().chargeInterest(0, QDate(2026, 4, 30), QStringLiteral("702"), true)),
                 QStringLiteral("702/411 1397"));
    } else {
        if (way == QLatin1String("paid"))
            b.payOn(item, QDate(2026, 4, 2), 1644);
        QCOMPARE(documents.storno(charged.id, QDate(2026, 4, 10)).error, refusal.replace(QStringLiteral("%1"), order));
    }
    for (QString &text : open)
        text.replace(QStringLiteral("%1"), order).replace(QStringLiteral("1 000,00"), Money{100000}.toString());
    QCOMPARE(openOf(b), open);
    QCOMPARE(agedOf(b, QDate(2026, 4, 30)), Money{aged});
    QCOMPARE(b.service().credit(b.alfa).owed, Money{aged});
}

QTEST_GUILESS_MAIN(TestInterestItems)
#include "tst_interestitems.moc"
