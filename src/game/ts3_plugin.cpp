#include "game/ts3_plugin.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>

#include "game/zip_archive.h"
#include "utils/file_hashing.h"

namespace veltmark {

namespace {

bool has_member(const ZipArchive& archive, const std::string& name) {
    const auto& names = archive.names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

Ts3PluginValidity defect(const std::string& text, const std::string& path) {
    spdlog::error("ts3_plugin_is_valid: {} from {}", text, path);
    return {false, text};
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

Ts3PluginChecksums compute_checksums_for_ts3_plugin(const std::string& path) {
    const ZipArchive archive(path);
    Ts3PluginChecksums checksums;
    const auto& names = archive.names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == TS3_PLUGIN_DESCRIPTION || names[i].ends_with('/')) continue;
        const auto content = archive.open(i);
        checksums[with_system_separator(names[i])] = sha1(*content);
    }
    return checksums;
}

}  // namespace veltmark
