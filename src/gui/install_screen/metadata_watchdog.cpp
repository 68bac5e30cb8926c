/*
 * Periodically downloads the metadata again and calls the changed hook when it differs from the
 * document in use. Nothing runs until reschedule starts the timer; each timeout calls check, which
 * asks may_check, starts a download through the hook and, on success, compares the result. The
 * download in flight is held in task_ so the destructor can end it.
 */
#include "gui/install_screen/metadata_watchdog.h"

#include <spdlog/spdlog.h>

#include <QString>

#include "gui/background_task.h"
#include "gui/typed_task.h"

namespace veltmark {

using json = nlohmann::json;

MetadataWatchdog::MetadataWatchdog(MetadataWatchdogHooks hooks, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)) {
    connect(&timer_, &QTimer::timeout, this, [this] { check(); });
}

MetadataWatchdog::~MetadataWatchdog() {
    // The download's continuation captures this, so a task still open is terminated before the
    // watchdog goes away.
    if (task_ && task_->is_open()) task_->request_termination_and_break_promises();
}

void MetadataWatchdog::reschedule(const json& metadata) {
    timer_.stop();
    // A "refresh" of 30 or "30" gives 30 seconds, 12.9 is truncated to 12, and 5, a missing key or
    // a non-numeric string (toLongLong gives 0) keeps DEFAULT_INTERVAL.
    std::chrono::seconds interval = DEFAULT_INTERVAL;
    if (metadata.is_object() && metadata.contains("refresh")) {
        const json& refresh = metadata["refresh"];
        long long value = 0;
        if (refresh.is_number())
            value = static_cast<long long>(refresh.get<double>());
        else if (refresh.is_string())
            value = QString::fromStdString(refresh.get<std::string>()).toLongLong();
        if (value >= 10) interval = std::chrono::seconds(value);
    }
    spdlog::info("watchdog_reschedule: Scheduling check every {} seconds", interval.count());
    timer_.start(interval);
}

void MetadataWatchdog::check() {
    if (!hooks_.may_check()) {
        spdlog::debug("metadata_watchdog: Requirements not met.");
        return;
    }
    task_ = hooks_.download();
    // Only success is handled; the empty failure handlers leave a failed download unanswered, and
    // the next timeout starts a fresh one.
    then_typed<DownloadDescriptionTask>(*task_, {[this](const MetadataDownloaded& got) {
                                                     task_.reset();
                                                     // may_check is asked again because seeding may have
                                                     // stopped or the game started during the download.
                                                     if (!hooks_.may_check()) return;
                                                     compare(got.data);
                                                 },
                                                 {},
                                                 {}});
}

void MetadataWatchdog::compare(const json& document) {
    // Deep comparison of the json values: key order aside, any changed value counts as a change.
    if (document == hooks_.current()) {
        spdlog::debug("on_watchdog_metadata_fetch: Data is the same. Not restarting.");
        return;
    }
    spdlog::info("on_watchdog_metadata_fetch: Data differs, restarting the checking routine.");
    hooks_.changed();
}

}  // namespace veltmark
