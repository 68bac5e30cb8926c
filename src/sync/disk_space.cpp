/*
 * Works out how much disk room the torrents still need and whether each volume has it.
 * bytes_still_needed measures one mod, and callers wrap each result in a FolderNeed.
 * find_disk_shortage groups those needs by volume identity, adds them up and compares the sum with
 * that volume's free space. disk_shortage_text and size_text turn the first shortage into the
 * player's message.
 */
#include "sync/disk_space.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/file_identity.h"
#include "platform/file_status.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

namespace fs = std::filesystem;

namespace {

// Rounds up to a multiple of DISK_BLOCK_SIZE: 1 byte gives 4096, 4096 stays 4096, 4097 gives 8192,
// and 0 stays 0.
std::uint64_t whole_blocks(std::uint64_t bytes) {
    return (bytes + DISK_BLOCK_SIZE - 1) / DISK_BLOCK_SIZE * DISK_BLOCK_SIZE;
}

// The directory that receives the folder's files: the folder's parent, or
// for a folder that links elsewhere, the parent of what it leads to.
std::string receiving_directory(const std::string& folder) {
    std::error_code ec;
    // weakly_canonical resolves links in the part of the path that exists, so the parent named is
    // the directory that really receives the data; an unresolvable path falls back to its plain
    // parent.
    const fs::path real = fs::weakly_canonical(u_to_fs(folder), ec);
    if (ec) return fs::path(u_to_fs(folder)).parent_path().string();
    return fs_to_u(real.parent_path().string());
}

// The folder itself, or the nearest folder above it that exists: libtorrent
// creates a mod folder only when it writes the first file.
std::string existing_folder(const std::string& folder) {
    fs::path path = u_to_fs(folder);
    std::error_code ec;
    while (!fs::exists(path, ec) && path.has_relative_path()) path = path.parent_path();
    return fs_to_u(path.string());
}

void add_once(std::vector<std::string>& list, const std::string& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

std::string comma_joined(const std::vector<std::string>& items) {
    return fmt::format("{}", fmt::join(items, ", "));
}

}  // namespace

std::uint64_t bytes_still_needed(const std::vector<TorrentFile>& files,
                                 const std::string& base_directory) {
    std::uint64_t needed = 0;
    platform::EntryStatusReader reader;
    for (const TorrentFile& file : files) {
        const std::uint64_t room = whole_blocks(static_cast<std::uint64_t>(file.size));
        std::error_code ec;
        const auto status = reader.status(base_directory + "/" + file.path, ec);
        // A missing file or an unreadable status counts as nothing allocated, so the whole rounded
        // size is needed.
        const std::uint64_t taken = status ? status->allocated : 0;
        if (taken < room) needed += room - taken;
    }
    return needed;
}

std::optional<DiskShortage> find_disk_shortage(const std::vector<FolderNeed>& needs) {
    // Keyed by volume; the order of first appearance decides which is reported.
    std::map<std::uint64_t, DiskShortage> disks;
    std::vector<std::uint64_t> order;
    for (const FolderNeed& need : needs) {
        if (need.needed == 0) continue;
        // The nearest existing ancestor stands in for a mod folder not yet created, so its volume
        // and free space can still be read.
        const std::string existing = existing_folder(need.folder);
        const auto identity = platform::file_identity(existing);
        std::error_code ec;
        const fs::space_info space = fs::space(u_to_fs(existing), ec);
        if (!identity || ec) {
            spdlog::warn("Disk space: cannot tell the free space of {}: {}", existing,
                         ec ? ec.message() : "no identity");
            continue;
        }
        // Mods on one volume add up in one entry; order keeps first sightings, so the report
        // follows the input order and not the volume numbers.
        auto [it, added] = disks.try_emplace(identity->volume);
        if (added) order.push_back(identity->volume);
        DiskShortage& disk = it->second;
        add_once(disk.folders, receiving_directory(need.folder));
        disk.mods.push_back(need.foldername);
        disk.needed += need.needed;
        // Free space belongs to the volume, so each mod on it overwrites the value with the latest
        // reading.
        disk.available = space.available;
    }
    for (const std::uint64_t volume : order) {
        const DiskShortage& disk = disks.at(volume);
        // Example: mods needing 3 GB and 2 GB on a volume with 4 GB free sum to 5 GB, so that
        // volume is returned even though each mod alone would fit.
        if (disk.needed > disk.available) return disk;
    }
    return std::nullopt;
}

std::string disk_shortage_text(const DiskShortage& shortage, ShortageMoment moment) {
    std::string headline;
    switch (moment) {
        case ShortageMoment::before_download:
            headline = "There is not enough free space on the disk for the mods.";
            break;
        case ShortageMoment::during_download:
            headline = "The download was stopped: the disk is nearly full.";
            break;
        case ShortageMoment::disk_full:
            headline = "The download was stopped: the disk is full.";
            break;
    }
    // When needed is not above available, as explain_error can produce, 0 is shown rather than an
    // unsigned wrap-around.
    const std::uint64_t missing =
        shortage.needed > shortage.available ? shortage.needed - shortage.available : 0;
    std::string text = fmt::format(
        "{}\n\nFolder: {}\nMods: {}\nThe download still needs {}, but only {} is free on that "
        "disk.\n\nFree up at least {} there, or choose another mods folder in OPTIONS, then try "
        "again.\n",
        headline, comma_joined(shortage.folders), comma_joined(shortage.mods),
        size_text(shortage.needed), size_text(shortage.available), size_text(missing));
    if (moment != ShortageMoment::before_download)
        text += "What was downloaded so far is kept, and the download goes on from there.\n";
    return text;
}

// Powers of 1024: 1536 bytes gives "2 KB", 3.5 MiB gives "3.5 MB", and zero gives "0 KB".
std::string size_text(std::uint64_t bytes) {
    constexpr double KIB = 1024.0, MIB = KIB * 1024, GIB = MIB * 1024;
    const auto b = static_cast<double>(bytes);
    if (b >= GIB) return fmt::format("{:.2f} GB", b / GIB);
    if (b >= MIB) return fmt::format("{:.1f} MB", b / MIB);
    // Rounded up: a few bytes short is not "0 KB".
    return fmt::format("{} KB", (bytes + 1023) / 1024);
}

}  // namespace veltmark
