#include "port_enumeration.h"

#include "port_map.h"
#include "port_system.h"
#include "system_consoles.h"

#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>

QString SystemPortDevice(int portNumber)
{
    // A system console is no port of the program's: a probe frame would land on it.
    const QStringList consoles = SystemConsoleDevices();
    QStringList devices;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        const QString device = info.systemLocation();
        if (!consoles.contains(device) && !consoles.contains(QFileInfo(device).canonicalFilePath()))
            devices.append(device);
    }
    std::sort(devices.begin(), devices.end(), NaturalLess);
    if (portNumber < 1 || portNumber > devices.size())
        return {}; // past the system's list: nothing to open
    return devices.at(portNumber - 1);
}

bool IsPortDevice(const QString &device)
{
    return IsTerminalDevice(device) && !IsConsole(device);
}
