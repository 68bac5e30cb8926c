#pragma once
// Deletion that refuses to touch anything outside a guard directory and never
// reaches through a link: a link is deleted as a link, its target left alone.
#include <stdexcept>
#include <string>
#include <string_view>

namespace veltmark {

// A path that should lie inside the guard directory does not. This is never
// an operating-system error: callers let it through.
class GuardViolationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The path made absolute against the current directory, "." and ".."
// resolved as text; links are not resolved.
std::string absolute_normalised(const std::string& path);

// Throws GuardViolationError unless target is the guard directory or lies
// inside it, comparing whole path components. action names what was about to
// happen ("remove", "enter").
void _unlink_safety_assert(const std::string& guard_directory, const std::string& target,
                           std::string_view action);

// Deletes a file (a link itself, not its target). Throws GuardViolationError
// or std::filesystem::filesystem_error.
void _safer_unlink(const std::string& guard_directory, const std::string& file);

// Deletes a directory with its content. A link or junction, here or anywhere
// below, is deleted as a link and its target is left untouched. Throws
// GuardViolationError or std::filesystem::filesystem_error.
void _safer_rmtree(const std::string& guard_directory, const std::string& directory);

}  // namespace veltmark
