/*
 * Checks which posting rules PostingRuleService accepts, how it stores, changes and removes them,
 * and which rule it picks for a partner or a bank text. The Rules fixture adds accounts and one
 * partner to fresh books, because save() looks both up before it accepts a rule. Rules come in two
 * kinds: "partner" rules match a partner's name, and "bank_text" rules match a piece of a bank
 * movement's text. Most tests compare the audit count before and after a call, so that a refused
 * call is seen to leave no record.
 */
#include "adminfixture.h"

#include "core/access.h"
#include "services/postingrules.h"

using namespace tuvel;

namespace {

const QString User = QStringLiteral("Иван Петров");

struct Rules : test::AdminBooks {
    // The base class is built before this member, so db is ready when the service takes it. The
    // accounts are added later, in the constructor body, and still count, since save() looks them
    // up when called.
    PostingRuleService service{*db, User};

    Rules()
    {
        smallChart();
        account(QStringLiteral("401"), QStringLiteral("passive"), QStringLiteral("40"));
        account(QStringLiteral("503"), QStringLiteral("active"), QStringLiteral("5"));
        account(QStringLiteral("602"), QStringLiteral("expense"), QStringLiteral("60"));
        account(QStringLiteral("629"), QStringLiteral("expense"), QStringLiteral("6"));
        // The last argument makes 609 inactive. It exists only to be refused as a debit in
        // refusals_data().
        account(QStringLiteral("609"), QStringLiteral("expense"), QStringLiteral("60"), {}, {}, false);
        partner(QStringLiteral("Доставчик ООД"));
    }

    // The match is the partner's name, not an id. No credit is set, which a supplier rule allows.
    static PostingRule supplier(const QString &match, const QString &debit)
    {
        PostingRule r;
        r.kind = QStringLiteral("partner");
        r.match = match;
        r.debit = debit;
        return r;
    }
    // A valid bank rule fills one side only, but the helper takes both so that refusals() can
    // build wrong rules with it.
    static PostingRule bank(const QString &match, const QString &debit, const QString &credit = {})
    {
        PostingRule r;
        r.kind = QStringLiteral("bank_text");
        r.match = match;
        r.debit = debit;
        r.credit = credit;
        return r;
    }
};

} // namespace

class TestPostingRules : public QObject {
    Q_OBJECT

private slots:
    // An empty error marks a rule that has to be accepted, as in the last two rows.
    void refusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("match");
        QTest::addColumn<QString>("debit");
        QTest::addColumn<QString>("credit");
        QTest::addColumn<QString>("error");

        const QString noAccount = QStringLiteral("Няма активна аналитична сметка %1.");
        // The partner and the account are both good here, so the kind alone causes the refusal.
        QTest::newRow("unknown kind") << "supplier" << "Доставчик ООД" << "602" << "" << "Изберете вид на правилото.";
        QTest::newRow("blank match") << "bank_text" << "   " << "629" << "" << "Въведете условие.";
        QTest::newRow("no such partner") << "partner" << "Друг ООД" << "602" << "" << "Няма контрагент „Друг ООД“.";
        // The name is trimmed, as the message shows, but its case has to agree: "доставчик ООД"
        // does not find "Доставчик ООД".
        QTest::newRow("partner name in another case") << "partner" << " доставчик ООД " << "602" << ""
                                                      << "Няма контрагент „доставчик ООД“.";
        QTest::newRow("no account") << "bank_text" << "такс" << "" << "" << "Въведете поне една сметка.";
        // A group account such as 60, an inactive one and a missing one get the same message,
        // because a rule may post only to an active analytic account.
        QTest::newRow("group debit") << "partner" << "Доставчик ООД" << "60" << "" << noAccount.arg("60");
        QTest::newRow("inactive debit") << "partner" << "Доставчик ООД" << "609" << "" << noAccount.arg("609");
        QTest::newRow("missing debit") << "partner" << "Доставчик ООД" << "607" << "" << noAccount.arg("607");
        // Unlike the match, an account code is not trimmed: " 602" is looked up with its blank and
        // not found.
        QTest::newRow("debit with blanks") << "partner" << "Доставчик ООД" << " 602" << "" << noAccount.arg(" 602");
        QTest::newRow("missing credit") << "bank_text" << "такс" << "" << "999" << noAccount.arg("999");
        // 401 is a valid account, but a credit alone is not enough for a supplier rule.
        QTest::newRow("supplier without debit") << "partner" << "Доставчик ООД" << "" << "401"
                                                << "За доставчик въведете сметката за разхода или актива (дебит).";
        // The bank account itself takes one side of the entry, so a bank rule may name only the
        // other. Either side will do: the last row has a credit alone.
        QTest::newRow("bank rule with both sides") << "bank_text" << "такс" << "629" << "401"
                                                   << "При банково правило едната страна е банковата сметка: "
                                                      "оставете я празна.";
        QTest::newRow("supplier with both sides") << "partner" << "Доставчик ООД" << "602" << "401" << "";
        QTest::newRow("bank rule with credit only") << "bank_text" << "лихв" << "" << "629" << "";
    }

    void refusals()
    {
        QFETCH(QString, kind);
        QFETCH(QString, match);
        QFETCH(QString, debit);
        QFETCH(QString, credit);
        QFETCH(QString, error);

        Rules r;
        // The bank helper serves for both kinds here; the row's kind then replaces the one it set.
        PostingRule rule = Rules::bank(match, debit, credit);
        rule.kind = kind;
        // Counted after the fixture is built, so records made by its setup do not disturb the
        // comparison.
        const int audits = r.audits();
        const OpResult result = r.service.save(rule);
        QCOMPARE(result.error, error);
        QCOMPARE(r.count(QStringLiteral("SELECT COUNT(*) FROM posting_rules")), error.isEmpty() ? 1 : 0);
        QCOMPARE(r.audits(), audits + (error.isEmpty() ? 1 : 0));
        // rule() gives an empty optional for an unknown id, so it is dereferenced only after a
        // successful save.
        if (error.isEmpty())
            QCOMPARE(r.service.rule(result.id)->credit, credit);
    }

    // Takes one rule through adding, changing and removing. The order matters: each step uses the
    // id or the state left by the one before.
    void addChangeRemove()
    {
        Rules r;
        // The blanks around the name are deliberate. The audit text below shows the match as
        // typed, while the table holds it trimmed.
        PostingRule rule = Rules::supplier(QStringLiteral("  Доставчик ООД "), QStringLiteral("602"));
        rule.vatRate = Decimal{20000000};
        rule.note = QStringLiteral("   ");
        const OpResult added = r.service.save(rule);
        QVERIFY2(added.ok(), qPrintable(added.error));
        QVERIFY(added.id > 0);
        auto record = r.lastRecord();
        QCOMPARE(record.action, QStringLiteral("Добавено правило за контиране: Доставчикът е   Доставчик ООД "));
        QCOMPARE(record.entity, QStringLiteral("posting_rule"));
        QCOMPARE(record.entityId, added.id);
        QCOMPARE(record.user, User);

        // Stored trimmed; a blank note as empty text and an empty credit as NULL.
        QCOMPARE(r.count(QStringLiteral("SELECT COUNT(*) FROM posting_rules WHERE match = 'Доставчик ООД' "
                                        "AND note = '' AND credit IS NULL")),
                 1);
        std::optional<PostingRule> stored = r.service.rule(added.id);
        QVERIFY(stored);
        QCOMPARE(stored->match, QStringLiteral("Доставчик ООД"));
        // QString treats null and empty as equal in a comparison, so only the SQL count above can
        // tell a NULL credit from an empty one.
        QCOMPARE(stored->credit, QString());
        QCOMPARE(stored->note, QString());
        QCOMPARE(stored->vatRate, std::optional<Decimal>(Decimal{20000000}));
        QVERIFY(stored->active);

        // Clearing the rate has to reach the table too: after the save, vatRate must come back
        // without a value instead of keeping the old 20.
        stored->vatRate.reset();
        stored->active = false;
        // The rule read back carries its id, so save() updates that row. The count of 1 below
        // shows that no second rule was added.
        const OpResult changed = r.service.save(*stored);
        QCOMPARE(changed.id, added.id);
        QCOMPARE(r.lastRecord().action, QStringLiteral("Променено правило за контиране: Доставчикът е Доставчик ООД"));
        QVERIFY(!r.service.rule(added.id)->vatRate);
        QVERIFY(!r.service.rule(added.id)->active);
        QCOMPARE(r.count(QStringLiteral("SELECT COUNT(*) FROM posting_rules")), 1);

        // Changing a rule that is gone does not pretend to succeed.
        PostingRule ghost = *stored;
        // No rule has this id, since the table holds a single one.
        ghost.id = added.id + 10;
        QCOMPARE(r.service.save(ghost).error, QStringLiteral("Правилото не съществува."));

        const int audits = r.audits();
        QVERIFY(r.service.remove(added.id).ok());
        QCOMPARE(r.audits(), audits + 1);
        QCOMPARE(r.lastRecord().action, QStringLiteral("Изтрито правило за контиране: Доставчикът е Доставчик ООД"));
        QCOMPARE(r.lastRecord().entityId, added.id);
        QVERIFY(!r.service.rule(added.id));
        // Removing the same rule twice is an error, and the second attempt adds no audit record.
        QCOMPARE(r.service.remove(added.id).error, QStringLiteral("Правилото не съществува."));
        QCOMPARE(r.audits(), audits + 1);
    }

    void defaultsAndBankText()
    {
        Rules r;
        Transaction tx(*r.db);
        PostingRuleService::insertDefaults(*r.db);
        // The second call must add nothing: the first has already made bank rules, so the list
        // below still has two.
        PostingRuleService::insertDefaults(*r.db);
        // The commit has to come before the audit check, as the captured rows are filed only then.
        tx.commit();
        // No record of its own: the captured rows are filed under the system actor at commit.
        QCOMPARE(r.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE user_name <> ?"), {access::System}), 0);
        const QList<PostingRule> rules = r.service.rules(false);
        QCOMPARE(rules.size(), 2);
        QCOMPARE(rules[0].match, QStringLiteral("такс"));
        QCOMPARE(rules[0].debit, QStringLiteral("629"));
        QCOMPARE(rules[0].credit, QString());
        QCOMPARE(rules[0].note, QStringLiteral("Банкови такси"));
        QVERIFY(!rules[0].vatRate);
        QCOMPARE(rules[1].match, QStringLiteral("комис"));
        QCOMPARE(rules[1].condition(), QStringLiteral("Банково движение с текст „комис“"));

        // The rule's text may stand anywhere in the bank text and case is ignored, so "такс" is
        // found in "ТАКСА".
        QCOMPARE(r.service.forBankText(QStringLiteral("ТАКСА ОБСЛУЖВАНЕ НА СМЕТКА"))->id, rules[0].id);
        // Both rules match. The order of the rules decides, not the order of the words, so "такс"
        // wins although "Комисиона" comes first in the text.
        QCOMPARE(r.service.forBankText(QStringLiteral("Комисиона и такса за превод"))->id, rules[0].id);
        QCOMPARE(r.service.forBankText(QStringLiteral("комисиона"))->id, rules[1].id);
        QVERIFY(!r.service.forBankText(QStringLiteral("Лихва")));

        PostingRule fee = rules[0];
        fee.active = false;
        QVERIFY(r.service.save(fee).ok());
        // With the first rule inactive, the same kind of text falls through to "комис".
        QCOMPARE(r.service.forBankText(QStringLiteral("такса и комисиона"))->id, rules[1].id);
        QCOMPARE(r.service.rules(true).size(), 1);

        // Supplier rules list before bank-text rules.
        QVERIFY(r.service.save(Rules::supplier(QStringLiteral("Доставчик ООД"), QStringLiteral("602"))).ok());
        QCOMPARE(r.service.rules(false).first().kind, QStringLiteral("partner"));
    }

    void defaultsNeedAccountAndNoBankRule()
    {
        Rules withRule;
        // Any bank rule already present keeps the defaults out, even one for another text and with
        // only a credit.
        QVERIFY(withRule.service.save(Rules::bank(QStringLiteral("лихв"), QString(), QStringLiteral("629"))).ok());
        PostingRuleService::insertDefaults(*withRule.db);
        QCOMPARE(withRule.count(QStringLiteral("SELECT COUNT(*) FROM posting_rules")), 1);

        test::AdminBooks bare;
        // The defaults post to 629, so they need it as an active account. This call runs before
        // the chart is set up and the later one with 629 inactive; the count at the end covers
        // both.
        PostingRuleService::insertDefaults(*bare.db);
        bare.smallChart();
        bare.account(QStringLiteral("629"), QStringLiteral("expense"), QStringLiteral("6"), {}, {}, false);
        PostingRuleService::insertDefaults(*bare.db);
        QCOMPARE(bare.count(QStringLiteral("SELECT COUNT(*) FROM posting_rules")), 0);
    }

    void supplierMatching()
    {
        Rules r;
        const qint64 other = r.partner(QStringLiteral("Друг ООД"));
        const qint64 supplier = r.db->scalar(QStringLiteral("SELECT id FROM partners WHERE name = 'Доставчик ООД'"))
                                    .toLongLong();
        // The inactive rule is added first, so it would win if forPartner() did not skip it. Of
        // the two active rules, the earlier one, with 602, is picked over the one with 401.
        PostingRule inactive = Rules::supplier(QStringLiteral("Доставчик ООД"), QStringLiteral("629"));
        inactive.active = false;
        QVERIFY(r.service.save(inactive).ok());
        const qint64 id = r.service.save(Rules::supplier(QStringLiteral("Доставчик ООД"), QStringLiteral("602"))).id;
        QVERIFY(r.service.save(Rules::supplier(QStringLiteral("Доставчик ООД"), QStringLiteral("401"))).ok());

        QCOMPARE(r.service.forPartner(supplier)->id, id);
        QVERIFY(!r.service.forPartner(other));
        QVERIFY(!r.service.forPartner(9999));

        // The rule keeps the name as text, so a partner renamed directly in the table no longer
        // matches it.
        r.db->exec(QStringLiteral("UPDATE partners SET name = 'Доставчик АД' WHERE id = ?"), {supplier});
        QVERIFY(!r.service.forPartner(supplier));
    }

    void refusedWithoutRight()
    {
        Rules r;
        // Saved by a user who has the right, so that the refused removal below has a real rule to
        // aim at.
        const qint64 id = r.service.save(Rules::bank(QStringLiteral("такс"), QStringLiteral("629"))).id;
        const QString actor = r.accountant();
        const QString refusal = r.refusal(actor, QStringLiteral("nom.manage"));
        QVERIFY(!refusal.isEmpty());
        const int audits = r.audits();
        PostingRuleService service(*r.db, actor);
        QCOMPARE(service.save(Rules::bank(QStringLiteral("комис"), QStringLiteral("629"))).error, refusal);
        QCOMPARE(service.remove(id).error, refusal);
        // Reading needs no such right: the accountant can list the rules, and the one rule is
        // still there.
        QCOMPARE(service.rules(false).size(), 1);
        QCOMPARE(r.audits(), audits);
    }
};

QTEST_GUILESS_MAIN(TestPostingRules)
#include "tst_posting_rules.moc"
