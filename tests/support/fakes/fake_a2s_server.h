/*
 * Runs a UDP responder on its own io thread: the constructor binds a kernel-chosen loopback port,
 * queues the first receive and starts io_.run. Each datagram goes through handle, which counts it,
 * checks its shape and then stays silent, sends the given garbage, sends a challenge reply or
 * calls answer. answer replies at once, or later through a timer when a delay or a
 * ConcurrencyProbe is set. The counters are atomics, so a test thread can read them while the io
 * thread writes them, and the destructor stops the context and joins the thread.
 */
#pragma once
// A game server's query port on 127.0.0.1, built from the Source engine server
// query protocol: it answers A2S_INFO requests with a fixed player count, or
// demands a challenge first, or stays silent for a number of requests (or for
// ever), or answers with given bytes. It counts the requests it receives.
#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace veltmark::test {

// Counts the requests being answered at the same moment, over several servers.
class ConcurrencyProbe {
  public:
    void enter() {
        std::lock_guard lock(mutex_);
        // current_ is raised before the comparison, so max_ keeps the peak count of answers held
        // between enter and leave; two servers, each holding one delayed answer at the same
        // moment, make max() give 2.
        max_ = std::max(max_, ++current_);
    }
    void leave() {
        std::lock_guard lock(mutex_);
        --current_;
    }
    int max() const {
        std::lock_guard lock(mutex_);
        return max_;
    }

  private:
    mutable std::mutex mutex_;
    int current_ = 0;
    int max_ = 0;
};

class FakeA2SServer {
  public:
    enum class Behaviour { answer, challenge_first, silent, garbage };

    struct Options {
        Behaviour behaviour = Behaviour::answer;
        int players = 0;
        int max_players = 64;
        std::string name = "Fake server";
        int ignore_first = 0;                // requests left unanswered before the first answer
        std::string garbage;                 // the reply of Behaviour::garbage
        std::chrono::milliseconds delay{0};  // before each answer
        std::shared_ptr<ConcurrencyProbe> probe;
    };

    static Options answering(int players, int max_players) {
        Options o;
        o.players = players;
        o.max_players = max_players;
        return o;
    }
    static Options challenging(int players, int max_players) {
        Options o = answering(players, max_players);
        o.behaviour = Behaviour::challenge_first;
        return o;
    }
    static Options silent() {
        Options o;
        o.behaviour = Behaviour::silent;
        return o;
    }
    static Options garbled(std::string reply) {
        Options o;
        o.behaviour = Behaviour::garbage;
        o.garbage = std::move(reply);
        return o;
    }

    // The value handed out in the challenge packet and expected back as the last 4 bytes of the
    // next request.
    static constexpr std::string_view CHALLENGE{"\x11\x22\x33\x44", 4};

    explicit FakeA2SServer(Options options)
        : options_(std::move(options)),
          socket_(io_,
                  boost::asio::ip::udp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)) {
        // The receive is queued before the thread starts, so io_.run has pending work and does not
        // return at once.
        receive();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~FakeA2SServer() {
        io_.stop();
        thread_.join();
    }
    FakeA2SServer(const FakeA2SServer&) = delete;
    FakeA2SServer& operator=(const FakeA2SServer&) = delete;

    std::uint16_t port() const { return socket_.local_endpoint().port(); }
    // The game port whose query port this is.
    int game_port() const { return port() - 1; }
    int requests() const { return requests_; }
    int requests_with_challenge() const { return requests_with_challenge_; }

    // The A2S_INFO reply for the given counts.
    static std::string info_reply(const std::string& name, int players, int max_players) {
        std::string r(
            "\xFF\xFF\xFF\xFF"
            "I",
            5);
        r += '\x11';  // protocol
        r += name + '\0' + "Altis" + '\0' + "Arma3" + '\0' + "Arma 3" + '\0';
        r += std::string("\x00\x00", 2);  // application id
        // Each count takes a single byte, so only values from 0 to 255 arrive unchanged.
        r += static_cast<char>(players);
        r += static_cast<char>(max_players);
        r += '\0';                        // bots
        r += "dw";                        // dedicated, Windows
        r += std::string("\x00\x00", 2);  // public, no VAC
        r += "2.14.150957";
        r += '\0';
        r += '\0';  // no extra data
        return r;
    }

  private:
    // The length is given explicitly so that the trailing NUL is part of the view: 4 + 1 + 19 + 1
    // = 25 bytes.
    static constexpr std::string_view REQUEST{"\xFF\xFF\xFF\xFFTSource Engine Query\0", 25};

    void receive() {
        socket_.async_receive_from(boost::asio::buffer(buffer_), sender_,
                                   [this](auto ec, size_t n) {
                                       // On any error no new receive is queued, which ends the
                                       // loop.
                                       if (ec) return;
                                       // The datagram is copied out before the next receive reuses
                                       // buffer_ and sender_.
                                       handle(std::string(buffer_.data(), n), sender_);
                                       receive();
                                   });
    }

    void handle(const std::string& request, boost::asio::ip::udp::endpoint from) {
        // Every datagram is counted, malformed ones too, and this happens before the ignore check;
        // with ignore_first = 2 the first two datagrams get no reply and the third is the first
        // one handled.
        ++requests_;
        const std::string_view req(request);
        // A well-formed request is exactly the 25 request bytes, or those bytes plus 4 more that
        // are taken as a challenge; any other length gets no reply.
        const bool well_formed = req.substr(0, REQUEST.size()) == REQUEST &&
                                 (req.size() == REQUEST.size() || req.size() == REQUEST.size() + 4);
        const bool with_challenge = well_formed && req.size() == REQUEST.size() + 4;
        if (with_challenge && req.substr(REQUEST.size()) == CHALLENGE) ++requests_with_challenge_;
        if (!well_formed || options_.behaviour == Behaviour::silent) return;
        // Ignored requests get no challenge packet either, because this check comes before the
        // switch.
        if (requests_ <= options_.ignore_first) return;
        switch (options_.behaviour) {
            case Behaviour::garbage:
                return reply(options_.garbage, from);
            case Behaviour::challenge_first:
                // A request without the 4 extra bytes, or with bytes other than CHALLENGE, gets
                // the challenge packet; only a 29-byte request ending in CHALLENGE falls through
                // to answer.
                if (!with_challenge || req.substr(REQUEST.size()) != CHALLENGE)
                    return reply(std::string("\xFF\xFF\xFF\xFF"
                                             "A",
                                             5) +
                                     std::string(CHALLENGE),
                                 from);
                break;
            default:
                break;
        }
        answer(from);
    }

    void answer(boost::asio::ip::udp::endpoint from) {
        const std::string info = info_reply(options_.name, options_.players, options_.max_players);
        // When a probe is set but there is no delay, the reply still goes through a zero-length
        // timer, so enter and leave bracket a pending answer.
        if (options_.delay.count() == 0 && !options_.probe) return reply(info, from);
        if (options_.probe) options_.probe->enter();
        // The handler captures the shared_ptr, which keeps the timer alive until it fires.
        auto timer = std::make_shared<boost::asio::steady_timer>(io_, options_.delay);
        timer->async_wait([this, timer, info, from](auto) {
            if (options_.probe) options_.probe->leave();
            reply(info, from);
        });
    }

    void reply(const std::string& bytes, boost::asio::ip::udp::endpoint to) {
        boost::system::error_code ignored;
        socket_.send_to(boost::asio::buffer(bytes), to, 0, ignored);
    }

    Options options_;
    boost::asio::io_context io_;
    boost::asio::ip::udp::socket socket_;
    std::array<char, 2048> buffer_{};
    boost::asio::ip::udp::endpoint sender_;
    // These are atomic because the io thread increments them while the test thread reads them.
    std::atomic<int> requests_{0};
    std::atomic<int> requests_with_challenge_{0};
    std::thread thread_;
};

}  // namespace veltmark::test
