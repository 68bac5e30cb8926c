#pragma once
// The task that fetches the master server's metadata.json.
#include <nlohmann/json.hpp>
#include <string>

#include "sync/metadata_download.h"
#include "tasks/task_protocol.h"

namespace veltmark {

// Messages: progress TaskText "Downloading mod descriptions", then a resolve
// MetadataDownloaded or a reject TaskText.
struct DownloadDescriptionTask {
    static constexpr const char* function = "get_mod_descriptions";
    static constexpr const char* action = "download_description";

    struct Args {
        std::string login;
        std::string password;
    };
    using Resolved = MetadataDownloaded;

    static void run(ConnectionWrapper& connection, const Args& args);
};
void to_json(nlohmann::json& j, const DownloadDescriptionTask::Args& args);
void from_json(const nlohmann::json& j, DownloadDescriptionTask::Args& args);

}  // namespace veltmark
