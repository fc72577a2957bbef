/*
 * Translates the raw names and JSON values of the audit trail into the Bulgarian words the user
 * knows from the windows. Two fixed lists, one of fields shared by many tables and one of tables
 * with their own fields, are searched by fieldOf(), and the Field found there gives the label, the
 * way a value is shown and, for closed sets, the function that names a code. Settings take a
 * separate path, because there the key and not the column decides the meaning: settingOf() finds
 * the label and settingValueText() falls back on valueText(). A name missing from the lists is
 * mostly shown as it is stored, so an unknown table or column still gives readable output.
 */
#include "views/auditlabels.h"

#include "core/assetsets.h"
#include "core/cashsets.h"
#include "core/datetext.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/exchangesets.h"
#include "core/ledgersets.h"
#include "core/mailsets.h"
#include "core/money.h"
#include "core/payrollsets.h"
#include "core/stocksets.h"
#include "core/taxsets.h"
#include "services/attachments.h"
#include "services/cashaccounts.h"
#include "services/chart.h"
#include "services/declarations.h"
#include "services/objects.h"
#include "services/settings.h"
#include "services/trade.h"
#include "views/viewrows.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <optional>

namespace tuvel::views::auditlabels {

namespace {

// A value emptied by the change.
const QString Emptied = QStringLiteral("(празно)");

// How a field's stored value is shown. A "…_cents" field is an amount whatever it says; a day or a moment is told
// by its ISO text; a month ("2026-10") as the window writes it, "10.2026".
enum class Shown { Text, Amount, Price, Quantity, Milli, Percent, Rate, Flag, Month };

// A code of a closed set by its title, from the function the rest of the program shows it with.
using Title = QString (*)(const QString &code);

// The order of the members matters, since the lists below fill them by position. An entry with
// only a column and a label is plain text with no title function; an entry with a title function
// has to write out Shown::Text before it.
struct Field {
    QString column;
    QString label;
    Shown shown = Shown::Text;
    // The set's title function, for a field that holds a code of a closed set; none for a field of free values.
    Title title = nullptr;
};

// An unknown code comes back unchanged, so the trail still shows what was stored.
QString documentKindTitle(const QString &code)
{
    const DocumentKind *row = documentKind(code);
    return row ? row->title : code;
}

// A qualification group from 1 to 9; 0 is none given.
QString qualGroupTitle(const QString &code)
{
    return code == QLatin1String("0") ? Emptied : code;
}

// The service takes a number while the lists need a function of text, so the code is converted
// here. A stored number 2 reaches this as "2" from valueText() and becomes 2 again; text that is
// not a whole number is returned as it is.
QString idKindTitle(const QString &code)
{
    bool ok = false;
    const int kind = code.toInt(&ok);
    return ok ? DeclarationService::idKindTitle(kind) : code;
}

// One captured table: its name in the trail and the labels of its own fields; the fields it shares with other
// tables take the shared labels below. A table put under the capture adds one entry here.
struct Table {
    QString table;
    QString label;
    // May be empty: the table then has a label of its own and takes all its field labels from the
    // shared list.
    QList<Field> fields;
};

// These labels apply to every table that does not list the same column itself, and also to tables
// that are not listed at all. Changing one therefore changes the trail in many places. A table
// whose wording or codes differ gives its own entry instead, as "currencies" does for "active" to
// get the feminine form.
const QList<Field> &sharedFields()
{
    static const QList<Field> list = {
        {"id", "Ид. №"},
        {"code", "Код"},
        {"name", "Наименование"},
        {"active", "Активен", Shown::Flag},
        {"note", "Бележка"},
        {"kind", "Вид"},
        {"status", "Състояние"},
        {"number", "Номер"},
        {"basis", "Основание"},
        {"source", "Източник"},
        {"sort", "Подредба"},
        {"value", "Стойност"},
        {"key", "Ключ"},
        {"account_code", "Сметка"},
        {"currency", "Валута"},
        {"iban", "IBAN"},
        {"bic", "BIC"},
        {"eik", "ЕИК"},
        {"vat_number", "ИН по ДДС"},
        {"email", "Имейл"},
        {"address", "Адрес"},
        {"partner_id", "Контрагент"},
        {"object_id", "Обект (ид. №)"},
        {"type_code", "Вид документ"},
        {"document_id", "Документ"},
        {"valid_from", "Важи от"},
        {"valid_to", "Важи до"},
        {"doc_date", "Дата"},
        {"due_date", "Падеж"},
        {"rate_micros", "Ставка", Shown::Percent},
        {"vat_rate_micros", "Ставка на ДДС", Shown::Percent},
        {"created_by", "Въвел"},
        {"created_at", "Въведен на"},
        {"anonymised", "Анонимизиран", Shown::Flag},
        {"group_name", "Група"},
        {"year", "Година"},
        {"month", "Месец"},
    };
    return list;
}

// Built once on the first call and never changed afterwards. tableOf() and fieldOf() hand out
// pointers into this list, so it must stay constant for as long as the program runs.
const QList<Table> &tables()
{
    // An entry names the table, its label and only the fields that the shared list lacks or words
    // differently. "documents" gives its own "kind" and "status", because their codes have title
    // functions, but leaves "number" and "doc_date" to the shared list. "rate_micros" is a plain
    // percentage by default, and "fixed_assets" repeats it only for a more exact label. A field
    // that ends in "_cents" needs no Shown value, as valueText() treats it as an amount by its
    // name.
    static const QList<Table> list = {
        {"company", "Фирма",
         {{"representative", "Представляващ"},
          {"accounting_basis", "Счетоводна база", Shown::Text, accountingbasis::title},
          {"vat_period", "Данъчен период по ДДС"}, {"vat_registered_on", "Регистрация по ДДС от"}}},
        {"partners", "Контрагент",
         {{"role", "Роля"}, {"city", "Населено място"}, {"country", "Държава"}, {"vies_status", "Проверка в VIES"},
          {"vies_name", "Име по VIES"}, {"vies_checked_at", "Проверен в VIES на"},
          {"price_list_id", "Ценова листа (ид. №)"}, {"discount_micros", "Отстъпка", Shown::Percent},
          {"payment_term_id", "Условие за плащане (ид. №)"}, {"credit_limit_cents", "Кредитен лимит, EUR"},
          {"language", "Език"}, {"related_party", "Свързано лице", Shown::Flag}, {"related_from", "Свързано лице от"}}},
        {"accounts", "Сметка",
         {{"parent_code", "Синтетична сметка"}, {"analytics", "Аналитичност"},
          {"kind", "Вид", Shown::Text, ChartService::kindName}}},
        {"users", "Потребител",
         {{"login", "Име за вход"}, {"full_name", "Име"}, {"role", "Роля"}, {"active", "Активен", Shown::Flag},
          {"password_hash", "Парола"}, {"totp_secret", "Ключ за кодове"},
          {"totp_enabled", "Код от приложение", Shown::Flag}}},
        {"roles", "Роля", {{"builtin", "Вградена", Shown::Flag}}},
        {"role_rights", "Право на роля", {{"role_code", "Роля"}, {"right_key", "Право"}}},
        {"settings", "Настройка", {}},
        {"legal_params", "Законов параметър", {{"changed_by", "Променил"}, {"changed_at", "Променен на"}}},
        {"posting_rules", "Правило за контиране",
         {{"match", "Условие"}, {"debit", "Дебит"}, {"credit", "Кредит"}, {"active", "Активно", Shown::Flag}}},
        {"doc_series", "Номерация", {{"next_no", "Следващ номер"}}},
        {"opening_balances", "Начално салдо", {{"fiscal_year", "Година"}, {"amount_cents", "Сума, EUR"}}},
        {"periods", "Период",
         {{"closed_by", "Приключил"}, {"closed_at", "Приключен на"},
          {"status", "Състояние", Shown::Text, periodstatus::title}}},
        {"employees", "Служител",
         {{"egn", "ЕГН"}, {"name", "Име"}, {"position", "Длъжност"}, {"contract", "Договор"},
          {"hired_on", "Постъпил на"}, {"left_on", "Напуснал на"}, {"salary_cents", "Основна заплата, EUR"},
          {"contract_kind", "Вид договор", Shown::Text, contractkind::title},
          {"insurance_profile", "Осигурителен профил"},
          {"birth_date", "Дата на раждане"}, {"contract_no", "Номер на договора"},
          {"contract_date", "Дата на договора"}, {"seniority_micros", "Трудов стаж преди, години", Shown::Quantity},
          {"leave_days", "Платен отпуск годишно, дни"}, {"centre_value_id", "Център на разходи (ид. №)"},
          {"disability", "Намалена работоспособност", Shown::Flag}, {"hours_per_day", "Часове на ден"},
          {"phone", "Телефон"}, {"id_kind", "Вид на идентификатора", Shown::Text, idKindTitle},
          {"insured_code", "Вид осигурен", Shown::Text, DeclarationService::insuredCodeTitle},
          {"nkpd", "Код по НКПД"}, {"kid", "Код по КИД"}, {"ekatte", "Код по ЕКАТТЕ"},
          {"qual_group", "Квалификационна група", Shown::Text, qualGroupTitle}, {"contract_basis", "Основание на договора"},
          {"term_date", "Срок на договора"}, {"end_reason", "Основание за прекратяване"},
          {"main_job", "Основно място на работа", Shown::Flag}}},
        {"pay_elements", "Елемент на заплатата",
         {{"calc", "Начин на изчисляване", Shown::Text, paycalc::title}, {"account", "Сметка"},
          {"basis", "Основание"}, {"kind", "Вид", Shown::Text, paykind::title}}},
        {"insurance_profiles", "Вид осигурен", {}},
        {"fixed_assets", "Актив",
         {{"inventory_no", "Инвентарен номер"}, {"depreciation_code", "Сметка за амортизацията"},
          {"expense_code", "Сметка за разхода"}, {"tax_category", "Данъчна категория"},
          {"commissioned_on", "В употреба от"}, {"cost_cents", "Стойност на придобиване, EUR"},
          {"rate_micros", "Счетоводна норма", Shown::Percent}, {"tax_rate_micros", "Данъчна норма", Shown::Percent},
          {"opening_accumulated_cents", "Натрупана амортизация при въвеждане, EUR"},
          {"opening_tax_accumulated_cents", "Натрупана данъчна амортизация при въвеждане, EUR"},
          {"opening_until", "Натрупана до"}, {"disposed_on", "Отписан на"}, {"location", "Местонахождение"},
          {"custodian_id", "Материално отговорно лице (ид. №)"},
          {"method", "Метод на амортизация", Shown::Text, assetmethod::title},
          {"kind", "Вид", Shown::Text, assetkind::title},
          {"factor_micros", "Коефициент", Shown::Quantity},
          {"units_total_micros", "Общо единици продукция", Shown::Quantity},
          {"salvage_cents", "Остатъчна стойност, EUR"},
          {"disposal_kind", "Начин на отписване", Shown::Text, assetdisposal::title},
          {"disposal_book_cents", "Балансова стойност при отписване, EUR"},
          {"disposal_tax_cents", "Данъчна стойност при отписване, EUR"}}},
        {"stock_items", "Стока или услуга",
         {{"unit", "Мярка"}, {"sale_price_micros", "Продажна цена", Shown::Price},
          {"purchase_price_micros", "Покупна цена", Shown::Price}, {"vat_deal", "Сделка по ДДС"},
          {"income_account", "Сметка за прихода"}, {"expense_account", "Сметка за разхода"},
          {"description", "Описание"}, {"cn_code", "Код по КН"}, {"net_mass_micros", "Нетно тегло, кг", Shown::Quantity},
          {"origin_country", "Държава на произход"}, {"barcode", "Баркод"},
          {"min_qty_milli", "Минимална наличност", Shown::Milli}, {"max_qty_milli", "Максимална наличност", Shown::Milli},
          {"valuation", "Оценка на изписването", Shown::Text, stockvaluation::title},
          {"tracking", "Проследяване", Shown::Text, stocktracking::title}}},
        {"doc_templates", "Шаблон",
         {{"monthly", "Всеки месец", Shown::Flag}, {"day", "Ден от месеца"},
          {"last_period", "Последен период", Shown::Month},
          {"interval_months", "През колко месеца"}, {"end_date", "До дата"}}},
        {"vat_entries", "Запис по ДДС",
         {{"deal_code", "Сделка по ДДС"}, {"base_cents", "Данъчна основа, EUR"}, {"vat_cents", "ДДС, EUR"},
          {"period", "Период по ДДС", Shown::Month}, {"deductible_cents", "ДДС с право на кредит, EUR"},
          {"doc_code", "Вид документ по ЗДДС"}, {"in_return", "В справка-декларацията", Shown::Flag}}},
        {"vat_periods", "Период по ДДС",
         {{"filed_at", "Подаден на"}, {"filed_by", "Подал"}, {"cell70_cents", "Клетка 70, EUR"},
          {"cell71_cents", "Клетка 71, EUR"}, {"cell80_cents", "Клетка 80, EUR"}, {"cell81_cents", "Клетка 81, EUR"},
          {"cell82_cents", "Клетка 82, EUR"}, {"split_at_filing", "Разпределение при подаването", Shown::Flag}}},
        {"dimensions", "Измерение", {}},
        {"dimension_values", "Стойност на измерение", {{"dimension_id", "Измерение (ид. №)"}}},
        {"account_features", "Аналитичен признак на сметка",
         {{"feature", "Признак"}, {"required", "Задължителен", Shown::Flag}}},
        {"account_map", "Замяна на сметка", {{"old_code", "Стара сметка"}, {"new_code", "Нова сметка"}}},
        {"cash_accounts", "Каса или банкова сметка",
         {{"bank_name", "Банка"}, {"cash_limit_cents", "Лимит на касата, EUR"}, {"fee_account", "Сметка за таксите"},
          {"settle_account_id", "Сметка за превода (ид. №)"}, {"is_default", "По подразбиране", Shown::Flag},
          {"kind", "Вид", Shown::Text, CashAccountService::kindName}}},
        {"bank_accounts", "Банкова сметка", {}},
        {"currencies", "Валута", {{"active", "Активна", Shown::Flag}}},
        {"warehouses", "Склад", {}},
        {"objects", "Обект", {{"kind", "Вид", Shown::Text, ObjectService::kindTitle}}},
        {"units", "Мярка", {{"active", "Активна", Shown::Flag}}},
        {"vat_deals", "Сделка по ДДС",
         {{"reporting", "Отчитане"}, {"side", "Страна"}, {"sale_base", "Клетка за основата при продажба"},
          {"sale_vat", "Клетка за ДДС при продажба"}, {"purchase_base", "Клетка за основата при покупка"},
          {"purchase_vat", "Клетка за ДДС при покупка"}, {"in_total", "В общата сума", Shown::Flag},
          {"no_credit", "Без право на данъчен кредит", Shown::Flag}, {"vies", "Във VIES", Shown::Flag},
          {"cash", "Касова отчетност", Shown::Flag}, {"active", "Активна", Shown::Flag}}},
        {"doc_types", "Вид документ",
         {{"journal", "Дневник"}, {"numbering", "Номериране", Shown::Text, docnumbering::title},
          {"pad_width", "Цифри на номера"}, {"series", "Серия"},
          {"kind", "Вид", Shown::Text, documentKindTitle}}},
        {"doc_number_ranges", "Кочан от номера",
         {{"first_no", "Първи номер"}, {"last_no", "Последен номер"}, {"next_no", "Следващ номер"}}},
        {"price_lists", "Ценова листа", {{"active", "Активна", Shown::Flag}}},
        {"payment_terms", "Условие за плащане", {{"days", "Дни"}, {"active", "Активно", Shown::Flag}}},
        {"price_list_items", "Цена в ценова листа",
         {{"price_list_id", "Ценова листа (ид. №)"}, {"item_id", "Стока (ид. №)"},
          {"min_qty_micros", "От количество", Shown::Quantity}, {"price_micros", "Цена без ДДС", Shown::Price}}},
        {"trade_docs", "Търговски документ",
         {{"valid_until", "Валиден до"}, {"source_id", "Създаден от (ид. №)"},
          {"kind", "Вид", Shown::Text, TradeService::kindName},
          {"status", "Състояние", Shown::Text, TradeService::statusName}}},
        {"retention_categories", "Категория за съхранение", {{"years", "Години"}}},
        {"attachments", "Прикачен файл",
         {{"sha256", "Отпечатък SHA-256"}, {"file_name", "Име на файла"}, {"size", "Размер, байта"},
          {"category", "Категория"}, {"keep_from", "Съхранява се от"}, {"version_of", "Версия на (ид. №)"},
          {"added_by", "Добавил"}, {"added_at", "Добавен на"}, {"destroyed_at", "Унищожен на"},
          {"destroyed_by", "Унищожил"}}},
        {"attachment_links", "Връзка на прикачен файл",
         {{"attachment_id", "Файл (ид. №)"}, {"entity", "Обект", Shown::Text, AttachmentService::entityName},
          {"entity_id", "Запис на обекта"}}},
        {"budget_accounts", "Сметка на бюджета", {{"payee", "Получател"}}},
        {"budget_payments", "Плащане към бюджета", {{"amount_cents", "Сума, EUR"}, {"exported_at", "Във файл от"}}},
        {"documents", "Документ",
         {{"number_seq", "Пореден номер"}, {"partner_label", "Контрагент"}, {"storno_of", "Сторно на"},
          {"paid", "Платен", Shown::Flag}, {"vat_base_cents", "Данъчна основа, EUR"}, {"vat_amount_cents", "ДДС, EUR"},
          {"posted_by", "Осчетоводил"}, {"posted_at", "Осчетоводен на"},
          {"posting_seq", "Ред на осчетоводяване"}, {"range_id", "Кочан (ид. №)"},
          {"tax_event_date", "Дата на данъчното събитие"}, {"vat_basis", "Основание по ЗДДС"},
          {"related_doc_id", "Към документ"}, {"note_reason", "Причина за известието"}, {"place", "Място"},
          {"payment_method", "Начин на плащане"}, {"composer", "Съставил"}, {"recipient", "Получател"},
          {"fx_rate_micros", "Курс", Shown::Rate}, {"fx_base_cents", "Основа във валутата"},
          {"fx_vat_cents", "ДДС във валутата"}, {"cash_vat", "Касова отчетност", Shown::Flag},
          {"oss_country", "Държава по OSS"},
          {"oss_kind", "Вид по OSS", Shown::Text, osskind::title}, {"entries", "Статии"},
          {"status", "Състояние", Shown::Text, docstatus::title},
          {"kind", "Вид", Shown::Text, documentKindTitle}}},
    };
    return list;
}

const Table *tableOf(const QString &name)
{
    // The index by name is filled once, by a lambda that runs on the first call. It holds pointers
    // to the entries of tables(), not copies. Table names have to be unique: insert() replaces an
    // earlier entry, so of two with the same name only the later one would be found.
    static const QHash<QString, const Table *> byName = [] {
        QHash<QString, const Table *> hash;
        for (const Table &t : tables())
            hash.insert(t.table, &t);
        return hash;
    }();
    // A table that is not listed gives a null pointer, which the callers test for.
    return byName.value(name, nullptr);
}

// Finds the description of a column, the table's own entry before the shared one. For "documents"
// the column "kind" gives the entry with documentKindTitle, while for "partners" the same column
// is found only in the shared list and has no title function. The order of the two searches is
// what lets a table override a shared label.
const Field *fieldOf(const QString &table, const QString &column)
{
    if (const Table *t = tableOf(table)) {
        for (const Field &f : t->fields) {
            if (f.column == column)
                return &f;
        }
    }
    // Reached for a table that is not listed too, so a common column such as "note" gets its label
    // even there. The result is null only when neither list has the column.
    for (const Field &f : sharedFields()) {
        if (f.column == column)
            return &f;
    }
    return nullptr;
}

// Formats a whole number as the field's Shown value asks. The number is in the unit of the column,
// such as cents or millionths, and each case passes it to the type or function that knows that
// unit.
QString numberText(Shown shown, qint64 n)
{
    switch (shown) {
    case Shown::Amount:
        return Money{n}.toString();
    case Shown::Price:
        return priceText(Decimal{n});
    case Shown::Quantity:
        return Decimal{n}.toString();
    case Shown::Milli:
        // Thousandths are multiplied by 1000 to reach the scale of the "_micros" columns, which go
        // to Decimal directly: 2500 becomes 2500000. The limits are checked first by division,
        // because the multiplication itself could overflow; a number beyond them is shown
        // unscaled.
        return n > std::numeric_limits<qint64>::max() / 1000 || n < std::numeric_limits<qint64>::min() / 1000
                   ? QString::number(n)
                   : Decimal{n * 1000}.toString();
    case Shown::Percent:
        return Decimal{n}.toString() + QStringLiteral(" %");
    case Shown::Rate:
        return rateText(Decimal{n});
    case Shown::Flag:
        // Any number other than zero counts as yes.
        return n != 0 ? QStringLiteral("да") : QStringLiteral("не");
    // Text and Month have no number format of their own and leave the switch for the plain number
    // below. They are listed instead of using a default, so that a compiler can point out a Shown
    // value added later without a case.
    case Shown::Text:
    case Shown::Month:
        break;
    }
    return QString::number(n);
}

// A month stored as "yyyy-MM" as the window writes it, "MM.yyyy"; any other text unchanged.
QString monthText(const QString &text)
{
    // The pattern accepts only months 01 to 12, so "2026-13" stays as it is. For "2026-10" the
    // second group, "10", is written first and the year after it, which gives "10.2026". The
    // expression is static so that it is compiled only once.
    static const QRegularExpression month(QStringLiteral("^(\\d{4})-(0[1-9]|1[0-2])$"));
    const QRegularExpressionMatch m = month.match(text);
    return m.hasMatch() ? m.captured(2) + QLatin1Char('.') + m.captured(1) : text;
}

// A day or a moment stored as ISO text, as the program shows them; any other text unchanged.
QString isoText(const QString &text)
{
    // The whole text has to have the shape of a date, from the first character to the last, so a
    // note that merely contains a date is left alone.
    static const QRegularExpression day(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // The date and the time may be separated by "T" or by a space; seconds, their fraction and a
    // closing "Z" are optional.
    static const QRegularExpression moment(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[T ]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?Z?$"));
    if (day.match(text).hasMatch()) {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        // The pattern checks only the shape. "2026-02-30" passes it but is no day of the calendar,
        // so the text is returned as stored.
        return d.isValid() ? dateText(d) : text;
    }
    if (moment.match(text).hasMatch()) {
        QString iso = text;
        // Brings both accepted separators to the "T" of the ISO format before parsing. The pattern
        // allows at most one space, so nothing else in the text changes.
        iso.replace(QLatin1Char(' '), QLatin1Char('T'));
        const QDateTime m = QDateTime::fromString(iso, Qt::ISODateWithMs);
        return m.isValid() ? dateTimeText(m) : text;
    }
    return text;
}

// A setting's label, whether it is a switch stored as "1" or "0", and the title function of a setting that holds a
// code of a closed set. A key that ends with a dot names the settings of its prefix, the rest of the key filled
// into the label.
struct SettingLabel {
    // Compared with the whole key, unless it ends with a dot; then it also matches longer keys
    // that begin with it, and the label needs a "%1" for the rest.
    QString key;
    QString label;
    bool flag = false;
    Title title = nullptr;
};

// Holds the settings that need more than a caption from the settings page. An entry gives the
// label, then whether it is a switch, then a title function, so an entry with a title writes false
// before it. Since settingOf() takes the first match, a key placed here wins over the caption of
// the same setting.
const QList<SettingLabel> &settingLabels()
{
    static const QList<SettingLabel> list = {
        {"payroll.kid", "Код на дейността (КИД)"},
        {"payroll.activity_row", "Основна икономическа дейност, пореден номер"},
        {"declarations.source_eik", "ЕИК на разработчика (флаг за източник)"},
        {"company.phone", "Телефон на фирмата"},
        {"company.email", "Имейл на фирмата"},
        {"payroll.tzpb_rate", "Вноска за ТЗПБ, %"},
        {"nap.submitter.name", "Подаващ декларациите: име"},
        {"nap.submitter.id", "Подаващ декларациите: ЕГН, ЛНЧ или служебен номер"},
        {"nap.submitter.city", "Подаващ декларациите: населено място"},
        {"nap.submitter.post_code", "Подаващ декларациите: пощенски код"},
        {"nap.submitter.address", "Подаващ декларациите: адрес"},
        {"nap.submitter.role", "Подаващ декларациите: качество"},
        {"policy.asset_threshold", "Праг на същественост за дълготраен актив, EUR"},
        {"policy.depr_rate.", "Норма на амортизация за категория %1, %"},
        {"security.password_min_length", "Най-малка дължина на паролата"},
        {"security.lock_after", "Заключване след неуспешни опита"},
        {"security.lock_minutes", "Заключване за минути"},
        {"security.disk_notice", "Напомняне за шифрован диск", true},
        {"credit.block", "Спиране на продажбите над кредитния лимит", true},
        {"stock.sale_issue", "Продажбата по редове изписва стоките от склада", true},
        {"cash.block_negative", "Забрана за отрицателна наличност в касата", true},
        {"cash.block_limit", "Забрана за плащане над лимита на касата", true},
        {"report.currency2", "Втора валута на справките"},
        {"fx.gain_account", "Сметка за положителните курсови разлики"},
        {"fx.loss_account", "Сметка за отрицателните курсови разлики"},
        {"production.wip_account", "Сметка на незавършеното производство"},
        {"backup_interval_hours", "Архив на всеки, часа"},
        {"mail.host", "Пощенски сървър"},
        {"mail.port", "Порт на пощенския сървър"},
        {"mail.security", "Защита на връзката с пощенския сървър", false, mailsecurity::title},
        {"mail.user", "Потребител на пощенския сървър"},
        {"mail.from", "Адрес на подателя"},
        {"mail.from_name", "Име на подателя"},
        {"gdpr.keep_years", "Срок за пазене на личните данни, години"},
        {"vat.cash_from", "Касова отчетност на ДДС от"},
        {"vat.cash_until", "Касова отчетност на ДДС до"},
        {"vat.deferred_output", "Сметка за начисления ДДС, който чака плащане"},
        {"vat.deferred_input", "Сметка за ДДС за приспадане, който чака плащане"},
        {"payments.approval_levels", "Нива на одобрение на плащанията", false, approvallevels::title},
        {"payments.second_level_from", "Второ одобрение на плащания от, EUR"},
        {"saft.city", "SAF-T: населено място"},
        {"saft.street", "SAF-T: улица"},
        {"saft.number", "SAF-T: номер"},
        {"saft.postcode", "SAF-T: пощенски код"},
        {"saft.region", "SAF-T: област"},
        {"saft.contact_first", "SAF-T: лице за контакт, име"},
        {"saft.contact_last", "SAF-T: лице за контакт, фамилия"},
        {"saft.group", "SAF-T: група на предприятието", false, saftgroup::title},
        {"saft.basis", "SAF-T: счетоводна база", false, saftbasis::title},
        {"saft.software_company", "SAF-T: производител на програмата"},
        {"saft.accounts_reviewed", "SAF-T: сметките са прегледани", true},
        {"projects.dimension", "Измерение на проектите"},
        {"statements.short", "Отчетите по раздели и групи", true},
        {"opening.provisional_year", "Година с временни начални салда"},
        {"books.second", "Втора счетоводна книга", true},
        {"attachments.watch_folder", "Наблюдавана папка"},
        {"bank.statement_folder", "Папка с банкови извлечения"},
    };
    return list;
}

// Finds a setting in three steps: an exact key, a key under a prefix that ends with a dot, and
// last the caption of the settings page. It returns a copy, because in the last two cases the
// label is put together for this key and has no entry in the list.
std::optional<SettingLabel> settingOf(const QString &key)
{
    for (const SettingLabel &s : settingLabels()) {
        if (s.key == key)
            return s;
        // For "policy.depr_rate.3" the part after the prefix is "3", which arg() puts in place of
        // "%1": "Норма на амортизация за категория 3, %". The closing percent sign has no number
        // after it, so arg() leaves it alone. The flag and the title function pass from the prefix
        // to each of its keys.
        if (s.key.endsWith(QLatin1Char('.')) && key.startsWith(s.key) && key.size() > s.key.size())
            return SettingLabel{key, s.label.arg(key.mid(s.key.size())), s.flag, s.title};
    }
    // The on/off settings of the settings page, by their captions there.
    const QString caption = SettingsService::caption(key);
    // Everything that has a caption there is treated as a switch, so settingValueText() shows its
    // "1" and "0" as yes and no.
    if (!caption.isEmpty())
        return SettingLabel{key, caption, true, nullptr};
    return std::nullopt;
}

} // namespace

qint64 truncated(double value)
{
    // NaN is tested on its own, because both comparisons below are false for it and it would
    // otherwise reach the cast.
    if (std::isnan(value))
        return 0;
    // The bound lies a little inside the range of qint64, which ends near 9.22e18, so whatever
    // passes both tests can be converted. Infinities are caught here as well and end at the
    // largest or the smallest value.
    if (value >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(value));
}

QString tableLabel(const QString &table)
{
    // An unknown table is shown by its stored name.
    const Table *t = tableOf(table);
    return t ? t->label : table;
}

// Looks for a label in the lists, then builds one for an amount, and otherwise gives the column
// name itself.
QString fieldLabel(const QString &table, const QString &column)
{
    if (const Field *f = fieldOf(table, column))
        return f->label;
    // An unlisted amount still gets a readable label that states its currency: "total_cents" loses
    // its six last characters and becomes "total, EUR". Listed columns never come this far, so
    // "fx_base_cents" keeps its own label, which speaks of the document's currency and not of EUR.
    const QLatin1String cents("_cents");
    if (column.endsWith(cents))
        return column.chopped(cents.size()) + QStringLiteral(", EUR");
    return column;
}

// Stricter than fieldLabel(): the table must be listed and the column must be found in its own
// fields or the shared ones. The label built from a "_cents" ending does not count, nor does a
// shared column of a table that is not listed.
bool labelled(const QString &table, const QString &column)
{
    return tableOf(table) && fieldOf(table, column);
}

// Chooses the form by the JSON type first and by the field second. The number formats of Shown
// apply only to JSON numbers; of a text only the title function, the month and the ISO date are
// considered, so an amount stored as the text "1200" is shown as written.
QString valueText(const QString &table, const QString &column, const QJsonValue &value)
{
    const Field *f = fieldOf(table, column);
    // The ending of the name decides before the list does, so an amount is formatted as money even
    // when its column is unlisted or its entry says Text. This matches fieldLabel(), which
    // recognises the same ending.
    const Shown shown = column.endsWith(QLatin1String("_cents")) ? Shown::Amount : f ? f->shown : Shown::Text;
    const Title title = f ? f->title : nullptr;
    switch (value.type()) {
    // A missing value is shown as a dash, unlike an empty text, which gets the word for emptied
    // further down.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return Dash;
    case QJsonValue::String: {
        const QString text = value.toString();
        // Three asterisks stand for a hidden value. They are tested before the title function,
        // which would otherwise be asked for a code that does not exist.
        if (text == QLatin1String("***"))
            return QStringLiteral("(скрито)");
        if (title) {
            const QString titled = title(text);
            // An empty title means that the function has no name for the code, so the text goes on
            // to the steps below and appears as stored.
            if (!titled.isEmpty())
                return titled;
        }
        if (shown == Shown::Month)
            return monthText(text);
        // A text field that happens to hold a day or a moment is shown in the program's date
        // format whatever its column, because the lists do not mark date fields.
        return text.isEmpty() ? Emptied : isoText(text);
    }
    case QJsonValue::Double:
        // A code stored as a number is handed to the title function as text, so 3 becomes "3" and
        // one set of functions serves both ways of storing. The field's Shown value is not used in
        // this case.
        if (title)
            return title(QString::number(truncated(value.toDouble())));
        return numberText(shown, truncated(value.toDouble()));
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("да") : QStringLiteral("не");
    // Arrays and objects have no text form here and give an empty string.
    default:
        return {};
    }
}

// Gives other code the same word that valueText() uses for an emptied value; the constant itself
// is visible only in this file.
QString emptied()
{
    return Emptied;
}

// The key of these two tables is a month, so "2026-10" is shown as "10.2026", just as in the
// windows. monthText() returns any other text unchanged, and so do the keys of all other tables.
QString keyText(const QString &table, const QString &key)
{
    if (table == QLatin1String("periods") || table == QLatin1String("vat_periods"))
        return monthText(key);
    return key;
}

// An unknown setting is shown by its key.
QString settingLabel(const QString &key)
{
    const std::optional<SettingLabel> s = settingOf(key);
    return s ? s->label : key;
}

// Does for a setting what valueText() does for a column. The value column is the same for all
// settings, so the form has to be chosen by the key: first switches, then codes of a closed set,
// then the general rules.
QString settingValueText(const QString &key, const QJsonValue &value)
{
    const std::optional<SettingLabel> s = settingOf(key);
    // Only the texts "1" and "0" are read as a switch. Any other value of such a setting, a JSON
    // number included, goes on to the steps below and is shown as it stands.
    if (s && s->flag && value.isString()) {
        if (value.toString() == QLatin1String("1"))
            return QStringLiteral("да");
        if (value.toString() == QLatin1String("0"))
            return QStringLiteral("не");
    }
    // An empty text is kept from the title function, so that a cleared setting reads as emptied
    // through valueText().
    if (s && s->title && value.isString() && !value.toString().isEmpty())
        return s->title(value.toString());
    // "settings" lists no fields of its own, so this finds the shared "value" entry: plain text
    // without a title function. Dashes, hidden values, emptied texts and ISO dates are therefore
    // shown just as in the other tables.
    return valueText(QStringLiteral("settings"), QStringLiteral("value"), value);
}

} // namespace tuvel::views::auditlabels
