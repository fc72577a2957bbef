// The lines of the balance sheet and the income statement that an account's meaning decides: the allowance of an
// impaired receivable, the profit tax booked by hand, dividends payable, the sales of assets, a cost's own turnover
// rows under a storno and a deferred tax's account added to the chart, and the profit tax's base without the other
// accounts of the profit-tax row, worked out by hand.

#include "ledgerfixture.h"
#include "statementlines.h"

#include "services/chart.h"
#include "services/documents.h"
#include "services/profittax.h"
#include "services/receivables.h"
#include "services/settingvalues.h"
#include "services/statementforms.h"

#include "core/ledgersets.h"

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

const QString Actor = QStringLiteral("Иван Петров");
const ReportRange Year2026{QDate(2026, 1, 1), QDate(2026, 12, 31)};

using Lines = test::StatementLines;
using test::linesOf;

struct Books : LedgerBooks {
    qint64 alfa = partner(QStringLiteral("Алфа"));

    Books()
    {
        for (const char *code : {"122", "419", "425", "4520", "4541", "491", "601", "603", "609", "691", "705", "709",
                                 "723"})
            account(QString::fromLatin1(code), QStringLiteral("active_passive"), QString::fromLatin1(code).left(1));
    }

    // ФА of 15.12.2026 to Алфа, 1 000,00 + 200,00 VAT, unpaid, impaired by 500,00 on 31.12.2026 (609 / the
    // allowance account).
    void impairedSale(const QString &allowance)
    {
        Document d;
        d.typeCode = QStringLiteral("ФА");
        d.kind = DocKind::Sell;
        d.date = QDate(2026, 12, 15);
        d.dueDate = QDate(2026, 12, 30);
        d.partnerId = alfa;
        d.vatBase = Money{100000};
        d.vatAmount = Money{20000};
        d.lines = {line(QStringLiteral("411"), QStringLiteral("702"), 100000, alfa),
                   line(QStringLiteral("411"), QStringLiteral("4532"), 20000, alfa)};
        const qint64 id = repo().insertDraft(d);
        post(id);
        const OpResult r = ReceivablesService{d_(), Actor}.impair(docKey(id), Money{50000}, QDate(2026, 12, 31),
                                                                 QStringLiteral("609"), allowance,
                                                                 QStringLiteral("709"), true);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
    }

    const Database &d_() const { return *db; }

    // A memorial order of 31.12.2026 (or of another date) of one line, with its basis and the line's note.
    void order(const QString &debit, const QString &credit, qint64 cents, const QString &basis = {},
               const QString &note = {}, const QDate &date = QDate(2026, 12, 31))
    {
        Document d;
        d.typeCode = QStringLiteral("МО");
        d.date = date;
        d.basis = basis;
        EntryLine l = line(debit, credit, cents);
        l.note = note;
        d.lines = {l};
        post(repo().insertDraft(d));
    }

    // A sales invoice ФА of 10.12.2026 to Алфа of one line, 411 / the income account, without VAT.
    void invoiced(const QString &income, qint64 cents)
    {
        Document d;
        d.typeCode = QStringLiteral("ФА");
        d.kind = DocKind::Sell;
        d.date = QDate(2026, 12, 10);
        d.partnerId = alfa;
        d.vatBase = Money{cents};
        d.lines = {line(QStringLiteral("411"), income, cents, alfa)};
        post(repo().insertDraft(d));
    }

    // 2026: sales 10 000,00 (411/702) and costs 3 000,00 (601), 1 000,00 (602) and 500,00 (603): 4 500,00.
    void tradingYear()
    {
        order(QStringLiteral("411"), QStringLiteral("702"), 1000000);
        order(QStringLiteral("601"), QStringLiteral("401"), 300000);
        order(QStringLiteral("602"), QStringLiteral("401"), 100000);
        order(QStringLiteral("603"), QStringLiteral("401"), 50000);
    }
};

} // namespace

class TestStatementRows : public QObject {
    Q_OBJECT

private slots:
    void linesByHand_data();
    void linesByHand();
    void profitTaxLeavesTheTaxRowsOut_data();
    void profitTaxLeavesTheTaxRowsOut();
    void deferredTaxByName_data();
    void deferredTaxByName();
};

// Each company's 2026, its lines as shown at 31.12.2026; a line not named is not compared.
//   allowance 491 / 419: the receivable 1 200,00 less its allowance 500,00 stands at 700,00 on 03210 and no other
//     liability than the VAT (07801 and 07831 200,00); the result 1 000,00 − 500,00 = 500,00; both sums 700,00.
//     The same after the mapping is reset; the company's own row of 491 keeps it a liability (07801 700,00).
//   plain tax: 10 000,00 of sales less 4 500,00 of costs, a profit of 5 500,00 before the tax of 550,00 booked by a
//     plain order (691/4520): 13000 4 500,00, 14100 5 500,00, 14200 550,00, 14400 4 950,00, 10500 0.
//   tax form and plain: the form's accrual of 400,00 (691/4541 with its note and basis) beside 150,00 by hand:
//     14200 550,00 once, 14400 4 950,00.
//   dividend: Дт 122 Кт 425 5 000,00 stands among the other liabilities, none to the personnel.
//   incomes: invoiced 10 000,00 of goods (702), 500,00 of interest (723), 300,00 of other income (709) and 1 500,00
//     for an asset sold (705): 15120 and 15100 10 000,00; 15400 300,00 + 1 500,00 = 1 800,00, of which only the
//     asset's 1 500,00 on 15430; 16300 500,00; 15000 11 800,00, 18000 12 300,00, the profit 12 300,00.
//   cost's turnovers: 602 on the company's own rows, its debit turnover on 10220 and its credit turnover on 15400;
//     a supplier's invoice Дт 602 Кт 401 1 000,00 stornoed, by reverse entry (Дт 401 Кт 602) or red storno: the
//     storno takes the debit back, nothing stays on either line.
//   deferred tax: 692 „Разходи за отсрочени данъци“ added to the chart, then the trading year and Дт 692 Кт 4520
//     200,00: 13000 4 500,00, 14100 5 500,00, 14200 200,00, 14400 5 300,00, nothing among the other costs; the same
//     after the mapping is reset, and the same for 692 added as „Други разходи“ and renamed so before the year, or
//     added in capitals; renamed from it to „Консултантски услуги“, 692 is a cost again: 10500 200,00, 13000
//     4 700,00, 14100 5 300,00, nothing on 14200.
void TestStatementRows::linesByHand_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("lines");
    const QString netted = QStringLiteral("03210 700,00; 03200 700,00; 07300 0,00; 07801 200,00; 07831 200,00; "
                                          "07800 200,00; 05600 500,00; 04500 700,00; 08500 700,00");
    QTest::newRow("a receivable's allowance on 491") << "491" << "BS" << netted;
    QTest::newRow("a receivable's allowance under 41") << "419" << "BS" << netted;
    QTest::newRow("a receivable's allowance, the mapping reset") << "491 reset" << "BS" << netted;
    // Booked on the receivable's own 411 beside Бета's 1 000,00 paid ahead: 411 keeps its shipped rows, its credit of
    // 1 200,00 − 500,00 − 1 000,00 = 300,00 among the advances received, not a receivable of −300,00.
    QTest::newRow("a receivable's allowance on its own account")
        << "411" << "BS" << "03210 0,00; 07301 300,00";
    QTest::newRow("an allowance the company mapped itself")
        << "491 own" << "BS" << "03210 1 200,00; 07801 700,00; 04500 1 200,00; 08500 1 200,00";
    QTest::newRow("the profit tax by a plain order")
        << "plain tax" << "PL" << "10500 0,00; 13000 4 500,00; 14100 5 500,00; 14200 550,00; 14400 4 950,00";
    QTest::newRow("the tax form's accrual beside one by hand")
        << "form and plain" << "PL" << "10500 0,00; 13000 4 500,00; 14100 5 500,00; 14200 550,00; 14400 4 950,00";
    QTest::newRow("dividends payable")
        << "dividend" << "BS" << "07811 0,00; 07810 0,00; 07801 5 000,00; 07800 5 000,00; 05510 -5 000,00";
    QTest::newRow("sales, interest, other income and an asset sold by invoices")
        << "incomes" << "PL"
        << "15120 10 000,00; 15100 10 000,00; 15400 1 800,00; 15430 1 500,00; 16300 500,00; 15000 11 800,00; "
           "16000 500,00; 18000 12 300,00; 14400 12 300,00";
    const QString nothing = QStringLiteral("10220 0,00; 10200 0,00; 15400 0,00; 13000 0,00; 18000 0,00; 14400 0,00");
    QTest::newRow("a cost's own turnover rows, its invoice stornoed by reverse entry") << "reverse" << "PL" << nothing;
    QTest::newRow("a cost's own turnover rows, its invoice stornoed in red") << "red" << "PL" << nothing;
    const QString deferred =
        QStringLiteral("10500 0,00; 13000 4 500,00; 14100 5 500,00; 14200 200,00; 14400 5 300,00");
    QTest::newRow("a deferred tax's account added to the chart") << "692" << "PL" << deferred;
    QTest::newRow("a deferred tax's account added, the mapping reset") << "692 reset" << "PL" << deferred;
    QTest::newRow("an account renamed to a deferred tax") << "692 renamed" << "PL" << deferred;
    QTest::newRow("a deferred tax's account added in capitals") << "692 capitals" << "PL" << deferred;
    QTest::newRow("a deferred tax's account renamed to a cost")
        << "692 renamed away" << "PL" << "10500 200,00; 13000 4 700,00; 14100 5 300,00; 14200 0,00; 14400 5 300,00";
}

void TestStatementRows::linesByHand()
{
    QFETCH(QString, company);
    QFETCH(QString, form);
    QFETCH(QString, lines);
    Books b;
    const StatementForms forms{b.d_(), Actor, false};
    if (company == QLatin1String("411")) {
        Document paid;
        paid.typeCode = QStringLiteral("МО");
        paid.date = QDate(2026, 12, 20);
        paid.lines = {b.line(QStringLiteral("503"), QStringLiteral("411"), 100000, b.partner(QStringLiteral("Бета")))};
        b.post(b.repo().insertDraft(paid));
        b.impairedSale(company);
    } else if (company.startsWith(QLatin1String("491")) || company == QLatin1String("419")) {
        if (company == QLatin1String("491 own"))
            QVERIFY(forms.addMap(stmtform::BalanceSheet, QStringLiteral("491"), stmtmeasure::CreditBalance,
                                 QStringLiteral("07801"))
                        .ok());
        b.impairedSale(company.left(3));
        // The row the impairment added is recorded; the company's own row leaves none to add.
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity = 'form_map' AND action = ?"),
                              {QStringLiteral("Сметка %1 намалява вземанията от клиенти в счетоводния баланс (ред 03210)")
                                   .arg(company.left(3))})
                     .toLongLong(),
                 company == QLatin1String("491 own") ? 0 : 1);
        if (company == QLatin1String("491 reset"))
            QVERIFY(forms.resetMap(stmtform::BalanceSheet).ok());
    } else if (company == QLatin1String("dividend")) {
        b.order(QStringLiteral("122"), QStringLiteral("425"), 500000);
    } else if (company == QLatin1String("incomes")) {
        b.invoiced(QStringLiteral("702"), 1000000);
        b.invoiced(QStringLiteral("723"), 50000);
        b.invoiced(QStringLiteral("709"), 30000);
        b.invoiced(QStringLiteral("705"), 150000);
    } else if (company == QLatin1String("reverse") || company == QLatin1String("red")) {
        const qint64 shipped = b.db->scalar(QStringLiteral("SELECT id FROM form_map WHERE form = 'PL' "
                                                           "AND prefix = '602'")).toLongLong();
        QVERIFY(forms.removeMap(shipped).ok());
        QVERIFY(forms.addMap(stmtform::IncomeStatement, QStringLiteral("602"), stmtmeasure::DebitTurnover,
                             QStringLiteral("10220")).ok());
        QVERIFY(forms.addMap(stmtform::IncomeStatement, QStringLiteral("602"), stmtmeasure::CreditTurnover,
                             QStringLiteral("15400")).ok());
        setSetting(*b.db, QStringLiteral("storno_reverse"),
                   company == QLatin1String("reverse") ? QStringLiteral("1") : QStringLiteral("0"));
        const qint64 bill = b.invoice(QStringLiteral("ФП"), DocKind::Buy, b.alfa, QDate(2026, 12, 10), 100000, 0);
        const OpResult storno =
            DocumentService{b.d_(), Actor, PostingAccounts{}}.storno(bill, QDate(2026, 12, 20));
        QVERIFY2(storno.ok(), qPrintable(storno.error));
    } else if (company.startsWith(QLatin1String("692"))) {
        AccountInput deferred;
        deferred.code = QStringLiteral("692");
        deferred.name = company == QLatin1String("692 capitals") ? QStringLiteral("РАЗХОДИ ЗА ОТСРОЧЕНИ ДАНЪЦИ")
                                                                 : QStringLiteral("Разходи за отсрочени данъци");
        deferred.kind = QStringLiteral("expense");
        const ChartService chart{b.d_(), Actor};
        if (company == QLatin1String("692 renamed")) {
            AccountInput other = deferred;
            other.name = QStringLiteral("Други разходи");
            QVERIFY(chart.save(other, true).ok());
            QVERIFY(chart.save(deferred, false).ok());
        } else {
            QVERIFY(chart.save(deferred, true).ok());
        }
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity = 'form_map' AND action = ?"),
                              {QStringLiteral("Сметка 692 се показва на ред 14200 „Разходи за данъци от печалбата“ в "
                                              "отчета за приходите и разходите")})
                     .toLongLong(),
                 1);
        if (company == QLatin1String("692 reset"))
            QVERIFY(forms.resetMap(stmtform::IncomeStatement).ok());
        if (company == QLatin1String("692 renamed away")) {
            AccountInput cost = deferred;
            cost.name = QStringLiteral("Консултантски услуги");
            QVERIFY(chart.save(cost, false).ok());
            QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity = 'form_map' AND "
                                                 "action = ?"),
                                  {QStringLiteral("Сметка 692 вече не се показва на ред 14200 „Разходи за данъци от "
                                                  "печалбата“ в отчета за приходите и разходите")})
                         .toLongLong(),
                     1);
        }
        b.tradingYear();
        b.order(QStringLiteral("692"), QStringLiteral("4520"), 20000);
    } else {
        b.tradingYear();
        if (company == QLatin1String("plain tax")) {
            b.order(QStringLiteral("691"), QStringLiteral("4520"), 55000);
        } else {
            b.order(QStringLiteral("691"), QStringLiteral("4541"), 40000,
                    ProfitTaxService::basisStart() + QStringLiteral("2026 г.: 10 % върху данъчна печалба 4 000,00"),
                    ProfitTaxService::accruedNote());
            b.order(QStringLiteral("691"), QStringLiteral("4520"), 15000);
        }
    }
    const FormStatement st = form == QLatin1String("BS") ? forms.balanceSheet(Year2026) : forms.incomeStatement(Year2026);
    QCOMPARE(st.unmapped, QStringList());
    const Lines wanted = linesOf(lines);
    Lines shown;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        shown.insert(it.key(), st.amount(it.key()).cents);
    QCOMPARE(shown, wanted);
}

// The trading year's 5 500,00 before the tax (as the income statement's 14100) at 10 %, beside what stands on a
// 692 renamed to a deferred tax (14200) or kept as „Други разходи“ (10500), or on a 792 the company mapped to 14200:
//   deferred tax expense Дт 692 Кт 4520 200,00: the base 5 500,00, the tax 550,00 (not 5 300,00 and 530,00);
//   deferred tax income Кт 692 or Кт 792 100,00: the base 5 500,00, not 5 600,00;
//   nothing on 692, or the accrual itself booked to 692 (550,00, added back as on 691): the base 5 500,00;
//   that accrual topped up by hand Дт 692 Кт 4541 50,00, or reduced Кт 692 Дт 4541 50,00, 692 named „Разходи за
//     текущи и отсрочени данъци“: 692 holds the current tax, so accrued 600,00 or 500,00 against 550,00 due, the
//     base 5 500,00 and nothing left out; 692 named of deferred taxes alone: a deferred tax of 50,00 or −50,00 left
//     out, accrued 550,00 as due and the base 5 500,00, read so before the accrual too;
//   the deferred tax Дт 692 Кт 4520 200,00 on the payable the current tax is then accrued to (Дт 691 Кт 4520): no
//     current tax, the accrual books the whole 550,00;
//   2025's tax of 100,00 (sales 1 000,00) accrued by the program Дт 692 Кт 4520, and 2026's deferred tax Дт 692
//     Кт 4520 200,00: no current tax, also for the accrual form offering 692 and 4520 again, so the accrual of 2026
//     to 691 and 4520 books the whole 550,00 (650,00 accrued in all) and 200,00 is left out;
//   2025's tax of 100,00 accrued Дт 691 Кт 4520, 2026's 550,00 booked by hand Дт 691 Кт 4520, and 2027's 200,00
//     (sales 2 000,00) accrued Дт 691 Кт 4541: 2026 is read by the payable accrued to before its end, so its 550,00
//     counts as accrued and the base stays 5 500,00 (not 4 950,00 and a tax of 495,00 for nothing accrued);
//   692 „Други разходи“ on the company's own row 14200, 2025's tax of 100,00 accrued there Дт 692 Кт 4541 and
//     2026's 550,00 booked by hand Дт 692 Кт 4541: accrued 550,00, so the accrual of 2026 is refused;
//   2025's tax of 100,00 accrued Дт 692 Кт 4541 and 2026's 200,00 booked by hand Дт 692 Кт 4541, 692 named
//     „Разходи за текущ и отсрочен данък“ (on 14200 by its name), or „Други разходи“ on the company's own row 14200
//     and 2026 accrued to 691: accrued 200,00 before the accrual of 2026, which books 350,00, and 550,00 after it
//     (450,00 accrued in all), the base 5 500,00 and nothing left out (not 750,00 accrued after, or 350,00 with
//     the 200,00 left out);
//   2025's tax of 100,00 accrued Дт 691 Кт 4541 and 2026's 200,00 booked by hand Дт 691 Кт 4541, 2026 accrued to
//     4520: accrued 200,00 before, so the form offers 350,00, and 550,00 after it (450,00 in all), the base
//     5 500,00 and nothing outside the accrual (not 5 300,00, 530,00 and 530,00 with 200,00 outside);
//   2025's tax of 100,00 accrued Дт 691 Кт 4541 and paid Дт 4541 Кт 503 by an order of 30.06.2026 under the
//     accrual's basis, or accrued Дт 691 Кт 4520 as a draft only, or posted and then reversed, and 2026's 550,00
//     booked by hand Дт 691 Кт 4541: the payment, the draft and the reversed accrual are no accrual, so the form
//     proposes 691 and 4541 (the paid accrual's or the program's own) and 2026 reads accrued 550,00, the base
//     5 500,00 and the tax 550,00 (not 4 950,00, 495,00 and 0 with 550,00 outside);
//   692 an ordinary cost: Дт 692 200,00 lowers the base to 5 300,00, the tax 530,00; so too once renamed from the
//     deferred tax to „Консултантски услуги“, or renamed in capitals after the company took its row 14200 off;
//   the company's own row 14200 of 692 stays when 692 is renamed „Консултантски услуги“, whether its name was
//     „Други разходи“ or the deferred tax's (the row it gained taken off, the company's added by hand).
void TestStatementRows::profitTaxLeavesTheTaxRowsOut_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<qint64>("base");
    QTest::addColumn<qint64>("tax");
    QTest::addColumn<qint64>("posted");
    QTest::addColumn<qint64>("accrued");
    QTest::addColumn<QString>("leftOut");
    QTest::newRow("deferred tax expense on 692") << "expense" << qint64(550000) << qint64(55000) << qint64(0)
                                                 << qint64(0) << "692 200,00";
    QTest::newRow("deferred tax income on 692") << "income" << qint64(550000) << qint64(55000) << qint64(0)
                                                << qint64(0) << "692 −100,00";
    QTest::newRow("deferred tax income on 792 mapped to 14200")
        << "792" << qint64(550000) << qint64(55000) << qint64(0) << qint64(0) << "792 −100,00";
    QTest::newRow("nothing on the deferred tax") << "none" << qint64(550000) << qint64(55000) << qint64(0) << qint64(0)
                                                 << "";
    QTest::newRow("the accrual booked to 692")
        << "accrual" << qint64(550000) << qint64(55000) << qint64(55000) << qint64(55000) << "";
    QTest::newRow("the accrual to 692 of current and deferred taxes topped up by hand")
        << "top-up" << qint64(550000) << qint64(55000) << qint64(60000) << qint64(55000) << "";
    QTest::newRow("the accrual to 692 of current and deferred taxes reduced by hand")
        << "reduction" << qint64(550000) << qint64(55000) << qint64(50000) << qint64(55000) << "";
    QTest::newRow("the accrual to 692 of deferred taxes beside a deferred tax expense by hand")
        << "deferred top-up" << qint64(550000) << qint64(55000) << qint64(55000) << qint64(55000) << "692 50,00";
    QTest::newRow("the accrual to 692 of deferred taxes beside a deferred tax income by hand")
        << "deferred reduction" << qint64(550000) << qint64(55000) << qint64(55000) << qint64(55000) << "692 −50,00";
    QTest::newRow("deferred and current tax on one payable")
        << "one payable" << qint64(550000) << qint64(55000) << qint64(55000) << qint64(55000) << "692 200,00";
    QTest::newRow("a deferred tax on last year's accrual accounts")
        << "last year's" << qint64(550000) << qint64(55000) << qint64(55000) << qint64(65000) << "692 200,00";
    QTest::newRow("by hand on last year's accrual account of a plain name")
        << "plain last year's" << qint64(550000) << qint64(55000) << qint64(55000) << qint64(10000) << "";
    QTest::newRow("by hand on last year's accrual account of current and deferred tax")
        << "current last year's" << qint64(550000) << qint64(55000) << qint64(55000) << qint64(45000) << "";
    QTest::newRow("by hand on last year's accrual account, the year accrued to another")
        << "plain to another" << qint64(550000) << qint64(55000) << qint64(55000) << qint64(45000) << "";
    QTest::newRow("by hand against the payable accrued to before, a later year accrued to another")
        << "earlier payable" << qint64(550000) << qint64(55000) << qint64(55000) << qint64(30000) << "";
    QTest::newRow("by hand against last year's payable, the year accrued to another")
        << "to another payable" << qint64(550000) << qint64(55000) << qint64(55000) << qint64(45000) << "";
    QTest::newRow("last year's tax paid under the accrual's basis")
        << "paid" << qint64(550000) << qint64(55000) << qint64(55000) << qint64(10000) << "";
    QTest::newRow("last year's accrual a draft")
        << "draft" << qint64(550000) << qint64(55000) << qint64(55000) << qint64(10000) << "";
    QTest::newRow("last year's accrual reversed")
        << "reversed" << qint64(550000) << qint64(55000) << qint64(55000) << qint64(10000) << "";
    QTest::newRow("692 an ordinary cost") << "cost" << qint64(530000) << qint64(53000) << qint64(0) << qint64(0) << "";
    QTest::newRow("renamed from the deferred tax")
        << "renamed away" << qint64(530000) << qint64(53000) << qint64(0) << qint64(0) << "";
    QTest::newRow("renamed in capitals, its row taken off")
        << "capitals" << qint64(530000) << qint64(53000) << qint64(0) << qint64(0) << "";
    QTest::newRow("the company's own row, renamed")
        << "own row" << qint64(550000) << qint64(55000) << qint64(0) << qint64(0) << "692 200,00";
    QTest::newRow("the company's own row of the deferred tax, renamed")
        << "own deferred row" << qint64(550000) << qint64(55000) << qint64(0) << qint64(0) << "692 200,00";
}

void TestStatementRows::profitTaxLeavesTheTaxRowsOut()
{
    QFETCH(QString, steps);
    QFETCH(qint64, base);
    QFETCH(qint64, tax);
    QFETCH(qint64, posted);
    QFETCH(qint64, accrued);
    QFETCH(QString, leftOut);
    Books b;
    const ChartService chart{b.d_(), Actor};
    const StatementForms forms{b.d_(), Actor, false};
    AccountInput account;
    account.code = QStringLiteral("692");
    account.name = QStringLiteral("Други разходи");
    account.kind = QStringLiteral("expense");
    QVERIFY(chart.save(account, true).ok());
    const auto ownRow = [&] {
        const qint64 row = b.db->scalar(QStringLiteral("SELECT id FROM form_map WHERE form = 'PL' AND prefix = '692'"))
                               .toLongLong();
        if (row > 0)
            QVERIFY(forms.removeMap(row).ok());
    };
    if (steps == QLatin1String("own row") || steps.startsWith(QLatin1String("plain"))) {
        QVERIFY(forms.addMap(stmtform::IncomeStatement, QStringLiteral("692"), stmtmeasure::NetDebit,
                             QStringLiteral("14200"))
                    .ok());
    } else if (steps != QLatin1String("cost")) {
        if (steps == QLatin1String("top-up") || steps == QLatin1String("reduction"))
            account.name = QStringLiteral("Разходи за текущи и отсрочени данъци");
        else if (steps == QLatin1String("current last year's"))
            account.name = QStringLiteral("Разходи за текущ и отсрочен данък");
        else
            account.name = QStringLiteral("Разходи за отсрочени данъци");
        QVERIFY(chart.save(account, false).ok());
    }
    if (steps == QLatin1String("own deferred row")) {
        ownRow();
        QVERIFY(forms.addMap(stmtform::IncomeStatement, QStringLiteral("692"), stmtmeasure::NetDebit,
                             QStringLiteral("14200"))
                    .ok());
    } else if (steps == QLatin1String("capitals")) {
        ownRow();
        account.name = QStringLiteral("РАЗХОДИ ЗА ОТСРОЧЕНИ ДАНЪЦИ");
        QVERIFY(chart.save(account, false).ok());
    }
    if (steps == QLatin1String("renamed away") || steps.startsWith(QLatin1String("own"))) {
        account.name = QStringLiteral("Консултантски услуги");
        QVERIFY(chart.save(account, false).ok());
    }
    b.tradingYear();
    const ProfitTaxService service{b.d_(), Actor};
    if (steps == QLatin1String("expense") || steps == QLatin1String("cost") || steps == QLatin1String("renamed away")
        || steps == QLatin1String("capitals") || steps.startsWith(QLatin1String("own"))) {
        b.order(QStringLiteral("692"), QStringLiteral("4520"), 20000);
    } else if (steps == QLatin1String("income")) {
        b.order(QStringLiteral("4520"), QStringLiteral("692"), 10000);
    } else if (steps == QLatin1String("792")) {
        b.account(QStringLiteral("792"), QStringLiteral("active_passive"), QStringLiteral("7"));
        QVERIFY(forms.addMap(stmtform::IncomeStatement, QStringLiteral("792"), stmtmeasure::NetDebit,
                             QStringLiteral("14200"))
                    .ok());
        b.order(QStringLiteral("4520"), QStringLiteral("792"), 10000);
    } else if (steps == QLatin1String("accrual") || steps.endsWith(QLatin1String("top-up"))
               || steps.endsWith(QLatin1String("reduction"))) {
        // Of deferred taxes alone, the line by hand goes first and reads the same before the accrual and after it.
        const bool deferred = steps.startsWith(QLatin1String("deferred"));
        const auto byHand = [&] {
            if (steps.endsWith(QLatin1String("top-up")))
                b.order(QStringLiteral("692"), QStringLiteral("4541"), 5000);
            else if (steps.endsWith(QLatin1String("reduction")))
                b.order(QStringLiteral("4541"), QStringLiteral("692"), 5000);
        };
        if (deferred) {
            byHand();
            QCOMPARE(service.compute(2026).posted.cents, 0);
            QCOMPARE(service.compute(2026, QStringLiteral("4541"), QStringLiteral("692")).posted.cents, 0);
        }
        const OpResult accrual = service.accrue(2026, QStringLiteral("692"), QStringLiteral("4541"), true);
        QVERIFY2(accrual.ok(), qPrintable(accrual.error));
        if (deferred)
            QCOMPARE(service.accrue(2026, QStringLiteral("692"), QStringLiteral("4541"), true).error,
                     QStringLiteral("Корпоративният данък за 2026 г. вече е начислен."));
        else
            byHand();
    } else if (steps == QLatin1String("one payable")) {
        b.order(QStringLiteral("692"), QStringLiteral("4520"), 20000);
        const OpResult accrual = service.accrue(2026, QStringLiteral("691"), QStringLiteral("4520"), true);
        QVERIFY2(accrual.ok(), qPrintable(accrual.error));
    } else if (steps == QLatin1String("last year's")) {
        b.order(QStringLiteral("411"), QStringLiteral("702"), 100000, {}, {}, QDate(2025, 12, 31));
        const OpResult accrual = service.accrue(2025, QStringLiteral("692"), QStringLiteral("4520"), true);
        QVERIFY2(accrual.ok(), qPrintable(accrual.error));
        b.order(QStringLiteral("692"), QStringLiteral("4520"), 20000);
        QCOMPARE(service.compute(2026).posted.cents, 0);
        QCOMPARE(service.compute(2026, QStringLiteral("4520"), QStringLiteral("692")).posted.cents, 0);
        const OpResult current = service.accrue(2026, QStringLiteral("691"), QStringLiteral("4520"), true);
        QVERIFY2(current.ok(), qPrintable(current.error));
    } else if (steps == QLatin1String("plain last year's")) {
        // The view, the close's check and the accrual form alike see the tax booked by hand.
        b.order(QStringLiteral("411"), QStringLiteral("702"), 100000, {}, {}, QDate(2025, 12, 31));
        QVERIFY(service.accrue(2025, QStringLiteral("692"), QStringLiteral("4541"), true).ok());
        b.order(QStringLiteral("692"), QStringLiteral("4541"), 55000);
        QCOMPARE(service.compute(2026).posted.cents, 55000);
        QCOMPARE(service.compute(2026, QStringLiteral("4541"), QStringLiteral("691")).posted.cents, 55000);
        QCOMPARE(service.accrue(2026, QStringLiteral("691"), QStringLiteral("4541"), true).error,
                 QStringLiteral("Корпоративният данък за 2026 г. вече е начислен."));
    } else if (steps == QLatin1String("current last year's") || steps == QLatin1String("plain to another")) {
        // The form books what is left of the tax, and the view then reads the line by hand as before.
        b.order(QStringLiteral("411"), QStringLiteral("702"), 100000, {}, {}, QDate(2025, 12, 31));
        QVERIFY(service.accrue(2025, QStringLiteral("692"), QStringLiteral("4541"), true).ok());
        b.order(QStringLiteral("692"), QStringLiteral("4541"), 20000);
        const QString expense =
            steps == QLatin1String("plain to another") ? QStringLiteral("691") : QStringLiteral("692");
        QCOMPARE(service.compute(2026).posted.cents, 20000);
        QCOMPARE(service.compute(2026).taxRowAccounts.size(), 0);
        QCOMPARE(service.compute(2026, QStringLiteral("4541"), expense).posted.cents, 20000);
        QVERIFY(service.accrue(2026, expense, QStringLiteral("4541"), true).ok());
        QCOMPARE(service.accrue(2026, expense, QStringLiteral("4541"), true).error,
                 QStringLiteral("Корпоративният данък за 2026 г. вече е начислен."));
    } else if (steps == QLatin1String("to another payable")) {
        b.order(QStringLiteral("411"), QStringLiteral("702"), 100000, {}, {}, QDate(2025, 12, 31));
        QVERIFY(service.accrue(2025, QStringLiteral("691"), QStringLiteral("4541"), true).ok());
        b.order(QStringLiteral("691"), QStringLiteral("4541"), 20000);
        QCOMPARE(service.compute(2026).posted.cents, 20000);
        const ProfitTaxComputation form = service.compute(2026, QStringLiteral("4520"), QStringLiteral("691"));
        QCOMPARE(form.tax.cents - form.posted.cents, 35000);
        QVERIFY(service.accrue(2026, QStringLiteral("691"), QStringLiteral("4520"), true).ok());
        QCOMPARE(service.accrue(2026, QStringLiteral("691"), QStringLiteral("4520"), true).error,
                 QStringLiteral("Корпоративният данък за 2026 г. вече е начислен."));
    } else if (steps == QLatin1String("paid") || steps == QLatin1String("draft")
               || steps == QLatin1String("reversed")) {
        b.order(QStringLiteral("411"), QStringLiteral("702"), 100000, {}, {}, QDate(2025, 12, 31));
        if (steps == QLatin1String("paid")) {
            QVERIFY(service.accrue(2025, QStringLiteral("691"), QStringLiteral("4541"), true).ok());
            b.order(QStringLiteral("4541"), QStringLiteral("503"), 10000,
                    ProfitTaxService::basisStart() + QStringLiteral("2025 г."), {}, QDate(2026, 6, 30));
        } else {
            const OpResult accrual =
                service.accrue(2025, QStringLiteral("691"), QStringLiteral("4520"), steps == QLatin1String("reversed"));
            QVERIFY(accrual.ok());
            if (steps == QLatin1String("reversed"))
                QVERIFY(DocumentService(b.d_(), Actor, PostingAccounts{}).storno(accrual.id, QDate(2025, 12, 31)).ok());
        }
        b.order(QStringLiteral("691"), QStringLiteral("4541"), 55000);
        const auto proposed =
            service.lastAccrualAccounts(ProfitTaxService::basisStart() + QLatin1Char('%'), 2026);
        QCOMPARE(proposed.first, steps == QLatin1String("paid") ? QStringLiteral("691") : QString());
        QCOMPARE(proposed.second, steps == QLatin1String("paid") ? QStringLiteral("4541") : QString());
        QCOMPARE(service.compute(2026, QStringLiteral("4541"), QStringLiteral("691")).posted.cents, 55000);
        QCOMPARE(service.accrue(2026, QStringLiteral("691"), QStringLiteral("4541"), true).error,
                 QStringLiteral("Корпоративният данък за 2026 г. вече е начислен."));
    } else if (steps == QLatin1String("earlier payable")) {
        b.order(QStringLiteral("411"), QStringLiteral("702"), 100000, {}, {}, QDate(2025, 12, 31));
        QVERIFY(service.accrue(2025, QStringLiteral("691"), QStringLiteral("4520"), true).ok());
        b.order(QStringLiteral("691"), QStringLiteral("4520"), 55000);
        b.order(QStringLiteral("411"), QStringLiteral("702"), 200000, {}, {}, QDate(2027, 12, 31));
        QVERIFY(service.accrue(2027, QStringLiteral("691"), QStringLiteral("4541"), true).ok());
    }
    const ProfitTaxComputation c = service.compute(2026);
    QCOMPARE(c.accountingResult.cents, base);
    QCOMPARE(service.accountingResult(2026).cents, base);
    QCOMPARE(c.tax.cents, tax);
    QCOMPARE(c.posted.cents, posted);
    QCOMPARE(c.outside.cents, 0);
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM entries WHERE note = ?"),
                          {ProfitTaxService::accruedNote()})
                 .toLongLong(),
             accrued);
    QStringList left;
    for (const auto &[code, amount] : c.taxRowAccounts)
        left << code + QLatin1Char(' ') + amount.toString();
    QCOMPARE(left.join(QStringLiteral("; ")), leftOut);
}

// An account added under its name (or, in a file upgraded from before the program read names, given 14200 by the
// upgrade), then Дт it Кт 401 120,00 in the trading year: a deferred tax's own name, in any case and with the current
// tax beside it, or as their cost or income, puts it on 14200 and the base stays 5 500,00 (tax 550,00); interest, a
// fine, a fee or another cost that names a deferral of tax or deferred taxes is a cost of its own row, 5 380,00 and
// 538,00, and so is a deferred tax renamed to a cost, the row its name gave taken off.
void TestStatementRows::deferredTaxByName_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("taxRow");
    QTest::addColumn<qint64>("tax");
    QTest::addColumn<bool>("upgraded");
    QTest::addColumn<QString>("renamed");
    QTest::newRow("deferred taxes") << "692" << "Разходи за отсрочени данъци" << true << qint64(55000) << false << "";
    QTest::newRow("a deferred tax, in capitals") << "692" << "ОТСРОЧЕН ДАНЪК" << true << qint64(55000) << false << "";
    QTest::newRow("deferred tax assets and liabilities")
        << "692" << "Разходи/приходи от отсрочени данъчни активи и пасиви" << true << qint64(55000) << false << "";
    QTest::newRow("current and deferred taxes")
        << "692" << "Разходи за текущи и отсрочени данъци" << true << qint64(55000) << false << "";
    QTest::newRow("costs - deferred taxes") << "698" << "Разходи - отсрочени данъци" << true << qint64(55000) << false
                                            << "";
    QTest::newRow("interest on a deferred payment of taxes")
        << "623" << "Лихви по отсрочено плащане на данъци" << false << qint64(53800) << false << "";
    QTest::newRow("interest on deferred tax liabilities")
        << "623" << "ЛИХВИ ПО ОТСРОЧЕНИ ДАНЪЧНИ ЗАДЪЛЖЕНИЯ" << false << qint64(53800) << false << "";
    QTest::newRow("costs of a tax deferral")
        << "699" << "Разходи по отсрочване на данъци" << false << qint64(53800) << false << "";
    QTest::newRow("income of deferred taxes") << "692" << "Приходи от отсрочени данъци" << true << qint64(55000) << false
                                              << "";
    QTest::newRow("costs by deferred taxes, a dash and brackets")
        << "692" << "РАЗХОДИ (ПРИХОДИ) ПО ОТСРОЧЕНИ ДАНЪЦИ – КОРПОРАТИВЕН" << true << qint64(55000) << false << "";
    QTest::newRow("the tax on profit, deferred")
        << "692" << "РАЗХОДИ ЗА ДАНЪК ВЪРХУ ПЕЧАЛБАТА – ОТСРОЧЕН ДАНЪК" << true << qint64(55000) << false << "";
    QTest::newRow("the tax on income, deferred")
        << "692" << "Разходи за данък върху дохода – отсрочен данък" << true << qint64(55000) << false << "";
    QTest::newRow("a shortened cost of deferred taxes")
        << "692" << "Разх. за отсрочени данъци" << true << qint64(55000) << false << "";
    QTest::newRow("a change of deferred taxes")
        << "692" << "Изменение на отсрочените данъци" << true << qint64(55000) << false << "";
    QTest::newRow("penalties for deferred taxes, in capitals")
        << "695" << "НЕУСТОЙКИ ЗА ОТСРОЧЕНИ ДАНЪЦИ" << false << qint64(53800) << false << "";
    QTest::newRow("fines for deferred taxes")
        << "695" << "Глоби за отсрочени данъци" << false << qint64(53800) << false << "";
    QTest::newRow("fees on deferred taxes, in capitals")
        << "696" << "ТАКСИ ПО ОТСРОЧЕНИ ДАНЪЦИ" << false << qint64(53800) << false << "";
    QTest::newRow("costs of fines for deferred taxes")
        << "695" << "Разходи за глоби по отсрочени данъци" << false << qint64(53800) << false << "";
    QTest::newRow("upgraded, renamed to a cost")
        << "698" << "Разходи - отсрочени данъци" << false << qint64(53800) << true << "Разходи за реклама";
    QTest::newRow("upgraded current and deferred, renamed to a cost")
        << "692" << "Разходи за текущи и отсрочени данъци" << false << qint64(53800) << true << "Разходи за реклама";
    QTest::newRow("upgraded, renamed to another deferred tax")
        << "698" << "Разходи - отсрочени данъци" << true << qint64(55000) << true << "Отсрочени данъци";
}

void TestStatementRows::deferredTaxByName()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(bool, taxRow);
    QFETCH(qint64, tax);
    QFETCH(bool, upgraded);
    QFETCH(QString, renamed);
    Books b;
    AccountInput account;
    account.code = code;
    account.name = name;
    account.kind = QStringLiteral("expense");
    QVERIFY(ChartService(b.d_(), Actor).save(account, true).ok());
    // The row the upgrade gave a cost account named after a deferral of tax.
    if (upgraded)
        b.db->exec(QStringLiteral("INSERT OR IGNORE INTO form_map (form, prefix, measure, line_code) VALUES ('PL', ?, "
                                  "'net_debit', '14200')"),
                   {code});
    if (!renamed.isEmpty()) {
        account.name = renamed;
        QVERIFY(ChartService(b.d_(), Actor).save(account, false).ok());
    }
    b.tradingYear();
    b.order(code, QStringLiteral("401"), 12000);
    const ProfitTaxComputation c = ProfitTaxService(b.d_(), Actor).compute(2026);
    QCOMPARE(StatementForms::onProfitTaxRow(b.d_(), {code}).size(), taxRow ? 1 : 0);
    QCOMPARE(c.accountingResult.cents, taxRow ? 550000 : 538000);
    QCOMPARE(c.tax.cents, tax);
}

QTEST_GUILESS_MAIN(TestStatementRows)
#include "tst_statementrows.moc"
