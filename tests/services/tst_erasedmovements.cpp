// The movements kept of imported bank statements hold the person's IBAN or folded name and the payment texts: an
// erasure rewrites them, in the open file and in a backup from before it that is restored.

#include "testsupport.h"

#include "services/bank.h"
#include "services/bankmovements.h"
#include "services/cashaccounts.h"
#include "services/companyregistry.h"
#include "services/documents.h"
#include "services/gdpr.h"
#include "services/partners.h"
#include "services/postingrules.h"

#include <QScopeGuard>
#include <QTest>

using namespace tuvel;

namespace {

const QString User = QStringLiteral("Иван Петров");
const QString Ivan = QStringLiteral("Иван Петров Иванов");
const QString IvanIban = QStringLiteral("BG18RZBB91550123456789");
const QString Gergana = QStringLiteral("Гергана Петкова");
const QString GerganaIban = QStringLiteral("BG80BNBG96611020345678");

// A company with its bank account, Иван as a partner and Гергана as an employee who left in 2018.
struct Company {
    QTemporaryDir dir;
    CompanyRegistry registry{dir.filePath(QStringLiteral("companies"))};
    QString path;
    qint64 partner = 0;
    qint64 employee = 0;

    Company()
    {
        CompanyInfo company;
        company.name = QStringLiteral("Алфа");
        company.eik = QStringLiteral("123456786");
        if (!registry.create(company, 2026, User, &path).ok())
            qFatal("create");
        const auto db = Database::open(path);
        db->damageCheck().waitForFinished();
        PostingRuleService::insertDefaults(*db);
        const CashAccountService accounts{*db, User};
        std::optional<CashAccount> bank = accounts.byLedger(QStringLiteral("503"));
        if (!bank)
            qFatal("no bank account");
        bank->iban = QStringLiteral("BG72UNCR70001522734456");
        if (const OpResult r = accounts.save(*bank); !r.ok())
            qFatal("%s", qPrintable(r.error));
        PartnerInput card;
        card.name = Ivan;
        card.eik = QStringLiteral("8501011234");
        card.iban = IvanIban;
        card.country = QStringLiteral("BG");
        partner = PartnerService{*db, User}.save(card).id;
        employee = db->exec(QStringLiteral("INSERT INTO employees (name, egn, hired_on, left_on, salary_cents, iban, "
                                           "phone) VALUES (?, '8501011234', '2015-02-01', '2018-06-30', 150000, ?, "
                                           "'0888123456')"),
                            {Gergana, GerganaIban})
                       .lastInsertId()
                       .toLongLong();
        if (partner <= 0 || !GdprService{*db, User}.setKeepYears(1).ok())
            qFatal("people");
    }
    void import(const QByteArray &rows, bool post) const
    {
        const auto db = Database::open(path);
        const QByteArray file = QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n").toUtf8() + rows;
        const OpResult r = BankService{*db, User}.importStatement(file, QStringLiteral("март.csv"), 0);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        if (!post)
            return;
        if (const QString e = DocumentService{*db, User, PostingAccounts{}}.post(r.id).error; !e.isEmpty())
            qFatal("%s", qPrintable(e));
    }
    // The refusal of a file bringing the rows, empty when it is taken.
    QString importAgain(const QByteArray &rows) const
    {
        const auto db = Database::open(path);
        const QByteArray file = QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n").toUtf8() + rows;
        return BankService{*db, User}.importStatement(file, QStringLiteral("март-2.csv"), 0).error;
    }
    QString erase(const QString &reference) const
    {
        const auto db = Database::open(path);
        return GdprService{*db, User}.erase(reference, QDate(2030, 1, 1)).error;
    }
    // The movements kept, one a line: counterparty, details, occurrence.
    QString movements() const
    {
        const auto db = Database::open(path);
        return db->scalar(QStringLiteral("SELECT group_concat(counterparty || '|' || details || '|' || occurrence, "
                                         "char(10)) FROM (SELECT * FROM bank_statement_movements ORDER BY id)"))
            .toString();
    }
};

} // namespace

class TestErasedMovements : public QObject {
    Q_OBJECT

private slots:
    void erasureRewritesTheMovements_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("rows");
        // His payment found by the IBAN, posted, would be his credit, which keeps him: its statement stays a draft.
        QTest::addColumn<bool>("posted");
        // His card given another IBAN after the import: the file's is one the card held before.
        QTest::addColumn<bool>("ibanChanged");
        QTest::addColumn<QString>("kept");   // before the erasure
        QTest::addColumn<QString>("erased"); // after it, %1 the person's id
        // The person's own movements: a later file bringing them again, with a new one, is refused.
        QTest::addColumn<QByteArray>("own");
        QTest::newRow("a partner's payment from his IBAN")
            << QStringLiteral("partner")
            << QByteArray("15.03.2026;120.00;Иван Петров Иванов;BG18 RZBB 9155 0123 4567 89;ф-ра 12 Иван Петров Иванов\n"
                          "16.03.2026;-300.00;Бета;;ф-ра 55\n")
            << false << false << QStringLiteral("BG18RZBB91550123456789|ф-ра 12 иван петров иванов|1\nбета|ф-ра 55|1")
            << QStringLiteral("заличено лице п%1|ф-ра 12 заличено лице п%1|1\nбета|ф-ра 55|1")
            << QByteArray("15.03.2026;120.00;Иван Петров Иванов;BG18 RZBB 9155 0123 4567 89;ф-ра 12 Иван Петров Иванов\n");
        QTest::newRow("a partner's payment without IBAN")
            << QStringLiteral("partner")
            << QByteArray("15.03.2026;120.00;ИВАН  Петров Иванов;;ф-ра 12 Иван Петров Иванов\n"
                          "16.03.2026;-300.00;Бета;;ф-ра 55\n")
            << true << false << QStringLiteral("иван петров иванов|ф-ра 12 иван петров иванов|1\nбета|ф-ра 55|1")
            << QStringLiteral("заличено лице п%1|ф-ра 12 заличено лице п%1|1\nбета|ф-ра 55|1")
            << QByteArray("15.03.2026;120.00;Иван Петров  Иванов;;ф-ра 12 Иван Петров Иванов\n");
        QTest::newRow("a partner's payment from the IBAN his card held before")
            << QStringLiteral("partner")
            << QByteArray("15.03.2026;120.00;Иван П. Иванов;BG18RZBB91550123456789;ф-ра 12\n") << false << true
            << QStringLiteral("BG18RZBB91550123456789|ф-ра 12|1")
            << QStringLiteral("заличено лице п%1|ф-ра 12|1")
            << QByteArray("15.03.2026;120.00;Иван П. Иванов;BG18RZBB91550123456789;ф-ра 12\n");
        // Paid twice the same day: the same key once erased, counted 1 and 2 as a file bringing both would be.
        QTest::newRow("an employee's salary, once by IBAN and once by name")
            << QStringLiteral("employee")
            << QByteArray("31.03.2026;-1500.00;Гергана Петкова;BG80BNBG96611020345678;заплата Гергана Петкова\n"
                          "31.03.2026;-1500.00;Гергана Петкова;;заплата Гергана Петкова\n")
            << true << false << QStringLiteral("BG80BNBG96611020345678|заплата гергана петкова|1\nгергана петкова|заплата гергана "
                              "петкова|1")
            << QStringLiteral("заличено лице %1|заплата заличено лице %1|1\nзаличено лице %1|заплата заличено лице "
                              "%1|2")
            << QByteArray("31.03.2026;-1500.00;Гергана Петкова;BG80BNBG96611020345678;заплата Гергана Петкова\n"
                          "31.03.2026;-1500.00;Гергана Петкова;;заплата Гергана Петкова\n");
    }
    void erasureRewritesTheMovements()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, rows);
        QFETCH(bool, posted);
        QFETCH(bool, ibanChanged);
        QFETCH(QString, kept);
        QFETCH(QString, erased);
        QFETCH(QByteArray, own);
        Company c;
        const qint64 id = kind == QLatin1String("partner") ? c.partner : c.employee;
        c.import(rows, posted);
        QCOMPARE(c.movements(), kept);
        if (ibanChanged) {
            const auto db = Database::open(c.path);
            const PartnerService partners{*db, User};
            std::optional<PartnerInput> card = partners.record(c.partner);
            QVERIFY(card.has_value());
            card->iban = QStringLiteral("BG50FINV91501234567890");
            QCOMPARE(partners.save(*card).error, QString());
        }
        QString backup;
        {
            const auto db = Database::open(c.path);
            QVERIFY(c.registry.autoBackup(*db, 10).ok());
            backup = c.registry.backups(c.path).first().path;
        }
        // A later statement overlapping the first: the person's movements in it are known, and none comes back.
        const QByteArray later = own + "20.03.2026;75.00;Гама;;ф-ра 77\n";
        const auto refusedAgain = [&] {
            const QString refusal = c.importAgain(later);
            QVERIFY2(refusal.contains(QStringLiteral("Внесете файл само с новите движения")), qPrintable(refusal));
            QCOMPARE(c.movements(), erased.arg(id));
        };
        QCOMPARE(c.erase(QStringLiteral("%1-%2").arg(kind).arg(id)), QString());
        QCOMPARE(c.movements(), erased.arg(id));
        refusedAgain();
        // The backup from before the erasure, restored: its copy of the movements is erased alike.
        QCOMPARE(c.registry.restore(Database::open(c.path), User, backup).error, QString());
        QCOMPARE(c.movements(), erased.arg(id));
        refusedAgain();
    }
    // Another's movement of the erased one's day, side and amount is new: it is taken. Apart from the texts around
    // the values taken out, only a short tag of his IBAN is kept, one for all his movements.
    void anotherMovementOfTheSameAmountIsNew_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("kept");
        QTest::newRow("another invoice") << QByteArray("15.03.2026;120.00;Мария Колева;BG50FINV91501234567890;ф-ра 13 "
                                                       "Мария Колева\n")
                                         << QStringLiteral("BG50FINV91501234567890|ф-ра 13 мария колева|1");
        // Told by the tag alone, under the test's salt; one in 65 536 such payments would be taken for his.
        QTest::newRow("the same invoice from another IBAN")
            << QByteArray("15.03.2026;120.00;Мария Колева;BG50FINV91501234567890;ф-ра 12 Мария Колева\n")
            << QStringLiteral("BG50FINV91501234567890|ф-ра 12 мария колева|1");
    }
    void anotherMovementOfTheSameAmountIsNew()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, kept);
        // A fixed salt: with a random one, one run in 65 536 would take her payment for his.
        bankmovement::fixErasureSalt(QByteArray(16, '\x5a'));
        const auto unfix = qScopeGuard([] { bankmovement::fixErasureSalt({}); });
        Company c;
        c.import("15.03.2026;120.00;Иван Петров Иванов;BG18RZBB91550123456789;ф-ра 12 Иван Петров Иванов\n"
                 "17.03.2026;80.00;Иван Петров Иванов;BG18RZBB91550123456789;ф-ра 14\n",
                 false);
        QCOMPARE(c.erase(QStringLiteral("partner-%1").arg(c.partner)), QString());
        {
            const auto db = Database::open(c.path);
            // His name marked a name, with its tag under the salt: HMAC-SHA256 of „иван петров иванов“ under 16
            // bytes 5a begins 37 41.
            QCOMPARE(db->scalar(QStringLiteral("SELECT group_concat(erased_details, '|') FROM (SELECT erased_details "
                                               "FROM bank_statement_movements ORDER BY id)"))
                         .toString(),
                     QStringLiteral("ф-ра 12 \u001En3741|ф-ра 14"));
            QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(DISTINCT erased_counterparty) FROM "
                                               "bank_statement_movements"))
                         .toInt(),
                     1);
        }
        QCOMPARE(c.importAgain(row + "16.03.2026;-10.00;Делта;;такса\n"), QString());
        const QString erased = QStringLiteral("заличено лице п%1|ф-ра 12 заличено лице п%1|1\nзаличено лице п%1|ф-ра "
                                              "14|1\n")
                                   .arg(c.partner);
        QCOMPARE(c.movements(), erased + kept + QStringLiteral("\nделта|такса|1"));
    }
    // Another's movement of the day, side, amount and counterparty of one an erasure took her values out of, its
    // details alike but for other values in their places, is new: a value taken out stands only for a text of its
    // kind that gives its tag (an ЕГН for any ten digits). Hers brought again is refused, also once a backup from
    // before the erasure is restored.
    void anotherMovementOfHerTextsIsNew_data()
    {
        QTest::addColumn<QByteArray>("hers");
        QTest::addColumn<QByteArray>("other");
        QTest::newRow("a distraint of another")
            << QByteArray("25.03.2026;-40.00;Бета;;запор ЕГН 8501011234 BG80BNBG96611020345678 Гергана Петкова\n")
            << QByteArray("25.03.2026;-40.00;Бета;;запор ЕГН 7702023456 BG11UBBS80021087654321 Петър Иванов\n");
        QTest::newRow("the bank's fee of a transfer to another")
            << QByteArray("25.03.2026;-2.00;;;такса превод към BG80BNBG96611020345678\n")
            << QByteArray("25.03.2026;-2.00;;;такса превод към BG11UBBS80021087654321\n");
        // The same ЕГН, another IBAN: the IBAN's tag tells it. (Her name beside them would refuse the file as one
        // naming a person erased here.)
        QTest::newRow("her distraint paid from another IBAN")
            << QByteArray("25.03.2026;-40.00;Бета;;запор ЕГН 8501011234 BG80BNBG96611020345678\n")
            << QByteArray("25.03.2026;-40.00;Бета;;запор ЕГН 8501011234 BG11UBBS80021087654321\n");
    }
    void anotherMovementOfHerTextsIsNew()
    {
        QFETCH(QByteArray, hers);
        QFETCH(QByteArray, other);
        bankmovement::fixErasureSalt(QByteArray(16, '\x5a'));
        const auto unfix = qScopeGuard([] { bankmovement::fixErasureSalt({}); });
        Company c;
        c.import(hers, true);
        QString backup;
        {
            const auto db = Database::open(c.path);
            QVERIFY(c.registry.autoBackup(*db, 10).ok());
            backup = c.registry.backups(c.path).first().path;
        }
        // Each with a new movement, so that neither file is the statement imported.
        const auto told = [&] {
            const QString refusal = c.importAgain(hers + "27.03.2026;5.00;Гама;;лихва\n");
            QVERIFY2(refusal.contains(QStringLiteral("вече е внесено")), qPrintable(refusal));
            QCOMPARE(c.importAgain(other + "27.03.2026;5.00;Гама;;лихва\n"), QString());
        };
        QCOMPARE(c.erase(QStringLiteral("employee-%1").arg(c.employee)), QString());
        told();
        QCOMPARE(c.registry.restore(Database::open(c.path), User, backup).error, QString());
        told();
    }
    // Another's movement names the person only inside its own name or through another IBAN: it stays as imported and
    // a file bringing it again is refused. One that holds her ЕГН, IBAN or phone is about her: her values give way,
    // and a file bringing it again is refused alike.
    void anotherPersonsMovementStays_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QByteArray>("again"); // the other's movement, brought again
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("erased"); // %1 Гергана's id
        QTest::newRow("an employee with the longer name")
            << QByteArray("31.03.2026;-1500.00;Гергана Петкова;;заплата 03.2026 Гергана Петкова\n"
                          "31.03.2026;-1500.00;Гергана Петкова Иванова;;заплата 03.2026 Гергана Петкова Иванова\n")
            << QByteArray("31.03.2026;-1500.00;Гергана Петкова Иванова;;заплата 03.2026 Гергана Петкова Иванова\n")
            << QStringLiteral("гергана петкова|заплата 03.2026 гергана петкова|1\nгергана петкова иванова|заплата "
                              "03.2026 гергана петкова иванова|1")
            << QStringLiteral("заличено лице %1|заплата 03.2026 заличено лице %1|1\nгергана петкова иванова|заплата "
                              "03.2026 гергана петкова иванова|1");
        QTest::newRow("a payment from another card's IBAN naming her")
            << QByteArray("20.03.2026;-80.00;Иван Петров Иванов;BG18RZBB91550123456789;за Гергана Петкова\n"
                          "21.03.2026;-300.00;Бета;;ф-ра 55\n")
            << QByteArray("20.03.2026;-80.00;Иван Петров Иванов;BG18RZBB91550123456789;за Гергана Петкова\n")
            << QStringLiteral("BG18RZBB91550123456789|за гергана петкова|1\nбета|ф-ра 55|1")
            << QStringLiteral("BG18RZBB91550123456789|за гергана петкова|1\nбета|ф-ра 55|1");
        QTest::newRow("her ЕГН and IBAN in another's payment")
            << QByteArray("25.03.2026;-40.00;Бета;;запор ЕГН 8501011234 BG80BNBG96611020345678 Гергана Петкова\n")
            << QByteArray("25.03.2026;-40.00;Бета;;запор ЕГН 8501011234 BG80BNBG96611020345678 Гергана Петкова\n"
                          "27.03.2026;5.00;Гама;;лихва\n")
            << QStringLiteral("бета|запор егн 8501011234 bg80bnbg96611020345678 гергана петкова|1")
            << QStringLiteral("бета|запор егн *** *** заличено лице %1|1");
        QTest::newRow("her phone in another's refund")
            << QByteArray("26.03.2026;15.00;Спиди;;връщане тел. 0888123456\n")
            << QByteArray("26.03.2026;15.00;Спиди;;връщане тел. 0888123456\n27.03.2026;5.00;Гама;;лихва\n")
            << QStringLiteral("спиди|връщане тел. 0888123456|1")
            << QStringLiteral("спиди|връщане тел. ***|1");
    }
    void anotherPersonsMovementStays()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QByteArray, again);
        QFETCH(QString, kept);
        QFETCH(QString, erased);
        Company c;
        c.import(rows, true);
        QCOMPARE(c.movements(), kept);
        QCOMPARE(c.erase(QStringLiteral("employee-%1").arg(c.employee)), QString());
        QCOMPARE(c.movements(), QString(erased).replace(QStringLiteral("%1"), QString::number(c.employee)));
        const QString refusal = c.importAgain(again);
        QVERIFY2(refusal.contains(QStringLiteral("вече е внесено")), qPrintable(refusal));
    }
};

QTEST_GUILESS_MAIN(TestErasedMovements)
#include "tst_erasedmovements.moc"
