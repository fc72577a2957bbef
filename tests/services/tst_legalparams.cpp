/*
 * Checks the dated legal parameters of a company: looking up the value in force on a day,
 * validating and displaying values, editing them by hand, and importing them as JSON packages. A
 * value is found by its key and the latest start date not after the day asked for. Hand edits and
 * packages write to the same table, so the tests follow who owns a row: the program, a package or
 * the user. Refusals are checked by comparing a text snapshot of the stored state before and
 * after. Tests that change something build their own company, while the lookups and the refused
 * packages share one.
 */
#include "adminfixture.h"
#include "payrollfixture.h"

#include "services/documents.h"
#include "services/legalparams.h"
#include "services/payroll.h"
#include "services/vat.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tuvel;
using tuvel::test::AdminBooks;

namespace {

// The user the service acts as unless a test names another. It is also the text expected in
// changed_by after a successful change.
const QString Admin = QStringLiteral("Иван Петров");

// Adds to the administration fixture the means to act as a given user and to read back the stored
// rows as plain text, past the service under test.
struct Legal : AdminBooks {
    // A service made here works on this company's database, so several users can act on the same
    // data within one test.
    LegalParamService service(const QString &user = Admin) const { return LegalParamService{d(), user}; }

    // "value|source|note|changed_by" of one stored row, or empty.
    QString row(const QString &key, const QString &from) const
    {
        // Joining with NULL gives NULL in SQL, so a row without a user would read as if it were
        // missing. COALESCE keeps it visible: a built-in rate reads "20.00|вграден||".
        return db->scalar(QStringLiteral("SELECT value || '|' || source || '|' || note || '|' || COALESCE(changed_by, '') "
                                         "FROM legal_params WHERE key = ? AND valid_from = ?"),
                          {key, from})
            .toString();
    }
    // Everything a refused operation must leave as it was.
    QString state() const
    {
        // The rows are sorted before they are joined so that equal contents give equal texts. The
        // two counts catch a package record or an audit entry left behind by an operation that was
        // refused.
        return db->scalar(QStringLiteral("SELECT (SELECT group_concat(key || valid_from || value || source || note, ';') "
                                         "FROM (SELECT * FROM legal_params ORDER BY key, valid_from)) || '#' || "
                                         "(SELECT COUNT(*) FROM legal_packages) || '#' || "
                                         "(SELECT COUNT(*) FROM audit_log WHERE entity = 'legal_param')"))
            .toString();
    }
};

// The value is a QJsonValue rather than a string so that a test can also pass a JSON number, which
// a package must not contain.
QJsonObject param(const QString &key, const QString &from, const QJsonValue &value, const QString &basis = {})
{
    QJsonObject o{{QStringLiteral("key"), key}, {QStringLiteral("valid_from"), from}, {QStringLiteral("value"), value}};
    // Without a basis the field is left out altogether, as it may be in a real package.
    if (!basis.isEmpty())
        o.insert(QStringLiteral("basis"), basis);
    return o;
}

// The defaults make a package that is accepted, so a test spells out only what it wants different.
// The issue date is a QJsonValue so that it can be null.
QByteArray package(const QJsonArray &params, const QString &version = QStringLiteral("2027.1"),
                   const QJsonValue &issued = QStringLiteral("2027-01-05"), const QString &note = {})
{
    QJsonObject o{{QStringLiteral("format"), QStringLiteral("orx-legal-params")},
                  {QStringLiteral("version"), version},
                  {QStringLiteral("issued_on"), issued},
                  {QStringLiteral("params"), params}};
    if (!note.isEmpty())
        o.insert(QStringLiteral("note"), note);
    return QJsonDocument(o).toJson();
}

} // namespace

// Slots run in the order they are declared. Those with a _data partner run once for each row of
// it.
class TestLegalParams : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void valueOnDate_data();
    void valueOnDate();
    void decimalNeedsANumber();
    void problem_data();
    void problem();
    void display_data();
    void display();
    void lists();
    void setChecksInOrder();
    void setReplacesAndRemoveDeletes();
    void removeRefuses();
    void extraNonWorking_data();
    void extraNonWorking();

    void refusedPackage_data();
    void refusedPackage();
    void packageAgainstAPostedMonth();
    void bundledPackageIsInForce();
    void previewsAndApplies();
    void paddedPackageValue_data();
    void paddedPackageValue();
    void duplicateRowsAndEmptyPackages();
    void applyNeedsTheRightAndRollsBack();

private:
    // One company file for the tests that only read, or that must leave everything as it was.
    std::unique_ptr<Legal> shared_;
};

// Qt Test calls this once before the first test, so shared_ is set by the time any test reads it.
void TestLegalParams::initTestCase()
{
    shared_ = std::make_unique<Legal>();
}

void TestLegalParams::valueOnDate_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");

    // This key has two values, 2111.64 from 01.01.2026 and 2300.00 from 01.08.2026, so it shows
    // both edges of a change.
    const QString cap = QStringLiteral("payroll.max_insurable");
    QTest::newRow("before the first value") << cap << QDate(2025, 12, 31) << false << "";
    QTest::newRow("on the first value") << cap << QDate(2026, 1, 1) << true << "2111.64";
    QTest::newRow("day before a change") << cap << QDate(2026, 7, 31) << true << "2111.64";
    QTest::newRow("on a change") << cap << QDate(2026, 8, 1) << true << "2300.00";
    // The last value has no end date and holds until another one starts.
    QTest::newRow("after the last value") << cap << QDate(2031, 3, 15) << true << "2300.00";
    QTest::newRow("invalid date") << cap << QDate() << false << "";
    // A key that is defined but has no stored value gives the same result as a key nobody knows:
    // nothing found.
    QTest::newRow("defined, no value") << "payroll.seniority_rate" << QDate(2026, 5, 1) << false << "";
    QTest::newRow("unknown key") << "no.such.key" << QDate(2026, 5, 1) << false << "";
    // An empty text is a value in its own right, here a list without days, and must not be taken
    // for a missing one.
    QTest::newRow("empty value exists") << "calendar.extra_nonworking" << QDate(2026, 5, 1) << true << "";
}

void TestLegalParams::valueOnDate()
{
    QFETCH(QString, key);
    QFETCH(QDate, date);
    QFETCH(bool, found);
    QFETCH(QString, value);
    const auto v = legal::value(shared_->d(), key, date);
    QCOMPARE(v.has_value(), found);
    // The optional may be dereferenced only when it holds something, so the value is compared in
    // this branch alone.
    if (found) {
        QCOMPARE(*v, value);
        // QCOMPARE treats a null and an empty string as equal, so a separate check is needed to
        // see that a stored empty value does not come back as null.
        QVERIFY(!v->isNull());
    }
}

void TestLegalParams::decimalNeedsANumber()
{
    Legal b;
    // Decimals are held in millionths: 13.78 becomes 13780000.
    QCOMPARE(legal::decimal(b.d(), QStringLiteral("payroll.employee_rate"), QDate(2026, 3, 1)).micros, 13780000);
    // 2300.00 in millionths is 2300000000, which is more than a signed 32-bit integer can hold.
    QCOMPARE(legal::decimal(b.d(), QStringLiteral("payroll.max_insurable"), QDate(2026, 8, 1)).micros, 2300000000);
    // Unlike value(), which reports a missing value by an empty optional, decimal() fails with a
    // message that names the key and the day.
    QCOMPARE(test::errorOf([&] { legal::decimal(b.d(), QStringLiteral("payroll.max_insurable"), QDate(2025, 12, 31)); }),
             QStringLiteral("Липсва законов параметър payroll.max_insurable за 31.12.2025."));
    // A value exists but is empty, or is no number.
    QCOMPARE(test::errorOf([&] { legal::decimal(b.d(), QStringLiteral("calendar.extra_nonworking"), QDate(2026, 2, 3)); }),
             QStringLiteral("Липсва законов параметър calendar.extra_nonworking за 03.02.2026."));
    // A currency code is a valid value of its kind but not a number, and gets the same message as
    // a missing value.
    QCOMPARE(test::errorOf([&] { legal::decimal(b.d(), QStringLiteral("currency.functional"), QDate(2026, 2, 3)); }),
             QStringLiteral("Липсва законов параметър currency.functional за 03.02.2026."));
}

// The rows give a kind, a value as typed and the message expected for it. An empty message means
// the value is accepted.
void TestLegalParams::problem_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    const QString number = QStringLiteral("Въведете неотрицателно число с десетична запетая или точка, например 10,5.");
    const QString range = QStringLiteral("Процентът е между 0 и 100.");
    const QString amount = QStringLiteral("Въведете сума с две десетични цифри.");
    const QString day = QStringLiteral("Въведете ден от месеца, от 1 до 31.");
    const QString monthDay = QStringLiteral("Въведете месец и ден като ММ-ДД, например 06-30.");
    const QString dates = QStringLiteral("Датите се изписват като ГГГГ-ММ-ДД, разделени със запетая.");
    const QString empty = QStringLiteral("Въведете стойност.");

    // The upper limit itself is allowed. Two rows down, 100.000001 is the smallest step above it
    // that six decimals can express.
    QTest::newRow("percent 100") << "percent" << "100" << "";
    QTest::newRow("percent comma") << "percent" << " 13,78 " << "";
    QTest::newRow("percent over 100") << "percent" << "100.000001" << range;
    // A negative percentage fails as a number before the range is looked at, so its message
    // differs from the one for 100.000001.
    QTest::newRow("percent negative") << "percent" << "-1" << number;
    // Six decimals are the limit, in line with values being held in millionths. A seventh is
    // refused, not rounded away.
    QTest::newRow("percent seven decimals") << "percent" << "1.0000001" << number;
    QTest::newRow("percent empty") << "percent" << "  " << empty;
    // The bound of 100 belongs to percentages, so a plain number may exceed it.
    QTest::newRow("number large") << "number" << "1500" << "";
    QTest::newRow("number text") << "number" << "abc" << number;
    // A space between the thousands and a decimal comma are both accepted in an amount.
    QTest::newRow("amount grouped") << "amount" << "2 111,64" << "";
    // A third decimal is refused rather than rounded to a cent.
    QTest::newRow("amount three decimals") << "amount" << "2111.645" << amount;
    QTest::newRow("amount negative") << "amount" << "-5" << amount;
    QTest::newRow("day 1") << "day" << "1" << "";
    QTest::newRow("day 31") << "day" << "31" << "";
    QTest::newRow("day 0") << "day" << "0" << day;
    QTest::newRow("day 32") << "day" << "32" << day;
    QTest::newRow("day decimal") << "day" << "14.5" << day;
    // A month and day come without a year, so 29 February has to be accepted, while 30 February
    // exists in no year.
    QTest::newRow("monthday leap") << "monthday" << "02-29" << "";
    QTest::newRow("monthday 02-30") << "monthday" << "02-30" << monthDay;
    // Both parts need two digits, so a June date must be written 06-30.
    QTest::newRow("monthday one digit") << "monthday" << "6-30" << monthDay;
    QTest::newRow("monthday month 13") << "monthday" << "13-01" << monthDay;
    // An empty list means that there are no extra days, so this kind takes an empty value where a
    // percentage or a text does not.
    QTest::newRow("dates empty") << "dates" << "" << "";
    // Blank items between the commas are skipped, which makes this another way to write the empty
    // list.
    QTest::newRow("dates commas only") << "dates" << " , ," << "";
    QTest::newRow("dates two") << "dates" << "2026-12-24, 2026-12-31" << "";
    QTest::newRow("dates Bulgarian form") << "dates" << "24.12.2026" << dates;
    // One bad date is enough to refuse the whole list, and 30 February counts as bad although its
    // form is right.
    QTest::newRow("dates one bad") << "dates" << "2026-12-24,2026-02-30" << dates;
    QTest::newRow("text") << "text" << "EUR" << "";
    QTest::newRow("text blanks") << "text" << "   " << empty;
}

void TestLegalParams::problem()
{
    QFETCH(QString, kind);
    QFETCH(QString, value);
    QFETCH(QString, error);
    // The check is static: it depends on the kind and the text alone, without a database or a
    // user.
    QCOMPARE(LegalParamService::problem(kind, value), error);
}

void TestLegalParams::display_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");

    QTest::newRow("percent") << "percent" << "13.78" << "13,78 %";
    // Zeros at the end of the decimals are dropped in a percentage, while an amount keeps its two.
    QTest::newRow("percent whole") << "percent" << "20.00" << "20 %";
    // A value that cannot be read as its kind is shown as it is, so that a wrong row stays visible
    // on the screen.
    QTest::newRow("percent no number") << "percent" << "много" << "много";
    // The thousands are separated by a no-break space, so an expected text typed with an ordinary
    // space would not match.
    QTest::newRow("amount") << "amount" << "2111.64" << QStringLiteral("2\u00A0111,64");
    // A plain number is shown as stored, with its point, unlike a percentage or an amount.
    QTest::newRow("number") << "number" << "1.95583" << "1.95583";
    QTest::newRow("day") << "day" << "14" << "14-о число";
    QTest::newRow("monthday") << "monthday" << "06-30" << "30.06";
    QTest::newRow("monthday unreadable") << "monthday" << "x" << "x";
    // An empty list is spelled out as a word. The same word ends up in the audit text when such a
    // list is saved.
    QTest::newRow("dates none") << "dates" << "" << "няма";
    QTest::newRow("dates two") << "dates" << "2026-12-24, 2027-01-02" << "24.12.2026, 02.01.2027";
    QTest::newRow("text") << "text" << "EUR" << "EUR";
}

void TestLegalParams::display()
{
    QFETCH(QString, kind);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QCOMPARE(LegalParamService::display(kind, value), shown);
}

void TestLegalParams::lists()
{
    Legal b;
    const auto s = b.service();
    const QList<LegalParamDef> defs = s.defs();
    // The count and the first and last keys describe the definitions of a new company, so adding a
    // definition means updating them here.
    QCOMPARE(defs.size(), 43);
    QCOMPARE(defs.first().key, QStringLiteral("vat.rate.standard"));
    // Equal sort numbers go by key.
    const auto at = [&](const QString &key) {
        for (qsizetype i = 0; i < defs.size(); ++i)
            if (defs.at(i).key == key)
                return i;
        // The cast gives both return statements the type of the index, as a lambda with a deduced
        // return type requires.
        return qsizetype(-1);
    };
    // A missing second key cannot slip through: at() would give -1 for it, and an index of 0 would
    // then be needed on the left.
    QCOMPARE(at(QStringLiteral("payroll.tzpb_min")), at(QStringLiteral("payroll.sick_employer_rate")) + 1);
    QCOMPARE(defs.last().key, QStringLiteral("corp.withholding_other"));
    const auto def = s.def(QStringLiteral("calendar.corporate_return"));
    QVERIFY(def);
    QCOMPARE(def->kind, QStringLiteral("monthday"));
    QCOMPARE(def->title, QStringLiteral("Краен срок за годишната декларация по ЗКПО"));
    QVERIFY(!s.def(QStringLiteral("no.such.key")));

    // This key has no definition, and the columns left out take their defaults: the source reads
    // as built-in and the user as empty.
    b.db->exec(QStringLiteral("INSERT INTO legal_params (key, valid_from, value) VALUES ('aaa.orphan', '2026-01-01', '1')"));
    const QList<LegalParam> all = s.all();
    QCOMPARE(all.first().key, QStringLiteral("vat.rate.standard"));
    // Rows follow the order of the definitions, and one without a definition goes to the end,
    // although its key would sort first by name.
    QCOMPARE(all.last().key, QStringLiteral("aaa.orphan"));
    QCOMPARE(all.last().source, QStringLiteral("вграден"));
    QCOMPARE(all.last().changedBy, QString());

    const QList<LegalParam> history = s.history(QStringLiteral("payroll.max_insurable"));
    // The history runs from the newest start date to the oldest, the opposite of the order in
    // which values take effect.
    QCOMPARE(history.size(), 2);
    QCOMPARE(history.at(0).validFrom, QDate(2026, 8, 1));
    QCOMPARE(history.at(0).value, QStringLiteral("2300.00"));
    QCOMPARE(history.at(1).validFrom, QDate(2026, 1, 1));
}

// The first calls contain more than one mistake, so the message that comes back shows which check
// is made first.
void TestLegalParams::setChecksInOrder()
{
    Legal b;
    const QString before = b.state();
    const auto s = b.service();
    // The date is invalid too, but the unknown key is reported: without a definition there is no
    // kind to check a value by.
    QCOMPARE(s.set(QStringLiteral("no.such.key"), QDate(), QStringLiteral("x"), {}).error,
             QStringLiteral("Непознат параметър no.such.key."));
    // Here the key is known while both the date and the value are wrong, and the date is reported.
    // With the date put right, the next call reaches the value.
    QCOMPARE(s.set(QStringLiteral("payroll.income_tax"), QDate(), QStringLiteral("120"), {}).error,
             QStringLiteral("Датата „в сила от“ е във вид дд.мм.гггг."));
    QCOMPARE(s.set(QStringLiteral("payroll.income_tax"), QDate(2027, 1, 1), QStringLiteral("120"), {}).error,
             QStringLiteral("Процентът е между 0 и 100."));
    // The input is now valid in full, so the refusal can come only from the missing right of this
    // user.
    const OpResult denied = b.service(b.accountant()).set(QStringLiteral("payroll.income_tax"), QDate(2027, 1, 1),
                                                         QStringLiteral("12"), {});
    QVERIFY(denied.error.startsWith(QStringLiteral("Нямате право за това действие")));
    QCOMPARE(b.state(), before);
}

void TestLegalParams::setReplacesAndRemoveDeletes()
{
    Legal b;
    const auto s = b.service();
    // A hand value at the date of a built-in one replaces it and becomes the user's.
    QCOMPARE(s.set(QStringLiteral("payroll.income_tax"), QDate(2026, 1, 1), QStringLiteral(" 12,5 "),
                   QStringLiteral("  по   заповед\n 7 "))
                 .error,
             QString());
    // The value is trimmed but keeps its comma, and runs of spaces and line breaks in the note
    // shrink to single spaces. The source changes from built-in to the user.
    QCOMPARE(b.row(QStringLiteral("payroll.income_tax"), QStringLiteral("2026-01-01")),
             QStringLiteral("12,5|потребител|по заповед 7|") + Admin);
    const AdminBooks::Record record = b.lastRecord();
    // The audit title uses the name of the parameter, a local date and the displayed value, while
    // the details keep the key and the ISO date.
    QCOMPARE(record.action, QStringLiteral("Законов параметър „Данък върху доходите, %“ от 01.01.2026: 12,5 %"));
    QCOMPARE(record.entity, QStringLiteral("legal_param"));
    QVERIFY(record.details.contains(QStringLiteral("payroll.income_tax от 2026-01-01")));
    // A value stored with a decimal comma is still read as a number: 12,5 becomes 12500000
    // millionths.
    QCOMPARE(legal::decimal(b.d(), QStringLiteral("payroll.income_tax"), QDate(2026, 6, 1)).micros, 12500000);

    // A later value takes over from its date only.
    QVERIFY(s.set(QStringLiteral("payroll.income_tax"), QDate(2027, 1, 1), QStringLiteral("15"), {}).ok());
    QCOMPARE(*legal::value(b.d(), QStringLiteral("payroll.income_tax"), QDate(2026, 12, 31)), QStringLiteral("12,5"));
    QCOMPARE(*legal::value(b.d(), QStringLiteral("payroll.income_tax"), QDate(2027, 1, 1)), QStringLiteral("15"));

    // Removing it brings the previous value back; removing the replaced built-in leaves no value at its date.
    QCOMPARE(s.remove(QStringLiteral("payroll.income_tax"), QDate(2027, 1, 1)).error, QString());
    // A deletion is recorded under the key, not under the title that set() uses.
    QCOMPARE(b.lastRecord().action, QStringLiteral("Изтрита стойност на законов параметър payroll.income_tax от 01.01.2027"));
    QCOMPARE(*legal::value(b.d(), QStringLiteral("payroll.income_tax"), QDate(2027, 6, 1)), QStringLiteral("12,5"));
    // This row began as a built-in one, which cannot be deleted, but the change above made it the
    // user's, so it can be removed now.
    QVERIFY(s.remove(QStringLiteral("payroll.income_tax"), QDate(2026, 1, 1)).ok());
    // The built-in value that was overwritten does not return, and with no earlier row the
    // parameter has no value left for 2026.
    QVERIFY(!legal::value(b.d(), QStringLiteral("payroll.income_tax"), QDate(2026, 6, 1)));

    // An empty list of days and an empty note are stored as empty texts.
    QCOMPARE(s.set(QStringLiteral("calendar.extra_nonworking"), QDate(2027, 1, 1), QString(), QString()).error, QString());
    // The first and the third field are empty, yet the row reads back in full, so neither value
    // nor note was stored as NULL.
    QCOMPARE(b.row(QStringLiteral("calendar.extra_nonworking"), QStringLiteral("2027-01-01")),
             QStringLiteral("|потребител||") + Admin);
    QCOMPARE(b.lastRecord().action, QStringLiteral("Законов параметър „Допълнителни неприсъствени дни“ от 01.01.2027: няма"));
}

void TestLegalParams::removeRefuses()
{
    Legal b;
    const auto s = b.service();
    // Written straight to the table to get a row whose source is a package, without applying one.
    b.db->exec(QStringLiteral("INSERT INTO legal_params (key, valid_from, value, source) "
                              "VALUES ('payroll.income_tax', '2027-01-01', '11', 'пакет 2027.1')"));
    const QString before = b.state();
    const QString kept = QStringLiteral("Стойностите, които идват с програмата, не се изтриват. "
                                        "Въведете нова стойност с по-късна дата.");
    // Built-in rows and package rows are both refused, which leaves the rows entered by the user
    // as those that can be deleted.
    QCOMPARE(s.remove(QStringLiteral("payroll.income_tax"), QDate(2026, 1, 1)).error, kept);
    QCOMPARE(s.remove(QStringLiteral("payroll.income_tax"), QDate(2027, 1, 1)).error, kept);
    // A value is in force on 2 January, but none starts on that day. Removal needs the exact start
    // date and does not search backwards.
    QCOMPARE(s.remove(QStringLiteral("payroll.income_tax"), QDate(2026, 1, 2)).error, QStringLiteral("Няма такава стойност."));
    QCOMPARE(s.remove(QStringLiteral("payroll.income_tax"), QDate()).error, QStringLiteral("Няма такава стойност."));
    // A row of the user's own can be deleted, so the refusal that follows is due to the right and
    // not to the source of the row.
    QVERIFY(s.set(QStringLiteral("payroll.income_tax"), QDate(2028, 1, 1), QStringLiteral("9"), {}).ok());
    const QString withHandValue = b.state();
    QVERIFY(b.service(b.accountant()).remove(QStringLiteral("payroll.income_tax"), QDate(2028, 1, 1))
                .error.startsWith(QStringLiteral("Нямате право за това действие")));
    QCOMPARE(b.state(), withHandValue);
    // Shows that state() notices a single added value. If it did not, the comparisons of states
    // would prove nothing.
    QVERIFY(before != withHandValue);
}

// The days of several rows are put together instead of the latest row replacing the others. From
// 01.03.2026 a row starting on 01.01.2028 is still taken in, and one starting on 01.06.2028 is
// not.
void TestLegalParams::extraNonWorking_data()
{
    QTest::addColumn<QString>("secondFrom");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QList<QDate>>("days");

    const QDate eve(2026, 12, 24);
    const QDate second(2028, 1, 2);
    QTest::newRow("both rows in the window") << "2028-01-01" << QDate(2026, 3, 1) << QList<QDate>{eve, second};
    QTest::newRow("second row too late") << "2028-06-01" << QDate(2026, 3, 1) << QList<QDate>{eve};
    QTest::newRow("invalid date") << "2028-01-01" << QDate() << QList<QDate>{};
    // The rows start on 01.01.2026 and 01.01.2028, both too far ahead of this date, so no day is
    // collected.
    QTest::newRow("before every row") << "2028-01-01" << QDate(2023, 12, 31) << QList<QDate>{};
}

void TestLegalParams::extraNonWorking()
{
    QFETCH(QString, secondFrom);
    QFETCH(QDate, date);
    QFETCH(QList<QDate>, days);
    Legal b;
    // Written past the service, which would refuse such a list. When read, the unreadable item is
    // skipped and the good date beside it still counts.
    b.db->exec(QStringLiteral("UPDATE legal_params SET value = '2026-12-24, bad' "
                              "WHERE key = 'calendar.extra_nonworking' AND valid_from = '2026-01-01'"));
    // The commas at both ends produce empty items, which must not turn into invalid dates in the
    // result.
    b.db->exec(QStringLiteral("INSERT INTO legal_params (key, valid_from, value) VALUES ('calendar.extra_nonworking', ?, "
                              "',2028-01-02,')"),
               {secondFrom});
    // Compared as sets, so the order of the rows and of the days within them does not matter.
    QCOMPARE(b.service().extraNonWorking(date), QSet<QDate>(days.begin(), days.end()));
}

// Each row is a package that must be refused as a whole, with the message expected from both
// preview and apply.
void TestLegalParams::refusedPackage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    const QString notPackage = QStringLiteral("Файлът не е пакет със законови параметри на Orvexa.");
    const QString noVersion = QStringLiteral("Пакетът няма версия или дата на издаване.");
    const QString badRow = QStringLiteral("Пакетът съдържа невалиден ред за %1.");
    const QJsonObject good = param(QStringLiteral("payroll.income_tax"), QStringLiteral("2027-01-01"), QStringLiteral("11"));

    QTest::newRow("empty file") << QByteArray() << notPackage;
    QTest::newRow("not JSON") << QByteArray("key;valid_from;value\n") << notPackage;
    // Cutting off the end removes the closing brace, so the text is no longer complete JSON.
    QTest::newRow("cut short") << package({good}).chopped(5) << notPackage;
    // The byte 0xFF cannot occur in UTF-8, so the parser rejects a file that otherwise looks
    // right.
    QTest::newRow("invalid UTF-8") << QByteArray("{\"format\": \"orx-legal-params\", \"version\": \"\xff\"}") << notPackage;
    // The right object inside an array does not count: the top level itself must be the object.
    QTest::newRow("JSON array") << QByteArray("[{\"format\": \"orx-legal-params\"}]") << notPackage;
    QTest::newRow("other format")
        << package({good}).replace("orx-legal-params", "orx-exchange") << notPackage;
    // The format name is compared with regard to case.
    QTest::newRow("format in capitals")
        << package({good}).replace("orx-legal-params", "ORX-LEGAL-PARAMS") << notPackage;
    // The rows are given as a single object, not as a list of one, and the file is then not
    // recognised as a package.
    QTest::newRow("rows not a list")
        << QJsonDocument(QJsonObject{{"format", "orx-legal-params"}, {"version", "1"}, {"issued_on", "2027-01-05"},
                                     {"params", good}})
               .toJson()
        << notPackage;
    // The version must be a string, so a bare 2027 counts as missing. This package has no rows at
    // all, which is not what it is refused for.
    QTest::newRow("version a number")
        << QJsonDocument(QJsonObject{{"format", "orx-legal-params"}, {"version", 2027}, {"issued_on", "2027-01-05"}})
               .toJson()
        << noVersion;
    // Dates in a package are in ISO form, not in the local form shown to users.
    QTest::newRow("issued dd.MM.yyyy") << package({good}, QStringLiteral("2027.1"), QStringLiteral("05.01.2027")) << noVersion;
    QTest::newRow("issued missing") << package({good}, QStringLiteral("2027.1"), QJsonValue()) << noVersion;
    // The first row is good, but one bad row refuses the whole package, and the message names the
    // key at fault.
    QTest::newRow("unknown key")
        << package({good, param(QStringLiteral("payroll.bonus"), QStringLiteral("2027-01-01"), QStringLiteral("1"))})
        << badRow.arg(QStringLiteral("payroll.bonus"));
    QTest::newRow("bad validity date")
        << package({param(QStringLiteral("payroll.income_tax"), QStringLiteral("2027-02-30"), QStringLiteral("11"))})
        << badRow.arg(QStringLiteral("payroll.income_tax"));
    // A package value passes the same limits as one typed by hand, so 120 is too much for a
    // percentage here too.
    QTest::newRow("percent 120")
        << package({good, param(QStringLiteral("vat.rate.standard"), QStringLiteral("2027-01-01"), QStringLiteral("120"))})
        << badRow.arg(QStringLiteral("vat.rate.standard"));
    // The number 11 would be acceptable as the string "11". Values must be strings.
    QTest::newRow("number as JSON number")
        << package({param(QStringLiteral("payroll.income_tax"), QStringLiteral("2027-01-01"), 11)})
        << badRow.arg(QStringLiteral("payroll.income_tax"));
    // A row that is not an object has no key to name, so the message gives its position instead,
    // counted from one.
    QTest::newRow("row not an object")
        << package({good, QStringLiteral("payroll.income_tax")})
        << QStringLiteral("Пакетът съдържа невалиден ред № 2: липсва ключ на параметъра.");
    // A long key is cut to 60 characters and an ellipsis, so that a faulty file cannot fill the
    // message with its own text.
    QTest::newRow("very long key")
        << package({param(QString(5000, QLatin1Char('k')), QStringLiteral("2027-01-01"), QStringLiteral("1"))})
        << badRow.arg(QString(60, QLatin1Char('k')) + QChar(0x2026));
    // The padding goes in right after the opening brace and leaves the JSON valid, so size is the
    // sole reason to refuse. It is as long as the limit itself, so the file as a whole exceeds it.
    QByteArray huge = package({good});
    huge.insert(huge.indexOf('{') + 1, "\"padding\": \"" + QByteArray(LegalParamService::MaxPackageBytes, 'x') + "\",");
    QTest::newRow("huge file") << huge
                               << QStringLiteral("Файлът е твърде голям за пакет със законови параметри (най-много 1024 KB).");
}

// A package's value that a posted month's payroll would work out otherwise with is refused as one entered by hand.
void TestLegalParams::packageAgainstAPostedMonth()
{
    test::PayrollBooks b;
    // The amount is in cents, so the fee is 1000,00. The SQL fragment turns the contract into a
    // civil one, which is what makes the recognised costs matter for this month.
    b.hire(QStringLiteral("2020-01-01"), 100000, QStringLiteral("contract_kind = 'civil'"));
    const OpResult made = PayrollService{b.d(), Admin}.prepare(2026, 3);
    QCOMPARE(made.error, QString());
    DocumentService documents(b.d(), Admin, PostingAccounts{});
    documents.guard = rights::entry::Hr;
    // The month must be posted for the check to apply, and the refusal below speaks of a posted
    // payroll.
    QCOMPARE(documents.post(made.id).error, QString());
    const LegalParamService service{b.d(), Admin};
    // March's civil contract of 1 000,00 was posted with costs of 25 %.
    const QString costs = QStringLiteral("payroll.civil_expenses");
    // Counted beforehand so that the refused package can be shown to leave no record of itself.
    const qint64 packages = b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM legal_packages")).toLongLong();
    // A start on 1 January would cover March as well and raise its recognised costs from 250,00 to
    // 400,00, against what was posted. The message offers 01.04.2026, the first day after the
    // posted month.
    QCOMPARE(service.apply(package({param(costs, QStringLiteral("2026-01-01"), QStringLiteral("40"))})).error,
             QStringLiteral("Ведомостта за 03.2026 е осчетоводена със сегашната стойност на „Нормативно признати "
                            "разходи по извънтрудови правоотношения, %“. Първо сторнирайте ведомостта или въведете "
                            "стойност в сила от 01.04.2026 или по-късно."));
    QCOMPARE(*legal::value(b.d(), costs, QDate(2026, 3, 1)), QStringLiteral("25"));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM legal_packages")).toLongLong(), packages);
    // The same value from 1 April leaves March at 25 % and is accepted.
    const OpResult later = service.apply(package({param(costs, QStringLiteral("2026-04-01"), QStringLiteral("40"))}));
    QCOMPARE(later.error, QString());
    // After applying a package, id holds the number of values written, not the id of a record.
    QCOMPARE(later.id, 1);
    QCOMPARE(*legal::value(b.d(), costs, QDate(2026, 4, 1)), QStringLiteral("40"));
}

void TestLegalParams::refusedPackage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const Legal &b = *shared_;
    const QString before = b.state();
    // Preview and apply must refuse with the same message, so that the user learns of the fault
    // before anything is attempted.
    const LegalPackage p = b.service().preview(bytes);
    QCOMPARE(p.error, error);
    // Rows that were good on their own are not listed either, so nothing of a refused package
    // looks ready to apply.
    QVERIFY(p.rows.isEmpty());
    QCOMPARE(p.pending(), 0);
    const OpResult r = b.service().apply(bytes);
    QCOMPARE(r.error, error);
    QCOMPARE(r.id, 0);
    QCOMPARE(b.state(), before);
}

// A new company already contains the values of the package that comes with the program, so
// previewing it must find nothing to change.
void TestLegalParams::bundledPackageIsInForce()
{
    Legal b;
    const QByteArray bytes = LegalParamService::bundledPackage();
    QVERIFY(!bytes.isEmpty());
    const LegalPackage p = b.service().preview(bytes);
    QCOMPARE(p.error, QString());
    // Version, date, row count and the row looked at below are fixed here. A new bundled package
    // needs them updated, and its values must also be the ones a new company starts with.
    QCOMPARE(p.version, QStringLiteral("2026.11.22"));
    QCOMPARE(p.issuedOn, QDate(2026, 11, 22));
    // The hash is taken over the bytes as they are in the file, so a mere change of spacing gives
    // another one.
    QCOMPARE(p.sha256, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    QCOMPARE(p.rows.size(), 14);
    for (const LegalPackageRow &row : p.rows)
        QCOMPARE(row.status, QStringLiteral("same"));
    QCOMPARE(p.pending(), 0);
    QCOMPARE(p.rows.at(8).key, QStringLiteral("payroll.max_insurable"));
    QCOMPARE(p.rows.at(8).validFrom, QDate(2026, 8, 1));
    QCOMPARE(p.rows.at(8).basis, QStringLiteral("ЗБДОО за 2026 г."));
}

void TestLegalParams::previewsAndApplies()
{
    Legal b;
    const auto s = b.service();
    // Four stored values are prepared to meet the package in different ways, and its fifth row has
    // no stored value at its date.
    b.db->exec(QStringLiteral("UPDATE legal_params SET value = '20.00' WHERE key = 'vat.rate.standard'"));
    b.db->exec(QStringLiteral("UPDATE legal_params SET value = '18.00' WHERE key = 'payroll.employer_rate'"));
    QVERIFY(s.set(QStringLiteral("payroll.income_tax"), QDate(2026, 1, 1), QStringLiteral("12"), QStringLiteral("ръчно")).ok());
    // Differs from the package's 13.78 in the comma and the extra zero, but not as a number.
    QVERIFY(s.set(QStringLiteral("payroll.employee_rate"), QDate(2026, 1, 1), QStringLiteral("13,780"), {}).ok());
    const QByteArray bytes = package(
        {param(QStringLiteral("vat.rate.standard"), QStringLiteral("2007-01-01"), QStringLiteral("20")),
         param(QStringLiteral("payroll.employer_rate"), QStringLiteral("2026-01-01"), QStringLiteral("18.52"),
               QStringLiteral("Таблица на НАП")),
         param(QStringLiteral("payroll.income_tax"), QStringLiteral("2026-01-01"), QStringLiteral("10")),
         param(QStringLiteral("payroll.employee_rate"), QStringLiteral("2026-01-01"), QStringLiteral("13.78")),
         param(QStringLiteral("payroll.income_tax"), QStringLiteral("2027-01-01"), QStringLiteral("12"))},
        QStringLiteral("2027.1"), QStringLiteral("2027-01-05"), QStringLiteral("януари"));

    const LegalPackage p = s.preview(bytes);
    QCOMPARE(p.error, QString());
    QStringList statuses;
    for (const LegalPackageRow &row : p.rows)
        statuses << row.status + QLatin1Char(':') + row.current;
    // Values are compared as numbers, so 20.00 equals 20. A differing built-in value is changed, a
    // differing value of the user is kept, and a row with nothing stored is new.
    QCOMPARE(statuses, (QStringList{"same:20.00", "changed:18.00", "kept:12", "same:13,780", "new:"}));
    // Pending counts the rows that would be written: the changed one and the new one.
    QCOMPARE(p.pending(), 2);

    const int audits = b.audits();
    // Another user applies the package, so changed_by tells the rows it writes from those entered
    // before.
    const OpResult r = b.service(QStringLiteral("Пенка")).apply(bytes);
    QCOMPARE(r.error, QString());
    QCOMPARE(r.id, 2);
    // The source carries the version of the package, and the basis of the row becomes its note.
    QCOMPARE(b.row(QStringLiteral("payroll.employer_rate"), QStringLiteral("2026-01-01")),
             QStringLiteral("18.52|пакет 2027.1|Таблица на НАП|Пенка"));
    QCOMPARE(b.row(QStringLiteral("payroll.income_tax"), QStringLiteral("2027-01-01")), QStringLiteral("12|пакет 2027.1||Пенка"));
    // The user's 12 stays in place of the package's 10, together with its note and its author.
    QCOMPARE(b.row(QStringLiteral("payroll.income_tax"), QStringLiteral("2026-01-01")),
             QStringLiteral("12|потребител|ръчно|") + Admin);
    // An equal value is not rewritten, so the row keeps its form 20.00 and remains built-in.
    QCOMPARE(b.row(QStringLiteral("vat.rate.standard"), QStringLiteral("2007-01-01")), QStringLiteral("20.00|вграден||"));
    // The package gets one audit entry as a whole, not one for each value, and the details list
    // what was written.
    QCOMPARE(b.audits(), audits + 1);
    const AdminBooks::Record record = b.lastRecord();
    QCOMPARE(record.action, QStringLiteral("Приложен пакет със законови параметри 2027.1: 2 стойности"));
    QCOMPARE(record.entity, QStringLiteral("legal_param"));
    QVERIFY(record.details.contains(QStringLiteral("payroll.employer_rate от 2026-01-01")));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT issued_on || '|' || applied_by || '|' || sha256 || '|' || note "
                                         "FROM legal_packages"))
                 .toString(),
             QStringLiteral("2027-01-05|Пенка|%1|януари").arg(p.sha256));

    // Applied again, in another issue of the file: nothing to write, the record is renewed but keeps its first dates.
    const QByteArray again =
        package({param(QStringLiteral("payroll.income_tax"), QStringLiteral("2027-01-01"), QStringLiteral("12.00"))},
                QStringLiteral("2027.1"), QStringLiteral("2027-02-01"), QStringLiteral("друго"));
    const LegalPackage second = s.preview(again);
    QCOMPARE(second.error, QString());
    QCOMPARE(second.rows.size(), 1);
    // 12.00 equals the stored 12 as a number, so there is nothing to write.
    QCOMPARE(second.pending(), 0);
    const OpResult r2 = s.apply(again);
    QCOMPARE(r2.error, QString());
    QCOMPARE(r2.id, 0);
    QCOMPARE(b.lastRecord().action, QStringLiteral("Приложен пакет със законови параметри 2027.1: 0 стойности"));
    // The hash and the user are those of the second issue, while the date of issue and the note
    // remain from the first: 2027-01-05 and not 2027-02-01.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT issued_on || '|' || applied_by || '|' || sha256 || '|' || note "
                                         "FROM legal_packages"))
                 .toString(),
             QStringLiteral("2027-01-05|%1|%2|януари").arg(Admin, second.sha256));
}

// The padding covers spaces, a tab and a line break. The space after the comma inside the list of
// dates is part of the value and stays.
void TestLegalParams::paddedPackageValue_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("padded");
    QTest::addColumn<QString>("stored");
    QTest::newRow("month and day") << QStringLiteral("calendar.corporate_return") << QStringLiteral(" 03-31") << QStringLiteral("03-31");
    QTest::newRow("amount") << QStringLiteral("cash.payment_limit") << QStringLiteral("\t5000.00  ") << QStringLiteral("5000.00");
    QTest::newRow("percent") << QStringLiteral("corp.rate") << QStringLiteral("  12,5\n") << QStringLiteral("12,5");
    QTest::newRow("dates") << QStringLiteral("calendar.extra_nonworking") << QStringLiteral(" 2027-05-07, 2027-05-10 ")
                           << QStringLiteral("2027-05-07, 2027-05-10");
}

// A package's value is stored as it was checked, without the spaces around it, so its readers see that value.
void TestLegalParams::paddedPackageValue()
{
    QFETCH(QString, key);
    QFETCH(QString, padded);
    QFETCH(QString, stored);
    Legal b;
    const auto s = b.service();
    const QByteArray bytes = package({param(key, QStringLiteral("2027-01-01"), padded)});
    // The padded text passes the check and counts as a new value, because no value starts on this
    // date yet.
    QCOMPARE(s.preview(bytes).pending(), 1);
    const OpResult r = s.apply(bytes);
    QCOMPARE(r.error, QString());
    QCOMPARE(r.id, 1);
    // This key alone has a reader that needs the exact month and day, so the effect of the stored
    // value is followed through to the tax calendar.
    if (key == QLatin1String("calendar.corporate_return")) {
        // The return for 2026 is due on Wednesday 31.03.2027, not the default 30.06.2027.
        QString due;
        for (const TaxDeadline &d : VatService{b.d(), Admin}.calendar(QDate(2027, 1, 1), 12)) {
            // Both conditions are needed to pick the return for 2026 out of a year of deadlines.
            // If none matches, due stays empty and the comparison fails.
            if (d.period == QLatin1String("2026") && d.title.startsWith(QStringLiteral("Годишна")))
                due = isoDate(d.date);
        }
        QCOMPARE(due, QStringLiteral("2027-03-31"));
    }
    // The row is compared as text, so a space left at either end would show.
    QCOMPARE(b.row(key, QStringLiteral("2027-01-01")), stored + QStringLiteral("|пакет 2027.1||") + Admin);

    // The same value without the spaces, in a later package, is nothing new.
    const QByteArray clean = package({param(key, QStringLiteral("2027-01-01"), stored)}, QStringLiteral("2027.2"));
    // The stored value was trimmed when it was written, so the clean text in a later version is
    // equal to it.
    QCOMPARE(s.preview(clean).pending(), 0);
    const QString before = b.row(key, QStringLiteral("2027-01-01"));
    const OpResult again = s.apply(clean);
    QCOMPARE(again.error, QString());
    QCOMPARE(again.id, 0);
    // The source still names 2027.1: a package with an equal value does not take over the row.
    QCOMPARE(b.row(key, QStringLiteral("2027-01-01")), before);
}

void TestLegalParams::duplicateRowsAndEmptyPackages()
{
    Legal b;
    const auto s = b.service();
    // Two rows of one key and date: both are new, both are written, the later one stays.
    const QByteArray twice = package({param(QStringLiteral("corp.rate"), QStringLiteral("2027-01-01"), QStringLiteral("12")),
                                      param(QStringLiteral("corp.rate"), QStringLiteral("2027-01-01"), QStringLiteral("15"))});
    // Each row is compared with what is stored and not with the other rows of the package, so both
    // count as new.
    QCOMPARE(s.preview(twice).pending(), 2);
    // The number reported is that of the writes, 2, although one row remains in the table because
    // the second write replaces the first.
    QCOMPARE(s.apply(twice).id, 2);
    QCOMPARE(*legal::value(b.d(), QStringLiteral("corp.rate"), QDate(2027, 1, 1)), QStringLiteral("15"));

    // A package without rows is valid and still recorded.
    for (const QByteArray &bytes :
         {QByteArray(R"({"format": "orx-legal-params", "version": "0.1", "issued_on": "2027-03-01"})"),
          QByteArray(R"({"format": "orx-legal-params", "version": "0.2", "issued_on": "2027-03-01", "params": []})")}) {
        // Leaving out the list and giving an empty one come to the same, while a list of the wrong
        // type is refused.
        const LegalPackage p = s.preview(bytes);
        QCOMPARE(p.error, QString());
        QVERIFY(p.rows.isEmpty());
        const OpResult r = s.apply(bytes);
        QCOMPARE(r.error, QString());
        QCOMPARE(r.id, 0);
        // Even a package that changes nothing leaves an audit entry, so it can be seen that it was
        // applied.
        QCOMPARE(b.lastRecord().action,
                 QStringLiteral("Приложен пакет със законови параметри %1: 0 стойности").arg(p.version));
    }
    // The three records are the versions 2027.1, 0.1 and 0.2.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM legal_packages")), 3);
}

void TestLegalParams::applyNeedsTheRightAndRollsBack()
{
    Legal b;
    const QByteArray bytes =
        package({param(QStringLiteral("corp.rate"), QStringLiteral("2027-01-01"), QStringLiteral("12"))});
    const auto accountant = b.service(b.accountant());
    // Looking at a package needs no right to change parameters. Only applying it is refused below.
    QCOMPARE(accountant.preview(bytes).pending(), 1);
    const QString before = b.state();
    QVERIFY(accountant.apply(bytes).error.startsWith(QStringLiteral("Нямате право за това действие")));
    QCOMPARE(b.state(), before);

    // A failure while recording the package leaves none of its values behind.
    b.db->exec(QStringLiteral("CREATE TEMP TRIGGER refuse_packages BEFORE INSERT ON legal_packages "
                              "BEGIN SELECT RAISE(ABORT, 'Пакетите са забранени.'); END"));
    // The temporary trigger makes the insert of the package record fail, and its text comes back
    // as the error. The system user is used so that the call gets past the check of rights and
    // reaches the database.
    QCOMPARE(b.service(access::System).apply(bytes).error, QStringLiteral("Пакетите са забранени."));
    // Values, package record and audit entry must be written in one transaction, otherwise a value
    // stored before the failure would show up here.
    QCOMPARE(b.state(), before);
}

// Defines a main() of its own, so this test is built as a separate program from the one for the
// reports.
QTEST_GUILESS_MAIN(TestLegalParams)
#include "tst_legalparams.moc"
