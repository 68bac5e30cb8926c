#pragma once
// A development tree of a test's own for runs of the real executable: the
// source tree's resources, its own devmode.conf and its own launcher directory.
#include <map>
#include <string>

#include "support/temp_dir.h"
#include "utils/paths.h"

namespace veltmark::test {

class DevTree {
  public:
    DevTree();

    void write_devmode(const std::string& json_text);
    // Environment for the executable: this tree's top and launcher directory.
    std::map<std::string, std::string> env() const;
    const TempDir& top() const { return top_; }
    // Where config.json and launcher.log lie.
    std::string launcher_directory() const;
    // The launcher folders of this tree's local user directory.
    LauncherFolders folders() const;

  private:
    TempDir top_, local_;
};

}  // namespace veltmark::test
