// A stock count of goods of no value: its stock document without journal lines, the moves it refuses, its storno,
// and the books and files that read it.

#include "saftxml.h"
#include "shopfixture.h"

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
    void inTheBooks();
    void closedMonth_data();
    void closedMonth();
};

namespace {

// 10 of Z taken back at 0,00 on 11.03.2025, counted on 13.03.
struct Counted : Shop {
    qint64 z = 0;
    qint64 shop = 0;

    explicit Counted(const QDate &received = Day.addDays(1)) : Shop(QStringLiteral("average"))
    {
        z = goods(QStringLiteral("Z"));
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
                              "преброеното при инвентаризацията към 13.03.2025 (СР 1): %4 вече не отговаря на "
                              "преброеното. Датирайте %5 след 13.03.2025 или сторнирайте първо СР 1 и въведете "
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
    // СР 1, posted, without journal lines, carrying the difference.
    QCOMPARE(DocumentRepository(s.d()).reference(count.id), QStringLiteral("СР 1"));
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

// A month with the count of no value on the 13th (7 of 10), a purchase of 5 at 10,00 and a sale of 2 on the 14th, and
// its payment and the count's storno on the 15th (13 held): the integrity check passes, the SAF-T file lists the
// purchase, the sale and the payment alone and passes the agency's schema. The exchange file of a month whose count stands carries the purchase
// alone, which another company takes in.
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
