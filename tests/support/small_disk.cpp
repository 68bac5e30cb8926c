/*
 * Mounts a tmpfs of a fixed byte size on the folder of a `TempDir` member, so tests can run a real
 * file system out of space. The member's folder exists before the constructor body mounts over it.
 * The destructor detaches the mount before that member removes the folder.
 */
#include "support/small_disk.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

namespace veltmark::test {

bool SmallDisk::can_mount() {
    return ::geteuid() == 0;
}

// The mount option caps the tmpfs, e.g. bytes = 1048576 gives "size=1048576".
SmallDisk::SmallDisk(std::uint64_t bytes) {
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", folder_.str().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) !=
        0)
        throw std::system_error(errno, std::generic_category(), "mounting a tmpfs");
}

SmallDisk::~SmallDisk() {
    ::umount2(folder_.str().c_str(), MNT_DETACH);
}

std::uint64_t SmallDisk::available() const {
    return std::filesystem::space(path()).available;
}

void SmallDisk::fill_leaving(std::uint64_t left) const {
    // Opened for appending, so a second call adds to the same filler file instead of freeing what
    // the first one wrote.
    std::ofstream out(path() / "filler", std::ios::binary | std::ios::app);
    const std::string chunk(4096, 'f');
    // Written until the disk refuses, or until `left` bytes remain.
    while (out && (left == 0 || available() > left)) {
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // Flushing each 4096-byte chunk lets the next `available()` check see the space it used;
        // without it the loop could overshoot `left` by a whole buffer.
        out.flush();
    }
}

}  // namespace veltmark::test
