/*
 * Tests how argument lists become command lines and processes. list2cmdline builds a Windows-style
 * command line, which is checked by splitting it back with a local model of the C runtime's rules.
 * shell_join builds a POSIX shell line. run starts a process directly or through the shell and
 * returns a StartedProcess to poll or wait on. ProgramStarter injects the normal start and the
 * administrator start, so failures can be simulated. A plain error reaches the caller, a demand
 * for elevation goes to the admin starter, and a declined elevation becomes
 * ElevationDeclinedError.
 */
#include "utils/process_launcher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "support/temp_dir.h"
#include "utils/unicode_helpers.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// How the Microsoft C runtime splits a command line into arguments.
std::vector<std::string> split_like_msvcrt(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    bool in_arg = false, quoted = false;
    for (std::size_t i = 0; i < line.size();) {
        char c = line[i];
        // Outside quotes, a space or tab ends the current argument. in_arg stops runs of blanks
        // from producing empty arguments.
        if ((c == ' ' || c == '\t') && !quoted) {
            if (in_arg) out.push_back(cur);
            cur.clear();
            in_arg = false;
            ++i;
            continue;
        }
        // Any other character, even a quote pair with nothing between, starts an argument, so ""
        // yields one empty argument.
        in_arg = true;
        if (c == '\\') {
            // A run of n backslashes before a quote becomes n/2 backslashes, and an odd n also
            // adds a literal quote. For example, \\\" gives one backslash and a quote. Backslashes
            // not followed by a quote stay as they are.
            std::size_t n = 0;
            while (i < line.size() && line[i] == '\\') ++n, ++i;
            if (i < line.size() && line[i] == '"') {
                cur.append(n / 2, '\\');
                if (n % 2) cur += '"', ++i;
            } else {
                cur.append(n, '\\');
            }
        } else if (c == '"') {
            // Inside quotes, a doubled quote yields one literal quote and quoting continues.
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                cur += '"';
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
        } else {
            cur += c;
            ++i;
        }
    }
    // The last argument has no trailing blank to end it, so it is pushed here.
    if (in_arg) out.push_back(cur);
    return out;
}

TEST(List2cmdline, QuotesLikeTheWindowsRuntimeSplits) {
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    // "C:\Mods Dir\" is quoted because of its space, and its trailing backslash is doubled so that
    // the closing quote is not escaped.
    const Case cases[] = {
        {{}, ""},
        {{"arma3.exe", "-nosplash"}, "arma3.exe -nosplash"},
        {{""}, R"("")"},
        {{"a", "", "b"}, R"(a "" b)"},
        {{"C:\\Program Files\\Arma 3\\arma3.exe"}, R"("C:\Program Files\Arma 3\arma3.exe")"},
        {{"a\tb"}, "\"a\tb\""},
        {{R"(a"b)"}, R"(a\"b)"},
        {{R"(say "hi" now)"}, R"("say \"hi\" now")"},
        {{R"(a\\"b)"}, R"(a\\\\\"b)"},  // backslashes before a quote are doubled
        {{R"(\")"}, R"(\\\")"},
        {{R"(a\b)"}, R"(a\b)"},  // elsewhere they stay as they are
        {{R"(\\server\share\)"}, R"(\\server\share\)"},
        {{R"(ab\)"}, R"(ab\)"},
        {{R"(C:\Mods Dir\)"}, R"("C:\Mods Dir\\")"},  // doubled before the closing quote
        {{R"(-mod=@a;@b c)", "-password=p\"w d\\"}, R"("-mod=@a;@b c" "-password=p\"w d\\")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(list2cmdline(c.args), c.line);
        // Each line must split back into exactly the original arguments.
        EXPECT_EQ(split_like_msvcrt(c.line), c.args) << c.line;
    }
}

TEST(ShellJoin, QuotesWhatTheShellWouldTouch) {
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    // Safe characters stay bare, and anything else is put in single quotes. In it's, the quote
    // closes the single quotes, adds a double-quoted ', then reopens them.
    const Case cases[] = {
        {{}, ""},
        {{"/usr/bin/x", "a-b_c.d:e@f%g+h=i,j/k"}, "/usr/bin/x a-b_c.d:e@f%g+h=i,j/k"},
        {{""}, "''"},
        {{"two words", "$HOME", "`id`;x"}, "'two words' '$HOME' '`id`;x'"},
        {{"it's"}, R"('it'"'"'s')"},
    };
    for (const auto& c : cases) EXPECT_EQ(shell_join(c.args), c.line);
}

// A script that writes the arguments it received, each ended by a NUL byte.
class RunTest : public ::testing::Test {
  protected:
    // The script takes its first argument as the output path. It writes the rest ending each in
    // NUL, a byte no argument can contain.
    void SetUp() override {
        test::write_file(script_,
                         "#!/bin/sh\n"
                         "out=$1; shift\n"
                         "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out\"\n");
        // owner_all makes the script executable. Its name contains a space, so the program path
        // itself needs quoting.
        fs::permissions(script_, fs::perms::owner_all);
    }
    std::vector<std::string> received() {
        std::vector<std::string> args;
        std::string data = test::read_file(out_);
        // Each record ends in NUL, so an empty argument reads back as an empty string.
        for (std::size_t at = 0; at < data.size();) {
            auto end = data.find('\0', at);
            args.push_back(data.substr(at, end - at));
            at = end + 1;
        }
        return args;
    }
    TempDir dir_;
    fs::path script_ = dir_ / "record args.sh";
    fs::path out_ = dir_ / "args";
};

TEST_F(RunTest, ArgumentsArriveIntactWithAndWithoutTheShell) {
    const std::vector<std::string> args = {"two words",     "quo\"te",   "it's",   "",
                                           "back\\slash\\", "tab\there", "$HOME",  "`id`",
                                           "; echo x",      "*",         "ünïcødé"};
    // The same arguments go through direct start and through the shell. With the shell, $HOME,
    // `id`, ; and * must arrive unexpanded.
    for (bool shell : {false, true}) {
        std::vector<std::string> argv = {script_.string(), out_.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        auto process = run(argv, shell);
        ASSERT_NE(process, nullptr);
        EXPECT_EQ(process->wait(), 0);
        EXPECT_EQ(received(), args) << "shell " << shell;
        // Removing the output file means the second run cannot pass on the first run's file.
        fs::remove(out_);
    }
}

TEST_F(RunTest, ReturnsAtOnceWithAProcessToPoll) {
    auto process = run({"/bin/sh", "-c", "sleep 0.3; exit 9"});
    ASSERT_NE(process, nullptr);
    // poll without an argument returns nullopt at once while the child still sleeps. With an
    // argument, it waits until exit code 9.
    EXPECT_EQ(process->poll(), std::nullopt);
    EXPECT_EQ(process->poll(10000), 9);
    EXPECT_EQ(process->wait(), 9);
    // With the shell, "exit 5" is quoted as one word, so the shell looks for a command by that
    // name and exits with 127.
    EXPECT_EQ(run({"exit 5"}, true)->wait(), 127);  // the shell quotes it: no such command
}

TEST(Run, StartFailureReachesTheCaller) {
    try {
        // A missing program surfaces as system_error with ENOENT.
        run({"/nonexistent/veltmark-program", "a"});
        FAIL() << "no error";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENOENT);
    }
    bool asked_admin = false;
    // An ordinary refusal such as EACCES is rethrown without asking the admin starter.
    ProgramStarter refusing{[](const std::vector<std::string>&) -> std::unique_ptr<StartedProcess> {
                                throw std::system_error(EACCES, std::system_category(), "x");
                            },
                            [&](const std::string&, const std::vector<std::string>&) {
                                asked_admin = true;
                                return std::unique_ptr<AdminTask>();
                            }};
    try {
        run({"/opt/x"}, false, refusing);
        FAIL() << "no error";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), EACCES);
    }
    EXPECT_FALSE(asked_admin);
}

// A starter that meets the system's demand for elevation.
std::unique_ptr<StartedProcess> needs_elevation(const std::vector<std::string>&) {
    // Throws the error code that run treats as a demand for elevation.
    throw std::system_error(ELEVATION_REQUIRED_ERROR, std::system_category(), "CreateProcess");
}

TEST(Run, DeclinedElevationThrowsTheBoxesError) {
    std::string admin_exe;
    std::vector<std::string> admin_args;
    ProgramStarter starter{needs_elevation,
                           [&](const std::string& exe, const std::vector<std::string>& args) {
                               admin_exe = exe;
                               admin_args = args;
                               // An empty AdminTask pointer stands for the user declining.
                               return std::unique_ptr<AdminTask>();  // the user said no
                           }};
    testing::internal::CaptureStdout();
    std::optional<ElevationDeclinedError> error;
    try {
        // Even with shell set, the admin starter gets the program and its arguments separately,
        // not a joined line.
        run({"/opt/Arma 3/arma3.exe", "-nosplash", "a b"}, true, starter);
    } catch (const ElevationDeclinedError& e) {
        error = e;
    }
    // The box is shown by the caller's window, not here.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(error);
    // The elevated start gets the program and its own arguments, shell or not.
    EXPECT_EQ(admin_exe, "/opt/Arma 3/arma3.exe");
    EXPECT_EQ(admin_args, (std::vector<std::string>{"-nosplash", "a b"}));
    const std::string text =
        "\nA program that requires administrator rights could not be run:\n\n"
        "/opt/Arma 3/arma3.exe\n\n"
        "THE LAUNCHER MAY WORK INCORRECTLY FROM THIS POINT ON!\n\n"
        "To fix this, either run the launcher as an administrator\n"
        "(not recommended) or reconfigure the program:\n\n"
        "-Right-click on the program\n"
        "-Select \"Properties\"\n"
        "-Open the \"Compatibility\" tab\n"
        "-Uncheck \"Run this program as an Administrator\n";
    EXPECT_EQ(error->title(), "Error!");
    EXPECT_EQ(error->text(), text);
}

TEST(Run, AcceptedElevationGivesTheAdminTask) {
    // run_admin is the real administrator start, so the returned process is an AdminTask whose
    // wait yields the child's code 6.
    ProgramStarter starter{needs_elevation, run_admin};
    testing::internal::CaptureStdout();
    auto process = run({"/bin/sh", "-c", "exit 6"}, false, starter);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(dynamic_cast<AdminTask*>(process.get()), nullptr);
    EXPECT_EQ(process->wait(), 6);
}

}  // namespace
}  // namespace veltmark
