#include "demoadditions.h"

namespace tuvel::demo {

void addChartAccounts(const Database &db)
{
    db.exec(QStringLiteral(
        "INSERT OR IGNORE INTO accounts (code, parent_code, name, kind) VALUES "
        "('122', '1', 'Неразпределена печалба от минали години', 'active_passive'), "
        "('151', '1', 'Получени краткосрочни заеми', 'passive'), "
        "('152', '1', 'Получени дългосрочни заеми', 'passive'), "
        "('303', '3', 'Продукция', 'active'), "
        "('308', '3', 'Незавършено производство', 'active'), "
        "('4541', '4', 'Разчети за корпоративен данък', 'passive'), "
        "('490', '4', 'Разходи за бъдещи периоди', 'active'), "
        "('609', '6', 'Други разходи', 'expense'), "
        "('621', '6', 'Разходи за лихви', 'expense'), "
        "('691', '6', 'Разходи за данъци от печалбата', 'expense'), "
        "('709', '7', 'Други приходи', 'income')"));
}

void addDeclarationData(const Database &db)
{
    // Personal numbers with their birth dates; qualification groups 1 for the manager, 5 and 4 for the others.
    db.exec(QStringLiteral(
        "UPDATE employees SET egn = CASE id WHEN 1 THEN '7506120489' WHEN 2 THEN '8802231574' ELSE '9609040487' END, "
        "birth_date = CASE id WHEN 1 THEN '1975-06-12' WHEN 2 THEN '1988-02-23' ELSE '1996-09-04' END, "
        "qual_group = CASE id WHEN 1 THEN 1 WHEN 2 THEN 5 ELSE 4 END WHERE id <= 3"));
    db.exec(QStringLiteral("UPDATE employees SET contract_kind = 'management' WHERE contract = 'Договор за управление'"));
    db.exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('payroll.activity_row', '58'), "
                           "('payroll.kid', '4690'), ('company.phone', '+359 2 962 41 17'), "
                           "('company.email', 'office@vuruzur.example') "
                           "ON CONFLICT (key) DO UPDATE SET value = excluded.value"));
    db.exec(QStringLiteral("UPDATE settings SET value = '308' WHERE key = 'production.wip_account'"));
}

} // namespace tuvel::demo
