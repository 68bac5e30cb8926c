#pragma once
// An exclusive lock on a file that names its holder. The system releases it
// when the holding process ends, however it ends, so a lock left behind by a
// crash is never mistaken for a live one.
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace veltmark::platform {

// Held until destroyed. Not inherited by programs this process starts.
class FileLock {
  public:
    ~FileLock();
    FileLock(FileLock&&) noexcept;
    FileLock& operator=(FileLock&&) noexcept;

    const std::string& path() const { return path_; }

    // Someone else holds the lock: the process id written in the file, when
    // the holder wrote one.
    struct Held {
        std::optional<int> holder_pid;
    };

    // Creates the file if needed and takes the lock without waiting, writing
    // this process's id into it. Throws std::system_error when the file cannot
    // be opened or locked for another reason than another holder.
    static std::variant<FileLock, Held> try_lock(const std::string& path);

  private:
    struct Handle;
    FileLock(std::string path, std::unique_ptr<Handle> handle);

    std::string path_;
    std::unique_ptr<Handle> handle_;
};

}  // namespace veltmark::platform
