#pragma once
// Ending the traffic of a connected socket that another thread may be blocked on.
#include <cstdint>

namespace veltmark::platform {

// Shuts both directions of the socket down without closing it: a blocked
// read or write on it returns with an end or an error. The socket is the
// system's handle (a descriptor here, a SOCKET on Windows).
void shutdown_socket(std::intptr_t socket);

}  // namespace veltmark::platform
