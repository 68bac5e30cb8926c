/*
 * Checks that local_app_data_folder and account_home_folder name existing folders, the first
 * inside the second. Pointing LOCALAPPDATA elsewhere beforehand must not change the answer.
 */
#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include "platform/windows/wide_text.h"

namespace veltmark::platform {
namespace {

bool is_directory(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(win::widen(path).c_str());
    // INVALID_FILE_ATTRIBUTES means the path does not exist; otherwise the directory bit decides.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whatever the environment says: the system's own answer.
TEST(UserFolders, LocalAppDataLiesInTheUsersProfile) {
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", L"C:\\elsewhere");
    const auto local = local_app_data_folder();
    const auto home = account_home_folder();
    ASSERT_TRUE(local && home);
    EXPECT_TRUE(is_directory(*local)) << *local;
    EXPECT_TRUE(is_directory(*home)) << *home;
    // rfind from position 0 is a starts-with test. The added backslash stops a sibling such as
    // C:\Users\ab from passing as inside C:\Users\a.
    EXPECT_EQ(local->rfind(*home + "\\", 0), 0u) << *local << " not in " << *home;
    EXPECT_NE(*local, "C:\\elsewhere");
}

}  // namespace
}  // namespace veltmark::platform
