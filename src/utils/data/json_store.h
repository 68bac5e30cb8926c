#pragma once
// Saves a model's persisted fields to a JSON file and loads them back.
//
// The file is one JSON object with sorted keys, indented by four blanks,
// non-ASCII characters as \u escapes and CRLF line ends.
#include <nlohmann/json.hpp>
#include <string>

#include "utils/data/model.h"

namespace veltmark {

class JsonStore {
  public:
    explicit JsonStore(std::string path);

    const std::string& path() const { return path_; }

    // Every persisted field as read through its read rule, in the model's
    // persisted form. Creates the folder when missing and replaces the file
    // as a whole: a failed save leaves the previous file as it was.
    // Throws std::system_error or std::filesystem::filesystem_error.
    void save(const Model& model) const;

    // Reads the file into the model, bypassing the write rules and firing no
    // events: with update, merges every key (also keys that are no fields) over
    // the data; otherwise replaces the data. Throws when the file is missing,
    // unreadable, not JSON or not a JSON object; the model is then unchanged.
    Model& load(Model& model, bool update = true) const;

    // The file's text for these values.
    static std::string format(const nlohmann::json& values);

  private:
    std::string path_;
};

}  // namespace veltmark
