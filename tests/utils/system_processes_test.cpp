/*
 * Tests process lookup on Linux by running copies of /bin/sleep under chosen file names.
 * program_running matches names caselessly even when the kernel truncates them, full_process_name
 * rebuilds cut names from argv[0] or the executable path, and file_running compares link-resolved
 * paths. kill_program kills every process of a name, and is_parent_running reports whether the
 * original parent still runs, returning its argument when the lookup fails. in_child runs code in
 * a fork so a test can change user, become a subreaper or hide /proc without affecting the test
 * process.
 */
#include "utils/system_processes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/process_info.h"
#include "platform/spawn.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using test::LogCapture;
using test::TempDir;

// Names carry this process's pid so that other test runs on the machine never match.
std::string unique(const std::string& stem, const std::string& ext = ".EXE") {
    // For pid 1234, unique("X") gives "X_1234.EXE".
    return stem + "_" + std::to_string(::getpid()) + ext;
}

// A copy of sleep under the given name, started and stopped with the test.
class Sleeper {
  public:
    Sleeper(const fs::path& file) : process_(start(file)) {}
    ~Sleeper() {
        // An empty returncode() means the process is still running, so it is killed and reaped;
        // processes already waited on are left alone.
        if (!process_.returncode()) {
            ::kill(process_.pid(), SIGKILL);
            process_.wait();
        }
    }
    platform::ChildProcess& process() { return process_; }

  private:
    static platform::ChildProcess start(const fs::path& file) {
        fs::create_directories(file.parent_path());
        // An existing copy is reused, so two Sleepers may share one file.
        if (!fs::exists(file)) fs::copy_file("/bin/sleep", file);
        fs::permissions(file,
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        return platform::spawn({file.string(), "60"});
    }
    platform::ChildProcess process_;
};

// Runs the function in a forked copy of this process and gives back its text.
std::string in_child(const std::function<std::string()>& body) {
    // The child writes its text into a pipe and leaves with _exit, skipping the test framework's
    // exit handlers; the parent reads until end of file and then reaps the child.
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string out = body();
        (void)!::write(fds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

TEST(ProgramRunning, MatchesAnyOfTheNamesCaselessly) {
    TempDir dir;
    Sleeper arma(dir / unique("ARMA3"));
    // The kernel keeps only a truncated process name, so this name can match only when it is
    // rebuilt in full.
    Sleeper long_name(dir / unique("TS3CLIENT_WIN64"));  // longer than the kernel keeps
    Sleeper unicode(dir / unique("Straße", ".exe"));

    struct Case {
        std::vector<std::string> names;
        bool running;
    };
    const Case cases[] = {
        {{unique("arma3", ".exe")}, true},
        {{unique("steam", ".exe"), unique("Arma3", ".Exe")}, true},
        {{unique("ts3client_win64", ".exe")}, true},
        {{"ts3client_win64"}, false},  // the kernel's cut name is not the name
        {{unique("STRASSE", ".EXE")}, true},
        {{unique("arma3_x64", ".exe"), unique("arma3launcher", ".exe")}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& n : c.names) shown += n + " ";
        EXPECT_EQ(program_running(c.names), c.running) << shown;
    }

    ::kill(arma.process().pid(), SIGKILL);
    arma.process().wait();
    EXPECT_FALSE(program_running({unique("arma3", ".exe")}));
}

// A cut name is extended only from a path basename that starts with it, so "arma3launcher.e"
// becomes "arma3launcher.exe". When argv[0] does not fit ("./other"), the exe path is tried, and
// when neither fits the cut name is kept.
TEST(FullProcessName, RebuildsCutNamesFromEitherKindOfPath) {
    struct Case {
        std::string cut;
        std::optional<std::string> argv0, exe;
        std::string expected;
    };
    const std::vector<Case> cases = {
        // Under Wine the executable is Wine's loader; argv[0] is the Windows path.
        {"ts3client_win64", "C:\\Program Files\\TeamSpeak 3 Client\\ts3client_win64.exe",
         "/usr/lib/wine/wine64-preloader", "ts3client_win64.exe"},
        {"arma3launcher.e", "Z:\\games\\Arma 3\\arma3launcher.exe", std::nullopt,
         "arma3launcher.exe"},
        {"ts3client_linux", "/opt/ts3/ts3client_linux_amd64", "/opt/ts3/ts3client_linux_amd64",
         "ts3client_linux_amd64"},
        {"ts3client_linux", "./other", "/opt/ts3/ts3client_linux_amd64", "ts3client_linux_amd64"},
        {"ts3client_win64", "C:\\elsewhere\\other.exe", std::nullopt, "ts3client_win64"},
        {"ts3client_win64", std::nullopt, std::nullopt, "ts3client_win64"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::full_process_name(c.cut, c.argv0, c.exe), c.expected)
            << c.argv0.value_or("(none)");
}

// Symlinks are resolved on both the queried path and the running process, and the file name is
// compared caselessly.
TEST(FileRunning, ResolvesLinksOnBothSides) {
    TempDir dir;
    fs::create_directories(dir / "real");
    fs::create_directory_symlink(dir / "real", dir / "link");
    Sleeper by_link(dir / "link" / unique("TS3CLIENT"));
    fs::copy_file("/bin/sleep", dir / "real" / unique("OTHER"));

    EXPECT_TRUE(file_running((dir / "real" / unique("TS3CLIENT")).string()));
    EXPECT_TRUE(file_running((dir / "link" / unique("TS3CLIENT")).string()));
    EXPECT_TRUE(file_running((dir / "link" / unique("ts3client", ".exe")).string()));  // caseless
    // Same name in another folder, and a file that exists but does not run.
    EXPECT_FALSE(file_running((dir / unique("TS3CLIENT")).string()));
    // A copy that exists but was never started is not running.
    EXPECT_FALSE(file_running((dir / "real" / unique("OTHER")).string()));
    EXPECT_FALSE(file_running((dir / "missing" / "nothing.exe").string()));
}

// As another, unprivileged user the root process's executable cannot be read, so file_running is
// false while program_running still finds it by name.
TEST(FileRunning, ProcessWhoseExecutableIsHiddenCountsOnlyByName) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to watch another user's process";
    TempDir dir;
    fs::path exe = dir / unique("TS3CLIENT_WIN64");
    std::string name = unique("ts3client_win64", ".exe");  // before the fork changes the pid
    Sleeper root_process(exe);
    std::string seen = in_child([&] {
        // If the switch of user fails, that text is returned and the comparison below fails.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) return std::string("setuid failed");
        return std::string(file_running(exe.string()) ? "file " : "nofile ") +
               (program_running({name}) ? "name" : "noname");
    });
    EXPECT_EQ(seen, "nofile name");
}

TEST(KillProgram, KillsEveryProcessOfTheName) {
    TempDir dir;
    Sleeper first(dir / "a" / unique("ARMA3LAUNCHER"));
    Sleeper second(dir / "b" / unique("ARMA3LAUNCHER"));
    Sleeper bystander(dir / unique("ARMA3"));

    LogCapture log;
    const std::string asked = unique("arma3launcher", ".exe");
    kill_program(asked);
    // A wait result of -SIGKILL shows the process was killed by that signal.
    EXPECT_EQ(first.process().wait(), -SIGKILL);
    EXPECT_EQ(second.process().wait(), -SIGKILL);
    // No result from poll means the process of another name still runs.
    EXPECT_EQ(bystander.process().poll(), std::nullopt);
    const std::string killing = "Killing " + unique("ARMA3LAUNCHER") + "!";
    // The search line uses the name as asked; each kill line uses the process's real name, one per
    // process killed.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Iterating processes in search for " + asked,
                                                     killing, killing}));
}

TEST(KillProgram, WithNoMatchLogsOnlyTheSearch) {
    LogCapture log;
    kill_program(unique("arma3launcher", ".exe"));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Iterating processes in search for " +
                                                    unique("arma3launcher", ".exe")});
}

// Holds both in the test process and in a forked child, whose parent is this test process.
TEST(IsParentRunning, TrueWhileTheParentRuns) {
    EXPECT_TRUE(is_parent_running(false));
    EXPECT_EQ(in_child([] { return std::string(is_parent_running(false) ? "yes" : "no"); }), "yes");
}

TEST(IsParentRunning, FalseOnceTheParentEndedEvenWhenAnotherProcessAdoptsTheChild) {
    // The middle process starts a child and ends; this copy, a subreaper,
    // adopts the orphan, so the orphan still has a running parent process,
    // just not the one it started with.
    std::string seen = in_child([] {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        int report[2], checked[2];
        if (::pipe(report) != 0 || ::pipe(checked) != 0) return std::string("pipe failed");
        pid_t adopter = ::getpid();
        pid_t middle = ::fork();
        if (middle == 0) {
            pid_t orphan = ::fork();
            if (orphan == 0) {
                pid_t first_parent = ::getppid();
                std::string out = is_parent_running(false) ? "before:yes " : "before:no ";
                (void)!::write(checked[1], "x", 1);
                while (::getppid() == first_parent) ::usleep(1000);
                // Confirms the subreaper adopted the orphan, so the orphan's new parent is
                // running.
                out += ::getppid() == adopter ? "adopted " : "elsewhere ";
                // Passing true as the fallback makes "after:no" possible only if the original
                // parent's end was really detected.
                out += is_parent_running(true) ? "after:yes" : "after:no";
                (void)!::write(report[1], out.data(), out.size());
                ::_exit(0);
            }
            char c;
            (void)!::read(checked[0], &c, 1);
            ::_exit(0);
        }
        ::close(report[1]);
        ::close(checked[1]);
        std::string out;
        char buf[256];
        for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;) out.append(buf, n);
        // Reaps every child, the adopted orphan included.
        while (::wait(nullptr) > 0) {
        }
        return out;
    });
    EXPECT_EQ(seen, "before:yes adopted after:no");
}

TEST(IsParentRunning, FailureGivesTheFallbackAndLogsIt) {
    // Without /proc the parent cannot be looked up.
    std::string seen = in_child([] {
        // A private mount namespace with an empty tmpfs over /proc hides the stat files; where
        // that is not allowed the test is skipped.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            return std::string("skip");
        LogCapture log;
        // Each call returns its argument as the fallback and logs why.
        std::string out = is_parent_running(true) ? "yes " : "no ";
        out += is_parent_running(false) ? "yes\n" : "no\n";
        return out + log.text();
    });
    if (seen == "skip") GTEST_SKIP() << "cannot hide /proc here";
    // The forked child's parent is this test process, so its pid appears in the /proc path of the
    // messages.
    std::string pid = std::to_string(::getpid());
    EXPECT_EQ(seen,
              "yes no\n"
              "is_parent_running: Got an exception while checking for the parent: /proc/" +
                  pid + "/stat: No such file or directory. Returning: true\n" +
                  "is_parent_running: Got an exception while checking for the parent: /proc/" +
                  pid + "/stat: No such file or directory. Returning: false\n");
}

}  // namespace
}  // namespace veltmark
