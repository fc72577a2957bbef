#include "attachmentstore.h"

#include "companyfiles.h"
#include "core/database.h"
#include "core/tempfiles.h"
#include "core/wholefile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>

namespace tuvel {

namespace attachmentsteps {

std::function<void(const char *)> stepDone;

void step(const char *name)
{
    if (stepDone)
        stepDone(name);
}

} // namespace attachmentsteps

namespace {

const QString Blobs = QStringLiteral("CREATE TABLE IF NOT EXISTS blobs (sha256 TEXT PRIMARY KEY, size INTEGER NOT NULL, "
                                     "data BLOB NOT NULL, text TEXT NOT NULL DEFAULT '') WITHOUT ROWID");
// The search texts apart from the bytes: a search that read them from `blobs` would walk every content's pages.
const QString Texts = QStringLiteral("CREATE TABLE IF NOT EXISTS texts (sha256 TEXT PRIMARY KEY, text TEXT NOT NULL) "
                                     "WITHOUT ROWID");
// The user_version of a side file whose texts are in `texts`; 0 for one that keeps them in `blobs.text`.
constexpr int TextsFormat = 1;

struct Blob {
    QByteArray data;
    QString text;
};

// The contents of the companies held in memory, by the company connection's name.
QHash<QString, QHash<QString, Blob>> &memory()
{
    static QHash<QString, QHash<QString, Blob>> stores;
    return stores;
}

// One connection to the side file for one operation; closed and unregistered when it goes.
class Connection {
public:
    enum class Mode {
        Create,   // creates a missing file
        Existing, // only a file that is there; brings one of the older format to the current one
        ReadOnly, // only a file that is there, never written
    };

    Connection(const QString &path, Mode mode)
        : name_(QStringLiteral("orx-files-%1").arg(counter++))
    {
        if (mode != Mode::Create && !QFile::exists(path))
            return;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        if (mode == Mode::ReadOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            error_ = db.lastError().text();
            return;
        }
        QSqlQuery version(db);
        if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next()) {
            error_ = version.lastError().text();
            return;
        }
        texts_ = version.value(0).toInt() >= TextsFormat;
        version = QSqlQuery();
        // A removed content leaves no bytes behind in the file: what is deleted is overwritten with zeros.
        if (mode != Mode::ReadOnly) {
            QSqlQuery zeroed(db);
            zeroed.exec(QStringLiteral("PRAGMA secure_delete = ON"));
        }
        if (texts_ || mode == Mode::ReadOnly) {
            opened_ = true;
            return;
        }
        if (upgrade(db)) {
            texts_ = true;
            opened_ = true;
            return;
        }
        // A file that cannot be brought forward (read only, or locked by another program) is still read and
        // written the older way, its texts beside the bytes.
        QSqlQuery table(db);
        if (!table.exec(Blobs)) {
            error_ = table.lastError().text();
            return;
        }
        opened_ = true;
    }
    ~Connection()
    {
        if (!QSqlDatabase::contains(name_))
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool opened() const { return opened_; }
    // The search texts are in the table `texts`.
    bool texts() const { return texts_; }
    const QString &error() const { return error_; }
    // A statement prepared on the connection with its values bound; false when it did not run.
    bool run(QSqlQuery &q, const QString &sql, const QVariantList &values = {}) const
    {
        q = QSqlQuery(QSqlDatabase::database(name_, false));
        if (!q.prepare(sql))
            return false;
        for (const QVariant &v : values)
            q.addBindValue(v);
        return q.exec();
    }
    // Runs the statements in one transaction; false, with the failing statement's error, when one did not run.
    // The side file is no company `Database`, so `transact` cannot hold it: its write lock is taken here.
    bool inTransaction(const std::function<bool(QSqlQuery &)> &work, QString *error) const
    {
        QSqlQuery q;
        if (!run(q, QStringLiteral("BEGIN IMMEDIATE"))) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
        if (work(q) && run(q, QStringLiteral("COMMIT")))
            return true;
        if (error)
            *error = q.lastError().text();
        QSqlQuery rollback;
        run(rollback, QStringLiteral("ROLLBACK"));
        return false;
    }

private:
    // Creates the tables of a new file, or moves the texts of a file of the older format into `texts`; every
    // content stays where it is. All or nothing.
    bool upgrade(const QSqlDatabase &db) const
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
            return false;
        const bool done = q.exec(Blobs) && q.exec(Texts)
            && q.exec(QStringLiteral("INSERT OR IGNORE INTO texts (sha256, text) SELECT sha256, text FROM blobs "
                                     "WHERE text <> ''"))
            && q.exec(QStringLiteral("PRAGMA user_version = %1").arg(TextsFormat)) && q.exec(QStringLiteral("COMMIT"));
        if (!done)
            q.exec(QStringLiteral("ROLLBACK"));
        return done;
    }

    static inline std::atomic<quint32> counter{0};
    QString name_;
    QString error_;
    bool opened_ = false;
    bool texts_ = false;
};

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

bool unopened(const Connection &c, QString *error)
{
    setError(error, QStringLiteral("хранилището не може да бъде отворено (%1)").arg(c.error()));
    return false;
}

} // namespace

AttachmentStore::AttachmentStore(const Database &db)
{
    const QString file = db.path();
    if (file.isEmpty() || file == QLatin1String(":memory:"))
        memoryKey_ = db.handle().connectionName();
    else
        path_ = pathFor(file);
}

AttachmentStore AttachmentStore::ofFile(const QString &companyPath)
{
    AttachmentStore store;
    store.path_ = pathFor(companyPath);
    return store;
}

QString AttachmentStore::sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString AttachmentStore::pathFor(const QString &companyPath)
{
    return companyPath + QStringLiteral("-files");
}

bool AttachmentStore::exists() const
{
    return path_.isEmpty() ? memory().contains(memoryKey_) : QFile::exists(path_);
}

bool AttachmentStore::readable(QString *error) const
{
    if (path_.isEmpty() || !QFile::exists(path_))
        return true;
    const Connection c(path_, Connection::Mode::Existing);
    return c.opened() || unopened(c, error);
}

bool AttachmentStore::put(const QString &key, const QByteArray &data, const QString &text, QString *error) const
{
    const QString searchText = text.isNull() ? QStringLiteral("") : text;
    if (path_.isEmpty()) {
        memory()[memoryKey_].insert(key, Blob{data, text});
        return true;
    }
    Connection c(path_, Connection::Mode::Create);
    if (!c.opened()) {
        setError(error, QStringLiteral("Хранилището за прикачени файлове не може да бъде отворено: %1").arg(c.error()));
        return false;
    }
    QString failure;
    const bool stored = c.inTransaction(
        [&](QSqlQuery &q) {
            if (!c.texts())
                return c.run(q,
                             QStringLiteral("INSERT INTO blobs (sha256, size, data, text) VALUES (?, ?, ?, ?) "
                                            "ON CONFLICT (sha256) DO UPDATE SET text = excluded.text"),
                             {key, qint64(data.size()), data, searchText});
            return c.run(q,
                         QStringLiteral("INSERT INTO blobs (sha256, size, data) VALUES (?, ?, ?) "
                                        "ON CONFLICT (sha256) DO NOTHING"),
                         {key, qint64(data.size()), data})
                && c.run(q,
                         QStringLiteral("INSERT INTO texts (sha256, text) VALUES (?, ?) "
                                        "ON CONFLICT (sha256) DO UPDATE SET text = excluded.text"),
                         {key, searchText});
        },
        &failure);
    if (!stored)
        setError(error, QStringLiteral("Файлът не може да бъде записан в хранилището: %1").arg(failure));
    return stored;
}

bool AttachmentStore::has(const QString &key) const
{
    if (path_.isEmpty())
        return memory().value(memoryKey_).contains(key);
    Connection c(path_, Connection::Mode::Existing);
    QSqlQuery q;
    return c.opened() && c.run(q, QStringLiteral("SELECT 1 FROM blobs WHERE sha256 = ?"), {key}) && q.next();
}

bool AttachmentStore::remove(const QString &key, QString *error) const
{
    return remove(QStringList{key}, error);
}

bool AttachmentStore::remove(const QStringList &keys, QString *error) const
{
    if (keys.isEmpty())
        return true;
    if (path_.isEmpty()) {
        auto stores = memory().find(memoryKey_);
        if (stores != memory().end()) {
            for (const QString &key : keys)
                stores->remove(key);
        }
        return true;
    }
    Connection c(path_, Connection::Mode::Existing);
    // Only a store that is not there has nothing to remove; one that cannot be opened still holds the contents.
    if (!c.opened())
        return !QFile::exists(path_) || unopened(c, error);
    return c.inTransaction(
        [&](QSqlQuery &q) {
            for (const QString &key : keys) {
                if (!c.run(q, QStringLiteral("DELETE FROM blobs WHERE sha256 = ?"), {key})
                    || (c.texts() && !c.run(q, QStringLiteral("DELETE FROM texts WHERE sha256 = ?"), {key})))
                    return false;
            }
            return true;
        },
        error);
}

std::optional<QByteArray> AttachmentStore::get(const QString &key) const
{
    if (path_.isEmpty()) {
        const auto stores = memory().constFind(memoryKey_);
        if (stores == memory().cend())
            return std::nullopt;
        const auto blob = stores->constFind(key);
        return blob == stores->cend() ? std::nullopt : std::optional<QByteArray>(blob->data);
    }
    Connection c(path_, Connection::Mode::Existing);
    QSqlQuery q;
    if (!c.opened() || !c.run(q, QStringLiteral("SELECT data FROM blobs WHERE sha256 = ?"), {key}) || !q.next())
        return std::nullopt;
    return q.value(0).toByteArray();
}

QString AttachmentStore::textOf(const QString &key) const
{
    if (path_.isEmpty())
        return memory().value(memoryKey_).value(key).text;
    Connection c(path_, Connection::Mode::Existing);
    QSqlQuery q;
    const QString sql = c.texts() ? QStringLiteral("SELECT text FROM texts WHERE sha256 = ?")
                                  : QStringLiteral("SELECT text FROM blobs WHERE sha256 = ?");
    if (!c.opened() || !c.run(q, sql, {key}) || !q.next())
        return {};
    return q.value(0).toString();
}

QSet<QString> AttachmentStore::keys() const
{
    QSet<QString> out;
    if (path_.isEmpty()) {
        const QHash<QString, Blob> blobs = memory().value(memoryKey_);
        for (auto it = blobs.cbegin(); it != blobs.cend(); ++it)
            out.insert(it.key());
        return out;
    }
    Connection c(path_, Connection::Mode::Existing);
    QSqlQuery q;
    if (!c.opened() || !c.run(q, QStringLiteral("SELECT sha256 FROM blobs")))
        return out;
    while (q.next())
        out.insert(q.value(0).toString());
    return out;
}

QStringList AttachmentStore::search(const QStringList &terms) const
{
    QStringList keys;
    if (terms.isEmpty())
        return keys;
    if (path_.isEmpty()) {
        const QHash<QString, Blob> blobs = memory().value(memoryKey_);
        for (auto it = blobs.cbegin(); it != blobs.cend(); ++it) {
            if (std::all_of(terms.cbegin(), terms.cend(),
                            [&](const QString &term) { return it->text.contains(term, Qt::CaseSensitive); }))
                keys << it.key();
        }
        return keys;
    }
    Connection c(path_, Connection::Mode::Existing);
    if (!c.opened())
        return keys;
    QString sql = c.texts() ? QStringLiteral("SELECT sha256 FROM texts WHERE 1 = 1")
                            : QStringLiteral("SELECT sha256 FROM blobs WHERE 1 = 1");
    QVariantList values;
    for (const QString &term : terms) {
        sql += QStringLiteral(" AND instr(text, ?) > 0");
        values << term;
    }
    QSqlQuery q;
    if (!c.run(q, sql, values))
        return keys;
    while (q.next())
        keys << q.value(0).toString();
    return keys;
}

bool AttachmentStore::copyTo(const QString &target, QString *error) const
{
    if (path_.isEmpty() || !QFile::exists(path_))
        return true;
    if (const QString refusal = targetRefusal(target); !refusal.isEmpty()) {
        setError(error, refusal);
        return false;
    }
    // Into a fresh file beside the target, which takes the target's name once whole: an earlier file stays as it
    // was when the copy fails.
    // Named as the run's leftover before it is made.
    const QString temp = newLeftover(target, QStringLiteral(".orx-part"));
    bool copied = false;
    if (!temp.isEmpty()) {
        // A copy through SQLite is whole even while another connection writes the file.
        Connection c(path_, Connection::Mode::Existing);
        QSqlQuery q;
        if (c.opened()) {
            copied = c.run(q, QStringLiteral("VACUUM INTO ?"), {temp});
        } else {
            // A file SQLite cannot read is kept as it is, for whoever can mend it.
            copied = companyfiles::copyInto(path_, temp);
        }
    }
    if (copied && companyfiles::replace(temp, target)) {
        releaseLeftover(temp);
        return true;
    }
    if (!temp.isEmpty()) {
        QFile::remove(temp);
        releaseLeftover(temp);
    }
    setError(error, QStringLiteral("Хранилището за прикачени файлове не може да бъде копирано в %1.").arg(target));
    return false;
}

QString AttachmentStore::verifyCopy(const QString &path, const QSet<QString> &keys)
{
    if (!QFile::exists(path))
        return QStringLiteral("прикачените файлове не са копирани до архива");
    Connection c(path, Connection::Mode::ReadOnly);
    if (!c.opened())
        return QStringLiteral("копието на прикачените файлове не се отваря (%1)").arg(c.error());
    QSqlQuery q;
    if (!c.run(q, QStringLiteral("PRAGMA integrity_check")) || !q.next())
        return QStringLiteral("копието на прикачените файлове не се чете (%1)").arg(q.lastError().text());
    const QString integrity = q.value(0).toString();
    if (integrity != QLatin1String("ok"))
        return QStringLiteral("копието на прикачените файлове е повредено (%1)").arg(integrity);
    if (!c.run(q, QStringLiteral("SELECT sha256 FROM blobs")))
        return QStringLiteral("копието на прикачените файлове не е хранилище на прикачени файлове");
    QSet<QString> missing = keys;
    while (q.next() && !missing.isEmpty())
        missing.remove(q.value(0).toString());
    if (!missing.isEmpty())
        return QStringLiteral("в копието на прикачените файлове липсват %1 файла").arg(missing.size());
    return {};
}

} // namespace tuvel
