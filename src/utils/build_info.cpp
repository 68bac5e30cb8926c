/*
 * Finds the commit id the build was made from. A packed build reads it from a saved file, and a
 * development run reads the repository's .git/HEAD, following one "ref: " line to the branch file.
 * save_git_sha1_to_file writes that saved file from a repository. build_id_for_report turns any
 * outcome into report text, including a thrown error.
 */
#include "utils/build_info.h"

#include <filesystem>
#include <fstream>

#include "utils/paths.h"
#include "utils/stack_trace.h"
#include "utils/unicode_helpers.h"

namespace fs = std::filesystem;

namespace veltmark {

namespace {

std::optional<std::string> first_line(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    // Drops a trailing carriage return so a CRLF file gives the same id as an LF one; a file whose
    // first line is empty counts as missing.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) return std::nullopt;
    return line;
}

}  // namespace

std::optional<std::string> get_sha1_from_file(const std::string& base,
                                              const std::string& relative) {
    auto line = first_line(fs::path(base) / relative);
    if (!line) return std::nullopt;
    // Only one level is followed: "ref: refs/heads/main" reads base/refs/heads/main, and that
    // file's first line is returned as it is.
    if (line->rfind("ref: ", 0) == 0) return first_line(fs::path(base) / line->substr(5));
    return line;
}

std::optional<std::string> get_sha1_from_git_controlled(const std::string& repository) {
    return get_sha1_from_file((fs::path(repository) / ".git").string(), "HEAD");
}

std::optional<std::string> get_git_sha1_auto() {
    if (is_packed()) return get_sha1_from_file(get_base_path(), BUILD_SHA1_FILE);
    return get_sha1_from_git_controlled(get_base_path());
}

void save_git_sha1_to_file(const std::string& repository, const std::string& target_file) {
    auto sha = get_sha1_from_git_controlled(repository);
    std::error_code ec;
    // Removed first, so a repository without a readable commit leaves no id from an earlier build
    // behind.
    fs::remove(target_file, ec);
    if (!sha) return;
    std::ofstream out(target_file, std::ios::binary);
    out << *sha;
}

std::string build_id_for_report() {
    try {
        return get_git_sha1_auto().value_or("N/A");
    } catch (...) {
        // Any exception from the lookup is turned into report text, so building a report cannot
        // itself fail here.
        auto d = describe_exception(std::current_exception());
        return "N/A (exception occurred)\nBuild exception reason:\n" +
               quote_escaped(d.class_name + "(" + d.message + ")");
    }
}

}  // namespace veltmark
