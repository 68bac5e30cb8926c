/*
 * Answers whether TeamSpeak plug-in packages are needed and installed on this system.
 * is_ts3_plugin_installed compares a package's checksums against each of TeamSpeak's plug-in
 * locations, and is_ts3_plugin_for_this_system compares the package's platforms with the client's.
 * are_ts_plugins_installed walks a torrent's file list, looks for TeamSpeak once at the first
 * package it finds, then asks the other two functions about each package.
 */
#include "sync/ts3_plugin_presence.h"

#include <spdlog/spdlog.h>

#include <filesystem>

#include "game/ts3_plugin.h"
#include "sync/files_list.h"
#include "sync/integrity.h"

namespace veltmark::teamspeak {

bool is_ts3_plugin_installed(const std::string& package, const Environment& environment) {
    for (const auto& location : get_plugins_locations(environment)) {
        spdlog::debug("is_ts3_plugin_installed: Checking if TS3 plugin is installed in {}",
                      location);
        // The package's file paths and their digests; the paths are collected below as the list of
        // files check_mod_directories must find.
        Checksums checksums = compute_checksums_for_ts3_plugin(package);
        std::vector<std::string> files;
        for (const auto& [path, digest] : checksums) files.push_back(path);
        // TeamSpeak's own folders: a plug-in is there whatever letter case its
        // files were unpacked in, and this check deletes nothing.
        if (check_mod_directories(files, location, "ignore", checksums, LetterCase::ignored)) {
            spdlog::info("is_ts3_plugin_installed: TS3 plugin found in {}", location);
            return true;
        }
    }
    spdlog::info("is_ts3_plugin_installed: TS3 plugin not found in searched directories");
    return false;
}

bool is_ts3_plugin_for_this_system(const std::string& package, const Environment& environment) {
    if (ts3_plugin_fits(ts3_plugin_platforms(package), client_platforms(environment))) return true;
    spdlog::info("is_ts3_plugin_for_this_system: {} has no plugin for this system's TeamSpeak",
                 package);
    return false;
}

bool are_ts_plugins_installed(const std::string& base_directory,
                              const std::vector<std::string>& files_list,
                              const Environment& environment) {
    bool teamspeak_found = false;
    for (const auto& path : files_list) {
        // Only entries ending in the plug-in suffix matter; a list without any returns true
        // without looking for TeamSpeak.
        if (!path.ends_with(TS3_PLUGIN_SUFFIX)) continue;
        if (!teamspeak_found) {
            try {
                // Called only for its exception and only at the first package; its result is
                // discarded.
                get_plugins_locations(environment);
            } catch (const TeamspeakNotInstalled& e) {
                if (!is_optional(environment)) throw;
                spdlog::info(
                    "are_ts_plugins_installed: No TeamSpeak, its plugins are not needed: {}",
                    e.what());
                // Where TeamSpeak is optional and missing, the whole list counts as installed.
                return true;
            }
            teamspeak_found = true;
        }
        const std::string package = (std::filesystem::path(base_directory) / path).string();
        // A package only for other systems is skipped, so it never makes the result false.
        if (!is_ts3_plugin_for_this_system(package, environment)) continue;
        // The first package found missing ends the walk with false.
        if (!is_ts3_plugin_installed(package, environment)) return false;
    }
    return true;
}

}  // namespace veltmark::teamspeak
