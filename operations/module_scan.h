#pragma once

#include "work_requests.h"
#include "work_result.h"
#include "workflow_context.h"

// The scan behind "Scan Module": the remembered place first, then the ports of the
// request's limits (COM1 to COM16) at one setting each (locked) or all twelve, then the
// module's version, mode and input polarity. Remembers where the module answered at a
// COM number, and sets ModuleFound.
WorkResult ScanModule(WorkflowContext &context, const ScanRequest &request);
