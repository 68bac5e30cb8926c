/*
 * Resolves a host name to its IPv4 addresses as numeric text, throwing HostLookupError with the
 * resolver's message when the lookup fails.
 */
#include <netdb.h>
#include <sys/socket.h>

#include <memory>

#include "platform/host_lookup.h"

namespace veltmark::platform {

std::vector<std::string> ipv4_addresses(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // A single socket type keeps getaddrinfo from listing each address once per socket type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int err = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (err != 0) throw HostLookupError(::gai_strerror(err));
    // Frees the list on every exit, including a throw from emplace_back.
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, ::freeaddrinfo);
    std::vector<std::string> addresses;
    for (addrinfo* a = found; a; a = a->ai_next) {
        char text[NI_MAXHOST];
        if (::getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0,
                          NI_NUMERICHOST) == 0)
            addresses.emplace_back(text);
    }
    return addresses;
}

}  // namespace veltmark::platform
