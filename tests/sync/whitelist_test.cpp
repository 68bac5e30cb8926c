/*
 * Checks is_whitelisted, which judges a path by its last separator-delimited name or by a suffix;
 * its log line for each true answer; and filter_out_whitelisted, which drops whitelisted paths and
 * paths beneath a whitelisted name, for vector and unordered_set input alike.
 */
#include "sync/whitelist.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace veltmark {
namespace {

TEST(Whitelist, IsWhitelistedByLastComponentOrSuffix) {
    const struct {
        const char* path;
        bool whitelisted;
    } cases[] = {
        {"@mod/tfr.ts3_plugin", true},
        {"@mod/plugins/.sync", true},
        {"@mod/.synqinfo", true},
        {"@mod/addons/a.pbo.zsync", true},
        {"a.zsync", true},
        {"tfr.ts3_plugin", false},  // no separator before the name
        {"@mod/my.sync", false},
        {"@mod/.SYNC", false},  // names are compared exactly
        {"@mod/.sync/file.pbo", false},
        {"@mod/addons/a.pbo", false},
        {"@mod/a.zsync.bak", false},
    };
    // The path is streamed into the failure message so a failing row names itself.
    for (const auto& c : cases) EXPECT_EQ(is_whitelisted(c.path), c.whitelisted) << c.path;
}

TEST(Whitelist, LogsEveryTrueAnswer) {
    test::LogCapture log;
    // Only this call answers true, so exactly one log line is expected; the false answer for a.pbo
    // must log nothing.
    is_whitelisted("@mod/.sync");
    is_whitelisted("@mod/a.pbo");
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"is_whitelisted: Returning true for @mod/.sync"}));
}

TEST(Whitelist, FilterDropsWhitelistedNamesAndWhatLiesBelowThem) {
    const std::vector<std::string> paths = {
        "@mod/addons/a.pbo", "@mod/.sync",     "@mod/.synqinfo/state", "@mod/a/tfr.ts3_plugin/x",
        "@mod/a.zsync",      "tfr.ts3_plugin", "@mod/x.sync/y",        ".sync/top",
    };
    // The filter is not is_whitelisted applied to each path: @mod/a.zsync stays although a .zsync
    // suffix makes is_whitelisted true, and .sync/top stays because no separator precedes .sync.
    const std::unordered_set<std::string> kept = {"@mod/addons/a.pbo", "@mod/a.zsync",
                                                  "tfr.ts3_plugin", "@mod/x.sync/y", ".sync/top"};
    EXPECT_EQ(filter_out_whitelisted(paths), kept);
    EXPECT_EQ(filter_out_whitelisted(std::unordered_set<std::string>(paths.begin(), paths.end())),
              kept);
}

}  // namespace
}  // namespace veltmark
