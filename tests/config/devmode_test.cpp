/*
 * Tests how Devmode reads devmode.conf: defaults when the file is missing, overrides and their
 * types, refusal of bad JSON or wrongly typed keys, the error box text, and the publishing keys
 * that create_torrents demands. Some tests write files into a TempDir and load them by path;
 * others build Devmode straight from JSON.
 */
#include "config/devmode.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace veltmark {

using nlohmann::json;
using test::TempDir;
using test::write_file;

TEST(Devmode, MissingFileGivesNoOverridesAndTableDefaults) {
    TempDir dir;
    Devmode d = Devmode::load((dir / "devmode.conf").string());
    EXPECT_EQ(d.get_log_level(), "info");
    EXPECT_EQ(d.log_level(), "info");
    EXPECT_EQ(d.get_server_port(), 22);
    EXPECT_EQ(d.get_ts_run_on_start(), true);
    EXPECT_EQ(d.get_create_torrents(), false);
    EXPECT_EQ(d.get_server_metadata_filename(), "metadata.json");
    EXPECT_TRUE(d.get_ip_whitelist().empty());
    EXPECT_TRUE(d.get_arma_path().is_null());
    // server_host has no default, so asking for it with these arguments throws DevmodeKeyMissing.
    EXPECT_THROW(d.get_server_host(nullptr, true), DevmodeKeyMissing);
}

TEST(Devmode, ValuesOverrideDefaultsAndEmptyPathsDoNotCount) {
    TempDir dir;
    write_file(
        dir / "devmode.conf",
        R"({"log_level": "debug", "ts_run_on_start": false, "arma_path": "", "trackir_path": "/opt/trackir",
                   "server_host": "127.0.0.1"})");
    Devmode d = Devmode::load((dir / "devmode.conf").string());
    EXPECT_EQ(d.get_log_level(), "debug");
    EXPECT_EQ(d.log_level(), "debug");
    EXPECT_EQ(d.get_ts_run_on_start(), false);
    EXPECT_EQ(d.get_server_host(nullptr, true), "127.0.0.1");
    // An empty path is no override, and a path key absent from the file also gives nullopt.
    EXPECT_EQ(d.path_override("arma_path"), std::nullopt);
    EXPECT_EQ(d.path_override("trackir_path"), "/opt/trackir");
    EXPECT_EQ(d.path_override("opentrack_path"), std::nullopt);
}

TEST(Devmode, SyntaxErrorsAndNonObjectsAreRefused) {
    TempDir dir;
    // 100000 nested brackets must end in DevmodeSyntaxError, just like the truncated, non-object
    // and single-quoted inputs.
    const std::string deep =
        "{\"log_level\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    for (const std::string bad : {std::string("{\"log_level\": "), std::string("[1, 2]"),
                                  std::string("\"text\""), std::string("{'single': 1}"), deep}) {
        write_file(dir / "devmode.conf", bad);
        // Only the first 40 characters are printed, so a failure on the deep input stays readable.
        EXPECT_THROW(Devmode::load((dir / "devmode.conf").string()), DevmodeSyntaxError)
            << bad.substr(0, 40);
    }
}

// Every key is checked against its type when the file is read, so a bad value
// is refused at start instead of failing where the key is used.
TEST(Devmode, AKeyOfTheWrongTypeRefusesTheFile) {
    struct Case {
        json values;
        const char* named;  // the key the message names
    };
    // Each expected message names the key and the kind of value it needs; 22.5 is not a whole
    // number, and the text "5" is not a number.
    const std::vector<Case> cases = {
        {{{"log_level", 5}}, "\"log_level\" must be a text, not 5"},
        {{{"log_level", json::array({"debug"})}}, "\"log_level\" must be a text"},
        {{{"ts_run_on_start", "no"}}, "\"ts_run_on_start\" must be true or false"},
        {{{"create_torrents", 1}}, "\"create_torrents\" must be true or false"},
        {{{"server_port", "22"}}, "\"server_port\" must be a whole number"},
        {{{"server_port", 22.5}}, "\"server_port\" must be a whole number"},
        {{{"server_torrent_delay", "5"}}, "\"server_torrent_delay\" must be a number"},
        {{{"ip_whitelist", "127.0.0.1"}}, "\"ip_whitelist\" must be a list of texts"},
        {{{"mods_filter", json::array({"@a", 2})}}, "\"mods_filter\" must be a list of texts"},
        {{{"arma_path", false}}, "\"arma_path\" must be a text"},
        {{{"ts_config_location", true}}, "\"ts_config_location\" must be a text or a whole number"},
        // Only the first wrong key is named, the right ones do not matter.
        {{{"log_level", "debug"}, {"launcher_domain", 8000}}, "\"launcher_domain\" must be a text"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.dump());
        write_file(dir / "devmode.conf", c.values.dump());
        // Only DevmodeTypeError is caught: a load that succeeds is marked as a failure, and any
        // other exception fails the test by itself.
        try {
            Devmode::load((dir / "devmode.conf").string());
            ADD_FAILURE() << "accepted";
        } catch (const DevmodeTypeError& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
        // The JSON constructor checks types the same way as loading a file.
        EXPECT_THROW(Devmode{c.values}, DevmodeTypeError);
    }
}

TEST(Devmode, RightTypesNullsAndUnknownKeysAreAccepted) {
    // Unknown keys are accepted alongside known keys whose values have fitting types.
    const Devmode d(json{{"log_level", nullptr},
                         {"server_port", 2222},
                         {"server_torrent_delay", 1.5},
                         {"ts_config_location", 1},
                         {"devmode_options", {{"anything", true}}},
                         {"mods_filter", json::array()},
                         {"no_such_key", {1, "two"}}});
    // null stands for an absent key.
    EXPECT_EQ(d.log_level(), "info");
    EXPECT_EQ(d.get_server_port(), 2222);
    // A whole number in ts_config_location is read back as its decimal text, and a default Devmode
    // has no override.
    EXPECT_EQ(d.text_override("ts_config_location"), "1");
    EXPECT_EQ(Devmode(json{{"ts_config_location", "0"}}).text_override("ts_config_location"), "0");
    EXPECT_EQ(Devmode().text_override("ts_config_location"), std::nullopt);
}

TEST(Devmode, TheBoxNamesTheFileAndTheReason) {
    const DevmodeSyntaxError error("The value of \"log_level\" must be a text, not 5");
    // The box text puts the file name and a line break before the message.
    EXPECT_EQ(devmode_error_text(error),
              "devmode.conf:\nThe value of \"log_level\" must be a text, not 5");
    EXPECT_STREQ(DEVMODE_ERROR_TITLE, "devmode.conf contains an error!");
}

TEST(Devmode, PublishingNeedsItsKeysOnlyWhenSwitchedOn) {
    const json keys = {{"server_host", "h"},
                       {"server_username", "u"},
                       {"server_password", "p"},
                       {"server_metadata_path", "/m"},
                       {"server_torrents_path", "/t"}};
    // With create_torrents absent or false, no publishing key is needed.
    EXPECT_NO_THROW(Devmode().require_publishing_keys());
    EXPECT_NO_THROW(Devmode(json{{"create_torrents", false}}).require_publishing_keys());
    json on = keys;
    on["create_torrents"] = true;
    EXPECT_NO_THROW(Devmode(on).require_publishing_keys());
    // Removing each key in turn from the full set must throw DevmodeKeyMissing with that key named
    // in quotes.
    for (const auto& [key, value] : keys.items()) {
        json missing = on;
        missing.erase(key);
        try {
            Devmode(missing).require_publishing_keys();
            ADD_FAILURE() << key << " not required";
        } catch (const DevmodeKeyMissing& e) {
            EXPECT_NE(std::string(e.what()).find("\"" + key + "\""), std::string::npos);
        }
    }
}

}  // namespace veltmark
