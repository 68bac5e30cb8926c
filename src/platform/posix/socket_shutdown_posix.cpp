/*
 * Stops both directions of a socket and ignores any failure.
 */
#include <sys/socket.h>

#include "platform/socket_shutdown.h"

namespace veltmark::platform {

void shutdown_socket(std::intptr_t socket) {
    ::shutdown(static_cast<int>(socket), SHUT_RDWR);
}

}  // namespace veltmark::platform
