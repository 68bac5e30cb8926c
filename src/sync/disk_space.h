#pragma once
// Whether the disks that hold the mod folders have room for what the download
// still has to write, and the player's text when one has not.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sync/torrent_file_list.h"

namespace veltmark {

// Unit in which a file system hands out room: a file's last block is taken whole.
inline constexpr std::uint64_t DISK_BLOCK_SIZE = 4096;

// Bytes the files still take beyond what they take on disk now: each file's
// size rounded up to whole blocks, less what is already allocated for it. A
// partly downloaded file with holes counts only the room it has.
std::uint64_t bytes_still_needed(const std::vector<TorrentFile>& files,
                                 const std::string& base_directory);

// What one mod's download still needs; folder is the mod folder.
struct FolderNeed {
    std::string foldername;
    std::string folder;
    std::uint64_t needed = 0;
};

struct DiskShortage {
    std::vector<std::string> folders;  // the directories on that disk that receive files
    std::vector<std::string> mods;
    std::uint64_t needed = 0;
    std::uint64_t available = 0;
};

// The first disk (in the order of the needs) whose free space is less than
// what the mods on it still need together. A disk whose free space cannot be
// read is passed over.
std::optional<DiskShortage> find_disk_shortage(const std::vector<FolderNeed>& needs);

enum class ShortageMoment { before_download, during_download, disk_full };

// The player's text: the disk, where, how much is needed and how much is free.
std::string disk_shortage_text(const DiskShortage& shortage, ShortageMoment moment);

// "512 KB", "3.5 MB", "1.25 GB" (powers of 1024, as the progress line counts).
std::string size_text(std::uint64_t bytes);

}  // namespace veltmark
