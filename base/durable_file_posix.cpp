/*
 * Turns the DurableFile functions into POSIX calls: fsync for a file and for its folder, fchown
 * and fchmod to carry over the replaced file's owner and mode, and link for a second name.
 * Failures come back as strerror text or false, or go unreported where the function returns
 * nothing.
 */
#include "durable_file.h"

#include "unique_fd.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

namespace DurableFile {

QString Sync(int fd)
{
    return ::fsync(fd) == 0 ? QString() : systemError();
}

void SyncFolderOf(const QString &filePath)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(filePath).absolutePath());
    const UniqueFd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.isValid())
        ::fsync(fd.get());
}

void KeepOwnerAndMode(int fd, const QString &replaced)
{
    struct stat old = {};
    struct stat fresh = {};
    // Where the replaced file is gone or either stat fails, the new file keeps its own owner and
    // mode.
    if (::stat(QFile::encodeName(replaced).constData(), &old) != 0 || ::fstat(fd, &fresh) != 0)
        return;
    // The fchown result is dropped: where it is refused, the owner stays as it was, while the mode
    // is still copied below.
    if (old.st_uid != fresh.st_uid || old.st_gid != fresh.st_gid) [[maybe_unused]]
        const int given = ::fchown(fd, old.st_uid, old.st_gid);
    ::fchmod(fd, old.st_mode & 07777);
}

QString CopyMode(int fromFd, int toFd)
{
    struct stat status = {};
    // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits of st_mode.
    if (::fstat(fromFd, &status) != 0 || ::fchmod(toFd, status.st_mode & 07777) != 0)
        return systemError();
    return {};
}

bool HardLink(const QString &existing, const QString &secondName)
{
    return ::link(QFile::encodeName(existing).constData(),
                  QFile::encodeName(secondName).constData()) == 0;
}

} // namespace DurableFile
