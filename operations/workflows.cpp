/*
 * Owns the port and the command exchange on it, and builds each workflow's WorkflowContext from
 * references to them and to what the constructor was given.
 */
#include "workflows.h"

#include "live_io.h"

// m_exchange is built on *m_port here, which holds because m_port is declared before it and so is
// made first, and destroyed after it.
Workflows::Workflows(SharedState &state, const MessageTable &messages,
                     const StoredSettings &settings, const PortMap &ports,
                     const LinkServices &services, Tone tone)
    : m_state(state), m_messages(messages), m_settings(settings), m_tone(std::move(tone)),
      m_port(std::make_unique<PortAccess>(ports, services)),
      m_exchange(std::make_unique<CommandExchange>(*m_port))
{}

Workflows::~Workflows() = default;

WorkflowContext Workflows::contextFor(ModuleWindow &window)
{
    return {window, m_liveStop, m_state, m_messages, *m_port, *m_exchange, m_settings, m_tone};
}

PortAccess &Workflows::port()
{
    return *m_port;
}

CommandExchange &Workflows::exchange()
{
    return *m_exchange;
}

void Workflows::allOutputs(ModuleWindow &window)
{
    WorkflowContext context = contextFor(window);
    AllOutputs(context);
}
