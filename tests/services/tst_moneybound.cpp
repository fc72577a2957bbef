// The bound of money: an amount past it is refused wherever a document line comes in, and at it the year's
// reports still read; a file written before the bound says so in the reports instead of failing.

#include "saftfixture.h"

#include "services/entryimport.h"
#include "services/exchange.h"
#include "services/openings.h"
#include "services/reports.h"
#include "services/statementforms.h"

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

} // namespace

class TestMoneyBound : public QObject {
    Q_OBJECT

private slots:
    void documentsPastTheBound_data();
    void documentsPastTheBound();
    void reportsAtTheBound();
    void reportsOfAnOlderFile();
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

QTEST_GUILESS_MAIN(TestMoneyBound)

#include "tst_moneybound.moc"
