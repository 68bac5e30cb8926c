#pragma once
// The settings the layers above the store declare (game options,
// synchronisation), handed to the launcher's Settings at start.
#include <vector>

#include "utils/data/model.h"

namespace veltmark {

std::vector<Field> layer_setting_fields();

}  // namespace veltmark
