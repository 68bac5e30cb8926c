/*
 * Speaks the TeamSpeak ClientQuery line protocol over one blocking TCP connection on an Asio
 * io_context: each step starts an asynchronous call, and run_until drives the context until its
 * handler has run or a deadline has passed. run_command sends one line and receive collects reads
 * until a status line arrives. parse_error turns a nonzero status into a ClientQueryException.
 * init must come first: it connects, consumes the greeting and authenticates where needed.
 * get_TS_servers_connected wraps the whole exchange and turns any exception into an empty list.
 */
#include "game/client_query.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <array>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <cctype>
#include <charconv>

#include "game/io_deadline.h"
#include "utils/stack_trace.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Each complete reply line ends with this pair; a trailing separator leaves an empty last piece
// after split.
constexpr std::string_view LINE_SEPARATOR = "\n\r";
constexpr size_t RECEIVE_SIZE = 16384;
// Both the start of the auth command and the only part of it that reaches exceptions, as
// run_command's shown_as.
constexpr const char* AUTH_COMMAND_SHOWN = "auth apikey=";

// Keeps empty pieces and always returns at least one: "a\n\rb\n\r" gives ["a", "b", ""], and an
// empty text gives [""].
std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        if (at == std::string_view::npos) break;
        out.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    out.emplace_back(text.substr(start));
    return out;
}

// Splits at runs of white space, dropping empty tokens.
std::vector<std::string> split_whitespace(std::string_view text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        const size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        // Only non-empty runs are kept, so " error  id=0" gives ["error", "id=0"].
        if (i > start) out.emplace_back(text.substr(start, i - start));
    }
    return out;
}

bool starts_with(std::string_view text, std::string_view prefix) {
    // substr clamps to the text's length, so a text shorter than the prefix simply compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

std::optional<int> to_int(std::string_view text) {
    int value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "12x", an empty text and values beyond int's range all give
    // nothing.
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so the replacement is never rescanned; "a\sb\sc"
    // with \s to a space gives "a b c".
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string printable_list(const std::vector<std::string>& items) {
    std::vector<std::string> quoted;
    for (const auto& item : items) quoted.push_back(quote_escaped(item));
    return fmt::format("[{}]", fmt::join(quoted, ", "));
}

std::string stack_trace_text(const ClientQueryException& e) {
    std::string text;
    for (const auto& line : format_exc_info("ClientQueryException", e.what(), last_thrown_stack()))
        text += line;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

// what() names the command as shown; msg() keeps the client's text alone.
ClientQueryException::ClientQueryException(std::string msg, int error_number, std::string command)
    : std::runtime_error(
          fmt::format("Teamspeak command: '{}' returned error {}: {}", command, error_number, msg)),
      msg_(std::move(msg)),
      error_number_(error_number),
      command_(std::move(command)) {}

// One io_context serves every operation of this query; an empty socket means not connected.
struct ClientQuery::Connection {
    asio::io_context io;
    std::optional<tcp::socket> socket;
};

ClientQuery::ClientQuery(ClientQueryTimeouts timeouts)
    : timeouts_(timeouts), connection_(std::make_unique<Connection>()) {}

bool ClientQuery::connected() const {
    return connection_->socket.has_value();
}

ClientQuery::~ClientQuery() {
    close();
}

void ClientQuery::cancel() {
    boost::system::error_code ignored;
    if (connection_->socket) connection_->socket->cancel(ignored);
}

void ClientQuery::close() {
    // Returns at once when already closed, so close may run repeatedly, the destructor included.
    if (!connection_->socket) return;
    boost::system::error_code ignored;
    connection_->socket->shutdown(tcp::socket::shutdown_both, ignored);
    connection_->socket->close(ignored);
    // Emptying the optional makes connected() false and turns later send and receive into no-ops.
    connection_->socket.reset();
}

bool ClientQuery::connect(const std::string& host, std::uint16_t port) {
    close();
    spdlog::info("ClientQuery: Trying to connect to: {}", host);
    // One deadline covers resolving and connecting together: with 5000 ms and a resolve taking
    // 4000 ms, the connect has about 1000 ms left.
    const auto deadline = IoClock::now() + timeouts_.connect;

    std::optional<boost::system::error_code> result;
    tcp::resolver resolver(connection_->io);
    tcp::resolver::results_type endpoints;
    resolver.async_resolve(host, std::to_string(port),
                           [&](const boost::system::error_code& e, tcp::resolver::results_type r) {
                               result = e;
                               endpoints = std::move(r);
                           });
    bool in_time = run_until(
        connection_->io, deadline, [&] { return result.has_value(); }, [&] { resolver.cancel(); });

    // Moved into the connection only on success, so connected() stays false after any failure.
    tcp::socket socket(connection_->io);
    // A failed resolve skips the connect; result then still holds the resolve error, which is
    // logged below.
    if (in_time && !*result) {
        result.reset();
        asio::async_connect(
            socket, endpoints,
            [&](const boost::system::error_code& e, const tcp::endpoint&) { result = e; });
        in_time = run_until(
            connection_->io, deadline, [&] { return result.has_value(); },
            [&] {
                boost::system::error_code ignored;
                socket.close(ignored);
            });
    }
    if (!in_time) {
        spdlog::error("ClientQuery: Connection refused! (timeout)");
        return false;
    }
    if (*result == asio::error::connection_refused) {
        spdlog::error("ClientQuery: Connection refused!");
        return false;
    }
    if (*result) {
        spdlog::error("ClientQuery: Could not connect: {}", result->message());
        return false;
    }
    connection_->socket.emplace(std::move(socket));
    spdlog::debug("ClientQuery: Connected successfully!");
    return true;
}

void ClientQuery::send(const std::string& data) {
    // Without a connection nothing is sent and nothing is raised; the following receive then
    // returns nothing.
    if (!connection_->socket) return;
    std::optional<boost::system::error_code> result;
    asio::async_write(*connection_->socket, asio::buffer(data),
                      [&](const boost::system::error_code& e, size_t) { result = e; });
    const bool in_time = run_until(
        connection_->io, IoClock::now() + timeouts_.io, [&] { return result.has_value(); },
        [&] { cancel(); });
    // A timeout closes without throwing, while a failed write closes and throws.
    if (!in_time) {
        spdlog::error("ClientQuery: send: got a timeout. Closing the socket.");
        close();
        return;
    }
    if (*result) {
        close();
        throw ClientQueryConnectionError("send failed: " + result->message());
    }
}

std::optional<std::vector<std::string>> ClientQuery::receive(bool greeting) {
    if (!connection_->socket) return std::nullopt;
    const auto start = IoClock::now();
    std::string received;
    std::array<char, RECEIVE_SIZE> buffer;
    while (true) {
        // The reply limit is checked only before each read, so a reply may take up to reply plus
        // io: with both at 2000 ms, a read started at 1900 ms may last until 3900 ms.
        if (IoClock::now() - start >= timeouts_.reply) {
            spdlog::error("ClientQuery: recv: got a cumulative timeout. Closing the socket.");
            close();
            return std::nullopt;
        }
        std::optional<boost::system::error_code> result;
        size_t count = 0;
        connection_->socket->async_read_some(asio::buffer(buffer),
                                             [&](const boost::system::error_code& e, size_t n) {
                                                 result = e;
                                                 count = n;
                                             });
        const bool in_time = run_until(
            connection_->io, IoClock::now() + timeouts_.io, [&] { return result.has_value(); },
            [&] { cancel(); });
        if (!in_time) {
            spdlog::error("ClientQuery: recv: got a timeout. Closing the socket.");
            close();
            return std::nullopt;
        }
        if (*result == asio::error::eof) {
            // The client closed the connection: nothing more will come.
            spdlog::error("ClientQuery: recv: the connection was closed. Closing the socket.");
            close();
            return std::nullopt;
        }
        if (*result) {
            close();
            throw ClientQueryConnectionError("recv failed: " + result->message());
        }
        received.append(buffer.data(), count);

        // The whole collected text is split again after every read, so a line cut between two
        // reads counts once it is complete.
        auto pieces = split(received, LINE_SEPARATOR);
        spdlog::debug("ClientQuery: cumulative recv: {}", printable_list(pieces));
        // The last piece follows the final separator; it is empty when the data ended on one.
        pieces.pop_back();  // the unfinished rest
        const auto& lines = pieces;
        // The greeting has no status line; it is complete once the first line is "TS3 Client" and
        // the last complete line names the selected handler.
        if (greeting) {
            if (!lines.empty() && lines.front() == "TS3 Client" &&
                starts_with(lines.back(), "selected schandlerid="))
                return lines;
        } else {
            // The first complete line starting with "error " ends the wait; every complete line,
            // the status line included, is returned.
            for (const auto& line : lines)
                if (starts_with(line, "error ")) return lines;
        }
    }
}

std::optional<std::string> ClientQuery::get_value(const std::vector<std::string>& tokens,
                                                  const std::string& key) {
    for (const auto& token : tokens) {
        auto parts = split(token, "=");
        // Exactly two parts are needed, so "key=" yields an empty value while "msg=a=b" is passed
        // over.
        if (parts.size() == 2 && parts[0] == key) return parts[1];
    }
    return std::nullopt;
}

std::vector<std::string> ClientQuery::get_values(const std::vector<std::string>& tokens,
                                                 const std::string& key) {
    std::vector<std::string> out;
    for (const auto& token : tokens) {
        auto parts = split(token, "=");
        if (parts.size() == 2 && parts[0] == key) out.push_back(parts[1]);
    }
    return out;
}

std::optional<ClientQuery::Status> ClientQuery::parse_error(const std::vector<std::string>& lines) {
    const std::string* status_line = nullptr;
    // When several lines start with "error ", the last of them is taken.
    for (const auto& line : lines)
        if (starts_with(line, "error ")) status_line = &line;
    if (!status_line)
        throw ClientQueryException("No error code in response from Teamspeak", ERROR_NO_STATUS,
                                   "<unknown>");

    auto tokens = split_whitespace(*status_line);
    tokens.erase(tokens.begin());
    const auto id = get_value(tokens, "id");
    const std::string msg = get_value(tokens, "msg").value_or("");
    const std::optional<int> number = id ? to_int(*id) : std::nullopt;
    // Only an id that parses to 0 means success; an empty optional never equals 0, so a missing or
    // bad id becomes ERROR_NO_STATUS.
    if (number == 0) return std::nullopt;
    // Spaces in msg arrive as \s: "invalid\sparameter" becomes "invalid parameter"; other escapes
    // stay as they are.
    return Status{number.value_or(ERROR_NO_STATUS), replace_all(msg, "\\s", " ")};
}

std::vector<std::string> ClientQuery::run_command(const std::string& command) {
    return run_command(command, command);
}

std::vector<std::string> ClientQuery::run_command(const std::string& command,
                                                  const std::string& shown_as) {
    // Each command is one line, and its whole reply is read before the next command can be sent.
    send(command + "\n");
    auto lines = receive(false);
    if (!lines)
        throw ClientQueryException("Connection closed by Teamspeak client!", ERROR_NO_REPLY,
                                   shown_as);
    if (auto status = parse_error(*lines)) {
        spdlog::error("ClientQuery: id: {}, message: {}", status->error_number, status->msg);
        throw ClientQueryException(status->msg, status->error_number, shown_as);
    }
    return *lines;
}

void ClientQuery::authenticate(const std::string& api_key) {
    // The key never appears in a failure or a log line.
    run_command(std::string(AUTH_COMMAND_SHOWN) + api_key, AUTH_COMMAND_SHOWN);
}

bool ClientQuery::auth_call_present() {
    try {
        run_command("help auth");
        return true;
    } catch (const ClientQueryException& e) {
        // Error 1538 means the client lacks auth, so nothing needs authenticating; any other
        // error, ERROR_NO_REPLY included, propagates.
        if (e.error_number() == ERROR_NO_AUTH_COMMAND) return false;
        throw;
    }
}

ClientQueryApiKeyMissing::ClientQueryApiKeyMissing()
    : MessageBoxError(
          "Teamspeak detection error!",
          "\nTeamspeak clientquery requires api_key but it it could not  be found on disk!\n"
          "The Teamspeak server detection will not work correctly!\n") {}

bool ClientQuery::init(const std::optional<std::string>& api_key, const std::string& host,
                       std::uint16_t port, const ErrorReport& report) {
    if (!connect(host, port)) return false;
    // The greeting is only consumed; if it timed out the socket is closed, and the next command
    // throws ERROR_NO_REPLY out of init.
    receive(true);
    if (auth_call_present()) {
        if (api_key) {
            authenticate(*api_key);
        } else {
            spdlog::error("ClientQuery: The client demands an api key, but none was found");
            // Without a report the missing key is only logged; either way init goes on and returns
            // true.
            if (report) report(ClientQueryApiKeyMissing());
        }
    }
    return true;
}

std::vector<std::string> ClientQuery::get_server_tokens(int handler) {
    // use selects the handler for the following commands on this connection, so it must come right
    // before serverconnectinfo.
    run_command(fmt::format("use {}", handler));
    const auto lines = run_command("serverconnectinfo");
    // front() always exists, since a returned reply holds at least its status line; tokens are cut
    // at single spaces.
    return split(lines.front(), " ");
}

std::vector<std::string> ClientQuery::get_servers_connected() {
    const auto lines = run_command("serverconnectionhandlerlist");
    std::vector<int> handlers;
    // The first line lists tabs separated by "|": "schandlerid=1 ...|schandlerid=2 ..." gives
    // handlers [1, 2].
    for (const auto& entry : split(lines.front(), "|")) {
        for (const auto& id : get_values(split(entry, " "), "schandlerid")) {
            auto number = to_int(id);
            if (!number)
                throw ClientQueryException("Bad server handler: " + id, ERROR_NO_STATUS,
                                           "serverconnectionhandlerlist");
            handlers.push_back(*number);
        }
    }
    spdlog::debug("ClientQuery: got server handlers: [{}]", fmt::join(handlers, ", "));

    std::vector<std::string> addresses;
    for (int handler : handlers) {
        try {
            if (auto ip = get_value(get_server_tokens(handler), "ip")) addresses.push_back(*ip);
        } catch (const ClientQueryException& e) {
            // Error 1794 marks a tab without a server connection and is skipped, as is a tab whose
            // info has no ip token.
            if (e.error_number() != ERROR_CLIENT_NOT_CONNECTED) throw;
        }
    }
    return addresses;
}

std::vector<std::string> get_TS_servers_connected(const std::optional<std::string>& api_key,
                                                  const std::string& host, std::uint16_t port,
                                                  ClientQueryTimeouts timeouts,
                                                  const ErrorReport& report) {
    // The query lives on this stack frame; its destructor closes the socket on every return path.
    ClientQuery query(timeouts);
    try {
        if (!query.init(api_key, host, port, report)) return {};
        return query.get_servers_connected();
    } catch (const ClientQueryException& e) {
        spdlog::error("ClientQuery: {}", e.what());
        spdlog::error("ClientQuery: {}", stack_trace_text(e));
    } catch (const std::exception& e) {
        spdlog::error("ClientQuery: {}", e.what());
    }
    return {};
}

}  // namespace veltmark
