#pragma once

// Production: recipes with their planned cost, production orders, the materials issued to them, the other costs
// charged and the finished product taken into stock. Quantities are thousandths of the item's unit; amounts are
// cents; waste is a percentage in millionths.

#include "core/database.h"
#include "core/money.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace tuvel {

// The norm of one material for one batch.
struct RecipeLine {
    qint64 id = 0;
    qint64 itemId = 0;
    QString itemName;
    QString unit;
    qint64 qtyMilli = 0;
    qint64 wasteMicros = 0;

    // The norm with the waste allowed on top of it.
    qint64 withWaste() const;
};

// Another cost planned for one batch.
struct RecipeCost {
    qint64 id = 0;
    QString title;
    qint64 amountCents = 0;
};

struct Recipe {
    qint64 id = 0; // 0: a new recipe
    qint64 itemId = 0;
    QString itemName; // read only
    QString unit;     // read only
    QString name;
    qint64 outputQtyMilli = 0;
    bool active = true;
    QString note;
    QList<RecipeLine> lines;
    QList<RecipeCost> costs;
};

// The planned cost of a recipe for a quantity of its product.
struct Costing {
    struct Line {
        QString itemName;
        QString unit;
        qint64 qtyMilli = 0;       // needed, waste included
        qint64 unitPriceCents = 0; // one whole unit
        qint64 amountCents = 0;
        bool estimated = false; // nothing on hand: priced at the purchase price
    };

    qint64 quantityMilli = 0;
    QList<Line> lines;
    QList<RecipeCost> costs; // scaled to the quantity
    qint64 materialsCents = 0;
    qint64 costsCents = 0;

    // The planned cost of one unit of the product; 0 for no quantity.
    qint64 perUnit() const;
};

struct ProductionOrder {
    qint64 id = 0;
    QString orderNo;
    qint64 recipeId = 0;
    QString recipeName;
    qint64 itemId = 0;
    QString itemName;
    QString unit;
    QDate orderDate;
    qint64 plannedQtyMilli = 0;
    qint64 producedQtyMilli = 0;
    qint64 warehouseId = 1;
    QString wipAccount;
    bool done = false;
    QString note;
    qint64 materialsCents = 0;
    qint64 costsCents = 0;
    qint64 outputCents = 0;

    // What is still in work in progress.
    qint64 wip() const { return materialsCents + costsCents - outputCents; }
    // The actual cost of one produced unit so far; 0 with nothing produced.
    qint64 actualPerUnit() const;
};

// The order whose own document (an issue of its materials, a cost charged, a receipt of its product) a document is.
struct OrderOfDocument {
    QString orderNo;
    bool done = false;
};
std::optional<OrderOfDocument> orderOfDocument(const Database &db, qint64 documentId);

// Why figures of production cannot be computed: quantities or amounts so large that a product of them overflows.
inline const QString ProductionTooLarge =
    QStringLiteral("Количествата или сумите са твърде големи: нормите и стойностите не могат да се пресметнат.");

// One material of an order: its norm for the planned quantity (0 outside the recipe) and what was issued.
struct MaterialUse {
    qint64 itemId = 0;
    QString itemName;
    QString unit;
    qint64 normQtyMilli = 0;
    qint64 issuedQtyMilli = 0;
    qint64 issuedCents = 0;
};

// A receipt of the product that a completion of the order took in.
struct ProductionOutput {
    qint64 moveId = 0;
    qint64 lotId = 0;
    qint64 quantity = 0; // thousandths
    qint64 value = 0;    // cents, the move's own
};

// The receipts of the order's completions, oldest first.
QList<ProductionOutput> productionOutputs(const Database &db, const ProductionOrder &order);

// Every movement of value is a posted document ("СР" or "МО", partner label "Производство") whose journal lines
// run through the order's work-in-progress account; the stock moves are written here, not by posting.
struct ProductionService {
    const Database &db;
    QString user;

    // Recipes by name, each with its lines by material name and its costs by id.
    QList<Recipe> recipes(bool activeOnly) const;
    std::optional<Recipe> recipe(qint64 id) const;
    // Creates or updates the header of a recipe; lines and costs stay. The result's id is the recipe.
    OpResult saveRecipe(const Recipe &recipe) const;
    // Adds a material or replaces its norm and waste; the result's id is the recipe.
    OpResult saveLine(qint64 recipeId, qint64 itemId, qint64 qtyMilli, const Decimal &waste) const;
    // The result's id is the new cost line.
    OpResult addCost(qint64 recipeId, const QString &title, Money amount) const;
    OpResult removeLine(qint64 lineId) const;
    OpResult removeCost(qint64 costId) const;
    // Materials at the average book value of the date, or at the purchase price without stock on hand.
    Costing costing(const Recipe &recipe, qint64 quantityMilli, const QDate &date) const;

    // The work-in-progress account of the last order opened.
    QString wipAccount() const;
    std::optional<ProductionOrder> order(qint64 id) const;
    // Open orders first, then by date and id, the latest first.
    QList<ProductionOrder> orders(bool openOnly) const;
    // Opens an order from an active recipe; the result's id is the order.
    OpResult start(qint64 recipeId, const QDate &date, qint64 plannedQtyMilli, qint64 warehouseId,
                   const QString &wipAccount, const QString &note) const;
    // The recipe's materials with their norms for the order, then any other material issued to it.
    QList<MaterialUse> materials(qint64 orderId) const;
    // Issues the given quantities, or with an empty map what the norms still lack; the result's id is the
    // document, 0 when nothing of value moved.
    OpResult issueMaterials(qint64 orderId, const QDate &date, const QMap<qint64, qint64> &quantities) const;
    // Charges another cost from the account; the result's id is the document.
    OpResult chargeCost(qint64 orderId, const QDate &date, const QString &title, Money amount,
                        const QString &account) const;
    // Takes product into stock at its share of the costs, and with `close` hands over the rest and closes the
    // order; the result's id is the document, 0 when no value moved.
    OpResult complete(qint64 orderId, const QDate &date, qint64 quantityMilli, bool close, const QString &lotNo,
                      const QDate &expiry) const;
};

} // namespace tuvel
