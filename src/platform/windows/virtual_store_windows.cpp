#include "platform/virtual_store.h"

namespace veltmark::platform {

// Windows decides by the folders its own variables name.
ProcessEnvironment virtual_store_environment() {
    return this_process_environment();
}

}  // namespace veltmark::platform
