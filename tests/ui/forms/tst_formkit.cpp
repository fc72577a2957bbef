/*
 * Checks the helpers that turn the loose values of a form, a QVariantMap of what was typed, into
 * money, months, flags, dates and company details, and those that order users or build option
 * lists. Most tests pair a _data slot listing rows with the slot of the same name, which Qt Test
 * runs once per row. The tests share no state, and accountAndUnitOptions alone opens a database, a
 * temporary one of its own. The expected values fix the notation a form accepts, so a changed
 * reader shows here as a failing row.
 */
#include "testsupport.h"

#include "services/users.h"
#include "ui/forms/formkit.h"

using namespace tuvel;
using namespace tuvel::forms;

namespace {

// Reduces an option list to its codes in the order given, so choices can be compared without their
// display texts. An option without a value comes out as an empty string, which keeps the count and
// the positions.
QStringList values(const QVariantList &options)
{
    QStringList out;
    for (const QVariant &o : options)
        out << o.toMap().value(QStringLiteral("value")).toString();
    return out;
}

} // namespace

class TestFormKit : public QObject {
    Q_OBJECT

private slots:
    void moneyReader_data();
    void moneyReader();
    void monthReader_data();
    void monthReader();
    void flagReader_data();
    void flagReader();
    void textAndDateReaders();
    void localPathTurnsOnlyFileUrls();
    void workingDateStaysInPeriod_data();
    void workingDateStaysInPeriod();
    void datedIn_data();
    void datedIn();
    void signInOrder();
    void accountAndUnitOptions();
    void companyFromKeepsOtherFields();
};

// A refused row carries 0 cents just to fill the column; the test does not compare it.
void TestFormKit::moneyReader_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("cents");
    // Outer and grouping spaces are dropped: 1234,50 is 123450 cents.
    QTest::newRow("groups and comma") << QStringLiteral(" 1 234,50 ") << true << qint64(123450);
    QTest::newRow("no-break space") << QStringLiteral("1\u00A0234.5") << true << qint64(123450);
    // A missing whole part counts as zero and a single decimal as tenths: -0,50 is -50 cents, so
    // the sign must survive a whole part without digits.
    QTest::newRow("minus comma five") << QStringLiteral("-,5") << true << qint64(-50);
    QTest::newRow("minus sign alone") << QStringLiteral("-") << false << qint64(0);
    QTest::newRow("point and comma") << QStringLiteral("1.234,50") << false << qint64(0);
    // A third decimal is refused, not rounded, so no part of a cent is lost silently.
    QTest::newRow("three decimals") << QStringLiteral("1,505") << false << qint64(0);
    QTest::newRow("empty") << QString() << false << qint64(0);
}

void TestFormKit::moneyReader()
{
    QFETCH(QString, input);
    QFETCH(bool, valid);
    QFETCH(qint64, cents);
    const QVariantMap v{{QStringLiteral("a"), input}};
    const std::optional<Money> m = moneyValue(v, QStringLiteral("a"));
    QCOMPARE(m.has_value(), valid);
    // Reading cents through an empty optional is undefined, so refused rows stop at has_value.
    if (valid)
        QCOMPARE(m->cents, cents);
    // The empty text alone turns into zero when zero is allowed.
    QCOMPARE(moneyOrZero(v, QStringLiteral("a")).has_value(), valid || input.isEmpty());
}

// A month is held as its first day, and a null QDate means the text was refused.
void TestFormKit::monthReader_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QDate>("month");
    // The year is taken as typed, with no century added: 25 is the year 25, not 2025.
    QTest::newRow("two-digit year") << QStringLiteral("03.25") << QDate(25, 3, 1);
    QTest::newRow("usual") << QStringLiteral("12.2025") << QDate(2025, 12, 1);
    QTest::newRow("month 13") << QStringLiteral("13.2025") << QDate();
    QTest::newRow("slash") << QStringLiteral("03/2025") << QDate();
    QTest::newRow("year 0") << QStringLiteral("03.0") << QDate();
    QTest::newRow("empty") << QString() << QDate();
}

void TestFormKit::monthReader()
{
    QFETCH(QString, input);
    QFETCH(QDate, month);
    QCOMPARE(monthValue({{QStringLiteral("m"), input}}, QStringLiteral("m")), month);
}

// Empty text, "0" and "false" in either case are off, other text is on, and a number is on unless
// zero, as in QVariant::toBool.
void TestFormKit::flagReader_data()
{
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<bool>("on");
    QTest::newRow("bool") << QVariant(true) << true;
    QTest::newRow("text false") << QVariant(QStringLiteral("FALSE")) << false;
    QTest::newRow("text 0") << QVariant(QStringLiteral("0")) << false;
    QTest::newRow("empty text") << QVariant(QString()) << false;
    QTest::newRow("other text") << QVariant(QStringLiteral("да")) << true;
    QTest::newRow("number") << QVariant(2) << true;
    QTest::newRow("zero") << QVariant(0) << false;
}

void TestFormKit::flagReader()
{
    QFETCH(QVariant, input);
    QFETCH(bool, on);
    QCOMPARE(flag({{QStringLiteral("f"), input}}, QStringLiteral("f")), on);
    // A missing key is off for flag, while flagOr falls back on the default its caller gives.
    QVERIFY(!flag({}, QStringLiteral("f")));
    QVERIFY(flagOr({}, QStringLiteral("f"), true));
}

void TestFormKit::textAndDateReaders()
{
    const QVariantMap v{{QStringLiteral("p"), QStringLiteral(" тайна ")}, {QStringLiteral("b"), true},
                        {QStringLiteral("n"), 42}, {QStringLiteral("d"), QStringLiteral(" 1.3.2026 ")}};
    // The outer spaces must survive rawText, which matters for a password, where a space is a
    // character like the others.
    QCOMPARE(text(v, QStringLiteral("p")), QStringLiteral("тайна"));
    QCOMPARE(rawText(v, QStringLiteral("p")), QStringLiteral(" тайна "));
    QCOMPARE(text(v, QStringLiteral("b")), QStringLiteral("true"));
    QCOMPARE(text(v, QStringLiteral("n")), QStringLiteral("42"));
    QCOMPARE(text(v, QStringLiteral("missing")), QString());
    QCOMPARE(dateValue(v, QStringLiteral("d")), QDate(2026, 3, 1));
    QVERIFY(!date(QStringLiteral("01/03/2026")).isValid());
    QCOMPARE(dateText(QDate()), QString());
    // Starts as true so that "7,5" is seen to clear it; the valid "-12" must then set it again.
    bool ok = true;
    QCOMPARE(wholeNumber(QStringLiteral("7,5"), &ok), 0);
    QVERIFY(!ok);
    QCOMPARE(wholeNumber(QStringLiteral("-12"), &ok), -12);
    QVERIFY(ok);
}

void TestFormKit::localPathTurnsOnlyFileUrls()
{
    // The percent codes are UTF-8 bytes: %D0%B0 becomes а and %20 a space.
    QCOMPARE(localPath(QStringLiteral("file:///tmp/%D0%B0%D1%80%D1%85%D0%B8%D0%B2%20%D0%B8.orx-enc")),
             QStringLiteral("/tmp/архив и.orx-enc"));
    QCOMPARE(localPath(QStringLiteral("/tmp/папка с име")), QStringLiteral("/tmp/папка с име"));
    // The scheme is matched in lower case, so this text passes through as a plain path.
    QCOMPARE(localPath(QStringLiteral("FILE:///tmp/x")), QStringLiteral("FILE:///tmp/x"));
}

// With March 2026 as the period, the result is the earlier of today and 31 March. A day before the
// period, 10 February, is returned as it is and not raised to 1 March.
void TestFormKit::workingDateStaysInPeriod_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("inside") << QDate(2026, 3, 10) << QDate(2026, 3, 10);
    QTest::newRow("last day") << QDate(2026, 3, 31) << QDate(2026, 3, 31);
    QTest::newRow("next month") << QDate(2026, 4, 1) << QDate(2026, 3, 31);
    QTest::newRow("period in the future") << QDate(2026, 2, 10) << QDate(2026, 2, 10);
}

void TestFormKit::workingDateStaysInPeriod()
{
    QFETCH(QDate, today);
    QFETCH(QDate, expected);
    QCOMPARE(workingDate(QDate(2026, 3, 1), today), expected);
}

void TestFormKit::datedIn_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("text");
    // The leading space belongs to the result, so the phrase can follow other words; without a day
    // the whole text is empty.
    QTest::newRow("in the current period") << QDate(2026, 3, 31) << " с дата 31.03.2026, в периода 03.2026";
    QTest::newRow("a later period")
        << QDate(2026, 4, 1)
        << " с дата 01.04.2026. То е от период 04.2026 и ще се вижда в журнала, когато 04.2026 е текущият период";
    QTest::newRow("no day") << QDate() << "";
}

// Where a document of the day shows, with 03.2026 current.
void TestFormKit::datedIn()
{
    QFETCH(QDate, day);
    // Inside the class the bare name means this test slot, hence the forms:: prefix.
    QTEST(forms::datedIn(day, QDate(2026, 3, 1)), "text");
}

void TestFormKit::signInOrder()
{
    auto user = [](const QString &login, const QString &role, const QString &last) {
        User u;
        u.login = login;
        u.role = role;
        u.lastLogin = last;
        return u;
    };
    // A past sign-in outranks the role: c (March) comes before d (February) although d is a chief
    // accountant. Among those who never signed in the chief accountant b leads, then a and e.
    QList<User> users{user(QStringLiteral("a"), QStringLiteral("accountant"), {}),
                      user(QStringLiteral("b"), QStringLiteral("chief_accountant"), {}),
                      user(QStringLiteral("c"), QStringLiteral("accountant"), QStringLiteral("2026-03-01T09:00:00")),
                      user(QStringLiteral("d"), QStringLiteral("chief_accountant"), QStringLiteral("2026-02-01T09:00:00")),
                      user(QStringLiteral("e"), QStringLiteral("auditor"), {})};
    recentSignInFirst(users);
    QStringList order;
    for (const User &u : users)
        order << u.login;
    QCOMPARE(order, (QStringList{QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("b"), QStringLiteral("a"),
                                 QStringLiteral("e")}));
}

void TestFormKit::accountAndUnitOptions()
{
    test::TempCompany c;
    // Account 1 is a group and 109 is inactive, so neither may be offered in either list.
    c.db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind, active) VALUES ('1', 'Раздел', 'group', 1), "
                              "('101', 'Капитал', 'passive', 1), ('602', 'Услуги', 'expense', 1), "
                              "('703', 'Приходи', 'income', 1), ('109', 'Стара', 'passive', 0)"));
    // With true the expense account 602 and the income account 703 fall out as well.
    QCOMPARE(values(accountOptions(*c.db, true)), QStringList{QStringLiteral("101")});
    QCOMPARE(values(accountOptions(*c.db, false)),
             (QStringList{QStringLiteral("101"), QStringLiteral("602"), QStringLiteral("703")}));
    QCOMPARE(accountOptions(*c.db, false).first().toMap().value(QStringLiteral("text")).toString(),
             QStringLiteral("101 · Капитал"));

    // OR REPLACE keeps the insert from failing if a new company already has units under these
    // codes.
    c.db->exec(QStringLiteral("INSERT OR REPLACE INTO units (code, name, active) VALUES ('кгх', 'килограм', 1), ('брх', 'брой', 0)"));
    const QStringList active = values(unitOptions(*c.db, QString()));
    QVERIFY(active.contains(QStringLiteral("кгх")));
    QVERIFY(!active.contains(QStringLiteral("брх")));
    // The second argument is the unit a record already holds. It is offered even when inactive,
    // and adds exactly one choice to the active ones.
    const QStringList inactive = values(unitOptions(*c.db, QStringLiteral("брх")));
    QVERIFY(inactive.contains(QStringLiteral("брх")));
    QCOMPARE(inactive.size(), active.size() + 1);
    const QStringList missing = values(unitOptions(*c.db, QStringLiteral("тх")));
    QCOMPARE(missing.first(), QStringLiteral("тх"));
}

void TestFormKit::companyFromKeepsOtherFields()
{
    CompanyInfo start;
    start.currency = QStringLiteral("EUR");
    start.vatPeriod = QStringLiteral("quarterly");
    // The sent fields are laid over the given record: vatPeriod is not sent and keeps "quarterly".
    const CompanyInfo c = companyFrom({{QStringLiteral("name"), QStringLiteral(" Фирма ")},
                                       {QStringLiteral("vatFrom"), QStringLiteral("5.1.2024")},
                                       {QStringLiteral("basis"), QStringLiteral("МСС")}},
                                      start);
    QCOMPARE(c.name, QStringLiteral("Фирма"));
    QCOMPARE(c.vatRegisteredOn, QDate(2024, 1, 5));
    QCOMPARE(c.accountingBasis, QStringLiteral("МСС"));
    QCOMPARE(c.vatPeriod, QStringLiteral("quarterly"));
    QCOMPARE(c.eik, QString());
}

QTEST_GUILESS_MAIN(TestFormKit)
#include "tst_formkit.moc"
