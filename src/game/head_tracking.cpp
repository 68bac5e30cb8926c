#include "game/head_tracking.h"

#include <spdlog/spdlog.h>

#include <filesystem>

#include "utils/process_launcher.h"
#include "utils/system_processes.h"

namespace veltmark {

const HeadTracker FACETRACKNOIR = {
    "FaceTrackNoIR",
    "facetracknoir_path",
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\FaceTrackNoIR_is1",
    "InstallLocation",
    "FaceTrackNoIR.exe",
    [] { throw FaceTrackNoIRNotInstalled(); },
};

const HeadTracker OPENTRACK = {
    "Opentrack",
    "opentrack_path",
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "{63F53541-A29E-4B53-825A-9B6F876A2BD6}_is1",
    "InstallLocation",
    "opentrack.exe",
    [] { throw OpentrackNotInstalled(); },
};

const HeadTracker TRACKIR = {
    "TrackIR", "trackir_path", "Software\\NaturalPoint\\NaturalPoint\\NPClient Location",
    "Path",    "TrackIR5.exe", [] { throw TrackIRNotInstalled(); },
};

namespace {

[[noreturn]] void not_installed(const HeadTracker& program) {
    program.throw_not_installed();
    throw SoftwareNotInstalled();  // unreachable: every record throws its own kind
}

std::string install_location(const HeadTracker& program, const RegistryBackend& registry) {
    Registry::Value value;
    try {
        value = Registry::ReadValueUserAndMachine(program.registry_key, program.registry_value,
                                                  true, registry);
    } catch (const Registry::Error&) {
        not_installed(program);
    } catch (const RegistryNotImplemented&) {
        // Without a registry only the developer override can name the program.
        not_installed(program);
    }
    if (auto* text = std::get_if<std::string>(&value)) return *text;
    not_installed(program);
}

}  // namespace

std::string get_head_tracker_path(const HeadTracker& program, const Devmode& overrides,
                                  const RegistryBackend& registry) {
    if (auto path = overrides.path_override(program.override_key)) return *path;
    const std::string folder = install_location(program, registry);
    spdlog::info("{}: Install location: {}", program.log_name, folder);
    const std::string path = (std::filesystem::path(folder) / program.executable).string();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        spdlog::info("{}: Found install location but no expected exe file found: {}",
                     program.log_name, path);
        not_installed(program);
    }
    return path;
}

bool is_head_tracker_running(const HeadTracker& program) {
    return program_running({program.executable});
}

void run_head_tracker(const HeadTracker& program, const Devmode& overrides,
                      const RegistryBackend& registry) {
    std::string path;
    try {
        path = get_head_tracker_path(program, overrides, registry);
    } catch (const SoftwareNotInstalled&) {
        spdlog::info("{0}: No {0} installation found.", program.log_name);
        return;
    }
    if (is_head_tracker_running(program)) {
        spdlog::info("{0}: {0} found already running.", program.log_name);
        return;
    }
    spdlog::info("{}: Running file: {}", program.log_name, path);
    run({path});
}

std::string get_faceTrackNoIR_path() {
    return get_head_tracker_path(FACETRACKNOIR, devmode(), system_registry());
}
std::string get_opentrack_path() {
    return get_head_tracker_path(OPENTRACK, devmode(), system_registry());
}
std::string get_TrackIR_path() {
    return get_head_tracker_path(TRACKIR, devmode(), system_registry());
}
bool is_facetrackNoIR_running() {
    return is_head_tracker_running(FACETRACKNOIR);
}
bool is_opentrack_running() {
    return is_head_tracker_running(OPENTRACK);
}
bool is_TrackIR_running() {
    return is_head_tracker_running(TRACKIR);
}
void run_faceTrackNoIR() {
    run_head_tracker(FACETRACKNOIR, devmode(), system_registry());
}
void run_opentrack() {
    run_head_tracker(OPENTRACK, devmode(), system_registry());
}
void run_TrackIR() {
    run_head_tracker(TRACKIR, devmode(), system_registry());
}

}  // namespace veltmark
