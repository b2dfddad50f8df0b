#pragma once

#include "work_result.h"
#include "workflow_context.h"

#include <functional>

// Opens the port at the place's setting and reads, a 100 ms pause before each try, until
// a read answers. What went wrong with the link joins `into`'s reasons.
bool ReadAt(WorkflowContext &context, const ModulePlace &place, int tries,
            const std::function<bool()> &read, WorkResult &into);

// "B00B" answered, at the port as it is open now, by the module with this serial number.
bool IdentityAnswered(WorkflowContext &context, const QString &serialNo);

// Where the module answers after a change of its line setting was sent.
enum class SettingFound
{
    AtNew,
    AtOld,
    Nowhere
};

// Looks for the module with this serial number on the place's port: at the new setting
// up to three times 100 ms apart after a first pause (a module that takes a new setting
// may restart first), else once at the place's own. Where the place is the remembered
// one, the remembered setting follows the module where it answers, and stays as it is
// where it answers nowhere (stored_place.h).
SettingFound FollowSettingChange(WorkflowContext &context, const QString &serialNo,
                                 const ModulePlace &place, int newIndex, WorkResult &into);
