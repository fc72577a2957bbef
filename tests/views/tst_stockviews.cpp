/*
 * Checks the stock views as plain table data: each test fills a StockCompany with items, moves,
 * lots or documents, asks for a view by its "inv." key and compares titles, cell texts, styles,
 * links and chips. Rows go into the database through raw SQL, so a test also sets up states such
 * as negative stock or a move tied to an unposted document. An argument after a colon narrows a
 * view, as in "inv.k:" plus an item id. Quantities are stored in thousandths and money in cents,
 * and the expected cells show both as formatted text. Each test that reads a view builds its own
 * company, so no test relies on rows another one inserted.
 */
#include "viewfixture.h"

#include "views/actions.h"

using namespace tuvel;
using test::buttons;
using test::rowsOf;
using test::styles;
using test::texts;

namespace {

// A company with the accounts the stock views name and a few goods: 2026-03 is the working month.
struct StockCompany : test::ViewCompany {
    StockCompany()
    {
        // The groups go in first because the accounts below name them as parents. OR IGNORE leaves
        // an account that is already there as it is.
        for (const char *code : {"3", "4", "6", "7"})
            exec("INSERT OR IGNORE INTO accounts (code, name, kind) VALUES (?, 'Раздел', 'group')", {QLatin1String(code)});
        // The parent code is the first digit of the account, so 304 hangs under 3 and 602 under 6.
        // An account added here needs its group in the list above.
        for (const auto &[code, kind] : {std::pair{"304", "active"}, {"401", "passive"}, {"602", "expense"}, {"702", "income"}})
            exec("INSERT OR IGNORE INTO accounts (code, parent_code, name, kind) VALUES (?, ?, 'Сметка', ?)",
                 {QLatin1String(code), QString(QLatin1Char(code[0])), QLatin1String(kind)});
    }
    // The SQL is decoded as UTF-8 because the literals hold Cyrillic text. The result is the id of
    // the inserted row; callers that run an UPDATE ignore it.
    qint64 exec(const char *sql, const QVariantList &values = {}) const
    {
        return db->exec(QString::fromUtf8(sql), values).lastInsertId().toLongLong();
    }
    // A null tracking argument is turned into an empty string, since a null QString would be bound
    // as SQL NULL. The returned id is what move() and the card and lot keys expect.
    qint64 item(const QString &code, const QString &name, const QString &kind = QStringLiteral("goods"),
                const QString &tracking = {})
    {
        return exec("INSERT INTO stock_items (code, name, kind, tracking) VALUES (?, ?, ?, ?)",
                    {code, name, kind, tracking.isNull() ? QStringLiteral("") : tracking});
    }
    // Quantity is in thousandths and value in cents, both signed: -1500 and -1234 take out 1,5
    // units worth 12,34. Zero for doc or lot means none and is stored as NULL. The sign is not
    // checked against the kind, so the caller has to keep them in step.
    qint64 move(qint64 item, qint64 qty, qint64 value, const QString &day, qint64 warehouse = 1, qint64 lot = 0,
                qint64 doc = 0, const QString &kind = QStringLiteral("receipt"))
    {
        return exec("INSERT INTO stock_moves (item_id, document_id, move_date, qty_milli, value_cents, warehouse_id, "
                    "lot_id, kind) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                    {item, doc > 0 ? QVariant(doc) : QVariant(), day, qty, value, warehouse,
                     lot > 0 ? QVariant(lot) : QVariant(), kind});
    }
    // A posted purchase that debits 304 with the amount.
    qint64 purchase(qint64 cents, const QString &number, const QString &day = QStringLiteral("2026-03-05"))
    {
        // The document starts without a number or a status, gets its single entry 304/401, and is
        // then numbered and posted. It creates no stock move, so the whole amount counts as not
        // yet received until a test adds moves with this document id.
        const qint64 doc = exec("INSERT INTO documents (type_code, kind, doc_date, partner_label, basis) "
                                "VALUES ('ФП', 'buy', ?, 'Доставчик ООД', 'Стоки')",
                                {day});
        exec("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) VALUES (?, 1, '304', '401', ?)",
             {doc, cents});
        exec("UPDATE documents SET status = 'posted', number = ? WHERE id = ?", {number, doc});
        return doc;
    }
};

} // namespace

class TestStockViews : public QObject {
    Q_OBJECT

private slots:
    void everyKeyHasItsView();
    void catalogue();
    void balancesAndChip();
    void movesAndReceipts();
    void stocktake();
    void byWarehouseAndReservations();
    void lots();
    void alertsDate_data();
    void alertsDate();
    void card();
    void cardReversalColumns();
    void turnover();
};

void TestStockViews::everyKeyHasItsView()
{
    StockCompany c;
    for (const char *key : {"inv.s", "inv.c", "inv.m", "inv.r", "inv.i", "inv.w", "inv.k", "inv.l", "inv.al", "inv.t", "inv.rs"})
        QVERIFY2(!c.view(QLatin1String(key)).title.isEmpty(), key);
    // Keys are matched exactly: an unknown suffix has no builder, and neither does a known one in
    // the wrong case.
    QVERIFY(!views::builderFor(QStringLiteral("inv.x")));
    QVERIFY(!views::builderFor(QStringLiteral("inv.S")));
    QVERIFY(views::viewKeys().contains(QStringLiteral("inv.rs")));
}

void TestStockViews::catalogue()
{
    StockCompany c;
    c.item(QStringLiteral("МАСА-2"), QStringLiteral("Стол"));
    c.item(QStringLiteral("М1"), QStringLiteral("Кръгла маса"));
    const qint64 service = c.item(QStringLiteral("У1"), QStringLiteral("Монтаж"), QStringLiteral("service"));
    // The inactive service covers the formatted cells: 12500000 micros must read 12,50, a zero VAT
    // rate must read "0 %" and not blank, and the name gains "(неактивна)".
    c.exec("UPDATE stock_items SET vat_rate_micros = 0, sale_price_micros = 12500000, active = 0 WHERE id = ?", {service});

    views::Table t = c.view(QStringLiteral("inv.c"));
    QCOMPARE(buttons(t).first(), QStringLiteral("Продажбата изписва от склада=form:stockissue"));
    QCOMPARE(buttons(t).last(), QStringLiteral("Нова стока=form:item:new!"));
    const QList<QStringList> rows = rowsOf(t);
    QCOMPARE(rows.size(), 3);
    // Rows come sorted by name, not code: Кръгла маса, Монтаж, Стол. By code, МАСА-2 would stand
    // before У1 and take the second place.
    QCOMPARE(rows[0], (QStringList{"М1", "Кръгла маса", "стока", "бр", "", "", "20 %", "304 · 702"}));
    QCOMPARE(rows[1], (QStringList{"У1", "Монтаж (неактивна)", "услуга", "бр", "12,50", "", "0 %", "602 · 703"}));
    QVERIFY(t.rows[0].rowKey.startsWith(QStringLiteral("item:")));

    // The filter is trimmed and ignores case, and it looks at code and name alike: "маса" finds
    // МАСА-2 by its code and Кръгла маса by its name, which gives two rows.
    c.filter = QStringLiteral(" маса ");
    QCOMPARE(rowsOf(c.view(QStringLiteral("inv.c"))).size(), 2);
    // The label of the first button follows this setting, so the same view must be built again
    // after the change.
    c.exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('stock.sale_issue', '0')");
    QCOMPARE(c.view(QStringLiteral("inv.c")).buttons.first().label, QStringLiteral("Продажбата не изписва от склада"));
}

void TestStockViews::balancesAndChip()
{
    StockCompany c;
    views::Table t = c.view(QStringLiteral("inv.s"));
    QVERIFY(t.rows.isEmpty());
    QCOMPARE(t.chips.first().text, QStringLiteral("Сметка 304: 0,00 \u2713"));
    QVERIFY(!t.chips.first().warn);

    const qint64 a = c.item(QStringLiteral("A"), QStringLiteral("Ахат"));
    const qint64 b = c.item(QStringLiteral("B"), QStringLiteral("Бор"));
    // Negative quantity with a positive value is deliberate: 30,00 over -2 units gives an average
    // price of -15,00, so the sign has to survive the division.
    c.move(a, -2000, 3000, QStringLiteral("2026-03-02"));
    c.move(b, 1500, 1234, QStringLiteral("2026-04-02")); // after the month
    t = c.view(QStringLiteral("inv.s"));
    QCOMPARE(t.subtitle, QStringLiteral("към 31.03.2026 · средно претеглена цена"));
    // Quantities carry a plain hyphen as minus while money carries U+2212, so the two kinds of
    // cell can't share one expected string. The April move of the second item is past the month
    // end, which leaves quantity 0, an empty price and value 0,00.
    QCOMPARE(rowsOf(t)[0], (QStringList{"A", "Ахат", "бр", "-2", "\u221215,00", "30,00"}));
    QCOMPARE(rowsOf(t)[1], (QStringList{"B", "Бор", "бр", "0", "", "0,00"}));
    QCOMPARE(t.rows[0].link, QStringLiteral("inv.k:%1").arg(a));
    QCOMPARE(rowsOf(t, QStringLiteral("total")).first().at(5), QStringLiteral("30,00"));
    // The chip compares account 304 with the stock value: nothing is booked, the stock is worth
    // 30,00, so the difference is 0,00 - 30,00 = -30,00 and the chip warns.
    QCOMPARE(t.chips.first().text, QStringLiteral("Сметка 304: 0,00 · разлика \u221230,00"));
    QVERIFY(t.chips.first().warn);
}

void TestStockViews::movesAndReceipts()
{
    StockCompany c;
    const qint64 a = c.item(QStringLiteral("A"), QStringLiteral("Ахат"));
    const qint64 doc = c.purchase(5000, QStringLiteral("0000000042"));
    c.move(a, 1500, 1234, QStringLiteral("2026-03-05"), 1, 0, doc);
    c.move(a, -1500, -1234, QStringLiteral("2026-03-06"), 1, 0, 0, QStringLiteral("issue"));
    // This document keeps its initial status, unlike one from purchase(). Its move must stay out
    // of the list, while the issue above, which has no document at all, is listed.
    const qint64 draft = c.exec("INSERT INTO documents (type_code, kind, doc_date) VALUES ('ФП', 'buy', '2026-03-07')");
    c.move(a, 1000, 100, QStringLiteral("2026-03-07"), 1, 0, draft);

    views::Table t = c.view(QStringLiteral("inv.m"));
    QCOMPARE(t.subtitle, QStringLiteral("март 2026"));
    // Incoming and outgoing quantities have separate columns, and the value is shown without a
    // sign, so the issue of -1234 cents reads 12,34. The padded number 0000000042 is cut to 42;
    // the shorter 007 in card() keeps its zeros.
    QCOMPARE(rowsOf(t), (QList<QStringList>{{"05.03.2026", "ФП 42", "Ахат", "Стоки", "1,5", "", "12,34"},
                                            {"06.03.2026", "", "Ахат", "", "", "1,5", "12,34"}}));
    QCOMPARE(t.rows[0].docId, doc);

    t = c.view(QStringLiteral("inv.r"));
    // The last cell is what is still to be received: 50,00 debited to 304 less 12,34 already moved
    // in leaves 37,66.
    QCOMPARE(rowsOf(t), (QList<QStringList>{{"ФП 42", "05.03.2026", "Доставчик ООД", "Стоки", "37,66"}}));
    QCOMPARE(t.rows[0].actionKey, QStringLiteral("form:stockin:%1").arg(doc));
    // The missing 3766 cents bring the moves to 1234 + 3766 = 5000, equal to the debit, and the
    // purchase leaves the list. Value decides this, as the quantity here is just a thousandth.
    c.move(a, 1, 3766, QStringLiteral("2026-03-05"), 1, 0, doc);
    QVERIFY(c.view(QStringLiteral("inv.r")).rows.isEmpty());
}

void TestStockViews::stocktake()
{
    StockCompany c;
    // Three cases for the count sheet: inactive without stock is left out, inactive with stock is
    // kept, and active without stock is kept with quantity 0 and no price. Line numbers run over
    // the rows shown, so the dropped item leaves no gap.
    const qint64 gone = c.item(QStringLiteral("A"), QStringLiteral("Ахат"));
    c.exec("UPDATE stock_items SET active = 0 WHERE id = ?", {gone});
    const qint64 kept = c.item(QStringLiteral("B"), QStringLiteral("Бор"));
    c.exec("UPDATE stock_items SET active = 0 WHERE id = ?", {kept});
    c.move(kept, 3000, 1000, QStringLiteral("2026-03-01"));
    c.item(QStringLiteral("C"), QStringLiteral("Вишна"));
    const QList<QStringList> rows = rowsOf(c.view(QStringLiteral("inv.i")));
    // The price is the average per unit, 10,00 / 3 = 3,33. The last two cells are blanks to fill
    // in.
    QCOMPARE(rows, (QList<QStringList>{{"1", "B", "Бор", "бр", "3", "3,33", "________", "________"},
                                       {"2", "C", "Вишна", "бр", "0", "", "________", "________"}}));
}

void TestStockViews::byWarehouseAndReservations()
{
    StockCompany c;
    c.exec("INSERT INTO warehouses (id, code, name) VALUES (2, 'МГ', 'Магазин')");
    const qint64 a = c.item(QStringLiteral("A"), QStringLiteral("Ахат"));
    const qint64 b = c.item(QStringLiteral("B"), QStringLiteral("Бор"));
    c.move(a, 2000, 200, QStringLiteral("2026-03-01"));
    // The second item enters and leaves warehouse 2 in full, so it must get no row there. The
    // first one goes below zero in the same warehouse and must still be listed.
    c.move(b, 1000, 100, QStringLiteral("2026-03-01"), 2);
    c.move(b, -1000, -100, QStringLiteral("2026-03-02"), 2);
    c.move(a, -500, -50, QStringLiteral("2026-03-02"), 2);
    c.exec("INSERT INTO stock_reservations (item_id, warehouse_id, qty_milli, for_text, until_date) "
           "VALUES (?, 1, 2500, 'поръчка 7', '2026-03-14')",
           {a});

    views::Table t = c.view(QStringLiteral("inv.w"));
    // Four rows are two warehouse headings, each followed by one item. A heading has a single
    // cell, so the item cells are read from rows 1 and 3.
    QCOMPARE(t.rows.size(), 4);
    QCOMPARE(texts(t.rows[0]), QStringList{"ОС Основен склад"});
    QCOMPARE(t.rows[0].rowKey, QStringLiteral("warehouse:1"));
    // Cells 4 to 6 are on hand, reserved and free: 2 - 2,5 = -0,5, styled as a warning. A
    // reservation may thus exceed the stock, and it counts against its own warehouse alone.
    QCOMPARE(texts(t.rows[1]).mid(4), (QStringList{"2", "2,5", "-0,5"}));
    QCOMPARE(styles(t.rows[1]).at(6), QStringLiteral("right warn"));
    QCOMPARE(texts(t.rows[2]), QStringList{"МГ Магазин"});
    QCOMPARE(texts(t.rows[3]).mid(4), (QStringList{"-0,5", "", "-0,5"}));

    t = c.view(QStringLiteral("inv.rs"));
    QCOMPARE(rowsOf(t), (QList<QStringList>{{"Ахат", "Основен склад", "2,5 бр", "поръчка 7", "14.03.2026"}}));
    QCOMPARE(styles(t.rows[0]).at(4), QStringLiteral("mono warn"));
    // The user is set before the context for the action is made. The action key comes from the row
    // itself, so the test follows the same route from row to action that the table offers.
    c.user = QStringLiteral("Иван Петров");
    bool ok = false;
    const QString message = views::runAction(c.context(QStringLiteral("inv.rs")), t.rows[0].actionKey, &ok);
    QCOMPARE(message, QStringLiteral("Резервацията е освободена."));
    QVERIFY(ok);
    QVERIFY(c.view(QStringLiteral("inv.rs")).rows.isEmpty());
    // rowsOf() skips the warehouse headings, so index 0 is the item row here, whereas it was index
    // 1 in t.rows. Its reserved cell must be empty again after the release.
    QCOMPARE(rowsOf(c.view(QStringLiteral("inv.w")))[0].at(5), QString());
}

void TestStockViews::lots()
{
    StockCompany c;
    const qint64 a = c.item(QStringLiteral("A"), QStringLiteral("Ахат"), QStringLiteral("goods"), QStringLiteral("lot"));
    const qint64 b = c.item(QStringLiteral("B"), QStringLiteral("Бор"), QStringLiteral("goods"), QStringLiteral("serial"));
    // The lot without an expiry date is inserted first but must come last in the list, so neither
    // insertion order nor a null-first sort would pass.
    const qint64 none = c.exec("INSERT INTO stock_lots (item_id, lot_no) VALUES (?, 'Б')", {a});
    const qint64 old = c.exec("INSERT INTO stock_lots (item_id, lot_no, expiry_date) VALUES (?, 'С', '2026-03-30')", {a});
    const qint64 due = c.exec("INSERT INTO stock_lots (item_id, lot_no, expiry_date) VALUES (?, 'Д', '2026-03-31')", {a});
    const qint64 sn = c.exec("INSERT INTO stock_lots (item_id, lot_no) VALUES (?, 'SN1')", {b});
    c.move(a, 1000, 100, QStringLiteral("2026-03-01"), 1, none);
    c.move(a, 1000, 100, QStringLiteral("2026-03-01"), 1, old);
    c.move(a, 1000, 100, QStringLiteral("2026-03-01"), 1, due);
    c.move(b, 1000, 900, QStringLiteral("2026-03-01"), 2, sn);
    c.move(b, -1000, -900, QStringLiteral("2026-03-02"), 2, sn);

    views::Table t = c.view(QStringLiteral("inv.l"));
    QCOMPARE(rowsOf(t), (QList<QStringList>{{"Ахат", "С", "30.03.2026", "1 бр", "1,00"},
                                            {"Ахат", "Д", "31.03.2026", "1 бр", "1,00"},
                                            {"Ахат", "Б", "\u2014", "1 бр", "1,00"}}));
    // The two expiry dates are one day apart to pin the boundary: 30.03 is marked as danger, while
    // 31.03, the last day of the working month, is not.
    QCOMPARE(styles(t.rows[0]).at(2), QStringLiteral("mono danger"));
    QCOMPARE(styles(t.rows[1]).at(2), QStringLiteral("mono"));
    // The serial lot nets to 1000 - 1000 = 0 and is not listed. An argument that is not a number
    // gives an empty table, not the lots of all items.
    QVERIFY(c.view(QStringLiteral("inv.l:%1").arg(b)).rows.isEmpty());
    QVERIFY(c.view(QStringLiteral("inv.l:x")).rows.isEmpty());
}

void TestStockViews::alertsDate_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("subtitle");
    // The view date is the earlier of today and the month end. A today before the month is kept as
    // it is, and an invalid date falls back to the month end.
    QTest::newRow("within the month") << QDate(2026, 3, 15) << "към 15.03.2026";
    QTest::newRow("before the month") << QDate(2026, 2, 1) << "към 01.02.2026";
    QTest::newRow("after the month") << QDate(2026, 4, 10) << "към 31.03.2026";
    QTest::newRow("no today") << QDate() << "към 31.03.2026";
}

void TestStockViews::alertsDate()
{
    QFETCH(QDate, today);
    QFETCH(QString, subtitle);
    StockCompany c;
    c.today = today;
    const qint64 a = c.item(QStringLiteral("A"), QStringLiteral("Ахат"));
    c.exec("UPDATE stock_items SET min_qty_milli = 5000 WHERE id = ?", {a});
    // The receipt is old enough for all four data rows: from 2025-10-01 to the earliest view date,
    // 2026-02-01, is 123 days, over the limit of 90. A later date here could empty the second
    // section for that row.
    c.move(a, 4000, 400, QStringLiteral("2025-10-01"));
    const views::Table t = c.view(QStringLiteral("inv.al"));
    QCOMPARE(t.subtitle, subtitle);
    QCOMPARE(texts(t.rows[0]), QStringList{"Минимални и максимални наличности, срокове на годност"});
    // The item appears in both sections: 4 on hand is under the minimum of 5, and with a receipt
    // but no issue it also counts as idle stock that was never issued.
    QCOMPARE(texts(t.rows[1]), (QStringList{"Ахат", "под минимума: за поръчка", "минимум 5 бр", "4 бр", ""}));
    QCOMPARE(texts(t.rows[2]), QStringList{"Залежали стоки: без изписване над 90 дни"});
    QCOMPARE(texts(t.rows[3]).at(2), QStringLiteral("никога не е изписвана"));
}

void TestStockViews::card()
{
    StockCompany c;
    // No argument gives a hint to pick an item, while an id that does not exist gives a table
    // without columns.
    QCOMPARE(c.view(QStringLiteral("inv.k")).emptyText,
             QStringLiteral("Изберете стока от „Наличности“ или „Наличности по складове“."));
    QVERIFY(c.view(QStringLiteral("inv.k:99")).columns.isEmpty());
    const qint64 a = c.item(QStringLiteral("A"), QStringLiteral("Ахат"), QStringLiteral("goods"), QStringLiteral("lot"));
    c.exec("UPDATE stock_items SET valuation = 'fifo' WHERE id = ?", {a});
    const qint64 doc = c.purchase(1000, QStringLiteral("007"), QStringLiteral("2026-03-02"));
    // A move before the month is folded into the opening row, which is dated the day before the
    // period starts, 28.02.2026.
    c.move(a, 2000, 1000, QStringLiteral("2026-02-20"));
    c.move(a, -500, -250, QStringLiteral("2026-03-02"), 1, 0, doc, QStringLiteral("scrap"));
    c.exec("INSERT INTO stock_adjustments (item_id, adj_date, value_cents, kind) VALUES (?, '2026-03-02', 40, 'landed')", {a});

    const views::Table t = c.view(QStringLiteral("inv.k:%1").arg(a));
    QCOMPARE(t.title, QStringLiteral("Складова картичка · A Ахат"));
    QCOMPARE(t.subtitle, QStringLiteral("01.03–31.03.2026 · първа входяща – първа изходяща (fifo)"));
    QCOMPARE(buttons(t), (QStringList{QStringLiteral("Складови данни=form:itemstock:%1").arg(a),
                                      QStringLiteral("Партиди=go:inv.l:%1").arg(a)}));
    // The last two cells are running balances: 10,00 - 2,50 = 7,50, then + 0,40 = 7,90. The
    // adjustment changes the value alone, so the quantity stays at 1,5, and on the same day it
    // follows the move.
    QCOMPARE(rowsOf(t), (QList<QStringList>{
                            {"28.02.2026", "Наличност в началото", "", "", "", "", "", "2", "10,00"},
                            {"02.03.2026", "ФП 007 · Брак", "Основен склад", "", "", "0,5", "\u22122,50", "1,5", "7,50"},
                            {"02.03.2026", "Разходи по доставката", "", "", "", "", "0,40", "1,5", "7,90"}}));
    QCOMPARE(styles(t.rows[1]).at(6), QStringLiteral("right muted"));
    QCOMPARE(t.rows[1].docId, doc);
}

// The storno of a sale takes back an issue: a red figure under "Разход", never a receipt.
void TestStockViews::cardReversalColumns()
{
    StockCompany c;
    const qint64 a = c.item(QStringLiteral("A"), QStringLiteral("Ахат"));
    const qint64 buy = c.purchase(100000, QStringLiteral("001"), QStringLiteral("2026-03-02"));
    const qint64 sale = c.exec("INSERT INTO documents (type_code, kind, number, doc_date, status) "
                               "VALUES ('ФА', 'sell', '002', '2026-03-03', 'posted')");
    const qint64 storno = c.exec("INSERT INTO documents (type_code, kind, number, doc_date, status, storno_of) "
                                 "VALUES ('СТ', 'sell', '002', '2026-03-04', 'posted', ?)",
                                 {sale});
    // The moves have an empty kind, so the label and the column must be worked out from the
    // document. Judged by its sign alone, the storno's +4000 would land among the receipts.
    c.move(a, 10000, 100000, QStringLiteral("2026-03-02"), 1, 0, buy, QStringLiteral(""));
    c.move(a, -4000, -40000, QStringLiteral("2026-03-03"), 1, 0, sale, QStringLiteral(""));
    c.move(a, 4000, 40000, QStringLiteral("2026-03-04"), 1, 0, storno, QStringLiteral(""));
    // The storno shows as -4 in the issue column but raises the balance: 10 - 4 = 6, then back to
    // 10, and 600,00 + 400,00 = 1 000,00. Thousands are split by a no-break space, which a plain
    // space in the expected text would not match.
    QCOMPARE(rowsOf(c.view(QStringLiteral("inv.k:%1").arg(a))),
             (QList<QStringList>{
                 {"28.02.2026", "Наличност в началото", "", "", "", "", "", "0", "0,00"},
                 {"02.03.2026", "ФП 001 · Приемане", "Основен склад", "", "10", "", "1\u00a0000,00", "10", "1\u00a0000,00"},
                 {"03.03.2026", "ФА 002 · Изписване", "Основен склад", "", "", "4", "\u2212400,00", "6", "600,00"},
                 {"04.03.2026", "СТ 002 · Изписване", "Основен склад", "", "", "-4", "400,00", "10", "1\u00a0000,00"}}));
}

void TestStockViews::turnover()
{
    StockCompany c;
    c.exec("INSERT INTO warehouses (id, code, name) VALUES (2, 'МГ', 'Магазин')");
    QCOMPARE(c.view(QStringLiteral("inv.t")).emptyText, QStringLiteral("Няма наличности и движения за периода."));
    const qint64 a = c.item(QStringLiteral("A"), QStringLiteral("Ахат"));
    c.item(QStringLiteral("B"), QStringLiteral("Бор"));
    c.move(a, 3000, 900, QStringLiteral("2026-02-01"));
    // The two transfer halves cancel out across warehouses and must not count as turnover. If they
    // did, the row would show 1 received and 2,5 issued in place of nothing and 1,5.
    c.move(a, -1000, -300, QStringLiteral("2026-03-03"), 1, 0, 0, QStringLiteral("transfer_out"));
    c.move(a, 1000, 300, QStringLiteral("2026-03-03"), 2, 0, 0, QStringLiteral("transfer_in"));
    c.move(a, -1500, -450, QStringLiteral("2026-03-04"), 2, 0, 0, QStringLiteral("issue"));
    const views::Table t = c.view(QStringLiteral("inv.t"));
    QCOMPARE(t.subtitle, QStringLiteral("01.03–31.03.2026"));
    // The cells are pairs of quantity and value for opening, received, issued and closing: 3 - 1,5
    // = 1,5 and 9,00 - 4,50 = 4,50. The item without moves has no row.
    QCOMPARE(rowsOf(t), (QList<QStringList>{{"Ахат", "3", "9,00", "", "0,00", "1,5", "4,50", "1,5", "4,50"}}));
    // The total adds up values and leaves the quantity cells empty.
    QCOMPARE(rowsOf(t, QStringLiteral("total")),
             (QList<QStringList>{{"Общо", "", "9,00", "", "0,00", "", "4,50", "", "4,50"}}));
}

// The guiless main starts a core application without a window system, which is enough because the
// views are checked as data. The moc include below is needed since the Q_OBJECT class is declared
// in a source file.
QTEST_GUILESS_MAIN(TestStockViews)
#include "tst_stockviews.moc"
