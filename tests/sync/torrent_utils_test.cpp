/*
 * Checks the libtorrent helpers for mod folders: the add-torrent flags, building a v1 torrent from
 * a folder, loading torrent_info from bytes or from a file, and recording a created torrent as
 * complete in the mod's metadata file. The CreateTorrent fixture writes four content files and
 * four files that belong to other tools. create_torrent must include exactly the content files,
 * and a test session seeding the output checks the piece hashes. set_torrent_complete is checked
 * through the JSON that MetadataFile writes.
 */
#include "sync/torrent_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <libtorrent/torrent_info.hpp>
#include <nlohmann/json.hpp>

#include "support/seeding_session.h"
#include "support/temp_dir.h"
#include "sync/metadata_file.h"
#include "sync/torrent_file_list.h"

namespace fs = std::filesystem;

namespace veltmark {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

TEST(AddTorrentFlags, DownloadAndSeedOnly) {
    namespace tf = lt::torrent_flags;
    // These four flags are set in every case. The argument only adds upload_mode, which seeds
    // without downloading, and the torrent is never paused.
    const lt::torrent_flags_t always =
        tf::apply_ip_filter | tf::update_subscribe | tf::auto_managed | tf::duplicate_is_error;
    EXPECT_EQ(create_add_torrent_flags(), always);
    EXPECT_EQ(create_add_torrent_flags(false), always);
    EXPECT_EQ(create_add_torrent_flags(true), always | tf::upload_mode);
    EXPECT_FALSE(create_add_torrent_flags(true) & tf::paused);
}

class CreateTorrent : public ::testing::Test {
  protected:
    void SetUp() override {
        write_file(mod / "addons" / "main.pbo", std::string(100000, 'a'));
        write_file(mod / "addons" / "main.pbo.bisign", "signature");
        write_file(mod / "mod.cpp", "name = \"Example\";");
        write_file(mod / "keys" / "example.bikey", std::string(777, 'k'));
        // Other tools' files stay out of the torrent.
        write_file(mod / ".sync", "x");
        write_file(mod / "tfr.ts3_plugin", "plugin kept by another mod manager");
        write_file(mod / ".synqinfo" / "state", "x");
        write_file(mod / "addons" / "main.pbo.zsync", "x");
    }

    TempDir dir;
    // Spaces, parentheses and an ampersand in the folder name test path handling. The folder name
    // becomes the torrent name and the first component of every file path.
    fs::path mod = dir / "@Example Mod (1.2) & more";
    // Kept in sorted order, since the tests sort the paths before comparing.
    const std::vector<std::string> expected_files = {
        "@Example Mod (1.2) & more/addons/main.pbo",
        "@Example Mod (1.2) & more/addons/main.pbo.bisign",
        "@Example Mod (1.2) & more/keys/example.bikey",
        "@Example Mod (1.2) & more/mod.cpp",
    };
};

TEST_F(CreateTorrent, V1TorrentOfTheFolderWithoutWhitelistedFiles) {
    const std::string output =
        create_torrent(mod.string(), {"http://127.0.0.1:6969/announce", "udp://127.0.0.1:6969"},
                       std::nullopt, "Example comment", {"http://127.0.0.1/seed/"});
    // Without an output argument the torrent is written beside the folder as <folder>.torrent.
    EXPECT_EQ(output, mod.string() + ".torrent");

    const auto info = get_torrent_info_from_file(output);
    EXPECT_EQ(info->name(), "@Example Mod (1.2) & more");
    std::vector<std::string> paths = torrent_file_paths(*info);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, expected_files);
    // Four entries means no padding files were inserted between content files, and the v1-only
    // info hash confirms there is no v2 tree.
    EXPECT_EQ(info->files().num_files(), 4);  // no pad files
    EXPECT_TRUE(info->info_hashes().has_v1());
    EXPECT_FALSE(info->info_hashes().has_v2());
    std::vector<std::string> trackers;
    for (const auto& tracker : info->trackers()) trackers.push_back(tracker.url);
    // Sorted so the check does not depend on the order in which the torrent lists its trackers.
    std::sort(trackers.begin(), trackers.end());
    EXPECT_EQ(trackers,
              (std::vector<std::string>{"http://127.0.0.1:6969/announce", "udp://127.0.0.1:6969"}));
    EXPECT_EQ(info->comment(), "Example comment");
    ASSERT_EQ(info->web_seeds().size(), 1u);
    EXPECT_EQ(info->web_seeds()[0].url, "http://127.0.0.1/seed/");

    // The piece hashes are right: a session checking the folder seeds it at once.
    EXPECT_NO_THROW(test::seeded_resume_data(read_file(output), dir.str()));
}

TEST_F(CreateTorrent, ChosenOutputAndNoOptionalParts) {
    const fs::path output = dir / "out" / "x.torrent";
    fs::create_directories(output.parent_path());
    // A trailing slash on the folder still gives the folder's name as the torrent name. The chosen
    // path is returned, and no default .torrent appears beside the folder.
    EXPECT_EQ(create_torrent(mod.string() + "/", {}, output.string()), output.string());
    const auto info = get_torrent_info_from_bytestring(read_file(output));
    EXPECT_EQ(info->name(), "@Example Mod (1.2) & more");
    EXPECT_TRUE(info->trackers().empty());
    EXPECT_TRUE(info->web_seeds().empty());
    EXPECT_EQ(info->comment(), "");
    EXPECT_FALSE(fs::exists(mod.string() + ".torrent"));
}

TEST_F(CreateTorrent, RefusesWhatIsNoDirectory) {
    // Both a regular file and a missing path give invalid_argument with this exact message.
    // ADD_FAILURE fires if nothing is thrown.
    for (const fs::path& path : {mod / "mod.cpp", dir / "missing"}) {
        try {
            create_torrent(path.string());
            ADD_FAILURE() << path;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), "The path " + path.string() + " is not a directory");
        }
    }
}

TEST(TorrentInfo, InvalidBytesAndMissingFilesThrow) {
    TempDir dir;
    for (const std::string& bytes :
         {std::string(), std::string("not bencoded"), std::string("d4:infod4:name1:xee")})
        EXPECT_THROW(get_torrent_info_from_bytestring(bytes), lt::system_error) << bytes;
    EXPECT_THROW(get_torrent_info_from_file((dir / "missing.torrent").string()), std::system_error);
}

TEST(SetTorrentComplete, RecordsTheNewTorrentAsCompleteByItsCreator) {
    TempDir metadata;
    Mod mod("@Example", false, "/mods", "http://master/torrents/@Example-2024_1.torrent");
    mod.torrent_content = std::string(
        "d8:announce1:x4:infod4:name1:\xe9"
        "ee",
        32);

    // What an interrupted download of an older torrent left behind.
    MetadataFile before(mod.foldername, metadata.str());
    // A stale metadata file: a different URL and content, leftover resume data and the dirty mark.
    before.set_torrent_url("http://master/torrents/@Example-2023_1.torrent");
    before.set_torrent_content("old torrent");
    before.set_torrent_resume_data("old resume data");
    before.set_dirty(true);
    before.write_data();

    set_torrent_complete(mod, metadata.str());
    // Every field is replaced: the new URL and content, empty resume data, dirty cleared and
    // force_creator_complete set. Nothing of the interrupted download survives.
    EXPECT_EQ(nlohmann::json::parse(read_file(before.get_file_name())),
              (nlohmann::json{{"torrent_url", "http://master/torrents/@Example-2024_1.torrent"},
                              {"torrent_content", "ZDg6YW5ub3VuY2UxOng0OmluZm9kNDpuYW1lMTrpZWU="},
                              {"torrent_resume_data", ""},
                              {"dirty", false},
                              {"force_creator_complete", true}}));

    // A mod never synchronised before gets its file.
    Mod fresh("@Fresh", false, "/mods", "http://master/torrents/@Fresh-2024_1.torrent");
    fresh.torrent_content = "d4:infod4:name1:xee";
    // No metadata file exists for @Fresh yet. set_torrent_complete creates it, and reading it back
    // gives the same content and flags.
    set_torrent_complete(fresh, metadata.str());
    MetadataFile file(fresh.foldername, metadata.str());
    file.read_data();
    EXPECT_EQ(file.get_torrent_content(), fresh.torrent_content);
    EXPECT_TRUE(file.get_force_creator_complete());
    EXPECT_FALSE(file.get_dirty());
}

}  // namespace
}  // namespace veltmark
