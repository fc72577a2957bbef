/*
 * Checks how a typed search text becomes a DocumentQuery and which documents that query accepts.
 * One data table lists texts with the words, amount conditions, users and period that parse must
 * extract. The other runs the parsed query against two fixed documents, so its results depend on
 * parse as well as on matches. The document totals differ by one cent and their smaller lines by
 * fifty cents, which lets the rows tell strict limits from inclusive ones and totals from lines.
 */
#include "core/documentquery.h"

#include <QtTest>

using namespace tuvel;

namespace {

// The amount is in hundredths: 15050 is what a search text spells as 150,50.
EntryLine line(const QString &debit, const QString &credit, qint64 cents, const QString &note)
{
    EntryLine l;
    l.debit = debit;
    l.credit = credit;
    l.amount = Money{cents};
    l.note = note;
    return l;
}

// A sales invoice of 1 000,01 with a line of 150,50, and a memorial order of exactly 1 000,00 with a line of 150,00.
Document invoice()
{
    Document d;
    d.typeCode = QStringLiteral("ФА");
    d.kind = DocKind::Sell;
    // Padded with zeros to ten digits, so the row that searches for 42 shows that the padding need
    // not be typed.
    d.number = QStringLiteral("0000000042");
    d.date = QDate(2024, 3, 15);
    d.partnerName = QStringLiteral("Ана Трейд ООД");
    d.basis = QStringLiteral("Продажба на стоки");
    d.createdBy = QStringLiteral("ana.petrova");
    // The capitals let the row "@ivan" show that users are compared without regard to case.
    d.postedBy = QStringLiteral("IVAN");
    d.lines = {line(QStringLiteral("411"), QStringLiteral("702"), 84951, QStringLiteral("Стоки")),
               line(QStringLiteral("411"), QStringLiteral("4532"), 15050, QStringLiteral("ДДС"))};
    return d;
}

// Here the user Ana is the poster, while in the invoice the same letters begin the creator's name,
// so one user term reaches the two documents through different fields.
Document order()
{
    Document d;
    d.typeCode = QStringLiteral("МО");
    d.number = QStringLiteral("0000000007");
    d.date = QDate(2024, 5, 5);
    d.partnerName = QStringLiteral("Вътрешен документ");
    d.createdBy = QStringLiteral("georgi");
    d.postedBy = QStringLiteral("Ana");
    d.lines = {line(QStringLiteral("602"), QStringLiteral("401"), 15000, QStringLiteral("Разход")),
               line(QStringLiteral("602"), QStringLiteral("401"), 85000, QStringLiteral("Наем"))};
    return d;
}

// "op:cents" of every condition, space-separated.
QString amountsText(const DocumentQuery &q)
{
    // The operator is printed as its number, so the expected texts depend on those values: 0
    // equal, 1 at least, 2 at most, 3 above, 4 below. Conditions keep the order they have in the
    // query.
    QStringList parts;
    for (const DocumentQuery::Amount &a : q.amounts)
        parts << QStringLiteral("%1:%2").arg(a.op).arg(a.value.cents);
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestDocumentQuery : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("amounts");
        QTest::addColumn<QStringList>("users");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // Typed empties: a value streamed into a row must have the type of its column. An invalid
        // QDate stands for a period bound that is not set.
        const QStringList none;
        const QDate no;
        const QDate march1(2024, 3, 1);
        const QDate march31(2024, 3, 31);
        QTest::newRow("empty") << "" << none << "" << none << no << no;
        QTest::newRow("blank") << " \t  " << none << "" << none << no << no;
        QTest::newRow("month") << "3.2024" << none << "" << none << march1 << march31;
        QTest::newRow("month with zero") << "03.2024" << none << "" << none << march1 << march31;
        // The end of a month comes from the calendar, so February 2024 ends on the 29th.
        QTest::newRow("leap February") << "2.2024" << none << "" << none << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        // A term that cannot be read as a period is neither dropped nor reported; it stays a plain
        // word, spelled as typed.
        QTest::newRow("month 13 is a word") << "13.2024" << QStringList{"13.2024"} << "" << none << no << no;
        QTest::newRow("month range") << "01.2024-03.2024" << none << "" << none << QDate(2024, 1, 1) << march31;
        QTest::newRow("reversed range is a word")
            << "03.2024-01.2024" << QStringList{"03.2024-01.2024"} << "" << none << no << no;
        QTest::newRow("day range") << "1.5.2024-31.5.2024" << none << "" << none << QDate(2024, 5, 1)
                                   << QDate(2024, 5, 31);
        QTest::newRow("day") << "5.3.2024" << none << "" << none << QDate(2024, 3, 5) << QDate(2024, 3, 5);
        QTest::newRow("no such day") << "31.02.2024" << QStringList{"31.02.2024"} << "" << none << no << no;
        QTest::newRow("year with point") << "2024г." << none << "" << none << QDate(2024, 1, 1) << QDate(2024, 12, 31);
        QTest::newRow("year") << "2024г" << none << "" << none << QDate(2024, 1, 1) << QDate(2024, 12, 31);
        // Blanks split the text before a term is interpreted, so a year set apart from its suffix
        // gives two words and no period.
        QTest::newRow("year apart") << "2024 г." << QStringList{"2024", "г."} << "" << none << no << no;
        // Periods replace each other and are not intersected: March and May would share no day,
        // yet the result is the whole of May.
        QTest::newRow("last period wins") << "3.2024 5.2024" << none << "" << none << QDate(2024, 5, 1)
                                          << QDate(2024, 5, 31);
        // A range becomes two conditions, at least 10000 and at most 50000 cents. Reversed bounds
        // are kept as typed, not swapped.
        QTest::newRow("range") << "100..500" << none << "1:10000 2:50000" << none << no << no;
        QTest::newRow("reversed range") << "500..100" << none << "1:50000 2:10000" << none << no << no;
        QTest::newRow("range of words") << "a..b" << QStringList{"a..b"} << "" << none << no << no;
        QTest::newRow("above") << ">1000" << none << "3:100000" << none << no << no;
        QTest::newRow("at least") << ">=1000" << none << "1:100000" << none << no << no;
        QTest::newRow("at most") << "<=12,5" << none << "2:1250" << none << no << no;
        QTest::newRow("below") << "<7" << none << "4:700" << none << no << no;
        QTest::newRow("equal") << "=150" << none << "0:15000" << none << no << no;
        QTest::newRow("prefix with letters") << ">=abc" << QStringList{">=abc"} << "" << none << no << no;
        QTest::newRow("decimal comma") << "150,50" << none << "0:15050" << none << no << no;
        QTest::newRow("decimal point") << "150.5" << none << "0:15050" << none << no << no;
        // A bare whole number could be a document number, an account or an amount, so parse leaves
        // it a word and matches tries these meanings.
        QTest::newRow("whole number is a word") << "150" << QStringList{"150"} << "" << none << no << no;
        QTest::newRow("three decimals") << "1,505" << QStringList{"1,505"} << "" << none << no << no;
        QTest::newRow("at alone") << "@" << QStringList{"@"} << "" << none << no << no;
        QTest::newRow("user") << "@ana" << none << "" << QStringList{"ana"} << no << no;
        QTest::newRow("mixed") << "  наем @Ivan >100\t11.2026 ФА  " << QStringList{"наем", "ФА"} << "3:10000"
                               << QStringList{"Ivan"} << QDate(2026, 11, 1) << QDate(2026, 11, 30);
    }
    void parse()
    {
        QFETCH(QString, text);
        const DocumentQuery q = DocumentQuery::parse(text);
        QTEST(q.words, "words");
        QTEST(amountsText(q), "amounts");
        QTEST(q.users, "users");
        QTEST(q.from, "from");
        QTEST(q.to, "to");
    }

    void matches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("invoiceMatches");
        QTest::addColumn<bool>("orderMatches");
        QTest::newRow("no terms") << "" << true << true;
        QTest::newRow("above 1000") << ">1000" << true << false;
        QTest::newRow("at least 1000") << ">=1000" << true << true;
        QTest::newRow("below 1000") << "<1000" << false << false;
        // The invoice misses the upper bound by one cent, while the order meets it exactly: bounds
        // are inclusive.
        QTest::newRow("range") << "999..1000" << false << true;
        // Both documents have a line between these bounds, 150,50 and 150,00, but a range is
        // tested against the total.
        QTest::newRow("range without totals") << "100..500" << false << false;
        QTest::newRow("reversed range") << "500..100" << false << false;
        // Unlike a range, an equality is also met by the amount of a single line.
        QTest::newRow("equal line") << "150,50" << true << false;
        QTest::newRow("equal total") << "=1000" << false << true;
        QTest::newRow("digits as line amount") << "150" << false << true;
        QTest::newRow("digits as number") << "42" << true << false;
        QTest::newRow("digits as account") << "4532" << true << false;
        QTest::newRow("digits as total") << "1000" << false << true;
        // No field of the invoice contains this word; it is found through the title that belongs
        // to the type code.
        QTest::newRow("title in capitals") << "ФАКТУРА" << true << false;
        QTest::newRow("reference") << "МО 7" << false << true;
        QTest::newRow("partner") << "трейд" << true << false;
        QTest::newRow("note") << "наем" << false << true;
        QTest::newRow("all words") << "стоки наем" << false << false;
        QTest::newRow("user creator or poster") << "@ana" << true << true;
        QTest::newRow("user poster") << "@ivan" << true << false;
        // Every user term has to be met, though by different fields: georgi created the order and
        // Ana posted it.
        QTest::newRow("two users") << "@ana @georgi" << false << true;
        QTest::newRow("at alone") << "@" << false << false;
        QTest::newRow("month") << "3.2024" << true << false;
        // The order is dated on the closing day itself, so the end of a period is included.
        QTest::newRow("last day of range") << "01.2024-5.5.2024" << true << true;
        QTest::newRow("year") << "2024г." << true << true;
        QTest::newRow("other year") << "2023г." << false << false;
        QTest::newRow("everything") << "стоки 3.2024 >1000 @ana" << true << false;
        // Each document meets one of the two terms, the invoice the word and the order the month,
        // and that is not enough.
        QTest::newRow("one term fails") << "стоки 5.2024" << false << false;
    }
    void matches()
    {
        QFETCH(QString, text);
        const DocumentQuery q = DocumentQuery::parse(text);
        QTEST(q.matches(invoice()), "invoiceMatches");
        QTEST(q.matches(order()), "orderMatches");
    }
};

QTEST_GUILESS_MAIN(TestDocumentQuery)
#include "tst_documentquery.moc"
