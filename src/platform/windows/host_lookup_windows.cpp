/*
 * Resolves a host name to its IPv4 addresses as dotted text through the wide Winsock calls.
 * Winsock is started once per process before the first lookup, and each failure surfaces as
 * HostLookupError carrying the system's message text.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/host_lookup.h"
#include "platform/windows/wide_text.h"

namespace veltmark::platform {

namespace {

void start_sockets() {
    // The static runs WSAStartup once, and its result is kept. A failed start therefore makes
    // every later call throw again rather than retrying.
    static const int started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data);
    }();
    if (started != 0) throw HostLookupError(win::error_text(static_cast<DWORD>(started)));
}

}  // namespace

std::vector<std::string> ipv4_addresses(const std::string& host) {
    start_sockets();
    ADDRINFOW hints{};
    hints.ai_family = AF_INET;
    // Fixing a socket type keeps the resolver from returning the same address once per socket
    // type.
    hints.ai_socktype = SOCK_DGRAM;
    ADDRINFOW* found = nullptr;
    const int err = ::GetAddrInfoW(win::widen(host).c_str(), nullptr, &hints, &found);
    if (err != 0) throw HostLookupError(win::error_text(static_cast<DWORD>(err)));
    std::vector<std::string> addresses;
    for (ADDRINFOW* a = found; a; a = a->ai_next) {
        wchar_t text[NI_MAXHOST];
        // NI_NUMERICHOST asks for the numeric address, never a name. An entry that cannot be
        // formatted is skipped, so the result may be empty.
        if (::GetNameInfoW(a->ai_addr, static_cast<socklen_t>(a->ai_addrlen), text, NI_MAXHOST,
                           nullptr, 0, NI_NUMERICHOST) == 0)
            addresses.push_back(win::narrow(text));
    }
    ::FreeAddrInfoW(found);
    return addresses;
}

}  // namespace veltmark::platform
