/*
 * Tests ignore_exceptions, which runs a callable and returns true when it finishes and false when
 * it throws one of the listed types or a type derived from them. Any other exception goes through.
 * Also tests the two no-such-file helpers, which swallow only a missing-file error from
 * std::filesystem.
 */
#include "utils/ignore_failures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace veltmark {
namespace {

using test::TempDir;

TEST(IgnoreExceptions, SwallowsOnlyTheNamedKinds) {
    int after = 0;
    EXPECT_TRUE(ignore_exceptions<std::runtime_error>([&] { ++after; }));
    EXPECT_EQ(after, 1);

    // A kind derived from a named one is swallowed too, and the block stops there.
    EXPECT_FALSE((ignore_exceptions<std::logic_error, std::runtime_error>([&] {
        // range_error derives from runtime_error, and invalid_argument below derives from
        // logic_error.
        throw std::range_error("x");
        ++after;
    })));
    EXPECT_FALSE((ignore_exceptions<std::logic_error, std::runtime_error>(
        [] { throw std::invalid_argument("x"); })));
    // Still 1: the increment after the throw never ran.
    EXPECT_EQ(after, 1);

    EXPECT_THROW(ignore_exceptions<std::runtime_error>([] { throw std::invalid_argument("x"); }),
                 std::invalid_argument);
    // A base class is not caught by a filter on a type derived from it.
    EXPECT_THROW(ignore_exceptions<std::range_error>([] { throw std::runtime_error("x"); }),
                 std::runtime_error);
}

TEST(IgnoreNoSuchFile, SwallowsAMissingFileAndNothingElse) {
    TempDir dir;
    fs::create_directories(dir / "folder");
    const fs::path missing = dir / "missing.txt";

    EXPECT_FALSE(ignore_nosuchfile_exception([&] { (void)fs::file_size(missing); }));
    EXPECT_FALSE(ignore_nosuchfile_ioerror([&] { (void)fs::last_write_time(missing); }));
    // A directory has no file size: another operating-system error goes through.
    EXPECT_THROW(ignore_nosuchfile_exception([&] { (void)fs::file_size(dir / "folder"); }),
                 fs::filesystem_error);
    EXPECT_THROW(ignore_nosuchfile_ioerror([&] { (void)fs::file_size(dir / "folder"); }),
                 fs::filesystem_error);
    // A matching message does not count: only the filesystem error for a missing file is
    // swallowed.
    EXPECT_THROW(ignore_nosuchfile_exception([] { throw std::runtime_error("no such file"); }),
                 std::runtime_error);

    test::write_file(dir / "present.txt", "abc");
    std::uintmax_t size = 0;
    // Returns true when the callable completes, and its side effects remain.
    EXPECT_TRUE(ignore_nosuchfile_exception([&] { size = fs::file_size(dir / "present.txt"); }));
    EXPECT_EQ(size, 3u);
}

}  // namespace
}  // namespace veltmark
