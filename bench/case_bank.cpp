// A bank statement imported as one draft against open sales invoices: four in five of its movements are
// payments naming an invoice of their partner. The bank service (reading the CSV, finding partners, matching the
// items, saving the document with its settlements) against the floor, which parses the same CSV, finds each
// partner by its case-folded name, reads the open items in euro of both sides once (invoices less their credit
// notes and what is paid of them, reversed ones left out, and opening items), finds the item by its number among
// the partner's on the movement's side, checks the account each paid invoice stands on, and writes the same
// document, journal lines, settlements and statement row. Run at one tenth (500 movements, 1,000 open invoices)
// and at the full size (5,000 and 10,000).

#include "bench.h"
#include "company.h"

#include "core/database.h"
#include "services/bank.h"

#include <QDate>
#include <QHash>

#include <cstdio>

namespace tuvel::bench {

namespace {

const char *const BankAccountSql = "INSERT INTO cash_accounts (kind, name, account_code, is_default) "
                                   "VALUES ('bank', 'Банка', '503', 1)";

// The invoice paid by movement m: spread over all of them.
qint64 invoiceOf(int m, int invoices)
{
    return 1 + (qint64(m) * 7919) % invoices;
}

qint64 invoiceTotal(qint64 n)
{
    const qint64 base = 10000 + (n * 7919) % 500000;
    return base + base / 5;
}

// `invoices` posted sales invoices of February 2026, numbered 1 … n, to the partners in turn.
void fillInvoices(const QString &path, int invoices)
{
    Floor floor(path);
    floor.exec(BankAccountSql);
    floor.exec("BEGIN");
    Floor::Statement document(floor.handle(),
                              "INSERT INTO documents (type_code, kind, number, number_seq, doc_date, partner_id, basis, "
                              "vat_base_cents, vat_amount_cents, vat_rate_micros) "
                              "VALUES ('ФА', 'sell', ?, ?, ?, ?, 'Стоки', ?, ?, 20000000)");
    Floor::Statement line(floor.handle(), "INSERT INTO entries (document_id, line_no, debit_code, credit_code, "
                                          "amount_cents, partner_id) VALUES (?, ?, '411', ?, ?, ?)");
    for (qint64 n = 1; n <= invoices; ++n) {
        const qint64 base = 10000 + (n * 7919) % 500000;
        const qint64 partner = 1 + n % Partners;
        document.bind(1, QByteArray::number(n).rightJustified(10, '0')).bind(2, n);
        document.bind(3, QDate(2026, 2, 1).addDays(int(n * 28 / invoices)).toString(Qt::ISODate).toUtf8());
        document.bind(4, partner).bind(5, base).bind(6, base / 5);
        document.step();
        document.done();
        const qint64 id = floor.lastInsertId();
        line.bind(1, id).bind(2, 1).bind(3, QByteArray("702")).bind(4, base).bind(5, partner);
        line.step();
        line.done();
        line.bind(1, id).bind(2, 2).bind(3, QByteArray("4532")).bind(4, base / 5).bind(5, partner);
        line.step();
        line.done();
    }
    floor.exec("UPDATE documents SET status = 'posted', posted_by = 'bench'");
    floor.exec("DELETE FROM audit_pending");
    floor.exec("COMMIT");
    floor.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

// A CSV statement of the day: four in five movements pay an invoice in full and name it, the others are
// payments from or to a partner that name none.
QByteArray statementCsv(const QDate &date, int movements, int invoices)
{
    QByteArray text = "Дата;Сума;Контрагент;Основание\n";
    const QByteArray day = date.toString(QStringLiteral("dd.MM.yyyy")).toUtf8();
    for (int m = 0; m < movements; ++m) {
        const bool paying = m % 5 != 4;
        const qint64 n = invoiceOf(m, invoices);
        const qint64 partner = paying ? 1 + n % Partners : 1 + m % Partners;
        const qint64 cents = paying ? invoiceTotal(n) : (100 + m % 900) * 100 + 10 + m % 90;
        const QByteArray amount = QByteArray::number(cents / 100) + "," + QByteArray::number(cents % 100).rightJustified(2, '0');
        text += day + ";" + (m % 10 == 9 ? "-" : "") + amount + ";Партньор " + QByteArray::number(partner) + " ООД;";
        text += paying ? "плащане по фактура " + QByteArray::number(n).rightJustified(10, '0') : QByteArray("аванс");
        text += "\n";
    }
    return text;
}

struct FloorItem {
    qint64 id = 0;      // the invoice's, or 0
    qint64 itemId = 0;  // the opening item's, or 0
    QString key;        // as the settled sums are kept
    qint64 partner = 0;
    QString partnerName;
    QString number;
    QString account;    // an opening item's own; an invoice's is read when it is paid
    qint64 room = 0;
};

// The number as the details name it: without leading zeros.
QString withoutZeros(QStringView number)
{
    while (number.size() > 1 && number.front() == QLatin1Char('0'))
        number = number.sliced(1);
    return number.toString();
}

// The floor's import: parse, find, match, check, write.
void floorImport(Floor &floor, const QByteArray &csv)
{
    // The CSV: date, amount, counterparty, details.
    struct Movement {
        QDate date;
        qint64 cents = 0;
        bool credit = true;
        QString name;
        QString details;
    };
    QList<Movement> movements;
    const QString text = QString::fromUtf8(csv);
    const QList<QStringView> rows = QStringView(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QList<QStringView> cells = rows.at(r).split(QLatin1Char(';'));
        Movement m;
        m.date = QDate::fromString(cells.value(0).toString(), QStringLiteral("dd.MM.yyyy"));
        QStringView amount = cells.value(1);
        m.credit = !amount.startsWith(QLatin1Char('-'));
        if (!m.credit)
            amount = amount.sliced(1);
        const qsizetype comma = amount.indexOf(QLatin1Char(','));
        m.cents = amount.first(comma).toLongLong() * 100 + amount.sliced(comma + 1).toLongLong();
        m.name = cells.value(2).toString();
        m.details = cells.value(3).toString();
        movements << m;
    }
    const QDate date = movements.last().date;
    const QByteArray iso = date.toString(Qt::ISODate).toUtf8();

    // Partners by their case-folded name and by IBAN, the first of each; the open items in euro of both sides,
    // invoices (less their credit notes of chosen lines, reversed ones left out) and opening items, less what
    // posted payments that count took, by side, partner and number without zeros, the first in the order of
    // their due dates.
    QHash<QString, qint64> partners;
    QHash<QString, qint64> ibans;
    QHash<qint64, QString> names;
    {
        Floor::Statement q(floor.handle(), "SELECT id, name, iban FROM partners ORDER BY name, id");
        while (q.step()) {
            const QString name = QString::fromUtf8(q.utf8(1));
            names.insert(q.integer(0), name);
            const QString folded = name.toCaseFolded();
            if (!partners.contains(folded))
                partners.insert(folded, q.integer(0));
            const QString iban = QString::fromUtf8(q.utf8(2)).remove(QLatin1Char(' ')).toUpper();
            if (!iban.isEmpty() && !ibans.contains(iban))
                ibans.insert(iban, q.integer(0));
        }
        q.done();
    }
    // By side and partner (twice the partner's id, one more on the receivables' side) and number.
    using ItemKey = QPair<qint64, QString>;
    QHash<ItemKey, FloorItem> items;
    {
        const char *const paid = "COALESCE((SELECT SUM(s.amount_cents) FROM settlements s JOIN documents p ON p.id = "
                                 "s.payment_doc_id WHERE %s AND p.status = 'posted' AND NOT EXISTS (SELECT 1 FROM "
                                 "documents r WHERE r.storno_of = p.id)), 0)";
        const QByteArray sql =
            "SELECT d.id, 0, d.kind = 'sell', COALESCE(d.partner_id, 0), COALESCE(d.number, ''), '', "
            "CASE WHEN d.kind = 'vop' THEN d.vat_base_cents ELSE d.vat_base_cents + COALESCE(d.vat_amount_cents, 0) END "
            "+ COALESCE((SELECT SUM(COALESCE(c.vat_base_cents, 0) + CASE WHEN c.kind = 'vop' THEN 0 "
            "ELSE COALESCE(c.vat_amount_cents, 0) END) FROM documents c WHERE c.related_doc_id = d.id "
            "AND (c.type_code IN ('КИ', 'ПКИ') OR (c.type_code = 'ПР' AND c.vat_base_cents < 0)) "
            "AND c.status = 'posted' AND NOT EXISTS (SELECT 1 FROM documents cs WHERE cs.storno_of = c.id)), 0) - "
            + QByteArray(paid).replace("%s", "s.invoice_doc_id = d.id")
            + ", COALESCE(NULLIF(d.due_date, ''), d.doc_date) AS due, d.doc_date AS day, 'doc:' || d.id AS k "
              "FROM documents d WHERE d.status = 'posted' AND d.storno_of IS NULL AND d.vat_base_cents IS NOT NULL "
              "AND d.kind IN ('sell', 'buy', 'vop') AND NOT ((d.type_code IN ('КИ', 'ПКИ') OR (d.type_code = 'ПР' "
              "AND d.vat_base_cents < 0)) AND d.related_doc_id IS NOT NULL) AND COALESCE(d.currency, '') = '' "
              "AND NOT EXISTS (SELECT 1 FROM documents r WHERE r.storno_of = d.id) "
              "UNION ALL SELECT 0, o.id, substr(o.account_code, 1, 2) = '41', o.partner_id, o.number, o.account_code, "
              "o.amount_cents - "
            + QByteArray(paid).replace("%s", "s.open_item_id = o.id AND s.invoice_doc_id IS NULL")
            + ", COALESCE(NULLIF(o.due_date, ''), o.doc_date), o.doc_date, 'item:' || o.id FROM open_items o "
              "WHERE COALESCE(o.currency, '') = '' ORDER BY due, day, k";
        Floor::Statement q(floor.handle(), sql.constData());
        while (q.step()) {
            if (q.integer(6) <= 0)
                continue;
            FloorItem i;
            i.id = q.integer(0);
            i.itemId = q.integer(1);
            i.key = QString::fromUtf8(q.utf8(9));
            i.partner = q.integer(3);
            i.partnerName = names.value(i.partner);
            i.number = QString::fromUtf8(q.utf8(4));
            i.account = QString::fromUtf8(q.utf8(5));
            i.room = q.integer(6);
            const ItemKey key{2 * i.partner + q.integer(2), withoutZeros(i.number)};
            if (!items.contains(key))
                items.insert(key, i);
        }
        q.done();
    }

    floor.exec("BEGIN IMMEDIATE");
    Floor::Statement closing(floor.handle(),
                             "SELECT COALESCE((SELECT SUM(amount_cents) FROM opening_balances WHERE account_code = '503' "
                             "AND fiscal_year = ?1), 0) + COALESCE(SUM(CASE WHEN e.debit_code = '503' THEN e.amount_cents "
                             "ELSE -e.amount_cents END), 0) FROM entries e JOIN documents d ON d.id = e.document_id "
                             "WHERE (e.debit_code = '503' OR e.credit_code = '503') AND d.status = 'posted' "
                             "AND d.doc_date >= ?2 AND d.doc_date <= ?3");
    closing.bind(1, date.year()).bind(2, QByteArray::number(date.year()) + "-01-01").bind(3, iso);
    closing.step();
    qint64 balance = closing.integer(0);
    closing.done();
    Floor::Statement document(floor.handle(), "INSERT INTO documents (type_code, kind, doc_date, partner_label, basis) "
                                              "VALUES ('БИ', 'bank', ?, 'Банка', ?)");
    document.bind(1, iso).bind(2, ("Импорт от CSV за " + date.toString(QStringLiteral("dd.MM.yyyy"))).toUtf8());
    document.step();
    document.done();
    const qint64 id = floor.lastInsertId();
    Floor::Statement line(floor.handle(), "INSERT INTO entries (document_id, line_no, debit_code, credit_code, "
                                          "amount_cents, partner_id, note) VALUES (?, ?, ?, ?, ?, ?, ?)");
    Floor::Statement settlement(floor.handle(), "INSERT INTO settlements (payment_doc_id, line_no, invoice_doc_id, "
                                                "open_item_id, amount_cents) VALUES (?, ?, ?, ?, ?)");
    QHash<QString, qint64> settled;
    QList<QPair<qsizetype, const FloorItem *>> paying; // the movements settling an item, with the item
    for (qsizetype n = 0; n < movements.size(); ++n) {
        const Movement &m = movements.at(n);
        balance += m.credit ? m.cents : -m.cents;
        const qint64 partner = partners.value(m.name.toCaseFolded());
        // The item: a run of digits in the details naming an open item of the partner on the movement's side.
        const FloorItem *item = nullptr;
        if (partner != 0) {
            for (qsizetype at = 0; at < m.details.size() && !item; ++at) {
                if (!m.details.at(at).isDigit())
                    continue;
                qsizetype end = at;
                while (end < m.details.size() && m.details.at(end).isDigit())
                    ++end;
                const auto found = items.constFind(
                    {2 * partner + (m.credit ? 1 : 0), withoutZeros(QStringView(m.details).sliced(at, end - at))});
                if (found != items.constEnd() && found->room > settled.value(found->key))
                    item = &*found;
                at = end;
            }
        }
        const QString who = names.value(partner);
        const QString note = m.credit
            ? (item ? QStringLiteral("Постъпление от %1 по ф-ра %2").arg(item->partnerName, item->number)
                    : QStringLiteral("Постъпление от %1").arg(who))
            : (item ? QStringLiteral("Плащане към %1 по ф-ра %2").arg(item->partnerName, item->number)
                    : QStringLiteral("Плащане към %1").arg(who));
        line.bind(1, id).bind(2, n + 1).bind(3, m.credit ? "503" : "401").bind(4, m.credit ? "411" : "503");
        line.bind(5, m.cents).bind(6, partner).bind(7, note.toUtf8());
        line.step();
        line.done();
        if (item) {
            const qint64 amount = std::min(m.cents, item->room - settled.value(item->key));
            settled[item->key] += amount;
            settlement.bind(1, id).bind(2, n + 1);
            if (item->id != 0)
                settlement.bind(3, item->id).bindNull(4);
            else
                settlement.bindNull(3).bind(4, item->itemId);
            settlement.bind(5, amount);
            settlement.step();
            settlement.done();
            paying.append({n, item});
        }
    }
    // Each line pays an item on the account the item stands on: an invoice's first line on a partner account.
    QByteArrayList receivable;
    QByteArrayList payable;
    for (const auto &[n, item] : std::as_const(paying)) {
        if (item->id != 0)
            (movements.at(n).credit ? receivable : payable) << QByteArray::number(item->id);
    }
    QHash<qint64, QString> accounts;
    for (const bool credit : {true, false}) {
        Floor::Statement q(floor.handle(),
                           credit ? "SELECT document_id, debit_code, MIN(line_no) FROM entries WHERE document_id IN "
                                    "(SELECT value FROM json_each(?)) AND substr(debit_code, 1, 2) = '41' GROUP BY 1"
                                  : "SELECT document_id, credit_code, MIN(line_no) FROM entries WHERE document_id IN "
                                    "(SELECT value FROM json_each(?)) AND substr(credit_code, 1, 2) = '40' GROUP BY 1");
        q.bind(1, '[' + (credit ? receivable : payable).join(',') + ']');
        while (q.step())
            accounts.insert(q.integer(0), QString::fromUtf8(q.utf8(1)));
        q.done();
    }
    for (const auto &[n, item] : std::as_const(paying)) {
        const bool credit = movements.at(n).credit;
        const QString account = item->id != 0 ? accounts.value(item->id, credit ? QStringLiteral("411") : QStringLiteral("401"))
                                              : item->account;
        if (account != (credit ? QLatin1String("411") : QLatin1String("401"))) {
            std::printf("floor: line %lld does not pay on account %s\n", static_cast<long long>(n + 1),
                        qPrintable(account));
            floor.exec("ROLLBACK");
            return;
        }
    }
    const QString reference = QStringLiteral("CSV %1–%1 · %2 движения")
                                  .arg(date.toString(QStringLiteral("dd.MM.yyyy")))
                                  .arg(movements.size());
    Floor::Statement statement(floor.handle(), "INSERT INTO bank_statements (document_id, account_code, iban, "
                                               "statement_ref, statement_date, closing_cents, file_name, imported_by) "
                                               "VALUES (?, '503', 'сметка 503', ?, ?, ?, 'bank.csv', 'bench')");
    statement.bind(1, id).bind(2, reference.toUtf8()).bind(3, iso).bind(4, balance);
    statement.step();
    statement.done();
    floor.exec("COMMIT");
}

Sized importOf(const Options &options, int movements, int invoices)
{
    const QString path = freshPath(options.dataDir, QStringLiteral("bank.orx"));
    const QString floorPath = freshPath(options.dataDir, QStringLiteral("bankfloor.orx"));
    for (const QString &file : {path, floorPath}) {
        makeCompany(file);
        fillInvoices(file, invoices);
    }
    Sized result;
    QList<double> programTimes;
    QList<double> floorTimes;
    {
        auto db = Database::open(path);
        Floor floor(floorPath);
        for (int round = 0, rounds = options.quick ? 3 : 5; round < rounds; ++round) {
            const QByteArray file = statementCsv(QDate(2026, 3, 2).addDays(round), movements, invoices);
            CpuTimer timer;
            timer.start();
            const OpResult r =
                BankService{*db, QStringLiteral("bench")}.importStatement(file, QStringLiteral("bank.csv"), 0);
            programTimes << timer.elapsedMs();
            if (!r.ok()) {
                std::printf("bank import refused: %s\n", qPrintable(r.error));
                result.ok = false;
                break;
            }
            timer.start();
            floorImport(floor, file);
            floorTimes << timer.elapsedMs();
        }
    }
    result.figure = medianFigure(
        QStringLiteral("import of %1 movements, %2 open invoices").arg(movements).arg(invoices),
        QStringLiteral("movement"), programTimes, floorTimes, QStringLiteral("processor time"));
    result.figure.units = movements;
    const QString check = QStringLiteral(
        "SELECT COUNT(*), SUM(e.amount_cents), SUM(e.partner_id), SUM(length(e.note)), "
        "(SELECT COUNT(*) || ' ' || SUM(amount_cents) || ' ' || SUM(invoice_doc_id * line_no) FROM settlements), "
        "(SELECT SUM(closing_cents) FROM bank_statements) FROM entries e "
        "JOIN documents d ON d.id = e.document_id WHERE d.type_code = 'БИ'");
    result.ok = sameInFiles(result.figure.name, path, floorPath, check) && result.ok;
    return result;
}

} // namespace

BENCH_CASE(bankImport, "bank statement import", 47)
{
    // Twice as many open invoices as movements.
    return atTwoSizes(options.quick ? 2000 : 5000,
                      [&](int movements) { return importOf(options, movements, 2 * movements); });
}

} // namespace tuvel::bench
