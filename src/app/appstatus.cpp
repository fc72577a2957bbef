// AppController: the figures of the status bar.

#include "app/appcontroller.h"
#include "app/appcontroller_p.h"

#include "core/documentrepository.h"
#include "core/ledger.h"
#include "core/periods.h"
#include "services/security.h"
#include "services/settings.h"

#include <stdexcept>

using namespace tuvel;
using namespace tuvel::appcontrol;

namespace {

// The notice count builds the whole notice list: it is recounted at most this often.
constexpr qint64 NoticeAgeSeconds = 19;

} // namespace

void AppController::documentsModified()
{
    updateRights();
    refresh();
    emit documentsChanged();
}

CompanyFigures tuvel::appcontrol::readCompanyFigures(const Database &db, const QDate &today)
{
    CompanyFigures figures;
    figures.period = PeriodService(db, QString()).currentPeriod(today);
    figures.drafts = DocumentRepository(db).draftCount(QDate(), QDate());
    figures.turnover = Ledger(db).periodTurnover(figures.period.first(), figures.period.last());
    figures.day = today;
    return figures;
}

void AppController::refresh()
{
    refreshWith({});
}

void AppController::refreshWith(CompanyFigures figures)
{
    const QDate today = QDate::currentDate();
    if (!db_) {
        periodLabel_ = today.toString(QStringLiteral("MM.yyyy"));
        periodStart_ = QDate(today.year(), today.month(), 1);
        periodLocked_ = false;
        draftCount_ = 0;
        noticeCount_ = 0;
        turnover_ = zeroText();
        difference_ = zeroText();
        emit dataChanged();
        return;
    }
    try {
        if (figures.day != today)
            figures = readCompanyFigures(*db_, today);
        const Period &period = figures.period;
        periodLabel_ = QStringLiteral("%1.%2").arg(period.month, 2, 10, QLatin1Char('0')).arg(period.year);
        periodStart_ = period.first();
        periodLocked_ = period.closed;
        draftCount_ = figures.drafts;
        if (signedIn_) {
            const QDateTime now = QDateTime::currentDateTime();
            if (!noticesCountedAt_.isValid() || noticesCountedAt_.secsTo(now) > NoticeAgeSeconds) {
                // The notices of the automation services join this count when they come.
                int count = 0;
                if (SecurityService{*db_, userName_}.diskNotice()
                    && SecurityService::diskEncryptionCached(-1).state == QLatin1String("off"))
                    ++count;
                noticeCount_ = count;
                noticesCountedAt_ = now;
            }
        }
        turnover_ = figures.turnover.toString();
        showBgn_ = SettingsService(*db_, userName_).isOn(QStringLiteral("show_bgn"), false);
        turnoverBgn_ = (figures.turnover * *Decimal::parse(QStringLiteral("1.95583"))).toString();
    } catch (const DbError &e) {
        qWarning("Cannot read totals: %s", qUtf8Printable(e.message));
    } catch (const std::overflow_error &e) {
        // A turnover beyond what an amount holds: the figures keep what they had.
        qWarning("Cannot read totals: %s", e.what());
    }
    difference_ = zeroText();
    emit dataChanged();
}
