/*
 * Tests the crash-report text. format_exc_info builds a header, one entry per frame (with the
 * source line when the file can be read) and a final type-and-message line, replacing undecodable
 * bytes. crash_report and subprocess_error_report combine a build line with the trace captured at
 * the throw site. The build identifier is read from a git checkout or a saved file.
 */
#include "utils/crash_report.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "utils/build_info.h"
#include "utils/stack_trace.h"

namespace veltmark {

using test::TempDir;
using test::write_file;

namespace {

// noinline keeps this function as its own frame, so its name can appear in the captured trace.
[[gnu::noinline]] void fail_deep_inside() {
    throw std::runtime_error("mods directory vanished");
}

std::string join(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l;
    return out;
}

}  // namespace

TEST(FormatExcInfo, HeaderFramesOutermostFirstSourceLinesAndLastLine) {
    const std::string here = __FILE__;
    StackFrames frames = {{here, 1, "outer()"}, {"/no/such/file.cpp", 7, "inner()"}};
    auto lines = format_exc_info("std::runtime_error", "boom", frames);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Traceback (most recent call last):\n");
    EXPECT_EQ(lines[1], "  File \"" + here +
                            "\", line 1, in outer()\n    #include \"utils/crash_report.h\"\n");
    EXPECT_EQ(lines[2], "  File \"/no/such/file.cpp\", line 7, in inner()\n");
    EXPECT_EQ(lines[3], "std::runtime_error: boom\n");
}

TEST(FormatExcInfo, NoTraceEmptyMessageAndUndecodableBytes) {
    // With an empty message and no frames, only the type name is printed.
    EXPECT_EQ(join(format_exc_info("KeyError", "", {})), "KeyError\n");
    auto lines = format_exc_info("std::runtime_error", std::string("bad \xff\xfe name"),
                                 {{std::string("/tmp/\xe9.cpp"), 3, "f"}});
    // Each invalid byte becomes the UTF-8 replacement character, EF BF BD.
    EXPECT_EQ(lines.back(), "std::runtime_error: bad \xEF\xBF\xBD\xEF\xBF\xBD name\n");
    EXPECT_NE(lines[1].find("/tmp/\xEF\xBF\xBD.cpp"), std::string::npos);
}

TEST(CrashReport, TraceComesFromTheThrowSite) {
    try {
        fail_deep_inside();
    } catch (...) {
        // last_thrown_stack supplies the stack recorded at the throw, which is why the thrower
        // appears even though the catch is in the caller.
        auto report = crash_report(std::current_exception(), last_thrown_stack());
        EXPECT_EQ(report.rfind("Build: ", 0), 0u);
        EXPECT_NE(report.find("\n\nTraceback (most recent call last):\n"), std::string::npos);
        EXPECT_NE(report.find("fail_deep_inside"), std::string::npos) << report;
        EXPECT_NE(report.find("crash_report_test.cpp"), std::string::npos) << report;
        EXPECT_TRUE(report.ends_with("std::runtime_error: mods directory vanished\n")) << report;

        auto sub = subprocess_error_report(std::current_exception(), last_thrown_stack());
        EXPECT_EQ(sub.rfind("An error occurred in a subprocess:\nBuild: ", 0), 0u);
        // The subprocess form has no trailing newline after the last line.
        EXPECT_TRUE(sub.ends_with("std::runtime_error: mods directory vanished")) << sub;
    }
}

TEST(BuildInfo, ReadsPlainAndReferencedIdentifiers) {
    TempDir dir;
    const std::string sha = "0123456789abcdef0123456789abcdef01234567";
    // HEAD holding "ref: ..." is followed to the named ref file.
    write_file(dir / "repo/.git/HEAD", "ref: refs/heads/main\n");
    write_file(dir / "repo/.git/refs/heads/main", sha + "\n");
    EXPECT_EQ(get_sha1_from_git_controlled((dir / "repo").string()), sha);
    // A plain hash in HEAD is read directly, with the trailing "\r\n" removed.
    write_file(dir / "repo/.git/HEAD", sha + "\r\n");
    EXPECT_EQ(get_sha1_from_git_controlled((dir / "repo").string()), sha);

    // A missing file and an empty one both give nullopt.
    EXPECT_EQ(get_sha1_from_file(dir.str(), "build.sha1"), std::nullopt);
    write_file(dir / "build.sha1", "");
    EXPECT_EQ(get_sha1_from_file(dir.str(), "build.sha1"), std::nullopt);
    // A ref that points to a branch file that does not exist gives nullopt.
    write_file(dir / "repo/.git/HEAD", "ref: refs/heads/gone\n");
    EXPECT_EQ(get_sha1_from_git_controlled((dir / "repo").string()), std::nullopt);

    // When no hash can be read, nothing is written.
    save_git_sha1_to_file((dir / "repo").string(), (dir / "build.sha1").string());
    EXPECT_FALSE(std::filesystem::exists(dir / "build.sha1"));
    write_file(dir / "repo/.git/HEAD", sha + "\n");
    save_git_sha1_to_file((dir / "repo").string(), (dir / "build.sha1").string());
    EXPECT_EQ(test::read_file(dir / "build.sha1"), sha);
}

}  // namespace veltmark
