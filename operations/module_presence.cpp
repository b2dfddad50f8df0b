#include "module_presence.h"

#include "work.h"

QString SerialAtRememberedPlace(WorkflowContext &c, int tries)
{
    const Work look(c, Activity::Operation);
    const OpenedPort opened(c.port, c.state.ScanCommNo, c.state.ScanBaudRate);
    for (int i = 0; opened.isOpen() && i < tries; ++i) {
        if (c.identityAnswered())
            return QString::fromLatin1(ReplySerialNo(c.exchange.LastReply()));
    }
    return {};
}
