/*
 * Runs TorrentSyncer end to end on loopback. Each test writes random mod files into a source
 * folder, makes a torrent of them, serves it from a local TorrentServer, and lets test trackers,
 * seeders or web seeds supply the data. run_sync_in runs sync() on a worker thread while the test
 * thread drains the task pipe, keeping every message and, through on_message, sending commands
 * back at chosen moments. Afterwards the tests compare the mod folder with the source, count the
 * bytes seeders uploaded, and read the metadata file: its dirty flag, cached torrent, resume data,
 * and whether the next start's quick check finds the mod complete.
 */
#include "sync/torrent_syncer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <libtorrent/bdecode.hpp>
#include <libtorrent/bencode.hpp>
#include <libtorrent/torrent_info.hpp>
#include <map>
#include <mutex>
#include <thread>

#include "support/as_other_user.h"
#include "support/fakes/task_messages.h"
#include "support/http_server.h"
#include "support/log_capture.h"
#include "support/small_disk.h"
#include "support/swarm.h"
#include "support/temp_dir.h"
#include "sync/admin_required_error.h"
#include "sync/completeness_check.h"
#include "sync/metadata_file.h"
#include "sync/metadata_freshness.h"
#include "sync/resume_data.h"
#include "sync/torrent_file_list.h"
#include "sync/torrent_state.h"
#include "sync/torrent_utils.h"
#include "utils/signature.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;
using test::LogCapture;
using test::read_file;
using test::TempDir;
using test::write_file;

// Every message of these syncs carries this action name, and the reject messages built by the test
// helper use it too.
const std::string ACTION = "sync";
// The first message of every sync, sent before any torrent is fetched; a sync that is refused
// still begins with it.
const json METADATA_PROGRESS = {
    {"action", ACTION},
    {"status", "progress"},
    {"data", {{"msg", "Downloading metadata..."}, {"log", json::array()}}},
    {"percentage", 0.0}};

// The master server's torrent files, by name.
class TorrentServer {
  public:
    // The handler runs on the HTTP server's threads while the test calls put and requests, so both
    // go through mutex_. Every request counts, 404s included.
    TorrentServer()
        : server_([this](httplib::Server& s) {
              s.Get(R"(/torrents/(.+))",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        std::lock_guard lock(mutex_);
                        ++requests_;
                        auto it = files_.find(req.matches[1]);
                        if (it == files_.end()) {
                            res.status = 404;
                            return;
                        }
                        // A body can be stored with any status, so an error page such as a 500
                        // with a body can be served as well as a torrent.
                        res.status = it->second.first;
                        res.set_content(it->second.second, "application/x-bittorrent");
                    });
          }) {}

    // The address of a name that is not served.
    std::string url_of(const std::string& name) { return server_.url("/torrents/" + name); }
    // The address under which the body is served.
    std::string put(const std::string& name, const std::string& body, int status = 200) {
        // Putting a name again replaces its body and status; the address returned is the same each
        // time.
        std::lock_guard lock(mutex_);
        files_[name] = {status, body};
        return server_.url("/torrents/" + name);
    }
    int requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

  private:
    std::mutex mutex_;
    // Name below /torrents/ mapped to the status and body served for it.
    std::map<std::string, std::pair<int, std::string>> files_;
    int requests_ = 0;
    // Declared last, so it is built after the mutex and map its handler uses and destroyed before
    // them.
    test::HttpServer server_;
};

// What one sync left: its return value, every message in arrival order, and the mods as the syncer
// held them after sync() returned.
struct SyncRun {
    bool ok = false;
    std::vector<json> messages;
    std::vector<Mod> mods;  // with the torrent states as last polled

    // i follows the order in which the mods were passed to the sync.
    const lt::torrent_status& status(std::size_t i) const { return mods[i].torrent_state->status; }
    std::vector<json> with_status(const std::string& status) const {
        std::vector<json> out;
        for (const auto& m : messages)
            if (m["status"] == status) out.push_back(m);
        return out;
    }
    // Looks only at progress messages and matches their msg text by prefix.
    bool has_progress_text(const std::string& prefix) const {
        for (const auto& m : with_status("progress"))
            if (m["data"]["msg"].get<std::string>().starts_with(prefix)) return true;
        return false;
    }
};

// Everything a test can vary about one sync; the defaults give a download sync with no whitelist,
// no signing key and no commands.
struct SyncOptions {
    bool just_seed = false;
    std::vector<std::string> whitelist;
    // Further session settings, after the loopback ones.
    TorrentSyncer::SettingsHook settings;
    DownloadWatchLimits watch_limits;
    std::string signing_public_key;
    // Called on the test's thread with each message as it arrives; may send commands.
    std::function<void(const json& message, MessagePipe& ui, TorrentSyncer& syncer)> on_message;
};

// Tests run the syncer on loopback only.
void loopback(lt::settings_pack& pack) {
    test::loopback_settings(pack);
}

// The settings hook applies the loopback settings first and the test's own after, so a test can
// override them.
SyncRun run_sync_in(const std::string& metadata_directory, std::vector<Mod> mods,
                    const SyncOptions& options) {
    test::TaskPipe pipe(ACTION);
    TorrentSyncer syncer(pipe.connection, std::move(mods), metadata_directory, 0, 0,
                         [&](lt::settings_pack& pack) {
                             loopback(pack);
                             if (options.settings) options.settings(pack);
                         });
    // An empty whitelist leaves the filter unset.
    if (!options.whitelist.empty()) syncer.set_whitelist_filter(options.whitelist);
    syncer.set_download_watch_limits(options.watch_limits);
    syncer.set_signing_key(options.signing_public_key);
    SyncRun run;
    // Written by the worker after sync() returns and read by this thread, hence atomic.
    std::atomic<bool> done = false;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            run.ok = syncer.sync(options.just_seed);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    });
    // done is read before the pipe is drained, so the last pass drains after sync() has returned
    // and no message sent at its very end is lost.
    for (bool last = false; !last;) {
        last = done;
        for (Received r = pipe.ends.second->try_receive(); r.status == ReceiveStatus::message;
             r = pipe.ends.second->try_receive()) {
            run.messages.push_back(r.message);
            // Commands go out from this thread while the sync runs, in answer to each message as
            // it arrives.
            if (options.on_message) options.on_message(r.message, *pipe.ends.second, syncer);
        }
        if (!last) std::this_thread::sleep_for(20ms);
    }
    worker.join();
    if (failure) std::rethrow_exception(failure);
    // Copied after join, so the torrent states are the last ones the syncer polled.
    run.mods = syncer.mods;
    return run;
}

// A command message holds params only when some are given.
void send_command(MessagePipe& ui, const std::string& command, const json& params = nullptr) {
    json message = {{"command", command}};
    if (!params.is_null()) message["params"] = params;
    ui.send(message);
}

// Every file below the folder, relative path -> content.
std::map<std::string, std::string> tree(const fs::path& folder) {
    // Only regular files count, so directories themselves are not compared; a missing folder gives
    // an empty map.
    std::map<std::string, std::string> files;
    if (!fs::exists(folder)) return files;
    // recursive_directory_iterator does not follow directory symlinks by default, so a linked
    // folder's files are not listed as the mod's.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = read_file(entry.path());
    }
    return files;
}

class TorrentSyncerTest : public ::testing::Test {
  protected:
    // Kept under local_, so each fixture has its own metadata directory.
    std::string metadata_directory() const { return (local_ / "mods_metadata").string(); }
    SyncRun run_sync(std::vector<Mod> mods, const SyncOptions& options = {}) const {
        return run_sync_in(metadata_directory(), std::move(mods), options);
    }

    // Every mod lies in mods_ unless a test builds its Mod with another folder.
    Mod mod(const std::string& name, const std::string& url) const {
        return Mod(name, false, mods_.str(), url);
    }
    MetadataFile metadata(const std::string& name) const {
        MetadataFile file(name, metadata_directory());
        file.read_data();
        return file;
    }
    // The quick completeness check of the next start (plug-ins left aside).
    bool complete_at_next_start(const std::string& name, const std::string& url) const {
        return is_complete_quick(mod(name, url), metadata_directory(),
                                 [](const auto&, const auto&) { return true; });
    }
    // The mod's stored resume data matches the files on disk.
    bool resume_data_matches_disk(const std::string& name) const {
        MetadataFile file = metadata(name);
        const auto resume = file.get_torrent_resume_data();
        const auto content = file.get_torrent_content();
        // Missing or empty resume data, or no cached torrent, counts as no match.
        if (!resume || !content || resume->empty()) return false;
        const lt::torrent_info info(*content, lt::from_span);
        // The file sizes recorded in the resume data are checked with their mtimes against the
        // files under mods_.
        const auto sizes = resume_file_sizes(*resume, info);
        return sizes && check_files_mtime_correct(mods_.str(), *sizes);
    }
    // Writes the mod's files into the seeding folder and returns its torrent.
    std::string publish(const std::string& name, const test::FileSizes& files, unsigned seed,
                        const test::Tracker* tracker = nullptr) {
        // The old copy goes first, so publishing again with other files leaves none of the
        // previous version behind.
        fs::remove_all(source_ / name);
        test::write_random_files(source_ / name, files, seed);
        // Without a tracker the announce goes to an address no test tracker serves, so peers come
        // only from what the test provides.
        return test::make_torrent(
            source_ / name, tracker ? tracker->announce_url() : "http://127.0.0.1:1/announce");
    }

    struct Published {
        std::string torrent, url;
    };
    // Publishes the mod and puts a copy of its files in the mods folder, then
    // syncs it once (libtorrent checks the files), so that it is complete
    // with resume data.
    Published install_complete(const std::string& name, const test::FileSizes& files, unsigned seed,
                               const test::Tracker* tracker = nullptr) {
        Published published{publish(name, files, seed, tracker), ""};
        published.url = server_.put(name + ".torrent", published.torrent);
        // The files are copied, not downloaded, so this first sync only checks them and writes
        // resume data; no seeder is needed.
        fs::copy(source_ / name, mods_ / name, fs::copy_options::recursive);
        const SyncRun run = run_sync({mod(name, published.url)});
        EXPECT_TRUE(run.ok && resume_data_matches_disk(name)) << name;
        return published;
    }

    // local_ holds the metadata, mods_ is the player's mods folder, and source_ is what the
    // publisher seeds from.
    TempDir local_, mods_, source_;
    TorrentServer server_;

  private:
};

// ALPHA holds 700000 + 300001 + 120 + 0 = 1000121 bytes, an empty file included, and BETA holds
// 500000 + 17 = 500017. The tests compare uploaded byte counts with these sums.
const test::FileSizes ALPHA = {
    {"addons/a.pbo", 700000}, {"addons/b.pbo", 300001}, {"mod.cpp", 120}, {"empty.txt", 0}};
const test::FileSizes BETA = {{"data/x.bin", 500000}, {"data/y.bin", 17}};

// The first sync downloads both mods. The second finds them complete and only cleans: files the
// torrent does not list are removed, a whitelisted plug-in stays, and a link to a folder outside
// is removed without touching what it points to.
TEST_F(TorrentSyncerTest, DownloadsThenSeedsCompleteModsAndCleansThemWithoutDownloading) {
    test::Tracker tracker;
    const std::string alpha = publish("@alpha", ALPHA, 1, &tracker);
    const std::string beta = publish("@beta", BETA, 2, &tracker);
    tracker.start({test::info_hash_hex(alpha), test::info_hash_hex(beta)});
    const std::string alpha_url = server_.put("@alpha.torrent", alpha);
    const std::string beta_url = server_.put("@beta.torrent", beta);
    {
        // A cached torrent that no longer parses is fetched again.
        MetadataFile file("@beta", metadata_directory());
        // The stored URL equals the current one, so only the content that does not parse can cause
        // the fetch the log shows.
        file.set_torrent_url(beta_url);
        file.set_torrent_content("not a torrent");
        file.write_data();
    }
    const std::vector<Mod> mods = {mod("@alpha", alpha_url), mod("@beta", beta_url)};

    test::Seeder seeder;
    seeder.seed(alpha, source_.str());
    seeder.seed(beta, source_.str());
    {
        LogCapture log;
        const SyncRun run = run_sync(mods);
        ASSERT_TRUE(run.ok) << log.text();
        EXPECT_EQ(run.messages.front(), METADATA_PROGRESS);
        EXPECT_TRUE(run.with_status("reject").empty());
        EXPECT_TRUE(run.with_status("resolve").empty());
        EXPECT_TRUE(log.contains("TorrentSyncer: could not parse torrent cached metadata: "));
        EXPECT_TRUE(log.contains("TorrentSyncer: Fetching torrent: " + beta_url));
        EXPECT_TRUE(log.contains("Sync: Downloading " + alpha_url + " to " + mods_.str()));
    }
    // Each byte came over once: the seeder uploaded exactly the two mods' sizes.
    const std::int64_t size = 1000121 + 500017;
    EXPECT_EQ(seeder.uploaded(), size);
    EXPECT_EQ(tree(mods_ / "@alpha"), tree(source_ / "@alpha"));
    EXPECT_EQ(tree(mods_ / "@beta"), tree(source_ / "@beta"));
    for (const auto& [name, torrent, url] :
         {std::tuple("@alpha", alpha, alpha_url), std::tuple("@beta", beta, beta_url)}) {
        MetadataFile file = metadata(name);
        EXPECT_FALSE(file.get_dirty()) << name;
        EXPECT_FALSE(file.get_force_creator_complete()) << name;
        EXPECT_EQ(file.get_torrent_url(), url);
        EXPECT_EQ(file.get_torrent_content(), torrent) << name;
        EXPECT_TRUE(resume_data_matches_disk(name)) << name;
        EXPECT_TRUE(complete_at_next_start(name, url)) << name;
    }

    // Second start: the folders hold leftovers of an older version.
    write_file(mods_ / "@alpha" / "old.pbo", "old");
    write_file(mods_ / "@alpha" / "addons" / "gone" / "x.pbo", "old");
    write_file(mods_ / "@alpha" / "addons" / "tfr.ts3_plugin", "whitelisted");
    write_file(source_ / "elsewhere" / "keep.txt", "keep");
    fs::create_directory_symlink(source_ / "elsewhere", mods_ / "@beta" / "linked");
    // Requests are counted before the second sync; an unchanged count shows that the cached
    // torrents were used.
    const int requests = server_.requests();
    LogCapture log;
    const SyncRun run = run_sync(mods);
    ASSERT_TRUE(run.ok) << log.text();
    EXPECT_EQ(server_.requests(), requests);  // the cached torrents serve
    EXPECT_EQ(seeder.uploaded(), size);       // nothing downloaded
    EXPECT_EQ(tree(mods_ / "@beta"), tree(source_ / "@beta"));
    // symlink_status looks at the link itself, so this shows the link is gone, not merely its
    // target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(mods_ / "@beta" / "linked")));
    EXPECT_EQ(read_file(source_ / "elsewhere" / "keep.txt"), "keep");
    auto alpha_tree = tree(mods_ / "@alpha");
    // The whitelisted plug-in is the one file beyond the source's, so it is taken out before the
    // trees are compared.
    EXPECT_EQ(alpha_tree.erase("addons/tfr.ts3_plugin"), 1u);
    EXPECT_EQ(alpha_tree, tree(source_ / "@alpha"));
    EXPECT_TRUE(resume_data_matches_disk("@alpha"));
    EXPECT_FALSE(metadata("@beta").get_dirty());
    EXPECT_TRUE(run.has_progress_text("Ready to play. Seeding mods..."));
    for (const auto& message : run.with_status("progress")) {
        if (message["data"]["msg"] == "Ready to play. Seeding mods...") {
            EXPECT_EQ(message["percentage"], 1.0);
            EXPECT_EQ(message["data"]["mods"], json::array());
        }
    }
    // Each torrent goes through its steps in order.
    const std::vector<std::string> lines = log.lines();
    // A missing line gives lines.size(), which the ASSERT_LT below catches before any order is
    // compared.
    auto position = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    for (const std::string name : {"@alpha", "@beta"}) {
        const std::vector<std::string> steps = {
            "Sync: Pausing torrent " + name + " for disk syncing",
            "Sync: Torrent " + name + " paused. Running finished_hook",
            "Sync: Seeding " + name + " again until all downloads are done.",
            "Sync: Pausing all torrents for syncing end.",
            "Sync: Main loop exited",
            "Sync: saving fast-resume metadata for mod " + name};
        for (std::size_t i = 0; i < steps.size(); ++i) {
            ASSERT_LT(position(steps[i]), static_cast<long>(lines.size())) << steps[i];
            if (i > 0) {
                EXPECT_LT(position(steps[i - 1]), position(steps[i])) << steps[i];
            }
        }
    }
    // The second sync starts with both mods complete, so no per-torrent progress line was logged.
    for (const auto& line : lines) EXPECT_FALSE(line.starts_with("Progress: [")) << line;
}

// With a new torrent address the cached torrent and resume data are dropped, but the files already
// on disk are checked rather than downloaded again.
TEST_F(TorrentSyncerTest, ChangedTorrentAddressDropsCacheAndResumeDataAndChecksExistingFiles) {
    install_complete("@alpha", ALPHA, 1);

    // The new version changes one file and adds one.
    test::Tracker tracker;
    // b.pbo keeps its size but gets other content (seed 7), and c.pbo is new.
    test::write_random_files(source_ / "@alpha", {{"addons/b.pbo", 300001}}, 7);
    test::write_random_files(source_ / "@alpha", {{"addons/c.pbo", 40000}}, 8);
    const std::string updated = test::make_torrent(source_ / "@alpha", tracker.announce_url());
    tracker.start({test::info_hash_hex(updated)});
    const std::string url = server_.put("@alpha-2.torrent", updated);
    test::Seeder seeder;
    seeder.seed(updated, source_.str());

    LogCapture log;
    const SyncRun run = run_sync({mod("@alpha", url)});
    ASSERT_TRUE(run.ok) << log.text();
    EXPECT_TRUE(log.contains("TorrentSyncer: Fetching torrent: " + url));
    EXPECT_EQ(tree(mods_ / "@alpha"), tree(source_ / "@alpha"));
    // Only what changed came over the wire: the files on disk were checked.
    EXPECT_GT(seeder.uploaded(), 300001);
    // At most b.pbo and c.pbo in full plus 64 KiB of slack, far less than the whole mod, so the
    // unchanged files were not fetched.
    EXPECT_LT(seeder.uploaded(), 300001 + 40000 + 2 * 32768);
    MetadataFile file = metadata("@alpha");
    EXPECT_EQ(file.get_torrent_url(), url);
    EXPECT_EQ(file.get_torrent_content(), updated);
    EXPECT_FALSE(file.get_dirty());
    EXPECT_TRUE(resume_data_matches_disk("@alpha"));
}

// Each case changes a.pbo after a complete install and syncs again. checked tells whether the sync
// must log that the files changed, and the uploaded bytes must lie in [min_download,
// max_download).
TEST_F(TorrentSyncerTest, FilesChangedSinceTheLastSyncAreCheckedAndRepaired) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& file)> change;
        bool checked;  // the resume data no longer vouches for the files
        std::int64_t min_download, max_download;
    };
    // Truncated to 1000 bytes, a.pbo (700000) fails the size test and comes back whole: at least 1
    // and under 750000 bytes. Grown, nothing is checked and nothing downloaded, yet the tree still
    // ends equal to the source. Changed in place, only the pieces around offset 500000 come back,
    // under 100000 bytes.
    const std::vector<Case> cases = {
        {"truncated", [](const fs::path& file) { fs::resize_file(file, 1000); }, true, 1, 750000},
        // A longer file passes the size test and every piece still checks:
        // only the clean-up can tell that it is too long.
        {"grown at the end",
         [](const fs::path& file) {
             std::ofstream out(file, std::ios::binary | std::ios::app);
             out << std::string(3000, '\0');
         },
         false, 0, 1},
        {"changed in place later",
         [](const fs::path& file) {
             std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
             out.seekp(500000);
             out.write("changed", 7);
             out.close();
             // The mtime is moved an hour on, so it differs from the one the resume data recorded
             // even though the size is unchanged.
             fs::last_write_time(file, fs::last_write_time(file) + 1h);
         },
         true, 1, 100000},
    };
    for (const auto& c : cases) {
        // Each round starts with no mod and no metadata, so one round's resume data cannot serve
        // the next.
        fs::remove_all(mods_ / "@alpha");
        fs::remove_all(metadata_directory());
        test::Tracker tracker;
        const Published published = install_complete("@alpha", ALPHA, 1, &tracker);
        tracker.start({test::info_hash_hex(published.torrent)});
        test::Seeder seeder;
        seeder.seed(published.torrent, source_.str());
        c.change(mods_ / "@alpha" / "addons" / "a.pbo");

        LogCapture log;
        const SyncRun run = run_sync({mod("@alpha", published.url)});
        ASSERT_TRUE(run.ok) << c.what << log.text();
        EXPECT_EQ(log.contains("TorrentSyncer: Files of @alpha changed since the last sync"),
                  c.checked)
            << c.what;
        EXPECT_EQ(tree(mods_ / "@alpha"), tree(source_ / "@alpha")) << c.what;
        EXPECT_GE(seeder.uploaded(), c.min_download) << c.what;
        EXPECT_LT(seeder.uploaded(), c.max_download) << c.what;
        EXPECT_TRUE(resume_data_matches_disk("@alpha")) << c.what;
    }
}

// A mod whose torrent cannot be fetched or parsed ends the sync with exactly two messages, the
// metadata progress and a reject. This happens before any torrent is added, so the good mod listed
// before it is not added either.
TEST_F(TorrentSyncerTest, TorrentThatCannotBeFetchedOrParsedEndsTheSyncBeforeAnyTorrentIsAdded) {
    const std::string good = publish("@good", BETA, 2);
    const std::string good_url = server_.put("@good.torrent", good);
    const std::string not_found =
        "Torrent file could not be downloaded from the master server.\n"
        "Reason: file not found on the server (HTTP 404).\n\n"
        "This may be because the mods are updated on the server right now.\n"
        "Please try again in a few minutes.\n";
    struct Case {
        std::string url;
        std::string text;  // a text ending in "..." is a prefix
    };
    const std::vector<Case> cases = {
        {server_.url_of("@missing.torrent"), not_found},
        {server_.put("@broken.torrent", "oops", 500),
         "Torrent file could not be downloaded from the master server.\nHTTP error code: 500\n\n"
         "Contact the master server owner to fix this issue.\n"},
        {server_.put("@garbage.torrent", "<html>not a torrent</html>"),
         "Could not parse torrent metadata: ..."},
        {"http://127.0.0.1:" + std::to_string(test::closed_port()) + "/t/@bad.torrent",
         "Downloading metadata: Could not connect to the server."},
    };
    for (const auto& c : cases) {
        fs::remove_all(metadata_directory());
        LogCapture log;
        test::TaskPipe pipe(ACTION);
        // Built directly, since no command is needed and sync() returns on its own.
        TorrentSyncer syncer(pipe.connection, {mod("@good", good_url), mod("@bad", c.url)},
                             metadata_directory(), 0, 0, loopback);
        EXPECT_FALSE(syncer.sync()) << c.url;
        EXPECT_TRUE(syncer.session.get_torrents().empty());
        const std::vector<json> messages = pipe.messages();
        ASSERT_EQ(messages.size(), 2u) << c.url;
        EXPECT_EQ(messages[0], METADATA_PROGRESS);
        EXPECT_EQ(messages[1]["status"], "reject");
        const std::string msg = messages[1]["data"]["msg"];
        EXPECT_EQ(messages[1]["data"].size(), 1u);
        // A case text ending in '...' gives only the start of the message; such a message must
        // also end with the contact line and be logged in full.
        if (c.text.ends_with("...")) {
            EXPECT_TRUE(msg.starts_with(c.text.substr(0, c.text.size() - 3))) << msg;
            EXPECT_TRUE(msg.ends_with("\nContact the master server owner to fix this issue."))
                << msg;
            EXPECT_TRUE(log.contains("TorrentSyncer: " + msg));
        } else {
            EXPECT_EQ(msg, c.text);
        }
        // Both folders were about to be changed.
        EXPECT_TRUE(metadata("@good").get_dirty());
        EXPECT_TRUE(metadata("@bad").get_dirty());
        // The failing URL is recorded even though its torrent never arrived.
        EXPECT_EQ(metadata("@bad").get_torrent_url(), c.url);
    }
}

TEST_F(TorrentSyncerTest, WhitelistOfOneAddressLeavesEveryOtherPeerUnused) {
    test::Tracker tracker;
    const std::string torrent = publish("@alpha", ALPHA, 1, &tracker);
    tracker.start({test::info_hash_hex(torrent)});
    const std::string url = server_.put("@alpha.torrent", torrent);
    test::Seeder blocked("127.0.0.2"), allowed("127.0.0.3");
    blocked.seed(torrent, source_.str());
    allowed.seed(torrent, source_.str());

    LogCapture log;
    SyncOptions options;
    options.whitelist = {"127.0.0.3"};
    const SyncRun run = run_sync({mod("@alpha", url)}, options);
    ASSERT_TRUE(run.ok) << log.text();
    EXPECT_EQ(tree(mods_ / "@alpha"), tree(source_ / "@alpha"));
    EXPECT_EQ(allowed.uploaded(), 1000121);
    EXPECT_EQ(blocked.uploaded(), 0);

    test::TaskPipe pipe(ACTION);
    // A syncer with no mods, made only to try the filter.
    TorrentSyncer syncer(pipe.connection, {}, metadata_directory(), 0, 0, loopback);
    EXPECT_THROW(syncer.set_whitelist_filter({"127.0.0.3", "seedbox"}), std::invalid_argument);
}

// Commands are sent while @alpha and @beta download. Each changes only the limit it names, an
// unknown one is passed over without a reject, and terminate pauses the torrents and keeps their
// progress for the next sync.
TEST_F(TorrentSyncerTest, CommandsDuringADownloadChangeOneLimitAndTerminate) {
    test::Tracker tracker;
    const std::string alpha = publish("@alpha", ALPHA, 1, &tracker);
    const std::string beta = publish("@beta", BETA, 2, &tracker);
    tracker.start({test::info_hash_hex(alpha), test::info_hash_hex(beta)});
    const std::vector<Mod> mods = {mod("@alpha", server_.put("@alpha.torrent", alpha)),
                                   mod("@beta", server_.put("@beta.torrent", beta))};
    test::Seeder seeder;
    seeder.seed(alpha, source_.str());
    seeder.seed(beta, source_.str());
    // 150 KiB/s from the seeder keeps the download running long enough for all the commands.
    seeder.set_upload_limit(150 * 1024);

    // Each command waits for the effect of the one before.
    int step = 0;
    SyncOptions options;
    options.on_message = [&](const json& message, MessagePipe& ui, TorrentSyncer& syncer) {
        // The limits are read back from the session on every message, so each step starts only
        // once the previous command took effect.
        const lt::settings_pack settings = syncer.session.get_settings();
        const int up = settings.get_int(lt::settings_pack::upload_rate_limit);
        const int down = settings.get_int(lt::settings_pack::download_rate_limit);
        if (step == 0 && message["percentage"].is_number() && message["percentage"] > 0.0) {
            EXPECT_EQ(std::make_pair(up, down), std::make_pair(0, 0));
            send_command(ui, "torrent_settings", {{"max_upload_speed", 100}});
            step = 1;
        } else if (step == 1 && up != 0) {
            // 100 in max_upload_speed becomes 100 * 1024 = 102400 bytes per second.
            EXPECT_EQ(std::make_pair(up, down), std::make_pair(102400, 0));
            send_command(ui, "torrent_settings",
                         {{"max_download_speed", 2000000}, {"max_upload_speed", nullptr}});
            step = 2;
        } else if (step == 2 && down != 0) {
            // A null max_upload_speed leaves the upload limit as it was, and 2000000 for the
            // download comes out as 999999 * 1024.
            EXPECT_EQ(std::make_pair(up, down), std::make_pair(102400, 999999 * 1024));
            send_command(ui, "unknown");
            send_command(ui, "terminate");
            step = 3;
        }
    };
    LogCapture log;
    const SyncRun run = run_sync(mods, options);
    EXPECT_TRUE(run.ok) << log.text();
    EXPECT_EQ(step, 3);
    EXPECT_TRUE(run.with_status("reject").empty());
    EXPECT_TRUE(log.contains("TorrentSyncer wants termination"));
    EXPECT_TRUE(log.contains("Sync: Pausing torrent @alpha for termination"));
    // Terminate takes the termination path, not the normal end of the sync.
    EXPECT_FALSE(log.contains("Sync: Pausing all torrents for syncing end."));
    for (std::size_t i = 0; i < run.mods.size(); ++i)
        EXPECT_TRUE(run.status(i).flags & lt::torrent_flags::paused);
    const std::int64_t size = 1000121 + 500017;
    const std::int64_t first = seeder.uploaded();
    // The limited seeder could not have sent everything before terminate was taken.
    EXPECT_LT(first, size);
    EXPECT_TRUE(metadata("@alpha").get_dirty());
    EXPECT_FALSE(complete_at_next_start("@alpha", mods[0].torrent_url.value()));

    // The next sync goes on from the resume data saved at termination.
    seeder.set_upload_limit(0);
    const SyncRun rest = run_sync(mods);
    ASSERT_TRUE(rest.ok);
    EXPECT_EQ(tree(mods_ / "@alpha"), tree(source_ / "@alpha"));
    EXPECT_EQ(tree(mods_ / "@beta"), tree(source_ / "@beta"));
    // The second sync fetched less than the remainder plus half of what came before, so at least
    // half of the first sync's bytes were kept.
    EXPECT_LT(seeder.uploaded() - first, size - first / 2);
    EXPECT_FALSE(metadata("@alpha").get_dirty());
    EXPECT_TRUE(complete_at_next_start("@alpha", mods[0].torrent_url.value()));
}

// A seeding sync (just_seed) of a complete mod removes the leftover file and puts the torrent in
// upload mode without ever marking the mod dirty. It ends only on terminate, and with no mods at
// all it ends after the metadata message.
TEST_F(TorrentSyncerTest, SeedingSyncCleansAndSeedsUntilTerminated) {
    const Published published = install_complete("@alpha", ALPHA, 1);
    write_file(mods_ / "@alpha" / "leftover.txt", "x");

    int seeding_reports = 0;
    SyncOptions options;
    options.just_seed = true;
    options.on_message = [&](const json& message, MessagePipe& ui, TorrentSyncer&) {
        // terminate goes out at the second seeding report.
        if (message["data"]["msg"] == "Ready to play. Seeding mods..." && ++seeding_reports == 2)
            send_command(ui, "terminate");
    };
    LogCapture log;
    const SyncRun run = run_sync({mod("@alpha", published.url)}, options);
    EXPECT_TRUE(run.ok) << log.text();
    // The terminate is taken at the next report.
    EXPECT_GE(seeding_reports, 3);
    EXPECT_FALSE(fs::exists(mods_ / "@alpha" / "leftover.txt"));
    EXPECT_TRUE(run.status(0).flags & lt::torrent_flags::upload_mode);
    EXPECT_TRUE(log.contains("Sync: Seeding @alpha again until all downloads are done."));
    EXPECT_TRUE(log.contains("Sync: Pausing torrent @alpha for termination"));
    EXPECT_FALSE(log.contains("Sync: Pausing all torrents for syncing end."));
    // The dirty flag is never set to true during the seeding sync; the expected log text is built
    // from the metadata file name.
    EXPECT_FALSE(log.contains("set_dirty: Mod " +
                              MetadataFile("@alpha", metadata_directory()).get_file_name() +
                              ": True"));
    EXPECT_TRUE(resume_data_matches_disk("@alpha"));

    // Nothing to seed: the sync ends at once.
    const SyncRun empty = run_sync({}, options);
    EXPECT_TRUE(empty.ok);
    EXPECT_EQ(empty.messages, std::vector<json>{METADATA_PROGRESS});
}

// A seeding sync has no end of its own: when the launcher is gone, nobody
// would ever send "terminate", so the syncer ends as if it had been sent.
TEST_F(TorrentSyncerTest, SeedingSyncEndsWhenTheLauncherIsGone) {
    const Published published = install_complete("@alpha", ALPHA, 1);
    test::TaskPipe pipe(ACTION);
    TorrentSyncer syncer(pipe.connection, {mod("@alpha", published.url)}, metadata_directory(), 0,
                         0, loopback);
    LogCapture log;
    std::atomic<bool> done = false;
    bool ok = false;
    // sync(true) is a seeding sync, which has no end of its own.
    std::thread worker([&] {
        ok = syncer.sync(true);
        done = true;
    });
    // Wait for the first seeding report, then drop the user interface's end.
    bool seeding = false;
    // At most 1500 polls of 20 ms, about 30 seconds, are spent waiting for the first seeding
    // report.
    for (int i = 0; i < 1500 && !seeding && !done; ++i) {
        for (Received r = pipe.ends.second->try_receive(); r.status == ReceiveStatus::message;
             r = pipe.ends.second->try_receive())
            seeding = seeding || r.message["data"]["msg"] == "Ready to play. Seeding mods...";
        if (!seeding) std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(seeding) << log.text();
    // Dropping the test's end of the pipe is how the launcher's leaving shows to the syncer.
    pipe.ends.second.reset();
    for (int i = 0; i < 1500 && !done; ++i) std::this_thread::sleep_for(20ms);  // hang bound
    if (!done) {
        syncer.force_termination = true;  // only so that the test itself ends
        worker.join();
        FAIL() << "the seeding sync went on without its launcher\n" << log.text();
    }
    worker.join();
    EXPECT_TRUE(ok);
    // The syncer set force_termination itself when it found the launcher gone.
    EXPECT_TRUE(syncer.force_termination);
    EXPECT_TRUE(log.contains("Sync: The launcher is gone. Stopping.")) << log.text();
    // Even stopped this way, the mod's resume data still matches its files.
    EXPECT_TRUE(resume_data_matches_disk("@alpha"));
}

// The launcher starts seeding as soon as PLAY shows and stops it when the
// game starts or the launcher closes: a seeding sync stopped at any moment
// leaves every mod the check found complete complete.
TEST_F(TorrentSyncerTest, SeedingSyncStoppedEarlyLeavesCompleteModsComplete) {
    // Terminate is sent once, at the named progress text: before any torrent is added, or once the
    // mods seed.
    const struct {
        const char* what;
        const char* stop_at;  // the progress text that sends "terminate"
    } cases[] = {{"at its first message", "Downloading metadata..."},
                 {"at its first seeding report", "Ready to play. Seeding mods..."}};
    const test::FileSizes GAMMA = {{"addons/g.pbo", 64000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"@alpha", "@beta", "@gamma"}) fs::remove_all(mods_ / name);
        fs::remove_all(metadata_directory());
        test::Tracker tracker;
        const Published alpha = install_complete("@alpha", ALPHA, 1, &tracker);
        const Published beta = install_complete("@beta", BETA, 2, &tracker);
        const Published gamma = install_complete("@gamma", GAMMA, 3, &tracker);
        tracker.start({test::info_hash_hex(alpha.torrent), test::info_hash_hex(beta.torrent),
                       test::info_hash_hex(gamma.torrent)});
        const std::vector<std::pair<std::string, std::string>> mods = {
            {"@alpha", alpha.url}, {"@beta", beta.url}, {"@gamma", gamma.url}};
        // Each mod must start complete, or the case would not test what it claims.
        for (const auto& [name, url] : mods) ASSERT_TRUE(complete_at_next_start(name, url));

        bool sent = false;
        SyncOptions options;
        options.just_seed = true;
        options.on_message = [&](const json& message, MessagePipe& ui, TorrentSyncer&) {
            if (!sent && message["data"]["msg"] == c.stop_at) {
                send_command(ui, "terminate");
                sent = true;
            }
        };
        LogCapture log;
        const SyncRun run = run_sync(
            {mod("@alpha", alpha.url), mod("@beta", beta.url), mod("@gamma", gamma.url)}, options);
        EXPECT_TRUE(run.ok) << log.text();
        EXPECT_TRUE(sent);
        for (const auto& [name, url] : mods) {
            // None of the three is left dirty, and each is still complete at the next start.
            EXPECT_FALSE(metadata(name).get_dirty()) << name;
            EXPECT_TRUE(complete_at_next_start(name, url)) << name << "\n" << log.text();
        }
    }
}

// A directory stands where @beta's torrent has the file data/x.bin, so that torrent goes into
// error. The sync ends with one reject whose details name the file, the complete @alpha is paused,
// and @beta stays dirty.
TEST_F(TorrentSyncerTest, TorrentInErrorStopsTheSyncAndIsReportedAfterTheLoop) {
    const Published alpha = install_complete("@alpha", ALPHA, 1);
    const std::string beta = publish("@beta", BETA, 2);
    // A directory where the torrent has a file: libtorrent cannot read or write it.
    fs::create_directories(mods_ / "@beta" / "data" / "x.bin" / "inside");
    LogCapture log;
    const SyncRun run =
        run_sync({mod("@alpha", alpha.url), mod("@beta", server_.put("@beta.torrent", beta))});
    EXPECT_FALSE(run.ok);
    const auto rejects = run.with_status("reject");
    ASSERT_EQ(rejects.size(), 1u) << log.text();
    // A reject of this kind carries the error under details, not msg.
    EXPECT_EQ(rejects[0]["data"], (json{{"details",
                                         "An error occured: Libtorrent error: Is a directory "
                                         "(@beta/data/x.bin)"}}));
    EXPECT_TRUE(log.contains("Sync: Torrent @beta in error state. Terminating. Error string: "));
    EXPECT_TRUE(run.status(0).flags & lt::torrent_flags::paused);
    EXPECT_TRUE(metadata("@beta").get_dirty());
}

// The test removes @beta's torrent from the session at each message, so its handle turns invalid.
// That ends the sync with one reject, while @alpha is paused and its resume data saved.
TEST_F(TorrentSyncerTest, TorrentGoneFromTheSessionStopsTheSyncAndIsReportedAfterTheLoop) {
    const Published alpha = install_complete("@alpha", ALPHA, 1);
    // No peer has @beta: it waits for one until its torrent is removed.
    const std::string beta = publish("@beta", BETA, 2);
    SyncOptions options;
    options.on_message = [&](const json&, MessagePipe&, TorrentSyncer& syncer) {
        for (const lt::torrent_handle& handle : syncer.session.get_torrents()) {
            if (handle.status(lt::torrent_handle::query_name).name == "@beta")
                syncer.session.remove_torrent(handle);
        }
    };
    LogCapture log;
    const SyncRun run = run_sync(
        {mod("@alpha", alpha.url), mod("@beta", server_.put("@beta.torrent", beta))}, options);
    EXPECT_FALSE(run.ok);
    const auto rejects = run.with_status("reject");
    ASSERT_EQ(rejects.size(), 1u) << log.text();
    EXPECT_EQ(rejects[0]["data"], (json{{"details", "Mod @beta torrent handle is invalid"}}));
    EXPECT_TRUE(log.contains("Sync: Torrent @beta - torrent handle is invalid. Terminating"));
    EXPECT_TRUE(run.status(0).flags & lt::torrent_flags::paused);
    EXPECT_TRUE(log.contains("Sync: saving fast-resume metadata for mod @alpha"));
    EXPECT_TRUE(metadata("@beta").get_dirty());
}

// Needs root to hand the folders to another user; the syncs then run unprivileged against two
// folders they cannot fully change.
TEST_F(TorrentSyncerTest, CleanupThatCannotRemoveAFileLeavesTheModDirty) {
    if (::geteuid() != 0) GTEST_SKIP() << "handing files to another user needs root";
    const Published published = install_complete("@alpha", ALPHA, 1);
    // The sync runs as nobody. A leftover directory of root's with the sticky
    // bit lets it write the file inside, but not remove it.
    const fs::path locked = mods_ / "@alpha" / "locked";
    // local_, mods_ and everything in them go to the unprivileged user, so the sync can write
    // metadata and mods there; lchown changes links themselves, not their targets.
    for (const fs::path& top : {local_.path(), mods_.path()}) {
        ::chmod(top.c_str(), 0755);
        ASSERT_EQ(::lchown(top.c_str(), 65534, 65534), 0);
        for (const auto& entry : fs::recursive_directory_iterator(top))
            ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
    }
    // locked is made by root, and the file in it is made by root too. With the sticky bit only a
    // file's owner, the directory's owner or root may remove it.
    fs::create_directory(locked);
    ::chmod(locked.c_str(), 01777);
    write_file(locked / "in_use.dll", "held");
    ::chmod((locked / "in_use.dll").c_str(), 0666);
    // A parent directory that nobody may write to.
    const fs::path closed = mods_ / "closed";
    fs::create_directory(closed);

    const Mod alpha = mod("@alpha", published.url);
    Mod gamma("@gamma", false, closed.string(),
              server_.put("@gamma.torrent", publish("@gamma", BETA, 2)));
    // Both syncs run as the unprivileged user and their outcome comes back as one bool; an empty
    // optional fails the test.
    const std::optional<bool> as_nobody = test::run_unprivileged([&] {
        const SyncRun run = run_sync({alpha});
        const auto rejects = run.with_status("reject");
        // The cleanup failure ends the sync with one reject whose msg asks to free the files, with
        // @alpha paused.
        const bool cleanup_failed =
            !run.ok && rejects.size() == 1 &&
            rejects[0]["data"] ==
                json{{"msg",
                      "Could not perform mod @alpha cleanup. Make sure the files are not in use "
                      "by another program."}} &&
            (run.status(0).flags & lt::torrent_flags::paused);
        const SyncRun refused = run_sync({gamma});
        // A folder the user cannot write refuses the sync with the admin error text as the second
        // message.
        const bool admin_error =
            !refused.ok && refused.messages.size() == 2 &&
            refused.messages[1]["data"] ==
                json{{"msg", get_admin_error("directory is not writable", closed.string())}};
        return cleanup_failed && admin_error;
    });
    ASSERT_TRUE(as_nobody.has_value());
    EXPECT_TRUE(*as_nobody);
    // The root-owned file survives and @alpha stays dirty. Although its resume data still matches
    // the files, the next start does not count the mod complete.
    EXPECT_EQ(read_file(locked / "in_use.dll"), "held");
    EXPECT_TRUE(metadata("@alpha").get_dirty());
    EXPECT_TRUE(resume_data_matches_disk("@alpha"));
    EXPECT_FALSE(complete_at_next_start("@alpha", published.url));
}

// A torrent may only ever touch its own mod's folder: one whose files lie
// elsewhere (another mod's folder, the mods folder itself) is refused before
// any torrent is added or any folder cleaned.
TEST_F(TorrentSyncerTest, TorrentWhoseFilesLeaveTheModFolderIsRefusedBeforeAnythingIsAdded) {
    // @good is complete and listed first, yet the refusal still comes before its torrent is added
    // or any folder cleaned.
    const Published good = install_complete("@good", BETA, 2);
    // @b lies complete on disk, with a file of the player's beside its torrent's files.
    const std::string other = publish("@b", {{"data/x.bin", 5000}}, 3);
    fs::copy(source_ / "@b", mods_ / "@b", fs::copy_options::recursive);
    // A file the player put in @b, which a clean-up of @b would remove.
    write_file(mods_ / "@b" / "data" / "mine.txt", "mine");
    // A torrent of one file, which would lie directly in the mods folder.
    write_file(source_ / "c.pbo", "single file");
    const std::string single = test::make_torrent(source_ / "c.pbo", "http://127.0.0.1:1/announce");
    // c.pbo lies in the mods folder itself, where the one-file torrent's only file would go.
    fs::copy_file(source_ / "c.pbo", mods_ / "c.pbo");

    // Each case names the mod's folder, the torrent served for it, and the path reported as
    // outside.
    const struct {
        std::string foldername, torrent, outside;
    } cases[] = {{"@a", other, "@b/data/x.bin"}, {"@c", single, "c.pbo"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.foldername);
        const std::string url = server_.put(c.foldername + ".torrent", c.torrent);
        LogCapture log;
        test::TaskPipe pipe(ACTION);
        TorrentSyncer syncer(pipe.connection, {mod("@good", good.url), mod(c.foldername, url)},
                             metadata_directory(), 0, 0, loopback);
        EXPECT_FALSE(syncer.sync());
        EXPECT_TRUE(syncer.session.get_torrents().empty());
        const std::vector<json> messages = pipe.messages();
        ASSERT_EQ(messages.size(), 2u) << log.text();
        EXPECT_EQ(messages[0], METADATA_PROGRESS);
        EXPECT_EQ(messages[1],
                  test::reject_message(ACTION, "The torrent of the mod " + c.foldername +
                                                   " has files outside its folder " + c.foldername +
                                                   ":\n" + c.outside +
                                                   "\n\nContact the master server owner to fix "
                                                   "this issue.\n"));
        // Neither the player's file in @b nor c.pbo is touched.
        EXPECT_EQ(read_file(mods_ / "@b" / "data" / "mine.txt"), "mine");
        EXPECT_EQ(read_file(mods_ / "c.pbo"), "single file");
        // Not kept: a corrected torrent under the same address is fetched again.
        EXPECT_EQ(metadata(c.foldername).get_torrent_content(), "");
        EXPECT_FALSE(complete_at_next_start(c.foldername, url));
    }
}

// With the community's key set, a torrent counts only with its valid
// signature beside it; anything else is refused before it is added.
TEST_F(TorrentSyncerTest, ASignedCommunityAcceptsOnlyCorrectlySignedTorrents) {
    // With the public key set, a torrent is accepted only if the detached signature served next to
    // it verifies. A missing one, one over other bytes and one by another key are all refused with
    // the same reject, and the cached content is left empty.
    const SigningKeys keys = generate_signing_keys();
    const std::string torrent = publish("@alpha", ALPHA, 1);
    fs::copy(source_ / "@alpha", mods_ / "@alpha", fs::copy_options::recursive);
    const struct {
        const char* what;
        std::optional<std::string> signature;
        bool accepted;
    } cases[] = {
        {"no signature", std::nullopt, false},
        {"signature of other bytes", sign_detached(keys.private_key, torrent + "x"), false},
        {"signed by another key", sign_detached(generate_signing_keys().private_key, torrent),
         false},
        {"signed", sign_detached(keys.private_key, torrent), true},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new address each time, so no earlier round's cached torrent is used.
        const std::string name = "@alpha-" + std::to_string(++round) + ".torrent";
        const std::string url = server_.put(name, torrent);
        // The signature lies at the torrent's address plus SIGNATURE_SUFFIX; the first case serves
        // none.
        if (c.signature) server_.put(name + SIGNATURE_SUFFIX, *c.signature);
        LogCapture log;
        test::TaskPipe pipe(ACTION);
        TorrentSyncer syncer(pipe.connection, {mod("@alpha", url)}, metadata_directory(), 0, 0,
                             loopback);
        syncer.set_signing_key(keys.public_key);
        EXPECT_EQ(syncer.sync(), c.accepted) << log.text();
        // Only the refused rounds check the reject and the empty cache.
        if (c.accepted) continue;
        EXPECT_TRUE(syncer.session.get_torrents().empty());
        EXPECT_EQ(
            pipe.messages().back(),
            test::reject_message(ACTION,
                                 "The torrent of @alpha could not be verified: its signature is "
                                 "missing or does not match.\n\nThis may be because the mods are "
                                 "updated on the server right now.\nPlease try again in a few "
                                 "minutes.\n"));
        EXPECT_EQ(metadata("@alpha").get_torrent_content(), "");
    }
    // The fourth, signed round left @alpha complete under its own address.
    EXPECT_TRUE(complete_at_next_start("@alpha", server_.url_of("@alpha-4.torrent")));
}

// A torrent counts only when it is the one its metadata names by digest: an
// older torrent of the mod, validly signed, served under the new name is
// refused, and a cached torrent that is not the named one is fetched again.
TEST_F(TorrentSyncerTest, TorrentMustBeTheOneItsMetadataNamesByDigest) {
    // The Mod names the current torrent by its SHA-256, while the server first serves the older
    // one, validly signed, under the same address.
    const SigningKeys keys = generate_signing_keys();
    const std::string older = publish("@alpha", BETA, 2);
    const std::string current = publish("@alpha", ALPHA, 1);
    fs::copy(source_ / "@alpha", mods_ / "@alpha", fs::copy_options::recursive);
    // The torrent and its signature always go under one address, so only the digest can tell the
    // two versions apart.
    auto serve = [&](const std::string& torrent) {
        server_.put("@alpha-new.torrent.sig", sign_detached(keys.private_key, torrent));
        return server_.put("@alpha-new.torrent", torrent);
    };
    Mod named = mod("@alpha", serve(older));
    named.torrent_sha256 = torrent_sha256(current);
    {
        // Taken, the older torrent would wait for a peer for ever: stopped then.
        SyncOptions options;
        options.signing_public_key = keys.public_key;
        int reports = 0;
        options.on_message = [&](const json& message, MessagePipe& ui, TorrentSyncer&) {
            if (message["status"] == "progress" && ++reports == 10) send_command(ui, "terminate");
        };
        LogCapture log;
        const SyncRun run = run_sync({named}, options);
        // The refusal comes with the digest reject as the last message; the terminate at the tenth
        // progress report only bounds a sync that would otherwise wait for ever.
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.messages.back(),
                  test::reject_message(
                      ACTION,
                      "The torrent of @alpha is not the one the metadata names: its SHA-256 "
                      "digest differs.\n\nThis may be because the mods are updated on the server "
                      "right now.\nPlease try again in a few minutes.\n"))
            << log.text();
    }

    serve(current);
    MetadataFile cached = metadata("@alpha");
    // The older torrent is put in the cache while the server now serves the current one, so the
    // digest makes the syncer drop the cache and fetch again.
    cached.set_torrent_content(older);
    cached.write_data();
    SyncOptions options;
    options.signing_public_key = keys.public_key;
    int reports = 0;
    options.on_message = [&](const json& message, MessagePipe& ui, TorrentSyncer&) {
        if (message["status"] == "progress" && ++reports == 30) send_command(ui, "terminate");
    };
    LogCapture log;
    EXPECT_TRUE(run_sync({named}, options).ok) << log.text();
    // The sync ended by itself, before the 30th progress report could send terminate.
    EXPECT_LT(reports, 30);
    EXPECT_TRUE(log.contains(
        "TorrentSyncer: the cached torrent of @alpha is not the one the metadata names"));
    EXPECT_EQ(metadata("@alpha").get_torrent_content(), current);
    EXPECT_TRUE(complete_at_next_start("@alpha", *named.torrent_url));
}

// On a disk that tells letter cases apart, a reused copy whose directories
// are spelled otherwise than in the torrent is not the torrent's: the
// torrent's spelling is downloaded and kept, the other spelling removed.
TEST_F(TorrentSyncerTest, ReusedCopyInOtherLetterCaseGivesWayToTheTorrentsSpelling) {
    // Creating 'probe' and asking for 'PROBE' tells whether the disk folds letter case, where this
    // test would mean nothing.
    fs::create_directory(mods_ / "probe");
    if (fs::exists(mods_ / "PROBE")) GTEST_SKIP() << "the disk ignores letter case";
    fs::remove(mods_ / "probe");
    const test::FileSizes files = {{"addons/a.pbo", 40000}, {"keys/k.bikey", 300},
                                   {"data/d.bin", 5000},    {"sounds/s.ogg", 7000},
                                   {"music/m.ogg", 9000},   {"maps/x.pbo", 11000}};
    test::Tracker tracker;
    const std::string torrent = publish("@alpha", files, 3, &tracker);
    tracker.start({test::info_hash_hex(torrent)});
    test::Seeder seeder;
    seeder.seed(torrent, source_.str());
    // Each file is copied under a top directory with its first letter upper-cased, so no file lies
    // where the torrent says.
    for (const auto& [path, size] : files) {
        std::string other = path;
        other[0] = static_cast<char>(std::toupper(other[0]));  // Addons/a.pbo
        fs::create_directories((mods_ / "@alpha" / other).parent_path());
        fs::copy_file(source_ / "@alpha" / path, mods_ / "@alpha" / other);
    }
    const std::string url = server_.put("@alpha.torrent", torrent);

    LogCapture log;
    const SyncRun run = run_sync({mod("@alpha", url)});
    ASSERT_TRUE(run.ok) << log.text();
    // The trees match exactly, so the upper-cased copies are gone and the torrent's spelling is in
    // place.
    EXPECT_EQ(tree(mods_ / "@alpha"), tree(source_ / "@alpha"));
    EXPECT_TRUE(complete_at_next_start("@alpha", url));
}

// A seeding sync only uploads: it never writes into a mod folder, not even
// once libtorrent would retry a torrent's disk (optimistic_disk_retry), and
// the resume data it leaves never vouches for files that changed since they
// were verified.
TEST_F(TorrentSyncerTest, SeedingSyncNeverWritesAndNeverVouchesForChangedFiles) {
    // a.pbo is truncated to 1000 bytes, either before the sync or at its third seeding report, and
    // terminate goes out eight progress reports later.
    const struct {
        const char* what;
        bool before;  // changed before the sync, or while it seeds
    } cases[] = {{"changed before the seeding sync", true}, {"changed while seeding", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(mods_ / "@alpha");
        fs::remove_all(metadata_directory());
        test::Tracker tracker;
        const Published published = install_complete("@alpha", ALPHA, 1, &tracker);
        tracker.start({test::info_hash_hex(published.torrent)});
        test::Seeder seeder;
        seeder.seed(published.torrent, source_.str());
        const fs::path pbo = mods_ / "@alpha" / "addons" / "a.pbo";
        bool changed = false;
        auto change = [&] {
            fs::resize_file(pbo, 1000);
            changed = true;
        };
        if (c.before) change();

        int seeding_reports = 0, reports_after_change = 0;
        SyncOptions options;
        options.just_seed = true;
        options.settings = [](lt::settings_pack& pack) {
            // libtorrent may retry a torrent's disk after an error. The test turns that on to show
            // that even then nothing is written into the mod.
            pack.set_int(lt::settings_pack::optimistic_disk_retry, 1);
        };
        options.on_message = [&](const json& message, MessagePipe& ui, TorrentSyncer&) {
            if (message["status"] != "progress") return;
            // By the third seeding report the torrent has been cleaned and resumed.
            if (!changed && message["data"]["msg"] == "Ready to play. Seeding mods..." &&
                ++seeding_reports == 3)
                change();
            // Ample time for libtorrent to retry the disk after one second.
            else if (changed && ++reports_after_change == 8)
                send_command(ui, "terminate");
        };
        LogCapture log;
        const SyncRun run = run_sync({mod("@alpha", published.url)}, options);
        EXPECT_TRUE(run.ok) << log.text();
        EXPECT_GE(reports_after_change, 8);
        // Nothing came from the seeder and the truncated file keeps its 1000 bytes, so nothing was
        // written into the mod.
        EXPECT_EQ(seeder.uploaded(), 0);
        EXPECT_EQ(fs::file_size(pbo), 1000u);
        // The resume data left behind does not vouch for the changed file.
        EXPECT_FALSE(complete_at_next_start("@alpha", published.url));
    }
}

// The resume data in the metadata file lends the torrent its piece state and
// nothing else: libtorrent would also take from it file names (absolute paths
// included), file priorities, web seeds, trackers, peers and limits.
TEST_F(TorrentSyncerTest, ResumeDataLendsTheTorrentOnlyItsPieceState) {
    test::Tracker tracker;
    const Published published = install_complete("@alpha", ALPHA, 1, &tracker);
    tracker.start({test::info_hash_hex(published.torrent)});
    test::Seeder seeder;
    seeder.seed(published.torrent, source_.str());
    // Resume data of a complete, verified install, kept unchanged so that each variant starts from
    // it.
    const std::string clean = metadata("@alpha").get_torrent_resume_data().value();
    const TempDir outside;
    const std::string moved = (outside / "moved.pbo").string();
    const int files = static_cast<int>(ALPHA.size());
    // a.pbo moved outside the mod folder: libtorrent names files by their index.
    lt::entry::list_type mapped;
    for (const std::string& path :
         torrent_file_paths(lt::torrent_info(published.torrent, lt::from_span)))
        mapped.emplace_back(path == "@alpha/addons/a.pbo" ? moved : std::string());
    auto tampered = [&](const std::function<void(lt::entry&)>& change) {
        // Each variant decodes the clean data, changes it and encodes it again.
        lt::entry resume(lt::bdecode(clean));
        change(resume);
        std::string bytes;
        lt::bencode(std::back_inserter(bytes), resume);
        return bytes;
    };
    // Every field that must not be taken from resume data is set at once.
    const std::string everything = tampered([&](lt::entry& resume) {
        resume["mapped_files"] = mapped;
        resume["file_priority"] =
            lt::entry::list_type(files, lt::entry(lt::entry::integer_type{0}));
        resume["piece_priority"] = std::string(64, '\0');
        resume["url-list"] = lt::entry::list_type{lt::entry(server_.url_of("seed/"))};
        resume["trackers"] =
            lt::entry::list_type{lt::entry::list_type{lt::entry("http://127.0.0.9:1/announce")}};
        resume["peers"] = std::string("\x7f\x00\x00\x09\x1a\xe1", 6);
        resume["upload_rate_limit"] = 1;
        resume["download_rate_limit"] = 1;
        resume["max_connections"] = 2;
        resume["max_uploads"] = 2;
    });

    auto store = [&](const std::string& resume) {
        MetadataFile file = metadata("@alpha");
        file.set_torrent_resume_data(resume);
        file.write_data();
    };
    store(everything);
    {
        test::TaskPipe pipe(ACTION);
        TorrentSyncer syncer(pipe.connection, {mod("@alpha", published.url)}, metadata_directory(),
                             0, 0, loopback);
        // Only the params are prepared, with no sync run, so they can be inspected.
        syncer.prepare_libtorrent_params(syncer.mods[0]);
        const lt::add_torrent_params& params = syncer.mods[0].torrent_state->libtorrent_params;
        EXPECT_TRUE(params.renamed_files.empty());
        EXPECT_TRUE(params.file_priorities.empty());
        EXPECT_TRUE(params.piece_priorities.empty());
        EXPECT_TRUE(params.url_seeds.empty());
        EXPECT_TRUE(params.trackers.empty());
        EXPECT_TRUE(params.peers.empty());
        // -1 is add_torrent_params' own default, so none of the stored limits reached the params.
        EXPECT_EQ(params.upload_limit, -1);
        EXPECT_EQ(params.download_limit, -1);
        EXPECT_EQ(params.max_connections, -1);
        EXPECT_EQ(params.max_uploads, -1);
        // The piece state stays: the complete folder needs no check.
        EXPECT_EQ(params.have_pieces.size(), params.ti->num_pieces());
        EXPECT_TRUE(params.have_pieces.all_set());
    }

    // Whole syncs: a file moved out of the mod folder, or no file wanted (a
    // sync that would never end: stopped after a minute).
    const struct {
        const char* what;
        std::function<void(lt::entry&)> change;
    } cases[] = {
        {"a file moved outside", [&](lt::entry& resume) { resume["mapped_files"] = mapped; }},
        {"no file wanted",
         [&](lt::entry& resume) {
             resume["file_priority"] =
                 lt::entry::list_type(files, lt::entry(lt::entry::integer_type{0}));
         }},
    };
    // Each variant is stored and a whole sync is run on it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store(tampered(c.change));
        int reports = 0;
        SyncOptions options;
        options.on_message = [&](const json& message, MessagePipe& ui, TorrentSyncer&) {
            // Terminate at the 60th progress report only bounds a sync that would not end.
            if (message["status"] == "progress" && ++reports == 60) send_command(ui, "terminate");
        };
        LogCapture log;
        const SyncRun run = run_sync({mod("@alpha", published.url)}, options);
        EXPECT_TRUE(run.ok) << log.text();
        // The sync ended by itself, so the terminate was never needed.
        EXPECT_FALSE(log.contains("TorrentSyncer wants termination"));
        // Nothing was written to the mapped path, nothing was downloaded, and the mod stays
        // complete in place.
        EXPECT_FALSE(fs::exists(moved));
        EXPECT_EQ(tree(mods_ / "@alpha"), tree(source_ / "@alpha"));
        EXPECT_EQ(seeder.uploaded(), 0);
        EXPECT_TRUE(complete_at_next_start("@alpha", published.url));
    }
}

// Two records of one folder in one sync would clean out each other's files
// (and libtorrent refuses the same torrent twice): refused before anything
// is prepared.
TEST_F(TorrentSyncerTest, OneFolderTwiceInOneSyncIsRefusedBeforeAnythingIsPrepared) {
    // Both the same address twice and two addresses for @alpha are refused with the same message
    // before any torrent is prepared, and @alpha stays complete.
    const Published alpha = install_complete("@alpha", ALPHA, 1);
    const std::string other = server_.put("@alpha-2.torrent", publish("@alpha", BETA, 2));
    for (const std::string& second : {alpha.url, other}) {
        SCOPED_TRACE(second);
        LogCapture log;
        test::TaskPipe pipe(ACTION);
        TorrentSyncer syncer(pipe.connection, {mod("@alpha", alpha.url), mod("@alpha", second)},
                             metadata_directory(), 0, 0, loopback);
        EXPECT_FALSE(syncer.sync());
        EXPECT_TRUE(syncer.session.get_torrents().empty());
        EXPECT_EQ(pipe.messages(),
                  (std::vector<json>{METADATA_PROGRESS,
                                     test::reject_message(
                                         ACTION,
                                         "The mod folder @alpha is given twice for one sync.\n\n"
                                         "Contact the master server owner to fix this issue.\n")}));
        EXPECT_TRUE(complete_at_next_start("@alpha", alpha.url));
    }
}

constexpr std::int64_t MIB = 1024 * 1024;
// BIG needs 6 MiB in all, 3 MiB per file.
const test::FileSizes BIG = {{"addons/a.pbo", 3 * MIB}, {"addons/b.pbo", 3 * MIB}};

// The sync starts only when the disk that holds the mods has room for what
// the torrents still have to write, and what lies on it already counts.
TEST_F(TorrentSyncerTest, DiskWithoutRoomForTheDownloadIsRefusedBeforeItStarts) {
    // 6 MiB to write on a 4 MiB disk is refused. With a.pbo already there only 3 MiB remain, which
    // a 7 MiB disk holds, and exactly those 3 MiB are downloaded.
    if (!test::SmallDisk::can_mount()) GTEST_SKIP() << "mounting a small file system needs root";
    test::Tracker tracker;
    const std::string torrent = publish("@big", BIG, 4, &tracker);
    tracker.start({test::info_hash_hex(torrent)});
    const std::string url = server_.put("@big.torrent", torrent);
    test::Seeder seeder;
    seeder.seed(torrent, source_.str());
    const struct {
        const char* what;
        std::uint64_t disk;
        bool half_on_disk;
        bool starts;
    } cases[] = {{"nothing on a disk of 4 MiB", 4 * MIB, false, false},
                 {"half on a disk of 7 MiB", 7 * MIB, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(metadata_directory());
        const test::SmallDisk disk(c.disk);
        if (c.half_on_disk) {
            fs::create_directories(disk.path() / "@big" / "addons");
            fs::copy_file(source_ / "@big" / "addons" / "a.pbo",
                          disk.path() / "@big" / "addons" / "a.pbo");
        }
        const std::int64_t uploaded = seeder.uploaded();
        LogCapture log;
        // This Mod lies on the small disk rather than in mods_.
        const SyncRun run = run_sync({Mod("@big", false, disk.str(), url)});
        if (c.starts) {
            ASSERT_TRUE(run.ok) << log.text();
            EXPECT_EQ(tree(disk.path() / "@big"), tree(source_ / "@big"));
            EXPECT_EQ(seeder.uploaded() - uploaded, 3 * MIB);
            continue;
        }
        EXPECT_FALSE(run.ok);
        // The text names the canonical folder, the mods, what is needed, what is free and the
        // difference to free up.
        EXPECT_EQ(
            run.messages,
            (std::vector<json>{
                METADATA_PROGRESS,
                test::reject_message(
                    ACTION, "There is not enough free space on the disk for the mods.\n\nFolder: " +
                                fs::canonical(disk.path()).string() +
                                "\nMods: @big\nThe download still needs 6.0 MB, but only 4.0 MB "
                                "is free on that disk.\n\nFree up at least 2.0 MB there, or choose "
                                "another mods folder in OPTIONS, then try again.\n")}))
            << log.text();
        EXPECT_EQ(seeder.uploaded(), uploaded);
        // Nothing was written on the small disk.
        EXPECT_TRUE(tree(disk.path() / "@big").empty());
    }
}

// A disk that another program fills while the mods download: the sync stops
// before it is full, or once it is, and says so in place of libtorrent's
// "file too short"; what was downloaded stays for the next sync.
TEST_F(TorrentSyncerTest, DiskFillingUpDuringTheDownloadStopsItWithTheDisksText) {
    // An 8 MiB disk and 512 KiB/s from the seeder, so the disk is filled mid-download, as soon as
    // progress shows, leaving 1 MiB or nothing.
    if (!test::SmallDisk::can_mount()) GTEST_SKIP() << "mounting a small file system needs root";
    test::Tracker tracker;
    const std::string torrent = publish("@big", BIG, 4, &tracker);
    tracker.start({test::info_hash_hex(torrent)});
    const std::string url = server_.put("@big.torrent", torrent);
    test::Seeder seeder;
    seeder.seed(torrent, source_.str());
    seeder.set_upload_limit(512 * 1024);
    const struct {
        const char* what;
        std::uint64_t left;
    } cases[] = {{"1 MiB left", MIB}, {"nothing left", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(metadata_directory());
        const test::SmallDisk disk(8 * MIB);
        bool filled = false;
        int reports = 0;
        SyncOptions options;
        options.on_message = [&](const json& message, MessagePipe& ui, TorrentSyncer&) {
            if (message["status"] != "progress") return;
            if (!filled && message["percentage"] > 0.0) {
                // Stands for another program's writes, leaving c.left bytes free.
                disk.fill_leaving(c.left);
                filled = true;
            }
            // A sync that never ends is stopped: the test then fails below.
            if (++reports == 120) send_command(ui, "terminate");
        };
        LogCapture log;
        const SyncRun run = run_sync({Mod("@big", false, disk.str(), url)}, options);
        EXPECT_FALSE(run.ok);
        const std::vector<json> rejects = run.with_status("reject");
        ASSERT_EQ(rejects.size(), 1u) << log.text();
        const std::string msg = rejects[0]["data"].value("msg", "");
        EXPECT_TRUE(msg.starts_with("The download was stopped: the disk is ")) << msg;
        EXPECT_NE(msg.find("\n\nFolder: " + fs::canonical(disk.path()).string() + "\nMods: @big\n"),
                  std::string::npos)
            << msg;
        EXPECT_TRUE(msg.ends_with(
            "What was downloaded so far is kept, and the download goes on from there.\n"))
            << msg;
        // The sync stopped itself before the guard's terminate.
        EXPECT_LT(reports, 120);
        // The mod stays dirty, so the next sync goes on from what was downloaded.
        EXPECT_TRUE(metadata("@big").get_dirty());
    }
}

// A torrent whose data never verifies, from a web seed that serves other
// bytes or answers 404 and no peer, is reported naming the mod once the
// watch's bound has passed, in place of "0.00% complete" for as long as the
// sync runs.
TEST_F(TorrentSyncerTest, TorrentWhoseDataNeverVerifiesIsReportedNamingTheMod) {
    const TempDir served;
    // Serves files from served by relative path and answers 404 for anything missing.
    test::HttpServer seed_server([&](httplib::Server& s) {
        s.Get(R"(/seed/(.+))", [&](const httplib::Request& req, httplib::Response& res) {
            const fs::path file = served / req.matches[1].str();
            if (!fs::is_regular_file(file)) {
                res.status = 404;
                return;
            }
            res.set_content(read_file(file), "application/octet-stream");
        });
    });
    test::write_random_files(source_ / "@alpha", ALPHA, 1);
    const std::string seed_url = seed_server.url("/seed/");
    // The torrent of source_'s files is made with seed_url as its web seed; no tracker or seeder
    // is started.
    const std::string torrent =
        read_file(create_torrent((source_ / "@alpha").string(), {},
                                 (local_ / "alpha.torrent").string(), std::nullopt, {seed_url}));
    const std::string url = server_.put("@alpha.torrent", torrent);
    const struct {
        const char* what;
        unsigned served_seed;  // 0: nothing served
        std::string detail;
    } cases[] = {{"web seed serving other data", 9, "check"},
                 {"web seed answering 404", 0, "Web seed " + seed_url + ": 404"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(served / "@alpha");
        fs::remove_all(mods_ / "@alpha");
        fs::remove_all(metadata_directory());
        // The served files come from another random seed, so their bytes never match the torrent's
        // hashes.
        if (c.served_seed) test::write_random_files(served / "@alpha", ALPHA, c.served_seed);
        int reports = 0;
        SyncOptions options;
        // Tight watch limits, so the watch's bound passes well within the run.
        options.watch_limits = {3, 2s};
        options.on_message = [&](const json& message, MessagePipe& ui, TorrentSyncer&) {
            if (message["status"] == "progress" && ++reports == 120) send_command(ui, "terminate");
        };
        LogCapture log;
        const SyncRun run = run_sync({mod("@alpha", url)}, options);
        EXPECT_FALSE(run.ok);
        const std::vector<json> rejects = run.with_status("reject");
        ASSERT_EQ(rejects.size(), 1u) << log.text();
        const std::string msg = rejects[0]["data"].value("msg", "");
        // The reject names the mod and, in its detail, the hash check or the web seed's 404.
        EXPECT_TRUE(msg.starts_with("The mod @alpha cannot be downloaded: ")) << msg;
        EXPECT_NE(msg.find(c.detail), std::string::npos) << msg;
        EXPECT_TRUE(msg.ends_with("\nContact the master server owner to fix this issue.\n"));
        EXPECT_LT(reports, 120);
        EXPECT_TRUE(metadata("@alpha").get_dirty());
    }
}

}  // namespace
}  // namespace veltmark
