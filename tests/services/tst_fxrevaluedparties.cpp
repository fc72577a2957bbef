// A partner account whose items in a currency were revalued as of a day: an invoice or note in that currency on it,
// dated by that day and posted after the revaluation, waits until the revaluation is reversed, unless it stands at
// the day's rate. And a credit note lowers what it is to: one whose total is above nought is refused.

#include "openfixture.h"

using namespace tuvel;
using namespace tuvel::test;

class TestFxRevaluedParties : public QObject {
    Q_OBJECT

private slots:
    void invoicedByTheRevaluationsDay_data();
    void invoicedByTheRevaluationsDay();
    void creditNoteAboveNought_data();
    void creditNoteAboveNought();
};

namespace {

const QDate Invoiced(2026, 11, 10);
const QDate Before(2026, 11, 25);
const QDate MonthEnd(2026, 11, 30);

OpResult ok(const OpResult &r)
{
    if (!r.ok())
        qFatal("setup: %s", qPrintable(r.error));
    return r;
}

// A single-amount invoice in the currency (none: in euro) of a base in its cents at the rate: a sale to Бета at 0 %,
// a purchase from Алфа at 20 %.
DocumentInput fxInvoice(const OpenBooks &b, bool sale, const QDate &date, qint64 base, const QString &currency,
                        qint64 rate, const QString &number = {})
{
    DocumentInput in = PostBooks::single(sale ? QStringLiteral("ФА") : QStringLiteral("ФП"), sale ? b.bgPlain : b.bgWithVat,
                                         sale ? QStringLiteral("702") : QStringLiteral("602"), base, number);
    in.date = date;
    if (sale)
        in.posting.vatRate = Decimal{0};
    if (!currency.isEmpty()) {
        in.extras.currency = currency;
        in.extras.fxRate = Decimal{rate};
    }
    return in;
}

QString refusal(const QString &account, const QString &what)
{
    return QStringLiteral("Сметка %1 „Сметка %1“ е преоценена към 30.11.2026 с МО 1, която не отчита %2 в USD от "
                          "25.11.2026. Сторнирайте първо преоценката, осчетоводете %2 и преоценете отново.")
        .arg(account, what);
}

} // namespace

void TestFxRevaluedParties::invoicedByTheRevaluationsDay_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("bought"); // ФП F-1 from Алфа revalued beside the sale
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<qint64>("rate");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("account");
    QTest::addColumn<qint64>("balance"); // the account on 30.11 in the end, debit-positive

    const QString sale = refusal(QStringLiteral("411"), QStringLiteral("фактурата"));
    // USD 100,00 at 1,10 is 90,91: with it USD 1 100,00 at 1,05 are 1 047,62 on 411 once revalued again.
    QTest::newRow("sale before the day") << "sale" << false << Before << "USD" << qint64(1'100'000) << sale << "411"
                                         << qint64(104762);
    QTest::newRow("sale's draft before the day")
        << "draft" << false << Before << "USD" << qint64(1'100'000) << sale << "411" << qint64(104762);
    QTest::newRow("debit note before the day")
        << "debit" << false << Before << "USD" << qint64(1'100'000)
        << refusal(QStringLiteral("411"), QStringLiteral("известието")) << "411" << qint64(104762);
    // At the day's rate USD 100,00 are 95,24: 952,38 + 95,24 = 1 047,62, where a revaluation puts them.
    QTest::newRow("sale on the day at its rate")
        << "sale" << false << MonthEnd << "USD" << qint64(1'050'000) << QString() << "411" << qint64(104762);
    QTest::newRow("sale after the day") << "sale" << false << QDate(2026, 12, 1) << "USD" << qint64(1'100'000)
                                        << QString() << "411" << qint64(95238);
    // 100,00 EUR, or GBP 100,00 at 0,85 (117,65), which the revaluation found on no account.
    QTest::newRow("sale in euro") << "sale" << false << Before << "" << qint64(0) << QString() << "411"
                                  << qint64(105238);
    QTest::newRow("sale in pounds") << "sale" << false << Before << "GBP" << qint64(850'000) << QString() << "411"
                                    << qint64(107003);
    // Dollars found on 411 alone: USD 120,00 with VAT at 1,10, 90,91 + 18,18 = 109,09, stand on 401 as entered.
    QTest::newRow("purchase, 401 not revalued")
        << "purchase" << false << Before << "USD" << qint64(1'100'000) << QString() << "401" << qint64(-10909);
    // ФП F-1: USD 600,00 with VAT at 1,10, 545,46, revalued to 571,43. The USD 120,00 more (109,09) are an item of
    // their own, revalued to 114,29: 685,72 on 401.
    const QString bought = refusal(QStringLiteral("401"), QStringLiteral("фактурата"));
    QTest::newRow("purchase before the day")
        << "purchase" << true << Before << "USD" << qint64(1'100'000) << bought << "401" << qint64(-68572);
    QTest::newRow("supplier's debit note before the day")
        << "received" << true << Before << "USD" << qint64(1'100'000)
        << refusal(QStringLiteral("401"), QStringLiteral("известието")) << "401" << qint64(-68572);
}

// ФА 1 to Бета: USD 1 000,00 on 10.11 at 1,10, 909,09 on 411, revalued on 30.11 at 1,05 to 952,38 (43,29 on 724).
// A document in dollars on a revalued partner account dated by the day, keyed after, would stand at its own rate on
// a day the books call revalued: it waits for the revaluation's storno, then the revaluation made again finds it.
void TestFxRevaluedParties::invoicedByTheRevaluationsDay()
{
    QFETCH(QString, what);
    QFETCH(bool, bought);
    QFETCH(QDate, date);
    QFETCH(QString, currency);
    QFETCH(qint64, rate);
    QFETCH(QString, error);
    QFETCH(QString, account);
    QFETCH(qint64, balance);
    OpenBooks b;
    DocumentService s = b.service();
    const qint64 sold = ok(s.save(fxInvoice(b, true, Invoiced, 100000, QStringLiteral("USD"), 1'100'000), true)).id;
    const qint64 purchase =
        bought ? ok(s.save(fxInvoice(b, false, Invoiced, 50000, QStringLiteral("USD"), 1'100'000, QStringLiteral("F-1")),
                           true))
                     .id
               : 0;
    const DocumentInput in = fxInvoice(b, what != QLatin1String("purchase"), date, 10000, currency, rate,
                                       QStringLiteral("F-2"));
    const qint64 draft = what == QLatin1String("draft") ? ok(s.save(in, false)).id : 0;
    const qint64 revaluation = ok(b.revalue(MonthEnd, 1'050'000)).id;
    QCOMPARE(ledgerOn(b, QStringLiteral("411"), MonthEnd), 95238);
    const auto posted = [&]() -> OpResult {
        if (draft > 0)
            return s.post(draft);
        if (what == QLatin1String("debit")) {
            DocLine more = goodsLine(QStringLiteral("Доплащане"), 1'000'000, 100'000'000, 0);
            more.account = QStringLiteral("702");
            return s.debitNoteLines(sold, date, {more}, QStringLiteral("Доплащане"));
        }
        if (what == QLatin1String("received")) {
            ReceivedNote n;
            n.credit = false;
            n.number = QStringLiteral("Д-1");
            n.issued = n.received = date;
            n.base = Money{10000};
            n.reason = QStringLiteral("Доплащане");
            return s.receivedNote(purchase, n);
        }
        return s.save(in, true);
    };

    const QString before = b.content();
    QCOMPARE(posted().error, error);
    if (!error.isEmpty()) {
        QCOMPARE(b.content(), before);
        ok(s.storno(revaluation, MonthEnd));
        ok(posted());
        ok(b.currencies().revalue(MonthEnd, true));
    }
    QCOMPARE(ledgerOn(b, account, MonthEnd), balance);
    QCOMPARE(b.broken(), QString());
}

void TestFxRevaluedParties::creditNoteAboveNought_data()
{
    QTest::addColumn<QString>("made"); // "lines", "single": saved so; "red", "above": a draft older builds stored
    QTest::addColumn<bool>("refused");
    QTest::newRow("lines above nought") << "lines" << true;
    QTest::newRow("single amount above nought") << "single" << true;
    QTest::newRow("older red draft posted") << "red" << false;
    QTest::newRow("older draft above nought posted") << "above" << true;
}

// ФА to Бета of 100,00 + 20 % VAT; a credit note of 2 × 10,00 lowers it by 24,00, red as a note issued from the invoice
// holds it. Above nought it would add 24,00 to what the invoice charges, as a debit note does.
void TestFxRevaluedParties::creditNoteAboveNought()
{
    QFETCH(QString, made);
    QFETCH(bool, refused);
    OpenBooks b;
    DocumentService s = b.service();
    const qint64 sold =
        ok(s.save(PostBooks::single(QStringLiteral("ФА"), b.bgPlain, QStringLiteral("702"), 10000), true)).id;
    DocumentInput note = made == QLatin1String("single")
                             ? PostBooks::single(QStringLiteral("КИ"), b.bgPlain, QStringLiteral("702"), 2000)
                             : invoice(b.bgPlain, {goodsLine(QStringLiteral("Отстъпка"), 2'000'000, 10'000'000)}, Day);
    const bool stored = made == QLatin1String("red") || made == QLatin1String("above");
    note.typeCode = stored ? QStringLiteral("ДИ") : QStringLiteral("КИ");
    if (!note.lines.isEmpty())
        note.lines.first().account = QStringLiteral("702");
    note.extras.relatedDocId = sold;
    note.extras.noteReason = QStringLiteral("Отстъпка");
    const QString message = QStringLiteral("Кредитното известие намалява фактурата и сумата му е със знак минус: "
                                           "въведете количествата или цените на редовете му със знак минус.");
    QString before = b.content();
    const SavedDocument saved = s.save(note, !stored);
    QCOMPARE(saved.error, stored ? QString() : message);
    if (stored) {
        b.asOlderCreditNoteDraft(saved.id, made == QLatin1String("red"));
        before = b.content();
        QCOMPARE(s.post(saved.id).error, refused ? message : QString());
    }
    if (refused) {
        QCOMPARE(b.content(), before);
        return;
    }
    QCOMPARE(b.ledger(QStringLiteral("411")), 12000 - 2400);
    QCOMPARE(b.field(QStringLiteral("status"), saved.id), QStringLiteral("posted"));
    QCOMPARE(b.broken(), QString());
}

QTEST_GUILESS_MAIN(TestFxRevaluedParties)
#include "tst_fxrevaluedparties.moc"
