/*
 * Tests open_hyperlink against a fake opener placed first on PATH. The opener records each call's
 * arguments, and calls() collects those records once enough have arrived. The tests check that
 * text is passed on unchanged as one argument, that a missing drive-style path throws and opens
 * nothing, that an existing one is opened, and that a missing opener is ignored.
 */
#include "utils/browser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/temp_dir.h"
#include "utils/unicode_helpers.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Puts an opener first on PATH that records the arguments of each call in a
// file of its own.
class OpenHyperlink : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(records_);
        fs::create_directories(bin_);
        std::string rec = records_.string();
        // Arguments are written NUL-terminated to a .tmp file named after the shell's pid, then
        // renamed. A reader therefore sees only complete records, which is why calls() skips .tmp
        // names.
        test::write_file(bin_ / HYPERLINK_OPENER,
                         "#!/bin/sh\n"
                         "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
                             rec +
                             "'/$$.tmp\n"
                             "mv '" +
                             rec + "'/$$.tmp '" + rec + "'/$$\n");
        fs::permissions(bin_ / HYPERLINK_OPENER, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        // PATH may be unset, and it is then restored as an empty string.
        old_path_ = path ? path : "";
        ::setenv("PATH", (bin_.string() + ":" + old_path_).c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", old_path_.c_str(), 1); }

    // The calls recorded so far, once there are at least n of them.
    std::vector<std::vector<std::string>> calls(std::size_t n) {
        std::vector<std::vector<std::string>> out;
        // Up to 1000 rounds of 10 ms, so about 10 s, waiting for n records.
        for (int i = 0; i < 1000; ++i) {
            out.clear();
            for (const auto& e : fs::directory_iterator(records_)) {
                if (e.path().extension() == ".tmp") continue;
                std::vector<std::string> args;
                std::string data = test::read_file(e.path());
                // Every argument ends with a NUL, so the last find lands on the final byte and the
                // loop stops cleanly.
                for (std::size_t at = 0; at < data.size();) {
                    auto end = data.find('\0', at);
                    args.push_back(data.substr(at, end - at));
                    at = end + 1;
                }
                out.push_back(args);
            }
            if (out.size() >= n) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Openers run concurrently and the directory order is arbitrary, so the records are sorted
        // before comparing.
        std::sort(out.begin(), out.end());
        return out;
    }

    TempDir dir_;
    fs::path records_ = dir_ / "records";
    fs::path bin_ = dir_ / "bin";
    std::string old_path_;
};

TEST_F(OpenHyperlink, HandsTheTextOverAsOneArgument) {
    // Spaces, quotes, semicolons and shell substitutions must each reach the opener unchanged, as
    // a single argument.
    std::vector<std::string> links = {
        "https://example.com/a b?x=1&y='2';touch x",
        "steam://connect/127.0.0.1:2302/pass word",
        "C:",  // too short for a drive path
        "$(id) `id` | x",
    };
    testing::internal::CaptureStdout();
    for (const auto& l : links) open_hyperlink(l);
    // Nothing may be printed to stdout while opening.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    std::vector<std::vector<std::string>> expected;
    for (const auto& l : links) expected.push_back({l});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(calls(links.size()), expected);
}

TEST_F(OpenHyperlink, MissingDrivePathThrowsTheBoxesErrorAndOpensNothing) {
    testing::internal::CaptureStdout();
    try {
        open_hyperlink("Z:\\veltmark\\no such folder");
        ADD_FAILURE() << "no error";
    } catch (const PathToOpenMissingError& e) {
        EXPECT_EQ(e.title(), "Can't open file or directory");
        EXPECT_EQ(e.text(), "The file or directory does not exist");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // A later call arrives alone: the first one opened nothing.
    open_hyperlink("https://marker.example");
    EXPECT_EQ(calls(1).size(), 1u);
    // The pause gives any late record from the failed call time to appear before the count is
    // checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(calls(1), (std::vector<std::vector<std::string>>{{"https://marker.example"}}));
}

TEST_F(OpenHyperlink, ExistingDrivePathIsOpened) {
    // Here a drive path is a relative name; make one exist.
    auto old_cwd = fs::current_path();
    // A backslash is not a path separator here, so "C:\Mods" is one relative name, created in the
    // temporary folder.
    fs::current_path(dir_.path());
    fs::create_directory("C:\\Mods");
    testing::internal::CaptureStdout();
    open_hyperlink("C:\\Mods");
    std::string shown = testing::internal::GetCapturedStdout();
    // The working directory is restored before the checks, so it is back in place whatever they
    // find.
    fs::current_path(old_cwd);
    EXPECT_EQ(shown, "");
    EXPECT_EQ(calls(1), (std::vector<std::vector<std::string>>{{"C:\\Mods"}}));
}

TEST_F(OpenHyperlink, MissingOpenerIsIgnored) {
    ::setenv("PATH", (dir_ / "empty").c_str(), 1);
    EXPECT_NO_THROW(open_hyperlink("https://example.com"));
}

}  // namespace
}  // namespace veltmark
