/*
 * Checks two path rules with real folders and symbolic links in a temporary directory.
 * path_already_used_for_mod names the mod whose folder holds a candidate path. path_can_be_a_mod
 * refuses folders that would be unsafe as a mod location and logs why. Each test builds its tree
 * on disk first, because links must exist to be resolved, then runs a table of paths with their
 * expected answers, so a new case is a new row.
 */
#include "sync/mod_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace veltmark {
namespace {

using test::LogCapture;
using test::TempDir;

TEST(PathAlreadyUsedForMod, OwnerIsTheFirstModAtOrAboveThePath) {
    TempDir dir;
    const fs::path mods = dir / "Mods";
    // @ace2 sits beside @ace so that matching is shown to go by whole path component, not by a
    // shared text prefix.
    fs::create_directories(mods / "@ace" / "addons");
    fs::create_directories(mods / "@ace2");
    fs::create_directories(dir / "Steam copy" / "@CBA_A3" / "addons");
    // @cba in the mods folder is a link to a folder with another name, so the mod's content can be
    // reached under either name.
    fs::create_directory_symlink(dir / "Steam copy" / "@CBA_A3", mods / "@cba");

    // The list holds @ace under two parents and @ACE under the same parent; the expected owners
    // show that the first matching entry is returned, under that entry's own name.
    const std::vector<Mod> all = {
        Mod("@ace", false, mods.string()),
        Mod("@cba", false, mods.string()),
        Mod("@ace", false, (dir / "server mods").string()),
        Mod("@ACE", false, mods.string()),
    };
    // Each row pairs a path with the folder name of its expected owner, or nullopt when no mod
    // holds it.
    const struct {
        fs::path path;
        std::optional<std::string> owner;
    } cases[] = {
        {mods / "@ace", "@ace"},
        {mods / "@ace" / "addons", "@ace"},
        {mods / "@ACE" / "Addons", "@ace"},  // case ignored, first mod wins
        {mods / "@ace2", std::nullopt},      // a name that merely begins the same
        {mods, std::nullopt},
        {mods / "@cba", "@cba"},
        // Below the real location of a linked mod, reached directly or through the link.
        {dir / "Steam copy" / "@CBA_A3" / "addons", "@cba"},
        {dir / "Steam copy" / "@cba_a3", "@cba"},
        {mods / "@cba" / "addons", "@cba"},
        {dir / "Steam copy", std::nullopt},
        {dir / "server mods" / "@ace" / "keys", "@ace"},
    };
    // Streaming the path into the failure message makes a failing row name itself.
    for (const auto& c : cases)
        EXPECT_EQ(path_already_used_for_mod(c.path.string(), all), c.owner) << c.path;
    // An empty mod list owns nothing, even for a path that a listed mod would match.
    EXPECT_EQ(path_already_used_for_mod((mods / "@ace").string(), {}), std::nullopt);
}

// The mods directory reached through a link: the mod's own paths are resolved
// as the candidate's are, or another mod could be given the same folder.
TEST(PathAlreadyUsedForMod, LinksAreResolvedOnBothSides) {
    TempDir dir;
    fs::create_directories(dir / "real mods" / "@ace" / "addons");
    fs::create_directories(dir / "real mods" / "@cba");
    // Mods is itself a link, so the mods' parent_location differs from the real folder that
    // candidate paths may name.
    fs::create_directory_symlink(dir / "real mods", dir / "Mods");
    // @new has no folder yet; its row shows the owner is still found by resolving the linked
    // parent above the missing part.
    const std::vector<Mod> all = {Mod("@ace", false, (dir / "Mods").string()),
                                  Mod("@new", false, (dir / "Mods").string())};
    const struct {
        fs::path path;
        std::optional<std::string> owner;
    } cases[] = {
        {dir / "real mods" / "@ace", "@ace"},
        {dir / "real mods" / "@ace" / "addons", "@ace"},
        {dir / "Mods" / "@ace", "@ace"},
        // Not there yet: the link above it is resolved all the same.
        {dir / "real mods" / "@new", "@new"},
        {dir / "real mods" / "@cba", std::nullopt},
        {dir / "real mods", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(path_already_used_for_mod(c.path.string(), all), c.owner) << c.path;
}

TEST(PathCanBeAMod, RefusesDangerousPlaces) {
    TempDir dir;
    const fs::path home = dir / "home" / "player";
    // The mods folder is nested so that both it and its parent can be checked as refused.
    const fs::path mods = dir / "games" / "Arma 3 Mods" / "Mods";
    fs::create_directories(home);
    fs::create_directories(mods);
    fs::create_directories(dir / "Steam" / "steamapps" / "common" / "Arma 3" / "!Workshop");
    // A link to the mods folder must be refused like the folder itself, which holds only if links
    // are resolved.
    fs::create_directory_symlink(mods, dir / "link to mods");

    // Rows show that listed names match in any case, that a trailing separator or '.' component
    // changes nothing, and that a folder below a refused one, such as !Workshop, can still be
    // accepted.
    const struct {
        fs::path path;
        const char* reason;  // nullptr: accepted
    } cases[] = {
        {mods, "Loop to parent."},
        {mods.parent_path(), "Loop to parent."},
        {dir / "link to mods", "Loop to parent."},
        {"/", "Loop to parent."},
        {dir / "Steam", "Blacklisted directory."},
        {dir / "Steam" / "steamapps" / "common" / "Arma 3", "Blacklisted directory."},
        {dir / "Steam" / "steamapps" / "common" / "Arma 3" / "", "Blacklisted directory."},
        {dir / "Steam" / "steamapps" / "Workshop", "Blacklisted directory."},
        {dir / "steamapps" / "workshop" / "content", "Blacklisted directory."},
        {dir / "x" / "107410", "Blacklisted directory."},
        {home / "DESKTOP", "Blacklisted directory."},
        {home, "Home directory."},
        {home / ".", "Home directory."},
        {mods / "@ace", nullptr},
        {dir / "Steam" / "steamapps" / "common" / "Arma 3" / "!Workshop", nullptr},
        {home / "Desktop copy" / "@cba", nullptr},
    };
    for (const auto& c : cases) {
        // A fresh capture for each row, so each row's log holds only its own line.
        LogCapture log;
        EXPECT_EQ(path_can_be_a_mod(c.path.string(), mods.string(), home.string()),
                  c.reason == nullptr)
            << c.path;
        // A refusal must log exactly one line naming the path and the reason; an accepted path
        // logs nothing.
        if (c.reason)
            EXPECT_EQ(log.lines(), std::vector<std::string>{"path_can_be_a_mod: Rejecting " +
                                                            c.path.string() + ". " + c.reason});
        else
            EXPECT_TRUE(log.lines().empty()) << log.text();
    }
    // An unknown home (empty) refuses no folder in its name, the current one included.
    EXPECT_TRUE(path_can_be_a_mod(fs::current_path().string(), mods.string(), ""));
}

}  // namespace
}  // namespace veltmark
