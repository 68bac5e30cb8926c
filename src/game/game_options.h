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

inline constexpr GameOption win64{"arma_win64", check,         game,
                                  "-win64",     "64-bit game", "Start the 64-bit game (-win64)."};
inline constexpr GameOption win32{"arma_win32", check,         game,
                                  "-win32",     "32-bit game", "Start the 32-bit game (-win32)."};
inline constexpr GameOption name{
    "arma_name", check_text, player,
    "-name=",    "Profile",  "Start the game with this player profile (-name).",
    false,       "",         {},
    true};
inline constexpr GameOption show_script_errors{"arma_showScriptErrors",
                                               check,
                                               game,
                                               "-showScriptErrors",
                                               "Show script errors",
                                               "Show script errors on screen (-showScriptErrors)."};
inline constexpr GameOption no_pause{
    "arma_noPause",
    check,
    game,
    "-noPause",
    "No pause",
    "Keep the game running when its window\nloses the focus (-noPause).",
    true};
inline constexpr GameOption no_sound{"arma_noSound", check,      game,
                                     "-noSound",     "No sound", "Start without sound (-noSound)."};
inline constexpr GameOption window{
    "arma_window", check,         game,
    "-window",     "Window mode", "Run in a window instead of full screen (-window)."};
inline constexpr GameOption check_signatures{
    "arma_checkSignatures",
    check,
    mod_makers,
    "-checkSignatures",
    "Check signatures",
    "Report mods with wrong signatures (-checkSignatures)."};
inline constexpr GameOption file_patching{
    "arma_filePatching", check,           mod_makers,
    "-filePatching",     "File patching", "Let the game load unpacked files (-filePatching)."};
inline constexpr GameOption unit{"arma_unit", check_text, player,
                                 "-unit=",    "Unit",     "Your Arma 3 unit's number (-unit)."};
inline constexpr GameOption ex_threads{
    "arma_exThreads",
    check_dropdown,
    performance,
    "-exThreads=",
    "Extra threads",
    "Threads for file operations, geometry and textures (-exThreads).",
    false,
    "0",
    THREAD_CHOICES};
inline constexpr GameOption huge_pages{"arma_hugePages", check,
                                       performance,      "-hugepages",
                                       "Huge pages",     "Use large memory pages (-hugepages)."};
// Split like a shell command line; its arguments come after every other.
inline constexpr GameOption additional_parameters{
    "arma_additionalParameters",
    text,
    mission,
    "",
    "More parameters",
    "More command-line parameters for the game,\nseparated by spaces; quotes group."};
// Handed to the game after the mods, when the file exists.
inline constexpr GameOption mission_file{"arma_mission_file",
                                         check_file,
                                         mission,
                                         "",
                                         "Mission file",
                                         "Open this mission (.sqm) in the editor at start."};
// Companion programs started with the game when they are installed.
inline constexpr GameOption run_trackir{
    "run_trackir", check,
    head_tracking, "",
    "TrackIR",     "Start TrackIR with the game when it is installed.",
    true};
inline constexpr GameOption run_opentrack{"run_opentrack",
                                          check,
                                          head_tracking,
                                          "",
                                          "opentrack",
                                          "Start opentrack with the game when it is installed.",
                                          true};
inline constexpr GameOption run_facetracknoir{
    "run_facetracknoir",
    check,
    head_tracking,
    "",
    "FaceTrackNoIR",
    "Start FaceTrackNoIR with the game when it is installed.",
    true};

}  // namespace game_option

// Every option, in the order of the game's command line.
std::span<const GameOption* const> game_options();

// The preferences' groups, in the order they are shown.
std::span<const GameOptionGroupLayout> game_option_groups();

// The settings the options keep: each key, and each text's switch.
std::vector<Field> game_option_fields();

}  // namespace veltmark
