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
        // In the order they travel.
        static constexpr auto members = std::tuple{&Args::login, &Args::password};
    };
    using Progress = TaskText;
    using Resolved = MetadataDownloaded;

    static void run(ConnectionWrapper& connection, const Args& args);
};

}  // namespace veltmark
