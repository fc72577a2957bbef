/*
 * Reads the time a backup was made from the end of its file name and sorts backups by it. Both
 * `newestFirst` overloads share one sort, which ranks through `stamped`, and the caller passes
 * `now`, so one call measures every name against the same moment.
 */
#include "backupstamps.h"

#include "companyregistry.h"

#include <algorithm>
#include <utility>

namespace tuvel {

std::function<QDateTime()> backupClock = [] { return QDateTime::currentDateTime(); };

namespace backupstamps {

// Its length also cuts the stamp off a name, so each field must print as wide as its pattern.
const QString Format = QStringLiteral("yyyyMMdd-HHmmss");

namespace {

// How far past the clock a backup made now may be stamped.
constexpr int DriftSecs = 1000;

// Where a backup comes in the order: its kind (accepted, ahead, without a stamp), then its stamp, the latest first.
std::pair<int, QDateTime> rank(const QFileInfo &file, const QDateTime &now)
{
    const QDateTime stamp = stamped(file);
    if (!stamp.isValid())
        return {2, stamp};
    // With `now` at 12:00:00, a stamp up to 12:16:40 is still kind 0.
    return {stamp <= now.addSecs(DriftSecs) ? 0 : 1, stamp};
}

template <typename T, typename FileOf>
void sortNewestFirst(QList<T> &list, const QDateTime &now, FileOf fileOf)
{
    QList<std::pair<std::pair<int, QDateTime>, T>> ranked;
    ranked.reserve(list.size());
    for (const T &item : std::as_const(list))
        ranked.append({rank(fileOf(item), now), item});
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
        // Kinds ascend while stamps descend; names without a stamp tie, so the stable sort keeps
        // their order.
        return a.first.first != b.first.first ? a.first.first < b.first.first : a.first.second > b.first.second;
    });
    list.clear();
    for (const auto &item : std::as_const(ranked))
        list.append(item.second);
}

} // namespace

QDateTime stamped(const QFileInfo &file)
{
    const QString name = file.completeBaseName();
    const qsizetype length = Format.size();
    // "firm-20240131-101500" has 20 characters, so the hyphen is looked for at index 4; the size
    // check keeps that index from going negative.
    if (name.size() <= length || name.at(name.size() - length - 1) != QLatin1Char('-'))
        return {};
    return QDateTime::fromString(name.right(length), Format);
}

QDateTime accepted(const QFileInfo &file, const QDateTime &now)
{
    const QDateTime stamp = stamped(file);
    return stamp.isValid() && stamp <= now.addSecs(DriftSecs) ? stamp : QDateTime();
}

void newestFirst(QFileInfoList &files, const QDateTime &now)
{
    sortNewestFirst(files, now, [](const QFileInfo &file) -> const QFileInfo & { return file; });
}

void newestFirst(QList<BackupEntry> &backups, const QDateTime &now)
{
    sortNewestFirst(backups, now, [](const BackupEntry &backup) { return QFileInfo(backup.path); });
}

} // namespace backupstamps

} // namespace tuvel
