// VatActions: the VAT files of the working month for the revenue agency and the check of the VAT ledgers.

#include "ui/vatactions.h"
#include "core/plural.h"
#include "ui/documentactions_p.h"

#include "app/appcontroller.h"
#include "core/audit.h"
#include "core/database.h"
#include "core/wholefile.h"
#include "services/company.h"
#include "services/companyadmin.h"
#include "services/reports.h"
#include "services/support.h"
#include "services/vatfiles.h"
#include "ui/session.h"

#include <QDir>

using namespace tuvel;

namespace {

// The header of the month's files: the company and the person who submits them.
NapHeader napHeader(const Database &db, const QString &login, const CompanyInfo &company, const QDate &period)
{
    const NapSubmitter submitter = CompanyAdmin(db, login).submitter();
    NapHeader h;
    h.vatNumber = company.vatNumber;
    h.companyName = company.name;
    h.companyAddress = company.address;
    h.submitterName = submitter.name;
    h.submitterId = submitter.personalId;
    h.city = submitter.city;
    h.postCode = submitter.postCode;
    h.address = submitter.address;
    h.role = submitter.role;
    h.year = period.year();
    h.month = period.month();
    return h;
}

bool writeNapFiles(AppController &app, const Database &db, const QString &folder)
{
    // The ledgers carry every supplier and client with their VAT numbers and amounts.
    if (docactions::refuseExport(app, db, QStringLiteral("nap")))
        return false;
    const QDate period = app.periodStart();
    const int year = period.year();
    const int month = period.month();
    const CompanyInfo company = CompanyService(db).info();
    if (company.vatNumber.trimmed().isEmpty()) {
        app.notifyError(QStringLiteral("Фирмата няма ИН по ДДС."));
        return false;
    }
    const QString login = app.userName();
    const NapHeader header = napHeader(db, login, company, period);
    const VatService vat{db, login};
    const QList<ViesRow> vies = vat.vies(year, month);
    if (!vies.isEmpty()) {
        const QString problem = viesHeaderProblem(header);
        if (!problem.isEmpty()) {
            app.notifyError(problem +
                            QStringLiteral(" Попълнете ги във „Файл › Данни за фирмата › Подаващ декларациите“."));
            return false;
        }
    }
    const VatFiling books = vat.books(year, month);
    // A split of the result made for another result is not filed in silence as the usual one.
    if (!books.vatReturn.staleSplit.isEmpty()) {
        app.notifyError(books.vatReturn.staleSplit
                        + QStringLiteral(" Отворете „ДДС › Справка-декларация › Разпредели резултата“."));
        return false;
    }
    const NapFiles files = buildNapFiles(header, books.vatReturn, books.sales, books.purchases, vies);
    if (!files.problem.isEmpty()) {
        app.notifyError(files.problem);
        return false;
    }

    const QList<std::pair<QString, QByteArray>> outputs = {
        {QStringLiteral("DEKLAR.TXT"), files.deklar},
        {QStringLiteral("PRODAGBI.TXT"), files.sales},
        {QStringLiteral("POKUPKI.TXT"), files.purchases},
        {QStringLiteral("VIES.TXT"), files.vies},
    };
    QStringList written;
    // The month's files go together: all whole and recorded, or none in place of the earlier ones.
    RecordedFiles together;
    for (const auto &[name, bytes] : outputs) {
        if (name == QLatin1String("VIES.TXT") && bytes.isEmpty())
            continue;
        if (!together.write(QDir(folder).filePath(name), bytes))
            throw DbError(QStringLiteral("Файлът %1 не може да бъде записан.").arg(together.failedPath()));
        written << name;
    }
    const QString names = written.join(QStringLiteral(", "));
    const OpResult recorded = transactPlacing(db, together, [&] {
        writeAudit(db, login,
                   QStringLiteral("Създадени файлове за НАП за период %1: %2")
                       .arg(period.toString(QStringLiteral("MM.yyyy")), names),
                   QString(), 0);
        return OpResult{};
    });
    if (!recorded.ok())
        throw DbError(recorded.error);
    app.notify(QStringLiteral("Създадени %1 в %2").arg(names, QDir::toNativeSeparators(folder)));
    return true;
}

} // namespace

bool VatActions::exportNapFiles(const QUrl &folder)
{
    AppController *app = formsession::controller();
    if (!app || !app->database())
        return false;
    try {
        return writeNapFiles(*app, *app->database(), docactions::pathOf(folder));
    } catch (const DbError &e) {
        app->notifyError(e.message);
        return false;
    }
}

void VatActions::checkVat()
{
    AppController *app = formsession::controller();
    if (!app || !app->database())
        return;
    const QDate period = app->periodStart();
    try {
        const VatCheck check = VatService{*app->database(), app->userName()}.check(period.year(), period.month());
        if (check.agrees())
            app->notify(check.message());
        else
            app->notifyError(check.message());
    } catch (const DbError &e) {
        app->notifyError(e.message);
    }
}
