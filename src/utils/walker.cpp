/*
 * Walks a directory tree depth-first, keeping the paths still to visit on a stack. advance reports
 * one directory at a time and pushes that directory's subdirectories only when it is called again,
 * after the caller has had the chance to edit dirnames. seen_ holds file identities, so a
 * directory reached under a second name is skipped.
 */
#include "utils/walker.h"

#include <algorithm>
#include <system_error>

#include "platform/directory_listing.h"

namespace veltmark {

namespace {

constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

}  // namespace

std::string join_path(const std::string& dir, const std::string& name) {
    // join_path("a", "b") gives a, the separator and b; "a/" gets no second separator, and an
    // empty dir gives the name alone.
    if (dir.empty()) return name;
    std::string joined;
    joined.reserve(dir.size() + 1 + name.size());
    joined = dir;
    if (joined.back() != kSeparator && joined.back() != '/') joined += kSeparator;
    joined += name;
    return joined;
}

Walk::Walk(std::string top, WalkErrorHandler on_error) : on_error_(std::move(on_error)) {
    pending_.push_back(std::move(top));
}

Walk::iterator Walk::begin() {
    return advance() ? iterator(this) : iterator();
}

bool Walk::advance() {
    if (has_current_) {
        // Entered in the order listed: the last pushed is walked first.
        for (auto it = current_.dirnames.rbegin(); it != current_.dirnames.rend(); ++it)
            pending_.push_back(join_path(current_.dirpath, *it));
        has_current_ = false;
    }
    while (!pending_.empty()) {
        std::string path = std::move(pending_.back());
        pending_.pop_back();
        auto identity = platform::file_identity(path);
        // A path without an identity is listed with no loop check; an identity is recorded only
        // after its listing succeeds.
        if (identity && seen_.contains(*identity)) continue;
        if (!list(path)) continue;
        if (identity) seen_.insert(*identity);
        current_.dirpath = std::move(path);
        has_current_ = true;
        return true;
    }
    return false;
}

bool Walk::list(const std::string& path) {
    std::error_code ec;
    if (platform::list_directory(path, current_.dirnames, current_.filenames, ec)) return true;
    current_.dirnames.clear();
    current_.filenames.clear();
    if (on_error_) on_error_(std::filesystem::filesystem_error("Cannot list directory", path, ec));
    return false;
}

}  // namespace veltmark
