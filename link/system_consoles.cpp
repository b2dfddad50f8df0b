/*
 * Collects console device names from two texts as /dev paths, and tells whether a device path is a
 * console by fixed names, by that list or by HasConsoleNumber.
 */
#include "system_consoles.h"

#include "port_system.h"

#include <QRegularExpression>

namespace {

void addDevice(QStringList &devices, const QByteArray &name)
{
    // A name is a device in /dev, never a path of its own.
    if (name.isEmpty() || name.contains('/') || name.startsWith('.'))
        return;
    const QString device = QStringLiteral("/dev/") + QString::fromLocal8Bit(name);
    if (!devices.contains(device))
        devices.append(device);
}

} // namespace

QStringList ConsoleDevices(const QByteArray &procConsoles, const QByteArray &activeConsoles)
{
    QStringList devices;
    for (const QByteArray &line : procConsoles.split('\n')) {
        // A blank line simplifies to empty and splits into one empty word, which addDevice skips;
        // a line "ttyS0 -W- (EC p a)" gives /dev/ttyS0.
        const QList<QByteArray> words = line.simplified().split(' ');
        addDevice(devices, words.first());
    }
    // A name in both texts appears once, at its place from the first text.
    for (const QByteArray &name : activeConsoles.simplified().split(' '))
        addDevice(devices, name);
    return devices;
}

QStringList SystemConsoleDevices()
{
    return ConsoleDevices(ProcConsolesText(), ActiveConsolesText());
}

bool IsConsole(const QString &device)
{
    // tty followed by digits or nothing, so /dev/tty and /dev/tty1 match and /dev/ttyS0 does not;
    // the console list is rebuilt on each call that gets past these tests.
    static const QRegularExpression virtualConsole(QStringLiteral("^/dev/tty[0-9]*$"));
    return device == u"/dev/console" || virtualConsole.match(device).hasMatch() ||
           SystemConsoleDevices().contains(device) || HasConsoleNumber(device);
}
