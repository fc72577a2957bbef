#pragma once

// The stock cases run from a script of steps, checked against figures worked out by hand.

#include "shopfixture.h"

namespace tuvel::test::shop {

// The steps: "buy X qty amount", "invoice X qty price" (a purchase through the document service), "sell X qty" (by
// goods lines, as posting does, each for 1,00; "sell X qty n" dated as the n-th step), "out X qty kind" (a warehouse
// issue of the kind to 609; "out X qty kind w" from the warehouse w), "unsell" (the storno of the last sale or issue),
// "unsell n" (of the n-th), "freight amount n" (spread on the n-th purchase by value), "note amount n" (a supplier's
// credit note of the amount on the n-th purchase), "credit n" (a credit note of the whole n-th sale), "undo" (the
// storno of the last note; "undo n" dated as the n-th step), "down X amount" (a write-down to 609; "down X amount n"
// dated as the n-th step; "draft …" saved as a draft, then posted), "up" (the storno of the last write-down), "order
// qty" (of P from one M a unit), "mat" (the materials by the norms; "order qty X" of P from one X a unit, "order qty X
// w" in the warehouse w), "move X qty w" (a transfer from the warehouse 1 to w; "move X qty w v" from the warehouse v,
// "move X qty w v n" dated as the n-th step), "labour amount", "done qty", "close qty", "take X qty amount" (a surplus
// taken in without a purchase; "take X qty amount w" into the warehouse w), "count X qty" (a stocktake finding that
// quantity), "unbuy n" (the storno of the n-th purchase, surplus or stocktake), "bill X qty" (a sale through the
// document service at 1 000,00 a unit), "lines n qty m" (a credit note of lines giving back qty of A of the n-th sale
// at that price, dated as the m-th step), and "!invoice X millionths" (a sale through the document service), "!sell X
// qty n", "!note amount n", "!unbuy n", "!unsell n", "!credit n", "!lines n qty m" and "!undo", refused with the row's
// refusal and writing nothing. "unsell n m", "unbuy n m" and "credit n m" are dated as the m-th step.
// After every step the stock accounts hold the book value of their goods; at the end the figures are compared.
inline void runStockScript(const QString &method, const QString &script, const QString &costs, qint64 value,
                           const QString &held, qint64 sold, qint64 profit, const QString &units,
                           const QString &refusal)
{
    Shop s(method);
    QList<qint64> taken;
    qint64 last = 0; // the last note
    qint64 down = 0; // the last write-down
    QList<qint64> sales; // and issues
    QDate date = Day;
    // The warehouse the word names, made when first named.
    const auto place = [&](const QString &word) {
        const qint64 id = word.toLongLong();
        s.db->exec(QStringLiteral("INSERT OR IGNORE INTO warehouses (id, code, name) VALUES (?, ?, ?)"),
                   {id, id == 2 ? QStringLiteral("МГ") : QStringLiteral("С%1").arg(id),
                    id == 2 ? QStringLiteral("Магазин") : QStringLiteral("Склад %1").arg(id)});
        return id;
    };
    for (const QString &line : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QStringList w = line.simplified().split(QLatin1Char(' '));
        const QString op = w.takeFirst();
        date = date.addDays(1);
        // The step's date, or that of the step its word at `at` names.
        const auto dated = [&](qsizetype at) { return w.size() > at ? Day.addDays(w[at].toInt()) : date; };
        OpResult r;
        if (op == QLatin1String("buy")) {
            s.deliveries << s.buy({{s.item(w[0]), milli(w[1]) * 1000, cents(w[2]), 0}}, date);
        } else if (op == QLatin1String("sell")) {
            r = s.sell({{s.item(w[0]), milli(w[1]) * 1000, 100}}, dated(2));
            taken << s.issued(r.id);
            sales << r.id;
        } else if (op == QLatin1String("!sell")) {
            const QString before = snapshot(s.d());
            QCOMPARE(s.sell({{s.item(w[0]), milli(w[1]) * 1000, 100}}, dated(2)).error, refusal);
            QCOMPARE(snapshot(s.d()), before);
        } else if (op == QLatin1String("out")) {
            r = s.wh().issue(StockIssue{date, s.item(w[0]), milli(w[1]), w.size() > 3 ? place(w[3]) : 1, 0,
                                        QStringLiteral("609"), {}, w[2]});
            taken << s.issued(r.id);
            sales << r.id;
        } else if (op == QLatin1String("unsell") || op == QLatin1String("!unsell")) {
            const QString before = snapshot(s.d());
            r = DocumentService(s.d(), User, PostingAccounts{})
                    .storno(w.isEmpty() ? sales.last() : sales.at(w[0].toInt() - 1), dated(1));
            if (op == QLatin1String("!unsell")) {
                QCOMPARE(r.error, refusal);
                QCOMPARE(snapshot(s.d()), before);
                r = {};
            }
        } else if (op == QLatin1String("invoice")) {
            s.deliveries << s.purchase(s.item(w[0]), milli(w[1]) * 1000, cents(w[2]) * 10'000, date);
        } else if (op == QLatin1String("note") || op == QLatin1String("!note")) {
            ReceivedNote n;
            n.number = QStringLiteral("КИ-%1").arg(date.day());
            n.issued = n.received = date;
            n.base = Money{cents(w[0])};
            n.reason = QStringLiteral("отстъпка");
            const QString before = snapshot(s.d());
            r = DocumentService(s.d(), User, PostingAccounts{}).receivedNote(s.deliveries.at(w[1].toInt() - 1), n);
            if (op == QLatin1String("!note")) {
                QCOMPARE(r.error, refusal);
                QCOMPARE(snapshot(s.d()), before);
                r = {};
            }
            last = r.id;
        } else if (op == QLatin1String("unbuy") || op == QLatin1String("!unbuy")) {
            const QString before = snapshot(s.d());
            r = DocumentService(s.d(), User, PostingAccounts{}).storno(s.deliveries.at(w[0].toInt() - 1), dated(1));
            if (op == QLatin1String("!unbuy")) {
                QCOMPARE(r.error, refusal);
                QCOMPARE(snapshot(s.d()), before);
                r = {};
            }
        } else if (op == QLatin1String("take")) {
            StockReceipt in;
            in.date = date;
            in.itemId = s.item(w[0]);
            in.quantity = milli(w[1]);
            in.value = cents(w[2]);
            in.account = QStringLiteral("703");
            in.kind = stockmove::Surplus;
            in.warehouseId = w.size() > 3 ? place(w[3]) : 1;
            r = s.wh().takeIn(in);
            s.deliveries << r.id;
        } else if (op == QLatin1String("count")) {
            r = s.wh().count(date, s.item(w[0]), 1, 0, milli(w[1]), QStringLiteral("609"), QStringLiteral("703"));
            s.deliveries << r.id;
        } else if (op == QLatin1String("credit") || op == QLatin1String("!credit")) {
            const QString before = snapshot(s.d());
            r = DocumentService(s.d(), User, PostingAccounts{})
                    .creditNote(sales.at(w[0].toInt() - 1), dated(1), QStringLiteral("Върната стока"));
            if (op == QLatin1String("!credit")) {
                QCOMPARE(r.error, refusal);
                QCOMPARE(snapshot(s.d()), before);
                r = {};
            }
            last = r.id;
        } else if (op == QLatin1String("undo") || op == QLatin1String("!undo")) {
            const QString before = snapshot(s.d());
            r = DocumentService(s.d(), User, PostingAccounts{}).storno(last, dated(0));
            if (op == QLatin1String("!undo")) {
                QCOMPARE(r.error, refusal);
                QCOMPARE(snapshot(s.d()), before);
                r = {};
            }
        } else if (op == QLatin1String("freight")) {
            r = s.wh().spreadCosts(s.freight(cents(w[0]), date), s.deliveries.at(w[1].toInt() - 1), false);
        } else if (op == QLatin1String("down")) {
            r = s.wh().writeDown(dated(2), s.item(w[0]), Money{cents(w[1])}, QStringLiteral("609"), true);
            down = r.id;
        } else if (op == QLatin1String("draft")) {
            r = s.wh().writeDown(dated(2), s.item(w[0]), Money{cents(w[1])}, QStringLiteral("609"), false);
            if (r.ok())
                r = DocumentService(s.d(), User, PostingAccounts{}).post(down = r.id);
        } else if (op == QLatin1String("up")) {
            r = DocumentService(s.d(), User, PostingAccounts{}).storno(down, date);
        } else if (op == QLatin1String("order")) {
            const qint64 recipe = s.recipe(s.p, 1000, {{w.size() > 1 ? s.item(w[1]) : s.m, 1000, 0}});
            r = s.prod().start(recipe, date, milli(w[0]), w.size() > 2 ? place(w[2]) : 1, QStringLiteral("309"), {});
            s.order = r.id;
        } else if (op == QLatin1String("move")) {
            r = s.wh().transfer(dated(4), s.item(w[0]), milli(w[1]), w.size() > 3 ? place(w[3]) : 1, place(w[2]), 0,
                                {});
        } else if (op == QLatin1String("bill")) {
            r = s.invoice(s.item(w[0]), milli(w[1]) * 1000, date);
            taken << s.issued(r.id);
            sales << r.id;
        } else if (op == QLatin1String("lines") || op == QLatin1String("!lines")) {
            DocLine back;
            back.itemId = s.a;
            back.quantity = Decimal{milli(w[1]) * 1000};
            back.price = Decimal{1'000'000'000};
            const QString before = snapshot(s.d());
            r = DocumentService(s.d(), User, PostingAccounts{})
                    .creditNoteLines(sales.at(w[0].toInt() - 1), dated(2), {back}, QStringLiteral("върната стока"));
            if (op == QLatin1String("!lines")) {
                QCOMPARE(r.error, refusal);
                QCOMPARE(snapshot(s.d()), before);
                r = {};
            }
        } else if (op == QLatin1String("mat")) {
            r = s.prod().issueMaterials(s.order, date, {});
        } else if (op == QLatin1String("labour")) {
            r = s.prod().chargeCost(s.order, date, QStringLiteral("Труд"), Money{cents(w[0])}, QStringLiteral("421"));
        } else if (op == QLatin1String("done") || op == QLatin1String("close")) {
            r = s.prod().complete(s.order, date, milli(w[0]), op == QLatin1String("close"), {}, {});
        } else if (op == QLatin1String("!invoice")) {
            const QString before = snapshot(s.d());
            QCOMPARE(s.invoice(s.item(w[0]), w[1].toLongLong(), date).error, refusal);
            QCOMPARE(snapshot(s.d()), before);
        } else {
            QFAIL(qPrintable(op));
        }
        QVERIFY2(r.error.isEmpty(), qPrintable(line + QStringLiteral(": ") + r.error));
        for (const QString &account : {QStringLiteral("302"), QStringLiteral("303"), QStringLiteral("304")})
            QCOMPARE(s.stockSide(account, Far), s.ledger(account, Far));
    }
    // And on every day of the case.
    for (QDate day = Day; day <= date; day = day.addDays(1)) {
        for (const QString &account : {QStringLiteral("302"), QStringLiteral("303"), QStringLiteral("304")})
            QCOMPARE(s.stockSide(account, day), s.ledger(account, day));
    }
    QCOMPARE(taken, numbers(costs));
    const qint64 main = script.contains(QLatin1String("order")) ? s.p : s.a;
    QCOMPARE(s.service().bookValue(main, Far, 0), value);
    QCOMPARE(s.service().onHand(main, Far, 0, 0), milli(held));
    QCOMPARE(s.costOfSales(), sold);
    QCOMPARE(s.profit(), profit);
    if (s.order > 0) {
        QCOMPARE(s.ledger(QStringLiteral("309"), Far), qint64(0));
        QVERIFY(s.prod().order(s.order)->done);
    }
    QCOMPARE(s.order > 0 ? s.unitValues() : QList<qint64>(), numbers(units));
}

// The columns of a table of script cases, and the run of its current row.
inline void addStockScriptColumns()
{
    QTest::addColumn<QString>("method"); // of A and P
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("costs");  // what each sale or issue took out of the stock, cents
    QTest::addColumn<qint64>("value");   // the stock of A or P left at the end
    QTest::addColumn<QString>("held");   // its quantity
    QTest::addColumn<qint64>("sold");    // everything the stock accounts gave to the cost of sales
    QTest::addColumn<qint64>("profit");  // income less expenses: the sales at 1,00 each less their cost
    QTest::addColumn<QString>("units");  // the value of one unit of each receipt of P, cents
    QTest::addColumn<QString>("refusal");
}

inline void runStockScriptRow()
{
    QFETCH(QString, method);
    QFETCH(QString, script);
    QFETCH(QString, costs);
    QFETCH(qint64, value);
    QFETCH(QString, held);
    QFETCH(qint64, sold);
    QFETCH(qint64, profit);
    QFETCH(QString, units);
    QFETCH(QString, refusal);
    runStockScript(method, script, costs, value, held, sold, profit, units, refusal);
}

} // namespace tuvel::test::shop
