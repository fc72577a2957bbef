/*
 * Defines the tax codes as text constants and turns some of them into Bulgarian titles and ordered
 * lists. The sets with titles build their title table and their list from the same constants,
 * while the VAT deals, document kinds, sources and VIES kinds are plain constants here. Tables and
 * lists are static inside their functions, built at the first call and unchanged later. Nothing
 * ties them together at compile time, so a code added to such a set must be entered in its
 * constants, its table and its list.
 */
#include "taxsets.h"

#include "codeset.h"

namespace tuvel {

using codeset::Titled;
using codeset::titleOf;

const QString taxadjust::Permanent = QStringLiteral("permanent");
const QString taxadjust::Temporary = QStringLiteral("temporary");
const QString taxadjust::Loss = QStringLiteral("loss");
const QString taxadjust::Other = QStringLiteral("other");

// Other is left out of the table on purpose of the fallback, which gives it "Друго". An unknown
// code therefore reads the same as Other and cannot be told from it by its title.
QString taxadjust::title(const QString &kind)
{
    static const Titled titles[] = {
        {Permanent, QStringLiteral("Постоянна разлика")},
        {Temporary, QStringLiteral("Временна разлика")},
        {Loss, QStringLiteral("Пренесена данъчна загуба")},
    };
    return titleOf(titles, kind, QStringLiteral("Друго"));
}

// Returns a reference to one list that lives until the program ends, so callers may keep the
// reference. Other comes last and is in the list although the title table has no row for it.
const QStringList &taxadjust::all()
{
    static const QStringList kinds = {Permanent, Temporary, Loss, Other};
    return kinds;
}

// Auto and None are stored codes like the other two: None is the text "none", not an empty or null
// value.
const QString taxadvance::Auto = QStringLiteral("auto");
const QString taxadvance::None = QStringLiteral("none");
const QString taxadvance::Quarterly = QStringLiteral("quarterly");
const QString taxadvance::Monthly = QStringLiteral("monthly");

// The code itself is the fallback, so an unexpected one stays visible: "weekly" would come back as
// "weekly", and an empty code as an empty title.
QString taxadvance::title(const QString &kind)
{
    static const Titled titles[] = {
        {Auto, QStringLiteral("По приходите от продажби")},
        {None, QStringLiteral("Не се правят")},
        {Quarterly, QStringLiteral("Тримесечни")},
        {Monthly, QStringLiteral("Месечни")},
    };
    return titleOf(titles, kind, kind);
}

const QStringList &taxadvance::all()
{
    static const QStringList kinds = {Auto, None, Quarterly, Monthly};
    return kinds;
}

const QString taxexpense::Representative = QStringLiteral("representative");
const QString taxexpense::Social = QStringLiteral("social");
const QString taxexpense::PersonalUse = QStringLiteral("personal_use");

// All three codes have a row, so the fallback serves only a code outside the set.
QString taxexpense::title(const QString &kind)
{
    static const Titled titles[] = {
        {Representative, QStringLiteral("Представителни разходи")},
        {Social, QStringLiteral("Социални разходи в натура")},
        {PersonalUse, QStringLiteral("Разходи в натура за лично ползване")},
    };
    return titleOf(titles, kind, kind);
}

const QStringList &taxexpense::all()
{
    static const QStringList kinds = {Representative, Social, PersonalUse};
    return kinds;
}

// These texts are what `tax_reliefs.kind` holds, so changing one would leave the rows already
// stored without a match. The digits of the donation codes are the recipient's code that their
// titles name.
const QString taxrelief::Voluntary = QStringLiteral("voluntary");
const QString taxrelief::Life = QStringLiteral("life");
const QString taxrelief::Retire = QStringLiteral("retire");
const QString taxrelief::Donation01 = QStringLiteral("donation01");
const QString taxrelief::Donation02 = QStringLiteral("donation02");
const QString taxrelief::Donation03 = QStringLiteral("donation03");
const QString taxrelief::Children = QStringLiteral("children");
const QString taxrelief::ChildrenDisabled = QStringLiteral("children_disabled");

QString taxrelief::title(const QString &kind)
{
    static const Titled titles[] = {
        {Voluntary, QStringLiteral("Лични вноски за доброволно осигуряване (чл. 19)")},
        {Life, QStringLiteral("Доброволно здравно осигуряване и застраховки „Живот“ (чл. 19)")},
        {Retire, QStringLiteral("Вноски за осигурителен стаж при пенсиониране (чл. 20)")},
        {Donation01, QStringLiteral("Дарения в полза на лица с код 01 (чл. 22)")},
        {Donation02, QStringLiteral("Дарения в полза на лица с код 02 (чл. 22)")},
        {Donation03, QStringLiteral("Дарения в полза на лица с код 03 (чл. 22)")},
        {Children, QStringLiteral("За деца (чл. 22в)")},
        {ChildrenDisabled, QStringLiteral("За деца с увреждания (чл. 22г)")},
    };
    return titleOf(titles, kind, kind);
}

// The order carries meaning here, as it follows the report's fields: Voluntary is at index 0,
// Donation01 at 3 and ChildrenDisabled at 7. Inserting a relief in the middle shifts the ones
// after it.
const QStringList &taxrelief::all()
{
    static const QStringList kinds = {Voluntary,  Life,       Retire,   Donation01,
                                      Donation02, Donation03, Children, ChildrenDisabled};
    return kinds;
}

const QString withholdkind::Dividend = QStringLiteral("dividend");
const QString withholdkind::Other = QStringLiteral("other");

// Other has its own row here, unlike in taxadjust, so an unknown code is shown as it is and not as
// another income.
QString withholdkind::title(const QString &kind)
{
    static const Titled titles[] = {
        {Dividend, QStringLiteral("Дивидент или ликвидационен дял")},
        {Other, QStringLiteral("Друг доход на чуждестранно лице")},
    };
    return titleOf(titles, kind, kind);
}

const QStringList &withholdkind::all()
{
    static const QStringList kinds = {Dividend, Other};
    return kinds;
}

// The codes are compared as text, so the leading zero counts: "09" is not "9". The letters are
// Cyrillic except in "OSS", which is Latin, and a look-alike letter typed from the other alphabet
// would not match.
const QString vatdeal::Standard = QStringLiteral("20");
const QString vatdeal::Reduced = QStringLiteral("09");
const QString vatdeal::CashStandard = QStringLiteral("20К");
const QString vatdeal::CashReduced = QStringLiteral("09К");
const QString vatdeal::IntraSupply = QStringLiteral("ВОД");
const QString vatdeal::Export = QStringLiteral("ИЗН");
const QString vatdeal::ServiceAbroad = QStringLiteral("У21");
const QString vatdeal::Triangular = QStringLiteral("ТРИ");
const QString vatdeal::Outside = QStringLiteral("Д69");
const QString vatdeal::Exempt = QStringLiteral("ОСВ");
const QString vatdeal::Oss = QStringLiteral("OSS");
const QString vatdeal::SelfCharged = QStringLiteral("ВОП");
const QString vatdeal::ReverseCharge = QStringLiteral("ОН");
const QString vatdeal::Credit = QStringLiteral("ПДК");
const QString vatdeal::CashCredit = QStringLiteral("ПДКК");
const QString vatdeal::NoCredit = QStringLiteral("БДК");
const QString vatdeal::AnnualCredit = QStringLiteral("ГКР");

// The match is exact and case-sensitive: "OSS" gives true, while "oss", an empty code or a
// company's own deal gives false.
bool vatdeal::hasOwnForm(const QString &code)
{
    return code == Oss;
}

// Two-digit texts, not numbers. Some equal a deal code: Protocol and vatdeal::Reduced are both
// "09". Both are plain QString, so the compiler does not notice when one set is used for the
// other, and the column compared decides which constant is right.
const QString vatdoc::Invoice = QStringLiteral("01");
const QString vatdoc::DebitNote = QStringLiteral("02");
const QString vatdoc::CreditNote = QStringLiteral("03");
const QString vatdoc::Customs = QStringLiteral("07");
const QString vatdoc::Protocol = QStringLiteral("09");
const QString vatdoc::CashInvoice = QStringLiteral("11");
const QString vatdoc::CashDebitNote = QStringLiteral("12");
const QString vatdoc::CashCreditNote = QStringLiteral("13");
const QString vatdoc::CashOutput = QStringLiteral("91");
const QString vatdoc::CashCredit = QStringLiteral("92");
const QString vatdoc::CashOutputToOther = QStringLiteral("93");
const QString vatdoc::CashOutputToCash = QStringLiteral("94");

const QString vatsource::Auto = QStringLiteral("auto");
const QString vatsource::User = QStringLiteral("user");

// Goods and Services have the same texts as in osskind, but they belong to another column and each
// set may change without the other. Triangular is "triangular" here, while the deal of that name
// has the code "ТРИ".
const QString vieskind::Goods = QStringLiteral("goods");
const QString vieskind::Triangular = QStringLiteral("triangular");
const QString vieskind::Services = QStringLiteral("services");

const QString osskind::Goods = QStringLiteral("goods");
const QString osskind::Services = QStringLiteral("services");

QString osskind::title(const QString &kind)
{
    static const Titled titles[] = {
        {Goods, QStringLiteral("Дистанционна продажба на стоки")},
        {Services, QStringLiteral("Услуга")},
    };
    return titleOf(titles, kind, kind);
}

// Goods comes first, so a form that fills its choices from this list and preselects the first one
// starts with goods.
const QStringList &osskind::all()
{
    static const QStringList kinds = {Goods, Services};
    return kinds;
}

} // namespace tuvel
