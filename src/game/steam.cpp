/*
 * Finds the Steam executable and the library folders Steam lists. get_steam_exe_path takes the
 * override, else the registry's value, else, when the registry backend is not implemented, the
 * first Steam folder under home that holds steamapps. find_steam_libraries starts from that
 * executable's folder and reads steamapps/libraryfolders.vdf line by line with a small quoted-pair
 * parser, using the stricter Linux line rule when no registry exists. A line that fails to decode
 * is skipped; a missing or unreadable file leaves only the base folder.
 */
#include "game/steam.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "config/devmode.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

namespace {

// Plain comparisons avoid <cctype>'s locale rules and its undefined behaviour for negative char
// values.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The file stores every backslash of a Windows path twice.
std::string undouble_backslashes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // Each pair collapses to one: two stored backslashes give one, three give two and four
        // give two.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') ++i;
    }
    return out;
}

}  // namespace

std::optional<std::string> find_linux_steam_root(const std::string& home) {
    for (const char* relative : LINUX_STEAM_ROOTS) {
        std::error_code ec;
        // canonical resolves the .steam/steam link and fails for a path that does not exist, so
        // missing roots are skipped, and a root reached through the link is returned resolved.
        const auto root = std::filesystem::canonical(std::filesystem::path(home) / relative, ec);
        if (!ec && std::filesystem::is_directory(root / "steamapps", ec)) return root.string();
    }
    return std::nullopt;
}

std::string get_steam_exe_path(const std::optional<std::string>& executable_override,
                               const RegistryBackend& registry, const std::string& home) {
    // The override is returned as given, without testing that it exists.
    if (executable_override) return *executable_override;
    Registry::Value value;
    try {
        value = Registry::ReadValueUserAndMachine(STEAM_REGISTRY_KEY, STEAM_REGISTRY_VALUE, true,
                                                  registry);
    } catch (const Registry::Error&) {
        // Any registry error counts as Steam not installed.
        throw SteamNotInstalled();
    } catch (const RegistryNotImplemented&) {
        // Without a registry Steam lies in one of its folders under the home.
        if (!home.empty()) {
            if (const auto root = find_linux_steam_root(home)) {
                spdlog::info("Steam: Found Steam in {}", *root);
                return (std::filesystem::path(*root) / LINUX_STEAM_SCRIPT).string();
            }
        }
        throw SteamNotInstalled();
    }
    // A registry value of any non-string type also counts as not installed.
    if (auto* text = std::get_if<std::string>(&value)) return *text;
    throw SteamNotInstalled();
}

namespace {

struct QuotedPair {
    std::string key;
    std::string value;
};

// Optional white space, a quoted key, white space and a quoted non-empty value
// without quotes; anything may follow.
std::optional<QuotedPair> quoted_pair(const std::string& line) {
    // For `\t"1"\t\t"D:\\Games"` this gives key "1" and value `D:\\Games`. The key may be empty
    // but the value may not, and each part ends at its next quote.
    size_t i = 0;
    const size_t n = line.size();
    while (i < n && is_space(line[i])) ++i;
    if (i >= n || line[i++] != '"') return std::nullopt;
    const size_t key_start = i;
    while (i < n && line[i] != '"') ++i;
    if (i >= n) return std::nullopt;
    QuotedPair pair{line.substr(key_start, i - key_start), {}};
    ++i;
    const size_t gap_start = i;
    while (i < n && is_space(line[i])) ++i;
    // At least one white-space character must separate key and value: `"1""x"` is rejected.
    if (i == gap_start || i >= n || line[i++] != '"') return std::nullopt;
    const size_t value_start = i;
    while (i < n && line[i] != '"') ++i;
    if (i == value_start || i >= n) return std::nullopt;
    pair.value = line.substr(value_start, i - value_start);
    return pair;
}

bool is_number(const std::string& text) {
    // An empty text is not a number; "0" is, "-1" is not.
    return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

// Steam's keys compare without regard to case.
bool is_path_key(const std::string& key) {
    constexpr std::string_view word = "path";
    // The four-range std::equal also requires equal lengths, so "Path" and "PATH" match but
    // "paths" does not.
    return std::equal(key.begin(), key.end(), word.begin(), word.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

}  // namespace

std::optional<std::string> library_line_value(const std::string& line) {
    auto pair = quoted_pair(line);
    // The Windows rule takes numeric keys only.
    if (!pair || !is_number(pair->key)) return std::nullopt;
    return pair->value;
}

std::optional<std::string> linux_library_line_value(const std::string& line) {
    auto pair = quoted_pair(line);
    if (!pair || !(is_number(pair->key) || is_path_key(pair->key))) return std::nullopt;
    // Requiring an absolute path rejects numeric entries such as sizes: `"path" "/home/x/lib"`
    // passes, `"1" "123"` does not.
    if (!pair->value.starts_with('/')) return std::nullopt;
    return pair->value;
}

std::vector<std::string> find_steam_libraries(const std::optional<std::string>& executable_override,
                                              const RegistryBackend& registry,
                                              const std::string& home) {
    // SteamNotInstalled from the lookup propagates to the caller.
    const std::filesystem::path base =
        std::filesystem::path(get_steam_exe_path(executable_override, registry, home))
            .parent_path();
    // The base folder always comes first, even when the file cannot be read; nothing removes a
    // library listed twice.
    std::vector<std::string> libraries{base.string()};
    spdlog::info("Steam: Adding base library: {}", base.string());

    const std::filesystem::path file = base / "steamapps" / "libraryfolders.vdf";
    const auto read_failed = [&](int err) {
        spdlog::warn("Steam: Could not read library file {}: {}", file.string(),
                     std::generic_category().message(err ? err : EIO));
    };
    // The line rule depends on whether a registry exists, not on Proton.
    const bool no_registry = !registry_exists(registry);
    // Reset before opening, so a stale errno is not reported as the cause.
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        read_failed(errno);
        return libraries;
    }
    std::string line;
    while (true) {
        errno = 0;
        if (!std::getline(in, line)) {
            // End of file ends the loop silently; only a real read error (bad) is logged.
            if (in.bad()) read_failed(errno);
            break;
        }
        auto raw = no_registry ? linux_library_line_value(line) : library_line_value(line);
        if (!raw) continue;
        try {
            // decode_utf8 may throw UnicodeError, which skips just this line; backslashes are
            // undoubled after decoding.
            std::string library = undouble_backslashes(decode_utf8(*raw));
            spdlog::info("Steam: Adding library: {}", library);
            libraries.push_back(std::move(library));
        } catch (const UnicodeError& e) {
            spdlog::warn("Steam: Error while decoding the line: {}:{}", quote_escaped(line),
                         e.what());
        }
    }
    return libraries;
}

}  // namespace veltmark
