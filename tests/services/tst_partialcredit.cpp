#include "drafteditfixture.h"
#include "postfixture.h"

#include "services/partialcredit.h"
#include "services/settingvalues.h"
#include "services/templates.h"
#include "services/vat.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

struct CreditBooks : PostBooks {
    PartialCreditService credit() const { return PartialCreditService{d(), QStringLiteral("Иван Петров")}; }
    VatService vat() const { return VatService{d(), {}}; }

    // A posted document of its own with one VAT entry of the period, bypassing the document service.
    qint64 entryDocument(const QString &deal, qint64 base, qint64 vat, const QString &period,
                         std::optional<qint64> deductible = std::nullopt)
    {
        const qint64 id = oneLineDocument(QStringLiteral("МО"), QStringLiteral("order"), period + QStringLiteral("-15"),
                                          QStringLiteral("411"), QStringLiteral("702"), false);
        VatEntry e = vatEntry(deal, base, vat, vat == 0 ? 0 : Rate20);
        e.period = period;
        if (deductible)
            e.deductible = Money{*deductible};
        VatService{d(), {}}.setEntries(id, {e});
        db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = ? WHERE id = ?"), {QString::number(id), id});
        return id;
    }
    qint64 count(const QString &sql) const { return db->scalar(sql).toLongLong(); }

    // A supplier's invoice of 1 000,00 + 200,00 under partial credit: one line of goods, or a single amount on 602.
    DocumentInput purchase(bool lines, const QDate &date, const QString &number) const
    {
        DocumentInput in;
        if (lines) {
            DocLine line = goodsLine(QStringLiteral("Кафе"), 1'000'000, 1'000'000'000, Rate20, QStringLiteral("ЧДК"));
            line.itemId = goods;
            in = invoice(bgWithVat, {line}, date);
            in.typeCode = QStringLiteral("ФП");
            in.number = number;
        } else {
            in = single(QStringLiteral("ФП"), bgWithVat, QStringLiteral("602"), 100000, number);
            in.date = date;
            in.deal = QStringLiteral("ЧДК");
        }
        return in;
    }
};

} // namespace

class TestPartialCredit : public QObject {
    Q_OBJECT

private slots:
    void roundedUp_data();
    void roundedUp();
    void annualAdjustment();
    void coefficientRules();
    void coefficientOfPostedPurchases_data();
    void coefficientOfPostedPurchases();
    void adjustRefusals();
    void adjustOneCentPair();
    void adjustmentInTheCheck();
    void reversedPartialCredit_data();
    void reversedPartialCredit();
    void partialCreditNextYear_data();
    void partialCreditNextYear();
    void movedDraftCredit_data();
    void movedDraftCredit();
    void correctedCoefficientDraft_data();
    void correctedCoefficientDraft();
    void creditAfterAnnualAdjustment_data();
    void creditAfterAnnualAdjustment();
    void staleAnnualDraft_data();
    void staleAnnualDraft();
    void copiedPartialCredit_data();
    void copiedPartialCredit();
    void nextYearCoefficient_data();
    void nextYearCoefficient();
};

void TestPartialCredit::roundedUp_data()
{
    QTest::addColumn<qint64>("part");
    QTest::addColumn<qint64>("whole");
    QTest::addColumn<qint64>("micros");
    QTest::newRow("exact") << qint64(9000000) << qint64(10000000) << qint64(900000);
    QTest::newRow("a cent over goes up") << qint64(9000001) << qint64(10000001) << qint64(910000);
    QTest::newRow("one of three") << qint64(1) << qint64(3) << qint64(340000);
    QTest::newRow("no turnover") << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("only exempt") << qint64(0) << qint64(500) << qint64(0);
    QTest::newRow("no exempt") << qint64(500) << qint64(500) << qint64(1000000);
    QTest::newRow("negative part") << qint64(-1) << qint64(500) << qint64(0);
}

void TestPartialCredit::roundedUp()
{
    QFETCH(qint64, part);
    QFETCH(qint64, whole);
    QFETCH(qint64, micros);
    QCOMPARE(PartialCreditService::roundedUp(Money{part}, Money{whole}), Decimal{micros});
}

// A year of taxable, exempt and mixed purchases: the coefficient of the turnovers, the claimed and booked credit,
// and the protocol reaching column 14 and cell 43 of December.
void TestPartialCredit::annualAdjustment()
{
    CreditBooks b;
    b.db->exec(QStringLiteral("INSERT INTO vat_coefficients (year, coefficient_micros) VALUES (2026, 650000)"));
    // Creditable 60 000,00 + 10 000,01 (art. 140); exempt 30 000,00; an acquisition takes no part.
    b.entryDocument(QStringLiteral("20"), 6000000, 1200000, QStringLiteral("2026-03"));
    b.entryDocument(QStringLiteral("Д140"), 1000001, 0, QStringLiteral("2026-09"));
    b.entryDocument(QStringLiteral("ОСВ"), 3000000, 0, QStringLiteral("2026-06"));
    b.entryDocument(QStringLiteral("ВОП"), 500000, 100000, QStringLiteral("2026-03"));
    // Mixed purchases: VAT 200,00 booked 130,00; 66,67 booked 43,34; 100,00 booked 60,00 (claimed 65,00).
    b.entryDocument(QStringLiteral("ЧДК"), 100000, 20000, QStringLiteral("2026-02"), 13000);
    b.entryDocument(QStringLiteral("ЧДК"), 33333, 6667, QStringLiteral("2026-05"), 4334);
    b.entryDocument(QStringLiteral("ЧДК"), 50000, 10000, QStringLiteral("2026-11"), 6000);
    // Another year stays out.
    b.entryDocument(QStringLiteral("ЧДК"), 50000, 10000, QStringLiteral("2025-12"), 6500);

    const PartialCreditService pc = b.credit();
    const PartialCreditBasis basis = pc.basis(2026);
    QCOMPARE(basis.creditable, Money{7000001});
    QCOMPARE(basis.total, Money{10000001});
    QCOMPARE(basis.coefficient, Decimal{710000}); // 0,70000007 up to 0,71

    const QList<PartialCreditMonth> months = pc.months(2026);
    QCOMPARE(months.size(), 12);
    QCOMPARE(months[1].vat, Money{20000});
    QCOMPARE(months[4].base, Money{33333});
    QCOMPARE(months[10].deductible, Money{6000});
    QCOMPARE(months[0].vat, Money{});

    const AnnualAdjustment before = pc.annual(2026);
    QCOMPARE(before.vat, Money{36667});
    QCOMPARE(before.credit, Money{13000 + 4334 + 6500});
    QCOMPARE(before.deducted, Money{13000 + 4334 + 6000});
    QCOMPARE(before.documentId, qint64(0));
    // 366,67 × 0,71 = 260,3357 → 260,34; minus 238,34 claimed.
    QCOMPARE(before.adjustmentFor(basis.coefficient), Money{2200});

    const OpResult r = pc.adjust(2026, basis.coefficient, QStringLiteral("602"), true);
    QCOMPARE(r.error, QString());
    // Booked difference 260,34 − 233,34 = 27,00.
    QCOMPARE(b.codes(r.id), QStringList{QStringLiteral("4531/602 2700")});
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT basis FROM documents WHERE id = ?"), {r.id}).toString(),
             QStringLiteral("Протокол за годишна корекция на частичния данъчен кредит за 2026 г.: коефициент 0,71 вместо 0,65"));
    const VatService vat{b.d(), {}};
    QCOMPARE(vat.purchaseLedger(2026, 12).total(14), Money{2200});
    QCOMPARE(vat.vatReturn(2026, 12).cell(QStringLiteral("43")), Money{2200});
    QCOMPARE(pc.coefficient(2027), std::optional<Decimal>(Decimal{710000}));

    const AnnualAdjustment after = pc.annual(2026);
    QCOMPARE(after.documentId, r.id);
    QVERIFY(after.posted);
    QCOMPARE(pc.adjust(2026, basis.coefficient, QStringLiteral("602"), true).error,
             QStringLiteral("Годишната корекция за 2026 г. вече е направена. Сторнирайте или изтрийте я, за да я "
                            "направите наново."));
    // The reversed protocol frees the year.
    DocumentService docs(b.d(), QStringLiteral("Иван Петров"), PostingAccounts{});
    QCOMPARE(docs.storno(r.id, QDate(2026, 12, 31)).error, QString());
    QCOMPARE(pc.annual(2026).documentId, qint64(0));
}

void TestPartialCredit::coefficientRules()
{
    CreditBooks b;
    const PartialCreditService pc = b.credit();
    const QString range = QStringLiteral("Коефициентът е от 0 до 1 с два знака след запетаята, например 0,65.");
    QCOMPARE(pc.setCoefficient(2026, Decimal{655000}, {}).error, range);
    QCOMPARE(pc.setCoefficient(2026, Decimal{1010000}, {}).error, range);
    QCOMPARE(pc.setCoefficient(1999, Decimal{500000}, {}).error, QStringLiteral("Невалидна година."));
    QCOMPARE(pc.setCoefficient(2101, Decimal{500000}, {}).error, QStringLiteral("Невалидна година."));
    QVERIFY(!pc.coefficient(2026));
    QCOMPARE(pc.setCoefficient(2025, Decimal{0}, {}).error, QString());
    QCOMPARE(pc.setCoefficient(2026, Decimal{1000000}, {}).error, QString());
    QCOMPARE(pc.setCoefficient(2026, Decimal{650000}, QStringLiteral("  по  прогноза ")).error, QString());
    QCOMPARE(b.lastRecord().action, QStringLiteral("Коефициент за частичен данъчен кредит за 2026 г.: 0,65"));

    b.entryDocument(QStringLiteral("ЧДК"), 100000, 20000, QStringLiteral("2026-02"), 13000);
    QCOMPARE(pc.setCoefficient(2026, Decimal{700000}, {}).error,
             QStringLiteral("С коефициент 0,65 вече са осчетоводени покупки за 2026 г. Грешен коефициент се поправя с "
                            "корекция на съответните справки-декларации (ППЗДДС, чл. 64, ал. 4), а разликата за "
                            "годината — с годишната корекция."));
    QCOMPARE(pc.setCoefficient(2026, Decimal{650000}, QStringLiteral("нова")).error, QString());
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT coefficient_micros || note FROM vat_coefficients WHERE year = 2026")).toString(),
             QStringLiteral("650000нова"));
}

// A posted purchase under partial credit fixes the year's coefficient, at 1,00 too, where its entry keeps no
// deductible part: 10 000,00 + 2 000,00 on 10.02.2026 puts 2 000,00 × 0,65 = 1 300,00 or the whole 2 000,00 on 4531.
// A draft or a purchase of full credit leaves the coefficient free, and so does one stornoed on 12.02.2026 while
// February is not filed: 4531 is back at nothing and no return carried the coefficient. Filed, February reported it.
void TestPartialCredit::coefficientOfPostedPurchases_data()
{
    QTest::addColumn<qint64>("was");
    QTest::addColumn<QString>("deal");
    QTest::addColumn<bool>("post");
    QTest::addColumn<bool>("storno");
    QTest::addColumn<bool>("filed"); // February, after the storno
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("input");
    QTest::addColumn<QString>("refused"); // the stored coefficient the refusal names; empty when the change is made

    const QString partial = QStringLiteral("ЧДК");
    QTest::newRow("0,65 posted, 0,70") << qint64(650000) << partial << true << false << false << qint64(700000)
                                       << qint64(130000) << QStringLiteral("0,65");
    QTest::newRow("1,00 posted, 0,50") << qint64(1000000) << partial << true << false << false << qint64(500000)
                                       << qint64(200000) << QStringLiteral("1");
    QTest::newRow("1,00 posted, 1,00 again") << qint64(1000000) << partial << true << false << false
                                             << qint64(1000000) << qint64(200000) << QString();
    QTest::newRow("1,00 draft, 0,50") << qint64(1000000) << partial << false << false << false << qint64(500000)
                                      << qint64(0) << QString();
    QTest::newRow("1,00 full credit, 0,50") << qint64(1000000) << QString() << true << false << false
                                            << qint64(500000) << qint64(200000) << QString();
    QTest::newRow("1,00 stornoed in the open month, 0,50")
        << qint64(1000000) << partial << true << true << false << qint64(500000) << qint64(200000) << QString();
    QTest::newRow("0,65 stornoed in the open month, 0,70")
        << qint64(650000) << partial << true << true << false << qint64(700000) << qint64(130000) << QString();
    QTest::newRow("1,00 stornoed, February filed, 0,50") << qint64(1000000) << partial << true << true << true
                                                         << qint64(500000) << qint64(200000) << QStringLiteral("1");
}

void TestPartialCredit::coefficientOfPostedPurchases()
{
    QFETCH(qint64, was);
    QFETCH(QString, deal);
    QFETCH(bool, post);
    QFETCH(bool, storno);
    QFETCH(bool, filed);
    QFETCH(qint64, now);
    QFETCH(qint64, input);
    QFETCH(QString, refused);

    CreditBooks b;
    const PartialCreditService pc = b.credit();
    QCOMPARE(pc.setCoefficient(2026, Decimal{was}, {}).error, QString());
    DocumentInput in =
        PostBooks::single(QStringLiteral("ФП"), b.bgWithVat, QStringLiteral("602"), 1000000, QStringLiteral("Ф-1"));
    in.date = QDate(2026, 2, 10);
    in.deal = deal;
    const OpResult purchase = b.service().save(in, post);
    QCOMPARE(purchase.error, QString());
    QCOMPARE(b.ledger(QStringLiteral("4531")), input);
    if (storno) {
        QCOMPARE(b.service().storno(purchase.id, QDate(2026, 2, 12)).error, QString());
        QCOMPARE(b.ledger(QStringLiteral("4531")), qint64(0));
    }
    if (filed)
        QCOMPARE(b.vat().setFiled(2026, 2, true, QStringLiteral("Иван Петров")).error, QString());

    const QString before = snapshot(b.d());
    const QString refusal =
        refused.isEmpty()
            ? QString()
            : QStringLiteral("С коефициент %1 вече са осчетоводени покупки за 2026 г. Грешен коефициент се поправя с "
                             "корекция на съответните справки-декларации (ППЗДДС, чл. 64, ал. 4), а разликата за "
                             "годината — с годишната корекция.")
                  .arg(refused);
    QCOMPARE(pc.setCoefficient(2026, Decimal{now}, {}).error, refusal);
    if (!refused.isEmpty())
        QCOMPARE(snapshot(b.d()), before);
    QCOMPARE(pc.coefficient(2026), std::optional<Decimal>(Decimal{refused.isEmpty() ? now : was}));
}

void TestPartialCredit::adjustRefusals()
{
    CreditBooks b;
    const PartialCreditService pc = b.credit();
    QCOMPARE(pc.adjust(2026, Decimal{800000}, QStringLiteral("602"), false).error,
             QStringLiteral("През 2026 г. няма покупки с право на частичен данъчен кредит."));
    b.entryDocument(QStringLiteral("ЧДК"), 1000000, 1000000, QStringLiteral("2026-04"), 800000);
    QCOMPARE(pc.adjust(2026, Decimal{800000}, QStringLiteral("602"), false).error,
             QStringLiteral("За 2026 г. няма въведен коефициент."));
    b.db->exec(QStringLiteral("INSERT INTO vat_coefficients (year, coefficient_micros) VALUES (2026, 800000)"));
    QCOMPARE(pc.adjust(2026, Decimal{805000}, QStringLiteral("602"), false).error,
             QStringLiteral("Коефициентът за годината е от 0 до 1 с два знака след запетаята."));
    QCOMPARE(pc.adjust(2026, Decimal{850000}, QStringLiteral("70"), false).error,
             QStringLiteral("Изберете сметката, която поема разликата (разходната, по която е отишъл данъкът без право "
                            "на кредит)."));
    QCOMPARE(pc.adjust(2026, Decimal{800000}, QStringLiteral("602"), false).error,
             QStringLiteral("Коефициентът за годината е същият и няма разлика за корекция."));
    const QString before = snapshot(b.d());
    b.closeMonth(2026, 12);
    const QString closed = snapshot(b.d());
    QVERIFY(!pc.adjust(2026, Decimal{850000}, QStringLiteral("602"), true).error.isEmpty());
    QCOMPARE(snapshot(b.d()), closed);
    QVERIFY(before != closed);
    b.db->exec(QStringLiteral("INSERT INTO vat_periods (year, month, filed_at, filed_by) VALUES (2026, 12, "
                              "'2027-01-10T10:00:00', 'ivan')"));
    QCOMPARE(pc.adjust(2026, Decimal{850000}, QStringLiteral("602"), false).error,
             QStringLiteral("ДДС за 12.2026 е подаден в НАП. Корекцията се посочва в последния данъчен период на "
                            "годината."));
}

// Booked at the final coefficient already but claimed at the entered one: two lines of 0,01 carry the return
// difference; a draft counts as the year's protocol.
void TestPartialCredit::adjustOneCentPair()
{
    CreditBooks b;
    b.db->exec(QStringLiteral("INSERT INTO vat_coefficients (year, coefficient_micros) VALUES (2026, 800000)"));
    b.db->exec(QStringLiteral("INSERT INTO vat_coefficients (year, coefficient_micros) VALUES (2027, 900000)"));
    b.entryDocument(QStringLiteral("ЧДК"), 5000000, 1000000, QStringLiteral("2026-04"), 850000);
    const PartialCreditService pc = b.credit();
    const OpResult r = pc.adjust(2026, Decimal{850000}, QStringLiteral("602"), false);
    QCOMPARE(r.error, QString());
    QCOMPARE(b.codes(r.id), (QStringList{QStringLiteral("4531/602 1"), QStringLiteral("602/4531 1")}));
    const QList<VatEntry> entries = VatService{b.d(), {}}.entries(r.id);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].dealCode, QStringLiteral("ГКР"));
    QCOMPARE(entries[0].vat, Money{50000}); // 10 000,00 × (0,85 − 0,80)
    QCOMPARE(entries[0].docCode, QStringLiteral("09"));
    const AnnualAdjustment a = pc.annual(2026);
    QCOMPARE(a.documentId, r.id);
    QVERIFY(!a.posted);
    QCOMPARE(pc.coefficient(2027), std::optional<Decimal>(Decimal{900000}));
}

// A mixed purchase reversed takes back the credit it took, as its VAT: at 0,65 purchase A of VAT 200,00 took
// 130,00 and B of VAT 1 000,00 took 650,00. A stornoed leaves 650,00 on 4531 and 1 000,00 × 0,70 = 700,00 due at
// the final coefficient: +50,00. A received credit note of the whole of A stornoed puts A back: 780,00 on 4531,
// 1 200,00 × 0,70 = 840,00 due: +60,00.
// An annual adjustment lowering the credit takes it off 4531 on the credit side: December's check nets it as the
// ledger does. VAT 1 000,00 claimed at 0,65 (650,00), final 0,50 (500,00): 4531 less 150,00, column 14 at −150,00;
// with a December purchase of 500,00 + 100,00 both come to −50,00.
void TestPartialCredit::adjustmentInTheCheck()
{
    CreditBooks b;
    b.db->exec(QStringLiteral("INSERT INTO vat_coefficients (year, coefficient_micros) VALUES (2026, 650000)"));
    b.entryDocument(QStringLiteral("ЧДК"), 500000, 100000, QStringLiteral("2026-03"), 65000);
    DocumentInput in =
        PostBooks::single(QStringLiteral("ФП"), b.bgWithVat, QStringLiteral("602"), 50000, QStringLiteral("Д-12"));
    in.date = QDate(2026, 12, 10);
    const OpResult purchase = b.service().save(in, true);
    QCOMPARE(purchase.error, QString());
    QVERIFY(b.codes(purchase.id).contains(QStringLiteral("4531/401 10000")));
    const OpResult r = b.credit().adjust(2026, Decimal{500000}, QStringLiteral("602"), true);
    QCOMPARE(r.error, QString());
    QCOMPARE(b.codes(r.id), QStringList{QStringLiteral("602/4531 15000")});
    QCOMPARE(b.vat().purchaseLedger(2026, 12).total(14), Money{-15000});

    const VatCheck check = b.vat().check(2026, 12);
    QCOMPARE(check.ledgerCredit, Money{-5000});
    QCOMPARE(check.accountCredit, Money{-5000});
    QCOMPARE(check.message(), QStringLiteral("Дневниците съответстват на оборотите по сметки 4531 и 4532."));
}

void TestPartialCredit::reversedPartialCredit_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<bool>("ofNote");
    QTest::addColumn<int>("month");
    QTest::addColumn<qint64>("monthCredit");
    QTest::addColumn<qint64>("deducted");
    QTest::addColumn<QString>("booked");

    QTest::newRow("red storno") << false << false << 3 << qint64(-13000) << qint64(65000) << QStringLiteral("4531/602 5000");
    QTest::newRow("storno by reverse entry") << true << false << 3 << qint64(-13000) << qint64(65000)
                                             << QStringLiteral("4531/602 5000");
    QTest::newRow("storno of a received credit note") << false << true << 5 << qint64(13000) << qint64(78000)
                                                      << QStringLiteral("4531/602 6000");
}

void TestPartialCredit::reversedPartialCredit()
{
    QFETCH(bool, reverse);
    QFETCH(bool, ofNote);
    QFETCH(int, month);
    QFETCH(qint64, monthCredit);
    QFETCH(qint64, deducted);
    QFETCH(QString, booked);

    CreditBooks b;
    b.db->exec(QStringLiteral("INSERT INTO vat_coefficients (year, coefficient_micros) VALUES (2026, 650000)"));
    setSetting(b.d(), QStringLiteral("storno_reverse"), reverse ? QStringLiteral("1") : QStringLiteral("0"));
    const auto purchase = [&](qint64 base, const QDate &date, const QString &number) {
        DocumentInput in = PostBooks::single(QStringLiteral("ФП"), b.bgWithVat, QStringLiteral("602"), base, number);
        in.date = date;
        in.deal = QStringLiteral("ЧДК");
        const OpResult r = b.service().save(in, true);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    };
    const qint64 a = purchase(100000, QDate(2026, 2, 10), QStringLiteral("A-1"));
    purchase(500000, QDate(2026, 4, 10), QStringLiteral("B-1"));
    qint64 reversed = a;
    if (ofNote) {
        ReceivedNote note;
        note.number = QStringLiteral("КИ-7");
        note.issued = QDate(2026, 3, 3);
        note.received = QDate(2026, 3, 5);
        note.base = Money{100000};
        note.reason = QStringLiteral("върната стока");
        const OpResult made = b.service().receivedNote(a, note);
        QCOMPARE(made.error, QString());
        reversed = made.id;
    }
    const OpResult storno = b.service().storno(reversed, QDate(2026, month, 20));
    QCOMPARE(storno.error, QString());

    const PartialCreditService pc = b.credit();
    QCOMPARE(pc.months(2026).at(month - 1).deductible, Money{monthCredit});
    const AnnualAdjustment year = pc.annual(2026);
    QCOMPARE(year.deducted, Money{deducted});
    QCOMPARE(b.ledger(QStringLiteral("4531")), deducted);
    const OpResult r = pc.adjust(2026, Decimal{700000}, QStringLiteral("602"), true);
    QCOMPARE(r.error, QString());
    QCOMPARE(b.codes(r.id), QStringList{booked});
}

// A purchase dated 20.12.2026 posted after December is filed goes to January 2027 and takes 2027's coefficient:
// 2026 at 0,75, the annual adjustment sets 0,60 for 2027. VAT 200,00 × 0,60 = 120,00 on 4531, the other 80,00 on
// the goods (1 080,00) or the cost. The return of 01.2027: cell 42 200,00, 33 0,60, 40 120,00, as 4531; the storno in
// January takes it all back.
void TestPartialCredit::partialCreditNextYear_data()
{
    QTest::addColumn<bool>("lines");
    QTest::addColumn<bool>("draft");
    QTest::addColumn<QStringList>("booked");

    const QStringList goods{QStringLiteral("304/401 108000"), QStringLiteral("4531/401 12000")};
    QTest::newRow("goods lines") << true << false << goods;
    QTest::newRow("single amount") << false << false
                                   << QStringList{QStringLiteral("602/401 100000"), QStringLiteral("4531/401 12000"),
                                                  QStringLiteral("602/401 8000")};
    QTest::newRow("draft posted later") << true << true << goods;
}

void TestPartialCredit::partialCreditNextYear()
{
    QFETCH(bool, lines);
    QFETCH(bool, draft);
    QFETCH(QStringList, booked);

    CreditBooks b;
    const QString user = QStringLiteral("Иван Петров");
    const PartialCreditService pc = b.credit();
    QCOMPARE(pc.setCoefficient(2026, Decimal{750000}, {}).error, QString());
    DocumentInput march =
        PostBooks::single(QStringLiteral("ФП"), b.bgWithVat, QStringLiteral("602"), 100000, QStringLiteral("М-1"));
    march.date = QDate(2026, 3, 10);
    march.deal = QStringLiteral("ЧДК");
    QCOMPARE(b.service().save(march, true).error, QString());
    QCOMPARE(pc.adjust(2026, Decimal{600000}, QStringLiteral("602"), true).error, QString());
    QCOMPARE(pc.coefficient(2027), std::optional<Decimal>(Decimal{600000}));
    QCOMPARE(b.vat().setFiled(2026, 12, true, user).error, QString());

    DocumentInput in = b.purchase(lines, QDate(2026, 12, 20), QStringLiteral("Д-20"));
    const OpResult saved = b.service().save(in, !draft);
    QCOMPARE(saved.error, QString());
    if (draft)
        QCOMPARE(b.service().post(saved.id).error, QString());

    QCOMPARE(b.codes(saved.id), booked);
    const QList<VatEntry> entries = b.vat().entries(saved.id);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].period, QStringLiteral("2027-01"));
    QCOMPARE(entries[0].deductible, std::optional<Money>(Money{12000}));
    const qint64 stockValue = b.count(
        QStringLiteral("SELECT COALESCE(SUM(value_cents), 0) FROM stock_moves WHERE document_id = %1").arg(saved.id));
    QCOMPARE(stockValue, lines ? qint64(108000) : qint64(0));

    VatReturn january = b.vat().vatReturn(2027, 1);
    QCOMPARE(january.cell(QStringLiteral("42")), Money{20000});
    QCOMPARE(january.coefficient, Decimal{600000});
    QCOMPARE(january.cell(QStringLiteral("40")), Money{12000});
    VatCheck check = b.vat().check(2027, 1);
    QCOMPARE(check.ledgerCredit, Money{12000});
    QCOMPARE(check.accountCredit, Money{12000});
    QCOMPARE(check.message(), QStringLiteral("Дневниците съответстват на оборотите по сметки 4531 и 4532."));
    QCOMPARE(pc.months(2027).at(0).deductible, Money{12000});

    QCOMPARE(b.service().storno(saved.id, QDate(2027, 1, 20)).error, QString());
    january = b.vat().vatReturn(2027, 1);
    QCOMPARE(january.cell(QStringLiteral("42")), Money{});
    QCOMPARE(january.cell(QStringLiteral("40")), Money{});
    check = b.vat().check(2027, 1);
    QCOMPARE(check.ledgerCredit, Money{});
    QCOMPARE(check.accountCredit, Money{});
    QCOMPARE(b.count(QStringLiteral("SELECT COALESCE(SUM(value_cents), 0) FROM stock_moves")), qint64(0));
}

// A purchase of 1 000,00 + 200,00 dated 20.12.2026, saved while December is filed, goes to January and takes 2027's
// coefficient; with December open again it would go to December at 2026's: refused until saved again. 2027 at 0,60
// books 4531 120,00 and the cost 80,00 more; saved again it books 200,00 × 0,75 = 150,00, or at 1,00 the whole
// 200,00. 2027 at 1,00 (no deductible part stored) books the whole 200,00; saved again at 2026's 0,60, 120,00. The
// ledger's credit and 4531 agree in December.
void TestPartialCredit::movedDraftCredit_data()
{
    QTest::addColumn<qint64>("coefficient2026");
    QTest::addColumn<qint64>("coefficient2027");
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QStringList>("resaved");
    QTest::addColumn<qint64>("credit");

    const QString cost = QStringLiteral("602/401 100000");
    const QStringList at60{cost, QStringLiteral("4531/401 12000"), QStringLiteral("602/401 8000")};
    const QStringList whole{cost, QStringLiteral("4531/401 20000")};
    QTest::newRow("0,60 to 0,75") << qint64(750000) << qint64(600000) << at60
                                  << QStringList{cost, QStringLiteral("4531/401 15000"), QStringLiteral("602/401 5000")}
                                  << qint64(15000);
    QTest::newRow("0,60 to 1,00") << qint64(1000000) << qint64(600000) << at60 << whole << qint64(20000);
    QTest::newRow("1,00 to 0,60") << qint64(600000) << qint64(1000000) << whole << at60 << qint64(12000);
}

void TestPartialCredit::movedDraftCredit()
{
    QFETCH(qint64, coefficient2026);
    QFETCH(qint64, coefficient2027);
    QFETCH(QStringList, saved);
    QFETCH(QStringList, resaved);
    QFETCH(qint64, credit);

    CreditBooks b;
    const QString user = QStringLiteral("Иван Петров");
    QCOMPARE(b.credit().setCoefficient(2026, Decimal{coefficient2026}, {}).error, QString());
    QCOMPARE(b.credit().setCoefficient(2027, Decimal{coefficient2027}, {}).error, QString());
    QCOMPARE(b.vat().setFiled(2026, 12, true, user).error, QString());
    DocumentInput in =
        PostBooks::single(QStringLiteral("ФП"), b.bgWithVat, QStringLiteral("602"), 100000, QStringLiteral("Д-20"));
    in.date = QDate(2026, 12, 20);
    in.deal = QStringLiteral("ЧДК");
    const OpResult draft = b.service().save(in, false);
    QCOMPARE(draft.error, QString());
    QCOMPARE(b.codes(draft.id), saved);
    QCOMPARE(b.vat().setFiled(2026, 12, false, user).error, QString());

    const QString before = snapshot(b.d());
    QCOMPARE(b.service().post(draft.id).error,
             QStringLiteral("Частичният данъчен кредит в черновата е с коефициента за 2027 г., а ДДС влиза в периода "
                            "12.2026 с коефициента за 2026 г. Отворете черновата и я запишете отново."));
    QCOMPARE(snapshot(b.d()), before);

    in.id = draft.id;
    QCOMPARE(b.service().save(in, true).error, QString());
    QCOMPARE(b.codes(draft.id), resaved);
    QCOMPARE(b.vat().entries(draft.id).at(0).period, QStringLiteral("2026-12"));
    const VatCheck check = b.vat().check(2026, 12);
    QCOMPARE(check.ledgerCredit, Money{credit});
    QCOMPARE(check.accountCredit, Money{credit});
}

// A draft of 10.01.2026 for 1 000,00 + 200,00 saved at 2026's 0,65 books 4531 130,00 and 70,00 on the cost or the
// goods. The year's coefficient corrected to 0,75 while nothing is posted, the draft is refused until saved again;
// then it books 200,00 × 0,75 = 150,00, as January's return claims (cell 42 200,00, cell 33 0,75, cell 40 150,00).
// Corrected to 1,00 the whole 200,00 is credit; saved at 1,00 (the whole booked) and corrected to 0,65, 130,00.
void TestPartialCredit::correctedCoefficientDraft_data()
{
    QTest::addColumn<bool>("lines");
    QTest::addColumn<qint64>("was");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QStringList>("resaved");
    QTest::addColumn<qint64>("credit");

    const QString cost = QStringLiteral("602/401 100000");
    const QStringList at65{cost, QStringLiteral("4531/401 13000"), QStringLiteral("602/401 7000")};
    const QStringList whole{cost, QStringLiteral("4531/401 20000")};
    QTest::newRow("single amount 0,65 to 0,75")
        << false << qint64(650000) << qint64(750000) << at65
        << QStringList{cost, QStringLiteral("4531/401 15000"), QStringLiteral("602/401 5000")} << qint64(15000);
    QTest::newRow("goods lines 0,65 to 0,75")
        << true << qint64(650000) << qint64(750000)
        << QStringList{QStringLiteral("304/401 107000"), QStringLiteral("4531/401 13000")}
        << QStringList{QStringLiteral("304/401 105000"), QStringLiteral("4531/401 15000")} << qint64(15000);
    QTest::newRow("single amount 0,65 to 1,00") << false << qint64(650000) << qint64(1000000) << at65 << whole
                                                << qint64(20000);
    QTest::newRow("single amount 1,00 to 0,65") << false << qint64(1000000) << qint64(650000) << whole << at65
                                                << qint64(13000);
}

void TestPartialCredit::correctedCoefficientDraft()
{
    QFETCH(bool, lines);
    QFETCH(qint64, was);
    QFETCH(qint64, now);
    QFETCH(QStringList, saved);
    QFETCH(QStringList, resaved);
    QFETCH(qint64, credit);

    CreditBooks b;
    const PartialCreditService pc = b.credit();
    QCOMPARE(pc.setCoefficient(2026, Decimal{was}, {}).error, QString());
    DocumentInput in = b.purchase(lines, QDate(2026, 1, 10), QStringLiteral("Я-10"));
    const OpResult draft = b.service().save(in, false);
    QCOMPARE(draft.error, QString());
    QCOMPARE(b.codes(draft.id), saved);
    QCOMPARE(pc.setCoefficient(2026, Decimal{now}, {}).error, QString());

    const QString before = snapshot(b.d());
    QCOMPARE(b.service().post(draft.id).error,
             QStringLiteral("Частичният данъчен кредит в черновата е с коефициент, различен от въведения сега за 2026 г. "
                            "(%1). Отворете черновата и я запишете отново.")
                 .arg(Decimal{now}.toString()));
    QCOMPARE(snapshot(b.d()), before);

    in.id = draft.id;
    QCOMPARE(b.service().save(in, true).error, QString());
    QCOMPARE(b.codes(draft.id), resaved);
    const VatReturn january = b.vat().vatReturn(2026, 1);
    QCOMPARE(january.cell(QStringLiteral("42")), Money{20000});
    QCOMPARE(january.coefficient, Decimal{now});
    QCOMPARE(january.cell(QStringLiteral("40")), Money{credit});
    const VatCheck check = b.vat().check(2026, 1);
    QCOMPARE(check.ledgerCredit, Money{credit});
    QCOMPARE(check.accountCredit, Money{credit});
}

// 2026 at 0,75: purchases of 40 000,00 + 8 000,00 and B of 10 000,00 + 2 000,00 claim 6 000,00 and 1 500,00; the
// annual correction at the final 0,85 reports 10 000,00 × 0,85 − 7 500,00 = 1 000,00 in cell 43. Partial credit
// entering 2026 after it is refused, until the protocol is stornoed on 31.12 (or, left a draft, deleted); the new
// correction then takes it in. A December purchase of 1 000,00 + 200,00, posted or its draft made before the
// correction (claims 150,00): 10 200,00 × 0,85 − 7 650,00 = 1 020,00. B stornoed in December: 8 000,00 × 0,85 −
// 6 000,00 = 800,00. A credit note of 1 000,00 to B received in December (−200,00, −150,00): 9 800,00 × 0,85 −
// 7 350,00 = 980,00. With December filed, B's storno dated in it is told to take an open period, the one thing it can
// do.
void TestPartialCredit::creditAfterAnnualAdjustment_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("protocolState");
    QTest::addColumn<qint64>("correction");
    const QString posted = QStringLiteral("posted");
    const QString draft = QStringLiteral("draft");
    QTest::newRow("purchase posted") << QStringLiteral("purchase") << posted << qint64(102000);
    QTest::newRow("draft posted") << QStringLiteral("draft") << posted << qint64(102000);
    QTest::newRow("storno") << QStringLiteral("storno") << posted << qint64(80000);
    QTest::newRow("received credit note") << QStringLiteral("note") << posted << qint64(98000);
    QTest::newRow("purchase posted, protocol a draft") << QStringLiteral("purchase") << draft << qint64(102000);
    QTest::newRow("storno, protocol a draft") << QStringLiteral("storno") << draft << qint64(80000);
    QTest::newRow("storno into filed december") << QStringLiteral("storno") << QStringLiteral("filed") << qint64(0);
}

void TestPartialCredit::creditAfterAnnualAdjustment()
{
    QFETCH(QString, action);
    QFETCH(QString, protocolState);
    QFETCH(qint64, correction);

    CreditBooks b;
    const PartialCreditService pc = b.credit();
    QCOMPARE(pc.setCoefficient(2026, Decimal{750000}, {}).error, QString());
    const auto purchase = [&](qint64 base, const QDate &date, const QString &number) {
        DocumentInput in = PostBooks::single(QStringLiteral("ФП"), b.bgWithVat, QStringLiteral("602"), base, number);
        in.date = date;
        in.deal = QStringLiteral("ЧДК");
        const OpResult r = b.service().save(in, true);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    };
    purchase(4000000, QDate(2026, 3, 10), QStringLiteral("A-1"));
    const qint64 second = purchase(1000000, QDate(2026, 6, 10), QStringLiteral("B-1"));
    const DocumentInput december = b.purchase(false, QDate(2026, 12, 20), QStringLiteral("Д-20"));
    qint64 draft = 0;
    if (action == QLatin1String("draft")) {
        draft = b.service().save(december, false).id;
        QVERIFY(draft > 0);
    }
    const bool protocolDraft = protocolState == QLatin1String("draft");
    const OpResult protocol = pc.adjust(2026, Decimal{850000}, QStringLiteral("602"), !protocolDraft);
    QCOMPARE(protocol.error, QString());
    QCOMPARE(b.vat().vatReturn(2026, 12).cell(QStringLiteral("43")), Money{protocolDraft ? 0 : 100000});
    if (protocolState == QLatin1String("filed"))
        QCOMPARE(b.vat().setFiled(2026, 12, true, QStringLiteral("Иван Петров")).error, QString());

    const auto act = [&]() -> QString {
        if (action == QLatin1String("purchase"))
            return b.service().save(december, true).error;
        if (action == QLatin1String("draft"))
            return b.service().post(draft).error;
        if (action == QLatin1String("storno"))
            return b.service().storno(second, QDate(2026, 12, 20)).error;
        ReceivedNote note;
        note.number = QStringLiteral("КИ-9");
        note.issued = QDate(2026, 12, 18);
        note.received = QDate(2026, 12, 20);
        note.base = Money{100000};
        note.reason = QStringLiteral("отстъпка");
        return b.service().receivedNote(second, note).error;
    };
    const QString before = snapshot(b.d());
    if (protocolState == QLatin1String("filed")) {
        QCOMPARE(act(), QStringLiteral("ДДС за 12.2026 е подаден в НАП. Сторнирайте с дата в неподаден период."));
        QCOMPARE(snapshot(b.d()), before);
        return;
    }
    if (protocolDraft) {
        QCOMPARE(act(),
                 QStringLiteral("Годишната корекция на частичния данъчен кредит за 2026 г. е направена с чернова на "
                                "протокол от 31.12.2026 в „Операции“ и не би отчела тази промяна на кредита за годината. "
                                "Изтрийте черновата, повторете действието с документа и направете корекцията отново."));
        QCOMPARE(snapshot(b.d()), before);
        QCOMPARE(b.service().deleteDraft(protocol.id).error, QString());
    } else {
        QCOMPARE(act(),
                 QStringLiteral("Годишната корекция на частичния данъчен кредит за 2026 г. е осчетоводена с %1 и не би "
                                "отчела тази промяна на кредита за годината. Сторнирайте протокола с дата 31.12.2026, "
                                "повторете действието с документа и направете корекцията отново.")
                     .arg(DocumentRepository(b.d()).reference(protocol.id)));
        QCOMPARE(snapshot(b.d()), before);
        QCOMPARE(b.service().storno(protocol.id, QDate(2026, 12, 31)).error, QString());
    }
    QCOMPARE(act(), QString());
    const OpResult again = pc.adjust(2026, Decimal{850000}, QStringLiteral("602"), true);
    QCOMPARE(again.error, QString());
    QCOMPARE(b.vat().entries(again.id).at(0).vat, Money{correction});
    QCOMPARE(b.vat().vatReturn(2026, 12).cell(QStringLiteral("43")), Money{correction});
}

// The same year's draft correction of 1 000,00 (booked 4531 / 602 1 000,00) posts only as `adjust` would make it now.
// A December purchase of 1 000,00 + 200,00 booked past it (150,00 claimed, as in a file from before partial credit
// was refused while the draft stood) makes it 10 200,00 × 0,85 − 7 650,00 = 1 020,00; its amount changed in the
// journal to 900,00, or its basis to another coefficient, it is no longer what the year gives. Refused, it is
// deleted and made again: 1 020,00, or 1 000,00 again.
void TestPartialCredit::staleAnnualDraft_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<qint64>("correction");
    QTest::newRow("as made") << QString() << qint64(100000);
    QTest::newRow("purchase booked past it") << QStringLiteral("purchase") << qint64(102000);
    QTest::newRow("amount changed") << QStringLiteral("amount") << qint64(100000);
    QTest::newRow("basis names another coefficient") << QStringLiteral("basis") << qint64(100000);
}

void TestPartialCredit::staleAnnualDraft()
{
    QFETCH(QString, change);
    QFETCH(qint64, correction);

    CreditBooks b;
    const PartialCreditService pc = b.credit();
    QCOMPARE(pc.setCoefficient(2026, Decimal{750000}, {}).error, QString());
    for (const auto &[base, month, number] : {std::tuple{4000000, 3, QStringLiteral("A-1")},
                                              std::tuple{1000000, 6, QStringLiteral("B-1")}}) {
        DocumentInput in = PostBooks::single(QStringLiteral("ФП"), b.bgWithVat, QStringLiteral("602"), base, number);
        in.date = QDate(2026, month, 10);
        in.deal = QStringLiteral("ЧДК");
        QCOMPARE(b.service().save(in, true).error, QString());
    }
    const OpResult protocol = pc.adjust(2026, Decimal{850000}, QStringLiteral("602"), false);
    QCOMPARE(protocol.error, QString());
    QCOMPARE(b.codes(protocol.id), QStringList{QStringLiteral("4531/602 100000")});

    if (change == QLatin1String("purchase"))
        b.entryDocument(QStringLiteral("ЧДК"), 100000, 20000, QStringLiteral("2026-12"), 15000);
    if (change == QLatin1String("amount"))
        QCOMPARE(editedDraft(b.d(), protocol.id, QStringLiteral("Иван Петров"),
                             [](QList<EntryLine> &lines) { lines[0].amount = Money{90000}; })
                     .error,
                 QString());
    if (change == QLatin1String("basis"))
        b.db->exec(QStringLiteral("UPDATE documents SET basis = replace(basis, '0,85', '0,9') WHERE id = ?"),
                   {protocol.id});

    if (change.isEmpty()) {
        QCOMPARE(b.service().post(protocol.id).error, QString());
        QCOMPARE(b.vat().vatReturn(2026, 12).cell(QStringLiteral("43")), Money{correction});
        return;
    }
    const QString before = snapshot(b.d());
    QCOMPARE(b.service().post(protocol.id).error,
             QStringLiteral("Черновата на годишната корекция на частичния данъчен кредит за 2026 г. вече не е такава, "
                            "каквато я дават покупките и коефициентът на годината сега, или е променена в „Операции“. "
                            "Изтрийте черновата и направете корекцията отново от „ДДС › Частичен данъчен кредит“."));
    QCOMPARE(snapshot(b.d()), before);
    QCOMPARE(b.service().deleteDraft(protocol.id).error, QString());
    const OpResult again = pc.adjust(2026, Decimal{850000}, QStringLiteral("602"), true);
    QCOMPARE(again.error, QString());
    QCOMPARE(b.vat().vatReturn(2026, 12).cell(QStringLiteral("43")), Money{correction});
}

// Rent of 1 000,00 + 200,00 under partial credit dated 05.03.2026 at 2026's 0,75 (4531 150,00, the rent 1 050,00),
// copied to 05.02.2027, where the coefficient is 0,60: the copy takes 120,00 on 4531 and 1 080,00 on the rent, or
// the goods; the return of 02.2027 claims 120,00 in cell 40, as 4531 holds.
void TestPartialCredit::copiedPartialCredit_data()
{
    QTest::addColumn<bool>("lines");
    QTest::addColumn<bool>("recurring");
    QTest::addColumn<QStringList>("booked");

    const QStringList rent{QStringLiteral("602/401 100000"), QStringLiteral("4531/401 12000"),
                           QStringLiteral("602/401 8000")};
    QTest::newRow("single amount cloned") << false << false << rent;
    QTest::newRow("single amount from a template") << false << true << rent;
    QTest::newRow("goods lines from a template")
        << true << true << QStringList{QStringLiteral("304/401 108000"), QStringLiteral("4531/401 12000")};
}

void TestPartialCredit::copiedPartialCredit()
{
    QFETCH(bool, lines);
    QFETCH(bool, recurring);
    QFETCH(QStringList, booked);

    CreditBooks b;
    const QString user = QStringLiteral("Иван Петров");
    QCOMPARE(b.credit().setCoefficient(2026, Decimal{750000}, {}).error, QString());
    QCOMPARE(b.credit().setCoefficient(2027, Decimal{600000}, {}).error, QString());
    DocumentInput in = b.purchase(lines, QDate(2026, 3, 5), QStringLiteral("Н-3"));
    const OpResult source = b.service().save(in, true);
    QCOMPARE(source.error, QString());
    QVERIFY(b.codes(source.id).contains(QStringLiteral("4531/401 15000")));

    const QDate day(2027, 2, 5);
    OpResult copy;
    if (recurring) {
        DocTemplate t;
        t.name = QStringLiteral("Наем");
        t.documentId = source.id;
        t.monthly = true;
        t.day = 5;
        const TemplateService templates{b.d(), user};
        const OpResult kept = templates.save(t);
        QCOMPARE(kept.error, QString());
        copy = templates.use(kept.id, day);
    } else {
        copy = b.service().clone(source.id, day);
    }
    QCOMPARE(copy.error, QString());
    QCOMPARE(b.codes(copy.id), booked);
    const QList<VatEntry> entries = b.vat().entries(copy.id);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].period, QStringLiteral("2027-02"));
    QCOMPARE(entries[0].deductible, std::optional<Money>(Money{12000}));

    b.db->exec(QStringLiteral("UPDATE documents SET number = 'Н-4' WHERE id = ?"), {copy.id});
    QCOMPARE(b.service().post(copy.id).error, QString());
    QCOMPARE(b.codes(copy.id), booked);
    QCOMPARE(b.vat().vatReturn(2027, 2).cell(QStringLiteral("40")), Money{12000});
    const VatCheck check = b.vat().check(2027, 2);
    QCOMPARE(check.ledgerCredit, Money{12000});
    QCOMPARE(check.accountCredit, Money{12000});
}

// 2026 at 0,80: a purchase of 50 000,00 + 10 000,00 takes 8 000,00 of credit. The correction at 0,85 gives 2027 its
// 0,85; taken back (its draft deleted, or the posted protocol reversed on 31.12) and made again at 0,78 for a sale
// found missing, it reports 10 000,00 × 0,78 − 8 000,00 = −200,00 and gives 2027 0,78: a purchase of 5 000,00 +
// 1 000,00 on 10.01.2027 takes 780,00. A 2027 coefficient the user entered (0,90, or the protocol's 0,85 confirmed)
// stays. Once the January purchase is booked at the protocol's 0,85 the protocol cannot go. An older file kept the
// coefficient of a reversed protocol: made again, the correction replaces it, unless a purchase is booked with it.
void TestPartialCredit::nextYearCoefficient_data()
{
    QTest::addColumn<bool>("posted");
    QTest::addColumn<QString>("next"); // the 2027 coefficient: the protocol's, "user" 0,90, "confirmed", "older file"
    QTest::addColumn<bool>("booked");  // the January purchase posted before the protocol is taken back
    QTest::addColumn<qint64>("january"); // its credit; 0: refused

    QTest::newRow("draft deleted, redone at 0,78") << false << QString() << false << qint64(78000);
    QTest::newRow("posted reversed, redone at 0,78") << true << QString() << false << qint64(78000);
    QTest::newRow("user's 0,90 kept") << false << QStringLiteral("user") << false << qint64(90000);
    QTest::newRow("user's 0,90 kept, January booked") << true << QStringLiteral("user") << true << qint64(90000);
    QTest::newRow("0,85 confirmed by the user kept") << true << QStringLiteral("confirmed") << false << qint64(85000);
    QTest::newRow("January booked at 0,85, deletion refused") << false << QString() << true << qint64(0);
    QTest::newRow("January booked at 0,85, storno refused") << true << QString() << true << qint64(0);
    QTest::newRow("older file, redone at 0,78") << true << QStringLiteral("older file") << false << qint64(78000);
    QTest::newRow("older file, January booked, redo refused") << true << QStringLiteral("older file") << true
                                                              << qint64(0);
}

void TestPartialCredit::nextYearCoefficient()
{
    QFETCH(bool, posted);
    QFETCH(QString, next);
    QFETCH(bool, booked);
    QFETCH(qint64, january);

    CreditBooks b;
    const PartialCreditService pc = b.credit();
    const bool older = next == QLatin1String("older file");
    QCOMPARE(pc.setCoefficient(2026, Decimal{800000}, {}).error, QString());
    DocumentInput in =
        PostBooks::single(QStringLiteral("ФП"), b.bgWithVat, QStringLiteral("602"), 5000000, QStringLiteral("М-1"));
    in.date = QDate(2026, 3, 10);
    in.deal = QStringLiteral("ЧДК");
    QCOMPARE(b.service().save(in, true).error, QString());
    QCOMPARE(b.ledger(QStringLiteral("4531")), qint64(800000));
    if (next == QLatin1String("user"))
        QCOMPARE(pc.setCoefficient(2027, Decimal{900000}, {}).error, QString());
    const OpResult protocol = pc.adjust(2026, Decimal{850000}, QStringLiteral("602"), posted);
    QCOMPARE(protocol.error, QString());
    QCOMPARE(pc.coefficient(2027), std::optional<Decimal>(Decimal{next == QLatin1String("user") ? 900000 : 850000}));
    if (next == QLatin1String("confirmed"))
        QCOMPARE(pc.setCoefficient(2027, Decimal{850000}, QStringLiteral("потвърден")).error, QString());

    DocumentInput jan =
        PostBooks::single(QStringLiteral("ФП"), b.bgWithVat, QStringLiteral("602"), 500000, QStringLiteral("Я-1"));
    jan.date = QDate(2027, 1, 10);
    jan.deal = QStringLiteral("ЧДК");
    qint64 purchase = 0;
    const auto book = [&] {
        const OpResult r = b.service().save(jan, true);
        QCOMPARE(r.error, QString());
        purchase = r.id;
    };
    if (booked && !older)
        book();
    const QString takenBack = posted ? QStringLiteral("сторнирате") : QStringLiteral("изтриете");
    const auto takeBack = [&] {
        return posted ? b.service().storno(protocol.id, QDate(2026, 12, 31)).error
                      : b.service().deleteDraft(protocol.id).error;
    };
    if (january == 0 && !older) {
        const QString before = snapshot(b.d());
        QCOMPARE(takeBack(),
                 QStringLiteral("Коефициентът 0,85 за 2027 г. е записан с годишната корекция за 2026 г. и с него вече "
                                "са осчетоводени покупки: %1. Сторнирайте ги, преди да %2 протокола, или, ако "
                                "коефициентът за 2027 г. остава 0,85, въведете го сами в „ДДС › Частичен данъчен "
                                "кредит“.")
                     .arg(DocumentRepository(b.d()).reference(purchase), takenBack));
        QCOMPARE(snapshot(b.d()), before);
        QCOMPARE(pc.annual(2026).documentId, protocol.id);
        return;
    }
    QCOMPARE(takeBack(), QString());
    if (next.isEmpty())
        QVERIFY(!pc.coefficient(2027));
    if (older) {
        b.db->exec(QStringLiteral("INSERT INTO vat_coefficients (year, coefficient_micros, note, protocol_id) VALUES "
                                  "(2027, 850000, 'по оборотите за 2026 г.', ?)"),
                   {protocol.id});
        if (booked)
            book();
    }
    if (january == 0) {
        const QString before = snapshot(b.d());
        QCOMPARE(pc.adjust(2026, Decimal{780000}, QStringLiteral("602"), true).error,
                 QStringLiteral("Коефициентът 0,85 за 2027 г. е записан с предишната годишна корекция за 2026 г. и с "
                                "него вече са осчетоводени покупки: %1. Корекцията с коефициент 0,78 би го сменила: "
                                "сторнирайте ги и направете корекцията отново.")
                     .arg(DocumentRepository(b.d()).reference(purchase)));
        QCOMPARE(snapshot(b.d()), before);
        return;
    }
    const OpResult again = pc.adjust(2026, Decimal{780000}, QStringLiteral("602"), true);
    QCOMPARE(again.error, QString());
    QCOMPARE(b.codes(again.id), QStringList{QStringLiteral("602/4531 20000")});
    QCOMPARE(b.vat().vatReturn(2026, 12).cell(QStringLiteral("43")), Money{-20000});
    QCOMPARE(pc.coefficient(2027), std::optional<Decimal>(Decimal{january * 10}));
    if (!booked)
        book();
    QVERIFY(b.codes(purchase).contains(QStringLiteral("4531/401 %1").arg(january)));
}

QTEST_GUILESS_MAIN(TestPartialCredit)
#include "tst_partialcredit.moc"
