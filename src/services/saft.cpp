// SaftService: the company settings of the file, the review flag, related parties, the agency's code lists and the
// company's mappings onto them.

#include "services/saft.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/document.h"
#include "core/exchangesets.h"
#include "core/ledgersets.h"
#include "core/statementcache.h"
#include "core/textbound.h"
#include "services/settingvalues.h"
#include "support.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>

namespace tuvel {

// Asks for the date at each call instead of keeping it, so a program left running past midnight
// gets the new day. As a variable it can be given another function, which then answers for all who
// call it.
std::function<QDate()> saftClock = [] { return QDate::currentDate(); };

namespace {

// The right that each saving method below requires; the reading methods ask for none.
const QString Settings = rights::AdminSettings;

// A NULL value reads as the empty text, so callers test for emptiness alone to find a setting
// without a value.
QString stored(const Database &db, const QString &key)
{
    return db.scalar(QStringLiteral("SELECT COALESCE(value, '') FROM settings WHERE key = ?"), {key}).toString();
}

// A code list of the resources as code → text: the key and value columns counted from 1, only lines whose first
// field is `filter` when one is given.
QHash<QString, QString> table(const QString &path, int key, int value, const QString &filter = {})
{
    // A file that cannot be opened gives an empty list and no error. Lines with too few columns
    // are skipped, and when a key comes twice the later line wins.
    QHash<QString, QString> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The larger of the two column numbers is the least a line must have, so both at() calls below
    // stay in range. With key 2 and value 3 a line needs three fields.
    const int need = std::max(key, value);
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < need || (!filter.isEmpty() && fields.first() != filter))
            continue;
        out.insert(fields.at(key - 1), fields.at(value - 1));
    }
    return out;
}

} // namespace

// ---- settings

SaftSettings SaftService::settings() const
{
    SaftSettings s;
    s.city = stored(db_, QStringLiteral("saft.city"));
    s.street = stored(db_, QStringLiteral("saft.street"));
    s.number = stored(db_, QStringLiteral("saft.number"));
    s.postcode = stored(db_, QStringLiteral("saft.postcode"));
    s.region = stored(db_, QStringLiteral("saft.region"));
    s.contactFirst = stored(db_, QStringLiteral("saft.contact_first"));
    s.contactLast = stored(db_, QStringLiteral("saft.contact_last"));
    s.softwareCompany = stored(db_, QStringLiteral("saft.software_company"));
    const QString group = stored(db_, QStringLiteral("saft.group"));
    // A setting never saved means no group. A saved text that is no number becomes 0 and is then
    // raised to 1, and numbers outside the range are drawn to its nearer end: "9" reads as 5.
    if (group.isEmpty()) {
        s.group = saftgroup::None.toInt();
    } else {
        bool ok = false;
        const qint32 n = group.toInt(&ok, 10);
        s.group = std::clamp(ok ? n : 0, 1, 5);
    }
    const QString basis = stored(db_, QStringLiteral("saft.basis"));
    // Like the group, an unset basis gets a default; any other stored text is returned as it
    // stands, because saveSettings lets only listed values in.
    s.basis = basis.isEmpty() ? saftbasis::Commercial : basis;
    return s;
}

// Splits an address in one line into town, postcode, street and number, and fills no other field.
// "гр. София 1000, ул. Шипка 5" gives the town "София", the postcode "1000", the street "ул.
// Шипка" and the number "5". Without a recognisable town, city and postcode stay empty and the
// text goes to the street.
SaftSettings SaftService::addressParts(const QString &address)
{
    static const QRegularExpression streetWord(
        QStringLiteral("^(ул\\.|улица|бул\\.|булевард|пл\\.|площад|ж\\.?к\\.?|кв\\.|квартал|м-ст|местност|бл\\.|вх\\.|"
                       "ет\\.|ап\\.|п\\.?к\\.?|№)"),
        QRegularExpression::CaseInsensitiveOption);
    // Exactly four digits standing alone: the blank or end required on both sides keeps a longer
    // number such as 10001 from being cut. The second group holds the digits without the blank
    // before them.
    static const QRegularExpression postcode(QStringLiteral("(^|\\s)(\\d{4})(?=\\s|$)"));
    static const QRegularExpression townWord(QStringLiteral("^(гр\\.|град|с\\.|село)\\s*"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression digit(QStringLiteral("\\d"));
    // The lazy first group gives way to an optional № sign, so "ул. Шипка № 5А" yields "ул. Шипка"
    // and "5А", with the sign in neither.
    static const QRegularExpression numbered(QStringLiteral("^(.*?\\S)\\s+(?:№\\s*)?(\\d+[\\p{L}]?)$"));

    SaftSettings s;
    QStringList parts;
    for (const QString &part : address.split(QLatin1Char(','))) {
        if (const QString clean = part.simplified(); !clean.isEmpty())
            parts << clean;
    }
    // The town is the first part that names no street and holds no digits but a postcode.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString town = parts.at(i);
        if (streetWord.match(town).hasMatch())
            continue;
        // The postcode is kept aside until the part has proved to be the town; a part rejected
        // below sets neither field and stays in the list unaltered, since only the copy was cut.
        QString code;
        if (const QRegularExpressionMatch m = postcode.match(town); m.hasMatch()) {
            code = m.captured(2);
            town.remove(m.capturedStart(2), 4);
        }
        town = town.remove(townWord).simplified();
        // The postcode is already out, so a digit still present speaks for a street or block
        // number. A part that was nothing but a postcode is empty by now and is passed over too.
        if (town.isEmpty() || town.contains(digit))
            continue;
        s.city = town;
        s.postcode = code;
        // The town's part leaves the list, so that what remains is the street; the loop must end
        // here, as the indexes have shifted.
        parts.removeAt(i);
        break;
    }
    // A number is split off only when a single part remains. With several, such as "ж.к. Младост"
    // and "бл. 5", there is no telling which one holds the street number, so they are joined again
    // and the number stays empty.
    if (parts.size() == 1) {
        if (const QRegularExpressionMatch m = numbered.match(parts.first()); m.hasMatch()) {
            s.street = m.captured(1);
            s.number = m.captured(2);
            return s;
        }
    }
    s.street = parts.join(QStringLiteral(", "));
    return s;
}

// All checks come before the transaction, so a refusal leaves the stored settings untouched, and
// the ten values are then written together with one audit row. The texts are stored simplified or
// trimmed, and the checks look at them in that form.
OpResult SaftService::saveSettings(const SaftSettings &s) const
{
    static const QRegularExpression region(QStringLiteral("^BG-[0-9]{2}$"));
    if (const QString no = access::denied(db_, user_, Settings); !no.isEmpty())
        return fail(no);
    const QString tooLong = textBoundRefusal({
        {QStringLiteral("Населеното място"), s.city.simplified(), textbound::Short},
        {QStringLiteral("Улицата"), s.street.simplified(), textbound::Name},
        {QStringLiteral("Номерът"), s.number.simplified(), textbound::Code},
        {QStringLiteral("Пощенският код"), s.postcode.trimmed(), textbound::Code},
        {QStringLiteral("Името на лицето за контакт"), s.contactFirst.simplified(), textbound::Short},
        {QStringLiteral("Фамилията на лицето за контакт"), s.contactLast.simplified(), textbound::Short},
        {QStringLiteral("Производителят на програмата"), s.softwareCompany.simplified(), textbound::Name},
    });
    if (!tooLong.isEmpty())
        return fail(tooLong);
    if (s.city.simplified().isEmpty())
        return fail(QStringLiteral("Въведете населеното място на фирмата: то е задължително във файла."));
    // The region may be left out, but when given it must be BG- and two digits. The pattern also
    // bounds its length, which is why it is not among the texts measured above.
    if (!s.region.trimmed().isEmpty() && !region.match(s.region.trimmed()).hasMatch())
        return fail(QStringLiteral("Кодът на областта е по ISO 3166-2, например BG-22 за София (столица)."));
    if (!saftgroup::all().contains(QString::number(s.group)))
        return fail(QStringLiteral("Изберете дали фирмата е част от група."));
    if (!saftbasis::all().contains(s.basis))
        return fail(QStringLiteral("Изберете вида на предприятието."));
    // Comparing the two tests for emptiness refuses exactly the case where one name is given and
    // the other is not.
    if (s.contactFirst.simplified().isEmpty() != s.contactLast.simplified().isEmpty())
        return fail(QStringLiteral("Лицето за контакт е с име и фамилия, или без нито едно от двете."));
    return transact(db_, [&]() -> OpResult {
        setSetting(db_, QStringLiteral("saft.city"), s.city.simplified());
        setSetting(db_, QStringLiteral("saft.street"), s.street.simplified());
        setSetting(db_, QStringLiteral("saft.number"), s.number.simplified());
        setSetting(db_, QStringLiteral("saft.postcode"), s.postcode.simplified());
        setSetting(db_, QStringLiteral("saft.region"), s.region.trimmed());
        setSetting(db_, QStringLiteral("saft.contact_first"), s.contactFirst.simplified());
        setSetting(db_, QStringLiteral("saft.contact_last"), s.contactLast.simplified());
        setSetting(db_, QStringLiteral("saft.group"), QString::number(s.group));
        setSetting(db_, QStringLiteral("saft.basis"), s.basis);
        setSetting(db_, QStringLiteral("saft.software_company"), s.softwareCompany.simplified());
        writeAudit(db_, user_, QStringLiteral("Променени данни за стандартния одитен файл (SAF-T)"));
        return OpResult{0, {}};
    });
}

// Only the stored text "1" counts as reviewed, so a company that has never saved the flag reads as
// not reviewed.
bool SaftService::accountsReviewed() const
{
    return stored(db_, QStringLiteral("saft.accounts_reviewed")) == QLatin1String("1");
}

OpResult SaftService::setAccountsReviewed(bool reviewed) const
{
    if (const QString no = access::denied(db_, user_, Settings); !no.isEmpty())
        return fail(no);
    return transact(db_, [&]() -> OpResult {
        setSetting(db_, QStringLiteral("saft.accounts_reviewed"), reviewed ? QStringLiteral("1") : QStringLiteral("0"));
        writeAudit(db_, user_,
                   reviewed ? QStringLiteral("SAF-T: съответствието на сметките с номенклатурата на НАП е прегледано")
                            : QStringLiteral("SAF-T: съответствието на сметките чака преглед"));
        return OpResult{0, {}};
    });
}

OpResult SaftService::setRelatedParty(qint64 partnerId, bool related, const QDate &from) const
{
    if (const QString no = access::denied(db_, user_, Settings); !no.isEmpty())
        return fail(no);
    return transact(db_, [&]() -> OpResult {
        if (!db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM partners WHERE id = ?)"), {partnerId}).toBool())
            return fail(QStringLiteral("Контрагентът не съществува."));
        // The date is stored only for a related party and a valid date, otherwise as NULL.
        // Clearing the flag therefore clears the date as well, even when the caller passes one.
        db_.exec(QStringLiteral("UPDATE partners SET related_party = ?, related_from = ? WHERE id = ?"),
                 {related ? 1 : 0, related && from.isValid() ? QVariant(isoDate(from)) : QVariant(), partnerId});
        const QString since =
            from.isValid() ? QStringLiteral(" от ") + dateText(from) : QString();
        writeAudit(db_, user_,
                   related ? QStringLiteral("SAF-T: контрагентът е свързано лице%1").arg(since)
                           : QStringLiteral("SAF-T: контрагентът не е свързано лице"),
                   QStringLiteral("partner"), partnerId);
        // The partner's id goes back in the result, while the savers of settings and mappings,
        // which have no such record, return 0.
        return OpResult{partnerId, {}};
    });
}

// ---- code lists and mappings

const QHash<QString, QString> &SaftService::nomenclatureAccounts()
{
    // Read from the resources at the first call and kept until the program ends, so the returned
    // reference stays valid and repeated lookups cost no reading. The same holds for the two lists
    // below.
    static const QHash<QString, QString> list = table(QStringLiteral(":/saft/accounts.txt"), 1, 2);
    return list;
}

const QHash<QString, QString> &SaftService::nomenclatureUnits()
{
    static const QHash<QString, QString> list = table(QStringLiteral(":/saft/units.txt"), 1, 2);
    return list;
}

const QHash<QString, QString> &SaftService::nomenclatureTaxCodes()
{
    // This resource holds several types of tax, told apart by the first column. Only the lines of
    // VatType are taken, with the code in the second column and its text in the third.
    static const QHash<QString, QString> list = table(QStringLiteral(":/saft/taxcodes.txt"), 2, 3, VatType);
    return list;
}

// Reads the four mapping tables once, for callers that look up many codes in a row, as accounts()
// does. The static accountOf, unitOf and taxCodeOf work on this copy without touching the
// database, so a mapping changed later is not seen until it is read again.
SaftService::Lookups SaftService::lookups() const
{
    Lookups maps;
    db_.each(QStringLiteral("SELECT account_code, saft_code FROM saft_accounts"), {},
             [&](const SqlRow &r) { maps.accounts.insert(r.text(0), r.text(1)); });
    db_.each(QStringLiteral("SELECT unit, code FROM saft_units"), {},
             [&](const SqlRow &r) { maps.units.insert(r.text(0), r.text(1)); });
    db_.each(QStringLiteral("SELECT deal_code, tax_code, COALESCE(goods_services, '') FROM saft_tax_codes"), {},
             [&](const SqlRow &r) {
                 maps.taxCodes.insert(r.text(0), r.text(1));
                 // A deal gets an entry only when the column is filled: true for "02", false for
                 // any other text. A missing entry thus means undecided, which a bare value()
                 // lookup would not tell from false.
                 if (!r.text(2).isEmpty())
                     maps.dealServices.insert(r.text(0), r.utf8(2) == "02");
             });
    db_.each(QStringLiteral("SELECT deal_code, rate_micros, tax_code FROM saft_tax_rate_codes"), {},
             [&](const SqlRow &r) { maps.rateTaxCodes.insert({r.text(0), r.integer(1)}, r.text(2)); });
    // The key is the pair of deal and rate, so one deal can carry a different tax code for each
    // rate.
    return maps;
}

// The company's own choice comes first; without one the longest prefix of the code found in the
// agency's list is taken, and an empty text means that none fits.
QString SaftService::accountOf(const Lookups &maps, const QString &code)
{
    if (const QString chosen = maps.accounts.value(code); !chosen.isEmpty())
        return chosen;
    // Only the leading digits count, at most five, and no prefix under three is tried. "4111" is
    // looked up as 4111 and then as 411, "501-2" only as 501, and "12" gets no code at all.
    qsizetype n = 0;
    while (n < code.size() && code.at(n).isDigit())
        ++n;
    n = std::min<qsizetype>(n, 5);
    const QHash<QString, QString> &list = nomenclatureAccounts();
    for (qsizetype length = n; length >= 3; --length) {
        const QString prefix = code.left(length);
        if (list.contains(prefix))
            return prefix;
    }
    return {};
}

// A unit as the table of units keys it: simplified and in lower case; then written close ("кв. м" as "кв.м", "м²" as
// "м2"); each also without a final point ("мес." as "мес").
QStringList SaftService::unitKeys(const QString &unit)
{
    const QString key = unit.simplified().toLower();
    QString close = key;
    close.replace(QChar(0x00B2), QLatin1Char('2')).replace(QChar(0x00B3), QLatin1Char('3'));
    close.replace(QStringLiteral(". "), QStringLiteral("."));
    // The order matters, as callers take the first key that matches: the text as written, the
    // close form, then each without its final point. "кв. м." gives "кв. м.", "кв.м.", "кв. м" and
    // "кв.м", while a plain "кг" comes down to one key.
    QStringList keys{key, close};
    for (const QString &k : {key, close}) {
        // The length test keeps a unit that is a lone point from turning into an empty key.
        if (k.size() > 1 && k.endsWith(QLatin1Char('.')))
            keys << k.chopped(1);
    }
    keys.removeDuplicates();
    return keys;
}

// The common written forms of a unit that the company's table need not hold: short forms, plurals, Latin symbols,
// and the agency's own names where a name is of one code only ("милилитър", "седмица"). A unit none of them reads
// stays without a code.
const QHash<QString, QString> &SaftService::writtenUnits()
{
    static const QHash<QString, QString> forms = [] {
        QHash<QString, QString> out;
        QHash<QString, int> named;
        const QHash<QString, QString> &list = nomenclatureUnits();
        // Counts how many codes share each name before any is entered. A name held by two codes is
        // left out altogether, since choosing one would depend on the order of the hash.
        for (auto it = list.cbegin(); it != list.cend(); ++it)
            ++named[it.value().simplified().toLower()];
        for (auto it = list.cbegin(); it != list.cend(); ++it) {
            const QString name = it.value().simplified().toLower();
            if (named.value(name) == 1)
                out.insert(name, it.key());
        }
        // The keys must be in the form unitKeys produces, in lower case and with no blank after a
        // point, or no lookup will reach them: "kWh" arrives as "kwh" and "кв. метър" as
        // "кв.метър".
        static const char *const pairs[][2] = {
            {"броя", "H87"},       {"бройки", "H87"},     {"pcs", "H87"},        {"pc", "H87"},
            {"килограма", "KGM"},  {"kg", "KGM"},         {"грама", "GRM"},      {"g", "GRM"},
            {"тона", "TNE"},       {"t", "TNE"},          {"литра", "LTR"},      {"литри", "LTR"},
            {"l", "LTR"},          {"мл", "MLT"},         {"ml", "MLT"},         {"метра", "MTR"},
            {"метри", "MTR"},      {"m", "MTR"},          {"см", "CMT"},         {"cm", "CMT"},
            {"мм", "MMT"},         {"mm", "MMT"},         {"km", "KMT"},         {"m2", "MTK"},
            {"кв.метър", "MTK"},   {"m3", "MTQ"},         {"куб.метър", "MTQ"},  {"дка", "DAA"},
            {"декара", "DAA"},     {"часа", "HUR"},       {"часове", "HUR"},     {"h", "HUR"},
            {"мин", "MIN"},        {"минута", "MIN"},     {"минути", "MIN"},     {"седмици", "WEE"},
            {"дена", "DAY"},       {"години", "ANN"},     {"kwh", "KWH"},        {"бутилка", "XBO"},
            {"бутилки", "XBO"},    {"бут", "XBO"},        {"ролка", "XRO"},      {"ролки", "XRO"},
            {"руло", "XRO"},       {"кашон", "XCT"},      {"кашона", "XCT"},     {"палета", "XPX"},
            {"пакета", "XPK"},     {"кутии", "XBX"},      {"чифта", "PR"},       {"комплекта", "SET"},
        };
        // Entered after the agency's names, so where the two share a key the pair from this table
        // replaces the name's code.
        for (const auto &pair : pairs)
            out.insert(QString::fromUtf8(pair[0]), QString::fromLatin1(pair[1]));
        return out;
    }();
    return forms;
}

// Tries three sources in turn: the text as a code of the agency's list, the company's table, then
// the common written forms. The first is tested in the case as written, so "KGM" is taken as it
// is, while "kg" goes on to the keys and, unless the company maps it, ends at KGM by the written
// forms.
QString SaftService::unitOf(const Lookups &maps, const QString &unit)
{
    const QString u = unit.simplified();
    if (nomenclatureUnits().contains(u))
        return u;
    const QStringList keys = unitKeys(u);
    // Every key is tried in the company's table before any goes to the written forms, so the
    // company's choice wins even when it matches only by a later key.
    for (const QString &key : keys) {
        if (const QString code = maps.units.value(key); !code.isEmpty())
            return code;
    }
    for (const QString &key : keys) {
        if (const QString code = writtenUnits().value(key); !code.isEmpty())
            return code;
    }
    return {};
}

// The code for the deal at this exact rate goes before the deal's general one. NoTaxCode stands in
// when neither is there, so a caller need not handle an unmapped deal separately.
QString SaftService::taxCodeOf(const Lookups &maps, const QString &dealCode, qint64 rateMicros)
{
    if (const QString rated = maps.rateTaxCodes.value({dealCode, rateMicros}); !rated.isEmpty())
        return rated;
    const QString code = maps.taxCodes.value(dealCode);
    return code.isEmpty() ? NoTaxCode : code;
}

// Puts this one account's mapping, if there is any, into an otherwise empty Lookups, so that the
// prefix rule is written only once, in the static method.
QString SaftService::accountOf(const QString &code) const
{
    Lookups maps;
    const QString chosen =
        db_.scalar(QStringLiteral("SELECT saft_code FROM saft_accounts WHERE account_code = ?"), {code}).toString();
    if (!chosen.isEmpty())
        maps.accounts.insert(code, chosen);
    return accountOf(maps, code);
}

// Follows the same order as the static unitOf but asks the database key by key, which suits a
// single unit. A change to the order has to be made in both, or the same unit would get different
// codes.
QString SaftService::unitOf(const QString &unit) const
{
    const QString u = unit.simplified();
    if (nomenclatureUnits().contains(u))
        return u;
    const QStringList keys = unitKeys(u);
    for (const QString &key : keys) {
        const QString code =
            db_.scalar(QStringLiteral("SELECT code FROM saft_units WHERE unit = ?"), {key}).toString();
        if (!code.isEmpty())
            return code;
    }
    for (const QString &key : keys) {
        if (const QString code = writtenUnits().value(key); !code.isEmpty())
            return code;
    }
    return {};
}

// The single lookup that matches the static taxCodeOf: the rate's own code, then the deal's, then
// NoTaxCode. The second query runs only when the first finds nothing.
QString SaftService::taxCodeOf(const QString &dealCode, qint64 rateMicros) const
{
    const QString rated = db_.scalar(QStringLiteral("SELECT tax_code FROM saft_tax_rate_codes WHERE deal_code = ? AND "
                                                    "rate_micros = ?"),
                                     {dealCode, rateMicros})
                              .toString();
    if (!rated.isEmpty())
        return rated;
    const QString code =
        db_.scalar(QStringLiteral("SELECT tax_code FROM saft_tax_codes WHERE deal_code = ?"), {dealCode}).toString();
    return code.isEmpty() ? NoTaxCode : code;
}

QList<SaftAccountRow> SaftService::accounts() const
{
    const Lookups maps = lookups();
    QList<SaftAccountRow> rows;
    db_.each(QStringLiteral("SELECT code, name FROM accounts WHERE ") + acckind::notGroup()
                 + QStringLiteral(" AND active = 1 ORDER BY code"),
             {},
             [&](const SqlRow &r) {
                 SaftAccountRow row;
                 row.code = r.text(0);
                 row.name = r.text(1);
                 // The row shows the code that will be used, whether chosen or found by prefix;
                 // `chosen` tells the two apart. With no code at all the name stays empty too.
                 row.saftCode = accountOf(maps, row.code);
                 row.saftName = nomenclatureAccounts().value(row.saftCode);
                 row.chosen = maps.accounts.contains(row.code);
                 rows.append(row);
             });
    return rows;
}

std::optional<SaftAccountRow> SaftService::account(const QString &code) const
{
    // The outer join keeps an account without a mapping in the result, so no row can only mean
    // that the account does not exist. Unlike the list above, this also answers for inactive and
    // group accounts.
    QSqlQuery q = db_.exec(QStringLiteral("SELECT a.name, COALESCE(s.saft_code, '') FROM accounts a LEFT JOIN "
                                          "saft_accounts s ON s.account_code = a.code WHERE a.code = ?"),
                           {code});
    if (!q.next())
        return std::nullopt;
    Lookups maps;
    if (const QString chosen = q.value(1).toString(); !chosen.isEmpty())
        maps.accounts.insert(code, chosen);
    SaftAccountRow row;
    row.code = code;
    row.name = q.value(0).toString();
    row.saftCode = accountOf(maps, code);
    row.saftName = nomenclatureAccounts().value(row.saftCode);
    row.chosen = maps.accounts.contains(code);
    return row;
}

std::optional<SaftRelatedParty> SaftService::relatedParty(qint64 partnerId) const
{
    QSqlQuery q = db_.exec(QStringLiteral("SELECT name, related_party, related_from FROM partners WHERE id = ?"),
                           {partnerId});
    if (!q.next())
        return std::nullopt;
    // A partner without a stored date gets an invalid QDate, because parsing the empty text fails;
    // callers can test it with isValid().
    return SaftRelatedParty{q.value(0).toString(), q.value(1).toBool(),
                            QDate::fromString(q.value(2).toString(), Qt::ISODate)};
}

OpResult SaftService::mapAccount(const QString &code, const QString &saftCode) const
{
    if (const QString no = access::denied(db_, user_, Settings); !no.isEmpty())
        return fail(no);
    return transact(db_, [&]() -> OpResult {
        if (!db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM accounts WHERE code = ?)"), {code}).toBool())
            return fail(QStringLiteral("Сметката не съществува."));
        const QString chosen = saftCode.trimmed();
        if (!chosen.isEmpty() && !nomenclatureAccounts().contains(chosen))
            return fail(QStringLiteral("Сметка %1 не е в номенклатурата на счетоводните сметки на НАП.").arg(chosen));
        // An empty choice removes the row instead of storing an empty code, which hands the
        // account back to the prefix rule in accountOf and makes the row's `chosen` false.
        if (chosen.isEmpty())
            db_.exec(QStringLiteral("DELETE FROM saft_accounts WHERE account_code = ?"), {code});
        else
            db_.exec(QStringLiteral("INSERT INTO saft_accounts (account_code, saft_code) VALUES (?, ?) "
                                    "ON CONFLICT (account_code) DO UPDATE SET saft_code = excluded.saft_code"),
                     {code, chosen});
        writeAudit(db_, user_,
                   QStringLiteral("SAF-T: сметка %1 се подава като %2")
                       .arg(code, chosen.isEmpty() ? QStringLiteral("по кода си") : chosen));
        return OpResult{0, {}};
    });
}

OpResult SaftService::mapUnit(const QString &unit, const QString &code) const
{
    if (const QString no = access::denied(db_, user_, Settings); !no.isEmpty())
        return fail(no);
    // The unit is stored in the form of the first key from unitKeys, simplified and in lower case;
    // kept as typed, "Кг" would never be found by unitOf.
    const QString u = unit.simplified().toLower();
    const QString c = code.trimmed().toUpper();
    if (u.isEmpty() || !nomenclatureUnits().contains(c))
        return fail(QStringLiteral("Код „%1“ не е в номенклатурата на мерните единици.").arg(c));
    return transact(db_, [&]() -> OpResult {
        db_.exec(QStringLiteral("INSERT INTO saft_units (unit, code) VALUES (?, ?) "
                                "ON CONFLICT (unit) DO UPDATE SET code = excluded.code"),
                 {u, c});
        writeAudit(db_, user_, QStringLiteral("SAF-T: мерна единица „%1“ се подава като %2").arg(u, c));
        return OpResult{0, {}};
    });
}

OpResult SaftService::mapTaxCode(const QString &dealCode, const QString &taxCode) const
{
    if (const QString no = access::denied(db_, user_, Settings); !no.isEmpty())
        return fail(no);
    const QString t = taxCode.trimmed();
    // NoTaxCode is accepted beside the listed codes, so a deal can be set on purpose to carry no
    // tax code.
    if (t != NoTaxCode && !nomenclatureTaxCodes().contains(t))
        return fail(QStringLiteral("Код %1 не е сред кодовете за ДДС в номенклатурата на данъците.").arg(t));
    return transact(db_, [&]() -> OpResult {
        if (!db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM vat_deals WHERE code = ?)"), {dealCode}).toBool())
            return fail(QStringLiteral("Няма такъв вид сделка."));
        // For a deal that already has a row only tax_code changes, and its goods_services stays.
        // Codes for single rates live in saft_tax_rate_codes and are untouched, so they still go
        // before the one saved here.
        db_.exec(QStringLiteral("INSERT INTO saft_tax_codes (deal_code, tax_code) VALUES (?, ?) "
                                "ON CONFLICT (deal_code) DO UPDATE SET tax_code = excluded.tax_code"),
                 {dealCode, t});
        writeAudit(db_, user_, QStringLiteral("SAF-T: вид сделка %1 се подава с код %2").arg(dealCode, t));
        return OpResult{0, {}};
    });
}

} // namespace tuvel
