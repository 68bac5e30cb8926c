/*
 * Loads shared libraries and looks up their symbols, naming a library as lib<name>.dll and
 * ignoring the interface version.
 */
#include "platform/shared_library.h"
#include "platform/windows/wide_text.h"

namespace veltmark::platform {

// The interface version is not part of a DLL's name.
std::string shared_library_file_name(const std::string& name, int) {
    return "lib" + name + ".dll";
}

void* open_shared_library(const std::string& file_name, std::string& error) {
    HMODULE library = ::LoadLibraryW(win::widen(file_name).c_str());
    // error is set only on failure, and a null pointer is returned then; on success it is left
    // untouched.
    if (!library) error = win::error_text(::GetLastError());
    return reinterpret_cast<void*>(library);
}

void* shared_library_symbol(void* library, const char* name) {
    // Null when the library has no export with that name.
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace veltmark::platform
