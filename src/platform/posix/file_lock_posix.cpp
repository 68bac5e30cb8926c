/*
 * Takes an exclusive, non-blocking lock on a file and writes this process's id into it, so a
 * second process that finds the lock taken can learn who holds it. try_lock opens or creates the
 * file and tries flock. It returns either a FileLock that owns the open descriptor or a Held that
 * carries the pid read back from the file. The lock lasts while the Handle keeps the descriptor
 * open, and the Handle's destructor releases it by closing.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>
#include <system_error>

#include "platform/file_lock.h"

namespace veltmark::platform {

struct FileLock::Handle {
    int fd = -1;
    ~Handle() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

std::optional<int> read_pid(int fd) {
    char text[32] = {};
    // Reads at most 31 bytes from offset 0, leaving the zeroed last byte in place. pread does not
    // move the file offset.
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return std::nullopt;
    std::string_view digits(text, static_cast<std::size_t>(n));
    while (!digits.empty() && (digits.back() == '\n' || digits.back() == ' '))
        digits.remove_suffix(1);
    int pid = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    // Trailing text, overflow and values of zero or below give nothing; "12x" and "0" are both
    // rejected.
    if (ec != std::errc() || end != digits.data() + digits.size() || pid <= 0) return std::nullopt;
    return pid;
}

void write_pid(int fd, const std::string& path) {
    const std::string text = std::to_string(::getpid()) + "\n";
    // Truncating first stops a shorter pid from leaving digits of an older, longer one behind.
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
        throw std::system_error(errno, std::generic_category(), "Could not write " + path);
}

}  // namespace

FileLock::FileLock(std::string path, std::unique_ptr<Handle> handle)
    : path_(std::move(path)), handle_(std::move(handle)) {}

FileLock::~FileLock() = default;
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;

std::variant<FileLock, FileLock::Held> FileLock::try_lock(const std::string& path) {
    auto handle = std::make_unique<Handle>();
    handle->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (handle->fd < 0)
        throw std::system_error(errno, std::generic_category(), "Could not open " + path);
    // flock, not fcntl: its lock belongs to this open file, so another open
    // of the same file in this process does not release it.
    if (::flock(handle->fd, LOCK_EX | LOCK_NB) != 0) {
        // The holder's pid, or nothing if the file is still empty or unreadable, for instance when
        // the holder has locked but not yet written.
        if (errno == EWOULDBLOCK) return Held{read_pid(handle->fd)};
        throw std::system_error(errno, std::generic_category(), "Could not lock " + path);
    }
    write_pid(handle->fd, path);
    return FileLock(path, std::move(handle));
}

}  // namespace veltmark::platform
