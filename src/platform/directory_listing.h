#pragma once
// The names in one directory, sorted into what a tree walk enters and what it
// does not. Links are followed to tell which is which, never removed or changed.
#include <string>
#include <system_error>
#include <vector>

namespace veltmark::platform {

// Replaces the two lists with the directory's entries, "." and ".." left out:
// subdirectories, links to directories and links whose target is gone (as a
// broken junction is) go to dirnames, everything else to filenames, each in
// the order the system lists them. False, with ec set, when the directory
// cannot be listed.
bool list_directory(const std::string& path, std::vector<std::string>& dirnames,
                    std::vector<std::string>& filenames, std::error_code& ec);

}  // namespace veltmark::platform
