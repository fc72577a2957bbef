// The schedule of non-current assets and the balance sheet's asset lines of two years worked out by hand, over a
// register with a purchase, an improvement, a revaluation up and one down, an impairment, a sale and scrappings.

#include "ledgerfixture.h"

#include "core/assetsets.h"
#include "services/assetlife.h"
#include "services/assets.h"
#include "services/closing.h"
#include "services/statementforms.h"

#include <memory>

using namespace tuvel;

namespace {

const QString Keeper = QStringLiteral("Иван Петров");

// Entered with their history to the end of 2025 (cost, accumulated depreciation, yearly rate, monthly amount):
//   Б  building, 203 (line 02212)   120 000,00   28 800,00    4 %   400,00
//   М  machine, 204 (02220)          30 000,00    9 000,00   30 %   750,00
//   А  van, 205 (02230)              24 000,00    9 000,00   25 %   500,00
//   С  shelves, 206 (02230)           8 000,00    6 000,00   15 %   100,00
// 2026, every month's depreciation posted at its end (a month counts the value at its first day; an asset bought
// counts from the next month, one disposed of not in its month):
//   10.03  a computer К bought, 204/401 2 400,00, 50 %: 100,00 a month from April
//   20.04  the building improved by 12 000,00 (203/401): 440,00 a month from May
//   15.06  the van sold: 9 000 + 5 × 500 = 11 500,00 written off (241/205), 12 500,00 its book value (609/205)
//   30.06  the machine revalued up by 10 000,00 (204/114): 40 000,00, 1 000,00 a month from July
//   10.09  the shelves scrapped: 6 000 + 8 × 100 = 6 800,00 written off, 1 200,00 their book value
//   31.10  the machine revalued down by 1 000,00 (114/204): 39 000,00, 975,00 a month from November
//   30.11  the computer impaired by 480,00 (609/204): 1 920,00, 80,00 a month from December
// Depreciation of 2026: building 4 × 400 + 8 × 440 = 5 120,00; machine 6 × 750 + 4 × 1 000 + 2 × 975 = 10 450,00;
// computer 8 × 100 + 80 = 880,00; van 5 × 500 = 2 500,00; shelves 8 × 100 = 800,00.
// 2027, after the balances are carried forward: building 12 × 440 = 5 280,00; machine 12 × 975 = 11 700,00; the
// computer 6 × 80 = 480,00 and scrapped on 20.07.2027: 880 + 480 = 1 360,00 written off, 560,00 its book value.
struct AssetYears : tuvel::test::LedgerBooks {
    qint64 building = 0;
    qint64 machine = 0;
    qint64 computer = 0;

    AssetYears()
    {
        for (const auto &[code, kind, parent] :
             std::initializer_list<std::tuple<const char *, const char *, const char *>>{
                 {"10", "group", "1"},    {"101", "passive", "10"}, {"11", "group", "1"},     {"114", "passive", "11"},
                 {"12", "group", "1"},    {"123", "passive", "12"}, {"20", "group", "2"},     {"203", "active", "20"},
                 {"204", "active", "20"}, {"205", "active", "20"},  {"206", "active", "20"},  {"24", "group", "2"},
                 {"241", "passive", "24"}, {"603", "expense", "60"}, {"609", "expense", "60"}})
            account(QString::fromLatin1(code), QString::fromLatin1(kind), QString::fromLatin1(parent));
        opening(QStringLiteral("203"), 2026, 0, 12000000);
        opening(QStringLiteral("204"), 2026, 0, 3000000);
        opening(QStringLiteral("205"), 2026, 0, 2400000);
        opening(QStringLiteral("206"), 2026, 0, 800000);
        opening(QStringLiteral("241"), 2026, 0, -(2880000 + 900000 + 900000 + 600000));
        opening(QStringLiteral("101"), 2026, 0, -(18200000 - 5280000));

        building = asset("Б", "203", "I", 12000000, 4, 2880000, QDate(2020, 1, 1));
        machine = asset("М", "204", "II", 3000000, 30, 900000, QDate(2023, 1, 1));
        const qint64 van = asset("А", "205", "V", 2400000, 25, 900000, QDate(2023, 1, 1));
        const qint64 shelves = asset("С", "206", "VII", 800000, 15, 600000, QDate(2021, 1, 1));

        const AssetLife life{d(), Keeper};
        for (int month = 1; month <= 12; ++month) {
            if (month == 3) {
                document(QDate(2026, 3, 10), {line(QStringLiteral("204"), QStringLiteral("401"), 240000)});
                computer = asset("К", "204", "IV", 240000, 50, 0, QDate(2026, 3, 10));
            } else if (month == 4) {
                check(life.improve(building, QDate(2026, 4, 20), Money{1200000}, QStringLiteral("Надстройка")));
                document(QDate(2026, 4, 20), {line(QStringLiteral("203"), QStringLiteral("401"), 1200000)});
            } else if (month == 6) {
                check(life.dispose(van, QDate(2026, 6, 15), assetdisposal::Sale, QStringLiteral("609"), true));
            } else if (month == 9) {
                check(life.dispose(shelves, QDate(2026, 9, 10), assetdisposal::Scrap, QStringLiteral("609"), true));
            }
            check(AssetService{d(), Keeper}.accrue(2026, month, true));
            if (month == 6)
                check(life.revalue(machine, QDate(2026, 6, 30), Money{1000000}, QStringLiteral("114"), true));
            else if (month == 10)
                check(life.revalue(machine, QDate(2026, 10, 31), Money{-100000}, QStringLiteral("114"), true));
            else if (month == 11)
                check(life.revalue(computer, QDate(2026, 11, 30), Money{-48000}, QStringLiteral("609"), true));
        }
        check(ClosingService{d(), Keeper}.carryForward(2026, true));
        for (int month = 1; month <= 12; ++month) {
            if (month == 7)
                check(life.dispose(computer, QDate(2027, 7, 20), assetdisposal::Scrap, QStringLiteral("609"), true));
            check(AssetService{d(), Keeper}.accrue(2027, month, true));
        }
    }

    static void check(const OpResult &r)
    {
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
    }

    qint64 asset(const char *no, const char *account, const char *category, qint64 cost, int rate,
                 qint64 accumulated, const QDate &commissioned)
    {
        FixedAsset a;
        a.inventoryNo = QString::fromUtf8(no);
        a.name = QString::fromUtf8(no);
        a.accountCode = QString::fromLatin1(account);
        a.taxCategory = QString::fromLatin1(category);
        a.commissionedOn = commissioned;
        a.cost = Money{cost};
        a.rate = Decimal{rate * qint64(1000000)};
        a.taxRate = a.rate;
        a.openingAccumulated = Money{accumulated};
        a.openingTaxAccumulated = Money{accumulated};
        if (accumulated > 0)
            a.openingUntil = QDate(2025, 12, 1);
        const OpResult r = AssetService{d(), Keeper}.save(a);
        check(r);
        return r.id;
    }

    StatementForms forms() const { return StatementForms{d(), Keeper, false}; }
};

ReportRange yearRange(int year)
{
    return ReportRange{QDate(year, 1, 1), QDate(year, 12, 31)};
}

QList<qint64> scheduleRow(const QList<AssetScheduleRow> &rows, const QString &code)
{
    for (const AssetScheduleRow &r : rows) {
        if (r.code == code) {
            QList<qint64> cents;
            for (const Money &m : r.values)
                cents << m.cents;
            return cents;
        }
    }
    return {};
}

} // namespace

class TestStatementAssets : public QObject {
    Q_OBJECT

    std::unique_ptr<AssetYears> books_;

private slots:
    void initTestCase() { books_ = std::make_unique<AssetYears>(); }
    void cleanupTestCase() { books_.reset(); }

    // Columns: 1 cost at the start, 2 in, 3 out, 4 = 1 + 2 − 3, 5 and 6 a later valuation up and down, 7 = 4 + 5 − 6;
    // 8 depreciation at the start, 9 charged, 10 written off, 11 = 8 + 9 − 10, 12 and 13 its later valuation,
    // 14 = 11 + 12 − 13; 15 = 7 − 14, the balance sheet's line.
    void schedule_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QList<qint64>>("columns");
        const auto add = [](const char *name, int year, const char *code, const QList<qint64> &columns) {
            QTest::newRow(name) << year << QString::fromLatin1(code) << columns;
        };
        add("2026 buildings: improved", 2026, "6212",
            {12000000, 1200000, 0, 13200000, 0, 0, 13200000, 2880000, 512000, 0, 3392000, 0, 0, 3392000, 9808000});
        add("2026 lands and buildings", 2026, "6210",
            {12000000, 1200000, 0, 13200000, 0, 0, 13200000, 2880000, 512000, 0, 3392000, 0, 0, 3392000, 9808000});
        add("2026 machines: bought, revalued up and down, impaired", 2026, "6220",
            {3000000, 240000, 0, 3240000, 1000000, 100000 + 48000, 4092000, 900000, 1045000 + 88000, 0, 2033000, 0,
             0, 2033000, 2059000});
        add("2026 others: sold and scrapped", 2026, "6230",
            {3200000, 0, 3200000, 0, 0, 0, 0, 1500000, 250000 + 80000, 1150000 + 680000, 0, 0, 0, 0, 0});
        add("2026 group II", 2026, "6200",
            {18200000, 1440000, 3200000, 16440000, 1000000, 148000, 17292000, 5280000, 1975000, 1830000, 5425000, 0,
             0, 5425000, 11867000});
        add("2026 all non-current assets", 2026, "6000",
            {18200000, 1440000, 3200000, 16440000, 1000000, 148000, 17292000, 5280000, 1975000, 1830000, 5425000, 0,
             0, 5425000, 11867000});
        add("2026 no land", 2026, "6211", QList<qint64>(15, 0));
        add("2027 buildings", 2027, "6212",
            {13200000, 0, 0, 13200000, 0, 0, 13200000, 3392000, 528000, 0, 3920000, 0, 0, 3920000, 9280000});
        add("2027 machines: the computer scrapped", 2027, "6220",
            {4092000, 0, 192000, 3900000, 0, 0, 3900000, 2033000, 1170000 + 48000, 136000, 3115000, 0, 0, 3115000,
             785000});
        add("2027 others: nothing left", 2027, "6230", QList<qint64>(15, 0));
        add("2027 group II", 2027, "6200",
            {17292000, 0, 192000, 17100000, 0, 0, 17100000, 5425000, 1746000, 136000, 7035000, 0, 0, 7035000,
             10065000});
    }

    void schedule()
    {
        QFETCH(int, year);
        QFETCH(QString, code);
        QFETCH(QList<qint64>, columns);
        QCOMPARE(scheduleRow(books_->forms().nonCurrentAssets(yearRange(year)), code), columns);
    }

    // The balance sheet's lines are the schedule's carrying amounts, a disposed asset weighing nothing, in the
    // year and as the next year's comparison.
    void balanceSheet_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("line");
        QTest::addColumn<qint64>("current");
        QTest::addColumn<qint64>("previous");
        QTest::newRow("2026 buildings") << 2026 << QStringLiteral("02212") << qint64(9808000) << qint64(12000000 - 2880000);
        QTest::newRow("2026 machines") << 2026 << QStringLiteral("02220") << qint64(2059000) << qint64(3000000 - 900000);
        QTest::newRow("2026 others") << 2026 << QStringLiteral("02230") << qint64(0) << qint64(3200000 - 1500000);
        QTest::newRow("2027 buildings") << 2027 << QStringLiteral("02212") << qint64(9280000) << qint64(9808000);
        QTest::newRow("2027 machines") << 2027 << QStringLiteral("02220") << qint64(785000) << qint64(2059000);
        QTest::newRow("2027 others") << 2027 << QStringLiteral("02230") << qint64(0) << qint64(0);
    }

    void balanceSheet()
    {
        QFETCH(int, year);
        QFETCH(QString, line);
        QFETCH(qint64, current);
        QFETCH(qint64, previous);
        const FormStatement bs = books_->forms().balanceSheet(yearRange(year));
        QCOMPARE(bs.amount(line).cents, current);
        QCOMPARE(bs.previous(line).cents, previous);
    }

    // Each line's depreciation at the end is what the register holds for the assets still in it.
    void scheduleAgreesWithTheRegister()
    {
        for (const int year : {2026, 2027}) {
            QHash<QString, qint64> held;
            for (const AssetState &s : AssetService{books_->d(), Keeper}.register_(year, 12)) {
                if (!s.asset.disposedOn.isValid() || s.asset.disposedOn.year() > year)
                    held[s.asset.accountCode] += s.accumulated.cents;
            }
            const QList<AssetScheduleRow> rows = books_->forms().nonCurrentAssets(yearRange(year));
            QCOMPARE(scheduleRow(rows, QStringLiteral("6212")).at(10), held.value(QStringLiteral("203")));
            QCOMPARE(scheduleRow(rows, QStringLiteral("6220")).at(10), held.value(QStringLiteral("204")));
            QCOMPARE(scheduleRow(rows, QStringLiteral("6230")).at(10),
                     held.value(QStringLiteral("205")) + held.value(QStringLiteral("206")));
        }
    }
};

QTEST_GUILESS_MAIN(TestStatementAssets)
#include "tst_statementassets.moc"
