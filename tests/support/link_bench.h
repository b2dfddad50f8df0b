#pragma once

#include "command_exchange.h"
#include "link_services.h"
#include "port_access.h"
#include "simulated_ports.h"

// Simulated ports in a private configuration folder, and the link on them: its port and
// the exchange over it, with the system's clock and sleep unless told otherwise.
struct LinkBench
{
    explicit LinkBench(const LinkServices &services = LinkServices::system())
        : port(ports.portMap(), services), exchange(port)
    {}

    SimulatedPorts ports;
    PortAccess port;
    CommandExchange exchange;
};
