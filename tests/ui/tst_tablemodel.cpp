/*
 * Checks the table model against company files in temporary folders: what it shows, how it takes
 * ranges, filters and selections, how it routes keys, exports, and builds heavy views on worker
 * threads. Session opens a company through a controller which the model finds without being handed
 * it; a test then reads the model, or spies on its signals and the controller's toasts. Report
 * tests replace the builder lookup, a static hook shared by all models, before setView and pass
 * null when done. Some background tests hold the builders on semaphores, so that the test decides
 * which build ends first.
 */
#include "testsupport.h"

#include "app/appcontroller.h"
#include "services/analysis.h"
#include "services/reportrange.h"
#include "services/viewprefs.h"
#include "ui/selectionfacts.h"
#include "ui/tablemodel.h"
#include "views/registry.h"
#include "views/viewrows.h"
#include "views/viewbuild.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

using namespace tuvel;

namespace {

// A company opened through the application controller, in the month of March 2026.
struct Session {
    // Declared before the controller so that it is destroyed after it: members go in reverse
    // order, and the folder is removed when the controller has let go of the file in it.
    QTemporaryDir dir;
    AppController session;
    // Borrowed from the controller and read once, in the constructor; it is not refreshed when a
    // test makes the controller open another file.
    const Database *db = nullptr;

    Session()
    {
        // The inner block ends this handle's life before the controller opens the same path. The
        // one period row makes March 2026 the open month, from which the range tests derive their
        // dates.
        const QString path = dir.filePath(QStringLiteral("company.orx"));
        {
            const auto file = Database::open(path);
            file->exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Фирма')"));
            file->exec(QStringLiteral("INSERT INTO periods (year, month) VALUES (2026, 3)"));
        }
        session.openCompany(path, false);
        db = session.database();
    }

    // Inserts a document header without lines and returns its new id. A stornoOf of 0 means that
    // no document is referred to and is bound as a NULL of integer type, so the column never holds
    // a 0 that looks like an id.
    qint64 document(const QString &type, const QString &kind, const QString &number, bool posted, qint64 stornoOf = 0) const
    {
        return db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, number, doc_date, status, storno_of) "
                                       "VALUES (?, ?, ?, '2026-03-10', ?, ?)"),
                        {type, kind, number, posted ? QStringLiteral("posted") : QStringLiteral("draft"),
                         stornoOf ? QVariant(stornoOf) : QVariant(QMetaType(QMetaType::LongLong))})
            .lastInsertId()
            .toLongLong();
    }
};

// A report of many names in place of the report builders, for the texts its columns need.
views::Builder withNames(const QString &key)
{
    // Only the report keys are replaced; any other key, such as help.l, still gets its real
    // builder while the hook is set.
    if (!key.startsWith(QLatin1String("rep.")))
        return views::builderFor(key);
    // The context is ignored, so the table is the same whatever company, user or range is in
    // force.
    return [](const views::Context &) {
        views::Table t;
        t.title = QStringLiteral("Имена");
        t.columns = {views::Column{QStringLiteral("Име"), 0, 1, false}, views::Column{QStringLiteral("Сума"), 120, 1, true},
                     views::Column{QStringLiteral("Бележка"), 0, 1, false}, views::Column{QString(), 100, 1, false}};
        // 15 names of 1 to 15 letters; row 3 has a note, row 15 an amount in colour.
        for (int n = 1; n <= 15; ++n) {
            // Odd rows get the letter a and even rows b, as many as the row's number: row 4 is
            // "bbbb", row 15 fifteen times a. The lengths all differ, so the order by length is
            // known in advance.
            views::Row row;
            row.cells = {views::cell(QString(n, QLatin1Char(n % 2 ? 'a' : 'b'))),
                         views::cell(QStringLiteral("1,00"), n == 15 ? QStringLiteral("warn right") : QStringLiteral("mono right")),
                         views::cell(n == 3 ? QStringLiteral("бележка") : QString())};
            // The row has three cells and the table four columns, so the button of row 2 falls
            // into the fourth, untitled column.
            if (n == 2)
                views::setButton(row, QStringLiteral("Промени"), QStringLiteral("form:x:2"));
            t.rows.append(row);
        }
        // A name that runs over the empty amount beside it is not its column's.
        views::Row over;
        // With 30 letters this would be the longest name by far. The empty cell to its right lets
        // it run over, so it must show up neither in the first column's count nor in its texts.
        over.cells = {views::cell(QString(30, QLatin1Char('c'))), views::cell(QString()), views::cell(QString())};
        t.rows.append(over);
        views::Row total;
        // The total's kind, not its cell style, is what makes its texts bold: its amount is styled
        // "right" alone. "15,00" has five letters against four of each "1,00", so it leads its
        // column.
        total.kind = QStringLiteral("total");
        total.cells = {views::cell(QStringLiteral("Общо")), views::cell(QStringLiteral("15,00"), QStringLiteral("right")),
                       views::cell(QString())};
        t.rows.append(total);
        return t;
    };
}

// A small report in place of the report builders.
// A report that has no rows.
views::Builder withEmptyReport(const QString &key)
{
    // The table keeps a title and a column but no rows, which tells an empty report apart from a
    // view that was never built.
    if (!key.startsWith(QLatin1String("rep.")))
        return views::builderFor(key);
    return [](const views::Context &) {
        views::Table t;
        t.title = QStringLiteral("Салда");
        t.columns = {views::Column{QStringLiteral("Сметка"), 80, 1, false}};
        return t;
    };
}

// Replaces the reports with one account row shown twice. The header names EUR and the amount is
// written out as text, so a change of currency has both to convert; the two rows differ only in
// their confirmation.
views::Builder withReport(const QString &key)
{
    if (!key.startsWith(QLatin1String("rep.")))
        return views::builderFor(key);
    return [](const views::Context &) {
        views::Table t;
        t.title = QStringLiteral("Салда");
        t.columns = {views::Column{QStringLiteral("Сметка"), 80, 1, false}, views::Column{QStringLiteral("Име"), 0, 1, false},
                     views::Column{QStringLiteral("Салдо, EUR"), 120, 1, true}};
        views::Row row;
        row.cells = {views::cell(QStringLiteral("503")), views::cell(QStringLiteral("Банка")),
                     views::cell(QStringLiteral("100,00 Дт"))};
        // Copied before the first row gets its confirmation text. The copy has a title, text and
        // button label; the first row has text alone, and without a title the model must hand out
        // no question.
        views::Row asks = row;
        asks.confirm = views::Confirm{QStringLiteral("Изтриване"), QStringLiteral("Сигурни ли сте?"), QStringLiteral("Изтрий")};
        row.confirm.text = QStringLiteral("Без заглавие не се пита.");
        t.rows = {row, asks};
        return t;
    };
}

// Heavy views whose builders the test holds: each waits for its latch, then says which one it was.
QSemaphore *segmentsLatch = nullptr;
// Like the latch above it, points at a semaphore local to a test. It has to be set before setView
// starts a worker and may be cleared only when that worker has passed it.
QSemaphore *comparisonLatch = nullptr;
// The thread that ran the last latched builder. The worker writes it before it waits, and the test
// reads it after the result has arrived, so the two do not overlap.
Qt::HANDLE builtOn = nullptr;

// Notes its thread, blocks until the latch is released, then returns a table of one row whose
// title and only cell say which builder made it. A null latch does not block. A semaphore keeps
// its count, so a release that comes before the acquire is not lost.
views::Table latched(QSemaphore *latch, const QString &title)
{
    builtOn = QThread::currentThreadId();
    if (latch)
        latch->acquire();
    views::Table t;
    t.title = title;
    t.columns = {views::Column{QStringLiteral("Сметка"), 80, 1, false}};
    views::Row row;
    row.cells = {views::cell(title)};
    t.rows = {row};
    return t;
}

views::Builder withLatches(const QString &key)
{
    // Keys are compared whole here, unlike the prefix test of the other lookups, since each of the
    // three reports behaves differently and the remaining ones are to stay real.
    if (key == QLatin1String("rep.seg"))
        return [](const views::Context &) { return latched(segmentsLatch, QStringLiteral("Сегменти")); };
    if (key == QLatin1String("rep.cmp"))
        return [](const views::Context &) { return latched(comparisonLatch, QStringLiteral("Сравнение")); };
    // The return type is spelled out because the body only throws: without it the lambda would be
    // deduced to return void and would not fit a Builder.
    if (key == QLatin1String("rep.kpi"))
        return [](const views::Context &) -> views::Table { throw DbError(QStringLiteral("Файлът е зает.")); };
    return views::builderFor(key);
}

// Waits for the model's worker threads, then lets their ends reach the model.
void finishWorkers(TableModel &model)
{
    // Workers are found as direct children of the model. The wait blocks this thread without a
    // time limit, so a test must release the latches of all running builders before it calls this.
    for (QThread *worker : model.findChildren<QThread *>(QString(), Qt::FindDirectChildrenOnly))
        worker->wait();
    // Waiting for a thread runs no event loop. What the workers posted to this thread is still
    // queued at this point, and the model sees it only once these calls deliver it.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Flattens each row to "kind:text|style;text|style>link", so that two tables compare as string
// lists and a mismatch shows the row in question. Buttons, ids and confirmations are left out and
// so are not compared.
QStringList rowTexts(const views::Table &table)
{
    QStringList out;
    for (const views::Row &row : table.rows) {
        QStringList cells;
        for (const views::Cell &c : row.cells)
            cells << c.text + QLatin1Char('|') + c.style;
        out << row.kind + QLatin1Char(':') + cells.join(QLatin1Char(';')) + QLatin1Char('>') + row.link;
    }
    return out;
}

// The controller's toasts, "! " before an error.
QStringList messages(const QSignalSpy &toasts)
{
    // Argument 0 of the signal is the text and argument 1 the error flag, so an error "x" reads "!
    // x" and a plain message stays as it is. One comparison thus checks text, kind and order
    // together.
    QStringList out;
    for (const QList<QVariant> &t : toasts)
        out << (t.at(1).toBool() ? QStringLiteral("! ") : QString()) + t.at(0).toString();
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, in the order declared, and a slot whose name ends in
// _data fills the rows for the slot named before the suffix. A test called once per row makes its
// own Session each time, so no row sees another's documents.
class TestTableModel : public QObject {
    Q_OBJECT

private slots:
    void noCompany();
    void exposesTable();
    void reloadsOnChange();
    void reportView();
    void columnTexts();
    void range_data();
    void range();
    void rangeTexts();
    void filterKeepsSelection();
    void hiddenRowIsNoSelection();
    void selectionFacts_data();
    void selectionFacts();
    void goneDocument();
    void routeKey_data();
    void routeKey();
    void runKey();
    void exportTo_data();
    void exportTo();
    void exportRefused();
    void printWithoutViewer();
    void background_data();
    void background();
    void backgroundFreesInterface();
    void backgroundSuperseded();
    void backgroundFails();
};

void TestTableModel::noCompany()
{
    // No Session is made, so there is neither a controller nor a company. The model must still
    // answer every question, with empty or default values.
    TableModel model;
    model.setView(QStringLiteral("help.k"));
    QVERIFY(!model.available());
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.emptyText(), QStringLiteral("Няма данни за показване."));
    QVERIFY(model.rangeFromText().isEmpty() && model.rangeToText().isEmpty());
    // An empty string means that the range was accepted. The mode can be set without a company,
    // but there is no period to reckon dates from, so the texts stay empty.
    QCOMPARE(model.setRange(QStringLiteral("ytd")), QString());
    QVERIFY(model.rangeFromText().isEmpty());
}

void TestTableModel::exposesTable()
{
    Session s;
    TableModel model;
    // Set up before the first setView so that its reset is counted; later checks compare against
    // that 1.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setView(QStringLiteral("help.l"));
    QVERIFY(model.available());
    QCOMPARE(resets.size(), 1);
    QCOMPARE(model.title(), QStringLiteral("Лицензи"));
    QCOMPARE(model.rowCount(), 6);
    // The model is a flat list: a row, taken as a parent, has no children.
    QCOMPARE(model.rowCount(model.index(0)), 0);

    const QHash<int, QByteArray> roles = model.roleNames();
    // The roles are given as plain numbers, 257 being Qt::UserRole (256) plus 1. A reordering of
    // the role enumeration would therefore fail here, even though code that uses the names would
    // still compile.
    QCOMPARE(roles.value(257), QByteArray("cells"));
    QCOMPARE(roles.value(261), QByteArray("selected"));
    QCOMPARE(roles.value(264), QByteArray("rowKey"));

    const QVariantList cells = model.data(model.index(2), 257).toList();
    QCOMPARE(cells.size(), 4);
    QCOMPARE(cells[0].toMap().value(QStringLiteral("text")).toString(), QStringLiteral("SQLite"));
    QCOMPARE(cells[0].toMap().value(QStringLiteral("style")).toString(), QStringLiteral("bold"));
    QCOMPARE(model.data(model.index(0), 260).toString(), QStringLiteral("Текст"));
    QCOMPARE(model.data(model.index(0), 258).toString(), QStringLiteral("row"));
    QCOMPARE(model.data(model.index(0), 259).toLongLong(), 0);
    QCOMPARE(model.data(model.index(0), 263).toMap(), QVariantMap());
    // Row 7 lies past the six rows and 300 is not a role of the model; both must give an invalid
    // variant rather than an empty value of some type.
    QVERIFY(!model.data(model.index(7), 257).isValid());
    QVERIFY(!model.data(model.index(0), 300).isValid());

    const QVariantMap column = model.columns().at(3).toMap();
    QCOMPARE(column.value(QStringLiteral("width")).toInt(), 120);
    QCOMPARE(column.value(QStringLiteral("flex")).toInt(), 1);
    QCOMPARE(column.value(QStringLiteral("right")).toBool(), false);
    QCOMPARE(model.buttons().at(0).toMap().value(QStringLiteral("key")).toString(), QStringLiteral("license:THIRD-PARTY.md"));
    QVERIFY(model.chips().isEmpty());

    // Same key: nothing happens; a row without a link opens nothing.
    model.setView(QStringLiteral("help.l"));
    QCOMPARE(resets.size(), 1);
    QSignalSpy navigate(&model, &TableModel::navigateRequested);
    // Row 0 exists but has no link, row 99 does not exist. Both are refused in the same way,
    // without a navigation signal.
    QVERIFY(!model.open(0));
    QVERIFY(!model.open(99));
    QVERIFY(navigate.isEmpty());

    // A row with neither a document nor a key selects nothing.
    model.select(0);
    QVERIFY(!model.hasSelection());
    QVERIFY(!model.data(model.index(0), 261).toBool());

    // Here the company is open and the key is what is unknown; the model drops the rows of the
    // previous view instead of keeping them on screen.
    model.setView(QStringLiteral("help.zz"));
    QVERIFY(!model.available());
    QCOMPARE(model.rowCount(), 0);
}

void TestTableModel::reloadsOnChange()
{
    Session s;
    TableModel model;
    model.setView(QStringLiteral("help.a"));
    QCOMPARE(model.data(model.index(2), 257).toList().at(1).toMap().value(QStringLiteral("text")).toString(),
             QStringLiteral("Фирма"));
    // SQL run directly on the database tells the model nothing. The new name appears only after
    // documentsModified, which the single tableChanged below confirms.
    s.db->exec(QStringLiteral("UPDATE company SET name = 'Алфа ООД'"));
    QSignalSpy changed(&model, &TableModel::tableChanged);
    s.session.documentsModified();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(model.data(model.index(2), 257).toList().at(1).toMap().value(QStringLiteral("text")).toString(),
             QStringLiteral("Алфа ООД"));
    // A file without a company: the opening fails and no company is open.
    QVERIFY(!s.session.openCompany(s.dir.filePath(QStringLiteral("empty.orx")), false));
    // The model follows the controller by itself: no call on the model lies between the failed
    // opening and the loss of its rows.
    QVERIFY(!model.available());
    QCOMPARE(model.rowCount(), 0);
}

void TestTableModel::reportView()
{
    Session s;
    // The role starts without any rights, and its one user becomes the session's user in
    // startSession. The first build of the report therefore runs into the missing right.
    s.db->exec(QStringLiteral("INSERT INTO roles (code, name, note, builtin) VALUES ('clerk', 'Деловодител', '', 0)"));
    s.db->exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES ('ana', 'Ана', 'clerk')"));
    s.session.startSession();
    QCOMPARE(s.session.userName(), QStringLiteral("Ана"));
    TableModel::setBuilderLookup(withReport);
    TableModel model;
    // Set before there is a view, so that the currency has to be remembered and applied to tables
    // built later.
    model.setBgn(true);
    model.setView(QStringLiteral("rep.b"));
    QVERIFY(model.available());
    // A refused view still counts as available: the refusal is itself a table, with a title and a
    // text in place of the rows, and without columns that would give away what the report holds.
    QCOMPARE(model.title(), QStringLiteral("Няма достъп"));
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(model.columns().isEmpty());
    QVERIFY(model.emptyText().startsWith(QStringLiteral("Нямате право да преглеждате този раздел (")));

    s.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('clerk', 'rep.view')"));
    // The column is hidden under its title and for this user alone. Like the right granted above,
    // this is a change in the database only and takes effect with the reload that
    // documentsModified brings.
    QVERIFY(ViewPrefs(*s.db, QStringLiteral("Ана")).setHidden(QStringLiteral("rep.b"), {QStringLiteral("Име")}).ok());
    s.session.documentsModified();
    QCOMPARE(model.title(), QStringLiteral("Салда"));
    // Three columns less the hidden one leave two. The cells move along with them, so index 1 is
    // now the balance and no longer the name.
    QCOMPARE(model.columns().size(), 2);
    QCOMPARE(model.columns().at(1).toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Салдо, BGN"));
    const QVariantList cells = model.data(model.index(0), TableModel::CellsRole).toList();
    // 100,00 × 1,95583 = 195,583, shown as 195,58 with the "Дт" after it untouched.
    QCOMPARE(cells.at(1).toMap().value(QStringLiteral("text")).toString(), QStringLiteral("195,58 Дт"));
    QVERIFY(model.subtitle().endsWith(QStringLiteral(" · в лева по 1,95583")));
    // The first row has a confirmation text but no title, and so it comes out as an empty map:
    // nothing is to be asked.
    QCOMPARE(model.data(model.index(0), TableModel::ConfirmRole).toMap(), QVariantMap());
    const QVariantMap confirm = model.data(model.index(1), TableModel::ConfirmRole).toMap();
    QCOMPARE(confirm.value(QStringLiteral("title")).toString(), QStringLiteral("Изтриване"));
    QCOMPARE(confirm.value(QStringLiteral("ok")).toString(), QStringLiteral("Изтрий"));

    // Switching the currency redraws the table at once, without documentsModified, and gives back
    // the amount as the report wrote it.
    model.setBgn(false);
    QCOMPARE(model.data(model.index(0), TableModel::CellsRole).toList().at(1).toMap().value(QStringLiteral("text")).toString(),
             QStringLiteral("100,00 Дт"));
    TableModel::setBuilderLookup(nullptr);
}

// Each column tells the dozen texts of most letters, longest first, with how many texts it has and how each is
// drawn; a text that runs over the empty cell beside it is none of its column's.
void TestTableModel::columnTexts()
{
    Session s;
    TableModel::setBuilderLookup(withNames);
    TableModel model;
    model.setView(QStringLiteral("rep.n"));
    const QVariantList columns = model.columns();
    QCOMPARE(columns.size(), 4);
    const QVariantMap names = columns.at(0).toMap();
    // Fifteen names and the total's "Общо" make 16; the run of 30 letters is not counted.
    QCOMPARE(names.value(QStringLiteral("count")).toInt(), 16);
    const QVariantList texts = names.value(QStringLiteral("texts")).toList();
    // The list is capped at twelve while the count above is not, so the two can differ.
    QCOMPARE(texts.size(), 12);
    QCOMPARE(texts.at(0).toMap().value(QStringLiteral("text")).toString(), QString(15, QLatin1Char('a')));
    // 15 down to 4 letters: "Общо" of the total row, 4 letters, comes after the name of 4 letters.
    QCOMPARE(texts.at(11).toMap().value(QStringLiteral("text")).toString(), QString(4, QLatin1Char('b')));
    QCOMPARE(names.value(QStringLiteral("longest")).toString(), QString(15, QLatin1Char('a')));
    QCOMPARE(names.value(QStringLiteral("bold")).toBool(), false);
    QCOMPARE(columns.at(2).toMap().value(QStringLiteral("count")).toInt(), 1);
    const QVariantMap sums = columns.at(1).toMap();
    // Texts are counted by row and not by distinct value: fifteen times "1,00" and the total's
    // "15,00" give 16. The empty cell beside the long name adds nothing.
    QCOMPARE(sums.value(QStringLiteral("count")).toInt(), 16);
    const QVariantList amounts = sums.value(QStringLiteral("texts")).toList();
    QCOMPARE(amounts.at(0).toMap().value(QStringLiteral("text")).toString(), QStringLiteral("15,00"));
    QCOMPARE(amounts.at(0).toMap().value(QStringLiteral("bold")).toBool(), true); // of the total row
    QCOMPARE(amounts.at(0).toMap().value(QStringLiteral("mono")).toBool(), false);
    // The amounts "1,00" are all equally long. The one of row 15 is drawn without mono, so second
    // place must go to one of the earlier rows.
    QCOMPARE(amounts.at(1).toMap().value(QStringLiteral("mono")).toBool(), true);
    QCOMPARE(amounts.at(1).toMap().value(QStringLiteral("bold")).toBool(), false);
    // The column after a row's cells holds its button, whose label it tells.
    const QVariantMap buttons = columns.at(3).toMap();
    QCOMPARE(buttons.value(QStringLiteral("count")).toInt(), 1);
    QCOMPARE(buttons.value(QStringLiteral("texts")).toList().at(0).toMap().value(QStringLiteral("text")).toString(),
             QStringLiteral("Промени"));
    QVERIFY(buttons.value(QStringLiteral("texts")).toList().at(0).toMap().value(QStringLiteral("button")).toBool());
    TableModel::setBuilderLookup(nullptr);
}

void TestTableModel::range_data()
{
    // An empty refusal stands for a range that is accepted. The label is the one expected after
    // the call, so each refused row repeats "Месец", the label of the default range.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("label");
    const QString format = QStringLiteral("Въведете датите във вид дд.мм.гггг.");
    QTest::newRow("month") << "month" << "" << "" << "" << "Месец";
    QTest::newRow("ytd") << "ytd" << "" << "" << "" << "От началото на годината";
    // Blanks around a date are trimmed and a day or month of one digit is enough: " 5.1.2026 " is
    // read as 05.01.2026. The label gives the year once, since both ends share it.
    QTest::newRow("short") << "custom" << " 5.1.2026 " << "20.03.2026" << "" << "05.01–20.03.2026";
    QTest::newRow("one day") << "custom" << "05.12.2025" << "05.12.2025" << "" << "05.12–05.12.2025";
    QTest::newRow("iso") << "custom" << "2026-02-01" << "01.03.2026" << format << "Месец";
    QTest::newRow("empty") << "custom" << "" << "01.03.2026" << format << "Месец";
    // Right in form but not in the calendar: it gets the same refusal as a wrong format, and is
    // not moved on to a day in March.
    QTest::newRow("impossible") << "custom" << "31.02.2026" << "01.03.2026" << format << "Месец";
    // A year of two digits is refused rather than assigned to a century.
    QTest::newRow("short year") << "custom" << "1.2.26" << "1.3.26" << format << "Месец";
    QTest::newRow("reversed") << "custom" << "15.03.2026" << "14.03.2026" << "Началната дата е след крайната." << "Месец";
    QTest::newRow("two years") << "custom" << "31.12.2025" << "01.01.2026"
                               << "Периодът трябва да е в рамките на една финансова година." << "Месец";
    // Both rules are broken here: the start is after the end, and the years differ. The answer
    // must be about the order, which fixes which check comes first.
    QTest::newRow("reversed before years") << "custom" << "01.01.2026" << "31.12.2025"
                                           << "Началната дата е след крайната." << "Месец";
    // Modes are compared letter by letter: neither a capital nor a trailing blank is forgiven,
    // though the dates are trimmed.
    QTest::newRow("case") << "Month" << "" << "" << "Непознат период." << "Месец";
    QTest::newRow("trailing space") << "ytd " << "" << "" << "Непознат период." << "Месец";
}

void TestTableModel::range()
{
    QFETCH(QString, mode);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, refusal);
    Session s;
    TableModel model;
    model.setView(QStringLiteral("help.k"));
    // Both spies are set up after setView, whose own reset would otherwise be counted with the
    // range's.
    QSignalSpy rangeSpy(&model, &TableModel::rangeChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QCOMPARE(model.setRange(mode, from, to), refusal);
    QTEST(model.rangeLabel(), "label");
    // An accepted range signals once and resets the table once. A refused one does neither, so the
    // screen does not flicker over a typing error.
    const int expected = refusal.isEmpty() ? 1 : 0;
    QCOMPARE(rangeSpy.size(), expected);
    QCOMPARE(resets.size(), expected);
    QCOMPARE(model.rangeMode(), refusal.isEmpty() ? mode : QStringLiteral("month"));
}

void TestTableModel::rangeTexts()
{
    Session s;
    TableModel model;
    // Without any call the range is the month of the open period, March 2026, from its first day
    // to its last.
    QCOMPARE(model.rangeFromText(), QStringLiteral("01.03.2026"));
    QCOMPARE(model.rangeToText(), QStringLiteral("31.03.2026"));
    QCOMPARE(model.setRange(QStringLiteral("custom"), QStringLiteral("1.2.2026"), QStringLiteral("15.03.2026")), QString());
    QCOMPARE(model.rangeFromText(), QStringLiteral("01.02.2026"));
    QCOMPARE(model.rangeToText(), QStringLiteral("15.03.2026"));
    // The year to date starts on 1 January and ends with the open month, 31.03.2026, whatever day
    // the test runs on.
    QCOMPARE(model.setRange(QStringLiteral("ytd")), QString());
    QCOMPARE(model.rangeFromText(), QStringLiteral("01.01.2026"));
    QCOMPARE(model.rangeToText(), QStringLiteral("31.03.2026"));
    QCOMPARE(model.setRange(QStringLiteral("month")), QString());
    QCOMPARE(model.rangeFromText(), QStringLiteral("01.03.2026"));
    // A refused custom range keeps the dates that were in force.
    QCOMPARE(model.setRange(QStringLiteral("custom"), QStringLiteral("x"), QStringLiteral("y")).isEmpty(), false);
    // The mode is checked too, since a refusal that had already switched to "custom" would leave
    // the dates and the mode at odds.
    QCOMPARE(model.rangeMode(), QStringLiteral("month"));

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Setting the same range twice reloads twice, unlike setView and setFilter, which ignore a
    // value already in force. The reset comes even with no view set.
    model.setRange(QStringLiteral("ytd"));
    model.setRange(QStringLiteral("ytd"));
    QCOMPARE(resets.size(), 2);
}

// Checks the row count, the signal and the empty text under a filter; what a filter does to a
// selected row is the subject of hiddenRowIsNoSelection.
void TestTableModel::filterKeepsSelection()
{
    Session s;
    TableModel model;
    model.setView(QStringLiteral("help.g:ops"));
    QCOMPARE(model.rowCount(), 29);
    QSignalSpy filterSpy(&model, &TableModel::filterChanged);
    model.setFilter(QStringLiteral("ctrl"));
    QCOMPARE(filterSpy.size(), 1);
    QCOMPARE(model.rowCount(), 3);
    // Repeating the filter text must not signal again, hence the count stays at 1.
    model.setFilter(QStringLiteral("ctrl"));
    QCOMPARE(filterSpy.size(), 1);
    // With no match the empty text speaks of the search, where a view that has no data would speak
    // of the data.
    model.setFilter(QStringLiteral("няма такава тема"));
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.emptyText(), QStringLiteral("Няма тема с този текст."));
}

// A search that hides the selected invoice drops the selection, so that "Преглед", "Изпрати" and "Кредитно
// известие" do not act on a row no longer shown; a row still shown stays selected.
void TestTableModel::hiddenRowIsNoSelection()
{
    Session s;
    // The amounts are in cents: 10000 and 2000 are a base of 100,00 and a VAT of 20,00. Number and
    // partner are bound, so each of the two invoices can be found by a text that the other lacks.
    const QString invoice = QStringLiteral("INSERT INTO documents (type_code, kind, number, doc_date, status, "
                                           "partner_label, vat_base_cents, vat_amount_cents) VALUES ('ФА', 'sell', ?, "
                                           "'2026-03-10', 'posted', ?, 10000, 2000)");
    s.db->exec(invoice, {QStringLiteral("0000000001"), QStringLiteral("Алфа")});
    s.db->exec(invoice, {QStringLiteral("0000000002"), QStringLiteral("Бета")});
    TableModel model;
    model.setView(QStringLiteral("sales.inv"));
    // Two invoices and one further row, which also survives the filter below: there one invoice is
    // left and the count is 2.
    QCOMPARE(model.rowCount(), 3);
    // Row 1 is the invoice of "Бета": it remains under the filter "бета", which also shows that
    // the search ignores case, and goes when the filter is the other invoice's number.
    model.select(1);
    QVERIFY(model.hasSelection());
    QVERIFY(model.selectionIsPostedSale());
    model.setFilter(QStringLiteral("бета"));
    QVERIFY(model.hasSelection());
    model.setFilter(QStringLiteral("0000000001"));
    QCOMPARE(model.rowCount(), 2);
    QVERIFY(!model.hasSelection());
    // The id, the posted-sale fact and the reference are cleared together; one left over from the
    // hidden row would let a command act on it.
    QCOMPARE(model.selectedId(), 0);
    QVERIFY(!model.selectionIsPostedSale());
    QCOMPARE(model.selectionReference(), QString());
}

void TestTableModel::selectionFacts_data()
{
    // The first column names an entry in the map of ids that the test fills; the others are the
    // facts expected of that document. References show the number without its leading zeros:
    // "0000000042" of type ФА becomes "ФА 42".
    QTest::addColumn<QString>("which");
    QTest::addColumn<bool>("draft");
    QTest::addColumn<bool>("storno");
    QTest::addColumn<bool>("clone");
    QTest::addColumn<bool>("sale");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("einvoice");
    QTest::newRow("posted sale") << "sale" << false << true << true << true << "ФА 42" << true;
    // Once reversed, a sale cannot be reversed again or sent, but it can still be copied into a
    // new document.
    QTest::newRow("reversed sale") << "reversed" << false << false << true << true << "ФА 43" << false;
    QTest::newRow("reversal") << "reversal" << false << false << false << true << "СТ 44" << false;
    QTest::newRow("draft purchase") << "draft" << true << false << true << false << "ФП 7" << false;
    // A credit note refers to its invoice and is exported as a UBL credit note; its storno brings the invoice back.
    QTest::newRow("posted credit note") << "credit" << false << true << false << true << "КИ 45" << true;
    // The invoice it credits whole stays issued, unlike one reversed by a storno.
    QTest::newRow("invoice credited whole") << "credited" << false << false << true << true << "ФА 46" << true;
    // Once the note's storno took it back, the note is reversed and the invoice stands again.
    QTest::newRow("credit note reversed") << "annulled" << false << false << false << true << "КИ 48" << false;
    QTest::newRow("invoice whose credit note is reversed") << "back" << false << true << true << true << "ФА 47" << true;
    // A credit note of lines names no document by storno_of; it is reversed and sent, never cloned.
    QTest::newRow("credit note of lines") << "lines" << false << true << false << true << "КИ 49" << true;
    // A cash-VAT protocol comes from its payment; a copy would charge its tax again.
    QTest::newRow("cash-VAT protocol") << "protocol" << false << true << false << false << "ПК 5" << false;
}

void TestTableModel::selectionFacts()
{
    QFETCH(QString, which);
    // The whole set of documents is created for each data row, although only one is looked at, so
    // the facts are read among unrelated documents as well.
    Session s;
    QHash<QString, qint64> ids;
    ids[QStringLiteral("sale")] = s.document(QStringLiteral("ФА"), QStringLiteral("sell"), QStringLiteral("0000000042"), true);
    ids[QStringLiteral("reversed")] = s.document(QStringLiteral("ФА"), QStringLiteral("sell"), QStringLiteral("0000000043"), true);
    // The reversal needs the id of the document it reverses, so that one has to be inserted first.
    // The link runs from the later document to the earlier; the reversed sale itself holds no
    // mark.
    ids[QStringLiteral("reversal")] = s.document(QStringLiteral("СТ"), QStringLiteral("sell"), QStringLiteral("0000000044"), true,
                                                 ids[QStringLiteral("reversed")]);
    ids[QStringLiteral("draft")] = s.document(QStringLiteral("ФП"), QStringLiteral("buy"), QStringLiteral("7"), false);
    const qint64 credited = s.document(QStringLiteral("ФА"), QStringLiteral("sell"), QStringLiteral("0000000046"), true);
    ids[QStringLiteral("credited")] = credited;
    ids[QStringLiteral("credit")] =
        s.document(QStringLiteral("КИ"), QStringLiteral("sell"), QStringLiteral("0000000045"), true, credited);
    // Start of a chain of three: the invoice 47, the credit note 48 that takes it back, and below
    // a storno of that note. The facts of the invoice follow from the whole chain: with its note
    // reversed, it can be reversed once more.
    ids[QStringLiteral("back")] = s.document(QStringLiteral("ФА"), QStringLiteral("sell"), QStringLiteral("0000000047"), true);
    ids[QStringLiteral("annulled")] = s.document(QStringLiteral("КИ"), QStringLiteral("sell"), QStringLiteral("0000000048"),
                                                 true, ids[QStringLiteral("back")]);
    s.document(QStringLiteral("СТ"), QStringLiteral("sell"), QStringLiteral("0000000048"), true,
               ids[QStringLiteral("annulled")]);
    ids[QStringLiteral("lines")] = s.document(QStringLiteral("КИ"), QStringLiteral("sell"), QStringLiteral("0000000049"), true);
    ids[QStringLiteral("protocol")] = s.document(QStringLiteral("ПК"), QStringLiteral("order"), QStringLiteral("5"), true);
    // The leading :: reaches the free function; the bare name would find this test slot of the
    // same name. An entry missing from the map would give id 0 and fail at the check of exists.
    const SelectionFacts facts = ::selectionFacts(*s.db, ids[which]);
    QVERIFY(facts.exists);
    QTEST(facts.draft, "draft");
    QTEST(facts.canStorno, "storno");
    QTEST(facts.canClone, "clone");
    QTEST(facts.sale, "sale");
    QTEST(facts.reference, "reference");
    QTEST(facts.einvoice, "einvoice");
}

void TestTableModel::goneDocument()
{
    Session s;
    QVERIFY(!::selectionFacts(*s.db, 999).exists);
    // The header inserted next is sound, but a query on its lines now fails. The facts must then
    // come back as for a document that is not there, not half filled from the header.
    s.db->exec(QStringLiteral("DROP TABLE document_lines"));
    const qint64 id = s.document(QStringLiteral("ФА"), QStringLiteral("sell"), QStringLiteral("1"), true);
    const SelectionFacts facts = ::selectionFacts(*s.db, id);
    QVERIFY(!facts.exists && !facts.draft && !facts.canClone && facts.reference.isEmpty());
}


void TestTableModel::routeKey_data()
{
    using R = TableModel::KeyRoute;
    // The rest is what the prefix leaves, further colons included: "form:partner:5" gives
    // "partner:5". A key that goes to the dispatcher keeps its full text instead.
    QTest::addColumn<QString>("key");
    QTest::addColumn<R>("route");
    QTest::addColumn<QString>("rest");
    QTest::newRow("go") << QStringLiteral("go:rep.tb") << R::Navigate << QStringLiteral("rep.tb");
    // The prefix decides by itself: with nothing after it the route is still Navigate, and the
    // rest is empty.
    QTest::newRow("go alone") << QStringLiteral("go:") << R::Navigate << QString();
    QTest::newRow("Go is no navigation") << QStringLiteral("Go:rep.tb") << R::Dispatch << QStringLiteral("Go:rep.tb");
    QTest::newRow("form") << QStringLiteral("form:partner:5") << R::Form << QStringLiteral("partner:5");
    QTest::newRow("ui") << QStringLiteral("ui:print") << R::UiAction << QStringLiteral("print");
    QTest::newRow("open company") << QStringLiteral("company:open:/d/a.orx") << R::OpenCompany << QStringLiteral("/d/a.orx");
    QTest::newRow("restore") << QStringLiteral("company:restore:/b/x.orx") << R::RestoreBackup << QStringLiteral("/b/x.orx");
    QTest::newRow("licence") << QStringLiteral("license:OFL-1.1.txt") << R::License << QStringLiteral("OFL-1.1.txt");
    // Keys without an argument have to match whole. One more character, as in the longer variants
    // below, and the key goes to the dispatcher unchanged.
    QTest::newRow("verify") << QStringLiteral("company:verifyBackups") << R::VerifyBackups << QString();
    QTest::newRow("backup") << QStringLiteral("company:backupNow") << R::BackupNow << QString();
    QTest::newRow("backup longer") << QStringLiteral("company:backupNow:x") << R::Dispatch
                                   << QStringLiteral("company:backupNow:x");
    QTest::newRow("sign out") << QStringLiteral("session:signOut") << R::SignOut << QString();
    QTest::newRow("sign out longer") << QStringLiteral("session:signOutAll") << R::Dispatch
                                     << QStringLiteral("session:signOutAll");
    QTest::newRow("run") << QStringLiteral("run:post:12") << R::Dispatch << QStringLiteral("run:post:12");
}

void TestTableModel::routeKey()
{
    QFETCH(QString, key);
    QFETCH(TableModel::KeyRoute, route);
    QFETCH(QString, rest);
    // The routing is static and looks at the text alone, so it needs no model, controller or
    // company here.
    const TableModel::RoutedKey routed = TableModel::routeKey(key);
    QCOMPARE(routed.route, route);
    QCOMPARE(routed.rest, rest);
}

void TestTableModel::runKey()
{
    // Built before any Session exists and used across two of them, so the model must look for the
    // controller when a key runs and not keep the one it found first.
    TableModel model;
    QSignalSpy navigate(&model, &TableModel::navigateRequested);
    QSignalSpy form(&model, &TableModel::formRequested);
    QSignalSpy ui(&model, &TableModel::uiActionRequested);
    // No controller, then no company: nothing runs, navigation neither.
    QVERIFY(!model.runKey(QStringLiteral("go:rep.tb")));
    {
        // The controller exists in this block, but the failed opening leaves it without a company,
        // and keys are refused just as without a controller.
        Session s;
        // Has to stand before the call that logs. It also demands the warning: Qt Test fails the
        // test if the expected message never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot open company ")));
        QVERIFY(!s.session.openCompany(s.dir.filePath(QStringLiteral("empty.orx")), false));
        QVERIFY(!model.runKey(QStringLiteral("go:rep.tb")));
        QVERIFY(!model.runKey(QStringLiteral("run:x")));
    }
    QVERIFY(navigate.isEmpty());

    Session s;
    QSignalSpy toasts(&s.session, &AppController::toastRequested);
    // An empty key is refused without a toast; the check that there are no toasts further down
    // covers this call too.
    QVERIFY(!model.runKey(QString()));
    QVERIFY(model.runKey(QStringLiteral("go:rep.tb")));
    QVERIFY(model.runKey(QStringLiteral("form:partner:5")));
    QVERIFY(model.runKey(QStringLiteral("ui:print")));
    QCOMPARE(navigate.size(), 1);
    QCOMPARE(navigate.at(0).at(0).toString(), QStringLiteral("rep.tb"));
    QCOMPARE(form.at(0).at(0).toString(), QStringLiteral("partner:5"));
    QCOMPARE(ui.at(0).at(0).toString(), QStringLiteral("print"));
    QVERIFY(toasts.isEmpty());

    // Company and session keys run on the controller, which tells the outcome itself; signing out always succeeds.
    QVERIFY(model.runKey(QStringLiteral("company:open:") + s.dir.filePath(QStringLiteral("company.orx"))));
    QVERIFY(model.runKey(QStringLiteral("session:signOut")));
    // Opening the file that is already open counts as a success, and so does signing out where no
    // passwords are set. Both messages therefore come without the error mark.
    QCOMPARE(messages(toasts),
             (QStringList{QStringLiteral("Фирмата вече е отворена."),
                          QStringLiteral("Без пароли няма вход и изход. Задайте пароли във Файл › Потребители и права.")}));

    // The rest goes to the action dispatcher: its refusal is shown as an error and nothing reloads.
    QSignalSpy changed(&s.session, &AppController::documentsChanged);
    // Drops the two messages above, so that the next comparison holds only the refusals.
    toasts.clear();
    QVERIFY(!model.runKey(QStringLiteral("run:x")));
    QVERIFY(!model.runKey(QStringLiteral("close")));
    // March with January and February open: the period service's own refusal, unchanged.
    QCOMPARE(messages(toasts), (QStringList{QStringLiteral("! Непознато действие."),
                                            QStringLiteral("! Първо приключете период 01.2026.")}));
    QVERIFY(changed.isEmpty());

    // A success reloads every table before its message.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // January and February are added and closed, and "month < 3" leaves March open. That lifts the
    // refusal seen before, and the same key now succeeds.
    s.db->exec(QStringLiteral("INSERT INTO periods (year, month) VALUES (2026, 1), (2026, 2)"));
    s.db->exec(QStringLiteral("UPDATE periods SET status = 'closed' WHERE month < 3"));
    QVERIFY(model.runKey(QStringLiteral("close")));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(messages(toasts).constLast(), QStringLiteral("Приключен и заключен период 03.2026"));
}

void TestTableModel::exportTo_data()
{
    // The head is what the file must begin with, enough to tell the formats apart without
    // comparing contents that may vary.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("head");
    // The CSV starts with the UTF-8 byte order mark, then the title on a line of its own, ended by
    // CR and LF.
    QTest::newRow("csv") << QStringLiteral("csv") << QByteArray("\xEF\xBB\xBF") + QStringLiteral("Салда\r\n").toUtf8();
    QTest::newRow("json") << QStringLiteral("json") << QByteArray("{\n    \"columns\"");
    // An xlsx file is a ZIP archive, and these four bytes open the first entry of one.
    QTest::newRow("xlsx") << QStringLiteral("xlsx") << QByteArray("PK\x03\x04");
    // The format is compared with its case, and one that is not recognised is written as xlsx:
    // "PDF" yields a ZIP archive and not a PDF.
    QTest::newRow("PDF in capitals is xlsx") << QStringLiteral("PDF") << QByteArray("PK\x03\x04");
    QTest::newRow("pdf") << QStringLiteral("pdf") << QByteArray("%PDF");
}

void TestTableModel::exportTo()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, head);
    Session s;
    QSignalSpy toasts(&s.session, &AppController::toastRequested);
    TableModel::setBuilderLookup(withReport);
    TableModel model;
    model.setView(QStringLiteral("rep.x"));
    // The hook can go as soon as setView returns: the table is already built, and the export works
    // from it.
    TableModel::setBuilderLookup(nullptr);
    QVERIFY(model.available());
    // The name is the table's title with the format appended just as given, capitals included, so
    // "PDF" suggests "Салда.PDF".
    QCOMPARE(model.suggestedExportUrl(format).fileName(), QStringLiteral("Салда.") + format);

    QTemporaryDir dir;
    // The path has no extension, so what is written can depend only on the format passed in. The
    // file goes under exactly this name.
    const QString path = dir.filePath(QStringLiteral("справка"));
    QVERIFY(model.exportTo(QUrl::fromLocalFile(path), format));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith(head));
    QCOMPARE(messages(toasts), QStringList{QStringLiteral("Справката е записана: ") + QDir::toNativeSeparators(path)});
}

void TestTableModel::exportRefused()
{
    Session s;
    QSignalSpy toasts(&s.session, &AppController::toastRequested);
    QTemporaryDir dir;
    TableModel model;
    QSignalSpy notices(&s.session, &AppController::noticeRequested);
    // No view built: nothing is written, the notice says there is nothing to export; the suggested name still
    // comes.
    const QString path = dir.filePath(QStringLiteral("a.csv"));
    // Without a table there is no title, so just the dot and the format remain.
    QCOMPARE(model.suggestedExportUrl(QStringLiteral("csv")).fileName(), QStringLiteral(".csv"));
    QVERIFY(!model.exportable());
    QVERIFY(!model.exportTo(QUrl::fromLocalFile(path), QStringLiteral("csv")));
    QVERIFY(!QFileInfo::exists(path));
    // Printing meets the same empty table and gives the same notice; on top of it comes an error
    // toast, which is the first one in the list at the end.
    QVERIFY(!model.printTable());
    // A table without rows: the same notice, no file.
    TableModel::setBuilderLookup(withEmptyReport);
    TableModel empty;
    empty.setView(QStringLiteral("rep.x"));
    TableModel::setBuilderLookup(nullptr);
    QVERIFY(empty.available());
    QCOMPARE(empty.rowCount(), 0);
    QVERIFY(!empty.exportTo(QUrl::fromLocalFile(path), QStringLiteral("xlsx")));
    QVERIFY(!QFileInfo::exists(path));
    // One notice each from the export without a view, the printing and the export of the empty
    // table. Asking for the suggested name or for exportable raises none.
    QCOMPARE(notices.size(), 3);
    // The const view keeps the range loop from detaching, that is copying, the spy's shared list.
    for (const QList<QVariant> &n : std::as_const(notices))
        QCOMPARE(n.at(0).toString(), QStringLiteral("Таблицата е празна: няма какво да се експортира."));

    // A folder that does not exist.
    model.setView(QStringLiteral("help.l"));
    QVERIFY(model.available());
    QVERIFY(!model.exportTo(QUrl::fromLocalFile(dir.filePath(QStringLiteral("няма/a.csv"))), QStringLiteral("csv")));
    QVERIFY(!model.exportTo(QUrl::fromLocalFile(dir.filePath(QStringLiteral("няма/a.pdf"))), QStringLiteral("pdf")));
    // The first message stems from printTable above. The other two are the CSV and the PDF export
    // into the missing folder, which fail with the same words.
    QCOMPARE(messages(toasts), (QStringList{QStringLiteral("! Справката не може да бъде подготвена за печат."),
                                          QStringLiteral("! Файлът не може да бъде записан."),
                                          QStringLiteral("! Файлът не може да бъде записан.")}));
}

// Where no program opens a PDF, the report is still written and the message says where it is.
void TestTableModel::printWithoutViewer()
{
    Session s;
    QSignalSpy toasts(&s.session, &AppController::toastRequested);
    TableModel model;
    // A view with rows, so that the printing gets past the check for an empty table and as far as
    // opening the file.
    model.setView(QStringLiteral("help.l"));
    // File addresses are sent to this object, which has no method "open". The opening thus fails
    // on any machine, whether or not it has a PDF program.
    QObject noViewer;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &noViewer, "open"); // a handler without the method
    // Qt's own message of the refused handler, which names the file, stays off the log.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("No such method")));
    // The result is kept and checked later: a failing check leaves the function at once, and the
    // handler, which is global, would stay pointing at a destroyed object.
    const bool printed = model.printTable();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QVERIFY(!printed);
    const QString prefix = QStringLiteral("! Справката е подготвена за печат, но няма програма, която да отвори файла: ");
    QCOMPARE(messages(toasts).size(), 1);
    const QString said = messages(toasts).constFirst();
    QVERIFY2(said.startsWith(prefix), qPrintable(said));
    // The path is taken from the message itself, so the test proves that the place told to the
    // user holds the file. Separators are turned back from the platform's form first.
    QFile written(QDir::fromNativeSeparators(said.mid(prefix.size())));
    QVERIFY(written.fileName().endsWith(QStringLiteral(".pdf")));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.read(5), QByteArray("%PDF-"));
}

void TestTableModel::background_data()
{
    QTest::addColumn<QString>("key");
    // The key also names its row. "rep.q:" is incomplete on purpose: its report has to be saved
    // first, and the test appends the id. "rep.gl:503" brings its argument along.
    for (const char *key : {"rep.q:", "rep.seg", "rep.cmp", "rep.kpi", "rep.cff", "rep.tb", "rep.gl:503", "rep.ch",
                            "rep.an", "rep.cb", "rep.pc", "fs.b", "fs.pl", "fs.cf", "fs.eq", "fs.rat", "fs.nt",
                            "fs.nca", "fs.bkt", "rep.ad", "file.nt", "sales.age", "sales.rec", "buy.age", "buy.pay", "fs.c",
                            "file.bi"})
        QTest::newRow(key) << QString::fromLatin1(key);
}

// Over the demo company, a heavy view is built on a worker thread over a read-only connection (a builder that
// wrote would fail there) into the rows the interface thread builds.
void TestTableModel::background()
{
    QFETCH(QString, key);
    QTemporaryDir dir;
    AppController session;
    QVERIFY(session.openCompany(dir.filePath(QStringLiteral("demo.orx")), true));
    const Database &db = *session.database();
    // A user-defined report needs a saved definition, here debit and credit by account and month.
    // Its id completes the key, as in "rep.q:1" for an id of 1.
    if (key == QLatin1String("rep.q:")) {
        ReportSpec spec;
        spec.name = QStringLiteral("По сметки и месеци");
        spec.groups = {QStringLiteral("account"), QStringLiteral("month")};
        spec.measures = {QStringLiteral("debit"), QStringLiteral("credit")};
        const OpResult saved = ReportBuilder(db, session.userName()).save(spec);
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        key += QString::number(saved.id);
    }
    // Guards the list itself: a light view would be built at once and the checks of busy below
    // would say nothing about workers.
    QVERIFY(views::heavyView(key));
    TableModel model;
    // Set before the view so that the one build already covers the year to date, as the direct
    // build below does.
    QCOMPARE(model.setRange(QStringLiteral("ytd")), QString());
    QSignalSpy busy(&model, &TableModel::busyChanged);
    model.setView(key);
    // The build's end reaches the model as an event on this thread, so busy stays true until the
    // test lets events run, however fast the worker is.
    QVERIFY(model.busy());
    QCOMPARE(model.emptyText(), QStringLiteral("Изчисляване на справката…"));
    QCOMPARE(session.jobText(), QStringLiteral("Изчисляване на справката…"));
    // The spy already holds the signal that busy began; wait asks for a further one and runs the
    // event loop meanwhile, for 20 seconds at most.
    QVERIFY(busy.wait(20000));
    QVERIFY(!model.busy());
    QVERIFY(session.jobText().isEmpty());

    const ReportRange year = ReportRange::yearToDate(session.periodStart());
    // Splits the argument off the key: "rep.gl:503" gives "503", and a key without a colon such as
    // "fs.b" gives an empty string.
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    const views::Context ctx{db, session.userName(), QString(), session.periodStart(), QDate::currentDate(),
                             colon < 0 ? QString() : key.mid(colon + 1), year.from, year.to, false};
    // The same view built on this thread with the same dates serves as the yardstick. An error
    // here would make the comparison worthless, so it is ruled out first.
    const views::BuiltView direct = views::buildView(key, views::builderFor(key), ctx, false);
    QVERIFY(direct.error.isEmpty());
    QVERIFY(model.available());
    QCOMPARE(model.title(), direct.table.title);
    QCOMPARE(model.subtitle(), direct.table.subtitle);
    QCOMPARE(model.emptyText(), direct.table.emptyText);
    QCOMPARE(model.table().columns.size(), direct.table.columns.size());
    QCOMPARE(rowTexts(model.table()), rowTexts(direct.table));
    // A table without rows passes only if it says why it is empty.
    QVERIFY(model.rowCount() > 0 || !direct.table.emptyText.isEmpty());
}

// While the builder waits for the test, the interface thread answers: the model is busy, the status bar says so,
// and a reload of the same view keeps its rows shown until the new ones come.
void TestTableModel::backgroundFreesInterface()
{
    Session s;
    // Starts without permits, so the builder stops at its acquire until the test releases one.
    // Each release lets exactly one build through.
    QSemaphore latch;
    segmentsLatch = &latch;
    TableModel::setBuilderLookup(withLatches);
    TableModel model;
    QSignalSpy busy(&model, &TableModel::busyChanged);
    model.setView(QStringLiteral("rep.seg"));
    QVERIFY(model.busy());
    // During the first build there are no rows to keep, yet the view counts as available, so the
    // waiting text can be shown. Export is refused meanwhile.
    QVERIFY(model.available());
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(s.session.jobText(), QStringLiteral("Изчисляване на справката…"));
    QVERIFY(!model.exportable());
    latch.release();
    QVERIFY(busy.wait());
    // Busy on and busy off, and no signal in between.
    QCOMPARE(busy.size(), 2);
    QVERIFY(builtOn != QThread::currentThreadId());
    QCOMPARE(model.title(), QStringLiteral("Сегменти"));
    QCOMPARE(model.rowCount(), 1);
    QVERIFY(s.session.jobText().isEmpty());

    // The first build used up the permit, so this one blocks again and the test can look at the
    // model in the middle of a reload.
    s.session.documentsModified();
    QVERIFY(model.busy());
    QCOMPARE(model.title(), QStringLiteral("Сегменти"));
    QCOMPARE(model.rowCount(), 1);
    // A light view is built at once and ends the wait.
    model.setView(QStringLiteral("help.l"));
    QVERIFY(!model.busy());
    QCOMPARE(model.title(), QStringLiteral("Лицензи"));
    QVERIFY(s.session.jobText().isEmpty());
    // The abandoned worker is still waiting. It must be let through before finishWorkers, which
    // would otherwise wait for it forever.
    latch.release();
    finishWorkers(model);
    // The report came in after the switch to the other view and was dropped.
    QCOMPARE(model.title(), QStringLiteral("Лицензи"));
    TableModel::setBuilderLookup(nullptr);
    // Cleared only after the worker has ended: the semaphore is a local variable and goes out of
    // scope here.
    segmentsLatch = nullptr;
}

// A newer reload supersedes a running build: the earlier table is dropped even when it comes last.
void TestTableModel::backgroundSuperseded()
{
    Session s;
    QSemaphore first;
    QSemaphore second;
    segmentsLatch = &first;
    comparisonLatch = &second;
    TableModel::setBuilderLookup(withLatches);
    TableModel model;
    QSignalSpy changed(&model, &TableModel::tableChanged);
    // Two workers run from here on, each held on a latch of its own. With a shared one the test
    // could not choose which ends first.
    model.setView(QStringLiteral("rep.seg"));
    model.setView(QStringLiteral("rep.cmp"));
    QVERIFY(model.busy());
    // The newer build ends first, and it alone may end the wait: busy must turn off although the
    // older worker is still held.
    second.release();
    QSignalSpy busy(&model, &TableModel::busyChanged);
    QVERIFY(busy.wait());
    QCOMPARE(model.title(), QStringLiteral("Сравнение"));
    // Forgets the signals of the views so far, so that one caused by the late table would stand
    // out.
    changed.clear();
    // Only now may the older build finish, which makes its table the last to arrive. The checks
    // below show that it neither signals nor replaces the newer one.
    first.release();
    finishWorkers(model);
    QVERIFY(changed.isEmpty());
    QVERIFY(!model.busy());
    QCOMPARE(model.title(), QStringLiteral("Сравнение"));
    QCOMPARE(model.rowCount(), 1);
    TableModel::setBuilderLookup(nullptr);
    segmentsLatch = comparisonLatch = nullptr;
}

// A build that fails shows its error in the table and in the status bar.
void TestTableModel::backgroundFails()
{
    Session s;
    QSignalSpy toasts(&s.session, &AppController::toastRequested);
    TableModel::setBuilderLookup(withLatches);
    TableModel model;
    QSignalSpy busy(&model, &TableModel::busyChanged);
    // This builder has no latch: it throws on the worker thread at once. The exception must be
    // caught there and carried over as a result, since one that leaves a thread ends the program.
    model.setView(QStringLiteral("rep.kpi"));
    QVERIFY(busy.wait());
    TableModel::setBuilderLookup(nullptr);
    QVERIFY(!model.busy());
    QCOMPARE(model.rowCount(), 0);
    // The text of the exception follows a fixed beginning, and the toast repeats the whole
    // sentence as an error.
    QCOMPARE(model.emptyText(), QStringLiteral("Справката не може да бъде изчислена: Файлът е зает."));
    QCOMPARE(messages(toasts), QStringList{QStringLiteral("! Справката не може да бъде изчислена: Файлът е зает.")});
    // A failed build must clear the status bar just as a finished one does, or it would go on
    // announcing a calculation that has ended.
    QVERIFY(s.session.jobText().isEmpty());
}

// A GUI application: the PDF export paints text.
QTEST_MAIN(TestTableModel)
#include "tst_tablemodel.moc"
