/*
 * Drives an install: install() runs the preparation task, then start_syncing runs the sync task.
 * Each task in turn is held in the same task slot and wired through then_typed to resolve, reject
 * and progress callbacks. Progress updates the status line, the mod list and notice boxes, and a
 * stalled sync asks the player whether to retry. stop() asks the running sync to terminate and
 * records why in end_; when the sync resolves, after_stop turns that into a cancelled screen or a
 * retry request.
 */
#include "gui/install_screen/download_controller.h"

#include <spdlog/spdlog.h>

#include <utility>

#include "gui/install_screen/install_screen_texts.h"
#include "gui/install_screen/sync_progress_text.h"
#include "gui/qt_text.h"
#include "sync/sync_settings.h"

namespace veltmark {

using json = nlohmann::json;
using State = ActionButtons::State;

DownloadController::DownloadController(Parts parts, QObject* parent)
    : QObject(parent), parts_(parts) {}

void DownloadController::install() {
    // If the button already shows PLAY, it stays enabled during preparation; in any other state it
    // is disabled at once.
    if (parts_.buttons.state() != State::play) parts_.buttons.disable();
    // Only a JSON true counts as seeding; an absent or non-boolean setting means a plain download.
    const bool seed = parts_.settings.get(setting::automatic_seed) == true;
    parts_.task.hold(parts_.mods.prepare_all());
    then_typed<PrepareAllTask>(
        *parts_.task.task(),
        {[this, seed](std::monostate) { start_syncing(seed); },
         [this](const TaskFailure& failure) { on_reject(failure); },
         [this](const json& data, double pct) { on_prepare_progress(data, pct); }});
}

void DownloadController::on_prepare_progress(const json& data, double percentage) {
    parts_.status.working(true);
    parts_.status.set(qs(task_message(data)));
    // percentage is a fraction, so 0.42 shows as 42.
    parts_.status.set_progress(percentage * 100);
    // A special message in the progress data opens a question for the player.
    if (const auto question = special_message_of(data)) parts_.preparation.ask(*question);
}

void DownloadController::send_to_preparation(const std::string& command, const json& params) {
    // Messages are dropped unless the held task is a running preparation, for instance once the
    // sync has replaced it.
    if (parts_.task.running<PrepareAllTask>()) parts_.task->send_message(command, params);
}

void DownloadController::start_syncing(bool seed) {
    // A fresh sync starts with no pending stop.
    end_ = End::none;
    // A seeding sync leaves the button enabled or disabled as it was.
    if (!seed) parts_.buttons.disable();
    parts_.task.hold(parts_.mods.sync_all(seed));
    then_typed<SyncTask>(
        *parts_.task.task(),
        {[this](const TaskText& result) { on_resolve(result); },
         [this](const TaskFailure& failure) { on_reject(failure); },
         [this](const SyncProgress& progress, double pct) { on_progress(progress, pct); }});
    // A download (not a seeding sync the player plays beside) may be stopped.
    if (!seed && parts_.buttons.state() == State::install) {
        parts_.buttons.set_state(State::cancel);
        parts_.buttons.enable_button_only();
    }
}

void DownloadController::sync_launcher(std::function<void()> arrived) {
    parts_.buttons.disable();
    parts_.task.hold(parts_.mods.sync_launcher());
    then_typed<SyncTask>(
        *parts_.task.task(),
        {[arrived = std::move(arrived)](const TaskText&) { arrived(); },
         [this](const TaskFailure& failure) { on_reject(failure); },
         [this](const SyncProgress& progress, double pct) { on_progress(progress, pct); }});
}

void DownloadController::stop(End why) {
    // Only a running sync can be stopped, and only once. A second stop before the sync ends is
    // ignored, and the first reason is kept.
    if (!parts_.task.running<SyncTask>() || end_ != End::none) return;
    spdlog::info("InstallScreen: The player stops the download ({})",
                 why == End::cancelled ? "cancel" : "retry");
    end_ = why;
    // Only the action button is disabled, so it cannot be pressed again while termination is
    // pending.
    parts_.buttons.button()->disable();
    parts_.status.set(QStringLiteral("Stopping the download..."));
    parts_.task.request_termination();
}

// A stopped download leaves the screen where INSTALL starts it again, or
// checks anew for a retry.
bool DownloadController::after_stop() {
    // exchange resets end_, so each stop is handled only once.
    const End end = std::exchange(end_, End::none);
    if (end == End::none) return false;
    parts_.buttons.set_state(State::install);
    if (end == End::retry) {
        emit retry_requested();
        return true;
    }
    parts_.status.working(false);
    parts_.status.set_progress(0);
    parts_.status.set(QStringLiteral("Download cancelled. What was downloaded is kept."));
    // Sends a null value, the same as on_progress sends when the progress carries no mods.
    emit mods_changed(nullptr);
    parts_.buttons.enable();
    return true;
}

// The sync found no source for a while: the player may try again now or wait.
void DownloadController::ask_about_stall(const QString& reason) {
    // Only one stall question is open at a time; further stall reports are ignored until it is
    // answered.
    if (stall_question_open_) return;
    stall_question_open_ = true;
    // The answer callback is registered under the token sent with the question. Answering no only
    // clears the flag.
    const int token = parts_.answers.add([this](bool retry) {
        stall_question_open_ = false;
        if (retry) stop(End::retry);
    });
    emit question(token, stall_question_text(reason), stall_question_title());
}

void DownloadController::on_progress(const SyncProgress& progress, double percentage) {
    if (progress.stalled) ask_about_stall(qs(*progress.stalled));
    // Progress of exactly 1.0 means done: the working indicator goes off and the bar resets to 0
    // instead of staying full.
    parts_.status.working(percentage != 1.0);
    // While status_quiet_ is set, the status text stays as it is, but the bar, mods and notices
    // still update.
    if (!status_quiet_)
        parts_.status.set(with_amounts(qs(progress.msg), progress, percentage),
                          mods_with_fractions(progress));
    parts_.status.set_progress(percentage == 1.0 ? 0 : percentage * 100);
    emit mods_changed(progress.mods ? json(*progress.mods) : json());
    show_notice(progress);
}

// A box of the plug-ins' installation; the one that waits for the player
// carries a token that acknowledge() answers.
void DownloadController::show_notice(const SyncProgress& progress) {
    if (!progress.notice) return;
    int token = 0;
    // A notice that needs acknowledgement takes the next token and remembers it, so only the
    // latest one is accepted. Other notices carry 0, which acknowledge ignores.
    if (progress.acknowledge) token = plugin_ack_token_ = next_token_++;
    emit message_box(qs(progress.notice->title), qs(progress.notice->text), progress.notice->markup,
                     token);
}

void DownloadController::acknowledge(int token) {
    // Zero or stale tokens are ignored. The token is consumed before the task check, so it cannot
    // be used twice.
    if (token == 0 || token != plugin_ack_token_) return;
    plugin_ack_token_ = 0;
    if (!parts_.task.running<SyncTask>()) return;
    spdlog::info(
        "InstallScreen: User acknowledged TS pluing installation. Sending continue command.");
    parts_.task->send_message(SyncTask::install_plugins_command);
}

void DownloadController::on_resolve(const TaskText& result) {
    // The slot is cleared first, so checks for a running task see none during the follow-up.
    parts_.task.clear();
    spdlog::info("InstallScreen: syncing finished");
    // A stopped sync also resolves; after_stop takes over and the normal finish is skipped.
    if (after_stop()) return;
    parts_.status.working(false);
    parts_.status.set(qs(result.msg));
    parts_.buttons.disable();
    emit finished();
}

void DownloadController::on_reject(const TaskFailure& failure) {
    parts_.task.clear();
    spdlog::info("InstallScreen: syncing failed");
    // A failure overrides a pending stop, so no cancel or retry screen follows it.
    end_ = End::none;
    parts_.status.failed(failure, false);
    parts_.buttons.disable_keeping_options();
    // A failed download puts the button back to INSTALL, so pressing it starts the download again.
    if (parts_.buttons.state() == State::cancel) parts_.buttons.set_state(State::install);
    spdlog::info(
        "InstallScreen: syncing failed. Enabling the install button to allow installing again.");
    emit failed(qs(failure.msg), qs(failure.details));
}

}  // namespace veltmark
