/*
 * Tests that add_file_sizes writes a "file sizes" list into a libtorrent resume entry, and that
 * resume_file_sizes reads it back. The list is read as path, size and mtime triples in torrent
 * file order, with pad files left out. It also tests check_files_mtime_correct, which compares
 * those triples with what is on disk. Each test builds a torrent over random files in a temporary
 * directory, fills the entry, bencodes it and parses the bytes back. Unusable bytes come back as
 * an empty optional.
 */
#include "sync/resume_data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <iterator>
#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/torrent_info.hpp>

#include "support/swarm.h"
#include "support/temp_dir.h"

namespace veltmark {
namespace {

using test::TempDir;

// Turns an entry into the byte string that resume_file_sizes takes; the back_inserter grows the
// string as libtorrent writes.
std::string bencoded(const lt::entry& e) {
    std::string bytes;
    lt::bencode(std::back_inserter(bytes), e);
    return bytes;
}

std::int64_t mtime_of(const std::filesystem::path& file) {
    // st is value-initialised and the stat result is not checked, so a failed stat gives an mtime
    // of 0.
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mtime;
}

TEST(ResumeData, FileSizesRoundTripInTorrentOrder) {
    TempDir dir;
    test::write_random_files(dir / "@mod", {{"b.pbo", 3000}, {"addons/a.pbo", 70000}, {"c", 0}});
    const lt::torrent_info info(test::make_torrent(dir / "@mod", "http://127.0.0.1:1/announce"),
                                lt::from_span);
    lt::entry resume;
    // A key that is already there must survive, which shows add_file_sizes adds to the entry
    // rather than replacing it.
    resume["info-hash"] = "whatever libtorrent wrote";
    add_file_sizes(resume, info, dir.str());
    EXPECT_EQ(resume["info-hash"].string(), "whatever libtorrent wrote");

    const auto pairs = resume_file_sizes(bencoded(resume), info);
    ASSERT_TRUE(pairs);
    ASSERT_EQ(pairs->size(), 3u);
    for (std::size_t i = 0; i < pairs->size(); ++i) {
        const auto& pair = (*pairs)[i];
        // Pair i must be torrent file index i, whatever order the files were written in.
        EXPECT_EQ(pair.path, info.files().file_path(lt::file_index_t(static_cast<int>(i))));
        EXPECT_EQ(pair.size, std::filesystem::file_size(dir / pair.path)) << pair.path;
        EXPECT_EQ(pair.mtime, mtime_of(dir / pair.path)) << pair.path;
    }
    EXPECT_TRUE(check_files_mtime_correct(dir.str(), *pairs));

    // A truncated file no longer matches; a missing one is recorded as [0, 0].
    std::filesystem::resize_file(dir / "@mod" / "addons" / "a.pbo", 100);
    EXPECT_FALSE(check_files_mtime_correct(dir.str(), *pairs));
    std::filesystem::remove(dir / "@mod" / "b.pbo");
    // Running it again on the same entry rewrites the list, so the second parse sees the removed
    // b.pbo.
    add_file_sizes(resume, info, dir.str());
    const auto again = resume_file_sizes(bencoded(resume), info);
    ASSERT_TRUE(again);
    for (const auto& pair : *again) {
        // Only b.pbo is checked here; a.pbo now has its truncated size.
        if (!pair.path.ends_with("b.pbo")) continue;
        EXPECT_EQ(pair.size, 0);
        EXPECT_EQ(pair.mtime, 0);
    }
}

TEST(ResumeData, PadFilesHaveNoEntry) {
    TempDir dir;
    test::write_random_files(dir / "@mod", {{"a", 40000}, {"b", 40000}});
    // The default torrent kind aligns files to pieces with pad files.
    lt::file_storage storage;
    lt::add_files(storage, (dir / "@mod").string());
    // With 16384-byte pieces, a 40000-byte file ends inside its third piece (2 × 16384 = 32768).
    // Aligning the next file to 49152 takes a 9152-byte pad file.
    lt::create_torrent creator(storage, 16384);
    lt::set_piece_hashes(creator, dir.str());
    const lt::torrent_info info(bencoded(creator.generate()), lt::from_span);
    // More than two files proves at least one pad file was added.
    ASSERT_GT(info.files().num_files(), 2);

    lt::entry resume;
    add_file_sizes(resume, info, dir.str());
    // There are only two entries although the torrent lists more files.
    EXPECT_EQ(resume["file sizes"].list().size(), 2u);
    const auto pairs = resume_file_sizes(bencoded(resume), info);
    ASSERT_TRUE(pairs);
    // Index 1 is the second real file, not the pad file between them.
    EXPECT_EQ((*pairs)[1].size, 40000);
}

TEST(ResumeData, UnusableFileSizesAreNone) {
    TempDir dir;
    test::write_random_files(dir / "@mod", {{"a", 10}, {"b", 20}});
    const lt::torrent_info info(test::make_torrent(dir / "@mod", "http://127.0.0.1:1/announce"),
                                lt::from_span);
    // "one pair short" holds only [10, 5] for a two-file torrent. "pair not a list" starts with
    // the integer 1. "pair of one" has [10] with no mtime.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not bencoded", "garbage"},
        {"no list", "d4:infoi1ee"},
        {"one pair short", "d10:file sizeslli10ei5eeee"},
        {"pair not a list", "d10:file sizesli1eli20ei5eeee"},
        {"pair of one", "d10:file sizeslli10eeli20ei5eeee"},
    };
    for (const auto& [what, bytes] : cases) EXPECT_FALSE(resume_file_sizes(bytes, info)) << what;
    // [[10, 5], [20, 6]] gives one size and mtime pair for each of the two files.
    const auto good = resume_file_sizes("d10:file sizeslli10ei5eeli20ei6eeee", info);
    ASSERT_TRUE(good);
    EXPECT_EQ((*good)[1].mtime, 6);
}

}  // namespace
}  // namespace veltmark
