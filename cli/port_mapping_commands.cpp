/*
 * Points COM numbers at serial devices by writing links in the ports folder, and removes them
 * again. RunMap checks the device, creates the folder seeded with the system's ports when there is
 * none, and then writes the link. RunUnmap removes a link, and removes the folder once no links
 * remain. Refusals and write failures go to standard error with the usage status; what was done
 * goes to standard output.
 */
#include "port_mapping_commands.h"

#include "exit_status.h"
#include "config_folder.h"
#include "console_output.h"
#include "file_work_as_owner.h"
#include "port_links.h"
#include "port_map.h"
#include "stable_port_names.h"
#include "system_consoles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <utility>

namespace {

int refuse(const QString &reason)
{
    WriteTo(stderr, "tx4040: " + reason.toUtf8() + '\n');
    return ExitStatus::Usage;
}

void say(const QString &line)
{
    WriteTo(stdout, line.toUtf8() + '\n');
}

QString linkPath(const QString &folder, int portNumber)
{
    return PortLinks::linkPath(folder, portNumber);
}

// A reason not to map the device; empty where it may be mapped.
QString refusalOf(const QString &given, const QString &device)
{
    // The device is the canonical path, which is empty when the given path resolved to nothing.
    // The checks run in order: missing, not a terminal, then console. A console is refused under
    // either name, so a link that resolves to a console is caught too.
    if (device.isEmpty())
        return QStringLiteral("no such device: %1").arg(given);
    // For example, /dev/serial/by-id/x resolving to /dev/ttyUSB0 is named "/dev/serial/by-id/x
    // (/dev/ttyUSB0)". A path that is already canonical appears once.
    const QString named = device == given ? device : QStringLiteral("%1 (%2)").arg(given, device);
    if (!IsTerminalDevice(device))
        return QStringLiteral("%1 is not a serial device").arg(named);
    if (IsConsole(given) || IsConsole(device))
        return QStringLiteral("%1 is a system console: the program never writes to one").arg(named);
    return {};
}

// The system's list as it numbers the ports now: (n, device) for COM1, COM2 ...
QList<std::pair<int, QString>> systemPorts(const PortMap &system)
{
    QList<std::pair<int, QString>> ports;
    // Numbering stops at the first number with no device, so a gap ends the list. With COM1 and
    // COM3 mapped and COM2 not, only COM1 is returned.
    for (int n = 1;; ++n) {
        const QString device = system.mappedPath(n);
        if (device.isEmpty())
            return ports;
        ports.append({n, device});
    }
}

// Without a ports folder the system's list numbers the ports; the folder replaces that
// list, so it starts with a link for each port at the number the list gives it, or
// every other port would vanish and a remembered COM number would name another device.
// Says what it wrote; on failure takes it all back.
bool createPortsFolder(const QString &folder, int except, QString &error)
{
    // This is read before mkpath. While the folder does not exist, PortMap still numbers by the
    // system's list, which the folder replaces once it exists.
    const QList<std::pair<int, QString>> ports = systemPorts(PortMap(folder));
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot create the ports folder %1").arg(folder);
        return false;
    }
    QStringList written;
    QStringList lines{QStringLiteral("created the ports folder %1: from now on it alone numbers "
                                     "the ports, and an adapter plugged in later needs a tx4040 "
                                     "map; the system's ports keep their numbers")
                          .arg(folder)};
    for (const auto &[number, device] : ports) {
        // The caller writes this number's link itself, pointing at the device being mapped.
        if (number == except)
            continue;
        const QString path = linkPath(folder, number);
        const QString target = StablePortName(device);
        error = PortLinks::write(folder, number, target);
        if (!error.isEmpty()) {
            // Only the links this call wrote are removed. rmdir then takes the folder away only if
            // it is empty.
            for (const QString &link : std::as_const(written))
                QFile::remove(link);
            QDir().rmdir(folder);
            return false;
        }
        written << path;
        lines << QStringLiteral("COM%1 -> %2").arg(number).arg(target);
    }
    // Messages wait until every link is written, so a rolled-back folder is never reported.
    for (const QString &line : std::as_const(lines))
        say(line);
    return true;
}

} // namespace

int RunMap(int portNumber, const QString &device)
{
    // Under sudo, the user's folder is written as the user.
    const FileWorkAsOwner owner(linkPath(PortsFolder(), portNumber));
    const QString real = QFileInfo(device).canonicalFilePath();
    if (const QString refusal = refusalOf(device, real); !refusal.isEmpty())
        return refuse(refusal);

    const QString folder = PortsFolder();
    const QString path = linkPath(folder, portNumber);
    const QString target = StablePortName(real);
    QString was;
    QString error;
    // With no folder, was comes from the system's list, so the message names the device this
    // number had before.
    if (!PortMap(folder).usesPortsFolder()) {
        was = PortMap(folder).mappedPath(portNumber);
        if (!createPortsFolder(folder, portNumber, error))
            return refuse(error);
    } else {
        const QFileInfo existing(path);
        // A regular file at the link path is refused rather than overwritten.
        if (existing.exists() && !existing.isSymLink())
            return refuse(QStringLiteral("%1 is not a link; it is left as it is").arg(path));
        if (existing.isSymLink())
            was = existing.symLinkTarget();
    }
    error = PortLinks::write(folder, portNumber, target);
    if (!error.isEmpty())
        return refuse(error);
    say(was.isEmpty() ? QStringLiteral("COM%1 -> %2").arg(portNumber).arg(target)
                      : QStringLiteral("COM%1 -> %2 (was %3)").arg(portNumber).arg(target, was));
    return ExitStatus::Done;
}

int RunUnmap(int portNumber)
{
    const QString folder = PortsFolder();
    const FileWorkAsOwner owner(linkPath(folder, portNumber));
    const QString path = linkPath(folder, portNumber);
    const QFileInfo link(path);
    // Refusals are chosen in order: a non-link file at the path, no ports folder at all, then a
    // folder that lacks this link.
    if (!link.isSymLink()) {
        if (link.exists())
            return refuse(QStringLiteral("%1 is not a link; it is left as it is").arg(path));
        if (!PortMap(folder).usesPortsFolder())
            return refuse(QStringLiteral("COM%1 is not mapped: there is no ports folder, so the "
                                         "system's list numbers the ports")
                              .arg(portNumber));
        return refuse(QStringLiteral("COM%1 is not mapped in %2").arg(portNumber).arg(folder));
    }
    const QString was = link.symLinkTarget();
    if (const QString failure = PortLinks::remove(folder, portNumber); !failure.isEmpty())
        return refuse(failure);
    say(QStringLiteral("COM%1 removed (was %2)").arg(portNumber).arg(was));

    // An empty folder would still hide every port of the system's.
    if (!PortMap(folder).folderPortNumbers().isEmpty())
        return ExitStatus::Done;
    if (const QString why = PortLinks::removeFolder(folder); why.isEmpty()) {
        say(QStringLiteral("removed the ports folder %1: the system's list numbers the ports again")
                .arg(folder));
    } else {
        // The link is already gone here, so a folder that stays only draws a warning and the
        // status is still Done.
        WriteTo(stderr, QStringLiteral("tx4040: the ports folder %1 stays (%2), and while it is "
                                       "there the program sees none of the system's ports: "
                                       "remove it to use them\n")
                            .arg(folder, why)
                            .toUtf8());
    }
    return ExitStatus::Done;
}
