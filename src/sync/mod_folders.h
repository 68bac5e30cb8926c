#pragma once
// Making a mod folder ready for libtorrent: it exists, it is writable, it
// holds no read-only files and no links whose target is gone. Paths are text.
// Failures the player can fix throw AdminRequiredError (admin_required_error.h).
#include <string>

namespace veltmark {

// Adds the owner's write permission to a file or directory (a link is looked
// at as a link). A missing path is logged and passed over; a refused change
// throws AdminRequiredError; other failures throw std::filesystem::filesystem_error.
void set_node_read_write(const std::string& path);

// Removes a link at the path whose target is gone, then creates the directory
// with its missing parents; on failure makes the parent writable and tries
// once more.
void ensure_directory_exists(const std::string& directory);

// Removes the path when it is a link whose target is gone.
void remove_broken_junction(const std::string& path);

// Makes the folder and everything below it writable and replaces links whose
// target is gone by empty real directories. Stops at the first entry that
// stays unwritable.
void ensure_directory_structure_is_correct(const std::string& mod_folder);

// Readies a mod folder: the parent exists and is writable; a broken link or a
// file at the mod folder's place is removed; an existing folder is checked
// with ensure_directory_structure_is_correct when check_writable is set.
void prepare_mod_directory(const std::string& mod_folder, bool check_writable = true);

}  // namespace veltmark
