/*
 * Serves a TCP loopback port from one io thread. accept_loop spawns a session coroutine for each
 * connection. Each session sends the greeting pieces, then keeps reading commands that end in a
 * line feed, records each one under mutex_ and sends the handler's reply pieces. send_pieces
 * spaces the pieces by piece_delay, so a reader sees a reply arrive in parts. commands() copies
 * the record for the test thread, and the destructor stops the context and joins the thread.
 */
#pragma once
// A TeamSpeak 3 client's ClientQuery port on 127.0.0.1, built from the
// protocol: it sends the greeting (in pieces, if asked), then reads commands
// (one per line feed) and sends each reply that the handler gives, piece by
// piece with a pause between pieces. It records the commands it receives.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace veltmark::test {

class FakeClientQueryServer {
  public:
    using Pieces = std::vector<std::string>;
    // The reply to one command; nothing leaves the command unanswered.
    using Handler = std::function<std::optional<Pieces>(const std::string& command)>;

    // The greeting is complete only after the second piece, which arrives piece_delay after the
    // first.
    static Pieces greeting_in_two_pieces() {
        return {
            "TS3 Client\n\rWelcome to the TeamSpeak 3 ClientQuery interface, type \"help\" for a "
            "list of "
            "commands and \"help <command>\" for information on a specific command.\n\r",
            "selected schandlerid=1\n\r"};
    }

    struct Options {
        Pieces greeting = greeting_in_two_pieces();
        Handler handler;
        std::chrono::milliseconds piece_delay{20};
        bool close_on_first_command = false;  // read it, then close without a reply
    };

    explicit FakeClientQueryServer(Options options)
        : options_(std::move(options)),
          acceptor_(io_,
                    boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)) {
        // The accept loop is spawned before the thread starts, so io_.run has work and keeps
        // running.
        boost::asio::co_spawn(io_, accept_loop(), boost::asio::detached);
        thread_ = std::thread([this] { io_.run(); });
    }
    ~FakeClientQueryServer() {
        io_.stop();
        thread_.join();
    }
    FakeClientQueryServer(const FakeClientQueryServer&) = delete;
    FakeClientQueryServer& operator=(const FakeClientQueryServer&) = delete;

    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
    std::vector<std::string> commands() const {
        std::lock_guard lock(mutex_);
        return commands_;
    }

  private:
    using tcp = boost::asio::ip::tcp;
    template <class T>
    using awaitable = boost::asio::awaitable<T>;

    awaitable<void> accept_loop() {
        try {
            while (true) {
                tcp::socket socket = co_await acceptor_.async_accept(boost::asio::use_awaitable);
                // Sessions are detached coroutines on the same context, so several connections
                // interleave on the one io thread.
                boost::asio::co_spawn(io_, session(std::move(socket)), boost::asio::detached);
            }
        } catch (const std::exception&) {
        }
    }

    awaitable<void> send_pieces(tcp::socket& socket, const Pieces& pieces) {
        boost::asio::steady_timer timer(io_);
        for (size_t i = 0; i < pieces.size(); ++i) {
            // The pause falls only between pieces: with two pieces and the default 20 ms, the
            // second is written 20 ms after the first, and a single piece goes out at once.
            if (i > 0) {
                timer.expires_after(options_.piece_delay);
                co_await timer.async_wait(boost::asio::use_awaitable);
            }
            co_await boost::asio::async_write(socket, boost::asio::buffer(pieces[i]),
                                              boost::asio::use_awaitable);
        }
    }

    awaitable<void> session(tcp::socket socket) {
        try {
            co_await send_pieces(socket, options_.greeting);
            std::string buffer;
            while (true) {
                const size_t n = co_await boost::asio::async_read_until(
                    socket, boost::asio::dynamic_buffer(buffer), '\n', boost::asio::use_awaitable);
                // n counts up to and including the line feed, so only that byte is cut; a carriage
                // return before it stays in the command, and bytes read past the line stay in
                // buffer for the next read.
                const std::string command = buffer.substr(0, n - 1);
                buffer.erase(0, n);
                {
                    std::lock_guard lock(mutex_);
                    commands_.push_back(command);
                }
                // Returning destroys the socket, which closes the connection with no reply.
                if (options_.close_on_first_command) co_return;
                // With no handler, or a handler that gives nothing, no reply is sent and the loop
                // goes on reading.
                if (auto reply = options_.handler ? options_.handler(command) : std::nullopt)
                    co_await send_pieces(socket, *reply);
            }
        } catch (const std::exception&) {
        }
    }

    Options options_;
    boost::asio::io_context io_;
    tcp::acceptor acceptor_;
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
    std::thread thread_;
};

}  // namespace veltmark::test
