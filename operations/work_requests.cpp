/*
 * Turns mode strings into indexes of the baud-rate list and back for ModulePlace, and builds the
 * port lists that ScanLimits searches.
 */
#include "work_requests.h"

#include "baud_rate_modes.h"
#include "module_facts.h"
#include "shared_state.h"

QString ModulePlace::setting() const
{
    return BaudRateModes().value(settingIndex);
}

ModulePlace RememberedPlace(const SharedState &state)
{
    // indexOf gives -1 for a mode string not in the list, which is the index for none: the port
    // then keeps its own setting.
    return {state.ScanCommNo, int(BaudRateModes().indexOf(state.ScanBaudRate))};
}

ModulePlace PlaceOf(const ModuleFacts &facts)
{
    const PortPlace port = facts.port > 0 ? PortPlace(facts.port) : PortPlace::device(facts.device);
    return {port, int(BaudRateModes().indexOf(facts.setting))};
}

QList<PortPlace> ScanLimits::comPorts(int first, int last)
{
    QList<PortPlace> ports;
    for (int n = first; n <= last; ++n)
        ports.append(n);
    return ports;
}

ScanLimits ScanLimits::namedPort(const PortPlace &port)
{
    ScanLimits limits;
    limits.ports = {port};
    limits.rememberedPlaceAnywhere = false;
    limits.portNamed = true;
    return limits;
}
