/*
 * Inspects ".ts3_plugin" packages through ZipArchive; each public function opens the archive
 * afresh and finds members by their stored names. The validity test only checks that the
 * description and the "plugins/" directory member exist, logging the first defect. The platform
 * functions parse the description's Platforms line and match it against the client's platforms.
 * The checksum function hashes every file member, and ZipError from opening or reading passes
 * through to the caller.
 */
#include "game/ts3_plugin.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string_view>

#include "game/zip_archive.h"
#include "utils/file_hashing.h"

namespace veltmark {

namespace {

bool has_member(const ZipArchive& archive, const std::string& name) {
    const auto& names = archive.names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The path goes only to the log; the returned defect holds just the text.
Ts3PluginValidity defect(const std::string& text, const std::string& path) {
    spdlog::error("ts3_plugin_is_valid: {} from {}", text, path);
    return {false, text};
}

// All-blank input gives an empty string. Carriage returns are cut too, so a "\r\n" line ending
// left by getline does not stick to a platform name.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The "Platforms" line's names: "key = value" lines, the key in any letter case.
std::vector<std::string> platforms_of(const std::string& description) {
    std::vector<std::string> platforms;
    std::istringstream lines(description);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        // Lines without "=" are skipped and several Platforms lines add up. " PLATFORMS = Win32,
        // ,Linux_amd64\r" yields "win32" and "linux_amd64", dropping the blank entry.
        if (equals == std::string::npos || lower(trimmed(line.substr(0, equals))) != "platforms")
            continue;
        std::istringstream names(line.substr(equals + 1));
        for (std::string name; std::getline(names, name, ',');)
            if (!trimmed(name).empty()) platforms.push_back(lower(trimmed(name)));
    }
    return platforms;
}

std::string with_system_separator(std::string member) {
    constexpr char separator = std::filesystem::path::preferred_separator;
    std::replace(member.begin(), member.end(), '/', separator);
    return member;
}

}  // namespace

Ts3PluginValidity ts3_plugin_is_valid(const std::string& path) {
    const ZipArchive archive(path);
    if (!has_member(archive, TS3_PLUGIN_DESCRIPTION))
        return defect("File \"package.ini\" is missing", path);
    if (!has_member(archive, TS3_PLUGIN_DIRECTORY))
        return defect("Directory \"plugins\" is missing", path);
    return {};
}

std::vector<std::string> ts3_plugin_platforms(const std::string& path) {
    const ZipArchive archive(path);
    const auto& names = archive.names();
    const auto it = std::find(names.begin(), names.end(), TS3_PLUGIN_DESCRIPTION);
    if (it == names.end()) return {};
    const auto content = archive.open(static_cast<std::size_t>(it - names.begin()));
    return platforms_of(std::string(std::istreambuf_iterator<char>(*content), {}));
}

bool ts3_plugin_fits(const std::vector<std::string>& package_platforms,
                     const std::vector<std::string>& client_platforms) {
    // An empty package list fits any client, even one with no platforms. Otherwise one shared name
    // is enough: {"win64"} fits {"win32", "win64"}.
    if (package_platforms.empty()) return true;
    return std::any_of(package_platforms.begin(), package_platforms.end(), [&](const auto& p) {
        return std::find(client_platforms.begin(), client_platforms.end(), p) !=
               client_platforms.end();
    });
}

Ts3PluginChecksums compute_checksums_for_ts3_plugin(const std::string& path) {
    const ZipArchive archive(path);
    Ts3PluginChecksums checksums;
    const auto& names = archive.names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Directory members end in "/" and carry no content, so only files are hashed. On Windows
        // "plugins/a.dll" is keyed as "plugins\a.dll".
        if (names[i] == TS3_PLUGIN_DESCRIPTION || names[i].ends_with('/')) continue;
        const auto content = archive.open(i);
        checksums[with_system_separator(names[i])] = sha1(*content);
    }
    return checksums;
}

}  // namespace veltmark
