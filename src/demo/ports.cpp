#include "demo/ports.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <system_error>

namespace veltmark::demo {

namespace asio = boost::asio;

namespace {

// A port the system hands out on loopback, given back at once.
template <typename Protocol>
int free_port() {
    asio::io_context io;
    typename Protocol::socket socket(io);
    boost::system::error_code ec;
    socket.open(Protocol::v4(), ec);
    // Port 0 lets the system choose. bind runs only when open succeeded, so one error code covers
    // both steps.
    if (!ec) socket.bind({asio::ip::address_v4::loopback(), 0}, ec);
    if (ec) throw std::system_error(ec.value(), std::generic_category(), "bind a loopback port");
    return socket.local_endpoint().port();
}

}  // namespace

int free_tcp_port() {
    return free_port<asio::ip::tcp>();
}

int free_udp_port() {
    return free_port<asio::ip::udp>();
}

bool tcp_port_accepts(int port) {
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    boost::system::error_code ec;
    socket.connect({asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)}, ec);
    return !ec;
}

}  // namespace veltmark::demo
