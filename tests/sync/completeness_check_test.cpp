/*
 * Tests is_complete_quick, which decides from a mod folder, its stored metadata file and a
 * TeamSpeak plugin callback whether a mod can be treated as synced, and names the reason in the
 * log when it cannot. The fixture builds one source mod, its torrent and seeded resume data once
 * per suite. SetUp gives each test a fresh copy with a clean metadata file, and the table-driven
 * tests call fresh_copy again before every case, because SetUp runs only once per test. Each check
 * is judged by its result together with the exact log lines it wrote, so the first reason met is
 * the one that must appear.
 */
#include "sync/completeness_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <libtorrent/bdecode.hpp>
#include <libtorrent/bencode.hpp>
#include <memory>

#include "support/log_capture.h"
#include "support/seeding_session.h"
#include "support/swarm.h"
#include "support/temp_dir.h"
#include "sync/metadata_file.h"
#include "sync/torrent_file_list.h"
#include "sync/torrent_utils.h"

namespace fs = std::filesystem;

namespace veltmark {
namespace {

using test::LogCapture;
using test::read_file;
using test::TempDir;
using test::write_file;

// Stored as the metadata's torrent URL and passed to every Mod, so the URL comparison passes
// unless a case changes the stored one.
constexpr const char* kUrl = "http://127.0.0.1/torrents/@Example-2024-01-01_1704067200.torrent";
// The first info line of every check, whatever the outcome.
const std::string kChecking = "Is_complete: Checking mod @Example for completeness...";

// One mod folder, its torrent and the resume data of a session that seeded
// it, made once; every case works on its own copy.
class CompletenessCheck : public ::testing::Test {
  protected:
    // Static members are built once and held through raw pointers so every test can share them,
    // and TearDownTestSuite frees them. The 70000-byte pbo is the file whose size and time the
    // cases shift.
    static void SetUpTestSuite() {
        source_ = new TempDir;
        const fs::path mod = source_->path() / "@Example";
        write_file(mod / "addons" / "example.pbo", std::string(70000, 'p'));
        write_file(mod / "addons" / "example.pbo.bisign", "signature");
        write_file(mod / "keys" / "example.bikey", "key");
        write_file(mod / "mod.cpp", "name = \"Example\";");
        // create_torrent returns something read_file can read; the torrent is built from the whole
        // @Example folder, so its four files carry the folder name as their root.
        torrent_ = new std::string(read_file(create_torrent(mod.string())));
        // The resume data is what a session seeding the source recorded; its "file sizes" list
        // holds a size and a time per file, which the cases below edit.
        resume_ = new std::string(test::seeded_resume_data(*torrent_, source_->str()));
    }
    // Freed in the reverse order of creation.
    static void TearDownTestSuite() {
        delete resume_;
        delete torrent_;
        delete source_;
    }

    // Every test starts from an untouched copy rather than the shared source.
    void SetUp() override { fresh_copy(); }

    // A fresh copy with the same sizes and times, and a metadata file that
    // says the last sync ended cleanly.
    void fresh_copy() {
        // Replacing the pointer destroys the previous case's TempDir, so cases never see each
        // other's changes.
        dir_ = std::make_unique<TempDir>();
        const fs::path from = source_->path() / "@Example";
        fs::create_directories(mod_folder());
        // Each write time is copied as well as the content, because the check compares times
        // against those recorded when the source was seeded; a copy with new times would fail the
        // "modified" comparison.
        for (const auto& entry : fs::recursive_directory_iterator(from)) {
            const fs::path to = mod_folder() / fs::relative(entry.path(), from);
            if (entry.is_directory()) {
                fs::create_directories(to);
            } else {
                fs::copy_file(entry.path(), to);
                fs::last_write_time(to, fs::last_write_time(entry.path()));
            }
        }
        // Matching URL, torrent, resume data, not dirty and not forced: the one stored state in
        // which the check goes on to compare the files on disk.
        MetadataFile file("@Example", metadata());
        file.set_torrent_url(kUrl);
        file.set_torrent_content(*torrent_);
        file.set_torrent_resume_data(*resume_);
        file.set_dirty(false);
        file.set_force_creator_complete(false);
        file.write_data();
    }

    // Layout: dir_/mods/@Example for the files and dir_/mods_metadata for the metadata files.
    fs::path mods() const { return *dir_ / "mods"; }
    fs::path mod_folder() const { return mods() / "@Example"; }
    Mod mod() const { return Mod("@Example", false, mods().string(), kUrl); }
    std::string metadata() const { return (*dir_ / "mods_metadata").string(); }

    // Reads the stored file first so that fields the change leaves alone keep their values when it
    // is written back.
    void change_metadata(const std::function<void(MetadataFile&)>& change) {
        MetadataFile file("@Example", metadata());
        file.read_data();
        change(file);
        file.write_data();
    }
    // The resume data with its "file sizes" list changed.
    static std::string resume_with(const std::function<void(lt::entry&)>& change) {
        // Decoding into an lt::entry allows a list element to be replaced in place before the
        // entry is re-encoded.
        lt::entry resume(lt::bdecode(*resume_));
        change(resume);
        std::string bytes;
        lt::bencode(std::back_inserter(bytes), resume);
        return bytes;
    }
    // Moves a file's write time by the given number of seconds, positive meaning later.
    void shift_mtime(const fs::path& file, int seconds) {
        fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(seconds));
    }

    // Per-test copy; the three statics below are shared by the whole suite.
    std::unique_ptr<TempDir> dir_;
    static TempDir* source_;
    static std::string* torrent_;
    static std::string* resume_;
};

// Static members need a definition outside the class; they stay null until SetUpTestSuite runs.
TempDir* CompletenessCheck::source_ = nullptr;
std::string* CompletenessCheck::torrent_ = nullptr;
std::string* CompletenessCheck::resume_ = nullptr;

// Always reports the plugins as installed, so only the torrent and file checks decide.
const TsPluginsCheck kPluginsInstalled = [](const std::string&, const std::vector<std::string>&) {
    return true;
};

// Every file of the torrent must lie in the mod's own folder: the torrent of
// another folder, or of a single file, never makes a mod complete, even when
// what it names lies complete on disk.
TEST_F(CompletenessCheck, TorrentWhoseFilesLeaveTheModFolderNeverMakesItComplete) {
    // A single-file torrent beside the mods, seeded from the mods folder so its resume data
    // matches what lies on disk.
    write_file(mods() / "single.pbo", "one file beside the mods");
    const std::string single =
        test::make_torrent(mods() / "single.pbo", "http://127.0.0.1:1/announce");
    const std::string single_resume = test::seeded_resume_data(single, mods().string());
    // "@Other" reuses the @Example torrent under another folder name; "@Single" uses the
    // single-file torrent. In both cases the files exist on disk, yet their paths are not inside
    // the named mod folder.
    const struct {
        const char* foldername;
        std::string torrent, resume;
    } cases[] = {{"@Other", *torrent_, *resume_}, {"@Single", single, single_resume}};
    for (const auto& c : cases) {
        MetadataFile file(c.foldername, metadata());
        file.set_torrent_url(kUrl);
        file.set_torrent_content(c.torrent);
        file.set_torrent_resume_data(c.resume);
        file.set_dirty(false);
        file.set_force_creator_complete(false);
        file.write_data();
        LogCapture log(spdlog::level::info);
        // Each case must stop with exactly two lines, refused by the folder rule before any file
        // is compared.
        EXPECT_FALSE(is_complete_quick(Mod(c.foldername, false, mods().string(), kUrl), metadata(),
                                       kPluginsInstalled));
        EXPECT_EQ(
            log.lines(),
            (std::vector<std::string>{
                std::string("Is_complete: Checking mod ") + c.foldername + " for completeness...",
                "Is_complete: Torrent files lie outside the mod folder. Marking as not "
                "complete"}));
    }
    // The fixture's own mod still passes after the other metadata files are written, so both
    // refusals above came from the folder rule and not from a broken setup.
    EXPECT_TRUE(is_complete_quick(mod(), metadata(), kPluginsInstalled));
}

TEST_F(CompletenessCheck, CompleteModIsFoundCompleteWithoutReadingItsFiles) {
    // Content changed in place, size and time kept: only sizes and times are compared.
    const fs::path pbo = mod_folder() / "addons" / "example.pbo";
    const auto mtime = fs::last_write_time(pbo);
    // Same length, so the size stays 70000.
    write_file(pbo, std::string(70000, 'X'));
    // Putting the old time back leaves size and time exactly as recorded.
    fs::last_write_time(pbo, mtime);

    std::string plugin_base;
    std::vector<std::string> plugin_files;
    // Records what the check passes in, so the test can assert on the arguments as well as the
    // result.
    const TsPluginsCheck plugins = [&](const std::string& base,
                                       const std::vector<std::string>& files) {
        plugin_base = base;
        plugin_files = files;
        return true;
    };
    LogCapture log(spdlog::level::info);
    EXPECT_TRUE(is_complete_quick(mod(), metadata(), plugins));
    EXPECT_EQ(log.lines(), std::vector<std::string>{kChecking});
    // The base is the mods directory, not the mod folder, so the paths below keep their @Example
    // root.
    EXPECT_EQ(plugin_base, mods().string());
    // The torrent's files in its own order.
    EXPECT_EQ(plugin_files, torrent_file_paths(*get_torrent_info_from_bytestring(*torrent_)));
    // The four files written in SetUpTestSuite.
    EXPECT_EQ(plugin_files.size(), 4u);
}

// Size must not fall below the recorded one, but may exceed it. A file time up to 300 s after the
// recorded one passes and 301 s fails; a recorded time 1 s after the file passes and 2 s fails. A
// file or directory the torrent does not list fails, except a file named ".sync".
TEST_F(CompletenessCheck, FilesOnDiskAgainstTheRecordedSizesAndTimes) {
    const auto pbo = [&] { return mod_folder() / "addons" / "example.pbo"; };
    const std::string modified =
        "Is_complete: Some files seem to have been modified in the meantime. Marking as not "
        "complete";
    const struct {
        const char* what;
        std::function<void()> change;
        bool complete;
        std::string refusal;  // empty: complete
    } cases[] = {
        {"one byte shorter", [&] { fs::resize_file(pbo(), 69999); }, false, modified},
        {"one byte longer", [&] { fs::resize_file(pbo(), 70001); }, true, ""},
        {"modified 301 s later", [&] { shift_mtime(pbo(), 301); }, false, modified},
        {"modified 300 s later", [&] { shift_mtime(pbo(), 300); }, true, ""},
        {"missing file", [&] { fs::remove(mod_folder() / "mod.cpp"); }, false, modified},
        {"recorded time 2 s later than the file",
         [&] {
             const std::string resume = resume_with([](lt::entry& e) {
                 // Element 1 of the first file's entry in "file sizes" is its recorded time, which
                 // the case names treat as seconds.
                 lt::entry& mtime = e["file sizes"].list()[0].list()[1];
                 mtime = mtime.integer() + 2;
             });
             change_metadata([&](MetadataFile& f) { f.set_torrent_resume_data(resume); });
         },
         false, modified},
        {"recorded time 1 s later than the file",
         [&] {
             const std::string resume = resume_with([](lt::entry& e) {
                 lt::entry& mtime = e["file sizes"].list()[0].list()[1];
                 mtime = mtime.integer() + 1;
             });
             change_metadata([&](MetadataFile& f) { f.set_torrent_resume_data(resume); });
         },
         true, ""},
        {"extra file", [&] { write_file(mod_folder() / "addons" / "extra.pbo", "x"); }, false,
         "Is_complete: Superfluous files in mod directory. Marking as not complete"},
        {"extra directory", [&] { fs::create_directories(mod_folder() / "optionals"); }, false,
         "Is_complete: Superfluous files in mod directory. Marking as not complete"},
        {"another tool's file", [&] { write_file(mod_folder() / ".sync", "x"); }, true, ""},
    };
    // fresh_copy resets the folder and metadata for each case, because SetUp ran only once for the
    // whole loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_copy();
        c.change();
        LogCapture log(spdlog::level::info);
        EXPECT_EQ(is_complete_quick(mod(), metadata(), kPluginsInstalled), c.complete);
        // Guards front() below against an empty log.
        ASSERT_FALSE(log.lines().empty());
        EXPECT_EQ(log.lines().front(), kChecking);
        // An empty refusal means a complete verdict with no line after the opening one.
        if (c.refusal.empty())
            EXPECT_EQ(log.lines().size(), 1u) << log.text();
        else
            EXPECT_EQ(log.lines().back(), c.refusal) << log.text();
    }
}

// Each case breaks one stored field and expects exactly the opening line plus one refusal, so the
// check stops at the first failed step. The forced-complete case passes even with the mod folder
// removed, which shows the flag is read before any file is looked at.
TEST_F(CompletenessCheck, StoredStateDecidesBeforeTheFilesAreLookedAt) {
    const std::string modified =
        "Is_complete: Some files seem to have been modified in the meantime. Marking as not "
        "complete";
    const std::string unreadable =
        "Is_complete: Metadata file could not be read successfully. Marking as not complete";
    // The metadata file for @Example inside the metadata directory.
    const auto meta = [&] { return fs::path(metadata()) / "@Example.launcher_meta"; };
    const struct {
        const char* what;
        std::function<void()> change;
        bool complete;
        std::string refusal;
    } cases[] = {
        {"no metadata file", [&] { fs::remove(meta()); }, false, unreadable},
        {"metadata not JSON", [&] { write_file(meta(), "{\"dirty\": fal"); }, false, unreadable},
        {"dirty flag of the wrong type", [&] { write_file(meta(), R"({"dirty": "no"})"); }, false,
         "Is_complete: Torrent marked as dirty (not completed successfully). Marking as not "
         "complete"},
        {"dirty", [&] { change_metadata([](MetadataFile& f) { f.set_dirty(true); }); }, false,
         "Is_complete: Torrent marked as dirty (not completed successfully). Marking as not "
         "complete"},
        {"forced complete, files gone and no resume data",
         [&] {
             // Files gone, resume data empty and dirty set: any of these alone fails the check
             // elsewhere, yet the forced-complete flag still wins.
             fs::remove_all(mod_folder());
             change_metadata([](MetadataFile& f) {
                 f.set_torrent_resume_data("");
                 f.set_dirty(true);
                 f.set_force_creator_complete(true);
             });
         },
         true,
         "Is_complete: Torrent marked as (forced) complete by the creator. Treating as complete"},
        {"older torrent url",
         [&] { change_metadata([](MetadataFile& f) { f.set_torrent_url("http://old"); }); }, false,
         "Is_complete: Torrent urls differ. Marking as not complete"},
        {"no torrent", [&] { change_metadata([](MetadataFile& f) { f.set_torrent_content(""); }); },
         false, "Is_complete: Could not get torrent file content. Marking as not complete"},
        {"torrent not Base64",
         [&] {
             // Hand-written JSON with the right URL but torrent_content that is not Base64 and no
             // other field, so the refusal must come from decoding the torrent.
             write_file(meta(), std::string(R"({"torrent_url": ")") + kUrl +
                                    R"(", "torrent_content": "%%%"})");
         },
         false, "Is_complete: Could not get torrent file content. Marking as not complete"},
        {"torrent not a torrent",
         [&] { change_metadata([](MetadataFile& f) { f.set_torrent_content("d3:fooi1ee"); }); },
         false, "Is_complete: Could not parse torrent file content. Marking as not complete"},
        {"no resume data",
         [&] { change_metadata([](MetadataFile& f) { f.set_torrent_resume_data(""); }); }, false,
         "Is_complete: Could not get resume data. Marking as not complete"},
        {"resume data not bencoded",
         [&] { change_metadata([](MetadataFile& f) { f.set_torrent_resume_data("garbage"); }); },
         false, modified},
        {"resume data without file sizes",
         [&] {
             // Valid bencode with the whole list removed; like undecodable resume data, it is
             // reported as modified files rather than as an unreadable record.
             const std::string resume =
                 resume_with([](lt::entry& e) { e.dict().erase("file sizes"); });
             change_metadata([&](MetadataFile& f) { f.set_torrent_resume_data(resume); });
         },
         false, modified},
        {"one size missing",
         [&] {
             // Drops the last file's entry, so there is one size fewer than the torrent has files.
             const std::string resume =
                 resume_with([](lt::entry& e) { e["file sizes"].list().pop_back(); });
             change_metadata([&](MetadataFile& f) { f.set_torrent_resume_data(resume); });
         },
         false, modified},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_copy();
        c.change();
        LogCapture log(spdlog::level::info);
        EXPECT_EQ(is_complete_quick(mod(), metadata(), kPluginsInstalled), c.complete);
        // Exactly two lines: the failing step's message follows the opening line directly.
        EXPECT_EQ(log.lines(), (std::vector<std::string>{kChecking, c.refusal}));
    }
}

// With every file matching, the plugin callback alone decides. Its refusal line has no "Marking as
// not complete" suffix.
TEST_F(CompletenessCheck, MissingTeamSpeakPluginMakesTheModIncomplete) {
    LogCapture log(spdlog::level::info);
    const TsPluginsCheck missing = [](const std::string&, const std::vector<std::string>&) {
        return false;
    };
    EXPECT_FALSE(is_complete_quick(mod(), metadata(), missing));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               kChecking, "Is_complete: TS plugin out of date or not installed."}));
}

}  // namespace
}  // namespace veltmark
