/*
 * Decides whether the packed launcher should give way to the launcher record's executable, then
 * hands over to the updater. offer and hand_over both build the record's executable path the same
 * way. A missing hook means no offer, or that step is skipped.
 */
#include "gui/install_screen/self_upgrade_offer.h"

#include <spdlog/spdlog.h>

#include <filesystem>

#include "update/self_update.h"

namespace veltmark {

SelfUpgradeOffer::SelfUpgradeOffer(SelfUpgradeHooks hooks, std::string version,
                                   std::string executable_name, const ModManager& mods)
    : hooks_(std::move(hooks)),
      version_(std::move(version)),
      executable_name_(std::move(executable_name)),
      mods_(mods) {}

std::string SelfUpgradeOffer::record_executable() const {
    const Mod& launcher = *mods_.get_launcher();
    // With parent "C:/m", folder "l" and name "app", the path is "C:/m/l/app.exe"; a missing
    // parent_location leaves the path relative.
    return (std::filesystem::path(launcher.parent_location.value_or("")) / launcher.foldername /
            (executable_name_ + ".exe"))
        .string();
}

SelfUpgradeOffer::Offer SelfUpgradeOffer::offer() const {
    const auto running = hooks_.packed_executable ? hooks_.packed_executable() : std::nullopt;
    const auto& launcher = mods_.get_launcher();
    // No offer when this is not the packed release, when there is no launcher record, or when
    // should_update finds the record's version not newer.
    if (!running || !launcher || !should_update(version_, launcher->version)) return Offer::none;
    // A record marked up to date whose executable compares the same as the running one is refused,
    // since it would install the same files again.
    if (launcher->up_to_date == true && compare_if_same_files(*running, record_executable())) {
        spdlog::error(
            "Metadata says there is a newer version {} than our version {} but the files are the "
            "same. Aborting upgrade request.",
            launcher->version, version_);
        return Offer::none;
    }
    return require_admin_privileges(*running) ? Offer::needs_administrator : Offer::upgrade;
}

void SelfUpgradeOffer::hand_over() const {
    const auto running = hooks_.packed_executable ? hooks_.packed_executable() : std::nullopt;
    if (hooks_.request_update && running) hooks_.request_update(record_executable(), *running);
    // Quits even when request_update is missing or there is no packed executable.
    if (hooks_.quit_application) hooks_.quit_application();
}

}  // namespace veltmark
