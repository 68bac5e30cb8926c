/*
 * Tests the ts3_plugin functions against zip packages written into temporary directories. It
 * covers the platform list read from package.ini and matched against a client's platform names,
 * and the validity check that names the first missing required member and logs it. It also covers
 * the per-member SHA-1 checksums. Each test writes its own archive with the test zip writer, so
 * member names, order and compression are set exactly. Unreadable or damaged archives are expected
 * to throw ZipError, with the path or member name in the message.
 */
#include "game/ts3_plugin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "game/zip_archive.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/ts3_plugin_builder.h"
#include "utils/file_hashing.h"

namespace veltmark {
namespace {

using test::LogCapture;
using test::TempDir;
using test::ZipMember;

// The "Platforms" line of package.ini: names split at commas, trimmed, in
// lower case; no line (or no package.ini) stands for every platform.
TEST(Ts3PluginPlatforms, ReadFromPackageIniAndMatchedWithTheClients) {
    // Each row is one package, with the list it should parse to and whether that list fits a Linux
    // client and a Windows client; the third row shows that an empty name between commas is
    // dropped and that the key matches in any letter case.
    struct Case {
        std::string ini;  // empty: no package.ini
        std::vector<std::string> platforms;
        bool fits_linux;
        bool fits_windows;
    };
    const std::vector<Case> cases = {
        {"Name = Radio\nPlatforms = win32, win64\n", {"win32", "win64"}, false, true},
        {"Name = Radio\r\nplatforms=Linux_AMD64\r\n", {"linux_amd64"}, true, false},
        {"PLATFORMS = win64 ,, mac, linux_amd64", {"win64", "mac", "linux_amd64"}, true, true},
        {"Name = Radio\nType = Plugin\n", {}, true, true},
        {"", {}, true, true},
    };
    // One directory serves every row, and each row overwrites p.ts3_plugin at the same path.
    TempDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        std::vector<ZipMember> members = {{"plugins/", ""}, {"plugins/a", "a"}};
        // package.ini goes in front, so the rest of the archive is the same in every row.
        if (!c.ini.empty()) members.insert(members.begin(), {"package.ini", c.ini});
        const auto path = tmp / "p.ts3_plugin";
        test::write_zip(path, members);
        const auto platforms = ts3_plugin_platforms(path.string());
        EXPECT_EQ(platforms, c.platforms);
        // An empty platform list fits any client, which is why the last two rows expect true for
        // both.
        EXPECT_EQ(ts3_plugin_fits(platforms, {"linux_amd64"}), c.fits_linux);
        EXPECT_EQ(ts3_plugin_fits(platforms, {"win32", "win64"}), c.fits_windows);
    }
}

TEST(Ts3PluginIsValid, NamesTheFirstMissingPartAndLogsIt) {
    struct Case {
        std::string label;
        std::vector<ZipMember> members;
        std::string defect;  // empty: valid
    };
    // package.ini is checked before plugins/, so an archive lacking both reports package.ini. The
    // package.ini name must match exactly and sit at the top, and plugins/ counts only as a
    // directory member, not as a prefix of other files or as a plain file.
    const std::vector<Case> cases = {
        {"complete", test::radio_plugin(), ""},
        {"only the two required members", {{"package.ini", "x"}, {"plugins/", ""}}, ""},
        {"no package.ini",
         {{"plugins/", ""}, {"plugins/a.dll", "a"}},
         "File \"package.ini\" is missing"},
        {"package.ini below the top",
         {{"plugin/package.ini", "x"}, {"plugins/", ""}},
         "File \"package.ini\" is missing"},
        {"package.ini in other letter case",
         {{"Package.ini", "x"}, {"plugins/", ""}},
         "File \"package.ini\" is missing"},
        {"files under plugins/ but no directory member",
         {{"package.ini", "x"}, {"plugins/a.dll", "a"}},
         "Directory \"plugins\" is missing"},
        {"a file named plugins",
         {{"package.ini", "x"}, {"plugins", "a"}},
         "Directory \"plugins\" is missing"},
        {"nothing at all", {{"readme.txt", "hello"}}, "File \"package.ini\" is missing"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string package = (dir / "radio.ts3_plugin").string();
        test::write_zip(package, c.members);
        // The capture starts after the archive is written, so it holds only what this check logs.
        LogCapture log;
        const Ts3PluginValidity validity = ts3_plugin_is_valid(package);
        EXPECT_EQ(static_cast<bool>(validity), c.defect.empty()) << c.label;
        EXPECT_EQ(validity.defect, c.defect) << c.label;
        if (c.defect.empty()) {
            EXPECT_TRUE(log.lines().empty()) << c.label;
        } else {
            // A failing check logs exactly one line: the function name, the defect, then the
            // package path.
            EXPECT_EQ(log.lines(), std::vector<std::string>{"ts3_plugin_is_valid: " + c.defect +
                                                            " from " + package})
                << c.label;
        }
    }
}

TEST(Ts3PluginIsValid, AFileThatIsNoArchiveFailsWithTheArchiveReadersError) {
    TempDir dir;
    test::write_file(dir / "fake.ts3_plugin", "package.ini plugins/ but not a zip");
    // A file that is not a zip and a path that does not exist must both throw, with the path in
    // the message.
    for (const auto& path : {dir / "fake.ts3_plugin", dir / "missing.ts3_plugin"}) {
        try {
            ts3_plugin_is_valid(path.string());
            ADD_FAILURE() << path;
        } catch (const ZipError& e) {
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
        }
        EXPECT_THROW(compute_checksums_for_ts3_plugin(path.string()), ZipError);
    }
}

TEST(Ts3PluginChecksums, EveryFileMemberButTheDescriptionMapsToItsRawSha1) {
    TempDir dir;
    // Large enough to be read in several blocks, and compressed.
    std::string large;
    // Numbers are appended until the data reaches 300000 bytes, so the member spans several read
    // blocks and compresses.
    for (int i = 0; large.size() < 300000; ++i) large += std::to_string(i * 7919) + ",";
    test::write_file(dir / "large.bin", large);
    // The digest of the same bytes hashed from a plain file is the reference for the archived
    // copy.
    const std::string large_digest = sha1((dir / "large.bin").string());

    const std::string package = (dir / "radio.ts3_plugin").string();
    test::write_zip(package, {{"package.ini", "abc"},
                              {"plugins/", ""},
                              {"plugins/abc.dll", "abc"},
                              {"plugins/empty.txt", ""},
                              {"plugins/deep/", ""},
                              {"plugins/deep/er/large.bin", large},
                              {"top.txt", "abc"}});
    const Ts3PluginChecksums checksums = compute_checksums_for_ts3_plugin(package);

    // Result keys use the platform's path separator, while zip member names use '/'.
    const std::string sep(1, std::filesystem::path::preferred_separator);
    std::map<std::string, std::string> hex;
    // Digests come back as raw 20-byte strings and are turned into hex only for comparison.
    for (const auto& [path, digest] : checksums) {
        EXPECT_EQ(digest.size(), 20u) << path;
        hex[path] = to_hex(digest);
    }
    // Directory members and package.ini get no entry; other files, including top-level and empty
    // ones, do.
    const std::map<std::string, std::string> expected = {
        {"plugins" + sep + "abc.dll", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"plugins" + sep + "empty.txt", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"plugins" + sep + "deep" + sep + "er" + sep + "large.bin", to_hex(large_digest)},
        {"top.txt", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    };
    EXPECT_EQ(hex, expected);
}

TEST(Ts3PluginChecksums, ADamagedMemberFailsWithTheArchiveReadersError) {
    TempDir dir;
    const std::string content(5000, 'x');
    const std::filesystem::path package = dir / "radio.ts3_plugin";
    // The member is stored uncompressed, so its content appears verbatim in the archive bytes and
    // can be found and altered.
    test::write_zip(package, {{"package.ini", "x"}, {"plugins/", ""}, {"plugins/a.dll", content}},
                    /*stored=*/true);
    std::string bytes = test::read_file(package);
    const auto at = bytes.find(content);
    ASSERT_NE(at, std::string::npos);
    // One byte in the middle of the member's data is changed, and the headers are left intact.
    bytes[at + 2500] = 'y';
    test::write_file(package, bytes);

    // The damaged data still passes the validity check; the error appears only when hashing reads
    // the member, and the message names it.
    EXPECT_TRUE(ts3_plugin_is_valid(package.string()));
    try {
        compute_checksums_for_ts3_plugin(package.string());
        ADD_FAILURE() << "no failure";
    } catch (const ZipError& e) {
        EXPECT_NE(std::string(e.what()).find("plugins/a.dll"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace veltmark
