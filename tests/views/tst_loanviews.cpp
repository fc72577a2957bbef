/*
 * Builds the views of loans, deferrals and accruals over a small set of books and compares their
 * cells, styles and actions with amounts worked out by hand. The tests change the books through
 * the services or through runAction, then build the view again, because a table doesn't follow
 * later changes. An empty parameter gives a list, and the id of a contract gives its schedule. The
 * dates of the context decide what is overdue and which month is recognised.
 */
#include "services/paymentfixture.h"
#include "viewfixture.h"

#include "core/loansets.h"
#include "services/deferrals.h"
#include "services/documents.h"
#include "services/loans.h"
#include "views/actions.h"
#include "views/loanviews.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

// Lets the expected amounts be typed with plain spaces. A space becomes a no-break space only
// between a digit and three digits, so in "Дължим 1 200,00" the first space stays. The lookarounds
// consume no digits, so several groups in one number are all handled.
QString nb(const char *text)
{
    return QString::fromUtf8(text).replace(QRegularExpression(QStringLiteral("(?<=\\d) (?=\\d{3})")),
                                           QString(QChar(0x00A0)));
}

// Adds to the payment books the accounts that the loans and deferrals below are posted to.
struct LoanViewBooks : PaymentBooks {
    LoanViewBooks()
    {
        // Entered before 152, which refers to it.
        account(QStringLiteral("15"), QStringLiteral("group"), QStringLiteral("1"));
        account(QStringLiteral("152"), QStringLiteral("passive"), QStringLiteral("15"));
        account(QStringLiteral("622"), QStringLiteral("expense"), QStringLiteral("60"));
        account(QStringLiteral("281"), QStringLiteral("active"), QStringLiteral("2"));
        account(QStringLiteral("722"), QStringLiteral("income"), QStringLiteral("70"));
    }
    // Fixes the month to March 2026 and the day to the 15th; the amounts and the overdue marks in
    // the tests depend on both.
    views::Context context(const QString &param = {}) const
    {
        return views::Context{*db, Actor, {}, QDate(2026, 3, 1), QDate(2026, 3, 15), param, {}, {}, false};
    }
    // Saves a contract of three monthly instalments, the first due on 15.02.2026, and returns its
    // id. At 12 % a year, 1 % a month, the first one is 408,03: 12,00 of interest and 396,03 of
    // principal.
    qint64 loan(const QString &kind = QStringLiteral("taken")) const
    {
        Loan l;
        l.kind = kind;
        l.name = QStringLiteral("ОББ 7");
        // Money counts cents, so this is 1 200,00; the rate has six decimal places, so 12000000 is
        // 12 %.
        l.principal = Money{120000};
        l.rate = Decimal{12000000};
        l.start = QDate(2026, 1, 15);
        l.firstDue = QDate(2026, 2, 15);
        l.instalments = 3;
        // A claim on 281 with its interest an income, a debt on 152 with its interest a cost.
        const bool debt = loankind::isDebt(kind);
        l.principalAccount = debt ? QStringLiteral("152") : QStringLiteral("281");
        l.interestAccount = debt ? QStringLiteral("622") : QStringLiteral("722");
        return LoanService(d(), Actor).save(l).id;
    }
    // „Застраховка“ 1 200,00 over 2026, 281 → 602.
    qint64 insurance() const
    {
        // Twelve whole months share 1 200,00 equally, which gives the 100,00 a month the tests
        // count with.
        Deferral x;
        x.name = QStringLiteral("Застраховка");
        x.total = Money{120000};
        x.start = QDate(2026, 1, 1);
        x.end = QDate(2026, 12, 31);
        x.balanceAccount = QStringLiteral("281");
        x.resultAccount = QStringLiteral("602");
        return DeferralService(d(), Actor).save(x).id;
    }
};

} // namespace

class TestLoanViews : public QObject {
    Q_OBJECT

private slots:
    void loanList();
    void loanSchedule();
    void deferralsAndRun();
    void deferralTakenBackLater();
    void accrualsList();
};

void TestLoanViews::loanList()
{
    LoanViewBooks b;
    views::Table t = views::loansView(b.context());
    QVERIFY(t.rows.isEmpty());
    QCOMPARE(t.emptyText, QStringLiteral("Няма кредити, лизинги и депозити."));
    const qint64 id = b.loan();
    b.loan(QStringLiteral("deposit"));
    // A parameter that is no number falls back to the list.
    t = views::loansView(b.context(QStringLiteral("abc")));
    // Two contracts and a closing row of totals.
    QCOMPARE(t.rows.size(), 3);
    // Instalment 1 of 15.02.2026 is overdue on 15.03.2026: 396,03 + 12,00.
    QCOMPARE(texts(t.rows.at(0)), (QStringList{QStringLiteral("ОББ 7"), QStringLiteral("Получен кредит"), nb("1 200,00"),
                                               QStringLiteral("12"), nb("1 200,00"), QStringLiteral("15.02.2026"),
                                               QStringLiteral("408,03")}));
    QCOMPARE(t.rows.at(0).cells.at(5).style, QStringLiteral("mono warn"));
    QCOMPARE(t.rows.at(0).link, QStringLiteral("bank.ln:%1").arg(id));
    QCOMPARE(t.rows.at(0).rowKey, QStringLiteral("loan:%1").arg(id));
    // Debts and claims are summed apart: the loan and the deposit, 1 200,00 each, don't cancel
    // out.
    QCOMPARE(t.rows.at(2).cells.at(0).text, nb("Дължим 1 200,00 · дължат ни 1 200,00"));

    // Stopped, the contract shows the day it stopped; a file that kept none, only that it is stopped.
    Loan stopped = *LoanService(b.d(), LoanViewBooks::Actor).load(id);
    // The loaded copy keeps its id, so saving it changes the contract instead of adding another,
    // and a stopped one keeps its place in the list.
    stopped.active = false;
    stopped.stoppedOn = QDate(2026, 3, 10);
    QVERIFY(LoanService(b.d(), LoanViewBooks::Actor).save(stopped).ok());
    t = views::loansView(b.context());
    QCOMPARE(t.rows.at(0).cells.at(0).text, QStringLiteral("ОББ 7 · спрян от 10.03.2026"));
    QCOMPARE(t.rows.at(0).cells.at(0).style, QStringLiteral("muted"));
    // Clears the day directly in the table to stand for such a file. The contract stays stopped,
    // so the text loses only the date.
    b.db->exec(QStringLiteral("UPDATE loans SET stopped_on = NULL"));
    QCOMPARE(views::loansView(b.context()).rows.at(0).cells.at(0).text, QStringLiteral("ОББ 7 · спрян"));
}

void TestLoanViews::loanSchedule()
{
    LoanViewBooks b;
    const qint64 id = b.loan();
    const LoanService service(b.d(), LoanViewBooks::Actor);
    // Paid before the view is built, so that the three instalments show three states: paid, due
    // and still ahead.
    QVERIFY(service.pay(service.schedule(id).at(0).id, QDate(), std::nullopt, true).ok());
    const views::Table t = views::loansView(b.context(QString::number(id)));
    QCOMPARE(buttons(t), (QStringList{QStringLiteral("Всички=go:bank.ln"), QStringLiteral("Промени=form:loan:%1").arg(id),
                                      QStringLiteral("Нова лихва=form:loanrate:%1").arg(id),
                                      QStringLiteral("Усвояване=form:loandraw:%1!").arg(id)}));
    // After the first instalment 1 200,00 − 396,03 = 803,97 of principal is left; interest to come
    // is not counted.
    QCOMPARE(t.rows.first().cells.first().text, QStringLiteral("Получен кредит · 12 % · неплатени 803,97 EUR"));
    QCOMPARE(t.rows.at(1).cells.at(5).text, QStringLiteral("платена"));
    QVERIFY(t.rows.at(1).action.isEmpty());
    // Row 0 is the heading, so instalment n stands in row n, while the service counts from 0: row
    // 2 is at(1). It is the first unpaid one, and it alone offers payment.
    QCOMPARE(t.rows.at(2).actionKey, QStringLiteral("form:loanpay:%1").arg(service.schedule(id).at(1).id));
    // Due today (15.03.2026): overdue; the next one is still ahead.
    QCOMPARE(t.rows.at(2).cells.at(5).text, QStringLiteral("с настъпил падеж"));
    QCOMPARE(t.rows.at(2).cells.at(5).style, QStringLiteral("warn"));
    QCOMPARE(t.rows.at(3).cells.at(5).text, QStringLiteral("предстои"));
    QVERIFY(t.rows.at(3).action.isEmpty());
    // 1200,00 of principal and 12,00 + 8,04 + 4,04 of interest.
    QCOMPARE(texts(t.rows.last()).mid(0, 4),
             (QStringList{QStringLiteral("Общо"), nb("1 200,00"), QStringLiteral("24,08"), nb("1 224,08")}));

    // A loan with documents is only stopped; one without goes.
    bool ok = false;
    // The payment above left a document, so the deletion has to be refused.
    views::runAction(b.context(), QStringLiteral("delete:loan:%1").arg(id), &ok);
    QVERIFY(!ok);
    // A second contract with the same terms but no payments, to show that the documents make the
    // difference.
    const qint64 other = b.loan();
    QCOMPARE(views::runAction(b.context(), QStringLiteral("delete:loan:%1").arg(other), &ok),
             QStringLiteral("Записът е изтрит."));
    QVERIFY(ok);
}

void TestLoanViews::deferralsAndRun()
{
    LoanViewBooks b;
    const qint64 id = b.insurance();
    views::Table t = views::deferralsView(b.context());
    QCOMPARE(buttons(t).last(), QStringLiteral("Признай за месеца=deferrals:run!"));
    QCOMPARE(texts(t.rows.at(0)), (QStringList{QStringLiteral("Застраховка"), QStringLiteral("разход"),
                                               QStringLiteral("01.01.2026 – 31.12.2026"), nb("1 200,00"), QString(),
                                               nb("1 200,00"), QStringLiteral("100,00"), QStringLiteral("281 → 602")}));
    // The part of the month is marked while it waits and turns muted once it is recognised; the
    // amount stays.
    QCOMPARE(t.rows.at(0).cells.at(6).style, QStringLiteral("right warn"));

    bool ok = false;
    // The key names no month: the run takes it from the context, here 03.2026.
    QCOMPARE(views::runAction(b.context(), QStringLiteral("deferrals:run"), &ok),
             QStringLiteral("Разсрочените разходи и приходи за 03.2026 са признати с мемориален ордер."));
    QVERIFY(ok);
    t = views::deferralsView(b.context());
    // One month's part and not 300,00: the run for March doesn't pull in January and February.
    QCOMPARE(t.rows.at(0).cells.at(4).text, QStringLiteral("100,00"));
    QCOMPARE(t.rows.at(0).cells.at(6).style, QStringLiteral("right muted"));
    // January and February still wait.
    QVERIFY(t.buttons.last().primary);

    t = views::deferralsView(b.context(QString::number(id)));
    QCOMPARE(t.subtitle, QStringLiteral("разход за бъдещи периоди · ") + nb("1 200,00")
                             + QStringLiteral(" EUR от 01.01.2026 до 31.12.2026 · поравно по месеци"));
    // The plan of a deferral has no heading row, so January is row 0 and March row 2.
    QCOMPARE(t.rows.size(), 12);
    // The remainder follows the plan and not the postings: 1 200,00 − 3 × 100,00 = 900,00,
    // although January and February are not recognised yet.
    QCOMPARE(texts(t.rows.at(2)), (QStringList{QStringLiteral("03.2026"), QStringLiteral("31.03.2026"),
                                               QStringLiteral("100,00"), QStringLiteral("900,00"),
                                               QStringLiteral("признато")}));
    QCOMPARE(t.rows.at(0).cells.at(4).text, QStringLiteral("предстои"));
}

// 1 200,00 over 2026, January to March recognised, March's order stornoed on 08.04: March's part is due in April,
// whose month recognises 200,00.
void TestLoanViews::deferralTakenBackLater()
{
    LoanViewBooks b;
    const DeferralService service(b.d(), LoanViewBooks::Actor);
    const qint64 id = b.insurance();
    qint64 march = 0;
    // The months run in order and the id is overwritten each time, so the order of March is what
    // remains for the storno.
    for (int month = 1; month <= 3; ++month)
        march = service.run(2026, month, true).id;
    QVERIFY(march > 0);
    // The date of the storno matters: it falls in April, so March keeps its order and the part it
    // takes back becomes due a month later.
    QVERIFY(DocumentService(b.d(), LoanViewBooks::Actor, PostingAccounts{}).storno(march, QDate(2026, 4, 8)).ok());

    views::Table t = views::deferralsView(b.context());
    // Seen from March there is nothing left to recognise: the cell is empty and the button is no
    // longer the primary one.
    QCOMPARE(t.rows.at(0).cells.at(6).text, QString());
    QVERIFY(!t.buttons.last().primary);
    bool ok = false;
    // The refusal names the deferral and the month that will take its part, so the user knows
    // where to look.
    QCOMPARE(views::runAction(b.context(), QStringLiteral("deferrals:run"), &ok),
             QStringLiteral("За 03.2026 няма какво да се признае: частта на „Застраховка“ за 03.2026 се признава "
                            "през 04.2026."));
    t = views::deferralsView(b.context(QString::number(id)));
    QCOMPARE(texts(t.rows.at(2)), (QStringList{QStringLiteral("03.2026"), QStringLiteral("31.03.2026"),
                                               QStringLiteral("100,00"), QStringLiteral("900,00"),
                                               QStringLiteral("предстои · 04.2026")}));

    // Written out because context() is fixed to March; apart from the dates it has the same
    // values.
    const views::Context april{*b.db, LoanViewBooks::Actor, {}, QDate(2026, 4, 1), QDate(2026, 4, 15), {}, {}, {}, false};
    t = views::deferralsView(april);
    // April's own 100,00 and the 100,00 taken back from March.
    QCOMPARE(t.rows.at(0).cells.at(6).text, QStringLiteral("200,00"));
    QCOMPARE(t.rows.at(0).cells.at(6).style, QStringLiteral("right warn"));
    QVERIFY(t.buttons.last().primary);
    QCOMPARE(views::runAction(april, QStringLiteral("deferrals:run"), &ok),
             QStringLiteral("Разсрочените разходи и приходи за 04.2026 са признати с мемориален ордер."));
    QVERIFY(ok);
    t = views::deferralsView(april);
    QCOMPARE(t.rows.at(0).cells.at(6).text, QStringLiteral("200,00"));
    QCOMPARE(t.rows.at(0).cells.at(6).style, QStringLiteral("right muted"));
    // January and February with 100,00 each, and 200,00 recognised in April.
    QCOMPARE(t.rows.at(0).cells.at(4).text, QStringLiteral("400,00"));
    t = views::deferralsView(b.context(QString::number(id)));
    // The part keeps its row in the plan and adds the month that recognised it; April's own part
    // needs no such note.
    QCOMPARE(t.rows.at(2).cells.at(4).text, QStringLiteral("признато · 04.2026"));
    QCOMPARE(t.rows.at(3).cells.at(4).text, QStringLiteral("признато"));
}

void TestLoanViews::accrualsList()
{
    LoanViewBooks b;
    const DeferralService service(b.d(), LoanViewBooks::Actor);
    // 5000 cents of cost on 602 against 401, with a reverse entry dated the next day. The last
    // argument posts the accrual, but the reverse entry stays a draft, and the row therefore
    // offers to post it.
    QVERIFY(service.accrue(QDate(2026, 3, 31), "602", "401", Money{5000}, "Ток", 0, QDate(2026, 4, 1), true).ok());
    const views::Table t = views::accrualsView(b.context());
    QCOMPARE(t.rows.size(), 1);
    QCOMPARE(texts(t.rows.at(0)).mid(0, 7),
             (QStringList{QStringLiteral("31.03.2026"), QStringLiteral("Ток"), QStringLiteral("602"),
                          QStringLiteral("401"), QStringLiteral("50,00"), QStringLiteral("осчетоводено"),
                          QStringLiteral("01.04.2026 · чернова")}));
    QCOMPARE(t.rows.at(0).cells.at(6).style, QStringLiteral("muted"));
    QCOMPARE(t.rows.at(0).action, QStringLiteral("Осчетоводи"));

    // Reversed, the accrual has no reverse entry left to post.
    QVERIFY(DocumentService(b.d(), LoanViewBooks::Actor, PostingAccounts{}).storno(t.rows.at(0).docId, QDate(2026, 3, 31)).ok());
    // Built under a new name, as t still shows the state before the storno.
    const views::Table reversed = views::accrualsView(b.context());
    QCOMPARE(texts(reversed.rows.at(0)).mid(5, 2), (QStringList{QStringLiteral("сторнирано"), QStringLiteral("отпада")}));
    QCOMPARE(reversed.rows.at(0).action, QString());

    // An accrual still a draft: its reverse entry waits for it and is not offered for posting.
    QVERIFY(service.accrue(QDate(2026, 3, 31), "602", "401", Money{7000}, "Вода", 0, QDate(2026, 4, 1), false).ok());
    // The second accrual has the same date and comes after the first, in row 1.
    const views::Table draft = views::accrualsView(b.context());
    QCOMPARE(texts(draft.rows.at(1)).mid(4, 3), (QStringList{QStringLiteral("70,00"), QStringLiteral("чернова"),
                                                             QStringLiteral("01.04.2026 · чернова")}));
    QCOMPARE(draft.rows.at(1).action, QString());
}

// The views are plain tables of text and keys, so a core application without a window system is
// enough.
QTEST_GUILESS_MAIN(TestLoanViews)
#include "tst_loanviews.moc"
