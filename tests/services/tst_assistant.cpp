/*
 * Tests the services that find anomalies in documents, advise an account for a new one, list
 * notices and run scheduled tasks, statement import from a folder included. Each test but
 * taskSlots builds its own Assist, brings the books to a state, then asks a service opened on the
 * same database what it finds. Rows inserted by SQL give exact dates, statuses and posting times,
 * while documents saved through the document service bring real VAT, notes and reversals.
 * Findings, notices and due tasks are asked for a day or moment passed in, so the boundaries in
 * the data stay put whenever the tests run.
 */
#include "docfixture.h"

#include "services/bank.h"
#include "services/assistant.h"
#include "services/cashaccounts.h"
#include "services/postingrules.h"

#include <QDir>
#include <QFile>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// The name the services built in this file act under, except in anomalyReviewNeedsRight, which
// passes others to see who may review.
const QString User = QStringLiteral("Иван Петров");
// The boundary several rows are built on: a document of 20.03 is not in the future and one of
// 21.03 is, and a draft created on 13.03 is exactly seven days old.
const QDate Today(2026, 3, 20);

// Each accessor makes a new service over the one database, so what a test reads after a change has
// passed through the tables and not through an object it kept. The document helpers come in two
// sorts: doc and postedLine write rows directly, while sold, bought and received go through the
// document service.
struct Assist : DocBooks {
    AnomalyService anomalies() const { return AnomalyService(d(), User); }
    DocRuleService docRules() const { return DocRuleService(d(), User); }
    NotificationService notices() const { return NotificationService(d(), User); }
    TaskService tasks() const { return TaskService(d(), User); }

    // A document written as it is stored; the total is its VAT base. An empty `posted` leaves it a draft.
    qint64 doc(const QString &kind, qint64 partner, const QString &number, const QDate &date, qint64 total,
               const QDate &posted = {}, qint64 stornoOf = 0)
    {
        // A kind other than the three named, such as "order", falls through to МО.
        const QString type = kind == QLatin1String("sell") ? QStringLiteral("ФА")
                             : kind == QLatin1String("vop") ? QStringLiteral("ПР")
                             : kind == QLatin1String("buy") ? QStringLiteral("ФП")
                                                            : QStringLiteral("МО");
        // A partner or original of 0 means none and is bound as a typed NULL, so the row does not
        // point to an id 0. The posting time is 10:00 of the given day: a document of 02.03 posted
        // 61 days later gets 2026-05-02T10:00:00. No journal lines are written here.
        return db
            ->exec(QStringLiteral("INSERT INTO documents (type_code, kind, number, doc_date, partner_id, status, "
                                  "posted_at, vat_base_cents, vat_amount_cents, storno_of) VALUES (?, ?, ?, ?, ?, ?, "
                                  "?, ?, 0, ?)"),
                   {type, kind, textOrNull(number), isoDate(date),
                    partner > 0 ? QVariant(partner) : QVariant(QMetaType(QMetaType::LongLong)),
                    posted.isValid() ? QStringLiteral("posted") : QStringLiteral("draft"),
                    posted.isValid() ? QVariant(isoDate(posted) + QStringLiteral("T10:00:00"))
                                     : QVariant(QMetaType(QMetaType::QString)),
                    total, stornoOf > 0 ? QVariant(stornoOf) : QVariant(QMetaType(QMetaType::LongLong))})
            .lastInsertId()
            .toLongLong();
    }
    // A posted document with one journal line.
    qint64 postedLine(const QString &kind, qint64 partner, const QDate &date, const QString &debit,
                      const QString &credit, qint64 cents)
    {
        // Static, so it runs on across tests and data rows: the first document is 101 and no two
        // from this helper share a number. No test expects a particular one.
        static int number = 100;
        // No posting day is passed, so the document begins as a draft; its line is added while it
        // is one, and the status changes last.
        const qint64 id = doc(kind, partner, QString::number(++number), date, cents);
        db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                                "VALUES (?, 1, ?, ?, ?)"),
                 {id, debit, credit, cents});
        // The posting time is built from the document's own date, so 2026-01-05 becomes
        // 2026-01-05T10:00:00 and the document is posted with no delay.
        db->exec(QStringLiteral("UPDATE documents SET status = 'posted', posted_at = doc_date || 'T10:00:00' WHERE "
                                "id = ?"),
                 {id});
        return id;
    }
    // Gives the findings as "kind:ref" in the order the service returns them. Comparing the whole
    // list therefore also fails on an extra finding, a repeated one or another order, and not just
    // on a missing one.
    QStringList keys(const QDate &from = QDate(2026, 1, 1), const QDate &to = QDate(2026, 12, 31)) const
    {
        QStringList out;
        for (const Anomaly &a : anomalies().find(from, to, Today))
            out << a.kind + QLatin1Char(':') + a.ref;
        return out;
    }
    int count(const QString &sql) const { return db->scalar(sql).toInt(); }
    // Narrows the list to one kind, for tests whose documents may also be reported for other
    // reasons. The colon belongs to the prefix, so a kind does not match a longer one that begins
    // with the same letters.
    QStringList keys(const QString &kind, const QDate &from, const QDate &to) const
    {
        QStringList out;
        for (const QString &key : keys(from, to))
            if (key.startsWith(kind + QLatin1Char(':')))
                out << key;
        return out;
    }

    // A posted sale of one line at `price` (millionths of a euro) and 20 % VAT.
    qint64 sold(qint64 partner, const QDate &date, qint64 price)
    {
        // The quantity is in millionths as well: 1'000'000 is one piece. A price of 500'000'000 is
        // thus 500,00, and 600,00 with the VAT.
        DocLine line = goodsLine(QStringLiteral("Кафе"), 1'000'000, price);
        line.account = QStringLiteral("702");
        DocumentInput in = invoice(partner, {line}, date);
        in.typeCode = QStringLiteral("ФА");
        // The second argument posts the document at once. A failure ends the whole run through
        // qFatal, because QVERIFY and QCOMPARE return without a value and cannot stand in a
        // function that returns an id.
        const OpResult r = service().save(in, true);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    }
    // A supplier registered for VAT.
    qint64 supplier()
    {
        const qint64 id = partner(QStringLiteral("Енерго"));
        db->exec(QStringLiteral("UPDATE partners SET vat_number = 'BG831641791' WHERE id = ?"), {id});
        return id;
    }
    // A posted purchase of 1 000,00 and 20 % VAT.
    qint64 bought(qint64 supplier, const QString &number, const QDate &date)
    {
        DocumentInput in;
        in.typeCode = QStringLiteral("ФП");
        in.date = date;
        in.partnerId = supplier;
        in.number = number;
        // The purchase is posted from an account and a base instead of lines as in sold. The base
        // is in cents, where line prices are in millionths: 100000 is 1 000,00, and the purchase
        // stands at 1 200,00 with its VAT.
        in.posting.account = QStringLiteral("602");
        in.posting.base = Money{100000};
        const OpResult r = service().save(in, true);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    }
    // The supplier's note to a purchase, its base with 20 % VAT.
    OpResult received(qint64 invoice, bool credit, const QString &number, const QDate &day, qint64 base,
                      const QString &reason)
    {
        // With credit false the same call books a debit note. Issue and receipt share one day, and
        // the result is returned unchecked, so the caller has to compare its error.
        ReceivedNote n;
        n.credit = credit;
        n.number = number;
        n.issued = n.received = day;
        n.base = Money{base};
        n.reason = reason;
        return service().receivedNote(invoice, n);
    }
};

// The ids of a case's documents, in the order written, stand for 1, 2, … in the expected keys.
QStringList renumbered(const QStringList &keys, const QList<qint64> &ids)
{
    // With ids 41 and 42 the key "duplicate:1-2" becomes "duplicate:41-42". Positions count from 1
    // and must lie within the case's documents, since ids.at takes no index outside the list. The
    // order of the pair is kept as written, so the expected keys also fix which document comes
    // first.
    QStringList out;
    for (QString key : keys) {
        const qsizetype colon = key.indexOf(QLatin1Char(':'));
        QStringList refs = key.mid(colon + 1).split(QLatin1Char('-'));
        for (QString &r : refs)
            r = QString::number(ids.at(r.toInt() - 1));
        out << key.left(colon + 1) + refs.join(QLatin1Char('-'));
    }
    return out;
}

// An aggregate, so a row may leave out the trailing fields and take their defaults: {buy, 1, "7",
// 1, 100} is an unposted purchase that reverses nothing. A partner other than 1 or 2 means none.
struct DocSpec {
    QString kind;
    int partner; // 1 Алфа, 2 Бета
    QString number;
    int day;      // of March 2026
    qint64 total; // cents
    // 0 is a posting on the document's own day, which is why a draft needs a negative value.
    int postedAfter = -1; // days after the date; -1 a draft
    // Counted from 1, and it must name an earlier entry of the list: the id is looked up while the
    // documents are still being written.
    int stornoOf = 0;     // the case's document it reverses
};

} // namespace

// Lets QTest hold the list in a data column. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace and before the class that uses the type.
Q_DECLARE_METATYPE(QList<DocSpec>)

class TestAssistant : public QObject {
    Q_OBJECT

private slots:
    void anomalies_data()
    {
        // Totals within a row differ wherever only a duplicate or nothing is wanted of purchases,
        // because two equal totals of one partner within a week would add a "similar" finding to
        // the list.
        QTest::addColumn<QList<DocSpec>>("docs");
        QTest::addColumn<QStringList>("expected");
        const QString buy = QStringLiteral("buy");
        const QString sell = QStringLiteral("sell");
        QTest::newRow("leading zeros") << QList<DocSpec>{{buy, 1, "012", 1, 100}, {buy, 1, "12", 2, 200}}
                                       << QStringList{"duplicate:1-2"};
        // Three equal numbers give every pair, the first with the third too, and not just
        // neighbours.
        QTest::newRow("separators") << QList<DocSpec>{{buy, 1, "12-34", 1, 100}, {buy, 1, "12/34", 2, 200},
                                                      {buy, 1, "12 34", 3, 300}}
                                    << QStringList{"duplicate:1-2", "duplicate:1-3", "duplicate:2-3"};
        // AB-12 and AB12 differ by the separator alone and match. In AB012 the zero follows
        // letters, so it is not a leading one and the number stays different.
        QTest::newRow("letters kept") << QList<DocSpec>{{buy, 1, "AB-12", 1, 100}, {buy, 1, "AB12", 2, 200},
                                                        {buy, 1, "AB012", 3, 300}}
                                      << QStringList{"duplicate:1-2"};
        // Without zeros and separators neither number has a digit left to tell it from the other,
        // and the two are still expected to match.
        QTest::newRow("only zeros") << QList<DocSpec>{{buy, 1, "000", 1, 100}, {buy, 1, "-", 2, 200}}
                                    << QStringList{"duplicate:1-2"};
        // Both kinds are purchases, so a number taken by one is taken for the other, given the
        // same supplier.
        QTest::newRow("vop and buy") << QList<DocSpec>{{buy, 1, "7", 1, 100}, {"vop", 1, "7", 2, 200}}
                                     << QStringList{"duplicate:1-2"};
        QTest::newRow("another supplier") << QList<DocSpec>{{buy, 1, "7", 1, 100}, {buy, 2, "7", 2, 200}}
                                          << QStringList{};
        QTest::newRow("sales never") << QList<DocSpec>{{sell, 1, "7", 1, 100}, {sell, 1, "7", 2, 200}}
                                     << QStringList{};
        // The second document is a posted reversal of the first, so the number 7 is free again and
        // the third does not repeat it.
        QTest::newRow("reversed earlier")
            << QList<DocSpec>{{buy, 1, "7", 1, 100, 0}, {"order", 0, "8", 1, 100, 0, 1}, {buy, 1, "7", 2, 200}}
            << QStringList{};
        // From the 1st to the 8th is seven days and still counts; the next row, to the 9th, is
        // eight and does not.
        QTest::newRow("same total 7 days") << QList<DocSpec>{{sell, 1, "1", 1, 5000}, {sell, 1, "2", 8, 5000}}
                                           << QStringList{"similar:1-2"};
        QTest::newRow("same total 8 days") << QList<DocSpec>{{sell, 1, "1", 1, 5000}, {sell, 1, "2", 9, 5000}}
                                           << QStringList{};
        // Equal totals a day apart would be similar if they were not zero.
        QTest::newRow("zero totals") << QList<DocSpec>{{sell, 1, "1", 1, 0}, {sell, 1, "2", 2, 0}} << QStringList{};
        // One pair may be reported by both passes: the numbers match once the zeros go, and the
        // equal totals are two days apart. The duplicate comes first in the list.
        QTest::newRow("both passes")
            << QList<DocSpec>{{buy, 1, "0012", 1, 5000}, {buy, 1, "12", 3, 5000}}
            << QStringList{"duplicate:1-2", "similar:1-2"};
        // Equal totals are more than a week apart; the usual total of 100, 100, 200 and 300 is 200.
        QTest::newRow("three others") << QList<DocSpec>{{sell, 1, "1", 1, 100}, {sell, 1, "2", 9, 100},
                                                        {sell, 1, "3", 10, 200}, {sell, 1, "4", 11, 5000}}
                                      << QStringList{};
        // Document 5 is held against 5 × 200 = 1000 and, being exactly that, is not above. The
        // usual total is the upper of the two middle ones: their average, 150, would put the limit
        // at 750 and flag it. The −500 must not enter with its sign either: among −500, 100, 100,
        // 200, 300 the middle is 100 and the limit 500.
        QTest::newRow("five times not above")
            << QList<DocSpec>{{sell, 1, "1", 1, 100}, {sell, 1, "2", 9, 100}, {sell, 1, "3", 10, 200},
                              {sell, 1, "4", 11, 300}, {sell, 1, "5", 12, 1000}, {sell, 1, "6", 12, -500}}
            << QStringList{};
        // One cent above 5 × 200 = 1000 is enough. There are four others here, while the case of
        // three others reports nothing, even for 5000.
        QTest::newRow("above five times")
            << QList<DocSpec>{{sell, 1, "1", 1, 100}, {sell, 1, "2", 9, 100}, {sell, 1, "3", 10, 200},
                              {sell, 1, "4", 11, 300}, {sell, 1, "5", 12, 1001}}
            << QStringList{"amount:5"};
        // Each is judged by the others: 1001 against 100, 100, 200, 300, 50000 (200); 50000 against 200 too.
        QTest::newRow("two above")
            << QList<DocSpec>{{sell, 1, "1", 1, 100}, {sell, 1, "2", 9, 100}, {sell, 1, "3", 10, 200},
                              {sell, 1, "4", 11, 300}, {sell, 1, "5", 12, 1001}, {sell, 1, "6", 13, 50000}}
            << QStringList{"amount:5", "amount:6"};
        // The two orders have equal totals and lie a day apart, yet nothing similar is expected:
        // they have no partner.
        QTest::newRow("today and tomorrow") << QList<DocSpec>{{"order", 0, "1", 20, 100}, {"order", 0, "2", 21, 100}}
                                            << QStringList{"future:2"};
        // Sixty days is still in time and sixty-one is late. The order waited ninety and is not
        // reported, so lateness is judged here for the purchases alone. The purchases differ in
        // total to keep the similar pass silent.
        QTest::newRow("posted 60 and 61 days late")
            << QList<DocSpec>{{buy, 1, "1", 1, 100, 60}, {buy, 1, "2", 2, 300, 61}, {"order", 0, "3", 3, 100, 90}}
            << QStringList{"late:2"};
    }

    // Each kind is found once, with its pair or document as the reference.
    void anomalies()
    {
        QFETCH(QList<DocSpec>, docs);
        QFETCH(QStringList, expected);
        Assist b;
        QList<qint64> ids;
        for (const DocSpec &s : docs) {
            // All documents of a row fall in March 2026, so a day has to be between 1 and 31; only
            // the posting may reach into later months.
            const QDate date(2026, 3, s.day);
            ids << b.doc(s.kind, s.partner == 1 ? b.bgWithVat : s.partner == 2 ? b.bgPlain : 0, s.number, date, s.total,
                         s.postedAfter >= 0 ? date.addDays(s.postedAfter) : QDate(),
                         s.stornoOf > 0 ? ids.at(s.stornoOf - 1) : 0);
        }
        // The range is the whole of 2026 and the kinds are not filtered, so a row also proves that
        // its documents raise nothing else.
        QCOMPARE(b.keys(), renumbered(expected, ids));
    }

    void anomaliesNetOfNotes_data()
    {
        // The test asks `sales` first, so `debited` has a meaning only where `sales` is false.
        QTest::addColumn<bool>("sales");
        QTest::addColumn<bool>("noteReversed");
        QTest::addColumn<bool>("debited");
        QTest::newRow("a sale corrected by a note of its line") << true << false << false;
        QTest::newRow("the note reversed") << true << true << false;
        QTest::newRow("a purchase credited whole by the supplier") << false << false << false;
        QTest::newRow("the supplier's note reversed") << false << true << false;
        QTest::newRow("a debit note standing beside the credit of the whole") << false << false << true;
    }

    // An invoice is judged as its standing credit and debit notes leave it, and one they take back whole counts no
    // more than a reversed one. Sales: five of 600,00 to Алфа, then 6 000,00 (5 000,00 + 20 %) cut to 600,00 by a
    // note of 5 400,00. Purchases: 1 200,00 from Енерго credited whole, then another 1 200,00 the next day. Debited:
    // №123 for 1 000,00 + 20 % = 1 200,00, a debit note of 200,00 + 20 % = 240,00 and a credit note of 1 000,00 +
    // 20 % = 1 200,00 leave 240,00 standing, so №0123 keyed again is the same number; the debit note of the same
    // 240,00 is no duplicate of its own invoice.
    void anomaliesNetOfNotes()
    {
        QFETCH(bool, sales);
        QFETCH(bool, noteReversed);
        QFETCH(bool, debited);
        Assist b;
        // The three lambdas fix the partner or shorten the call, so the cases below read as lists
        // of documents.
        const auto sold = [&](const QDate &date, qint64 price) { return b.sold(b.bgWithVat, date, price); };
        const qint64 energo = b.supplier();
        const auto bought = [&](const QString &number, const QDate &date) { return b.bought(energo, number, date); };
        const auto received = [&](qint64 invoice, bool credit, const QString &number, const QDate &day, qint64 base,
                                  const QString &reason) {
            return b.received(invoice, credit, number, day, base, reason);
        };
        QString expected;
        OpResult note;
        if (sales) {
            // The sales lie eleven or fourteen days apart, and the last eleven days before the one
            // of 10.03. Equal totals of 600,00 therefore never come within the seven days that
            // make them similar, not even once the note has cut the sixth to 600,00.
            for (const QDate &date : {QDate(2026, 1, 5), QDate(2026, 1, 19), QDate(2026, 2, 2), QDate(2026, 2, 16),
                                      QDate(2026, 2, 27)})
                sold(date, 500'000'000);
            const qint64 typo = sold(QDate(2026, 3, 10), 5'000'000'000);
            DocLine line = goodsLine(QStringLiteral("Кафе"), 1'000'000, 4'500'000'000);
            line.account = QStringLiteral("702");
            note = b.service().creditNoteLines(typo, QDate(2026, 3, 11), {line},
                                               QStringLiteral("грешна цена"));
            // Expected once the note is reversed: the sale is back at 6 000,00, above 5 × 600,00 =
            // 3 000,00. With the note standing it counts as 600,00.
            expected = QStringLiteral("amount:%1").arg(typo);
        } else if (debited) {
            const qint64 first = bought(QStringLiteral("123"), QDate(2026, 3, 3));
            QCOMPARE(received(first, false, QStringLiteral("ДИ-7"), QDate(2026, 3, 4), 20000,
                              QStringLiteral("допълнителна доставка"))
                         .error,
                     QString());
            note = received(first, true, QStringLiteral("КИ-52"), QDate(2026, 3, 5), 100000,
                            QStringLiteral("върнати стоки"));
            const qint64 second = bought(QStringLiteral("0123"), QDate(2026, 3, 6));
            // Unlike the other two cases, this one is expected with the note standing, since
            // 240,00 of the first invoice remains.
            expected = QStringLiteral("duplicate:%1-%2").arg(first).arg(second);
        } else {
            // The numbers 4817 and 4830 differ, so only the totals can link the two. With the
            // credit reversed both are 1 200,00, three days apart, and the pair is similar; with
            // it standing the first is at 0,00 and drops out.
            const qint64 first = bought(QStringLiteral("4817"), QDate(2026, 3, 3));
            note = received(first, true, QStringLiteral("КИ-51"), QDate(2026, 3, 5), 100000,
                            QStringLiteral("грешно издадена фактура"));
            const qint64 second = bought(QStringLiteral("4830"), QDate(2026, 3, 6));
            expected = QStringLiteral("similar:%1-%2").arg(first).arg(second);
        }
        // One check for all three branches. It has to come before note.id is used below, as a
        // refused note has no document to look up.
        QCOMPARE(note.error, QString());
        // The invoice is reached through the note's own link and not through a local variable, so
        // the balance check also proves that the note points to the right invoice.
        const qint64 noted =
            b.db->scalar(QStringLiteral("SELECT related_doc_id FROM documents WHERE id = ?"), {note.id}).toLongLong();
        // In cents: the sale is cut from 6 000,00 to 600,00, the debited purchase keeps 240,00 and
        // the one credited whole keeps nothing.
        QCOMPARE(b.service().invoiceBalance(noted), Money{sales ? 60000 : debited ? 24000 : 0});
        if (noteReversed)
            QCOMPARE(b.service().storno(note.id, QDate(2026, 3, 12)).error, QString());
        // Overwrites whatever posting time the service wrote with the document's own day. The
        // documents have fixed dates, so a posting time of the day the tests run would make the
        // purchases late sooner or later.
        b.db->exec(QStringLiteral("UPDATE documents SET posted_at = doc_date || 'T10:00:00'"));
        // The range limits what is reported and not what it is compared with: the five usual sales
        // are of January and February, and the sale of 10.03 is still measured against them.
        QCOMPARE(b.keys(QDate(2026, 3, 1), QDate(2026, 3, 31)), noteReversed || debited ? QStringList{expected} : QStringList{});
    }

    void duplicateOfCreditedPurchase_data()
    {
        // 0 is no note, 1 a note to the first purchase and 2 a note to the second.
        QTest::addColumn<int>("noted");
        QTest::addColumn<bool>("stornoed");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("the first taken back by a note of its lines") << 1 << false << true;
        QTest::newRow("the second taken back by a note of its lines") << 2 << false << true;
        QTest::newRow("the first stornoed") << 0 << true << false;
    }

    // ФП №123 from Енерго of 1 000,00 + 20 % = 1 200,00 on 28.02.2026, then №0123 on 10.03.2026. A ПКИ of the
    // lines for 1 000,00 + 20 % leaves one of them at 0,00 but reverses neither: the supplier issues a number once,
    // so the other books the 1 000,00 and its 200,00 VAT a second time. A storno of the first leaves one standing.
    void duplicateOfCreditedPurchase()
    {
        QFETCH(int, noted);
        QFETCH(bool, stornoed);
        QFETCH(bool, flagged);
        Assist b;
        const qint64 energo = b.supplier();
        // Dated before the range that is searched below. The pair is still expected, because the
        // second document lies in the range and the first is found as its counterpart.
        const qint64 first = b.bought(energo, QStringLiteral("123"), QDate(2026, 2, 28));
        if (noted == 1)
            QCOMPARE(b.received(first, true, QStringLiteral("9"), QDate(2026, 3, 5), 100000,
                                QStringLiteral("върнати стоки"))
                         .error,
                     QString());
        if (stornoed)
            QCOMPARE(b.service().storno(first, QDate(2026, 3, 5)).error, QString());
        const qint64 second = b.bought(energo, QStringLiteral("0123"), QDate(2026, 3, 10));
        if (noted == 2)
            QCOMPARE(b.received(second, true, QStringLiteral("9"), QDate(2026, 3, 11), 100000,
                                QStringLiteral("върнати стоки"))
                         .error,
                     QString());
        // Proves that the credited purchase really stands at 0,00, so a duplicate found afterwards
        // is found in spite of it. Here only the number counts, unlike in the similar and amount
        // passes.
        if (noted > 0)
            QCOMPARE(b.service().invoiceBalance(noted == 1 ? first : second), Money{0});
        // Only duplicates are compared. The posting times are left as the service wrote them, so
        // purchases this old could also be reported as late.
        QCOMPARE(b.keys(QStringLiteral("duplicate"), QDate(2026, 3, 1), QDate(2026, 3, 31)),
                 flagged ? QStringList{QStringLiteral("duplicate:%1-%2").arg(first).arg(second)} : QStringList{});
    }

    void amountWithDebitNotes_data()
    {
        // `usual` is the total the text must name, in cents, and 0 stands for no finding. 122400
        // is 1 200,00 with two notes of 12,00.
        QTest::addColumn<int>("notes");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<qint64>("usual");
        QTest::newRow("one debit note each") << 1 << qint64(1'000'000'000) << qint64(0);
        QTest::newRow("two debit notes each") << 2 << qint64(1'000'000'000) << qint64(0);
        QTest::newRow("two debit notes each, the fifth far above") << 2 << qint64(7'000'000'000) << qint64(122400);
    }

    // A debit note counts once, inside its invoice. Four sales to Алфа of 1 000,00 + 20 % = 1 200,00, each raised by
    // debit notes of 10,00 + 20 % = 12,00: 1 212,00 with one, 1 224,00 with two. A fifth of 1 200,00 is usual; one of
    // 7 000,00 + 20 % = 8 400,00 is above 5 × 1 224,00 = 6 120,00. The notes by themselves (12,00, up to eight of
    // them) would bring the usual total down to 12,00.
    void amountWithDebitNotes()
    {
        QFETCH(int, notes);
        QFETCH(qint64, price);
        QFETCH(qint64, usual);
        Assist b;
        for (const QDate &date : {QDate(2026, 1, 5), QDate(2026, 1, 19), QDate(2026, 2, 2), QDate(2026, 2, 16)}) {
            const qint64 sale = b.sold(b.bgWithVat, date, 1'000'000'000);
            // The notes fall one and two days after their sale, well before the next one two weeks
            // later.
            for (int i = 1; i <= notes; ++i) {
                DocLine line = goodsLine(QStringLiteral("Кафе"), 1'000'000, 10'000'000);
                line.account = QStringLiteral("702");
                QCOMPARE(b.service().debitNoteLines(sale, date.addDays(i), {line}, QStringLiteral("доставка")).error,
                         QString());
            }
            // 1 212,00 with one note and 1 224,00 with two. This confirms that the notes raise the
            // invoice before the usual total is judged by it.
            QCOMPARE(b.service().invoiceBalance(sale), Money{120000 + notes * 1200});
        }
        // If the notes counted by themselves, a usual total of 12,00 would put the limit at 60,00,
        // and even the ordinary fifth sale of 1 200,00 would be reported.
        const qint64 fifth = b.sold(b.bgWithVat, QDate(2026, 3, 10), price);
        QStringList found;
        // Other kinds are skipped, as only the usual total is tested. The text is compared with
        // the id because it alone shows which total the service took as usual.
        for (const Anomaly &a : b.anomalies().find(QDate(2026, 1, 1), QDate(2026, 3, 31), Today))
            if (a.kind == QLatin1String("amount"))
                found << QStringLiteral("%1 %2").arg(a.documentId).arg(a.text);
        QCOMPARE(found, usual > 0 ? QStringList{QStringLiteral("%1 Алфа: обичайната сума е около %2 EUR")
                                                    .arg(fifth)
                                                    .arg(Money{usual}.toString())}
                                  : QStringList{});
    }

    void anomalyTexts()
    {
        Assist b;
        const qint64 first = b.doc(QStringLiteral("buy"), b.bgWithVat, QStringLiteral("12"), QDate(2026, 3, 2), 12345);
        // Dated after the first and written after it, so it is the one reported as the repetition.
        // The totals differ, which leaves a single finding.
        const qint64 second = b.doc(QStringLiteral("buy"), b.bgWithVat, QStringLiteral("012"), QDate(2026, 3, 5), 500);
        const QList<Anomaly> found = b.anomalies().find(QDate(2026, 3, 1), QDate(2026, 3, 31), Today);
        QCOMPARE(found.size(), 1);
        const Anomaly &a = found.first();
        QCOMPARE(a.title, QStringLiteral("Дубликат"));
        // The finding belongs to the later document: its id, label and amount are given, while the
        // earlier one appears only in the reference and by its date in the text.
        QCOMPARE(a.documentId, second);
        QCOMPARE(a.ref, QStringLiteral("%1-%2").arg(first).arg(second));
        QCOMPARE(a.label, QStringLiteral("ФП 012"));
        QCOMPARE(a.amount, Money{500});
        QVERIFY(a.duplicate);
        QCOMPARE(a.text, QStringLiteral("Алфа: същият номер вече е въведен с дата 02.03.2026"));
        // Outside the range nothing is looked at.
        QVERIFY(b.anomalies().find(QDate(2026, 4, 1), QDate(2026, 4, 30), Today).isEmpty());
    }

    // A review hides its finding until the documents it saw change; forgetting brings every one back.
    void reviews()
    {
        Assist b;
        const QDate tomorrow = Today.addDays(1);
        // Both orders are drafts dated after Today, the 21st and the 22nd, so each is one "future"
        // finding.
        const qint64 future = b.doc(QStringLiteral("order"), 0, QStringLiteral("1"), tomorrow, 100);
        const qint64 other = b.doc(QStringLiteral("order"), 0, QStringLiteral("2"), tomorrow.addDays(1), 100);
        const QString key = QStringLiteral("future:%1").arg(future);
        const QString otherKey = QStringLiteral("future:%1").arg(other);
        QCOMPARE(b.keys(), (QStringList{key, otherKey}));

        // Acknowledged twice on purpose. The second call succeeds and leaves a single stored
        // review, but each call writes its own record to the audit log.
        QCOMPARE(b.anomalies().acknowledge(QStringLiteral("future"), QString::number(future)).error, QString());
        QCOMPARE(b.anomalies().acknowledge(QStringLiteral("future"), QString::number(future)).error, QString());
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM anomaly_ack")), 1);
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'Прегледана аномалия: "
                                        "бъдеща дата (%'")),
                 2);
        // Reviewed under another kind: still reported.
        QVERIFY(b.anomalies().acknowledge(QStringLiteral("late"), QString::number(other)).ok());
        // The first finding is hidden by its review. The second stays, since a review holds for
        // the pair of kind and reference and this one was stored as "late".
        QCOMPARE(b.keys(), QStringList{otherKey});
        // Counts stored reviews and not hidden findings: the one under "late" is among the two
        // although it hides nothing.
        QCOMPARE(b.anomalies().acknowledged(), 2);

        // The draft moves one more day: its finding is back.
        b.db->exec(QStringLiteral("UPDATE documents SET doc_date = ? WHERE id = ?"),
                   {isoDate(tomorrow.addDays(1)), future});
        QCOMPARE(b.keys(), (QStringList{key, otherKey}));
        // Reviewing again stores the document as it now is, so the finding is hidden once more.
        QVERIFY(b.anomalies().acknowledge(QStringLiteral("future"), QString::number(future)).ok());
        QCOMPARE(b.keys(), QStringList{otherKey});

        QVERIFY(b.anomalies().forgetAcknowledged().ok());
        QCOMPARE(b.anomalies().acknowledged(), 0);
        QCOMPARE(b.keys(), (QStringList{key, otherKey}));
        // A kind that does not exist is refused with a message instead of being stored as a review
        // that could never match.
        QCOMPARE(b.anomalies().acknowledge(QString(), QStringLiteral("1")).error, QStringLiteral("Няма такава аномалия."));
    }

    void anomalyReviewNeedsRight()
    {
        Assist b;
        const QString auditor = b.auditor();
        // The name that stands for the program itself may review. Its one stored row is what the
        // last check counts.
        QCOMPARE(AnomalyService(b.d(), QStringLiteral("Система")).acknowledge(QStringLiteral("late"), QStringLiteral("1")).error,
                 QString());
        QVERIFY(!AnomalyService(b.d(), auditor).acknowledge(QStringLiteral("late"), QStringLiteral("2")).ok());
        QVERIFY(!AnomalyService(b.d(), auditor).forgetAcknowledged().ok());
        // Still the one row: neither the auditor's review was added nor the attempt to forget
        // carried out.
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM anomaly_ack")), 1);
    }

    void advice_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("partner"); // 1 Алфа, 2 Бета, 3 Гама, 0 none
        QTest::addColumn<QString>("basis");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("source");
        // Three rules fit: 602 by partner, 611 by text and 613 by both. The one with two
        // conditions wins.
        QTest::newRow("partner and text beat both") << "buy" << 1 << "Наем за март" << "613" << "rule";
        // The basis does not contain "наем", so among the purchase rules only the partner's own
        // fits.
        QTest::newRow("partner beats text") << "buy" << 1 << "Доставка" << "602" << "rule";
        QTest::newRow("text ignores case") << "buy" << 2 << "НАЕМ офис" << "611" << "rule";
        // The blank inside "на ем" keeps it from containing "наем". With no rule left, the posting
        // rule of Бета gives its debit account, 304.
        QTest::newRow("blanks count") << "buy" << 2 << "на ем" << "304" << "partner";
        QTest::newRow("vop takes purchase rules") << "vop" << 0 << "наем" << "611" << "rule";
        // The same partner and basis as two rows above, but for this kind the supplier's posting
        // rule is not consulted, so there is no advice.
        QTest::newRow("vop never the posting rule") << "vop" << 2 << "на ем" << "" << "";
        // The only sales rule is inactive, the rule for "наем" is for purchases, and this partner
        // has no earlier sales to go by.
        QTest::newRow("switched off rule") << "sell" << 1 << "наем" << "" << "";
        QTest::newRow("sales history") << "sell" << 3 << "услуга" << "702" << "history";
        QTest::newRow("no partner, no rule") << "buy" << 0 << "Доставка" << "" << "";
        QTest::newRow("other kinds") << "order" << 1 << "Наем" << "" << "";
    }

    // The rule with the most conditions, then the supplier's posting rule, then the partner's history.
    void advice()
    {
        QFETCH(QString, kind);
        QFETCH(int, partner);
        QFETCH(QString, basis);
        QFETCH(QString, account);
        QFETCH(QString, source);
        Assist b;
        // QVERIFY2 returns from the lambda only: a refused rule marks the test as failed, but the
        // lines after the call still run.
        const auto rule = [&](const QString &k, qint64 p, const QString &text, const QString &acc, bool active = true) {
            DocRule r;
            r.docKind = k;
            r.partnerId = p;
            r.basisText = text;
            r.account = acc;
            r.active = active;
            const OpResult saved = b.docRules().save(r);
            QVERIFY2(saved.ok(), qPrintable(saved.error));
        };
        rule(QStringLiteral("buy"), b.bgWithVat, {}, QStringLiteral("602"));
        rule(QStringLiteral("buy"), 0, QStringLiteral("наем"), QStringLiteral("611"));
        // The blanks around the text do not count: it matches "Наем за март", and the advice
        // quotes it as „наем“.
        rule(QStringLiteral("buy"), b.bgWithVat, QStringLiteral("  наем "), QStringLiteral("613"));
        rule(QStringLiteral("sell"), b.bgWithVat, {}, QStringLiteral("703"), false);
        // Inserted by SQL and tied to the supplier by name, where the document rules hold a
        // partner id.
        b.db->exec(QStringLiteral("INSERT INTO posting_rules (kind, match, debit, credit, active) VALUES ('partner', "
                                  "'Бета', '304', '401', 1)"));
        // Three recent sales to Гама: 702 in two of them; an older fourth of 703 is among the twelve too.
        b.postedLine(QStringLiteral("sell"), b.german, QDate(2026, 1, 5), QStringLiteral("411"), QStringLiteral("703"), 100);
        b.postedLine(QStringLiteral("sell"), b.german, QDate(2026, 2, 5), QStringLiteral("411"), QStringLiteral("702"), 100);
        b.postedLine(QStringLiteral("sell"), b.german, QDate(2026, 3, 5), QStringLiteral("411"), QStringLiteral("702"), 100);
        // The latest of the four documents credits 4532. It counts among the last four but not for
        // 702, which is why the text says 2 of 4.
        b.postedLine(QStringLiteral("sell"), b.german, QDate(2026, 3, 6), QStringLiteral("411"), QStringLiteral("4532"), 20);

        const qint64 partnerId = partner == 1 ? b.bgWithVat : partner == 2 ? b.bgPlain : partner == 3 ? b.german : 0;
        const Advice a = b.docRules().advise(kind, partnerId, basis);
        QCOMPARE(a.account, account);
        QCOMPARE(a.source, source);
        // The wording is checked in two cases only, the history one and the rule with both
        // conditions; elsewhere the account and its source are enough.
        if (source == QLatin1String("history"))
            QCOMPARE(a.text, QStringLiteral("Предложение по предишните документи с контрагента: сметка 702 е в 2 от "
                                            "последните 4."));
        if (account == QLatin1String("613"))
            QCOMPARE(a.text, QStringLiteral("Приложено правило: Покупка · Алфа · основанието съдържа „наем“ → сметка 613."));
    }

    // Ties keep the first rule by partner name, text and id; history counts the twelve latest documents only.
    void adviceOrderAndLimit()
    {
        Assist b;
        DocRule r;
        r.basisText = QStringLiteral("ток");
        r.account = QStringLiteral("611");
        QVERIFY(b.docRules().save(r).ok());
        r.basisText = QStringLiteral("електро");
        r.account = QStringLiteral("613");
        QVERIFY(b.docRules().save(r).ok());
        // Both texts occur in the basis and each rule has one condition, so the text decides:
        // "електро" sorts before "ток" and gives 613, although that rule was saved second.
        QCOMPARE(b.docRules().match(QStringLiteral("buy"), 0, QStringLiteral("електро ток"))->account,
                 QStringLiteral("613"));

        // Older than the twelve below, so these two must not count. Without the limit the text
        // would speak of 11 out of 14.
        for (int i = 1; i <= 2; ++i)
            b.postedLine(QStringLiteral("sell"), b.bgPlain, QDate(2025, 1, i), QStringLiteral("411"),
                         QStringLiteral("703"), 100);
        // The 1st of February gets 702 and the other eleven days 704, which gives the 11 out of 12
        // in the text.
        for (int i = 1; i <= 12; ++i)
            b.postedLine(QStringLiteral("sell"), b.bgPlain, QDate(2026, 2, i), QStringLiteral("411"),
                         i == 1 ? QStringLiteral("702") : QStringLiteral("704"), 100);
        const Advice a = b.docRules().advise(QStringLiteral("sell"), b.bgPlain, QString());
        QCOMPARE(a.account, QStringLiteral("704"));
        QCOMPARE(a.text, QStringLiteral("Предложение по предишните документи с контрагента: сметка 704 е в 11 от "
                                        "последните 12."));
    }

    void ruleRefusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("withPartner");
        QTest::addColumn<QString>("basis");
        QTest::addColumn<QString>("account");
        // Rates are in millionths of a percent: 100'000'000 is 100 %. The bare -1 is taken as the
        // mark for no rate, so the negative case uses −1'000'000, which is −1 %.
        QTest::addColumn<qint64>("rate"); // -1 none
        QTest::addColumn<QString>("error");
        const QString none = QStringLiteral("Изберете контрагент или въведете текст от основанието: правило без "
                                            "условие важи за всичко.");
        // A rule cannot be saved for this kind, even though advice for it draws on the purchase
        // rules.
        QTest::newRow("vop") << "vop" << true << "" << "602" << qint64(-1)
                             << "Изберете дали правилото е за покупки или за продажби.";
        QTest::newRow("no condition") << "buy" << false << "" << "602" << qint64(-1) << none;
        // Blanks alone are no condition and are refused like an empty text, so no rule comes to
        // fit every document.
        QTest::newRow("blanks only") << "buy" << false << "   " << "602" << qint64(-1) << none;
        QTest::newRow("group account") << "buy" << true << "" << "70" << qint64(-1)
                                       << "Изберете сметката, по която да се контира.";
        QTest::newRow("switched off account") << "buy" << true << "" << "709" << qint64(-1)
                                              << "Изберете сметката, по която да се контира.";
        // The smallest step above 100 %. Together with the last row, which accepts exactly 100 %,
        // it fixes the upper bound as included.
        QTest::newRow("rate above 100") << "buy" << true << "" << "602" << qint64(100'000'001)
                                        << "Ставката на ДДС е процент от 0 до 100.";
        QTest::newRow("negative rate") << "buy" << true << "" << "602" << qint64(-1'000'000)
                                       << "Ставката на ДДС е процент от 0 до 100.";
        QTest::newRow("rate 100") << "buy" << true << "" << "602" << qint64(100'000'000) << "";
    }

    void ruleRefusals()
    {
        QFETCH(QString, kind);
        QFETCH(bool, withPartner);
        QFETCH(QString, basis);
        QFETCH(QString, account);
        QFETCH(qint64, rate);
        QFETCH(QString, error);
        Assist b;
        DocRule r;
        r.docKind = kind;
        r.partnerId = withPartner ? b.bgWithVat : 0;
        r.basisText = basis;
        r.account = account;
        // Otherwise the rate stays unset, which is a different thing from a rate of 0 %.
        if (rate != -1)
            r.vatRate = Decimal{rate};
        // Taken before the save, so that a refusal can be shown to have left the database as it
        // was.
        const QString before = snapshot(b.d());
        const OpResult saved = b.docRules().save(r);
        QCOMPARE(saved.error, error);
        if (!error.isEmpty())
            QCOMPARE(snapshot(b.d()), before);
        else
            QCOMPARE(b.docRules().rule(saved.id)->vatRate, std::optional<Decimal>(Decimal{100'000'000}));
    }

    void reminders()
    {
        Assist b;
        const auto add = [&](int days, const QString &text) {
            const OpResult r = b.notices().addReminder(Today.addDays(days), text);
            return r.id;
        };
        add(0, QStringLiteral("Днес"));
        add(-1, QStringLiteral("Вчера"));
        // The run of blanks inside is expected back as a single one. Ten days ahead is the last
        // day that the notices asked for below still include.
        add(10, QStringLiteral("След   десет"));
        add(11, QStringLiteral("След единадесет"));
        // A reminder marked done disappears from the notices, although its day has passed, and
        // stays in the full list.
        b.notices().setDone(add(-5, QStringLiteral("Готово")), true);
        QStringList seen;
        for (const Notice &n : b.notices().notices(Today, 10)) {
            if (n.kind == QLatin1String("reminder"))
                seen << QStringLiteral("%1 %2 %3").arg(n.title, n.severity, n.detail);
        }
        // Ordered by date: a passed day and today are warnings, a coming one is information. The
        // reminder eleven days ahead is outside the ten asked for.
        QCOMPARE(seen, (QStringList{"Вчера warn срокът е минал", "Днес warn напомняне", "След десет info напомняне"}));
        // The four open ones include the reminder eleven days ahead, for this list knows no
        // horizon; with the done one there are five.
        QCOMPARE(b.notices().reminders(false).size(), 4);
        QCOMPARE(b.notices().reminders(true).size(), 5);

        QCOMPARE(b.notices().addReminder(Today, QStringLiteral("   ")).error,
                 QStringLiteral("Въведете дата и за какво е напомнянето."));
        QCOMPARE(b.notices().addReminder(QDate(), QStringLiteral("x")).error,
                 QStringLiteral("Въведете дата и за какво е напомнянето."));
        // Exactly 200 characters are accepted and one more is refused.
        QVERIFY(b.notices().addReminder(Today, QString(200, QLatin1Char('a'))).ok());
        QCOMPARE(b.notices().addReminder(Today, QString(201, QLatin1Char('a'))).error,
                 QStringLiteral("Напомнянето е до 200 знака."));
    }

    // Danger first, then warnings with a date by date, then the undated; information last and never counted.
    void noticeOrderAndCount()
    {
        Assist b;
        b.notices().addReminder(Today.addDays(5), QStringLiteral("Инфо"));
        // The notice exists but is only information, so the count stays at 0.
        QCOMPARE(b.notices().count(Today), 0);
        b.notices().addReminder(Today.addDays(-2), QStringLiteral("Първо"));
        b.notices().addReminder(Today.addDays(-1), QStringLiteral("Второ"));
        // The age of a draft is taken from created_at and not from doc_date: both drafts are dated
        // 01.03 and differ only in when they were made, eight and seven days before Today.
        b.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, created_at) VALUES ('МО', "
                                  "'order', '2026-03-01', '2026-03-12T10:00:00')"));
        b.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, created_at) VALUES ('МО', "
                                  "'order', '2026-03-01', '2026-03-13T10:00:00')"));
        QStringList order;
        // Only the two kinds the test creates are compared, so a notice of another kind cannot
        // disturb the order it checks.
        for (const Notice &n : b.notices().notices(Today, 10)) {
            if (n.kind == QLatin1String("reminder") || n.kind == QLatin1String("drafts"))
                order << n.title + QLatin1Char(' ') + n.detail;
        }
        // The draft of 13.03 is exactly a week old: only the one of 12.03 waits.
        QCOMPARE(order, (QStringList{"Първо срокът е минал", "Второ срокът е минал",
                                     "Чернови от повече от седмица 1 документ чака осчетоводяване",
                                     "Инфо напомняне"}));
    }

    void periodNotice_data()
    {
        // Months before it are closed, and it and the later ones are open; 0 closes all twelve.
        QTest::addColumn<int>("openMonth"); // the first open month of 2026; 0 none
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("severity"); // empty: no notice
        // On the 14th the open previous month is mere information; the next row is one day later
        // and a warning.
        QTest::newRow("previous month to the 14th") << 2 << QDate(2026, 3, 14) << "info";
        QTest::newRow("previous month from the 15th") << 2 << QDate(2026, 3, 15) << "warn";
        // A month further back is a warning at once, although it is only the 2nd.
        QTest::newRow("two months back") << 1 << QDate(2026, 3, 2) << "warn";
        // The current month is still running, so its being open is no reason for a notice.
        QTest::newRow("this month") << 3 << QDate(2026, 3, 20) << "";
        QTest::newRow("every month closed") << 0 << QDate(2026, 3, 20) << "";
    }

    void periodNotice()
    {
        QFETCH(int, openMonth);
        QFETCH(QDate, today);
        QFETCH(QString, severity);
        Assist b;
        for (int m = 1; m <= 12; ++m)
            b.db->exec(QStringLiteral("INSERT INTO periods (year, month, status) VALUES (2026, ?, ?)"),
                       {m, openMonth > 0 && m >= openMonth ? QStringLiteral("open") : QStringLiteral("closed")});
        QStringList found;
        for (const Notice &n : b.notices().notices(today, 10)) {
            if (n.kind == QLatin1String("period"))
                found << n.severity + QLatin1Char(' ') + n.title;
        }
        // Only the first open month is named, however many follow it. The number is padded to two
        // digits, so February reads 02.2026.
        QCOMPARE(found, severity.isEmpty() ? QStringList()
                                           : QStringList{QStringLiteral("%1 Период %2.2026 не е приключен")
                                                             .arg(severity)
                                                             .arg(openMonth, 2, 10, QLatin1Char('0'))});
    }

    void taskSlots_data()
    {
        QTest::addColumn<QString>("every");
        QTest::addColumn<int>("day");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("slot");
        QTest::addColumn<QString>("when");
        // 18.03.2026 is a Wednesday and 16.03.2026 a Monday; the weekly rows rest on that.
        const QDateTime wed(QDate(2026, 3, 18), QTime(12, 0));
        const QDateTime mon(QDate(2026, 3, 16), QTime(8, 0));
        // A slot is the latest planned moment not after now. One minute before nine that is still
        // yesterday's, while at nine sharp it is today's.
        QTest::newRow("daily before the hour") << "daily" << 1 << QDateTime(wed.date(), QTime(8, 59))
                                               << QDateTime(wed.date().addDays(-1), QTime(9, 0)) << "всеки ден в 9 ч.";
        QTest::newRow("daily at the hour") << "daily" << 1 << QDateTime(wed.date(), QTime(9, 0))
                                           << QDateTime(wed.date(), QTime(9, 0)) << "всеки ден в 9 ч.";
        // It is the right weekday but an hour too early, so the slot goes back a whole week.
        QTest::newRow("Monday before the hour") << "weekly" << 1 << mon << QDateTime(QDate(2026, 3, 9), QTime(9, 0))
                                                << "всеки понеделник в 9 ч.";
        QTest::newRow("Monday seen on Wednesday") << "weekly" << 1 << wed << QDateTime(QDate(2026, 3, 16), QTime(9, 0))
                                                  << "всеки понеделник в 9 ч.";
        // A day below 1 counts as 1 and, in the next row, one above 7 counts as 7, in the moment
        // and in the wording alike.
        QTest::newRow("day 0 is Monday") << "weekly" << 0 << wed << QDateTime(QDate(2026, 3, 16), QTime(9, 0))
                                         << "всеки понеделник в 9 ч.";
        QTest::newRow("day 9 is Sunday") << "weekly" << 9 << wed << QDateTime(QDate(2026, 3, 15), QTime(9, 0))
                                         << "всеки неделя в 9 ч.";
        // Monthly days stop at 28, which every month has. On 18.03 the 28th has not come yet, so
        // the slot is that of February.
        QTest::newRow("monthly day 31") << "monthly" << 31 << wed << QDateTime(QDate(2026, 2, 28), QTime(9, 0))
                                        << "на 28-о число в 9 ч.";
        QTest::newRow("monthly passed") << "monthly" << 5 << wed << QDateTime(QDate(2026, 3, 5), QTime(9, 0))
                                        << "на 5-о число в 9 ч.";
        // The 5th of January is still ahead, so the slot goes back over the turn of the year.
        QTest::newRow("January to December") << "monthly" << 5 << QDateTime(QDate(2026, 1, 3), QTime(9, 0))
                                             << QDateTime(QDate(2025, 12, 5), QTime(9, 0)) << "на 5-о число в 9 ч.";
    }

    void taskSlots()
    {
        QFETCH(QString, every);
        QFETCH(int, day);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, slot);
        QFETCH(QString, when);
        Task t;
        t.every = every;
        t.day = day;
        t.hour = 9;
        QCOMPARE(t.slot(now), slot);
        QCOMPARE(t.when(), when);
    }

    // Due when enabled and not run since the latest moment; a run marked today waits for tomorrow's.
    void dueTasks()
    {
        Assist b;
        const QDateTime now(QDate(2026, 3, 18), QTime(10, 0));
        // Nothing is due before a task is enabled, even though none has run yet.
        QVERIFY(b.tasks().due(now).isEmpty());
        b.db->exec(QStringLiteral("UPDATE tasks SET enabled = 1 WHERE key IN ('rates', 'monthly')"));
        QList<QString> keys;
        for (const Task &t : b.tasks().due(now))
            keys << t.key;
        QCOMPARE(keys, (QList<QString>{"rates", "monthly"}));
        // A failed run counts as a run too: the task is not due again until its next moment. The
        // message is one character over the 300 that are kept.
        QVERIFY(b.tasks().markRun(QStringLiteral("rates"), now, false, QString(301, QLatin1Char('x'))).ok());
        QVERIFY(b.tasks().markRun(QStringLiteral("monthly"), now, true, QStringLiteral("започната")).ok());
        // Each run with its record.
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1 OFFSET 1")).toString(),
                 QStringLiteral("Изпълнение на задача „Курсове на ЕЦБ“ (неуспешно): ") + QString(300, QLatin1Char('x')));
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
                 QStringLiteral("Изпълнение на задача „Месечни процедури като чернови“: започната"));
        // An hour later no new moment has come for either task, so the runs just marked still
        // cover them.
        QVERIFY(b.tasks().due(now.addSecs(3600)).isEmpty());
        // Rates at 17: due again from 17:00, the monthly task on 1 April at 9.
        QCOMPARE(b.tasks().due(QDateTime(now.date(), QTime(17, 0))).size(), 1);
        // By then both have a new moment: the rates have not run since 18.03, and the monthly
        // task's own moment is exactly nine on that day.
        QCOMPARE(b.tasks().due(QDateTime(QDate(2026, 4, 1), QTime(9, 0))).size(), 2);
        const Task rates = *b.tasks().task(QStringLiteral("rates"));
        QCOMPARE(rates.lastMessage.size(), 300);
        QVERIFY(!rates.lastOk);
        QCOMPARE(rates.lastRun, now);
    }

    // Two programs on one file read a task as due at once: the one that marks it first runs it, the other leaves it.
    void dueTaskClaimedOnce()
    {
        Assist b;
        const QDateTime now(QDate(2026, 3, 18), QTime(10, 0));
        b.db->exec(QStringLiteral("UPDATE tasks SET enabled = 1 WHERE key = 'monthly'"));
        const QList<Task> first = b.tasks().due(now);
        // Read before either copy is claimed, so this one still shows the task as not run.
        const QList<Task> second = b.tasks().due(now);
        QCOMPARE(first.size(), 1);
        QVERIFY(b.tasks().claim(first.first(), now));
        // Refused although its own copy looks due: the claim has to be settled by the stored run
        // and not by the Task handed in, or both programs would run it.
        QVERIFY(!b.tasks().claim(second.first(), now));
        const Task monthly = *b.tasks().task(QStringLiteral("monthly"));
        QCOMPARE(monthly.lastRun, now);
        // The claim itself leaves the mark and the message of a started run, and a single audit
        // record; the refused claim adds none.
        QCOMPARE(monthly.lastMessage, QStringLiteral("започната"));
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'Изпълнение на задача%'"))
                     .toInt(),
                 1);
        // Not due before its next moment, even with a fresh reading.
        QVERIFY(!b.tasks().claim(*b.tasks().task(QStringLiteral("monthly")), now.addSecs(60)));
        QVERIFY(b.tasks().claim(*b.tasks().task(QStringLiteral("monthly")), QDateTime(QDate(2026, 4, 1), QTime(9, 0))));
    }

    void taskSave_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("every");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("error");
        const QString dayError =
            QStringLiteral("Денят е от 1 до 7 за седмицата (понеделник е 1) и от 1 до 28 за месеца.");
        QTest::newRow("hour 24") << "rates" << true << "daily" << 1 << 24 << "Часът е от 0 до 23.";
        QTest::newRow("hour -1") << "rates" << true << "daily" << 1 << -1 << "Часът е от 0 до 23.";
        QTest::newRow("weekly 8") << "rates" << true << "weekly" << 8 << 9 << dayError;
        QTest::newRow("monthly 29") << "monthly" << true << "monthly" << 29 << 9 << dayError;
        // A daily task does not use its day, so 40 is neither refused nor changed.
        QTest::newRow("daily keeps any day") << "rates" << true << "daily" << 40 << 9 << "";
        QTest::newRow("unknown frequency") << "rates" << true << "hourly" << 1 << 9
                                           << "Изберете колко често се изпълнява задачата.";
        QTest::newRow("unknown task") << "coffee" << true << "daily" << 1 << 9 << "Няма такава задача.";
        QTest::newRow("statements without folder") << "statements" << true << "daily" << 1 << 9
                                                   << "Първо изберете папката за банковите извлечения.";
        // A missing folder matters only when the task is switched on. The day of 0 is accepted
        // here and stored as 1.
        QTest::newRow("statements off") << "statements" << false << "daily" << 0 << 9 << "";
    }

    void taskSave()
    {
        QFETCH(QString, key);
        QFETCH(bool, enabled);
        QFETCH(QString, every);
        QFETCH(int, day);
        QFETCH(int, hour);
        QFETCH(QString, error);
        Assist b;
        Task t;
        t.key = key;
        t.enabled = enabled;
        t.every = every;
        t.day = day;
        t.hour = hour;
        const QString before = snapshot(b.d());
        QCOMPARE(b.tasks().save(t).error, error);
        if (!error.isEmpty()) {
            // A refusal leaves the database as it was, so it writes no audit record either.
            QCOMPARE(snapshot(b.d()), before);
            return;
        }
        const Task stored = *b.tasks().task(key);
        QCOMPARE(stored.enabled, enabled);
        // Only the lower end is corrected: 0 is stored as 1, while the 40 of the daily row stays
        // 40.
        QCOMPARE(stored.day, std::max(day, 1));
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'Планирана задача%'")), 1);
    }

    void monthlyWithNothingPending()
    {
        Assist b;
        QString message;
        // The procedures are those of the month before the given day, so 18.03 asks for February.
        QVERIFY(b.tasks().runMonthly(QDate(2026, 3, 18), &message).ok());
        QCOMPARE(message, QStringLiteral("няма чакащи процедури за 02.2026"));
    }

    // Every file once: imported ones to "Импортирани", refused ones to "Неразчетени" with their message, names
    // already taken numbered; a refused file changes nothing in the company file.
    void statementFolder()
    {
        Assist b;
        for (const char *code : {"503"})
            b.account(QString::fromLatin1(code), QStringLiteral("active_passive"));
        CashAccount bank;
        bank.kind = QStringLiteral("bank");
        bank.name = QStringLiteral("Основна сметка");
        bank.accountCode = QStringLiteral("503");
        bank.iban = QStringLiteral("BG80BNBG96611020345678");
        // The first file names no account of its own, so it can only be booked on the default one.
        bank.isDefault = true;
        // The second pair of parentheses is needed: the preprocessor does not treat braces as
        // grouping, and the comma in the initialiser would split the macro's argument.
        QVERIFY((CashAccountService{b.d(), User}.save(bank).ok()));

        QTemporaryDir folder;
        QCOMPARE(b.tasks().importStatements().error, QStringLiteral("Не е избрана папка за банковите извлечения."));
        QCOMPARE(b.tasks().setStatementFolder(folder.filePath(QStringLiteral("липсва"))).error,
                 QStringLiteral("Папката „%1“ не съществува.")
                     .arg(QDir::toNativeSeparators(folder.filePath(QStringLiteral("липсва")))));
        // The blanks around the path are dropped before it is stored, as the next check shows.
        QVERIFY(b.tasks().setStatementFolder(QStringLiteral("  ") + folder.path() + QStringLiteral(" ")).ok());
        QCOMPARE(b.tasks().statementFolder(), folder.path());

        // The file closes when the lambda ends, so its bytes are on disk before the import looks
        // at the folder. A failed open returns from the lambda only and marks the test as failed.
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile f(folder.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        const QByteArray good = QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n20.03.2026;-12.50;Гама;;наем\n")
                                    .toUtf8();
        write(QStringLiteral("a.csv"), good);
        // The capital extension is recognised like a small one, so the file is tried and refused
        // for its content. The one ending in .doc is not tried and stays where it is.
        write(QStringLiteral("b.XML"), QByteArrayLiteral("<not a statement"));
        write(QStringLiteral("notes.doc"), QByteArrayLiteral("left alone"));
        QDir(folder.path()).mkdir(QStringLiteral("Неразчетени"));
        // Both b.XML and b (2).XML are taken, so the refused file has to be set aside as b (3).XML
        // and the earlier ones are not overwritten.
        write(QStringLiteral("Неразчетени/b.XML"), QByteArrayLiteral("earlier"));
        write(QStringLiteral("Неразчетени/b (2).XML"), QByteArrayLiteral("earlier"));

        QStringList messages;
        const OpResult r = b.tasks().importStatements(&messages);
        // A refused file is no error of the import itself: the error stays empty, the id holds the
        // number of files imported, and the refusal appears only in the messages.
        QCOMPARE(r.error, QString());
        QCOMPARE(r.id, 1);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith(QStringLiteral("b.XML: ")), qPrintable(messages.first()));
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("Импортирани/a.csv"))));
        QCOMPARE(bytesOf(folder.filePath(QStringLiteral("Неразчетени/b (3).XML"))), QByteArrayLiteral("<not a statement"));
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("notes.doc"))));
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE kind = 'bank'")), 1);

        // Nothing is left to import; a refused file alone leaves the company file as it was.
        QCOMPARE(b.tasks().importStatements(&messages).id, 0);
        write(QStringLiteral("c.sta"), QByteArrayLiteral(":20:broken"));
        // A name with a "%1" in it is numbered as any other.
        write(QStringLiteral("d%1.sta"), QByteArrayLiteral(":20:broken"));
        write(QStringLiteral("Неразчетени/d%1.sta"), QByteArrayLiteral("earlier"));
        // The raw bytes are kept as well as the snapshot, since a write that leaves the contents
        // equal could still change the file.
        const QByteArray file = bytesOf(b.path());
        const QString before = snapshot(b.d());
        QCOMPARE(b.tasks().importStatements(&messages).id, 0);
        QCOMPARE(snapshot(b.d()), before);
        QCOMPARE(bytesOf(b.path()), file);
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("Неразчетени/c.sta"))));
        QCOMPARE(bytesOf(folder.filePath(QStringLiteral("Неразчетени/d%1 (2).sta"))), QByteArrayLiteral(":20:broken"));

        // A file past the dialog's bound is refused by its size before it is read, the bound named (a sparse file:
        // its blocks are never written).
        {
            QFile large(folder.filePath(QStringLiteral("голям.xml")));
            QVERIFY(large.open(QIODevice::WriteOnly));
            // One byte past the bound, so the refusal is tested at its edge. The enclosing block
            // closes the file before the import runs.
            QVERIFY(large.resize(BankService::MaxStatementBytes + 1));
        }
        messages.clear();
        QCOMPARE(b.tasks().importStatements(&messages).id, 0);
        QCOMPARE(messages, QStringList{QStringLiteral("голям.xml: Файлът е по-голям от 64 MB: банково извлечение е най-много 64 MB.")});
        QCOMPARE(snapshot(b.d()), before);
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("Неразчетени/голям.xml"))));

        // With a second euro account the folder cannot tell which account a file of no IBAN is of: it is not booked
        // on the default one but set aside with the refusal.
        b.account(QStringLiteral("5031"), QStringLiteral("active_passive"));
        // Copied from the first account so that it is of the same kind; the name, ledger account,
        // IBAN and default mark are then set apart. The first account remains the default.
        CashAccount second = bank;
        second.name = QStringLiteral("Сметка в друга банка");
        second.accountCode = QStringLiteral("5031");
        second.iban = QStringLiteral("BG13UNCR70001599887766");
        second.isDefault = false;
        QVERIFY((CashAccountService{b.d(), User}.save(second).ok()));
        write(QStringLiteral("e.csv"),
              QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n21.03.2026;-40.00;Делта;;ток\n").toUtf8());
        // Taken after the second account is saved, so that the only change it could reveal is one
        // made by the import.
        const QString withSecond = snapshot(b.d());
        messages.clear();
        QCOMPARE(b.tasks().importStatements(&messages).id, 0);
        QCOMPARE(messages, QStringList{QStringLiteral("e.csv: ") + BankService::accountNotNamed()});
        QCOMPARE(snapshot(b.d()), withSecond);
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("Неразчетени/e.csv"))));

        // Clearing the folder switches the task off.
        b.db->exec(QStringLiteral("UPDATE tasks SET enabled = 1 WHERE key = 'statements'"));
        // An empty folder is accepted, unlike one that does not exist, and takes back the choice.
        QVERIFY(b.tasks().setStatementFolder(QString()).ok());
        QVERIFY(!b.tasks().task(QStringLiteral("statements"))->enabled);
    }
};

// Runs without a graphical session. The moc output is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAssistant)
#include "tst_assistant.moc"
