#pragma once
// The program's well-known folders and the file-system tests built on them.
// Every folder operation joins the optional further components to the folder.
#include <optional>
#include <string>

#include "config/program_folders.h"
#include "platform/process_environment.h"

namespace veltmark {

using platform::ProcessEnvironment;

std::string get_user_home_directory(const ProcessEnvironment& env, PathParts parts = {});
std::string get_user_documents_directory(const ProcessEnvironment& env, PathParts parts = {});
// LOCALAPPDATA; when it is unset or empty, XDG_DATA_HOME (an absolute path),
// else home/.local/share.
std::string get_local_user_directory(const ProcessEnvironment& env, PathParts parts = {});
// The local user directory, then the configuration's settings_directory.
std::string get_launcher_directory(const ProcessEnvironment& env,
                                   const std::string& settings_directory, PathParts parts = {});

// The per-user folders the launcher works in. Found once at start, by main
// and by a background task's main, and handed to what works in them
// (CoreContext::folders).
struct LauncherFolders {
    // config.json, launcher.log and the per-mod metadata files.
    std::string launcher_directory;
    // The key that protects auth_password, apart from the launcher directory.
    std::string key_file;

    // launcher directory/mods_metadata: the per-mod ".launcher_meta" files.
    std::string metadata_directory() const;
    std::string settings_file() const;
    std::string log_file() const;
    // The newest publication time of a signed metadata.json accepted so far.
    std::string newest_publication_file() const;
};

// The folders of the local user directory that env names; settings_directory
// is the configuration's name for the launcher's own folder.
LauncherFolders find_launcher_folders(const ProcessEnvironment& env,
                                      const std::string& settings_directory);
// The same folders under another local user directory (tests).
LauncherFolders launcher_folders_under(const std::string& local_user_directory,
                                       const std::string& settings_directory);

// The file this file would be diverted to in the VirtualStore, when one of the
// protected folders' variables prefixes its real path; pure, for tests.
std::optional<std::string> virtual_store_path(const std::string& real_path,
                                              const std::string& local_user_directory,
                                              const ProcessEnvironment& env);
bool is_file_in_virtual_store(const std::string& path, const ProcessEnvironment& env);
// A probe file can be made and removed there, and Windows did not divert it
// into the VirtualStore (platform::virtual_store_environment()).
bool is_dir_writable(const std::string& path);
// False for a missing file or a refused open; other failures throw std::system_error.
bool is_file_writable(const std::string& path);
// A directory link whose target is gone. A folder that may not be listed is not broken.
bool is_broken_junction(const std::string& path);
// Creates the directory and its missing parents; throws std::filesystem::filesystem_error.
void mkdir_p(const std::string& path);

}  // namespace veltmark
