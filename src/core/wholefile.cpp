#include "wholefile.h"

#include <QMutex>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <memory>
#include <vector>

namespace tuvel {

namespace {

QMutex &guardLock()
{
    static QMutex lock;
    return lock;
}

std::function<QString(const QString &)> &guardRule()
{
    static std::function<QString(const QString &)> rule;
    return rule;
}

// A file written beside its path that keeps the count and the last bytes written, for the check of a PDF's end.
class CountedSaveFile : public QSaveFile {
public:
    using QSaveFile::QSaveFile;

    qint64 written() const { return written_; }
    const QByteArray &tail() const { return tail_; }

protected:
    qint64 writeData(const char *data, qint64 length) override
    {
        const qint64 done = QSaveFile::writeData(data, length);
        if (done > 0) {
            written_ += done;
            const qint64 kept = std::min<qint64>(done, TailSize);
            tail_.append(data + done - kept, kept);
            tail_ = tail_.right(TailSize);
        }
        return done;
    }

private:
    static constexpr qint64 TailSize = 32;
    qint64 written_ = 0;
    QByteArray tail_;
};

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    if (const QString refusal = targetRefusal(path); !refusal.isEmpty()) {
        setError(error, refusal);
        return false;
    }
    // Qt 6.4's commit() takes the file for whole when the write of its buffer fails (a full disk): the buffer is
    // written out first, and a failure there keeps the earlier file.
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.flush() && out.commit())
        return true;
    setError(error, out.errorString());
    return false;
}

bool writeWholeFiles(const QList<std::pair<QString, QByteArray>> &files, QString *error, QString *failedPath)
{
    const auto failed = [&](const QString &path, const QString &reason) {
        setError(error, reason);
        if (failedPath)
            *failedPath = path;
        return false;
    };
    for (const auto &file : files) {
        if (const QString refusal = targetRefusal(file.first); !refusal.isEmpty())
            return failed(file.first, refusal);
    }
    // Every file written and its buffer written out before the first takes its name; those not committed go.
    std::vector<std::unique_ptr<QSaveFile>> outs;
    for (const auto &[path, bytes] : files) {
        outs.push_back(std::make_unique<QSaveFile>(path));
        QSaveFile &out = *outs.back();
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
            return failed(path, out.errorString());
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (!outs[size_t(i)]->commit())
            return failed(files.at(i).first, outs[size_t(i)]->errorString());
    }
    return true;
}

bool writeWholePdf(const QString &path, const std::function<bool(QPdfWriter &)> &paint, QString *error)
{
    if (const QString refusal = targetRefusal(path); !refusal.isEmpty()) {
        setError(error, refusal);
        return false;
    }
    CountedSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        setError(error, out.errorString());
        return false;
    }
    bool ended = false;
    {
        QPdfWriter writer(&out);
        ended = paint(writer);
    }
    // The writer's trailer ends with "%%EOF" and a line break: a file cut short lacks it.
    const bool whole = ended && out.written() > 0 && out.tail().trimmed().endsWith("%%EOF");
    if (whole && out.flush() && out.commit())
        return true;
    const QString reason = out.error() != QFileDevice::NoError ? out.errorString()
                           : !ended                            ? QStringLiteral("the painting did not end")
                                                               : QStringLiteral("the PDF is incomplete");
    out.cancelWriting();
    setError(error, reason);
    return false;
}

QString targetRefusal(const QString &path)
{
    std::function<QString(const QString &)> rule;
    {
        const QMutexLocker locker(&guardLock());
        rule = guardRule();
    }
    return rule ? rule(path) : QString();
}

void setTargetGuard(std::function<QString(const QString &)> guard)
{
    const QMutexLocker locker(&guardLock());
    guardRule() = std::move(guard);
}

} // namespace tuvel
