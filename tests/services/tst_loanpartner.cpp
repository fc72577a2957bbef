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

// 152 kept by partner, 159 a transit account to move a balance from one partner to another.
struct PartnerLoanBooks : PaymentBooks {
    qint64 alfa = 0;

    PartnerLoanBooks()
    {
        account(QStringLiteral("15"), QStringLiteral("group"), QStringLiteral("1"));
        account(QStringLiteral("152"), QStringLiteral("passive"), QStringLiteral("15"));
        account(QStringLiteral("159"), QStringLiteral("passive"), QStringLiteral("15"));
        account(QStringLiteral("622"), QStringLiteral("expense"), QStringLiteral("60"));
        db->exec(QStringLiteral("INSERT INTO account_features (account_code, feature) VALUES ('152', 'partner')"));
        alfa = partner(QStringLiteral("Алфа ООД"));
    }

    LoanService loans() const { return LoanService{d(), Actor}; }
    DocumentService documents() const { return DocumentService(d(), Actor, PostingAccounts{}); }

    // 50 000,00 taken from Алфа on 15.01.2026 at 12 % a year in twelve annuity instalments from 15.02.2026.
    Loan saved()
    {
        Loan l;
        l.name = QStringLiteral("Алфа кредит 3");
        l.partnerId = alfa;
        l.principal = Money{5000000};
        l.rate = Decimal{12000000};
        l.start = QDate(2026, 1, 15);
        l.firstDue = QDate(2026, 2, 15);
        l.principalAccount = QStringLiteral("152");
        l.interestAccount = QStringLiteral("622");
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

QTEST_GUILESS_MAIN(TestLoanPartner)
#include "tst_loanpartner.moc"
