// AppController: the figures of the status bar.

#include "app/appcontroller.h"
#include "app/appcontroller_p.h"

#include "core/documentrepository.h"
#include "core/ledger.h"
#include "core/periods.h"
#include "services/assistant.h"
#include "services/security.h"
#include "services/settings.h"

#include <QThread>

#include <memory>
#include <stdexcept>

using namespace tuvel;
using namespace tuvel::appcontrol;

namespace {

// The notice count builds the whole notice list: it is recounted at most this often.
constexpr qint64 NoticeAgeSeconds = 19;

} // namespace

void AppController::documentsModified()
{
    followUser();
    updateRights();
    refresh();
    emit documentsChanged();
}

void AppController::refresh()
{
    readFigures(Counting::Now);
}

void AppController::countNotices(const QDateTime &now)
{
    const int disk = SecurityService{*db_, userName_}.diskNotice()
            && SecurityService::diskEncryptionCached(-1).state == QLatin1String("off")
        ? 1
        : 0;
    noticesCountedAt_ = now;
    const QString path = db_->path();
    const QString user = userName_;
    const QDate today = now.date();
    if (path == QLatin1String(":memory:")) {
        noticeCount_ = NotificationService(*db_, user).count(today) + disk;
        return;
    }
    // The one running gives its count, or starts this one anew when it was for another company.
    if (noticesWorker_)
        return;
    const quint64 round = noticeRound_;
    const auto counted = std::make_shared<int>(-1);
    runBeside(noticesWorker_, [counted, path, user, today] {
        try {
            const std::unique_ptr<Database> db = Database::openReadOnly(path);
            *counted = NotificationService(*db, user).count(today);
        } catch (const DbError &e) {
            qWarning("Cannot count the notices: %s", qUtf8Printable(e.message));
        }
    }, [this, counted, round, disk] {
        if (round != noticeRound_) {
            if (db_ && signedIn_)
                countNotices(QDateTime::currentDateTime());
            return;
        }
        if (*counted < 0) {
            // Counted again at the next refresh.
            noticesCountedAt_ = QDateTime();
            return;
        }
        noticeCount_ = *counted + disk;
        emit dataChanged();
    });
}

void AppController::readFigures(Counting counting)
{
    const QDate today = QDate::currentDate();
    if (!db_) {
        periodLabel_ = today.toString(QStringLiteral("MM.yyyy"));
        periodStart_ = QDate(today.year(), today.month(), 1);
        periodLocked_ = false;
        draftCount_ = 0;
        countsPending_ = false;
        noticeCount_ = 0;
        turnover_ = zeroText();
        difference_ = zeroText();
        emit dataChanged();
        return;
    }
    // A file whose opening left the check of its pages for later is checked once the start has settled after the
    // first count: the check reads the whole file.
    if (counting == Counting::Now && pageCheckDue_ < 0) {
        pageCheckDue_ = clock() + PageCheckDelayMs;
        pageCheckTimer_.start(PageCheckDelayMs);
    }
    try {
        const Period period = PeriodService(*db_, userName_).currentPeriod(today);
        periodLabel_ = period.label();
        periodStart_ = period.first();
        periodLocked_ = period.closed;
        // The notices grow with the documents: they are counted once the window has drawn the view it starts on.
        if (signedIn_ && counting == Counting::Now) {
            const QDateTime now = QDateTime::currentDateTime();
            if (!noticesCountedAt_.isValid() || noticesCountedAt_.secsTo(now) > NoticeAgeSeconds)
                countNotices(now);
        }
        showBgn_ = SettingsService(*db_, userName_).isOn(QStringLiteral("show_bgn"), false);
        countsPending_ = counting == Counting::Later && figuresShown();
        if (!figuresShown()) {
            // Nothing of the books before a sign-in, nor to a user who may not see the journal.
            draftCount_ = 0;
            turnover_ = zeroText();
            turnoverBgn_ = zeroText();
        } else if (!countsPending_) {
            draftCount_ = DocumentRepository(*db_).draftCount(QDate(), QDate());
            const Money turnover = Ledger(*db_).periodTurnover(period.first(), period.last());
            turnover_ = turnover.toString();
            turnoverBgn_ = toBgn(turnover).toString();
        }
    } catch (const DbError &e) {
        qWarning("Cannot read totals: %s", qUtf8Printable(e.message));
    } catch (const std::overflow_error &e) {
        // A turnover beyond what an amount holds: the figures keep what they had.
        qWarning("Cannot read totals: %s", e.what());
    }
    difference_ = zeroText();
    emit dataChanged();
}
