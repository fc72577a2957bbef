/*
 * Checks the accounting reports against a small set of books whose figures are written out by
 * hand, and against the journal itself. Each test builds its own books, adds or alters documents
 * where it needs to, runs one report and compares the result, often flattened to text so that a
 * whole table is checked at once. Amounts are whole cents, and a balance is signed: debit is
 * positive and credit negative. checkConsistency ties the reports to one another and to the
 * entries table without knowing any figures, so it also serves the randomly generated and the demo
 * books.
 */
#include "reportfixture.h"

#include "services/company.h"

#include <QRegularExpression>

#include <QRandomGenerator>

using namespace tuvel;
using tuvel::test::LedgerBooks;
using Books = tuvel::test::ReportBooks;

namespace {

// The range most tests share. The fixture has movements before it, in February, so an opening
// balance here is more than the opening of the year.
const ReportRange March{QDate(2026, 3, 1), QDate(2026, 3, 31)};

// "kind code name opening debit credit" of a trial-balance row.
QString rowText(const TrialBalanceRow &r)
{
    // The kind goes in as its number: 0 class, 1 group, 2 account, 3 partner, as the expected rows
    // show. Renumbering the enum breaks every expected text built on this.
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(int(r.kind))
        .arg(r.code, r.name)
        .arg(r.opening.cents)
        .arg(r.debit.cents)
        .arg(r.credit.cents);
}

QStringList rowTexts(const TrialBalance &tb)
{
    // The order of the rows is kept, so comparing the lists checks the sorting of the report as
    // well as its figures.
    QStringList list;
    for (const TrialBalanceRow &r : tb.rows)
        list << rowText(r);
    return list;
}

QString cardLines(const LedgerCard &card)
{
    // Lines are joined by "|". The partner comes last in a line, so a movement without one leaves
    // a trailing space that the expected texts must keep.
    QStringList list;
    for (const LedgerCardLine &l : card.lines) {
        list << QStringLiteral("%1 %2 %3 %4/%5=%6 %7")
                    .arg(l.date.toString(Qt::ISODate), l.reference, l.counterAccount)
                    .arg(l.debit.cents)
                    .arg(l.credit.cents)
                    .arg(l.balance.cents)
                    .arg(l.partner);
    }
    return list.join(QLatin1Char('|'));
}

// The consistency every report keeps with the journal: debit = credit per column of the trial balance, each
// account's closing equal to its card's last balance, the chess board's rows and columns equal to the turnovers.
void checkConsistency(const Database &db, const ReportRange &range)
{
    // QCOMPARE and QVERIFY return from this function alone when they fail. The test is marked as
    // failed, but its caller goes on to the next statement.
    const Reports reports{db, false};
    const TrialBalance tb = reports.trialBalance(range, false);
    QCOMPARE(tb.debit, tb.credit);
    QCOMPARE(tb.openingDebit, tb.openingCredit);
    QCOMPARE(tb.closingDebit, tb.closingCredit);
    // An entry holds one amount that counts once as debit and once as credit, so the plain sum
    // over posted entries must equal either column. Had group or partner rows been added to the
    // totals as well, the sum would be too small to match. COALESCE turns a range without entries
    // into 0.
    QCOMPARE(tb.debit.cents,
             db.scalar(QStringLiteral("SELECT COALESCE(SUM(e.amount_cents), 0) FROM entries e JOIN documents d "
                                      "ON d.id = e.document_id WHERE d.status = 'posted' AND d.doc_date BETWEEN ? AND ?"),
                       {isoDate(range.from), isoDate(range.to)})
                 .toLongLong());
    const ChessBoard board = reports.chessBoard(range);
    QCOMPARE(board.total, tb.debit);
    int accounts = 0;
    for (const TrialBalanceRow &r : tb.rows) {
        // Class and group rows repeat the sums of the accounts under them and have no card or
        // board total of their own to compare with.
        if (r.kind != TrialBalanceRow::AccountRow)
            continue;
        ++accounts;
        // An account with an opening but no movement, such as 101 in March, is not on the board.
        // value() then gives a default Money to set against the zero turnover.
        QCOMPARE(board.debitTotals.value(r.code), r.debit);
        QCOMPARE(board.creditTotals.value(r.code), r.credit);
        const LedgerCard card = reports.generalLedger(r.code, range);
        QCOMPARE(card.opening, r.opening);
        QCOMPARE(card.debit, r.debit);
        QCOMPARE(card.credit, r.credit);
        // With signed balances one formula serves both sides. For 503 in March it is 28000 + 0 -
        // 3000 = 25000, for 401 it is -30000 + 2500 - 4000 = -31500.
        const Money closing = r.opening + r.debit - r.credit;
        // A card without lines has no last balance to read, and last() must not be called on an
        // empty list, so the opening stands as the closing.
        QCOMPARE(card.lines.isEmpty() ? card.opening : card.lines.last().balance, closing);
    }
    // Without this a report that returned no account rows would pass, since the loop above would
    // check nothing.
    QVERIFY(accounts > 0);
    // The journal has one line per posted entry, not per document. toLongLong matches the type of
    // size() on 64-bit platforms, as QCOMPARE wants both sides alike.
    QCOMPARE(reports.chronological(range).size(),
             db.scalar(QStringLiteral("SELECT COUNT(*) FROM entries e JOIN documents d ON d.id = e.document_id "
                                      "WHERE d.status = 'posted' AND d.doc_date BETWEEN ? AND ?"),
                       {isoDate(range.from), isoDate(range.to)})
                 .toLongLong());
}

} // namespace

// The slots can run alone or in any order, because none of them leaves books behind for another. A
// slot ending in _data feeds its rows to the slot of the same name.
class TestLedgerReports : public QObject {
    Q_OBJECT

private slots:
    void trialBalanceByAccount()
    {
        Books b;
        const TrialBalance tb = b.reports().trialBalance(March, false);
        // Classes 2 and 3 have nothing under them; 60 sums 6011, 6012 and 602 once each, not the group 601.
        QCOMPARE(rowTexts(tb), QStringList({
                                   QStringLiteral("0 1 Сметка 1 0 0 0"),
                                   QStringLiteral("2 101 Сметка 101 -40000 0 0"),
                                   QStringLiteral("0 4 Сметка 4 0 0 0"),
                                   QStringLiteral("1 40 Сметка 40 -30000 2500 4000"),
                                   QStringLiteral("2 401 Сметка 401 -30000 2500 4000"),
                                   QStringLiteral("1 41 Сметка 41 54000 6000 0"),
                                   QStringLiteral("2 411 Сметка 411 54000 6000 0"),
                                   QStringLiteral("0 5 Сметка 5 0 0 0"),
                                   QStringLiteral("2 503 Сметка 503 28000 0 3000"),
                                   QStringLiteral("0 6 Сметка 6 0 0 0"),
                                   QStringLiteral("1 60 Сметка 60 0 4500 0"),
                                   QStringLiteral("1 601 Сметка 601 0 4000 0"),
                                   QStringLiteral("2 6011 Сметка 6011 0 3000 0"),
                                   QStringLiteral("2 6012 Сметка 6012 0 1000 0"),
                                   QStringLiteral("2 602 Сметка 602 0 500 0"),
                                   QStringLiteral("0 7 Сметка 7 0 0 0"),
                                   QStringLiteral("1 70 Сметка 70 -12000 0 6000"),
                                   QStringLiteral("2 702 Сметка 702 -12000 0 6000"),
                               }));
        // The net opening is zero because the sides match: 411 54000 + 503 28000 = 82000 in debit,
        // 101 40000 + 401 30000 + 702 12000 = 82000 in credit.
        QCOMPARE(tb.opening.cents, 0);
        QCOMPARE(tb.openingDebit.cents, 82000);
        QCOMPARE(tb.openingCredit.cents, 82000);
        // Account rows alone make the total: 2500 + 6000 + 3000 + 1000 + 500. Adding the rows of
        // groups 40, 41, 60, 601 and 70 too would count the same money again.
        QCOMPARE(tb.debit.cents, 13000);
        QCOMPARE(tb.credit.cents, 13000);
        QCOMPARE(tb.closingDebit.cents, 89500); // 411 60000, 503 25000, 6011 3000, 6012 1000, 602 500
        QCOMPARE(tb.closingCredit.cents, 89500); // 101 40000, 401 31500, 702 18000
        QCOMPARE(tb.range.from, March.from);
    }

    void trialBalanceByPartner()
    {
        Books b;
        // A partner no longer active keeps its row under its id.
        const qint64 gone = b.partner(QStringLiteral("Гама АД"));
        // The document is posted at once, as the posting argument is left at its default. Only
        // then is the partner made inactive, so its movement is already in the books.
        b.document(QDate(2026, 3, 25), {LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"), 100, gone)});
        b.db->exec(QStringLiteral("UPDATE partners SET active = 0 WHERE id = ?"), {gone});
        const QStringList rows = rowTexts(b.reports().trialBalance(March, true));
        // indexOf with a regular expression matches a whole string of the list, so the trailing
        // ".*" is needed to reach past the code to the end of the row.
        const qsizetype a401 = rows.indexOf(QRegularExpression(QStringLiteral("2 401 .*")));
        const qsizetype a411 = rows.indexOf(QRegularExpression(QStringLiteral("2 411 .*")));
        QCOMPARE(rows.at(a401 + 1), QStringLiteral("3 401 Алфа ЕООД -30000 2500 4000"));
        QCOMPARE(rows.at(a411), QStringLiteral("2 411 Сметка 411 54000 6100 0"));
        // Partner rows follow their account row and are sorted by name, with the movements lacking
        // a partner filed under "Без контрагент". Their debits 6000 + 0 + 100 give the 6100 of
        // account 411.
        QCOMPARE(rows.mid(a411 + 1, 3), QStringList({QStringLiteral("3 411 Без контрагент 0 6000 0"),
                                                     QStringLiteral("3 411 Бета ООД 54000 0 0"),
                                                     QStringLiteral("3 411 Контрагент %1 0 100 0").arg(gone)}));
        const TrialBalance tb = b.reports().trialBalance(March, true);
        QCOMPARE(tb.debit.cents, 13100); // partner rows add nothing
        // The text form leaves out the partner id, so it is read from the rows themselves. The id
        // -1 marks movements without a partner, the same value partnerCard takes.
        QCOMPARE(tb.rows.at(a411 + 1).partnerId, -1);
        QCOMPARE(tb.rows.at(a411 + 2).partnerId, b.beta);
        // Accounts not kept by partner have no partner rows, and without the flag there are none at all.
        QCOMPARE(rows.filter(QRegularExpression(QStringLiteral("^3 "))).size(), 4);
        for (const TrialBalanceRow &r : b.reports().trialBalance(March, false).rows)
            QVERIFY(r.kind != TrialBalanceRow::PartnerRow);
    }

    void trialBalanceEdges()
    {
        Books b;
        // An account whose opening is cleared within the range is listed with a zero closing; an empty range
        // leaves only the accounts with an opening.
        b.document(QDate(2026, 3, 20), {LedgerBooks::line(QStringLiteral("401"), QStringLiteral("503"), 25000)});
        const TrialBalance tb = b.reports().trialBalance(March, false);
        // The extra 25000 joins the 3000 already paid from 503 in March, so the credit equals the
        // opening of 28000 and nothing is left.
        QVERIFY(rowTexts(tb).contains(QStringLiteral("2 503 Сметка 503 28000 0 28000")));
        const TrialBalance empty = b.reports().trialBalance(ReportRange{QDate(2027, 2, 1), QDate(2027, 2, 28)}, false);
        // Balances of 2026 do not flow into a range in 2027 by themselves: with no 2027 openings
        // or movements the list is empty, without even class rows.
        QVERIFY(empty.rows.isEmpty());
        QCOMPARE(empty.debit.cents, 0);
        // A code with an opening but not in the chart is named so, under its class.
        b.db->exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
        // Code 299 is missing from the chart, so the insert would break a foreign key. The checks
        // are switched off around this one statement and back on before the report is read.
        b.opening(QStringLiteral("299"), 2026, 0, 700);
        b.db->exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        const QStringList rows = rowTexts(b.reports().trialBalance(March, false));
        // The first two rows are class 1 and account 101. Class 2 appears now that it has
        // something under it, and 299 follows directly, with no group row between them.
        QCOMPARE(rows.mid(2, 2), QStringList({QStringLiteral("0 2 Сметка 2 0 0 0"),
                                              QStringLiteral("2 299 (няма я в сметкоплана) 700 0 0")}));
    }

    void accountCard()
    {
        Books b;
        const LedgerCard card = b.reports().generalLedger(QStringLiteral("503"), March);
        QCOMPARE(card.name, QStringLiteral("Сметка 503"));
        QCOMPARE(card.opening.cents, 28000); // 20000 of the year plus 8000 in February
        // The balance runs on from the opening: 28000 - 500 = 27500, then 27500 - 2500 = 25000,
        // which must also be the closing.
        QCOMPARE(cardLines(card), QStringLiteral("2026-03-03 МО 3 602 0/500=27500 Алфа ЕООД|"
                                                 "2026-03-10 МО 4 401 0/2500=25000 Алфа ЕООД"));
        QCOMPARE(card.debit.cents, 0);
        QCOMPARE(card.credit.cents, 3000);
        QCOMPARE(card.closing().cents, 25000);
        QCOMPARE(card.lines.at(0).documentId, b.march3);

        // Starting on 1 January moves February's 8000 out of the opening and into a line of its
        // own. The balance after that line is 28000, the same figure March opens with.
        const LedgerCard year = b.reports().generalLedger(QStringLiteral("503"), {QDate(2026, 1, 1), QDate(2026, 3, 31)});
        QCOMPARE(year.opening.cents, 20000);
        QCOMPARE(year.lines.size(), 3);
        QCOMPARE(year.lines.at(0).debit.cents, 8000);
        QCOMPARE(year.lines.at(0).counterAccount, QStringLiteral("411"));
        QCOMPARE(year.lines.at(0).balance.cents, 28000);

        // Drafts never count; an account without movements gives a card without lines.
        const LedgerCard sales = b.reports().generalLedger(QStringLiteral("702"), March);
        QCOMPARE(cardLines(sales), QStringLiteral("2026-03-15 МО 5 411 0/6000=-18000 "));
        // A code without an account is no error: it gives a blank card, which callers can tell by
        // its empty name.
        const LedgerCard none = b.reports().generalLedger(QStringLiteral("999"), March);
        QVERIFY(none.name.isEmpty());
        QVERIFY(none.lines.isEmpty());
        QCOMPARE(none.opening.cents, 0);
    }

    void cardLinesOfOneDocument()
    {
        // Two lines of one document on one day with different counter accounts, then another day's line.
        Books b;
        const LedgerCard card = b.reports().generalLedger(QStringLiteral("401"), March);
        QCOMPARE(card.opening.cents, -30000);
        // The balance moves on after each line, even within one document: -30000 - 3000 = -33000,
        // -33000 - 1000 = -34000, and the payment brings it to -34000 + 2500 = -31500.
        QCOMPARE(cardLines(card), QStringLiteral("2026-03-03 МО 3 6011 0/3000=-33000 Алфа ЕООД|"
                                                 "2026-03-03 МО 3 6012 0/1000=-34000 Алфа ЕООД|"
                                                 "2026-03-10 МО 4 503 2500/0=-31500 Алфа ЕООД"));
    }

    void cardReference_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("reference");
        QTest::newRow("leading zeros") << QStringLiteral("0000000017") << QStringLiteral("МО 17");
        // One zero survives when the number has nothing else, so the reference still shows a
        // number. An empty number, in the next row, leaves the prefix without a trailing space.
        QTest::newRow("all zeros") << QStringLiteral("0000") << QStringLiteral("МО 0");
        QTest::newRow("empty number") << QStringLiteral("") << QStringLiteral("МО");
        QTest::newRow("letters after zeros") << QStringLiteral("007-Б") << QStringLiteral("МО 7-Б");
        // Zeros are dropped only from the very start of the number, so those after a letter stay.
        QTest::newRow("letters first") << QStringLiteral("Б-007") << QStringLiteral("МО Б-007");
        QTest::newRow("latin") << QStringLiteral("00A12") << QStringLiteral("МО A12");
    }
    void cardReference()
    {
        QFETCH(QString, number);
        QFETCH(QString, reference);
        Books b;
        // Accounts 422 and 501 have no other movement in March, so the cards below hold exactly
        // this one line. The date is the last of the range, which also puts the entry at the end
        // of the journal.
        const qint64 id = b.document(QDate(2026, 3, 31), {LedgerBooks::line(QStringLiteral("422"), QStringLiteral("501"), 100)},
                                     0, false);
        // Marking the document through the repository lets the test choose its number, which is
        // why it was created unposted.
        b.repo().markPosted(*b.repo().load(id), number, std::nullopt, QStringLiteral("test"));
        for (const QString &account : {QStringLiteral("422"), QStringLiteral("501")}) {
            const LedgerCard card = b.reports().generalLedger(account, March);
            QCOMPARE(card.lines.size(), 1);
            QCOMPARE(card.lines.at(0).reference, reference);
        }
        QCOMPARE(b.reports().chronological(March).last().reference, reference);
    }

    void cardText_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("text");
        QTest::newRow("note") << QStringLiteral("Доставка") << QStringLiteral("Доставка");
        // A line without a note falls back on the basis of its document, while a note of its own
        // wins over it.
        QTest::newRow("basis") << QString() << QStringLiteral("Договор 7");
    }
    void cardText()
    {
        QFETCH(QString, note);
        QFETCH(QString, text);
        Books b;
        EntryLine l = LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"), 100);
        l.note = note;
        // The document stays a draft until its basis is filled in below, and is posted after that.
        const qint64 id = b.document(QDate(2026, 3, 31), {l}, 0, false);
        b.db->exec(QStringLiteral("UPDATE documents SET basis = 'Договор 7' WHERE id = ?"), {id});
        b.post(id);
        QCOMPARE(b.reports().generalLedger(QStringLiteral("411"), March).lines.last().text, text);
        const QList<JournalLine> journal = b.reports().chronological(March);
        // The journal keeps note and basis apart and does not apply the fallback of the card, so
        // an empty note stays empty here.
        QCOMPARE(journal.last().note, note);
        QCOMPARE(journal.last().basis, QStringLiteral("Договор 7"));
    }

    void partnerCards()
    {
        Books b;
        const QList<LedgerCard> alfa = b.reports().partnerCard(b.alfa, March);
        // March also has an entry 602/503 with this partner, but those accounts are not kept by
        // partner, so 401 is the one card.
        QCOMPARE(alfa.size(), 1);
        QCOMPARE(alfa.at(0).account, QStringLiteral("401"));
        QCOMPARE(alfa.at(0).opening.cents, -30000);
        // The partner is known from the card as a whole, so the lines leave that field empty and
        // end in a space.
        QCOMPARE(cardLines(alfa.at(0)), QStringLiteral("2026-03-03 МО 3 6011 0/3000=-33000 |"
                                                       "2026-03-03 МО 3 6012 0/1000=-34000 |"
                                                       "2026-03-10 МО 4 503 2500/0=-31500 "));
        // A balance without movements gives a card without lines.
        const QList<LedgerCard> beta = b.reports().partnerCard(b.beta, March);
        QCOMPARE(beta.size(), 1);
        QCOMPARE(beta.at(0).account, QStringLiteral("411"));
        QCOMPARE(beta.at(0).opening.cents, 54000);
        QVERIFY(beta.at(0).lines.isEmpty());
        // Partner -1: the movements without a partner.
        const QList<LedgerCard> none = b.reports().partnerCard(-1, March);
        QCOMPARE(none.size(), 1);
        QCOMPARE(cardLines(none.at(0)), QStringLiteral("2026-03-15 МО 5 702 6000/0=6000 "));
        // An unknown partner gives an empty list, not a card with zeros.
        QVERIFY(b.reports().partnerCard(999, March).isEmpty());
    }

    void partnerBalances()
    {
        Books b;
        const QList<PartnerBalance> list = b.reports().partnerBalances(March);
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(0).name, QStringLiteral("Алфа ЕООД"));
        // Balances are as of the end of the range: -30000 + 2500 - 4000 = -31500. The list is
        // sorted by name, so the entry without a partner lands between the two companies.
        QCOMPARE(list.at(0).balances, (QHash<QString, Money>{{QStringLiteral("401"), Money{-31500}}}));
        QCOMPARE(list.at(1).name, QStringLiteral("Без контрагент"));
        QCOMPARE(list.at(1).partnerId, -1);
        QCOMPARE(list.at(1).total().cents, 6000);
        QCOMPARE(list.at(2).name, QStringLiteral("Бета ООД"));
        QCOMPARE(list.at(2).total().cents, 54000);

        // A partner can be supplier and customer at once. The total nets the signed balances:
        // 50000 owed to us less 20000 owed by us is 30000.
        PartnerBalance both;
        both.balances = {{QStringLiteral("411"), Money{50000}}, {QStringLiteral("401"), Money{-20000}}};
        QCOMPARE(both.total().cents, 30000);
    }

    void chessBoard()
    {
        Books b;
        const ChessBoard board = b.reports().chessBoard(March);
        // Codes are ordered as text, not as numbers, which is why 6011 and 6012 come before 602.
        QCOMPARE(board.debitAccounts, QList<QString>({QStringLiteral("401"), QStringLiteral("411"), QStringLiteral("6011"),
                                                      QStringLiteral("6012"), QStringLiteral("602")}));
        QCOMPARE(board.creditAccounts,
                 QList<QString>({QStringLiteral("401"), QStringLiteral("503"), QStringLiteral("702")}));
        // A cell is one pair of debit and credit account: 6011/401 3000, 6012/401 1000, 602/503
        // 500, 401/503 2500 and 411/702 6000, together 13000.
        QCOMPARE(board.cells.size(), 5);
        QCOMPARE(board.cells.value({QStringLiteral("401"), QStringLiteral("503")}).cents, 2500);
        QCOMPARE(board.cells.value({QStringLiteral("411"), QStringLiteral("702")}).cents, 6000);
        // A pair without entries has no cell at all, so contains() tells it from a zero amount.
        QVERIFY(!board.cells.contains({QStringLiteral("411"), QStringLiteral("503")}));
        QCOMPARE(board.debitTotals.value(QStringLiteral("401")).cents, 2500);
        QCOMPARE(board.creditTotals.value(QStringLiteral("401")).cents, 4000);
        QCOMPARE(board.creditTotals.value(QStringLiteral("503")).cents, 3000);
        QCOMPARE(board.total.cents, 13000);
    }

    void chronologicalJournal()
    {
        Books b;
        // Two documents of one date come in the order they were posted, not in the order of their ids.
        const auto postAt = [&](qint64 id, const QString &number, const QString &time) {
            // Status, number and time are written straight to the table so that the test decides
            // posted_at, which normal posting would not let it choose.
            b.db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = ?, posted_at = ? WHERE id = ?"),
                       {number, time, id});
        };
        const qint64 first = b.document(QDate(2026, 3, 12), {LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), 100)}, 0, false);
        const qint64 second = b.document(QDate(2026, 3, 12), {LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), 200)}, 0, false);
        // The document created later is posted an hour earlier, so order by id and order by
        // posting time give opposite results.
        postAt(second, QStringLiteral("0000000008"), QStringLiteral("2026-03-12T08:00:00"));
        postAt(first, QStringLiteral("0000000009"), QStringLiteral("2026-03-12T09:00:00"));
        QStringList list;
        for (const JournalLine &l : b.reports().chronological(March)) {
            list << QStringLiteral("%1 %2 %3 %4/%5 %6 %7")
                        .arg(l.number)
                        .arg(l.date.toString(Qt::ISODate), l.reference, l.debitAccount, l.creditAccount)
                        .arg(l.amount.cents)
                        .arg(l.partner);
        }
        // The leading number counts journal lines, not documents. The date ranks above the posting
        // order: document 5 of 15 March comes last although 8 and 9 have higher numbers.
        QCOMPARE(list, QStringList({QStringLiteral("1 2026-03-03 МО 3 6011/401 3000 Алфа ЕООД"),
                                    QStringLiteral("2 2026-03-03 МО 3 6012/401 1000 Алфа ЕООД"),
                                    QStringLiteral("3 2026-03-03 МО 3 602/503 500 Алфа ЕООД"),
                                    QStringLiteral("4 2026-03-10 МО 4 401/503 2500 Алфа ЕООД"),
                                    QStringLiteral("5 2026-03-12 МО 8 503/411 200 "),
                                    QStringLiteral("6 2026-03-12 МО 9 503/411 100 "),
                                    QStringLiteral("7 2026-03-15 МО 5 411/702 6000 ")}));
    }

    void consistencyOfTheFixture()
    {
        Books b;
        checkConsistency(*b.db, March);
        // The full year takes in the February movement as well, which the March range sees merely
        // as part of an opening.
        checkConsistency(*b.db, ReportRange{QDate(2026, 1, 1), QDate(2026, 12, 31)});
    }

    void consistencyOfAGeneratedYear()
    {
        LedgerBooks b;
        const QList<QString> codes{QStringLiteral("401"), QStringLiteral("411"), QStringLiteral("422"),
                                   QStringLiteral("501"), QStringLiteral("503"), QStringLiteral("602"),
                                   QStringLiteral("702")};
        // The fixed seed gives the same books on the next run, so a failure can be reproduced.
        QRandomGenerator random(20261);
        for (int i = 0; i < 300; ++i) {
            QList<EntryLine> lines;
            for (int n = 0, count = 1 + int(random.bounded(3)); n < count; ++n) {
                const qsizetype d = random.bounded(codes.size());
                // Picks a credit account that differs from the debit one: the step from d is 1 to
                // 6 among 7 codes, so it cannot come back to d. With d = 6 and a draw of 5 it is
                // 12 % 7 = 5.
                const qsizetype c = (d + 1 + random.bounded(codes.size() - 1)) % codes.size();
                lines << LedgerBooks::line(codes.at(d), codes.at(c), 1 + random.bounded(500000));
            }
            // Offsets 0 to 364 stay within 2026. About one document in ten is left unposted, which
            // the reports must ignore for the sums to agree.
            b.document(QDate(2026, 1, 1).addDays(int(random.bounded(365))), lines, 0, random.bounded(10) != 0);
        }
        checkConsistency(*b.db, ReportRange{QDate(2026, 1, 1), QDate(2026, 12, 31)});
        // A range that starts in May makes the reports gather the movements of the earlier months
        // into the openings.
        checkConsistency(*b.db, ReportRange{QDate(2026, 5, 1), QDate(2026, 8, 31)});
    }

    void consistencyOfTheDemo()
    {
        test::TempCompany demo;
        // Comparing the error text rather than a flag prints the reason when the demo cannot be
        // created.
        QCOMPARE(CompanyService(*demo.db).createDemo().error, QString());
        // The ranges follow the last posted document of the demo, so the test does not depend on
        // the dates it is filled with.
        const QDate last = demo.db->scalar(QStringLiteral("SELECT MAX(doc_date) FROM documents WHERE status = 'posted'"))
                               .toDate();
        // MAX over no rows is NULL and converts to an invalid date, so this also catches a demo
        // without posted documents.
        QVERIFY(last.isValid());
        checkConsistency(*demo.db, ReportRange::yearToDate(last));
        checkConsistency(*demo.db, ReportRange::month(last));
        const TrialBalance tb = Reports{*demo.db, false}.trialBalance(ReportRange::yearToDate(last), true);
        QCOMPARE(tb.debit, tb.credit);
    }
};

// Supplies a main() that runs without a GUI. The moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLedgerReports)
#include "tst_ledger_reports.moc"
