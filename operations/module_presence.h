#pragma once

#include "work_requests.h"
#include "workflow_context.h"

#include <QString>

// The serial number of the module that answers "B00B" at the place now, with that many
// tries (the remembered place's three); empty when none answers there. For a bench where
// one module is taken off and the next put on, and a module waited for.
QString SerialAt(WorkflowContext &context, const ModulePlace &place, int tries = 3);
