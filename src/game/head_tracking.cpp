/*
 * Finds and starts the head-tracking programs that the three HeadTracker records describe. A path
 * lookup tries the developer override first, then the registry's install folder, current user
 * before local machine and both views. Where no registry exists, it searches the usual Linux
 * folders instead. Starting a program wraps that lookup: a not-installed failure becomes a log
 * line, a program already running is skipped, and any other program is launched. A program that
 * cannot be found surfaces as its record's own SoftwareNotInstalled subclass, thrown by the
 * record's hook.
 */
#include "game/head_tracking.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "utils/process_launcher.h"
#include "utils/system_processes.h"

namespace veltmark {

namespace fs = std::filesystem;

// Both Linux fields are null here, so the Linux search finds nothing, and the running check looks
// only for the Windows executable's name.
const HeadTracker FACETRACKNOIR = {
    "FaceTrackNoIR",
    "facetracknoir_path",
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\FaceTrackNoIR_is1",
    "InstallLocation",
    "FaceTrackNoIR.exe",
    nullptr,
    nullptr,
    [] { throw FaceTrackNoIRNotInstalled(); },
};

const HeadTracker OPENTRACK = {
    "Opentrack",
    "opentrack_path",
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "{63F53541-A29E-4B53-825A-9B6F876A2BD6}_is1",
    "InstallLocation",
    "opentrack.exe",
    "opentrack",
    "io.github.opentrack.OpenTrack",
    [] { throw OpentrackNotInstalled(); },
};

const HeadTracker TRACKIR = {
    "TrackIR",
    "trackir_path",
    "Software\\NaturalPoint\\NaturalPoint\\NPClient Location",
    "Path",
    "TrackIR5.exe",
    nullptr,
    nullptr,
    [] { throw TrackIRNotInstalled(); },
};

namespace {

[[noreturn]] void not_installed(const HeadTracker& program) {
    program.throw_not_installed();
    throw SoftwareNotInstalled();  // unreachable: every record throws its own kind
}

// The registry's folder for the program; nothing where the system has no registry.
std::optional<std::string> install_location(const HeadTracker& program,
                                            const RegistryBackend& registry) {
    // Any Registry::Error counts as not installed, not only a missing key. A system without a
    // registry returns nothing, so that the caller searches the Linux folders.
    Registry::Value value;
    try {
        value = Registry::ReadValueUserAndMachine(program.registry_key, program.registry_value,
                                                  true, registry);
    } catch (const Registry::Error&) {
        not_installed(program);
    } catch (const RegistryNotImplemented&) {
        return std::nullopt;
    }
    // Only a string value is taken as a folder; a value of any other type counts as not installed.
    if (auto* text = std::get_if<std::string>(&value)) return *text;
    not_installed(program);
}

bool is_executable_file(const fs::path& file) {
    std::error_code ec;
    // A missing or unreadable file sets ec and gives false rather than throwing. Any one of the
    // three execute bits is enough.
    const auto status = fs::status(file, ec);
    return !ec && fs::is_regular_file(status) &&
           (status.permissions() & (fs::perms::owner_exec | fs::perms::group_exec |
                                    fs::perms::others_exec)) != fs::perms::none;
}

std::vector<fs::path> path_folders(const std::string& path) {
    std::vector<fs::path> folders;
    size_t start = 0;
    // The <= keeps the last entry. For "/usr/bin:/bin" (size 13), find gives 8, so "/usr/bin" is
    // added and start becomes 9. Then npos is clipped to 13, "/bin" is added, and start becomes
    // 14, which ends the loop. An empty PATH adds nothing.
    while (start <= path.size()) {
        const size_t end = std::min(path.find(':', start), path.size());
        // An empty entry would mean the current folder; never looked at.
        if (end > start) folders.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

}  // namespace

ProgramSearch ProgramSearch::of_this_system(const platform::ProcessEnvironment& environment) {
    return {environment.path, "/", environment.home};
}

std::optional<std::string> find_linux_head_tracker(const HeadTracker& program,
                                                   const ProgramSearch& search) {
    if (!program.linux_program) return std::nullopt;
    const std::string name = program.linux_program;
    std::vector<fs::path> candidates;
    // Candidates are tried in the order they are collected: PATH folders, then the fixed folders
    // below root, then the user's export and then the system's. The first executable file wins.
    for (const auto& folder : path_folders(search.path)) candidates.push_back(folder / name);
    if (!search.root.empty()) {
        const fs::path root = search.root;
        for (const auto& folder : {root / "usr" / "bin", root / "usr" / "local" / "bin",
                                   root / "opt" / name, root / "opt" / name / "bin"})
            candidates.push_back(folder / name);
    }
    if (program.flatpak_app) {
        const fs::path exports = fs::path("flatpak") / "exports" / "bin" / program.flatpak_app;
        if (!search.home.empty())
            candidates.push_back(fs::path(search.home) / ".local" / "share" / exports);
        if (!search.root.empty())
            candidates.push_back(fs::path(search.root) / "var" / "lib" / exports);
    }
    for (const auto& candidate : candidates)
        if (is_executable_file(candidate)) return candidate.string();
    return std::nullopt;
}

std::string get_head_tracker_path(const HeadTracker& program, const Devmode& overrides,
                                  const RegistryBackend& registry, const ProgramSearch& search) {
    if (auto path = overrides.path_override(program.override_key)) return *path;
    const auto location = install_location(program, registry);
    if (!location) {
        // Without a registry the program is found where Linux installs it.
        const auto path = find_linux_head_tracker(program, search);
        if (!path) not_installed(program);
        spdlog::info("{}: Install location: {}", program.log_name,
                     fs::path(*path).parent_path().string());
        return *path;
    }
    const std::string& folder = *location;
    spdlog::info("{}: Install location: {}", program.log_name, folder);
    // The registry names only the folder, so the executable's name is appended. If the file is
    // missing, or cannot be examined, the program counts as not installed after a log line.
    const std::string path = (fs::path(folder) / program.executable).string();
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        spdlog::info("{}: Found install location but no expected exe file found: {}",
                     program.log_name, path);
        not_installed(program);
    }
    return path;
}

bool is_head_tracker_running(const HeadTracker& program) {
    std::vector<std::string> names{program.executable};
    if (program.linux_program) names.push_back(program.linux_program);
    return program_running(names);
}

void run_head_tracker(const HeadTracker& program, const Devmode& overrides,
                      const RegistryBackend& registry, const ProgramSearch& search) {
    std::string path;
    try {
        path = get_head_tracker_path(program, overrides, registry, search);
    } catch (const SoftwareNotInstalled&) {
        spdlog::info("{0}: No {0} installation found.", program.log_name);
        return;
    }
    // This is checked after the lookup, so a program that is not installed is reported as missing
    // even while a process of its name runs.
    if (is_head_tracker_running(program)) {
        spdlog::info("{0}: {0} found already running.", program.log_name);
        return;
    }
    spdlog::info("{}: Running file: {}", program.log_name, path);
    run({path});
}

}  // namespace veltmark
