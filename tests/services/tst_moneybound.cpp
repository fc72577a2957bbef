// The bound of money: an amount past it is refused wherever a document line comes in, and at it the year's
// reports still read; a file written before the bound says so in the reports instead of failing.

#include "saftfixture.h"

#include "services/assets.h"
#include "services/bank.h"
#include "services/closing.h"
#include "services/deferrals.h"
#include "services/entryimport.h"
#include "services/exchange.h"
#include "services/openings.h"
#include "services/reports.h"
#include "services/statementforms.h"
#include "services/vatfiles.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

// 99 999 999 999,99 EUR, the largest amount taken.
constexpr qint64 Bound = 9'999'999'999'999;
// Two lines of it pass 64 bits: 46 116 860 184 273 879,04 EUR.
constexpr qint64 HalfOf64Bits = qint64(1) << 62;

const QString Past = QStringLiteral(" EUR е твърде голяма: най-много 99\u00A0999\u00A0999\u00A0999,99 EUR.");
const QString OutOfRange = QStringLiteral("Сборът на сумите излиза извън обхвата на числата: във файла има суми над "
                                          "99\u00A0999\u00A0999\u00A0999,99 EUR, най-голямата, която програмата приема.");

EntryLine line(const QString &debit, const QString &credit, qint64 cents)
{
    EntryLine l;
    l.debit = debit;
    l.credit = credit;
    l.amount = Money{cents};
    return l;
}

DocumentInput memorial()
{
    DocumentInput in;
    in.typeCode = QStringLiteral("МО");
    in.date = Day;
    in.basis = QStringLiteral("Голяма сума");
    return in;
}

// An MT940 statement of the company's account on 20.03.2026: the opening, one credit and the closing (cents).
QByteArray statement(qint64 opening, qint64 movement, qint64 closing)
{
    const auto amount = [](qint64 cents) {
        return QByteArray::number(cents / 100) + ',' + QByteArray::number(cents % 100).rightJustified(2, '0');
    };
    return ":20:STMT\n:25:BG80BNBG96611020345678\n:28C:1/1\n:60F:C260319EUR" + amount(opening) + "\n:61:2603200320C"
           + amount(movement) + "NTRFNONREF\n:86:Голямо плащане\n:62F:C260320EUR" + amount(closing) + "\n";
}

} // namespace

class TestMoneyBound : public QObject {
    Q_OBJECT

private slots:
    void documentsPastTheBound_data();
    void documentsPastTheBound();
    void reportsAtTheBound();
    void reportsOfAnOlderFile();
    void amountsAtTheBound_data();
    void amountsAtTheBound();
};

void TestMoneyBound::documentsPastTheBound_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");
    QTest::newRow("an order one cent past, from the form")
        << "order" << QStringLiteral("Сумата 100\u00A0000\u00A0000\u00A0000,00") + Past;
    QTest::newRow("two lines passing 64 bits, posted at once")
        << "lines" << QStringLiteral("Сумата 46\u00A0116\u00A0860\u00A0184\u00A0273\u00A0879,04") + Past;
    QTest::newRow("an invoice past the bound")
        << "invoice" << QStringLiteral("Сумата 100\u00A0000\u00A0000\u00A0000,00") + Past;
    QTest::newRow("the exchange file's document")
        << "exchange" << QStringLiteral("Документ 1 (МО 7): Сумата 100\u00A0000\u00A0000\u00A0000,00") + Past;
    QTest::newRow("an opening balance")
        << "opening" << QStringLiteral("Сумата 100\u00A0000\u00A0000\u00A0000,00") + Past;
}

// Each way in refuses the amount past the bound and leaves the file as it was.
void TestMoneyBound::documentsPastTheBound()
{
    QFETCH(QString, path);
    QFETCH(QString, error);
    SaftBooks b;
    const QString before = snapshot(b.d());
    QString refusal;
    if (path == QLatin1String("order")) {
        refusal = b.service().save(PostBooks::order(QStringLiteral("602"), QStringLiteral("503"), Bound + 1), false).error;
    } else if (path == QLatin1String("lines")) {
        refusal = b.service()
                      .saveLines(memorial(), {line(QStringLiteral("602"), QStringLiteral("503"), HalfOf64Bits),
                                              line(QStringLiteral("602"), QStringLiteral("503"), HalfOf64Bits)},
                                 true)
                      .error;
    } else if (path == QLatin1String("invoice")) {
        refusal = b.service()
                      .save(PostBooks::single(QStringLiteral("ФА"), b.bgWithVat, QStringLiteral("702"), Bound + 1), true)
                      .error;
    } else if (path == QLatin1String("exchange")) {
        const QByteArray file = R"({"format": "orx-exchange", "version": 1, "documents": [{"type": "МО",
            "number": "7", "date": "2026-03-10", "lines": [{"debit": "602", "credit": "503",
            "amount": "100000000000.00"}]}]})";
        refusal = ExchangeService{b.d(), QStringLiteral("Иван Петров")}.importJson(file).error;
    } else if (path == QLatin1String("opening")) {
        refusal = OpeningBalanceService{b.d(), QStringLiteral("Иван Петров")}
                      .set(2026, QStringLiteral("503"), 0, Money{Bound + 1})
                      .error;
    }
    QCOMPARE(refusal, error);
    QCOMPARE(snapshot(b.d()), before);
}

// The largest amounts taken, three times in March (two received in the bank) beside a sale of 100,00 with 20,00 VAT and a purchase of 50,00
// with 10,00: the trial balance, the income statement, the balance sheet and the month's SAF-T file read them. By
// hand: 503 takes 2 × 99 999 999 999,99 in and gives one out; the year's result is one bound and 50,00 of income
// over expense; the journal moves 3 × 99 999 999 999,99 + 180,00 = 300 000 000 179,97 each way.
void TestMoneyBound::reportsAtTheBound()
{
    SaftBooks b;
    DocumentInput sale = invoice(b.bgWithVat, {goodsLine(QStringLiteral("Кафе"), 1'000'000, 100'000'000)});
    sale.typeCode = QStringLiteral("ФА");
    QVERIFY(b.save(sale) > 0);
    DocumentInput purchase = invoice(b.bgWithVat, {goodsLine(QStringLiteral("Канцелария"), 1'000'000, 50'000'000)});
    purchase.typeCode = QStringLiteral("ФП");
    purchase.number = QStringLiteral("0000000123");
    QVERIFY(b.save(purchase) > 0);
    DocumentInput bank = memorial();
    bank.typeCode = QStringLiteral("БИ");
    const OpResult income = b.service().saveLines(
        bank, {line(QStringLiteral("503"), QStringLiteral("702"), Bound), line(QStringLiteral("503"), QStringLiteral("702"), Bound)},
        true);
    QVERIFY2(income.ok(), qPrintable(income.error));
    const OpResult expense =
        b.service().saveLines(memorial(), {line(QStringLiteral("602"), QStringLiteral("503"), Bound)}, true);
    QVERIFY2(expense.ok(), qPrintable(expense.error));
    // The journal import takes the bound too, as a draft that the reports do not count.
    const EntryImportResult imported =
        EntryImport(b.d(), QStringLiteral("Иван Петров")).importCsv(QStringLiteral("10.03.2026;МО;1;Наем;602;503;99 999 999 999,99"), false);
    QCOMPARE(imported.error, QString());

    const ReportRange year{QDate(2026, 1, 1), QDate(2026, 12, 31)};
    const TrialBalance tb = Reports{b.d()}.trialBalance(year, false);
    QCOMPARE(tb.debit.cents, 30'000'000'017'997);
    QCOMPARE(tb.credit.cents, 30'000'000'017'997);
    QCOMPARE(tb.closingDebit.cents, 2 * Bound + 18000); // 503, 602, 411 and 4531
    QCOMPARE(tb.closingCredit.cents, 2 * Bound + 18000); // 702, 4532 and 401
    const TrialBalance march = Reports{b.d()}.trialBalance(ReportRange::month(Day), false);
    QCOMPARE(march.debit.cents, 30'000'000'017'997);

    const StatementForms forms{b.d(), QString()};
    const FormStatement pl = forms.incomeStatement(year);
    QCOMPARE(forms.netResult(pl, false).cents, Bound + 5000);
    QCOMPARE(forms.balanceSheet(year).amount(QStringLiteral("05600")).cents, Bound + 5000);

    QString error;
    const QByteArray xml = b.saft().monthly(2026, 3, &error);
    QCOMPARE(error, QString());
    QVERIFY(xml.contains("<TotalDebit>300000000179.97</TotalDebit>"));
    QVERIFY(xml.contains("<TotalCredit>300000000179.97</TotalCredit>"));
}

// A file with two lines that pass 64 bits together, written before the bound was kept: the reports say why they
// cannot be read.
void TestMoneyBound::reportsOfAnOlderFile()
{
    SaftBooks b;
    const qint64 doc = b.oneLineDocument(QStringLiteral("МО"), QStringLiteral("order"), QStringLiteral("2026-03-10"),
                                         QStringLiteral("602"), QStringLiteral("503"), false);
    b.db->exec(QStringLiteral("UPDATE entries SET amount_cents = ? WHERE document_id = ?"), {HalfOf64Bits, doc});
    b.db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                              "VALUES (?, 2, '602', '503', ?)"),
               {doc, HalfOf64Bits});
    b.db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = '1' WHERE id = ?"), {doc});
    const ReportRange year{QDate(2026, 1, 1), QDate(2026, 12, 31)};
    try {
        Reports{b.d()}.trialBalance(year, false);
        QFAIL("The trial balance read past 64 bits");
    } catch (const DbError &e) {
        QCOMPARE(e.message, OutOfRange);
    }
}

void TestMoneyBound::amountsAtTheBound_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("cents");   // the amount entered
    QTest::addColumn<QString>("error");  // empty: taken
    QTest::addColumn<QString>("written"); // what a taken amount leads to

    const QString past = QStringLiteral("Сумата 100\u00A0000\u00A0000\u00A0000,00") + Past;
    // Two orders of 602 at the bound: 199 999 999 999,98 closed in two lines, each at the bound.
    QTest::newRow("the year's close past the bound")
        << "close" << Bound << QString()
        << "123/602 9999999999999 Приключване на сметка 602; 123/602 9999999999999 Приключване на сметка 602";
    // One month: the whole is the month's part.
    QTest::newRow("a deferral's part at the bound")
        << "deferral" << Bound << QString() << "602/490 9999999999999 Абонамент · 03.2026";
    QTest::newRow("a deferral one cent past") << "deferral" << Bound + 1
                                              << QStringLiteral("Разсрочване „Абонамент“: ") + past << QString();
    // 99 999 999 999,99 at 12 % a year: 999 999 999,9999 a month, 1 000 000 000,00 rounded.
    QTest::newRow("an asset's cost at the bound")
        << "asset" << Bound << QString() << "603/241 100000000000";
    QTest::newRow("an asset's cost one cent past")
        << "asset" << Bound + 1 << QStringLiteral("Отчетна стойност на актив ДА-1: ") + past << QString();
    // "99999999999.99" and "-99999999999.99" fit the 15 characters; "1099999999999.89" has 16.
    QTest::newRow("a VAT ledger's amount at the bound") << "vat" << Bound << QString() << "99999999999.99";
    QTest::newRow("a VAT ledger's amount too long for its field")
        << "vat" << qint64(109'999'999'999'989)
        << "Файловете за НАП не са създадени: в PRODAGBI.TXT сумата 1\u00A0099\u00A0999\u00A0999\u00A0999,89 в колона 11 "
           "на документ № 0000000042 от 10.03.2026 (вид 01) не се побира в полето от 15 знака."
        << QString();
    QTest::newRow("a statement's movement at the bound") << "movement" << Bound << QString() << "9999999999999";
    QTest::newRow("a statement's movement one cent past")
        << "movement" << Bound + 1
        << QStringLiteral("Движението в поле :61: „2603200320C100000000000,00NTRFNONREF“ не се приема. ") + past
        << QString();
    // 0,01 and the bound less 0,01 in make a closing balance at the bound.
    QTest::newRow("a statement's closing balance at the bound") << "closing" << Bound << QString() << "9999999999999";
    QTest::newRow("a statement's closing balance one cent past")
        << "closing" << Bound + 1 << QStringLiteral("Крайното салдо в поле :62F: не се приема. ") + past << QString();
    // 195 582 999 999,99 лв. / 1,95583 = 99 999 999 999,9949 EUR: the bound; 195 583 000 000,00 лв. are
    // 100 000 000 000,00 EUR.
    QTest::newRow("an opening balance in leva at the bound")
        << "leva" << qint64(19'558'299'999'999) << QString() << "503 9999999999999";
    QTest::newRow("an opening balance in leva one cent past in euro")
        << "leva" << qint64(19'558'300'000'000) << QStringLiteral("Ред 1: ") + past << QString();
}

// Amounts at the bound are taken where they are entered and lead to documents and files that hold them; one cent
// past, or a value longer than its field, is refused there, naming it, and the file stays as it was.
void TestMoneyBound::amountsAtTheBound()
{
    QFETCH(QString, path);
    QFETCH(qint64, cents);
    QFETCH(QString, error);
    QFETCH(QString, written);
    SaftBooks b;
    const QString user = QStringLiteral("Иван Петров");
    b.account(QStringLiteral("123"), QStringLiteral("passive"));
    b.account(QStringLiteral("490"), QStringLiteral("active"));
    const QString before = snapshot(b.d());
    OpResult r;
    QString outcome;
    if (path == QLatin1String("close")) {
        for (int i = 0; i < 2; ++i)
            QCOMPARE(b.service().saveLines(memorial(), {line(QStringLiteral("602"), QStringLiteral("503"), cents)}, true).error,
                     QString());
        r = ClosingService{b.d(), user}.closeYear(2026);
        outcome = b.PostBooks::lines(r.id).join(QStringLiteral("; "));
    } else if (path == QLatin1String("deferral")) {
        Deferral d;
        d.kind = QStringLiteral("expense");
        d.name = QStringLiteral("Абонамент");
        d.total = Money{cents};
        d.start = QDate(2026, 3, 1);
        d.end = QDate(2026, 3, 31);
        d.balanceAccount = QStringLiteral("490");
        d.resultAccount = QStringLiteral("602");
        const DeferralService deferrals(b.d(), user);
        r = deferrals.save(d);
        if (r.ok()) {
            r = deferrals.run(2026, 3, true);
            outcome = b.PostBooks::lines(r.id).join(QStringLiteral("; "));
        }
    } else if (path == QLatin1String("asset")) {
        FixedAsset a;
        a.inventoryNo = QStringLiteral("ДА-1");
        a.name = QStringLiteral("Съоръжение");
        a.accountCode = QStringLiteral("203");
        a.commissionedOn = QDate(2026, 2, 1);
        a.cost = Money{cents};
        a.rate = Decimal{12'000'000};
        const AssetService assets{b.d(), user};
        r = assets.save(a);
        if (r.ok()) {
            r = assets.accrue(2026, 3, true);
            QSqlQuery q = b.db->exec(QStringLiteral("SELECT debit_code || '/' || credit_code || ' ' || amount_cents FROM "
                                                    "entries WHERE document_id = ?"),
                                     {r.id});
            outcome = q.next() ? q.value(0).toString() : QString();
        }
    } else if (path == QLatin1String("vat")) {
        VatLedgerRow row;
        row.no = 1;
        row.docCode = QStringLiteral("01");
        row.number = QStringLiteral("0000000042");
        row.date = Day;
        row.amounts = {{9, Money{-Bound}}, {11, Money{cents}}};
        VatLedger sales;
        sales.rows = {row};
        NapHeader header;
        header.vatNumber = QStringLiteral("BG175074752");
        header.year = 2026;
        header.month = 3;
        const NapFiles files = buildNapFiles(header, {}, sales, {}, {});
        r.error = files.problem;
        // The record's head has 167 characters; columns 9, 10 and 11 follow, 15 each.
        outcome = QString::fromLatin1(files.sales.mid(167 + 30, 15)).trimmed();
        if (r.ok())
            QCOMPARE(QString::fromLatin1(files.sales.mid(167, 15)).trimmed(), QStringLiteral("-99999999999.99"));
    } else if (path == QLatin1String("movement") || path == QLatin1String("closing")) {
        const bool closing = path == QLatin1String("closing");
        const QByteArray file = closing ? statement(1, Bound - 1, cents) : statement(0, cents, cents);
        r = BankService{b.d(), user}.importStatement(file, QStringLiteral("голямо.sta"), 0);
        outcome = b.db->scalar(QStringLiteral("SELECT closing_cents FROM bank_statements WHERE document_id = ?"), {r.id})
                      .toString();
    } else if (path == QLatin1String("leva")) {
        r = OpeningBalanceService{b.d(), user}.importCsv(
            2026, QStringLiteral("503;;%1;0").arg(Money{cents}.toPlainString()), true);
        outcome = b.db->scalar(QStringLiteral("SELECT account_code || ' ' || amount_cents FROM opening_balances"))
                      .toString();
    }
    QCOMPARE(r.error, error);
    if (!error.isEmpty()) {
        QCOMPARE(snapshot(b.d()), before);
        return;
    }
    QCOMPARE(outcome, written);
}

QTEST_GUILESS_MAIN(TestMoneyBound)

#include "tst_moneybound.moc"
