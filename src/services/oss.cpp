#include "oss.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/doctypes.h"
#include "core/ledgersets.h"
#include "core/reversals.h"
#include "core/taxsets.h"
#include "core/textbound.h"
#include "services/chart.h"
#include "services/documents.h"
#include "services/postingeffects.h"
#include "services/support.h"
#include "services/vat.h"

namespace tuvel {

namespace {

// The country trimmed and upper-cased when it names another member state; else empty.
QString memberState(const QString &country)
{
    const QString c = country.trimmed().toUpper();
    if (c.size() != 2 || c == QLatin1String("BG") || !VatService::isEuCountry(c))
        return {};
    return c;
}

// A supply under OSS owes its tax to the member state of consumption, which only the OSS sale names: a draft with
// a VAT entry under OSS and no member state is refused.
QString ossDraft(const PostingContext &, DraftChange &change)
{
    if (!change.ossCountry.isEmpty())
        return {};
    for (const VatEntry &entry : std::as_const(change.entries)) {
        if (entry.dealCode == vatdeal::Oss)
            return QStringLiteral("Продажба по режим OSS се въвежда от формата „Продажба по режим OSS“ (бутонът "
                                  "„Продажба по OSS“ в „ДДС › Още › Режим OSS“): тя посочва държавата членка по "
                                  "потребление, на която се дължи данъкът.");
    }
    return {};
}

} // namespace

extern const PostingEffect ossEffect;
const PostingEffect ossEffect{.draft = &ossDraft};

OpResult OssService::saveRate(const OssRate &rate) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::NomManage);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString tooLong =
            textBoundRefusal(QStringLiteral("Наименованието на ставката"), rate.name.simplified(), textbound::Short);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        const QString country = memberState(rate.country);
        if (country.isEmpty())
            return fail(QStringLiteral("Въведете двубуквения код на друга държава членка, например DE."));
        if (rate.rate.micros <= 0 || rate.rate.micros > 50000000)
            return fail(QStringLiteral("Ставката е процент, например 19."));
        db.exec(QStringLiteral("INSERT INTO oss_rates (country, rate_micros, name) VALUES (?, ?, ?) "
                               "ON CONFLICT (country, rate_micros) DO UPDATE SET name = excluded.name"),
                {country, rate.rate.micros, textNotNull(rate.name.simplified())});
        writeAudit(db, user, QStringLiteral("Ставка на ДДС за режим OSS: %1 %2 %").arg(country, rate.rate.toString()),
                   QStringLiteral("oss_rate"));
        return {};
    });
}

OpResult OssService::removeRate(const QString &country, const Decimal &rate) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::NomManage);
        if (!refusal.isEmpty())
            return fail(refusal);
        db.exec(QStringLiteral("DELETE FROM oss_rates WHERE country = ? AND rate_micros = ?"), {country, rate.micros});
        writeAudit(db, user, QStringLiteral("Изтрита ставка за режим OSS: %1 %2 %").arg(country, rate.toString()),
                   QStringLiteral("oss_rate"));
        return {};
    });
}

QList<OssRate> OssService::rates(const QString &country) const
{
    const QString c = textNotNull(country);
    QList<OssRate> result;
    QSqlQuery q = db.exec(QStringLiteral("SELECT country, rate_micros, name FROM oss_rates WHERE ? = '' OR country = ? "
                                         "ORDER BY country, rate_micros DESC"),
                          {c, c});
    while (q.next())
        result.append(OssRate{q.value(0).toString(), Decimal{q.value(1).toLongLong()}, q.value(2).toString()});
    return result;
}

QString OssService::account() const
{
    const QString code =
        db.scalar(QStringLiteral("SELECT value FROM settings WHERE key = ?"), {QStringLiteral("vat.oss_account")}).toString();
    return code.isEmpty() ? QStringLiteral("4537") : code;
}

OpResult OssService::sell(const OssSale &sale, bool post) const
{
    // One write: the regime's account is opened only for a sale the user may enter, and goes with the sale when that
    // is refused.
    return transact(db, [&]() -> OpResult {
        DocumentService documents(db, user,
                                  PostingAccounts{QStringLiteral("411"), QStringLiteral("401"), QStringLiteral("4531"),
                                                  QStringLiteral("4532")});
        QString denial = documents.deny(doctype::SalesInvoice, dockind::Sell, rights::DocumentOp::Enter);
        if (denial.isEmpty() && post)
            denial = documents.deny(doctype::SalesInvoice, dockind::Sell, rights::DocumentOp::Post);
        if (!denial.isEmpty())
            return fail(denial);
        const QString country = memberState(sale.country);
        if (country.isEmpty())
            return fail(QStringLiteral("Изберете държавата членка по потребление."));
        if (!osskind::all().contains(sale.kind))
            return fail(QStringLiteral("Изберете стоки или услуги."));
        if (sale.rate.micros <= 0)
            return fail(QStringLiteral("Въведете ставката на ДДС в %1.").arg(country));
        if (sale.partnerId <= 0)
            return fail(QStringLiteral("Изберете клиента (за продажби на физически лица може да е един общ контрагент)."));
        const QString ossAccount = account();
        if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM accounts WHERE code = ?)"), {ossAccount}).toLongLong() == 0) {
            const OpResult added = ChartService{db, access::System}.save(
                AccountInput{ossAccount, QStringLiteral("ДДС по режим OSS"), acckind::Passive, {}, {}, true}, true);
            if (!added.ok())
                return added;
        }
        DocumentInput input;
        input.typeCode = doctype::SalesInvoice;
        input.date = sale.date;
        input.dueDate = sale.date;
        input.partnerId = sale.partnerId;
        const QString basis = sale.basis.simplified();
        input.basis = basis.isEmpty() ? QStringLiteral("Продажба по режим OSS · %1").arg(country) : basis;
        input.deal = vatdeal::Oss;
        input.ossCountry = country;
        input.extras.vatBasis = QStringLiteral("ДДС на %1 по режим OSS").arg(country);
        input.posting.account = sale.incomeAccount;
        input.posting.base = sale.base;
        input.posting.vatRate = sale.rate;
        const OpResult saved = documents.save(input, false);
        if (!saved.ok())
            return saved;
        db.exec(QStringLiteral("UPDATE entries SET credit_code = ? WHERE document_id = ? AND credit_code = '4532'"),
                {ossAccount, saved.id});
        db.exec(QStringLiteral("UPDATE documents SET oss_country = ?, oss_kind = ? WHERE id = ?"),
                {country, sale.kind, saved.id});
        if (post) {
            const OpResult posted = documents.postMade(saved.id);
            if (!posted.ok())
                return posted;
        }
        return OpResult{saved.id, QString()};
    });
}

namespace {

// The quarter's documents, each under the OSS sale it stands for, summed by member state, kind and rate: with
// `earlier` those to sales of earlier quarters, by the sale's year and quarter as well (columns 7 and 8), else those
// to the quarter's own sales.
//
// Each posted document of the quarter goes to the sale it stands for: a sale to itself; a storno or a whole credit
// note to the sale it takes back; the storno of such a note to the sale it puts back; a note of lines, and its
// storno, to the invoice the note corrects. Its own signed amounts go to that sale's line, so a reversal in the
// sale's quarter nets it out and one in a later quarter corrects the sale's quarter. The sale counts once, and once
// less when taken back; a note of lines changes no count.
QSqlQuery ossSums(const Database &db, int year, int quarterNo, bool earlier)
{
    const QDate from(year, 3 * quarterNo - 2, 1);
    const QDate to = from.addMonths(3).addDays(-1);
    const QString period = QStringLiteral("CAST(strftime('%Y', o.doc_date) AS INTEGER), "
                                          "(CAST(strftime('%m', o.doc_date) AS INTEGER) + 2) / 3");
    const QString keys = QStringLiteral("o.oss_country, COALESCE(o.oss_kind, ?1), COALESCE(o.vat_rate_micros, 0)");
    return db.exec(
        QStringLiteral("SELECT %1, SUM(COALESCE(m.base, 0)), SUM(COALESCE(m.vat, 0)), "
                       "SUM(CASE WHEN x.id <> o.id THEN 0 WHEN m.back IS NULL THEN 1 ELSE -1 END) AS sales%2 "
                       "FROM (SELECT d.vat_base_cents AS base, d.vat_amount_cents AS vat, ")
                .arg(keys, earlier ? QStringLiteral(", ") + period : QString())
            + reversal::takenBack(QStringLiteral("d.id")) + QStringLiteral(" AS back, ")
            + reversal::countedAs(QStringLiteral("d.id"))
            + QStringLiteral(" AS carried FROM documents d WHERE d.status = ?2 AND d.doc_date BETWEEN ?3 AND ?4) m "
                             "JOIN documents x ON x.id = COALESCE(m.back, m.carried) "
                             "JOIN documents o ON o.id = COALESCE(CASE WHEN x.type_code IN (?5, ?6) "
                             "THEN x.related_doc_id END, x.id) "
                             "WHERE o.oss_country IS NOT NULL AND o.doc_date %1 ?3 "
                             "GROUP BY %2 "
                             "HAVING sales <> 0 OR SUM(COALESCE(m.base, 0)) <> 0 OR SUM(COALESCE(m.vat, 0)) <> 0 "
                             "ORDER BY %3")
                  .arg(earlier ? QStringLiteral("<") : QStringLiteral(">="),
                       earlier ? period + QStringLiteral(", ") + keys : keys,
                       earlier ? QStringLiteral("7, 8, 1, 2, 3 DESC") : QStringLiteral("1, 2, 3 DESC")),
        {osskind::Goods, docstatus::Posted, from.toString(Qt::ISODate), to.toString(Qt::ISODate), doctype::CreditNote,
         doctype::DebitNote});
}

OssLine ossLine(const QSqlQuery &q)
{
    return OssLine{q.value(0).toString(), q.value(1).toString(), Decimal{q.value(2).toLongLong()},
                   Money{q.value(3).toLongLong()}, Money{q.value(4).toLongLong()}, q.value(5).toInt()};
}

} // namespace

QList<OssLine> OssService::quarter(int year, int quarterNo) const
{
    if (quarterNo < 1 || quarterNo > 4)
        return {};
    QList<OssLine> result;
    QSqlQuery q = ossSums(db, year, quarterNo, false);
    while (q.next())
        result.append(ossLine(q));
    return result;
}

QList<OssCorrection> OssService::corrections(int year, int quarterNo) const
{
    if (quarterNo < 1 || quarterNo > 4)
        return {};
    QList<OssCorrection> result;
    QSqlQuery q = ossSums(db, year, quarterNo, true);
    while (q.next())
        result.append(OssCorrection{q.value(6).toInt(), q.value(7).toInt(), ossLine(q)});
    return result;
}

} // namespace tuvel
