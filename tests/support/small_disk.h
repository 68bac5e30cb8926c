#pragma once
// A small file system of its own for a test: a tmpfs of a given size mounted
// on a fresh folder and unmounted again. Mounting needs root.
#include <cstdint>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace veltmark::test {

class SmallDisk {
  public:
    // Whether this process may mount one.
    static bool can_mount();

    // Throws std::system_error when the mount fails.
    explicit SmallDisk(std::uint64_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }
    std::string str() const { return folder_.str(); }
    std::uint64_t available() const;
    // Writes a file that leaves about `left` bytes free; 0 fills the disk.
    void fill_leaving(std::uint64_t left) const;

  private:
    TempDir folder_;
};

}  // namespace veltmark::test
