/*
 * Checks how create_game_parameters turns launcher settings into the game's command-line
 * arguments, and how get_mission_file_parameter decides whether a mission file is passed. Each
 * test starts from a fresh TestSettings and changes keys through settings->set. The returned
 * vector is compared as a whole, so both the order of the switches and their exact spelling are
 * fixed here.
 */
#include "game/game_parameters.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "game/argument_splitter.h"
#include "support/fakes/test_settings.h"
#include "support/temp_dir.h"

namespace veltmark {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using test::TestSettings;

// With untouched settings, noPause is the only switch that is on by default, so the result is that
// single argument.
TEST(CreateGameParameters, TheDefaultsGiveOnlyNoPause) {
    TestSettings settings;
    EXPECT_EQ(create_game_parameters(*settings), Args{"-noPause"});
}

// The expected order is the function's own fixed order, not the order the keys are set in. The
// additional parameters come last. They are split like a command line, so the quotes are dropped
// and the space inside the profiles path stays within one argument.
TEST(CreateGameParameters, EverySettingInItsPlace) {
    TestSettings settings;
    for (const char* key :
         {"arma_win64", "arma_win32", "arma_name_enabled", "arma_showScriptErrors", "arma_noPause",
          "arma_noSound", "arma_window", "arma_checkSignatures", "arma_filePatching",
          "arma_unit_enabled", "arma_exThreads_enabled", "arma_hugePages"})
        settings->set(key, true);
    settings->set("arma_name", "Jörg");
    settings->set("arma_unit", "7");
    settings->set("arma_exThreads", "3");
    settings->set("arma_additionalParameters", "-world=empty -noLogs \"-profiles=C:/My Profiles\"");
    EXPECT_EQ(create_game_parameters(*settings),
              (Args{"-win64", "-win32", "-name=Jörg", "-showScriptErrors", "-noPause", "-noSound",
                    "-window", "-checkSignatures", "-filePatching", "-unit=7", "-exThreads=3",
                    "-hugepages", "-world=empty", "-noLogs", "-profiles=C:/My Profiles"}));
}

// Shows that a value is emitted only when its _enabled flag is on and its text is non-empty.
// Either one alone produces nothing.
TEST(CreateGameParameters, AValueNeedsItsSwitchAndTheSwitchNeedsAValue) {
    TestSettings settings;
    // Turning off the one default switch first means any argument that appears below can only come
    // from the name, unit or thread values.
    settings->set("arma_noPause", false);
    settings->set("arma_name", "Player");
    settings->set("arma_unit", "7");
    settings->set("arma_exThreads", "7");
    EXPECT_EQ(create_game_parameters(*settings), Args{});

    settings->set("arma_name", "");
    settings->set("arma_unit", "");
    settings->set("arma_exThreads", "");
    for (const char* key : {"arma_name_enabled", "arma_unit_enabled", "arma_exThreads_enabled"})
        settings->set(key, true);
    EXPECT_EQ(create_game_parameters(*settings), Args{});

    // The default thread setting is "0", which is a value.
    settings->set("arma_exThreads", "0");
    EXPECT_EQ(create_game_parameters(*settings), Args{"-exThreads=0"});
}

// An opening quote with no closing one makes the splitter throw rather than return a partial list,
// and create_game_parameters lets that ArgumentSplitError through.
TEST(CreateGameParameters, AnUnclosedQuoteInTheAdditionalParametersFails) {
    TestSettings settings;
    settings->set("arma_additionalParameters", "-mod=\"@a");
    EXPECT_THROW(create_game_parameters(*settings), ArgumentSplitError);
}

// A path comes back only when the flag is on and the path names an existing regular file. A
// disabled flag, a missing file, a folder or an empty path all give nullopt.
TEST(MissionFileParameter, AnEnabledExistingFileOnly) {
    TestSettings settings;
    test::TempDir tmp;
    const std::string mission = (tmp / "missions" / "test.Altis" / "mission.sqm").string();
    test::write_file(mission, "version=53;");
    struct Case {
        std::string path;
        bool enabled;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {mission, true, mission},
        {mission, false, std::nullopt},
        {(tmp / "missions" / "gone.sqm").string(), true, std::nullopt},
        {(tmp / "missions").string(), true, std::nullopt},  // a folder
        {"", true, std::nullopt},
    };
    for (const auto& c : cases) {
        settings->set("arma_mission_file", c.path);
        settings->set("arma_mission_file_enabled", c.enabled);
        // The streamed path and flag label which case failed.
        EXPECT_EQ(get_mission_file_parameter(*settings), c.expected) << c.path << c.enabled;
    }
}

}  // namespace
}  // namespace veltmark
