// The credit note of a whole invoice that was paid: the payments stay, what was paid is the client's credit.

#include "postfixture.h"

#include "services/currencies.h"
#include "services/settlements.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString Actor = QStringLiteral("Иван Петров");

// Sales to Бета, a bank account in euro and one in USD.
struct CreditBooks : PostBooks {
    CreditBooks()
    {
        account(QStringLiteral("504"), QStringLiteral("active_passive"));
        account(QStringLiteral("624"), QStringLiteral("expense"));
        account(QStringLiteral("724"), QStringLiteral("income"));
        db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code) VALUES ('bank', 'Банка', '503')"));
        usd = db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, currency) "
                                      "VALUES ('bank', 'Банка USD', '504', 'USD')"))
                  .lastInsertId()
                  .toLongLong();
    }
    qint64 usd = 0;

    // 100,00 EUR, or 1 000,00 USD at 1,17 USD for 1 EUR, with 20 % VAT.
    OpResult sale(bool dollars)
    {
        DocumentInput in = single(QStringLiteral("ФА"), bgPlain, QStringLiteral("702"), dollars ? 100000 : 10000);
        if (dollars) {
            in.extras.currency = QStringLiteral("USD");
            in.extras.fxRate = Decimal{1'170'000};
        }
        return service().save(in, true);
    }
    OpResult pay(bool dollars, qint64 invoice, qint64 cents)
    {
        if (dollars)
            return CurrencyService{d(), Actor}.pay(QStringLiteral("doc:%1").arg(invoice), Day, usd, Money{cents},
                                                   Decimal{1'170'000}, true, std::nullopt);
        return PostBooks::pay(cents, {settle(invoice, cents)});
    }
    // The invoice's item as "amount/paid/currency amount/currency paid/reversed or open".
    QString item(qint64 invoice) const
    {
        const OpenItem i = SettlementService{d()}.item(QStringLiteral("doc:%1").arg(invoice)).value();
        return QStringLiteral("%1/%2/%3/%4/%5")
            .arg(i.amount.cents)
            .arg(i.paid.cents)
            .arg(i.fxAmount.cents)
            .arg(i.fxPaid.cents)
            .arg(i.reversed ? "reversed" : "open");
    }
    // What the items of the receivables leave owed, which the partner's account must hold.
    qint64 owed() const
    {
        qint64 sum = 0;
        for (const OpenItem &i : SettlementService{d()}.items(SettlementSide::Receivable, false))
            sum += i.reversed ? 0 : (i.amount - i.paid).cents;
        return sum;
    }
};

} // namespace

class TestWholeCreditNote : public QObject {
    Q_OBJECT

private slots:
    void ofPaidInvoice_data();
    void ofPaidInvoice();
};

void TestWholeCreditNote::ofPaidInvoice_data()
{
    QTest::addColumn<bool>("dollars");   // the sale in USD at 1,17 rather than in euro
    QTest::addColumn<qint64>("paid");    // cents of the invoice's currency, paid before the note
    QTest::addColumn<QString>("note");   // the note's VAT base and VAT, in euro cents
    QTest::addColumn<QString>("item");   // amount, paid, currency amount, currency paid, reversed
    QTest::addColumn<qint64>("account"); // 411 after the note, debit positive

    // 100,00 + 20,00 VAT; the note takes both back: 120,00 − 120,00 = 0,00 owed, so the paid amount is the
    // client's credit on the item, as the balance of 411 is.
    QTest::newRow("unpaid") << false << qint64(0) << "-10000/-2000" << "0/0/0/0/reversed" << qint64(0);
    QTest::newRow("partly paid") << false << qint64(5000) << "-10000/-2000" << "0/5000/0/0/open" << qint64(-5000);
    QTest::newRow("paid in full") << false << qint64(12000) << "-10000/-2000" << "0/12000/0/0/open" << qint64(-12000);
    // 1 000,00 + 200,00 USD at 1,17: 854,70 + 170,94 = 1 025,64 EUR; 600,00 USD paid at 1,17 are 512,82 EUR, half of
    // the book value, with no difference. The note takes 1 200,00 USD back too.
    QTest::newRow("half paid in dollars")
        << true << qint64(60000) << "-85470/-17094" << "0/51282/0/60000/open" << qint64(-51282);
}

// The credit note of a whole invoice after payments: the note takes back the invoice's VAT, the payments stay and
// what was paid is the client's credit on the invoice's item, as after a note of chosen lines; the item stays among
// the open ones while it holds that credit. Reversing the payment then leaves nothing owed either way.
void TestWholeCreditNote::ofPaidInvoice()
{
    QFETCH(bool, dollars);
    QFETCH(qint64, paid);
    QFETCH(QString, note);
    QFETCH(QString, item);
    QFETCH(qint64, account);
    CreditBooks b;
    DocumentService s = b.service();
    const OpResult sale = b.sale(dollars);
    QCOMPARE(sale.error, QString());
    qint64 payment = 0;
    if (paid > 0) {
        const OpResult r = b.pay(dollars, sale.id, paid);
        QCOMPARE(r.error, QString());
        payment = r.id;
    }
    const QDate later = Day.addDays(5);
    const OpResult credit = s.creditNote(sale.id, later, QStringLiteral("Грешка във фактурата"));
    QCOMPARE(credit.error, QString());
    QCOMPARE(b.field(QStringLiteral("vat_base_cents"), credit.id) + QLatin1Char('/')
                 + b.field(QStringLiteral("vat_amount_cents"), credit.id),
             note);
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT period || ' ' || base_cents || '/' || vat_cents FROM vat_entries "
                                         "WHERE document_id = ?"),
                          {credit.id})
                 .toString(),
             QStringLiteral("2026-03 ") + note);
    QCOMPARE(b.item(sale.id), item);
    QCOMPARE(b.ledger(QStringLiteral("411")), account);
    QCOMPARE(b.owed(), account);
    QCOMPARE(SettlementService{b.d()}.items(SettlementSide::Receivable, true).size(), paid > 0 ? 1 : 0);
    if (payment == 0)
        return;

    QCOMPARE(s.storno(payment, later).error, QString());
    QCOMPARE(b.item(sale.id), QStringLiteral("0/0/0/0/reversed"));
    QCOMPARE(b.ledger(QStringLiteral("411")), qint64(0));
    QCOMPARE(b.owed(), qint64(0));
}

QTEST_GUILESS_MAIN(TestWholeCreditNote)

#include "tst_wholecreditnote.moc"
