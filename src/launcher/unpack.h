#pragma once
#include <string>

namespace veltmark {

// Unpacks the resources a packed executable carries into a new temporary
// folder and returns it; a child reuses its parent's folder instead.
std::string unpack_resources();

// Removes the folder unpack_resources() made (nothing for a reused folder).
void remove_unpacked_resources();

}  // namespace veltmark
