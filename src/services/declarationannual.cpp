// The annual equalisation of the income tax, the reliefs the persons declare for it, its settlement and the
// annual income report under art. 73.

#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/documentrepository.h"
#include "core/payrollsets.h"
#include "core/periods.h"
#include "core/plural.h"
#include "core/taxsets.h"
#include "core/textbound.h"
#include "core/reversals.h"
#include "services/company.h"
#include "services/declarationparts.h"
#include "services/declarations.h"
#include "services/documents.h"
#include "services/gdpr.h"
#include "services/postingeffects.h"
#include "services/support.h"
#include "services/vatfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>

#include <algorithm>

namespace tuvel {

using namespace declarations;

namespace {

// A posted payroll that neither reverses nor is reversed, by the month of its date.
struct PostedPayroll {
    qint64 id = 0;
    int year = 0;
    int month = 0;
};

// The year whose income the payroll of the month counts in: the one its salaries were paid in, its own without a
// payment date.
int countedYear(const DeclarationService &service, int year, int month)
{
    // A December payroll paid in January counts in the new year; if paidOn gives no valid date, it
    // stays in the year of its own month.
    const QDate paid = service.paidOn(year, month);
    return paid.isValid() ? paid.year() : year;
}

// The payrolls whose salaries were paid in the year.
QList<PostedPayroll> countedPayrolls(const Database &db, const DeclarationService &service, int year)
{
    QList<PostedPayroll> all;
    // The search starts in January of the previous year, because a payroll dated then may have
    // been paid in this one. The dates only narrow the candidates: countedYear decides below, and
    // also drops this year's payrolls that were paid in the next.
    QSqlQuery q = db.exec(QStringLiteral("SELECT d.id, d.doc_date FROM documents d WHERE d.type_code = ? AND "
                                         "d.status = ? AND d.storno_of IS NULL AND d.doc_date BETWEEN ? AND ? AND ")
                              + reversal::notReversed(QStringLiteral("d.id")) + QStringLiteral(" ORDER BY d.doc_date, d.id"),
                          {doctype::Payroll, docstatus::Posted, isoDate(QDate(year - 1, 1, 1)),
                           isoDate(QDate(year, 12, 31))});
    while (q.next()) {
        const QDate day = fromIsoDate(q.value(1).toString());
        all << PostedPayroll{q.value(0).toLongLong(), day.year(), day.month()};
    }
    QList<PostedPayroll> counted;
    for (const PostedPayroll &p : all) {
        if (countedYear(service, p.year, p.month) == year)
            counted << p;
    }
    return counted;
}

// Euro amount in millionths to cents, truncated toward zero.
Money centsOf(const Decimal &amount)
{
    // One cent is 10 000 millionths: 1 234 567 gives 123 cents, and the remaining 4 567 are
    // dropped.
    return Money{amount.micros / 10'000};
}

// Caps the relief of the kind at a tenth of the base.
void capAtTenth(QHash<QString, Money> &reliefs, const QString &kind, const Money &base)
{
    const auto it = reliefs.find(kind);
    if (it == reliefs.end())
        return;
    // A base under ten cents, a negative one included, leaves no relief of the kind. Otherwise the
    // division rounds down: a base of 10 005 cents allows 1 000. A kind the person never declared
    // is not added to the hash.
    const Money cap{base.cents < 10 ? 0 : base.cents / 10};
    if (it->cents > cap.cents)
        *it = cap;
}

// An optional amount element: left out when the amount is 0.
QString optionalAmount(const QString &tag, const Money &amount)
{
    return amount.cents == 0 ? QString() : DeclarationService::xml(tag, DeclarationService::plain(amount));
}

QString amountElement(const QString &tag, const Money &amount)
{
    return DeclarationService::xml(tag, DeclarationService::plain(amount));
}

// The income, the annual base and reliefs, the tax and the settlement of one person.
QString incomeData(const AnnualTaxRow &r, const QString &eik, const QString &company, int year)
{
    using D = DeclarationService;
    QString x = QStringLiteral("<incomedata><incomerows><rowsenum>") + D::xml(QStringLiteral("incomecode"), QStringLiteral("101"))
                + D::xml(QStringLiteral("employereik"), eik) + D::xml(QStringLiteral("employername"), company)
                + amountElement(QStringLiteral("income"), r.income_cents)
                + optionalAmount(QStringLiteral("healthinsbg"), r.insurance_cents)
                + amountElement(QStringLiteral("advancetax"), r.withheld_cents)
                + optionalAmount(QStringLiteral("taxreductiondisabled"), r.monthly_relief_cents)
                + QStringLiteral("</rowsenum></incomerows>");
    Money deducted;
    Money refund;
    // The annual base, the reliefs and the settlement are reported only by the main employer. For
    // anyone else the element holds the income row and the tax withheld, with deducted and refund
    // left at zero.
    if (r.main_employer) {
        const Money base = r.income_cents - r.insurance_cents;
        x += amountElement(QStringLiteral("taxbase251"), base) + QStringLiteral("<taxbase49>")
             + amountElement(QStringLiteral("taxbase"), base)
             + optionalAmount(QStringLiteral("taxreductiondisabled"), r.disability_cents);
        // The report's field of each relief, in the order of taxrelief::all().
        static const char *const tags[] = {"taxreductionins",        "taxreductionhealthins",  "taxreductionretire",
                                           "taxreductiondonation01", "taxreductiondonation02", "taxreductiondonation03",
                                           "taxreductionchildren",   "taxreductionchildrendisab"};
        const QStringList kinds = D::reliefKinds();
        // Tags and kinds are paired by position alone. A kind added to or moved in
        // taxrelief::all() needs its tag at the same index, or amounts land in the wrong field;
        // more kinds than tags would read past the array.
        for (qsizetype i = 0; i < kinds.size(); ++i)
            x += optionalAmount(QLatin1String(tags[i]), r.relief_by_kind.value(kinds.at(i)));
        // The difference counts as settled only when its equalisation stands and is dated no later
        // than 31 January of the next year. At most one of the two amounts is non-zero: a
        // difference of -1 500 cents gives a refund of 1 500 and nothing deducted.
        if (r.settled_on.isValid() && r.posted && r.settled_on <= QDate(year + 1, 1, 31)) {
            deducted = Money{std::max<qint64>(r.diff_cents.cents, 0)};
            refund = Money{std::max<qint64>(-r.diff_cents.cents, 0)};
        }
        x += amountElement(QStringLiteral("taxbase491"), r.tax_base_cents) + amountElement(QStringLiteral("tax"), r.tax_cents)
             + amountElement(QStringLiteral("diff18"), r.tax_cents - r.withheld_cents)
             + optionalAmount(QStringLiteral("sum19deducted"), deducted)
             + optionalAmount(QStringLiteral("sum19refund"), refund) + QStringLiteral("</taxbase49>");
    }
    // The total follows the settlement: 100 000 cents withheld and 1 500 refunded are reported as
    // 98 500. Without a counted settlement it is just what the payrolls withheld.
    x += amountElement(QStringLiteral("sumtaxdeducted"), r.withheld_cents + deducted - refund);
    return x + QStringLiteral("</incomedata>");
}

// The refusal of changing the income of the year the payroll counts in while that year's equalisation stands, posted
// or a draft; the texts say what follows the equalisation's storno and the deletion of its draft.
QString equalisedPayroll(const PostingContext &context, const Document &payroll, const QString &afterStorno,
                         const QString &afterDeletion)
{
    // Documents of other types pass, so the hooks below can be handed any document. The year asked
    // about is the one the salaries were paid in, which need not be the year of the payroll's
    // date.
    if (payroll.typeCode != doctype::Payroll || !payroll.date.isValid())
        return {};
    const Database &db = context.database;
    const int year = countedYear(DeclarationService(db, context.user), payroll.date.year(), payroll.date.month());
    return equalisedIncome(db, year, QStringLiteral("Ведомостта е от доходите за %1 г.").arg(year), afterStorno,
                           afterDeletion);
}

// The storno of a payroll of a year whose equalisation stands would leave the tax it settled unlike the year's
// income.
QString equalisedPayrollReversal(const PostingContext &context, const Document &source)
{
    return equalisedPayroll(context, source, QStringLiteral("ведомостта"), QStringLiteral("сторнирайте ведомостта"));
}

// So would posting one into such a year.
QString equalisedPayrollPosting(const PostingContext &context, const Document &doc)
{
    // A storno document is not judged here; equalisedPayrollReversal judges the payroll it
    // reverses.
    if (doc.stornoOf != 0)
        return {};
    const QString then = QStringLiteral("осчетоводете ведомостта");
    return equalisedPayroll(context, doc, then, then);
}

// How the equalisation of a year stands: its rows and the memorial order they were stored with.
struct YearEqualisation {
    bool stands = false;    // rows of the year count
    QString draftReference; // the rows wait for their order, a draft
};

YearEqualisation equalisationOf(const Database &db, int year)
{
    YearEqualisation out;
    // One row speaks for the year. Rows with a document sort before those without, so a row of a
    // person with no difference is picked only when no unreversed order exists. The LEFT JOIN
    // keeps a row whose document no longer exists, with a null status.
    QSqlQuery q = db.exec(QStringLiteral("SELECT a.document_id, d.status FROM annual_tax a LEFT JOIN documents d ON "
                                         "d.id = a.document_id WHERE a.year = ? AND (a.document_id IS NULL OR ")
                              + reversal::notReversed(QStringLiteral("a.document_id"))
                              + QStringLiteral(") ORDER BY a.document_id IS NULL, a.document_id LIMIT 1"),
                          {year});
    if (!q.next())
        return out;
    // An order that is not posted means the year does not stand. It is named as a draft only if
    // its document still exists; with a null status both fields stay at their defaults, as for a
    // year with no rows.
    if (!q.value(0).isNull() && q.value(1).toString() != docstatus::Posted) {
        if (!q.value(1).isNull())
            out.draftReference = DocumentRepository(db).reference(q.value(0).toLongLong());
        return out;
    }
    out.stands = db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM annual_tax a WHERE a.year = ? AND ")
                               + declarations::equalisationStands(QStringLiteral("a")) + QLatin1Char(')'),
                           {year})
                     .toBool();
    return out;
}

// The refusal of changing what the person's equalisation of the year was worked out from: `settled` where it stands;
// empty when none does.
QString equalisedPerson(const Database &db, int year, qint64 employeeId, const QString &settled)
{
    // The test is per person, though the state is per year: someone with no stored row may still
    // have reliefs changed after the others are settled.
    if (!db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM annual_tax WHERE year = ? AND employee_id = ?)"),
                   {year, employeeId})
             .toBool())
        return {};
    const YearEqualisation e = equalisationOf(db, year);
    if (e.stands)
        return settled;
    if (!e.draftReference.isEmpty())
        return QStringLiteral("Годишният данък на лицето за %1 г. е изравнен с %2. Изтрийте първо черновата на "
                              "изравняването.")
            .arg(QString::number(year), e.draftReference);
    return {};
}

// The storno of the equalisation's memorial order, or the deletion of its draft, takes back the rows of its year.
void dropEqualisation(const PostingContext &context, qint64 documentId, const QString &how)
{
    const Database &db = context.database;
    // Documents that are no equalisation order have no rows in annual_tax, so the year is null and
    // the hook does nothing for them.
    const QVariant year = db.scalar(QStringLiteral("SELECT year FROM annual_tax WHERE document_id = ? LIMIT 1"),
                                    {documentId});
    if (year.isNull())
        return;
    const QString reference = DocumentRepository(db).reference(documentId);
    // Deleted by year and not by document, because people without a difference are stored with a
    // null document. If 3 of 10 people had differences, the order's id finds 3 rows, but all 10
    // must go for the year to be open again.
    db.exec(QStringLiteral("DELETE FROM annual_tax WHERE year = ?"), {year});
    writeAudit(db, context.user,
               QStringLiteral("Годишното изравняване на данъка за %1 г. отпада %2 %3")
                   .arg(year.toString(), how, reference),
               QStringLiteral("document"), documentId);
}

void equalisationReversed(const PostingContext &context, qint64 sourceId, qint64, const QDate &)
{
    dropEqualisation(context, sourceId, QStringLiteral("със сторното на"));
}

void equalisationDiscarded(const PostingContext &context, const Document &draft)
{
    dropEqualisation(context, draft.id, QStringLiteral("с изтриването на"));
}

// Whether the year's rows are each main employee's and match the year's income as it stands.
bool settledAsItStands(const DeclarationService &service, const Database &db, int year)
{
    QSet<qint64> main;
    for (const AnnualTaxRow &r : service.annualTax(year)) {
        if (!r.main_employer)
            continue;
        // annualTax leaves settled_on unset both for a main employee with no stored row and for
        // one whose stored figures no longer match, so this one test covers a newcomer and a
        // changed income.
        if (!r.settled_on.isValid())
            return false;
        main.insert(r.employee_id);
    }
    QSet<qint64> stored;
    QSqlQuery q = db.exec(QStringLiteral("SELECT employee_id FROM annual_tax WHERE year = ?"), {year});
    while (q.next())
        stored.insert(q.value(0).toLongLong());
    // Comparing the sets catches the opposite case: a stored row of a person who is no longer a
    // main employee of the year, which the loop above skips.
    return stored == main;
}

bool sameGroups(const QList<Form6Group> &a, const QList<Form6Group> &b)
{
    // Order matters, and lists of different length are unequal, since both ends are passed to
    // std::equal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Form6Group &x, const Form6Group &y) {
        return x.month == y.month && x.year == y.year && x.date == y.date && x.kind == y.kind
               && std::equal(std::begin(x.amounts), std::end(x.amounts), std::begin(y.amounts));
    });
}

} // namespace

QString declarations::equalisedIncome(const Database &db, int year, const QString &subject,
                                      const QString &afterStorno, const QString &afterDeletion)
{
    // The inner join finds only years with an order. A year settled without any difference
    // therefore blocks no payroll; settleAnnualTax replaces such a settlement when the income has
    // changed.
    QSqlQuery q = db.exec(QStringLiteral("SELECT d.id, d.status, d.doc_date FROM annual_tax a JOIN documents d ON "
                                         "d.id = a.document_id WHERE a.year = ? AND ")
                              + reversal::notReversed(QStringLiteral("d.id"))
                              + QStringLiteral(" ORDER BY d.id LIMIT 1"),
                          {year});
    if (!q.next())
        return {};
    const QString equalisation = DocumentRepository(db).reference(q.value(0).toLongLong());
    // A draft order has to be deleted and a posted one reversed, so each case gets its own text
    // and its own following step from the caller.
    if (q.value(1).toString() != docstatus::Posted)
        return QStringLiteral("%1, чийто годишен данък е изравнен с %2. Изтрийте първо черновата на изравняването, "
                              "после %3.")
            .arg(subject, equalisation, afterDeletion);
    return QStringLiteral("%1, чийто годишен данък е изравнен с %2 от %3. Сторнирайте първо изравняването, после %4.")
        .arg(subject, equalisation, dateText(fromIsoDate(q.value(2).toString())), afterStorno);
}

bool declarations::equalisedWithoutOrder(const Database &db, int year)
{
    // True only if the year has rows and none of them names a document. The numbered placeholder
    // ?1 lets both subqueries use the single bound year.
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM annual_tax WHERE year = ?1) AND NOT EXISTS (SELECT 1 "
                                    "FROM annual_tax WHERE year = ?1 AND document_id IS NOT NULL)"),
                     {year})
        .toBool();
}

QString declarations::equalisationStands(const QString &alias)
{
    // Builds an SQL condition for a query whose annual_tax rows go by the given alias; that alias
    // must not be eq or eqd, which are used inside. One order that is unposted, reversed or gone
    // makes it false for all rows of the year, those without a document included. A year in which
    // no row has a document passes.
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM annual_tax eq LEFT JOIN documents eqd ON eqd.id = eq.document_id "
                          "WHERE eq.year = %1.year AND eq.document_id IS NOT NULL AND (eqd.id IS NULL OR "
                          "eqd.status <> '%2' OR %3))")
        .arg(alias, docstatus::Posted, reversal::reversed(QStringLiteral("eq.document_id")));
}

// The equalisation's memorial order is not reversed while the month it was declared in stands closed: its
// declaration 6 would change under it.
QString equalisationReversal(const PostingContext &context, const Document &source)
{
    const Database &db = context.database;
    // MAX yields null when no row names the document, which tells an equalisation order from any
    // other document. Those go straight to the payroll check at the end.
    const QVariant settled =
        db.scalar(QStringLiteral("SELECT MAX(settled_on) FROM annual_tax WHERE document_id = ?"), {source.id});
    if (!settled.isNull()) {
        const QDate day = fromIsoDate(settled.toString());
        if (const QString closed = PeriodService(db, context.user).writeRefusal(day); !closed.isEmpty())
            return QStringLiteral("Изравняването на годишния данък е в декларация обр. 6 за %1: %2")
                .arg(day.toString(QStringLiteral("MM.yyyy")), closed);
    }
    return equalisedPayrollReversal(context, source);
}

// A const object at namespace scope has internal linkage by default; this declaration gives it
// external linkage, so other source files can refer to it.
extern const PostingEffect annualTaxEffect;
// Ties the year's rows to their documents: the two checks refuse a posting or a reversal that
// would contradict an equalisation, while reverse and discard delete the rows along with their
// order.
const PostingEffect annualTaxEffect{.check = &equalisedPayrollPosting,
                                    .reversalCheck = &equalisationReversal,
                                    .reverse = &equalisationReversed,
                                    .discard = &equalisationDiscarded};

Money AnnualTaxRow::reliefTotal() const
{
    // Adds the reliefs as they stand in the row. annualTax applies the caps before calling this,
    // so the total holds the capped amounts.
    Money total = disability_cents;
    for (const Money &m : relief_by_kind)
        total += m;
    return total;
}

QStringList DeclarationService::reliefKinds()
{
    return taxrelief::all();
}

QString DeclarationService::reliefTitle(const QString &kind)
{
    return taxrelief::title(kind);
}

QList<TaxRelief> DeclarationService::reliefs(int year) const
{
    QList<TaxRelief> out;
    QSqlQuery q = db_.exec(QStringLiteral("SELECT r.id, r.employee_id, e.name, r.kind, r.amount_cents, r.note FROM "
                                          "tax_reliefs r JOIN employees e ON e.id = r.employee_id WHERE r.year = ? "
                                          "ORDER BY e.name, r.id"),
                           {year});
    while (q.next()) {
        out << TaxRelief{q.value(0).toLongLong(), year,          q.value(1).toLongLong(), q.value(2).toString(),
                         q.value(3).toString(),   Money{q.value(4).toLongLong()}, q.value(5).toString()};
    }
    return out;
}

OpResult DeclarationService::addRelief(const TaxRelief &relief) const
{
    if (const QString no = access::denied(db_, login_, rights::HrEnter); !no.isEmpty())
        return fail(no);
    const QString tooLong = textBoundRefusal(QStringLiteral("Бележката"), relief.note.simplified(), textbound::Text);
    if (!tooLong.isEmpty())
        return fail(tooLong);
    if (!reliefKinds().contains(relief.kind) || relief.amount_cents.cents <= 0 || relief.year < 2000)
        return fail(QStringLiteral("Изберете облекчението и въведете сума, по-голяма от нула."));
    return transact(db_, [&]() -> OpResult {
        // The name serves the audit text, and a null shows that no such employee exists.
        const QVariant name = db_.scalar(QStringLiteral("SELECT name FROM employees WHERE id = ?"), {relief.employee_id});
        if (name.isNull())
            return fail(QStringLiteral("Изберете служител."));
        // A relief enters the tax base, so adding one after the person was settled would leave the
        // stored tax unlike its inputs. A draft order blocks it too, with a text naming the draft.
        if (const QString settled = equalisedPerson(
                db_, relief.year, relief.employee_id,
                QStringLiteral("Годишният данък на лицето за %1 г. вече е изравнен.").arg(relief.year));
            !settled.isEmpty())
            return fail(settled);
        const qint64 id = db_.exec(QStringLiteral("INSERT INTO tax_reliefs (year, employee_id, kind, amount_cents, note) "
                                                  "VALUES (?, ?, ?, ?, ?)"),
                                   {relief.year, relief.employee_id, relief.kind, relief.amount_cents.cents,
                                    textNotNull(relief.note.simplified())})
                              .lastInsertId()
                              .toLongLong();
        writeAudit(db_, login_,
                   QStringLiteral("Данъчно облекчение за %1 г. на %2: %3, %4")
                       .arg(QString::number(relief.year), name.toString(), reliefTitle(relief.kind),
                            relief.amount_cents.toString()),
                   QStringLiteral("tax_relief"), id);
        return OpResult{id, {}};
    });
}

OpResult DeclarationService::removeRelief(qint64 id) const
{
    if (const QString no = access::denied(db_, login_, rights::HrEnter); !no.isEmpty())
        return fail(no);
    return transact(db_, [&]() -> OpResult {
        QSqlQuery q = db_.exec(QStringLiteral("SELECT r.year, e.name, r.kind, r.amount_cents, r.employee_id FROM "
                                              "tax_reliefs r JOIN employees e ON e.id = r.employee_id WHERE r.id = ?"),
                               {id});
        // Nothing to delete is no fault, and no change.
        if (!q.next())
            return OpResult{id, {}};
        if (const QString settled = equalisedPerson(db_, q.value(0).toInt(), q.value(4).toLongLong(),
                                                    QStringLiteral("Годишният данък на лицето вече е изравнен."));
            !settled.isEmpty())
            return fail(settled);
        // The audit text is put together before the delete, while the joined row can still be
        // read.
        const QString what = QStringLiteral("Изтрито данъчно облекчение за %1 г. на %2: %3, %4")
                                 .arg(q.value(0).toString(), q.value(1).toString(), reliefTitle(q.value(2).toString()),
                                      Money{q.value(3).toLongLong()}.toString());
        // Ends the select before the table it reads is changed; the values of q are not to be used
        // past this point.
        q.finish();
        db_.exec(QStringLiteral("DELETE FROM tax_reliefs WHERE id = ?"), {id});
        writeAudit(db_, login_, what, QStringLiteral("tax_relief"), id);
        return OpResult{id, {}};
    });
}

QList<AnnualTaxRow> DeclarationService::annualTax(int year) const
{
    const QHash<qint64, Employee> staff = staffOf(db_, login_);
    QMap<qint64, AnnualTaxRow> sums;
    for (const PostedPayroll &p : countedPayrolls(db_, *this, year)) {
        // Lines with the civil profile are left out, so a person who has only such lines in the
        // year gets no row at all.
        QSqlQuery q = db_.exec(QStringLiteral("SELECT employee_id, gross_cents, employee_cents, tax_cents, relief_cents "
                                              "FROM payroll_lines WHERE document_id = ? AND profile <> ?"),
                               {p.id, insprofile::Civil});
        while (q.next()) {
            // The first line of a person creates an empty row and later ones add to it, over
            // several payrolls and over several lines in one payroll.
            AnnualTaxRow &r = sums[q.value(0).toLongLong()];
            r.employee_id = q.value(0).toLongLong();
            r.income_cents += Money{q.value(1).toLongLong()};
            r.insurance_cents += Money{q.value(2).toLongLong()};
            r.withheld_cents += Money{q.value(3).toLongLong()};
            r.monthly_relief_cents += Money{q.value(4).toLongLong()};
        }
    }
    // The tax rate and the disability relief are looked up as of 31 December and applied to the
    // whole year's income, whichever months it came from.
    const QDate yearEnd(year, 12, 31);
    const Decimal rate = paramOrZero(db_, QStringLiteral("payroll.income_tax"), yearEnd);
    const Money disability = centsOf(paramOrZero(db_, QStringLiteral("payroll.disability_relief_year"), yearEnd));
    QHash<qint64, QHash<QString, Money>> declared;
    // Several declarations of one kind by one person are added up first, so the cap below limits
    // their sum and not each one.
    for (const TaxRelief &r : reliefs(year))
        declared[r.employee_id][r.kind] += r.amount_cents;

    // A year settled without any difference is settled anew: a person's row that no longer matches the year's
    // income settles nothing.
    const bool withoutOrder = equalisedWithoutOrder(db_, year);
    QList<AnnualTaxRow> rows;
    for (AnnualTaxRow r : sums) {
        const Employee e = staff.value(r.employee_id);
        r.name = e.name;
        // The person must be employed here on 31 December: leaving on that day still counts,
        // leaving on the 30th does not, nor does being hired in the following January.
        r.main_employer = insured(r.employee_id).main_job && e.hired_on <= yearEnd
                          && (!e.left_on.isValid() || e.left_on >= yearEnd);
        if (r.main_employer) {
            const Money base = r.income_cents - r.insurance_cents;
            r.disability_cents = e.disability ? disability : Money{};
            r.relief_by_kind = declared.value(r.employee_id);
            // Each of these two kinds has its own tenth, so with a base of 1 000.00 a person can
            // use up to 100.00 of both. The other kinds are taken as declared.
            capAtTenth(r.relief_by_kind, taxrelief::Voluntary, base);
            capAtTenth(r.relief_by_kind, taxrelief::Life, base);
            r.tax_base_cents = base - r.reliefTotal();
            // Reliefs larger than the income bring the base to zero and not below. The tax is then
            // zero as well, and the difference becomes a refund of all that was withheld.
            if (r.tax_base_cents.cents < 0)
                r.tax_base_cents = Money{};
            r.tax_cents = percentOf(r.tax_base_cents, rate);
            // Positive means tax still to be withheld, negative means tax to give back: 1 000.00
            // due against 950.00 withheld is +50.00.
            r.diff_cents = r.tax_cents - r.withheld_cents;
        }
        // A settlement whose order is gone or reversed is none.
        QSqlQuery q = db_.exec(QStringLiteral("SELECT a.settled_on, COALESCE(a.document_id, 0), a.diff_cents, ")
                                   + equalisationStands(QStringLiteral("a"))
                                   + QStringLiteral(", a.income_cents, a.insurance_cents, a.withheld_cents, "
                                                    "a.relief_cents FROM annual_tax a WHERE a.year = ? AND "
                                                    "a.employee_id = ? AND NOT EXISTS (SELECT 1 FROM annual_tax eq "
                                                    "WHERE eq.year = a.year AND "
                                                    "eq.document_id IS NOT NULL AND (NOT EXISTS (SELECT 1 FROM "
                                                    "documents d WHERE d.id = eq.document_id) OR ")
                                   + reversal::reversed(QStringLiteral("eq.document_id")) + QStringLiteral("))"),
                               {year, r.employee_id});
        if (q.next()) {
            // Only a year without an order is compared with today's income. Where an order exists,
            // the payroll hooks refuse changes to the income for as long as it is not reversed or
            // deleted.
            const bool stale = withoutOrder
                               && (q.value(4).toLongLong() != r.income_cents.cents
                                   || q.value(5).toLongLong() != r.insurance_cents.cents
                                   || q.value(6).toLongLong() != r.withheld_cents.cents
                                   || q.value(7).toLongLong() != r.reliefTotal().cents);
            if (!stale) {
                r.settled_on = fromIsoDate(q.value(0).toString());
                r.document_id = q.value(1).toLongLong();
                // The stored difference replaces the one just computed, because it is the amount
                // that was actually settled.
                r.diff_cents = Money{q.value(2).toLongLong()};
                r.posted = q.value(3).toBool();
            }
        }
        rows << r;
    }
    // The rows come out of the map by employee id and the sort is stable, so people with the same
    // name keep a fixed order. report73 depends on this when its output is compared byte by byte.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const AnnualTaxRow &a, const AnnualTaxRow &b) { return a.name < b.name; });
    return rows;
}

NotedResult DeclarationService::settleAnnualTax(int year, const QDate &date, bool post) const
{
    if (const QString no = access::denied(db_, login_, rights::HrPost); !no.isEmpty())
        return fail(no);
    if (!date.isValid() || date <= QDate(year, 12, 31))
        return fail(QStringLiteral("Изравняването е след края на %1 г.: до 31 януари на следващата година.").arg(year));
    // What the files of a settlement replaced held, to tell those made before that the new one changes.
    QList<QDate> taxMonths;
    QList<QList<Form6Group>> taxBefore;
    QByteArray reportBefore;
    bool replaced = false;
    QString note;
    NotedResult out = transact(db_, [&]() -> OpResult {
        // Rows left by an order reversed or deleted before its storno took them back, with the year's rows
        // stored without a document.
        db_.exec(QStringLiteral("DELETE FROM annual_tax WHERE year = ? AND EXISTS (SELECT 1 FROM annual_tax s WHERE "
                                "s.year = annual_tax.year AND s.document_id IS NOT NULL AND (NOT EXISTS (SELECT 1 "
                                "FROM documents d WHERE d.id = s.document_id) OR ")
                     + reversal::reversed(QStringLiteral("s.document_id")) + QStringLiteral("))"),
                 {year});
        // A settlement without any difference made no order, so nothing takes it back: it is settled anew once a
        // person's row no longer matches the year's income or a main employee has none.
        if (equalisedWithoutOrder(db_, year) && !settledAsItStands(*this, db_, year)) {
            // Collects the dates of the old settlement and the new one, since either month's
            // declaration 6 may change. taxBefore runs parallel to taxMonths, index by index, and
            // has to be filled before the rows are deleted below.
            QSqlQuery q = db_.exec(QStringLiteral("SELECT DISTINCT settled_on FROM annual_tax WHERE year = ?"), {year});
            while (q.next())
                taxMonths << fromIsoDate(q.value(0).toString());
            taxMonths << date;
            for (const QDate &day : std::as_const(taxMonths))
                taxBefore << form6Tax(day.year(), day.month());
            // Without pointers for the error and the count, only the bytes matter. A refused
            // report gives an empty array, which is compared like any other content.
            reportBefore = report73(year, nullptr, nullptr);
            replaced = true;
            db_.exec(QStringLiteral("DELETE FROM annual_tax WHERE year = ?"), {year});
            writeAudit(db_, login_,
                       QStringLiteral("Годишното изравняване на данъка за %1 г. без разлики се заменя с ново").arg(year));
        }
        // What is left now is a settlement that blocks a new one. The draft is tested first, so
        // that the user hears which document to post or delete; any other remaining row means the
        // year is already settled.
        const YearEqualisation standing = equalisationOf(db_, year);
        if (!standing.draftReference.isEmpty())
            return fail(QStringLiteral("Годишният данък за %1 г. е изравнен с %2. Осчетоводете или изтрийте черновата.")
                            .arg(QString::number(year), standing.draftReference));
        if (db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM annual_tax WHERE year = ?)"), {year}).toBool())
            return fail(QStringLiteral("Годишният данък за %1 г. вече е изравнен.").arg(year));
        // The year has no stored rows at this point, so the differences are freshly computed and
        // not those of an earlier settlement.
        QList<AnnualTaxRow> rows = annualTax(year);
        rows.erase(std::remove_if(rows.begin(), rows.end(), [](const AnnualTaxRow &r) { return !r.main_employer; }),
                   rows.end());
        if (rows.isEmpty())
            return fail(QStringLiteral("Няма лица, чието основно трудово правоотношение е във фирмата към 31.12.%1.")
                            .arg(year));
        QList<EntryLine> lines;
        for (const AnnualTaxRow &r : rows) {
            if (r.diff_cents.cents == 0)
                continue;
            EntryLine line;
            const bool withhold = r.diff_cents.cents > 0;
            // Tax still due is taken from the salary, debit 421 and credit 454, and a refund goes
            // the other way. With 1 150.00 withheld, a tax of 1 200.00 gives 50.00 on the first
            // pair and a tax of 1 100.00 gives 50.00 on the second.
            line.debit = withhold ? QStringLiteral("421") : QStringLiteral("454");
            line.credit = withhold ? QStringLiteral("454") : QStringLiteral("421");
            // The direction is already in the accounts, so the amount is always positive.
            line.amount = Money{withhold ? r.diff_cents.cents : -r.diff_cents.cents};
            line.note = (withhold ? QStringLiteral("Удържан данък по чл. 49, ал. 5 ЗДДФЛ: %1")
                                  : QStringLiteral("Възстановен данък по чл. 49, ал. 6 ЗДДФЛ: %1"))
                            .arg(r.name);
            // The line names the person: an erasure finds it by her id, its storno's too.
            line.employeeId = r.employee_id;
            lines << line;
        }
        qint64 documentId = 0;
        // If nobody has a difference, no order is made and documentId stays 0. The rows are still
        // stored, which marks the year as settled without an order.
        if (!lines.isEmpty()) {
            DocumentInput input;
            input.typeCode = doctype::Memorial;
            input.date = date;
            input.partnerLabel = QStringLiteral("Вътрешен документ");
            input.basis = QStringLiteral("Годишно изравняване на данъка по чл. 49 ЗДДФЛ за %1 г.").arg(year);
            DocumentService documents(db_, login_, PostingAccounts{});
            documents.guard = rights::entry::Hr;
            // Saved as a draft when post is false. The rows below are stored all the same, but
            // equalisationStands is false for them until the order is posted.
            const OpResult saved = documents.saveLines(input, lines, post);
            if (!saved.ok())
                return saved;
            documentId = saved.id;
        }
        for (const AnnualTaxRow &r : rows) {
            // Only people with a line in the order carry its id; the rest get a null of integer
            // type. The year, and not the document, ties them to the order.
            const QVariant doc = documentId != 0 && r.diff_cents.cents != 0 ? QVariant(documentId)
                                                                             : QVariant(QMetaType(QMetaType::LongLong));
            // The income, insurance, withheld tax and relief total are kept as they were at
            // settlement, because annualTax later compares them with the current figures to find a
            // stale row.
            db_.exec(QStringLiteral("INSERT INTO annual_tax (year, employee_id, income_cents, insurance_cents, "
                                    "relief_cents, tax_cents, withheld_cents, diff_cents, settled_on, document_id) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {year, r.employee_id, r.income_cents.cents, r.insurance_cents.cents, r.reliefTotal().cents,
                      r.tax_cents.cents, r.withheld_cents.cents, r.diff_cents.cents, isoDate(date), doc});
        }
        writeAudit(db_, login_,
                   QStringLiteral("Годишно изравняване на данъка за %1 г.: %2")
                       .arg(year)
                       .arg(countOf(rows.size(), QStringLiteral("лице"), QStringLiteral("лица"))));
        if (replaced) {
            QList<QDate> changedMonths;
            // The comparison has to come after the new rows are stored, so that the declarations
            // and the report are built from the new settlement.
            for (qsizetype i = 0; i < taxMonths.size(); ++i) {
                if (!sameGroups(form6Tax(taxMonths.at(i).year(), taxMonths.at(i).month()), taxBefore.at(i)))
                    changedMonths << taxMonths.at(i);
            }
            const bool reportChanged = report73(year, nullptr, nullptr) != reportBefore;
            note = filesMadeBefore(changedMonths, reportChanged ? QList<int>{year} : QList<int>{})
                       .join(QLatin1Char(' '));
        }
        return OpResult{documentId, {}};
    });
    // The note is added only to a success, so a refusal carries no word of files changed by a
    // settlement that did not come about.
    if (out.ok())
        out.note = note;
    return out;
}

QByteArray DeclarationService::report73(int year, QString *error, int *count, QSet<qint64> *named) const
{
    // Both error and count may be null, as when settleAnnualTax only wants the bytes. The empty
    // array is the sign of refusal.
    const auto refuse = [&](const QString &text) {
        if (error)
            *error = text;
        return QByteArray();
    };
    const CompanyInfo company = CompanyService(db_).info();
    const QString eik = company.eik.trimmed();
    if (!digits(eik, 9, 10))
        return refuse(QStringLiteral("Справката се подава само от ЕИК с 9 или 10 цифри: „Файл › Данни за фирмата“."));
    // Includes the people for whom this is not the main employer; incomeData gives them the
    // shorter form.
    const QList<AnnualTaxRow> rows = annualTax(year);
    if (rows.isEmpty())
        return refuse(QStringLiteral("През %1 г. няма изплатени доходи по трудови правоотношения.").arg(year));
    const QHash<qint64, Employee> staff = staffOf(db_, login_);
    const QString name = company.name.left(200);
    QString persons;
    for (const AnnualTaxRow &r : rows) {
        const Employee e = staff.value(r.employee_id);
        const PersonName n = nameParts(e.name);
        const QString egn = e.egn.trimmed();
        // One person without a first name, last name or valid number refuses the whole report, so
        // a report with people left out is never returned. The message names the first such person
        // in the order of the rows.
        if (n.first.isEmpty() || n.last.isEmpty() || !digits(egn, 9, 10))
            return refuse(QStringLiteral("%1: липсва фамилия или ЕГН (ЛНЧ).").arg(e.name));
        persons += QStringLiteral("<rowsenum>") + xml(QStringLiteral("correctioncode"), QStringLiteral("0"))
                   + xml(QStringLiteral("firstname"), n.first)
                   + (n.middle.isEmpty() ? QString() : xml(QStringLiteral("secondname"), n.middle))
                   + xml(QStringLiteral("thirdname"), n.last)
                   + xml(QStringLiteral("identtype"),
                         insured(r.employee_id).id_kind == 0 ? QStringLiteral("0") : QStringLiteral("1"))
                   + xml(QStringLiteral("ident"), egn)
                   + xml(QStringLiteral("ismainemployer"), r.main_employer ? QStringLiteral("1") : QStringLiteral("0"))
                   + incomeData(r, eik, name, year) + QStringLiteral("</rowsenum>");
    }
    const DeclarationSettings s = settings();
    QString employer = xml(QStringLiteral("eik"), eik) + xml(QStringLiteral("name"), name);
    if (!s.phone.isEmpty())
        employer += xml(QStringLiteral("phone"), s.phone.left(20));
    if (!s.email.isEmpty())
        employer += xml(QStringLiteral("mail"), s.email);
    if (!company.representative.isEmpty())
        employer += xml(QStringLiteral("reprname"), company.representative);
    // Count and named are filled only once no refusal is possible, so a caller's values stay as
    // they were when the report is refused. Ids are added to named without clearing what it
    // already holds.
    if (count)
        *count = int(rows.size());
    if (named) {
        for (const AnnualTaxRow &r : rows)
            named->insert(r.employee_id);
    }
    return xmlFile(QStringLiteral("<dec736>") + xml(QStringLiteral("year"), QString::number(year))
                   + QStringLiteral("<part1>") + employer + QStringLiteral("</part1><part2>") + persons
                   + QStringLiteral("</part2></dec736>"));
}

OpResult DeclarationService::exportCertificates(int year, const QString &path,
                                               const std::function<QByteArray(QList<qint64> *persons)> &make) const
{
    try {
        // They hold the staff's personal data.
        if (const QString refusal = access::denied(db_, login_, rights::HrView); !refusal.isEmpty())
            return fail(refusal);
        // Taken before the staff is read: an erasure committed from here on refuses the file.
        const ErasureWatch watch(db_, PersonTable::Employees);
        QList<qint64> persons;
        // The callback both builds the PDF and lists the people in it; the list gives the count
        // and is what the erasure check looks through.
        const QByteArray pdf = make(&persons);
        const qsizetype count = persons.size();
        // Tested before the empty PDF, so having nobody to certify gives an empty result and not a
        // failure to write the file.
        if (count <= 0)
            return {};
        if (pdf.isEmpty())
            return fail(QStringLiteral("Файлът „%1“ не може да бъде записан.").arg(QDir::toNativeSeparators(path)));
        RecordedFiles file(db_);
        if (!file.write(path, pdf))
            return fail(file.failure());
        return transactPlacing(db_, file, [&] {
            // Access is checked again, since it may have been withdrawn while the PDF was being
            // made and written.
            if (const QString refusal = access::denied(db_, login_, rights::HrView); !refusal.isEmpty())
                return fail(refusal);
            // Only an erasure of somebody in this file refuses it; the watch is asked about the
            // listed people alone.
            if (const QString erased = watch.erasedSince(QSet<qint64>(persons.cbegin(), persons.cend()));
                !erased.isEmpty())
                return fail(erased);
            writeAudit(db_, login_,
                       QStringLiteral("Записани служебни бележки за доходите за %1 г. (%2): %3")
                           .arg(year)
                           .arg(countOf(count, QStringLiteral("лице"), QStringLiteral("лица")),
                                QFileInfo(path).fileName()));
            // The result carries the number of people in place of a record id.
            return OpResult{count, {}};
        });
    } catch (const DbError &e) {
        // Database errors thrown in any step above, the reading of access included, reach the
        // caller as an ordinary failed result.
        return fail(e.message);
    }
}

} // namespace tuvel
