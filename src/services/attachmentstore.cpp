#include "attachmentstore.h"

#include "core/database.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace tuvel {

namespace {

const QString Table = QStringLiteral("CREATE TABLE IF NOT EXISTS blobs (sha256 TEXT PRIMARY KEY, size INTEGER NOT NULL, "
                                     "data BLOB NOT NULL, text TEXT NOT NULL DEFAULT '') WITHOUT ROWID");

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
    Connection(const QString &path, bool create)
        : name_(QStringLiteral("orx-files-%1").arg(counter++))
    {
        if (!create && !QFile::exists(path))
            return;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        if (!db.open()) {
            error_ = db.lastError().text();
            return;
        }
        QSqlQuery table(db);
        if (!table.exec(Table)) {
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
    const QString &error() const { return error_; }
    // A statement prepared on the connection with its values bound; false when it did not run.
    bool run(QSqlQuery &q, const QString &sql, const QVariantList &values) const
    {
        q = QSqlQuery(QSqlDatabase::database(name_, false));
        if (!q.prepare(sql))
            return false;
        for (const QVariant &v : values)
            q.addBindValue(v);
        return q.exec();
    }

private:
    static inline std::atomic<quint32> counter{0};
    QString name_;
    QString error_;
    bool opened_ = false;
};

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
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

bool AttachmentStore::put(const QString &key, const QByteArray &data, const QString &text, QString *error) const
{
    if (path_.isEmpty()) {
        memory()[memoryKey_].insert(key, Blob{data, text});
        return true;
    }
    Connection c(path_, true);
    if (!c.opened()) {
        setError(error, QStringLiteral("Хранилището за прикачени файлове не може да бъде отворено: %1").arg(c.error()));
        return false;
    }
    QSqlQuery q;
    if (!c.run(q,
               QStringLiteral("INSERT INTO blobs (sha256, size, data, text) VALUES (?, ?, ?, ?) "
                              "ON CONFLICT (sha256) DO UPDATE SET text = excluded.text"),
               {key, qint64(data.size()), data, text.isNull() ? QStringLiteral("") : text})) {
        setError(error, QStringLiteral("Файлът не може да бъде записан в хранилището: %1").arg(q.lastError().text()));
        return false;
    }
    return true;
}

bool AttachmentStore::has(const QString &key) const
{
    if (path_.isEmpty())
        return memory().value(memoryKey_).contains(key);
    Connection c(path_, false);
    QSqlQuery q;
    return c.opened() && c.run(q, QStringLiteral("SELECT 1 FROM blobs WHERE sha256 = ?"), {key}) && q.next();
}

bool AttachmentStore::remove(const QString &key, QString *error) const
{
    if (path_.isEmpty()) {
        auto stores = memory().find(memoryKey_);
        if (stores != memory().end())
            stores->remove(key);
        return true;
    }
    Connection c(path_, false);
    if (!c.opened())
        return true;
    QSqlQuery q;
    if (c.run(q, QStringLiteral("DELETE FROM blobs WHERE sha256 = ?"), {key}))
        return true;
    setError(error, q.lastError().text());
    return false;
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
    Connection c(path_, false);
    QSqlQuery q;
    if (!c.opened() || !c.run(q, QStringLiteral("SELECT data FROM blobs WHERE sha256 = ?"), {key}) || !q.next())
        return std::nullopt;
    return q.value(0).toByteArray();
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
    Connection c(path_, false);
    if (!c.opened())
        return keys;
    QString sql = QStringLiteral("SELECT sha256 FROM blobs WHERE 1 = 1");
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
    QFile::remove(target);
    if (QFile::copy(path_, target))
        return true;
    setError(error, QStringLiteral("Хранилището за прикачени файлове не може да бъде копирано в %1.").arg(target));
    return false;
}

} // namespace tuvel
