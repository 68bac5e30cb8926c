/*
 * Builds and parses the A2S_INFO datagrams and runs one query over UDP. query_a2s_info resolves
 * the host, then sends the request and waits for one reply on a connected socket. A challenge
 * reply makes it send the request again with the challenge appended; this repeats until an info
 * reply arrives or the single deadline, set at the start, passes. Reader checks every field
 * against the end of the datagram, so a short reply fails with ServerQueryError instead of being
 * read past its end.
 */
#include "game/a2s_info.h"

#include <fmt/format.h>

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "game/io_deadline.h"
#include "platform/host_lookup.h"

namespace veltmark {

namespace {

namespace asio = boost::asio;
using udp = asio::ip::udp;
using Clock = IoClock;

constexpr std::string_view SIMPLE_HEADER{"\xFF\xFF\xFF\xFF", 4};
constexpr std::string_view SPLIT_HEADER{"\xFE\xFF\xFF\xFF", 4};
constexpr char INFO_REPLY = 0x49;
constexpr char CHALLENGE_REPLY = 0x41;

// Reads the fields of a reply, failing on any read past its end.
class Reader {
  public:
    explicit Reader(std::string_view data) : data_(data) {}

    std::uint8_t byte() {
        need(1);
        return static_cast<std::uint8_t>(data_[pos_++]);
    }
    std::string_view bytes(size_t n) {
        need(n);
        auto out = data_.substr(pos_, n);
        pos_ += n;
        return out;
    }
    std::string string() {
        // A string ends at a NUL byte, which is consumed. A reply without one fails rather than
        // taking the rest of the datagram.
        const size_t end = data_.find('\0', pos_);
        if (end == std::string_view::npos)
            throw ServerQueryError("Malformed reply: unterminated string");
        std::string out(data_.substr(pos_, end - pos_));
        pos_ = end + 1;
        return out;
    }

  private:
    void need(size_t n) const {
        // Written as size minus position so the check cannot overflow for a large n. pos_ never
        // exceeds the size, because it only advances past checked or found bytes.
        if (data_.size() - pos_ < n) throw ServerQueryError("Malformed reply: too short");
    }
    std::string_view data_;
    size_t pos_ = 0;
};

// The system's resolver cannot be interrupted, so a look-up runs on a thread of
// its own that the query leaves behind when the deadline passes first.
udp::endpoint resolve(const std::string& host, std::uint16_t port, Clock::time_point deadline,
                      const HostLookup& lookup) {
    boost::system::error_code ec;
    // A literal address needs no look-up and no thread.
    auto address = asio::ip::make_address(host, ec);
    if (!ec) return {address, port};
    auto answer = std::make_shared<std::promise<std::vector<std::string>>>();
    auto result = answer->get_future();
    // The thread holds its own copies of the promise, the lookup and the host, so it can outlive
    // this call when the deadline passes first; its answer is then never read.
    std::thread([answer, lookup, host] {
        try {
            answer->set_value(lookup(host));
        } catch (...) {
            answer->set_exception(std::current_exception());
        }
    }).detach();
    if (result.wait_until(deadline) != std::future_status::ready)
        throw ServerQueryError("timed out");
    // The first text that parses as an address wins, and texts that do not parse are skipped.
    for (const auto& text : result.get()) {
        auto found = asio::ip::make_address(text, ec);
        if (!ec) return {found, port};
    }
    throw ServerQueryError(fmt::format("Cannot resolve {}", host));
}

}  // namespace

std::string a2s_info_request(std::string_view challenge) {
    std::string request(SIMPLE_HEADER);
    request += 'T';
    request += "Source Engine Query";
    request += '\0';
    request += challenge;
    return request;
}

std::variant<A2SInfo, A2SChallenge> parse_a2s_reply(std::string_view datagram) {
    Reader in(datagram);
    // The four-byte header tells a single datagram from a split one. Split replies are rejected,
    // not reassembled.
    const auto header = in.bytes(4);
    if (header == SPLIT_HEADER)
        throw ServerQueryError("Malformed reply: split replies are not supported");
    if (header != SIMPLE_HEADER) throw ServerQueryError("Malformed reply: bad header");
    const char type = static_cast<char>(in.byte());
    // A challenge reply carries four bytes after its type. They are kept as raw bytes and sent
    // back unchanged.
    if (type == CHALLENGE_REPLY) return A2SChallenge{std::string(in.bytes(4))};
    if (type != INFO_REPLY)
        throw ServerQueryError(fmt::format("Malformed reply: unexpected type 0x{:02X}",
                                           static_cast<unsigned char>(type)));
    A2SInfo info;
    // Fields after max_players are never read, so trailing data in the reply is ignored.
    in.byte();  // protocol version
    info.name = in.string();
    info.map = in.string();
    in.string();  // folder
    in.string();  // game
    in.bytes(2);  // Steam application id
    info.players = in.byte();
    info.max_players = in.byte();
    return info;
}

std::vector<std::string> system_host_lookup(const std::string& host) {
    std::vector<std::string> addresses;
    try {
        addresses = platform::ipv4_addresses(host);
    } catch (const platform::HostLookupError& e) {
        throw ServerQueryError(fmt::format("Cannot resolve {}: {}", host, e.what()));
    }
    if (addresses.empty()) throw ServerQueryError(fmt::format("Cannot resolve {}", host));
    return addresses;
}

A2SInfo query_a2s_info(const std::string& host, std::uint16_t port,
                       std::chrono::milliseconds timeout, const HostLookup& lookup) {
    const auto deadline = Clock::now() + timeout;
    const udp::endpoint server = resolve(host, port, deadline, lookup);
    asio::io_context io;

    udp::socket socket(io);
    socket.open(server.protocol());
    // Connected, so that a closed port is reported instead of waited for.
    socket.connect(server);

    std::string request = a2s_info_request();
    // 64 KiB holds any UDP datagram, so one receive gets the whole reply.
    std::array<char, 65536> buffer;
    while (true) {
        boost::system::error_code ec;
        socket.send(asio::buffer(request), 0, ec);
        if (ec)
            throw ServerQueryError(
                fmt::format("Cannot send to {}:{}: {}", host, port, ec.message()));

        std::optional<boost::system::error_code> result;
        size_t received = 0;
        // The handler only records the outcome. run_until drives io until result is set or the
        // deadline passes, and it is given socket.cancel for the case where the receive is still
        // pending.
        socket.async_receive(asio::buffer(buffer),
                             [&](const boost::system::error_code& e, size_t n) {
                                 result = e;
                                 received = n;
                             });
        if (!run_until(
                io, deadline, [&] { return result.has_value(); }, [&] { socket.cancel(); }))
            throw ServerQueryError("timed out");
        // An error from the receive, such as a refusal on the connected port, fails the query with
        // that error's message.
        if (*result) throw ServerQueryError(result->message());

        auto reply = parse_a2s_reply(std::string_view(buffer.data(), received));
        if (auto* info = std::get_if<A2SInfo>(&reply)) return std::move(*info);
        // The reply was not info, so it is a challenge. The loop resends the request with it and
        // waits again under the same deadline.
        request = a2s_info_request(std::get<A2SChallenge>(reply).number);
    }
}

}  // namespace veltmark
