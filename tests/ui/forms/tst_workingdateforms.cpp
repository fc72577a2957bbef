// The forms that book a document, with a current period that today is past: each proposes the working date, the
// last day of that period, books on it into that period's VAT, and says the date and the period.

#include "formfixture.h"

#include "core/documentrepository.h"
#include "services/cashaccounts.h"
#include "services/oss.h"
#include "services/trade.h"
#include "ui/forms/formkit.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

// Decimal holds millionths, so ten pieces are Decimal{10 * One} and a price of 5,00 is Decimal{5 *
// One}. Money holds cents, so One must not be used with it.
constexpr qint64 One = 1'000'000;
// The working date of the period 11.2025.
const QDate Working(2025, 11, 30);

// A company whose current period is 11.2025: its earliest open month.
struct EarlierPeriod : FormCompany {
    // Row ids in partners, zero until the constructor has run. The customer has a VAT number, the
    // supplier has none.
    qint64 customer = 0;
    qint64 supplier = 0;

    EarlierPeriod()
    {
        // The row has to be there before refresh(), after which the test expects the controller to
        // give 01.11.2025 as its period start.
        db().exec(QStringLiteral("INSERT INTO periods (year, month) VALUES (2025, 11)"));
        app.refresh();
        customer = db().exec(QStringLiteral("INSERT INTO partners (name, vat_number) VALUES ('Клиент ООД', "
                                            "'BG175074752')"))
                       .lastInsertId()
                       .toLongLong();
        supplier = db().exec(QStringLiteral("INSERT INTO partners (name) VALUES ('Доставчик АД')")).lastInsertId().toLongLong();
    }

    // A trade document of 10 × 5,00 at 20 %, dated 03.11.2025.
    qint64 trade(const QString &kind)
    {
        TradeDoc t;
        t.kind = kind;
        t.docDate = QDate(2025, 11, 3);
        // Only a purchase order goes to the supplier; any other kind, such as sales_order, goes to
        // the customer.
        t.partnerId = kind == QLatin1String("purchase_order") ? supplier : customer;
        DocLine l;
        l.description = QStringLiteral("Кафе");
        // 10 pieces at 5 give a base of 50,00. The line sets no VAT rate itself, while the
        // expected amounts in the table count on 20 %.
        l.quantity = Decimal{10 * One};
        l.price = Decimal{5 * One};
        t.lines << l;
        // A failed setup ends the whole run through qFatal. QVERIFY would not fit here, since on
        // failure it returns without a value and this method has to return an id.
        const OpResult r = TradeService(db(), app.userName()).save(t);
        if (!r.ok())
            qFatal("trade: %s", qPrintable(r.error));
        return r.id;
    }

    // A posted document of one line, written directly; an invoice of the customer in dollars without VAT.
    qint64 posted(const QDate &day, const QString &debit, const QString &credit, qint64 cents, bool invoice = false) const
    {
        // Shared by all calls and all EarlierPeriod objects of the run, so no two posted documents
        // get the same number. The first is padded to ten digits: 0000000001.
        static int numbers = 0;
        Document d;
        d.typeCode = invoice ? QStringLiteral("ФА") : QStringLiteral("МО");
        d.kind = invoice ? DocKind::Sell : DocKind::Order;
        d.date = day;
        if (invoice) {
            d.partnerId = customer;
            d.vatBase = Money{cents};
            d.vatAmount = Money{0};
        }
        EntryLine line;
        line.debit = debit;
        line.credit = credit;
        line.amount = Money{cents};
        d.lines = {line};
        const DocumentRepository repo(db());
        const qint64 id = repo.insertDraft(d);
        // The currency goes in between insertDraft, which gives the id, and load, so that the row
        // is complete when it is read back for posting. The rate 1100000 is 1,10 in millionths,
        // and 100000 cents of dollars / 1,10 = 90909 cents. These figures are fixed here, so a
        // caller that asks for an invoice has to pass cents that agree with them.
        if (invoice)
            db().exec(QStringLiteral("UPDATE documents SET currency = 'USD', fx_rate_micros = 1100000, "
                                     "fx_base_cents = 100000, fx_vat_cents = 0 WHERE id = ?"),
                      {id});
        repo.markPosted(*repo.load(id), QStringLiteral("%1").arg(++numbers, 10, 10, QLatin1Char('0')), std::nullopt,
                        QStringLiteral("test"));
        return id;
    }

    // The form key of the case, after what it needs is in the file; `values` gets what the user types.
    QString prepare(const QString &kind, QVariantMap &values)
    {
        // The kind is the data tag of the test row, so each string compared here must match its
        // row name letter by letter. No case puts the date of the tested form into values: what
        // gets booked is then the date the form proposed, not one the test typed.
        if (kind == QLatin1String("purchase invoice")) {
            values.insert(QStringLiteral("number"), QStringLiteral("7001"));
            return QStringLiteral("tradeinvoice:%1").arg(trade(QStringLiteral("purchase_order")));
        }
        // The 20 typed is the amount before VAT: the row expects a base of 2'000 cents and 400
        // cents of VAT on top.
        if (kind == QLatin1String("advance invoice")) {
            values.insert(QStringLiteral("amount"), QStringLiteral("20"));
            return QStringLiteral("tradeadvance:%1").arg(trade(QStringLiteral("sales_order")));
        }
        // Nothing is typed for a delivery; values stays empty and the form is sent as it opens.
        if (kind == QLatin1String("delivery"))
            return QStringLiteral("tradereceive:%1").arg(trade(QStringLiteral("purchase_order")));
        if (kind == QLatin1String("oss")) {
            // Saved before the form is opened, because the row expects 19,00 on a base of 100,00.
            // The values below name no state, so the case counts on the form coming to DE without
            // being told.
            const OpResult rate = OssService{db(), app.userName()}.saveRate(
                OssRate{QStringLiteral("DE"), Decimal{19 * One}, QStringLiteral("стандартна")});
            if (!rate.ok())
                qFatal("rate: %s", qPrintable(rate.error));
            values.insert(QStringLiteral("partner"), QString::number(customer));
            values.insert(QStringLiteral("base"), QStringLiteral("100"));
            return QStringLiteral("oss");
        }
        // Both the base and the VAT are typed here, so the 2'000 cents the row expects are this 20
        // and not the product of a rate.
        if (kind == QLatin1String("customs")) {
            values.insert(QStringLiteral("number"), QStringLiteral("25BG001"));
            values.insert(QStringLiteral("goods"), QStringLiteral("Машини"));
            values.insert(QStringLiteral("base"), QStringLiteral("100"));
            values.insert(QStringLiteral("vat"), QStringLiteral("20"));
            values.insert(QStringLiteral("payable"), QStringLiteral("401"));
            values.insert(QStringLiteral("partner"), QString::number(supplier));
            return QStringLiteral("customs");
        }
        if (kind == QLatin1String("withholding")) {
            values.insert(QStringLiteral("gross"), QStringLiteral("1000"));
            values.insert(QStringLiteral("expense"), QStringLiteral("111"));
            values.insert(QStringLiteral("payable"), QStringLiteral("123"));
            values.insert(QStringLiteral("tax"), QStringLiteral("454"));
            return QStringLiteral("withhold:new");
        }
        if (kind == QLatin1String("card settlement")) {
            // Account 502 goes in first, as both the card terminal record and the posted entry
            // below refer to it.
            db().exec(QStringLiteral("INSERT INTO accounts (code, parent_code, name, kind) VALUES "
                                     "('502', '5', 'Плащания с карти', 'active')"));
            const CashAccountService cash{db(), app.userName()};
            CashAccount pos;
            pos.kind = QStringLiteral("pos");
            pos.name = QStringLiteral("ПОС");
            pos.accountCode = QStringLiteral("502");
            pos.feeAccount = QStringLiteral("629");
            // The terminal needs a bank account to settle into. With several, the last one listed
            // is taken; with none, settleAccountId keeps its default.
            for (const CashAccount &a : cash.accounts(QString(), true)) {
                if (a.kind == QLatin1String("bank"))
                    pos.settleAccountId = a.id;
            }
            const OpResult saved = cash.save(pos);
            if (!saved.ok())
                qFatal("pos: %s", qPrintable(saved.error));
            // 100,00 paid by card on 10.11.2025.
            posted(QDate(2025, 11, 10), QStringLiteral("502"), QStringLiteral("702"), 10'000);
            // The gross equals the 10'000 cents just posted to the debit of 502, so the settlement
            // covers exactly what was paid by card. The fee is typed with a decimal comma.
            values.insert(QStringLiteral("gross"), QStringLiteral("100"));
            values.insert(QStringLiteral("fee"), QStringLiteral("1,50"));
            return QStringLiteral("possettle:%1").arg(saved.id);
        }
        if (kind == QLatin1String("write-off")) {
            // An unpaid 100,00 to the supplier, due before the working period. The number F-7
            // comes back in the message the row expects, so the two must change together.
            const qint64 item = db().exec(QStringLiteral("INSERT INTO open_items (partner_id, account_code, number, "
                                                         "doc_date, due_date, amount_cents) VALUES (?, '401', 'F-7', "
                                                         "'2025-09-01', '2025-10-01', 10000)"),
                                          {supplier})
                                    .lastInsertId()
                                    .toLongLong();
            values.insert(QStringLiteral("account"), QStringLiteral("703"));
            return QStringLiteral("claim:item:%1").arg(item);
        }
        // No overdue item is prepared, since this row reads only the proposed end date and books
        // nothing.
        if (kind == QLatin1String("late interest"))
            return QStringLiteral("interest:%1").arg(customer);
        if (kind == QLatin1String("currency payment")) {
            // An invoice of 1 000,00 USD, 909,09 EUR.
            const qint64 id = posted(QDate(2025, 11, 3), QStringLiteral("411"), QStringLiteral("702"), 90'909, true);
            return QStringLiteral("fxpay:doc:%1").arg(id);
        }
        if (kind == QLatin1String("asset conservation")) {
            // The asset is made through its own form rather than by SQL. The dates typed here
            // belong to that form and do not reach values.
            const QVariantMap made =
                submit(QStringLiteral("asset:new"),
                       {{QStringLiteral("inv"), QStringLiteral("M-1")}, {QStringLiteral("account"), QStringLiteral("204")},
                        {QStringLiteral("name"), QStringLiteral("Струг")}, {QStringLiteral("cost"), QStringLiteral("1200")},
                        {QStringLiteral("date"), QStringLiteral("10.03.2025")}, {QStringLiteral("category"), QStringLiteral("II")},
                        {QStringLiteral("rate"), QStringLiteral("20 %")}, {QStringLiteral("taxRate"), QStringLiteral("30")},
                        {QStringLiteral("acc"), QString()}, {QStringLiteral("until"), QString()},
                        {QStringLiteral("disposed"), QString()}});
            if (!made.value(QStringLiteral("ok")).toBool())
                qFatal("asset: %s", qPrintable(made.value(QStringLiteral("error")).toString()));
            // The result of submit is read only for success and error, so the id is taken from the
            // table: the highest one is the asset just added.
            return QStringLiteral("assetsuspend:%1")
                .arg(db().scalar(QStringLiteral("SELECT MAX(id) FROM fixed_assets")).toLongLong());
        }
        // Reached when a row of the table has no branch above. qFatal does not return, which is
        // why no return statement follows.
        qFatal("no case %s", qPrintable(kind));
    }
};

} // namespace

// One test driven by a table: Qt Test pairs the two slots by the _data suffix and calls the second
// once for each row. Every call builds its own EarlierPeriod.
class TestWorkingDateForms : public QObject {
    Q_OBJECT

private slots:
    void bookingFormsTakeTheWorkingDate_data();
    void bookingFormsTakeTheWorkingDate();
};

void TestWorkingDateForms::bookingFormsTakeTheWorkingDate_data()
{
    // The order of the columns is the order of the values streamed into each row below, and the
    // names are those QFETCH asks for.
    QTest::addColumn<QString>("field");    // of the proposed date
    QTest::addColumn<QString>("proposed"); // what it proposes
    QTest::addColumn<bool>("submitted");   // whether the case books what the form proposes
    // Qt Test checks each value against the type of its column, so the rows write qint64(5'000): a
    // bare 5'000 would be an int and stop the test.
    QTest::addColumn<qint64>("base");      // of the VAT entry in cents; -1: the document has none
    QTest::addColumn<qint64>("vat");
    QTest::addColumn<QString>("message"); // %1: the date and the period said
    const QString last = QStringLiteral("30.11.2025");
    // Nothing delivered yet: the whole order, 10 × 5,00 = 50,00; VAT 20 %: 10,00.
    QTest::newRow("purchase invoice") << "date" << last << true << qint64(5'000) << qint64(1'000)
                                      << "Фактурата е създадена като чернова%1. Проверете я и я осчетоводете.";
    // An advance of 20,00 at 20 %: VAT 4,00.
    QTest::newRow("advance invoice") << "date" << last << true << qint64(2'000) << qint64(400)
                                     << "Фактурата е създадена като чернова%1. Проверете я и я осчетоводете.";
    // OSS: 100,00 at the rate of Germany, 19 %: 19,00, which goes to that state.
    QTest::newRow("oss") << "date" << last << true << qint64(10'000) << qint64(1'900)
                         << "Фактурата е записана като чернова в „Операции“%1.";
    QTest::newRow("customs") << "date" << last << true << qint64(10'000) << qint64(2'000)
                             << "Митническата декларация е записана като чернова в „Операции“%1.";
    // With -1 as base the test requires that no VAT entry exists at all; the 0 next to it is then
    // never compared.
    QTest::newRow("withholding") << "date" << last << true << qint64(-1) << qint64(0)
                                 << "Документът е записан като чернова в „Операции“%1.";
    QTest::newRow("card settlement") << "date" << last << true << qint64(-1) << qint64(0)
                                     << "Документът е записан като чернова в „Операции“%1.";
    QTest::newRow("write-off") << "date" << last << true << qint64(-1) << qint64(0)
                               << "Задължението по F-7 е отписано%1. Документът е чернова в „Операции“.";
    // The message has no %1 and is compared as it stands. The date is looked up in trade_receipts,
    // not in documents.
    QTest::newRow("delivery") << "date" << last << true << qint64(-1) << qint64(0)
                              << "Доставката е записана с дата 30.11.2025.";
    // The submitted flag is false in these last three rows: the test ends once the proposal is
    // compared, so their amounts and messages are not read.
    QTest::newRow("late interest") << "to" << last << false << qint64(-1) << qint64(0) << "";
    QTest::newRow("currency payment") << "date" << last << false << qint64(-1) << qint64(0) << "";
    // This field takes a month, so the proposal is the period itself and not its last day.
    QTest::newRow("asset conservation") << "from" << "11.2025" << false << qint64(-1) << qint64(0) << "";
}

void TestWorkingDateForms::bookingFormsTakeTheWorkingDate()
{
    QFETCH(QString, field);
    QFETCH(QString, proposed);
    QFETCH(bool, submitted);
    QFETCH(qint64, base);
    QFETCH(qint64, vat);
    QFETCH(QString, message);
    // The case rests on the clock of the machine: were today not later than 30.11.2025, the
    // proposed date could not be told from one taken from today.
    QVERIFY(QDate::currentDate() > Working);
    EarlierPeriod c;
    QCOMPARE(c.app.periodStart(), QDate(2025, 11, 1));
    // The one working date of the forms: the period's last day, today being later.
    const forms::Env env{c.db(), c.app.userName(), c.app.periodStart(), &c.app};
    QCOMPARE(env.workingDate(), Working);
    QVariantMap values;
    // Has to run before the form is opened: most keys carry the id of a record that prepare() has
    // just created.
    const QString key = c.prepare(QString::fromLatin1(QTest::currentDataTag()), values);
    QCOMPARE(c.field(key, field).value(QStringLiteral("value")).toString(), proposed);
    if (!submitted)
        return;

    // Taken after prepare(), which may post documents itself, as the card settlement does on
    // 10.11.2025. Ids above this one are then those the form has booked. COALESCE gives 0 while
    // the table is empty.
    const qint64 lastDocument = c.db().scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM documents")).toLongLong();
    // arg() is called only where the message has a %1, since QString::arg warns when there is no
    // marker to replace.
    c.accepted(key, c.filled(key, values),
               message.contains(QLatin1String("%1")) ? message.arg(QStringLiteral(" с дата 30.11.2025, в периода 11.2025"))
                                                     : message);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    if (tag == QLatin1String("delivery")) {
        // Read without a condition, as the company is new and prepare() has made only the order,
        // so the one receipt is the one this form has written.
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT receipt_date FROM trade_receipts")).toString(),
                 QStringLiteral("2025-11-30"));
        return;
    }
    QSqlQuery made = c.db().exec(QStringLiteral("SELECT id, doc_date FROM documents WHERE id > ?"), {lastDocument});
    QVERIFY(made.next());
    const qint64 id = made.value(0).toLongLong();
    QCOMPARE(made.value(1).toString(), QStringLiteral("2025-11-30"));
    // Exactly one document may come out of the form. The check follows the reading of id and date
    // because next() moves off the row.
    QVERIFY(!made.next());
    QSqlQuery q = c.db().exec(QStringLiteral("SELECT period, base_cents, vat_cents FROM vat_entries WHERE document_id = ?"),
                              {id});
    // A negative base stands for a document outside VAT: even an entry of zero amounts would fail
    // here.
    if (base < 0) {
        QVERIFY(!q.next());
        return;
    }
    QVERIFY(q.next());
    // The VAT period follows the date of the document and not today; it is stored as year and
    // month, 2025-11.
    QCOMPARE(q.value(0).toString(), QStringLiteral("2025-11"));
    QCOMPARE(q.value(1).toLongLong(), base);
    QCOMPARE(q.value(2).toLongLong(), vat);
    // A second entry would count the VAT twice, so one row is required and no more.
    QVERIFY(!q.next());
}

QTEST_MAIN(TestWorkingDateForms)
#include "tst_workingdateforms.moc"
