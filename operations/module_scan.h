#pragma once

#include "work_result.h"
#include "workflow_context.h"

// The scan behind "Scan Module": the remembered place first, then COM1 to COM16 at
// one setting each (list locked) or all twelve, then the module's version, mode and
// input polarity. Remembers where the module answered, and sets ModuleFound.
WorkResult ScanModule(WorkflowContext &context);

// Which ports a scan may touch. The window's scan takes them all; a front end may keep
// it to some ports, or to the remembered place alone.
struct ScanLimits
{
    static constexpr int HighestPort = 16;
    int firstPort = 1;
    int lastPort = HighestPort;
    // False: the remembered place only, no search after it.
    bool search = true;
    // False: the remembered place is tried only where it lies between the two ports.
    bool rememberedPlaceAnywhere = true;
    // The user named the one port searched: that its number names nothing is said as any
    // port's failure to open is, and its search leaves out the setting the remembered
    // place was just tried at.
    bool portNamed = false;

    bool includes(int port) const { return port >= firstPort && port <= lastPort; }
    // The search kept to the one port that the user named.
    static ScanLimits namedPort(int port)
    {
        ScanLimits limits;
        limits.firstPort = limits.lastPort = port;
        limits.rememberedPlaceAnywhere = false;
        limits.portNamed = true;
        return limits;
    }
};

WorkResult ScanModule(WorkflowContext &context, const ScanLimits &limits);
