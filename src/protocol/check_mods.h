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
    };
    using Resolved = CheckResult;

    static void run(ConnectionWrapper& connection, const Args& args);
};
void to_json(nlohmann::json& j, const CheckModsTask::Args& args);
void from_json(const nlohmann::json& j, CheckModsTask::Args& args);

}  // namespace veltmark
