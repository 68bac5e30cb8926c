#pragma once
// The "checkmods" task: the metadata document turned into records, each
// record's completeness judged without hashing.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sync/mod.h"
#include "sync/server.h"
#include "tasks/connection_wrapper.h"

namespace veltmark {

// Keeps the mods whose full name begins with one of the prefixes; an empty
// list of prefixes keeps everything.
void apply_mods_filter(std::vector<Mod>& mods, const std::vector<std::string>& prefixes);

// What the check task takes from its process besides its arguments.
struct CheckTaskEnvironment {
    // Where the mods' metadata files lie (LauncherFolders::metadata_directory).
    std::string metadata_directory;
    // The developer overrides' mods_filter; empty keeps every mod.
    std::vector<std::string> mods_filter;
};

// The process's launcher folders and developer overrides.
CheckTaskEnvironment system_check_task_environment();

// args: mods directory, launcher directory, document, selected optional folder names.
void prepare_and_check_mods(ConnectionWrapper& connection, const nlohmann::json& args,
                            const CheckTaskEnvironment& environment);

// prepare_and_check_mods in this process's environment; the task table's entry.
void _prepare_and_check(ConnectionWrapper& connection, const nlohmann::json& args);

}  // namespace veltmark
