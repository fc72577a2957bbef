// The VAT ledgers, the VIES rows, the return and the ledger check of a month.

#include "vat.h"

#include "core/document.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace tuvel {

namespace {

// One posted document of the month with its entries in entry order.
struct VatDoc {
    qint64 id = 0;
    QString typeCode;
    QString kind;
    QString number;
    QDate date;
    QString basis;
    QString partnerName;
    QString vatNumber;
    QString eik;
    bool storno = false;
    QList<VatEntry> entries;
};

using Catalogue = QHash<QString, VatDeal>;

Catalogue catalogue(const VatService &vat)
{
    Catalogue deals;
    for (const VatDeal &d : vat.deals(QString(), false))
        deals.insert(d.code, d);
    return deals;
}

// The posted VAT documents of the month in date, id and entry order.
QList<VatDoc> load(const Database &db, int year, int month)
{
    QList<VatDoc> docs;
    QSqlQuery q = db.exec(
        QStringLiteral(
            "SELECT d.id, d.type_code, d.kind, COALESCE(CASE WHEN v.doc_code IN ('91', '92', '93', '94') THEN "
            "(SELECT r.number FROM documents r WHERE r.id = d.related_doc_id) WHEN v.doc_code = '07' THEN d.note_reason "
            "END, d.number, ''), d.doc_date, d.basis, COALESCE(p.name, d.partner_label, ''), COALESCE(p.vat_number, ''), "
            "COALESCE(p.eik, ''), d.storno_of IS NOT NULL, v.deal_code, v.base_cents, v.vat_cents, v.rate_micros, "
            "v.deductible_cents, COALESCE(v.doc_code, ''), v.in_return "
            "FROM vat_entries v JOIN documents d ON d.id = v.document_id LEFT JOIN partners p ON p.id = d.partner_id "
            "WHERE v.period = ? AND d.status = 'posted' ORDER BY d.doc_date, d.id, v.id"),
        {ym(year, month)});
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        if (docs.isEmpty() || docs.last().id != id) {
            VatDoc doc;
            doc.id = id;
            doc.typeCode = q.value(1).toString();
            doc.kind = q.value(2).toString();
            doc.number = q.value(3).toString();
            doc.date = fromIsoDate(q.value(4).toString());
            doc.basis = q.value(5).toString();
            doc.partnerName = q.value(6).toString();
            doc.vatNumber = q.value(7).toString();
            doc.eik = q.value(8).toString();
            doc.storno = q.value(9).toLongLong() != 0;
            docs.append(doc);
        }
        VatEntry e;
        e.dealCode = q.value(10).toString();
        e.base = Money{q.value(11).toLongLong()};
        e.vat = Money{q.value(12).toLongLong()};
        e.rate = Decimal{q.value(13).toLongLong()};
        if (!q.value(14).isNull())
            e.deductible = Money{q.value(14).toLongLong()};
        e.docCode = q.value(15).toString();
        e.inReturn = q.value(16).toLongLong() != 0;
        docs.last().entries.append(e);
    }
    return docs;
}

VatLedgerRow rowFor(const VatDoc &doc)
{
    VatLedgerRow row;
    for (const VatEntry &e : doc.entries) {
        if (!e.docCode.isEmpty()) {
            row.docCode = e.docCode;
            break;
        }
    }
    if (row.docCode.isEmpty()) {
        if (doc.kind == QLatin1String("vop"))
            row.docCode = QStringLiteral("09");
        else if (doc.typeCode == QStringLiteral("ДИ"))
            row.docCode = QStringLiteral("02");
        else if (doc.storno || doc.typeCode == QStringLiteral("КИ"))
            row.docCode = QStringLiteral("03");
        else
            row.docCode = QStringLiteral("01");
    }
    row.documentId = doc.id;
    row.number = doc.number;
    row.date = doc.date;
    row.partnerTaxId = doc.vatNumber.isEmpty() ? doc.eik : doc.vatNumber;
    row.partnerName = doc.partnerName;
    row.basis = doc.basis;
    row.inReturn = std::all_of(doc.entries.cbegin(), doc.entries.cend(), [](const VatEntry &e) { return e.inReturn; });
    return row;
}

void addTotals(VatLedger &ledger)
{
    for (const VatLedgerRow &row : std::as_const(ledger.rows)) {
        if (!row.inReturn)
            continue;
        for (auto it = row.amounts.cbegin(); it != row.amounts.cend(); ++it)
            ledger.totals[it.key()] += it.value();
    }
}

// The amounts one entry adds to a row; false when the deal does not reach this ledger.
using Placing = bool (*)(const VatDeal &deal, const VatEntry &entry, QMap<qint32, Money> &amounts);

bool placeSale(const VatDeal &deal, const VatEntry &e, QMap<qint32, Money> &amounts)
{
    if (deal.saleBase == 0 && deal.saleVat == 0)
        return false;
    if (deal.saleBase != 0)
        amounts[deal.saleBase] += e.base;
    if (deal.saleVat != 0) {
        amounts[deal.saleVat] += e.vat;
        amounts[10] += e.vat;
    }
    if (deal.inTotal)
        amounts[9] += e.base;
    return true;
}

bool placePurchase(const VatDeal &deal, const VatEntry &e, QMap<qint32, Money> &amounts)
{
    if (deal.purchaseBase == 0 && deal.purchaseVat == 0)
        return false;
    if (deal.purchaseBase != 0)
        amounts[deal.purchaseBase] += deal.noCredit ? e.base + e.vat : e.base;
    if (deal.purchaseVat != 0)
        amounts[deal.purchaseVat] += e.vat;
    return true;
}

VatLedger ledger(const VatService &vat, int year, int month, Placing place, bool sales)
{
    const Catalogue deals = catalogue(vat);
    VatLedger result;
    for (const VatDoc &doc : load(vat.db, year, month)) {
        VatLedgerRow row = rowFor(doc);
        bool reached = false;
        for (const VatEntry &e : doc.entries) {
            const auto it = deals.constFind(e.dealCode);
            if (it != deals.constEnd() && place(*it, e, row.amounts))
                reached = true;
        }
        if (!reached)
            continue;
        if (sales) {
            row.amounts[9] += Money{};
            row.amounts[10] += Money{};
        }
        row.no = qint32(result.rows.size()) + 1;
        result.rows.append(row);
    }
    addTotals(result);
    return result;
}

// The turnover of the account on the side of the column, less the storno lines on the other side, over the posted
// documents declared in the month: those whose VAT entries are in its period, and those without VAT entries dated
// in it. A document dated in a filed month and declared in a later one counts where its ledger row stands.
Money declaredTurnover(const Database &db, const QString &column, const QString &other, const QString &account,
                       const QString &period, const QDate &from, const QDate &to)
{
    return Money{db.scalar(QStringLiteral("WITH declared (id) AS (SELECT document_id FROM vat_entries WHERE period = ?2 "
                                          "UNION SELECT d.id FROM documents d WHERE d.doc_date BETWEEN ?3 AND ?4 "
                                          "AND NOT EXISTS (SELECT 1 FROM vat_entries v WHERE v.document_id = d.id)) "
                                          "SELECT COALESCE(SUM(CASE WHEN e.%1 = ?1 THEN e.amount_cents ELSE 0 END) - "
                                          "SUM(CASE WHEN e.%2 = ?1 AND d.storno_of IS NOT NULL THEN e.amount_cents "
                                          "ELSE 0 END), 0) FROM declared k JOIN documents d ON d.id = k.id "
                                          "JOIN entries e ON e.document_id = d.id WHERE d.status = 'posted' "
                                          "AND (e.debit_code = ?1 OR e.credit_code = ?1)")
                               .arg(column, other),
                           {account, period, isoDate(from), isoDate(to)})
                     .toLongLong()};
}

} // namespace

VatLedger VatService::salesLedger(int year, int month) const
{
    return ledger(*this, year, month, &placeSale, true);
}

VatLedger VatService::purchaseLedger(int year, int month) const
{
    return ledger(*this, year, month, &placePurchase, false);
}

QList<ViesRow> VatService::vies(int year, int month) const
{
    const Catalogue deals = catalogue(*this);
    QMap<QString, ViesRow> byKey;
    for (const VatDoc &doc : load(db, year, month)) {
        for (const VatEntry &e : doc.entries) {
            const auto it = deals.constFind(e.dealCode);
            if (it == deals.constEnd() || it->vies.isEmpty())
                continue;
            const QString key = doc.vatNumber.isEmpty() ? doc.eik : doc.vatNumber;
            ViesRow &row = byKey[key];
            row.partnerTaxId = key;
            row.partnerName = doc.partnerName;
            if (it->vies == QLatin1String("goods"))
                row.goods += e.base;
            else if (it->vies == QLatin1String("triangular"))
                row.triangular += e.base;
            else
                row.services += e.base;
        }
    }
    QList<ViesRow> rows;
    for (const ViesRow &row : std::as_const(byKey)) {
        if ((row.goods + row.triangular + row.services).cents != 0)
            rows.append(row);
    }
    return rows;
}

VatReturn VatService::vatReturn(int year, int month) const
{
    const VatLedger sales = salesLedger(year, month);
    const VatLedger purchases = purchaseLedger(year, month);
    VatReturn r;
    r.year = year;
    r.month = month;
    r.salesRows = qint32(sales.rows.size());
    r.purchaseRows = qint32(purchases.rows.size());
    const auto s = [&](qint32 column) { return sales.total(column); };
    const auto p = [&](qint32 column) { return purchases.total(column); };
    QMap<QString, Money> &c = r.cells;
    c[QStringLiteral("01")] = s(9);
    c[QStringLiteral("20")] = s(10);
    c[QStringLiteral("11")] = s(11);
    c[QStringLiteral("21")] = s(12);
    c[QStringLiteral("12")] = s(13) + s(14);
    c[QStringLiteral("22")] = s(15);
    c[QStringLiteral("23")] = s(16);
    c[QStringLiteral("13")] = s(17);
    c[QStringLiteral("24")] = s(18);
    for (qint32 column = 19; column <= 24; ++column) // cells 14 to 19
        c[QString::number(column - 5)] = s(column);
    c[QStringLiteral("30")] = p(9);
    c[QStringLiteral("31")] = p(10);
    c[QStringLiteral("41")] = p(11);
    c[QStringLiteral("32")] = p(12);
    c[QStringLiteral("42")] = p(13);
    c[QStringLiteral("43")] = p(14);
    Money partial;
    if (p(13).cents != 0) {
        r.coefficient = Decimal{
            db.scalar(QStringLiteral("SELECT coefficient_micros FROM vat_coefficients WHERE year = ?"), {year}).toLongLong()};
        partial = Money{mulDivRound(p(13).cents, r.coefficient.micros, 1'000'000)};
    }
    const Money credit = partial + p(11) + p(14);
    const Money charged = c.value(QStringLiteral("20"));
    c[QStringLiteral("40")] = credit;
    c[QStringLiteral("50")] = charged > credit ? charged - credit : Money{};
    c[QStringLiteral("60")] = credit > charged ? credit - charged : Money{};
    return r;
}

VatCheck VatService::check(int year, int month) const
{
    const QDate from(year, month, 1);
    const QDate to = from.isValid() ? from.addMonths(1).addDays(-1) : QDate();
    const VatLedger sales = salesLedger(year, month);
    const VatLedger purchases = purchaseLedger(year, month);
    VatCheck c;
    c.ledgerVat = sales.total(10);
    c.ledgerCredit = purchases.total(11) + purchases.total(14);
    c.ledgerCredit += Money{db.scalar(QStringLiteral("SELECT COALESCE(SUM(COALESCE(v.deductible_cents, v.vat_cents)), 0) "
                                                     "FROM vat_entries v JOIN documents d ON d.id = v.document_id "
                                                     "JOIN vat_deals k ON k.code = v.deal_code WHERE v.period = ? AND "
                                                     "d.status = 'posted' AND v.in_return = 1 AND k.purchase_vat = 13"),
                                      {ym(year, month)})
                                .toLongLong()};
    const QString debit = QStringLiteral("debit_code");
    const QString credit = QStringLiteral("credit_code");
    c.accountVat = declaredTurnover(db, credit, debit, QStringLiteral("4532"), ym(year, month), from, to);
    c.accountCredit = declaredTurnover(db, debit, credit, QStringLiteral("4531"), ym(year, month), from, to);
    return c;
}

QString VatCheck::message() const
{
    if (agrees())
        return QStringLiteral("Дневниците съответстват на оборотите по сметки 4531 и 4532.");
    QStringList parts;
    if (ledgerVat != accountVat)
        parts << QStringLiteral("начислен ДДС: дневник %1, сметка 4532 %2").arg(ledgerVat.toString(), accountVat.toString());
    if (ledgerCredit != accountCredit)
        parts << QStringLiteral("данъчен кредит: дневник %1, сметка 4531 %2")
                     .arg(ledgerCredit.toString(), accountCredit.toString());
    return QStringLiteral("Несъответствие — ") + parts.join(QStringLiteral("; "));
}

} // namespace tuvel
