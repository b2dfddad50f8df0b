/*
 * Opens the port once, then makes up to two tries, each pausing 100 ms, asking for the identity
 * and sending the built commands in order.
 */
#include "setting_exchange.h"

namespace {

constexpr int Tries = 2;
constexpr int PauseMs = 100;

} // namespace

bool ExchangeAfterIdentity(
    WorkflowContext &c, Work &work, const ModulePlace &place,
    const std::function<QByteArrayList(const QByteArray &serialNo)> &commands,
    const std::function<void()> &onSuccess)
{
    const OpenedPort opened(c.port, place.port, place.setting());
    if (!opened.isOpen()) {
        work.addReason(Reason::Kind::PortNotOpened, c.port.LastOpenFailure());
        return false;
    }
    for (int i = 0; i < Tries; ++i) {
        c.sleepMs(PauseMs);
        // A try without an identity answer sends nothing but still uses up one of the two.
        if (!c.identityAnswered())
            continue;
        // Rebuilt on each try, so the commands carry that try's serial number.
        const QByteArrayList sequence = commands(ReplySerialNo(c.exchange.LastReply()));
        bool allAccepted = true;
        for (const QByteArray &command : sequence) {
            c.sleepMs(PauseMs);
            if (!c.exchange.SendCommand(command)) {
                allAccepted = false;
                break;
            }
        }
        if (allAccepted) {
            // Runs while `opened` is still in scope, so the port is still open.
            if (onSuccess)
                onSuccess();
            return true;
        }
    }
    // A device that went away, a setting its driver did not take, the module's no.
    work.addLinkFailure();
    return false;
}
