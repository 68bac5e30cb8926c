#pragma once
// The head-tracking programs the launcher starts beside the game. All three
// behave alike; they differ only by the facts in their HeadTracker record.
#include <string>

#include "config/devmode.h"
#include "game/registry.h"
#include "game/software_not_installed.h"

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
    void (*throw_not_installed)();
};

extern const HeadTracker FACETRACKNOIR;
extern const HeadTracker OPENTRACK;
extern const HeadTracker TRACKIR;

// The executable: the override unchecked, else the registry's folder when it
// holds the executable. Throws the program's own failure kind.
std::string get_head_tracker_path(const HeadTracker& program, const Devmode& overrides,
                                  const RegistryBackend& registry);
// True if a process of the executable's name runs, from whichever folder.
bool is_head_tracker_running(const HeadTracker& program);
// Starts the program when it is installed and not running yet, without
// waiting for it. Failures to start reach the caller as std::system_error.
void run_head_tracker(const HeadTracker& program, const Devmode& overrides,
                      const RegistryBackend& registry);

// The same for this process's overrides and the system's registry.
std::string get_faceTrackNoIR_path();
std::string get_opentrack_path();
std::string get_TrackIR_path();
bool is_facetrackNoIR_running();
bool is_opentrack_running();
bool is_TrackIR_running();
void run_faceTrackNoIR();
void run_opentrack();
void run_TrackIR();

}  // namespace veltmark
