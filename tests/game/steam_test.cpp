/*
 * Tests how the Steam executable and its library folders are found. The path comes from an
 * override, from an in-memory registry that records each read, or, with no registry, from folders
 * below a home directory. Library files are written into a temporary Steam folder as
 * libraryfolders.vdf under steamapps. The tests expect the base folder first, then the value of
 * every accepted line with each doubled backslash halved, and one log line per folder. Registry
 * failures of any kind become SteamNotInstalled. Separate line tests fix which single lines of a
 * library file count, for the registry-based and the registry-less form.
 */
#include "game/steam.h"

#include <gtest/gtest.h>

#include "support/fakes/in_memory_registry.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace veltmark {
namespace {

using Hive = platform::RegistryHive;
using View = platform::RegistryView;
using test::InMemoryRegistry;

// The override is returned as given even though the registry holds another path, and no registry
// read is made at all.
TEST(SteamExePath, TheOverrideWinsWithoutReadingTheRegistry) {
    InMemoryRegistry registry;
    registry.set(Hive::current_user, View::force_64, STEAM_REGISTRY_KEY, STEAM_REGISTRY_VALUE,
                 std::string("C:\\Steam\\steam.exe"));
    EXPECT_EQ(get_steam_exe_path(std::string("/opt/steam/steam.sh"), registry),
              "/opt/steam/steam.sh");
    EXPECT_TRUE(registry.reads().empty());
}

// The value is stored only in the last place searched, under a lowercase key and value name, so
// all four reads happen and the key match ignores case. The stored text comes back unchanged, with
// forward slashes and lowercase letters.
TEST(SteamExePath, ReadsUserThenMachineInBothViewsAndReturnsTheValueAsStored) {
    InMemoryRegistry registry;
    registry.set(Hive::local_machine, View::force_32, "software\\valve\\steam", "steamexe",
                 std::string("c:/program files (x86)/steam/steam.exe"));
    EXPECT_EQ(get_steam_exe_path(std::nullopt, registry), "c:/program files (x86)/steam/steam.exe");
    EXPECT_EQ(registry.reads().size(), 4u);
}

// A missing key, a refused read, a numeric value and the system registry on this test machine all
// end in SteamNotInstalled, for the executable path and for the library search alike.
TEST(SteamExePath, AnyRegistryFailureOrNoRegistryMeansSteamNotInstalled) {
    InMemoryRegistry missing;
    InMemoryRegistry denied;
    denied.fail(Hive::current_user, View::force_64, STEAM_REGISTRY_KEY,
                InMemoryRegistry::ERROR_ACCESS_DENIED);
    InMemoryRegistry number;
    number.set(Hive::current_user, View::force_64, STEAM_REGISTRY_KEY, STEAM_REGISTRY_VALUE,
               std::uint64_t{7});
    for (const RegistryBackend* registry :
         std::vector<const RegistryBackend*>{&missing, &denied, &number, &system_registry()}) {
        EXPECT_THROW(get_steam_exe_path(std::nullopt, *registry), SteamNotInstalled);
        EXPECT_THROW(find_steam_libraries(std::nullopt, *registry), SteamNotInstalled);
    }
    // Callers that catch SoftwareNotInstalled also catch this failure.
    static_assert(std::is_base_of_v<SoftwareNotInstalled, SteamNotInstalled>);
}

// A line counts when, after optional whitespace, it holds a quoted key of one or more digits, at
// least one whitespace character, and a non-empty closed quoted value. Anything after the value,
// including a trailing carriage return, is ignored. Text before the key or between the two quoted
// parts rejects the line. The value comes back raw, backslashes still doubled; only
// find_steam_libraries halves them.
TEST(LibraryLine, OnlyAQuotedNumberFollowedByAQuotedValueCounts) {
    struct Case {
        std::string line;
        std::optional<std::string> value;
    };
    const std::vector<Case> cases = {
        {"\t\"1\"\t\t\"D:\\\\Games\\\\Steam\"", "D:\\\\Games\\\\Steam"},
        {"\"12\" \"x\"", "x"},
        {"  \"1\"  \"E:\\\\Lib\" trailing // anything", "E:\\\\Lib"},
        {"\"1\"\t\"E:\\\\Lib\"\r", "E:\\\\Lib"},
        {"\"228980\"\t\t\"426131845\"", "426131845"},
        {"\"path\"\t\t\"D:\\\\SteamLibrary\"", std::nullopt},
        {"\"1a\" \"x\"", std::nullopt},
        {"\"\" \"x\"", std::nullopt},
        {"\"1\"\"x\"", std::nullopt},
        {"\"1\" \"\"", std::nullopt},
        {"\"1\" \"unterminated", std::nullopt},
        {"\"1\"", std::nullopt},
        {"x \"1\" \"y\"", std::nullopt},
        {"\"1\" x \"y\"", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(library_line_value(c.line), c.value) << c.line;
    }
}

// A temporary Steam folder. The executable path is passed as the override, so the base library is
// the temporary folder and the registry is not needed unless a test clears the override.
class SteamLibraries : public ::testing::Test {
  protected:
    std::string exe() const { return (dir / "steam.exe").string(); }
    // The library file sits in steamapps beside the executable's folder, the place
    // find_steam_libraries reads.
    void write_library_file(const std::string& bytes) const {
        test::write_file(dir / "steamapps" / "libraryfolders.vdf", bytes);
    }
    std::vector<std::string> find() const { return find_steam_libraries(exe(), registry); }

    test::TempDir dir;
    InMemoryRegistry registry;
};

// Keys that are not numbers, such as "ContentStatsID", are skipped. Each doubled backslash becomes
// one: the file text F:\\odd\\\\pair turns into F:\odd\\pair, four backslashes into two.
TEST_F(SteamLibraries, FlatFileGivesTheBaseThenEachFolderWithSingleBackslashes) {
    write_library_file(
        "\"LibraryFolders\"\n"
        "{\n"
        "\t\"TimeNextStatsReport\"\t\t\"1561832478\"\n"
        "\t\"ContentStatsID\"\t\t\"-5281336289052497012\"\n"
        "\t\"1\"\t\t\"D:\\\\Games\\\\Steam\"\n"
        "\t\"2\"\t\t\"E:\\\\SteamLibrary\"\n"
        "\t\"3\"\t\t\"F:\\\\odd\\\\\\\\pair\"\n"
        "}\n");
    test::LogCapture log;
    EXPECT_EQ(find(), (std::vector<std::string>{dir.str(), "D:\\Games\\Steam", "E:\\SteamLibrary",
                                                "F:\\odd\\\\pair"}));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Steam: Adding base library: " + dir.str(),
                                                     "Steam: Adding library: D:\\Games\\Steam",
                                                     "Steam: Adding library: E:\\SteamLibrary",
                                                     "Steam: Adding library: F:\\odd\\\\pair"}));
}

// In the nested form the "path" lines are rejected by this parser, while the numeric app lines
// inside "apps" pass the rule and are taken as folders. Their values come out as "426131845" and
// "41255632123". Lines ending in CRLF are handled.
TEST_F(SteamLibraries, NestedFileSkipsPathLinesButTakesNumericPairsAsFolders) {
    write_library_file(
        "\"libraryfolders\"\r\n"
        "{\r\n"
        "\t\"0\"\r\n"
        "\t{\r\n"
        "\t\t\"path\"\t\t\"C:\\\\Program Files (x86)\\\\Steam\"\r\n"
        "\t\t\"label\"\t\t\"\"\r\n"
        "\t\t\"contentid\"\t\t\"7466329016438469185\"\r\n"
        "\t\t\"apps\"\r\n"
        "\t\t{\r\n"
        "\t\t\t\"228980\"\t\t\"426131845\"\r\n"
        "\t\t}\r\n"
        "\t}\r\n"
        "\t\"1\"\r\n"
        "\t{\r\n"
        "\t\t\"path\"\t\t\"D:\\\\SteamLibrary\"\r\n"
        "\t\t\"apps\"\r\n"
        "\t\t{\r\n"
        "\t\t\t\"107410\"\t\t\"41255632123\"\r\n"
        "\t\t}\r\n"
        "\t}\r\n"
        "}\r\n");
    EXPECT_EQ(find(), (std::vector<std::string>{dir.str(), "426131845", "41255632123"}));
}

// The file is handled line by line. The second line fails to decode and is logged with its raw
// text escaped (tabs, backslashes and the offending bytes written as escapes), then skipped. The
// third line's bytes pass through unchanged. That gives four log lines: base, D:, the error, F:.
TEST_F(SteamLibraries, AnUndecodableLineIsLoggedAndSkippedAndTheOthersStillCount) {
    write_library_file(
        "\"1\"\t\t\"D:\\\\Games\\\\Steam\"\n"
        "\"2\"\t\t\"E:\\\\Bad\xff\xfe\"\n"
        "\"3\"\t\t\"F:\\\\Caf\xc3\xa9\"\n");
    test::LogCapture log;
    // Only the second line's bytes fail; the third line's bytes are kept as they are.
    EXPECT_EQ(find(), (std::vector<std::string>{dir.str(), "D:\\Games\\Steam", "F:\\Caf\xc3\xa9"}));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(
        lines[2].rfind(
            "Steam: Error while decoding the line: '\"2\"\\t\\t\"E:\\\\\\\\Bad\\xff\\xfe\"':", 0),
        0u)
        << lines[2];
    EXPECT_EQ(lines[3], "Steam: Adding library: F:\\Caf\xc3\xa9");
}

// A missing file is not an error: the base folder is still returned, and the file path is logged
// with the system's reason.
TEST_F(SteamLibraries, AMissingFileGivesExactlyTheBaseFolderAndOneLogLine) {
    test::LogCapture log;
    EXPECT_EQ(find(), std::vector<std::string>{dir.str()});
    const auto file = (dir / "steamapps" / "libraryfolders.vdf").string();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Steam: Adding base library: " + dir.str(),
                                                     "Steam: Could not read library file " + file +
                                                         ": No such file or directory"}));
}

// A directory where the file belongs makes the read fail with "Is a directory". It is logged the
// same way and the base folder is still returned.
TEST_F(SteamLibraries, AnUnreadableFileIsLoggedAndGivesTheBaseFolder) {
    std::filesystem::create_directories(dir / "steamapps" / "libraryfolders.vdf");
    test::LogCapture log;
    EXPECT_EQ(find(), std::vector<std::string>{dir.str()});
    const auto file = (dir / "steamapps" / "libraryfolders.vdf").string();
    EXPECT_EQ(log.lines().back(),
              "Steam: Could not read library file " + file + ": Is a directory");
}

// Without an override, the base library is the folder of the executable path read from the
// registry.
TEST_F(SteamLibraries, TheBaseComesFromTheRegistryWhenThereIsNoOverride) {
    registry.set(Hive::current_user, View::force_64, STEAM_REGISTRY_KEY, STEAM_REGISTRY_VALUE,
                 exe());
    write_library_file("\"1\" \"G:\\\\Lib\"\n");
    EXPECT_EQ(find_steam_libraries(std::nullopt, registry),
              (std::vector<std::string>{dir.str(), "G:\\Lib"}));
}

}  // namespace
}  // namespace veltmark

namespace veltmark {
namespace {

namespace fs = std::filesystem;

// Steam's folders under a fake home, on a system without a registry.
class LinuxSteam : public ::testing::Test {
  protected:
    // Creates a candidate Steam folder with its steamapps subfolder and returns its canonical
    // path. That resolves any links in the temporary path, so it compares equal to what the search
    // returns.
    fs::path make_root(const std::string& relative) const {
        fs::create_directories(home / relative / "steamapps");
        return fs::canonical(home / relative);
    }
    test::TempDir home;
};

// The tests expect this search order: the ~/.steam/steam link first, then ~/.local/share/Steam,
// then the Flatpak's folder. A folder counts only if it has steamapps. On Linux the executable is
// steam.sh in the folder found.
TEST_F(LinuxSteam, TheLinkTheNativeFolderOrTheFlatpakIsFoundInThatOrder) {
    EXPECT_EQ(find_linux_steam_root(home.str()), std::nullopt);
    EXPECT_THROW(get_steam_exe_path(std::nullopt, system_registry(), home.str()),
                 SteamNotInstalled);

    // A folder without steamapps is no Steam.
    fs::create_directories(home / ".local/share/Steam");
    // The native folder exists but has no steamapps yet, so the Flatpak's folder is found instead.
    const fs::path flatpak = make_root(".var/app/com.valvesoftware.Steam/.local/share/Steam");
    EXPECT_EQ(find_linux_steam_root(home.str()), flatpak.string());
    EXPECT_EQ(get_steam_exe_path(std::nullopt, system_registry(), home.str()),
              (flatpak / "steam.sh").string());

    const fs::path native = make_root(".local/share/Steam");
    EXPECT_EQ(find_linux_steam_root(home.str()), native.string());

    // Steam's own link leads to the folder it names.
    const fs::path elsewhere = make_root("games/SteamRoot");
    fs::create_directories(home / ".steam");
    // The link points to a folder outside the usual places. The search follows it and returns the
    // target's canonical path.
    fs::create_directory_symlink(elsewhere, home / ".steam" / "steam");
    EXPECT_EQ(find_linux_steam_root(home.str()), elsewhere.string());

    // The override and a registry still come first; no home, no look.
    EXPECT_EQ(get_steam_exe_path(std::string("/opt/steam/steam.sh"), system_registry(), home.str()),
              "/opt/steam/steam.sh");
    // Without a home argument no folders are searched, and the system registry gives nothing here.
    EXPECT_THROW(get_steam_exe_path(std::nullopt, system_registry()), SteamNotInstalled);
}

// On Linux the base is the Steam folder found below the home. A line with text before its key is
// skipped, and so is the non-numeric ContentStatsID.
TEST_F(LinuxSteam, LibrariesComeFromTheLibraryFileOfTheFolderFound) {
    const fs::path native = make_root(".local/share/Steam");
    test::write_file(native / "steamapps" / "libraryfolders.vdf",
                     "\"LibraryFolders\"\n{\n\t\"ContentStatsID\"\t\t\"-52\"\n"
                     "\t\"1\"\t\t\"/mnt/games/SteamLibrary\"\n"
                     "odd line \"2\" \"x\"\n\t\"2\" \"/media/player/Second Library\"\n}\n");
    EXPECT_EQ(find_steam_libraries(std::nullopt, system_registry(), home.str()),
              (std::vector<std::string>{native.string(), "/mnt/games/SteamLibrary",
                                        "/media/player/Second Library"}));
}

}  // namespace
}  // namespace veltmark

namespace veltmark {
namespace {

// Steam without a registry lists its libraries as "path" lines of nested
// blocks; numbers inside the blocks are no folders.
TEST(LinuxLibraryLine, PathLinesAndNumberedPathsCountOtherPairsDoNot) {
    // This rule accepts a "path" key in any letter case, or a numeric key, and only with an
    // absolute value starting with "/". So app lines such as "107410" with "41255632123" are
    // rejected. Blank values, lone keys, commented lines, relative values and values with no gap
    // after the key are rejected.
    struct Case {
        std::string line;
        std::optional<std::string> value;
    };
    const std::vector<Case> cases = {
        {"\t\t\"path\"\t\t\"/home/p/.local/share/Steam\"", "/home/p/.local/share/Steam"},
        {"\t\t\"Path\"\t\t\"/mnt/Games Disk/SteamLibrary\"\r", "/mnt/Games Disk/SteamLibrary"},
        {"\t\"1\"\t\t\"/media/lib\" // the old form", "/media/lib"},
        {"\t\t\t\"107410\"\t\t\"41255632123\"", std::nullopt},
        {"\t\t\"contentid\"\t\t\"/not/a/library\"", std::nullopt},
        {"\t\t\"label\"\t\t\"\"", std::nullopt},
        {"\t\"0\"", std::nullopt},
        {"// \"1\" \"/commented/out\"", std::nullopt},
        {"\"path\" \"relative/folder\"", std::nullopt},
        {"\"path\"\"/no/gap\"", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(linux_library_line_value(c.line), c.value) << c.line;
}

}  // namespace
}  // namespace veltmark
