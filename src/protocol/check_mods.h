#pragma once
// The task that turns the metadata document into records and judges each
// record's completeness without hashing.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sync/check_task.h"
#include "tasks/task_protocol.h"

namespace veltmark {

// Messages: progress TaskText "Checking mods", then a resolve CheckResult or
// a parsing reject TaskText.
struct CheckModsTask {
    static constexpr const char* function = "prepare_and_check";
    static constexpr const char* action = "checkmods";

    struct Args {
        std::string mods_directory;
        std::string launcher_directory;
        nlohmann::json document;
        std::vector<std::string> selected_optional_mods;  // folder names
        // In the order they travel.
        static constexpr auto members = std::tuple{&Args::mods_directory, &Args::launcher_directory,
                                                   &Args::document, &Args::selected_optional_mods};
    };
    using Progress = TaskText;
    using Resolved = CheckResult;

    static void run(ConnectionWrapper& connection, const Args& args);
};

}  // namespace veltmark
