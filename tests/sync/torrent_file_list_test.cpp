/*
 * Checks how a torrent's file list is read and judged against a mod folder. torrent_file_list
 * gives the real files without pad entries. path_outside_folder and file_outside_folder name a
 * path that does not lie strictly inside the folder. read_torrent_files reads straight from the
 * bytes and must agree with both for every case. Torrents come either from libtorrent's
 * create_torrent over files in a temporary folder, or from a dictionary bencoded by hand, which
 * can carry duplicate paths, attributes, separators or dots that create_torrent would not write.
 */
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
    // Paths in the storage start with the folder's own name, for instance @mod/addons/a.pbo. So
    // the piece hashes are read relative to the folder's parent; relative to the folder itself
    // they would be looked for under @mod/@mod/.
    lt::file_storage storage;
    lt::add_files(storage, folder.string(), flags);
    // Pieces of 16 KiB spread the test files over several pieces, and with the default flags a
    // file that does not end on a piece boundary is followed by a pad file.
    lt::create_torrent creator(storage, 16 * 1024, flags);
    lt::set_piece_hashes(creator, folder.parent_path().string());
    std::vector<char> buffer;
    // The torrent is bencoded and parsed back, so the test sees exactly what a downloader would
    // after reading the bytes.
    lt::bencode(std::back_inserter(buffer), creator.generate());
    return lt::torrent_info(buffer, lt::from_span);
}

TEST(TorrentFileList, ListsTheRealFilesWithoutPadFiles) {
    TempDir base;
    write_file(base / "@mod/addons/a.pbo", std::string(20000, 'a'));
    write_file(base / "@mod/addons/b.pbo", std::string(5, 'b'));
    write_file(base / "@mod/mod.cpp", std::string(17000, 'c'));
    const lt::torrent_info info = make_torrent(base / "@mod");
    // 20000 and 17000 bytes are not multiples of 16384, so pad files follow them; without pads the
    // checks below could not show that pads are dropped.
    ASSERT_GT(info.files().num_files(), 3) << "the torrent was expected to carry pad files";

    auto files = torrent_file_list(info);
    // The order of the returned list is not what is tested here, so it is sorted by path before
    // the entries are compared.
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
    // The check takes the paths the torrent lists; a file in the folder that the torrent does not
    // list, such as this extra.pbo, makes it answer false.
    write_file(base / "@mod/addons/extra.pbo", "x");
    EXPECT_FALSE(check_mod_directories(torrent_file_paths(info), base.str(), "warn"));
}

// Each case gives the paths and the one path expected back, or none. The comparison is by exact
// text: the folder itself, a trailing or doubled separator, '.' or '..' parts, a leading slash,
// backslashes, another letter case and a longer name sharing the prefix (@ab) all count as
// outside. Pad paths below @a/ count as inside.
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
        // In every case the expected path, if any, is the last one listed, so the last path labels
        // a failing case.
        const std::string label = c.paths.empty() ? "(none)" : c.paths.back();
        EXPECT_EQ(path_outside_folder(c.paths, "@a"), c.outside) << label;
    }
}

// Here the answer comes from a parsed torrent_info rather than from a list of strings, so pad
// files and links are judged as libtorrent lists them.
TEST(FileOutsideFolder, TorrentsOfAnotherFolderOneFileOrWithLinksAreOutside) {
    TempDir base;
    write_file(base / "@a/addons/a.pbo", std::string(20000, 'a'));
    write_file(base / "@a/mod.cpp", std::string(17000, 'c'));
    write_file(base / "single.pbo", "one file");
    // Hybrid, with pad files inside the folder.
    EXPECT_EQ(file_outside_folder(make_torrent(base / "@a"), "@a"), std::nullopt);
    // The same torrent judged against another folder name reports one of its real files, not a pad
    // path.
    EXPECT_EQ(file_outside_folder(make_torrent(base / "@a"), "@b"), "@a/addons/a.pbo");
    // A one-file torrent's only path is the bare name, with no folder part, so it is outside even
    // when the folder has that very name.
    EXPECT_EQ(file_outside_folder(make_torrent(base / "single.pbo"), "single.pbo"), "single.pbo");
    // A link kept as a link: libtorrent would make it on disk, and it may lead anywhere.
    std::filesystem::create_symlink("../mod.cpp", base / "@a" / "addons" / "link.cpp");
    // With the symlinks flag the link is stored as a link instead of its target's contents, and it
    // counts as outside although its own path lies under @a.
    const lt::torrent_info linked = make_torrent(base / "@a", lt::create_torrent::symlinks);
    EXPECT_EQ(file_outside_folder(linked, "@a"), "@a/addons/link.cpp");
}

// Bencoded bytes of a torrent.
std::string bytes_of(const lt::entry& torrent) {
    // The bytes are what read_torrent_files and torrent_info each parse on their own.
    std::string bytes;
    lt::bencode(std::back_inserter(bytes), torrent);
    return bytes;
}
// Like make_torrent, but the bytes come back unparsed, so both readers in the test below start
// from the very same bytes.
std::string bytes_of(const std::filesystem::path& folder, lt::create_flags_t flags) {
    lt::file_storage storage;
    lt::add_files(storage, folder.string(), flags);
    lt::create_torrent creator(storage, 16 * 1024, flags);
    lt::set_piece_hashes(creator, folder.parent_path().string());
    return bytes_of(creator.generate());
}

// A torrent written by hand: files of the given paths (below the name) and sizes.
std::string hand_made(const std::string& name,
                      const std::vector<std::pair<std::vector<std::string>, int>>& files,
                      const std::string& attr = "") {
    // Built directly as an info dictionary, so a case can hold what create_torrent never writes: a
    // path given twice, a file where a directory lies, '..' or '/' inside one path element, or an
    // attr on each file.
    lt::entry info(lt::entry::dictionary_t);
    info["name"] = name;
    info["piece length"] = 16384;
    lt::entry::list_type list;
    std::int64_t total = 0;
    for (const auto& [path, size] : files) {
        lt::entry file(lt::entry::dictionary_t);
        file["length"] = size;
        lt::entry::list_type elements(path.begin(), path.end());
        file["path"] = elements;
        // The same attr, if any, goes on every file, as 'x' or 'p' in the cases below.
        if (!attr.empty()) file["attr"] = attr;
        list.emplace_back(std::move(file));
        total += size;
    }
    info["files"] = list;
    // One 20-byte hash per piece, the count rounded up: 10 + 16374 = 16384 bytes gives one piece
    // and 20 bytes, and 10 bytes alone also give one piece. The hash bytes are filler, since no
    // data is checked against them here.
    info["pieces"] = std::string(static_cast<std::size_t>((total + 16383) / 16384 * 20), 'h');
    lt::entry torrent(lt::entry::dictionary_t);
    torrent["info"] = info;
    return bytes_of(torrent);
}

// The quick reading of a torrent's file list answers what libtorrent's own
// torrent_info does, for plain torrents and for every kind it leaves to libtorrent.
TEST(ReadTorrentFiles, AnswersAsLibtorrentDoes) {
    TempDir base;
    write_file(base / "@a/addons/a.pbo", std::string(20000, 'a'));
    write_file(base / "@a/addons/sub/b.pbo", std::string(5, 'b'));
    write_file(base / "@a/Logo ace.paa", std::string(17000, 'c'));
    write_file(base / "@a/empty.txt", "");
    write_file(base / "single.pbo", "one file");
    write_file(base / "@é/data/ü.bin", "non-ASCII names");
    write_file(base / "@l/file.txt", "x");
    std::filesystem::create_symlink("file.txt", base / "@l" / "link.txt");

    // Each case is parsed both ways against a folder name. libtorrent decides how odd paths
    // (duplicates, letter case, a separator inside a name, '..') come out, and the quick reading
    // must give the same list and the same outside answer.
    const struct {
        const char* what;
        std::string bytes;
        std::string folder;
    } cases[] = {
        {"v1", bytes_of(base / "@a", lt::create_torrent::v1_only), "@a"},
        {"v1 of another folder", bytes_of(base / "@a", lt::create_torrent::v1_only), "@b"},
        {"hybrid with pad files", bytes_of(base / "@a", {}), "@a"},
        {"single file", bytes_of(base / "single.pbo", lt::create_torrent::v1_only), "single.pbo"},
        {"non-ASCII names", bytes_of(base / "@é", lt::create_torrent::v1_only), "@é"},
        {"a link",
         bytes_of(base / "@l", lt::create_torrent::v1_only | lt::create_torrent::symlinks), "@l"},
        {"executable attribute", hand_made("@a", {{{"run.exe"}, 10}}, "x"), "@a"},
        {"pad attribute", hand_made("@a", {{{"x"}, 10}, {{".pad", "16374"}, 16374}}, "p"), "@a"},
        {"one path twice", hand_made("@a", {{{"x.pbo"}, 10}, {{"x.pbo"}, 20}}), "@a"},
        {"a file where a directory lies", hand_made("@a", {{{"d"}, 10}, {{"d", "f"}, 20}}), "@a"},
        {"names that differ in letter case", hand_made("@a", {{{"X.pbo"}, 10}, {{"x.pbo"}, 20}}),
         "@a"},
        {"directories that differ in letter case",
         hand_made("@a", {{{"Addons", "x.pbo"}, 10}, {{"addons", "y.pbo"}, 20}}), "@a"},
        {"a file where a directory in other letter case lies",
         hand_made("@a", {{{"D"}, 10}, {{"d", "f"}, 20}}), "@a"},
        {"a long name", hand_made("@a", {{{std::string(250, 'n')}, 10}}), "@a"},
        {"a path up and out", hand_made("@a", {{{"..", "@b", "x.pbo"}, 10}}), "@a"},
        {"a separator in a name", hand_made("@a", {{{"sub/x.pbo"}, 10}}), "@a"},
        {"a name of dots", hand_made("...", {{{"x.pbo"}, 10}}), "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const lt::torrent_info info(c.bytes, lt::from_span);
        const TorrentFiles read = read_torrent_files(c.bytes, c.folder);
        std::vector<std::pair<std::string, std::int64_t>> got, expected;
        // Both lists keep their order, so the quick reading must also match libtorrent's file
        // order, not only its set of files.
        for (const auto& file : read.files) got.emplace_back(file.path, file.size);
        for (const auto& file : torrent_file_list(info))
            expected.emplace_back(file.path, file.size);
        EXPECT_EQ(got, expected);
        // The outside answer must equal what file_outside_folder finds in the parsed torrent for
        // the case's folder.
        EXPECT_EQ(read.outside, file_outside_folder(info, c.folder));
    }
    // The second text is well-formed bencoding whose info dictionary lacks what a torrent needs;
    // both readers must reject it with the same exception type.
    for (const std::string& garbage :
         {std::string("not bencoded"), std::string("d4:infod4:name2:@ae")}) {
        EXPECT_THROW(lt::torrent_info(garbage, lt::from_span), lt::system_error);
        EXPECT_THROW(read_torrent_files(garbage, "@a"), lt::system_error);
    }
}

}  // namespace
}  // namespace veltmark
