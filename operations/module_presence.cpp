/*
 * Returns the serial number of the first identity answer at one place, or empty.
 */
#include "module_presence.h"

#include "work.h"

QString SerialAt(WorkflowContext &c, const ModulePlace &place, int tries)
{
    const Work look(c, Activity::Operation);
    const OpenedPort opened(c.port, place.port, place.setting());
    // With zero tries or an unopened port, nothing is sent.
    for (int i = 0; opened.isOpen() && i < tries; ++i) {
        if (c.identityAnswered())
            return QString::fromLatin1(ReplySerialNo(c.exchange.LastReply()));
    }
    return {};
}
