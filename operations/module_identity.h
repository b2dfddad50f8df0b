#pragma once

#include "work_requests.h"
#include "work_result.h"
#include "workflow_context.h"

// "Set Module ID": the two characters asked for become the module's ID.
WorkResult SetModuleId(WorkflowContext &context, const IdRequest &request);

// "Set Module Baud Rate (Reset)": the setting asked for becomes the module's, and the one
// the program talks to it at from then on (not stored).
WorkResult SetModuleBaudRate(WorkflowContext &context, const SettingRequest &request);
