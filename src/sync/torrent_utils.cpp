/*
 * Reads torrent metadata from memory or from a file, chooses the flags a torrent is added with,
 * builds a v1-only .torrent file from a folder, and records a mod's metadata as complete.
 * create_torrent hashes the folder's files on disk and writes the bencoded result next to the
 * folder unless another output path is given.
 */
#include "sync/torrent_utils.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/torrent_info.hpp>
#include <stdexcept>
#include <system_error>

#include "sync/metadata_file.h"
#include "sync/whitelist.h"

namespace veltmark {

namespace fs = std::filesystem;

std::shared_ptr<lt::torrent_info> get_torrent_info_from_bytestring(std::string_view bytes) {
    return std::make_shared<lt::torrent_info>(
        lt::span<const char>(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())),
        lt::from_span);
}

std::shared_ptr<lt::torrent_info> get_torrent_info_from_file(const std::string& file_name) {
    std::ifstream in(file_name, std::ios::binary);
    if (!in) throw std::system_error(errno, std::generic_category(), file_name);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::system_error(errno, std::generic_category(), file_name);
    return get_torrent_info_from_bytestring(bytes);
}

lt::torrent_flags_t create_add_torrent_flags(bool just_seed) {
    lt::torrent_flags_t flags =
        lt::torrent_flags::apply_ip_filter | lt::torrent_flags::update_subscribe |
        lt::torrent_flags::auto_managed | lt::torrent_flags::duplicate_is_error;
    // Upload mode keeps a seeding-only torrent from downloading anything.
    if (just_seed) flags |= lt::torrent_flags::upload_mode;
    return flags;
}

std::string create_torrent(const std::string& directory, const std::vector<std::string>& announces,
                           std::optional<std::string> output, std::optional<std::string> comment,
                           const std::vector<std::string>& web_seeds) {
    fs::path root(directory);
    while (!root.has_filename() && root.has_relative_path()) root = root.parent_path();
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        throw std::invalid_argument("The path " + directory + " is not a directory");
    const std::string output_path = output.value_or(root.string() + ".torrent");

    const lt::create_flags_t flags = lt::create_torrent::v1_only;
    lt::file_storage files;
    lt::add_files(
        files, root.string(), [](const std::string& path) { return !is_whitelisted(path); }, flags);
    // A piece size of 0 lets libtorrent choose one based on the total size.
    lt::create_torrent torrent(files, 0, flags);
    for (const std::string& announce : announces) torrent.add_tracker(announce);
    if (comment) torrent.set_comment(comment->c_str());
    for (const std::string& seed : web_seeds) torrent.add_url_seed(seed);

    // Paths in the file storage begin with the folder's own name, so hashing reads the files
    // relative to the folder's parent.
    fs::path base = fs::absolute(root, ec).parent_path();
    if (ec) throw std::system_error(ec, directory);
    lt::set_piece_hashes(torrent, base.string());

    std::string bytes;
    lt::bencode(std::back_inserter(bytes), torrent.generate());
    std::ofstream out(output_path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::system_error(errno, std::generic_category(), output_path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Checking again after close catches write errors that appear only when the buffered data is
    // flushed.
    if (!out) throw std::system_error(errno, std::generic_category(), output_path);
    return output_path;
}

void set_torrent_complete(const Mod& mod, const std::string& metadata_directory) {
    MetadataFile file(mod.foldername, metadata_directory);
    // The stored data is read before the torrent fields are changed, so the written file is based
    // on what was already on disk.
    file.read_data(true);
    file.set_dirty(false);
    file.set_torrent_url(mod.torrent_url.value_or(""));
    file.set_torrent_content(mod.torrent_content);
    // Clearing the resume data and forcing completion mark the mod's contents as finished, so they
    // are not checked against older progress.
    file.set_torrent_resume_data("");
    file.set_force_creator_complete(true);
    file.write_data();
}

}  // namespace veltmark
