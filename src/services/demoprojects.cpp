/*
 * Sets up cost centres, a construction project and two rules that share out costs, saving them
 * through their services and turning each refusal into a DbError. The id of the new dimension
 * links the centres, the account features and both rules, so it has to be saved first. Accounts
 * and partners must already be in.
 */
#include "services/demoprojects.h"

#include "core/access.h"
#include "core/costsets.h"
#include "core/ledgersets.h"
#include "services/analytics.h"
#include "services/company.h"
#include "services/projects.h"

namespace tuvel::demo {

namespace {

// Passes the saved id on, so a save can be checked and used in one expression.
qint64 checked(const OpResult &r)
{
    if (!r.ok())
        throw DbError(QStringLiteral("Демо данни: ") + r.error);
    return r.id;
}

} // namespace

void addProjects(const Database &db)
{
    const AnalyticsService analytics{db, access::System};
    const qint64 centres = checked(analytics.saveDimension(0, QStringLiteral("РЦ"), QStringLiteral("Разходен център"), true));
    for (const auto &[code, name] : {std::pair{"АДМ", "Администрация"}, std::pair{"ТЪРГ", "Търговски отдел"},
                                     std::pair{"СКЛ", "Склад"}})
        checked(analytics.saveValue(0, centres, QString::fromUtf8(code), QString::fromUtf8(name), true));
    // Ties the dimension to the expense accounts present at this moment; accounts added later are
    // not covered. With a dimension id of 3 the feature reads dim:3.
    db.exec(QStringLiteral("INSERT OR IGNORE INTO account_features (account_code, feature) "
                           "SELECT code, ? FROM accounts WHERE kind = ?"),
            {QStringLiteral("dim:%1").arg(centres), acckind::Expense});

    Project fitOut;
    fitOut.code = QStringLiteral("ОФИС-12");
    fitOut.name = QStringLiteral("Обзавеждане на офис „Лозенец“");
    fitOut.kind = projectkind::Construction;
    // COALESCE turns a missing customer into partner id 0.
    fitOut.partnerId = db.scalar(QStringLiteral("SELECT COALESCE((SELECT id FROM partners WHERE name = ?), 0)"),
                                 {FirstCustomer})
                           .toLongLong();
    fitOut.contractNo = QStringLiteral("Д-2026/41");
    fitOut.contractDate = QDate(2026, 10, 28);
    fitOut.startDate = QDate(2026, 11, 1);
    fitOut.endDate = QDate(2027, 3, 31);
    fitOut.contractAmount = Money{1'200'000};
    fitOut.plannedCost = Money{800'000};
    checked(ProjectService(db, access::System).save(fitOut));

    AllocationRule administration;
    administration.name = QStringLiteral("Администрация по площ");
    administration.dimensionId = centres;
    // Found by code, so the centre АДМ must be saved before this.
    administration.sourceValueId =
        db.scalar(QStringLiteral("SELECT id FROM dimension_values WHERE dimension_id = ? AND code = 'АДМ'"), {centres})
            .toLongLong();
    administration.accounts = QStringLiteral("602, 603");
    administration.keyLabel = QStringLiteral("площ, кв. м");
    // Floor areas 120 and 80 out of 200 give shares of 60 and 40 percent.
    checked(AllocationService(db, access::System).save(administration, QStringLiteral("ТЪРГ=120; СКЛ=80")));

    // The services and depreciation booked without a centre go to the two operating centres.
    AllocationRule common;
    // No sourceValueId is set here, which is what separates this rule from the one above.
    common.name = QStringLiteral("Общи разходи без център");
    common.dimensionId = centres;
    common.accounts = QStringLiteral("602, 603");
    common.keyLabel = QStringLiteral("дял, %");
    checked(AllocationService(db, access::System).save(common, QStringLiteral("ТЪРГ=60; СКЛ=40")));
}

} // namespace tuvel::demo
