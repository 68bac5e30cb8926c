#pragma once
// Directory links: NTFS junctions on Windows, directory symbolic links here.
// Only the first link of a chain is ever resolved.
#include <stdexcept>
#include <string>

namespace veltmark::platform {

// The path exists but is no link (its reparse data carries another tag).
class NotALinkError : public std::runtime_error {
  public:
    NotALinkError() : std::runtime_error("not a link") {}
};

// Whether the entry itself is a link (a junction or a symbolic link), without
// following it. Throws std::system_error when the path cannot be queried (a
// missing path included).
bool islink(const std::string& path);

// Whether the entry is a link or junction whose target is gone. False for
// anything else: a missing path, a directory, a link to a file, a link whose
// target may not be looked at. Throws std::system_error when the target cannot
// be checked for another reason.
bool is_broken_link(const std::string& path);

// The target that the link at the path names, one step only. Throws
// std::system_error when the path cannot be opened or read, NotALinkError
// when it is no link.
std::string readlink(const std::string& path);

// Creates a directory link at link_path that leads to target_path. A relative
// target is made absolute against the current directory, as a junction always
// holds an absolute path. Both paths are passed to the system as they are;
// nothing interprets them. Throws std::system_error when the link cannot be made.
void create_symlink(const std::string& link_path, const std::string& target_path);

// What players of this system call such a link: "junction" on Windows, "link" here.
const char* directory_link_word();

}  // namespace veltmark::platform
