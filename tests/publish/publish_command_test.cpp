// The headless publishing command, run as administrators and their CI run it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "support/run_process.h"
#include "support/sshd_server.h"
#include "support/temp_dir.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using test::SshdServer;

// The @bravo torrent already on the server; the tests check whether it was replaced or kept.
const std::string OLD_TORRENT = "@bravo-2016-05-01_1462104000.torrent";

TEST(PublishCommand, UploadsOnlyWhenConfirmedByTheFlag) {
    if (auto why = SshdServer::unavailable_reason()) GTEST_SKIP() << *why;
    SshdServer server;
    const test::TempDir local;
    test::write_file(local / "mods" / "@bravo" / "addons" / "b.pbo", "bravo data");
    test::write_file(local / "mods" / "@alpha" / "addons" / "a.pbo", "alpha data");
    const std::string document =
        json({{"protocol", "1.0"},
              {"mods",
               {{{"foldername", "@alpha"}, {"torrent-timestamp", "2016-05-01_1462104000"}},
                {{"foldername", "@bravo"}, {"torrent-timestamp", "2016-05-01_1462104000"}}}},
              {"servers", json::array({{{"name", "Main"}, {"ip", "127.0.0.1"}, {"port", 2302}}})}})
            .dump();
    // Written to devmode.conf and passed with --devmode, these settings send the tool to the test
    // SSH server with its password and known_hosts file.
    const json overrides = {
        {"create_torrents", true},
        {"server_host", "127.0.0.1"},
        {"server_port", server.port()},
        {"server_username", SshdServer::USER},
        {"server_password", server.password()},
        {"server_known_hosts", server.known_hosts_file()},
        {"server_metadata_path", (server.root() / "metadata").string()},
        {"server_torrents_path", (server.root() / "torrents").string()},
        {"torrent_tracker_urls", {"http://127.0.0.1:1/announce"}},
    };
    test::write_file(local / "devmode.conf", overrides.dump());

    struct Case {
        bool yes;
        int exit_code;
        const char* printed;
    };
    // Without --yes, the tool still prepares @bravo and prints the list, then exits with 3 and
    // leaves the server as it was. With --yes, it uploads and exits with 0.
    for (const Case& c : {Case{false, 3, "Not confirmed: run again with --yes to upload."},
                          Case{true, 0, "[100%] Updating the mods is done!"}}) {
        SCOPED_TRACE(c.yes ? "--yes" : "without --yes");
        // Each case starts from the same server state: the document and only the old torrent.
        fs::remove_all(server.root() / "metadata");
        fs::remove_all(server.root() / "torrents");
        server.put("metadata/metadata.json", document);
        server.put("torrents/" + OLD_TORRENT, "old");
        std::vector<std::string> argv = {VELTMARK_PUBLISH_TOOL,
                                         "--devmode",
                                         (local / "devmode.conf").string(),
                                         "--mods-dir",
                                         (local / "mods").string(),
                                         "--launcher-dir",
                                         local.str(),
                                         "--mod",
                                         "@bravo"};
        if (c.yes) argv.push_back("--yes");
        const test::ProcessResult run =
            test::run_process(argv, {{"HOME", local.str()}, {"LOCALAPPDATA", local.str()}});
        EXPECT_EQ(run.exit_code, c.exit_code) << run.out << run.err;
        EXPECT_NE(run.out.find("The following mods have been prepared to be updated:\n\n@bravo\n"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find(c.printed), std::string::npos) << run.out;
        // The password from devmode.conf must appear on neither output stream.
        EXPECT_EQ(run.out.find(server.password()), std::string::npos);
        EXPECT_EQ(run.err.find(server.password()), std::string::npos);

        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(server.root() / "torrents"))
            names.push_back(entry.path().filename().string());
        const std::string published = test::read_file(server.root() / "metadata" / "metadata.json");
        if (c.yes) {
            // After an upload, the old torrent is gone and only the new @bravo torrent remains.
            ASSERT_EQ(names.size(), 1u);
            EXPECT_EQ(names[0].rfind("@bravo-", 0), 0u);
            EXPECT_NE(names[0], OLD_TORRENT);
            // substr(7, size - 15) removes the 7 characters of "@bravo-" and the 8 of ".torrent",
            // leaving the new stamp, which the published metadata.json must contain.
            EXPECT_NE(published.find(names[0].substr(7, names[0].size() - 15)), std::string::npos);
        } else {
            EXPECT_EQ(names, std::vector<std::string>{OLD_TORRENT});
            // Unconfirmed, the document is byte for byte what was put on the server.
            EXPECT_EQ(published, document);
        }
    }
}

// The overrides of a publication of @bravo to the test server.
json overrides_for(const SshdServer& server) {
    return {
        {"create_torrents", true},
        {"server_host", "127.0.0.1"},
        {"server_port", server.port()},
        {"server_username", SshdServer::USER},
        {"server_password", server.password()},
        {"server_known_hosts", server.known_hosts_file()},
        {"server_metadata_path", (server.root() / "metadata").string()},
        {"server_torrents_path", (server.root() / "torrents").string()},
        {"torrent_tracker_urls", {"http://127.0.0.1:1/announce"}},
    };
}

// The arguments of a confirmed publication of @bravo alone; --yes is included, so the run never
// stops at the confirmation step.
std::vector<std::string> publish_argv(const test::TempDir& local) {
    return {VELTMARK_PUBLISH_TOOL,
            "--devmode",
            (local / "devmode.conf").string(),
            "--mods-dir",
            (local / "mods").string(),
            "--launcher-dir",
            local.str(),
            "--mod",
            "@bravo",
            "--yes"};
}

// Sorted by name, so comparisons do not depend on directory order; the mid-publication test relies
// on the old torrent sorting ahead of the new one.
std::vector<std::string> torrents_on(const SshdServer& server) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(server.root() / "torrents"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A metadata.json nested far deeper than any real one is refused with a
// plain message before anything is made or sent.
// An administrator asks for the usage; a wrong option is bad usage, named.
TEST(PublishCommand, PrintsItsUsageOnAskingAndRefusesAnUnknownOption) {
    // --help exits with 0 and names each of the five options these tests use.
    const test::ProcessResult help = test::run_process({VELTMARK_PUBLISH_TOOL, "--help"});
    EXPECT_EQ(help.exit_code, 0) << help.err;
    for (const char* option : {"--mods-dir", "--launcher-dir", "--devmode", "--mod", "--yes"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option << "\n" << help.out;

    const test::ProcessResult wrong = test::run_process(
        {VELTMARK_PUBLISH_TOOL, "--mods-dir", "m", "--launcher-dir", "l", "--bogus"});
    // An unknown option exits with 2, distinct from 1 for a failed run and 3 for an unconfirmed
    // one, and the error names the option.
    EXPECT_EQ(wrong.exit_code, 2);
    EXPECT_NE(wrong.err.find("--bogus"), std::string::npos) << wrong.err;
}

TEST(PublishCommand, RefusesADeeplyNestedMetadataFile) {
    if (auto why = SshdServer::unavailable_reason()) GTEST_SKIP() << *why;
    SshdServer server;
    const test::TempDir local;
    test::write_file(local / "mods" / "@bravo" / "addons" / "b.pbo", "bravo data");
    test::write_file(local / "devmode.conf", overrides_for(server).dump());
    // 100000 opening brackets followed by 100000 closing ones make valid JSON, far past the 32
    // levels the error message names.
    const std::string deep = "{\"protocol\": \"1.0\", \"x\": " + std::string(100000, '[') +
                             std::string(100000, ']') + "}";
    server.put("metadata/metadata.json", deep);
    server.put("torrents/" + OLD_TORRENT, "old");

    const test::ProcessResult run = test::run_process(
        publish_argv(local), {{"HOME", local.str()}, {"LOCALAPPDATA", local.str()}});
    // The run exits with 1 while the document and torrents stay unchanged, so the depth check
    // comes before any upload.
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("metadata.json on the server cannot be used: document nested deeper "
                           "than 32 levels"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(test::read_file(server.root() / "metadata" / "metadata.json"), deep);
    EXPECT_EQ(torrents_on(server), std::vector<std::string>{OLD_TORRENT});
}

// The server stops answering after the new torrents and metadata.json went
// up, while the old torrents wait to be deleted: the command ends at the
// request's deadline with a plain message, and players find a metadata.json
// whose torrents all exist.
TEST(PublishCommand, EndsWhenTheServerStopsAnsweringMidPublication) {
    if (auto why = SshdServer::unavailable_reason()) GTEST_SKIP() << *why;
    SshdServer server;
    const test::TempDir local;
    test::write_file(local / "mods" / "@bravo" / "addons" / "b.pbo", "bravo data");
    json overrides = overrides_for(server);
    // A 2-second wait between pushing metadata.json and deleting old torrents gives the test time
    // to pause the server. The 1-second request timeout bounds how long the tool then waits.
    overrides["server_torrent_delay"] = 2;
    overrides["server_request_timeout"] = 1;
    test::write_file(local / "devmode.conf", overrides.dump());
    server.put("metadata/metadata.json",
               json({{"protocol", "1.0"},
                     {"mods",
                      {{{"foldername", "@bravo"}, {"torrent-timestamp", "2016-05-01_1462104000"}}}},
                     {"servers", {{{"name", "Main"}, {"ip", "127.0.0.1"}, {"port", 2302}}}}})
                   .dump());
    server.put("torrents/" + OLD_TORRENT, "old");

    test::RunningProcess publish(publish_argv(local),
                                 {{"HOME", local.str()}, {"LOCALAPPDATA", local.str()}});
    // The waiting message means the new torrent and metadata.json are already up. Pausing
    // connections now leaves the next request, the listing of old torrents, unanswered.
    ASSERT_TRUE(publish.wait_for_output("Waiting 2 seconds...", std::chrono::seconds(60)))
        << publish.output().out << publish.output().err;
    ASSERT_GT(server.pause_connections(), 0);
    const test::ProcessResult run = publish.finish(std::chrono::seconds(60));
    // The connections are cut only after the process has ended, so the failure comes from the
    // request timeout and not from a dropped link.
    server.cut_connections();
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("did not answer within 1 seconds while listing"), std::string::npos)
        << run.err;

    const std::vector<std::string> names = torrents_on(server);
    // The old torrent stays because deletion never ran. The new metadata.json already names the
    // new torrent, so every torrent it names exists.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], OLD_TORRENT);
    const std::string published = test::read_file(server.root() / "metadata" / "metadata.json");
    EXPECT_NE(published.find(names[1].substr(7, names[1].size() - 15)), std::string::npos)
        << "the new metadata.json names the new torrent";
}

}  // namespace
}  // namespace veltmark
