/*
 * Runs the services that read, check, update and create a firm's record against throwaway test
 * databases, using Qt Test slots. Slots ending in _data supply rows to the slot of the same name,
 * and each row builds its own database, so nothing carries over between rows. The update tests go
 * through CompanyAdmin and read the result back through CompanyService or plain SQL. The creation
 * tests start from an empty file and a chart in JSON. Beside the returned error text they check
 * the stored rows and the audit log, because a refused call must leave both as they were.
 */
#include "adminfixture.h"

#include "services/company.h"
#include "services/companyadmin.h"
#include "services/settingvalues.h"

using namespace tuvel;

namespace {

// The constants are already in stored form, so they serve both as input and as the expected result
// after normalising.
const QString User = QStringLiteral("Иван Петров");
// The last digit is a check digit: the first eight weighted 1 to 8 add up to 204, and 204 mod 11
// is 6. Changing any digit here can turn the valid rows below into refusals.
const QString Eik = QStringLiteral("123456786");
const QString Iban = QStringLiteral("BG80BNBG96611020345678");

// Writes a chart file into the folder and returns its path.
QString chartFile(const QTemporaryDir &dir, const QByteArray &json)
{
    // The name is fixed, so a second call with the same folder overwrites the first chart. The
    // caller's QTemporaryDir must outlive every use of the path, since its destructor removes the
    // folder.
    const QString path = dir.filePath(QStringLiteral("chart.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json) != json.size())
        qFatal("cannot write the chart file");
    // Leaving the function destroys the QFile, which flushes and closes it, so the caller can then
    // read the complete JSON.
    return path;
}

// A database that already holds one company row, with an admin service acting as User. The tests
// for a missing row use the plain base instead.
struct Company : test::AdminBooks {
    // The base class is constructed first, so db is ready when this member binds to it.
    CompanyAdmin admin{*db, User};

    Company()
    {
        // The name Тест ООД is the marker that refused updates must leave in place, and the
        // representative is what submitter() falls back on. The EIK is bound as a parameter, the
        // rest is literal.
        db->exec(QStringLiteral("INSERT INTO company (id, name, eik, representative) VALUES (1, 'Тест ООД', ?, "
                                "'Мария Иванова')"),
                 {Eik});
    }

    // Input that passes validation but is deliberately untidy: stray spaces, lower case, and dots
    // and dashes in the VAT number. One object thus tests acceptance and normalising together; for
    // instance "bg 123-456.786" must be stored as BG123456786. The USD is there to show that an
    // update leaves the currency alone.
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
    // With no company row info() still answers, giving usable defaults for basis, currency and VAT
    // period and leaving the rest empty. QString() equals an empty string in these comparisons, so
    // they do not tell null from empty.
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

    // The field column names the part of the valid company that validate() replaces, and an empty
    // error means the input must be accepted. A new field name needs its own branch there,
    // otherwise the row silently tests the unchanged valid company.
    void validate_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");

        QTest::newRow("valid") << "" << "" << "";
        QTest::newRow("blank name") << "name" << "   " << "Въведете наименование на фирмата.";
        QTest::newRow("blank EIK") << "eik" << "  " << "Въведете ЕИК на фирмата.";
        // The length is right but the last digit should be 6, so this reaches the check digit test
        // and not the length message.
        QTest::newRow("EIK check digit") << "eik" << "123456789" << "Контролната цифра на ЕИК 123456789 не съвпада.";
        QTest::newRow("EIK length") << "eik" << "12345" << "ЕИК трябва да има 9 или 13 цифри.";
        // Both the EIK and the VAT number are bad here, and the expected text fixes the order: the
        // EIK is reported first.
        QTest::newRow("EIK before VAT") << "eik+vat" << "12345" << "ЕИК трябва да има 9 или 13 цифри.";
        QTest::newRow("Bulgarian VAT number") << "vat" << "BG123456789"
                                              << "ИН по ДДС BG123456789 е невалиден: след BG се очакват ЕИК или ЕГН "
                                                 "с вярна контролна цифра.";
        // 175074752 has a correct check digit (178 mod 11 is 2), so the number passes by itself
        // and fails just because it differs from the EIK. The message shows it in upper case, as
        // normalised.
        QTest::newRow("VAT number of another EIK") << "vat" << "bg175074752"
                                                   << "ИН по ДДС BG175074752 не съответства на ЕИК 123456786: "
                                                      "очаква се BG123456786.";
        QTest::newRow("foreign VAT number") << "vat" << "1234" << "ИН по ДДС 1234 е невалиден: очаква се код на "
                                                                  "държава и номер.";
        // The last digit is changed from 8 to 9, which breaks the IBAN checksum. The message
        // quotes the value without its surrounding spaces.
        QTest::newRow("IBAN") << "iban" << " BG80BNBG96611020345679 " << "IBAN BG80BNBG96611020345679 е невалиден.";
        QTest::newRow("basis in lower case") << "basis" << "нсс" << "Счетоводната база е НСС или МСС.";
        QTest::newRow("IFRS basis") << "basis" << "МСС" << "";
        // The registration date is required while a VAT number is present; the next row clears
        // both and is accepted.
        QTest::newRow("VAT number without date") << "date" << "" << "Въведете датата на регистрация по ЗДДС.";
        QTest::newRow("no VAT number, no date") << "novat" << "" << "";
    }

    void validate()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, error);

        // Each row starts from a fully valid company and spoils one thing, so the error can be
        // traced to that change.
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
        // The static check needs no database. The same input then goes through update(), which
        // must give the identical text, so the two cannot drift apart.
        QCOMPARE(CompanyAdmin::validate(c), error);

        Company company;
        const OpResult r = company.admin.update(c);
        QCOMPARE(r.error, error);
        // An accepted update writes exactly one audit record and a refused one writes none.
        QCOMPARE(company.audits(), error.isEmpty() ? 1 : 0);
        if (!error.isEmpty())
            QCOMPARE(CompanyService(*company.db).info().name, QStringLiteral("Тест ООД"));
    }

    void updateStoresNormalised()
    {
        Company company;
        const OpResult r = company.admin.update(Company::valid());
        QVERIFY2(r.ok(), qPrintable(r.error));
        // Success is told by ok(), not by the id: an update reports 0 although the audit record
        // below names company row 1.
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
        // The copy still carries the registration date from valid(), so the NULL found below shows
        // that a blank VAT number drops a date that was passed in.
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

    // An update changes an existing row and never creates one. The input is valid, so the missing
    // row is the sole reason for the refusal, and no audit record is left.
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
        // Nothing is stored under nap.submitter yet, so the name comes from the company's
        // representative and the role starts as R.
        QCOMPARE(s.name, QStringLiteral("Мария Иванова"));
        QCOMPARE(s.role, QStringLiteral("R"));
        QCOMPARE(s.personalId, QString());
        QCOMPARE(s.city, QString());

        // An empty stored role counts as not set and gives R again, whereas a stored city is used
        // as it is. The extra key under the same prefix must not disturb the reading.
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
        // Covers the three clean-ups at once: the double space inside the name is collapsed, and
        // the id and post code lose their outer spaces.
        QTest::newRow("valid") << " Петър  Иванов Петров " << " 7501010010 " << " 1000 " << "A" << "";
        QTest::newRow("empty id and post code") << "Петър Иванов Петров" << "" << "" << "R" << "";
        // Five letters and ten digits make 15 characters, the longest id accepted; the row with 16
        // sits just past the limit.
        QTest::newRow("fifteen characters") << "Петър" << "ABCDE1234567890" << "" << "R" << "";
        QTest::newRow("blank name") << "  " << "" << "" << "R"
                                    << "Въведете трите имена на лицето, което подава декларациите.";
        QTest::newRow("sixteen characters") << "Петър" << "ABCDE12345678901" << "" << "R" << badId;
        QTest::newRow("hyphen in id") << "Петър" << "750101-0010" << "" << "R" << badId;
        // These letters look Latin but are Cyrillic, so a check accepting any Unicode letter would
        // let them through.
        QTest::newRow("Cyrillic in id") << "Петър" << "АБ123" << "" << "R" << badId;
        QTest::newRow("three-digit post code") << "Петър" << "" << "100" << "R" << "Пощенският код е от 4 цифри.";
        // The role is case-sensitive: r is refused although R is valid.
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
            // A refusal must come before the first write, or be undone as a whole: no submitter
            // key may remain, not even for the fields that were fine.
            QCOMPARE(company.count(QStringLiteral("SELECT COUNT(*) FROM settings WHERE key LIKE 'nap.submitter.%'")), 0);
            QCOMPARE(company.audits(), 0);
            return;
        }
        // Six keys are stored for name, id, post code, role, city and address. Empty fields are
        // written too, as empty text and not as NULL, which is why the address left unset here
        // still counts.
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
        // The guard is needed because every string contains the empty string, so a row without an
        // id would fail the check.
        if (!back.personalId.isEmpty())
            QVERIFY(!record.details.contains(back.personalId)); // the personal id is masked
    }

    // Both writing calls must check the right of the acting user. The input to update() is valid,
    // so the refusal can come from the missing right alone.
    void refusedWithoutRight()
    {
        Company company;
        const QString actor = company.accountant();
        const QString refusal = company.refusal(actor, QStringLiteral("admin.company"));
        // An empty refusal would equal the error of a successful call, and the comparisons below
        // would then prove nothing.
        QVERIFY(!refusal.isEmpty());
        CompanyAdmin admin(*company.db, actor);
        QCOMPARE(admin.update(Company::valid()).error, refusal);
        NapSubmitter s;
        s.name = QStringLiteral("Петър Петров");
        QCOMPARE(admin.setSubmitter(s).error, refusal);
        QCOMPARE(CompanyService(*company.db).info().name, QStringLiteral("Тест ООД"));
        QCOMPARE(company.audits(), 0);
    }

    // create() turns an empty file into a working one in a single call: company, accounts,
    // periods, registers, posting rules, features, first user and audit record. The expected
    // counts depend on PrototypeChart, so a change to that chart means changing them here and in
    // loadChartReadsTemplates.
    void createFillsNewFile()
    {
        test::TempCompany t;
        CompanyInfo c;
        c.name = QStringLiteral("Алфа ООД");
        c.eik = Eik;
        c.iban = QStringLiteral("bg80 bnbg 9661 1020 3456 78");
        const OpResult r = CompanyService(*t.db).create(c, PrototypeChart, 2026, QStringLiteral(" Ivan Petrov "));
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.id, 0);
        const auto count = [&](const QString &sql) { return t.db->scalar(sql).toInt(); };

        QVERIFY(CompanyService(*t.db).isInitialized());
        QCOMPARE(CompanyService(*t.db).info().name, c.name);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM accounts")), 34);
        QCOMPARE(t.db->scalar(QStringLiteral("SELECT parent_code FROM accounts WHERE code = '4531'")).toString(),
                 QStringLiteral("453"));
        QCOMPARE(t.db->scalar(QStringLiteral("SELECT parent_code FROM accounts WHERE code = '702'")).toString(),
                 QStringLiteral("7"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM periods WHERE year = 2026 AND status = 'open'")), 12);
        // Together with the line above this shows that no period of another year was added.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM periods")), 12);
        // The default registers: the bank account with the normalised IBAN, the cash register on 501.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cash_accounts")), 2);
        QCOMPARE(t.db->scalar(QStringLiteral("SELECT iban FROM cash_accounts WHERE kind = 'bank' AND account_code = '503' "
                                             "AND is_default = 1")).toString(), Iban);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM cash_accounts WHERE kind = 'cash' AND account_code = '501' "
                                      "AND name = 'Каса в евро' AND is_default = 1")), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM posting_rules WHERE kind = 'bank_text' AND debit = '629'")),
                 2);
        // The features follow the chart's analytics texts.
        QCOMPARE(t.db->scalar(QStringLiteral("SELECT group_concat(account_code || ':' || feature, ' ') FROM "
                                             "(SELECT * FROM account_features ORDER BY account_code, feature)"))
                     .toString(),
                 QStringLiteral("304:item 304:quantity 401:partner 411:partner 421:employee"));
        // The login is derived from the name: " Ivan Petrov " is trimmed, put in lower case and
        // joined with a dot. The final 1 means that no password is set yet.
        QCOMPARE(t.db->scalar(QStringLiteral("SELECT login || '|' || full_name || '|' || role || '|' || "
                                             "(password_hash IS NULL) FROM users")).toString(),
                 QStringLiteral("ivan.petrov|Ivan Petrov|chief_accountant|1"));
        QSqlQuery audit = t.db->exec(QStringLiteral("SELECT user_name, action, entity, entity_id FROM audit_log "
                                                    "WHERE entity = 'company'"));
        QVERIFY(audit.next());
        // The audit log keeps the user name exactly as passed, spaces included, unlike the trimmed
        // full_name in users.
        QCOMPARE(audit.value(0).toString(), QStringLiteral(" Ivan Petrov "));
        QCOMPARE(audit.value(1).toString(), QStringLiteral("Създадена фирма Алфа ООД"));
        QVERIFY(audit.value(3).isNull());
        QVERIFY(!audit.next());

        // A second fill of the same file is refused before the name is looked at.
        QCOMPARE(CompanyService(*t.db).create(CompanyInfo{}, PrototypeChart, 2026, {}).error,
                 QStringLiteral("Файлът вече съдържа фирма."));
    }

    // create() is more lenient than CompanyAdmin::validate(): a missing EIK and an unusable IBAN
    // do not stop it. The bad IBAN is stored as NULL in the bank register, and a blank user name
    // adds no user but still reaches the audit log unchanged.
    void createWithoutUserOrIban()
    {
        test::TempCompany t;
        CompanyInfo c;
        c.name = QStringLiteral("Бета");
        c.iban = QStringLiteral("BG00 NOT AN IBAN");
        QVERIFY(CompanyService(*t.db).create(c, PrototypeChart, 2030, QStringLiteral("  ")).ok());
        QCOMPARE(t.db->scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), 0);
        QCOMPARE(t.db->scalar(QStringLiteral("SELECT user_name FROM audit_log WHERE entity = 'company'")).toString(),
                 QStringLiteral("  "));
        QVERIFY(t.db->scalar(QStringLiteral("SELECT iban FROM cash_accounts WHERE kind = 'bank'")).isNull());
        QCOMPARE(t.db->scalar(QStringLiteral("SELECT MIN(year) FROM periods")).toInt(), 2030);
    }

    // The chart column has three meanings: empty uses PrototypeChart, "-" points to a file that
    // does not exist, and anything else is written out as the chart. A %1 in the error stands for
    // the chart path, known only when the test runs.
    void createRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("chart");
        QTest::addColumn<QString>("error");

        QTest::newRow("blank name") << "   " << QByteArray() << "Въведете наименование на фирмата.";
        QTest::newRow("missing chart") << "Фирма" << QByteArray("-") << "Липсва ресурс %1";
        QTest::newRow("malformed chart") << "Фирма" << QByteArray("{\"accounts\": [") << "Грешка в %1: ";
        // Accounts are inserted in list order, so 4531 refers to 453 before that row exists and
        // the foreign key refuses it. A chart must list parents first.
        QTest::newRow("child before parent")
            << "Фирма"
            << QByteArray(R"({"accounts": [{"code": "4", "name": "Разчети", "kind": "group"},
                          {"code": "4531", "name": "ДДС", "kind": "active", "parent": "453"},
                          {"code": "453", "name": "ДДС група", "kind": "group"}]})")
            << "FOREIGN KEY constraint failed";
        QTest::newRow("unknown kind") << "Фирма"
                                      << QByteArray(R"({"accounts": [{"code": "1", "name": "Х", "kind": "asset"}]})")
                                      << "CHECK constraint failed";
    }

    void createRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, chart);
        QFETCH(QString, error);

        test::TempCompany t;
        QString path = PrototypeChart;
        if (chart == "-")
            path = t.dir.filePath(QStringLiteral("none.json"));
        else if (!chart.isEmpty())
            path = chartFile(t.dir, chart);
        CompanyInfo c;
        c.name = name;
        const OpResult r = CompanyService(*t.db).create(c, path, 2026, QStringLiteral("Иван"));
        // Only the beginning is compared, since parser and database messages continue with details
        // that the rows do not spell out.
        QVERIFY2(r.error.startsWith(error.contains(QLatin1String("%1")) ? error.arg(path) : error), qPrintable(r.error));
        // Shows that a failed create() leaves nothing behind. In the child-before-parent row
        // account 4 comes ahead of the failing 4531, yet accounts must be empty afterwards.
        for (const QString &table : {QStringLiteral("company"), QStringLiteral("accounts"), QStringLiteral("periods"),
                                     QStringLiteral("users"), QStringLiteral("cash_accounts"),
                                     QStringLiteral("account_features")})
            QCOMPARE(t.db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 0);
    }

    void loadChartReadsTemplates()
    {
        QTemporaryDir dir;
        const QString path = chartFile(dir, R"({"name": "Х", "accounts": [
            {"code": "7", "name": "Приходи", "kind": "group"},
            {"code": "4531", "name": "ДДС", "kind": "active", "analytics": "по контрагенти"},
            {"code": 702, "name": ["x"], "kind": "income"}, "not an object"]})");
        const QList<AccountTemplate> chart = CompanyService::loadChart(path);
        // Malformed entries are not skipped: the one with a numeric code and the bare string both
        // yield a template with empty texts, so the size equals the length of the array.
        QCOMPARE(chart.size(), 4);
        // A one-character code has no parent. 4531 names none in the JSON and gets 4, even though
        // this list has no account 4.
        QCOMPARE(chart[0].parent, QString());
        QCOMPARE(chart[1].parent, QStringLiteral("4"));
        QCOMPARE(chart[1].analytics, QStringLiteral("по контрагенти"));
        QCOMPARE(chart[2].code, QString()); // a number is no text
        QCOMPARE(chart[2].name, QString());
        QCOMPARE(chart[3].code, QString());
        QCOMPARE(CompanyService::loadChart(PrototypeChart).size(), 34);
    }

    void insertCompanyStoresNulls()
    {
        test::AdminBooks b;
        CompanyInfo c;
        c.name = QStringLiteral("Гама");
        // 30 February makes an invalid QDate, which must be stored as NULL just like the empty
        // texts.
        c.vatRegisteredOn = QDate(2026, 2, 30);
        CompanyService(*b.db).insertCompany(c);
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM company WHERE eik IS NULL AND vat_number IS NULL AND "
                                        "iban IS NULL AND vat_registered_on IS NULL AND accounting_basis = 'НСС'")),
                 1);
        const CompanyInfo read = CompanyService(*b.db).info();
        QCOMPARE(read.iban, QString());
        QVERIFY(!read.vatRegisteredOn.isValid());
        // A second insert into the same database must fail, as a file holds one company.
        QVERIFY(!test::errorOf([&] { CompanyService(*b.db).insertCompany(c); }).isEmpty());
    }

    // Amounts in JSON must be text with a decimal comma: "1 234,50" becomes 123450 hundredths. The
    // number 12.5 is refused, and its message ends after the colon because toString() on a JSON
    // number gives an empty string. Three decimals are refused, not rounded.
    void moneyOfJson()
    {
        QCOMPARE(money(QJsonValue(QStringLiteral("1 234,50"))), Money{123450});
        QCOMPARE(test::errorOf([] { money(QJsonValue(12.5)); }), QStringLiteral("Невалидна сума в демо данните: "));
        QCOMPARE(test::errorOf([] { money(QJsonValue(QStringLiteral("12,345"))); }),
                 QStringLiteral("Невалидна сума в демо данните: 12,345"));
    }
};

// Creates the main function with a QCoreApplication, so the tests run without a display. The moc
// include after it is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCompany)
#include "tst_company.moc"
