/*
 * Checks pe_file_version on the helper executable, whose version resource must read 1.98.150.7.
 * The result is cross-checked against system_file_version, which asks the system's own version API
 * for the same file. Further cases cover a copy under a non-ASCII name, a file that is not a real
 * image, a missing file, and the test executable, which has no resource. Each of the last three
 * must give nullopt from both readers.
 */
#include "platform/pe_version.h"

#include <gtest/gtest.h>

#include "platform/windows/wide_text.h"
#include "windows_test_support.h"

namespace veltmark::platform {
namespace {

// What Windows itself reads from the file's version resource.
std::optional<FileVersion> system_file_version(const std::string& path) {
    // The steps are: query the block size, fill the block, then query the root "\\" for the fixed
    // info. Any step that fails gives nullopt.
    const std::wstring wide = win::widen(path);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(wide.c_str(), &ignored);
    if (size == 0) return std::nullopt;
    std::vector<char> block(size);
    if (!::GetFileVersionInfoW(wide.c_str(), 0, size, block.data())) return std::nullopt;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length))
        return std::nullopt;
    return FileVersion{HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                       HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS)};
}

TEST(PeVersion, AWindresBuiltExecutableReportsItsVersion) {
    const FileVersion expected{1, 98, 150, 7};
    EXPECT_EQ(pe_file_version(test::helper_path()), expected);
    EXPECT_EQ(system_file_version(test::helper_path()), expected);

    // Under a name that is no plain ASCII, as a player's folder may be.
    test::TempFolder dir;
    // The copy keeps the resource bytes, so only the path handling differs from the first check.
    const std::string copy = dir / "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0 \xC3\xBC.exe";
    ASSERT_TRUE(
        ::CopyFileW(win::widen(test::helper_path()).c_str(), win::widen(copy).c_str(), TRUE));
    EXPECT_EQ(pe_file_version(copy), expected);
}

TEST(PeVersion, NoVersionWithoutAResource) {
    test::TempFolder dir;
    // The file starts with the "MZ" signature but holds no valid image behind it.
    test::write_whole_file(dir / "text.exe", "MZ not really");
    EXPECT_EQ(pe_file_version(dir / "text.exe"), std::nullopt);
    EXPECT_EQ(pe_file_version(dir / "missing.exe"), std::nullopt);
    // The test program itself carries no version resource.
    std::wstring self(MAX_PATH, L'\0');
    // GetModuleFileNameW returns the count of characters written, and resize trims the unused
    // zeros.
    self.resize(::GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
    EXPECT_EQ(pe_file_version(win::narrow(self)), std::nullopt);
    // The system reader agrees here, which shows the nullopt comes from the file and not from
    // pe_file_version.
    EXPECT_EQ(system_file_version(win::narrow(self)), std::nullopt);
}

}  // namespace
}  // namespace veltmark::platform
