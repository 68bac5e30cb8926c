/*
 * Drives the self-updater window. The constructor ties a one-second timer to try_install_update.
 * start() waits one event-loop tick, then begins the attempts and the timer, and each tick asks
 * UpdateAttempts for an outcome. Status texts reach the view through status_text_ and
 * status_changed, from the attempts via set_status_string and from abort() directly.
 */
#include "gui/updater/updater_controller.h"

#include <spdlog/spdlog.h>

#include "update/self_update.h"

namespace veltmark {

UpdaterController::UpdaterController(std::optional<std::string> program_to_update,
                                     std::string running_executable, UpdateActions actions,
                                     std::function<void()> quit, QObject* parent)
    : QObject(parent),
      attempts_(std::move(program_to_update), std::move(running_executable), std::move(actions),
                [this](const std::string& text, bool error) { set_status_string(text, error); }),
      quit_(std::move(quit)) {
    spdlog::info("init UpdaterMainWidgetController");
    timer_.setInterval(ATTEMPT_INTERVAL);
    connect(&timer_, &QTimer::timeout, this, [this] { try_install_update(); });
}

void UpdaterController::start() {
    // A repeated start() is ignored, so begin() and the timer start at most once.
    if (started_) return;
    started_ = true;
    // The zero-delay single shot runs the body after the current event has been handled.
    QTimer::singleShot(0, this, [this] {
        // After set_unavailable, the window only shows that reason as an error and the timer never
        // starts.
        if (!unavailable_.empty()) {
            set_status_string(unavailable_, true);
            return;
        }
        attempts_.begin(UpdateAttempts::Clock::now());
        timer_.start();
    });
}

void UpdaterController::try_install_update() {
    switch (attempts_.attempt(UpdateAttempts::Clock::now())) {
        // The timer keeps running, so the next attempt comes ATTEMPT_INTERVAL later.
        case AttemptOutcome::waiting:
            return;
        case AttemptOutcome::done:
            timer_.stop();
            if (quit_) quit_();
            return;
        // A failure stops the attempts but does not quit; only done calls quit_.
        case AttemptOutcome::failed:
            timer_.stop();
            return;
    }
}

void UpdaterController::abort() {
    spdlog::info("Autoupdater: Aborting update");
    timer_.stop();
    // The aborting text is set directly, without wrap_status_text and without a status log line.
    status_text_ = QStringLiteral("Aborting ...");
    status_error_ = false;
    emit status_changed();
    if (quit_) quit_();
}

void UpdaterController::set_status_string(const std::string& text, bool error) {
    // The same wrapped text is both logged and shown, at error or info level according to the
    // flag.
    const std::string wrapped = wrap_status_text(text);
    if (error)
        spdlog::error("Autoupdater: {}", wrapped);
    else
        spdlog::info("Autoupdater: {}", wrapped);
    status_text_ = QString::fromStdString(wrapped);
    status_error_ = error;
    emit status_changed();
}

}  // namespace veltmark
