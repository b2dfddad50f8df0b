#pragma once

#include "module_window.h"
#include "stop_request.h"
#include "tone_call.h"
#include "work_requests.h"
#include "work_result.h"
#include "workflow_context.h"

#include <memory>

class CommandExchange;
class MessageTable;
class PortAccess;
class PortMap;
class StoredSettings;
struct LinkServices;
struct SharedState;

// What a front end holds: the link to the module and the workflows on it. Each
// workflow runs on the window it is given with the request it is given, works with the
// process-wide state, the texts, the stored settings and the tone given here, and
// returns what happened.
class Workflows
{
public:
    // ports, services: which device a port names, and the link's clock, sleep and message
    // pump.
    Workflows(SharedState &state, const MessageTable &messages, const StoredSettings &settings,
              const PortMap &ports, const LinkServices &services, Tone tone);
    ~Workflows();
    Workflows(const Workflows &) = delete;
    Workflows &operator=(const Workflows &) = delete;

    // Runs one of the workflows (ScanModule, SetModuleId, ProcessModule ...) on that
    // window with its request, holding each port it opens for as long as it runs, and
    // returns what happened.
    template <typename Request>
    WorkResult run(WorkResult (*workflow)(WorkflowContext &, const Request &), ModuleWindow &window,
                   const Request &request)
    {
        WorkflowContext context = contextFor(window);
        const PortHold hold(port());
        return workflow(context, request);
    }
    void allOutputs(ModuleWindow &window);

    // Asks a running live loop to end after its cycle, as a second press does.
    void stopLiveLoop() { m_liveStop.request(); }

    // What a workflow works with on that window; valid while this object lives.
    WorkflowContext contextFor(ModuleWindow &window);
    PortAccess &port();
    CommandExchange &exchange();

private:
    SharedState &m_state;
    const MessageTable &m_messages;
    const StoredSettings &m_settings;
    Tone m_tone;
    StopRequest m_liveStop;
    std::unique_ptr<PortAccess> m_port;
    std::unique_ptr<CommandExchange> m_exchange;
};
