#pragma once
// One task at a time writes into a mods folder: a second launcher, or a
// second copy of the same one, is refused instead of overwriting the first
// one's files half-way.
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/file_lock.h"

namespace veltmark {

struct Mod;

// The lock file's name inside a mods folder.
inline constexpr const char* MODS_FOLDER_LOCK_NAME = ".veltmark.lock";

// Another process holds a mods folder; the text says which and what to do.
class ModsFolderBusy : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The locks on a task's mods folders, released when dropped (or when the
// process ends).
class ModsFolderLock {
  public:
    // Takes every folder's lock. A holder that does not let go within the
    // wait (the previous task of the same launcher may still be ending) makes
    // it throw ModsFolderBusy. A folder where the lock file cannot be made
    // (missing, read-only) is left unlocked: the task's own writes report it.
    static ModsFolderLock take(const std::vector<std::string>& folders,
                               std::chrono::milliseconds wait = std::chrono::seconds(5));

  private:
    std::vector<platform::FileLock> locks_;
};

// The folders a sync writes into: each mod's parent folder, the launcher's
// own record aside (it lives in the launcher's data folder).
std::vector<std::string> mods_folders_of(const std::vector<Mod>& mods);

}  // namespace veltmark
