// A legal value that a posted month's payroll was worked out with keeps it: a change is refused while a posted month
// would work out otherwise, from its stored lines or, where it has none, from the data. The salary file pays the
// posted month as it stands when the file is recorded.

#include "payrollfixture.h"

#include "core/tempfiles.h"
#include "core/wholefile.h"
#include "services/declarations.h"
#include "services/documents.h"
#include "services/hr.h"
#include "services/legalparams.h"
#include "services/payroll.h"

#include <QTemporaryDir>

using namespace tuvel;
using tuvel::test::PayrollBooks;

namespace {

const QString Clerk = QStringLiteral("Иван Петров");

// What stands in the books when March 2026 is posted, and what changed since.
enum class Story {
    Civil,          // a civil contract of 1 000,00
    CostsFromTenth, // the same, with costs of 25 % from 01.02.2026 and of 30 % from 10.03.2026
    MovedProfile,   // an employment contract of 2 000,00 on the general profile; the card moved to ВРЕД since
    SickSince,      // that contract; a sick note of 02.03–06.03.2026 entered since
    Unpaid,         // an employment contract of 2 000,00 with unpaid leave of 09.03–13.03.2026
};

struct Staff : PayrollBooks {
    PayrollService service() const { return PayrollService{d(), Clerk}; }
    DocumentService documents() const
    {
        DocumentService service(d(), Clerk, PostingAccounts{});
        service.guard = rights::entry::Hr;
        return service;
    }
    void param(const QString &key, const QString &from, const QString &value)
    {
        db->exec(QStringLiteral("INSERT OR REPLACE INTO legal_params (key, valid_from, value) VALUES (?, ?, ?)"),
                 {key, from, value});
    }
    // Prepares and posts March 2026; the payroll document's id.
    qint64 postMarch()
    {
        const OpResult made = service().prepare(2026, 3);
        return made.ok() && documents().post(made.id).ok() ? made.id : 0;
    }
    // A civil contract of 1 000,00 whose payroll of March 2026 is posted; the payroll document's id.
    qint64 postedCivilMarch()
    {
        hire(QStringLiteral("2020-01-01"), 100000, QStringLiteral("contract_kind = 'civil'"));
        return postMarch();
    }
    // The story's March, posted; the payroll document's id.
    qint64 postedMarch(Story story)
    {
        if (story == Story::Civil || story == Story::CostsFromTenth) {
            if (story == Story::CostsFromTenth) {
                param(QStringLiteral("payroll.civil_expenses"), QStringLiteral("2026-02-01"), QStringLiteral("25"));
                param(QStringLiteral("payroll.civil_expenses"), QStringLiteral("2026-03-10"), QStringLiteral("30"));
            }
            return postedCivilMarch();
        }
        if (story == Story::Unpaid) {
            absence(hire(QStringLiteral("2020-01-01"), 200000), QStringLiteral("unpaid_leave"),
                    QStringLiteral("2026-03-09"), QStringLiteral("2026-03-13"));
            return postMarch();
        }
        if (!HrService{d(), Clerk}
                 .saveProfile(QStringLiteral("ВРЕД"), QStringLiteral("Вредни условия"), Decimal{13780000},
                              Decimal{21920000}, QDate(2026, 1, 1))
                 .ok())
            return 0;
        const qint64 employee = hire(QStringLiteral("2020-01-01"), 200000);
        const qint64 march = postMarch();
        if (story == Story::MovedProfile)
            db->exec(QStringLiteral("UPDATE employees SET insurance_profile = 'ВРЕД' WHERE id = ?"), {employee});
        else
            absence(employee, QStringLiteral("sick"), QStringLiteral("2026-03-02"), QStringLiteral("2026-03-06"));
        return march;
    }
    // Everything a refused change of a legal parameter must leave as it was.
    QString paramState() const
    {
        return db->scalar(QStringLiteral("SELECT (SELECT group_concat(key || valid_from || value, ';') FROM "
                                         "(SELECT * FROM legal_params ORDER BY key, valid_from)) || '#' || "
                                         "(SELECT COUNT(*) FROM audit_log)"))
            .toString();
    }
};

} // namespace

Q_DECLARE_METATYPE(Story)

class TestPayrollKeys : public QObject {
    Q_OBJECT

private slots:
    void postedMonthParams_data();
    void postedMonthParams();
    void postedMonthDeclarationParams_data();
    void postedMonthDeclarationParams();
    void postedMonthRemovals();
    void postedMonthOfALeaver();
    void salaryFileOfTheMonthAsRecorded_data();
    void salaryFileOfTheMonthAsRecorded();
};

// A legal parameter that a posted payroll was worked out with keeps its value for that month: a change that would
// alter it is refused until the payroll is reversed; a change from a later month, or of a value the month does not
// read, is not.
void TestPayrollKeys::postedMonthParams_data()
{
    QTest::addColumn<Story>("story");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    QTest::addColumn<qint64>("marchCosts");   // the civil contracts' costs March's reprint shows, in millionths of a %
    QTest::addColumn<qint64>("marchTaxable"); // and the taxable income of its line, in cents

    const QString costs = QStringLiteral("payroll.civil_expenses");
    const QString refused = QStringLiteral("Ведомостта за 03.2026 е осчетоводена със сегашната стойност на "
                                           "„Нормативно признати разходи по извънтрудови правоотношения, %“. Първо "
                                           "сторнирайте ведомостта или въведете стойност в сила от 01.04.2026 или "
                                           "по-късно.");
    // Posted: 1 000,00 less 25 % costs = 750,00, insured at 11,98 % = 89,85; taxable 660,15, tax 66,02.
    const qint64 posted = 66015;
    QTest::newRow("costs from January") << Story::Civil << false << costs << QDate(2026, 1, 1) << "40" << refused
                                        << qint64(25000000) << posted;
    QTest::newRow("costs from March") << Story::Civil << false << costs << QDate(2026, 3, 1) << "40" << refused
                                      << qint64(25000000) << posted;
    // March reads the value of its first day: a value from the 2nd is April's.
    QTest::newRow("costs from 2 March") << Story::Civil << false << costs << QDate(2026, 3, 2) << "40" << QString()
                                        << qint64(25000000) << posted;
    QTest::newRow("costs from April") << Story::Civil << false << costs << QDate(2026, 4, 1) << "40" << QString()
                                      << qint64(25000000) << posted;
    QTest::newRow("the same costs from January") << Story::Civil << false << costs << QDate(2026, 1, 1) << "25,00"
                                                 << QString() << qint64(25000000) << posted;
    // Reversed, March is worked out again: 40 % = 400,00, 600,00 is under the minimum wage of 620,20 and not
    // insured; taxable 600,00.
    QTest::newRow("costs from January, March reversed") << Story::Civil << true << costs << QDate(2026, 1, 1) << "40"
                                                        << QString() << qint64(40000000) << qint64(60000);
    QTest::newRow("the civil contract's rate")
        << Story::Civil << false << "ins.CIV.employee" << QDate(2026, 2, 1) << "12"
        << QStringLiteral("Ведомостта за 03.2026 е осчетоводена със сегашната стойност на „Без трудово правоотношение: "
                          "за сметка на лицето, %“. Първо сторнирайте ведомостта или въведете стойност в сила от "
                          "01.04.2026 или по-късно.")
        << qint64(25000000) << posted;
    QTest::newRow("a profile without lines in March") << Story::Civil << false << "ins.T2.employee" << QDate(2026, 1, 1)
                                                      << "14" << QString() << qint64(25000000) << posted;
    QTest::newRow("not of the payroll") << Story::Civil << false << "corp.rate" << QDate(2026, 1, 1) << "12"
                                        << QString() << qint64(25000000) << posted;
    // March's only line is the civil contract's: it takes neither the labour rate nor a seniority bonus.
    QTest::newRow("the labour rate, no labour line") << Story::Civil << false << "payroll.employee_rate"
                                                     << QDate(2026, 1, 1) << "14" << QString() << qint64(25000000)
                                                     << posted;
    QTest::newRow("the seniority rate, no labour line") << Story::Civil << false << "payroll.seniority_rate"
                                                        << QDate(2026, 1, 1) << "0,8" << QString() << qint64(25000000)
                                                        << posted;
    // March reads the costs of its first day, 25 % from 01.02.2026; the 30 % from 10.03.2026 are April's.
    QTest::newRow("costs from February, the next from 10 March")
        << Story::CostsFromTenth << false << costs << QDate(2026, 2, 1) << "40" << refused << qint64(25000000)
        << posted;
    // An employment contract of 2 000,00 posted on the general profile: 8,38 + 2,2 + 3,2 % = 167,60 + 44,00 + 64,00
    // = 275,60 of the person's; taxable 1 724,40, tax 172,44. The line stays on that profile, whatever the card
    // says since, and without a sick note entered since.
    const qint64 employed = 172440;
    QTest::newRow("the profile the card moved to since")
        << Story::MovedProfile << false << "ins.ВРЕД.employer" << QDate(2026, 1, 1) << "22,12" << QString()
        << qint64(25000000) << employed;
    QTest::newRow("the general rate, the card moved since")
        << Story::MovedProfile << false << "payroll.employer_rate" << QDate(2026, 1, 1) << "18,72"
        << QStringLiteral("Ведомостта за 03.2026 е осчетоводена със сегашната стойност на „Осигуровки за сметка на "
                          "работодателя без ТЗПБ, %“. Първо сторнирайте ведомостта или въведете стойност в сила от "
                          "01.04.2026 или по-късно.")
        << qint64(25000000) << employed;
    QTest::newRow("the sick pay, a sick note since") << Story::SickSince << false << "payroll.sick_employer_rate"
                                                     << QDate(2026, 1, 1) << "80" << QString() << qint64(25000000)
                                                     << employed;
    QTest::newRow("the employer's sick days, a sick note since")
        << Story::SickSince << false << "payroll.sick_employer_days" << QDate(2026, 1, 1) << "4" << QString()
        << qint64(25000000) << employed;
}

void TestPayrollKeys::postedMonthParams()
{
    QFETCH(Story, story);
    QFETCH(bool, reversed);
    QFETCH(QString, key);
    QFETCH(QDate, from);
    QFETCH(QString, value);
    QFETCH(QString, error);
    QFETCH(qint64, marchCosts);
    QFETCH(qint64, marchTaxable);
    Staff b;
    const qint64 march = b.postedMarch(story);
    QVERIFY(march > 0);
    if (reversed)
        QCOMPARE(b.documents().storno(march, QDate(2026, 3, 31)).error, QString());
    const QString before = b.paramState();
    const LegalParamService params{b.d(), Clerk};
    QCOMPARE(params.set(key, from, value, {}).error, error);
    if (error.isEmpty())
        QCOMPARE(*legal::value(b.d(), key, from), value);
    else
        QCOMPARE(b.paramState(), before);
    // The reprint of March shows the costs and the taxable income as posted.
    const Payroll p = b.service().payroll(2026, 3);
    QCOMPARE(p.rows.size(), 1);
    QCOMPARE(p.civil_expenses.micros, marchCosts);
    QCOMPARE(p.taxable(p.rows.first()).cents, marchTaxable);
}

// A legal parameter that Declaration 1 of a posted month reads, though its payroll does not, keeps its value for
// that month alike.
void TestPayrollKeys::postedMonthDeclarationParams_data()
{
    QTest::addColumn<Story>("story");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    QTest::addColumn<qint64>("unpaidBase"); // March's declaration: the health base of the unpaid days, in cents
    QTest::addColumn<qint64>("gvrsRate");   // and the guarantee fund's rate, in millionths of a %

    const QString gvrs = QStringLiteral("payroll.gvrs_rate");
    const QString minimum = QStringLiteral("payroll.min_self_insured");
    const auto refused = [](const QString &title) {
        return QStringLiteral("Ведомостта за 03.2026 е осчетоводена със сегашната стойност на „%1“. Първо сторнирайте "
                              "ведомостта или въведете стойност в сила от 01.04.2026 или по-късно.")
            .arg(title);
    };
    // 5 unpaid days of March's 21 working days on half the minimum of 550,66: 275,33 × 5 ÷ 21 = 65,55; at 620,20 it
    // would be 310,10 × 5 ÷ 21 = 73,83.
    const qint64 base = 6555;
    QTest::newRow("the guarantee fund from January")
        << Story::Unpaid << gvrs << QDate(2026, 1, 1) << "0,1"
        << refused(QStringLiteral("Вноска за фонд „Гарантирани вземания“, %")) << base << qint64(0);
    QTest::newRow("the guarantee fund from April")
        << Story::Unpaid << gvrs << QDate(2026, 4, 1) << "0,1" << QString() << base << qint64(0);
    QTest::newRow("the same guarantee fund from January")
        << Story::Unpaid << gvrs << QDate(2026, 1, 1) << "0,00" << QString() << base << qint64(0);
    // Not due on a civil contract.
    QTest::newRow("the guarantee fund, only a civil contract")
        << Story::Civil << gvrs << QDate(2026, 1, 1) << "0,1" << QString() << qint64(0) << qint64(0);
    QTest::newRow("the minimum from January")
        << Story::Unpaid << minimum << QDate(2026, 1, 1) << "620.20"
        << refused(QStringLiteral("Минимален осигурителен доход за самоосигуряващите се, EUR")) << base << qint64(0);
    QTest::newRow("the minimum from April")
        << Story::Unpaid << minimum << QDate(2026, 4, 1) << "620.20" << QString() << base << qint64(0);
    QTest::newRow("the minimum, no unpaid days")
        << Story::Civil << minimum << QDate(2026, 1, 1) << "620.20" << QString() << qint64(0) << qint64(0);
}

void TestPayrollKeys::postedMonthDeclarationParams()
{
    QFETCH(Story, story);
    QFETCH(QString, key);
    QFETCH(QDate, from);
    QFETCH(QString, value);
    QFETCH(QString, error);
    QFETCH(qint64, unpaidBase);
    QFETCH(qint64, gvrsRate);
    Staff b;
    QVERIFY(b.postedMarch(story) > 0);
    const QString before = b.paramState();
    QCOMPARE(LegalParamService(b.d(), Clerk).set(key, from, value, {}).error, error);
    if (error.isEmpty())
        QCOMPARE(*legal::value(b.d(), key, from), value);
    else
        QCOMPARE(b.paramState(), before);
    const QList<Form1Record> records = DeclarationService(b.d(), Clerk).form1(2026, 3);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().unpaid_health_base_cents.cents, unpaidBase);
    QCOMPARE(records.first().gvrs_rate.micros, gvrsRate);
}

// A month posted for a person whose card says since that they left before it: worked out now it has no line, but
// its reprint shows the posted line with the costs in force.
void TestPayrollKeys::postedMonthOfALeaver()
{
    Staff b;
    QVERIFY(b.postedCivilMarch() > 0);
    b.db->exec(QStringLiteral("UPDATE employees SET left_on = '2026-02-28'"));
    const QString before = b.paramState();
    const LegalParamService params{b.d(), Clerk};
    QCOMPARE(params.set(QStringLiteral("payroll.civil_expenses"), QDate(2026, 1, 1), QStringLiteral("40"), {}).error,
             QStringLiteral("Ведомостта за 03.2026 е осчетоводена със сегашната стойност на „Нормативно признати "
                            "разходи по извънтрудови правоотношения, %“. Първо сторнирайте ведомостта или въведете "
                            "стойност в сила от 01.04.2026 или по-късно."));
    QCOMPARE(b.paramState(), before);
    // Posted: 25 % of 1 000,00 = 250,00; taxable 1 000,00 − 250,00 − 89,85 = 660,15.
    const Payroll p = b.service().payroll(2026, 3);
    QCOMPARE(p.civil_expenses.micros, qint64(25000000));
    QCOMPARE(p.taxable(p.rows.first()).cents, qint64(66015));
}

// Removing the value a posted month read, or giving a profile's rates through its form, is refused alike.
void TestPayrollKeys::postedMonthRemovals()
{
    Staff b;
    const LegalParamService params{b.d(), Clerk};
    QVERIFY(params.set(QStringLiteral("payroll.income_tax"), QDate(2026, 3, 1), QStringLiteral("12"), {}).ok());
    QVERIFY(params.set(QStringLiteral("payroll.income_tax"), QDate(2026, 4, 1), QStringLiteral("10"), {}).ok());
    const qint64 march = b.postedCivilMarch();
    QVERIFY(march > 0);
    // 12 % of 660,15 = 79,22.
    QCOMPARE(b.service().payroll(2026, 3).rows.first().tax_cents.cents, 7922);
    const QString before = b.paramState();
    const QString tax = QStringLiteral("Ведомостта за 03.2026 е осчетоводена със сегашната стойност на „Данък върху "
                                       "доходите, %“. Първо сторнирайте ведомостта или въведете стойност в сила от "
                                       "01.04.2026 или по-късно.");
    QCOMPARE(params.remove(QStringLiteral("payroll.income_tax"), QDate(2026, 3, 1)).error, tax);
    const HrService hr{b.d(), Clerk};
    QCOMPARE(hr.saveProfile(QStringLiteral("CIV"), QStringLiteral("Без трудово правоотношение"), Decimal{11980000},
                            Decimal{16000000}, QDate(2026, 1, 1))
                 .error,
             QStringLiteral("Ведомостта за 03.2026 е осчетоводена със сегашната стойност на „Без трудово "
                            "правоотношение: за сметка на възложителя, %“. Първо сторнирайте ведомостта или въведете "
                            "стойност в сила от 01.04.2026 или по-късно."));
    QCOMPARE(b.paramState(), before);
    // April's value is no March's; once March is reversed its own goes too.
    QCOMPARE(params.remove(QStringLiteral("payroll.income_tax"), QDate(2026, 4, 1)).error, QString());
    QCOMPARE(b.documents().storno(march, QDate(2026, 3, 31)).error, QString());
    QCOMPARE(params.remove(QStringLiteral("payroll.income_tax"), QDate(2026, 3, 1)).error, QString());
    QCOMPARE(hr.saveProfile(QStringLiteral("CIV"), QStringLiteral("Без трудово правоотношение"), Decimal{11980000},
                            Decimal{16000000}, QDate(2026, 1, 1))
                 .error,
             QString());
}

// Another window changes March between the salary file's reading of the month and its record (here once the file is
// written beside its name): the file is refused, the earlier file keeps its name and nothing is recorded.
void TestPayrollKeys::salaryFileOfTheMonthAsRecorded_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("error");
    QTest::newRow("stornoed") << "storno" << QStringLiteral("Първо осчетоводете ведомостта за 03.2026.");
    // The contract of 1 000,00 stornoed and posted again at 1 200,00: the transfer read pays the old amount.
    QTest::newRow("posted again with a raise")
        << "raise"
        << QStringLiteral("Ведомостта за 03.2026 се промени, докато файлът се записваше. Запишете файла отново.");
    QTest::newRow("the right taken")
        << "right"
        << QStringLiteral("Няма влязъл потребител с права за това действие (ТРЗ · въвеждане и редакция).");
}
void TestPayrollKeys::salaryFileOfTheMonthAsRecorded()
{
    QFETCH(QString, change);
    QFETCH(QString, error);
    Staff b;
    b.account(QStringLiteral("503"), QStringLiteral("active"));
    b.db->exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Орвекса ООД')"));
    b.db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, iban, bic, is_default) VALUES "
                              "('bank', 'Банка', '503', 'BG55UNCR70001524154551', 'UNCRBGSF', 1)"));
    const qint64 march = b.postedCivilMarch();
    QVERIFY(march > 0);
    b.db->exec(QStringLiteral("UPDATE employees SET name = 'Мария Иванова', iban = 'BG80BNBG96611020345678'"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("заплати.xml"));
    QVERIFY(writeWholeFile(path, "февруари"));
    const auto paid = [&] {
        return b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'Файл за изплащане%'"))
            .toLongLong();
    };
    const qint64 records = paid();
    bool changed = false;
    fileStepDone = [&](const char *step) {
        if (changed || qstrcmp(step, "part written") != 0)
            return;
        changed = true;
        if (change == QLatin1String("right")) {
            b.auditor();
            return;
        }
        QCOMPARE(b.documents().storno(march, QDate(2026, 3, 31)).error, QString());
        if (change == QLatin1String("raise")) {
            b.db->exec(QStringLiteral("UPDATE employees SET salary_cents = 120000"));
            QVERIFY(b.postMarch() > 0);
        }
    };
    const OpResult written = b.service().salaryFile(2026, 3, path);
    fileStepDone = nullptr;
    QVERIFY(changed);
    QCOMPARE(written.error, error);
    QCOMPARE(tuvel::test::bytesOf(path), QByteArray("февруари"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("заплати.xml")});
    QCOMPARE(paid(), records);
}

QTEST_GUILESS_MAIN(TestPayrollKeys)
#include "tst_payrollkeys.moc"
