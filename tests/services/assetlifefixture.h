/*
 * Builds a chart of accounts and one object in a company file, then lets a test add assets and
 * book orders through the services and read the outcome back. What add and book write goes to the
 * same database that the asset register, the ledger and the depreciation table are read from. A
 * refused save in either of them ends the run through qFatal, so a test goes on only with the id
 * of a saved row.
 */
#pragma once

// Assets of a small company through their life, for the asset tests: machines at 20 % (30 % for tax) and the
// accounts they are booked on.

#include "bookfixture.h"

#include "core/ledger.h"
#include "services/assetlife.h"
#include "services/assets.h"
#include "services/documents.h"

namespace tuvel::test::assetlife {

using namespace tuvel;
using tuvel::test::Books;

inline const QString Keeper = QStringLiteral("Иван Петров");

struct Life : Books {
    Life()
    {
        // Each parent stands before its children, so no row names a parent that is not there yet;
        // account() stores an empty parent as NULL.
        for (const auto &[code, kind, parent] : std::initializer_list<std::tuple<const char *, const char *, const char *>>{
                 {"1", "group", ""},      {"114", "passive", "1"}, {"2", "group", ""},      {"204", "active", "2"},
                 {"207", "active", "2"},  {"241", "passive", "2"}, {"4", "group", ""},      {"401", "passive", "4"},
                 {"411", "active", "4"},  {"6", "group", ""},      {"603", "expense", "6"}, {"609", "expense", "6"},
                 {"7", "group", ""},      {"703", "income", "7"}})
            account(QString::fromUtf8(code), QString::fromUtf8(kind), QString::fromUtf8(parent));
        objectId = db->exec(QStringLiteral("INSERT INTO objects (code, name) VALUES ('1', 'Цех')")).lastInsertId().toLongLong();
    }

    // A new service object at each call; both kinds act as Keeper on the same database.
    AssetService assets() const { return AssetService{d(), Keeper}; }
    AssetLife life() const { return AssetLife{d(), Keeper}; }

    // The kind does not choose the account: a caller that passes another kind and no account still
    // gets 204.
    qint64 add(const QString &no, Money cost, const QDate &commissioned, const QString &kind = QStringLiteral("tangible"),
               const QString &account = QStringLiteral("204"))
    {
        FixedAsset a;
        a.inventoryNo = no;
        a.name = QStringLiteral("Машина ") + no;
        a.accountCode = account;
        a.taxCategory = QStringLiteral("II");
        a.commissionedOn = commissioned;
        a.cost = cost;
        // Rates carry six decimals, so 20000000 is 20 % and 30000000 is 30 %.
        a.rate = Decimal{20000000};
        a.taxRate = Decimal{30000000};
        const OpResult r = assets().save(a);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        // The kind is set in a second step because setPlace needs the id that save has just
        // returned. The other fields of the place keep their defaults.
        if (kind != QLatin1String("tangible")) {
            AssetPlace place;
            place.kind = kind;
            life().setPlace(r.id, place);
        }
        return r.id;
    }

    // A posted memorial order of one line, as the accountant books an invoice.
    qint64 book(const QDate &date, const QString &debit, const QString &credit, Money amount)
    {
        DocumentService documents(d(), Keeper, PostingAccounts{});
        DocumentInput input;
        input.typeCode = QStringLiteral("МО");
        input.date = date;
        input.partnerLabel = QStringLiteral("Вътрешен документ");
        EntryLine line;
        line.debit = debit;
        line.credit = credit;
        line.amount = amount;
        const OpResult r = documents.saveLines(input, {line}, true);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    }

    // The condition is joined to the SQL as text, so string values in it need their own quotes;
    // the default counts the whole table.
    qint64 rows(const QString &where = QStringLiteral("1 = 1")) const
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM asset_depreciation WHERE ") + where);
    }

    qint64 objectId = 0;
};

inline qint64 balance(const Database &db, const QString &account, const QDate &date)
{
    return Ledger(db).balance(account, date).cents;
}

// The asset's line of the register at the end of the month; none when it is not there.
inline AssetState stateAt(const AssetService &assets, qint64 assetId, int year, int month)
{
    for (const AssetState &s : assets.register_(year, month)) {
        if (s.asset.id == assetId)
            return s;
    }
    // A default-constructed state stands for a missing asset, so a caller that expects one should
    // check the asset's id before its figures.
    return {};
}

} // namespace tuvel::test::assetlife
