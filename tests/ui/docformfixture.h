/*
 * Builds a throwaway company file with a chart of accounts, partners and one item, then hands it
 * to a controller. Construction does everything in a fixed order: the file is created and seeded
 * through a connection of its own, that connection is closed, and the controller then opens the
 * same path. Seeding leaves the row ids of the partners and the item in the fields, so a test can
 * name them without a query. Afterwards, reads go through the controller's database.
 */
#pragma once

// A small company opened in the application controller, as the document-entry models reach it.

#include "testsupport.h"

#include "app/appcontroller.h"
#include "services/cashaccounts.h"

#include <memory>

namespace tuvel::test {

struct DocCompany {
    QTemporaryDir dir;
    // Declared after the folder, so it is destroyed first: the controller is gone before the
    // folder and the file in it are removed.
    std::unique_ptr<AppController> app;
    qint64 customer = 0;
    qint64 supplier = 0;
    qint64 euSupplier = 0;
    qint64 coffee = 0;

    DocCompany()
    {
        const QString path = dir.filePath(QStringLiteral("firma.orx"));
        {
            // Lives only in this block, so the seeding connection is released before the
            // controller opens the file.
            std::unique_ptr<Database> db = Database::open(path);
            seed(*db);
        }
        app = std::make_unique<AppController>();
        if (!app->openCompany(path, false))
            qFatal("Cannot open the company: %s", qPrintable(app->lastError()));
    }

    // Dereferences without a check; the constructor aborts the run when opening fails.
    const Database &db() const { return *app->database(); }

    static void account(const Database &db, const QString &code, const QString &kind, const QString &name)
    {
        // The parent is the first digit alone, not the next shorter code: "4531" goes under "4". A
        // one-character code gets a typed NULL parent.
        db.exec(QStringLiteral("INSERT INTO accounts (code, parent_code, name, kind) VALUES (?, ?, ?, ?)"),
                {code, code.size() > 1 ? QVariant(code.left(1)) : QVariant(QMetaType(QMetaType::QString)), name, kind});
    }

    qint64 partner(const Database &db, const QString &name, const QString &role, const QString &vat = {},
                   const QString &country = QStringLiteral("BG"))
    {
        // An empty VAT number is stored as NULL, not as empty text.
        return db
            .exec(QStringLiteral("INSERT INTO partners (name, role, vat_number, country) VALUES (?, ?, ?, ?)"),
                  {name, role, vat.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(vat), country})
            .lastInsertId()
            .toLongLong();
    }

    void seed(const Database &db)
    {
        db.exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Тест ООД')"));
        db.exec(QStringLiteral("INSERT INTO periods (year, month) VALUES (2026, 3)"));
        // The sections come first, so the parent row of each account below already exists.
        for (int s = 1; s <= 7; ++s)
            db.exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES (?, ?, 'group')"),
                    {QString::number(s), QStringLiteral("Раздел %1").arg(s)});
        account(db, QStringLiteral("304"), QStringLiteral("active"), QStringLiteral("Стоки"));
        account(db, QStringLiteral("401"), QStringLiteral("active_passive"), QStringLiteral("Доставчици"));
        account(db, QStringLiteral("411"), QStringLiteral("active_passive"), QStringLiteral("Клиенти"));
        account(db, QStringLiteral("4531"), QStringLiteral("active_passive"), QStringLiteral("ДДС за покупките"));
        account(db, QStringLiteral("4532"), QStringLiteral("active_passive"), QStringLiteral("ДДС за продажбите"));
        account(db, QStringLiteral("501"), QStringLiteral("active"), QStringLiteral("Каса в евро"));
        account(db, QStringLiteral("503"), QStringLiteral("active"), QStringLiteral("Разплащателна сметка в евро"));
        account(db, QStringLiteral("601"), QStringLiteral("expense"), QStringLiteral("Разходи за материали"));
        account(db, QStringLiteral("602"), QStringLiteral("expense"), QStringLiteral("Разходи за външни услуги"));
        account(db, QStringLiteral("702"), QStringLiteral("income"), QStringLiteral("Приходи от продажби на стоки"));
        account(db, QStringLiteral("703"), QStringLiteral("income"), QStringLiteral("Приходи от продажби на услуги"));
        CashAccountService::seedDefaults(db, QString());
        customer = partner(db, QStringLiteral("Клиент ООД"), QStringLiteral("Клиент"), QStringLiteral("BG175074752"));
        supplier = partner(db, QStringLiteral("Доставчик ЕООД"), QStringLiteral("Доставчик"));
        euSupplier = partner(db, QStringLiteral("Lieferant GmbH"), QStringLiteral("Доставчик от ЕС"),
                             QStringLiteral("DE811569869"), QStringLiteral("DE"));
        // An inactive customer whose id is not kept, so a test can tell whether inactive partners
        // are left out.
        db.exec(QStringLiteral("INSERT INTO partners (name, role, active) VALUES ('Стар ЕТ', 'Клиент', 0)"));
        // Prices are in millionths: 12500000 is 12.50 for the sale and 6000000 is 6.00 for the
        // purchase.
        coffee = db.exec(QStringLiteral("INSERT INTO stock_items (code, name, unit, kind, sale_price_micros, "
                                        "purchase_price_micros) VALUES ('С1', 'Кафе на зърна', 'кг', 'service', "
                                        "12500000, 6000000)"))
                     .lastInsertId()
                     .toLongLong();
    }
};

} // namespace tuvel::test
