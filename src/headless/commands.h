#pragma once
// veltmark-sync's commands for a game server's mods: the same metadata,
// check and records as the launcher, without a window.
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sync/metadata_download.h"
#include "sync/mod.h"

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
    // One JSON object per line instead of text.
    bool json = false;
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
// `mod-line`: the -mod= argument on one line.
int mod_line_command(const CommandOptions& options, std::ostream& out, std::ostream& err);

}  // namespace veltmark::headless
