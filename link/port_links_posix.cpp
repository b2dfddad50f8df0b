/*
 * Writes and removes the ports folder's COM<n> symbolic links with POSIX calls, giving an empty
 * string on success and a sentence with the system's reason on failure. write makes the link under
 * a temporary name and renames it over the final path, so the swap happens in one step. Both write
 * and remove then drop the link's owner record.
 */
#include "port_links.h"

#include "link_owner.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

namespace PortLinks {

QString linkPath(const QString &folder, int portNumber)
{
    return folder + QStringLiteral("/COM%1").arg(portNumber);
}

QString write(const QString &folder, int portNumber, const QString &target)
{
    const QString path = linkPath(folder, portNumber);
    // The process ID in the temporary name keeps two running instances apart: COM3 written by
    // process 4242 goes through .COM3.4242.new.
    const QByteArray temporary = QFile::encodeName(
        folder +
        QStringLiteral("/.COM%1.%2.new").arg(portNumber).arg(QCoreApplication::applicationPid()));
    ::unlink(temporary.constData()); // left by a run that was killed
    if (::symlink(QFile::encodeName(target).constData(), temporary.constData()) != 0 ||
        ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        // The reason is taken before unlink, which can overwrite errno.
        const QString why = QStringLiteral("cannot write %1: %2").arg(path, systemError());
        ::unlink(temporary.constData());
        return why;
    }
    // A simulated module takes over a link whose record names a process that is gone.
    LinkOwner::forget(path);
    return {};
}

QString remove(const QString &folder, int portNumber)
{
    const QString path = linkPath(folder, portNumber);
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        return QStringLiteral("cannot remove %1: %2").arg(path, systemError());
    LinkOwner::forget(path);
    return {};
}

QString removeFolder(const QString &folder)
{
    if (::rmdir(QFile::encodeName(folder).constData()) == 0)
        return {};
    // rmdir may report a folder that is not empty as ENOTEMPTY or as EEXIST; both give the same
    // sentence.
    return errno == ENOTEMPTY || errno == EEXIST ? QStringLiteral("it holds other files")
                                                 : systemError();
}

} // namespace PortLinks
