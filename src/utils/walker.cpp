#include "utils/walker.h"

#include <algorithm>
#include <system_error>

namespace veltmark {

namespace {

constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

// A directory, a link to one, or a link whose target is gone: the last is
// listed with the directories, as a broken junction is.
bool is_directory_entry(const std::filesystem::directory_entry& entry) {
    std::error_code ec;
    if (entry.is_directory(ec)) return true;
    if (!ec) return false;
    std::error_code link_ec;
    return entry.is_symlink(link_ec);
}

}  // namespace

std::string join_path(const std::string& dir, const std::string& name) {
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
    current_.dirnames.clear();
    current_.filenames.clear();
    std::error_code ec;
    std::filesystem::directory_iterator it(path, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (is_directory_entry(*it))
            current_.dirnames.push_back(std::move(name));
        else
            current_.filenames.push_back(std::move(name));
    }
    if (!ec) return true;
    if (on_error_) on_error_(std::filesystem::filesystem_error("Cannot list directory", path, ec));
    return false;
}

}  // namespace veltmark
