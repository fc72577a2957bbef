/*
 * Defines the text codes for account kinds, periods, accounting bases, the second book, the
 * statements and posting rules, and turns them into Bulgarian titles, ordered lists and SQL
 * conditions. A title call looks its code up in a small table through titleOf, whose last argument
 * is the answer when no row matches. Tables and lists are local statics, built from the constants
 * at the first call and then kept; a call made while another file's globals are being initialised
 * could therefore come before the constants have their text. The account class tests use no table:
 * they read a code's leading digits.
 */
#include "ledgersets.h"

#include "codeset.h"

namespace tuvel {

using codeset::compared;
using codeset::Titled;
using codeset::titleOf;

// These texts are what `accounts.kind` holds, so changing one leaves the existing rows with a kind
// that no longer matches.
const QString acckind::Active = QStringLiteral("active");
const QString acckind::Passive = QStringLiteral("passive");
const QString acckind::ActivePassive = QStringLiteral("active_passive");
const QString acckind::Expense = QStringLiteral("expense");
const QString acckind::Income = QStringLiteral("income");
const QString acckind::OffBalance = QStringLiteral("off_balance");
const QString acckind::Group = QStringLiteral("group");

QString acckind::notGroup(const QString &alias)
{
    return compared(alias, QLatin1String("kind"), QLatin1String(" <> "), Group);
}

QString acckind::title(const QString &kind)
{
    static const Titled titles[] = {
        {Active, QStringLiteral("Активна")},
        {Passive, QStringLiteral("Пасивна")},
        {ActivePassive, QStringLiteral("Активно-пасивна")},
        {Expense, QStringLiteral("Разходна")},
        {Income, QStringLiteral("Приходна")},
        {OffBalance, QStringLiteral("Задбалансова")},
        {Group, QStringLiteral("Групова")},
    };
    // The kind goes in twice, as the key and as the fallback, so an unknown kind shows as its own
    // code instead of an empty title.
    return titleOf(titles, kind, kind);
}

// Tests the prefix only, so the code may have any length: "602" and "701" give true, "651" and
// "75" false, and an empty code false. No code passes both this test and `balance`.
bool accclass::result(const QString &code)
{
    // The digit test alone would let in 65 and 75, whose balances go on to the next year.
    return (code.startsWith(QLatin1Char('6')) || code.startsWith(QLatin1Char('7')))
           && !code.startsWith(QLatin1String("65")) && !code.startsWith(QLatin1String("75"));
}

// "411" passes by its first digit and "652" by its group, while "602" fails both. Codes starting
// with 0, 8 or 9 are neither balance nor result accounts, so a false here doesn't mean that
// `result` is true.
bool accclass::balance(const QString &code)
{
    // The empty check must come first, because at(0) needs at least one character; the startsWith
    // tests simply fail on an empty code.
    return (!code.isEmpty() && code.at(0) >= QLatin1Char('1') && code.at(0) <= QLatin1Char('5'))
           || code.startsWith(QLatin1String("65")) || code.startsWith(QLatin1String("75"));
}

// The SQL twin of `result`, for filtering inside a query; a change of the groups in one has to be
// made in the other, or queries and code will sort accounts differently.
QString accclass::resultIn(const QString &column)
{
    // SQL's substr counts from 1, so (1, 1) is the class and (1, 2) the group. arg() fills both %1
    // with the column's name as it stands. The outer brackets keep the condition whole beside an
    // OR or after a NOT.
    return QStringLiteral("(substr(%1, 1, 1) IN ('6', '7') AND substr(%1, 1, 2) NOT IN ('65', '75'))").arg(column);
}

const QString periodstatus::Open = QStringLiteral("open");
const QString periodstatus::Closed = QStringLiteral("closed");

QString periodstatus::title(const QString &status)
{
    static const Titled titles[] = {
        {Open, QStringLiteral("Отворен")},
        {Closed, QStringLiteral("Приключен")},
    };
    return titleOf(titles, status, status);
}

// Both codes are in Cyrillic letters; the Latin look-alikes are different characters and would not
// compare equal.
const QString accountingbasis::National = QStringLiteral("НСС");
const QString accountingbasis::International = QStringLiteral("МСС");

// Only the international basis has a row, since the national title is the fallback; an empty or
// unknown code thus reads as national, which agrees with `other`.
QString accountingbasis::title(const QString &basis)
{
    static const Titled titles[] = {
        {International, QStringLiteral("Международни счетоводни стандарти")},
    };
    return titleOf(titles, basis, QStringLiteral("Национални счетоводни стандарти"));
}

const QStringList &accountingbasis::all()
{
    static const QStringList bases = {National, International};
    return bases;
}

// Applied twice it returns to either known code: "МСС" gives "НСС", which gives "МСС" again.
QString accountingbasis::other(const QString &basis)
{
    return basis == International ? National : International;
}

const QString bookadjust::Adjust = QStringLiteral("adjust");
const QString bookadjust::Closing = QStringLiteral("closing");
// By its first digit this is a balance account for `accclass`, so the result moved to it is not
// itself taken up as a result account.
const QString bookadjust::ResultAccount = QStringLiteral("123");

// The kind comes first here and the alias last, so that the alias can be left out; `compared`
// takes them the other way round.
QString bookadjust::kindIs(const QString &kind, const QString &alias)
{
    return compared(alias, QLatin1String("kind"), QLatin1String(" = "), kind);
}

const QString stmtform::BalanceSheet = QStringLiteral("BS");
const QString stmtform::IncomeStatement = QStringLiteral("PL");
const QString stmtform::CashFlow = QStringLiteral("CF");
const QString stmtform::Equity = QStringLiteral("EQ");
const QString stmtform::CashFlowIndirect = QStringLiteral("CFI");

QString stmtform::title(const QString &form)
{
    static const Titled titles[] = {
        {BalanceSheet, QStringLiteral("Счетоводен баланс")},
        {IncomeStatement, QStringLiteral("Отчет за приходите и разходите")},
        {CashFlow, QStringLiteral("Отчет за паричните потоци")},
    };
    // The equity statement has no row in the table and gets its title from this fallback.
    return titleOf(titles, form, QStringLiteral("Отчет за собствения капитал"));
}

const QStringList &stmtform::all()
{
    // The indirect cash flow is left out because its lines are made from the other forms and it
    // has no mapping to go through.
    static const QStringList forms = {BalanceSheet, IncomeStatement, CashFlow, Equity};
    return forms;
}

// Several measures differ only in sign or side. By their titles, a credit balance of 100 is -100
// as `Balance` and 100 as `CreditMinus`; turnovers of 300 debit and 120 credit are 180 as
// `NetDebit` and -180 as `NetCredit`.
const QString stmtmeasure::Balance = QStringLiteral("balance");
const QString stmtmeasure::CreditMinus = QStringLiteral("credit_minus");
const QString stmtmeasure::DebitBalance = QStringLiteral("debit_balance");
const QString stmtmeasure::CreditBalance = QStringLiteral("credit_balance");
const QString stmtmeasure::Depreciation = QStringLiteral("depreciation");
const QString stmtmeasure::Result = QStringLiteral("result");
const QString stmtmeasure::YearResult = QStringLiteral("year_result");
const QString stmtmeasure::EarlierProfit = QStringLiteral("earlier_profit");
const QString stmtmeasure::EarlierLoss = QStringLiteral("earlier_loss");
const QString stmtmeasure::DueAfterYear = QStringLiteral("due_after_year");
const QString stmtmeasure::DueWithinYear = QStringLiteral("due_within_year");
const QString stmtmeasure::ClaimAfterYear = QStringLiteral("claim_after_year");
const QString stmtmeasure::ClaimWithinYear = QStringLiteral("claim_within_year");
const QString stmtmeasure::NetDebit = QStringLiteral("net_debit");
const QString stmtmeasure::NetCredit = QStringLiteral("net_credit");
const QString stmtmeasure::DebitTurnover = QStringLiteral("debit_turnover");
const QString stmtmeasure::CreditTurnover = QStringLiteral("credit_turnover");
const QString stmtmeasure::StockGrowth = QStringLiteral("stock_growth");
const QString stmtmeasure::StockFall = QStringLiteral("stock_fall");
const QString stmtmeasure::Consumed = QStringLiteral("consumed");
const QString stmtmeasure::Invoiced = QStringLiteral("invoiced");
const QString stmtmeasure::SoldAssets = QStringLiteral("sold_assets");
const QString stmtmeasure::MadeAssets = QStringLiteral("made_assets");
const QString stmtmeasure::Flow = QStringLiteral("flow");
const QString stmtmeasure::Cash = QStringLiteral("cash");

QString stmtmeasure::title(const QString &measure)
{
    // Each measure above has its row here; one added without a row would show its bare code.
    static const Titled titles[] = {
        {Balance, QStringLiteral("салдо (дебитно с плюс)")},
        {CreditMinus, QStringLiteral("салдо (кредитно с плюс)")},
        {DebitBalance, QStringLiteral("само дебитни салда")},
        {CreditBalance, QStringLiteral("само кредитни салда")},
        {Depreciation, QStringLiteral("амортизация: намалява редовете на активите")},
        {Result, QStringLiteral("неприключен резултат")},
        {YearResult, QStringLiteral("резултат на текущата година")},
        {EarlierProfit, QStringLiteral("печалба от минали години")},
        {EarlierLoss, QStringLiteral("загуба от минали години")},
        {DueAfterYear, QStringLiteral("с падеж над 1 година (по плана)")},
        {DueWithinYear, QStringLiteral("с падеж до 1 година (по плана)")},
        {ClaimAfterYear, QStringLiteral("предоставен заем с падеж над 1 година (по плана)")},
        {ClaimWithinYear, QStringLiteral("предоставен заем с падеж до 1 година (по плана)")},
        {NetDebit, QStringLiteral("дебитен оборот минус кредитен")},
        {NetCredit, QStringLiteral("кредитен оборот минус дебитен")},
        {DebitTurnover, QStringLiteral("дебитен оборот")},
        {CreditTurnover, QStringLiteral("кредитен оборот")},
        {StockGrowth, QStringLiteral("увеличение на запасите през периода")},
        {StockFall, QStringLiteral("намаление на запасите през периода")},
        {Consumed, QStringLiteral("вложено в продукцията и производството")},
        {Invoiced, QStringLiteral("кредитен оборот по фактури за продажба")},
        {SoldAssets, QStringLiteral("балансова стойност на продадени активи")},
        {MadeAssets, QStringLiteral("заведено като актив от продукцията и производството")},
        {Flow, QStringLiteral("насрещна сметка на паричното движение")},
        {Cash, QStringLiteral("парична сметка")},
    };
    return titleOf(titles, measure, measure);
}

const QString rulekind::Partner = QStringLiteral("partner");
const QString rulekind::BankText = QStringLiteral("bank_text");

QString rulekind::title(const QString &kind)
{
    static const Titled titles[] = {
        {BankText, QStringLiteral("Банково движение с текст")},
        {Partner, QStringLiteral("Фактура от доставчик")},
    };
    return titleOf(titles, kind, kind);
}

const QStringList &rulekind::all()
{
    // The order is the one offered to the user and differs from that of the constants.
    static const QStringList kinds = {BankText, Partner};
    return kinds;
}

} // namespace tuvel
