// A loan's partner and principal account against the balance its documents leave on them, and its drafts against
// the partner the contract has when they post.

#include "drafteditfixture.h"
#include "paymentfixture.h"

#include "core/document.h"
#include "services/documents.h"
#include "services/loans.h"

using namespace tuvel;
using tuvel::test::PaymentBooks;

namespace {

const QString RemakeIt = QStringLiteral("Изтрийте черновата и я направете наново от „Кредити, лизинги и депозити“.");

// 152 kept by partner, 159 a transit account to move a balance from one partner to another, 158 the interest
// accrued and not yet paid, not kept by partner.
struct PartnerLoanBooks : PaymentBooks {
    qint64 alfa = 0;

    PartnerLoanBooks()
    {
        account(QStringLiteral("15"), QStringLiteral("group"), QStringLiteral("1"));
        account(QStringLiteral("152"), QStringLiteral("passive"), QStringLiteral("15"));
        account(QStringLiteral("159"), QStringLiteral("passive"), QStringLiteral("15"));
        account(QStringLiteral("158"), QStringLiteral("passive"), QStringLiteral("15"));
        account(QStringLiteral("622"), QStringLiteral("expense"), QStringLiteral("60"));
        db->exec(QStringLiteral("INSERT INTO account_features (account_code, feature) VALUES ('152', 'partner')"));
        alfa = partner(QStringLiteral("Алфа ООД"));
    }

    // 49 000,00 owed to Алфа on 152 by the openings of 2025, and of 2026 when carried: a contract started on `start`,
    // repaid from 15.01.2026 in 49 linear instalments at 12 % a year.
    Loan broughtIn(const QString &name, const QDate &start, bool carried)
    {
        opening(QStringLiteral("152"), 2025, alfa, -4900000);
        if (carried)
            opening(QStringLiteral("152"), 2026, alfa, -4900000);
        Loan l;
        l.name = name;
        l.partnerId = alfa;
        l.principal = Money{4900000};
        l.rate = Decimal{12000000};
        l.start = start;
        l.firstDue = QDate(2026, 1, 15);
        l.instalments = 49;
        l.method = QStringLiteral("linear");
        l.principalAccount = QStringLiteral("152");
        l.interestAccount = QStringLiteral("622");
        return stored(l);
    }

    LoanService loans() const { return LoanService{d(), Actor}; }
    DocumentService documents() const { return DocumentService(d(), Actor, PostingAccounts{}); }

    // 50 000,00 taken from Алфа on 15.01.2026 at 12 % a year in twelve annuity instalments from 15.02.2026.
    Loan saved() { return saved(QStringLiteral("622")); }
    Loan saved(const QString &interestAccount)
    {
        Loan l;
        l.name = QStringLiteral("Алфа кредит 3");
        l.partnerId = alfa;
        l.principal = Money{5000000};
        l.rate = Decimal{12000000};
        l.start = QDate(2026, 1, 15);
        l.firstDue = QDate(2026, 2, 15);
        l.principalAccount = QStringLiteral("152");
        l.interestAccount = interestAccount;
        return stored(l);
    }

    Loan stored(Loan l) const
    {
        const OpResult r = loans().save(l);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        l.id = r.id;
        return l;
    }

    // An МО that moves `cents` of 152 from Алфа to Бета through 159.
    void moveToBeta(qint64 cents, const QDate &date)
    {
        document(date, {line(QStringLiteral("152"), QStringLiteral("159"), cents, alfa),
                        line(QStringLiteral("159"), QStringLiteral("152"), cents, beta)});
    }

    // The credit balance of 152 for the partner, from every posted line.
    qint64 owedTo(qint64 partnerId) const
    {
        return db
            ->scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN e.credit_code = '152' THEN e.amount_cents ELSE "
                                    "-e.amount_cents END), 0) FROM entries e JOIN documents d ON d.id = e.document_id "
                                    "WHERE d.status = 'posted' AND '152' IN (e.debit_code, e.credit_code) AND "
                                    "COALESCE(e.partner_id, d.partner_id) = ?"),
                     {partnerId})
            .toLongLong();
    }

    QString reference(qint64 doc) const
    {
        return referenceOrDraft(QStringLiteral("БИ"),
                                db->scalar(QStringLiteral("SELECT number FROM documents WHERE id = ?"), {doc}).toString());
    }
};

} // namespace

class TestLoanPartner : public QObject {
    Q_OBJECT

private slots:
    void keptUntilTheBalanceMoves();
    void draftPostsOnTheContractsPartner_data();
    void draftPostsOnTheContractsPartner();
    void keptByTheOpeningsThatHold_data();
    void keptByTheOpeningsThatHold();
    void keptByTheOpeningsThatBroughtItIn_data();
    void keptByTheOpeningsThatBroughtItIn();
    void refusalNamesEveryKeptField_data();
    void refusalNamesEveryKeptField();
};

// The drawdown leaves 50 000,00 on 152 for Алфа: the partner does not change while any of it stands there, the
// principal account not at all. Moved to Бета by МО, 40 000,00 and then the other 10 000,00, the partner follows; instalment 1
// (4 442,44: 500,00 interest, 3 942,44 principal) then lowers Бета's 50 000,00 to 46 057,56.
void TestLoanPartner::keptUntilTheBalanceMoves()
{
    PartnerLoanBooks b;
    Loan l = b.saved();
    const OpResult draw = b.loans().drawdown(l.id, QDate(), true);
    QVERIFY2(draw.ok(), qPrintable(draw.error));
    const QString posted = b.reference(draw.id) + QStringLiteral(" от 15.01.2026");
    const auto refusal = [&](const QString &what, const QString &balance) {
        return QStringLiteral("%1 не се променя, докато по сметка 152 на „Алфа ООД“ стои салдо %2: по договора е "
                              "осчетоводен %3. Първо прехвърлете салдото с мемориален ордер или сторнирайте "
                              "осчетоводените документи по договора.")
            .arg(what, balance, posted);
    };
    Loan toBeta = l;
    toBeta.partnerId = b.beta;
    Loan to159 = l;
    to159.principalAccount = QStringLiteral("159");
    const QString before = tuvel::test::snapshot(*b.db);
    QCOMPARE(b.loans().save(toBeta).error, refusal(QStringLiteral("Контрагентът"), QStringLiteral("50\u00a0000,00")));
    // The principal account stays whatever the balance: the split by term at earlier dates reads it.
    const QString kept = QStringLiteral("Сметката за главницата не се променя: по договора е осчетоводен %1, а "
                                        "разделянето на заема по срокове към минали дати чете сметката му. Първо "
                                        "сторнирайте осчетоводените документи по договора.")
                             .arg(posted);
    QCOMPARE(b.loans().save(to159).error, kept);
    QCOMPARE(tuvel::test::snapshot(*b.db), before);
    QCOMPARE(b.loans().heldBy(l.id).fields, (QStringList{"partner", "principalAccount"}));

    b.moveToBeta(4000000, QDate(2026, 3, 1));
    QCOMPARE(b.loans().save(toBeta).error, refusal(QStringLiteral("Контрагентът"), QStringLiteral("10\u00a0000,00")));
    b.moveToBeta(1000000, QDate(2026, 3, 2));
    QCOMPARE(b.loans().heldBy(l.id).fields, QStringList{"principalAccount"});
    QCOMPARE(b.loans().heldBy(l.id).posted, posted);
    QCOMPARE(b.loans().save(to159).error, kept);
    QCOMPARE(b.loans().save(toBeta).error, QString());
    QCOMPARE(b.loans().load(l.id)->partnerId, b.beta);

    const OpResult first = b.loans().pay(b.loans().schedule(l.id).at(0).id, QDate(), std::nullopt, true);
    QVERIFY2(first.ok(), qPrintable(first.error));
    QCOMPARE(b.owedTo(b.alfa), qint64(0));
    QCOMPARE(b.owedTo(b.beta), qint64(4605756));
    // Now Бета holds it, and the contract stays with Бета.
    Loan back = toBeta;
    back.partnerId = b.alfa;
    QCOMPARE(b.loans().save(back).error,
             QStringLiteral("Контрагентът не се променя, докато по сметка 152 на „Бета АД“ стои салдо 46\u00a0057,56: "
                            "по договора е осчетоводен %1. Първо прехвърлете салдото с мемориален ордер или "
                            "сторнирайте осчетоводените документи по договора.")
                 .arg(posted));
}

void TestLoanPartner::draftPostsOnTheContractsPartner_data()
{
    QTest::addColumn<bool>("drawdown"); // the drawdown's draft, else instalment 1's after a posted drawdown
    QTest::addColumn<bool>("changed");  // the partner changed to Бета after the draft was made
    QTest::addColumn<QString>("error");
    const QString other =
        QStringLiteral("Черновата е по „Алфа кредит 3“, а контрагентът ѝ вече не е този на договора. ") + RemakeIt;
    QTest::newRow("drawdown as made") << true << false << "";
    QTest::newRow("drawdown, partner changed") << true << true << other;
    QTest::newRow("instalment as made") << false << false << "";
    QTest::newRow("instalment, partner changed once the balance moved") << false << true << other;
}

// A draft the contract made on Алфа posts only while the contract is still Алфа's: posted after a change to Бета it
// would leave 152 holding the money on one partner and the instalments on another.
void TestLoanPartner::draftPostsOnTheContractsPartner()
{
    QFETCH(bool, drawdown);
    QFETCH(bool, changed);
    QFETCH(QString, error);
    PartnerLoanBooks b;
    Loan l = b.saved();
    const OpResult draw = b.loans().drawdown(l.id, QDate(), !drawdown);
    QVERIFY2(draw.ok(), qPrintable(draw.error));
    const OpResult made = drawdown ? draw : b.loans().pay(b.loans().schedule(l.id).at(0).id, QDate(), std::nullopt, false);
    QVERIFY2(made.ok(), qPrintable(made.error));
    if (changed) {
        if (!drawdown)
            b.moveToBeta(5000000, QDate(2026, 2, 1));
        l.partnerId = b.beta;
        QCOMPARE(b.loans().save(l).error, QString());
    }
    const QString before = tuvel::test::snapshot(*b.db);
    QCOMPARE(b.documents().post(made.id).error, error);
    if (!error.isEmpty()) {
        QCOMPARE(tuvel::test::snapshot(*b.db), before);
        return;
    }
    // As made: 50 000,00 on Алфа, less instalment 1's 3 942,44 of principal.
    QCOMPARE(b.owedTo(b.alfa), drawdown ? qint64(5000000) : qint64(5000000 - 394244));
}

void TestLoanPartner::keptByTheOpeningsThatHold_data()
{
    QTest::addColumn<bool>("carried"); // 2025 carried on to 2026 before the change
    QTest::newRow("openings of 2025, not carried yet") << false;
    QTest::newRow("carried on to 2026") << true;
}

// A loan brought in by the openings of 2025, 49 000,00 owed to Алфа on 152, repaid from 2026 in 49 linear
// instalments of 1 000,00 (and 490,00 of interest on 622). Instalment 1 paid on 15.01.2026 leaves 48 000,00 on Алфа;
// an МО that moves 1 000,00 from Бета to Алфа (Дт 152 Бета, Кт 152 Алфа through 159) brings Алфа back to 49 000,00,
// and the partner stays with either.
void TestLoanPartner::keptByTheOpeningsThatHold()
{
    QFETCH(bool, carried);
    PartnerLoanBooks b;
    const Loan l = b.broughtIn(QStringLiteral("Алфа кредит 1"), QDate(2025, 12, 15), carried);
    const OpResult first = b.loans().pay(b.loans().schedule(l.id).at(0).id, QDate(), std::nullopt, true);
    QVERIFY2(first.ok(), qPrintable(first.error));
    const auto refusal = [&](const QString &balance) {
        return QStringLiteral("Контрагентът не се променя, докато по сметка 152 на „Алфа ООД“ стои салдо %1: по "
                              "договора е осчетоводен %2 от 15.01.2026. Първо прехвърлете салдото с мемориален ордер "
                              "или сторнирайте осчетоводените документи по договора.")
            .arg(balance, b.reference(first.id));
    };
    Loan toBeta = l;
    toBeta.partnerId = b.beta;
    QCOMPARE(b.loans().save(toBeta).error, refusal(QStringLiteral("48\u00a0000,00")));

    b.document(QDate(2026, 2, 1), {b.line(QStringLiteral("159"), QStringLiteral("152"), 100000, b.alfa),
                                   b.line(QStringLiteral("152"), QStringLiteral("159"), 100000, b.beta)});
    const QString before = tuvel::test::snapshot(*b.db);
    QCOMPARE(b.loans().save(toBeta).error, refusal(QStringLiteral("49\u00a0000,00")));
    QCOMPARE(tuvel::test::snapshot(*b.db), before);
    QCOMPARE(b.loans().heldBy(l.id).fields, (QStringList{"partner", "principalAccount"}));
}

void TestLoanPartner::keptByTheOpeningsThatBroughtItIn_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<bool>("carried");             // 2025 carried on to 2026
    QTest::addColumn<QString>("principalAccount"); // changed to, beside the partner
    QTest::addColumn<QString>("error");
    const QString held = QStringLiteral("докато по сметка 152 на „Алфа ООД“ стои салдо 49\u00a0000,00: договорът е "
                                        "въведен с началните салда за %1 г. Първо прехвърлете салдото с мемориален "
                                        "ордер.");
    const QDate before(2024, 6, 15);
    QTest::newRow("brought in by the openings of 2025")
        << before << false << "152" << QStringLiteral("Контрагентът не се променя, ") + held.arg(2025);
    QTest::newRow("carried on to 2026")
        << before << true << "152" << QStringLiteral("Контрагентът не се променя, ") + held.arg(2026);
    QTest::newRow("the principal account with it")
        << before << false << "159"
        << QStringLiteral("Контрагентът и сметката за главницата не се променят, ") + held.arg(2025);
    QTest::newRow("a new contract beside the older balance") << QDate(2025, 1, 15) << false << "152" << "";
}

// 49 000,00 owed to Алфа on 152 by the openings of 2025, a contract of 49 000,00 in 49 linear instalments from
// 15.01.2026 and no payment yet. Started before 2025, the openings brought it in: its partner stays with Алфа, or
// instalment 1 would book Дт 152 Бета 1 000,00 while the 49 000,00 stayed on Алфа. Once an МО moves them to Бета the
// change saves, and instalment 1 leaves 48 000,00 on Бета. A contract started in 2025 is not that balance.
void TestLoanPartner::keptByTheOpeningsThatBroughtItIn()
{
    QFETCH(QDate, start);
    QFETCH(bool, carried);
    QFETCH(QString, principalAccount);
    QFETCH(QString, error);
    PartnerLoanBooks b;
    const Loan l = b.broughtIn(QStringLiteral("Алфа кредит 2"), start, carried);
    Loan changed = l;
    changed.partnerId = b.beta;
    changed.principalAccount = principalAccount;
    const QString before = tuvel::test::snapshot(*b.db);
    QCOMPARE(b.loans().save(changed).error, error);
    if (error.isEmpty()) {
        QCOMPARE(b.loans().heldBy(l.id).openings, 0);
        return;
    }
    QCOMPARE(tuvel::test::snapshot(*b.db), before);
    QCOMPARE(b.loans().heldBy(l.id).fields, (QStringList{"partner", "principalAccount"}));
    QCOMPARE(b.loans().heldBy(l.id).openings, carried ? 2026 : 2025);

    b.moveToBeta(4900000, QDate(2026, 1, 10));
    QCOMPARE(b.loans().heldBy(l.id).fields, QStringList());
    QCOMPARE(b.loans().save(changed).error, QString());
    if (principalAccount != QLatin1String("152"))
        return;
    const OpResult first = b.loans().pay(b.loans().schedule(l.id).at(0).id, QDate(), std::nullopt, true);
    QVERIFY2(first.ok(), qPrintable(first.error));
    // Алфа's lines give back the 49 000,00 of the openings; Бета's 49 000,00 less 1 000,00 of principal.
    QCOMPARE(b.owedTo(b.alfa), qint64(-4900000));
    QCOMPARE(b.owedTo(b.beta), qint64(4800000));
}

void TestLoanPartner::refusalNamesEveryKeptField_data()
{
    QTest::addColumn<bool>("partner");
    QTest::addColumn<QString>("principalAccount");
    QTest::addColumn<QString>("interestAccount");
    QTest::addColumn<QString>("error"); // %1 the drawdown's reference
    const QString kept = QStringLiteral("Сметката за главницата не се променя: по договора е осчетоводен %1, а "
                                        "разделянето на заема по срокове към минали дати чете сметката му. ");
    const QString partnerHeld = QStringLiteral("по сметка 152 на „Алфа ООД“ стои салдо 50\u00a0000,00");
    const QString interestHeld = QStringLiteral("по сметка 158 стои салдо 500,00");
    QTest::newRow("partner and interest account")
        << true << "152" << "159"
        << QStringLiteral("Контрагентът и сметката за лихвите не се променят, докато %1 и %2: по договора е "
                          "осчетоводен %3. Първо прехвърлете салдата с мемориален ордер или сторнирайте "
                          "осчетоводените документи по договора.")
               .arg(partnerHeld, interestHeld, QStringLiteral("%1"));
    QTest::newRow("principal account and partner")
        << true << "159" << "158"
        << kept + QStringLiteral("Контрагентът не се променя, докато %1. Първо сторнирайте осчетоводените документи "
                                 "по договора; контрагентът се променя и след като салдото се прехвърли с мемориален "
                                 "ордер.")
                      .arg(partnerHeld);
    QTest::newRow("all three")
        << true << "159" << "622"
        << kept + QStringLiteral("Контрагентът и сметката за лихвите не се променят, докато %1 и %2. Първо "
                                 "сторнирайте осчетоводените документи по договора; контрагентът и сметката за "
                                 "лихвите се променят и след като салдата се прехвърлят с мемориален ордер.")
                      .arg(partnerHeld, interestHeld);
}

// Drawn, 50 000,00 stands on 152 for Алфа, and 500,00 of interest accrued on 158: a change of several kept fields is
// refused with one message naming each of them.
void TestLoanPartner::refusalNamesEveryKeptField()
{
    QFETCH(bool, partner);
    QFETCH(QString, principalAccount);
    QFETCH(QString, interestAccount);
    QFETCH(QString, error);
    PartnerLoanBooks b;
    const Loan l = b.saved(QStringLiteral("158"));
    const OpResult draw = b.loans().drawdown(l.id, QDate(), true);
    QVERIFY2(draw.ok(), qPrintable(draw.error));
    b.document(QDate(2026, 1, 31), {b.line(QStringLiteral("622"), QStringLiteral("158"), 50000)});
    Loan changed = l;
    if (partner)
        changed.partnerId = b.beta;
    changed.principalAccount = principalAccount;
    changed.interestAccount = interestAccount;
    const QString before = tuvel::test::snapshot(*b.db);
    QCOMPARE(b.loans().save(changed).error, error.arg(b.reference(draw.id) + QStringLiteral(" от 15.01.2026")));
    QCOMPARE(tuvel::test::snapshot(*b.db), before);
}

QTEST_GUILESS_MAIN(TestLoanPartner)
#include "tst_loanpartner.moc"
