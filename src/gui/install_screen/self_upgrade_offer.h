#pragma once
// Whether the launcher offers to upgrade itself, and the hand-over to the
// updater once the launcher record's new executable has arrived. Only the
// packed release upgrades itself.
#include <functional>
#include <optional>
#include <string>

#include "gui/mod_manager.h"

namespace veltmark {

struct SelfUpgradeHooks {
    // The running executable when it is the packed release, else nothing.
    std::function<std::optional<std::string>()> packed_executable;
    // Starts the updater: the downloaded executable and the one to replace.
    std::function<void(const std::string& new_executable, const std::string& running)>
        request_update;
    // Ends the application (after the hand-over to the updater).
    std::function<void()> quit_application;
};

class SelfUpgradeOffer {
  public:
    enum class Offer { none, upgrade, needs_administrator };

    // version: this launcher's; executable_name: the launcher executable's
    // name without ".exe", inside the launcher record's folder.
    SelfUpgradeOffer(SelfUpgradeHooks hooks, std::string version, std::string executable_name,
                     const ModManager& mods);

    // After a check: whether the launcher record is newer than this launcher.
    Offer offer() const;
    // The new executable has arrived: starts the updater and ends the application.
    void hand_over() const;

  private:
    std::string record_executable() const;

    SelfUpgradeHooks hooks_;
    std::string version_;
    std::string executable_name_;
    const ModManager& mods_;
};

}  // namespace veltmark
