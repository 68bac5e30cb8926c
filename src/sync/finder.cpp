/*
 * Looks for mods already on disk under other names so a sync can reuse them. Each directory name
 * under the searched locations is casefolded and cut down to letters, digits and @. A numbered
 * workshop item takes the name in its meta.cpp instead. The result is compared with the wanted
 * names directly or through MOD_MAPPING. A match that path_can_be_a_mod allows and that no mod
 * already uses is recorded under the wanted name as the caller spelled it.
 */
#include "sync/finder.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <utility>

#include "game/arma.h"
#include "sync/mod_paths.h"
#include "utils/unicode_helpers.h"
#include "utils/walker.h"

namespace veltmark {

namespace {

// Where the system separator is a backslash, forward slashes count as separators too.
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

// Receives casefolded text, so spaces, punctuation and any byte outside these ranges are dropped.
bool is_kept(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '@';
}

// Writes the normalised name into out.
void normalise_into(std::string_view name, std::string& out) {
    out.clear();
    // Example: "@CUP Terrains - Core" becomes "@cupterrainscore", and "@task_force_radio" becomes
    // "@taskforceradio".
    for (char c : casefold(name))
        if (is_kept(c)) out += c;
}

// The Steam Workshop's folder of Arma 3 is named by the game's Steam number.
constexpr const char* WORKSHOP_APP_ID = "107410";

bool is_number(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view last_component(std::string_view path) {
    // Trailing separators are trimmed first, so "a/b/" gives "b".
    while (path.size() > 1 && kSeparators.find(path.back()) != std::string_view::npos)
        path.remove_suffix(1);
    const auto at = path.find_last_of(kSeparators);
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

std::map<std::string, std::string> normalised_renames() {
    std::map<std::string, std::string> table;
    // Both sides are normalised like directory names, so the lookup in find_mods compares like
    // with like.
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

std::vector<std::string> get_mod_locations(Arma& game) {
    return mod_locations(game.get_installation_path(), game.sources().runs_through_proton);
}

std::vector<std::string> mod_locations(const std::string& arma_folder, bool with_workshop) {
    std::vector<std::string> locations{arma_folder};
    if (!with_workshop) return locations;
    // <library>/steamapps/common/Arma 3 -> <library>/steamapps/workshop/content/107410
    const std::filesystem::path workshop =
        std::filesystem::path(arma_folder).parent_path().parent_path() / "workshop" / "content" /
        WORKSHOP_APP_ID;
    std::error_code error;
    if (std::filesystem::is_directory(workshop, error)) locations.push_back(workshop.string());
    return locations;
}

std::optional<std::string> workshop_item_name(const std::string& folder) {
    const std::filesystem::path path(folder);
    const std::string item = path.filename().string();
    if (!is_number(item)) return std::nullopt;
    // Only a numeric folder directly inside the workshop's content folder is read as a workshop
    // item.
    if (path.parent_path().filename() != WORKSHOP_APP_ID ||
        path.parent_path().parent_path().filename() != "content")
        return std::nullopt;
    std::ifstream meta(path / "meta.cpp", std::ios::binary);
    if (!meta) return std::nullopt;
    // meta.cpp is small; a bound keeps a strange file from being read whole.
    std::string text(16 * 1024, '\0');
    meta.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(meta.gcount()));
    // Case-insensitive; matches a name = "..." assignment at the start of a line, possibly
    // indented. The first match is used, and the value may not contain quotes or line breaks.
    static const std::regex name_line(R"re((?:^|[\r\n])\s*name\s*=\s*"([^"\r\n]+)")re",
                                      std::regex::icase);
    std::smatch match;
    if (!std::regex_search(text, match, name_line)) return std::nullopt;
    std::string name = match[1].str();
    // The @ prefix lets its normalised form match the @-named mods.
    if (!name.starts_with('@')) name.insert(0, "@");
    return name;
}

FinderResult find_mods(const std::string& mods_directory, const std::vector<std::string>& mod_names,
                       const std::vector<Mod>& all_mods, const std::vector<std::string>& where,
                       const std::string& home) {
    std::vector<std::string> wanted;
    wanted.reserve(mod_names.size());
    // Wanted names are normalised once, and results stay keyed by the caller's spelling.
    for (const auto& name : mod_names) wanted.push_back(keep_meaningful_data(name));
    spdlog::info("Finder: Searching for mods that have already been downloaded on disk: {}",
                 display_value(mod_names));

    FinderResult result;
    std::string name;  // reused: no allocation per directory
    for (const auto& location : where) {
        spdlog::info("Finder: Trying {}", location);
        for (const WalkEntry& entry : walk(location)) {
            normalise_into(last_component(entry.dirpath), name);
            // A Workshop item's folder is named by its number: its meta.cpp names it.
            if (is_number(name))
                if (auto title = workshop_item_name(entry.dirpath)) normalise_into(*title, name);
            const auto renamed = MOD_MAPPING.find(name);
            const std::string* mapped = renamed == MOD_MAPPING.end() ? nullptr : &renamed->second;
            std::size_t match = 0;
            // Takes the first wanted name equal to the directory's name or to its mapped server
            // name, so each walk entry is recorded for at most one mod.
            while (match < wanted.size() && wanted[match] != name &&
                   !(mapped && wanted[match] == *mapped))
                ++match;
            if (match == wanted.size()) continue;
            // Whether a directory may serve does not depend on the mod it would serve.
            if (!path_can_be_a_mod(entry.dirpath, mods_directory, home)) continue;
            if (path_already_used_for_mod(entry.dirpath, all_mods)) continue;
            // One mod can collect several candidate paths, in walk order.
            result[mod_names[match]].push_back(entry.dirpath);
        }
    }
    spdlog::info("Finder: probable mods locations: {}", result_text(result));
    return result;
}

}  // namespace veltmark
