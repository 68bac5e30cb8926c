/*
 * Runs the sync task's plug-in installation and its whole sync against fakes and a loopback swarm,
 * and checks the exact messages sent to the user interface. run_task runs a task on a worker
 * thread and polls its pipe, handing each message to a callback that plays the player
 * (acknowledging the notice, sending terminate), and returns the messages in order. TeamSpeakTest
 * builds a temporary client install whose package installer is a shell script that records its
 * arguments. SyncAllTest adds an HTTP server for torrent files, a tracker and seeders. The tests
 * compare message lists, installer runs, log lines and file trees.
 */
#include "sync/sync_task.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "support/dev_tree.h"
#include "support/fakes/fake_programs.h"
#include "support/fakes/in_memory_registry.h"
#include "support/fakes/task_messages.h"
#include "support/http_server.h"
#include "support/log_capture.h"
#include "support/swarm.h"
#include "support/temp_dir.h"
#include "support/ts3_plugin_builder.h"
#include "sync/check_task.h"
#include "sync/metadata_parsing.h"
#include "sync/mods_folder_lock.h"
#include "sync/ts_plugin_install.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;
using test::LogCapture;
using test::read_file;
using test::TempDir;
using test::write_file;

// Every expected message carries this action, and each TaskPipe is built with it, so the two must
// match.
const std::string ACTION = "sync";

// The default percentage of 1.0 fits most expected messages; only the seeding test's metadata
// message passes 0.0.
json progress(const json& data, double percentage = 1.0) {
    return {{"action", ACTION}, {"status", "progress"}, {"data", data}, {"percentage", percentage}};
}
json resolve(const std::string& msg) {
    return {{"action", ACTION}, {"status", "resolve"}, {"data", {{"msg", msg}}}};
}
json reject(const json& data) {
    return {{"action", ACTION}, {"status", "reject"}, {"data", data}};
}

// The notice that waits for the player's acknowledgement. acknowledge compares whole messages
// against it, so a changed text stops the acknowledgement, and the task then waits until
// run_task's hang bound.
const json PLUGIN_REQUEST =
    progress({{"msg", "Installing TeamSpeak plugin..."},
              {"tsplugin_request_action", true},
              {"message_box",
               {{"text",
                 "\nA mod containing a Teamspeak plugin has been downloaded or updated.\n\n"
                 "The launcher will next prompt you and ask you for permission to install the\n"
                 "plugin as Administrator.\n\n"
                 "Close TeamSpeak if it is running to continue with the installation.\n"},
                {"title", "Run TeamSpeak plugin installer!"},
                {"markup", false}}}});
const json WAITING_FOR_PERMISSION =
    progress({{"msg", "Waiting for permission to install the plugin as Administrator..."}});
const std::string WAITING_FOR_TEAMSPEAK_TEXT =
    "Waiting for TeamSpeak to be closed. Close TeamSpeak to continue the installation!";
const json WAITING_FOR_TEAMSPEAK = progress({{"msg", WAITING_FOR_TEAMSPEAK_TEXT}});

// The box sent after the elevation prompt is declined; unlike PLUGIN_REQUEST it has markup on and
// embeds the package's folder in a ref link, so its text depends on the test's temporary path.
json run_installer_box(const fs::path& folder) {
    return progress({{"msg", "Installing TeamSpeak plugin..."},
                     {"message_box",
                      {{"text",
                        "\nA mod containing a Teamspeak plugin has been downloaded or updated.\n\n"
                        "In order to install the TeamSpeak plugin you need to run the\n"
                        "plugin installer as Administrator.\n\n"
                        "If you do not want to do that, you need to:\n"
                        "Manually install the plugin: [ref=" +
                            folder.string() + "][color=3572b0]>> Click here! <<[/color][/ref]\n"},
                       {"title", "Run TeamSpeak plugin installer!"},
                       {"markup", true}}}});
}

// The box sent when the installer exits with a non-zero code; in the tests it is followed by a
// reject that quotes the code.
json installation_failed_box(const fs::path& folder) {
    return progress(
        {{"msg", "Installing TeamSpeak plugin..."},
         {"message_box",
          {{"text",
            "\nA mod containing a Teamspeak plugin has been downloaded or updated.\n\n"
            "[color=ff0000]Automatic installation of a Teamspeak plugin failed.[/color]\n"
            "Remember that you have to run Teamspeak at least once before installing\n"
            "any plugins!\n\n"
            "To finish the installation of the Teamspeak plugin, you need to:\n"
            "Manually install the plugin: [ref=" +
                folder.string() + "][color=3572b0]>> Click here! <<[/color][/ref]\n"},
           {"title", "TeamSpeak plugin installation failed!"},
           {"markup", true}}}});
}

// The same message element_synchronized builds, as checked in the progress tests, here wrapped as
// progress.
json synchronized(const std::string& folder) {
    return progress(
        {{"msg", "[" + folder + "] Mod synchronized."}, {"workaround_finished", folder}});
}

void send_command(MessagePipe& ui, const std::string& command) {
    ui.send({{"command", command}});
}

// The messages that do not come from the torrent loop (whose progress carries "log").
std::vector<json> after_torrent_loop(const std::vector<json>& messages) {
    std::vector<json> out;
    for (const auto& m : messages)
        if (!(m["status"] == "progress" && m["data"].contains("log"))) out.push_back(m);
    return out;
}

using OnMessage = std::function<void(const json& message, MessagePipe& ui)>;

// Runs the task on a thread and hands each of its messages to on_message as
// it arrives; the messages in order. A task that has not ended after a
// generous bound is asked to terminate and the test fails.
std::vector<json> run_task(const std::function<void(ConnectionWrapper&)>& task,
                           const OnMessage& on_message = {}) {
    // Owns both ends of the pipe: the task writes through connection, and the test reads and
    // answers through ends.second.
    test::TaskPipe pipe(ACTION);
    std::atomic<bool> done = false;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            task(pipe.connection);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    });
    std::vector<json> messages;
    const auto hang_bound = std::chrono::steady_clock::now() + 120s;
    bool hung = false;
    // done is read into last before the pipe is drained. Messages the task sent just before ending
    // are therefore still collected in the final pass, and only then does the loop stop.
    for (bool last = false; !last;) {
        last = done;
        for (Received r = pipe.ends.second->try_receive(); r.status == ReceiveStatus::message;
             r = pipe.ends.second->try_receive()) {
            messages.push_back(r.message);
            if (on_message) on_message(r.message, *pipe.ends.second);
        }
        if (last) break;
        // terminate is sent only once, through the hung flag; the loop then keeps draining until
        // the task ends, so a task that ignores terminate still blocks at the join.
        if (!hung && std::chrono::steady_clock::now() > hang_bound) {
            hung = true;
            ADD_FAILURE() << "the task did not end; asking it to terminate";
            send_command(*pipe.ends.second, "terminate");
        }
        std::this_thread::sleep_for(20ms);
    }
    worker.join();
    // The task's exception was caught on the worker and is rethrown on the test thread, after the
    // join, so gtest reports it against the calling test.
    if (failure) std::rethrow_exception(failure);
    return messages;
}

// Acknowledges the plug-in notice as the user interface does when the player closes it.
void acknowledge(const json& message, MessagePipe& ui) {
    // Only an exact match with the notice is acknowledged; every other message gets no answer.
    if (message == PLUGIN_REQUEST) send_command(ui, TSPLUGIN_INSTALL_COMMAND);
}

// A second valid package. Tests unpack it into the install or configuration folder, so it counts
// as already installed.
std::vector<test::ZipMember> other_plugin() {
    return {{"package.ini", "Name = Other\nType = Plugin\n"},
            {"plugins/", ""},
            {"plugins/other_win64.dll", "MZ other plug-in"}};
}

// TeamSpeak installed in one folder with its configuration in another, its
// package installer a script that records its arguments and ends with a
// chosen code, and a mods folder.
// Every case may look for a running TeamSpeak client, and process names are
// global to the machine: the lock keeps other tests' clients apart.
class TeamSpeakTest : public ::testing::Test {
  protected:
    // Held for the whole fixture, because the tests that start a process named like the client
    // rely on no other test's copy running at the same time.
    test::ProcessNameLock process_names_;

    void SetUp() override { write_installer(0); }

    fs::path install() const { return root_ / "TeamSpeak 3 Client"; }
    fs::path config() const { return root_ / "Roaming" / "TS3Client"; }
    fs::path installer() const { return root_ / "bin" / "package_inst.exe"; }
    fs::path mods() const { return root_ / "mods"; }

    // The script appends each argument on its own line to installs.txt and exits with the given
    // code, so installer_runs shows every run and its arguments. owner_all makes it executable for
    // the owner.
    void write_installer(int exit_code) {
        const fs::path record = root_ / "bin" / "installs.txt";
        write_file(installer(), "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + record.string() +
                                    "'\nexit " + std::to_string(exit_code) + "\n");
        fs::permissions(installer(), fs::perms::owner_all);
    }
    // The argument lists the installer ran with, one line per argument.
    std::string installer_runs() const {
        const fs::path record = root_ / "bin" / "installs.txt";
        return fs::exists(record) ? read_file(record) : "";
    }

    teamspeak::Environment environment() {
        teamspeak::Environment e;
        // An empty in-memory registry, so no lookup finds the client; the overrides below supply
        // every location instead.
        e.registry = &no_registry_;
        e.install_location_override = install().string();
        e.config_location_override = "0";
        e.app_data = (root_ / "Roaming").string();
        e.executable_override = (install() / "ts3client_win64.exe").string();
        e.addon_installer_override = installer().string();
        // The elevation prompt exists only on Windows: the player's refusals
        // are played here, what they accept runs for real.
        e.starter.start_admin = [this, start = e.starter.start_admin](
                                    const std::string& executable,
                                    const std::vector<std::string>& args) {
            // Each call while refusals_ is positive uses up one refusal and returns no AdminTask,
            // which the task takes as a declined prompt. Once they run out, the real starter runs
            // the script.
            if (refusals_ > 0) {
                --refusals_;
                return std::unique_ptr<AdminTask>();
            }
            return start(executable, args);
        };
        return e;
    }

    // Writes a package into the mods folder; its path relative to it.
    std::string package(const std::string& rel,
                        const std::vector<test::ZipMember>& members = test::radio_plugin()) {
        test::write_zip(mods() / rel, members);
        return rel;
    }

    // Only files_list changes between cases; the mod's folder is always the fixture's mods folder.
    Mod plugin_mod(std::vector<std::string> files) const {
        Mod mod("@radio", false, mods().string(), "http://127.0.0.1:1/@radio.torrent");
        mod.files_list = std::move(files);
        return mod;
    }

    // result is written on the worker thread, and run_task joins that thread before returning, so
    // it is set by the time it is returned.
    PluginInstallResult install_plugins(const Mod& mod, std::vector<json>& messages,
                                        const OnMessage& on_message = acknowledge) {
        PluginInstallResult result{};
        const teamspeak::Environment e = environment();
        messages = run_task(
            [&](ConnectionWrapper& c) { result = _try_installing_teamspeak_plugins(c, mod, e); },
            on_message);
        return result;
    }

    TempDir root_;
    test::InMemoryRegistry no_registry_;
    std::atomic<int> refusals_ = 0;  // elevation prompts the player declines, in a row
};

using PluginInstallation = TeamSpeakTest;

TEST_F(PluginInstallation, PackagesNeedingNothingOrInvalidEndBeforeThePlayerIsAsked) {
    package("@radio/plugin/radio.ts3_plugin");
    package("@radio/plugin/installed.ts3_plugin", other_plugin());
    // Unpacking the other package into the install folder makes installed.ts3_plugin count as
    // installed.
    test::unpack_plugin(other_plugin(), install());
    package("@radio/bad/no_ini.ts3_plugin", {{"plugins/", ""}, {"plugins/x.dll", "x"}});
    package("@radio/bad/no_dir.ts3_plugin", {{"package.ini", "Name = X\n"}, {"x.dll", "x"}});
    auto invalid = [](const std::string& entry, const std::string& reason) {
        return reject(
            {{"msg", "\nA Teamspeak plugin file is not valid!\n\nMod: @radio\nFile name: " + entry +
                         "\nReason: " + reason + "\n\nContact the server administrators!\n"}});
    };
    struct Case {
        std::string label;
        std::vector<std::string> files;
        PluginInstallResult result;
        std::vector<json> messages;
    };
    // In the two invalid cases the bad package comes second and then first, and the reject names
    // it either way. Each case expects no notice, so every package is checked before the player is
    // asked.
    const std::vector<Case> cases = {
        {"no package; the suffix is compared exactly",
         {"@radio/addons/a.pbo", "@radio/readme.TS3_PLUGIN", "@radio/x.ts3_plugin.txt"},
         PluginInstallResult::nothing_to_do,
         {}},
        {"every package installed already",
         {"@radio/addons/a.pbo", "@radio/plugin/installed.ts3_plugin"},
         PluginInstallResult::nothing_to_do,
         {}},
        {"no package.ini",
         {"@radio/plugin/radio.ts3_plugin", "@radio/bad/no_ini.ts3_plugin"},
         PluginInstallResult::failure,
         {invalid("@radio/bad/no_ini.ts3_plugin", "File \"package.ini\" is missing")}},
        {"no plugins directory",
         {"@radio/bad/no_dir.ts3_plugin", "@radio/plugin/radio.ts3_plugin"},
         PluginInstallResult::failure,
         {invalid("@radio/bad/no_dir.ts3_plugin", "Directory \"plugins\" is missing")}},
    };
    for (const auto& c : cases) {
        std::vector<json> messages;
        EXPECT_EQ(install_plugins(plugin_mod(c.files), messages), c.result) << c.label;
        EXPECT_EQ(messages, c.messages) << c.label;
    }
    // The installer ran in none of the cases, including those that ended in failure.
    EXPECT_EQ(installer_runs(), "");
}

// On Linux (no registry) a package made for Windows only is not installed:
// the player is told once per version of it, and the mod needs nothing more.
TEST_F(PluginInstallation, OnLinuxAWindowsOnlyPackageIsToldOncePerVersion) {
    const std::string radio = package("@radio/plugin/radio.ts3_plugin");
    const fs::path path = mods() / radio;
    teamspeak::Environment e = environment();
    // The system registry is used instead of the empty fake, with a home folder under the
    // temporary root.
    e.registry = &system_registry();
    e.home = (root_ / "home").string();
    // Keeps the packages the player was already told about between runs; it lies under the
    // temporary root, so each test starts without it.
    Ts3PluginNotices notices((root_ / "metadata" / TS3_PLUGIN_NOTICES_FILE).string());
    const json notice = progress(
        {{"msg", "Installing TeamSpeak plugin..."},
         {"message_box",
          {{"text", "\nThe mod @radio carries a TeamSpeak plugin made for win32, win64 only:\n" +
                        path.string() +
                        "\n\n"
                        "The TeamSpeak of this system cannot use it, so the launcher does not "
                        "install it.\n"
                        "If you run TeamSpeak under Windows or Wine, install it there\n"
                        "(open the file with that TeamSpeak's package installer).\n"},
           {"title", "TeamSpeak plugin not for this system"},
           {"markup", false}}}});
    const auto run = [&] {
        PluginInstallResult result{};
        const Mod mod = plugin_mod({"@radio/mod.cpp", radio});
        const std::vector<json> messages = run_task([&](ConnectionWrapper& c) {
            result = _try_installing_teamspeak_plugins(c, mod, e, &notices);
        });
        EXPECT_EQ(result, PluginInstallResult::nothing_to_do);
        return messages;
    };
    EXPECT_EQ(run(), std::vector<json>{notice});
    EXPECT_EQ(run(), std::vector<json>{});  // the same version: told already
    // Changing the last member's content makes the same file name a new version to the notices
    // record.
    auto newer = test::radio_plugin();
    newer.back().content = "RIFF click, version 2";
    package(radio, newer);
    EXPECT_EQ(run(), std::vector<json>{notice});
    EXPECT_EQ(installer_runs(), "");
}

// The installer's outcome with the player's answers to the elevation prompt.
TEST_F(PluginInstallation, InstallerOutcomesAndRefusedElevation) {
    const std::string radio = package("@radio/plugin/radio.ts3_plugin");
    const std::string installed = package("@radio/other/installed.ts3_plugin", other_plugin());
    // The other package is unpacked into the configuration folder, which also counts as installed,
    // so each run installs only radio.ts3_plugin and one_run holds just that path.
    test::unpack_plugin(other_plugin(), config());
    const fs::path package_path = mods() / radio;
    const fs::path folder = package_path.parent_path();
    // What the recording script writes for one run: the -silent flag, then the package's full
    // path, one line each.
    const std::string one_run = "-silent\n" + package_path.string() + "\n";
    struct Case {
        std::string label;
        int refusals;
        int exit_code;
        PluginInstallResult result;
        std::vector<json> tail;  // after the notice and the wait for permission
        std::string runs;
    };
    // With one refusal the player sees the run-installer box and the second prompt is accepted.
    // With two, the task gives up without running the installer, so the record stays empty.
    const std::vector<Case> cases = {
        {"installed", 0, 0, PluginInstallResult::success, {}, one_run},
        {"installer fails",
         0,
         3,
         PluginInstallResult::failure,
         {installation_failed_box(folder),
          reject({{"msg", "TeamSpeak plugin installation terminated with code: 3"}})},
         one_run},
        {"elevation refused, then accepted",
         1,
         0,
         PluginInstallResult::success,
         {run_installer_box(folder)},
         one_run},
        {"elevation refused twice",
         2,
         0,
         PluginInstallResult::failure,
         {run_installer_box(folder),
          reject({{"msg", "The user cancelled the TeamSpeak plugin installation."}})},
         ""},
    };
    for (const auto& c : cases) {
        // The record is removed before each case, so installer_runs shows only that case's runs.
        fs::remove(root_ / "bin" / "installs.txt");
        write_installer(c.exit_code);
        refusals_ = c.refusals;
        std::vector<json> messages;
        const Mod mod = plugin_mod({"@radio/mod.cpp", radio, installed});
        EXPECT_EQ(install_plugins(mod, messages), c.result) << c.label;
        std::vector<json> expected = {PLUGIN_REQUEST, WAITING_FOR_PERMISSION};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(messages, expected) << c.label;
        EXPECT_EQ(installer_runs(), c.runs) << c.label;
        // Zero shows every planned refusal was used, so the prompt appeared at least as many times
        // as it was refused.
        EXPECT_EQ(refusals_, 0) << c.label;
    }
}

TEST_F(PluginInstallation, WaitsForTheAcknowledgementThenForTeamSpeakToClose) {
    // A process named like the client, started outside the install folder; the task must still
    // wait for it.
    test::RunningCopy teamspeak(root_ / "elsewhere", "ts3client_win64.exe");
    const std::string radio = package("@radio/plugin/radio.ts3_plugin");

    int waiting_reports = 0;
    const OnMessage player = [&](const json& message, MessagePipe& ui) {
        if (message == PLUGIN_REQUEST) {
            // Another command is no acknowledgement.
            ui.send({{"command", "torrent_settings"}, {"params", {{"max_upload_speed", 10}}}});
            // The pause gives a task that wrongly took the other command as acknowledgement time
            // to move on. The log checks below would then show wait lines before the
            // acknowledgement.
            std::this_thread::sleep_for(1500ms);
            send_command(ui, TSPLUGIN_INSTALL_COMMAND);
        } else if (message == WAITING_FOR_TEAMSPEAK && ++waiting_reports == 2) {
            teamspeak.stop();
        }
    };
    LogCapture log;
    std::vector<json> messages;
    EXPECT_EQ(install_plugins(plugin_mod({radio}), messages, player), PluginInstallResult::success);
    ASSERT_GE(messages.size(), 4u);
    EXPECT_EQ(messages.front(), PLUGIN_REQUEST);
    // Once the client is gone the task moves on to the elevation prompt; with no refusals, the
    // installer then runs and nothing else is sent.
    EXPECT_EQ(messages.back(), WAITING_FOR_PERMISSION);
    const std::vector<json> waits(messages.begin() + 1, messages.end() - 1);
    EXPECT_GE(waits.size(), 2u);
    for (const auto& m : waits) EXPECT_EQ(m, WAITING_FOR_TEAMSPEAK);
    EXPECT_EQ(installer_runs(), "-silent\n" + (mods() / radio).string() + "\n");

    // Nothing was waited for before the acknowledgement.
    std::vector<std::string> installer_lines;
    for (const auto& line : log.lines())
        if (line.starts_with("TS installer: ")) installer_lines.push_back(line);
    // The first two installer log lines must be the acknowledgement wait and the continue; every
    // later one is a wait for the client to close.
    ASSERT_GE(installer_lines.size(), 4u) << log.text();
    EXPECT_EQ(installer_lines[0],
              "TS installer: Waiting for the user to acknowledge TS plugin installation.");
    EXPECT_EQ(installer_lines[1],
              "TS installer: Received continue command. Installing TS plugin...");
    for (std::size_t i = 2; i < installer_lines.size(); ++i)
        EXPECT_EQ(installer_lines[i], "TS installer: " + WAITING_FOR_TEAMSPEAK_TEXT);
}

TEST_F(PluginInstallation, TerminateWhileWaitingEndsWithoutInstalling) {
    test::RunningCopy teamspeak(root_ / "elsewhere", "ts3client_win64.exe");
    const std::string radio = package("@radio/plugin/radio.ts3_plugin");
    struct Case {
        std::string label;
        OnMessage player;
        std::vector<json> before_reject;
    };
    // terminate arrives either in answer to the notice or at the first report that the client is
    // still running.
    const std::vector<Case> cases = {
        {"before the acknowledgement",
         [](const json& message, MessagePipe& ui) {
             if (message == PLUGIN_REQUEST) send_command(ui, "terminate");
         },
         {PLUGIN_REQUEST}},
        {"while TeamSpeak runs",
         [](const json& message, MessagePipe& ui) {
             if (message == PLUGIN_REQUEST) send_command(ui, TSPLUGIN_INSTALL_COMMAND);
             if (message == WAITING_FOR_TEAMSPEAK) send_command(ui, "terminate");
         },
         {PLUGIN_REQUEST, WAITING_FOR_TEAMSPEAK}},
    };
    for (const auto& c : cases) {
        LogCapture log;
        std::vector<json> messages;
        EXPECT_EQ(install_plugins(plugin_mod({radio}), messages, c.player),
                  PluginInstallResult::failure)
            << c.label;
        ASSERT_FALSE(messages.empty()) << c.label;
        // A terminate ends in a reject with details rather than msg, after the notice and any wait
        // reports.
        EXPECT_EQ(messages.back(),
                  reject({{"details", "The task was asked to terminate by the caller"}}))
            << c.label;
        messages.pop_back();
        // A wait report may have left before the terminate arrived.
        while (messages.size() > c.before_reject.size() && messages.back() == WAITING_FOR_TEAMSPEAK)
            messages.pop_back();
        EXPECT_EQ(messages, c.before_reject) << c.label;
        EXPECT_TRUE(log.contains("TS installer: Caller wants termination")) << c.label;
    }
    // Neither case reached the installer.
    EXPECT_EQ(installer_runs(), "");
}

// The sync task over a loopback swarm. Mods are published from a source
// folder by the master server's HTTP address and seeded from there.
class SyncAllTest : public TeamSpeakTest {
  protected:
    // The mods' metadata files lie below it.
    std::string metadata_directory() const { return (root_ / "local" / "mods_metadata").string(); }

    // Each published mod lies below this folder under its own name; seeders serve from here.
    fs::path source() const { return root_ / "source"; }

    // Writes the mod's files (and packages) into the source folder and
    // serves its torrent; its address.
    std::string publish(
        const std::string& name, const test::FileSizes& files,
        const std::vector<std::pair<std::string, std::vector<test::ZipMember>>>& packages = {}) {
        // Seeding the random content with the count of mods published so far gives each mod
        // different bytes.
        test::write_random_files(source() / name, files,
                                 static_cast<unsigned>(torrents_.size() + 1));
        for (const auto& [rel, members] : packages) test::write_zip(source() / name / rel, members);
        const std::string torrent = test::make_torrent(source() / name, tracker_.announce_url());
        // The server's handler reads torrents_ on its own thread, so writes take the same mutex.
        std::lock_guard lock(mutex_);
        torrents_[name] = torrent;
        return server_.url("/torrents/" + name + ".torrent");
    }
    // Called after every publish, so the tracker knows each torrent before any peer announces.
    std::vector<std::string> info_hashes() {
        std::vector<std::string> hashes;
        for (const auto& [name, torrent] : torrents_)
            hashes.push_back(test::info_hash_hex(torrent));
        return hashes;
    }
    void seed_all(test::Seeder& seeder) {
        for (const auto& [name, torrent] : torrents_) seeder.seed(torrent, source().string());
    }

    Mod element(const std::string& name, const std::string& url, bool complete) const {
        Mod mod(name, false, mods().string(), url);
        mod.up_to_date = complete;
        return mod;
    }

    // Loopback settings let the session find the local seeders; metadata files go under
    // local/mods_metadata.
    SyncTaskEnvironment sync_environment(Devmode overrides = Devmode()) {
        return {std::move(overrides), environment(),
                [](lt::settings_pack& pack) { test::loopback_settings(pack); },
                metadata_directory()};
    }

    std::vector<json> run_sync_all(const std::vector<Mod>& elements, bool seed,
                                   const OnMessage& on_message = acknowledge,
                                   Devmode overrides = Devmode()) {
        const SyncTaskEnvironment e = sync_environment(std::move(overrides));
        return run_task([&](ConnectionWrapper& c) { sync_all(c, elements, 0, 0, seed, e); },
                        on_message);
    }

    // Every file below the folder, relative path -> content.
    static std::map<std::string, std::string> tree(const fs::path& folder) {
        std::map<std::string, std::string> files;
        if (!fs::exists(folder)) return files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files[fs::relative(entry.path(), folder).string()] = read_file(entry.path());
        return files;
    }

    test::Tracker tracker_;
    std::mutex mutex_;
    std::map<std::string, std::string> torrents_;
    // Serves /torrents/<name>.torrent from torrents_ and answers 404 for a name never published.
    test::HttpServer server_{[this](httplib::Server& s) {
        s.Get(R"(/torrents/(.+)\.torrent)",
              [this](const httplib::Request& req, httplib::Response& res) {
                  std::lock_guard lock(mutex_);
                  auto it = torrents_.find(req.matches[1]);
                  if (it == torrents_.end()) {
                      res.status = 404;
                      return;
                  }
                  res.set_content(it->second, "application/x-bittorrent");
              });
    }};
};

// Two files of 300000 and 120 bytes, 300120 bytes in all; the whitelist test expects exactly that
// much uploaded by the allowed seeder.
const test::FileSizes FILES = {{"addons/a.pbo", 300000}, {"mod.cpp", 120}};

// @done was complete before the sync, @alpha and @beta were not; @done and
// @beta carry a plug-in that is not installed.
TEST_F(SyncAllTest, EachNewlySynchronisedElementIsReportedAfterItsPlugins) {
    const std::vector<std::pair<std::string, std::vector<test::ZipMember>>> plugin = {
        {"plugin/radio.ts3_plugin", test::radio_plugin()}};
    const std::string done = publish("@done", FILES, plugin);
    const std::string alpha = publish("@alpha", FILES);
    const std::string beta = publish("@beta", FILES, plugin);
    tracker_.start(info_hashes());
    test::Seeder seeder;
    seed_all(seeder);
    // Only @beta's plug-in runs: @done was complete before the sync, so its uninstalled package is
    // never offered.
    const fs::path beta_folder = mods() / "@beta" / "plugin";
    const std::string beta_run = "-silent\n" + (beta_folder / "radio.ts3_plugin").string() + "\n";

    struct Case {
        int exit_code;
        std::vector<json> end;
    };
    // With exit code 0, @beta is reported synchronized after its plug-in. With 5, the failure box
    // and reject replace that report, while @alpha, finished earlier, stays reported.
    const std::vector<Case> cases = {
        {0,
         {synchronized("@alpha"), PLUGIN_REQUEST, WAITING_FOR_PERMISSION, synchronized("@beta"),
          resolve("Downloading mods finished.")}},
        // @alpha stays reported; @beta does not.
        {5,
         {synchronized("@alpha"), PLUGIN_REQUEST, WAITING_FOR_PERMISSION,
          installation_failed_box(beta_folder),
          reject({{"msg", "TeamSpeak plugin installation terminated with code: 5"}})}},
    };
    for (const auto& c : cases) {
        // Each case starts with an empty mods folder except @done, copied in complete, and with no
        // installer record.
        fs::remove_all(mods());
        fs::remove(root_ / "bin" / "installs.txt");
        fs::create_directories(mods());
        fs::copy(source() / "@done", mods() / "@done", fs::copy_options::recursive);
        write_installer(c.exit_code);

        LogCapture log;
        const std::vector<json> messages =
            run_sync_all({element("@done", done, true), element("@alpha", alpha, false),
                          element("@beta", beta, false)},
                         false);
        EXPECT_EQ(after_torrent_loop(messages), c.end) << "exit code " << c.exit_code << "\n"
                                                       << log.text();
        // The files match the source even when the plug-in fails, because downloading ends before
        // plug-ins are installed.
        for (const std::string name : {"@done", "@alpha", "@beta"})
            EXPECT_EQ(tree(mods() / name), tree(source() / name)) << name;
        EXPECT_EQ(installer_runs(), beta_run);
        // Without a whitelist in the developer overrides, none is set.
        EXPECT_FALSE(log.contains("_sync_all: Setting whitelist"));
    }
}

TEST_F(SyncAllTest, SeedingSyncWithNothingCompleteResolvesAtOnce) {
    // No elements: only the metadata message at 0.0 and an immediate resolve.
    const std::vector<json> messages = run_sync_all({}, true);
    EXPECT_EQ(messages,
              (std::vector<json>{
                  progress({{"msg", "Downloading metadata..."}, {"log", json::array()}}, 0.0),
                  resolve("Downloading mods finished.")}));
}

// A terminate in the torrent loop ends either kind of sync with "Syncing finished.".
TEST_F(SyncAllTest, TerminateResolvesWithSyncingFinished) {
    // No seeder is started in this test, so @alpha never gets a peer and the install sync waits,
    // reporting progress.
    const std::string alpha = publish("@alpha", FILES);  // no peer has it
    const std::string beta = publish("@beta", FILES);
    tracker_.start(info_hashes());
    fs::create_directories(mods());
    // @beta is copied in complete, so its sync goes straight to seeding.
    fs::copy(source() / "@beta", mods() / "@beta", fs::copy_options::recursive);
    struct Case {
        std::string label;
        Mod mod;
        bool seed;
        std::string waited_for;  // the progress text that is answered with terminate
    };
    const std::vector<Case> cases = {
        {"install sync waiting for peers", element("@alpha", alpha, false), false, "Syncing: "},
        {"seeding sync", element("@beta", beta, true), true, "Ready to play. Seeding mods"},
    };
    for (const auto& c : cases) {
        bool sent = false;
        const OnMessage ui = [&](const json& message, MessagePipe& pipe) {
            const auto& msg = message["data"]["msg"];
            // terminate is sent once, at the first progress text that starts with the waited-for
            // prefix.
            if (!sent && msg.is_string() && msg.get<std::string>().starts_with(c.waited_for)) {
                send_command(pipe, "terminate");
                sent = true;
            }
        };
        LogCapture log;
        const std::vector<json> messages = run_sync_all({c.mod}, c.seed, ui);
        EXPECT_TRUE(sent) << c.label;
        EXPECT_EQ(after_torrent_loop(messages), std::vector<json>{resolve("Syncing finished.")})
            << c.label << "\n"
            << log.text();
        EXPECT_TRUE(log.contains("TorrentSyncer wants termination")) << c.label;
    }
}

// A mods folder that another task holds (a second launcher) refuses the sync
// before anything is written; a holder that lets go within the wait (the
// previous task of the same launcher ending) is waited out.
TEST_F(SyncAllTest, AModsFolderHeldByAnotherTaskIsRefusedOrWaitedFor) {
    const std::string alpha = publish("@alpha", FILES);
    tracker_.start(info_hashes());
    test::Seeder seeder;
    seed_all(seeder);
    fs::create_directories(mods());
    // This process takes the folder's lock first, acting as the other launcher.
    auto other = platform::FileLock::try_lock((mods() / MODS_FOLDER_LOCK_NAME).string());
    ASSERT_TRUE(std::holds_alternative<platform::FileLock>(other));

    SyncTaskEnvironment e = sync_environment();
    e.mods_folder_wait = 300ms;
    const std::vector<Mod> elements = {element("@alpha", alpha, false)};
    const auto sync = [&] {
        return run_task([&](ConnectionWrapper& c) { sync_all(c, elements, 0, 0, false, e); },
                        acknowledge);
    };
    // With a 300 ms wait the lock is never released, so the sync is refused. The message names
    // this test's own process id, because this process holds the lock.
    EXPECT_EQ(sync(), std::vector<json>{
                          reject({{"msg", "Another launcher (process " + std::to_string(getpid()) +
                                              ") is working on the mods folder " + mods().string() +
                                              ". Close it, or wait until it has finished, and try "
                                              "again."}})});
    // The refusal comes before any file is written.
    EXPECT_FALSE(fs::exists(mods() / "@alpha"));

    e.mods_folder_wait = 20s;
    std::thread release([&] {
        std::this_thread::sleep_for(300ms);
        // Replacing the FileLock in the variant destroys it after 300 ms, well within the 20 s
        // wait, so the second sync waits and then goes through.
        other = platform::FileLock::Held{};
    });
    const std::vector<json> messages = sync();
    release.join();
    EXPECT_EQ(after_torrent_loop(messages),
              (std::vector<json>{synchronized("@alpha"), resolve("Downloading mods finished.")}));
    EXPECT_EQ(tree(mods() / "@alpha"), tree(source() / "@alpha"));
}

TEST_F(SyncAllTest, WhitelistFromTheDeveloperOverridesRestrictsThePeers) {
    const std::string alpha = publish("@alpha", FILES);
    tracker_.start(info_hashes());
    test::Seeder blocked("127.0.0.2"), allowed("127.0.0.3");
    seed_all(blocked);
    seed_all(allowed);
    test::DevTree tree;
    tree.write_devmode(R"({"ip_whitelist": ["127.0.0.3"]})");
    const Devmode overrides = Devmode::load((tree.top() / "devmode.conf").string());

    LogCapture log;
    const std::vector<json> messages =
        run_sync_all({element("@alpha", alpha, false)}, false, acknowledge, overrides);
    EXPECT_EQ(after_torrent_loop(messages),
              (std::vector<json>{synchronized("@alpha"), resolve("Downloading mods finished.")}))
        << log.text();
    EXPECT_TRUE(log.contains("_sync_all: Setting whitelist: ['127.0.0.3']"));
    // The allowed seeder sent every byte of the mod's 300000 + 120 byte files, and the blocked one
    // sent none.
    EXPECT_EQ(allowed.uploaded(), 300120);
    EXPECT_EQ(blocked.uploaded(), 0);

    // A malformed address fails the task before anything starts.
    tree.write_devmode(R"({"ip_whitelist": ["127.0.0.3", "seedbox"]})");
    const std::vector<Mod> elements = {element("@alpha", alpha, false)};
    const SyncTaskEnvironment bad =
        sync_environment(Devmode::load((tree.top() / "devmode.conf").string()));
    // Called directly on the test thread: the invalid_argument escapes sync_all before any message
    // is sent, which the empty pipe confirms.
    test::TaskPipe pipe(ACTION);
    try {
        sync_all(pipe.connection, elements, 0, 0, false, bad);
        ADD_FAILURE() << "a malformed whitelist address was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "A bad IP was passed as a whitelist filter!");
    }
    EXPECT_TRUE(pipe.messages().empty());
}

// The metadata names the launcher record after one of the launcher's own
// files or folders: the record syncs into the folder the launcher keeps for
// it, and the launcher's files stay as they were.
TEST_F(SyncAllTest, TheLauncherRecordNeverReachesTheLaunchersOwnFiles) {
    const fs::path launcher_dir = fs::path(metadata_directory()).parent_path();
    // Each name matches one of the launcher's own folders or files, including the metadata folder
    // itself.
    const std::vector<std::string> names = {"mods_metadata", "config.json", "launcher.log",
                                            "filecache"};
    std::map<std::string, std::string> urls;
    for (const std::string& name : names)
        urls[name] = publish(name, {{"VeltmarkLauncher.exe", 200000}});
    tracker_.start(info_hashes());
    test::Seeder seeder;
    seed_all(seeder);

    for (const std::string& name : names) {
        // The launcher folder is rebuilt for every name, so before is the same for each and later
        // writes can be found.
        fs::remove_all(launcher_dir);
        write_file(launcher_dir / "config.json", R"({"seeding_type": "always"})");
        write_file(launcher_dir / "launcher.log", "Launcher: Starting MAIN PROCESS\n");
        write_file(launcher_dir / "filecache" / "4f2a9c", "a cached background");
        write_file(launcher_dir / "mods_metadata" / "@alpha.launcher_meta", R"({"dirty": false})");
        const auto before = tree(launcher_dir);

        const json document = {
            {"protocol", "1.0"},
            {"launcher",
             {{"foldername", name},
              {"torrent-timestamp", "2016-05-01_1462060800"},
              {"version", "2"}}},
            {"servers", json::array({{{"name", "Main"}, {"ip", "127.0.0.1"}, {"port", 2302}}})}};
        test::TaskPipe check("checkmods");
        // The check task resolves the record's folder from the document; its resolve carries the
        // launcher record as a Mod.
        prepare_and_check(check.connection, mods().string(), launcher_dir.string(), document, {},
                          {metadata_directory(), {}});
        const std::vector<json> checked = check.messages();
        ASSERT_EQ(checked.back()["status"], "resolve") << name << checked.back().dump();
        Mod launcher = checked.back()["data"]["launcher"].get<Mod>();
        // The record must go under LAUNCHER_RECORD_FOLDER, never to the launcher's own file or
        // folder of the same name.
        const fs::path folder = launcher_dir / LAUNCHER_RECORD_FOLDER / name;
        EXPECT_EQ(launcher.get_full_path(), folder.string()) << name;
        // The check's URL points nowhere this test serves, so it is replaced with the published
        // torrent's address.
        launcher.torrent_url = urls[name];  // where this test serves it

        LogCapture log;
        const std::vector<json> messages = run_sync_all({launcher}, false);
        EXPECT_EQ(after_torrent_loop(messages),
                  (std::vector<json>{synchronized(name), resolve("Downloading mods finished.")}))
            << name << "\n"
            << log.text();
        EXPECT_EQ(tree(folder), tree(source() / name)) << name;
        // Besides the record's folder, only its own metadata file is new.
        auto after = tree(launcher_dir);
        // After removing the record's folder, exactly one metadata file for the record is new;
        // everything else must equal the tree from before the sync.
        std::erase_if(after, [](const auto& entry) {
            return entry.first.starts_with(std::string(LAUNCHER_RECORD_FOLDER) + "/");
        });
        EXPECT_EQ(after.erase("mods_metadata/" + name + ".launcher_meta"), 1u) << name;
        EXPECT_EQ(after, before) << name;
    }
}

}  // namespace
}  // namespace veltmark
