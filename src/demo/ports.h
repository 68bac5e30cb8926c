#pragma once
// Loopback ports for the demo master's servers.
#include <string>

namespace veltmark::demo {

// A port of 127.0.0.1 that was free a moment ago (TCP or UDP). Throws
// std::system_error when no socket can be bound.
int free_tcp_port();
int free_udp_port();

// Whether something accepts TCP connections on 127.0.0.1:port.
bool tcp_port_accepts(int port);

}  // namespace veltmark::demo
