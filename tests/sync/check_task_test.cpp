/*
 * Tests of the mod check task, driven through a `TaskPipe` that records the messages the task
 * sends. `prepare_and_check` receives a parsed metadata document, the mods and launcher folders,
 * the selected optional mods and a metadata location. It answers with a progress message, then
 * either a "resolve" carrying judged mods and servers or a single rejection. The tests cover
 * filtering by full-name prefix, selection of optional mods, folder collisions between base and
 * server mods, and parsing failures.
 */
#include "sync/check_task.h"

#include <gtest/gtest.h>

#include "support/fakes/task_messages.h"
#include "support/temp_dir.h"
#include "sync/metadata_parsing.h"

namespace veltmark {

using json = nlohmann::json;

namespace {

// Every mod gets the same torrent timestamp, so two maps with the same folder name stand for the
// same torrent unless a test changes it.
json mod_map(const std::string& folder, const std::string& full_name, bool optional = false) {
    return {{"foldername", folder},
            {"full_name", full_name},
            {"torrent-timestamp", "2016-05-01_1462060800"},
            {"optional", optional},
            {"version", "1"}};
}

}  // namespace

TEST(ModsFilter, KeepsOnlyFullNamesWithAPrefix) {
    std::vector<Mod> mods = {Mod("@core", false, {}, {}, std::string(), "Core Addons"),
                             Mod("@extra", false, {}, {}, std::string(), "Extra Core"),
                             Mod("@maps", false, {}, {}, std::string(), "Maps")};
    auto kept = mods;
    // An empty filter keeps every mod.
    apply_mods_filter(kept, {});
    EXPECT_EQ(kept.size(), 3u);
    // Matching is by prefix of the full name: "Core Addons" starts with "Core" and "Maps" with
    // "Ma", while "Extra Core" only contains "Core" and is dropped.
    apply_mods_filter(kept, {"Core", "Ma"});
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].foldername, "@core");
    EXPECT_EQ(kept[1].foldername, "@maps");
}

TEST(CheckTask, MarksSelectedOptionalModsAndJudgesEveryModWithoutChangingTheDisk) {
    test::TempDir mods_dir, launcher_dir;
    const json document = {
        {"protocol", "1.0"},
        {"launcher", mod_map("Launcher", "Veltmark Launcher")},
        {"mods", json::array()},
        {"servers", json::array({{{"name", "Alpha"},
                                  {"ip", "127.0.0.1"},
                                  {"port", 2302},
                                  {"password", "hunter2"},
                                  {"mods", json::array({mod_map("@opt", "Optional", true),
                                                        mod_map("@other", "Other", true)})}}})},
        {"teamspeak", "ts.example.org"},
        {"battleye", false}};
    test::TaskPipe pipe("checkmods");
    // Only "@opt" is passed as selected, so "@other", also optional, must stay unselected.
    prepare_and_check(pipe.connection, mods_dir.str(), launcher_dir.str(), document, {"@opt"},
                      {(launcher_dir / "mods_metadata").string(), {}});

    auto sent = pipe.messages();
    // Exactly two messages: one progress note, then the result.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["data"], (json{{"msg", "Checking mods"}}));
    const json& result = sent[1]["data"];
    EXPECT_EQ(sent[1]["status"], "resolve");
    EXPECT_EQ(result["msg"], "Checking mods finished");
    EXPECT_TRUE(result["mods"].empty());
    const auto servers = result["servers"].get<std::vector<Server>>();
    ASSERT_EQ(servers.size(), 1u);
    const auto& server_mods = servers[0].get_mods();
    // The server's mods keep the order of the document.
    EXPECT_TRUE(server_mods[0].selected);
    EXPECT_FALSE(server_mods[1].selected);
    // Nothing exists on disk yet: every record is judged, and judged incomplete.
    EXPECT_EQ(server_mods[0].up_to_date, false);
    EXPECT_EQ(server_mods[1].up_to_date, false);
    EXPECT_EQ(result["launcher"].get<Mod>().up_to_date, false);
    EXPECT_EQ(result["teamspeak"], "ts.example.org");
    EXPECT_EQ(result["battleye"], false);
    // Checking must not create anything in the mods folder.
    EXPECT_TRUE(std::filesystem::is_empty(mods_dir.path()));
}

// A base mod and a server's mod in one folder meet in one sync: the same
// torrent twice is one mod, two different torrents are refused.
TEST(CheckTask, OneFolderHoldsOneTorrent) {
    test::TempDir mods_dir, launcher_dir;
    json server = {{"name", "Alpha"},
                   {"ip", "127.0.0.1"},
                   {"port", 2302},
                   {"mods", json::array({mod_map("@x", "X"), mod_map("@y", "Y")})}};
    const json document = {{"protocol", "1.0"},
                           {"mods", json::array({mod_map("@x", "X")})},
                           {"servers", json::array({server})}};
    test::TaskPipe pipe("checkmods");
    prepare_and_check(pipe.connection, mods_dir.str(), launcher_dir.str(), document, {},
                      {(launcher_dir / "mods_metadata").string(), {}});
    auto sent = pipe.messages();
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_EQ(sent[1]["status"], "resolve");
    const auto mods = sent[1]["data"]["mods"].get<std::vector<Mod>>();
    const auto servers = sent[1]["data"]["servers"].get<std::vector<Server>>();
    // "@x" appears as a base mod and as a server mod with the same torrent, so it is kept once
    // among the base mods and dropped from the server's list.
    ASSERT_EQ(mods.size(), 1u);
    EXPECT_EQ(mods[0].foldername, "@x");
    ASSERT_EQ(servers.size(), 1u);
    ASSERT_EQ(servers[0].mods.size(), 1u);
    EXPECT_EQ(servers[0].mods[0].foldername, "@y");

    json other = mod_map("@x", "X");
    // A different timestamp yields a different torrent URL for the same folder.
    other["torrent-timestamp"] = "2016-06-01_1464739200";
    json conflicting = document;
    conflicting["servers"][0]["mods"][0] = other;
    test::TaskPipe refused("checkmods");
    const std::string base = "http://master.example.org/torrents/";
    // The third field gives the torrent base URL, which the rejection uses to show both
    // conflicting URLs.
    prepare_and_check(refused.connection, mods_dir.str(), launcher_dir.str(), conflicting, {},
                      {(launcher_dir / "mods_metadata").string(), {}, base});
    EXPECT_EQ(refused.messages(),
              std::vector<json>{test::reject_message(
                  "checkmods",
                  "The mod folder @x is given two different torrents in the "
                  "metadata:\n" +
                      mod_torrent_url(base, "@x", "2016-05-01_1462060800") + "\n" +
                      mod_torrent_url(base, "@x", "2016-06-01_1464739200") +
                      "\nContact the master server owner!")});
}

TEST(CheckTask, AParsingRejectEndsTheTask) {
    test::TempDir mods_dir, launcher_dir;
    test::TaskPipe pipe("checkmods");
    // A document with no "servers" entry is rejected before any progress message, so the rejection
    // is the only thing sent.
    prepare_and_check(pipe.connection, mods_dir.str(), launcher_dir.str(),
                      json{{"protocol", "1.0"}, {"mods", json::array()}}, {},
                      {(launcher_dir / "mods_metadata").string(), {}});
    auto sent = pipe.messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(
        sent[0],
        test::reject_message(
            "checkmods", "No servers present in the metadata!\nContact the master server owner!"));
}

}  // namespace veltmark
