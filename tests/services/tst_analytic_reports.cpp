/*
 * Builds small ledgers in a test database and checks what the analytics service reports and writes
 * on them: turnovers grouped by a feature of the accounts, the table pairing old accounts with new
 * ones, and the transfer of balances along that table. A test fills its own books with documents
 * and openings, calls the service, then reads the outcome back through the service, the reports,
 * the repository or plain SQL. The transfer tests also bring in document posting, storno and the
 * yearly carry, because a transfer makes old accounts inactive and depends on which balances,
 * dates and openings are already in place. Amounts are integer cents, with debit balances positive
 * and credit balances negative.
 */
#include "ledgerfixture.h"

#include "services/analytics.h"
#include "services/closing.h"
#include "services/documents.h"
#include "services/reports.h"

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

// Extends the shared ledger fixture with the accounts these tests map and analyse, and with
// shortcuts for rows the tests insert by plain SQL, past the checks of the services. Accounts such
// as 411, 401, 503 and 702 are used below without being added here, so they come from the base.
struct Books : LedgerBooks {
    Books()
    {
        // The third argument is the first character of the code, so 304 goes under "3" and 4010
        // under "4". All are created with the same kind, which lets a balance stand on either
        // side, as the transfers in both directions need.
        for (const char *code : {"304", "4010", "4011", "4020", "402", "4111", "4112", "409"})
            account(QString::fromLatin1(code), QStringLiteral("active_passive"), QString::fromLatin1(code).left(1));
    }

    AnalyticsService service(const QString &user = QStringLiteral("Иван Петров")) const
    {
        // The service is built anew on the same database at each call, so a test can switch user
        // between calls and still see the same data.
        return AnalyticsService{d(), user};
    }
    void keep(const QString &account, const QString &feature) const
    {
        db->exec(QStringLiteral("INSERT INTO account_features (account_code, feature) VALUES (?, ?)"),
                 {account, feature});
    }
    void partnerWithId(qint64 id, const QString &name) const
    {
        // The id is set by hand because the tests depend on it: as text "12" sorts before "3", as
        // a number it does not, and the expected rows name the ids literally.
        db->exec(QStringLiteral("INSERT INTO partners (id, name) VALUES (?, ?)"), {id, name});
    }
    bool active(const QString &code) const
    {
        return db->scalar(QStringLiteral("SELECT active FROM accounts WHERE code = ?"), {code}).toBool();
    }
    Money closing(const QString &code, const QDate &date) const
    {
        // The range starts on 1 January of the date's year, so earlier years count only through
        // that year's openings. A debit of December 2026 is missing from a closing of January 2027
        // until 2026 is carried forward. An account without a row in the result yields the closing
        // of default amounts.
        return Reports{d(), false}.accountAmounts(ReportRange{QDate(date.year(), 1, 1), date}).value(code).closing();
    }
};

// "account value valueName debit credit debitQuantity creditQuantity debitCurrency creditCurrency" per record.
QStringList rows(const QList<FeatureTurnover> &list)
{
    // Turns records into strings so that a single comparison covers their order, their number and
    // all fields, and a failure prints readable text. An empty value becomes "-", which keeps the
    // field visible in the row. Amounts stay in cents and quantities in millionths: 2,5 kg appears
    // as 2500000.
    QStringList result;
    for (const FeatureTurnover &t : list)
        result << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                      .arg(t.account, t.value.isEmpty() ? QStringLiteral("-") : t.value, t.valueName)
                      .arg(t.debit.cents)
                      .arg(t.credit.cents)
                      .arg(t.debitQuantity.micros)
                      .arg(t.creditQuantity.micros)
                      .arg(t.debitCurrency)
                      .arg(t.creditCurrency);
    return result;
}

EntryLine partnerLine(const QString &debit, const QString &credit, qint64 cents, qint64 partnerId)
{
    // The fourth argument puts the partner on the line itself. Lines built without it fall back on
    // the partner of their document, and the turnover tests tell the two apart.
    return LedgerBooks::line(debit, credit, cents, partnerId);
}

// Both ends of the range are inclusive: entries dated exactly on these two days count below, those
// one day before or after do not.
const QDate From(2026, 3, 1);
const QDate To(2026, 3, 31);

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot of the same name without the ending. Every run, including every data row, starts
// from its own Books, so no test relies on what another one left behind.
class TestAnalyticReports : public QObject {
    Q_OBJECT

private slots:
    // The amounts that must stay out are all different (9999, 7777, 6666, 5555), so a wrong total
    // shows which document slipped in. For partner 3 on 411 just the 500 may remain.
    void turnoversByPartner()
    {
        Books b;
        b.partnerWithId(3, QStringLiteral("Трети"));
        b.partnerWithId(12, QStringLiteral("Дванадесети"));
        for (const char *code : {"411", "401", "4011"})
            b.keep(QString::fromLatin1(code), QStringLiteral("partner"));
        b.document(From, {b.line("411", "702", 10000)}, 12, true, QStringLiteral("ФА")); // the document's partner
        b.document(From.addDays(1), {partnerLine("411", "702", 500, 3)});
        // Neither the line nor its document has a partner, so the 2000 lands in the row without a
        // value. That row is expected after the named partners of the same account rather than
        // being dropped.
        b.document(From.addDays(2), {b.line("503", "411", 2000)});
        // Dated on the last day of the range. 401 and 4011 must give separate rows, 100 and 300:
        // an account that begins with another one's code is not added into it.
        b.document(To, {partnerLine("503", "401", 100, 3), partnerLine("602", "4011", 300, 3)});
        // Posted and inside the range, yet its 9999 is expected nowhere: documents of this type do
        // not count as turnover. The next document is left out for another reason, being unposted.
        b.document(From.addDays(5), {partnerLine("411", "702", 9999, 3)}, 0, true, QStringLiteral("ПС"));
        b.document(From.addDays(6), {partnerLine("411", "702", 7777, 3)}, 0, false);
        b.document(To.addDays(1), {partnerLine("411", "702", 6666, 3)});
        b.document(From.addDays(-1), {partnerLine("411", "702", 5555, 3)});

        QCOMPARE(rows(b.service().turnovers(QStringLiteral("partner"), From, To)),
                 (QStringList{"401 3 Трети 0 100 0 0 0 0", "4011 3 Трети 0 300 0 0 0 0",
                              "411 12 Дванадесети 10000 0 0 0 0 0", "411 3 Трети 500 0 0 0 0 0",
                              "411 - (без стойност) 0 2000 0 0 0 0"}));

        // When both accounts keep the feature, a line counts on both.
        b.keep(QStringLiteral("702"), QStringLiteral("partner"));
        // Marking 702 must not take anything away from 411: the same 10000 is now a debit on 411
        // and a credit on 702, both under partner 12.
        const QStringList both = rows(b.service().turnovers(QStringLiteral("partner"), From, To));
        QVERIFY(both.contains(QStringLiteral("702 12 Дванадесети 0 10000 0 0 0 0")));
        QVERIFY(both.contains(QStringLiteral("411 12 Дванадесети 10000 0 0 0 0 0")));
    }

    void turnoversByQuantityCurrencyAndDimension()
    {
        Books b;
        b.keep(QStringLiteral("304"), QStringLiteral("quantity"));
        b.keep(QStringLiteral("503"), QStringLiteral("currency"));
        // Id 0 asks for a new record. The returned ids are used further on, both in the feature
        // key and in the expected row, so the test does not assume what the database assigns.
        const qint64 dim = b.service().saveDimension(0, QStringLiteral("ЦР"), QStringLiteral("Центрове"), true).id;
        const qint64 shop = b.service().saveValue(0, dim, QStringLiteral("М1"), QStringLiteral("Магазин"), true).id;
        const QString dimKey = QStringLiteral("dim:%1").arg(dim);
        b.keep(QStringLiteral("602"), dimKey);

        EntryLine kg = b.line("304", "401", 1000);
        kg.unit = QStringLiteral("кг");
        kg.quantity = Decimal{2'500'000};
        // Copied after the unit and quantity are set, so it differs in quantity alone. The two
        // receipts add up to one row: 1000 + 1000 cents and 2,5 + 0,5 = 3 kg, that is 3000000.
        EntryLine kg2 = kg;
        kg2.quantity = Decimal{500'000};
        EntryLine out = b.line("602", "304", 300);
        out.unit = QStringLiteral("кг");
        out.quantity = Decimal{1'000'000};
        out.dims[dim] = shop;
        // Same accounts but another unit. Kilograms and pieces cannot be added together, so this
        // has to come out as a row of its own with 3000000 and 700 cents.
        EntryLine pieces = b.line("304", "401", 700);
        pieces.unit = QStringLiteral("бр");
        pieces.quantity = Decimal{3'000'000};
        EntryLine usd = b.line("503", "411", 9000);
        usd.currency = QStringLiteral("USD");
        // The currency columns carry this foreign amount, while debit carries the ledger amount.
        // The figures agree with the rate: 90,00 × 1,111111 rounds to 100,00 USD. The other 503
        // line has no currency, so its 50 cents go to the row without a value.
        usd.fxAmount = Money{10000};
        usd.fxRate = Decimal{1'111'111};
        b.document(From, {kg, kg2, out, pieces, usd, b.line("503", "411", 50), b.line("602", "401", 40)});

        QCOMPARE(rows(b.service().turnovers(QStringLiteral("quantity"), From, To)),
                 (QStringList{"304 бр бр 700 0 3000000 0 0 0", "304 кг кг 2000 300 3000000 1000000 0 0"}));
        QCOMPARE(rows(b.service().turnovers(QStringLiteral("currency"), From, To)),
                 (QStringList{"503 USD USD 9000 0 0 0 10000 0", "503 - (без стойност) 50 0 0 0 0 0"}));
        QCOMPARE(rows(b.service().turnovers(dimKey, From, To)),
                 (QStringList{QStringLiteral("602 %1 М1 · Магазин 300 0 0 0 0 0").arg(shop),
                              "602 - (без стойност) 40 0 0 0 0 0"}));
    }

    // An item's turnovers on 702 through January and February: a storno counts on the sides of what it takes back,
    // by either kind, so the storno of an invoice cancels it and the storno of its whole credit note restores it.
    void turnoversOfReversals_data()
    {
        QTest::addColumn<bool>("note");
        QTest::addColumn<bool>("reverse");
        // "row" holds debit, credit, debit quantity and credit quantity, and "usd" the debit and
        // credit in currency. A fully cancelled sale is still expected as a row of zeros, not as
        // an empty list.
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("usd");
        QTest::newRow("invoice, red storno") << false << false << "0 0 0 0" << "0 0";
        QTest::newRow("invoice, storno by reverse entry") << false << true << "0 0 0 0" << "0 0";
        // Sale, credit note, then storno of the note: what remains is the sale itself, 1 000,00 on
        // the credit of 702 with a quantity of 10 (10000000 millionths) and 1 170,00 USD. Counting
        // the reversals on the opposite side instead would leave the same net but swell both
        // turnovers.
        QTest::newRow("credit note, red storno") << true << false << "0 100000 0 10000000" << "0 117000";
        QTest::newRow("credit note, storno by reverse entry") << true << true << "0 100000 0 10000000" << "0 117000";
    }
    void turnoversOfReversals()
    {
        QFETCH(bool, note);
        QFETCH(bool, reverse);
        QFETCH(QString, row);
        QFETCH(QString, usd);
        Books b;
        const qint64 item = b.db->exec(QStringLiteral("INSERT INTO stock_items (code, name) VALUES ('X', 'Стока')"))
                                .lastInsertId()
                                .toLongLong();
        b.keep(QStringLiteral("702"), QStringLiteral("item"));
        b.keep(QStringLiteral("702"), QStringLiteral("currency"));
        b.reversedSale(item, note, reverse);
        const QDate from(2026, 1, 1);
        const QDate to(2026, 2, 28);
        QCOMPARE(rows(b.service().turnovers(QStringLiteral("item"), from, to)),
                 QStringList{QStringLiteral("702 %1 X · Стока %2 0 0").arg(item).arg(row)});
        // The currency report shows the same amounts but no quantities, so the first two numbers
        // of "row" are reused: "0 100000 0 10000000" gives "0 100000", and the full row reads "702
        // USD USD 0 100000 0 0 0 117000".
        QCOMPARE(rows(b.service().turnovers(QStringLiteral("currency"), from, to)),
                 QStringList{QStringLiteral("702 USD USD %1 0 0 %2").arg(row.section(QLatin1Char(' '), 0, 1), usd)});
    }

    // Keys that match nothing must give an empty list, whether the feature is unused, unknown, or
    // a dimension key whose id is not a number or is zero.
    void turnoversOfNoFeature_data()
    {
        QTest::addColumn<QString>("feature");
        QTest::newRow("kept by no account") << "employee";
        QTest::newRow("unknown") << "colour";
        QTest::newRow("dimension of letters") << "dim:abc";
        QTest::newRow("dimension 0") << "dim:0";
    }
    void turnoversOfNoFeature()
    {
        Books b;
        b.keep(QStringLiteral("411"), QStringLiteral("partner"));
        // A posted line in range on an account that keeps "partner" makes sure there is data to
        // report, so an empty result can come only from the key asked for.
        b.document(From, {partnerLine("411", "702", 500, b.partner(QStringLiteral("Някой")))});
        QFETCH(QString, feature);
        QVERIFY(b.service().turnovers(feature, From, To).isEmpty());
    }

    // Every row is tried with 401 → 4010 already saved. Several old accounts may share a new one,
    // but an account may not stand on both sides, since that would allow a chain such as 401 →
    // 4010 → 4020. An inactive account is accepted as old but not as new, because the new one has
    // to take postings.
    void saveMapChecks_data()
    {
        QTest::addColumn<QString>("oldCode");
        QTest::addColumn<QString>("newCode");
        QTest::addColumn<QString>("error");
        QTest::newRow("inactive old account") << "409" << "4020" << "";
        QTest::newRow("two old accounts share a new one") << "402" << "4010" << "";
        QTest::newRow("missing old account") << "999" << "4020" << "Изберете старата сметка.";
        QTest::newRow("group as old account") << "40" << "4020" << "Изберете старата сметка.";
        QTest::newRow("inactive new account") << "402" << "4111" << "Изберете активна нова сметка, по която се осчетоводява.";
        QTest::newRow("group as new account") << "402" << "40" << "Изберете активна нова сметка, по която се осчетоводява.";
        QTest::newRow("same account") << "402" << "402" << "Старата и новата сметка са една и съща.";
        QTest::newRow("old account mapped") << "401" << "4020" << "Сметка 401 вече има съответствие.";
        QTest::newRow("old account is a new one") << "4010" << "4020" << "Сметка не може да е и стара, и нова в таблицата.";
        QTest::newRow("new account is an old one") << "4020" << "401" << "Сметка не може да е и стара, и нова в таблицата.";
    }
    void saveMapChecks()
    {
        Books b;
        b.db->exec(QStringLiteral("UPDATE accounts SET active = 0 WHERE code IN ('409', '4111')"));
        // The last three rows of the data depend on this pair: 401 is then taken as an old account
        // and 4010 as a new one.
        QCOMPARE(b.service().saveMap(0, QStringLiteral("401"), QStringLiteral("4010"), {}).error, QString());
        QFETCH(QString, oldCode);
        QFETCH(QString, newCode);
        QFETCH(QString, error);
        const int before = b.count(QStringLiteral("SELECT COUNT(*) FROM account_map"));
        const OpResult r = b.service().saveMap(0, oldCode, newCode, QStringLiteral("  бележка "));
        // A successful save returns a null string while the data holds an empty one; QString
        // compares the two as equal.
        QCOMPARE(r.error, error);
        // The id stays 0 on success too, so a caller cannot learn the new row's id from the
        // result. The next test reads it from the table for that reason.
        QCOMPARE(r.id, 0);
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM account_map")), before + (error.isEmpty() ? 1 : 0));
    }

    // Follows the table through adding, editing, listing with balances and removing. Notes come
    // back trimmed, and the list is ordered by old code: 401 comes first although 411 was saved
    // before it.
    void mapEditsAndLists()
    {
        Books b;
        const AnalyticsService s = b.service();
        QCOMPARE(s.saveMap(0, QStringLiteral("411"), QStringLiteral("4111"), QStringLiteral("  клиенти ")).error,
                 QString());
        QCOMPARE(b.lastAction(), QStringLiteral("Съответствие на сметки: 411 → 4111"));
        QCOMPARE(s.saveMap(0, QStringLiteral("401"), QStringLiteral("4010"), {}).error, QString());
        const qint64 id = b.db->scalar(QStringLiteral("SELECT id FROM account_map WHERE old_code = '401'")).toLongLong();
        // Saved again under its own id, the row passes its own duplicate checks.
        QCOMPARE(s.saveMap(id, QStringLiteral("401"), QStringLiteral("4020"), QStringLiteral("доставчици")).error,
                 QString());

        b.opening(QStringLiteral("411"), 2026, 0, 30000);
        b.opening(QStringLiteral("401"), 2026, 0, -30000);
        b.document(QDate(2026, 2, 1), {b.line("503", "411", 1000)});
        b.document(QDate(2026, 2, 2), {b.line("503", "411", 500)}, 0, false);
        b.document(QDate(2026, 2, 3), {b.line("503", "411", 200)});

        // The balance of 411 is 30000 − 1000 = 29000: the 500 belongs to a draft, and the 200 is
        // posted a day after the date asked for.
        QList<AccountMapRow> rows = s.map(QDate(2026, 2, 2));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].oldCode, QStringLiteral("401"));
        QCOMPARE(rows[0].newCode, QStringLiteral("4020"));
        QCOMPARE(rows[0].note, QStringLiteral("доставчици"));
        QCOMPARE(rows[0].balance.cents, -30000);
        QCOMPARE(rows[1].oldCode, QStringLiteral("411"));
        QCOMPARE(rows[1].oldName, QStringLiteral("Сметка 411"));
        QCOMPARE(rows[1].newName, QStringLiteral("Сметка 4111"));
        QCOMPARE(rows[1].note, QStringLiteral("клиенти"));
        QCOMPARE(rows[1].balance.cents, 29000);
        // Without a valid date the pairs are still listed, with zero balances, so the table can be
        // shown before a date is chosen.
        rows = s.map(QDate());
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].balance.cents, 0);

        QCOMPARE(s.removeMap(id).error, QString());
        QCOMPARE(b.lastAction(), QStringLiteral("Изтрито съответствие на сметки"));
        // Removing a row that is already gone is no error, so repeating the call does no harm; the
        // other pair stays.
        QCOMPARE(s.removeMap(id).error, QString());
        QCOMPARE(s.map(QDate()).size(), 1);
    }

    // A pair and a posted document are set up first by a user who may do so. That gives the
    // refused calls something to remove and a balance to move, and the two counts of 1 at the end
    // show that nothing was changed.
    void aUserWithoutTheRightChangesNothing()
    {
        Books b;
        QCOMPARE(b.service().saveMap(0, QStringLiteral("411"), QStringLiteral("4111"), {}).error, QString());
        b.document(QDate(2026, 2, 1), {b.line("411", "702", 1000)});
        const QString actor = b.auditor();
        const QString refusal = b.refusal(actor, QStringLiteral("nom.manage"));
        // Guards the comparisons below: were the refusal text empty, they would match successful
        // calls and prove nothing.
        QVERIFY(!refusal.isEmpty());
        const AnalyticsService s = b.service(actor);
        QCOMPARE(s.saveMap(0, QStringLiteral("401"), QStringLiteral("4010"), {}).error, refusal);
        QCOMPARE(s.removeMap(1).error, refusal);
        QCOMPARE(s.transferBalances(QDate(2026, 3, 31), true).error, refusal);
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM account_map")), 1);
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents")), 1);
    }

    // Each old account is emptied separately for every partner with a balance, so the new account
    // keeps the same split. A debit balance moves by debiting the new account and crediting the
    // old one, and a credit balance the other way round.
    void transferMovesEveryBalancePartnerByPartner()
    {
        Books b;
        b.partnerWithId(3, QStringLiteral("Трети"));
        b.partnerWithId(12, QStringLiteral("Дванадесети"));
        const AnalyticsService s = b.service();
        const QStringList pairs{"411:4111", "4011:4112", "401:4010", "402:4020"};
        for (const QString &pair : pairs)
            QCOMPARE(s.saveMap(0, pair.section(':', 0, 0), pair.section(':', 1), {}).error, QString());
        b.opening(QStringLiteral("411"), 2026, 12, 40000);
        b.opening(QStringLiteral("411"), 2026, 0, 1000);
        // Offsets the two openings of 411, 40000 + 1000, so the openings balance.
        b.opening(QStringLiteral("629"), 2026, 0, -41000);
        // Partner 3 ends with 2500 − 700 = 1800 on 411. The two entries of 80 on 402 cancel out,
        // which tests a mapped account with movement but no balance.
        b.document(QDate(2026, 2, 1), {partnerLine("411", "702", 2500, 3)});
        b.document(QDate(2026, 2, 2), {partnerLine("503", "411", 700, 3), b.line("602", "401", 15000),
                                       b.line("602", "4011", 300), b.line("402", "503", 80),
                                       b.line("503", "402", 80)});
        b.document(QDate(2026, 3, 1), {partnerLine("411", "702", 99900, 3)}, 0, false); // a draft does not count
        // A later entry on a new account does not block the transfer. Entries after the date
        // matter on the old accounts, since they would be left there when the account becomes
        // inactive.
        b.document(QDate(2026, 4, 1), {partnerLine("4111", "702", 88800, 3)}); // a new account's, after the date

        const QDate date(2026, 3, 31);
        QStringList touched{"411", "4011", "401", "402", "4111", "4112", "4010", "4020"};
        // The total over old and new accounts must not change, as the transfer only shifts amounts
        // between them: 42800 − 15000 − 300 + 0 = 27500 both before and after.
        Money sumBefore;
        for (const QString &code : touched)
            sumBefore += b.closing(code, date);

        const OpResult r = s.transferBalances(date, true);
        QCOMPARE(r.error, QString());
        QVERIFY(r.id > 0);
        const std::optional<Document> doc = b.repo().load(r.id);
        QVERIFY(doc);
        QVERIFY(doc->posted);
        QVERIFY(!doc->number.isEmpty());
        QCOMPARE(doc->typeCode, QStringLiteral("МО"));
        QCOMPARE(doc->date, date);
        // Partners are carried by the lines, not by the document, which covers several of them at
        // once. The 1000 without a partner comes back with partner 0.
        QCOMPARE(doc->partnerId, 0);
        QCOMPARE(doc->partnerName, QStringLiteral("Вътрешен документ"));
        QCOMPARE(doc->basis, QStringLiteral("Прехвърляне на салда по таблицата за съответствие на сметките"));
        // The order is that of text keys compared character by character: in "4011|" the fourth
        // character "1" sorts before the "|" of "401|", and "-1", "12", "3" follow the same rule.
        QStringList lines;
        for (const EntryLine &l : doc->lines)
            lines << QStringLiteral("%1/%2 %3 %4 %5").arg(l.debit, l.credit).arg(l.amount.cents).arg(l.partnerId).arg(l.note);
        // Keys in text order: 4011|… before 401|…, partner −1 first, partner 12 before 3; 402 nets to zero.
        QCOMPARE(lines, (QStringList{"4011/4112 300 0 Салдо на 4011 към 4112", "401/4010 15000 0 Салдо на 401 към 4010",
                                     "4111/411 1000 0 Салдо на 411 към 4111",
                                     "4111/411 40000 12 Салдо на 411 към 4111",
                                     "4111/411 1800 3 Салдо на 411 към 4111"}));

        Money sumAfter;
        for (const QString &code : touched)
            sumAfter += b.closing(code, date);
        QCOMPARE(sumAfter.cents, sumBefore.cents);
        // 402 is expected inactive as well although it got no line: a transfer closes all old
        // accounts of the table, not just those it moved something from.
        for (const char *old : {"411", "4011", "401", "402"}) {
            QCOMPARE(b.closing(QString::fromLatin1(old), date).cents, 0);
            QVERIFY(!b.active(QString::fromLatin1(old)));
        }
        // 1000 + 40000 + 1800, the three partner balances of 411; the draft of 99900 and the 88800
        // of April are not in it.
        QCOMPARE(b.closing(QStringLiteral("4111"), date).cents, 42800);
        QCOMPARE(b.closing(QStringLiteral("4010"), date).cents, -15000);
        QVERIFY(b.active(QStringLiteral("4111")));
        QCOMPARE(b.lastRecord().action,
                 QStringLiteral("Салдата са прехвърлени по таблицата за съответствие; старите сметки са неактивни"));
        QCOMPARE(b.lastRecord().entityId, r.id);

        // The old accounts are empty now, so a repeated run is refused instead of producing an
        // empty document or moving the amounts twice.
        QCOMPARE(s.transferBalances(date, true).error, QStringLiteral("Старите сметки нямат салда към 31.03.2026."));
    }

    // Customer A's sale of 05.03.2026 (1 000,00 + 200,00 VAT: 1 200,00 on 411) moves to 4111 on 31.03; 411 is then
    // inactive and nothing new posts to it: not the role account of a sale, not a bank receipt, not a draft saved
    // before the transfer. What takes back the earlier sale (its storno, its whole credit note) still does.
    void postingRefusesInactiveAccounts_data()
    {
        // "what" selects the steps in the test body, so its spelling matters: the two values
        // ending in "by hand" share a branch. The message names the new account just where a
        // transfer that still stands emptied the old one.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("error");
        const QString moved =
            QStringLiteral("Сметка 411 е неактивна: салдото ѝ е прехвърлено на 4111. По неактивна сметка не се осчетоводява.");
        QTest::newRow("new sale on the customers' account") << "sale" << moved;
        QTest::newRow("bank receipt of the customer") << "receipt" << moved;
        QTest::newRow("draft saved before the transfer") << "draft" << moved;
        const QString plain = QStringLiteral("Сметка 409 е неактивна. По неактивна сметка не се осчетоводява.");
        QTest::newRow("account made inactive by hand") << "by hand" << plain;
        // 409 → 4020 in the map, but no standing transfer made 409 inactive.
        QTest::newRow("mapped account made inactive by hand") << "mapped by hand" << plain;
        QTest::newRow("inactive before a transfer that was reversed") << "reversed transfer" << plain;
        QTest::newRow("storno of the earlier sale") << "storno" << "";
        QTest::newRow("whole credit note of the earlier sale") << "credit note" << "";
    }
    void postingRefusesInactiveAccounts()
    {
        QFETCH(QString, what);
        QFETCH(QString, error);
        Books b;
        const qint64 customer = b.partner(QStringLiteral("Клиент А"), QStringLiteral("175074752"));
        b.db->exec(QStringLiteral("UPDATE partners SET vat_number = 'BG175074752' WHERE id = ?"), {customer});
        // The sale below names only 702 and the base amount. The customer's account comes from
        // these roles, so the sale reaches 411 without the input mentioning it.
        DocumentService documents(b.d(), QStringLiteral("Иван Петров"),
                                  PostingAccounts{QStringLiteral("411"), QStringLiteral("401"), QStringLiteral("4531"),
                                                  QStringLiteral("4532")});
        const auto sale = [&](const QDate &date) {
            DocumentInput in;
            in.typeCode = QStringLiteral("ФА");
            in.date = date;
            in.partnerId = customer;
            in.posting.account = QStringLiteral("702");
            in.posting.base = Money{100000};
            return documents.save(in, true);
        };
        const auto memorial = [&](const QDate &date, const EntryLine &line, bool post) {
            DocumentInput in;
            in.typeCode = QStringLiteral("МО");
            in.date = date;
            in.partnerLabel = QStringLiteral("Вътрешен документ");
            return documents.saveLines(in, {line}, post);
        };
        const OpResult sold = sale(QDate(2026, 3, 5));
        QVERIFY2(sold.ok(), qPrintable(sold.error));
        // Saved before the transfer but not posted. Its 50000 is no part of the balance, which is
        // why 4111 receives 120000, the sale alone.
        const OpResult draft = memorial(QDate(2026, 3, 20), partnerLine("411", "702", 50000, customer), false);
        QVERIFY2(draft.ok(), qPrintable(draft.error));
        QCOMPARE(b.service().saveMap(0, QStringLiteral("411"), QStringLiteral("4111"), {}).error, QString());
        const OpResult transfer = b.service().transferBalances(QDate(2026, 3, 31), true);
        QVERIFY2(transfer.ok(), qPrintable(transfer.error));
        QCOMPARE(b.closing(QStringLiteral("4111"), QDate(2026, 3, 31)).cents, 120000);

        const bool on409 = what.endsWith(QLatin1String("by hand")) || what == QLatin1String("reversed transfer");
        // 409 is switched off before the pair is saved and before any transfer includes it. The
        // later reversal therefore has no active state to give back, and the refusal must not say
        // that its balance was moved.
        if (on409)
            b.db->exec(QStringLiteral("UPDATE accounts SET active = 0 WHERE code = '409'"));
        if (what == QLatin1String("mapped by hand") || what == QLatin1String("reversed transfer"))
            QCOMPARE(b.service().saveMap(0, QStringLiteral("409"), QStringLiteral("4020"), {}).error, QString());
        if (what == QLatin1String("reversed transfer")) {
            // The 10,00 of 409 moves to 4020 on 01.04 and comes back by the storno of 02.04.
            b.opening(QStringLiteral("409"), 2026, 0, 1000);
            // 411 is still in the table but already empty, so this transfer moves just the 1000 of
            // 409.
            const OpResult second = b.service().transferBalances(QDate(2026, 4, 1), true);
            QVERIFY2(second.ok(), qPrintable(second.error));
            QCOMPARE(b.closing(QStringLiteral("4020"), QDate(2026, 4, 1)).cents, 1000);
            const OpResult undone = documents.storno(second.id, QDate(2026, 4, 2));
            QVERIFY2(undone.ok(), qPrintable(undone.error));
            QCOMPARE(b.closing(QStringLiteral("409"), QDate(2026, 4, 2)).cents, 1000);
            QVERIFY(!b.active(QStringLiteral("409")));
        }

        // Gives the count of documents and of posted ones, for instance "3/2" after the sale, the
        // draft and the transfer. The total reveals a document left over from a refusal, and the
        // second figure a draft that was posted after all.
        const QString documentsSql = QStringLiteral("SELECT COUNT(*) || '/' || SUM(status = 'posted') FROM documents");
        const QString before = b.db->scalar(documentsSql).toString();
        const QDate april(2026, 4, 10);
        OpResult r;
        if (what == QLatin1String("sale")) {
            r = sale(QDate(2026, 4, 15));
        } else if (what == QLatin1String("receipt")) {
            DocumentInput in;
            in.typeCode = QStringLiteral("БИ");
            in.date = april;
            in.partnerId = customer;
            r = documents.saveLines(in, {partnerLine("503", "411", 120000, customer)}, true);
        } else if (what == QLatin1String("draft")) {
            r = documents.post(draft.id);
        } else if (on409) {
            // Reached by the three cases on 409. They post the same entry, so any difference in
            // the outcome comes from how the account became inactive.
            r = memorial(april, b.line("409", "503", 1000), true);
        } else if (what == QLatin1String("storno")) {
            r = documents.storno(sold.id, april);
        } else {
            r = documents.creditNote(sold.id, april, QStringLiteral("Грешно издадена фактура"));
        }
        QCOMPARE(r.error, error);
        if (!error.isEmpty()) {
            QCOMPARE(b.db->scalar(documentsSql).toString(), before);
            // The date lies after all the attempted entries, so an amount that got through on 15
            // April would also show here. The zero is what the transfer left.
            QCOMPARE(b.closing(QStringLiteral("411"), QDate(2026, 12, 31)).cents, 0);
        } else {
            // The reversal takes the 1 200,00 back from 411 as the sale put it there.
            QCOMPARE(b.closing(QStringLiteral("411"), QDate(2026, 12, 31)).cents, -120000);
        }
    }

    // Supplier B's 500,00 moves 401 → 4010 on 31.03.2026, and the 10,00 of 409, inactive already, to 4020. The
    // transfer's storno of 05.04 puts the 500,00 back on 401 and makes 401 active again; 409 stays inactive.
    void stornoOfTransferActivatesItsAccounts()
    {
        Books b;
        const qint64 supplier = b.partner(QStringLiteral("Доставчик Б"));
        b.db->exec(QStringLiteral("UPDATE accounts SET active = 0 WHERE code = '409'"));
        const AnalyticsService s = b.service();
        QCOMPARE(s.saveMap(0, QStringLiteral("401"), QStringLiteral("4010"), {}).error, QString());
        QCOMPARE(s.saveMap(0, QStringLiteral("409"), QStringLiteral("4020"), {}).error, QString());
        b.opening(QStringLiteral("409"), 2026, 0, 1000);
        b.document(QDate(2026, 3, 10), {partnerLine("602", "401", 50000, supplier)});
        const OpResult transfer = s.transferBalances(QDate(2026, 3, 31), true);
        QVERIFY2(transfer.ok(), qPrintable(transfer.error));
        QCOMPARE(b.closing(QStringLiteral("4010"), QDate(2026, 3, 31)).cents, -50000);
        QCOMPARE(b.closing(QStringLiteral("4020"), QDate(2026, 3, 31)).cents, 1000);
        QVERIFY(!b.active(QStringLiteral("401")));

        DocumentService documents(b.d(), QStringLiteral("Иван Петров"), PostingAccounts{});
        const OpResult storno = documents.storno(transfer.id, QDate(2026, 4, 5));
        QVERIFY2(storno.ok(), qPrintable(storno.error));
        QCOMPARE(b.closing(QStringLiteral("401"), QDate(2026, 4, 5)).cents, -50000);
        QCOMPARE(b.closing(QStringLiteral("4010"), QDate(2026, 4, 5)).cents, 0);
        // The amount returns to 409 even though the account is inactive, because a storno may post
        // there when it takes back an earlier entry.
        QCOMPARE(b.closing(QStringLiteral("409"), QDate(2026, 4, 5)).cents, 1000);
        QVERIFY(b.active(QStringLiteral("401")));
        QVERIFY(!b.active(QStringLiteral("409")));
        // The log entry names 401 alone, leaving out 409, and points to the storno rather than to
        // the transfer it reverses.
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT entity_id FROM audit_log WHERE action = ?"),
                              {QStringLiteral("Сторно на прехвърлянето на салда: сметките 401 са отново активни")})
                     .toLongLong(),
                 storno.id);
        // 401 takes entries again.
        DocumentInput in;
        in.typeCode = QStringLiteral("МО");
        in.date = QDate(2026, 4, 6);
        // Posting is the real proof that the account is open again; the flag checked above could
        // be set without the posting check agreeing.
        const OpResult bought = documents.saveLines(in, {partnerLine("602", "401", 100, supplier)}, true);
        QVERIFY2(bought.ok(), qPrintable(bought.error));
    }

    // 498 takes Дт 1 000,00 on 10.12.2026 and 200,00 on 05.01.2027; 402 takes 50,00 and gives it back in 2026, and
    // takes 30,00 on 06.01.2027. While 2026 is not carried into the openings of 2027, the transfer of 31.01.2027
    // would move the 200,00 alone and the carry would later put the 1 000,00 back on the inactive 498: it is
    // refused, and writes nothing. 402 ends 2026 at zero and holds nothing to wait for. Once carried, 4981 takes
    // 1 000,00 + 200,00 = 1 200,00 and 4020 the 30,00. The sale of 10.12.2026 reversed on 28.12.2026 leaves 498 at
    // zero for the end of 2026: a new carry would make the inactive 498's opening 0,00 against the 1 000,00 the
    // transfer moved, and is refused until the transfer is reversed. Then 4981 holds 0,00 and 498 the 200,00 of
    // 2027, which the next transfer moves: 4981 ends at 200,00 and 498 at 0,00.
    void transferWaitsForTheCarryOfTheEarlierYear()
    {
        Books b;
        b.account(QStringLiteral("498"), QStringLiteral("active_passive"), QStringLiteral("4"));
        b.account(QStringLiteral("4981"), QStringLiteral("active_passive"), QStringLiteral("4"));
        // The id is kept because this document is reversed later on, which is what changes the
        // balance at the end of 2026.
        const qint64 december = b.document(QDate(2026, 12, 10), {b.line("498", "503", 100000)});
        b.document(QDate(2026, 11, 2), {b.line("402", "503", 5000)});
        b.document(QDate(2026, 11, 20), {b.line("503", "402", 5000)});
        b.document(QDate(2027, 1, 5), {b.line("498", "503", 20000)});
        b.document(QDate(2027, 1, 6), {b.line("402", "503", 3000)});
        const AnalyticsService s = b.service();
        QCOMPARE(s.saveMap(0, QStringLiteral("402"), QStringLiteral("4020"), {}).error, QString());
        QCOMPARE(s.saveMap(0, QStringLiteral("498"), QStringLiteral("4981"), {}).error, QString());
        const QDate day(2027, 1, 31);
        const QString documents = QStringLiteral("SELECT COUNT(*) FROM documents");
        const int before = b.count(documents);
        // The draft variant is refused as well, so no draft with an incomplete amount can be left
        // for posting later.
        for (const bool post : {false, true})
            QCOMPARE(s.transferBalances(day, post).error,
                     QStringLiteral("Сметка 498 има салдо от предходни години: първо прехвърлете салдата на 2026 г. в "
                                    "началните салда за 2027 г."));
        QCOMPARE(b.count(documents), before);
        QVERIFY(b.active(QStringLiteral("498")));

        const ClosingService closing{b.d(), QStringLiteral("Иван Петров")};
        // Creates the 2027 opening of 498 from its closing balance of 2026, 100000. From here on a
        // closing in 2027 includes it.
        const OpResult carried = closing.carryForward(2026, false);
        QVERIFY2(carried.ok(), qPrintable(carried.error));
        const OpResult transfer = s.transferBalances(day, true);
        QVERIFY2(transfer.ok(), qPrintable(transfer.error));
        const std::optional<Document> moving = b.repo().load(transfer.id);
        QVERIFY(moving);
        QStringList lines;
        for (const EntryLine &l : moving->lines)
            lines << QStringLiteral("%1/%2 %3").arg(l.debit, l.credit).arg(l.amount.cents);
        QCOMPARE(lines, (QStringList{"4020/402 3000", "4981/498 120000"}));
        QCOMPARE(b.closing(QStringLiteral("498"), day).cents, 0);
        QCOMPARE(b.closing(QStringLiteral("4981"), day).cents, 120000);

        // Carried again with the same figures, the openings stay.
        QVERIFY2(closing.carryForward(2026, false).ok(), "a carry that changes no old account");
        // 100000 opening + 20000 of January − 120000 moved = 0. If the repeated carry had altered
        // the opening, the inactive account would be left with a balance.
        QCOMPARE(b.closing(QStringLiteral("498"), day).cents, 0);

        DocumentService service(b.d(), QStringLiteral("Иван Петров"), PostingAccounts{});
        // Dated in 2026 and posted on the inactive 498, which is allowed since it takes back an
        // earlier entry. 498 then ends 2026 at 100000 − 100000 = 0, so the next carry no longer
        // agrees with the opening already moved.
        const OpResult reversed = service.storno(december, QDate(2026, 12, 28));
        QVERIFY2(reversed.ok(), qPrintable(reversed.error));
        const QString openings = QStringLiteral("SELECT amount_cents FROM opening_balances WHERE fiscal_year = 2027 "
                                                "AND account_code = '498'");
        QCOMPARE(closing.carryForward(2026, false).error,
                 QStringLiteral("Салдото на сметка 498 е прехвърлено по таблицата за съответствие към 31.01.2027, а "
                                "прехвърлянето на салдата на 2026 г. би променило началното ѝ салдо за 2027 г. Първо "
                                "сторнирайте прехвърлянето."));
        // The query returns an amount in cents, not a number of rows. The refused carry has left
        // the opening as it was.
        QCOMPARE(b.count(openings), 100000);

        // The order matters: the transfer has to be reversed before the carry can run again, and
        // 498 must be active with its new opening before the next transfer.
        const OpResult undone = service.storno(transfer.id, QDate(2027, 2, 1));
        QVERIFY2(undone.ok(), qPrintable(undone.error));
        QVERIFY(b.active(QStringLiteral("498")));
        const OpResult again = closing.carryForward(2026, false);
        QVERIFY2(again.ok(), qPrintable(again.error));
        QCOMPARE(b.count(openings), 0);
        const QDate end(2027, 2, 28);
        // Opening 0 + 20000 of January − 120000 moved + 120000 returned by the storno = 20000.
        QCOMPARE(b.closing(QStringLiteral("498"), end).cents, 20000);
        const OpResult second = s.transferBalances(end, true);
        QVERIFY2(second.ok(), qPrintable(second.error));
        QCOMPARE(b.closing(QStringLiteral("498"), end).cents, 0);
        // 120000 in, 120000 out by the storno, then 20000 from the second transfer. 4020 goes
        // through the same steps with 3000 and ends at 3000.
        QCOMPARE(b.closing(QStringLiteral("4981"), end).cents, 20000);
        QCOMPARE(b.closing(QStringLiteral("4020"), end).cents, 3000);
    }

    // 498 holds 800,00 on 30.06.2026 and takes 300,00 more on 10.07.2026. A transfer as of 30.06 would move the 800,00
    // and leave the 300,00 on the inactive 498: it is refused, and writes nothing. A draft of 12.07 is no balance (and
    // could not post on 498 after the transfer). As of 15.07, 4981 takes 1 100,00; a transfer of another row as of
    // 30.06 afterwards would move the 800,00 of 498 a second time, and is refused for the line of 15.07.
    void transferRefusesLinesAfterItsDate()
    {
        Books b;
        b.account(QStringLiteral("498"), QStringLiteral("active_passive"), QStringLiteral("4"));
        b.account(QStringLiteral("4981"), QStringLiteral("active_passive"), QStringLiteral("4"));
        b.document(QDate(2026, 6, 10), {b.line("498", "503", 80000)});
        b.document(QDate(2026, 7, 10), {b.line("498", "503", 30000)});
        b.document(QDate(2026, 7, 12), {b.line("498", "503", 7000)}, 0, false);
        const AnalyticsService s = b.service();
        QCOMPARE(s.saveMap(0, QStringLiteral("498"), QStringLiteral("4981"), {}).error, QString());
        const QString documents = QStringLiteral("SELECT COUNT(*) FROM documents");
        const int before = b.count(documents);
        // The message gives 10.07.2026 as the last entry, not 12.07, which shows that the draft is
        // left out of the search for later entries.
        for (const bool post : {false, true})
            QCOMPARE(s.transferBalances(QDate(2026, 6, 30), post).error,
                     QStringLiteral("Сметка 498 има осчетоводени записвания след 30.06.2026, последното на 10.07.2026: "
                                    "прехвърлете салдата към 10.07.2026 или по-късна дата."));
        QCOMPARE(b.count(documents), before);
        QVERIFY(b.active(QStringLiteral("498")));

        const QDate day(2026, 7, 15);
        const OpResult transfer = s.transferBalances(day, true);
        QVERIFY2(transfer.ok(), qPrintable(transfer.error));
        QCOMPARE(b.closing(QStringLiteral("4981"), day).cents, 110000);
        QCOMPARE(b.closing(QStringLiteral("498"), day).cents, 0);

        // Gives the next transfer a balance of its own to move, so the refusal cannot be the one
        // for old accounts without balances.
        b.opening(QStringLiteral("409"), 2026, 0, 1000);
        QCOMPARE(s.saveMap(0, QStringLiteral("409"), QStringLiteral("4020"), {}).error, QString());
        // The later entry found here is the first transfer's own line of 15.07 on 498. One such
        // account stops the whole transfer, including the unrelated 409.
        QCOMPARE(s.transferBalances(QDate(2026, 6, 30), true).error,
                 QStringLiteral("Сметка 498 има осчетоводени записвания след 30.06.2026, последното на 15.07.2026: "
                                "прехвърлете салдата към 15.07.2026 или по-късна дата."));
        QCOMPARE(b.closing(QStringLiteral("4981"), day).cents, 110000);
    }

    void transferAsDraft()
    {
        Books b;
        QCOMPARE(b.service().saveMap(0, QStringLiteral("411"), QStringLiteral("4111"), {}).error, QString());
        b.document(QDate(2026, 2, 1), {b.line("411", "702", 2500)});
        const OpResult first = b.service().transferBalances(QDate(2026, 3, 31), false);
        QCOMPARE(first.error, QString());
        QVERIFY(!b.repo().load(first.id)->posted);
        // A draft moves nothing yet, so the old account has to stay open and keep its 2500 until
        // the document is posted.
        QVERIFY(b.active(QStringLiteral("411")));
        QCOMPARE(b.closing(QStringLiteral("411"), QDate(2026, 3, 31)).cents, 2500);
        // Drafts are not balances: a second draft variant makes a second draft.
        const OpResult second = b.service().transferBalances(QDate(2026, 3, 31), false);
        QCOMPARE(second.error, QString());
        QVERIFY(second.id != first.id);
    }

    // The causes are met one after another: at first the date is missing and the table is empty
    // too, and the date is reported. Then come the empty table, and a pair whose old account has
    // no balance.
    void transferRefusals()
    {
        Books b;
        const AnalyticsService s = b.service();
        QCOMPARE(s.transferBalances(QDate(), true).error, QStringLiteral("Въведете дата."));
        QCOMPARE(s.transferBalances(QDate(2026, 3, 31), true).error, QStringLiteral("Таблицата за съответствие е празна."));
        QCOMPARE(s.saveMap(0, QStringLiteral("411"), QStringLiteral("4111"), {}).error, QString());
        QCOMPARE(s.transferBalances(QDate(2026, 3, 31), true).error,
                 QStringLiteral("Старите сметки нямат салда към 31.03.2026."));

        // A refused posting keeps no document and leaves the old accounts active.
        b.document(QDate(2026, 2, 1), {b.line("411", "702", 2500)});
        // March is closed after 411 has received its 2500, so there is a balance to move and the
        // refusal comes from the date falling in a closed month.
        b.closeMonth(2026, 3);
        const int documents = b.count(QStringLiteral("SELECT COUNT(*) FROM documents"));
        const OpResult r = s.transferBalances(QDate(2026, 3, 31), true);
        QVERIFY(!r.error.isEmpty());
        // The id of 0 and the unchanged count belong together: a caller gets no id of a document
        // that was not kept.
        QCOMPARE(r.id, 0);
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents")), documents);
        QVERIFY(b.active(QStringLiteral("411")));
    }
};

// Runs the tests under a QCoreApplication, without a display. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAnalyticReports)
#include "tst_analytic_reports.moc"
