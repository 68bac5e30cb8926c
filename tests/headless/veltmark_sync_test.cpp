// veltmark-sync run for real against a master server on loopback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/master_fixture.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Serves three mods from a loopback master. Alpha is the only top-level mod, and the server Altis
// lists beta and alpha. Gamma is published only later, by the seeding test. devmode.conf holds the
// master's overrides, so each run reaches this master.
class VeltmarkSyncTest : public ::testing::Test {
  protected:
    VeltmarkSyncTest() {
        json document = {
            {"protocol", "1.0"},
            {"mods", json::array({master_.mod_map("@alpha")})},
            {"servers", json::array({{{"name", "Altis"},
                                      {"ip", "127.0.0.1"},
                                      {"port", 2302},
                                      {"mods", json::array({master_.mod_map("@beta"),
                                                            master_.mod_map("@alpha")})}}})}};
        master_.publish(document);
        test::write_file(dir_ / "devmode.conf", master_.devmode_overrides().dump());
        fs::create_directories(mods());
    }

    fs::path mods() const { return dir_ / "mods"; }

    // Builds the tool's argv from the given arguments, then the mods folder, the data folder and
    // the devmode file. The devmode file defaults to devmode.conf unless another path is given.
    std::vector<std::string> command(std::vector<std::string> args,
                                     const std::string& devmode = {}) const {
        std::vector<std::string> argv = {VELTMARK_SYNC_TOOL};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.insert(argv.end(),
                    {"--mods-dir", mods().string(), "--data-dir", (dir_ / "data").string(),
                     "--devmode", devmode.empty() ? (dir_ / "devmode.conf").string() : devmode});
        return argv;
    }
    test::ProcessResult run(std::vector<std::string> args, const std::string& devmode = {}) {
        return test::run_process(command(std::move(args), devmode), loopback());
    }
    // Passed to every run, and used by the tool for its transfers.
    static std::map<std::string, std::string> loopback() {
        return {{"VELTMARK_SYNC_LOOPBACK_ADDRESS", "127.0.0.1"}};
    }
    // Whether the mod's files below the mods folder are the master's.
    void expect_identical(const std::string& mod) const {
        for (const std::string& file : master_.files(mod))
            EXPECT_TRUE(test::read_file(mods() / mod / file) == master_.file_bytes(mod, file))
                << mod << "/" << file << " differs from the master's";
    }

    test::MasterFixture master_{{{"@alpha", {{"addons/a.pbo", 20000}}},
                                 {"@beta", {{"addons/b.pbo", 30000}, {"mod.cpp", 50}}},
                                 {"@gamma", {{"addons/c.pbo", 10000}}}}};
    test::TempDir dir_;
};

TEST_F(VeltmarkSyncTest, CheckOfAnEmptyFolderNamesEveryModIncomplete) {
    // Without --server, only the top-level mod alpha is checked. Exit code 1 means at least one
    // mod is incomplete, with nothing on stderr.
    auto base = run({"check"});
    EXPECT_EQ(base.exit_code, 1) << base.err;
    EXPECT_EQ(base.out, "@alpha  incomplete\n1 of 1 mods are incomplete.\n");
    EXPECT_EQ(base.err, "");

    // --json prints one object per line. Altis lists beta first, yet the output gives alpha before
    // beta.
    auto server = run({"check", "--server", "Altis", "--json"});
    EXPECT_EQ(server.exit_code, 1) << server.err;
    std::vector<json> lines;
    std::istringstream text(server.out);
    for (std::string line; std::getline(text, line);) lines.push_back(json::parse(line));
    EXPECT_EQ(lines, (std::vector<json>{{{"mod", "@alpha"}, {"complete", false}},
                                        {{"mod", "@beta"}, {"complete", false}}}));

    // mod-line exits 0 even though both mods are missing, joining their paths with ';' after
    // -mod=.
    auto line = run({"mod-line", "--server", "Altis"});
    EXPECT_EQ(line.exit_code, 0) << line.err;
    EXPECT_EQ(line.out,
              "-mod=" + (mods() / "@alpha").string() + ";" + (mods() / "@beta").string() + "\n");
}

// Failures are one line and an exit code; the cached metadata of an earlier
// run serves when the master cannot be reached.
TEST_F(VeltmarkSyncTest, FailuresAreOneLineAndTheCacheServesAnUnreachableMaster) {
    // An unknown server is an error (exit 3), and the message lists the servers the metadata does
    // name.
    auto unknown = run({"check", "--server", "Stratis"});
    EXPECT_EQ(unknown.exit_code, 3);
    EXPECT_EQ(unknown.err,
              "Error: The metadata names no server \"Stratis\"; its servers: Altis.\n");

    json dead = master_.devmode_overrides();
    // Port 1 on loopback, so fetching the metadata fails.
    dead["launcher_domain"] = "127.0.0.1:1";
    test::write_file(dir_ / "dead.conf", dead.dump());
    // The data folder kept from the earlier run in this test supplies the cached metadata, giving
    // the same result as before.
    auto cached = run({"check"}, (dir_ / "dead.conf").string());
    EXPECT_EQ(cached.exit_code, 1) << cached.err;
    EXPECT_EQ(cached.out, "@alpha  incomplete\n1 of 1 mods are incomplete.\n");
    EXPECT_NE(cached.err.find("Using the cached metadata of the last run."), std::string::npos)
        << cached.err;

    // Without the data folder there is no cache, so the run fails with one error line naming the
    // master's address.
    fs::remove_all(dir_ / "data");
    auto nothing = run({"check"}, (dir_ / "dead.conf").string());
    EXPECT_EQ(nothing.exit_code, 3);
    EXPECT_EQ(nothing.err.rfind("Error: ", 0), 0u) << nothing.err;
    EXPECT_EQ(std::count(nothing.err.begin(), nothing.err.end(), '\n'), 1) << nothing.err;
    EXPECT_NE(nothing.err.find("http://127.0.0.1:1/"), std::string::npos)
        << "names the address: " << nothing.err;
    EXPECT_EQ(nothing.out, "");

    // No --mods-dir and no loopback env: a usage error, exit code 2.
    auto usage = test::run_process({VELTMARK_SYNC_TOOL, "check"});
    EXPECT_EQ(usage.exit_code, 2);
    EXPECT_NE(usage.err.find("--mods-dir is required"), std::string::npos) << usage.err;
}

// A sync brings an empty folder to the master's state, a later check finds it
// complete, and a file changed on disk is found and repaired.
TEST_F(VeltmarkSyncTest, SyncDownloadsThenCheckFindsEverythingCompleteAndRepairsAChange) {
    // The output holds progress lines before the summary, so the summary is searched for rather
    // than compared.
    auto sync = run({"sync", "--server", "Altis"});
    EXPECT_EQ(sync.exit_code, 0) << sync.out << sync.err;
    EXPECT_NE(sync.out.find("@alpha  complete\n@beta  complete\nAll 2 mods are complete.\n"),
              std::string::npos)
        << sync.out;
    expect_identical("@alpha");
    expect_identical("@beta");

    auto check = run({"check", "--server", "Altis"});
    EXPECT_EQ(check.exit_code, 0) << check.err;
    EXPECT_EQ(check.out, "@alpha  complete\n@beta  complete\nAll 2 mods are complete.\n");

    // The file still exists but its content differs, so check must compare contents, not just
    // presence.
    test::write_file(mods() / "@beta" / "mod.cpp", "changed on disk");
    auto damaged = run({"check", "--server", "Altis"});
    EXPECT_EQ(damaged.exit_code, 1);
    EXPECT_EQ(damaged.out, "@alpha  complete\n@beta  incomplete\n1 of 2 mods are incomplete.\n");
    auto repair = run({"sync", "--server", "Altis", "--json"});
    EXPECT_EQ(repair.exit_code, 0) << repair.out << repair.err;
    std::istringstream lines(repair.out);
    // Every line of the --json output must parse on its own.
    for (std::string line; std::getline(lines, line);) EXPECT_NO_THROW(json::parse(line)) << line;
    expect_identical("@beta");
}

// A mods folder the server's user may not write to is one line naming the
// folder and an error's exit code; the check still reads it. Run as an
// unprivileged user when the suite runs as root, so the refusal is real.
TEST_F(VeltmarkSyncTest, AReadOnlyModsFolderIsOneLineNamingIt) {
    // The temp folder lets others in, so the unprivileged user can reach data and mods. data is
    // writable by all, while mods is read-only for everyone.
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    fs::create_directories(dir_ / "data");
    fs::permissions(dir_ / "data", fs::perms::all);
    fs::permissions(mods(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    const auto as_server_user = [&](std::vector<std::string> args) {
        std::vector<std::string> argv = command(std::move(args));
        // Root ignores file permissions, so under root the run is started as uid and gid 65534
        // with no groups, through setpriv.
        if (geteuid() == 0)
            argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                       "--clear-groups", "--"});
        return test::run_process(argv, loopback());
    };

    auto sync = as_server_user({"sync", "--server", "Altis"});
    EXPECT_EQ(sync.exit_code, 3) << sync.out << sync.err;
    EXPECT_EQ(sync.err.rfind("Error: ", 0), 0u) << sync.err;
    EXPECT_EQ(std::count(sync.err.begin(), sync.err.end(), '\n'), 1) << sync.err;
    EXPECT_NE(sync.err.find(mods().string()), std::string::npos) << sync.err;
    // The error text must not be prefixed twice or carry the window's [ref=] markup.
    EXPECT_EQ(sync.err.find("Error: Error"), std::string::npos) << sync.err;
    EXPECT_EQ(sync.err.find("[ref="), std::string::npos) << "the window's markup: " << sync.err;
    // The refused sync wrote nothing.
    EXPECT_TRUE(fs::is_empty(mods()));

    auto check = as_server_user({"check", "--server", "Altis"});
    EXPECT_EQ(check.exit_code, 1) << check.out << check.err;
    EXPECT_EQ(check.out, "@alpha  incomplete\n@beta  incomplete\n2 of 2 mods are incomplete.\n");
}

// SIGTERM in the middle of a download ends it cleanly; nothing is counted
// complete that is not, and the next run completes the mods.
TEST_F(VeltmarkSyncTest, AStoppedSyncResumesAtTheNextRun) {
    using namespace std::chrono_literals;
    // SIGTERM ends the sync itself; SIGKILL leaves what the sync had marked.
    for (const int signal : {SIGTERM, SIGKILL}) {
        fs::remove_all(mods());
        fs::remove_all(dir_ / "data");
        fs::create_directories(mods());
        // Throttles the master's upload so the signal arrives while the download is still running.
        master_.set_upload_limit(10000);
        test::RunningProcess first(command({"sync", "--server", "Altis"}), loopback());
        ASSERT_TRUE(first.wait_for_output("Syncing", 60s))
            << first.output().out << first.output().err;
        first.send_signal(signal);
        auto stopped = first.finish(60s);
        // Only SIGTERM lets the tool print a summary and choose its exit code.
        if (signal == SIGTERM) {
            EXPECT_EQ(stopped.exit_code, 1) << stopped.out << stopped.err;
            EXPECT_NE(stopped.out.find("incomplete"), std::string::npos) << stopped.out;
        }
        auto check = run({"check", "--server", "Altis"});
        // After either signal, the check must still find something incomplete.
        EXPECT_EQ(check.exit_code, 1) << "signal " << signal << "\n" << check.out;

        // The limit is set to 0 for the second run, which must complete both mods.
        master_.set_upload_limit(0);
        auto second = run({"sync", "--server", "Altis"});
        EXPECT_EQ(second.exit_code, 0) << second.out << second.err;
        expect_identical("@alpha");
        expect_identical("@beta");
    }
}

// A seeding sync looks for new metadata at the metadata's refresh interval
// and brings a mod published meanwhile; SIGTERM then ends it.
TEST_F(VeltmarkSyncTest, ASeedingSyncPicksUpNewMetadata) {
    using namespace std::chrono_literals;
    // refresh 10 sets the interval for fetching the metadata again. Altis lists no mods, and the
    // seeding run names no server, so it covers the top-level mods.
    json document = {
        {"protocol", "1.0"},
        {"refresh", 10},
        {"mods", json::array({master_.mod_map("@alpha")})},
        {"servers",
         json::array(
             {{{"name", "Altis"}, {"ip", "127.0.0.1"}, {"port", 2302}, {"mods", json::array()}}})}};
    master_.publish(document);
    test::RunningProcess seeding(command({"sync", "--seed"}), loopback());
    ASSERT_TRUE(seeding.wait_for_output("Seeding", 60s))
        << seeding.output().out << seeding.output().err;

    // Gamma is published while the first run is seeding.
    document["mods"].push_back(master_.mod_map("@gamma"));
    master_.publish(document);
    ASSERT_TRUE(seeding.wait_for_output("checking the mods again", 30s)) << seeding.output().out;
    // Seeding again, once @gamma is there.
    const std::size_t before = seeding.output().out.size();
    // Polls up to 300 times, 200 ms each, so about 60 s, for seeding to resume.
    for (int i = 0; i < 300 && seeding.output().out.find("Seeding", before) == std::string::npos;
         ++i)
        seeding.wait_for_output("(reads what arrived meanwhile)", 200ms);
    ASSERT_NE(seeding.output().out.find("Seeding", before), std::string::npos)
        << seeding.output().out;
    seeding.send_signal(SIGTERM);
    auto end = seeding.finish(60s);
    // SIGTERM while seeding ends with exit code 0, unlike the exit code 1 of a stopped download.
    EXPECT_EQ(end.exit_code, 0) << end.out << end.err;
    EXPECT_NE(end.out.find("@alpha  complete\n@gamma  complete\nAll 2 mods are complete.\n"),
              std::string::npos)
        << end.out;
    expect_identical("@gamma");
}

}  // namespace
}  // namespace veltmark
