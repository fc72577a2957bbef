#pragma once

// Start-up steps of the program that the tests can run without a window.

#include "app/appcontroller.h"

#include <QEventLoop>
#include <QFont>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>
#include <QThread>

#include <functional>
#include <memory>

class QQuickWindow;
class QCoreApplication;

namespace tuvel {

// The demo company's file name inside the companies folder.
inline const QString DemoCompanyFile = QStringLiteral("vuruzur-trade-demo.orx");

// The demo company's file in the companies folder: the first of "vuruzur-trade-demo.orx", "vuruzur-trade-demo-2.orx"
// … that holds something to open, or that is empty or free with no attached files of another company beside it.
QString demoCompanyPath(const QString &companiesFolder);

// Clears what interrupted runs left: a restore or a copy broken off in the companies and backups folders, the temporary
// folders of killed runs with the files they named as theirs elsewhere (the parts of a sealed archive), and what the
// runs kept in the companies folder (keepRunFilesIn of core/tempfiles.h); what a run that lives makes stays.
void clearInterruptedRuns(const QString &companiesFolder);

// Clears what interrupted runs left (clearInterruptedRuns), then opens the
// company of the last run from the companies folder; on a first start, or when that one cannot be opened, the demo
// company (created when its file is missing or empty). Runs on any thread and hands the
// connection to `receiver`, the thread of the controller that adopts it. The check of the file's pages waits for
// the controller to read the counts.
OpenedCompany openStartCompanyFile(const QString &companiesFolder, QThread *receiver);

// A result worked out on a thread of its own. Taking it waits while this thread goes on handling its events: the
// QML engine's loader has the interface thread set up each module it imports, and would stand still meanwhile.
template <typename T>
class Background
{
public:
    template <typename Work>
    explicit Background(Work work)
        : thread_(QThread::create([this, work] { result_ = work(); }))
    {
        QObject::connect(thread_.get(), &QThread::finished, &waiting_, &QEventLoop::quit);
        thread_->start();
    }
    ~Background() { thread_->wait(); }
    Q_DISABLE_COPY_MOVE(Background)

    // Whether the result is there to take.
    bool ready() const { return thread_->isFinished(); }

    T take()
    {
        if (!thread_->isFinished())
            waiting_.exec();
        thread_->wait();
        return std::move(result_);
    }

private:
    T result_{};
    QEventLoop waiting_;
    std::unique_ptr<QThread> thread_;
};

// The application's font: the interface's own when its fonts are loaded, else the system's; either fully hinted,
// so that its glyphs are drawn on whole pixels.
QFont interfaceFont(bool fontsLoaded);

// The fonts of the text that the window showed at its last start, as the settings keep them: each a font's
// description and, on lines of their own, the characters of its text that was measured or not drawn and, for each
// of its engines, a character that takes the engine, the number of glyphs of the font and the glyphs it drew, with
// the quarter-pixel positions they fell on. Any thread.
QStringList lastStartFonts();

// Makes the engine of the application's font and the font engines of these fonts on this thread, reads the
// advances of their glyphs and draws each glyph at the positions the window draws it at, into the engines' caches,
// so that the window's text finds them made, handling the thread's events as it goes; stops early once `enough`
// says so. A description that is not a font is passed over, as is a glyph that is not a number.
void prepareFonts(const QStringList &fonts, const std::function<bool()> &enough = {});

// The text the window shows, each with its font and, when drawn, what it is laid out by and where it stands.
struct ShownText {
    struct Text {
        QFont font;
        QString text;
        bool drawn = false;
        QTextOption option;
        // The spans of styled text, each with what it changes of the font; the text is then the text shown.
        QList<QTextLayout::FormatRange> formats;
        qreal width = 0;
        int maximumLines = 0;
        // Where its lines begin in the window.
        qreal origin = 0;
    };
    QList<Text> texts;
};

// The window's text as it stands: taken at the first frame, the fonts are worked out from it later.
ShownText shownText(const QQuickWindow *window);

// An item that draws its text itself rather than through Text items tells what it draws, as a Text's would be
// taken: each text with its font, option and the window's x where its line begins.
class TextDrawer {
public:
    virtual ~TextDrawer() = default;
    virtual QList<ShownText::Text> drawnTexts() const = 0;
};

// Keeps the fonts of the text for the next start, those of the first frame's text first, then what the text shown
// later adds; the settings are written only when they differ from `kept`, what they held at this start.
void keepStartFonts(const ShownText &first, const ShownText &later, const QStringList &kept);

// For measuring the start: prints "first frame" when the window has shown its first frame, "journal shown" at the
// first frame that has the journal's list, then, after a second and a half of idling (or the milliseconds that the
// environment's TUVEL_IDLE_MS gives), "idle memory <kB>" with the process's resident memory, and quits.
void reportFirstFrame(QQuickWindow *window);

// Installs Qt's own Bulgarian texts (the file dialogs, the standard buttons) from Qt's translations folder;
// the number of catalogues found. Texts of the file dialog that Qt lacks come from the program itself.
int installQtTranslations(QCoreApplication &app);

} // namespace tuvel

Q_DECLARE_INTERFACE(tuvel::TextDrawer, "tuvel.TextDrawer")
