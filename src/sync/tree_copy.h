#pragma once
// A whole directory tree copied to a new place, links inside it copied as the
// content they lead to.
#include <string>

namespace veltmark {

// Copies the tree at source (a directory, or a link to one) to destination,
// which must not exist yet. Files and directories keep their modification
// times. A link whose target is gone, and a directory reached again through
// a link while it is being copied (a loop), are left out with a warning.
// The copy is made beside destination and moved there once complete.
// Throws std::filesystem::filesystem_error, leaving nothing at destination,
// also when something appears there while the copy is made.
void copy_tree(const std::string& source, const std::string& destination);

}  // namespace veltmark
