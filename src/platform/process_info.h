#pragma once
// The system's process list, the parent of this process, and forced termination.
// Failures come back as std::system_error carrying the system's error number.
#include <optional>
#include <string>
#include <vector>

namespace veltmark::platform {

struct ProcessEntry {
    int pid = 0;
    // The executable's file name as the system reports it (bytes, not checked).
    std::string name;
    // Full path of the executable; nothing when it may not be read or the process is gone.
    std::optional<std::string> exe_path;
};

// The whole name of a process whose name the kernel cut to `cut`: the last
// component of argv[0] or of the executable's path (either separator, so a
// program under Wine is named by its Windows path) when it begins with the cut
// name; otherwise the cut name.
std::string full_process_name(const std::string& cut, const std::optional<std::string>& argv0,
                              const std::optional<std::string>& exe_path);

// Every process visible to this user. Processes that end while being read are left out.
std::vector<ProcessEntry> list_processes();

// A process told apart from a later one that reuses its pid.
struct ProcessIdentity {
    int pid = 0;
    // Start time in the system's own unit; only compared for equality.
    unsigned long long start_time = 0;
    bool operator==(const ProcessIdentity&) const = default;
};

int current_pid();
// The parent of this process, or nothing when it has none. Throws std::system_error.
std::optional<ProcessIdentity> parent_process();

// Asks the process to end the way the system asks a program at shut-down:
// SIGTERM here, WM_CLOSE to its top-level windows on Windows (a process
// without a window cannot be asked there). Does not wait. Throws std::system_error.
void ask_process_to_end(int pid);

// Ends the process at once, with no grace period. Throws std::system_error.
void kill_process(int pid);

}  // namespace veltmark::platform
