#include <winsock2.h>

#include "platform/socket_shutdown.h"

namespace veltmark::platform {

// A shut-down alone may leave a receive that already waits waiting; the
// waiting calls of every thread are cancelled too.
void shutdown_socket(std::intptr_t socket) {
    ::shutdown(static_cast<SOCKET>(socket), SD_BOTH);
    ::CancelIoEx(reinterpret_cast<HANDLE>(socket), nullptr);
}

}  // namespace veltmark::platform
