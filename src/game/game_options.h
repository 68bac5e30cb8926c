#pragma once
// The game's options the player sets in the preferences, each declared once:
// its settings key, default, command-line argument, and the label and bubble
// the preferences show. The window builds its option rows from this table, and
// the game's command line takes the arguments in the table's order.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "utils/data/model.h"
#include "utils/data/setting_key.h"

namespace veltmark {

enum class GameOptionControl {
    check,           // a switch
    check_text,      // a text with its own switch
    check_dropdown,  // a text chosen from a list, with its own switch
    check_file,      // a file with its own switch
    text,            // free text
};

// Where the preferences show an option, in this order.
enum class GameOptionGroup { player, game, performance, mission, mod_makers, head_tracking };

struct GameOption {
    const char* key;
    GameOptionControl control;
    GameOptionGroup group;
    // The switch's argument, or the text's argument that the value follows
    // ("-name="). Empty: the option adds no argument of its own.
    std::string_view argument;
    std::string_view label;
    std::string_view bubble;
    // The switch's default; of an option with a text, its text's switch.
    bool default_on = false;
    std::string_view default_text = "";
    // The dropdown's values.
    std::span<const std::string_view> choices = {};
    // The player's Arma 3 profile names are offered for the text.
    bool suggests_profiles = false;

    bool has_text() const { return control != GameOptionControl::check; }
    bool has_switch() const { return control != GameOptionControl::text; }
    // The key of a text's switch: key + "_enabled".
    std::string switch_key() const;
};

// A group's title and how many switches share one of its lines.
struct GameOptionGroupLayout {
    GameOptionGroup group;
    std::string_view title;
    int columns;
};

namespace game_option {

inline constexpr std::string_view THREAD_CHOICES[] = {"0", "1", "3", "5", "7"};

using enum GameOptionControl;
using enum GameOptionGroup;

inline constexpr GameOption win64{
    .key = "arma_win64",
    .control = check,
    .group = game,
    .argument = "-win64",
    .label = "64-bit game",
    .bubble = "Start the 64-bit game (-win64).",
};
inline constexpr GameOption win32{
    .key = "arma_win32",
    .control = check,
    .group = game,
    .argument = "-win32",
    .label = "32-bit game",
    .bubble = "Start the 32-bit game (-win32).",
};
inline constexpr GameOption name{
    .key = "arma_name",
    .control = check_text,
    .group = player,
    .argument = "-name=",
    .label = "Profile",
    .bubble = "Start the game with this player profile (-name).",
    .suggests_profiles = true,
};
inline constexpr GameOption show_script_errors{
    .key = "arma_showScriptErrors",
    .control = check,
    .group = game,
    .argument = "-showScriptErrors",
    .label = "Show script errors",
    .bubble = "Show script errors on screen (-showScriptErrors).",
};
inline constexpr GameOption no_pause{
    .key = "arma_noPause",
    .control = check,
    .group = game,
    .argument = "-noPause",
    .label = "No pause",
    .bubble = "Keep the game running when its window\nloses the focus (-noPause).",
    .default_on = true,
};
inline constexpr GameOption no_sound{
    .key = "arma_noSound",
    .control = check,
    .group = game,
    .argument = "-noSound",
    .label = "No sound",
    .bubble = "Start without sound (-noSound).",
};
inline constexpr GameOption window{
    .key = "arma_window",
    .control = check,
    .group = game,
    .argument = "-window",
    .label = "Window mode",
    .bubble = "Run in a window instead of full screen (-window).",
};
inline constexpr GameOption check_signatures{
    .key = "arma_checkSignatures",
    .control = check,
    .group = mod_makers,
    .argument = "-checkSignatures",
    .label = "Check signatures",
    .bubble = "Report mods with wrong signatures (-checkSignatures).",
};
inline constexpr GameOption file_patching{
    .key = "arma_filePatching",
    .control = check,
    .group = mod_makers,
    .argument = "-filePatching",
    .label = "File patching",
    .bubble = "Let the game load unpacked files (-filePatching).",
};
inline constexpr GameOption unit{
    .key = "arma_unit",
    .control = check_text,
    .group = player,
    .argument = "-unit=",
    .label = "Unit",
    .bubble = "Your Arma 3 unit's number (-unit).",
};
inline constexpr GameOption ex_threads{
    .key = "arma_exThreads",
    .control = check_dropdown,
    .group = performance,
    .argument = "-exThreads=",
    .label = "Extra threads",
    .bubble = "Threads for file operations, geometry and textures (-exThreads).",
    .default_text = "0",
    .choices = THREAD_CHOICES,
};
inline constexpr GameOption huge_pages{
    .key = "arma_hugePages",
    .control = check,
    .group = performance,
    .argument = "-hugepages",
    .label = "Huge pages",
    .bubble = "Use large memory pages (-hugepages).",
};
// Split like a shell command line; its arguments come after every other.
inline constexpr GameOption additional_parameters{
    .key = "arma_additionalParameters",
    .control = text,
    .group = mission,
    .argument = "",
    .label = "More parameters",
    .bubble = "More command-line parameters for the game,\nseparated by spaces; quotes group.",
};
// Handed to the game after the mods, when the file exists.
inline constexpr GameOption mission_file{
    .key = "arma_mission_file",
    .control = check_file,
    .group = mission,
    .argument = "",
    .label = "Mission file",
    .bubble = "Open this mission (.sqm) in the editor at start.",
};
// Companion programs started with the game when they are installed.
inline constexpr GameOption run_trackir{
    .key = "run_trackir",
    .control = check,
    .group = head_tracking,
    .argument = "",
    .label = "TrackIR",
    .bubble = "Start TrackIR with the game when it is installed.",
    .default_on = true,
};
inline constexpr GameOption run_opentrack{
    .key = "run_opentrack",
    .control = check,
    .group = head_tracking,
    .argument = "",
    .label = "opentrack",
    .bubble = "Start opentrack with the game when it is installed.",
    .default_on = true,
};
inline constexpr GameOption run_facetracknoir{
    .key = "run_facetracknoir",
    .control = check,
    .group = head_tracking,
    .argument = "",
    .label = "FaceTrackNoIR",
    .bubble = "Start FaceTrackNoIR with the game when it is installed.",
    .default_on = true,
};
// Every option, in the order of the game's command line.
inline constexpr const GameOption* ALL[] = {
    &win64,
    &win32,
    &name,
    &show_script_errors,
    &no_pause,
    &no_sound,
    &window,
    &check_signatures,
    &file_patching,
    &unit,
    &ex_threads,
    &huge_pages,
    &additional_parameters,
    &mission_file,
    &run_trackir,
    &run_opentrack,
    &run_facetracknoir,
};

}  // namespace game_option

// The table: game_option::ALL.
std::span<const GameOption* const> game_options();

// The preferences' groups, in the order they are shown.
std::span<const GameOptionGroupLayout> game_option_groups();

// The settings the options keep: each key, and each text's switch.
std::vector<Field> game_option_fields();

}  // namespace veltmark
