/*
 * Loads developer overrides from a JSON object file beside the executable, once per process, and
 * answers key lookups from it. An unopenable or unreadable file gives a default-constructed
 * Devmode. Bad syntax or a top level that is not an object throws DevmodeSyntaxError, which
 * devmode() turns into a message box and exit code 1.
 */
#include "utils/devmode.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "json/json_reader.h"
#include "utils/critical_messagebox.h"
#include "utils/paths.h"

namespace veltmark {

Devmode::Devmode(nlohmann::json values) : values_(std::move(values)) {}

Devmode Devmode::load(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Devmode();
    std::stringstream buffer;
    buffer << in.rdbuf();
    // A read that breaks off midway is treated like a missing file, not as a syntax error.
    if (in.bad()) return Devmode();
    nlohmann::json j;
    try {
        j = read_json(buffer.str(), DOCUMENT_LIMITS);
    } catch (const JsonReadError& e) {
        throw DevmodeSyntaxError(e.what());
    }
    // For example, a file holding [1, 2] throws with the text ending in "not array".
    if (!j.is_object())
        throw DevmodeSyntaxError("The top-level value must be a JSON object, not " +
                                 std::string(j.type_name()));
    return Devmode(std::move(j));
}

nlohmann::json Devmode::get(const std::string& key, const nlohmann::json& def,
                            bool mandatory) const {
    auto it = values_.find(key);
    // A stored value is returned as it is, even null, so def only applies to absent keys.
    if (it != values_.end()) return *it;
    if (mandatory)
        throw DevmodeKeyMissing("devmode.conf: the key \"" + key + "\" is mandatory but missing");
    return def;
}

std::optional<std::string> Devmode::path_override(const std::string& key) const {
    auto v = get(key);
    // A non-string value or an empty string counts as no override, so both 5 and "" give nullopt.
    if (!v.is_string() || v.get<std::string>().empty()) return std::nullopt;
    return v.get<std::string>();
}

const Devmode& devmode() {
    // Built on the first call only; later calls return the same object without reading the file
    // again.
    static const Devmode instance = [] {
        try {
            return Devmode::load(get_external_executable_dir({DEVMODE_FILE}));
        } catch (const DevmodeSyntaxError& e) {
            MessageBox(std::string("devmode.conf:\n") + e.what(),
                       "devmode.conf contains an error!");
            std::exit(1);
        }
    }();
    return instance;
}

}  // namespace veltmark
