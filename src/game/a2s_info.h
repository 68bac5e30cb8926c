#pragma once
// The A2S_INFO query of the Source engine server query protocol: one UDP
// request to the server's query port, answered with the server's name, map and
// player counts. A server may first answer with a challenge number, which the
// request then has to carry.
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace veltmark {

// A query that gave no answer: time-out, refusal, unknown host or a reply that
// is not an A2S_INFO reply.
class ServerQueryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct A2SInfo {
    std::string name;
    std::string map;
    int players = 0;
    int max_players = 0;
};

struct A2SChallenge {
    std::string number;  // four bytes, sent back as they came
};

// The request datagram, with the challenge appended when there is one.
std::string a2s_info_request(std::string_view challenge = {});

// One reply datagram: the server's information or a challenge. Anything else
// fails with ServerQueryError.
std::variant<A2SInfo, A2SChallenge> parse_a2s_reply(std::string_view datagram);

// The IPv4 addresses of a host name, as texts; throws ServerQueryError when
// there are none. It may block for as long as the system's resolver takes.
using HostLookup = std::function<std::vector<std::string>(const std::string& host)>;
std::vector<std::string> system_host_lookup(const std::string& host);

// Asks the server at host:port. The whole exchange, the look-up of a host name
// and the challenge included, ends within timeout or fails with ServerQueryError.
A2SInfo query_a2s_info(const std::string& host, std::uint16_t port,
                       std::chrono::milliseconds timeout,
                       const HostLookup& lookup = system_host_lookup);

}  // namespace veltmark
