#pragma once

#include "port_place.h"

#include <QList>
#include <QString>

// Turns the program's ports into devices. The scan searches COM1 to COM16; on Linux a
// number n is the entry "COM<n>" of a ports folder that links to a serial device (any n
// from 1), or, where there is no such folder, the n-th of the serial ports that the
// system reports, in natural order of their device names. A device given by its path is
// that device.
class PortMap
{
public:
    // portsFolder: where the COM<n> links live; it need not exist.
    explicit PortMap(QString portsFolder);

    // The device to open for the port, resolved to its real path, or empty when it names
    // no terminal device (no entry, a dangling link, a regular file ...), a console, or
    // is a link left by a simulated module that is gone.
    QString devicePath(const PortPlace &place) const;
    // What the port names before any check of what it is: the resolved entry of the
    // ports folder, the system's n-th port, or the given device; empty when it names
    // nothing (no entry, a dangling link, a number past the system's list).
    QString mappedPath(const PortPlace &place) const;
    // True for a ports-folder link whose record names a simulated module that no longer
    // runs (link_owner.h).
    bool isStaleLink(const PortPlace &place) const;
    // The pty line library that the simulated module which runs behind the port
    // recorded: its pseudo-terminal carries parity only for a program run with that
    // library. Empty where no simulator runs there.
    QString simulatorLineLibrary(const PortPlace &place) const;
    // True when the ports folder decides, false when the system's list does.
    bool usesPortsFolder() const;
    // The numbers n of the ports folder's COM<n> entries, in order.
    QList<int> folderPortNumbers() const;
    // What a search of every port goes through: the ports folder's entries, or COM1 to
    // COM16 where the system's list decides.
    QList<int> numbersToSearch() const;
    static constexpr int HighestSystemPort = 16;
    // Where the ports folder exists and names no port, which hides every real adapter
    // from the program: a sentence that says so and what to do; else nothing.
    QString emptyFolderWarning() const;

    const QString &portsFolder() const { return m_portsFolder; }

    // The COM number that names this device (compared as real paths), among COM1 to
    // COM16 and the ports folder's entries; 0 for none.
    int numberOf(const QString &device) const;
    // The place of a device given by its path: its COM number where one names it, else
    // the device itself.
    PortPlace placeOf(const QString &device) const;

private:
    QString m_portsFolder;
};

// Natural order of device names: ttyS2 before ttyS10.
bool NaturalLess(const QString &a, const QString &b);
