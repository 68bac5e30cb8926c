/*
 * Runs make_torrent end to end against a local SSH server. It makes torrents for the mods that are
 * not up to date, asks for confirmation over the task pipe, uploads the torrents (with signatures
 * when a key is set), replaces metadata.json, waits, and deletes the replaced torrents.
 * PublishTest rebuilds the server files and local folders through reset_server, and environment()
 * supplies a fixed clock and a sleep that only records its argument. The tests cover the order of
 * server changes, doing nothing without confirmation, refusals of bad settings, a cut at every
 * server change, and a player downloading the new torrent from the publisher.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "publish/make_torrent.h"
#include "support/fakes/task_messages.h"
#include "support/http_server.h"
#include "support/sshd_server.h"
#include "support/swarm.h"
#include "support/temp_dir.h"
#include "sync/message_handler.h"
#include "sync/metadata_file.h"
#include "sync/metadata_freshness.h"
#include "sync/sync_task.h"
#include "sync/torrent_timestamp.h"
#include "tasks/message_names.h"
#include "update/executable_archive.h"
#include "utils/signature.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using ordered = nlohmann::ordered_json;
using test::SshdServer;

// A fixed clock for every run, so the new torrents' stamp is create_timestamp(NOW) and known in
// advance.
constexpr double NOW = 1700000000;
// Both stamps already appear on the server. @bravo has torrents under OLD and OLDER, but the
// fetched document names only OLDER.
const std::string OLD = "2016-05-01_1462104000";
const std::string OLDER = "2017-01-02_1483358400";

// Keys out of alphabetical order, @bravo in a server's and a hidden server's
// mods, and a mod whose name begins like @bravo.
const std::string FETCHED = R"({
    "protocol": "1.0",
    "refresh": 600,
    "launcher": {"foldername": "Launcher", "version": "1.16.0", "torrent-timestamp": ")" +
                            OLD + R"("},
    "mods": [
        {"foldername": "@alpha", "torrent-timestamp": ")" +
                            OLD + R"(", "full_name": "Alpha"},
        {"full_name": "Bravo", "foldername": "@bravo", "torrent-timestamp": ")" +
                            OLDER + R"("},
        {"foldername": "@bravo2", "torrent-timestamp": ")" +
                            OLD + R"(", "full_name": "Bravo 2"}
    ],
    "servers": [{"name": "Main", "mods": [{"foldername": "@bravo", "torrent-timestamp": ")" +
                            OLDER + R"("}]}],
    "hidden_servers": [{"name": "Test", "mods": [{"foldername": "@bravo", "torrent-timestamp": ")" +
                            OLDER + R"("}]}]
})";

// The torrents before publication. Both @bravo torrents and the launcher's must be removed, while
// @bravo2's must stay even though its name begins with @bravo.
const std::vector<std::string> OLD_TORRENTS = {
    "@alpha-" + OLD + ".torrent",  "@bravo-" + OLD + ".torrent",   "@bravo-" + OLDER + ".torrent",
    "@bravo2-" + OLD + ".torrent", "Launcher-" + OLD + ".torrent",
};

class PublishTest : public ::testing::Test {
  protected:
    // When SetUp skips, server_ stays null; gtest does not run the test body after GTEST_SKIP in
    // SetUp.
    void SetUp() override {
        if (auto why = SshdServer::unavailable_reason()) GTEST_SKIP() << *why;
        server_ = std::make_unique<SshdServer>();
        for (const std::string name : {"@alpha", "@bravo", "@bravo2"})
            test::write_file(mods_dir() / name / "addons" / "data.pbo", name + " data");
        const fs::path exe = mods_dir() / "Launcher" / "VeltmarkLauncher.exe";
        test::write_file(exe, "not really a program");
        // The launcher folder holds an executable with a version entry appended. The 1.17.0 that
        // the confirmation shows and metadata.json receives is read from it.
        archive::append_archive(exe.string(),
                                {{archive::VERSION_ENTRY_NAME, "version = \"1.17.0\"\n"}});
        reset_server();
    }

    fs::path mods_dir() const { return local_ / "mods"; }
    fs::path launcher_dir() const { return local_ / "launcher"; }
    fs::path meta_dir() const { return local_ / "meta"; }
    fs::path torrents() const { return server_->root() / "torrents"; }
    fs::path metadata() const { return server_->root() / "metadata" / "metadata.json"; }
    std::string timestamp() const { return create_timestamp(NOW); }

    // Puts the fetched document and OLD_TORRENTS back on the server and empties the local launcher
    // and metadata folders, so each loop iteration starts from the same state.
    void reset_server() {
        fs::remove_all(server_->root() / "metadata");
        fs::remove_all(torrents());
        server_->put("metadata/metadata.json", FETCHED);
        for (const auto& name : OLD_TORRENTS) server_->put("torrents/" + name, "old " + name);
        fs::remove_all(launcher_dir());
        fs::remove_all(meta_dir());
        fs::create_directories(launcher_dir());
        fs::create_directories(meta_dir());
    }

    PublishEnvironment environment() {
        PublishEnvironment e;
        // The server's known_hosts file lets the connection check the host key;
        // RefusalsLeaveTheServerUntouched swaps in an empty file to provoke a refusal.
        e.settings.remote = {"127.0.0.1", SshdServer::USER, server_->password(), server_->port(),
                             server_->known_hosts_file()};
        e.settings.metadata_path = (server_->root() / "metadata").string();
        e.settings.torrents_path = torrents().string();
        // torrent_delay is the wait before deleting old torrents. The sleep below records it
        // instead of sleeping, so slept_ must end as {3}.
        e.settings.torrent_delay = 3;
        e.settings.tracker_urls = {"http://127.0.0.1:1/announce"};
        e.metadata_directory = meta_dir().string();
        e.torrent_url_base = "http://127.0.0.1:1/torrents/";
        e.launcher_name = "Veltmark Launcher";
        e.executable_name = "VeltmarkLauncher";
        e.now = [] { return NOW; };
        e.sleep = [this](double seconds) { slept_.push_back(seconds); };
        return e;
    }

    // @alpha and @bravo2 match their torrents; @bravo and the launcher changed.
    std::vector<Mod> mods() const {
        std::vector<Mod> out;
        for (const auto& [name, complete] : std::vector<std::pair<std::string, bool>>{
                 {"@alpha", true}, {"@bravo", false}, {"@bravo2", true}, {"Launcher", false}}) {
            // up_to_date decides which mods get new torrents. is_launcher marks the entry whose
            // version goes into the document's launcher map.
            Mod mod(name, false, mods_dir().string());
            mod.up_to_date = complete;
            mod.is_launcher = name == "Launcher";
            out.push_back(mod);
        }
        return out;
    }

    // Every file below the server's folder with its content.
    std::map<std::string, std::string> server_files() const {
        std::map<std::string, std::string> out;
        // Keyed by path relative to the server root, so a before/after comparison catches added,
        // removed and changed files alike.
        for (const auto& entry : fs::recursive_directory_iterator(server_->root()))
            if (entry.is_regular_file())
                out[fs::relative(entry.path(), server_->root()).string()] =
                    test::read_file(entry.path());
        return out;
    }

    std::set<std::string> torrent_names() const {
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(torrents()))
            out.insert(entry.path().filename().string());
        return out;
    }

    // Reduces each message to one string: the status for anything other than progress, "? " plus
    // the title for a question, and otherwise the progress text.
    static std::vector<std::string> texts_of(const std::vector<json>& messages) {
        std::vector<std::string> out;
        for (const auto& m : messages) {
            if (m.at("status") != "progress") {
                out.push_back(m.at("status").get<std::string>());
            } else if (auto question = special_message_of(m.at("data"))) {
                out.push_back("? " + question->params.at("title").get<std::string>());
            } else {
                out.push_back(m.at("data").at("msg").get<std::string>());
            }
        }
        return out;
    }

    test::TempDir local_;
    std::unique_ptr<SshdServer> server_;
    std::vector<double> slept_;
};

// A user's reply to a yes/no question. Tests queue it on the pipe before make_torrent runs, so the
// question finds its answer waiting.
json answer(bool yes) {
    return {{message::COMMAND, YES_NO_ANSWER}, {message::PARAMS, YesNoAnswer{yes}}};
}

TEST_F(PublishTest, OnlyTheChangedModsAreRepublishedAndTheirOldTorrentsRemoved) {
    const SigningKeys keys = generate_signing_keys();
    // Runs once without and once with a signing key. Signing adds a .sig beside each upload and a
    // published date, and writes digests into metadata.json.
    for (const bool signing : {false, true}) {
        SCOPED_TRACE(signing ? "with a signing key" : "without a signing key");
        reset_server();
        slept_.clear();
        PublishEnvironment env = environment();
        if (signing) {
            env.settings.signing_key_file = (local_ / "signing.key").string();
            test::write_file(env.settings.signing_key_file, keys.private_key + "\n");
        }
        std::vector<std::string> changes;
        // The observer receives each server change as a request name and a path; the changes are
        // kept as "request filename" strings to check their order below.
        env.observer = [&](std::string_view request, const std::string& path) {
            changes.push_back(std::string(request) + " " + fs::path(path).filename().string());
        };

        test::TaskPipe pipe("make_torrent");
        pipe.ends.second->send(answer(true));
        make_torrent(pipe.connection, launcher_dir().string(), mods(), env);
        const auto messages = pipe.messages();

        const std::string bravo = "@bravo-" + timestamp() + ".torrent";
        const std::string launcher = "Launcher-" + timestamp() + ".torrent";
        EXPECT_EQ(texts_of(messages),
                  (std::vector<std::string>{"Creating file: " + bravo, "Creating file: " + launcher,
                                            "? confirm_upload_mods", "Connecting to the server...",
                                            "Fetching metadata.json...", "Pushing new torrents...",
                                            "Updating modified metadata.json...",
                                            "Waiting 3 seconds...", "Deleting old torrents...",
                                            "Updating the mods is done!", "resolve"}));
        // 11 messages: two creations, the question, six progress steps from connecting to
        // deleting, the done message and resolve.
        ASSERT_EQ(messages.size(), 11u);
        // Creation progress is the share of torrents made so far: 1 of 2 gives 0.5, and 2 of 2
        // gives 1.0.
        EXPECT_DOUBLE_EQ(messages[0].at("percentage").get<double>(), 0.5);
        EXPECT_DOUBLE_EQ(messages[1].at("percentage").get<double>(), 1.0);
        const std::string question =
            special_message_of(messages[2].at("data"))->params.at("text").get<std::string>();
        // The question lists the changed mods, with the launcher followed by the version read from
        // its executable.
        EXPECT_NE(question.find("updated:\n\n@bravo\nLauncher (1.17.0)\n\nClick OK"),
                  std::string::npos)
            << question;
        EXPECT_EQ(messages.back().at("data"),
                  json({{"msg", "Torrents created: 2"}, {"mods_created", 2}}));
        EXPECT_EQ(slept_, std::vector<double>{3});

        // The other mods' torrents stay, @ModA2's included.
        std::set<std::string> expected = {"@alpha-" + OLD + ".torrent",
                                          "@bravo2-" + OLD + ".torrent", bravo, launcher};
        if (signing) expected.insert({bravo + ".sig", launcher + ".sig"});
        EXPECT_EQ(torrent_names(), expected);
        for (const std::string& name : {bravo, launcher}) {
            const std::string local = test::read_file(launcher_dir() / name);
            EXPECT_EQ(test::read_file(torrents() / name), local);
            if (signing) {
                EXPECT_TRUE(verify_detached(keys.public_key, local,
                                            test::read_file(torrents() / (name + ".sig"))));
            }
        }
        // The torrent's content carries the launcher name from the environment together with the
        // mod's folder.
        EXPECT_NE(
            test::read_file(torrents() / bravo).find("Veltmark Launcher dependency on mod @bravo"),
            std::string::npos);

        const std::string published = test::read_file(metadata());
        EXPECT_NE(published.back(), '\n');
        const ordered document = ordered::parse(published);
        std::vector<std::string> keys_in_order;
        for (const auto& item : document.items()) keys_in_order.push_back(item.key());
        std::vector<std::string> expected_keys = {"protocol", "refresh", "launcher",
                                                  "mods",     "servers", "hidden_servers"};
        // A signed document is dated, past any earlier one.
        if (signing) expected_keys.push_back("published");
        // Keys keep the fetched document's order, and a signed document gains "published" at the
        // end.
        EXPECT_EQ(keys_in_order, expected_keys);
        // The published date equals NOW because the fetched document has no earlier date that
        // would need to be exceeded.
        if (signing) EXPECT_EQ(document["published"], static_cast<std::int64_t>(NOW));
        EXPECT_EQ(document["launcher"]["version"], "1.17.0");
        EXPECT_EQ(document["launcher"]["torrent-timestamp"], timestamp());
        EXPECT_EQ(document["mods"][0]["torrent-timestamp"], OLD);
        EXPECT_EQ(document["mods"][1]["torrent-timestamp"], timestamp());
        // @bravo's map keeps full_name as its first key, as in the fetched text.
        EXPECT_EQ(document["mods"][1].begin().key(), "full_name");
        EXPECT_EQ(document["mods"][2]["torrent-timestamp"], OLD);
        EXPECT_EQ(document["servers"][0]["mods"][0]["torrent-timestamp"], timestamp());
        EXPECT_EQ(document["hidden_servers"][0]["mods"][0]["torrent-timestamp"], timestamp());
        // The replaced document stays on the server as metadata.json_bak.
        EXPECT_EQ(test::read_file(metadata().string() + "_bak"), FETCHED);
        // Signed, every map names the digest of its torrent: the new ones', and
        // the others' as they lie on the server.
        auto digest_of = [&](const std::string& name) -> ordered {
            // Unsigned, no map carries a digest, so the expected value is null.
            if (!signing) return nullptr;
            return torrent_sha256(test::read_file(torrents() / name));
        };
        auto named = [](const ordered& map) { return map.value("torrent-sha256", ordered()); };
        EXPECT_EQ(named(document["launcher"]), digest_of(launcher));
        EXPECT_EQ(named(document["mods"][0]), digest_of("@alpha-" + OLD + ".torrent"));
        EXPECT_EQ(named(document["mods"][1]), digest_of(bravo));
        EXPECT_EQ(named(document["mods"][2]), digest_of("@bravo2-" + OLD + ".torrent"));
        EXPECT_EQ(named(document["servers"][0]["mods"][0]), digest_of(bravo));
        EXPECT_EQ(named(document["hidden_servers"][0]["mods"][0]), digest_of(bravo));
        if (signing) {
            EXPECT_TRUE(verify_detached(keys.public_key, published,
                                        test::read_file(metadata().string() + ".sig")));
        }

        // New torrents, each followed by its signature, then the document and
        // its signature; old torrents only afterwards.
        std::vector<std::string> moved_in, removed_after_document;
        bool document_in = false;
        for (const std::string& change : changes) {
            // Uploads are renamed in from a .tmp name. substr from 7 skips "rename " and stops at
            // ".tmp", leaving the name the file takes.
            if (change.rfind("rename ", 0) == 0 && change.find(".tmp") != std::string::npos) {
                moved_in.push_back(change.substr(7, change.find(".tmp") - 7));
                if (moved_in.back() == "metadata.json") document_in = true;
            }
            // A torrent may be removed only after metadata.json has been renamed in, so players
            // never find a document that names a deleted torrent.
            if (change.rfind("remove ", 0) == 0 && change.find(".torrent") != std::string::npos) {
                EXPECT_TRUE(document_in) << change << " before metadata.json was replaced";
            }
        }
        std::vector<std::string> order =
            signing ? std::vector<std::string>{bravo,           bravo + ".sig",
                                               launcher,        launcher + ".sig",
                                               "metadata.json", "metadata.json.sig"}
                    : std::vector<std::string>{bravo, launcher, "metadata.json"};
        EXPECT_EQ(moved_in, order);

        // The publisher's local metadata for @bravo is marked complete and points at the new
        // torrent's URL. @alpha got no torrent, so it has no metadata file.
        MetadataFile meta("@bravo", meta_dir().string());
        meta.read_data();
        EXPECT_TRUE(meta.get_force_creator_complete());
        EXPECT_FALSE(meta.get_dirty());
        EXPECT_EQ(meta.get_torrent_url(), "http://127.0.0.1:1/torrents/" + bravo);
        EXPECT_FALSE(fs::exists(MetadataFile("@alpha", meta_dir().string()).get_file_name()));
    }
}

TEST_F(PublishTest, NothingChangesOnTheServerWithoutConfirmation) {
    struct Case {
        const char* name;
        std::vector<json> commands;
        bool all_complete;
        std::vector<std::string> messages;
        json resolved;
    };
    const std::string bravo = "Creating file: @bravo-" + timestamp() + ".torrent";
    const std::string launcher = "Creating file: Launcher-" + timestamp() + ".torrent";
    // Terminating, or sending an unrelated command and then terminating, ends the task without a
    // final message. Answering no resolves with nothing uploaded. With every mod up to date, no
    // question is asked at all.
    const Case cases[] = {
        {"terminate",
         {{{message::COMMAND, message::TERMINATE}}},
         false,
         {bravo, launcher, "? confirm_upload_mods"},
         nullptr},
        {"answered no",
         {answer(false)},
         false,
         {bravo, launcher, "? confirm_upload_mods", "resolve"},
         {{"msg", "Torrents created: 2, none uploaded."}, {"mods_created", 0}}},
        {"other commands are no answer",
         {{{message::COMMAND, "torrent_settings"}}, {{message::COMMAND, message::TERMINATE}}},
         false,
         {bravo, launcher, "? confirm_upload_mods"},
         nullptr},
        {"every mod complete",
         {answer(true)},
         true,
         {"resolve"},
         {{"msg", "Torrents created: 0"}, {"mods_created", 0}}},
    };
    // Taken once, because every case must leave the server exactly as the fixture set it.
    const auto before = server_files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TaskPipe pipe("make_torrent");
        for (const auto& command : c.commands) pipe.ends.second->send(command);
        std::vector<Mod> list = mods();
        if (c.all_complete)
            for (auto& m : list) m.up_to_date = true;
        make_torrent(pipe.connection, launcher_dir().string(), list, environment());
        const auto messages = pipe.messages();
        EXPECT_EQ(texts_of(messages), c.messages);
        if (!c.resolved.is_null()) {
            EXPECT_EQ(messages.back().at("data"), c.resolved);
        }
        EXPECT_EQ(server_files(), before);
        EXPECT_TRUE(fs::is_empty(meta_dir())) << "no mod is marked complete";
    }
}

TEST_F(PublishTest, RefusalsLeaveTheServerUntouched) {
    struct Case {
        const char* name;
        std::function<void(PublishEnvironment&)> setup;
        json reject;  // null: the task throws
    };
    // Cases with a reject message must end the task with that reject. The host-key and password
    // cases throw RemoteError out of make_torrent instead.
    const Case cases[] = {
        {"no metadata.json on the server",
         [&](PublishEnvironment&) { fs::remove(metadata()); },
         {{"msg", "Could not fetch file from the server:\n" + metadata().string()}}},
        {"no trackers",
         [](PublishEnvironment& e) { e.settings.tracker_urls.clear(); },
         {{"msg", "torrent_tracker_urls cannot be empty!"}}},
        {"unknown host key",
         [&](PublishEnvironment& e) {
             e.settings.remote.known_hosts_file = (local_ / "empty_known_hosts").string();
             test::write_file(e.settings.remote.known_hosts_file, "");
         },
         nullptr},
        {"wrong password", [](PublishEnvironment& e) { e.settings.remote.password += "x"; },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_server();
        PublishEnvironment env = environment();
        c.setup(env);
        const auto before = server_files();
        test::TaskPipe pipe("make_torrent");
        pipe.ends.second->send(answer(true));
        if (c.reject.is_null()) {
            EXPECT_THROW(make_torrent(pipe.connection, launcher_dir().string(), mods(), env),
                         RemoteError);
        } else {
            make_torrent(pipe.connection, launcher_dir().string(), mods(), env);
            const auto messages = pipe.messages();
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ(messages.back().at("status"), "reject");
            EXPECT_EQ(messages.back().at("data"), c.reject);
        }
        EXPECT_EQ(server_files(), before);
        EXPECT_TRUE(fs::is_empty(meta_dir())) << "no mod is marked complete";
    }
}

// Wherever the connection breaks, players find a metadata.json (the old or
// the new one) whose torrents are all on the server.
TEST_F(PublishTest, ACutConnectionNeverLeavesABrokenMaster) {
    const std::string published_name = "@bravo-" + timestamp() + ".torrent";
    int cut_points = 0;
    bool finished = false;
    // Each iteration cuts the connection at a later server change, counted by the observer, until
    // a run finishes without reaching its cut point; there are at most 99 tries.
    for (int cut_at = 1; !finished && cut_at < 100; ++cut_at) {
        SCOPED_TRACE("cut before server change " + std::to_string(cut_at));
        reset_server();
        PublishEnvironment env = environment();
        int seen = 0;
        env.observer = [&](std::string_view, const std::string&) {
            // Cuts the SSH link when the cut_at-th server change is reported.
            if (++seen == cut_at) server_->cut_connections();
        };
        test::TaskPipe pipe("make_torrent");
        pipe.ends.second->send(answer(true));
        try {
            make_torrent(pipe.connection, launcher_dir().string(), mods(), env);
            finished = true;
            EXPECT_LT(seen, cut_at) << "the cut went unnoticed";
        } catch (const RemoteError&) {
            ++cut_points;
            EXPECT_TRUE(fs::is_empty(meta_dir())) << "no mod is marked complete";
        }
        ASSERT_TRUE(fs::exists(metadata())) << "players find no metadata.json";
        const std::string text = test::read_file(metadata());
        const json document = json::parse(text);
        // Collects every folder and stamp the current document names, launcher included, to check
        // that each torrent exists.
        std::vector<std::pair<std::string, std::string>> named = {
            {"Launcher", document["launcher"]["torrent-timestamp"]}};
        for (const auto& m : document["mods"])
            named.emplace_back(m["foldername"], m["torrent-timestamp"]);
        for (const auto& [folder, stamp] : named)
            EXPECT_TRUE(fs::exists(torrents() / (folder + "-" + stamp + ".torrent")))
                << folder << " names a torrent that is missing";
        if (!finished) {
            // A broken run leaves either the fetched text unchanged or a document that already
            // carries the new stamp.
            EXPECT_TRUE(text == FETCHED || text.find(timestamp()) != std::string::npos);
        }
    }
    EXPECT_TRUE(finished);
    // Uploads of two torrents, the document's save and the deletions.
    EXPECT_GE(cut_points, 10);
    EXPECT_TRUE(fs::exists(torrents() / published_name));
}

// The publisher's launcher seeds what it has just published, and a player's
// launcher downloads it from there through the tracker the torrent names.
TEST_F(PublishTest, APlayerDownloadsTheNewTorrentFromThePublisher) {
    // Random files of 400000 and 90 bytes give the download real pieces to move.
    test::write_random_files(mods_dir() / "@bravo", {{"addons/b.pbo", 400000}, {"mod.cpp", 90}});
    test::Tracker tracker;
    test::HttpServer http([&](httplib::Server& s) {
        // Serves files from the server's torrents folder over HTTP and answers 404 for anything
        // else; torrent_url_base points here.
        s.Get(R"(/torrents/(.+))", [&](const httplib::Request& req, httplib::Response& res) {
            const fs::path file = torrents() / req.matches[1].str();
            if (!fs::is_regular_file(file)) {
                res.status = 404;
                return;
            }
            res.set_content(test::read_file(file), "application/x-bittorrent");
        });
    });
    PublishEnvironment env = environment();
    env.settings.tracker_urls = {tracker.announce_url()};
    env.torrent_url_base = http.url("/torrents/");
    std::vector<Mod> list = mods();
    // Only @bravo is out of date, so exactly one torrent is created.
    for (Mod& m : list) m.up_to_date = m.foldername != "@bravo";

    test::TaskPipe publish("make_torrent");
    publish.ends.second->send(answer(true));
    make_torrent(publish.connection, launcher_dir().string(), list, env);
    ASSERT_EQ(publish.messages().back().at("data").at("mods_created"), 1);
    const std::string name = "@bravo-" + timestamp() + ".torrent";
    // The tracker starts with the info hash of the uploaded torrent file.
    tracker.start({info_hash_hex(test::read_file(torrents() / name))});

    Mod published("@bravo", false, mods_dir().string(), env.torrent_url_base + name);
    auto sync_environment = [](const std::string& address, const fs::path& meta) {
        SyncTaskEnvironment e;
        e.session_settings = [address](lt::settings_pack& pack) {
            test::loopback_settings(pack, address);
        };
        e.metadata_directory = meta.string();
        return e;
    };
    // The publisher: a seeding sync of the mod it marked complete.
    test::TaskPipe seeding("sync");
    std::atomic<bool> seeding_ended = false;
    std::thread seeder([&] {
        // Marked up to date and synced with the seeding flag set, the publisher's copy is shared,
        // not downloaded; it runs until it is sent TERMINATE.
        published.up_to_date = true;
        sync_all(seeding.connection, {published}, 0, 0, true,
                 sync_environment("127.0.0.2", meta_dir()));
        seeding_ended = true;
    });

    const fs::path player = local_ / "player";
    fs::create_directories(player / "mods");
    fs::create_directories(player / "meta");
    Mod wanted("@bravo", false, (player / "mods").string(), env.torrent_url_base + name);
    wanted.up_to_date = false;
    test::TaskPipe download("sync");
    std::atomic<bool> downloaded = false;
    std::thread downloader([&] {
        sync_all(download.connection, {wanted}, 0, 0, false,
                 sync_environment("127.0.0.3", player / "meta"));
        downloaded = true;
    });
    // Only a guard against a hang: a download that never ends is asked to stop.
    const auto hang_bound = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!downloaded && std::chrono::steady_clock::now() < hang_bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!downloaded) {
        ADD_FAILURE() << "the download did not end";
        download.ends.second->send({{message::COMMAND, message::TERMINATE}});
    }
    downloader.join();
    // The seeder is stopped only after the player's sync has ended, so it keeps seeding for the
    // whole download.
    seeding.ends.second->send({{message::COMMAND, message::TERMINATE}});
    seeder.join();

    const auto messages = download.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().at("status"), "resolve") << messages.back().dump();
    EXPECT_EQ(messages.back().at("data").at("msg"), "Downloading mods finished.");
    EXPECT_TRUE(seeding_ended);
    // Each file the player received must equal the publisher's, byte for byte.
    for (const std::string file : {"addons/b.pbo", "mod.cpp"})
        EXPECT_EQ(test::read_file(player / "mods" / "@bravo" / file),
                  test::read_file(mods_dir() / "@bravo" / file))
            << file;
}

}  // namespace
}  // namespace veltmark
