// The VAT books of a busy month: the sales ledger, the purchase ledger and the return, as the filing of the month
// makes them (VatService::books), against the floor, which reads the deals and the month's posted VAT entries
// once, in the same order and columns, makes each document's row of either ledger with its columns' amounts, and
// adds the totals and the return's cells. Run at one tenth of the month and at the whole of it.

#include "bench.h"
#include "company.h"

#include "core/database.h"
#include "core/money.h"
#include "services/vat.h"

#include <QDate>
#include <QHash>
#include <QMap>

#include <algorithm>
#include <array>
#include <cstdio>

namespace tuvel::bench {

namespace {

// `count` posted invoices of March 2026: three in five sales (every tenth at 9 %, every 25th an intra-community
// supply), the others purchases (every 20th an intra-community acquisition).
void fillVatMonth(const QString &path, int count)
{
    Floor floor(path);
    // Partners whose id divides by three get a VAT number. The rest keep what they had, so the
    // ledgers' fallback from VAT number to eik can be exercised as well.
    floor.exec("UPDATE partners SET vat_number = 'BG' || eik WHERE id % 3 = 0");
    // One transaction spans the whole fill; without it every insert would commit by itself.
    floor.exec("BEGIN");
    Floor::Statement document(floor.handle(),
                              "INSERT INTO documents (type_code, kind, number, number_seq, doc_date, partner_id, basis, "
                              "vat_base_cents, vat_amount_cents) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Floor::Statement line(floor.handle(), "INSERT INTO entries (document_id, line_no, debit_code, credit_code, "
                                          "amount_cents) VALUES (?, 1, ?, ?, ?)");
    Floor::Statement entry(floor.handle(), "INSERT INTO vat_entries (document_id, deal_code, base_cents, vat_cents, "
                                           "rate_micros, period) VALUES (?, ?, ?, ?, ?, '2026-03')");
    for (qint64 i = 0; i < count; ++i) {
        const bool sale = i % 5 < 3;
        // The remainders agree with the split by five: multiples of 25 and numbers ending in 1 are
        // sales, and i % 20 == 3 leaves 3 by five, a purchase. The two special sales cannot meet,
        // as a multiple of 25 ends in 0 or 5.
        const QByteArray deal = sale ? (i % 25 == 0 ? "ВОД" : i % 10 == 1 ? "09" : "20") : (i % 20 == 3 ? "ВОП" : "ПДК");
        const qint64 rate = deal == "09" ? 9000000 : deal == "ВОД" ? 0 : 20000000;
        // Bases run from 1000 to 500999 cents and depend on i alone, so each fill of the same size
        // gives the same books.
        const qint64 base = 1000 + (i * 7919) % 500000;
        // The rate is in millionths of a percent, hence the divisor: for i = 10 the base is 80190
        // and 20000000 / 100000000 of it is 16038.
        const qint64 vat = mulDivRound(base, rate, 100000000);
        document.bind(1, sale ? QByteArray("ФА") : deal == "ВОП" ? QByteArray("ПР") : QByteArray("ФП"));
        document.bind(2, sale ? QByteArray("sell") : deal == "ВОП" ? QByteArray("vop") : QByteArray("buy"));
        document.bind(3, QByteArray::number(i + 1).rightJustified(10, '0')).bind(4, i + 1);
        // Since i stays below count, i * 31 / count runs from 0 to 30: the dates climb from 1 to
        // 31 March and stay inside the period.
        document.bind(5, QDate(2026, 3, 1).addDays(int(i * 31 / count)).toString(Qt::ISODate).toUtf8());
        document.bind(6, 1 + i % Partners).bind(7, "Стоки по поръчка " + QByteArray::number(i % 977));
        document.bind(8, base).bind(9, vat);
        document.step();
        document.done();
        // Read before the journal line goes in, because that insert would replace the last row id.
        const qint64 id = floor.lastInsertId();
        line.bind(1, id).bind(2, sale ? QByteArray("411") : QByteArray("602"));
        line.bind(3, sale ? QByteArray("702") : QByteArray("401")).bind(4, base + vat);
        line.step();
        line.done();
        entry.bind(1, id).bind(2, deal).bind(3, base).bind(4, vat).bind(5, rate);
        entry.step();
        entry.done();
        // These documents come back from the ledger query as two rows, which floorBooks has to
        // fold into one ledger row.
        if (i % 50 == 7) {
            // A second entry: part of the invoice exempt.
            entry.bind(1, id).bind(2, sale ? QByteArray("ОСВ") : QByteArray("БДК")).bind(3, base / 3).bind(4, 0).bind(5, 0);
            entry.step();
            entry.done();
        }
    }
    // The ledger query takes posted documents only, so without this update the floor's books would
    // be empty.
    floor.exec("UPDATE documents SET status = 'posted', posted_by = 'bench'");
    // The changes captured during the fill are dropped here, so they do not stay behind as pending
    // audit work.
    floor.exec("DELETE FROM audit_pending");
    floor.exec("COMMIT");
    // A checkpoint cannot run inside the transaction, so it follows COMMIT. It moves the log into
    // the database file and empties it, so the timed reads start without the fill's log.
    floor.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

struct FloorDeal {
    // Each value is a ledger column number and indexes the 26-element arrays directly, so it must
    // stay below 26; 0 means the deal has no such column.
    int columns[4] = {0, 0, 0, 0}; // sale base, sale VAT, purchase base, purchase VAT
    bool inTotal = false;
    // When set, the VAT is added to the purchase base, as it cannot be deducted.
    bool noCredit = false;
};

struct FloorRow {
    // Zero means that no document has been started; flush relies on it.
    qint64 document = 0;
    QString docCode;
    QString number;
    QString date;
    QString taxId;
    QString name;
    QString basis;
    // One entry outside the return turns this off for the whole document, which is still listed in
    // its ledger but left out of the totals.
    bool inReturn = true;
    std::array<qint64, 26> amounts{}; // by column
    // Tells a column written with a zero amount from one not written at all; the check counts the
    // written ones.
    std::array<bool, 26> present{};
};

struct FloorBooks {
    QList<FloorRow> sales;
    QList<FloorRow> purchases;
    std::array<qint64, 26> salesTotals{};
    std::array<qint64, 26> purchaseTotals{};
    QMap<QString, qint64> cells;
};

// Makes one pass over the entries: those of one document are gathered into `row` and the two
// amount arrays, and flush turns them into ledger rows when the document id changes. The cells are
// then picked from the totals.
FloorBooks floorBooks(Floor &floor, const QByteArray &period)
{
    QHash<QByteArray, FloorDeal> deals;
    {
        Floor::Statement q(floor.handle(), "SELECT code, COALESCE(sale_base, 0), COALESCE(sale_vat, 0), "
                                           "COALESCE(purchase_base, 0), COALESCE(purchase_vat, 0), in_total, no_credit "
                                           "FROM vat_deals");
        while (q.step()) {
            FloorDeal d;
            for (int c = 0; c < 4; ++c)
                d.columns[c] = int(q.integer(1 + c));
            d.inTotal = q.integer(5) != 0;
            d.noCredit = q.integer(6) != 0;
            deals.insert(q.text(0), d);
        }
        q.done();
    }
    FloorBooks books;
    // Ordering by date, document and entry keeps a document's entries together; if they were
    // mixed, it would split into several ledger rows. The join to `r` matches for the four note
    // types alone, so r.number is null for other documents.
    Floor::Statement q(
        floor.handle(),
        "SELECT d.id, d.type_code, d.kind, COALESCE(CASE WHEN v.doc_code IN ('91', '92', '93', '94') THEN "
        "(SELECT r.number FROM documents r WHERE r.id = d.related_doc_id) WHEN v.doc_code = '07' THEN d.note_reason "
        "END, d.number, ''), CASE WHEN d.type_code IN ('ПКИ', 'ПДИ') THEN COALESCE(d.tax_event_date, d.doc_date) "
        "ELSE d.doc_date END, d.basis, COALESCE(dp.partner_name, p.name, d.partner_label, ''), "
        "COALESCE(dp.partner_vat_number, p.vat_number, ''), COALESCE(dp.partner_eik, p.eik, ''), "
        "d.storno_of IS NOT NULL, v.deal_code, v.base_cents, v.vat_cents, COALESCE(v.doc_code, ''), v.in_return, "
        "r.number, r.doc_date "
        "FROM vat_entries v JOIN documents d ON d.id = v.document_id LEFT JOIN partners p ON p.id = d.partner_id "
        "LEFT JOIN documents r ON r.id = CASE WHEN d.type_code IN ('КИ', 'ДИ', 'ПКИ', 'ПДИ') "
        "THEN COALESCE(d.related_doc_id, d.storno_of) END "
        "LEFT JOIN document_parties dp ON dp.document_id = d.id "
        "WHERE v.period = ? AND d.status = 'posted' ORDER BY d.doc_date, d.id, v.id");
    q.bind(1, period);
    FloorRow row;
    // Index 0 is the sales ledger and 1 the purchase ledger. A document may reach both, through
    // one deal with columns in each or through several entries.
    bool reaches[2] = {false, false};
    QByteArray kind;
    QByteArray type;
    bool storno = false;
    std::array<qint64, 26> sale{};
    std::array<qint64, 26> purchase{};
    std::array<bool, 26> salePresent{};
    std::array<bool, 26> purchasePresent{};
    const auto flush = [&] {
        // The first entry read calls flush before any document is gathered, and an empty month
        // reaches it once after the loop.
        if (row.document == 0)
            return;
        // The code is derived only when no entry carried one. The order of the tests matters: kind
        // "vop" wins over the type, and a ДИ that is also a storno gets 02, not 03.
        if (row.docCode.isEmpty()) {
            row.docCode = kind == "vop"  ? QStringLiteral("09")
                : type == "ДИ"           ? QStringLiteral("02")
                : storno || type == "КИ" ? QStringLiteral("03")
                                         : QStringLiteral("01");
        }
        if (reaches[0]) {
            // A copy, because the same row may go into the purchase ledger too, with other
            // amounts.
            FloorRow r = row;
            r.amounts = sale;
            r.present = salePresent;
            // Columns 9 and 10 count as written in every sales row, even at zero; otherwise the
            // column counts compared in checkOf would differ from the program's.
            r.present[9] = r.present[10] = true;
            if (r.inReturn) {
                for (int c = 0; c < 26; ++c)
                    books.salesTotals[size_t(c)] += sale[size_t(c)];
            }
            books.sales.append(std::move(r));
        }
        if (reaches[1]) {
            FloorRow r = row;
            r.amounts = purchase;
            r.present = purchasePresent;
            if (r.inReturn) {
                for (int c = 0; c < 26; ++c)
                    books.purchaseTotals[size_t(c)] += purchase[size_t(c)];
            }
            books.purchases.append(std::move(r));
        }
    };
    while (q.step()) {
        const qint64 id = q.integer(0);
        if (id != row.document) {
            // The finished document must be flushed before its fields and amounts are reset below.
            flush();
            row = FloorRow{};
            row.document = id;
            type = q.text(1);
            kind = q.text(2);
            row.number = QString::fromUtf8(q.utf8(3));
            row.date = QString::fromUtf8(q.utf8(4));
            // A note's basis names the invoice it corrects, as the program's ledger says it.
            row.basis = q.isNull(15) ? QString::fromUtf8(q.utf8(5))
                                     : QStringLiteral("Към ф-ра %1").arg(QString::fromUtf8(q.utf8(15)));
            row.name = QString::fromUtf8(q.utf8(6));
            // The VAT number comes first; the eik stands in when it is empty.
            row.taxId = QString::fromUtf8(q.utf8(7).isEmpty() ? q.utf8(8) : q.utf8(7));
            storno = q.integer(9) != 0;
            reaches[0] = reaches[1] = false;
            sale.fill(0);
            purchase.fill(0);
            salePresent.fill(false);
            purchasePresent.fill(false);
        }
        // The key is a view of the statement's own text, made without a copy; it serves this
        // lookup alone and must not be kept past the next step.
        const auto deal = deals.constFind(QByteArray::fromRawData(q.utf8(10).data(), q.utf8(10).size()));
        const qint64 base = q.integer(11);
        const qint64 vat = q.integer(12);
        if (row.docCode.isEmpty() && !q.utf8(13).isEmpty())
            row.docCode = QString::fromUtf8(q.utf8(13));
        // Stays false once any entry of the document is outside the return.
        row.inReturn = row.inReturn && q.integer(14) != 0;
        // An entry with an unknown deal adds no amounts, though its document code and return flag
        // have already been taken into account above.
        if (deal == deals.constEnd())
            continue;
        // Amounts are summed, so two entries of a document with the same deal share one column.
        const auto add = [](std::array<qint64, 26> &to, std::array<bool, 26> &present, int column, qint64 amount) {
            to[size_t(column)] += amount;
            present[size_t(column)] = true;
        };
        if (deal->columns[0] != 0 || deal->columns[1] != 0) {
            reaches[0] = true;
            if (deal->columns[0] != 0)
                add(sale, salePresent, deal->columns[0], base);
            if (deal->columns[1] != 0) {
                add(sale, salePresent, deal->columns[1], vat);
                // Column 10 gathers the VAT of all sales columns, whichever column the deal itself
                // names.
                add(sale, salePresent, 10, vat);
            }
            // Column 9 is the total base. A deal without this flag shows its base in its own
            // column and leaves the total alone.
            if (deal->inTotal)
                add(sale, salePresent, 9, base);
        }
        if (deal->columns[2] != 0 || deal->columns[3] != 0) {
            reaches[1] = true;
            // With noCredit a base of 1000 and VAT of 200 enter the column as 1200.
            if (deal->columns[2] != 0)
                add(purchase, purchasePresent, deal->columns[2], deal->noCredit ? base + vat : base);
            if (deal->columns[3] != 0)
                add(purchase, purchasePresent, deal->columns[3], vat);
        }
    }
    // The last document has no following row to close it.
    flush();
    q.done();
    const auto &s = books.salesTotals;
    const auto &p = books.purchaseTotals;
    // The array index is a ledger column and the key a cell of the return; the two numberings
    // differ, as in column 12 feeding cell 21.
    books.cells[QStringLiteral("01")] = s[9];
    books.cells[QStringLiteral("20")] = s[10];
    books.cells[QStringLiteral("11")] = s[11];
    books.cells[QStringLiteral("21")] = s[12];
    books.cells[QStringLiteral("13")] = s[17];
    books.cells[QStringLiteral("17")] = s[22];
    books.cells[QStringLiteral("30")] = p[9];
    books.cells[QStringLiteral("31")] = p[10];
    books.cells[QStringLiteral("41")] = p[11];
    const qint64 credit = p[11] + p[14];
    books.cells[QStringLiteral("40")] = credit;
    // At most one of cells 50 and 60 is above zero: sales VAT of 500 against a credit of 300 gives
    // 200 and 0, the reverse gives 0 and 200, and equal sums leave both at zero.
    books.cells[QStringLiteral("50")] = s[10] > credit ? s[10] - credit : 0;
    books.cells[QStringLiteral("60")] = credit > s[10] ? credit - s[10] : 0;
    return books;
}

// What both sides are checked on: the rows of both ledgers, some of their fields, and the return's cells.
QVariantList checkOf(const VatFiling &m, const QMap<QString, qint64> &floorCells)
{
    QVariantList values{m.sales.rows.size(), m.purchases.rows.size()};
    // Folds each row into one sum, in which the number is weighted by its count of columns:
    // invoice 42 with 5 columns adds 210, plus the length of the tax id and the document code. A
    // missing column thus changes the result.
    qint64 numbers = 0;
    for (const VatLedgerRow &row : m.sales.rows)
        numbers += row.number.toLongLong() * row.amounts.size() + row.partnerTaxId.size() + row.docCode.toInt();
    for (const VatLedgerRow &row : m.purchases.rows)
        numbers += row.number.toLongLong() * row.amounts.size() + row.partnerTaxId.size() + row.docCode.toInt();
    values << numbers;
    // The floor's cells decide which cells of the program are compared, and their sorted keys keep
    // both lists in the same order.
    for (auto it = floorCells.cbegin(); it != floorCells.cend(); ++it)
        values << it.key() << m.vatReturn.cell(it.key()).cents;
    return values;
}

QVariantList checkOf(const FloorBooks &b)
{
    QVariantList values{b.sales.size(), b.purchases.size()};
    qint64 numbers = 0;
    for (const QList<FloorRow> *rows : {&b.sales, &b.purchases}) {
        for (const FloorRow &row : *rows) {
            // Counts written columns, zeros included, to match the size of the program's amounts.
            const qint64 columns = std::count(row.present.cbegin(), row.present.cend(), true);
            numbers += row.number.toLongLong() * columns + row.taxId.size() + row.docCode.toInt();
        }
    }
    values << numbers;
    for (auto it = b.cells.cbegin(); it != b.cells.cend(); ++it)
        values << it.key() << it.value();
    return values;
}

Sized vatMonthOf(const Options &options, int count)
{
    const QString path = filledCompany(options.dataDir, QStringLiteral("vat.orx"),
                                       QStringLiteral("%1 invoices of a month").arg(count),
                                       [&](const QString &file) { fillVatMonth(file, count); });
    Sized result;
    QList<double> programTimes;
    QList<double> floorTimes;
    // Both results outlive the rounds, so the check after the timing uses the books of the last
    // round.
    VatFiling books;
    FloorBooks bare;
    {
        // The inner block closes both connections before the company file is removed.
        auto db = Database::open(path);
        Floor floor(path);
        for (int round = 0, rounds = options.quick ? 3 : 5; round < rounds; ++round) {
            CpuTimer timer;
            timer.start();
            // The service is made anew inside the timed part, just as floorBooks prepares its
            // statements and reads the deals again in every round.
            books = VatService{*db, QStringLiteral("bench")}.books(2026, 3);
            programTimes << timer.elapsedMs();
            timer.start();
            bare = floorBooks(floor, "2026-03");
            floorTimes << timer.elapsedMs();
        }
    }
    result.figure = medianFigure(QStringLiteral("VAT ledgers and return of %1 invoices").arg(count),
                                 QStringLiteral("invoice"), programTimes, floorTimes, QStringLiteral("processor time"));
    result.figure.units = count;
    // The comparison runs after all timing, so its cost is in neither figure.
    result.ok = sameRows(result.figure.name, checkOf(books, bare.cells), checkOf(bare));
    removeCompanyFile(path);
    return result;
}

} // namespace

BENCH_CASE(vatMonth, "VAT month", 49)
{
    return atTwoSizes(options.quick ? 4000 : 20000, [&](int count) { return vatMonthOf(options, count); });
}

} // namespace tuvel::bench
