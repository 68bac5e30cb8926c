#include "game/game_parameters.h"

#include <filesystem>

#include "game/argument_splitter.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

namespace {

using nlohmann::json;

// A setting's truth as the settings file may hold it: false, null, 0 and ""
// count as off.
bool is_on(const json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value != 0;
    if (value.is_string()) return !value.get<std::string>().empty();
    return !value.is_null();
}

// A setting's text; a number as the file wrote it.
std::string text_of(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "";
    return value.dump();
}

}  // namespace

std::vector<std::string> create_game_parameters(const Model& settings) {
    const auto on = [&](const char* key) { return is_on(settings.get(key)); };
    const auto text = [&](const char* key) { return text_of(settings.get(key)); };

    std::vector<std::string> args;
    if (on("arma_win64")) args.push_back("-win64");
    if (on("arma_win32")) args.push_back("-win32");
    if (!text("arma_name").empty() && on("arma_name_enabled"))
        args.push_back("-name=" + text("arma_name"));
    if (on("arma_showScriptErrors")) args.push_back("-showScriptErrors");
    if (on("arma_noPause")) args.push_back("-noPause");
    if (on("arma_noSound")) args.push_back("-noSound");
    if (on("arma_window")) args.push_back("-window");
    if (on("arma_checkSignatures")) args.push_back("-checkSignatures");
    if (on("arma_filePatching")) args.push_back("-filePatching");
    if (!text("arma_unit").empty() && on("arma_unit_enabled"))
        args.push_back("-unit=" + text("arma_unit"));
    if (!text("arma_exThreads").empty() && on("arma_exThreads_enabled"))
        args.push_back("-exThreads=" + text("arma_exThreads"));
    if (on("arma_hugePages")) args.push_back("-hugepages");
    const std::string additional = text("arma_additionalParameters");
    if (!additional.empty()) {
        for (auto& arg : split_arguments(additional)) args.push_back(std::move(arg));
    }
    return args;
}

std::optional<std::string> get_mission_file_parameter(const Model& settings) {
    const std::string path = text_of(settings.get("arma_mission_file"));
    if (path.empty() || !is_on(settings.get("arma_mission_file_enabled"))) return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(u_to_fs(path), ec)) return std::nullopt;
    return path;
}

}  // namespace veltmark
