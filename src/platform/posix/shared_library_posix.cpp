/*
 * Loads shared libraries with dlopen and looks up their symbols. File names follow
 * lib<name>.so.<version>, so "foo" with version 2 gives "libfoo.so.2".
 */
#include <dlfcn.h>

#include "platform/shared_library.h"

namespace veltmark::platform {

std::string shared_library_file_name(const std::string& name, int interface_version) {
    return "lib" + name + ".so." + std::to_string(interface_version);
}

void* open_shared_library(const std::string& file_name, std::string& error) {
    // RTLD_NOW resolves every symbol at load time, so a missing one fails here rather than at its
    // first call.
    void* library = dlopen(file_name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        error = why ? why : "cannot be loaded";
    }
    return library;
}

void* shared_library_symbol(void* library, const char* name) {
    return dlsym(library, name);
}

}  // namespace veltmark::platform
