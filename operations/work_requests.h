#pragma once

#include "command_set.h"
#include "port_place.h"

#include <QList>
#include <QString>

struct SharedState;

// Where the module is talked to: its port, and the line setting as an index of the twelve
// (-1 for none of them: the port then keeps the setting it has).
struct ModulePlace
{
    PortPlace port;
    int settingIndex = -1;

    // The setting's mode string; empty for none of the twelve.
    QString setting() const;
    bool operator==(const ModulePlace &other) const = default;
};

// The place a scan last found the module at: ScanCommNo at ScanBaudRate, as the window's
// setting workflows and live I/O talk to it.
ModulePlace RememberedPlace(const SharedState &state);
// Where these facts say the module was read.
struct ModuleFacts;
ModulePlace PlaceOf(const ModuleFacts &facts);

// What each workflow is asked to do, as values taken from the window's controls at the
// click, or from a command line, a file or a batch.

// "Set Module ID": the two characters to send as the new ID.
struct IdRequest
{
    ModulePlace place;
    QString id;
};

// "Set Module Baud Rate (Reset)": the new setting's index; -1 where none is chosen.
struct SettingRequest
{
    ModulePlace place;
    int newIndex = -1;
};

// "Set Module Mode": the output mode, and the input polarity that goes with it.
struct ModeRequest
{
    ModulePlace place;
    OutputMode mode = OutputMode::Hold;
    FourFlags polarity{};
};

// "Factory Default".
struct FactoryRequest
{
    ModulePlace place;
};

// "Process Module": the outputs are read from the window at every cycle, as the operator
// changes them.
struct LiveRequest
{
    ModulePlace place;
};

// The ports a scan may touch: the window's takes COM1 to COM16; a front end may keep it
// to one port, or to the remembered place alone.
struct ScanLimits
{
    static constexpr int HighestPort = 16;
    // The ports the search goes through, in order.
    QList<PortPlace> ports = comPorts(1, HighestPort);
    // False: the remembered place only, no search after it.
    bool search = true;
    // False: the remembered place is tried only where it is among the ports.
    bool rememberedPlaceAnywhere = true;
    // The user named the one port searched: that it names nothing is said as any port's
    // failure to open is, and its search leaves out the setting the remembered place was
    // just tried at.
    bool portNamed = false;

    bool includes(const PortPlace &port) const { return ports.contains(port); }
    static QList<PortPlace> comPorts(int first, int last);
    // The search kept to the one port that the user named.
    static ScanLimits namedPort(const PortPlace &port);
};

// "Scan Module": with the lock box checked, every port is tried at the remembered setting
// only.
struct ScanRequest
{
    bool locked = true;
    ScanLimits limits;
};
