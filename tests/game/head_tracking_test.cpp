/*
 * Tests how head-tracking programs, described by the HeadTracker constants FACETRACKNOIR,
 * OPENTRACK and TRACKIR, are found and started. get_head_tracker_path returns a Devmode override
 * unchecked and without reading the registry. Otherwise it reads the tracker's registry key and
 * expects the program's executable in that folder. When given system_registry() with no registry
 * behind it, only OPENTRACK is searched for on disk through a ProgramSearch. run_head_tracker logs
 * the path and starts the file, unless a process with the program's name is already running. It
 * turns a not-installed failure into a log line. InMemoryRegistry records every read, so the tests
 * can assert exactly where a lookup looked.
 */
#include "game/head_tracking.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/fakes/fake_programs.h"
#include "support/fakes/in_memory_registry.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "utils/system_processes.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::InMemoryRegistry;
using test::LogCapture;
using test::ProcessNameLock;
using test::RunningCopy;
using test::TempDir;
using test::write_file;
using test::write_recording_program;
using Hive = platform::RegistryHive;
using View = platform::RegistryView;

// Pairs one tracker's facts with the prefix its log lines carry, the file name expected inside the
// registry's folder, and a predicate that recognises that tracker's own not-installed exception.
struct Program {
    const HeadTracker& facts;
    std::string log_name;
    std::string executable;
    std::function<bool(const std::exception&)> is_own_failure;
};

// Tests the dynamic type of a caught exception, so an exception derived from T also counts as T.
template <typename T>
bool is(const std::exception& e) {
    return dynamic_cast<const T*>(&e) != nullptr;
}

// A function-local static, built on the first call and shared by every test afterwards. It holds
// the HeadTracker constants by reference.
const std::vector<Program>& programs() {
    static const std::vector<Program> all = {
        {FACETRACKNOIR, "FaceTrackNoIR", "FaceTrackNoIR.exe", is<FaceTrackNoIRNotInstalled>},
        {OPENTRACK, "Opentrack", "opentrack.exe", is<OpentrackNotInstalled>},
        {TRACKIR, "TrackIR", "TrackIR5.exe", is<TrackIRNotInstalled>},
    };
    return all;
}

// Pins the exact registry key paths and value names each tracker is read from. Changing any of
// these strings fails this test.
TEST(HeadTrackerFacts, KeysAndValuesOfTheRegistry) {
    EXPECT_STREQ(FACETRACKNOIR.registry_key,
                 "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\FaceTrackNoIR_is1");
    EXPECT_STREQ(OPENTRACK.registry_key,
                 "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                 "{63F53541-A29E-4B53-825A-9B6F876A2BD6}_is1");
    EXPECT_STREQ(TRACKIR.registry_key, "Software\\NaturalPoint\\NaturalPoint\\NPClient Location");
    EXPECT_STREQ(FACETRACKNOIR.registry_value, "InstallLocation");
    EXPECT_STREQ(OPENTRACK.registry_value, "InstallLocation");
    EXPECT_STREQ(TRACKIR.registry_value, "Path");
}

TEST(HeadTrackerPath, FromTheOverrideOrTheRegistryFolder) {
    for (const auto& p : programs()) {
        SCOPED_TRACE(p.log_name);
        TempDir tmp;
        const std::string folder = (tmp / "installed").string();
        const std::string exe = (fs::path(folder) / p.executable).string();

        // The registry's folder; the entry sits in the last place looked at.
        InMemoryRegistry registry;
        // The entry is stored only in the 32-bit view of the local-machine hive, so the lookup has
        // to pass its earlier places and still reach this one.
        registry.set(Hive::local_machine, View::force_32, p.facts.registry_key,
                     p.facts.registry_value, folder);
        {
            LogCapture log;
            // The folder is known but the executable file does not exist yet. The call throws the
            // common base SoftwareNotInstalled and logs both the folder and the full path it
            // expected.
            EXPECT_THROW(get_head_tracker_path(p.facts, Devmode(), registry), SoftwareNotInstalled);
            EXPECT_EQ(log.lines(),
                      (std::vector<std::string>{
                          p.log_name + ": Install location: " + folder,
                          p.log_name +
                              ": Found install location but no expected exe file found: " + exe}));
        }
        // Repeats the call to check the concrete exception type, which EXPECT_THROW on the base
        // class cannot show.
        try {
            get_head_tracker_path(p.facts, Devmode(), registry);
        } catch (const std::exception& e) {
            EXPECT_TRUE(p.is_own_failure(e));
        }
        // Once a file with the expected name exists, the result is the registry folder joined with
        // that name. The content only needs to exist.
        write_file(exe, "MZ");
        EXPECT_EQ(get_head_tracker_path(p.facts, Devmode(), registry), exe);

        // The override names the executable and is not checked; the registry is not read.
        Devmode overrides(json{{p.facts.override_key, "/opt/nowhere/tracker.exe"}});
        InMemoryRegistry untouched;
        EXPECT_EQ(get_head_tracker_path(p.facts, overrides, untouched), "/opt/nowhere/tracker.exe");
        // No recorded reads proves that the override short-circuits the registry lookup entirely.
        EXPECT_TRUE(untouched.reads().empty());

        // No entry, a denied read, or no registry at all: not installed.
        InMemoryRegistry denied;
        // Only one place fails, and it fails with access denied. The loop below shows this still
        // ends in the tracker's not-installed exception rather than a registry error.
        denied.fail(Hive::current_user, View::force_64, p.facts.registry_key,
                    InMemoryRegistry::ERROR_ACCESS_DENIED);
        // The casts give the initializer list a single element type. system_registry() is the
        // backend with no registry, where the default search finds none of the three programs.
        for (const RegistryBackend* r :
             {static_cast<const RegistryBackend*>(&untouched),
              static_cast<const RegistryBackend*>(&denied), &system_registry()}) {
            try {
                get_head_tracker_path(p.facts, Devmode(), *r);
                // Reached only if the lookup returned a path instead of throwing.
                ADD_FAILURE() << "found without an entry";
            } catch (const std::exception& e) {
                EXPECT_TRUE(p.is_own_failure(e));
            }
        }
    }
}

// Without a registry opentrack is found where Linux installs it; the other
// two have no Linux build and stay missing.
TEST(HeadTrackerPath, WithoutARegistryOpentrackIsFoundWhereLinuxInstallsIt) {
    // The launcher name that both the user's and the system's Flatpak installs export for
    // opentrack.
    const std::string flatpak_app = "io.github.opentrack.OpenTrack";
    struct Case {
        std::string what;
        // Relative paths under the temporary tree, with "root" and "home" standing for the
        // filesystem root and the home folder.
        std::vector<std::string> files;  // below the fake tree; the last is not executable
        // When set, the file listed last has its execute permission removed, so it exists but must
        // be passed over.
        bool last_not_executable;
        std::optional<std::string> found;
    };
    // Together these cases fix the precedence. PATH entries come in PATH order, and they come
    // before root/usr/bin. root/usr/bin comes before the user's Flatpak export, and the user's
    // export comes before the system's. A file that cannot be run is skipped, and a name ending in
    // .exe is never taken.
    const std::vector<Case> cases = {
        {"on PATH, second folder", {"path2/opentrack"}, false, "path2/opentrack"},
        {"PATH before /usr/bin",
         {"root/usr/bin/opentrack", "path1/opentrack"},
         false,
         "path1/opentrack"},
        {"a file on PATH that cannot run",
         {"root/usr/bin/opentrack", "path1/opentrack"},
         true,
         "root/usr/bin/opentrack"},
        {"/usr/local/bin", {"root/usr/local/bin/opentrack"}, false, "root/usr/local/bin/opentrack"},
        {"/opt/opentrack", {"root/opt/opentrack/opentrack"}, false, "root/opt/opentrack/opentrack"},
        {"/opt/opentrack/bin",
         {"root/opt/opentrack/bin/opentrack"},
         false,
         "root/opt/opentrack/bin/opentrack"},
        {"/usr/bin before the Flatpak",
         {"home/.local/share/flatpak/exports/bin/" + flatpak_app, "root/usr/bin/opentrack"},
         false,
         "root/usr/bin/opentrack"},
        {"the user's Flatpak before the system's",
         {"root/var/lib/flatpak/exports/bin/" + flatpak_app,
          "home/.local/share/flatpak/exports/bin/" + flatpak_app},
         false,
         "home/.local/share/flatpak/exports/bin/" + flatpak_app},
        {"the system's Flatpak",
         {"root/var/lib/flatpak/exports/bin/" + flatpak_app},
         false,
         "root/var/lib/flatpak/exports/bin/" + flatpak_app},
        {"a Windows build only",
         {"root/usr/bin/opentrack.exe", "path1/opentrack.exe"},
         false,
         std::nullopt},
        {"nothing", {}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        for (size_t i = 0; i < c.files.size(); ++i) {
            // Writes a small program that records how it was called. Here only its presence and
            // its mode matter.
            write_recording_program(tmp / c.files[i]);
            if (c.last_not_executable && i + 1 == c.files.size())
                fs::permissions(tmp / c.files[i], fs::perms::owner_read | fs::perms::owner_write);
        }
        // PATH is colon-separated, and the root and home prefixes put every absolute place the
        // search looks at under tmp.
        ProgramSearch search{(tmp / "path1").string() + ":" + (tmp / "path2").string(),
                             (tmp / "root").string(), (tmp / "home").string()};
        if (c.found) {
            const fs::path found = tmp / *c.found;
            LogCapture log;
            EXPECT_EQ(get_head_tracker_path(OPENTRACK, Devmode(), system_registry(), search),
                      found.string());
            // The logged install location is the folder that holds the file found, not the file
            // itself.
            EXPECT_EQ(log.lines(), std::vector<std::string>{"Opentrack: Install location: " +
                                                            found.parent_path().string()});
        } else {
            EXPECT_THROW(get_head_tracker_path(OPENTRACK, Devmode(), system_registry(), search),
                         OpentrackNotInstalled);
        }
        // Whatever lies there, the programs without a Linux build are not found.
        EXPECT_THROW(get_head_tracker_path(TRACKIR, Devmode(), system_registry(), search),
                     TrackIRNotInstalled);
        EXPECT_THROW(get_head_tracker_path(FACETRACKNOIR, Devmode(), system_registry(), search),
                     FaceTrackNoIRNotInstalled);
        // A registry, even an empty one, is the only place looked at.
        EXPECT_THROW(get_head_tracker_path(OPENTRACK, Devmode(), InMemoryRegistry(), search),
                     OpentrackNotInstalled);
    }
}

// opentrack's Flatpak is started through the launcher it exports, once, and
// not while a process of the Linux build's name runs.
TEST(RunHeadTracker, OnLinuxOpentrackStartsOnceAndNotWhileItRuns) {
    ProcessNameLock lock;
    TempDir tmp;
    const fs::path exported =
        tmp / "home/.local/share/flatpak/exports/bin/io.github.opentrack.OpenTrack";
    write_recording_program(exported);
    // An empty PATH and an empty root leave the user's Flatpak export as the only place where
    // opentrack can be found.
    const ProgramSearch search{"", (tmp / "root").string(), (tmp / "home").string()};
    {
        LogCapture log;
        run_head_tracker(OPENTRACK, Devmode(), system_registry(), search);
        // back() is used because the lookup logs the install location before the start line.
        EXPECT_EQ(log.lines().back(), "Opentrack: Running file: " + exported.string());
    }
    // Blocks until the started program has written its record. A record holding only the program's
    // own path means it was started with no arguments.
    EXPECT_EQ(*test::wait_for_record(exported), std::vector<std::string>{exported.string()});
    // Removing the record lets the second run prove, by its absence, that nothing was started.
    fs::remove(test::record_of(exported));

    // A process named like the Linux build runs from an unrelated folder. Being "running" is
    // decided by the process name alone, so the Flatpak launcher is not started.
    RunningCopy running(tmp / "elsewhere", "opentrack");
    EXPECT_TRUE(is_head_tracker_running(OPENTRACK));
    LogCapture log;
    run_head_tracker(OPENTRACK, Devmode(), system_registry(), search);
    EXPECT_EQ(log.lines().back(), "Opentrack: Opentrack found already running.");
    EXPECT_FALSE(log.contains("Running file"));
    EXPECT_FALSE(fs::exists(test::record_of(exported)));
}

TEST(RunHeadTracker, StartsTheInstalledProgramOnceAndOnlyWhileItIsNotRunning) {
    ProcessNameLock lock;
    TempDir tmp;
    const fs::path folder = tmp / "NaturalPoint" / "TrackIR5";
    const fs::path exe = folder / "TrackIR5.exe";
    write_recording_program(exe, true);
    InMemoryRegistry registry;
    // The entry sits in the 64-bit view of the current-user hive, which the lookup reaches for
    // TRACKIR.
    registry.set(Hive::current_user, View::force_64, TRACKIR.registry_key, TRACKIR.registry_value,
                 folder.string());

    EXPECT_FALSE(is_head_tracker_running(TRACKIR));
    {
        LogCapture log;
        run_head_tracker(TRACKIR, Devmode(), registry);
        EXPECT_EQ(log.lines(),
                  (std::vector<std::string>{"TrackIR: Install location: " + folder.string(),
                                            "TrackIR: Running file: " + exe.string()}));
    }
    // Started with no arguments.
    EXPECT_EQ(*test::wait_for_record(exe), std::vector<std::string>{exe.string()});
    // Polls, because the started process may take a moment to appear among the running processes.
    EXPECT_TRUE(test::wait_until([] { return is_head_tracker_running(TRACKIR); }));
    fs::remove(test::record_of(exe));

    // Pressed again while it runs: nothing starts.
    {
        LogCapture log;
        run_head_tracker(TRACKIR, Devmode(), registry);
        EXPECT_EQ(log.lines().back(), "TrackIR: TrackIR found already running.");
        EXPECT_FALSE(log.contains("Running file"));
    }
    // Ends the started copy by its image name so that it cannot count as running in later tests.
    kill_program("TrackIR5.exe");
    EXPECT_TRUE(test::wait_until([] { return !is_head_tracker_running(TRACKIR); }));
    // No record after the second run shows that it started nothing.
    EXPECT_FALSE(fs::exists(test::record_of(exe)));
}

TEST(RunHeadTracker, ACopyRunningFromAnotherFolderCountsAsRunning) {
    ProcessNameLock lock;
    TempDir tmp;
    const fs::path exe = tmp / "opentrack" / "opentrack.exe";
    write_recording_program(exe);
    RunningCopy elsewhere(tmp / "elsewhere", "opentrack.exe");
    EXPECT_TRUE(is_head_tracker_running(OPENTRACK));
    LogCapture log;
    // The override points at an existing file, yet the running check comes first and produces the
    // only log line.
    run_head_tracker(OPENTRACK, Devmode(json{{"opentrack_path", exe.string()}}),
                     InMemoryRegistry());
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Opentrack: Opentrack found already running."});
}

TEST(RunHeadTracker, AnOverrideStartsWithoutARegistryEntry) {
    ProcessNameLock lock;
    TempDir tmp;
    const fs::path exe = tmp / "ftnoir" / "FaceTrackNoIR.exe";
    write_recording_program(exe);
    InMemoryRegistry empty;
    LogCapture log;
    // The override key facetracknoir_path starts the file directly, and the empty registry is
    // never read.
    run_head_tracker(FACETRACKNOIR, Devmode(json{{"facetracknoir_path", exe.string()}}), empty);
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"FaceTrackNoIR: Running file: " + exe.string()});
    EXPECT_EQ(*test::wait_for_record(exe), std::vector<std::string>{exe.string()});
    EXPECT_TRUE(empty.reads().empty());
}

TEST(RunHeadTracker, AMissingProgramLogsOneLineAndStartsNothing) {
    ProcessNameLock lock;
    TempDir tmp;
    for (const auto& p : programs()) {
        InMemoryRegistry registry;
        // The registry points at a folder that lacks the executable. run_head_tracker catches the
        // not-installed failure and ends with a single line instead of throwing.
        registry.set(Hive::current_user, View::force_64, p.facts.registry_key,
                     p.facts.registry_value, tmp.str());
        LogCapture log;
        run_head_tracker(p.facts, Devmode(), registry);
        EXPECT_EQ(log.lines().back(), p.log_name + ": No " + p.log_name + " installation found.");
    }
}

TEST(RunHeadTracker, AnOverrideThatPointsNowhereFailsToStart) {
    ProcessNameLock lock;
    // An override is not checked before starting, so a path that does not exist fails only when
    // the process is created, as std::system_error.
    EXPECT_THROW(run_head_tracker(TRACKIR, Devmode(json{{"trackir_path", "/nowhere/TrackIR5.exe"}}),
                                  InMemoryRegistry()),
                 std::system_error);
}

}  // namespace
}  // namespace veltmark
