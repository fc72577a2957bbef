/*
 * Checks how PostingEngine turns an invoice or a plain operation into debit/credit lines, and how
 * stornoLines and reverseLines undo such lines. The _data slots supply inputs with their expected
 * results; the slot of the same name without the suffix builds each row on a default engine and
 * compares the lines as texts, then the amounts beside them. Money is whole cents and decimals are
 * millionths, so a VAT rate of 20 % is 20'000'000 and a coefficient of 0.6 is 600'000. The refused
 * inputs tested here still yield their lines, with the reason in the error text.
 */
#include "core/posting.h"

#include <QtTest>

using namespace tuvel;

namespace {

// "debit/credit/cents/note" of each line, to compare whole postings at once.
QStringList describe(const QList<EntryLine> &lines)
{
    // The note is filled in last: arg() replaces the lowest-numbered marker left, so the percent
    // sign of a note such as "ДДС 20 %" is not scanned again.
    QStringList out;
    for (const EntryLine &l : lines)
        out << QStringLiteral("%1/%2/%3/%4").arg(l.debit, l.credit).arg(l.amount.cents).arg(l.note);
    return out;
}

// Any kind but Sell gets 602, so Buy and Vop share the cost account. Callers change the returned
// input for their special case; a credit coefficient left alone means full credit, as the row "buy
// full credit" shows.
PostingInput invoice(DocKind kind, qint64 baseCents, qint64 rateMicros = 20'000'000)
{
    PostingInput in;
    in.kind = kind;
    in.account = kind == DocKind::Sell ? QStringLiteral("702") : QStringLiteral("602");
    in.base = Money{baseCents};
    in.vatRate = Decimal{rateMicros};
    return in;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data is no test itself
// but fills the table of the slot it is named after, so the two must be renamed together.
class TestPosting : public QObject {
    Q_OBJECT

private slots:
    void invoiceKinds_data();
    void invoiceKinds();
    void invoiceRefusals();
    void customAccounts();
    void otherKinds_data();
    void otherKinds();
    void stornoAndReverse();
    void overflowPropagates();
};

// Values fill the columns in the order these are added, and invoiceKinds fetches them by the same
// names and types; a change here must be made there too.
void TestPosting::invoiceKinds_data()
{
    QTest::addColumn<PostingInput>("input");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<qint64>("vat");
    QTest::addColumn<qint64>("deductible");
    QTest::addColumn<qint64>("total");

    QTest::newRow("sell 20%") << invoice(DocKind::Sell, 10000)
                              << QStringList{QStringLiteral("411/702/10000/Данъчна основа"),
                                             QStringLiteral("411/4532/2000/ДДС 20 %")}
                              << qint64(2000) << qint64(0) << qint64(12000);
    // 1050 × 9 % = 94.5, which goes to 95; rounding half to even would give 94.
    QTest::newRow("sell 9% rounds half away") << invoice(DocKind::Sell, 1050, 9'000'000)
                                              << QStringList{QStringLiteral("411/702/1050/Данъчна основа"),
                                                             QStringLiteral("411/4532/95/ДДС 9 %")}
                                              << qint64(95) << qint64(0) << qint64(1145);
    // A VAT of zero adds no line of its own, so only the base is posted.
    QTest::newRow("sell 0%") << invoice(DocKind::Sell, 5000, 0)
                             << QStringList{QStringLiteral("411/702/5000/Данъчна основа")}
                             << qint64(0) << qint64(0) << qint64(5000);
    QTest::newRow("buy full credit") << invoice(DocKind::Buy, 10000)
                                     << QStringList{QStringLiteral("602/401/10000/Данъчна основа"),
                                                    QStringLiteral("4531/401/2000/ДДС 20 %")}
                                     << qint64(2000) << qint64(2000) << qint64(12000);

    // Of the VAT of 2000, 2000 × 0.6 = 1200 is deductible and goes to 4531; the other 800 goes to
    // the cost account 602. The total owed stays 12000.
    PostingInput partial = invoice(DocKind::Buy, 10000);
    partial.creditCoefficient = Decimal{600'000};
    QTest::newRow("buy coefficient 0.6")
        << partial
        << QStringList{QStringLiteral("602/401/10000/Данъчна основа"),
                       QStringLiteral("4531/401/1200/ДДС 20 %"),
                       QStringLiteral("602/401/800/ДДС 20 % без право на данъчен кредит")}
        << qint64(2000) << qint64(1200) << qint64(12000);

    // The part without credit is the remainder, 201 − 101 = 100. Rounded by itself it would be 101
    // too, and the lines would exceed the document by a cent.
    PostingInput odd = invoice(DocKind::Buy, 1005); // vat 201, 201 × 0.5 = 100.5 → 101
    odd.creditCoefficient = Decimal{500'000};
    QTest::newRow("buy coefficient rounding")
        << odd
        << QStringList{QStringLiteral("602/401/1005/Данъчна основа"),
                       QStringLiteral("4531/401/101/ДДС 20 %"),
                       QStringLiteral("602/401/100/ДДС 20 % без право на данъчен кредит")}
        << qint64(201) << qint64(101) << qint64(1206);

    PostingInput noCredit = invoice(DocKind::Buy, 10000);
    noCredit.noCredit = true;
    noCredit.creditCoefficient = Decimal{600'000}; // ignored without a right to credit
    // Shared by the next two rows: without a right to credit and with a coefficient of 0 the whole
    // VAT goes to 602, and no 4531 line of zero is written.
    const QStringList whole{QStringLiteral("602/401/10000/Данъчна основа"),
                            QStringLiteral("602/401/2000/ДДС 20 % без право на данъчен кредит")};
    QTest::newRow("buy no credit") << noCredit << whole << qint64(2000) << qint64(0) << qint64(12000);

    PostingInput zeroCoefficient = invoice(DocKind::Buy, 10000);
    zeroCoefficient.creditCoefficient = Decimal{0};
    QTest::newRow("buy coefficient 0") << zeroCoefficient << whole << qint64(2000) << qint64(0) << qint64(12000);

    QTest::newRow("buy 0%") << invoice(DocKind::Buy, 10000, 0)
                            << QStringList{QStringLiteral("602/401/10000/Данъчна основа")}
                            << qint64(0) << qint64(0) << qint64(10000);

    // The VAT is charged and credited in one line, 4531 against 4532, so 401 is owed only the base
    // and the total is 10000. The deductible amount is 0 here even though 4531 is debited.
    QTest::newRow("vop") << invoice(DocKind::Vop, 10000)
                         << QStringList{QStringLiteral("602/401/10000/Данъчна основа на ВОП"),
                                        QStringLiteral("4531/4532/2000/Самоначислен ДДС 20 %")}
                         << qint64(2000) << qint64(0) << qint64(10000);

    // Only the debit of the VAT line moves, from 4531 to the cost account; the charge on 4532
    // stays.
    PostingInput vopNoCredit = invoice(DocKind::Vop, 10000);
    vopNoCredit.noCredit = true;
    QTest::newRow("vop no credit")
        << vopNoCredit
        << QStringList{QStringLiteral("602/401/10000/Данъчна основа на ВОП"),
                       QStringLiteral("602/4532/2000/Самоначислен ДДС 20 % без право на данъчен кредит")}
        << qint64(2000) << qint64(0) << qint64(10000);

    // A fractional rate is written in the note with a decimal comma and no trailing zeros.
    QTest::newRow("vop 9,5%") << invoice(DocKind::Vop, 1000, 9'500'000)
                              << QStringList{QStringLiteral("602/401/1000/Данъчна основа на ВОП"),
                                             QStringLiteral("4531/4532/95/Самоначислен ДДС 9,5 %")}
                              << qint64(95) << qint64(0) << qint64(1000);
}

// Builds each row and compares the lines first, then the figures the result carries beside them.
// The error is compared before both, so a refused row fails with its reason.
void TestPosting::invoiceKinds()
{
    QFETCH(PostingInput, input);
    QFETCH(QStringList, lines);
    QFETCH(qint64, vat);
    QFETCH(qint64, deductible);
    QFETCH(qint64, total);

    const PostingResult r = PostingEngine().build(input);
    QCOMPARE(r.error, QString());
    QCOMPARE(describe(r.lines), lines);
    // Base, VAT and rate are optional in the result and must be set for every invoice, even when
    // the VAT is 0; otherKinds expects them unset.
    QCOMPARE(r.base, std::optional<Money>(input.base));
    QCOMPARE(r.vat, std::optional<Money>(Money{vat}));
    QCOMPARE(r.vatRate, std::optional<Decimal>(input.vatRate));
    QCOMPARE(r.deductible.cents, deductible);
    QCOMPARE(r.total.cents, total);

    // The lines carry the whole document: base plus VAT (for vop the self-charged VAT on top of the total).
    for (const EntryLine &l : r.lines) {
        // An invoice fills only sides, amount and note as far as these rows go: no partner,
        // quantity or currency is made up by the engine.
        QVERIFY(l.debit != l.credit);
        QCOMPARE(l.partnerId, qint64(0));
        QCOMPARE(l.quantity.micros, qint64(0));
        QVERIFY(l.currency.isEmpty());
    }
    qint64 sum = 0;
    for (const EntryLine &l : r.lines)
        sum += l.amount.cents;
    // For the row "vop" the lines sum to 10000 + 2000 = 12000 against a total of 10000; for "sell
    // 20%" both are 12000.
    QCOMPARE(sum, input.kind == DocKind::Vop ? total + vat : total);
}

// A refusal is told by the error text alone. The lines are built all the same, so a caller must
// look at the error before using them.
void TestPosting::invoiceRefusals()
{
    const PostingEngine engine;

    // With a base of 0 the VAT is 0 as well, so only the base line is left, with an amount of 0.
    PostingResult zero = engine.build(invoice(DocKind::Sell, 0));
    QCOMPARE(zero.error, QStringLiteral("Въведете данъчна основа, по-голяма от нула."));
    QCOMPARE(describe(zero.lines), QStringList{QStringLiteral("411/702/0/Данъчна основа")});

    PostingResult negative = engine.build(invoice(DocKind::Buy, -100));
    QCOMPARE(negative.error, QStringLiteral("Въведете данъчна основа, по-голяма от нула."));

    // An empty account is refused for its own reason, and both the base and the VAT line are still
    // there.
    PostingInput noAccount = invoice(DocKind::Vop, 10000);
    noAccount.account.clear();
    PostingResult r = engine.build(noAccount);
    QCOMPARE(r.error, QStringLiteral("Изберете сметка."));
    QCOMPARE(r.lines.size(), 2); // built anyway

    // The base comes first.
    noAccount.base = Money{0};
    QCOMPARE(engine.build(noAccount).error, QStringLiteral("Въведете данъчна основа, по-голяма от нула."));
}

void TestPosting::customAccounts()
{
    // The accounts go by position: these four stand in for 411, 401, 4531 and 4532 in turn.
    // Swapping two of them would compile and post to the wrong account.
    const PostingEngine engine(PostingAccounts{QStringLiteral("4111"), QStringLiteral("4011"),
                                               QStringLiteral("45311"), QStringLiteral("45321")});
    QCOMPARE(describe(engine.build(invoice(DocKind::Sell, 100)).lines),
             (QStringList{QStringLiteral("4111/702/100/Данъчна основа"), QStringLiteral("4111/45321/20/ДДС 20 %")}));
    // The sale above uses the first and the last account, this one the other two and the last
    // again, so each of the four is seen in use. The invoice's own 702 or 602 is left as given.
    QCOMPARE(describe(engine.build(invoice(DocKind::Vop, 100)).lines),
             (QStringList{QStringLiteral("602/4011/100/Данъчна основа на ВОП"),
                          QStringLiteral("45311/45321/20/Самоначислен ДДС 20 %")}));
}

// Rows for the kinds that take debit, credit and amount directly. The expected line is given for
// refused rows too, as it is built from the input as it stands.
void TestPosting::otherKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("debit");
    QTest::addColumn<QString>("credit");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ok");

    const int bank = int(DocKind::Bank);
    // The blanks around the note are trimmed; a note with nothing left after that, as in the next
    // row, becomes "Операция".
    QTest::newRow("bank") << bank << "503" << "411" << qint64(1234) << "  Плащане " << "503/411/1234/Плащане" << true;
    QTest::newRow("blank note") << int(DocKind::Order) << "602" << "401" << qint64(5) << "   "
                                << "602/401/5/Операция" << true;
    // One error text covers every refusal below: equal accounts, an amount of zero or less, and a
    // missing side.
    QTest::newRow("same accounts") << bank << "503" << "503" << qint64(100) << "" << "503/503/100/Операция" << false;
    QTest::newRow("zero amount") << int(DocKind::Cash) << "501" << "411" << qint64(0) << "" << "501/411/0/Операция" << false;
    QTest::newRow("negative amount") << int(DocKind::Cash) << "501" << "411" << qint64(-1) << "" << "501/411/-1/Операция" << false;
    QTest::newRow("no debit") << int(DocKind::Payroll) << "" << "421" << qint64(100) << "" << "/421/100/Операция" << false;
    QTest::newRow("no credit") << int(DocKind::Stock) << "304" << "" << qint64(100) << "" << "304//100/Операция" << false;
    // The accounts are compared with regard to case, so 503a and 503A are two accounts and the
    // line is accepted.
    QTest::newRow("case-sensitive codes differ") << bank << "503a" << "503A" << qint64(100) << "" << "503a/503A/100/Операция" << true;
}

void TestPosting::otherKinds()
{
    QFETCH(int, kind);
    QFETCH(QString, debit);
    QFETCH(QString, credit);
    QFETCH(qint64, amount);
    QFETCH(QString, note);
    QFETCH(QString, line);
    QFETCH(bool, ok);

    PostingInput in;
    in.kind = DocKind(kind);
    in.debit = debit;
    in.credit = credit;
    in.amount = Money{amount};
    in.note = note;
    // Account and base are filled on purpose: if the engine read them for these kinds, a 702 line
    // or a base in the result would show it.
    in.account = QStringLiteral("702"); // ignored outside invoices
    in.base = Money{10000};
    const PostingResult r = PostingEngine().build(in);
    QCOMPARE(describe(r.lines), QStringList{line});
    // The total repeats the amount even when refused, so -1 comes back as -1.
    QCOMPARE(r.total.cents, amount);
    QVERIFY(!r.base && !r.vat && !r.vatRate);
    QCOMPARE(r.deductible.cents, qint64(0));
    QCOMPARE(r.error, ok ? QString() : QStringLiteral("Въведете сума и различни сметки по дебит и кредит."));
}

// Both functions undo a posting, each in its own way: storno keeps the sides and turns the signs,
// reverse swaps the sides and keeps positive amounts. Every field of the first line is filled, so
// one that gets lost shows in the whole-record comparison.
void TestPosting::stornoAndReverse()
{
    EntryLine l;
    l.debit = QStringLiteral("304");
    l.credit = QStringLiteral("401");
    l.amount = Money{1000};
    l.note = QStringLiteral("Стока");
    l.partnerId = 7;
    l.quantity = Decimal{2'000'000};
    l.unit = QStringLiteral("бр");
    l.currency = QStringLiteral("USD");
    l.fxAmount = Money{500};
    l.fxRate = Decimal{1'080'000};
    l.itemId = 3;
    l.employeeId = 4;
    l.dims = {{1, 10}, {2, 20}};
    EntryLine second;
    second.debit = QStringLiteral("4531");
    second.credit = QStringLiteral("401");
    second.amount = Money{200};

    const QList<EntryLine> storno = stornoLines({l, second});
    QCOMPARE(storno.size(), 2);
    // Amount, quantity and currency amount turn negative together; the rate stays, since -500 at
    // the same rate still matches the negative amount. Partner, item, employee and dimensions are
    // carried over.
    EntryLine expected = l;
    expected.amount = Money{-1000};
    expected.quantity = Decimal{-2'000'000};
    expected.fxAmount = Money{-500};
    expected.note = QStringLiteral("Сторно: Стока");
    QCOMPARE(storno[0], expected);
    QCOMPARE(storno[1].amount.cents, qint64(-200));
    // An empty note leaves the prefix alone, with its trailing space.
    QCOMPARE(storno[1].note, QStringLiteral("Сторно: "));
    QCOMPARE(storno[1].debit, QStringLiteral("4531"));

    const QList<EntryLine> reverse = reverseLines({l, second});
    QCOMPARE(reverse.size(), 2);
    expected = l;
    expected.debit = QStringLiteral("401");
    expected.credit = QStringLiteral("304");
    expected.note = QStringLiteral("Обратна статия: Стока");
    QCOMPARE(reverse[0], expected);
    QCOMPARE(reverse[1].debit, QStringLiteral("401"));
    QCOMPARE(reverse[1].credit, QStringLiteral("4531"));
    QCOMPARE(reverse[1].amount.cents, qint64(200));
    // A reverse entry writes no red amount: a red line goes back on its own sides, positive.
    EntryLine red;
    // Swapping the sides and turning the sign cancel out: -2000 on 702/304 is undone by +2000 on
    // 702/304. Swapping alone would leave a negative amount.
    red.debit = QStringLiteral("702");
    red.credit = QStringLiteral("304");
    red.amount = Money{-2000};
    red.quantity = Decimal{-2'000'000};
    red.fxAmount = Money{-1000};
    red.note = QStringLiteral("Върнати");
    expected = red;
    expected.amount = Money{2000};
    expected.quantity = Decimal{2'000'000};
    expected.fxAmount = Money{1000};
    expected.note = QStringLiteral("Обратна статия: Върнати");
    QCOMPARE(reverseLines({red}), QList<EntryLine>{expected});

    QVERIFY(stornoLines({}).isEmpty());
    QVERIFY(reverseLines({}).isEmpty());
}

void TestPosting::overflowPropagates()
{
    // At 200 % the VAT would be twice the largest qint64. The engine must throw rather than wrap
    // round to a wrong amount, and the exception must reach the caller instead of becoming an
    // error text.
    PostingInput in = invoice(DocKind::Sell, std::numeric_limits<qint64>::max());
    in.vatRate = Decimal{200'000'000};
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, PostingEngine().build(in));
}

// The class is declared in a .cpp file, so its moc output is included below; without it the
// meta-object would be missing at link time.
QTEST_APPLESS_MAIN(TestPosting)
#include "tst_posting.moc"
