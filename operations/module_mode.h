#pragma once

#include "work_requests.h"
#include "work_result.h"
#include "workflow_context.h"

// "Set Module Mode": the output mode and the input polarity asked for become the module's.
WorkResult SetModuleMode(WorkflowContext &context, const ModeRequest &request);

// "Factory Default": the window's setting controls, then the module, back to the
// factory settings: ID 01, no input inverted, mode Hold, 19200,e,8,1.
WorkResult SetFactoryDefault(WorkflowContext &context, const FactoryRequest &request);
