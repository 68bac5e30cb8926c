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
    EXPECT_EQ(d.path_override("arma_path"), std::nullopt);
    EXPECT_EQ(d.path_override("trackir_path"), "/opt/trackir");
    EXPECT_EQ(d.path_override("opentrack_path"), std::nullopt);
}

TEST(Devmode, SyntaxErrorsAndNonObjectsAreRefused) {
    TempDir dir;
    for (const char* bad : {"{\"log_level\": ", "[1, 2]", "\"text\"", "{'single': 1}"}) {
        write_file(dir / "devmode.conf", bad);
        EXPECT_THROW(Devmode::load((dir / "devmode.conf").string()), DevmodeSyntaxError) << bad;
    }
}

TEST(Devmode, TheBoxNamesTheFileAndTheReason) {
    const DevmodeSyntaxError error("The value of \"log_level\" must be a text, not 5");
    EXPECT_EQ(devmode_error_text(error),
              "devmode.conf:\nThe value of \"log_level\" must be a text, not 5");
    EXPECT_STREQ(DEVMODE_ERROR_TITLE, "devmode.conf contains an error!");
}

TEST(Devmode, TheProcessHasTheOverridesInstalledAtStart) {
    install_devmode(Devmode(json{{"log_level", "error"}}));
    EXPECT_EQ(devmode().log_level(), "error");
    install_devmode(Devmode());
    EXPECT_EQ(devmode().log_level(), "info");
}

}  // namespace veltmark
