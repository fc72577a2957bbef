#include "adminfixture.h"

#include "services/company.h"
#include "services/companyadmin.h"
#include "services/settingvalues.h"

using namespace tuvel;

namespace {

const QString User = QStringLiteral("Иван Петров");
const QString Eik = QStringLiteral("123456786");
const QString Iban = QStringLiteral("BG80BNBG96611020345678");

struct Company : test::AdminBooks {
    CompanyAdmin admin{*db, User};

    Company()
    {
        db->exec(QStringLiteral("INSERT INTO company (id, name, eik, representative) VALUES (1, 'Тест ООД', ?, "
                                "'Мария Иванова')"),
                 {Eik});
    }

    static CompanyInfo valid()
    {
        CompanyInfo c;
        c.name = QStringLiteral("  Нова фирма ЕООД ");
        c.eik = QStringLiteral(" ") + Eik;
        c.vatNumber = QStringLiteral("bg 123-456.786");
        c.vatRegisteredOn = QDate(2024, 3, 1);
        c.address = QStringLiteral(" София ");
        c.representative = QStringLiteral("Петър Петров");
        c.iban = QStringLiteral("bg80 bnbg 9661 1020 3456 78");
        c.vatPeriod = QStringLiteral("quarterly");
        c.currency = QStringLiteral("USD");
        return c;
    }
};

} // namespace

class TestCompany : public QObject {
    Q_OBJECT

private slots:
    void infoWithoutRow()
    {
        test::AdminBooks b;
        const CompanyInfo c = CompanyService(*b.db).info();
        QCOMPARE(c.name, QString());
        QCOMPARE(c.eik, QString());
        QCOMPARE(c.accountingBasis, QStringLiteral("НСС"));
        QCOMPARE(c.currency, QStringLiteral("EUR"));
        QCOMPARE(c.vatPeriod, QStringLiteral("monthly"));
        QVERIFY(!c.vatRegisteredOn.isValid());
        QCOMPARE(c.iban, QString());
    }

    void validate_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");

        QTest::newRow("valid") << "" << "" << "";
        QTest::newRow("blank name") << "name" << "   " << "Въведете наименование на фирмата.";
        QTest::newRow("blank EIK") << "eik" << "  " << "Въведете ЕИК на фирмата.";
        QTest::newRow("EIK check digit") << "eik" << "123456789" << "Контролната цифра на ЕИК 123456789 не съвпада.";
        QTest::newRow("EIK length") << "eik" << "12345" << "ЕИК трябва да има 9 или 13 цифри.";
        QTest::newRow("EIK before VAT") << "eik+vat" << "12345" << "ЕИК трябва да има 9 или 13 цифри.";
        QTest::newRow("Bulgarian VAT number") << "vat" << "BG123456789"
                                              << "ИН по ДДС BG123456789 е невалиден: след BG се очакват ЕИК или ЕГН "
                                                 "с вярна контролна цифра.";
        QTest::newRow("VAT number of another EIK") << "vat" << "bg175074752"
                                                   << "ИН по ДДС BG175074752 не съответства на ЕИК 123456786: "
                                                      "очаква се BG123456786.";
        QTest::newRow("foreign VAT number") << "vat" << "1234" << "ИН по ДДС 1234 е невалиден: очаква се код на "
                                                                  "държава и номер.";
        QTest::newRow("IBAN") << "iban" << " BG80BNBG96611020345679 " << "IBAN BG80BNBG96611020345679 е невалиден.";
        QTest::newRow("basis in lower case") << "basis" << "нсс" << "Счетоводната база е НСС или МСС.";
        QTest::newRow("IFRS basis") << "basis" << "МСС" << "";
        QTest::newRow("VAT number without date") << "date" << "" << "Въведете датата на регистрация по ЗДДС.";
        QTest::newRow("no VAT number, no date") << "novat" << "" << "";
    }

    void validate()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, error);

        CompanyInfo c = Company::valid();
        if (field == QLatin1String("name"))
            c.name = value;
        else if (field == QLatin1String("eik"))
            c.eik = value;
        else if (field == QLatin1String("eik+vat"))
            c.eik = value, c.vatNumber = QStringLiteral("XX");
        else if (field == QLatin1String("vat"))
            c.vatNumber = value;
        else if (field == QLatin1String("iban"))
            c.iban = value;
        else if (field == QLatin1String("basis"))
            c.accountingBasis = value;
        else if (field == QLatin1String("date"))
            c.vatRegisteredOn = QDate();
        else if (field == QLatin1String("novat"))
            c.vatNumber.clear(), c.vatRegisteredOn = QDate();
        QCOMPARE(CompanyAdmin::validate(c), error);

        Company company;
        const OpResult r = company.admin.update(c);
        QCOMPARE(r.error, error);
        QCOMPARE(company.audits(), error.isEmpty() ? 1 : 0);
        if (!error.isEmpty())
            QCOMPARE(CompanyService(*company.db).info().name, QStringLiteral("Тест ООД"));
    }

    void updateStoresNormalised()
    {
        Company company;
        const OpResult r = company.admin.update(Company::valid());
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.id, 0);
        const CompanyInfo c = CompanyService(*company.db).info();
        QCOMPARE(c.name, QStringLiteral("Нова фирма ЕООД"));
        QCOMPARE(c.eik, Eik);
        QCOMPARE(c.vatNumber, QStringLiteral("BG123456786"));
        QCOMPARE(c.address, QStringLiteral("София"));
        QCOMPARE(c.representative, QStringLiteral("Петър Петров"));
        QCOMPARE(c.vatPeriod, QStringLiteral("quarterly"));
        QCOMPARE(c.currency, QStringLiteral("EUR")); // never written here
        QCOMPARE(c.vatRegisteredOn, QDate(2024, 3, 1));
        QCOMPARE(c.iban, Iban);

        const auto record = company.lastRecord();
        QCOMPARE(record.action, QStringLiteral("Променени данни на фирмата"));
        QCOMPARE(record.entity, QStringLiteral("company"));
        QCOMPARE(record.entityId, 1);
        QCOMPARE(record.user, User);
        QVERIFY(record.details.contains(QStringLiteral("Нова фирма ЕООД")));
        QCOMPARE(company.audits(), 1);

        // Without a VAT number the registration date and blank texts are stored as NULL.
        CompanyInfo plain = Company::valid();
        plain.vatNumber = QStringLiteral("  ");
        plain.iban.clear();
        plain.address = QStringLiteral("   ");
        QVERIFY(company.admin.update(plain).ok());
        QCOMPARE(company.count(QStringLiteral("SELECT COUNT(*) FROM company WHERE vat_number IS NULL AND "
                                              "vat_registered_on IS NULL AND iban IS NULL AND address IS NULL")),
                 1);
        QVERIFY(!CompanyService(*company.db).info().vatRegisteredOn.isValid());
        QCOMPARE(company.audits(), 2);
    }

    void updateWithoutCompanyRow()
    {
        test::AdminBooks b;
        QCOMPARE(CompanyAdmin(*b.db, User).update(Company::valid()).error, QStringLiteral("Файлът не съдържа фирма."));
        QCOMPARE(b.audits(), 0);
    }

    void submitterDefaults()
    {
        Company company;
        NapSubmitter s = company.admin.submitter();
        QCOMPARE(s.name, QStringLiteral("Мария Иванова"));
        QCOMPARE(s.role, QStringLiteral("R"));
        QCOMPARE(s.personalId, QString());
        QCOMPARE(s.city, QString());

        setSetting(*company.db, QStringLiteral("nap.submitter.role"), QString());
        setSetting(*company.db, QStringLiteral("nap.submitter.city"), QStringLiteral("Варна"));
        setSetting(*company.db, QStringLiteral("nap.submitter.other"), QStringLiteral("x"));
        s = company.admin.submitter();
        QCOMPARE(s.role, QStringLiteral("R"));
        QCOMPARE(s.city, QStringLiteral("Варна"));
    }

    void setSubmitter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("personalId");
        QTest::addColumn<QString>("postCode");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("error");

        const QString badId = QStringLiteral("ЕГН, ЛНЧ или служебният номер е до 15 цифри и букви.");
        QTest::newRow("valid") << " Петър  Иванов Петров " << " 7501010010 " << " 1000 " << "A" << "";
        QTest::newRow("empty id and post code") << "Петър Иванов Петров" << "" << "" << "R" << "";
        QTest::newRow("fifteen characters") << "Петър" << "ABCDE1234567890" << "" << "R" << "";
        QTest::newRow("blank name") << "  " << "" << "" << "R"
                                    << "Въведете трите имена на лицето, което подава декларациите.";
        QTest::newRow("sixteen characters") << "Петър" << "ABCDE12345678901" << "" << "R" << badId;
        QTest::newRow("hyphen in id") << "Петър" << "750101-0010" << "" << "R" << badId;
        QTest::newRow("Cyrillic in id") << "Петър" << "АБ123" << "" << "R" << badId;
        QTest::newRow("three-digit post code") << "Петър" << "" << "100" << "R" << "Пощенският код е от 4 цифри.";
        QTest::newRow("unknown capacity") << "Петър" << "" << "" << "r"
                                          << "Изберете качеството на лицето: представляващ или пълномощник.";
    }

    void setSubmitter()
    {
        QFETCH(QString, name);
        QFETCH(QString, personalId);
        QFETCH(QString, postCode);
        QFETCH(QString, role);
        QFETCH(QString, error);

        Company company;
        NapSubmitter s;
        s.name = name;
        s.personalId = personalId;
        s.postCode = postCode;
        s.role = role;
        s.city = QStringLiteral("  София  град ");
        const OpResult r = company.admin.setSubmitter(s);
        QCOMPARE(r.error, error);
        if (!error.isEmpty()) {
            QCOMPARE(company.count(QStringLiteral("SELECT COUNT(*) FROM settings WHERE key LIKE 'nap.submitter.%'")), 0);
            QCOMPARE(company.audits(), 0);
            return;
        }
        QCOMPARE(company.count(QStringLiteral("SELECT COUNT(*) FROM settings WHERE key LIKE 'nap.submitter.%' "
                                              "AND value IS NOT NULL")),
                 6);
        const NapSubmitter back = company.admin.submitter();
        QCOMPARE(back.name, name.simplified());
        QCOMPARE(back.personalId, personalId.trimmed());
        QCOMPARE(back.postCode, postCode.trimmed());
        QCOMPARE(back.city, QStringLiteral("София град"));
        QCOMPARE(back.address, QString());
        QCOMPARE(back.role, role);

        QCOMPARE(company.audits(), 1);
        const auto record = company.lastRecord();
        QCOMPARE(record.action,
                 QStringLiteral("Променени данни на лицето, подаващо декларациите: %1").arg(name.simplified()));
        QCOMPARE(record.entity, QStringLiteral("company"));
        QCOMPARE(record.entityId, 1);
        if (!back.personalId.isEmpty())
            QVERIFY(!record.details.contains(back.personalId)); // the personal id is masked
    }

    void refusedWithoutRight()
    {
        Company company;
        const QString actor = company.accountant();
        const QString refusal = company.refusal(actor, QStringLiteral("admin.company"));
        QVERIFY(!refusal.isEmpty());
        CompanyAdmin admin(*company.db, actor);
        QCOMPARE(admin.update(Company::valid()).error, refusal);
        NapSubmitter s;
        s.name = QStringLiteral("Петър Петров");
        QCOMPARE(admin.setSubmitter(s).error, refusal);
        QCOMPARE(CompanyService(*company.db).info().name, QStringLiteral("Тест ООД"));
        QCOMPARE(company.audits(), 0);
    }
};

QTEST_GUILESS_MAIN(TestCompany)
#include "tst_company.moc"
