#pragma once

#include "port_place.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

class PortMap;

// Tells a wait for a device when to look again: when something changes in a folder where
// port n's device would come back (the nearest folder on the way to its ports-folder link
// that exists, and /dev), or after a slow poll's interval, for a change no notification
// reached. Between them nothing is looked at, so a long wait costs next to nothing.
class DeviceReturnWatch : public QObject
{
    Q_OBJECT

public:
    DeviceReturnWatch(const PortMap &ports, const PortPlace &port);

    // True once a folder changed or the poll's interval passed since the last look; the
    // folders watched follow what exists now.
    bool timeToLook();

    // Without notifications, a look this often.
    static constexpr qint64 PollEveryMs = 5000;

private:
    void watchWhatExists();

    const PortMap &m_ports;
    PortPlace m_port;
    QFileSystemWatcher m_watcher;
    bool m_changed = true;
    QElapsedTimer m_sinceLook;
};
