/*
 * Checks update_metadata_json. It takes the metadata.json text fetched from the server and the
 * records of newly made torrents, and returns the document rewritten: every place naming a changed
 * folder gets the new torrent stamp, the launcher's version comes from a callback, and key order
 * and unrelated content are kept. The output is indented by four spaces and escapes text outside
 * ASCII. Given a SignedPublication, it also dates the document and writes each map's torrent
 * digest. The file also checks is_older_torrent_of, which picks out one folder's earlier torrents
 * and their signatures from a listing.
 */
#include "publish/metadata_update.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "json/json_reader.h"
#include "publish/make_torrent.h"
#include "sync/metadata_freshness.h"

namespace veltmark {
namespace {

// Builds the record of a torrent made for the folder at the given stamp: its path under /launcher,
// the bare file name "folder-stamp.torrent", and the stamp itself.
CreationRecord record(const std::string& folder, const std::string& timestamp,
                      bool launcher = false) {
    Mod mod(folder);
    mod.is_launcher = launcher;
    return {mod, "/launcher/" + folder + "-" + timestamp + ".torrent",
            folder + "-" + timestamp + ".torrent", timestamp};
}

TEST(UpdateMetadataJson, StampsEveryPlaceOfTheFolderAndKeepsTheRestAsItWas) {
    // Keys deliberately out of alphabetical order; a mod whose name begins
    // like the changed one; a server without mods; text outside ASCII.
    const std::string fetched = R"({"zulu": 1, "protocol": "1.0",
      "launcher": {"version": "1.16.0", "foldername": "Launcher", "torrent-timestamp": "2016-05-01_1462104000"},
      "mods": [{"torrent-timestamp": "2016-05-01_1462104000", "foldername": "@ModA", "full_name": "Élan ✓"},
               {"foldername": "@ModA2", "torrent-timestamp": "2016-05-01_1462104000"}],
      "servers": [{"name": "One", "mods": [{"foldername": "@ModA", "torrent-timestamp": "old"}]},
                  {"name": "Bare"}],
      "hidden_servers": [{"name": "Hidden", "mods": [{"foldername": "@ModA", "torrent-timestamp": "old", "x": [] }]}],
      "empty": {}})";
    // Counts calls of the version callback. It must run exactly once, for the launcher record, and
    // its answer becomes launcher.version.
    int version_reads = 0;
    const std::string updated =
        update_metadata_json(fetched,
                             {record("@ModA", "2017-01-02_1483358400"),
                              record("Launcher", "2017-01-03_1483444800", true)},
                             [&](const Mod& launcher) {
                                 ++version_reads;
                                 EXPECT_EQ(launcher.foldername, "Launcher");
                                 return std::string("1.17.0");
                             });
    EXPECT_EQ(version_reads, 1);
    const std::string expected = R"({
    "zulu": 1,
    "protocol": "1.0",
    "launcher": {
        "version": "1.17.0",
        "foldername": "Launcher",
        "torrent-timestamp": "2017-01-03_1483444800"
    },
    "mods": [
        {
            "torrent-timestamp": "2017-01-02_1483358400",
            "foldername": "@ModA",
            "full_name": "\u00c9lan \u2713"
        },
        {
            "foldername": "@ModA2",
            "torrent-timestamp": "2016-05-01_1462104000"
        }
    ],
    "servers": [
        {
            "name": "One",
            "mods": [
                {
                    "foldername": "@ModA",
                    "torrent-timestamp": "2017-01-02_1483358400"
                }
            ]
        },
        {
            "name": "Bare"
        }
    ],
    "hidden_servers": [
        {
            "name": "Hidden",
            "mods": [
                {
                    "foldername": "@ModA",
                    "torrent-timestamp": "2017-01-02_1483358400",
                    "x": []
                }
            ]
        }
    ],
    "empty": {}
})";
    EXPECT_EQ(updated, expected);
}

TEST(UpdateMetadataJson, MissingListsAndOtherFoldersChangeNothing) {
    const std::string fetched = R"({"b": [1, 2], "a": "x"})";
    // There are no mods or servers lists, so nothing is stamped. The output differs from the input
    // only in its indentation, with "b" still ahead of "a".
    EXPECT_EQ(update_metadata_json(fetched, {record("@ModA", "2017-01-02_1483358400")}, nullptr),
              "{\n    \"b\": [\n        1,\n        2\n    ],\n    \"a\": \"x\"\n}");
    // Unparseable input throws JsonReadError, even with no records and no callback.
    EXPECT_THROW(update_metadata_json("{not json", {}, nullptr), JsonReadError);
}

// A signed publication dates the document past the one it replaces, even
// with the publisher's clock behind, and binds every map to its torrent: the
// new torrents' digests, the others' read from the server. An unsigned one
// dates nothing and drops a digest that its new torrent no longer matches.
TEST(UpdateMetadataJson, SignedPublicationDatesTheDocumentAndNamesEachTorrentsDigest) {
    const std::string fetched = R"({"protocol": "1.0", "published": 1700000000,
      "mods": [{"foldername": "@ModA", "torrent-timestamp": "old", "torrent-sha256": "stale"},
               {"foldername": "@ModB", "torrent-timestamp": "b1"},
               {"foldername": "@Gone", "torrent-timestamp": "g1"}],
      "servers": [{"name": "One", "mods": [{"foldername": "@ModB", "torrent-timestamp": "b1"}]}]})";
    CreationRecord changed = record("@ModA", "2017-01-02_1483358400");
    // The expected digest of @ModA is torrent_sha256 of this content.
    changed.mod.torrent_content = "new torrent of @ModA";
    std::vector<std::string> read;
    const PublishedTorrentReader server =
        [&](const std::string& name) -> std::optional<std::string> {
        read.push_back(name);
        if (name == "@ModB-b1.torrent") return "torrent of @ModB";
        return std::nullopt;
    };
    // A clock ahead of the fetched 1700000000 is used as it stands. A clock behind, 1600000000,
    // gives 1700000001, one past the fetched date. Unsigned, the fetched date stays, and @ModA's
    // stale digest is dropped rather than kept.
    const struct {
        const char* what;
        std::optional<SignedPublication> signing;
        nlohmann::json published;  // null: none
        nlohmann::json mod_a, mod_b;
    } cases[] = {
        {"signed, clock ahead", SignedPublication{1800000000, server}, 1800000000,
         torrent_sha256("new torrent of @ModA"), torrent_sha256("torrent of @ModB")},
        {"signed, clock behind", SignedPublication{1600000000, server}, 1700000001,
         torrent_sha256("new torrent of @ModA"), torrent_sha256("torrent of @ModB")},
        {"unsigned", std::nullopt, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        read.clear();
        const auto document =
            nlohmann::json::parse(update_metadata_json(fetched, {changed}, nullptr, c.signing));
        auto field = [](const nlohmann::json& map, const char* key) {
            return map.value(key, nlohmann::json());
        };
        EXPECT_EQ(field(document, "published"),
                  c.signing ? c.published : nlohmann::json(1700000000));
        EXPECT_EQ(field(document["mods"][0], "torrent-sha256"), c.mod_a);
        EXPECT_EQ(field(document["mods"][1], "torrent-sha256"), c.mod_b);
        EXPECT_EQ(field(document["servers"][0]["mods"][0], "torrent-sha256"), c.mod_b);
        // @Gone's torrent cannot be read from the server, so its map gets no digest even when
        // signed.
        EXPECT_FALSE(document["mods"][2].contains("torrent-sha256"));
        // Signed, only folders without a new torrent are read, in document order. @ModA's digest
        // comes from its new content, and @ModB is read only once even though it also appears in a
        // server's mods.
        const std::vector<std::string> expected_reads =
            c.signing ? std::vector<std::string>{"@ModB-b1.torrent", "@Gone-g1.torrent"}
                      : std::vector<std::string>{};
        EXPECT_EQ(read, expected_reads);
    }
}

TEST(OlderTorrents, OnlyTheFoldersEarlierTorrentsAndTheirSignatures) {
    const std::string fresh = "ModA-2017-01-03_1483444800.torrent";
    struct Case {
        const char* entry;
        bool older;
    };
    // A name counts as older only if it is exactly "ModA-", a stamp earlier than the fresh one,
    // and ".torrent" or ".torrent.sig". The fresh torrent and its signature, longer folder names
    // beginning with ModA, another letter case, a temporary suffix and another extension are all
    // rejected.
    for (const Case& c : {Case{"ModA-2016-05-01_1462104000.torrent", true},
                          Case{"ModA-2017-01-02_1483358400.torrent", true},
                          Case{"ModA-2017-01-02_1483358400.torrent.sig", true},
                          Case{"ModA-2000-01-01_946684800.torrent", true},
                          Case{"ModA-2017-01-03_1483444800.torrent", false},
                          Case{"ModA-2017-01-03_1483444800.torrent.sig", false},
                          Case{"ModA2-2016-05-01_1462104000.torrent", false},
                          Case{"ModA-B-2016-05-01_1462104000.torrent", false},
                          Case{"ModAX-2000-01-01_94668480.torrent", false},
                          Case{"ModA-2016-05-01_1462104000.torrent.tmp1234567890", false},
                          Case{"modA-2016-05-01_1462104000.torrent", false},
                          Case{"ModA-2016-05-01_1462104000.txt", false}}) {
        EXPECT_EQ(is_older_torrent_of(c.entry, "ModA", fresh), c.older) << c.entry;
    }
}

}  // namespace
}  // namespace veltmark
