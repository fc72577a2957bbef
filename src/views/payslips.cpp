// The payslips of a month: one page per employee of the month's payroll.

#include "views/letters.h"

#include "core/database.h"
#include "services/company.h"
#include "services/payroll.h"
#include "views/export.h"

#include <QHash>

namespace tuvel::views {

namespace {

QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

QString moneyRow(const QString &label, const Money &amount, bool bold)
{
    return QStringLiteral("<tr%3><td>%1</td><td align=\"right\">%2</td></tr>")
        .arg(esc(label), amount.toString(), bold ? QStringLiteral(" style=\"font-weight:700\"") : QString());
}

QString payslipPage(const CompanyInfo &company, const Payroll &p, const PayrollRow &row, const Employee &e,
                    const QString &period, bool first)
{
    QString page =
        QStringLiteral("<table width=\"100%\" style=\"%1\"><tr><td><b style=\"color:#1d5c45\">%2</b><br/><span "
                       "style=\"color:#5d6b64\">ЕИК %3</span></td><td align=\"right\"><b>Фиш за заплата</b><br/><span "
                       "style=\"color:#5d6b64\">м. %4</span></td></tr></table><br/>")
            .arg(first ? QString() : QStringLiteral("page-break-before:always"), esc(company.name), esc(company.eik),
                 period);
    page += QStringLiteral("<p><b>%1</b><br/><span style=\"color:#5d6b64\">%2 · %3</span></p><br/>")
                .arg(esc(e.name), esc(e.position), esc(e.contract));
    page += QStringLiteral("<table width=\"60%\" cellpadding=\"4\" style=\"border:1px solid #e3e9e5\">");
    page += moneyRow(QStringLiteral("Брутно възнаграждение"), row.gross_cents, false);
    page += moneyRow(QStringLiteral("Осигурителен доход"), row.insurable_cents, false);
    page += moneyRow(QStringLiteral("Лични осигурителни вноски (%1 %)").arg(p.employee_rate.toString()),
                     row.employee_cents, false);
    page += moneyRow(QStringLiteral("Облагаем доход"), row.gross_cents - row.employee_cents, false);
    page += moneyRow(QStringLiteral("Данък по чл. 42 ЗДДФЛ (%1 %)").arg(p.income_tax.toString()), row.tax_cents, false);
    page += moneyRow(QStringLiteral("За получаване"), row.net_cents, true);
    page += QStringLiteral("</table><br/><p style=\"color:#5d6b64\">Осигуровки за сметка на работодателя: %1 EUR%2</p>")
                .arg(row.employer_cents.toString(),
                     e.iban.isEmpty() ? QString() : QStringLiteral(" · превод по сметка ") + esc(e.iban));
    return page;
}

} // namespace

int writePayslips(const Database &db, int year, int month, const QString &path, qint64 employeeId)
{
    const PayrollService payroll{db, {}};
    const Payroll p = payroll.payroll(year, month);
    QList<PayrollRow> rows;
    for (const PayrollRow &r : p.rows) {
        if (employeeId <= 0 || r.employee_id == employeeId)
            rows << r;
    }
    if (rows.isEmpty())
        return 0;
    const CompanyInfo company = CompanyService(db).info();
    QHash<qint64, Employee> staff;
    for (const Employee &e : payroll.employees())
        staff.insert(e.id, e);
    const QString period = QStringLiteral("%1.%2").arg(month, 2, 10, QLatin1Char('0')).arg(year);
    QString body;
    for (qsizetype i = 0; i < rows.size(); ++i)
        body += payslipPage(company, p, rows.at(i), staff.value(rows.at(i).employee_id), period, i == 0);
    const QString html = QStringLiteral("<html><body style=\"font-family:'Golos Text'; font-size:10pt; "
                                        "color:#18241f\">")
                         + body + QStringLiteral("</body></html>");
    if (!writeHtmlPdf(html, QStringLiteral("Фишове за заплати ") + period, path, false))
        return -1;
    return int(rows.size());
}

} // namespace tuvel::views
