/*
 * Works out the launcher's per-user folders from a ProcessEnvironment and tests whether
 * directories and files can be written. The folder functions build on each other: the home
 * directory, then the local user directory, then the launcher folder inside it. LauncherFolders
 * takes its fixed file names from launcher_directory. is_dir_writable creates and removes a probe
 * file, and reports false when that probe also shows up at the VirtualStore location that
 * virtual_store_path maps it to.
 */
#include "utils/paths.h"

#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

#include "platform/junction.h"
#include "platform/user_folders.h"
#include "platform/virtual_store.h"
#include "platform/write_probe.h"
#include "utils/unicode_helpers.h"

namespace fs = std::filesystem;

namespace veltmark {

namespace {

// Each part is appended with path's operator/=, so a part that is itself an absolute path replaces
// everything before it instead of being added to it.
std::string join(std::string base, PathParts parts) {
    fs::path p(base);
    for (auto part : parts) p /= fs::path(std::string(part));
    return p.string();
}

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

}  // namespace

std::string get_user_home_directory(const ProcessEnvironment& env, PathParts parts) {
    std::string home = env.home;
    // With no home set, the process's current directory is used instead; current_path throws when
    // it cannot be read.
    if (home.empty()) home = fs::current_path().string();
    return join(fs_to_u(home), parts);
}

std::string get_user_documents_directory(const ProcessEnvironment& env, PathParts parts) {
    return join(get_user_home_directory(env, {"Documents"}), parts);
}

std::string get_local_user_directory(const ProcessEnvironment& env, PathParts parts) {
    // The order of precedence is env.local_app_data, the platform's folder, an absolute
    // XDG_DATA_HOME, then home/.local/share; with only home "/home/p" set and parts {"X"}, the
    // result is "/home/p/.local/share/X".
    if (!env.local_app_data.empty()) return join(fs_to_u(env.local_app_data), parts);
    if (auto v = platform::local_app_data_folder()) return join(*v, parts);
    // The XDG convention ignores a relative path.
    if (!env.xdg_data_home.empty() && fs::path(env.xdg_data_home).is_absolute())
        return join(fs_to_u(env.xdg_data_home), parts);
    return join(get_user_home_directory(env, {".local", "share"}), parts);
}

std::string get_launcher_directory(const ProcessEnvironment& env,
                                   const std::string& settings_directory, PathParts parts) {
    return join(get_local_user_directory(env, {settings_directory}), parts);
}

std::string LauncherFolders::metadata_directory() const {
    return join(launcher_directory, {"mods_metadata"});
}

std::string LauncherFolders::settings_file() const {
    return join(launcher_directory, {"config.json"});
}

std::string LauncherFolders::log_file() const {
    return join(launcher_directory, {"launcher.log"});
}

std::string LauncherFolders::newest_publication_file() const {
    return join(launcher_directory, {"newest_publication.json"});
}

LauncherFolders find_launcher_folders(const ProcessEnvironment& env,
                                      const std::string& settings_directory) {
    return launcher_folders_under(get_local_user_directory(env), settings_directory);
}

LauncherFolders launcher_folders_under(const std::string& local_user_directory,
                                       const std::string& settings_directory) {
    // The key file sits in a sibling folder, not inside launcher_directory: settings_directory "L"
    // gives "<local>/L" and "<local>/L Keys/user.key".
    return {join(local_user_directory, {settings_directory}),
            join(local_user_directory, {settings_directory + " Keys", "user.key"})};
}

std::optional<std::string> virtual_store_path(const std::string& real_path,
                                              const std::string& local_user_directory,
                                              const ProcessEnvironment& env) {
    // The prefix match ignores case on both sides, and the first variable in env.protected_folders
    // that matches decides the mapping.
    const std::string folded = casefold(real_path);
    const fs::path store = fs::path(local_user_directory) / "VirtualStore";
    for (const std::string& value : env.protected_folders) {
        if (folded.rfind(casefold(value), 0) != 0) continue;
        // Last component of the variable's folder; a bare drive ("C:") has none.
        std::string folder = value;
        while (!folder.empty() && is_separator(folder.back())) folder.pop_back();
        // Example: value "C:\Program Files\" loses its trailing separator and gives last "Program
        // Files"; value "C:\" becomes "C:", whose last is cleared, so files map straight under
        // VirtualStore.
        size_t cut = folder.find_last_of("/\\");
        std::string last = cut == std::string::npos ? folder : folder.substr(cut + 1);
        if (last.size() == 2 && last[1] == ':') last.clear();
        // The remainder after the variable's text, with one leading separator dropped; real
        // "C:\Program Files\Game\a.txt" gives rest "Game\a.txt" under VirtualStore/Program Files.
        std::string rest = real_path.substr(std::min(real_path.size(), value.size()));
        if (!rest.empty() && is_separator(rest.front())) rest.erase(0, 1);
        fs::path mapped = store;
        if (!last.empty()) mapped /= last;
        return (mapped / rest).string();
    }
    return std::nullopt;
}

bool is_file_in_virtual_store(const std::string& path, const ProcessEnvironment& env) {
    std::error_code ec;
    // weakly_canonical resolves links and dot components, so the prefix test sees the real
    // location even when parts of the path do not exist; on error the path is used as given.
    fs::path real = fs::weakly_canonical(path, ec);
    if (ec) real = path;
    auto mapped = virtual_store_path(real.string(), get_local_user_directory(env), env);
    return mapped && fs::exists(*mapped, ec);
}

bool is_dir_writable(const std::string& path) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return false;
    // The generator is seeded once per thread; the random 64-bit suffix makes a clash with an
    // existing file unlikely.
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    fs::path probe = fs::path(path) / ("Torrent_Launcher_temp_" + std::to_string(rng()));
    if (!platform::create_new_file(probe.string())) return false;
    bool diverted = false;
    try {
        diverted = is_file_in_virtual_store(probe.string(), platform::virtual_store_environment());
    } catch (...) {
        diverted = true;
    }
    // The probe is removed even when it was diverted; the result is true only if the removal
    // succeeded and no diversion was seen.
    bool removed = fs::remove(probe, ec);
    return removed && !ec && !diverted;
}

bool is_file_writable(const std::string& path) {
    std::error_code ec;
    // Missing paths and directories give false here, before any open is tried; the error code
    // keeps those cases from throwing.
    if (!fs::is_regular_file(path, ec)) return false;
    return platform::can_open_for_writing(path);
}

bool is_broken_junction(const std::string& path) {
    return platform::is_broken_link(path);
}

void mkdir_p(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) throw fs::filesystem_error("Could not create directory", path, ec);
    // This check throws not_a_directory whenever creation reported no error but no directory
    // stands at the path.
    if (!fs::is_directory(path, ec))
        throw fs::filesystem_error("Not a directory", path,
                                   std::make_error_code(std::errc::not_a_directory));
}

}  // namespace veltmark
