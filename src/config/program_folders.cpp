/*
 * Resolves this build's folders from two process-wide strings, filled by set_unpack_dir and
 * set_tree_top, and from the VELTMARK_PACKED and VELTMARK_SOURCE_DIR build macros. A packed build
 * takes the executable's folder from /proc/self/exe and its base from the unpack folder; a
 * development build takes both from the tree top. Every getter joins its parts onto the folder it
 * chose. The shared strings have no lock, so the setters run before any getter reads them.
 */
#include "config/program_folders.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "config/launcher_configuration.h"

namespace fs = std::filesystem;

namespace veltmark {

namespace {

std::string& unpack_dir() {
    static std::string dir;
    return dir;
}

std::string& tree_top() {
    static std::string dir;
    return dir;
}

// Each part is added with path's /= operator, so base /opt/x with {"resources", "demo"} gives
// /opt/x/resources/demo; an absolute part replaces what came before it.
std::string join(const std::string& base, PathParts parts) {
    fs::path p(base);
    for (auto part : parts) p /= fs::path(std::string(part));
    return p.string();
}

// The order is a tree top set at start, then the source folder fixed at build time, then the
// current working directory.
std::string development_tree_top() {
    if (!tree_top().empty()) return tree_top();
#ifdef VELTMARK_SOURCE_DIR
    return VELTMARK_SOURCE_DIR;
#else
    return fs::current_path().string();
#endif
}

std::string executable_file() {
    std::error_code ec;
    // On Linux, /proc/self/exe is a link that names the running executable's file.
    auto p = fs::read_symlink("/proc/self/exe", ec);
    if (ec) throw std::system_error(ec, "Cannot find the running executable");
    return p.string();
}

}  // namespace

bool is_packed() {
#ifdef VELTMARK_PACKED
    return true;
#else
    return false;
#endif
}

void set_unpack_dir(const std::string& dir) {
    unpack_dir() = dir;
}

void set_tree_top(const std::string& dir) {
    tree_top() = dir;
}

std::string get_unpack_dir() {
    return unpack_dir();
}

std::string get_external_executable_dir(PathParts parts) {
    if (is_packed()) return join(fs::path(executable_file()).parent_path().string(), parts);
    return join(development_tree_top(), parts);
}

std::string get_external_executable() {
    if (!is_packed())
        throw std::runtime_error("Not running as a packed executable: there is no executable file");
    return executable_file();
}

std::string get_base_path(PathParts parts) {
    // A packed build whose unpack folder was never set falls back to the development tree top.
    if (is_packed() && !unpack_dir().empty()) return join(unpack_dir(), parts);
    return join(development_tree_top(), parts);
}

std::string get_source_path(PathParts parts) {
    return join(get_base_path({"src"}), parts);
}

std::string get_common_resources_path(PathParts parts) {
    return join(get_base_path({"common_resources"}), parts);
}

std::string get_resources_path(PathParts parts) {
    if (is_packed()) return join(get_base_path({"resources"}), parts);
    // In a development tree the community folder named in config_select is inserted, so this call
    // can throw ConfigError.
    return join(get_base_path({"resources", config_dir()}), parts);
}

}  // namespace veltmark
