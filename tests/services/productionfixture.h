/*
 * Sets up a bakery on top of the stock books, with short ways to store a recipe and start an order
 * from it. The constructor opens the accounts and goods first, then a test passes the id from
 * recipe() to open(). A refused recipe, recipe line or order ends the test program at once through
 * qFatal, so later steps do not run on a bad id.
 */
#pragma once

// A small bakery for the production tests: flour and yeast on account 302, bread on 303, work in progress on 309.

#include "stockfixture.h"

#include "services/production.h"

namespace tuvel::test::production {

using namespace tuvel;
using namespace tuvel::test::stock;

struct Plant : Stock {
    qint64 flour = 0;
    qint64 yeast = 0;
    qint64 bread = 0;

    // The accounts come before the goods, because bread is kept on 303, which is opened here.
    Plant()
    {
        account(QStringLiteral("303"), QStringLiteral("active"), QStringLiteral("30"));
        account(QStringLiteral("309"), QStringLiteral("active"), QStringLiteral("30"));
        account(QStringLiteral("421"), QStringLiteral("passive"), QStringLiteral("4"));
        account(QStringLiteral("601"), QStringLiteral("expense"), QStringLiteral("60"));
        flour = goods(QStringLiteral("Брашно"), QStringLiteral("average"), {}, QStringLiteral("302"));
        yeast = goods(QStringLiteral("Мая"), QStringLiteral("average"), {}, QStringLiteral("302"));
        bread = goods(QStringLiteral("Хляб"), QStringLiteral("average"), {}, QStringLiteral("303"));
        db->exec(QStringLiteral("UPDATE stock_items SET unit = 'кг' WHERE id IN (?, ?)"), {flour, yeast});
    }

    // Each call makes a new service over the same database, so the plant itself holds no
    // production state beyond the three item ids.
    ProductionService prod() const { return ProductionService{d(), User}; }

    // A recipe of the product for a batch, with (material, norm, waste in millionths) lines and cost amounts.
    qint64 recipe(qint64 product, qint64 output, const QList<std::tuple<qint64, qint64, qint64>> &lines,
                  const QList<qint64> &costs = {}, const QString &name = QStringLiteral("Хляб бял"))
    {
        Recipe r;
        r.itemId = product;
        r.name = name;
        r.outputQtyMilli = output;
        // The recipe is saved before its lines and costs, since both are attached by the id it
        // returns.
        const OpResult saved = prod().saveRecipe(r);
        if (!saved.ok())
            qFatal("recipe: %s", qPrintable(saved.error));
        for (const auto &[item, qty, waste] : lines) {
            // Waste is a Decimal in millionths: 50000 means 0.05.
            const OpResult line = prod().saveLine(saved.id, item, qty, Decimal{waste});
            if (!line.ok())
                qFatal("line: %s", qPrintable(line.error));
        }
        for (const qint64 amount : costs)
            prod().addCost(saved.id, QStringLiteral("Труд"), Money{amount});
        return saved.id;
    }
    qint64 open(qint64 recipeId, qint64 planned, const QDate &date = Day, const QString &wip = QStringLiteral("309"))
    {
        // The default work in progress account, 309, is one the constructor opens; a test that
        // passes another code must open it first.
        const OpResult r = prod().start(recipeId, date, planned, 1, wip, {});
        if (!r.ok())
            qFatal("order: %s", qPrintable(r.error));
        return r.id;
    }
};

} // namespace tuvel::test::production
