// The demo master as the program a newcomer starts, run as a child process:
// the launcher's own check and sync tasks (the built executable, headless)
// against it, and its end on a signal.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "demo/community.h"
#include "support/dev_tree.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "sync/metadata_parsing.h"
#include "sync/sync_task.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* SERVING = "Demo master: serving ";
constexpr const char* OPTIONAL_MOD = "@vm_music";

// The demo master program in a folder of its own; stopped with SIGTERM (and
// waited for) when dropped, so that a failing test leaves nothing running.
class RunningDemo {
  public:
    explicit RunningDemo(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv = {VELTMARK_TEST_DEMO_MASTER, (root_ / "community").string(),
                                         "--write-devmode", devmode_file().string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        process_.emplace(argv);
        const bool ready = process_->wait_for_output("Ctrl+C or SIGTERM stops it", 120s);
        const std::string out = process_->output().out;
        if (!ready)
            throw std::runtime_error("the demo master did not start:\n" + out +
                                     process_->output().err);
        const auto start = out.find(SERVING) + std::string(SERVING).size();
        description_ = json::parse(out.substr(start, out.find('\n', start) - start));
    }
    ~RunningDemo() {
        if (!finished_) stop(SIGTERM);
    }

    const json& description() const { return description_; }
    fs::path devmode_file() const { return root_ / "devmode.conf"; }
    fs::path files() const { return root_ / "community" / "files"; }
    pid_t pid() const { return process_->pid(); }

    test::ProcessResult stop(int signal) {
        finished_ = true;
        process_->send_signal(signal);
        return process_->finish(60s);
    }

  private:
    test::TempDir root_;
    std::optional<test::RunningProcess> process_;
    json description_;
    bool finished_ = false;
};

std::vector<json> messages(const std::string& out) {
    std::vector<json> result;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) result.push_back(json::parse(line));
    return result;
}

// A launcher of its own pointed at the demo by the devmode.conf the demo wrote,
// running its tasks as headless children of the built executable.
class HeadlessLauncher {
  public:
    explicit HeadlessLauncher(const RunningDemo& demo) {
        tree_.write_devmode(test::read_file(demo.devmode_file()));
    }
    fs::path mods_dir() const { return work_ / "mods"; }
    fs::path launcher_dir() const { return tree_.launcher_directory(); }

    // The task's last message.
    json run(const std::string& action, const std::string& function, const json& args,
             int timeout_seconds = 60) {
        auto env = tree_.env();
        // The sync session stays on loopback, without discovery or port mapping.
        env[SYNC_LOOPBACK_ENV] = "127.0.0.1";
        const json envelope = {{"action", action}, {"function", function}, {"args", args}};
        const auto result = test::run_process({test::launcher_executable(), "--background-task"},
                                              env, envelope.dump() + "\n", timeout_seconds);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        const auto sent = messages(result.out);
        if (sent.empty()) throw std::runtime_error(action + " sent nothing:\n" + result.err);
        return sent.back();
    }

    json download_description() {
        const json last = run("download_description", "get_mod_descriptions", {"", ""});
        EXPECT_EQ(last["status"], "resolve") << last;
        return last["data"]["data"];
    }

    json check(const json& document) {
        const json last = run(
            "checkmods", "prepare_and_check",
            {mods_dir().string(), launcher_dir().string(), document, json::array({OPTIONAL_MOD})});
        EXPECT_EQ(last["status"], "resolve") << last;
        return last["data"];
    }

    // Every record of a check: the base mods, the first server's, the launcher's.
    static std::vector<json> elements(const json& checked) {
        std::vector<json> out(checked["mods"].begin(), checked["mods"].end());
        for (const json& mod : checked["servers"][0]["mods"]) out.push_back(mod);
        out.push_back(checked["launcher"]);
        return out;
    }

    static std::map<std::string, json> completeness(const json& checked) {
        std::map<std::string, json> out;
        for (const json& e : elements(checked)) out[e["foldername"]] = e["up_to_date"];
        return out;
    }

  private:
    test::DevTree tree_;
    test::TempDir work_;
};

std::map<std::string, json> all(bool complete) {
    std::map<std::string, json> out;
    for (const std::string& name : demo::demo_foldernames()) out[name] = complete;
    return out;
}

// Every file of the master's folder is in the copy with the same bytes, and
// the copy holds nothing else.
void expect_same_files(const fs::path& master, const fs::path& copy) {
    std::set<std::string> expected, found;
    for (const auto& entry : fs::recursive_directory_iterator(master)) {
        if (!entry.is_regular_file()) continue;
        const auto rel = fs::relative(entry.path(), master);
        expected.insert(rel.generic_string());
        EXPECT_TRUE(test::read_file(copy / rel) == test::read_file(entry.path()))
            << (copy / rel) << " differs";
    }
    for (const auto& entry : fs::recursive_directory_iterator(copy))
        if (entry.is_regular_file())
            found.insert(fs::relative(entry.path(), copy).generic_string());
    EXPECT_EQ(found, expected) << copy;
}

// The metadata, a check that finds nothing, an install of every mod, a check
// that finds everything complete, and the files equal to the master's.
void expect_install_of_the_whole_community(const RunningDemo& demo) {
    HeadlessLauncher launcher(demo);
    const json document = launcher.download_description();
    ASSERT_EQ(document["protocol"], "1.0");

    json checked = launcher.check(document);
    EXPECT_EQ(HeadlessLauncher::completeness(checked), all(false));

    const json last =
        launcher.run("sync", "sync_all", {HeadlessLauncher::elements(checked), 0, 0, false}, 180);
    ASSERT_EQ(last["status"], "resolve") << last;
    EXPECT_EQ(last["data"]["msg"], "Downloading mods finished.");

    checked = launcher.check(document);
    EXPECT_EQ(HeadlessLauncher::completeness(checked), all(true));
    for (const demo::DemoMod& mod : demo::demo_mods())
        expect_same_files(demo.files() / mod.foldername, launcher.mods_dir() / mod.foldername);
    const std::string launcher_folder = demo::demo_launcher().foldername;
    expect_same_files(demo.files() / launcher_folder,
                      launcher.launcher_dir() / LAUNCHER_RECORD_FOLDER / launcher_folder);
}

// Whether nothing else holds the port: connections of the past (TCP's
// TIME_WAIT) do not count, a listening socket does.
bool bindable(int type, int port) {
    const int fd = ::socket(AF_INET, type, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return ok;
}

bool process_exists(int pid) {
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

}  // namespace

TEST(DemoMaster, TheLaunchersCheckAndSyncInstallEveryModByteForByte) {
    RunningDemo demo;
    EXPECT_NE(demo.description()["seeder_port"], 0);
    expect_install_of_the_whole_community(demo);
}

TEST(DemoMaster, WithoutItsSeederTheWebSeedsServeTheWholeDownload) {
    RunningDemo demo({"--without-seeder"});
    EXPECT_EQ(demo.description()["seeder_port"], 0);
    expect_install_of_the_whole_community(demo);
}

TEST(DemoMaster, TheLaunchersServerQueryFindsOneServerWithPlayersAndOneSilent) {
    RunningDemo demo;
    HeadlessLauncher launcher(demo);
    const json document = launcher.download_description();
    const json last =
        launcher.run("query_servers", "query_servers", json::array({document["servers"]}));
    ASSERT_EQ(last["status"], "resolve") << last;
    EXPECT_EQ(last["data"]["server_data"], json({"12/64", "-/-"}));
}

TEST(DemoMaster, ASignalStopsItLeavingNoProcessOrPortBehind) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        RunningDemo demo;
        const json d = demo.description();
        const int tracker = d["tracker_pid"];
        ASSERT_TRUE(process_exists(tracker));
        std::vector<int> tcp = {d["http_port"], d["tracker_port"], d["seeder_port"]};
        std::vector<int> udp;
        for (const json& server : d["servers"]) udp.push_back(server["query_port"]);
        for (const int port : tcp) EXPECT_FALSE(bindable(SOCK_STREAM, port)) << port;
        for (const int port : udp) EXPECT_FALSE(bindable(SOCK_DGRAM, port)) << port;

        const test::ProcessResult result = demo.stop(signal);
        EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
        EXPECT_NE(result.out.find("Demo master: stopped"), std::string::npos) << result.out;
        EXPECT_FALSE(process_exists(tracker));
        for (const int port : tcp) EXPECT_TRUE(bindable(SOCK_STREAM, port)) << port;
        for (const int port : udp) EXPECT_TRUE(bindable(SOCK_DGRAM, port)) << port;
    }
}

}  // namespace veltmark
