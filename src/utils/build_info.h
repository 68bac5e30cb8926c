#pragma once
// The build identifier: the commit the executable was built from.
#include <optional>
#include <string>

namespace veltmark {

inline constexpr const char* BUILD_SHA1_FILE = "build.sha1";

// First line of base/relative; a "ref: X" line is followed to base/X. Missing or empty: nothing.
std::optional<std::string> get_sha1_from_file(const std::string& base, const std::string& relative);
std::optional<std::string> get_sha1_from_git_controlled(const std::string& repository);
// build.sha1 beside the unpacked resources when packed; the tree's .git otherwise.
std::optional<std::string> get_git_sha1_auto();
// Writes the development tree's commit into build.sha1 (no line end); failures are ignored.
void save_git_sha1_to_file(const std::string& repository, const std::string& target_file);

// The identifier for a report: the commit, "N/A" when there is none, or the
// lookup's failure when the lookup itself failed.
std::string build_id_for_report();

}  // namespace veltmark
