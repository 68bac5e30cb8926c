#include "sync/finder.h"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <utility>

#include "game/arma.h"
#include "sync/mod_paths.h"
#include "utils/unicode_helpers.h"
#include "utils/walker.h"

namespace veltmark {

namespace {

constexpr std::string_view kSeparators = std::filesystem::path::preferred_separator == '\\'
                                             ? std::string_view("\\/")
                                             : std::string_view("/");

// Folder names as players commonly have them (the game's launcher names Steam
// Workshop folders after the item's title), and the names our master server
// gives the same mods.
constexpr std::pair<std::string_view, std::string_view> kRenames[] = {
    {"@ace", "@ace3"},
    {"@Task Force Arrowhead Radio (BETA!!!)", "@task_force_radio"},
    {"@CUP Terrains - Core", "@cup_terrains"},
    {"@Zeus Enhanced", "@zen"},
    {"@JSRS SOUNDMOD", "@jsrs"},
    {"@ShackTac User Interface", "@stui"},
    {"@Blastcore Edited (standalone version)", "@blastcore"},
};

bool is_kept(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '@';
}

// Writes the normalised name into out.
void normalise_into(std::string_view name, std::string& out) {
    out.clear();
    for (char c : casefold(name))
        if (is_kept(c)) out += c;
}

std::string_view last_component(std::string_view path) {
    while (path.size() > 1 && kSeparators.find(path.back()) != std::string_view::npos)
        path.remove_suffix(1);
    const auto at = path.find_last_of(kSeparators);
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

std::map<std::string, std::string> normalised_renames() {
    std::map<std::string, std::string> table;
    for (const auto& [on_disk, on_server] : kRenames)
        table.emplace(keep_meaningful_data(on_disk), keep_meaningful_data(on_server));
    return table;
}

// {'name': ['path', ...], ...}, as the log shows it.
std::string result_text(const FinderResult& result) {
    std::string text = "{";
    for (const auto& [name, paths] : result) {
        if (text.size() > 1) text += ", ";
        text += quote_escaped(name) + ": " + display_value(paths);
    }
    return text + "}";
}

}  // namespace

const std::map<std::string, std::string> MOD_MAPPING = normalised_renames();

std::string keep_meaningful_data(std::string_view name) {
    std::string out;
    normalise_into(name, out);
    return out;
}

std::vector<std::string> get_mod_locations() {
    return {arma().get_installation_path()};
}

FinderResult find_mods(const std::string& mods_directory, const std::vector<std::string>& mod_names,
                       const std::vector<Mod>& all_mods,
                       const std::optional<std::vector<std::string>>& locations) {
    std::vector<std::string> wanted;
    wanted.reserve(mod_names.size());
    for (const auto& name : mod_names) wanted.push_back(keep_meaningful_data(name));
    spdlog::info("Finder: Searching for mods that have already been downloaded on disk: {}",
                 display_value(mod_names));

    const std::vector<std::string> where = locations ? *locations : get_mod_locations();
    FinderResult result;
    std::string name;  // reused: no allocation per directory
    for (const auto& location : where) {
        spdlog::info("Finder: Trying {}", location);
        for (const WalkEntry& entry : walk(location)) {
            normalise_into(last_component(entry.dirpath), name);
            const auto renamed = MOD_MAPPING.find(name);
            const std::string* mapped = renamed == MOD_MAPPING.end() ? nullptr : &renamed->second;
            std::size_t match = 0;
            while (match < wanted.size() && wanted[match] != name &&
                   !(mapped && wanted[match] == *mapped))
                ++match;
            if (match == wanted.size()) continue;
            // Whether a directory may serve does not depend on the mod it would serve.
            if (!path_can_be_a_mod(entry.dirpath, mods_directory)) continue;
            if (path_already_used_for_mod(entry.dirpath, all_mods)) continue;
            result[mod_names[match]].push_back(entry.dirpath);
        }
    }
    spdlog::info("Finder: probable mods locations: {}", result_text(result));
    return result;
}

}  // namespace veltmark
