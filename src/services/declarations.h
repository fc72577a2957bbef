#pragma once

// The declarations of the payroll to the revenue agency: the insured-person data, the contribution split by fund
// and the monthly Declarations 1 and 6.

#include "core/database.h"
#include "core/money.h"
#include "services/payroll.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tuvel {

class SaftService;

struct PersonName {
    QString first;
    QString middle;
    QString last;
};

// The declaration data of an employee, kept beside the employee's basic data.
struct InsuredData {
    qint32 id_kind = 0; // 0 EGN; 2 LNCh, LN or a number given by the revenue agency
    QString insured_code;
    QString nkpd;
    QString kid;
    QString ekatte;
    qint32 qual_group = 0;
    QString contract_basis;
    QDate term_date;
    QString end_reason;
    bool main_job = true;
};

// The company's declaration data.
struct DeclarationSettings {
    QString source_eik;
    qint32 activity_row = 0;
    QString kid;
    QString phone;
    QString email;
};

// One line of the split overview: a kind of insured person and a birth cohort on a date.
struct SplitRow {
    QString profile;
    QString name;
    QString cohort; // "new" or "old"
    QDate valid_from; // invalid when no split applies
    FundRates rates;
    bool found = false;
    bool consistent = false; // the split adds up to the payroll's rates of the kind
};

// A month's contributions by fund and the tax withheld.
struct FundTotals {
    Money doo;
    Money upf;
    Money ppf;
    Money health;
    Money tax;
};

// One insured person's Declaration 1 data of a month.
struct Form1Record {
    qint64 employee_id = 0;
    QString name;
    QString egn;
    int id_kind = 0;
    QString surname;
    QString initials;
    QString insured_code;
    int hire_day = 0;
    int leave_day = 0;
    int full_day_hours = 0;
    int day_hours = 0;
    int insured_days = 0;
    int benefit_days = 0;
    int unpaid_days = 0;
    int employer_sick_days = 0;
    int worked_hours = 0;
    int overtime_hours = 0;
    int qual_group = 0;
    QString kid;
    int activity_row = 0;
    Money health_base_cents;
    Decimal health_base_rate;
    Money insurable_cents;
    FundRates rates;
    bool rates_found = false;
    Decimal tzpb_rate;
    Money unpaid_health_base_cents;
    Decimal unpaid_health_rate;
    Money gvrs_base_cents;
    Decimal gvrs_rate;
    Money taxable_cents;
    Money tax_cents;
    Money after_tax_cents;
    QStringList errors;
    QStringList company_errors; // those of `errors` that the company's own data lack
};

// One payment line of Declaration 6: kind 5 labour contributions, 4 civil contributions, 8 tax of the month,
// 9 tax after the annual equalisation. Amounts: DOO, 0, UPF, PPF, health, 0, tax.
struct Form6Group {
    int month = 0;
    int year = 0;
    QDate date;
    int kind = 0;
    Money amounts[7];
};

// One logged declaration file.
struct DeclarationLogEntry {
    QString kind;
    QString file_name;
    int records = 0;
    QString created_by;
    QDateTime created_at;
};

// A notification to the register of employment: a contract made (kind 1), changed (2) or ended (3). Derived from
// the personnel data on every read; only the mark of its submission is stored.
struct EmploymentRecord {
    qint64 employeeId = 0;
    QString name;
    int kind = 1;
    qint64 refId = 0; // the agreement of a change, else 0
    QDate date;
    QDate due;
    QDate sentOn; // invalid while not submitted
    QString code;
    Money salary;
    QStringList problems; // empty: ready to be submitted

    QString title() const;
};

// The first day of the register of employment contracts: earlier events give no record.
inline const QDate RegisterStart{2025, 6, 1};

// One sick or maternity leave with what the social-security institute needs of it.
struct BenefitRow {
    qint64 absence_id = 0;
    qint64 employee_id = 0;
    QString name;
    QString egn;
    QString iban;
    QString kind; // "sick" or "maternity"
    QDate from_date;
    QDate to_date;
    qint32 working_days = 0;  // of the whole leave
    qint32 employer_days = 0; // of those, paid by the employer
    QString sick_note_no;
    QDate issued_on;
};

// What a change of the payroll's declarations has written: the result, and what the user should know though it is
// no refusal (the declaration files made before that the change leaves behind); empty when nothing.
struct NotedResult : OpResult {
    NotedResult(OpResult result = {}) : OpResult(std::move(result)) {}

    QString note;
};
// Marking the day a payroll's salaries were paid: the tax declarations made before for the months it moved the tax
// between, the income reports for the years it moved the pay between.
using PaidOnChange = NotedResult;

// The outcome of writing a declaration file.
struct DeclarationExport {
    QString error;
    QString path;
    int records = 0;
};

// A tax relief a person declared for a year.
struct TaxRelief {
    qint64 id = 0;
    int year = 0;
    qint64 employee_id = 0;
    QString employee_name; // from the employees, not stored
    QString kind;
    Money amount_cents;
    QString note;
};

// The annual equalisation of one person's income tax.
struct AnnualTaxRow {
    qint64 employee_id = 0;
    QString name;
    bool main_employer = false;
    Money income_cents;
    Money insurance_cents;
    Money withheld_cents;
    Money monthly_relief_cents;
    Money disability_cents;
    QHash<QString, Money> relief_by_kind;
    Money tax_base_cents;
    Money tax_cents;
    Money diff_cents; // tax less withheld: positive to withhold, negative to give back
    QDate settled_on;
    qint64 document_id = 0;
    // The settlement counts as withheld or given back: its memorial order is posted, or it needed none; false while
    // the order is a draft.
    bool posted = false;

    Money reliefTotal() const;
};

class DeclarationService {
public:
    DeclarationService(const Database &db, QString login)
        : db_(db)
        , login_(std::move(login))
    {
    }

    static PersonName nameParts(const QString &fullName);
    // The kinds of file exportTo writes: "d1", "d6", "d6tax", "etz", "spr73".
    static QStringList fileKinds();
    // "за м. MM.yyyy".
    QString payrollBasis(int year, int month) const;

    InsuredData insured(qint64 employeeId) const;
    OpResult saveInsured(qint64 employeeId, const InsuredData &data) const;
    static QString insuredCodeOf(const Employee &employee, const InsuredData &data);
    // The code the person's data gives, else the one of the insurance profile (a payroll line's): a civil contract's
    // 14, a management contract's 10, the first category's 02, the second's 03, any other 01.
    static QString insuredCodeOf(const QString &profile, bool management, const InsuredData &data);
    // The code's title ("по трудов договор"), "код 07" for one without a title; empty for no code.
    static QString insuredCodeTitle(const QString &code);
    // The kind of the person's identifier in the declarations: 0 the personal number, 2 a foreigner's or an official
    // number; the number itself for any other.
    static QString idKindTitle(int kind);
    DeclarationSettings settings() const;
    OpResult saveSettings(const DeclarationSettings &settings) const;

    static bool bornBefore1960(const Employee &employee);
    std::optional<FundRates> rates(const QString &profile, bool old, const QDate &date) const;
    // The month's payroll by fund; filter "labour", "civil" or "all".
    FundTotals funds(int year, int month, const QString &filter) const;

    // ---- contribution splits: the overview and its editing
    // Every profile with both cohorts on the date, checked against the payroll's rates.
    QList<SplitRow> splits(const QDate &date) const;
    // Refused, besides bad input, where a posted month's payroll or its Declaration 1 would read it otherwise.
    OpResult saveSplit(const QString &profile, const QString &cohort, const QDate &date, const FundRates &rates) const;
    // The title of a kind of insured person's split for the cohort ("new" or "old").
    static QString splitTitle(const QString &profile, const QString &cohort);

    QList<Form1Record> form1(int year, int month) const;
    static QStringList form1Fields(const Form1Record &record, int year, int month, const QString &eik,
                                   const QString &sourceEik);
    // Why Declaration 1 of the month cannot be made: the payroll not posted, the company's identifier, no insured
    // person, or what the records lack (the company's data once, then each person by name); empty when it can, the
    // records then into `records`.
    QString form1Refusal(int year, int month, QList<Form1Record> *records = nullptr) const;
    // The file of Declaration 1, the employees it names into *persons; empty with the error on a refusal.
    QByteArray form1File(int year, int month, QString *error, int *count, QSet<qint64> *persons = nullptr) const;
    QList<Form6Group> form6(int year, int month) const;
    QList<Form6Group> form6Tax(int year, int month) const;
    // The advance tax of the civil contracts withheld in the quarter that ends with the month: of the posted
    // payrolls paid in it (ЗДДФЛ, чл. 65, ал. 10); 0 for a month that ends no quarter. It is declared with the
    // declaration under чл. 55, ал. 1 ЗДДФЛ, not Declaration 6, and paid by the end of the next month. Throws DbError.
    Money quarterCivilTax(int year, int month) const;
    QByteArray form6File(const QList<Form6Group> &groups, QString *error) const;

    // Why the file of the kind and period cannot be written, decided without a folder: the right, and what the
    // file needs that the books do not hold yet; empty when it can. exportTo asks it first, the window before it
    // asks for the folder.
    QString exportRefusal(const QString &kind, const QString &period) const;
    // Writes the file of the kind ("d1", "d6", "d6tax") and period ("2026-3") into its subfolder and logs it; a
    // period's file takes the place of the one written before. A later batch of employment records of the same day
    // goes into "Трудови записи от dd-MM-yyyy (2)" and so on, its file keeping the name the agency asks for.
    DeclarationExport exportTo(const QString &kind, const QString &period, const QString &folder,
                               const QDate &date) const;
    OpResult logFile(const QString &kind, int year, int month, const QString &fileName, int records) const;
    // The month's SAF-T file that `saft` makes over this service's connection, written into the folder and named
    // with its log row ("SAFTM"); `records` counts its documents. A failure of either leaves an earlier file of that
    // name as it was.
    DeclarationExport exportSaft(const SaftService &saft, int year, int month, const QString &folder) const;
    std::optional<DeclarationLogEntry> lastFile(const QString &kind, int year, int month) const;
    // The last file of the kind made for the payrolls that stand now: made at or after the posting of the month's
    // current payroll ("D1", "D6"), or of each payroll paid in the month ("D6TAX"); a file made for a payroll
    // reversed since is none. A posting without its stamp bounds nothing.
    std::optional<DeclarationLogEntry> madeFile(const QString &kind, int year, int month) const;
    // What to tell, on the storno of the posted document, of the files already made for the periods it changes: of
    // a payroll, Declarations 1 and 6 of its month, the tax's Declaration 6 of the month it was paid in and the
    // income report of that year; of the annual equalisation's order, the tax's Declaration 6 of the month it was
    // settled in and the year's report. Empty when none was made, for another document, or when a read fails.
    QString filesBeforeStorno(qint64 documentId) const;

    // ---- employment-contract records and their XML file
    QList<EmploymentRecord> employmentRecords(bool onlyPending) const;
    QByteArray employmentFile(const QList<EmploymentRecord> &records, QString *error) const;
    QString employmentFileName() const;
    OpResult markSent(const QList<EmploymentRecord> &records, const QDate &day) const;
    OpResult unmarkSent(qint64 employeeId, int kind, qint64 refId) const;
    OpResult setAgreementBasis(qint64 agreementId, const QString &code) const;
    // Contribution payments, paid-on dates and sick-leave benefits.
    QDate paidOn(int year, int month) const;
    // The day moves the tax between declarations 6 and the income between years: refused while either month, where
    // they differ, is closed or an equalisation of either year stands.
    PaidOnChange setPaidOn(int year, int month, const QDate &date) const;
    // Whether what the month orders to the budget is ordered: the contributions and tax of its posted payroll and,
    // for a quarter's last month, the civil contracts' tax of the quarter.
    bool paymentsOrdered(int year, int month) const;
    // The civil contracts' tax of the quarter that ends with the month less what is ordered of it. Throws DbError.
    Money quarterCivilTaxDue(int year, int month) const;
    // Orders the month's contributions and tax to the budget and, with a quarter's last month, the civil contracts'
    // tax of the quarter, that one also without a payroll of the month; each once. The id is the number of orders
    // made.
    OpResult orderPayments(int year, int month) const;
    // The sick and maternity leaves that touch the year, by first day and id.
    QList<BenefitRow> benefits(int year) const;
    OpResult setSickNote(qint64 absenceId, const QString &number, const QDate &date) const;

    // The file formatters, public for their tests.
    static QString number(Decimal value);
    static QString plain(Money amount);
    static QString quoted(const QString &text);
    static QString bare(const QString &text, int n);
    static QString xml(const QString &tag, const QString &value);
    static bool digits(const QString &text, int min, int max);
    // Records joined with CR LF, in Windows-1251, with the end byte 0x1A.
    static QByteArray textFile(const QStringList &records);
    // The XML declaration line, the one-line body and CR LF after each, in Windows-1251.
    static QByteArray xmlFile(const QString &body);

    // ---- annual tax equalisation, reliefs and the annual income report
    static QStringList reliefKinds();
    static QString reliefTitle(const QString &kind);
    QList<TaxRelief> reliefs(int year) const;
    OpResult addRelief(const TaxRelief &relief) const;
    OpResult removeRelief(qint64 id) const;
    QList<AnnualTaxRow> annualTax(int year) const;
    // The income certificates of the year painted by `make` (the person of each page into its argument) once the
    // staff's view right is held, written to the path and recorded; the id is the number of pages, 0 when there is
    // none (nothing is written then). A failure leaves an earlier file of that name as it was.
    OpResult exportCertificates(int year, const QString &path,
                                const std::function<QByteArray(QList<qint64> *persons)> &make) const;
    // A year settled without any difference is settled anew once a person's row no longer matches the year's income
    // or a main employee has none; the note names the files made before that the new settlement changes.
    NotedResult settleAnnualTax(int year, const QDate &date, bool post) const;
    // The art. 73 report of the year as the bytes of its XML file, the employees it names into *named; empty with
    // the error on a refusal.
    QByteArray report73(int year, QString *error, int *count, QSet<qint64> *named = nullptr) const;

private:
    // What to tell of the files made before of the tax months and income-report years a change has altered.
    QStringList filesMadeBefore(const QList<QDate> &taxMonths, const QList<int> &reportYears) const;

    const Database &db_;
    QString login_;
};

} // namespace tuvel
