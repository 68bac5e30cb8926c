#pragma once
// A top-down walk of a directory tree that enters directory links and
// junctions but never loops: a directory it has already reported, under
// whatever name, is neither reported again nor entered.
//
//     for (auto& [dirpath, dirnames, filenames] : walk(top)) {
//         // Taking a name out of dirnames keeps the walk out of that directory.
//     }
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/file_identity.h"

namespace veltmark {

struct WalkEntry {
    std::string dirpath;
    // Subdirectories, links to directories and links whose target is gone.
    std::vector<std::string> dirnames;
    std::vector<std::string> filenames;
};

// Receives the error of a directory that cannot be listed. It may throw to end
// the walk; when it returns, the walk goes on without that directory.
using WalkErrorHandler = std::function<void(const std::filesystem::filesystem_error&)>;

class Walk {
  public:
    class iterator {
      public:
        using iterator_category = std::input_iterator_tag;
        using value_type = WalkEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = WalkEntry*;
        using reference = WalkEntry&;

        iterator() = default;
        explicit iterator(Walk* walk) : walk_(walk) {}
        WalkEntry& operator*() const { return walk_->current_; }
        WalkEntry* operator->() const { return &walk_->current_; }
        iterator& operator++() {
            if (!walk_->advance()) walk_ = nullptr;
            return *this;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.walk_ == b.walk_; }

      private:
        Walk* walk_ = nullptr;
    };

    Walk(std::string top, WalkErrorHandler on_error);
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    // The walk is single-pass: begin() may be called once.
    iterator begin();
    iterator end() { return {}; }

  private:
    // Moves to the next directory to report; false when the walk is over.
    bool advance();
    bool list(const std::string& path);

    WalkErrorHandler on_error_;
    std::vector<std::string> pending_;
    WalkEntry current_;
    bool has_current_ = false;
    std::unordered_set<platform::FileIdentity, platform::FileIdentityHash> seen_;
};

// Walks the tree under top, each directory before anything below it.
// Without an error handler, directories that cannot be listed are skipped.
inline Walk walk(std::string top, WalkErrorHandler on_error = {}) {
    return Walk(std::move(top), std::move(on_error));
}

// Joins a name to a directory path with the system's separator.
std::string join_path(const std::string& dir, const std::string& name);

}  // namespace veltmark
