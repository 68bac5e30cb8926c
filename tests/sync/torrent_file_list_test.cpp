#include "sync/torrent_file_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/torrent_info.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "sync/integrity.h"

namespace veltmark {
namespace {

using test::TempDir;
using test::write_file;

// A real torrent of the folder, as the publisher makes it (hybrid, so with pad files).
lt::torrent_info make_torrent(const std::filesystem::path& folder, lt::create_flags_t flags = {}) {
    lt::file_storage storage;
    lt::add_files(storage, folder.string(), flags);
    lt::create_torrent creator(storage, 16 * 1024, flags);
    lt::set_piece_hashes(creator, folder.parent_path().string());
    std::vector<char> buffer;
    lt::bencode(std::back_inserter(buffer), creator.generate());
    return lt::torrent_info(buffer, lt::from_span);
}

TEST(TorrentFileList, ListsTheRealFilesWithoutPadFiles) {
    TempDir base;
    write_file(base / "@mod/addons/a.pbo", std::string(20000, 'a'));
    write_file(base / "@mod/addons/b.pbo", std::string(5, 'b'));
    write_file(base / "@mod/mod.cpp", std::string(17000, 'c'));
    const lt::torrent_info info = make_torrent(base / "@mod");
    ASSERT_GT(info.files().num_files(), 3) << "the torrent was expected to carry pad files";

    auto files = torrent_file_list(info);
    std::sort(files.begin(), files.end(), [](auto& a, auto& b) { return a.path < b.path; });
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].path, "@mod/addons/a.pbo");
    EXPECT_EQ(files[0].size, 20000);
    EXPECT_EQ(files[1].path, "@mod/addons/b.pbo");
    EXPECT_EQ(files[1].size, 5);
    EXPECT_EQ(files[2].path, "@mod/mod.cpp");
    EXPECT_EQ(files[2].size, 17000);

    // The list is what the mod folder check takes.
    EXPECT_TRUE(check_mod_directories(torrent_file_paths(info), base.str(), "warn"));
    write_file(base / "@mod/addons/extra.pbo", "x");
    EXPECT_FALSE(check_mod_directories(torrent_file_paths(info), base.str(), "warn"));
}

TEST(PathOutsideFolder, EveryPathMustLieInsideTheModFolder) {
    const struct {
        std::vector<std::string> paths;
        std::optional<std::string> outside;
    } cases[] = {
        {{"@a/addons/x.pbo", "@a/mod.cpp", "@a/.pad/100"}, std::nullopt},
        {{}, std::nullopt},
        {{"@a/mod.cpp", "@b/addons/x.pbo"}, "@b/addons/x.pbo"},
        {{"@a"}, "@a"},  // a single-file torrent named like the folder
        {{"x.pbo"}, "x.pbo"},
        {{"@a/../@b/x.pbo"}, "@a/../@b/x.pbo"},
        {{"../@a/x.pbo"}, "../@a/x.pbo"},
        {{"@a/./x.pbo"}, "@a/./x.pbo"},
        {{"@a//x.pbo"}, "@a//x.pbo"},
        {{"@a/"}, "@a/"},
        {{"/@a/x.pbo"}, "/@a/x.pbo"},
        {{"@a\\..\\@b\\x.pbo"}, "@a\\..\\@b\\x.pbo"},
        {{"@A/x.pbo"}, "@A/x.pbo"},  // the folder name exactly
        {{"@ab/x.pbo"}, "@ab/x.pbo"},
    };
    for (const auto& c : cases) {
        const std::string label = c.paths.empty() ? "(none)" : c.paths.back();
        EXPECT_EQ(path_outside_folder(c.paths, "@a"), c.outside) << label;
    }
}

TEST(FileOutsideFolder, TorrentsOfAnotherFolderOneFileOrWithLinksAreOutside) {
    TempDir base;
    write_file(base / "@a/addons/a.pbo", std::string(20000, 'a'));
    write_file(base / "@a/mod.cpp", std::string(17000, 'c'));
    write_file(base / "single.pbo", "one file");
    // Hybrid, with pad files inside the folder.
    EXPECT_EQ(file_outside_folder(make_torrent(base / "@a"), "@a"), std::nullopt);
    EXPECT_EQ(file_outside_folder(make_torrent(base / "@a"), "@b"), "@a/addons/a.pbo");
    EXPECT_EQ(file_outside_folder(make_torrent(base / "single.pbo"), "single.pbo"), "single.pbo");
    // A link kept as a link: libtorrent would make it on disk, and it may lead anywhere.
    std::filesystem::create_symlink("../mod.cpp", base / "@a" / "addons" / "link.cpp");
    const lt::torrent_info linked = make_torrent(base / "@a", lt::create_torrent::symlinks);
    EXPECT_EQ(file_outside_folder(linked, "@a"), "@a/addons/link.cpp");
}

}  // namespace
}  // namespace veltmark
