#include "setting_follow.h"

#include "baud_rate_modes.h"
#include "work.h"

namespace {

constexpr int PauseMs = 100;
constexpr int NewSettingTries = 3;

} // namespace

bool ReadAtSetting(WorkflowContext &c, const QString &setting, int tries,
                   const std::function<bool()> &read, WorkResult &into)
{
    Work check(c, Activity::Operation);
    bool answered = false;
    {
        const OpenedPort opened(c.port, c.state.ScanCommNo, setting);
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

SettingFound FollowSettingChange(WorkflowContext &c, const QString &serialNo, int newIndex,
                                 const SharedState &old, WorkResult &into)
{
    const auto answersAt = [&](const QString &setting, int tries) {
        return ReadAtSetting(
            c, setting, tries, [&] { return IdentityAnswered(c, serialNo); }, into);
    };
    const QString newSetting = BaudRateModes().at(newIndex);
    if (answersAt(newSetting, NewSettingTries)) {
        c.state.ScanBaudRateNo = newIndex;
        c.state.ScanBaudRate = newSetting;
        return SettingFound::AtNew;
    }
    if (old.ScanBaudRate == newSetting || !answersAt(old.ScanBaudRate, 1))
        return SettingFound::Nowhere;
    c.state.ScanBaudRate = old.ScanBaudRate;
    c.state.ScanBaudRateNo = old.ScanBaudRateNo;
    return SettingFound::AtOld;
}
