/*
 * Holds the table of known devmode keys with their expected JSON types, and builds Devmode objects
 * from a parsed JSON object. The constructor checks every listed key's type, so a file with one
 * bad value is refused as a whole. Devmode::load reads the file into memory, parses it with
 * read_json under DOCUMENT_LIMITS and hands the result to the constructor; a file that cannot be
 * opened or read gives an empty Devmode. After construction values_ is only read: get returns the
 * stored value or a default, and the override helpers and log_level are built on get.
 */
#include "config/devmode.h"

#include <fstream>
#include <sstream>

#include "config/program_folders.h"
#include "json/json_reader.h"

namespace veltmark {

// Each entry pairs a key with the type check_types enforces; a key not in this table is never
// type-checked, so any value under it is kept as given.
const DevmodeKey DEVMODE_KEYS[] = {
    {"log_level", DevmodeType::text},
    {"launcher_domain", DevmodeType::text},
    {"metadata_path", DevmodeType::text},
    {"torrents_path", DevmodeType::text},
    {"mods_filter", DevmodeType::text_list},
    {"ip_whitelist", DevmodeType::text_list},
    {"create_torrents", DevmodeType::boolean},
    {"server_host", DevmodeType::text},
    {"server_username", DevmodeType::text},
    {"server_password", DevmodeType::text},
    {"server_port", DevmodeType::whole_number},
    {"server_metadata_path", DevmodeType::text},
    {"server_metadata_filename", DevmodeType::text},
    {"server_torrents_path", DevmodeType::text},
    {"server_torrent_delay", DevmodeType::number},
    {"server_torrent_timeout", DevmodeType::number},
    {"server_request_timeout", DevmodeType::number},
    {"server_known_hosts", DevmodeType::text},
    {"signing_private_key", DevmodeType::text},
    {"torrent_tracker_urls", DevmodeType::text_list},
    {"torrent_web_seeds", DevmodeType::text_list},
    {"devmode_options", DevmodeType::any},
    {"application_executable", DevmodeType::text},
    {"download_stall_seconds", DevmodeType::whole_number},
    {"arma_path", DevmodeType::text},
    {"steam_executable", DevmodeType::text},
    {"ts_run_on_start", DevmodeType::boolean},
    {"ts_executable", DevmodeType::text},
    {"ts_addon_installer", DevmodeType::text},
    {"ts_install_location", DevmodeType::text},
    {"ts_config_location", DevmodeType::text_or_number},
    {"facetracknoir_path", DevmodeType::text},
    {"opentrack_path", DevmodeType::text},
    {"trackir_path", DevmodeType::text},
};
// The header declares the array without a bound, so other files cannot apply std::size to it; this
// exported count fills that gap.
const std::size_t DEVMODE_KEY_COUNT = std::size(DEVMODE_KEYS);

namespace {

using nlohmann::json;

// number accepts integers and floats alike, while whole_number accepts only integers, so 3 passes
// both but 3.5 passes only number.
bool has_type(const json& value, DevmodeType type) {
    switch (type) {
        case DevmodeType::text:
            return value.is_string();
        case DevmodeType::boolean:
            return value.is_boolean();
        case DevmodeType::whole_number:
            return value.is_number_integer();
        case DevmodeType::number:
            return value.is_number();
        case DevmodeType::text_list:
            // An empty array passes because the loop has no item to reject, so [] is a valid
            // text_list.
            if (!value.is_array()) return false;
            for (const auto& item : value)
                if (!item.is_string()) return false;
            return true;
        case DevmodeType::text_or_number:
            // A float such as 1.5 fails here, since only integers count as the number half.
            return value.is_string() || value.is_number_integer();
        case DevmodeType::any:
            return true;
    }
    // Reached only for a tag outside the listed enumerators, which is refused.
    return false;
}

const char* type_text(DevmodeType type) {
    switch (type) {
        case DevmodeType::text:
            return "a text";
        case DevmodeType::boolean:
            return "true or false";
        case DevmodeType::whole_number:
            return "a whole number";
        case DevmodeType::number:
            return "a number";
        case DevmodeType::text_list:
            return "a list of texts";
        case DevmodeType::text_or_number:
            return "a text or a whole number";
        case DevmodeType::any:
            return "any value";
    }
    return "";
}

// Keeps error messages short: a dump of 75 characters keeps its first 60 and gains "...", so the
// value never takes more than 63 characters of the message.
std::string shown(const json& value) {
    constexpr std::size_t longest = 60;
    std::string text = value.dump();
    if (text.size() > longest) text = text.substr(0, longest) + "...";
    return text;
}

// Walks the keys in table order and throws at the first key whose type is wrong, so the message
// names only that key.
void check_types(const json& values) {
    for (const DevmodeKey& key : DEVMODE_KEYS) {
        auto it = values.find(std::string(key.name));
        // null stands for an absent key.
        if (it == values.end() || it->is_null() || has_type(*it, key.type)) continue;
        throw DevmodeTypeError("The value of \"" + std::string(key.name) + "\" must be " +
                               type_text(key.type) + ", not " + shown(*it));
    }
}

}  // namespace

// Puts the file name on a line of its own so the error box shows which file the reason belongs to.
std::string devmode_error_text(const DevmodeError& error) {
    return std::string("devmode.conf:\n") + error.what();
}

Devmode::Devmode(json values) {
    // Without this check a top-level array or scalar would pass check_types, because find on a
    // non-object finds no key.
    if (!values.is_object())
        throw DevmodeSyntaxError("The top-level value must be a JSON object, not " +
                                 std::string(values.type_name()));
    check_types(values);
    // values_ is filled only after both checks have passed.
    values_ = std::move(values);
}

Devmode Devmode::load(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened counts as no overrides, so a run without devmode.conf uses
    // every default.
    if (!in) return Devmode();
    std::stringstream buffer;
    buffer << in.rdbuf();
    // bad() marks a failed read; reaching the end of the file only sets eof, which is expected
    // here.
    if (in.bad()) return Devmode();
    json j;
    try {
        j = read_json(buffer.str(), DOCUMENT_LIMITS);
    } catch (const JsonReadError& e) {
        throw DevmodeSyntaxError(e.what());
    }
    return Devmode(std::move(j));
}

json Devmode::get(const std::string& key, const json& def, bool mandatory) const {
    auto it = values_.find(key);
    // An explicit null is treated like an absent key and falls through to the mandatory error or
    // to the default.
    if (it != values_.end() && !it->is_null()) return *it;
    if (mandatory)
        throw DevmodeKeyMissing("devmode.conf: the key \"" + key + "\" is mandatory but missing");
    return def;
}

std::optional<std::string> Devmode::path_override(const std::string& key) const {
    auto v = get(key);
    // Anything other than a non-empty string gives nullopt, so "" and an absent key look the same
    // to callers.
    if (!v.is_string() || v.get<std::string>().empty()) return std::nullopt;
    return v.get<std::string>();
}

std::optional<std::string> Devmode::text_override(const std::string& key) const {
    auto v = get(key);
    // A whole number becomes its JSON text, so a value of 1 gives "1"; text goes through
    // path_override, where empty text counts as absent.
    if (v.is_number_integer()) return v.dump();
    return path_override(key);
}

std::string Devmode::log_level() const {
    // The constructor guarantees a stored log_level is text, and the default "info" is text too,
    // so get<std::string> never meets another type.
    return get_log_level().get<std::string>();
}

void Devmode::require_publishing_keys() const {
    // The keys are required only when create_torrents is true; the default false returns at once.
    if (!get_create_torrents().get<bool>()) return;
    for (const char* key : {"server_host", "server_username", "server_password",
                            "server_metadata_path", "server_torrents_path"})
        get(key, nullptr, true);
}

Devmode load_devmode_of_this_program() {
    // Joins the devmode.conf name to the executable's folder, or to the development tree top when
    // the build is not packed.
    return Devmode::load(get_external_executable_dir({DEVMODE_FILE}));
}

}  // namespace veltmark
