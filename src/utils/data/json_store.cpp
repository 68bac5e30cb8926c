/*
 * Persists a Model as a JSON file. save collects the persisted fields through get, maps each
 * through the model's to_persisted hook and writes the formatted text atomically. load parses the
 * whole file, maps each key through from_persisted and hands the result to the model's raw data
 * writers.
 */
#include "utils/data/json_store.h"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "json/json_reader.h"
#include "utils/atomic_write.h"
#include "utils/data/log_text.h"
#include "utils/paths.h"

namespace veltmark {

JsonStore::JsonStore(std::string path) : path_(std::move(path)) {}

std::string JsonStore::format(const nlohmann::json& values) {
    // Indent of four with ensure_ascii on; the json object type keeps its keys sorted, so the same
    // values always give the same text.
    std::string text = values.dump(4, ' ', true);
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        // Every LF becomes CRLF; dump escapes newlines inside strings, so only the line breaks
        // between values are touched.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

void JsonStore::save(const Model& model) const {
    nlohmann::json values = nlohmann::json::object();
    // Read through get, so read rules apply; fields without persist are left out of the file.
    for (const auto& f : model.fields())
        if (f.persist) values[f.name] = model.get(f.name);
    spdlog::info("JsonStore: Saving model: {} to {} | {}", model.model_name(), path_,
                 log_text(model.for_log(values)));

    nlohmann::json stored = nlohmann::json::object();
    // Logged values are those before to_persisted; the file gets the converted ones.
    for (const auto& [key, value] : values.items()) stored[key] = model.to_persisted(key, value);
    std::string text = format(stored);

    auto folder = std::filesystem::path(path_).parent_path();
    if (!folder.empty()) mkdir_p(folder.string());
    write_file_atomically(path_, text);
}

Model& JsonStore::load(Model& model, bool update) const {
    std::ifstream in(path_, std::ios::binary);
    if (!in) throw std::system_error(errno, std::generic_category(), "Cannot open " + path_);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw std::system_error(errno, std::generic_category(), "Cannot read " + path_);
    nlohmann::json loaded = read_json(bytes.str(), DOCUMENT_LIMITS);
    // Checked before anything is written to the model, so a valid array or number leaves it
    // untouched.
    if (!loaded.is_object()) throw std::runtime_error(path_ + " does not hold a JSON object");

    nlohmann::json values = nlohmann::json::object();
    // Every key in the file passes through from_persisted, whether it names a field or not.
    for (const auto& [key, value] : loaded.items()) values[key] = model.from_persisted(key, value);
    if (update) {
        model.merge_data(values);
    } else {
        model.replace_data(values);
    }
    spdlog::info("JsonStore: Loaded model: {} from {} | {} ", model.model_name(), path_,
                 log_text(model.for_log(values)));
    return model;
}

}  // namespace veltmark
