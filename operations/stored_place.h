#pragma once

#include "shared_state.h"
#include "work_requests.h"

// The remembered setting as an index of the baud-rate list: the list shows it, and a
// locked search tries it on every port. The stored index where it is one of the
// list's; a stored index outside the list never picks an entry, and then the stored
// mode string decides if it is one of the list's, else the default.
int ListIndexOfRememberedSetting(const SharedState &state);

// The module at this place now listens at that setting: where the place is the
// remembered one, the remembered setting follows it (not stored; a device given by its
// path is nobody's remembered place).
void FollowSetting(SharedState &state, const ModulePlace &place, int settingIndex);
