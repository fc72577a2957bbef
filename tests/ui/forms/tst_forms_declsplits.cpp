/*
 * Checks two kinds of form through a FormCompany that each test builds anew: the split of
 * insurance contributions by fund, and the basis code of an annex to an employment agreement. The
 * part of a key before its first colon picks the form, and the rest tells it what to show. The
 * tests read the fields as shown, submit wrong values before good ones, and then look at what the
 * service or the reopened form gives back.
 */
#include "formfixture.h"

#include "services/declarations.h"

using namespace tuvel;
using namespace tuvel::test;

class TestFormsDeclSplits : public QObject {
    Q_OBJECT

private slots:
    void splitForm();
    void splitSubmit();
    void basisCode();
};

// Reads the prefilled rates for several keys without submitting anything. T3 gives 13,72 with
// "old" and 10,92 without a suffix, so the birth group does pick different numbers for the same
// field.
void TestFormsDeclSplits::splitForm()
{
    FormCompany c;
    const QVariantMap form = c.forms.form(QStringLiteral("inssplit:T3:old"));
    QCOMPARE(form.value(QStringLiteral("title")).toString(), QStringLiteral("Вноски по фондове: T3, родени преди 1960 г."));
    const auto value = [&](const QString &key, const QString &field) {
        return c.field(key, field).value(QStringLiteral("value")).toString();
    };
    QCOMPARE(value(QStringLiteral("inssplit:T3:old"), QStringLiteral("doo_er")), QStringLiteral("13,72"));
    QCOMPARE(value(QStringLiteral("inssplit:T3:old"), QStringLiteral("upf_ee")), QStringLiteral("0"));
    QCOMPARE(value(QStringLiteral("inssplit:T2:new"), QStringLiteral("ppf")), QStringLiteral("7"));
    // No colon: the whole argument is the profile, born after 1959; an unknown one shows zeros.
    QCOMPARE(c.forms.form(QStringLiteral("inssplit:T3")).value(QStringLiteral("title")).toString(),
             QStringLiteral("Вноски по фондове: T3, родени след 1959 г."));
    QCOMPARE(value(QStringLiteral("inssplit:T3"), QStringLiteral("doo_er")), QStringLiteral("10,92"));
    QCOMPARE(value(QStringLiteral("inssplit:ZZ:new"), QStringLiteral("doo_er")), QStringLiteral("0"));
}

void TestFormsDeclSplits::splitSubmit()
{
    FormCompany c;
    const int year = c.app.periodStart().year();
    // One set of good values serves both the refusal for the key ending in "x" and the accepted
    // case, so the key alone can be what is refused there.
    QVariantMap values = c.filled(QStringLiteral("inssplit:T3:new"), {{QStringLiteral("from"), QStringLiteral("01.07.%1").arg(year)},
                                                                        {QStringLiteral("doo_er"), QStringLiteral("11,5")}});
    c.refused(QStringLiteral("inssplit:T3:new"), c.filled(QStringLiteral("inssplit:T3:new"), {{QStringLiteral("zo_ee"), QStringLiteral("три")}}),
              QStringLiteral("Вноските са числа, например 10,92."));
    c.refused(QStringLiteral("inssplit:T3:x"), values,
              QStringLiteral("Изберете вид осигурен и дали лицето е родено преди 1960 г."));
    c.accepted(QStringLiteral("inssplit:T3:new"), values, QStringLiteral("Разбивката по фондове е записана."));
    // The typed 11,5 is stored in millionths: 11.5 times 1 000 000 is 11500000. Asking for 1 July,
    // the very day typed in the form, shows that the starting day is already covered.
    QCOMPARE(DeclarationService(c.db(), c.app.userName()).rates(QStringLiteral("T3"), false, QDate(year, 7, 1))
                 ->doo_employer.micros,
             11500000);
    // This share was not among the values typed above; the form's own 3,2 came along through
    // filled() and is saved as 3200000 instead of being lost.
    QCOMPARE(DeclarationService(c.db(), c.app.userName()).rates(QStringLiteral("T3"), false, QDate(year, 7, 1))
                 ->health_employee.micros,
             3200000);
}

void TestFormsDeclSplits::basisCode()
{
    FormCompany c;
    const qint64 employee = c.db()
                                .exec(QStringLiteral("INSERT INTO employees (name, hired_on, salary_cents) VALUES "
                                                     "('Рая Стоева', '2025-01-01', 150000)"))
                                .lastInsertId()
                                .toLongLong();
    // The annex starts with an empty basis_code. Its id is the latest in the table, which makes
    // annex + 1 below a number with no record.
    const qint64 annex = c.db()
                             .exec(QStringLiteral("INSERT INTO employee_agreements (employee_id, change_date, "
                                                  "salary_cents, basis_code) VALUES (?, '2025-07-03', 170000, '')"),
                                   {employee})
                             .lastInsertId()
                             .toLongLong();
    const QString key = QStringLiteral("etzcode:%1").arg(annex);
    QCOMPARE(c.forms.form(key).value(QStringLiteral("title")).toString(), QStringLiteral("Основание за изменението"));
    QCOMPARE(c.field(key, QStringLiteral("code")).value(QStringLiteral("placeholder")).toString(), QStringLiteral("3 цифри"));
    c.refused(key, {{QStringLiteral("code"), QStringLiteral("12")}}, QStringLiteral("Кодът на основанието за изменение е 3 цифри."));
    c.refused(QStringLiteral("etzcode:%1").arg(annex + 1), {{QStringLiteral("code"), QStringLiteral("123")}},
              QStringLiteral("Споразумението не съществува."));
    // The spaces around the digits do not count towards the length, so five typed characters pass
    // as three digits and are stored as 123.
    c.accepted(key, {{QStringLiteral("code"), QStringLiteral(" 123 ")}}, QStringLiteral("Кодът на основанието е записан."));
    QCOMPARE(c.field(key, QStringLiteral("code")).value(QStringLiteral("value")).toString(), QStringLiteral("123"));
    // "x" is no record id; the field is still there, with an empty value.
    QCOMPARE(c.field(QStringLiteral("etzcode:x"), QStringLiteral("code")).value(QStringLiteral("value")).toString(), QString());
}

QTEST_MAIN(TestFormsDeclSplits)
#include "tst_forms_declsplits.moc"
