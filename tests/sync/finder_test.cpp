/*
 * Tests how mods already on disk are found. keep_meaningful_data reduces names to a comparable
 * form, and MOD_MAPPING turns some on-disk names into the names the server uses. find_mods walks
 * each given location, including the location itself and through links, and proposes directories
 * whose normalised name matches a wanted one, skipping places that cannot or already do serve a
 * mod. mod_locations adds the game's Workshop folder for Proton runs, and workshop_item_name names
 * numbered Workshop items by their meta.cpp.
 */
#include "sync/finder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace veltmark {
namespace {

// No test tree is anyone's home.
const std::string kNoHome = "/home of nobody";

using test::LogCapture;
using test::TempDir;

// Shortens path-to-string conversions in the many expected values.
std::string str(const fs::path& p) {
    return p.string();
}

// Letters fold to lower case, folding to ASCII where possible ("ß" to "ss"). Letters that remain
// outside ASCII, bytes that are not UTF-8, and everything but letters, digits and '@' are dropped.
// The second check shows that a normalised name normalises to itself.
TEST(KeepMeaningfulData, FoldsCaseAndDropsAllButLettersDigitsAndAt) {
    const struct {
        std::string name, normalised;
    } cases[] = {
        {"Some Mod-Pack", "somemodpack"},
        {"some_mod pack", "somemodpack"},
        {"SOME.MOD.PACK", "somemodpack"},
        {"@CBA_A3", "@cbaa3"},
        {"@Task Force Arrowhead Radio (BETA!!!)", "@taskforcearrowheadradiobeta"},
        {"Straße", "strasse"},  // folded to ASCII letters, which stay
        {"Ærø 2", "r2"},        // letters that stay outside ASCII go
        {"\xff@x", "@x"},       // bytes that are no UTF-8
        {"--- ()", ""},
    };
    for (const auto& c : cases) {
        const std::string once = keep_meaningful_data(c.name);
        EXPECT_EQ(once, c.normalised) << c.name;
        EXPECT_EQ(keep_meaningful_data(once), once) << c.name;
    }
}

// Both sides of each of the seven entries are already normalised, so lookups can use
// keep_meaningful_data's output directly; each entry changes the name, and each on-disk name
// starts with '@'.
TEST(ModMapping, HoldsSevenNormalisedRenames) {
    EXPECT_EQ(MOD_MAPPING.size(), 7u);
    for (const auto& [on_disk, on_server] : MOD_MAPPING) {
        EXPECT_EQ(keep_meaningful_data(on_disk), on_disk);
        EXPECT_EQ(keep_meaningful_data(on_server), on_server);
        EXPECT_NE(on_disk, on_server);
        EXPECT_EQ(on_disk.front(), '@') << on_disk;
    }
    EXPECT_EQ(MOD_MAPPING.at(keep_meaningful_data("@Zeus Enhanced")), "@zen");
}

// The requested names are given raw and normalised for matching. "@absent" matches nothing and
// gets no entry in the result.
TEST(FindMods, ProposesMatchingDirectoriesInWalkOrderInOneWalk) {
    TempDir dir;
    const fs::path arma = dir / "Arma 3 copy", mods = dir / "Mods";
    fs::create_directories(mods);
    fs::create_directories(arma / "Some Mod-Pack/addons");
    // Matched directories are entered: a second copy below the first.
    fs::create_directories(arma / "Some Mod-Pack/backup/SOME.MOD.PACK");
    // A rename-table key, for the mod the table maps it to.
    fs::create_directories(arma / "!Workshop/@Task Force Arrowhead Radio (BETA!!!)/addons");
    // Reached through a link into another tree.
    fs::create_directories(dir / "elsewhere/@CBA_A3");
    // The link is followed, and the proposal keeps the path through the link rather than its
    // target.
    fs::create_directory_symlink(dir / "elsewhere", arma / "linked");
    // Matches nobody.
    fs::create_directories(arma / "@unrelated");
    // Normalises to "somemodpack2", which differs from "somemodpack", so it is not proposed.
    fs::create_directories(arma / "Some Mod-Pack 2");

    LogCapture log;
    const FinderResult found =
        find_mods(str(mods), {"some_mod pack", "@task_force_radio", "@cba_a3", "@absent"}, {},
                  std::vector<std::string>{str(arma)}, kNoHome);
    // Each name maps to its matches in walk order; a matched directory is entered, so its nested
    // copy follows it.
    const FinderResult expected = {
        {"some_mod pack",
         {str(arma / "Some Mod-Pack"), str(arma / "Some Mod-Pack/backup/SOME.MOD.PACK")}},
        {"@task_force_radio", {str(arma / "!Workshop/@Task Force Arrowhead Radio (BETA!!!)")}},
        {"@cba_a3", {str(arma / "linked/@CBA_A3")}},
    };
    EXPECT_EQ(found, expected);

    // The log opens with the requested names, then a "Trying" line per location, and ends with the
    // proposals keyed in sorted name order.
    const auto lines = log.lines();
    ASSERT_GE(lines.size(), 3u) << log.text();
    EXPECT_EQ(lines.front(),
              "Finder: Searching for mods that have already been downloaded on disk: "
              "['some_mod pack', '@task_force_radio', '@cba_a3', '@absent']");
    EXPECT_EQ(lines[1], "Finder: Trying " + str(arma));
    EXPECT_EQ(lines.back(), "Finder: probable mods locations: {'@cba_a3': ['" +
                                str(arma / "linked/@CBA_A3") + "'], '@task_force_radio': ['" +
                                str(arma / "!Workshop/@Task Force Arrowhead Radio (BETA!!!)") +
                                "'], 'some_mod pack': ['" + str(arma / "Some Mod-Pack") + "', '" +
                                str(arma / "Some Mod-Pack/backup/SOME.MOD.PACK") + "']}");
}

// A given location is itself a candidate, and its subdirectories follow it.
TEST(FindMods, ADirectoryGoesToTheFirstMatchingNameOnlyAndTheLocationItselfCounts) {
    TempDir dir;
    fs::create_directories(dir / "Mods");
    fs::create_directories(dir / "first/@ace/@ace");
    fs::create_directories(dir / "second");
    // "@ace" is itself a name and a rename-table key for "@ace3": the first
    // requested name that it matches, in the order given, takes it.
    const FinderResult found =
        find_mods(str(dir / "Mods"), {"@ace3", "@ACE"}, {},
                  std::vector<std::string>{str(dir / "first/@ace"), str(dir / "second")}, kNoHome);
    EXPECT_EQ(found,
              (FinderResult{{"@ace3", {str(dir / "first/@ace"), str(dir / "first/@ace/@ace")}}}));

    // With "@ACE" requested first, the same directories go to it instead, showing that order and
    // not the rename table decides.
    const FinderResult exact = find_mods(str(dir / "Mods"), {"@ACE", "@ace3"}, {},
                                         std::vector<std::string>{str(dir / "first")}, kNoHome);
    EXPECT_EQ(exact,
              (FinderResult{{"@ACE", {str(dir / "first/@ace"), str(dir / "first/@ace/@ace")}}}));
}

// The home argument points at top/@alpha, which matches by name but is skipped; only the decorated
// control copy is proposed.
TEST(FindMods, NeverProposesTheHomeFolder) {
    TempDir dir;
    const fs::path top = dir / "search";
    fs::create_directories(top / "@alpha");
    fs::create_directories(top / "Mods");
    const fs::path control = top / "control" / "(@alpha)";
    fs::create_directories(control);
    const FinderResult found = find_mods(str(top / "Mods"), {"@alpha"}, {},
                                         std::vector<std::string>{str(top)}, str(top / "@alpha"));
    EXPECT_EQ(found, (FinderResult{{"@alpha", {str(control)}}}));
}

// Each tree holds one directory that must not be proposed and, elsewhere, a
// copy that must, which shows that the name itself matches.
TEST(FindMods, NeverProposesPlacesThatCannotOrAlreadyServeAMod) {
    // build returns the mods directory to pass to find_mods and the known mods, whose folders and
    // link targets are off limits.
    struct Case {
        const char* what;
        const char* wanted;
        // Builds the tree under top; returns the mods directory and all mods.
        std::function<std::pair<fs::path, std::vector<Mod>>(const fs::path& top)> build;
    };
    const Case cases[] = {
        {"the mods directory", "@alpha",
         [](const fs::path& top) {
             fs::create_directories(top / "@alpha");
             // The mods directory itself would be named @alpha.
             return std::pair{top / "@alpha", std::vector<Mod>{}};
         }},
        {"an ancestor of the mods directory", "@alpha",
         [](const fs::path& top) {
             fs::create_directories(top / "@alpha/Mods");
             return std::pair{top / "@alpha/Mods", std::vector<Mod>{}};
         }},
        {"a folder named Workshop", "workshop",
         [](const fs::path& top) {
             // "workshop" and "arma3" are the normalised forms of these folder names.
             fs::create_directories(top / "Workshop");
             fs::create_directories(top / "Mods");
             return std::pair{top / "Mods", std::vector<Mod>{}};
         }},
        {"the game's own folder", "arma3",
         [](const fs::path& top) {
             fs::create_directories(top / "Arma 3");
             fs::create_directories(top / "Mods");
             return std::pair{top / "Mods", std::vector<Mod>{}};
         }},
        {"another mod's folder", "@alpha",
         [](const fs::path& top) {
             // Known mod "@Alpha" already lives here; the match ignores case.
             fs::create_directories(top / "Mods/@Alpha");
             return std::pair{top / "Mods",
                              std::vector<Mod>{Mod("@Alpha", false, str(top / "Mods"))}};
         }},
        {"inside another mod's folder", "@alpha",
         [](const fs::path& top) {
             fs::create_directories(top / "Mods/@other/old/@alpha");
             return std::pair{top / "Mods",
                              std::vector<Mod>{Mod("@other", false, str(top / "Mods"))}};
         }},
        {"another mod's link target", "@alpha",
         [](const fs::path& top) {
             fs::create_directories(top / "stash/@alpha");
             // The mods directory lies beside the searched tree, so only the link's target lies
             // inside the search.
             fs::create_directories(top.parent_path() / "Mods");
             fs::create_directory_symlink(top / "stash/@alpha", top.parent_path() / "Mods/@other");
             return std::pair{
                 top.parent_path() / "Mods",
                 std::vector<Mod>{Mod("@other", false, str(top.parent_path() / "Mods"))}};
         }},
        {"another mod's folder, the mods directory reached through a link", "@alpha",
         [](const fs::path& top) {
             fs::create_directories(top / "real mods/@alpha");
             // The mods directory is a link into the searched tree, so the known mod's real folder
             // must be recognised through it.
             fs::create_directory_symlink(top / "real mods", top.parent_path() / "Mods");
             return std::pair{
                 top.parent_path() / "Mods",
                 std::vector<Mod>{Mod("@alpha", false, str(top.parent_path() / "Mods"))}};
         }},
        {"inside another mod's link target", "@alpha",
         [](const fs::path& top) {
             fs::create_directories(top / "stash/data/@alpha");
             fs::create_directories(top.parent_path() / "Mods");
             fs::create_directory_symlink(top / "stash/data", top.parent_path() / "Mods/@other");
             return std::pair{
                 top.parent_path() / "Mods",
                 std::vector<Mod>{Mod("@other", false, str(top.parent_path() / "Mods"))}};
         }},
    };
    // Each case builds its tree in a TempDir of its own.
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path top = dir / "search";
        const auto [mods, all_mods] = c.build(top);
        // The control copy: the name decorated so that no forbidden name applies.
        const fs::path control = top / "control" / (std::string("(") + c.wanted + ")");
        fs::create_directories(control);
        const FinderResult found =
            find_mods(str(mods), {c.wanted}, all_mods, std::vector<std::string>{str(top)}, kNoHome);
        EXPECT_EQ(found, (FinderResult{{c.wanted, {str(control)}}})) << c.what;
    }
}

// An empty location and one that does not exist both give an empty result instead of an error.
TEST(FindMods, NothingFoundAndUnreadableLocationsGiveAnEmptyResult) {
    TempDir dir;
    fs::create_directories(dir / "Mods");
    fs::create_directories(dir / "empty");
    const FinderResult found = find_mods(
        str(dir / "Mods"), {"@alpha"}, {},
        std::vector<std::string>{str(dir / "empty"), str(dir / "does not exist")}, kNoHome);
    EXPECT_TRUE(found.empty());
}

// A game run through Proton also has its Workshop folder searched; its items
// are folders named by number and go by the name in their meta.cpp.
TEST(FindMods, TheGamesWorkshopIsSearchedAndItsItemsGoByTheirMetaName) {
    TempDir dir;
    const fs::path steamapps = dir / "SteamLibrary" / "steamapps";
    const fs::path arma = steamapps / "common" / "Arma 3";
    fs::create_directories(arma);
    // Before any Workshop folder exists, the game's own folder is the only location.
    EXPECT_EQ(mod_locations(str(arma), true), std::vector<std::string>{str(arma)});

    // The Workshop content folder sits under the same steamapps as the game's folder under common.
    const fs::path workshop = steamapps / "workshop" / "content" / "107410";
    test::write_file(workshop / "450814997" / "meta.cpp",
                     "protocol = 1;\r\npublishedid = 450814997;\r\nname = \"CBA_A3\";\r\n");
    test::write_file(workshop / "450814997" / "addons" / "cba_main.pbo", "x");
    test::write_file(workshop / "463939057" / "meta.cpp",
                     "publishedid = 463939057;\nname = \"ace\";\n");
    // An item without meta.cpp has no name to go by.
    test::write_file(workshop / "12345" / "addons" / "no_meta.pbo", "x");
    // A numbered folder with meta.cpp outside the Workshop folder is not named by it.
    test::write_file(dir / "Downloads" / "450814997" / "meta.cpp", "name = \"CBA_A3\";\n");
    EXPECT_EQ(mod_locations(str(arma), true), (std::vector<std::string>{str(arma), str(workshop)}));
    // Without the Proton flag the Workshop folder is not added.
    EXPECT_EQ(mod_locations(str(arma), false), std::vector<std::string>{str(arma)});

    // The name gets an '@' prefix in front of the meta name.
    EXPECT_EQ(workshop_item_name(str(workshop / "450814997")), "@CBA_A3");
    EXPECT_EQ(workshop_item_name(str(workshop / "12345")), std::nullopt);
    EXPECT_EQ(workshop_item_name(str(dir / "Downloads" / "450814997")), std::nullopt);

    fs::create_directories(dir / "Mods");
    // Item 463939057's name "ace" becomes "@ace", which the rename table sends to "@ace3". The
    // numbered folder under Downloads is not proposed, and "@other" matches nothing.
    const FinderResult found =
        find_mods(str(dir / "Mods"), {"@cba_a3", "@ace3", "@other"}, {},
                  std::vector<std::string>{str(workshop), str(dir / "Downloads")}, kNoHome);
    EXPECT_EQ(found, (FinderResult{{"@cba_a3", {str(workshop / "450814997")}},
                                   {"@ace3", {str(workshop / "463939057")}}}));
}

}  // namespace
}  // namespace veltmark
