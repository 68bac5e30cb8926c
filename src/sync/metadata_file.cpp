#include "sync/metadata_file.h"

#include <spdlog/spdlog.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

#include "json/json_reader.h"
#include "sync/mod.h"
#include "utils/atomic_write.h"
#include "utils/base64.h"
#include "utils/paths.h"

namespace veltmark {

namespace {

std::string checked_file_name(const std::string& foldername, const std::string& directory) {
    if (!is_plain_folder_name(foldername))
        throw std::invalid_argument("Not a plain mod folder name: " + foldername);
    return (std::filesystem::path(directory) / (foldername + MetadataFile::file_extension))
        .string();
}

// The documents that write_data makes: one object whose values are texts of
// printable ASCII without escapes, booleans or null. Read here in a fraction
// of the general parser's time, which goes mostly to the long Base64 texts;
// nothing for any other text, which the general parser then reads (or refuses).
std::optional<nlohmann::json> parse_plain_object(std::string_view text) {
    std::size_t at = 0;
    auto skip_space = [&] {
        while (at < text.size() &&
               (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t'))
            ++at;
    };
    auto take = [&](char c) {
        skip_space();
        if (at == text.size() || text[at] != c) return false;
        ++at;
        return true;
    };
    auto take_word = [&](std::string_view word) {
        if (text.substr(at, word.size()) != word) return false;
        at += word.size();
        return true;
    };
    auto take_text = [&]() -> std::optional<std::string_view> {
        if (!take('"')) return std::nullopt;
        const std::size_t end = text.find('"', at);
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view value = text.substr(at, end - at);
        for (const char c : value) {
            if (c < 0x20 || c > 0x7e || c == '\\') return std::nullopt;
        }
        at = end + 1;
        return value;
    };

    nlohmann::json object = nlohmann::json::object();
    if (!take('{')) return std::nullopt;
    if (!take('}')) {
        do {
            const auto key = take_text();
            if (!key || !take(':')) return std::nullopt;
            skip_space();
            nlohmann::json value;
            if (take_word("true")) {
                value = true;
            } else if (take_word("false")) {
                value = false;
            } else if (take_word("null")) {
                value = nullptr;
            } else if (const auto string = take_text()) {
                value = std::string(*string);
            } else {
                return std::nullopt;
            }
            // A key given twice keeps its last value, as with the general parser.
            object[std::string(*key)] = std::move(value);
        } while (take(','));
        if (!take('}')) return std::nullopt;
    }
    skip_space();
    if (at != text.size()) return std::nullopt;
    return object;
}

}  // namespace

MetadataFile::MetadataFile(const std::string& foldername, const std::string& directory)
    : file_name_(checked_file_name(foldername, directory)) {}

void MetadataFile::read_data(bool ignore_open_errors) {
    data_ = nlohmann::json::object();
    std::ifstream in(file_name_, std::ios::binary);
    if (!in) {
        if (ignore_open_errors) return;
        throw MetadataFileError("Could not read " + file_name_ + ": " + std::strerror(errno));
    }
    // Read in large blocks: the file holds a whole torrent and its resume data.
    std::string text;
    std::array<char, 65536> block;
    for (std::streamsize n; (n = in.rdbuf()->sgetn(block.data(), block.size())) > 0;)
        text.append(block.data(), static_cast<std::size_t>(n));
    // The general reader refuses text that is not UTF-8, and any that nests too deep.
    std::optional<nlohmann::json> parsed = parse_plain_object(text);
    if (!parsed) parsed = try_read_json(text, DOCUMENT_LIMITS);
    if (!parsed || !parsed->is_object()) {
        if (ignore_open_errors) return;
        throw MetadataFileError(file_name_ + " does not hold a JSON object");
    }
    data_ = std::move(*parsed);
}

void MetadataFile::write_data() {
    const std::filesystem::path file(file_name_);
    mkdir_p(file.parent_path().string());
    // Whole or not at all: a reader (or the next start after a crash or a
    // full disk) never finds half a document.
    write_file_atomically(file.string(), data_.dump(2, ' ', true));
}

nlohmann::json& MetadataFile::value(const char* key, const nlohmann::json& absent) {
    auto [it, inserted] = data_.emplace(key, absent);
    return *it;
}

void MetadataFile::set_base64_key(const std::string& key, std::string_view bytes) {
    data_[key] = base64_encode(bytes);
}

std::optional<std::string> MetadataFile::get_base64_key(const std::string& key) {
    const nlohmann::json& stored = value(key.c_str(), nullptr);
    if (!stored.is_string()) return std::nullopt;
    return base64_decode(stored.get<std::string>());
}

void MetadataFile::set_torrent_url(const std::string& url) {
    data_["torrent_url"] = url;
}

std::string MetadataFile::get_torrent_url() {
    const nlohmann::json& stored = value("torrent_url", "");
    return stored.is_string() ? stored.get<std::string>() : std::string();
}

void MetadataFile::set_torrent_content(std::string_view bytes) {
    set_base64_key("torrent_content", bytes);
}

std::optional<std::string> MetadataFile::get_torrent_content() {
    return get_base64_key("torrent_content");
}

void MetadataFile::set_torrent_resume_data(std::string_view bytes) {
    set_base64_key("torrent_resume_data", bytes);
}

std::optional<std::string> MetadataFile::get_torrent_resume_data() {
    return get_base64_key("torrent_resume_data");
}

void MetadataFile::set_dirty(bool dirty) {
    spdlog::info("set_dirty: Mod {}: {}", file_name_, dirty ? "True" : "False");
    data_["dirty"] = dirty;
}

// A flag of another type than boolean is taken as dirty: the folder then gets checked again.
bool MetadataFile::get_dirty() {
    const nlohmann::json& stored = value("dirty", false);
    return stored.is_boolean() ? stored.get<bool>() : true;
}

void MetadataFile::set_force_creator_complete(bool complete) {
    data_["force_creator_complete"] = complete;
}

bool MetadataFile::get_force_creator_complete() {
    const nlohmann::json& stored = value("force_creator_complete", false);
    return stored.is_boolean() && stored.get<bool>();
}

}  // namespace veltmark
