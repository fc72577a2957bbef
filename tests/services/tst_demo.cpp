/*
 * Builds the demo company from a JSON seed in a temporary database and checks the result with SQL
 * and through the services: numbering, ledger, settlements, stock, payroll, depreciation,
 * declarations and settings. The helpers at the top copy the seed, change one part of it and write
 * it back. Demo then feeds the changed seed to createDemo() through a file. A test that needs a
 * database makes its own Demo, so tests share no state and can run in any order. Seeds that must
 * be refused are compared by exact error text and by a snapshot of the database before and after.
 */
#include "testsupport.h"

#include "core/identifiers.h"
#include "core/ledger.h"
#include "services/assets.h"
#include "services/company.h"
#include "services/declarations.h"
#include "services/documents.h"
#include "services/payroll.h"
#include "services/settlements.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>

using namespace tuvel;

namespace {

// The books under test cover one calendar year. Both ends go to Ledger::turnovers(), so entries of
// every month fall inside the range.
const QDate YearStart(2026, 1, 1);
const QDate YearEnd(2026, 12, 31);

using Change = std::function<void(QJsonObject &)>;

// Reads the seed again on each call, so a test can change its copy without affecting another test.
QJsonObject demoSeed()
{
    return readJson(DemoSeed);
}

// The demo seed with one change.
QJsonObject changed(const Change &change)
{
    // QJsonObject is a value type: the change stays in this copy and nothing is written back to
    // the seed resource.
    QJsonObject seed = demoSeed();
    change(seed);
    return seed;
}

// Replaces the element at `index` of the array under `key` by what `change` makes of it.
void changeIn(QJsonObject &parent, const QString &key, qsizetype index, const Change &change)
{
    // Qt's JSON containers hand out copies, so the array and then the element are taken out,
    // changed and put back. Without both replace() and insert() the change would be lost. The
    // index must exist in the array.
    QJsonArray array = parent.value(key).toArray();
    QJsonObject element = array.at(index).toObject();
    change(element);
    array.replace(index, element);
    parent.insert(key, array);
}

// The index of the seed document of that type (the first one).
qsizetype documentOf(const QJsonObject &seed, const QString &type)
{
    // Looking the position up by type keeps the tests working when documents are added to the seed
    // or reordered.
    const QJsonArray documents = seed.value(QLatin1String("documents")).toArray();
    for (qsizetype i = 0; i < documents.size(); ++i) {
        if (documents.at(i).toObject().value(QLatin1String("type")).toString() == type)
            return i;
    }
    // Aborts the whole test program instead of returning -1, because an invalid index would only
    // fail later and less clearly in changeIn().
    qFatal("no such document in the seed");
}

// Replaces the amount of line `line` (from 0) of the first document of the type.
void setLineAmount(QJsonObject &seed, const QString &type, qsizetype line, const QString &amount)
{
    // The lambda captures by reference, which is fine because changeIn() runs it before returning.
    changeIn(seed, QStringLiteral("documents"), documentOf(seed, type), [&](QJsonObject &doc) {
        QJsonArray lines = doc.value(QLatin1String("lines")).toArray();
        QJsonArray l = lines.at(line).toArray();
        // A line is a positional array whose element 2 is the amount, kept as a string such as
        // "86.40". It takes two nested write-backs, the line into the lines and the lines into the
        // document, before changeIn() stores the document itself.
        l.replace(2, amount);
        lines.replace(line, l);
        doc.insert(QStringLiteral("lines"), lines);
    });
}

QString lineAmount(const QJsonObject &seed, const QString &type, qsizetype line)
{
    // Finds the document in the same way as setLineAmount(), so a value read here and one written
    // there belong to the same line.
    const QJsonObject doc = seed.value(QLatin1String("documents")).toArray().at(documentOf(seed, type)).toObject();
    return doc.value(QLatin1String("lines")).toArray().at(line).toArray().at(2).toString();
}

// The base class supplies `db` and `dir`. Bases are constructed before members, so `*db` can
// already be used when `company` is initialised.
struct Demo : test::TempCompany {
    CompanyService company{*db};

    // Creates the demo company from a seed written into the test's folder.
    OpResult createFrom(const QByteArray &json) const
    {
        // The name is fixed: a second call in the same test overwrites the file, and
        // unreadableSeed() expects this path in its error text.
        const QString path = dir.filePath(QStringLiteral("seed.json"));
        QFile file(path);
        // A short write counts as a failure too. Otherwise a truncated seed could look like a
        // rejection by createDemo().
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json) != json.size())
            qFatal("cannot write the seed");
        // Closing flushes the buffered bytes, which has to happen before createDemo() opens the
        // same path.
        file.close();
        return company.createDemo(path);
    }
    // Convenience for seeds that are valid JSON. The byte version above is what lets a test pass
    // malformed text.
    OpResult createFrom(const QJsonObject &seed) const { return createFrom(QJsonDocument(seed).toJson()); }

    qint64 count(const QString &sql, const QVariantList &values = {}) const
    {
        // A NULL result reads as 0, since QVariant::toLongLong() gives 0 for a null value. Where
        // NULL must be told apart from 0, call scalar() directly and test isNull().
        return db->scalar(sql, values).toLongLong();
    }
    qint64 documentId(const QString &type, const QString &number) const
    {
        // SQLite's IS treats two NULLs as equal, while `= NULL` matches no row. An empty number is
        // bound as NULL and so finds the unnumbered draft of that type.
        return count(QStringLiteral("SELECT id FROM documents WHERE type_code = ? AND number IS ?"),
                     {type, number.isEmpty() ? QVariant() : QVariant(number)});
    }
};

} // namespace

// Qt Test runs each private slot as a test. A slot ending in `_data` is not a test itself but
// supplies the rows for the slot of the same name.
class TestDemo : public QObject {
    Q_OBJECT

private slots:
    void seedNumbersAreValid();
    void createsDemoCompany();
    void booksAgree();
    void demoCarriesWhatItsFeaturesUse_data();
    void demoCarriesWhatItsFeaturesUse();
    void declarationOneHasEveryPersonsData();
    void postedPayrollKeepsWhatItWasWorkedOutWith();
    void payrollAndDepreciationFollowTheirCalculations();
    void secondCallChangesNothing();
    void seedVariants();
    void seedWithoutGoodsSupplier();
    void brokenSeedLeavesNoCompany_data();
    void brokenSeedLeavesNoCompany();
    void unreadableSeed();
};

void TestDemo::seedNumbersAreValid()
{
    // Works on the JSON alone, without a database, so a mistyped check digit is reported here by
    // partner name.
    const QJsonObject seed = demoSeed();
    const QJsonObject company = seed.value(QLatin1String("company")).toObject();
    QVERIFY(ids::isValidEik(company.value(QLatin1String("eik")).toString()));
    QVERIFY(ids::isValidVatNumber(company.value(QLatin1String("vat_number")).toString()));
    QVERIFY(iban::isValid(company.value(QLatin1String("iban")).toString()));
    for (const QJsonValue &value : seed.value(QLatin1String("partners")).toArray()) {
        const QJsonObject p = value.toObject();
        const QString name = p.value(QLatin1String("name")).toString();
        const QString eik = p.value(QLatin1String("eik")).toString();
        // A partner may lack an EIK, as the foreign one does, but the VAT number and IBAN below
        // are required of each partner.
        QVERIFY2(eik.isEmpty() || ids::isValidEik(eik), qPrintable(name));
        QVERIFY2(ids::isValidVatNumber(p.value(QLatin1String("vat_number")).toString()), qPrintable(name));
        QVERIFY2(iban::isValid(p.value(QLatin1String("iban")).toString()), qPrintable(name));
    }
    for (const QString &key : {QStringLiteral("employees"), QStringLiteral("bank_accounts")}) {
        for (const QJsonValue &value : seed.value(key).toArray())
            QVERIFY2(iban::isValid(value.toObject().value(QLatin1String("iban")).toString()), qPrintable(key));
    }
}

void TestDemo::createsDemoCompany()
{
    // An empty error string means success. QCOMPARE on the error, rather than a plain check for
    // success, prints the message when creation fails.
    Demo d;
    QCOMPARE(d.company.createDemo().error, QString());
    QVERIFY(d.company.isInitialized());
    const CompanyInfo info = d.company.info();
    QCOMPARE(info.name, QStringLiteral("Върузур Трейд ООД"));
    QCOMPARE(info.iban, QStringLiteral("BG34UNCR70001524318762"));
    QCOMPARE(info.vatRegisteredOn, QDate(2019, 4, 15));

    QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM users")), 3);
    QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM partners")), 5);
    QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM partners WHERE country = 'DE' AND eik IS NULL")), 1);
    // Rates are stored in millionths of a percent, so 20000000 is 20 %.
    QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM posting_rules WHERE kind = 'partner' AND match = ? "
                                    "AND debit = '602' AND vat_rate_micros = 20000000"),
                     {demo::ElectricitySupplier}),
             1);
    QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM cash_accounts WHERE kind = 'bank' AND is_default = 1 "
                                    "AND iban = ? AND bic = 'UNCRBGSF'"),
                     {info.iban}),
             1);
    QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM cash_accounts")), 2);

    // Posted documents keep their numbers; only automatically numbered ones have a sequence.
    QCOMPARE(d.count(QStringLiteral("SELECT number_seq FROM documents WHERE type_code = 'ФА' AND number = "
                                    "'0000001203' AND status = 'posted' AND posted_by = 'Димитър Петров'")),
             1203);
    // Goes through scalar() because count() would turn a NULL sequence into 0 and hide the
    // difference between the two.
    QVERIFY(d.db->scalar(QStringLiteral("SELECT number_seq FROM documents WHERE type_code = 'ФП' AND number = "
                                        "'0000004817' AND status = 'posted'"))
                .isNull());
    // The nine posted documents do not include the two drafts counted next.
    QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE status = 'posted'")), 9);
    // The payroll and the depreciation stay unnumbered drafts.
    QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE status = 'draft' AND number IS NULL "
                                    "AND number_seq IS NULL AND type_code IN ('ВЗ', 'МО')")),
             2);
    // The series continues after the highest invoice in the seed: 0000001204 is used, so the next
    // number is 1205.
    QCOMPARE(d.count(QStringLiteral("SELECT next_no FROM doc_series WHERE type_code = 'ФА'")), 1205);

    // Amounts are in cents: the statement opens at 24630.50 and closes at 26517.10, a net movement
    // of 1886.60. booksAgree() expects the same closing figure on account 503.
    QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM bank_statements WHERE statement_ref = '214' AND iban = ? "
                                    "AND opening_cents = 2463050 AND closing_cents = 2651710 "
                                    "AND imported_by = 'Димитър Петров'"),
                     {info.iban}),
             1);
    // The template's last period is already November, the month of the seed's documents.
    QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM doc_templates t JOIN documents d ON d.id = t.document_id "
                                    "WHERE t.name = 'Ел. енергия' AND d.number = '0000004817' AND t.day = 2 "
                                    "AND t.last_period = '2026-11'")),
             1);
    // Every invoice and protocol has its VAT entry.
    QCOMPARE(d.count(QStringLiteral("SELECT COUNT(DISTINCT document_id) FROM vat_entries")), 5);
    QCOMPARE(d.count(QStringLiteral("SELECT vat_rate_micros FROM documents WHERE number = '0000004817'")), 20000000);

    // Ten closed months and the two open ones below make up the twelve periods of the year.
    QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM periods WHERE year = 2026 AND status = 'closed' "
                                    "AND closed_by = 'Димитър Петров' AND closed_at IS NOT NULL AND month <= 10")),
             10);
    QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM periods WHERE year = 2026 AND status = 'open'")), 2);
    // The creation is logged under the system's name and without an entity id.
    QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE user_name = 'Система' AND entity = "
                                    "'company' AND entity_id IS NULL AND action = ?"),
                     {QStringLiteral("Създадена демонстрационна фирма Върузур Трейд ООД")}),
             1);
}

void TestDemo::booksAgree()
{
    Demo d;
    QCOMPARE(d.company.createDemo().error, QString());
    const Ledger ledger(*d.db);
    // The openings must balance before the trial balance can: a difference here would carry
    // through to the closing sum below.
    QCOMPARE(ledger.openingDifference(2026), Money{});

    // The trial balance: openings plus the posted lines, debits equal to credits.
    const QMap<QString, AccountTurnover> trial = ledger.turnovers(YearStart, YearEnd);
    // Adds up the signed closing balances of all accounts. Each entry adds an amount to one
    // account and takes the same amount from another, so the total must come to zero.
    Money closing;
    for (auto it = trial.begin(); it != trial.end(); ++it) {
        // Opening balances are signed, debit positive and credit negative. COALESCE covers
        // accounts without an opening, for which SUM gives NULL.
        const qint64 opening = d.count(
            QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM opening_balances WHERE account_code = ?"),
            {it.key()});
        // Recomputes the movement independently of Ledger: an entry that debits the account adds,
        // one that credits it subtracts. Only posted documents count, so the payroll and
        // depreciation drafts stay out. `?1` lets one bound value serve all the places that use
        // it.
        const qint64 posted = d.count(
            QStringLiteral("SELECT COALESCE(SUM(CASE WHEN e.debit_code = ?1 THEN e.amount_cents ELSE -e.amount_cents "
                           "END), 0) FROM entries e JOIN documents d ON d.id = e.document_id "
                           "WHERE d.status = 'posted' AND ?1 IN (e.debit_code, e.credit_code)"),
            {it.key()});
        QCOMPARE(it.value().closing(), Money{opening + posted});
        closing += it.value().closing();
    }
    QCOMPARE(closing, Money{});
    QCOMPARE(ledger.balance(QStringLiteral("503"), YearEnd), Money{2651710}); // the statement's closing balance

    // Each partner's open items add up to the partner's balance of the account.
    const QMap<QString, AccountTurnover> byPartner = ledger.turnovers(YearStart, YearEnd, true);
    const SettlementService settlements{*d.db};
    for (const auto &[account, side] : {std::pair{QStringLiteral("411"), SettlementSide::Receivable},
                                        std::pair{QStringLiteral("401"), SettlementSide::Payable}}) {
        QHash<qint64, Money> open;
        // An item's open part is its amount less what is paid. operator[] starts a partner at
        // zero, so several items of one partner add up.
        for (const OpenItem &item : settlements.items(side, false))
            open[item.partnerId] += item.amount - item.paid;
        for (auto it = byPartner.begin(); it != byPartner.end(); ++it) {
            // The separator is part of the prefix, so "411|" does not match a longer code that
            // merely begins with 411.
            if (!it.key().startsWith(account + QLatin1Char('|')))
                continue;
            const qint64 partner = it.key().section(QLatin1Char('|'), 1).toLongLong();
            // Payables close with a credit, which is negative in the ledger, while open items are
            // positive. The sign is turned to make them comparable: a closing of -3720.00 stands
            // for 3720.00 owed.
            const Money balance = side == SettlementSide::Receivable ? it.value().closing() : -it.value().closing();
            // take() also removes the partner, leaving in `open` only those with no ledger balance
            // on the account. For a partner without items it returns a zero Money, so the ledger
            // balance must then be zero as well.
            QCOMPARE(open.take(partner), balance);
        }
        // Partners left over have items but no turnover row on the account, so their items must
        // cancel out to zero.
        for (const Money &rest : open)
            QCOMPARE(rest, Money{});
    }

    // Stock: no item below zero, and each document's moves worth its goods line.
    QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM stock_moves m WHERE (SELECT SUM(qty_milli) FROM stock_moves "
                                    "o WHERE o.item_id = m.item_id AND o.move_date <= m.move_date) < 0")),
             0);
    // Moves without a document are the opening stock. Their total value must equal the opening
    // balance of the goods account 304.
    QCOMPARE(d.count(QStringLiteral("SELECT SUM(value_cents) FROM stock_moves WHERE document_id IS NULL")),
             d.count(QStringLiteral("SELECT amount_cents FROM opening_balances WHERE account_code = '304'")));
    // ABS allows one comparison for both directions: issues and receipts differ in sign, while the
    // entry amounts on 304 are compared as positive sums.
    QSqlQuery moves = d.db->exec(QStringLiteral(
        "SELECT m.document_id, ABS(SUM(m.value_cents)), (SELECT SUM(e.amount_cents) FROM entries e WHERE "
        "e.document_id = m.document_id AND '304' IN (e.debit_code, e.credit_code)) FROM stock_moves m "
        "WHERE m.document_id IS NOT NULL GROUP BY m.document_id"));
    int documents = 0;
    while (moves.next()) {
        ++documents;
        QCOMPARE(moves.value(1).toLongLong(), moves.value(2).toLongLong());
    }
    // Guards the loop above: with no rows it would compare nothing and still pass.
    QCOMPARE(documents, 3);
}

void TestDemo::payrollAndDepreciationFollowTheirCalculations()
{
    Demo d;
    QCOMPARE(d.company.createDemo().error, QString());
    const qint64 payrollDoc = d.documentId(QStringLiteral("ВЗ"), {});
    // Calculates the payroll afresh from the employee data, then compares it with the lines stored
    // under the draft document. A changed rate or salary in the seed without matching lines would
    // show up here.
    const Payroll payroll = PayrollService{*d.db, {}}.calculate(2026, 11);
    QCOMPARE(payroll.rows.size(), 3);
    for (const PayrollRow &row : payroll.rows) {
        QSqlQuery q = d.db->exec(QStringLiteral("SELECT gross_cents, insurable_cents, employee_cents, tax_cents, "
                                                "net_cents, employer_cents FROM payroll_lines "
                                                "WHERE document_id = ? AND employee_id = ?"),
                                 {payrollDoc, row.employee_id});
        // Stops before reading values if an employee has no stored line.
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toLongLong(), row.gross_cents.cents);
        QCOMPARE(q.value(1).toLongLong(), row.insurable_cents.cents);
        QCOMPARE(q.value(2).toLongLong(), row.employee_cents.cents);
        QCOMPARE(q.value(3).toLongLong(), row.tax_cents.cents);
        QCOMPARE(q.value(4).toLongLong(), row.net_cents.cents);
        QCOMPARE(q.value(5).toLongLong(), row.employer_cents.cents);
    }

    const qint64 depreciationDoc = d.documentId(QStringLiteral("МО"), {});
    const AssetService assets{*d.db, {}};
    for (const FixedAsset &asset : assets.assets()) {
        // The last argument of dueFor() picks the plan: false is compared with amount_cents, true
        // with tax_cents in the query below.
        QCOMPARE(d.count(QStringLiteral("SELECT amount_cents FROM asset_depreciation WHERE asset_id = ? AND year = "
                                        "2026 AND month = 11 AND document_id = ?"),
                         {asset.id, depreciationDoc}),
                 assets.dueFor(asset, 2026, 11, false).cents);
        QCOMPARE(d.count(QStringLiteral("SELECT tax_cents FROM asset_depreciation WHERE asset_id = ?"), {asset.id}),
                 assets.dueFor(asset, 2026, 11, true).cents);
    }
    // Three rows in the whole table means no depreciation is stored beyond what the loop compared,
    // which is also why the tax query can do without year and month.
    QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM asset_depreciation")), 3);
}

void TestDemo::secondCallChangesNothing()
{
    Demo d;
    QCOMPARE(d.company.createDemo().error, QString());
    // The snapshot is taken after the first creation, so the refused second call must leave the
    // complete demo data as it was, not just return an error.
    const QString before = test::snapshot(*d.db);
    QCOMPARE(d.company.createDemo().error, QStringLiteral("Файлът вече съдържа фирма."));
    QCOMPARE(test::snapshot(*d.db), before);
}

void TestDemo::demoCarriesWhatItsFeaturesUse_data()
{
    // Each row compares a single integer. Queries that check several facts pack them into decimal
    // places: in the services row, 2 services * 10 + 1 without a price gives 21, so a fault in
    // either fact changes the result. When adding a fact, choose a factor larger than the values
    // below it.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<qint64>("expected");
    // Last year's profit is an opening of 122; 123 holds only this year's result.
    QTest::newRow("last year's result on 122")
        << "SELECT amount_cents FROM opening_balances WHERE account_code = '122'" << qint64(-4540226);
    QTest::newRow("nothing opened on 123") << "SELECT COUNT(*) FROM opening_balances WHERE account_code = '123'"
                                           << qint64(0);
    // Nine codes are listed, so an account that is absent or is only a group lowers the count.
    QTest::newRow("accounts of the profit tax, loans, deferrals, production and stocktakes")
        << "SELECT COUNT(*) FROM accounts WHERE code IN ('691', '4541', '151', '152', '621', '490', '308', '609', "
           "'709') AND kind <> 'group'"
        << qint64(9);
    QTest::newRow("work in progress on 308")
        << "SELECT CAST(value AS INTEGER) FROM settings WHERE key = 'production.wip_account'" << qint64(308);
    QTest::newRow("the company's activity code")
        << "SELECT CAST(value AS INTEGER) FROM settings WHERE key = 'payroll.kid'" << qint64(4690);
    QTest::newRow("the main activity's row") << "SELECT CAST(value AS INTEGER) FROM settings WHERE key = "
                                                "'payroll.activity_row'"
                                             << qint64(58);
    QTest::newRow("personal numbers and qualification groups")
        << "SELECT COUNT(*) FROM employees WHERE length(egn) = 10 AND birth_date IS NOT NULL AND qual_group > 0"
        << qint64(3);
    QTest::newRow("the manager's contract") << "SELECT COUNT(*) FROM employees WHERE contract_kind = 'management'"
                                            << qint64(1);
    // The modulo condition asks for whole sale prices: 122.00 is 122000000 micros and leaves no
    // remainder, 122.50 would leave 500000.
    QTest::newRow("every goods item sells above its purchase price")
        << "SELECT COUNT(*) FROM stock_items WHERE code BETWEEN 'С001' AND 'С005' AND sale_price_micros > "
           "purchase_price_micros AND purchase_price_micros > 0 AND sale_price_micros % 1000000 = 0"
        << qint64(5);
    QTest::newRow("two services, transport without a sale price")
        << "SELECT COUNT(*) * 10 + SUM(sale_price_micros IS NULL AND code = 'У002') FROM stock_items "
           "WHERE kind = 'service'"
        << qint64(21);
    // 6 chairs and one fitting to the first customer, valid for a month.
    QTest::newRow("the quote")
        << "SELECT d.number * 1000 + COUNT(l.id) * 100 + SUM(l.quantity_micros) / 1000000 FROM trade_docs d "
           "JOIN trade_lines l ON l.trade_doc_id = d.id JOIN partners p ON p.id = d.partner_id WHERE d.kind = 'quote' "
           "AND p.name = 'Офис Плюс ЕООД' AND d.valid_until = '2026-12-18' AND d.status = 'open'"
        << qint64(1000 + 200 + 7);
    // Ordered 20 + 5, delivered 12 + 5 on 17.11.2026.
    QTest::newRow("the order's delivery")
        << "SELECT SUM(r.quantity_micros) / 1000000 * 100 + COUNT(*) FROM trade_receipts r JOIN trade_lines l "
           "ON l.id = r.trade_line_id JOIN trade_docs d ON d.id = l.trade_doc_id WHERE d.kind = 'purchase_order' "
           "AND r.receipt_date = '2026-11-17' AND r.note = 'стокова разписка 0457'"
        << qint64(1700 + 2);
    // Price micros are divided back to whole units, so breaks at 122.00 and 115.00 give 237.
    QTest::newRow("the price list's two breaks for the chair")
        << "SELECT SUM(i.price_micros) / 1000000 FROM price_list_items i JOIN price_lists l ON l.id = i.price_list_id "
           "JOIN stock_items s ON s.id = i.item_id WHERE l.name = 'Търговци на едро' AND s.code = 'С001'"
        << qint64(122 + 115);
    // The factor of 100000000 leaves eight digits for the limit in cents: 14 days and 25000.00
    // give 1402500000.
    QTest::newRow("the second customer's term and limit")
        << "SELECT t.days * 100000000 + p.credit_limit_cents FROM partners p JOIN payment_terms t "
           "ON t.id = p.payment_term_id WHERE p.name = 'Архитектурно бюро Лъч ЕООД'"
        << qint64(14) * 100000000 + 2500000;
    QTest::newRow("profit-tax advances") << "SELECT forecast_cents FROM tax_advances WHERE year = 2026 AND kind = 'auto'"
                                         << qint64(6000000);
    // A desk and a drawer unit, 25.00 of labour.
    QTest::newRow("the product's recipe")
        << "SELECT COUNT(l.id) * 10000 + (SELECT SUM(amount_cents) FROM recipe_costs) FROM recipes r "
           "JOIN recipe_lines l ON l.recipe_id = r.id JOIN stock_items s ON s.id = r.item_id WHERE s.code = 'П001'"
        << qint64(20000 + 2500);
    QTest::newRow("goods in one group, the chair with its barcode")
        << "SELECT COUNT(*) * 10 + SUM(barcode = '3800765432108' AND code = 'С001') FROM stock_items "
           "WHERE kind = 'goods' AND group_name = 'Офис мебели'"
        << qint64(61);
    // `group_name <> ''` also drops a NULL group, because a comparison with NULL is not true.
    QTest::newRow("assets placed with the manager")
        << "SELECT COUNT(*) FROM fixed_assets WHERE location = 'Офис София' AND custodian_id = 1 AND group_name <> ''"
        << qint64(3);
    QTest::newRow("the second book on") << "SELECT CAST(value AS INTEGER) FROM settings WHERE key = 'books.second'"
                                        << qint64(1);
    // Debits of 241 add and the other adjustments subtract: 150.00 - 40.00 leaves 110.00, or 11000
    // cents.
    QTest::newRow("second-book adjustments")
        << "SELECT SUM(CASE debit_code WHEN '241' THEN amount_cents ELSE -amount_cents END) FROM book_adjustments "
           "WHERE doc_date = '2026-11-30' AND created_by = 'Система'"
        << qint64(15000 - 4000);
    // 1650.00 + 100.00 from December.
    QTest::newRow("the salary agreement")
        << "SELECT a.salary_cents FROM employee_agreements a JOIN employees e ON e.id = a.employee_id "
           "WHERE e.name = 'Мария Иванова' AND a.change_date = '2026-12-01' AND a.position = e.position"
        << qint64(175000);
    // The codes the agency's list lacks or gives another meaning, the profit tax among the other taxes and the
    // allowance for impaired receivables as the list's 251.
    QTest::newRow("the SAF-T accounts")
        << "SELECT COUNT(*) * 100 + SUM(account_code = '691' AND saft_code = '60605') * 10 "
           "+ SUM(account_code = '491' AND saft_code = '251') FROM saft_accounts"
        << qint64(1211);
    // What an invoice prints of its recipient and of how it was paid.
    QTest::newRow("every partner has an address")
        << "SELECT COUNT(*) FROM partners WHERE TRIM(COALESCE(address, '')) = ''" << qint64(0);
    // ФА 0000001204, paid by ПКО 88: "в брой"; none paid in cash says otherwise.
    QTest::newRow("an invoice paid in cash says so")
        << "SELECT SUM(i.payment_method = 'в брой' AND i.number = '0000001204') * 10 "
           "+ SUM(COALESCE(i.payment_method, '') <> 'в брой') FROM documents i "
           "JOIN settlements s ON s.invoice_doc_id = i.id JOIN documents p ON p.id = s.payment_doc_id WHERE p.kind = 'cash'"
        << qint64(10);
    // Compares key and value as pairs, so a right value under the wrong key does not count.
    QTest::newRow("the SAF-T address") << "SELECT COUNT(*) FROM settings WHERE (key, value) IN (VALUES ('saft.city', "
                                          "'София'), ('saft.postcode', '1000'), ('saft.region', 'BG-22'))"
                                       << qint64(3);
}

void TestDemo::demoCarriesWhatItsFeaturesUse()
{
    QFETCH(QString, sql);
    QFETCH(qint64, expected);
    // Runs once per data row, each time with a newly created company.
    Demo d;
    QCOMPARE(d.company.createDemo().error, QString());
    QCOMPARE(d.count(sql), expected);
}

void TestDemo::declarationOneHasEveryPersonsData()
{
    Demo d;
    QCOMPARE(d.company.createDemo().error, QString());
    // Called while November's payroll is still a draft, so the form is checked here for unposted
    // payroll. postedPayrollKeepsWhatItWasWorkedOutWith() covers the posted case.
    const QList<Form1Record> records = DeclarationService(*d.db, QStringLiteral("Димитър Петров")).form1(2026, 11);
    QCOMPARE(records.size(), 3);
    for (const Form1Record &r : records) {
        QVERIFY2(ids::isValidEgn(r.egn), qPrintable(r.name));
        // The record's own error list goes into the failure message, so a failing run names both
        // the person and the missing data.
        QVERIFY2(r.errors.isEmpty(), qPrintable(r.name + QStringLiteral(": ") + r.errors.join(QStringLiteral("; "))));
    }
    // Every person under a labour contract has the occupation and place codes the agency's files ask for.
    const QList<EmploymentRecord> employment = DeclarationService(*d.db, QStringLiteral("Димитър Петров")).employmentRecords(false);
    // Without this an empty list would pass the loop unchecked.
    QVERIFY(!employment.isEmpty());
    for (const EmploymentRecord &r : employment) {
        const QString problems = r.problems.join(QStringLiteral("; "));
        // Looks only for the two codes by name in the problem texts. Other problems may remain in
        // a record without failing the test.
        QVERIFY2(!problems.contains(QStringLiteral("НКПД")) && !problems.contains(QStringLiteral("ЕКАТТЕ")),
                 qPrintable(r.name + QStringLiteral(": ") + problems));
    }
    // Once November's payroll is posted, the art. 73 report names every person.
    const OpResult posted = DocumentService(*d.db, QStringLiteral("Димитър Петров"), PostingAccounts{})
                                .post(d.documentId(QStringLiteral("ВЗ"), QString()));
    QVERIFY2(posted.ok(), qPrintable(posted.error));
    QString error;
    int persons = 0;
    // report73() returns the content and hands back the error and the number of persons through
    // pointers. All three are checked, so an empty error alone is not enough.
    QVERIFY(!DeclarationService(*d.db, QStringLiteral("Димитър Петров")).report73(2026, &error, &persons).isEmpty());
    QCOMPARE(error, QString());
    QCOMPARE(persons, 3);
}

// Мария Иванова, an accountant under a labour contract on T3 born in 1988, is declared for November with code 01 and
// the split of those born after 1959 (УПФ 2,8 % and 2,2 %), as the posted payroll was worked out, after her card is
// made a manager's and her birth date 1955.
void TestDemo::postedPayrollKeepsWhatItWasWorkedOutWith()
{
    Demo d;
    QCOMPARE(d.company.createDemo().error, QString());
    const QString clerk = QStringLiteral("Димитър Петров");
    // Posting has to come before the UPDATE below: the test shows that the declaration keeps to
    // the data the payroll was worked out with, not to the employee's card as it stands later.
    QCOMPARE(DocumentService(*d.db, clerk, PostingAccounts{}).post(d.documentId(QStringLiteral("ВЗ"), {})).error,
             QString());
    const qint64 maria = d.count(QStringLiteral("SELECT id FROM employees WHERE name = 'Мария Иванова'"));
    // Changes both inputs that would alter the result, the kind of contract for the insured code
    // and the birth year for the pension split.
    d.db->exec(QStringLiteral("UPDATE employees SET contract_kind = 'management', birth_date = '1955-02-23' WHERE id = ?"),
               {maria});
    const QList<Form1Record> records = DeclarationService(*d.db, clerk).form1(2026, 11);
    const auto her = std::find_if(records.cbegin(), records.cend(),
                                  [&](const Form1Record &r) { return r.employee_id == maria; });
    // Must precede the dereferences below, since find_if() returns the end iterator when no record
    // matches.
    QVERIFY(her != records.cend());
    QCOMPARE(her->insured_code, QStringLiteral("01"));
    // Rates are in millionths of a percent: 2.8 % is 2800000 and 2.2 % is 2200000.
    QCOMPARE(her->rates.upf_employer.micros, qint64(2800000));
    QCOMPARE(her->rates.upf_employee.micros, qint64(2200000));
    // The activity code and row are the ones the demo keeps in its settings, 4690 and 58.
    QCOMPARE(her->kid, QStringLiteral("4690"));
    QCOMPARE(her->activity_row, 58);
}

void TestDemo::seedVariants()
{
    // 100.00 of the customers' balance not covered by their items, offset on the result.
    const QJsonObject seed = changed([](QJsonObject &s) {
        QJsonObject balances = s.value(QLatin1String("opening_balances")).toObject();
        // The two balances move together to keep the openings at zero: 411 gains 100.00, and 122
        // goes from -45402.26 to -45502.26.
        balances.insert(QStringLiteral("411"), QStringLiteral("4300.00"));
        balances.insert(QStringLiteral("122"), QStringLiteral("-45502.26"));
        s.insert(QStringLiteral("opening_balances"), balances);
        // A fourth decimal of a quantity is cut off.
        QJsonObject stock = s.value(QLatin1String("stock")).toObject();
        // Here changeIn() works on the local copy of the stock object, so that copy must be put
        // back into the seed afterwards.
        changeIn(stock, QStringLiteral("items"), 4, [](QJsonObject &item) {
            item.insert(QStringLiteral("opening_qty"), QStringLiteral("2.5009"));
            item.insert(QStringLiteral("price"), QStringLiteral("38.50"));
        });
        s.insert(QStringLiteral("stock"), stock);
        // A document of a month that the seed closes: the months are closed after the documents.
        changeIn(s, QStringLiteral("documents"), documentOf(s, QStringLiteral("РКО")), [](QJsonObject &doc) {
            doc.insert(QStringLiteral("date"), QStringLiteral("2026-10-13"));
        });
    });
    Demo d;
    QCOMPARE(d.createFrom(seed).error, QString());
    QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM documents d JOIN periods p ON p.year = 2026 AND p.month = 10 "
                                    "WHERE d.type_code = 'РКО' AND d.doc_date = '2026-10-13' AND p.status = 'closed'")),
             1);
    const QString rows = QStringLiteral("SELECT COUNT(*) FROM opening_balances WHERE account_code = ? AND ");
    // Two rows carry a partner, taken from the customers' items. The 100.00 they do not cover
    // stands in a third row without a partner, checked next as 10000 cents.
    QCOMPARE(d.count(rows + QStringLiteral("partner_id IS NOT NULL"), {QStringLiteral("411")}), 2);
    QCOMPARE(d.count(QStringLiteral("SELECT amount_cents FROM opening_balances WHERE account_code = '411' "
                                    "AND partner_id IS NULL")),
             10000);
    // The payable is a credit in the openings and a positive open item.
    QCOMPARE(d.count(rows + QStringLiteral("partner_id IS NULL"), {QStringLiteral("401")}), 0);
    QCOMPARE(d.count(QStringLiteral("SELECT amount_cents FROM opening_balances WHERE account_code = '401'")),
             -372000);
    QCOMPARE(d.count(QStringLiteral("SELECT amount_cents FROM open_items WHERE account_code = '401'")), 372000);
    // Quantity and value in one number: 2.5009 is cut to 2500 thousandths, and 2.5 * 38.50 = 96.25
    // gives 9625 cents, together 250009625.
    QCOMPARE(d.count(QStringLiteral("SELECT qty_milli * 100000 + value_cents FROM stock_moves m JOIN stock_items i "
                                    "ON i.id = m.item_id WHERE i.code = 'С005' AND m.document_id IS NULL")),
             Q_INT64_C(2500) * 100000 + 9625);
}

// Without the goods supplier there is no order to deliver against: no trade documents and no price list.
void TestDemo::seedWithoutGoodsSupplier()
{
    // The supplier under another name everywhere the seed names it.
    QByteArray json = QJsonDocument(demoSeed()).toJson();
    // Replacing in the serialised text reaches every mention at once. It works on bytes because
    // QJsonDocument writes Cyrillic as plain UTF-8, not as escape sequences.
    json.replace(demo::GoodsSupplier.toUtf8(), QByteArrayLiteral("Мебели Родопи АД"));
    // Makes sure no mention is left, otherwise the zero counts below would be testing something
    // else.
    QVERIFY(!json.contains(demo::GoodsSupplier.toUtf8()));
    const QByteArray seed = json;
    Demo d;
    QCOMPARE(d.createFrom(seed).error, QString());
    QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM trade_docs")), 0);
    QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM price_lists")), 0);
    // The tax advances do not depend on the supplier and must still be created, which shows that
    // only the trade part is left out.
    QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM tax_advances")), 1);
}

void TestDemo::brokenSeedLeavesNoCompany_data()
{
    // Each row holds a complete seed with one defect and the exact error expected for it.
    QTest::addColumn<QJsonObject>("seed");
    QTest::addColumn<QString>("error");

    // Amounts in the seed must be strings. For a JSON number the message has nothing after the
    // colon.
    QTest::newRow("amount as a number") << changed([](QJsonObject &s) {
        QJsonObject balances = s.value(QLatin1String("opening_balances")).toObject();
        balances.insert(QStringLiteral("101"), -5000);
        s.insert(QStringLiteral("opening_balances"), balances);
    }) << QStringLiteral("Невалидна сума в демо данните: ");
    QTest::newRow("amount that is no amount") << changed([](QJsonObject &s) {
        setLineAmount(s, QStringLiteral("РКО"), 0, QStringLiteral("86.4.0"));
    }) << QStringLiteral("Невалидна сума в демо данните: 86.4.0");
    QTest::newRow("unknown document type") << changed([](QJsonObject &s) {
        // Takes the document by position, since any document will do for an unknown type.
        changeIn(s, QStringLiteral("documents"), 5, [](QJsonObject &doc) {
            doc.insert(QStringLiteral("type"), QStringLiteral("ХХ"));
        });
    }) << QStringLiteral("Непознат вид документ в демо данните.");
    QTest::newRow("settlement of a later document") << changed([](QJsonObject &s) {
        // A settlement can refer only to a document that stands earlier in the seed, so the order
        // of the documents array matters.
        changeIn(s, QStringLiteral("documents"), documentOf(s, QStringLiteral("БИ")), [](QJsonObject &doc) {
            doc.insert(QStringLiteral("settles"),
                       QJsonArray{QJsonObject{{QStringLiteral("line"), 1},
                                              {QStringLiteral("document"), QStringLiteral("ФП 0000002961")},
                                              {QStringLiteral("amount"), QStringLiteral("495.00")}}});
        });
    }) << QStringLiteral("Демо данни: непознат документ за плащане.");
    QTest::newRow("move of an unknown item") << changed([](QJsonObject &s) {
        QJsonObject stock = s.value(QLatin1String("stock")).toObject();
        changeIn(stock, QStringLiteral("moves"), 0, [](QJsonObject &move) {
            move.insert(QStringLiteral("item"), QStringLiteral("С999"));
        });
        s.insert(QStringLiteral("stock"), stock);
    }) << QStringLiteral("Демо данни: непознат документ или стока в движенията.");
    // An unknown document and an unknown item share one message, hence the same text as in the row
    // above.
    QTest::newRow("move of an unknown document") << changed([](QJsonObject &s) {
        QJsonObject stock = s.value(QLatin1String("stock")).toObject();
        changeIn(stock, QStringLiteral("moves"), 0, [](QJsonObject &move) {
            move.insert(QStringLiteral("document"), QStringLiteral("СР 319"));
        });
        s.insert(QStringLiteral("stock"), stock);
    }) << QStringLiteral("Демо данни: непознат документ или стока в движенията.");

    // Shared by the three payroll rows: a missing line, swapped amounts and a cent of difference
    // are all reported in the same way.
    const QString payroll = QStringLiteral("Демо данни: ведомостта не съответства на изчислението.");
    QTest::newRow("payroll of three lines") << changed([](QJsonObject &s) {
        changeIn(s, QStringLiteral("documents"), documentOf(s, QStringLiteral("ВЗ")), [](QJsonObject &doc) {
            QJsonArray lines = doc.value(QLatin1String("lines")).toArray();
            lines.removeLast();
            doc.insert(QStringLiteral("lines"), lines);
        });
    }) << payroll;
    QTest::newRow("payroll contributions swapped") << changed([](QJsonObject &s) {
        // Both amounts are read before either is written, or the second write would repeat the
        // first value. The swap leaves the document's total unchanged, so only a comparison line
        // by line can notice it.
        const QString employer = lineAmount(s, QStringLiteral("ВЗ"), 1);
        const QString employee = lineAmount(s, QStringLiteral("ВЗ"), 2);
        setLineAmount(s, QStringLiteral("ВЗ"), 1, employee);
        setLineAmount(s, QStringLiteral("ВЗ"), 2, employer);
    }) << payroll;
    QTest::newRow("payroll tax a cent off") << changed([](QJsonObject &s) {
        // One cent is the smallest possible deviation, so no rounding tolerance is allowed. The
        // dereference relies on the seed's own amount being parseable.
        const Money tax = *Money::parse(lineAmount(s, QStringLiteral("ВЗ"), 3));
        setLineAmount(s, QStringLiteral("ВЗ"), 3, (tax + Money{1}).toString());
    }) << payroll;
    QTest::newRow("depreciation a cent off") << changed([](QJsonObject &s) {
        setLineAmount(s, QStringLiteral("МО"), 0, QStringLiteral("858.34"));
    }) << QStringLiteral("Демо данни: амортизациите не съответстват на плана.");

    // The chart's name is looked up under :/seed/, as the path in the message shows.
    QTest::newRow("missing chart") << changed([](QJsonObject &s) {
        s.insert(QStringLiteral("chart"), QStringLiteral("none.json"));
    }) << QStringLiteral("Липсва ресурс :/seed/none.json");
    // The text comes from SQLite. A CHECK lets NULL pass, so the missing key must reach the table
    // as some value other than NULL.
    QTest::newRow("no accounting basis") << changed([](QJsonObject &s) {
        QJsonObject company = s.value(QLatin1String("company")).toObject();
        company.remove(QStringLiteral("accounting_basis"));
        s.insert(QStringLiteral("company"), company);
    }) << QStringLiteral("CHECK constraint failed: accounting_basis IN ('НСС', 'МСС')");
    // The third user takes a login that is already in use, so the database's unique constraint
    // stops the creation.
    QTest::newRow("duplicate login") << changed([](QJsonObject &s) {
        changeIn(s, QStringLiteral("users"), 2, [](QJsonObject &user) {
            user.insert(QStringLiteral("login"), QStringLiteral("dimitar.petrov"));
        });
    }) << QStringLiteral("UNIQUE constraint failed: users.login");
}

void TestDemo::brokenSeedLeavesNoCompany()
{
    QFETCH(QJsonObject, seed);
    QFETCH(QString, error);
    Demo d;
    // Taken before the attempt and compared afterwards, so whatever was inserted before the error
    // must be gone again. The seed file lies in the test's folder, not in the database, and does
    // not affect the snapshot.
    const QString before = test::snapshot(*d.db);
    QCOMPARE(d.createFrom(seed).error, error);
    QVERIFY(!d.company.isInitialized());
    QCOMPARE(test::snapshot(*d.db), before);
}

void TestDemo::unreadableSeed()
{
    Demo d;
    const QString missing = d.dir.filePath(QStringLiteral("none.json"));
    // A path without a file is reported with the full path that was passed in.
    QCOMPARE(d.company.createDemo(missing).error, QStringLiteral("Липсва ресурс %1").arg(missing));
    // The JSON breaks off after the first key. Only the start of the message is compared, because
    // the rest describes the parse error.
    const QString error = d.createFrom(QByteArray("{\"company\": ")).error;
    QVERIFY2(error.startsWith(QStringLiteral("Грешка в %1: ").arg(d.dir.filePath(QStringLiteral("seed.json")))),
             qPrintable(error));
    QVERIFY(!d.company.isInitialized());
}

// Starts with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestDemo)
#include "tst_demo.moc"
