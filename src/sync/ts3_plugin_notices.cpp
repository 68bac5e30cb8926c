/*
 * Keeps the digests in a plain text file, one per line, reading the whole file on each call and
 * appending each new digest.
 */
#include "sync/ts3_plugin_notices.h"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <fstream>

#include "utils/unicode_helpers.h"

namespace veltmark {

bool Ts3PluginNotices::first_time(const std::string& digest) {
    const std::filesystem::path path = u_to_fs(file_);
    {
        // A missing or unreadable file reads as empty, so the first call for any digest returns
        // true.
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            if (line == digest) return false;
    }
    std::error_code ec;
    // Creates the metadata folder if it is missing; a failure here shows up as the open below
    // failing, which is logged.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::app);
    out << digest << '\n';
    if (!out) spdlog::error("Ts3PluginNotices: Could not remember {} in {}", digest, file_);
    return true;
}

}  // namespace veltmark
