// A stock count, a scrapping or a return of goods of no value: its stock document without journal lines, the moves
// it refuses, its storno, and the books and files that read it.

#include "saftxml.h"
#include "shopfixture.h"

#include "core/periods.h"
#include "services/company.h"
#include "services/exchange.h"
#include "services/integrity.h"
#include "services/saft.h"

using namespace tuvel;
using namespace tuvel::test;
using namespace tuvel::test::shop;

class TestValuelessCount : public QObject {
    Q_OBJECT

private slots:
    void movedBeforeCount_data();
    void movedBeforeCount();
    void scrappedOrReturned_data();
    void scrappedOrReturned();
    void inTheBooks();
    void closedMonth_data();
    void closedMonth();
};

namespace {

// 10 of Z taken back at 0,00 on 11.03.2025 (СР 1), counted on 13.03.
struct Counted : Shop {
    qint64 z = 0;
    qint64 shop = 0;

    explicit Counted(const QDate &received = Day.addDays(1), const QString &valuation = QStringLiteral("average"))
        : Shop(QStringLiteral("average"))
    {
        z = goods(QStringLiteral("Z"), valuation);
        db->exec(QStringLiteral("INSERT OR IGNORE INTO periods (year, month) VALUES (2025, 2), (2025, 3)"));
        const OpResult w = wh().saveWarehouse(Warehouse{0, QStringLiteral("МГ"), QStringLiteral("Магазин"), 0, true});
        if (!w.ok())
            qFatal("warehouse: %s", qPrintable(w.error));
        shop = w.id;
        const OpResult in = takeBack(10, received);
        if (!in.ok())
            qFatal("receipt: %s", qPrintable(in.error));
    }
    OpResult takeBack(qint64 units, const QDate &date) const
    {
        return wh().takeIn(StockReceipt{date, z, units * 1000, 0, 1, {}, {}, {}, {}, stockmove::Return});
    }
    // A scrapping, a return to the supplier or one from a customer of Z.
    OpResult move(const QString &what, qint64 units, const QDate &date) const
    {
        if (what == QLatin1String("from customer"))
            return takeBack(units, date);
        return wh().issue(StockIssue{date, z, units * 1000, 1, 0, QStringLiteral("609"), {},
                                     what == QLatin1String("scrap") ? stockmove::Scrap : stockmove::Return});
    }
    OpResult countOn(const QDate &date, qint64 units) const
    {
        return wh().count(date, z, 1, 0, units * 1000, QStringLiteral("609"), QStringLiteral("702"));
    }
    // A purchase of 5 of Z at 10,00.
    OpResult buy(const QDate &date) const
    {
        DocumentInput in;
        in.typeCode = QStringLiteral("ФП");
        in.number = QStringLiteral("Д-2");
        in.date = date;
        in.partnerId = client;
        DocLine line;
        line.itemId = z;
        line.quantity = Decimal{5'000'000};
        line.price = Decimal{10'000'000};
        in.lines = {line};
        return DocumentService(d(), User, PostingAccounts{}).save(in, true);
    }
    qint64 held(const QDate &date) const { return service().onHand(z, date, 0, 0) / 1000; }
    // Every integrity check passes, none asking that a posted document have journal lines.
    bool integrityHolds() const
    {
        const QList<IntegrityCheck> checks = IntegrityService(d()).run();
        return std::all_of(checks.cbegin(), checks.cend(), [](const IntegrityCheck &c) { return c.ok; })
               && std::any_of(checks.cbegin(), checks.cend(), [](const IntegrityCheck &c) {
                      return c.title == QStringLiteral("Всеки осчетоводен документ има статии");
                  });
    }
};

} // namespace

// The count weighed 10 at its day's end: 7 found is a shortage of 3, 12 a surplus of 2, each of no value. A purchase
// of 5 dated the 12th and entered after it would make the books show 12 (or 17) on the 14th against the 7 (or 12)
// counted, a shortage of 8 due where 3 stand booked: refused, naming the count. The count's storno on the 14th brings
// the 10 back; a purchase dated the 12th then is posted (15).
void TestValuelessCount::movedBeforeCount_data()
{
    QTest::addColumn<qint64>("counted");
    QTest::addColumn<QString>("move");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("refusal"); // empty: the move is posted
    QTest::addColumn<qint64>("held");     // on hand on the 14th after it

    const auto refused = [](const char *what, int units, int day, const char *found = "липсата") {
        const QString operation = QString::fromUtf8(what);
        return QStringLiteral("%1 на %2 бр „Z“ към %3.03.2025 променя книжната наличност, с която е сравнено "
                              "преброеното при инвентаризацията към 13.03.2025 (СР 2): %4 вече не отговаря на "
                              "преброеното. Датирайте %5 след 13.03.2025 или сторнирайте първо СР 2 и въведете "
                              "преброеното отново.")
            .arg(operation, QString::number(units), QString::number(10 + day), QString::fromUtf8(found),
                 operation.toLower());
    };
    QTest::newRow("a purchase before a shortage") << qint64(7) << "purchase" << 2 << refused("Покупката", 5, 2)
                                                  << qint64(7);
    QTest::newRow("a purchase before a surplus")
        << qint64(12) << "purchase" << 2 << refused("Покупката", 5, 2, "излишъкът") << qint64(12);
    QTest::newRow("a purchase on the count's day") << qint64(7) << "purchase" << 3 << refused("Покупката", 5, 3)
                                                   << qint64(7);
    QTest::newRow("a purchase after the count") << qint64(7) << "purchase" << 4 << QString() << qint64(12);
    QTest::newRow("goods of no value taken back before the count")
        << qint64(7) << "return" << 2 << refused("Връщането", 1, 2) << qint64(7);
    QTest::newRow("a transfer before the count") << qint64(7) << "transfer" << 2 << refused("Преместването", 1, 2)
                                                 << qint64(7);
    QTest::newRow("the shortage reversed") << qint64(7) << "storno" << 4 << QString() << qint64(10);
    QTest::newRow("the surplus reversed") << qint64(12) << "storno" << 4 << QString() << qint64(10);
    QTest::newRow("a purchase before the reversed count") << qint64(7) << "purchase after storno" << 2 << QString()
                                                          << qint64(15);
}

void TestValuelessCount::movedBeforeCount()
{
    QFETCH(qint64, counted);
    QFETCH(QString, move);
    QFETCH(int, day);
    QFETCH(QString, refusal);
    QFETCH(qint64, held);
    Counted s;
    DocumentService documents(s.d(), User, PostingAccounts{});
    const OpResult count = s.countOn(Day.addDays(3), counted);
    QVERIFY2(count.ok(), qPrintable(count.error));
    // СР 2, posted, without journal lines, carrying the difference.
    QCOMPARE(DocumentRepository(s.d()).reference(count.id), QStringLiteral("СР 2"));
    QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE id = ? AND status = 'posted'"), {count.id}),
             qint64(1));
    QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE document_id = ?"), {count.id}), qint64(0));
    QCOMPARE(s.count(QStringLiteral("SELECT SUM(qty_milli) FROM stock_moves WHERE document_id = ?"), {count.id}),
             (counted - 10) * 1000);
    QCOMPARE(s.held(Day.addDays(4)), counted);
    if (move == QLatin1String("purchase after storno"))
        QVERIFY(documents.storno(count.id, Day.addDays(4)).ok());
    const QString before = snapshot(s.d());
    const QDate date = Day.addDays(day);
    OpResult r;
    if (move.startsWith(QLatin1String("purchase")))
        r = s.buy(date);
    else if (move == QLatin1String("return"))
        r = s.takeBack(1, date);
    else if (move == QLatin1String("transfer"))
        r = s.wh().transfer(date, s.z, 1000, 1, s.shop, 0, {});
    else if (move == QLatin1String("storno"))
        r = documents.storno(count.id, date);
    QCOMPARE(r.error, refusal);
    if (!refusal.isEmpty())
        QCOMPARE(snapshot(s.d()), before);
    QCOMPARE(s.held(Day.addDays(4)), held);
    // The storno writes no journal lines either: its moves take the difference back.
    if (move == QLatin1String("storno")) {
        QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE document_id = ?"), {r.id}), qint64(0));
        QCOMPARE(s.count(QStringLiteral("SELECT SUM(qty_milli) FROM stock_moves WHERE document_id = ?"), {r.id}),
                 (10 - counted) * 1000);
        QCOMPARE(documents.storno(count.id, date).error, QStringLiteral("Документът вече е сторниран."));
    }
    QVERIFY(s.integrityHolds());
}

// 3 of the 10 of Z scrapped, returned to the supplier or taken back from a customer on 13.03 at 0,00: СР 2 without
// journal lines carries the move (7 held, or 13). Its storno on the 14th gives the goods back (10), or takes them out
// again unless they were sold since (12 sold of 13 leave 1); a sale of 8 dated the 12th and keyed after a scrapping
// leaves 10 - 8 - 3 = -1 on the 13th. First in, first out, with 5 bought at 10,00 on the 12th, the scrapping took 3
// of the 0,00 layer; a sale of 8 keyed later for the 12th would leave it 2 of them and 1 at 10,00.
void TestValuelessCount::scrappedOrReturned_data()
{
    QTest::addColumn<QString>("valuation");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("then");
    QTest::addColumn<QString>("refusal"); // empty: it is posted
    QTest::addColumn<qint64>("held");     // on hand on the 14th after it

    const QString average = QStringLiteral("average");
    QTest::newRow("a scrapping reversed") << average << "scrap" << "storno" << QString() << qint64(10);
    QTest::newRow("a return to the supplier reversed") << average << "to supplier" << "storno" << QString()
                                                       << qint64(10);
    QTest::newRow("a customer's return reversed") << average << "from customer" << "storno" << QString()
                                                  << qint64(10);
    QTest::newRow("a customer's return sold, then reversed")
        << average << "from customer" << "sell 12, storno"
        << QStringLiteral("Наличност на Z към 14.03.2025: 1 бр, а сторното изписва 3. Стоката вече е изписана; "
                          "сторнирайте първо продажбата или изписването.")
        << qint64(1);
    QTest::newRow("a sale keyed later before a scrapping")
        << average << "scrap" << "sell 8 on the 12th"
        << QStringLiteral("Наличност на Z към 13.03.2025: 7 бр, а се продават 8. Заприходете стоката или изключете "
                          "изписването при продажба от „Склад › Още“.")
        << qint64(7);
    QTest::newRow("a scrapping reversed in a closed month")
        << average << "scrap" << "close, storno"
        << QStringLiteral("Период 03.2025 е приключен. Отключете го от Файл › Периоди.") << qint64(7);
    QTest::newRow("first in, first out: a sale keyed later before a scrapping")
        << QStringLiteral("fifo") << "scrap" << "sell 8 on the 12th"
        << QStringLiteral("Продажбата на 8 бр „Z“ към 12.03.2025 взема стока, която по-късното изписване по СР 2 "
                          "вече е взело по стойността ѝ. Датирайте продажбата към 13.03.2025 или по-късно, или "
                          "сторнирайте първо СР 2.")
        << qint64(12);
}

void TestValuelessCount::scrappedOrReturned()
{
    QFETCH(QString, valuation);
    QFETCH(QString, what);
    QFETCH(QString, then);
    QFETCH(QString, refusal);
    QFETCH(qint64, held);
    Counted s(Day.addDays(1), valuation);
    DocumentService documents(s.d(), User, PostingAccounts{});
    const bool fifo = valuation == QLatin1String("fifo");
    if (fifo)
        QVERIFY(s.buy(Day.addDays(2)).ok());
    const OpResult moved = s.move(what, 3, Day.addDays(3));
    QVERIFY2(moved.ok(), qPrintable(moved.error));
    const qint64 units = what == QLatin1String("from customer") ? 3 : -3;
    QCOMPARE(DocumentRepository(s.d()).reference(moved.id), QStringLiteral("СР 2"));
    QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE id = ? AND status = 'posted'"), {moved.id}),
             qint64(1));
    QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE document_id = ?"), {moved.id}), qint64(0));
    QCOMPARE(s.count(QStringLiteral("SELECT SUM(qty_milli) FROM stock_moves WHERE document_id = ?"), {moved.id}),
             units * 1000);
    QCOMPARE(s.held(Day.addDays(4)), 10 + units + (fifo ? 5 : 0));

    if (then.startsWith(QLatin1String("sell 12")))
        QVERIFY(s.invoice(s.z, 12'000'000, Day.addDays(3)).ok());
    for (int month = 1; month <= 3 && then.startsWith(QLatin1String("close")); ++month)
        QVERIFY(PeriodService(s.d(), User).close(2025, month).ok());
    const QString before = snapshot(s.d());
    const OpResult r = then.startsWith(QLatin1String("sell 8")) ? s.invoice(s.z, 8'000'000, Day.addDays(2))
                                                                : documents.storno(moved.id, Day.addDays(4));
    QCOMPARE(r.error, refusal);
    if (!refusal.isEmpty())
        QCOMPARE(snapshot(s.d()), before);
    QCOMPARE(s.held(Day.addDays(4)), held);
    if (then == QLatin1String("storno")) {
        QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE document_id = ?"), {r.id}), qint64(0));
        QCOMPARE(s.count(QStringLiteral("SELECT SUM(qty_milli) FROM stock_moves WHERE document_id = ?"), {r.id}),
                 -units * 1000);
        QCOMPARE(documents.storno(moved.id, Day.addDays(4)).error, QStringLiteral("Документът вече е сторниран."));
    }
    QVERIFY(s.integrityHolds());
}

// A month with Z taken back on the 11th, the count of no value on the 13th (7 of 10), a purchase of 5 at 10,00 and a
// sale of 2 on the 14th, and its payment and the count's storno on the 15th (13 held), beside 2 of W taken back on the
// 11th, 1 scrapped on the 12th and the scrapping reversed on the 15th, all of no value: the integrity check passes,
// the SAF-T file lists the purchase, the sale and the payment alone and passes the agency's schema. The exchange file
// of a month whose count stands carries the purchase alone, which another company takes in.
void TestValuelessCount::inTheBooks()
{
    Counted s;
    CompanyInfo c;
    c.name = QStringLiteral("Тест Трейд ООД");
    c.eik = QStringLiteral("175074752");
    c.vatNumber = QStringLiteral("BG175074752");
    c.address = QStringLiteral("ул. Шипка 6");
    c.iban = QStringLiteral("BG80 BNBG 9661 1020 3456 78");
    CompanyService(s.d()).insertCompany(c);
    s.db->exec(QStringLiteral("UPDATE partners SET city = 'София', eik = '121212121' WHERE id = ?"), {s.client});
    const SaftService saft(s.d(), User);
    SaftSettings settings;
    settings.city = QStringLiteral("София");
    settings.street = QStringLiteral("ул. Шипка");
    settings.number = QStringLiteral("6");
    settings.postcode = QStringLiteral("1000");
    settings.region = QStringLiteral("BG-22");
    settings.contactFirst = QStringLiteral("Иван");
    settings.contactLast = QStringLiteral("Петров");
    QVERIFY(saft.saveSettings(settings).ok());
    for (const SaftAccountRow &row : saft.accounts()) {
        if (row.saftCode.isEmpty())
            saft.mapAccount(row.code, QStringLiteral("709"));
    }
    s.account(QStringLiteral("503"), QStringLiteral("active_passive"));
    s.db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, iban, is_default) VALUES "
                              "('bank', 'Банка', '503', 'BG80 BNBG 9661 1020 3456 78', 1)"));
    saft.setAccountsReviewed(true);

    const OpResult count = s.countOn(Day.addDays(3), 7);
    QVERIFY2(count.ok(), qPrintable(count.error));
    const qint64 w = s.goods(QStringLiteral("W"));
    QVERIFY(s.wh().takeIn(StockReceipt{Day.addDays(1), w, 2000, 0, 1, {}, {}, {}, {}, stockmove::Return}).ok());
    const OpResult scrapped =
        s.wh().issue(StockIssue{Day.addDays(2), w, 1000, 1, 0, QStringLiteral("609"), {}, stockmove::Scrap});
    QVERIFY2(scrapped.ok(), qPrintable(scrapped.error));
    const OpResult bought = s.buy(Day.addDays(4));
    QVERIFY2(bought.ok(), qPrintable(bought.error));
    const OpResult sold = s.invoice(s.z, 2'000'000, Day.addDays(4));
    QVERIFY2(sold.ok(), qPrintable(sold.error));
    DocumentService documents(s.d(), User, PostingAccounts{});
    DocumentInput paid;
    paid.typeCode = QStringLiteral("БИ");
    paid.date = Day.addDays(5);
    EntryLine line;
    line.debit = QStringLiteral("503");
    line.credit = QStringLiteral("411");
    line.amount = Money{240000};
    line.note = QStringLiteral("Плащане");
    line.partnerId = s.client;
    QVERIFY(documents.saveLines(paid, {line}, true).ok());
    const OpResult back = documents.storno(count.id, Day.addDays(5));
    QVERIFY2(back.ok(), qPrintable(back.error));
    const OpResult unscrapped = documents.storno(scrapped.id, Day.addDays(5));
    QVERIFY2(unscrapped.ok(), qPrintable(unscrapped.error));
    QCOMPARE(s.held(Day.addDays(5)), qint64(13));
    QVERIFY(s.integrityHolds());

    QString error;
    const QByteArray xml = saft.monthly(2025, 3, &error);
    QCOMPARE(error, QString());
    QCOMPARE(validate(xml, QStringLiteral(TUVEL_SAFT_XSD)), QString());
    QCOMPARE(first(xml, QStringLiteral("GeneralLedgerEntries"), QStringLiteral("NumberOfEntries")), QStringLiteral("3"));

    // A standing count is no document of the exchange file either.
    Counted t;
    QVERIFY(t.countOn(Day.addDays(3), 7).ok());
    QVERIFY(t.buy(Day.addDays(4)).ok());
    const QByteArray file = ExchangeService{t.d(), User}.exportJson(QDate(2025, 3, 1), QDate(2025, 3, 31));
    QVERIFY(!file.contains("инвентаризация"));
    Shop other(QStringLiteral("average"));
    const ImportResult taken = ExchangeService{other.d(), User}.importJson(file);
    QCOMPARE(taken.error, QString());
    QCOMPARE(taken.documents, 1);
}

// Goods of no value taken back on 11.02.2025, March closed: nothing of no value is moved in March, as nothing of
// value is.
void TestValuelessCount::closedMonth_data()
{
    QTest::addColumn<QString>("move");
    QTest::newRow("taken back") << "return";
    QTest::newRow("scrapped") << "scrap";
    QTest::newRow("counted") << "count";
}

void TestValuelessCount::closedMonth()
{
    QFETCH(QString, move);
    Counted s(QDate(2025, 2, 11));
    s.db->exec(QStringLiteral("INSERT INTO periods (year, month, status) VALUES (2025, 3, 'closed') "
                              "ON CONFLICT (year, month) DO UPDATE SET status = 'closed'"));
    const QString before = snapshot(s.d());
    const QDate date = Day.addDays(3);
    OpResult r;
    if (move == QLatin1String("return"))
        r = s.takeBack(1, date);
    else if (move == QLatin1String("scrap"))
        r = s.wh().issue(StockIssue{date, s.z, 1000, 1, 0, QStringLiteral("609"), {}, stockmove::Scrap});
    else
        r = s.countOn(date, 7);
    QCOMPARE(r.error, QStringLiteral("Период 03.2025 е приключен. Отключете го от Файл › Периоди."));
    QCOMPARE(snapshot(s.d()), before);
}

QTEST_GUILESS_MAIN(TestValuelessCount)
#include "tst_valuelesscount.moc"
