#include "views/auditlabels.h"

#include "core/datetext.h"
#include "core/money.h"
#include "views/viewrows.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace tuvel::views::auditlabels {

namespace {

// How a field's stored value is shown. A "…_cents" field is an amount whatever it says; a day or a moment is told
// by its ISO text.
enum class Shown { Text, Amount, Price, Quantity, Milli, Percent, Rate, Flag };

struct Field {
    QString column;
    QString label;
    Shown shown = Shown::Text;
};

// One captured table: its name in the trail and the labels of its own fields; the fields it shares with other
// tables take the shared labels below. A table put under the capture adds one entry here.
struct Table {
    QString table;
    QString label;
    QList<Field> fields;
};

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
        {"partner_id", "Контрагент (ид. №)"},
        {"object_id", "Обект (ид. №)"},
        {"type_code", "Вид документ"},
        {"document_id", "Документ (ид. №)"},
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

const QList<Table> &tables()
{
    static const QList<Table> list = {
        {"company", "Фирма",
         {{"representative", "Представляващ"}, {"accounting_basis", "Счетоводна база"},
          {"vat_period", "Данъчен период по ДДС"}, {"vat_registered_on", "Регистрация по ДДС от"}}},
        {"partners", "Контрагент",
         {{"role", "Роля"}, {"city", "Населено място"}, {"country", "Държава"}, {"vies_status", "Проверка в VIES"},
          {"vies_name", "Име по VIES"}, {"vies_checked_at", "Проверен в VIES на"},
          {"price_list_id", "Ценова листа (ид. №)"}, {"discount_micros", "Отстъпка", Shown::Percent},
          {"payment_term_id", "Условие за плащане (ид. №)"}, {"credit_limit_cents", "Кредитен лимит, EUR"},
          {"language", "Език"}, {"related_party", "Свързано лице", Shown::Flag}, {"related_from", "Свързано лице от"}}},
        {"accounts", "Сметка", {{"parent_code", "Синтетична сметка"}, {"analytics", "Аналитичност"}}},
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
        {"periods", "Период", {{"closed_by", "Приключил"}, {"closed_at", "Приключен на"}}},
        {"employees", "Служител",
         {{"egn", "ЕГН"}, {"name", "Име"}, {"position", "Длъжност"}, {"contract", "Договор"},
          {"hired_on", "Постъпил на"}, {"left_on", "Напуснал на"}, {"salary_cents", "Основна заплата, EUR"},
          {"contract_kind", "Вид договор"}, {"insurance_profile", "Осигурителен профил"},
          {"birth_date", "Дата на раждане"}, {"contract_no", "Номер на договора"},
          {"contract_date", "Дата на договора"}, {"seniority_micros", "Трудов стаж преди, години", Shown::Quantity},
          {"leave_days", "Платен отпуск годишно, дни"}, {"centre_value_id", "Център на разходи (ид. №)"},
          {"disability", "Намалена работоспособност", Shown::Flag}, {"hours_per_day", "Часове на ден"},
          {"phone", "Телефон"}, {"id_kind", "Вид на идентификатора"}, {"insured_code", "Вид осигурен"},
          {"nkpd", "Код по НКПД"}, {"kid", "Код по КИД"}, {"ekatte", "Код по ЕКАТТЕ"},
          {"qual_group", "Квалификационна група"}, {"contract_basis", "Основание на договора"},
          {"term_date", "Срок на договора"}, {"end_reason", "Основание за прекратяване"},
          {"main_job", "Основно място на работа", Shown::Flag}}},
        {"pay_elements", "Елемент на заплатата",
         {{"calc", "Начин на изчисляване"}, {"account", "Сметка"}, {"basis", "Основание"}}},
        {"insurance_profiles", "Вид осигурен", {}},
        {"fixed_assets", "Актив",
         {{"inventory_no", "Инвентарен номер"}, {"depreciation_code", "Сметка за амортизацията"},
          {"expense_code", "Сметка за разхода"}, {"tax_category", "Данъчна категория"},
          {"commissioned_on", "В употреба от"}, {"cost_cents", "Стойност на придобиване, EUR"},
          {"rate_micros", "Счетоводна норма", Shown::Percent}, {"tax_rate_micros", "Данъчна норма", Shown::Percent},
          {"opening_accumulated_cents", "Натрупана амортизация при въвеждане, EUR"},
          {"opening_tax_accumulated_cents", "Натрупана данъчна амортизация при въвеждане, EUR"},
          {"opening_until", "Натрупана до"}, {"disposed_on", "Отписан на"}, {"location", "Местонахождение"},
          {"custodian_id", "Материално отговорно лице (ид. №)"}, {"method", "Метод на амортизация"},
          {"factor_micros", "Коефициент", Shown::Quantity},
          {"units_total_micros", "Общо единици продукция", Shown::Quantity},
          {"salvage_cents", "Остатъчна стойност, EUR"}, {"disposal_kind", "Начин на отписване"},
          {"disposal_book_cents", "Балансова стойност при отписване, EUR"},
          {"disposal_tax_cents", "Данъчна стойност при отписване, EUR"}}},
        {"stock_items", "Стока или услуга",
         {{"unit", "Мярка"}, {"sale_price_micros", "Продажна цена", Shown::Price},
          {"purchase_price_micros", "Покупна цена", Shown::Price}, {"vat_deal", "Сделка по ДДС"},
          {"income_account", "Сметка за прихода"}, {"expense_account", "Сметка за разхода"},
          {"description", "Описание"}, {"cn_code", "Код по КН"}, {"net_mass_micros", "Нетно тегло, кг", Shown::Quantity},
          {"origin_country", "Държава на произход"}, {"barcode", "Баркод"},
          {"min_qty_milli", "Минимална наличност", Shown::Milli}, {"max_qty_milli", "Максимална наличност", Shown::Milli},
          {"valuation", "Оценка на изписването"}, {"tracking", "Проследяване"}}},
        {"doc_templates", "Шаблон",
         {{"monthly", "Всеки месец", Shown::Flag}, {"day", "Ден от месеца"}, {"last_period", "Последен период"},
          {"interval_months", "През колко месеца"}, {"end_date", "До дата"}}},
        {"vat_entries", "Запис по ДДС",
         {{"deal_code", "Сделка по ДДС"}, {"base_cents", "Данъчна основа, EUR"}, {"vat_cents", "ДДС, EUR"},
          {"period", "Период по ДДС"}, {"deductible_cents", "ДДС с право на кредит, EUR"},
          {"doc_code", "Вид документ по ЗДДС"}, {"in_return", "В справка-декларацията", Shown::Flag}}},
        {"vat_periods", "Период по ДДС",
         {{"filed_at", "Подаден на"}, {"filed_by", "Подал"}, {"cell70_cents", "Клетка 70, EUR"},
          {"cell71_cents", "Клетка 71, EUR"}, {"cell80_cents", "Клетка 80, EUR"}, {"cell81_cents", "Клетка 81, EUR"},
          {"cell82_cents", "Клетка 82, EUR"}}},
        {"dimensions", "Измерение", {}},
        {"dimension_values", "Стойност на измерение", {{"dimension_id", "Измерение (ид. №)"}}},
        {"account_features", "Аналитичен признак на сметка",
         {{"feature", "Признак"}, {"required", "Задължителен", Shown::Flag}}},
        {"account_map", "Замяна на сметка", {{"old_code", "Стара сметка"}, {"new_code", "Нова сметка"}}},
        {"cash_accounts", "Каса или банкова сметка",
         {{"bank_name", "Банка"}, {"cash_limit_cents", "Лимит на касата, EUR"}, {"fee_account", "Сметка за таксите"},
          {"settle_account_id", "Сметка за превода (ид. №)"}, {"is_default", "По подразбиране", Shown::Flag}}},
        {"bank_accounts", "Банкова сметка", {}},
        {"currencies", "Валута", {{"active", "Активна", Shown::Flag}}},
        {"warehouses", "Склад", {}},
        {"units", "Мярка", {{"active", "Активна", Shown::Flag}}},
        {"vat_deals", "Сделка по ДДС",
         {{"reporting", "Отчитане"}, {"side", "Страна"}, {"sale_base", "Клетка за основата при продажба"},
          {"sale_vat", "Клетка за ДДС при продажба"}, {"purchase_base", "Клетка за основата при покупка"},
          {"purchase_vat", "Клетка за ДДС при покупка"}, {"in_total", "В общата сума", Shown::Flag},
          {"no_credit", "Без право на данъчен кредит", Shown::Flag}, {"vies", "Във VIES", Shown::Flag},
          {"cash", "Касова отчетност", Shown::Flag}, {"active", "Активна", Shown::Flag}}},
        {"doc_types", "Вид документ",
         {{"journal", "Дневник"}, {"numbering", "Номериране"}, {"pad_width", "Цифри на номера"}, {"series", "Серия"}}},
        {"doc_number_ranges", "Кочан от номера",
         {{"first_no", "Първи номер"}, {"last_no", "Последен номер"}, {"next_no", "Следващ номер"}}},
        {"price_lists", "Ценова листа", {{"active", "Активна", Shown::Flag}}},
        {"payment_terms", "Условие за плащане", {{"days", "Дни"}, {"active", "Активно", Shown::Flag}}},
        {"price_list_items", "Цена в ценова листа",
         {{"price_list_id", "Ценова листа (ид. №)"}, {"item_id", "Стока (ид. №)"},
          {"min_qty_micros", "От количество", Shown::Quantity}, {"price_micros", "Цена без ДДС", Shown::Price}}},
        {"trade_docs", "Търговски документ", {{"valid_until", "Валиден до"}, {"source_id", "Създаден от (ид. №)"}}},
        {"retention_categories", "Категория за съхранение", {{"years", "Години"}}},
        {"attachments", "Прикачен файл",
         {{"sha256", "Отпечатък SHA-256"}, {"file_name", "Име на файла"}, {"size", "Размер, байта"},
          {"category", "Категория"}, {"keep_from", "Съхранява се от"}, {"version_of", "Версия на (ид. №)"},
          {"added_by", "Добавил"}, {"added_at", "Добавен на"}, {"destroyed_at", "Унищожен на"},
          {"destroyed_by", "Унищожил"}}},
        {"attachment_links", "Връзка на прикачен файл",
         {{"attachment_id", "Файл (ид. №)"}, {"entity", "Обект"}, {"entity_id", "Обект (ид. №)"}}},
        {"budget_accounts", "Сметка на бюджета", {{"payee", "Получател"}}},
        {"budget_payments", "Плащане към бюджета", {{"amount_cents", "Сума, EUR"}, {"exported_at", "Във файл от"}}},
        {"documents", "Документ",
         {{"number_seq", "Пореден номер"}, {"partner_label", "Контрагент"}, {"storno_of", "Сторно на (ид. №)"},
          {"paid", "Платен", Shown::Flag}, {"vat_base_cents", "Данъчна основа, EUR"}, {"vat_amount_cents", "ДДС, EUR"},
          {"posted_by", "Осчетоводил"}, {"posted_at", "Осчетоводен на"}, {"range_id", "Кочан (ид. №)"},
          {"tax_event_date", "Дата на данъчното събитие"}, {"vat_basis", "Основание по ЗДДС"},
          {"related_doc_id", "Към документ (ид. №)"}, {"note_reason", "Причина за известието"}, {"place", "Място"},
          {"payment_method", "Начин на плащане"}, {"composer", "Съставил"}, {"recipient", "Получател"},
          {"fx_rate_micros", "Курс", Shown::Rate}, {"fx_base_cents", "Основа във валутата"},
          {"fx_vat_cents", "ДДС във валутата"}, {"cash_vat", "Касова отчетност", Shown::Flag},
          {"oss_country", "Държава по OSS"}, {"oss_kind", "Вид по OSS"}, {"entries", "Статии"}}},
    };
    return list;
}

const Table *tableOf(const QString &name)
{
    static const QHash<QString, const Table *> byName = [] {
        QHash<QString, const Table *> hash;
        for (const Table &t : tables())
            hash.insert(t.table, &t);
        return hash;
    }();
    return byName.value(name, nullptr);
}

const Field *fieldOf(const QString &table, const QString &column)
{
    if (const Table *t = tableOf(table)) {
        for (const Field &f : t->fields) {
            if (f.column == column)
                return &f;
        }
    }
    for (const Field &f : sharedFields()) {
        if (f.column == column)
            return &f;
    }
    return nullptr;
}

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
        return n > std::numeric_limits<qint64>::max() / 1000 || n < std::numeric_limits<qint64>::min() / 1000
                   ? QString::number(n)
                   : Decimal{n * 1000}.toString();
    case Shown::Percent:
        return Decimal{n}.toString() + QStringLiteral(" %");
    case Shown::Rate:
        return rateText(Decimal{n});
    case Shown::Flag:
        return n != 0 ? QStringLiteral("да") : QStringLiteral("не");
    case Shown::Text:
        break;
    }
    return QString::number(n);
}

// A day or a moment stored as ISO text, as the program shows them; any other text unchanged.
QString isoText(const QString &text)
{
    static const QRegularExpression day(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression moment(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[T ]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?Z?$"));
    if (day.match(text).hasMatch()) {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        return d.isValid() ? dateText(d) : text;
    }
    if (moment.match(text).hasMatch()) {
        QString iso = text;
        iso.replace(QLatin1Char(' '), QLatin1Char('T'));
        const QDateTime m = QDateTime::fromString(iso, Qt::ISODateWithMs);
        return m.isValid() ? dateTimeText(m) : text;
    }
    return text;
}

} // namespace

qint64 truncated(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(value));
}

QString tableLabel(const QString &table)
{
    const Table *t = tableOf(table);
    return t ? t->label : table;
}

QString fieldLabel(const QString &table, const QString &column)
{
    if (const Field *f = fieldOf(table, column))
        return f->label;
    const QLatin1String cents("_cents");
    if (column.endsWith(cents))
        return column.chopped(cents.size()) + QStringLiteral(", EUR");
    return column;
}

bool labelled(const QString &table, const QString &column)
{
    return tableOf(table) && fieldOf(table, column);
}

QString valueText(const QString &table, const QString &column, const QJsonValue &value)
{
    const Field *f = fieldOf(table, column);
    const Shown shown = column.endsWith(QLatin1String("_cents")) ? Shown::Amount : f ? f->shown : Shown::Text;
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return Dash;
    case QJsonValue::String:
        return value.toString() == QLatin1String("***") ? QStringLiteral("(скрито)") : isoText(value.toString());
    case QJsonValue::Double:
        return numberText(shown, truncated(value.toDouble()));
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("да") : QStringLiteral("не");
    default:
        return {};
    }
}

} // namespace tuvel::views::auditlabels
