#pragma once
// Host names turned into addresses by the system's resolver.
#include <stdexcept>
#include <string>
#include <vector>

namespace veltmark::platform {

// The resolver's answer was an error; what() is its text.
class HostLookupError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The IPv4 addresses of the host as dotted text, in the resolver's order
// (possibly none). Blocks for as long as the resolver takes.
std::vector<std::string> ipv4_addresses(const std::string& host);

}  // namespace veltmark::platform
