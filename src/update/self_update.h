#pragma once
// The two sides of the launcher's self-update: the old launcher starts the new
// executable as updater and ends; the updater waits for it to end, puts its
// own content in place of the old file and starts it.
#include <stdexcept>
#include <string>
#include <string_view>

#include "utils/process_launcher.h"

namespace veltmark {

// A failure of the update; what() is shown to the player in the updater window.
class UpdateException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* COPY_REFUSED_TEXT =
    "Copying failed. Maybe you need Administrator rights?";

// True when proposed is a newer version than own (loose component ordering).
bool should_update(std::string_view own, std::string_view proposed);

// True when other holds the same bytes as the running executable; false when
// it is missing or cannot be read.
bool compare_if_same_files(const std::string& running_executable, const std::string& other);

// True when no file can be created beside the running executable.
bool require_admin_privileges(const std::string& running_executable);

// Starts the new executable as the updater of the running one.
void request_my_update(const std::string& new_executable, const std::string& running_executable,
                       const ProgramStarter& starter = system_starter());

// Puts the running executable's content, times and permission bits in place of
// target through a temporary file beside it and a rename, so that any failure
// leaves target as it was. Throws UpdateException.
void perform_substitution(const std::string& running_executable, const std::string& target);

// Starts the replaced file without arguments.
void run_updated(const std::string& path, const ProgramStarter& starter = system_starter());

// The text wrapped greedily into lines of at most width characters: breaks at
// white space or after a hyphen inside a word, a longer word cut at width.
std::string wrap_status_text(std::string_view text, std::size_t width = 55);

}  // namespace veltmark
