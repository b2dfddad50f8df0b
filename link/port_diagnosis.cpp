/*
 * Diagnoses why a port place may not serve, without opening its device: the checks run in a fixed
 * order, and the first one that fits sets the state and returns. stateName gives the state's short
 * word; text gives a sentence a technician can act on, and falls back to stateName for the states
 * it has no sentence for.
 */
#include "port_diagnosis.h"

#include "system_consoles.h"

#include "port_system.h"

PortDiagnosis DiagnosePort(const PortMap &map, const PortPlace &place)
{
    PortDiagnosis d;
    d.device = map.mappedPath(place);
    // No mapped device: the diagnosis returns with only its default fields.
    if (d.device.isEmpty())
        return d;
    // A stale link is checked before the device itself, whose path may now lead to another
    // program's terminal.
    if (map.isStaleLink(place)) {
        d.state = PortDiagnosis::State::Stale;
        return d;
    }
    if (IsPtyMultiplexer(d.device)) {
        d.state = PortDiagnosis::State::NotAPort;
        return d;
    }
    if (!IsTerminalDevice(d.device)) {
        d.state = PortDiagnosis::State::NotATerminal;
        return d;
    }
    if (IsConsole(d.device)) {
        d.state = PortDiagnosis::State::Console;
        return d;
    }
    // Decided without opening the device: opening a port can reset what hangs on it.
    const DeviceAccess access = AccessOf(d.device);
    if (access.denied) {
        d.state = PortDiagnosis::State::PermissionDenied;
        d.group = access.group;
        d.inGroup = access.inGroup;
        return d;
    }
    // A pseudo-terminal's slave is held open by whoever serves it, which is no sign of
    // another program using the port; a real device held by anyone else is.
    qint64 holder = FlockHolder(d.device);
    // The advisory lock is asked first, then Qt's lock file; 0 from each means no holder was
    // found.
    if (holder == 0)
        holder = LockFileHolder(d.device);
    // Only a real device falls back to whoever has it open; a pseudo-terminal reports no holder
    // unless it is locked.
    d.holderPid = holder != 0 ? holder : (IsPseudoTerminal(d.device) ? 0 : OpenedBy(d.device));
    if (d.holderPid != 0) {
        d.state = PortDiagnosis::State::Busy;
        d.holderName = ProcessName(d.holderPid);
        return d;
    }
    d.state = PortDiagnosis::State::Ok;
    return d;
}

QString PortDiagnosis::stateName() const
{
    switch (state) {
    case State::Ok:
        return QStringLiteral("ok");
    case State::Missing:
        return QStringLiteral("missing");
    case State::Stale:
        return QStringLiteral("stale");
    case State::NotATerminal:
        return QStringLiteral("not a terminal");
    case State::NotAPort:
        return QStringLiteral("not a port");
    case State::Console:
        return QStringLiteral("console");
    case State::PermissionDenied:
        return QStringLiteral("permission denied");
    case State::Busy:
        return QStringLiteral("busy");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

QString PortDiagnosis::text() const
{
    switch (state) {
    case State::Console:
        return QStringLiteral("console (skipped)");
    case State::Stale:
        return QStringLiteral("stale link: the simulated module that made it is gone, and "
                              "its device may be another program's terminal by now");
    case State::PermissionDenied:
        if (group.isEmpty())
            return QStringLiteral("permission denied: %1").arg(device);
        // Being in the group and still denied points at the device's own mode bits rather than at
        // membership.
        if (inGroup)
            return QStringLiteral("permission denied: %1 belongs to group %2, which you are in, "
                                  "but the device does not let the group read and write it")
                .arg(device, group);
        return QStringLiteral("permission denied: %1 belongs to group %2, which you are not in: "
                              "add yourself to group %2 and log in again")
            .arg(device, group);
    case State::Busy:
        return QStringLiteral("busy: held by %1 (PID %2)")
            .arg(holderName.isEmpty() ? QStringLiteral("a process") : holderName)
            .arg(holderPid);
    default:
        return stateName();
    }
}
