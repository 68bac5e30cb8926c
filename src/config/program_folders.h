#pragma once
// Where this build's own files are: the executable, the development tree or
// the folder a packed executable unpacked its resources into, and the resource
// folders below it. Every folder operation joins the optional further
// components to the folder.
#include <initializer_list>
#include <string>
#include <string_view>

namespace veltmark {

using PathParts = std::initializer_list<std::string_view>;

// Environment variable through which a packed parent tells its children where
// its resources were unpacked.
inline constexpr const char* UNPACK_DIR_ENV = "VELTMARK_UNPACK_DIR";
// Environment variable that moves the top of a development tree (tests, tools),
// read where a process starts and handed to set_tree_top.
inline constexpr const char* TREE_TOP_ENV = "VELTMARK_TREE_TOP";

// True when this is the packed release executable.
bool is_packed();
// Where a packed executable unpacked its resources; set once at start.
void set_unpack_dir(const std::string& dir);
// The top of the development tree; set once at start. Empty, or never set:
// the tree this build was made from.
void set_tree_top(const std::string& dir);
// That folder; empty when nothing was unpacked.
std::string get_unpack_dir();

// The folder of the executable; in a development tree, the top of the tree.
std::string get_external_executable_dir(PathParts parts = {});
// Throws std::runtime_error in a development tree: there is no executable.
std::string get_external_executable();
std::string get_base_path(PathParts parts = {});
std::string get_source_path(PathParts parts = {});
std::string get_common_resources_path(PathParts parts = {});
// In a development tree below the community folder that config_select names;
// throws ConfigError when the selection is missing.
std::string get_resources_path(PathParts parts = {});

}  // namespace veltmark
