#pragma once
// Libraries loaded when first needed rather than at the program's start.
#include <string>

namespace veltmark::platform {

// The file of a library as this system names it, from its base name and the
// version of its interface: ("curl", 4) is "libcurl.so.4" here, "libcurl.dll" on Windows.
std::string shared_library_file_name(const std::string& name, int interface_version);

// The loaded library, kept for the process's life, or null with error set.
void* open_shared_library(const std::string& file_name, std::string& error);
// The library's symbol, or null.
void* shared_library_symbol(void* library, const char* name);

}  // namespace veltmark::platform
