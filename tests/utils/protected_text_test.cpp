/*
 * Tests protect_text and unprotect_text, which seal text with a key kept in a file. protect_text
 * creates the key file on first use, owner-only and 32 bytes long. Each sealed text carries a
 * prefix and a fresh nonce. unprotect_text refuses a wrong key, altered or malformed text, and a
 * missing key. It also refuses key files that are too open, linked, the wrong size or owned by
 * another user.
 */
#include "utils/protected_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/data_protection.h"
#include "support/temp_dir.h"

namespace veltmark {
namespace {

using platform::DataProtectionError;
using test::read_file;
using test::TempDir;
using test::write_file;

TEST(ProtectedTextTest, RoundTripAndKeyFileCreatedPrivate) {
    TempDir dir;
    const std::string key = (dir / "keys" / "user.key").string();
    for (const std::string& plain :
         {std::string(""), std::string("hunter2"), std::string("p\u00e4ss \U0001F511"),
          std::string(1000, 'x'), std::string("nul\0inside", 10)}) {
        std::string sealed = protect_text(plain, key);
        EXPECT_TRUE(is_protected_text(sealed));
        if (!plain.empty()) {
            // The plain text must not appear anywhere in the sealed form.
            EXPECT_EQ(sealed.find(plain), std::string::npos);
        }
        EXPECT_EQ(unprotect_text(sealed, key), plain);
        // A fresh nonce every time.
        EXPECT_NE(protect_text(plain, key), sealed);
    }
    struct stat st {};
    ASSERT_EQ(stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The key file is 32 bytes, owner-only and owned by the current user.
    EXPECT_EQ(st.st_size, 32);
    EXPECT_EQ(st.st_uid, geteuid());
    // Only the key is left in its folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "keys"), {}), 1);
}

TEST(ProtectedTextTest, WrongKeyOrAlteredTextIsRefused) {
    TempDir dir;
    const std::string key = (dir / "a.key").string();
    const std::string other_key = (dir / "b.key").string();
    std::string sealed = protect_text("secret", key);
    // Sealing with b.key creates that key, so the wrong-key case fails on decryption rather than
    // on a missing file.
    protect_text("x", other_key);

    EXPECT_THROW(unprotect_text(sealed, other_key), DataProtectionError);

    std::string flipped = sealed;
    char& c = flipped[PROTECTED_TEXT_PREFIX.size() + 20];
    // Swapping between 'A' and 'B' guarantees the character changes, 20 characters past the
    // prefix.
    c = c == 'A' ? 'B' : 'A';
    EXPECT_THROW(unprotect_text(flipped, key), DataProtectionError);

    // Covers a bare prefix, too little data, characters that cannot be decoded, and text without
    // the prefix.
    for (const std::string& bad : {std::string("protected:v1:"), std::string("protected:v1:abc"),
                                   std::string("protected:v1:!!!!"), std::string("plain text")})
        EXPECT_THROW(unprotect_text(bad, key), DataProtectionError) << bad;

    // Opening never creates a key.
    const std::string missing = (dir / "none.key").string();
    EXPECT_THROW(unprotect_text(sealed, missing), DataProtectionError);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(ProtectedTextTest, UnsafeKeyFilesAreRefused) {
    TempDir dir;
    const std::string key = (dir / "user.key").string();
    std::string sealed = protect_text("secret", key);

    // A group-readable key is refused for both sealing and opening. Setting 0600 again makes it
    // work, which shows the mode was the cause.
    ASSERT_EQ(chmod(key.c_str(), 0640), 0);
    EXPECT_THROW(protect_text("x", key), DataProtectionError);
    EXPECT_THROW(unprotect_text(sealed, key), DataProtectionError);
    ASSERT_EQ(chmod(key.c_str(), 0600), 0);
    EXPECT_EQ(unprotect_text(sealed, key), "secret");

    // A link in place of the key is not followed.
    const std::string link = (dir / "link.key").string();
    std::filesystem::create_symlink(key, link);
    EXPECT_THROW(unprotect_text(sealed, link), DataProtectionError);

    // A key of the wrong size.
    write_file(dir / "short.key", "short");
    // With mode 0600, only the five-byte size is wrong.
    chmod((dir / "short.key").c_str(), 0600);
    EXPECT_THROW(protect_text("x", (dir / "short.key").string()), DataProtectionError);

    // Giving a file to another user id needs root, so the last check runs only as root.
    if (geteuid() != 0) GTEST_SKIP() << "handing the key to another user needs root";
    ASSERT_EQ(chown(key.c_str(), 65534, 65534), 0);
    EXPECT_THROW(unprotect_text(sealed, key), DataProtectionError);
}

}  // namespace
}  // namespace veltmark
