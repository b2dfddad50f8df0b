/*
 * Works out where a module answers after its line setting was changed. Each try goes through
 * ReadAt, whose reads check the identity reply's serial number. The new setting is tried before
 * the place's own, and FollowSetting moves the remembered setting to whichever one answered.
 */
#include "setting_follow.h"

#include "stored_place.h"
#include "work.h"

namespace {

constexpr int PauseMs = 100;
constexpr int NewSettingTries = 3;

} // namespace

bool ReadAt(WorkflowContext &c, const ModulePlace &place, int tries,
            const std::function<bool()> &read, WorkResult &into)
{
    Work check(c, Activity::Operation);
    bool answered = false;
    {
        const OpenedPort opened(c.port, place.port, place.setting());
        if (!opened.isOpen())
            check.addReason(Reason::Kind::PortNotOpened, c.port.LastOpenFailure());
        for (int i = 0; opened.isOpen() && i < tries && !answered; ++i) {
            c.sleepMs(PauseMs);
            answered = read();
        }
    }
    check.addLinkFailure();
    into.include(check.result());
    return answered;
}

bool IdentityAnswered(WorkflowContext &c, const QString &serialNo)
{
    return c.identityAnswered() &&
           QString::fromLatin1(ReplySerialNo(c.exchange.LastReply())) == serialNo;
}

SettingFound FollowSettingChange(WorkflowContext &c, const QString &serialNo,
                                 const ModulePlace &place, int newIndex, WorkResult &into)
{
    const auto answersAt = [&](const ModulePlace &at, int tries) {
        return ReadAt(
            c, at, tries, [&] { return IdentityAnswered(c, serialNo); }, into);
    };
    if (answersAt({place.port, newIndex}, NewSettingTries)) {
        FollowSetting(c.state, place, newIndex);
        return SettingFound::AtNew;
    }
    // Where newIndex is the place's own setting, it has just had three tries, so no fourth is
    // made. Nowhere leaves the remembered setting as it was.
    if (place.settingIndex == newIndex || !answersAt(place, 1))
        return SettingFound::Nowhere;
    FollowSetting(c.state, place, place.settingIndex);
    return SettingFound::AtOld;
}
