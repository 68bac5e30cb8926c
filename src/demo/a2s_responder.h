#pragma once
// A game server's query port on 127.0.0.1 for the demo: it answers A2S_INFO
// requests of the Source engine server query protocol with a fixed name, map
// and player counts, asking for a challenge first, or it stays silent.
#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "game/a2s_info.h"

namespace veltmark::demo {

// The A2S_INFO reply datagram of a dedicated Arma 3 server.
std::string a2s_info_reply(const A2SInfo& info);

class A2SResponder {
  public:
    // Binds 127.0.0.1:query_port (0: a free port). Without info it receives
    // requests and never answers. Throws boost::system::system_error when the
    // port cannot be bound.
    A2SResponder(std::uint16_t query_port, std::optional<A2SInfo> info);
    ~A2SResponder();
    A2SResponder(const A2SResponder&) = delete;
    A2SResponder& operator=(const A2SResponder&) = delete;

    std::uint16_t query_port() const { return port_; }

  private:
    void receive();
    void handle(std::string_view request);

    std::optional<A2SInfo> info_;
    std::string challenge_;
    boost::asio::io_context io_;
    boost::asio::ip::udp::socket socket_;
    std::uint16_t port_ = 0;
    std::array<char, 1500> buffer_{};
    boost::asio::ip::udp::endpoint sender_;
    std::thread thread_;
};

}  // namespace veltmark::demo
