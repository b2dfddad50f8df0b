#include "device_return_watch.h"

#include "port_map.h"

#include <QFileInfo>

namespace {

// The folder itself where it exists, else the nearest one above it that does.
QString nearestExistingFolder(QString path)
{
    while (!QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            return {};
        path = parent;
    }
    return path;
}

} // namespace

DeviceReturnWatch::DeviceReturnWatch(const PortMap &ports, const PortPlace &port)
    : m_ports(ports), m_port(port)
{
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_changed = true; });
}

bool DeviceReturnWatch::timeToLook()
{
    if (!m_changed && m_sinceLook.isValid() && m_sinceLook.elapsed() < PollEveryMs)
        return false;
    m_changed = false;
    m_sinceLook.start();
    watchWhatExists();
    return true;
}

void DeviceReturnWatch::watchWhatExists()
{
    // The link's folder, or what is left of the way to it: a simulator that ended took
    // the ports folder with it, and the next one makes it again.
    QStringList folders{QStringLiteral("/dev")};
    if (m_port.isComNumber()) {
        const QString folder = nearestExistingFolder(m_ports.portsFolder());
        if (!folder.isEmpty())
            folders << folder;
    }
    const QStringList watched = m_watcher.directories();
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
    m_watcher.addPaths(folders);
}
