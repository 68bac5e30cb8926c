#pragma once
// The shape of the master server's metadata document: every value that the
// launcher reads has the type it relies on, every folder name is usable and
// every torrent timestamp readable. The download refuses a document that does
// not fit, so the cached one keeps serving; the check refuses it too.
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace veltmark {

// A document that does not fit. what() is the text for the player: it names
// the key and the mod or server, its texts from the document escaped for the
// label markup, and ends with "Contact the master server owner!".
class MetadataError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws MetadataError for the first value that does not fit.
void check_metadata_document(const nlohmann::json& document);

// The refusal of a mod map whose "foldername" is a text but not a usable
// folder name; nothing otherwise.
std::optional<std::string> folder_name_refusal(const nlohmann::json& mod_map);

}  // namespace veltmark
