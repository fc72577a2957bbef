// The identity of a file that a rename or a hard link keeps (fileIdentity of core/tempfiles.h), on each system.

#ifdef _WIN32
// GetVolumeInformationByHandleW is declared from Windows Vista on.
#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0600
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include "core/tempfiles.h"
#include "core/tempfiles_p.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace tuvel {

namespace {

#ifdef _WIN32
// The volume, the file's number where the file system keeps it across a rename (NTFS, ReFS; not FAT, which numbers
// a file by its place in the folder), the size, and the time of the last write, to 100 ns. The time of the making is
// left out: NTFS and FAT give a file that takes a name within seconds of its earlier file leaving it the earlier
// file's time of making, so a file placed over an earlier one would no longer be told as itself.
struct WindowsIdentity {
    unsigned long long volume = 0;
    unsigned long long index = 0;
    bool lastingIndex = false;
    unsigned long long size = 0;
    unsigned long long written = 0;
};

bool windowsIdentity(const wchar_t *path, WindowsIdentity *identity)
{
    // The attributes alone are read, which no other program's sharing of the file refuses; a link is not followed.
    const HANDLE handle = CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD flags = 0;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    const bool lasting = known
                         && GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) != 0
                         && (flags & FILE_SUPPORTS_OPEN_BY_FILE_ID) != 0;
    CloseHandle(handle);
    // A link has its own number and times, never those of the file it names.
    if (!known || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    const auto wide = [](DWORD high, DWORD low) { return (static_cast<unsigned long long>(high) << 32) | low; };
    identity->volume = info.dwVolumeSerialNumber;
    identity->lastingIndex = lasting;
    identity->index = lasting ? wide(info.nFileIndexHigh, info.nFileIndexLow) : 0;
    identity->size = wide(info.nFileSizeHigh, info.nFileSizeLow);
    identity->written = wide(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
    return true;
}
#endif

// The system's own identity of the file; empty where it tells none.
QString systemIdentity(const QString &path)
{
    if (path.isEmpty())
        return {};
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
#ifdef Q_OS_DARWIN
    const struct timespec &written = st.st_mtimespec;
#else
    const struct timespec &written = st.st_mtim;
#endif
    return QStringLiteral("%1:%2:%3:%4.%5")
        .arg(qulonglong(st.st_dev))
        .arg(qulonglong(st.st_ino))
        .arg(qlonglong(st.st_size))
        .arg(qlonglong(written.tv_sec))
        .arg(qlonglong(written.tv_nsec), 9, 10, QLatin1Char('0'));
#elif defined(_WIN32)
    WindowsIdentity identity;
    const QString native = QDir::toNativeSeparators(path);
    if (!windowsIdentity(reinterpret_cast<const wchar_t *>(native.utf16()), &identity))
        return {};
    return QStringLiteral("w:%1:%2:%3:%4")
        .arg(qulonglong(identity.volume))
        .arg(identity.lastingIndex ? QString::number(qulonglong(identity.index)) : QStringLiteral("-"))
        .arg(qulonglong(identity.size))
        .arg(qulonglong(identity.written));
#else
    return {};
#endif
}

// Where the system tells none, or the file cannot be asked through it.
QString identityOf(const QString &path)
{
    const QString own = systemIdentity(path);
    return own.isEmpty() ? runfiles::portableIdentity(path) : own;
}

} // namespace

namespace runfiles {

QString portableIdentity(const QString &path)
{
    // The time of the last change of its metadata is left out, since the rename itself changes it, and so is the time
    // of its making, which a file system may give the file from the earlier file of its name.
    const QFileInfo file(path);
    if (path.isEmpty() || file.isSymLink() || !file.isFile())
        return {};
    return QStringLiteral("q:%1:%2").arg(file.size()).arg(file.lastModified().toMSecsSinceEpoch());
}

QString (*fileIdentityOf)(const QString &path) = identityOf;

} // namespace runfiles

QString fileIdentity(const QString &path)
{
    return runfiles::fileIdentityOf(path);
}

QString fileNode(const QString &path)
{
    if (path.isEmpty())
        return {};
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QStringLiteral("%1:%2").arg(qulonglong(st.st_dev)).arg(qulonglong(st.st_ino));
#elif defined(_WIN32)
    WindowsIdentity identity;
    const QString native = QDir::toNativeSeparators(path);
    if (!windowsIdentity(reinterpret_cast<const wchar_t *>(native.utf16()), &identity) || !identity.lastingIndex)
        return {};
    return QStringLiteral("w%1:%2").arg(qulonglong(identity.volume)).arg(qulonglong(identity.index));
#else
    return {};
#endif
}

} // namespace tuvel
