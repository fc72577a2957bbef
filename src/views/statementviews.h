#pragma once

// The views of the financial statements ("fs.b", "fs.pl" and the others the statement engine computes) and the
// verbs their buttons send.

#include "services/reportrange.h"
#include "views/domain.h"

#include <QString>
#include <QStringList>

namespace tuvel {
struct FormStatement;
}

namespace tuvel::views {

// The statement domain: its view groups and verbs, listed in views/domains.cpp.
// The statement views of the "fs" group; the group's other views belong to the closing and tax domains.
Domain statementDomain();
// The builder of a statement view name ("map" of "fs.map:PL"); empty for a name it does not know.
Builder formsBuilder(const QString &name);

// A line label in the words of the currency of the range: the lev up to 2025, the euro after.
QString label(const QString &text, const ReportRange &range);
// " · втора книга по МСС" (or НСС): the basis the second book follows.
QString secondBookNote(const Database &db);
// A warning chip naming the accounts without a statement line; nothing for none.
void warnUnmapped(Table &table, const QStringList &accounts);
// A warning chip for each of the year and the year under its comparison column whose openings are missing where the
// year before ends with balances not carried, and one while their openings are provisional; under the title why, in
// the words of the closing checks. Nothing when they are carried and final.
void warnOpenings(Table &table, const Database &db, int year, int previousYear = 0);
// The same for a refusal of what rests on the year's openings, one text ("Липсват началните салда за 2027 г. (…):
// прехвърлете ги от …"); empty when they are carried, provisionally too, or there is nothing to carry.
QString missingOpenings(const Database &db, int year);
// The statement's lines as rows, in full or by sections and groups down to `shortLevel`.
void addFormLines(Table &table, const FormStatement &statement, bool shortForm, int shortLevel);

Table formBalanceSheet(const Context &ctx);
Table secondBalanceSheet(const Context &ctx);
Table formIncomeStatement(const Context &ctx);
Table secondIncomeStatement(const Context &ctx);
Table notesView(const Context &ctx);
Table ratiosView(const Context &ctx);
Table formMapView(const Context &ctx);
// "fs.cf": the direct method, "fs.cf:all" with the previous period's receipts and payments, "fs.cf:i" indirect.
Table cashFlowView(const Context &ctx);
// "fs.eq" shows the equity columns with amounts, "fs.eq:all" all eleven.
Table equityView(const Context &ctx);
// "fs.nca" without the revaluation columns, "fs.nca:all" with all fifteen.
Table assetScheduleView(const Context &ctx);

// One item of the annual package or of the statistical report: made by a statement view, or by the company.
struct PackageItem {
    QString title;
    QString viewKey; // empty for a document the company prepares itself
    QString note;
};

QList<PackageItem> annualPackageItems();
QList<PackageItem> statisticsItems();
// "fs.gfo" and "fs.nsi", with an optional ":" and year.
Table annualPackageView(const Context &ctx);
Table statisticsView(const Context &ctx);
// Writes the year's statements into the folder, one file each: the package as PDF when the format is "pdf", else the
// statistical report as XLSX; all together with their record (StatementPackageService), or none. Returns the names
// written; empty on failure, with the reason in *error.
QStringList writeStatements(const Database &db, const QString &user, int year, const QString &folder,
                            const QString &format, QString *error);

} // namespace tuvel::views
