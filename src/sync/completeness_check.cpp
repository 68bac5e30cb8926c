/*
 * Decides quickly, without hashing, whether a mod's files on disk still match its last finished
 * download. is_complete_quick reads the mod's metadata file strictly into a StoredState, then runs
 * its checks in a fixed order, each failure logged through refuse and answered with false. The
 * creator's forced-complete flag wins over every later check; after it come the dirty flag, an
 * equal torrent URL, a parsable torrent whose files stay inside the mod folder, resume data whose
 * recorded sizes and times match the disk, no superfluous files, and installed TeamSpeak plug-ins.
 */
#include "sync/completeness_check.h"

#include <spdlog/spdlog.h>

#include <libtorrent/bdecode.hpp>
#include <optional>
#include <stdexcept>
#include <vector>

#include "sync/integrity.h"
#include "sync/metadata_file.h"
#include "sync/torrent_file_list.h"

namespace veltmark {

namespace {

// Logs the reason and returns false, so each failed check is one return statement.
bool refuse(const char* line) {
    spdlog::info(line);
    return false;
}

// What the metadata file says, read strictly; nothing when it cannot be used.
struct StoredState {
    bool force_creator_complete = false;
    bool dirty = false;
    std::string torrent_url;
    std::optional<std::string> torrent_content;
    std::optional<std::string> resume_data;
};

// Any exception from opening, reading or a getter gives nullopt, so one key of the wrong type
// makes the whole file unusable rather than partly read.
std::optional<StoredState> read_stored_state(const std::string& foldername,
                                             const std::string& metadata_directory) {
    try {
        MetadataFile file(foldername, metadata_directory);
        file.read_data();
        StoredState state;
        state.force_creator_complete = file.get_force_creator_complete();
        state.dirty = file.get_dirty();
        state.torrent_url = file.get_torrent_url();
        state.torrent_content = file.get_torrent_content();
        state.resume_data = file.get_torrent_resume_data();
        return state;
    } catch (const std::exception&) {
        // Missing, unreadable, not JSON, or a key of the wrong type.
        return std::nullopt;
    }
}

// The torrent's files paired by index with the resume data's "file sizes";
// nothing when the data does not decode or the counts differ.
std::optional<std::vector<FileSizeAndTime>> recorded_files(const std::string& resume_data,
                                                           const std::vector<TorrentFile>& files) {
    // "file sizes" must be a list with one pair of two integers per torrent file; two files need
    // [[a, b], [c, d]]. A decode error, a count mismatch or a non-integer member gives nothing
    // rather than a partial list.
    lt::error_code ec;
    const lt::bdecode_node resume = lt::bdecode(resume_data, ec);
    if (ec || resume.type() != lt::bdecode_node::dict_t) return std::nullopt;
    const lt::bdecode_node sizes = resume.dict_find_list("file sizes");
    if (!sizes || sizes.list_size() != static_cast<int>(files.size())) return std::nullopt;
    std::vector<FileSizeAndTime> recorded;
    recorded.reserve(files.size());
    for (int i = 0; i < sizes.list_size(); ++i) {
        const lt::bdecode_node pair = sizes.list_at(i);
        if (pair.type() != lt::bdecode_node::list_t || pair.list_size() != 2 ||
            pair.list_at(0).type() != lt::bdecode_node::int_t ||
            pair.list_at(1).type() != lt::bdecode_node::int_t)
            return std::nullopt;
        // Pairs are matched to files by position, not by name.
        recorded.push_back({files[static_cast<std::size_t>(i)].path, pair.list_int_value_at(0),
                            pair.list_int_value_at(1)});
    }
    return recorded;
}

}  // namespace

bool is_complete_quick(const Mod& mod, const std::string& metadata_directory,
                       const TsPluginsCheck& ts_plugins_installed) {
    spdlog::info("Is_complete: Checking mod {} for completeness...", mod.foldername);
    const std::optional<StoredState> stored = read_stored_state(mod.foldername, metadata_directory);
    if (!stored)
        return refuse(
            "Is_complete: Metadata file could not be read successfully. Marking as not complete");

    if (stored->force_creator_complete) {
        spdlog::info(
            "Is_complete: Torrent marked as (forced) complete by the creator. Treating as "
            "complete");
        return true;
    }
    if (stored->dirty)
        return refuse(
            "Is_complete: Torrent marked as dirty (not completed successfully). Marking as not "
            "complete");
    // A mod without a torrent_url compares as the empty string, so it passes only when the stored
    // URL is empty too.
    if (stored->torrent_url != mod.torrent_url.value_or(""))
        return refuse("Is_complete: Torrent urls differ. Marking as not complete");

    if (!stored->torrent_content || stored->torrent_content->empty())
        return refuse("Is_complete: Could not get torrent file content. Marking as not complete");
    TorrentFiles torrent;
    try {
        torrent = read_torrent_files(*stored->torrent_content, mod.foldername);
    } catch (const std::exception&) {
        return refuse("Is_complete: Could not parse torrent file content. Marking as not complete");
    }
    // A torrent naming any path outside the mod folder refuses the mod before anything on disk is
    // looked at.
    if (torrent.outside)
        return refuse(
            "Is_complete: Torrent files lie outside the mod folder. Marking as not complete");

    if (!stored->resume_data || stored->resume_data->empty())
        return refuse("Is_complete: Could not get resume data. Marking as not complete");

    // Unlike the checks around it, a missing parent_location is an error of the caller and throws
    // instead of answering false.
    if (!mod.parent_location)
        throw std::logic_error("Mod " + mod.foldername + " has no parent location");
    const std::string& base_directory = *mod.parent_location;
    const std::vector<TorrentFile>& files = torrent.files;
    const auto recorded = recorded_files(*stored->resume_data, files);
    // Runs before the directory scan, so changed files are reported as modified even when
    // superfluous files are also present.
    if (!recorded || !check_files_mtime_correct(base_directory, *recorded))
        return refuse(
            "Is_complete: Some files seem to have been modified in the meantime. Marking as not "
            "complete");

    std::vector<std::string> paths;
    paths.reserve(files.size());
    for (const TorrentFile& file : files) paths.push_back(file.path);
    if (!check_mod_directories(paths, base_directory, "warn"))
        return refuse("Is_complete: Superfluous files in mod directory. Marking as not complete");

    // The last check, and the only one using the caller's predicate, given the same base directory
    // and torrent paths.
    if (!ts_plugins_installed(base_directory, paths))
        return refuse("Is_complete: TS plugin out of date or not installed.");
    return true;
}

}  // namespace veltmark
