// The demo company: an empty company file filled from the seed in one transaction.

#include "assets.h"
#include "cashaccounts.h"
#include "company.h"
#include "core/cashsets.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/ledgersets.h"
#include "demoadditions.h"
#include "demoprojects.h"
#include "payroll.h"
#include "postingrules.h"
#include "support.h"
#include "vat.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/document.h"
#include "core/documentrepository.h"
#include "core/periods.h"
#include "core/sqlvalues.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <map>

namespace tuvel {

namespace {

// A text of the seed; empty, never null, when the key is missing.
QString textOf(const QJsonObject &o, const char *key)
{
    // A missing key gives an undefined value, and toString() turns that, or a value that is not a
    // string, into a null text. A code or number written in the seed without quotes is therefore
    // read as empty, with no error.
    return textNotNull(o.value(QLatin1String(key)).toString());
}

// A missing key, or a value that is not an array, gives an empty array, so a loop over an absent
// section of the seed runs zero times instead of failing.
QJsonArray arrayOf(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toArray();
}

// A decimal written as a JSON string; the seed holds valid ones only, anything else stops the creation.
Decimal decimalOf(const QJsonValue &value)
{
    // toString() does not convert a JSON number: an unquoted 12.5 arrives here as an empty text,
    // so decimals in the seed have to be quoted.
    const QString text = value.toString();
    const std::optional<Decimal> number = Decimal::parse(text);
    if (!number)
        throw DbError(QStringLiteral("Невалидно число в демо данните: %1").arg(text));
    return *number;
}

// A quantity in whole thousandths, cut toward zero.
qint64 thousandthsOf(const QJsonValue &value)
{
    // Micros are millionths: "2.5" is 2 500 000 micros and gives 2500 thousandths. Digits past the
    // third decimal are dropped, so "0.0019" gives 1.
    return decimalOf(value).micros / 1000;
}

// The id a name map holds, 0 for a missing name.
qint64 idIn(const QHash<QString, qint64> &map, const QString &key)
{
    // Callers decide what 0 means: partners are allowed to be unknown and are passed on as 0 or
    // through idOrNull, while settlements and stock moves throw.
    return map.value(key, 0);
}

// Writes the seed inside the caller's transaction; every failure is a DbError.
class DemoWriter {
public:
    // The database, the company service and the seed are held by reference and not owned, so they
    // must outlive the writer. createDemo uses it as a temporary inside one statement.
    DemoWriter(const Database &db, const CompanyService &company, const QJsonObject &seed)
        : db_(db)
        , company_(company)
        , seed_(seed)
        , repo_(db)
    {
    }

    // The order of the steps matters, because later ones look up ids and rows left by earlier
    // ones. It is meant to run once per writer: the maps of ids are not cleared at the start.
    void write(const CompanyInfo &info, int year, const QString &chartPath)
    {
        // These three members are set before any other step, since the methods below read them
        // instead of taking them as parameters.
        representative_ = info.representative;
        companyIban_ = textOf(seed_.value(QLatin1String("company")).toObject(), "iban");
        year_ = year;

        company_.insertCompany(info);
        company_.insertChart(CompanyService::loadChart(chartPath));
        demo::addChartAccounts(db_);
        writeUsers();
        // Fills partners_, which the opening balances, the open items and the documents look up by
        // name. Run any later, those lookups would give 0 and the rows would lose their partner
        // without an error.
        writePartners();
        writeOpeningBalances();
        PostingRuleService::insertDefaults(db_);
        // The rule is added only when the seed has this supplier. Its rate is in micros of a
        // percent: 20000000 is 20 percent.
        if (idIn(partners_, demo::ElectricitySupplier) != 0) {
            db_.exec(QStringLiteral("INSERT INTO posting_rules (kind, match, debit, vat_rate_micros, note) "
                                    "VALUES (?, ?, '602', 20000000, 'Ел. енергия')"),
                     {rulekind::Partner, demo::ElectricitySupplier});
        }
        db_.exec(QStringLiteral("UPDATE company SET iban = ? WHERE id = 1"), {textOrNull(companyIban_)});
        writeCashAccounts();
        writeOpenItems();
        // Employees, and the fixed assets a few steps below, must be stored before the documents:
        // writing a payroll or depreciation document works its amounts out again and throws when
        // its lines differ.
        writeEmployees();
        demo::addDeclarationData(db_);
        writeFixedAssets();
        // Documents are written in the order of the seed. A payment finds the invoice it settles
        // among those already written, so the invoice has to stand before it.
        for (const QJsonValue &value : arrayOf(seed_, "documents"))
            writeDocument(value.toObject());
        // Comes after the documents, because the moves take both their document id and their date
        // from them.
        writeStock();
        demo::addProjects(db_);
        // The year's documents were posted as they came, not all on the day the demo is made.
        db_.exec(QStringLiteral("UPDATE documents SET posted_at = doc_date || 'T18:00:00' WHERE status = ? AND "
                                "posted_at > doc_date || 'T18:00:00'"),
                 {docstatus::Posted});
        // The key must match the one writeDocument builds: type code, a space, then the number
        // exactly as in the seed with its leading zeros. If it does not match, the template is
        // left out without an error.
        const qint64 electricity = idIn(documents_, QStringLiteral("ФП 0000004817"));
        if (electricity != 0) {
            db_.exec(QStringLiteral("INSERT INTO doc_templates (name, document_id, monthly, day, last_period) "
                                    "VALUES ('Ел. енергия', ?, 1, 2, ?)"),
                     {electricity, QStringLiteral("%1-11").arg(year_)});
        }
        // Set after the seed's documents, so the seed's figures stand whatever the insertions did
        // to the counters. The values must be plain JSON integers: a quoted "12" would be read as
        // 0, unlike the decimals, which need quotes.
        const QJsonObject next = seed_.value(QLatin1String("next_numbers")).toObject();
        for (auto it = next.begin(); it != next.end(); ++it)
            repo_.setNextNumber(it.key(), it.value().toInteger());
        // The UPDATE below changes only rows that exist, so the year's periods have to be there
        // first. A month without a row would be passed over with no error.
        PeriodService(db_, representative_).ensureYear(year_);
        // Closed only now, after every document, move and balance is in.
        for (const QJsonValue &month : arrayOf(seed_, "closed_months")) {
            db_.exec(QStringLiteral("UPDATE periods SET status = ?, closed_by = ?, "
                                    "closed_at = strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime') "
                                    "WHERE year = ? AND month = ?"),
                     {periodstatus::Closed, representative_, year_, int(month.toInteger())});
        }
        writeAudit(db_, access::System, QStringLiteral("Създадена демонстрационна фирма %1").arg(info.name),
                   QStringLiteral("company"));
        // All documents of the seed are in the file by now. What the three calls after this one
        // add is not there yet when it runs.
        VatService{db_, {}}.ensureAllEntries();
        demo::addTrade(db_);
        demo::addProduction(db_);
        demo::addBooksAndSaft(db_);
    }

private:
    void writeUsers() const
    {
        for (const QJsonValue &value : arrayOf(seed_, "users")) {
            const QJsonObject u = value.toObject();
            db_.exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES (?, ?, ?)"),
                     {textOf(u, "login"), textOf(u, "full_name"), textOf(u, "role")});
        }
    }

    void writePartners()
    {
        for (const QJsonValue &value : arrayOf(seed_, "partners")) {
            const QJsonObject p = value.toObject();
            // A country that is missing or not a string becomes BG; an empty string in the seed is
            // kept as it is.
            const QJsonValue country = p.value(QLatin1String("country"));
            const QSqlQuery q = db_.exec(
                QStringLiteral("INSERT INTO partners (name, role, eik, vat_number, city, address, country, iban) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {textOf(p, "name"), textOf(p, "role"), textOrNull(textOf(p, "eik")),
                 textOrNull(textOf(p, "vat_number")), textOf(p, "city"), textOrNull(textOf(p, "address")),
                 country.isString() ? country.toString() : QStringLiteral("BG"), textOrNull(textOf(p, "iban"))});
            // The rest of the seed refers to partners by name. If two share a name, both rows are
            // stored but the later id replaces the earlier one here.
            partners_.insert(textOf(p, "name"), q.lastInsertId().toLongLong());
        }
    }

    // The opening balances, split per partner by the open items of the account.
    void writeOpeningBalances() const
    {
        // Account, then partner id, then the sum of its open items. Items with a missing or
        // unknown partner gather under id 0. The inner map is ordered, so an account's rows are
        // written by ascending partner id.
        QHash<QString, std::map<qint64, Money>> itemSums;
        for (const QJsonValue &value : arrayOf(seed_, "open_items")) {
            const QJsonObject item = value.toObject();
            const QString account = textOf(item, "account");
            Money amount = money(item.value(QLatin1String("amount")));
            // Open items carry positive amounts, while balances of accounts beginning with 40 are
            // negative on the credit side. Turning the sign lets the items be subtracted from the
            // balance below.
            if (account.startsWith(QLatin1String("40")))
                amount = -amount;
            itemSums[account][idIn(partners_, textOf(item, "partner"))] += amount;
        }
        // Only accounts listed here get rows. Open items on an account without an opening balance
        // add nothing to this table.
        const QJsonObject balances = seed_.value(QLatin1String("opening_balances")).toObject();
        for (auto it = balances.begin(); it != balances.end(); ++it) {
            // What is left of the balance after the partners' shares. With -1000.00 on an account
            // 401 and one open item of 600.00, the partner's row gets -600.00 and the row without
            // a partner gets -400.00. The rows of an account add up to its balance in the seed,
            // even when the items exceed it and the rest changes sign.
            Money rest = money(it.value());
            for (const auto &[partnerId, sum] : itemSums.value(it.key())) {
                db_.exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, partner_id, "
                                        "amount_cents) VALUES (?, ?, ?, ?)"),
                         {it.key(), year_, idOrNull(partnerId), sum.cents});
                rest -= sum;
            }
            // An account without open items comes here with its whole balance. A rest of zero
            // writes no row.
            if (rest.cents != 0) {
                db_.exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, amount_cents) "
                                        "VALUES (?, ?, ?)"),
                         {it.key(), year_, rest.cents});
            }
        }
    }

    void writeCashAccounts() const
    {
        // The first bank account of the seed becomes the default: NOT EXISTS is worked out before
        // the row goes in, so three accounts on an empty table get 1, 0 and 0.
        for (const QJsonValue &value : arrayOf(seed_, "bank_accounts")) {
            const QJsonObject a = value.toObject();
            db_.exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, iban, bic, is_default) "
                                    "VALUES (?, ?, ?, ?, ?, NOT EXISTS (SELECT 1 FROM cash_accounts "
                                    "WHERE kind = ?))"),
                     {cashkind::Bank, textOf(a, "name"), textOf(a, "account"), textOf(a, "iban"), textOf(a, "bic"),
                      cashkind::Bank});
        }
        CashAccountService::seedDefaults(db_, companyIban_);
    }

    void writeOpenItems() const
    {
        // Amounts are stored with the sign they have in the seed, unlike in writeOpeningBalances:
        // a supplier's item of 600.00 is 60000 cents here, while its share of the opening balance
        // is -60000.
        for (const QJsonValue &value : arrayOf(seed_, "open_items")) {
            const QJsonObject item = value.toObject();
            db_.exec(QStringLiteral("INSERT INTO open_items (partner_id, account_code, number, doc_date, due_date, "
                                    "amount_cents) VALUES (?, ?, ?, ?, ?, ?)"),
                     {idOrNull(idIn(partners_, textOf(item, "partner"))), textOf(item, "account"),
                      textOf(item, "number"), textOf(item, "date"), textOf(item, "due"),
                      money(item.value(QLatin1String("amount"))).cents});
        }
    }

    void writeEmployees() const
    {
        // The payroll documents of the seed are checked against a calculation for their month, so
        // a changed salary here needs the matching change in their lines.
        for (const QJsonValue &value : arrayOf(seed_, "employees")) {
            const QJsonObject e = value.toObject();
            db_.exec(QStringLiteral("INSERT INTO employees (name, position, contract_kind, hired_on, salary_cents, "
                                    "iban) VALUES (?, ?, ?, ?, ?, ?)"),
                     {textOf(e, "name"), textOf(e, "position"), textOf(e, "contract_kind"), textOf(e, "hired"),
                      money(e.value(QLatin1String("salary"))).cents, textOrNull(textOf(e, "iban"))});
        }
    }

    void writeFixedAssets() const
    {
        const QString openingUntil = textOf(seed_, "fixed_assets_opening_until");
        for (const QJsonValue &value : arrayOf(seed_, "fixed_assets")) {
            const QJsonObject a = value.toObject();
            // One accumulated figure opens both the accounting and the tax depreciation, although
            // each has its own rate. The date up to which it counts is shared by all assets of the
            // seed.
            const Money accumulated = money(a.value(QLatin1String("accumulated")));
            db_.exec(QStringLiteral("INSERT INTO fixed_assets (inventory_no, name, account_code, depreciation_code, "
                                    "expense_code, tax_category, commissioned_on, cost_cents, rate_micros, "
                                    "tax_rate_micros, opening_accumulated_cents, opening_tax_accumulated_cents, "
                                    "opening_until) VALUES (?, ?, ?, '241', '603', ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {textOf(a, "inventory_no"), textOf(a, "name"), textOf(a, "account"), textOf(a, "category"),
                      textOf(a, "commissioned"), money(a.value(QLatin1String("cost"))).cents,
                      decimalOf(a.value(QLatin1String("rate"))).micros,
                      decimalOf(a.value(QLatin1String("tax_rate"))).micros, accumulated.cents, accumulated.cents,
                      openingUntil});
        }
    }

    // Stores one document as a draft, adds its settlements, posts it if the seed says so, and then
    // adds what hangs on it: payroll lines, depreciation rows or the bank statement. The id goes
    // into documents_ for later documents and stock moves.
    void writeDocument(const QJsonObject &o)
    {
        const std::optional<DocType> type = repo_.docType(textOf(o, "type"));
        if (!type)
            throw DbError(QStringLiteral("Непознат вид документ в демо данните."));

        Document doc;
        doc.typeCode = type->code;
        doc.kind = storedDocKind(type->kind); // refused when written, if the table does not place it
        doc.number = textOf(o, "number");
        doc.date = fromIsoDate(textOf(o, "date"));
        doc.partnerId = idIn(partners_, textOf(o, "partner"));
        doc.partnerName = textOf(o, "label");
        doc.basis = textOf(o, "basis");
        doc.paid = o.value(QLatin1String("paid")).toBool();
        if (o.contains(QLatin1String("due")))
            doc.dueDate = fromIsoDate(textOf(o, "due"));
        // The base and the amount are set only when their keys are present, so a document without
        // VAT stays distinct from one with a VAT of zero.
        if (o.contains(QLatin1String("vat_base")))
            doc.vatBase = money(o.value(QLatin1String("vat_base")));
        if (o.contains(QLatin1String("vat_amount")))
            doc.vatAmount = money(o.value(QLatin1String("vat_amount")));
        // The rate is worked back from the amounts and rounded to a whole percent, which absorbs
        // the rounding to cents: 2.47 on 12.34 is 24700 / 1234 = 20.02, so 20, stored as 20 000
        // 000 micros. A zero or negative base sets no rate here, which also avoids dividing by
        // zero.
        if (doc.vatBase && doc.vatAmount && doc.vatBase->cents > 0)
            doc.vatRate = Decimal{roundedDivide(doc.vatAmount->cents * 100, doc.vatBase->cents) * 1'000'000};
        // A line is an array read by position: debit, credit, amount, note, partner name. It may
        // end after the amount, because at() past the end gives an undefined value, hence an empty
        // note and partner 0.
        for (const QJsonValue &value : arrayOf(o, "lines")) {
            const QJsonArray l = value.toArray();
            EntryLine line;
            line.debit = l.at(0).toString();
            line.credit = l.at(1).toString();
            line.amount = money(l.at(2));
            line.note = l.at(3).toString();
            line.partnerId = idIn(partners_, l.at(4).toString());
            doc.lines.append(line);
        }

        const bool posted = o.value(QLatin1String("posted")).toBool();
        std::optional<qint64> sequence;
        // A draft loses any number the seed gives it and gets no sequence. For a posted document
        // of an automatically numbered type the sequence is the number's value: "0000004817" gives
        // 4817, and a number that is not all digits gives 0. Other types pass no sequence.
        if (!posted) {
            doc.number.clear();
        } else if (type->isAuto() && !doc.number.isEmpty()) {
            bool ok = false;
            const qint64 n = doc.number.toLongLong(&ok, 10);
            sequence = ok ? n : 0;
        }
        // How an invoice was paid when not by bank, for its print.
        DocExtras extras;
        extras.paymentMethod = textOf(o, "payment");
        // The extras are handed over only when the seed names a payment method; otherwise the
        // stamp carries a null pointer.
        const qint64 id =
            repo_.insertDraft(doc, sequence, DraftStamp{{}, extras.paymentMethod.isEmpty() ? nullptr : &extras});
        doc.id = id;
        // Type code, space, number. Drafts have had their number cleared, so drafts of one type
        // share a key and the last one written holds it; only numbered documents can be told apart
        // by later lookups.
        documents_.insert(doc.typeCode + QLatin1Char(' ') + doc.number, id);

        // Settlements go in while the paying document is a draft: a posted one refuses them.
        for (const QJsonValue &value : arrayOf(o, "settles")) {
            const QJsonObject s = value.toObject();
            const qint64 invoice = idIn(documents_, textOf(s, "document"));
            if (invoice == 0)
                throw DbError(QStringLiteral("Демо данни: непознат документ за плащане."));
            db_.exec(QStringLiteral("INSERT INTO settlements (payment_doc_id, line_no, invoice_doc_id, amount_cents) "
                                    "VALUES (?, ?, ?, ?)"),
                     {id, int(s.value(QLatin1String("line")).toInteger()), invoice,
                      money(s.value(QLatin1String("amount"))).cents});
        }
        if (posted)
            repo_.markPosted(doc, doc.number, std::nullopt, representative_);
        // Both attach methods compare the document's lines with a fresh calculation and throw on a
        // difference, which also undoes the document just written, since everything is in one
        // transaction.
        if (o.value(QLatin1String("payroll")).toBool())
            company_.attachDemoPayroll(id, doc);
        if (o.value(QLatin1String("depreciation")).toBool())
            company_.attachDemoDepreciation(id, doc);
        // Needs both the bank statement type and the key; a statement without these details stays
        // a plain document. The document's number serves as the reference, and the account is 503
        // for every such row.
        if (doc.typeCode == doctype::BankStatement && o.contains(QLatin1String("statement"))) {
            const QJsonObject s = o.value(QLatin1String("statement")).toObject();
            db_.exec(QStringLiteral("INSERT INTO bank_statements (document_id, account_code, iban, statement_ref, "
                                    "statement_date, opening_cents, closing_cents, file_name, imported_by) "
                                    "VALUES (?, '503', ?, ?, ?, ?, ?, 'въведено ръчно', ?)"),
                     {id, textNotNull(companyIban_), doc.number, isoDate(doc.date),
                      money(s.value(QLatin1String("opening"))).cents, money(s.value(QLatin1String("closing"))).cents,
                      representative_});
        }
    }

    void writeStock()
    {
        const QJsonObject stock = seed_.value(QLatin1String("stock")).toObject();
        const QString firstDay = isoDate(QDate(year_, 1, 1));
        for (const QJsonValue &value : arrayOf(stock, "items")) {
            const QJsonObject item = value.toObject();
            const QSqlQuery q = db_.exec(QStringLiteral("INSERT INTO stock_items (code, name, unit) VALUES (?, ?, ?)"),
                                         {textOf(item, "code"), textOf(item, "name"), textOf(item, "unit")});
            const qint64 id = q.lastInsertId().toLongLong();
            // Registered before the check on quantity, so an item without opening stock still has
            // its row and can be named by the moves below.
            items_.insert(textOf(item, "code"), id);
            const qint64 quantity = thousandthsOf(item.value(QLatin1String("opening_qty")));
            if (quantity == 0)
                continue;
            const Money price = money(item.value(QLatin1String("price")));
            // The opening move belongs to no document and is dated 1 January. Thousandths times
            // cents is divided by 1000 once, at the end: 12.5 units at 3.20 is 12500 * 320 / 1000
            // = 4000 cents.
            db_.exec(QStringLiteral("INSERT INTO stock_moves (item_id, move_date, qty_milli, value_cents, note) "
                                    "VALUES (?, ?, ?, ?, 'Начална наличност')"),
                     {id, firstDay, quantity, roundedDivide(quantity * price.cents, 1000)});
        }
        for (const QJsonValue &value : arrayOf(stock, "moves")) {
            const QJsonObject move = value.toObject();
            const qint64 document = idIn(documents_, textOf(move, "document"));
            const qint64 item = idIn(items_, textOf(move, "item"));
            if (document == 0 || item == 0)
                throw DbError(QStringLiteral("Демо данни: непознат документ или стока в движенията."));
            // The move takes its date from the document's own row, so the two cannot differ. The
            // document id is bound last, because its placeholder stands in the WHERE clause.
            db_.exec(QStringLiteral("INSERT INTO stock_moves (item_id, document_id, move_date, qty_milli, value_cents) "
                                    "SELECT ?, id, doc_date, ?, ? FROM documents WHERE id = ?"),
                     {item, thousandthsOf(move.value(QLatin1String("qty"))),
                      money(move.value(QLatin1String("value"))).cents, document});
        }
    }

    const Database &db_;
    const CompanyService &company_;
    const QJsonObject &seed_;
    DocumentRepository repo_;
    QString representative_;
    QString companyIban_;
    int year_ = 0;
    // Ids by the names the seed uses: the partner's name, the document's type code with its
    // number, the item's code. Each map is filled by the method that inserts the rows; read before
    // that, it yields 0.
    QHash<QString, qint64> partners_;
    QHash<QString, qint64> documents_;
    QHash<QString, qint64> items_;
};

} // namespace

OpResult CompanyService::createDemo() const
{
    return createDemo(DemoSeed);
}

OpResult CompanyService::createDemo(const QString &seedPath) const
{
    return transact(db_, [&]() -> OpResult {
        // Checked inside the transaction, together with the writing it guards. A file that already
        // has a company gets an ordinary failed result, not an exception.
        if (isInitialized())
            return fail(QStringLiteral("Файлът вече съдържа фирма."));
        const QJsonObject seed = readJson(seedPath);
        const QJsonObject c = seed.value(QLatin1String("company")).toObject();
        CompanyInfo info;
        info.name = textOf(c, "name");
        info.eik = textOf(c, "eik");
        info.vatNumber = textOf(c, "vat_number");
        info.address = textOf(c, "address");
        info.representative = textOf(c, "representative");
        info.accountingBasis = textOf(c, "accounting_basis");
        info.currency = textOf(c, "currency");
        info.vatPeriod = textOf(c, "vat_period");
        info.vatRegisteredOn = fromIsoDate(textOf(c, "vat_registered_on"));
        // Must be a plain JSON integer: a quoted year would be read as 0, and the year goes into
        // opening balances, periods and the date of the opening stock.
        const int year = int(seed.value(QLatin1String("fiscal_year")).toInteger());
        // The seed names only the chart's file. It is looked up among the built-in resources even
        // when the seed itself comes from another path.
        const QString chartPath = QStringLiteral(":/seed/") + textOf(seed, "chart");

        DemoWriter(db_, *this, seed).write(info, year, chartPath);
        return {};
    });
}

// Works out the payroll for the month of the document's date and stores its lines only if the
// document's entries agree with the totals to the cent.
void CompanyService::attachDemoPayroll(qint64 documentId, const Document &doc) const
{
    const PayrollService service{db_, {}};
    const Payroll payroll = service.calculate(doc.date.year(), doc.date.month());
    const PayrollRow total = payroll.total();
    // The order is part of the check: the document's lines must be gross pay, employer's
    // contributions, employee's contributions and tax, in that sequence.
    const QList<Money> expected{total.gross_cents, total.employer_cents, total.employee_cents, total.tax_cents};
    // Comparing the sizes first keeps at(i) inside the document's lines: with three or five lines
    // the loop does not start.
    bool agrees = doc.lines.size() == expected.size();
    for (qsizetype i = 0; agrees && i < expected.size(); ++i)
        agrees = doc.lines.at(i).amount == expected.at(i);
    if (!agrees)
        throw DbError(QStringLiteral("Демо данни: ведомостта не съответства на изчислението."));
    // Kept as a posted payroll keeps its lines, with what they were worked out with.
    service.storeLines(documentId, payroll);
}

// Writes one depreciation row for each asset with something due in the document's month, and
// requires the document to have a single line equal to the sum of the accounting amounts.
void CompanyService::attachDemoDepreciation(qint64 documentId, const Document &doc) const
{
    const AssetService assets{db_, {}};
    const int year = doc.date.year();
    const int month = doc.date.month();
    Money sum;
    for (const FixedAsset &asset : assets.assets()) {
        const Money amount = assets.dueFor(asset, year, month, false);
        const Money tax = assets.dueFor(asset, year, month, true);
        // An asset is skipped only when both amounts are zero. One that is written off in the
        // accounts but still has tax depreciation keeps its row.
        if (amount.cents == 0 && tax.cents == 0)
            continue;
        db_.exec(QStringLiteral("INSERT INTO asset_depreciation (asset_id, year, month, document_id, amount_cents, "
                                "tax_cents) VALUES (?, ?, ?, ?, ?, ?)"),
                 {asset.id, year, month, documentId, amount.cents, tax.cents});
        // Tax amounts stay out of the sum. With one asset due 100.00 and 120.00 for tax, and
        // another due 0.00 and 50.00 for tax, two rows are written and the document's line must be
        // 100.00.
        sum += amount;
    }
    // The rows above go with the transaction when the line disagrees.
    if (doc.lines.size() != 1 || doc.lines.first().amount != sum)
        throw DbError(QStringLiteral("Демо данни: амортизациите не съответстват на плана."));
}

} // namespace tuvel
