#pragma once
// The "query_servers" background task: asks every game server for its player
// counts with A2S_INFO, a bounded number at a time, asks the silent ones again,
// and streams the answers ("12/64", "?/?" while unknown) to the UI.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tasks/connection_wrapper.h"

namespace veltmark::steam_query {

inline constexpr const char* RESPONSE_UNKNOWN = "?/?";
inline constexpr const char* RESPONSE_DOWN = "-/-";
inline constexpr int CONNECTIONS_ATTEMPTS = 3;
inline constexpr std::chrono::milliseconds CONNECTION_TIMEOUT{2000};
// Upper bound of the random delay before each query, and the pause before every attempt after the
// first.
inline constexpr std::chrono::milliseconds MAX_SLEEP_TIMEOUT{500};
inline constexpr int POOL_PROCESSES = 10;

struct QueryTimings {
    std::chrono::milliseconds connection_timeout = CONNECTION_TIMEOUT;
    std::chrono::milliseconds max_sleep_timeout = MAX_SLEEP_TIMEOUT;
};

// A server's query port: its game port (a whole number, or its decimal text) plus one.
std::uint16_t query_port(const nlohmann::json& port);

// A game server as the query reads it: the name for the log, the address and
// the game port as the metadata gives it (a number or a text, checked when the
// server is asked).
struct ServerAddress {
    std::string name;
    std::optional<std::string> ip;
    nlohmann::json port;
};
void to_json(nlohmann::json& j, const ServerAddress& server);
// An object; members of another type read as empty, and that server alone
// goes unanswered.
void from_json(const nlohmann::json& j, ServerAddress& server);

// One query, run in a worker thread. Answers "players/max", or "?/?" on any failure.
std::pair<std::size_t, std::string> query_server(std::size_t position, const ServerAddress& server,
                                                 const QueryTimings& timings = {});

// Takes at most one waiting command; "terminate" sets force_termination.
void handle_messages(ConnectionWrapper& connection, bool& force_termination);

// The payload of the progress ("msg": "progress") and of the resolve ("msg":
// "Done"): one answer per server, in the order of the list.
struct ServerAnswers {
    std::string msg;
    std::vector<std::string> server_data;
};
void to_json(nlohmann::json& j, const ServerAnswers& payload);
void from_json(const nlohmann::json& j, ServerAnswers& payload);

ServerAnswers format_response(const std::vector<std::string>& answers);
// Unknown answers become "-/-".
ServerAnswers format_response_final(const std::vector<std::string>& answers);

// The task "query_servers" over the list of servers, with the shipped time limits.
void query_servers(ConnectionWrapper& connection, const std::vector<ServerAddress>& servers);

// The task's work on a list of servers, with the given time limits.
void run_query_servers(ConnectionWrapper& connection, const std::vector<ServerAddress>& servers,
                       const QueryTimings& timings);

}  // namespace veltmark::steam_query
