/*
 * Holds one built view table and gives it to QML as a list of rows, with the columns, selection,
 * period and export that go with it. A change of view, filter or period goes through `load`, which
 * builds the table at once or, for a heavy view, on a worker thread with its own read-only
 * connection. Both ways end in `setTable`, which swaps the rows, drops a selection no longer shown
 * and reads the facts of the selected document again. Each load raises `build_`, and a worker
 * whose number is no longer the latest has its result dropped. Action keys of rows and buttons go
 * through `runKey`, which sends them to a signal, the controller or the action dispatcher.
 */
#include "ui/tablemodel.h"

#include "app/appcontroller.h"
#include "app/desktoplinks.h"
#include "core/database.h"
#include "core/tempfiles.h"
#include "core/wholefile.h"
#include "services/reportrange.h"
#include "ui/documentactions_p.h"
#include "ui/selectionfacts.h"
#include "ui/session.h"
#include "views/actions.h"
#include "views/export.h"
#include "views/keys.h"
#include "views/registry.h"
#include "views/viewbuild.h"

#include <QDir>
#include <QStandardPaths>
#include <QThread>
#include <QVariantMap>

#include <algorithm>
#include <memory>

using namespace tuvel;

namespace {
// Shared by all models. `load` reads it on each build, so a replacement shows only from a model's
// next load; a worker is handed the builder already found and does not read this variable.
TableModel::BuilderLookup builderLookup = views::builderFor;

// Every message of the model goes through the controller; without one it goes unshown.
void notify(const QString &text, bool error)
{
    if (AppController *app = formsession::controller())
        error ? app->notifyError(text) : app->notify(text);
}

QString companyName()
{
    const AppController *session = formsession::controller();
    return session ? session->companyName() : QString();
}

const QString BuildingText = QStringLiteral("Изчисляване на справката…");

// True, after the refusal was told, when the signed-in user may not take the view out of the program (a file or
// a print).
bool mayNotLeave(const QString &view)
{
    AppController *app = formsession::controller();
    // False means "not refused", not "there is something to export": the callers test `available_`
    // themselves afterwards.
    if (!app || !app->database())
        return false;
    try {
        return docactions::refuseExport(*app, *app->database(), QStringLiteral("table:") + view);
    } catch (const DbError &e) {
        // When the right cannot be read, control falls to the `return true` below, so a database
        // error counts as a refusal.
        app->notifyError(e.message);
    }
    return true;
}

// The models building on a worker thread; the status bar says so while there is one, unless another job speaks.
int busyModels = 0;

// Call it with +1 and -1 in pairs. With two models building, 0 to 1 sets the text, 1 to 2 finds it
// already set, 2 to 1 leaves it and 1 to 0 clears it. It is cleared only while it is still
// `BuildingText`, so that the text of another job is not wiped.
void countBusy(int change)
{
    // Counted before the controller is looked up, so the pairs stay balanced even when there is no
    // controller to show the text.
    busyModels += change;
    AppController *app = formsession::controller();
    if (!app)
        return;
    if (busyModels > 0 && app->jobText().isEmpty())
        app->setJobText(BuildingText);
    else if (busyModels == 0 && app->jobText() == BuildingText)
        app->setJobText(QString());
}
} // namespace

// "company:open:abc" gives `OpenCompany` with the rest "abc". A key that matches nothing, such as
// "company:other", goes to `Dispatch` whole. No prefix in the list begins another one, so their
// order does not matter now; a new prefix that extends an existing one must stand before it.
TableModel::RoutedKey TableModel::routeKey(const QString &key)
{
    static const struct {
        const char *prefix;
        KeyRoute route;
    } prefixes[] = {
        {"go:", KeyRoute::Navigate},
        {"form:", KeyRoute::Form},
        {"ui:", KeyRoute::UiAction},
        {"company:open:", KeyRoute::OpenCompany},
        {"company:restore:", KeyRoute::RestoreBackup},
        {"license:", KeyRoute::License},
    };
    for (const auto &p : prefixes) {
        const QLatin1String prefix(p.prefix);
        if (key.startsWith(prefix))
            return {p.route, key.mid(prefix.size())};
    }
    // From here on the whole key must match: "company:backupNow:x" is no backup request and falls
    // through to `Dispatch`.
    if (key == QLatin1String("company:verifyBackups"))
        return {KeyRoute::VerifyBackups, {}};
    if (key == QLatin1String("company:backupNow"))
        return {KeyRoute::BackupNow, {}};
    if (key == QLatin1String("session:signOut"))
        return {KeyRoute::SignOut, {}};
    return {KeyRoute::Dispatch, key};
}

// For the three routes that emit a signal, true says only that the signal was sent, not that a
// receiver carried the request out.
bool TableModel::runKey(const QString &key)
{
    AppController *app = formsession::controller();
    const std::optional<views::Context> ctx = context();
    if (key.isEmpty() || !ctx || !app)
        return false;
    const RoutedKey routed = routeKey(key);
    switch (routed.route) {
    case KeyRoute::Navigate:
        emit navigateRequested(routed.rest);
        return true;
    case KeyRoute::Form:
        emit formRequested(routed.rest);
        return true;
    case KeyRoute::UiAction:
        emit uiActionRequested(routed.rest);
        return true;
    case KeyRoute::OpenCompany:
        return app->switchCompany(routed.rest);
    case KeyRoute::RestoreBackup:
        return app->restoreBackup(routed.rest);
    case KeyRoute::License:
        return app->openLicense(routed.rest);
    case KeyRoute::VerifyBackups:
        return app->verifyBackups();
    case KeyRoute::BackupNow:
        return app->backupNow();
    case KeyRoute::SignOut:
        app->signOut();
        return true;
    case KeyRoute::Dispatch:
        break;
    }
    // The dispatcher's outcome: on success every table reloads before the message is shown.
    bool ok = false;
    const QString message = views::runAction(*ctx, key, &ok);
    if (ok)
        app->documentsModified();
    notify(message, !ok);
    return ok;
}

// The order of the tests decides which message the user gets: still building, then not permitted,
// then empty. Every false return has had its reason shown if there is a controller.
bool TableModel::exportable() const
{
    if (busy_) {
        if (AppController *app = formsession::controller())
            app->notifyNotice(QStringLiteral("Справката още се изчислява. Изчакайте я."));
        return false;
    }
    // The right first: a refused view is empty, and its file would say nothing of why.
    if (mayNotLeave(view_))
        return false;
    // `available_` alone is not enough: the waiting table and the failed table of a background
    // build are set as available too, but have no rows.
    if (available_ && !table_.rows.isEmpty())
        return true;
    if (AppController *app = formsession::controller())
        app->notifyNotice(QStringLiteral("Таблицата е празна: няма какво да се експортира."));
    return false;
}

bool TableModel::exportTo(const QUrl &file, const QString &format)
{
    // Asked again here, so the busy state, the right and the rows are tested even when the caller
    // did not call `exportable` first.
    if (!exportable())
        return false;
    // A URL that is not a local file is taken as its plain text, and `targetRefusal` then judges
    // it like any other path.
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    if (const QString refusal = targetRefusal(path); !refusal.isEmpty()) {
        notify(refusal, true);
        return false;
    }
    const QString company = companyName();
    bool done = false;
    if (format == QLatin1String("pdf")) {
        // The PDF writer writes to the path itself; the other formats are made as bytes in memory
        // first and then written by `writeWholeFile`.
        done = views::writePdf(table_, company, path);
    } else {
        const QByteArray bytes = format == QLatin1String("csv")    ? views::toCsv(table_, company)
                                 : format == QLatin1String("json") ? views::toJson(table_, company)
                                                                   : views::toXlsx(table_, company);
        done = writeWholeFile(path, bytes);
    }
    if (done)
        notify(QStringLiteral("Справката е записана: ") + QDir::toNativeSeparators(path), false);
    else
        notify(QStringLiteral("Файлът не може да бъде записан."), true);
    return done;
}

// The name is made from the table held now, so ask for it after the view has loaded.
QUrl TableModel::suggestedExportUrl(const QString &format) const
{
    const QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    return QUrl::fromLocalFile(documents.filePath(views::exportFileName(table_, format)));
}

// Does not use `exportable`: it asks for an available table but not for rows, so a view that is
// available and empty is still printed.
bool TableModel::printTable()
{
    if (busy_) {
        notify(QStringLiteral("Справката още се изчислява. Изчакайте я."), true);
        return false;
    }
    if (mayNotLeave(view_))
        return false;
    const QString path = privateTempFile(views::exportFileName(table_, QStringLiteral("pdf")));
    // `available_` is tested first, so no PDF is written for a view that is not available.
    if (!available_ || !views::writePdf(table_, companyName(), path)) {
        notify(QStringLiteral("Справката не може да бъде подготвена за печат."), true);
        return false;
    }
    // Where no viewer opens the file, the user still finds it.
    if (!openQuietly(QUrl::fromLocalFile(path))) {
        notify(QStringLiteral("Справката е подготвена за печат, но няма програма, която да отвори файла: %1")
                   .arg(QDir::toNativeSeparators(path)),
               true);
        return false;
    }
    notify(QStringLiteral("Справката е отворена за печат."), false);
    return true;
}

void TableModel::setBuilderLookup(BuilderLookup lookup)
{
    builderLookup = lookup ? lookup : views::builderFor;
}

// A change of documents refreshes the rows in place, while a change of company resets the list.
// The connections are made only here, so a model created before the controller exists does not
// follow these signals.
TableModel::TableModel(QObject *parent)
    : QAbstractListModel(parent)
{
    if (AppController *session = formsession::controller()) {
        connect(session, &AppController::documentsChanged, this, &TableModel::refresh);
        connect(session, &AppController::companyChanged, this, &TableModel::reload);
    }
}

// The workers are found as direct children, which `buildInBackground` makes them. They must be
// waited for before the base destructor deletes the children, because destroying a `QThread` that
// still runs aborts the program.
TableModel::~TableModel()
{
    // A worker holds no part of the model, but the program's end waits for its connection to close.
    for (QThread *worker : findChildren<QThread *>(QString(), Qt::FindDirectChildrenOnly))
        worker->wait();
    // The handler that would call `setBusy(false)` no longer runs for a dying model, so its share
    // of the common count is given back here.
    if (busy_)
        countBusy(-1);
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(table_.rows.size());
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= table_.rows.size())
        return {};
    const views::Row &row = table_.rows.at(index.row());
    switch (role) {
    case CellsRole: {
        QVariantList cells;
        cells.reserve(row.cells.size());
        for (const views::Cell &c : row.cells)
            cells.append(QVariantMap{{QStringLiteral("text"), c.text}, {QStringLiteral("style"), c.style}});
        return cells;
    }
    case KindRole:
        return row.kind;
    case DocIdRole:
        return row.docId;
    case ActionRole:
        return row.action;
    case SelectedRole:
        // A row with a document is compared by id and the others by key. The test for an empty key
        // matters: with nothing selected `selectedKey_` is empty too, and every row without a key
        // would show as selected.
        if (row.docId >= 1)
            return row.docId == selectedId_;
        return !row.rowKey.isEmpty() && row.rowKey == selectedKey_;
    case LinkRole:
        return row.link;
    case ConfirmRole:
        if (row.confirm.title.isEmpty())
            return QVariantMap();
        return QVariantMap{{QStringLiteral("title"), row.confirm.title},
                           {QStringLiteral("text"), row.confirm.text},
                           {QStringLiteral("ok"), row.confirm.ok}};
    case RowKeyRole:
        return row.rowKey;
    default:
        return {};
    }
}

QHash<int, QByteArray> TableModel::roleNames() const
{
    return {{CellsRole, "cells"},       {KindRole, "kind"}, {DocIdRole, "docId"},     {ActionRole, "action"},
            {SelectedRole, "selected"}, {LinkRole, "link"}, {ConfirmRole, "confirm"}, {RowKeyRole, "rowKey"}};
}

// The selection belongs to the old view and is cleared before anyone is told. `viewChanged` comes
// before the reload, so its handlers still see the old table; those that need the new one must
// wait for `tableChanged`.
void TableModel::setView(const QString &key)
{
    if (key == view_)
        return;
    view_ = key;
    selectedId_ = 0;
    selectedKey_.clear();
    emit viewChanged();
    reload();
}

// The selection is kept here; `setTable` drops it if the filtered table no longer has its row.
void TableModel::setFilter(const QString &text)
{
    if (text == filter_)
        return;
    filter_ = text;
    emit filterChanged();
    reload();
}

void TableModel::setAnalytic(bool on)
{
    if (on == analytic_)
        return;
    analytic_ = on;
    emit rangeChanged();
    reload();
}

// This flag is not part of `views::Context`; it is passed to `views::buildView` beside the context
// on both build paths.
void TableModel::setBgn(bool on)
{
    if (on == bgn_)
        return;
    bgn_ = on;
    emit rangeChanged();
    reload();
}

// A left-aligned text whose next cell is empty runs over that cell in the view.
static bool runsOver(const views::Row &row, qsizetype i)
{
    const views::Cell &cell = row.cells.at(i);
    // In a row with the texts "Total", "" and "5.00", the first cell runs over the second. The
    // last cell of a row has no neighbour and never runs over.
    return i + 1 < row.cells.size() && row.cells.at(i + 1).text.isEmpty() && !cell.text.isEmpty()
           && !cell.style.contains(QLatin1String("right")) && !cell.style.contains(QLatin1String("bar:"));
}

// Whether the view draws the cell's text in a heavier weight: a total or section row, "bold", or a colour word other
// than "danger" and "muted".
static bool drawnBold(const views::Row &row, const views::Cell &cell)
{
    const QString &style = cell.style;
    // This test comes before the colour words, so "bold danger" is heavy and so is any cell of a
    // total row. Without it "green" is heavy, but "green danger" is not.
    if (row.kind == QLatin1String("total") || row.kind == QLatin1String("section") || style.contains(QLatin1String("bold")))
        return true;
    return !style.contains(QLatin1String("danger"))
           && (style.contains(QLatin1String("green")) || style.contains(QLatin1String("ok"))
               || style.contains(QLatin1String("warn")));
}

QVariantList TableModel::columns() const
{
    // The longest texts of each column (over the first rows; a heading that runs over the whole row is left out, and
    // so is a text that runs over the empty cell beside it), so that the view gives the shared width to the columns
    // that need it: the longest by its letters, and the dozen longest with the number of texts the column has, for
    // the view to find the widest and the width most rows fit in; with each, whether it is in the fixed-width font
    // and in a heavier weight, or the label of a row's button.
    struct Text {
        qsizetype size = 0;
        QString text;
        bool mono = false;
        bool bold = false;
        bool button = false;
    };
    // Length in characters only picks the candidates, since a shorter text may be drawn wider;
    // that is why the view gets up to twelve and not just one.
    constexpr qsizetype measured = 12;
    QList<QList<Text>> texts(table_.columns.size());
    // Bounds the work on long tables: a longer text in row 501 is not measured. The "count" given
    // below is therefore the number of sampled texts, 500 at most.
    const qsizetype sampled = std::min<qsizetype>(table_.rows.size(), 500);
    for (qsizetype r = 0; r < sampled; ++r) {
        const views::Row &row = table_.rows.at(r);
        if (row.kind == QLatin1String("section") && row.cells.size() == 1)
            continue;
        // A row may have more or fewer cells than the table has columns; the smaller number keeps
        // both indexes in range.
        for (qsizetype i = 0; i < std::min(row.cells.size(), texts.size()); ++i) {
            const views::Cell &cell = row.cells.at(i);
            if (runsOver(row, i) || cell.text.isEmpty())
                continue;
            texts[i].append({cell.text.size(), cell.text, cell.style.contains(QLatin1String("mono")), drawnBold(row, cell)});
        }
        // The row's button stands in the column after its cells.
        if (!row.action.isEmpty() && row.cells.size() < texts.size())
            texts[row.cells.size()].append({row.action.size(), row.action, false, true, true});
    }
    QVariantList list;
    for (qsizetype i = 0; i < table_.columns.size(); ++i) {
        const views::Column &c = table_.columns.at(i);
        // A reference, because the sort must change the list that "longest", "texts" and "count"
        // are read from below.
        QList<Text> &column = texts[i];
        // The first of the longest as the rows give them comes first.
        std::stable_sort(column.begin(), column.end(), [](const Text &a, const Text &b) { return a.size > b.size; });
        QVariantList longest;
        for (const Text &t : std::as_const(column)) {
            if (longest.size() == measured)
                break;
            longest.append(QVariantMap{{QStringLiteral("text"), t.text}, {QStringLiteral("mono"), t.mono},
                                       {QStringLiteral("bold"), t.bold}, {QStringLiteral("button"), t.button}});
        }
        // A column without any sampled text gives an empty "longest" and a count of 0.
        const Text first = column.isEmpty() ? Text{} : column.constFirst();
        list.append(QVariantMap{{QStringLiteral("title"), c.title},
                                {QStringLiteral("width"), c.width},
                                {QStringLiteral("flex"), c.flex},
                                {QStringLiteral("right"), c.right},
                                {QStringLiteral("longest"), first.text},
                                {QStringLiteral("mono"), first.mono},
                                {QStringLiteral("bold"), first.bold},
                                {QStringLiteral("texts"), longest},
                                {QStringLiteral("count"), column.size()}});
    }
    return list;
}

QVariantList TableModel::chips() const
{
    QVariantList list;
    for (const views::Chip &c : table_.chips)
        list.append(QVariantMap{{QStringLiteral("text"), c.text}, {QStringLiteral("warn"), c.warn}});
    return list;
}

QVariantList TableModel::buttons() const
{
    QVariantList list;
    for (const views::HeaderButton &b : table_.buttons)
        list.append(QVariantMap{{QStringLiteral("label"), b.label},
                                {QStringLiteral("key"), b.key},
                                {QStringLiteral("primary"), b.primary}});
    return list;
}

// `from` and `to` stay invalid in "month" mode, and `rangeFromText` then falls back on `period`.
// The member `view_` also carries the view's parameter, which is the second part of its split key.
std::optional<views::Context> TableModel::context() const
{
    const AppController *session = formsession::controller();
    if (!session || !session->database())
        return std::nullopt;
    const QDate period = session->periodStart();
    QDate from;
    QDate to;
    if (rangeMode_ == QLatin1String("ytd")) {
        const ReportRange range = ReportRange::yearToDate(period);
        from = range.from;
        to = range.to;
    } else if (rangeMode_ == QLatin1String("custom")) {
        from = rangeFrom_;
        to = rangeTo_;
    }
    // The fields are filled by position, here and in the worker. `period` and `today`, like `from`
    // and `to`, are neighbours of the same type, so swapping them would still compile.
    return views::Context{*session->database(), session->userName(), filter_, period, QDate::currentDate(),
                          views::keys::split(view_).second,
                          from, to, analytic_};
}

void TableModel::reload()
{
    load(false);
}

void TableModel::refresh()
{
    load(true);
}

// `inPlace` is only a wish: the rows change in place if the table already shows this same view,
// and otherwise the list is reset.
void TableModel::load(bool inPlace)
{
    // Raised for every load, also one built at once. If build 4 is on a worker when the filter
    // changes, build 5 begins, and the worker of 4 finds 4 != 5 and leaves the table alone.
    ++build_;
    const views::Builder builder = builderLookup(view_);
    const std::optional<views::Context> ctx = context();
    // An in-memory database lives only in its own connection. A worker opening ":memory:" would
    // get another, empty one, so such a view is built here.
    if (builder && ctx && views::heavyView(view_) && ctx->db.path() != QLatin1String(":memory:")) {
        buildInBackground(builder, *ctx, inPlace);
        return;
    }
    views::BuiltView built;
    if (builder && ctx)
        built = views::buildView(view_, builder, *ctx, bgn_);
    // Ends the busy state of an earlier background build, whose handler will return before it gets
    // to do so.
    setBusy(false);
    // Must be computed before the next line overwrites `shownView_`.
    const bool same = inPlace && shownView_ == view_;
    shownView_ = view_;
    setTable(std::move(built.table), built.available, same);
}

void TableModel::buildInBackground(const views::Builder &builder, const views::Context &ctx, bool inPlace)
{
    // Computed before `shownView_` is cleared below. The worker's handler uses this captured
    // value, so a table that replaces the waiting text comes as a reset.
    const bool same = inPlace && shownView_ == view_ && available_;
    // Another view shows nothing of the last one meanwhile; the same view keeps its rows until the new ones come.
    if (shownView_ != view_ || !available_) {
        views::Table waiting;
        waiting.emptyText = BuildingText;
        shownView_.clear();
        setTable(std::move(waiting), true);
    }
    setBusy(true);
    // The worker gets only these local copies. Naming a member such as `view_` inside the `[=]`
    // lambda would capture `this` and let the thread read a model that changes meanwhile.
    const quint64 build = build_;
    // Shared by the worker, which fills it, and the handler, which reads it only after the thread
    // has finished; so it needs no lock and lives as long as either needs it.
    const auto out = std::make_shared<views::BuiltView>();
    const QString path = ctx.db.path();
    const QString key = view_;
    const bool bgn = bgn_;
    const QString user = ctx.user;
    const QString filter = ctx.filter;
    const QString param = ctx.param;
    const QDate period = ctx.period;
    const QDate today = ctx.today;
    const QDate from = ctx.from;
    const QDate to = ctx.to;
    const bool analytic = ctx.analytic;
    QThread *worker = QThread::create([=] {
        // An exception that left the thread's function would end the program, so a `DbError` is
        // carried to the handler as text.
        try {
            // A connection of the worker's own, closed when the function returns and so before
            // `finished` is emitted.
            const std::unique_ptr<Database> db = Database::openReadOnly(path);
            const views::Context own{*db, user, filter, period, today, param, from, to, analytic};
            *out = views::buildView(key, builder, own, bgn);
        } catch (const DbError &e) {
            out->error = e.message;
        }
    });
    // The destructor finds the running workers through this parent.
    worker->setParent(this);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    if (AppController *app = formsession::controller())
        app->besideStarted(worker, BuildingText, true);
    // With `this` as context the handler runs on the model's thread, where the table may be
    // changed, and is disconnected when the model goes.
    connect(worker, &QThread::finished, this, [this, out, build, key, same] {
        // `busy_` is left as it is: the newer load has already set it to what is right for itself.
        if (build != build_)
            return;
        setBusy(false);
        if (!out->error.isEmpty()) {
            const QString message = QStringLiteral("Справката не може да бъде изчислена: %1").arg(out->error);
            views::Table failed;
            failed.emptyText = message;
            // With no shown view recorded, the next load of this view shows the waiting text again
            // instead of keeping the error.
            shownView_.clear();
            setTable(std::move(failed), true);
            notify(message, true);
            return;
        }
        shownView_ = key;
        setTable(std::move(out->table), out->available, same);
    });
    worker->start();
}

void TableModel::setBusy(bool on)
{
    // Keeps the common count right: reloading a model that is already busy must not count it
    // twice.
    if (on == busy_)
        return;
    busy_ = on;
    countBusy(on ? 1 : -1);
    emit busyChanged();
}

void TableModel::setTable(views::Table table, bool available, bool inPlace)
{
    // Must run between the begin and end calls of the model, as views rely on the row count
    // changing only there. It moves `table` away, so the new size has to be read before it.
    const auto take = [&] {
        table_ = std::move(table);
        available_ = available;
        // A selection whose row is no longer shown (another search, another period) is dropped, so that nothing
        // acts on a row the user does not see.
        if (!selectedKey_.isEmpty() || selectedId_ > 0) {
            // A selection with a key is looked for by key, even if it has a document id as well;
            // the id decides only when there is no key.
            const bool kept = std::any_of(table_.rows.cbegin(), table_.rows.cend(), [this](const views::Row &row) {
                return selectedKey_.isEmpty() ? row.docId == selectedId_ : row.rowKey == selectedKey_;
            });
            if (!kept) {
                selectedKey_.clear();
                selectedId_ = 0;
            }
        }
    };
    if (!inPlace || available != available_) {
        beginResetModel();
        take();
        endResetModel();
    } else {
        // The rows both tables have change their data; those past the shorter one come or go at the end.
        const int before = int(table_.rows.size());
        const int after = int(table.rows.size());
        // From 10 rows to 7, rows 7 to 9 are removed and rows 0 to 6 are reported as changed. From
        // 7 to 10, rows 7 to 9 are inserted and again 0 to 6 change.
        if (after < before) {
            beginRemoveRows({}, after, before - 1);
            take();
            endRemoveRows();
        } else if (after > before) {
            beginInsertRows({}, before, after - 1);
            take();
            endInsertRows();
        } else {
            take();
        }
        // With no row in common the last index would be -1, so nothing is reported.
        if (std::min(before, after) > 0)
            emit dataChanged(index(0), index(std::min(before, after) - 1));
    }
    emit tableChanged();
    // Needed even when the selected row stayed, since its document may have changed state, for
    // example from draft to posted.
    updateSelection();
}

// Picking a row with neither a document nor a key clears the selection. All rows are reported for
// `SelectedRole`, because the index of the row selected before is not kept.
void TableModel::select(int row)
{
    if (row < 0 || row >= table_.rows.size())
        return;
    selectedId_ = table_.rows.at(row).docId;
    selectedKey_ = table_.rows.at(row).rowKey;
    if (!table_.rows.isEmpty())
        emit dataChanged(index(0), index(int(table_.rows.size()) - 1), {SelectedRole});
    updateSelection();
}

void TableModel::activate(int row)
{
    if (row < 0 || row >= table_.rows.size())
        return;
    // A copy: running the key may reload the table.
    const QString key = table_.rows.at(row).actionKey;
    runKey(key);
}

// Only asks for navigation and leaves the selection as it is; false when the row has no link.
bool TableModel::open(int row)
{
    if (row < 0 || row >= table_.rows.size() || table_.rows.at(row).link.isEmpty())
        return false;
    emit navigateRequested(table_.rows.at(row).link);
    return true;
}

void TableModel::updateSelection()
{
    // Cleared first, so a selection without a document, or a closed company, leaves every flag
    // false and the reference empty.
    draft_ = canStorno_ = canClone_ = sale_ = einvoice_ = purchase_ = false;
    reference_.clear();
    const AppController *session = formsession::controller();
    if (selectedId_ > 0 && session && session->database()) {
        const SelectionFacts facts = selectionFacts(*session->database(), selectedId_);
        // An id whose document does not exist is dropped, so `hasSelection` turns false;
        // `selectedKey_` stays.
        if (!facts.exists)
            selectedId_ = 0;
        draft_ = facts.draft;
        canStorno_ = facts.canStorno;
        canClone_ = facts.canClone;
        sale_ = facts.sale;
        einvoice_ = facts.einvoice;
        purchase_ = facts.purchaseInvoice;
        reference_ = facts.reference;
    }
    emit selectionChanged();
}

// All checks come before the first assignment, so a refused range leaves the old one in force.
// "month" and "ytd" do not touch the stored custom dates, which `context` reads only in "custom"
// mode.
QString TableModel::setRange(const QString &mode, const QString &from, const QString &to)
{
    if (mode == QLatin1String("month") || mode == QLatin1String("ytd")) {
        rangeMode_ = mode;
        emit rangeChanged();
        reload();
        return {};
    }
    if (mode != QLatin1String("custom"))
        return QStringLiteral("Непознат период.");
    const QDate start = tuvel::fromDateText(from);
    const QDate end = tuvel::fromDateText(to);
    if (!start.isValid() || !end.isValid())
        return QStringLiteral("Въведете датите във вид дд.мм.гггг.");
    // Equal dates pass, so a range of a single day is allowed.
    if (end < start)
        return QStringLiteral("Началната дата е след крайната.");
    // Compared by calendar year: 01.12.2023 to 31.01.2024 is refused, 01.01.2024 to 31.12.2024 is
    // taken.
    if (start.year() != end.year())
        return QStringLiteral("Периодът трябва да е в рамките на една финансова година.");
    rangeFrom_ = start;
    rangeTo_ = end;
    rangeMode_ = mode;
    emit rangeChanged();
    reload();
    return {};
}

QString TableModel::rangeLabel() const
{
    if (rangeMode_ == QLatin1String("ytd"))
        return QStringLiteral("От началото на годината");
    if (rangeMode_ == QLatin1String("custom"))
        return ReportRange{rangeFrom_, rangeTo_}.label();
    return QStringLiteral("Месец");
}

QString TableModel::rangeFromText() const
{
    const std::optional<views::Context> ctx = context();
    if (!ctx)
        return {};
    // In "month" mode there is no `from`, so the first day of the period is shown.
    return views::date(ctx->from.isValid() ? ctx->from : ctx->period);
}

QString TableModel::rangeToText() const
{
    const std::optional<views::Context> ctx = context();
    return ctx ? views::date(ctx->rangeEnd()) : QString();
}
