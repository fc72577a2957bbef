// The entry-line grid: lines as typed, their checks, the totals and the current line.

#include "ui/linegridmodel.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tuvel;

namespace {

// The cents go in as given and every member not set here keeps its default, so comparing a whole
// EntryLine with one built here also checks that the grid left the other members alone.
EntryLine entry(const QString &debit, const QString &credit, qint64 cents, const QString &note = {})
{
    EntryLine l;
    l.debit = debit;
    l.credit = credit;
    l.amount = Money{cents};
    l.note = note;
    return l;
}

// A grid with the typed rows (debit, credit, amount, note) after the blank first line.
void type(LineGridModel &grid, const QList<QStringList> &rows)
{
    // Clearing leaves one blank line, so row 0 is typed into directly and only later rows need
    // append().
    grid.setLines({});
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0)
            grid.append();
        // Rows may be shorter than four cells: value() gives an empty string past the end. That
        // matters for the credit, which append() copies from the line before; writing an empty
        // cell over it clears the copy.
        const QStringList &r = rows.at(i);
        grid.setValue(i, QStringLiteral("debit"), r.value(0));
        grid.setValue(i, QStringLiteral("credit"), r.value(1));
        grid.setValue(i, QStringLiteral("amount"), r.value(2));
        grid.setValue(i, QStringLiteral("note"), r.value(3));
    }
}

} // namespace

// Each test builds its own grid and shares no state with the others, so they can run in any order.
// Spies are created after the setup, so that their counts hold only the signals of the calls under
// test.
class TestLineGridModel : public QObject {
    Q_OBJECT

private slots:
    void startsWithOneBlankLine()
    {
        LineGridModel grid;
        grid.setLines({});
        QCOMPARE(grid.count(), 1);
        QCOMPARE(grid.current(), 0);
        QCOMPARE(grid.total(), QStringLiteral("0,00"));
        const QModelIndex first = grid.index(0);
        QCOMPARE(grid.data(first, LineGridModel::DebitRole).toString(), QString());
        // A row past the end must give an invalid QVariant. Comparing toString() would not tell it
        // from a blank cell, since both read as an empty string.
        QVERIFY(!grid.data(grid.index(1), LineGridModel::DebitRole).isValid());
    }

    void appendTakesOnlyTheCredit()
    {
        LineGridModel grid;
        type(grid, {{QStringLiteral("602"), QStringLiteral("401"), QStringLiteral("12,50"), QStringLiteral("Наем")}});
        QSignalSpy current(&grid, &LineGridModel::currentChanged);
        QSignalSpy fields(&grid, &LineGridModel::currentFieldsChanged);
        grid.append();
        QCOMPARE(grid.count(), 2);
        const QModelIndex added = grid.index(1);
        QCOMPARE(grid.data(added, LineGridModel::CreditRole).toString(), QStringLiteral("401"));
        for (int role : {int(LineGridModel::DebitRole), int(LineGridModel::AmountRole), int(LineGridModel::NoteRole)})
            QCOMPARE(grid.data(added, role).toString(), QString());
        QCOMPARE(current.count(), 0);
        QCOMPARE(fields.count(), 0);
        QCOMPARE(grid.current(), 0);
    }

    void removeKeepsTheLastLineAndMovesCurrent()
    {
        LineGridModel grid;
        type(grid, {{"602", "401", "1"}, {"602", "401", "2"}, {"602", "401", "3"}});
        QSignalSpy changed(&grid, &LineGridModel::changed);
        // With three lines the valid rows are 0 to 2; the nearest numbers on either side are
        // ignored without a signal.
        grid.removeAt(-1);
        grid.removeAt(3);
        QCOMPARE(changed.count(), 0);

        grid.setCurrent(2);
        QSignalSpy current(&grid, &LineGridModel::currentChanged);
        grid.removeAt(2); // the current and last line: the new last line is current
        QCOMPARE(grid.current(), 1);
        QCOMPARE(current.count(), 1);
        // Here current is 1 with two lines left. Removing row 0 leaves one line, so 1 is clamped
        // to 0 and signalled, although the same line, amount "2", is still the current one.
        grid.removeAt(0); // a line before the current one: the number stays and is clamped
        QCOMPARE(grid.current(), 0);
        QCOMPARE(current.count(), 2);
        QCOMPARE(grid.data(grid.index(0), LineGridModel::AmountRole).toString(), QStringLiteral("2"));

        grid.removeAt(0); // the only line stays
        QCOMPARE(grid.count(), 1);
    }

    void setCurrentClampsToTheLines()
    {
        LineGridModel grid;
        type(grid, {{"602", "401", "1"}, {"602", "401", "2"}, {"602", "401", "3"}});
        grid.setCurrent(5);
        QCOMPARE(grid.current(), 2);
        // Only the upper end is clamped: -1 is kept and means no current line, which leaves
        // currentFields() empty.
        grid.setCurrent(-1);
        QCOMPARE(grid.current(), -1);
        QVERIFY(grid.currentFields().isEmpty());
    }

    void setValueSignalsOnlyChanges()
    {
        LineGridModel grid;
        grid.setLines({});
        QSignalSpy changed(&grid, &LineGridModel::changed);
        QSignalSpy fields(&grid, &LineGridModel::currentFieldsChanged);
        // Of these four calls only the first counts. The second repeats the text, "features" is
        // not a field that setValue() takes, and row 1 does not exist, so its 7 must not reach the
        // total.
        grid.setValue(0, QStringLiteral("amount"), QStringLiteral("5"));
        grid.setValue(0, QStringLiteral("amount"), QStringLiteral("5"));
        grid.setValue(0, QStringLiteral("features"), QStringLiteral("x"));
        grid.setValue(1, QStringLiteral("amount"), QStringLiteral("7"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(fields.count(), 0);
        QCOMPARE(grid.total(), QStringLiteral("5,00"));
    }

    void partnerFeatureSetsTheLinePartner()
    {
        LineGridModel grid;
        grid.setLines({});
        QSignalSpy changed(&grid, &LineGridModel::changed);
        QSignalSpy fields(&grid, &LineGridModel::currentFieldsChanged);
        grid.setFeature(QStringLiteral("partner"), QStringLiteral("7"));
        QCOMPARE(grid.data(grid.index(0), LineGridModel::PartnerRole).toString(), QStringLiteral("7"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(fields.count(), 0);
        grid.setFeature(QStringLiteral("unit"), QString()); // an empty value never adds a key
        QCOMPARE(changed.count(), 1);
        // Two different accounts and an amount above zero make the line pass the checks of
        // lines(), which then turns the partner text "7" into the number 7.
        grid.setValue(0, QStringLiteral("debit"), QStringLiteral("602"));
        grid.setValue(0, QStringLiteral("credit"), QStringLiteral("401"));
        grid.setValue(0, QStringLiteral("amount"), QStringLiteral("1"));
        QCOMPARE(grid.lines().constFirst().partnerId, 7);
    }

    void totalCountsWhatReads()
    {
        LineGridModel grid;
        // Unreadable and empty amounts add nothing to the total and do not blank it; reporting
        // "abc" is left to lines().
        type(grid, {{"602", "401", "10,50"}, {"602", "401", "abc"}, {"602", "401", ""}});
        QCOMPARE(grid.total(), QStringLiteral("10,50"));
    }

    void linesAreCheckedInOrder_data()
    {
        // The error is empty when the lines are good. The returned number counts the lines handed
        // back even when there is an error, so a faulty line is included.
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("returned");
        using R = QList<QStringList>;
        QTest::newRow("blank") << R{{}} << QStringLiteral("Въведете поне един ред със сметки и сума.") << 0;
        // A credit alone counts as blank, because append() fills it in without the user typing
        // anything.
        QTest::newRow("credit only") << R{{"", "401"}} << QStringLiteral("Въведете поне един ред със сметки и сума.")
                                     << 0;
        QTest::newRow("same account on line 2")
            << R{{"602", "401", "1"}, {"401", "401", "2"}}
            << QStringLiteral("Ред 2: изберете различни сметки по дебит и кредит.") << 2;
        QTest::newRow("no credit") << R{{"602", "", "1"}}
                                   << QStringLiteral("Ред 1: изберете различни сметки по дебит и кредит.") << 1;
        // A note, unlike a lone credit, marks the line as used, so the missing accounts are an
        // error.
        QTest::newRow("note without accounts")
            << R{{"", "", "", "Наем"}} << QStringLiteral("Ред 1: изберете различни сметки по дебит и кредит.") << 1;
        QTest::newRow("letters") << R{{"602", "401", "abc"}} << QStringLiteral("Ред 1: сумата „abc“ не е число.") << 1;
        QTest::newRow("too large")
            << R{{"602", "401", "999 999 999 999"}}
            << QStringLiteral("Ред 1: сумата е твърде голяма: най-много 99\u00A0999\u00A0999\u00A0999,99 EUR.") << 1;
        // The limit is inclusive: the exact amount named in the message above still passes.
        QTest::newRow("largest") << R{{"602", "401", "99 999 999 999,99"}} << QString() << 1;
        QTest::newRow("zero") << R{{"602", "401", "0"}} << QStringLiteral("Ред 1: въведете сума, по-голяма от нула.")
                              << 1;
        QTest::newRow("negative") << R{{"602", "401", "-5"}}
                                  << QStringLiteral("Ред 1: въведете сума, по-голяма от нула.") << 1;
        QTest::newRow("first fault only")
            << R{{"602", "401", "0"}, {"602", "401", "4"}, {"602", "602", "5"}}
            << QStringLiteral("Ред 1: въведете сума, по-голяма от нула.") << 3;
        QTest::newRow("skipped line still counts")
            << R{{"602", "401", "4"}, {"", "401"}, {"602", "401", "x"}}
            << QStringLiteral("Ред 3: сумата „x“ не е число.") << 2;
        QTest::newRow("good") << R{{"602", "401", "1 234,5"}, {"", "401"}} << QString() << 1;
    }

    void linesAreCheckedInOrder()
    {
        QFETCH(QList<QStringList>, rows);
        QFETCH(QString, error);
        QFETCH(int, returned);
        LineGridModel grid;
        type(grid, rows);
        QString problem;
        // A filled list does not mean success: callers must look at the problem text.
        const QList<EntryLine> lines = grid.lines(&problem);
        QCOMPARE(problem, error);
        QCOMPARE(lines.size(), returned);
    }

    void linesConvertTheTexts()
    {
        LineGridModel grid;
        type(grid, {{"602", "401", "1 234,50", "   "}, {"611", "401", "2", "  Ток  "}});
        grid.setCurrent(1);
        grid.setFeature(QStringLiteral("currency"), QStringLiteral("USD"));
        grid.setFeature(QStringLiteral("fxRate"), QStringLiteral("1,1"));
        grid.setFeature(QStringLiteral("quantity"), QStringLiteral("2,5"));
        const QList<EntryLine> lines = grid.lines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].amount.cents, 123450);
        // A note of spaces alone is replaced by this default text, while other notes are only
        // trimmed.
        QCOMPARE(lines[0].note, QStringLiteral("Операция"));
        QCOMPARE(lines[1].note, QStringLiteral("Ток"));
        QCOMPARE(lines[1].currency, QStringLiteral("USD"));
        // The amount times the rate: 2,00 × 1,1 = 2,20, held as 220 cents.
        QCOMPARE(lines[1].fxAmount.cents, 220);
        QCOMPARE(lines[1].quantity.micros, 2'500'000);
    }

    void setLinesShowsStoredLines()
    {
        LineGridModel grid;
        EntryLine withPartner = entry(QStringLiteral("503"), QStringLiteral("411"), 0, QStringLiteral("Плащане"));
        withPartner.partnerId = 4;
        withPartner.quantity = Decimal{2'500'000};
        grid.setLines({entry(QStringLiteral("602"), QStringLiteral("401"), 1050), withPartner});
        QCOMPARE(grid.count(), 2);
        QCOMPARE(grid.data(grid.index(0), LineGridModel::AmountRole).toString(), QStringLiteral("10,50"));
        QCOMPARE(grid.data(grid.index(0), LineGridModel::PartnerRole).toString(), QString());
        // A stored zero amount is shown as an empty cell, not as "0,00".
        QCOMPARE(grid.data(grid.index(1), LineGridModel::AmountRole).toString(), QString());
        QCOMPARE(grid.data(grid.index(1), LineGridModel::PartnerRole).toString(), QStringLiteral("4"));
        // What went in comes out again (the zero amount as zero, the partner as the line's).
        grid.setValue(1, QStringLiteral("amount"), QStringLiteral("3"));
        const QList<EntryLine> back = grid.lines();
        QCOMPARE(back[1].partnerId, 4);
        QCOMPARE(back[1].quantity.micros, 2'500'000);
        // The line went in without a note, so it returns with the default one; everything else
        // must be equal.
        QCOMPARE(back[0], entry(QStringLiteral("602"), QStringLiteral("401"), 1050, QStringLiteral("Операция")));
    }
};

// Runs with a QCoreApplication only, so tests added here cannot use windows or fonts.
QTEST_GUILESS_MAIN(TestLineGridModel)
#include "tst_linegridmodel.moc"
