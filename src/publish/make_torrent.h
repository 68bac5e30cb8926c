#pragma once
// Publishing for community administrators: new torrents for the mods whose
// folders no longer match their torrents, the administrator's confirmation
// through the task's pipe, then the upload to the master server.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/teamspeak.h"
#include "publish/metadata_update.h"
#include "publish/publishing_settings.h"
#include "publish/remote_connection.h"
#include "sync/mod.h"
#include "sync/yes_no_question.h"
#include "tasks/connection_wrapper.h"

namespace veltmark {

// The question's title; the answer is YES_NO_ANSWER.
inline constexpr const char* CONFIRM_UPLOAD_TITLE = "confirm_upload_mods";

// What the task takes from its process besides its arguments.
struct PublishEnvironment {
    PublishingSettings settings;
    std::string metadata_directory;  // the mods' .launcher_meta files
    std::string torrent_url_base;    // where players fetch the torrents
    std::string launcher_name;       // for the torrents' comment
    std::string executable_name;     // the launcher executable, without ".exe"
    std::function<double()> now;     // seconds since the epoch
    std::function<void(double seconds)> sleep;
    RemoteConection::StepObserver observer;  // sees each change made on the server
    // Where the completeness check looks for the mods' TeamSpeak plug-ins.
    teamspeak::Environment teamspeak;
};

// The context's developer overrides, configuration, folders and environment.
PublishEnvironment publish_environment(const CoreContext& context);

// The resolve of the task: how many torrents were published.
struct MadeTorrents {
    std::string msg;
    int mods_created = 0;
};
void to_json(nlohmann::json& j, const MadeTorrents& made);
void from_json(const nlohmann::json& j, MadeTorrents& made);

// The version in the launcher executable of the launcher record's folder.
std::string get_new_launcher_version(const Mod& launcher, const std::string& executable_name);

// Whether a file of the torrents folder is an earlier torrent of the folder
// (or its signature): "<folder>-<date>_<seconds>.torrent[.sig]", and not the
// new one.
bool is_older_torrent_of(const std::string& entry, const std::string& foldername,
                         const std::string& new_file_name);

// The confirmation text listing what is about to be published.
std::string confirmation_text(const std::vector<std::string>& lines);

// The task: builds the torrents, asks, publishes, marks the published mods
// complete, resolves MadeTorrents. "terminate" at the question ends it with
// nothing sent and nothing published; "no" resolves with 0 published.
void make_torrent(ConnectionWrapper& connection, const std::string& launcher_directory,
                  std::vector<Mod> mods, const PublishEnvironment& environment);

// Publishes: new torrents first, then metadata.json, then (after the delay)
// the old torrents are deleted. False after a reject for a missing
// metadata.json; other failures throw.
bool perform_update(ConnectionWrapper& connection, const std::vector<CreationRecord>& records,
                    const PublishEnvironment& environment);

}  // namespace veltmark
