#pragma once
// The per-mod ".launcher_meta" file: which torrent a mod folder was last
// synchronised against, that torrent, libtorrent's resume data, and whether
// the last download ended cleanly. One file per folder name, kept under the
// launcher directory, not inside the mod folder.
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace veltmark {

// A strict read that failed: the file is missing or unreadable, or it does not
// hold a JSON object.
class MetadataFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class MetadataFile {
  public:
    static constexpr const char* file_directory = "mods_metadata";
    static constexpr const char* file_extension = ".launcher_meta";

    // The file of this folder name in directory, the launcher directory's
    // file_directory (LauncherFolders::metadata_directory). Nothing is read yet.
    // Throws std::invalid_argument for a name that is not one plain folder name.
    MetadataFile(const std::string& foldername, const std::string& directory);

    const std::string& get_file_name() const { return file_name_; }

    // Empties the data, then reads the file. With ignore_open_errors a failure
    // leaves the data empty; without it, it throws MetadataFileError.
    void read_data(bool ignore_open_errors = false);
    // Creates the directory if needed and rewrites the file in place: two-space
    // indentation, non-ASCII characters as \u escapes. Failures throw.
    void write_data();

    // Bytes as Base64 text under the key.
    void set_base64_key(const std::string& key, std::string_view bytes);
    // The decoded bytes; "" for an empty text; nothing for null, an absent key
    // (which is then stored as null) or a text that is not valid Base64.
    std::optional<std::string> get_base64_key(const std::string& key);

    // The getters store the value of an absent key, so a later write names it.
    void set_torrent_url(const std::string& url);
    std::string get_torrent_url();
    void set_torrent_content(std::string_view bytes);
    std::optional<std::string> get_torrent_content();
    void set_torrent_resume_data(std::string_view bytes);
    std::optional<std::string> get_torrent_resume_data();
    // Logs "set_dirty: Mod {file}: {value}".
    void set_dirty(bool dirty);
    bool get_dirty();
    void set_force_creator_complete(bool complete);
    bool get_force_creator_complete();

    const nlohmann::json& data() const { return data_; }

  private:
    nlohmann::json& value(const char* key, const nlohmann::json& absent);

    std::string file_name_;
    nlohmann::json data_ = nlohmann::json::object();
};

}  // namespace veltmark
