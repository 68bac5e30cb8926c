/*
 * Builds Server records from metadata maps and converts them to log text and to and from JSON.
 * fromDict needs name, ip and port and leaves mods empty, to be filled by add_mods or set_mods.
 * from_json reads every member, mods and selected included, and accepts any of them missing. The
 * two helpers map std::optional members to JSON null and back, so an empty optional and a null
 * value round-trip as the same thing.
 */
#include "sync/server.h"

#include <fmt/format.h>

namespace veltmark {

namespace {

// An empty optional becomes JSON null, otherwise its value; an empty battleye gives null, true
// gives true.
nlohmann::json optional_json(const auto& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// An absent key gives the caller's default and a null key gives nullopt; otherwise the value is
// converted to T, which throws on a wrong type. With the default true, a map without "battleye"
// reads as true, while an explicit null stays empty.
template <typename T>
std::optional<T> optional_from(const nlohmann::json& j, const char* key,
                               std::optional<T> absent = std::nullopt) {
    auto it = j.find(key);
    if (it == j.end()) return absent;
    if (it->is_null()) return std::nullopt;
    return it->get<T>();
}

}  // namespace

Server::Server(std::string name, std::string ip, nlohmann::json port,
               std::optional<std::string> password, nlohmann::json teamspeak,
               std::optional<bool> battleye, std::optional<std::string> background)
    : name(std::move(name)),
      ip(std::move(ip)),
      port(std::move(port)),
      password(std::move(password)),
      teamspeak(std::move(teamspeak)),
      battleye(battleye),
      background(std::move(background)) {}

// map.at throws when name, ip or port is missing; teamspeak falls back to null and battleye to
// true.
Server Server::fromDict(const nlohmann::json& map) {
    return Server(map.at("name").get<std::string>(), map.at("ip").get<std::string>(),
                  map.at("port"), optional_from<std::string>(map, "password"),
                  map.value("teamspeak", nlohmann::json(nullptr)),
                  optional_from<bool>(map, "battleye", true),
                  optional_from<std::string>(map, "background"));
}

void Server::add_mods(const std::vector<Mod>& new_mods) {
    mods.insert(mods.end(), new_mods.begin(), new_mods.end());
}

void Server::set_mods(std::vector<Mod> new_mods) {
    mods = std::move(new_mods);
}

std::string Server::to_string() const {
    std::string mods_text;
    if (!mods.empty()) {
        mods_text = "\n";
        for (const Mod& mod : mods) mods_text += "    " + mod.to_string() + "\n";
    }
    return fmt::format(
        "<Server: Name: {}, IP: {}, Port: {}, Battleye: {}, Teamspeak: {}, "
        "Background: {}{}>",
        display_value(optional_json(name)), display_value(optional_json(ip)), display_value(port),
        display_value(optional_json(battleye)), display_value(teamspeak),
        display_value(optional_json(background)), mods_text);
}

void to_json(nlohmann::json& j, const Server& server) {
    j = {
        {"name", optional_json(server.name)},
        {"ip", optional_json(server.ip)},
        {"port", server.port},
        {"password", optional_json(server.password)},
        {"teamspeak", server.teamspeak},
        {"battleye", optional_json(server.battleye)},
        {"mods", server.mods},
        {"selected", server.selected},
        {"background", optional_json(server.background)},
    };
}

// Fills a fresh Server and moves it in only at the end, so a conversion that throws partway leaves
// server untouched.
void from_json(const nlohmann::json& j, Server& server) {
    Server s;
    s.name = optional_from<std::string>(j, "name");
    s.ip = optional_from<std::string>(j, "ip");
    s.port = j.value("port", nlohmann::json(nullptr));
    s.password = optional_from<std::string>(j, "password");
    s.teamspeak = j.value("teamspeak", nlohmann::json(nullptr));
    s.battleye = optional_from<bool>(j, "battleye", true);
    s.mods = j.value("mods", std::vector<Mod>{});
    s.selected = j.value("selected", false);
    s.background = optional_from<std::string>(j, "background");
    server = std::move(s);
}

}  // namespace veltmark
