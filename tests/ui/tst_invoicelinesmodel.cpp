// The goods-lines grid, without a company but where an item of the catalogue is chosen or priced: values, checks and
// the editing of lines.

#include "docformfixture.h"

#include "ui/invoicelinesmodel.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tuvel;

namespace {

// The fields are texts as a user types them, so reading the numbers is part of what a test of
// total() covers. The other fields keep their defaults.
InvoiceLinesModel::RowData row(const QString &quantity, const QString &price, const QString &discount)
{
    InvoiceLinesModel::RowData r;
    r.quantity = quantity;
    r.price = price;
    r.discount = discount;
    return r;
}

// The grid with one line per row (text, quantity, price, discount, rate); empty fields keep a blank line's.
void type(InvoiceLinesModel &model, const QList<QStringList> &rows)
{
    // An empty list leaves one blank line in the model, so the first row is typed into that line
    // and append() is called from the second row on.
    model.setLines({});
    const QStringList fields{QStringLiteral("text"), QStringLiteral("quantity"), QStringLiteral("price"),
                             QStringLiteral("discount"), QStringLiteral("rate")};
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0)
            model.append();
        // A row with fewer than five fields leaves the rest as they are in the new line, and
        // append() gives that line the rate of the one before. A field given as an empty text is
        // still passed to setValue().
        for (int f = 0; f < rows.at(i).size(); ++f)
            model.setValue(i, fields.at(f), rows.at(i).at(f));
    }
}

} // namespace

// The grid holds what was typed as text, and lines() turns it into DocLine values in millionths:
// "12,5" becomes 12'500'000. setLines() goes the other way, from stored values to texts. Tests
// that choose an item of the catalogue make a DocCompany before the model, since the item's name
// and price come from there.
class TestInvoiceLinesModel : public QObject {
    Q_OBJECT

private slots:
    void startsWithOneBlankLine()
    {
        InvoiceLinesModel model;
        model.setLines({});
        QCOMPARE(model.count(), 1);
        const QModelIndex first = model.index(0);
        QCOMPARE(model.data(first, InvoiceLinesModel::QuantityRole).toString(), QStringLiteral("1"));
        QCOMPARE(model.data(first, InvoiceLinesModel::RateRole).toString(), QStringLiteral("20"));
        QCOMPARE(model.data(first, InvoiceLinesModel::TotalRole).toString(), QStringLiteral("0,00"));
        QCOMPARE(model.data(first, InvoiceLinesModel::TextRole).toString(), QString());
    }

    void valueOfALine_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("total");
        // 2 × 12,50 = 25,00, less 10 % (2,50) is 22,50: the discount is a percentage, not an
        // amount.
        QTest::newRow("discount") << "2" << "12,50" << "10" << "22,50";
        QTest::newRow("no discount") << "2" << "12,50" << "" << "25,00";
        // An empty quantity shows a zero total here, while lines() reads it as one.
        QTest::newRow("empty quantity") << "" << "12,50" << "" << "0,00";
        // A number that cannot be read gives an empty total, which keeps it apart from a real
        // 0,00.
        QTest::newRow("letters") << "две" << "12,50" << "" << "";
        // The plain space typed in the price is accepted as a separator of thousands; the total is
        // written with non-breaking spaces.
        QTest::newRow("grouped") << "1000" << "1 000" << "" << QStringLiteral("1\u00a0000\u00a0000,00");
    }

    void valueOfALine()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, discount);
        QFETCH(QString, total);
        QCOMPARE(InvoiceLinesModel::total(row(quantity, price, discount)), total);
    }

    void editsSignalTheValueOnly()
    {
        InvoiceLinesModel model;
        model.setLines({});
        // The spies are attached after setLines(), so the signals of filling the model are not
        // counted.
        QSignalSpy data(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy changed(&model, &InvoiceLinesModel::changed);
        model.setValue(0, QStringLiteral("price"), QStringLiteral("5"));
        QCOMPARE(data.count(), 1);
        // The third argument of dataChanged is the list of roles. Just the total is announced, not
        // the price that was typed, so a view must not wait for a signal about the edited field
        // itself.
        QCOMPARE(data.at(0).at(2).value<QList<int>>(), QList<int>{InvoiceLinesModel::TotalRole});
        QCOMPARE(changed.count(), 1);
        // None of these three raises changed(): a price equal to the one held, a value for "deal",
        // and row 3 of a model with one line.
        model.setValue(0, QStringLiteral("price"), QStringLiteral("5"));
        model.setValue(0, QStringLiteral("deal"), QStringLiteral("11"));
        model.setValue(3, QStringLiteral("price"), QStringLiteral("6"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.data(model.index(0), InvoiceLinesModel::TotalRole).toString(), QStringLiteral("5,00"));
    }

    void appendTakesTheRateAndRemoveKeepsOneLine()
    {
        InvoiceLinesModel model;
        type(model, {{QStringLiteral("Кафе"), QStringLiteral("3"), QStringLiteral("4"), QString(), QStringLiteral("9")}});
        // The new line takes the rate 9 of the line before it, but not its quantity 3 or its text.
        model.append();
        const QModelIndex added = model.index(1);
        QCOMPARE(model.data(added, InvoiceLinesModel::RateRole).toString(), QStringLiteral("9"));
        QCOMPARE(model.data(added, InvoiceLinesModel::QuantityRole).toString(), QStringLiteral("1"));
        QCOMPARE(model.data(added, InvoiceLinesModel::TextRole).toString(), QString());

        QSignalSpy changed(&model, &InvoiceLinesModel::changed);
        // With two lines the valid rows are 0 and 1, so both calls fall outside and must change
        // nothing.
        model.removeAt(-1);
        model.removeAt(2);
        QCOMPARE(changed.count(), 0);
        model.removeAt(0);
        // The first removal leaves one line; this one meets the last line, which stays, and raises
        // no second signal.
        model.removeAt(0);
        QCOMPARE(model.count(), 1);
        QCOMPARE(changed.count(), 1);
    }

    void freeTextChoiceWithoutCompanyChangesOnlyTheItem()
    {
        InvoiceLinesModel model;
        model.reloadOptions();
        // Without a company there are no items to offer, and the list holds just the choice of
        // free text.
        QCOMPARE(model.itemOptions().size(), 1);
        QCOMPARE(model.itemOptions().constFirst().toMap().value(QStringLiteral("text")).toString(),
                 QStringLiteral("свободен текст"));
        QSignalSpy options(&model, &InvoiceLinesModel::optionsChanged);
        // The options were loaded above and have not changed, so loading them again must stay
        // silent.
        model.reloadOptions();
        QCOMPARE(options.count(), 0);

        type(model, {{QStringLiteral("Кафе"), QStringLiteral("3"), QStringLiteral("4")}});
        // There is no company to look item 7 up in: the id is kept, and the text and price already
        // typed are not wiped.
        model.setValue(0, QStringLiteral("item"), QStringLiteral("7"));
        QCOMPARE(model.data(model.index(0), InvoiceLinesModel::ItemRole).toString(), QStringLiteral("7"));
        QCOMPARE(model.data(model.index(0), InvoiceLinesModel::TextRole).toString(), QStringLiteral("Кафе"));
        QCOMPARE(model.data(model.index(0), InvoiceLinesModel::PriceRole).toString(), QStringLiteral("4"));
    }

    void linesAreCheckedInOrder_data()
    {
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QString>("error");
        // The number of lines that lines() gives back. Blank lines are dropped but faulty ones are
        // kept, so a caller must look at the error text and not at the size to know whether the
        // lines are good.
        QTest::addColumn<int>("returned");
        using R = QList<QStringList>;
        // A blank line is no fault in itself; having no filled line at all is, and that message
        // names no row.
        QTest::newRow("blank")
            << R{{}} << QStringLiteral("Въведете поне един ред със стока или услуга, количество и цена.") << 0;
        // The quantity 1 and the price 5 make the line count as filled, so the missing text is an
        // error and the line is not skipped.
        QTest::newRow("price only") << R{{"", "1", "5"}}
                                    << QStringLiteral("Ред 1: изберете стока или услуга, или въведете описание.") << 1;
        // Values are held in millionths, which leaves room for six decimals; a seventh is refused
        // and not rounded away.
        QTest::newRow("seven decimals") << R{{"Кафе", "1,1234567", "5"}}
                                        << QStringLiteral("Ред 1: невалидно число (до 6 знака след запетаята).") << 1;
        QTest::newRow("two commas") << R{{"Кафе", "1,2,3", "5"}}
                                    << QStringLiteral("Ред 1: невалидно число (до 6 знака след запетаята).") << 1;
        // Rows 1 and 3 are both faulty, but the message names the first. All three lines still
        // come back.
        QTest::newRow("first fault only")
            << R{{"Кафе", "x", "5"}, {"Чай", "1", "2"}, {"", "1", "5"}}
            << QStringLiteral("Ред 1: невалидно число (до 6 знака след запетаята).") << 3;
        // The message counts rows as they stand in the grid: the blank row 2 is left out of the
        // result, yet the bad discount is reported for row 3.
        QTest::newRow("skipped line counts")
            << R{{"Кафе", "1", "5"}, {}, {"Чай", "1", "5", "а"}}
            << QStringLiteral("Ред 3: невалидно число (до 6 знака след запетаята).") << 2;
        // The blank line at the end is passed over without an error, and the one filled line comes
        // back.
        QTest::newRow("good") << R{{"Кафе", "2", "12,50", "10", "9"}, {}} << QString() << 1;
    }

    void linesAreCheckedInOrder()
    {
        QFETCH(QList<QStringList>, rows);
        QFETCH(QString, error);
        QFETCH(int, returned);
        InvoiceLinesModel model;
        type(model, rows);
        QString problem;
        // lines() writes the message through the pointer, so it has to run before the problem is
        // compared; good lines leave it empty.
        QCOMPARE(model.lines(&problem).size(), returned);
        QCOMPARE(problem, error);
    }

    void linesConvertAndComeBack()
    {
        InvoiceLinesModel model;
        type(model, {{QStringLiteral("  Кафе  "), QString(), QStringLiteral("12,5"), QStringLiteral("10"),
                      QStringLiteral("9")}});
        model.setValue(0, QStringLiteral("unit"), QStringLiteral(" кг "));
        // The pointer for the message may be left out, as here. The spaces around the text and the
        // unit are gone in the result.
        DocLine line = model.lines().constFirst();
        QCOMPARE(line.description, QStringLiteral("Кафе"));
        QCOMPARE(line.quantity.micros, 1'000'000); // an empty quantity is one
        QCOMPARE(line.unit, QStringLiteral("кг"));
        QCOMPARE(line.price.micros, 12'500'000);
        QCOMPARE(line.discount.micros, 10'000'000);
        QCOMPARE(line.vatRate.micros, 9'000'000);

        DocLine stored;
        stored.description = QStringLiteral("Монтаж");
        stored.quantity = Decimal{3'000'000};
        // A zero price and a zero discount come back to the grid as empty fields, but a zero rate
        // is written as 0, so the two kinds of zero must not be treated alike.
        stored.price = Decimal{};
        stored.discount = Decimal{};
        stored.vatRate = Decimal{};
        stored.dealCode = QStringLiteral("11");
        stored.account = QStringLiteral("703");
        model.setLines({stored});
        const QModelIndex first = model.index(0);
        QCOMPARE(model.data(first, InvoiceLinesModel::PriceRole).toString(), QString());
        QCOMPARE(model.data(first, InvoiceLinesModel::DiscountRole).toString(), QString());
        QCOMPARE(model.data(first, InvoiceLinesModel::QuantityRole).toString(), QStringLiteral("3"));
        QCOMPARE(model.data(first, InvoiceLinesModel::RateRole).toString(), QStringLiteral("0"));
        // The deal code and the account entered through setLines(), and they must survive the trip
        // through the grid.
        line = model.lines().constFirst();
        QCOMPARE(line.dealCode, QStringLiteral("11"));
        QCOMPARE(line.account, QStringLiteral("703"));
        QCOMPARE(line.quantity.micros, 3'000'000);
        QCOMPARE(line.vatRate.micros, 0);
    }

    // A final invoice's deduction line keeps the advance it was made for while its text and price are keyed anew; a
    // line added beside it deducts nothing.
    void deductionLineKeepsItsAdvance()
    {
        InvoiceLinesModel model;
        DocLine deduction;
        deduction.description = QStringLiteral("Приспаднат аванс по ф-ра № 1 от 10.03.2026");
        // The minus stands in the quantity and the price is positive: −1 × 500,00. Typing 400
        // below therefore changes the amount deducted and keeps its sign.
        deduction.quantity = Decimal{-1'000'000};
        deduction.price = Decimal{500'000'000};
        deduction.deductsDocId = 7;
        model.setLines({deduction});
        model.setValue(0, QStringLiteral("text"), QStringLiteral("Приспадане"));
        model.setValue(0, QStringLiteral("price"), QStringLiteral("400"));
        // Appending right after a deduction line tests that the new line takes over no link to the
        // advance.
        model.append();
        model.setValue(1, QStringLiteral("text"), QStringLiteral("Транспорт"));
        model.setValue(1, QStringLiteral("price"), QStringLiteral("20"));
        const QList<DocLine> lines = model.lines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).price.micros, 400'000'000);
        QCOMPARE(lines.at(0).deductsDocId, qint64(7));
        QCOMPARE(lines.at(1).deductsDocId, qint64(0));
    }

    // The −1 × 200,00 deduction of advance 7 turned into −1 × 50,00 of an item of the catalogue deducts nothing.
    void deductionLineTurnedIntoAnItem()
    {
        test::DocCompany c;
        InvoiceLinesModel model;
        model.sale = true;
        DocLine deduction;
        deduction.description = QStringLiteral("Приспаднат аванс по ф-ра № 1 от 10.03.2026");
        deduction.quantity = Decimal{-1'000'000};
        deduction.price = Decimal{200'000'000};
        deduction.deductsDocId = 7;
        model.setLines({deduction});
        // Choosing the item replaces the description and cuts the link to advance 7, but leaves
        // the quantity at −1. The price is typed afterwards because choosing an item can bring in
        // a price of its own.
        model.setValue(0, QStringLiteral("item"), QString::number(c.coffee));
        model.setValue(0, QStringLiteral("price"), QStringLiteral("50"));
        const DocLine line = model.lines().constFirst();
        QCOMPARE(line.itemId, c.coffee);
        QCOMPARE(line.description, QStringLiteral("Кафе на зърна"));
        QCOMPARE(line.quantity.micros, -1'000'000);
        QCOMPARE(line.price.micros, 50'000'000);
        QCOMPARE(line.deductsDocId, qint64(0));
    }

    void typedDiscountStaysWithTheQuantity_data()
    {
        // Each step is written "field:value", and the steps are played in order after the item has
        // been chosen.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("total");
        // The customer's price list: 12,50 from any quantity, 11 from 10 kg; no trade discount. 12 × 11,00 = 132,00,
        // less 10 % (13,20) 118,80.
        QTest::newRow("typed, then 12") << QStringList{"discount:10", "quantity:12"} << "11,00" << "10" << "118,80";
        // An empty value clears the typed discount. The price still moves to the step for 10 kg,
        // and 12 × 11,00 = 132,00 has nothing taken off.
        QTest::newRow("cleared, then 12") << QStringList{"discount:10", "discount:", "quantity:12"} << "11,00" << ""
                                          << "132,00";
        // A typed price is not replaced when the quantity reaches the next step: 12 × 13 = 156,00,
        // less 10 % (15,60) is 140,40.
        QTest::newRow("typed with a typed price") << QStringList{"price:13", "discount:10", "quantity:12"} << "13"
                                                  << "10" << "140,40";
    }

    void typedDiscountStaysWithTheQuantity()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, price);
        QFETCH(QString, discount);
        QFETCH(QString, total);
        test::DocCompany c;
        c.db().exec(QStringLiteral("INSERT INTO price_lists (name, valid_from) VALUES ('Едро', '2026-01-01')"));
        // Quantities and prices are in millionths, so 10000000 is the step at 10 kg. The list id 1
        // counts on the list inserted just above being the first in the table.
        c.db().exec(QStringLiteral("INSERT INTO price_list_items (price_list_id, item_id, min_qty_micros, price_micros) "
                                   "VALUES (1, ?, 0, 12500000), (1, ?, 10000000, 11000000)"),
                    {c.coffee, c.coffee});
        c.db().exec(QStringLiteral("UPDATE partners SET price_list_id = 1 WHERE id = ?"), {c.customer});
        InvoiceLinesModel model;
        // The sale flag, the customer and the date are set before the item is chosen, because that
        // choice already looks up the price: the customer leads to the list, and the date must not
        // lie before its valid_from.
        model.sale = true;
        model.partnerId = c.customer;
        model.date = QDate(2026, 3, 10);
        model.setLines({});
        model.setValue(0, QStringLiteral("item"), QString::number(c.coffee));
        // The blank line has a quantity of 1, below the step at 10 kg, so the first price of the
        // list applies.
        QCOMPARE(model.data(model.index(0), InvoiceLinesModel::PriceRole).toString(), QStringLiteral("12,50"));
        // The second section runs from the first colon to the end, so "discount:" gives an empty
        // value.
        for (const QString &step : steps)
            model.setValue(0, step.section(QLatin1Char(':'), 0, 0), step.section(QLatin1Char(':'), 1));
        QCOMPARE(model.data(model.index(0), InvoiceLinesModel::PriceRole).toString(), price);
        QCOMPARE(model.data(model.index(0), InvoiceLinesModel::DiscountRole).toString(), discount);
        QCOMPARE(model.data(model.index(0), InvoiceLinesModel::TotalRole).toString(), total);
    }
};

QTEST_MAIN(TestInvoiceLinesModel)
#include "tst_invoicelinesmodel.moc"
