#pragma once
// One game server offered by the metadata. Servers are matched by name.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sync/mod.h"

namespace veltmark {

struct Server {
    // The placeholder for playing without a server: null name, ip and port.
    Server() = default;
    Server(std::string name, std::string ip, nlohmann::json port,
           std::optional<std::string> password = std::nullopt, nlohmann::json teamspeak = nullptr,
           std::optional<bool> battleye = true,
           std::optional<std::string> background = std::nullopt);

    // One server map of the metadata; "name", "ip" and "port" must be present.
    // The map's "mods" are not read here.
    static Server fromDict(const nlohmann::json& map);

    void add_mods(const std::vector<Mod>& new_mods);
    void set_mods(std::vector<Mod> new_mods);
    const std::vector<Mod>& get_mods() const { return mods; }

    // The form used in log lines, with one indented line per mod.
    std::string to_string() const;

    std::optional<std::string> name;
    std::optional<std::string> ip;
    nlohmann::json port;  // number or text, as the metadata gives it
    std::optional<std::string> password;
    nlohmann::json teamspeak;             // null, one address or a list of addresses
    std::optional<bool> battleye = true;  // null: the metadata's top-level value applies
    std::vector<Mod> mods;
    bool selected = false;
    std::optional<std::string> background;
};

void to_json(nlohmann::json& j, const Server& server);
void from_json(const nlohmann::json& j, Server& server);

}  // namespace veltmark
