#pragma once
// Runs a task function so that no failure leaves it: an error becomes a reject
// whose data holds the error report under "details".
#include <nlohmann/json.hpp>

#include "tasks/connection_wrapper.h"

namespace veltmark {

void protected_call(TaskFunction function, ConnectionWrapper& connection,
                    const nlohmann::json& args);

}  // namespace veltmark
