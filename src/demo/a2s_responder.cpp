/*
 * Serves a game-server query port for the demo on a background thread. The constructor binds the
 * UDP socket, draws a random four-byte challenge, queues the first receive and starts io_.run on
 * thread_. Each finished receive calls handle and then queues the next one, so exactly one receive
 * is pending at a time. handle answers with the challenge until a request echoes it, then with
 * a2s_info_reply; the destructor stops io_ and joins the thread.
 */
#include "demo/a2s_responder.h"

#include <random>

namespace veltmark::demo {

namespace asio = boost::asio;
using udp = asio::ip::udp;

namespace {

constexpr std::string_view HEADER{"\xFF\xFF\xFF\xFF", 4};
constexpr std::string_view QUERY{"TSource Engine Query\0", 21};

}  // namespace

// Each text ends in a NUL byte; players and max_players are cast to one byte each.
std::string a2s_info_reply(const A2SInfo& info) {
    std::string reply(HEADER);
    reply += 'I';
    reply += '\x11';  // protocol version
    for (const std::string& text :
         {info.name, info.map, std::string("Arma3"), std::string("Arma 3")})
        reply += text + '\0';
    reply += std::string("\x00\x00", 2);  // Steam application id (of the mod, none)
    reply += static_cast<char>(info.players);
    reply += static_cast<char>(info.max_players);
    reply += '\0';  // bots
    reply += 'd';   // dedicated
    reply += 'w';   // Windows
    reply += '\0';  // no password
    reply += '\0';  // no anti-cheat
    reply += std::string("2.18.152405") + '\0';
    reply += '\0';  // no extra data
    return reply;
}

A2SResponder::A2SResponder(std::uint16_t query_port, std::optional<A2SInfo> info)
    : info_(std::move(info)),
      socket_(io_, udp::endpoint(asio::ip::make_address("127.0.0.1"), query_port)) {
    // The port is read back from the socket so that a query_port of 0 reports the port the system
    // picked.
    port_ = socket_.local_endpoint().port();
    std::random_device random;
    // The challenge is drawn once per responder, so every client must echo the same four bytes.
    for (int i = 0; i < 4; ++i) challenge_ += static_cast<char>(random() & 0xFF);
    receive();
    thread_ = std::thread([this] { io_.run(); });
}

A2SResponder::~A2SResponder() {
    io_.stop();
    thread_.join();
}

void A2SResponder::receive() {
    socket_.async_receive_from(asio::buffer(buffer_), sender_,
                               [this](const boost::system::error_code& ec, std::size_t n) {
                                   // operation_aborted arrives once io_ stops; returning without a
                                   // new receive lets the loop end, while other errors skip handle
                                   // and receive again.
                                   if (ec == asio::error::operation_aborted) return;
                                   if (!ec) handle(std::string_view(buffer_.data(), n));
                                   receive();
                               });
}

void A2SResponder::handle(std::string_view request) {
    // Without info, or when a request does not start with the four header bytes and the query
    // text, nothing is sent at all.
    if (!info_ || request.substr(0, 4) != HEADER || request.substr(4, QUERY.size()) != QUERY)
        return;
    // Everything after the query text is the client's challenge; a first request carries none and
    // so gets the 'A' reply with the challenge.
    const std::string_view challenge = request.substr(4 + QUERY.size());
    std::string reply;
    if (challenge == challenge_) {
        reply = a2s_info_reply(*info_);
    } else {
        reply = std::string(HEADER) + 'A' + challenge_;
    }
    boost::system::error_code ignored;
    // Send errors are ignored, so a reply that cannot go out is lost.
    socket_.send_to(asio::buffer(reply), sender_, 0, ignored);
}

}  // namespace veltmark::demo
