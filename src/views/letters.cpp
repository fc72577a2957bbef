/*
 * Composes letters to customers as HTML and has them written into one PDF: confirmations of a
 * balance and reminders of overdue documents. Both writers go the same way: collect amounts per
 * partner, leave out partners with nothing to state, sort by name, join one letter after another
 * into a body, write it, and report the addressees last. They share the letter head and the items
 * table, and the rule for what is overdue or credit is the same in choosing the partners and in
 * printing their items.
 */
#include "views/letters.h"

#include "core/database.h"
#include "core/referencerepository.h"
#include "services/company.h"
#include "services/reports.h"
#include "services/settlements.h"
#include "views/export.h"
#include "views/statementviews.h"
#include "views/table.h"

#include <algorithm>
#include <map>

namespace tuvel::views {

namespace {

// Names and addresses pass through here before they are joined into the HTML; unescaped, a name
// such as "A <B>" would be read as markup.
QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

QString document(const QString &body)
{
    return QStringLiteral("<html><body style=\"font-family:'Golos Text'; font-size:10pt; color:#18241f\">")
           + body + QStringLiteral("</body></html>");
}

// Every letter but the first asks for a page break before itself, so each starts on a new page and
// the PDF does not open with a blank one.
QString head(const CompanyInfo &company, const Partner &partner, const QString &title, const QDate &day, bool first)
{
    QString details;
    if (!partner.vatNumber.isEmpty())
        details += QStringLiteral("<br/>ИН по ДДС ") + esc(partner.vatNumber);
    if (!partner.city.isEmpty())
        details += QStringLiteral("<br/>") + esc(partner.city);
    // All texts go in through one arg() call, which replaces the markers in a single pass: a "%1"
    // inside a partner's name stays as it is. The details are escaped already and go in unchanged.
    return QStringLiteral("<table width=\"100%\" style=\"%6\"><tr><td><b style=\"font-size:12pt; color:#1d5c45\">%1</b>"
                          "<br/><span style=\"color:#5d6b64\">ЕИК %2 · %3</span></td><td align=\"right\" "
                          "style=\"color:#5d6b64\">%4</td></tr></table><br/><br/><p>До<br/><b>%5</b>%7</p><br/>"
                          "<p style=\"font-size:15pt; font-weight:700\">%8</p>")
        .arg(esc(company.name), esc(company.eik), esc(company.address), date(day), esc(partner.name),
             first ? QString() : QStringLiteral("page-break-before:always"), details, esc(title));
}

// Past its due date and owed: an overpaid item holds the partner's credit instead.
bool overdue(const OpenItem &item, const QDate &asOf)
{
    // The due date itself is not late yet: an item due on 10 May is overdue from 11 May. An item
    // without a valid due date is never overdue.
    return item.dueDate.isValid() && item.dueDate < asOf && !item.overpaid();
}

// What the reminder asks of the partner: its overdue items less its credit (what it overpaid or paid ahead).
Money overdueOwed(const QList<OpenItem> &items, const QDate &asOf)
{
    Money owed;
    for (const OpenItem &item : items) {
        // Example: 500 overdue with 100 paid gives 400, and another item of 200 paid with 250
        // gives -50, so 350 is asked for. An item not yet due is left out, and a reversed one adds
        // nothing.
        if (overdue(item, asOf) || item.overpaid())
            owed += item.reversed ? Money{} : item.amount - item.paid;
    }
    return owed;
}

// What is left of an item in its own currency, "500,00 USD"; empty for an item in euro.
QString currencyRest(const OpenItem &item)
{
    if (item.currency.isEmpty())
        return {};
    const Money rest = item.reversed ? Money{} : item.fxAmount - item.fxPaid;
    return rest.toString() + QLatin1Char(' ') + item.currency;
}

// The items, or the overdue ones with the partner's credit that lowers them. An item in a currency states what is
// left of it in that currency too, in a column of its own beside the euro's.
QString itemsTable(const QList<OpenItem> &items, const QDate &asOf, bool overdueOnly)
{
    QList<OpenItem> listed;
    for (const OpenItem &item : items) {
        // The same test as in overdueOwed, so the total of a reminder's table equals the sum by
        // which the partner was chosen. Change the two together.
        if (!overdueOnly || overdue(item, asOf) || item.overpaid())
            listed << item;
    }
    // Decided from the listed items, after the filter: a currency item that is left out must not
    // bring in an empty column. The heading, the cells and the colspan of the total all follow
    // this flag.
    const bool inCurrency =
        std::any_of(listed.cbegin(), listed.cend(), [](const OpenItem &item) { return !item.currency.isEmpty(); });
    const QString currencyHead = inCurrency ? QStringLiteral("<td align=\"right\">ОСТАТЪК ВЪВ ВАЛУТА</td>") : QString();
    QString html = QStringLiteral(
        "<table width=\"100%\" cellpadding=\"5\" cellspacing=\"0\" style=\"border:1px solid #e3e9e5\"><tr "
        "style=\"background:#f4f7f5; color:#5d6b64; font-size:8pt\"><td>ДОКУМЕНТ</td><td>ДАТА</td><td>ПАДЕЖ</td><td "
        "align=\"right\">ДНИ ПРОСРОЧИЕ</td>%1<td align=\"right\">ОСТАТЪК, EUR</td></tr>")
                       .arg(currencyHead);
    Money total;
    for (const OpenItem &item : std::as_const(listed)) {
        const QString reference = item.typeCode.isEmpty() ? QStringLiteral("Фактура ") + item.number
                                                           : item.typeCode + QLatin1Char(' ') + item.number;
        const Money rest = item.reversed ? Money{} : item.amount - item.paid;
        const QString currencyCell =
            inCurrency ? QStringLiteral("<td align=\"right\">%1</td>").arg(esc(currencyRest(item))) : QString();
        // The days are counted from the due date: due on 1 May, as of 11 May, gives 10. The cell
        // stays empty for an item that is not overdue, such as a credit.
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td align=\"right\">%4</td>%5<td "
                               "align=\"right\">%6</td></tr>")
                    .arg(esc(reference), date(item.docDate), date(item.dueDate),
                         overdue(item, asOf) ? QString::number(item.dueDate.daysTo(asOf)) : QString(), currencyCell,
                         rest.toString());
        total += rest;
    }
    // The label spans all columns before the euro rest, four or, with the currency column, five.
    // The currency column gets no total, since its rows may be in different currencies.
    return html + QStringLiteral("<tr style=\"font-weight:700\"><td colspan=\"%1\">Общо</td><td align=\"right\">%2</td>"
                                 "</tr></table>")
                      .arg(inCurrency ? 5 : 4)
                      .arg(total.toString());
}

std::map<qint64, QList<OpenItem>> byPartner(const QList<OpenItem> &items)
{
    std::map<qint64, QList<OpenItem>> result;
    for (const OpenItem &item : items)
        result[item.partnerId].append(item);
    return result;
}

} // namespace

int writeBalanceConfirmations(const Database &db, const QDate &asOf, const QString &path, QList<qint64> *addressees,
                              QString *error)
{
    // A balance told from openings never carried would be wrong in the partner's hands: none is written.
    if (const QString missing = missingOpenings(db, asOf.year()); !missing.isEmpty()) {
        if (error)
            *error = missing;
        return -1;
    }
    // The range runs from the start of the month of asOf to asOf itself; of the amounts it gives,
    // just closing() is used below.
    const ReportRange range{ReportRange::month(asOf).from, asOf};
    const Reports reports{db};
    QStringList accounts;
    for (const QString &code : reports.partnerAccounts()) {
        if (SettlementService::sideOfAccount(code) == SettlementSide::Receivable)
            accounts << code;
    }
    if (accounts.isEmpty())
        return 0;

    const CompanyInfo company = CompanyService(db).info();
    // The documents unpaid as the books stood on the day the balance is confirmed at.
    const std::map<qint64, QList<OpenItem>> open =
        byPartner(SettlementService{db}.itemsOn(SettlementSide::Receivable, asOf));
    std::map<qint64, Money> totals;
    const QHash<QString, Amounts> amounts = reports.partnerAmounts(range);
    for (auto it = amounts.cbegin(); it != amounts.cend(); ++it) {
        // The key is "account|partner": "411|27" gives account "411" and partner 27. A partner
        // part that is not a number becomes 0 and is passed over. Closings of one partner on
        // several receivable accounts add up to one total, so 300 and -50 make a letter about 250.
        const QString account = it.key().section(QLatin1Char('|'), 0, 0);
        const qint64 partnerId = it.key().section(QLatin1Char('|'), 1).toLongLong();
        if (partnerId > 0 && accounts.contains(account))
            totals[partnerId] += it.value().closing();
    }
    QList<std::pair<Partner, Money>> letters;
    const ReferenceRepository partners(db);
    for (const auto &[partnerId, total] : totals) {
        // A balance of zero brings no letter, even when it comes from accounts that cancel each
        // other out.
        if (total.cents == 0)
            continue;
        if (const std::optional<Partner> p = partners.partner(partnerId))
            letters.append({*p, total});
    }
    if (letters.isEmpty())
        return 0;
    std::sort(letters.begin(), letters.end(),
              [](const auto &a, const auto &b) { return QString::localeAwareCompare(a.first.name, b.first.name) < 0; });

    QString body;
    for (qsizetype i = 0; i < letters.size(); ++i) {
        const auto &[partner, total] = letters[i];
        // The sign goes into the wording and not into the figure: -120 is printed as 120 that we
        // owe the partner, while a positive total is what the partner owes us.
        const Money amount = total.cents < 0 ? -total : total;
        body += head(company, partner, QStringLiteral("Потвърждение на салдо"), asOf, i == 0);
        body += QStringLiteral("<p>Уважаеми партньори,</p><p>Съгласно нашите счетоводни данни към %1 %2 <b>%3 EUR</b>. "
                               "Молим да потвърдите салдото или да посочите разликите в срок до 14 дни от получаването "
                               "на писмото.</p><br/>")
                    .arg(date(asOf),
                         total.cents > 0 ? QStringLiteral("Вие ни дължите") : QStringLiteral("ние Ви дължим"),
                         amount.toString());
        // The balance comes from the accounts and the list from the settlements, so a partner may
        // have a balance and no unpaid document; the letter then goes without a table. Unlike in a
        // reminder, items not yet due are listed too.
        const auto items = open.find(partner.id);
        if (items != open.end())
            body += QStringLiteral("<p style=\"font-size:8pt; color:#66736c; font-weight:600\">НЕПЛАТЕНИ ДОКУМЕНТИ</p>")
                    + itemsTable(items->second, asOf, false) + QStringLiteral("<br/>");
        body += QStringLiteral("<br/><table width=\"100%\" cellpadding=\"6\" style=\"border:1px solid #cfd8d3\"><tr><td>"
                               "<b>Отговор на %1</b><br/><br/>☐ Потвърждаваме салдото от %2 EUR<br/>☐ Не потвърждаваме; "
                               "според нашите данни салдото е ________________ EUR<br/><br/>Дата: ____________ "
                               "&nbsp;&nbsp;&nbsp; Подпис и печат: ______________________</td></tr></table><br/>"
                               "<p style=\"color:#5d6b64\">С уважение,<br/>%3<br/>%4</p>")
                    .arg(esc(partner.name), amount.toString(), esc(company.representative), esc(company.name));
    }
    // A failure here returns before the addressees are filled in; *error is not touched, as it is
    // kept for missing openings.
    if (!writeHtmlPdf(document(body), QStringLiteral("Потвърждение на салда"), path, false))
        return -1;
    // Appended once the file is written, so a partner is reported for an existing letter only. The
    // list is not cleared first: what the caller had in it stays.
    for (const auto &letter : std::as_const(letters)) {
        if (addressees)
            addressees->append(letter.first.id);
    }
    return static_cast<int>(letters.size());
}

int writePaymentReminders(const Database &db, const QDate &asOf, const QString &path, QList<qint64> *addressees)
{
    const CompanyInfo company = CompanyService(db).info();
    const ReferenceRepository partners(db);
    QList<std::pair<Partner, QList<OpenItem>>> letters;
    // The day is not passed to this query; asOf decides which of the returned items are overdue
    // and is the date printed in the letter.
    for (const auto &[partnerId, items] : byPartner(SettlementService{db}.items(SettlementSide::Receivable, true))) {
        // Overdue, and more than the partner's credit covers.
        if (overdueOwed(items, asOf).cents <= 0)
            continue;
        if (const std::optional<Partner> p = partners.partner(partnerId))
            letters.append({*p, items});
    }
    // Returns before writing, so a file already at the path is not replaced when nobody is to be
    // reminded.
    if (letters.isEmpty())
        return 0;
    std::sort(letters.begin(), letters.end(),
              [](const auto &a, const auto &b) { return QString::localeAwareCompare(a.first.name, b.first.name) < 0; });
    const QString iban = CompanyService(db).info().iban;

    QString body;
    for (qsizetype i = 0; i < letters.size(); ++i) {
        const auto &[partner, items] = letters[i];
        body += head(company, partner, QStringLiteral("Напомняне за плащане"), asOf, i == 0);
        // Without an IBAN the words about the account drop out and the sentence still reads whole.
        // The inner arg() is finished before its text goes into the outer one, so the two "%1" do
        // not clash.
        body += QStringLiteral("<p>Уважаеми партньори,</p><p>Към %1 по нашите данни следните документи не са платени след "
                               "падежа им. Молим да ги платите%2 или да ни уведомите, ако плащането вече е "
                               "извършено.</p><br/>")
                    .arg(date(asOf), iban.isEmpty() ? QString() : QStringLiteral(" по сметка <b>%1</b>").arg(esc(iban)));
        body += itemsTable(items, asOf, true);
        body += QStringLiteral("<br/><br/><p style=\"color:#5d6b64\">С уважение,<br/>%1<br/>%2</p>")
                    .arg(esc(company.representative), esc(company.name));
    }
    // As with the confirmations, -1 leaves the list of addressees as it was.
    if (!writeHtmlPdf(document(body), QStringLiteral("Напомняне за плащане"), path, false))
        return -1;
    for (const auto &letter : std::as_const(letters)) {
        if (addressees)
            addressees->append(letter.first.id);
    }
    return static_cast<int>(letters.size());
}

} // namespace tuvel::views
