#pragma once
// veltmark-sync's commands for a game server's mods: the same metadata,
// check and records as the launcher, without a window.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/devmode.h"
#include "platform/process_environment.h"
#include "sync/metadata_download.h"
#include "sync/mod.h"
#include "sync/session_settings_hook.h"

namespace veltmark::headless {

// Exit codes.
inline constexpr int EXIT_COMPLETE = 0;
inline constexpr int EXIT_INCOMPLETE = 1;
inline constexpr int EXIT_USAGE = 2;
inline constexpr int EXIT_ERROR = 3;

// A failure the administrator can act on; its text is one line.
class CommandError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct CommandOptions {
    std::string mods_dir;
    // The game server whose mods are meant besides the base mods.
    std::optional<std::string> server;
    // The cached metadata.json and the mods' metadata files.
    std::string data_dir;
    MetadataSource source;
    Devmode overrides;
    // The environment variables of the process (HOME for the game's and
    // TeamSpeak's folders), read where it started.
    platform::ProcessEnvironment environment;
    // Where the mods' torrents lie on the master server.
    std::string torrent_url_base;
    // One JSON object per line instead of text.
    bool json = false;
    // Progress redrawn on one line (a terminal) instead of a line per change.
    bool terminal = false;

    // sync: speed limits in KiB/s (0: none), whether to seed until stopped,
    // and the torrent session's own settings.
    std::int64_t max_download_kib = 0;
    std::int64_t max_upload_kib = 0;
    bool seed = false;
    SessionSettingsHook session_settings;
    // Asked while a sync runs; true ends it (SIGTERM).
    std::function<bool()> stop_requested;
};

// The master's metadata, or the cached copy (said on `notes`) when the
// master cannot be reached. Throws CommandError when there is neither.
nlohmann::json fetch_metadata(const CommandOptions& options, std::ostream& notes);

// The base mods and the server's, optional ones aside, below the mods folder,
// each judged by the quick completeness check. Throws CommandError.
std::vector<Mod> checked_mods(const CommandOptions& options, const nlohmann::json& document);

// The game's -mod= argument for the mods, in their order.
std::string mod_line(const std::string& mods_dir, const std::vector<Mod>& mods);

// `check`: one line per mod and its state; EXIT_COMPLETE, EXIT_INCOMPLETE or
// EXIT_ERROR (with one line on `err`).
int check_command(const CommandOptions& options, std::ostream& out, std::ostream& err);
// `sync`: the mods made identical to the master's (missing folders
// downloaded, never searched for elsewhere), seeding afterwards with `seed`
// until stop_requested; then each mod's state, as `check`.
int sync_command(const CommandOptions& options, std::ostream& out, std::ostream& err);
// `mod-line`: the -mod= argument on one line.
int mod_line_command(const CommandOptions& options, std::ostream& out, std::ostream& err);

}  // namespace veltmark::headless
