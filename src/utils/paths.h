#pragma once
// The program's well-known folders and the file-system tests built on them.
// Every folder operation joins the optional further components to the folder.
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace veltmark {

using PathParts = std::initializer_list<std::string_view>;
// Reads an environment variable; tests inject their own values.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;
std::optional<std::string> real_env(const std::string& name);

// Environment variable through which a packed parent tells its children where
// its resources were unpacked.
inline constexpr const char* UNPACK_DIR_ENV = "VELTMARK_UNPACK_DIR";
// Environment variable that moves the top of a development tree (tests, tools).
inline constexpr const char* TREE_TOP_ENV = "VELTMARK_TREE_TOP";

// True when this is the packed release executable.
bool is_packed();
// Where a packed executable unpacked its resources; set once at start.
void set_unpack_dir(const std::string& dir);
// That folder; empty when nothing was unpacked.
std::string get_unpack_dir();

std::string get_external_executable_dir(PathParts parts = {});
// Throws std::runtime_error in a development tree: there is no executable.
std::string get_external_executable();
std::string get_base_path(PathParts parts = {});
std::string get_source_path(PathParts parts = {});
std::string get_common_resources_path(PathParts parts = {});
std::string get_resources_path(PathParts parts = {});
std::string get_user_home_directory(PathParts parts = {});
std::string get_user_documents_directory(PathParts parts = {});
std::string get_local_user_directory(PathParts parts = {}, const EnvLookup& env = real_env);
std::string get_launcher_directory(PathParts parts = {});

// The file this file would be diverted to in the VirtualStore, when one of the
// protected folders' variables prefixes its real path; pure, for tests.
std::optional<std::string> virtual_store_path(const std::string& real_path,
                                              const std::string& local_user_directory,
                                              const EnvLookup& env);
bool is_file_in_virtual_store(const std::string& path, const EnvLookup& env = real_env);
bool is_dir_writable(const std::string& path);
// False for a missing file or a refused open; other failures throw std::system_error.
bool is_file_writable(const std::string& path);
// A directory link whose target is gone. A folder that may not be listed is not broken.
bool is_broken_junction(const std::string& path);
// Creates the directory and its missing parents; throws std::filesystem::filesystem_error.
void mkdir_p(const std::string& path);

}  // namespace veltmark
