#pragma once
// Small libtorrent helpers shared by the syncer and the torrent creator.
#include <libtorrent/fwd.hpp>
#include <libtorrent/torrent_flags.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sync/mod.h"

namespace veltmark {

// A torrent from its bencoded bytes, ready for add_torrent_params::ti.
// Invalid data throws libtorrent's lt::system_error (a std::runtime_error).
std::shared_ptr<lt::torrent_info> get_torrent_info_from_bytestring(std::string_view bytes);
// The same from a .torrent file; a file that cannot be read throws std::system_error.
std::shared_ptr<lt::torrent_info> get_torrent_info_from_file(const std::string& file_name);

// The flags a mod's torrent is added with: IP filter applied, tracker updates,
// auto-managed, a second add of the same torrent refused, never paused; only
// uploading when just_seed. Assigned after the resume data has been read, so
// they replace whatever flags the resume data carried.
lt::torrent_flags_t create_add_torrent_flags(bool just_seed = false);

// Makes a v1 torrent of every file under the directory that is not
// whitelisted, its root directory named after the directory, and writes it
// to output (by default the directory's path followed by ".torrent").
// Returns the output path. Throws std::invalid_argument when the directory is
// no directory, std::system_error when reading the files or writing fails.
std::string create_torrent(const std::string& directory,
                           const std::vector<std::string>& announces = {},
                           std::optional<std::string> output = std::nullopt,
                           std::optional<std::string> comment = std::nullopt,
                           const std::vector<std::string>& web_seeds = {});

// Records in the mod's metadata file that its folder is complete for the
// torrent it now carries (torrent_url, torrent_content): not dirty, no
// resume data, forced complete by its creator.
void set_torrent_complete(const Mod& mod, const std::string& metadata_directory);

}  // namespace veltmark
