#include "platform/virtual_store.h"

namespace veltmark::platform {

// Only Windows diverts writes.
ProcessEnvironment virtual_store_environment() {
    return {};
}

}  // namespace veltmark::platform
