#include "publish/metadata_update.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "publish/make_torrent.h"

namespace veltmark {
namespace {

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
    EXPECT_EQ(update_metadata_json(fetched, {record("@ModA", "2017-01-02_1483358400")}, nullptr),
              "{\n    \"b\": [\n        1,\n        2\n    ],\n    \"a\": \"x\"\n}");
    EXPECT_THROW(update_metadata_json("{not json", {}, nullptr), nlohmann::json::exception);
}

TEST(OlderTorrents, OnlyTheFoldersEarlierTorrentsAndTheirSignatures) {
    const std::string fresh = "ModA-2017-01-03_1483444800.torrent";
    struct Case {
        const char* entry;
        bool older;
    };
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
