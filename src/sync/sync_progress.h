#pragma once
// The progress messages of the sync task, one type for all of them: the
// torrents' state (once a second), a box for the player (the TeamSpeak
// plug-ins' notices), or an element the sync has just completed. Members a
// message does not carry stay empty and are left out on the wire.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace veltmark {

// A box the player reads during the sync.
struct SyncNotice {
    std::string title;
    std::string text;
    bool markup = true;
};

struct SyncProgress {
    std::string msg;
    // The torrents' state: the folders still being downloaded (none sent
    // while the torrents' metadata arrive), each one's share done (0 to 1),
    // the amounts, the session's log lines.
    std::optional<std::vector<std::string>> mods;
    std::map<std::string, double> mod_fractions;
    std::optional<std::int64_t> done_bytes;
    std::optional<std::int64_t> total_bytes;
    nlohmann::json log;
    // Why the download stands still, once it has for a while.
    std::optional<std::string> stalled;
    // A box to show; with acknowledge, the task waits until the player dismissed it.
    std::optional<SyncNotice> notice;
    bool acknowledge = false;
    // The folder of an element the sync has just completed.
    std::optional<std::string> finished_element;
};

void to_json(nlohmann::json& j, const SyncProgress& progress);
// Members of a wrong type throw; missing ones stay empty.
void from_json(const nlohmann::json& j, SyncProgress& progress);

// The progress that tells the user interface that an element is now complete.
SyncProgress element_synchronized(const std::string& folder);

}  // namespace veltmark
