#pragma once
// ".ts3_plugin" packages: ZIP archives that TeamSpeak 3's package installer
// unpacks. A package holds "package.ini" at the top and the plug-in's files
// under "plugins/".
#include <string>
#include <unordered_map>
#include <vector>

namespace veltmark {

inline constexpr const char* TS3_PLUGIN_SUFFIX = ".ts3_plugin";
inline constexpr const char* TS3_PLUGIN_DESCRIPTION = "package.ini";
inline constexpr const char* TS3_PLUGIN_DIRECTORY = "plugins/";

// A package's test result: valid, or the text of its first defect.
struct Ts3PluginValidity {
    bool valid = true;
    std::string defect;
    explicit operator bool() const { return valid; }
};

// Tests that the archive has a "package.ini" member and a "plugins/"
// directory member, names compared exactly; a defect is logged. A file that
// is not a ZIP archive throws ZipError.
Ts3PluginValidity ts3_plugin_is_valid(const std::string& path);

// The platforms that "package.ini" names in its "Platforms" line ("win32,
// win64", "linux_amd64", ...), in lower case; empty when it names none,
// which stands for every platform. Throws ZipError like ts3_plugin_is_valid.
std::vector<std::string> ts3_plugin_platforms(const std::string& path);

// Whether a package for those platforms (empty: every one) has a plug-in for
// one of the client's platforms.
bool ts3_plugin_fits(const std::vector<std::string>& package_platforms,
                     const std::vector<std::string>& client_platforms);

// Every member but "package.ini" and the directory members, its path with the
// system's separator, mapped to the raw SHA-1 digest of its content (the form
// of the directory check's checksums). Throws
// ZipError for a file that is not a ZIP archive or a damaged member.
using Ts3PluginChecksums = std::unordered_map<std::string, std::string>;
Ts3PluginChecksums compute_checksums_for_ts3_plugin(const std::string& path);

}  // namespace veltmark
