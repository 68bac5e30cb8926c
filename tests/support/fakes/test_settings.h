#pragma once
// Real launcher settings whose file lives in a temporary local application
// data folder for the life of the object.
#include <cstdlib>
#include <optional>
#include <string>

#include "support/temp_dir.h"
#include "utils/settings.h"

namespace veltmark::test {

class TestSettings {
  public:
    TestSettings() {
        if (const char* v = std::getenv("LOCALAPPDATA")) saved_ = v;
        setenv("LOCALAPPDATA", (tmp_ / "appdata").c_str(), 1);
        settings_.emplace(std::vector<std::string>{});
    }
    ~TestSettings() {
        settings_.reset();
        if (saved_) {
            setenv("LOCALAPPDATA", saved_->c_str(), 1);
        } else {
            unsetenv("LOCALAPPDATA");
        }
    }
    Settings& operator*() { return *settings_; }
    Settings* operator->() { return &*settings_; }

  private:
    std::optional<std::string> saved_;
    TempDir tmp_;
    std::optional<Settings> settings_;
};

}  // namespace veltmark::test
