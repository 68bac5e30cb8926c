/*
 * Builds a throwaway development tree by linking the source resources into a top directory, which
 * can also hold a devmode.conf. It then exposes that directory and a separate local folder as
 * environment variables.
 */
#include "support/dev_tree.h"

#include <filesystem>

#include "config/launcher_configuration.h"
#include "support/run_process.h"

namespace fs = std::filesystem;

namespace veltmark::test {

DevTree::DevTree() {
    fs::create_directory_symlink(fs::path(source_dir()) / "resources", top_ / "resources");
    fs::create_directory_symlink(fs::path(source_dir()) / "common_resources",
                                 top_ / "common_resources");
}

void DevTree::write_devmode(const std::string& json_text) {
    write_file(top_ / "devmode.conf", json_text);
}

std::map<std::string, std::string> DevTree::env() const {
    return {{"VELTMARK_TREE_TOP", top_.str()}, {"LOCALAPPDATA", local_.str()}};
}

std::string DevTree::launcher_directory() const {
    return (local_ / "Veltmark Launcher").string();
}

LauncherFolders DevTree::folders() const {
    // The folders are derived from the local folder together with the settings directory of the
    // compiled launcher configuration.
    return launcher_folders_under(local_.str(), compiled_launcher_config().settings_directory);
}

}  // namespace veltmark::test
