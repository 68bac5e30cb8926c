#include "utils/paths.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

#include "config/launcher_configuration.h"
#include "platform/junction.h"
#include "platform/user_folders.h"
#include "platform/write_probe.h"
#include "utils/unicode_helpers.h"

namespace fs = std::filesystem;

namespace veltmark {

namespace {

std::string join(std::string base, PathParts parts) {
    fs::path p(base);
    for (auto part : parts) p /= fs::path(std::string(part));
    return p.string();
}

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// An environment value that is set and not empty.
std::optional<std::string> non_empty(const EnvLookup& env, const char* name) {
    auto value = env(name);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

std::optional<LauncherFolders>& process_folders() {
    static std::optional<LauncherFolders> folders;
    return folders;
}

}  // namespace

std::optional<std::string> real_env(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

std::string get_user_home_directory(PathParts parts, const EnvLookup& env) {
    std::string home = env("HOME").value_or("");
    if (home.empty()) home = fs::current_path().string();
    return join(fs_to_u(home), parts);
}

std::string get_user_documents_directory(PathParts parts) {
    return join(get_user_home_directory({"Documents"}), parts);
}

std::string get_local_user_directory(PathParts parts, const EnvLookup& env) {
    if (auto v = non_empty(env, "LOCALAPPDATA")) return join(fs_to_u(*v), parts);
    if (auto v = platform::local_app_data_folder()) return join(*v, parts);
    // The XDG convention ignores a relative path.
    if (auto v = non_empty(env, "XDG_DATA_HOME"); v && fs::path(*v).is_absolute())
        return join(fs_to_u(*v), parts);
    return join(get_user_home_directory({".local", "share"}, env), parts);
}

std::string get_launcher_directory(PathParts parts, const EnvLookup& env) {
    return join(get_local_user_directory({launcher_config().settings_directory}, env), parts);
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

LauncherFolders find_launcher_folders(const EnvLookup& env) {
    return launcher_folders_under(get_local_user_directory({}, env));
}

LauncherFolders launcher_folders_under(const std::string& local_user_directory) {
    const std::string& name = launcher_config().settings_directory;
    return {join(local_user_directory, {name}),
            join(local_user_directory, {name + " Keys", "user.key"})};
}

const LauncherFolders& launcher_folders() {
    if (!process_folders()) throw std::logic_error("The launcher folders were not found at start");
    return *process_folders();
}

void set_launcher_folders(LauncherFolders folders) {
    process_folders() = std::move(folders);
}

std::optional<std::string> virtual_store_path(const std::string& real_path,
                                              const std::string& local_user_directory,
                                              const EnvLookup& env) {
    const std::string folded = casefold(real_path);
    const fs::path store = fs::path(local_user_directory) / "VirtualStore";
    for (const char* name :
         {"SYSTEMDRIVE", "PROGRAMFILES", "PROGRAMFILES(X86)", "ProgramW6432", "SYSTEMROOT"}) {
        auto value = env(name);
        if (!value || value->empty()) continue;
        if (folded.rfind(casefold(*value), 0) != 0) continue;
        // Last component of the variable's folder; a bare drive ("C:") has none.
        std::string folder = *value;
        while (!folder.empty() && is_separator(folder.back())) folder.pop_back();
        size_t cut = folder.find_last_of("/\\");
        std::string last = cut == std::string::npos ? folder : folder.substr(cut + 1);
        if (last.size() == 2 && last[1] == ':') last.clear();
        std::string rest = real_path.substr(std::min(real_path.size(), value->size()));
        if (!rest.empty() && is_separator(rest.front())) rest.erase(0, 1);
        fs::path mapped = store;
        if (!last.empty()) mapped /= last;
        return (mapped / rest).string();
    }
    return std::nullopt;
}

bool is_file_in_virtual_store(const std::string& path, const EnvLookup& env) {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(path, ec);
    if (ec) real = path;
    auto mapped = virtual_store_path(real.string(), get_local_user_directory({}, env), env);
    return mapped && fs::exists(*mapped, ec);
}

bool is_dir_writable(const std::string& path) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return false;
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    fs::path probe = fs::path(path) / ("Torrent_Launcher_temp_" + std::to_string(rng()));
    if (!platform::create_new_file(probe.string())) return false;
    bool diverted = false;
    try {
        diverted = is_file_in_virtual_store(probe.string());
    } catch (...) {
        diverted = true;
    }
    bool removed = fs::remove(probe, ec);
    return removed && !ec && !diverted;
}

bool is_file_writable(const std::string& path) {
    std::error_code ec;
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
    if (!fs::is_directory(path, ec))
        throw fs::filesystem_error("Not a directory", path,
                                   std::make_error_code(std::errc::not_a_directory));
}

}  // namespace veltmark
