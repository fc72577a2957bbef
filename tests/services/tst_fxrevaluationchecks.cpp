// What a revaluation, its draft, its storno and a currency payment drafted around it are refused for, and the way
// out each refusal names; what still holds goes through.

#include "openfixture.h"

#include "services/closing.h"
#include "services/monthend.h"

#include <functional>

using namespace tuvel;
using namespace tuvel::test;

class TestFxRevaluationChecks : public QObject {
    Q_OBJECT

private slots:
    void refusals_data();
    void refusals();
    void paidAfterAtTheRate_data();
    void paidAfterAtTheRate();
};

void TestFxRevaluationChecks::refusals_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("figures"); // after the step and, on a refusal, after the way out it names

    // 1 000,00 USD come in on 10.11 at 1,17: 854,70 EUR. At 1,12 on 30.11 they are 892,86: 38,16 more. 400,00 USD go
    // out at 1,15: 347,83 EUR. Gone out on 25.11, the 600,00 USD left on the day are 535,71 against the 506,87
    // carried: 28,84.
    QTest::newRow("posting of a revaluation's draft after a movement of the account by its day")
        << "draft, moved by the day"
        << "След като преоценката е направена, наличността по сметка 504 „Банка USD“ се промени: разликата в "
           "черновата вече не е вярна. Изтрийте черновата от „Операции“ и направете преоценката отново."
        << QStringList{"before 504=50687 724=0", "after 504=53571 724=-2884"};
    // Gone out on 02.12, the day's 1 000,00 USD are as the draft found them: 854,70 + 38,16 − 347,83 = 545,03.
    QTest::newRow("posting of a revaluation's draft after a movement dated after its day")
        << "draft, moved after the day" << "" << QStringList{"after 504=54503 724=-3816"};
    // Revalued to 892,86, then 347,83 out on 02.12: 545,03. Its storno takes back its 38,16: 506,87 for the 600,00
    // USD left, which the next revaluation squares.
    QTest::newRow("storno of a revaluation of an account moved after it")
        << "storno, moved after" << "" << QStringList{"after 504=50687 724=0 603=34783"};
    // 1 000,00 USD come in at 1,12: 892,86, no difference on 30.11; the draft keeps ФА 1's 1 025,64 → 1 071,43:
    // 45,79. Gone out on 25.11 at 1,15 (347,83), the 600,00 USD left are 535,71 against 545,03: 9,32 less.
    QTest::newRow("posting of a revaluation's draft without a line of an account moved by its day")
        << "draft, account at the rate"
        << "След като преоценката е направена, наличността по сметка 504 „Банка USD“ се промени: разликата в "
           "черновата вече не е вярна. Изтрийте черновата от „Операции“ и направете преоценката отново."
        << QStringList{"before 504=54503 411=102564 724=0 624=0", "after 504=53571 411=107143 724=-4579 624=932"};
    // On 10.10 1 000,00 USD come in at 1,17 (854,70) and ФА 1 of 1 200,00 USD at 1,17 (1 025,64). At 1,12 on 30.11:
    // 892,86 (+38,16) and 1 071,43 (+45,79). At 1,10 on 31.10: 909,09 (+54,39) and 1 090,91 (+65,27); on 30.11 again
    // −16,23 and −19,48, back at 892,86 and 1 071,43.
    const QString earlier = QStringLiteral("Има осчетоводена преоценка към 30.11.2026 (документ МО 1): преоценка "
                                           "към по-ранна дата би отчела разликите два пъти. Сторнирайте първо "
                                           "по-късната преоценка.");
    QTest::newRow("revaluation dated before a posted one")
        << "earlier" << earlier
        << QStringList{"before 504=89286 411=107143 724=-8395 624=0", "after 504=89286 411=107143 724=-11966 624=3571"};
    QTest::newRow("posting of a revaluation's draft dated before a posted one")
        << "earlier draft" << earlier << QStringList{"before 504=89286 411=102564 724=-3816 624=0"};
    // ФА 1 of 1 200,00 USD at 1,17 on 10.10 (1 025,64) is 1 090,91 at 1,10 on 31.10: +65,27. On 30.11, still at 1,10,
    // it leaves no row; the 1 000,00 USD in on 10.11 at 1,12 (892,86) are 909,09: +16,23. Both reversed and 30.11 made
    // again: +65,27 and +16,23 on the same day.
    QTest::newRow("storno of a revaluation under a later one that found its item at its rate")
        << "storno, later at the rate"
        << "Има осчетоводена преоценка към 30.11.2026 (документ МО 2): тя изхожда от стойностите, които дава тази "
           "преоценка. Сторнирайте първо по-късната преоценка."
        << QStringList{"before 411=109091 504=90909 724=-8150", "after 411=109091 504=90909 724=-8150"};
    // ФА 1 of 1 200,00 USD at 1,17 is 1 025,64 EUR; revalued at 1,12 it is 1 071,43. Half paid at 1,15 closes
    // 535,72 (535,715 rounded up) of it and leaves 535,71 for the other 600,00 USD, which a draft closes. With the
    // first payment reversed the draft's 600,00 USD are half of 1 071,43 again: 535,72. Paid again at 1,15: 521,74,
    // a loss of 13,98.
    QTest::newRow("posting of a part payment drafted before another was reversed")
        << "payment, other reversed"
        << "След като плащането е записано, ФА 1 се промени (плащане, известие, сторно или преоценка): за 600,00 USD "
           "то закрива 535,71 EUR, а сега те са 535,72 EUR. Изтрийте черновата от „Операции“ и направете плащането "
           "отново, за да вземе сегашната стойност."
        << QStringList{"before 411=107143 624=0 504=0", "after 411=53571 624=1398 504=52174"};
    // The revaluation's draft keeps 45,79 on ФА 1's 1 200,00 USD. A note of 500,00 USD + 20 % on 02.12 takes 427,35 +
    // 85,47 = 512,82 at the invoice's rate and leaves 512,82. Reversed, the revaluation posted and the note issued
    // again: 1 071,43 − 512,82 = 558,61.
    QTest::newRow("posting of a revaluation's draft after a note dated after its day")
        << "draft, noted after the day"
        << "След като преоценката е направена, ФА 1 се промени с КИ 2 от 02.12.2026, след датата на преоценката. "
           "Сторнирайте първо КИ 2, осчетоводете преоценката и въведете КИ 2 отново."
        << QStringList{"before 411=51282 724=0", "after 411=55861 724=-4579 702=-42735"};
    // A note of the whole invoice on 02.12 takes its 1 025,64 back as a storno does: the draft posts its 45,79 of
    // 30.11 (1 071,43), taken back on 02.12, and nothing of ФА 1 is left on 411 or 724.
    QTest::newRow("posting of a revaluation's draft after a credit note of the whole invoice dated after its day")
        << "draft, wholly noted after the day" << "" << QStringList{"after 411=0 724=0"};
    // ПР 1 of 1 000,00 USD from Гама at 1,17 on 10.11 owes 854,70; the draft keeps 892,86 − 854,70 = 38,16. A supplier's
    // note of 400,00 USD on 02.12 takes 341,88 at the protocol's rate through its own protocol. Reversed, the
    // revaluation posted and the note entered again: 892,86 − 341,88 = 550,98.
    QTest::newRow("posting of a revaluation's draft after a supplier's note to a protocol dated after its day")
        << "draft, protocol noted after the day"
        << "След като преоценката е направена, ПР 1 се промени с ПР 2 от 02.12.2026, след датата на преоценката. "
           "Сторнирайте първо ПР 2, осчетоводете преоценката и въведете ПР 2 отново."
        << QStringList{"before 401=-51282 624=0", "after 401=-55098 624=3816"};
    // A debit note is an item of its own: on 02.12 it adds 512,82 beside ФА 1, whose 45,79 still holds.
    QTest::newRow("posting of a revaluation's draft after a debit note dated after its day")
        << "draft, debit noted after the day" << "" << QStringList{"after 411=158425 724=-4579"};
    // ФА 1 of 1 000,00 USD (an export at 0 %) on 10.12 at 1,10 is 909,09 EUR. Paid in full on 12.01.2027 at 1,08
    // (925,93: 16,84 on 724) before the revaluation as of 31.12 at 1,05, it is closed, and the revaluation would leave
    // out the 952,38 − 909,09 = 43,29 of December. The payment reversed, ФА 1 revalued (43,29 on 724) and paid again
    // at 1,08 from 952,38: 26,45 on 624.
    const QString paidAfter = QStringLiteral("ФА 1 се промени с БИ 1 от 12.01.2027, след датата на преоценката. "
                                             "Сторнирайте първо БИ 1, осчетоводете преоценката и въведете БИ 1 отново.");
    QTest::newRow("revaluation after a payment dated after its day")
        << "paid after the day, full" << paidAfter
        << QStringList{"before 411=0 724=-1684 624=0", "after 411=0 724=-4329 624=2645"};
    // 400,00 USD paid on 12.01 at 1,08: 370,37 for 363,64 carried, 6,73 on 724, and 545,45 left for 600,00 USD, which
    // alone would be revalued: 571,43 − 545,45 = 25,98 in place of 43,29. Reversed, revalued (43,29) and paid again:
    // 380,95 carried, 10,58 on 624, and 571,43 left for the 600,00 USD.
    QTest::newRow("month-end revaluation after a part payment dated after its day")
        << "paid after the day, part, month-end" << QStringLiteral("Преоценка на валутните позиции: ") + paidAfter
        << QStringList{"before 411=54545 724=-673 624=0", "after 411=57143 724=-4329 624=1058"};
    // 400,00 USD paid on 31.12 itself at 1,05: 380,95 for 363,64 carried, 17,31 on 724; the 600,00 USD left, 545,45,
    // are 571,43: 25,98 more, 43,29 in all.
    QTest::newRow("revaluation after a part payment on its day")
        << "paid on the day, part" << "" << QStringList{"after 411=57143 724=-4329 624=0"};
    // Paid in full on 20.12 at 1,08 (925,93: 16,84 on 724), the payment reversed on 05.01: on 31.12 ФА 1 was paid and
    // only the bank's 1 000,00 USD are revalued, 925,93 → 952,38 at 1,05: 26,45. The storno takes back 925,93 and
    // 16,84 in January and leaves ФА 1 open at 909,09.
    QTest::newRow("revaluation after a payment by its day reversed after it")
        << "paid by the day, full, reversed after" << "" << QStringList{"after 411=90909 504=2645 724=-2645"};
    // 400,00 USD paid on 20.12 at 1,08: 370,37 for 363,64 carried, 6,73 on 724; the 600,00 USD left on 31.12, 545,45,
    // are 571,43 at 1,05: 25,98, and the bank's 400,00 USD 370,37 → 380,95: 10,58. The payment reversed on 05.01 after
    // the draft was made, the draft still holds: ФА 1 is 909,09 + 25,98 = 935,07 for its 1 000,00 USD.
    QTest::newRow("posting of a revaluation's draft after a part payment by its day was reversed after it")
        << "paid by the day, part, reversed after, draft" << ""
        << QStringList{"after 411=93507 504=1058 724=-3656"};
    // The draft of 31.12 keeps 43,29 on ФА 1's 1 000,00 USD. 400,00 USD paid afterwards by a payment dated 31.12 at
    // 1,05 (380,95 for 363,64 carried, 17,31 on 724) and reversed on 05.01: ФА 1 is whole again and its 43,29 of today
    // matches the draft, but on 31.12 the books held 600,00 USD for 545,45, which are 571,43: 25,98, not 43,29.
    QTest::newRow("posting of a revaluation's draft after a payment of its day entered and reversed since")
        << "paid on the day after the draft, reversed after"
        << "След като преоценката е направена, ФА 1 се промени (плащане, известие или сторно): разликата в черновата "
           "вече не е вярна. Изтрийте черновата от „Операции“ и направете преоценката отново."
        << QStringList{"before 411=90909 724=0"};
    // ФА 1 of 1 000,00 USD on 10.01.2027 at 1,10 (909,09) revalued on 31.01 at 1,05: 952,38, 43,29 on 724. The
    // opening item О-1 of 500,00 USD carried at 454,55 is entered afterwards and paid on 10.02 at 1,08: 462,96, 8,41 on
    // 724. On 31.01 it stood at 454,55 for 476,19: 21,64 it never got. Reversed, revalued again (21,64) and paid again
    // from 476,19: 13,23 on 624.
    QTest::newRow("revaluation made again after an opening item entered after it was paid after its day")
        << "opening item after the revaluation"
        << "О-1 се промени с БИ 1 от 10.02.2027, след датата на преоценката. Сторнирайте първо БИ 1, осчетоводете "
           "преоценката и въведете БИ 1 отново."
        << QStringList{"before 411=95238 724=-5170 624=0", "after 411=95238 724=-6493 624=1323"};
}

void TestFxRevaluationChecks::refusals()
{
    QFETCH(QString, scenario);
    QFETCH(QString, error);
    QFETCH(QStringList, figures);
    OpenBooks b;
    DocumentService s = b.service();
    const auto ok = [](const OpResult &r) {
        if (!r.ok())
            qFatal("setup: %s", qPrintable(r.error));
        return r.id;
    };
    const QDate november(2026, 11, 10);
    const QDate end(2026, 11, 30);
    const QDate december(2026, 12, 2);
    const qint64 usd = b.count(QStringLiteral("SELECT id FROM cash_accounts WHERE currency = 'USD'"));
    const auto usdLine = [](const QString &debit, const QString &credit, qint64 cents, qint64 fxCents) {
        EntryLine line = OpenBooks::line(debit, credit, cents);
        line.currency = QStringLiteral("USD");
        line.fxAmount = Money{fxCents};
        line.fxRate = Decimal{1'150'000};
        return line;
    };
    const auto measure = [&](const QString &wanted) {
        QStringList parts = wanted.split(QLatin1Char(' '));
        QStringList out{parts.takeFirst()};
        for (const QString &part : std::as_const(parts)) {
            const QString key = part.section(QLatin1Char('='), 0, 0);
            out << key + QLatin1Char('=') + QString::number(b.ledger(key));
        }
        return out.join(QLatin1Char(' '));
    };

    using Step = std::function<OpResult()>;
    Step step;
    Step wayOut;
    if (scenario.startsWith(QLatin1String("earlier"))) {
        const QDate october(2026, 10, 10);
        const QDate octoberEnd(2026, 10, 31);
        EntryLine in = usdLine(QStringLiteral("504"), QStringLiteral("702"), 85470, 100000);
        in.fxRate = Decimal{1'170'000};
        ok(b.bank({in}, {}, true, october));
        ok(b.fxSale(100000, 1'170'000, october));
        if (scenario == QLatin1String("earlier")) {
            const qint64 later = ok(b.revalue(end, 1'120'000));
            ok(b.currencies().setRate(QStringLiteral("USD"), octoberEnd, Decimal{1'100'000}));
            step = [&, octoberEnd] { return b.currencies().revalue(octoberEnd, true); };
            wayOut = [&, later, end, octoberEnd] {
                ok(s.storno(later, end));
                ok(b.currencies().revalue(octoberEnd, true));
                return b.revalue(end, 1'120'000);
            };
        } else {
            // The draft of 31.10 is made first; the bank's difference of 30.11 is then posted as an older version's
            // revaluation of bank positions alone, known by its record.
            const qint64 draft = ok(b.revalue(octoberEnd, 1'100'000, false));
            ok(b.currencies().setRate(QStringLiteral("USD"), end, Decimal{1'120'000}));
            DocumentInput memorial;
            memorial.typeCode = QStringLiteral("МО");
            memorial.date = end;
            memorial.basis = CurrencyService::revaluationBasis(end);
            const qint64 older =
                ok(s.saveLines(memorial, {OpenBooks::line(QStringLiteral("504"), QStringLiteral("724"), 3816)}, true));
            b.db->exec(QStringLiteral("INSERT INTO fx_revaluation_documents (document_id) VALUES (?)"), {older});
            step = [&, draft] { return s.post(draft); };
        }
    } else if (scenario.startsWith(QLatin1String("paid"))) {
        const QDate yearEnd(2026, 12, 31);
        const QDate january(2027, 1, 12);
        ok(b.currencies().setRate(QStringLiteral("USD"), yearEnd, Decimal{1'050'000}));
        // An export at 0 %: the invoice is its 1 000,00 USD.
        DocumentInput sale = PostBooks::single(QStringLiteral("ФА"), b.bgPlain, QStringLiteral("702"), 100000);
        sale.date = QDate(2026, 12, 10);
        sale.posting.vatRate = Decimal{0};
        sale.extras.currency = QStringLiteral("USD");
        sale.extras.fxRate = Decimal{1'100'000};
        const QString key = QStringLiteral("doc:%1").arg(ok(s.save(sale, true)));
        const Money paid{scenario.contains(QLatin1String("full")) ? 100000 : 40000};
        const auto pay = [&, key, usd, paid](const QDate &on, qint64 rate) {
            return b.currencies().pay(key, on, usd, paid, Decimal{rate}, true, std::nullopt);
        };
        const bool monthEnd = scenario.endsWith(QLatin1String("month-end"));
        const auto revalue = [&, yearEnd, monthEnd] {
            return monthEnd ? MonthEndService(*b.db, QStringLiteral("Иван Петров")).run(2026, 12, true)
                            : b.currencies().revalue(yearEnd, true);
        };
        step = revalue;
        if (scenario == QLatin1String("paid on the day after the draft, reversed after")) {
            const qint64 draft = ok(b.currencies().revalue(yearEnd, false));
            ok(s.storno(ok(pay(yearEnd, 1'050'000)), QDate(2027, 1, 5)));
            step = [&, draft] { return s.post(draft); };
        } else if (scenario.startsWith(QLatin1String("paid on the day"))) {
            ok(pay(yearEnd, 1'050'000));
        } else if (scenario.startsWith(QLatin1String("paid by the day"))) {
            const qint64 first = ok(pay(QDate(2026, 12, 20), 1'080'000));
            const QDate reversed(2027, 1, 5);
            if (scenario.endsWith(QLatin1String("draft"))) {
                const qint64 draft = ok(b.currencies().revalue(yearEnd, false));
                ok(s.storno(first, reversed));
                step = [&, draft] { return s.post(draft); };
            } else {
                ok(s.storno(first, reversed));
            }
        } else {
            const qint64 first = ok(pay(january, 1'080'000));
            wayOut = [&, first, january, pay, revalue] {
                ok(s.storno(first, january));
                ok(revalue());
                return pay(january, 1'080'000);
            };
        }
    } else if (scenario == QLatin1String("opening item after the revaluation")) {
        const QDate monthEnd(2027, 1, 31);
        const QDate february(2027, 2, 10);
        DocumentInput sale = PostBooks::single(QStringLiteral("ФА"), b.bgPlain, QStringLiteral("702"), 100000);
        sale.date = QDate(2027, 1, 10);
        sale.posting.vatRate = Decimal{0};
        sale.extras.currency = QStringLiteral("USD");
        sale.extras.fxRate = Decimal{1'100'000};
        ok(s.save(sale, true));
        ok(b.revalue(monthEnd, 1'050'000));
        // Carried over from before the books, with the partner's opening balance on 411.
        b.account(QStringLiteral("123"), QStringLiteral("active_passive"));
        const qint64 opening = b.db->exec(QStringLiteral("INSERT INTO open_items (partner_id, account_code, number, "
                                                         "doc_date, amount_cents, currency, fx_amount_cents) VALUES "
                                                         "(?, '411', 'О-1', '2026-12-31', 45455, 'USD', 50000)"),
                                          {b.bgPlain})
                                   .lastInsertId()
                                   .toLongLong();
        DocumentInput memorial;
        memorial.typeCode = QStringLiteral("МО");
        memorial.date = QDate(2026, 12, 31);
        memorial.basis = QStringLiteral("Начално салдо");
        EntryLine carried = OpenBooks::line(QStringLiteral("411"), QStringLiteral("123"), 45455);
        carried.partnerId = b.bgPlain;
        ok(s.saveLines(memorial, {carried}, true));
        const QString key = QStringLiteral("item:%1").arg(opening);
        const auto pay = [&, key, usd, february] {
            return b.currencies().pay(key, february, usd, Money{50000}, Decimal{1'080'000}, true, std::nullopt);
        };
        const qint64 first = ok(pay());
        step = [&, monthEnd] { return b.currencies().revalue(monthEnd, true); };
        wayOut = [&, first, february, monthEnd, pay] {
            ok(s.storno(first, february));
            ok(b.currencies().revalue(monthEnd, true));
            return pay();
        };
    } else if (scenario == QLatin1String("storno, later at the rate")) {
        const QDate octoberEnd(2026, 10, 31);
        ok(b.fxSale(100000, 1'170'000, QDate(2026, 10, 10)));
        const qint64 first = ok(b.revalue(octoberEnd, 1'100'000));
        EntryLine in = usdLine(QStringLiteral("504"), QStringLiteral("702"), 89286, 100000);
        in.fxRate = Decimal{1'120'000};
        ok(b.bank({in}, {}, true, november));
        const qint64 later = ok(b.revalue(end, 1'100'000));
        step = [&, first, octoberEnd] { return s.storno(first, octoberEnd); };
        wayOut = [&, first, later, end, octoberEnd] {
            ok(s.storno(later, end));
            ok(s.storno(first, octoberEnd));
            return b.currencies().revalue(end, true);
        };
    } else if (scenario.startsWith(QLatin1String("draft, account"))) {
        EntryLine in = usdLine(QStringLiteral("504"), QStringLiteral("702"), 89286, 100000);
        in.fxRate = Decimal{1'120'000};
        ok(b.bank({in}, {}, true, november));
        ok(b.fxSale(100000, 1'170'000, november));
        const qint64 revaluation = ok(b.revalue(end, 1'120'000, false));
        ok(b.bank({usdLine(QStringLiteral("603"), QStringLiteral("504"), 34783, 40000)}, {}, true,
                  QDate(2026, 11, 25)));
        step = [&, revaluation] { return s.post(revaluation); };
        wayOut = [&, revaluation, end] {
            ok(s.deleteDraft(revaluation));
            return b.revalue(end, 1'120'000);
        };
    } else if (scenario.startsWith(QLatin1String("draft, moved")) || scenario.startsWith(QLatin1String("storno"))) {
        EntryLine in = usdLine(QStringLiteral("504"), QStringLiteral("702"), 85470, 100000);
        in.fxRate = Decimal{1'170'000};
        ok(b.bank({in}, {}, true, november));
        const bool storno = scenario.startsWith(QLatin1String("storno"));
        const qint64 revaluation = ok(b.revalue(end, 1'120'000, storno));
        const QDate movedOn = scenario.endsWith(QLatin1String("by the day")) ? QDate(2026, 11, 25) : december;
        ok(b.bank({usdLine(QStringLiteral("603"), QStringLiteral("504"), 34783, 40000)}, {}, true, movedOn));
        if (storno) {
            step = [&, revaluation, end] { return s.storno(revaluation, end); };
        } else {
            step = [&, revaluation] { return s.post(revaluation); };
            wayOut = [&, revaluation, end] {
                ok(s.deleteDraft(revaluation));
                return b.revalue(end, 1'120'000);
            };
        }
    } else {
        const bool protocol = scenario.contains(QLatin1String("protocol"));
        DocumentInput acquisition = PostBooks::single(QStringLiteral("ПР"), b.german, QStringLiteral("602"), 100000);
        acquisition.date = november;
        acquisition.extras.currency = QStringLiteral("USD");
        acquisition.extras.fxRate = Decimal{1'170'000};
        const qint64 invoice = protocol ? ok(s.save(acquisition, true)) : ok(b.fxSale(100000, 1'170'000, november));
        const QString key = QStringLiteral("doc:%1").arg(invoice);
        const bool noted = scenario.startsWith(QLatin1String("draft"));
        const qint64 revaluation = ok(b.revalue(end, 1'120'000, !noted));
        const auto pay = [&, key, usd, december](bool post) {
            return b.currencies().pay(key, december, usd, Money{60000}, Decimal{1'150'000}, post, std::nullopt);
        };
        if (noted) {
            const auto note = [&, invoice, december, scenario, protocol] {
                if (protocol) {
                    ReceivedNote n;
                    n.number = QStringLiteral("К-1");
                    n.issued = n.received = december;
                    n.base = Money{40000};
                    n.reason = QStringLiteral("Върната стока");
                    return s.receivedNote(invoice, n);
                }
                if (scenario.contains(QLatin1String("wholly")))
                    return s.creditNote(invoice, december, QStringLiteral("Развалена сделка"));
                DocLine line = goodsLine(QStringLiteral("Машина"), 1'000'000, 500'000'000);
                line.account = QStringLiteral("702");
                if (scenario.contains(QLatin1String("debit")))
                    return s.debitNoteLines(invoice, december, {line}, QStringLiteral("Допълнителна доставка"));
                return s.creditNoteLines(invoice, december, {line}, QStringLiteral("Върната стока"));
            };
            const qint64 first = ok(note());
            step = [&, revaluation] { return s.post(revaluation); };
            wayOut = [&, revaluation, first, december, note] {
                ok(s.storno(first, december));
                ok(s.post(revaluation));
                return note();
            };
        } else {
            const qint64 first = ok(pay(true));
            const qint64 draft = ok(pay(false));
            ok(s.storno(first, december));
            step = [&, draft] { return s.post(draft); };
            wayOut = [&, draft, pay] {
                ok(s.deleteDraft(draft));
                return pay(true);
            };
        }
    }

    const QString before = b.content();
    const OpResult result = step();
    QCOMPARE(result.error, error);
    if (!error.isEmpty())
        QCOMPARE(b.content(), before); // a refusal leaves nothing behind
    QCOMPARE(b.broken(), QString());
    QCOMPARE(measure(figures.value(0)), figures.value(0));
    if (scenario.startsWith(QLatin1String("paid after"))) {
        // The month's step and its checklist tell the same refusal.
        const QString refusal = QString(error).remove(QStringLiteral("Преоценка на валутните позиции: "));
        const MonthStep month = MonthEndService(*b.db, QStringLiteral("Иван Петров")).steps(2026, 12).last();
        QCOMPARE(month.state + QLatin1Char(':') + month.detail, QStringLiteral("blocked:") + refusal);
        QString checked;
        for (const ClosingCheck &c : ClosingService{*b.db, QStringLiteral("Иван Петров")}.checklist(2026, 12).checks) {
            if (c.title == QStringLiteral("Валутните позиции са преоценени"))
                checked = (c.state == ClosingCheck::Ok ? QStringLiteral("ok:") : QStringLiteral("warn:")) + c.detail;
        }
        QCOMPARE(checked, QStringLiteral("warn:") + refusal);
    }
    if (figures.size() > 1) {
        const OpResult after = wayOut();
        QVERIFY2(after.ok(), qPrintable(after.error));
        QCOMPARE(b.broken(), QString());
        QCOMPARE(measure(figures.value(1)), figures.value(1));
    }
}

void TestFxRevaluationChecks::paidAfterAtTheRate_data()
{
    QTest::addColumn<bool>("revalued");

    // ФА 1 of 1 000,00 USD on 29.01.2027 at 1,05, the closing rate of Sunday 31.01: 952,38, nothing to revalue.
    QTest::newRow("invoice at the closing rate") << false;
    // ФА 1 on 10.01 at 1,10 (909,09), revalued as of Friday 29.01 at 1,05: 952,38, the value 31.01 takes too.
    QTest::newRow("revalued as of the closing rate's day") << true;
}

// An item that stood at the month's closing rate needs nothing of the month's revaluation: a payment after the month
// (10.02 at 1,08: 925,93, 26,45 on 624) leaves the month as it was.
void TestFxRevaluationChecks::paidAfterAtTheRate()
{
    QFETCH(bool, revalued);
    OpenBooks b;
    DocumentService s = b.service();
    const QDate rateDay(2027, 1, 29);
    const QDate monthEnd(2027, 1, 31);
    QVERIFY(b.currencies().setRate(QStringLiteral("USD"), rateDay, Decimal{1'050'000}).ok());
    DocumentInput sale = PostBooks::single(QStringLiteral("ФА"), b.bgPlain, QStringLiteral("702"), 100000);
    sale.date = revalued ? QDate(2027, 1, 10) : rateDay;
    sale.posting.vatRate = Decimal{0};
    sale.extras.currency = QStringLiteral("USD");
    sale.extras.fxRate = Decimal{revalued ? 1'100'000 : 1'050'000};
    const OpResult saved = s.save(sale, true);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    if (revalued) {
        const OpResult revaluation = b.currencies().revalue(rateDay, true);
        QVERIFY2(revaluation.ok(), qPrintable(revaluation.error));
    }
    const qint64 usd = b.count(QStringLiteral("SELECT id FROM cash_accounts WHERE currency = 'USD'"));
    const OpResult paid = b.currencies().pay(QStringLiteral("doc:%1").arg(saved.id), QDate(2027, 2, 10), usd,
                                             Money{100000}, Decimal{1'080'000}, true, std::nullopt);
    QVERIFY2(paid.ok(), qPrintable(paid.error));
    QCOMPARE(b.ledger(QStringLiteral("411")), 0);
    QCOMPARE(b.ledger(QStringLiteral("624")), 2645);

    QCOMPARE(b.currencies().changedAfter(monthEnd), QString());
    const MonthStep step = MonthEndService(*b.db, QStringLiteral("Иван Петров")).steps(2027, 1).last();
    QCOMPARE(step.state + QLatin1Char(':') + step.detail,
             QStringLiteral("none:позициите във валута са по курса към 31.01.2027"));
    QString checked;
    for (const ClosingCheck &c : ClosingService{*b.db, QStringLiteral("Иван Петров")}.checklist(2027, 1).checks) {
        if (c.title == QStringLiteral("Валутните позиции са преоценени"))
            checked = (c.state == ClosingCheck::Ok ? QStringLiteral("ok:") : QStringLiteral("warn:")) + c.detail;
    }
    QCOMPARE(checked, QStringLiteral("ok:Изпълнено ✓"));
    // Nothing of the month waits: the run has nothing to do and says so, refusing nothing.
    QCOMPARE(MonthEndService(*b.db, QStringLiteral("Иван Петров")).run(2027, 1, true).error,
             QStringLiteral("Няма чакащи месечни процедури за 01.2027."));
    QCOMPARE(b.currencies().revalue(monthEnd, true).error,
             QStringLiteral("Няма курсови разлики към 31.01.2027: валутните позиции са по същия курс."));
    QCOMPARE(b.broken(), QString());
}

QTEST_GUILESS_MAIN(TestFxRevaluationChecks)
#include "tst_fxrevaluationchecks.moc"
