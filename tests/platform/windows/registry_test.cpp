/*
 * Round-trips every RegistryType through write_registry_value and read_registry_value under the
 * current user's hive, in both the 32-bit and 64-bit views. It also checks failures. Deleted
 * values and keys must report os_error with NOT_FOUND, and a value whose C++ type does not suit
 * the registry type must be refused with INVALID_PARAMETER. The RegistryKey fixture gives each
 * test its own randomly named key and deletes it in both views at teardown. RegistryViews writes
 * under the local machine in the 32-bit view only, and it expects the 64-bit view not to see the
 * value.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <random>

namespace veltmark::platform {
namespace {

// These are the Windows error numbers for a missing file or key and for an invalid parameter, as
// expected in error_number.
constexpr int NOT_FOUND = 2;
constexpr int INVALID_PARAMETER = 87;

// A key of its own under Software, deleted (with its values) at the end.
class RegistryKey : public ::testing::Test {
  protected:
    // Deletes through both views so keys written by either are removed. Results are ignored, so a
    // key that was never made is no problem.
    void TearDown() override {
        for (RegistryView view : {RegistryView::force_32, RegistryView::force_64})
            delete_registry_key(RegistryHive::current_user, key, view);
    }
    // The random suffix keeps runs from sharing or inheriting a key. The non-ASCII part checks
    // UTF-8 key names.
    const std::string key =
        "Software\\Veltmark Tests\\K\xC3\xBCy " + std::to_string(std::random_device{}());
};

struct TypedValue {
    const char* name;
    RegistryType type;
    RegistryValue value;
};

// The empty name addresses the key's default value. 0xFFFFFFFF is the largest dword, and the qword
// fills all eight bytes. The empty string and empty list test zero-length data. The binary value
// holds zero bytes, so its length must not end at the first zero.
const TypedValue VALUES[] = {
    {"", RegistryType::string, std::string("the key's default value")},
    {"SteamExe", RegistryType::string, std::string("C:\\Program Files (x86)\\Steam\\steam.exe")},
    {"Unicode \xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87", RegistryType::string,
     std::string("D:\\\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B \xC3\xBC")},
    {"Expandable", RegistryType::expandable_string, std::string("%SystemRoot%\\system32")},
    {"Empty", RegistryType::string, std::string()},
    {"Number", RegistryType::dword, std::uint64_t{0xFFFFFFFF}},
    {"Big", RegistryType::qword, std::uint64_t{0x0123456789ABCDEF}},
    {"List", RegistryType::multi_string, std::vector<std::string>{"one", "two words", "\xC3\xA9"}},
    {"EmptyList", RegistryType::multi_string, std::vector<std::string>{}},
    {"Bytes", RegistryType::binary, std::vector<std::uint8_t>{0, 1, 0xFE, 0, 0xFF}},
};

TEST_F(RegistryKey, EveryTypeReadsBackAsWrittenInBothViews) {
    // Within each view, all values are written before any is read back, so one name's write cannot
    // hide a problem with another.
    for (RegistryView view : {RegistryView::force_32, RegistryView::force_64}) {
        for (const auto& v : VALUES) {
            const auto written = write_registry_value(RegistryHive::current_user, key, v.name,
                                                      v.value, v.type, view);
            ASSERT_EQ(written.status, RegistryRead::Status::ok) << v.name << written.error_message;
        }
        for (const auto& v : VALUES) {
            const auto read = read_registry_value(RegistryHive::current_user, key, v.name, view);
            ASSERT_EQ(read.status, RegistryRead::Status::ok) << v.name << read.error_message;
            // The variant must match in both alternative and contents. For example, an empty
            // multi_string must come back as an empty vector, not an empty string.
            EXPECT_EQ(read.value, v.value) << v.name;
        }
    }
}

TEST_F(RegistryKey, DeletedValuesAndKeysAreNotFound) {
    const auto view = RegistryView::native;
    ASSERT_EQ(write_registry_value(RegistryHive::current_user, key, "Gone", std::uint64_t{1},
                                   RegistryType::dword, view)
                  .status,
              RegistryRead::Status::ok);
    ASSERT_EQ(delete_registry_value(RegistryHive::current_user, key, "Gone", view).status,
              RegistryRead::Status::ok);
    const auto value = read_registry_value(RegistryHive::current_user, key, "Gone", view);
    // A deleted value gives os_error with the system's number, not a separate "missing" status.
    EXPECT_EQ(value.status, RegistryRead::Status::os_error);
    EXPECT_EQ(value.error_number, NOT_FOUND);
    EXPECT_FALSE(value.error_message.empty());

    // Deleting an absent value reports NOT_FOUND as well, not success.
    const auto again = delete_registry_value(RegistryHive::current_user, key, "Gone", view);
    EXPECT_EQ(again.error_number, NOT_FOUND);

    ASSERT_EQ(delete_registry_key(RegistryHive::current_user, key, view).status,
              RegistryRead::Status::ok);
    // Once the key is gone, even its default value reads as NOT_FOUND.
    const auto missing_key = read_registry_value(RegistryHive::current_user, key, "", view);
    EXPECT_EQ(missing_key.status, RegistryRead::Status::os_error);
    EXPECT_EQ(missing_key.error_number, NOT_FOUND);
}

TEST_F(RegistryKey, ValuesThatDoNotSuitTheTypeAreRefused) {
    // 0x100000000 is 2^32, one past the largest dword. An empty element inside a multi_string
    // would end the list early in the registry's null-separated format, so it is refused. The
    // other three cases pair a type with the wrong C++ alternative.
    const struct {
        RegistryType type;
        RegistryValue value;
    } refused[] = {
        {RegistryType::dword, std::uint64_t{0x100000000}},
        {RegistryType::string, std::uint64_t{1}},
        {RegistryType::qword, std::string("1")},
        {RegistryType::multi_string, std::vector<std::string>{"a", "", "b"}},
        {RegistryType::binary, std::string("bytes")},
    };
    for (const auto& r : refused) {
        const auto written = write_registry_value(RegistryHive::current_user, key, "Refused",
                                                  r.value, r.type, RegistryView::native);
        // Each refusal comes back as os_error with INVALID_PARAMETER.
        EXPECT_EQ(written.status, RegistryRead::Status::os_error);
        EXPECT_EQ(written.error_number, INVALID_PARAMETER);
    }
    // Nothing is left under the name "Refused" after all five attempts.
    EXPECT_EQ(read_registry_value(RegistryHive::current_user, key, "Refused", RegistryView::native)
                  .error_number,
              NOT_FOUND);
}

// The local machine's Software key is kept apart for 32-bit programs; a value
// written in one view is not found in the other.
TEST(RegistryViews, LocalMachineKeepsTheViewsApart) {
    // There is no fixture here, so the test deletes its key itself.
    const std::string key =
        "Software\\Veltmark Tests\\View " + std::to_string(std::random_device{}());
    const auto written =
        write_registry_value(RegistryHive::local_machine, key, "main", std::string("32-bit only"),
                             RegistryType::string, RegistryView::force_32);
    // Error 5 is taken as a lack of rights, and the test skips instead of failing.
    if (written.status == RegistryRead::Status::os_error && written.error_number == 5)
        GTEST_SKIP() << "the local machine's keys need administrator rights here";
    ASSERT_EQ(written.status, RegistryRead::Status::ok) << written.error_message;

    const auto in_32 =
        read_registry_value(RegistryHive::local_machine, key, "main", RegistryView::force_32);
    const auto in_64 =
        read_registry_value(RegistryHive::local_machine, key, "main", RegistryView::force_64);
    // The key is deleted before the assertions, because a failing ASSERT returns early and would
    // otherwise leave it in the local machine hive.
    EXPECT_EQ(delete_registry_key(RegistryHive::local_machine, key, RegistryView::force_32).status,
              RegistryRead::Status::ok);
    ASSERT_EQ(in_32.status, RegistryRead::Status::ok);
    EXPECT_EQ(in_32.value, RegistryValue(std::string("32-bit only")));
    // The 64-bit view does not see a value written only through the 32-bit view.
    EXPECT_EQ(in_64.status, RegistryRead::Status::os_error);
    EXPECT_EQ(in_64.error_number, NOT_FOUND);
}

}  // namespace
}  // namespace veltmark::platform
