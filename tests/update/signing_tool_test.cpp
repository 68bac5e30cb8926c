/*
 * Runs the signing tool as a separate program through keygen, sign and verify. It checks that the
 * private key file is readable by its owner only, and that verify exits 0 only for the matching
 * key and unchanged content, 1 otherwise, and 2 on bad usage.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/run_process.h"
#include "support/temp_dir.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using test::run_process;

// The administrator's tool, as a real program: a private key file only its
// owner may read, a signature the matching key accepts and no other.
TEST(SigningTool, KeygenSignAndVerify) {
    test::TempDir dir;
    const std::string key = (dir / "community.key").string();
    const auto made = run_process({VELTMARK_SIGN_TOOL, "keygen", key});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    // The public key is the first line that keygen prints.
    const std::string public_key = made.out.substr(0, made.out.find('\n'));
    EXPECT_EQ(public_key.size(), 44u);
    struct stat st {};
    ASSERT_EQ(stat(key.c_str(), &st), 0);
    // Mode 0600: read and write for the owner, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    test::write_file(dir / "metadata.json", "{\"protocol\": \"1.0\"}");
    const std::string file = (dir / "metadata.json").string();
    EXPECT_EQ(run_process({VELTMARK_SIGN_TOOL, "sign", key, file}).exit_code, 0);
    EXPECT_TRUE(fs::exists(file + ".sig"));
    EXPECT_EQ(run_process({VELTMARK_SIGN_TOOL, "verify", public_key, file}).exit_code, 0);

    const auto other = run_process({VELTMARK_SIGN_TOOL, "keygen", (dir / "other.key").string()});
    const std::string other_public = other.out.substr(0, other.out.find('\n'));
    // A key from a second keygen must reject a signature made by the first.
    EXPECT_EQ(run_process({VELTMARK_SIGN_TOOL, "verify", other_public, file}).exit_code, 1);
    // Changing the signed file after signing makes the original key reject it too.
    test::write_file(dir / "metadata.json", "{\"protocol\": \"1.1\"}");
    EXPECT_EQ(run_process({VELTMARK_SIGN_TOOL, "verify", public_key, file}).exit_code, 1);
    // A sign command with no key or file is a usage error, with its own exit code 2.
    EXPECT_EQ(run_process({VELTMARK_SIGN_TOOL, "sign"}).exit_code, 2);
}

}  // namespace
}  // namespace veltmark
