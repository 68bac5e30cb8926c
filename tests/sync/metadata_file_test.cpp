/*
 * Tests MetadataFile, which keeps one mod's sync state as JSON in a file named after the mod
 * folder plus .launcher_meta, inside a metadata directory. The constructor fixes that path and
 * refuses some folder names. read_data loads the file, either strictly or, when given true,
 * leniently as an empty object. The getters and setters work on the loaded data, and write_data
 * stores it, creating directories that do not exist yet. Each test works in its own TempDir, so no
 * file carries over from one test to the next.
 */
#include "sync/metadata_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "config/launcher_configuration.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "utils/paths.h"

namespace veltmark {
namespace {

using json = nlohmann::json;
using test::read_file;
using test::TempDir;
using test::write_file;

TEST(MetadataFile, LivesInTheGivenDirectoryUnderTheFolderName) {
    TempDir local;
    // The expected path is the metadata directory under the compiled settings directory, followed
    // by the folder name and the .launcher_meta suffix.
    const LauncherFolders folders =
        launcher_folders_under(local.str(), compiled_launcher_config().settings_directory);
    MetadataFile file("@ExampleMod", folders.metadata_directory());
    EXPECT_EQ(
        file.get_file_name(),
        (local / "Veltmark Launcher" / "mods_metadata" / "@ExampleMod.launcher_meta").string());
}

TEST(MetadataFile, RefusesFolderNamesThatLeaveItsDirectory) {
    TempDir dir;
    // The names are empty, name the parent, or hold a separator or a drive colon, and the
    // constructor must refuse each one with invalid_argument.
    for (const char* name : {"", "..", "../x", "a\\b", "C:"})
        EXPECT_THROW(MetadataFile(name, dir.str()), std::invalid_argument) << name;
}

TEST(MetadataFile, NeverSynchronisedModReadsLenientlyAsEmpty) {
    TempDir dir;
    // mods_metadata is never created here, so the file cannot exist, yet the lenient read must
    // still succeed and leave an empty object.
    MetadataFile file("@ExampleMod", (dir / "mods_metadata").string());
    file.read_data(true);
    EXPECT_TRUE(file.data().empty());
    EXPECT_EQ(file.get_torrent_url(), "");
    EXPECT_EQ(file.get_torrent_content(), std::nullopt);
    EXPECT_EQ(file.get_torrent_resume_data(), std::nullopt);
    EXPECT_FALSE(file.get_dirty());
    EXPECT_FALSE(file.get_force_creator_complete());
    // The getters stored what they answered, so a write names every key.
    file.write_data();
    EXPECT_EQ(json::parse(read_file(file.get_file_name())),
              (json{{"torrent_url", ""},
                    {"torrent_content", nullptr},
                    {"torrent_resume_data", nullptr},
                    {"dirty", false},
                    {"force_creator_complete", false}}));
}

TEST(MetadataFile, StrictReadReportsEveryUnusableFile) {
    TempDir dir;
    // Each case gives a file that the strict read must refuse: no file at all, cut-off JSON, an
    // empty file, an array at the top instead of an object, and a raw high byte inside a string.
    const std::pair<const char*, const char*> cases[] = {
        {"@missing", nullptr}, {"@truncated", "{\n  \"dirty\": fal"},         {"@empty", ""},
        {"@list", "[1, 2]"},   {"@latin1", "{\"torrent_url\": \"caf\xe9\"}"},
    };
    // 100000 opening brackets followed by 100000 closing ones nest arrays that deep; the test
    // expects even this to end in MetadataFileError.
    const std::string deep =
        "{\"dirty\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    std::vector<std::pair<const char*, const char*>> all(std::begin(cases), std::end(cases));
    all.emplace_back("@deep", deep.c_str());
    for (const auto& [name, content] : all) {
        // A null content means no file is written, which gives the missing-file case.
        if (content) write_file(dir / (std::string(name) + ".launcher_meta"), content);
        MetadataFile file(name, dir.str());
        EXPECT_THROW(file.read_data(), MetadataFileError) << name;
        // Reading the same file leniently must turn each of these failures into an empty object.
        file.read_data(true);
        EXPECT_TRUE(file.data().empty()) << name;
    }
}

// The files this class writes are read by a quick path of its own; every
// text, of that shape or not, reads as the general JSON parser reads it.
TEST(MetadataFile, EveryTextReadsAsTheGeneralParserReadsIt) {
    const std::string base64(120000, 'Q');
    // The first text has the shape write_data produces (two-space indent, non-ASCII written as
    // escapes); the others vary the spacing, escapes, duplicate keys, nested values and broken
    // syntax.
    const std::vector<std::string> texts = {
        json{{"torrent_url", "http://127.0.0.1:8080/torrents/@a-2016_1.torrent"},
             {"torrent_content", base64},
             {"torrent_resume_data", nullptr},
             {"dirty", false},
             {"force_creator_complete", true}}
            .dump(2, ' ', true),
        "{}",
        " {\r\n\t\"dirty\" : true , \"a\":\"\"}\n",
        "{\"dirty\": true, \"dirty\": false}",
        "{\"torrent_url\": \"caf\\u00e9\", \"x\": \"a\\\"b\\\\c\"}",
        "{\"torrent_url\": \"caf\xc3\xa9\"}",
        "{\"n\": 12, \"f\": -1.5e3, \"list\": [1, \"a\"], \"o\": {\"k\": null}}",
        "{\"del\": \"\x7f\"}",
        "\xef\xbb\xbf{\"dirty\": true}",
        "{\"dirty\": truex}",
        "{\"dirty\": true,}",
        "{\"dirty\": true} {}",
        "{\"dirty\": nul}",
        "{\"tab\": \"a\tb\"}",
        "{\"dirty\" true}",
        "{\"a\": \"unterminated}",
        "{",
    };
    TempDir dir;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 60));
        write_file(dir / "@m.launcher_meta", text);
        MetadataFile file("@m", dir.str());
        // With allow_exceptions set to false, a parse error returns a discarded value instead of
        // throwing. A discarded result or a non-object must make read_data throw; any other text
        // must load equal to what the parser returned.
        const json expected = json::parse(text, nullptr, false);
        if (expected.is_discarded() || !expected.is_object()) {
            EXPECT_THROW(file.read_data(), MetadataFileError);
        } else {
            file.read_data();
            EXPECT_EQ(file.data(), expected);
        }
    }
}

TEST(MetadataFile, WritesAndReadsBackEveryKey) {
    TempDir dir;
    // The explicit length 36 keeps the bytes after the embedded zero byte. The prefix up to "1:"
    // is 31 bytes, then three raw bytes and "ee" make 36; building the string from the pointer
    // alone would stop at the zero.
    const std::string torrent(
        "d8:announce3:url4:infod4:name1:\xe9\x00\xff"
        "ee",
        36);
    {
        // These nested directories do not exist yet, so a successful write_data shows it creates
        // them.
        MetadataFile file("@ExampleMod", (dir / "nested" / "mods_metadata").string());
        file.set_torrent_url("http://master/t/@ExampleMod-2016-05-01_1462060800.torrent");
        file.set_torrent_content(torrent);
        file.set_torrent_resume_data("");
        file.set_dirty(true);
        file.set_force_creator_complete(true);
        file.write_data();
    }
    // A fresh object does the reading, so every value must come from the file, not from the first
    // object's memory.
    MetadataFile file("@ExampleMod", (dir / "nested" / "mods_metadata").string());
    file.read_data();
    EXPECT_EQ(file.get_torrent_url(), "http://master/t/@ExampleMod-2016-05-01_1462060800.torrent");
    EXPECT_EQ(file.get_torrent_content(), torrent);
    EXPECT_EQ(file.get_torrent_resume_data(), "");  // empty: no resume data
    EXPECT_TRUE(file.get_dirty());
    EXPECT_TRUE(file.get_force_creator_complete());
}

TEST(MetadataFile, FormatIsIndentedAsciiJson) {
    TempDir dir;
    MetadataFile file("@Мод", dir.str());
    file.set_torrent_url("http://master/t/@Мод-1_1.torrent");
    file.set_dirty(false);
    file.write_data();
    EXPECT_EQ(read_file(file.get_file_name()),
              "{\n  \"dirty\": false,\n  \"torrent_url\": "
              "\"http://master/t/@\\u041c\\u043e\\u0434-1_1.torrent\"\n}");
    // Rewritten in place: a shorter content leaves nothing of the longer one.
    file.read_data();
    file.set_torrent_url("u");
    file.write_data();
    EXPECT_EQ(json::parse(read_file(file.get_file_name())),
              (json{{"dirty", false}, {"torrent_url", "u"}}));
}

TEST(MetadataFile, InvalidBase64ReadsAsNull) {
    TempDir dir;
    write_file(dir / "@m.launcher_meta",
               R"({"torrent_content": "not base64!", "torrent_resume_data": "ZDE6YWkxZWU="})");
    MetadataFile file("@m", dir.str());
    file.read_data();
    // Invalid base64 reads as nullopt instead of throwing, while the valid value beside it still
    // decodes.
    EXPECT_EQ(file.get_torrent_content(), std::nullopt);
    EXPECT_EQ(file.get_torrent_resume_data(), "d1:ai1ee");
    // Asking for an absent key stores a null under it, as the next line checks through data().
    EXPECT_EQ(file.get_base64_key("other"), std::nullopt);
    EXPECT_EQ(file.data().at("other"), nullptr);
}

TEST(MetadataFile, SetDirtyLogsTheFileAndTheValue) {
    TempDir dir;
    MetadataFile file("@m", dir.str());
    test::LogCapture log;
    file.set_dirty(true);
    file.set_dirty(false);
    // Each call logs the full file name and the value, spelled True or False.
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"set_dirty: Mod " + file.get_file_name() + ": True",
                                        "set_dirty: Mod " + file.get_file_name() + ": False"}));
}

TEST(MetadataFile, WriteFailureReachesTheCaller) {
    TempDir dir;
    // A plain file sits where a parent directory is needed, so creating mods_metadata below it
    // must fail, and write_data must pass that error on.
    write_file(dir / "blocker", "a file where the directory should be");
    MetadataFile file("@m", (dir / "blocker" / "mods_metadata").string());
    EXPECT_ANY_THROW(file.write_data());
}

}  // namespace
}  // namespace veltmark
