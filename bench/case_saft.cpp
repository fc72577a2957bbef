// The monthly SAF-T file of a busy month: 20,000 invoices and 200,000 journal lines. The floor reads the same rows
// with bare SQLite and writes the same elements with QXmlStreamWriter, one pass per part of the file, without the
// program's gathering of the month into memory.

#include "bench.h"
#include "company.h"

#include "core/database.h"
#include "services/saft.h"

#include <QDate>
#include <QHash>
#include <QXmlStreamWriter>

#include <cstdio>
#include <sqlite3.h>

namespace tuvel::bench {

namespace {

// Builds a company database with one month of documents and times two producers of the XML over
// it: SaftService::monthly and the hand-written FloorWriter. fillMonth inserts the rows through a
// bare Floor connection, then uses Database and SaftService to add the company, the period and the
// account codes. The benchmark case loads the account map once, after the fill, and hands it to
// every FloorWriter. Each round produces both files from newly opened connections, and the element
// counts and total debit of the last round are compared at the end. FloorWriter walks ordered
// queries and opens or closes XML elements as the document id changes, so the ORDER BY clauses and
// the pairing of start and end calls carry its correctness.
constexpr int Year = 2025;
// Year and Month feed the generated dates and the Period elements, but the SQL texts spell the
// same month out as literals such as '2025-03-01' and '2025-03', and the year's start as
// '2025-01-01'. Moving the benchmark to another month means changing those strings too, or the
// queries will select no rows.
constexpr int Month = 3;

// 16,000 sales and 4,000 purchases of 4 goods lines (5 journal lines each) and 10,000 bank statements of 10 lines.
void fillMonth(const QString &path, int invoices, int statements)
{
    {
        // The inner block ends the Floor and its statements before Database opens the same file
        // below. The statements are declared after the Floor, so they are destroyed before the
        // connection they were prepared on.
        Floor floor(path);
        // One transaction covers all the inserts; without it SQLite would commit each row
        // separately and the fill would take far longer.
        floor.exec("BEGIN");
        Floor::Statement document(floor.handle(),
                                  "INSERT INTO documents (type_code, kind, number, number_seq, doc_date, partner_id, "
                                  "basis, vat_base_cents, vat_amount_cents, status, posted_at) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'draft', ?)");
        Floor::Statement line(floor.handle(),
                              "INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, note, "
                              "partner_id) VALUES (?, ?, ?, ?, ?, ?, ?)");
        Floor::Statement goods(floor.handle(),
                               "INSERT INTO document_lines (document_id, line_no, description, quantity_micros, unit, "
                               "price_micros, base_cents, vat_rate_micros, vat_cents, deal_code, account_code) "
                               "VALUES (?, ?, ?, ?, 'бр', ?, ?, 20000000, ?, '20', ?)");
        Floor::Statement vat(floor.handle(),
                             "INSERT INTO vat_entries (document_id, deal_code, base_cents, vat_cents, rate_micros, period) "
                             "VALUES (?, '20', ?, ?, 20000000, '2025-03')");
        const int total = invoices + statements;
        for (int i = 0; i < total; ++i) {
            // Spreads the documents evenly over days 1 to 31 in insertion order. With 30,000
            // documents, i = 20,000 gives 1 + 620,000 / 30,000 = 21, so invoices fall on days 1 to
            // 21 and statements on days 21 to 31. The divisor is the full total, which keeps the
            // last index at day 31.
            const QByteArray date = QDate(Year, Month, 1 + i * 31 / total).toString(Qt::ISODate).toUtf8();
            const bool invoice = i < invoices;
            // Every fifth invoice is a purchase, starting with i = 0, which gives the 4 to 1 split
            // between sales and purchases.
            const bool sale = invoice && i % 5 != 0;
            const qint64 partner = 1 + i % Partners;
            const QByteArray type = !invoice ? QByteArray("БИ") : sale ? QByteArray("ФА") : QByteArray("ФП");
            const QByteArray kind = !invoice ? QByteArray("bank") : sale ? QByteArray("sell") : QByteArray("buy");
            qint64 bases[4];
            qint64 base = 0;
            for (int n = 0; n < 4; ++n) {
                // Pseudo-random but repeatable line amounts from 10.00 to 909.99, so each fill
                // produces the same data for the same counts.
                bases[n] = 1000 + (qint64(i) * 7919 + n * 104729) % 90000;
                base += bases[n];
            }
            qint64 tax = 0;
            // VAT is rounded half up per line and then summed, not taken from the document's total
            // base. This keeps the document's VAT equal to the sum of the vat_cents stored on its
            // goods lines. A base of 1003 cents gives (20060 + 50) / 100 = 201, and 1002 gives
            // 200.
            for (const qint64 b : bases)
                tax += (b * 20 + 50) / 100;
            document.bind(1, type).bind(2, kind).bind(3, QByteArray::number(i + 1).rightJustified(10, '0'));
            document.bind(4, i + 1).bind(5, date).bind(6, partner);
            document.bind(7, QStringLiteral("Доставка по договор К%1Б").arg(i % 977).toUtf8());
            // Bank statements carry no VAT figures, so both columns are stored as NULL instead of
            // zero.
            if (invoice)
                document.bind(8, base).bind(9, tax);
            else
                document.bindNull(8).bindNull(9);
            document.bind(10, date + "T10:00:00");
            document.step();
            document.done();
            // The id has to be read before any journal, goods or VAT row is inserted, because each
            // later insert on this connection replaces the last insert id.
            const qint64 id = floor.lastInsertId();
            // Adds one journal row to the document just inserted. A row holds both sides, debit
            // and credit, with a single amount, so every row balances by itself. Bind positions
            // count from 1, whereas the result columns read elsewhere count from 0.
            const auto entry = [&](int no, const char *debit, const char *credit, qint64 amount) {
                line.bind(1, id).bind(2, no).bind(3, QByteArray(debit)).bind(4, QByteArray(credit)).bind(5, amount);
                line.bind(6, QStringLiteral("Ред %1").arg(no).toUtf8()).bind(7, partner);
                line.step();
                line.done();
            };
            if (invoice) {
                for (int n = 0; n < 4; ++n) {
                    const qint64 t = (bases[n] * 20 + 50) / 100;
                    // A sale debits 411 and credits 702; a purchase debits 602 and credits 401.
                    // The four rows use line numbers 1 to 4, leaving 5 for the VAT row.
                    entry(n + 1, sale ? "411" : "602", sale ? "702" : "401", bases[n]);
                    goods.bind(1, id).bind(2, n + 1).bind(3, QStringLiteral("Стока %1").arg((i + n) % 300).toUtf8());
                    // Quantities are 1 to 4 whole units in millionths. The price is the base
                    // converted from cents to millionths (times 10,000) and divided by the
                    // quantity, with the remainder dropped: a base of 1000 cents for 3 units gives
                    // 3,333,333, or 3.333333 each. base_cents is stored separately, so the dropped
                    // fraction does not alter the totals.
                    goods.bind(4, 1000000 * (1 + n)).bind(5, bases[n] * 10000 / (1 + n)).bind(6, bases[n]).bind(7, t);
                    goods.bind(8, sale ? QByteArray("702") : QByteArray("602"));
                    goods.step();
                    goods.done();
                }
                // The VAT of all four goods lines goes into one fifth row. It is posted to 4532
                // for sales and 4531 for purchases; both begin with 453, the prefix by which
                // FloorWriter::ledger recognises VAT.
                entry(5, sale ? "411" : "4531", sale ? "4532" : "401", tax);
                vat.bind(1, id).bind(2, base).bind(3, tax);
                vat.step();
                vat.done();
            } else {
                // The first five rows are receipts (debit 503, credit 411) and the last five are
                // payments out (debit 401, credit 503). Every row touches 503, so all ten qualify
                // as payment lines.
                for (int n = 0; n < 10; ++n)
                    entry(n + 1, n < 5 ? "503" : "401", n < 5 ? "411" : "503", 500 + (i * 31 + n * 97) % 40000);
            }
        }
        // Documents go in as drafts and are posted together once their rows exist. FloorWriter's
        // document queries ask for status 'posted', so without this step its transactions,
        // invoices and payments would be empty.
        floor.exec("UPDATE documents SET status = 'posted', posted_by = 'bench'");
        floor.exec("UPDATE partners SET city = 'София'");
        // FloorWriter::payments selects the journal rows whose debit or credit account is listed
        // in cash_accounts. This row makes 503 such an account.
        floor.exec("INSERT INTO cash_accounts (kind, name, account_code, iban, is_default) "
                   "VALUES ('bank', 'Банка', '503', 'BG80BNBG96611020345678', 1)");
        floor.exec("UPDATE settings SET value = 'София' WHERE key = 'saft.city'");
        // The upsert works whether or not the key is already there, unlike the plain UPDATE before
        // it, which changes nothing when the row is absent.
        floor.exec("INSERT INTO settings (key, value) VALUES ('saft.accounts_reviewed', '1') "
                   "ON CONFLICT (key) DO UPDATE SET value = '1'");
        floor.exec("DELETE FROM audit_pending");
        floor.exec("COMMIT");
        // Moves the write-ahead log into the main database file and cuts the log to zero length,
        // so the timed reads do not have to go through a large log. It has to follow COMMIT, since
        // a checkpoint cannot run inside the connection's own write transaction.
        floor.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    const auto file = Database::open(path);
    file->exec(QStringLiteral("INSERT INTO company (id, name, eik, vat_number) VALUES (1, 'Бенчмарк ООД', '175074752', "
                              "'BG175074752')"));
    file->exec(QStringLiteral("INSERT INTO periods (year, month) VALUES (2025, 3)"));
    // Accounts without a code of the agency's chart are reported as one of its sub-accounts.
    const SaftService saft(*file, QString());
    // Gives every account that still lacks a code one: 60201 when its own code starts with 6,
    // otherwise 709. The map read later by the benchmark case relies on this, because an account
    // without a code would get an empty AccountID in the floor's file.
    for (const SaftAccountRow &row : saft.accounts()) {
        if (row.saftCode.isEmpty())
            file->exec(QStringLiteral("INSERT INTO saft_accounts (account_code, saft_code) VALUES (?, ?)"),
                       {row.code, row.code.startsWith(QLatin1Char('6')) ? QStringLiteral("60201") : QStringLiteral("709")});
    }
}

// Formats cents as a decimal with two places, using integers only. The sign is written separately
// because -5 / 100 is 0 and would lose it: -5 becomes "-0.05" and 123456 becomes "1234.56".
// Negating as unsigned also handles the smallest qint64, which has no positive counterpart.
QString money(qint64 cents)
{
    const quint64 m = cents < 0 ? quint64(0) - quint64(cents) : quint64(cents);
    return QStringLiteral("%1%2.%3").arg(cents < 0 ? QStringLiteral("-") : QString()).arg(m / 100).arg(m % 100, 2, 10,
                                                                                                      QLatin1Char('0'));
}

QString text(const Floor::Statement &s, int column)
{
    return QString::fromUtf8(s.utf8(column));
}

// The floor's file: the same parts and elements, each written straight from its query.
class FloorWriter {
public:
    // Keeps references to the connection and the map, so both must outlive the writer. x_ writes
    // into bytes_ through a pointer, which is why bytes_ must stay declared before x_: members are
    // built in declaration order and destroyed in reverse.
    FloorWriter(Floor &floor, const QHash<QString, QString> &accountMap)
        : floor_(floor)
        , map_(accountMap)
        , x_(&bytes_)
    {
    }

    // Writes the whole document and returns it. bytes_ is not cleared at the start, so one writer
    // serves for one file. totalDebit is filled in along the way by ledger() and has a value only
    // after this call.
    QByteArray run()
    {
        x_.setAutoFormatting(true);
        x_.setAutoFormattingIndent(1);
        x_.writeStartDocument();
        // Called before the root element is started, so the declaration is attached to AuditFile,
        // the next element written.
        x_.writeDefaultNamespace(QStringLiteral("mf:nra:dgti:dxxxx:declaration:v1"));
        x_.writeStartElement(QStringLiteral("AuditFile"));
        header();
        masterFiles();
        ledger();
        x_.writeStartElement(QStringLiteral("SourceDocumentsMonthly"));
        invoices(true);
        payments();
        invoices(false);
        x_.writeEndElement();
        x_.writeEndElement();
        x_.writeEndDocument();
        return bytes_;
    }

private:
    void t(const QString &name, const QString &value) { x_.writeTextElement(name, value); }
    void start(const char *name) { x_.writeStartElement(QLatin1String(name)); }
    // Closes the innermost open element without naming it. Each start needs exactly one end; a
    // missing or extra call is not reported here but shifts the nesting of everything that
    // follows.
    void end() { x_.writeEndElement(); }

    // Wraps the amount in its own element and writes it twice, as the amount and as the currency
    // amount, because the currency is always EUR and no conversion applies.
    void amount(const char *name, qint64 cents)
    {
        start(name);
        t(QStringLiteral("Amount"), money(cents));
        t(QStringLiteral("CurrencyCode"), QStringLiteral("EUR"));
        t(QStringLiteral("CurrencyAmount"), money(cents));
        end();
    }
    void noTax()
    {
        start("TaxInformation");
        t(QStringLiteral("TaxType"), QStringLiteral("000"));
        t(QStringLiteral("TaxCode"), QStringLiteral("000000"));
        amount("TaxAmount", 0);
        end();
    }
    void vatTax(qint64 base, qint64 tax)
    {
        start("TaxInformation");
        t(QStringLiteral("TaxType"), QStringLiteral("100"));
        t(QStringLiteral("TaxCode"), QStringLiteral("100211"));
        t(QStringLiteral("TaxPercentage"), QStringLiteral("20"));
        t(QStringLiteral("TaxBase"), money(base));
        amount("TaxAmount", tax);
        end();
    }
    // Takes signed balances, positive for debit and negative for credit, and writes one opening
    // and one closing element with a non-negative value. Zero counts as debit. An opening of -5000
    // becomes OpeningCreditBalance 50.00. The two sides are chosen independently, so an account
    // may open in credit and close in debit.
    void balance(qint64 opening, qint64 closing)
    {
        t(opening >= 0 ? QStringLiteral("OpeningDebitBalance") : QStringLiteral("OpeningCreditBalance"),
          money(opening >= 0 ? opening : -opening));
        t(closing >= 0 ? QStringLiteral("ClosingDebitBalance") : QStringLiteral("ClosingCreditBalance"),
          money(closing >= 0 ? closing : -closing));
    }

    void header()
    {
        start("Header");
        for (const char *name : {"AuditFileVersion", "AuditFileCountry", "AuditFileRegion", "AuditFileDateCreated",
                                 "SoftwareCompanyName", "SoftwareID", "SoftwareVersion"})
            t(QLatin1String(name), QStringLiteral("x"));
        start("Company");
        Floor::Statement company(floor_.handle(), "SELECT eik, name, COALESCE(vat_number, '') FROM company");
        company.step();
        t(QStringLiteral("RegistrationNumber"), text(company, 0));
        t(QStringLiteral("Name"), text(company, 1));
        end();
        end();
    }

    void masterFiles()
    {
        start("MasterFilesMonthly");
        start("GeneralLedgerAccounts");
        // Each ledger line counts twice, as plus the amount on its debit account and minus the
        // amount on its credit account, so the sums are signed balances. The first sum covers
        // January and February, the second March. A March line of 100.00 from 411 to 702 adds
        // 10000 to 411 and -10000 to 702.
        Floor::Statement moves(floor_.handle(),
                               "SELECT code, SUM(CASE WHEN doc_date < '2025-03-01' THEN amount ELSE 0 END), "
                               "SUM(CASE WHEN doc_date >= '2025-03-01' THEN amount ELSE 0 END) FROM ("
                               "SELECT debit_code AS code, amount_cents AS amount, doc_date FROM ledger_lines "
                               "WHERE doc_date >= '2025-01-01' AND doc_date <= '2025-03-31' UNION ALL "
                               "SELECT credit_code, -amount_cents, doc_date FROM ledger_lines "
                               "WHERE doc_date >= '2025-01-01' AND doc_date <= '2025-03-31') GROUP BY code");
        QHash<QString, std::pair<qint64, qint64>> movement;
        while (moves.step())
            movement.insert(text(moves, 0), {moves.integer(1), moves.integer(2)});
        Floor::Statement accounts(floor_.handle(),
                                  "SELECT a.code, a.name, a.kind, COALESCE((SELECT SUM(o.amount_cents) FROM "
                                  "opening_balances o WHERE o.account_code = a.code AND o.fiscal_year = 2025), 0) "
                                  "FROM accounts a WHERE a.kind <> 'group' ORDER BY a.code");
        while (accounts.step()) {
            const QString code = text(accounts, 0);
            // Accounts without any movement are missing from the hash; value() then returns a pair
            // of zeros, so they are still listed with just their opening balance.
            const auto [before, during] = movement.value(code);
            start("Account");
            t(QStringLiteral("AccountID"), map_.value(code));
            t(QStringLiteral("AccountDescription"), text(accounts, 1));
            t(QStringLiteral("TaxpayerAccountID"), code);
            t(QStringLiteral("AccountType"), QStringLiteral("Bifunctional"));
            // The opening is the year's opening balance plus the movement before March; the
            // closing adds March itself. With 200.00 at the start of the year, 50.00 before March
            // and -30.00 in March, the account opens at 250.00 and closes at 220.00.
            balance(accounts.integer(3) + before, accounts.integer(3) + before + during);
            end();
        }
        end();
        parties();
        start("TaxTable");
        end();
        start("UOMTable");
        end();
        start("Products");
        end();
        end();
    }

    void parties()
    {
        Floor::Statement partners(floor_.handle(),
                                  "SELECT id, name, COALESCE(eik, ''), COALESCE(city, ''), COALESCE(country, '') "
                                  "FROM partners");
        // Partners are loaded first so that the balance rows need no join. The array holds name,
        // eik, city and country in that order, and the indexes used on p below depend on it.
        QHash<qint64, std::array<QString, 4>> names;
        while (partners.step())
            names.insert(partners.integer(0),
                         {text(partners, 1), text(partners, 2), text(partners, 3), text(partners, 4)});
        // Same signed sums as for the accounts, but per partner and account and limited to
        // accounts starting with 40 or 41. The amounts come from ledger lines since 1 January;
        // opening_balances is not consulted here.
        Floor::Statement balances(
            floor_.handle(),
            "SELECT partner_id, account, SUM(opening), SUM(movement), SUM(n) FROM ("
            "SELECT partner_id, debit_code AS account, CASE WHEN doc_date < '2025-03-01' THEN amount_cents ELSE 0 END "
            "AS opening, CASE WHEN doc_date >= '2025-03-01' THEN amount_cents ELSE 0 END AS movement, 1 AS n "
            "FROM ledger_lines WHERE partner_id IS NOT NULL AND doc_date >= '2025-01-01' AND doc_date <= '2025-03-31' "
            "UNION ALL SELECT partner_id, credit_code, CASE WHEN doc_date < '2025-03-01' THEN -amount_cents ELSE 0 END, "
            "CASE WHEN doc_date >= '2025-03-01' THEN -amount_cents ELSE 0 END, 1 FROM ledger_lines "
            "WHERE partner_id IS NOT NULL AND doc_date >= '2025-01-01' AND doc_date <= '2025-03-31') "
            "WHERE account LIKE '40%' OR account LIKE '41%' GROUP BY partner_id, account ORDER BY account, partner_id");
        QList<std::tuple<bool, qint64, qint64, qint64>> rows;
        // Each row becomes a customer flag (account starts with 41), the partner id, the opening,
        // and the closing as opening plus movement. Keeping the rows in a list lets the two
        // sections below be written from a single run of the query.
        while (balances.step())
            rows.append({text(balances, 1).startsWith(QLatin1String("41")), balances.integer(0), balances.integer(2),
                         balances.integer(2) + balances.integer(3)});
        for (const bool customers : {true, false}) {
            start(customers ? "Customers" : "Suppliers");
            for (const auto &[customer, id, opening, closing] : std::as_const(rows)) {
                if (customer != customers)
                    continue;
                const auto &p = names.value(id);
                start(customers ? "Customer" : "Supplier");
                start("CompanyStructure");
                t(QStringLiteral("RegistrationNumber"), p[1]);
                t(QStringLiteral("Name"), p[0]);
                start("Address");
                t(QStringLiteral("City"), p[2]);
                t(QStringLiteral("Country"), p[3]);
                end();
                t(QStringLiteral("RelatedParty"), QStringLiteral("N"));
                end();
                // Built from the partner's eik, while ledger, invoices and payments build the same
                // id from 100000000 plus the partner's row id. The references meet when a
                // partner's eik equals that number: partner 7 is 10100000007 elsewhere, which
                // calls for eik 100000007 here.
                t(customers ? QStringLiteral("CustomerID") : QStringLiteral("SupplierID"), QStringLiteral("10") + p[1]);
                t(QStringLiteral("AccountID"), customers ? QStringLiteral("411") : QStringLiteral("401"));
                balance(opening, closing);
                end();
            }
            end();
        }
    }

    void ledger()
    {
        Floor::Statement total(floor_.handle(), "SELECT COUNT(DISTINCT document_id), SUM(amount_cents) FROM ledger_lines "
                                                "WHERE doc_date BETWEEN '2025-03-01' AND '2025-03-31'");
        total.step();
        start("GeneralLedgerEntries");
        t(QStringLiteral("NumberOfEntries"), QString::number(total.integer(0)));
        t(QStringLiteral("TotalDebit"), money(total.integer(1)));
        // Debit and credit totals are the same sum, because every ledger line carries one amount
        // for both of its sides.
        t(QStringLiteral("TotalCredit"), money(total.integer(1)));
        totalDebit = money(total.integer(1));
        start("Journal");
        t(QStringLiteral("JournalID"), QStringLiteral("GL"));
        t(QStringLiteral("Description"), QStringLiteral("Счетоводни записи"));
        t(QStringLiteral("Type"), QStringLiteral("GLEntry"));
        Floor::Statement lines(floor_.handle(),
                               "SELECT d.id, d.type_code, d.number, d.basis, d.doc_date, substr(d.posted_at, 1, 10), "
                               "d.partner_id, d.kind, e.id, e.debit_code, e.credit_code, e.amount_cents, e.note "
                               "FROM documents d JOIN entries e ON e.document_id = d.id WHERE d.status = 'posted' AND "
                               "d.doc_date BETWEEN '2025-03-01' AND '2025-03-31' ORDER BY d.doc_date, d.id, e.line_no");
        // Zero means that no transaction is open yet, which works because the ids SQLite assigns
        // by itself start at 1. The grouping compares each id only with the previous row's, so the
        // query must keep a document's rows together, as sorting by date and then id does.
        qint64 current = 0;
        QString source;
        QString description;
        while (lines.step()) {
            const qint64 id = lines.integer(0);
            if (id != current) {
                // Closes the previous document's Transaction before opening the next. The last one
                // has no successor, so it is closed after the loop, and only if there was a row at
                // all.
                if (current != 0)
                    end();
                current = id;
                description = text(lines, 3);
                source = text(lines, 1) + QLatin1Char(' ') + text(lines, 2);
                start("Transaction");
                t(QStringLiteral("TransactionID"), QString::number(id));
                t(QStringLiteral("Period"), QString::number(Month));
                t(QStringLiteral("PeriodYear"), QString::number(Year));
                t(QStringLiteral("TransactionDate"), text(lines, 4));
                t(QStringLiteral("TransactionType"), text(lines, 1));
                t(QStringLiteral("Description"), description);
                t(QStringLiteral("SystemEntryDate"), text(lines, 4));
                t(QStringLiteral("GLPostingDate"), text(lines, 5));
                t(QStringLiteral("CustomerID"), QStringLiteral("10") + QString::number(100000000 + lines.integer(6)));
                t(QStringLiteral("SupplierID"), QStringLiteral("0"));
            }
            // One journal row yields two TransactionLine elements, debit first. The suffix keeps
            // their ids apart: row 57 becomes 57-D and 57-C. The 200,000 rows of the full fill
            // therefore produce 400,000 lines.
            for (const bool debit : {true, false}) {
                const QString account = text(lines, debit ? 9 : 10);
                start("TransactionLine");
                t(QStringLiteral("RecordID"), QStringLiteral("%1-%2").arg(lines.integer(8)).arg(debit ? 'D' : 'C'));
                t(QStringLiteral("AccountID"), map_.value(account));
                t(QStringLiteral("TaxpayerAccountID"), account);
                t(QStringLiteral("SourceDocumentID"), source);
                t(QStringLiteral("CustomerID"), QStringLiteral("10") + QString::number(100000000 + lines.integer(6)));
                t(QStringLiteral("SupplierID"), QStringLiteral("0"));
                t(QStringLiteral("Description"), text(lines, 12));
                amount(debit ? "DebitAmount" : "CreditAmount", lines.integer(11));
                // Only the side booked to a 453 account gets the VAT block. In a sale's fifth row
                // the 411 side is written without tax and the 4532 side with it. The journal row
                // does not hold the taxable base, so 0 is passed for it.
                if (account.startsWith(QLatin1String("453")))
                    vatTax(0, lines.integer(11));
                else
                    noTax();
                end();
            }
        }
        if (current != 0)
            end();
        end();
        end();
    }

    // Writes the sales or the purchase section with the same code; the flag selects the query, the
    // element names, the account and the debit or credit mark. Both queries must return their
    // columns in the same order, because the loop reads them by position. Documents without goods
    // lines do not appear, owing to the inner join.
    void invoices(bool sale)
    {
        start(sale ? "SalesInvoices" : "PurchaseInvoices");
        Floor::Statement lines(floor_.handle(),
                               sale ? "SELECT d.id, d.number, d.doc_date, d.partner_id, d.type_code, l.line_no, "
                                      "l.description, l.quantity_micros, l.price_micros, l.base_cents, l.vat_cents, "
                                      "l.account_code FROM documents d JOIN document_lines l ON l.document_id = d.id "
                                      "WHERE d.status = 'posted' AND d.kind = 'sell' AND d.doc_date BETWEEN "
                                      "'2025-03-01' AND '2025-03-31' ORDER BY d.doc_date, d.id, l.line_no"
                                    : "SELECT d.id, d.number, d.doc_date, d.partner_id, d.type_code, l.line_no, "
                                      "l.description, l.quantity_micros, l.price_micros, l.base_cents, l.vat_cents, "
                                      "l.account_code FROM documents d JOIN document_lines l ON l.document_id = d.id "
                                      "WHERE d.status = 'posted' AND d.kind IN ('buy', 'vop') AND d.doc_date BETWEEN "
                                      "'2025-03-01' AND '2025-03-31' ORDER BY d.doc_date, d.id, l.line_no");
        qint64 current = 0;
        qint64 net = 0;
        qint64 gross = 0;
        // Writes the totals of the open invoice and then closes the Invoice itself with the second
        // end. It reads net and gross by reference, so it has to run before they are reset for the
        // next document.
        const auto close = [&] {
            start("InvoiceDocumentTotals");
            t(QStringLiteral("NetTotal"), money(net));
            t(QStringLiteral("GrossTotal"), money(gross));
            end();
            end();
        };
        while (lines.step()) {
            const qint64 id = lines.integer(0);
            if (id != current) {
                if (current != 0)
                    close();
                current = id;
                net = 0;
                gross = 0;
                start("Invoice");
                t(QStringLiteral("InvoiceNo"), text(lines, 1));
                start(sale ? "CustomerInfo" : "SupplierInfo");
                t(sale ? QStringLiteral("CustomerID") : QStringLiteral("SupplierID"),
                  QStringLiteral("10") + QString::number(100000000 + lines.integer(3)));
                end();
                t(QStringLiteral("AccountID"), sale ? QStringLiteral("411") : QStringLiteral("401"));
                t(QStringLiteral("Period"), QString::number(Month));
                t(QStringLiteral("PeriodYear"), QString::number(Year));
                t(QStringLiteral("InvoiceDate"), text(lines, 2));
                t(QStringLiteral("InvoiceType"), QStringLiteral("01"));
                t(QStringLiteral("SelfBillingIndicator"), QStringLiteral("N"));
                t(QStringLiteral("GLPostingDate"), text(lines, 2));
                t(QStringLiteral("TransactionID"), QString::number(id));
            }
            start("InvoiceLine");
            t(QStringLiteral("LineNumber"), QString::number(lines.integer(5)));
            t(QStringLiteral("AccountID"), map_.value(text(lines, 11)));
            t(QStringLiteral("GoodsServicesID"), QStringLiteral("02"));
            t(QStringLiteral("ProductCode"), QStringLiteral("0000"));
            t(QStringLiteral("ProductDescription"), text(lines, 6));
            // Whole-number division, so a fraction of a unit would be cut off: 2,500,000 would be
            // written as 2. The quantities made by fillMonth are whole units.
            t(QStringLiteral("Quantity"), QString::number(lines.integer(7) / 1000000));
            t(QStringLiteral("InvoiceUOM"), QStringLiteral("H87"));
            // Converts millionths to cents, rounding half up: 3,333,333 becomes (3,333,333 +
            // 5,000) / 10,000 = 333, written as 3.33.
            t(QStringLiteral("UnitPrice"), money((lines.integer(8) + 5000) / 10000));
            t(QStringLiteral("TaxPointDate"), text(lines, 2));
            t(QStringLiteral("Description"), text(lines, 6));
            amount("InvoiceLineAmount", lines.integer(9));
            t(QStringLiteral("DebitCreditIndicator"), sale ? QStringLiteral("C") : QStringLiteral("D"));
            vatTax(lines.integer(9), lines.integer(10));
            end();
            net += lines.integer(9);
            gross += lines.integer(9) + lines.integer(10);
        }
        if (current != 0)
            close();
        end();
    }

    // Writes one Payment per bank or cash document and one PaymentLine per journal row that
    // touches a cash account on either side. Rows are grouped by the change of document id, as in
    // ledger() and invoices().
    void payments()
    {
        start("Payments");
        Floor::Statement lines(floor_.handle(),
                               "SELECT d.id, d.type_code, d.number, d.doc_date, d.basis, e.debit_code, e.credit_code, "
                               "e.amount_cents, e.note, d.partner_id FROM documents d JOIN entries e ON e.document_id = "
                               "d.id WHERE d.status = 'posted' AND d.kind IN ('bank', 'cash') AND d.doc_date BETWEEN "
                               "'2025-03-01' AND '2025-03-31' AND (e.debit_code IN (SELECT account_code FROM "
                               "cash_accounts) OR e.credit_code IN (SELECT account_code FROM cash_accounts)) "
                               "ORDER BY d.doc_date, d.id, e.line_no");
        qint64 current = 0;
        qint64 gross = 0;
        int number = 0;
        const auto close = [&] {
            start("PaymentDocumentTotals");
            t(QStringLiteral("GrossTotal"), money(gross));
            end();
            end();
        };
        while (lines.step()) {
            const qint64 id = lines.integer(0);
            if (id != current) {
                if (current != 0)
                    close();
                current = id;
                gross = 0;
                number = 0;
                start("Payment");
                t(QStringLiteral("PaymentRefNo"), text(lines, 1) + QLatin1Char(' ') + text(lines, 2));
                t(QStringLiteral("Period"), QString::number(Month));
                t(QStringLiteral("PeriodYear"), QString::number(Year));
                t(QStringLiteral("TransactionID"), QString::number(id));
                t(QStringLiteral("TransactionDate"), text(lines, 3));
                t(QStringLiteral("PaymentMethod"), QStringLiteral("03"));
                t(QStringLiteral("Description"), text(lines, 4));
            }
            const bool debit = text(lines, 5) == QLatin1String("503");
            start("PaymentLine");
            // Counts the lines written for this document, starting again at 1, so the numbers stay
            // consecutive even if some of its journal rows do not touch a cash account.
            t(QStringLiteral("LineNumber"), QString::number(++number));
            t(QStringLiteral("AccountID"), QStringLiteral("503"));
            t(QStringLiteral("CustomerID"), QStringLiteral("10") + QString::number(100000000 + lines.integer(9)));
            t(QStringLiteral("SupplierID"), QStringLiteral("0"));
            t(QStringLiteral("Description"), text(lines, 8));
            t(QStringLiteral("DebitCreditIndicator"), debit ? QStringLiteral("D") : QStringLiteral("C"));
            amount("PaymentLineAmount", lines.integer(7));
            end();
            // Receipts and payments out are both added as positive amounts, so the total is
            // turnover and not the net change: 5.00 in and 7.00 out give 12.00.
            gross += lines.integer(7);
        }
        if (current != 0)
            close();
        end();
    }

    Floor &floor_;
    const QHash<QString, QString> &map_;
    QByteArray bytes_;
    QXmlStreamWriter x_;

public:
    QString totalDebit;
};

// Counts opening tags in the finished text. The tag must be passed with its closing bracket, so
// that "<Transaction>" does not also match "<TransactionLine>" or "<TransactionID>". A tag written
// with attributes would not be counted.
qint64 occurrences(const QByteArray &xml, const char *tag)
{
    return xml.count(tag);
}

} // namespace

BENCH_CASE(saftMonth, "SAF-T file of a month", 95)
{
    const int invoices = options.quick ? 4000 : 20000;
    const int statements = options.quick ? 2000 : 10000;
    const QString path = filledCompany(options.dataDir, QStringLiteral("saft.orx"),
                                       QStringLiteral("%1 invoices and %2 journal lines").arg(invoices).arg(invoices * 5 + statements * 10),
                                       [&](const QString &p) { fillMonth(p, invoices, statements); });
    // Read once, outside the timed part, so the cost of working out the account codes is not
    // charged to the floor.
    QHash<QString, QString> accountMap;
    {
        const auto db = Database::open(path);
        for (const SaftAccountRow &row : SaftService(*db, QString()).accounts())
            accountMap.insert(row.code, row.saftCode);
    }
    const int rounds = options.quick ? 2 : 3;
    QList<double> programTimes;
    QList<double> floorTimes;
    QVariantList programValues;
    QVariantList floorValues;
    for (int round = 0; round < rounds; ++round) {
        QByteArray programFile;
        {
            // Both sides open the database before their timer starts, so connection setup is not
            // measured. Each round uses new connections, which keeps a connection's page cache
            // from carrying over to the next round.
            const auto db = Database::open(path);
            CpuTimer timer;
            timer.start();
            QString error;
            programFile = SaftService(*db, QStringLiteral("bench")).monthly(Year, Month, &error);
            programTimes << timer.elapsedMs();
            // An empty result means that the service declined to produce the file. The case prints
            // the reason and fails, since there would be nothing to compare with the floor.
            if (programFile.isEmpty()) {
                std::printf("the program refused the file: %s\n", qPrintable(error));
                return false;
            }
        }
        QByteArray floorFile;
        QString floorTotal;
        {
            Floor floor(path);
            CpuTimer timer;
            timer.start();
            FloorWriter writer(floor, accountMap);
            floorFile = writer.run();
            floorTimes << timer.elapsedMs();
            floorTotal = writer.totalDebit;
        }
        // Cuts the total out of the program's file as text. The search starts at
        // GeneralLedgerEntries, and 12 is the length of "<TotalDebit>", so the slice runs from
        // just after the tag to the next '<'. The floor's total comes from money(), so both sides
        // are compared as formatted strings.
        const auto programTotal = [&] {
            const qsizetype at = programFile.indexOf("<TotalDebit>", programFile.indexOf("<GeneralLedgerEntries>"));
            return QString::fromUtf8(programFile.mid(at + 12, programFile.indexOf('<', at + 12) - at - 12));
        }();
        programValues = {occurrences(programFile, "<Transaction>"), occurrences(programFile, "<TransactionLine>"),
                         occurrences(programFile, "<Invoice>"), occurrences(programFile, "<InvoiceLine>"),
                         occurrences(programFile, "<PaymentLine>"), programTotal};
        // The order must match programValues item by item. For the full fill the floor should
        // count 30,000 transactions, 400,000 transaction lines, 20,000 invoices, 80,000 invoice
        // lines and 100,000 payment lines.
        floorValues = {occurrences(floorFile, "<Transaction>"), occurrences(floorFile, "<TransactionLine>"),
                       occurrences(floorFile, "<Invoice>"), occurrences(floorFile, "<InvoiceLine>"),
                       occurrences(floorFile, "<PaymentLine>"), floorTotal};
        if (round == 0)
            std::printf("(files of %.1f MB and %.1f MB)\n", programFile.size() / 1e6, floorFile.size() / 1e6);
    }
    const Figure f = medianFigure(QStringLiteral("SAF-T file of a month (%1 invoices)").arg(invoices),
                                  QStringLiteral("file"), programTimes, floorTimes, QStringLiteral("aim ≤ 1.5×"));
    f.print();
    removeCompanyFile(path);
    return sameRows(f.name, programValues, floorValues);
}

} // namespace tuvel::bench
