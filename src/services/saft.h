#pragma once

// The monthly SAF-T audit file for the revenue agency: its company settings, the translation of accounts, units and
// VAT deals into the agency's code lists, the gathering of a month, its problems and figures, and the XML file.

#include "core/database.h"
#include "core/dockinds.h"
#include "core/money.h"
#include "services/company.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace tuvel {

// The clock that dates a SAF-T file's creation; tests set another.
extern std::function<QDate()> saftClock;

// The company facts of the file's header that the books do not hold ("saft." settings).
struct SaftSettings {
    QString city;
    QString street;
    QString number;
    QString postcode;
    QString region; // "BG-" and two digits, or empty
    QString contactFirst;
    QString contactLast;
    qint32 group = 5; // 1..5, 5 = not part of a group
    QString basis = QStringLiteral("A"); // "A", "P", "BANK", "INSURANCE"
    QString softwareCompany;
};

// One finding about a month: the text, a key that leads to the fix (or empty), whether it stops the file.
struct SaftProblem {
    QString text;
    QString link;
    bool blocking = false;
};

// The size of one month's file.
struct SaftStats {
    qint32 accounts = 0;
    qint32 customers = 0;
    qint32 suppliers = 0;
    qint32 products = 0;
    qint32 documents = 0;
    qint32 entryLines = 0;
    qint32 salesInvoices = 0;
    qint32 purchaseInvoices = 0;
    qint32 payments = 0;
    Money totalDebit;
    Money totalCredit;
    QSet<qint64> partners; // those the file names, as `monthly` gives them
    QDate created;         // the day the file says it was made
};

// One account of the company with the agency account it is reported as.
struct SaftAccountRow {
    QString code;
    QString name;
    QString saftCode;
    QString saftName;
    bool chosen = false; // mapped by hand
};

// A partner as the file marks it: a related party from a date (invalid: from the start).
struct SaftRelatedParty {
    QString name;
    bool related = false;
    QDate from;
};

class SaftService {
public:
    // The agency's codes for "no tax".
    static inline const QString VatType = QStringLiteral("100");
    static inline const QString NoTaxType = QStringLiteral("000");
    static inline const QString NoTaxCode = QStringLiteral("000000");
    // The product code of an invoice line without a stock item.
    static inline const QString GenericProduct = QStringLiteral("0000");

    // One month of the company, as the file, the problems and the figures read it.
    struct Data {
        struct Account {
            QString code;
            QString name;
            QString kind;
            QString saftCode;
            Money opening; // debit positive
            Money closing;
        };
        struct Product {
            QString code;
            QString name;
            QString cnCode;
            QString unit;
            bool service = true;
            qint64 itemId = 0;
        };
        struct Partner {
            qint64 id = 0;
            QString saftId;
            QString eik;
            QString name;
            QString city;
            QString country;
            QString address;
            QString vatNumber;
            bool related = false;
            QDate relatedFrom;
            bool erased = false; // its personal data were erased: written as the erasure left it
        };
        struct Balance {
            Money opening;
            Money closing;
        };
        struct Line {
            qint64 id = 0;
            QString debit;
            QString credit;
            // The sides and the amounts as the line counts: a storno by reverse entry's stand on the sides of the
            // entry it takes back, negated there, as a red storno's do.
            QString countedDebit;
            QString countedCredit;
            Money counted;
            Money countedFx;
            QString note;
            QString currency;
            Money amount;
            Money fxAmount;
            qint64 fxRate = 0;
            qint64 partnerId = 0;
        };
        struct TaxEntry {
            QString dealCode;
            Money base;
            Money vat;
            qint64 rate = 0;
            QString docCode; // the VAT ledgers' document code the entry carries, or empty
        };
        struct InvoiceLine {
            qint32 lineNo = 0;
            QString account;
            QString productCode;
            QString description;
            QString unit;
            bool service = true;
            qint64 quantity = 1000000;
            qint64 price = 0; // in euro, millionths
            qint64 vatRate = 0;
            Money base;
            Money vat;
            Money fxBase; // in the document's currency, 0 for euro
            QString dealCode;
        };
        struct Doc {
            qint64 id = 0;
            QString typeCode;
            QString kind;
            SaftSection section = SaftSection::None; // of the kind's row
            QString number;
            QString basis;
            QDate date;
            QDate invoiceDate; // as the VAT ledgers date it: a supplier's note by its own date
            QDate entered;
            QDate posted;
            QDate taxPointDate;
            qint64 partnerId = 0;
            // The partner as the document was issued: its invoice's customer or supplier, and the ID its lines and
            // transaction name the partner by.
            struct Party {
                QString saftId;
                QString name;
                QString city;
                QString country;
                QString eik;
                QString vatNumber;
                QString address;
            } party;
            bool cashVat = false;
            bool storno = false;
            QString currency; // empty or "EUR" for euro
            qint64 fxRate = 0; // units of the currency for one euro, in millionths
            Money fxBase;

            bool inCurrency() const { return !currency.isEmpty() && currency != QLatin1String("EUR") && fxRate > 0; }
            Money vatBase;
            Money vatAmount;
            QList<Line> lines;
            QList<TaxEntry> taxes;
            QList<InvoiceLine> invoiceLines;
        };
        using PartyKey = std::pair<qint64, QString>; // partner id, agency account code
        // A partner named by a document of the month with the ID it was issued to, where its card now gives another:
        // listed beside the card, at zero, since the card carries the balance.
        struct KeptParty {
            qint64 partnerId = 0;
            Doc::Party party;
        };
        using KeptKey = std::pair<QString, QString>; // the ID as issued, agency account code

        CompanyInfo company;
        SaftSettings settings;
        QDate created; // the file's day of creation
        QString companySaftId;
        QString iban;
        QString phone;
        QString email;
        QList<Account> accounts;
        QHash<QString, QString> accountMap;
        QHash<qint64, Partner> partners;
        QMap<PartyKey, Balance> customerBalances;
        QMap<PartyKey, Balance> supplierBalances;
        QMap<KeptKey, KeptParty> keptCustomers;
        QMap<KeptKey, KeptParty> keptSuppliers;
        QList<Product> products;
        QList<Doc> documents;
        QSet<QString> cashAccountCodes;
        QSet<QString> tillCodes;
    };

    SaftService(const Database &db, QString user)
        : db_(db)
        , user_(std::move(user))
    {
    }

    // Written into the file's header; the caller may set them before asking for the file.
    QString softwareId = QStringLiteral("Orvexa");
    QString softwareVersion = QStringLiteral("1");
    // Told how far the writing of the file has come, 0 to 100; may be left empty.
    std::function<void(int)> progress;

    // Settings, the review flag and related parties.
    SaftSettings settings() const;
    OpResult saveSettings(const SaftSettings &settings) const;
    bool accountsReviewed() const;
    OpResult setAccountsReviewed(bool reviewed) const;
    OpResult setRelatedParty(qint64 partnerId, bool related, const QDate &from) const;
    // The town, postcode, street and number of an address written on one line ("гр. София 1000, ул. Шипка 6");
    // what cannot be told apart stays empty. The other settings keep their defaults.
    static SaftSettings addressParts(const QString &address);

    // The agency's code lists, read once from the program's resources.
    static const QHash<QString, QString> &nomenclatureAccounts();
    static const QHash<QString, QString> &nomenclatureUnits();
    static const QHash<QString, QString> &nomenclatureTaxCodes();
    QString accountOf(const QString &code) const;
    // The code of a unit as the company writes it, from the table of units both the SAF-T file and the e-invoice
    // read: the unit itself when it is a code of the list, else its row ("Бр." as "бр.", else as "бр"), else its
    // common written form ("кв. м", "литра", "kg"); empty when none.
    QString unitOf(const QString &unit) const;
    // The code of a deal at a rate in millionths: the rate's own code when the deal has one, else the deal's.
    QString taxCodeOf(const QString &dealCode, qint64 rateMicros = -1) const;
    QList<SaftAccountRow> accounts() const;
    // One account of the chart, as `accounts` gives it; nothing when the chart has no such code.
    std::optional<SaftAccountRow> account(const QString &code) const;
    // Nothing when the partner is gone.
    std::optional<SaftRelatedParty> relatedParty(qint64 partnerId) const;
    OpResult mapAccount(const QString &code, const QString &saftCode) const;
    OpResult mapUnit(const QString &unit, const QString &code) const;
    OpResult mapTaxCode(const QString &dealCode, const QString &taxCode) const;

    // The month's data; false with the refusal when the company cannot be reported.
    bool collect(int year, int month, Data &data, QString *error = nullptr) const;
    static QString partnerId(const QString &eik, const QString &vatNumber, const QString &country, qint64 id);
    // ASCII digits only, at least `min` and at most `max` of them.
    static bool digits(const QString &text, int min, int max);

    // The partners the month's data name: with a balance, or on a line of its documents.
    static QSet<qint64> namedPartners(const Data &data);
    QList<SaftProblem> problems(int year, int month) const;
    SaftStats stats(int year, int month) const;

    // The month's file, or empty bytes with the refusal; made on `created`, else on the day `saftClock` gives.
    QByteArray monthly(int year, int month, QString *error = nullptr, SaftStats *stats = nullptr,
                       const QDate &created = {}) const;
    QString monthlyFileName(int year, int month) const;

private:
    // The mapping tables of the company, read once per month's work.
    struct Lookups {
        QHash<QString, QString> accounts;
        QHash<QString, QString> units;
        QHash<QString, QString> taxCodes;
        QHash<std::pair<QString, qint64>, QString> rateTaxCodes;
        QHash<QString, bool> dealServices; // the deals that say whether they supply goods or services
    };
    Lookups lookups() const;
    static QString accountOf(const Lookups &maps, const QString &code);
    static QString unitOf(const Lookups &maps, const QString &unit);
    static QStringList unitKeys(const QString &unit);
    static const QHash<QString, QString> &writtenUnits();
    static QString taxCodeOf(const Lookups &maps, const QString &dealCode, qint64 rateMicros);
    // Adds the partners the file names without a balance of their own, at zero.
    static void completeParties(Data &data, const QString &receivable, const QString &payable);
    QList<SaftProblem> problemsOf(const Data &data, const Lookups &maps, int year, int month) const;
    QByteArray write(Data &data, const Lookups &maps, int year, int month, SaftStats &stats) const;

    const Database &db_;
    QString user_;
};

} // namespace tuvel
