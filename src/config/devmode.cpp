#include "config/devmode.h"

#include <fstream>
#include <sstream>

#include "config/program_folders.h"

namespace veltmark {

using nlohmann::json;

std::string devmode_error_text(const DevmodeError& error) {
    return std::string("devmode.conf:\n") + error.what();
}

Devmode::Devmode(json values) : values_(std::move(values)) {}

Devmode Devmode::load(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Devmode();
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return Devmode();
    json j;
    try {
        j = json::parse(buffer.str());
    } catch (const json::parse_error& e) {
        throw DevmodeSyntaxError(e.what());
    }
    if (!j.is_object())
        throw DevmodeSyntaxError("The top-level value must be a JSON object, not " +
                                 std::string(j.type_name()));
    return Devmode(std::move(j));
}

json Devmode::get(const std::string& key, const json& def, bool mandatory) const {
    auto it = values_.find(key);
    if (it != values_.end()) return *it;
    if (mandatory)
        throw DevmodeKeyMissing("devmode.conf: the key \"" + key + "\" is mandatory but missing");
    return def;
}

std::optional<std::string> Devmode::path_override(const std::string& key) const {
    auto v = get(key);
    if (!v.is_string() || v.get<std::string>().empty()) return std::nullopt;
    return v.get<std::string>();
}

std::string Devmode::log_level() const {
    const json level = get_log_level();
    return level.is_string() ? level.get<std::string>() : "info";
}

Devmode load_devmode_of_this_program() {
    return Devmode::load(get_external_executable_dir({DEVMODE_FILE}));
}

namespace {

Devmode& installed() {
    static Devmode overrides;
    return overrides;
}

}  // namespace

const Devmode& devmode() {
    return installed();
}

void install_devmode(Devmode overrides) {
    installed() = std::move(overrides);
}

}  // namespace veltmark
