#pragma once

#include "command_exchange.h"
#include "message_table.h"
#include "recording_window.h"
#include "simulated_ports.h"
#include "stored_settings.h"
#include "workflow_context.h"
#include "workflows.h"

#include <functional>

// Everything a workflow needs, on simulated ports in a private configuration folder:
// the state as loaded from the stored settings there, a recording window, the link.
class WorkflowBench
{
public:
    // services: the link's clocks, sleeps and message pump; the system's by default.
    explicit WorkflowBench(const LinkServices &services = LinkServices::system());

    QString settingsPath() const;
    // Writes these values as a scan would have, and loads them as a start would.
    void remember(int portNumber, int settingIndex, const QString &modeString);
    // The values a new start of the program would load.
    SharedState storedState() const;
    // The state as after a scan that found the module at that port and setting.
    void foundAt(int portNumber, int settingIndex);

    // The line settings of every request that reached that port, in order.
    static QStringList requestSettings(const SimulatedModule &module);

    // A workflow run as a click on its button runs it: with the request the window makes of
    // its controls at the click.
    WorkResult run(WorkResult (*workflow)(WorkflowContext &, const ScanRequest &))
    {
        return workflow(context, window.scanRequest());
    }
    WorkResult run(WorkResult (*workflow)(WorkflowContext &, const IdRequest &))
    {
        return workflow(context, window.idRequest());
    }
    WorkResult run(WorkResult (*workflow)(WorkflowContext &, const SettingRequest &))
    {
        return workflow(context, window.settingRequest());
    }
    WorkResult run(WorkResult (*workflow)(WorkflowContext &, const ModeRequest &))
    {
        return workflow(context, window.modeRequest());
    }
    WorkResult run(WorkResult (*workflow)(WorkflowContext &, const FactoryRequest &))
    {
        return workflow(context, window.factoryRequest());
    }
    WorkResult run(WorkResult (*workflow)(WorkflowContext &, const LiveRequest &))
    {
        return workflow(context, window.liveRequest());
    }

    SimulatedPorts ports;
    MessageTable messages;
    SharedState state;
    StoredSettings settings;
    RecordingWindow window;
    // The tone sounds in the window's events.
    Workflows workflows;
    PortAccess &port;
    CommandExchange &exchange;
    WorkflowContext context;
};

// A workflow as a click on its button, for the rows of a data-driven test.
using Click = std::function<WorkResult(WorkflowBench &)>;
template <typename Request>
Click ClickOn(WorkResult (*workflow)(WorkflowContext &, const Request &))
{
    return [workflow](WorkflowBench &bench) { return bench.run(workflow); };
}
