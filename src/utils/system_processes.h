#pragma once
// Whether programs run, by executable name or by file; killing by name; the
// parent check of background children.
#include <initializer_list>
#include <string>
#include <vector>

namespace veltmark {

// True if any running process has one of the executable names (caseless).
bool program_running(const std::vector<std::string>& names);
// True if any running process was started from that very file (links resolved).
bool file_running(const std::string& path);
// Kills every process of that name, without waiting for them to end.
void kill_program(const std::string& name);
// True if this process's parent still runs; the fallback when the question fails.
bool is_parent_running(bool fallback = true);

}  // namespace veltmark
