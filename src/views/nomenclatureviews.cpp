/*
 * Builds the tables of the "nom" views (accounts, partners, VAT deals, posting rules, numbering,
 * opening balances, units, objects, account mapping and analytic dimensions) and carries out the
 * deletions and switches started from them. A view key goes through nomenclatureView to a builder
 * in one hash; the builder reads its services with the database and user of the Context and
 * returns a finished Table. Rows and buttons carry text keys such as "rule:7" or
 * "range:active:5:0". Those keys come back to the verbs at the end, which split them by field,
 * call the service and return a message. The key formats are therefore a contract between the
 * builders and the verbs and must change on both sides.
 */
#include "views/nomenclatureviews.h"

#include "core/database.h"
#include "core/doctypes.h"
#include "core/ledger.h"
#include "core/ledgersets.h"
#include "core/money.h"
#include "core/plural.h"
#include "core/referencerepository.h"
#include "core/sharedtexts.h"
#include "services/analytics.h"
#include "services/chart.h"
#include "services/deferrals.h"
#include "services/loans.h"
#include "services/numbering.h"
#include "services/objects.h"
#include "services/openings.h"
#include "services/partners.h"
#include "services/postingrules.h"
#include "services/reportrange.h"
#include "services/templates.h"
#include "services/vat.h"
#include "views/currencyviews.h"
#include "views/salesviews.h"
#include "views/templateviews.h"
#include "views/viewrows.h"

#include <QDateTime>
#include <QHash>

#include <charconv>
#include <iterator>

namespace tuvel::views {

namespace {

// Both wordings come from the caller because the Bulgarian adjective agrees with the noun:
// "Активна" for a unit, "Активен" for an object, "Активно" for a rule.
Cell activeCell(bool active, const QString &on, const QString &off)
{
    return active ? cell(on, QStringLiteral("ok")) : cell(off, QStringLiteral("muted"));
}

// ---- Chart of accounts

Table chart(const Context &ctx)
{
    // Without a valid start date the range begins on the first day of the period's month: a period
    // of 15.03 gives 01.03. The end comes from rangeEnd, and the subtitle shows that same day, so
    // the balances and their stated date agree.
    ReportRange range;
    range.from = ctx.from.isValid() ? ctx.from : QDate(ctx.period.year(), ctx.period.month(), 1);
    range.to = ctx.rangeEnd();
    // The balances of all accounts are fetched in one call, keyed by account code, so that the
    // loop below does a lookup per row and no query.
    const QHash<QString, qint64> closings = Ledger(ctx.db).closings(range.from, range.to);

    Table t;
    t.title = QStringLiteral("Сметкоплан");
    t.subtitle = QStringLiteral("индивидуален · салда към %1 · * = задължителен признак").arg(date(range.to));
    t.buttons = {HeaderButton{QStringLiteral("Признаци"), QStringLiteral("go:nom.an"), false},
                 HeaderButton{QStringLiteral("Съответствие"), QStringLiteral("go:nom.map"), false},
                 HeaderButton{QStringLiteral("Внос от файл"), QStringLiteral("ui:importChart"), false}};
    t.columns = {column(QStringLiteral("Сметка"), 96), column(QStringLiteral("Наименование"), 0),
                 column(QStringLiteral("Вид"), 150), column(QStringLiteral("Аналитичност"), 250),
                 column(QStringLiteral("Салдо"), 140, 0, true)};

    const AnalyticsService analytics{ctx.db, ctx.user};
    // Feature key to display name, filled once, because the same feature recurs on many accounts.
    QHash<QString, QString> featureNames;
    for (const QString &feature : analytics.allFeatures())
        featureNames.insert(feature, analytics.featureName(feature));
    // Account code to the names of its features, in the order the service lists them. The asterisk
    // marks a required feature and is explained in the table's subtitle.
    QHash<QString, QStringList> features;
    const QHash<QString, QList<AccountFeature>> kept = analytics.allAccountFeatures();
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        for (const AccountFeature &feature : it.value()) {
            // A feature without a known name is left out, so its raw key does not reach the
            // screen.
            const auto name = featureNames.constFind(feature.feature);
            if (name != featureNames.constEnd())
                features[it.key()].append(feature.required ? *name + QLatin1Char('*') : *name);
        }
    }

    const QList<Account> accounts = ReferenceRepository(ctx.db).accounts();
    const bool filtered = !ctx.filter.trimmed().isEmpty();
    // Space is reserved for the full chart only; with a filter the number of rows is not known
    // beforehand.
    if (!filtered)
        t.rows.reserve(accounts.size());
    for (const Account &account : accounts) {
        // Tested before the row is added, since a rejected account would otherwise leave an empty
        // row behind. Section rows pass the same test, so a filtered chart may lack its headings.
        if (filtered && !matches(ctx, {account.code, account.name}))
            continue;
        const bool group = account.kind == acckind::Group;
        // The row is built in place: its cells moved in, no list copied.
        Row &r = t.rows.emplace_back();
        r.rowKey = QStringLiteral("account:") + account.code;
        r.cells.reserve(5);
        // A group with a one-character code is a section of the chart: "4" becomes a heading
        // "Раздел 4 · …". A group with a longer code, such as "40", goes on as an ordinary row
        // without a balance.
        if (group && account.code.size() == 1) {
            r.kind = QStringLiteral("section");
            r.cells.append(Cell{account.code, QStringLiteral("mono")});
            r.cells.append(Cell{QStringLiteral("Раздел %1 · %2").arg(account.code, account.name), {}});
            // The remaining three cells are added empty so that a section row has as many cells as
            // the table has columns.
            r.cells.append(Cell{});
            r.cells.append(Cell{});
            r.cells.append(Cell{});
            continue;
        }
        // The features set for the account come first, then the account's own analytics text, and
        // a dash when both are missing. This kept is the account's entry in features and hides the
        // outer hash of the same name.
        const auto kept = features.constFind(account.code);
        const QString analyticsText = kept != features.constEnd() ? kept->join(QStringLiteral(", "))
                                      : !account.analytics.isEmpty() ? account.analytics
                                                                     : Dash;
        r.cells.append(Cell{account.code, account.active ? QStringLiteral("mono bold") : QStringLiteral("mono bold muted")});
        r.cells.append(account.active ? Cell{account.name, {}}
                                      : Cell{account.name + QStringLiteral(" (неактивна)"), QStringLiteral("muted")});
        r.cells.append(Cell{ChartService::kindName(account.kind), QStringLiteral("muted")});
        r.cells.append(Cell{analyticsText, QStringLiteral("muted")});
        // A group gets a blank cell and not a zero. An account absent from closings yields 0 from
        // QHash::value and is formatted like any other balance.
        r.cells.append(Cell{group ? QString() : balanceText(closings.value(account.code)), QStringLiteral("right")});
    }
    return t;
}

// ---- Partners

// The day of a stored check time: the date of a plain "yyyy-MM-ddTHH:mm:ss" read from its digits, anything else
// as an ISO date-time.
QDate checkedDay(QByteArrayView text)
{
    // Reads count decimal digits as a number, or gives -1 at the first other character. It does
    // not check the length of the text, so the caller must have done that. For
    // "2024-03-05T09:30:00", digits(5, 2) is 3.
    const auto digits = [&](qsizetype from, qsizetype count) {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    // The size test must stay first: the && chain stops there for a shorter text, and the fixed
    // positions after it are then not read. Each group is checked for digits, and a year of 0 is
    // refused, as QDate has no such year.
    if (text.size() == 19 && text[4] == '-' && text[7] == '-' && text[10] == 'T' && text[13] == ':'
        && text[16] == ':' && digits(0, 4) > 0 && digits(5, 2) >= 0 && digits(8, 2) >= 0 && digits(11, 2) >= 0 && digits(14, 2) >= 0 && digits(17, 2) >= 0) {
        const QDate day(digits(0, 4), digits(5, 2), digits(8, 2));
        // Digits alone do not make a date: "2024-02-30T10:00:00" has the right shape but an
        // invalid day. Such a text, or one with an hour of 24 or more, falls through to Qt's
        // parser, which decides it.
        if (day.isValid() && digits(11, 2) < 24 && digits(14, 2) < 60 && digits(17, 2) < 60)
            return day;
    }
    // The slower general path, also for times with fractions or a zone. A text that cannot be
    // parsed, an empty one included, gives an invalid date and no error.
    return QDateTime::fromString(QString::fromUtf8(text), Qt::ISODate).date();
}

Table partners(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Контрагенти");
    t.columns = {column(QStringLiteral("Наименование"), 0), column(QStringLiteral("Вид"), 160),
                 column(QStringLiteral("ИН по ДДС"), 140), column(QStringLiteral("Населено място"), 150),
                 column(QStringLiteral("Проверка във VIES"), 190), column(QStringLiteral("Документи"), 100, 0, true)};
    // The rows are built straight from the partners as they are read.
    const bool filtered = !ctx.filter.trimmed().isEmpty();
    // Roles, cities, check texts and counts repeat from partner to partner: each text is made once and shared.
    SharedTexts shared;
    // Index 0 holds the texts of valid checks and index 1 those of invalid ones, so two checks of
    // one day with different outcomes do not share a text.
    QHash<qint64, QString> checkTexts[2]; // valid, invalid; by the day of the check
    QHash<qint64, QString> countTexts;
    // Returns a reference into the hash, which the next insertion may invalidate. The callers
    // below copy it into a Cell at once; do not hold it across another call.
    const auto checkText = [&](bool valid, QByteArrayView checkedAt) -> const QString & {
        const QDate day = checkedDay(checkedAt);
        QString &text = checkTexts[valid ? 0 : 1][day.toJulianDay()]; // an invalid day has a key of its own
        // A null string marks an entry that operator[] has just created. The finished text starts
        // with a fixed word and so is not null, which makes each day's text once.
        if (text.isNull())
            text = (valid ? QStringLiteral("Валиден ✓ · ") : QStringLiteral("Невалиден · ")) + date(day);
        return text;
    };
    // The same scheme for document counts: partners with 3 documents share one "3".
    const auto countText = [&](qint64 count) -> const QString & {
        QString &text = countTexts[count];
        if (text.isNull())
            text = QString::number(count);
        return text;
    };
    // The lambda runs once for each partner the service reads and writes straight into t.rows, so
    // no list of partners is held in between.
    PartnerService{ctx.db, ctx.user}.list([&](const PartnerService::Listed &p) {
        const QString name = QString::fromUtf8(p.name);
        const QString vat = QString::fromUtf8(p.vatNumber);
        // The EIK is shown only without a VAT number, but searched always.
        const QString eik = vat.isEmpty() || filtered ? QString::fromUtf8(p.eik) : QString();
        const QString city = shared.text(p.city);
        // This return leaves the lambda, not the view: the partner is skipped and the reading goes
        // on. It stands before emplace_back so that no empty row remains.
        if (filtered && !matches(ctx, {name, vat, eik, city}))
            return;
        // The row is built in place: its cells moved in, no list copied.
        Row &r = t.rows.emplace_back();
        r.cells.reserve(6);
        r.cells.append(p.active ? Cell{name, QStringLiteral("bold")}
                                : Cell{name + QStringLiteral(" (неактивен)"), QStringLiteral("bold muted")});
        r.cells.append(Cell{shared.text(p.role), QStringLiteral("muted")});
        // One column serves both identifiers: the VAT number when there is one, otherwise the EIK.
        // The eik text can be blank here for a partner with a VAT number, but then it is not
        // chosen.
        r.cells.append(Cell{vat.isEmpty() ? eik : vat, QStringLiteral("mono")});
        r.cells.append(Cell{city, {}});
        // The missing number is tested before the check status, so a partner without a VAT number
        // is shown muted as having none and does not get the "Непроверен" warning. With a number,
        // any status other than "valid" and "invalid" counts as unchecked.
        if (vat.isEmpty())
            r.cells.append(Cell{QStringLiteral("няма ИН по ДДС"), QStringLiteral("muted")});
        else if (p.viesStatus == QByteArrayView("valid"))
            r.cells.append(Cell{checkText(true, p.viesCheckedAt), QStringLiteral("ok")});
        else if (p.viesStatus == QByteArrayView("invalid"))
            r.cells.append(Cell{checkText(false, p.viesCheckedAt), QStringLiteral("danger")});
        else
            r.cells.append(Cell{QStringLiteral("Непроверен"), QStringLiteral("warn")});
        r.cells.append(Cell{countText(p.documents), QStringLiteral("right")});
        // "partner:<id>" in one text.
        char digits[24];
        // A qint64 takes at most 19 digits and a sign, so 24 characters suffice and to_chars
        // cannot run out of room. It writes no terminating zero, which is why the length is taken
        // from the returned pointer.
        const auto end = std::to_chars(std::begin(digits), std::end(digits), p.id).ptr;
        const QLatin1StringView prefix("partner:");
        // Reserves the exact length, so the key is built with one allocation: id 42 needs 8 + 2 =
        // 10 characters.
        r.rowKey.reserve(prefix.size() + (end - digits));
        r.rowKey.append(prefix).append(QLatin1StringView(digits, end - digits));
    });
    // Set after the reading because it counts the rows added; with a filter it is the number of
    // matches, not of all partners.
    t.subtitle = QStringLiteral("%1 · изберете контрагент и „Проверка VIES“")
                     .arg(countOf(t.rows.size(), QStringLiteral("запис"), QStringLiteral("записа")));
    return t;
}

// ---- VAT deals and posting rules

Table vatDeals(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("ДДС ставки и видове сделки");
    t.subtitle = QStringLiteral("по ЗДДС · ставките се поддържат като законови параметри");
    t.columns = {column(QStringLiteral("Код"), 70), column(QStringLiteral("Вид сделка"), 0),
                 column(QStringLiteral("Ставка"), 90, 0, true), column(QStringLiteral("Отразяване"), 0)};
    for (const VatDeal &deal : VatService{ctx.db, ctx.user}.dealsAsStored()) {
        // A deal without a rate shows a dash, which is distinct from a deal whose stored rate is
        // zero: that one shows the zero with a percent sign.
        const QString rate = deal.rate ? deal.rate->toString() + QStringLiteral(" %") : Dash;
        t.rows.append(row({cell(deal.code, QStringLiteral("mono bold")), cell(deal.name),
                           cell(rate, QStringLiteral("right")), cell(deal.reporting, QStringLiteral("muted"))}));
    }
    return t;
}

Table rules(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Правила за автоматично контиране");
    t.subtitle = QStringLiteral("прилагат се при въвеждане на фактура от доставчик и при импорт на банково извлечение");
    t.emptyText = QStringLiteral("Няма правила. Добавете с „Нов“.");
    t.buttons = {HeaderButton{QStringLiteral("Правила по документ"), QStringLiteral("go:nom.dr"), false}};
    t.columns = {column(QStringLiteral("Условие"), 0), column(QStringLiteral("Дебит"), 90), column(QStringLiteral("Кредит"), 90),
                 column(QStringLiteral("Действие"), 0), column(QStringLiteral("Състояние"), 120)};
    const QString bank = QStringLiteral("банка");
    for (const PostingRule &rule : PostingRuleService(ctx.db, ctx.user).rules(false)) {
        const bool supplier = rule.kind == rulekind::Partner;
        QString action = rule.note;
        // The separator is added only after a note: a rule with a note and a rate reads "note ·
        // ДДС … %", one with just a rate starts at "ДДС". A rule with neither leaves the cell
        // empty.
        if (rule.vatRate) {
            if (!action.isEmpty())
                action += QStringLiteral(" · ");
            action += QStringLiteral("ДДС %1 %").arg(rule.vatRate->toString());
        }
        // Blank accounts are replaced for display. An empty debit reads "банка"; an empty credit
        // reads "401" for a partner rule and "банка" for the other kinds. The rule itself is not
        // changed.
        t.rows.append(row({cell(rule.condition(), QStringLiteral("bold")),
                           cell(rule.debit.isEmpty() ? bank : rule.debit, QStringLiteral("mono green")),
                           cell(!rule.credit.isEmpty() ? rule.credit : supplier ? QStringLiteral("401") : bank,
                                QStringLiteral("mono green")),
                           cell(action, QStringLiteral("muted")),
                           activeCell(rule.active, QStringLiteral("Активно"), QStringLiteral("Изключено"))},
                          QStringLiteral("rule:%1").arg(rule.id)));
    }
    return t;
}

// ---- Document types and numbering

QString postingText(const QString &code)
{
    // Texts for the screen only: they describe the posting and do not control it, so a change in
    // how a type is posted has to be repeated here by hand. The hash is built on the first call
    // and kept.
    static const QHash<QString, QString> texts = {
        {doctype::SalesInvoice, QStringLiteral("Дт 411 · Кт 70х, 4532")},
        {doctype::CreditNote, QStringLiteral("като фактурата, със знак минус")},
        {doctype::ReceivedCreditNote, QStringLiteral("като фактурата за покупка, със знак минус")},
        {doctype::ReceivedDebitNote, QStringLiteral("като фактурата за покупка")},
        {doctype::PurchaseInvoice, QStringLiteral("Дт 30х, 60х, 4531 · Кт 401; правила по доставчик")},
        {doctype::ReverseCharge, QStringLiteral("Дт 30х и 4531 · Кт 401 и 4532")},
        {doctype::BankStatement, QStringLiteral("по фактури и правила за контиране")},
        {doctype::CashReceipt, QStringLiteral("Дт сметката на касата")},
        {doctype::CashPayment, QStringLiteral("Кт сметката на касата")},
        {doctype::Memorial, QStringLiteral("ръчно")},
        {doctype::Payroll, QStringLiteral("Дт 604, 605 · Кт 421, 454, 461")},
        {doctype::StockReceipt, QStringLiteral("Дт 702 · Кт 304")},
        {doctype::Storno, QStringLiteral("обратна статия със знак минус")},
        {doctype::Closing, QStringLiteral("приключване на раздели 6 и 7 срещу 123")},
    };
    // A type missing from the hash is described as posted by hand.
    return texts.value(code, QStringLiteral("ръчно"));
}

Table docTypes(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Видове документи и номерация");
    t.subtitle = QStringLiteral("автоматична номерация без пропуски · началният номер се задава, докато няма осчетоводени");
    t.buttons = {HeaderButton{QStringLiteral("Нова серия"), QStringLiteral("form:range:new"), false}};
    t.columns = {column(QStringLiteral("Код"), 70), column(QStringLiteral("Вид документ"), 0),
                 column(QStringLiteral("Следващ номер"), 170), column(QStringLiteral("Журнал"), 120),
                 column(QStringLiteral("Автоматично контиране"), 0), column(QString(), 100)};
    const NumberingService numbering(ctx.db, ctx.user);
    for (const NumberingService::TypeNumbering &type : numbering.typeNumbering()) {
        const QString &code = type.code;
        const QString &shared = type.series;
        // The cases are tried in order. External and original numbers have no next number to show,
        // so the name of the numbering stands there. A type that shares a series names its owner.
        // Otherwise the number is padded with zeros: 42 at a width of 10 gives "0000000042", and a
        // number longer than the width is kept whole.
        QString next;
        if (type.numbering == docnumbering::External || type.numbering == docnumbering::Original)
            next = docnumbering::title(type.numbering).toLower();
        else if (!shared.isEmpty())
            next = QStringLiteral("поредицата на ") + shared;
        else
            next = QString::number(type.nextNo).rightJustified(type.padWidth, QLatin1Char('0'));
        // Only an automatically numbered type with a series of its own gets a "series:" key. The
        // other rows have an empty key, so a selected row of theirs names no series.
        const bool ownSeries = type.numbering == docnumbering::Auto && shared.isEmpty();
        t.rows.append(row({cell(code, QStringLiteral("mono green")), cell(type.name, QStringLiteral("bold")),
                           cell(next, QStringLiteral("mono")), cell(type.journal, QStringLiteral("muted")),
                           cell(postingText(code), QStringLiteral("muted")), cell({})},
                          ownSeries ? QStringLiteral("series:") + code : QString()));
    }
    const QList<NumberRange> ranges = numbering.ranges(QString(), false);
    // Returns early so that the heading of the additional series does not stand over nothing.
    if (ranges.isEmpty())
        return t;
    t.rows.append(section(QStringLiteral("Допълнителни серии")));
    for (const NumberRange &range : ranges) {
        // nextNo is the number to be given next, so a series 1–100 still has one number left at
        // 100 and is used up at 101.
        const bool usedUp = range.nextNo > range.lastNo;
        // These rows share the columns of the document types but fill them differently: the
        // journal column holds the bounds of the series and the posting column its state.
        Row r = row({cell(range.typeCode, QStringLiteral("mono green")), cell(range.name, QStringLiteral("bold")),
                     usedUp ? cell(QStringLiteral("изчерпана"), QStringLiteral("danger"))
                            : cell(QString::number(range.nextNo), QStringLiteral("mono")),
                     cell(QStringLiteral("%1–%2").arg(range.firstNo).arg(range.lastNo), QStringLiteral("mono muted")),
                     range.active ? cell(QStringLiteral("избира се при въвеждане на документа"), QStringLiteral("muted"))
                                  : cell(QStringLiteral("изключена"), QStringLiteral("warn"))});
        // The last field is the state wanted, not the present one: an active series 5 gets
        // "range:active:5:0", which rangeActive reads as switching it off. Pressing a stale button
        // twice thus asks for the same state and does not toggle it back.
        setButton(r, range.active ? QStringLiteral("Изключи") : QStringLiteral("Включи"),
                  QStringLiteral("range:active:%1:%2").arg(range.id).arg(range.active ? 0 : 1));
        t.rows.append(r);
    }
    return t;
}

// ---- Opening balances

Table openings(const Context &ctx)
{
    const int year = ctx.period.year();
    const OpeningBalanceService service{ctx.db, ctx.user};
    Table t;
    t.title = QStringLiteral("Начални салда");
    t.subtitle = QStringLiteral("към 01.01.%1 · по контрагенти за сметките, водени така · импорт от CSV: "
                                "сметка;контрагент;дебит;кредит")
                     .arg(year);
    t.emptyText = QStringLiteral("Няма начални салда за годината. Добавете с „Нов“ или „Импорт CSV“.");
    t.columns = {column(QStringLiteral("Сметка"), 70), column(QStringLiteral("Наименование"), 0),
                 column(QStringLiteral("Контрагент"), 0), column(QStringLiteral("Дебит"), 140, 0, true),
                 column(QStringLiteral("Кредит"), 140, 0, true)};
    // The totals add up the rows that pass the filter, so with a filter they are not the totals of
    // the year.
    Money debit;
    Money credit;
    for (const OpeningBalance &balance : service.balances(year)) {
        if (!matches(ctx, {balance.account, balance.accountName, balance.partnerName}))
            continue;
        // One signed amount holds both sides: above zero is debit, below zero credit. Subtracting
        // a negative amount makes the credit total positive: 1500 and -400 cents give a debit of
        // 1500 and a credit of 400. A zero amount adds nothing and leaves both cells blank.
        const bool isDebit = balance.amount.cents > 0;
        if (isDebit)
            debit += balance.amount;
        else
            credit -= balance.amount;
        t.rows.append(row({cell(balance.account, QStringLiteral("mono bold")), cell(balance.accountName),
                           cell(balance.partnerName, QStringLiteral("muted")),
                           cell(isDebit ? balance.amount.toString() : QString(), QStringLiteral("right")),
                           cell(balance.amount.cents < 0 ? (-balance.amount).toString() : QString(), QStringLiteral("right"))},
                          QStringLiteral("opening:%1").arg(balance.id)));
    }
    // No total row is added to an empty table, so the table stays without rows and emptyText still
    // applies.
    if (!t.rows.isEmpty()) {
        Row total = row({cell({}), cell(QStringLiteral("Общо")), cell({}), cell(debit.toString(), QStringLiteral("right")),
                         cell(credit.toString(), QStringLiteral("right"))});
        total.kind = QStringLiteral("total");
        t.rows.append(total);
    }
    // Asked of the service for the whole year, independently of the filter. The chip can therefore
    // report balance while the filtered totals above it differ.
    const Money difference = service.difference(year);
    if (difference.cents == 0)
        t.chips.append(Chip{QStringLiteral("Дт = Кт ✓"), false});
    else
        t.chips.append(Chip{QStringLiteral("Разлика ") + difference.toString(), true});
    if (service.locked(year))
        t.chips.append(Chip{QStringLiteral("Заключени: в годината има приключени месеци"), true});
    return t;
}

} // namespace

// ---- Units and objects

Table unitsView(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Мерни единици");
    t.subtitle = QStringLiteral("за стоки, материали и услуги");
    t.buttons = {HeaderButton{QStringLiteral("Нова мярка"), QStringLiteral("form:unit:new"), true}};
    t.columns = {column(QStringLiteral("Означение"), 160), column(QStringLiteral("Наименование"), 0),
                 column(QStringLiteral("Състояние"), 150), column(QString(), 110)};
    // The list takes in inactive units too, as the state column tells them apart.
    for (const Unit &unit : UnitService(ctx.db, ctx.user).units(false)) {
        if (!matches(ctx, {unit.code, unit.name}))
            continue;
        // A unit is identified by its code and not by a number, both in the row key and in the key
        // of the edit button.
        Row r = row({cell(unit.code, QStringLiteral("mono bold")), cell(unit.name),
                     activeCell(unit.active, QStringLiteral("Активна"), QStringLiteral("Неактивна"))},
                    QStringLiteral("unit:") + unit.code);
        setButton(r, QStringLiteral("Промени"), QStringLiteral("form:unit:") + unit.code);
        t.rows.append(r);
    }
    return t;
}

Table objectsView(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Обекти");
    t.subtitle = QStringLiteral("офиси, търговски обекти, складове и обекти на изпълнение");
    t.emptyText = QStringLiteral("Още няма въведени обекти.");
    t.buttons = {HeaderButton{QStringLiteral("Нов обект"), QStringLiteral("form:object:new"), true}};
    t.columns = {column(QStringLiteral("Код"), 120), column(QStringLiteral("Наименование"), 0), column(QStringLiteral("Вид"), 200),
                 column(QStringLiteral("Адрес"), 0), column(QStringLiteral("Състояние"), 130), column(QString(), 110)};
    for (const CompanyObject &object : ObjectService(ctx.db, ctx.user).objects()) {
        // The address is searched as well, so an object can be found by its street or town.
        if (!matches(ctx, {object.code, object.name, object.address}))
            continue;
        Row r = row({cell(object.code, QStringLiteral("mono bold")), cell(object.name), cell(ObjectService::kindTitle(object.kind)),
                     cell(object.address, QStringLiteral("muted")),
                     activeCell(object.active, QStringLiteral("Активен"), QStringLiteral("Неактивен"))},
                    QStringLiteral("object:%1").arg(object.id));
        setButton(r, QStringLiteral("Промени"), QStringLiteral("form:object:%1").arg(object.id));
        t.rows.append(r);
    }
    return t;
}

// ---- Account map

Table accountMapView(const Context &ctx)
{
    // The balances are taken on the last day of the chosen range, the same day that the subtitle
    // names.
    const QDate day = ctx.rangeEnd();
    Table t;
    t.title = QStringLiteral("Съответствие на сметки");
    t.subtitle = QStringLiteral("при смяна на сметкоплана: салдото на старата сметка се прехвърля по новата · салда към %1")
                     .arg(date(day));
    t.emptyText = QStringLiteral("Таблицата е празна. Добавете новите сметки в сметкоплана и ги свържете със старите.");
    t.buttons = {HeaderButton{QStringLiteral("Сметкоплан"), QStringLiteral("go:nom.ch"), false},
                 HeaderButton{QStringLiteral("Ново съответствие"), QStringLiteral("form:accmap:new"), false},
                 HeaderButton{QStringLiteral("Прехвърли салдата"), QStringLiteral("form:maptransfer"), true}};
    t.columns = {column(QStringLiteral("Стара сметка"), 0, 2), column(QStringLiteral("Нова сметка"), 0, 2),
                 column(QStringLiteral("Салдо"), 140, 0, true), column(QStringLiteral("Бележка"), 0), column(QString(), 90)};
    for (const AccountMapRow &link : AnalyticsService{ctx.db, ctx.user}.map(day)) {
        if (!matches(ctx, {link.oldCode, link.oldName, link.newCode, link.newName, link.note}))
            continue;
        // The row is given no key, unlike those of the other lists. A mapping is deleted through
        // the button on its row, which carries the id itself.
        Row r = row({cell(link.oldCode + QStringLiteral(" · ") + link.oldName),
                     cell(link.newCode + QStringLiteral(" · ") + link.newName, QStringLiteral("bold")),
                     cell(balanceText(link.balance.cents), QStringLiteral("right")), cell(link.note, QStringLiteral("muted"))});
        // removeMapping takes the id from field 2, counted from 0: "accmap:delete:12" gives 12.
        // The Confirm text names both codes so that the user sees which pair goes.
        setButton(r, QStringLiteral("Изтрий"), QStringLiteral("accmap:delete:%1").arg(link.id),
                  Confirm{QStringLiteral("Изтриване на съответствие"),
                          QStringLiteral("Редът %1 → %2 ще бъде изтрит от таблицата. Сметките и статиите остават.")
                              .arg(link.oldCode, link.newCode),
                          QStringLiteral("Изтрий")});
        t.rows.append(r);
    }
    return t;
}

// ---- Analytic dimensions

Table dimensionsView(const Context &ctx)
{
    const AnalyticsService analytics{ctx.db, ctx.user};
    // One builder serves two levels. An id of 0 means the list of dimensions; "nom.an:5", opened
    // by the button of a row, carries 5 and shows that dimension's values.
    const qint64 id = wholeNumber(ctx.param);
    Table t;
    if (id == 0) {
        t.title = QStringLiteral("Аналитични признаци");
        t.subtitle = QStringLiteral("свободни измерения на статиите: разходен център, проект, автомобил и други");
        t.emptyText = QStringLiteral("Няма свободни признаци. Контрагент, количество, валута, стока и служител са "
                                     "вградени и се включват по сметка.");
        t.buttons = {HeaderButton{QStringLiteral("Сметкоплан"), QStringLiteral("go:nom.ch"), false},
                     HeaderButton{QStringLiteral("Нов признак"), QStringLiteral("form:dimension:new"), true}};
        t.columns = {column(QStringLiteral("Код"), 140), column(QStringLiteral("Наименование"), 0),
                     column(QStringLiteral("Стойности"), 110, 0, true), column(QStringLiteral("Сметки"), 100, 0, true),
                     column(QStringLiteral("Състояние"), 130), column(QString(), 110)};
        for (const Dimension &dimension : analytics.dimensions(false)) {
            if (!matches(ctx, {dimension.code, dimension.name}))
                continue;
            // The service knows a free dimension by the feature key "dim:<id>", the same form used
            // for its name below. The count is asked for each row separately, after the filter, so
            // hidden dimensions cost no call.
            const qint64 accounts = analytics.accountsKeeping(QStringLiteral("dim:%1").arg(dimension.id));
            Row r = row({cell(dimension.code, QStringLiteral("mono bold")), cell(dimension.name),
                         cell(QString::number(dimension.valueCount), QStringLiteral("right")),
                         cell(QString::number(accounts), QStringLiteral("right")),
                         activeCell(dimension.active, QStringLiteral("активен"), QStringLiteral("неактивен"))},
                        QStringLiteral("dimension:%1").arg(dimension.id));
            setButton(r, QStringLiteral("Стойности"), QStringLiteral("go:nom.an:%1").arg(dimension.id));
            t.rows.append(r);
        }
        return t;
    }
    // From here on a single dimension is shown; its name is looked up by its feature key, as the
    // parameter holds just the id.
    t.title = QStringLiteral("Стойности на „%1“").arg(analytics.featureName(QStringLiteral("dim:%1").arg(id)));
    t.subtitle = QStringLiteral("избират се в статиите по сметките, които водят признака");
    t.emptyText = QStringLiteral("Няма стойности. Добавете първата с „Нова стойност“.");
    t.buttons = {HeaderButton{QStringLiteral("Всички признаци"), QStringLiteral("go:nom.an"), false},
                 HeaderButton{QStringLiteral("Нова стойност"), QStringLiteral("form:dimvalue:new:%1").arg(id), true}};
    t.columns = {column(QStringLiteral("Код"), 140), column(QStringLiteral("Наименование"), 0),
                 column(QStringLiteral("Статии"), 100, 0, true), column(QStringLiteral("Състояние"), 130)};
    for (const DimensionValue &value : analytics.values(id, false)) {
        if (!matches(ctx, {value.code, value.name}))
            continue;
        // Also one call per value shown, placed after the filter for the same reason.
        const qint64 lines = analytics.linesWith(value.id);
        t.rows.append(row({cell(value.code, QStringLiteral("mono bold")), cell(value.name),
                           cell(QString::number(lines), QStringLiteral("right")),
                           activeCell(value.active, QStringLiteral("активна"), QStringLiteral("неактивна"))},
                          QStringLiteral("dimvalue:%1").arg(value.id)));
    }
    return t;
}

namespace {

// The one list of this domain's view names: both the lookup and nomenclatureNames read it, so a
// new view needs a single entry here. It stands after the builders because it refers to them.
const QHash<QString, Builder> &nomenclatureBuilders()
{
    static const QHash<QString, Builder> builders = {
        {QStringLiteral("ch"), chart},
        {QStringLiteral("p"), partners},
        {QStringLiteral("v"), vatDeals},
        {QStringLiteral("d"), docTypes},
        {QStringLiteral("r"), rules},
        {QStringLiteral("o"), openings},
        {QStringLiteral("u"), unitsView},
        {QStringLiteral("ob"), objectsView},
        {QStringLiteral("map"), accountMapView},
        {QStringLiteral("an"), dimensionsView},
        {QStringLiteral("cur"), currenciesView},
        {QStringLiteral("x"), ratesView},
        {QStringLiteral("pt"), paymentTermsView},
        {QStringLiteral("t"), templatesView},
    };
    return builders;
}

// The whole name after "nom." names the view: "nom.d.x" is no view.
Builder nomenclatureView(const keys::ViewKey &key)
{
    // An unknown name gives a default-constructed, empty Builder instead of a view.
    return nomenclatureBuilders().value(key.name);
}

QStringList nomenclatureNames()
{
    QStringList names = nomenclatureBuilders().keys();
    // QHash keeps its keys in no fixed order, which may differ from run to run; sorting makes the
    // list stable.
    names.sort();
    return names;
}

// Deletes the pair of accounts from the mapping table. finish turns the service's result into the
// message to show and receives ok to report the outcome.
QString removeMapping(const Context &c, const QString &key, bool *ok)
{
    return finish(AnalyticsService{c.db, c.user}.removeMap(integer(keys::field(key, 2))),
                  QStringLiteral("Съответствието е изтрито."), ok);
}

// Sets the state named in the key instead of reversing the stored one, so the message can be
// chosen from the same flag before the outcome is known.
QString rangeActive(const Context &c, const QString &key, bool *ok)
{
    const bool active = flag(keys::field(key, 3));
    return finish(NumberingService(c.db, c.user).setRangeActive(integer(keys::field(key, 2)), active),
                  active ? QStringLiteral("Серията е включена.") : QStringLiteral("Серията е изключена."), ok);
}

// The records that the general deletion removes, by the kind of their row key ("rule:7"). A domain whose records
// the main window deletes this way adds its kind here and to Main.qml's `deletable`.
struct Removal {
    // The text before the colon in a row key, compared whole and with regard to case; it must
    // match the prefix that the view writes.
    const char *kind;
    // A plain function pointer, which the lambdas below convert to because they capture nothing;
    // database and user reach them through the Context.
    OpResult (*remove)(const Context &c, qint64 id);
};

// Loans, deferrals and templates are listed here although their rows are not built above: the
// general deletion is shared between domains.
const Removal Removals[] = {
    {"rule", [](const Context &c, qint64 id) { return PostingRuleService(c.db, c.user).remove(id); }},
    {"opening", [](const Context &c, qint64 id) { return OpeningBalanceService{c.db, c.user}.remove(id); }},
    {"loan", [](const Context &c, qint64 id) { return LoanService(c.db, c.user).remove(id); }},
    {"deferral", [](const Context &c, qint64 id) { return DeferralService(c.db, c.user).remove(id); }},
    {"template", [](const Context &c, qint64 id) { return TemplateService(c.db, c.user).remove(id); }},
};

// "delete:" followed by the selected row's key: the kind picks the service; other kinds delete nothing.
QString removeRecord(const Context &c, const QString &key, bool *ok)
{
    // The row's own key follows "delete:", so "delete:rule:7" splits into "delete", "rule" and
    // "7": field 1 is the kind and field 2 the id.
    const qint64 id = integer(keys::field(key, 2));
    const QString kind = keys::field(key, 1);
    for (const Removal &removal : Removals) {
        if (kind == QLatin1String(removal.kind))
            return finish(removal.remove(c, id), QStringLiteral("Записът е изтрит."), ok);
    }
    // Reached when no entry has the kind. No service is called and ok is left as the caller set
    // it.
    return QStringLiteral("Записът не може да бъде изтрит.");
}

// Takes every key beginning "delete:": a domain with a narrower one ("delete:role:") comes before this one.
const Verb Nomenclature[] = {
    {"accmap:delete:", Verb::Prefix, removeMapping},
    {"range:active:", Verb::Prefix, rangeActive},
    {"delete:", Verb::Prefix, removeRecord},
};

} // namespace

// Joins the "nom" group with its verbs. The three prefixes do not overlap, as "accmap:delete:"
// does not begin with "delete:", so their order among themselves does not matter; their place
// relative to other domains does.
Domain nomenclatureDomain()
{
    return {"nomenclature", {{"nom", nomenclatureView, nullptr, nomenclatureNames}}, Nomenclature};
}

} // namespace tuvel::views
