#pragma once

#include "workflow_context.h"

#include <QString>

// The serial number of the module that answers "B00B" at the remembered place now, with
// that many tries (the remembered place's three); empty when none answers there. For a
// bench where one module is taken off and the next put on, and a module waited for.
QString SerialAtRememberedPlace(WorkflowContext &context, int tries = 3);
