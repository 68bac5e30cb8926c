#pragma once
// A client of the TeamSpeak 3 client's ClientQuery interface: a line protocol
// over a local TCP connection. Used to learn which servers the running
// TeamSpeak client is connected to.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "utils/message_box_error.h"

namespace veltmark {

// The client demands authentication but no api key was found. The exchange
// goes on unauthenticated; the report shows this box.
class ClientQueryApiKeyMissing : public MessageBoxError {
  public:
    ClientQueryApiKeyMissing();
};

// A command that failed: the client's error number and message, or one of
// ours (-1: no status line or no number in it, -2: no reply at all).
class ClientQueryException : public std::runtime_error {
  public:
    ClientQueryException(std::string msg, int error_number, std::string command);

    int error_number() const { return error_number_; }
    const std::string& command() const { return command_; }
    const std::string& msg() const { return msg_; }

  private:
    std::string msg_;
    int error_number_;
    std::string command_;
};

// The connection broke while sending or receiving.
class ClientQueryConnectionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ClientQueryTimeouts {
    std::chrono::milliseconds connect{5000};
    std::chrono::milliseconds io{2000};     // every send and every read
    std::chrono::milliseconds reply{2000};  // the whole reception of one reply
};

class ClientQuery {
  public:
    static constexpr const char* DEFAULT_HOST = "127.0.0.1";
    static constexpr std::uint16_t DEFAULT_PORT = 25639;
    static constexpr int ERROR_NO_AUTH_COMMAND = 1538;
    static constexpr int ERROR_CLIENT_NOT_CONNECTED = 1794;  // windows.h takes ERROR_NOT_CONNECTED
    static constexpr int ERROR_NO_STATUS = -1;
    static constexpr int ERROR_NO_REPLY = -2;

    explicit ClientQuery(ClientQueryTimeouts timeouts = {});
    ~ClientQuery();
    ClientQuery(const ClientQuery&) = delete;
    ClientQuery& operator=(const ClientQuery&) = delete;

    // False when no connection could be made.
    bool connect(const std::string& host = DEFAULT_HOST, std::uint16_t port = DEFAULT_PORT);
    // Connects, reads the greeting and authenticates when the client demands
    // it; without a key it hands ClientQueryApiKeyMissing to report and goes on.
    bool init(const std::optional<std::string>& api_key, const std::string& host = DEFAULT_HOST,
              std::uint16_t port = DEFAULT_PORT, const ErrorReport& report = {});
    // All lines of the reply; fails with ClientQueryException unless its status is 0.
    std::vector<std::string> run_command(const std::string& command);
    void authenticate(const std::string& api_key);
    // True if the client knows the "auth" command, so demands authentication.
    bool auth_call_present();
    // The tokens of the first line of the handler's connection information.
    std::vector<std::string> get_server_tokens(int handler);
    // The addresses of the servers of every connected server tab, in tab order.
    std::vector<std::string> get_servers_connected();

    bool connected() const;
    void close();

    // The value of the first "key=value" token with that key, or of all of them.
    static std::optional<std::string> get_value(const std::vector<std::string>& tokens,
                                                const std::string& key);
    static std::vector<std::string> get_values(const std::vector<std::string>& tokens,
                                               const std::string& key);

    struct Status {
        int error_number;
        std::string msg;
    };
    // Nothing when the reply's status line says success; fails when there is no status line.
    static std::optional<Status> parse_error(const std::vector<std::string>& lines);

  private:
    std::vector<std::string> run_command(const std::string& command, const std::string& shown_as);
    void send(const std::string& data);
    void cancel();
    // The complete lines of a reply (or of the greeting); nothing when the
    // reception timed out, which drops the connection.
    std::optional<std::vector<std::string>> receive(bool greeting);

    ClientQueryTimeouts timeouts_;
    // The socket and its I/O context, kept out of this header so that its
    // many includers do not compile Boost.Asio.
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

// The addresses of the servers the running TeamSpeak client is connected to,
// or an empty list on any failure. Blocks the calling thread. A missing api
// key goes to report.
std::vector<std::string> get_TS_servers_connected(
    const std::optional<std::string>& api_key, const std::string& host = ClientQuery::DEFAULT_HOST,
    std::uint16_t port = ClientQuery::DEFAULT_PORT, ClientQueryTimeouts timeouts = {},
    const ErrorReport& report = {});

}  // namespace veltmark
