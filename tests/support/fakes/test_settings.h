#pragma once
// Real launcher settings whose file lives in a temporary local application
// data folder of their own for the life of the object.
#include <optional>
#include <string>

#include "config/launcher_configuration.h"
#include "support/temp_dir.h"
#include "sync/setting_fields.h"
#include "utils/settings.h"

namespace veltmark::test {

class TestSettings {
  public:
    TestSettings()
        : folders_(launcher_folders_under((tmp_ / "appdata").string(),
                                          compiled_launcher_config().settings_directory)) {
        settings_.emplace(folders_, layer_setting_fields());
    }
    Settings& operator*() { return *settings_; }
    Settings* operator->() { return &*settings_; }
    const LauncherFolders& folders() const { return folders_; }

  private:
    TempDir tmp_;
    LauncherFolders folders_;
    std::optional<Settings> settings_;
};

}  // namespace veltmark::test
