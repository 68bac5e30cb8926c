#pragma once
// The head-tracking programs the launcher starts beside the game. All three
// behave alike; they differ only by the facts in their HeadTracker record.
#include <optional>
#include <string>

#include "config/devmode.h"
#include "game/registry_reader.h"
#include "game/software_not_installed.h"
#include "platform/process_environment.h"

namespace veltmark {

class FaceTrackNoIRNotInstalled : public SoftwareNotInstalled {
  public:
    using SoftwareNotInstalled::SoftwareNotInstalled;
};
class OpentrackNotInstalled : public SoftwareNotInstalled {
  public:
    using SoftwareNotInstalled::SoftwareNotInstalled;
};
class TrackIRNotInstalled : public SoftwareNotInstalled {
  public:
    using SoftwareNotInstalled::SoftwareNotInstalled;
};

struct HeadTracker {
    const char* log_name;        // begins its log lines
    const char* override_key;    // developer override naming the executable itself
    const char* registry_key;    // read user first, then machine, both views
    const char* registry_value;  // names the program's folder
    const char* executable;      // file in that folder, and the process name
    // The Linux build, where there is one (else null): its file and process
    // name, and its Flatpak application.
    const char* linux_program;
    const char* flatpak_app;
    void (*throw_not_installed)();
};

// Where a program is looked for on a system without a registry. Empty
// fields search nothing.
struct ProgramSearch {
    std::string path;  // PATH's value: folders separated by ":"
    std::string root;  // below it: usr/bin, usr/local/bin, opt and the system's Flatpak
    std::string home;  // below it: the user's Flatpak installation

    // PATH, "/" and HOME of the process's environment.
    static ProgramSearch of_this_system(const platform::ProcessEnvironment& environment);
};

extern const HeadTracker FACETRACKNOIR;
extern const HeadTracker OPENTRACK;
extern const HeadTracker TRACKIR;

// The Linux build of the program: the first executable file of its name in a
// folder of PATH, usr/bin, usr/local/bin, opt/<name> or opt/<name>/bin, else
// the launcher its Flatpak exports (the user's installation first). Nothing
// when there is none or the program has no Linux build.
std::optional<std::string> find_linux_head_tracker(const HeadTracker& program,
                                                   const ProgramSearch& search);

// The executable: the override unchecked, else the registry's folder when it
// holds the executable; where the system has no registry, the Linux build.
// Throws the program's own failure kind.
std::string get_head_tracker_path(const HeadTracker& program, const Devmode& overrides,
                                  const RegistryBackend& registry,
                                  const ProgramSearch& search = {});
// True if a process of the executable's name (or of the Linux build's) runs,
// from whichever folder.
bool is_head_tracker_running(const HeadTracker& program);
// Starts the program when it is installed and not running yet, without
// waiting for it. Failures to start reach the caller as std::system_error.
void run_head_tracker(const HeadTracker& program, const Devmode& overrides,
                      const RegistryBackend& registry, const ProgramSearch& search = {});

}  // namespace veltmark
