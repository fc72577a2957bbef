// After a month's payroll: the day the salaries were paid, the payment orders of its contributions and tax to the
// budget, and the sick and maternity leaves with their sick notes for the social-security institute.

#include "services/declarations.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/documentrepository.h"
#include "core/payrollsets.h"
#include "core/periods.h"
#include "core/reversals.h"
#include "core/statementcache.h"
#include "services/cashaccounts.h"
#include "services/declarationparts.h"
#include "services/gdpr.h"
#include "services/postingeffects.h"
#include "services/support.h"

#include <QSqlQuery>

#include <algorithm>
#include <optional>

namespace tuvel {

namespace {

QString monthLabel(int year, int month)
{
    return Period{year, month, false, {}}.label();
}

QString notPosted(int year, int month)
{
    return QStringLiteral("Първо осчетоводете ведомостта за %1.").arg(monthLabel(year, month));
}

QVariant isoOrNull(const QDate &date)
{
    return date.isValid() ? QVariant(isoDate(date)) : QVariant(QMetaType(QMetaType::QString));
}

} // namespace

QDate DeclarationService::paidOn(int year, int month) const
{
    return fromIsoDate(
        db_.scalar(QStringLiteral("SELECT paid_on FROM payroll_payments WHERE year = ? AND month = ?"), {year, month})
            .toString());
}

QStringList DeclarationService::filesMadeBefore(const QList<QDate> &taxMonths, const QList<int> &reportYears) const
{
    QStringList notes;
    QList<int> months;
    for (const QDate &day : taxMonths) {
        if (!day.isValid() || months.contains(day.year() * 100 + day.month()))
            continue;
        months << day.year() * 100 + day.month();
        if (!lastFile(QStringLiteral("D6TAX"), day.year(), day.month()))
            continue;
        const QString label = day.toString(QStringLiteral("MM.yyyy"));
        notes << (form6Tax(day.year(), day.month()).isEmpty()
                      ? QStringLiteral("Декларация обр. 6 за данъка за %1 е създадена преди промяната, а през "
                                       "месеца вече няма удържан данък: коригирайте подадената декларация в "
                                       "портала на НАП.")
                            .arg(label)
                      : QStringLiteral("Декларация обр. 6 за данъка за %1 е създадена преди промяната: създайте "
                                       "я отново.")
                            .arg(label));
    }
    QList<int> years;
    for (const int y : reportYears) {
        if (years.contains(y))
            continue;
        years << y;
        if (!lastFile(QStringLiteral("SPR73"), y, 0))
            continue;
        notes << (annualTax(y).isEmpty()
                      ? QStringLiteral("Справката по чл. 73 за %1 г. е създадена преди промяната, а през годината "
                                       "вече няма изплатени доходи: коригирайте подадената справка в портала на НАП.")
                            .arg(y)
                      : QStringLiteral("Справката по чл. 73 за %1 г. е създадена преди промяната: създайте я отново.")
                            .arg(y));
    }
    return notes;
}

PaidOnChange DeclarationService::setPaidOn(int year, int month, const QDate &date) const
{
    QString note;
    PaidOnChange out = transact(db_, [&]() -> OpResult {
        if (const QString no = access::denied(db_, login_, rights::HrEnter); !no.isEmpty())
            return fail(no);
        if (!PayrollService{db_, login_}.payroll(year, month).posted)
            return fail(notPosted(year, month));
        if (!date.isValid() || date < QDate(year, month, 1))
            return fail(QStringLiteral("Денят на изплащане не може да е преди месеца на ведомостта."));
        const QDate before = paidOn(year, month);
        if (before == date)
            return OpResult{};
        const QString payroll = monthLabel(year, month);
        // The income counts in the year it was paid, its own while no day is marked.
        const int counted = before.isValid() ? before.year() : year;
        if (counted != date.year()) {
            const QString then = QStringLiteral("сменете деня на изплащане");
            for (const auto &[equalised, how] : {std::pair{counted, QStringLiteral("от")},
                                                 std::pair{date.year(), QStringLiteral("в")}}) {
                const QString subject = QStringLiteral("Денят на изплащане %1 мести заплатите за %2 %3 доходите за %4 г.")
                                            .arg(dateText(date), payroll, how, QString::number(equalised));
                if (const QString refusal = declarations::equalisedIncome(db_, equalised, subject, then, then);
                    !refusal.isEmpty())
                    return fail(refusal);
                // A year settled without any difference has no order to reverse: it is settled again.
            }
        }
        // The tax, its quarter and its year go by the month it was paid in: a day within the same month moves none.
        const bool sameMonth = before.isValid() && before.year() == date.year() && before.month() == date.month();
        // The month the tax was declared in, and the one it would be.
        const PeriodService periods(db_, login_);
        if (before.isValid() && !sameMonth) {
            if (const QString closed = periods.writeRefusal(before); !closed.isEmpty())
                return fail(QStringLiteral("Данъкът от заплатите за %1 е в декларация обр. 6 за %2: %3")
                                .arg(payroll, before.toString(QStringLiteral("MM.yyyy")), closed));
        }
        if (const QString closed = sameMonth ? QString() : periods.writeRefusal(date); !closed.isEmpty())
            return fail(QStringLiteral("С изплащане на %1 данъкът от заплатите за %2 влиза в декларация обр. 6 за %3: %4")
                            .arg(dateText(date), payroll, date.toString(QStringLiteral("MM.yyyy")), closed));
        db_.exec(QStringLiteral("INSERT INTO payroll_payments (year, month, paid_on) VALUES (?, ?, ?) "
                                "ON CONFLICT (year, month) DO UPDATE SET paid_on = excluded.paid_on"),
                 {year, month, isoDate(date)});
        writeAudit(db_, login_, QStringLiteral("Заплатите за %1 са изплатени на %2").arg(payroll, dateText(date)));
        // A tax file made before of a month the tax left or came to declares it no more as the books do, nor the
        // income report of a year the pay left or came to.
        if (sameMonth)
            return OpResult{};
        note = filesMadeBefore({before, date}, counted != date.year() ? QList<int>{counted, date.year()} : QList<int>{})
                   .join(QLatin1Char(' '));
        return OpResult{};
    });
    if (out.ok())
        out.note = note;
    return out;
}

namespace {

const char *const Quarters[] = {"I", "II", "III", "IV"};

QString quarterOf(int month)
{
    return QString::fromLatin1(Quarters[(qBound(1, month, 12) - 1) / 3]);
}

// The basis of the order of the civil contracts' tax of the quarter that ends with the month.
QString civilTaxBasis(int year, int month)
{
    return QStringLiteral("Авансов данък по чл. 65 ЗДДФЛ по граждански договори за %1 тримесечие на %2 г.")
        .arg(quarterOf(month))
        .arg(year);
}

// The end of the basis of the payroll month's own orders.
QString monthSuffix(int year, int month)
{
    return QStringLiteral(" върху заплатите за м. %1").arg(monthLabel(year, month));
}

// Whether orders of the payroll month are made.
bool monthOrdered(const Database &db, int year, int month)
{
    const QString suffix = monthSuffix(year, month);
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM budget_payments WHERE substr(basis, -?) = ?)"),
                     {int(suffix.size()), suffix})
        .toBool();
}

struct BudgetOrder {
    QString code;
    Money amount;
    QString basis;
};

// The orders of the month's contributions and tax, each less what the orders of its basis made earlier cover: an
// order already in a bank file stays when its payroll is reversed, and the corrected payroll orders only the rest.
QList<BudgetOrder> monthOrders(const Database &db, const FundTotals &f, int year, int month)
{
    const QString suffix = monthSuffix(year, month);
    QList<BudgetOrder> orders{{QStringLiteral("doo"), f.doo, QStringLiteral("Вноски за ДОО") + suffix},
                              {QStringLiteral("dzpo"), f.upf + f.ppf, QStringLiteral("Вноски за ДЗПО") + suffix},
                              {QStringLiteral("health"), f.health, QStringLiteral("Здравни вноски") + suffix},
                              {QStringLiteral("tax"), f.tax, QStringLiteral("Данък по чл. 42 ЗДДФЛ") + suffix}};
    for (BudgetOrder &o : orders)
        o.amount -= Money{db.scalar(QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM budget_payments WHERE "
                                                   "account_code = ? AND basis = ?"),
                                    {o.code, o.basis})
                              .toLongLong()};
    return orders;
}

bool anyDue(const QList<BudgetOrder> &orders)
{
    return std::any_of(orders.begin(), orders.end(), [](const BudgetOrder &o) { return o.amount.cents > 0; });
}

struct WaitingOrder {
    qint64 id = 0;
    Money amount;
    QString basis;
};

// The orders of the payroll's month, and of the civil contracts' tax of the quarter its pay counts in, that still
// wait for the bank file.
QList<WaitingOrder> waitingOrders(const Database &db, qint64 payrollId, const QDate &date)
{
    const QString suffix = monthSuffix(date.year(), date.month());
    // The quarter's civil tax is ordered again only where the payroll had some; '' names no order.
    QString civilBasis;
    const QDate paid = fromIsoDate(db.scalar(QStringLiteral("SELECT paid_on FROM payroll_payments WHERE year = ? AND "
                                                             "month = ?"),
                                             {date.year(), date.month()})
                                       .toString());
    if (paid.isValid()
        && db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM payroll_lines WHERE document_id = ? AND profile = ?)"),
                     {payrollId, insprofile::Civil})
               .toBool())
        civilBasis = civilTaxBasis(paid.year(), (paid.month() - 1) / 3 * 3 + 3);
    QList<WaitingOrder> orders;
    db.each(QStringLiteral("SELECT id, amount_cents, basis FROM budget_payments WHERE exported_at IS NULL AND "
                           "(substr(basis, -?) = ? OR basis = ?) ORDER BY id"),
            {int(suffix.size()), suffix, civilBasis},
            [&](const SqlRow &r) { orders.append({r.integer(0), Money{r.integer(1)}, r.text(2)}); });
    return orders;
}

// Taking back a waiting order asks the right that removing it by hand asks.
QString waitingOrdersRight(const PostingContext &context, const Document &source)
{
    if (source.typeCode != doctype::Payroll || !source.date.isValid())
        return {};
    const QList<WaitingOrder> orders = waitingOrders(context.database, source.id, source.date);
    if (orders.isEmpty())
        return {};
    const QString denial = access::denied(context.database, context.user, rights::BankEnter);
    if (denial.isEmpty())
        return {};
    QStringList named;
    for (const WaitingOrder &o : orders)
        named << QStringLiteral("%1 – %2 EUR").arg(o.basis, o.amount.toString());
    return QStringLiteral("Сторното на %1 отменя плащанията към бюджета, които чакат файл за банката: %2. %3")
        .arg(source.reference(), named.join(QStringLiteral("; ")), denial);
}

// The storno of a payroll takes back its waiting orders: the month is ordered anew from the payroll that replaces it.
void dropWaitingBudgetOrders(const PostingContext &context, qint64 sourceId, qint64, const QDate &)
{
    const Database &db = context.database;
    QSqlQuery q = db.exec(QStringLiteral("SELECT type_code, doc_date FROM documents WHERE id = ?"), {sourceId});
    if (!q.next() || q.value(0).toString() != doctype::Payroll)
        return;
    const QDate date = fromIsoDate(q.value(1).toString());
    q.finish();
    if (!date.isValid())
        return;
    const QList<WaitingOrder> orders = waitingOrders(db, sourceId, date);
    if (orders.isEmpty())
        return;
    const QString reference = DocumentRepository(db).reference(sourceId);
    for (const WaitingOrder &o : orders) {
        db.exec(QStringLiteral("DELETE FROM budget_payments WHERE id = ?"), {o.id});
        writeAudit(db, context.user,
                   QStringLiteral("Плащане към бюджета %1 EUR, %2, отпада със сторното на %3")
                       .arg(o.amount.toString(), o.basis, reference),
                   QStringLiteral("budget_payment"), o.id);
    }
}

// The employer's sick days of each sick absence of the employee in the month, by absence id. A posted month keeps
// what its payroll stored, which an older parameter may have computed: its days go to the month's notes by the
// number of the employer's days that gives the stored total (else in order of the notes, up to it).
QHash<qint64, int> monthEmployerDays(const Database &db, qint64 employeeId, const QDate &first,
                                     const QHash<qint64, QDate> &sickSince)
{
    const QDate last = first.addMonths(1).addDays(-1);
    struct Note {
        qint64 id;
        QDate from;
        QDate to;
    };
    QList<Note> notes;
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, from_date, to_date FROM absences WHERE employee_id = ? AND kind = ? "
                                         "AND from_date <= ? AND to_date >= ? ORDER BY from_date, id"),
                          {employeeId, absencekind::Sick, isoDate(last), isoDate(first)});
    while (q.next())
        notes.append({q.value(0).toLongLong(), std::max(fromIsoDate(q.value(1).toString()), first),
                      std::min(fromIsoDate(q.value(2).toString()), last)});
    q.finish();
    const auto split = [&](int employerDays, std::optional<int> cap) {
        QHash<qint64, int> days;
        for (const Note &n : notes) {
            int share = employerSickDays(sickSince.value(n.id), n.from, n.to, employerDays);
            if (cap) {
                share = std::min(share, *cap);
                *cap -= share;
            }
            days.insert(n.id, share);
        }
        return days;
    };
    const int current =
        int(declarations::paramOrZero(db, QStringLiteral("payroll.sick_employer_days"), first).micros / 1000000);
    const QVariant posted = db.scalar(
        QStringLiteral("SELECT d.id FROM documents d WHERE d.type_code = ? AND d.status = ? AND d.doc_date BETWEEN ? "
                       "AND ? AND d.storno_of IS NULL AND ")
            + reversal::notReversed(QStringLiteral("d.id")) + QStringLiteral(" ORDER BY d.id LIMIT 1"),
        {doctype::Payroll, docstatus::Posted, isoDate(first), isoDate(last)});
    if (!posted.isValid() || posted.isNull())
        return split(current, std::nullopt);
    const int stored = db.scalar(QStringLiteral("SELECT COALESCE(SUM(employer_sick_days), 0) FROM payroll_lines "
                                                "WHERE document_id = ? AND employee_id = ?"),
                                 {posted, employeeId})
                           .toInt();
    // Each note's share grows with the number of days, so the first number that gives the total is the only split.
    for (int employerDays = 0; employerDays <= 31; ++employerDays) {
        const QHash<qint64, int> days = split(employerDays, std::nullopt);
        int total = 0;
        for (const int d : days)
            total += d;
        if (total == stored)
            return days;
    }
    return split(current, stored);
}

} // namespace

extern const PostingEffect budgetOrdersEffect;
const PostingEffect budgetOrdersEffect{.reversalCheck = &waitingOrdersRight, .reverse = &dropWaitingBudgetOrders};

bool DeclarationService::paymentsOrdered(int year, int month) const
{
    // Without a posted payroll only the quarter's tax of civil contracts is ordered, where there is one.
    const bool made = PayrollService{db_, login_}.payroll(year, month).posted
        ? monthOrdered(db_, year, month) && !anyDue(monthOrders(db_, funds(year, month, QStringLiteral("all")), year, month))
        : quarterCivilTax(year, month).cents > 0;
    return made && quarterCivilTaxDue(year, month).cents <= 0;
}

Money DeclarationService::quarterCivilTaxDue(int year, int month) const
{
    const Money tax = quarterCivilTax(year, month);
    if (tax.cents <= 0)
        return tax;
    // What was ordered already: also by the text the order had beside the month's own orders.
    const QString before = QStringLiteral("Авансов данък по чл. 65 ЗДДФЛ за %1 тримесечие върху заплатите %2")
                               .arg(quarterOf(month), payrollBasis(year, month));
    const Money ordered{db_.scalar(QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM budget_payments "
                                                  "WHERE account_code = 'tax' AND basis IN (?, ?)"),
                                   {civilTaxBasis(year, month), before})
                            .toLongLong()};
    return tax - ordered;
}

OpResult DeclarationService::orderPayments(int year, int month) const
{
    return transact(db_, [&]() -> OpResult {
        if (const QString no = access::denied(db_, login_, rights::HrPost); !no.isEmpty())
            return fail(no);
        const bool posted = PayrollService{db_, login_}.payroll(year, month).posted;
        // The civil contracts' tax of a quarter is ordered once, with or without a payroll of its last month.
        const Money civilTax = quarterCivilTaxDue(year, month);
        if (!posted && civilTax.cents <= 0 && quarterCivilTax(year, month).cents <= 0)
            return fail(notPosted(year, month));
        QList<BudgetOrder> orders = posted ? monthOrders(db_, funds(year, month, QStringLiteral("all")), year, month)
                                           : QList<BudgetOrder>{};
        if (civilTax.cents <= 0 && !anyDue(orders) && (!posted || monthOrdered(db_, year, month)))
            return fail(QStringLiteral("Плащанията към бюджета за %1 вече са наредени: „Банка и каса › Плащания към "
                                       "бюджета“.")
                            .arg(monthLabel(year, month)));
        orders << BudgetOrder{QStringLiteral("tax"), civilTax, civilTaxBasis(year, month)};
        const CashAccountService bank{db_, login_};
        QString firstError;
        int made = 0;
        for (const BudgetOrder &o : std::as_const(orders)) {
            if (o.amount.cents <= 0)
                continue;
            const OpResult r = bank.orderBudgetPayment(o.code, o.amount, o.basis);
            if (!r.error.isEmpty()) {
                if (firstError.isEmpty())
                    firstError = r.error;
            } else {
                ++made;
            }
        }
        if (!firstError.isEmpty())
            return fail(firstError);
        if (made == 0)
            return fail(QStringLiteral("Няма вноски и данък за плащане за %1.").arg(monthLabel(year, month)));
        return OpResult{made, {}};
    });
}

QList<BenefitRow> DeclarationService::benefits(int year) const
{
    const QDate last(year, 12, 31);
    QSqlQuery q = db_.exec(
        QStringLiteral("SELECT a.id, a.employee_id, e.name, COALESCE(e.egn, ''), COALESCE(e.iban, ''), a.kind, "
                       "a.from_date, a.to_date, a.sick_note_no, COALESCE(a.issued_on, '') FROM absences a "
                       "JOIN employees e ON e.id = a.employee_id WHERE a.kind IN (?, ?) "
                       "AND a.from_date <= ? AND a.to_date >= ? ORDER BY a.from_date, a.id"),
        {absencekind::Sick, absencekind::Maternity, isoDate(last), isoDate(QDate(year, 1, 1))});
    const QHash<qint64, QDate> sickSince = sicknessStarts(db_, QDate(9999, 12, 31));
    QHash<QPair<qint64, QDate>, QHash<qint64, int>> months;
    QList<BenefitRow> rows;
    while (q.next()) {
        BenefitRow r;
        r.absence_id = q.value(0).toLongLong();
        r.employee_id = q.value(1).toLongLong();
        r.name = q.value(2).toString();
        r.egn = q.value(3).toString();
        r.iban = q.value(4).toString();
        r.kind = q.value(5).toString();
        r.from_date = fromIsoDate(q.value(6).toString());
        r.to_date = fromIsoDate(q.value(7).toString());
        r.working_days = PayrollService::workingDays(r.from_date, r.to_date);
        // A continuation sick note's days are the employer's only while the sickness's first days last.
        if (r.kind == absencekind::Sick) {
            for (QDate m(r.from_date.year(), r.from_date.month(), 1); m <= r.to_date; m = m.addMonths(1)) {
                auto found = months.find({r.employee_id, m});
                if (found == months.end())
                    found = months.insert({r.employee_id, m}, monthEmployerDays(db_, r.employee_id, m, sickSince));
                r.employer_days += found->value(r.absence_id);
            }
        }
        r.sick_note_no = q.value(8).toString();
        r.issued_on = fromIsoDate(q.value(9).toString());
        rows.append(r);
    }
    return rows;
}

OpResult DeclarationService::setSickNote(qint64 absenceId, const QString &number, const QDate &date) const
{
    return transact(db_, [&]() -> OpResult {
        if (const QString no = access::denied(db_, login_, rights::HrEnter); !no.isEmpty())
            return fail(no);
        if (!db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM absences WHERE id = ? AND kind IN (?, ?))"),
                        {absenceId, absencekind::Sick, absencekind::Maternity})
                 .toBool())
            return fail(QStringLiteral("Отсъствието не е по болничен лист."));
        const qint64 employeeId =
            db_.scalar(QStringLiteral("SELECT employee_id FROM absences WHERE id = ?"), {absenceId}).toLongLong();
        if (const QString erased = erasedRefusal(db_, PersonTable::Employees, employeeId); !erased.isEmpty())
            return fail(erased);
        const QString simple = number.simplified();
        if (simple.size() > 20)
            return fail(QStringLiteral("Номерът на болничния лист е до 20 знака."));
        db_.exec(QStringLiteral("UPDATE absences SET sick_note_no = ?, issued_on = ? WHERE id = ?"),
                 {textNotNull(simple), isoOrNull(date), absenceId});
        const QString name = db_.scalar(QStringLiteral("SELECT e.name FROM absences a JOIN employees e ON "
                                                       "e.id = a.employee_id WHERE a.id = ?"),
                                        {absenceId})
                                 .toString();
        writeAudit(db_, login_,
                   simple.isEmpty() ? QStringLiteral("Болничен лист на %1 без номер").arg(name)
                                    : QStringLiteral("Болничен лист %1 на %2").arg(simple, name),
                   QStringLiteral("absence"), absenceId);
        return OpResult{absenceId, {}};
    });
}

} // namespace tuvel
