#pragma once
// Libraries loaded when first needed rather than at the program's start.
#include <string>

namespace veltmark::platform {

// The loaded library, kept for the process's life, or null with error set.
void* open_shared_library(const std::string& file_name, std::string& error);
// The library's symbol, or null.
void* shared_library_symbol(void* library, const char* name);

}  // namespace veltmark::platform
