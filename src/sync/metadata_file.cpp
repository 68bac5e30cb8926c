#include "sync/metadata_file.h"

#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "json/json_reader.h"
#include "sync/mod.h"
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

}  // namespace

MetadataFile::MetadataFile(const std::string& foldername, const std::string& directory)
    : file_name_(checked_file_name(foldername, directory)) {}

void MetadataFile::read_data(bool ignore_open_errors) {
    data_ = nlohmann::json::object();
    std::ifstream in(file_name_, std::ios::binary);
    std::stringstream bytes;
    if (in) bytes << in.rdbuf();
    if (!in || in.bad()) {
        if (ignore_open_errors) return;
        throw MetadataFileError("Could not read " + file_name_ + ": " + std::strerror(errno));
    }
    // The parser refuses text that is not UTF-8.
    auto parsed = try_read_json(bytes.str(), DOCUMENT_LIMITS);
    if (!parsed || !parsed->is_object()) {
        if (ignore_open_errors) return;
        throw MetadataFileError(file_name_ + " does not hold a JSON object");
    }
    data_ = std::move(*parsed);
}

void MetadataFile::write_data() {
    const std::filesystem::path file(file_name_);
    mkdir_p(file.parent_path().string());
    const std::string text = data_.dump(2, ' ', true);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (out) out.close();
    if (!out)
        throw std::system_error(errno, std::generic_category(), "Could not write " + file_name_);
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
