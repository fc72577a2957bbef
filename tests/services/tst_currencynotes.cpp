// The notes to invoices in a foreign currency: each partner line carries its own part of the note's currency
// amounts, and the SAF-T file states those lines at the note's rate.

#include "saftfixture.h"
#include "saftxml.h"

#include "core/statementcache.h"
#include "services/currencies.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

// A sale and a purchase of 1 000,00 USD + 20 % VAT at 1,17 USD for 1 EUR: 854,70 + 170,94 EUR each, standing on
// `saleParty` and `purchaseParty`.
struct CurrencyBooks : SaftBooks {
    explicit CurrencyBooks(const QString &saleParty = QStringLiteral("411"),
                           const QString &purchaseParty = QStringLiteral("401"))
    {
        DocLine machine = goodsLine(QStringLiteral("Машина"), 1'000'000, 1000'000'000);
        machine.account = QStringLiteral("702");
        DocumentInput sale = invoice(bgWithVat, {machine}, QDate(2026, 3, 2));
        sale.typeCode = QStringLiteral("ФА");
        dollars(sale);
        saleId = saveOn(sale, true, saleParty);
        DocLine material = goodsLine(QStringLiteral("Материали"), 1'000'000, 1000'000'000);
        material.account = QStringLiteral("602");
        DocumentInput purchase = invoice(bgWithVat, {material}, QDate(2026, 3, 3));
        purchase.typeCode = QStringLiteral("ФП");
        purchase.number = QStringLiteral("0000000777");
        dollars(purchase);
        purchaseId = saveOn(purchase, false, purchaseParty);
        // The month's file needs a payment.
        lines(QStringLiteral("БИ"), QDate(2026, 3, 10),
              {posted(QStringLiteral("503"), QStringLiteral("411"), 10000, QStringLiteral("Плащане"))}, bgPlain);
    }
    // The invoice posted with its partner lines on `party`, as an exchange file brings one on a sub-account.
    qint64 saveOn(const DocumentInput &in, bool sale, const QString &party)
    {
        if (party.size() == 3)
            return save(in);
        account(party, QStringLiteral("active_passive"));
        const OpResult draft = service().save(in, false);
        standOn(draft.id, sale, party);
        const OpResult r = service().post(draft.id);
        if (!r.ok())
            qWarning("%s: %s", qPrintable(in.typeCode), qPrintable(draft.error + r.error));
        return r.id;
    }
    static void dollars(DocumentInput &in)
    {
        in.extras.currency = QStringLiteral("USD");
        in.extras.fxRate = Decimal{1'170'000};
    }

    // A note of 100,00 USD + 20 %: to the sale by its line, or the supplier's to the purchase.
    OpResult note(bool sale, bool credit)
    {
        if (sale) {
            DocLine line = goodsLine(QStringLiteral("Отстъпка"), 1'000'000, 100'000'000);
            line.account = QStringLiteral("702");
            DocumentService s = service();
            return credit ? s.creditNoteLines(saleId, QDate(2026, 3, 20), {line}, QStringLiteral("отстъпка"))
                          : s.debitNoteLines(saleId, QDate(2026, 3, 20), {line}, QStringLiteral("доплащане"));
        }
        ReceivedNote n;
        n.credit = credit;
        n.number = credit ? QStringLiteral("К-55") : QStringLiteral("Д-56");
        n.issued = n.received = QDate(2026, 3, 21);
        n.base = Money{10000};
        n.reason = QStringLiteral("цена");
        return service().receivedNote(purchaseId, n);
    }

    // "debit/credit amount currency-amount" of the document's lines on the partner's account.
    QStringList partnerLines(qint64 id, const QString &account) const
    {
        QStringList out;
        db->each(QStringLiteral("SELECT debit_code, credit_code, amount_cents, COALESCE(currency, ''), "
                                "COALESCE(fx_amount_cents, 0) FROM entries WHERE document_id = ? "
                                "AND (debit_code = ?2 OR credit_code = ?2) ORDER BY line_no"),
                 {id, account}, [&](const SqlRow &r) {
                     out << QStringLiteral("%1/%2 %3 %4 %5").arg(r.text(0), r.text(1), r.text(2), r.text(3), r.text(4));
                 });
        return out;
    }

    qint64 saleId = 0;
    qint64 purchaseId = 0;
};

} // namespace

class TestCurrencyNotes : public QObject {
    Q_OBJECT

private slots:
    void partnerLines_data();
    void partnerLines();
    void saftAmountsAtTheRate();
    void saftReversalPrices_data();
    void saftReversalPrices();
    void saftStornoInCurrency_data();
    void saftStornoInCurrency();
    void creditCountsInTheInvoicesCurrency();
};

void TestCurrencyNotes::partnerLines_data()
{
    QTest::addColumn<bool>("sale");
    QTest::addColumn<bool>("credit");
    QTest::addColumn<QString>("party"); // the partner account the invoice stands on
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("open"); // "euro currency" cents left of the invoice's item, then the note's
    QTest::addColumn<bool>("copied");      // the note copied and posted: its copy's lines and item too
    // 100,00 USD at 1,17 is 85,47 EUR, its VAT 17,09 EUR; the note's 120,00 USD are shared by the euro amounts:
    // 120,00 × 85,47 / 102,56 = 100,0039 → 100,00, and 20,00 the rest: the note's own base and VAT. The invoice's
    // item of 1 025,64 EUR, 1 200,00 USD keeps 1 025,64 − 102,56 = 923,08 EUR, 1 080,00 USD after a credit note; a
    // debit note is an item of its own of 102,56 EUR, 120,00 USD. Each on the account the invoice stands on.
    const QStringList credited{"92308 108000"};
    const QStringList debited{"102564 120000", "10256 12000"};
    for (const QString &party : {QStringLiteral("411"), QStringLiteral("4111")}) {
        const auto on = [&](const char *line) { return QString::fromLatin1(line).replace("411", party); };
        QTest::addRow("credit note by lines on %s", qPrintable(party))
            << true << true << party << QStringList{on("411/702 -8547 USD -10000"), on("411/4532 -1709 USD -2000")}
            << credited << false;
        QTest::addRow("debit note by lines on %s", qPrintable(party))
            << true << false << party << QStringList{on("411/702 8547 USD 10000"), on("411/4532 1709 USD 2000")}
            << debited << false;
        // A copy of the debit note is a note to the invoice too, at its rate: one more item of 102,56 EUR, 120,00 USD.
        QTest::addRow("copy of the debit note on %s", qPrintable(party))
            << true << false << party << QStringList{on("411/702 8547 USD 10000"), on("411/4532 1709 USD 2000")}
            << (debited + QStringList{"10256 12000"}) << true;
    }
    for (const QString &party : {QStringLiteral("401"), QStringLiteral("4011")}) {
        const auto on = [&](const char *line) { return QString::fromLatin1(line).replace("401", party); };
        QTest::addRow("supplier's credit note on %s", qPrintable(party))
            << false << true << party << QStringList{on("602/401 -8547 USD -10000"), on("4531/401 -1709 USD -2000")}
            << credited << false;
        QTest::addRow("supplier's debit note on %s", qPrintable(party))
            << false << false << party << QStringList{on("602/401 8547 USD 10000"), on("4531/401 1709 USD 2000")}
            << debited << false;
    }
}

void TestCurrencyNotes::partnerLines()
{
    QFETCH(bool, sale);
    QFETCH(bool, credit);
    QFETCH(QString, party);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, open);
    QFETCH(bool, copied);
    CurrencyBooks b(sale ? party : QStringLiteral("411"), sale ? QStringLiteral("401") : party);
    QVERIFY(b.saleId > 0 && b.purchaseId > 0);
    const OpResult r = b.note(sale, credit);
    QCOMPARE(r.error, QString());
    QCOMPARE(b.partnerLines(r.id, party), lines);
    QList<qint64> ids{sale ? b.saleId : b.purchaseId, r.id};
    if (copied) {
        DocumentService s = b.service();
        const OpResult copy = s.clone(r.id, QDate(2026, 3, 25));
        QCOMPARE(copy.error, QString());
        QCOMPARE(s.post(copy.id).error, QString());
        QCOMPARE(b.partnerLines(copy.id, party), lines);
        ids << copy.id;
    }
    // The items stand on that account with their currency amounts.
    const SettlementService settlements{b.d()};
    QStringList left;
    qint64 fxLeft = 0;
    for (const qint64 id : std::as_const(ids)) {
        const std::optional<OpenItem> item = settlements.item(QStringLiteral("doc:%1").arg(id));
        if (!item)
            continue;
        QCOMPARE(settlements.accountsOf({*item}).value(item->key), party);
        QCOMPARE(item->currency, QStringLiteral("USD"));
        const qint64 fx = (item->fxAmount - item->fxPaid).cents;
        left << QStringLiteral("%1 %2").arg((item->amount - item->paid).cents).arg(fx);
        fxLeft += fx;
    }
    QCOMPARE(left, open);
    // The account holds in dollars what the items leave, as its lines carry them.
    QCOMPARE(CurrencyService{b.d()}.fxBalance(party, QStringLiteral("USD"), QDate(2026, 3, 31)),
             Money{sale ? fxLeft : -fxLeft});
}

// S.AM.4: CurrencyAmount × ExchangeRate = Amount, within the cent the rate's four decimals leave, on every line of
// the notes that names a rate.
void TestCurrencyNotes::saftAmountsAtTheRate()
{
    CurrencyBooks b;
    const qint64 saleNote = b.note(true, true).id;
    const qint64 purchaseNote = b.note(false, true).id;
    QVERIFY(saleNote > 0 && purchaseNote > 0);
    QString error;
    const QByteArray xml = b.saft().monthly(2026, 3, &error);
    QCOMPARE(error, QString());
    QCOMPARE(validate(xml, QStringLiteral(TUVEL_SAFT_XSD)), QString());

    for (const qint64 note : {saleNote, purchaseNote}) {
        QSet<QString> entries;
        b.db->each(QStringLiteral("SELECT id FROM entries WHERE document_id = ?"), {note},
                   [&](const SqlRow &r) { entries.insert(r.text(0)); });
        QStringList partner;
        for (const auto &line : records(xml, QStringLiteral("TransactionLine"))) {
            if (!entries.contains(line.value(QStringLiteral("RecordID")).section(QLatin1Char('-'), 0, 0)))
                continue;
            for (const QString &side : {QStringLiteral("DebitAmount"), QStringLiteral("CreditAmount")}) {
                const QString rate = line.value(side + QStringLiteral("/ExchangeRate"));
                if (rate.isEmpty())
                    continue;
                // In cents and ten-thousandths of a euro: the product is in millionths of a euro.
                const qint64 currency = Money::parse(line.value(side + QStringLiteral("/CurrencyAmount")))->cents;
                const qint64 amount = Money::parse(line.value(side + QStringLiteral("/Amount")))->cents;
                const qint64 perUnit = Decimal::parse(rate)->micros / 100;
                QVERIFY2(qAbs(currency * perUnit - amount * 10'000) <= 10'000,
                         qPrintable(QStringLiteral("%1: %2 × %3 ≠ %4").arg(line.value(QStringLiteral("RecordID")),
                                                                          Money{currency}.toString(), rate,
                                                                          Money{amount}.toString())));
                const QString account = line.value(QStringLiteral("TaxpayerAccountID"));
                if (account == QLatin1String("411") || account == QLatin1String("401"))
                    partner << line.value(side + QStringLiteral("/CurrencyAmount"));
            }
        }
        // Both partner lines name the rate, with the note's own base and VAT.
        partner.sort();
        QCOMPARE(partner, (QStringList{"-100.00", "-20.00"}));
    }
}

void TestCurrencyNotes::saftReversalPrices_data()
{
    QTest::addColumn<QString>("shown"); // the document whose invoice line is read
    // 10 × 110,00 USD at 1,10 USD for 1 EUR: 1 000,00 EUR, 100,00 EUR a unit, whichever document takes them back.
    QTest::newRow("credit note of the whole invoice") << "note";
    QTest::newRow("storno of that note") << "note storno";
    QTest::newRow("storno of the invoice") << "storno";
}

// A reversal without a currency of its own prices the lines it takes back in euro, as their amounts are.
void TestCurrencyNotes::saftReversalPrices()
{
    QFETCH(QString, shown);
    CurrencyBooks b;
    DocLine machine = goodsLine(QStringLiteral("Помпа"), 10'000'000, 110'000'000);
    machine.account = QStringLiteral("702");
    DocumentInput sale = invoice(b.bgWithVat, {machine}, QDate(2026, 3, 4));
    sale.typeCode = QStringLiteral("ФА");
    sale.extras.currency = QStringLiteral("USD");
    sale.extras.fxRate = Decimal{1'100'000};
    const qint64 saleId = b.save(sale);
    QVERIFY(saleId > 0);
    DocumentService s = b.service();
    qint64 id = 0;
    if (shown == QLatin1String("storno")) {
        id = s.storno(saleId, QDate(2026, 3, 25)).id;
    } else {
        id = s.creditNote(saleId, QDate(2026, 3, 20), QStringLiteral("Грешка във фактурата")).id;
        if (shown == QLatin1String("note storno"))
            id = s.storno(id, QDate(2026, 3, 25)).id;
    }
    QVERIFY(id > 0);
    QString error;
    const QByteArray xml = b.saft().monthly(2026, 3, &error);
    QCOMPARE(error, QString());
    QCOMPARE(validate(xml, QStringLiteral(TUVEL_SAFT_XSD)), QString());
    QCOMPARE(totalsProblems(xml), QStringList());
    QStringList line;
    for (const auto &invoice : records(xml, QStringLiteral("Invoice"))) {
        if (invoice.value(QStringLiteral("TransactionID")) == QString::number(id))
            line << invoice.value(QStringLiteral("InvoiceLine/Quantity")) + QLatin1Char(' ')
                    + invoice.value(QStringLiteral("InvoiceLine/UnitPrice")) + QLatin1Char(' ')
                    + invoice.value(QStringLiteral("InvoiceLine/InvoiceLineAmount/Amount"));
    }
    QCOMPARE(line, QStringList{QStringLiteral("10 100 1000.00")});
}

void TestCurrencyNotes::saftStornoInCurrency_data()
{
    QTest::addColumn<QString>("reversed");
    QTest::addColumn<QString>("line"); // "amount currency currency-amount rate side"
    // 1 000,00 USD at 1,17 USD for 1 EUR: 854,70 EUR, 0,8547 EUR a dollar; the storno on the side opposite the
    // document it takes back: a sale's debit, a purchase's credit, a credit note's credit.
    QTest::newRow("storno of the sale") << "sale" << "854.70 USD 1000.00 0.8547 D";
    QTest::newRow("storno of the purchase") << "purchase" << "854.70 USD 1000.00 0.8547 C";
    QTest::newRow("storno of a whole credit note") << "note" << "854.70 USD 1000.00 0.8547 C";
    // 180,00 USD at 1,80 without goods lines: 100,00 EUR, 0,5556 EUR a dollar.
    QTest::newRow("storno of a single-amount sale") << "single" << "100.00 USD 180.00 0.5556 D";
}

// A storno of a document in a foreign currency states its invoice line in that currency at the document's rate.
void TestCurrencyNotes::saftStornoInCurrency()
{
    QFETCH(QString, reversed);
    QFETCH(QString, line);
    CurrencyBooks b;
    DocumentService s = b.service();
    qint64 source = reversed == QLatin1String("purchase") ? b.purchaseId : b.saleId;
    if (reversed == QLatin1String("note")) {
        source = s.creditNote(b.saleId, QDate(2026, 3, 20), QStringLiteral("Грешка във фактурата")).id;
    } else if (reversed == QLatin1String("single")) {
        DocumentInput single = PostBooks::single(QStringLiteral("ФА"), b.bgWithVat, QStringLiteral("702"), 18000);
        single.extras.currency = QStringLiteral("USD");
        single.extras.fxRate = Decimal{1'800'000};
        source = b.save(single);
    }
    QVERIFY(source > 0);
    const OpResult storno = s.storno(source, QDate(2026, 3, 25));
    QCOMPARE(storno.error, QString());
    QString error;
    const QByteArray xml = b.saft().monthly(2026, 3, &error);
    QCOMPARE(error, QString());
    QCOMPARE(validate(xml, QStringLiteral(TUVEL_SAFT_XSD)), QString());
    QCOMPARE(totalsProblems(xml), QStringList());
    QStringList written;
    for (const auto &invoice : records(xml, QStringLiteral("Invoice"))) {
        if (invoice.value(QStringLiteral("TransactionID")) != QString::number(storno.id))
            continue;
        QStringList fields;
        for (const char *field : {"InvoiceLineAmount/Amount", "InvoiceLineAmount/CurrencyCode",
                                  "InvoiceLineAmount/CurrencyAmount", "InvoiceLineAmount/ExchangeRate",
                                  "DebitCreditIndicator"})
            fields << invoice.value(QStringLiteral("InvoiceLine/") + QLatin1String(field));
        written << fields.join(QLatin1Char(' '));
    }
    QCOMPARE(written, QStringList{line});
}

// What remains of the sale and a credit note above it are stated and compared in its currency: 1 200,00 USD
// (854,70 + 170,94 = 1 025,64 EUR). Four notes of 250,00 + 50,00 USD credit it whole: the first three are each
// 213,68 + 42,74 EUR at the rate, the last takes what remains, 854,70 − 641,04 = 213,66 and 170,94 − 128,22 =
// 42,72, and 411, 702 and 4532 net to nought.
void TestCurrencyNotes::creditCountsInTheInvoicesCurrency()
{
    CurrencyBooks b;
    DocumentService s = b.service();
    QCOMPARE(s.invoiceBalance(b.saleId), Money{102'564});
    QCOMPARE(s.invoiceBalanceInItsCurrency(b.saleId), Money{120'000});
    const auto credit = [&](qint64 usd) {
        DocLine line = goodsLine(QStringLiteral("Отстъпка"), 1'000'000, usd * 10'000);
        line.account = QStringLiteral("702");
        return s.creditNoteLines(b.saleId, QDate(2026, 3, 20), {line}, QStringLiteral("отстъпка"));
    };
    QCOMPARE(credit(130'000).error,
             QStringLiteral("Известието е за 1\u00A0560,00 USD, а от фактурата остават 1\u00A0200,00 USD."));
    QVariantList documents{b.saleId};
    for (int i = 0; i < 4; ++i) {
        const OpResult r = credit(25'000);
        QCOMPARE(r.error, QString());
        documents << r.id;
        const std::optional<Document> note = s.repository.load(r.id);
        QCOMPARE(note->extras.fxBase + note->extras.fxVat, Money{-30'000});
        QCOMPARE(note->vatBase.value_or(Money{}), Money{i < 3 ? -21'368 : -21'366});
        QCOMPARE(note->vatAmount.value_or(Money{}), Money{i < 3 ? -4'274 : -4'272});
    }
    QCOMPARE(s.invoiceBalanceInItsCurrency(b.saleId), Money{0});
    QCOMPARE(s.invoiceBalance(b.saleId), Money{0});
    for (const char *account : {"411", "702", "4532"}) {
        const qint64 net = b.db->scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN debit_code = ?1 THEN amount_cents "
                                                       "ELSE -amount_cents END), 0) FROM entries WHERE document_id IN "
                                                       "(?2, ?3, ?4, ?5, ?6) AND ?1 IN (debit_code, credit_code)"),
                                        QVariantList{QString::fromLatin1(account)} + documents)
                               .toLongLong();
        QVERIFY2(net == 0, account);
    }
    QCOMPARE(credit(1).error, QStringLiteral("Известието е за 0,01 USD, а от фактурата остават 0,00 USD."));
}

QTEST_GUILESS_MAIN(TestCurrencyNotes)
#include "tst_currencynotes.moc"
