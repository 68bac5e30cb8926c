/*
 * Checks Devmode::load against a JSON configuration file. A missing file leaves every getter on
 * its table default, and values present in the file replace those defaults. A path given as an
 * empty string counts as absent, and text that is not a well-formed JSON object makes load throw
 * DevmodeSyntaxError.
 */
#include "utils/devmode.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace veltmark {

using test::TempDir;
using test::write_file;

TEST(Devmode, MissingFileGivesNoOverridesAndTableDefaults) {
    TempDir dir;
    Devmode d = Devmode::load((dir / "devmode.conf").string());
    EXPECT_EQ(d.get_log_level(), "info");
    EXPECT_EQ(d.get_server_port(), 22);
    EXPECT_EQ(d.get_ts_run_on_start(), true);
    EXPECT_EQ(d.get_create_torrents(), false);
    EXPECT_EQ(d.get_server_metadata_filename(), "metadata.json");
    EXPECT_TRUE(d.get_ip_whitelist().empty());
    EXPECT_TRUE(d.get_arma_path().is_null());
    // server_host has no table default, so with no file this call throws DevmodeKeyMissing instead
    // of returning a value.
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
    EXPECT_EQ(d.get_ts_run_on_start(), false);
    EXPECT_EQ(d.get_server_host(nullptr, true), "127.0.0.1");
    // arma_path is in the file but empty, so it yields no override; opentrack_path is simply not
    // in the file.
    EXPECT_EQ(d.path_override("arma_path"), std::nullopt);
    EXPECT_EQ(d.path_override("trackir_path"), "/opt/trackir");
    EXPECT_EQ(d.path_override("opentrack_path"), std::nullopt);
}

TEST(Devmode, SyntaxErrorsAndNonObjectsAreRefused) {
    TempDir dir;
    // 100000 nested brackets: deep nesting must also end in DevmodeSyntaxError.
    const std::string deep =
        "{\"log_level\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    for (const std::string bad : {std::string("{\"log_level\": "), std::string("[1, 2]"),
                                  std::string("\"text\""), std::string("{'single': 1}"), deep}) {
        write_file(dir / "devmode.conf", bad);
        // Only the first 40 characters are printed, since the deep case is over 200000 characters
        // long.
        EXPECT_THROW(Devmode::load((dir / "devmode.conf").string()), DevmodeSyntaxError)
            << bad.substr(0, 40);
    }
}

}  // namespace veltmark
