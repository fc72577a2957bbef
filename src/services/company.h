#pragma once

// The company record of a company file: the row with id 1 of the table `company`.

#include "core/database.h"
#include "core/ledgersets.h"
#include "core/money.h"

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace tuvel {

struct CompanyInfo {
    QString name;
    QString eik;
    QString vatNumber;
    QString address;
    QString representative;
    QString accountingBasis = accountingbasis::National; // accountingbasis::
    QString currency = QStringLiteral("EUR");
    QString vatPeriod = QStringLiteral("monthly");
    QDate vatRegisteredOn; // invalid when not registered
    QString iban;
};

// One account of a chart file; every field is empty when absent.
struct AccountTemplate {
    QString code;
    QString name;
    QString kind;
    QString parent;
    QString analytics;
    QString saft; // the revenue agency's account, where the code's own match there is missing or means another
};

// The chart every new company starts with.
inline const QString PrototypeChart = QStringLiteral(":/seed/chart_prototype.json");
// The data of the demo company.
inline const QString DemoSeed = QStringLiteral(":/seed/demo_vuruzur.json");

struct Document;

// How much the company holds of what a migration brings in.
struct CompanyHoldings {
    qint64 accounts = 0; // accounts that take entries, groups left out
    qint64 partners = 0;
    qint64 items = 0;        // the catalogue of goods and services
    qint64 openingLines = 0; // opening balance lines of the year asked
    qint64 documents = 0;
};

// Names of the demo company's data that the program refers to; the seed holds them identically.
namespace demo {
inline const QString ElectricitySupplier = QStringLiteral("Електра Снабдяване ЕАД");
inline const QString FirstCustomer = QStringLiteral("Офис Плюс ЕООД");
inline const QString GoodsSupplier = QStringLiteral("Мебелна къща Родопи ООД");
inline const QString SecondCustomer = QStringLiteral("Архитектурно бюро Лъч ЕООД");
inline const QString Desk = QStringLiteral("Бюро „Оптима“ 140 см");
inline const QString DrawerUnit = QStringLiteral("Контейнер с три чекмеджета");
inline const QString SecondEmployee = QStringLiteral("Мария Иванова");
} // namespace demo

class CompanyService {
public:
    explicit CompanyService(const Database &db)
        : db_(db)
    {
    }

    // Whether the file holds a company row.
    bool isInitialized() const;
    // The company row; the record's defaults when the file holds no company.
    CompanyInfo info() const;
    // The counts of accounts, partners, items, documents and the year's opening balance lines.
    CompanyHoldings holdings(int year) const;
    // Inserts the row with id 1; throws DbError when the file refuses it.
    void insertCompany(const CompanyInfo &company) const;
    // Inserts the accounts in list order with the analytic features their descriptions imply; throws DbError.
    void insertChart(const QList<AccountTemplate> &chart) const;
    // The accounts of a chart file (file or resource path); a missing parent is the code's first character.
    static QList<AccountTemplate> loadChart(const QString &path);
    // Fills an empty company file: company, chart, bank and cash registers, the year's months, the default
    // posting rules and the creating user as chief accountant, all or nothing. The id is always 0.
    OpResult create(const CompanyInfo &company, const QString &chartPath, int year, const QString &user) const;
    // The refusal of the creating user's name as the first user of a new company, by the rules of every user
    // (`UserService::nameRefusal`) with the login made from it; empty when it passes or none is given (no user).
    static QString firstUserRefusal(const QString &user);

    // Turns an empty company file into the demo company from its seed, all or nothing. The id is always 0.
    OpResult createDemo() const;
    // The same from another seed file or resource.
    OpResult createDemo(const QString &seedPath) const;
    // Checks a seeded payroll document against the month's payroll calculation and writes its payroll
    // lines; throws DbError.
    void attachDemoPayroll(qint64 documentId, const Document &doc) const;
    // Writes the month's depreciation rows of a seeded depreciation document and checks its line against
    // them; throws DbError.
    void attachDemoDepreciation(qint64 documentId, const Document &doc) const;

private:
    const Database &db_;
};

// The top-level object of a JSON file or resource; throws DbError when it is missing or malformed.
QJsonObject readJson(const QString &path);
// An amount written as a JSON string; throws DbError for anything else.
Money money(const QJsonValue &value);

} // namespace tuvel
