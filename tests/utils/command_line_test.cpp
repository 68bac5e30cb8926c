/*
 * Tests launcher_arguments together with parse_command_line. Only the arguments after the first
 * "--" are parsed as launcher options, and everything before it is left out. Bad options end in a
 * CommandLineExit with code 2 and the usage text; help ends in one with code 0 and the option
 * descriptions.
 */
#include "utils/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace veltmark {
namespace {

using Args = std::vector<std::string>;

// Long and short forms, both "--update=x" and "--update x" are accepted. When an option is given
// twice, the last value wins.
TEST(CommandLineTest, OptionsAfterTheSeparator) {
    struct Case {
        Args args;
        std::optional<std::string> update;
        std::optional<std::string> basedir;
        bool run_updated;
    };
    const std::vector<Case> cases = {
        {{}, {}, {}, false},
        {{"--"}, {}, {}, false},
        {{"--", "-u", "C:\\old\\Veltmark Launcher.exe"},
         "C:\\old\\Veltmark Launcher.exe",
         {},
         false},
        {{"--", "--update=/tmp/old"}, "/tmp/old", {}, false},
        {{"--", "--update", "/tmp/old", "-r"}, "/tmp/old", {}, true},
        {{"-platform", "offscreen", "--", "-d", "/data/launcher", "--run-updated"},
         {},
         "/data/launcher",
         true},
        {{"--", "--launcher-basedir", "/x", "-u", "/y"}, "/y", "/x", false},
        // Everything before the first separator belongs to the GUI toolkit.
        {{"-u", "/tmp/old", "-d", "/x"}, {}, {}, false},
        {{"-d", "/ignored", "--", "-d", "/used"}, {}, "/used", false},
        {{"--", "-d", "/first", "-d", "/last"}, {}, "/last", false},
    };
    for (const auto& c : cases) {
        std::string shown;
        // The arguments are shown in brackets so that empty or spaced ones are visible in the
        // trace.
        for (const auto& a : c.args) shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        LauncherOptions o = parse_command_line(launcher_arguments(c.args));
        EXPECT_EQ(o.update, c.update);
        EXPECT_EQ(o.launcher_basedir, c.basedir);
        EXPECT_EQ(o.run_updated, c.run_updated);
    }
}

TEST(CommandLineTest, BadOptionsExitWithUsage) {
    // The rejected cases are an unknown long option, an unknown short option, a positional word,
    // -u without a value and a second separator.
    for (const Args& args : {Args{"--", "--bogus"}, Args{"--", "-x"}, Args{"--", "stray"},
                             Args{"--", "-u"}, Args{"--", "-r", "--", "after"}}) {
        SCOPED_TRACE(args.back());
        try {
            parse_command_line(launcher_arguments(args), "VeltmarkLauncher");
            ADD_FAILURE() << "no exit requested";
        } catch (const CommandLineExit& e) {
            EXPECT_EQ(e.exit_code, 2);
            // rfind with position 0 tests whether the text starts with the usage line.
            EXPECT_EQ(e.text.rfind("Usage: VeltmarkLauncher -- [OPTIONS]\n", 0), 0u) << e.text;
            EXPECT_NE(e.text.find("error: "), std::string::npos) << e.text;
            // Usage only, not the full help.
            EXPECT_EQ(e.text.find("Specify the basedir"), std::string::npos) << e.text;
        }
    }
}

TEST(CommandLineTest, HelpExitsWithDescriptions) {
    for (const char* flag : {"-h", "--help"}) {
        try {
            // This call goes straight to parse_command_line with no separator and no program name.
            // Help still wins over the earlier -d, and the usage still names the default program.
            parse_command_line({"-d", "/x", flag});
            ADD_FAILURE() << "no exit requested";
        } catch (const CommandLineExit& e) {
            EXPECT_EQ(e.exit_code, 0);
            for (const char* text :
                 {"Usage: VeltmarkLauncher -- [OPTIONS]",
                  "Run the self updater. OLD_EXECUTABLE is the file to be updated.",
                  "Specify the basedir for the launcher", "Dummy switch to test autoupdate",
                  "-u,--update OLD_EXECUTABLE", "-d,--launcher-basedir", "-r,--run-updated"})
                EXPECT_NE(e.text.find(text), std::string::npos) << text << "\n" << e.text;
        }
    }
}

}  // namespace
}  // namespace veltmark
