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

// args: mods directory, launcher directory, document, selected optional folder names.
void prepare_and_check(ConnectionWrapper& connection, const nlohmann::json& args);

}  // namespace veltmark
