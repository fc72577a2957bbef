/*
 * Tests how stored rules fill in a new purchase, and how the forms for tasks, rules and reminders
 * check their values. RuledCompany saves two purchase rules, one for the EU supplier and one for a
 * text in the basis. The DocumentForm tests set partner, basis, account or rate in the order a
 * user would, call the matching apply method and read back account, rate and advice line.
 * DocumentForm is passed no database, so the company is created first and reset() starts the
 * document. The last slot submits values by form key through FormCompany instead.
 */
#include "ui/docformfixture.h"
#include "formfixture.h"

#include "core/ledgersets.h"
#include "services/assistant.h"
#include "services/postingrules.h"
#include "ui/documentform.h"

#include <QSignalSpy>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// A company with two rules for purchases: the EU supplier goes to account 601 at 9% VAT, and a
// basis containing „наем“ goes to 602 with no rate of its own. Several expected rates depend on
// that missing rate.
struct RuledCompany : DocCompany {
    RuledCompany()
    {
        DocRule r;
        r.partnerId = euSupplier;
        r.account = QStringLiteral("601");
        // Rates are held in millionths, so 9'000'000 is 9%.
        r.vatRate = Decimal{9'000'000};
        rule(r);
        // The same object is used for the second rule, so the partner and the rate must be
        // cleared. If they stayed, the text rule would apply to the EU supplier alone and carry
        // 9%.
        r.partnerId = 0;
        r.basisText = QStringLiteral("наем");
        r.account = QStringLiteral("602");
        r.vatRate.reset();
        rule(r);
    }
    void rule(const DocRule &r) const
    {
        const OpResult saved = DocRuleService(db(), QStringLiteral("Администратор")).save(r);
        // A rule that fails to save gives a warning and the test goes on; it then fails where it
        // expects the rule's account.
        if (!saved.ok())
            qWarning("rule: %s", qPrintable(saved.error));
    }
};

} // namespace

class TestAssistantForms : public QObject {
    Q_OBJECT

private slots:
    void newPurchase_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("pickSupplier");
        QTest::addColumn<QString>("typedAccount"); // what the user chose before; empty for nothing
        QTest::addColumn<QString>("basis");        // typed after the partner; empty for none
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("info");
        const QString partnerRule = QStringLiteral("Приложено правило: Покупка · Lieferant GmbH → сметка 601.");
        const QString textRule = QStringLiteral("Приложено правило: Покупка · основанието съдържа „наем“ → сметка 602.");
        QTest::newRow("partner rule on the pick") << "buy" << true << "" << "" << "601" << "9" << partnerRule;
        // The text rule gives no rate, so the purchase keeps the 20 it had. The match ignores
        // case: „Наем“ meets the rule's „наем“.
        QTest::newRow("text rule on the basis") << "buy" << false << "" << "Наем за май" << "602" << "20" << textRule;
        // The 9 cannot come from the text rule, which has no rate; applying that rule changes the
        // account to 602 and leaves the rate alone.
        QTest::newRow("vop takes purchase rules") << "vop" << false << "" << "Наем" << "602" << "9" << textRule;
        // The partner's rule (2) outweighs the text's (1): the basis keeps the partner's account.
        QTest::newRow("basis after the partner") << "buy" << true << "" << "наем" << "601" << "9" << partnerRule;
        // A typed account holds back the whole advice of the partner's rule: the rate stays 20
        // instead of 9 and no advice line appears.
        QTest::newRow("typed account stays") << "buy" << true << "503" << "наем" << "503" << "20" << "";
        // The basis matches the text rule, but that rule is for purchases, so a sale keeps its own
        // account 702.
        QTest::newRow("sales have no rule") << "sell" << false << "" << "наем" << "702" << "20" << "";
    }

    // The rules fill a new purchase's account and rate; what the user chose is never replaced.
    void newPurchase()
    {
        QFETCH(QString, kind);
        QFETCH(bool, pickSupplier);
        QFETCH(QString, typedAccount);
        QFETCH(QString, basis);
        QFETCH(QString, account);
        QFETCH(QString, rate);
        QFETCH(QString, info);
        RuledCompany c;
        DocumentForm form;
        // A purchase proposes a supplier without a rule; a protocol the EU supplier, whose rule fills its account.
        form.reset(kind);
        // The proposed partner is cleared so that each row begins without one and the advice can
        // be traced to the steps below.
        form.setPartnerId(0);
        if (!typedAccount.isEmpty())
            form.setAccount(typedAccount);
        if (pickSupplier) {
            form.setPartnerId(int(c.euSupplier));
            form.applyPartnerRule();
        }
        if (!basis.isEmpty()) {
            form.setBasis(basis);
            form.applyBasisRule();
        }
        QCOMPARE(form.account(), account);
        QCOMPARE(form.rate(), rate);
        QCOMPARE(form.info(), info);
    }

    // A partner's posting rule with a note gives it as the basis of a purchase whose basis is still the one the form starts
    // with; a basis the user typed stays.
    void ruleNoteTakesTheStartingBasis_data()
    {
        QTest::addColumn<QString>("typed"); // the basis typed before the partner; empty for none
        QTest::addColumn<QString>("basis");
        QTest::newRow("the form's own basis") << "" << "Абонамент за софтуер";
        QTest::newRow("a typed basis") << "Доставка на бюра" << "Доставка на бюра";
    }
    void ruleNoteTakesTheStartingBasis()
    {
        QFETCH(QString, typed);
        QFETCH(QString, basis);
        RuledCompany c;
        // This is a posting rule, a different kind from the two in RuledCompany: it matches the
        // partner by name and gives both accounts and a note.
        PostingRule r;
        r.kind = rulekind::Partner;
        r.match = QStringLiteral("Доставчик ЕООД");
        r.debit = QStringLiteral("602");
        r.credit = QStringLiteral("401");
        r.note = QStringLiteral("Абонамент за софтуер");
        const OpResult saved = PostingRuleService(c.db(), QStringLiteral("Администратор")).save(r);
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        DocumentForm form;
        // The form proposes that very supplier: start from none.
        form.reset(QStringLiteral("buy"));
        form.setPartnerId(0);
        form.applyPartnerRule();
        // Without a partner the form shows its own starting basis. This is the text the note may
        // replace.
        QCOMPARE(form.basis(), QStringLiteral("Доставка на стоки"));
        if (!typed.isEmpty())
            form.setBasis(typed);
        form.setPartnerId(int(c.supplier));
        form.applyPartnerRule();
        // The account comes from the rule in both rows; a typed basis holds back the note and
        // nothing else.
        QCOMPARE(form.account(), QStringLiteral("602"));
        QCOMPARE(form.basis(), basis);
    }

    // A change of partner takes the new partner's advice or none: the account, the rate and the advice's line of
    // the partner before never stay, and what the user typed is kept.
    void partnerChangeDropsTheAdvice_data()
    {
        QTest::addColumn<QString>("basis"); // typed before the partner is changed; empty for none
        QTest::addColumn<QString>("typedRate");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("info");
        QTest::newRow("to a supplier without a rule") << "" << "" << "304" << "20" << "";
        // A typed 0 is a real choice and not an empty rate, so it outlasts the change of partner.
        QTest::newRow("typed rate stays") << "" << "0" << "304" << "0" << "";
        // While the EU supplier is chosen, its rule outweighs the text. Once that partner is gone
        // the text rule takes over with 602, and the rate falls back from 9 to 20 because the text
        // rule has none.
        QTest::newRow("text rule still holds")
            << "Наем" << "" << "602" << "20"
            << "Приложено правило: Покупка · основанието съдържа „наем“ → сметка 602.";
    }

    // First takes the EU supplier's advice, then types what the row gives, then changes to a
    // supplier without a rule. What remains has to be the typed values, the text rule's advice or
    // the form's own values.
    void partnerChangeDropsTheAdvice()
    {
        QFETCH(QString, basis);
        QFETCH(QString, typedRate);
        QFETCH(QString, account);
        QFETCH(QString, rate);
        QFETCH(QString, info);
        RuledCompany c;
        DocumentForm form;
        form.reset(QStringLiteral("buy"));
        form.setPartnerId(int(c.euSupplier));
        QVERIFY(form.applyPartnerRule());
        QCOMPARE(form.account(), QStringLiteral("601"));
        QCOMPARE(form.rate(), QStringLiteral("9"));
        if (!basis.isEmpty())
            form.setBasis(basis);
        if (!typedRate.isEmpty())
            form.setRate(typedRate);
        // The spy starts after the first advice and the typing, so it counts signals from the
        // change of partner alone.
        QSignalSpy changed(&form, &DocumentForm::fieldsChanged);
        form.setPartnerId(int(c.supplier));
        form.applyPartnerRule();
        QVERIFY(changed.count() > 0);
        QCOMPARE(form.account(), account);
        QCOMPARE(form.rate(), rate);
        QCOMPARE(form.info(), info);
        // Back to the partner with the rule: its advice again.
        form.setPartnerId(int(c.euSupplier));
        // The rule's account returns even in the row where the text rule had set 602, because an
        // account filled in by advice does not count as typed.
        QVERIFY(form.applyPartnerRule());
        QCOMPARE(form.account(), QStringLiteral("601"));
    }

    void forms()
    {
        FormCompany c;
        QCOMPARE(c.forms.form(QStringLiteral("task:rates")).value(QStringLiteral("title")).toString(),
                 QStringLiteral("Курсове на ЕЦБ"));
        // An unknown task still opens a form that says so, and submitting that form is refused
        // below.
        QCOMPARE(c.forms.form(QStringLiteral("task:coffee")).value(QStringLiteral("subtitle")).toString(),
                 QStringLiteral("няма такава задача"));
        QCOMPARE(c.field(QStringLiteral("docrule:new"), QStringLiteral("kind")).value(QStringLiteral("value")).toString(),
                 QStringLiteral("buy"));
        QVERIFY(c.field(QStringLiteral("docrule:new"), QStringLiteral("active")).value(QStringLiteral("value")).toBool());

        c.refused(QStringLiteral("task:coffee"), {}, QStringLiteral("Няма такава задача."));
        // 25 lies outside the hours 0 to 23. The submit that follows, with 18, shows that the same
        // form accepts an hour in the range.
        c.refused(QStringLiteral("task:rates"),
                  c.filled(QStringLiteral("task:rates"), {{QStringLiteral("hour"), QStringLiteral("25")}}),
                  QStringLiteral("Часът е от 0 до 23."));
        QVariantMap r = c.submit(QStringLiteral("task:rates"),
                                 c.filled(QStringLiteral("task:rates"), {{QStringLiteral("enabled"), true},
                                                                         {QStringLiteral("hour"), QStringLiteral("18")}}));
        QVERIFY2(r.value(QStringLiteral("ok")).toBool(), qPrintable(r.value(QStringLiteral("error")).toString()));
        QCOMPARE(TaskService(c.db(), {}).task(QStringLiteral("rates"))->hour, 18);

        const QVariantMap rule{{QStringLiteral("kind"), QStringLiteral("buy")},
                               {QStringLiteral("partner"), QStringLiteral("0")},
                               {QStringLiteral("text"), QStringLiteral("наем")},
                               {QStringLiteral("account"), QStringLiteral("602")},
                               {QStringLiteral("rate"), QStringLiteral("9%")},
                               {QStringLiteral("active"), true}};
        // The percent sign makes the rate unreadable. The same values with a plain 9 are saved
        // next, so the sign is the one thing refused.
        c.refused(QStringLiteral("docrule:new"), rule, QStringLiteral("Ставката на ДДС е число, например 20."));
        QVariantMap fixed = rule;
        fixed[QStringLiteral("rate")] = QStringLiteral("9");
        r = c.submit(QStringLiteral("docrule:new"), fixed);
        QVERIFY2(r.value(QStringLiteral("ok")).toBool(), qPrintable(r.value(QStringLiteral("error")).toString()));
        const QList<DocRule> rules = DocRuleService(c.db(), {}).rules(false);
        // One rule after two submits: the refused one stored nothing.
        QCOMPARE(rules.size(), 1);
        QCOMPARE(rules.first().vatRate, std::optional<Decimal>(Decimal{9'000'000}));
        // The stored 9'000'000 has to appear as „9“ again, in the form in which it can be
        // submitted.
        QCOMPARE(c.field(QStringLiteral("docrule:%1").arg(rules.first().id), QStringLiteral("rate"))
                     .value(QStringLiteral("value"))
                     .toString(),
                 QStringLiteral("9"));

        r = c.submit(QStringLiteral("reminder:new"), {{QStringLiteral("date"), QStringLiteral("01.04.2026")},
                                                       {QStringLiteral("text"), QStringLiteral("ДДС  за март")}});
        QVERIFY(r.value(QStringLiteral("ok")).toBool());
        // The two spaces typed after „ДДС“ are stored as one.
        QCOMPARE(NotificationService(c.db(), {}).reminders(false).first().text, QStringLiteral("ДДС за март"));
    }
};

QTEST_MAIN(TestAssistantForms)
#include "tst_assistantforms.moc"
