// A revaluation as of a day takes the items as they stood on it: one stornoed or credited whole after the day is
// revalued and its difference taken back on that later day, also where who enters a document does not post it, and
// the take-back goes only with the revaluation; every change after the day is looked at, not the latest alone; and a
// payment or a credit note, issued or posted from its draft, dated by the day of a posted revaluation of its item
// waits until the revaluation is reversed; an invoice dated by the day, keyed after, is taken by a revaluation of the
// day made again, and keeps a draft made before it from being posted without it.

#include "openfixture.h"

#include "services/settingvalues.h"

using namespace tuvel;
using namespace tuvel::test;

class TestFxRevaluationAsOf : public QObject {
    Q_OBJECT

private slots:
    void stornoAfterTheDay_data();
    void stornoAfterTheDay();
    void closingNoteAfterAPayment();
    void paidByTheRevaluationsDay_data();
    void paidByTheRevaluationsDay();
    void notedByTheRevaluationsDay_data();
    void notedByTheRevaluationsDay();
    void wholeNoteKeepsThePayment();
    void wholeNoteStornoUnderTakeBack();
    void invoicedByTheDayRevaluedAgain();
    void invoicedAfterTheDraft_data();
    void invoicedAfterTheDraft();
};

namespace {

const QDate Invoiced(2026, 11, 10);
const QDate MonthEnd(2026, 11, 30);

OpResult ok(const OpResult &r)
{
    if (!r.ok())
        qFatal("setup: %s", qPrintable(r.error));
    return r;
}

// ФА 1 to Бета, an export at 0 %: USD 1 000,00 on 10.11.2026 at 1,10, booked at 909,09 EUR.
qint64 exportInvoice(OpenBooks &b)
{
    DocumentInput sale = PostBooks::single(QStringLiteral("ФА"), b.bgPlain, QStringLiteral("702"), 100000);
    sale.date = Invoiced;
    sale.posting.vatRate = Decimal{0};
    sale.extras.currency = QStringLiteral("USD");
    sale.extras.fxRate = Decimal{1'100'000};
    return ok(b.service().save(sale, true)).id;
}

// "date debit/credit cents" of each line of the document.
QStringList linesOf(const OpenBooks &b, qint64 doc)
{
    QStringList out;
    QSqlQuery q = b.db->exec(QStringLiteral("SELECT d.doc_date, e.debit_code, e.credit_code, e.amount_cents FROM "
                                            "entries e JOIN documents d ON d.id = e.document_id WHERE d.id = ? "
                                            "ORDER BY e.line_no"),
                             {doc});
    while (q.next())
        out << QStringLiteral("%1 %2/%3 %4")
                   .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString());
    return out;
}

} // namespace

void TestFxRevaluationAsOf::stornoAfterTheDay_data()
{
    QTest::addColumn<bool>("whole"); // a credit note of the whole invoice in place of the storno
    QTest::addColumn<bool>("draft");
    QTest::addColumn<bool>("fourEyes");   // the draft posted by another user, as it then must be
    QTest::addColumn<bool>("afterDraft"); // reversed once the revaluation's draft is made
    QTest::newRow("storno, posted at once") << false << false << false << false;
    QTest::newRow("storno, drafted, then posted") << false << true << false << false;
    QTest::newRow("storno, drafted, then posted by another, four eyes") << false << true << true << false;
    QTest::newRow("storno after the draft") << false << true << false << true;
    QTest::newRow("whole credit note, posted at once") << true << false << false << false;
    QTest::newRow("whole credit note, drafted, then posted") << true << true << false << false;
    QTest::newRow("whole credit note after the draft") << true << true << false << true;
}

// On 30.11 ФА 1 (909,09 EUR) stood open although it is stornoed, or credited whole, on 05.12: at 1,05 its USD
// 1 000,00 are 952,38, 43,29 on 724 in November, taken back on 05.12, when the reversal takes the 909,09 off 411.
// The revaluation is numbered first, the take-back after it.
void TestFxRevaluationAsOf::stornoAfterTheDay()
{
    QFETCH(bool, whole);
    QFETCH(bool, draft);
    QFETCH(bool, fourEyes);
    QFETCH(bool, afterDraft);
    OpenBooks b;
    DocumentService s = b.service();
    const QDate stornoDay(2026, 12, 5);
    const qint64 invoice = exportInvoice(b);
    const auto reverse = [&] {
        ok(whole ? s.creditNote(invoice, stornoDay, QStringLiteral("Развален договор")) : s.storno(invoice, stornoDay));
    };
    if (!afterDraft)
        reverse();
    if (fourEyes)
        setSetting(b.d(), QStringLiteral("four_eyes"), QStringLiteral("1"));

    const qint64 revaluation = ok(b.revalue(MonthEnd, 1'050'000, !draft)).id;
    if (afterDraft)
        reverse();
    if (draft)
        ok(fourEyes ? b.service(QStringLiteral("Мария")).post(revaluation) : s.post(revaluation));
    QCOMPARE(linesOf(b, revaluation), QStringList{"2026-11-30 411/724 4329"});
    const qint64 takeBack =
        b.count(QStringLiteral("SELECT id FROM documents WHERE basis = 'Връщане на преоценката към 30.11.2026 на "
                               "сторнираните позиции' AND status = 'posted'"));
    QCOMPARE(linesOf(b, takeBack), QStringList{"2026-12-05 724/411 4329"});
    QCOMPARE(b.field(QStringLiteral("number"), revaluation).toInt(), 1);
    QCOMPARE(b.field(QStringLiteral("number"), takeBack).toInt(), 2);
    QCOMPARE(ledgerOn(b, QStringLiteral("411"), MonthEnd), 95238);
    QCOMPARE(ledgerOn(b, QStringLiteral("724"), MonthEnd), -4329);
    QCOMPARE(b.ledger(QStringLiteral("411")), 0);
    QCOMPARE(b.ledger(QStringLiteral("724")), 0);
    QCOMPARE(b.broken(), QString());

    // The take-back goes only with the revaluation, whose storno reverses it, red, on its own day: 411 holds 909,09
    // on 30.11 and nothing once the invoice is stornoed.
    const QString before = b.content();
    const QString named = QStringLiteral("МО ") + b.field(QStringLiteral("number"), takeBack);
    QCOMPARE(s.storno(takeBack, stornoDay).error,
             QStringLiteral("%1 връща разликите на преоценката към 30.11.2026 по сторнираните след нея позиции и не се "
                            "сторнира отделно. Сторнирайте преоценката: връщането се сторнира с нея.")
                 .arg(named));
    QCOMPARE(b.content(), before);
    ok(s.storno(revaluation, MonthEnd));
    const auto stornoOf = [&](qint64 doc) {
        return b.count(QStringLiteral("SELECT id FROM documents WHERE storno_of = ? AND status = 'posted'"), {doc});
    };
    QCOMPARE(linesOf(b, stornoOf(takeBack)), QStringList{"2026-12-05 724/411 -4329"});
    QCOMPARE(linesOf(b, stornoOf(revaluation)), QStringList{"2026-11-30 411/724 -4329"});
    QCOMPARE(ledgerOn(b, QStringLiteral("411"), MonthEnd), 90909);
    QCOMPARE(ledgerOn(b, QStringLiteral("724"), MonthEnd), 0);
    QCOMPARE(b.ledger(QStringLiteral("411")), 0);
    QCOMPARE(b.ledger(QStringLiteral("724")), 0);
    QCOMPARE(b.broken(), QString());
}

// ФА 1 to Бета of USD 1 200,00 (1 000,00 + 20 %) at 1,10 (1 090,91) is half paid on 03.12 and its other half credited
// on 10.12, which closes it. The note lets a revaluation as of 30.11 through; the payment before it does not.
void TestFxRevaluationAsOf::closingNoteAfterAPayment()
{
    OpenBooks b;
    DocumentService s = b.service();
    const qint64 invoice = ok(b.fxSale(100000, 1'100'000, Invoiced)).id;
    ok(b.currencies().setRate(QStringLiteral("USD"), MonthEnd, Decimal{1'050'000}));
    const qint64 usd = b.count(QStringLiteral("SELECT id FROM cash_accounts WHERE currency = 'USD'"));
    ok(b.currencies().pay(QStringLiteral("doc:%1").arg(invoice), QDate(2026, 12, 3), usd, Money{60000},
                          Decimal{1'080'000}, true, std::nullopt));
    DocLine line = goodsLine(QStringLiteral("Машина"), 1'000'000, 500'000'000);
    line.account = QStringLiteral("702");
    ok(s.creditNoteLines(invoice, QDate(2026, 12, 10), {line}, QStringLiteral("Върната стока")));

    const QString paidAfter = QStringLiteral("ФА 1 се промени с БИ 1 от 03.12.2026, след датата на преоценката. "
                                             "Сторнирайте първо БИ 1, осчетоводете преоценката и въведете БИ 1 "
                                             "отново.");
    QCOMPARE(b.currencies().changedAfter(MonthEnd), paidAfter);
    const QString before = b.content();
    QCOMPARE(b.currencies().revalue(MonthEnd, true).error, paidAfter);
    QCOMPARE(b.content(), before);
}

void TestFxRevaluationAsOf::paidByTheRevaluationsDay_data()
{
    QTest::addColumn<QDate>("paidOn");
    QTest::addColumn<QString>("error");
    QTest::addColumn<qint64>("gain"); // 724, debit-positive, after the payment
    QTest::addColumn<qint64>("loss"); // 624

    const QString refusal = QStringLiteral("ФА 1 е преоценена към 30.11.2026 с МО 1, която не отчита плащането от %1. "
                                           "Сторнирайте първо преоценката, осчетоводете плащането и преоценете "
                                           "отново.");
    // USD 1 000,00 at 1,08 are 925,93 EUR against 952,38 revalued: 26,45 on 624, and the 43,29 of November stay.
    QTest::newRow("paid after the day") << QDate(2026, 12, 1) << QString() << qint64(-4329) << qint64(2645);
    QTest::newRow("paid on the day") << MonthEnd << refusal.arg(QStringLiteral("30.11.2026")) << qint64(-4329)
                                     << qint64(0);
    QTest::newRow("paid before the day") << QDate(2026, 11, 25) << refusal.arg(QStringLiteral("25.11.2026"))
                                         << qint64(-4329) << qint64(0);
}

// ФА 1 (909,09 EUR) revalued on 30.11 at 1,05 (952,38: 43,29 on 724), then paid in full at 1,08 (925,93). Paid by the
// day, it was never open at 952,38: with the revaluation reversed the payment closes 909,09 and 16,84 goes on 724;
// revalued again, only the bank's USD 1 000,00 change, 925,93 → 952,38: 26,45 more on 724, 43,29 in all.
void TestFxRevaluationAsOf::paidByTheRevaluationsDay()
{
    QFETCH(QDate, paidOn);
    QFETCH(QString, error);
    QFETCH(qint64, gain);
    QFETCH(qint64, loss);
    OpenBooks b;
    DocumentService s = b.service();
    const QString key = QStringLiteral("doc:%1").arg(exportInvoice(b));
    const qint64 revaluation = ok(b.revalue(MonthEnd, 1'050'000)).id;
    const qint64 usd = b.count(QStringLiteral("SELECT id FROM cash_accounts WHERE currency = 'USD'"));
    const auto pay = [&] {
        return b.currencies().pay(key, paidOn, usd, Money{100000}, Decimal{1'080'000}, true, std::nullopt);
    };

    const QString before = b.content();
    const OpResult paid = pay();
    QCOMPARE(paid.error, error);
    if (!error.isEmpty())
        QCOMPARE(b.content(), before);
    QCOMPARE(b.ledger(QStringLiteral("724")), gain);
    QCOMPARE(b.ledger(QStringLiteral("624")), loss);
    QCOMPARE(b.broken(), QString());
    if (error.isEmpty())
        return;

    ok(s.storno(revaluation, MonthEnd));
    const qint64 payment = ok(pay()).id;
    QCOMPARE(linesOf(b, payment),
             (QStringList{isoDate(paidOn) + QStringLiteral(" 504/411 92593"),
                          isoDate(paidOn) + QStringLiteral(" 411/724 1684")}));
    QCOMPARE(b.ledger(QStringLiteral("724")), -1684);
    ok(b.currencies().revalue(MonthEnd, true));
    QCOMPARE(b.ledger(QStringLiteral("411")), 0);
    QCOMPARE(b.ledger(QStringLiteral("504")), 95238);
    QCOMPARE(b.ledger(QStringLiteral("724")), -4329);
    QCOMPARE(b.ledger(QStringLiteral("624")), 0);
    QCOMPARE(b.broken(), QString());
}

void TestFxRevaluationAsOf::notedByTheRevaluationsDay_data()
{
    QTest::addColumn<bool>("purchase");
    QTest::addColumn<bool>("drafted"); // the note's draft saved before the revaluation, posted after it
    QTest::addColumn<QDate>("notedOn");
    QTest::addColumn<QString>("error");

    const QString refusal = QStringLiteral("%1 е преоценена към 30.11.2026 с МО 1, която не отчита известието от %2. "
                                           "Сторнирайте първо преоценката, %3 и преоценете отново.");
    const QString sale = QStringLiteral("ФА 1");
    const QString issue = QStringLiteral("издайте известието");
    QTest::newRow("issued note before the day")
        << false << false << QDate(2026, 11, 25) << refusal.arg(sale, QStringLiteral("25.11.2026"), issue);
    QTest::newRow("issued note on the day")
        << false << false << MonthEnd << refusal.arg(sale, QStringLiteral("30.11.2026"), issue);
    QTest::newRow("issued note after the day") << false << false << QDate(2026, 12, 1) << QString();
    QTest::newRow("note's draft on the day posted after the revaluation")
        << false << true << MonthEnd << refusal.arg(sale, QStringLiteral("30.11.2026"), issue);
    QTest::newRow("note's draft after the day") << false << true << QDate(2026, 12, 1) << QString();
    QTest::newRow("received note before the day")
        << true << false << QDate(2026, 11, 25)
        << refusal.arg(QStringLiteral("ФП F-1"), QStringLiteral("25.11.2026"), QStringLiteral("въведете известието"));
}

// ФА 1 (USD 1 000,00 at 1,10: 909,09) revalued on 30.11 at 1,05 (952,38), then credited USD 400,00. Dated by the
// day, the note lowered what the revaluation took as open: it waits for the revaluation's storno, also as a draft
// saved before the revaluation and posted after it. Then it takes 400,00 / 1,10 = 363,64 off at the invoice's rate,
// and the revaluation made again finds USD 600,00 at 1,05 = 571,43 against 909,09 − 363,64 = 545,45 carried: 25,98
// on 724. A supplier's note to ФП F-1 waits the same way.
void TestFxRevaluationAsOf::notedByTheRevaluationsDay()
{
    QFETCH(bool, purchase);
    QFETCH(bool, drafted);
    QFETCH(QDate, notedOn);
    QFETCH(QString, error);
    OpenBooks b;
    DocumentService s = b.service();
    const qint64 invoice = purchase ? ok(b.fxPurchase(100000, 1'100'000, Invoiced)).id : exportInvoice(b);
    const auto returned = [] {
        DocLine line = goodsLine(QStringLiteral("Машина"), 1'000'000, 400'000'000, 0);
        line.account = QStringLiteral("702");
        return line;
    };
    qint64 draft = 0;
    if (drafted) {
        DocumentInput in = tuvel::test::invoice(b.bgPlain, {returned()}, notedOn);
        in.typeCode = QStringLiteral("ДИ");
        in.extras.currency = QStringLiteral("USD");
        in.extras.fxRate = Decimal{1'100'000};
        in.extras.relatedDocId = invoice;
        in.extras.noteReason = QStringLiteral("Върната стока");
        draft = ok(s.save(in, false)).id;
        b.asOlderCreditNoteDraft(draft);
    }
    const qint64 revaluation = ok(b.revalue(MonthEnd, 1'050'000)).id;
    const auto note = [&]() -> OpResult {
        if (drafted)
            return s.post(draft);
        if (purchase) {
            ReceivedNote n;
            n.number = QStringLiteral("К-1");
            n.issued = n.received = notedOn;
            n.base = Money{40000};
            n.reason = QStringLiteral("Върната стока");
            return s.receivedNote(invoice, n);
        }
        return s.creditNoteLines(invoice, notedOn, {returned()}, QStringLiteral("Върната стока"));
    };

    const QString before = b.content();
    QCOMPARE(note().error, error);
    if (error.isEmpty()) {
        QCOMPARE(b.ledger(QStringLiteral("702")), -54545);
        QCOMPARE(b.broken(), QString());
        return;
    }
    QCOMPARE(b.content(), before);
    if (purchase)
        return;
    ok(s.storno(revaluation, MonthEnd));
    ok(note());
    ok(b.currencies().revalue(MonthEnd, true));
    QCOMPARE(ledgerOn(b, QStringLiteral("411"), MonthEnd), 57143);
    QCOMPARE(ledgerOn(b, QStringLiteral("702"), MonthEnd), -54545);
    QCOMPARE(ledgerOn(b, QStringLiteral("724"), MonthEnd), -2598);
    QCOMPARE(b.broken(), QString());
}

// ФА 1 (USD 1 000,00 at 1,10: 909,09) is paid USD 400,00 on 20.11 at 1,08: 370,37 against the 363,64 carried, 6,73
// on 724. On 30.11 the USD 600,00 left are 571,43 at 1,05 against 545,45 carried, 25,98 more, and the bank's USD
// 400,00 are 380,95 against 370,37, 10,58 more. Credited whole on 05.12, the invoice leaves the payment as Бета's
// credit: the 25,98 are taken back that day, and 411 holds −363,64, what the payment closed; 724 keeps 6,73 + 10,58.
void TestFxRevaluationAsOf::wholeNoteKeepsThePayment()
{
    OpenBooks b;
    DocumentService s = b.service();
    const qint64 invoice = exportInvoice(b);
    const qint64 usd = b.count(QStringLiteral("SELECT id FROM cash_accounts WHERE currency = 'USD'"));
    ok(b.currencies().pay(QStringLiteral("doc:%1").arg(invoice), QDate(2026, 11, 20), usd, Money{40000},
                          Decimal{1'080'000}, true, std::nullopt));
    ok(s.creditNote(invoice, QDate(2026, 12, 5), QStringLiteral("Развален договор")));

    const qint64 revaluation = ok(b.revalue(MonthEnd, 1'050'000)).id;
    QCOMPARE(linesOf(b, revaluation), (QStringList{"2026-11-30 411/724 2598", "2026-11-30 504/724 1058"}));
    const qint64 takeBack = b.count(QStringLiteral("SELECT id FROM documents WHERE basis LIKE 'Връщане на преоценката%' "
                                                   "AND status = 'posted'"));
    QCOMPARE(linesOf(b, takeBack), QStringList{"2026-12-05 724/411 2598"});
    QCOMPARE(ledgerOn(b, QStringLiteral("411"), MonthEnd), 57143);
    QCOMPARE(b.ledger(QStringLiteral("411")), -36364);
    QCOMPARE(b.ledger(QStringLiteral("724")), -(673 + 1058));
    QCOMPARE(b.broken(), QString());
}

// ФА 1 (909,09 EUR) credited whole on 05.12; revalued as of 30.11 at 1,05, МО 1 puts 43,29 on it and МО 2 takes
// them back on 05.12. The note's storno on 10.12 would bring ФА 1 back while МО 2 still takes its difference back:
// refused until the revaluation, with its take-back, is reversed. Then the note is reversed, and revalued again ФА 1
// stands at 952,38 = USD 1 000,00 / 1,05, 43,29 on 724, with no take-back.
void TestFxRevaluationAsOf::wholeNoteStornoUnderTakeBack()
{
    OpenBooks b;
    DocumentService s = b.service();
    const qint64 invoice = exportInvoice(b);
    const qint64 note = ok(s.creditNote(invoice, QDate(2026, 12, 5), QStringLiteral("Развален договор"))).id;
    const qint64 revaluation = ok(b.revalue(MonthEnd, 1'050'000)).id;
    QCOMPARE(b.ledger(QStringLiteral("411")), 0);

    const QString before = b.content();
    QCOMPARE(s.storno(note, QDate(2026, 12, 10)).error,
             QStringLiteral("ФА 1 е преоценена с МО 1 от 30.11.2026, а МО 2 връща разликата ѝ с кредитното известие. "
                            "Сторнирайте първо преоценката, после известието, и преоценете отново."));
    QCOMPARE(b.content(), before);

    ok(s.storno(revaluation, MonthEnd));
    ok(s.storno(note, QDate(2026, 12, 10)));
    QCOMPARE(b.ledger(QStringLiteral("411")), 90909);
    const qint64 again = ok(b.currencies().revalue(MonthEnd, true)).id;
    QCOMPARE(linesOf(b, again), QStringList{"2026-11-30 411/724 4329"});
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM fx_revaluation_documents f JOIN documents d ON d.id = "
                                    "f.document_id WHERE f.take_back = 1 AND d.status = 'posted' AND NOT EXISTS "
                                    "(SELECT 1 FROM documents s WHERE s.storno_of = d.id)")),
             0);
    QCOMPARE(b.ledger(QStringLiteral("411")), 95238);
    QCOMPARE(b.ledger(QStringLiteral("724")), -4329);
    QCOMPARE(b.broken(), QString());
}

// ФА 1, revalued on 30.11 at 1,05 to 952,38. ФА 2 to Бета, USD 100,00 of 25.11 at 1,10 (90,91), keyed after the
// revaluation, posts: 411 holds 1 043,29 on 30.11 until the day is revalued again, which adds 95,24 − 90,91 = 4,33 and
// leaves 1 047,62 = USD 1 100,00 at 1,05, ФА 1 not revalued twice.
void TestFxRevaluationAsOf::invoicedByTheDayRevaluedAgain()
{
    OpenBooks b;
    exportInvoice(b);
    ok(b.revalue(MonthEnd, 1'050'000));
    QCOMPARE(ledgerOn(b, QStringLiteral("411"), MonthEnd), 95238);
    DocumentInput late = PostBooks::single(QStringLiteral("ФА"), b.bgPlain, QStringLiteral("702"), 10000);
    late.date = QDate(2026, 11, 25);
    late.posting.vatRate = Decimal{0};
    late.extras.currency = QStringLiteral("USD");
    late.extras.fxRate = Decimal{1'100'000};
    ok(b.service().save(late, true));
    QCOMPARE(ledgerOn(b, QStringLiteral("411"), MonthEnd), 104329);
    ok(b.currencies().revalue(MonthEnd, true));
    QCOMPARE(ledgerOn(b, QStringLiteral("411"), MonthEnd), 104762);
    QCOMPARE(ledgerOn(b, QStringLiteral("724"), MonthEnd), -4762);
    QCOMPARE(b.broken(), QString());
}

void TestFxRevaluationAsOf::invoicedAfterTheDraft_data()
{
    QTest::addColumn<QDate>("date"); // of ФА 2, USD 500,00
    QTest::addColumn<qint64>("rate");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<qint64>("receivable"); // 411 on 30.11 in the end
    QTest::addColumn<qint64>("gain");       // 724 on 30.11, debit-positive
    // At 1,12 ФА 2 is 446,43; at 1,05 476,19, 29,76 more: 952,38 + 476,19 = 1 428,57 = USD 1 500,00 at 1,05, and
    // 43,29 + 29,76 = 73,05 on 724.
    QTest::newRow("invoice by the day") << QDate(2026, 11, 20) << qint64(1'120'000) << true << qint64(142857)
                                        << qint64(-7305);
    // At the day's rate ФА 2 wants no difference: the draft holds.
    QTest::newRow("invoice by the day at its rate")
        << QDate(2026, 11, 20) << qint64(1'050'000) << false << qint64(142857) << qint64(-4329);
    // Dated after the day it is December's.
    QTest::newRow("invoice after the day") << QDate(2026, 12, 1) << qint64(1'120'000) << false << qint64(95238)
                                           << qint64(-4329);
}

// The draft of the 30.11 revaluation at 1,05 holds ФА 1's 43,29. ФА 2 to Бета dated by the day and posted after the
// draft was made would stand unrevalued on a day that reads as revalued: the draft is made again instead.
void TestFxRevaluationAsOf::invoicedAfterTheDraft()
{
    QFETCH(QDate, date);
    QFETCH(qint64, rate);
    QFETCH(bool, refused);
    QFETCH(qint64, receivable);
    QFETCH(qint64, gain);
    OpenBooks b;
    DocumentService s = b.service();
    exportInvoice(b);
    const qint64 draft = ok(b.revalue(MonthEnd, 1'050'000, false)).id;
    DocumentInput late = PostBooks::single(QStringLiteral("ФА"), b.bgPlain, QStringLiteral("702"), 50000);
    late.date = date;
    late.posting.vatRate = Decimal{0};
    late.extras.currency = QStringLiteral("USD");
    late.extras.fxRate = Decimal{rate};
    ok(s.save(late, true));

    const QString before = b.content();
    const OpResult posted = s.post(draft);
    if (refused) {
        QCOMPARE(posted.error,
                 QStringLiteral("След като преоценката е направена, е въведен или променен документ: черновата няма "
                                "ред за Бета · ФА 2 (500,00 USD) към 30.11.2026. Изтрийте черновата от „Операции“ и "
                                "направете преоценката отново."));
        QCOMPARE(b.content(), before);
        ok(s.deleteDraft(draft));
        ok(b.currencies().revalue(MonthEnd, true));
    } else {
        QCOMPARE(posted.error, QString());
    }
    QCOMPARE(ledgerOn(b, QStringLiteral("411"), MonthEnd), receivable);
    QCOMPARE(ledgerOn(b, QStringLiteral("724"), MonthEnd), gain);
    QCOMPARE(b.broken(), QString());
}

QTEST_GUILESS_MAIN(TestFxRevaluationAsOf)
#include "tst_fxrevaluationasof.moc"
