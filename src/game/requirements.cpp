/*
 * Decides at start-up whether TeamSpeak, Steam and a release build of Arma 3 can be found, and
 * builds the markup texts of the boxes that explain each failure. check_requirements tests in a
 * fixed order: TeamSpeak, then Steam, then the Arma folder, then the version of the game's
 * executable. It returns false at the first failure and shows that failure's box only when
 * verbose. A devmode.conf override is tested for existence before the lookup that would use it,
 * and under Proton every failure box gets a Linux hint naming the searched places and the keys to
 * set. check_requirements_troubleshooting gathers every location through the same hooks, turns any
 * failed lookup into the red "cannot get data" text, and logs and shows them together.
 */
#include "game/requirements.h"

#include <spdlog/spdlog.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <vector>

#include "game/steam.h"
#include "game/teamspeak.h"
#include "utils/caseless_lookup.h"
#include "utils/exe_version_checker.h"
#include "utils/markup_escape.h"

namespace veltmark {

namespace {

// Markup for a clickable reference: the words in a fixed link colour, inside a ref tag that
// carries target; callers pass the download URLs or the launcher link from the header.
std::string link(const std::string& target, const std::string& words) {
    return "[ref=" + target + "][color=3572b0]" + words + "[/color][/ref]";
}

std::string version_text(const WinVersion& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.third) +
           "." + std::to_string(v.fourth);
}

// The value, or the red "cannot get data" text when the lookup fails in any way.
std::string or_cannot_get_data(const std::function<std::string()>& lookup) {
    // An empty std::function counts as a failed lookup, so an unset hook shows the red text
    // instead of throwing std::bad_function_call.
    if (!lookup) return CANNOT_GET_DATA;
    try {
        return lookup();
    } catch (...) {
        // Every exception, not only the not-installed ones, becomes the red text, so one failing
        // location never keeps the others out of the troubleshooting box.
        return CANNOT_GET_DATA;
    }
}

// "a, b and c".
std::string listed(const std::vector<std::string>& items) {
    std::string out;
    // The separator is empty for the first item, " and " before the last and ", " otherwise: {"a"}
    // gives "a", {"a","b"} gives "a and b", {"a","b","c"} gives "a, b and c"; an empty list gives
    // "".
    for (size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return out;
}

// The devmode.conf beside the launcher, where the overrides go.
std::string devmode_file_of(const GameContext& context) {
    // Only builds the path for the message texts; nothing here opens or tests the file.
    return (std::filesystem::path(context.arma.sources().launcher_directory) / DEVMODE_FILE)
        .string();
}

// Chooses which filesystem test given_place_exists applies to an override.
enum class Place { file, folder };

// A place the player gave in devmode.conf is used as given and never looked
// for elsewhere: when it is not there, the player is told which key to correct.
bool given_place_exists(const GameContext& context, const char* key, Place kind, const char* title,
                        bool verbose) {
    const auto path = context.arma.sources().overrides.path_override(key);
    // No override for this key: there is nothing to test, and the normal lookup decides later.
    if (!path) return true;
    std::error_code ec;
    // The error_code overloads return false instead of throwing, so a path that cannot be read
    // counts as "not there". A folder given for a file key, or a file for a folder key, also
    // fails.
    const bool exists = kind == Place::file ? std::filesystem::is_regular_file(*path, ec)
                                            : std::filesystem::is_directory(*path, ec);
    if (exists) return true;
    const std::string what = kind == Place::file ? "file" : "folder";
    // Logged even when not verbose, so the silent pass still leaves the wrong key in the log.
    spdlog::error("check_requirements: {} points at {}, which is not a {}", key, *path, what);
    if (verbose)
        context.ui.show_lasting_box(
            override_missing_text(key, *path, what, devmode_file_of(context)), title);
    return false;
}

}  // namespace

std::string override_missing_text(const std::string& key, const std::string& path,
                                  const std::string& kind, const std::string& devmode_file) {
    // The devmode path and the given path are escaped because either may hold characters the box
    // would read as markup; key and kind are inserted as they are.
    return "\n\"" + key + "\" in " + escape_markup(devmode_file) + " points at\n" +
           escape_markup(path) + ",\nwhich is not a " + kind +
           " on this computer.\n\nCorrect the path, or remove the key to let the launcher "
           "look for it itself, then restart the launcher.";
}

std::string teamspeak_required_text(const std::string& detail) {
    // A non-empty detail goes in red followed by a blank line; an empty one adds nothing, so no
    // empty red block appears.
    std::string red = detail.empty() ? "" : "[color=FF0000]" + detail + "\n\n[/color]";
    return "\nYour Teamspeak installation is too old or not installed correctly.\n"
           "\n" +
           red + link(TEAMSPEAK_DOWNLOAD_URL, ">> Click here to get Teamspeak <<") +
           "\n"
           "\n"
           "(Re)Install Teamspeak and restart the launcher.";
}

std::string teamspeak_optional_text(const std::string& detail) {
    std::string red = detail.empty() ? "" : "[color=FF0000]" + detail + "\n\n[/color]";
    // Unlike the required text it asks for no restart, since check_requirements goes on without
    // TeamSpeak in this case.
    return "\nTeamSpeak 3 was not found.\n"
           "You can play without it: the launcher then neither connects TeamSpeak\n"
           "nor installs the TeamSpeak plugins of the mods.\n"
           "\n" +
           red + link(TEAMSPEAK_DOWNLOAD_URL, ">> Click here to get Teamspeak <<");
}

std::string steam_required_text(const std::string& launcher_name) {
    // launcher_name is inserted as given.
    return "\nSteam does not seem to be installed.\n"
           "Having Steam is required in order to play " +
           launcher_name +
           ".\n"
           "\n" +
           link(STEAM_DOWNLOAD_URL, ">> Click here to get Steam <<") +
           "\n"
           "\n"
           "Install Steam and restart the launcher.";
}

std::string arma_required_text() {
    // The caller appends linux_arma_hint under Proton.
    return "\nCannot find Arma 3 installation directory.\n"
           "This happens after clicking \"Verify integrity of game cache\" on Steam.\n"
           "\n"
           "[b]To fix this problem you have to run the original Arma 3 launcher once\n"
           "or move this launcher directly to Arma 3 directory.\n"
           "Afterwards, restart this launcher.[/b]\n"
           "\n" +
           link(ARMA_LAUNCHER_LINK, ">> Click here to run the Arma 3 launcher <<");
}

std::string development_build_text() {
    return "\nYou seem to be using the Development Build of Arma!\n"
           "\n"
           "You will not be able to connect to the game server while you are using\n"
           "the Development Build.\n"
           "\n"
           "To change this, open Steam and click:\n"
           "Arma 3 -> Properties -> BETAS\n"
           "\n"
           "Then, select \"NONE - Opt out of all beta programs\" and wait for the\n"
           "game to finish downloading.\n"
           "\n"
           "Afterwards, restart this launcher.";
}

std::string linux_teamspeak_hint(const std::string& devmode_file) {
    // Home folders get a "~/" prefix, system folders follow as stored, and the Flatpak ids form a
    // second list; home folders A and B with system folder C read "~/A, ~/B and C".
    std::vector<std::string> folders;
    for (const char* folder : teamspeak::LINUX_HOME_FOLDERS)
        folders.push_back("~/" + std::string(folder));
    folders.insert(folders.end(), teamspeak::LINUX_SYSTEM_FOLDERS.begin(),
                   teamspeak::LINUX_SYSTEM_FOLDERS.end());
    std::vector<std::string> flatpaks(teamspeak::FLATPAK_IDS.begin(), teamspeak::FLATPAK_IDS.end());
    return "\n\nOn Linux there is no registry: the client is looked for in\n" + listed(folders) +
           ",\nand as the Flatpak " + listed(flatpaks) +
           ".\nIf it is elsewhere, set \"ts_install_location\" (its folder), or\n"
           "\"ts_executable\" and \"ts_addon_installer\", in " +
           devmode_file;
}

std::string linux_steam_hint(const std::string& devmode_file) {
    std::vector<std::string> folders;
    // The folders are listed in the order find_linux_steam_root tries them.
    for (const char* folder : LINUX_STEAM_ROOTS) folders.push_back("~/" + std::string(folder));
    return "\n\nOn Linux Steam is looked for in " + listed(folders) +
           ".\nIf it is elsewhere, set \"steam_executable\" (its steam.sh) in " + devmode_file;
}

std::string linux_arma_hint(const std::string& devmode_file) {
    // Only the text is built here; the override is read elsewhere.
    return "\n\nOn Linux there is no registry: the game is looked for in Steam's libraries\n"
           "(steamapps/libraryfolders.vdf). If it is elsewhere, set \"arma_path\"\n"
           "(the Arma 3 folder) in " +
           devmode_file;
}

std::string linux_troubleshooting_hint(const std::string& devmode_file) {
    // Appended to the troubleshooting text only when the game runs through Proton.
    return "\n\nOn Linux there is no registry: where a field says \"Cannot get data\", set its\n"
           "place in " +
           devmode_file +
           ":\n"
           "ts_install_location, ts_executable, ts_addon_installer, arma_path, steam_executable.";
}

std::string troubleshooting_text(const TroubleshootingValues& v) {
    // Seventy asterisks frame the block of locations.
    const std::string stars(70, '*');
    const std::vector<std::string> lines = {
        "",
        "All the fields below should point to a location on your drive.",
        "If one of those fields says \"Cannot get data\", it means a program is missing and",
        "must be installed.",
        "If ALL fields report \"Cannot get data\" it means something (an antivirus?) is",
        "actively blocking access to the registry and you must add an exception in this",
        "software for the launcher.",
        "",
        stars,
        "",
        "TS executable path: " + v.ts_executable,
        "TS addon installer path: " + v.ts_addon_installer,
        "TS install location: " + v.ts_install_location,
        "TS config flag: " + v.ts_config_location,
        "",
        "Arma location: " + v.arma_location,
        "",
        "Steam location: " + v.steam_location,
        "",
        stars,
    };
    std::string text;
    // Lines are joined with newlines and no trailing one; the empty first entry makes the text
    // begin with a line break, like the other box texts.
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

// The order of the checks matters: each box names only the first missing program, and a later
// lookup is never tried after an earlier failure.
bool check_requirements(const GameContext& context, bool verbose) {
    // A game run through Proton means a Linux player, who gets the hint.
    const auto hint = [&](std::string (*text)(const std::string&)) {
        // Takes one of the linux_*_hint functions; outside Proton the hint is empty, so those
        // boxes stay unchanged.
        return context.arma.sources().runs_through_proton ? text(devmode_file_of(context))
                                                          : std::string();
    };
    try {
        // Only TeamspeakNotInstalled is caught; any other exception from the hook leaves
        // check_requirements.
        context.teamspeak.check_installed();
    } catch (const TeamspeakNotInstalled& e) {
        // On Linux TeamSpeak is a companion the game runs without: the player
        // is told once, by the silent pass every start makes, and goes on.
        if (context.arma.sources().runs_through_proton) {
            spdlog::warn("check_requirements: TeamSpeak not found, playing without it: {}",
                         e.what());
            // Unlike every other box here, this one appears only when verbose is false, and as a
            // box that can be closed; a verbose call under Proton passes TeamSpeak without a box.
            if (!verbose)
                context.ui.show_box(teamspeak_optional_text(e.what()) + hint(linux_teamspeak_hint),
                                    TEAMSPEAK_NOT_FOUND_TITLE);
        } else {
            if (verbose)
                context.ui.show_lasting_box(
                    teamspeak_required_text(e.what()) + hint(linux_teamspeak_hint),
                    TEAMSPEAK_REQUIRED_TITLE);
            // Outside Proton a missing TeamSpeak stops the check before Steam is looked for.
            return false;
        }
    }

    // The override is tested first because get_steam_exe_path returns it unchecked; a wrong
    // steam_executable therefore gets the box naming that key, not the generic Steam box.
    if (!given_place_exists(context, "steam_executable", Place::file, STEAM_REQUIRED_TITLE,
                            verbose))
        return false;
    try {
        // The path is discarded: only whether the lookup throws matters here.
        context.arma.steam_exe_path();
    } catch (const SteamNotInstalled&) {
        if (verbose)
            context.ui.show_lasting_box(
                steam_required_text(context.launcher_name) + hint(linux_steam_hint),
                STEAM_REQUIRED_TITLE);
        return false;
    }

    // Same order for arma_path: a wrong override is reported by key before the installation lookup
    // runs.
    if (!given_place_exists(context, "arma_path", Place::folder, ARMA_REQUIRED_TITLE, verbose))
        return false;
    std::string folder;
    try {
        // The folder is kept to build the executable's path below.
        folder = context.arma.get_installation_path();
    } catch (const ArmaNotInstalled&) {
        if (verbose)
            context.ui.show_lasting_box(arma_required_text() + hint(linux_arma_hint),
                                        ARMA_REQUIRED_TITLE);
        return false;
    }

    const std::string exe = entry_path_caseless(folder, context.arma.get_executable());
    spdlog::info("check_requirements: Checking for arma exe file version: {}", exe);
    const auto version = get_version(exe);
    // An unreadable version lets the check pass, with only an error in the log, so a failed read
    // never blocks play.
    if (!version) {
        spdlog::error("check_requirements: Checking the file failed");
        return true;
    }
    spdlog::info("Got version: {}", version_text(*version));
    // An odd minor number counts as the development build: 2.19.x.x fails, 2.18.x.x passes.
    if (version->minor % 2 == 1) {
        spdlog::error("check_requirements: The user is using the development branch of Arma!");
        if (verbose) context.ui.show_lasting_box(development_build_text(), DEVELOPMENT_BUILD_TITLE);
        return false;
    }
    return true;
}

void check_requirements_troubleshooting(const GameContext& context, BoxClosing closing) {
    const TeamspeakHooks& ts = context.teamspeak;
    // Aggregate initialisation is positional: this order must match the fields of
    // TroubleshootingValues, or values land under the wrong labels. The Arma lookups are wrapped
    // in lambdas because they are member calls.
    const TroubleshootingValues values = {
        or_cannot_get_data(ts.get_executable_path),
        or_cannot_get_data(ts.get_addon_installer_path),
        or_cannot_get_data(ts.get_install_location),
        or_cannot_get_data(ts.get_config_location),
        or_cannot_get_data([&] { return context.arma.get_installation_path(); }),
        or_cannot_get_data([&] { return context.arma.steam_exe_path(); }),
    };
    std::string text = troubleshooting_text(values);
    if (context.arma.sources().runs_through_proton)
        text += linux_troubleshooting_hint(devmode_file_of(context));
    // Ten empty log lines set the block apart from the entries before it.
    for (int i = 0; i < 10; ++i) spdlog::info("");
    spdlog::info("{}", text);
    // The text is logged before the box is shown, so the log holds it however the box is closed.
    if (closing == BoxClosing::allowed)
        context.ui.show_box(text, TROUBLESHOOTING_TITLE);
    else
        context.ui.show_lasting_box(text, TROUBLESHOOTING_TITLE);
}

}  // namespace veltmark
