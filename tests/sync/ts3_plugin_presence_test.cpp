/*
 * Checks how the sync code decides whether a mod's TeamSpeak 3 plug-in packages (.ts3_plugin ZIP
 * archives) are installed. is_ts3_plugin_installed searches the install location first and then
 * the configuration location, logging each step. are_ts_plugins_installed picks the packages out
 * of a mod's file list and asks about each in turn, stopping at the first missing one. The fixture
 * builds both locations under a temporary root and passes them in through a teamspeak::Environment
 * with an empty in-memory registry.
 */
#include "sync/ts3_plugin_presence.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "game/zip_archive.h"
#include "support/fakes/in_memory_registry.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/ts3_plugin_builder.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using test::LogCapture;
using test::TempDir;
using ::testing::ElementsAre;

// TeamSpeak installed in one folder with its configuration in another, and
// a mod folder that carries plug-in packages.
class PluginPresence : public ::testing::Test {
  protected:
    fs::path install() const { return root_ / "TeamSpeak 3 Client"; }
    fs::path config() const { return root_ / "Roaming" / "TS3Client"; }
    fs::path mods() const { return root_ / "mods"; }

    // install_location_override fixes the install location, and config() lies under app_data. The
    // tests expect config() as the second place searched.
    teamspeak::Environment environment() const {
        teamspeak::Environment e;
        e.registry = &no_registry_;
        e.install_location_override = install().string();
        e.config_location_override = "0";
        e.app_data = (root_ / "Roaming").string();
        return e;
    }

    // Writes a package as a ZIP under mods() at the given relative path and returns its full path.
    // By default the members are those of the radio plug-in.
    std::string package(const std::string& rel,
                        const std::vector<test::ZipMember>& members = test::radio_plugin()) {
        test::write_zip(mods() / rel, members);
        return (mods() / rel).string();
    }

    TempDir root_;
    test::InMemoryRegistry no_registry_;
};

TEST_F(PluginPresence, APackageIsInstalledWhereEveryFileIsThereWithEqualContent) {
    const std::string radio = package("@radio/plugin/radio.ts3_plugin");
    const auto e = environment();
    struct Case {
        std::string label;
        std::function<void()> arrange;
        // found_in is the location the final log line should name, or nullopt when the package
        // counts as not installed.
        std::optional<fs::path> found_in;
    };
    // Files that no package member names, even one inside the plug-in's own folder, must not
    // affect the result.
    const auto other_plugin = [&](const fs::path& location) {
        test::write_file(location / "plugins" / "other_win64.dll", "another plug-in");
        test::write_file(location / "plugins" / "radio" / "readme.txt", "left by the player");
    };
    const std::vector<Case> cases = {
        {"nowhere", [] {}, std::nullopt},
        {"configuration location only",
         [&] { test::unpack_plugin(test::radio_plugin(), config()); }, config()},
        {"both, with other plug-ins' files beside it",
         [&] {
             test::unpack_plugin(test::radio_plugin(), install());
             test::unpack_plugin(test::radio_plugin(), config());
             other_plugin(install());
         },
         install()},
        {"different content in both",
         [&] {
             test::unpack_plugin(test::radio_plugin(), install());
             test::unpack_plugin(test::radio_plugin(), config());
             // Each location differs from the package in one file, so neither counts.
             test::write_file(install() / "plugins" / "radio_win64.dll", "an older build");
             test::write_file(config() / "plugins" / "radio" / "sounds" / "click.wav", "RIFF");
         },
         std::nullopt},
        {"install location complete, one file missing in the configuration location",
         [&] {
             test::unpack_plugin(test::radio_plugin(), install());
             test::unpack_plugin(test::radio_plugin(), config());
             // A package must be complete in a single location. install() is complete, so the gap
             // in config() does not matter.
             fs::remove(config() / "plugins" / "radio" / "sounds" / "click.wav");
         },
         install()},
        {"one file missing in each",
         [&] {
             test::unpack_plugin(test::radio_plugin(), install());
             test::unpack_plugin(test::radio_plugin(), config());
             fs::remove(install() / "plugins" / "radio_win64.dll");
             // Each location lacks a different file. Together they would hold every file, yet
             // neither counts.
             fs::remove(config() / "plugins" / "radio" / "sounds" / "click.wav");
         },
         std::nullopt},
        {"file names in other letter case",
         [&] {
             // Names match regardless of letter case, but contents must equal the package's
             // members.
             test::write_file(config() / "plugins" / "RADIO_win64.dll",
                              "MZ radio plug-in, 64 bits");
             test::write_file(config() / "plugins" / "Radio" / "Sounds" / "click.wav",
                              "RIFF click");
         },
         config()},
    };
    // Each case starts from an empty install location and no configuration location, so state from
    // one case cannot leak into the next.
    for (const auto& c : cases) {
        fs::remove_all(install());
        fs::remove_all(config());
        fs::create_directories(install());
        c.arrange();
        LogCapture log;
        EXPECT_EQ(teamspeak::is_ts3_plugin_installed(radio, e), c.found_in.has_value()) << c.label;
        std::vector<std::string> expected = {
            "is_ts3_plugin_installed: Checking if TS3 plugin is installed in " +
            install().string()};
        // The configuration location is searched only when the install location lacked the
        // package. When both hold it, the log shows a single check.
        if (c.found_in != install())
            expected.push_back("is_ts3_plugin_installed: Checking if TS3 plugin is installed in " +
                               config().string());
        expected.push_back(c.found_in ? "is_ts3_plugin_installed: TS3 plugin found in " +
                                            c.found_in->string()
                                      : "is_ts3_plugin_installed: TS3 plugin not found in "
                                        "searched directories");
        std::vector<std::string> lines;
        // Only this function's lines are compared, so other logging does not break the check.
        for (const auto& l : log.lines())
            if (l.starts_with("is_ts3_plugin_installed: ")) lines.push_back(l);
        EXPECT_EQ(lines, expected) << c.label;
    }
}

TEST_F(PluginPresence, EveryPackageOfTheModMustBeInstalled) {
    // A second package with its own DLL, later placed in a different location from the radio
    // package.
    const std::vector<test::ZipMember> beacon = {{"package.ini", "Name = Beacon"},
                                                 {"plugins/", ""},
                                                 {"plugins/beacon_win64.dll", "MZ beacon"}};
    package("@radio/plugin/radio.ts3_plugin");
    package("@radio/plugin/beacon.ts3_plugin", beacon);
    // Not packages: the suffix is compared exactly, and these are no archives.
    test::write_file(mods() / "@radio" / "notes.TS3_PLUGIN", "not an archive");
    test::write_file(mods() / "@radio" / "radio.ts3_plugin.txt", "not an archive");
    // Paths are relative to mods(). Only names ending exactly in .ts3_plugin are opened; otherwise
    // the two non-archives would raise ZipError.
    const std::vector<std::string> files_list = {
        "@radio/addons/radio.pbo", "@radio/notes.TS3_PLUGIN", "@radio/radio.ts3_plugin.txt",
        "@radio/plugin/radio.ts3_plugin", "@radio/plugin/beacon.ts3_plugin"};
    const auto e = environment();

    test::unpack_plugin(test::radio_plugin(), config());
    // Radio is in the configuration location but beacon is nowhere, so the mod is not ready. Once
    // beacon is in install(), both pass, each found in a different location.
    EXPECT_FALSE(teamspeak::are_ts_plugins_installed(mods().string(), files_list, e));
    test::unpack_plugin(beacon, install());
    EXPECT_TRUE(teamspeak::are_ts_plugins_installed(mods().string(), files_list, e));

    // Stops at the first package that is missing.
    fs::remove_all(config());
    LogCapture log;
    // Radio comes before beacon in files_list and is now missing, so the search stops there.
    // Beacon, which would log "found in" for install(), is never checked.
    EXPECT_FALSE(teamspeak::are_ts_plugins_installed(mods().string(), files_list, e));
    EXPECT_EQ(log.lines().back(),
              "is_ts3_plugin_installed: TS3 plugin not found in searched directories");
    EXPECT_FALSE(log.contains("TS3 plugin found in"));
}

TEST_F(PluginPresence, AModWithoutPackagesNeverAsksWhereTeamspeakIs) {
    teamspeak::Environment nothing;
    nothing.registry = &no_registry_;
    // With no app_data and an empty registry, any attempt to locate TeamSpeak would fail.
    nothing.app_data = std::nullopt;
    EXPECT_TRUE(teamspeak::are_ts_plugins_installed(
        mods().string(), {"@mod/addons/a.pbo", "@mod/mod.cpp", "@mod/plugin.ts3_plugin.bak"},
        nothing));
    EXPECT_TRUE(teamspeak::are_ts_plugins_installed(mods().string(), {}, nothing));
    // The registry was never read, so a mod without packages is decided from the file list alone.
    // The .ts3_plugin.bak name is not a package.
    EXPECT_TRUE(no_registry_.reads().empty());

    // With a package, TeamSpeak's absence passes through unchanged.
    try {
        teamspeak::are_ts_plugins_installed(mods().string(), {"@mod/radio.ts3_plugin"}, nothing);
        ADD_FAILURE() << "no failure";
    } catch (const TeamspeakNotInstalled& e) {
        // The failure to locate TeamSpeak reaches the caller as TeamspeakNotInstalled, not as
        // false.
        EXPECT_STREQ(e.what(), "Could not get the TS install location");
    }
    auto bad_flag = environment();
    // The override value "2" is refused the same way, even with an otherwise complete environment.
    bad_flag.config_location_override = "2";
    EXPECT_THROW(teamspeak::is_ts3_plugin_installed(package("@mod/radio.ts3_plugin"), bad_flag),
                 TeamspeakNotInstalled);
    // A package that is no archive.
    test::write_file(mods() / "@mod" / "broken.ts3_plugin", "not an archive");
    // With TeamSpeak present the package is opened, and a non-archive fails as ZipError instead of
    // counting as missing.
    EXPECT_THROW(teamspeak::are_ts_plugins_installed(mods().string(), {"@mod/broken.ts3_plugin"},
                                                     environment()),
                 ZipError);
}

// On Linux (no registry) a package made for Windows only has nothing the
// Linux client could load: it is not needed, installed or not. Without any
// TeamSpeak no package is needed: TeamSpeak is optional there.
TEST_F(PluginPresence, OnLinuxWindowsOnlyPackagesAndAMissingTeamSpeakNeedNothing) {
    const std::vector<test::ZipMember> linux_radio = {
        {"package.ini", "Name = Radio\nplatforms = linux_amd64 , win64\n"},
        {"plugins/", ""},
        {"plugins/radio_linux_amd64.so", "ELF radio plug-in"}};
    package("@radio/plugin/radio.ts3_plugin");  // Platforms = win32, win64
    package("@radio/linux/radio.ts3_plugin", linux_radio);
    const std::vector<std::string> windows_only = {"@radio/addons/radio.pbo",
                                                   "@radio/plugin/radio.ts3_plugin"};
    const std::vector<std::string> both = {"@radio/plugin/radio.ts3_plugin",
                                           "@radio/linux/radio.ts3_plugin"};
    TempDir home;
    teamspeak::Environment e;
    e.registry = &system_registry();
    e.home = home.path().string();
    // client_platforms gives linux_amd64 even before any client folder exists under home.
    EXPECT_EQ(teamspeak::client_platforms(e), std::vector<std::string>{"linux_amd64"});

    // No TeamSpeak at all.
    EXPECT_TRUE(teamspeak::are_ts_plugins_installed(mods().string(), windows_only, e));
    // Without a client both lists pass, including the Linux package that is not installed.
    EXPECT_TRUE(teamspeak::are_ts_plugins_installed(mods().string(), both, e));

    // The Linux client: the Windows-only package is passed over, the other one counts.
    const fs::path client = home / "TeamSpeak3-Client-linux_amd64";
    // A client folder holding its executable under home makes TeamSpeak present.
    test::write_file(client / "ts3client_linux_amd64", "ELF");
    LogCapture log;
    EXPECT_TRUE(teamspeak::are_ts_plugins_installed(mods().string(), windows_only, e));
    EXPECT_TRUE(log.contains(
        "is_ts3_plugin_for_this_system: " + (mods() / "@radio/plugin/radio.ts3_plugin").string() +
        " has no plugin for this system's TeamSpeak"));
    // The Linux package is now needed but not yet unpacked. Unpacking it into home/.ts3client
    // satisfies it.
    EXPECT_FALSE(teamspeak::are_ts_plugins_installed(mods().string(), both, e));
    test::unpack_plugin(linux_radio, home / ".ts3client");
    EXPECT_TRUE(teamspeak::are_ts_plugins_installed(mods().string(), both, e));

    // With a registry (Windows) the Windows package is needed as ever.
    EXPECT_FALSE(teamspeak::are_ts_plugins_installed(mods().string(), windows_only, environment()));
}

}  // namespace
}  // namespace veltmark
