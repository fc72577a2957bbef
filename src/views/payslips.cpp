// The payslips of a month, one page per employee of the month's payroll, and the income certificates of a year,
// one page per person of the year's annual tax.

#include "views/letters.h"

#include "core/database.h"
#include "core/payrollsets.h"
#include "services/company.h"
#include "services/declarations.h"
#include "services/payroll.h"
#include "views/export.h"
#include "views/table.h"

#include <QHash>

#include <algorithm>

namespace tuvel::views {

namespace {

// Names, addresses and other stored text must pass through here before they join the HTML; a
// company name with an ampersand or an angle bracket would otherwise be read as markup.
QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// Wraps the joined pages once, so font and colour are set in one place for all of them.
QString document(const QString &body)
{
    return QStringLiteral("<html><body style=\"font-family:'Golos Text'; font-size:10pt; color:#18241f\">") + body
           + QStringLiteral("</body></html>");
}

// Escapes the label itself, so callers pass plain text. The three values go in with a single arg
// call, which does not search inserted text again: a percent sign in a label cannot be taken for a
// placeholder.
QString moneyRow(const QString &label, const Money &amount, bool bold)
{
    return QStringLiteral("<tr%3><td>%1</td><td align=\"right\">%2</td></tr>")
        .arg(esc(label), amount.toString(), bold ? QStringLiteral(" style=\"font-weight:700\"") : QString());
}

// Builds one page as a fragment of HTML, to be joined with the others and wrapped by document.
// Most amounts come ready from the payroll row; the recognised costs, the taxable income and the
// relief shown are worked out here.
QString payslipPage(const CompanyInfo &company, const Payroll &p, const PayrollRow &row, const Employee &e,
                    const QString &period, bool first)
{
    // Each page after the first starts with a forced break. The first has none, so the output does
    // not open with one.
    QString page =
        QStringLiteral("<table width=\"100%\" style=\"%1\"><tr><td><b style=\"color:#1d5c45\">%2</b><br/><span "
                       "style=\"color:#5d6b64\">ЕИК %3</span></td><td align=\"right\"><b>Фиш за заплата</b><br/><span "
                       "style=\"color:#5d6b64\">м. %4</span></td></tr></table><br/>")
            .arg(first ? QString() : QStringLiteral("page-break-before:always"), esc(company.name), esc(company.eik),
                 period);
    page += QStringLiteral("<p><b>%1</b><br/><span style=\"color:#5d6b64\">%2 · %3</span></p><br/>")
                .arg(esc(e.name), esc(e.position), esc(contractkind::title(e.contract_kind)));
    page += QStringLiteral("<table width=\"60%\" cellpadding=\"4\" style=\"border:1px solid #e3e9e5\">");
    page += moneyRow(QStringLiteral("Брутно възнаграждение"), row.gross_cents, false);
    page += moneyRow(QStringLiteral("Осигурителен доход"), row.insurable_cents, false);
    // A civil contract's contributions have rates of their own (none under the minimum wage), its tax is the
    // advance tax of чл. 65 on the fee less its costs.
    const bool civil = Payroll::civil(row);
    // The costs are a share of the gross amount: a fee of 1000.00 with costs of 25 % shows 250.00.
    // Other contracts have no such line.
    if (civil)
        page += moneyRow(QStringLiteral("Нормативно признати разходи (%1 %)").arg(p.civil_expenses.toString()),
                         percentOf(row.gross_cents, p.civil_expenses), false);
    page += moneyRow(civil ? QStringLiteral("Лични осигурителни вноски")
                           : QStringLiteral("Лични осигурителни вноски (%1 %)").arg(p.employee_rate.toString()),
                     row.employee_cents, false);
    const Money taxable = p.taxable(row);
    page += moneyRow(QStringLiteral("Облагаем доход"), taxable, false);
    // The relief the line took off the base of its tax, no more than the taxable income.
    const Money relief = std::min(row.relief_cents, std::max(taxable, Money{}));
    // A relief of 400.00 against a taxable income of 300.00 counts as 300.00 and prints as a
    // negative amount. The inner max stops a taxable income below zero from giving a negative
    // relief: the result is then zero and the line is left out.
    if (relief.cents > 0)
        page += moneyRow(QStringLiteral("Облекчение за лица с намалена работоспособност (чл. 18 ЗДДФЛ)"),
                         Money{-relief.cents}, false);
    // The brackets around the choice matter: the rate is filled into whichever label was chosen,
    // not just into the second one.
    page += moneyRow((civil ? QStringLiteral("Авансов данък по чл. 65 ЗДДФЛ (%1 %)")
                            : QStringLiteral("Данък по чл. 42 ЗДДФЛ (%1 %)"))
                         .arg(p.income_tax.toString()),
                     row.tax_cents, false);
    // The pay elements kept back from the net (a garnishment, an advance); the row keeps only their total.
    if (row.deductions_cents.cents != 0)
        page += moneyRow(QStringLiteral("Удръжки"), row.deductions_cents, false);
    // Read from the row, not added up from the lines above.
    page += moneyRow(QStringLiteral("За получаване"), row.net_cents, true);
    // The employer's contributions stand below the table because they do not reduce what the
    // employee receives. The note on the bank transfer disappears when no IBAN is stored.
    page += QStringLiteral("</table><br/><p style=\"color:#5d6b64\">Осигуровки за сметка на работодателя: %1 EUR%2</p>")
                .arg(row.employer_cents.toString(),
                     e.iban.isEmpty() ? QString() : QStringLiteral(" · превод по сметка ") + esc(e.iban));
    return page;
}

// Three rows for everyone, and the yearly calculation on top of them for the main employer.
// certificatePage reads the same flag for its closing paragraph, so the table and the text agree.
QString certificateRows(const AnnualTaxRow &r)
{
    QString rows = moneyRow(QStringLiteral("Облагаем доход, изплатен през годината"), r.income_cents, false)
                   + moneyRow(QStringLiteral("Удържани задължителни осигурителни вноски"), r.insurance_cents, false)
                   + moneyRow(QStringLiteral("Удържан авансов данък по чл. 42 ЗДДФЛ"), r.withheld_cents, false);
    // An employer that is not the main one does not work out the yearly tax, so the certificate
    // ends with what was paid and withheld.
    if (!r.main_employer)
        return rows;
    // The base before reliefs, worked out here: an income of 12000.00 with contributions of
    // 1600.00 gives 10400.00. The base after reliefs further down is read from the row.
    rows += moneyRow(QStringLiteral("Годишна данъчна основа по чл. 25, ал. 1 ЗДДФЛ"), r.income_cents - r.insurance_cents,
                     false);
    if (r.disability_cents.cents > 0)
        rows += moneyRow(QStringLiteral("Облекчение за намалена работоспособност (чл. 18)"), r.disability_cents, false);
    // Walks the service's list of kinds so that the lines keep its order. A kind the person has
    // not used comes back as a zero amount and prints nothing.
    for (const QString &kind : DeclarationService::reliefKinds()) {
        const Money amount = r.relief_by_kind.value(kind);
        if (amount.cents > 0)
            rows += moneyRow(DeclarationService::reliefTitle(kind), amount, false);
    }
    rows += moneyRow(QStringLiteral("Годишна данъчна основа след облекченията"), r.tax_base_cents, false);
    rows += moneyRow(QStringLiteral("Годишен данък по чл. 49 ЗДДФЛ"), r.tax_cents, true);
    // The settlement appears only when it has a date and has been posted. A positive difference
    // was withheld from the person, a negative one was paid back and is printed without its sign,
    // so -35.20 shows as 35.20. A difference of zero gives neither line.
    if (r.settled_on.isValid() && r.posted && r.diff_cents.cents > 0)
        rows += moneyRow(QStringLiteral("Удържан при годишното изравняване на %1").arg(date(r.settled_on)), r.diff_cents,
                         false);
    if (r.settled_on.isValid() && r.posted && r.diff_cents.cents < 0)
        rows += moneyRow(QStringLiteral("Възстановен при годишното изравняване на %1").arg(date(r.settled_on)),
                         Money{-r.diff_cents.cents}, false);
    return rows;
}

QString certificatePage(const CompanyInfo &company, const AnnualTaxRow &r, const Employee &e, int year,
                        const QDate &issued, bool first)
{
    QString page =
        QStringLiteral("<table width=\"100%\" style=\"%1\"><tr><td><b style=\"font-size:12pt; color:#1d5c45\">%2</b>"
                       "<br/><span style=\"color:#5d6b64\">ЕИК %3 · %4</span></td><td align=\"right\" "
                       "style=\"color:#5d6b64\">%5</td></tr></table><br/><br/>")
            .arg(first ? QString() : QStringLiteral("page-break-before:always"), esc(company.name), esc(company.eik),
                 esc(company.address), date(issued));
    page += QStringLiteral("<p style=\"font-size:15pt; font-weight:700\">Служебна бележка</p><p style=\"color:#5d6b64\">"
                           "по чл. 45, ал. 1 от Закона за данъците върху доходите на физическите лица, за %1 г.</p><br/>")
                .arg(year);
    // All four values go in with one arg call, so a percent sign in a name or position cannot
    // shift the later ones. That form takes strings, which is why the year is converted first.
    page += QStringLiteral("<p>Издава се на <b>%1</b>, ЕГН/ЛНЧ %2, %3, за изплатения през %4 г. облагаем доход по "
                           "трудово правоотношение и за удържаните данък и задължителни осигурителни вноски.</p><br/>")
                .arg(esc(e.name), esc(e.egn), esc(e.position), QString::number(year));
    page += QStringLiteral("<table width=\"80%\" cellpadding=\"4\" style=\"border:1px solid #e3e9e5\">")
            + certificateRows(r) + QStringLiteral("</table><br/>");
    // As with the tax label of the payslip, the brackets let the year be filled into whichever
    // sentence was chosen.
    page += (r.main_employer ? QStringLiteral("<p>Към 31 декември %1 г. работодателят е работодател по основното трудово "
                                              "правоотношение на лицето.</p>")
                             : QStringLiteral("<p>Към 31 декември %1 г. работодателят не е работодател по основното "
                                              "трудово правоотношение на лицето и не е определял годишния размер на "
                                              "данъка.</p>"))
                .arg(year);
    page += QStringLiteral("<br/><br/><p style=\"color:#5d6b64\">Съставил: ........................ &nbsp;&nbsp;&nbsp; "
                           "Ръководител: %1</p><br/><p style=\"color:#5d6b64; font-size:8pt\">Бележката съдържа данните "
                           "по чл. 45, ал. 1 ЗДДФЛ от ведомостите на предприятието; не е по утвърдения образец на "
                           "министъра на финансите.</p>")
                .arg(esc(company.representative));
    return page;
}

} // namespace

// An employeeId of zero or less selects the whole payroll. count must point to an int: it is
// written before the empty check, so it is 0 when the result is an empty array.
QByteArray payslipsPdf(const Database &db, const Payroll &p, qint64 employeeId, int *count)
{
    QList<PayrollRow> rows;
    for (const PayrollRow &r : p.rows) {
        if (employeeId <= 0 || r.employee_id == employeeId)
            rows << r;
    }
    *count = int(rows.size());
    if (rows.isEmpty())
        return {};
    const CompanyInfo company = CompanyService(db).info();
    // Each with the position held in the month.
    const PayrollService payroll{db, {}};
    // The last day of the month, reached by going one month on and one day back: February 2024
    // goes to 1 March and then to 29 February.
    const QDate last = QDate(p.year, p.month, 1).addMonths(1).addDays(-1);
    QHash<qint64, Employee> staff;
    // Taken by value because the position is overwritten with the one held on the last day of the
    // month. Keying by id then saves a search through the list for each page.
    for (Employee e : payroll.employees()) {
        e.position = payroll.positionAt(e, last);
        staff.insert(e.id, e);
    }
    // The month is padded to two digits, so March 2024 reads 03.2024.
    const QString period = QStringLiteral("%1.%2").arg(p.month, 2, 10, QLatin1Char('0')).arg(p.year);
    QString body;
    for (qsizetype i = 0; i < rows.size(); ++i)
        body += payslipPage(company, p, rows.at(i), staff.value(rows.at(i).employee_id), period, i == 0);
    return htmlPdf(document(body), QStringLiteral("Фишове за заплати ") + period, false);
}

// Returns -1 on failure, with the reason in *error if error is not null, and otherwise the id
// field of the service's result as an int.
int writePayslips(const Database &db, const QString &user, int year, int month, const QString &path, QString *error)
{
    // Painted once the service holds the right, written and recorded by it.
    const OpResult r = PayrollService{db, user}.exportPayslips(
        year, month, path, [&](const Payroll &p, QList<qint64> *persons) {
            // Filled from the rows of the payroll that is painted below with no employee filter,
            // so the persons reported to the service are those whose payslips are in the file.
            for (const PayrollRow &row : p.rows)
                persons->append(row.employee_id);
            // payslipsPdf needs somewhere to write its count; the value is not used here.
            int count = 0;
            return payslipsPdf(db, p, 0, &count);
        });
    if (!r.ok()) {
        if (error)
            *error = r.error;
        return -1;
    }
    return int(r.id);
}

// Works like writePayslips, with the same return values, but takes the rows from the year's annual
// tax and can be limited to one person; an employeeId of zero or less means everyone.
int writeIncomeCertificates(const Database &db, const QString &user, int year, const QDate &issued, const QString &path,
                            qint64 employeeId, QString *error)
{
    // Painted once the service holds the right, written and recorded by it.
    const OpResult r = DeclarationService{db, user}.exportCertificates(year, path, [&](QList<qint64> *persons) {
        QList<AnnualTaxRow> rows;
        // The row and the person are added in the same step, so the persons reported match the
        // certificates painted.
        for (const AnnualTaxRow &row : DeclarationService{db, {}}.annualTax(year)) {
            if (employeeId <= 0 || row.employee_id == employeeId) {
                rows << row;
                persons->append(row.employee_id);
            }
        }
        // With nobody selected the service gets an empty array instead of a PDF without pages.
        if (rows.isEmpty())
            return QByteArray();
        const CompanyInfo company = CompanyService(db).info();
        QHash<qint64, Employee> staff;
        // The position is used as the employee record gives it; unlike the payslips, it is not
        // looked up for a date.
        for (const Employee &e : PayrollService{db, {}}.employees())
            staff.insert(e.id, e);
        QString body;
        for (qsizetype i = 0; i < rows.size(); ++i)
            body += certificatePage(company, rows.at(i), staff.value(rows.at(i).employee_id), year, issued, i == 0);
        return htmlPdf(document(body), QStringLiteral("Служебни бележки за %1 г.").arg(year), false);
    });
    if (!r.ok()) {
        // error is optional, so it is tested before the service's message is copied into it.
        if (error)
            *error = r.error;
        return -1;
    }
    return int(r.id);
}

} // namespace tuvel::views
