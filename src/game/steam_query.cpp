/*
 * Runs the "query_servers" task. Each server whose answer is still "?/?" is posted to a bounded
 * thread pool, where a worker waits a random delay, derives the query port and asks the server
 * with A2S_INFO. The worker then pushes the server's position and answer onto a shared
 * ResultQueue. The task's thread pops one result per posted query, checks for a terminate command
 * before each pop, stores the answer at its position and sends a progress update. Up to
 * CONNECTIONS_ATTEMPTS rounds retry the servers still unknown; then the answers are resolved,
 * queries not yet started are skipped and the pool is joined.
 */
#include "game/steam_query.h"

#include <spdlog/spdlog.h>

#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <thread>

#include "game/a2s_info.h"
#include "tasks/message_names.h"
#include "utils/stack_trace.h"
#include "utils/unicode_helpers.h"

namespace veltmark::steam_query {

namespace {

using Result = std::pair<std::size_t, std::string>;

// Results handed from the workers to the task's thread, in the order they finish.
class ResultQueue {
  public:
    // The notify comes after the lock is released, so the woken pop can take the mutex at once.
    void push(Result r) {
        {
            std::lock_guard lock(mutex_);
            results_.push_back(std::move(r));
        }
        ready_.notify_one();
    }
    Result pop() {
        std::unique_lock lock(mutex_);
        // The predicate covers spurious wakeups. pop blocks until a result exists, so the caller
        // pops no more results than it posted queries.
        ready_.wait(lock, [&] { return !results_.empty(); });
        Result r = std::move(results_.front());
        results_.pop_front();
        return r;
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Result> results_;
};

void random_sleep(std::chrono::milliseconds max) {
    // Each worker thread gets its own generator, so no lock is needed around it.
    thread_local std::mt19937 rng{std::random_device{}()};
    // The bounds are inclusive: with max 500 the delay is 0 to 500 ms.
    std::uniform_int_distribution<long long> pick(0, max.count());
    std::this_thread::sleep_for(std::chrono::milliseconds(pick(rng)));
}

std::string text_of(const nlohmann::json& value) {
    // Strings are shown without JSON quotes and anything else is dumped. For example, port 27015
    // and port "27015" both give 27015, and a missing port gives null.
    return value.is_string() ? value.get<std::string>() : value.dump();
}

std::string describe_servers(const std::vector<ServerAddress>& servers) {
    std::string out = "[";
    for (const ServerAddress& s : servers) {
        // A size above 1 means an entry already follows the opening bracket.
        if (out.size() > 1) out += ", ";
        out += s.name + " (" + s.ip.value_or("null") + ":" + text_of(s.port) + ")";
    }
    return out + "]";
}

}  // namespace

// Integers are taken as they are. Strings are trimmed of spaces and tabs and must parse
// completely, so " 27015 " gives game port 27015 and query port 27016. Floats, blank strings and
// other types stay -1 and throw.
std::uint16_t query_port(const nlohmann::json& port) {
    long long game_port = -1;
    if (port.is_number_integer()) {
        game_port = port.get<long long>();
    } else if (port.is_string()) {
        const auto& text = port.get_ref<const std::string&>();
        const size_t first = text.find_first_not_of(" \t");
        const size_t last = text.find_last_not_of(" \t");
        if (first != std::string::npos) {
            const char* begin = text.data() + first;
            const char* end = text.data() + last + 1;
            auto [ptr, ec] = std::from_chars(begin, end, game_port);
            // A ptr short of end rejects trailing text such as "27015x", and ec catches values too
            // large for long long.
            if (ec != std::errc() || ptr != end) game_port = -1;
        }
    }
    // Game port 65535 is refused because adding one would not fit in 16 bits.
    if (game_port < 0 || game_port >= 65535)
        throw ServerQueryError("Invalid game port: " + port.dump());
    return static_cast<std::uint16_t>(game_port + 1);
}

std::pair<std::size_t, std::string> query_server(std::size_t position, const ServerAddress& server,
                                                 const QueryTimings& timings) {
    // The random delay spreads the starts of the queries that the pool runs at once.
    random_sleep(timings.max_sleep_timeout);
    // Every failure, including a missing address or a bad port, ends as "?/?", so the server is
    // asked again in the next attempt.
    try {
        if (!server.ip) throw std::invalid_argument("the server has no address");
        const std::string& ip = *server.ip;
        const std::uint16_t port = query_port(server.port);
        spdlog::info("query_server: [{}] Querying server {} at {}:{}", position, server.name, ip,
                     port);
        const A2SInfo info = query_a2s_info(ip, port, timings.connection_timeout);
        // For example, 12 players of 64 gives "12/64".
        return {position, std::to_string(info.players) + "/" + std::to_string(info.max_players)};
    } catch (...) {
        const auto error = describe_exception(std::current_exception());
        spdlog::error("query_server: [{}] Exception encountered: {}", position, error.message);
        spdlog::error("query_server: [{}] Exception details: {}({})", position, error.class_name,
                      quote_escaped(error.message));
        return {position, RESPONSE_UNKNOWN};
    }
}

void handle_messages(ConnectionWrapper& connection, bool& force_termination) {
    // Only one message is taken per call. Non-objects, and objects whose command is missing or is
    // not terminate, are dropped.
    auto message = connection.receive_message();
    if (!message || !message->is_object()) return;
    if (message->value(message::COMMAND, nlohmann::json()) == message::TERMINATE) {
        spdlog::info("query_servers wants termination");
        force_termination = true;
    }
}

void to_json(nlohmann::json& j, const ServerAnswers& payload) {
    j = {{"msg", payload.msg}, {"server_data", payload.server_data}};
}

void from_json(const nlohmann::json& j, ServerAnswers& payload) {
    // at() throws when "msg" or "server_data" is absent.
    payload.msg = j.at("msg").get<std::string>();
    payload.server_data = j.at("server_data").get<std::vector<std::string>>();
}

ServerAnswers format_response(const std::vector<std::string>& answers) {
    return {"progress", answers};
}

ServerAnswers format_response_final(const std::vector<std::string>& answers) {
    // The answers are copied, so the caller's list keeps "?/?".
    std::vector<std::string> final_answers = answers;
    for (auto& a : final_answers)
        if (a == RESPONSE_UNKNOWN) a = RESPONSE_DOWN;
    return {"Done", final_answers};
}

void to_json(nlohmann::json& j, const ServerAddress& server) {
    j = {{"name", server.name}, {"port", server.port}};
    // The ip key is left out when there is none; from_json reads its absence back as no address.
    if (server.ip) j["ip"] = *server.ip;
}

void from_json(const nlohmann::json& j, ServerAddress& server) {
    // Only a non-object throws here. A non-string name reads as empty and a non-string ip as none.
    // The port stays raw JSON (null when absent) and is checked only by query_port.
    if (!j.is_object()) throw std::invalid_argument("a server is a map, got " + j.dump());
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    server.name = text("name").value_or("");
    server.ip = text("ip");
    server.port = j.value("port", nlohmann::json());
}

void query_servers(ConnectionWrapper& connection, const std::vector<ServerAddress>& servers) {
    run_query_servers(connection, servers, QueryTimings{});
}

void run_query_servers(ConnectionWrapper& connection, const std::vector<ServerAddress>& servers,
                       const QueryTimings& timings) {
    bool force_termination = false;
    spdlog::info("query_servers: Querying servers: {}", describe_servers(servers));
    // There is one answer per server, in list order, and all start unknown.
    std::vector<std::string> answers(servers.size(), RESPONSE_UNKNOWN);

    ResultQueue results;
    // Queries not yet started when termination is asked are skipped.
    std::atomic<bool> abandoned{false};
    // The pool runs at most POOL_PROCESSES queries at once.
    boost::asio::thread_pool pool(POOL_PROCESSES);
    connection.progress(format_response(answers));

    for (int attempt = 0; attempt < CONNECTIONS_ATTEMPTS; ++attempt) {
        std::vector<std::size_t> selected;
        // Only unknown answers are asked again. With three servers where the second answered
        // "12/64", the second attempt selects 0 and 2.
        for (std::size_t i = 0; i < answers.size(); ++i)
            if (answers[i] == RESPONSE_UNKNOWN) selected.push_back(i);
        if (attempt > 0 && !selected.empty())
            std::this_thread::sleep_for(timings.max_sleep_timeout);

        for (std::size_t i : selected) {
            // The lambda copies the position and the server but refers to results, abandoned and
            // timings. These locals outlive every query because pool.join runs before they go out
            // of scope.
            boost::asio::post(pool, [&, i, server = servers[i]] {
                if (abandoned) return;
                results.push(query_server(i, server, timings));
            });
        }

        // One pop per posted query drains each round before the next selection, so no server is
        // queued twice at once.
        for (std::size_t taken = 0; taken < selected.size(); ++taken) {
            // The command is checked before the blocking pop; a terminate that arrives while pop
            // waits is seen only after the next result.
            handle_messages(connection, force_termination);
            if (force_termination) {
                spdlog::info("query_servers: Received termination request. Stopping...");
                break;
            }
            auto [position, answer] = results.pop();
            spdlog::info("query_servers: Players: {}", answer);
            // Results arrive in finishing order, and the position keeps each answer at its
            // server's index.
            answers[position] = answer;
            connection.progress(format_response(answers));
        }

        if (force_termination) {
            spdlog::info("query_servers: Received termination request. Stopping... (2)");
            break;
        }
    }

    // The final answer is sent before joining, so the UI does not wait for queries still running.
    connection.resolve(format_response_final(answers));
    // Queries still queued return without asking. Running ones push into a queue that nobody
    // reads.
    abandoned = true;
    pool.join();
}

}  // namespace veltmark::steam_query
