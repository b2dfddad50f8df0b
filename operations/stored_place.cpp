/*
 * Reads the remembered scan place in SharedState as an index of the baud-rate list, and moves both
 * its index and its mode string to a module's new setting where the place is the remembered COM
 * port.
 */
#include "stored_place.h"

#include "baud_rate_modes.h"

int ListIndexOfRememberedSetting(const SharedState &state)
{
    if (IsBaudRateIndex(state.ScanBaudRateNo))
        return state.ScanBaudRateNo;
    const int index = static_cast<int>(BaudRateModes().indexOf(state.ScanBaudRate));
    return index >= 0 ? index : DefaultBaudRateIndex;
}

void FollowSetting(SharedState &state, const ModulePlace &place, int settingIndex)
{
    if (!place.port.isComNumber() || place.port.comNumber() != state.ScanCommNo)
        return;
    state.ScanBaudRateNo = settingIndex;
    state.ScanBaudRate = BaudRateModes().value(settingIndex);
}
